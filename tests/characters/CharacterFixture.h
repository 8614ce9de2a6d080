// A small island for the characters' tests: a grid of 6 x 6 parcels (some locked) with the island's
// side rule, ground colliders on "Ground", and a farmer in its base skin standing on it.
#pragma once

#include <map>
#include <utility>

#include "characters/HumanGround.h"
#include "characters/PlayerController.h"
#include "engine/audio/AudioSource.h"
#include "framework/FarmSoundManager.h"
#include "tests/support/EngineFixture.h"

namespace farm::testing {

class GridGround : public IHumanGround {
public:
    struct Cell {
        bool locked = false;
        bool wooden = false;
        std::array<float, 4> padding{2.5f, 2.5f, 2.5f, 2.5f};
    };
    std::map<std::pair<int, int>, Cell> cells;
    engine::Vector3 start{3, 0, 3};

    void Add(int gx, int gz, bool locked = false) { cells[{gx, gz}].locked = locked; }
    bool ParcelAt(float x, float z, GroundParcel& out) const override;
    bool IsSideBlocked(const GroundParcel& parcel, int side, const engine::Vector3& from) const override;
    bool PlayerStartPos(engine::Vector3& out) const override {
        out = start;
        return true;
    }

private:
    const Cell* Find(int gx, int gz) const;
    bool Open(int gx, int gz) const;  // exists and unlocked
};

class CharacterFixture : public engine::testing::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A farmer (rigid body, body collider, skin root) initialised in its base skin at `at`.
    PlayerController* MakeFarmer(engine::Vector3 at = {3, 0, 3});
    // Ground colliders under every parcel of the grid.
    void BuildGroundColliders();
    // A wall of solid scenery (layer "Default").
    engine::GameObject* Wall(engine::Vector3 center, engine::Vector3 size);
    // A sound manager holding silent sources under these names.
    FarmSoundManager* MakeSounds(std::initializer_list<const char*> names);
    // The named source of the sound manager, and whether it plays.
    bool Playing(const char* name) const;

    // Holds the mouse at `pixels` (pressing on the first call).
    void Drag(engine::Vector2 from, engine::Vector2 to);
    void Release();

    GridGround ground;
    engine::GameObject* sounds = nullptr;
};

}  // namespace farm::testing
