// Stand-in for the store's in-app review flow: a request for review information, then the launch of the
// review with it, each an asynchronous operation that ends with an error code. The default logs and
// completes each step on the next frame without error; the recording fake lets tests choose the codes.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace farm::platform {

enum class ReviewErrorCode { NoError, PlayStoreNotFound, ErrorRequestingFlow, ErrorLaunchingFlow };
const char* ReviewErrorCodeName(ReviewErrorCode code);

// Polled once per frame by the review routine.
class ReviewOperation {
public:
    virtual ~ReviewOperation() = default;
    virtual bool IsDone() const = 0;
    virtual ReviewErrorCode Error() const = 0;
};

// What a successful request hands to the launch.
struct ReviewInfo {
    std::string token;
};

class IStoreReview {
public:
    virtual ~IStoreReview() = default;
    // Fills *info when the request succeeds.
    virtual std::shared_ptr<ReviewOperation> RequestReviewFlow(std::shared_ptr<ReviewInfo> info) = 0;
    virtual std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

// An operation that is done after a number of polls, with a fixed result.
class TimedReviewOperation : public ReviewOperation {
public:
    TimedReviewOperation(int polls, ReviewErrorCode error) : _polls(polls), _error(error) {}
    bool IsDone() const override { return _polls-- <= 0; }
    ReviewErrorCode Error() const override { return _error; }

private:
    mutable int _polls;
    ReviewErrorCode _error;
};

// Default: each step logs and is done at the next poll, without error.
class LoggingStoreReview : public IStoreReview {
public:
    std::shared_ptr<ReviewOperation> RequestReviewFlow(std::shared_ptr<ReviewInfo> info) override;
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override;
};

// Test fake: records "request" and "launch <token>", results chosen by the test.
class RecordingStoreReview : public IStoreReview {
public:
    std::shared_ptr<ReviewOperation> RequestReviewFlow(std::shared_ptr<ReviewInfo> info) override;
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override;

    ReviewErrorCode requestResult = ReviewErrorCode::NoError;
    ReviewErrorCode launchResult = ReviewErrorCode::NoError;
    int polls = 1;  // polls before an operation is done
    std::vector<std::string> calls;
};

// The review service the game talks to: the logging stand-in unless a test installs another (not owned).
IStoreReview& StoreReview();
void SetStoreReview(IStoreReview* review);

}  // namespace farm::platform
