/*
 * Turns purchases reported by the platform store into goods in the farm save. Awake fills the
 * product list, loads the catalogue and takes the store's report callback; Update ticks the store
 * and asks once for a restore when the session is ready. OnPurchaseReported separates restored
 * purchases from fresh ones and hands both to ValidatePurchase, which grants the goods and plays
 * the thanks. A fresh transaction is marked in the save before its goods are granted, and finished
 * with the store after saving. The component also links the shop cards to their purchase events
 * and formats prices by currency.
 */
#include "monetization/IAPHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "characters/PlayerController.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Culture.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "monetization/AdsManager.h"
#include "monetization/Offers.h"
#include "monetization/Shop.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

IAPHandler* IAPHandler::_instance = nullptr;

namespace {

// Put before every suffix below, so a record's Name is the full store id, the form that reported
// ids are compared with after StripIos.
const std::string STEM = "com.quorvane.orchavell.";

// The picture is left null here; Awake fills it from the sprite resources.
ProductData Record(const std::string& suffix, const std::string& tracking, const std::string&) {
    return {STEM + suffix, tracking, nullptr};
}

// Null when the picture is absent, in which case the thanks gets none. The returned pointer shares
// ownership with the resource's owner while pointing at the sprite, so releasing it never deletes
// the sprite on its own.
std::shared_ptr<Sprite> Icon(const std::string& name) {
    std::string path = "Sprites/Shop/" + name;
    if (!Resources::Exists(path, reflect::TypeOf<Sprite>())) return nullptr;
    Sprite* sprite = Resources::Load<Sprite>(path);
    if (!sprite) return nullptr;
    return std::shared_ptr<Sprite>(Resources::SharedOwner(path, reflect::TypeOf<Sprite>()), sprite);
}

// The cast to unsigned char is required: toupper is undefined for negative char values.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Null when there is no UI or it holds no such part, so every caller tests the result.
template <class T> T* HudPart() {
    UIController* ui = UIController::Instance();
    return ui ? ui->GetComponentInChildren<T>(true) : nullptr;
}

void PlaySound(const char* name, float volume) {
    if (FarmSoundManager* s = FarmSoundManager::Instance()) s->PlayOnce(name, false, volume);
}

// The farmer on the bike at the end of the frame, and that state kept.
void MountBikeAtEndOfFrame() {
    // The controller is looked up inside the callback, since it runs after the caller has returned
    // and the farm may have gone by then.
    Tweens::DelayedCall(0, [] {
        GameController* gc = GameController::Instance();
        if (!gc || !gc->Player) return;
        gc->Player->SetBikeState(true);
        gc->Player->SaveBikeState();
    });
}

}  // namespace

// ---- catalogue ----

IAPHandler::IAPHandler() {
    // The scene's records: every product's id, its analytics name and the picture of its thanks.
    UnlimitedPowerProduct = Record("unlimitedpower", "UnlimitedPower", "Bolt");
    // The numbered variants are separate store ids for the same goods: ValidatePurchase treats all
    // four alike and shows the first one's picture.
    UnlimitedPowerProduct1 = Record("unlimitedpower1", "UnlimitedPower1", "Bolt");
    UnlimitedPowerProduct2 = Record("unlimitedpower2", "UnlimitedPower2", "Bolt");
    UnlimitedPowerProduct3 = Record("unlimitedpower3", "UnlimitedPower3", "Bolt");
    FreeRainProduct = Record("freerain", "FreeRain", "Rain");
    CatProduct = Record("cat", "Cat", "Cat");
    DogProduct = Record("dog", "Dog", "Dog");
    TrialProduct = Record("trialpack", "TrialPack", "Bundle");
    BundleProduct = Record("bundle", "Bundle", "Bundle");
    WeeklySubsciption = Record("vipweekly", "VIPWeekly", "Crown");
    MonthlySubsciption = Record("vipmonthly", "VIPMonthly", "Crown");
    YearlySubsciption = Record("vipyearly", "VIPYearly", "Crown");
    PiggyBankProduct = Record("piggybank", "PiggyBank", "Piggy");
    StarterPack = Record("starterpack", "StarterPack", "Gift");
    BikeProduct = Record("bike", "Bike", "Bike");
    HC1Product = Record("hcpack1", "HCPack1", "GemPack1");
    HC2Product = Record("hcpack2", "HCPack2", "GemPack2");
    HC3Product = Record("hcpack3", "HCPack3", "GemPack3");
    HC4Product = Record("hcpack4", "HCPack4", "GemPack4");
    HC5Product = Record("hcpack5", "HCPack5", "GemPack5");
    HC6Product = Record("hcpack6", "HCPack6", "GemPack6");
}

