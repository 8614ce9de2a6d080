/*
 * Sells products from a JSON catalogue and keeps a receipt for each one bought. Purchase checks
 * the request and gets an outcome from the confirmer or the script, Answer sorts that outcome, and
 * Deliver records, saves and reports a bought product. Tick drives the delayed fetch and the
 * pending purchases, so nothing is fetched by itself without it. Load the catalogue before
 * RestorePurchases, which needs the subscription periods, and call RestorePurchases before the
 * first purchase, because saving rewrites the whole receipts file from memory.
 */
#include "platform/Store.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/services/Application.h"
#include "engine/services/Culture.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"

namespace farm::platform {

namespace {

// Matches the exact lower-case names that ProductKindName writes, so a saved receipt reads back
// with the same kind. Other text gives nullopt, and both loaders then skip the entry.
std::optional<ProductKind> KindOf(const std::string& name) {
    if (name == "consumable") return ProductKind::Consumable;
    if (name == "nonconsumable") return ProductKind::NonConsumable;
    if (name == "subscription") return ProductKind::Subscription;
    return std::nullopt;
}

std::filesystem::path ReceiptsPath() { return engine::Application::persistentDataPath() / Store::RECEIPTS_FILE; }

}  // namespace

const char* ProductKindName(ProductKind kind) {
    switch (kind) {
        case ProductKind::Consumable: return "consumable";
        case ProductKind::NonConsumable: return "nonconsumable";
        case ProductKind::Subscription: return "subscription";
    }
    return "consumable";
}

// ---- buttons ----

void ProductButton::Fetch() {
    // Raises nothing while the store has not fetched or does not know the id; the caller has to
    // ask again later.
    if (const StoreProduct* p = Store::Instance().GetProduct(ProductId())) RaiseFetched(*p);
}

// Passes a weak pointer, so a purchase that is still waiting does not keep the button alive. If no
// shared_ptr holds the button the pointer is empty: the purchase still runs, but the button hears
// no result.
void ProductButton::StartPurchase() { Store::Instance().Purchase(ProductId(), weak_from_this()); }

void ProductButton::RaiseFetched(const StoreProduct& p) {
    Product = p;
    // Loops over a copy of the list, so a handler may add or remove handlers without breaking the
    // iteration. The other two Raise methods do the same.
    for (auto handlers = ProductFetched; auto& h : handlers) h(p);
}

void ProductButton::RaiseSucceeded(const StoreProduct& p) {
    for (auto handlers = PurchaseSucceeded; auto& h : handlers) h(p);
}

// The product pointer is null when the store does not know the id or has not fetched yet, so
// handlers must test it.
void ProductButton::RaiseFailed(const std::string& error, const StoreProduct* p) {
    for (auto handlers = PurchaseFailed; auto& h : handlers) h(error, p);
}

// ---- products ----

Store& Store::Instance() {
    static Store store;
    return store;
}

// Both refusals come before any member is changed, so a false result leaves the earlier catalogue
// and currency in use. Single bad entries are skipped with a warning and do not fail the load.
bool Store::LoadCatalogue(std::string_view jsonText, const std::string& currency) {
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("products") || !doc["products"].is_array()) {
        engine::Log::Error("[Store] the catalogue is not a JSON object with a \"products\" list");
        return false;
    }
    std::vector<std::string> currencies;
    if (doc.contains("currencies") && doc["currencies"].is_array())
        for (auto& c : doc["currencies"])
            if (c.is_string()) currencies.push_back(c.get<std::string>());
    if (currencies.empty()) {
        engine::Log::Error("[Store] the catalogue names no currency");
        return false;
    }
    // With currencies USD and EUR, asking for EUR gives EUR, while asking for GBP falls back to
    // USD, the first in the list. The choice must come before the loop, which looks up each price
    // under it.
    _currency = std::find(currencies.begin(), currencies.end(), currency) != currencies.end() ? currency : currencies[0];
    engine::CultureInfo culture = engine::CultureInfo::Current();
    std::map<std::string, StoreProduct, std::less<>> products;
    for (auto& entry : doc["products"]) {
        if (!entry.is_object() || !entry.value("id", nlohmann::json()).is_string()) {
            engine::Log::Warning("[Store] a catalogue entry without an id is skipped");
            continue;
        }
        StoreProduct p;
        p.id = entry["id"].get<std::string>();
        auto kind = KindOf(entry.value("kind", std::string("consumable")));
        auto prices = entry.value("prices", nlohmann::json::object());
        if (!kind || !prices.is_object() || !prices.contains(_currency) || !prices[_currency].is_number()) {
            engine::Log::Warning("[Store] the catalogue entry \"" + p.id + "\" has no kind or price in " + _currency +
                                 "; skipped");
            continue;
        }
        p.kind = *kind;
        p.price = prices[_currency].get<float>();
        p.isoCurrencyCode = _currency;
        p.priceString = engine::FormatCurrency(p.price, _currency, culture);
        if (entry.contains("days") && entry["days"].is_number_integer()) p.subscriptionDays = entry["days"].get<int>();
        // A later entry with the same id replaces the earlier one.
        products[p.id] = p;
    }
    _catalogue = std::move(products);
    // Hides the new products until the next fetch. If the fetch delay has already run out, the
    // next Tick with a network fetches them at once.
    _fetched = false;
    return true;
}

