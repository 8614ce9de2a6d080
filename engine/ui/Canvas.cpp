#include "engine/ui/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/services/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIDraw.h"
#include "engine/ui/UIFonts.h"

#ifdef FARM_UI_HAS_RENDER
#include "engine/render/Camera.h"
#endif

namespace engine {

namespace {

// A component whose public fields layout or drawing read. Game code sets them directly, so each refresh
// compares a hash of them with the one taken when they were last used.
struct Watch {
    enum Kind : uint8_t { Element, RowOrColumn, Grid, Fitter, Group, MaskKind, CanvasKind, Scaler };
    RefBase component;
    Kind kind;
    uint64_t hash;
};

struct CanvasState {
    std::vector<Canvas*> canvases;
    std::vector<UIRenderItem> renderList;
    bool installed = false;

    // What changed since the last refresh (see UIChanges).
    bool layoutDirty = true;
    bool gatherDirty = true;
    bool listDirty = false;  // a graphic came or went: gather again even without masks
    // Layout components that came or went under a rectangle no layout sizes: only the trees under these
    // rectangles are laid out again (see UIChanges::LayoutUnder).
    std::vector<Ref<RectTransform>> layoutRoots;
    size_t fullRecordSize = 0;  // what the last full layout recorded, against which partial ones grow
    int refreshing = 0;
    // Objects whose texts or sprites changed since the last refresh, with the sizes layout read of them
    // before the change.
    std::vector<std::pair<Ref<RectTransform>, std::array<float, 6>>> inputChanged;
    // The fields the last layout and gathering used.
    std::vector<Watch> layoutWatches, gatherWatches;
    // The enabled canvas groups the last gathering met, parents before children, with the alpha each gave
    // its graphics: a change of alpha alone is carried to the render list without gathering again.
    struct GroupNode {
        Ref<CanvasGroup> group;
        int parent;        // the node above it, or -1
        float base;        // what multiplies it when there is none above it
        float seenAlpha;   // the group's alpha when last used
        float alpha;       // the product down to this group
    };
    std::vector<GroupNode> groupNodes;
    LayoutSystem::PassRecord record;
    int screenWidth = -1, screenHeight = -1;
    float dpi = -1.0f;
    uint64_t fontGeneration = ~uint64_t{0};
    // Clips come from where masks are: with a mask, a move gathers again; a mask on a world-space canvas
    // clips by where the camera sees it, so that is gathered again every frame.
    bool anyMask = false;
    bool worldMask = false;
    // Scratch lists of the refresh, kept for their capacity.
    std::vector<Canvas*> roots, sorting, nested;
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
};
CanvasState& S() {
    static CanvasState s;
    return s;
}

// Sibling indices from the scene root down: orders canvases of equal sort order by hierarchy.
std::vector<int> HierarchyKey(const Transform* t) {
    std::vector<int> key;
    for (; t; t = t->parent()) key.push_back(t->GetSiblingIndex());
    std::reverse(key.begin(), key.end());
    return key;
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

struct Hasher {
    uint64_t h = 1469598103934665603ull;
    template <class T> Hasher& operator()(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
        return *this;
    }
};

uint64_t FieldsHash(Watch::Kind kind, Component* c) {
    Hasher h;
    switch (kind) {
        case Watch::Element: {
            auto* e = static_cast<LayoutElement*>(c);
            h(e->ignoreLayout)(e->minWidthValue)(e->minHeightValue)(e->preferredWidthValue)(e->preferredHeightValue);
            h(e->flexibleWidthValue)(e->flexibleHeightValue);
            break;
        }
        case Watch::RowOrColumn: {
            auto* g = static_cast<HorizontalOrVerticalLayoutGroup*>(c);
            h(g->padding.left)(g->padding.right)(g->padding.top)(g->padding.bottom)(g->childAlignment)(g->spacing);
            h(g->childForceExpandWidth)(g->childForceExpandHeight)(g->childControlWidth)(g->childControlHeight);
            h(g->reverseArrangement);
            break;
        }
        case Watch::Grid: {
            auto* g = static_cast<GridLayoutGroup*>(c);
            h(g->padding.left)(g->padding.right)(g->padding.top)(g->padding.bottom)(g->childAlignment);
            h(g->cellSize.x)(g->cellSize.y)(g->spacing.x)(g->spacing.y)(g->startCorner)(g->startAxis);
            h(g->constraint)(g->constraintCount);
            break;
        }
        case Watch::Fitter: {
            auto* f = static_cast<ContentSizeFitter*>(c);
            h(f->horizontalFit)(f->verticalFit);
            break;
        }
        case Watch::Group: {
            auto* g = static_cast<CanvasGroup*>(c);
            // Alpha is not here: fades change it every frame, and GroupAlphas refreshes it alone.
            h(g->interactable)(g->blocksRaycasts)(g->ignoreParentGroups);
            break;
        }
        case Watch::MaskKind: h(static_cast<Mask*>(c)->showMaskGraphic); break;
        case Watch::CanvasKind: {
            auto* cv = static_cast<Canvas*>(c);
            h(cv->renderMode)(cv->sortingOrder)(cv->overrideSorting);
            break;
        }
        case Watch::Scaler: {
            auto* sc = static_cast<CanvasScaler*>(c);
            h(sc->uiScaleMode)(sc->referenceResolution.x)(sc->referenceResolution.y)(sc->screenMatchMode);
            h(sc->matchWidthOrHeight)(sc->scaleFactor)(sc->referencePixelsPerUnit)(sc->physicalUnitDpi);
            break;
        }
    }
    return h.h;
}

void AddWatch(std::vector<Watch>& list, Watch::Kind kind, Component* c) {
    list.push_back({RefBase(c->handle()), kind, FieldsHash(kind, c)});
}

// Whether a watched field changed, or a watched component went away.
bool WatchesChanged(const std::vector<Watch>& list) {
    for (const Watch& w : list) {
        Component* c = static_cast<Component*>(w.component.object());
        if (!c || FieldsHash(w.kind, c) != w.hash) return true;
    }
    return false;
}

struct GatherState {
    float alpha = 1.0f;
    int node = -1;  // the innermost group node above, or -1
    bool blocks = true;
    bool interactable = true;
    bool clipped = false;
    Rect clip;
};

void Gather(const GameObject& go, Canvas* canvas, GatherState st, bool isRoot, std::vector<Canvas*>& nested) {
    if (!go.activeInHierarchy()) return;
    if (!isRoot) {
        if (auto* c = go.GetComponent<Canvas>(); c && c->enabled() && c->overrideSorting) {
            nested.push_back(c);
            return;
        }
    }
    // One pass over the components (the first is the transform) finds groups, the mask and graphics.
    const auto& comps = go.components();
    Mask* mask = nullptr;
    size_t firstGraphic = S().renderList.size();
    for (size_t i = 1; i < comps.size(); ++i) {
        Component* comp = comps[i].get();
        if (auto* gr = dynamic_cast<Graphic*>(comp)) {
            if (gr->enabled()) {
                UIRenderItem item;
                item.graphic = gr;
                item.canvas = canvas;
                item.graphicRef = gr;
                item.canvasRef = canvas;
                S().renderList.push_back(std::move(item));
            }
        } else if (auto* g = dynamic_cast<CanvasGroup*>(comp)) {
            AddWatch(S().gatherWatches, Watch::Group, g);
            if (!g->enabled()) continue;
            if (g->ignoreParentGroups) st = GatherState{1.0f, -1, true, true, st.clipped, st.clip};
            auto& nodes = S().groupNodes;
            nodes.push_back({Ref<CanvasGroup>(g), st.node, st.node < 0 ? st.alpha : 1.0f, g->alpha, 0.0f});
            st.alpha *= g->alpha;
            nodes.back().alpha = st.alpha;
            st.node = static_cast<int>(nodes.size()) - 1;
            st.blocks = st.blocks && g->blocksRaycasts;
            st.interactable = st.interactable && g->interactable;
        } else if (auto* m = dynamic_cast<Mask*>(comp)) {
            AddWatch(S().gatherWatches, Watch::MaskKind, m);
            if (m->enabled()) mask = m;
        }
    }
    auto& list = S().renderList;
    if (mask && !mask->showMaskGraphic) list.resize(firstGraphic);
    for (size_t i = firstGraphic; i < list.size(); ++i) {
        list[i].alpha = st.alpha;
        list[i].groupNode = st.node;
        list[i].blocksRaycasts = st.blocks;
        list[i].interactable = st.interactable;
        list[i].clipped = st.clipped;
        list[i].clip = st.clip;
    }
    if (mask) {
        if (auto* rt = mask->rectTransform()) {
            Vector3 c[4];
            rt->GetWorldCorners(c);
            Vector2 mn(1e30f, 1e30f), mx(-1e30f, -1e30f);
            for (auto& p : c) {
                Vector2 s = canvas->WorldToScreen(p);
                mn = Vector2::Min(mn, s);
                mx = Vector2::Max(mx, s);
            }
            Rect r = Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
            S().anyMask = true;
            if (canvas->renderMode == RenderMode::WorldSpace) S().worldMask = true;
            st.clip = st.clipped ? Intersect(st.clip, r) : r;
            st.clipped = true;
        }
    }
    for (auto& child : go.children()) Gather(*child, canvas, st, false, nested);
}

void InitialGroupState(const GameObject* go, GatherState& st) {
    // Groups above a nested canvas still apply to it.
    std::vector<const GameObject*> chain;
    for (const GameObject* p = go->parentObject(); p; p = p->parentObject()) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& comp : (*it)->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(comp.get());
            if (!g || !g->enabled()) continue;
            if (g->ignoreParentGroups) st = GatherState{};
            st.alpha *= g->alpha;
            st.blocks = st.blocks && g->blocksRaycasts;
            st.interactable = st.interactable && g->interactable;
        }
}

}  // namespace

void Canvas::SetWorldCamera(Camera* camera) {
#ifdef FARM_UI_HAS_RENDER
    _camera = camera ? RefBase(camera->handle()) : RefBase();
#else
    (void)camera;
#endif
}

Camera* Canvas::worldCamera() const {
#ifdef FARM_UI_HAS_RENDER
    if (auto* c = dynamic_cast<Camera*>(_camera.object())) return c;
    return Camera::main();
#else
    return nullptr;
#endif
}

void Canvas::SetScaleFactor(float f) {
    if (std::isfinite(f) && f > 0.0f) _scaleFactor = f;
}

bool Canvas::isRootCanvas() const {
    GameObject* go = gameObject();
    return !go || !go->parentObject() || !go->parentObject()->GetComponentInParent<Canvas>(true);
}

Canvas* Canvas::sortingCanvas() const {
    for (const GameObject* go = gameObject(); go; go = go->parentObject()) {
        Canvas* c = go->GetComponent<Canvas>();
        if (c && (c->overrideSorting || c->isRootCanvas())) return c;
    }
    return const_cast<Canvas*>(this);
}

Canvas* Canvas::RootCanvasOf(const Transform* t) {
    Canvas* found = nullptr;
    for (GameObject* go = t ? t->gameObject() : nullptr; go; go = go->parentObject())
        if (auto* c = go->GetComponent<Canvas>()) found = c;
    return found;
}

bool Canvas::ScreenRay(Vector2 p, Vector3& origin, Vector3& direction) const {
    if (renderMode != RenderMode::WorldSpace) {
        origin = Vector3(p.x, p.y, -10000.0f);
        direction = Vector3(0, 0, 1);
        return true;
    }
#ifdef FARM_UI_HAS_RENDER
    if (Camera* cam = worldCamera()) {
        Ray r = cam->ScreenPointToRay(Vector3(p.x, p.y, 0));
        origin = r.origin;
        direction = r.direction;
        return true;
    }
#endif
    return false;
}

Vector2 Canvas::WorldToScreen(const Vector3& w) const {
    if (renderMode != RenderMode::WorldSpace) return Vector2(w.x, w.y);
#ifdef FARM_UI_HAS_RENDER
    if (Camera* cam = worldCamera()) {
        Vector3 s = cam->WorldToScreenPoint(w);
        return Vector2(s.x, s.y);
    }
#endif
    return Vector2(w.x, w.y);
}

void Canvas::OnEnable() {
    UI::EnsureInstalled();
    if (!rectTransform())
        Log::Error("Canvas: " + gameObject()->name() + " has a plain transform; make UI objects with CreateUIObject");
    auto& v = S().canvases;
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
    // Layout passes over inactive canvases: one that comes back is laid out again.
    UIChanges::Layout();
}
void Canvas::OnDisable() {
    std::erase(S().canvases, this);
    // Disabled on an active object, it hands its rectangles to the canvas above.
    if (GameObject* go = gameObject(); go && go->activeInHierarchy()) UIChanges::Layout();
}
void Canvas::OnDestroy() { std::erase(S().canvases, this); }

const std::vector<Canvas*>& Canvas::all() { return S().canvases; }

void Canvas::Refresh() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    if (renderMode != RenderMode::WorldSpace) {
        Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled())
            SetScaleFactor(scaler->ComputeScaleFactor(screen, Screen::dpi()));
        float s = _scaleFactor;
        rt->SetAnchors(Vector2::zero(), Vector2::zero());
        rt->SetPivot(Vector2(0.5f, 0.5f));
        rt->SetSizeDelta(Vector2(screen.x / s, screen.y / s));
        if (rt->localScale() != Vector3(s, s, s)) rt->SetLocalScale(Vector3(s, s, s));
        if (rt->localRotation() != Quaternion::identity()) rt->SetLocalRotation(Quaternion::identity());
        rt->SetAnchoredPosition3D(Vector3(screen.x * 0.5f, screen.y * 0.5f, 0.0f));
    }
    LayoutSystem::Run(rt, &S().record);
    rt->RefreshFromParent();
}

