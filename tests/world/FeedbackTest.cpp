// What the player sees of the main road, headless, with the game's HUD and driven by keys: a harvest's
// drops show the product and its icon flies into the inventory cell; a sale's coins fly to the money
// counter and the visit's money pops up; a merchant that buys nothing carried shows its crops in the
// bubble; an unlocked parcel's icon flies to the parcel counter, which counts it when it lands, and gems
// to theirs; the play time grows with game time and goes with the unlock events; the haptic kinds and
// their pulses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "characters/FarmerHud.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "tests/support/KeySteering.h"
#include "tests/support/TappingToolBar.h"
#include "engine/anim/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/AndroidTriggerHaptics.h"
#include "framework/LocalizationManager.h"
#include "online/AnalyticsManager.h"
#include "platform/PublisherSdk.h"
#include "platform/Vibrator.h"
#include "tests/support/EngineFixture.h"
#include "ui/FlySprite.h"
#include "ui/InventoryCell.h"
#include "ui/PoppingTextGain.h"
#include "ui/UIController.h"
#include "world/Drop.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Merchand.h"
#include "world/MerchandBubble.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

// Plays the farm scene headless, frame by frame, and checks what the player sees and feels:
// pictures in flight, counters, pop-up labels, bubbles, particles and vibration. SetUp builds the
// scene with the real HUD but with a recording vibrator and publisher SDK, and shortens wheat's
// timers so that a crop ripens within a few frames. A test then steers the farmer with keys or
// calls the game directly, and steps on. Since flights last a moment, tests sample them frame by
// frame, often through onStep, and keep a maximum, a minimum or a flag to judge at the end.
// TearDown must undo the global hooks, which point into the fixture.
class Feedback : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Products loaded by an earlier test keep links to templates that went with its scene.
        Resources::UnloadAll();
        FieldCell::_lastHaptics = 0;  // game time starts again with every test, the cells' last pulse too
        platform::SetVibrator(&vibrator);
        platform::SetPublisherSdk(&sdk);
        // The lambda builds the scene when LoadSceneImmediate runs it, not here, so the wheat
        // timers changed further down are already in place by then.
        SceneManager::RegisterScene("Feedback", [](Scene&) {
            GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
            GameObject::Create("Haptics")->AddComponent<AndroidTriggerHaptics>();
            GameObject::Create("AnalyticsManager")->AddComponent<AnalyticsManager>();
            // The HUD as the game scene makes it, before the farm controller that fills its pools.
            GameObject* canvas = CreateUIObject("Canvas");
            canvas->AddComponent<Canvas>();
            canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
            UIController* ui = canvas->AddComponent<UIController>();
            ui->PopUpRoot = CreateUIObject("PopUpRoot", canvas->transform());
            GameObject* hud = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/HUD"), canvas->transform());
            // PopUpRoot was added to the canvas first, so the HUD is moved ahead of it in the
            // sibling order. Later siblings are drawn over earlier ones, which keeps pop-ups on
            // top of the HUD.
            hud->transform()->SetSiblingIndex(0);
            ui->BindHud(hud);
            // A prefab that fails to load is skipped without a message here; the checks on the
            // session and on the controllers after the load are what catch it. SetName gives the
            // copy the plain name of its prefab.
            for (const char* prefab :
                 {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController", "Prefabs/GameController"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
        wheat = CropData::Load("Wheat");
        ASSERT_NE(wheat, nullptr);
        // The crop is a shared asset, so its timers are kept for TearDown to put back. Both the
        // saving and the change come after the null check, which means a non-null wheat in
        // TearDown has its saved timers.
        savedTimers = wheat->Timers;
        wheat->Timers = {0.05f, 0.05f, 0.05f};
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("Feedback"));
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
        // Installed after the load, so that it replaces whatever farmer HUD the scene's own
        // objects may have put in place.
        IFarmerHud::Install(&toolBar);
        gc = GameController::Instance();
        wc = WorldController::Instance();
        ui = UIController::Instance();
        player = GameObject::FindObjectOfType<PlayerController>();
        ASSERT_TRUE(gc && wc && ui && player);
        // Forget pulses from loading and the first frames, so that the exact counts in the tests
        // start from zero.
        vibrator.calls.clear();
    }
    // Runs even when SetUp stopped at a failed assertion, hence the check on wheat. The tool bar,
    // vibrator and SDK are members of the fixture, so their global pointers must be cleared before
    // it dies. The vibrator and SDK stay installed until the engine's own teardown is over, so
    // objects going away there can still call them.
    void TearDown() override {
        steer.ReleaseKeys();
        IFarmerHud::Install(nullptr);
        if (wheat) wheat->Timers = savedTimers;
        EngineFixture::TearDown();
        platform::SetPublisherSdk(nullptr);
        platform::SetVibrator(nullptr);
    }

    // Steers with the arrow keys toward (x, z) until within `near` on both axes; `onStep` runs each frame.
    bool WalkTo(float x, float z, float near = 0.25f, int maxFrames = 1200) {
        // The observer runs after the step, so it sees the finished frame. An empty onStep is
        // skipped, which lets tests that watch nothing use the same walk. At 60 frames a second
        // the default limit of 1200 frames is 20 seconds.
        return steer.WalkTo(player->transform(), x, z, near, maxFrames, [&] {
            Step();
            if (onStep) onStep();
        });
    }
    // Like StepSeconds, but with onStep called after each frame. Seconds become frames at 60 a
    // second, with a fraction of a frame cut off: 2.5 gives 150 steps.
    void StepWatching(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Step();
            if (onStep) onStep();
        }
    }
    // Fields of neighbouring parcels can be joined, so the parcel's own field is asked for its
    // master fields and the first is used. Returns null when the parcel or its field is missing;
    // callers assert on that.
    Field* StartField() {
        Parcel* p = wc->GetParcelAtIndex(1, -3);
        return p && p->Field ? p->Field->FindMasterFields().front() : nullptr;
    }
    Merchand* StartMerchant() {
        Parcel* p = wc->GetParcelAtIndex(2, -3);
        return p ? p->Merchant.get() : nullptr;
    }
    // The HUD's pictures in flight now, showing `sprite`.
    int Flying(const std::shared_ptr<Sprite>& sprite) const {
        int n = 0;
        // Inactive children are left out of this lookup, so pictures resting in the pool don't
        // count. Sprites are compared by pointer: another sprite object with the same look would
        // not match.
        for (farm::FlySprite* f : ui->SpritesRoot->gameObject()->GetComponentsInChildren<farm::FlySprite>())
            if (f->Image && f->Image->enabled() && f->Image->sprite() == sprite) ++n;
        return n;
    }
    // Compares whole strings, so "oneshot 13 20" does not also count a "oneshot 13 200".
    int Pulses(const std::string& call) const {
        return static_cast<int>(std::count(vibrator.calls.begin(), vibrator.calls.end(), call));
    }

    platform::RecordingVibrator vibrator;
    platform::RecordingPublisherSdk sdk;
    // The tests' lambdas capture their own local variables by reference, so a test sets this back
    // to null when it has finished watching. TearDown does not call it, so a test cut short by an
    // assertion does no harm.
    std::function<void()> onStep;
    test::TappingToolBar toolBar;
    CropData* wheat = nullptr;
    std::vector<float> savedTimers;
    test::KeySteering steer;
    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    UIController* ui = nullptr;
    PlayerController* player = nullptr;
};

