/*
 * Describes a few small types to the reflection registry through builder chains held in
 * namespace-scope constants, then checks what the registry gives back. The chains run during
 * static initialisation, so the descriptions are in place before a test body looks anything up. A
 * typical test fetches a type by name or with TypeOf, takes a field, method or indexer from it,
 * and reads, writes or calls that through boxed Values. Objects are boxed by pointer and structs
 * by copy, and many expectations rest on that difference. The last test is separate and checks the
 * key lookup of ValueMap.
 */
#include <gtest/gtest.h>

#include "engine/reflect/Builder.h"

using namespace engine;
using namespace engine::reflect;

namespace {

// Has no name for 0 and none for the combination 3, so the text tests can see a bare "0" and a
// joined "Apple, Pear".
enum class Fruit : int32_t { Apple = 1, Pear = 2 };
// Names both 0 and the combination 3, the counterpart of Fruit: 3 must print as "Both" and not as
// "Left, Right".
enum class Side : uint8_t { None = 0, Left = 1, Right = 2, Both = 3 };

// The member initialisers matter: a default-made Point is expected to print as "(0,0,Apple)".
struct Point {
    int32_t a = 0, b = 0;
    Fruit f = Fruit::Apple;
    Point() = default;
    Point(int32_t a_, int32_t b_, Fruit f_) : a(a_), b(b_), f(f_) {}
    std::string ToString() const;
};

// Offers a plain, a virtual and a static method. Each returns its class and method name, so a test
// can tell from the text which body ran.
class Animal {
public:
    virtual ~Animal() = default;
    int32_t legs = 4;
    std::string BaseName() const { return "Animal.BaseName"; }
    virtual std::string Speak() const { return "Animal.Speak"; }
    static std::string Kingdom() { return "Animal.Kingdom"; }
};

class Dog : public Animal {
public:
    int32_t age = 0;
    // Not owned: a test points it at a Dog on its own stack, and nothing here deletes it.
    Dog* friendDog = nullptr;
    inline static std::string Breed;
    inline static std::string hidden = "h";
    std::string Speak() const override { return "Dog.Speak"; }
    int32_t Add(int32_t x, int32_t y) const { return x + y; }
    // Repeats x, giving an empty string when times is zero or less. The C++ default of 2 is not
    // part of a member pointer's type, so the registration has to state it again.
    std::string Add(const std::string& x, int32_t times = 2) const {
        std::string out;
        for (int i = 0; i < times; ++i) out += x;
        return out;
    }
    // The factor is applied once or twice: 2.0 with the defaults gives 3.0, while 2.0, 2.0, true
    // gives 8.0.
    double Scale(double v, double by = 1.5, bool twice = false) const { return twice ? v * by * by : v * by; }
    // Backs the registered indexer, whose tests count on index 1 holding 2 and index 5 being out
    // of range.
    std::vector<int32_t> tricks{1, 2, 3};
};

// An interface at a non-zero offset inside its implementer.
class Feeder {
public:
    virtual ~Feeder() = default;
    virtual int32_t Portions() const = 0;
};

// The order of the bases matters. With Animal first, the Feeder part sits further into the object,
// so a Feeder pointer to a Farmer holds a different address from the Farmer itself.
class Farmer : public Animal, public Feeder {
public:
    int32_t portions = 3;
    int32_t Portions() const override { return portions; }
};

const auto FEEDER = Interface<Feeder>("Test.Feeder").Method("Portions", &Feeder::Portions);
// Constants in one file are initialised from top to bottom, so this names Animal as a base before
// the ANIMAL chain below has run. The registry has to accept a base that is described later.
const auto FARMER =
    Class<Farmer>("Test.Farmer").Base<Animal>().Interface<Feeder>().Field("portions", &Farmer::portions);

// Printing a boxed Point ends up here. The last part comes from the registered names of Fruit, so
// f = 3 adds a comma of its own: "(-1,0,Apple, Pear)".
std::string Point::ToString() const {
    return "(" + std::to_string(a) + "," + std::to_string(b) + "," + Value::From(f).ToString() + ")";
}

// Flags marks the values as combinable bits, which is what lets 3 be written and parsed as "Apple,
// Pear".
const auto FRUIT = Enum<Fruit>("Test.Fruit").Value("Apple", Fruit::Apple).Value("Pear", Fruit::Pear).Flags();
const auto SIDE = Enum<Side>("Test.Side")
                      .Value("None", Side::None)
                      .Value("Left", Side::Left)
                      .Value("Right", Side::Right)
                      .Value("Both", Side::Both)
                      .Flags();
// Params names the arguments of the constructor registered just before it, in order.
const auto POINT = Struct<Point>("Test.Point")
                       .Scriptable()
                       .Field("a", &Point::a)
                       .Field("b", &Point::b)
                       .Field("f", &Point::f)
                       .Constructor<int32_t, int32_t, Fruit>()
                       .Params({"a", "b", "f"});
// Kingdom is static, so its address is a plain function pointer, while the other two are member
// pointers. That difference in type is enough to tell static methods from instance methods.
const auto ANIMAL = Class<Animal>("Test.Animal")
                        .Scriptable()
                        .Field("legs", &Animal::legs)
                        .Method("BaseName", &Animal::BaseName)
                        .Method("Speak", &Animal::Speak)
                        .Method("Kingdom", &Animal::Kingdom);
// The order of the chain carries meaning, since Private, Params and Defaults act on the member
// added last: Private hides "hidden" and leaves "Breed" visible. Defaults fill the trailing
// parameters, so Defaults(2) belongs to times, and Defaults(1.5, false) to by and twice. &Dog::Add
// names two functions, hence the signature given to Overload. The two are registered with the int
// version first, and the tests expect them back in that order.
const auto DOG =
    Class<Dog>("Test.Dog")
        .Base<Animal>()
        .Scriptable()
        .Constructor<>()
        .Field("age", &Dog::age)
        .Field("friendDog", &Dog::friendDog)
        .Field("Breed", &Dog::Breed)
        .Field("hidden", &Dog::hidden)
        .Private()
        .StaticProperty("BreedLength", [] { return static_cast<int32_t>(Dog::Breed.size()); })
        .Method("Speak", &Dog::Speak)
        .Overload<int32_t(int32_t, int32_t) const>("Add", &Dog::Add)
        .Params({"x", "y"})
        .Overload<std::string(const std::string&, int32_t) const>("Add", &Dog::Add)
        .Params({"x", "times"})
        .Defaults(2)
        .Method("Scale", &Dog::Scale)
        .Defaults(1.5, false)
        .Method("Twice",
                [](Dog& d, int32_t v) {
                    // The first lambda parameter is the object the method is called on, so this
                    // write lands in the caller's Dog: 4 stores 8 in age and returns the same 8.
                    d.age = v * 2;
                    return d.age;
                })
        .Indexer([](const Dog& d, int32_t i) { return d.tricks.at(static_cast<size_t>(i)); },
                 [](Dog& d, int32_t i, int32_t v) { d.tricks.at(static_cast<size_t>(i)) = v; })
        .GenericMethod("TypeName", 1, TypeOf<std::string>(), {},
                       [](std::span<const Type* const> args) -> Method::Invoker {
                           // A null invoker refuses the type list, and makeGeneric then returns
                           // null to its caller.
                           if (args[0]->IsPrimitive()) return nullptr;  // classes and structs only
                           // The name is worked out now and kept in the invoker, so later calls do
                           // not touch the args span, which need not outlive this call.
                           return [name = args[0]->fullName()](void*, std::span<const Value>) { return Value(name); };
                       });

}  // namespace

