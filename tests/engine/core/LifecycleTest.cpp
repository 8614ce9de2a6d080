/*
 * Pins down when hooks are called and how objects live and die, mostly by recording the calls in
 * one list and comparing it with the exact order expected. The list is shared by the whole
 * program, so the fixture empties it before each test and the tests empty it again between stages.
 * Adding a component, switching an object on or off and destroying it immediately show up in the
 * list at once, while starts, updates and deferred destruction need a frame to be stepped. The
 * remaining tests check handles, cloning, lookups, parenting, phase handlers, layers and the list
 * of watched transforms in the same build, step and compare manner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/time/Time.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

std::vector<std::string> g_events;

// Records every hook it receives as "<name>.<Hook>".
class Probe : public Component {
public:
    ENGINE_COMPONENT(Probe)
    std::string label = "probe";
    // These two give the cloning test references to follow, one to an object and one to a
    // component.
    Ref<GameObject> other;
    Ref<Probe> peer;
    // Runs inside Update, after the event is recorded, so whatever it triggers is listed behind
    // this probe's ".Update".
    std::function<void(Probe&)> onUpdate;

    void Awake() override { g_events.push_back(label + ".Awake"); }
    void OnEnable() override { g_events.push_back(label + ".OnEnable"); }
    void Start() override { g_events.push_back(label + ".Start"); }
    void Update() override {
        g_events.push_back(label + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { g_events.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_events.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(label + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { g_events.push_back(label + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { g_events.push_back(label + ".Quit"); }
};

// Has no per-frame hooks at all: the loop must stop calling it.
class Quiet : public Component {
public:
    ENGINE_COMPONENT(Quiet)
};

class Counter : public Component {
public:
    ENGINE_COMPONENT(Counter)
    int updates = 0, fixed = 0;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixed; }
};

// The label is set after AddComponent returns. On an active object Awake and OnEnable have already
// been recorded as "probe."; on an inactive one they come later and carry the given label.
Probe* AddProbe(GameObject* go, const std::string& label) {
    auto* p = go->AddComponent<Probe>();
    p->label = label;
    return p;
}

class CoreTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Cleared last, so anything recorded during the base class's setup is dropped too.
        g_events.clear();
    }
};

TEST_F(CoreTest, HooksRunInFrameOrderAndStartPrecedesFirstUpdate) {
    GameObject* go = GameObject::Create("A");
    // Awake and OnEnable run as the component is added (the label is set after Awake, so the first
    // two events carry the default label).
    auto* p = go->AddComponent<Probe>();
    p->label = "a";
    EXPECT_EQ(g_events, (std::vector<std::string>{"probe.Awake", "probe.OnEnable"}));
    g_events.clear();
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    g_events.clear();
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
    g_events.clear();
    Object::Destroy(go);
    // Destroy only marks the object here; the hooks follow in the next Step.
    EXPECT_TRUE(go->IsDestroyRequested());
    Step();
    // Destruction is deferred to the end of the frame: the object still updates in that frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(CoreTest, ActivationCascadesThroughChildrenAndAwakeRunsOnce) {
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child", root->transform());
    GameObject* grandchild = GameObject::Create("Grandchild", child->transform());
    // Switched off before the probes are added, so that their Awake has to wait for activation.
    root->SetActive(false);
    AddProbe(child, "c");
    AddProbe(grandchild, "g");
    EXPECT_TRUE(g_events.empty()) << "no hooks on an inactive hierarchy";
    EXPECT_FALSE(grandchild->activeInHierarchy());
    // The object's own flag is untouched; it is inactive because an ancestor is.
    EXPECT_TRUE(grandchild->activeSelf());

    root->SetActive(true);
    // Parent before child, and each component gets both hooks before the next one gets any.
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.Awake", "c.OnEnable", "g.Awake", "g.OnEnable"}));
    g_events.clear();

    root->SetActive(false);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.OnDisable", "g.OnDisable"}));
    g_events.clear();

    // A child switched off stays off when its parent comes back.
    grandchild->SetActive(false);
    root->SetActive(true);
    // No "c.Awake" this time, as it ran on the first activation, and nothing from the grandchild.
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.OnEnable"}));
    EXPECT_FALSE(grandchild->activeInHierarchy());
}

TEST_F(CoreTest, DisabledComponentGetsNoUpdateButKeepsItsObject) {
    GameObject* go = GameObject::Create("A");
    auto* c = go->AddComponent<Counter>();
    Step(2);
    EXPECT_EQ(c->updates, 2);
    // Takes the component out of updates while its object stays active.
    c->SetEnabled(false);
    Step(2);
    EXPECT_EQ(c->updates, 2);
    c->SetEnabled(true);
    Step();
    EXPECT_EQ(c->updates, 3);
}

TEST_F(CoreTest, ComponentsWithoutUpdateLeaveTheUpdateList) {
    for (int i = 0; i < 10; ++i) GameObject::Create("Q")->AddComponent<Quiet>();
    GameObject::Create("C")->AddComponent<Counter>();
    Step(2);
    // Eleven components were added, but the ten Quiet ones have no Update to call, which leaves
    // the Counter.
    EXPECT_EQ(scene().updateCount(), 1u);
}

TEST_F(CoreTest, ObjectsCreatedAndDestroyedDuringUpdate) {
    GameObject* spawner = GameObject::Create("Spawner");
    auto* p = AddProbe(spawner, "s");
    // Drops the spawner's own Awake and OnEnable, so the list below begins with its Start.
    g_events.clear();
    Ref<GameObject> spawned;
    // The first frame creates the object and the second destroys it; `spawned` tells the two
    // apart.
    p->onUpdate = [&](Probe&) {
        if (!spawned) {
            GameObject* go = GameObject::Create("Spawned");
            AddProbe(go, "n");
            spawned = go;
        } else {
            Object::Destroy(spawned.get());
        }
    };
    Step();
    // The new object woke at once but starts only in the next frame, before its first update.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"s.Start", "s.Update", "probe.Awake", "probe.OnEnable", "s.LateUpdate"}));
    g_events.clear();
    Step();
    // Waiting starts run ahead of all updates, so "n.Start" precedes "s.Update" although the
    // spawner is older. The object is then marked for destruction in "s.Update" and still gets its
    // update and late update in that frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"n.Start", "s.Update", "n.Update", "s.LateUpdate", "n.LateUpdate",
                                                  "n.OnDisable", "n.OnDestroy"}));
    EXPECT_FALSE(spawned);
}

TEST_F(CoreTest, DestroyImmediateDuringUpdateSkipsTheVictim) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    auto* pa = AddProbe(a, "a");
    AddProbe(b, "b");
    // Gets both Start calls out of the way, leaving the next frame with updates alone.
    Step();
    g_events.clear();
    // The victim's OnDisable and OnDestroy run inside a's Update, before the call returns. It was
    // due later in the same pass and gets neither Update nor LateUpdate.
    pa->onUpdate = [&](Probe&) { Object::DestroyImmediate(b); };
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Update", "b.OnDisable", "b.OnDestroy", "a.LateUpdate"}));
}

TEST_F(CoreTest, HandlesReadNullAfterDestruction) {
    GameObject* go = GameObject::Create("A");
    GameObject* child = GameObject::Create("Child", go->transform());
    auto* c = child->AddComponent<Counter>();
    Ref<GameObject> rgo(go), rchild(child);
    Ref<Counter> rc(c);
    // A handle converts to one of the base type and follows the same component, so it must read
    // null with the others.
    Ref<Component> asBase = rc;
    Object::Destroy(go);
    EXPECT_TRUE(rgo) << "still alive until the end of the frame";
    Step();
    EXPECT_FALSE(rgo);
    // The child was never destroyed by name; it goes with its parent, and its component with it.
    EXPECT_FALSE(rchild);
    EXPECT_FALSE(rc);
    EXPECT_EQ(asBase.get(), nullptr);
}

TEST_F(CoreTest, DelayedDestroyFollowsScaledTime) {
    GameObject* go = GameObject::Create("A");
    Ref<GameObject> r(go);
    Object::Destroy(go, 0.5f);
    // 0.4 s of the 0.5 s delay has passed. The second at time scale 0 adds nothing, and the last
    // 0.2 s brings the total to 0.6 s.
    StepSeconds(0.4);
    EXPECT_TRUE(r);
    Time::SetTimeScale(0.0f);
    StepSeconds(1.0);
    EXPECT_TRUE(r) << "no scaled time passes while the time scale is 0";
    Time::SetTimeScale(1.0f);
    StepSeconds(0.2);
    EXPECT_FALSE(r);
}

TEST_F(CoreTest, InstantiateCopiesTheTreeAndRemapsInnerReferences) {
    GameObject* outside = GameObject::Create("Outside");
    GameObject* tmpl = GameObject::Create("Crate");
    tmpl->SetTag("Prop");
    tmpl->SetLayer(8);
    GameObject* lid = GameObject::Create("Lid", tmpl->transform());
    lid->transform()->SetLocalPosition({0, 1, 0});
    auto* pa = AddProbe(tmpl, "t");
    auto* pb = AddProbe(lid, "l");
    pa->other = lid;      // inside: remapped
    pa->peer = pb;        // inside: remapped
    pb->other = outside;  // outside: kept
    g_events.clear();

    // The position applies to the root of the copy. The lid keeps its local offset of (0, 1, 0)
    // and so lands at (10, 1, 0) in the world.
    GameObject* copy = GameObject::Instantiate(tmpl, Vector3(10, 0, 0), Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Crate(Clone)");
    EXPECT_EQ(copy->tag(), "Prop");
    EXPECT_EQ(copy->layer(), 8);
    ASSERT_EQ(copy->transform()->childCount(), 1);
    GameObject* copyLid = copy->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(copyLid->name(), "Lid");
    EXPECT_FLOAT_EQ(copyLid->transform()->position().x, 10.0f);
    EXPECT_FLOAT_EQ(copyLid->transform()->position().y, 1.0f);

    auto* ca = copy->GetComponent<Probe>();
    auto* cb = copyLid->GetComponent<Probe>();
    EXPECT_EQ(ca->other.get(), copyLid);
    EXPECT_EQ(ca->peer.get(), cb);
    EXPECT_EQ(cb->other.get(), outside);
    EXPECT_EQ(pa->other.get(), lid) << "the original is untouched";
    // Unlike after AddProbe, Awake already sees the labels "t" and "l": the fields are copied
    // before the hooks run.
    EXPECT_EQ(g_events, (std::vector<std::string>{"t.Awake", "t.OnEnable", "l.Awake", "l.OnEnable"}));

    // A component original gives the matching component of the copy.
    Probe* lidProbe = GameObject::Instantiate(pb);
    EXPECT_EQ(lidProbe->gameObject()->name(), "Lid(Clone)");
}

TEST_F(CoreTest, TemplateSceneObjectsGetNoHooksUntilInstantiated) {
    // The parent is null, so the scene argument decides where the object lives, and in the
    // template scene it stays dormant.
    GameObject* tmpl = GameObject::Create("Template", nullptr, &SceneManager::TemplateScene());
    AddProbe(tmpl, "t");
    Step();
    EXPECT_TRUE(g_events.empty());
    // The copy is outside the template scene, so it wakes at once and starts in the next Step. The
    // template adds nothing to the list.
    GameObject::Instantiate(tmpl);
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"t.Awake", "t.OnEnable", "t.Start", "t.Update", "t.LateUpdate"}));
}

TEST_F(CoreTest, LookupsFollowHierarchyOrder) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B", a->transform());
    GameObject* c = GameObject::Create("C", b->transform());
    // A second "B", this time a root. Both B's match by name, which makes the search order
    // visible.
    GameObject* d = GameObject::Create("B");
    c->SetTag("Leader");
    d->SetTag("Leader");
    c->AddComponent<Counter>();
    d->AddComponent<Counter>();

    // The search goes down into A's children before it reaches the next root, so the nested B wins
    // over the root B.
    EXPECT_EQ(GameObject::Find("B"), b);
    EXPECT_EQ(GameObject::Find("A/B/C"), c);
    EXPECT_EQ(GameObject::Find("A/X"), nullptr);
    // Relative to a, so the path leaves out "A"; the global lookup above needs the full path.
    EXPECT_EQ(a->transform()->Find("B/C"), c->transform());
    EXPECT_EQ(GameObject::FindWithTag("Leader"), c);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Leader"), (std::vector<GameObject*>{c, d}));
    EXPECT_EQ(a->GetComponentInChildren<Counter>()->gameObject(), c);
    // The search starts at the object itself and not at its parent.
    EXPECT_EQ(c->GetComponentInParent<Transform>(), c->transform());
    EXPECT_EQ(GameObject::FindObjectsOfType<Counter>().size(), 2u);
    EXPECT_EQ(GameObject::FindObjectOfTypeName("Counter")->gameObject(), c);

    // Hides c as well, since lookups skip what is inactive in the hierarchy unless asked to
    // include it with true.
    b->SetActive(false);
    EXPECT_EQ(GameObject::Find("C"), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Counter>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Counter>(true)->gameObject(), c);
    EXPECT_EQ(GameObject::FindObjectsOfType<Counter>(true).size(), 2u);
    EXPECT_EQ(c->path(), "A/B/C");
}

TEST_F(CoreTest, ReparentingKeepsWorldPlacementAndRefusesCycles) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    a->transform()->SetPosition({5, 0, 0});
    a->transform()->SetLocalScale({2, 2, 2});
    b->transform()->SetPosition({1, 2, 3});
    // Keeps the world placement by default, so the local values are recomputed: x is (1 - 5) / 2 =
    // -2, and a local scale of 0.5 under a parent scale of 2 gives 1.
    b->transform()->SetParent(a->transform());
    EXPECT_NEAR(b->transform()->position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(b->transform()->localPosition().x, -2.0f, 1e-5f);
    EXPECT_NEAR(b->transform()->lossyScale().x, 1.0f, 1e-5f);
    // Would make a the child of its own child. The call is refused with an error and a stays a
    // root.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "descendant"));
    b->transform()->SetAsFirstSibling();
    // With false the local values are kept instead, so the local x of -2 becomes the world x once
    // there is no parent.
    b->transform()->SetParent(nullptr, false);
    EXPECT_NEAR(b->transform()->position().x, -2.0f, 1e-5f);
}

TEST_F(CoreTest, SceneReloadRebuildsFromItsBuilderAndRunsHooks) {
    int builds = 0;
    SceneManager::RegisterScene("Farm", [&](Scene&) {
        ++builds;
        AddProbe(GameObject::Create("Manager"), "m");
    });
    // Builds at once, without a Step, so this is build 1 and the deferred load below is build 2.
    ASSERT_TRUE(SceneManager::LoadSceneImmediate("Farm"));
    Step();
    g_events.clear();
    SceneManager::LoadScene("Farm");
    Step();
    EXPECT_EQ(builds, 2);
    // Old objects are destroyed with their hooks at the end of the frame, then the scene is rebuilt.
    EXPECT_EQ(g_events, (std::vector<std::string>{"m.Update", "m.LateUpdate", "m.OnDisable", "m.OnDestroy",
                                                  "probe.Awake", "probe.OnEnable"}));
    // A name that was never registered is reported by the call itself, with no Step needed.
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Nowhere"));
}

TEST_F(CoreTest, PauseAndQuitReachEnabledComponents) {
    AddProbe(GameObject::Create("A"), "a");
    GameObject* off = GameObject::Create("B");
    AddProbe(off, "b");
    off->SetActive(false);
    g_events.clear();
    Engine::SendApplicationPause(true);
    Engine::SendApplicationPause(false);
    Engine::SendApplicationQuit();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Pause", "a.Resume", "a.Quit"}));
}

TEST_F(CoreTest, FixedStepsFollowScaledTime) {
    auto* c = GameObject::Create("A")->AddComponent<Counter>();
    Step(1, 0.1);  // 5 fixed steps of 0.02
    EXPECT_EQ(c->fixed, 5);
    Time::SetTimeScale(0.0f);
    // Ten frames of 0.1 s would bring 50 more fixed steps, but at time scale 0 none of that time
    // counts.
    Step(10, 0.1);
    EXPECT_EQ(c->fixed, 5);
}

TEST_F(CoreTest, ExceptionsInHooksAreLoggedAndTheFrameGoesOn) {
    GameObject* go = GameObject::Create("A");
    auto* p = AddProbe(go, "a");
    // On an object created after the throwing one, and expected to be updated in both frames
    // regardless.
    auto* c = GameObject::Create("B")->AddComponent<Counter>();
    p->onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
    Step(2);
    EXPECT_EQ(c->updates, 2);
    EXPECT_TRUE(log().Contains(LogLevel::Exception, "boom"));
}

TEST_F(CoreTest, PhaseHandlersChangedDuringAPass) {
    std::vector<std::string> calls;
    // Declared before the handlers because the first one reads them when it runs, by which time
    // `second` has been assigned.
    int second = 0, added = 0;
    int first = Engine::AddPhaseHandler(FramePhase::EndOfFrame, [&] {
        calls.push_back("first");
        Engine::RemovePhaseHandler(second);  // removed later in the same pass: it must not run
        // A nonzero id doubles as the flag that the handler was added, so the second pass does not
        // add another.
        if (!added)
            added = Engine::AddPhaseHandler(
                FramePhase::EndOfFrame, [&] { calls.push_back("added"); }, -1);
    });
    second = Engine::AddPhaseHandler(
        FramePhase::EndOfFrame, [&] { calls.push_back("second"); }, 1);
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"added", "first"}))
        << "an added handler runs from the next pass, in order";
    // The handlers hold references to locals of this test, so they must be gone before it returns.
    Engine::RemovePhaseHandler(first);
    Engine::RemovePhaseHandler(added);
}

TEST_F(CoreTest, LayerNames) {
    EXPECT_EQ(LayerMask::NameToLayer("Ground"), 8);
    EXPECT_EQ(LayerMask::LayerToName(14), "Character");
    // A mask has one bit per layer number, here bits 8 and 11: 256 + 2048 = 2304.
    EXPECT_EQ(LayerMask::GetMask({"Ground", "Animal"}), (1u << 8) | (1u << 11));
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
}

}  // namespace

namespace {

TEST_F(CoreTest, WatchedTransformsAreListedOnceWhenThemselvesOrAnAncestorChange) {
    Transform* root = GameObject::Create("Root")->transform();
    Transform* mid = GameObject::Create("Mid", root)->transform();
    Transform* leaf = GameObject::Create("Leaf", mid)->transform();
    Transform* other = GameObject::Create("Other")->transform();
    std::vector<Transform*> changed;
    // Fetches the pending changes and drops the null entries, which stand for transforms that were
    // unwatched or destroyed after being listed. It returns a copy, so the results stay
    // independent of `changed`.
    auto take = [&] {
        Transform::TakeWatchedChanges(changed);
        std::erase(changed, nullptr);
        return changed;
    };
    // Starts from an empty list, whatever the setup above has put there.
    take();
    // Any key but -1 is used here to watch a transform; -1 turns watching off again.
    leaf->SetWatchKey(7);
    EXPECT_EQ(take(), std::vector<Transform*>{leaf});  // listed at once: its reader has not seen it yet
    other->SetPosition({1, 0, 0});                     // not watched
    EXPECT_FALSE(Transform::HasWatchedChanges());

    // Moves of the ancestors, twice before the reader looks, list the leaf once.
    root->SetPosition({0, 1, 0});
    root->SetPosition({0, 2, 0});
    mid->SetLocalPosition({1, 0, 0});
    EXPECT_EQ(take(), std::vector<Transform*>{leaf});
    // The leaf itself never moved: y = 2 comes from the root's last position and x = 1 from mid.
    EXPECT_EQ(leaf->position(), Vector3(1, 2, 0));
    // Taking the list read the leaf, so the next change above it reaches it again.
    root->SetPosition({0, 3, 0});
    EXPECT_EQ(take(), std::vector<Transform*>{leaf});

    // Unwatched or destroyed since it was listed: the entry reads null.
    leaf->SetLocalScale({2, 2, 2});
    leaf->SetWatchKey(-1);
    EXPECT_TRUE(take().empty());
    leaf->SetWatchKey(3);
    // Setting the key listed the leaf again. Taking that entry means the next one comes from the
    // root's move.
    take();
    root->SetPosition(Vector3::zero());
    // Destroyed while its entry is pending, so the list must not hand out the old pointer.
    Object::DestroyImmediate(leaf->gameObject());
    EXPECT_TRUE(take().empty());

    // A copy is a transform of its own: not watched.
    mid->SetWatchKey(1);
    take();
    GameObject* copy = GameObject::Instantiate(mid->gameObject());
    // The original has key 1 by now; the copy starts with the unwatched value.
    EXPECT_EQ(copy->transform()->watchKey(), -1);
    copy->transform()->SetPosition({5, 5, 5});
    EXPECT_TRUE(take().empty());
}

}  // namespace
