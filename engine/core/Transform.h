// Position, rotation and scale of a scene object, in a hierarchy. Every object has exactly one.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
public:
    ENGINE_COMPONENT(Transform)
    Transform() = default;
    Transform(const Transform&) = default;
    ~Transform() override;

    // Local values, relative to the parent.
    const Vector3& localPosition() const { return _localPosition; }
    const Quaternion& localRotation() const { return _localRotation; }
    const Vector3& localScale() const { return _localScale; }
    void SetLocalPosition(const Vector3& v);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& v);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& euler);

    // World values.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const;
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& v);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& euler);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    void SetForward(const Vector3& dir);

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& euler, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up());

    // Hierarchy.
    Transform* parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    // Finds a descendant by a '/'-separated path of child names.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;
    void DetachChildren();

    // Set whenever the transform or an ancestor changes; the reader clears it.
    bool hasChanged = true;
    // Grows on every change of this transform or of an ancestor: cheap change detection for caches.
    uint64_t version() const { return _version; }
    // Grows on every change of any transform: lets a cache over many transforms skip a scan when nothing
    // moved at all (the physics follows its own transforms through the watched change list below).
    static uint64_t changeCount() { return _changeCount; }

    // A change list for one reader that follows many transforms (the physics world), so that it never
    // looks at every transform to find the few that moved. The reader marks a transform it follows with
    // a key of its own (an index into its tables; -1 for none); a marked transform is listed once when
    // it or an ancestor changes, until the reader takes the list. Taking the list reads each listed
    // transform's world matrix, which is what lets the next change of an ancestor reach it again (see
    // MarkDirty).
    void SetWatchKey(int32_t key);
    int32_t watchKey() const { return _watch.key; }
    static bool HasWatchedChanges() { return !_watchedChanges.empty(); }
    // Moves the list into `out` (emptied first; capacities are kept on both sides). Entries are null for
    // transforms destroyed or unmarked since they were listed.
    static void TakeWatchedChanges(std::vector<Transform*>& out);

protected:
    // Lets a derived transform (the UI's) react to changes.
    virtual void OnChanged() {}
    // Lets a derived transform (the UI's) react to a new place among its siblings.
    virtual void OnSiblingIndexChanged() {}
    // A template object goes live without a copy (GameObject::TakeFromTemplate): a derived transform
    // starts afresh what a copy would.
    virtual void OnTakenFromTemplate() {}

private:
    friend class GameObject;
    void MarkDirty();

    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();
    mutable Matrix4x4 _world;
    mutable bool _worldDirty = true;
    uint64_t _version = 0;
    static uint64_t _changeCount;

    // Watching belongs to the transform itself: a copy (Instantiate) starts unwatched and unlisted.
    struct Watch {
        int32_t key = -1;
        int32_t slot = -1;  // in _watchedChanges
        Watch() = default;
        Watch(const Watch&) {}
        Watch& operator=(const Watch&) { return *this; }
    };
    Watch _watch;
    static std::vector<Transform*> _watchedChanges;
};

}  // namespace engine
