/*
 * Keeps the enabled lights in enabling order, from which the main light and the cookie light are
 * picked on each call, and holds the scene-wide look settings as static values. A light enters the
 * list in OnEnable and leaves it in OnDisable or its destructor.
 */
#include "engine/render/Light.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
std::vector<Light*>& Enabled() {
    // Never destroyed: components may still leave it while statics are torn down at exit.
    static auto* list = new std::vector<Light*>();
    return *list;
}
}  // namespace

Light::~Light() { std::erase(Enabled(), this); }

void Light::OnEnable() {
    if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}

// A light enabled again goes to the end, so another may become the main one.
void Light::OnDisable() { std::erase(Enabled(), this); }

Light* Light::main() {
    for (Light* l : Enabled())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

Light* Light::cookieLight() {
    Light* sun = main();
    if (sun && sun->cookie) return sun;
    for (Light* l : Enabled())
        if (l->isActiveAndEnabled() && l->cookie) return l;
    return nullptr;
}

bool RenderSettings::fog = false;
Color RenderSettings::fogColor{0.75f, 0.85f, 0.95f, 1.0f};
FogMode RenderSettings::fogMode = FogMode::Linear;
float RenderSettings::fogDensity = 0.01f;
float RenderSettings::fogStartDistance = 30.0f;
float RenderSettings::fogEndDistance = 120.0f;
Color RenderSettings::ambientLight{0.42f, 0.45f, 0.52f, 1.0f};
float RenderSettings::shadowDistance = 50.0f;

// Repeats the initial values above; a changed default has to be changed in both places.
void RenderSettings::Reset() {
    fog = false;
    fogColor = {0.75f, 0.85f, 0.95f, 1.0f};
    fogMode = FogMode::Linear;
    fogDensity = 0.01f;
    fogStartDistance = 30.0f;
    fogEndDistance = 120.0f;
    ambientLight = {0.42f, 0.45f, 0.52f, 1.0f};
    shadowDistance = 50.0f;
}

}  // namespace engine
