// Whatever game code throws from a callback the engine makes (here an int, which is no std::exception)
// is logged with where it came from, and the frame goes on: the other callbacks of that pass still run,
// and so do later frames.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationEvent.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/routine/Routine.h"
#include "engine/services/MainThread.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Event.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Throws 42 from the one hook named in `armed` when it was created.
class Thrower : public Component {
public:
    ENGINE_COMPONENT(Thrower)
    static inline std::string armed;
    // Copied per instance, so arming another hook for a later object leaves this one as it was.
    std::string hook = armed;

    void Awake() override { Maybe("Awake"); }
    void OnEnable() override { Maybe("OnEnable"); }
    void Start() override { Maybe("Start"); }
    void Update() override { Maybe("Update"); }
    void LateUpdate() override { Maybe("LateUpdate"); }
    void FixedUpdate() override { Maybe("FixedUpdate"); }
    void OnDisable() override { Maybe("OnDisable"); }
    void OnDestroy() override { Maybe("OnDestroy"); }
    void OnApplicationPause(bool) override { Maybe("OnApplicationPause"); }
    void OnApplicationQuit() override { Maybe("OnApplicationQuit"); }
    void OnTriggerEnter(Collider*) override { Maybe("OnTriggerEnter"); }
    void OnCollisionEnter(const Collision&) override { Maybe("OnCollisionEnter"); }
    // Not an engine hook: it is reached by name, through the animation event registration below.
    void Stumble() { Maybe("Stumble"); }

private:
    void Maybe(const char* name) {
        // An empty `hook` matches none of the names, which makes a Thrower that never throws.
        if (hook == name) throw 42;
    }
};

// Counts what reaches it: frames, physics callbacks and animation events.
class Counter : public Component {
public:
    ENGINE_COMPONENT(Counter)
    int updates = 0, triggers = 0, collisions = 0, events = 0;
    void Update() override { ++updates; }
    void OnTriggerEnter(Collider*) override { ++triggers; }
    void OnCollisionEnter(const Collision&) override { ++collisions; }
    void Stumble() { ++events; }
};

// Registers both receivers under one event name while the program's globals are initialised,
// before the tests run. The second registration happens only if the first succeeds, and the
// animation test asserts the combined result.
const bool EVENTS =
    AnimationEvents::Register("Stumble", &Thrower::Stumble) && AnimationEvents::Register("Stumble", &Counter::Stumble);

