// The animator on a small primitive model (Body with two arms) under the headless frame loop: states,
// cross-fades, transitions, triggers, events and the motion that tells the states apart.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationEvent.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/reflect/Builder.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// One hundred frames a second: Step(50, DT) is half a second.
constexpr double DT = 0.01;

// The controller most tests share, also written to disk as an asset by the resources test. Idle
// and Walk change into each other at Speed 0.1, so a test that plays Walk must raise Speed first
// or lose it in the next frame. Blend Tree, Spin/Splash and Shake have no way out but the Catch
// trigger and so hold still for measuring. The Tools layer starts at weight 0 and shows nothing
// until a test raises it. Changing a length, time or angle here shifts the numbers expected below.
const char* FARMER = R"({
  "name": "Farmer",
  "parameters": [
    {"name": "Speed", "type": "float", "default": 0},
    {"name": "SlashingSpeed", "type": "float", "default": 1},
    {"name": "Catch", "type": "trigger"},
    {"name": "Mode", "type": "int", "default": 0},
    {"name": "Happy", "type": "bool"}
  ],
  "layers": [
    {"name": "Base Layer", "defaultState": "Idle",
     "states": [
       {"name": "Idle", "length": 2, "motion": {"bob": {"path": "Body", "amplitude": 0.02, "frequency": 0.5}}},
       {"name": "Walk", "length": 1,
        "motion": {"bob": {"path": "Body", "amplitude": 0.1, "frequency": 2, "bounce": true},
                   "swing": [{"path": "Body/ArmL", "angle": 30, "frequency": 1},
                             {"path": "Body/ArmR", "angle": 30, "frequency": 1, "phase": 180}]},
        "events": [{"time": 0.5, "function": "FootStep"}]},
       {"name": "Blend Tree", "length": 1,
        "blend": {"parameter": "Speed", "motions": [
          {"threshold": 0, "motion": {"pose": {"path": "Body", "position": [0, 0, 0]}}},
          {"threshold": 2, "motion": {"pose": {"path": "Body", "position": [0, 0.2, 0]}}},
          {"threshold": 6, "motion": {"pose": {"path": "Body", "position": [0, 0.6, 0]}}}]}},
       {"name": "Jump", "length": 0.5, "loop": false,
        "motion": {"pose": {"path": "Body", "position": [0, 1, 0]}},
        "events": [{"time": 0, "function": "Takeoff"}, {"time": 1, "function": "Land"}]},
       {"name": "Spin/Splash", "length": 1, "motion": {"turn": {"path": "Body", "degreesPerSecond": 90}}},
       {"name": "Shake", "length": 1, "speedParameter": "SlashingSpeed",
        "motion": {"pose": {"path": "Body/ArmR", "euler": [-90, 0, 0]}}}
     ],
     "transitions": [
       {"from": "any", "to": "Jump", "conditions": [{"parameter": "Catch", "mode": "if"}], "duration": 0},
       {"from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0},
       {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1}], "duration": 0},
       {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}], "duration": 0},
       {"from": "Idle", "to": "Shake", "conditions": [{"parameter": "Mode", "mode": "equals", "threshold": 5},
                                                      {"parameter": "Happy", "mode": "ifNot"}], "duration": 0}
     ]},
    {"name": "Tools", "weight": 0,
     "states": [{"name": "TopIdle", "length": 1},
                {"name": "Slashing", "length": 0.5, "motion": {"swing": {"path": "Body/ArmR", "angle": 60, "frequency": 2}},
                 "events": [{"time": 0.5, "function": "Swing", "string": "Scythe", "float": 1.5, "int": 3}]}]}
  ]})";

std::shared_ptr<const AnimatorController> Farmer() {
    // Parsed once, at the first call, so all tests get the same pointer and can compare
    // controllers by address. A parse error is reported in the test that happens to call first;
    // later ones just get null.
    static std::shared_ptr<const AnimatorController> c = [] {
        std::string error;
        auto ctl = AnimatorController::FromJson(nlohmann::json::parse(FARMER), error);
        EXPECT_NE(ctl, nullptr) << error;
        return ctl;
    }();
    return c;
}

