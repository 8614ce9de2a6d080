/*
 * Drives live scene objects, vectors, maths and logging purely through the reflection registry,
 * then checks the results against direct C++ calls. Types are found by name, their fields and
 * methods are looked up on them, and arguments and results travel as Value. The first test follows
 * one object from creation to destruction, so its steps build on each other; the second covers
 * static members, operators and casts that need no scene object.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "tests/support/EngineFixture.h"

using namespace engine;
using namespace engine::reflect;

class EngineTypes : public engine::testing::EngineFixture {};

TEST_F(EngineTypes, SceneObjectsThroughTheRegistry) {
    Registry& reg = Registry::Instance();
    GameObject* go = GameObject::Create("Barn");
    GameObject* child = GameObject::Create("Door", go->transform());
    Value v = Value::From(go);
    const Type* goType = reg.Find("GameObject");
    ASSERT_EQ(v.type(), goType);
    EXPECT_EQ(goType->FindField("name")->GetValue(v).ToString(), "Barn");

    // This Value refers to the live transform rather than a copy, so setting a field through it
    // moves the object itself.
    Value tr = goType->FindField("transform")->GetValue(v);
    EXPECT_EQ(tr.type(), reg.Find("Transform"));
    reg.Find("Transform")->FindField("position")->SetValue(tr, Value::From(Vector3(1, 2, 3)));
    EXPECT_EQ(go->transform()->position(), Vector3(1, 2, 3));
    // Inherited from Component, through a Transform.
    EXPECT_EQ(reg.Find("Transform")->FindField("gameObject")->GetValue(tr).To<GameObject*>(), go);

    // GetMethods returns the overloads of a name, and [0] takes the first, so these calls rely on
    // the overload that takes a string being registered first.
    Value found = reg.Find("Transform")->GetMethods("Find")[0]->Invoke(tr, {Value("Door")});
    EXPECT_EQ(found.To<Transform*>(), child->transform());
    EXPECT_EQ(goType->GetMethods("GetComponent")[0]->Invoke(v, {Value("Transform")}).To<Transform*>(), go->transform());

    // GetComponent<T>() is a generic definition made per component type.
    const Method* generic = nullptr;
    for (const Method* m : goType->GetMethods("GetComponent"))
        if (m->genericArity == 1) generic = m;
    ASSERT_NE(generic, nullptr);
    const Type* transformArg[] = {reg.Find("Transform")};
    EXPECT_EQ(generic->makeGeneric(transformArg)->Invoke(v, {}).To<Transform*>(), go->transform());
    // Vector3 is not a component, so no method is made: the answer is null rather than a method
    // that fails when invoked.
    const Type* vectorArg[] = {reg.Find("Vector3")};
    EXPECT_EQ(generic->makeGeneric(vectorArg), nullptr);

    Transform* t = go->transform();
    reg.Find("Transform")->GetMethods("Translate")[0]->Invoke(tr, {Value::From(Vector3(1, 0, 0))});
    // The position set above was (1,2,3), plus 1 along x. The object was created without a parent,
    // so local and world positions agree.
    EXPECT_EQ(t->localPosition(), Vector3(2, 2, 3));

    // A reference reads null once its object is gone.
    Object::DestroyImmediate(go);
    // Comes last because `t` and `tr` also refer to the destroyed object. The Value notices by
    // itself, and reading a field through it throws.
    EXPECT_TRUE(v.IsNull());
    EXPECT_THROW(goType->FindField("name")->GetValue(v), Error);
}

TEST_F(EngineTypes, VectorsOperatorsCastsAndLog) {
    Registry& reg = Registry::Instance();
    const Type* v3 = reg.Find("Vector3");
    std::vector<Value> args{Value::From(Vector3(1, 2, 3)), Value::From(Vector3(1, 1, 1))};
    // The argument values choose the overload, and the same list is then passed on. Operators are
    // static, so there is no receiver.
    Value sum = v3->FindMethod("op_Addition", args)->InvokeStatic(args);
    EXPECT_EQ(sum.To<Vector3>(), Vector3(2, 3, 4));
    EXPECT_EQ(sum.ToString(), "(2, 3, 4)");
    std::vector<Value> scaled{Value::From(Vector3(1, 2, 3)), Value(2.0f)};
    EXPECT_EQ(v3->FindMethod("op_Multiply", scaled)->InvokeStatic(scaled).To<Vector3>(), Vector3(2, 4, 6));
    EXPECT_EQ(v3->FindField("up")->GetValue().To<Vector3>(), Vector3::up());
    std::vector<Value> two{Value(1.5f), Value(2.5f)};
    // The constructor with two numbers leaves z at 0.
    EXPECT_EQ(v3->FindConstructor(two)->InvokeStatic(two).To<Vector3>(), Vector3(1.5f, 2.5f, 0));

    int casts = 0;
    for (const Method* m : v3->GetMethods("op_Implicit")) {
        // A cast takes just the value it converts.
        ASSERT_EQ(m->parameters.size(), 1u);
        ++casts;
    }
    EXPECT_EQ(casts, 3);

    std::vector<Value> clamp{Value(5.0f), Value(0.0f), Value(1.0f)};
    EXPECT_EQ(reg.Find("Mathf")->FindMethod("Clamp", clamp)->InvokeStatic(clamp), Value(1.0f));
    EXPECT_NEAR(reg.Find("Mathf")->FindField("PI")->GetValue().To<float>(), 3.14159f, 1e-5f);
    EXPECT_FALSE(reg.Find("Mathf")->FindField("PI")->canWrite());

    // The boxed integer has to arrive in the log as its text.
    reg.Find("Debug")->GetMethods("Log")[0]->InvokeStatic({Value(int32_t{42})});
    EXPECT_TRUE(log().Contains(LogLevel::Message, "42"));
    EXPECT_TRUE(reg.Find("Vector3")->scriptable());
    // Being registered does not by itself make a type scriptable.
    EXPECT_FALSE(reg.Find("DateTime")->scriptable());
}
