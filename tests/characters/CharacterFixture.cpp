/*
 * Stands in for the island with a map of parcels and builds the objects the character tests need.
 * While a test runs, its grid is installed as the ground override, so ground queries are answered
 * from `ground.cells`, which a test may fill or change at any point. Parcels have no colliders of
 * their own: a test that needs physical ground calls BuildGroundColliders after adding them.
 */
#include "tests/characters/CharacterFixture.h"

#include <cmath>
#include <iostream>

#include "characters/SceneLayers.h"
#include "engine/audio/AudioClip.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace farm::testing {

using namespace engine;

const GridGround::Cell* GridGround::Find(int gx, int gz) const {
    auto it = cells.find({gx, gz});
    return it == cells.end() ? nullptr : &it->second;
}

bool GridGround::Open(int gx, int gz) const {
    const Cell* c = Find(gx, gz);
    return c && !c->locked;
}

bool GridGround::ParcelAt(float x, float z, GroundParcel& out) const {
    // Floor, not a plain cast: x = -1 must give column -1, where a cast would round it to 0 and
    // extend the island past its edge.
    int gx = static_cast<int>(std::floor(x / 6)), gz = static_cast<int>(std::floor(z / 6));
    const Cell* c = Find(gx, gz);
    if (!c) return false;
    // The cell's address serves as the parcel's identity; map nodes stay put when other parcels
    // are added.
    out.key = c;
    // Column 1 spans x 6 to 12, so its centre is 9.
    out.center = Vector3(gx * 6 + 3.0f, 0, gz * 6 + 3.0f);
    out.padding = c->padding;
    out.locked = c->locked;
    out.wooden = c->wooden;
    return true;
}

// Closed when the neighbour is missing or locked, or when the entity stands beside a closed corner of
// the neighbour (so that it cannot cut the corner of closed land).
bool GridGround::IsSideBlocked(const GroundParcel& p, int side, const Vector3& from) const {
    int gx = static_cast<int>(std::floor(p.center.x / 6)), gz = static_cast<int>(std::floor(p.center.z / 6));
    // Indexed by side: +z, +x, -z, -x, the same order as the padding array.
    static const int DX[4] = {0, 1, 0, -1}, DZ[4] = {1, 0, -1, 0};
    int nx = gx + DX[side], nz = gz + DZ[side];
    if (!Open(nx, nz)) return true;
    const Cell* n = Find(nx, nz);
    if (side == RIGHT || side == LEFT) {
        // With padding 2.5 and a parcel centred on z 9, a farmer at z 11.8 is 2.8 off centre, so
        // stepping sideways also needs the parcel above the neighbour to be open.
        float dz = from.z - p.center.z;
        if (dz < -n->padding[DOWN] && !Open(nx, nz - 1)) return true;
        if (dz > n->padding[UP] && !Open(nx, nz + 1)) return true;
    } else {
        float dx = from.x - p.center.x;
        if (dx < -n->padding[LEFT] && !Open(nx - 1, nz)) return true;
        if (dx > n->padding[RIGHT] && !Open(nx + 1, nz)) return true;
    }
    return false;
}

void CharacterFixture::SetUp() {
    EngineFixture::SetUp();
    SceneLayers::Setup();
    IHumanGround::SetOverride(&ground);
    Input::Reset();
}

void CharacterFixture::TearDown() {
    // The log is printed only for a failed test, and before the engine is torn down.
    if (HasFailure())
        for (const auto& e : log().Entries()) std::cerr << "log: " << e.text << "\n";
    // The override points at a member of this fixture and must not outlive it.
    IHumanGround::SetOverride(nullptr);
    Input::Reset();
    EngineFixture::TearDown();
}

PlayerController* CharacterFixture::MakeFarmer(Vector3 at) {
    GameObject* go = GameObject::Create("Player");
    // Kept inactive while being assembled, so that the controller becomes active with its body and
    // skin root already set.
    go->SetActive(false);
    go->transform()->SetPosition(at);
    go->SetLayer(SceneLayers::SKIN);
    go->SetTag(SceneLayers::LEADER_TAG);
    auto* rb = go->AddComponent<Rigidbody>();
    // Without gravity the farmer keeps its height in tests that build no ground colliders.
    rb->SetUseGravity(false);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* body = go->AddComponent<CapsuleCollider>();
    // Half of the height, which puts the capsule's bottom at the object's origin, the feet.
    body->SetCenter(Vector3(0, 0.9f, 0));
    body->SetHeight(1.8f);
    body->SetRadius(0.3f);
    GameObject* skinRoot = GameObject::Create("SkinRoot", go->transform());
    auto* player = go->AddComponent<PlayerController>();
    player->Rigidbody = rb;
    player->SkinRoot = skinRoot->transform();
    go->SetActive(true);
    player->Init();
    Step();
    return player;
}

void CharacterFixture::BuildGroundColliders() {
    for (auto& [key, cell] : ground.cells) {
        GameObject* g = GameObject::Create("Ground");
        g->SetLayer(SceneLayers::GROUND);
        // The box is 1 high and centred at -0.5, so its top lies at y 0. Locked parcels get one
        // too.
        g->transform()->SetPosition(Vector3(key.first * 6 + 3.0f, -0.5f, key.second * 6 + 3.0f));
        g->AddComponent<BoxCollider>()->SetSize(Vector3(6, 1, 6));
    }
}

GameObject* CharacterFixture::Wall(Vector3 center, Vector3 size) {
    GameObject* w = GameObject::Create("Wall");
    w->transform()->SetPosition(center);
    w->AddComponent<BoxCollider>()->SetSize(size);
    return w;
}

FarmSoundManager* CharacterFixture::MakeSounds(std::initializer_list<const char*> names) {
    sounds = GameObject::Create("SoundManager");
    sounds->SetActive(false);
    for (const char* name : names) {
        auto* source = GameObject::Create(name, sounds->transform())->AddComponent<AudioSource>();
        // Otherwise activating the manager below could start every source and make Playing true
        // from the outset.
        source->SetPlayOnAwake(false);
        source->SetClip(AudioClip::Create(name, 22050, 1, 22050));
    }
    auto* manager = sounds->AddComponent<FarmSoundManager>();
    sounds->SetActive(true);
    return manager;
}

bool CharacterFixture::Playing(const char* name) const {
    // The child's name is the key. An unknown name, or no manager at all, counts as not playing,
    // so a misspelt name passes an EXPECT_FALSE.
    Transform* t = sounds ? sounds->transform()->Find(name) : nullptr;
    return t && t->gameObject()->GetComponent<AudioSource>()->isPlaying();
}

// The press gets a frame of its own at `from`. The move to `to` comes after it, so the caller has
// to step before it steers, and the button stays down until Release.
void CharacterFixture::Drag(Vector2 from, Vector2 to) {
    Input::Inject::MouseMove(from);
    Input::Inject::MouseButton(0, true);
    Step();
    Input::Inject::MouseMove(to);
}

void CharacterFixture::Release() { Input::Inject::MouseButton(0, false); }

}  // namespace farm::testing