// Records the events it receives; registered as the only receiver of these names.
class Receiver : public Component {
public:
    ENGINE_COMPONENT(Receiver)
    std::vector<std::string> calls;
    std::string lastString;
    float lastFloat = 0;
    int lastInt = 0;
    // Makes Land destroy the object this component sits on, in the middle of the animator's
    // update.
    bool destroyOnLand = false;
    void FootStep() { calls.push_back("FootStep"); }
    void Takeoff() { calls.push_back("Takeoff"); }
    void Land() {
        // Recorded before the destruction, because the component goes with its object and no
        // member may be touched afterwards.
        calls.push_back("Land");
        if (destroyOnLand) Object::DestroyImmediate(gameObject());
    }
    void Swing(const AnimationEvent& e) {
        calls.push_back("Swing");
        // Copied out, so the test can read the parameters after the event has been handled.
        lastString = e.stringParameter, lastFloat = e.floatParameter, lastInt = e.intParameter;
    }
    // Left out of the registrations below: an event of this name meets a real method and still
    // must not call it.
    void NotAnEvent() { calls.push_back("NotAnEvent"); }
};
// Runs before main for its side effect; the value is not read. The chain stops at the first
// Register that returns false, and the names after it would then stay unregistered.
const bool REGISTERED = AnimationEvents::Register("FootStep", &Receiver::FootStep) &&
                        AnimationEvents::Register("Takeoff", &Receiver::Takeoff) &&
                        AnimationEvents::Register("Land", &Receiver::Land) &&
                        AnimationEvents::Register("Swing", &Receiver::Swing);

// A receiver known to the type registry; only some of its methods are allowed as events.
class Plane : public Component {
public:
    ENGINE_COMPONENT(Plane)
    std::vector<std::string> calls;
    void EnableSkipButton() { calls.push_back("EnableSkipButton"); }
    void CallFunction(const std::string& name) { calls.push_back("CallFunction " + name); }
    void Crash() { calls.push_back("Crash"); }
};
// All three methods are put into the type registry, but the list below allows two of them as
// events. Crash is the one that must stay out of reach.
const auto PLANE_TYPE = reflect::Class<Plane>("Plane")
                            .Base<Component>()
                            .Method("EnableSkipButton", &Plane::EnableSkipButton)
                            .Method("CallFunction", &Plane::CallFunction)
                            .Params({"name"})
                            .Method("Crash", &Plane::Crash);
// Namespace-scope variables of one source file are initialised in the order of their definition,
// so the type is registered before its methods are allowed.
const bool PLANE_ALLOWED = [] {
    AnimationEvents::AllowRegistryMethod("Plane", "EnableSkipButton");
    AnimationEvents::AllowRegistryMethod("Plane", "CallFunction");
    return true;
}();