class HookBoundaryTest : public testing::EngineFixture {
protected:
    // An object whose Thrower throws from `hook`, with a Counter after it.
    GameObject* Make(const std::string& hook, const char* name = "Victim") {
        // Must be set before AddComponent, which constructs the Thrower and runs its Awake and
        // OnEnable.
        Thrower::armed = hook;
        GameObject* go = GameObject::Create(name);
        go->AddComponent<Thrower>();
        // Added after the Thrower, so what it counts was delivered after the throw in the same
        // pass. Each call to Make replaces `counter`, which then refers to the newest object.
        counter = go->AddComponent<Counter>();
        return go;
    }
    // The log names the thrower and what it threw.
    void ExpectLogged(const std::string& where) {
        bool found = false;
        for (const LogEntry& e : log().Entries())
            if (e.level == LogLevel::Exception && e.text.find(where + ": exception of type int") != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << "no exception logged for " << where;
    }
    Counter* counter = nullptr;
};

TEST_F(HookBoundaryTest, ComponentHooks) {
    // Three frames of one fixed step each, then a pause, a quit, a deactivation and the destruction.
    const struct {
        const char* hook;
        // Exceptions expected over the whole sequence. Per-frame hooks expect 3, one for each
        // frame, because a component that threw is called again in the next frame.
        size_t times;
    } cases[] = {{"Awake", 1},
                 {"OnEnable", 1},
                 {"Start", 1},
                 {"Update", 3},
                 {"LateUpdate", 3},
                 {"FixedUpdate", 3},
                 {"OnDisable", 1},
                 {"OnDestroy", 1},
                 {"OnApplicationPause", 1},
                 {"OnApplicationQuit", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hook);
        // The exact count below covers a single case, so entries of the previous one must go
        // first.
        log().Clear();
        // For Awake and OnEnable the throw happens in here, and Make must still get past it to add
        // the Counter.
        GameObject* go = Make(c.hook);
        Step(3, 0.02);
        EXPECT_EQ(counter->updates, 3);  // the next component of the same pass still ran
        Engine::SendApplicationPause(true);
        Engine::SendApplicationQuit();
        // Raises OnDisable. The destruction that follows does not raise it again on an inactive
        // object, which keeps its count at 1.
        go->SetActive(false);
        Object::DestroyImmediate(go);
        ExpectLogged("Thrower on Victim");
        // An exact count also catches an exception that is logged twice or comes from a hook other
        // than the armed one.
        EXPECT_EQ(log().Count(LogLevel::Exception), c.times);
    }
}

TEST_F(HookBoundaryTest, TweenCallbacksAndSetters) {
    int after = 0;
    float value = 0.0f;
    Tweens::DelayedCall(0.05f, [] { throw 42; });  // the delayed call is itself a tween
    Tween setter = Tweens::To<float>([&] { return value; }, [](const float&) { throw 42; }, 1.0f, 1.0f);
    // OnUpdate throws, yet the tween keeps going: its value reaches the target and OnComplete runs
    // once. Compare the setter above, whose throw ends the tween.
    Tweens::To<float>([&] { return value; }, [&](const float& v) { value = v; }, 1.0f, 0.5f)
        .OnUpdate([] { throw 42; })
        .OnComplete([&] { ++after; });
    StepSeconds(1.0);
    EXPECT_EQ(after, 1);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_FALSE(setter.IsActive());  // a setter that throws ends its tween
    ExpectLogged("tween callback");
    ExpectLogged("tween");
}

// Reaches 1 when started and 2 after the wait, then throws, so `thrown` ends at 2.
Routine ThrowAfterAFrame(int& steps) {
    ++steps;
    co_await NextFrame();
    ++steps;
    throw 42;
}
Routine WaitOnABadCondition(int& steps) {
    // The throw comes from the condition, outside the routine's own body. The routine is ended
    // there and never gets to the line after the wait.
    co_await WaitUntil([]() -> bool { throw 42; });
    ++steps;
}
Routine Count(int& steps) {
    for (;;) {
        ++steps;
        co_await NextFrame();
    }
}

TEST_F(HookBoundaryTest, Routines) {
    // No hook is armed; the object is here for its Counter, which owns the routines.
    GameObject* go = Make("");
    int thrown = 0, waited = 0, counted = 0;
    RoutineHandle bad = Routines::Start(counter, ThrowAfterAFrame(thrown));
    RoutineHandle waiting = Routines::Start(counter, WaitOnABadCondition(waited));
    Routines::Start(counter, Count(counted));
    Step(3);
    EXPECT_EQ(thrown, 2);
    EXPECT_FALSE(bad.IsRunning());
    EXPECT_EQ(waited, 0);
    EXPECT_FALSE(waiting.IsRunning());
    // Once on start and once in each of three frames, undisturbed by the two routines that failed
    // beside it.
    EXPECT_EQ(counted, 4);
    EXPECT_EQ(counter->updates, 3);
    ExpectLogged("routine");
    ExpectLogged("routine wait condition");
    // Count never ends by itself and writes to a local of this test, so its owner is destroyed
    // while that local still exists.
    Object::DestroyImmediate(go);
}

TEST_F(HookBoundaryTest, MainThreadJobsAndFramePhaseHandlers) {
    Make("");
    bool ran = false;
    MainThreadDispatcher::Post([] { throw 42; });
    // Posted behind the throwing job, so it can run only if the queue goes on after the exception.
    MainThreadDispatcher::Post([&] { ran = true; });
    int id = Engine::AddPhaseHandler(FramePhase::AfterLateUpdate, [] { throw 42; });
    Step(2);
    // Handlers belong to the engine and not to an object, so this one is taken out by its id.
    Engine::RemovePhaseHandler(id);
    EXPECT_TRUE(ran);
    EXPECT_EQ(counter->updates, 2);
    ExpectLogged("MainThreadDispatcher job");
    ExpectLogged("frame phase handler");
}

TEST_F(HookBoundaryTest, UIEventHandlers) {
    Event<int> clicked;
    int sum = 0;
    clicked.AddListener([](int) { throw 42; });
    clicked.AddListener([&](int n) { sum += n; });
    clicked.Invoke(1);
    clicked.Invoke(2);
    // 1 + 2: both invocations got past the listener that throws, with no frame stepped in between.
    EXPECT_EQ(sum, 3);
    ExpectLogged("UI event handler");
}

TEST_F(HookBoundaryTest, AnimationEvents) {
    ASSERT_TRUE(EVENTS);
    std::string error;
    // The event time is a fraction of the state's length: 0.5 of 0.1 s is 0.05 s into each loop.
    // It fires at 0.05, 0.15 and 0.25 s, and the next would be at 0.35 s, so 0.31 s of stepping
    // gives 3.
    auto controller =
        AnimatorController::FromJson(nlohmann::json::parse(R"({"layers": [{"name": "Base", "defaultState": "Trip",
        "states": [{"name": "Trip", "length": 0.1, "events": [{"time": 0.5, "function": "Stumble"}]}]}]})"),
                                     error);
    ASSERT_NE(controller, nullptr) << error;
    GameObject* go = Make("Stumble");
    go->AddComponent<Animator>()->SetRuntimeAnimatorController(controller);
    StepSeconds(0.31, 0.01);
    EXPECT_EQ(counter->events, 3);  // the receiver after the thrower, in every loop
    ExpectLogged("Animation event Stumble");
}