TEST_F(Feedback, AHarvestThrowsTheProductsPictureAndItsIconFliesIntoItsInventoryCell) {
    Field* field = StartField();
    ASSERT_NE(field, nullptr);
    // At most three pushes, one frame after each, until the field is ripe. The limit turns a field
    // that doesn't ripen into a failed assertion instead of an endless loop.
    for (int i = 0; i < 3 && field->FieldState() != Field::State::Harvest; ++i) wc->GrowAllFields(), Step();
    ASSERT_EQ(field->FieldState(), Field::State::Harvest);

    // While the farmer harvests: the thrown drops show wheat, and wheat icons fly to the wheat cell.
    int mostDrops = 0, mostFlights = 0;
    float closest = 1e9f;
    // Samples one frame. The drop and flight counts are kept as maxima because drops and icons
    // come and go during the walk. The distance is kept as a minimum because an icon vanishes once
    // it lands, so its nearest approach is the evidence that it reached the cell.
    onStep = [&] {
        int drops = 0;
        for (SpriteDrop* d : gc->transform()->gameObject()->GetComponentsInChildren<SpriteDrop>())
            if (d->Sprite && d->Sprite->sprite() == wheat->Icon) ++drops;
        mostDrops = std::max(mostDrops, drops);
        mostFlights = std::max(mostFlights, Flying(wheat->Icon));
        InventoryCell* cell = ui->CellOf(wheat);
        auto* screen = RectTransform::Of(ui->GameScreen->transform());
        if (!cell) return;
        // The cell's picture sits deep in the HUD's layout, while flying sprites are placed by
        // anchoredPosition. Converting the cell's place into the game screen's space makes the two
        // comparable. It is done anew each frame, so a cell that moves as the layout changes is
        // still followed.
        Vector2 target = UIController::switchToRectTransform(RectTransform::Of(cell->Picto->transform()), screen);
        for (farm::FlySprite* f : ui->SpritesRoot->gameObject()->GetComponentsInChildren<farm::FlySprite>())
            if (f->Image->enabled() && f->Image->sprite() == wheat->Icon)
                closest =
                    std::min(closest, (RectTransform::Of(f->transform())->anchoredPosition() - target).magnitude());
    };
    ASSERT_TRUE(WalkTo(7, -15));
    // Walks the field in a serpentine over columns x = 7 to 11. Column 0 goes down to z = -23.2
    // and up to -12.8; column 1 starts at that upper end and goes down; column 2 starts at the
    // bottom again. Each walk thus begins where the last one ended. The loop stops early once the
    // field has left the harvest stage.
    for (int column = 0; column < 5 && field->FieldState() == Field::State::Harvest; ++column) {
        float x = 7.0f + column;
        WalkTo(x, column % 2 == 0 ? -23.2f : -12.8f, 0.2f);
        WalkTo(x, column % 2 == 0 ? -12.8f : -23.2f, 0.2f);
    }
    // Keeps watching while the last drops and icons finish their way; the checks below expect
    // empty screens and full pools.
    StepWatching(2.5);
    onStep = nullptr;
    EXPECT_EQ(field->FieldState(), Field::State::Seed);
    EXPECT_GE(mostDrops, 3);
    EXPECT_GE(mostFlights, 2);
    EXPECT_LT(closest, 40) << "the icons land on the wheat cell";
    // Everything landed: the pictures are back in their pools, the harvest in the inventory.
    EXPECT_GE(gc->Inventory[wheat], 25 * wheat->DropAmount.Min);
    EXPECT_EQ(ui->FlyingSprites(), 0);
    // Unlike the lookup in onStep, this one passes true to include inactive children. Without it
    // the pooled drops would not be visited at all.
    for (SpriteDrop* d : gc->transform()->gameObject()->GetComponentsInChildren<SpriteDrop>(true))
        EXPECT_FALSE(d->gameObject()->activeSelf());
    // The farmer's work pulses lightly, at most one pulse per 0.1 s over all cells.
    EXPECT_GE(Pulses("oneshot 13 20"), 3);
}

