/*
 * Decides which ground the humans walk on and works out, as pure geometry, where a step may end.
 * Current returns the override while one is set and the world's provider otherwise, so a reference
 * kept across SetOverride can name the wrong one. The clamp and the slide hold no state.
 */
#include "characters/HumanGround.h"

#include <algorithm>

namespace farm {

using engine::Vector3;

namespace {
const IHumanGround* g_override = nullptr;

// No island: nothing to stand on.
class NoGround final : public IHumanGround {
public:
    bool ParcelAt(float, float, GroundParcel&) const override { return false; }
    bool IsSideBlocked(const GroundParcel&, int, const Vector3&) const override { return true; }
    bool PlayerStartPos(Vector3&) const override { return false; }
};
}  // namespace

const IHumanGround& WorldGroundProvider();

const IHumanGround& IHumanGround::Current() {
    if (g_override) return *g_override;
    return WorldGroundProvider();
}

void IHumanGround::SetOverride(const IHumanGround* ground) { g_override = ground; }

// Until the island is part of the game, the humans walk on nothing.
const IHumanGround& WorldGroundProvider() {
    static NoGround none;
    return none;
}

// With centre x 10, RIGHT closed and padding 4, x = 15 becomes 14; open sides change nothing.
Vector3 MovementRules::ClampToClosedSides(Vector3 c, const Vector3& center, const std::array<float, 4>& padding,
                                          const std::array<bool, 4>& closed) {
    if (closed[UP]) c.z = std::min(c.z, center.z + padding[UP]);
    if (closed[RIGHT]) c.x = std::min(c.x, center.x + padding[RIGHT]);
    if (closed[DOWN]) c.z = std::max(c.z, center.z - padding[DOWN]);
    if (closed[LEFT]) c.x = std::max(c.x, center.x - padding[LEFT]);
    return c;
}

// Step (3, 0, 4), contact at 2.5, normal (0, 0, -1): the advance is (1.5, 0, 2), the rest keeps
// only its x part 1.5, so the move is (3, 0, 2).
Vector3 MovementRules::Slide(const Vector3& position, const Vector3& delta, float h, const Vector3& n) {
    float length = delta.magnitude();
    if (length <= 0.0f) return position;
    Vector3 d = delta / length;
    Vector3 t = Vector3(-n.z, 0.0f, n.x).normalized();
    return position + d * h + t * Vector3::Dot(d * (length - h), t);
}

}  // namespace farm
