// Audio sources, clips, mixer and listener filter, driven by the headless frame loop on the silent
// output; one case repeats the source checks on OpenAL Soft's null device.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTweens.h"
#include "engine/reflect/Builder.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Drives audio sources, clips and mixers through hand-stepped frames and checks what they report.
// A case typically makes a source with MakeSource, changes it, advances time with Step or
// StepSeconds, then compares the source's own getters with the backend's record of its voice, read
// through Voice. Mixer and listener changes are given a frame before the voice is read, while the
// source's own outputGain can be read at once. The backend is shared by the whole process, so the
// fixture selects it around each case. Later cases write sound files and prefabs to disk to cover
// decoding and loading.
constexpr double DT = 1.0 / 100.0;  // 10 ms frames, so times below are exact to a frame

// The chosen backend is static state that outlives a single case, so the fixture sets it on both
// sides of the test body.
class AudioTest : public testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AudioSystem::UseBackend(AudioBackendKind::Silent);
    }
    // The base fixture is torn down first, on the backend the case used. The silent output is then
    // put back, so a case that switched to OpenAL does not pass it on to the next.
    void TearDown() override {
        EngineFixture::TearDown();
        AudioSystem::UseBackend(AudioBackendKind::Silent);
    }

    // A source on its own object, not playing on enable.
    AudioSource* MakeSource(const char* name, float seconds = 1.0f) {
        auto* go = GameObject::Create(name);
        auto* s = go->AddComponent<AudioSource>();
        s->SetPlayOnAwake(false);
        // At 1000 samples a second, seconds turn into sample counts by a factor of 1000: 0.5 s
        // gives 500 mono samples. The cast drops any fraction of a sample.
        s->SetClip(AudioClip::Create(name, static_cast<int32_t>(seconds * 1000), 1, 1000));
        return s;
    }
    // Needs a source that still holds a voice, which means playing or paused. A source that has
    // run out has voice 0. The check does not abort, because gtest's ASSERT macros can not be used
    // in a function that returns a value, so after a failure the caller gets a default VoiceInfo.
    AudioBackend::VoiceInfo Voice(const AudioSource* s) {
        AudioBackend::VoiceInfo info;
        EXPECT_TRUE(AudioSystem::Internal::Backend().GetVoice(s->voice(), info));
        return info;
    }
};

TEST_F(AudioTest, ClipPlaysForItsLengthDividedByPitchOnRealTime) {
    struct Case {
        float pitch;
        double lasts;
    };
    // Real time: a paused game (time scale 0) does not hold sounds back.
    Time::SetTimeScale(0.0f);
    // The expected duration is the 1 s clip divided by the pitch: 1 / 2 = 0.5 s and 1 / 0.8 = 1.25
    // s.
    for (Case c : {Case{1.0f, 1.0}, Case{2.0f, 0.5}, Case{0.8f, 1.25}}) {
        SCOPED_TRACE(c.pitch);
        AudioSource* s = MakeSource("Cue");
        s->SetPitch(c.pitch);
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        EXPECT_FLOAT_EQ(s->clipLength(), 1.0f);
        // Stops two frames short of the end. time() is the position in the clip, not the time
        // elapsed, so at pitch 2 the 0.48 s played read as 0.96.
        StepSeconds(c.lasts - 0.02, DT);
        EXPECT_TRUE(s->isPlaying());
        EXPECT_NEAR(s->time(), (c.lasts - 0.02) * c.pitch, 1e-4);
        // One frame past the end: at pitch 2 this makes 0.48 + 0.03 = 0.51 s against a length of
        // 0.5 s. A finished source gives up its voice and rewinds by itself, without a call to
        // Stop.
        StepSeconds(0.03, DT);
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->voice(), 0u);
        EXPECT_FLOAT_EQ(s->time(), 0.0f);
    }
    EXPECT_EQ(AudioSystem::activeSourceCount(), 0);
    EXPECT_EQ(AudioSystem::Internal::Backend().voiceCount(), 0);
}

