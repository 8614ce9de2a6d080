#!/usr/bin/env python3
"""Generates the game's sound clips: short mono 16-bit WAV files at 22050 Hz (bleeps, plops, chimes,
thuds, soft looping ambiences and two small music loops) in resources/Sounds/, the game's mixer with its
groups in resources/Audio/, and the sound-manager prefab (one named source per clip) in
resources/Prefabs/SoundManager.json.

Standard library only; the output is deterministic (fixed seeds), so running it again gives the same
files. Usage: python3 tools/soundgen/soundgen.py [resources folder]
"""
import json
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def envelope(n, attack, release, total=None):
    """Linear attack, exponential-ish release over n samples."""
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        elif i > n - r:
            out.append(max(0.0, (n - i) / r) ** 2)
        else:
            out.append(1.0)
    return out


def tone(freq, seconds, shape="sine", attack=0.005, release=None, sweep_to=None, vibrato=0.0):
    n = int(seconds * RATE)
    release = seconds * 0.8 if release is None else release
    env = envelope(n, attack, release)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / n
        f = freq if sweep_to is None else freq * (sweep_to / freq) ** t
        if vibrato:
            f *= 1 + vibrato * math.sin(2 * math.pi * 6 * i / RATE)
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            s = math.sin(phase)
        elif shape == "triangle":
            s = 2 / math.pi * math.asin(math.sin(phase))
        elif shape == "square":
            s = 0.6 if math.sin(phase) >= 0 else -0.6
        else:  # soft saw: a few harmonics
            s = sum(math.sin(k * phase) / k for k in range(1, 5)) * 0.6
        out.append(s * env[i])
    return out


def noise(seconds, seed, lowpass=0.2, attack=0.002, release=None):
    rnd = random.Random(seed)
    n = int(seconds * RATE)
    env = envelope(n, attack, seconds * 0.9 if release is None else release)
    out, y = [], 0.0
    for i in range(n):
        y += lowpass * (rnd.uniform(-1, 1) - y)
        out.append(y * env[i])
    return out


def mix(*tracks, offsets=None):
    offsets = offsets or [0.0] * len(tracks)
    length = max(int(o * RATE) + len(t) for t, o in zip(tracks, offsets))
    out = [0.0] * length
    for t, o in zip(tracks, offsets):
        start = int(o * RATE)
        for i, s in enumerate(t):
            out[start + i] += s
    return out


def gain(track, g):
    return [s * g for s in track]


def seq(notes, step, shape="sine", length=None, g=0.5):
    """Notes (frequencies or None for a rest) one step apart, each `length` seconds long."""
    length = length or step * 1.2
    parts = [gain(tone(f, length, shape), g) for f in notes if f]
    offsets = [i * step for i, f in enumerate(notes) if f]
    return mix(*parts, offsets=offsets)


def note(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]] + (1 if "#" in name else 0) + 12 * (int(name[-1]) - 4)
    return 440.0 * 2 ** (semis / 12)


def loop_seamless(track, fade=0.25):
    """Cross-fades the end into the start so the clip loops without a click."""
    f = int(fade * RATE)
    head, body = track[:f], track[f:]
    for i in range(f):
        w = i / f
        body[len(body) - f + i] = body[len(body) - f + i] * (1 - w) + head[i] * w
    return body


def normalise(track, peak=0.8):
    m = max(1e-9, max(abs(s) for s in track))
    return [s * peak / m for s in track]


def write(folder, name, track):
    track = normalise(track)
    with wave.open(os.path.join(folder, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in track))


def waves(seed, seconds=4.0):
    rnd = random.Random(seed)
    base = noise(seconds, seed, lowpass=0.03, attack=0.3, release=0.3)
    swell = [0.6 + 0.4 * math.sin(2 * math.pi * (i / RATE) / (seconds / 2) + rnd.random()) for i in range(len(base))]
    return loop_seamless([b * s for b, s in zip(base, swell)])


def birds(seed, seconds=4.0):
    rnd = random.Random(seed)
    bed = gain(noise(seconds, seed + 1, lowpass=0.02, attack=0.3, release=0.3), 0.5)
    chirps = [gain(tone(rnd.uniform(2200, 3400), 0.08, sweep_to=rnd.uniform(2600, 4200)), 0.25) for _ in range(7)]
    offsets = [rnd.uniform(0.2, seconds - 0.6) for _ in chirps]
    return loop_seamless(mix(bed, *chirps, offsets=[0.0] + offsets)[: int(seconds * RATE)])


def music(progression, seed, step=0.25):
    """A gentle plucked melody over held chords, one bar per chord."""
    rnd = random.Random(seed)
    parts, offsets = [], []
    t = 0.0
    for chord in progression:
        freqs = [note(n) for n in chord]
        for f in freqs:
            parts.append(gain(tone(f / 2, step * 8, "triangle", attack=0.05, release=step * 4), 0.18))
            offsets.append(t)
        for k in range(8):
            if rnd.random() < 0.75:
                parts.append(gain(tone(rnd.choice(freqs) * rnd.choice([1, 2]), step * 1.6, "sine", release=step), 0.3))
                offsets.append(t + k * step)
        t += step * 8
    return loop_seamless(mix(*parts, offsets=offsets)[: int(t * RATE)] + silence(0.3), fade=0.3)