IAPHandler::~IAPHandler() {
    if (_instance == this) _instance = nullptr;
}

// Searches the scene when no instance is set, so it also works before Awake has run. The result is
// null when the scene has no handler.
IAPHandler* IAPHandler::Instance() {
    if (!_instance) _instance = GameObject::FindObjectOfType<IAPHandler>();
    return _instance;
}

void IAPHandler::Awake() {
    _instance = this;
    // These point at the handler's own members, so the list is valid only as long as this object.
    // GetProductTrackingName searches it.
    _allProducts = {&UnlimitedPowerProduct, &UnlimitedPowerProduct1, &UnlimitedPowerProduct2, &UnlimitedPowerProduct3,
                    &FreeRainProduct,       &CatProduct,             &DogProduct,             &TrialProduct,
                    &WeeklySubsciption,     &MonthlySubsciption,     &YearlySubsciption,      &StarterPack,
                    &BikeProduct,           &HC1Product,             &HC2Product,             &HC3Product,
                    &HC4Product,            &HC5Product,             &HC6Product};
    // Pictures of the thanks, where the scene gives none.
    const std::pair<ProductData*, const char*> pictures[] = {
        {&UnlimitedPowerProduct, "Bolt"}, {&FreeRainProduct, "Rain"},     {&CatProduct, "Cat"},
        {&DogProduct, "Dog"},             {&TrialProduct, "Bundle"},      {&BundleProduct, "Bundle"},
        {&WeeklySubsciption, "Crown"},    {&PiggyBankProduct, "Piggy"},   {&StarterPack, "Gift"},
        {&BikeProduct, "Bike"},           {&HC1Product, "GemPack1"},      {&HC2Product, "GemPack2"},
        {&HC3Product, "GemPack3"},        {&HC4Product, "GemPack4"},      {&HC5Product, "GemPack5"},
        {&HC6Product, "GemPack6"}};
    // A picture that is already set is kept. Products that share goods need only one entry: all
    // three subscriptions show the weekly record's picture, and the bundle shows the trial's.
    for (auto& [record, name] : pictures)
        if (!record->Picto) record->Picto = Icon(name);
    platform::Store& store = platform::Store::Instance();
    // The store is shared and may already hold its products, for instance when a second handler
    // wakes; the catalogue is then not loaded again.
    if (store.ProductIds().empty()) {
        std::string currency = RegionCurrencyCode(CultureInfo::Current());
        // The region's currency is the default; a non-empty FARM_STORE_CURRENCY replaces it,
        // upper-cased, so "eur" becomes "EUR".
        if (const char* forced = std::getenv("FARM_STORE_CURRENCY"); forced && *forced) currency = Upper(forced);
        if (TextAsset* catalogue = Resources::Load<TextAsset>(platform::Store::CATALOGUE_RESOURCE))
            store.LoadCatalogue(catalogue->text, currency);
        else
            Log::Error("[Store] no product catalogue in the resources; the shop shows no prices");
    }
    // The callback goes through Instance() instead of capturing this, so a report reaches
    // whichever handler is current. OnDestroy takes the callback off again.
    store.OnPurchaseReported = [](const platform::PurchaseReport& report) {
        if (IAPHandler* handler = Instance()) handler->OnPurchaseReported(report);
    };
}

