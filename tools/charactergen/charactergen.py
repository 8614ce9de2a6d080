#!/usr/bin/env python3
"""Writes the models of the farm's companions and helpers from the engine's primitives.

    tools/charactergen/charactergen.py [--resources DIR]

Writes, under the resources folder:
  Materials/Characters/*.json    their colours;
  Animators/Pet.json             the pets: "Idle A" (a blend on "Speed": breathing, then trotting),
                                 "Idle B", "Idle C", "Jump", "Clicked", "Spin/Splash";
  Animators/Owl.json             the owl: "Swim/Fly" (flapping) and "Idle C" (standing, looking about);
  Animators/Helper.json          the special characters: "Idle" and "Happy";
  Animators/TrialPriceButton.json  the offer popups' breathing price button;
  Prefabs/Pets/{Cat,Dog,Parrot}.json, Prefabs/Owl.json;
  Prefabs/Island/{Cowboy,TreeKeeper,BarnKeeper,SuperMerchant}.json   the special characters;
  Prefabs/Island/{PetsSpot,BikeSpot}.json                            the trial spots (the pet shop and the bike stand);
  Prefabs/{PopupPetsSpot,BikeTrialPopup}.json                        their offer popups (the shop's cards,
                                                                     tools/uiart/shopprefab.py).

Standard library and the shop generator only. The game never runs this: its output is committed.

Sections:
  1. helpers        3. the owl            5. the trial spots
  2. the pets       4. the helpers        6. the popups, main
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "uiart"))
from shopprefab import shop_card  # noqa: E402  (the shop's offer cards, reused by the trial popups)

# ---------------------------------------------------------------------------------------------- 1. helpers

PALETTE = {
    "CatFur": "#F0A040", "CatStripe": "#C86A1E", "CatBelly": "#FBE3C0",
    "DogFur": "#B07A48", "DogEar": "#6E4526", "DogBelly": "#EED8B8",
    "ParrotGreen": "#3DB54A", "ParrotRed": "#E03A2F", "ParrotBlue": "#2E7FD6", "Beak": "#F2C230",
    "OwlBrown": "#8A6240", "OwlBelly": "#E8D2A8", "OwlFace": "#F3E6C8", "OwlDark": "#4A3322",
    "Eye": "#1E1A18", "EyeWhite": "#FFFFFF", "Nose": "#3A2A22",
    "Skin": "#F2C59B", "Denim": "#3E67A8", "CowboyShirt": "#C7412F", "Leather": "#7A4E2A",
    "LeafGreen": "#4E9A34", "Bark": "#6B4A2E", "Straw": "#E8C75A", "Purple": "#7B4BB3", "Gold": "#F4C430",
    "White": "#F5F2EA", "StandWood": "#A87A4C", "StandRoof": "#D8553A", "Cushion": "#E77BA2",
    "Metal": "#9AA4AE", "Tyre": "#2A2A2A", "BikeRed": "#D63A2E",
}


def mat(name):
    return "@Materials/Characters/" + name


def prim(name, shape, material, pos=(0, 0, 0), scale=(1, 1, 1), rot=None):
    t = {"position": list(pos), "scale": list(scale)}
    if rot:
        t["rotation"] = list(rot)
    return {"name": name, "transform": t, "components": [
        {"type": "MeshFilter", "fields": {"primitive": shape}},
        {"type": "MeshRenderer", "fields": {"sharedMaterial": mat(material)}}]}


def node(name, children=None, pos=None, comps=None, active=None, layer=None, scale=None, rot=None):
    o = {"name": name}
    if active is not None:
        o["active"] = active
    if layer is not None:
        o["layer"] = layer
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


def box_collider(size, center=(0, 0, 0), trigger=False):
    return {"type": "BoxCollider", "fields": {"size": list(size), "center": list(center), "isTrigger": trigger}}


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                                "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def fill():
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}}


def text(size, colour=(0.29, 0.2, 0.12, 1), bold=True):
    f = {"fontSize": size, "color": list(colour), "alignment": "MiddleCenter", "raycastTarget": False}
    if bold:
        f["fontStyle"] = "Bold"
    return {"type": "Text", "fields": f}


# ------------------------------------------------------------------------------------------------- 2. pets


def pet_animator():
    legs = [{"path": f"Body/Leg{i}", "angle": 35, "frequency": 3, "phase": 180 * (i % 2)} for i in range(4)]
    return {"name": "Pet", "parameters": [{"name": "Speed", "type": "float", "default": 0},
                                          {"name": "Height", "type": "float", "default": 0}],
            "layers": [{"name": "Base Layer", "defaultState": "Idle A", "states": [
                {"name": "Idle A", "length": 1, "loop": True, "blend": {"parameter": "Speed", "motions": [
                    {"threshold": 0, "motion": {"scalePulse": {"path": "Body", "amplitude": 0.03, "frequency": 0.6},
                                                "swing": {"path": "Body/Tail", "axis": [0, 1, 0], "angle": 20,
                                                          "frequency": 0.8}}},
                    {"threshold": 3, "motion": {"bob": {"path": "Body", "amplitude": 0.08, "frequency": 3,
                                                        "bounce": True},
                                                "swing": legs + [{"path": "Body/Tail", "axis": [0, 1, 0],
                                                                  "angle": 30, "frequency": 3}]}}]}},
                {"name": "Idle B", "length": 1.2, "loop": False,
                 "motion": {"swing": {"path": "Body/Head", "axis": [0, 1, 0], "angle": 35, "frequency": 0.8}}},
                {"name": "Idle C", "length": 1.2, "loop": False,
                 "motion": {"swing": {"path": "Body/Head", "axis": [1, 0, 0], "angle": 20, "frequency": 1.6}}},
                {"name": "Jump", "length": 0.417, "loop": False,
                 "motion": {"bob": {"path": "Body", "amplitude": 0.5, "frequency": 1.2, "bounce": True}}},
                {"name": "Clicked", "length": 0.417, "loop": False,
                 "motion": {"swing": {"path": "Body", "axis": [0, 0, 1], "angle": 15, "frequency": 2.4}}},
                {"name": "Spin/Splash", "length": 0.834, "loop": True,
                 "motion": {"turn": {"path": "Body", "degreesPerSecond": 430},
                            "bob": {"path": "Body", "amplitude": 0.25, "frequency": 1.2, "bounce": True}}},
            ]}]}


def eyes(z, y, dx, size=0.07):
    return [prim("EyeL", "Sphere", "Eye", (dx, y, z), (size, size, size)),
            prim("EyeR", "Sphere", "Eye", (-dx, y, z), (size, size, size))]


def walking_pet(name, fur, dark, belly, body, head, ear_shape, bonus_key):
    bw, bh, bl, by = body
    legs = [prim(f"Leg{i}", "Cube", fur, (sx * bw * 0.32, -by * 0.55, sz * bl * 0.32), (0.1, by * 0.9, 0.1))
            for i, (sx, sz) in enumerate([(-1, 1), (1, -1), (1, 1), (-1, -1)])]
    hs = head
    hz = bl * 0.55
    ears = ([prim("EarL", "Cube", dark, (hs * 0.3, hs * 0.55, 0), (0.08, 0.16, 0.08), rot=(0, 0, -15)),
             prim("EarR", "Cube", dark, (-hs * 0.3, hs * 0.55, 0), (0.08, 0.16, 0.08), rot=(0, 0, 15))]
            if ear_shape == "pointed" else
            [prim("EarL", "Cube", dark, (hs * 0.55, hs * 0.05, -0.02), (0.06, 0.26, 0.14), rot=(0, 0, 12)),
             prim("EarR", "Cube", dark, (-hs * 0.55, hs * 0.05, -0.02), (0.06, 0.26, 0.14), rot=(0, 0, -12))])
    head_node = node("Head", [
        prim("Skull", "Sphere", fur, (0, 0, 0), (hs, hs * 0.9, hs)),
        prim("Muzzle", "Sphere", belly, (0, -hs * 0.12, hs * 0.42), (hs * 0.5, hs * 0.35, hs * 0.35)),
        prim("Nose", "Sphere", "Nose", (0, -hs * 0.02, hs * 0.6), (0.07, 0.05, 0.05)),
        *eyes(hs * 0.42, hs * 0.15, hs * 0.2),
        *ears,
    ], pos=(0, by * 0.5 + hs * 0.25, hz))
    tail = node("Tail", [prim("Tip", "Capsule", dark, (0, 0.1, -0.15), (0.08, 0.2, 0.08), rot=(-50, 0, 0))],
                pos=(0, by * 0.25, -bl * 0.5))
    body_node = node("Body", [
        prim("Trunk", "Capsule", fur, (0, 0, 0), (bw, bl * 0.5, bh), rot=(90, 0, 0)),
        prim("Belly", "Capsule", belly, (0, -bh * 0.18, 0.02), (bw * 0.8, bl * 0.4, bh * 0.7), rot=(90, 0, 0)),
        prim("Stripe", "Cube", dark, (0, bh * 0.45, 0), (bw * 0.7, 0.03, bl * 0.25)),
        head_node, tail, *legs,
    ], pos=(0, by, 0))
    visual = node("Visual", [body_node], comps=[
        {"type": "Animator", "fields": {"runtimeAnimatorController": "@Animators/Pet"}}])
    return node(name, [visual], comps=[
        {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False, "constraints": 80}},
        {"type": "WalkingPet", "fields": {"ID": name, "Rigidbody": "#:Rigidbody", "VisualRoot": "#Visual",
                                          "Animator": "#Visual:Animator", "BonusTextLocID": bonus_key}}])


def parrot():
    body = node("Body", [
        prim("Trunk", "Sphere", "ParrotGreen", (0, 0, 0), (0.26, 0.34, 0.26)),
        prim("Breast", "Sphere", "ParrotRed", (0, -0.02, 0.07), (0.2, 0.24, 0.16)),
        node("Head", [prim("Skull", "Sphere", "ParrotRed", (0, 0, 0), (0.22, 0.22, 0.22)),
                      prim("Beak", "Cube", "Beak", (0, -0.03, 0.13), (0.07, 0.08, 0.1), rot=(25, 0, 0)),
                      *eyes(0.09, 0.03, 0.07, 0.04)], pos=(0, 0.22, 0.04)),
        node("Tail", [prim("Feathers", "Cube", "ParrotBlue", (0, -0.12, -0.12), (0.1, 0.04, 0.3), rot=(-35, 0, 0))],
             pos=(0, -0.05, -0.08)),
        node("Leg0", [prim("Claw", "Cube", "Beak", (0, -0.2, 0), (0.04, 0.12, 0.04))], pos=(0.05, 0, 0)),
        node("Leg1", [prim("Claw", "Cube", "Beak", (0, -0.2, 0), (0.04, 0.12, 0.04))], pos=(-0.05, 0, 0)),
        node("Leg2"), node("Leg3"),
        node("WingL", [prim("Wing", "Cube", "ParrotBlue", (0.12, 0, -0.02), (0.24, 0.04, 0.18))], pos=(0.1, 0.05, 0)),
        node("WingR", [prim("Wing", "Cube", "ParrotBlue", (-0.12, 0, -0.02), (0.24, 0.04, 0.18))], pos=(-0.1, 0.05, 0)),
    ], pos=(0, 0.3, 0))
    visual = node("Visual", [body], comps=[{"type": "Animator", "fields": {"runtimeAnimatorController": "@Animators/Pet"}}])
    return node("Parrot", [visual], comps=[
        {"type": "SphereCollider", "fields": {"radius": 0.25, "center": [0, 0.3, 0], "isTrigger": True}},
        {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False, "constraints": 80}},
        {"type": "FlyingPet", "fields": {"ID": "Parrot", "Rigidbody": "#:Rigidbody", "VisualRoot": "#Visual",
                                         "Animator": "#Visual:Animator", "MainCollider": "#:SphereCollider",
                                         "BonusTextLocID": "ParrotBonusMsg"}}])


def pets():
    return {
        "Cat": walking_pet("Cat", "CatFur", "CatStripe", "CatBelly", (0.34, 0.3, 0.7, 0.32), 0.34, "pointed",
                           "CatBonusText"),
        "Dog": walking_pet("Dog", "DogFur", "DogEar", "DogBelly", (0.42, 0.38, 0.85, 0.42), 0.4, "floppy",
                           "DogBonusText"),
        "Parrot": parrot(),
    }


# -------------------------------------------------------------------------------------------------- 3. owl


def owl_animator():
    flap = [{"path": "Model/WingL", "axis": [0, 0, 1], "angle": 55, "frequency": 2.5},
            {"path": "Model/WingR", "axis": [0, 0, 1], "angle": 55, "frequency": 2.5, "phase": 180}]
    return {"name": "Owl", "layers": [{"name": "Base Layer", "defaultState": "Swim/Fly", "states": [
        {"name": "Swim/Fly", "length": 0.4, "loop": True,
         "motion": {"swing": flap, "bob": {"path": "Model", "amplitude": 0.12, "frequency": 2.5}}},
        {"name": "Idle C", "length": 3, "loop": True,
         "motion": {"swing": {"path": "Model/Head", "axis": [0, 1, 0], "angle": 30, "frequency": 0.33},
                    "scalePulse": {"path": "Model/Body", "amplitude": 0.03, "frequency": 0.5}}},
    ]}]}


def owl():
    head = node("Head", [
        prim("Skull", "Sphere", "OwlBrown", (0, 0, 0), (0.62, 0.55, 0.58)),
        prim("Face", "Sphere", "OwlFace", (0, -0.02, 0.2), (0.5, 0.42, 0.25)),
        prim("EyeWhiteL", "Sphere", "EyeWhite", (0.12, 0.03, 0.3), (0.17, 0.17, 0.08)),
        prim("EyeWhiteR", "Sphere", "EyeWhite", (-0.12, 0.03, 0.3), (0.17, 0.17, 0.08)),
        prim("EyeL", "Sphere", "Eye", (0.12, 0.03, 0.34), (0.09, 0.09, 0.05)),
        prim("EyeR", "Sphere", "Eye", (-0.12, 0.03, 0.34), (0.09, 0.09, 0.05)),
        prim("Beak", "Cube", "Beak", (0, -0.08, 0.33), (0.07, 0.1, 0.07), rot=(20, 0, 0)),
        prim("TuftL", "Cube", "OwlDark", (0.2, 0.28, 0), (0.08, 0.2, 0.08), rot=(0, 0, -20)),
        prim("TuftR", "Cube", "OwlDark", (-0.2, 0.28, 0), (0.08, 0.2, 0.08), rot=(0, 0, 20)),
    ], pos=(0, 1.05, 0))
    body = node("Body", [
        prim("Trunk", "Sphere", "OwlBrown", (0, 0, 0), (0.7, 0.85, 0.6)),
        prim("Belly", "Sphere", "OwlBelly", (0, -0.05, 0.15), (0.5, 0.65, 0.35)),
    ], pos=(0, 0.55, 0))
    model = node("Model", [
        body, head,
        node("WingL", [prim("Wing", "Cube", "OwlDark", (0.3, -0.15, 0), (0.6, 0.08, 0.42))], pos=(0.3, 0.7, -0.02)),
        node("WingR", [prim("Wing", "Cube", "OwlDark", (-0.3, -0.15, 0), (0.6, 0.08, 0.42))], pos=(-0.3, 0.7, -0.02)),
        prim("FootL", "Cube", "Beak", (0.12, 0.05, 0.08), (0.12, 0.08, 0.18)),
        prim("FootR", "Cube", "Beak", (-0.12, 0.05, 0.08), (0.12, 0.08, 0.18)),
    ])
    dust = node("Dust", rot=(-90, 0, 0), active=True, comps=[
        {"type": "ParticleSystem", "fields": {
            "playOnAwake": False, "looping": False, "duration": 0.1, "rateOverTime": 0,
            "bursts": [{"time": 0, "count": 12}], "startColor": [0.85, 0.78, 0.62, 0.8], "startSpeed": 2.0,
            "startSize": 0.35, "startLifetime": 0.6, "gravityModifier": 0.2, "shape": "Cone",
            "shapeAngle": 80, "shapeRadius": 0.4, "maxParticles": 12, "simulationSpace": "World"}}])
    return node("Owl", [model, dust], comps=[
        {"type": "Animator", "fields": {"runtimeAnimatorController": "@Animators/Owl"}},
        {"type": "KaeporaGaebora", "fields": {"_animator": "#:Animator", "DustFX": "#Dust:ParticleSystem",
                                              "Rig": "#Model"}}])


# ---------------------------------------------------------------------------------------------- 4. helpers


def helper_animator():
    return {"name": "Helper", "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
        {"name": "Idle", "length": 2, "loop": True,
         "motion": {"scalePulse": {"path": "Figure/Body", "amplitude": 0.03, "frequency": 0.5},
                    "bob": {"path": "Figure", "amplitude": 0.02, "frequency": 0.5}}},
        {"name": "Happy", "length": 1, "loop": True,
         "motion": {"bob": {"path": "Figure", "amplitude": 0.35, "frequency": 1.5, "bounce": True},
                    "swing": [{"path": "Figure", "axis": [0, 0, 1], "angle": 12, "frequency": 1.5},
                              {"path": "Figure/ArmL", "axis": [0, 0, 1], "angle": 60, "frequency": 3},
                              {"path": "Figure/ArmR", "axis": [0, 0, 1], "angle": 60, "frequency": 3, "phase": 180}]}},
    ]}]}


def figure(shirt, legs, hat):
    return node("Figure", [
        prim("Legs", "Capsule", legs, (0, 0.6, 0), (0.55, 0.6, 0.45)),
        prim("Body", "Capsule", shirt, (0, 1.3, 0), (0.72, 0.55, 0.55)),
        node("ArmL", [prim("Arm", "Capsule", shirt, (0, -0.3, 0), (0.2, 0.35, 0.2))], pos=(0.45, 1.55, 0)),
        node("ArmR", [prim("Arm", "Capsule", shirt, (0, -0.3, 0), (0.2, 0.35, 0.2))], pos=(-0.45, 1.55, 0)),
        prim("Head", "Sphere", "Skin", (0, 2.0, 0), (0.55, 0.55, 0.55)),
        prim("EyeL", "Sphere", "Eye", (0.1, 2.05, 0.25), (0.07, 0.07, 0.05)),
        prim("EyeR", "Sphere", "Eye", (-0.1, 2.05, 0.25), (0.07, 0.07, 0.05)),
        *hat,
    ])


HELPERS = {
    # name: (component, placement, caption, shirt, legs, hat parts, props)
    "Cowboy": ("CowboyPNJ", "CowboyPNJ", "ITendAllYourAnimals", "CowboyShirt", "Denim", [
        prim("Brim", "Cylinder", "Leather", (0, 2.27, 0), (0.95, 0.03, 0.95)),
        prim("Crown", "Cylinder", "Leather", (0, 2.42, 0), (0.5, 0.16, 0.5))],
        [prim("Lasso", "Cylinder", "Straw", (0.65, 1.1, 0.15), (0.45, 0.03, 0.45), rot=(70, 0, 0))]),
    "TreeKeeper": ("TreePNJ", "TreePNJ", "IPickAllYourFruits", "LeafGreen", "Bark", [
        prim("Leaves", "Sphere", "LeafGreen", (0, 2.35, 0), (0.75, 0.4, 0.75)),
        prim("Apple", "Sphere", "CowboyShirt", (0.18, 2.55, 0.12), (0.16, 0.16, 0.16))],
        [prim("Basket", "Cylinder", "Straw", (0.6, 0.9, 0.25), (0.4, 0.2, 0.4))]),
    "BarnKeeper": ("BarnPNJ", "BarnPNJ", "ICollectAllYourBarns", "White", "Denim", [
        prim("Brim", "Cylinder", "Straw", (0, 2.27, 0), (1.0, 0.03, 1.0)),
        prim("Crown", "Cylinder", "Straw", (0, 2.38, 0), (0.5, 0.12, 0.5))],
        [prim("Sack", "Sphere", "Straw", (0.65, 0.45, 0.2), (0.45, 0.55, 0.45))]),
    "SuperMerchant": ("SuperMerchandPNJ", "SuperMerchandPNJ", "IBuyAllYourInventory", "Purple", "Purple", [
        prim("Brim", "Cylinder", "Eye", (0, 2.27, 0), (0.7, 0.03, 0.7)),
        prim("Crown", "Cylinder", "Eye", (0, 2.5, 0), (0.45, 0.25, 0.45)),
        prim("Band", "Cylinder", "Gold", (0, 2.33, 0), (0.47, 0.04, 0.47))],
        [prim("Coins", "Cylinder", "Gold", (0.65, 0.25, 0.2), (0.45, 0.25, 0.45)),
         prim("Coin", "Cylinder", "Gold", (0.6, 0.55, 0.2), (0.3, 0.03, 0.3))]),
}


def helpers():
    out = {}
    for name, (kind, placement, caption, shirt, legs, hat, props) in HELPERS.items():
        out[name] = node(name, [
            node("Keeper", [figure(shirt, legs, hat)], comps=[
                {"type": "Animator", "fields": {"runtimeAnimatorController": "@Animators/Helper"}}]),
            *props,
            prim("Mat", "Cylinder", "StandWood", (0, 0.02, 0), (1.6, 0.02, 1.6)),
            # The farmer's touch (the bubble) on "Interaction".
            node("TouchZone", layer="Interaction", comps=[box_collider((2.2, 2.0, 2.2), (0, 1.0, 0), True)]),
        ], layer="Detection", comps=[
            box_collider((2.4, 2.4, 2.4), (0, 1.2, 0), True),
            {"type": kind, "fields": {"RVPlacement": placement, "DefaultCaption": caption,
                                      "Animator": "#Keeper:Animator", "RVPicto": "@Sprites/UI/Coin"}}])
    return out


# ------------------------------------------------------------------------------------------ 5. trial spots


def display_pet(name, pos, yaw):
    return {"prefab": f"Prefabs/Pets/{name}", "name": name, "transform": {"position": list(pos), "rotation": [0, yaw, 0]}}


def spots():
    stand = node("Stand", [
        prim("Floor", "Cube", "StandWood", (0, 0.08, 0), (3.6, 0.16, 2.4)),
        prim("PostL", "Cube", "StandWood", (-1.7, 1.3, 1.0), (0.15, 2.6, 0.15)),
        prim("PostR", "Cube", "StandWood", (1.7, 1.3, 1.0), (0.15, 2.6, 0.15)),
        prim("Roof", "Cube", "StandRoof", (0, 2.65, 0.6), (3.8, 0.12, 1.4), rot=(-12, 0, 0)),
        prim("CushionL", "Cylinder", "Cushion", (-0.8, 0.22, 0.2), (0.9, 0.08, 0.9)),
        prim("CushionR", "Cylinder", "Cushion", (0.8, 0.22, 0.2), (0.9, 0.08, 0.9)),
    ])
    pets_spot = node("PetsSpot", [
        stand,
        display_pet("Cat", (-0.8, 0.26, 0.2), 180),
        display_pet("Dog", (0.8, 0.26, 0.2), 180),
        node("Dock", pos=(0, 0.5, 0)),
        node("Zone", layer="Interaction", pos=(0, 0, -1.8), comps=[box_collider((2.6, 1.0, 1.4), (0, 0.5, 0), True)],
             children=[prim("Mat", "Cube", "Cushion", (0, 0.02, 0), (2.4, 0.04, 1.2))]),
    ], comps=[{"type": "PetsSpot", "fields": {"DockingPoint": "#Dock", "Root": "#Stand",
                                              "PopupTemplate": "@Prefabs/PopupPetsSpot",
                                              "Choices": ["#Cat:WalkingPet", "#Dog:WalkingPet"]}}])
    wheel = lambda n, z: node(n, [prim("Tyre", "Cylinder", "Tyre", (0, 0, 0), (0.8, 0.06, 0.8), rot=(0, 0, 90)),
                                  prim("Hub", "Cylinder", "Metal", (0, 0, 0), (0.2, 0.08, 0.2), rot=(0, 0, 90))],
                              pos=(0, 0.42, z))
    bike = node("Bike", [
        wheel("Front", 0.6), wheel("Back", -0.6),
        prim("Frame", "Cube", "BikeRed", (0, 0.75, 0), (0.08, 0.08, 1.2), rot=(-10, 0, 0)),
        prim("Down", "Cube", "BikeRed", (0, 0.6, 0.25), (0.08, 0.5, 0.08), rot=(30, 0, 0)),
        prim("Seat", "Cube", "Eye", (0, 1.0, -0.35), (0.18, 0.06, 0.3)),
        prim("Bar", "Cube", "Metal", (0, 1.1, 0.55), (0.6, 0.05, 0.05)),
        prim("Sign", "Cube", "StandRoof", (-1.2, 1.1, 0), (0.1, 0.7, 1.0)),
        prim("SignPost", "Cube", "StandWood", (-1.2, 0.4, 0), (0.1, 0.8, 0.1)),
        prim("Floor", "Cube", "StandWood", (0, 0.04, 0), (2.8, 0.08, 2.0)),
    ], rot=(0, 90, 0))
    bike_spot = node("BikeSpot", [
        bike,
        node("Dock", pos=(0, 0.5, 0)),
        node("Zone", layer="Interaction", pos=(0, 0, -1.6), comps=[box_collider((2.4, 1.0, 1.2), (0, 0.5, 0), True)],
             children=[prim("Mat", "Cube", "BikeRed", (0, 0.02, 0), (2.2, 0.04, 1.0))]),
    ], comps=[{"type": "BikeSpot", "fields": {"DockingPoint": "#Dock", "Root": "#Bike",
                                              "PopupTemplate": "@Prefabs/BikeTrialPopup"}}])
    return {"PetsSpot": pets_spot, "BikeSpot": bike_spot}


# ------------------------------------------------------------------------------------------ 6. popups, main


def button(name, pos, size, colour, label, label_size=44):
    return node(name, [node("Label", comps=[fill(), text(label_size, (1, 1, 1, 1))],
                            children=None)], comps=[
        rect(pos, size),
        {"type": "Image", "fields": {"color": list(colour), "raycastTarget": True, "sprite": "@Sprites/UI/RoundButton",
                                     "type": "Sliced"}},
        {"type": "CustomButton", "fields": {"ButtonImage": f"#Window/{name}:Image",
                                            "LabelText": f"#Window/{name}/Label:Text",
                                            "ButtonTextActiveColor": [1, 1, 1, 1]}}])


def price_button_animator():
    """The offer card's price button while the first free trial is offered: it breathes to draw the eye."""
    return {"name": "TrialPriceButton", "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
        {"name": "Idle", "length": 1.2, "loop": True, "motion": {
            "scalePulse": {"path": "", "amplitude": 0.08, "frequency": 1 / 1.2}}}]}]}


