#!/usr/bin/env python3
"""Writes an island template and the models it uses from a compact island description.

    tools/islandgen/islandgen.py [--resources DIR] [islands/Island0.txt ...]

Reads each description (see islands/Island0.txt for the format) and writes, under the resources folder:
  Worlds/<id>.json           the island template: World root, one object per section, parcels below them,
                             the final bridge section, the water;
  Prefabs/Island/*.json      the look of every parcel kind, built from the engine's primitives;
  Prefabs/WorldController.json  only each island's number of parcels to buy (`LockedParcels`);
  Prefabs/Crops/*.json       the plants of the field crops (sprout and ripe), with their growers, and the
                             burst each leaves when harvested;
  Prefabs/Drops/*.json       the 3D drops of the products;
  Animators/Merchant.json    the merchants' keeper: "Idle" and "Happy";
  Materials/Island/*.json    the island's shared colours (the colour presets recolour them);
  Prefabs/MiniGames/*.json   the fishing spot of the bridges, its school and the fishing game (fishing.py);
  Animators/FishSchool.json  the school's fish idling at the surface (fishing.py);
  Textures/Caustics/*.png    the frames of the light rippling on the fishing game's seabed (fishing.py).

Standard library only. The game never runs this: its output is committed.

Sections:
  1. description reader           4. parcel kinds' models
  2. prices and section checks    5. the island template
  3. prefab helpers               6. main
"""

import argparse
import glob
import json
import math
import os
import re
import sys
from collections import deque

import fishing
import islandtravel

GRID = 6

# ---------------------------------------------------------------------------------------------- 1. reader


class IslandError(Exception):
    pass


def read_description(path):
    """Reads the keyword lines and the map of an island description."""
    d = {"kinds": {}, "crops": [], "sections": [], "final": None, "inflation": 1, "map": [], "fishing": set(),
         "soil": {"dry": "#A0704A", "wet": "#6B4A30"}, "origin": (0, 0), "file": path}
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    in_map = False
    for number, raw in enumerate(lines, 1):
        if in_map:
            if raw.strip():
                d["map"].append(raw.rstrip("\n"))
            continue
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        words = line.split()
        key, args = words[0], words[1:]
        try:
            if key == "id":
                d["id"] = args[0]
            elif key == "inflation":
                d["inflation"] = int(args[0])
            elif key == "soil":
                d["soil"] = {args[0]: args[1], args[2]: args[3]}
            elif key == "crop":
                values = dict(zip(args[1::2], args[2::2]))
                d["crops"].append({"Name": args[0], "DropValue": int(values["value"]),
                                   "LevelExtraValue": float(values["level"]),
                                   "DropGenericTime": float(values["time"])})
            elif key == "kind":
                char, kind, rest = args[0], args[1], args[2:]
                start = "start" in rest or kind == "start"
                rest = [r for r in rest if r != "start"]
                d["kinds"][char] = {"kind": kind, "args": rest, "start": start}
            elif key in ("section", "final"):
                name = args[0]
                values = dict(zip(args[1::2], args[2::2]))
                lo, hi = values["columns"].split("..")
                price = args[args.index("price") + 1:args.index("price") + 3]
                s = {"name": name, "columns": (int(lo), int(hi)), "price": (float(price[0]), float(price[1])),
                     "final": key == "final"}
                if key == "final":
                    d["final"] = s
                d["sections"].append(s)
            elif key == "fishing":
                d["fishing"].add((int(args[0]), int(args[1])))
            elif key == "origin":
                d["origin"] = (int(args[0]), int(args[1]))
            elif key == "map":
                in_map = True
            elif islandtravel.read_keyword(d, key, args):
                pass
            else:
                raise IslandError(f"unknown keyword '{key}'")
        except (IndexError, KeyError, ValueError) as e:
            raise IslandError(f"{path}:{number}: cannot read '{line}' ({e})")
    if "id" not in d:
        raise IslandError(f"{path}: no id")
    return d


def parcels_of(d):
    """The parcels of the map: a list of dicts with grid cell, kind and section, in reading order."""
    ox, oz = d["origin"]
    out = []
    for r, row in enumerate(d["map"]):
        for c, char in enumerate(row):
            if char not in d["kinds"]:
                raise IslandError(f"{d['file']}: map line {r + 1}: unknown parcel character '{char}'")
            k = d["kinds"][char]
            if k["kind"] == "water":
                continue
            gx, gz = ox + c, oz - r
            section = None
            for i, s in enumerate(d["sections"]):
                if s["columns"][0] <= gx <= s["columns"][1]:
                    section = i
            if section is None:
                raise IslandError(f"{d['file']}: parcel at ({gx}, {gz}) lies in no section")
            out.append({"x": gx, "z": gz, "kind": k["kind"], "args": k["args"], "start": k["start"],
                        "section": section})
    return out


# ---------------------------------------------------------------------------- 2. prices and section checks


def assign_prices(d, parcels):
    """Each section's price range spread over its parcels by walking distance from the start area."""
    cells = {(p["x"], p["z"]): p for p in parcels}
    dist = {}
    queue = deque()
    for p in parcels:
        if p["start"]:
            dist[(p["x"], p["z"])] = 0
            queue.append((p["x"], p["z"]))
    if not queue:
        raise IslandError(f"{d['file']}: no start parcel")
    while queue:
        x, z = queue.popleft()
        for nx, nz in ((x + 1, z), (x - 1, z), (x, z + 1), (x, z - 1)):
            if (nx, nz) in cells and (nx, nz) not in dist:
                dist[(nx, nz)] = dist[(x, z)] + 1
                queue.append((nx, nz))
    for i, s in enumerate(d["sections"]):
        members = [p for p in parcels if p["section"] == i and not p["start"]]
        if s["final"]:
            members.sort(key=lambda p: p["z"])  # the bridge in the order it is crossed
        else:
            members.sort(key=lambda p: (dist.get((p["x"], p["z"]), 999), p["x"], -p["z"]))
        lo, hi = s["price"]
        n = len(members)
        for k, p in enumerate(members):
            t = k / (n - 1) if n > 1 else 0
            price = lo * math.pow(hi / lo, t)
            p["price"] = nice_price(price)
    for p in parcels:
        p.setdefault("price", 0)


def nice_price(v):
    """Two significant digits: 1234 -> 1200."""
    if v < 100:
        return round(v)
    e = 10 ** (int(math.log10(v)) - 1)
    return round(v / e) * e


def check_sections(d, parcels):
    land = [s for s in d["sections"] if not s["final"]]
    if len(land) < 7:
        raise IslandError(f"{d['file']}: {len(land)} land sections, an island needs seven")
    for i, s in enumerate(d["sections"]):
        if not s["final"] and not any(p["section"] == i and p["kind"] == "barn" for p in parcels):
            raise IslandError(f"{d['file']}: section {s['name']} has no barn")
    bridges = [p for p in parcels if p["kind"] == "bridge"]
    if len(bridges) < 7:
        raise IslandError(f"{d['file']}: {len(bridges)} bridge parcels, the final section needs seven")


# ---------------------------------------------------------------------------------------- 3. prefab helpers

# The palette: sRGB colours of the island's shared materials.
PALETTE = {
    "Grass": "#7BC74D", "GrassEdge": "#5DA93A", "LockedGrass": "#92B07F", "Water": "#3FA7D6", "Foam": "#E8F6FF",
    "Soil": "#A0704A", "WetSoil": "#6B4A30", "Sand": "#F2D7A0", "Wood": "#A8703C", "DarkWood": "#7A4E28",
    "Barn": "#D9483B", "Trim": "#F4F1EA", "Roof": "#8E3B32", "Leaf": "#4FA83D", "DarkLeaf": "#3E8A31",
    "Trunk": "#8B5A2B", "Apple": "#E53B2E", "Orange": "#F28C28", "Peach": "#F7A072", "Lemon": "#F5DC3C", "Stone": "#B8B8B0", "Flower": "#F7A1C4", "FlowerYellow": "#F7DC4A",
    "Awning": "#E8453C", "Skin": "#F2C29B", "Shirt": "#3C7DD9", "Hair": "#5A3A22", "Padlock": "#F7C531",
    "PadlockDark": "#B8860B", "Wheat": "#E8C14A", "WheatStem": "#B9A040", "Corn": "#F2D13B",
    "CornLeaf": "#6DB33F", "Tomato": "#E53B2E", "Eggplant": "#6B3FA0", "SugarCane": "#9BCB5A",
    "Sunflower": "#F7C531", "SunflowerHeart": "#6B4A30", "Sprout": "#8EE04A", "Tilled": "#5E3A22", "Cow": "#FFFFFF", "CowPatch": "#222222",
    "Muzzle": "#F4A6B5", "Fence": "#F4F1EA", "Black": "#222222", "Sack": "#D8B98A", "Vertex": "#FFFFFF",
    "Wool": "#F6F3EC", "SheepFace": "#3A3330", "Chicken": "#FBFBF8", "Comb": "#D93A2B", "Beak": "#F2A93B",
    "Pig": "#F5A3B5", "PigSnout": "#E07F98", "Hive": "#F2C14E", "HiveBand": "#C98A2B", "Honey": "#F2A516",
    "Bee": "#F7D23A",
}
PALETTE.update(fishing.palette())


