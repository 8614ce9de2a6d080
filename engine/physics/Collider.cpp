/*
 * Connects the engine's collider components to Bullet shapes held by the physics world. Enabling
 * and disabling register and remove a collider, and property changes are reported with a flag that
 * is true when the geometry itself changed. BuildShape bakes the scale into a shape around the
 * local origin, while centre and rotation are applied through a pose. LocalClosestPoint answers
 * from the same scaled dimensions without needing a registered shape. Queries that read the
 * registered entry first let the world synchronise pending changes.
 */
#include "engine/physics/Collider.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PrimitiveGeometry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Log.h"

namespace engine {

namespace {

// Numbers start at 1 and rise with each collider constructed, so a smaller number means an earlier
// one.
uint64_t NextCreationOrder() {
    static uint64_t next = 1;
    return next++;
}

float MaxOf(const Vector3& v) { return std::max({v.x, v.y, v.z}); }

// Mirroring is removed here: a scale of -2 counts as 2, so sizes multiplied by it do not turn
// negative.
Vector3 AbsScaleOf(const Transform& t) {
    Vector3 s = t.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Bullet rounds box corners by the margin; keep it small next to the box.
std::unique_ptr<btCollisionShape> MakeBox(const Vector3& half) {
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    float smallest = std::min({half.x, half.y, half.z});
    // With a smallest half size of 0.1 the margin is 0.02; from 0.2 upwards it stays at 0.04.
    box->setMargin(std::min(0.04f, 0.2f * smallest));
    return box;
}

// Triangle meshes keep their vertex data alive as long as the shape.
struct MeshData {
    std::unique_ptr<btTriangleMesh> mesh;
};
// Bullet's mesh shape keeps only a plain pointer to the triangle data. Bases are constructed in
// the order listed and destroyed in reverse, so having MeshData first makes the data exist before
// the shape reads it and outlive the shape.
struct OwnedMeshShape : private MeshData, public btBvhTriangleMeshShape {
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
        : MeshData{std::move(m)}, btBvhTriangleMeshShape(mesh.get(), true) {}
};

}  // namespace

Collider::Collider() : _creationOrder(NextCreationOrder()) {}

// A copy takes the settings but gets its own creation number. The registration entry is not taken
// over, so the copy has to be registered itself.
Collider::Collider(const Collider& other)
    : Component(other), _isTrigger(other._isTrigger), _center(other._center), _creationOrder(NextCreationOrder()) {}

Collider::~Collider() {
    // A collider that is still registered must be taken out here, or the world would keep a
    // pointer to a destroyed object.
    if (_entry) PhysicsWorld::Get().RemoveCollider(this);
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(this); }
// A new parent can place the collider under a different Rigidbody, so the world has to be told
// although the shape stays the same.
void Collider::OnTransformParentChanged() { PhysicsWorld::Get().ColliderChanged(this, false); }

void Collider::SetIsTrigger(bool value) {
    if (_isTrigger == value) return;
    _isTrigger = value;
    PhysicsWorld::Get().ColliderChanged(this, false);
}

void Collider::SetCenter(const Vector3& value) {
    if (_center == value) return;
    _center = value;
    // A new offset moves the shape: the collider is put in place again.
    PhysicsWorld::Get().ColliderChanged(this, false);
}

// Shared by the setters of the derived colliders; passing true tells the world that the geometry
// changed, not just placement or role.
void Collider::ShapeChanged() { PhysicsWorld::Get().ColliderChanged(this, true); }

Rigidbody* Collider::attachedRigidbody() const {
    if (_entry) {
        // A dirty entry may still name the previous owner, so it is synchronised before the owner
        // is read.
        if (_entry->dirty) PhysicsWorld::Get().Sync();
        return _entry->owner ? _entry->owner->rb : nullptr;
    }
    // Without an entry the hierarchy is searched directly, starting at the collider's own object
    // and going up, so the nearest Rigidbody wins.
    for (GameObject* go = gameObject(); go; go = go->parentObject())
        if (auto* rb = go->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    Transform* t = transform();
    // Without a registration there is no shape to measure, so the result is a zero-size box at the
    // object's position, or at the origin if there is no transform.
    if (!_entry || !t) return Bounds(t ? t->position() : Vector3::zero(), Vector3::zero());
    PhysicsWorld::Get().Sync();
    // A shape can be missing even when registered: BuildShape returns null for a mesh collider
    // with no data.
    if (!_entry->shape) return Bounds(t->position(), Vector3::zero());
    Vector3 c = t->TransformPoint(_center);
    Quaternion q = t->rotation();
    // The pose holds no scale because the shape already contains it; adding it here would apply it
    // twice.
    btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), btVector3(c.x, c.y, c.z));
    btVector3 mn, mx;
    // The box is aligned to the world axes, so a rotated collider gets a larger one: a unit cube
    // turned 45 degrees about Y is about 1.414 wide.
    _entry->shape->getAabb(pose, mn, mx);
    Bounds b;
    b.SetMinMax({mn.x(), mn.y(), mn.z()}, {mx.x(), mx.y(), mx.z()});
    return b;
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
    Transform* t = transform();
    if (!t) return position;
    Vector3 c = t->TransformPoint(_center);
    Quaternion q = t->rotation();
    // Undoes position and rotation but not scale, which is passed on for the dimensions. With the
    // centre at (10, 0, 0), no rotation and position (15, 0, 0), local is (5, 0, 0). No registered
    // shape is used, so this also answers for a disabled collider.
    Vector3 local = Quaternion::Inverse(q) * (position - c);
    return c + q * LocalClosestPoint(local, AbsScaleOf(*t));
}

// ---- box ----

void BoxCollider::SetSize(const Vector3& value) {
    if (_size == value) return;
    _size = value;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vector3& scale) const {
    // Bullet's box takes half extents. Size (2, 4, -6) with scale (1, 0.5, 1) gives (1, 1, 3), as
    // the sign of the size is ignored.
    Vector3 half = Vector3::Scale(Vector3(std::fabs(_size.x), std::fabs(_size.y), std::fabs(_size.z)), scale) * 0.5f;
    return MakeBox(half);
}

Vector3 BoxCollider::LocalClosestPoint(const Vector3& p, const Vector3& scale) const {
    // Must stay the same formula as in BuildShape, or closest points would disagree with the
    // simulated box.
    Vector3 half = Vector3::Scale(Vector3(std::fabs(_size.x), std::fabs(_size.y), std::fabs(_size.z)), scale) * 0.5f;
    return geometry::ClosestOnBox(p, half);
}

// ---- sphere ----

void SphereCollider::SetRadius(float value) {
    if (_radius == value) return;
    _radius = value;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vector3& scale) const {
    // A sphere cannot be stretched unevenly, so the largest axis decides: radius 0.5 with scale
    // (1, 3, 2) becomes 1.5.
    return std::make_unique<btSphereShape>(std::fabs(_radius) * MaxOf(scale));
}

Vector3 SphereCollider::LocalClosestPoint(const Vector3& p, const Vector3& scale) const {
    return geometry::ClosestOnSphere(p, std::fabs(_radius) * MaxOf(scale));
}

// ---- capsule ----

void CapsuleCollider::SetRadius(float value) {
    if (_radius == value) return;
    _radius = value;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    if (_height == value) return;
    _height = value;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int value) {
    // The value is later used as an index into the scale vector, where anything outside 0..2 would
    // throw, so a bad one is reported and the old direction kept.
    if (value < 0 || value > 2) {
        Log::Error("CapsuleCollider: direction must be 0 (X), 1 (Y) or 2 (Z), not " + std::to_string(value));
        return;
    }
    if (_direction == value) return;
    _direction = value;
    ShapeChanged();
}

float CapsuleCollider::ScaledRadius(const Vector3& scale) const {
    // Picks the two axes across the capsule: y and z for direction 0, x and z for 1, x and y for
    // 2. The larger one scales the radius, which keeps the cross-section round.
    float a = _direction == 0 ? scale.y : scale.x;
    float b = _direction == 2 ? scale.y : scale.z;
    return std::fabs(_radius) * std::max(a, b);
}

float CapsuleCollider::ScaledHalfSegment(const Vector3& scale) const {
    float h = std::fabs(_height) * scale[_direction];
    // The height includes both round caps, so the radius is taken off each half: height 2 and
    // radius 0.5 leave 0.5. If the caps alone exceed the height, the segment is 0.
    return std::max(0.0f, h * 0.5f - ScaledRadius(scale));
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const Vector3& scale) const {
    float r = ScaledRadius(scale), half = ScaledHalfSegment(scale);
    // With no straight part left the capsule is just a ball, so a sphere shape is used.
    if (half <= 0.0f) return std::make_unique<btSphereShape>(r);
    switch (_direction) {
        // Bullet's capsule height is the distance between the cap centres, not the full length.
        // Radius 0.5 and half 0.5 give 1 here and a total length of 2.
        case 0: return std::make_unique<btCapsuleShapeX>(r, 2.0f * half);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, 2.0f * half);
        default: return std::make_unique<btCapsuleShape>(r, 2.0f * half);
    }
}

