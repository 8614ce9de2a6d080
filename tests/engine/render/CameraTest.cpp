/*
 * Checks how a camera converts points between world, viewport and screen, which camera counts as
 * the main one, and which renderers count as visible when nothing is drawn. The fixture fixes the
 * screen at 540 by 960 so that expected pixels can be worked out by hand, and puts the default
 * size back afterwards. Tests build their cameras with MakeCamera and then change public settings
 * such as rect, depth or orthographic, which the next query has to reflect at once.
 */
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Compares each axis separately and carries on after a mismatch, so one run reports every axis
// that is off.
void ExpectNear(Vector3 a, Vector3 b, float tol, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraTest : public testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Set after the base setup. The middle of the screen becomes (270, 480) and the aspect
        // 0.5625.
        Screen::SetSize(540, 960);
    }
    void TearDown() override {
        // The screen size is static and would otherwise carry over into tests that run later.
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        EngineFixture::TearDown();
    }
    // Angles are in degrees. The camera keeps its default lens settings, and the 60 degree view
    // that some tests calculate with is one of them.
    Camera* MakeCamera(Vector3 pos, Vector3 euler, const char* name = "Camera") {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->transform()->SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, WorldToScreenKnownPoints) {
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    // Straight ahead lands in the middle, z is the distance along the view.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {270, 480, 10}, 1e-3f);
    // The top edge of a 60 degree view at distance 10 is tan(30) * 10 above the axis.
    float top = std::tan(30.0f * Mathf::Deg2Rad) * 10.0f;
    // tan(30) * 10 is about 5.77, which must land on the top row, 960.
    ExpectNear(cam->WorldToScreenPoint({0, top, 0}), {270, 960, 10}, 1e-2f);
    // Right is +x on screen; a point behind the camera reports a negative z.
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 270.0f);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0.0f);

    cam->orthographic = true;
    cam->orthographicSize = 5;
    // The orthographic size is half the height of the view, so a point 5 above the axis lies on
    // the top edge. Its z is 10 + 3 = 13.
    ExpectNear(cam->WorldToScreenPoint({0, 5, 3}), {270, 960, 13}, 1e-3f);
    // Half the width is 5 * 540 / 960 = 2.8125, which makes this the bottom left corner.
    ExpectNear(cam->WorldToScreenPoint({-5 * 540.0f / 960.0f, -5, 0}), {0, 0, 10}, 1e-2f);
}

TEST_F(CameraTest, ScreenWorldAndRayRoundTrips) {
    struct Setup {
        Vector3 pos, euler;
        bool ortho;
        Rect rect;
    };
    // Mixes perspective and orthographic views, tilted cameras and partial screen rectangles, so
    // that an error in one conversion is not hidden by a symmetrical setup.
    const Setup setups[] = {
        {{0, 10, -10}, {45, 0, 0}, false, {0, 0, 1, 1}},
        {{3, 2, 1}, {10, -110, 5}, false, {0.25f, 0.5f, 0.5f, 0.5f}},
        {{0, 20, 0}, {90, 0, 0}, true, {0, 0, 1, 1}},
        {{-4, 6, 8}, {30, 150, 0}, true, {0.1f, 0.1f, 0.8f, 0.3f}},
    };
    const Vector3 points[] = {{0, 0, 0}, {1.5f, 0.5f, 2}, {-2, 1, 3}, {0.3f, -0.7f, 1.1f}};
    int n = 0;
    for (const Setup& s : setups) {
        Camera* cam = MakeCamera(s.pos, s.euler);
        cam->orthographic = s.ortho;
        cam->orthographicSize = 7;
        cam->fieldOfView = 50;
        cam->rect = s.rect;
        for (Vector3 p : points) {
            std::string what = "setup " + std::to_string(n);
            Vector3 screen = cam->WorldToScreenPoint(p);
            // The round trips need points in front of the camera; a new setup or point has to keep
            // this true.
            ASSERT_GT(screen.z, 0.0f) << what;
            // Works because screen.z keeps the distance along the view; x and y alone would fix a
            // line and not a point.
            ExpectNear(cam->ScreenToWorldPoint(screen), p, 1e-3f, what + " screen to world");
            ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 1e-3f, what + " viewport");

            // The ray through the point's screen position passes through the point.
            Ray ray = cam->ScreenPointToRay(screen);
            EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
            Vector3 along = p - ray.origin;
            // The direction has length 1, so this dot product is the distance along the ray to the
            // spot nearest p. If the ray passes through p, that spot is p itself.
            float t = Vector3::Dot(along, ray.direction);
            EXPECT_GT(t, 0.0f) << what;
            ExpectNear(ray.GetPoint(t), p, 1e-3f, what + " ray");
            // It starts on the near plane.
            EXPECT_NEAR(cam->WorldToScreenPoint(ray.origin).z, cam->nearClipPlane, 1e-3f) << what;
            // Orthographic rays run parallel to the view, wherever on the screen they start.
            if (s.ortho) ExpectNear(ray.direction, cam->transform()->forward(), 1e-5f, what + " ortho ray");
        }
        // Takes this camera out of use before the next setup adds its own.
        cam->gameObject()->SetActive(false);
        ++n;
    }
}

