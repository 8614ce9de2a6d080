#pragma once
// A fruit tree on a parcel: its fruit grows back on the device's local clock from the last check-in (a
// time and the share of fruit kept then), the tree shows as many of its fruit slots as that share allows,
// shaking drops them as crop drops, and the check-in is kept in the island's save by the tree's name.
//
// Sources: Tree.cpp (growth, display, set-up, the frame, the sign, the record, the ready time, the rules
// and the save repair), TreeShake.cpp (shaking, dropping fruit, completion, stripping, instant regrowth).

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"
#include "engine/time/DateTime.h"
#include "minigames/MiniGame.h"
#include "ui/ToolBox.h"
#include "world/IDetectable.h"

namespace engine {
class Sprite;
class Transform;
}  // namespace engine

namespace farm {

class CropData;
class Drop;
class FieldSign;
class Parcel;
class TreeSave;

// The tree's rules, without a scene.
namespace TreeRules {
// Share of fruit grown back: Clamp01(max(0, seconds since the check-in / production time) + kept share).
// A check-in at the lowest date-time means fully grown; one in the future counts as no time elapsed; a
// production time that is not positive counts as 1 s.
float GrownShare(engine::DateTime lastCheckin, float lastRatio, engine::DateTime now, float productionSeconds);
// Fruits shown for a share: FloorToInt(share x slots), within 0..slots.
int FruitsFor(float share, int slots);
// When the share reaches 1: the check-in plus the missing share of the production time; now for a tree
// without check-in that is nearly full; nothing otherwise. The latest date-time when that lies past it.
std::optional<engine::DateTime> ReadyTime(engine::DateTime lastCheckin, float lastRatio, engine::DateTime now,
                                          float productionSeconds);
// Puts an island's tree records in order before its trees read them: records naming no tree of the island
// (or no name) are dropped, a tree with several records keeps the last one (the one its tree reads), and a
// kept share that is not a number or outside 0..1 is brought into range. One message per change.
std::vector<std::string> RepairSaves(std::vector<TreeSave>& records, const std::set<std::string>& treeNames);
}  // namespace TreeRules

class Tree : public engine::Component, public IDetectable, public IShakeableTree, public IMiniGameObject {
public:
    ENGINE_COMPONENT(Tree)

    // The rest pose of a fruit slot.
    struct FruitSave {
        engine::Vector3 Pos;    // local position of the slot's visual
        engine::Vector3 Rot;    // local Euler angles of the slot's visual
        engine::Vector3 Scale;  // local scale of the slot's object
    };

    static constexpr float TIME_BETWEEN_SHAKES_SOUNDS = 1.0f;

    // ---- template data ----
    float ShakeRandomness = 90;
    CropData* Data = nullptr;
    int UnlockOrder = 1;
    bool ResetFruitRotWhenDrop = false;
    bool RandomBounceDirection = false;
    std::shared_ptr<engine::Sprite> TreeSprite, TreeEmptySprite;
    engine::Ref<engine::Transform> TreeRoot;   // the crown that sways while shaken
    engine::Ref<engine::Transform> FruitRoot;  // parent of the fruit slots in the template
    engine::Ref<engine::Transform> SignRoot;
    // The fruit slots, each with its visual as first child; they fill from the first.
    std::vector<engine::Ref<engine::GameObject>> Fruits;
    // Set by the template, else the nearest parcel up the hierarchy at set-up.
    engine::Ref<farm::Parcel> Parcel;
    // The shaking game's template; a plain shaking game when none.
    engine::Ref<engine::GameObject> MiniGame;

    // ---- state others read ----
    // Shown fruit / slots (0 without slots); follows every change of the shown fruit.
    float Fillratio = 0;
    // An instant regrowth plays; the farmer is offered nothing meanwhile.
    bool IsInGrowingAnimation = false;
    // Set by a mini-game while it runs on the tree: the display and the sign stay as they are.
    bool MiniGameOngoing = false;

    // Share grown back now (the production time of the fruit on the current island).
    float FruitsRatio() const;
    // Checks in now with share v.
    void SetFruitsRatio(float v);
    // Fruits the tree should show now.
    int TheoricalNbFruits() const;
    int CurrentFruitNumber() const { return _fruitsActiveCount; }
    // More than GameController.MinFruitNumberToHarvest fruits show and the parcel is not in its unlock
    // animation.
    bool IsShakeable() const override;
    engine::DateTime LastCheckinTime() const { return _lastCheckinTime; }
    float LastCheckinRatio() const { return _lastCheckinRatio; }

    // Set-up by the parcel: true when the island loads (instant), false when the parcel was just bought.
    void Init(bool fromInit);
    // One frame of shaking at the swipe speed `move` (screen inches per second).
    void Shake(float move);
    void StopShake();
    // The end of a shaking game: checks in with the fruit left, saves, collects the dropped fruit.
    void OnMiniGameCompleted() override;
    // The tool button's press: the shaking game starts with the tree as its host.
    void StartMiniGame() override;
    // The running shaking game; none outside one.
    farm::MiniGame* RunningMiniGame() const;
    bool GetMiniGameOngoing() const override { return MiniGameOngoing; }
    void SetMiniGameOngoing(bool ongoing) override { MiniGameOngoing = ongoing; }
    float FruitFillRatio() const override { return Fillratio; }
    std::shared_ptr<engine::Sprite> EmptySprite() const override { return TreeEmptySprite; }
    std::shared_ptr<engine::Sprite> FruitIcon() const override;
    // Strips the tree without drops and checks in at 0; the number of fruits removed.
    int DropAllFruits();
    // Regrows from the last check-in to full over 2 s, with the fruits popping in.
    void GrowFruitAnimation() override;
    // Fully grown from now on.
    void ResetCountDown();
    // When the tree will be full.
    std::optional<engine::DateTime> GetETA() const;
    // Writes the check-in into the tree's record of the current island (made when missing).
    void UpdateSave();
    void ShowFieldSign();
    void HideFieldSign();
    FieldSign* Sign() const;
    // Fruits dropped by shaking and not yet collected.
    size_t DroppedFruitCount() const;

    // The farmer's detection notes the tree it stands at itself.
    void Interact(engine::Component*) override {}
    void Update() override;
    void OnDisable() override;

private:
    float ProductionTime() const;
    int SlotCount() const { return static_cast<int>(Fruits.size()); }
    engine::Transform* VisualOf(int slot) const;
    void SetShown(int count);
    void ResetFruits();
    void UpdateFruits(bool instant);
    void GrowFruit(bool instant);
    void HideLastFruit();
    void DropLastFruit();
    void ShakeLoop(engine::Transform* t, float force);
    TreeSave* FindSave(bool create);

    std::vector<FruitSave> _fruitSave;
    engine::DateTime _lastCheckinTime;  // local; the lowest date-time means fully grown
    float _lastCheckinRatio = 0;
    int _fruitsActiveCount = 0;
    bool _initialized = false;
    bool _isShaking = false;
    float _nextFruit = 5;
    engine::Vector3 shakeDirection{1, 0, 0};
    float _timeBetweenShakesTimer = 0;
    std::vector<engine::Ref<Drop>> _droppedFruits;
    engine::Ref<FieldSign> _sign;
    engine::Ref<engine::GameObject> _miniGameInstance;
};

}  // namespace farm
