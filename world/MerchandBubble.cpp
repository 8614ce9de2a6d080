// The shared speech bubble: its layouts and its place over the followed object.

#include "world/MerchandBubble.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
// Set by Awake(), so it names the bubble woken last; Instance() falls back on it while there is no
// UIController or its Bubble is unset.
Ref<MerchandBubble> g_bubble;
}

// The HUD's bubble (bound with the HUD, hidden or not); else the last one created. The merchants ask for
// it every frame, so there is no scene search here.
MerchandBubble* MerchandBubble::Instance() {
    if (UIController* ui = UIController::Instance(); ui && ui->Bubble) return ui->Bubble.get();
    return g_bubble.get();
}

void MerchandBubble::Awake() { g_bubble = this; }

namespace {
// Without a LocalizationManager the key itself is returned, so the caller still has a text to
// show.
std::string Localized(const char* key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : key;
}
}  // namespace

// The ratio is not clamped: 0.256 gives 26 and 1.2 gives 120. An exact half goes to the even
// number in the default rounding mode, so 0.125 gives 12. Not a number is replaced first, because
// casting it to int is undefined.
std::string MerchandBubble::PercentageText(float ratio) {
    if (std::isnan(ratio)) ratio = 0;
    std::string percent = std::to_string(static_cast<int>(std::nearbyint(ratio * 100.0f)));
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Format("X%Full", {percent}) : percent + "%";
}

// Prefers the GameController's camera and falls back on the main one. Without a target or a camera
// the panel stays where it was last put.
void MerchandBubble::Place() {
    Transform* t = _target.get();
    GameController* gc = GameController::Instance();
    Camera* cam = gc && gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    if (!t || !cam) return;
    Vector3 p = cam->WorldToScreenPoint(t->position() + Vector3(0, 4, 0));
    transform()->SetPosition(p);
}

// Asking again for the object already followed returns at once, which makes a call every frame
// cheap. A changed text for that same target is therefore shown only after Desactive() or after
// another target has taken the bubble.
void MerchandBubble::Active(const std::string& text, Transform* target) {
    if (target == _target.get()) return;
    _target = target;
    Place();
    if (GameObject* r = StringOnlyRoot.get()) r->SetActive(true);
    if (GameObject* r = StringAndIconRoot.get()) r->SetActive(false);
    if (GameObject* r = SpecialPNJRoot.get()) r->SetActive(false);
    if (Text* m = MessageText.get()) m->SetText(text);
    gameObject()->SetActive(true);
}

// Has the same guard as the text layout, so prices and levels are those of the moment the bubble
// opened for this target.
void MerchandBubble::Active(const std::vector<CropData*>& crops, Transform* target) {
    if (target == _target.get()) return;
    _target = target;
    if (GameObject* r = StringOnlyRoot.get()) r->SetActive(false);
    if (GameObject* r = SpecialPNJRoot.get()) r->SetActive(false);
    if (GameObject* r = StringAndIconRoot.get()) r->SetActive(true);
    WorldController* wc = WorldController::Instance();
    // The loop runs over the cells, not the crops: with four cells and two crops the last two
    // cells are hidden, and crops beyond the last cell are not shown.
    for (size_t i = 0; i < Icons.size(); ++i) {
        CropIcon* cell = Icons[i].get();
        if (!cell) continue;
        // A cell that no crop of this merchant fills is hidden, so it never shows another merchant's crop.
        CropData* crop = i < crops.size() ? crops[i] : nullptr;
        cell->gameObject()->SetActive(crop != nullptr);
        if (!crop) continue;
        if (Image* bg = cell->BG.get()) bg->SetColor(crop->UpgradeBarColor);
        if (Image* icon = cell->Icon.get()) icon->SetSprite(crop->OutlinedIcon);
        if (Text* price = cell->Text.get())
            price->SetText(GameController::GetCropPriceWithInflation(crop, nullptr, wc ? wc->CurrentWorld() : nullptr)
                               .ToString(1, true));
        // Without a WorldController the level counts as 0, which also hides the level badge below.
        int level = wc ? wc->GetCropLevel(crop) : 0;
        if (Text* lt = cell->CropLevelText.get()) lt->SetText(std::to_string(level));
        if (Image* lr = cell->CropLevelRoot.get()) {
            lr->SetColor(crop->UpgradeBarColor);
            lr->gameObject()->SetActive(level > 0);
        }
    }
    Place();
    gameObject()->SetActive(true);
}

