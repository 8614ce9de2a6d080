#pragma once
// The shop: a full-screen view of the HUD with four panels (0 the offers, 1 the hard-currency packs, 2 money
// bought with hard currency, 3 the skins), its offer cards sold for real money (ShopCard), and the
// soft-currency cards paid in hard currency (HCCard, HCButton, PopUpConfirmPurchase).
//
// Sources: ShopPanel.cpp (opening, panels, layouts, tabs, the per-frame refresh), ShopCard.cpp (the cards),
// ShopSoftCurrency.cpp (the soft-currency cards, the hard-currency button and the confirmation).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "framework/HugeNumber.h"
#include "platform/Store.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Sprite;
class Text;
}  // namespace engine

namespace farm {

class CustomButton;
class HumanController;

// The tracking every purchase made or failed sends: the log line, "IAP:<id>:Purchased" or ":Failed", the
// attribution event and the social SDK's purchase.
void TrackPurchaseMade(const platform::StoreProduct& product, const std::string& attributionEvent);
void TrackPurchaseFailed(const std::string& productId);

// An offer sold for real money.
class ShopCard : public engine::Component {
public:
    ENGINE_COMPONENT(ShopCard)
    ShopCard();
    ShopCard(const ShopCard& other);

    bool LongCard = false;
    // The card's product id (both store ids of its product button).
    std::string ProductId;
    std::shared_ptr<platform::ProductButton> PBHelper;
    engine::Ref<engine::GameObject> PriceButton;
    engine::Ref<engine::Text> PriceText;
    engine::Ref<engine::GameObject> CheckedButton, CheckIcon;
    engine::Ref<engine::Text> TimerText, TitleText, LimitedOfferTimer;
    engine::Ref<engine::Button> Button;
    std::string RibbonMessage;
    engine::Ref<engine::GameObject> RibonRoot;
    engine::Ref<engine::Text> RibbonText;
    std::string _fakePrice;
    bool UseFakePrice = true;
    engine::Ref<engine::GameObject> FakePriceRoot;
    engine::Ref<engine::Text> FakePriceText;
    int Value = 0, TheoricalValue = 0;

    void Awake() override;
    void OnEnable() override;
    // Limited-offer view: the timer "hh:mm:ss" inside `optionalFormat` ("{0}" where the time goes).
    void Refresh(float limitedSecondsRemaining, const std::string& optionalFormat);
    // Owned-state view: the price while not owned, the check or the time left once owned.
    void Refresh(bool purchased, float secondsRemaining);
    void OnProductFetched(const platform::StoreProduct& product);
    void RefreshPriceText();
    void OnPurchaseSucceeded(const platform::StoreProduct& product);
    void OnPurchaseFailed();
    // The price button: starts the purchase of the card's product.
    void OnPriceClicked();

    // "hh:mm:ss" of whole seconds (truncated), hours unbounded.
    static std::string LimitedTimeText(float seconds);
    // "hh:mm:ss" of the seconds rounded up; the hours of the day only, as a time span shows them.
    static std::string OwnedTimeText(float seconds);

private:
    void RefreshRibbonAndFakePrice();
    bool _wired = false;
};

// The hard-currency price button of a soft-currency card (and of the pet and bike rentals).
class HCButton : public engine::Component {
public:
    ENGINE_COMPONENT(HCButton)
    engine::Ref<engine::Text> PriceText;
    engine::Ref<engine::Image> ButtonBG;
    std::shared_ptr<engine::Sprite> ActiveSprite, UnactiveSprite;

    void Awake() override;
    void Init(int price, std::function<void()> callback);
    void OnClick();
    bool IsClickable() const { return _clickable; }

private:
    std::function<void()> _callback;
    int _price = 0;
    bool _clickable = false;
    bool _bound = false;
};

// Asks before hard currency is spent on money.
class PopUpConfirmPurchase : public engine::Component {
public:
    ENGINE_COMPONENT(PopUpConfirmPurchase)
    using ConfirmPurchaseCallback = std::function<void(bool accepted)>;
    engine::Ref<engine::Text> HCText, SCText;
    engine::Ref<engine::Image> Icon;
    engine::Ref<CustomButton> DeclineButton, AcceptButton;

