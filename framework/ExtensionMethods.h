// Small stateless helpers the game calls on scene objects, lists and strings: hierarchy walks by tag or
// layer, list conversions, random picks and shuffles, per-frame rate limiters (the RemoveJitters family),
// matrix and vector conversions, price texts, integer lists and coloured logging.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/reflect/Builder.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {
class Material;
class Renderer;
class RectTransform;
class Text;
class Rigidbody;
class ConfigurableJoint;
enum class ConfigurableJointMotion;
}  // namespace engine

namespace farm {

class ExtensionMethods {
public:
    struct RotationAngleData {
        float Angle = 0;  // radians
        float Side = 0;   // a signed dot product
    };
    enum class Axis { X = 0, Y = 1, Z = 2 };

    // Hierarchy, tags and layers.
    static void SetLayerRecursively(engine::GameObject* obj, int newLayer);
    static void SetTagRecursively(engine::GameObject* obj, const std::string& tag);
    // Depth-first, parent before children, in child order, starting at obj itself.
    static engine::Transform* GetTransformWithTagRecursively(engine::Transform* obj, std::string_view tag);
    static std::vector<engine::Transform*> GetTransformsWithTagRecursively(engine::Transform* obj,
                                                                           std::string_view tag);

    // Every renderer of the object and its active descendants by its first shared material, materials in
    // the order first met.
    using SharedMaterialUsers =
        std::vector<std::pair<std::shared_ptr<engine::Material>, std::vector<engine::Renderer*>>>;
    static SharedMaterialUsers ResolveSharedMaterials(engine::GameObject* go);
    // One copy per shared material, given to every renderer that used the original; the copies in order.
    static std::vector<std::shared_ptr<engine::Material>> InstantiateSharedMaterials(engine::GameObject* go);

    // Lists.
    template <class C> static std::vector<engine::Transform*> ToTransformList(const std::vector<C*>& list) {
        std::vector<engine::Transform*> out;
        out.reserve(list.size());
        for (C* c : list) out.push_back(c ? c->transform() : nullptr);
        return out;
    }
    template <class C> static std::vector<engine::GameObject*> ToGameObjectList(const std::vector<C*>& list) {
        std::vector<engine::GameObject*> out;
        out.reserve(list.size());
        for (C* c : list) out.push_back(c ? c->gameObject() : nullptr);
        return out;
    }
    template <class U, class C> static std::vector<U*> ToComponentList(const std::vector<C*>& list) {
        std::vector<U*> out;
        out.reserve(list.size());
        for (C* c : list) out.push_back(c ? c->template GetComponent<U>() : nullptr);
        return out;
    }

    // For i from 0 to count - 2, swaps item i with item rand.Next(i, count).
    template <class T> static void Shuffle(std::vector<T>& ts, engine::SystemRandom& rand) {
        const int count = static_cast<int>(ts.size());
        for (int i = 0; i < count - 1; ++i) std::swap(ts[i], ts[rand.Next(i, count)]);
    }
    template <class T> static void Shuffle(std::vector<T>& ts) {
        engine::SystemRandom rand;
        Shuffle(ts, rand);
    }
    // The type's default when empty and the only item when there is one (no draw in either case); else
    // a uniform pick with the engine's generator.
    template <class T> static T RandomItem(const std::vector<T>& ts) {
        if (ts.empty()) return T{};
        if (ts.size() == 1) return ts[0];
        return ts[engine::Random::Range(0, static_cast<int>(ts.size()))];
    }
    // One of the enumeration's declared values, uniformly with the engine's generator; the enumeration is
    // one the type registry knows (its declared values live there). Its default when it declares none.
    template <class T> static T RandomEnumItem() {
        static_assert(std::is_enum_v<T>);
        const auto& members = engine::reflect::TypeOf<T>()->enumMembers();
        if (members.empty()) return T{};
        return static_cast<T>(members[engine::Random::Range(0, static_cast<int>(members.size()))].number);
    }
    // Rebuilds the list from the items at the given indexes, in that order; indexes out of range are
    // skipped, an index named twice adds its item twice.
    template <class T> static void Reorder(std::vector<T>& ts, const std::vector<int32_t>* newOrder) {
        if (!newOrder) return;
        std::vector<T> copy = ts;
        ts.clear();
        for (int32_t i : *newOrder)
            if (i >= 0 && i < static_cast<int32_t>(copy.size())) ts.push_back(copy[i]);
    }
    template <class T> static void Reorder(std::vector<T>& ts, std::string_view newOrder) {
        if (newOrder.empty()) return;
        std::vector<int32_t> order = StringToIntegerArray(newOrder);
        Reorder(ts, &order);
    }
    // Splits on space, ',', ';' and '-', keeping the pieces that read as 32-bit integers, in order.
    static std::vector<int32_t> StringToIntegerArray(std::string_view intArray);
    template <class T> static void Log(const std::vector<T>& ts) {
        for (size_t i = 0; i < ts.size(); ++i) {
            std::ostringstream s;
            s << "ts[" << i << "] : " << ts[i];
            engine::Log::Message(s.str());
        }
    }