Vector3 CapsuleCollider::LocalClosestPoint(const Vector3& p, const Vector3& scale) const {
    return geometry::ClosestOnCapsule(p, _direction, ScaledHalfSegment(scale), ScaledRadius(scale));
}

// ---- mesh ----

bool MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int32_t> triangles) {
    // Both checks run before anything is stored, so a rejected mesh leaves the previous one in
    // place.
    if (triangles.size() % 3 != 0) {
        Log::Error("MeshCollider: the triangle list has " + std::to_string(triangles.size()) +
                   " indices, not a multiple of 3; mesh not changed");
        return false;
    }
    // BuildShape and LocalClosestPoint index the vertices without checking, so they rely on this
    // loop. Negative values are tested first because the cast would turn them into huge sizes.
    for (int32_t i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) {
            Log::Error("MeshCollider: triangle index " + std::to_string(i) + " is outside the " +
                       std::to_string(vertices.size()) + " vertices; mesh not changed");
            return false;
        }
    _vertices = std::move(vertices);
    _triangles = std::move(triangles);
    ShapeChanged();
    return true;
}

void MeshCollider::ClearMesh() {
    _vertices.clear();
    _triangles.clear();
    // With both lists empty BuildShape returns null, so the collider then has no shape.
    ShapeChanged();
}