class AnimatorTest : public testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        model = GameObject::Create("Farmer");
        body = GameObject::Create("Body", model->transform())->transform();
        // The rest height is 1 and motions add to it: Jump's offset of 1 puts the body at 2, the
        // blend tree's 0.2 at 1.2.
        body->SetLocalPosition(Vector3(0, 1, 0));
        armL = GameObject::Create("ArmL", body)->transform();
        armR = GameObject::Create("ArmR", body)->transform();
        receiver = model->AddComponent<Receiver>();
        animator = model->AddComponent<Animator>();
        // Set last, when the children named in the controller's paths exist.
        animator->SetRuntimeAnimatorController(Farmer());
    }
    // The state info is asked about names one by one, so a state added to the controller must be
    // added to this list too, or it comes back as "?".
    std::string Current(int layer = 0) {
        auto info = animator->GetCurrentAnimatorStateInfo(layer);
        for (const char* n : {"Idle", "Walk", "Blend Tree", "Jump", "Spin/Splash", "Shake", "TopIdle", "Slashing"})
            if (info.IsName(n)) return n;
        return "?";
    }
    float BodyY() { return body->localPosition().y; }

    GameObject* model = nullptr;
    Transform *body = nullptr, *armL = nullptr, *armR = nullptr;
    Receiver* receiver = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ControllerDescription) {
    auto c = Farmer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->layers().size(), 2u);
    // Each path appears once, although several states move Body.
    EXPECT_EQ(c->targetPaths(), (std::vector<std::string>{"Body", "Body/ArmL", "Body/ArmR"}));
    // The result is the state's position in its layer. Walk is the second state of layer 0; a
    // search in layer 1 does not fall back to layer 0.
    EXPECT_EQ(c->FindState(0, Animator::StringToHash("Base Layer.Walk")), 1);
    EXPECT_EQ(c->FindState(1, Animator::StringToHash("Walk")), -1);
    // The hash is CRC-32.
    EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int32_t>(0xCBF43926u));

    // A faulty description and the JSON pointer its error must begin with.
    struct Bad {
        const char* json;
        const char* pointer;
    };
    // Each entry breaks one rule, and the pointer names the offending element: for two equal names
    // the second, for a transition with neither condition nor exit time the transition itself.
    // Mode "if" is refused for a float parameter, and an event time above 1 lies outside the
    // state.
    for (Bad b : {
             Bad{R"({})", "/layers"},
             Bad{R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "/layers/0/states/0/length"},
             Bad{R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "/layers/0/states/1/name"},
             Bad{R"({"layers": [{"states": [{"name": "A", "motion": {"wobble": {}}}]}]})",
                 "/layers/0/states/0/motion/wobble"},
             Bad{R"({"layers": [{"states": [{"name": "A", "motion": {"swing": {"axis": [0, 0, 0]}}}]}]})",
                 "/layers/0/states/0/motion/swing/axis"},
             Bad{R"({"layers": [{"states": [{"name": "A", "events": [{"time": 2, "function": "F"}]}]}]})",
                 "/layers/0/states/0/events/0/time"},
             Bad{R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"to": "B", "hasExitTime": true}]}]})",
                 "/layers/0/transitions/0/to"},
             Bad{R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"to": "A"}]}]})",
                 "/layers/0/transitions/0"},
             Bad{R"({"parameters": [{"name": "S", "type": "float"}], "layers": [{"states": [{"name": "A"}],
                  "transitions": [{"to": "A", "conditions": [{"parameter": "S", "mode": "if"}]}]}]})",
                 "/layers/0/transitions/0/conditions/0/mode"},
             Bad{R"({"layers": [{"states": [{"name": "A"}],
                  "transitions": [{"to": "A", "conditions": [{"parameter": "Nope"}]}]}]})",
                 "/layers/0/transitions/0/conditions/0/parameter"},
             Bad{R"({"parameters": [{"name": "S", "type": "string"}], "layers": [{"states": []}]})",
                 "/parameters/0/type"},
         }) {
        std::string error;
        EXPECT_EQ(AnimatorController::FromJson(nlohmann::json::parse(b.json), error), nullptr) << b.json;
        // Searching backwards from position 0 can match at the start alone, so this means "begins
        // with"; the wording after the pointer is free.
        EXPECT_EQ(error.rfind(b.pointer, 0), 0u) << error;
    }
}

TEST_F(AnimatorTest, StatesAdvanceByTheirSpeedOnTheChosenClock) {
    EXPECT_EQ(Current(), "Idle");
    Step(50, DT);  // 0.5 s of a 2 s state
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25, 1e-4);

    animator->Play("Shake");
    animator->SetFloat("SlashingSpeed", 2.0f);
    animator->SetSpeed(0.5f);
    Step(30, DT);  // 0.3 s x 0.5 x 2
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3, 1e-4);
    // The multiplier shows the state's own parameter; the animator's speed of 0.5 is not part of
    // it.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).speedMultiplier, 2.0f);

    // Paused game: the normal mode stops, the unscaled mode goes on.
    Time::SetTimeScale(0.0f);
    Step(10, DT);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3, 1e-4);
    animator->SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    // 0.1 s of real time x 0.5 x 2 adds 0.1 to the 0.3 reached before the pause.
    Step(10, DT);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4, 1e-4);
}

TEST_F(AnimatorTest, PlayJumpsAndKeepsTimeOfTheCurrentState) {
    animator->SetFloat("Speed", 1.0f);  // else Walk goes back to Idle at once
    animator->Play("Walk");
    Step(30, DT);
    EXPECT_EQ(Current(), "Walk");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Walk"));
    // Played again without a time it goes on; with a time it starts there.
    animator->Play("Walk");
    // Thirty frames of a one-second state; a restart would give 0 here.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3, 1e-4);
    animator->Play("Walk", 0, 0.75f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
    // Names with a slash are plain state names; layer -1 finds the state's layer.
    animator->Play("Spin/Splash");
    EXPECT_EQ(Current(), "Spin/Splash");
    // Slashing belongs to layer 1, so layer 0 keeps Spin/Splash, as the last check of this test
    // shows.
    animator->Play("Slashing");
    EXPECT_EQ(Current(1), "Slashing");

    animator->Play("Dance");
    // The repeated call shows that the warning comes once per name, not once per call.
    animator->Play("Dance");
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "state 'Dance' could not be found"));
    EXPECT_EQ(Current(), "Spin/Splash");
}

