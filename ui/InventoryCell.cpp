/*
 * Fills an inventory cell, animates its count and switches it between the stock view and the gains
 * view; it also holds the small methods of the flying sprite. Init comes first, because
 * ToggleGains looks the product up by Data and Refresh counts up from the amount Init stored.
 */
#include "ui/InventoryCell.h"

#include <cmath>

#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "ui/FlySprite.h"

namespace farm {

using namespace engine;

void InventoryCell::Init(CropData* data, int amount) {
    if (Picto && data) Picto->SetSprite(data->Icon);
    if (AmountText) AmountText->SetText(std::to_string(amount));
    if (TotalBG && data) TotalBG->SetColor(Color::Lerp(data->UpgradeBarColor, Color::white(), 0.4f));
    Data = data;
    prevAmount = amount;
    ToggleGains(false);
}

void InventoryCell::Refresh(int newAmount) {
    // Kill(true) finishes a running count, so the text stands at that count's target before the
    // next one starts.
    if (_increaseTween.IsActive() && _increaseTween.IsPlaying()) _increaseTween.Kill(true);
    Ref<Text> text = AmountText;
    _increaseTween = Tweens::To<float>([from = static_cast<float>(prevAmount)] { return from; },
                                       [text](const float& v) {
                                           // Rounds down, so a whole number shows at every step:
                                           // from 3 to 5 the text reads 4 at 0.25 s, and 5 only at
                                           // the end.
                                           if (text) text->SetText(std::to_string(static_cast<int>(std::floor(v))));
                                       },
                                       static_cast<float>(newAmount), 0.5f)
                         .SetEase(Ease::Linear)
                         .SetLink(gameObject());
    prevAmount = newAmount;
}

void InventoryCell::ToggleGains(bool state) {
    if (!state) {
        if (GainRoot) GainRoot->SetActive(false);
        if (BaseRoot) BaseRoot->SetActive(true);
        return;
    }
    GameController* gc = GameController::Instance();
    if (!gc) return;
    // A product with no inventory entry leaves the cell in the view it had, because both roots are
    // switched only after this check.
    auto it = gc->Inventory.find(Data);
    if (it == gc->Inventory.end()) return;
    HugeNumber unit = GameController::GetCropPriceWithInflation(Data, nullptr, nullptr);
    if (UnitGainText) UnitGainText->SetText(unit.ToString(1, true));
    // The total is the unit price times the stock: a price of 20 with 6 carried gives 120.
    if (TotalGainText) TotalGainText->SetText((unit * HugeNumber(it->second)).ToString(1, true));
    if (GainRoot) GainRoot->SetActive(true);
    if (BaseRoot) BaseRoot->SetActive(false);
}

// ---- the flying sprite ----

void FlySprite::Init(std::shared_ptr<Sprite> sprite, const Vector3& startPos, const Vector3& scale) {
    if (Image) Image->SetSprite(std::move(sprite));
    transform()->SetPosition(startPos);
    transform()->SetLocalScale(scale);
}

void FlySprite::Show() {
    if (Image) Image->SetEnabled(true);
}

void FlySprite::Hide() {
    if (Image) Image->SetEnabled(false);
}

namespace {
const auto INVENTORY_CELL = reflect::Class<InventoryCell>("InventoryCell")
                                .Base<Component>()
                                .Field("BaseRoot", &InventoryCell::BaseRoot)
                                .Field("GainRoot", &InventoryCell::GainRoot)
                                .Field("Picto", &InventoryCell::Picto)
                                .Field("TotalBG", &InventoryCell::TotalBG)
                                .Field("AmountText", &InventoryCell::AmountText)
                                .Field("TotalGainText", &InventoryCell::TotalGainText)
                                .Field("UnitGainText", &InventoryCell::UnitGainText);
const auto FLY_SPRITE = reflect::Class<FlySprite>("FlySprite").Base<Component>().Field("Image", &FlySprite::Image);
}  // namespace

}  // namespace farm
