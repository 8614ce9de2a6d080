// Member access, overloads, indexers and object creation over the type registry and the Test fixtures.
#include "ScriptTestSupport.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"

namespace script::testing {
namespace {

// Two overloads, to see which one a call site takes.
struct OverloadProbe {
    // Both overloads ignore the argument and return a fixed word, so the printed text shows the
    // choice alone. When "7" is converted for the integer overload, the script still prints int,
    // not 7.
    std::string M(int32_t) const { return "int"; }
    std::string M(const std::string&) const { return "string"; }
};
// The type is in the registry but lacks the Scriptable() mark. The tests look at it from both
// sides: the registry finds it by name, while ResolveType gives null and a script that creates one
// fails to build.
struct HiddenProbe {
    int32_t secret = 1;
};

// Registration is a side effect of initializing this constant, so the type is known before a test
// body runs. The signature given to Overload picks one of the two M functions, since
// &OverloadProbe::M alone is ambiguous. The trailing const belongs to that signature and has to
// match the member.
const auto OVERLOAD_PROBE = reflect::Class<OverloadProbe>("Test.OverloadProbe")
                                .Scriptable()
                                .Constructor<>()
                                .Overload<std::string(int32_t) const>("M", &OverloadProbe::M)
                                .Overload<std::string(const std::string&) const>("M", &OverloadProbe::M);
// Registered for data, but not for scripts.
const auto HIDDEN_PROBE =
    reflect::Class<HiddenProbe>("Test.HiddenProbe").Constructor<>().Field("secret", &HiddenProbe::secret);

using BindingTest = ScriptTest;

// This text is put in front of a script, so the cases can use short type names. HiddenProbe is
// left out, which is why its case writes Test.HiddenProbe in full.
const char* const USINGS =
    "using Test.TestObject; using Test.TestObjectBase; using Test.TestStruct; using Test.TestEnum; using "
    "Test.OverloadProbe;\n";

// An expected text that starts with ~ gives only part of the error output. "~Object reference not
// set", for example, stands for a longer line such as "ERROR: Object reference not set: member
// access name". The other texts give the output itself, with \n between the printed lines.
TEST_F(BindingTest, Fixtures) {
    // Integer literals reach a call as long, as the error for TestObject.foo(1, 2) shows, yet foo
    // adds in 32 bits: 2147483647 + 1 wraps to -2147483648. Structs are copied on assignment, so
    // setting s2.a to 9 leaves s at (1,2,A). An enum value that combines members prints both
    // names, so 3 gives "A, B". Reading an unknown member and setting one fail with different
    // messages, and both are pinned here.
    const Case cases[] = {
        {"TestObject o = new TestObject(); Console.WriteLine(o.foo(2, 3));", "5"},
        {"TestObject o = new TestObject(); Console.WriteLine(o.foo(2147483647, 1));", "-2147483648"},
        {"TestObject o = new TestObject(); Console.WriteLine(o.VirtualMethod()); Console.WriteLine(o.BaseMethod());",
         "TestObject.VirtualMethod\nTestObjectBase.BaseMethod"},
        {"TestObjectBase b = new TestObject(); Console.WriteLine(b.VirtualMethod());", "TestObject.VirtualMethod"},
        {"Console.WriteLine(new TestObjectBase().VirtualMethod());", "TestObjectBase.VirtualMethod"},
        {"Console.WriteLine(TestObject.StaticMethod()); Console.WriteLine(TestObject.StaticBaseMethod());",
         "TestObject.StaticMethod\nTestObjectBase.StaticBaseMethod"},
        {"TestObject.foo(1, 2);",
         "~Method call failed Test.TestObject.foo (1 overloads) with parametters (long, long)"},
        {"TestObject o = new TestObject(); Console.WriteLine(o.GenericMethod<TestObject>()); "
         "Console.WriteLine(o.GenericMethod<int>());",
         "Test.TestObject\nint"},
        {"TestObject o = new TestObject(); o.InternalMethod();", "~Invalid Member InternalMethod on Test.TestObject"},
        {"TestObject o = new TestObject(); o.b = 4; o.a = o.b + 1; o.e = TestEnum.B; Console.WriteLine(o.a + \" \" + "
         "o.e);",
         "5 B"},
        {"TestObject o = new TestObject(); o.t = new TestObject(); o.t.a = 4; Console.WriteLine(o.t.a);", "4"},
        {"TestObject o = new TestObject(); o.ta = new TestObject[2]; o.ta[1] = new TestObject(); o.ta[1].a = 3; "
         "Console.WriteLine(o.ta[1].a); Console.WriteLine(o.ta.Length); Console.WriteLine(o.ta[0] == null);",
         "3\n2\nTrue"},
        {"TestStruct s = new TestStruct(1, 2, TestEnum.A); TestStruct s2 = s; s2.a = 9; Console.WriteLine(s); "
         "Console.WriteLine(s2);",
         "(1,2,A)\n(9,2,A)"},
        {"Console.WriteLine(new TestStruct(-1, 0, (TestEnum)3));", "(-1,0,A, B)"},
        {"Console.WriteLine(TestObject.StaticField == \"\");", "True"},
        {"TestObject o = new TestObject(); Console.WriteLine(o.Nope);", "~Invalid Member Nope on Test.TestObject"},
        {"TestObject o = new TestObject(); o.Nope = 1;", "~Cannot set member Nope of Test.TestObject"},
        {"TestObject o = null; o.a = 1;", "~Object reference not set"},
        {"Test.HiddenProbe h = new Test.HiddenProbe();", "~Failed Building Script AST"},
        {"Console.WriteLine(HugeNumber.FromString(\"2#3\") > HugeNumber.FromString(\"1#3\"));", "True"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(std::string(USINGS) + c.script));
    // Statics are shared by every script for the life of the program.
    EXPECT_EQ(Run(std::string(USINGS) +
                  "Console.WriteLine(TestObject.StaticProperty == null); TestObject.StaticProperty = \"p\";"),
              "True");
    // This script assigns nothing, so "p" can only come from the static that the run before it
    // set. The two runs have to stay in this order, because the first one expects StaticProperty
    // to be null still.
    EXPECT_EQ(Run(std::string(USINGS) + "Console.WriteLine(TestObject.StaticProperty);"), "p");
}

// No script runs here, so a plain TEST is enough. The test compares two views of the same
// registration: TypeConversions shows what scripts can reach, while the registry and Type show
// everything that is registered.
TEST(ScriptAllowListTest, OnlyScriptableTypesAndMembersAreReached) {
    auto& reg = reflect::Registry::Instance();
    EXPECT_EQ(TypeConversions::ResolveType("Test.HiddenProbe"), nullptr);
    // This shows that the null above comes from the missing Scriptable() mark. Without it, a type
    // that was never registered would pass the check as well.
    EXPECT_NE(reg.Find("Test.HiddenProbe"), nullptr);
    const Type* manager = TypeConversions::ResolveType("GameManagerBase");
    // An assertion that ends the test is needed here, because manager is dereferenced further
    // down.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(TypeConversions::FindField(manager, "SaveFile"), nullptr);
    EXPECT_EQ(TypeConversions::FindField(manager, "ConfigUrl"), nullptr);
    // One field that scripts do reach keeps the two null checks meaningful: a lookup that failed
    // for every name would otherwise pass them.
    EXPECT_NE(TypeConversions::FindField(manager, "UseBanners"), nullptr);
    EXPECT_NE(manager->FindField("SaveFile"), nullptr);  // still there for the scene's data
}

TEST_F(BindingTest, OverloadChoiceIsKeptPerCallSite) {
    // The first two calls of M are separate call sites, so each picks its own overload: int for 1
    // and string for "s". Inside call there is a single site, first reached with 1, which settles
    // on the integer overload. The text "7" then goes through that same overload and is converted,
    // so it prints int although a string overload exists. "abc" cannot be converted, and the error
    // nests three messages: the script function, the method, then the format failure.
    EXPECT_EQ(Run(std::string(USINGS) +
                  "OverloadProbe p = new OverloadProbe(); Console.WriteLine(p.M(1)); Console.WriteLine(p.M(\"s\"));"
                  "string call(object x) { return p.M(x); } Console.WriteLine(call(1)); "
                  "Console.WriteLine(call(\"7\")); call(\"abc\");"),
              "int\nstring\nint\nint\nERROR: Script function call failed string function(object x) with parametters "
              "(string) ---> "
              "Method call failed Test.OverloadProbe.M (2 overloads) with parametters (string) ---> Input string was "
              "not in a correct format: abc");
    // The mk() case checks that the receiver of a method call is evaluated once: k would end at 2
    // if choosing the overload ran the expression again. In 5.ToString() + "x".Length the left
    // side is text, so the length 1 is appended and gives 51. Calling a variable that holds a
    // number fails with its value, 3, in the message.
    const Case cases[] = {
        {"Console.WriteLine(Math.Abs(-5)); Console.WriteLine(Math.Abs(-2.5)); Console.WriteLine(Mathf.Max(1, 2.5));",
         "5\n2.5\n2.5"},
        {"Console.WriteLine(Math.Sqrt(\"x\"));",
         "~Unresolved Signature QuorScript.Math.Sqrt (1 overloads) with parametters (string)"},
        {"int k = 0; TestObject mk() { k++; return new TestObject(); } mk().foo(1, 2); Console.WriteLine(k);", "1"},
        {"Console.WriteLine(5.ToString() + \"x\".Length);", "51"},
        {"object n = null; n.Foo();", "~Object reference not set"},
        {"int x = 3; x(1);", "~Unresolved Method on 3 with parametters (long)"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(std::string(USINGS) + c.script));
}

TEST_F(BindingTest, CreationIndexersAndCollections) {
    // The initializer of a two-dimensional array is evaluated column by column: next prints 1, 3,
    // 2, 4, while the values still land where they are written, with 2 at m[0, 1] and 3 at m[1,
    // 0]. Adding 4.0 to a List<int> stores an integer, so Contains(4) finds it and Remove(4)
    // removes by value. Writing to a field of a struct element, as in arr[0].x or l[0].y, changes
    // the stored element. Vector3.up is copied into v, so v.y = 3 leaves up.y at 1.
    const Case cases[] = {
        {"int[] a = new int[3]; Console.WriteLine(a[0] + a[1] + a[2]); Console.WriteLine(a.Length);", "0\n3"},
        {"int[] b = new int[] { 1, 2 }; Console.WriteLine(b[1] is int);", "True"},
        {"int[] b = new int[2]; b[5] = 1;", "~outside the bounds"},
        {"int next(int v) { Console.WriteLine(v); return v; } int[,] m = new int[,] { { next(1), next(2) }, { next(3), "
         "next(4) } }; "
         "Console.WriteLine(m[0, 1] + \" \" + m[1, 0]);",
         "1\n3\n2\n4\n2 3"},
        {"int[][] j = new int[2][]; Console.WriteLine(j[0] == null); j[0] = new int[] { 7 }; "
         "Console.WriteLine(j[0][0]);",
         "True\n7"},
        {"string[] s = new string[] { }; Console.WriteLine(s.Length);", "0"},
        {"List<int> l = new List<int> { 1, 2 }; l.Add(3); l[0] = 10; Console.WriteLine(l.Count + \" \" + (l[0] + "
         "l[2]));",
         "3 13"},
        {"List<int> l = new List<int>(); l.Add(4.0); Console.WriteLine(l[0] + 1); Console.WriteLine(l.Contains(4)); "
         "l.Remove(4); Console.WriteLine(l.Count);",
         "5\nTrue\n0"},
        {"List<int> l = new List<int>(); Console.WriteLine(l[0]);", "~Index was out of range"},
        {"using Test.TestObject; TestObject t = new TestObject { 1 };", "~Object reference not set"},
        {"Dictionary<string, int> d = new Dictionary<string, int>(); d[\"a\"] = 1; d[\"a\"] += 2; "
         "Console.WriteLine(d[\"a\"]); "
         "Console.WriteLine(d.ContainsKey(\"b\")); foreach (string k in d.Keys) Console.WriteLine(k);",
         "3\nFalse\na"},
        {"Vector3 v = new Vector3(1, 2, 3); Console.WriteLine(v); Console.WriteLine(new Vector3(1, 2));",
         "(1, 2, 3)\n(1, 2, 0)"},
        {"Vector3[] arr = new Vector3[2]; arr[0].x = 5; Console.WriteLine(arr[0].x); Console.WriteLine(arr[1].x);",
         "5\n0"},
        {"List<Vector3> l = new List<Vector3> { new Vector3(1, 1, 1) }; l[0].y = 8; Console.WriteLine(l[0]);",
         "(1, 8, 1)"},
        {"Vector3 v = Vector3.up; v.y = 3; Console.WriteLine(Vector3.up.y);", "1"},
        {"Console.WriteLine(new Nope());", "~Failed parsing Namespace or Type Nope"},
    };
    // These scripts run without USINGS, so the case that needs TestObject brings its own using
    // line.
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

// Lists and arrays of numbers keep every kind's values and type through their members, whatever they hold.
TEST_F(BindingTest, NumberListsKeepTheirElements) {
    // The limits show any detour through another type: ulong.MaxValue fits neither a signed 64-bit
    // integer nor, exactly, a double. In the third case 9, 0.1, 2 becomes 9, 5, 0.1, 2 after
    // Insert(1, 5), then 5, 0.1, 2 after RemoveAt(0), and 0.1, 2, 5 once sorted. So IndexOf(5) is
    // 2 and the sum 7.1. Setting d[0] to 4 and removing 4 leaves 2 and 5. In the last case o and
    // li are the same list, so the 4 added through o shows up in li.
    const Case cases[] = {
        {"List<byte> b = new List<byte> { 255, 0 }; b.Add(7); List<sbyte> sb = new List<sbyte> { -128 }; "
         "List<ushort> us = new List<ushort> { 65535 }; List<uint> ui = new List<uint> { uint.MaxValue }; "
         "List<long> lo = new List<long> { long.MinValue }; List<ulong> ul = new List<ulong> { ulong.MaxValue }; "
         "Console.WriteLine(string.Join(\",\", b) + \" \" + sb[0] + \" \" + us[0] + \" \" + ui[0] + \" \" + lo[0] + "
         "\" \" + ul[0] + \" \" + (b[2] is byte) + (ul[0] is ulong));",
         "255,0,7 -128 65535 4294967295 -9223372036854775808 18446744073709551615 TrueTrue"},
        {"List<float> f = new List<float> { 1.5f, -0.1f }; f.Add(3); List<double> d = new List<double> { "
         "double.MaxValue, 0.1 }; d.Add(2); Console.WriteLine(string.Join(\",\", f) + \" \" + string.Join(\",\", d) + "
         "\" \" + (f[2] is float) + (d[2] is double));",
         "1.5,-0.1,3 1.7976931348623157E+308,0.1,2 TrueTrue"},
        {"List<double> d = new List<double> { 9, 0.1, 2 }; d.Insert(1, 5); d.RemoveAt(0); d.Sort(); double sum = 0; "
         "foreach (double x in d) sum += x; Console.WriteLine(string.Join(\",\", d) + \" \" + d.IndexOf(5) + \" \" + "
         "d.Contains(0.1) + \" \" + sum); d[0] = 4; d.Remove(4); Console.WriteLine(d.Count + \" \" + d[0]);",
         "0.1,2,5 2 True 7.1\n2 2"},
        {"double[] a = new double[3]; a[1] = 2.5; long[,] m = new long[2, 3]; m[1, 2] = -5; "
         "float[] fa = new float[] { 1, 2.25f }; Console.WriteLine(a[0] + a[1] + \" \" + (m[1, 2] + m[0, 0]) + \" \" + "
         "m.Length + \" \" + fa[1] * 2);",
         "2.5 -5 6 4.5"},
        {"List<int> li = new List<int>(); li.Add('a'); li.Clear(); li.Add(-3); object o = li; ((List<int>)o).Add(4); "
         "Console.WriteLine(string.Join(\";\", li));",
         "-3;4"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));
}

TEST_F(BindingTest, SceneObjects) {
    // The objects have to exist before the scripts run, since scripts find them by name or by
    // path. The pointer is kept to destroy the object at the end.
    engine::GameObject* player = engine::GameObject::Create("Player");
    engine::GameObject::Create("Hat", player->transform());
    // All cases share one Player, so their order matters. Writing to position.x changes only a
    // copy of the position, and the read after it still gives 0. The next case assigns the whole
    // vector back and does move the object to (5, 0, 0). If it came first, the case expecting 0
    // would read 5.
    const Case cases[] = {
        {"Console.WriteLine(Player.name); Console.WriteLine(@Player/Hat.name); Console.WriteLine(Player/Hat.name);",
         "Player\nHat\nHat"},
        {"Console.WriteLine(@Nobody);", "~Invalid Kestrun path @Nobody"},
        {"Console.WriteLine(Nobody);", "~Invalid identifier Nobody"},
        {"Console.WriteLine(Player.Transform == null); Console.WriteLine(Player.Rigidbody == null);", "False\nTrue"},
        {"Player.transform.position.x = 5; Console.WriteLine(Player.transform.position.x);", "0"},
        {"Vector3 p = Player.transform.position; p.x = 5; Player.transform.position = p; "
         "Console.WriteLine(Player.transform.position);",
         "(5, 0, 0)"},
        {"Console.WriteLine(Player.GetComponent<Transform>() == Player.transform);", "True"},
    };
    for (const Case& c : cases) ExpectCase(c, Run(c.script));

    // A destroyed engine object read by a script is null.
    EXPECT_EQ(Run("$held = Player; Console.WriteLine($held == null);"), "False");
    // $held keeps its value from one run to the next, so it still refers to the object when it is
    // destroyed here.
    engine::Object::DestroyImmediate(player);
    // The comparison prints True before the member access fails, so the output holds both the
    // printed line and the error.
    EXPECT_EQ(Run("Console.WriteLine($held == null); Console.WriteLine($held.name);"),
              "True\nERROR: Object reference not set: member access name");
}

}  // namespace
}  // namespace script::testing