// Returns false, changing nothing, when the bubble already follows the target, and true when it
// has just taken it over. The Activate methods that call it ignore the result and rebuild the
// StuffRoot row on each call, so their figures stay current while the message remains the one set
// at the takeover.
bool MerchandBubble::SpecialPNJInit(const std::string& text, Transform* target) {
    if (target == _target.get()) return false;
    _target = target;
    if (GameObject* r = SpecialPNJRoot.get()) r->SetActive(true);
    gameObject()->SetActive(true);
    Place();
    if (GameObject* r = StringOnlyRoot.get()) r->SetActive(false);
    if (GameObject* r = StringAndIconRoot.get()) r->SetActive(false);
    if (Text* m = SpecialPNJMessageText.get()) m->SetText(text);
    return true;
}

void MerchandBubble::ClearStuff() {
    // The loop ends only when childCount() reaches 0, so each child has to leave the root at once;
    // a destruction put off to the end of the frame would keep it running.
    if (Transform* root = StuffRoot.get())
        while (root->childCount() > 0) Object::DestroyImmediate(root->GetChild(0)->gameObject());
}

// With first set, the picto goes in front of whatever the row already holds; otherwise it is added
// at the end. A missing template or root leaves the row as it is.
void MerchandBubble::AddPicto(const std::shared_ptr<Sprite>& sprite, bool first) {
    GameObject* tpl = StuffPictoPrefab.get();
    Transform* root = StuffRoot.get();
    if (!tpl || !root) return;
    GameObject* go = GameObject::Instantiate(tpl, root);
    go->SetActive(true);
    if (Image* img = go->GetComponentInChildren<Image>(true)) img->SetSprite(sprite);
    if (first) go->transform()->SetAsFirstSibling();
}

// Returns the new Text so that the caller can style it, as the cowboy's green message does, or
// null when the template, the root or the Text component is missing.
Text* MerchandBubble::AddFigure(const std::string& text, bool first) {
    GameObject* tpl = StuffTextPrefab.get();
    Transform* root = StuffRoot.get();
    if (!tpl || !root) return nullptr;
    GameObject* go = GameObject::Instantiate(tpl, root);
    go->SetActive(true);
    Text* t = go->GetComponentInChildren<Text>(true);
    if (t) t->SetText(text);
    if (first) go->transform()->SetAsFirstSibling();
    return t;
}

// Each pair becomes a picto followed by its count, in the order of the list: a count of 3 adds the
// sprite and then "3 ". An empty list shows a single green message instead.
void MerchandBubble::ActivateCowBoyBubble(const std::vector<std::pair<std::string, int>>& cbd, Transform* target) {
    SpecialPNJInit(Localized("ITendAllYourAnimals"), target);
    ClearStuff();
    if (cbd.empty())
        if (Text* ok = AddFigure(Localized("AllAnimalsAreOK"), false)) ok->SetColor(Color(0, 1, 0, 1));
    for (auto& [name, count] : cbd) {
        std::shared_ptr<Sprite> found;
        // A sprite matches when its name contains the entry's name. The search does not stop at a
        // match, so the last one wins; with no match the picto is added with a null sprite.
        for (auto& s : ResourcesSprites)
            if (s && s->name().find(name) != std::string::npos) found = s;
        AddPicto(found, false);
        AddFigure(std::to_string(count) + " ", false);
    }
}

void MerchandBubble::ActivateBarnManBubble(float ratio, Transform* target) {
    SpecialPNJInit(Localized("ICollectAllYourBarns"), target);
    ClearStuff();
    // ClearStuff() has emptied the row, so the picto leads and the percentage follows it.
    AddPicto(BarnSprite, true);
    AddFigure(" " + PercentageText(ratio), false);
}

void MerchandBubble::ActivateTreeManBubble(const std::string& text, float ratio, Transform* target) {
    SpecialPNJInit(text, target);
    ClearStuff();
    AddPicto(TreeSprite, true);
    AddFigure(" " + PercentageText(ratio), false);
}

void MerchandBubble::ActivateSuperMerchandBubble(const HugeNumber& amount, Transform* target) {
    SpecialPNJInit(Localized("IBuyAllYourInventory"), target);
    ClearStuff();
    AddPicto(CoinSprite, true);
    AddFigure("+" + amount.ToString(1, true), false);
}

void MerchandBubble::ActivateFishermanBubble(const std::string& text, float ratio, Transform* target) {
    // The fisherman only brings the bubble up: what it shows and whom it follows stay as they were.
    gameObject()->SetActive(true);
}

// Forgetting the target matters as much as hiding: otherwise the next opening for the same
// transform would stop at the guard and the panel would stay hidden.
void MerchandBubble::Desactive() {
    if (gameObject()) gameObject()->SetActive(false);
    _target = nullptr;
}

// Placed again every frame, because both the target and the camera may have moved since the last
// one.
void MerchandBubble::LateUpdate() {
    if (_target) Place();
}

}  // namespace farm