TEST_F(AnimatorTest, CrossFadeBlendsIntoTheNextState) {
    struct Case {
        bool fixed;
        float duration;
        double seconds;  // normalised durations are fractions of the current state (Idle, 2 s)
    };
    for (Case c : {Case{false, 0.2f, 0.4}, Case{true, 0.2f, 0.2}}) {
        SCOPED_TRACE(c.fixed);
        // The first round ends in Jump; the second has to start from the defaults again.
        animator->Rebind();
        // Leaving Idle makes the next Play enter it afresh, since playing the current state would
        // merely go on.
        animator->Play("Blend Tree");
        Step(1, DT);
        animator->Play("Idle");
        Step(1, DT);
        if (c.fixed)
            animator->CrossFadeInFixedTime("Jump", c.duration);
        else
            animator->CrossFade("Jump", c.duration);
        EXPECT_TRUE(animator->IsInTransition(0));
        EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Jump"));
        // At half weight the height is about (1 + 2) / 2 = 1.5; the tolerance takes in Idle's bob
        // of 0.02. Until the fade is over, Idle stays the current state and Jump the next one.
        StepSeconds(c.seconds / 2, DT);
        // Halfway between Idle's small bob and Jump's pose one unit up.
        EXPECT_NEAR(BodyY(), 1.5f, 0.03f);
        EXPECT_EQ(Current(), "Idle");
        // One extra frame carries the fade past its end whatever the rounding. Jump has been
        // running since the fade began, so it is at most at 0.41 s, short of 0.5 s, where it would
        // go back to Idle.
        StepSeconds(c.seconds / 2 + DT, DT);
        EXPECT_FALSE(animator->IsInTransition(0));
        EXPECT_EQ(Current(), "Jump");
        // A hash of 0 stands for no next state.
        EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).shortNameHash, 0);
        EXPECT_NEAR(BodyY(), 2.0f, 1e-4);
    }
    // A cross-fade to where the animator already is, or already goes, does not start over.
    animator->SetFloat("Speed", 1.0f);
    animator->Play("Walk", 0, 0.5f);
    animator->CrossFade("Walk", 0.2f);
    EXPECT_FALSE(animator->IsInTransition(0));
    animator->CrossFade("Idle", 0.5f);
    Step(10, DT);
    animator->CrossFade("Idle", 0.5f);
    // Ten frames of the two-second Idle are 0.05. Had the second call started the fade over, this
    // would be 0.
    EXPECT_NEAR(animator->GetNextAnimatorStateInfo(0).normalizedTime, 0.05, 1e-4);
}

TEST_F(AnimatorTest, TransitionsFollowParametersAndTriggers) {
    animator->SetFloat("Speed", 2.0f);
    // One frame is enough, because these transitions have a duration of 0.
    Step(1, DT);
    EXPECT_EQ(Current(), "Walk");
    animator->SetFloat("Speed", 0.0f);
    Step(1, DT);
    EXPECT_EQ(Current(), "Idle");

    // A trigger fires one transition and is used up by it; the non-looping state leaves at its end.
    animator->SetTrigger("Catch");
    // A trigger can be read like a bool while it waits to be used.
    EXPECT_TRUE(animator->GetBool("Catch"));
    Step(1, DT);
    EXPECT_EQ(Current(), "Jump");
    EXPECT_FALSE(animator->GetBool("Catch"));
    // At 0.45 s Jump has not reached its length of 0.5 s; the 0.06 s that follow take it over the
    // end, where its exit time lets it go to Idle.
    StepSeconds(0.45, DT);
    EXPECT_EQ(Current(), "Jump");
    StepSeconds(0.06, DT);
    EXPECT_EQ(Current(), "Idle");

    // A reset trigger fires nothing.
    animator->SetTrigger("Catch");
    animator->ResetTrigger("Catch");
    Step(1, DT);
    EXPECT_EQ(Current(), "Idle");

    // Integer equality together with a bool test.
    animator->SetBool("Happy", true);
    animator->SetInteger("Mode", 5);
    // Mode already equals 5, but Idle to Shake also needs Happy to be false: all conditions of a
    // transition must hold at once.
    Step(1, DT);
    EXPECT_EQ(Current(), "Idle");
    animator->SetBool("Happy", false);
    Step(1, DT);
    EXPECT_EQ(Current(), "Shake");

    // Wrong names and types are logged once each and change nothing.
    animator->SetFloat("Mode", 1.0f);
    // The second call with the wrong type adds no warning, so the two counted below are one for
    // Mode and one for Nope.
    animator->SetFloat("Mode", 1.0f);
    animator->SetInteger("Nope", 1);
    EXPECT_EQ(animator->GetInteger("Mode"), 5);
    EXPECT_EQ(log().Count(LogLevel::Warning), 2u);
}

