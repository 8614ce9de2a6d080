#!/usr/bin/env python3
"""Writes the mini-games' scene templates, built from the engine's primitives, under the resources folder.

    tools/minigamegen/minigamegen.py [--resources DIR]

  Prefabs/MiniGames/Cow.json      the milking scene: the cow, its four swinging udders, two buckets, the jet;
  Prefabs/MiniGames/Sheep.json    the shearing scene: the sheep with its paintable fleece and wool flakes;
  Prefabs/MiniGames/Tree.json     the shaking game (the tree and the farmer are the island's own);
  Meshes/MiniGames/Fleece.json    the fleece: a lumpy dome, fine enough for the shearing brush;
  Animators/MiniGameSheep.json    the sheep's idle moves and its jump.

The island's shared materials (Materials/Island) colour them. Standard library only; the game never runs
this: its output is committed. Sections: 1. helpers, 2. cow, 3. sheep, 4. tree, 5. main.
"""

import argparse
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "islandgen"))
from islandgen import prim, node, rgba_list, write_json  # noqa: E402

# ---------------------------------------------------------------------------------------------- 1. helpers


def r(v, n=5):
    return [round(c, n) for c in v]


def particles(colour, rate=0.0, bursts=None, speed=1.5, size=0.05, lifetime=0.6, angle=20, gravity=1.0,
              play=False, looping=True, count=60):
    fields = {"playOnAwake": play, "looping": looping, "duration": 1.0, "rateOverTime": rate,
              "startColor": rgba_list(colour), "startSpeed": speed, "startSize": size, "startLifetime": lifetime,
              "gravityModifier": gravity, "shape": "Cone", "shapeAngle": angle, "shapeRadius": 0.03,
              "maxParticles": count, "simulationSpace": "World"}
    if bursts:
        fields["bursts"] = bursts
    return {"type": "ParticleSystem", "fields": fields}


# ------------------------------------------------------------------------------------------------- 2. cow

# The udders' numbers are those of the milking game (rest height -0.00427 and so on), in a frame scaled by
# UDDER_SCALE so that they come out a few centimetres in the scene.
UDDER_SCALE = 40
UDDER_SPOTS = [(0.0022, 0.0022), (-0.0022, 0.0022), (-0.0022, -0.0022), (0.0022, -0.0022)]


def udder(i, x, z):
    visual = prim("Visual", "Capsule", "Muzzle", (0, 0, 0.0022), (0.0012, 0.0022, 0.0012), rot=(90, 0, 0))
    return node(f"Udder{i}", [node("YRot", [node("XRot", [visual])])], pos=(x, -0.00427, z), rot=(90, 0, 0),
                comps=[{"type": "Udder", "fields": {"YRot": f"#Body/UdderBase/UdderRoot/Udder{i}/YRot",
                                                    "XRot": f"#Body/UdderBase/UdderRoot/Udder{i}/YRot/XRot",
                                                    "UdderVisual": f"#Body/UdderBase/UdderRoot/Udder{i}/YRot/XRot/Visual"}}])


def bucket(i):
    return node(f"Bucket{i}", [
        prim("Pail", "Cylinder", "Stone", (0, 0.2, 0), (0.4, 0.2, 0.4)),
        prim("Rim", "Cylinder", "PadlockDark", (0, 0.4, 0), (0.42, 0.015, 0.42)),
        node("MilkHolder", [prim("Milk", "Cylinder", "Cow", (0, 0, 0), (0.25, 0.03, 0.25), shadows=False)],
             pos=(0, 0.08, 0), scale=(1.1, 0.5, 1.1)),
    ], pos=(2 if i == 0 else -2, 0.032, -0.25), active=(i == 0))


