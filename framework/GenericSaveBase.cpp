#include "framework/GenericSaveBase.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/time/Clock.h"
#include "framework/JSONUtils.h"

namespace farm {

using engine::DateTime;
using engine::DateTimeKind;

void GenericSaveBase::Bucket::AddIVPlacement(const std::string& placement) {
    ++IVPlacement[placement];
    ++IVNoRV;
}

void GenericSaveBase::Bucket::AddRVPlacement(const std::string& placement) {
    ++RVPlacement[placement];
    IVNoRV = 0;
}

int GenericSaveBase::Bucket::IVCount() const {
    int sum = 0;
    for (const auto& [placement, count] : IVPlacement) sum += count;
    return sum;
}

int GenericSaveBase::Bucket::RVCount() const {
    int sum = 0;
    for (const auto& [placement, count] : RVPlacement) sum += count;
    return sum;
}

GenericSaveBase::GenericSaveBase() : InstallTime(engine::Clock::UtcNow()) {}

DateTime GenericSaveBase::CurrentHalfDayStart() {
    DateTime now = engine::Clock::UtcNow();
    DateTime start = DateTime::SpecifyKind(now.Date(), DateTimeKind::Unspecified);
    return now.Hour() < 12 ? start : start.AddHours(12);
}

GenericSaveBase::Bucket& GenericSaveBase::CurrentBucket() {
    DateTime start = CurrentHalfDayStart();
    if (Buckets.empty() || Buckets.back().StartTime < start) {
        while (Buckets.size() > 3) Buckets.erase(Buckets.begin());
        Buckets.emplace_back(start);
    }
    return Buckets.back();
}

void GenericSaveBase::AddRVPlacementToCurrentBucket(const std::string& placement) {
    CurrentBucket().AddRVPlacement(placement);
    IVnoRV = 0;
}

void GenericSaveBase::AddIVPlacementToCurrentBucket(const std::string& placement) {
    CurrentBucket().AddIVPlacement(placement);
    ++IVnoRV;
}

int GenericSaveBase::RVCountForXBuckets(int nbBucket) const {
    if (Buckets.empty() || nbBucket < 0) return 0;
    size_t last = std::min(static_cast<size_t>(nbBucket), Buckets.size() - 1);
    int sum = 0;
    for (size_t i = 0; i <= last; ++i) sum += Buckets[i].RVCount();
    return sum;
}

std::string GenericSaveBase::RVStateCode() const {
    static constexpr char IV_LETTERS[] = "ZUDTQCS";
    static constexpr char STATE_LETTERS[] = "ABCD";
    // Clamped here as well as on reading, so a value set by any code path still gives a letter.
    std::string code;
    code += RVCountForXBuckets(4) > 0 ? 'O' : 'X';
    code += IV_LETTERS[std::clamp(IVnoRV, 0, 6)];
    code += STATE_LETTERS[std::clamp(RVState, 0, 3)];
    return code;
}

void GenericSaveBase::WriteBase(nlohmann::json& j) const {
    j["LastReviewTime"] = LastReviewTime;
    j["LastPushAskTime"] = LastPushAskTime;
    j["InstallTime"] = InstallTime;
    j["InstalledInternetTime"] = InstalledInternetTime;
    j["LastReviewedVersion"] = LastReviewedVersion;
    j["ShowAds"] = ShowAds;
    j["ABTestPanel"] = ABTestPanel;
    j["joinedABTestPanel"] = joinedABTestPanel;
    j["SoundActive"] = SoundActive;
    j["MusicActive"] = MusicActive;
    j["RVState"] = RVState;
    j["RVStatesTriggeres"] = RVStatesTriggeres;
    j["IVnoRV"] = IVnoRV;
    j["Buckets"] = Buckets;
    j["RewardedAdSeen"] = RewardedAdSeen;
    j["dolEstLTV"] = dolEstLTV;
}

void GenericSaveBase::ReadBase(const nlohmann::json& j) {
    using json_read::Read;
    json_read::RequireObject(j, "a save document");
    Read(j, "LastReviewTime", LastReviewTime);
    Read(j, "LastPushAskTime", LastPushAskTime);
    Read(j, "InstallTime", InstallTime);
    Read(j, "InstalledInternetTime", InstalledInternetTime);
    Read(j, "LastReviewedVersion", LastReviewedVersion);
    Read(j, "ShowAds", ShowAds);
    Read(j, "ABTestPanel", ABTestPanel);
    Read(j, "joinedABTestPanel", joinedABTestPanel);
    Read(j, "SoundActive", SoundActive);
    Read(j, "MusicActive", MusicActive);
    Read(j, "RVState", RVState);
    Read(j, "RVStatesTriggeres", RVStatesTriggeres);
    Read(j, "IVnoRV", IVnoRV);
    Read(j, "Buckets", Buckets);
    Read(j, "RewardedAdSeen", RewardedAdSeen);
    Read(j, "dolEstLTV", dolEstLTV);
    // An edited or cloud copy may hold anything; the state letters index by these.
    RVState = std::clamp(RVState, 0, 3);
    IVnoRV = std::max(IVnoRV, 0);
}

void to_json(nlohmann::json& j, const GenericSaveBase::Bucket& bucket) {
    j = nlohmann::json::object();
    j["IVPlacement"] = bucket.IVPlacement;
    j["RVPlacement"] = bucket.RVPlacement;
    j["StartTime"] = bucket.StartTime;
    j["IVNoRV"] = bucket.IVNoRV;
}

void from_json(const nlohmann::json& j, GenericSaveBase::Bucket& bucket) {
    json_read::RequireObject(j, "a bucket");
    // Built through its constructor, whose argument matches the key whatever its letter case.
    DateTime start;
    if (const nlohmann::json* v = json_read::Find(j, "StartTime", true); v && !v->is_null()) json_read::Value(*v, start);
    bucket = GenericSaveBase::Bucket(start);
    json_read::Read(j, "IVPlacement", bucket.IVPlacement);
    json_read::Read(j, "RVPlacement", bucket.RVPlacement);
    json_read::Read(j, "IVNoRV", bucket.IVNoRV);
}

void to_json(nlohmann::json& j, const GameSpecificSave&) { j = nlohmann::json::object(); }

void from_json(const nlohmann::json& j, GameSpecificSave&) { json_read::RequireObject(j, "a game record"); }

}  // namespace farm