TEST_F(AudioTest, LoopKeepsPlayingAndWrapsTime) {
    AudioSource* s = MakeSource("Water", 0.5f);
    s->SetLoop(true);
    s->Play();
    EXPECT_TRUE(Voice(s).looping);
    // 1.2 s over a 0.5 s clip is two whole passes and 0.2 s of the third.
    StepSeconds(1.2, DT);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2, 1e-4);
    // Clearing the loop during playback lets the current pass finish. From 0.2 there are 0.3 s
    // left, so 0.31 s runs past the end.
    s->SetLoop(false);
    StepSeconds(0.31, DT);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PauseStopAndRestart) {
    AudioSource* s = MakeSource("Music0", 2.0f);
    s->Play();
    StepSeconds(0.5, DT);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    // A paused source keeps its voice, so Voice can still look it up here. This is what separates
    // Pause from Stop or running out.
    EXPECT_FALSE(Voice(s).playing);
    // Longer than the 2 s clip, so a pause that let the position run on would end the sound
    // instead of holding it at 0.5.
    StepSeconds(3.0, DT);
    EXPECT_NEAR(s->time(), 0.5, 1e-4);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    StepSeconds(1.0, DT);
    EXPECT_NEAR(s->time(), 1.5, 1e-4);

    // Play while playing starts over; Stop rewinds.
    s->Play();
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    StepSeconds(0.3, DT);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);

    // A time set while stopped is where Play starts.
    s->SetTime(1.5f);
    s->Play();
    // From 1.5 this reaches 1.99 of 2.0 s, and the next two frames pass the end at 2.01. Had Play
    // started from zero, the source would still be playing then.
    StepSeconds(0.49, DT);
    EXPECT_TRUE(s->isPlaying());
    StepSeconds(0.02, DT);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, SourcesFollowTheirObjectsLife) {
    AudioSource* s = MakeSource("Rain", 5.0f);
    s->Play();
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());

    // An inactive or disabled source refuses to play and says so.
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Can not play a disabled audio source"));
    s->gameObject()->SetActive(true);
    // The object is active again, so this refusal comes from the disabled component alone.
    s->SetEnabled(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());

    s->SetEnabled(true);
    s->Play();
    // Destroyed while playing. After a frame neither the source count nor the backend's voice
    // count may still include it.
    Object::Destroy(s->gameObject());
    Step(1, DT);
    EXPECT_EQ(AudioSystem::activeSourceCount(), 0);
    EXPECT_EQ(AudioSystem::Internal::Backend().voiceCount(), 0);
}

TEST_F(AudioTest, PlayOnAwakeAndCopiesForOverlappingPlays) {
    AudioSource* s = MakeSource("CropPlop");
    s->SetVolume(0.7f);
    s->SetPitch(1.2f);
    s->SetLoop(true);
    s->Play();
    // A copy takes the settings, not the play state...
    s->SetPlayOnAwake(false);
    // The original is playing and looping at this moment, so a copy that took over the play state
    // would show up as playing.
    GameObject* copy = GameObject::Instantiate(s->gameObject());
    auto* c = copy->GetComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(c->clip(), s->clip());
    EXPECT_FLOAT_EQ(c->volume(), 0.7f);
    EXPECT_FLOAT_EQ(c->pitch(), 1.2f);
    EXPECT_TRUE(c->loop());
    // ...and a source set to play on awake starts when its object comes alive.
    s->SetPlayOnAwake(true);
    GameObject* second = GameObject::Instantiate(s->gameObject());
    EXPECT_TRUE(second->GetComponent<AudioSource>()->isPlaying());
    // The two are the original and the second copy. The first copy was made with play on awake off
    // and never started.
    EXPECT_EQ(AudioSystem::activeSourceCount(), 2);
}

TEST_F(AudioTest, OneShotsPlayOverTheClip) {
    AudioSource* s = MakeSource("Tick", 2.0f);
    auto shot = AudioClip::Create("Ping", 300, 1, 1000);
    s->PlayOneShot(shot, 0.5f);
    // Play was not called, so a one-shot alone makes the source count as playing. The shot is 300
    // samples at 1000 Hz, 0.3 s, and is over after the 0.31 s stepped next.
    EXPECT_TRUE(s->isPlaying());
    StepSeconds(0.31, DT);
    EXPECT_FALSE(s->isPlaying());

    s->Play();
    s->PlayOneShot(shot);
    // The clip and the shot each take a voice of their own on the same source, and Stop must
    // release both.
    EXPECT_EQ(AudioSystem::Internal::Backend().voiceCount(), 2);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(AudioSystem::Internal::Backend().voiceCount(), 0);
}

