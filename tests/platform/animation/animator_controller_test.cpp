/*
 * Checks how animator controllers and clips are read from JSON, from broken texts up to the
 * shipped content. The table of broken texts goes straight into ParseAnimatorController, and each
 * row must come back with the right file, JSON pointer and message. The other tests go through the
 * asset cache, the key sampler, a scene that names a controller, and CheckAnimationFile. Relative
 * paths resolve against the content folder that the fixture sets, so the last test redirects it
 * before it checks anything.
 */
#include <filesystem>

#include "animation_test_util.h"
#include "platform/core/game_object.h"
#include "platform/scene/scene_file.h"

namespace bh {
namespace {

using test::AnimationTest;

using ControllerFileTest = AnimationTest;

// One faulty text and the error it must give. The pointer is compared whole and the message by
// substring, so the wording around the quoted part may change but the place may not. An empty
// pointer stands for the document itself, as for bad JSON or missing "states".
struct BrokenCase {
    const char* what;
    const char* text;
    const char* pointer;
    const char* message;  // a part of the message
};

// Wraps the states/transitions of a case into a controller with one parameter of each kind.
#define CONTROLLER(body)                                                                                       \
    "{ \"parameters\": [ { \"name\": \"B\", \"kind\": \"bool\" }, { \"name\": \"T\", \"kind\": \"trigger\" }," \
    " { \"name\": \"I\", \"kind\": \"int\" }, { \"name\": \"F\", \"kind\": \"float\" } ],"                     \
    " \"states\": [ { \"name\": \"S\", \"id\": 0 } ], " body " }"
// The body must be a string literal, as it is joined to its neighbours by literal concatenation.
// The clip sits inline in state 0, so pointers begin with /states/0/clip, and its length of 1
// second is what puts an event at 1.5 past the end.
#define CLIP(body) "{ \"states\": [ { \"name\": \"S\", \"id\": 0, \"clip\": { \"length\": 1, " body " } } ] }"

// A missing field is reported at the object that lacks it, a bad value at the field: a state
// without "id" gives /states/0, a second state with a taken id gives /states/1/id. Some texts have
// two faults and so pin the order of checks: the unknown parameter kind comes with empty states,
// yet the kind is reported, so parameters are read first. A fault inside a clip file is reported
// at the state's "clip", with the clip's path and own pointer in the message.
const BrokenCase kBroken[] = {
    {"bad JSON", "{ \"states\": [ }", "", "bad JSON at line 1"},
    {"not an object", "[1]", "", "expected an object at the top, found array"},
    {"no states", "{ \"parameters\": [] }", "", "a controller needs \"states\""},
    {"empty states", "{ \"states\": [] }", "/states", "expected an array of states, found an empty array"},
    {"unknown top-level field", "{ \"states\": [ { \"name\": \"S\", \"id\": 0 } ], \"layers\": 2 }", "/layers",
     "unknown field \"layers\""},
    {"unknown parameter kind", "{ \"parameters\": [ { \"name\": \"X\", \"kind\": \"vector\" } ], \"states\": [] }",
     "/parameters/0/kind", "unknown kind \"vector\""},
    {"duplicate parameter",
     "{ \"parameters\": [ { \"name\": \"X\", \"kind\": \"int\" }, { \"name\": \"X\", \"kind\": \"bool\" } ] }",
     "/parameters/1/name", "duplicate parameter \"X\""},
    {"int default with a fraction", "{ \"parameters\": [ { \"name\": \"X\", \"kind\": \"int\", \"default\": 1.5 } ] }",
     "/parameters/0/default", "expected a whole number"},
    {"trigger set by default", "{ \"parameters\": [ { \"name\": \"X\", \"kind\": \"trigger\", \"default\": true } ] }",
     "/parameters/0/default", "always starts unset"},
    {"state without id", "{ \"states\": [ { \"name\": \"S\" } ] }", "/states/0", "a state needs \"id\""},
    {"duplicate state id", "{ \"states\": [ { \"name\": \"S\", \"id\": 0 }, { \"name\": \"R\", \"id\": 0 } ] }",
     "/states/1/id", "state id 0 is also \"S\"'s"},
    {"duplicate state name", "{ \"states\": [ { \"name\": \"S\", \"id\": 0 }, { \"name\": \"S\", \"id\": 1 } ] }",
     "/states/1/name", "duplicate state \"S\""},
    {"state called any state", "{ \"states\": [ { \"name\": \"any state\", \"id\": 0 } ] }", "/states/0/name",
     "not a state's name"},
    {"negative state speed", "{ \"states\": [ { \"name\": \"S\", \"id\": 0, \"speed\": -1 } ] }", "/states/0/speed",
     "at least 0"},
    {"clip name not in clips", "{ \"states\": [ { \"name\": \"S\", \"id\": 0, \"clip\": \"run\" } ] }",
     "/states/0/clip", "no clip named \"run\""},
    {"missing clip file",
     "{ \"states\": [ { \"name\": \"S\", \"id\": 0, \"clip\": \"controllers/none.clip.json\" } ] }", "/states/0/clip",
     "controllers/none.clip.json: cannot read the file"},
    {"clip file outside content", "{ \"states\": [ { \"name\": \"S\", \"id\": 0, \"clip\": \"../x.clip.json\" } ] }",
     "/states/0/clip", "may not leave the content folder"},
    {"broken clip file",
     "{ \"states\": [ { \"name\": \"S\", \"id\": 0, \"clip\": \"controllers/clips/broken.clip.json\" } ] }",
     "/states/0/clip", "controllers/clips/broken.clip.json: /events/0/time: expected a number, found text"},
    {"entry names no state", "{ \"states\": [ { \"name\": \"S\", \"id\": 0 } ], \"entry\": \"Idle\" }", "/entry",
     "no state named \"Idle\""},
    {"transition to an unknown state",
     CONTROLLER("\"transitions\": [ { \"from\": \"S\", \"to\": \"R\", \"exitTime\": 1 } ]"), "/transitions/0/to",
     "no state named \"R\""},
    {"transition from an unknown state",
     CONTROLLER("\"transitions\": [ { \"from\": \"Any State\", \"to\": \"S\", \"exitTime\": 1 } ]"),
     "/transitions/0/from", "no state named \"Any State\""},
    {"condition on an unknown parameter",
     CONTROLLER(
         "\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"conditions\": [ { \"parameter\": \"Q\" } ] } ]"),
     "/transitions/0/conditions/0/parameter", "no parameter named \"Q\""},
    {"bool condition without is",
     CONTROLLER(
         "\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"conditions\": [ { \"parameter\": \"B\" } ] } ]"),
     "/transitions/0/conditions/0", "\"B\" is a bool: test it with \"is\": true or false"},
    {"trigger compared",
     CONTROLLER("\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"conditions\": [ { \"parameter\": \"T\", "
                "\"greater\": 1 } ] } ]"),
     "/transitions/0/conditions/0/greater", "only be tested as set"},
    {"int compared with a fraction",
     CONTROLLER("\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"conditions\": [ { \"parameter\": \"I\", "
                "\"equals\": 2.5 } ] } ]"),
     "/transitions/0/conditions/0/equals", "expected a whole number"},
    {"float without a comparison",
     CONTROLLER("\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"conditions\": [ { \"parameter\": \"F\", "
                "\"is\": true } ] } ]"),
     "/transitions/0/conditions/0/is", "compare it with greater, less, equals or notEquals"},
    {"two comparisons",
     CONTROLLER("\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"conditions\": [ { \"parameter\": \"F\", "
                "\"greater\": 1, \"less\": 2 } ] } ]"),
     "/transitions/0/conditions/0", "one comparison"},
    {"transition that would always fire", CONTROLLER("\"transitions\": [ { \"from\": \"S\", \"to\": \"S\" } ]"),
     "/transitions/0", "needs conditions or an exit time"},
    {"canTransitionToSelf from a state",
     CONTROLLER(
         "\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"exitTime\": 1, \"canTransitionToSelf\": true } ]"),
     "/transitions/0/canTransitionToSelf", "only transitions from \"any state\""},
    {"negative duration",
     CONTROLLER("\"transitions\": [ { \"from\": \"S\", \"to\": \"S\", \"exitTime\": 1, \"duration\": -0.5 } ]"),
     "/transitions/0/duration", "at least 0"},
    {"clip without length", "{ \"states\": [ { \"name\": \"S\", \"id\": 0, \"clip\": { \"loop\": true } } ] }",
     "/states/0/clip", "a clip needs \"length\""},
    {"clip of length 0", "{ \"clips\": { \"c\": { \"length\": 0 } }, \"states\": [ { \"name\": \"S\", \"id\": 0 } ] }",
     "/clips/c/length", "more than 0 seconds"},
    {"event past the end", CLIP("\"events\": [ { \"time\": 1.5, \"call\": \"Shoot\" } ]"),
     "/states/0/clip/events/0/time", "past the clip's length"},
    {"event without call", CLIP("\"events\": [ { \"time\": 0.5 } ]"), "/states/0/clip/events/0",
     "an event needs \"call\""},
    {"event with two arguments",
     CLIP("\"events\": [ { \"time\": 0.5, \"call\": \"Zoom\", \"float\": 1, \"int\": 2 } ]"), "/states/0/clip/events/0",
     "at most one of"},
    {"unknown event field", CLIP("\"events\": [ { \"time\": 0.5, \"call\": \"Zoom\", \"value\": 1 } ]"),
     "/states/0/clip/events/0/value", "unknown field \"value\" of an event"},
    {"track without keys", CLIP("\"tracks\": [ { \"path\": \"Arm\" } ]"), "/states/0/clip/tracks/0",
     "needs \"position\", \"rotation\" or \"scale\""},
    {"empty name in a path",
     CLIP("\"tracks\": [ { \"path\": \"Arm//Hand\", \"scale\": [ { \"time\": 0, \"value\": [1, 1, 1] } ] } ]"),
     "/states/0/clip/tracks/0/path", "empty name in the path"},
    {"keys out of order",
     CLIP("\"tracks\": [ { \"path\": \"Arm\", \"position\": [ { \"time\": 0.5, \"value\": [0, 0, 0] }, "
          "{ \"time\": 0.25, \"value\": [0, 1, 0] } ] } ]"),
     "/states/0/clip/tracks/0/position/1/time", "must increase"},
    {"key value of two numbers",
     CLIP("\"tracks\": [ { \"path\": \"Arm\", \"rotation\": [ { \"time\": 0, \"value\": [0, 90] } ] } ]"),
     "/states/0/clip/tracks/0/rotation/0/value", "3 numbers"},
};

TEST_F(ControllerFileTest, BrokenControllersNameFilePointerAndProblem) {
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.what);
        // Fresh for each row, so an error left from an earlier row can't satisfy this one.
        AnimatorController controller;
        DataError e;
        // The text is already in memory; the path is the name that the error must repeat.
        EXPECT_FALSE(ParseAnimatorController(c.text, "controllers/broken.json", &controller, &e));
        EXPECT_EQ(e.file, "controllers/broken.json");
        EXPECT_EQ(e.pointer, c.pointer);
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    }
}

