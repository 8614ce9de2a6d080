/*
 * Measures UI rectangles and arranges them in rows, columns and grids, or fits them to their
 * content. Run walks the active tree from the top down: each object's fitters size it, its groups
 * place its children, and then the children are visited. Sizes come from the layout elements on an
 * object, with higher priorities asked first. One shared cache holds component lookups and group
 * totals during a pass; outside a pass, lookups go through a single scratch entry that the next
 * lookup overwrites. Run and Inputs clear the cache first and switch it off at the end, so neither
 * may be called inside a pass.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <climits>
#include <deque>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/ui/UIChanges.h"

namespace engine {

namespace {

// kind: 0 min, 1 preferred, 2 flexible.
float Query(ILayoutElement* e, int axis, int kind) {
    if (axis == 0) return kind == 0 ? e->minWidth() : kind == 1 ? e->preferredWidth() : e->flexibleWidth();
    return kind == 0 ? e->minHeight() : kind == 1 ? e->preferredHeight() : e->flexibleHeight();
}

// What layout needs of an object's components, looked up once per object during a layout pass.
struct NodeInfo {
    // The component tells whether the element is enabled; the interface beside it gives the sizes.
    std::vector<std::pair<Component*, ILayoutElement*>> elements;
    LayoutElement* layoutElement = nullptr;
    std::vector<ContentSizeFitter*> fitters;
    std::vector<LayoutGroup*> groups;
};
// Objects' entries for one pass, in a table kept from pass to pass: entries and their lists keep their
// storage, so a pass over the whole HUD allocates nothing once the table has grown to it. Entries stay where
// they are while the pass adds more (a deque), as callers hold them across the lookups of children.
class NodeTable {
public:
    // Forgets every entry, keeping the storage.
    void Clear() {
        // Raising the pass number makes every slot stale at once, so clearing does not touch the
        // slots except when the counter wraps.
        _used = 0;
        if (++_pass == 0) {  // the stamps wrapped: none may pass for this pass's
            for (Slot& s : _slots) s.pass = 0;
            _pass = 1;
        }
    }
    // The entry of `go`; `fresh` when made by this call (then to be filled).
    NodeInfo& Find(const GameObject* go, bool& fresh) {
        // The table stays at most half full, so the probe below is sure to meet an empty slot.
        // This also makes the first 64 slots, before the mask is taken from the size; with 64
        // slots it grows when the 33rd entry is looked up.
        if ((_used + 1) * 2 > _slots.size()) Grow();
        size_t mask = _slots.size() - 1;
        for (size_t i = Hash(go) & mask;; i = (i + 1) & mask) {
            Slot& s = _slots[i];
            // Slots are not freed within a pass, so the first stale one on the probe path proves
            // that the object has no entry yet.
            if (s.pass != _pass) {
                s = {go, static_cast<uint32_t>(_used), _pass};
                fresh = true;
                // A node left from an earlier pass still holds that pass's lists, which is why the
                // caller must refill an entry reported as fresh.
                if (_used == _nodes.size()) _nodes.emplace_back();
                return _nodes[_used++];
            }
            if (s.key == go) {
                fresh = false;
                return _nodes[s.index];
            }
        }
    }

private:
    struct Slot {
        const GameObject* key = nullptr;
        uint32_t index = 0;
        uint32_t pass = 0;  // the pass the slot was filled in; older is empty
    };
    // The low four bits go first, since aligned addresses tend to share them. The product is then
    // shifted down so that better mixed bits reach the mask.
    static size_t Hash(const GameObject* go) {
        auto h = reinterpret_cast<uintptr_t>(go);
        return static_cast<size_t>((h >> 4) * 0x9E3779B97F4A7C15ull >> 16);
    }
    // Only slots of the current pass move over. They keep their index into _nodes, so references
    // already handed out stay good. Sizes start at 64 and double, as the masks need a power of
    // two.
    void Grow() {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
        size_t mask = _slots.size() - 1;
        for (const Slot& o : old) {
            if (o.pass != _pass) continue;
            size_t i = Hash(o.key) & mask;
            while (_slots[i].pass == _pass) i = (i + 1) & mask;
            _slots[i] = o;
        }
    }
    std::vector<Slot> _slots;
    std::deque<NodeInfo> _nodes;
    size_t _used = 0;
    // Starts at 1 because a new slot carries pass 0 and must read as empty.
    uint32_t _pass = 1;
};

struct PassCache {
    bool active = false;
    NodeTable nodes;
    // A group's totals per axis, valid until a layout changes some rectangle's size.
    std::unordered_map<const LayoutGroup*, std::array<float, 3>> totals[2];
    NodeInfo scratch;  // outside a pass
};
PassCache& Cache() {
    static PassCache c;
    return c;
}

// What a component is to layout, by its most-derived type: worked out once per type rather than cast for
// every component of every pass.
struct LayoutRole {
    enum Kind : uint8_t { None, Element, LayoutElementKind, Fitter, Group };
    Kind kind = None;
    std::ptrdiff_t elementOffset = 0;  // from the component to its ILayoutElement
};
// The last type is remembered to skip the map for runs of equal components. The kept pointer
// survives growth of the map, as an unordered_map does not move its elements when it rehashes.
const LayoutRole& RoleOf(Component* c) {
    static std::unordered_map<const std::type_info*, LayoutRole> roles;
    static const std::type_info* lastType = nullptr;
    static const LayoutRole* lastRole = nullptr;
    const std::type_info* t = &typeid(*c);
    if (t == lastType) return *lastRole;
    // A type that is no layout element is stored too, with kind None, so its failed cast is not
    // repeated.
    auto [it, fresh] = roles.try_emplace(t);
    if (fresh) {
        LayoutRole& r = it->second;
        if (auto* e = dynamic_cast<ILayoutElement*>(c)) {
            // The distance between the two base addresses is the same for every object of one
            // most-derived type, so Collect can reach the interface by adding it instead of
            // casting.
            r.elementOffset = reinterpret_cast<const char*>(e) - reinterpret_cast<const char*>(c);
            r.kind = dynamic_cast<LayoutElement*>(e)       ? LayoutRole::LayoutElementKind
                     : dynamic_cast<ContentSizeFitter*>(e) ? LayoutRole::Fitter
                     : dynamic_cast<LayoutGroup*>(e)       ? LayoutRole::Group
                                                           : LayoutRole::Element;
        }
    }
    lastType = t;
    lastRole = &it->second;
    return it->second;
}

void Collect(const GameObject* go, NodeInfo& out) {
    // The entry may hold another object's data; clearing the lists keeps their storage for reuse.
    out.elements.clear();
    out.layoutElement = nullptr;
    out.fitters.clear();
    out.groups.clear();
    const auto& comps = go->components();
    // The first component is the transform.
    for (size_t i = 1; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c) continue;
        const LayoutRole& role = RoleOf(c);
        if (role.kind == LayoutRole::None) continue;
        auto* e = reinterpret_cast<ILayoutElement*>(reinterpret_cast<char*>(c) + role.elementOffset);
        out.elements.push_back({c, e});
        switch (role.kind) {
            case LayoutRole::LayoutElementKind:
                // With several LayoutElements on one object, the first alone decides ignoreLayout,
                // though all of them still take part in the size values.
                if (!out.layoutElement) out.layoutElement = static_cast<LayoutElement*>(c);
                break;
            case LayoutRole::Fitter: out.fitters.push_back(static_cast<ContentSizeFitter*>(c)); break;
            case LayoutRole::Group: out.groups.push_back(static_cast<LayoutGroup*>(c)); break;
            default: break;
        }
    }
}

// Outside a pass the result is the shared scratch entry and lasts only until the next call. During
// a pass it stays valid until the cache is cleared.
const NodeInfo& Info(const GameObject* go) {
    auto& c = Cache();
    if (!c.active) {
        Collect(go, c.scratch);
        return c.scratch;
    }
    bool fresh = false;
    NodeInfo& info = c.nodes.Find(go, fresh);
    if (fresh) Collect(go, info);
    return info;
}

// The value of the highest-priority elements that give one (>= 0), the largest among equals. Higher
// priorities are asked first, so a size override spares measuring a text.
float ValueOf(const std::vector<std::pair<Component*, ILayoutElement*>>& elements, int axis, int kind) {
    int top = INT_MIN, low = INT_MAX;
    for (auto& [comp, e] : elements)
        if (comp->enabled()) {
            top = std::max(top, e->layoutPriority());
            low = std::min(low, e->layoutPriority());
        }
    // With no enabled element, top stays below low and the result is 0.
    for (int p = top; p >= low && p != INT_MIN; --p) {
        float best = -1.0f;
        bool any = false;
        for (auto& [comp, e] : elements) {
            if (!comp->enabled() || e->layoutPriority() != p) continue;
            any = true;
            best = std::max(best, Query(e, axis, kind));
        }
        // A negative best means that nobody at this priority has an opinion, so the next lower one
        // is asked. If priority 1 gives -1 and two elements at priority 0 give 40 and 60, the
        // result is 60; an explicit 0 at priority 1 would win instead.
        if (any && best >= 0.0f) return best;
    }
    return 0.0f;
}

float GetValue(RectTransform* rect, int axis, int kind) {
    if (!rect || !rect->gameObject()) return 0.0f;
    // Outside a pass the scratch entry is reused by the children a group asks: copy it then.
    if (!Cache().active) {
        auto elements = Info(rect->gameObject()).elements;
        return ValueOf(elements, axis, kind);
    }
    return ValueOf(Info(rect->gameObject()).elements, axis, kind);
}

bool IgnoresLayout(const GameObject& go) {
    LayoutElement* le = Info(&go).layoutElement;
    return le && le->enabled() && le->ignoreLayout;
}

}  // namespace

// Disabled components are skipped when measuring and arranging, so switching one either way can
// change the layout and is reported in both directions.
void LayoutElement::OnEnable() { UIChanges::LayoutUnder(this); }
void LayoutElement::OnDisable() { UIChanges::LayoutUnder(this); }
void LayoutGroup::OnEnable() { UIChanges::LayoutUnder(this); }
void LayoutGroup::OnDisable() { UIChanges::LayoutUnder(this); }
void ContentSizeFitter::OnEnable() { UIChanges::LayoutUnder(this); }
void ContentSizeFitter::OnDisable() { UIChanges::LayoutUnder(this); }

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) { return GetValue(rect, axis, 0); }
// Preferred is never less than minimum: a minimum of 50 with a preferred size of 30 gives 50.
float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
    return std::max(GetValue(rect, axis, 0), GetValue(rect, axis, 1));
}
float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) { return GetValue(rect, axis, 2); }

// Gives the children a group arranges, in hierarchy order: inactive ones, those without a
// RectTransform and those that opt out through an enabled LayoutElement are left out. Measuring
// and placing both use this list, so they agree on the count.
std::vector<RectTransform*> LayoutGroup::rectChildren() const {
    std::vector<RectTransform*> out;
    GameObject* go = gameObject();
    if (!go) return out;
    for (auto& child : go->children()) {
        if (!child->activeSelf()) continue;
        auto* rt = RectTransform::Of(child->transform());
        if (rt && !IgnoresLayout(*child)) out.push_back(rt);
    }
    return out;
}

// Reads the alignment as a cell of a three by three table and returns 0, 0.5 or 1. Value 5 gives 5
// % 3 = 2, so 1.0 across, and 5 / 3 = 1, so 0.5 down.
float LayoutGroup::AlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Shares out the free space by the alignment. With a size of 200, padding of 10 on both sides and
// 100 required, the surplus is 80; centred, the content starts at 10 + 40 = 50. If the content is
// too large the surplus is negative, and a centred or far alignment starts before the padding.
float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
    float required = requiredWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    float available = rectTransform() ? rectTransform()->size()[axis] : 0.0f;
    float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    Vector2 before = child->size();
    // A negative size means that the child keeps its own and is only moved.
    if (size < 0.0f) size = before[axis];
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
    // Any group's total may depend on the changed size, on either axis, so all of them are
    // dropped. A mere move leaves them valid.
    if (child->size() != before) {
        Cache().totals[0].clear();
        Cache().totals[1].clear();
    }
}

// ---- rows and columns ----

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, float& min, float& preferred,
                                                 float& flexible) const {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    // A child whose size is not controlled counts with its present size as both minimum and
    // preferred, so the group neither shrinks nor stretches it.
    if (!control) {
        min = child->size()[axis];
        preferred = min;
        flexible = 0.0f;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Forced expansion gives even a child with no flexible size one share of the surplus.
    if (expand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::Calc(int axis, float& totalMin, float& totalPreferred, float& totalFlexible) {
    auto& memo = Cache().totals[axis];
    if (Cache().active) {
        // One calculation yields all three totals, so later questions for another kind are
        // answered from here. Outside a pass nothing would drop stale totals, so they are neither
        // read nor stored.
        if (auto it = memo.find(this); it != memo.end()) {
            totalMin = it->second[0];
            totalPreferred = it->second[1];
            totalFlexible = it->second[2];
            return;
        }
    }
    CalcUncached(axis, totalMin, totalPreferred, totalFlexible);
    if (Cache().active) memo[this] = {totalMin, totalPreferred, totalFlexible};
}

void HorizontalOrVerticalLayoutGroup::CalcUncached(int axis, float& totalMin, float& totalPreferred,
                                                   float& totalFlexible) {
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    totalMin = pad;
    totalPreferred = pad;
    totalFlexible = 0.0f;
    // True when the axis runs across the group's direction: height for a row, width for a column.
    bool alongOther = _vertical ^ (axis == 1);
    auto children = rectChildren();
    for (RectTransform* c : children) {
        float mn, pr, fl;
        ChildSizes(c, axis, mn, pr, fl);
        // Across the group the largest child counts; along it the children add up. With preferred
        // sizes 40 and 60, spacing 5 and total padding 20, the result is 60 + 20 = 80 across and
        // 20 + 45 + 65 - 5 = 125 along.
        if (alongOther) {
            totalMin = std::max(mn + pad, totalMin);
            totalPreferred = std::max(pr + pad, totalPreferred);
            totalFlexible = std::max(fl, totalFlexible);
        } else {
            totalMin += mn + spacing;
            totalPreferred += pr + spacing;
            totalFlexible += fl;
        }
    }
    // The loop added spacing after every child; the last one has no neighbour to be kept apart
    // from.
    if (!alongOther && !children.empty()) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
}

float HorizontalOrVerticalLayoutGroup::Total(int axis, int kind) {
    float mn, pr, fl;
    Calc(axis, mn, pr, fl);
    return kind == 0 ? mn : kind == 1 ? pr : fl;
}

void HorizontalOrVerticalLayoutGroup::SetAlongAxis(int axis) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    float size = rt->size()[axis];
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    float alignment = AlignmentOnAxis(axis);
    bool alongOther = _vertical ^ (axis == 1);
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    float inner = size - pad;
    auto children = rectChildren();
    if (reverseArrangement) std::reverse(children.begin(), children.end());

    if (alongOther) {
        for (RectTransform* c : children) {
            float mn, pr, fl;
            ChildSizes(c, axis, mn, pr, fl);
            // A flexible child may fill the inner size, others stop at their preferred size, and
            // none goes below its minimum. With size 200, padding 20, minimum 50 and preferred
            // 100, the slot is 100, or 180 if flexible. The inner max keeps the upper bound from
            // falling below the lower, as std::clamp requires.
            float required = std::clamp(inner, mn, std::max(mn, fl > 0.0f ? size : pr));
            float start = StartOffset(axis, required);
            // An uncontrolled child keeps its size and is aligned within the slot instead of
            // filling it.
            if (control)
                SetChildAlongAxis(c, axis, start, required);
            else
                SetChildAlongAxis(c, axis, start + (required - c->size()[axis]) * alignment);
        }
        return;
    }

    float totalMin, totalPreferred, totalFlexible;
    Calc(axis, totalMin, totalPreferred, totalFlexible);
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float flexMultiplier = 0.0f;
    float surplus = size - totalPreferred;
    if (surplus > 0.0f) {
        // Surplus goes to flexible children if there are any; otherwise the whole block shifts by
        // the alignment. A surplus of 60 over flexible sizes 1 and 2 gives a multiplier of 20, so
        // they grow by 20 and 40. The padding comes off because StartOffset adds it again.
        if (totalFlexible == 0.0f)
            pos = StartOffset(axis, totalPreferred - pad);
        else
            flexMultiplier = surplus / totalFlexible;
    }
    float minMaxLerp = 0.0f;
    // Between the two totals, every child moves the same fraction from minimum to preferred:
    // totals of 100 and 200 in a size of 150 give 0.5. Equal totals would divide by zero and need
    // no fraction.
    if (totalMin != totalPreferred) minMaxLerp = Mathf::Clamp01((size - totalMin) / (totalPreferred - totalMin));
    for (RectTransform* c : children) {
        float mn, pr, fl;
        ChildSizes(c, axis, mn, pr, fl);
        float childSize = mn + (pr - mn) * minMaxLerp + fl * flexMultiplier;
        if (control)
            SetChildAlongAxis(c, axis, pos, childSize);
        else
            SetChildAlongAxis(c, axis, pos + (childSize - c->size()[axis]) * alignment);
        // Advances by the slot, not by the child's real size, so uncontrolled children keep to
        // their slots.
        pos += childSize + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    // Widths first: a wrapping text's height depends on the width it gets.
    SetAlongAxis(0);
    // Width changes have dropped the remembered totals, so heights are measured against the new
    // widths.
    SetAlongAxis(1);
}

// ---- grid ----

float GridLayoutGroup::Total(int axis, int kind) {
    // Negative is no answer for ValueOf, which then asks lower priorities.
    if (kind == 2) return -1.0f;
    int n = static_cast<int>(rectChildren().size());
    int count = 1;
    // Seven children in 3 fixed rows need (7 + 2) / 3 = 3 columns. Without a constraint the
    // minimum is one column and the preferred count makes a near square: the root of 7 rounds up
    // to 3.
    if (axis == 0) {
        if (constraint == Constraint::FixedColumnCount)
            count = std::max(1, constraintCount);
        else if (constraint == Constraint::FixedRowCount)
            count = std::max(1, (n + std::max(1, constraintCount) - 1) / std::max(1, constraintCount));
        else
            count = kind == 0 ? 1 : std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
        return static_cast<float>(padding.horizontal()) + (cellSize.x + spacing.x) * count - spacing.x;
    }
    if (constraint == Constraint::FixedColumnCount) {
        int cc = std::max(1, constraintCount);
        count = (n + cc - 1) / cc;
    } else if (constraint == Constraint::FixedRowCount) {
        count = std::max(1, constraintCount);
    } else {
        // The row count follows from the present width, so the width must be settled before the
        // height is asked. With width 320, padding 20, cells of 90 and spacing 10, 310 / 100 gives
        // 3 per row, and 7 children take 3 rows. The added 0.001 keeps an exact fit from losing a
        // column to rounding.
        float width = rectTransform() ? rectTransform()->size().x : 0.0f;
        int perRow = std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                             std::max(1e-3f, cellSize.x + spacing.x))));
        count = (n + perRow - 1) / perRow;
    }
    count = std::max(count, 0);
    return static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * count - (count > 0 ? spacing.y : 0.0f);
}

void GridLayoutGroup::SetLayout() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    auto children = rectChildren();
    int n = static_cast<int>(children.size());
    // The clamps below use n as an upper bound and need it to be at least 1.
    if (n == 0) return;
    Vector2 size = rt->size();
    int cellsX = 1, cellsY = 1;
    auto fit = [&](float avail, float cell, float space, int pad) {
        // A step of zero or less would make the division meaningless, so all children count as
        // fitting.
        if (cell + space <= 0.0f) return n;
        return std::max(1, static_cast<int>(std::floor((avail - pad + space + 0.001f) / (cell + space))));
    };
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = std::max(1, constraintCount);
        cellsY = (n + cellsX - 1) / cellsX;
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = std::max(1, constraintCount);
        cellsX = (n + cellsY - 1) / cellsY;
    } else {
        cellsX = fit(size.x, cellSize.x, spacing.x, padding.horizontal());
        cellsY = fit(size.y, cellSize.y, spacing.y, padding.vertical());
    }
    // The remainder picks left or right and the quotient top or bottom, because rows are counted
    // from the top edge: value 2 starts at the bottom left.
    int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = cellsX;
        // Narrows the block to the cells in use, so alignment and mirroring ignore empty columns:
        // 3 children where 5 fit give a width of 3.
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, (n + perMain - 1) / perMain);
    } else {
        perMain = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, (n + perMain - 1) / perMain);
    }
    Vector2 required(actualX * cellSize.x + (actualX - 1) * spacing.x,
                     actualY * cellSize.y + (actualY - 1) * spacing.y);
    Vector2 start(StartOffset(0, required.x), StartOffset(1, required.y));
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == Axis::Horizontal) {
            px = i % perMain;
            py = i / perMain;
        } else {
            px = i / perMain;
            py = i % perMain;
        }
        // Mirrors the column inside the used block. With 4 per row, child 5 falls in column 1 of
        // row 1 and lands in column 2 when counting from the right.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        SetChildAlongAxis(children[static_cast<size_t>(i)], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
        SetChildAlongAxis(children[static_cast<size_t>(i)], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
    }
}

// ---- fitter and the pass ----

void ContentSizeFitter::Fit() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    FitMode modes[2] = {horizontalFit, verticalFit};
    // Width goes first, so that a height depending on it is measured after the new width is set.
    for (int axis = 0; axis < 2; ++axis) {
        if (modes[axis] == FitMode::Unconstrained) continue;
        float s = modes[axis] == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                  : LayoutUtility::GetPreferredSize(rt, axis);
        rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, s);
    }
}

namespace LayoutSystem {

namespace {

void Visit(GameObject& go, PassRecord* record) {
    if (!go.activeInHierarchy()) return;
    // Fitters and groups are layout elements too: the pass's cache finds them without more casts.
    const NodeInfo& info = Info(&go);
    for (ContentSizeFitter* f : info.fitters) {
        // Recorded before the enabled check, so the record also names disabled fitters and groups
        // of active objects.
        if (record) record->fitters.push_back(f);
        if (f->enabled()) f->Fit();
    }
    for (LayoutGroup* g : info.groups) {
        if (record) record->groups.push_back(g);
        if (g->enabled()) g->SetLayout();
    }
    if (record && info.layoutElement) record->elements.push_back(info.layoutElement);
    // Children come last because their own layout builds on the sizes this object's groups have
    // just given them.
    for (auto& child : go.children()) Visit(*child, record);
}

void ClearCache() {
    Cache().nodes.Clear();
    Cache().totals[0].clear();
    Cache().totals[1].clear();
}

// Returns minimum, preferred and flexible width in 0 to 2 and the same for height in 3 to 5, all
// zero without an object. Preferred is raised to the minimum as in GetPreferredSize.
std::array<float, 6> InputsInPass(RectTransform* rect) {
    std::array<float, 6> out{};
    if (!rect || !rect->gameObject()) return out;
    const auto& elements = Info(rect->gameObject()).elements;
    for (int axis = 0; axis < 2; ++axis) {
        float mn = ValueOf(elements, axis, 0);
        out[axis * 3 + 0] = mn;
        out[axis * 3 + 1] = std::max(mn, ValueOf(elements, axis, 1));
        out[axis * 3 + 2] = ValueOf(elements, axis, 2);
    }
    return out;
}

}  // namespace

void Run(RectTransform* root, PassRecord* record) {
    if (!root || !root->gameObject()) return;
    // Layout code cannot add or remove components, so what each object holds stays put for the pass; the
    // entries are read only during a pass, so the next pass clears them (the maps keep their buckets).
    ClearCache();
    Cache().active = true;
    Visit(*root->gameObject(), record);
    Cache().active = false;
}

bool IsSizedByLayout(RectTransform* rect) {
    GameObject* go = rect ? rect->gameObject() : nullptr;
    if (!go) return false;
    for (ContentSizeFitter* f : Info(go).fitters)
        if (f->enabled()) return true;
    if (GameObject* parent = go->parentObject()) {
        // IgnoresLayout refills the scratch entry that holds this list, so the loop must not
        // continue after that call; returning straight away ensures it.
        for (LayoutGroup* g : Info(parent).groups)
            if (g->enabled()) return !IgnoresLayout(*go);
    }
    return false;
}

// Measures in a pass of its own without visiting the tree, so no fitter or group is applied.
// Earlier cached values are dropped first, since sizes may have changed since then.
std::array<float, 6> Inputs(RectTransform* rect) {
    ClearCache();
    Cache().active = true;
    std::array<float, 6> out = InputsInPass(rect);
    Cache().active = false;
    return out;
}

}  // namespace LayoutSystem

}  // namespace engine