    void Start() override;
    void Open(int HC, const HugeNumber& SC, std::shared_ptr<engine::Sprite> sprite, ConfirmPurchaseCallback callback);
    void Accept();
    void Decline();

private:
    ConfirmPurchaseCallback _callback;
};

// Money worth some minutes of the farm's income, for hard currency.
class HCCard : public engine::Component {
public:
    ENGINE_COMPONENT(HCCard)
    int HCValue = 0;
    float SCGainMin = 0;
    engine::Ref<engine::Image> Picto;
    engine::Ref<engine::Text> ValueText;
    std::string RibbonMessage;
    engine::Ref<engine::Text> RibbonText;
    engine::Ref<engine::GameObject> RibonRoot;
    engine::Ref<HCButton> Button;
    engine::Ref<engine::GameObject> CoinDrop;
    HugeNumber _gain;
    bool _triggeredSellHaptics = false;

    void OnEnable() override;
    void OnClick();
    // The answer of the confirmation.
    void OnConfirmed(bool accepted);
    // The decorative pickups thrown around the farmer by a purchase.
    static constexpr int PICKUPS = 70;

private:
    void ThrowPickup();
};

class ShopPanel : public engine::Component {
public:
    ENGINE_COMPONENT(ShopPanel)
    ShopPanel() = default;
    ShopPanel(const ShopPanel& other);
    ~ShopPanel() override;

    struct Layout {
        std::vector<engine::Ref<ShopCard>> shopCards;
        engine::Ref<ShopCard>& operator[](int i) { return shopCards.at(static_cast<size_t>(i)); }
        int Count() const { return static_cast<int>(shopCards.size()); }
    };

    static constexpr const char* UNLIMITED_POWER_SKU = "com.quorvane.orchavell.unlimitedpower";
    static constexpr int REGULAR_SHOPCARD_HEIGHT = 430, GRID_VERTICAL_SPACING = 40, LONG_SHOPCARD_WIDTH = 870;

    engine::Ref<engine::GameObject> NoInternetRoot;
    engine::Ref<ShopCard> TrialCard, StarterPackCard, UnlimitedPowerCard, FreeRainCard, CatCard, DogCard, BikeCard;
    std::vector<engine::Ref<ShopCard>> HardCurrencyCards;
    std::vector<engine::Ref<HCCard>> SoftCurrencyCards;
    engine::Ref<PopUpConfirmPurchase> ConfirmPurchase;
    engine::Ref<engine::GameObject> BGFade, ScrollView_Home, ScrollView_HC, ScrollView_SC;
    engine::Ref<engine::Text> BundleTimerText, HCBalanceText;
    engine::Ref<engine::RectTransform> FocusRoot;
    std::vector<engine::Ref<engine::Image>> Buttons;
    float FooterOffset = 0;
    engine::Ref<engine::RectTransform> FooterRT;
    std::vector<Layout> Layouts;
    // The home panel's cards, in the order of the single layout the scene gives (Layouts is made of it).
    std::vector<engine::Ref<ShopCard>> HomeLayoutCards;
    // The home panel's grid holders of the long and the small cards.
    engine::Ref<engine::Transform> LongCardsRoot, SmallCardsRoot;
    bool IsOpened = false;

    static ShopPanel* Instance() { return _instance; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    void Open(int panelIndex, HumanController* skinOwner);
    void ChangePanel(int panelIndex);
    void Close();
    void Refresh();
    void StartAsyncRoot();
    int LoadedPanel() const { return _layoutIDLoaded; }
    int LayoutLoads() const { return _layoutLoads; }
    // The layout a ShopLayoutIndex gives among `count` layouts (the index read as unsigned).
    static int LayoutFor(int shopLayoutIndex, int count);
    // A tab's look: the selected one big and white, the others small and grey.
    void ApplyTabFocus(int panelIndex);

private:
    void LoadLayout(Layout& layout);
    static ShopPanel* _instance;
    int _layoutIDLoaded = -1;
    HumanController* _skinOwner = nullptr;
    bool _offsetted = false;
    int _layoutLoads = 0;
    engine::RoutineHandle _focusRoutine;
};

}  // namespace farm