def offer_card(path, pos, product, title, picture):
    """One of the shop's offer cards (tools/uiart/shopprefab.py), placed in the popup's window, its price
    button animated."""
    card = shop_card(path, path.split("/")[-1], False, product, None, title, picture)
    card["components"] = [c for c in card["components"] if c["type"] != "LayoutElement"]
    card["components"][0] = rect(pos, (420, 260))
    for child in card["children"]:
        if child["name"] == "Price":
            child["components"].append({"type": "Animator", "fields": {
                "runtimeAnimatorController": "@Animators/TrialPriceButton", "updateMode": "UnscaledTime"}})
    return card


def hc_button(path, pos, size):
    """A button priced in hard currency (the shop's HCButton): the gem, the price, and its caption above it
    (which goes with the button)."""
    p = "#" + path
    return node(path.split("/")[-1], [
        node("Gem", comps=[rect((-size[0] / 2 + 50, 0), (64, 64)),
                           {"type": "Image", "fields": {"sprite": "@Sprites/UI/Gem", "raycastTarget": False}}]),
        node("Label", comps=[rect((30, 0), (size[0] - 100, size[1])), text(44, (1, 1, 1, 1))]),
        node("Caption", comps=[rect((0, size[1] / 2 + 30), (420, 50)), text(30)]),
    ], comps=[
        rect(pos, size),
        {"type": "Image", "fields": {"sprite": "@Sprites/Shop/RoundButtonGreen", "type": "Sliced", "raycastTarget": True}},
        {"type": "Button"},
        {"type": "HCButton", "fields": {"PriceText": p + "/Label:Text", "ButtonBG": p + ":Image",
                                        "ActiveSprite": "@Sprites/Shop/RoundButtonGreen",
                                        "UnactiveSprite": "@Sprites/Shop/RoundButtonGrey"}}])