TEST_F(AnimatorTest, EventsFireOncePerLoopAlsoWhenAFrameJumpsOverThem) {
    animator->SetFloat("Speed", 1.0f);
    animator->Play("Walk");
    Step(49, DT);
    EXPECT_TRUE(receiver->calls.empty());
    // Frame 50 falls on the event's time of 0.5 s. Two frames go safely across it, whichever side
    // rounding puts it on.
    Step(2, DT);
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"FootStep"});
    Step(99, DT);  // just short of the next loop's 0.5
    EXPECT_EQ(receiver->calls.size(), 1u);
    Step(1, DT);
    EXPECT_EQ(receiver->calls.size(), 2u);
    // One long frame over three loops: once for each.
    receiver->calls.clear();
    // Goes from about 1.5 s to 4.5 s in a single update, without the frame loop, and must report
    // each of the three crossings.
    animator->Advance(3.0f);
    EXPECT_EQ(receiver->calls.size(), 3u);

    // Events at the very start and end of a state that does not loop, each once.
    receiver->calls.clear();
    animator->Play("Jump");
    // Much longer would add a FootStep: Speed is still 1, so after Jump and Idle comes Walk, with
    // its event half a second in.
    Step(100, DT);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Takeoff", "Land"}));
}

TEST_F(AnimatorTest, EventsReachOnlyRegisteredMethodsWithTheirParameters) {
    // A layer that weighs nothing raises no events.
    animator->Play("Slashing", 1, 0.0f);
    // Slashing lasts 0.5 s, so its event at half length is due after 0.25 s; the weight of 0 is
    // what keeps it silent.
    StepSeconds(0.3, DT);
    EXPECT_TRUE(receiver->calls.empty());
    animator->SetLayerWeight(1, 1.0f);
    // Exactly one length of the state, which passes the event once wherever it starts.
    StepSeconds(0.5, DT);
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Swing"});
    EXPECT_EQ(receiver->lastString, "Scythe");
    EXPECT_FLOAT_EQ(receiver->lastFloat, 1.5f);
    EXPECT_EQ(receiver->lastInt, 3);

    // A name no receiver registered is logged once and calls nothing, whatever methods exist.
    std::string error;
    // The state lasts 0.1 s and loops, so in the half second below the event comes up several
    // times and is still logged once.
    auto other = AnimatorController::FromJson(nlohmann::json::parse(R"({"layers": [{"states": [
        {"name": "A", "length": 0.1, "events": [{"time": 0.5, "function": "NotAnEvent"}]}]}]})"),
                                              error);
    ASSERT_NE(other, nullptr) << error;
    animator->SetRuntimeAnimatorController(other);
    receiver->calls.clear();
    StepSeconds(0.5, DT);
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "animation event 'NotAnEvent' of state 'A' has no receiver"));
}

TEST_F(AnimatorTest, EventsCallAllowedRegistryMethodsOnly) {
    std::string error;
    auto travel = AnimatorController::FromJson(nlohmann::json::parse(R"({"layers": [{"states": [
        {"name": "Travel", "length": 1, "loop": false, "events": [
          {"time": 0.2, "function": "EnableSkipButton"},
          {"time": 0.4, "function": "CallFunction", "string": "ChangeColor"},
          {"time": 0.6, "function": "Crash"}]}]}]})"),
                                               error);
    ASSERT_NE(travel, nullptr) << error;
    // An object of its own, without the fixture's Receiver: what is recorded here can have come
    // through the type registry alone.
    auto* go = GameObject::Create("Hydravion");
    auto* plane = go->AddComponent<Plane>();
    go->AddComponent<Animator>()->SetRuntimeAnimatorController(travel);
    StepSeconds(1.0, DT);
    // The event's string arrives as the argument of CallFunction. Crash is in the registry too,
    // but was not allowed, so it ends in a warning.
    EXPECT_EQ(plane->calls, (std::vector<std::string>{"EnableSkipButton", "CallFunction ChangeColor"}));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "animation event 'Crash' of state 'Travel' has no receiver"));
}