TEST_F(Feedback, EveryProductOfTheIslandHasASpriteDropAndA3DDropThatShowIt) {
    for (const char* name : {"Wheat", "Corn", "Tomato", "Eggplant", "SugarCane", "Sunflower", "Apple"}) {
        CropData* crop = CropData::Load(name);
        ASSERT_NE(crop, nullptr) << name;
        gc->Use3DDrops = false;
        // The cast gives null if the factory returned another kind of drop, so the assertion after
        // it checks the type as well as the existence.
        auto* sprite = dynamic_cast<SpriteDrop*>(MakeCropDrop(crop));
        ASSERT_NE(sprite, nullptr) << name;
        sprite->Init(crop, true);
        EXPECT_EQ(sprite->Sprite->sprite(), crop->Icon) << name;
        EXPECT_TRUE(sprite->BonusPlus->activeSelf()) << name;
        sprite->Init(crop, false);  // the pooled drop used again carries no plus mark over
        EXPECT_FALSE(sprite->BonusPlus->activeSelf()) << name;
        sprite->DestroyDrop();

        gc->Use3DDrops = true;
        Drop* model = MakeCropDrop(crop);
        ASSERT_NE(model, nullptr) << name;
        // Ties the model's type to the product's asset name: "Wheat" must give a "WheatDrop". A
        // new product in this list needs a drop type named the same way.
        EXPECT_EQ(std::string(model->TypeName()), std::string(name) + "Drop");
        EXPECT_TRUE(model->DropCenter) << name;
        EXPECT_FALSE(model->gameObject()->GetComponentsInChildren<MeshRenderer>().empty()) << name;
        // Collected, it books its unit and its icon takes off from the model's centre toward the inventory.
        model->Init(crop, false);
        const int carried = gc->Inventory[crop];
        model->Collect(0, 1);
        Step();
        EXPECT_EQ(gc->Inventory[crop], carried + 1) << name;
        // The unit is booked by the first frame after Collect, and the icon is looked for one
        // frame later, so the two checks need their separate steps.
        Step();
        EXPECT_EQ(Flying(crop->Icon), 1) << name;
        // Gives the icon time to finish its flight before the next product takes its turn.
        StepSeconds(0.7);
    }
}

