#pragma once
// The arrow keys as a player holds them, injected: which keys are down, and a walk to a point of the ground.

#include <cmath>
#include <functional>
#include <set>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"

namespace farm::test {

class KeySteering {
public:
    void Hold(engine::KeyCode key, bool down) {
        if (down == (_keys.count(key) > 0)) return;
        if (down)
            engine::Input::Inject::KeyDown(key), _keys.insert(key);
        else
            engine::Input::Inject::KeyUp(key), _keys.erase(key);
    }
    void ReleaseKeys() {
        for (engine::KeyCode k : std::set<engine::KeyCode>(_keys)) Hold(k, false);
    }
    // Steers `who` toward (x, z) until it is within `near` on both axes, running `frame` (one stepped frame
    // and whatever the test does in it) after each change of the keys; false when `maxFrames` run out.
    // The keys are up again either way.
    bool WalkTo(engine::Transform* who, float x, float z, float near, int maxFrames, const std::function<void()>& frame) {
        using engine::KeyCode;
        for (int i = 0; i < maxFrames; ++i) {
            engine::Vector3 p = who->position();
            float dx = x - p.x, dz = z - p.z;
            if (std::fabs(dx) <= near && std::fabs(dz) <= near) {
                ReleaseKeys();
                return true;
            }
            Hold(KeyCode::RightArrow, dx > near);
            Hold(KeyCode::LeftArrow, dx < -near);
            Hold(KeyCode::UpArrow, dz > near);
            Hold(KeyCode::DownArrow, dz < -near);
            frame();
        }
        ReleaseKeys();
        return false;
    }

private:
    std::set<engine::KeyCode> _keys;
};

}  // namespace farm::test
