"""The parts of an island template that travel uses, for tools/islandgen/islandgen.py.

  - the island's own keywords: `colour <Slot> #RRGGBB` (a slot of the island's colour preset, the rest keep
    the palette) and `worldcolor #RRGGBB` (the island's colour on the world buttons);
  - the mini-map tile of every parcel (layer "MiniMap", seen only by the map camera);
  - the final section's seaplane (with its propeller and its "Travel" flight), the trigger that frames the
    bridge, the mini-map arrow, the boat of a dock and the sky dome.

Sections:
  1. keywords and preset        3. the final section
  2. mini-map tiles             4. prefabs and the seaplane's animator
"""

import json

MINIMAP_LAYER = "MiniMap"
# The map camera looks down at this pitch; tiles are turned the same way so that they read as squares.
MAP_PITCH = 60
# The seaplane's flight: the moment the skip button shows and the end (seconds).
FLIGHT_SKIP_AT, FLIGHT_LENGTH = 0.8, 4.0

# ---------------------------------------------------------------------------------- 1. keywords and preset


def read_keyword(d, key, args):
    """Reads a keyword of this module into the description; False when the keyword is not one of them."""
    if key == "colour":
        d.setdefault("colours", {})[args[0]] = args[1]
        return True
    if key == "worldcolor":
        d["worldcolor"] = args[0]
        return True
    return False


def island_preset(d, palette):
    """The island's colour preset text: every palette slot, the island's own colours over the palette's."""
    colours = {**palette, **d.get("colours", {})}
    unknown = set(d.get("colours", {})) - set(palette)
    if unknown:
        raise ValueError(f"{d['file']}: unknown colour slots {sorted(unknown)}")
    preset = [{"Name": n, "ColorIndex": 0, "Color": c.upper() + "FF"} for n, c in colours.items()]
    return json.dumps(preset, separators=(",", ":"))


# ------------------------------------------------------------------------------------------ 2. mini-map tiles


def minimap_cell(path):
    """A parcel's tile on the map (`path`: the parcel's object path in the template): a background square,
    its border, an icon and the icons it may show."""
    def sprite(name, picture, pos, scale, colour=None, active=True, order=0):
        fields = {"sprite": f"@Sprites/{picture}", "sortingOrder": order}
        if colour:
            fields["color"] = colour
        o = {"name": name, "layer": MINIMAP_LAYER, "transform": {"position": list(pos), "scale": list(scale)},
             "components": [{"type": "SpriteRenderer", "fields": fields}]}
        if not active:
            o["active"] = False
        return o
    children = [
        sprite("Border", "UI/Tile", (0, 0, 0.02), (9.4, 9.4, 1), [0.2, 0.35, 0.15, 1], order=0),
        sprite("BG", "UI/Tile", (0, 0, 0), (8.6, 8.6, 1), [0.55, 0.78, 0.4, 1], order=1),
        sprite("Icon", "Icons/Wheat", (0, 0, -0.05), (2.5, 2.5, 1), order=2),
    ]
    cell = f"{path}/MiniMapCell"
    fields = {"IconSprite": f"{cell}/Icon:SpriteRenderer", "BGRenderer": f"{cell}/BG:SpriteRenderer",
              "BorderQuad": f"{cell}/Border", "Parcel": f"{path}:Parcel",
              "CoinSprite": "@Sprites/UI/Coin", "BoatSprite": "@Sprites/UI/Boat", "BarnSprite": "@Sprites/UI/Barn",
              "FishermanSprite": "@Sprites/Icons/SmallFish",
              "GroundColor": [0.55, 0.78, 0.4, 1], "BlinkColor": [1, 1, 1, 1]}
    return {"name": "MiniMapCell", "layer": MINIMAP_LAYER,
            "transform": {"position": [0, 0.5, 0], "rotation": [MAP_PITCH, 0, 0]},
            "components": [{"type": "MiniMapCell", "fields": fields}], "children": children}


# --------------------------------------------------------------------------------------- 3. the final section