TEST_F(AudioTest, SettingsAreHeldToTheirRanges) {
    AudioSource* s = MakeSource("Money");
    struct Case {
        float in, volume, pitch;
    };
    // One input feeds both setters because their ranges differ: -1 becomes volume 0 and the lowest
    // pitch, while 7 becomes volume 1 and pitch 3.
    for (Case c : {Case{-1.0f, 0.0f, AudioSource::MIN_PITCH}, Case{0.5f, 0.5f, 0.5f}, Case{7.0f, 1.0f, 3.0f}}) {
        s->SetVolume(c.in);
        s->SetPitch(c.in);
        EXPECT_FLOAT_EQ(s->volume(), c.volume);
        EXPECT_FLOAT_EQ(s->pitch(), c.pitch);
    }
    // NaN compares false with any bound, so a plain range check can let it through. The last pass
    // of the loop left the volume at 1, and it must still read 1.
    s->SetVolume(NAN);
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
}

TEST_F(AudioTest, MixerParametersScaleTheirGroupsSources) {
    auto mixer = AudioMixer::Create("Test");
    auto sfx = mixer->AddGroup("SFX");
    auto music = mixer->AddGroup("Music");
    ASSERT_TRUE(mixer->ExposeVolume("SFXVolume", sfx));
    ASSERT_TRUE(mixer->ExposeVolume("MusicVolume", music));
    // A parameter name can be exposed once, even when the second request is for another group. A
    // repeated group name is refused in the same way, with a null group.
    EXPECT_FALSE(mixer->ExposeVolume("SFXVolume", music));
    EXPECT_EQ(mixer->AddGroup("SFX"), nullptr);

    AudioSource* cue = MakeSource("Coin");
    AudioSource* track = MakeSource("Music1", 10.0f);
    cue->SetOutputAudioMixerGroup(sfx);
    track->SetOutputAudioMixerGroup(music);
    cue->SetVolume(0.5f);
    cue->Play();
    track->Play();

    float value = 1.0f;
    EXPECT_TRUE(mixer->GetFloat("SFXVolume", value));
    // Parameters are in decibels, so a new group's 0 means a factor of 1 and the output gain is
    // just the source's volume of 0.5.
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FLOAT_EQ(cue->outputGain(), 0.5f);

    // Muted: the value reads back as set and the group's sources go silent at the output.
    EXPECT_TRUE(mixer->SetFloat("SFXVolume", -140.0f));
    EXPECT_TRUE(mixer->GetFloat("SFXVolume", value));
    EXPECT_FLOAT_EQ(value, -140.0f);
    Step(1, DT);
    // By the decibel formula -140 dB is a factor of 10^-7, which would leave 5e-8 here. The
    // comparison tolerates only a few units in the last place, so the gain has to come out as
    // zero.
    EXPECT_FLOAT_EQ(cue->outputGain(), 0.0f);
    EXPECT_FLOAT_EQ(Voice(cue).gain, 0.0f);
    EXPECT_FLOAT_EQ(Voice(track).gain, 1.0f);

    // A boost above 0 dB, and the master's volume on top of the group's.
    EXPECT_TRUE(mixer->SetFloat("SFXVolume", 8.6f));
    // 10^(8.6 / 20) is about 2.69, and half of that is about 1.35. The source's volume is held to
    // 1, but the output gain after the mixer is not.
    EXPECT_NEAR(cue->outputGain(), 0.5f * std::pow(10.0f, 8.6f / 20.0f), 1e-4);
    EXPECT_TRUE(mixer->ExposeVolume("MasterVolume", mixer->master()));
    mixer->SetFloat("MasterVolume", -6.0f);
    Step(1, DT);
    // The track has volume 1 and its group is at 0 dB, so what remains is the master's factor:
    // 10^(-6 / 20), about 0.5.
    EXPECT_NEAR(Voice(track).gain, std::pow(10.0f, -6.0f / 20.0f), 1e-4);

    // Unknown names and values that are not numbers change nothing.
    EXPECT_FALSE(mixer->SetFloat("VoiceVolume", 0.0f));
    EXPECT_FALSE(mixer->GetFloat("VoiceVolume", value));
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", NAN));
    EXPECT_TRUE(mixer->GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, 0.0f);

    cue->SetMute(true);
    // Read without a frame in between: muting reaches the voice at once. The voice stays
    // allocated, or the lookup in Voice would fail.
    EXPECT_FLOAT_EQ(Voice(cue).gain, 0.0f);
}