TEST_F(ControllerFileTest, AControllerFileReadsWhatItSays) {
    AssetRef<AnimatorController> c = Load("controllers/soldier.json");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Path(), "controllers/soldier.json");
    ASSERT_EQ(c->parameters.size(), 6u);
    EXPECT_EQ(c->parameters[2].kind, AnimatorParameterKind::Int);
    EXPECT_EQ(c->parameters[2].intDefault, 2);
    EXPECT_EQ(c->states[static_cast<size_t>(c->entry)].name, "Idle");
    // The result is a position in states, not an id: the state with id 9 is the fourth one.
    EXPECT_EQ(c->FindStateById(9), 3);
    // Transitions are held as numbers, split by where they start: 0 and 1 leave any state, 2 and 4
    // leave state 0. The order within each list is checked too.
    EXPECT_EQ(c->anyStateTransitions, (std::vector<int>{0, 1}));
    EXPECT_EQ(c->states[0].transitions, (std::vector<int>{2, 4}));
    // The clip file is shared through the asset cache; events are kept in time order.
    const AnimatorState& walk = c->states[1];
    ASSERT_TRUE(walk.clip);
    // Comparing addresses shows that one object is shared; two copies with equal contents would
    // fail.
    EXPECT_EQ(walk.clip.get(), Assets::Get<AnimationClip>("controllers/clips/walk.clip.json").Get());
    EXPECT_TRUE(walk.clip->loop);
    EXPECT_FLOAT_EQ(walk.speed, 2);
    const AnimationClip& fire = *c->states[2].clip;
    // Fatal, since events are read by index below.
    ASSERT_EQ(fire.events.size(), 4u);
    EXPECT_EQ(fire.events[0].call, "Zoom");
    EXPECT_EQ(fire.events[0].arg.kind, CallArg::Kind::Float);
    EXPECT_EQ(fire.events[2].arg.s, "bang");
    // A track's path is kept split into its object names, one for each level.
    EXPECT_EQ(walk.clip->tracks[0].names, (std::vector<std::string>{"Arm", "Hand"}));
    // Asking again gives the cached copy; a broken file gives its error.
    EXPECT_EQ(Load("controllers/soldier.json").Get(), c.Get());
    std::string error;
    EXPECT_FALSE(Assets::Get<AnimatorController>("controllers/clips/broken.clip.json", &error));
    EXPECT_NE(error.find("controllers/clips/broken.clip.json"), std::string::npos) << error;
}

