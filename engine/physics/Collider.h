// Collision shapes on scene objects: they block rigid bodies, fire trigger and collision callbacks and
// answer the physics queries. A collider follows its object's transform (position, rotation and scale).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"

class btCollisionShape;

namespace engine {

class GameObject;
class Rigidbody;
class PhysicsWorld;
struct ColliderEntry;

class Collider : public Component {
public:
    ~Collider() override;

    // A trigger reports overlaps (OnTriggerEnter/Stay/Exit) and never blocks anything.
    bool isTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool value);
    // Offset of the shape from the object's origin, in the object's local space.
    const Vector3& center() const { return _center; }
    void SetCenter(const Vector3& value);

    // World-space box around the collider; empty (zero size at the object) while it is not in the world.
    Bounds bounds() const;
    // The rigid body that moves this collider: the nearest one on this object or an ancestor.
    Rigidbody* attachedRigidbody() const;
    // The point of the collider nearest to `position` (the position itself when inside). A non-convex mesh
    // has no inside: the nearest point on its surface.
    Vector3 ClosestPoint(const Vector3& position) const;

    // Order in which colliders were created; overlap queries report colliders in this order.
    uint64_t creationOrder() const { return _creationOrder; }

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

protected:
    Collider();
    Collider(const Collider& other);

    // The shape in the collider's own frame (centred on `center`, which the world applies), sized for
    // the object's absolute world scale. Null when there is nothing to collide with.
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const = 0;
    // Closest point in the collider's frame (origin at the scaled centre, the object's rotation).
    virtual Vector3 LocalClosestPoint(const Vector3& local, const Vector3& scale) const = 0;
    // A size or shape setting changed: the world rebuilds the shape before its next use.
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    bool _isTrigger = false;
    Vector3 _center;
    uint64_t _creationOrder;
    ColliderEntry* _entry = nullptr;  // set while the collider is in the world
};

class BoxCollider : public Collider {
public:
    ENGINE_COMPONENT(BoxCollider)
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;

    const Vector3& size() const { return _size; }
    void SetSize(const Vector3& value);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalClosestPoint(const Vector3& local, const Vector3& scale) const override;

private:
    Vector3 _size = Vector3::one();
};

class SphereCollider : public Collider {
public:
    ENGINE_COMPONENT(SphereCollider)
    SphereCollider() = default;
    SphereCollider(const SphereCollider&) = default;

    float radius() const { return _radius; }
    void SetRadius(float value);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalClosestPoint(const Vector3& local, const Vector3& scale) const override;

private:
    float _radius = 0.5f;
};

// A capsule along one local axis: `direction` 0 = X, 1 = Y (the default), 2 = Z. `height` is the full
// length, caps included; a height below twice the radius makes it a sphere.
class CapsuleCollider : public Collider {
public:
    ENGINE_COMPONENT(CapsuleCollider)
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider&) = default;

    float radius() const { return _radius; }
    void SetRadius(float value);
    float height() const { return _height; }
    void SetHeight(float value);
    int direction() const { return _direction; }
    // Values other than 0, 1 and 2 are refused with an error and change nothing.
    void SetDirection(int value);

    // World radius and half length of the segment between the cap centres, for a world scale.
    float ScaledRadius(const Vector3& scale) const;
    float ScaledHalfSegment(const Vector3& scale) const;

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalClosestPoint(const Vector3& local, const Vector3& scale) const override;

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

// A triangle mesh given as vertices and a triangle index list (three indices per triangle). A convex mesh
// collider uses the hull of the vertices; a non-convex one collides with its triangles and should not
// move with a dynamic rigid body.
class MeshCollider : public Collider {
public:
    ENGINE_COMPONENT(MeshCollider)
    MeshCollider() = default;
    MeshCollider(const MeshCollider&) = default;

    // Replaces the mesh. An index list whose length is not a multiple of three, or with an index outside
    // the vertex list, is refused with an error and the collider keeps its previous mesh.
    bool SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles);
    void ClearMesh();
    const std::vector<Vector3>& vertices() const { return _vertices; }
    const std::vector<int32_t>& triangles() const { return _triangles; }

    bool convex() const { return _convex; }
    void SetConvex(bool value);

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalClosestPoint(const Vector3& local, const Vector3& scale) const override;

private:
    std::vector<Vector3> _vertices;
    std::vector<int32_t> _triangles;
    bool _convex = false;
};

// One point of contact between two colliders, as seen from `thisCollider`: the normal points from the
// other collider towards this one; `separation` is negative while they interpenetrate.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0.0f;
};

// What OnCollisionEnter/Stay/Exit tell a component about the other side of a contact.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    // The other side's velocity relative to this side.
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;
};

}  // namespace engine