TEST_F(AnimatorTest, ReceiverMayDestroyTheAnimatedObject) {
    receiver->destroyOnLand = true;
    // A Ref turns false once its object is destroyed. The fixture's raw pointers into the model
    // dangle from then on and must not be used.
    Ref<GameObject> ref(model);
    animator->Play("Jump");
    // Land comes after 0.5 s, so the frame loop also has to get through the frames after the
    // destruction.
    StepSeconds(1.0, DT);
    EXPECT_FALSE(ref);
}

TEST_F(AnimatorTest, MotionTellsIdleWalkRunAndWorkApart) {
    // Sample Body height and the arms' angles over one second of each state.
    struct Sample {
        // The height limits start inside out, so the first frame sets both.
        float minY = 1e9f, maxY = -1e9f, armL = 0, armR = 0;
    };
    auto sample = [&](const char* state, float speed) {
        // Must come before SetFloat, because Rebind puts the parameters back to their defaults
        // too.
        animator->Rebind();
        animator->SetFloat("Speed", speed);
        animator->Play(state);
        Sample s;
        for (int i = 0; i < 100; ++i) {
            Step(1, DT);
            s.minY = std::min(s.minY, BodyY());
            s.maxY = std::max(s.maxY, BodyY());
            // Angle has no sign, so the maximum is how far the arm gets from rest to either side.
            s.armL = std::max(s.armL, Quaternion::Angle(Quaternion::identity(), armL->localRotation()));
            s.armR = std::max(s.armR, Quaternion::Angle(Quaternion::identity(), armR->localRotation()));
        }
        return s;
    };
    Sample idle = sample("Idle", 0), walk = sample("Walk", 1), work = sample("Shake", 0);
    EXPECT_NEAR(idle.maxY - idle.minY, 0.02f, 0.002f);  // half a slow wave in that second
    EXPECT_NEAR(idle.armL, 0.0f, 1e-3);
    EXPECT_NEAR(walk.minY, 1.0f, 1e-3);  // bounce: the body hops up from its rest height
    EXPECT_NEAR(walk.maxY, 1.1f, 1e-3);
    EXPECT_NEAR(walk.armL, 30.0f, 0.5f);
    EXPECT_NEAR(work.armR, 90.0f, 0.1f);
    EXPECT_NEAR(work.armL, 0.0f, 1e-3);

    // The locomotion blend follows "Speed": stand, walk and run poses and a mix between them.
    struct Blend {
        float speed, y;
    };
    animator->Play("Blend Tree");
    // Between two thresholds the poses mix linearly: 4 is halfway from 2 to 6, so the height is 1
    // + (0.2 + 0.6) / 2 = 1.4. Above the last threshold the last pose holds, so 9 gives the same
    // as 6.
    for (Blend b : {Blend{0, 1.0f}, Blend{2, 1.2f}, Blend{4, 1.4f}, Blend{6, 1.6f}, Blend{9, 1.6f}}) {
        animator->SetFloat("Speed", b.speed);
        Step(1, DT);
        EXPECT_NEAR(BodyY(), b.y, 1e-4) << b.speed;
    }

    // Turning keeps going beyond a full circle.
    animator->Play("Spin/Splash", 0, 0.0f);
    StepSeconds(1.0, DT);
    EXPECT_NEAR(body->localEulerAngles().y, 90.0f, 0.5f);
}

TEST_F(AnimatorTest, UpperLayerOverridesByItsWeight) {
    animator->SetFloat("Speed", 1.0f);
    // A quarter of the way through its one-second wave the swing is at its peak; the phase of 180
    // turns ArmR to -30 while ArmL is at +30.
    animator->Play("Walk", 0, 0.25f);      // ArmR at its swing's far end, -30 degrees
    // A quarter of 0.5 s is 0.125 s, at frequency 2 again a quarter wave, hence the peak of 60.
    animator->Play("Slashing", 1, 0.25f);  // ArmR at +60 degrees
    // Euler angles are read as 0 to 360, so 330 is brought back to -30 for the comparison.
    auto armAngle = [&] {
        return armR->localEulerAngles().x > 180 ? armR->localEulerAngles().x - 360 : armR->localEulerAngles().x;
    };
    // Advancing by 0 writes the pose without moving time, so both arms stay at their peaks while
    // the weight changes.
    animator->Advance(0.0f);
    EXPECT_NEAR(armAngle(), -30.0f, 0.5f);
    animator->SetLayerWeight(1, 1.0f);
    animator->Advance(0.0f);
    EXPECT_NEAR(armAngle(), 60.0f, 0.5f);
    animator->SetLayerWeight(1, 0.5f);
    animator->Advance(0.0f);
    // Half of each layer: (-30 + 60) / 2 = 15.
    EXPECT_NEAR(armAngle(), 15.0f, 0.5f);
    // The layer leaves alone what it does not move.
    EXPECT_NEAR(armL->localEulerAngles().x, 30.0f, 0.5f);
}

