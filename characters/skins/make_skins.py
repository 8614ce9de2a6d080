#!/usr/bin/env python3
"""Writes the skin templates under resources/Skins/: the human animator, one prefab per skin and the
flat-colour materials they use. Run from the repository root; the output is committed."""
import json
import os

OUT = os.path.join("resources", "Skins")
MATERIALS = {}


def mat(hex_colour):
    name = "M_" + hex_colour.lstrip("#").upper()
    MATERIALS[name] = hex_colour
    return "@Skins/Materials/" + name


def mesh(name, primitive, colour, pos=(0, 0, 0), rot=(0, 0, 0), scale=(1, 1, 1), children=None, active=True, extra=None):
    obj = {
        "name": name,
        "transform": {"position": list(pos), "rotation": list(rot), "scale": list(scale)},
        "components": [
            {"type": "MeshFilter", "fields": {"primitive": primitive}},
            {"type": "MeshRenderer", "fields": {"sharedMaterial": mat(colour)}},
        ] + (extra or []),
    }
    if not active:
        obj["active"] = False
    if children:
        obj["children"] = children
    return obj


def empty(name, pos=(0, 0, 0), rot=(0, 0, 0), children=None, active=True, components=None):
    obj = {"name": name, "transform": {"position": list(pos), "rotation": list(rot)}}
    if not active:
        obj["active"] = False
    if components:
        obj["components"] = components
    if children:
        obj["children"] = children
    return obj


def rgba(hex_colour):
    h = hex_colour.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255.0, 4) for i in (0, 2, 4)] + [1.0]


def particles(colour, rate, speed, size, life, gravity=0.0, angle=20, looping=True, bursts=None, shape="Cone", radius=0.05):
    fields = {"playOnAwake": False, "looping": looping, "startColor": rgba(colour), "rateOverTime": rate,
              "startSpeed": speed, "startSize": size, "startLifetime": life, "gravityModifier": gravity,
              "shapeAngle": angle, "shapeRadius": radius, "shape": shape, "maxParticles": 200,
              "simulationSpace": "World", "duration": 1.0 if looping else 0.3}
    if bursts:
        fields["bursts"] = bursts
        fields["rateOverTime"] = 0
    return {"type": "ParticleSystem", "fields": fields}


def smooth_fx(path):
    return {"type": "SmoothFXActivation", "fields": {"Systems": ["#" + path]}}


def hat(style, c):
    if style == "straw":
        return [mesh("Brim", "Cylinder", c["hat"], (0, 0.17, 0), scale=(0.62, 0.02, 0.62)),
                mesh("Crown", "Cylinder", c["hat"], (0, 0.27, 0), scale=(0.34, 0.1, 0.34)),
                mesh("Band", "Cylinder", c["band"], (0, 0.21, 0), scale=(0.35, 0.03, 0.35))]
    if style == "cap":
        return [mesh("Cap", "Sphere", c["hat"], (0, 0.12, 0), scale=(0.45, 0.3, 0.45)),
                mesh("Visor", "Cube", c["hat"], (0, 0.1, 0.22), scale=(0.3, 0.03, 0.2))]
    if style == "cowboy":
        return [mesh("Brim", "Cylinder", c["hat"], (0, 0.17, 0), rot=(0, 0, 0), scale=(0.8, 0.02, 0.8)),
                mesh("Crown", "Cube", c["hat"], (0, 0.3, 0), scale=(0.32, 0.24, 0.36)),
                mesh("Band", "Cylinder", c["band"], (0, 0.21, 0), scale=(0.36, 0.03, 0.36))]
    if style == "chef":
        return [mesh("Band", "Cylinder", c["hat"], (0, 0.2, 0), scale=(0.4, 0.06, 0.4)),
                mesh("Puff", "Sphere", c["hat"], (0, 0.42, 0), scale=(0.5, 0.4, 0.5))]
    if style == "pirate":
        return [mesh("Bandana", "Sphere", c["hat"], (0, 0.1, -0.02), scale=(0.45, 0.28, 0.45)),
                mesh("Knot", "Sphere", c["hat"], (0, 0.05, -0.24), scale=(0.12, 0.12, 0.12)),
                mesh("EyePatch", "Cube", "#1E1E1E", (0.08, 0.0, 0.2), scale=(0.1, 0.08, 0.03))]
    if style == "helmet":
        return [mesh("Helmet", "Sphere", "#BFE4FF", (0, 0.02, 0), scale=(0.56, 0.56, 0.56)),
                mesh("Antenna", "Cylinder", "#D0D0D0", (0.12, 0.32, 0), scale=(0.02, 0.1, 0.02))]
    return [mesh("Hair", "Sphere", c["hat"], (0, 0.1, -0.03), scale=(0.44, 0.3, 0.44))]


