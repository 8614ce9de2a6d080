// The VIP offer that an island load shows after the tutorial (at the first load of a launch, then once per
// cooldown), closed as the player closes it, so that a test can go on with the farm behind it.
#pragma once

#include "monetization/Offers.h"
#include "ui/UIController.h"

namespace farm::testing {

// True when the offer was showing (and is now closed).
inline bool CloseVIPOffer() {
    UIController* ui = UIController::Instance();
    VIPPopUp* vip = ui ? ui->GetComponentInChildren<VIPPopUp>(true) : nullptr;
    if (!vip || !vip->IsOpened()) return false;
    vip->OnCloseButtonClicked();
    return true;
}

}  // namespace farm::testing