def sounds():
    s = {}
    # Loops and rotation tracks.
    s["Waves0"] = waves(1)
    s["Waves1"] = waves(2, 5.0)
    s["Ambient0"] = birds(3)
    s["Ambient1"] = birds(4, 5.0)
    s["Music0"] = music([("C4", "E4", "G4"), ("A3", "C4", "E4"), ("F3", "A3", "C4"), ("G3", "B3", "D4")], 5)
    s["Music1"] = music([("F3", "A3", "C4"), ("G3", "B3", "D4"), ("E4", "G4", "B4"), ("A3", "C4", "E4")], 6)
    s["Rain"] = loop_seamless(noise(3.0, 7, lowpass=0.5, attack=0.2, release=0.2))
    s["Plane"] = loop_seamless(mix(gain(tone(110, 3.0, "saw", attack=0.2, release=0.2, vibrato=0.01), 0.5),
                                   gain(noise(3.0, 8, lowpass=0.05, attack=0.2, release=0.2), 0.4)))
    s["Water"] = loop_seamless(noise(2.0, 9, lowpass=0.12, attack=0.1, release=0.1))
    s["Tick"] = tone(1800, 0.04, "square", release=0.03)
    # Cues.
    s["Money"] = seq([note("E5"), note("A5"), note("C#6")], 0.06, g=0.5)
    s["GroundThud"] = mix(tone(90, 0.25, sweep_to=45), gain(noise(0.12, 10, lowpass=0.1), 0.5))
    s["CropPlop"] = tone(520, 0.12, sweep_to=260)
    s["BikeBell"] = mix(tone(2100, 0.5, release=0.45), gain(tone(2650, 0.5, release=0.4), 0.5),
                        offsets=[0.0, 0.12])
    s["Plop"] = tone(700, 0.09, sweep_to=330)
    s["ItemDropPlop"] = tone(620, 0.14, "triangle", sweep_to=240)
    s["GroundStomp"] = mix(tone(70, 0.3, sweep_to=35), gain(noise(0.2, 11, lowpass=0.08), 0.7))
    s["Sploosh"] = mix(noise(0.4, 12, lowpass=0.4), gain(tone(300, 0.3, sweep_to=120), 0.4))
    s["HCCollect"] = seq([note("G5"), note("B5"), note("D6"), note("G6")], 0.05, "triangle")
    s["BonusItem"] = seq([note("C5"), note("E5"), note("G5"), note("C6"), note("E6")], 0.05)
    s["Upgrade"] = tone(400, 0.35, "triangle", sweep_to=1200)
    s["Truck"] = mix(tone(75, 0.8, "saw", attack=0.1, release=0.3, vibrato=0.03),
                     gain(noise(0.8, 13, lowpass=0.06, attack=0.1), 0.5))
    s["Travel"] = mix(noise(0.9, 14, lowpass=0.1, attack=0.3, release=0.5), gain(tone(300, 0.9, sweep_to=900), 0.3))
    s["SuperFarmer"] = seq([note("C5"), note("G5"), note("C6"), note("E6"), note("G6")], 0.08, "saw", g=0.4)
    s["SmallPloof"] = noise(0.15, 15, lowpass=0.25)
    s["SheepClipper"] = gain(mix(*[tone(900, 0.04, "square") for _ in range(6)],
                                 offsets=[i * 0.06 for i in range(6)]), 0.5)
    s["Sheep1"] = tone(380, 0.55, "saw", attack=0.03, vibrato=0.06)
    s["PurchaseComplete"] = seq([note("C5"), note("E5"), note("G5"), note("C6")], 0.09, g=0.5, length=0.4)
    s["PlantGrowing"] = tone(300, 0.4, sweep_to=900, attack=0.05)
    s["PlaneShort"] = mix(tone(120, 0.8, "saw", attack=0.2, release=0.4, vibrato=0.01),
                          gain(noise(0.8, 16, lowpass=0.05, attack=0.2), 0.5))
    s["ParcelUnlock"] = seq([note("G4"), note("C5"), note("E5"), note("G5")], 0.07, "triangle", length=0.35)
    s["OwlArrival"] = mix(tone(420, 0.25, sweep_to=380), tone(420, 0.35, sweep_to=360), offsets=[0.0, 0.3])
    s["OpenChest"] = mix(gain(noise(0.2, 17, lowpass=0.1), 0.5),
                         seq([note("E5"), note("G#5"), note("B5"), note("E6")], 0.06), offsets=[0.0, 0.12])
    s["Moo1"] = tone(160, 0.7, "saw", attack=0.08, sweep_to=120, vibrato=0.02)
    s["MiniGameSuccess"] = seq([note("C5"), note("E5"), note("G5"), None, note("C6")], 0.1, length=0.4)
    s["MapOpening"] = tone(300, 0.3, "triangle", sweep_to=700)
    s["MapClosing"] = tone(700, 0.3, "triangle", sweep_to=300)
    s["GachaMusic"] = seq([note(n) for n in ("C5", "D5", "E5", "G5", "E5", "G5", "C6", "G5")], 0.15, "triangle",
                          length=0.3)
    s["FishingRodSwing"] = noise(0.3, 18, lowpass=0.35, attack=0.1, release=0.2)
    s["FishingReel"] = gain(mix(*[tone(1300, 0.025, "square") for _ in range(10)],
                                offsets=[i * 0.04 for i in range(10)]), 0.4)
    s["Coin"] = mix(tone(note("B5"), 0.08), tone(note("E6"), 0.3), offsets=[0.0, 0.07])
    s["Click"] = tone(1000, 0.05, "triangle", release=0.04)
    s["CharUnlock"] = seq([note("D5"), note("F#5"), note("A5"), note("D6")], 0.08, length=0.4)
    s["CharClick"] = tone(800, 0.08, "triangle", sweep_to=1000)
    s["BridgeUnlock"] = mix(gain(tone(140, 0.5, sweep_to=90), 0.6),
                            seq([note("C5"), note("F5"), note("A5")], 0.08), offsets=[0.0, 0.1])
    s["BarnUnlock"] = seq([note("F4"), note("A4"), note("C5"), note("F5")], 0.08, "triangle", length=0.4)
    s["BarnDoors"] = mix(gain(noise(0.5, 19, lowpass=0.05, attack=0.05), 0.7), gain(tone(110, 0.5, sweep_to=90), 0.4))
    s["BarnCollect"] = seq([note("A4"), note("C#5"), note("E5")], 0.06)
    for i in range(10):
        base = 1500 + 170 * i
        s["MetalHit%d" % i] = mix(tone(base, 0.25, release=0.24), gain(tone(base * 2.76, 0.2, release=0.18), 0.4),
                                  gain(noise(0.03, 20 + i, lowpass=0.6), 0.3))
    # The mini-games' cries and the milk's squirts, a few of each so that repeats vary.
    s["Moo0"] = tone(180, 0.6, "saw", attack=0.08, sweep_to=140, vibrato=0.02)
    s["Moo2"] = tone(140, 0.8, "saw", attack=0.1, sweep_to=110, vibrato=0.03)
    s["Sheep0"] = tone(420, 0.45, "saw", attack=0.03, vibrato=0.07)
    s["Sheep2"] = tone(340, 0.6, "saw", attack=0.04, vibrato=0.05)
    for i in range(4):
        s[f"MilkJet{i}"] = noise(0.18 + 0.03 * i, 40 + i, lowpass=0.3 + 0.05 * i, attack=0.005, release=0.1)
    return s