def mat(name):
    return "@Materials/Island/" + name


def prim(name, shape, material, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, shadows=True):
    t = {"position": list(pos), "scale": list(scale)}
    if rot:
        t["rotation"] = list(rot)
    comps = [{"type": "MeshFilter", "fields": {"primitive": shape}},
             {"type": "MeshRenderer", "fields": {"sharedMaterial": mat(material)}}]
    if not shadows:
        comps[1]["fields"]["castShadows"] = False
    return {"name": name, "transform": t, "components": comps}


def node(name, children=None, pos=None, comps=None, active=None, layer=None, scale=None, rot=None, tag=None):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if layer is not None:
        o["layer"] = layer
    if tag is not None:
        o["tag"] = tag
    t = {}
    if pos is not None:
        t["position"] = list(pos)
    if scale is not None:
        t["scale"] = list(scale)
    if rot is not None:
        t["rotation"] = list(rot)
    if t:
        o["transform"] = t
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def on_layer(doc, layer):
    """Puts a prefab node and everything below it on `layer`."""
    doc["layer"] = layer
    for child in doc.get("children", []):
        on_layer(child, layer)


def box_collider(size, center=(0, 0, 0), trigger=False):
    return {"type": "BoxCollider", "fields": {"size": list(size), "center": list(center), "isTrigger": trigger}}


def r3(v):
    return [round(c, 3) for c in v]


def burst_fx(colour, count, speed, size, lifetime, angle, gravity=1.0):
    """A one-off burst of soft dots in `colour` (hex), shot up a cone (the object's forward) and falling back."""
    return {"type": "ParticleSystem", "fields": {
        "playOnAwake": True, "looping": False, "duration": 0.1, "rateOverTime": 0,
        "bursts": [{"time": 0, "count": count}], "startColor": rgba_list(colour), "startSpeed": speed,
        "startSize": size, "startLifetime": lifetime, "gravityModifier": gravity, "shape": "Cone",
        "shapeAngle": angle, "shapeRadius": 0.25, "maxParticles": count, "simulationSpace": "World"}}


# ------------------------------------------------------------------------------------ 4. parcel kinds' models


# A fruit tree: a brown trunk under a green crown that sways when shaken, the fruit slots hanging on the
# crown's camera side and flanks (each slot an object with its visual as first child), a sign point above
# it, and a trigger the farmer's detection finds. Ten slots: a tree is worth shaking from five fruits.
FRUIT_LOOK = {"Apple": (0.38, 0.38, 0.38), "Orange": (0.42, 0.42, 0.42), "Peach": (0.42, 0.4, 0.42),
              "Lemon": (0.32, 0.42, 0.32)}


def fruit_slots():
    """Ten points on the crown's surface (its centre 0.8 above the crown's pivot, radii 1.3 and 1.15)."""
    out = []
    for k in range(10):
        # From the left flank round the camera's side (-z) to the right flank, at three heights.
        yaw = math.radians(-200 + k * 220 / 9)
        elev = math.radians((-20, 12, 40)[k % 3])
        out.append((1.34 * math.cos(yaw) * math.cos(elev), 0.8 + 1.19 * math.sin(elev),
                    1.34 * math.sin(yaw) * math.cos(elev)))
    return out


def tree_prefab(fruit):
    slots = [node(f"Fruit{i}", [
        prim("Visual", "Sphere", fruit, (0, 0, 0), FRUIT_LOOK[fruit], rot=(0, 0, (i * 37) % 40 - 20)),
    ], pos=r3(pos)) for i, pos in enumerate(fruit_slots())]
    crown = node("Crown", [
        prim("Leaves", "Sphere", "Leaf", (0, 0.8, 0), (2.6, 2.3, 2.6)),
        prim("LeavesTop", "Sphere", "DarkLeaf", (0.3, 1.6, 0.2), (1.5, 1.3, 1.5)),
        node("Fruits", slots),
    ], pos=(0, 1.9, 0))
    fields = {"Data": f"@Data/{fruit}Data", "TreeRoot": "#Crown", "FruitRoot": "#Crown/Fruits",
              "SignRoot": "#SignRoot", "ShakeRandomness": 90, "RandomBounceDirection": True,
              "Fruits": [f"#Crown/Fruits/Fruit{i}" for i in range(len(slots))],
              "MiniGame": "@Prefabs/MiniGames/Tree",  # tools/minigamegen writes the mini-games
              "TreeEmptySprite": f"@Sprites/Icons/{fruit}"}  # the shake button shows the fruit it drops
    return node(f"{fruit}Tree", [
        prim("Trunk", "Cylinder", "Trunk", (0, 1.0, 0), (0.5, 1.0, 0.5)),
        crown,
        node("SignRoot", pos=(0, 4.4, 0)),
    ], layer="Detection", comps=[box_collider((2.8, 4.2, 2.8), (0, 2.1, 0), trigger=True),
                                 {"type": "Tree", "fields": fields}])


# A barn: one mesh of boxes in the palette's colours (a red body under a dark roof, white trims and a
# crossed door on the camera's side), its big form for the VIP (wider, taller, with a lean-to shed), the
# sacks that show how full it is, the spot where workers deliver, the HUD panel's anchor, the three
# worker slots (inactive until hired), and a solid body the farmer touches ("Interaction").
BARN_BOXES = [
    ("Barn", (0, 1.3, 0), (3.6, 2.6, 3.4), 0), ("Barn", (0, 2.9, 0), (2.4, 0.9, 3.3), 0),
    ("Roof", (-1.0, 3.35, 0), (2.5, 0.22, 3.8), 35), ("Roof", (1.0, 3.35, 0), (2.5, 0.22, 3.8), -35),
    ("Trim", (0, 4.05, 0), (0.25, 0.25, 3.9), 0), ("DarkWood", (0, 0.9, -1.72), (1.6, 1.8, 0.06), 0),
    ("Trim", (0, 0.9, -1.76), (0.14, 2.2, 0.04), 40), ("Trim", (0, 0.9, -1.76), (0.14, 2.2, 0.04), -40),
    ("Trim", (-1.82, 1.3, -1.72), (0.12, 2.6, 0.08), 0), ("Trim", (1.82, 1.3, -1.72), (0.12, 2.6, 0.08), 0),
    ("Trim", (0, 2.8, -1.7), (0.7, 0.7, 0.06), 0),
]
BIG_BARN_BOXES = [(c, (x * 1.2, y * 1.25, z), (sx * 1.2, sy * 1.25, sz), r) for c, (x, y, z), (sx, sy, sz), r in BARN_BOXES] + [
    ("Barn", (3.0, 0.9, 0.3), (1.6, 1.8, 2.8), 0), ("Roof", (3.0, 1.95, 0.3), (1.9, 0.2, 3.1), -15),
    ("Trim", (2.22, 0.9, -1.12), (0.1, 1.8, 0.06), 0), ("Trim", (3.78, 0.9, -1.12), (0.1, 1.8, 0.06), 0),
]


def box_mesh(boxes):
    """Boxes (palette colour, centre, size, roll about Z in degrees) as one mesh with flat faces."""
    verts, normals, colours, tris = [], [], [], []
    faces = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)), ((0, 1, 0), (0, 0, 1), (1, 0, 0)),
             ((0, -1, 0), (1, 0, 0), (0, 0, 1)), ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0))]
    for colour, (cx, cy, cz), (sx, sy, sz), roll in boxes:
        a = math.radians(roll)
        ca, sa = math.cos(a), math.sin(a)
        rot = lambda v: (v[0] * ca - v[1] * sa, v[0] * sa + v[1] * ca, v[2])
        col = [round(c, 4) for c in rgba_list(PALETTE[colour])]
        for n, u, v in faces:
            base = len(verts)
            for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                local = [(n[i] + du * u[i] + dv * v[i]) * 0.5 * (sx, sy, sz)[i] for i in range(3)]
                p = rot(local)
                verts.append(r3((p[0] + cx, p[1] + cy, p[2] + cz)))
                normals.append(r3(rot(n)))
                colours.append(col)
            # Counter-clockwise seen from outside.
            cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
            if sum(cross[i] * n[i] for i in range(3)) > 0:
                tris += [base, base + 1, base + 2, base, base + 2, base + 3]
            else:
                tris += [base, base + 2, base + 1, base, base + 3, base + 2]
    return {"type": "Mesh", "vertices": verts, "normals": normals, "colors": colours, "triangles": tris}


def mesh_assets():
    return {"Barn": box_mesh(BARN_BOXES), "BigBarn": box_mesh(BIG_BARN_BOXES)}