def tools(c, prefix, colours, active_scythe=False):
    """The tools in the right hand: seed bag (two objects), watering can, scythe."""
    seed, can, blade, handle = colours
    return [
        mesh(prefix + "SeedBag", "Sphere", seed, (0, -0.14, 0.08), scale=(0.34, 0.38, 0.34), active=False),
        mesh(prefix + "SeedBagTie", "Cylinder", "#E8C14A", (0, 0.04, 0.05), scale=(0.1, 0.04, 0.1), active=False),
        mesh(prefix + "WateringCan", "Cube", can, (0, -0.12, 0.12), scale=(0.22, 0.22, 0.3), active=False,
             children=[mesh("Spout", "Cylinder", can, (0, 0.2, 0.8), rot=(60, 0, 0), scale=(0.25, 0.9, 0.25),
                            children=[empty("Water", (0, 1.1, 0), rot=(-90, 0, 0), components=[
                                particles("#3FA7D6", 40, 1.5, 0.22, 0.5, gravity=1.0, angle=10),
                                smooth_fx("Body/ArmR/HandR/" + prefix + "WateringCan/Spout/Water")])])]),
        mesh(prefix + "Scythe", "Cylinder", handle, (0, 0.0, 0.1), rot=(90, 0, 0), scale=(0.05, 0.55, 0.05),
             active=active_scythe,
             children=[mesh("Blade", "Cube", blade, (2.6, 0.9, 0), rot=(0, 0, 15), scale=(6.0, 0.15, 0.3))]),
    ]