# Loops play on and on; music goes through the music group, everything else through the effects group.
LOOPS = {"Waves0", "Waves1", "Ambient0", "Ambient1", "Rain", "Plane", "Water"}
LOOPS |= {"SheepClipper"}  # runs for the whole shearing game, its volume following the finger
MUSIC = {"Music0", "Music1", "GachaMusic"}

MIXER = {
    "name": "MainMixer",
    "groups": [{"name": "Master", "volume": 0}, {"name": "Music", "parent": "Master"},
               {"name": "SFX", "parent": "Master"}],
    "exposed": {"MusicVolume": "Music", "SFXVolume": "SFX"},
}


def write_json(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def prefab(names):
    children = []
    for name in names:
        children.append({"name": name, "components": [{"type": "AudioSource", "fields": {
            "clip": "@Sounds/" + name,
            "loop": name in LOOPS,
            "playOnAwake": False,
            "outputAudioMixerGroup": "@Audio/" + ("Music" if name in MUSIC else "SFX"),
        }}]})
    return {"name": "SoundManager", "components": [
        # The manager takes the mixer its sources play through.
        {"type": "FarmSoundManager", "fields": {"SecondsBetweenMusics": 30, "SecondsBetweenAmbients": 0}},
        {"type": "SoundManager", "fields": {"GPEAudioSource": "#Click:AudioSource"}},
    ], "children": children}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    resources = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources")
    for sub in ("Sounds", "Audio", "Prefabs"):
        os.makedirs(os.path.join(resources, sub), exist_ok=True)
    clips = sounds()
    for name, track in clips.items():
        write(os.path.join(resources, "Sounds"), name, track)
    write_json(os.path.join(resources, "Audio", "MainMixer.json"), MIXER)
    for group in ("Music", "SFX"):
        write_json(os.path.join(resources, "Audio", group + ".group.json"), {"mixer": "Audio/MainMixer", "group": group})
    # The manager plays every clip of the folder by name: also those other generators write there (the
    # farmer's footsteps, scythe and seeding come from characters/skins/make_sounds.py).
    sounds_dir = os.path.join(resources, "Sounds")
    others = sorted(f[:-4] for f in os.listdir(sounds_dir) if f.endswith(".wav") and f[:-4] not in clips)
    write_json(os.path.join(resources, "Prefabs", "SoundManager.json"), prefab(list(clips.keys()) + others))


if __name__ == "__main__":
    main()