namespace {

// Lays out every root canvas and remembers what the layout read.
void LayOut() {
    auto& s = S();
    s.roots.clear();
    for (Canvas* c : s.canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) s.roots.push_back(c);
    s.record.Clear();
    for (Canvas* c : s.roots) c->Refresh();

    s.layoutWatches.clear();
    for (LayoutElement* e : s.record.elements) AddWatch(s.layoutWatches, Watch::Element, e);
    for (ContentSizeFitter* f : s.record.fitters) AddWatch(s.layoutWatches, Watch::Fitter, f);
    for (LayoutGroup* g : s.record.groups)
        AddWatch(s.layoutWatches, dynamic_cast<GridLayoutGroup*>(g) ? Watch::Grid : Watch::RowOrColumn, g);
    for (Canvas* c : s.canvases) {
        AddWatch(s.layoutWatches, Watch::CanvasKind, c);
        if (auto* scaler = c->GetComponent<CanvasScaler>()) AddWatch(s.layoutWatches, Watch::Scaler, scaler);
    }
    s.screenWidth = Screen::width();
    s.screenHeight = Screen::height();
    s.dpi = Screen::dpi();
    s.fontGeneration = UIFonts::generation();
    s.fullRecordSize = s.record.elements.size() + s.record.groups.size() + s.record.fitters.size();
}

// Lays out again only the trees under the rectangles listed since the last refresh, and watches what they
// read as a full layout would.
void LayOutRoots() {
    auto& s = S();
    const size_t e0 = s.record.elements.size(), g0 = s.record.groups.size(), f0 = s.record.fitters.size();
    for (const Ref<RectTransform>& ref : s.layoutRoots) {
        RectTransform* rt = ref.get();
        if (!rt || !rt->gameObject()->activeInHierarchy()) continue;
        LayoutSystem::Run(rt, &s.record);
        rt->RefreshFromParent();
    }
    s.layoutRoots.clear();
    for (size_t i = e0; i < s.record.elements.size(); ++i) AddWatch(s.layoutWatches, Watch::Element, s.record.elements[i]);
    for (size_t i = f0; i < s.record.fitters.size(); ++i) AddWatch(s.layoutWatches, Watch::Fitter, s.record.fitters[i]);
    for (size_t i = g0; i < s.record.groups.size(); ++i) {
        LayoutGroup* g = s.record.groups[i];
        AddWatch(s.layoutWatches, dynamic_cast<GridLayoutGroup*>(g) ? Watch::Grid : Watch::RowOrColumn, g);
    }
}

// Rebuilds the drawing order: world-space canvases with the scene, then screen canvases; by sort order,
// then hierarchy order.
void GatherAll() {
    auto& s = S();
    s.renderList.clear();
    s.gatherWatches.clear();
    s.groupNodes.clear();
    s.anyMask = s.worldMask = false;
    s.sorting.clear();
    for (Canvas* c : s.canvases)
        if (c->isActiveAndEnabled() && (c->isRootCanvas() || c->overrideSorting)) s.sorting.push_back(c);
    s.keyed.clear();
    for (Canvas* c : s.sorting) s.keyed.push_back({HierarchyKey(c->transform()), c});
    std::stable_sort(s.keyed.begin(), s.keyed.end(), [](auto& a, auto& b) {
        bool aw = a.second->sortingCanvas()->renderMode == RenderMode::WorldSpace;
        bool bw = b.second->sortingCanvas()->renderMode == RenderMode::WorldSpace;
        if (aw != bw) return aw;
        if (a.second->sortingOrder != b.second->sortingOrder) return a.second->sortingOrder < b.second->sortingOrder;
        return a.first < b.first;
    });
    for (auto& [key, c] : s.keyed) {
        GatherState st;
        if (!c->isRootCanvas()) InitialGroupState(c->gameObject(), st);
        s.nested.clear();
        Gather(*c->gameObject(), c, st, true, s.nested);
    }
}

// Whether a text or sprite change since the last layout changed the sizes layout reads of its object.
bool LayoutInputsChanged() {
    auto& s = S();
    bool changed = false;
    for (auto& [rect, before] : s.inputChanged) {
        if (RectTransform* rt = rect.get(); rt && LayoutSystem::Inputs(rt) != before) {
            changed = true;
            break;
        }
    }
    s.inputChanged.clear();
    return changed;
}

// Carries changed group alphas down to the graphics; false when a group went away (then gather again).
bool RefreshGroupAlphas() {
    auto& s = S();
    bool changed = false;
    for (auto& n : s.groupNodes) {
        CanvasGroup* g = n.group.get();
        if (!g) return false;
        if (g->alpha != n.seenAlpha) changed = true;
    }
    if (!changed) return true;
    for (auto& n : s.groupNodes) {
        n.seenAlpha = n.group.get()->alpha;
        n.alpha = (n.parent >= 0 ? s.groupNodes[static_cast<size_t>(n.parent)].alpha : n.base) * n.seenAlpha;
    }
    for (UIRenderItem& item : s.renderList)
        if (item.groupNode >= 0) item.alpha = s.groupNodes[static_cast<size_t>(item.groupNode)].alpha;
    return true;
}

struct Refreshing {
    Refreshing() { ++S().refreshing; }
    ~Refreshing() { --S().refreshing; }
};

}  // namespace

