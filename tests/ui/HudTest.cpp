// The HUD in a farm session: the counters follow the session's values, the inventory column follows the
// carried products, the back key closes the top popup, then the shop, then asks before quitting, icons
// fly to their counters and gain texts pop and go back to their pool.

#include <gtest/gtest.h>

#include "engine/services/BackgroundWriter.h"
#include "engine/input/Input.h"
#include "engine/services/Application.h"
#include "engine/ui/RectTransform.h"
#include "farm/CropData.h"
#include "framework/PopUp.h"
#include "minigames/MiniGame.h"
#include "tests/ui/HudFixture.h"
#include "ui/CustomButton.h"
#include "ui/FlySprite.h"
#include "ui/InventoryCell.h"
#include "ui/PoppingTextGain.h"
#include "world/Parcel.h"

namespace farm {
namespace {

using namespace engine;
using testing::HudSession;

// A mini-game with nothing to play: the back key's rules only.
class IdleGame : public MiniGame {
public:
    ENGINE_COMPONENT(IdleGame)
    std::string MiniGameSentence() const override { return "idle"; }
    float Progress() const override { return 0; }
    void Offer() { ShowCloseButton(); }
};

TEST_F(HudSession, CountersFollowTheSessionWithBigNumberSuffixes) {
    Start();
    FarmSave* save = GameController::GameSave();
    EXPECT_EQ(TextOf(ui->CoinText), gc->CurrencyAmount().ToString(1, true));
    EXPECT_EQ(TextOf(ui->HCText), std::to_string(save->HCBalance));

    struct Case {
        HugeNumber amount;
        const char* shown;
    };
    for (const Case& c : {Case{HugeNumber(999), "999"}, Case{HugeNumber(1500), "1.5k"},
                          Case{HugeNumber(12345000), "12.3m"}, Case{HugeNumber(7, 32), "7AA"}}) {
        gc->SpendMoney(gc->CurrencyAmount());
        gc->AddMoney(c.amount);
        EXPECT_EQ(TextOf(ui->CoinText), c.shown);
    }
    gc->SpendMoney(gc->CurrencyAmount());
    EXPECT_EQ(TextOf(ui->CoinText), "0");

    int hc = save->HCBalance;
    gc->AddHC(25);
    EXPECT_EQ(TextOf(ui->HCText), std::to_string(hc + 25));
    ASSERT_TRUE(gc->TryToRemoveHC(10));
    EXPECT_EQ(TextOf(ui->HCText), std::to_string(hc + 15));

    std::string parcels = TextOf(ui->ParcelText);
    Parcel* next = wc->GetParcelAtIndex(0, -2);
    ASSERT_TRUE(next && next->IsLocked);
    next->Unlock(false);
    gc->RefreshParcelCount();
    EXPECT_NE(TextOf(ui->ParcelText), parcels);
}

TEST_F(HudSession, TheInventoryColumnFollowsTheCarriedProducts) {
    Start();
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    CropData* corn = GameController::GetCropDataByName("Corn");
    ASSERT_TRUE(wheat && corn);
    EXPECT_FALSE(ui->InventorySwapButton->activeSelf());

    gc->AddToInventory(wheat, 3, false);
    gc->AddToInventory(corn, 2, false);
    ASSERT_EQ(ui->Inventory.size(), 2u);
    EXPECT_TRUE(ui->InventorySwapButton->activeSelf());
    // The dearer product first, in the list and on screen.
    bool cornFirst = GameController::GetCropPriceWithInflation(corn, nullptr, nullptr) >
                     GameController::GetCropPriceWithInflation(wheat, nullptr, nullptr);
    EXPECT_EQ(ui->Inventory[0]->Data, cornFirst ? corn : wheat);
    EXPECT_EQ(ui->Inventory[0]->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(ui->Inventory[0]->Picto->sprite(), ui->Inventory[0]->Data->Icon);

    // A count counts up over half a second; a second change meanwhile first jumps to the first target.
    InventoryCell* cell = ui->CellOf(wheat);
    gc->AddToInventory(wheat, 7, false);
    StepSeconds(0.1);
    gc->AddToInventory(wheat, 10, false);
    Step();
    EXPECT_GE(std::stoi(cell->AmountText->text()), 10);
    StepSeconds(0.6);
    EXPECT_EQ(cell->AmountText->text(), "20");

    // The gains view shows what a unit and the whole stock are worth.
    ui->ToggleInventoryGains();
    HugeNumber unit = GameController::GetCropPriceWithInflation(wheat, nullptr, nullptr);
    EXPECT_TRUE(cell->GainRoot->activeSelf());
    EXPECT_FALSE(cell->BaseRoot->activeSelf());
    EXPECT_EQ(cell->UnitGainText->text(), unit.ToString(1, true));
    EXPECT_EQ(cell->TotalGainText->text(), (unit * HugeNumber(20)).ToString(1, true));
    gc->AddToInventory(corn, 1, false);  // adding closes the gains view
    ui->CloseInventoryGains();
    EXPECT_FALSE(ui->ShowsInventoryGains());
    EXPECT_TRUE(cell->BaseRoot->activeSelf());

    ui->RemoveCell(wheat, true);
    EXPECT_FALSE(ui->HasInventoryCell(wheat));
    ui->ClearInventory();
    EXPECT_TRUE(ui->Inventory.empty());
    ui->ReorderInventory();  // the next island's column is rebuilt, then ordered
    EXPECT_FALSE(ui->InventorySwapButton->activeSelf());
}

TEST(HudColumn, TheColumnShrinksToFitItsCells) {
    struct Case {
        float height, spacing;
        int cells;
        float scale;
    };
    for (const Case& c :
         {Case{500, 0, 10, 0.5f}, Case{500, 0, 2, 1}, Case{1100, 12, 11, 1100.0f / (112 * 11)}, Case{500, 0, 0, 1}})
        EXPECT_FLOAT_EQ(UIController::ColumnScale(c.height, c.spacing, c.cells), c.scale) << c.cells;
}

TEST_F(HudSession, BackKeyClosesTheTopPopupThenTheShopThenAsksBeforeQuitting) {
    Start();
    auto back = [this] {
        Input::Inject::KeyDown(KeyCode::Escape);
        Step();
        Input::Inject::KeyUp(KeyCode::Escape);
        Step();
    };
    bool firstAnswered = false, secondAnswered = false, secondAccepted = true;
    ui->ShowMessage("", "first", "OK", "", nullptr, [&](bool) { firstAnswered = true; });
    ui->ShowMessage("", "second", "OK", "No", nullptr, [&](bool accepted) {
        secondAnswered = true;
        secondAccepted = accepted;
    });
    Step();
    ASSERT_EQ(ui->OpenedPopUps.size(), 2u);
    back();
    EXPECT_TRUE(secondAnswered);
    EXPECT_FALSE(secondAccepted);  // the back key declines
    EXPECT_FALSE(firstAnswered);
    back();
    EXPECT_TRUE(firstAnswered);
    EXPECT_FALSE(ui->IsPopupOpened());

    ui->OpenShop();
    EXPECT_FALSE(ui->GameScreen->activeSelf());
    back();
    EXPECT_FALSE(ui->IsShopOpened());
    EXPECT_TRUE(ui->GameScreen->activeSelf());
    EXPECT_FALSE(ui->IsPopupOpened());  // no quit question while a screen was open

    // During a mini-game the back key leaves the mini-game's screen only while its close button shows.
    ASSERT_TRUE(ui->CloseMiniGameButton);
    auto* game = GameObject::Create("Game")->AddComponent<IdleGame>();
    game->StartMiniGame(nullptr, true);
    ASSERT_TRUE(gc->IsInMiniGame);
    back();
    EXPECT_TRUE(ui->MiniGameScreen->activeSelf());
    EXPECT_TRUE(game->IsRunning());
    game->Offer();
    back();
    EXPECT_FALSE(game->IsRunning());
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_FALSE(ui->MiniGameScreen->activeSelf());
    EXPECT_TRUE(ui->GameScreen->activeSelf());
    EXPECT_FALSE(ui->IsPopupOpened());

    // The quit question: "No" keeps the game running; "Yes" saves and quits.
    back();
    ASSERT_EQ(ui->OpenedPopUps.size(), 1u);
    auto* quit = dynamic_cast<PopUpInfo*>(ui->OpenedPopUps[0]);
    ASSERT_TRUE(quit);
    EXPECT_NE(quit->DescriptionText->text().find(Application::productName()), std::string::npos);
    quit->DeclineButton->OnClick();
    Step();
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_FALSE(ui->IsPopupOpened());

    std::filesystem::remove(dataDir() / "save.json");
    back();
    quit = dynamic_cast<PopUpInfo*>(ui->OpenedPopUps.at(0));
    quit->AcceptButton->OnClick();
    Step();
    EXPECT_TRUE(Application::IsQuitRequested());
    engine::BackgroundWriter::Flush();
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "save.json"));
}

TEST_F(HudSession, FlyingIconsLandOnTheirCounterAndGainTextsPop) {
    Start();
    auto* coinRoot = ui->CoinRoot.get();
    ASSERT_TRUE(coinRoot);
    ui->FlyCoin(Vector3(0, 0, 0), 0.8f, 0.6f, 0);
    auto active = ui->SpritesRoot->gameObject()->GetComponentsInChildren<farm::FlySprite>();
    ASSERT_EQ(active.size(), 1u);
    farm::FlySprite* coin = active[0];
    EXPECT_EQ(coin->Image->sprite(), ui->CoinSprite);
    // Near the end of its flight the coin is over the counter's icon; then it goes back to the pool.
    Vector2 target = UIController::switchToRectTransform(coinRoot, RectTransform::Of(ui->GameScreen->transform()));
    StepSeconds(0.59);
    Vector2 near = RectTransform::Of(coin->transform())->anchoredPosition();
    EXPECT_LT((near - target).magnitude(), 60) << near.x << "," << near.y << " vs " << target.x << "," << target.y;
    StepSeconds(0.1);
    EXPECT_FALSE(coin->gameObject()->activeSelf());

    for (int i = 0; i < 5; ++i) ui->FlyCoin(Vector3(0, 0, static_cast<float>(i)), 0.8f, 0.6f, 0.05f * i);
    EXPECT_EQ(ui->FlyingSprites(), 5);
    StepSeconds(1);
    EXPECT_EQ(ui->FlyingSprites(), 0);

    // A product flies from the world into its cell and runs its arrival.
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    gc->AddToInventory(wheat, 1, false);
    bool arrived = false;
    ui->FlyCrop(wheat, Vector3(0, 0, 0), 0.6f, 0, true, false, [&] { arrived = true; });
    StepSeconds(0.7);
    EXPECT_TRUE(arrived);

    // Gain texts: the amount with its coin, sized by its length, gone back to the pool after their fade.
    ui->SpawnPoppingText("+12", Vector3(0, 0, 0));
    ui->SpawnPoppingText("+1234567.89k", Vector3(1, 0, 0), Color::white(), 1, false);
    PoppingTextGain *shortText = nullptr, *longText = nullptr;
    for (PoppingTextGain* g : ui->SpritesRoot->gameObject()->GetComponentsInChildren<PoppingTextGain>())
        (g->TextAmount->text() == "+12" ? shortText : longText) = g;
    ASSERT_TRUE(shortText && longText);
    EXPECT_EQ(shortText->TextAmount->fontSize(), 60);
    EXPECT_TRUE(shortText->Icon->gameObject()->activeSelf());
    EXPECT_EQ(longText->TextAmount->fontSize(), 40);
    EXPECT_FALSE(longText->Icon->gameObject()->activeSelf());
    float startY = RectTransform::Of(shortText->transform())->anchoredPosition().y;
    EXPECT_NEAR(shortText->transform()->localScale().x, 0.7f * 1.4f, 1e-3);
    StepSeconds(0.45);
    EXPECT_NEAR(RectTransform::Of(shortText->transform())->anchoredPosition().y - startY, 170, 1);
    // Each grows to its full size as it rises.
    EXPECT_NEAR(shortText->transform()->localScale().x, 1.4f, 1e-3);
    EXPECT_NEAR(longText->transform()->localScale().x, 1.0f, 1e-3);
    std::vector<PoppingTextGain*> gains{shortText, longText};
    StepSeconds(1.2);
    EXPECT_FALSE(gains[0]->gameObject()->activeSelf());
    EXPECT_FALSE(gains[1]->gameObject()->activeSelf());
}

}  // namespace
}  // namespace farm
