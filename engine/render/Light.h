// The scene's directional light (the sun), and the look settings that apply to the whole scene: ambient
// light, fog and how far shadows reach.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class Texture2D;

enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    ENGINE_COMPONENT(Light)
    Light() = default;
    Light(const Light& other) = default;
    ~Light() override;

    Color color = Color::white();
    float intensity = 0.8f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.6f;
    // A texture projected along the light (caustics under water): it multiplies the direct light, one
    // copy per `cookieSize` world units, tiling when its wrap mode is Repeat. Null: none.
    std::shared_ptr<Texture2D> cookie;
    float cookieSize = 10.0f;

    // The light that lights the scene: the first enabled one, or null.
    static Light* main();
    // The light whose cookie is projected: the main light when it has one, else the first enabled light
    // that has one (a projector, such as the caustics under water), or null.
    static Light* cookieLight();

    void OnEnable() override;
    void OnDisable() override;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    static bool fog;
    static Color fogColor;
    static FogMode fogMode;
    static float fogDensity;
    static float fogStartDistance;
    static float fogEndDistance;
    static Color ambientLight;
    // World units from the camera within which objects cast shadows.
    static float shadowDistance;
    // Back to the defaults (tests, scene loads that want a clean look).
    static void Reset();
};

}  // namespace engine