TEST_F(Feedback, SoldCoinsFlyToTheMoneyCounterAndTheVisitsMoneyPopsUpWithOnePulse) {
    gc->AddToInventory(wheat, 40, false);
    const HugeNumber before = gc->CurrencyAmount();
    // Both the amount and the text are read before the walk. The amount gives the visit's earnings
    // by subtraction, and the text shows when the visible counter first moves.
    const std::string counterBefore = ui->CoinText->text();
    int mostCoins = 0;
    std::string popped;
    bool counterMovedBeforeAFlight = false;
    onStep = [&] {
        int coins = Flying(ui->CoinSprite);
        // Flags a counter that changed while no coin had been seen, neither earlier nor in this
        // frame. The test must come before mostCoins is updated; a change in the same frame as the
        // first coin is accepted.
        if (coins == 0 && mostCoins == 0 && ui->CoinText->text() != counterBefore) counterMovedBeforeAFlight = true;
        mostCoins = std::max(mostCoins, coins);
        for (PoppingTextGain* g : ui->SpritesRoot->gameObject()->GetComponentsInChildren<PoppingTextGain>())
            if (popped.empty()) popped = g->TextAmount->text();
    };
    ASSERT_TRUE(WalkTo(15, -17.6f, 0.3f));
    // Waits up to 600 frames, ten seconds, for the stock to sell out. It steps by hand because
    // StepWatching has no condition to stop on, and calls onStep itself so that no frame goes
    // unwatched.
    for (int i = 0; i < 600 && gc->Inventory[wheat] > 0; ++i) Step(), onStep();
    ASSERT_EQ(gc->Inventory[wheat], 0);
    StepWatching(3);
    onStep = nullptr;
    const HugeNumber earned = gc->CurrencyAmount() - before;
    EXPECT_GT(earned, HugeNumber(0));
    EXPECT_GE(mostCoins, 1);
    EXPECT_FALSE(counterMovedBeforeAFlight) << "the money counter changes as the coins land";
    // The first label that popped up must hold the earnings of the whole visit, so a label for
    // part of the 40 units would fail here.
    EXPECT_EQ(popped, "+" + earned.ToString(1, true));
    EXPECT_EQ(Pulses("oneshot 13 50"), 1) << "one pulse for the visit";
}

TEST_F(Feedback, AMerchantDancesWhileSoldToAndTheColumnGoesBackToCounts) {
    // Every merchant of the island has a keeper that can wait and dance.
    for (const Ref<Merchand>& m : wc->CurrentWorld()->Merchants) {
        ASSERT_TRUE(m && m->Anim) << "a merchant without its keeper's animator";
        ASSERT_NE(m->Anim->runtimeAnimatorController(), nullptr);
    }
    Merchand* merchant = StartMerchant();
    ASSERT_NE(merchant, nullptr);
    Animator* keeper = merchant->Anim.get();
    auto dancing = [&] { return keeper->GetCurrentAnimatorStateInfo(0).IsName("Happy"); };
    EXPECT_TRUE(keeper->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    // A large stock, so that the farmer is still selling while the dance is checked. The gains
    // view is switched on beforehand, because the sale's return to counts can be seen only from
    // there.
    gc->AddToInventory(wheat, 400, false);
    ui->ToggleInventoryGains();
    ASSERT_TRUE(ui->ShowsInventoryGains());
    ASSERT_TRUE(WalkTo(15, -17.6f, 0.3f));
    StepSeconds(0.5);
    EXPECT_LT(gc->Inventory[wheat], 400) << "the farmer sells";
    EXPECT_FALSE(ui->ShowsInventoryGains()) << "a sale shows what is left, not what it would fetch";
    EXPECT_TRUE(dancing());
    Transform* figure = keeper->transform()->Find("Figure");
    ASSERT_NE(figure, nullptr);
    // Follows the figure's local height for 60 frames, one second. The keeper's root may stay
    // still, so the hop is measured on the child as highest minus lowest.
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 60; ++i) {
        Step();
        low = std::min(low, figure->localPosition().y), high = std::max(high, figure->localPosition().y);
    }
    EXPECT_GT(high - low, 0.1f) << "the keeper hops while dancing";
    // The dance outlasts the visit by five seconds, then the keeper waits again.
    ASSERT_TRUE(WalkTo(7, -15));
    EXPECT_TRUE(dancing());
    // The walk back has already used part of the five seconds, so 5.2 more lie past the end
    // however long it took. The check before this one in turn needs the walk to take less than
    // five seconds.
    StepSeconds(5.2);
    EXPECT_FALSE(dancing());
}

