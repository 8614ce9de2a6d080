// What a UI object tells layout about its size: minimum, preferred and flexible, per axis; -1 means no say.
#pragma once

namespace engine {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float minWidth() { return -1.0f; }
    virtual float preferredWidth() { return -1.0f; }
    virtual float flexibleWidth() { return -1.0f; }
    virtual float minHeight() { return -1.0f; }
    virtual float preferredHeight() { return -1.0f; }
    virtual float flexibleHeight() { return -1.0f; }
    // Where several elements answer, the highest priority wins (LayoutElement 1, the others 0).
    virtual int layoutPriority() { return 0; }
};

}  // namespace engine
