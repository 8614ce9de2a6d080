// Stand-in for the platform's in-app store, as the game's offers call it.
//
// Sections:
//   products     the catalogue (resources "Store/Catalogue": ids, kinds, a price per currency), priced in
//                the store's currency and written through the culture services; fetched after start, none
//                while the device is offline
//   buttons      ProductButton: one per offer, holding its product ids, the fetched product and the three
//                events (fetched, purchase succeeded, purchase failed)
//   purchases    a purchase is answered by the confirmer (the overlay in the window) or, headless, by the
//                scripted outcomes (bought, cancelled, failed, pending then bought); a bought product is
//                reported once to the game's purchase handler, then to the button that started it
//   receipts     every purchase is recorded in "receipts.json" in the data folder; a report the game has
//                not finished is reported again at the next start, and non-consumables and running
//                subscriptions are restored at start. A damaged receipts file is kept aside and a new one
//                started; the game never stops for it.
// Event order: the global report first, then the button's succeeded event; a cancel or failure raises the
// button's failed event only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/DateTime.h"

namespace farm::platform {

enum class ProductKind { Consumable, NonConsumable, Subscription };

struct StoreProduct {
    std::string id;
    ProductKind kind = ProductKind::Consumable;
    float price = 0;
    std::string priceString;      // the store's own text of the price
    std::string isoCurrencyCode;  // ISO 4217
    int subscriptionDays = 0;     // the period of a subscription
};

enum class PurchaseOutcome { Bought, Cancelled, Failed, PendingThenBought };

// One bought product as the store reports it to the game.
struct PurchaseReport {
    std::string productId;  // as reported (a store may add "ios" to it)
    std::string transactionId;
    bool restored = false;  // a start-up restore of something bought before
};

class ProductButton : public std::enable_shared_from_this<ProductButton> {
public:
    std::string AndroidProductId, AppleProductId;
    // The fetched product, or none; settable by code.
    std::optional<StoreProduct> Product;

    using ProductHandler = std::function<void(const StoreProduct&)>;
    using FailHandler = std::function<void(const std::string& error, const StoreProduct*)>;
    std::vector<ProductHandler> ProductFetched, PurchaseSucceeded;
    std::vector<FailHandler> PurchaseFailed;

    const std::string& ProductId() const { return AndroidProductId; }
    void SetProductId(const std::string& id) { AndroidProductId = AppleProductId = id; }
    // Asks the store for the product (raises ProductFetched when it has it).
    void Fetch();
    // Starts the purchase of the button's product (the button must be held by a shared_ptr).
    void StartPurchase();

    void RaiseFetched(const StoreProduct& p);
    void RaiseSucceeded(const StoreProduct& p);
    void RaiseFailed(const std::string& error, const StoreProduct* p);
};

class Store {
public:
    static constexpr const char* RECEIPTS_FILE = "receipts.json";
    static constexpr const char* CATALOGUE_RESOURCE = "Store/Catalogue";

    // The store the game talks to (one per process).
    static Store& Instance();

    // ---- products ----
    // Reads the catalogue text; false (and a logged error) for a text that is not one. The store's
    // currency is `currency` when the catalogue prices it, else the catalogue's first currency.
    bool LoadCatalogue(std::string_view jsonText, const std::string& currency);
    const std::string& Currency() const { return _currency; }
    // Makes the products known to the game ("fetched"); nothing while offline.
    void Fetch();
    bool IsFetched() const { return _fetched; }
    // The product of that id once fetched, else none.
    const StoreProduct* GetProduct(std::string_view id) const;
    std::vector<std::string> ProductIds() const;
    // Delay after the first Tick before the products are fetched (seconds of real time).
    double FetchDelaySeconds = 0.5;

    // ---- purchases ----
    // The game's handler of bought products: called once per report.
    std::function<void(const PurchaseReport&)> OnPurchaseReported;
    // Answers a purchase: the overlay in the window. Without one, scripted outcomes answer.
    using Confirmer = std::function<void(const StoreProduct&, std::function<void(PurchaseOutcome)>)>;
    void SetConfirmer(Confirmer confirmer) { _confirmer = std::move(confirmer); }
    // Headless: the answers of the next purchases, in order; Bought once they run out.
    std::deque<PurchaseOutcome> ScriptedOutcomes;
    // How long a pending purchase waits before it is bought (real seconds).
    double PendingSeconds = 2;
    // Reported ids get "ios" appended (to try the game's id matching).
    bool AppendIosToReportedIds = false;
    void Purchase(const std::string& productId, std::weak_ptr<ProductButton> button = {});
    bool IsPurchasing() const { return _busy; }
    int PendingCount() const { return static_cast<int>(_pending.size()); }
    // Runs the fetch delay and pending purchases; `realSeconds` is the unscaled clock.
    void Tick(double realSeconds);
    // The game has granted and saved what the report gives: the receipt is closed.
    void FinishTransaction(const std::string& transactionId);

    // ---- receipts ----
    // Reads the receipts file (a damaged one is kept aside), then reports again every purchase that was
    // reported and never finished, and restores non-consumables and running subscriptions (restored true).
    void RestorePurchases();
    struct Receipt {
        std::string transactionId, productId;
        ProductKind kind = ProductKind::Consumable;
        engine::DateTime boughtUtc;
        bool finished = false;
    };
    const std::vector<Receipt>& Receipts() const { return _receipts; }

    // Forgets everything (tests).
    void Reset();

private:
    struct Pending {
        std::string productId;
        std::weak_ptr<ProductButton> button;
        double dueSeconds = 0;
    };
    void Answer(const std::string& productId, std::weak_ptr<ProductButton> button, PurchaseOutcome outcome);
    void Deliver(const std::string& productId, std::weak_ptr<ProductButton> button);
    void Report(const Receipt& receipt, bool restored);
    void LoadReceipts();
    void SaveReceipts();
    std::string NewTransactionId();

    std::map<std::string, StoreProduct, std::less<>> _catalogue;
    std::string _currency;
    bool _fetched = false;
    std::optional<double> _fetchDue;
    Confirmer _confirmer;
    bool _busy = false;
    std::vector<Pending> _pending;
    double _now = 0;
    std::vector<Receipt> _receipts;
    bool _receiptsLoaded = false;
    bool _receiptsRefused = false;
    uint64_t _counter = 0;
};

const char* ProductKindName(ProductKind kind);

}  // namespace farm::platform
