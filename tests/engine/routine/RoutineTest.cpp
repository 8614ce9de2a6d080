/*
 * Checks how coroutine routines advance while the fixture steps frames and time. Each coroutine
 * reports through a log, flag or counter that its test passes by reference, so those locals must
 * stay valid for as long as the routine can still resume. SetUp makes a new Host component for
 * each test, and routines are started with it as owner. A test starts a routine, steps, then
 * compares what was recorded, and sometimes the handle, with what should have happened by then.
 */
#include <gtest/gtest.h>

#include "engine/routine/Routine.h"
#include "engine/time/Time.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class Host : public Component {
public:
    ENGINE_COMPONENT(Host)
};

class RoutineTest : public engine::testing::EngineFixture {
protected:
    Host* host = nullptr;
    void SetUp() override {
        EngineFixture::SetUp();
        host = GameObject::Create("Host")->AddComponent<Host>();
    }
};

Routine Steps(std::vector<std::string>& log) {
    log.push_back("begin");
    co_await NextFrame();
    log.push_back("frame");
    co_await WaitForSeconds(0.5f);
    log.push_back("seconds");
    co_await WaitForEndOfFrame();
    log.push_back("end-of-frame");
}

TEST_F(RoutineTest, RunsAtOnceThenResumesPerWait) {
    std::vector<std::string> log;
    RoutineHandle h = Routines::Start(host, Steps(log));
    // Start runs the body up to its first wait before it returns, so "begin" is logged without a
    // step.
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    Step();
    EXPECT_EQ(log.back(), "frame");
    StepSeconds(0.4);
    EXPECT_EQ(log.back(), "frame");
    // The two steps add up to 0.55 s, past the 0.5 s wait. This one logs "seconds" and goes on
    // through the end-of-frame wait.
    StepSeconds(0.15);
    EXPECT_EQ(log.back(), "end-of-frame") << "the end-of-frame wait resumes in the same frame";
    EXPECT_FALSE(h.IsRunning());
}

Routine WaitScaled(bool& done) {
    co_await WaitForSeconds(0.2f);
    done = true;
}
Routine WaitReal(bool& done) {
    co_await WaitForSecondsRealtime(0.2f);
    done = true;
}

TEST_F(RoutineTest, ScaledAndRealTimeWaits) {
    bool scaled = false, real = false;
    Routines::Start(host, WaitScaled(scaled));
    Routines::Start(host, WaitReal(real));
    // With a scale of zero the 0.3 s step adds nothing to the scaled 0.2 s wait, while the
    // real-time wait runs out.
    Time::SetTimeScale(0.0f);
    StepSeconds(0.3);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(real);
}

Routine Until(int& counter, bool& done) {
    co_await WaitUntil([&] { return counter >= 3; });
    done = true;
}

TEST_F(RoutineTest, ConditionWaitAndStop) {
    int counter = 0;
    bool done = false;
    RoutineHandle h = Routines::Start(host, Until(counter, done));
    // The counter reaches 2 here, one short of the condition. The step after the next increment
    // sees 3 and ends the wait.
    for (int i = 0; i < 2; ++i) {
        ++counter;
        Step();
    }
    EXPECT_FALSE(done);
    ++counter;
    Step();
    EXPECT_TRUE(done);

    bool other = false;
    counter = 0;
    RoutineHandle h2 = Routines::Start(host, Until(counter, other));
    h2.Stop();
    // This would satisfy the condition, so only the stop can keep the flag false.
    counter = 5;
    Step();
    EXPECT_FALSE(other);
}

Routine Child(std::vector<std::string>& log) {
    log.push_back("child-begin");
    co_await NextFrame();
    log.push_back("child-end");
}
Routine Parent(std::vector<std::string>& log) {
    log.push_back("parent-begin");
    co_await Child(log);
    log.push_back("parent-end");
}

TEST_F(RoutineTest, AwaitingAnotherRoutine) {
    std::vector<std::string> log;
    Routines::Start(host, Parent(log));
    Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
}

Routine Forever(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

TEST_F(RoutineTest, StopsWhenOwnerIsDeactivatedOrDestroyed) {
    int a = 0;
    Routines::Start(host, Forever(a));
    Step(2);
    host->gameObject()->SetActive(false);
    Step(2);
    int seen = a;
    host->gameObject()->SetActive(true);
    Step(2);
    EXPECT_EQ(a, seen) << "a deactivated owner's routines are stopped, not paused";

    int b = 0;
    Routines::Start(host, Forever(b));
    Object::Destroy(host->gameObject());
    Step(3);
    // Start already counts b to 1, so the limit leaves room for one more resume before the
    // destruction takes effect.
    EXPECT_LE(b, 2);
    EXPECT_EQ(Routines::RunningCount(), 0);
}

Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineAndIsLogged) {
    // The throw comes after a frame wait, so it happens while Step resumes the routine and not
    // inside Start. Step must still return normally.
    RoutineHandle h = Routines::Start(host, Throws());
    Step(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log().Contains(LogLevel::Exception, "routine failed"));
}

}  // namespace
