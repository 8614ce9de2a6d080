#pragma once
// The fishing game's rules as pure functions, so that they are tested by tables without a scene: the
// swimming noise, a spot's axis and school placement, the bite, the duel's pull step, the line's shape,
// and the schedule of a catch's drops. The components (FishingSpot, Fish, MiniGameFishing) call these.
//
// Sections: noise and swimming; spots; the bite; the duel; the line; the catch's drops.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace farm::FishingRules {

// ---- noise and swimming ----

// Three octaves of 2D Perlin noise around 0 (about -0.875..0.875): amplitude 1, 1/2, 1/4 at frequency
// 1, 2, 4, each octave centred by subtracting 0.5.
float Fbm(float t, float seed);
// Where a free fish swims at time t (game time x its speed): the box centre moved by the noise times the
// box size on each axis; the vertical motion runs four times slower.
engine::Vector3 FreePosition(const engine::Bounds& box, float t, float seed);
// Where a hooked fish struggles around the hook: up to 4 units sideways and 0.8 up or down, scaled by
// 1 - lineTension.
engine::Vector3 HookedPosition(const engine::Vector3& hook, float t, float seed, float lineTension);
constexpr float HOOKED_AMPLITUDE = 4.0f;

// ---- spots ----

// A spot is turned when its yaw is more than 0.1 degree away from 0 along the shorter arc; its land ends
// then lie along x, else along z.
bool IsHorizontal(float yawDegrees);
// The two points whose parcels are the spot's ends: +3.5 then -3.5 along its axis.
std::array<engine::Vector3, 2> EndPoints(const engine::Vector3& spot, bool horizontal);
constexpr float END_DISTANCE = 3.5f;
// Where a school sits: 2 units from its bank anchor toward the spot on the ground plane, 1 unit up.
engine::Vector3 SchoolPosition(const engine::Vector3& anchor, const engine::Vector3& spot);
// The bank a school goes to: the side itself, or for "both" (2) the roll 0 or 1; -1 for none.
int BankFor(int spotSide, int roll01);

// The farmer's stand angle, the game's own yaw and the factor of the start's timings, by bank and axis.
struct Arrival {
    float rotY;
    float gameYaw;
    float d;
};
Arrival ArrivalFor(bool right, bool horizontal);

// ---- the bite ----

// The chance that a rare fish may bite, by the number of fish already caught in the game.
constexpr std::array<float, 6> BIG_FISH_CHANCE_TO_LOOT{0, 0.25f, 0.3f, 0.5f, 0.75f, 1};
float RareChance(int caught);

struct FishInWater {
    engine::Vector3 position;
    bool rare;
};
// The fish that takes the hook: the nearest by squared distance (a later fish only when strictly nearer),
// a rare fish only when its own roll (drawn in list order, one per rare fish compared) is at most
// `rareChance`. When every candidate was passed over the nearest fish bites anyway, so that a throw
// always gets its fish. -1 only for an empty list.
int ChooseFish(const std::vector<FishInWater>& fish, const engine::Vector3& hook, float rareChance,
               const std::function<float()>& roll);

// ---- the duel ----

struct DuelState {
    float Duel = 0;
    float Stamina = 0.2f;
    float LineTension = 0;
    float Ratio = 0;  // haul progress 0..1
};

struct DuelTuning {
    float DuelPlayerAddValue = 0.25f;
    float DuelLoseValue = 0.5f;
    float ReleaseTensionSpeed = 0.01f;
};

enum class Pull { None, Pulled, Resisted };

// The swipe strength of one held frame in inches per second squared; keeps the pointer's position and
// speed for the next frame. A frame of no time or a screen of no density reads as no swipe.
float SwipeAcceleration(engine::Vector2& prevPos, engine::Vector2& prevSpeed, const engine::Vector2& pos, float dt,
                        float dpi);
constexpr float SWIPE_PULL = 700.0f;

// One frame of the duel: a pull adds to Duel and, when `roll` is below the stamina, is resisted (Duel to
// -0.5, stamina x 0.8); then Duel decays and is kept in -1..0.3, the tension follows it, and the haul
// moves up while the tension is above one half, down otherwise.
Pull DuelStep(DuelState& s, const DuelTuning& tuning, bool pull, float roll, float dt);

// ---- the line ----

// The bump of the intermediate point i (1..9) of a stretch: 1 - (2s - 1)^2 with s = i / 10.
float Bump(int i);
// Where a line meets a plane; false (and the origin) for a line parallel to it.
bool LinePlaneIntersection(engine::Vector3& intersection, const engine::Vector3& linePoint,
                           const engine::Vector3& lineVec, const engine::Vector3& planeNormal,
                           const engine::Vector3& planePoint);
// The cast arc at progress k: the tip, nine points raised by bump x Lerp(1.5, -0.25, k), the hook.
std::vector<engine::Vector3> ThrowingLine(const engine::Vector3& tip, const engine::Vector3& hook, float k);

struct FishingLineShape {
    std::vector<engine::Vector3> points;  // from the hook (lifted 0.1) to the rod tip
    bool underWater = false;
    engine::Vector3 surface;  // where the line enters the water
    engine::Vector3 last;     // the drawn hook's place
};
// The landed line from the rod tip (its frame given) to `end`: under water 21 points through the surface
// point, sagging less as `tension` grows; at or above the water 2 points.
FishingLineShape FishingLine(const engine::Matrix4x4& tipToWorld, const engine::Vector3& end, float waterLevel,
                             float tension);
// The preview of that line: from the tip to the hook itself, entering the water at the frame-cut point
// whatever its height, sagging under water by up to the hook's whole depth; no rings.
std::vector<engine::Vector3> PreviewFishingLine(const engine::Matrix4x4& tipToWorld, const engine::Vector3& end,
                                                float waterLevel, float tension);

// ---- the catch's drops ----

struct LootUnit {
    int entry;  // index of the catch entry
    float delay;
    bool bonus;
};
// When each unit of a catch is thrown: every entry adds 0.5 s (also an empty one), every unit 0.2 s after
// it; with bonus drops every unit whose index is not a multiple of the multiplier is marked (a multiplier
// below 1 counts as 1).
std::vector<LootUnit> LootSchedule(const std::vector<int>& counts, bool hasBonusDrops, int multiplier);

// The world-tagged prefix of the fishing events: "Fishing:" on island 0, "Fishing<n>:" above.
std::string EventPrefix(int worldIndex);

}  // namespace farm::FishingRules