TEST(Registry, TypesByNameKindAndBase) {
    Registry& reg = Registry::Instance();
    const Type* dog = reg.Find("Test.Dog");
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog, TypeOf<Dog>());
    // The short name is the part after the namespace dot; Find takes the full one.
    EXPECT_EQ(dog->name(), "Dog");
    EXPECT_EQ(dog->kind(), Kind::Class);
    EXPECT_EQ(dog->base(), TypeOf<Animal>());
    EXPECT_TRUE(dog->IsAssignableTo(TypeOf<Animal>()));
    EXPECT_TRUE(dog->IsAssignableTo(reg.ObjectRoot()));
    EXPECT_FALSE(TypeOf<Animal>()->IsAssignableTo(dog));
    EXPECT_EQ(reg.FindByShortName("Point"), TypeOf<Point>());
    EXPECT_TRUE(TypeOf<Point>()->IsValueType());
    EXPECT_FALSE(TypeOf<Point>()->IsPrimitive());
    EXPECT_TRUE(dog->IsClass());
    // Exact integer widths; long long and int64_t are one type.
    EXPECT_EQ(TypeOf<int32_t>()->kind(), Kind::Int32);
    EXPECT_EQ(TypeOf<uint16_t>()->kind(), Kind::UInt16);
    EXPECT_EQ(TypeOf<long long>(), TypeOf<int64_t>());
    EXPECT_EQ(TypeOf<std::string>(), reg.String());
    // Arrays are made on demand by name.
    const Type* arr = reg.Find("Test.Dog[]");
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->kind(), Kind::Array);
    EXPECT_EQ(arr->elementType(), dog);
    // One comma between the brackets means two dimensions.
    EXPECT_EQ(reg.Find("Test.Dog[,]")->rank(), 2);
    // A second lookup returns the same Type, so array types can be compared by address like the
    // others.
    EXPECT_EQ(reg.Find("Test.Dog[]"), arr);
    // An unknown name yields null and does not throw, so callers have to check.
    EXPECT_EQ(reg.Find("Nope.Nothing"), nullptr);
    // A vector of pointers is named after the class pointed to, with no mark for the pointer.
    EXPECT_EQ(TypeOf<std::vector<Dog*>>()->fullName(), "List<Test.Dog>");
}

