/*
 * Picks the review service in use and implements its two versions, one that logs and one that
 * records calls for tests. Each step returns an operation whose result is fixed when it is
 * created; the caller polls it until done, then reads the error, and passes the filled info from
 * the request to the launch.
 */
#include "platform/StoreReview.h"

#include "engine/services/Log.h"

namespace farm::platform {

namespace {
// Not owned: an installed service must outlive its use, and setting null brings back the default.
IStoreReview* g_review = nullptr;
IStoreReview& DefaultReview() {
    static LoggingStoreReview review;
    return review;
}
}  // namespace

IStoreReview& StoreReview() { return g_review ? *g_review : DefaultReview(); }
void SetStoreReview(IStoreReview* review) { g_review = review; }

const char* ReviewErrorCodeName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError: return "NoError";
        case ReviewErrorCode::PlayStoreNotFound: return "PlayStoreNotFound";
        case ReviewErrorCode::ErrorRequestingFlow: return "ErrorRequestingFlow";
        case ReviewErrorCode::ErrorLaunchingFlow: return "ErrorLaunchingFlow";
    }
    return "Unknown";
}

std::shared_ptr<ReviewOperation> LoggingStoreReview::RequestReviewFlow(std::shared_ptr<ReviewInfo> info) {
    engine::Log::Message("[Store review] review flow requested");
    if (info) info->token = "review";
    // With a count of 1 the first IsDone call returns false and the second returns true.
    return std::make_shared<TimedReviewOperation>(1, ReviewErrorCode::NoError);
}

std::shared_ptr<ReviewOperation> LoggingStoreReview::LaunchReviewFlow(const ReviewInfo& info) {
    engine::Log::Message("[Store review] review flow shown");
    return std::make_shared<TimedReviewOperation>(1, ReviewErrorCode::NoError);
}

std::shared_ptr<ReviewOperation> RecordingStoreReview::RequestReviewFlow(std::shared_ptr<ReviewInfo> info) {
    calls.emplace_back("request");
    // The token is filled at once, before the operation is done, and stays untouched when the test
    // chose an error.
    if (info && requestResult == ReviewErrorCode::NoError) info->token = "info";
    return std::make_shared<TimedReviewOperation>(polls, requestResult);
}

std::shared_ptr<ReviewOperation> RecordingStoreReview::LaunchReviewFlow(const ReviewInfo& info) {
    calls.emplace_back("launch " + info.token);
    return std::make_shared<TimedReviewOperation>(polls, launchResult);
}

}  // namespace farm::platform
