#pragma once
// Shaking a fruit tree: the farmer walks up to the tree and grabs it, then the player rubs the screen and
// the faster the finger goes the faster the fruit falls. The game ends, always won, when the tree is
// empty; the tree then collects the fallen fruit. There is no way out before that.

#include <limits>

#include "engine/math/Vector2.h"
#include "minigames/MiniGame.h"

namespace farm {

class PlayerController;
class Tree;

namespace MiniGameTreeRules {
// The rub speed in inches per second between two pointer positions (pixels) one frame apart.
float RubSpeed(engine::Vector2 from, engine::Vector2 to, float frameTime, float dpi);
// The bar: 0 at the start's fill, 1 when the tree is empty.
float ProgressFor(float initialRatio, float fillRatio);
}  // namespace MiniGameTreeRules

class MiniGameTree : public MiniGame {
public:
    ENGINE_COMPONENT(MiniGameTree)
    // Seconds the farmer may take to reach the tree before the shaking starts where he stands.
    static constexpr float MAX_WALK_SECONDS = 3.0f;

    std::string MiniGameSentence() const override;
    float Progress() const override;
    void StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD) override;
    void Update() override;
    void EndMiniGame() override;
    // A fruit fell: the hint hides and waits again.
    void HideTuto();

    float AnimSpeed() const { return _animSpeed; }

protected:
    float _lastTimeAction = std::numeric_limits<float>::lowest();

private:
    float _initialRatio = 0;
    engine::Ref<PlayerController> _player;
    engine::Ref<Tree> _tree;
    float _animSpeed = 0;
    engine::Vector2 _prevMousePos;
    float _startTime = 0;
};

}  // namespace farm
