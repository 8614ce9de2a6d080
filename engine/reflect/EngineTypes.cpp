// Registration of the engine types that data and scripts reach: scene objects, components, transforms,
// vectors, rotations, colours, float math, date-times and the log. They live here because the core and
// math libraries sit below the registry.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/time/DateTime.h"

namespace engine::reflect {
namespace {

// Turns one number into text for VectorText, and through it for Vector2, Vector3, Vector4,
// Quaternion and Color. A change here alters the text of all five at once, so that a number reads
// the same in each.
std::string Num(float v) { return NumberText(v); }

// GetComponent<T>(): the first component of the object assignable to T, or null.
Method::Invoker GetComponentOf(std::span<const Type* const> args) {
    // Exactly one type argument is expected, which matches the count of 1 given where GAME_OBJECT
    // registers this function. The element is read without a length check, so the span must not be
    // empty.
    const Type* wanted = args[0];
    // The type argument has to be Component or something derived from it; the separate comparison
    // is what lets Component itself through. GetComponent<Vector3>() fails both tests, since
    // Vector3 is registered as a struct with no base, and so yields an empty invoker instead of
    // one that searches and finds nothing.
    if (!wanted->IsSubclassOf(TypeOf<Component>()) && wanted != TypeOf<Component>()) return nullptr;
    // The returned function keeps its own copy of the type pointer, because args is only a view
    // and may be gone by the time a call is made. One invoker therefore serves one type argument,
    // while the object to search arrives with each call. The second parameter has no name because
    // the method is registered with an empty parameter list.
    return [wanted](void* target, std::span<const Value>) -> Value {
        // The cast does no check at run time. It holds because this invoker is registered only as
        // an instance method of GameObject, so a registration on another type would read the wrong
        // memory here.
        auto* go = static_cast<GameObject*>(target);
        for (auto& c : go->components()) {
            // The component is wrapped first so that its type can be read from the Value. For
            // GetComponent<Transform>() to match, that type must be the component's own one; plain
            // Component would not be assignable to Transform.
            Value v = Value::From(c.get());
            // The order of components() decides between several that fit. If an object holds a
            // Transform followed by another component, asking for Component gives the Transform,
            // as both are assignable and the loop stops at the first.
            if (v.type()->IsAssignableTo(wanted)) return v;
        }
        // Finding nothing is a normal result, told by an empty Value, and not an error. Callers
        // have to be ready for it.
        return Value();
    };
}

// The log as scripts see it.
struct Debug {};

// Objects at namespace scope in one source file are initialised from top to bottom, so this enum
// is registered before TRANSFORM, which uses Space::Self as a default argument. The quoted names
// are what the registry is given, so renaming an enumerator in C++ does not rename it for scripts,
// while changing a string does.
const auto SPACE = Enum<Space>("Space").Value("World", Space::World).Value("Self", Space::Self).Scriptable();

// The constant exists for the side effect of its initialiser, which runs before the types further
// down that name Object as their base. Params and Defaults describe the method added just before
// them, so their place in the chain matters. Destroy names two parameters and gives one default,
// which belongs to the last: Destroy(obj) runs with t = 0. DestroyImmediate is a lambda because a
// function pointer carries no C++ default arguments, and it ends in the same DestroyFromScript as
// Destroy.
const auto OBJECT = Class<Object>("Object")
                        .Scriptable()
                        .Property("name", &Object::name, &Object::SetName)
                        .Method("GetInstanceID", &Object::GetInstanceID)
                        // Scripts destroy at the end of the frame, never the game's own controllers.
                        .StaticMethod("Destroy", &Object::DestroyFromScript)
                        .Params({"obj", "t"})
                        .Defaults(0.0f)
                        .StaticMethod("DestroyImmediate", [](Object* obj) { Object::DestroyFromScript(obj); })
                        .Params({"obj"})
                        .Method("ToString", [](const Object& o) { return o.name(); });

// A property given only a getter can be read but not assigned, so here enabled is the one that
// scripts may set; the owning object, transform and tag are read-only from this side. The tag is
// written through GameObject instead, whose registration has a setter for it.
const auto COMPONENT = Class<Component>("Component")
                           .Base<Object>()
                           .Scriptable()
                           .Property("gameObject", &Component::gameObject)
                           .Property("transform", &Component::transform)
                           .Property("tag", &Component::tag)
                           .Property("enabled", &Component::enabled, &Component::SetEnabled)
                           .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
                           .Method("CompareTag", &Component::CompareTag)
                           .Params({"tag"})
                           .Method("GetComponent",
                                   [](const Component& c, const std::string& type) -> Component* {
                                       // A component that belongs to no object answers null here,
                                       // where calling straight through would dereference a null
                                       // pointer. The search runs on the owning object, so it can
                                       // return a component other than the one it was called on.
                                       return c.gameObject() ? c.gameObject()->GetComponentByTypeName(type) : nullptr;
                                   })
                           .Params({"type"});

// The parent setter is a lambda because SetParent takes two arguments and a property setter
// supplies one; the second falls back to the C++ default. The registered method states its own
// default of true, since defaults are lost through a member pointer, so the two must be kept in
// step. LookAt names its signature to pick one C++ overload. Its default Vector3::up() is
// evaluated once, at registration, and not at each call. Of the direction vectors only forward can
// be assigned; right and up are read-only.
const auto TRANSFORM = Class<Transform>("Transform")
                           .Base<Component>()
                           .Scriptable()
                           .Property("position", &Transform::position, &Transform::SetPosition)
                           .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
                           .Property("rotation", &Transform::rotation, &Transform::SetRotation)
                           .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
                           .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
                           .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
                           .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
                           .Property("lossyScale", &Transform::lossyScale)
                           .Property("forward", &Transform::forward, &Transform::SetForward)
                           .Property("right", &Transform::right)
                           .Property("up", &Transform::up)
                           .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
                           .Property("root", &Transform::root)
                           .Property("childCount", &Transform::childCount)
                           .Method("GetChild", &Transform::GetChild)
                           .Params({"index"})
                           .Method("Find", &Transform::Find)
                           .Params({"path"})
                           .Method("SetParent", &Transform::SetParent)
                           .Params({"parent", "worldPositionStays"})
                           .Defaults(true)
                           .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
                           .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
                           .Params({"index"})
                           .Method("Translate", &Transform::Translate)
                           .Params({"translation", "relativeTo"})
                           .Defaults(Space::Self)
                           .Method("Rotate", &Transform::Rotate)
                           .Params({"eulers", "relativeTo"})
                           .Defaults(Space::Self)
                           .Method("RotateAround", &Transform::RotateAround)
                           .Params({"point", "axis", "angle"})
                           .Overload<void(const Vector3&, const Vector3&)>("LookAt", &Transform::LookAt)
                           .Params({"worldPosition", "worldUp"})
                           .Defaults(Vector3::up())
                           .Method("TransformPoint", &Transform::TransformPoint)
                           .Params({"position"})
                           .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
                           .Params({"position"})
                           .Method("TransformDirection", &Transform::TransformDirection)
                           .Params({"direction"})
                           .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
                           .Params({"direction"})
                           .Method("IsChildOf", &Transform::IsChildOf)
                           .Params({"parent"});

// GetComponent is registered twice under one name: one form takes a type name as a string, the
// other takes one type argument and no ordinary ones. The second has Component as its declared
// result, and GetComponentOf builds its invoker for the type asked for. activeSelf and
// activeInHierarchy have no setters, so a script changes the active state through SetActive. Find
// and FindWithTag are static and need no object to be called on.
const auto GAME_OBJECT =
    Class<GameObject>("GameObject")
        .Base<Object>()
        .Scriptable()
        .Property("transform", &GameObject::transform)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Property("tag", &GameObject::tag, [](GameObject& g, const std::string& t) { g.SetTag(t); })
        .Property("layer", &GameObject::layer, &GameObject::SetLayer)
        .Method("SetActive", &GameObject::SetActive)
        .Params({"value"})
        .Method("CompareTag", &GameObject::CompareTag)
        .Params({"tag"})
        .Method("GetComponent",
                [](const GameObject& g, const std::string& type) { return g.GetComponentByTypeName(type); })
        .Params({"type"})
        .GenericMethod("GetComponent", 1, TypeOf<Component>(), {}, GetComponentOf)
        .StaticMethod("Find", [](const std::string& name) { return GameObject::Find(name); })
        .Params({"name"})
        .StaticMethod("FindWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); })
        .Params({"tag"});

// Builds the text "(a, b, ...)" from however many numbers it is handed, in the order given. Two
// parts that print as 1 and 2 give "(1, 2)". The caller chooses the parts, so the field order in
// the text is settled at each ToText call below, and an empty list would give "()".
template <class V> std::string VectorText(std::initializer_list<float> parts) {
    std::string s = "(";
    for (float p : parts) {
        // The length tells whether a part has been written yet. At the first part s is just "(",
        // of length 1, so no separator is added; after it s is "(1", of length 2, and each later
        // part gets ", " in front. Changing the opening text to more than one character would put
        // a comma before the first part.
        if (s.size() > 1) s += ", ";
        s += Num(p);
    }
    return s + ")";
}

// The op_ names are those that .NET gives to operator methods, so their spelling must stay exact
// for an operator to be found by name. op_Multiply appears in both orders because v * 2 and 2 * v
// differ in parameter types; both compute the same product. The two op_Implicit entries share a
// name and differ in parameter type. Going to Vector2 drops z and coming back sets it to 0, so (1,
// 2, 3) becomes (1, 2) and then (1, 2, 0).
const auto VECTOR2 = Struct<Vector2>("Vector2")
                         .Scriptable()
                         .Field("x", &Vector2::x)
                         .Field("y", &Vector2::y)
                         .Constructor<float, float>()
                         .Params({"x", "y"})
                         .StaticProperty("zero", &Vector2::zero)
                         .StaticProperty("one", &Vector2::one)
                         .StaticProperty("up", &Vector2::up)
                         .StaticProperty("down", &Vector2::down)
                         .StaticProperty("left", &Vector2::left)
                         .StaticProperty("right", &Vector2::right)
                         .Property("magnitude", &Vector2::magnitude)
                         .Property("sqrMagnitude", &Vector2::sqrMagnitude)
                         .Property("normalized", &Vector2::normalized)
                         .StaticMethod("Dot", &Vector2::Dot)
                         .StaticMethod("Distance", &Vector2::Distance)
                         .StaticMethod("Lerp", &Vector2::Lerp)
                         .StaticMethod("MoveTowards", &Vector2::MoveTowards)
                         .StaticMethod("op_Addition", [](Vector2 a, Vector2 b) { return a + b; })
                         .StaticMethod("op_Subtraction", [](Vector2 a, Vector2 b) { return a - b; })
                         .StaticMethod("op_Multiply", [](Vector2 a, float f) { return a * f; })
                         .StaticMethod("op_Multiply", [](float f, Vector2 a) { return a * f; })
                         .StaticMethod("op_Division", [](Vector2 a, float f) { return a / f; })
                         .StaticMethod("op_Equality", [](Vector2 a, Vector2 b) { return a == b; })
                         .StaticMethod("op_Inequality", [](Vector2 a, Vector2 b) { return a != b; })
                         .StaticMethod("op_UnaryNegation", [](Vector2 a) { return -a; })
                         .StaticMethod("op_Implicit", [](Vector3 v) { return Vector2(v.x, v.y); })
                         .StaticMethod("op_Implicit", [](Vector2 v) { return Vector3(v.x, v.y, 0); })
                         .ToText([](const Vector2& v) {
                             // Only the two stored fields are printed; the magnitude and the
                             // normalized vector follow from them.
                             return VectorText<Vector2>({v.x, v.y});
                         });

// There are two constructors, told apart by their number of arguments, and the shorter one leaves
// z to the C++ constructor. The conversions to and from Vector2 are also listed under VECTOR2, so
// a search on either type meets them; a change to one copy must be made in the other too. The
// conversion from Vector4 drops w, so (1, 2, 3, 4) becomes (1, 2, 3). It is listed under VECTOR4
// as well, whereas the opposite direction is found only there.
const auto VECTOR3 = Struct<Vector3>("Vector3")
                         .Scriptable()
                         .Field("x", &Vector3::x)
                         .Field("y", &Vector3::y)
                         .Field("z", &Vector3::z)
                         .Constructor<float, float, float>()
                         .Params({"x", "y", "z"})
                         .Constructor<float, float>()
                         .Params({"x", "y"})
                         .StaticProperty("zero", &Vector3::zero)
                         .StaticProperty("one", &Vector3::one)
                         .StaticProperty("up", &Vector3::up)
                         .StaticProperty("down", &Vector3::down)
                         .StaticProperty("left", &Vector3::left)
                         .StaticProperty("right", &Vector3::right)
                         .StaticProperty("forward", &Vector3::forward)
                         .StaticProperty("back", &Vector3::back)
                         .Property("magnitude", &Vector3::magnitude)
                         .Property("sqrMagnitude", &Vector3::sqrMagnitude)
                         .Property("normalized", &Vector3::normalized)
                         .StaticMethod("Dot", &Vector3::Dot)
                         .StaticMethod("Cross", &Vector3::Cross)
                         .StaticMethod("Distance", &Vector3::Distance)
                         .StaticMethod("Scale", &Vector3::Scale)
                         .StaticMethod("Lerp", &Vector3::Lerp)
                         .StaticMethod("LerpUnclamped", &Vector3::LerpUnclamped)
                         .StaticMethod("MoveTowards", &Vector3::MoveTowards)
                         .StaticMethod("Min", &Vector3::Min)
                         .StaticMethod("Max", &Vector3::Max)
                         .StaticMethod("op_Addition", [](Vector3 a, Vector3 b) { return a + b; })
                         .StaticMethod("op_Subtraction", [](Vector3 a, Vector3 b) { return a - b; })
                         .StaticMethod("op_Multiply", [](Vector3 a, float f) { return a * f; })
                         .StaticMethod("op_Multiply", [](float f, Vector3 a) { return a * f; })
                         .StaticMethod("op_Division", [](Vector3 a, float f) { return a / f; })
                         .StaticMethod("op_Equality", [](Vector3 a, Vector3 b) { return a == b; })
                         .StaticMethod("op_Inequality", [](Vector3 a, Vector3 b) { return a != b; })
                         .StaticMethod("op_UnaryNegation", [](Vector3 a) { return -a; })
                         .StaticMethod("op_Implicit", [](Vector2 v) { return Vector3(v.x, v.y, 0); })
                         .StaticMethod("op_Implicit", [](Vector3 v) { return Vector2(v.x, v.y); })
                         .StaticMethod("op_Implicit", [](Vector4 v) { return Vector3(v.x, v.y, v.z); })
                         .ToText([](const Vector3& v) {
                             // The order x, y, z is that of the three-argument constructor, so the
                             // text can be read as its argument list.
                             return VectorText<Vector3>({v.x, v.y, v.z});
                         });

// A Vector3 becomes a Vector4 with w = 0, so (1, 2, 3) gives (1, 2, 3, 0). Code that needs w = 1,
// as for a point multiplied by a translation matrix, has to set it afterwards. Going back drops w
// whatever its value, without dividing by it. The conversions between Vector4 and Color are
// registered with COLOR, not here.
const auto VECTOR4 = Struct<Vector4>("Vector4")
                         .Scriptable()
                         .Field("x", &Vector4::x)
                         .Field("y", &Vector4::y)
                         .Field("z", &Vector4::z)
                         .Field("w", &Vector4::w)
                         .Constructor<float, float, float, float>()
                         .Params({"x", "y", "z", "w"})
                         .StaticProperty("zero", &Vector4::zero)
                         .StaticProperty("one", &Vector4::one)
                         .StaticMethod("Dot", &Vector4::Dot)
                         .StaticMethod("Scale", &Vector4::Scale)
                         .StaticMethod("op_Addition", [](Vector4 a, Vector4 b) { return a + b; })
                         .StaticMethod("op_Subtraction", [](Vector4 a, Vector4 b) { return a - b; })
                         .StaticMethod("op_Multiply", [](Vector4 a, float f) { return a * f; })
                         .StaticMethod("op_Division", [](Vector4 a, float f) { return a / f; })
                         .StaticMethod("op_Equality", [](Vector4 a, Vector4 b) { return a == b; })
                         .StaticMethod("op_Inequality", [](Vector4 a, Vector4 b) { return a != b; })
                         .StaticMethod("op_Implicit", [](Vector3 v) { return Vector4(v, 0); })
                         .StaticMethod("op_Implicit", [](Vector4 v) { return Vector3(v.x, v.y, v.z); })
                         .ToText([](const Vector4& v) {
                             return VectorText<Vector4>({v.x, v.y, v.z, v.w});
                         });

// Euler is registered in two forms, three floats or one Vector3, and each has to spell out its
// signature because the name alone does not say which C++ function is meant. Both op_Multiply
// entries keep the quaternion on the left: with a quaternion on the right the result is a
// quaternion, with a Vector3 it is the rotated vector. Quaternion products depend on order, so the
// operands must not be swapped. eulerAngles is read-only here; scripts build a rotation from
// angles with Euler.
const auto QUATERNION = Struct<Quaternion>("Quaternion")
                            .Scriptable()
                            .Field("x", &Quaternion::x)
                            .Field("y", &Quaternion::y)
                            .Field("z", &Quaternion::z)
                            .Field("w", &Quaternion::w)
                            .Constructor<float, float, float, float>()
                            .Params({"x", "y", "z", "w"})
                            .StaticProperty("identity", &Quaternion::identity)
                            .Property("eulerAngles", &Quaternion::eulerAngles)
                            .Overload<Quaternion(float, float, float)>("Euler", &Quaternion::Euler)
                            .Params({"x", "y", "z"})
                            .Overload<Quaternion(Vector3)>("Euler", &Quaternion::Euler)
                            .Params({"euler"})
                            .StaticMethod("AngleAxis", &Quaternion::AngleAxis)
                            .Params({"angle", "axis"})
                            .StaticMethod("Slerp", &Quaternion::Slerp)
                            .StaticMethod("Lerp", &Quaternion::Lerp)
                            .Overload<Quaternion(Quaternion)>("Inverse", &Quaternion::Inverse)
                            .StaticMethod("Angle", &Quaternion::Angle)
                            .StaticMethod("op_Multiply", [](Quaternion a, Quaternion b) { return a * b; })
                            .StaticMethod("op_Multiply", [](Quaternion q, Vector3 v) { return q * v; })
                            .StaticMethod("op_Equality", [](Quaternion a, Quaternion b) { return a == b; })
                            .StaticMethod("op_Inequality", [](Quaternion a, Quaternion b) { return a != b; })
                            .ToText([](const Quaternion& q) {
                                // Prints the four raw components with w last, as the constructor
                                // takes them, and not the Euler angles.
                                return VectorText<Quaternion>({q.x, q.y, q.z, q.w});
                            });

// Colour and Vector4 convert both ways by position, r, g, b, a to x, y, z, w, so the round trip
// keeps all four numbers. Both directions are registered here because VECTOR4 lists neither.
// op_Multiply takes a second colour or a float, chosen by the type of the right operand. The
// three-argument constructor leaves alpha to the C++ constructor. The text written and the "#"
// text read are different forms, so FromText is not the reverse of ToText, and unlike DATE_TIME
// this type does not ask for JsonAsText.
const auto COLOR = Struct<Color>("Color")
                       .Scriptable()
                       .Field("r", &Color::r)
                       .Field("g", &Color::g)
                       .Field("b", &Color::b)
                       .Field("a", &Color::a)
                       .Constructor<float, float, float, float>()
                       .Params({"r", "g", "b", "a"})
                       .Constructor<float, float, float>()
                       .Params({"r", "g", "b"})
                       .StaticProperty("white", &Color::white)
                       .StaticProperty("black", &Color::black)
                       .StaticProperty("red", &Color::red)
                       .StaticProperty("green", &Color::green)
                       .StaticProperty("blue", &Color::blue)
                       .StaticProperty("yellow", &Color::yellow)
                       .StaticProperty("cyan", &Color::cyan)
                       .StaticProperty("magenta", &Color::magenta)
                       .StaticProperty("gray", &Color::gray)
                       .StaticProperty("grey", &Color::grey)
                       .StaticProperty("clear", &Color::clear)
                       .StaticMethod("Lerp", &Color::Lerp)
                       .StaticMethod("op_Addition", [](Color a, Color b) { return a + b; })
                       .StaticMethod("op_Subtraction", [](Color a, Color b) { return a - b; })
                       .StaticMethod("op_Multiply", [](Color a, Color b) { return a * b; })
                       .StaticMethod("op_Multiply", [](Color a, float f) { return a * f; })
                       .StaticMethod("op_Division", [](Color a, float f) { return a / f; })
                       .StaticMethod("op_Equality", [](Color a, Color b) { return a == b; })
                       .StaticMethod("op_Inequality", [](Color a, Color b) { return a != b; })
                       .StaticMethod("op_Implicit", [](Vector4 v) { return Color(v.x, v.y, v.z, v.w); })
                       .StaticMethod("op_Implicit", [](Color c) { return Vector4(c.r, c.g, c.b, c.a); })
                       .ToText([](const Color& c) {
                           // The prefix keeps a colour apart from a Vector4 with the same numbers:
                           // one prints as "RGBA(1, 0, 0, 1)", the other as "(1, 0, 0, 1)".
                           return "RGBA" + VectorText<Color>({c.r, c.g, c.b, c.a});
                       })
                       // Data may also write colours as "#RRGGBB" or "#RRGGBBAA".
                       .FromText([](std::string_view s, Color& c) { return ColorUtility::TryParseHtmlString(s, c); });

// Abs, Min, Max and Clamp are registered for float and for int so that whole numbers stay whole.
// Passing ints through float would lose exactness above 2^24: 16777217 would come back as
// 16777216. These entries and the two forms of Log use Overload with a full signature, as the bare
// name would be ambiguous in C++; functions added with StaticMethod need no such choice. Giving
// one of those a second C++ overload would stop its line from compiling until it names a
// signature.
const auto MATHF = Class<Mathf>("Mathf")
                       .Scriptable()
                       .Field("PI", &Mathf::PI)
                       .Field("Deg2Rad", &Mathf::Deg2Rad)
                       .Field("Rad2Deg", &Mathf::Rad2Deg)
                       .Field("Infinity", &Mathf::Infinity)
                       .Field("Epsilon", &Mathf::Epsilon)
                       .Overload<float(float)>("Abs", &Mathf::Abs)
                       .Overload<int(int)>("Abs", &Mathf::Abs)
                       .Overload<float(float, float)>("Min", &Mathf::Min)
                       .Overload<int(int, int)>("Min", &Mathf::Min)
                       .Overload<float(float, float)>("Max", &Mathf::Max)
                       .Overload<int(int, int)>("Max", &Mathf::Max)
                       .Overload<float(float, float, float)>("Clamp", &Mathf::Clamp)
                       .Overload<int(int, int, int)>("Clamp", &Mathf::Clamp)
                       .StaticMethod("Clamp01", &Mathf::Clamp01)
                       .StaticMethod("Sign", &Mathf::Sign)
                       .StaticMethod("Floor", &Mathf::Floor)
                       .StaticMethod("Ceil", &Mathf::Ceil)
                       .StaticMethod("Round", &Mathf::Round)
                       .StaticMethod("FloorToInt", &Mathf::FloorToInt)
                       .StaticMethod("CeilToInt", &Mathf::CeilToInt)
                       .StaticMethod("RoundToInt", &Mathf::RoundToInt)
                       .StaticMethod("Sqrt", &Mathf::Sqrt)
                       .StaticMethod("Pow", &Mathf::Pow)
                       .StaticMethod("Exp", &Mathf::Exp)
                       .Overload<float(float)>("Log", &Mathf::Log)
                       .Overload<float(float, float)>("Log", &Mathf::Log)
                       .StaticMethod("Log10", &Mathf::Log10)
                       .StaticMethod("Sin", &Mathf::Sin)
                       .StaticMethod("Cos", &Mathf::Cos)
                       .StaticMethod("Tan", &Mathf::Tan)
                       .StaticMethod("Asin", &Mathf::Asin)
                       .StaticMethod("Acos", &Mathf::Acos)
                       .StaticMethod("Atan", &Mathf::Atan)
                       .StaticMethod("Atan2", &Mathf::Atan2)
                       .StaticMethod("Lerp", &Mathf::Lerp)
                       .StaticMethod("LerpUnclamped", &Mathf::LerpUnclamped)
                       .StaticMethod("InverseLerp", &Mathf::InverseLerp)
                       .StaticMethod("SmoothStep", &Mathf::SmoothStep)
                       .StaticMethod("Approximately", &Mathf::Approximately)
                       .StaticMethod("Repeat", &Mathf::Repeat)
                       .StaticMethod("PingPong", &Mathf::PingPong);

// The empty struct only gives the registry a type to hang the name on; the work is done by Log.
// Each parameter is a Value, so a script may pass a number, a vector or an object without a
// separate overload for each, and the text is made by ToString when the call happens. The three
// methods differ only in the level they write to.
const auto DEBUG = Class<Debug>("Debug")
                       .Scriptable()
                       .StaticMethod("Log", [](const Value& v) { Log::Message(v.ToString()); })
                       .Params({"message"})
                       .StaticMethod("LogWarning", [](const Value& v) { Log::Warning(v.ToString()); })
                       .Params({"message"})
                       .StaticMethod("LogError", [](const Value& v) { Log::Error(v.ToString()); })
                       .Params({"message"});

// Date-times are written in JSON as their round-trip text; the text keeps the clock (Z, offset, none).
const auto DATE_TIME = Struct<DateTime>("DateTime")
                           .ToText([](const DateTime& d) { return d.ToIsoString(); })
                           .FromText([](std::string_view s, DateTime& d) {
                               // Reads the form that ToIsoString writes, which matters because
                               // JsonAsText makes this pair the way a date-time is saved and
                               // loaded. A change to one side has to be matched in the other.
                               auto parsed = DateTime::ParseIso(s);
                               // The target is assigned only after a successful parse, so with bad
                               // text d keeps the value it had and the caller learns of the
                               // failure from the false returned below.
                               if (parsed) d = *parsed;
                               return parsed.has_value();
                           })
                           .JsonAsText();

const auto TIME_SPAN = Struct<TimeSpan>("TimeSpan")
                           .ToText([](const TimeSpan& t) { return t.ToString(); })
                           .Property("TotalSeconds", &TimeSpan::TotalSeconds)
                           .NotSerialized()
                           .Property("TotalMinutes", &TimeSpan::TotalMinutes)
                           .NotSerialized()
                           .Property("TotalHours", &TimeSpan::TotalHours)
                           .NotSerialized()
                           .Property("TotalDays", &TimeSpan::TotalDays)
                           .NotSerialized();

}  // namespace
}  // namespace engine::reflect
