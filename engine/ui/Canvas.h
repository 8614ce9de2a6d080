// Canvases: the roots that UI objects are laid out, drawn and hit-tested in; the scaler that sizes a
// screen canvas from a reference resolution; canvas groups that fade and block whole subtrees.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIChanges.h"

namespace engine {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
public:
    ENGINE_COMPONENT(Canvas)
    Canvas() = default;
    Canvas(const Canvas&) = default;

    // Screen canvases (overlay and camera) cover the screen and their world space is screen pixels; a
    // camera canvas is placed like an overlay, its camera serving the point conversions of its UI. A
    // world-space canvas keeps the size and place given to it and is seen through its camera.
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher draws later (on top). Nested canvases are part of their parent unless overrideSorting is set.
    int sortingOrder = 0;
    bool overrideSorting = false;

    // The camera of a camera or world-space canvas; null means the main camera.
    void SetWorldCamera(Camera* camera);
    Camera* worldCamera() const;

    float scaleFactor() const { return _scaleFactor; }
    // Used by screen canvases without a scaler; a scaler overrides it every refresh.
    void SetScaleFactor(float f);

    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    bool isRootCanvas() const;
    // The canvas this one is drawn with: itself when it is a root or overrides the sorting.
    Canvas* sortingCanvas() const;

    // The root canvas above a transform (enabled or not), or null.
    static Canvas* RootCanvasOf(const Transform* t);
    // The ray through a screen pixel into this canvas's world space.
    bool ScreenRay(Vector2 screenPoint, Vector3& origin, Vector3& direction) const;
    // A point of this canvas's world space in screen pixels (origin bottom-left).
    Vector2 WorldToScreen(const Vector3& world) const;

    // Sizes screen canvases, runs layout, places every UI rectangle and rebuilds the drawing order.
    static void ForceUpdateCanvases();
    // The same, for what changed since the last refresh: nothing when nothing did, the drawing order
    // alone when only places moved. The frame loop does it after LateUpdate, and the event system before
    // it routes pointer input.
    static void UpdateCanvases();
    // Enabled canvases in the scene, in registration order.
    static const std::vector<Canvas*>& all();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Sizes a root canvas to the screen and lays out what is under it.
    void Refresh();

private:
    float _scaleFactor = 1.0f;
    RefBase _camera;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

// Sits on a canvas object and picks its scale factor, at every refresh (so changes at run time apply).
class CanvasScaler : public Component {
public:
    ENGINE_COMPONENT(CanvasScaler)
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 follows the width, 1 the height, between them a geometric blend.
    float matchWidthOrHeight = 0.0f;
    float scaleFactor = 1.0f;  // ConstantPixelSize
    float referencePixelsPerUnit = 100.0f;
    float physicalUnitDpi = 96.0f;  // ConstantPhysicalSize: UI units are pixels at this density

    float ComputeScaleFactor(Vector2 screenSize, float dpi) const;
    void OnEnable() override { UIChanges::Layout(); }
    void OnDisable() override { UIChanges::Layout(); }
};

// Multiplies the alpha of a subtree, and can make it non-interactable or let hits pass through it.
class CanvasGroup : public Component {
public:
    ENGINE_COMPONENT(CanvasGroup)
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float GetAlpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }
    void OnEnable() override { UIChanges::GroupToggled(); }
    void OnDisable() override { UIChanges::GroupToggled(); }
};

// A graphic in drawing order, with what its canvas groups and masks say about it.
struct UIRenderItem {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the sorting canvas
    // The list outlives a frame (hit tests between refreshes): these say whether the pointers still hold.
    Ref<Graphic> graphicRef;
    Ref<Canvas> canvasRef;
    bool alive() const { return graphicRef.get() && canvasRef.get(); }
    float alpha = 1.0f;  // product of the canvas groups' alpha
    int groupNode = -1;  // the innermost canvas group above it (an index of the last gathering), or -1
    bool blocksRaycasts = true;
    bool interactable = true;
    bool clipped = false;
    Rect clip;  // screen pixels, when clipped
};

namespace UI {
// Every graphic of every enabled canvas, first drawn first; rebuilt by the canvas refreshes.
const std::vector<UIRenderItem>& RenderList();
// Whether the canvas groups above an object let it be used.
bool GroupsAllowInteraction(const GameObject* go);
// Hooks the UI into the frame loop (done when the first canvas is enabled).
void EnsureInstalled();
}  // namespace UI

}  // namespace engine