TEST_F(AudioTest, DefaultMixerAndMixerFiles) {
    const auto& def = AudioMixer::Default();
    // Compares vectors, so the order of the names counts as well as the names.
    EXPECT_EQ(def->exposedParameters(), (std::vector<std::string>{"MusicVolume", "SFXVolume"}));
    EXPECT_EQ(def->FindMatchingGroups("Master/SFX").size(), 1u);

    std::string error;
    // SFX names no parent and still ends up under Master, as the path of UI shows. The volume in
    // the file is in decibels and reads back through the exposed parameter as -3.
    auto mixer = AudioMixer::FromJson(nlohmann::json::parse(R"({
        "name": "Main",
        "groups": [{"name": "Master"}, {"name": "SFX", "volume": -3}, {"name": "UI", "parent": "SFX"}],
        "exposed": {"SFXVolume": "SFX"}})"),
                                      error);
    ASSERT_NE(mixer, nullptr) << error;
    EXPECT_EQ(mixer->FindGroup("UI")->path(), "Master/SFX/UI");
    float value = 0.0f;
    EXPECT_TRUE(mixer->GetFloat("SFXVolume", value));
    EXPECT_FLOAT_EQ(value, -3.0f);

    struct Bad {
        const char* json;
        const char* pointer;
    };
    // Each bad file is paired with the JSON pointer its error has to begin with. Indices count
    // from zero, so /groups/1/parent is the parent of the second group.
    for (Bad b : {Bad{R"([])", "/"}, Bad{R"({"groups": []})", "/groups"},
                  Bad{R"({"groups": [{"name": "Master"}, {"name": "A", "parent": "B"}]})", "/groups/1/parent"},
                  Bad{R"({"groups": [{"name": "Master"}, {"name": "Master"}]})", "/groups/1/name"},
                  Bad{R"({"groups": [{"name": "Master", "volume": "loud"}]})", "/groups/0/volume"},
                  Bad{R"({"groups": [{"name": "Master"}], "exposed": {"X": "Nope"}})", "/exposed/X"}}) {
        error.clear();
        EXPECT_EQ(AudioMixer::FromJson(nlohmann::json::parse(b.json), error), nullptr) << b.json;
        // Searching backwards from position 0 can match only at the start of the string, which
        // makes this a prefix test.
        EXPECT_EQ(error.rfind(b.pointer, 0), 0u) << error;
    }
}

TEST_F(AudioTest, LowPassOnTheListenerFiltersEverySource) {
    auto* camera = GameObject::Create("GameCamera");
    camera->AddComponent<AudioListener>();
    AudioSource* s = MakeSource("Sploosh", 5.0f);
    s->Play();
    EXPECT_FLOAT_EQ(AudioSystem::listenerGainHF(), 1.0f);

    auto* filter = camera->AddComponent<AudioLowPassFilter>();
    filter->SetCutoffFrequency(3444.0f);
    Step(1, DT);
    EXPECT_NEAR(Voice(s).gainHF, 0.43f, 0.01f);
    // A source started under the filter is filtered at once.
    AudioSource* later = MakeSource("FishingReel", 5.0f);
    later->Play();
    // No frame is stepped between Play and this read, so the filter's gain must be applied when
    // the voice starts.
    EXPECT_NEAR(Voice(later).gainHF, 0.43f, 0.01f);

    filter->SetEnabled(false);
    Step(1, DT);
    EXPECT_FLOAT_EQ(Voice(s).gainHF, 1.0f);

    // A filter away from the listener does nothing.
    s->gameObject()->AddComponent<AudioLowPassFilter>()->SetCutoffFrequency(500.0f);
    Step(1, DT);
    EXPECT_FLOAT_EQ(Voice(s).gainHF, 1.0f);
}

