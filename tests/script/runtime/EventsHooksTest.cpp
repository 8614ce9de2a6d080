// Script events and hooks on a stepped scene, and function values that outlive their scripts.
#include "ScriptTestSupport.h"

#include "engine/core/GameObject.h"

namespace script::testing {
namespace {

using EventsHooksTest = ScriptTest;

// The events and globals of these tests live in the global context, where callbacks run.
std::string Global(const std::string& name) {
    LocalVariable* v = ScriptContext::GlobalContext()->GetVariable(name);
    return v ? TypeConversions::ToText(v->currentValue) : "<none>";
}

TEST_F(EventsHooksTest, EventCallbacks) {
    ScriptContext* g = ScriptContext::GlobalContext();
    Run("$ev = new ScriptEvent(); $log = \"\"; function a = (object x) => $log = $log + \"a\" + x; "
        "$ev.AddCallback(a); $ev.AddCallback(a); $ev.Call(1); $ev.RemoveCallback(a); $ev.Call(2);",
        g);
    EXPECT_EQ(Global("$log"), "a1a1a2");

    // A callback that changes the list while the event fires: the firing in progress calls the list as it
    // was when it began.
    EXPECT_EQ(
        Run("$ev2 = new ScriptEvent(); $log = \"\"; function late = (object x) => $log = $log + \"L\";"
            "function first = (object x) => { $log = $log + \"F\"; $ev2.AddCallback(late); $ev2.RemoveCallback(first); "
            "};"
            "$ev2.AddCallback(first); $ev2.Call(0); Console.WriteLine($log); $ev2.Call(0); Console.WriteLine($log);",
            g),
        "F\nFL");

    // A failing callback is logged; the next still runs. An event without callbacks does nothing.
    log().Clear();
    EXPECT_EQ(Run("$ev3 = new ScriptEvent(); $ev3.Call(1); $log = \"\"; $ev3.AddCallback((object x) => 1 / 0); "
                  "$ev3.AddCallback((object x) => $log = \"second\"); $ev3.Call(1); Console.WriteLine($log);",
                  g),
              "second");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Exception, "divide by zero"));

    // Callbacks run in the global context even when the script that added them ran in another one.
    ScriptContext other;
    Run("$seen = \"global\";", g);
    Run("$seen = \"other\"; $ev4 = new ScriptEvent(); $ev4.AddCallback((object x) => Console.WriteLine($seen)); "
        "$ev4.Call(0);",
        &other);
    EXPECT_EQ(_out.str(), "global\n");
}

TEST_F(EventsHooksTest, FunctionValuesOutliveTheirScript) {
    ScriptEvent event;
    {
        auto s = std::make_unique<Script>(
            "$kept = (int x) => x * 3; $counter = 0; void bump(object o) { $counter = $counter + 1; }");
        s->Run(ScriptContext::GlobalContext());
        Script add("$bumpFn = bump;");
        add.Run(ScriptContext::GlobalContext());
        event.AddCallback(ScriptContext::GlobalContext()->GetVariable("$bumpFn")->currentValue);
    }  // both scripts and their trees are gone; the functions stay with the values that hold them
    Value none;
    event.Call(std::span<const Value>(&none, 1));
    event.Call(std::span<const Value>(&none, 1));
    EXPECT_EQ(Global("$counter"), "2");
    EXPECT_EQ(Run("Console.WriteLine($kept(5));", ScriptContext::GlobalContext()), "15");
}

TEST_F(EventsHooksTest, UpdateHookStopsWhenItsObjectIsDestroyed) {
    engine::GameObject* mover = engine::GameObject::Create("Mover");
    Run("$ticks = 0; ScriptHook.AddHook(Mover, \"Update\", (GameObject go) => { $ticks = $ticks + 1; "
        "go.transform.position = go.transform.position + new Vector3(1, 0, 0); });",
        ScriptContext::GlobalContext());
    Step(3);
    EXPECT_EQ(Global("$ticks"), "3");
    EXPECT_FLOAT_EQ(mover->transform()->position().x, 3.0f);
    engine::Object::DestroyImmediate(mover);
    Step(3);
    EXPECT_EQ(Global("$ticks"), "3");
}

