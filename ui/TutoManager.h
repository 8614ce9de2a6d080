#pragma once
// The tutorial: leads a new player through the first parcels of the first island. Each frame it aims the
// guidance arrow at the next parcel to buy when the money suffices, else at a ripe tree or the best field
// to harvest, at the merchant when there is something to sell, or at the barn to hire the first worker.
// It also owns the two hands in screen space: the gesture hand (the stick gesture at the start) and the tap
// hand (over a HUD button the player should press).
//
// The steps come from a TutoPlug on the loaded island's root; an island without one gets the plug of
// "Prefabs/TutoPlug" (parcels named by their grid index).

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace farm {

class Barn;
class CropData;
class Field;
class Parcel;
class Tree;
class TutoArrow;
class World;

// The tutorial's data on an island's root. The parcels may be given as grid indices, which Resolve turns
// into parcels.
class TutoPlug : public engine::Component {
public:
    ENGINE_COMPONENT(TutoPlug)
    std::vector<engine::Ref<Parcel>> TutoParcels, ResourceParcels;
    engine::Ref<Tree> TutoTree;
    engine::Ref<Barn> TutoBarn;
    engine::Ref<Parcel> MerchantParcel;
    CropData* CornData = nullptr;

    // Grid indices as flat pairs: x0, z0, x1, z1... The tree is the one standing on its parcel.
    std::vector<int> TutoParcelIndices, ResourceParcelIndices, MerchantParcelIndex, TutoTreeParcelIndex;

    // Fills the parcel lists and the tree from the indices (a missing parcel stays a missing entry).
    void Resolve(World* world);
};

class TutoManager : public engine::Component {
public:
    ENGINE_COMPONENT(TutoManager)
    enum class TutoState : int32_t { None = 0, Infinity = 1, Horizontal = 2, Vertical = 3, TapTap = 4 };

    static TutoManager* Instance() { return _instance; }
    static inline float MiniGameTutoCooldown = 5;

    engine::Ref<TutoArrow> Arrow;
    engine::Ref<engine::GameObject> TutoHandRoot;
    engine::Ref<engine::GameObject> Hand;
    engine::Ref<engine::GameObject> TapFeedback;

    TutoState CurrentTutoState = TutoState::None;
    bool TargetTree = false, TargetField = false;
    bool TargetTreeOrBarn() const { return _targetTreeOrBarn; }
    Parcel* TutoTargetParcel() const;
    bool IsInTutorial() const;
    TutoPlug* Plug() const { return _tutoPlug.get(); }
    // Where the arrow points this frame (none when hidden) and its offset.
    Parcel* ArrowParcel() const;
    engine::Vector3 ArrowOffset() const { return _arrowOffset; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Init();
    void ChoseNextTarget();
    // A parcel just unlocked (live or at load): the step of the target parcel ends, unless it holds a barn.
    void OnParcelUnlocked(Parcel* parcel);
    void RefreshTarget();
    void ShowTutoHand(TutoState state);
    void HideTutoHand();
    void SetState(TutoState state) { CurrentTutoState = state; }
    void ShowUIHand(const engine::Vector3& position, float delay);
    // The same over a HUD element, following it (its place is read when the hand shows, after layout).
    void ShowUIHand(engine::Transform* element, float delay);
    void HideUIHand();
    bool IsUIHandShown() const { return _uiHandShown; }

private:
    void PointAt(Parcel* parcel, const engine::Vector3& offset = {});
    void ResourceChoice();
    void ShowUIHandNow(const engine::Vector3& position);
    void AnimateHands();

    static inline TutoManager* _instance = nullptr;
    engine::Ref<TutoPlug> _tutoPlug;
    engine::Ref<Parcel> _target;
    engine::Ref<Parcel> _arrowParcel;
    engine::Vector3 _arrowOffset;
    engine::Ref<Field> _lastField;
    engine::Ref<Tree> _lastTree;
    bool _targetTreeOrBarn = false;
    bool _uiHandShown = false;
    engine::Vector3 _handBase;
    engine::Ref<engine::Transform> _handTarget;
    engine::Tween _delayTween;
};

}  // namespace farm