def skin(skin_id, c, hat_style, body_shape="normal", worker=False):
    w = 0.64 if body_shape == "round" else 0.56
    player_sounds = {"type": "WorkerSoundController"} if worker else {"type": "PlayerSoundController"}
    hand_r = "Body/ArmR/HandR/"
    normal = tools(c, "", ("#E8D8A8", "#3CA0A8", "#D8D8D8", "#A8703C"))
    super_ = tools(c, "Super", ("#F7C531", "#F7C531", "#FFE27A", "#F4F1EA"))
    root = {
        "name": skin_id,
        "components": [
            {"type": "Animator", "fields": {"runtimeAnimatorController": "@Skins/Animators/Human"}},
            player_sounds,
            {"type": "HumanSoundBridge"},
            {"type": "FXTrigger"},
            {"type": "AnimatorCallingMethods"},
            {"type": "WateringCan", "fields": {"Droplet": "#" + hand_r + "WateringCan/Spout/Water",
                                               "Sys": "#" + hand_r + "WateringCan/Spout/Water:ParticleSystem"}},
            {"type": "SlashRotation", "fields": {"Sys": "#FX/Slash:ParticleSystem"}},
            {"type": "HumanSkin", "fields": {
                "ID": skin_id,
                "Animator": "#:Animator",
                "Bike": "#Bike",
                "BikeWheels": ["#Bike/WheelFront", "#Bike/WheelBack"],
                "BikeSpeed": "#BikeSpeed",
                "SMRenderer": "#Body/Torso:MeshRenderer",
                "Tools": [{"Objs": ["#" + hand_r + "SeedBag", "#" + hand_r + "SeedBagTie"]},
                          {"Objs": ["#" + hand_r + "WateringCan"]},
                          {"Objs": ["#" + hand_r + "Scythe"]}],
                "FX_Water": "#" + hand_r + "WateringCan/Spout/Water",
                "FX_Seed": "#" + hand_r + "SeedFX",
                "FX_Slash": ["#FX/Slash"],
                "WateringCanRoot": "#" + hand_r + "WateringCan",
                "FX_SuperFarmer": "#FX/SuperFarmer",
                "RodTip": "#" + hand_r + "FishingRod/RodTip",
                "FishingRod": "#" + hand_r + "FishingRod",
                "LeftHand": "#Body/ArmL/HandL",
                "NormalColor": rgba(c["shirt"]),
                "NormalFarmerModer": {"Sycthe": "#" + hand_r + "Scythe", "SeedBag": "#" + hand_r + "SeedBag",
                                      "WaterCan": "#" + hand_r + "WateringCan",
                                      "WaterFX": "#" + hand_r + "WateringCan/Spout/Water",
                                      "SeedFX": "#" + hand_r + "SeedFX"},
                "SuperFarmerMode": {"Sycthe": "#" + hand_r + "SuperScythe", "SeedBag": "#" + hand_r + "SuperSeedBag",
                                    "WaterCan": "#" + hand_r + "SuperWateringCan",
                                    "WaterFX": "#" + hand_r + "SuperWateringCan/Spout/Water",
                                    "SeedFX": "#" + hand_r + "SuperSeedFX"},
                "FXTrigger": "#:FXTrigger",
                "AnimatorCallingMethods": "#:AnimatorCallingMethods",
                "UseSuperFarmerColor": not worker,
                "SyntheWaypointIdle": "#SyntheWaypointIdle",
                "SyntheWaypointBase": "#SyntheWaypointBase",
                "WorkerBag": "#WorkerBag"}},
        ],
        "children": [
            empty("Body", (0, 1.0, 0), children=[
                mesh("Torso", "Capsule", c["shirt"], (0, 0, 0), scale=(w, 0.42, 0.42)),
                mesh("Belt", "Cylinder", c["pants"], (0, -0.3, 0), scale=(w * 0.98, 0.1, 0.41)),
                empty("Head", (0, 0.62, 0), children=[mesh("HeadMesh", "Sphere", c["skin"], scale=(0.42, 0.42, 0.42))] + hat(hat_style, c) + [
                    mesh("EyeL", "Sphere", "#1E1E1E", (-0.09, 0.04, 0.19), scale=(0.05, 0.06, 0.03)),
                    mesh("EyeR", "Sphere", "#1E1E1E", (0.09, 0.04, 0.19), scale=(0.05, 0.06, 0.03)),
                    mesh("Nose", "Sphere", c["skin_dark"], (0, -0.02, 0.21), scale=(0.07, 0.07, 0.07))]),
                empty("ArmL", (-w * 0.62, 0.3, 0), children=[
                    mesh("Sleeve", "Capsule", c["shirt"], (0, -0.28, 0), scale=(0.16, 0.3, 0.16)),
                    mesh("HandMesh", "Sphere", c["skin"], (0, -0.6, 0), scale=(0.13, 0.13, 0.13)),
                    empty("HandL", (0, -0.62, 0))]),
                empty("ArmR", (w * 0.62, 0.3, 0), children=[
                    mesh("Sleeve", "Capsule", c["shirt"], (0, -0.28, 0), scale=(0.16, 0.3, 0.16)),
                    mesh("HandMesh", "Sphere", c["skin"], (0, -0.6, 0), scale=(0.13, 0.13, 0.13)),
                    empty("HandR", (0, -0.62, 0), children=normal + [s for s in super_] + [
                        empty("SeedFX", (0, 0.1, 0.3), rot=(-30, 0, 0), components=[
                            particles("#A0704A", 30, 3.0, 0.1, 0.6, gravity=1.0, angle=35),
                            smooth_fx(hand_r + "SeedFX")]),
                        empty("SuperSeedFX", (0, 0.1, 0.3), rot=(-30, 0, 0), components=[
                            particles("#F7C531", 60, 4.0, 0.14, 0.7, gravity=1.0, angle=50),
                            smooth_fx(hand_r + "SuperSeedFX")]),
                        mesh("FishingRod", "Cylinder", "#A8703C", (0, 0.4, 0.3), rot=(40, 0, 0), scale=(0.03, 0.8, 0.03),
                             active=False, children=[empty("RodTip", (0, 1, 0))])])]),
            ]),
            empty("LegL", (-0.15, 0.62, 0), children=[
                mesh("Leg", "Capsule", c["pants"], (0, -0.3, 0), scale=(0.2, 0.31, 0.2)),
                mesh("Boot", "Cube", c["boots"], (0, -0.58, 0.05), scale=(0.2, 0.1, 0.3))]),
            empty("LegR", (0.15, 0.62, 0), children=[
                mesh("Leg", "Capsule", c["pants"], (0, -0.3, 0), scale=(0.2, 0.31, 0.2)),
                mesh("Boot", "Cube", c["boots"], (0, -0.58, 0.05), scale=(0.2, 0.1, 0.3))]),
            empty("Bike", active=False, children=[
                mesh("Frame", "Cube", c["bike"], (0, 0.45, 0), rot=(0, 0, 0), scale=(0.08, 0.08, 1.1)),
                mesh("Seat", "Cube", "#1E1E1E", (0, 0.6, -0.15), scale=(0.2, 0.06, 0.3)),
                mesh("Bars", "Cube", "#D0D0D0", (0, 0.9, 0.45), scale=(0.6, 0.05, 0.05)),
                mesh("WheelFront", "Cylinder", "#1E1E1E", (0, 0.3, 0.55), rot=(0, 0, 90), scale=(0.6, 0.04, 0.6)),
                mesh("WheelBack", "Cylinder", "#1E1E1E", (0, 0.3, -0.55), rot=(0, 0, 90), scale=(0.6, 0.04, 0.6))]),
            empty("BikeSpeed", active=False, children=[
                mesh("Line0", "Cube", "#FFFFFF", (-0.4, 0.8, -1.0), scale=(0.03, 0.03, 0.6)),
                mesh("Line1", "Cube", "#FFFFFF", (0.4, 1.1, -1.1), scale=(0.03, 0.03, 0.6)),
                mesh("Line2", "Cube", "#FFFFFF", (0.0, 1.4, -1.2), scale=(0.03, 0.03, 0.5))]),
            empty("FX", children=[
                empty("Slash", (0, 0.8, 0.7), active=False, components=[
                    particles("#FFFFFF", 0, 5.0, 0.18, 0.2, looping=False, angle=80,
                              bursts=[{"time": 0, "count": 14}])]),
                empty("SuperFarmer", (0, 0.2, 0), components=[
                    particles("#F7C531", 0, 4.0, 0.2, 1.0, looping=False, angle=70, shape="Sphere", radius=0.6,
                              bursts=[{"time": 0, "count": 60}])])]),
            mesh("WorkerBag", "Sphere", "#E8D8A8", (0, 1.0, -0.35), scale=(0.45, 0.5, 0.35), active=False),
            empty("SyntheWaypointIdle", (0.5, 0.1, -0.5)),
            empty("SyntheWaypointBase", (0.5, 0.1, 0.5)),
        ],
    }
    return root