TEST_F(AudioTest, SecondListenerIsReported) {
    GameObject::Create("A")->AddComponent<AudioListener>();
    GameObject::Create("B")->AddComponent<AudioListener>();
    // No frame is stepped, so the warning has to be logged while the second listener is being
    // added.
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "There are 2 audio listeners"));
}

TEST_F(AudioTest, FadeTweensVolumeAndDiesWithTheSource) {
    AudioSource* s = MakeSource("Plane", 10.0f);
    s->Play();
    // A linear fade from 1 to 0 over 1 s changes the volume by 0.01 a frame, so the 0.02 tolerance
    // at the halfway point allows for two frames. The 10 s clip keeps the source playing
    // throughout.
    Tween fade = DOFade(s, 0.0f, 1.0f).SetEase(Ease::Linear);
    StepSeconds(0.5, DT);
    EXPECT_NEAR(s->volume(), 0.5f, 0.02f);
    StepSeconds(0.6, DT);
    EXPECT_FLOAT_EQ(s->volume(), 0.0f);
    EXPECT_FALSE(fade.IsActive());

    Tween up = DOFade(s, 1.0f, 1.0f);
    // The tween has its whole second still to run. It must end with its target, since going on
    // would mean setting the volume of a destroyed source.
    Object::Destroy(s->gameObject());
    Step(2, DT);
    EXPECT_FALSE(up.IsActive());
}

// Prefab data sets a source's settings by name through the type registry.
TEST_F(AudioTest, SourceSettingsThroughTheRegistry) {
    AudioSource* s = MakeSource("Click");
    auto clip = AudioClip::Create("Other", 10, 1, 1000);
    const reflect::Type* type = reflect::Registry::Instance().Find("AudioSource");
    ASSERT_NE(type, nullptr);
    // The value refers to the source itself, not to a copy: fields set through it are read back
    // from s below.
    reflect::Value v = reflect::Value::From(s);
    type->FindField("volume")->SetValue(v, reflect::Value(0.25f));
    type->FindField("loop")->SetValue(v, reflect::Value(true));
    type->FindField("clip")->SetValue(v, reflect::Value::From(clip));
    type->FindField("outputAudioMixerGroup")
        ->SetValue(v, reflect::Value::From(AudioMixer::Default()->FindGroup("SFX")));
    EXPECT_FLOAT_EQ(s->volume(), 0.25f);
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(s->clip(), clip);
    EXPECT_EQ(s->outputAudioMixerGroup()->name(), "SFX");
    EXPECT_EQ(type->FindField("clip")->GetValue(v).type(), reflect::Registry::Instance().Find("AudioClip"));
}

// Writes a 16-bit wav of `frames` frames with libsndfile.
void WriteWav(const std::filesystem::path& path, int frames, int channels, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> data(static_cast<size_t>(frames * channels));
    // The index runs over interleaved samples, not frames. Sample 1 is sin(0.1) * 0.5, about 0.05:
    // the second frame of a mono file, but the second channel of the first frame in stereo.
    for (size_t i = 0; i < data.size(); ++i) data[i] = std::sin(static_cast<float>(i) * 0.1f) * 0.5f;
    // Takes a count of frames and reads frames * channels floats, which is the size given to the
    // buffer above.
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}

// A clip from a file reads its samples when first asked for; a file that changed in between (another
// length here) gives silence of the length the clip was loaded with, and says so.
TEST_F(AudioTest, AFileClipDecodesOnFirstUseAndAChangedFilePlaysSilent) {
    auto path = dataDir() / "Later.wav";
    WriteWav(path, 1000, 1, 22050);
    std::string error;
    auto clip = AudioClip::Load(path, error);
    ASSERT_NE(clip, nullptr) << error;
    // Replaces the file after Load has fixed the length at 1000 and before data() first asks for
    // samples. Calling data() any earlier would decode the original file and miss the case.
    WriteWav(path, 500, 1, 22050);
    LogCapture capture;
    ASSERT_EQ(clip->data().size(), 1000u);
    EXPECT_EQ(std::count(clip->data().begin(), clip->data().end(), 0.0f), 1000);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Later.wav"));

    auto fresh = AudioClip::Load(path, error);
    ASSERT_NE(fresh, nullptr) << error;
    // Reads from frame 1 because frame 0 of the sine is zero and would look the same as the silent
    // fallback.
    std::vector<float> one(1);
    ASSERT_TRUE(fresh->GetData(one, 1));
    EXPECT_NEAR(one[0], std::sin(0.1f) * 0.5f, 1e-3);
}