BARN_BAGS = [(-2.35, -1.2), (-2.35, -0.3), (-2.35, 0.6), (2.35, -1.2), (2.35, -0.3), (2.35, 0.6)]


def barn_prefab():
    bags = [node(f"Bag{i}", [
        prim("Sack", "Sphere", "Sack", (0, 0.42, 0), (0.75, 0.85, 0.7)),
        prim("Tie", "Cylinder", "Trim", (0, 0.9, 0), (0.22, 0.08, 0.22)),
    ], pos=(x, 0, z), active=False) for i, (x, z) in enumerate(BARN_BAGS)]
    # The three workers stand in front of the barn; the island gives each its fields. The skin goes under
    # SkinRoot when the barn hires the worker; harvested crops fly to CollectRoot.
    workers = [node(f"Worker{i + 1}", [node("SkinRoot"), node("CollectRoot", pos=(0, 1.2, 0))],
                    pos=((i - 1) * 1.6, 0, -3.0), active=False, layer="Character", comps=[
                        {"type": "WorkerController", "fields": {
                            "SkinRoot": f"#Workers/Worker{i + 1}/SkinRoot",
                            "CollectRoot": f"#Workers/Worker{i + 1}/CollectRoot",
                            "BaseSpeed": 1, "MaxAngularSpeed": 540,
                            "MinRunningAnimSpeed": 0.9, "MaxRunningAnimSpeed": 1.2}}]) for i in range(3)]
    fields = {"DockingSpot": "#DockingSpot", "Bags": [f"#Bags/Bag{i}" for i in range(len(bags))],
              "RootMesh": "#Model:MeshFilter", "NormalBarn": "@Meshes/Island/Barn", "BigBarn": "@Meshes/Island/BigBarn",
              "UIPoint": "#UIPoint", "Workers": [f"#Workers/Worker{i + 1}:WorkerController" for i in range(3)],
              # While the worker popup is open the camera looks down at the barn from closer.
              "BarnPreset": {"HorrizontalRotation": {"Value": 0, "Duration": 1},
                             "VerticalRotation": {"Value": 42, "Duration": 1},
                             "CameraHeight": {"Value": 1, "Duration": 1},
                             "CameraDistance": {"Value": 20, "Duration": 1},
                             "Offset": {"Value": [0, 0, 3], "Duration": 1}}}
    return node("Barn", [
        {"name": "Model", "components": [{"type": "MeshFilter", "fields": {"sharedMesh": "@Meshes/Island/Barn"}},
                                         {"type": "MeshRenderer", "fields": {"sharedMaterial": mat("Vertex")}}]},
        node("Bags", bags),
        node("DockingSpot", pos=(0, 0, -2.4)),
        node("UIPoint", pos=(0, 5.0, 0)),
        node("Workers", workers),
    ], layer="Interaction", comps=[box_collider((3.8, 3.0, 3.6), (0, 1.5, 0)), {"type": "Barn", "fields": fields}])


def worker_overrides(d, parcels, barn):
    """The fields of a barn's three workers: the section's field crops, nearest the barn first, in turn
    (worker 1 the nearest crop, worker 2 the next, worker 3 the first again when there are two); each
    worker gets every field of its crop in the section, nearest first."""
    sname = d["sections"][barn["section"]]["name"]
    near = lambda q: abs(q["x"] - barn["x"]) + abs(q["z"] - barn["z"])
    fields = sorted((q for q in parcels if q["section"] == barn["section"] and q["kind"] == "field"),
                    key=lambda q: (near(q), -q["z"], q["x"]))
    crops = []
    for q in fields:
        if q["args"][0] not in crops:
            crops.append(q["args"][0])
    if not crops:
        raise IslandError(f"{d['file']}: the barn at ({barn['x']}, {barn['z']}) has no field in its section")
    out = {}
    for i in range(3):
        crop = crops[i % len(crops)]
        refs = [f"#{sname}/P_{q['x']}_{q['z']}/Visual/Field_{q['x']}_{q['z']}" for q in fields if q["args"][0] == crop]
        out[f"Workers/Worker{i + 1}"] = {"components": [{"type": "WorkerController", "fields": {"Fields": refs}}]}
    return out


def barn_prices(section):
    """The price lists of a section's barn, from the dearest parcel of the section: each worker's hiring
    price then its 20 levels, and the capacity's 100 levels."""
    base = section["price"][1]
    workers = []
    for w, mult in enumerate((0.5, 2.0, 6.0)):
        hire = base * mult
        workers.append([hire] + [hire * 0.3 * math.pow(1.3, k) for k in range(1, 21)])
    capacity = [base * 0.25 * math.pow(1.08, k) for k in range(100)]
    huge = lambda v: {"mantis": float(nice_price(v)), "exponent": 0}
    return {"BarnPrices": [huge(v) for v in capacity], "Worker1Prices": [huge(v) for v in workers[0]],
            "Worker2Prices": [huge(v) for v in workers[1]], "Worker3Prices": [huge(v) for v in workers[2]]}


# The pen animals: the product each gives, its scream, and its look (looking along +z). Each stands on a
# solid box on "Animal" that the farmer's touch finds, on a body that runs free only while it flees.
ANIMAL_BOUND_LAYER = 19
ANIMALS = {"Cow": ("Milk", "Moo1"), "Sheep": ("Wool", "Sheep1"), "Chicken": ("Egg", ""), "Pig": ("Truffle", ""),
           "Beehive": ("Honey", "")}


