// The shop's view: opening on a panel, the home panel's layouts, the tab focus, the footer offset, and the
// refresh of every card's state (each frame while it shows).

#include <cmath>

#include "characters/PlayerController.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/time/Clock.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "monetization/IAPHandler.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

// Runs the shop screen behind one shared instance pointer, which Awake sets. Open selects a view
// by number (0 home, 1 hard currency, 2 soft currency, 3 skins), lays out the home cards when
// needed, and leaves the tab highlight to a routine that runs at the end of the frame. Refresh
// copies save and store state onto the cards, on enabling and on each Update. It also shows or
// hides some cards itself, so in Open it has to come after LoadLayout. _layoutIDLoaded holds the
// current panel, which lets Open and ChangePanel skip repeated work.
ShopPanel* ShopPanel::_instance = nullptr;

namespace {

void Show(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

void ShowCard(const Ref<ShopCard>& card, bool on) {
    if (card) card->gameObject()->SetActive(on);
}

// Replaces only the first "{0}" of the localized text: "+{0}%" with "25" gives "+25%". A text
// without the placeholder comes back unchanged, and without a localization manager the bare
// argument is returned.
std::string Format1(const std::string& key, const std::string& arg) {
    LocalizationManager* loc = LocalizationManager::Instance();
    if (!loc) return arg;
    std::string text = loc->Localize(key);
    if (size_t at = text.find("{0}"); at != std::string::npos) return text.replace(at, 3, arg);
    return text;
}

}  // namespace

// Copies the configured references and settings only. Members left out of this list, such as the
// loaded panel, the focus routine and the footer flag, start from their own defaults, so a copy
// does not believe it is already laid out. A new configurable field has to be added here as well.
ShopPanel::ShopPanel(const ShopPanel& other)
    : Component(other),
      NoInternetRoot(other.NoInternetRoot),
      TrialCard(other.TrialCard),
      StarterPackCard(other.StarterPackCard),
      UnlimitedPowerCard(other.UnlimitedPowerCard),
      FreeRainCard(other.FreeRainCard),
      CatCard(other.CatCard),
      DogCard(other.DogCard),
      BikeCard(other.BikeCard),
      HardCurrencyCards(other.HardCurrencyCards),
      SoftCurrencyCards(other.SoftCurrencyCards),
      ConfirmPurchase(other.ConfirmPurchase),
      BGFade(other.BGFade),
      ScrollView_Home(other.ScrollView_Home),
      ScrollView_HC(other.ScrollView_HC),
      ScrollView_SC(other.ScrollView_SC),
      BundleTimerText(other.BundleTimerText),
      HCBalanceText(other.HCBalanceText),
      FocusRoot(other.FocusRoot),
      Buttons(other.Buttons),
      FooterOffset(other.FooterOffset),
      FooterRT(other.FooterRT),
      Layouts(other.Layouts),
      HomeLayoutCards(other.HomeLayoutCards),
      LongCardsRoot(other.LongCardsRoot),
      SmallCardsRoot(other.SmallCardsRoot) {}

ShopPanel::~ShopPanel() {
    // The check matters when a second panel has already taken over the pointer in its Awake;
    // clearing it blindly would drop the live one.
    if (_instance == this) _instance = nullptr;
}

void ShopPanel::Awake() {
    _instance = this;
    // Layouts is not among the registered fields below, so an empty list is filled with a single
    // layout made from HomeLayoutCards.
    if (Layouts.empty() && !HomeLayoutCards.empty()) Layouts.push_back({HomeLayoutCards});
    // The tab buttons open their panels.
    for (size_t i = 0; i < Buttons.size(); ++i) {
        // Each entry is the tab's image, while the clickable button sits on its parent. The
        // position in Buttons is used as the panel number, so the order of that list must match
        // the numbers Open understands.
        Image* tab = Buttons[i].get();
        if (!tab || !tab->transform()->parent()) continue;
        if (engine::Button* b = tab->transform()->parent()->gameObject()->GetComponent<engine::Button>()) {
            Ref<ShopPanel> self(this);
            int panel = static_cast<int>(i);
            b->onClick.AddListener([self, panel] {
                if (ShopPanel* s = self.get()) s->ChangePanel(panel);
            });
        }
    }
}

void ShopPanel::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// Wraps any index into 0..count-1, or gives -1 when there is nothing to choose from. The unsigned
// cast keeps negative input in range: 5 of 3 layouts gives 2, and -1 becomes 4294967295, which
// gives 3 for a count of 4 and 0 for a count of 3. The caller must rule out an empty list before
// using the result as a subscript.
int ShopPanel::LayoutFor(int shopLayoutIndex, int count) {
    if (count <= 0) return -1;
    return static_cast<int>(static_cast<uint32_t>(shopLayoutIndex) % static_cast<uint32_t>(count));
}

void ShopPanel::Open(int panelIndex, HumanController* skinOwner) {
    IsOpened = true;
    // Kept so that a later tab change to the skin panel can pass the same owner on, since
    // ChangePanel receives only a number.
    _skinOwner = skinOwner;
    gameObject()->SetActive(true);
    // Hides a confirmation left open from before without running its callback, so nothing is
    // bought by switching panels.
    if (ConfirmPurchase) ConfirmPurchase->gameObject()->SetActive(false);
    GameController* gc = GameController::Instance();
    if (gc && gc->Player) gc->Player->FreezePlayer(false);
    Show(ScrollView_Home, panelIndex == 0);
    Show(ScrollView_HC, panelIndex == 1);
    Show(ScrollView_SC, panelIndex == 2);
    Show(BGFade, panelIndex < 3);
    UIController* ui = UIController::Instance();
    if (panelIndex == 1 || panelIndex == 2) {
        if (ui) ui->CloseSkinScreen();
        Refresh();
    } else if (panelIndex == 3) {
        if (ui) ui->OpenSkinScreen(skinOwner);
    } else {
        if (ui) ui->CloseSkinScreen();
        // The home layout is already in place when the last panel was also home, and the tabs and
        // footer were then set by that earlier call, so everything below is skipped.
        if (Layouts.empty() || _layoutIDLoaded == 0) return;
        LoadLayout(Layouts[static_cast<size_t>(LayoutFor(gc ? gc->ShopLayoutIndex : 0, static_cast<int>(Layouts.size())))]);
        // LoadLayout switches cards on and off purely from the list; this call then corrects the
        // starter, trial and bike cards, whose visibility depends on the game settings and the
        // save.
        Refresh();
    }
    _layoutIDLoaded = panelIndex;
    // Stops a focus change still waiting from an earlier Open, which could otherwise highlight the
    // previous tab after this one.
    _focusRoutine.Stop();
    // The panel and index are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, while captures would live in this temporary lambda, which is gone by the
    // time the routine resumes.
    _focusRoutine = Routines::Start(this, [](ShopPanel* shop, int panel) -> Routine {
        co_await WaitForEndOfFrame();
        shop->ApplyTabFocus(panel);
    }(this, panelIndex));
    // Done once per panel object because the offset is added to the current position. With y at 40
    // and an offset of 20 the footer goes to 60; without the flag the next opening would move it
    // to 80.
    if (!_offsetted && FooterRT) {
        _offsetted = true;
        Vector2 p = FooterRT->anchoredPosition();
        FooterRT->SetAnchoredPosition3D({0, p.y + FooterOffset, 0});
    }
}

// Moves the focus marker to the selected tab's parent and restyles all the tabs, so the one
// selected before is reset in the same pass. An index outside Buttons changes nothing. The marker
// is given a local position, so it must share a parent with the tab buttons to line up.
void ShopPanel::ApplyTabFocus(int panelIndex) {
    if (panelIndex < 0 || static_cast<size_t>(panelIndex) >= Buttons.size()) return;
    Image* selected = Buttons[static_cast<size_t>(panelIndex)].get();
    if (FocusRoot && selected && selected->transform()->parent())
        FocusRoot->SetLocalPosition(selected->transform()->parent()->localPosition());
    for (size_t i = 0; i < Buttons.size(); ++i) {
        Image* tab = Buttons[i].get();
        if (!tab) continue;
        bool on = static_cast<int>(i) == panelIndex;
        tab->SetColor(on ? Color::white() : Color(0.8f, 0.8f, 0.8f, 1));
        RectTransform* rt = RectTransform::Of(tab->transform());
        rt->SetSizeDelta(on ? Vector2(170, 170) : Vector2(110, 110));
        rt->SetAnchoredPosition3D(on ? Vector3(0, 25, 0) : Vector3(0, 0, 0));
    }
}

// Asking for the panel already loaded does nothing, so tapping the current tab does not rebuild
// it.
void ShopPanel::ChangePanel(int panelIndex) {
    if (panelIndex != _layoutIDLoaded) Open(panelIndex, _skinOwner);
}

// Leaves _layoutIDLoaded as it was, which is what lets a reopening on the same home panel keep its
// cards.
void ShopPanel::Close() {
    IsOpened = false;
    gameObject()->SetActive(false);
    if (UIController* ui = UIController::Instance()) ui->CloseSkinScreen();
    GameController* gc = GameController::Instance();
    if (gc && gc->Player) {
        gc->Player->UnFreeze();
        gc->Player->SetBikeState(gc->Player->GetBikePreviousState());
    }
}

// Hides the cards first, inactive ones included in the search, then shows those the layout lists,
// in list order. Null entries are skipped and use up no place.
void ShopPanel::LoadLayout(Layout& layout) {
    ++_layoutLoads;
    // The home panel's cards (the packs of panel 1 keep their places).
    for (ShopCard* card : GetComponentsInChildren<ShopCard>(true))
        if (!ScrollView_HC || !card->transform()->IsChildOf(ScrollView_HC->transform()))
            card->gameObject()->SetActive(false);
    int longPlaced = 0, smallPlaced = 0;
    for (auto& ref : layout.shopCards) {
        ShopCard* card = ref.get();
        if (!card) continue;
        card->gameObject()->SetActive(true);
        // Long and small cards are counted separately, because a sibling index counts within a
        // card's own parent. A list of long, small, small, long gets the indices 0, 0, 1, 1.
        card->transform()->SetSiblingIndex(card->LongCard ? longPlaced++ : smallPlaced++);
    }
}

void ShopPanel::StartAsyncRoot() {
    if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(true);
}

void ShopPanel::OnEnable() {
    Refresh();
    FarmSave* save = GameController::GameSave();
    AnalyticsManager* a = AnalyticsManager::Instance();
    // The saved flag limits the first-opening event, which carries the play time, to one per save;
    // the general event below is sent on each enabling.
    if (save && !save->ShopOpened) {
        if (a) a->TrackDesignEvent("Shop:OpenedFirst", static_cast<float>(save->PlayTime));
        save->ShopOpened = true;
    }
    if (a) a->TrackDesignEvent("Shop:Opened", 0);
}

void ShopPanel::Update() { Refresh(); }

void ShopPanel::Refresh() {
    bool offline = Application::internetReachability() == Application::NetworkReachability::NotReachable;
    Show(NoInternetRoot, offline);
    // While offline the cards keep the state of the last refresh, under the no-internet notice.
    if (offline) return;
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save) return;
    platform::Store& store = platform::Store::Instance();

