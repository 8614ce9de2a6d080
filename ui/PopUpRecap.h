#pragma once
// The welcome-back popup: how full the barns and the fruit trees are and how many animals are ready, each
// with a rewarded-ad button that collects all of that kind once the popup closes, offered only while the
// special character who does that service stands on a bought parcel.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/PopUp.h"

namespace farm {

class CustomButton;
class WorldController;

class PopUpRecap : public PopUp {
public:
    ENGINE_COMPONENT(PopUpRecap)
    PopUpRecap() = default;
    PopUpRecap(const PopUpRecap& other);

    // Shows a rewarded ad for a placement and reports whether it paid. None (no ads): nothing is paid.
    using RewardedCallback = std::function<void(bool success)>;
    static inline std::function<void(const std::string& placement, RewardedCallback)> WatchRewarded;

    engine::Ref<engine::Text> BarnsPercentageText, TreesPercentageText, AnimalsPercentageText;
    engine::Ref<engine::Image> BarnsFillImage, TreesFillImage, AnimalsFillImage;
    // The rewarded collect buttons, the placement each shows its ad for, and the inert stand-ins.
    engine::Ref<CustomButton> BarnButton, AnimalButton, TreeButton;
    std::string BarnPlacement = "RecapBarns", AnimalPlacement = "RecapAnimals", TreePlacement = "RecapTrees";
    engine::Ref<engine::GameObject> BarnFAKEButton, AnimalFAKEButton, TreeFAKEButton;
    engine::Ref<CustomButton> CloseButton;
    // The collects earned during this opening, run when the popup closes.
    std::vector<std::function<void()>> _onCloseAction;

    static constexpr float _tweenDuration = 0.5f;

    // The three shares of the loaded island, each 0..1: barns, trees, animals.
    struct Shares {
        float barns = 0, trees = 0, animals = 0;
    };
    static Shares CurrentShares(WorldController* world);
    // Whether the player was away long enough (the last save plus `secondsBetween` before now) and one
    // share is above a quarter.
    static bool IsDue(engine::DateTime lastSaved, engine::DateTime now, float secondsBetween, const Shares& shares);

    void Awake() override;
    void Init(float barnsRatio, float treesRatio, float animalsRatio);
    void OnCloseButtonClicked() { Close(); }
    void Close() override;
    void RefreshButtonsAvailability();

    void OnBarnCollectButtonClicked(bool success);
    void OnTreeCollectButtonClicked(bool success);
    void OnAnimalCollectButtonClicked(bool success);

    bool BarnAvailable() const { return _barn; }
    bool TreeAvailable() const { return _tree; }
    bool AnimalAvailable() const { return _animal; }

private:
    bool _barn = false, _tree = false, _animal = false;
};

}  // namespace farm
