// A game camera controller that the creative camera can hand the view back to.
#pragma once

namespace CreativeCamera {

class ICameraTweakable {
public:
    virtual ~ICameraTweakable() = default;
    // Puts the camera back where the controller frames it.
    virtual void ResetCamera() = 0;
};

}  // namespace CreativeCamera