def animal_prefabs():
    legs = lambda mat_, w, h, dx, dz: [prim(f"Leg{i}", "Cube", mat_, (sx * dx, h / 2, sz * dz), (w, h, w))
                                       for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    looks = {
        "Cow": ([
            prim("Body", "Cube", "Cow", (0, 0.9, 0), (0.9, 0.8, 1.6)),
            prim("Patch1", "Cube", "CowPatch", (0.46, 1.0, 0.2), (0.02, 0.4, 0.5)),
            prim("Patch2", "Cube", "CowPatch", (-0.46, 0.9, -0.3), (0.02, 0.35, 0.4)),
            prim("Patch3", "Cube", "CowPatch", (0.1, 1.31, -0.4), (0.5, 0.02, 0.45)),
            prim("Head", "Cube", "Cow", (0, 1.25, 1.0), (0.6, 0.55, 0.6)),
            prim("Muzzle", "Cube", "Muzzle", (0, 1.1, 1.33), (0.5, 0.28, 0.1)),
            *legs("Cow", 0.2, 0.6, 0.3, 0.55),
        ], (1.0, 1.4, 1.9)),
        "Sheep": ([
            # The fleece while the wool is ready, a slim shorn body otherwise.
            node("Fleece", [prim(f"Puff{i}", "Sphere", "Wool", pos, (0.62, 0.6, 0.62)) for i, pos in enumerate([
                (0, 0.95, 0), (0.28, 0.9, 0.3), (-0.28, 0.9, 0.3), (0.28, 0.9, -0.3), (-0.28, 0.9, -0.3),
                (0, 1.2, 0.25), (0, 1.2, -0.25), (0, 0.9, 0.5), (0, 0.9, -0.5)])]),
            node("Shorn", [prim("Body", "Sphere", "Wool", (0, 0.85, 0), (0.55, 0.5, 0.9))], active=False),
            prim("Head", "Sphere", "SheepFace", (0, 1.05, 0.72), (0.36, 0.4, 0.42)),
            prim("EarL", "Cube", "SheepFace", (0.2, 1.15, 0.66), (0.18, 0.06, 0.1)),
            prim("EarR", "Cube", "SheepFace", (-0.2, 1.15, 0.66), (0.18, 0.06, 0.1)),
            *legs("SheepFace", 0.12, 0.6, 0.22, 0.32),
        ], (0.9, 1.3, 1.5)),
        "Chicken": ([
            prim("Body", "Sphere", "Chicken", (0, 0.42, 0), (0.45, 0.42, 0.55)),
            prim("Tail", "Sphere", "Chicken", (0, 0.55, -0.25), (0.25, 0.3, 0.2)),
            prim("Head", "Sphere", "Chicken", (0, 0.75, 0.2), (0.26, 0.28, 0.26)),
            prim("Comb", "Cube", "Comb", (0, 0.92, 0.2), (0.06, 0.12, 0.18)),
            prim("Wattle", "Sphere", "Comb", (0, 0.64, 0.33), (0.07, 0.1, 0.07)),
            prim("Beak", "Cube", "Beak", (0, 0.75, 0.36), (0.08, 0.07, 0.1)),
            prim("LegL", "Cylinder", "Beak", (0.08, 0.1, 0), (0.04, 0.1, 0.04)),
            prim("LegR", "Cylinder", "Beak", (-0.08, 0.1, 0), (0.04, 0.1, 0.04)),
        ], (0.5, 1.0, 0.7)),
        "Pig": ([
            prim("Body", "Sphere", "Pig", (0, 0.6, 0), (0.8, 0.7, 1.2)),
            prim("Head", "Sphere", "Pig", (0, 0.72, 0.58), (0.55, 0.5, 0.5)),
            prim("Snout", "Cylinder", "PigSnout", (0, 0.68, 0.85), (0.24, 0.05, 0.2), rot=(90, 0, 0)),
            prim("EarL", "Cube", "PigSnout", (0.18, 0.98, 0.55), (0.14, 0.04, 0.14), rot=(0, 0, 25)),
            prim("EarR", "Cube", "PigSnout", (-0.18, 0.98, 0.55), (0.14, 0.04, 0.14), rot=(0, 0, -25)),
            *legs("Pig", 0.16, 0.3, 0.22, 0.35),
        ], (0.85, 1.0, 1.3)),
        # A straw hive on a post, its honey jars at its foot while ready, and its bees looping round it.
        "Beehive": ([
            prim("Post", "Cube", "Wood", (0, 0.35, 0), (0.35, 0.7, 0.35)),
            prim("Board", "Cube", "Wood", (0, 0.74, 0), (1.2, 0.08, 1.2)),
            *[prim(f"Ring{i}", "Sphere", "Hive" if i % 2 == 0 else "HiveBand", (0, 1.05 + i * 0.28, 0),
                   (1.05 - i * 0.18, 0.36, 1.05 - i * 0.18)) for i in range(4)],
            prim("Door", "Cube", "Black", (0, 0.95, 0.47), (0.22, 0.14, 0.06)),
            node("Honey", [node(f"Jar{i}", [
                prim("Jar", "Cylinder", "Honey", (0, 0.18, 0), (0.28, 0.18, 0.28)),
                prim("Lid", "Cylinder", "Wood", (0, 0.38, 0), (0.3, 0.04, 0.3)),
            ], pos=(x, 0, 0.9), active=False) for i, x in enumerate((-0.45, 0, 0.45))]),
            node("Bees", [node(f"Bee{i}", [node("Body", [
                prim("Bee", "Sphere", "Bee", (0, 0, 0), (0.16, 0.13, 0.2)),
                prim("Stripe", "Cube", "Black", (0, 0, 0), (0.17, 0.14, 0.04)),
                prim("Wings", "Cube", "Trim", (0, 0.08, 0), (0.28, 0.02, 0.08)),
            ])], comps=[{"type": "BeeController", "fields": {"speed": 0.22 + 0.04 * i, "PathHeigh": 1.7,
                                                              "HorizontalRadius": 1.6, "VerticalRadius": 0.6}}])
                for i in range(3)]),
        ], (1.2, 1.9, 1.2)),
    }
    out = {}
    for name, (children, size) in looks.items():
        loot, scream = ANIMALS[name]
        fields = {"Loot": f"@Data/{loot}Data", "AnimalScream": scream}
        if name in ("Cow", "Sheep"):
            fields["MiniGame"] = f"@Prefabs/MiniGames/{name}"  # written by tools/minigamegen
        kind = "AnimalController"
        if name == "Sheep":
            kind = "SheepController"
            fields.update({"SheepWithFurr": "#Fleece", "SheepWithoutFurr": "#Shorn"})
        if name == "Beehive":
            kind = "Beehive"
            fields.update({"IsStatic": True, "Honeys": [f"#Honey/Jar{i}" for i in range(3)]})
        out[name] = node(name, children, layer="Animal", comps=[
            box_collider(size, (0, size[1] / 2, 0)),
            # Only the yaw turns: X 16 | Z 64.
            {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False, "constraints": 80}},
            {"type": kind, "fields": fields}])
    return out