TEST_F(AnimatorTest, RebindEnableAndCopies) {
    animator->SetFloat("Speed", 4.0f);
    animator->SetLayerWeight(1, 0.7f);
    animator->Play("Jump");
    Step(5, DT);
    EXPECT_NEAR(BodyY(), 2.0f, 1e-4);

    animator->Rebind();
    // No frame is stepped in between: Rebind itself puts the transforms back.
    EXPECT_NEAR(BodyY(), 1.0f, 1e-4);  // bind pose again
    EXPECT_EQ(Current(), "Idle");
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.0f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);

    // A disabled animator stands still; enabled again it starts from its defaults.
    animator->Play("Spin/Splash");
    animator->SetEnabled(false);
    Step(10, DT);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0, 1e-6);
    animator->SetEnabled(true);
    EXPECT_EQ(Current(), "Idle");
    // With this set, the state survives being disabled. No frame may be stepped before the check,
    // since at Speed 0 Walk would go to Idle.
    animator->keepAnimatorStateOnDisable = true;
    animator->Play("Walk");
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    EXPECT_EQ(Current(), "Walk");

    // A copy moves its own parts only, from the bind pose even when made mid-jump.
    animator->Play("Jump", 0, 0.0f);
    // The body stands at 2 when the copy is made. If the copy took that as its rest height, its
    // Idle would stay near 2 and fail the limit of 1.05 below.
    Step(1, DT);
    EXPECT_NEAR(BodyY(), 2.0f, 1e-4);
    GameObject* copy = GameObject::Instantiate(model);
    auto* copyAnimator = copy->GetComponent<Animator>();
    ASSERT_NE(copyAnimator, nullptr);
    EXPECT_EQ(copyAnimator->runtimeAnimatorController(), Farmer());
    Step(1, DT);
    EXPECT_LT(copy->transform()->Find("Body")->localPosition().y, 1.05f);  // Idle, its default state
    // The two now trade places, copy up and original down, which could not both hold if they moved
    // the same Body.
    copyAnimator->Play("Jump");
    animator->Play("Idle", 0, 0.0f);
    Step(1, DT);
    EXPECT_NEAR(copy->transform()->Find("Body")->localPosition().y, 2.0f, 1e-4);
    EXPECT_LT(BodyY(), 1.05f);
}

// Prefab data and scripts reach the animator by name through the type registry.
TEST_F(AnimatorTest, AnimatorThroughTheRegistry) {
    auto* bare = GameObject::Create("Owl")->AddComponent<Animator>();
    const reflect::Type* type = reflect::Registry::Instance().Find("Animator");
    ASSERT_NE(type, nullptr);
    reflect::Value v = reflect::Value::From(bare);
    // Farmer() returns a pointer to const, hence the cast; the address stays the same, which the
    // comparison below relies on.
    type->FindField("runtimeAnimatorController")
        ->SetValue(v, reflect::Value::From(std::const_pointer_cast<AnimatorController>(Farmer())));
    type->FindField("speed")->SetValue(v, reflect::Value(0.4f));
    EXPECT_EQ(bare->runtimeAnimatorController(), Farmer());
    EXPECT_FLOAT_EQ(bare->speed(), 0.4f);
    // Only the state's name is passed, so layer and start time take their defaults.
    type->GetMethods("Play")[0]->Invoke(v, {reflect::Value("Spin/Splash")});
    EXPECT_TRUE(bare->GetCurrentAnimatorStateInfo(0).IsName("Spin/Splash"));
    type->GetMethods("SetTrigger")[0]->Invoke(v, {reflect::Value("Catch")});
    EXPECT_TRUE(bare->GetBool("Catch"));
}

