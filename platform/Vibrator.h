// Stand-in for the phone's vibrator service and the platform's API level, as the haptics component
// calls them. The default logs each call and has no effect on the desktop; the recording fake is for
// tests. Effects exist from API level 26 on, as on the phone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace farm::platform {

// A vibration effect as the platform builds it: a one-shot or a waveform.
struct VibrationEffect {
    enum class Kind { OneShot, Waveform };
    Kind kind = Kind::OneShot;
    int64_t milliseconds = 0;      // one-shot
    int amplitude = -1;            // one-shot; DEFAULT_AMPLITUDE for the device's strength
    std::vector<int64_t> timings;  // waveform: off, on, off, on... in milliseconds
    std::vector<int> amplitudes;   // waveform; empty for the default strength
    int repeat = -1;               // waveform: index to repeat from, -1 plays once

    static constexpr int DEFAULT_AMPLITUDE = -1;
    static VibrationEffect CreateOneShot(int64_t milliseconds, int amplitude);
    static VibrationEffect CreateWaveform(std::vector<int64_t> timings, int repeat);
    static VibrationEffect CreateWaveform(std::vector<int64_t> timings, std::vector<int> amplitudes, int repeat);
};

class IVibrator {
public:
    virtual ~IVibrator() = default;
    // The platform's API level (SDK_INT), read on every call.
    virtual int SdkInt() const = 0;
    virtual bool HasVibrator() const = 0;
    virtual bool HasAmplitudeControl() const = 0;
    // The effects class's DEFAULT_AMPLITUDE constant (API level 26 and above).
    virtual int DefaultAmplitude() const { return VibrationEffect::DEFAULT_AMPLITUDE; }
    virtual void Vibrate(int64_t milliseconds) = 0;
    virtual void Vibrate(const std::vector<int64_t>& pattern, int repeat) = 0;
    virtual void Vibrate(const VibrationEffect& effect) = 0;
    virtual void Cancel() = 0;
};

// Default: logs each call; the API level is a setting (26 unless changed).
class LoggingVibrator : public IVibrator {
public:
    int SdkInt() const override { return sdkInt; }
    bool HasVibrator() const override { return true; }
    bool HasAmplitudeControl() const override { return sdkInt >= 26; }
    void Vibrate(int64_t milliseconds) override;
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Vibrate(const VibrationEffect& effect) override;
    void Cancel() override;

    int sdkInt = 26;
};

// Test fake: one line per call ("vibrate 13", "pattern 0,20 -1", "oneshot 13 80", "waveform 0,20 [] -1",
// "cancel"), and the effects themselves.
class RecordingVibrator : public IVibrator {
public:
    int SdkInt() const override {
        ++sdkReads;
        return sdkInt;
    }
    bool HasVibrator() const override { return hasVibrator; }
    bool HasAmplitudeControl() const override { return hasAmplitudeControl; }
    int DefaultAmplitude() const override { return defaultAmplitude; }
    void Vibrate(int64_t milliseconds) override;
    void Vibrate(const std::vector<int64_t>& pattern, int repeat) override;
    void Vibrate(const VibrationEffect& effect) override;
    void Cancel() override;

    int sdkInt = 26;
    bool hasVibrator = true;
    bool hasAmplitudeControl = true;
    int defaultAmplitude = VibrationEffect::DEFAULT_AMPLITUDE;
    mutable int sdkReads = 0;
    std::vector<std::string> calls;
    std::vector<VibrationEffect> effects;
};

// The vibrator the game talks to: the logging stand-in unless a test installs another (not owned).
IVibrator& Vibrator();
void SetVibrator(IVibrator* vibrator);

// "0,20,40" for log lines and test records.
std::string JoinTimings(const std::vector<int64_t>& values);

}  // namespace farm::platform