TEST_F(AudioTest, ClipsDecodeFromFilesAndMemory) {
    auto path = dataDir() / "Plop.wav";
    WriteWav(path, 22050, 2, 44100);
    std::string error;
    auto clip = AudioClip::Load(path, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->name(), "Plop");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 44100);
    // Counts frames, not single values: the stereo file holds 44100 values but 22050 samples, and
    // 22050 / 44100 Hz is the 0.5 s length.
    EXPECT_EQ(clip->samples(), 22050);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    std::vector<float> two(4);
    // The offset is in frames and the buffer holds interleaved values, so four floats take two
    // stereo frames and two[1] is the second channel of the first.
    ASSERT_TRUE(clip->GetData(two, 0));
    EXPECT_NEAR(two[1], std::sin(0.1f) * 0.5f, 1e-3);

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fromMemory = AudioClip::LoadFromMemory("Plop", bytes, error);
    ASSERT_NE(fromMemory, nullptr) << error;
    EXPECT_EQ(fromMemory->samples(), 22050);

    // Not a sound, missing, cut short: a clear error and no clip.
    std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'};
    // Cleared before each attempt, so that a message left from an earlier failure can not satisfy
    // the next check.
    error.clear();
    EXPECT_EQ(AudioClip::LoadFromMemory("Junk", junk, error), nullptr);
    EXPECT_NE(error.find("Junk"), std::string::npos);
    error.clear();
    EXPECT_EQ(AudioClip::Load(dataDir() / "Missing.wav", error), nullptr);
    EXPECT_NE(error.find("Missing.wav"), std::string::npos);
    // The full file has 22050 * 2 * 2 = 88200 bytes of samples, so 200 bytes hold at most a sliver
    // of them.
    std::vector<uint8_t> half(bytes.begin(), bytes.begin() + 200);
    error.clear();
    auto cut = AudioClip::LoadFromMemory("Cut", half, error);
    if (cut)
        EXPECT_LT(cut->samples(), 22050);  // libsndfile may read what is there
    else
        EXPECT_FALSE(error.empty());
}