    if (ShopCard* up = UnlimitedPowerCard.get()) {
        int choice = gc->UnlimitedPowerIAPChoice;
        std::string id = UNLIMITED_POWER_SKU;
        // Choices 1 to 3 append their digit to the base product id, so 2 asks for the id ending in
        // "2"; any other value uses the plain id.
        if (choice >= 1 && choice <= 3) id += std::to_string(choice);
        up->PBHelper->SetProductId(id);
        const platform::StoreProduct* p = store.GetProduct(id);
        // The product is copied into the helper, and cleared when the store does not know the id,
        // so no details of a former choice remain.
        up->PBHelper->Product = p ? std::optional<platform::StoreProduct>(*p) : std::nullopt;
        if (up->PriceText) up->PriceText->SetText(TrelliskExtensionMethods::CorrectPriceString(p));
    }
    // The starter pack and the trial card exclude each other: each branch shows one and hides the
    // other.
    if (gc->UseStarterPack && save->IsStarterPackAvailable()) {
        ShowCard(StarterPackCard, true);
        ShowCard(TrialCard, false);
        GenericSaveBase* doc = gc->GetSave();
        // Seconds since installation, subtracted below from the offer's length. With 48 hours on
        // offer and 47 gone, 172800 - 169200 leaves 3600. Without a save document the full length
        // is shown.
        double since = doc ? (Clock::UtcNow() - doc->InstallTime).TotalSeconds() : 0;
        LocalizationManager* loc = LocalizationManager::Instance();
        if (StarterPackCard)
            StarterPackCard->Refresh(static_cast<float>(gc->StarterPackAvailabilityHours * 3600.0 - since),
                                     loc ? loc->Localize("TimeLeftFormat") : "{0}");
    } else {
        ShowCard(StarterPackCard, false);
        ShowCard(TrialCard, true);
        if (TrialCard) TrialCard->Refresh(save->IsTrialActive(), static_cast<float>(save->TrialPackRemainingSeconds));
    }
    // -1 is the time passed when a card has no countdown to show.
    if (UnlimitedPowerCard) UnlimitedPowerCard->Refresh(save->UnlimitedPower, -1.0f);
    if (FreeRainCard) FreeRainCard->Refresh(save->FreeRain, -1.0f);
    auto pet = [save](ShopCard* card, const char* id) {
        if (!card) return;
        // A running trial is tested before ownership, so the card gets its countdown; only without
        // one does HasPet decide.
        if (save->IsAnimalTrialActive(id)) {
            AnimalTrialSave* trial = save->GetAnimalTrial(id);
            card->Refresh(true, trial ? static_cast<float>(trial->AnimalTrialRemainingSeconds) : -1.0f);
        } else {
            card->Refresh(save->HasPet(id), -1.0f);
        }
    };
    pet(CatCard.get(), "Cat");
    pet(DogCard.get(), "Dog");
    if (CatCard && CatCard->TitleText)
        CatCard->TitleText->SetText(Format1("CatBonusMsg", std::to_string(static_cast<int>(std::round((gc->CatCoinMultiplier - 1) * 100)))));
    if (DogCard && DogCard->TitleText)
        DogCard->TitleText->SetText(Format1("DogBonusMsg", std::to_string(static_cast<int>(std::round((gc->DogBarnMultiplier - 1) * 100)))));
    if (ShopCard* bike = BikeCard.get()) {
        if (save->IsBikeTrialActive())
            bike->Refresh(true, static_cast<float>(save->BikeTrialRemainingSeconds));
        else
            bike->Refresh(save->VIPSubscription || save->HasBike(), -1.0f);
        // Set on each refresh, so the game setting overrides whatever LoadLayout chose for this
        // card.
        bike->gameObject()->SetActive(gc->UseBikeIAP);
    }
    if (BundleTimerText) {
        char hours[32];
        // %g drops trailing zeros: 24 prints as "24" and 1.5 as "1.5".
        std::snprintf(hours, sizeof hours, "%g", static_cast<double>(gc->TrialPackDurationHours));
        BundleTimerText->SetText(Format1("ForXHours", hours));
    }
    if (HCBalanceText) HCBalanceText->SetText(std::to_string(save->HCBalance));
}

