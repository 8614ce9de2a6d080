// The barn's panel and its bars. Sections: the bars, the panel, registration.
#include "ui/BarnHUD.h"

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/LocalizationExtentions.h"
#include "world/Barn.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------ the bars

void BarnHUDBar::Init(CropData* crop, farm::Barn* barn) {
    // Both fields are stored before Refresh runs, because Refresh reads the stock and the lock
    // state through them. A null crop only skips the icon and the colour.
    Crop = crop;
    Barn = barn;
    if (Image* p = Picto.get(); p && crop) p->SetSprite(crop->Icon);
    if (Image* f = FillBar.get(); f && crop) f->SetColor(crop->UpgradeBarColor);
    Refresh();
}

// Exactly one of the two roots is shown, and the fill image is recoloured for the new state.
// Refresh calls this on each pass, so the colours set here replace whatever the fill had before.
void BarnHUDBar::SwitchUnlockStatus(bool locked) {
    _locked = locked;
    if (GameObject* l = LockedRoot.get()) l->SetActive(locked);
    if (GameObject* u = UnlockedRoot.get()) u->SetActive(!locked);
    Image* fill = FillBar.get();
    if (!fill) return;
    if (locked) {
        // A fill tween still running would pull the bar away from the full grey it gets here.
        _fillTween.Kill();
        fill->SetFillAmount(1);
        fill->SetColor(Color(0.7169f, 0.7169f, 0.7169f, 1));
    } else if (Crop) {
        // The crop's colour is taken 40 % of the way to white: a channel of 0.5 becomes 0.5 + 0.5
        // * 0.4 = 0.7.
        fill->SetColor(Color::Lerp(Crop->UpgradeBarColor, Color(1, 1, 1, 1), 0.4f));
    }
}

void BarnHUDBar::Refresh() {
    farm::Barn* barn = Barn.get();
    // A missing barn counts as locked, so the return below also keeps the later lines from using a
    // null barn.
    SwitchUnlockStatus(!barn || !barn->IsWorkerOfCropTypeUnlocked(Crop));
    if (_locked) return;
    // A stock of 30 in a capacity of 120 gives a ratio of 0.25 and the text "30/120". The casts
    // matter, as whole-number division would give 0.
    const int stock = barn->Stock(Crop);
    const int capacity = barn->Capacity();
    // A barn without capacity counts as full rather than dividing by nothing.
    const float ratio = capacity > 0 ? static_cast<float>(stock) / static_cast<float>(capacity) : 1.0f;
    if (Image* fill = FillBar.get()) {
        // A new fill starts where the bar stands: two tweens never fight over it.
        _fillTween.Kill();
        // The tween runs on after this call, so its closures hold the image through a Ref and test
        // it at each step.
        Ref<Image> ref(fill);
        _fillTween = Tweens::To<float>([ref] { return ref ? ref->fillAmount() : 0.0f; },
                                       [ref](const float& v) {
                                           if (ref) ref->SetFillAmount(v);
                                       },
                                       ratio, FILL_SECONDS)
                         .SetLink(fill->gameObject());
    }
    if (Text* amount = Amount.get()) {
        // The text follows the target ratio and changes at once, while the bar takes FILL_SECONDS
        // to get there. A stock above the capacity also shows the full word.
        if (ratio >= 1)
            LocalizationExtentions::SetLocText(amount, "FullCaps");
        else
            amount->SetText(std::to_string(stock) + "/" + std::to_string(capacity));
    }
}

// ----------------------------------------------------------------------------------------- the panel

void BarnHUD::Init(Barn* barn) {
    // No bar is made here: the first Refresh after this call builds them from the barn's stock.
    _connectedBarn = barn;
    _barDico.clear();
}

// The search compares crop pointers, not contents, and walks a short vector that keeps the bars in
// the order they were made.
BarnHUDBar* BarnHUD::BarOf(const CropData* crop) const {
    for (const auto& [c, bar] : _barDico)
        if (c == crop) return bar.get();
    return nullptr;
}

void BarnHUD::Refresh() {
    Barn* barn = _connectedBarn.get();
    if (!barn) return;
    // A crop that already has a bar only gets it refreshed; the others go on to have one cloned.
    // The stock value of the pair is not used, as each bar asks the barn itself.
    for (const auto& [crop, stock] : barn->PurseDico()) {
        if (BarnHUDBar* bar = BarOf(crop)) {
            bar->Refresh();
            continue;
        }
        GameObject* tpl = BarPrefab.get();
        if (!tpl) return;
        GameObject* go = GameObject::Instantiate(tpl, BarRoot ? BarRoot.get() : transform());
        // Switching the clone on lets the template itself be kept inactive.
        go->SetActive(true);
        BarnHUDBar* bar = go->GetComponent<BarnHUDBar>();
        if (!bar) return;
        _barDico.emplace_back(crop, bar);
        // Init ends with the bar's own Refresh, so a new bar shows its stock in this same pass.
        bar->Init(crop, barn);
    }
}

void BarnHUD::UpdatePos() {
    Barn* barn = _connectedBarn.get();
    if (!barn) return;
    Transform* anchor = barn->UIPoint ? barn->UIPoint.get() : barn->transform();
    GameController* gc = GameController::Instance();
    Camera* camera = gc && gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    if (!camera) return;
    Vector3 screen = camera->WorldToScreenPoint(anchor->position());
    // The z of the screen point is a depth, not a place on the panel's plane, so it is replaced by
    // 0.
    transform()->SetPosition({screen.x, screen.y, 0});
}

// Callers must expect null: the crop may have no bar yet, the bar no picture, or the picture no
// RectTransform.
RectTransform* BarnHUD::GetIconPosForCrop(const CropData* crop) const {
    BarnHUDBar* bar = BarOf(crop);
    Image* picto = bar ? bar->Picto.get() : nullptr;
    return picto ? dynamic_cast<RectTransform*>(picto->transform()) : nullptr;
}

// ---------------------------------------------------------------------------------------- registration

namespace {
using namespace engine::reflect;
// Crop and Barn are not registered, since Init sets them at run time.
const auto BAR = Class<BarnHUDBar>("BarnHUDBar")
                     .Base<Component>()
                     .Field("Picto", &BarnHUDBar::Picto)
                     .Field("LockedRoot", &BarnHUDBar::LockedRoot)
                     .Field("UnlockedRoot", &BarnHUDBar::UnlockedRoot)
                     .Field("LockedText", &BarnHUDBar::LockedText)
                     .Field("Amount", &BarnHUDBar::Amount)
                     .Field("Bar", &BarnHUDBar::Bar)
                     .Field("FillBar", &BarnHUDBar::FillBar);
const auto PANEL = Class<BarnHUD>("BarnHUD")
                       .Base<Component>()
                       .Field("BarPrefab", &BarnHUD::BarPrefab)
                       .Field("BarRoot", &BarnHUD::BarRoot);
}  // namespace

}  // namespace farm
