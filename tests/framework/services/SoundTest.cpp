/*
 * Checks the game's sound manager: playing by name, overlapping copies, rate limits, the music
 * rotation, fades, muting through the mixer and the underwater filter. The fixture builds a small
 * manager from silent child sources with known lengths and advances time in steps, so volumes and
 * playing states can be compared at set moments. Mixer volumes are read back in decibels through
 * the exposed parameters. Two tests use managers of their own, and the last one loads the packaged
 * prefab to confirm that the sounds it lists exist and are routed through its mixer.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/time/Time.h"
#include "framework/FarmSoundManager.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericGameSave.h"
#include "framework/SoundManager.h"
#include "monetization/AdsManager.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;
using farm::FarmSoundManager;

struct Record : farm::GameSpecificSave {};

// A game manager whose save holds the player's sound switches.
class SwitchesManager : public farm::GameManagerBase {
public:
    ENGINE_COMPONENT_NOCOPY(SwitchesManager)
    farm::GenericSaveBase* GetSave() override { return &document; }
    std::unique_ptr<farm::GameSpecificSave> CreateNewGameSave() override { return std::make_unique<Record>(); }
    void LoadSave() override {}
    // Reports success without writing, as the tests need just the switches held in the document.
    bool SaveGame() override { return true; }
    farm::GenericGameSave<Record> document;
};

// The manager finds its sounds as named children of root, so a source's object name is also the
// name passed to Play.
class SoundTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        mixer = AudioMixer::Create("Test");
        // The volume parameters are exposed under the names that the manager and the Db helper
        // use; without them muting would have nothing to act on.
        mixer->ExposeVolume("MusicVolume", mixer->AddGroup("Music"));
        mixer->ExposeVolume("SFXVolume", mixer->AddGroup("SFX"));
        root = GameObject::Create("SoundManager");
        // Kept inactive while it is built, so the manager starts up only after its sources and
        // mixer are in place. Activating it earlier would let it run with an incomplete set.
        root->SetActive(false);
        // The lengths matter to the timing tests: Music0 lasts 2 s and Music1 3 s, and the two add
        // a 1 s gap, so the rotation moves on after about 3 s and 4 s.
        for (auto [name, seconds] : {std::pair{"CropPlop", 0.2f},
                                     {"MetalHit1", 0.2f},
                                     {"MetalHit2", 0.2f},
                                     {"Music0", 2.0f},
                                     {"Music1", 3.0f},
                                     {"Waves0", 1.0f},
                                     {"Waves1", 1.0f},
                                     {"Ambient0", 1.0f},
                                     {"Ambient1", 1.0f},
                                     {"Rain", 1.0f},
                                     {"Plane", 1.0f},
                                     {"Water", 1.0f},
                                     {"Tick", 0.5f}})
            AddSource(name, seconds);
        // Added while root is still inactive, so the mixer and the gap between tracks are set
        // before the activation below starts the manager.
        sound = root->AddComponent<FarmSoundManager>();
        sound->Mixer = mixer;
        sound->SecondsBetweenMusics = 1;
        root->SetActive(true);
    }
    // Builds a mono clip whose sample count is the length times the rate, so 0.2 s at 22050 Hz is
    // 4410 samples. Play on awake is off, so a playing source means the manager started it.
    AudioSource* AddSource(const std::string& name, float seconds) {
        auto* source = GameObject::Create(name, root->transform())->AddComponent<AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetClip(AudioClip::Create(name, static_cast<int32_t>(seconds * 22050), 1, 22050));
        // Weather and ambience loop, so they go on until stopped. Music and cues end by
        // themselves, which the rotation and the cleanup of copies depend on.
        for (const char* loop : {"Rain", "Plane", "Water", "Waves0", "Waves1", "Ambient0", "Ambient1"})
            if (name == loop) source->SetLoop(true);
        return source;
    }
    // Returns null when root has no child of that name, or when the child has no audio source.
    AudioSource* Child(const std::string& name) {
        Transform* t = root->transform()->Find(name);
        return t ? t->gameObject()->GetComponent<AudioSource>() : nullptr;
    }
    // Reads an exposed mixer parameter. In these tests -140 dB stands for muted and 0 dB for full
    // level.
    float Db(const char* parameter) {
        float v = 0;
        mixer->GetFloat(parameter, v);
        return v;
    }
    std::shared_ptr<AudioMixer> mixer;
    GameObject* root = nullptr;
    FarmSoundManager* sound = nullptr;
};

TEST_F(SoundTest, PlayByNameAndUnknownNames) {
    EXPECT_EQ(FarmSoundManager::Instance(), sound);
    AudioSource* plop = sound->Play("CropPlop", false, 0.5f, 1.2f);
    // Without instancing, Play returns the named child itself with the volume and pitch already
    // applied.
    ASSERT_EQ(plop, Child("CropPlop"));
    EXPECT_TRUE(plop->isPlaying());
    EXPECT_FLOAT_EQ(plop->volume(), 0.5f);
    EXPECT_FLOAT_EQ(plop->pitch(), 1.2f);

    EXPECT_EQ(sound->Play("Nope"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "No Audio source named Nope"));
    // Uses a different name from the failed Play. The earlier message ends in "Nope", so the check
    // for "Nope2" can be met only by an error from Stop.
    sound->Stop("Nope2");
    sound->EnableWater(true);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "No Audio source named Nope2"));
}

TEST_F(SoundTest, InstancedCuesOverlapAndTheirCopiesGoWhenTheClipEnds) {
    AudioSource* a = sound->Play("CropPlop", true, 1, 0.5f);
    AudioSource* b = sound->Play("CropPlop", true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // Both calls play copies, so the original child stays free for other uses.
    EXPECT_NE(a, Child("CropPlop"));
    EXPECT_TRUE(a->isPlaying() && b->isPlaying());
    // A Ref turns false once its object is destroyed. A copy lives 0.1 s longer than its clip: 0.3
    // s for the fast one, and 0.2 / 0.5 + 0.1 = 0.5 s for the slow one. The checks fall at 0.35 s
    // and 0.6 s.
    Ref<AudioSource> slow(a), fast(b);
    StepSeconds(0.35);
    EXPECT_FALSE(fast) << "0.1 s + 0.2 s at pitch 1";
    EXPECT_TRUE(slow) << "at pitch 0.5 the clip lasts 0.4 s";
    StepSeconds(0.25);
    EXPECT_FALSE(slow);
}

TEST_F(SoundTest, PlayOnceLimitsEachNameOrAlias) {
    Step();
    int played = 0;
    // Both calls fall in the same frame, so the second is refused and returns null; after 0.2 s
    // the name may play again.
    for (int i = 0; i < 2; ++i) played += sound->PlayOnce("CropPlop") != nullptr;
    EXPECT_EQ(played, 1);
    StepSeconds(0.2);
    EXPECT_NE(sound->PlayOnce("CropPlop"), nullptr);

    // The last two arguments are the minimum interval and the name under which the limit is kept.
    // Variants that share an alias therefore block one another, although different sources play.
    EXPECT_NE(sound->PlayOnce("MetalHit1", false, 1, 1, 0.1f, "MetalHit0"), nullptr);
    EXPECT_EQ(sound->PlayOnce("MetalHit2", false, 1, 1, 0.1f, "MetalHit0"), nullptr) << "one limit for the alias";
    // The refusal under the alias leaves no mark on the sound's own name, so this call goes
    // through.
    EXPECT_NE(sound->PlayOnce("MetalHit2"), nullptr) << "its own name is limited apart";
}

TEST_F(SoundTest, MusicFadesOutBeforeTheNextTrackAndRotates) {
    sound->PlayMusic("Music0", 0.8f);
    AudioSource* m0 = Child("Music0");
    EXPECT_EQ(sound->CurrentMusic(), m0) << "no current track: it starts at once";
    EXPECT_TRUE(m0->isPlaying());

    // A track is already playing, so the request starts a fade and CurrentMusic stays on the old
    // track until the fade has ended.
    sound->PlayMusic("Music1", 0.2f);
    EXPECT_EQ(sound->CurrentMusic(), m0);
    // At 0.25 s the old track must be part-way down; by 0.55 s the new one has taken over at its
    // own volume of 0.2.
    StepSeconds(0.25);
    EXPECT_GT(m0->volume(), 0.0f);
    EXPECT_LT(m0->volume(), 0.8f);
    EXPECT_EQ(sound->CurrentMusic(), m0);
    StepSeconds(0.3);
    AudioSource* m1 = Child("Music1");
    EXPECT_EQ(sound->CurrentMusic(), m1);
    EXPECT_FLOAT_EQ(m1->volume(), 0.2f);

    // Music1 lasts 3 s, then the 1 s gap, then a random track fades it out.
    StepSeconds(3.9);
    EXPECT_EQ(sound->CurrentMusic(), m1);
    // The earlier 3.9 s stop just short of the clip and its gap. These 0.7 s cover the rest of the
    // gap and the fade into the next track.
    StepSeconds(0.7);
    EXPECT_NE(sound->CurrentMusic(), nullptr);
    // The next track is picked at random, so the test names none and checks instead that the
    // volume given for the last track carries over.
    EXPECT_FLOAT_EQ(sound->CurrentMusic()->volume(), 0.2f);
}

TEST_F(SoundTest, InitStartsAmbienceAndTheFirstTrackOutsideTheRotation) {
    sound->Init();
    EXPECT_TRUE(Child("Music0")->isPlaying());
    EXPECT_FLOAT_EQ(Child("Music0")->volume(), 0.15f);
    // Music0 plays here without becoming the current track, so the next pick has nothing to fade
    // out.
    EXPECT_EQ(sound->CurrentMusic(), nullptr);
    ASSERT_NE(sound->CurrentAmbient(), nullptr);
    // A result of 0 from rfind with start position 0 means the name begins with "Waves", which
    // accepts either of the two wave sources.
    EXPECT_EQ(sound->CurrentAmbient()->gameObject()->name().rfind("Waves", 0), 0u);
    StepSeconds(3.1);  // Music0's 2 s and the gap
    EXPECT_EQ(sound->CurrentMusic(), Child("Music1"));
}

TEST_F(SoundTest, RainAndPlaneFadeInAndOutThenStop) {
    sound->StartRain();
    AudioSource* rain = Child("Rain");
    EXPECT_TRUE(rain->isPlaying());
    // The extra 0.05 s in these waits puts each check just past the end of the fade, whatever the
    // rounding of the frame steps.
    StepSeconds(2.05);
    EXPECT_FLOAT_EQ(rain->volume(), 1.0f);
    sound->StopRain();
    StepSeconds(2.0);
    // Rain fades out over about 4 s, so this is half-way. An in-quad curve has then covered 0.5 *
    // 0.5 = 0.25 of the drop, which leaves the volume near 0.75, where a linear fade would be at
    // 0.5.
    EXPECT_GT(rain->volume(), 0.5f) << "an in-quad fade is still loud half-way";
    EXPECT_TRUE(rain->isPlaying());
    StepSeconds(2.05);
    EXPECT_FLOAT_EQ(rain->volume(), 0.0f);
    // Reaching zero volume is not enough: the looping source must also be stopped, or it would
    // keep playing silently.
    EXPECT_FALSE(rain->isPlaying());

    sound->StartPlane();
    StepSeconds(2.05);
    // The plane fades in to 0.6 rather than full volume, and its fade out takes half as long as
    // the rain's.
    EXPECT_NEAR(Child("Plane")->volume(), 0.6f, 1e-5f);
    sound->StopPlane();
    StepSeconds(2.05);
    EXPECT_FALSE(Child("Plane")->isPlaying());
}

TEST_F(SoundTest, TickOnlyStartsWhenSilent) {
    sound->Tick(1.5f);
    AudioSource* tick = Child("Tick");
    EXPECT_TRUE(tick->isPlaying());
    EXPECT_FLOAT_EQ(tick->pitch(), 1.5f);
    // The source is still playing, so this call must change nothing, not even the pitch.
    sound->Tick(2.0f);
    EXPECT_FLOAT_EQ(tick->pitch(), 1.5f);
}

TEST_F(SoundTest, AdvertisementsMuteEverythingThenTheSwitchesApply) {
    auto* manager = GameObject::Create("GameManager")->AddComponent<SwitchesManager>();
    // The two switches differ on purpose, so the end of the advertisement can show that each one
    // is applied to its own parameter.
    manager->document.SoundActive = true;
    manager->document.MusicActive = false;
    auto* ads = GameObject::Create("Ads")->AddComponent<farm::AdsManager>();
    Step();
    // An advertisement mutes both groups whatever the switches say. A frame runs after each change
    // before the levels are read.
    ads->OnRewardedShown();
    Step();
    EXPECT_FLOAT_EQ(Db("SFXVolume"), -140.0f);
    EXPECT_FLOAT_EQ(Db("MusicVolume"), -140.0f);
    ads->OnRewardedClosed();
    Step();
    // Sound returns to 0 dB because its switch is on, while music stays at -140 dB because the
    // player turned it off.
    EXPECT_FLOAT_EQ(Db("SFXVolume"), 0.0f);
    EXPECT_FLOAT_EQ(Db("MusicVolume"), -140.0f);
}

TEST_F(SoundTest, UnderwaterMuffleOnTheListener) {
    GameObject* camera = GameObject::Create("GameCamera");
    camera->AddComponent<AudioListener>();
    // The camera starts with a listener and no filter, so the first call has to add one.
    sound->SetSoundUnderwater();
    auto* filter = camera->GetComponent<AudioLowPassFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_FLOAT_EQ(filter->cutoffFrequency(), 3444.0f);
    sound->SetSoundBackToNormal();
    // Going back to normal disables the filter instead of removing it, so the next dive reuses it
    // and the count of filters stays at one.
    EXPECT_FALSE(filter->enabled());
    sound->SetSoundUnderwater();
    EXPECT_TRUE(filter->enabled());
    EXPECT_EQ(camera->GetComponents<AudioLowPassFilter>().size(), 1u);
}

TEST_F(SoundTest, ANewManagerRegistersOnlyItsOwnSources) {
    // From here on the fixture's root and sound point to destroyed objects and must not be used.
    Object::DestroyImmediate(root);
    EXPECT_EQ(FarmSoundManager::Instance(), nullptr);
    GameObject* other = GameObject::Create("Other");
    // Built inactive like the fixture's root, so that the source is already a child when the
    // manager starts.
    other->SetActive(false);
    GameObject::Create("Coin", other->transform())->AddComponent<AudioSource>();
    auto* second = other->AddComponent<FarmSoundManager>();
    other->SetActive(true);
    EXPECT_TRUE(second->HasSource("Coin"));
    // "CropPlop" belonged to the destroyed manager, so finding it here would mean that sources
    // outlive their owner.
    EXPECT_FALSE(second->HasSource("CropPlop"));
}

TEST_F(SoundTest, SoundManagerDefaultsAndVolumes) {
    // This base manager is separate from the farm one and has its own Instance, so both can exist
    // together in the scene.
    auto* simple = GameObject::Create("Simple")->AddComponent<farm::SoundManager>();
    EXPECT_EQ(farm::SoundManager::Instance(), simple);
    EXPECT_TRUE(simple->SoundActiveByDefault && simple->MusicActiveByDefault);
    simple->UnmuteSound();  // no mixer: nothing to set
    simple->mixer = mixer;
    simple->UnmuteSound();
    simple->MuteMusic();
    // The base manager restores sound to 8.6 dB, unlike the 0 dB that the farm manager uses.
    EXPECT_FLOAT_EQ(Db("SFXVolume"), 8.6f);
    EXPECT_FLOAT_EQ(Db("MusicVolume"), -140.0f);
}

}  // namespace

#include "engine/resources/Resources.h"
#include "framework/ResourceText.h"

namespace {

// The packaged sound manager: every sound the game plays by name is a source of its own, routed
// through the game's mixer.
TEST(SoundPrefabTest, EveryNamedSoundIsASourceOfThePackagedManager) {
    // A plain test without the engine fixture: it sets the data path and log capture itself, and
    // shuts the scenes down at the end.
    engine::testing::TempDir dir;
    Application::SetPersistentDataPath(dir.path());
    LogCapture capture;
    Resources::SetRoot(farm::ResourcesFolder());
    auto* prefab = Resources::Load<GameObject>("Prefabs/SoundManager");
    ASSERT_NE(prefab, nullptr) << (capture.Entries().empty() ? std::string("no log") : capture.Entries().back().text)
                               << " root " << Resources::Root();
    GameObject* copy = GameObject::Instantiate(prefab);
    auto* sound = copy->GetComponent<FarmSoundManager>();
    ASSERT_NE(sound, nullptr);
    // Instantiating the prefab must also bring up the base sound manager, with its own source
    // assigned.
    ASSERT_NE(farm::SoundManager::Instance(), nullptr);
    EXPECT_NE(farm::SoundManager::Instance()->GPEAudioSource.get(), nullptr);

    std::vector<std::string> names = {"Waves0",
                                      "Waves1",
                                      "Ambient0",
                                      "Ambient1",
                                      "Music0",
                                      "Music1",
                                      "Rain",
                                      "Plane",
                                      "Water",
                                      "Tick",
                                      "Money",
                                      "GroundThud",
                                      "CropPlop",
                                      "BikeBell",
                                      "Plop",
                                      "ItemDropPlop",
                                      "GroundStomp",
                                      "Sploosh",
                                      "HCCollect",
                                      "BonusItem",
                                      "Upgrade",
                                      "Truck",
                                      "Travel",
                                      "SuperFarmer",
                                      "SmallPloof",
                                      "SheepClipper",
                                      "Sheep1",
                                      "PurchaseComplete",
                                      "PlantGrowing",
                                      "PlaneShort",
                                      "ParcelUnlock",
                                      "OwlArrival",
                                      "OpenChest",
                                      "Moo1",
                                      "MiniGameSuccess",
                                      "MapOpening",
                                      "MapClosing",
                                      "GachaMusic",
                                      "FishingRodSwing",
                                      "FishingReel",
                                      "Coin",
                                      "Click",
                                      "CharUnlock",
                                      "CharClick",
                                      "BridgeUnlock",
                                      "BarnUnlock",
                                      "BarnDoors",
                                      "BarnCollect",
                                      "FootStepGrass",
                                      "FootStepWood",
                                      "ScytheSwing1",
                                      "ScytheSwing2",
                                      "Seeding0",
                                      "Seeding1",
                                      "Seeding2"};
    // Adds MetalHit0 to MetalHit9, the numbered variants of one sound.
    for (int i = 0; i < 10; ++i) names.push_back("MetalHit" + std::to_string(i));
    for (const std::string& name : names) {
        // ASSERT is used where the following lines dereference the result, so a missing sound ends
        // the test with its name instead of a crash.
        ASSERT_TRUE(sound->HasSource(name)) << name;
        AudioSource* source = copy->transform()->Find(name)->gameObject()->GetComponent<AudioSource>();
        ASSERT_TRUE(source->clip()) << name;
        // The clips must be short mono ones at 22050 Hz, the music included, and must play through
        // the manager's own mixer so that muting reaches them.
        EXPECT_EQ(source->clip()->channels(), 1) << name;
        EXPECT_EQ(source->clip()->frequency(), 22050) << name;
        EXPECT_LT(source->clip()->length(), 10.0f) << name;
        ASSERT_TRUE(source->outputAudioMixerGroup()) << name;
        EXPECT_EQ(source->outputAudioMixerGroup()->audioMixer(), sound->Mixer) << name;
    }
    EXPECT_TRUE(copy->transform()->Find("Rain")->gameObject()->GetComponent<AudioSource>()->loop());
    EXPECT_EQ(
        copy->transform()->Find("Music0")->gameObject()->GetComponent<AudioSource>()->outputAudioMixerGroup()->name(),
        "Music");

    // Muting must change the packaged mixer's exposed parameter, which shows that the prefab and
    // the code agree on its name.
    sound->MuteMusic();
    float db = 0;
    ASSERT_TRUE(sound->Mixer->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -140.0f);
    // The copy goes first, then the scenes, and the loaded resources last, so nothing still alive
    // refers to clips or a mixer that were unloaded.
    Object::DestroyImmediate(copy);
    SceneManager::Shutdown();
    Resources::UnloadAll();
}

}  // namespace
