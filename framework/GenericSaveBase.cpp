/*
 * Counts ads per placement in half-day buckets, sums them, and turns the pacing state into a
 * three-letter code. Each added placement goes through CurrentBucket, which opens a bucket when
 * the half-day has changed and drops the oldest ones, and then updates the document's own run
 * counter. RVStateCode reads the buckets, IVnoRV and RVState together. The registrations at the
 * end name the keys under which these fields are stored and repair out-of-range values after a
 * read.
 */
#include "framework/GenericSaveBase.h"

#include <algorithm>

#include "engine/reflect/Builder.h"
#include "engine/time/Clock.h"

namespace farm {

using engine::DateTime;
using engine::DateTimeKind;

void GenericSaveBase::Bucket::AddIVPlacement(const std::string& placement) {
    // A placement seen for the first time is inserted with a count of 0 and then raised to 1.
    int& count = IVPlacement[placement];
    count = SaturatedSum(count, 1);
    IVNoRV = SaturatedSum(IVNoRV, 1);
}

void GenericSaveBase::Bucket::AddRVPlacement(const std::string& placement) {
    int& count = RVPlacement[placement];
    count = SaturatedSum(count, 1);
    // A rewarded video ends the run, so IVNoRV holds the additions since the last one within this
    // bucket.
    IVNoRV = 0;
}

int GenericSaveBase::Bucket::IVCount() const {
    int sum = 0;
    for (const auto& [placement, count] : IVPlacement) sum = SaturatedSum(sum, count);
    return sum;
}

int GenericSaveBase::Bucket::RVCount() const {
    int sum = 0;
    for (const auto& [placement, count] : RVPlacement) sum = SaturatedSum(sum, count);
    return sum;
}

// A new document counts as installed now; reading a stored one replaces this with its saved time.
GenericSaveBase::GenericSaveBase() : InstallTime(engine::Clock::UtcNow()) {}

DateTime GenericSaveBase::CurrentHalfDayStart() {
    DateTime now = engine::Clock::UtcNow();
    // The kind is dropped to give the plain times that StartTime holds. At 09:10 the result is
    // 00:00 of that date, at 15:40 it is 12:00.
    DateTime start = DateTime::SpecifyKind(now.Date(), DateTimeKind::Unspecified);
    return now.Hour() < 12 ? start : start.AddHours(12);
}

GenericSaveBase::Bucket& GenericSaveBase::CurrentBucket() {
    DateTime start = CurrentHalfDayStart();
    // Buckets run from oldest to newest, so only the last one is compared. If the clock is set
    // back, the last bucket goes on counting and the order holds. Trimming to 3 before adding
    // gives the maximum of 4, and the loop also cuts down a longer list read from a file.
    if (Buckets.empty() || Buckets.back().StartTime < start) {
        while (Buckets.size() > 3) Buckets.erase(Buckets.begin());
        Buckets.emplace_back(start);
    }
    // The reference is good until the list next changes, so use it at once and do not keep it.
    return Buckets.back();
}

void GenericSaveBase::AddRVPlacementToCurrentBucket(const std::string& placement) {
    CurrentBucket().AddRVPlacement(placement);
    // This counter belongs to the document and runs on across half-days, while the bucket's IVNoRV
    // starts from 0 in each new bucket.
    IVnoRV = 0;
}

void GenericSaveBase::AddIVPlacementToCurrentBucket(const std::string& placement) {
    CurrentBucket().AddIVPlacement(placement);
    IVnoRV = SaturatedSum(IVnoRV, 1);
}

int GenericSaveBase::RVCountForXBuckets(int nbBucket) const {
    // Both checks protect the next line: an empty list would make size() - 1 wrap around, and a
    // negative count would become a huge size_t.
    if (Buckets.empty() || nbBucket < 0) return 0;
    // Positions start at the oldest bucket. With 4 buckets, nbBucket 4 gives min(4, 3) = 3 and
    // sums them all, while 0 sums the oldest alone.
    size_t last = std::min(static_cast<size_t>(nbBucket), Buckets.size() - 1);
    int sum = 0;
    for (size_t i = 0; i <= last; ++i) sum = SaturatedSum(sum, Buckets[i].RVCount());
    return sum;
}

std::string GenericSaveBase::RVStateCode() const {
    static constexpr char IV_LETTERS[] = "ZUDTQCS";
    static constexpr char STATE_LETTERS[] = "ABCD";
    // Clamped here as well as on reading, so a value set by any code path still gives a letter.
    std::string code;
    code += RVCountForXBuckets(4) > 0 ? 'O' : 'X';
    // With a rewarded video in the buckets, IVnoRV 2 and RVState 1 the code is "ODB". A run of 6
    // or more stays on 'S'.
    code += IV_LETTERS[std::clamp(IVnoRV, 0, 6)];
    code += STATE_LETTERS[std::clamp(RVState, 0, 3)];
    return code;
}

namespace {

// The framework keys, in the order they are written. An edited or cloud copy may hold anything: the state
// letters index by RVState and IVnoRV, so they are clamped once read.
const auto GAME_SPECIFIC_SAVE = engine::reflect::Class<GameSpecificSave>("GameSpecificSave");

// Registered ahead of the document, whose Buckets field uses this type; initialisers in one source
// file run from top to bottom.
const auto BUCKET = engine::reflect::Class<GenericSaveBase::Bucket>("GenericSaveBase.Bucket")
                        .Field("IVPlacement", &GenericSaveBase::Bucket::IVPlacement)
                        .Field("RVPlacement", &GenericSaveBase::Bucket::RVPlacement)
                        .Field("StartTime", &GenericSaveBase::Bucket::StartTime)
                        .Field("IVNoRV", &GenericSaveBase::Bucket::IVNoRV);

const auto GENERIC_SAVE_BASE = engine::reflect::Class<GenericSaveBase>("GenericSaveBase")
                                   .Field("LastReviewTime", &GenericSaveBase::LastReviewTime)
                                   .Field("LastPushAskTime", &GenericSaveBase::LastPushAskTime)
                                   .Field("InstallTime", &GenericSaveBase::InstallTime)
                                   .Field("InstalledInternetTime", &GenericSaveBase::InstalledInternetTime)
                                   .Field("LastReviewedVersion", &GenericSaveBase::LastReviewedVersion)
                                   .Field("ShowAds", &GenericSaveBase::ShowAds)
                                   .Field("ABTestPanel", &GenericSaveBase::ABTestPanel)
                                   .Field("joinedABTestPanel", &GenericSaveBase::joinedABTestPanel)
                                   .Field("SoundActive", &GenericSaveBase::SoundActive)
                                   .Field("MusicActive", &GenericSaveBase::MusicActive)
                                   .Field("RVState", &GenericSaveBase::RVState)
                                   .Field("RVStatesTriggeres", &GenericSaveBase::RVStatesTriggeres)
                                   .Field("IVnoRV", &GenericSaveBase::IVnoRV)
                                   .Field("Buckets", &GenericSaveBase::Buckets)
                                   .Field("RewardedAdSeen", &GenericSaveBase::RewardedAdSeen)
                                   .Field("dolEstLTV", &GenericSaveBase::dolEstLTV)
                                   .AfterRead([](GenericSaveBase& save) {
                                       save.RVState = std::clamp(save.RVState, 0, 3);
                                       // Only the lower end is limited, since this is a running
                                       // count; RVStateCode caps it at 6 for its letter.
                                       save.IVnoRV = std::max(save.IVnoRV, 0);
                                   });

}  // namespace

}  // namespace farm
