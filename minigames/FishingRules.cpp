// The fishing game's rules. Sections: noise and swimming; spots; the bite; the duel; the line; the
// catch's drops.
#include "minigames/FishingRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/Mathf.h"

namespace farm::FishingRules {

using namespace engine;

// ---- noise and swimming ----

float Fbm(float t, float seed) {
    float sum = 0, amplitude = 1, frequency = 1;
    for (int octave = 0; octave < 3; ++octave) {
        sum += amplitude * (Mathf::PerlinNoise(frequency * t, seed) - 0.5f);
        amplitude *= 0.5f;
        frequency *= 2;
    }
    return sum;
}

Vector3 FreePosition(const Bounds& box, float t, float seed) {
    Vector3 c = box.center, s = box.size();
    // The seed offsets read other rows of the noise, so the axes do not move in step.
    return {c.x + Fbm(t, seed) * s.x, c.y + Fbm(0.25f * t, seed + 10) * s.y, c.z + Fbm(t, seed + 25) * s.z};
}

Vector3 HookedPosition(const Vector3& hook, float t, float seed, float lineTension) {
    // At tension 1 the factor is 0 and the fish sits exactly on the hook.
    float k = 1 - lineTension;
    return {hook.x + Fbm(5 * t, seed) * HOOKED_AMPLITUDE * k, hook.y + Fbm(2 * t, seed + 10) * 0.8f * k,
            hook.z + Fbm(5 * t, seed + 25) * HOOKED_AMPLITUDE * k};
}

// ---- spots ----

bool IsHorizontal(float yawDegrees) { return std::fabs(Mathf::DeltaAngle(yawDegrees, 0)) > 0.1f; }

std::array<Vector3, 2> EndPoints(const Vector3& spot, bool horizontal) {
    Vector3 axis = horizontal ? Vector3::right() : Vector3::forward();
    return {spot + axis * END_DISTANCE, spot - axis * END_DISTANCE};
}

Vector3 SchoolPosition(const Vector3& anchor, const Vector3& spot) {
    // Height is dropped before normalizing, so the step is 2 units on the ground whatever the
    // height difference. From anchor (0, 0, 0) to spot (3, 5, 4) the direction is (0.6, 0, 0.8)
    // and the school sits at (1.2, 1, 1.6).
    Vector3 toSpot = Vector3(spot.x - anchor.x, 0, spot.z - anchor.z).normalized();
    return anchor + toSpot * 2.0f + Vector3::up();
}

int BankFor(int spotSide, int roll01) {
    if (spotSide < 0 || spotSide > 2) return -1;
    return spotSide == 2 ? (roll01 != 0 ? 1 : 0) : spotSide;
}

Arrival ArrivalFor(bool right, bool horizontal) {
    float rotY = horizontal ? (right ? 180.0f : 0.0f) : (right ? -90.0f : 90.0f);
    // Only the right bank of a horizontal spot has angle 180 and so factor 4; the angles 0, -90
    // and 90 get 3.
    return {rotY, right ? 180.0f : 0.0f, rotY > 179 ? 4.0f : 3.0f};
}

// ---- the bite ----

float RareChance(int caught) {
    // Both ends are clamped: a negative count reads the first entry, and six or more read the
    // last.
    if (caught < 0) caught = 0;
    if (caught >= static_cast<int>(BIG_FISH_CHANCE_TO_LOOT.size())) caught = BIG_FISH_CHANCE_TO_LOOT.size() - 1;
    return BIG_FISH_CHANCE_TO_LOOT[caught];
}

int ChooseFish(const std::vector<FishInWater>& fish, const Vector3& hook, float rareChance,
               const std::function<float()>& roll) {
    int chosen = -1, nearest = -1;
    float best = std::numeric_limits<float>::infinity(), nearestDist = best;
    for (int i = 0; i < static_cast<int>(fish.size()); ++i) {
        float d = (fish[i].position - hook).sqrMagnitude();
        if (d < nearestDist) nearestDist = d, nearest = i;
        // The order of the tests matters: a roll is drawn only for a rare fish nearer than the
        // best so far. A refused one leaves `best` alone, so a farther fish can still win: with a
        // rare fish at squared distance 1 and a common one at 4, a roll of 0.6 against 0.25
        // chooses the common one.
        if (d < best && (!fish[i].rare || roll() <= rareChance)) best = d, chosen = i;
    }
    return chosen >= 0 ? chosen : nearest;
}

// ---- the duel ----

float SwipeAcceleration(Vector2& prevPos, Vector2& prevSpeed, const Vector2& pos, float dt, float dpi) {
    // The negated tests also catch NaN. The position is still updated, so the next valid frame
    // does not measure from a stale point.
    if (!(dt > 0) || !(dpi > 0)) {
        prevPos = pos;
        return 0;
    }
    Vector2 v = (pos - prevPos) / (dt * dpi);
    // The change of velocity counts, so a sudden stop scores like a sudden start. From rest, 30
    // pixels in 0.02 s at 150 dpi is 10 inches per second, giving 500, below SWIPE_PULL.
    float a = (prevSpeed - v).magnitude() / dt;
    prevSpeed = v;
    prevPos = pos;
    return std::isfinite(a) ? a : 0;
}

Pull DuelStep(DuelState& s, const DuelTuning& tuning, bool pull, float roll, float dt) {
    Pull result = Pull::None;
    if (pull) {
        s.Duel += tuning.DuelPlayerAddValue;
        result = Pull::Pulled;
        if (roll < s.Stamina) {
            // Resistance overwrites the value just added. Each one also makes the next less
            // likely: stamina goes 0.2, 0.16, 0.128.
            s.Duel = -0.5f;
            s.Stamina *= 0.8f;
            result = Pull::Resisted;
        }
    }
    // The ceiling of 0.3 keeps repeated pulls from being stored up.
    s.Duel = Mathf::Clamp(s.Duel - dt * tuning.DuelLoseValue, -1.0f, 0.3f);
    // Uses the Duel value just updated, so a negative Duel slackens the line in the same frame.
    s.LineTension = Mathf::Clamp01(s.LineTension + s.Duel * dt * tuning.ReleaseTensionSpeed);
    // A full haul takes 4 s and a full loss 2 s; a tension of exactly 0.5 still loses.
    s.Ratio += s.LineTension > 0.5f ? 0.25f * dt : -0.5f * dt;
    s.Ratio = Mathf::Clamp01(s.Ratio);
    return result;
}

// ---- the line ----

float Bump(int i) {
    // Point 5 gives 1, points 1 and 9 give 0.36, and 0 or 10 would give 0, so the curve meets its
    // fixed ends.
    float s = Mathf::Clamp01(i / 10.0f), u = 2 * s - 1;
    return 1 - u * u;
}

bool LinePlaneIntersection(Vector3& intersection, const Vector3& linePoint, const Vector3& lineVec,
                           const Vector3& planeNormal, const Vector3& planePoint) {
    intersection = Vector3::zero();
    float d = Vector3::Dot(lineVec, planeNormal);
    if (d == 0) return false;
    // Counted in multiples of lineVec, while the step below follows its unit vector, so lineVec
    // must have length 1, as LineWaterPoint passes it. A negative value reaches a plane behind
    // linePoint.
    float length = Vector3::Dot(planePoint - linePoint, planeNormal) / d;
    intersection = linePoint + lineVec.normalized() * length;
    return true;
}

std::vector<Vector3> ThrowingLine(const Vector3& tip, const Vector3& hook, float k) {
    std::vector<Vector3> points;
    points.reserve(11);
    points.push_back(tip);
    // The middle point starts 1.5 above the straight line and ends 0.25 below it; halfway through
    // it is 0.625 above.
    float height = Mathf::Lerp(1.5f, -0.25f, k);
    for (int i = 1; i <= 9; ++i)
        points.push_back(Vector3::Lerp(tip, hook, i / 10.0f) + Vector3::up() * (Bump(i) * height));
    points.push_back(hook);
    return points;
}

// Where the line meets the water: between the hooked end and the line's own crossing of the surface as the
// tension grows, drawn in towards the rod's axis while the line is slack.
static Vector3 LineWaterPoint(const Matrix4x4& tipToWorld, const Vector3& end, float waterLevel, float tension) {
    Vector3 tip = tipToWorld.GetPosition();
    Vector3 crossing;
    LinePlaneIntersection(crossing, end, (tip - end).normalized(), Vector3::up(), Vector3(0, waterLevel, 0));
    // A slack line enters 40% of the way from the hook to the crossing, a taut one at the
    // crossing. At tension 0.5 k is 0.7, so x between 0 and 10 becomes 7.
    float k = Mathf::Clamp01(Mathf::Lerp(0.4f, 1, tension));
    Vector3 q(Mathf::Lerp(end.x, crossing.x, k), Mathf::Lerp(waterLevel, crossing.y, k),
              Mathf::Lerp(end.z, crossing.z, k));
    // The sideways narrowing is done in the tip's own frame, so it follows the rod's heading; the
    // matrix must be invertible.
    Vector3 local = tipToWorld.inverse().MultiplyPoint3x4(q);
    local.x *= Mathf::Lerp(0.25f, 1, tension);
    return tipToWorld.MultiplyPoint3x4(local);
}

FishingLineShape FishingLine(const Matrix4x4& tipToWorld, const Vector3& end, float waterLevel, float tension) {
    FishingLineShape out;
    Vector3 tip = tipToWorld.GetPosition();
    Vector3 w = LineWaterPoint(tipToWorld, end, waterLevel, tension);
    // Height is reset because narrowing in a tilted frame can lift the point off the water. This
    // is filled in even when the end is above water; underWater tells whether the line passes
    // through it.
    out.surface = Vector3(w.x, waterLevel, w.z);

    std::vector<Vector3>& p = out.points;
    p.push_back(tip);
    if (end.y < waterLevel) {
        out.underWater = true;
        p.reserve(21);
        float above = Mathf::Lerp(0.5f, 0, tension);
        for (int i = 1; i <= 9; ++i)
            p.push_back(Vector3::Lerp(tip, out.surface, i / 10.0f) - Vector3::up() * (Bump(i) * above));
        p.push_back(out.surface);
        // The sag scales with depth: a slack line to a hook 2 units down sags 0.5 at its middle.
        float below = Mathf::Lerp(0.25f, 0, tension) * (waterLevel - end.y);
        for (int i = 1; i <= 9; ++i)
            p.push_back(Vector3::Lerp(out.surface, end, i / 10.0f) - Vector3::up() * (Bump(i) * below));
    }
    out.last = Vector3(end.x, end.y + 0.1f, end.z);
    p.push_back(out.last);
    // Built from the tip, then turned round so that the hook comes first.
    std::reverse(p.begin(), p.end());
    return out;
}

std::vector<Vector3> PreviewFishingLine(const Matrix4x4& tipToWorld, const Vector3& end, float waterLevel,
                                        float tension) {
    Vector3 tip = tipToWorld.GetPosition();
    Vector3 surface = LineWaterPoint(tipToWorld, end, waterLevel, tension);

    // Unlike FishingLine, the result stays in tip-to-hook order.
    std::vector<Vector3> p{tip};
    if (end.y < waterLevel) {
        float above = Mathf::Lerp(0.5f, 0, tension);
        for (int i = 1; i <= 9; ++i)
            p.push_back(Vector3::Lerp(tip, surface, i / 10.0f) - Vector3::up() * (Bump(i) * above));
        p.push_back(surface);
        // With the surface point at water level and the hook 2 units down, a slack line's middle
        // lies 3 units down, below the hook itself.
        float below = Mathf::Lerp(1, 0, tension) * (waterLevel - end.y);
        for (int i = 1; i <= 9; ++i)
            p.push_back(Vector3::Lerp(surface, end, i / 10.0f) - Vector3::up() * (Bump(i) * below));
    }
    p.push_back(end);
    return p;
}

// ---- the catch's drops ----

std::vector<LootUnit> LootSchedule(const std::vector<int>& counts, bool hasBonusDrops, int multiplier) {
    // Raised before the loop, since it is the divisor of the modulo.
    if (multiplier < 1) multiplier = 1;
    std::vector<LootUnit> units;
    float delay = 0;
    for (int e = 0; e < static_cast<int>(counts.size()); ++e) {
        // The delay runs on across entries: counts {2, 0, 1} give 0.5, 0.7 and 1.9 s.
        delay += 0.5f;
        for (int i = 0; i < counts[e]; ++i) {
            units.push_back({e, delay, hasBonusDrops && i % multiplier != 0});
            delay += 0.2f;
        }
    }
    return units;
}

std::string EventPrefix(int worldIndex) {
    return worldIndex > 0 ? "Fishing" + std::to_string(worldIndex) + ":" : "Fishing:";
}

}  // namespace farm::FishingRules
