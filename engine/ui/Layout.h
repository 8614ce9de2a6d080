// Automatic layout: rows, columns and grids of children, size overrides per element, and a fitter that
// sizes an object to its content. Canvas refreshes run it top-down, parents before children.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Where content sits in its box: also the alignment of text.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Overrides the sizes layout sees for its object; -1 leaves a value to the object's content.
class LayoutElement : public Component, public ILayoutElement {
public:
    ENGINE_COMPONENT(LayoutElement)
    bool ignoreLayout = false;
    float minWidthValue = -1, minHeightValue = -1, preferredWidthValue = -1, preferredHeightValue = -1,
          flexibleWidthValue = -1, flexibleHeightValue = -1;
    float minWidth() override { return minWidthValue; }
    float preferredWidth() override { return preferredWidthValue; }
    float flexibleWidth() override { return flexibleWidthValue; }
    float minHeight() override { return minHeightValue; }
    float preferredHeight() override { return preferredHeightValue; }
    float flexibleHeight() override { return flexibleHeightValue; }
    int layoutPriority() override { return 1; }
    void OnEnable() override;
    void OnDisable() override;
};

class LayoutGroup : public Component, public ILayoutElement {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    // Active children that take part in layout, in sibling order.
    std::vector<RectTransform*> rectChildren() const;
    // Places the children in the group's current rectangle.
    virtual void SetLayout() = 0;
    void OnEnable() override;
    void OnDisable() override;

    float minWidth() override { return Total(0, 0); }
    float preferredWidth() override { return Total(0, 1); }
    float flexibleWidth() override { return Total(0, 2); }
    float minHeight() override { return Total(1, 0); }
    float preferredHeight() override { return Total(1, 1); }
    float flexibleHeight() override { return Total(1, 2); }

protected:
    // kind: 0 min, 1 preferred, 2 flexible.
    virtual float Total(int axis, int kind) = 0;
    float AlignmentOnAxis(int axis) const;
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // Anchors the child to the group's left (axis 0) or top (axis 1) edge at `pos`; size < 0 keeps its size.
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size = -1.0f);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool reverseArrangement = false;

    void SetLayout() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : _vertical(vertical) {}
    float Total(int axis, int kind) override;

private:
    void ChildSizes(RectTransform* child, int axis, float& min, float& preferred, float& flexible) const;
    void Calc(int axis, float& min, float& preferred, float& flexible);
    void CalcUncached(int axis, float& min, float& preferred, float& flexible);
    void SetAlongAxis(int axis);
    bool _vertical;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    ENGINE_COMPONENT(HorizontalLayoutGroup)
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    ENGINE_COMPONENT(VerticalLayoutGroup)
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup : public LayoutGroup {
public:
    ENGINE_COMPONENT(GridLayoutGroup)
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayout() override;

protected:
    float Total(int axis, int kind) override;
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

// Sizes its own rectangle to what its content (a layout group, a text) asks for.
class ContentSizeFitter : public Component, public ILayoutElement {
public:
    ENGINE_COMPONENT(ContentSizeFitter)
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void Fit();
    void OnEnable() override;
    void OnDisable() override;
};

struct LayoutUtility {
    // The sizes of a UI object as layout sees them (its LayoutElement first, then its content).
    static float GetMinSize(RectTransform* rect, int axis);
    static float GetPreferredSize(RectTransform* rect, int axis);
    static float GetFlexibleSize(RectTransform* rect, int axis);
};

namespace LayoutSystem {
// The layout components a pass read: their public fields are watched between passes.
struct PassRecord {
    std::vector<LayoutElement*> elements;
    std::vector<LayoutGroup*> groups;
    std::vector<ContentSizeFitter*> fitters;
    void Clear() {
        elements.clear();
        groups.clear();
        fitters.clear();
    }
};
// Fits and lays out every group under `root`, parents before children.
void Run(RectTransform* root, PassRecord* record = nullptr);
// The sizes layout reads of an object: min, preferred and flexible width, then the same for height.
std::array<float, 6> Inputs(RectTransform* rect);
// Whether a layout reads those sizes: a group on the parent places the object, or a fitter on it sizes it.
bool IsSizedByLayout(RectTransform* rect);
}  // namespace LayoutSystem

}  // namespace engine