TEST_F(Feedback, AMerchantThatBuysNothingCarriedShowsItsCropsInTheBubbleOverItself) {
    Merchand* merchant = StartMerchant();
    ASSERT_NE(merchant, nullptr);
    MerchandBubble* bubble = MerchandBubble::Instance();
    ASSERT_NE(bubble, nullptr) << "the HUD holds the bubble";
    // Another user showed six crops before: none of them may stay in this merchant's list.
    std::vector<CropData*> six;
    for (const char* name : {"Wheat", "Corn", "Tomato", "Eggplant", "SugarCane", "Sunflower"})
        six.push_back(CropData::Load(name));
    // Fills the bubble's six cells and closes it again, which leaves old pictures behind for the
    // merchant's shorter list to clear away.
    bubble->Active(six, player->transform());
    bubble->Desactive();

    ASSERT_TRUE(WalkTo(15, -17.6f, 0.3f));
    StepSeconds(0.2);
    ASSERT_TRUE(bubble->gameObject()->activeInHierarchy());
    EXPECT_EQ(bubble->Target(), merchant->transform());
    ASSERT_EQ(bubble->Icons.size(), 6u);
    // Cells below the number of the merchant's crops must be on and show the crop at the same
    // index; the rest must be off. With two crops, cells 0 and 1 are on and 2 to 5 off. The sprite
    // is compared only for listed cells, since a higher index would run past the crop list.
    for (size_t i = 0; i < bubble->Icons.size(); ++i) {
        CropIcon* cell = bubble->Icons[i].get();
        ASSERT_NE(cell, nullptr);
        bool listed = i < merchant->Crops.size();
        EXPECT_EQ(cell->gameObject()->activeSelf(), listed) << "cell " << i;
        if (listed) EXPECT_EQ(cell->Icon->sprite(), merchant->Crops[i]->OutlinedIcon) << "cell " << i;
    }
    // It stands above the merchant on the screen, and goes a second after the farmer leaves.
    Vector3 at = gc->GameCamera->WorldToScreenPoint(merchant->transform()->position());
    EXPECT_GT(bubble->transform()->position().y, at.y);
    ASSERT_TRUE(WalkTo(7, -15));
    StepSeconds(1.2);
    EXPECT_FALSE(bubble->gameObject()->activeInHierarchy());
}