def model_prefabs():
    """The look of each parcel kind, as prefab files: name -> prefab document."""
    p = {}
    p["Ground"] = node("Ground", [
        prim("Grass", "Cube", "Grass", (0, -0.25, 0), (6, 0.5, 6)),
        prim("Edge", "Cube", "GrassEdge", (0, -0.9, 0), (6, 0.8, 6)),
    ], layer="Ground", comps=[box_collider((6, 1.3, 6), (0, -0.65, 0))])
    p["LockedGround"] = node("LockedGround", [
        prim("Grass", "Cube", "LockedGrass", (0, -0.3, 0), (5.9, 0.4, 5.9)),
        prim("Edge", "Cube", "GrassEdge", (0, -0.9, 0), (5.9, 0.8, 5.9)),
    ])
    # The padlock with its price on a little sign that faces the camera.
    p["LockMarker"] = node("LockMarker", [
        node("Padlock", [
            prim("Body", "Cube", "Padlock", (0, 0, 0), (0.9, 0.75, 0.35)),
            prim("ShackleL", "Cylinder", "PadlockDark", (-0.28, 0.55, 0), (0.12, 0.25, 0.12)),
            prim("ShackleR", "Cylinder", "PadlockDark", (0.28, 0.55, 0), (0.12, 0.25, 0.12)),
            prim("ShackleTop", "Cube", "PadlockDark", (0, 0.8, 0), (0.68, 0.12, 0.12)),
            prim("Keyhole", "Cube", "Black", (0, -0.05, -0.18), (0.12, 0.28, 0.02)),
        ], pos=(0, 1.3, 0), rot=(-25, 0, 0), scale=(1.8, 1.8, 1.8)),
        node("Canvas", [
            # The sign takes no presses: they belong to the stick.
            node("Back", comps=[
                {"type": "RectTransform", "fields": {"sizeDelta": [260, 80]}},
                {"type": "Image", "fields": {"color": [0.12, 0.1, 0.08, 0.75], "raycastTarget": False}}]),
            node("Picto", comps=[
                {"type": "RectTransform", "fields": {"anchoredPosition": [-95, 0], "sizeDelta": [56, 56]}},
                {"type": "Image", "fields": {"sprite": "@Sprites/UI/Coin", "preserveAspect": True,
                                             "raycastTarget": False}}]),
            node("Price", comps=[
                {"type": "RectTransform", "fields": {"anchoredPosition": [25, 0], "sizeDelta": [190, 70]}},
                {"type": "Text", "fields": {"text": "0", "fontSize": 52, "alignment": "MiddleCenter",
                                            "color": [1, 1, 1, 1], "fontStyle": "Bold",
                                            "raycastTarget": False}}]),
        ], pos=(0, 3.3, -0.4), scale=(0.015, 0.015, 0.015), rot=(50, 0, 0),
            comps=[{"type": "RectTransform", "fields": {"sizeDelta": [260, 80]}},
                   {"type": "Canvas", "fields": {"renderMode": "WorldSpace"}}]),
    ], scale=(0, 0, 0))
    p["Water"] = node("Water", [
        prim("Sea", "Plane", "Water", (66, -1.4, 0), (40, 1, 30), shadows=False),
    ])
    # Field cell: a soil tile and the plant root (an island has well over a thousand of them: few objects),
    # on the layer of the farmer's tool, so that only the tool in hand works it.
    # A worked cell throws up a puff of soil (switched on by the change, off again once played out).
    p["FieldCell"] = node("FieldCell", [
        prim("Soil", "Cube", "Soil", (0, 0.05, 0), (0.92, 0.14, 0.92)),
        node("PlantRoot", pos=(0, 0.12, 0)),
        node("ChangeFX", pos=(0, 0.15, 0), rot=(-90, 0, 0), active=False, comps=[
            burst_fx(PALETTE["Tilled"], count=8, speed=2.2, size=0.16, lifetime=0.45, angle=40),
            {"type": "OneShotEffect", "fields": {"DestroyWhenDone": False}}]),
    ], layer="Detection", comps=[
        box_collider((0.95, 0.6, 0.95), (0, 0.3, 0), trigger=True),
        {"type": "FieldCell", "fields": {"FieldRoot": "#Soil", "PlantRoot": "#PlantRoot",
                                         "ChangeStateParticles": "#ChangeFX"}}])
    for fruit in FRUIT:
        p[f"{fruit}Tree"] = tree_prefab(fruit)
    p["Barn"] = barn_prefab()
    # A stall with a striped awning and its keeper behind the counter.
    stripes = [prim(f"Stripe{i}", "Cube", "Awning" if i % 2 == 0 else "Trim", (-1.5 + i * 0.5 + 0.25, 2.55, 0),
                    (0.5, 0.12, 2.0), rot=(-12, 0, 0)) for i in range(6)]
    p["Merchant"] = node("Merchant", [
        node("Model", [
            prim("Counter", "Cube", "Wood", (0, 0.55, -0.6), (3.0, 1.1, 0.8)),
            prim("CounterTop", "Cube", "Sand", (0, 1.13, -0.6), (3.1, 0.08, 0.9)),
            prim("PostFL", "Cube", "DarkWood", (-1.45, 1.25, -0.95), (0.12, 2.5, 0.12)),
            prim("PostFR", "Cube", "DarkWood", (1.45, 1.25, -0.95), (0.12, 2.5, 0.12)),
            prim("PostBL", "Cube", "DarkWood", (-1.45, 1.35, 0.9), (0.12, 2.7, 0.12)),
            prim("PostBR", "Cube", "DarkWood", (1.45, 1.35, 0.9), (0.12, 2.7, 0.12)),
            *stripes,
            prim("Crate1", "Cube", "Wood", (-0.9, 1.35, -0.6), (0.5, 0.35, 0.4)),
            prim("Goods1", "Sphere", "Tomato", (-0.9, 1.55, -0.6), (0.3, 0.3, 0.3)),
            prim("Crate2", "Cube", "Wood", (0.9, 1.35, -0.6), (0.5, 0.35, 0.4)),
            prim("Goods2", "Sphere", "Corn", (0.9, 1.55, -0.6), (0.3, 0.3, 0.3)),
            # The keeper breathes while waiting and dances while the farmer sells to it.
            node("Keeper", [node("Figure", [
                prim("Legs", "Capsule", "Shirt", (0, 0.6, 0), (0.55, 0.6, 0.45)),
                prim("Body", "Capsule", "Shirt", (0, 1.3, 0), (0.7, 0.55, 0.55)),
                prim("Head", "Sphere", "Skin", (0, 2.0, 0), (0.55, 0.55, 0.55)),
                prim("Hat", "Cylinder", "Hair", (0, 2.3, 0), (0.6, 0.08, 0.6)),
            ])], pos=(0, 0, 0.2), comps=[{"type": "Animator", "fields": {
                "runtimeAnimatorController": "@Animators/Merchant"}}]),
        ]),
        # The stall is solid, so that the farmer sells from the spot on the camera's side of the counter and
        # stays in sight: a mat before the counter marks it, and only its volume takes the farmer's touch.
        node("Stall", layer="Default", comps=[box_collider((3.1, 2.4, 2.0), (0, 1.2, -0.05))]),
        node("SellSpot", [
            prim("Mat", "Cube", "Sand", (0, 0.02, 0), (1.8, 0.04, 1.1), shadows=False),
            prim("Coin", "Cylinder", "Padlock", (0, 0.05, 0), (0.55, 0.02, 0.55), shadows=False),
        ], pos=(0, 0, -2.1), layer="Interaction", comps=[box_collider((1.4, 0.4, 0.8), (0, 0.2, 0), trigger=True)]),
    ])
    # A pen's side: it keeps its animal in, a wall on "AnimalBound" that the farmer walks through (by its
    # number: the game names that layer at start, after the engine's own names).
    p["Fence"] = node("Fence", [
        prim(f"Post{i}", "Cube", "Fence", (-2.7 + i * 1.35, 0.45, 0), (0.15, 0.9, 0.15)) for i in range(5)
    ] + [prim("RailTop", "Cube", "Fence", (0, 0.7, 0), (5.6, 0.1, 0.08)),
         prim("RailLow", "Cube", "Fence", (0, 0.35, 0), (5.6, 0.1, 0.08))],
        layer=ANIMAL_BOUND_LAYER, comps=[box_collider((5.8, 1.0, 0.3), (0, 0.5, 0))])
    p.update(animal_prefabs())
    p["Bridge"] = node("Bridge", [
        *[prim(f"Plank{i}", "Cube", "Wood" if i % 2 else "DarkWood", (0, -0.1, -2.7 + i * 0.6), (3.2, 0.18, 0.55))
          for i in range(10)],
        prim("RailL", "Cube", "DarkWood", (-1.6, 0.6, 0), (0.12, 0.12, 6)),
        prim("RailR", "Cube", "DarkWood", (1.6, 0.6, 0), (0.12, 0.12, 6)),
        *[prim(f"Post{i}", "Cube", "DarkWood", (sx * 1.6, -0.3, sz * 2.7), (0.2, 1.9, 0.2))
          for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])],
        # The farmer stepping off the planks: a break of play that may offer an ad event.
        node("ExitTrigger", layer="Detection", comps=[box_collider((3.2, 2, 6), (0, 1, 0), trigger=True),
                                                      {"type": "TriggerReceiver", "fields": {}}]),
    ], layer="Ground", comps=[box_collider((3.2, 0.4, 6), (0, -0.2, 0))])
    # A bench to rest on, placed with the scenery: where a character would sit and how.
    p["RestBench"] = node("RestBench", [
        prim("Seat", "Cube", "Wood", (0, 0.45, 0), (1.6, 0.1, 0.5)),
        prim("Back", "Cube", "DarkWood", (0, 0.8, -0.22), (1.6, 0.45, 0.08)),
        *[prim(f"Leg{i}", "Cube", "DarkWood", (sx * 0.7, 0.2, sz * 0.18), (0.1, 0.4, 0.1))
          for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])],
        node("Spot", pos=(0, 0.5, 0.05)),
    ], comps=[{"type": "RestSpot", "fields": {"Spot": "#Spot", "AnimName": "Sit", "Occupied": False}}])
    # Laid over a bought bridge parcel: a wall of the whole cell on "AnimalBound", so that passing and pen
    # animals keep off the planks (and the sea beside them) while the farmer and the pets walk through.
    p["AnimalBounds"] = node("AnimalBounds", layer=ANIMAL_BOUND_LAYER,
                             comps=[box_collider((GRID, 2, GRID), (0, 1, 0))])
    p["LockedBridge"] = node("LockedBridge", [
        prim(f"Post{i}", "Cube", "DarkWood", (sx * 1.6, -0.5, sz * 2.7), (0.2, 1.6, 0.2))
        for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])])
    p["Dock"] = node("Dock", [
        *[prim(f"Plank{i}", "Cube", "Wood", (0, -0.1, -2.5 + i * 0.7), (5, 0.18, 0.6)) for i in range(8)],
        # The farmer walking onto the planks opens the map.
        node("Trigger", layer="Detection", comps=[box_collider((4.5, 2, 5), (0, 1, 0), trigger=True),
                                                  {"type": "Dock", "fields": {}}]),
    ], layer="Ground", comps=[box_collider((5, 0.4, 6), (0, -0.2, 0))])
    p["Bush"] = node("Bush", [prim("Leaves", "Sphere", "Leaf", (0, 0.4, 0), (1.1, 0.8, 1.1)),
                              prim("Leaves2", "Sphere", "DarkLeaf", (0.35, 0.35, 0.2), (0.7, 0.6, 0.7))], tag="Decoration")
    p["Rock"] = node("Rock", [prim("Stone", "Sphere", "Stone", (0, 0.2, 0), (0.9, 0.5, 0.7))], tag="Decoration")
    p["Flowers"] = node("Flowers", [
        prim(f"F{i}", "Sphere", "Flower" if i % 2 else "FlowerYellow", r3((0.35 * math.cos(i * 1.3), 0.25, 0.35 * math.sin(i * 1.3))),
             (0.25, 0.25, 0.25)) for i in range(5)], tag="Decoration")
    # The locked parcels' looks draw on "LockedParcel", which the camera leaves out during a mini-game.
    for name in ("LockedGround", "LockMarker", "LockedBridge"):
        on_layer(p[name], "LockedParcel")
    return p


def merchant_animator():
    """The keeper's controller: "Idle" (a slow breath) and "Happy" (hopping and rocking, the hat bobbing)."""
    return {"name": "Merchant", "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
        {"name": "Idle", "length": 2, "loop": True,
         "motion": {"scalePulse": {"path": "Figure/Body", "amplitude": 0.03, "frequency": 0.5},
                    "bob": {"path": "Figure", "amplitude": 0.02, "frequency": 0.5}}},
        {"name": "Happy", "length": 1, "loop": True,
         "motion": {"bob": [{"path": "Figure", "amplitude": 0.3, "frequency": 1.5, "bounce": True},
                            {"path": "Figure/Hat", "amplitude": 0.06, "frequency": 3, "bounce": True}],
                    "swing": {"path": "Figure", "axis": [0, 0, 1], "angle": 12, "frequency": 1.5}}},
    ]}]}


def harvest_fx(crop):
    """Where a harvested plant goes: a burst of bits in the crop's colour, gone once played out."""
    return node(f"{crop}HarvestFX", rot=(-90, 0, 0), comps=[
        burst_fx(PALETTE[crop], count=10, speed=3.0, size=0.14, lifetime=0.6, angle=35),
        {"type": "OneShotEffect", "fields": {"DestroyWhenDone": True}}])


