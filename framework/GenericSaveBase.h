#pragma once
// The framework's part of the save document (prompt times, install time, A/B panel, sound switches,
// ad-pacing state and half-day ad counters), and the base of every game's own save record. Both are
// registered with the type registry ("GenericSaveBase", "GenericSaveBase.Bucket", "GameSpecificSave"),
// whose JSON rules write and read them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/time/DateTime.h"

namespace farm {

// a + b for the save's counters: they saturate at the ends of int instead of overflowing.
inline int SaturatedSum(int a, int b) {
    int sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT32_MAX : INT32_MIN;
    return sum;
}

// Base of a game's save record, stored under "GameSave".
class GameSpecificSave {
public:
    virtual ~GameSpecificSave() = default;
    // The player's level for interstitial pacing (not written).
    virtual int LevelForAds() const { return 0; }
};

class GenericSaveBase {
public:
    static constexpr const char* DEFAULT_PANEL = "NotSet";

    // One half-day of ad counts.
    class Bucket {
    public:
        Bucket() = default;
        explicit Bucket(engine::DateTime startTime) : StartTime(startTime) {}

        std::map<std::string, int, std::less<>> IVPlacement;
        std::map<std::string, int, std::less<>> RVPlacement;
        engine::DateTime StartTime;  // plain: 00:00 or 12:00 of the universal date
        int IVNoRV = 0;

        void AddIVPlacement(const std::string& placement);
        void AddRVPlacement(const std::string& placement);
        int IVCount() const;
        int RVCount() const;
    };

    GenericSaveBase();
    virtual ~GenericSaveBase() = default;
    GenericSaveBase(const GenericSaveBase&) = default;
    GenericSaveBase& operator=(const GenericSaveBase&) = default;

    // The game record.
    virtual GameSpecificSave* GetSave() = 0;

    engine::DateTime LastReviewTime;
    engine::DateTime LastPushAskTime;
    engine::DateTime InstallTime;
    engine::DateTime InstalledInternetTime;
    std::optional<std::string> LastReviewedVersion;
    bool ShowAds = true;
    std::string ABTestPanel = DEFAULT_PANEL;
    std::string joinedABTestPanel = DEFAULT_PANEL;
    bool SoundActive = true;
    bool MusicActive = true;
    int RVState = 0;
    std::vector<int> RVStatesTriggeres{0};
    int IVnoRV = 0;
    std::vector<Bucket> Buckets;
    int RewardedAdSeen = 0;
    double dolEstLTV = 0;

    // The bucket of the current half-day (universal clock), made when missing; at most 4 are kept.
    Bucket& CurrentBucket();
    void AddRVPlacementToCurrentBucket(const std::string& placement);
    void AddIVPlacementToCurrentBucket(const std::string& placement);
    // Rewarded videos in the buckets at positions 0 to min(nbBucket, count - 1).
    int RVCountForXBuckets(int nbBucket) const;
    // "O"/"X" (any rewarded video in the kept buckets), a letter of "ZUDTQCS" by IVnoRV, one of "ABCD"
    // by RVState: a new document gives "XZA".
    std::string RVStateCode() const;

    // The start of the half-day that the universal clock is in now.
    static engine::DateTime CurrentHalfDayStart();
};

}  // namespace farm