TEST_F(EventsHooksTest, EnableDisableAndDestroyHooks) {
    engine::GameObject* box = engine::GameObject::Create("Box");
    engine::GameObject* child = engine::GameObject::Create("Kid", box->transform());
    engine::GameObject* sleeper = engine::GameObject::Create("Sleeper", box->transform());
    sleeper->SetActive(false);
    ScriptContext* g = ScriptContext::GlobalContext();
    // The first firing of a new OnEnable hook on an active object comes before its callback is listed.
    Run("$events = \"\"; ScriptHook.AddHook(Box, \"OnEnable\", (GameObject o) => $events = $events + \"E\");"
        "ScriptHook.AddHook(Box, \"OnDisable\", (GameObject o) => $events = $events + \"D\");",
        g);
    EXPECT_EQ(Global("$events"), "");
    box->SetActive(false);
    box->SetActive(true);
    EXPECT_EQ(Global("$events"), "DE");
    // Clearing an OnDisable hook fires it once as it goes.
    Run("ScriptHook.ClearHook(Box, \"OnDisable\");", g);
    EXPECT_EQ(Global("$events"), "DED");
    box->SetActive(false);
    box->SetActive(true);
    EXPECT_EQ(Global("$events"), "DEDE");

    // ClearHooks with recursion takes the hooks of active descendants and leaves the inactive ones'.
    Run("function none = (GameObject o) => 0; ScriptHook.AddHook(@Box/Kid, \"Update\", none);", g);
    ScriptHook::AddHook(sleeper, "Update", g->GetVariable("none")->currentValue);
    Run("ScriptHook.ClearHooks(Box, true);", g);
    auto hooks = [](engine::GameObject* go) {
        int n = 0;
        for (auto& c : go->components()) n += dynamic_cast<ScriptHook*>(c.get()) != nullptr;
        return n;
    };
    EXPECT_EQ(hooks(box), 0);
    EXPECT_EQ(hooks(child), 0);
    EXPECT_EQ(hooks(sleeper), 1);

    EXPECT_EQ(Run("ScriptHook.AddHook(Box, \"OnFly\", none);", g).find("ERROR: Method call failed"), 0u);
    EXPECT_NE(Run("ScriptHook.AddHook(Box, \"OnFly\", none);", g).find("Invalid Hook eventName OnFly"),
              std::string::npos);

    // An OnDestroy hook fires when its object goes.
    Run("$gone = \"\"; ScriptHook.SetHook(Box, \"OnDestroy\", (GameObject o) => $gone = o.name);", g);
    engine::Object::DestroyImmediate(box);
    EXPECT_EQ(Global("$gone"), "Box");
}

TEST_F(EventsHooksTest, AHookMayDestroyItsOwnObject) {
    engine::GameObject::Create("Doomed");
    Run("$runs = 0; ScriptHook.AddHook(Doomed, \"Update\", (GameObject go) => { $runs = $runs + 1; "
        "GameObject.DestroyImmediate(go); });"
        "ScriptHook.AddHook(Doomed, \"OnDestroy\", (GameObject go) => $runs = $runs + 10);",
        ScriptContext::GlobalContext());
    Step(3);
    EXPECT_EQ(Global("$runs"), "11");
}

TEST_F(EventsHooksTest, FixedUpdateHookRunsOncePerFixedStep) {
    // Fixed steps are 0.02 s of game time, run before the frame's Update, however long the frames are.
    engine::GameObject* body = engine::GameObject::Create("Body");
    Run("$fixed = 0; ScriptHook.AddHook(Body, \"FixedUpdate\", (GameObject go) => { $fixed = $fixed + 1; "
        "go.transform.position = go.transform.position + new Vector3(0, 1, 0); });",
        ScriptContext::GlobalContext());
    Step(4, 0.05);
    EXPECT_EQ(Global("$fixed"), "10");
    EXPECT_FLOAT_EQ(body->transform()->position().y, 10.0f);
    Step(3, 0.005);
    EXPECT_EQ(Global("$fixed"), "10");
    Step(1, 0.005);
    EXPECT_EQ(Global("$fixed"), "11");
    // A callback that never ends is stopped in every fixed step with one logged error; the others go on.
    engine::GameObject::Create("Spinner");
    Run("ScriptHook.AddHook(Spinner, \"FixedUpdate\", (GameObject go) => { while (true) { } });",
        ScriptContext::GlobalContext());
    ScriptLimits::SetStepBudget(10000);
    log().Clear();
    Step(1, 0.04);
    EXPECT_EQ(Global("$fixed"), "13");
    EXPECT_EQ(log().Count(engine::LogLevel::Exception), 2u);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Exception, "more than 10000 steps"));
    engine::Object::DestroyImmediate(body);
    Step(4, 0.05);
    EXPECT_EQ(Global("$fixed"), "13");
}

}  // namespace
}  // namespace script::testing
