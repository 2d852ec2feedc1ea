/*
 * Checks a camera's mapping between pixels and world space, its estimate of an object's height on
 * screen, and which camera counts as the main one. The fixture gives a test a new engine with a
 * 1920x1080 screen and one camera, and expected values follow from that size and a 60 degree
 * vertical field of view. Rays are compared with hand-computed directions, and the reverse mapping
 * and the matrices are then compared with those rays. The main-camera test also steps the engine,
 * because destruction takes effect at the end of a frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace bh {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        engine.SetScreenSize(1920, 1080);
        GameObject* g = engine.CreateObject("Cam");
        // Away from the origin, so that a mapping which forgot the camera's position would miss
        // the expected points.
        g->transform()->SetPosition({1, 2, 3});
        cam = g->AddComponent<Camera>();
    }
    Engine engine;
    Camera* cam = nullptr;
};

TEST_F(CameraTest, RayThroughTheCentreIsTheForwardAxisFromTheNearPlane) {
    cam->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // looking along +x
    Ray r = cam->ScreenPointToRay({960, 540});
    ExpectNear(r.direction, {1, 0, 0});
    // The ray starts 0.3 ahead of the camera, on the near plane, so along +x its origin is (1.3,
    // 2, 3).
    ExpectNear(r.origin, Vector3{1, 2, 3} + Vector3{0.3f, 0, 0});
}

TEST_F(CameraTest, RaysThroughTheCornersSpanTheFieldOfView) {
    // tan 30 is 0.577, the half-height of the view one unit ahead; times the aspect of 1.778, the
    // half-width is 1.026.
    const float t = std::tan(30 * kDeg2Rad);  // field of view 60, vertical
    const float aspect = 1920.0f / 1080.0f;
    const struct {
        Vector2 pixel;
        Vector3 local;  // direction before normalising, camera looking along +z
    } rows[] = {
        {{0, 0}, {-t * aspect, -t, 1}},      // bottom-left: origin of screen points
        {{1920, 1080}, {t * aspect, t, 1}},  // top-right
        {{1920, 0}, {t * aspect, -t, 1}},    // bottom-right
        {{960, 1080}, {0, t, 1}},            // top edge, middle
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pixel.x << "," << row.pixel.y);
        Ray r = cam->ScreenPointToRay(row.pixel);
        ExpectNear(r.direction, row.local.Normalized());
        EXPECT_NEAR(r.direction.Magnitude(), 1, 1e-5f);
        // Half the vertical field of view between the forward axis and the top edge.
        if (row.pixel.x == 960) {
            // Away from the middle column the sideways part would widen the angle beyond 30
            // degrees.
            EXPECT_NEAR(Angle(r.direction, Vector3::Forward()), 30, 1e-3f);
        }
    }
    // A narrower field of view narrows the rays.
    cam->fieldOfView = 40;
    EXPECT_NEAR(Angle(cam->ScreenPointToRay({960, 1080}).direction, Vector3::Forward()), 20, 1e-3f);
}

TEST_F(CameraTest, WorldToScreenPointUndoesTheRay) {
    cam->transform()->SetRotation(Quaternion::Euler(20, 35, 0));
    for (Vector2 p : {Vector2{0, 0}, Vector2{100, 900}, Vector2{1919, 5}, Vector2{960, 540}}) {
        Vector3 world = cam->ScreenPointToRay(p).GetPoint(25);
        Vector3 s = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(s.x, p.x, 0.05f);
        EXPECT_NEAR(s.y, p.y, 0.05f);
        // z is the depth along the forward axis from the camera's position, not the distance along
        // the ray: for the centre pixel 0.3 + 25 = 25.3.
        EXPECT_NEAR(s.z, Dot(world - cam->transform()->Position(), cam->transform()->Forward()), 1e-3f);
    }
}

TEST_F(CameraTest, ProjectedHeightIsTheLargestSideAtTheCentresDistance) {
    cam->transform()->SetPosition({0, 0, 0});
    Bounds box{{0, 0, 10}, {2, 1, 0.5f}};
    // 1080 px x 2 / (2 x 10 x tan 30)
    EXPECT_NEAR(cam->ProjectedHeight(box), 1080 * 2 / (20 * std::tan(30 * kDeg2Rad)), 0.01f);
    cam->fieldOfView = 90;
    // tan 45 is 1, so 1080 x 2 / (2 x 10) = 108.
    EXPECT_NEAR(cam->ProjectedHeight(box), 108, 0.01f);
    // Turning the camera away does not change it; a closer box looks taller.
    cam->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    EXPECT_NEAR(cam->ProjectedHeight(box), 108, 0.01f);
    EXPECT_NEAR(cam->ProjectedHeight({{0, 0, 5}, {2, 1, 0.5f}}), 216, 0.01f);
    // A box centred on the camera has distance zero, and the height becomes infinite.
    EXPECT_TRUE(std::isinf(cam->ProjectedHeight({{0, 0, 0}, {1, 1, 1}})));
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraInCreationOrder) {
    GameObject* second = engine.CreateObject("Second");
    auto* c2 = second->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), c2);
    cam->SetEnabled(true);
    cam->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), c2);
    cam->gameObject()->SetActive(true);
    // Switching the first camera back on restores its place: creation order decides, not the order
    // of activation.
    EXPECT_EQ(Camera::Main(), cam);
    engine.Destroy(cam->gameObject());
    EXPECT_EQ(Camera::Main(), cam);  // until the end of the frame
    engine.Step(1.0 / 60);
    EXPECT_EQ(Camera::Main(), c2);
    engine.Destroy(second);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, ViewAndProjectionMatchTheScreenMapping) {
    cam->transform()->SetRotation(Quaternion::Euler(10, -40, 0));
    Vector3 world = cam->ScreenPointToRay({300, 700}).GetPoint(12);
    Vector3 ndc = (cam->ProjectionMatrix() * cam->ViewMatrix()).MultiplyPoint(world);
    // Normalised -1..1 maps to 0..1920, so pixel 300 corresponds to ndc.x = -0.6875.
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 1920, 300, 0.05f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * 1080, 700, 0.05f);
    EXPECT_GT(ndc.z, -1);
    EXPECT_LT(ndc.z, 1);
}

}  // namespace
}  // namespace bh