def crop_prefabs():
    """Sprout and ripe plants of the field crops, each growing in with a grower.

    Every stage of a cell reads at the game camera's distance by colour and by shape: a bare cell is a flat
    tile of dry soil; a sown cell carries a dark ridge of tilled soil with a bright sprout on it; a watered
    cell turns dark and wet while its crop grows up from a small green tuft; a ripe cell stands tall in the
    crop's colour."""
    def plant(name, parts, start=(0.2, 0.2, 0.2), middle=(1.2, 1.2, 1.2), times=(0.05, 0.25, 0.2), grower="Grower",
              extra=None):
        delay, first, second = times
        fields = {"VisualRoot": "#Visual", "StartScale": list(start), "MiddleScale": list(middle),
                  "EndScale": [1, 1, 1], "StartPhaseTime": first, "EndPhaseTime": second, "Delay": delay,
                  "StartPhaseEase": "OutBack", "EndPhaseEase": "OutQuad"}
        if extra:
            fields.update(extra)
        return node(name, [node("Visual", parts)], comps=[{"type": grower, "fields": fields}])

    def ring(n, radius, phase=0.0):
        return [(radius * math.cos(phase + k * 2 * math.pi / n), radius * math.sin(phase + k * 2 * math.pi / n))
                for k in range(n)]

    sprout = [prim("Ridge", "Sphere", "Tilled", (0, 0.0, 0), (0.8, 0.24, 0.8)),
              prim("Leaf1", "Cube", "Sprout", (0.1, 0.24, 0), (0.14, 0.36, 0.24), rot=(0, 0, -30)),
              prim("Leaf2", "Cube", "Sprout", (-0.1, 0.24, 0), (0.14, 0.36, 0.24), rot=(0, 0, 30)),
              prim("Leaf3", "Cube", "Sprout", (0, 0.26, 0.08), (0.24, 0.38, 0.12), rot=(28, 0, 0))]
    out = {}
    ripe = {
        "Wheat": [prim(f"Stalk{i}", "Cylinder", "WheatStem", r3((x, 0.42, z)), (0.09, 0.42, 0.09))
                  for i, (x, z) in enumerate(ring(7, 0.24))]
                 + [prim(f"Ear{i}", "Capsule", "Wheat", r3((x, 0.9, z)), (0.2, 0.24, 0.2))
                    for i, (x, z) in enumerate(ring(7, 0.24))],
        "Corn": [prim("Stem", "Cylinder", "CornLeaf", (0, 0.55, 0), (0.18, 0.55, 0.18)),
                 prim("LeafL", "Cube", "CornLeaf", (-0.22, 0.55, 0), (0.45, 0.07, 0.18), rot=(0, 0, -30)),
                 prim("LeafR", "Cube", "CornLeaf", (0.22, 0.75, 0), (0.45, 0.07, 0.18), rot=(0, 0, 30)),
                 prim("Cob", "Capsule", "Corn", (0.12, 0.85, -0.08), (0.26, 0.32, 0.26)),
                 prim("Cob2", "Capsule", "Corn", (-0.12, 0.7, 0.08), (0.24, 0.28, 0.24))],
        "Tomato": [prim("Bush", "Sphere", "CornLeaf", (0, 0.4, 0), (0.8, 0.75, 0.8)),
                   prim("T1", "Sphere", "Tomato", (0.26, 0.45, -0.2), (0.3, 0.3, 0.3)),
                   prim("T2", "Sphere", "Tomato", (-0.22, 0.6, -0.12), (0.28, 0.28, 0.28)),
                   prim("T3", "Sphere", "Tomato", (0.05, 0.32, -0.34), (0.26, 0.26, 0.26)),
                   prim("T4", "Sphere", "Tomato", (0.08, 0.72, 0.1), (0.26, 0.26, 0.26))],
        "Eggplant": [prim("Leaves", "Sphere", "CornLeaf", (0, 0.35, 0), (0.8, 0.55, 0.8)),
                     prim("E1", "Capsule", "Eggplant", (0.22, 0.38, -0.15), (0.28, 0.3, 0.28), rot=(0, 0, 30)),
                     prim("E2", "Capsule", "Eggplant", (-0.22, 0.4, -0.1), (0.26, 0.28, 0.26), rot=(0, 0, -30)),
                     prim("E3", "Capsule", "Eggplant", (0, 0.5, 0.2), (0.24, 0.26, 0.24), rot=(30, 0, 0))],
        "SugarCane": [prim(f"Cane{i}", "Cylinder", "SugarCane", r3((x, 0.65, z)), (0.12, 0.65, 0.12))
                      for i, (x, z) in enumerate(ring(5, 0.22, 0.4))]
                     + [prim(f"Top{i}", "Sphere", "CornLeaf", r3((x, 1.32, z)), (0.26, 0.16, 0.26))
                        for i, (x, z) in enumerate(ring(5, 0.22, 0.4))],
        "Sunflower": [prim("Stem", "Cylinder", "CornLeaf", (0, 0.55, 0), (0.12, 0.55, 0.12)),
                      prim("Leaf", "Cube", "CornLeaf", (0.2, 0.45, 0), (0.35, 0.06, 0.2), rot=(0, 0, 25)),
                      prim("Petals", "Cylinder", "Sunflower", (0, 1.15, -0.06), (0.7, 0.05, 0.7), rot=(60, 0, 0)),
                      prim("Heart", "Cylinder", "SunflowerHeart", (0, 1.15, -0.1), (0.34, 0.06, 0.34), rot=(60, 0, 0))],
    }
    for crop, parts in ripe.items():
        out[f"{crop}Sprout"] = plant(f"{crop}Sprout", sprout)
        # The crop grows up over about a second after the watering, so that a watered cell shows it growing.
        out[f"{crop}Ripe"] = plant(f"{crop}Ripe", parts, start=(0.45, 0.12, 0.45), middle=(1.1, 1.15, 1.1),
                                   times=(0.2, 0.8, 0.3))
    for crop in FIELD_CROPS:
        out[f"{crop}HarvestFX"] = harvest_fx(crop)
    return out


def drop_prefabs():
    """The 3D drops of the island's products (used instead of the sprite drop when 3D drops are forced): a
    small model of the product on the product's drop class, its icon taking off from the model's centre."""
    models = {
        "Wheat": [prim(f"Stalk{i}", "Cube", "WheatStem", (0.08 * (i - 1), 0, 0), (0.06, 0.5, 0.06), rot=(0, 0, 12 * (1 - i)))
                  for i in range(3)]
                 + [prim(f"Ear{i}", "Capsule", "Wheat", (0.13 * (i - 1), 0.28, 0), (0.1, 0.13, 0.1), rot=(0, 0, 12 * (1 - i)))
                    for i in range(3)],
        "Corn": [prim("Cob", "Capsule", "Corn", (0, 0, 0), (0.2, 0.24, 0.2)),
                 prim("Husk1", "Cube", "CornLeaf", (0.1, -0.1, 0), (0.06, 0.3, 0.16), rot=(0, 0, -20)),
                 prim("Husk2", "Cube", "CornLeaf", (-0.1, -0.1, 0), (0.06, 0.3, 0.16), rot=(0, 0, 20))],
        "Tomato": [prim("Fruit", "Sphere", "Tomato", (0, 0, 0), (0.34, 0.3, 0.34)),
                   prim("Calyx", "Cube", "CornLeaf", (0, 0.16, 0), (0.14, 0.04, 0.14), rot=(0, 45, 0))],
        "Eggplant": [prim("Fruit", "Capsule", "Eggplant", (0, 0, 0), (0.2, 0.22, 0.2), rot=(0, 0, 35)),
                     prim("Cap", "Sphere", "CornLeaf", (-0.12, 0.17, 0), (0.12, 0.08, 0.12), rot=(0, 0, 35))],
        "SugarCane": [prim(f"Cane{i}", "Cylinder", "SugarCane", (0.09 * (i - 1), 0, 0.03 * (i % 2)), (0.07, 0.3, 0.07),
                           rot=(0, 0, 8 * (1 - i))) for i in range(3)],
        "Sunflower": [prim("Petals", "Cylinder", "Sunflower", (0, 0, 0), (0.42, 0.04, 0.42), rot=(60, 0, 0)),
                      prim("Heart", "Cylinder", "SunflowerHeart", (0, 0.01, -0.03), (0.2, 0.05, 0.2), rot=(60, 0, 0))],
        "Apple": [prim("Fruit", "Sphere", "Apple", (0, 0, 0), (0.32, 0.3, 0.32)),
                  prim("Stem", "Cube", "Trunk", (0, 0.17, 0), (0.03, 0.1, 0.03)),
                  prim("Leaf", "Cube", "Leaf", (0.06, 0.19, 0), (0.1, 0.02, 0.06), rot=(0, 0, -20))],
    }
    return {f"{name}Drop": node(f"{name}Drop", [node("Visual", parts, pos=(0, 0.35, 0))],
                                comps=[{"type": f"{name}Drop", "fields": {"DropCenter": "#Visual"}}])
            for name, parts in models.items()}


# ------------------------------------------------------------------------------------ 5. the island template


