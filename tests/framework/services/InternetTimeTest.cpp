/*
 * Tests InternetTime against a local HTTP server whose Date headers are scripted, so offset,
 * retries and pauses can be checked without outside sites. The server answers on its own threads
 * while the test steps engine frames, so the script is guarded by a mutex and the request count is
 * atomic. The fixture points reputableSites at the server before a test creates the clock, and
 * restores the defaults afterwards. Replies are awaited with StepUntil, which lets real time pass;
 * retry delays are advanced with StepSeconds.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/services/Application.h"
#include "engine/services/Http.h"
#include "engine/time/Clock.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericGameSave.h"
#include "framework/InternetTime.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace engine;
using farm::InternetTime;

// A local web server whose answers a test scripts: one handler per request, the last one repeating.
class DateServer {
public:
    DateServer() {
        _server.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            // The count before this request picks the answer: with two answers, requests 0, 1 and
            // 2 get answers 0, 1 and 1.
            int n = _requests++;
            std::function<void(httplib::Response&)> answer;
            {
                // The answer is copied under the lock and run after its release, so Script can
                // replace the list meanwhile without destroying a handler in use.
                std::lock_guard lock(_mutex);
                answer = _answers.empty() ? nullptr : _answers[std::min<size_t>(n, _answers.size() - 1)];
            }
            if (answer) answer(res);
        });
        _loopback.Start();
    }
    // Stops serving before the scripted answers go.
    ~DateServer() { _loopback.Stop(); }
    void Script(std::vector<std::function<void(httplib::Response&)>> answers) {
        std::lock_guard lock(_mutex);
        _answers = std::move(answers);
    }
    std::string Url() const { return _loopback.Url(); }
    int requests() const { return _requests; }

private:
    // Must be declared before _server, which is a reference obtained from it during construction.
    engine::testing::LoopbackServer _loopback;
    httplib::Server& _server = _loopback.routes();
    std::atomic<int> _requests{0};
    std::mutex _mutex;
    std::vector<std::function<void(httplib::Response&)>> _answers;
};

auto Error500 = [](httplib::Response& res) { res.status = 500; };
auto NoDate = [](httplib::Response& res) { res.status = 200; };
auto DateAt(const char* date) {
    // The lambda keeps the pointer, not the text, so the date must outlive the script; string
    // literals do.
    return [date](httplib::Response& res) {
        res.status = 200;
        res.set_header("Date", date);
    };
}
// The fixture's clock stands at 2026-06-01 12:00:00 UTC.
constexpr const char* NINETY_SECONDS_AHEAD = "Mon, 01 Jun 2026 12:01:30 GMT";

struct TestRecord : farm::GameSpecificSave {};

// The least game manager that lets the clock stamp the save.
class StampManager : public farm::GameManagerBase {
public:
    ENGINE_COMPONENT_NOCOPY(StampManager)
    farm::GenericSaveBase* GetSave() override { return &document; }
    std::unique_ptr<farm::GameSpecificSave> CreateNewGameSave() override { return std::make_unique<TestRecord>(); }
    void LoadSave() override {}
    bool SaveGame() override { return true; }
    void SetInitialized() { _isInitialized = true; }
    farm::GenericGameSave<TestRecord> document;
};

class InternetTimeTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        HttpClient::AllowInsecureLoopbackForTests(true);
        Application::SetInternetReachability(Application::NetworkReachability::ReachableViaLocalAreaNetwork);
        // The sites differ only in their path and the server treats all paths alike, so the order
        // in which they are asked does not matter to a script.
        InternetTime::reputableSites = {server.Url() + "a", server.Url() + "b", server.Url() + "c"};
    }
    void TearDown() override {
        InternetTime::reputableSites = InternetTime::DefaultSites();
        HttpClient::AllowInsecureLoopbackForTests(false);
        EngineFixture::TearDown();
    }
    InternetTime* StartClock() {
        auto* clock = GameObject::Create("InternetTime")->AddComponent<InternetTime>();
        // After this one frame the tests expect the clock to be measuring already or, when
        // offline, to have given up for now.
        Step();
        return clock;
    }
    // Steps frames (real time passes for the server) until the condition holds or 5 s went by.
    bool StepUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more, because the last step may have met the condition just as the time ran
        // out.
        return done();
    }
    DateServer server;
};

TEST_F(InternetTimeTest, AnHttpErrorThenAValidDateSynchronisesWithItsOffset) {
    server.Script({Error500, DateAt(NINETY_SECONDS_AHEAD)});
    InternetTime* clock = StartClock();
    EXPECT_TRUE(clock->Loading());
    EXPECT_FALSE(clock->GetInternetTime().has_value());
    ASSERT_TRUE(StepUntil([&] { return clock->Synched(); }));
    EXPECT_EQ(server.requests(), 2);
    EXPECT_FALSE(clock->Loading());
    // The offset is the server's 12:01:30 less the fixture's 12:00:00, in ticks. Reading the time
    // adds it to the engine clock.
    EXPECT_EQ(clock->TicksOffset(), 90 * TimeSpan::TICKS_PER_SECOND);
    auto now = clock->GetInternetTime();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(*now - Clock::Now(), TimeSpan(0, 1, 30));
}

TEST_F(InternetTimeTest, FourFailedSitesWaitFourSecondsThenMeasureAgain) {
    // The first four answers cover three kinds of failure: an error status, a missing Date header
    // and an unreadable date. Only three sites are listed, so at least one is asked again before
    // the attempt ends. The fifth answer serves the next attempt.
    server.Script({Error500, NoDate, DateAt("not a date"), Error500, DateAt(NINETY_SECONDS_AHEAD)});
    InternetTime* clock = StartClock();
    ASSERT_TRUE(StepUntil([&] { return !clock->Loading(); }));
    EXPECT_EQ(server.requests(), 4);
    EXPECT_FALSE(clock->Synched());

    // 3.5 s stays short of the 4 s wait, and 0.6 s more passes it at 4.1 s.
    StepSeconds(3.5);
    EXPECT_EQ(server.requests(), 4) << "nothing is sent before the retry";
    StepSeconds(0.6);
    ASSERT_TRUE(StepUntil([&] { return clock->Synched(); }));
    EXPECT_EQ(server.requests(), 5);
}

TEST_F(InternetTimeTest, OfflineSendsNothingAndRetriesEveryFourSeconds) {
    Application::SetInternetReachability(Application::NetworkReachability::NotReachable);
    server.Script({DateAt(NINETY_SECONDS_AHEAD)});
    InternetTime* clock = StartClock();
    EXPECT_FALSE(clock->Loading());
    // Covers the retries at about 4 s and 8 s, neither of which may send. The one at about 12 s
    // falls within the 4.1 s stepped after the network is back.
    StepSeconds(8.5);
    EXPECT_EQ(server.requests(), 0);

    Application::SetInternetReachability(Application::NetworkReachability::ReachableViaCarrierDataNetwork);
    StepSeconds(4.1);
    ASSERT_TRUE(StepUntil([&] { return clock->Synched(); }));
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(InternetTimeTest, BackgroundDiscardsTheSyncUntilTheNextMeasurement) {
    server.Script({DateAt(NINETY_SECONDS_AHEAD)});
    InternetTime* clock = StartClock();
    ASSERT_TRUE(StepUntil([&] { return clock->Synched(); }));

    Engine::SendApplicationPause(true);
    EXPECT_TRUE(clock->Loading());
    EXPECT_FALSE(clock->GetInternetTime().has_value());
    // No frame runs between these switches, so a measurement begun by the first return must not go
    // on beside that of the second. The total of 2 is the one before the pause plus one for both
    // returns.
    Engine::SendApplicationPause(false);
    Engine::SendApplicationPause(true);
    Engine::SendApplicationPause(false);
    ASSERT_TRUE(StepUntil([&] { return clock->Synched(); }));
    EXPECT_EQ(server.requests(), 2) << "one measurement per return, however quick the switches";

    // The measured 90 s are left out of the result in this mode.
    clock->UseMachineTime = true;
    EXPECT_EQ(*clock->GetInternetTime(), Clock::Now());
}

TEST_F(InternetTimeTest, TheInstallTimeIsStampedOnceOnceTheGameIsInitialised) {
    server.Script({DateAt(NINETY_SECONDS_AHEAD)});
    auto* manager = GameObject::Create("GameManager")->AddComponent<StampManager>();
    InternetTime* clock = StartClock();
    ASSERT_TRUE(StepUntil([&] { return clock->Synched(); }));

    // Reading the time is what stamps the save, so the call matters although its result is unused.
    // MinValue stands for a save not yet stamped.
    clock->GetInternetTime();
    EXPECT_EQ(manager->document.InstalledInternetTime, DateTime::MinValue()) << "not before initialisation";

    manager->SetInitialized();
    DateTime first = *clock->GetInternetTime();
    EXPECT_EQ(manager->document.InstalledInternetTime, first);
    // Moves the clock so that a second stamp would differ from the first and be noticed.
    AdvanceClock(TimeSpan(0, 5, 0));
    clock->GetInternetTime();
    EXPECT_EQ(manager->document.InstalledInternetTime, first);
}

}  // namespace