def cow_prefab():
    legs = [prim(f"Leg{i}", "Cube", "Cow", (sx * 0.3, 0.3, sz * 0.55), (0.2, 0.6, 0.2))
            for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    body = node("Body", [
        prim("Trunk", "Cube", "Cow", (0, 0.9, 0), (0.9, 0.8, 1.6)),
        prim("Patch1", "Cube", "CowPatch", (0.46, 1.0, 0.2), (0.02, 0.4, 0.5)),
        prim("Patch2", "Cube", "CowPatch", (-0.46, 0.9, -0.3), (0.02, 0.35, 0.4)),
        prim("Patch3", "Cube", "CowPatch", (0.1, 1.31, -0.4), (0.5, 0.02, 0.45)),
        prim("Head", "Cube", "Cow", (0, 1.25, 1.0), (0.6, 0.55, 0.6)),
        prim("Muzzle", "Cube", "Muzzle", (0, 1.1, 1.33), (0.5, 0.28, 0.1)),
        *legs,
        node("CameraFocus", pos=(0, 0.42, -0.25)),
        node("UdderBase", [node("UdderRoot", [
            prim("Bag", "Sphere", "Muzzle", (0, 0, 0), (0.009, 0.0055, 0.009)),
            *[udder(i, x, z) for i, (x, z) in enumerate(UDDER_SPOTS)],
        ])], pos=(0, 0.52, -0.25), scale=(UDDER_SCALE,) * 3),
    ])
    fields = {"TrackingID": "CowMilking", "MilkingSpeed": 0.4, "UddersToBeMilked": 4,
              "MilkJet": "#MilkJet", "LightRoot": "#LightRoot", "UdderRoot": "#Body/UdderBase/UdderRoot",
              "CameraFocus": "#Body/CameraFocus", "BodyRoot": "#Body",
              "MilkBuckets": ["#Buckets/Bucket0", "#Buckets/Bucket1"],
              "MilkRoots": ["#Buckets/Bucket0/MilkHolder/Milk", "#Buckets/Bucket1/MilkHolder/Milk"],
              "Udders": [f"#Body/UdderBase/UdderRoot/Udder{i}" for i in range(4)]}
    return node("MiniGameCow", [
        node("LightRoot"),
        body,
        node("Buckets", [bucket(0), bucket(1)]),
        node("MilkJet", rot=(90, 0, 0), comps=[particles("#FFFFFF", bursts=[{"time": 0, "count": 16}], speed=2.5,
                                                         size=0.05, lifetime=0.35, angle=8, looping=False,
                                                         count=32)]),
    ], comps=[{"type": "MiniGameCow", "fields": fields}])


# ----------------------------------------------------------------------------------------------- 3. sheep

# The fleece in its mesh's own units (the shearing brush is 0.0055 across in them): a dome from 35 degrees
# below the equator to the top, with soft lumps, scaled up by FLEECE_SCALE in the scene.
FLEECE_RADII = (0.022, 0.019, 0.032)
FLEECE_SCALE = 12.5
RINGS, SEGMENTS = 32, 64


def fleece_mesh():
    a, b, c = FLEECE_RADII
    verts, tris = [], []
    low = math.radians(-35)
    for i in range(RINGS + 1):
        phi = low + (math.pi / 2 - low) * i / RINGS
        for j in range(SEGMENTS + 1):
            theta = 2 * math.pi * j / SEGMENTS
            lump = 1 + 0.07 * math.sin(5 * theta) * math.sin(6 * phi) + 0.04 * math.cos(9 * theta + 2 * phi)
            verts.append(r((a * lump * math.cos(phi) * math.cos(theta), b * lump * math.sin(phi),
                            c * lump * math.cos(phi) * math.sin(theta)), 6))
    row = SEGMENTS + 1
    for i in range(RINGS):
        for j in range(SEGMENTS):
            p, q = i * row + j, (i + 1) * row + j
            tris += [p, q, p + 1, p + 1, q, q + 1]
    return {"type": "Mesh", "name": "Fleece", "vertices": verts, "triangles": tris}


def sheep_animator():
    """The shearing sheep: three idles (a breath, a look around, a shuffle) and a happy jump."""
    return {"name": "MiniGameSheep", "layers": [{"name": "Base Layer", "defaultState": "Idle A", "states": [
        {"name": "Idle A", "length": 2, "loop": True,
         "motion": {"scalePulse": {"path": "Body", "amplitude": 0.02, "frequency": 0.5}}},
        {"name": "Idle B", "length": 2, "loop": True,
         "motion": {"swing": {"path": "Body/Head", "axis": [0, 1, 0], "angle": 20, "frequency": 0.5}}},
        {"name": "Idle C", "length": 2, "loop": True,
         "motion": {"swing": {"path": "Body", "axis": [0, 0, 1], "angle": 3, "frequency": 1}}},
        {"name": "Jump", "length": 1, "loop": True,
         "motion": {"bob": {"path": "Body", "amplitude": 0.35, "frequency": 1.5, "bounce": True}}},
    ]}]}


def sheep_prefab():
    legs = [prim(f"Leg{i}", "Cube", "SheepFace", (sx * 0.22, 0.3, sz * 0.32), (0.12, 0.6, 0.12))
            for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    cutter = {"SheepAnimator": "#Model", "Systems": ["#Model/Body/Flakes"], "maxRates": [90], "FXThreshold": 0.3}
    wool = node("Wool", pos=(0, 0.78, 0), scale=(FLEECE_SCALE,) * 3, layer="MiniGame", comps=[
        {"type": "MeshFilter", "fields": {"sharedMesh": "@Meshes/MiniGames/Fleece"}},
        {"type": "MeshRenderer", "fields": {"sharedMaterial": "@Materials/Island/Vertex"}},
        {"type": "MeshCollider", "fields": {}},
        {"type": "Paintable", "fields": {"UseLook": True, "UnpaintedLook": rgba_list("#F6F3EC"),
                                         "PaintedLook": rgba_list("#E8A39A")}},
        {"type": "SheepWoolCutter", "fields": cutter}])
    body = node("Body", [
        wool,
        prim("Skin", "Sphere", "Muzzle", (0, 0.72, 0), (0.46, 0.4, 0.72)),
        node("Head", [
            prim("Face", "Sphere", "SheepFace", (0, 0, 0), (0.36, 0.4, 0.42)),
            prim("Tuft", "Sphere", "Wool", (0, 0.2, -0.05), (0.3, 0.18, 0.3)),
            prim("EarL", "Cube", "SheepFace", (0.2, 0.1, -0.06), (0.18, 0.06, 0.1)),
            prim("EarR", "Cube", "SheepFace", (-0.2, 0.1, -0.06), (0.18, 0.06, 0.1)),
        ], pos=(0, 1.0, 0.78)),
        *legs,
        node("Flakes", comps=[particles("#F6F3EC", speed=1.6, size=0.07, lifetime=0.7, angle=35, gravity=0.6,
                                        play=False, count=80)]),
    ])
    fields = {"TrackingID": "SheepShearing", "SheepWoolCutter": "#Model/Body/Wool", "LightRoot": "#LightRoot",
              "MinProgressToComplete": 0.6}
    return node("MiniGameSheep", [
        node("LightRoot"),
        node("Model", [body], comps=[{"type": "Animator",
                                      "fields": {"runtimeAnimatorController": "@Animators/MiniGameSheep"}}]),
    ], comps=[{"type": "MiniGameSheep", "fields": fields}])


# ------------------------------------------------------------------------------------------------ 4. tree


def tree_prefab():
    return node("MiniGameTree", comps=[{"type": "MiniGameTree", "fields": {"TrackingID": "TreeShaking"}}])


# ------------------------------------------------------------------------------------------------ 5. main


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--resources", default=os.path.join(HERE, "..", "..", "resources"))
    args = ap.parse_args(argv)
    res = args.resources
    for name, doc in {"Cow": cow_prefab(), "Sheep": sheep_prefab(), "Tree": tree_prefab()}.items():
        write_json(os.path.join(res, "Prefabs", "MiniGames", name + ".json"), doc)
    write_json(os.path.join(res, "Meshes", "MiniGames", "Fleece.json"), fleece_mesh(), compact=True)
    write_json(os.path.join(res, "Animators", "MiniGameSheep.json"), sheep_animator())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
