/*
 * Exercises scene files from text to running objects: parsing with exact error places, building
 * objects, spawning templates, and switching scenes at once, at the end of a frame or after a
 * background read. The parser fills a SceneDesc or a DataError, and Instantiate or the
 * SceneManager turns a good description into objects. A probe component with many kinds of field
 * receives the data and records its creation in gCreated, which is how the order of steps is seen.
 * The fixture points the content directory at the tests' own scenes and reloads the registry, so
 * scene names such as "One" and "Broken" are looked up there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "support/support.h"

namespace bh {
namespace {

enum class Kind { Soldier, Medic };
}  // namespace
}  // namespace bh
// Names belong to the enumerators by position, so a new enumerator needs its name at the same
// place in this list. The line stands outside the namespaces and spells out bh::Kind, which is why
// they are closed and reopened around it.
BH_ENUM_NAMES(bh::Kind, "Soldier", "Medic")

namespace bh {
namespace {

// Records its creation steps in a process-wide list, in order.
std::vector<std::string> gCreated;

// Carries one field for each kind of value the scene tests write: text, flags, numbers, an enum, a
// vector, references, lists and a template. Reflect is defined outside the class with no
// declaration in sight, so the macro on the next line has to supply it.
class SceneTestProbe : public Component {
    BH_COMPONENT(SceneTestProbe, Component)
public:
    std::string label;
    bool keep = false;
    float speed = 1;
    int count = 0;
    Kind kind = Kind::Soldier;
    Vector3 offset;
    Ref<GameObject> other;
    // Refers to a component, not an object: the object named by "ref" must carry a SceneTestProbe,
    // and an optional "index" picks one when it has several.
    Ref<SceneTestProbe> peer;
    std::vector<Ref<GameObject>> list;
    // vector<bool> packs its elements and cannot hand out a bool& to one of them, so generic list
    // code needs a separate path for it; this field covers that path.
    std::vector<bool> flags;
    TemplateRef spawn;
    // Reads label and keep, so it gives the right result only because fields are filled from the
    // file before creation steps run.
    void OnCreate() override {
        gCreated.push_back(label);
        if (keep) engine().KeepAcrossLoads(gameObject());
    }
};
BH_REGISTER(SceneTestProbe)
void SceneTestProbe::Reflect(TypeBuilder<SceneTestProbe>& t) {
    // The quoted names are the keys used in the JSON. A member not listed here cannot be set from
    // a scene file: its key is refused as an unknown field, like "sped" in the broken cases.
    t.Field("label", &SceneTestProbe::label);
    t.Field("keep", &SceneTestProbe::keep);
    t.Field("speed", &SceneTestProbe::speed);
    t.Field("count", &SceneTestProbe::count);
    t.Field("kind", &SceneTestProbe::kind);
    t.Field("offset", &SceneTestProbe::offset);
    t.Field("other", &SceneTestProbe::other);
    t.Field("peer", &SceneTestProbe::peer);
    t.Field("list", &SceneTestProbe::list);
    t.Field("flags", &SceneTestProbe::flags);
    t.Field("spawn", &SceneTestProbe::spawn);
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        // The list outlives each test, and some tests compare it as a whole, so it has to start
        // empty.
        gCreated.clear();
        oldContent_ = ContentDir();
        SetContentDir(std::string(BH_TEST_DIR) + "/platform/scene/content");
        // The registry is filled from the content directory, so it has to be loaded again after
        // each change of directory; otherwise it would still hold the scenes of the old one.
        // TearDown keeps the same order.
        SceneRegistry::Load();
    }
    void TearDown() override {
        SetContentDir(oldContent_);
        SceneRegistry::Load();
    }
    std::string oldContent_;
};

struct BrokenCase {
    const char* what;
    const char* text;
    // Path to the faulty value inside the JSON, with list positions counted from zero. Text that
    // is not valid JSON has no such path; its place is given as a line in the message.
    const char* pointer;
    const char* message;  // a part of the message
};

const BrokenCase kBroken[] = {
    {"bad JSON", "{ \"objects\": [ { \"id\": 1, } ] }", "", "bad JSON at line 1"},
    {"no objects", "{ }", "/objects", "expected an array"},
    {"unknown top-level field", "{ \"objects\": [], \"colour\": 1 }", "/colour", "unknown field"},
    {"missing id", "{ \"objects\": [ { \"name\": \"x\" } ] }", "/objects/0", "a scene object needs \"id\""},
    {"duplicate id", "{ \"objects\": [ { \"id\": 4 }, { \"id\": 4 } ] }", "/objects/1/id", "duplicate object id 4"},
    {"unknown object field", "{ \"objects\": [ { \"id\": 1, \"colour\": 2 } ] }", "/objects/0/colour", "unknown field"},
    {"bad layer", "{ \"objects\": [ { \"id\": 1, \"layer\": 32 } ] }", "/objects/0/layer", "0 to 31"},
    {"dangling parent", "{ \"objects\": [ { \"id\": 1, \"parent\": 9 } ] }", "/objects/0/parent",
     "no object with id 9"},
    {"parent loop", "{ \"objects\": [ { \"id\": 1, \"parent\": 2 }, { \"id\": 2, \"parent\": 1 } ] }",
     "/objects/0/parent", "loop"},
    {"unknown component", "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"Nope\" } ] } ] }",
     "/objects/0/components/0/type", "unknown component type \"Nope\""},
    {"unknown component field",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"sped\": 1 } ] } ] }",
     "/objects/0/components/0/sped", "unknown field \"sped\""},
    {"wrong type",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"speed\": \"fast\" } ] } ] }",
     "/objects/0/components/0/speed", "expected a number, found text"},
    {"fraction for a whole number",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"count\": 1.5 } ] } ] }",
     "/objects/0/components/0/count", "expected a whole number"},
    {"unknown enum value",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"kind\": \"Tank\" } ] } ] }",
     "/objects/0/components/0/kind", "not a value of"},
    {"dangling reference",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"other\": {\"ref\": 7} } ] } ] "
     "}",
     "/objects/0/components/0/other", "no object with id 7"},
    {"reference in a list",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"list\": [{\"ref\": 1}, "
     "{\"ref\": 8}] } ] } ] }",
     "/objects/0/components/0/list/1", "no object with id 8"},
    {"component reference without the component",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"peer\": {\"ref\": 2} } ] }, { "
     "\"id\": 2 } ] }",
     "/objects/0/components/0/peer", "has no SceneTestProbe"},
    {"text as a component index",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"peer\": {\"ref\": 1, "
     "\"index\": \"first\"} } ] } ] }",
     "/objects/0/components/0/peer/index", "expected a whole number from 0"},
    {"fraction as a component index",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"peer\": {\"ref\": 1, "
     "\"index\": 1.5} } ] } ] }",
     "/objects/0/components/0/peer/index", "expected a whole number from 0"},
    {"negative component index",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"peer\": {\"ref\": 1, "
     "\"index\": -1} } ] } ] }",
     "/objects/0/components/0/peer/index", "expected a whole number from 0"},
    {"component index past the components",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"peer\": {\"ref\": 1, "
     "\"index\": 1} } ] } ] }",
     "/objects/0/components/0/peer", "has no SceneTestProbe number 1"},
    {"index in a reference list",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"list\": [{\"ref\": 1, "
     "\"index\": \"x\"}] } ] } ] }",
     "/objects/0/components/0/list/0/index", "expected a whole number from 0"},
    {"whole number past 64 bits signed",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"count\": 18446744073709551615 "
     "} ] } ] }",
     "/objects/0/components/0/count", "out of range"},
    {"whole number past an int",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"count\": -2147483649 } ] } ] }",
     "/objects/0/components/0/count", "out of range"},
    {"number past a float",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"speed\": 1e300 } ] } ] }",
     "/objects/0/components/0/speed", "out of range"},
    {"vector field past a float",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"offset\": [0, -1e39, 0] } ] } "
     "] }",
     "/objects/0/components/0/offset/1", "out of range"},
    {"rotation past a float", "{ \"objects\": [ { \"id\": 1, \"rotation\": [0, 0, 1e300] } ] }",
     "/objects/0/rotation/2", "out of range"},
    {"id past 64 bits signed", "{ \"objects\": [ { \"id\": 18446744073709551615 } ] }", "/objects/0/id",
     "whole number out of range"},
    {"layer past 64 bits signed", "{ \"objects\": [ { \"id\": 1, \"layer\": 18446744073709551615 } ] }",
     "/objects/0/layer", "0 to 31"},
    {"number past a double", "{ \"objects\": [\n  { \"id\": 1e999 } ] }", "", "bad JSON at line 2, column"},
    {"vector of two", "{ \"objects\": [ { \"id\": 1, \"position\": [1, 2] } ] }", "/objects/0/position", "3 numbers"},
    {"missing template",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"spawn\": "
     "\"templates/none.json\" } ] } ] }",
     "/objects/0/components/0/spawn", "cannot read"},
    {"path out of content",
     "{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"spawn\": \"../secret.json\" } "
     "] } ] }",
     "/objects/0/components/0/spawn", "may not leave"},
};

TEST_F(SceneTest, BrokenFilesNameFilePointerAndProblem) {
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.what);
        SceneDesc desc;
        DataError e;
        ASSERT_FALSE(ParseSceneText(c.text, "scenes/t.json", false, &desc, &e));
        EXPECT_EQ(e.file, "scenes/t.json");
        // File and pointer must match exactly, while the message is searched for a part, so its
        // wording around that part may change freely.
        EXPECT_EQ(e.pointer, c.pointer);
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    }
}

TEST_F(SceneTest, ComponentIndexPicksTheSameComponentInCheckAndBuild) {
    SceneDesc desc;
    DataError e;
    // Object 1 refers forward to object 2, which appears later in the file, so references can be
    // settled only when all objects are known.
    ASSERT_TRUE(
        ParseSceneText("{ \"objects\": [ { \"id\": 1, \"components\": [ { \"type\": \"SceneTestProbe\", \"peer\": "
                       "{\"ref\": 2, \"index\": 1} } ] },"
                       " { \"id\": 2, \"components\": [ { \"type\": \"SceneTestProbe\", \"label\": \"a\" }, { "
                       "\"type\": \"SceneTestProbe\", \"label\": \"b\" } ] } ] }",
                       "scenes/t.json", false, &desc, &e))
        << e.Text();
    Engine engine;
    auto made = Instantiate(engine, desc);
    auto* probe = made[0]->GetComponent<SceneTestProbe>();
    ASSERT_NE(probe->peer.Get(), nullptr);
    // Index 1 counts from zero and means the second probe of object 2, labelled "b". The parser
    // checks the index and Instantiate uses it later; if the two counted differently, a file could
    // pass the check and then get "a" or nothing.
    EXPECT_EQ(probe->peer->label, "b");
}

TEST_F(SceneTest, TemplateNeedsOneRoot) {
    SceneDesc desc;
    DataError e;
    // The true argument asks for the rules of a template. Two objects without a parent are fine in
    // a scene, but a template is spawned as one object and needs a single root.
    EXPECT_FALSE(
        ParseSceneText("{ \"objects\": [ { \"id\": 1 }, { \"id\": 2 } ] }", "templates/t.json", true, &desc, &e));
    EXPECT_NE(e.message.find("exactly one root"), std::string::npos);
}

TEST_F(SceneTest, FieldsAreFilledBeforeCreationStepsWhichRunInFileOrder) {
    Engine engine;
    auto& scenes = engine.Get<SceneManager>();
    ASSERT_TRUE(scenes.LoadSceneNow("Two"));
    EXPECT_EQ(scenes.ActiveSceneName(), "Two");
    // Creation steps follow file order, and those of an inactive object are held back.
    EXPECT_EQ(gCreated, (std::vector<std::string>{"a", "b"}));  // "later" waits for its activation
    auto* a = engine.Objects()[0]->GetComponent<SceneTestProbe>();
    ASSERT_TRUE(a->other);
    EXPECT_EQ(a->other->Name(), "B");
    // The reference leads to the object built in this scene, which is also the child of A, so
    // parents and references agree on the same instance.
    EXPECT_EQ(a->other->transform()->Parent(), a->transform());
    // Activating runs the waiting creation step inside this call; the next line sees it without a
    // frame in between.
    engine.Objects()[2]->SetActive(true);
    EXPECT_EQ(gCreated.back(), "later");
}

TEST_F(SceneTest, SpawnedTemplateRemapsInternalReferencesAndMayNameItself) {
    Engine engine;
    std::string error;
    auto t = LoadTemplate("templates/pair.json", &error);
    ASSERT_TRUE(t) << error;
    // Both copies come from one loaded template, so any reference resolved into the template
    // itself, or into the first copy, would show up in the second.
    GameObject* first = engine.Spawn({t, {}}, {1, 2, 3});
    GameObject* second = engine.Spawn({t, {}}, {5, 0, 0});
    ASSERT_TRUE(first && second);
    auto* head1 = first->GetComponent<SceneTestProbe>();
    auto* head2 = second->GetComponent<SceneTestProbe>();
    // A reference inside the template must lead to the child of the same copy. Each head is
    // compared with its own child for that reason.
    EXPECT_EQ(head1->other.Get(), first->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(head2->other.Get(), second->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(first->transform()->Position(), (Vector3{1, 2, 3}));
    // The tail names its own template: spawning through it works.
    auto* tail = first->transform()->GetChild(0)->gameObject()->GetComponent<SceneTestProbe>();
    ASSERT_TRUE(tail->spawn);
    // The template contains a reference to its own file, so loading it must end without loading
    // itself again and again, and the reference must still be usable for spawning.
    GameObject* third = engine.Spawn(tail->spawn, {});
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Tag(), "Pair");
}

TEST_F(SceneTest, SceneSwitchKeepsSurvivorsAndHappensAtEndOfFrame) {
    Engine engine;
    auto& scenes = engine.Get<SceneManager>();
    ASSERT_TRUE(scenes.LoadSceneNow("One"));
    // A Ref turns false once its object is destroyed, so both can be tested after the switch, when
    // a raw pointer to the destroyed object would dangle. An object survives when KeepAcrossLoads
    // was called for it, as the probe does in OnCreate if keep is set.
    Ref<GameObject> keeper = engine.Objects()[0];
    Ref<GameObject> plain = engine.Objects()[1];
    // LoadScene only asks for the switch; LoadSceneNow above has switched by the time it returns.
    // Code running later in the same frame still finds the old scene and its objects.
    ASSERT_TRUE(scenes.LoadScene("Two"));
    EXPECT_TRUE(plain);  // the current frame finishes first
    EXPECT_EQ(scenes.ActiveSceneName(), "One");
    engine.Step(1.0 / 60);
    EXPECT_FALSE(plain);
    EXPECT_TRUE(keeper);
    EXPECT_EQ(scenes.ActiveSceneName(), "Two");
}

// A scene that names itself as its repeater's template: every copy spawns another as it starts,
// all inside one frame. The engine stops it at its per-frame cap with one error line.
TEST_F(SceneTest, ASceneSpawningItselfStopsWithOneErrorLine) {
    Engine engine;
    auto& scenes = engine.Get<SceneManager>();
    // The second argument is the name that messages use for the file, as the expected error below
    // shows; the first is the path that is opened.
    ASSERT_TRUE(scenes.LoadFileNow(ContentDir() + "/scenes/runaway.json", "scenes/runaway.json", "Runaway"));
    // Several frames are run because the stop has to last: later frames may add neither another
    // error line nor more objects.
    for (int i = 0; i < 3; ++i) engine.Step(1.0);
    std::vector<std::string> errors;
    for (const LogLine& l : Log::Lines())
        if (l.level == LogLevel::Error) errors.push_back(l.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "runaway spawning: Repeater of \"Echo\" went past " +
                             std::to_string(Engine::kMaxSpawnedPerFrame) +
                             " objects spawned in one frame; scenes/runaway.json is not spawned again");
    // The cap counts spawned objects only. The extra one is the object the scene file created
    // itself.
    EXPECT_EQ(engine.Objects().size(), Engine::kMaxSpawnedPerFrame + 1);
}

TEST_F(SceneTest, UnknownAndBrokenScenesLogAndKeepTheOldScene) {
    Engine engine;
    auto& scenes = engine.Get<SceneManager>();
    ASSERT_TRUE(scenes.LoadSceneNow("One"));
    // Scenes are found by registered name only, so even the correct path of an existing file is
    // refused.
    EXPECT_FALSE(scenes.LoadScene("scenes/two.json"));  // a name never becomes a path
    EXPECT_TRUE(Log::Contains("unknown scene \"scenes/two.json\""));
    // A registered scene with a faulty file is refused by the call itself, with the full error in
    // the log, before anything of the old scene is touched.
    EXPECT_FALSE(scenes.LoadScene("Broken"));
    EXPECT_TRUE(Log::Contains("scenes/broken.json: /objects/0/components/0/label: expected a text, found number"));
    EXPECT_EQ(scenes.LoadSceneAsync("Nowhere"), nullptr);
    // A frame has to pass before the last check, because a switch wrongly left pending would only
    // take place at its end.
    engine.Step(1.0 / 60);
    EXPECT_EQ(scenes.ActiveSceneName(), "One");
}

// Background reads wait here until the test runs them, on a thread of their own or at once.
struct HeldReads {
    std::vector<std::function<void()>> reads;
    // The returned function refers back to this object, so it may be called only while this
    // HeldReads exists.
    SceneManager::LoadExecutor Executor() {
        return [this](std::function<void()> read) { reads.push_back(std::move(read)); };
    }
    void RunOnThreads() {
        std::vector<std::thread> threads;
        // exchange empties the list before the reads start, so each read runs once and one that is
        // added meanwhile waits for the next call.
        for (auto& r : std::exchange(reads, {})) threads.emplace_back(std::move(r));
        // Joining means each read has finished and its result is in place when the call returns,
        // which lets the tests check progress straight afterwards.
        for (std::thread& t : threads) t.join();
    }
    void RunHere() {
        // Runs the reads in order on the calling thread, for tests where the thread does not
        // matter.
        for (auto& r : std::exchange(reads, {})) r();
    }
};

TEST_F(SceneTest, BackgroundLoadHoldsAtExactlyNineTenthsUntilReleased) {
    Engine engine;
    auto& scenes = engine.Get<SceneManager>();
    HeldReads held;
    // Has to be set before LoadSceneAsync, which hands its read to the executor in use.
    scenes.SetLoadExecutor(held.Executor());
    ASSERT_TRUE(scenes.LoadSceneNow("One"));
    engine.SetTimeScale(0);  // loading goes on while the game is paused
    auto load = scenes.LoadSceneAsync("Two");
    ASSERT_TRUE(load);
    // Without this, the scene could switch as soon as the read is done, and the hold at 0.9 would
    // never be seen.
    load->SetAllowActivation(false);
    engine.Step(test::kFrame);
    EXPECT_LT(load->Progress(), 0.9f) << "not read yet";
    EXPECT_EQ(scenes.ActiveSceneName(), "One");
    held.RunOnThreads();
    // Compared exactly: 0.9f is a fixed mark for "read, waiting for release" that callers can test
    // for, not a sum of small steps that may land beside it. It is reached without a frame, as
    // soon as the read ends.
    EXPECT_EQ(load->Progress(), 0.9f);
    test::StepFrames(engine, 5);
    EXPECT_EQ(load->Progress(), 0.9f);
    EXPECT_FALSE(load->Done());
    EXPECT_EQ(scenes.ActiveSceneName(), "One");
    // Releasing only permits the switch; it takes place in the following Step, which also brings
    // progress to 1.
    load->SetAllowActivation(true);
    engine.Step(test::kFrame);
    EXPECT_TRUE(load->Done());
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(scenes.ActiveSceneName(), "Two");
}

TEST_F(SceneTest, BackgroundLoadOfBrokenFileFailsWithoutSwitching) {
    Engine engine;
    auto& scenes = engine.Get<SceneManager>();
    HeldReads held;
    scenes.SetLoadExecutor(held.Executor());
    ASSERT_TRUE(scenes.LoadSceneNow("One"));
    // The name is registered, so a handle is returned even though the file is faulty; the fault
    // comes to light in the read. Only an unknown name gives null at once.
    auto load = scenes.LoadSceneAsync("Broken");
    ASSERT_TRUE(load);
    held.RunHere();
    EXPECT_TRUE(load->Failed());
    engine.Step(test::kFrame);
    EXPECT_TRUE(Log::Contains("scenes/broken.json: /objects/0/components/0/label: expected a text, found number"));
    // A failed load never becomes Done here, so code that waits for a load has to ask Failed as
    // well, or it would wait forever.
    EXPECT_FALSE(load->Done());
    EXPECT_EQ(scenes.ActiveSceneName(), "One");
}

TEST_F(SceneTest, FieldValuesRoundTripThroughTheSnapshotForm) {
    SceneDesc desc;
    DataError e;
    ASSERT_TRUE(ParseSceneText(R"({ "objects": [ { "id": 1, "components": [ { "type": "SceneTestProbe",
        "speed": 0.1, "kind": "Medic", "offset": [1, 2.5, -3], "flags": [true, false, true], "list": [{"ref": 1}] } ] } ] })",
                               "t.json", false, &desc, &e))
        << e.Text();
    Engine engine;
    auto made = Instantiate(engine, desc);
    auto* p = made[0]->GetComponent<SceneTestProbe>();
    // Each Write below gets a field's type and the address of its value separately. The type
    // decides how the memory is read, so both must name the same member.
    const TypeInfo& t = SceneTestProbe::StaticType();
    // The value is stored as a float. Widened to double and printed in full it would read
    // 0.10000000149011612, so getting "0.1" back shows that the writer keeps to float precision.
    EXPECT_EQ(field_json::Write(t.FindField("speed")->type, &p->speed).dump(), "0.1");
    // Enums are written by name, so a snapshot does not depend on the order of the enumerators.
    EXPECT_EQ(field_json::Write(t.FindField("kind")->type, &p->kind).dump(), "\"Medic\"");
    EXPECT_EQ(field_json::Write(t.FindField("offset")->type, &p->offset).dump(), "[1.0,2.5,-3.0]");
    EXPECT_EQ(field_json::Write(t.FindField("flags")->type, &p->flags).dump(), "[true,false,true]");
    // Object 1 lists itself, so the reference must lead back to the very object that holds it.
    // at() throws on an empty list, where [] would read past its end.
    EXPECT_EQ(p->list.at(0).Get(), made[0]);
}

}  // namespace
}  // namespace bh