void Store::Fetch() {
    // Being offline leaves the flag as it was, so Tick tries again on each call until the network
    // is there.
    if (engine::Application::internetReachability() == engine::Application::NetworkReachability::NotReachable) return;
    _fetched = true;
}

// The pointer leads into the catalogue map and is good only until the catalogue is loaded again or
// reset.
const StoreProduct* Store::GetProduct(std::string_view id) const {
    if (!_fetched) return nullptr;
    auto it = _catalogue.find(id);
    return it == _catalogue.end() ? nullptr : &it->second;
}

// Lists the whole catalogue in id order, whether or not it has been fetched.
std::vector<std::string> Store::ProductIds() const {
    std::vector<std::string> ids;
    for (auto& [id, p] : _catalogue) ids.push_back(id);
    return ids;
}

// ---- purchases ----

void Store::Purchase(const std::string& productId, std::weak_ptr<ProductButton> button) {
    const StoreProduct* product = GetProduct(productId);
    // Refusals made here reach the button at once, before the store is marked busy, and do not
    // touch a purchase already under way.
    auto fail = [&](const std::string& error) {
        engine::Log::Warning("[Store] purchase of \"" + productId + "\" failed: " + error);
        if (auto b = button.lock()) b->RaiseFailed(error, product);
    };
    if (!product) return fail("the store does not have this product");
    if (_busy) return fail("another purchase is under way");
    // Consumables can be bought repeatedly. A non-consumable is owned for good after one receipt;
    // a subscription only until its period ends, so one of 30 days can be bought again from
    // exactly 30 days after the purchase.
    if (product->kind != ProductKind::Consumable) {
        bool owned = std::any_of(_receipts.begin(), _receipts.end(), [&](const Receipt& r) {
            if (r.productId != productId) return false;
            if (r.kind == ProductKind::NonConsumable) return true;
            return r.kind == ProductKind::Subscription &&
                   engine::Clock::UtcNow() < r.boughtUtc.Add(engine::TimeSpan::FromDays(product->subscriptionDays));
        });
        if (owned) return fail("already owned");
    }
    // Set before the confirmer is called, because it may answer straight away and Answer clears
    // the flag. Setting it afterwards would leave the store busy for good.
    _busy = true;
    if (_confirmer) {
        _confirmer(*product, [this, productId, button](PurchaseOutcome outcome) { Answer(productId, button, outcome); });
        return;
    }
    PurchaseOutcome outcome = PurchaseOutcome::Bought;
    if (!ScriptedOutcomes.empty()) {
        outcome = ScriptedOutcomes.front();
        ScriptedOutcomes.pop_front();
    }
    Answer(productId, button, outcome);
}

