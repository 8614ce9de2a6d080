#pragma once
// The game's store products: one ProductData record per offer, the wiring of the shop's cards to their
// product buttons, the names of products in analytics, the price texts, and the goods of each product
// when the store reports it bought.
//
// Sections (IAPHandler.cpp):
//   catalogue    the records, the tracking names, the store's reports (each transaction granted once)
//   goods        ValidatePurchase and its goods blocks
//   prices       LocalizedPrice, the currency-to-culture map and CorrectPriceString
//
// Goods are granted and saved when the store reports the purchase; the thank-you popup only shows them
// (its after-close part plays the super-farmer animation and throws the pack's gems as decoration).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "platform/Store.h"

namespace engine {
class Sprite;
}

namespace farm {

class ShopCard;

struct ProductData {
    std::string Name;          // the store product id
    std::string TrackingName;  // the name in analytics events
    std::shared_ptr<engine::Sprite> Picto;
};

// The display price of a store product ("N/A" without one).
struct TrelliskExtensionMethods {
    static std::string CorrectPriceString(const platform::StoreProduct* product);
    static std::string CorrectPriceString(const std::optional<platform::StoreProduct>& product) {
        return CorrectPriceString(product ? &*product : nullptr);
    }
};

class IAPHandler : public engine::Component {
public:
    ENGINE_COMPONENT(IAPHandler)
    IAPHandler();
    IAPHandler(const IAPHandler& other) = default;
    ~IAPHandler() override;

    // The stored instance, else the scene's IAPHandler (then stored).
    static IAPHandler* Instance();

    ProductData UnlimitedPowerProduct, UnlimitedPowerProduct1, UnlimitedPowerProduct2, UnlimitedPowerProduct3;
    ProductData FreeRainProduct, CatProduct, DogProduct, TrialProduct, BundleProduct;
    ProductData WeeklySubsciption, MonthlySubsciption, YearlySubsciption;
    ProductData PiggyBankProduct, StarterPack, BikeProduct;
    ProductData HC1Product, HC2Product, HC3Product, HC4Product, HC5Product, HC6Product;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    std::string GetProductTrackingName(const platform::StoreProduct& product) const;
    // Gives the goods of the product `name` (every "ios" removed); false when no record matches.
    bool ValidatePurchase(const std::string& name, bool fromStart);
    void ApplyVIP();
    void ApplyFreeRain();
    void ApplyUnlimitedPower();
    void DoNotShowBanner();
    // The store's report of one bought product: granted once per transaction, then closed in the store.
    void OnPurchaseReported(const platform::PurchaseReport& report);
    // Wires the shop's cards to their product buttons (done at Start; again when the shop appears later).
    void WireShopCards();
    // Wires one card to its product button (the shop's cards, and the offer cards of the trial spots).
    void WireCard(ShopCard* card);

    // A price in the currency's format: the current culture when its region uses that currency, else
    // the first culture found for it; `defaultResult` for no code or an unknown one.
    static std::string LocalizedPrice(float price, const std::string& currencyCode, const std::string& defaultResult);
    // ISO 4217 code (compared ignoring case) to the name of the first specific culture of its region.
    static const std::map<std::string, std::string>& ISOCurrenciesToACultureMap();
    // The id without any "ios".
    static std::string StripIos(std::string id);

    const std::vector<ProductData*>& AllProducts() const { return _allProducts; }

private:
    static IAPHandler* _instance;
    std::vector<ProductData*> _allProducts;
    bool _wired = false;
    bool _restored = false;
};

}  // namespace farm
