#include <gtest/gtest.h>

#include "characters/FarmerHud.h"
#include "characters/SceneLayers.h"
#include "engine/physics/Collider.h"
#include "tests/characters/CharacterFixture.h"
#include "world/IDetectable.h"

namespace farm::testing {
namespace {

using namespace engine;

// Something of the world that counts the farmer's touches.
class Touchable : public Component, public IDetectable {
public:
    ENGINE_COMPONENT(Touchable)
    int touches = 0;
    std::function<void()> onTouch;
    void Interact(Component* sender) override {
        ++touches;
        EXPECT_TRUE(dynamic_cast<PlayerController*>(sender));
        if (onTouch) onTouch();
    }
};

class DetectionTest : public CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z) ground.Add(x, z);
        player = MakeFarmer({9, 0, 9});
    }
    Touchable* Thing(Vector3 at, int layer, int colliders = 1, bool trigger = true) {
        GameObject* go = GameObject::Create("Thing");
        go->transform()->SetPosition(at);
        auto* t = go->AddComponent<Touchable>();
        // Detection volumes carry their detectable on their own object; the touch finds it on a parent.
        for (int i = 0; i < colliders; ++i) {
            GameObject* part = layer == SceneLayers::DETECTION ? go : GameObject::Create("Part", go->transform());
            part->SetLayer(layer);
            auto* sphere = part->AddComponent<SphereCollider>();
            sphere->SetRadius(0.2f);
            sphere->SetIsTrigger(trigger);
        }
        return t;
    }
    PlayerController* player = nullptr;
};

TEST_F(DetectionTest, TheTouchReachesWhatStandsWithinReachOnTheTouchLayersOncePerThing) {
    struct Case {
        const char* what;
        Vector3 offset;
        int layer;
        int colliders;
        bool touched;
    } cases[] = {
        {"merchant with two colliders", {1, 0, 0}, SceneLayers::INTERACTION, 2, true},
        {"animal", {0, 0, -1}, SceneLayers::ANIMAL, 1, true},
        {"locked parcel", {-0.5f, 0, 0.5f}, SceneLayers::LOCKED_PARCEL, 1, true},
        {"scenery", {0.5f, 0, 0}, SceneLayers::DEFAULT, 1, false},
        {"too far", {1.6f, 0, 0}, SceneLayers::INTERACTION, 1, false},
        {"ground", {0, 0, 0.5f}, SceneLayers::GROUND, 1, false},
    };
    std::vector<Touchable*> things;
    for (const Case& c : cases) things.push_back(Thing(Vector3(9, 0, 9) + c.offset, c.layer, c.colliders));
    Step(5);
    for (size_t i = 0; i < things.size(); ++i)
        EXPECT_EQ(things[i]->touches, cases[i].touched ? 5 : 0) << cases[i].what;
}

TEST_F(DetectionTest, TheToolVolumeWorksWhatIsInFrontAndAnInteractionMayFreezeTheFarmer) {
    // The empty hand (and the seed bag) reach a sphere 1.2 ahead of the farmer, who faces +z.
    Touchable* ahead = Thing({9, 0.5f, 10.4f}, SceneLayers::DETECTION);
    Touchable* behind = Thing({9, 0.5f, 7.4f}, SceneLayers::DETECTION);
    Touchable* detectionNotTouch = Thing({9, 0.5f, 11.9f}, SceneLayers::INTERACTION);
    Step(3);
    EXPECT_EQ(ahead->touches, 3);
    EXPECT_EQ(behind->touches, 0);
    EXPECT_EQ(detectionNotTouch->touches, 0);
    EXPECT_FLOAT_EQ(player->speedMultiplier(), 1);  // not working a field: no slowdown

    // A touch that opens a popup freezes the farmer for the rest of the frame.
    ahead->onTouch = [this] { player->FreezePlayer(); };
    Step();
    EXPECT_TRUE(player->IsFreeze);
    int before = ahead->touches;
    Step(3);
    EXPECT_EQ(ahead->touches, before);  // frozen: no detection
}

}  // namespace
}  // namespace farm::testing
