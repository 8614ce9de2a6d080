// The mini-games' shared base in a farm session: what a start takes from the farm and what every end
// gives back (the farm controller, the HUD, the camera, the farmer's bike), the close button and the back
// key, the host told only of a win, the success sound, the events with their world tag, and a game that
// goes without ending or ends while an ad holds the time scale at 0.
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "minigames/MiniGame.h"
#include "tests/minigames/MiniGameFixture.h"
#include "engine/audio/AudioSource.h"
#include "framework/FarmSoundManager.h"
#include "ui/CustomButton.h"

namespace farm {
namespace {

using namespace engine;
using testing::MiniGameSession;

TEST(MiniGameRules, EventsCarryTheWorldTagAndTheGamesName) {
    struct Case {
        int world;
        bool completed;
        const char* start;
        const char* end;
    };
    for (const Case& c : {Case{0, true, "MiniGame:Start:cow", "MiniGame:Completed:cow"},
                          Case{0, false, "MiniGame:Start:cow", "MiniGame:Closed:cow"},
                          Case{3, false, "MiniGame3:Start:cow", "MiniGame3:Closed:cow"},
                          Case{6, true, "MiniGame6:Start:cow", "MiniGame6:Completed:cow"}}) {
        EXPECT_EQ(MiniGameRules::StartEvent(c.world, "cow"), c.start);
        EXPECT_EQ(MiniGameRules::EndEvent(c.world, c.completed, "cow"), c.end);
    }
    // The hint shows from the first frame (the last action at the lowest float) and 5 s after an action.
    EXPECT_TRUE(MiniGameRules::HintDue(0, std::numeric_limits<float>::lowest(), 5));
    EXPECT_FALSE(MiniGameRules::HintDue(15, 10, 5));
    EXPECT_TRUE(MiniGameRules::HintDue(15.01f, 10, 5));
}

// A game whose progress and win the test sets; it can be given up through the close button.
class PlainGame : public MiniGame {
public:
    ENGINE_COMPONENT(PlainGame)
    float progress = 0;
    bool offerClose = true;
    std::string MiniGameSentence() const override { return "Play!"; }
    float Progress() const override { return progress; }
    void StartMiniGame(IMiniGameObject* host, bool activeHUD) override {
        MiniGame::StartMiniGame(host, activeHUD);
        if (offerClose) ShowCloseButton();
    }
    void Win() {
        _completed = true;
        EndMiniGame();
    }
    void EndMiniGame() override {
        if (!EndMiniGameBase()) return;
        ++ends;
        HideCloseButton();
        Destroy(gameObject());
    }
    int ends = 0;
};

class PlainHost : public Component, public IMiniGameObject {
public:
    ENGINE_COMPONENT(PlainHost)
    bool ongoing = false;
    int completions = 0;
    bool GetMiniGameOngoing() const override { return ongoing; }
    void SetMiniGameOngoing(bool v) override { ongoing = v; }
    void OnMiniGameCompleted() override {
        ++completions;
        EXPECT_FALSE(ongoing) << "the host is told after the game has given everything back";
    }
};

class MiniGameBase : public MiniGameSession {
protected:
    PlainGame* StartGame(bool hud = true, bool offerClose = true) {
        host = GameObject::Create("Host")->AddComponent<PlainHost>();
        auto* game = GameObject::Create("Game")->AddComponent<PlainGame>();
        game->TrackingID = "plain";
        game->offerClose = offerClose;
        game->StartMiniGame(host, hud);
        return game;
    }
    bool LockedParcelsDrawn() const {
        return LayerMask::Contains(rig->Camera->cullingMask, LayerMask::NameToLayer("LockedParcel"));
    }
    bool SuccessPlaying() const {
        Transform* t = FarmSoundManager::Instance()->transform()->Find("MiniGameSuccess");
        auto* source = t ? t->gameObject()->GetComponent<AudioSource>() : nullptr;
        return source && source->isPlaying();
    }
    PlainHost* host = nullptr;
};

TEST_F(MiniGameBase, AGameGivenUpWithTheCloseButtonGivesTheFarmBackAndNoReward) {
    farmer->SetBikeState(true);
    Ref<PlainGame> game = StartGame();
    EXPECT_TRUE(gc->IsInMiniGame);
    EXPECT_EQ(gc->CurrentMinigame(), game.get());
    EXPECT_TRUE(host->ongoing);
    EXPECT_TRUE(farmer->GetBikePreviousState());
    EXPECT_FALSE(LockedParcelsDrawn());
    EXPECT_FALSE(ui->GameScreen->activeSelf());
    EXPECT_FALSE(ui->SignRoot->gameObject()->activeSelf());
    EXPECT_TRUE(ui->MiniGameScreen->activeSelf());
    EXPECT_EQ(ui->MinigameText->text(), "Play!");
    EXPECT_EQ(Events("MiniGame"), std::vector<std::string>{"MiniGame:Start:plain"});
    EXPECT_FALSE(vibrator.calls.empty()) << "a start is felt";

    game->progress = 0.4f;
    Step();
    EXPECT_FLOAT_EQ(ui->MinigameFillBar->fillAmount(), 0.4f);

    // Looking at something else meanwhile: the camera is the game's until the end.
    rig->SetFreeze(true);
    rig->Target = nullptr;
    ASSERT_TRUE(ui->CloseMiniGameButton->gameObject()->activeInHierarchy());
    ui->CloseMiniGameButton->OnButtonClicked.Invoke();
    EXPECT_FALSE(game && game->IsRunning());
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_EQ(gc->CurrentMinigame(), nullptr);
    EXPECT_FALSE(host->ongoing);
    EXPECT_EQ(host->completions, 0);
    EXPECT_TRUE(LockedParcelsDrawn());
    EXPECT_TRUE(ui->GameScreen->activeSelf());
    EXPECT_TRUE(ui->SignRoot->gameObject()->activeSelf());
    EXPECT_FALSE(ui->MiniGameScreen->activeSelf());
    EXPECT_FALSE(rig->isFreeze());
    EXPECT_EQ(rig->Target.get(), farmer->transform());
    EXPECT_FLOAT_EQ(farmer->LastMiniGameCompleted, Time::time());
    EXPECT_EQ(Events("MiniGame"), (std::vector<std::string>{"MiniGame:Start:plain", "MiniGame:Closed:plain"}));
    Step();
    EXPECT_FALSE(SuccessPlaying());
    EXPECT_FALSE(game) << "the game removes itself";
    // A second press, or the farm's close with nothing running, ends nothing more.
    ui->CloseMiniGameButton->OnButtonClicked.Invoke();
    gc->CloseMiniGame();
    EXPECT_EQ(Events("MiniGame").size(), 2u);
}

TEST_F(MiniGameBase, AWonGameTellsItsHostOnceAndPlaysTheSuccessSoundWhenSoundIsOn) {
    for (bool sound : {true, false}) {
        gc->Save->SoundActive = sound;
        sdk.designEvents.clear();
        FarmSoundManager::Instance()->Stop("MiniGameSuccess");
        PlainGame* game = StartGame();
        game->Win();
        game->EndMiniGame();
        EXPECT_EQ(game->ends, 1);
        EXPECT_EQ(host->completions, 1);
        EXPECT_EQ(SuccessPlaying(), sound);
        EXPECT_EQ(Events("MiniGame"), (std::vector<std::string>{"MiniGame:Start:plain", "MiniGame:Completed:plain"}));
        Step();
    }
}

TEST_F(MiniGameBase, TheBackKeyEndsAGameOnlyWhileItsCloseButtonShows) {
    auto back = [this] {
        Input::Inject::KeyDown(KeyCode::Escape);
        Step();
        Input::Inject::KeyUp(KeyCode::Escape);
        Step();
    };
    Ref<PlainGame> locked = StartGame(true, false);
    back();
    EXPECT_TRUE(locked && locked->IsRunning());
    EXPECT_FALSE(ui->IsPopupOpened()) << "no quit question during a game";
    locked->Win();
    Step();

    Ref<PlainGame> open = StartGame();
    back();
    EXPECT_FALSE(open);
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_EQ(host->completions, 0);
}

TEST_F(MiniGameBase, AGameWithoutItsHudKeepsTheScreenHiddenUntilItShowsIt) {
    PlainGame* game = StartGame(false, false);
    EXPECT_FALSE(ui->MiniGameScreen->activeSelf());
    EXPECT_FALSE(ui->GameScreen->activeSelf());
    game->ActiveHUD();
    EXPECT_TRUE(ui->MiniGameScreen->activeSelf());
    game->Win();
}

TEST_F(MiniGameBase, AGameThatGoesWithoutEndingOrEndsDuringAnAdStillGivesTheFarmBack) {
    // Destroyed with its scene piece (a change of island): ended as given up.
    PlainGame* game = StartGame();
    Object::Destroy(game->gameObject());
    Step();
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_FALSE(host->ongoing);
    EXPECT_EQ(host->completions, 0);
    EXPECT_TRUE(ui->GameScreen->activeSelf());
    EXPECT_EQ(Events("MiniGame:Closed:").size(), 1u);

    // Ended while an ad holds the time scale at 0: the camera goes back to the game's framing on real time.
    game = StartGame();
    rig->SetCameraPreset(gc->MiniGameCowPreset, 0.01f, Ease::Linear, true);
    StepSeconds(0.1);
    Time::SetTimeScale(0);
    game->Win();
    StepSeconds(1.5);
    EXPECT_NEAR(rig->xRotation->localEulerAngles().x, gc->GamePreset.VerticalRotation.Value, 0.5f);
    EXPECT_NEAR(rig->Camera->transform()->localPosition().z, -gc->GamePreset.CameraDistance.Value, 0.1f);
    EXPECT_FALSE(gc->IsInMiniGame);
    Time::SetTimeScale(1);
    EXPECT_EQ(host->completions, 1);
}

}  // namespace
}  // namespace farm
