/*
 * Drives the console from typed lines to calls on a live component and checks the replies. The
 * component registers its commands as it wakes and withdraws them as it is destroyed, so adding it
 * to an object is enough to fill the command table. A line takes one of two routes: executed
 * directly, with the reply returned as a string, or queued, to run while a frame is stepped and
 * report through a callback. Both routes refuse to run anything until the console is enabled, and
 * the fixture resets the console around each test.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

enum class Feel : int32_t { None, Light, Heavy };
// These strings are what a user types and reads: "Heavy" converts to Feel::Heavy, and the type
// name appears in usage replies as "ConsoleTest.Feel kind".
const auto FEEL = reflect::Enum<Feel>("ConsoleTest.Feel")
                      .Value("None", Feel::None)
                      .Value("Light", Feel::Light)
                      .Value("Heavy", Feel::Heavy);

class Farm : public Component {
public:
    ENGINE_COMPONENT(Farm)
    int32_t hc = 0;
    double money = 0;
    std::string pet;
    Feel feel = Feel::None;
    bool hidden = false;

    void Awake() override {
        // The first argument is the owner that OnDestroy later passes to UnregisterAll. Parameter
        // names show up in usage replies, as in "AddHC(int amount)".
        Console::Register(this, "AddHC", &Farm::AddHC).Params({"amount"});
        // One default for two parameters belongs to the last one, so "SetCurrency 2" runs with
        // exponent 0 and gives 2 * 10^0 = 2.
        Console::Register(this, "SetCurrency", &Farm::SetCurrency).Params({"amount", "exponent"}).Defaults(uint32_t{0});
        Console::Register(this, "SetPet", &Farm::SetPet).Params({"ID"});
        Console::Register(this, "TriggerHaptics", [this](Feel f) { feel = f; }).Params({"kind"});
        Console::Register(this, "HideUI", [this](bool hide) {
            hidden = hide;
            return hide ? "hidden" : "shown";
        }).Params({"hide"});
        // The return type is spelled out because a body that only throws would otherwise be
        // deduced as void.
        Console::Register(this, "Fail", [](int32_t) -> int32_t { throw std::runtime_error("no barn"); });
    }
    // The commands call into this object through `this`, so they have to go when it does.
    void OnDestroy() override { Console::UnregisterAll(this); }

    void AddHC(int32_t amount) { hc += amount; }
    void SetCurrency(int32_t amount, uint32_t exponent) { money = amount * std::pow(10.0, exponent); }
    void SetPet(const std::string& id) { pet = id; }
};

}  // namespace

class ConsoleTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Has to come before the Farm is added, since AddComponent runs Awake and that fills the
        // command table.
        Console::Reset();
        farm = GameObject::Create("Farm")->AddComponent<Farm>();
    }
    void TearDown() override {
        Console::Reset();
        EngineFixture::TearDown();
    }
    Farm* farm = nullptr;
};

TEST_F(ConsoleTest, NothingRunsUntilEnabled) {
    EXPECT_NE(Console::Execute("AddHC 5").find("not enabled"), std::string::npos);
    EXPECT_EQ(farm->hc, 0);
    bool refused = false;
    // A refused line still reports back, with ok false, so a caller waiting on the callback is not
    // left hanging.
    Console::QueueExec("AddHC 5", [&](const std::string&, const std::string&, bool ok) { refused = !ok; });
    Step(1);
    EXPECT_EQ(farm->hc, 0);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "--exec needs --console"));
    EXPECT_TRUE(refused);
}

TEST_F(ConsoleTest, QueuedLinesReportWhatBecameOfThem) {
    Console::Enable();
    struct Case {
        const char* line;
        bool ok;
        const char* result;
    };
    // Failures sit between and after the successes: a bad line must not stop those queued behind
    // it. Only the first case adds to hc, hence the 5 at the end.
    const Case cases[] = {
        {"AddHC 5", true, ""},
        {"HideUI true", true, "hidden"},
        {"NoSuchCommand 1", false, "Unknown command: NoSuchCommand (help lists the commands)"},
        {"AddHC many", false, "Usage: AddHC(int amount) (amount: \"many\" is not a int)"},
        {"Fail 1", false, "Error: no barn"},
        {"SetPet \"open", false, "Error: unterminated quote"},
    };
    std::vector<std::tuple<std::string, std::string, bool>> reports;
    for (const Case& c : cases)
        Console::QueueExec(c.line, [&](const std::string& line, const std::string& result, bool ok) {
            reports.emplace_back(line, result, ok);
        });
    Step(1);
    // Stops the test on a mismatch, because the loop below uses the report index to read `cases`.
    ASSERT_EQ(reports.size(), std::size(cases));
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(std::get<0>(reports[i]), cases[i].line);
        EXPECT_EQ(std::get<1>(reports[i]), cases[i].result);
        EXPECT_EQ(std::get<2>(reports[i]), cases[i].ok);
    }
    EXPECT_EQ(farm->hc, 5);
}

TEST_F(ConsoleTest, ExecLinesRunAtTheEndOfTheFirstFrame) {
    Console::Enable();
    Console::QueueExec("AddHC 5");
    Console::QueueExec("SetPet \"Golden Dog\"");
    // Queuing alone runs nothing; the line waits for the frame.
    EXPECT_EQ(farm->hc, 0);
    Step(1);
    EXPECT_EQ(farm->hc, 5);
    EXPECT_EQ(farm->pet, "Golden Dog");
    EXPECT_TRUE(log().Contains(LogLevel::Message, "Console> AddHC 5"));
    Step(1);
    EXPECT_EQ(farm->hc, 5);  // each line runs once
}

TEST_F(ConsoleTest, ArgumentsAreConvertedToTheCommandsTypes) {
    Console::Enable();
    // A command that returns void replies with an empty string.
    EXPECT_EQ(Console::Execute("SetCurrency 15 3"), "");
    EXPECT_DOUBLE_EQ(farm->money, 15000);
    Console::Execute("SetCurrency 2");  // default exponent
    EXPECT_DOUBLE_EQ(farm->money, 2);
    Console::Execute("TriggerHaptics Heavy");
    EXPECT_EQ(farm->feel, Feel::Heavy);
    EXPECT_EQ(Console::Execute("HideUI true"), "hidden");
    EXPECT_TRUE(farm->hidden);
    // Command names match regardless of case, and "off" is accepted as false.
    EXPECT_EQ(Console::Execute("hideui off"), "shown");
    EXPECT_EQ(Console::Output().back(), "shown");
    // The console receives "a \"b\"" with its backslashes: inside quotes, an escaped quote is part
    // of the argument.
    EXPECT_EQ(Console::Execute("SetPet \"a \\\"b\\\"\""), "");
    EXPECT_EQ(farm->pet, "a \"b\"");
}

TEST_F(ConsoleTest, WrongArgumentsPrintTheSignature) {
    Console::Enable();
    struct Case {
        const char* line;
        const char* reply;
    };
    // 3000000000 is a valid number but exceeds the int maximum of 2147483647, so it fails in the
    // narrowing step and gets a different reason from "many", which is no number at all.
    const Case cases[] = {
        {"AddHC", "Usage: AddHC(int amount) (0 arguments given)"},
        {"AddHC 1 2", "Usage: AddHC(int amount) (2 arguments given)"},
        {"AddHC many", "Usage: AddHC(int amount) (amount: \"many\" is not a int)"},
        {"AddHC 3000000000", "Usage: AddHC(int amount) (Cannot convert long to int)"},
        {"SetCurrency 1 -2", "Usage: SetCurrency(int amount, uint exponent = 0) (exponent: \"-2\" is not a uint)"},
        {"TriggerHaptics Strong",
         "Usage: TriggerHaptics(ConsoleTest.Feel kind) (kind: \"Strong\" is not a ConsoleTest.Feel)"},
        {"SetPet \"open", "Error: unterminated quote"},
        {"Plant wheat", "Unknown command: Plant (help lists the commands)"},
        {"Fail 1", "Error: no barn"},
    };
    for (const Case& c : cases) EXPECT_EQ(Console::Execute(c.line), c.reply) << c.line;
    // Arguments are checked before the call, so none of the rejected AddHC lines changed the
    // amount.
    EXPECT_EQ(farm->hc, 0);
}

TEST_F(ConsoleTest, CommandsGoWithTheirOwner) {
    Console::Enable();
    auto commands = Console::Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "SetCurrency(int amount, uint exponent = 0)"),
              commands.end());
    EXPECT_NE(Console::Execute("help").find("AddHC(int amount)"), std::string::npos);
    // OnDestroy runs before this returns, so the commands are gone without a frame step. `farm`
    // must not be used after it.
    Object::DestroyImmediate(farm->gameObject());
    EXPECT_TRUE(Console::Commands().empty());
    EXPECT_EQ(Console::Execute("AddHC 1"), "Unknown command: AddHC (help lists the commands)");
}
