// Integer code on variables: arithmetic, comparisons, assignments, counters, number fields of structs and
// calls, with the variables held as root variables (top level) and as frame slots (in a function), run
// often enough that every statement runs again after its first pass. The edges are where the quick
// handling of integers has to step aside: ranges, division, other kinds of values, shadowed names.
#include "ScriptTestSupport.h"

namespace script::testing {
namespace {

class IntegerCodeTest : public ScriptTest {
protected:
    // The same statements at top level and as the body of a function (using directives stay in front),
    // which must print the same.
    void ExpectBothWays(const Case& c) {
        std::string body = c.script, usings;
        while (body.rfind("using ", 0) == 0) {
            size_t end = body.find(';') + 1;
            usings += body.substr(0, end) + " ";
            body = body.substr(end + 1);
        }
        ExpectCase(c, Run(c.script));
        std::string wrapped = usings + "void body() { " + body + " } body();";
        ExpectCase({wrapped.c_str(), c.expected}, Run(wrapped));
    }
};

TEST_F(IntegerCodeTest, ArithmeticAndAssignmentsOnVariables) {
    const Case cases[] = {
        {"long s = 0; for (int i = 0; i < 10; i++) { s = s + i % 7; } Console.WriteLine(s);", "24"},
        {"int x = 10; for (int i = 0; i < 2; i++) { x += 5; x -= 3; x *= 2; x /= 4; x &= 7; x |= 8; } "
         "Console.WriteLine(x);",
         "8"},
        {"long m = 9223372036854775807; for (int i = 0; i < 2; i++) { m = m + 1; } Console.WriteLine(m);",
         "-9223372036854775807"},
        {"long m = 3037000500; long p = 0; for (int i = 0; i < 2; i++) { p = m * m; } Console.WriteLine(p);",
         "-9223372036709301616"},
        {"int x = 2147483000; for (int i = 0; i < 2; i++) { x = x + 1000; } Console.WriteLine(x);", "~ERROR"},
        {"int x = 7; int y = 0; for (int i = 0; i < 2; i++) { y = x / y; }", "~Attempted to divide by zero."},
        {"int x = 7; int y = 0; for (int i = 0; i < 2; i++) { x /= y; }", "~Attempted to divide by zero."},
        {"long m = -9223372036854775807 - 1; long d = -1; long q = 0; for (int i = 0; i < 2; i++) { q = m / d; }",
         "~overflow"},
        {"long m = -9223372036854775807 - 1; long d = -1; long q = 5; for (int i = 0; i < 2; i++) { q = m % d; } "
         "Console.WriteLine(q);",
         "0"},
        {"long m = -9223372036854775807 - 1; int x = 5; Console.WriteLine(-m); Console.WriteLine(-x);",
         "-9223372036854775808\n-5"},
        {"double d = 0.5; int i = 3; for (int k = 0; k < 2; k++) { d = i * 2; d += k; } Console.WriteLine(d);",
         "7"},
        {"object o = 1; for (int i = 0; i < 2; i++) { o = o + 1; } Console.WriteLine(o); o = \"s\"; o = o + 1; "
         "Console.WriteLine(o);",
         "3\ns1"},
        {"string s = \"a\"; for (int i = 0; i < 2; i++) { s += i; } Console.WriteLine(s);", "a01"},
        {"int x = 1; int y = 2; for (int i = 0; i < 2; i++) { x = y << 62; } Console.WriteLine(x);", "~ERROR"},
        {"long x = 1; int y = 2; for (int i = 0; i < 2; i++) { x = y << 62; } Console.WriteLine(x);",
         "-9223372036854775808"},
    };
    for (const Case& c : cases) ExpectBothWays(c);
}

TEST_F(IntegerCodeTest, CountersLoopsAndConditions) {
    const Case cases[] = {
        {"int x = 2147483646; for (int i = 0; i < 2; i++) { x++; } Console.WriteLine(x);", "~ERROR"},
        {"int x = -2147483647; for (int i = 0; i < 2; i++) { --x; } Console.WriteLine(x);", "~ERROR"},
        {"long x = 9223372036854775806; for (int i = 0; i < 2; i++) { x++; } Console.WriteLine(x);",
         "-9223372036854775808"},
        {"double d = 0.5; for (int i = 0; i < 2; i++) { d++; } Console.WriteLine(d);", "2.5"},
        {"int n = 0; for (int i = 10; i > 0; i -= 3) { n++; } Console.WriteLine(n);", "4"},
        {"int i = 0; while (i < 5) { i++; if (i == 3) break; } Console.WriteLine(i);", "3"},
        {"int i = 0; int odd = 0; do { i++; if (i % 2 == 0) continue; odd++; } while (i != 7); "
         "Console.WriteLine(odd);",
         "4"},
        {"bool b = false; int n = 0; while (!b) { n++; b = n >= 3; } Console.WriteLine(n);", "3"},
        {"int a = 1; int b = 0; for (int i = 0; i < 2; i++) { if (b != 0 && a / b > 0) a = 9; "
         "if (a > 0 || a / b > 0) b = b + 0; } Console.WriteLine(a);",
         "1"},
        {"int a = 1; int b = 0; for (int i = 0; i < 2; i++) { if (a > 0 && a / b > 0) a = 9; }",
         "~Attempted to divide by zero."},
        {"long big = 5000000000; int n = 0; for (int i = 0; i < 3; i++) { if (i < big) n++; } "
         "Console.WriteLine(n);",
         "3"},
        {"string s = \"x\"; int n = 0; for (int i = 0; i < 2; i++) { if (s == \"x\" && i >= 0) n++; } "
         "Console.WriteLine(n);",
         "2"},
        // Counted loops whose counter is no `int` in range: counted and tested as any other variable.
        {"int n = 0; for (int i = 2147483645; i <= 2147483647; i++) { n++; } Console.WriteLine(n);", "~ERROR"},
        {"int n = 0; for (long i = 2147483645; i <= 2147483647; i++) { n++; } Console.WriteLine(n);", "3"},
        {"int n = 0; for (double i = 0; i < 3; i++) { n++; } Console.WriteLine(n);", "3"},
        {"int n = 0; for (int i = 0; i < 6; i++) { i = i + 1; n++; } for (int i = 3; i >= 0; i--) { n++; } "
         "Console.WriteLine(n);",
         "7"},
    };
    for (const Case& c : cases) ExpectBothWays(c);
}

TEST_F(IntegerCodeTest, ANameBeforeItsDeclarationInAScopeIsTheOuterVariable) {
    // In the loop, `x` is the outer variable until the loop's own is declared, on the first pass (the scope
    // of a loop begins once, with the loop).
    EXPECT_EQ(Run("int x = 1; for (int k = 0; k < 2; k++) { x++; int x = 10; x++; Console.WriteLine(x); } "
                  "Console.WriteLine(x);"),
              "11\n11\n2");
}

TEST_F(IntegerCodeTest, NumberFieldsOfStructVariables) {
    const Case cases[] = {
        {"Vector3 v = new Vector3(0, 0, 0); for (int i = 0; i < 3; i++) { v.x = i; v.y = i * 2; } "
         "Console.WriteLine(v);",
         "(2, 4, 0)"},
        // Each variable holds its own copy.
        {"Vector3 a = new Vector3(1, 1, 1); Vector3 b = a; for (int i = 0; i < 2; i++) { b = a; b.x = 5 + i; } "
         "Console.WriteLine(a); Console.WriteLine(b);",
         "(1, 1, 1)\n(6, 1, 1)"},
        // The variable changes what it holds: written as that value's member.
        {"object o = new Vector3(0, 0, 0); for (int i = 0; i < 2; i++) { o.x = i; } o = new Vector2(0, 0); "
         "for (int i = 0; i < 2; i++) { o.x = 7; } Console.WriteLine(o);",
         "(7, 0)"},
        {"using Test.TestStruct; TestStruct t = new TestStruct(); for (int i = 0; i < 2; i++) { t.a = 40 + i; } "
         "Console.WriteLine(t.a);",
         "41"},
        {"using Test.TestStruct; TestStruct t = new TestStruct(); long big = 5000000000; "
         "for (int i = 0; i < 2; i++) { t.a = i; } t.a = big;",
         "~ERROR"},
        {"Vector3 v = new Vector3(0, 0, 0); v = null; for (int i = 0; i < 2; i++) { v.x = i; }", "~ERROR"},
    };
    for (const Case& c : cases) ExpectBothWays(c);
}

TEST_F(IntegerCodeTest, CallsConvertArgumentsAndResults) {
    const Case cases[] = {
        {"int f(int n) { return n + 1; } long five = 5; Console.WriteLine(f(five)); Console.WriteLine(f(2));",
         "6\n3"},
        {"int f(int n) { return n + 1; } Console.WriteLine(f(2147483647));", "~ERROR"},
        {"int f(int n) { return n; } Console.WriteLine(f(9999999999));", "~ERROR"},
        {"double h(double x) { return x / 2; } Console.WriteLine(h(3));", "1.5"},
        {"int g(int a, int b = 10) { return a + b; } Console.WriteLine(g(1)); Console.WriteLine(g(1, 2));",
         "11\n3"},
        {"int g(int a, int b) { return a + b; } Console.WriteLine(g(1));", "~has no value"},
        {"int k(int n) { if (n > 0) return k(n - 1) + 1; return 0; } Console.WriteLine(k(200));", "200"},
        {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } Console.WriteLine(fib(20));",
         "6765"},
        {"int f(int a, int b, int c, int d) { return a * 1000 + b * 100 + c * 10 + d; } "
         "Console.WriteLine(f(1, 2, 3, 4));",
         "1234"},
        // A function variable given another function while a call of it runs.
        {"int f(int n) { f = (int m) => m * 100; return n; } Console.WriteLine(f(1)); Console.WriteLine(f(2));",
         "1\n200"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

TEST_F(IntegerCodeTest, TheStepBudgetCountsLoopPassesAndCalls) {
    // A loop of N passes takes N + 1 steps (the last test of its condition too); a call takes one.
    ScriptLimits::SetStepBudget(1000);
    EXPECT_EQ(Run("long s = 0; for (int i = 0; i < 999; i++) { s = s + i; } Console.WriteLine(s);"), "498501");
    EXPECT_NE(Run("long s = 0; for (int i = 0; i < 1000; i++) { s = s + i; }").find("more than 1000 steps"),
              std::string::npos);
    EXPECT_EQ(Run("int f(int n) { return n; } long s = 0; for (int i = 0; i < 499; i++) { s = s + f(i); } "
                  "Console.WriteLine(s);"),
              "124251");
    EXPECT_NE(Run("int f(int n) { return n; } for (int i = 0; i < 500; i++) { f(i); }").find("more than 1000 steps"),
              std::string::npos);
}

}  // namespace
}  // namespace script::testing
