// GameController: the hooks through which the popups reach the ads facade and the HUD. The worker popup's
// ad gate and the recap's collect buttons show their rewarded ads through the same facade as the tool box;
// the recap trigger opens the HUD's recap popup; the bike button follows the farmer's bike.

#include <functional>
#include <string>
#include <utility>

#include "farm/GameController.h"
#include "monetization/AdsManager.h"
#include "monetization/Offers.h"
#include "ui/PopUpRecap.h"
#include "ui/PopupWorker.h"
#include "ui/UIController.h"

namespace farm {

namespace {

ButtonBike* BikeButton() {
    UIController* ui = UIController::Instance();
    return ui ? ui->GetComponentInChildren<ButtonBike>(true) : nullptr;
}

// A rewarded ad through the facade; without one the ad fails at once, so nothing is paid.
void ShowRewardedThroughFacade(const std::string& placement, std::function<void(bool)> done) {
    AdsManager* ads = AdsManager::Instance();
    if (!ads) {
        if (done) done(false);
        return;
    }
    ads->ShowRewarded(placement, std::move(done));
}

}  // namespace

void GameController::InitMoneyWiring() {
    RewardedAdsSeam& workerAds = RewardedAdsSeam::Current();
    workerAds.IsRewardedAdAvailable = [] {
        AdsManager* ads = AdsManager::Instance();
        return ads && ads->IsRewardedAdAvailable();
    };
    workerAds.ShowRewarded = ShowRewardedThroughFacade;
    PopUpRecap::WatchRewarded = ShowRewardedThroughFacade;
    OpenRecapPopUp = [](float barns, float trees, float animals) {
        UIController* ui = UIController::Instance();
        if (PopUpRecap* recap = ui ? ui->PopUpRecap.get() : nullptr) recap->Init(barns, trees, animals);
    };
}

void GameController::ShowBikeButtonState(bool onBike) {
    if (ButtonBike* button = BikeButton()) button->SetState(onBike);
}

void GameController::RefreshBikeButton() {
    if (ButtonBike* button = BikeButton()) button->RefreshVisual();
}

}  // namespace farm
