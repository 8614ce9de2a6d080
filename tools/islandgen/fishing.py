"""The fishing pieces of an island, for islandgen.py: the fishing spot placed on a bridge parcel, the school
of fish it shows, and the fishing game's template (the underwater scenery, the three fish, the hook, the
line and the splashes), all built from the engine's primitives.

Written to Prefabs/MiniGames/: FishingSpot, FishSchool, MiniGameFishing; also the school's animator
(Animators/FishSchool) and the caustic frames the game's light plays under water (Textures/Caustics).

A spot stands on a bridge that runs along z: its two bank anchors lie in the water beside the deck, right
(+x) and left (-x), 0.9 below the sea, so that a school sits just at the surface 2 units in from its
anchor; the farmer's stands are on the deck's edges. The game is made under the spot and turned toward
the bank in use (its local -x faces the water), so its scenery and fish lie on that side.
"""

import math
import os
import struct
import zlib

SEA_LEVEL = -1.4  # the island's sea plane (Prefabs/Island/Water)
ANCHOR_X, ANCHOR_Y = 4.2, SEA_LEVEL - 0.9

# name, data, body colour, fin colour, length, speed
FISH = {
    "RareFish": ("RareFish", "#F7C531", "#E8453C", 1.15, 0.2),
    "MediumFish": ("MediumFish", "#2E7FA8", "#1F5C7A", 0.9, 0.25),
    "SmallFish": ("SmallFish", "#3FA7D6", "#E8F6FF", 0.65, 0.3),
}


def _fx(colour, rgba_list, count, speed, size, lifetime, angle, gravity=0.0, looping=False, rate=0.0,
        play=False, duration=0.2, radius=0.25):
    fields = {"playOnAwake": play, "looping": looping, "duration": duration, "rateOverTime": rate,
              "startColor": rgba_list(colour), "startSpeed": speed, "startSize": size, "startLifetime": lifetime,
              "gravityModifier": gravity, "shape": "Cone", "shapeAngle": angle, "shapeRadius": radius,
              "maxParticles": max(count, int(rate * lifetime) + 8), "simulationSpace": "World"}
    if count:
        fields["bursts"] = [{"time": 0, "count": count}]
    return {"type": "ParticleSystem", "fields": fields}


def fish_prefab(name, h, at):
    """A fish swimming along its local z: body, tail, fins and eyes; its mouth is where the hook ends up.
    `at` is its path in the prefab that holds it (references start from that prefab's root)."""
    node, prim, rgba_list = h["node"], h["prim"], h["rgba_list"]
    data, body, fin, length, speed = FISH[name]
    s = length
    return node(name, [
        node("Model", [
            prim("Body", "Sphere", f"Fish{name}", (0, 0, 0), (0.42 * s, 0.5 * s, s)),
            prim("Belly", "Sphere", "Foam", (0, -0.08 * s, 0.05 * s), (0.34 * s, 0.3 * s, 0.8 * s)),
            prim("Tail", "Cube", f"Fin{name}", (0, 0, -0.55 * s), (0.06, 0.42 * s, 0.3 * s), rot=(45, 0, 0)),
            prim("Fin", "Cube", f"Fin{name}", (0, 0.26 * s, -0.05 * s), (0.05, 0.18 * s, 0.32 * s), rot=(20, 0, 0)),
            prim("EyeL", "Sphere", "Black", (0.16 * s, 0.08 * s, 0.3 * s), (0.09, 0.09, 0.09)),
            prim("EyeR", "Sphere", "Black", (-0.16 * s, 0.08 * s, 0.3 * s), (0.09, 0.09, 0.09)),
        ]),
        node("Mouth", pos=(0, 0, 0.5 * s)),
        node("Bubbles", pos=(0, 0.1, 0.45 * s), rot=(-90, 0, 0), comps=[
            _fx("#E8F6FF", rgba_list, 0, 0.8, 0.08, 0.8, 20, gravity=-0.15, looping=True, rate=12, duration=1)]),
    ], comps=[{"type": "Fish", "fields": {"speed": speed, "Data": f"@Data/{data}Data",
                                           "System": f"#{at}/Bubbles:ParticleSystem", "HookHook": f"#{at}/Mouth"}}])