void Store::Answer(const std::string& productId, std::weak_ptr<ProductButton> button, PurchaseOutcome outcome) {
    // Cleared before any handler runs, so a handler may start the next purchase. A pending
    // purchase does not hold the store busy either.
    _busy = false;
    const StoreProduct* product = GetProduct(productId);
    switch (outcome) {
        case PurchaseOutcome::Bought: Deliver(productId, button); return;
        case PurchaseOutcome::PendingThenBought:
            engine::Log::Message("[Store] purchase of \"" + productId + "\" is pending");
            // Due times use the clock of the last Tick: at 10 seconds with a wait of 2, the first
            // Tick at 12 or later delivers it.
            _pending.push_back({productId, button, _now + PendingSeconds});
            return;
        case PurchaseOutcome::Cancelled:
            engine::Log::Message("[Store] purchase of \"" + productId + "\" cancelled");
            if (auto b = button.lock()) b->RaiseFailed("cancelled", product);
            return;
        case PurchaseOutcome::Failed:
            engine::Log::Warning("[Store] purchase of \"" + productId + "\" failed");
            if (auto b = button.lock()) b->RaiseFailed("failed", product);
            return;
    }
}

void Store::Deliver(const std::string& productId, std::weak_ptr<ProductButton> button) {
    const StoreProduct* product = GetProduct(productId);
    if (!product) return;
    // The receipt starts unfinished and is stored and saved before the report. The game's handler
    // can therefore call FinishTransaction at once, and a purchase it never finishes is still on
    // file for the next start.
    Receipt r{NewTransactionId(), productId, product->kind, engine::Clock::UtcNow(), false};
    _receipts.push_back(r);
    SaveReceipts();
    engine::Log::Message("[Store] bought \"" + productId + "\" (" + r.transactionId + ")");
    Report(r, false);
    if (auto b = button.lock()) b->RaiseSucceeded(*product);
}

void Store::Report(const Receipt& receipt, bool restored) {
    // Without a handler the receipt simply stays unfinished, and a later RestorePurchases reports
    // it again.
    if (!OnPurchaseReported) return;
    // The suffix goes only into the report, turning "gems" into "gemsios"; the receipt keeps the
    // plain id.
    PurchaseReport report{receipt.productId + (AppendIosToReportedIds ? "ios" : ""), receipt.transactionId, restored};
    OnPurchaseReported(report);
}

void Store::Tick(double realSeconds) {
    _now = realSeconds;
    if (!_fetched) {
        // The delay counts from the first Tick, not from zero: a first call at 10 seconds with a
        // delay of 0.5 makes the fetch due at 10.5.
        if (!_fetchDue) _fetchDue = _now + FetchDelaySeconds;
        if (_now >= *_fetchDue) Fetch();
    }
    for (size_t i = 0; i < _pending.size();) {
        if (_pending[i].dueSeconds > _now) {
            ++i;
            continue;
        }
        // Copied and erased before delivery, since the handlers may start purchases that add to
        // this list. The index stays put because the next entry has moved into its place.
        Pending p = _pending[i];
        _pending.erase(_pending.begin() + static_cast<long>(i));
        Deliver(p.productId, p.button);
    }
}

// Writes the file only when a receipt really changes; an unknown or already finished id does
// nothing.
void Store::FinishTransaction(const std::string& transactionId) {
    for (Receipt& r : _receipts)
        if (r.transactionId == transactionId && !r.finished) {
            r.finished = true;
            SaveReceipts();
            return;
        }
}

// ---- receipts ----