TEST_F(Feedback, TheSpecialCharactersLayoutsSpeakThePlayersLanguage) {
    MerchandBubble* bubble = MerchandBubble::Instance();
    ASSERT_NE(bubble, nullptr);
    Transform* someone = GameObject::Create("Someone")->transform();
    // Takes the first text, active or not, under each direct child of the bubble's StuffRoot. It
    // is a lambda called afresh for each check because each layout fills that root anew, and
    // pointers kept from an earlier one could be stale.
    auto figures = [&] {
        std::vector<Text*> out;
        for (int i = 0; i < bubble->StuffRoot->childCount(); ++i)
            if (Text* t = bubble->StuffRoot->GetChild(i)->gameObject()->GetComponentInChildren<Text>(true))
                out.push_back(t);
        return out;
    };

    // The share is shown as a rounded whole percentage: 0.456 is 45.6 percent and reads " 46%
    // full", with the leading space as part of the text.
    bubble->ActivateBarnManBubble(0.456f, someone);
    EXPECT_EQ(bubble->SpecialPNJMessageText->text(), "I collect all your barns!");
    ASSERT_EQ(figures().size(), 1u);
    EXPECT_EQ(figures()[0]->text(), " 46% full");
    bubble->Desactive();

    bubble->ActivateCowBoyBubble({}, someone);
    EXPECT_EQ(bubble->SpecialPNJMessageText->text(), "I tend all your animals!");
    ASSERT_EQ(figures().size(), 1u);
    EXPECT_EQ(figures()[0]->text(), "All animals are OK!");
    EXPECT_EQ(figures()[0]->color(), Color(0, 1, 0, 1));
    bubble->Desactive();

    // Not followed by Desactive, unlike the two layouts before it: the fisherman's check below
    // needs these words and this target still in the bubble.
    bubble->ActivateSuperMerchandBubble(HugeNumber(12), someone);
    EXPECT_EQ(bubble->SpecialPNJMessageText->text(), "I buy all your inventory!");

    // The fisherman brings the bubble back as it was: same words, same place to follow.
    bubble->gameObject()->SetActive(false);
    bubble->ActivateFishermanBubble("Fish!", 0.5f, player->transform());
    EXPECT_TRUE(bubble->gameObject()->activeSelf());
    EXPECT_EQ(bubble->Target(), someone);
    EXPECT_EQ(bubble->SpecialPNJMessageText->text(), "I buy all your inventory!");
}

TEST_F(Feedback, AnUnlockedParcelsIconFliesToTheParcelCounterWhichCountsItOnLanding) {
    // Enough money to pay for the parcel; the farmer stands on it with the key held until it
    // unlocks.
    gc->AddMoney(HugeNumber(100000));
    StepSeconds(2);  // some play before the unlock
    Parcel* locked = wc->GetParcelAtIndex(0, -2);
    ASSERT_TRUE(locked && locked->IsLocked);
    ASSERT_TRUE(WalkTo(3, -15));
    const std::string countBefore = ui->ParcelText->text();
    // Holds the up key for at most 900 frames, 15 seconds, and stops in the frame the parcel
    // unlocks, so that the watching below starts before its icon can have landed.
    for (int i = 0; i < 900 && locked->IsLocked; ++i) steer.Hold(KeyCode::UpArrow, true), Step();
    steer.ReleaseKeys();
    ASSERT_FALSE(locked->IsLocked);
    // What flies is the counter's own picture.
    const std::shared_ptr<Sprite> parcelPicture = ui->ParcelRoot->gameObject()->GetComponent<Image>()->sprite();
    bool sawFlight = false, countedBeforeFlight = false;
    // Watches five seconds. The flight is looked up before the counter, so a counter that changes
    // in the very frame the flight appears is not held against it.
    for (int i = 0; i < 5 * 60; ++i) {
        Step();
        if (Flying(parcelPicture) > 0) sawFlight = true;
        if (!sawFlight && ui->ParcelText->text() != countBefore) countedBeforeFlight = true;
    }
    EXPECT_TRUE(sawFlight);
    EXPECT_FALSE(countedBeforeFlight);
    EXPECT_NE(ui->ParcelText->text(), countBefore);

    // The unlock is reported with the seconds played so far.
    const float played = static_cast<float>(GameController::GameSave()->PlayTime);
    bool reported = false;
    // Looks for an event whose name starts with "Unlock:" and contains the parcel's tracking index
    // after a colon. Its value must lie above the two seconds played before the walk and below the
    // play time read just now, five seconds after the unlock.
    for (const auto& [name, value] : sdk.designEvents)
        if (name.rfind("Unlock:", 0) == 0 && name.find(":" + locked->TrackingIndex()) != std::string::npos) {
            reported = true;
            EXPECT_GT(value, 2.0f);
            EXPECT_LT(value, played);
        }
    EXPECT_TRUE(reported);
}

