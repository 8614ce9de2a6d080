#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/services/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIDraw.h"

#ifdef FARM_UI_HAS_RENDER
#include "engine/render/Camera.h"
#endif

namespace engine {

namespace {

struct CanvasState {
    std::vector<Canvas*> canvases;
    std::vector<UIRenderItem> renderList;
    bool installed = false;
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

struct GatherState {
    float alpha = 1.0f;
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
            if (!g->enabled()) continue;
            if (g->ignoreParentGroups) st = GatherState{1.0f, true, true, st.clipped, st.clip};
            st.alpha *= g->alpha;
            st.blocks = st.blocks && g->blocksRaycasts;
            st.interactable = st.interactable && g->interactable;
        } else if (auto* m = dynamic_cast<Mask*>(comp)) {
            if (m->enabled()) mask = m;
        }
    }
    auto& list = S().renderList;
    if (mask && !mask->showMaskGraphic) list.resize(firstGraphic);
    for (size_t i = firstGraphic; i < list.size(); ++i) {
        list[i].alpha = st.alpha;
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
}
void Canvas::OnDisable() { std::erase(S().canvases, this); }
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
    LayoutSystem::Run(rt);
    rt->RefreshFromParent();
}

void Canvas::ForceUpdateCanvases() {
    auto& s = S();
    std::vector<Canvas*> roots;
    for (Canvas* c : s.canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    for (Canvas* c : roots) c->Refresh();

    // Drawing order: world-space canvases with the scene, then screen canvases; by sort order, then
    // hierarchy order.
    s.renderList.clear();
    std::vector<Canvas*> sorting;
    for (Canvas* c : s.canvases)
        if (c->isActiveAndEnabled() && (c->isRootCanvas() || c->overrideSorting)) sorting.push_back(c);
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
    for (Canvas* c : sorting) keyed.push_back({HierarchyKey(c->transform()), c});
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) {
        bool aw = a.second->sortingCanvas()->renderMode == RenderMode::WorldSpace;
        bool bw = b.second->sortingCanvas()->renderMode == RenderMode::WorldSpace;
        if (aw != bw) return aw;
        if (a.second->sortingOrder != b.second->sortingOrder) return a.second->sortingOrder < b.second->sortingOrder;
        return a.first < b.first;
    });
    std::vector<Canvas*> nested;
    for (auto& [key, c] : keyed) {
        GatherState st;
        if (!c->isRootCanvas()) InitialGroupState(c->gameObject(), st);
        nested.clear();
        Gather(*c->gameObject(), c, st, true, nested);
    }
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
    Engine::AddPhaseHandler(FramePhase::PollInput, [] { EventSystem::Process(); }, EventSystem::PROCESS_ORDER);
    Engine::AddPhaseHandler(FramePhase::AfterLateUpdate, [] { Canvas::ForceUpdateCanvases(); }, 0);
    Engine::AddPhaseHandler(FramePhase::Draw, [] { UIDraw::DrawFrame(); }, 0);
}

}  // namespace UI

}  // namespace engine