TEST_F(CameraTest, ViewportRectPlacesThePicture) {
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    cam->rect = Rect(0.5f, 0.0f, 0.5f, 0.5f);
    EXPECT_EQ(cam->pixelWidth(), 270);
    EXPECT_EQ(cam->pixelHeight(), 480);
    EXPECT_FLOAT_EQ(cam->aspect(), 270.0f / 480.0f);
    // The picture starts at x = 270 and is 270 wide, so its middle is 270 + 135 = 405. In height
    // it covers 0 to 480, with its middle at 240.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {405, 240, 10}, 1e-3f);
    // Viewport coordinates are relative to the camera's own rectangle, so the middle stays at 0.5
    // wherever that is placed.
    ExpectNear(cam->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10}, 1e-5f);
}

TEST_F(CameraTest, MainCameraPrefersTheTagAndAllCamerasFollowDepth) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera({}, {}, "A");
    Camera* b = MakeCamera({}, {}, "B");
    a->depth = 5;
    b->depth = -1;
    EXPECT_EQ(Camera::main(), a) << "first enabled without a tag";
    b->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    // Sorted by rising depth, so b at -1 comes before a at 5 although it was created later.
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, a}));
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), a);
    // An inactive object takes its camera out just as disabling the component does.
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_TRUE(Camera::allCameras().empty());
}

TEST_F(CameraTest, HeadlessVisibilityFollowsTheMainCameraViewAndMask) {
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    cam->SetEnabled(true);
    GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
    auto* r = cube->GetComponent<MeshRenderer>();
    EXPECT_TRUE(r->isVisible());
    cube->transform()->SetPosition({0, 0, -20});  // behind the camera
    EXPECT_FALSE(r->isVisible());
    cube->transform()->SetPosition({0, 0, 5000});  // beyond the far plane
    EXPECT_FALSE(r->isVisible());
    // Just off the left edge, but a big object still reaches in.
    float edge = std::tan(30.0f * Mathf::Deg2Rad) * 10.0f * cam->aspect();
    // For a cube one unit wide, the near side ends 0.3 outside the view at this distance. Doubling
    // the scale moves that side out by another 0.5, which puts it 0.2 inside.
    cube->transform()->SetPosition({-edge - 0.8f, 0, 0});
    EXPECT_FALSE(r->isVisible());
    cube->transform()->SetLocalScale({2, 2, 2});
    EXPECT_TRUE(r->isVisible());
    cube->SetLayer(5);
    // Clears bit 5 alone, the layer the cube was just moved to.
    cam->cullingMask = ~(1u << 5);
    EXPECT_FALSE(r->isVisible()) << "a layer the camera does not draw";
    // Restores the mask first, so that the last check can fail to see the cube only because its
    // renderer is off.
    cam->cullingMask = LayerMask::EVERYTHING;
    r->SetEnabled(false);
    EXPECT_FALSE(r->isVisible());
}

}  // namespace
}  // namespace engine
