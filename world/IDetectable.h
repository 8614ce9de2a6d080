#pragma once
// What the farmer (and the workers) can touch: their detection calls Interact on every frame of contact,
// with themselves as the sender. The component sits on the touched collider's object or one of its parents.

namespace engine {
class Component;
}

namespace farm {

class IDetectable {
public:
    virtual ~IDetectable() = default;
    virtual void Interact(engine::Component* sender) = 0;
};

}  // namespace farm