def swing(path, angle, freq, phase=0, axis=None):
    m = {"path": path, "angle": angle, "frequency": freq}
    if phase:
        m["phase"] = phase
    if axis:
        m["axis"] = axis
    return m


def animator():
    walk = {"bob": {"path": "Body", "amplitude": 0.06, "frequency": 4, "bounce": True},
            "swing": [swing("LegL", 25, 2), swing("LegR", 25, 2, 180),
                      swing("Body/ArmL", 25, 2, 180), swing("Body/ArmR", 25, 2)]}
    run = {"bob": {"path": "Body", "amplitude": 0.12, "frequency": 4, "bounce": True},
           "swing": [swing("LegL", 50, 2), swing("LegR", 50, 2, 180),
                     swing("Body/ArmL", 45, 2, 180), swing("Body/ArmR", 45, 2)]}
    idle = {"bob": {"path": "Body", "amplitude": 0.02, "frequency": 0.6}}
    base = [
        {"name": "Blend Tree", "length": 0.5, "loop": True,
         "blend": {"parameter": "Speed", "motions": [{"threshold": 0, "motion": idle},
                                                     {"threshold": 2, "motion": walk},
                                                     {"threshold": 6, "motion": run}]},
         "events": [{"time": 0.0, "function": "FootStep"}, {"time": 0.5, "function": "FootStep"}]},
        {"name": "Worker_Idle", "length": 2, "motion": idle},
        {"name": "Shake", "length": 0.5, "motion": {
            "pose": [{"path": "Body/ArmL", "euler": [-150, 0, 0]}, {"path": "Body/ArmR", "euler": [-150, 0, 0]}],
            "bob": {"path": "Body", "amplitude": 0.08, "frequency": 4, "axis": [1, 0, 0]}}},
        {"name": "Fishing", "length": 1.5, "loop": False, "motion": {
            "pose": [{"path": "Body/ArmR", "euler": [-80, 0, 0]}, {"path": "Body/ArmL", "euler": [-60, 0, 0]}]},
         "events": [{"time": 0.1, "function": "StartFishing"}, {"time": 0.1, "function": "PlayStartFishing"}]},
        {"name": "Looking", "length": 2, "motion": {
            "pose": [{"path": "Body/Head", "euler": [-30, 0, 0]}],
            "turn": {"path": "Body/Head", "degreesPerSecond": 0},
            "bob": {"path": "Body", "amplitude": 0.02, "frequency": 0.5}}},
        {"name": "Strong", "length": 2.2, "loop": False, "motion": {
            "pose": [{"path": "Body/ArmL", "euler": [0, 0, -140]}, {"path": "Body/ArmR", "euler": [0, 0, 140]}],
            "scalePulse": {"path": "Body", "amplitude": 0.08, "frequency": 2}},
         "events": [{"time": 0.45, "function": "CallFunction", "string": "ChangeColor"}]},
        {"name": "Bike-Idle", "length": 0.5, "motion": {
            "pose": [{"path": "LegL", "euler": [-70, 0, 0]}, {"path": "LegR", "euler": [-70, 0, 0]},
                     {"path": "Body/ArmL", "euler": [-70, 0, 0]}, {"path": "Body/ArmR", "euler": [-70, 0, 0]},
                     {"path": "Body", "position": [0, -0.15, -0.1]}],
            "swing": [swing("LegL", 30, 2), swing("LegR", 30, 2, 180)]}},
        {"name": "IdleStand", "length": 2, "motion": idle},
        {"name": "IdleCar", "length": 2, "motion": {
            "pose": [{"path": "LegL", "euler": [-80, 0, 0]}, {"path": "LegR", "euler": [-80, 0, 0]}]}},
        {"name": "Store", "length": 0.8, "loop": False, "motion": {
            "pose": [{"path": "Body/ArmL", "euler": [-40, 0, -30]}]}},
    ]
    tools_layer = [
        {"name": "TopIdle", "length": 1, "motion": {}},
        {"name": "Seeding", "length": 0.8, "motion": {
            "swing": swing("Body/ArmR", 55, 1.25), "pose": [{"path": "Body/ArmL", "euler": [-20, 0, 0]}]},
         "events": [{"time": 0.5, "function": "TriggerFX"}, {"time": 0.5, "function": "Seeding"}]},
        {"name": "Irrigate", "length": 1, "motion": {
            "pose": [{"path": "Body/ArmR", "euler": [-65, 0, 0]}],
            "swing": swing("Body/ArmR", 10, 1, axis=[0, 0, 1])},
         "events": [{"time": 0.02, "function": "Active"}, {"time": 0.98, "function": "Desactive"}]},
        {"name": "Slashing", "length": 0.5, "speedParameter": "SlashingSpeed", "motion": {
            "pose": [{"path": "Body/ArmR", "euler": [-60, 0, 0]}],
            "swing": swing("Body/ArmR", 70, 2, axis=[0, 1, 0])},
         "events": [{"time": 0.25, "function": "Swing"}, {"time": 0.25, "function": "ReverseSlashRotation"},
                    {"time": 0.75, "function": "Swing"}, {"time": 0.75, "function": "ReverseSlashRotation"}]},
    ]
    return {
        "name": "Human",
        "parameters": [{"name": "Speed", "type": "float", "default": 0},
                       {"name": "Rotation", "type": "float", "default": 0},
                       {"name": "SlashingSpeed", "type": "float", "default": 1},
                       {"name": "JumpOff", "type": "trigger"}, {"name": "StopDance", "type": "trigger"},
                       {"name": "Duel", "type": "trigger"}, {"name": "Catch", "type": "trigger"}],
        "layers": [{"name": "Base Layer", "defaultState": "Blend Tree", "states": base},
                   {"name": "Tools", "weight": 0, "defaultState": "TopIdle", "states": tools_layer},
                   {"name": "ToolOverlay", "weight": 0, "states": [{"name": "Overlay", "length": 1, "motion": {}}]}],
    }