TEST_F(ControllerFileTest, KeysInterpolateLinearlyAndHoldTheirEnds) {
    std::vector<AnimationKey> keys = {{0.5f, {0, 0, 0}}, {1.0f, {2, 4, -2}}, {2.0f, {2, 0, 0}}};
    struct Row {
        float t;
        Vector3 want;
    };
    // Time 0 lies before the first key and 9 after the last, so both hold the end values instead
    // of extrapolating or wrapping. 0.75 is halfway from 0.5 to 1, giving half of {2, 4, -2}; 1.5
    // is halfway from 1 to 2, where x stays 2, y falls from 4 to 2 and z rises from -2 to -1. Time
    // 1 hits a key exactly.
    for (Row r :
         {Row{0, {0, 0, 0}}, Row{0.75f, {1, 2, -1}}, Row{1, {2, 4, -2}}, Row{1.5f, {2, 2, -1}}, Row{9, {2, 0, 0}}}) {
        SCOPED_TRACE(r.t);
        Vector3 v = AnimationTrack::Sample(keys, r.t);
        EXPECT_NEAR(v.x, r.want.x, 1e-6f);
        EXPECT_NEAR(v.y, r.want.y, 1e-6f);
        EXPECT_NEAR(v.z, r.want.z, 1e-6f);
    }
}