TEST(Registry, StaticAndInheritedMembers) {
    Dog d;
    // Boxing a pointer refers to d itself, so writes made through v show up in d.
    Value v = Value::From(&d);
    const Type* dog = TypeOf<Dog>();
    const Field* legs = dog->FindField("legs");
    ASSERT_NE(legs, nullptr);
    // The field is found through Dog but still reports the class that declared it.
    EXPECT_EQ(legs->declaringType, TypeOf<Animal>());
    legs->SetValue(v, Value(int32_t{3}));
    EXPECT_EQ(d.legs, 3);
    EXPECT_EQ(legs->GetValue(v).To<int32_t>(), 3);

    const Field* breed = dog->FindField("Breed");
    ASSERT_TRUE(breed && breed->isStatic);
    // A static field needs no object, so an empty Value stands in its place. This write must come
    // before the BreedLength check, which counts the 6 letters of "collie".
    breed->SetValue({}, Value("collie"));
    EXPECT_EQ(Dog::Breed, "collie");
    EXPECT_EQ(dog->FindField("BreedLength")->GetValue().To<int32_t>(), 6);
    // BreedLength was registered with a getter alone, which makes it read-only.
    EXPECT_FALSE(dog->FindField("BreedLength")->canWrite());
    // A private field is left out unless the second argument asks for it.
    EXPECT_EQ(dog->FindField("hidden"), nullptr);
    EXPECT_NE(dog->FindField("hidden", true), nullptr);

    // Inherited static method through the derived type, inherited instance method on a derived object.
    auto kingdom = dog->GetMethods("Kingdom");
    ASSERT_EQ(kingdom.size(), 1u);
    EXPECT_EQ(kingdom[0]->InvokeStatic({}).ToString(), "Animal.Kingdom");
    EXPECT_EQ(dog->GetMethods("BaseName")[0]->Invoke(v, {}).ToString(), "Animal.BaseName");
    // Passing false leaves inherited members out, and Dog registers no Kingdom of its own.
    EXPECT_TRUE(dog->GetMethods("Kingdom", false).empty());
}

TEST(Registry, VirtualDispatchThroughBaseTypedCall) {
    Dog d;
    Animal a;
    // Taken from Animal, where &Animal::Speak was registered. Calling a virtual function through a
    // member pointer still picks the override, so a Dog answers with its own text.
    const Method* speak = TypeOf<Animal>()->GetMethods("Speak")[0];
    EXPECT_EQ(speak->Invoke(Value::From(static_cast<Animal*>(&d)), {}).ToString(), "Dog.Speak");
    EXPECT_EQ(speak->Invoke(Value::From(&a), {}).ToString(), "Animal.Speak");
    // The override is listed once on the derived type.
    EXPECT_EQ(TypeOf<Dog>()->GetMethods("Speak").size(), 1u);
    // A Dog seen through an Animal pointer still reports its own type.
    EXPECT_EQ(Value::From(static_cast<Animal*>(&d)).type(), TypeOf<Dog>());
}

