// Limits of a run, deep and broken scripts, and random token soup (in process and through farm-script).
#include "ScriptTestSupport.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace script::testing {
namespace {

using LimitsTest = ScriptTest;

TEST_F(LimitsTest, EndlessLoopsAndRecursionStopWithAScriptError) {
    ScriptLimits::SetStepBudget(100000);
    EXPECT_NE(Run("while (true) { }").find("more than 100000 steps"), std::string::npos);
    EXPECT_NE(Run("int n = 0; for (;;) { n++; }").find("more than 100000 steps"), std::string::npos);
    ScriptLimits::SetStepBudget(ScriptLimits::DEFAULT_STEP_BUDGET);
    EXPECT_NE(Run("int r(int n) { return r(n + 1); } r(0);").find("nested more than 256 calls deep"),
              std::string::npos);
    // An event callback that loops for ever stops too, and the game goes on.
    ScriptLimits::SetStepBudget(100000);
    log().Clear();
    EXPECT_EQ(Run("ScriptEvent e = new ScriptEvent(); e.AddCallback((object o) => { while (true) { } }); e.Call(0); "
                  "Console.WriteLine(\"on\");"),
              "on");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Exception, "more than 100000 steps"));
    EXPECT_EQ(Run("Console.WriteLine(1 + 1);"), "2");
}

TEST_F(LimitsTest, DeepScriptsFailToBuildWithoutCrashing) {
    std::string sum = "Console.WriteLine(1";
    for (int i = 0; i < 100000; ++i) sum += "+1";
    EXPECT_NE(Run(sum + ");").find("nests deeper than"), std::string::npos);
    // Nesting beyond the parser's limit is a syntax error; the text after it is not read.
    log().Clear();
    Run("Console.WriteLine(" + std::string(100000, '-') + "1);");
    Run("Console.WriteLine(" + std::string(100000, '(') + "1" + std::string(100000, ')') + ");");
    EXPECT_EQ(log().Count(engine::LogLevel::Warning) >= 2, true);
    // Shallow enough: fine.
    std::string ok = "Console.WriteLine(0";
    for (int i = 0; i < 300; ++i) ok += "+1";
    EXPECT_EQ(Run(ok + ");"), "300");
}

// The depth of call arguments counts as a list of its own: a sum as deep as the limit allows fails at the
// argument list's line, one less fails at the call's line.
TEST_F(LimitsTest, CallArgumentsNestWithTheirListsLine) {
    const std::pair<int, const char*> cases[] = {{398, "levels (line 2)"}, {399, "levels (line 3)"}};
    for (const auto& [terms, where] : cases) {
        std::string text = "function g = x => x;\nConsole.WriteLine(g(\n1";
        for (int i = 0; i < terms; ++i) text += "+1";
        std::string out = Run(text + "));");
        EXPECT_NE(out.find(std::string("nests deeper than 400 ") + where), std::string::npos) << terms << ": " << out;
    }
}

// Token soup: random sequences of the language's tokens.
std::string Soup(std::mt19937& rng, int length) {
    static const char* const TOKENS[] = {"int",        "x",
                                         "y",          "=",
                                         "+",          "-",
                                         "*",          "/",
                                         "%",          "(",
                                         ")",          "{",
                                         "}",          "[",
                                         "]",          ";",
                                         ",",          ".",
                                         "if",         "else",
                                         "while",      "for",
                                         "foreach",    "in",
                                         "switch",     "case",
                                         "default",    ":",
                                         "break",      "continue",
                                         "return",     "new",
                                         "List",       "<",
                                         ">",          "Vector3",
                                         "function",   "=>",
                                         "?",          "??",
                                         "1",          "2.5",
                                         "\"s\"",      "'c'",
                                         "null",       "true",
                                         "Console",    "WriteLine",
                                         "$g",         "@A/B",
                                         "++",         "--",
                                         "!",          "~",
                                         "&&",         "||",
                                         "==",         "is",
                                         "as",         "string",
                                         "object",     "typeof",
                                         "using",      "void",
                                         "var",        "do",
                                         "0x1F",       "5.ToString",
                                         "+=",         "%=",
                                         "<<",         ">>",
                                         "#",          "Test.TestObject",
                                         "ScriptHook", "AddHook",
                                         "Math",       "Abs",
                                         "int[]",      "[,]",
                                         "x(",         "f"};
    std::uniform_int_distribution<size_t> pick(0, std::size(TOKENS) - 1);
    std::string s;
    for (int i = 0; i < length; ++i) {
        s += TOKENS[pick(rng)];
        s += ' ';
    }
    return s;
}

TEST_F(LimitsTest, TokenSoupNeverCrashes) {
    ScriptLimits::SetStepBudget(20000);
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) Run(Soup(rng, 5 + i % 60));
    ScriptContext::ResetUsings();  // the soup's using directives last for the whole process
    EXPECT_EQ(Run("Console.WriteLine(\"still here\");"), "still here");
}

#ifdef FARM_SCRIPT_PATH
TEST_F(LimitsTest, TokenSoupThroughFarmScript) {
    std::mt19937 rng(11);
    std::string path = (dataDir() / "soup.script").string();
    for (int i = 0; i < 25; ++i) {
        std::ofstream(path) << Soup(rng, 10 + i * 4);
        std::string command =
            std::string(FARM_SCRIPT_PATH) + " --run --steps 20000 --frames 2 " + path + " > /dev/null 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_LE(WEXITSTATUS(status), 1) << command;
    }
    std::ofstream(path) << "Console.WriteLine(6 * 7);";
    FILE* p = popen((std::string(FARM_SCRIPT_PATH) + " --run " + path).c_str(), "r");
    ASSERT_TRUE(p);
    std::array<char, 64> buf{};
    std::string out;
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
    EXPECT_EQ(out, "42\n");
    std::ofstream(path) << "int x = 1 / 0;";
    EXPECT_EQ(WEXITSTATUS(std::system((std::string(FARM_SCRIPT_PATH) + " --run " + path + " 2> /dev/null").c_str())),
              1);
}
#endif

}  // namespace
}  // namespace script::testing
