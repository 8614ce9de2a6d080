#pragma once
// The touch mini-games' shared base and the contract of the world objects that host them.
//
// A host (a cow, a sheep, a tree, a fishing spot) instantiates its game's template and calls StartMiniGame
// at once. From its start to its end the game owns the HUD's mini-game screen and the camera rig, and the
// farm controller knows it runs; its end gives them back, tells the host whether it was won and reports
// both ends to analytics. One game runs at a time.
//
// A subclass overrides the operations below and calls the base from each: StartMiniGame first thing, the
// per-frame work (Update) where its frame shows the progress bar, and EndMiniGame through EndMiniGameBase,
// which runs the shared end exactly once and tells the subclass whether it is the first end:
//     void EndMiniGame() override {
//         if (!EndMiniGameBase()) return;
//         ... undo the game's own scene changes, then Destroy(gameObject()) ...
//     }
// A game destroyed while it runs (the island changes, the scene reloads) ends as closed on the way.

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector2.h"
#include "ui/TutoManager.h"

namespace farm {

// A world object that hosts a mini-game.
class IMiniGameObject {
public:
    virtual ~IMiniGameObject() = default;
    // True from the game's start to its end.
    virtual bool GetMiniGameOngoing() const = 0;
    virtual void SetMiniGameOngoing(bool ongoing) = 0;
    // Once, at the end of a game that was won, after the HUD and the camera have been given back.
    virtual void OnMiniGameCompleted() = 0;
};

// The rules of the base, without a scene.
namespace MiniGameRules {
// The world-tagged prefix of the mini-game events: "MiniGame:" in world 0, else "MiniGame" + index + ":".
std::string EventPrefix(int worldIndex);
// "MiniGame…:Start:<id>", "…:Completed:<id>" or "…:Closed:<id>".
std::string StartEvent(int worldIndex, const std::string& trackingID);
std::string EndEvent(int worldIndex, bool completed, const std::string& trackingID);
// The idle hint is due: the last useful action lies more than the tutorial's cool-down in the past.
bool HintDue(float now, float lastAction, float cooldown);
}  // namespace MiniGameRules

class MiniGame : public engine::Component {
public:
    MiniGame() = default;
    MiniGame(const MiniGame& other);
    ~MiniGame() override;

    // The game's name in analytics events; each template sets its own.
    std::string TrackingID = "minigame";

    // The host, set at the start; none once the host is gone.
    IMiniGameObject* LinkedObject() const;
    // The localized instruction of the mini-game screen.
    virtual std::string MiniGameSentence() const = 0;
    // The fill of the progress bar, 0..1.
    virtual float Progress() const = 0;

    virtual void StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD);
    // Shows the mini-game screen with the game's sentence.
    virtual void ActiveHUD();
    // The progress bar follows Progress.
    void Update() override;
    // Ends the game: everything the start took is given back and, when won, the host is told.
    virtual void EndMiniGame();

    bool IsRunning() const { return _started && !_ended; }
    bool HasEnded() const { return _ended; }
    bool Completed() const { return _completed; }

    void OnDestroy() override;

    // The player's finger: the first touch, else the left mouse button; positions in pixels.
    static bool PointerDown();
    static bool PointerUp();
    static bool PointerHeld();
    static engine::Vector2 PointerPosition();

protected:
    // The shared end; false when the game had already ended (the caller then does nothing more).
    bool EndMiniGameBase();
    // The player's way out: the HUD's close button ends this game when pressed; `show` false subscribes it
    // hidden (the back key ends a game only while the button shows).
    void ShowCloseButton(bool show = true);
    void HideCloseButton();
    // Every animal within 4.5 units runs away.
    void MakeAnimalsFlee();
    // The crops and ground props within 3.3 units are hidden until ShowObjectsInMiniGame.
    void HideObjectsInMiniGame();
    void ShowObjectsInMiniGame();
    // The idle hint: after the tutorial's cool-down without a useful action the gesture hand shows.
    void ManageTuto(float lastTimeAction, TutoManager::TutoState gesture);
    // A useful action: the hand hides and the time is stamped.
    void HideTutoHand(float& lastTimeAction);

    bool _completed = false;

private:
    void TrackMiniGameEnd();

    engine::Ref<engine::Component> _linkedComponent;
    IMiniGameObject* _linkedObject = nullptr;
    std::vector<engine::Ref<engine::GameObject>> _toHide;
    int _closeHandler = 0;
    bool _started = false;
    bool _ended = false;
};

}  // namespace farm
