/*
 * Groups opaque items by the state that one instanced call shares, and orders groups and members
 * by the depth of their far side. StateOf is the single definition of that state: both
 * SameDrawState and the grouping in SortOpaque use it, so the sorted runs match what the
 * comparison accepts. A new property that splits calls belongs there and in StateHash.
 */
#include "engine/render/DrawOrder.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <unordered_map>

namespace engine::detail {

namespace {

bool ReceivesShadows(const DrawItem& it) { return it.renderer ? it.renderer->receiveShadows : true; }

auto StateOf(const DrawItem& it) {
    return std::make_tuple(it.mesh, static_cast<int>(it.shader), it.texture, ReceivesShadows(it));
}

struct StateHash {
    // Collisions only cost time, since the map still compares the whole tuple.
    size_t operator()(const std::tuple<const Mesh*, int, const Texture2D*, bool>& s) const {
        size_t h = std::hash<const void*>()(std::get<0>(s));
        h = h * 31 + static_cast<size_t>(std::get<1>(s));
        h = h * 31 + std::hash<const void*>()(std::get<2>(s));
        return h * 2 + (std::get<3>(s) ? 1 : 0);
    }
};

}  // namespace

bool SameDrawState(const DrawItem& a, const DrawItem& b) { return StateOf(a) == StateOf(b); }

bool HiddenFacesCullable(const DrawItem& item) {
    // Their versions as made: a primitive changed in place no longer counts.
    static const std::pair<const Mesh*, uint64_t> closed[] = {
        {Mesh::Primitive(PrimitiveType::Cube).get(), Mesh::Primitive(PrimitiveType::Cube)->version()},
        {Mesh::Primitive(PrimitiveType::Sphere).get(), Mesh::Primitive(PrimitiveType::Sphere)->version()},
        {Mesh::Primitive(PrimitiveType::Capsule).get(), Mesh::Primitive(PrimitiveType::Capsule)->version()},
    };
    // A negative determinant means the model mirrors the mesh and reverses its winding, so culling
    // would drop the wrong faces.
    for (const auto& [mesh, version] : closed)
        if (mesh == item.mesh) return mesh->version() == version && item.model.determinant() > 0.0f;
    return false;
}

float FarDepth(const DrawItem& item, const Matrix4x4& view) {
    Bounds local = item.mesh ? item.mesh->bounds() : Bounds();
    Bounds world = TransformBounds(item.model, local);
    // View z is negative ahead, hence the minus: a centre 20 ahead with extents (3, 4, 0) gives
    // 25.
    return -view.MultiplyPoint3x4(world.center).z + world.extents.magnitude();
}

void SortOpaque(std::vector<const DrawItem*>& items, const Matrix4x4& view) {
    struct Entry {
        const DrawItem* item;
        float depth;
        float callDepth;  // the nearest depth among the items of its call
        size_t call;      // the call's first appearance, to keep calls of equal depth apart and in order
    };
    std::vector<Entry> entries;
    entries.reserve(items.size());
    std::unordered_map<std::tuple<const Mesh*, int, const Texture2D*, bool>, size_t, StateHash> calls;
    std::vector<float> nearest;
    for (const DrawItem* it : items) {
        float d = FarDepth(*it, view);
        // A new state takes the next index in `nearest`, so call numbers follow first appearance.
        auto [found, fresh] = calls.try_emplace(StateOf(*it), nearest.size());
        if (fresh)
            nearest.push_back(d);
        else
            nearest[found->second] = std::min(nearest[found->second], d);
        entries.push_back({it, d, 0.0f, found->second});
    }
    for (Entry& e : entries) e.callDepth = nearest[e.call];
    // Call X with depths 9 and 2 and call Y with depth 5 sort as X2, X9, Y5: X goes first by its
    // nearest item and stays whole.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.callDepth != b.callDepth) return a.callDepth < b.callDepth;
        if (a.call != b.call) return a.call < b.call;
        return a.depth < b.depth;
    });
    for (size_t i = 0; i < entries.size(); ++i) items[i] = entries[i].item;
}

}  // namespace engine::detail
