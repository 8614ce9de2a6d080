// Whether an advertisement is showing, as the framework asks it (the sound mute, the notification
// refresh). The ads facade (monetization/AdsManager, which sits above the framework) answers once it
// exists; with no facade in the scene no advertisement is ever showing.
#pragma once

#include <functional>

namespace farm {

class AdActivity {
public:
    static bool IsInAd();
    // The facade installs its query when it is created and removes it when it goes; `owner` keeps a
    // newer facade's query from being removed by an older one.
    static void SetProvider(const void* owner, std::function<bool()> isInAd);
    static void ClearProvider(const void* owner);
};

}  // namespace farm