void IAPHandler::Start() { WireShopCards(); }

void IAPHandler::Update() {
    platform::Store& store = platform::Store::Instance();
    // Real time is used because the game's time scale is 0 during an ad, and the store must keep
    // running then.
    store.Tick(Time::realtimeSinceStartupAsDouble());
    // Start may come before the shop panel exists, so the wiring is tried again each frame until
    // it succeeds.
    if (!_wired) WireShopCards();
    // The restore waits for the session because OnPurchaseReported can grant nothing without the
    // controller and the save. The flag is set before the call, so the request is made once per
    // handler.
    if (!_restored && GameController::IsSessionReady()) {
        _restored = true;
        store.RestorePurchases();
    }
}

void IAPHandler::OnDestroy() {
    platform::Store& store = platform::Store::Instance();
    store.OnPurchaseReported = nullptr;
    if (_instance == this) _instance = nullptr;
}

void IAPHandler::WireShopCards() {
    ShopPanel* shop = HudPart<ShopPanel>();
    if (!shop || _wired) return;
    // Set once the panel is found: wiring again would append a second set of listeners, and each
    // answer of the store would be handled twice. The cards must therefore already be on the panel
    // at that moment.
    _wired = true;
    std::vector<ShopCard*> cards;
    for (auto* ref : {&shop->TrialCard, &shop->StarterPackCard, &shop->UnlimitedPowerCard, &shop->FreeRainCard,
                      &shop->CatCard, &shop->DogCard, &shop->BikeCard})
        if (ShopCard* c = ref->get()) cards.push_back(c);
    for (auto& ref : shop->HardCurrencyCards)
        if (ShopCard* c = ref.get()) cards.push_back(c);
    for (ShopCard* card : cards) WireCard(card);
}

void IAPHandler::WireCard(ShopCard* card) {
    if (!card) return;
    // The listeners keep a Ref instead of the bare pointer, since the store may answer after the
    // card is destroyed.
    Ref<ShopCard> self(card);
    card->PBHelper->ProductFetched.push_back([self](const platform::StoreProduct& p) {
        if (ShopCard* c = self.get()) c->OnProductFetched(p);
    });
    card->PBHelper->PurchaseSucceeded.push_back([self](const platform::StoreProduct& p) {
        if (ShopCard* c = self.get()) c->OnPurchaseSucceeded(p);
    });
    // The busy overlay goes and the card's failure is tracked when the store answers no.
    card->PBHelper->PurchaseFailed.push_back([self](const std::string&, const platform::StoreProduct*) {
        if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(false);
        if (ShopCard* c = self.get()) c->OnPurchaseFailed();
    });
}

// Removes every "ios" from the id, wherever it stands, so "piggybankios" becomes "piggybank".
// Record names are not stripped, so a new product id must not contain these letters or it would
// never match.
std::string IAPHandler::StripIos(std::string id) {
    for (size_t at; (at = id.find("ios")) != std::string::npos;) id.erase(at, 3);
    return id;
}

// An id outside _allProducts is logged as an error and tracked as "N/A".
std::string IAPHandler::GetProductTrackingName(const platform::StoreProduct& product) const {
    std::string id = StripIos(product.id);
    for (const ProductData* p : _allProducts)
        if (p->Name == id) return p->TrackingName;
    Log::Error(id + " not in _allProducts");
    return "N/A";
}