def final_section_children(bridges):
    """The seaplane moored beside the last bridge parcel and the map arrow."""
    last = 6 * (bridges - 1)
    return [
        {"prefab": "Prefabs/Island/Seaplane", "name": "Seaplane",
         "transform": {"position": [6.5, 0, last], "rotation": [0, -90, 0]}},
        {"name": "MiniMapArrow", "layer": MINIMAP_LAYER, "active": False,
         "transform": {"position": [0, 1, last], "rotation": [MAP_PITCH, 0, 0], "scale": [6, 6, 1]},
         "components": [{"type": "SpriteRenderer", "fields": {"sprite": "@Sprites/UI/Arrow", "sortingOrder": 5}}]},
    ]


def final_section_components(bridge_paths):
    """The final section's trigger (a sphere over the whole bridge, its own object hears the farmer) and
    its component."""
    length = 6 * len(bridge_paths)
    return [{"type": "SectionFinal", "fields": {"LockedParcels": bridge_paths,
                                                "CameraTrigger": "#SectionFinal:SphereCollider",
                                                "Plane": "#SectionFinal/Seaplane:Hydravion",
                                                "MiniMapArrow": "#SectionFinal/MiniMapArrow"}},
            {"type": "SphereCollider", "fields": {"radius": length / 2 + 2, "center": [0, 0, length / 2 - 3],
                                                  "isTrigger": True}}]


def skydome():
    """Clouds on the horizon ahead of the camera (one mesh), hidden while the camera looks steeply down."""
    return {"name": "Skydome",
            "components": [{"type": "MeshFilter", "fields": {"sharedMesh": "@Meshes/Island/Skydome"}},
                           {"type": "MeshRenderer", "fields": {"sharedMaterial": "@Materials/Island/Vertex",
                                                               "castShadows": False}},
                           {"type": "Skydome", "fields": {"visibilityThreshold": -0.6}}]}


def meshes(box_mesh):
    """The sky dome's clouds: low boxes stacked into puffs, far ahead and high up."""
    boxes = []
    for cx, cy, cz, w in ((-90, 34, 175, 30), (-35, 40, 190, 40), (20, 32, 170, 34), (75, 42, 185, 44),
                          (130, 36, 178, 30)):
        boxes += [("Foam", (cx, cy, cz), (w, 6, 10), 0), ("Foam", (cx - w * 0.15, cy + 5, cz), (w * 0.5, 6, 9), 0),
                  ("Trim", (cx + w * 0.2, cy + 3, cz + 1), (w * 0.45, 5, 8), 0)]
    return {"Skydome": box_mesh(boxes)}


# --------------------------------------------------------------------------- 4. prefabs and the seaplane


