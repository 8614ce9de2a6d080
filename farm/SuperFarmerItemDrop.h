#pragma once
// A bonus item lying in the world that offers super-farmer time for one rewarded ad: collected, it opens
// the rewarded-ad offer screen; a watched ad adds ExtraTime seconds to the boost (starting it when off).

#include <string>

#include "world/CoinDrop.h"

namespace farm {

class SuperFarmerItemDrop : public BonusItemDrop {
public:
    ENGINE_COMPONENT(SuperFarmerItemDrop)
    float ExtraTime = 2;  // seconds of boost offered

    void TriggerBonus() override;
    // The offer's text: "+" and the minutes, then the short minute text at a smaller size.
    static std::string OfferText(float extraSeconds, const std::string& minuteShort);
    // The ad's answer: the boost on a watched ad, the game view back in every case.
    void OnAdAnswered(bool success);
};

}  // namespace farm
