// Transforms: world placement through parents, re-parenting, Euler angles read back in 0..360,
// look rotations and the world-to-local mapping.
#include <cmath>

#include "core_test_util.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"

namespace bh {
namespace {

using test::CoreTest;

// Compares each component by itself, so a failure names the axis. The default tolerance suits one
// or two operations; round trips through several transforms pass a wider one.
void ExpectNear(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
    EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// Same rotation (q and -q are one rotation).
void ExpectSameRotation(Quaternion a, Quaternion b) { EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-5f); }

class CoreTransform : public CoreTest {
protected:
    // Without a parent the new transform is a root, so its local and world values agree.
    Transform* Make(const char* name, Transform* parent = nullptr) {
        return engine.CreateObject(name, parent)->transform();
    }
    Engine engine{1};
};

TEST_F(CoreTransform, ChildWorldPlacementFollowsParentPositionRotationAndScale) {
    Transform* tank = Make("tank");
    tank->SetPosition({1, 2, 3});
    tank->SetEulerAngles({0, 90, 0});
    tank->SetLocalScale({2, 2, 2});
    Transform* turret = Make("turret", tank);
    turret->SetLocalPosition({1, 0, 0});
    turret->SetLocalEulerAngles({0, 45, 0});
    Transform* barrel = Make("barrel", turret);
    barrel->SetLocalPosition({0, 0, 1});

    // Yaw 90 turns local +x to world -z; the scale doubles the offset.
    ExpectNear(turret->Position(), {1, 2, 1});
    // Both turns are about the same axis, so the yaws add up: 90 + 45.
    EXPECT_NEAR(turret->EulerAngles().y, 135, 1e-3);
    ExpectNear(barrel->Position(), turret->Position() + turret->Forward() * 2);
    // The turret and barrel have no scale of their own, so the tank's factor comes through
    // unchanged.
    ExpectNear(barrel->LossyScale(), {2, 2, 2});
    EXPECT_EQ(barrel->Root(), tank);
    EXPECT_TRUE(barrel->IsChildOf(tank));
    EXPECT_FALSE(tank->HasParent());

    // Moving the parent carries the children; setting a child's world position keeps it there.
    tank->SetPosition({0, 0, 0});
    ExpectNear(turret->Position(), {0, 0, -2});
    barrel->SetPosition({5, 5, 5});
    ExpectNear(barrel->Position(), {5, 5, 5});
}

// SetParent by default recomputes the local values so that the object stays where it is in the
// world; passing false keeps the local values and lets the world placement change.
TEST_F(CoreTransform, SetParentKeepsWorldPlacementOrLocalValues) {
    Transform* hand = Make("hand");
    hand->SetPosition({3, 1, 0});
    hand->SetEulerAngles({10, 200, 0});
    hand->SetLocalScale({0.5f, 0.5f, 0.5f});
    Transform* flash = Make("flash");
    flash->SetPosition({4, 2, 6});
    flash->SetEulerAngles({0, 30, 0});
    Quaternion worldRot = flash->Rotation();

    flash->SetParent(hand);
    EXPECT_EQ(flash->Parent(), hand);
    ExpectNear(flash->Position(), {4, 2, 6});
    ExpectSameRotation(flash->Rotation(), worldRot);
    // The hand has scale 0.5, so the flash's local scale must become 2 for its world scale to stay
    // 1.
    ExpectNear(flash->LossyScale(), {1, 1, 1});

    // Detaching keeps the world placement as well.
    hand->SetPosition({-7, 0, 0});
    Vector3 carried = flash->Position();
    flash->SetParent(nullptr);
    EXPECT_FALSE(flash->HasParent());
    ExpectNear(flash->Position(), carried);
    EXPECT_TRUE(hand->Children().empty());

    // Without keepWorld the local values stay and the world placement moves with the parent.
    flash->SetLocalPosition({0, 0, 1});
    flash->SetParent(hand, false);
    ExpectNear(flash->LocalPosition(), {0, 0, 1});
    ExpectNear(flash->Position(), hand->TransformPoint({0, 0, 1}));
}

// Accepting such a parent would close a loop, and a walk up the parents would have no end. The
// refused call must leave the tree as it was, with a still the root of c; an object as its own
// parent is the shortest such loop.
TEST_F(CoreTransform, RefusesAParentInsideItsOwnSubtree) {
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    a->SetParent(c);
    EXPECT_FALSE(a->HasParent());
    EXPECT_EQ(c->Root(), a);
    EXPECT_TRUE(test::HasErrorContaining("descendant"));
    a->SetParent(a);
    EXPECT_FALSE(a->HasParent());
}

// The parent's state switches off the object in the hierarchy but leaves its own flag set, so
// detaching brings it back without another SetActive call.
TEST_F(CoreTransform, ReparentingUnderAnInactiveObjectSwitchesItOff) {
    Transform* crate = Make("crate");
    Transform* hidden = Make("hidden");
    hidden->gameObject()->SetActive(false);
    crate->SetParent(hidden);
    EXPECT_FALSE(crate->gameObject()->ActiveInHierarchy());
    EXPECT_TRUE(crate->gameObject()->ActiveSelf());
    crate->SetParent(nullptr);
    EXPECT_TRUE(crate->gameObject()->ActiveInHierarchy());
}

TEST_F(CoreTransform, AxesAndSensesOfEulerAngles) {
    // Positive pitch tilts the view down, positive yaw turns right, positive roll tips up-axis left.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), {0, -1, 0});
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), {1, 0, 0});
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Up(), {-1, 0, 0});
    // Roll first, then pitch, then yaw.
    Quaternion q = Quaternion::Euler(30, 60, 45);
    // In a product of rotations the rightmost acts on the vector first, so roll stands last.
    // Swapping factors would still pass the three single-axis checks above.
    Quaternion byParts = Quaternion::Euler(0, 60, 0) * Quaternion::Euler(30, 0, 0) * Quaternion::Euler(0, 0, 45);
    ExpectSameRotation(q, byParts);
}