def build_island(d):
    parcels = parcels_of(d)
    check_sections(d, parcels)
    assign_prices(d, parcels)
    cells = {}
    for p in parcels:
        if (p["x"], p["z"]) in cells:
            raise IslandError(f"{d['file']}: two parcels at ({p['x']}, {p['z']})")
        cells[(p["x"], p["z"])] = p
    crops = {c["Name"] for c in d["crops"]}

    section_objects = []
    order = []
    sorted_sections = sorted(range(len(d["sections"])), key=lambda i: d["sections"][i]["columns"][0])
    section_children = {i: [] for i in range(len(d["sections"]))}
    parcel_refs, merchant_refs, bridge_refs = [], [], []
    for p in parcels:
        s = d["sections"][p["section"]]
        sname = s["name"]
        name = f"P_{p['x']}_{p['z']}"
        path = f"#{sname}/{name}"
        cx, cz = GRID * p["x"] + 3, GRID * p["z"] + 3
        visual, assets, extra, fields = [], [], [], {}
        kind = p["kind"]
        if kind != "bridge" and kind != "dock":
            visual.append({"prefab": "Prefabs/Island/Ground", "name": "Ground"})
        if kind == "field":
            crop = p["args"][0]
            if crop not in crops:
                raise IslandError(f"{d['file']}: field crop {crop} is not in the crop table")
            fname = f"Field_{p['x']}_{p['z']}"
            extra.append(node(fname, comps=[{"type": "Field", "fields": {
                "Crop": f"@Data/{crop}Data", "FieldCellPrefab": "@Prefabs/Island/FieldCell"}}]))
            fields["Field"] = f"{path}/Visual/{fname}"
        elif kind in ("merchant", "fisherman"):
            for crop in p["args"]:
                if crop not in crops:
                    raise IslandError(f"{d['file']}: merchant crop {crop} is not in the crop table")
            mname = f"{'Fisherman' if kind == 'fisherman' else 'Merchant'}_{p['x']}_{p['z']}"
            extra.append({"prefab": "Prefabs/Island/Merchant", "name": mname, "components": [
                {"type": "FishemanPNJ" if kind == "fisherman" else "Merchand", "fields": {
                                                "Crops": [f"@Data/{c}Data" for c in p["args"]],
                                                "CoinDropTemplate": "@Prefabs/Island/Coin",
                                                "SignPrefab": "@Prefabs/FieldSign",
                                                "Anim": f"{path}/Visual/{mname}/Model/Keeper"}}]})
            fields["Merchant"] = f"{path}/Visual/{mname}"
            if kind == "fisherman":
                # The island's fishing schools show once its fisherman is bought.
                fields["Fisheman"] = f"{path}/Visual/{mname}"
            merchant_refs.append(f"{path}/Visual/{mname}")
        elif kind == "tree":
            fruit = p["args"][0]
            if fruit not in crops or fruit not in FRUIT:
                raise IslandError(f"{d['file']}: tree fruit {fruit} is not a fruit of the crop table")
            tname = f"Tree_{p['x']}_{p['z']}"
            extra.append({"prefab": f"Prefabs/Island/{fruit}Tree", "name": tname,
                          "transform": {"position": [1, 0, 0.5]}})
            fields["Tree"] = f"{path}/Visual/{tname}"
            assets.append({"prefab": "Prefabs/Island/Flowers", "name": "Flowers", "transform": {"position": [-1.8, 0, -1.8]}})
        elif kind == "barn":
            bname = f"Barn_{p['x']}_{p['z']}"
            extra.append({"prefab": "Prefabs/Island/Barn", "name": bname, "transform": {"position": [0, 0, 0.6]},
                          "components": [{"type": "Barn", "fields": barn_prices(s)}] +
                          # The tutorial's barn: the first of the island's play.
                          ([{"type": "BarnTutoPatcher"}] if p["section"] == 0 else []),
                          "overrides": worker_overrides(d, parcels, p)})
            fields["Barn"] = f"{path}/Visual/{bname}"
        elif kind == "animal":
            beast = p["args"][0] if p["args"] else "Cow"
            if beast not in ANIMALS:
                raise IslandError(f"{d['file']}: unknown animal {beast}")
            if ANIMALS[beast][0] not in crops:
                raise IslandError(f"{d['file']}: the {beast}'s {ANIMALS[beast][0]} is not in the crop table")
            aname = f"{beast}_{p['x']}_{p['z']}"
            extra.append({"prefab": f"Prefabs/Island/{beast}", "name": aname,
                          "transform": {"position": [0.5, 0, 0.3], "rotation": [0, 35, 0]}})
            fields["Animal"] = f"{path}/Visual/{aname}"
            # A hive stands free: it never runs away.
            for side, (fx, fz, ry) in enumerate([] if beast == "Beehive" else
                                                [(0, 2.8, 0), (0, -2.8, 0), (2.8, 0, 90), (-2.8, 0, 90)]):
                assets.append({"prefab": "Prefabs/Island/Fence", "name": f"Fence{side}",
                               "transform": {"position": [fx, 0, fz], "rotation": [0, ry, 0]}})
        elif kind == "decoration":
            for k, (dx, dz) in enumerate([(-1.5, 1.2), (1.4, -1.0), (0.6, 1.8)]):
                prefab = ["Bush", "Rock", "Flowers"][(p["x"] + p["z"] + k) % 3]
                assets.append({"prefab": f"Prefabs/Island/{prefab}", "name": f"{prefab}{k}",
                               "transform": {"position": [dx, 0, dz]}})
            assets.append({"prefab": "Prefabs/Island/RestBench", "name": "RestBench",
                           "transform": {"position": [-0.6, 0, -1.9], "rotation": [0, 180, 0]}})
        elif kind == "bridge":
            visual.append({"prefab": "Prefabs/Island/Bridge", "name": "Bridge"})
            fields["IsBridge"] = True
            bridge_refs.append((p["z"], path))
            if (p["x"], p["z"]) in d["fishing"]:
                visual.append({"prefab": "Prefabs/MiniGames/FishingSpot", "name": "FishingSpot"})
        elif kind == "dock":
            extra.append({"prefab": "Prefabs/Island/Dock", "name": "Dock"})
            extra.append({"prefab": "Prefabs/Island/Boat", "name": "Boat", "transform": {"position": [3.6, 0, 0]}})
            fields["IsDock"] = True
            fields["Dock"] = f"{path}/Visual/Dock/Trigger"
        elif kind == "helper":
            # A special character (Prefabs/Island/<who>, tools/charactergen), facing the camera's side.
            who = p["args"][0]
            hname = f"{who}_{p['x']}_{p['z']}"
            extra.append({"prefab": f"Prefabs/Island/{who}", "name": hname,
                          "transform": {"position": [0, 0, 0.5], "rotation": [0, 180, 0]}})
            fields["SpecialPNJ"] = f"{path}/Visual/{hname}"
        elif kind == "spot":
            # A trial spot (the pet shop or the bike stand, tools/charactergen).
            what = p["args"][0]
            extra.append({"prefab": f"Prefabs/Island/{what}", "name": f"{what}_{p['x']}_{p['z']}",
                          "transform": {"position": [0, 0, 0.8]}})
        elif kind != "start":
            raise IslandError(f"{d['file']}: unknown parcel kind {kind}")
        if kind in ("start", "field") and not assets and (p["x"] * 7 + p["z"] * 3) % 4 == 0 and kind == "start":
            assets.append({"prefab": "Prefabs/Island/Bush", "name": "Bush", "transform": {"position": [2.2, 0, 2.2]}})
        visual.append(node("Assets", assets))
        # The producer stands on the parcel's visuals, shown once the parcel is bought.
        visual.extend(extra)
        locked_look = {"prefab": "Prefabs/Island/LockedBridge" if kind in ("bridge", "dock") else "Prefabs/Island/LockedGround",
                       "name": "LockedLook"}
        children = [
            node("Visual", visual),
            {"prefab": "Prefabs/Island/LockMarker", "name": "Lock"},
            node("Bound", [locked_look], layer="LockedParcel", comps=[box_collider((6, 3, 6), (0, 1.0, 0))]),
            islandtravel.minimap_cell(path),
        ]
        fields.update({
            "SectionIndex": p["section"],
            "IsLocked": not p["start"],
            "UnlockPrice": {"mantis": float(p["price"]), "exponent": 0},
            "VisualRoot": f"{path}/Visual",
            "GroundRoot": f"{path}/Visual/Ground" if kind not in ("bridge", "dock") else f"{path}/Visual",
            "AssetRooot": f"{path}/Visual/Assets",
            "LockedSprite": f"{path}/Lock",
            "Bound": f"{path}/Bound",
            "AmountToUnlockText": f"{path}/Lock/Canvas/Price",
            "Picto": f"{path}/Lock/Canvas/Picto",
            "ParcelDropTemplate": "@Prefabs/Island/ParcelIcon",
            "TrackingID": f"{sname}_{p['x']}_{p['z']}",
            # The farmer may come right up to a locked neighbour, close enough to pay into it.
            "Padding": [2.8, 2.8, 2.8, 2.8],
            "MiniMapCell": f"{path}/MiniMapCell",
        })
        obj = node(name, children, pos=(cx, 0, cz), comps=[{"type": "Parcel", "fields": fields}])
        section_children[p["section"]].append(obj)
        parcel_refs.append(path)

    for i in sorted_sections:
        s = d["sections"][i]
        section_objects.append(node(s["name"], section_children[i], comps=[{"type": "WorldSection", "fields": {
            "LeftMostX": GRID * s["columns"][0], "MinSectionIndex": i, "MaxSectionIndex": i}}]))
    order = [f"#{d['sections'][i]['name']}" for i in range(len(d["sections"]))]
    bridge_refs.sort()
    first_bridge_z = bridge_refs[0][0] if bridge_refs else 0
    bx = GRID * d["final"]["columns"][0] + 3 if d["final"] else 0
    start = next(p for p in parcels if p["start"] and p["kind"] == "start")
    world_fields = {
        "PlayerStartPos": [GRID * start["x"] + 3, 0, GRID * start["z"] + 3],
        "Parcels": parcel_refs,
        "Sections": [f"#{d['sections'][i]['name']}" for i in sorted_sections],
        "SectionsInGameplayOrder": order,
        "Merchants": merchant_refs,
        "FieldCellDryColor": rgba_list(d["soil"]["dry"]),
        "FieldCellWetColor": rgba_list(d["soil"]["wet"]),
        "_cropDataValues": d["crops"],
        "SectionFinal": "#SectionFinal",
        "ColorPreset": islandtravel.island_preset(d, PALETTE),
        "WorldColor": rgba_list(d.get("worldcolor", "#7BC74D")),
        "EconomyInflation": d["inflation"],
    }
    children = [{"prefab": "Prefabs/Island/Water", "name": "Water"}] + section_objects + [
        node("SectionFinal", islandtravel.final_section_children(len(bridge_refs)), pos=(bx, 0, GRID * first_bridge_z + 3),
             comps=islandtravel.final_section_components([r for _, r in bridge_refs])),
        islandtravel.skydome()]
    return node(d["id"], children, comps=[{"type": "World", "fields": world_fields}])


