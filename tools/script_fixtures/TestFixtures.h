#pragma once
// Classes, a value type and a flags enumeration in the namespace Test whose members return fixed,
// recognisable values. Scripts reach them by name ("Test.TestObject" after `using Test.TestObject;`).

#include "engine/reflect/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Test {

enum class TestEnum : int32_t { A = 1, B = 2 };

struct TestStruct {
    int32_t a = 0;
    int32_t b = 0;
    TestEnum e{};

    TestStruct() = default;
    TestStruct(int32_t a, int32_t b, TestEnum e) : a(a), b(b), e(e) {}
    // "(a,b,e)", e written as its flags ("A, B").
    std::string ToString() const;
};

class TestObjectBase {
public:
    virtual ~TestObjectBase() = default;
    int32_t b = 0;

    std::string BaseMethod() const { return "TestObjectBase.BaseMethod"; }
    virtual std::string VirtualMethod() const { return "TestObjectBase.VirtualMethod"; }
    static std::string StaticBaseMethod() { return "TestObjectBase.StaticBaseMethod"; }
};

class TestObject : public TestObjectBase {
public:
    int32_t a = 0;
    std::shared_ptr<TestObject> t;
    TestEnum e{};
    // An array of TestObject made by scripts (null until one is stored).
    std::shared_ptr<engine::reflect::ValueList> ta;

    static std::string StaticField;
    static std::optional<std::string> staticProperty;

    std::string VirtualMethod() const override { return "TestObject.VirtualMethod"; }
    int32_t foo(int32_t x, int32_t y) const {
        return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
    }
    static std::string StaticMethod() { return "TestObject.StaticMethod"; }
    // Visible inside the program only: scripts cannot reach it.
    void InternalMethod() const;
};

}  // namespace Test
