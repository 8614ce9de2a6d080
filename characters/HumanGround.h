// The parcel grid as the walking humans see it: which parcel lies under a ground point, whether it is
// locked, its padding and whether one of its sides is closed. The island provides it (WorldGround);
// tests put a small grid of their own in its place.
#pragma once

#include <array>

#include "engine/math/Vector3.h"

namespace farm {

// Sides of a parcel: UP +z, RIGHT +x, DOWN -z, LEFT -x.
enum ParcelSide : int { UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3 };

struct GroundParcel {
    const void* key = nullptr;  // identifies the parcel for the provider
    engine::Vector3 center;
    std::array<float, 4> padding{};  // how far from the centre an entity may go towards a closed side
    bool locked = false;
    // Bridge, dock or pier, or a parcel with a fisherman: footsteps sound wooden there.
    bool wooden = false;
};

class IHumanGround {
public:
    virtual ~IHumanGround() = default;
    // The parcel under the ground point (x, z); false off the island or without a world.
    virtual bool ParcelAt(float x, float z, GroundParcel& out) const = 0;
    // Whether `side` of the parcel is closed for an entity standing at `from`.
    virtual bool IsSideBlocked(const GroundParcel& parcel, int side, const engine::Vector3& from) const = 0;
    // Where the farmer starts, and where it is put back after falling off; false without a world.
    virtual bool PlayerStartPos(engine::Vector3& out) const = 0;

    // The provider in use: the one set here, else the island's.
    static const IHumanGround& Current();
    // Replaces the provider (null: back to the island's). The caller keeps it alive.
    static void SetOverride(const IHumanGround* ground);
};

// Movement rules as pure functions of the geometry.
namespace MovementRules {
// The candidate clamped against the parcel's closed sides (UP: z <= centre + padding[UP] and so on).
engine::Vector3 ClampToClosedSides(engine::Vector3 candidate, const engine::Vector3& center,
                                   const std::array<float, 4>& padding, const std::array<bool, 4>& closed);
// Advance to the contact at `hitDistance` along `delta`, then slide along the obstacle's horizontal
// tangent by the part of the rest of the step that lies along it.
engine::Vector3 Slide(const engine::Vector3& position, const engine::Vector3& delta, float hitDistance,
                      const engine::Vector3& hitNormal);
}  // namespace MovementRules

}  // namespace farm
