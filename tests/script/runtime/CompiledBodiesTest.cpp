// Function bodies run compiled and through their nodes alike: the same output, the same error and the same
// error lines logged on the way out, for calls, branches and returns over calls, and the cases where the
// compiled code has to hand over to the nodes (other kinds of values, errors, limits, a callee that changes).
#include "ScriptTestSupport.h"

#include "script/runtime/Nodes.h"

namespace script::testing {
namespace {

class CompiledBodiesTest : public ScriptTest {
protected:
    void TearDown() override {
        CompiledBody::SetEnabled(true);
        ScriptTest::TearDown();
    }
    // The output of the script, then the lines it logged.
    std::string RunLogged(const std::string& text, bool compiled) {
        CompiledBody::SetEnabled(compiled);
        log().Clear();
        std::string out = Run(text);
        for (const engine::LogEntry& e : log().Entries()) out += "\n[log] " + e.text;
        return out;
    }
    // Both ways give the same; the compiled one is also what `c` expects.
    void ExpectSame(const Case& c) {
        std::string walked = RunLogged(c.script, false);
        std::string compiled = RunLogged(c.script, true);
        EXPECT_EQ(compiled, walked) << c.script;
        ExpectCase(c, compiled);
    }
};

TEST_F(CompiledBodiesTest, CallsBranchesAndReturnsGiveWhatTheNodesGive) {
    const Case cases[] = {
        {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } Console.WriteLine(fib(20));",
         "6765"},
        {"long sq(long n) { return n * n; } long f(long n) { return sq(n) + sq(n - 1); } "
         "Console.WriteLine(f(3037000499));",
         "-17931054611"},
        {"string t(int n) { return \"a\" + n; } string f(int n) { return t(n) + t(n + 1); } Console.WriteLine(f(1));",
         "a1a2"},
        {"double h(int n) { return n / 2.0; } double f(int n) { return h(n) * h(n); } Console.WriteLine(f(3));",
         "2.25"},
        {"bool odd(int n) { return n % 2 == 1; } int f(int n) { if (odd(n)) return 1; else { return 2; } } "
         "Console.WriteLine(f(3) * 10 + f(4));",
         "12"},
        {"int g(int a) { Console.WriteLine(a); return a; } int f() { return g(1) - g(2) * g(3); } "
         "Console.WriteLine(f());",
         "1\n2\n3\n-5"},
        // A name read in place before the call beside it changes it: read after, as the nodes read it.
        {"int x = 1; int bump() { x = 10; return 1; } int f() { return x + bump(); } Console.WriteLine(f());", "11"},
        {"int g(int n) { return n; } int f(int n) { g = (int m) => m * 10; return g(n) + g(n); } "
         "Console.WriteLine(f(2)); Console.WriteLine(f(2));",
         "40\n40"},
        {"int g(int n) { return n; } int f(int n) { for (int i = 0; i < n; i++) { if (i == 3) return i + g(i); } "
         "return g(-1); } Console.WriteLine(f(10)); Console.WriteLine(f(2));",
         "6\n-1"},
        {"int none(int n) { } object f(int n) { return none(n); } Console.WriteLine(f(1) == null);", "True"},
        {"int k(int a, int b, int c, int d) { return a + b + c + d; } int f(int n) { return k(n, n, n, n) + "
         "Math.Max(n, 2); } Console.WriteLine(f(1));",
         "6"},
        {"Vector3 m(Vector3 v) { v.x = 5; return v; } float f(Vector3 v) { return m(v).x + v.x; } "
         "Console.WriteLine(f(new Vector3(1, 0, 0)));",
         "6"},
    };
    for (const Case& c : cases) ExpectSame(c);
}

TEST_F(CompiledBodiesTest, ErrorsInCompiledBodiesLogTheSameLines) {
    const Case cases[] = {
        {"int d(int a, int b) { return a / b; } int f(int n) { return d(n, 0) + 1; } Console.WriteLine(f(3));",
         "~ERROR"},
        {"int g(int x) { return x; } int f(int n) { return g(n / 0) + 1; } f(1);", "~ERROR"},
        {"int x = 5; int f(int n) { return x(n) + 1; } f(1);", "~ERROR"},
        {"int f(int n) { return nope(n) + 1; } f(1);", "~ERROR"},
        {"int none(int n) { } int f(int n) { return none(n) + 1; } f(1);", "~ERROR"},
        {"int g(int n) { return n; } int f(int n) { return g(n) + g(n); } Console.WriteLine(f(2000000000));",
         "~ERROR"},
        {"string t() { return null; } bool f() { if (t()) return true; return false; } Console.WriteLine(f());",
         "False"},
        {"object t() { return new List<int>(); } int f() { if (t() > 1) return 1; return 0; } f();", "~ERROR"},
        {"int down(int n) { return down(n + 1) + 1; } down(0);", "~ERROR"},
    };
    for (const Case& c : cases) ExpectSame(c);
}

TEST_F(CompiledBodiesTest, CallsCountTheirStepsAsBefore) {
    ScriptLimits::SetStepBudget(100);
    ExpectSame({"int f(int n) { if (n == 0) return 0; return f(n - 1) + 1; } Console.WriteLine(f(99));", "99"});
    ExpectSame({"int f(int n) { if (n == 0) return 0; return f(n - 1) + 1; } Console.WriteLine(f(100));",
                "~more than 100 steps"});
}

}  // namespace
}  // namespace script::testing
