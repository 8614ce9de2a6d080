// The farmer's frame on a farm-sized island: the stick, the movement cast and overlaps, the touch, the
// tool volume, the proposal sphere and the animator, while walking across fields (25 cell volumes per
// field), props and merchants.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "characters/HumanGround.h"
#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

using namespace engine;
using namespace farm;

namespace {

// Parcels are 6 units square, so the island spans 0 to 72 on x and z.
constexpr int GRID = 12;

// An open square island of GRID x GRID parcels.
class OpenIsland : public IHumanGround {
public:
    // Uses floor, not a plain cast, so points just outside the low edges are rejected: x = -0.5
    // gives -1 and fails, where truncation would give parcel 0. x = 13 gives index 2 and centre
    // 15.
    bool ParcelAt(float x, float z, GroundParcel& out) const override {
        int gx = static_cast<int>(std::floor(x / 6)), gz = static_cast<int>(std::floor(z / 6));
        if (gx < 0 || gz < 0 || gx >= GRID || gz >= GRID) return false;
        // The same key goes out for every parcel; only the centre tells them apart.
        out.key = this;
        out.center = Vector3(gx * 6 + 3.0f, 0, gz * 6 + 3.0f);
        out.padding = {2.5f, 2.5f, 2.5f, 2.5f};
        return true;
    }
    // Only the island's outer edge blocks. Sides 0 to 3 are +z, +x, -z and -x, and the value
    // indexes the tables unchecked. A centre at x = 15 truncates back to column 2.
    bool IsSideBlocked(const GroundParcel& p, int side, const Vector3&) const override {
        int gx = static_cast<int>(p.center.x / 6), gz = static_cast<int>(p.center.z / 6);
        static const int DX[4] = {0, 1, 0, -1}, DZ[4] = {1, 0, -1, 0};
        int nx = gx + DX[side], nz = gz + DZ[side];
        return nx < 0 || nz < 0 || nx >= GRID || nz >= GRID;
    }
    bool PlayerStartPos(Vector3& out) const override {
        out = {3, 0, 3};
        return true;
    }
};

// Outlives the benchmark function, which hands out its address as the ground override.
OpenIsland g_island;

void BuildIsland() {
    GameObject* ground = GameObject::Create("Ground");
    ground->SetLayer(SceneLayers::GROUND);
    // Half the box's height below zero, so the walking surface lies at y = 0.
    ground->transform()->SetPosition({GRID * 3.0f, -0.5f, GRID * 3.0f});
    ground->AddComponent<BoxCollider>()->SetSize({GRID * 6.0f, 1, GRID * 6.0f});
    for (int gx = 0; gx < GRID; ++gx)
        for (int gz = 0; gz < GRID; ++gz) {
            Vector3 c(gx * 6 + 3.0f, 0, gz * 6 + 3.0f);
            // A checkerboard: 72 parcels become fields, 1800 cell volumes in all, and the other 72
            // hold props and a merchant.
            if ((gx + gz) % 2 == 0) {
                // A field: 25 cell volumes on "Detection".
                for (int i = 0; i < 25; ++i) {
                    GameObject* cell = GameObject::Create("Cell");
                    cell->SetLayer(SceneLayers::DETECTION);
                    // Cells form a 5 by 5 block around the centre: i = 7 lands at x offset 0, z
                    // offset -1.
                    cell->transform()->SetPosition(
                        c + Vector3(static_cast<float>(i % 5) - 2, 0.1f, static_cast<float>(i / 5) - 2));
                    auto* box = cell->AddComponent<BoxCollider>();
                    box->SetSize({1, 0.2f, 1});
                    // A trigger is found by overlap queries but does not stop the farmer.
                    box->SetIsTrigger(true);
                }
            } else {
                // Props at the corners and a merchant's volume.
                for (int k = 0; k < 4; ++k) {
                    GameObject* prop = GameObject::Create("Prop");
                    prop->SetLayer(k % 2 ? SceneLayers::GROUND_PROP : SceneLayers::DEFAULT);
                    // Bit 0 of k picks the x side and bit 1 the z side, so k = 1 is the corner at
                    // +2.7, -2.7. These colliders stay solid, unlike the merchant's.
                    prop->transform()->SetPosition(c + Vector3(k & 1 ? 2.7f : -2.7f, 0.5f, k & 2 ? 2.7f : -2.7f));
                    prop->AddComponent<SphereCollider>()->SetRadius(0.25f);
                }
                GameObject* stall = GameObject::Create("Merchant");
                stall->SetLayer(SceneLayers::INTERACTION);
                stall->transform()->SetPosition(c);
                auto* s = stall->AddComponent<SphereCollider>();
                s->SetRadius(0.6f);
                s->SetIsTrigger(true);
            }
        }
}

// Times the player's update and the animator alone: the loop calls them directly rather than
// through Engine::Step, which runs only during set-up.
void FarmerFrame(benchmark::State& state) {
    SceneManager::Shutdown();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    if (const char* res = std::getenv("FARM_RESOURCES")) Resources::SetRoot(res);
    SceneLayers::Setup();
    IHumanGround::SetOverride(&g_island);
    BuildIsland();
    GameObject* templ = Resources::Load<GameObject>("Prefabs/Player");
    if (!templ) {
        state.SkipWithError("no Prefabs/Player (set FARM_RESOURCES to the build's resources folder)");
        return;
    }
    GameObject* go = GameObject::Instantiate(templ);
    go->transform()->SetPosition({3, 0, 3});
    auto* player = go->GetComponent<PlayerController>();
    player->Rigidbody->SetUseGravity(false);
    player->Init();
    Engine::Step(1.0 / 60);
    // Both keys stay down for the whole run, giving a steady diagonal walk across both kinds of
    // parcel.
    Input::Inject::KeyDown(KeyCode::RightArrow);
    Input::Inject::KeyDown(KeyCode::UpArrow);
    Engine::Step(1.0 / 60);
    Animator* animator = player->Animator.get();
    for (auto _ : state) {
        player->Update();
        animator->Advance(1.0f / 60);
        Vector3 p = go->transform()->position();
        // Past 68 on either axis, inside the last row of parcels, the farmer returns to the start,
        // so the walk goes on instead of pressing against the edge.
        if (p.x > GRID * 6 - 4 || p.z > GRID * 6 - 4) player->Rigidbody->SetPosition({3, 0, 3});
    }
    // Held keys and the ground override are global state and would otherwise carry over into
    // whatever runs next in this process.
    Input::Reset();
    IHumanGround::SetOverride(nullptr);
    SceneManager::Shutdown();
}
BENCHMARK(FarmerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
