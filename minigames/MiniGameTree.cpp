// Shaking a fruit tree. Sections: 1. the rules, 2. start, 3. the frame, 4. the end, 5. registration.
#include "minigames/MiniGameTree.h"

#include <algorithm>

#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/reflect/Builder.h"
#include "engine/render/RenderTweens.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/UIController.h"
#include "engine/ui/Image.h"
#include "world/Tree.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------- 1. the rules

namespace MiniGameTreeRules {

// Zero or negative frame time gives 0, which also keeps the division below defined. A dpi that is
// not positive falls back to Screen::DEFAULT_DPI. At 200 dpi, 100 pixels in 0.02 s is half an
// inch, so 25 inches per second.
float RubSpeed(Vector2 from, Vector2 to, float frameTime, float dpi) {
    if (frameTime <= 0) return 0;
    return (to - from).magnitude() / frameTime / (dpi > 0 ? dpi : Screen::DEFAULT_DPI);
}

// Both ratios are turned round so that the bar grows as the tree empties. Started at 0.8 and now
// at 0.2, from is 0.2 and value 0.8, so the bar stands at 0.6 / 0.8 = 0.75.
float ProgressFor(float initialRatio, float fillRatio) {
    float from = 1 - initialRatio, value = 1 - fillRatio;
    // A tree that was already empty at the start counts as done, and the division by zero is
    // avoided.
    if (1 - from <= 0) return 1;
    return std::clamp((value - from) / (1 - from), 0.0f, 1.0f);
}

}  // namespace MiniGameTreeRules

std::string MiniGameTree::MiniGameSentence() const {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize("MiniGameTreeMsg") : "MiniGameTreeMsg";
}

// Without a tree the bar reads 0, whatever it showed before.
float MiniGameTree::Progress() const {
    const Tree* tree = _tree.get();
    return tree ? MiniGameTreeRules::ProgressFor(_initialRatio, tree->Fillratio) : 0;
}

// ------------------------------------------------------------------------------------------------ 2. start

void MiniGameTree::StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD) {
    MiniGame::StartMiniGame(miniGameObject, activeHUD);
    UIController* ui = UIController::Instance();
    if (Image* fill = ui ? ui->MinigameFillBar.get() : nullptr) fill->SetFillAmount(0);
    // An object of another type gives null here. The game then has no tree, and Update ends it at
    // the first running frame.
    Tree* tree = dynamic_cast<Tree*>(miniGameObject);
    _tree = Ref<Tree>(tree);
    // This is the zero point of Progress, so it has to be read before any shaking lowers the fill.
    _initialRatio = tree ? tree->Fillratio : 0;
    DOShadowDistance(25, 1.5f);
    GameController* gc = GameController::Instance();
    if (CameraRig* rig = CameraRig::Instance(); rig && tree) {
        rig->Target = Ref<Transform>(tree->transform());
        if (gc) rig->SetCameraPreset(gc->MiniGameTreePreset, 1, Ease::OutQuad, true);
    }
    _player = gc ? gc->Player : Ref<PlayerController>();
    if (PlayerController* farmer = _player.get(); farmer && tree) farmer->StartShakingTree(tree->transform()->position());
    _lastTimeAction = std::numeric_limits<float>::lowest();
    _startTime = Time::time();
}

// ---------------------------------------------------------------------------------------------- 3. the frame

void MiniGameTree::Update() {
    if (!IsRunning()) return;
    Tree* tree = _tree.get();
    // A tree that went (the island changed under the game) leaves nothing to shake.
    if (!tree) {
        EndMiniGame();
        return;
    }
    // Until the farmer has joined the tree, or MAX_WALK_SECONDS have passed since _startTime, the
    // frame stops before the base update and the rubbing. With no farmer there is no wait.
    PlayerController* farmer = _player.get();
    // A walk that never arrives must not hold the player in the game for good.
    if (farmer && !farmer->JoinedTree && Time::time() - _startTime < MAX_WALK_SECONDS) return;
    MiniGame::Update();
    float dt = Time::deltaTime();
    // The speed stays 0 while no pointer is held, so lifting the finger takes the slowing branch
    // below.
    float speed = 0;
    if (PointerHeld()) {
        Vector2 at = PointerPosition();
        speed = MiniGameTreeRules::RubSpeed(_prevMousePos, at, dt, Screen::dpi());
        _prevMousePos = at;
    }
    if (speed >= 0.001f) {
        // At 3 per second the animation goes from rest to full speed in a third of a second, and
        // back down at the same rate.
        _animSpeed += 3 * dt;
        tree->Shake(speed);
    } else {
        _animSpeed -= 3 * dt;
        // The tree keeps shaking through a short pause: from full speed it takes about 0.3 s
        // without rubbing to come down to 0.1.
        if (_animSpeed <= 0.1f) tree->StopShake();
    }
    _animSpeed = std::clamp(_animSpeed, 0.0f, 1.0f);
    if (farmer && farmer->Animator) farmer->Animator->SetSpeed(_animSpeed);
    // Checked after the shake, so the frame that empties the tree also ends the game and skips the
    // tutorial step.
    if (tree->Fillratio <= 0) {
        EndMiniGame();
        return;
    }
    ManageTuto(_lastTimeAction, TutoManager::TutoState::Horizontal);
}

void MiniGameTree::HideTuto() { HideTutoHand(_lastTimeAction); }

// ------------------------------------------------------------------------------------------------ 4. the end

void MiniGameTree::EndMiniGame() {
    // Set before the base's ending step. Update comes here both for an emptied tree and for one
    // that is gone, so both count as completed.
    _completed = true;
    if (!EndMiniGameBase()) return;
    if (PlayerController* farmer = _player.get()) {
        // Update has been driving this speed with the rubbing, so it goes back to 1 or the
        // farmer's later animations would keep the last rubbing speed.
        if (farmer->Animator) farmer->Animator->SetSpeed(1);
        farmer->StopShaking();
    }
    if (Tree* tree = _tree.get()) tree->StopShake();
    Destroy(gameObject());
}

// -------------------------------------------------------------------------------------------- 5. registration

namespace {
const auto MINI_GAME_TREE = reflect::Class<MiniGameTree>("MiniGameTree").Base<MiniGame>();
}  // namespace

}  // namespace farm