TEST_F(HookBoundaryTest, PhysicsTriggerAndCollisionCallbacks) {
    GameObject* zone = GameObject::Create("Zone");
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetSize({4, 4, 4});
    box->SetIsTrigger(true);
    // Starts at the origin, inside the trigger box, and being kinematic it does not fall out, so
    // there is one enter and no second.
    GameObject* mover = Make("OnTriggerEnter", "Mover");
    mover->AddComponent<SphereCollider>();
    mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // Kept aside because the next Make points `counter` at the ball's Counter.
    Counter* moverCounter = counter;
    Counter* zoneCounter = zone->AddComponent<Counter>();

    GameObject* ground = GameObject::Create("Ground");
    // A box 1 high centred at -0.5 has its top at y = 0, under the ball. At x = 20 the pair is
    // well clear of the trigger zone.
    ground->transform()->SetPosition({20, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
    GameObject* ball = Make("OnCollisionEnter", "Ball");
    ball->transform()->SetPosition({20, 1, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();

    StepSeconds(1.0, 0.02);
    EXPECT_EQ(moverCounter->triggers, 1);
    // Both sides of the pair are told, even though the callback on the mover threw.
    EXPECT_EQ(zoneCounter->triggers, 1);
    EXPECT_EQ(counter->collisions, 1);
    // 1.0 s in frames of 0.02 s makes 50.
    EXPECT_EQ(counter->updates, 50);
    ExpectLogged("OnTriggerEnter of Thrower");
    ExpectLogged("OnCollisionEnter of Thrower");
}

TEST_F(HookBoundaryTest, SceneBuildersAndSceneLoadedCallbacks) {
    int loaded = 0;
    // The Barn is created before the throw and is expected to stay: a failed builder leaves what
    // it had built so far.
    SceneManager::RegisterScene("Farm", [](Scene&) {
        GameObject::Create("Barn");
        throw 42;
    });
    SceneManager::sceneLoaded().push_back([](Scene&) { throw 42; });
    // Comes after the throwing callback in the list, and adds 1 only when the scene passed in is
    // Farm.
    SceneManager::sceneLoaded().push_back([&](Scene& s) { loaded += s.name() == "Farm"; });
    SceneManager::LoadScene("Farm");
    Step(2);
    EXPECT_EQ(loaded, 1);
    EXPECT_NE(GameObject::Find("Barn"), nullptr);
    ExpectLogged("building scene Farm");
    ExpectLogged("sceneLoaded callback for Farm");
}

}  // namespace
}  // namespace engine
