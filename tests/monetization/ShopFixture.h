// A farm session with the HUD, the shop and the store's products, the store answering headless by its
// scripted outcomes, on a pinned clock in an en-US culture.
#pragma once

#include "engine/services/Culture.h"
#include "engine/time/Clock.h"
#include "monetization/IAPHandler.h"
#include "online/AnalyticsManager.h"
#include "monetization/Offers.h"
#include "monetization/Shop.h"
#include "platform/Store.h"
#include "tests/ui/HudFixture.h"

namespace farm::testing {

class ShopSession : public HudSession {
protected:
    void SetUp() override {
        HudSession::SetUp();
        ASSERT_TRUE(engine::CultureInfo::SetCurrent("en-US"));
        SetClock(engine::DateTime(2026, 6, 1, 12, 0, 0, engine::DateTimeKind::Utc));
        platform::Store::Instance().Reset();
    }
    void TearDown() override {
        platform::Store::Instance().Reset();
        HudSession::TearDown();
    }
    void StartShop() {
        engine::GameObject::Create("AnalyticsManager")->AddComponent<AnalyticsManager>();
        Start();
        iap = engine::GameObject::Create("IAPHandler")->AddComponent<IAPHandler>();
        platform::Store::Instance().Fetch();
        Step();
        shop = ui->ShopPanel ? ui->ShopPanel->GetComponent<ShopPanel>() : nullptr;
        ASSERT_TRUE(shop);
    }
    // The game stopped and started again from what it wrote.
    void Relaunch() {
        engine::SceneManager::Shutdown();
        StartShop();
    }
    FarmSave* save() const { return GameController::GameSave(); }
    template <class T> T* Part() const { return ui->GetComponentInChildren<T>(true); }
    // Buys `id` as a card's price button does.
    void Buy(const std::string& id, platform::PurchaseOutcome outcome = platform::PurchaseOutcome::Bought) {
        platform::Store::Instance().ScriptedOutcomes = {outcome};
        auto button = std::make_shared<platform::ProductButton>();
        button->SetProductId(id);
        button->StartPurchase();
    }

    IAPHandler* iap = nullptr;
    ShopPanel* shop = nullptr;
};

inline std::string Id(const char* suffix) { return std::string("com.quorvane.orchavell.") + suffix; }

}  // namespace farm::testing