void MeshCollider::SetConvex(bool value) {
    if (_convex == value) return;
    _convex = value;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale) const {
    // The convex form uses only the vertices and ignores the triangle list, so a mesh without
    // triangles still works here.
    if (_convex) {
        if (_vertices.empty()) return nullptr;
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vector3& v : _vertices)
            hull->addPoint(btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z), false);
        // The points were added with the bounds update switched off, so the bounds are computed
        // once here instead of once per point.
        hull->recalcLocalAabb();
        // Bullet adds the margin around the hull; this is far below its default of 0.04, so the
        // surface stays close to the vertices.
        hull->setMargin(0.001f);
        return hull;
    }
    if (_triangles.empty()) return nullptr;
    // Asks for 32-bit indices, so the mesh is not limited to 65536 vertices, and for
    // three-component vertices.
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    auto at = [&](int32_t i) {
        const Vector3& v = _vertices[static_cast<size_t>(i)];
        return btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
    };
    // The last argument turns off the search for duplicate vertices, so each triangle stores its
    // own three corners.
    for (size_t i = 0; i + 2 < _triangles.size(); i += 3)
        mesh->addTriangle(at(_triangles[i]), at(_triangles[i + 1]), at(_triangles[i + 2]), false);
    // The shape takes ownership of the triangle data, which it goes on reading during collision
    // tests.
    return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

Vector3 MeshCollider::LocalClosestPoint(const Vector3& p, const Vector3& scale) const {
    if (_convex) {
        if (_vertices.empty()) return p;
        // The distance between the point and the hull, by GJK.
        btConvexHullShape hull;
        for (const Vector3& v : _vertices) hull.addPoint(btVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z), false);
        hull.recalcLocalAabb();
        // Zero margin, unlike in BuildShape, so the distance is measured to the hull itself; the
        // zero-radius sphere below acts as a point.
        hull.setMargin(0.0f);
        btSphereShape point(0.0f);
        btVoronoiSimplexSolver simplex;
        // The point is object A and the hull is object B. No penetration solver is given, so this
        // only has to answer for points outside the hull.
        btGjkPairDetector gjk(&point, &hull, &simplex, nullptr);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA.setIdentity();
        input.m_transformA.setOrigin(btVector3(p.x, p.y, p.z));
        input.m_transformB.setIdentity();
        btPointCollector out;
        gjk.getClosestPoints(input, out, nullptr);
        // A point on or inside the hull, or one without a result, is returned as its own closest
        // point.
        if (!out.m_hasResult || out.m_distance <= 0.0f) return p;
        // Bullet reports the contact on object B, which is the hull, and both transforms share the
        // local frame, so no conversion is needed.
        return {out.m_pointInWorld.x(), out.m_pointInWorld.y(), out.m_pointInWorld.z()};
    }
    if (_triangles.empty()) return p;
    Vector3 best = p;
    float bestD = std::numeric_limits<float>::infinity();
    auto at = [&](int32_t i) { return Vector3::Scale(_vertices[static_cast<size_t>(i)], scale); };
    // Tries every triangle, so the cost grows with the mesh. The triangles are treated as a
    // surface without an interior, so a point enclosed by the mesh still gets a point on a
    // triangle.
    for (size_t i = 0; i + 2 < _triangles.size(); i += 3) {
        Vector3 q = geometry::ClosestOnTriangle(p, at(_triangles[i]), at(_triangles[i + 1]), at(_triangles[i + 2]));
        float d = (q - p).sqrMagnitude();
        // Squared distances order the same way as distances and need no root. The strict
        // comparison keeps the first triangle on a tie, and starting from infinity lets the first
        // finite distance win.
        if (d < bestD) bestD = d, best = q;
    }
    return best;
}

}  // namespace engine