namespace {
const auto SHOP_PANEL = reflect::Class<ShopPanel>("ShopPanel")
                            .Base<Component>()
                            .Field("NoInternetRoot", &ShopPanel::NoInternetRoot)
                            .Field("TrialCard", &ShopPanel::TrialCard)
                            .Field("StarterPackCard", &ShopPanel::StarterPackCard)
                            .Field("UnlimitedPowerCard", &ShopPanel::UnlimitedPowerCard)
                            .Field("FreeRainCard", &ShopPanel::FreeRainCard)
                            .Field("CatCard", &ShopPanel::CatCard)
                            .Field("DogCard", &ShopPanel::DogCard)
                            .Field("BikeCard", &ShopPanel::BikeCard)
                            .Field("HardCurrencyCards", &ShopPanel::HardCurrencyCards)
                            .Field("SoftCurrencyCards", &ShopPanel::SoftCurrencyCards)
                            .Field("ConfirmPurchase", &ShopPanel::ConfirmPurchase)
                            .Field("BGFade", &ShopPanel::BGFade)
                            .Field("ScrollView_Home", &ShopPanel::ScrollView_Home)
                            .Field("ScrollView_HC", &ShopPanel::ScrollView_HC)
                            .Field("ScrollView_SC", &ShopPanel::ScrollView_SC)
                            .Field("BundleTimerText", &ShopPanel::BundleTimerText)
                            .Field("HCBalanceText", &ShopPanel::HCBalanceText)
                            .Field("FocusRoot", &ShopPanel::FocusRoot)
                            .Field("Buttons", &ShopPanel::Buttons)
                            .Field("FooterOffset", &ShopPanel::FooterOffset)
                            .Field("FooterRT", &ShopPanel::FooterRT)
                            .Field("HomeLayoutCards", &ShopPanel::HomeLayoutCards);
}  // namespace

}  // namespace farm