PALETTES = {
    "BasePlayer": ({"shirt": "#D9483B", "pants": "#3C6FB4", "skin": "#F2C29B", "skin_dark": "#E0A880",
                    "hat": "#E8C14A", "band": "#D9483B", "boots": "#6B4A30", "bike": "#D9483B"}, "straw", "normal", False),
    "BaseWorker": ({"shirt": "#5DA93A", "pants": "#8A5A34", "skin": "#D9A47A", "skin_dark": "#C48A60",
                    "hat": "#F08A24", "band": "#F08A24", "boots": "#4A3424", "bike": "#5DA93A"}, "cap", "normal", True),
    "Cowboy": ({"shirt": "#C77B3A", "pants": "#3D4F7A", "skin": "#E8B48A", "skin_dark": "#D09870",
                "hat": "#7A4A24", "band": "#2E2E2E", "boots": "#3A2414", "bike": "#7A4A24"}, "cowboy", "normal", False),
    "Chef": ({"shirt": "#F4F1EA", "pants": "#2E2E2E", "skin": "#F2C29B", "skin_dark": "#E0A880",
              "hat": "#FFFFFF", "band": "#FFFFFF", "boots": "#1E1E1E", "bike": "#F4F1EA"}, "chef", "round", False),
    "Pirate": ({"shirt": "#2E2E3E", "pants": "#7A3E9D", "skin": "#C98E64", "skin_dark": "#B07850",
                "hat": "#E53B2E", "band": "#E53B2E", "boots": "#1E1E1E", "bike": "#2E2E3E"}, "pirate", "normal", False),
    "Astronaut": ({"shirt": "#E8ECF0", "pants": "#C8D0D8", "skin": "#F2C29B", "skin_dark": "#E0A880",
                   "hat": "#BFE4FF", "band": "#3FA7D6", "boots": "#8890A0", "bike": "#3FA7D6"}, "helmet", "round", False),
}


def main():
    os.makedirs(os.path.join(OUT, "Materials"), exist_ok=True)
    os.makedirs(os.path.join(OUT, "Animators"), exist_ok=True)
    with open(os.path.join(OUT, "Animators", "Human.json"), "w") as f:
        json.dump(animator(), f, indent=1)
        f.write("\n")
    for skin_id, (colours, hat_style, shape, worker) in PALETTES.items():
        with open(os.path.join(OUT, skin_id + ".json"), "w") as f:
            json.dump(skin(skin_id, colours, hat_style, shape, worker), f, indent=1)
            f.write("\n")
    for name, colour in sorted(MATERIALS.items()):
        with open(os.path.join(OUT, "Materials", name + ".json"), "w") as f:
            json.dump({"shader": "Lit", "color": colour}, f)
            f.write("\n")


if __name__ == "__main__":
    main()