void Canvas::ForceUpdateCanvases() {
    auto& s = S();
    {
        Refreshing guard;
        LayOut();
        GatherAll();
    }
    s.layoutDirty = s.gatherDirty = s.listDirty = false;
    s.inputChanged.clear();
    s.layoutRoots.clear();
}

void Canvas::UpdateCanvases() {
    auto& s = S();
    if (!s.layoutDirty)
        s.layoutDirty = Screen::width() != s.screenWidth || Screen::height() != s.screenHeight ||
                        Screen::dpi() != s.dpi || UIFonts::generation() != s.fontGeneration ||
                        WatchesChanged(s.layoutWatches) || LayoutInputsChanged();
    // Partial layouts add to what is watched: past a bound, a full layout starts the record afresh.
    if (!s.layoutDirty && !s.layoutRoots.empty() &&
        s.record.elements.size() + s.record.groups.size() + s.record.fitters.size() > 2 * s.fullRecordSize + 256)
        s.layoutDirty = true;
    if (s.layoutDirty) return ForceUpdateCanvases();
    s.inputChanged.clear();
    if (!s.layoutRoots.empty()) {
        {
            Refreshing guard;
            LayOutRoots();
        }
        s.listDirty = true;
    }
    // A move changes what is drawn where (the screen vertices follow their transforms) but not the list,
    // unless a mask clips by where it is.
    bool moved = (s.gatherDirty && s.anyMask) || s.listDirty;
    s.gatherDirty = s.listDirty = false;
    if (!moved && !s.worldMask && !WatchesChanged(s.gatherWatches) && RefreshGroupAlphas()) return;
    Refreshing guard;
    GatherAll();
}

