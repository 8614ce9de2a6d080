/*
 * Starts tweens and sequences on real scene objects or on local floats, steps the engine by small
 * simulated frames and checks the values written and the callbacks fired. Expected values follow
 * from the time stepped so far, so each check depends on the steps before it. Checks in mid-flight
 * allow about one frame of error, while checks after the end expect the exact end value. The tests
 * also cover which clock drives a tween and what ends its life: completion, an explicit kill, or
 * the destruction of its target or linked object.
 */
#include <gtest/gtest.h>

#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class TweenTest : public engine::testing::EngineFixture {};

TEST_F(TweenTest, LinearMoveReachesItsEndOnTimeAndCompletesOnce) {
    Transform* t = GameObject::Create("A")->transform();
    int completes = 0;
    DOMove(t, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    StepSeconds(0.5, 0.05);
    // One 0.05 s frame moves the object 0.5 units, so the tolerance of 0.6 accepts being one frame
    // early or late.
    EXPECT_NEAR(t->position().x, 5.0f, 0.6f);
    // This goes to 1.1 s, past the 1 s duration, so it also shows that the value stops at 10 and
    // that the extra frames do not complete the tween again.
    StepSeconds(0.6, 0.05);
    EXPECT_FLOAT_EQ(t->position().x, 10.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0) << "auto-killed on completion";
}

TEST_F(TweenTest, ClocksAndTimeScaleZero) {
    float scaled = 0, unscaled = 0;
    Tweens::To<float>([&] { return scaled; }, [&](const float& v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::To<float>([&] { return unscaled; }, [&](const float& v) { unscaled = v; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetUpdate(true);
    // The time scale stops only the first tween; the second was started with SetUpdate(true) and
    // follows unscaled time.
    Time::SetTimeScale(0.0f);
    StepSeconds(0.5, 0.05);
    EXPECT_FLOAT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 0.06f);
    Time::SetTimeScale(2.0f);
    // At scale 2, 0.25 s adds 0.5 to the scaled tween, which stood at 0, but only 0.25 to the
    // unscaled one, which goes from 0.5 to 0.75. A frame is now worth 0.1 scaled seconds, hence
    // the wider tolerance there.
    StepSeconds(0.25, 0.05);
    EXPECT_NEAR(scaled, 0.5f, 0.11f);
    EXPECT_NEAR(unscaled, 0.75f, 0.06f);
}

TEST_F(TweenTest, FixedClockAdvancesPerFixedStep) {
    float v = 0;
    Tweens::To<float>([&] { return v; }, [&](const float& x) { v = x; }, 1.0f, 0.2f)
        .SetEase(Ease::Linear)
        .SetClock(TweenClock::Fixed);
    Step(1, 0.1);  // five fixed steps of 0.02
    // Five steps of 0.02 make 0.1 s, half of the 0.2 s duration.
    EXPECT_NEAR(v, 0.5f, 1e-4f);
}

TEST_F(TweenTest, DelayedCallsOnScaledAndRealTime) {
    int real = 0, scaled = 0;
    // Without a third argument the call waits in real time; false makes it wait in scaled time.
    Tweens::DelayedCall(0.3f, [&] { ++real; });
    Tweens::DelayedCall(
        0.3f, [&] { ++scaled; }, false);
    Time::SetTimeScale(0.0f);
    StepSeconds(0.2, 0.05);
    EXPECT_EQ(real, 0);
    StepSeconds(0.15, 0.05);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
    Time::SetTimeScale(1.0f);
    // The scaled call gained nothing while the scale was 0, so its 0.3 s wait runs in full from
    // here.
    StepSeconds(0.35, 0.05);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(real, 1);
}

TEST_F(TweenTest, DelayLoopsAndYoyo) {
    float v = 0;
    int steps = 0;
    // The timeline is: wait until 0.5 s, rise until 1.0 s, fall back until 1.5 s. The checks come
    // at 0.45, 0.95, 1.2 and 1.7 s; at 0.95 the value is (0.95 - 0.5) / 0.5 = 0.9.
    Tweens::To<float>([&] { return v; }, [&](const float& x) { v = x; }, 1.0f, 0.5f)
        .SetEase(Ease::Linear)
        .SetDelay(0.5f)
        .SetLoops(2, LoopType::Yoyo)
        .OnStepComplete([&] { ++steps; });
    StepSeconds(0.45, 0.05);
    EXPECT_FLOAT_EQ(v, 0.0f);
    StepSeconds(0.5, 0.05);
    EXPECT_NEAR(v, 0.9f, 0.11f);
    StepSeconds(0.25, 0.05);
    EXPECT_NEAR(v, 0.5f, 0.11f) << "on its way back";
    StepSeconds(0.5, 0.05);
    EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_EQ(steps, 2);
}

TEST_F(TweenTest, IncrementalLoopsAndRelative) {
    float v = 2;
    // The end value 1 is an offset from the starting 2, and each loop begins where the last one
    // ended: 2 to 3, 3 to 4, 4 to 5.
    auto tw = Tweens::To<float>([&] { return v; }, [&](const float& x) { v = x; }, 1.0f, 0.1f)
                  .SetEase(Ease::Linear)
                  .SetRelative()
                  .SetLoops(3, LoopType::Incremental);
    StepSeconds(0.5, 0.05);
    EXPECT_FLOAT_EQ(v, 5.0f);
}

TEST_F(TweenTest, KilledWithItsTargetAndByTarget) {
    GameObject* go = GameObject::Create("A");
    Transform* t = go->transform();
    auto tw = DOScale(t, 3.0f, 1.0f);
    EXPECT_TRUE(Tweens::IsTweening(t));
    Object::Destroy(go);
    Step();
    Step();
    EXPECT_FALSE(tw.IsActive()) << "a tween dies with its target instead of writing into it";

    GameObject* b = GameObject::Create("B");
    int kills = 0;
    DOMoveY(b->transform(), 4.0f, 1.0f).OnKill([&] { ++kills; });
    EXPECT_EQ(Tweens::Kill(b->transform(), true), 1);
    EXPECT_FLOAT_EQ(b->transform()->position().y, 4.0f) << "kill with complete jumps to the end";
    EXPECT_EQ(kills, 1);

    GameObject* owner = GameObject::Create("Owner");
    float v = 0;
    // This tween writes to a local float, so only the link ties its life to the owner object.
    auto linked = Tweens::To<float>([&] { return v; }, [&](const float& x) { v = x; }, 1.0f, 1.0f).SetLink(owner);
    Object::Destroy(owner);
    Step(2);
    EXPECT_FALSE(linked.IsActive());
}

// The lookups by target follow a target changed after the start, see paused and finished tweens as
// before, and act on a target's tweens in the order they were started.
TEST_F(TweenTest, LookupsByTargetFollowRetargetingAndKeepTheStartOrder) {
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B")->transform();
    std::vector<int> killed;
    // The order of starting is first, second, third. The retargeting below files second under b
    // before first, yet the kill must still report 1 before 2.
    Tween first = DOMoveX(b, 1.0f, 1.0f).OnKill([&] { killed.push_back(1); });
    Tween second = DOMoveY(a, 1.0f, 1.0f).OnKill([&] { killed.push_back(2); });
    Tween third = DOMoveZ(a, 1.0f, 1.0f).OnKill([&] { killed.push_back(3); });
    second.SetTarget(b);
    first.SetTarget(a);
    first.SetTarget(b);  // filed under a, then back under b, after the others
    EXPECT_FALSE(Tweens::IsTweening(nullptr));
    third.Pause();
    // A paused tween does not count as tweening unless the second argument asks for paused ones
    // too.
    EXPECT_FALSE(Tweens::IsTweening(a));
    EXPECT_TRUE(Tweens::IsTweening(a, true));
    EXPECT_EQ(Tweens::Kill(b), 2);
    EXPECT_EQ(killed, (std::vector<int>{1, 2}));
    EXPECT_EQ(Tweens::Kill(b), 0);
    third.Play();
    EXPECT_EQ(Tweens::Complete(a), 1);
    EXPECT_FLOAT_EQ(a->position().z, 1.0f);
    EXPECT_FALSE(Tweens::IsTweening(a, true));
    Step();
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // A tween started later on the same target is found again.
    DOScale(a, 2.0f, 1.0f);
    EXPECT_TRUE(Tweens::IsTweening(a));
}

TEST_F(TweenTest, SequenceAppendJoinInsertAndCallbacks) {
    Transform* t = GameObject::Create("A")->transform();
    std::vector<std::string> calls;
    Sequence s = Tweens::NewSequence();
    // Append starts at the current end and Join starts together with the tween appended before it,
    // so the move in x and the scale share 0 to 0.2 s. The "mid" callback falls at 0.2, the gap
    // lasts until 0.3 and the move in y until 0.5. InsertCallback takes an absolute time, so
    // "early" fires first although it is added last.
    s.Append(DOMoveX(t, 1.0f, 0.2f).SetEase(Ease::Linear))
        .Join(DOScale(t, 2.0f, 0.2f).SetEase(Ease::Linear))
        .AppendCallback([&] { calls.push_back("mid"); })
        .AppendInterval(0.1f)
        .Append(DOMoveY(t, 1.0f, 0.2f).SetEase(Ease::Linear))
        .InsertCallback(0.05f, [&] { calls.push_back("early"); });
    s.OnComplete([&] { calls.push_back("done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
    // 0.25 s lies inside the gap: the first two tweens have ended and the move in y has not begun.
    StepSeconds(0.25, 0.05);
    EXPECT_FLOAT_EQ(t->position().x, 1.0f);
    EXPECT_FLOAT_EQ(t->localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(t->position().y, 0.0f);
    StepSeconds(0.3, 0.05);
    EXPECT_FLOAT_EQ(t->position().y, 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "mid", "done"}));
}

TEST_F(TweenTest, SequenceDiesWithLinkedObject) {
    GameObject* go = GameObject::Create("A");
    Sequence s = Tweens::NewSequence();
    s.Append(DOMoveX(go->transform(), 1.0f, 1.0f)).SetLink(go);
    Step();
    Object::Destroy(go);
    Step(3);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, PunchAndShakeReturnToStart) {
    Transform* t = GameObject::Create("A")->transform();
    t->SetLocalScale({1, 1, 1});
    DOPunchScale(t, {0.5f, 0.5f, 0.5f}, 0.4f);
    StepSeconds(0.1, 0.02);
    EXPECT_NE(t->localScale().x, 1.0f);
    StepSeconds(0.4, 0.02);
    EXPECT_FLOAT_EQ(t->localScale().x, 1.0f);

    t->SetLocalPosition({3, 0, 0});
    DOShakePosition(t, 0.3f, {1, 1, 1});
    StepSeconds(0.1, 0.02);
    EXPECT_GT((t->localPosition() - Vector3(3, 0, 0)).magnitude(), 0.0f);
    StepSeconds(0.3, 0.02);
    // The comparison is exact: after its 0.3 s the shake must put back the starting position and
    // leave no remainder of its offsets.
    EXPECT_EQ(t->localPosition(), Vector3(3, 0, 0));
}

TEST_F(TweenTest, EaseNamesAndEndpoints) {
    EXPECT_EQ(AllEases().size(), 38u);
    int listed = 0;
    for (Ease e : AllEases()) {
        std::string_view n = EaseName(e);
        EXPECT_EQ(ParseEase(n), e);
        // Three of the 38 eases are skipped here, since the endpoint rule is checked only for the
        // 35 others; their names must still parse back.
        if (n.find("INTERNAL") != std::string_view::npos || n == "Unset") continue;
        ++listed;
        EXPECT_NEAR(EvaluateEase(e, 0.0f), 0.0f, 1e-5f) << n;
        EXPECT_NEAR(EvaluateEase(e, 1.0f), 1.0f, 1e-5f) << n;
    }
    EXPECT_EQ(listed, 35);
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f), 1.0f) << "overshoots";
    EXPECT_FALSE(ParseEase("Wobbly").has_value());
    // The flash curve swings back down between flashes.
    EXPECT_LT(EvaluateEase(Ease::Flash, 0.5f, 4.0f), 0.5f);
}

}  // namespace
