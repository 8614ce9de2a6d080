/*
 * Stores each object's position, rotation and scale relative to its parent and derives world
 * values on demand. Setters for world values convert into the parent's space and go through the
 * local setters, which end in MarkDirty. That raises the change counters, lists a watched
 * transform and marks descendants dirty; localToWorldMatrix later recomputes a dirty matrix from
 * the ancestors down. Hierarchy calls work on the child lists of the game objects, or on the
 * scene's roots.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

uint64_t Transform::_changeCount = 0;
// A listed transform's _watch.slot is its index here, so entries are nulled and not erased while
// the list is filling.
std::vector<Transform*> Transform::_watchedChanges;

// Only an entry still in the list can be nulled. One already taken has slot -1, so the reader must
// finish with it before the transform is destroyed.
Transform::~Transform() {
    if (_watch.slot >= 0) _watchedChanges[static_cast<size_t>(_watch.slot)] = nullptr;
}

// Every negative key counts as -1 and unlists the transform. Changing one valid key for another
// lists it again if it is not listed now.
void Transform::SetWatchKey(int32_t key) {
    _watch.key = key < 0 ? -1 : key;
    if (_watch.key < 0 && _watch.slot >= 0) {
        _watchedChanges[static_cast<size_t>(_watch.slot)] = nullptr;
        _watch.slot = -1;
    } else if (_watch.key >= 0 && _watch.slot < 0) {
        // Listed at once: the new reader has not seen where it is yet.
        _watch.slot = static_cast<int32_t>(_watchedChanges.size());
        _watchedChanges.push_back(this);
    }
}

void Transform::TakeWatchedChanges(std::vector<Transform*>& out) {
    out.clear();
    // The swap leaves the shared list empty but gives it the reader's old capacity, so steady use
    // does not allocate each time.
    out.swap(_watchedChanges);
    for (Transform* t : out)
        if (t) {
            t->_watch.slot = -1;
            t->localToWorldMatrix();
        }
}

// The transform's own counters rise on each call, but descendants are visited only when it was
// clean. If a clean parent moves twice with no read between, its version rises by 2 and its
// child's by 1.
void Transform::MarkDirty() {
    ++_version;
    ++_changeCount;
    hasChanged = true;
    if (_watch.key >= 0 && _watch.slot < 0) {
        _watch.slot = static_cast<int32_t>(_watchedChanges.size());
        _watchedChanges.push_back(this);
    }
    OnChanged();
    // A dirty transform's descendants are dirty already: nothing has read them since (reading a world
    // matrix reads its ancestors'), so they have had their mark and are still listed if watched.
    if (_worldDirty) return;
    _worldDirty = true;
    if (auto* go = gameObject())
        for (auto& child : go->children()) child->transform()->MarkDirty();
}

void Transform::SetLocalPosition(const Vector3& v) {
    _localPosition = v;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalised here, so repeated products, as in Rotate, do not drift away from unit length.
    _localRotation = q.normalized();
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& v) {
    _localScale = v;
    MarkDirty();
}
Vector3 Transform::localEulerAngles() const { return _localRotation.eulerAngles(); }
void Transform::SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

// The parent's matrix is brought up to date first, so a clean transform has clean ancestors, which
// MarkDirty relies on. With no rotation or scaling, a child at local x 2 under a parent at x 10
// gets world x 12. The reference is to the cache, which a later recomputation overwrites.
const Matrix4x4& Transform::localToWorldMatrix() const {
    if (_worldDirty) {
        Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
        Transform* p = parent();
        _world = p ? p->localToWorldMatrix() * local : local;
        _worldDirty = false;
    }
    return _world;
}
Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::position() const {
    const Matrix4x4& m = localToWorldMatrix();
    return {m.m[12], m.m[13], m.m[14]};
}
// Multiplies local rotations up the chain instead of taking them from the matrix, so scale cannot
// distort the result. It is not cached: each call walks to the root.
Quaternion Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * _localRotation : _localRotation;
}
Vector3 Transform::eulerAngles() const { return rotation().eulerAngles(); }
// Multiplies scales axis by axis and ignores rotation, so it is only approximate for a rotated
// child of an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? Vector3::Scale(p->lossyScale(), _localScale) : _localScale;
}

void Transform::SetPosition(const Vector3& v) {
    Transform* p = parent();
    // With an unrotated, unscaled parent at x 10, asking for world x 12 stores local x 2.
    SetLocalPosition(p ? p->InverseTransformPoint(v) : v);
}
void Transform::SetRotation(const Quaternion& q) {
    Transform* p = parent();
    // World rotation is parent times local, so the local part is the parent's inverse times the
    // wanted rotation.
    SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * q : q);
}
void Transform::SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
void Transform::SetPositionAndRotation(const Vector3& pos, const Quaternion& q) {
    SetPosition(pos);
    SetRotation(q);
}

Vector3 Transform::forward() const { return rotation() * Vector3::forward(); }
Vector3 Transform::right() const { return rotation() * Vector3::right(); }
Vector3 Transform::up() const { return rotation() * Vector3::up(); }
void Transform::SetForward(const Vector3& dir) { SetRotation(Quaternion::LookRotation(dir)); }

Vector3 Transform::TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
// Inverts the matrix on every call; for many points, fetch worldToLocalMatrix once.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return localToWorldMatrix().inverse().MultiplyPoint3x4(p);
}
// Directions use the rotation alone and keep their length, whereas TransformVector below also
// applies scale.
Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
Vector3 Transform::TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return localToWorldMatrix().inverse().MultiplyVector(v);
}

// Both cases add to the world position, so a scaled parent does not stretch the distance. Self
// only turns delta to the object's own axes first.
void Transform::Translate(const Vector3& delta, Space space) {
    if (space == Space::World)
        SetPosition(position() + delta);
    else
        SetPosition(position() + TransformDirection(delta));
}
// The side of the product picks the axes: on the right q turns about the object's own, on the left
// about the world's.
void Transform::Rotate(const Vector3& euler, Space space) {
    Quaternion q = Quaternion::Euler(euler);
    if (space == Space::Self)
        SetLocalRotation(_localRotation * q);
    else
        SetRotation(q * rotation());
}
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Turns the offset from the pivot: a half turn about the y axis through the origin takes (1,
    // 0, 0) to (-1, 0, 0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}
void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is kept.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}
void Transform::LookAt(const Transform& target, const Vector3& worldUp) { LookAt(target.position(), worldUp); }

Transform* Transform::parent() const {
    GameObject* go = gameObject();
    return go && go->parentObject() ? go->parentObject()->transform() : nullptr;
}
void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (gameObject()) gameObject()->SetParentObject(p ? p->gameObject() : nullptr, worldPositionStays);
}
Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}
int Transform::childCount() const { return gameObject() ? static_cast<int>(gameObject()->children().size()) : 0; }
Transform* Transform::GetChild(int index) const {
    if (!gameObject() || index < 0 || index >= childCount()) return nullptr;
    return gameObject()->children()[static_cast<size_t>(index)]->transform();
}
// Takes the first child with a matching name at each step and does not go back: if only the second
// of two children named A holds B, "A/B" gives null. An empty path also gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (int i = 0; i < t->childCount(); ++i)
            if (t->GetChild(i)->gameObject()->name() == part) {
                next = t->GetChild(i);
                break;
            }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

int Transform::GetSiblingIndex() const {
    GameObject* go = gameObject();
    if (!go) return 0;
    if (GameObject* p = go->parentObject()) {
        auto& v = p->children();
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i].get() == go) return static_cast<int>(i);
        return 0;
    }
    return go->scene() ? go->scene()->RootIndex(go) : 0;
}

// The index is the final place, clamped to the list. Moving A to 2 in [A, B, C, D] gives [B, C, A,
// D].
void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    if (!go) return;
    auto& list = go->parentObject() ? go->parentObject()->_children : go->scene()->_roots;
    int current = GetSiblingIndex();
    if (index < 0) index = 0;
    if (index >= static_cast<int>(list.size())) index = static_cast<int>(list.size()) - 1;
    if (index == current) return;
    // Moved out first, because erasing an entry that still owned the object would destroy it.
    auto item = std::move(list[static_cast<size_t>(current)]);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, std::move(item));
    MarkDirty();
    OnSiblingIndexChanged();
}
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }
// Any number past the end would do, as SetSiblingIndex clamps it to the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == other) return true;
    return false;
}

// The count is read again each turn because detaching shrinks the list; working from the end
// leaves the remaining indices unchanged.
void Transform::DetachChildren() {
    while (childCount() > 0) GetChild(childCount() - 1)->SetParent(nullptr, true);
}

}  // namespace engine
