// The store's purchase sheet in the window: the product and its price, and the person at the screen
// answers Buy, Cancel, Fail or Pending (bought a little later). Headless runs use the store's scripted
// outcomes instead.

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "monetization/IAPHandler.h"
#include "monetization/StoreOverlay.h"
#include "ui/HudArt.h"

namespace farm {

using namespace engine;

namespace {

// Builds a purchase sheet in code and uses it to answer the store's purchase requests. Install
// creates the overlay, has Build make its widgets and leave it hidden, then registers a confirmer
// with the store. Each request goes through that confirmer to Ask, which keeps the answer callback
// and shows the sheet, and a button passes its outcome to Answer. The callback in _answer is the
// shared state: whoever takes it clears it first, so one request is not answered twice.
GameObject* Box(const std::string& name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size, Color color,
                bool sliced) {
    GameObject* go = CreateUIObject(name, parent);
    RectTransform* rt = RectTransform::Of(go->transform());
    rt->SetAnchors(anchor, anchor);
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    Image* image = go->AddComponent<Image>();
    if (sliced) {
        const reflect::Type* type = reflect::TypeOf<Sprite>();
        if (Sprite* panel = Resources::Load<Sprite>("Sprites/UI/RoundPanel"))
            image->SetSprite(HudArt::Sliced(std::shared_ptr<Sprite>(Resources::SharedOwner("Sprites/UI/RoundPanel", type), panel)));
        image->SetType(Image::Type::Sliced);
    }
    image->SetColor(color);
    return go;
}

Text* Label(GameObject* parent, const std::string& value, int size, Color color) {
    GameObject* go = CreateUIObject("Text", parent->transform());
    RectTransform* rt = RectTransform::Of(go->transform());
    // Anchored to all four corners with no size difference, so the text fills its parent and is
    // centred in it.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    Text* text = go->AddComponent<Text>();
    text->SetText(value);
    text->SetFontSize(size);
    text->SetFontStyle(FontStyle::Bold);
    text->SetAlignment(TextAnchor::MiddleCenter);
    text->SetColor(color);
    return text;
}

}  // namespace

// Creates the widgets, so it must run once and before the first Ask, which fills the title and
// price made here.
void StoreOverlay::Build() {
    RectTransform* root = RectTransform::Of(transform());
    root->SetAnchors({0, 0}, {1, 1});
    root->SetSizeDelta({0, 0});
    Image* dim = gameObject()->AddComponent<Image>();
    dim->SetColor(Color(0, 0, 0, 0.55f));
    GameObject* sheet = Box("Sheet", transform(), {0.5f, 0}, {0, 330}, {1000, 620}, Color(0.97f, 0.97f, 0.98f, 1), true);
    GameObject* title = CreateUIObject("Title", sheet->transform());
    RectTransform* trt = RectTransform::Of(title->transform());
    trt->SetAnchors({0, 1}, {1, 1});
    trt->SetAnchoredPosition({0, -80});
    // With anchors stretched across the sheet, the width is a difference: 1000 - 60 leaves 940.
    trt->SetSizeDelta({-60, 90});
    _title = Label(title, "", 32, Color(0.1f, 0.1f, 0.12f, 1));
    GameObject* price = CreateUIObject("Price", sheet->transform());
    RectTransform* prt = RectTransform::Of(price->transform());
    prt->SetAnchors({0, 1}, {1, 1});
    prt->SetAnchoredPosition({0, -180});
    prt->SetSizeDelta({-60, 90});
    _price = Label(price, "", 64, Color(0.1f, 0.1f, 0.12f, 1));
    struct Choice {
        const char* name;
        platform::PurchaseOutcome outcome;
        Vector2 pos;
        Color color;
    };
    // Two rows of two, placed from the sheet's top centre. Centres 470 apart with a width of 420
    // leave a gap of 50 between columns, and rows 150 apart with a height of 120 leave 30.
    const Choice choices[] = {
        {"Buy", platform::PurchaseOutcome::Bought, {-235, -340}, Color(0.2f, 0.55f, 0.95f, 1)},
        {"Cancel", platform::PurchaseOutcome::Cancelled, {235, -340}, Color(0.55f, 0.55f, 0.6f, 1)},
        {"Fail", platform::PurchaseOutcome::Failed, {-235, -490}, Color(0.85f, 0.3f, 0.3f, 1)},
        {"Pending", platform::PurchaseOutcome::PendingThenBought, {235, -490}, Color(0.9f, 0.6f, 0.2f, 1)},
    };
    for (const Choice& c : choices) {
        GameObject* b = Box(c.name, sheet->transform(), {0.5f, 1}, c.pos, {420, 120}, c.color, true);
        Label(b, c.name, 44, Color::white());
        Button* button = b->AddComponent<Button>();
        Ref<StoreOverlay> self(this);
        // Copied by value because the choices array ends with this method, while the listener
        // stays with the button.
        platform::PurchaseOutcome outcome = c.outcome;
        button->onClick.AddListener([self, outcome] {
            if (self) self->Answer(outcome);
        });
    }
    gameObject()->SetActive(false);
}

void StoreOverlay::Ask(const platform::StoreProduct& product, std::function<void(platform::PurchaseOutcome)> answer) {
    _answer = std::move(answer);
    if (_title) _title->SetText("Store: " + product.id);
    if (_price) _price->SetText(TrelliskExtensionMethods::CorrectPriceString(&product));
    // Siblings are drawn in order, so the last place puts the sheet above the rest of the canvas.
    transform()->SetAsLastSibling();
    gameObject()->SetActive(true);
}

void StoreOverlay::Answer(platform::PurchaseOutcome outcome) {
    gameObject()->SetActive(false);
    // Moved out and cleared before the call, so an answer that leads straight to another Ask does
    // not lose the new callback. A second tap finds it empty and only hides the sheet again.
    if (auto answer = std::move(_answer)) {
        _answer = nullptr;
        answer(outcome);
    }
}

// Keeps the store from waiting on a sheet that no longer exists. After a normal Answer the
// callback is empty and nothing more is sent.
void StoreOverlay::OnDestroy() {
    // A purchase still asked about when the window goes is cancelled.
    if (auto answer = std::move(_answer)) {
        _answer = nullptr;
        answer(platform::PurchaseOutcome::Cancelled);
    }
}

// Returns null without a canvas or in a headless run, and then registers no confirmer, so callers
// must accept a null result.
StoreOverlay* StoreOverlay::Install(Transform* canvas) {
    if (!canvas || Application::isHeadless()) return nullptr;
    GameObject* go = CreateUIObject("StoreOverlay", canvas);
    StoreOverlay* overlay = go->AddComponent<StoreOverlay>();
    overlay->Build();
    Ref<StoreOverlay> ref(overlay);
    platform::Store::Instance().SetConfirmer(
        [ref](const platform::StoreProduct& product, std::function<void(platform::PurchaseOutcome)> answer) {
            // The store can keep this confirmer longer than the overlay lives, so the reference is
            // tested on each request, and a missing overlay counts as a cancelled purchase.
            if (StoreOverlay* o = ref.get())
                o->Ask(product, std::move(answer));
            else
                answer(platform::PurchaseOutcome::Cancelled);
        });
    return overlay;
}

}  // namespace farm