def popup(name, kind, fields, window_children):
    return node(name, [
        node("Blocker", comps=[fill(), {"type": "Image", "fields": {"color": [0, 0, 0, 0.55], "raycastTarget": True}}]),
        node("Window", window_children, comps=[
            rect((0, -380), (980, 960)),
            {"type": "Image", "fields": {"color": [1, 0.97, 0.88, 1], "raycastTarget": True,
                                         "sprite": "@Sprites/UI/RoundPanel", "type": "Sliced"}}]),
    ], active=False, comps=[fill(), {"type": kind, "fields": fields}])


def popups():
    grey = (0.75, 0.3, 0.25, 1)
    stem = "com.quorvane.orchavell."
    pets_window = [
        node("Description", comps=[rect((0, 360), (900, 140)), text(55)]),
        node("CatTitle", comps=[rect((-230, 250), (420, 60)), text(36)]),
        node("DogTitle", comps=[rect((230, 250), (420, 60)), text(36)]),
        offer_card("Window/CatCard", (-230, 60), stem + "cat", "", "Cat"),
        offer_card("Window/DogCard", (230, 60), stem + "dog", "", "Dog"),
        node("RentButtons", [
            hc_button("Window/RentButtons/CatRent", (-230, -210), (300, 100)),
            hc_button("Window/RentButtons/DogRent", (230, -210), (300, 100)),
        ], comps=[fill()]),
        button("Back", (0, -370), (260, 90), grey, "X"),
    ]
    pets_popup = popup("PopupPetsSpot", "PopupPetsSpot", {
        "Buttons": ["#Window/CatCard:ShopCard", "#Window/DogCard:ShopCard"],
        "BackButton": "#Window/Back", "DescriptionText": "#Window/Description:Text", "Blocker": "#Blocker:Image",
        "CatTitle": "#Window/CatTitle:Text", "DogTitle": "#Window/DogTitle:Text",
        "RentButtons": "#Window/RentButtons",
        "CatRentButton": "#Window/RentButtons/CatRent:HCButton",
        "DogRentButton": "#Window/RentButtons/DogRent:HCButton",
        "CatRentButtonText": "#Window/RentButtons/CatRent/Caption:Text",
        "DogRentButtonText": "#Window/RentButtons/DogRent/Caption:Text"}, pets_window)
    bike_window = [
        node("Description", comps=[rect((0, 340), (900, 160)), text(55)]),
        offer_card("Window/BikeCard", (0, 90), stem + "bike", "Bike", "Bike"),
        hc_button("Window/Rent", (0, -200), (320, 100)),
        button("Back", (0, -350), (260, 90), grey, "X"),
    ]
    bike_popup = popup("BikeTrialPopup", "BikeTrialPopup", {
        "Buttons": ["#Window/BikeCard:ShopCard"],
        "BackButton": "#Window/Back", "DescriptionText": "#Window/Description:Text", "Blocker": "#Blocker:Image",
        "BikeRentButton": "#Window/Rent:HCButton", "BikeRentButtonText": "#Window/Rent/Caption:Text"}, bike_window)
    return {"PopupPetsSpot": pets_popup, "BikeTrialPopup": bike_popup}


def write_json(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--resources", default=os.path.join(here, "..", "..", "resources"))
    res = ap.parse_args(argv).resources
    for name, colour in PALETTE.items():
        write_json(os.path.join(res, "Materials", "Characters", name + ".json"),
                   {"type": "Material", "name": name, "shader": "Lit", "color": colour})
    write_json(os.path.join(res, "Animators", "Pet.json"), pet_animator())
    write_json(os.path.join(res, "Animators", "Owl.json"), owl_animator())
    write_json(os.path.join(res, "Animators", "Helper.json"), helper_animator())
    write_json(os.path.join(res, "Animators", "TrialPriceButton.json"), price_button_animator())
    pet_models = pets()
    for name, doc in pet_models.items():
        write_json(os.path.join(res, "Prefabs", "Pets", name + ".json"), doc)
    write_json(os.path.join(res, "Prefabs", "Owl.json"), owl())
    for name, doc in {**helpers(), **spots()}.items():
        write_json(os.path.join(res, "Prefabs", "Island", name + ".json"), doc)
    for name, doc in popups().items():
        write_json(os.path.join(res, "Prefabs", name + ".json"), doc)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