struct EulerCase {
    // Degrees: set is what goes in, and read is the equivalent expected back, such as 735 - 2 *
    // 360 = 15.
    Vector3 set, read;
};
void PrintTo(const EulerCase& c, std::ostream* os) {
    *os << "(" << c.set.x << ", " << c.set.y << ", " << c.set.z << ")";
}
class CoreEulerReadBack : public CoreTransform, public ::testing::WithParamInterface<EulerCase> {};

// The object has no parent, so the local and the world reading must both give the expected angles.
TEST_P(CoreEulerReadBack, ReadsBackInZeroTo360) {
    Transform* t = Make("t");
    t->SetLocalEulerAngles(GetParam().set);
    for (Vector3 e : {t->LocalEulerAngles(), t->EulerAngles()}) {
        const float got[] = {e.x, e.y, e.z};
        const float want[] = {GetParam().read.x, GetParam().read.y, GetParam().read.z};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(got[i], 0.0f);
            // The upper bound is exclusive: a tiny negative angle such as -0.001 must not be
            // rounded up to 360 itself when it is wrapped.
            EXPECT_LT(got[i], 360.0f);
            // The angles are compared around the circle, since a value expected to be 0 may come
            // back just under 360, and a plain difference would then be far too large.
            EXPECT_NEAR(DeltaAngle(got[i], want[i]), 0, 2e-3) << "axis " << i << " read " << got[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Core, CoreEulerReadBack,
                         ::testing::Values(EulerCase{{0, -30, 0}, {0, 330, 0}},   //
                                           EulerCase{{-10, 0, 0}, {350, 0, 0}},   //
                                           EulerCase{{0, 0, -45}, {0, 0, 315}},   //
                                           EulerCase{{0, -180, 0}, {0, 180, 0}},  //
                                           EulerCase{{0, 735, 0}, {0, 15, 0}},    //
                                           EulerCase{{0, 360, 0}, {0, 0, 0}},     //
                                           EulerCase{{0, -0.001f, 0}, {0, 359.999f, 0}},
                                           EulerCase{{30, 45, 60}, {30, 45, 60}},  //
                                           EulerCase{{-89, -10, -1}, {271, 350, 359}},
                                           EulerCase{{0, 0, 0}, {0, 0, 0}}));

// Angles set, read back and set again name the same rotation, near a vertical pitch too.
TEST_F(CoreTransform, EulerReadBackNamesTheSameRotation) {
    Random random(17);
    for (int i = 0; i < 4000; ++i) {
        // Every fourth pitch lies within 0.3 degrees of vertical, and half of those are negative.
        // There yaw and roll turn about nearly the same axis, so different angle triples can name
        // almost the same rotation.
        float pitch = i % 4 == 0 ? random.Range(89.7f, 90.0f) * (i % 8 == 0 ? -1 : 1) : random.Range(-90.0f, 90.0f);
        Vector3 set{pitch, random.Range(-720.0f, 720.0f), random.Range(-180.0f, 180.0f)};
        Quaternion q = Quaternion::Euler(set);
        Vector3 read = q.EulerAngles();
        for (float a : {read.x, read.y, read.z}) ASSERT_TRUE(a >= 0 && a < 360) << a;
        Quaternion again = Quaternion::Euler(read);
        // Comparing turned axes avoids comparing the angles themselves. All three are needed
        // because a turn about one axis leaves that axis where it was.
        for (Vector3 axis : {Vector3::Forward(), Vector3::Up(), Vector3::Right()}) {
            // For small angles the distance between two unit vectors is close to the angle between
            // them in radians, so 0.2 degrees allows a distance of about 0.0035.
            float degreesOff = (q * axis - again * axis).Magnitude() * kRad2Deg;
            ASSERT_LT(degreesOff, 0.2f) << "set (" << set.x << ", " << set.y << ", " << set.z << ") read (" << read.x
                                        << ", " << read.y << ", " << read.z << ")";
        }
    }
}

// World yaw is 300 + 100 = 400, read as 40. Setting world yaw 10 needs a local yaw of 10 - 300 =
// -290, read as 70.
TEST_F(CoreTransform, WorldEulerAnglesOfAChildWrapAround) {
    Transform* body = Make("body");
    body->SetEulerAngles({0, 300, 0});
    Transform* head = Make("head", body);
    head->SetLocalEulerAngles({0, 100, 0});
    EXPECT_NEAR(head->EulerAngles().y, 40, 1e-3);
    head->SetEulerAngles({0, 10, 0});
    EXPECT_NEAR(head->LocalEulerAngles().y, 70, 1e-3);
}

class CoreLookRotation : public CoreTransform, public ::testing::WithParamInterface<Vector3> {};

// A forward direction alone leaves the roll open. It is fixed by keeping the right axis level and
// up pointing above the horizon, which makes right the normalized cross product of world up and
// the direction.
TEST_P(CoreLookRotation, ForwardAlongTheDirectionUpTowardsWorldUp) {
    Vector3 dir = GetParam();
    Quaternion q = Quaternion::LookRotation(dir);
    ExpectNear(q * Vector3::Forward(), dir.Normalized());
    Vector3 right = q * Vector3::Right(), up = q * Vector3::Up();
    EXPECT_NEAR(right.y, 0, 1e-5) << "no roll";
    EXPECT_GT(up.y, 0);
    ExpectNear(Cross(Vector3::Up(), dir).Normalized(), right);

    // LookAt turns an object the same way, from wherever it stands.
    Transform* gun = Make("gun");
    gun->SetPosition({4, 1, -2});
    // LookAt takes a point and not a direction, so the gun's position is added. The factor 3 moves
    // the target further off without changing the turn.
    gun->LookAt(gun->Position() + dir * 3);
    ExpectNear(gun->Forward(), dir.Normalized());
}

// The lengths vary because the input need not be normalized. No direction is vertical: its cross
// product with world up would be zero and the check of the right axis would have no meaning.
INSTANTIATE_TEST_SUITE_P(Core, CoreLookRotation,
                         ::testing::Values(Vector3{0, 0, 1}, Vector3{1, 0, 0}, Vector3{0, 0, -5}, Vector3{-1, 0, 0},
                                           Vector3{1, 1, 1}, Vector3{0.3f, -0.9f, 0.1f}, Vector3{-2, 0.5f, -3}));

// A zero direction gives no rotation at all. Straight up or down leaves the right axis undefined,
// so only the forward axis and the absence of NaN are checked, not the roll.
TEST_F(CoreTransform, LookRotationDegenerateDirections) {
    EXPECT_EQ(Quaternion::LookRotation({0, 0, 0}), Quaternion::Identity());
    for (Vector3 d : {Vector3::Up(), Vector3::Down()}) {
        Quaternion q = Quaternion::LookRotation(d);
        ExpectNear(q * Vector3::Forward(), d);
        EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
    }
}

TEST_F(CoreTransform, InverseTransformPointUndoesTransformPoint) {
    // A sentry at (0,0,10) facing +x: a point one metre to world +x is straight ahead.
    Transform* sentry = Make("sentry");
    sentry->SetPosition({0, 0, 10});
    sentry->SetEulerAngles({0, 90, 0});
    ExpectNear(sentry->InverseTransformPoint({1, 0, 10}), {0, 0, 1});
    // The offset from the sentry is (0, 0, -1), and yaw 90 turns local +x to world -z, so undoing
    // it gives (1, 0, 0).
    ExpectNear(sentry->InverseTransformPoint({0, 0, 9}), {1, 0, 0});  // to its right
    ExpectNear(sentry->InverseTransformPoint({0, 3, 10}), {0, 3, 0});

    Transform* base = Make("base");
    base->SetPosition({2, -1, 4});
    base->SetEulerAngles({20, 130, 10});
    // Unequal scale above a turned child skews the child's space, which a single rotation and
    // scale cannot describe. The inverse therefore has to undo each level in turn, and both orders
    // of the round trip are checked.
    base->SetLocalScale({2, 3, 0.5f});
    Transform* arm = Make("arm", base);
    arm->SetLocalPosition({1, 2, 3});
    arm->SetLocalEulerAngles({-40, 15, 70});
    for (Vector3 local : {Vector3{0, 0, 0}, Vector3{1, -2, 3}, Vector3{-0.5f, 4, 0.25f}}) {
        ExpectNear(arm->InverseTransformPoint(arm->TransformPoint(local)), local, 1e-3f);
        Vector3 world = arm->Position() + local;
        ExpectNear(arm->TransformPoint(arm->InverseTransformPoint(world)), world, 1e-3f);
    }
}

}  // namespace
}  // namespace bh