TEST_F(ControllerFileTest, ScenesNameControllersAsAssets) {
    const char* scene = R"({ "objects": [ { "id": 1, "name": "Troop", "components": [
        { "type": "Animator", "controller": "controllers/soldier.json", "speed": 0.25 } ] } ] })";
    SceneDesc desc;
    DataError e;
    ASSERT_TRUE(ParseSceneText(scene, "scenes/troop.json", false, &desc, &e)) << e.Text();
    Engine engine;
    auto made = Instantiate(engine, desc);
    auto* a = made[0]->GetComponent<Animator>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Speed(), 0.25f);
    // No frame has been stepped: the entry state is current as soon as the scene is instantiated.
    EXPECT_EQ(a->CurrentStateName(), "Idle");

    const char* broken = R"({ "objects": [ { "id": 1, "components": [
        { "type": "Animator", "controller": "controllers/none.json" } ] } ] })";
    // The missing controller already fails the parse, before anything is instantiated. The pointer
    // gives the place in the scene, while the message gives the controller's path. After this call
    // only the error is read, so reusing desc does no harm.
    EXPECT_FALSE(ParseSceneText(broken, "scenes/troop.json", false, &desc, &e));
    EXPECT_EQ(e.pointer, "/objects/0/components/0/controller");
    EXPECT_NE(e.message.find("controllers/none.json: cannot read the file"), std::string::npos) << e.message;
}

// Sweeps the .json files under the shipped controllers folder, so a new file there is covered
// without touching the test.
TEST_F(ControllerFileTest, TheShippedControllersAndClipsAreSound) {
    namespace fs = std::filesystem;
    // parent_path drops the last part of BH_TEST_DIR, so /x/tests leads to /x/content. With a
    // trailing slash it would drop just the slash and stay inside the test folder.
    fs::path root = fs::path(BH_TEST_DIR).parent_path() / "content";
    // Must come before the checks, so that clip paths inside controllers resolve against the
    // shipped folder and not the fixture's. TearDown restores the folder that was set before the
    // test.
    SetContentDir(root.string());
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "controllers")) {
        // extension() gives just the part from the last dot, so walk.clip.json counts as .json and
        // clips are checked along with controllers.
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        ++files;
        // generic_string writes forward slashes on every platform, giving the same form as asset
        // paths, such as controllers/soldier.json.
        std::string shown = fs::relative(entry.path(), root).generic_string();
        DataError e;
        // Non-fatal, so one run reports each faulty file and not just the first.
        EXPECT_TRUE(CheckAnimationFile(entry.path().string(), shown, &e)) << e.Text();
    }
    // Without this an empty folder would pass, as the loop would check nothing. A missing folder
    // fails earlier, since the iterator's constructor throws.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace bh
