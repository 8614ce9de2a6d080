/*
 * Checks that the skins can stand in for one another and that their instances are counted and
 * released properly. SkinsLoader keeps a count per id: InstantiateSkin raises it, ReleaseSkin
 * lowers it, and the skin is unloaded when the last instance goes. SkinHolder sits on top of the
 * loader and owns at most one instance, which it makes, swaps or gives back as its id and active
 * state change. The loader is a shared instance, so an unbalanced release would show up as a wrong
 * count.
 */
#include <gtest/gtest.h>

#include "characters/HumanSkin.h"
#include "characters/HumanSounds.h"
#include "characters/SceneLayers.h"
#include "characters/SmoothFXActivation.h"
#include "tests/characters/CharacterFixture.h"
#include "ui/SkinHolder.h"
#include "ui/SkinsLoader.h"

namespace farm::testing {
namespace {

using namespace engine;

using SkinsTest = CharacterFixture;

const char* const SKIN_IDS[] = {"BasePlayer", "BaseWorker", "Cowboy", "Chef", "Pirate", "Astronaut"};

// States and parameters are looked up by name while the game runs, so a skin that lacks one would
// build without complaint and only fail when that animation is asked for.
TEST_F(SkinsTest, EverySkinCarriesWhatTheHumansDrive) {
    SkinsLoader* loader = SkinsLoader::Instance();
    GameObject* parent = GameObject::Create("Parent");
    for (const char* id : SKIN_IDS) {
        HumanSkin* skin = loader->InstantiateSkin(id, parent->transform());
        ASSERT_TRUE(skin) << id;
        EXPECT_EQ(skin->ID, id);
        ASSERT_TRUE(skin->Animator) << id;
        for (const char* state : {"Blend Tree", "Worker_Idle", "Shake", "Fishing", "Looking", "Strong", "Bike-Idle",
                                  "IdleStand", "IdleCar", "Store"})
            EXPECT_TRUE(skin->Animator->HasState(0, Animator::StringToHash(state))) << id << " " << state;
        for (const char* state : {"TopIdle", "Seeding", "Irrigate", "Slashing"})
            EXPECT_TRUE(skin->Animator->HasState(1, Animator::StringToHash(state))) << id << " " << state;
        EXPECT_EQ(skin->Animator->layerCount(), 3);
        for (const char* p : {"Speed", "Rotation", "SlashingSpeed", "JumpOff", "StopDance", "Duel", "Catch"})
            EXPECT_TRUE(skin->Animator->HasParameter(p)) << id << " " << p;
        // Tools are reached by index elsewhere, with the scythe at index 2, so the number of
        // entries is fixed and not just a minimum.
        ASSERT_EQ(skin->Tools.size(), 3u) << id;
        for (auto& tool : skin->Tools) EXPECT_FALSE(tool.Objs.empty());
        EXPECT_TRUE(skin->SMRenderer && skin->Bike && skin->BikeSpeed && skin->FX_Water && skin->FX_Seed &&
                    skin->WateringCanRoot && skin->FX_SuperFarmer && skin->RodTip && skin->LeftHand &&
                    skin->NormalFarmerModer.Sycthe && skin->SuperFarmerMode.Sycthe && skin->FXTrigger &&
                    skin->AnimatorCallingMethods && skin->WorkerBag)
            << id;
        EXPECT_EQ(skin->BikeWheels.size(), 2u);
        loader->ReleaseSkin(skin);
    }
    // The skins were released inside the loop; after one more frame none of their objects may
    // remain under the parent.
    Step();
    EXPECT_EQ(parent->transform()->childCount(), 0);
}

// Two instances of one id share a single entry: the count goes 2, 1, 0, and the skin stays loaded
// at 1 because the other instance still uses it.
TEST_F(SkinsTest, TheLoaderCountsInstancesPerSkin) {
    SkinsLoader* loader = SkinsLoader::Instance();
    HumanSkin* a = loader->InstantiateSkin("Chef", nullptr);
    HumanSkin* b = loader->InstantiateSkin("Chef", nullptr);
    EXPECT_EQ(loader->RefCount("Chef"), 2);
    loader->ReleaseSkin(a);
    EXPECT_EQ(loader->RefCount("Chef"), 1);
    EXPECT_TRUE(loader->IsLoaded("Chef"));
    loader->ReleaseSkin(b);
    EXPECT_FALSE(loader->IsLoaded("Chef"));
    // Loaded again afterwards.
    HumanSkin* c = loader->InstantiateSkin("Chef", nullptr);
    EXPECT_TRUE(c);
    EXPECT_EQ(loader->RefCount("Chef"), 1);

    // Ids are checked before they become resource paths.
    for (const char* bad : {"", "../Prefabs/Player", "Materials/M_FFFFFF", "Animators/Human", "NoSuchSkin"}) {
        EXPECT_FALSE(SkinsLoader::IsKnownSkin(bad)) << bad;
        EXPECT_EQ(loader->InstantiateSkin(bad, nullptr), nullptr) << bad;
    }
}

TEST_F(SkinsTest, HoldersMakeAndReleaseTheirInstance) {
    GameObject* slot = GameObject::Create("Holder");
    GameObject* lock = GameObject::Create("Lock", slot->transform());
    auto* holder = slot->AddComponent<SkinHolder>();
    holder->Locker = lock->AddComponent<SpriteRenderer>();
    SkinsLoader* loader = SkinsLoader::Instance();

    holder->SetSkin("Pirate");  // inactive: only the id
    EXPECT_EQ(holder->skinInstance(), nullptr);
    holder->SetIsActive(true);
    ASSERT_TRUE(holder->skinInstance());
    HumanSkin* first = holder->skinInstance();
    // Activating an active holder must not make a second instance. A count of 2 here would leave
    // one that the holder no longer knows and never releases.
    holder->SetIsActive(true);
    EXPECT_EQ(loader->RefCount("Pirate"), 1);
    EXPECT_EQ(first->transform()->localEulerAngles().y, 150);
    // A skin on show walks in place, so its sound controller is switched off.
    EXPECT_TRUE(first->GetComponent<PlayerSoundController>()->Disabled);
    EXPECT_FALSE(first->Bike->activeSelf());
    EXPECT_TRUE(first->NormalFarmerModer.Sycthe->activeSelf());

    // Centred and owned: walks with the scythe; locked: idle, lock shown, preview layer 26.
    holder->SetIsCurrent(true);
    EXPECT_TRUE(holder->walking());
    EXPECT_FLOAT_EQ(first->Animator->GetFloat("Speed"), 3);
    holder->SetLocked(true);
    // Given again after the lock, so that the pose and layer checked below come from a holder that
    // is both current and locked.
    holder->SetIsCurrent(true);
    EXPECT_FALSE(holder->walking());
    EXPECT_TRUE(lock->activeSelf());
    EXPECT_EQ(first->gameObject()->layer(), SceneLayers::SKIN_PREVIEW_LOCKED);

    // The same id keeps the very same object, while a different id replaces it at once and gives
    // up the last Pirate. The pointer in first must not be used after that.
    holder->SetSkin("Pirate");
    EXPECT_EQ(holder->skinInstance(), first);
    holder->SetSkin("Chef");
    ASSERT_TRUE(holder->skinInstance());
    EXPECT_EQ(holder->skinInstance()->ID, "Chef");
    EXPECT_FALSE(loader->IsLoaded("Pirate"));

    // Switching off the game object is enough to release the skin, without SetIsActive(false) and
    // without waiting for a frame.
    slot->SetActive(false);
    EXPECT_EQ(holder->skinInstance(), nullptr);
    EXPECT_FALSE(loader->IsLoaded("Chef"));
}

}  // namespace
}  // namespace farm::testing
