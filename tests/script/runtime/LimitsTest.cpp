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
    // Nesting beyond the parser's limit refuses the whole script: the text after it is never read, so
    // what comes before it does not run either.
    for (const std::string& deep : {std::string(100000, '-') + "1", std::string(100000, '(') + "1" + std::string(100000, ')'),
                                    std::string(257, '(') + "1" + std::string(257, ')')}) {
        std::string out = Run("Console.WriteLine(\"before\"); int x = " + deep + "; Console.WriteLine(\"after\");");
        EXPECT_EQ(out.rfind("ERROR: Failed Parsing script", 0), 0u) << out.substr(0, 200);
        EXPECT_NE(out.find("Script refused: line 1:"), std::string::npos) << out.substr(0, 200);
        EXPECT_NE(out.find("nesting deeper than 256 levels"), std::string::npos) << out.substr(0, 200);
    }
    // Shallow enough: fine.
    std::string ok = "Console.WriteLine(0";
    for (int i = 0; i < 300; ++i) ok += "+1";
    EXPECT_EQ(Run(ok + ");"), "300");
}

// Filling a dictionary and replacing in a long text take linear time; their native work counts against the
// step budget, so a small budget stops them before the work is done.
TEST_F(LimitsTest, DictionaryInsertsAndReplaceAreLinearAndCounted) {
    EXPECT_EQ(Run("Dictionary<string, int> d = new Dictionary<string, int>();"
                  "for (int i = 0; i < 200000; i++) { d[\"k\" + i] = i; }"
                  "d.Add(\"x\", 1); d.Remove(\"k5\"); d[\"k7\"] = -7;"
                  "Console.WriteLine(d.Count + \" \" + d[\"k199999\"] + \" \" + d.ContainsKey(\"k5\") + \" \" + d[\"k7\"]);"),
              "200000 199999 False -7");
    const std::string big = "string s = \"a\"; for (int i = 0; i < 22; i++) { s = s + s; }";  // 4 Mi characters
    EXPECT_EQ(Run(big + " Console.WriteLine(s.Replace(\"a\", \"bb\").Length);"), "8388608");
    const Case replaced[] = {
        {"Console.WriteLine(\"aaa\".Replace(\"a\", \"bb\"));", "bbbbbb"},
        {"Console.WriteLine(\"abcabc\".Replace(\"bc\", \"X\"));", "aXaX"},
        {"Console.WriteLine(\"aaaa\".Replace(\"aa\", \"a\"));", "aa"},
        {"Console.WriteLine(\"abc\".Replace(\"x\", \"y\"));", "abc"},
        {"Console.WriteLine(\"abc\".Replace(\"abc\", \"\") + \"|\");", "|"},
        {"Console.WriteLine(\"abc\".Replace(\"\", \"y\"));", "~String cannot be of zero length."},
    };
    for (const Case& c : replaced) ExpectCase(c, Run(c.script));
    ScriptLimits::SetStepBudget(400'000);  // the doubling costs about 524,000 work steps
    ExpectCase({"", "~more than 400000 steps"}, Run(big));
    ScriptLimits::SetStepBudget(20'000);
    std::string sixteen = "string s = \"a\"; for (int i = 0; i < 16; i++) { s = s + s; }";  // 64 Ki characters
    EXPECT_EQ(Run(sixteen + " Console.WriteLine(s.Length);"), "65536");
    for (const char* w : {"s.Replace(\"a\", \"bbbb\");", "s.ToUpper(); s.ToLower(); s.ToUpper();",
                          "for (int i = 0; i < 4; i++) { s.IndexOf(\"b\"); s.Contains(\"b\"); }"})
        ExpectCase({w, "~more than 20000 steps"}, Run(sixteen + " " + w));
}

// The runs of a group share one memory budget: what the first keeps counts for the second. (The memory
// measured is the process's growth, so this runs before anything is freed.)
TEST_F(LimitsTest, TheRunsOfAGroupShareItsMemoryBudget) {
    ScriptLimits::SetMemoryBudget(size_t{64} << 20);
    // 40,000 texts of a kilobyte each: about 45 MiB that the first run keeps and the second adds to.
    const std::string keep =
        "string s = \"a\"; for (int i = 0; i < 10; i++) { s = s + s; }"
        "List<string> l = new List<string>(); for (int i = 0; i < 40000; i++) { l.Add(s + i); } $kept";
    {
        RunGroup group("the test", 0);
        EXPECT_EQ(Run(keep + "1 = l; Console.WriteLine($kept1.Count);"), "40000");
        ExpectCase({"", "~more than 64 MiB of memory for the scripts of the test"},
                   Run(keep + "2 = l; Console.WriteLine($kept2.Count);"));
    }
}

// Past its memory budget a run stops with a script error, whether one text doubles or many small values
// pile up, and the next run starts afresh; a group's deadline stops its runs.
TEST_F(LimitsTest, TheMemoryBudgetAndTheGroupsDeadlineStopARun) {
    ScriptLimits::SetMemoryBudget(size_t{64} << 20);
    ExpectCase({"", "~more than 64 MiB of memory in one run"},
               Run("string s = \"a\"; for (int i = 0; i < 40; i++) { s = s + s; }"));
    ExpectCase({"", "~more than 64 MiB of memory in one run"},
               Run("string s = \"a\"; for (int i = 0; i < 10; i++) { s = s + s; }"
                   "List<string> l = new List<string>(); for (int i = 0; i < 1000000; i++) { l.Add(s + i); }"));
    EXPECT_EQ(Run("Console.WriteLine(\"still here\");"), "still here");
    {
        RunGroup group("the test", 0.2);
        ExpectCase({"", "~Script stopped: the scripts of the test ran past their time"}, Run("while (true) { }"));
    }
    EXPECT_EQ(Run("int n = 0; for (int i = 0; i < 100000; i++) { n++; } Console.WriteLine(n);"), "100000");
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
    // Past the nesting limit the script is refused: nothing of it runs, and the status says so.
    std::ofstream(path) << "Console.WriteLine(\"before\"); int x = " << std::string(257, '(') << "1"
                        << std::string(257, ')') << "; Console.WriteLine(\"after\");";
    p = popen((std::string(FARM_SCRIPT_PATH) + " --run " + path + " 2> /dev/null").c_str(), "r");
    ASSERT_TRUE(p);
    out.clear();
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
    EXPECT_EQ(out, "");
}
#endif

}  // namespace
}  // namespace script::testing
