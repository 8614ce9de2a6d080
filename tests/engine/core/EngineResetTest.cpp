// One engine reset between tests: whatever a test changes or leaves running, the next one starts from the
// engine's defaults.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/routine/Routine.h"
#include "engine/services/Application.h"
#include "engine/services/MainThread.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Never finishes by itself. It keeps a reference to the caller's counter, which must outlive the
// routine.
Routine Forever(int& steps) {
    for (;;) {
        ++steps;
        co_await NextFrame();
    }
}

class EngineResetTest : public testing::EngineFixture {
protected:
    // Ends this test and starts the next one, as the test runner does.
    void NextTest() {
        // The same fixture object is reused, whereas the runner builds a new one for each test;
        // locals of the running test therefore survive and can be checked afterwards.
        TearDown();
        SetUp();
    }
};

TEST_F(EngineResetTest, WhatOneTestLeavesBehindIsGoneInTheNext) {
    int callbacks = 0, steps = 0;
    Physics::gravity = Vector3(0, -1, 0);
    Physics::queriesHitTriggers = false;
    Physics::IgnoreLayerCollision(3, 4);
    Time::SetTimeScale(0.5f);
    Engine::SetMaxFixedStepsPerFrame(1);
    Screen::SetSize(100, 200);
    Screen::SetDpi(300);
    EventSystem::sendEvents = false;
    EventSystem::dragThreshold = 50.0f;
    Input::Inject::KeyDown(KeyCode::Space);
    SceneManager::RegisterScene("Leftover", [&](Scene&) { ++callbacks; });
    SceneManager::sceneLoaded().push_back([&](Scene&) { ++callbacks; });
    GameObject* zone = GameObject::Create("Zone");
    zone->AddComponent<SphereCollider>()->SetIsTrigger(true);
    GameObject* cow = GameObject::Create("Cow");
    cow->AddComponent<SphereCollider>();
    cow->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // The kill callback counts as well, so the reset has to drop the tween without calling even
    // that.
    Tweens::DelayedCall(5.0f, [&] { ++callbacks; }).OnKill([&] { ++callbacks; });
    // Runs to its first wait at once, then resumes in each of the three frames below: 1 + 3 = 4
    // steps, the number expected at the end.
    RoutineHandle routine = Routines::Start(zone->GetComponent<Collider>(), Forever(steps));
    Application::Quit();
    Step(3);
    // Posted after the last Step, so the job is still pending when the test ends. Another Step
    // here would run it and raise `callbacks`.
    MainThreadDispatcher::Post([&] { ++callbacks; });
    AdvanceClock(TimeSpan::FromDays(3));

    NextTest();

    EXPECT_EQ(Physics::gravity, Physics::DEFAULT_GRAVITY);
    EXPECT_TRUE(Physics::queriesHitTriggers);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 4));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Screen::width(), Screen::DEFAULT_WIDTH);
    EXPECT_EQ(Screen::height(), Screen::DEFAULT_HEIGHT);
    EXPECT_EQ(Screen::dpi(), Screen::DEFAULT_DPI);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(EventSystem::sendEvents);
    EXPECT_EQ(EventSystem::dragThreshold, 10.0f);
    EXPECT_FALSE(SceneManager::HasScene("Leftover"));
    EXPECT_TRUE(SceneManager::sceneLoaded().empty());
    EXPECT_TRUE(scene().rootObjects().empty());
    // Zone and Cow were both left at the origin, so a collider that outlived the reset would be
    // found here.
    EXPECT_TRUE(Physics::OverlapSphere(Vector3::zero(), 1.0f).empty());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // The handle was taken before the reset and can still be asked about its routine.
    EXPECT_FALSE(routine.IsRunning());
    EXPECT_EQ(MainThreadDispatcher::PendingCount(), 0u);
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_EQ(Clock::UtcNow(), DateTime(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc));

    // The next test runs on all that: nothing from before calls back, and the frame loop is its default.
    Step(1, 1.0);
    // A one-second frame is long enough to reach the cap on fixed steps, so 8 shows that the
    // default is back in place of the 1 set above.
    EXPECT_EQ(Engine::fixedStepsLastFrame(), 8);
    EXPECT_EQ(callbacks, 0);
    // Unchanged since before the reset: a routine still alive would have made it 5 in the last
    // frame.
    EXPECT_EQ(steps, 4);
}

}  // namespace
}  // namespace engine