void IAPHandler::OnPurchaseReported(const platform::PurchaseReport& report) {
    UIController* ui = UIController::Instance();
    // Hidden before any early return, so the busy overlay goes away whatever becomes of the
    // report.
    if (ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(false);
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save) {
        // Reported again at the next start, when the save is there.
        Log::Warning("[Store] a purchase reported before the farm is up waits for the next start");
        return;
    }
    platform::Store& store = platform::Store::Instance();
    std::string id = StripIos(report.productId);
    // Restored reports rely on the save's own flags instead of the transaction list. Gem packs,
    // the trial, the bundle and the piggy bank fall through to true, so they are never given a
    // second time. A monthly subscription reported to a save without VIP is granted.
    if (report.restored) {
        // Something bought before: given again only when this save lacks it (a new install).
        bool owned = (id == WeeklySubsciption.Name || id == MonthlySubsciption.Name || id == YearlySubsciption.Name)
                         ? save->VIPSubscription
                     : id == FreeRainProduct.Name ? save->FreeRain
                     : (id == UnlimitedPowerProduct.Name || id == UnlimitedPowerProduct1.Name ||
                        id == UnlimitedPowerProduct2.Name || id == UnlimitedPowerProduct3.Name)
                         ? save->UnlimitedPower
                     : id == CatProduct.Name        ? save->HasPet("Cat")
                     : id == DogProduct.Name        ? save->HasPet("Dog")
                     : id == StarterPack.Name       ? save->BoughtStarterPack
                     : id == BikeProduct.Name       ? save->HasBikeIAP
                                                    : true;
        if (owned) return;
        Log::Message("[Store] restoring " + id);
        ValidatePurchase(report.productId, true);
        // With fromStart true, ValidatePurchase leaves the final save to its caller.
        gc->SaveGame();
        return;
    }
    auto& granted = save->GrantedPurchases;
    // A transaction can come back if the game stopped after saving but before finishing it. It is
    // then only finished, without giving the goods again.
    if (std::find(granted.begin(), granted.end(), report.transactionId) != granted.end()) {
        Log::Message("[Store] purchase " + report.transactionId + " was granted already");
        store.FinishTransaction(report.transactionId);
        return;
    }
    // Marked before the goods are granted, because ValidatePurchase saves the game itself and the
    // mark has to be in that save.
    granted.push_back(report.transactionId);
    // The goods and the transaction's mark are written together; the receipt closes only once they are.
    if (!ValidatePurchase(report.productId, false)) gc->SaveGame();
    store.FinishTransaction(report.transactionId);
}

// ---- goods ----

void IAPHandler::DoNotShowBanner() {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    // The save keeps the banner off for later sessions; UseBanners below does so for the running
    // one.
    if (save) save->ShowBanner = false;
    if (gc) gc->SaveGame();
    AdsManager* ads = AdsManager::Instance();
    if (ads) ads->StopBanner();
    // StopBanner changes no setting, so this must be cleared before RefreshBannerDisplay, which
    // shows the banner only while banners are on.
    if (GameManagerBase* base = GameManagerBase::Instance()) base->UseBanners = false;
    if (ads) ads->RefreshBannerDisplay();
}

void IAPHandler::ApplyFreeRain() {
    // Set before DoNotShowBanner, whose save then includes the flag.
    if (FarmSave* save = GameController::GameSave()) save->FreeRain = true;
    DoNotShowBanner();
}

void IAPHandler::ApplyUnlimitedPower() {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    if (save) {
        save->UnlimitedPower = true;
        save->IncreaseGIPlacementTriggers("Field");
    }
    // Without a player only the saved flag and the placement trigger change.
    if (gc && gc->Player) gc->Player->EnableSuperFarmer(true, true);
    DoNotShowBanner();
}

void IAPHandler::ApplyVIP() {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    if (!save || !gc) return;
    save->VIPSubscription = true;
    gc->SaveGame();
    gc->UnlockPet("Parrot");
    // A player who has hidden the pets keeps them hidden: the parrot is unlocked but not put on. A
    // bought cat or dog, by contrast, turns the display back on.
    if (save->SeePets) {
        save->FlyingPet = "Parrot";
        gc->SetFlyingPet("Parrot");
    }
    gc->ApplyBigBarns(true);
    if (VIPPopUp* vip = HudPart<VIPPopUp>(); vip && vip->IsOpened()) vip->OnCloseButtonClicked();
    if (ButtonBike* bike = HudPart<ButtonBike>()) bike->RefreshVisual();
    DoNotShowBanner();
}