def prefabs(prim, node, box_collider):
    """The seaplane and the boat, as prefab files: name -> document."""
    helix = node("Helix", [prim("BladeA", "Cube", "DarkWood", (0, 0, 0), (0.15, 2.2, 0.08)),
                           prim("BladeB", "Cube", "DarkWood", (0, 0, 0), (2.2, 0.15, 0.08))],
                 pos=(0, 1.6, 2.15), comps=[{"type": "Rotator", "fields": {"Speed": 5, "Axis": [0, 0, 1],
                                                                          "Base": "#Flight/Model/Helix"}}])
    model = node("Model", [
        prim("Fuselage", "Capsule", "Barn", (0, 1.6, 0), (1.1, 2.2, 1.1), rot=(90, 0, 0)),
        prim("Cockpit", "Sphere", "Water", (0, 2.05, 0.7), (0.8, 0.55, 0.9)),
        prim("Wing", "Cube", "Trim", (0, 2.2, 0.2), (6.5, 0.14, 1.2)),
        prim("Tail", "Cube", "Trim", (0, 2.1, -2.0), (2.2, 0.1, 0.7)),
        prim("Fin", "Cube", "Barn", (0, 2.6, -2.0), (0.1, 1.0, 0.7)),
        prim("Nose", "Cylinder", "Trim", (0, 1.6, 2.05), (0.35, 0.12, 0.35), rot=(90, 0, 0)),
        prim("FloatL", "Capsule", "Trim", (-1.5, 0.35, 0.2), (0.5, 1.8, 0.5), rot=(90, 0, 0)),
        prim("FloatR", "Capsule", "Trim", (1.5, 0.35, 0.2), (0.5, 1.8, 0.5), rot=(90, 0, 0)),
        prim("StrutL", "Cube", "DarkWood", (-1.2, 1.1, 0.2), (0.1, 1.3, 0.1), rot=(0, 0, -25)),
        prim("StrutR", "Cube", "DarkWood", (1.2, 1.1, 0.2), (0.1, 1.3, 0.1), rot=(0, 0, 25)),
        helix,
    ], pos=(0, -0.9, 0))
    trail = {"name": "Trail", "transform": {"position": [0, 0.5, -2.5], "rotation": [0, 180, 0]}, "components": [
        {"type": "ParticleSystem", "fields": {
            "playOnAwake": False, "looping": True, "duration": 1, "rateOverTime": 30, "startColor": [1, 1, 1, 0.8],
            "startSpeed": 2, "startSize": 0.5, "startLifetime": 0.8, "gravityModifier": 0, "shape": "Cone",
            "shapeAngle": 15, "shapeRadius": 0.3, "maxParticles": 60, "simulationSpace": "World"}}]}
    seaplane = node("Seaplane", [
        # The flight moves this part: the plane, its trail and the camera's seat behind it.
        node("Flight", [model, trail, node("CameraRoot", pos=(0, 6, -16), rot=(15, 0, 0))]),
        # The farmer touches the plane (its travel button shows while he does).
        node("Body", layer="Interaction", comps=[box_collider((4.5, 3, 8), (0, 1.2, 0), trigger=True)]),
    ], layer="Detection", comps=[
        box_collider((8, 4, 10), (0, 1.5, 0), trigger=True),
        {"type": "Animator", "fields": {"runtimeAnimatorController": "@Animators/Seaplane"}},
        {"type": "Hydravion", "fields": {"Helix": "#Flight/Model/Helix:Rotator", "Sprite": "@Sprites/UI/Plane",
                                         "HelixSpeedTraveling": 360, "HelixSpeedIdle": 40,
                                         "Plane": "#:Animator", "TravelFXs": ["#Flight/Trail:ParticleSystem"],
                                         "CameraRoot": "#Flight/CameraRoot"}}])
    smoke = {"name": "Smoke", "transform": {"position": [0, 1.2, -1.2], "rotation": [-90, 0, 0]}, "components": [
        {"type": "ParticleSystem", "fields": {
            "playOnAwake": False, "looping": True, "duration": 1, "rateOverTime": 25, "startColor": [0.9, 0.9, 0.9, 0.8],
            "startSpeed": 1.5, "startSize": 0.6, "startLifetime": 1.2, "gravityModifier": -0.05, "shape": "Cone",
            "shapeAngle": 10, "shapeRadius": 0.2, "maxParticles": 60, "simulationSpace": "World"}}]}
    boat = node("Boat", [
        prim("Hull", "Cube", "Barn", (0, -0.9, 0), (1.4, 0.6, 3.2)),
        prim("Deck", "Cube", "Wood", (0, -0.55, 0), (1.2, 0.1, 2.9)),
        prim("Funnel", "Cylinder", "Trim", (0, -0.1, -1.0), (0.35, 0.5, 0.35)),
        smoke,
    ], comps=[{"type": "Boat", "fields": {"Smoke": "#Smoke:ParticleSystem"}}])
    return {"Seaplane": seaplane, "Boat": boat}


def seaplane_animator():
    """The seaplane's controller: "Idle" (bobbing on the water) and "Travel" (the flight up and away, with
    the skip button's event during it and the completion at its end)."""
    return {"name": "Seaplane", "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
        {"name": "Idle", "length": 3, "loop": True,
         "motion": {"bob": {"path": "Flight/Model", "amplitude": 0.06, "frequency": 0.4},
                    "swing": {"path": "Flight/Model", "axis": [0, 0, 1], "angle": 2, "frequency": 0.3}}},
        # A quarter wave over the flight: up 14 and forward 60, nose raised on the way.
        {"name": "Travel", "length": FLIGHT_LENGTH, "loop": False,
         "motion": {"bob": [{"path": "Flight", "amplitude": 14, "frequency": 0.25 / FLIGHT_LENGTH},
                            {"path": "Flight", "axis": [0, 0, 1], "amplitude": 60, "frequency": 0.25 / FLIGHT_LENGTH}],
                    "swing": {"path": "Flight/Model", "axis": [1, 0, 0], "angle": -10, "frequency": 0.5 / FLIGHT_LENGTH}},
         "events": [{"time": FLIGHT_SKIP_AT / FLIGHT_LENGTH, "function": "EnableSkipButton"},
                    {"time": 0.999, "function": "OnTravelComplete"}]},
    ]}]}