TEST(Registry, OverloadOrderAndDefaults) {
    Dog d;
    Value v = Value::From(&d);
    auto adds = TypeOf<Dog>()->GetMethods("Add");
    // Stops the test here if an overload is absent, since the lines below index both entries.
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0]->parameters[0].type, TypeOf<int32_t>());
    EXPECT_EQ(adds[1]->parameters[0].type, TypeOf<std::string>());
    EXPECT_FALSE(adds[0]->parameters[1].hasDefault);
    ASSERT_TRUE(adds[1]->parameters[1].hasDefault);
    EXPECT_EQ(adds[1]->parameters[1].defaultValue, Value(int32_t{2}));
    EXPECT_EQ(adds[1]->Signature(), "string Add(string x, int times = 2)");

    EXPECT_EQ(adds[0]->Invoke(v, {Value(int32_t{2}), Value(int32_t{3})}), Value(int32_t{5}));
    // The omitted times is filled with its registered default of 2, so "ab" becomes "abab".
    EXPECT_EQ(adds[1]->Invoke(v, {Value("ab")}).ToString(), "abab");
    EXPECT_EQ(TypeOf<Dog>()->FindMethod("Add", std::vector<Value>{Value("x"), Value(int32_t{3})}), adds[1]);
    // Two int64 arguments still select the int32 overload: the small values fit, and a number is
    // not taken for the string parameter.
    EXPECT_EQ(TypeOf<Dog>()->FindMethod("Add", std::vector<Value>{Value(int64_t{1}), Value(int64_t{1})}), adds[0]);

    const Method* scale = TypeOf<Dog>()->GetMethods("Scale")[0];
    EXPECT_DOUBLE_EQ(scale->Invoke(v, {Value(2.0)}).AsDouble(), 3.0);
    EXPECT_DOUBLE_EQ(scale->Invoke(v, {Value(2.0), Value(2.0), Value(true)}).AsDouble(), 8.0);
    EXPECT_THROW(adds[0]->Invoke(v, {Value(int32_t{1})}), Error);  // no default for y
    EXPECT_THROW(adds[0]->Invoke(v, {Value(1), Value(2), Value(3)}), Error);
    // Text is not turned into a number to make a call fit.
    EXPECT_THROW(adds[0]->Invoke(v, {Value("a"), Value(2)}), Error);

    EXPECT_EQ(TypeOf<Dog>()->GetMethods("Twice")[0]->Invoke(v, {Value(int32_t{4})}), Value(int32_t{8}));
    EXPECT_EQ(d.age, 8);
}

TEST(Registry, ConstructorsAndObjectReferences) {
    const Type* dog = TypeOf<Dog>();
    // Goes through the registered constructor without parameters.
    Value made = dog->CreateDefault();
    ASSERT_EQ(made.type(), dog);
    Dog* p = made.To<Dog*>();
    ASSERT_NE(p, nullptr);
    Dog other;
    dog->FindField("friendDog")->SetValue(made, Value::From(&other));
    EXPECT_EQ(p->friendDog, &other);
    EXPECT_EQ(dog->FindField("friendDog")->GetValue(made).To<Dog*>(), &other);
    // An empty Value stands for null and clears the pointer.
    dog->FindField("friendDog")->SetValue(made, Value());
    EXPECT_EQ(p->friendDog, nullptr);
    // An Animal is no Dog.
    Animal a;
    EXPECT_THROW(dog->FindField("friendDog")->SetValue(made, Value::From(&a)), Error);
}