void Store::LoadReceipts() {
    _receiptsLoaded = true;
    _receipts.clear();
    std::error_code ec;
    std::filesystem::path path = ReceiptsPath();
    // Looks at the path itself without following a link, so a link to a missing target still
    // counts as present and goes on to the read below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
    std::string error;
    std::optional<std::string> text = engine::ReadDataFile(path, engine::MAX_DATA_FILE_BYTES, &error);
    auto keepAside = [&](const std::string& why) {
        engine::Log::Error("[Store] " + path.string() + ": " + why);
        if (!text) return;  // refused (a link, a FIFO...): left where it is, never written through
        if (auto aside = engine::FreeAsideName(path)) {
            std::filesystem::rename(path, *aside, ec);
            if (!ec) engine::Log::Warning("[Store] the damaged receipts are kept as " + aside->string());
        }
    };
    if (!text) {
        // Refused (a link, a FIFO...) or unreadable: neither read nor written this run.
        _receiptsRefused = true;
        return keepAside(error + "; going on without the receipts file");
    }
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.value("receipts", nlohmann::json()).is_array())
        return keepAside("not a receipts file; a new one is started");
    for (auto& e : doc["receipts"]) {
        if (!e.is_object()) continue;
        auto kind = KindOf(e.value("kind", std::string()));
        auto bought = engine::DateTime::ParseIso(e.value("bought", std::string()));
        std::string tx = e.value("transaction", std::string()), id = e.value("product", std::string());
        // A receipt without any of these four parts cannot be reported or restored. A missing
        // "finished" counts as false, so that purchase is reported again.
        if (!kind || !bought || tx.empty() || id.empty()) {
            engine::Log::Warning("[Store] a damaged receipt is skipped");
            continue;
        }
        _receipts.push_back({tx, id, *kind, *bought, e.value("finished", false)});
    }
}

void Store::SaveReceipts() {
    // Purchases still work in this state, but their receipts live in memory only.
    if (_receiptsRefused) return;
    nlohmann::json list = nlohmann::json::array();
    for (const Receipt& r : _receipts)
        list.push_back({{"transaction", r.transactionId},
                        {"product", r.productId},
                        {"kind", ProductKindName(r.kind)},
                        {"bought", r.boughtUtc.ToIsoString()},
                        {"finished", r.finished}});
    std::string error;
    if (!engine::WriteFileAtomic(ReceiptsPath(), nlohmann::json{{"receipts", list}}.dump(1) + "\n", &error))
        engine::Log::Error("[Store] cannot write the receipts: " + error);
}

void Store::RestorePurchases() {
    LoadReceipts();
    engine::DateTime now = engine::Clock::UtcNow();
    // Works on a copy, because the handler may finish a transaction or buy something, which
    // changes the stored list during the loop.
    std::vector<Receipt> receipts = _receipts;
    for (const Receipt& r : receipts) {
        if (!r.finished) {
            engine::Log::Message("[Store] reporting the unfinished purchase " + r.transactionId + " again");
            Report(r, false);
            continue;
        }
        bool restore = r.kind == ProductKind::NonConsumable;
        if (r.kind == ProductKind::Subscription) {
            // Reads the catalogue directly, as GetProduct returns nothing before the fetch. A
            // product no longer listed counts as 0 days, so its subscription is not restored.
            auto it = _catalogue.find(r.productId);
            int days = it == _catalogue.end() ? 0 : it->second.subscriptionDays;
            restore = now < r.boughtUtc.Add(engine::TimeSpan::FromDays(days));
        }
        if (restore) Report(r, true);
    }
}

// Joins the clock ticks, a running counter and the number of receipts so far. The counter keeps
// ids apart when two purchases fall on the same tick.
std::string Store::NewTransactionId() {
    return "T" + std::to_string(engine::Clock::UtcNow().Ticks()) + "-" + std::to_string(++_counter) + "-" +
           std::to_string(_receipts.size());
}

// Clears memory only: the receipts file stays on disk, and the transaction counter runs on so that
// later ids do not repeat.
void Store::Reset() {
    _catalogue.clear();
    _currency.clear();
    _fetched = false;
    _fetchDue.reset();
    _confirmer = nullptr;
    _busy = false;
    _pending.clear();
    _now = 0;
    _receipts.clear();
    _receiptsLoaded = false;
    _receiptsRefused = false;
    ScriptedOutcomes.clear();
    OnPurchaseReported = nullptr;
    AppendIosToReportedIds = false;
    PendingSeconds = 2;
    FetchDelaySeconds = 0.5;
}

}  // namespace farm::platform