void UIChanges::Layout() {
    if (S().refreshing == 0) S().layoutDirty = true;
}
void UIChanges::Placement() {
    if (S().refreshing == 0) S().gatherDirty = true;
}
void UIChanges::GraphicToggled(Graphic* graphic) { RectToggled(graphic ? graphic->rectTransform() : nullptr, false); }
void UIChanges::RectToggled(RectTransform* rect, bool unplaced) {
    auto& s = S();
    if (s.refreshing != 0 || s.layoutDirty) return;
    if (!rect) {
        s.layoutDirty = true;
        return;
    }
    // Sized by a layout (a row's child, a fitted label): the tree of the layout that sizes it is laid out
    // again, which places it too.
    if (LayoutSystem::IsSizedByLayout(rect)) return LayoutUnder(rect);
    // Anchored in a parent that is in place: a new rectangle is placed where it stands (the layout
    // components under it ask for a layout of their own when they are enabled).
    if (unplaced) {
        Refreshing guard;
        rect->RefreshFromParent();
    }
    s.listDirty = true;
}
void UIChanges::GroupToggled() {
    auto& s = S();
    if (s.refreshing == 0) s.listDirty = true;
}
void UIChanges::LayoutUnder(Component* component) {
    auto& s = S();
    if (s.refreshing != 0 || s.layoutDirty) return;
    RectTransform* rt = component ? RectTransform::Of(component->transform()) : nullptr;
    // Up to the nearest rectangle whose own size no layout reads: nothing above it moves.
    while (rt && LayoutSystem::IsSizedByLayout(rt)) rt = rt->parentRect();
    if (!rt || !rt->parentRect()) {
        s.layoutDirty = true;
        return;
    }
    for (const Ref<RectTransform>& r : s.layoutRoots)
        if (r.get() == rt) return;
    s.layoutRoots.emplace_back(rt);
}
void UIChanges::LayoutInput(Graphic* graphic) {
    auto& s = S();
    RectTransform* rt = graphic ? graphic->rectTransform() : nullptr;
    if (s.refreshing != 0 || s.layoutDirty || !rt || !LayoutSystem::IsSizedByLayout(rt)) return;
    for (auto& [rect, before] : s.inputChanged)
        if (rect.get() == rt) return;  // the sizes before the first change of the frame count
    s.inputChanged.emplace_back(Ref<RectTransform>(rt), LayoutSystem::Inputs(rt));
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen, float dpi) const {
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize: return scaleFactor;
        case ScaleMode::ConstantPhysicalSize: return dpi / (physicalUnitDpi > 0.0f ? physicalUnitDpi : 96.0f);
        case ScaleMode::ScaleWithScreenSize: break;
    }
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending in log space makes the halfway point fair between a wide and a tall screen.
    float m = Mathf::Clamp01(matchWidthOrHeight);
    float lw = std::log2(sx), lh = std::log2(sy);
    return std::pow(2.0f, lw + (lh - lw) * m);
}

namespace UI {

const std::vector<UIRenderItem>& RenderList() { return S().renderList; }

bool GroupsAllowInteraction(const GameObject* go) {
    for (; go; go = go->parentObject()) {
        for (auto& comp : go->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(comp.get());
            if (!g || !g->enabled()) continue;
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

void EnsureInstalled() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    // After the input layer has applied this frame's events.
    Engine::AddPhaseHandler(
        FramePhase::PollInput, [] { EventSystem::Process(); }, EventSystem::PROCESS_ORDER);
    Engine::AddPhaseHandler(
        FramePhase::AfterLateUpdate, [] { Canvas::UpdateCanvases(); }, 0);
    Engine::AddPhaseHandler(
        FramePhase::Draw, [] { UIDraw::DrawFrame(); }, 0);
}

}  // namespace UI

}  // namespace engine