TEST_F(AnimatorTest, ControllersFromTheResourcesOnPrefabs) {
    testing::TempDir root;
    // The root is global: it points to this test's own files until it is reset at the end.
    Resources::SetRoot(root.path());
    std::filesystem::create_directories(root.path() / "Anim");
    std::filesystem::create_directories(root.path() / "Prefabs");
    std::ofstream(root.path() / "Anim" / "Farmer.json") << FARMER;
    std::ofstream(root.path() / "Anim" / "Broken.json") << R"({"layers": [{"states": [{"name": "A", "length": -1}]}]})";
    std::ofstream(root.path() / "Prefabs" / "Pig.json") << R"({"name": "Pig", "children": [{"name": "Body"}],
        "components": [{"type": "Animator", "fields": {"runtimeAnimatorController": "@Anim/Farmer", "speed": 2}}]})";

    auto* prefab = Resources::Load<GameObject>("Prefabs/Pig");
    ASSERT_NE(prefab, nullptr);
    GameObject* pig = GameObject::Instantiate(prefab);
    auto* a = pig->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    // The same address shows that the "@Anim/Farmer" reference in the prefab leads to the shared
    // asset and not to a second parse of it.
    EXPECT_EQ(a->runtimeAnimatorController().get(), Resources::Load<AnimatorController>("Anim/Farmer"));
    EXPECT_FLOAT_EQ(a->speed(), 2.0f);
    a->Play("Jump");
    Step(1, DT);
    // The pig's Body rests at 0, so the jump ends at 1 here, not at 2. It has no arms, and the
    // paths for them do not get in the way.
    EXPECT_NEAR(pig->transform()->Find("Body")->localPosition().y, 1.0f, 1e-4);

    EXPECT_EQ(Resources::Load<AnimatorController>("Anim/Broken"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Anim/Broken.json: /layers/0/states/0/length"));
    // The instance goes first, as it still uses the loaded controller; then the assets are dropped
    // and the root is reset.
    Object::DestroyImmediate(pig);
    Resources::UnloadAll();
    Resources::SetRoot({});
}

TEST_F(AnimatorTest, SimpleClipPlayer) {
    std::string error;
    auto clips = AnimatorController::FromJson(nlohmann::json::parse(R"({"layers": [{"defaultState": "ShopButtonPop",
        "states": [{"name": "ShopButtonPop", "length": 0.5, "loop": false, "motion": {"pose": {"path": "Icon", "scale": [2, 2, 2]}}},
                   {"name": "ShopButtonIdle", "length": 1, "motion": {"scalePulse": {"path": "Icon", "amplitude": 0.1}}}]}]})"),
                                              error);
    ASSERT_NE(clips, nullptr) << error;
    auto* button = GameObject::Create("ShopButton");
    // Kept inactive while it is put together, so that automatic playing is off before the
    // component can start.
    button->SetActive(false);
    Transform* icon = GameObject::Create("Icon", button->transform())->transform();
    auto* anim = button->AddComponent<Animation>();
    anim->playAutomatically = false;
    anim->SetRuntimeAnimatorController(clips);
    button->SetActive(true);
    Step(1, DT);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(icon->localScale(), Vector3::one());

    EXPECT_TRUE(anim->Play());  // the default clip, to its end
    Step(1, DT);
    EXPECT_TRUE(anim->IsPlaying("ShopButtonPop"));
    EXPECT_NEAR(icon->localScale().x, 2.0f, 1e-4);
    // Together with the frame before this is 0.51 s, just past the clip's end; a clip that does
    // not loop then stops counting as playing.
    StepSeconds(0.5, DT);
    EXPECT_FALSE(anim->isPlaying());

    EXPECT_TRUE(anim->Play("ShopButtonIdle"));
    // Three times the clip's length: a looping clip does not end by itself.
    StepSeconds(3.0, DT);
    EXPECT_TRUE(anim->IsPlaying("ShopButtonIdle"));
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
    // Stop also puts back the scale from before the clips.
    EXPECT_EQ(icon->localScale(), Vector3::one());
    EXPECT_FALSE(anim->Play("Nope"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "state 'Nope' could not be found"));
}

TEST_F(AnimatorTest, WithoutAControllerCallsAreLogged) {
    auto* bare = GameObject::Create("Bare")->AddComponent<Animator>();
    bare->Play("Idle");
    bare->SetFloat("Speed", 1);
    EXPECT_FALSE(bare->IsInTransition(0));
    EXPECT_EQ(bare->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    Step(2, DT);
    // Play and SetFloat both find no controller, but the message is given once.
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "no controller is set"));
}

}  // namespace
}  // namespace engine