    // Rate limiters: the next value toward `after`, moving at most speed x deltaTime per call.
    static float RemoveJitters(float before, float after, float maxSpeed);
    static float RemoveJitters(float before, float after, float maxSpeed, float deltaTime);
    static float RemoveJittersAngles(float before, float after, float maxAngularSpeed);
    static float RemoveJittersAngles(float before, float after, float maxAngularSpeed, float deltaTime);
    static engine::Vector2 RemoveJitters(engine::Vector2 before, engine::Vector2 after, float threshold);
    static engine::Vector2 RemoveJitters(engine::Vector2 before, engine::Vector2 after, float threshold,
                                         float deltaTime);
    static engine::Quaternion RemoveJitters(engine::Quaternion before, engine::Quaternion after, float maxAngularSpeed);
    static engine::Quaternion RemoveJitters(engine::Quaternion before, engine::Quaternion after, float maxAngularSpeed,
                                            float deltaTime);

    // Geometry.
    static RotationAngleData GetRotationAngle(engine::Vector3 ForwardDirection, engine::Vector3 NormalDirection,
                                              engine::Vector3 TargetDirection);
    static RotationAngleData GetRotationAngle(engine::Vector3 ForwardDirection, engine::Vector3 TargetDirection);
    static engine::Matrix4x4 CreateRotMatrixXZPlane(float Angle);
    static engine::Vector2 Vector3ToVector2(engine::Vector3 v) { return {v.z, v.x}; }
    static engine::Vector3 Vector2ToVector3(engine::Vector2 v) { return {v.y, 0.0f, v.x}; }
    static engine::Vector3 ExtractPosition(const engine::Matrix4x4& m);
    static engine::Quaternion ExtractRotation(const engine::Matrix4x4& m);
    static engine::Vector3 ExtractScale(const engine::Matrix4x4& m);
    static float Remap(float value, float from1, float to1, float from2, float to2) {
        return from2 + (value - from1) / (to1 - from1) * (to2 - from2);
    }
    // The extent along the axis of the mesh renderers of t and its active descendants, each centred on its
    // transform's position; negative infinity when there is none.
    static float GetAxisSize(engine::Transform* t, Axis axis);
    static void SetMotion(engine::ConfigurableJoint* joint, engine::ConfigurableJointMotion motion);
    // Turns the body to look along the path's segment from the waypoint (in turnDelay seconds with
    // softenedTurn, else at once).
    static void DoPathLookAt(engine::Rigidbody* rb, int waypointIndex, const std::vector<engine::Vector3>& waypoints,
                             bool softenedTurn = true, float turnDelay = 0.25f);

    // UI rectangles.
    // Changes the pivot and moves the rectangle back to where it was.
    static void SetPivot(engine::RectTransform* rectTransform, engine::Vector2 pivot);
    static void SetLeft(engine::RectTransform* rt, float left);
    static void SetRight(engine::RectTransform* rt, float right);
    static void SetTop(engine::RectTransform* rt, float top);
    static void SetBottom(engine::RectTransform* rt, float bottom);
    // The anchored position that puts `to`'s centre over `from`'s centre (screen-space canvases).
    static engine::Vector2 SwitchToRectTransform(engine::RectTransform* from, engine::RectTransform* to);
    // Fades every UI graphic of t and its active descendants in from 0 to its alpha; the callback runs once
    // per graphic.
    static void DOMakeAllChildrenAppear(engine::Transform* t, float duration, engine::Ease ease = engine::Ease::OutBack,
                                        std::function<void()> onComplete = nullptr);
    // Counts the text from startRatio to endRatio as a whole percentage ("50%").
    static engine::Tween TweenPercentageText(engine::Text* t, float startRatio, float endRatio, float duration);

    // Debug output.
    template <class T> static void LogColored(const T& content, std::string_view color = "red") {
        std::ostringstream s;
        s << "<color=" << color << ">" << content << "</color>";
        engine::Log::Message(s.str());
    }
    static void CopyToClipboard(const std::string& text);
    // Circles of 360 one-degree segments in the engine's debug lines, shown for the next frame: in the
    // horizontal plane, in the vertical XY plane, in the XY plane of a matrix, and the horizontal circle
    // in 180 dashes (the segments that start at odd degrees).
    static void DrawDiscXZ(const engine::Vector3& Position, float Radius);
    static void DrawDiscXY(const engine::Vector3& Position, float Radius);
    static void DrawDisc(const engine::Matrix4x4& mat, float Radius);
    static void DrawDiscDashes(const engine::Vector3& Position, float Radius);
    // Draws nothing in the game build.
    static void DrawString(std::string_view text, const engine::Vector3& worldPos,
                           const engine::Color* textColor = nullptr, const engine::Color* backColor = nullptr) {}

    // Prices: the text before the first digit, the new number in the current culture, the text after
    // the last digit.
    static std::string ChangePrice(float newPrice, std::string_view localizedPrice);
    // The price before a rebate, rounded up to a whole unit less one hundredth. A rebate of 100 % or
    // more has no price before it: the text is kept as it is.
    static std::string ComputeRebatePrice(float rebate, float currentPrice, std::string_view localizedPrice);
};

// Plain record of a timed multiplier's extension; nothing in the game reads it.
struct MultiplierExtention {
    MultiplierExtention(float timeMin, float timeMax, float extention)
        : remainingMinutesMin(timeMin), remainingMinutesMax(timeMax), extraTime(extention) {}
    float remainingMinutesMin;
    float remainingMinutesMax;
    float extraTime;
};

// The store review that the game uses belongs to the game manager; this request does nothing.
class NativeReviewRequest {
public:
    static void RequestReview() {}
};

}  // namespace farm
