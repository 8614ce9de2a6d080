// Connects the publisher SDK's ad events to the ads facade on the same object: each event becomes a
// facade call, an SDK ad event or a design event. A rewarded video's close is handled at the end of the
// frame it arrives in, so that a reward reported in the same frame reaches the requester first; every
// other event is handled at once. It also ticks the SDK once a frame, which delivers the events.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace farm {

class AdsManager;

class AdsEventListener : public engine::Component {
public:
    ENGINE_COMPONENT(AdsEventListener)
    AdsEventListener() = default;
    AdsEventListener(const AdsEventListener& other) : engine::Component(other), AdNetwork(other.AdNetwork) {}
    ~AdsEventListener() override;

    engine::Ref<AdsManager> _adsManager;
    std::string AdNetwork = "Null";

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine CloseAtEndOfFrame();
    void Unsubscribe();

    std::vector<std::pair<int, int>> _subscriptions;  // (event number, handler id)
};

}  // namespace farm