// Grants the goods of one product and returns whether the id was known. With fromStart true, the
// closing save, the cloud save and the thanks popup are skipped, and any effect plays at once.
bool IAPHandler::ValidatePurchase(const std::string& rawName, bool fromStart) {
    const std::string name = StripIos(rawName);
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save || name.empty()) return false;
    auto is = [&name](const ProductData& p) { return !p.Name.empty() && p.Name == name; };
    // The bought pet walks beside the farmer at once; hidden pets are shown again with it.
    auto pet = [save, gc](const char* id, bool slot1) {
        gc->UnlockPet(id);
        (slot1 ? save->Pet1 : save->Pet2) = id;
        // The save's slot is already written at this point. Hidden pets are switched on as a
        // whole; otherwise only the slot that changed is set. The cat uses slot 1 and the dog slot
        // 2, so both can be out together.
        if (!save->SeePets)
            gc->SetSeePets(true);
        else if (slot1)
            gc->SetPet1(id, false);
        else
            gc->SetPet2(id, false);
    };
    auto superFarmerShow = [] {
        GameController* c = GameController::Instance();
        if (c && c->Player) c->Player->EnableSuperFarmer(true, true);
    };
    // Everything the product gives is granted here; `show` is what the thanks plays when it closes.
    std::function<void()> show;
    const ProductData* picture = nullptr;
    const std::vector<ProductData*> hc = {&HC1Product, &HC2Product, &HC3Product, &HC4Product, &HC5Product, &HC6Product};
    // The position in hc is also the index into HCPackValue, so the two must keep the same order
    // and length.
    auto pack = std::find_if(hc.begin(), hc.end(), [&](ProductData* p) { return is(*p); });

    if (is(WeeklySubsciption) || is(MonthlySubsciption) || is(YearlySubsciption)) {
        ApplyVIP();
        MountBikeAtEndOfFrame();
        PlaySound("BikeBell", 0.7f);
        picture = &WeeklySubsciption;
    } else if (is(FreeRainProduct)) {
        ApplyFreeRain();
        picture = &FreeRainProduct;
    } else if (is(UnlimitedPowerProduct) || is(UnlimitedPowerProduct1) || is(UnlimitedPowerProduct2) ||
               is(UnlimitedPowerProduct3)) {
        ApplyUnlimitedPower();
        show = superFarmerShow;
        picture = &UnlimitedPowerProduct;
    } else if (is(CatProduct)) {
        pet("Cat", true);
        picture = &CatProduct;
    } else if (is(DogProduct)) {
        pet("Dog", false);
        picture = &DogProduct;
    } else if (is(TrialProduct) || is(BundleProduct)) {
        gc->StartTrialPack();
        save->IncreaseGIPlacementTriggers("Field");
        show = superFarmerShow;
        picture = &TrialProduct;
    } else if (is(StarterPack)) {
        // Set before ApplyFreeRain, which saves. The loot multiplier and the dog come after it and
        // are written by the later save, here or in the caller.
        save->BoughtStarterPack = true;
        ApplyFreeRain();
        save->AnimalLootMultiplier = gc->StarterPackAnimalLootMultiplier;
        pet("Dog", false);
        picture = &StarterPack;
    } else if (is(BikeProduct)) {
        save->HasBikeIAP = true;
        MountBikeAtEndOfFrame();
        PlaySound("BikeBell", 0.7f);
        if (ButtonBike* bike = HudPart<ButtonBike>()) bike->RefreshVisual();
        picture = &BikeProduct;
    } else if (is(PiggyBankProduct)) {
        // The bank is poured out at once; its popup then shows the gems flying (PopUpPiggyBank).
        int total = gc->BreakPiggyBank();
        if (PopUpPiggyBank* bank = HudPart<PopUpPiggyBank>()) bank->PurchasedTotal = total;
        picture = &PiggyBankProduct;
    } else if (pack != hc.end()) {
        int index = static_cast<int>(pack - hc.begin());
        // From the third pack up, free rain and the removal of the banner come with the gems:
        // "hcpack3" has index 2 and gets both, "hcpack2" has index 1 and gets gems alone.
        if (index >= 2) ApplyFreeRain();
        int amount = GameController::HCPackValue.at(static_cast<size_t>(index));
        gc->GrantHCPack(amount);
        show = [amount] {
            if (GameController* c = GameController::Instance()) c->ThrowHCPackGems(amount);
        };
        picture = *pack;
    } else {
        // Returns before the save below; for a fresh purchase OnPurchaseReported then saves, so
        // the transaction's mark is still kept.
        Log::Warning("[Store] no goods for the product \"" + name + "\"");
        return false;
    }

    if (!fromStart) {
        gc->SaveGame();
        gc->CloudSave();
    }
    UIController* ui = UIController::Instance();
    bool loading = ui && ui->LoadingBGImage && ui->LoadingBGImage->gameObject()->activeInHierarchy();
    PopUpPurchase* thanks = HudPart<PopUpPurchase>();
    // The popup takes over the effect and plays it on closing. During a restore, behind the
    // loading picture or without a popup, the effect runs immediately instead, so it is not lost.
    if (!fromStart && !loading && thanks) {
        thanks->Show("ThanksForYourPurchase", picture ? picture->Picto : nullptr, show);
        PlaySound("PurchaseComplete", 1);
    } else if (show) {
        show();
    }
    return true;
}

