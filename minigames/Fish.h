#pragma once
// One fish of the fishing game's underwater scene: it swims on its own noise path inside the game's box
// until it bites, is then drawn to the hook over a second and struggles around it, less as the line
// grows tight; once caught the game moves it.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

namespace farm {

class CropData;

class Fish : public engine::Component {
public:
    ENGINE_COMPONENT(Fish)
    Fish() = default;
    Fish(const Fish& other);

    float speed = 0.25f;
    engine::Ref<engine::ParticleSystem> System;
    CropData* Data = nullptr;
    bool IsCaugth = false;
    // Written by the game each frame while hooked; the higher, the less the fish struggles.
    float LineTension = 0;
    engine::Ref<engine::Transform> HookHook;

    void Init(const engine::Bounds& bounds);
    void Hook(engine::Transform* hook);
    // Where the line's end is drawn: from the hook to the fish's own hook point as the fish is drawn in.
    engine::Vector3 GetHookVisualPos() const;
    static float fbm(float t, float seed);

    bool IsHooked() const { return static_cast<bool>(_hook); }
    bool IsRare() const;
    float HookRatio() const { return _hookRatio; }

    void Update() override;

private:
    engine::Bounds _bounds;
    float _seed = 0;
    engine::Ref<engine::Transform> _hook;
    float _hookRatio = 0;
    engine::Vector3 lastPos;
};

}  // namespace farm
