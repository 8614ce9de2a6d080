// One slot of the skin selector's carousel: shows one skin, posed and silenced for display, with a lock
// marker when the skin is not owned; makes or releases its instance as the carousel asks.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"

namespace farm {

class HumanSkin;

class SkinHolder : public engine::Component {
public:
    ENGINE_COMPONENT(SkinHolder)
    SkinHolder() = default;
    SkinHolder(const SkinHolder& other) : Component(other), Locker(other.Locker) {}

    engine::Ref<engine::SpriteRenderer> Locker;

    bool IsCurrent() const { return _isCurrent; }
    void SetIsCurrent(bool value);
    bool IsActive() const { return _isActive; }
    void SetIsActive(bool value);
    bool Locked() const { return _locked; }
    void SetLocked(bool value);
    const std::string& SkinID() const { return _skinID; }
    void SetSkin(const std::string& id);

    HumanSkin* skinInstance() const { return _skinInstance.get(); }
    bool walking() const { return _walking; }

    void OnDisable() override;

private:
    void IdleStand();
    void DisplaySetup();
    void RefreshLock();
    void RefreshAnimation();

    bool _isCurrent = false;
    std::string _skinID;
    engine::Ref<HumanSkin> _skinInstance;
    bool _isActive = false;
    bool _walking = false;
    bool _locked = false;
};

}  // namespace farm