FIELD_CROPS = ("Wheat", "Corn", "Tomato", "Eggplant", "SugarCane", "Sunflower")
FRUIT = ("Apple", "Orange", "Peach", "Lemon")


def rgba(hex_colour):
    h = hex_colour.lstrip("#")
    r, g, b = (int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))
    return {"r": round(r, 4), "g": round(g, 4), "b": round(b, 4), "a": 1.0}


def rgba_list(hex_colour):
    c = rgba(hex_colour)
    return [c["r"], c["g"], c["b"], c["a"]]


def crop_asset(crop):
    """A product asset ("Data/<name>Data") for a product of the island's table."""
    name = crop["Name"]
    kind = 0 if name in FIELD_CROPS else 2 if name in FRUIT else 3 if "Fish" in name else 1
    colour = PALETTE.get(name, "#F7C531")
    doc = {"type": "CropData", "name": name + "Data", "CropType": kind, "cropName": name, "TrackingName": name,
           "Timers": [0.15, 0.15, 0.15], "DropAmount": {"Min": 1, "Max": 2}, "DropValue": crop["DropValue"],
           "DropGenericTime": crop["DropGenericTime"], "LevelExtraValue": crop["LevelExtraValue"],
           "DropSpriteScale": 1, "HasSpriteVersion": True, "UpgradeBarColor": rgba(colour)}
    if kind == 0:
        doc["Prefabs"] = [f"@Prefabs/Crops/{name}Sprout", f"@Prefabs/Crops/{name}Ripe"]
        doc["DestroyFX"] = f"@Prefabs/Crops/{name}HarvestFX"
    if f"{name}Drop" in drop_prefabs():
        doc["Drop"] = f"@Prefabs/Drops/{name}Drop"
    return doc


def small_prefabs():
    """The coin, the parcel icon and the sprite drop."""
    coin = node("Coin", [prim("Disc", "Cylinder", "Padlock", (0, 0.3, 0), (0.5, 0.06, 0.5), rot=(90, 0, 0))],
                comps=[{"type": "CoinDrop", "fields": {}}])
    icon = node("ParcelIcon", [prim("Tile", "Cube", "Grass", (0, 0.3, 0), (0.6, 0.15, 0.6))],
                comps=[{"type": "ParcelDrop", "fields": {}}])
    # A product's icon standing up toward the camera (the drop shows the product's own icon when it is
    # thrown), with a plus mark over its corner on bonus drops; the icon flies from its centre.
    plus = node("Plus", pos=(0.42, 0.42, -0.02), scale=(0.45, 0.45, 0.45), active=False,
                comps=[{"type": "SpriteRenderer", "fields": {"sprite": "@Sprites/UI/Plus", "billboard": True}}])
    visual = node("Visual", [plus], pos=(0, 0.5, 0), scale=(0.75, 0.75, 0.75),
                  comps=[{"type": "SpriteRenderer", "fields": {"sprite": "@Sprites/Icons/Wheat", "billboard": True}},
                         {"type": "CameraFacing", "fields": {}}])
    sprite_drop = node("SpriteDrop", [visual], comps=[{"type": "SpriteDrop", "fields": {
        "Sprite": "#Visual:SpriteRenderer", "BonusPlus": "#Visual/Plus", "CameraFacing": "#Visual:CameraFacing",
        "DropCenter": "#Visual"}}])
    return {"Coin": coin, "ParcelIcon": icon, "SpriteDrop": sprite_drop}


# ---------------------------------------------------------------------------------------------- 6. main


def write_json(path, doc, compact=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        if compact:
            json.dump(doc, f, separators=(",", ":"))
        else:
            json.dump(doc, f, indent=1)
        f.write("\n")


def write_locked_parcel_counts(path, counts):
    """Sets, in the world controller's prefab, each island's `LockedParcels` (the parcels the player buys
    there, read by the world pickers' percentages) and leaves the rest of the file as it stands."""
    if not counts or not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for island, count in counts.items():
        key = f'"ID": "{island}"'
        hits = [i for i, line in enumerate(lines) if key in line and '"LockedParcels":' in line]
        if len(hits) != 1:
            raise IslandError(f"{path}: no single world description line for {island}")
        lines[hits[0]] = re.sub(r'"LockedParcels": *-?\d+', f'"LockedParcels": {count}', lines[hits[0]])
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--resources", default=os.path.join(here, "..", "..", "resources"))
    ap.add_argument("islands", nargs="*", default=sorted(glob.glob(os.path.join(here, "islands", "Island*.txt"))))
    args = ap.parse_args(argv)
    res = args.resources
    try:
        for name, colour in PALETTE.items():
            write_json(os.path.join(res, "Materials", "Island", name + ".json"),
                       {"type": "Material", "name": name, "shader": "Lit", "color": colour})
        for name, doc in {**mesh_assets(), **islandtravel.meshes(box_mesh)}.items():
            write_json(os.path.join(res, "Meshes", "Island", name + ".json"), doc, compact=True)
        for name, doc in {**model_prefabs(), **small_prefabs(), **islandtravel.prefabs(prim, node, box_collider)}.items():
            write_json(os.path.join(res, "Prefabs", "Island", name + ".json"), doc)
        write_json(os.path.join(res, "Animators", "Merchant.json"), merchant_animator())
        write_json(os.path.join(res, "Animators", "Seaplane.json"), islandtravel.seaplane_animator())
        for name, doc in crop_prefabs().items():
            write_json(os.path.join(res, "Prefabs", "Crops", name + ".json"), doc)
        for name, doc in drop_prefabs().items():
            write_json(os.path.join(res, "Prefabs", "Drops", name + ".json"), doc)
        helpers = {"node": node, "prim": prim, "box_collider": box_collider, "rgba_list": rgba_list}
        for name, doc in fishing.prefabs(helpers).items():
            write_json(os.path.join(res, "Prefabs", "MiniGames", name + ".json"), doc)
        write_json(os.path.join(res, "Animators", "FishSchool.json"), fishing.school_animator())
        fishing.write_caustics(os.path.join(res, "Textures", "Caustics"))
        locked = {}
        for path in args.islands:
            d = read_description(path)
            write_json(os.path.join(res, "Worlds", d["id"] + ".json"), build_island(d))
            locked[d["id"]] = sum(1 for p in parcels_of(d) if not p["start"])
            for crop in d["crops"]:
                # A product that has no asset yet gets one; an existing asset is the farm's and stays.
                asset = os.path.join(res, "Data", crop["Name"] + "Data.json")
                if not os.path.exists(asset):
                    write_json(asset, crop_asset(crop))
        write_locked_parcel_counts(os.path.join(res, "Prefabs", "WorldController.json"), locked)
    except IslandError as e:
        print(f"islandgen: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
