#!/usr/bin/env python3
"""Writes the farmer's footstep, scythe and seeding sounds under resources/Sounds/ (16-bit mono 22050 Hz),
synthesised from seeded noise and tones. Run from the repository root; the output is committed."""
import math
import random
import struct
import wave

RATE = 22050


def write(name, samples):
    with wave.open("resources/Sounds/%s.wav" % name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        peak = max(1e-6, max(abs(s) for s in samples))
        w.writeframes(b"".join(struct.pack("<h", int(32767 * 0.8 * s / peak)) for s in samples))


def lowpass(samples, a):
    out, y = [], 0.0
    for s in samples:
        y += a * (s - y)
        out.append(y)
    return out


def footstep_grass(rng):
    n = int(0.09 * RATE)
    noise = [rng.uniform(-1, 1) for _ in range(n)]
    soft = lowpass(noise, 0.25)
    return [s * math.exp(-i / (0.018 * RATE)) for i, s in enumerate(soft)]


def footstep_wood(rng):
    n = int(0.12 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        knock = math.sin(2 * math.pi * 220 * t) * 0.8 + math.sin(2 * math.pi * 470 * t) * 0.4
        out.append((knock + rng.uniform(-0.3, 0.3)) * math.exp(-t / 0.025))
    return out


def swing(rng, low):
    n = int(0.26 * RATE)
    noise = [rng.uniform(-1, 1) for _ in range(n)]
    out = lowpass(noise, 0.12 if low else 0.22)
    return [s * math.sin(math.pi * i / n) ** 2 for i, s in enumerate(out)]


def seeding(rng, grains):
    n = int(0.25 * RATE)
    out = [0.0] * n
    for _ in range(grains):
        start = rng.randrange(0, n - 400)
        for k in range(300):
            out[start + k] += rng.uniform(-1, 1) * math.exp(-k / 60.0)
    return lowpass(out, 0.5)


def main():
    rng = random.Random(7)
    write("FootStepGrass", footstep_grass(rng))
    write("FootStepWood", footstep_wood(rng))
    write("ScytheSwing1", swing(rng, False))
    write("ScytheSwing2", swing(rng, True))
    for i, grains in enumerate((9, 12, 15)):
        write("Seeding%d" % i, seeding(rng, grains))


if __name__ == "__main__":
    main()