TEST_F(Feedback, AFieldBoughtInPlayAnnouncesItsCropsLevelAndTheLabelFadesAsOne) {
    Parcel* corn = wc->GetParcelAtIndex(0, -2);
    ASSERT_TRUE(corn && corn->IsLocked && corn->Field);
    CropData* crop = corn->Field->Crop;
    ASSERT_NE(crop, nullptr);
    corn->Unlock(false);
    PoppingTextGain* label = nullptr;
    // The maximum starts at 0 and the minimum at 1, so that the first sample replaces them if it
    // differs. Ending at exactly 1 for both means the group became fully opaque while the text's
    // own alpha did not drop.
    float shownAt = -1, mostGroupAlpha = 0, leastTextAlpha = 1;
    for (int i = 0; i < 4 * 60; ++i) {
        Step();
        // Other labels may pop up too, so the right one is known by its icon, the new crop's
        // outlined picture. The pointer is kept once found, as the label goes back to the pool and
        // is still there for the checks after the loop. Its alphas are sampled only while it is
        // active.
        for (PoppingTextGain* g : ui->SpritesRoot->gameObject()->GetComponentsInChildren<PoppingTextGain>())
            if (g->Icon && g->Icon->gameObject()->activeSelf() && g->Icon->sprite() == crop->OutlinedIcon) {
                if (!label) label = g, shownAt = Time::time();
            }
        if (label && label->gameObject()->activeSelf()) {
            mostGroupAlpha = std::max(mostGroupAlpha, label->Group->GetAlpha());
            leastTextAlpha = std::min(leastTextAlpha, label->TextAmount->color().a);
        }
    }
    ASSERT_NE(label, nullptr) << "no level label for the new field's crop";
    EXPECT_EQ(label->TextAmount->text(), wc->GetCropLevel(crop) == 1 ? "New!" : "Level up!");
    EXPECT_GT(shownAt, 1.0f) << "the label waits for the field to pop in";
    // The label fades in and out through its group; its graphics keep their own colour.
    EXPECT_FLOAT_EQ(mostGroupAlpha, 1.0f);
    EXPECT_FLOAT_EQ(leastTextAlpha, 1.0f);
    EXPECT_FALSE(label->gameObject()->activeSelf()) << "back in the pool once faded out";
}

// The whole island bought at once announces each product's level where it grows, a few labels a frame, and
// none is left out.
TEST_F(Feedback, TheWholeIslandBoughtAtOnceShowsEveryLevelLabelAFewAFrame) {
    // Works out beforehand how many labels are due: one for a locked parcel with a crop and one
    // for a bridge, provided the parcel has a VisualRoot. A parcel that is both counts twice. It
    // must run before UnlockAll, which clears the locks it reads.
    size_t expected = 0;
    for (Parcel* p : GameObject::FindObjectsOfType<Parcel>(true))
        if (p->IsLocked && p->VisualRoot) expected += (p->GetCrop() ? 1 : 0) + (p->IsBridge ? 1 : 0);
    // With eight labels or fewer the limit of eight a frame could not be put to the test.
    ASSERT_GT(expected, 8u);
    ASSERT_TRUE(gc->GainPool);
    size_t shown = 0, thisFrame = 0;
    // Counts labels as they are taken from the pool, which catches them all, even two that show
    // the same text. The per-frame count is set back to zero before each step.
    gc->GainPool->onGrabEvent += [&](PoppingTextGain*) { ++shown, ++thisFrame; };
    wc->UnlockAll();
    for (int i = 0; i < 5 * 60; ++i) {
        thisFrame = 0;
        Step();
        EXPECT_LE(thisFrame, 8u) << "frame " << i;
    }
    EXPECT_EQ(shown, expected);
}

TEST_F(Feedback, AWorkedCellPuffsAndAHarvestedPlantBurstsThenBothGo) {
    Field* field = StartField();
    ASSERT_NE(field, nullptr);
    for (int i = 0; i < 3 && field->FieldState() != Field::State::Harvest; ++i) wc->GrowAllFields(), Step();
    ASSERT_EQ(field->FieldState(), Field::State::Harvest);
    StepSeconds(1);
    FieldCell* cell = field->FieldCells.front();
    ASSERT_TRUE(cell->ChangeStateParticles && wheat->DestroyFX);
    ASSERT_TRUE(cell->FieldRoot->isVisible());
    const int before = gc->Inventory[wheat];
    cell->Upgrade(player);
    EXPECT_TRUE(cell->ChangeStateParticles->activeSelf());
    // Counts the particle systems directly under the cell's plant root, where the harvest's burst
    // is placed. The plant's own parts have none there and so don't count.
    auto bursts = [&] {
        int n = 0;
        for (int i = 0; i < cell->PlantRoot->childCount(); ++i)
            if (cell->PlantRoot->GetChild(i)->gameObject()->GetComponent<ParticleSystem>()) ++n;
        return n;
    };
    EXPECT_EQ(bursts(), 1);
    Step();
    // The puff is switched on at once by Upgrade, but its particles need a frame to come out,
    // hence the step before this check.
    EXPECT_GT(cell->ChangeStateParticles->GetComponent<ParticleSystem>()->particleCount(), 0);
    StepSeconds(3);
    EXPECT_FALSE(cell->ChangeStateParticles->activeSelf()) << "switched off once played out, ready for the next";
    EXPECT_EQ(bursts(), 0) << "the harvest's burst is gone";
    EXPECT_GT(gc->Inventory[wheat], before) << "the seen harvest reached the inventory";

    // A harvest out of sight plays nothing and yields nothing.
    const int seen = gc->Inventory[wheat];
    cell->ChangeState(Field::State::Seed, true, false, player, true, false);
    EXPECT_FALSE(cell->ChangeStateParticles->activeSelf());
    EXPECT_EQ(bursts(), 0);
    StepSeconds(1);
    EXPECT_EQ(gc->Inventory[wheat], seen);
}