def school_prefab(h):
    """Four fish at the surface: at rest a dark back and a fin above the water; once the game starts, a
    splash where each one turns."""
    node, prim = h["node"], h["prim"]
    spots = [(-0.6, 0.35), (0.5, -0.3), (0.05, 0.85), (0.75, 0.55)]
    fish = []
    for i, (x, z) in enumerate(spots):
        yaw = (i * 77) % 360
        fish.append(node(f"Fish{i}", [
            node("Rest", [
                prim("Back", "Sphere", "FishShadow", (0, -0.12, 0), (0.35, 0.12, 0.75), shadows=False),
                prim("Fin", "Cube", "FinMediumFish", (0, 0.02, -0.05), (0.04, 0.22, 0.24), rot=(25, 0, 0)),
            ]),
            node("Started", [
                prim("Splash", "Cylinder", "Foam", (0, -0.08, 0), (0.7, 0.02, 0.7), shadows=False),
                prim("Tail", "Cube", "FinMediumFish", (0, 0.1, -0.2), (0.05, 0.3, 0.25), rot=(-30, 0, 0)),
            ], active=False),
        ], pos=(x, 0, z), rot=(0, yaw, 0)))
    return node("FishSchool", fish, comps=[{"type": "Animator",
                                             "fields": {"runtimeAnimatorController": "@Animators/FishSchool"}}])


SCHOOL_SIZE = 4


def school_animator():
    """The school at rest: each fish bobs on the swell and wags from side to side, out of step with the
    others. Only the fish move: the school's root keeps the place and the turn the spot gives it."""
    bobs, wags = [], []
    for i in range(SCHOOL_SIZE):
        bobs.append({"path": f"Fish{i}", "amplitude": 0.06, "frequency": 0.7 + 0.1 * i, "phase": 0.27 * i})
        wags.append({"path": f"Fish{i}", "axis": [0, 1, 0], "angle": 18, "frequency": 0.5 + 0.15 * i,
                     "phase": 0.4 * i})
    return {"name": "FishSchool", "layers": [{"name": "Base Layer", "defaultState": "Swim", "states": [
        {"name": "Swim", "length": 4, "loop": True, "motion": {"bob": bobs, "swing": wags}}]}]}


# The caustics: CAUSTIC_FRAMES square frames of CAUSTIC_SIZE pixels that tile in both directions and loop in
# time. A frame is a web of bright ripples over a dim base; the light multiplies its direct light by it.
CAUSTIC_FRAMES, CAUSTIC_SIZE = 16, 64
# wave vector (whole periods across a frame, so it tiles), whole periods over the loop, phase
CAUSTIC_WAVES = [((1, 2), 1, 0.0), ((2, -1), -1, 1.3), ((-2, -1), 1, 2.1), ((3, 1), -1, 0.7)]


def caustic_frame(t):
    """Frame at loop time t (0..1): rows of (r, g, b, a) floats, top row first."""
    rows = []
    for y in range(CAUSTIC_SIZE):
        row = []
        for x in range(CAUSTIC_SIZE):
            u, v = x / CAUSTIC_SIZE, y / CAUSTIC_SIZE
            a = sum(math.cos(2 * math.pi * (kx * u + ky * v + m * t) + ph) for (kx, ky), m, ph in CAUSTIC_WAVES)
            ridge = max(0.0, 1 - abs(a) / 1.2) ** 3
            c = 0.7 + 0.3 * ridge
            row.append((c * 0.92, c, c, 1.0))
        rows.append(row)
    return rows