TEST(Registry, EnumAndFlagsTexts) {
    struct Case {
        Value v;
        const char* text;
    };
    // A flags value is split into names only when they cover each of its bits: 3 is 1 + 2 and
    // gives both names, but 5 is 1 + 4, nothing is named 4, and the whole number is printed
    // instead. Among the floating-point cases, 0.0001 stays in plain notation while 0.00001
    // switches to an exponent, and 0.1f must print as "0.1" without the extra digits it would show
    // when widened to double.
    const Case cases[] = {
        {Value::From(Fruit::Apple), "Apple"},
        {Value::From(static_cast<Fruit>(3)), "Apple, Pear"},
        {Value::From(static_cast<Fruit>(0)), "0"},
        {Value::From(static_cast<Fruit>(4)), "4"},
        {Value::From(static_cast<Fruit>(5)), "5"},
        {Value::From(Side::Both), "Both"},
        {Value::From(Side::None), "None"},
        {Value(true), "True"},
        {Value(int64_t{-12}), "-12"},
        {Value(0.1), "0.1"},
        {Value(0.1f), "0.1"},
        {Value(1.0), "1"},
        {Value(1e20), "1E+20"},
        {Value(123456789012345.0), "123456789012345"},
        {Value(0.0001), "0.0001"},
        {Value(0.00001), "1E-05"},
        {Value(char16_t{'x'}), "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.ToString(), c.text);

    const Type* fruit = TypeOf<Fruit>();
    EXPECT_TRUE(fruit->isFlags());
    int64_t n = 0;
    EXPECT_TRUE(fruit->ParseEnum("Apple, Pear", n));
    EXPECT_EQ(n, 3);
    // Names are matched without regard to case.
    EXPECT_TRUE(fruit->ParseEnum("pear", n));
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(fruit->ParseEnum("Plum", n));
    // Members are static fields of the enum type.
    EXPECT_EQ(fruit->FindField("Pear")->GetValue().To<Fruit>(), Fruit::Pear);
    // An enum accepts a member's name as well as its number, whereas an int32_t refuses even the
    // string "3".
    EXPECT_EQ(Value("Pear").To<Fruit>(), Fruit::Pear);
    EXPECT_EQ(Value(int32_t{2}).To<Fruit>(), Fruit::Pear);
}

TEST(Registry, StructValuesAreCopies) {
    const Type* point = TypeOf<Point>();
    std::vector<Value> args{Value(int32_t{-1}), Value(int32_t{0}), Value::From(static_cast<Fruit>(3))};
    // The constructor is chosen by the argument values, and the same list is then passed to it.
    const Method* ctor = point->FindConstructor(args);
    ASSERT_NE(ctor, nullptr);
    Value a = ctor->InvokeStatic(args);
    EXPECT_EQ(a.ToString(), "(-1,0,Apple, Pear)");
    // Copying a Value that holds a struct copies the struct, so the write to b below leaves a at
    // -1.
    Value b = a;
    point->FindField("a")->SetValue(b, Value(int32_t{7}));
    EXPECT_EQ(point->FindField("a")->GetValue(a).To<int32_t>(), -1);
    EXPECT_EQ(point->FindField("a")->GetValue(b).To<int32_t>(), 7);
    EXPECT_FALSE(a == b);
    point->FindField("a")->SetValue(b, Value(int32_t{-1}));
    // Equality compares contents, not identity: once b's field is back at -1, the two separate
    // copies are equal again.
    EXPECT_TRUE(a == b);
    EXPECT_EQ(point->CreateDefault().ToString(), "(0,0,Apple)");
    // A struct field read from an object is a copy too.
    Point native(1, 2, Fruit::Pear);
    Value boxed = Value::From(native);
    native.a = 9;
    EXPECT_EQ(boxed.To<Point>().a, 1);
}

TEST(Registry, NumericConversionsKeepValues) {
    EXPECT_EQ(Value(int64_t{300}).To<int32_t>(), 300);
    // A conversion succeeds only if the number survives it unchanged: 300 fits an int32_t but
    // exceeds the 255 of a uint8_t, and 3.0 becomes 3 while 3.5 is refused.
    EXPECT_THROW(Value(int64_t{300}).To<uint8_t>(), Error);
    EXPECT_THROW(Value(-1).To<uint32_t>(), Error);
    EXPECT_EQ(Value(3.0).To<int32_t>(), 3);
    EXPECT_THROW(Value(3.5).To<int32_t>(), Error);
    EXPECT_FLOAT_EQ(Value(int32_t{3}).To<float>(), 3.0f);
    EXPECT_THROW(Value("3").To<int32_t>(), Error);
    EXPECT_THROW(Value(1).To<bool>(), Error);
    // The largest uint64_t would be damaged by a detour through int64_t or double, so this checks
    // that unsigned values keep their full range.
    EXPECT_EQ(Value(uint64_t{18446744073709551615ull}).To<uint64_t>(), 18446744073709551615ull);
}

TEST(Registry, IndexersAndGenericMethods) {
    Dog d;
    Value v = Value::From(&d);
    auto indexers = TypeOf<Dog>()->GetIndexers();
    ASSERT_EQ(indexers.size(), 1u);
    EXPECT_EQ(indexers[0]->parameters[0].type, TypeOf<int32_t>());
    EXPECT_EQ(indexers[0]->type, TypeOf<int32_t>());
    // Index arguments travel as a list, as method arguments do. Index 1 is the second trick, 2.
    std::vector<Value> at1{Value(int32_t{1})};
    EXPECT_EQ(indexers[0]->Get(v, at1), Value(int32_t{2}));
    indexers[0]->Set(v, at1, Value(int32_t{9}));
    EXPECT_EQ(d.tricks[1], 9);
    std::vector<Value> at5{Value(int32_t{5})};
    // The exception thrown by at() inside the registered getter reaches the caller with its own
    // type.
    EXPECT_THROW(indexers[0]->Get(v, at5), std::out_of_range);

    const Method* def = TypeOf<Dog>()->GetMethods("TypeName")[0];
    EXPECT_EQ(def->genericArity, 1);
    // The generic definition itself cannot be called; it first has to be given its type arguments.
    EXPECT_THROW(def->Invoke(v, {}), Error);
    const Type* pointArg[] = {TypeOf<Point>()};
    const Method* made = def->makeGeneric(pointArg);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, def->makeGeneric(pointArg));  // made once per type list
    EXPECT_EQ(made->Invoke(v, {}).ToString(), "Test.Point");
    const Type* intArg[] = {TypeOf<int32_t>()};
    // int32_t is primitive, so the resolver registered with TypeName turns it down.
    EXPECT_EQ(def->makeGeneric(intArg), nullptr);
}

TEST(Registry, InterfacesAtAnOffsetAreReachedThroughTheirImplementer) {
    Farmer f;
    f.portions = 7;
    const Type* feeder = TypeOf<Feeder>();
    EXPECT_EQ(feeder->kind(), Kind::Interface);
    EXPECT_FALSE(feeder->IsClass());
    EXPECT_TRUE(TypeOf<Farmer>()->IsAssignableTo(feeder));
    EXPECT_FALSE(TypeOf<Dog>()->IsAssignableTo(feeder));
    // Seen through the interface pointer, the value still knows the whole object.
    Value v = Value::From(static_cast<Feeder*>(&f));
    EXPECT_EQ(v.type(), TypeOf<Farmer>());
    EXPECT_EQ(feeder->GetMethods("Portions")[0]->Invoke(v, {}), Value(int32_t{7}));
    EXPECT_EQ(TypeOf<Farmer>()->FindField("portions")->GetValue(v), Value(int32_t{7}));
    EXPECT_EQ(v.To<Feeder*>(), static_cast<Feeder*>(&f));
    EXPECT_EQ(v.To<Animal*>(), static_cast<Animal*>(&f));
}

namespace {

// A map filled by appending to its items (as loaders do) and through its members finds each key, the first
// of two equal keys, and nothing that went, on both sides of the size where its index starts.
TEST(ValueMapTest, LookupsFollowAppendsErasesAndClears) {
    for (int count : {3, 7, 8, 9, 100, 5000}) {
        ValueMap m;
        for (int i = 0; i < count; ++i) {
            // Odd keys go in through Append and even ones straight into items, so lookups must
            // also find entries the map was never told about.
            if (i % 2)
                m.Append("k" + std::to_string(i), Value(int32_t{i}));
            else
                m.items.emplace_back("k" + std::to_string(i), Value(int32_t{i}));
        }
        // This copy comes last, so the loop below, which expects k0 to be 0, proves that the
        // earlier of two equal keys wins.
        m.items.emplace_back("k0", Value(int32_t{-1}));  // a loader's second copy of a key
        for (int i = 0; i < count; ++i) {
            Value* v = m.Find("k" + std::to_string(i));
            ASSERT_TRUE(v) << count << " k" << i;
            EXPECT_EQ(v->AsInt64(), i) << count;
        }
        EXPECT_FALSE(m.Find("missing"));
        // Only k1 may go: k2, stored after it, must still be found.
        EXPECT_TRUE(m.Erase("k1")) << count;
        EXPECT_FALSE(m.Erase("k1"));
        EXPECT_FALSE(m.Find("k1")) << count;
        if (count > 2) {
            EXPECT_EQ(m.Find("k2")->AsInt64(), 2) << count;
        }
        EXPECT_TRUE(m.Erase("k0"));
        EXPECT_EQ(m.Find("k0")->AsInt64(), -1) << count;  // the second copy is found once the first went
        // After clearing, an old key must not be found, and the same key added again must give its
        // new value, 22, and not the former 2.
        m.Clear();
        EXPECT_FALSE(m.Find("k2"));
        m.Append("k2", Value(int32_t{22}));
        EXPECT_EQ(m.Find("k2")->AsInt64(), 22);
    }
}

}  // namespace
