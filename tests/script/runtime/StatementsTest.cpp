// Statements, scopes, flow control and functions.
#include "ScriptTestSupport.h"

namespace script::testing {
namespace {

using StatementsTest = ScriptTest;

// Rows of a table run in one context, where top-level names outlive their script. A row that
// expects an unknown name, such as y or zz, holds only while no earlier row declares that name at
// top level.
TEST_F(StatementsTest, ScopesAndDeclarations) {
    // In the loop over x, the first pass prints the outer 7 and then declares an inner x of 0,
    // which the second pass prints. Assigning a Vector3 copies it, so setting b.x leaves a.x at 1.
    const Case cases[] = {
        // A block makes no scope; a branch does.
        {"{ int x = 1; } Console.WriteLine(x);", "1"},
        {"if (true) { int y = 2; } Console.WriteLine(y);", "~Invalid identifier y"},
        {"int r = 1; int r = 2; Console.WriteLine(r);", "2"},
        {"int i; string s; Vector3 v; Console.WriteLine(i); Console.WriteLine(s == null); Console.WriteLine(v);",
         "0\nTrue\n(0, 0, 0)"},
        {"int a = 1, b; Console.WriteLine(a + b);", "1"},
        {"zz = 1;", "~Cannot set zz"},
        {"$g = 1; Console.WriteLine($g); Console.WriteLine($never == null);", "1\nTrue"},
        {"var x = 3;", "~Failed Building Script AST"},
        // A loop's scope lives through all its passes: a name declared later in the body is found next pass.
        {"int x = 7; for (int i = 0; i < 2; i++) { Console.WriteLine(x); int x = i; }", "7\n0"},
        {"Vector3 a = new Vector3(1, 1, 1); Vector3 b = a; b.x = 9; Console.WriteLine(a.x); Console.WriteLine(b.x);",
         "1\n9"},
        {"int[] a = { 4, 5 }; Console.WriteLine(a[1]);", "5"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// A matched case runs on into the next ones until a break, and default does so from wherever it
// stands: 5 prints d, then 1. A continue inside a switch leaves only the switch, so "after 0" is
// still printed.
TEST_F(StatementsTest, FlowControl) {
    // Assigning to a declared variable converts: 2 + 1.5 is 3.5, stored in an int as 4. A foreach
    // variable is not converted, so an int v over doubles still prints 1.5. In the "maybe" row the
    // 1 was printed before the failure, so Run returns both.
    const Case cases[] = {
        {"Console.WriteLine(1); break; Console.WriteLine(2);", "1"},
        {"Console.WriteLine(1); return 5; Console.WriteLine(2);", "1"},
        {"switch (2) { case 1: Console.WriteLine(1); case 2: Console.WriteLine(2); case 3: Console.WriteLine(3); "
         "break; case 4: Console.WriteLine(4); }",
         "2\n3"},
        {"switch (5) { default: Console.WriteLine(\"d\"); case 1: Console.WriteLine(1); break; case 2: "
         "Console.WriteLine(2); }",
         "d\n1"},
        {"switch (2) { case 1: case 2: Console.WriteLine(\"1 or 2\"); break; default: Console.WriteLine(\"other\"); }",
         "1 or 2"},
        {"for (int i = 0; i < 2; i++) { switch (i) { case 0: continue; } Console.WriteLine(\"after \" + i); }",
         "after 0\nafter 1"},
        {"int n = 0; for (;;) { n++; if (n == 3) break; } Console.WriteLine(n);", "3"},
        {"int c = 0; for (int i = 0; i < 5; i++) { if (i % 2 == 0) continue; c += i; } Console.WriteLine(c);", "4"},
        {"int k = 0; while (k < 3) k++; Console.WriteLine(k);", "3"},
        {"int k = 10; do { k++; } while (k < 3); Console.WriteLine(k);", "11"},
        {"for (int i = 0, j = 10; i < j; i += 3, j -= 3) Console.WriteLine(i + \",\" + j);", "0,10\n3,7"},
        {"int a; int b; for (a = 0, b = 5; a < b; a++, b--) Console.WriteLine(a + b);", "5\n5\n5"},
        {"List<double> l = new List<double> { 1.5, 2.5 }; foreach (int v in l) Console.WriteLine(v);", "1.5\n2.5"},
        {"foreach (char ch in \"ab\") Console.WriteLine(ch);", "a\nb"},
        {"foreach (int v in new int[] { 1, 2, 3 }) { if (v == 2) break; Console.WriteLine(v); }", "1"},
        {"foreach (int v in new int[] { 1 }) { } Console.WriteLine(\"ok\");", "ok"},
        {"object o = null; foreach (int v in o) { }", "~Object reference not set"},
        {"int f() { for (int i = 0; ; i++) { if (i == 4) return i * 10; } } Console.WriteLine(f());", "40"},
        {"int x = 1; Console.WriteLine(x++); Console.WriteLine(x); Console.WriteLine(++x); Console.WriteLine(x);",
         "1\n2\n3\n3"},
        {"int a = 2; a += 1.5; Console.WriteLine(a);", "4"},
        {"int a = 5; a %= 2;", "~Unhandled operator %="},
        {"int a = +5;", "~Unknown unary operator +"},
        {"int a = 1; int b = a = 4; Console.WriteLine(a + b);", "8"},
        {"if (1 > 2) Console.WriteLine(\"then\"); else if (false) { } else Console.WriteLine(\"else\"); ;;", "else"},
        {"if (\"True\") Console.WriteLine(1); if (\"maybe\") { }",
         "1\nERROR: String was not recognized as a valid Boolean: maybe"},
        {"Console.WriteLine(typeof(int)); Console.WriteLine(typeof(Vector3[]));", "int\nVector3[]"},
        {"using Test.TestObject; Console.WriteLine(TestObject.StaticMethod());", "TestObject.StaticMethod"},
        {"Console.WriteLine((1 <= 1) + \" \" + (2 >= 3) + \" \" + (1 != 1) + \" \" + (0.5 < 1));",
         "True False False True"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// A function sees top-level names but not the locals of the function around it, while $ names set
// inside it are visible outside. Surplus arguments are dropped. A default is worked out at the
// call and may use earlier parameters: add(3) takes b as 6 and gives 9.
TEST_F(StatementsTest, Functions) {
    // Arguments and results are converted to the declared types, so f(2.4, "3") multiplies 2 by 3.
    // In k(m) the argument 2147483647 still fits an int; it is the result, 2147483648, that fails
    // on the way out.
    const Case cases[] = {
        {"int g = 5; int f() { return g + 1; } Console.WriteLine(f());", "6"},
        {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } Console.WriteLine(fib(15));", "610"},
        {"void outer() { int loc = 1; void inner() { Console.WriteLine(loc); } inner(); } outer();",
         "~Invalid identifier loc"},
        {"int add(int a, int b = 10) { return a + b; } Console.WriteLine(add(1)); Console.WriteLine(add(1, 2, 3));",
         "11\n3"},
        {"int add(int a, int b = a * 2) { return a + b; } Console.WriteLine(add(3));", "9"},
        {"int add(int a, int b) { return a + b; } add(1);", "~parameter b has no value"},
        {"int f() { } Console.WriteLine(f() == null);", "True"},
        {"void f() { } Console.WriteLine(f() == null);", "True"},
        {"int twice(int x) => x * 2; Console.WriteLine(twice(4));", "8"},
        {"function f = (int x) => x + 1; Console.WriteLine(f(1));", "2"},
        {"function f = x => x + \"!\"; Console.WriteLine(f(\"hi\"));", "hi!"},
        {"function f = () => { }; Console.WriteLine(f() == null);", "True"},
        {"function f = (int a, int b) => a * b; Console.WriteLine(f(2.4, \"3\"));", "6"},
        {"function f = (int x) => x / 0; f(1);",
         "~Script function call failed void function(int x) with parametters (long)"},
        {"void f() { $made = 3; int $typed = 4; } f(); Console.WriteLine($made + $typed);", "7"},
        {"void f() { Console.WriteLine(\"in\"); break; Console.WriteLine(\"no\"); } f(); Console.WriteLine(\"out\");",
         "in\nout"},
        {"function f = (int x) => x; Console.WriteLine(f);", "void function(int x)"},
        // Numbers handed to parameters and given back as results keep the declared kinds and ranges.
        {"int f(int x) { return x; } long g(long x) { return x * 2; } double d(double x) { return x / 2; } "
         "bool b(int x) { return x > 1; } "
         "Console.WriteLine(f(7) + \" \" + g(f(3)) + \" \" + d(3) + \" \" + d(f(3)) + \" \" + b(2) + \" \" + f('a'));",
         "7 6 1.5 1.5 True 97"},
        {"int k(int x) { return x + 1; } long m = 2147483647; Console.WriteLine(k(m));",
         "~Script function call failed int function(int x) with parametters (long) ---> Value was either too large "
         "or too small for int: 2147483648"},
        {"int h() { long y = 3000000000; return y; } Console.WriteLine(h());",
         "~Value was either too large or too small for int: 3000000000"},
    };
    // Rows reuse names such as f and add in the same context. A later declaration replaces the
    // earlier one and does not overload it, otherwise add(1) could still find the version with a
    // default for b.
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// Appending to a text grows it in place only where no other variable or list holds it; List.Add appends
// straight to a script list only for an item of its element type, to the list type it was first called on.
TEST_F(StatementsTest, TextAppendsAndListAddsKeepValueSemantics) {
    // Length and IndexOf count UTF-16 units: the accented letter takes one, the emoji two and the
    // a one, so the length is 4 and the a is at index 3. In the row with o, the first pass adds to
    // the List<int>; on the second pass the same call meets a List<string> and fails.
    const Case cases[] = {
        {"string a = \"x\"; string b = a; b += \"y\"; Console.WriteLine(a + \"|\" + b);", "x|xy"},
        {"string s = \"\"; s += \"a\"; string t = s; s += \"b\"; s += s; Console.WriteLine(t + \"|\" + s);", "a|abab"},
        {"string s = \"a\"; s += 1.5; s += 'c'; s += true; s += 7; List<string> l = new List<string>(); l.Add(s); "
         "s += \"!\"; Console.WriteLine(l[0] + \"|\" + s);",
         "a1.5cTrue7|a1.5cTrue7!"},
        {"string f(string p) { p += \"1\"; p += \"2\"; return p; } string q = \"q\"; Console.WriteLine(f(q) + \"|\" + "
         "q);",
         "q12|q"},
        {"string n = \"n\"; n += n; n += null;", "~Unhandled null operation"},
        {"Console.WriteLine(\"\u00e9\U0001F600a\".Length + \" \" + \"\u00e9\U0001F600a\".IndexOf(\"a\"));", "4 3"},
        {"List<int> li = new List<int>(); List<long> ll = new List<long>(); List<double> ld = new List<double>(); "
         "for (int i = 0; i < 3; i++) { li.Add(i); ll.Add(i); ld.Add(i); } long big = 5; li.Add(big); ld.Add(0.5); "
         "Console.WriteLine(string.Join(\",\", li) + \" \" + string.Join(\",\", ll) + \" \" + string.Join(\",\", ld));",
         "0,1,2,5 0,1,2 0,1,2,0.5"},
        {"List<int> li = new List<int>(); object o = li; List<string> ls = new List<string>(); "
         "for (int k = 0; k < 2; k++) { o.Add(k); o = ls; }",
         "~Object does not match target type: void Add(int arg0)"},
        {"List<int> li = new List<int>(); li.Add(1); long big = 3000000000; li.Add(big);",
         "~Value was either too large or too small for int: 3000000000"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// Run empties the output before it starts, but Script::Run does not, so scripts run directly here
// add to what is already there. That is why two runs can be checked as one text.
TEST_F(StatementsTest, RootVariablesPersistBetweenRunsAndFlagsClear) {
    Script s("$count = $count + 1; Console.WriteLine($count); if ($count > 1) return; Console.WriteLine(\"first\");");
    // The counter must exist before s runs, since adding 1 to an unset name, which reads as null,
    // would fail. Both scripts use the fixture's context.
    EXPECT_EQ(Run("$count = 0;"), "");
    s.Run(&context());
    s.Run(&context());
    // The first run raises the count to 1 and gets past the test; the second raises it to 2 and
    // returns before "first".
    EXPECT_EQ(_out.str(), "1\nfirst\n2\n");
    // A top-level break stops one run only.
    Script b("Console.WriteLine(\"a\"); break; Console.WriteLine(\"b\");");
    // Cleared by hand, because b is run without the helper that would do it.
    _out.str("");
    b.Run(&context());
    b.Run(&context());
    EXPECT_EQ(_out.str(), "a\na\n");
    // Another script in the same context sees the first one's top-level functions.
    EXPECT_EQ(Run("int sq(int x) { return x * x; }"), "");
    // The Script that declared sq was a local of Run and is already destroyed, so the function has
    // to live on without it.
    EXPECT_EQ(Run("Console.WriteLine(sq(7));"), "49");
}

TEST_F(StatementsTest, AFailureWritesOneLinePerEnclosingNode) {
    log().Clear();
    EXPECT_NE(Run("int q = 0;\nq = Math.Sqrt(\"x\") + 2;").find("Unresolved Signature"), std::string::npos);
    std::vector<std::string> lines;
    // Entries with another beginning are passed over, so the count covers only the per-node lines.
    for (auto& e : log().Entries())
        if (e.text.rfind("Script error at line", 0) == 0) lines.push_back(e.text);
    // This has to stop the test on a mismatch, because the checks below index three entries.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Script error at line 2 Evaluating MethodCallNode", 0), 0u);
    EXPECT_EQ(lines[1], "Script error at line 2 Evaluating BinaryOperatorNode : Operator: +");
    EXPECT_EQ(lines[2], "Script error at line 2 Evaluating AssignmentNode : Operator: =");
}

// Without LastMinute a script is compiled in its constructor, and a build error is thrown from
// there. With it, compiling waits for the first Run, and so do the syntax warnings.
TEST_F(StatementsTest, CompileOptionsAndBlankScripts) {
    Script blank("  \n ");
    EXPECT_TRUE(blank.IsCompiled());
    // A blank script counts as compiled yet has no root node, so IsCompiled does not promise that
    // Root is set.
    EXPECT_FALSE(blank.Root());
    log().Clear();
    Script late("int x = ;\nConsole.WriteLine(2);", Script::LastMinute);
    EXPECT_FALSE(late.IsCompiled());
    EXPECT_FALSE(log().Contains(engine::LogLevel::Warning, "Script Syntex error"));
    // The syntax error is logged as a warning and does not throw, so this call returns normally.
    late.Run(&context());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Script Syntex error line 1"));
    // Expression takes a bare expression without a semicolon, and Run returns its value.
    Script expr("6 * 7", Script::Expression);
    EXPECT_EQ(TypeConversions::ToText(expr.Run(&context())), "42");
    // The variable is declared by one script and changed by the next through the shared context;
    // an assignment to an undeclared plain name would fail.
    Run("int patched = 1;");
    Script patch("patched = 5", Script::Assignment);
    patch.Run(&context());
    EXPECT_EQ(Run("Console.WriteLine(patched);"), "5");
    EXPECT_THROW(Script("int x = 10L;"), ScriptError);
    log().Clear();
    // The flags combine: the parse tree is logged when the script is compiled, which LastMinute
    // puts off until Run, so the log is read after it.
    Script dump("int a = 1;", Script::DebugCompile | Script::LastMinute);
    dump.Run(&context());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Message, "local_variable_declaration"));
}

// Top-level statements are built while the script is parsed: a long script runs as a whole; a build error
// in an early statement is raised only after the whole text is read, with the syntax warnings of a
// statement further on logged first; a syntax error leaves the statements after it to be built as usual.
TEST_F(StatementsTest, LongScriptsBuildWhileTheyParse) {
    // The function and the declaration of x take the first two lines, so pass i of the loop writes
    // line i + 3.
    std::string body = "int Twice(int v) { return v * 2; }\nint x = 0;\n";
    for (int i = 0; i < 3000; ++i) body += "x = x + 1;\n";  // lines 3 to 3002
    // 3000 additions leave x at 3000, and Twice doubles it.
    EXPECT_EQ(Run(body + "Console.WriteLine(Twice(x));"), "6000");

    std::string broken = body;
    // Only the statement's ten characters are replaced and its newline stays, so the line numbers
    // checked below still hold. The first match is the earliest addition, the last match the final
    // one.
    broken.replace(broken.find("x = x + 1;"), 10, "x %= 3;   ");       // line 3
    broken.replace(broken.rfind("x = x + 1;"), 10, "x = x + ;  ");     // line 3002
    log().Clear();
    std::string out = Run(broken + "Console.WriteLine(x);");
    // The output is the error alone: the closing WriteLine did not run, since the script failed
    // while it was being built.
    EXPECT_EQ(out, "ERROR: Unhandled operator %=");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Script Syntex error line 3002"));

    std::string late = body + "x = (x;\nConsole.WriteLine(Twice(x) + 1);";
    log().Clear();
    // x is still 3000 after the damaged line, so the result is 6000 + 1. The syntax error appears
    // only in the log, not in what Run returns.
    EXPECT_EQ(Run(late), "6001");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Script Syntex error line 3003 <missing ')'>"));
}

}  // namespace
}  // namespace script::testing