TEST_F(AudioTest, GeneratedClipsAndTheirBounds) {
    EXPECT_EQ(AudioClip::Create("Bad", -1, 1, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("Bad", 10, 0, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("Bad", 10, 1, 0), nullptr);
    auto clip = AudioClip::Create("Beep", 4, 2, 8000);
    ASSERT_NE(clip, nullptr);
    std::vector<float> frame = {0.25f, -0.25f};
    // The offset is a frame index. The clip has 4 frames and one is written, so 3 is the last
    // place it fits, while 4 runs past the end and -1 lies before the start.
    EXPECT_TRUE(clip->SetData(frame, 3));
    EXPECT_FALSE(clip->SetData(frame, 4));
    EXPECT_FALSE(clip->SetData(frame, -1));
    std::vector<float> out(2);
    EXPECT_TRUE(clip->GetData(out, 3));
    EXPECT_EQ(out, frame);
    EXPECT_FALSE(clip->GetData(out, 4));
}

// Clips, mixers and mixer groups from the packaged resources, named by a prefab's sources.
TEST_F(AudioTest, SourcesFromPrefabsWithResourceClipsAndGroups) {
    testing::TempDir root;
    // The root is process-wide, so the end of this test has to set it back.
    Resources::SetRoot(root.path());
    std::filesystem::create_directories(root.path() / "Sounds");
    std::filesystem::create_directories(root.path() / "Audio");
    std::filesystem::create_directories(root.path() / "Prefabs");
    WriteWav(root.path() / "Sounds" / "Plop.wav", 4410, 1, 44100);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything loads it.
    auto write = [&](const char* rel, const char* text) { std::ofstream(root.path() / rel) << text; };
    write("Sounds/Broken.wav", "RIFF but not really");
    write("Audio/MainMixer.json", R"({"groups": [{"name": "Master"}, {"name": "SFX"}, {"name": "Music"}],
                                      "exposed": {"SFXVolume": "SFX", "MusicVolume": "Music"}})");
    write("Audio/SFX.group.json", R"({"mixer": "Audio/MainMixer", "group": "SFX"})");
    // A string starting with @ names a resource by its path under the root, without the extension.
    // The clip comes from Plop.wav and the group from SFX.group.json, which in turn names its
    // mixer.
    write("Prefabs/Sounds.json", R"({"name": "SoundManager", "children": [{"name": "Plop", "components": [
        {"type": "AudioSource", "fields": {"clip": "@Sounds/Plop", "outputAudioMixerGroup": "@Audio/SFX",
                                           "volume": 0.5, "playOnAwake": false}}]}]})");

    auto* prefab = Resources::Load<GameObject>("Prefabs/Sounds");
    ASSERT_NE(prefab, nullptr);
    GameObject* manager = GameObject::Instantiate(prefab);
    auto* plop = manager->transform()->Find("Plop")->gameObject()->GetComponent<AudioSource>();
    ASSERT_NE(plop, nullptr);
    ASSERT_NE(plop->clip(), nullptr);
    EXPECT_FLOAT_EQ(plop->clipLength(), 0.1f);
    // The prefab's reference and a direct load must give the same object, not two clips made from
    // one file.
    EXPECT_EQ(plop->clip().get(), Resources::Load<AudioClip>("Sounds/Plop"));
    auto* mixer = Resources::Load<AudioMixer>("Audio/MainMixer");
    ASSERT_NE(mixer, nullptr);
    // The group reached through its own file must belong to the very mixer loaded here, otherwise
    // the SetFloat below would act on a different one and not mute the source.
    EXPECT_EQ(plop->outputAudioMixerGroup()->audioMixer().get(), mixer);
    plop->Play();
    EXPECT_FLOAT_EQ(plop->outputGain(), 0.5f);
    mixer->SetFloat("SFXVolume", -140.0f);
    EXPECT_FLOAT_EQ(plop->outputGain(), 0.0f);
    // The clip lasts 4410 / 44100 = 0.1 s. A muted source still runs to its end and stops.
    StepSeconds(0.11, DT);
    EXPECT_FALSE(plop->isPlaying());

    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Broken"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Sounds/Broken.wav"));
    // The instance goes before the resources its source refers to, and the root is reset before
    // the temporary directory goes out of scope.
    Object::DestroyImmediate(manager);
    Resources::UnloadAll();
    Resources::SetRoot({});
}

// The same state behaviour on OpenAL Soft's null output, with the settings read back from the device.
TEST_F(AudioTest, OpenALNullDeviceBehavesLikeTheSilentOutput) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // The fixture's TearDown still runs after a skip and selects the silent output again.
    if (!AudioSystem::UseBackend(AudioBackendKind::OpenAL)) GTEST_SKIP() << "OpenAL Soft has no null output here";
    EXPECT_STREQ(AudioSystem::backendName(), "openal");
    auto* camera = GameObject::Create("GameCamera");
    camera->AddComponent<AudioListener>();
    camera->AddComponent<AudioLowPassFilter>()->SetCutoffFrequency(3444.0f);

    auto mixer = AudioMixer::Create("Test");
    auto sfx = mixer->AddGroup("SFX");
    mixer->ExposeVolume("SFXVolume", sfx);
    AudioSource* s = MakeSource("Cue", 0.5f);
    s->SetOutputAudioMixerGroup(sfx);
    s->SetPitch(2.0f);
    s->SetVolume(0.5f);
    s->Play();
    mixer->SetFloat("SFXVolume", -140.0f);
    // Carries the mixer's mute to the device. It uses 0.01 s of the 0.25 s that a 0.5 s clip lasts
    // at pitch 2, so the voice is still there to be read.
    Step(1, DT);
    AudioBackend::VoiceInfo info = Voice(s);
    EXPECT_FLOAT_EQ(info.gain, 0.0f);
    EXPECT_FLOAT_EQ(info.pitch, 2.0f);
    EXPECT_NEAR(info.gainHF, 0.43f, 0.01f);
    // Together with the frame above this makes 0.27 s, past the 0.25 s the clip lasts at pitch 2.
    StepSeconds(0.26, DT);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(AudioSystem::Internal::Backend().voiceCount(), 0);
}

}  // namespace
}  // namespace engine
