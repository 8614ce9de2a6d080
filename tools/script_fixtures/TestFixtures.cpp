// The script test fixtures and their registration for scripts.
#include "tools/script_fixtures/TestFixtures.h"

#include "engine/reflect/Builder.h"

#include <iostream>

namespace Test {

// This one always holds a string, while staticProperty below can also hold none.
std::string TestObject::StaticField = "";
std::optional<std::string> TestObject::staticProperty;

void TestObject::InternalMethod() const { std::cout << "Internal Method" << std::endl; }

namespace {

using namespace engine::reflect;

// Flags lets the values be combined: 3 is A and B together and is written "A, B".
const auto TEST_ENUM =
    Enum<TestEnum>("Test.TestEnum").Value("A", TestEnum::A).Value("B", TestEnum::B).Flags().Scriptable();

}  // namespace

std::string TestStruct::ToString() const {
    // The enum's text comes from the registry, so TestEnum must be registered before this is
    // called. With a = 1, b = 2 and both flags set the result is "(1,2,A, B)".
    return "(" + std::to_string(a) + "," + std::to_string(b) + "," +
           TypeOf<TestEnum>()->EnumText(static_cast<int64_t>(e)) + ")";
}

namespace {

// Params names the arguments of the constructor registered just before it, so the two must stay
// together and in the same order.
const auto TEST_STRUCT = Struct<TestStruct>("Test.TestStruct")
                             .Scriptable()
                             .Field("a", &TestStruct::a)
                             .Field("b", &TestStruct::b)
                             .Field("e", &TestStruct::e)
                             .Constructor<int32_t, int32_t, TestEnum>()
                             .Params({"a", "b", "e"});

// VirtualMethod is registered here and again on TestObject, each time with that class's own
// member.
const auto TEST_OBJECT_BASE = Class<TestObjectBase>("Test.TestObjectBase")
                                  .Scriptable()
                                  .Constructor<>()
                                  .Field("b", &TestObjectBase::b)
                                  .Method("BaseMethod", &TestObjectBase::BaseMethod)
                                  .Method("VirtualMethod", &TestObjectBase::VirtualMethod)
                                  .StaticMethod("StaticBaseMethod", &TestObjectBase::StaticBaseMethod);

// Builds the invoker for one choice of type arguments. It reads args[0], which relies on
// GenericMethod being registered with one type parameter. The name is copied into the lambda, so
// the span need not outlive this call.
Method::Invoker GenericMethodOf(std::span<const Type* const> args) {
    std::string name = args[0]->fullName();
    return [name](void*, std::span<const Value>) { return Value(name); };
}

// The static builder runs once, but the two fields built by hand are added on every call, so this
// must be called a single time, as TEST_OBJECT does.
const Type* RegisterTestObject() {
    static const auto reg = Class<TestObject>("Test.TestObject")
                                .Base<TestObjectBase>()
                                .Scriptable()
                                .Constructor<>()
                                .Field("a", &TestObject::a)
                                .Field("t", &TestObject::t)
                                .Field("e", &TestObject::e)
                                .Field("StaticField", &TestObject::StaticField)
                                .Method("VirtualMethod", &TestObject::VirtualMethod)
                                .Method("foo", &TestObject::foo)
                                .Params({"a", "b"})
                                .GenericMethod("GenericMethod", 1, TypeOf<std::string>(), {}, GenericMethodOf)
                                .StaticMethod("StaticMethod", &TestObject::StaticMethod)
                                .Method("InternalMethod", &TestObject::InternalMethod)
                                .Private();
    // The builder hands out a const type, while Setup needs one it can change to add fields.
    Type& t = const_cast<Type&>(*reg.type());
    Type::Setup s{t};
    // `ta`: an array of TestObject.
    auto ta = std::make_unique<Field>();
    ta->name = "ta";
    ta->declaringType = &t;
    // The array type is made from the class's own type, so this can only follow the class's
    // registration above.
    ta->type = Registry::Instance().ArrayOf(&t, 1);
    ta->scriptable = true;
    ta->serialized = false;
    // A null list is returned as an empty Value, not as a Value wrapping a null pointer.
    ta->get = [](const void* p) {
        auto& l = static_cast<const TestObject*>(p)->ta;
        return l ? Value(l) : Value();
    };
    // Anything that is not a list, null included, clears the field. A list is stored by shared
    // pointer, so the object and the writer hold the same one.
    ta->set = [](void* p, const Value& v) {
        auto* l = v.TryGet<std::shared_ptr<ValueList>>();
        static_cast<TestObject*>(p)->ta = l ? *l : nullptr;
    };
    s.AddField(std::move(ta));
    // `StaticProperty`: a text, none until written.
    auto sp = std::make_unique<Field>();
    sp->name = "StaticProperty";
    sp->declaringType = &t;
    sp->type = TypeOf<std::string>();
    // Being static, the property has no object to work on, and both accessors ignore the pointer
    // they are given.
    sp->isStatic = true;
    sp->isProperty = true;
    sp->scriptable = true;
    sp->serialized = false;
    sp->get = [](const void*) { return TestObject::staticProperty ? Value(*TestObject::staticProperty) : Value(); };
    // Writing null brings back the state of having no text, so the next read gives an empty Value
    // again. Other values are converted to a string.
    sp->set = [](void*, const Value& v) {
        if (v.tag() == Value::Tag::Null)
            TestObject::staticProperty.reset();
        else
            TestObject::staticProperty = v.To<std::string>();
    };
    s.AddField(std::move(sp));
    return &t;
}

// Initialising this constant is what runs the registration. It stands after TEST_OBJECT_BASE, so
// the base class is already registered when TestObject names it.
const Type* TEST_OBJECT = RegisterTestObject();

}  // namespace

}  // namespace Test
