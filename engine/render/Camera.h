// A camera component: what part of the world is drawn, how, and where on the screen; and the conversions
// between world, viewport (0..1, origin bottom-left) and screen pixels (origin bottom-left). The math
// works headless with Screen's size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Bounds;
class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    ENGINE_COMPONENT(Camera)
    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    // Vertical field of view in degrees (perspective).
    float fieldOfView = 60.0f;
    bool orthographic = false;
    // Half the view's height in world units (orthographic).
    float orthographicSize = 5.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Bit per layer: a renderer is drawn when its object's layer bit is set.
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Cameras draw in ascending depth; a later one draws over an earlier one.
    float depth = 0.0f;
    // The viewport, normalised (0..1) on the screen.
    Rect rect{0, 0, 1, 1};
    Color backgroundColor{0.53f, 0.77f, 0.93f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // Draws into this texture instead of the screen (before the screen's cameras); the viewport and the
    // pixel conversions then refer to the texture's size.
    std::shared_ptr<RenderTexture> targetTexture;

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when there is none.
    static Camera* main();
    // Enabled cameras in drawing order (ascending depth, then enabling order).
    static std::vector<Camera*> allCameras();

    int pixelWidth() const;
    int pixelHeight() const;
    Rect pixelRect() const;
    float aspect() const;

    Matrix4x4 projectionMatrix() const;
    // World to view space, looking down -Z (OpenGL convention).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;

    // Pixels, origin bottom-left; z is the distance in front of the camera along its forward axis
    // (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // The point on screen (x, y) at z world units in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the point (z of the input is ignored).
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    // Whether a world box touches the view volume.
    bool IsVisible(const Bounds& worldBounds) const;

    void OnEnable() override;
    void OnDisable() override;
};

// Whether a world box touches the volume that `viewProjection` maps into clip space.
bool BoundsInFrustum(const Matrix4x4& viewProjection, const Bounds& worldBounds);

}  // namespace engine
