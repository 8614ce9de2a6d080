// World signs: the set-up forms, the common appearance, the placement after each frame's work and the
// fade-out.

#include "ui/FieldSign.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UITweens.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "ui/UIController.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Merchand.h"
#include "world/Producers.h"

namespace farm {

using namespace engine;

namespace {

// The signs to place this frame: those enabled in the hierarchy.
std::vector<Ref<FieldSign>>& Placed() {
    // Being local to the function, the list is built on first use and does not depend on the order
    // in which files initialise their statics.
    static std::vector<Ref<FieldSign>> signs;
    return signs;
}

// After every component's late work (the camera rig moves there) and before the canvases lay out.
constexpr int PLACE_ORDER = -10;

float FruitRatio(const Tree* tree) { return tree ? tree->FruitsRatio() : 0.0f; }

}  // namespace

// ---- set-up forms ----

// The sign stands over the far edge of the field's cells (the game camera looks across the field from the
// near side), so that it hides none of them, a cell left out least of all.
Vector3 FieldSign::FieldSignPoint(const Field& field) {
    // The search starts from the sign position's own z, so the result is never nearer than that.
    // With a sign at z 10, a farthest cell at z 14 and a cell size of 2, the sign stands at z 15.
    Vector3 point = field.GetSignPosition();
    float farEdge = point.z;
    for (FieldCell* c : field.FieldCells)
        if (c) farEdge = std::max(farEdge, c->transform()->position().z + Field::FIELD_CELLS_SIZE * 0.5f);
    return Vector3(point.x, point.y, farEdge);
}

// The point is taken once, as a field does not move. A field without a crop gets a sign with an
// empty icon.
void FieldSign::Init(Field* field) {
    if (!field) return;
    Appear(field->Crop ? field->Crop->Icon : nullptr, FieldSignPoint(*field), FieldYOffset, GreenStuffColor);
}

void FieldSign::Init(Tree* tree, Transform* root) {
    _tree = tree;
    // The root's position wins over the tree's. With neither, the sign keeps its last point, which
    // at first is the infinite one that Place treats as nowhere.
    Vector3 point = root ? root->position() : tree ? tree->transform()->position() : _worldPos;
    Appear(tree && tree->Data ? tree->Data->Icon : nullptr, point, TreeYOffset, GreenStuffColor);
}

void FieldSign::Init(Transform* tofollow, std::shared_ptr<Sprite> sprite) {
    // Set before Appear, whose call to Place already prefers the followed object. If that object
    // goes away later, the sign falls back to the point it had at set-up.
    _toFollow = tofollow;
    Appear(std::move(sprite), tofollow ? tofollow->position() : _worldPos, AnimalOffset, GreenStuffColor);
}

void FieldSign::Init(Merchand* merchand) {
    _toFollow = merchand ? merchand->transform() : nullptr;
    UIController* ui = UIController::Instance();
    Appear(ui ? ui->CoinSprite : nullptr, merchand ? merchand->transform()->position() : _worldPos, AnimalOffset,
           BlueStuffColor);
}

// ---- appearance ----

void FieldSign::Appear(std::shared_ptr<Sprite> icon, const Vector3& point, float yOffset, const Color& background) {
    // The offset and the point must be stored before Place, which reads both. Placing first also
    // keeps the sign from showing a frame at its old position.
    _yOffset = yOffset;
    _worldPos = point;
    Place();
    GameObject* self = gameObject();
    // Place fills the ring again only for a tree's sign; on the others it stays empty.
    if (Image* ring = RingFill.get()) ring->SetFillAmount(0);
    if (Image* image = Icon.get()) image->SetSprite(std::move(icon));
    if (engine::CanvasGroup* group = Group.get()) {
        group->SetAlpha(0);
        DOFade(group, 1, FADE_DURATION).SetLink(self);
    }
    if (Image* bg = BG.get()) bg->SetColor(background);
    if (RectTransform* root = Root.get()) {
        // The authored height is read before it is overwritten, because it is where the rise ends:
        // a root at y 40 drops to 0 and climbs back to 40.
        Vector2 at = root->anchoredPosition();
        root->SetAnchoredPosition({at.x, 0});
        DOAnchorPosY(root, at.y, FADE_DURATION).SetLink(self);
    }
}

// ---- placement ----

std::optional<Vector3> FieldSign::ScreenPoint(const Camera& camera, const Vector3& point, float yOffset) {
    Vector3 screen = camera.WorldToScreenPoint(point + Vector3(0, yOffset, 0));
    // Written as a negated test so that a NaN depth also gives no point.
    if (!(screen.z > 0)) return std::nullopt;
    return screen;
}

void FieldSign::Place() {
    // Stays empty while the sign has not been set up: the default _worldPos is infinite and fails
    // the finite test below, so Root is hidden and no meaningless position is set.
    std::optional<Vector3> point;
    if (Transform* followed = _toFollow.get())
        point = followed->position();
    else if (std::isfinite(_worldPos.x) && std::isfinite(_worldPos.y) && std::isfinite(_worldPos.z))
        point = _worldPos;
    GameController* gc = GameController::Instance();
    Camera* camera = gc && gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    std::optional<Vector3> screen = point && camera ? ScreenPoint(*camera, *point, _yOffset) : std::nullopt;
    // Root is switched only when its state differs. The sign's own object has to stay active,
    // since OnDisable takes it off the list and PlaceAll would then never bring it back.
    if (RectTransform* root = Root.get())
        if (root->gameObject()->activeSelf() != screen.has_value()) root->gameObject()->SetActive(screen.has_value());
    if (screen) transform()->SetPosition({screen->x, screen->y, 0});
    if (Tree* tree = _tree.get())
        if (Image* ring = RingFill.get()) ring->SetFillAmount(FruitRatio(tree));
}

void FieldSign::PlaceAll() {
    auto& signs = Placed();
    std::erase_if(signs, [](const Ref<FieldSign>& s) { return !s; });
    // The loop walks a copy, because Place switches objects on and off and the OnEnable or
    // OnDisable of a sign changes the list. Each entry is tested again, as it may have died during
    // the loop.
    for (const Ref<FieldSign>& s : std::vector<Ref<FieldSign>>(signs))
        if (FieldSign* sign = s.get()) sign->Place();
}

void FieldSign::OnEnable() {
    // The static makes the first sign ever enabled install the one handler that serves them all.
    static const int installed = Engine::AddPhaseHandler(
        FramePhase::AfterLateUpdate, [] { PlaceAll(); }, PLACE_ORDER);
    (void)installed;
    Placed().emplace_back(this);
}

void FieldSign::OnDisable() {
    std::erase_if(Placed(), [this](const Ref<FieldSign>& s) { return !s || s.get() == this; });
}

// ---- fade-out ----

void FieldSign::Destroy() {
    // Without this latch, an owner asking every frame would restart the fade each time and the
    // sign would never go.
    if (_fadingOut) return;
    _fadingOut = true;
    GameObject* self = gameObject();
    engine::CanvasGroup* group = Group.get();
    if (!group) {
        // With no group there is nothing to fade, so the object goes at once.
        Object::Destroy(self);
        return;
    }
    // Stops a fade-in that may still be running, which would otherwise write the same alpha as the
    // fade-out.
    Tweens::Kill(group);
    Ref<GameObject> ref(self);
    DOFade(group, 0, FADE_DURATION).SetLink(self).OnComplete([ref] {
        if (GameObject* go = ref.get()) Object::Destroy(go);
    });
}

// ---- reflection ----

namespace {
const auto FIELD_SIGN = reflect::Class<FieldSign>("FieldSign")
                            .Base<Component>()
                            .Field("RingFill", &FieldSign::RingFill)
                            .Field("Icon", &FieldSign::Icon)
                            .Field("BG", &FieldSign::BG)
                            .Field("Group", &FieldSign::Group)
                            .Field("Root", &FieldSign::Root)
                            .Field("FieldYOffset", &FieldSign::FieldYOffset)
                            .Field("TreeYOffset", &FieldSign::TreeYOffset)
                            .Field("AnimalOffset", &FieldSign::AnimalOffset)
                            .Field("GreenStuffColor", &FieldSign::GreenStuffColor)
                            .Field("BlueStuffColor", &FieldSign::BlueStuffColor);
}  // namespace

}  // namespace farm