// ---- prices ----

const std::map<std::string, std::string>& IAPHandler::ISOCurrenciesToACultureMap() {
    // Built on the first call and kept, so the walk through all the cultures happens once.
    static const std::map<std::string, std::string> map = [] {
        std::map<std::string, std::string> m;
        for (const std::string& name : SpecificCultureNames()) {
            std::optional<CultureInfo> culture = CultureInfo::Create(name);
            if (!culture) continue;
            std::string code = RegionCurrencyCode(*culture);
            if (!code.empty()) m.emplace(code, name);  // the first culture of each currency stays
        }
        return m;
    }();
    return map;
}

// Formats the amount without converting it. An empty code, a currency no culture uses or a culture
// that cannot be created gives defaultResult.
std::string IAPHandler::LocalizedPrice(float price, const std::string& currencyCode, const std::string& defaultResult) {
    if (currencyCode.empty()) return defaultResult;
    std::string code = Upper(currencyCode);
    CultureInfo current = CultureInfo::Current();
    // The player's own culture is preferred when its currency matches, which keeps the familiar
    // format. For a French region and "usd", EUR differs from USD, so the first culture listed
    // with USD does the formatting.
    if (RegionCurrencyCode(current) == code) return FormatCurrency(price, code, current);
    const auto& map = ISOCurrenciesToACultureMap();
    auto it = map.find(code);
    if (it == map.end()) return defaultResult;
    std::optional<CultureInfo> culture = CultureInfo::Create(it->second);
    return culture ? FormatCurrency(price, code, *culture) : defaultResult;
}

// The store's own price text serves as the fallback when no culture fits the currency.
std::string TrelliskExtensionMethods::CorrectPriceString(const platform::StoreProduct* product) {
    if (!product) return "N/A";
    return IAPHandler::LocalizedPrice(product->price, product->isoCurrencyCode, product->priceString);
}

namespace {
// Registered without fields, so reflection sees none of the product records.
const auto IAP_HANDLER = reflect::Class<IAPHandler>("IAPHandler").Base<Component>();
}  // namespace

}  // namespace farm