TEST_F(Feedback, PackGemsPulseAndFlyToTheGemCounterWhichCountsThemOnLanding) {
    FarmSave* save = GameController::GameSave();
    const int before = save->HCBalance;
    gc->GiveHCPack(700);  // 14 gems of 50
    // Checked before the first step: 700 gems in pieces of 50 make 14 pulses, given within the
    // GiveHCPack call itself.
    EXPECT_EQ(Pulses("oneshot 13 50"), 14);
    int mostFlying = 0;
    bool creditedBeforeAFlight = false;
    for (int i = 0; i < 3 * 60; ++i) {
        Step();
        int flying = Flying(ui->HCSprite);
        // Catches a balance credited before a gem had been seen in flight. As in the coin test,
        // the maximum is updated afterwards, and a credit in the same frame as the first gem
        // passes.
        if (mostFlying == 0 && flying == 0 && save->HCBalance != before) creditedBeforeAFlight = true;
        mostFlying = std::max(mostFlying, flying);
    }
    EXPECT_GE(mostFlying, 2);
    EXPECT_FALSE(creditedBeforeAFlight);
    EXPECT_EQ(save->HCBalance, before + 700);
}

TEST_F(Feedback, PlayTimeCountsGameTimeButNotTimeStoppedByAnAd) {
    FarmSave* save = GameController::GameSave();
    const double start = save->PlayTime;
    StepSeconds(2);
    EXPECT_NEAR(save->PlayTime - start, 2.0, 0.05);
    // With a time scale of zero, frames still run but game time stands still, so the second
    // expectation uses the same two seconds as the first. The tolerance of 0.05 is three frames at
    // 60 a second. The scale is global and must go back to 1.
    Time::SetTimeScale(0);
    StepSeconds(1);
    Time::SetTimeScale(1);
    EXPECT_NEAR(save->PlayTime - start, 2.0, 0.05);
}

TEST_F(Feedback, EachHapticKindHasItsPulseAndTheSettingSilencesThemAll) {
    struct Case {
        HapticFeedbackType kind;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {HapticFeedbackType::SelectionChange, {"oneshot 13 20"}},
        {HapticFeedbackType::ImpactLight, {"oneshot 13 30"}},
        {HapticFeedbackType::ImpactMedium, {"oneshot 13 50"}},
        {HapticFeedbackType::ImpactHeavy, {"oneshot 13 80"}},
        {HapticFeedbackType::Success, {"waveform 13,4,13,4,13 [20,0,50,0,80] -1"}},
        {HapticFeedbackType::Warning, {"oneshot 13 100"}},
        {HapticFeedbackType::Failure, {"waveform 13,4,13,4,13 [80,0,50,0,20] -1"}},
        {HapticFeedbackType::None, {}},
    };
    // Each kind starts from an empty record and the whole list is compared, so an extra pulse
    // fails as surely as a wrong one. None expects an empty list.
    for (const Case& c : cases) {
        vibrator.calls.clear();
        GameController::TriggerHaptics(c.kind);
        EXPECT_EQ(vibrator.calls, c.calls) << static_cast<int>(c.kind);
    }
    GameController::GameSave()->HapticsActive = false;
    vibrator.calls.clear();
    for (const Case& c : cases) GameController::TriggerHaptics(c.kind);
    EXPECT_TRUE(vibrator.calls.empty());
}

}  // namespace
}  // namespace farm