def _png(path, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(max(0, min(255, int(round(ch * 255)))) for ch in px)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    h, w = len(rows), len(rows[0])
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def caustic_names():
    return [f"Caustic{i:02d}" for i in range(CAUSTIC_FRAMES)]


def write_caustics(folder):
    os.makedirs(folder, exist_ok=True)
    for i, name in enumerate(caustic_names()):
        _png(os.path.join(folder, name + ".png"), caustic_frame(i / CAUSTIC_FRAMES))


def spot_prefab(h):
    """The spot's object on the bridge: the trigger the farmer's detection finds, the two bank anchors, the
    two stands, and a bucket with a rod leaning on the rail as its sign."""
    node, prim, box = h["node"], h["prim"], h["box_collider"]
    return node("FishingSpot", [
        node("Right", pos=(ANCHOR_X, ANCHOR_Y, 0)),
        node("Left", pos=(-ANCHOR_X, ANCHOR_Y, 0)),
        node("StandRight", pos=(1.1, 0, 0)),
        node("StandLeft", pos=(-1.1, 0, 0)),
        node("Sign", [
            prim("Bucket", "Cylinder", "DarkWood", (0, 0.2, 0), (0.4, 0.2, 0.4)),
            prim("Water", "Cylinder", "Water", (0, 0.38, 0), (0.34, 0.02, 0.34), shadows=False),
            prim("Rod", "Cylinder", "Wood", (0.1, 0.9, 0.15), (0.04, 0.8, 0.04), rot=(0, 0, -20)),
        ], pos=(1.2, 0, 2.2)),
    ], layer="Detection", comps=[
        box((3.2, 2.0, 2.4), (0, 1.0, 0), trigger=True),
        {"type": "FishingSpot", "fields": {
            "FishingPicto": "@Sprites/Icons/SmallFish", "MiniGame": "@Prefabs/MiniGames/MiniGameFishing",
            "SpotSides": 2, "FishSchoolPrefab": "@Prefabs/MiniGames/FishSchool",
            "Spots": ["#Right", "#Left"], "PlayerSpots": ["#StandRight", "#StandLeft"]}}])


def game_prefab(h):
    """The fishing game: its scenery below the bank in use (local -x), the fish templates (inactive), the
    hook, the drawn hook and bait, the line, the rings, the splashes and the bubbles."""
    node, prim, rgba_list = h["node"], h["prim"], h["rgba_list"]
    bx, floor = -ANCHOR_X, ANCHOR_Y - 6.2
    weeds = [prim(f"Weed{i}", "Cylinder", "Leaf" if i % 2 else "DarkLeaf",
                  (bx + dx, floor + hgt, dz), (0.12, hgt, 0.12), rot=(0, 0, (i * 13) % 20 - 10))
             for i, (dx, dz, hgt) in enumerate([(-2.4, 1.8, 1.2), (-1.8, -2.2, 0.9), (1.9, 2.6, 1.4), (2.6, -1.2, 1.0),
                                                (-3.1, -0.4, 1.3), (0.4, 3.2, 0.8), (1.2, -3.0, 1.1)])]
    rocks = [prim(f"Rock{i}", "Sphere", "Stone", (bx + dx, floor + 0.2, dz), sc)
             for i, (dx, dz, sc) in enumerate([(-2.0, 0.6, (1.4, 0.8, 1.1)), (2.2, 0.9, (1.0, 0.6, 0.9)),
                                               (0.6, -2.4, (1.6, 0.7, 1.2))])]
    coral = [prim(f"Coral{i}", "Sphere", "Flower" if i % 2 else "Apple", (bx + dx, floor + 0.3, dz), (0.5, 0.5, 0.5))
             for i, (dx, dz) in enumerate([(-1.2, 2.4), (1.6, -1.8), (-2.6, -1.6)])]
    scene = node("SceneRoot", [
        prim("Seabed", "Cube", "Sand", (bx, floor - 0.15, 0), (12, 0.3, 14)),
        *rocks, *weeds, *coral,
        # Shown with the scenery: it lights the seabed from above through the rippling frames.
        node("CausticLight", rot=(90, 0, 0), comps=[{"type": "Light", "fields": {
            "color": rgba_list("#CFEFFF"), "intensity": 0.8, "shadows": 0, "cookieSize": 6}}]),
    ])
    templates = node("Templates", [fish_prefab(n, h, f"Templates/{n}") for n in ("RareFish", "MediumFish", "SmallFish")] + [
        node("Hook", [prim("Weight", "Sphere", "Stone", (0, 0, 0), (0.08, 0.08, 0.08))]),
    ], active=False)
    line = node("Line", comps=[{"type": "LineRenderer", "fields": {
        "startWidth": 0.035, "endWidth": 0.025, "startColor": rgba_list("#F4F1EA"), "endColor": rgba_list("#F4F1EA"),
        "useWorldSpace": True, "castShadows": False, "sharedMaterial": "@Materials/Island/Trim"}}])
    hook_visual = node("HookVisual", [
        prim("Shank", "Cylinder", "Stone", (0, -0.1, 0), (0.03, 0.1, 0.03), shadows=False),
        prim("Bend", "Sphere", "Stone", (0, -0.2, 0), (0.09, 0.06, 0.09), shadows=False),
    ], active=False)
    worm = node("WormVisual", [prim("Worm", "Capsule", "PigSnout", (0, -0.22, 0.02), (0.07, 0.1, 0.07))], active=False)
    rings = node("WaterWaves", rot=(-90, 0, 0), comps=[
        _fx("#E8F6FF", rgba_list, 0, 0.6, 0.35, 1.0, 80, looping=True, rate=4, duration=1, radius=0.1)])
    hook_splash = node("HookSplash", rot=(-90, 0, 0), comps=[
        _fx("#E8F6FF", rgba_list, 14, 3.0, 0.16, 0.6, 30, gravity=1.0)])
    fish_splash = node("FishSplash", rot=(-90, 0, 0), comps=[
        _fx("#E8F6FF", rgba_list, 24, 4.0, 0.2, 0.8, 35, gravity=1.0)])
    bubbles = node("SuperBubbleBurst", pos=(bx, floor + 0.5, 0), rot=(-90, 0, 0), comps=[
        _fx("#E8F6FF", rgba_list, 30, 1.6, 0.14, 3.0, 25, gravity=-0.1, looping=True, rate=8, duration=2,
            play=True, radius=2.5)])
    return node("MiniGameFishing", [scene, templates, line, hook_visual, worm, rings, hook_splash, fish_splash, bubbles],
                comps=[{"type": "MiniGameFishing", "fields": {
                    "TrackingID": "Fishing",
                    "FishPrefabs": ["#Templates/RareFish:Fish", "#Templates/MediumFish:Fish",
                                    "#Templates/SmallFish:Fish"],
                    "HookPrefab": "#Templates/Hook", "SceneRoot": "#SceneRoot", "SuperBubbleBurst": "#SuperBubbleBurst",
                    "HookVisual": "#HookVisual", "WormVisual": "#WormVisual",
                    "WaterWaves": "#WaterWaves:ParticleSystem", "HookSplash": "#HookSplash:ParticleSystem",
                    "FishSplash": "#FishSplash:ParticleSystem", "FishingLineRenderer": "#Line:LineRenderer",
                    "WaterLevel": SEA_LEVEL, "ThrowingDuration": 4, "CausticSpeed": 30,
                    "CausticLight": "#SceneRoot/CausticLight:Light",
                    "CausticSprites": [f"@Textures/Caustics/{n}" for n in caustic_names()],
                    # Hauling needs the tension above one half: at this speed five taps a second land a
                    # fish in about 7 s (12 s at most), three in about 11 s; the code's 0.01 never would.
                    "ReleaseTensionSpeed": 2}}])


def palette():
    """The colours the fishing pieces add to the island's shared materials."""
    out = {"FishShadow": "#1F5C7A"}
    for name, (_, body, fin, _, _) in FISH.items():
        out[f"Fish{name}"] = body
        out[f"Fin{name}"] = fin
    return out


def prefabs(h):
    """Every fishing prefab by name (Prefabs/MiniGames/<name>)."""
    return {"FishingSpot": spot_prefab(h), "FishSchool": school_prefab(h), "MiniGameFishing": game_prefab(h)}
