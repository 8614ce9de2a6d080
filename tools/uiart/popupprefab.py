#!/usr/bin/env python3
"""Writes the prefabs of the settings and welcome-back popups, the shop's skins tab with its booth, and the
skin unlock scene with its animation (resources/Prefabs/*.json, resources/Animators/GachaScene.json).

Usage: python3 tools/uiart/popupprefab.py [RESOURCES]   (default resources)

The popups share the HUD's look and helpers (hudprefab.py): a rounded cream panel on a dimmed screen, in
the 1080 x 1920 reference canvas. Sections: helpers; the settings popup; the welcome-back popup; the skins
tab and its booth; the unlock scene; main.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hudprefab import GOLD, GREEN, WHITE, DARK_PILL, fill_rect, image, label, loc, node, rect, text  # noqa: E402

CREAM = [1, 0.97, 0.88, 1]
BROWN = [0.29, 0.2, 0.12, 1]
RED = [0.9, 0.35, 0.3, 1]
BLUE = [0.3, 0.55, 0.9, 1]
GREY = [0.6, 0.6, 0.6, 1]
SKIN_LAYER = 14
PREVIEW_LAYERS = (1 << 25) | (1 << 26)

# ---- helpers ----

def dark_text(size, align="MiddleCenter", value=None):
    f = {"fontSize": size, "fontStyle": "Bold", "color": BROWN, "alignment": align, "raycastTarget": False,
         "horizontalOverflow": "Overflow"}
    if value is not None:
        f["text"] = value
    return {"type": "Text", "fields": f}

def button(name, path, rect_comp, color, key=None, value=None, size=46, icon=None):
    """A CustomButton: a rounded bevelled button with a label (and an optional icon on its left)."""
    children = []
    if icon:
        children.append(node("Icon", [rect((0, 0.5), pos=(60, 4), size=(80, 80)), image(icon)]))
    lab = label("Label", size, rect((0, 0), (1, 1), (40 if icon else 0, 6), (-100 if icon else -20, 0)), key=key,
                value=value)
    children.append(lab)
    return node(name, [rect_comp, image("RoundButton", color, sliced=True, raycast=True),
                       {"type": "CustomButton", "fields": {"ButtonImage": "#" + path + ":Image",
                                                          "LabelText": "#" + path + "/Label:Text",
                                                          "ButtonTextActiveColor": WHITE}}], children)

def window(size, children):
    return [node("Background", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
            node("Window", [rect(size=size), image("RoundPanel", CREAM, sliced=True, raycast=True)], children)]

def title(key, value, y):
    return node("Title", [rect((0.5, 1), pos=(0, y), size=(800, 100)), dark_text(68, value=value), loc(key)])

def close_button(path):
    return button("Close", path, rect((1, 1), pos=(-20, -20), size=(110, 110), pivot=(1, 1)), RED, value="X", size=56)

# ---- the settings popup ----

def settings_popup():
    w = "Window/"
    rows = []
    for i, (name, key, icon) in enumerate([("Sound", "Sound", None), ("Music", "Music", None),
                                           ("Haptics", "Haptics", None), ("Pets", "Pets", None)]):
        x = -200 if i % 2 == 0 else 200
        y = 360 - (i // 2) * 150
        rows.append(button(name, w + name, rect(pos=(x, y), size=(360, 120)), GREEN, key=key, value=name))
    links = [
        button("Privacy", w + "Privacy", rect(pos=(-200, 60), size=(360, 100)), BLUE, key="PrivacyPolicy",
               value="Privacy policy", size=36),
        button("Terms", w + "Terms", rect(pos=(200, 60), size=(360, 100)), BLUE, key="TermsOfUse",
               value="Terms of use", size=36),
        node("PrivacySettings", [rect(pos=(0, -50), size=(760, 100))], [
            button("Button", w + "PrivacySettings/Button", fill_rect(), BLUE, key="PrivacySettings",
                   value="Privacy settings", size=36)], active=False),
    ]
    sign_in = []
    for i, name in enumerate(["Apple", "Facebook", "Google"]):
        sign_in.append(button(name + "Login", w + "SignIn/" + name + "Login",
                              rect(pos=(0, 130 - i * 115), size=(620, 100)), [0.15, 0.15, 0.15, 1] if name == "Apple"
                              else BLUE if name == "Facebook" else [0.85, 0.3, 0.25, 1], value="Sign in with " + name,
                              size=38))
    sign_in.append(button("LogOut", w + "SignIn/LogOut", rect(pos=(0, 130), size=(620, 100)), GREY, key="LogOut",
                          value="Log out", size=38))
    account = node("Account", [rect(pos=(0, -420), size=(760, 90))], [
        node("ID", [rect((0, 0.5), pos=(20, 0), size=(480, 80), pivot=(0, 0.5)), dark_text(32, "MiddleLeft", "")]),
        button("Copy", w + "Account/Copy", rect((1, 0.5), pos=(-110, 0), size=(200, 80)), GOLD, key="Copy", value="Copy",
               size=34),
        node("Copied", [rect((1, 0.5), pos=(-110, 70), size=(300, 60)), dark_text(30, value="Copied!"), loc("CopiedToClipboard")]),
    ])
    children = [
        title("Settings", "Settings", -40),
        close_button(w + "Close"),
        *rows,
        node("PetsNote", [rect(pos=(0, 250), size=(760, 50)), dark_text(28, value="Pets hidden: their bonus still counts"),
                          loc("PetsPassiveBonus")], active=False),
        *links,
        node("SignIn", [rect(pos=(0, -230), size=(760, 360))], sign_in),
        account,
        node("Version", [rect((0.5, 0), pos=(0, 40), size=(760, 50)), dark_text(26, value="v")]),
    ]
    fields = {
        "SoundButton": "#Window/Sound", "MusicButton": "#Window/Music", "HapticsButton": "#Window/Haptics",
        "PetsButton": "#Window/Pets", "ActiveColor": GREEN, "UnactiveColor": GREY,
        "PrivacySettingsRoot": "#Window/PrivacySettings", "GDPRHotzone": "#Window/PrivacySettings/Button",
        "PassiveBonusText": "#Window/PetsNote:Text", "IDText": "#Window/Account/ID:Text",
        "CopiedToClipBoardText": "#Window/Account/Copied:Text", "VersionInfo": "#Window/Version:Text",
        "AppleLoginButton": "#Window/SignIn/AppleLogin", "FacebookLoginButton": "#Window/SignIn/FacebookLogin",
        "GoogleLoginButton": "#Window/SignIn/GoogleLogin", "LogOutButton": "#Window/SignIn/LogOut",
        "CloseButton": "#Window/Close", "PrivacyButton": "#Window/Privacy", "TermsButton": "#Window/Terms",
        "GDPRButton": "#Window/PrivacySettings/Button", "CopyIDButton": "#Window/Account/Copy"}
    return {"name": "PopUpSettings", "active": False,
            "components": [fill_rect(), {"type": "PopUpSettings", "fields": fields}],
            "children": window((900, 1400), children)}

# ---- the welcome-back popup ----

def recap_popup():
    w = "Window/"
    rows = []
    fields = {"CloseButton": "#Window/Close"}
    for i, (kind, key, icon, color) in enumerate([("Barns", "Barns", "Wheat", GOLD), ("Trees", "Trees", "Apple", GREEN),
                                                 ("Animals", "Animals", "Egg", BLUE)]):
        y = 200 - i * 210
        path = w + kind
        single = {"Barns": "Barn", "Trees": "Tree", "Animals": "Animal"}[kind]
        rows.append(node(kind, [rect(pos=(0, y), size=(780, 190))], [
            node("Icon", [rect((0, 0.5), pos=(70, 20), size=(110, 110)),
                          {"type": "Image", "fields": {"sprite": "@Sprites/Icons/" + icon + "Outlined", "raycastTarget": False}}]),
            node("Name", [rect((0, 1), pos=(150, -30), size=(300, 60), pivot=(0, 0.5)), dark_text(40, "MiddleLeft", kind),
                          loc(key)]),
            node("Bar", [rect((0, 0.5), pos=(150, -30), size=(330, 54), pivot=(0, 0.5)),
                         image("RoundPill", DARK_PILL, sliced=True)], [
                node("Fill", [rect((0, 0), (1, 1), (0, 0), (-10, -10)),
                              {"type": "Image", "fields": {"sprite": "@Sprites/UI/RoundPill", "color": color, "type": "Filled",
                                                           "fillMethod": "Horizontal", "fillAmount": 0,
                                                           "raycastTarget": False}}]),
                label("Percent", 34, fill_rect(), value="0%")]),
            button("Collect", path + "/Collect", rect((1, 0.5), pos=(-130, 0), size=(230, 110)), GOLD, key="Collect",
                   value="Collect", size=38),
            node("CollectFake", [rect((1, 0.5), pos=(-130, 0), size=(230, 110)), image("RoundButton", GREY, sliced=True)],
                 [label("Label", 38, fill_rect(), key="Collect", value="Collect")], active=False),
        ]))
        fields[kind + "PercentageText"] = "#" + path + "/Bar/Percent:Text"
        fields[kind + "FillImage"] = "#" + path + "/Bar/Fill:Image"
        fields[single + "Button"] = "#" + path + "/Collect"
        fields[single + "FAKEButton"] = "#" + path + "/CollectFake"
    children = [title("WelcomeBack", "Welcome back!", -40), close_button(w + "Close"), *rows]
    return {"name": "PopUpRecap", "active": False,
            "components": [fill_rect(), {"type": "PopUpRecap", "fields": fields}],
            "children": window((880, 800), children)}

# ---- the skins tab and its booth ----

def skin_selector():
    """The shop's skins tab: the booth's picture over the shop window, the title, the counter and the unlock
    button; the whole tab takes the drags."""
    v = "Visual/"
    fields = {
        "UnlockButton": "#Visual/Unlock:Image", "UnlockButtonHCPriceText": "#Visual/Unlock/Price:Text",
        "ActiveButtonSprite": "@Sprites/UI/RoundButton", "UnactiveButtonSprite": "@Sprites/UI/RoundPill",
        "CharacterText": "#Visual/Title:Text", "SkinCounter": "#Visual/Counter:Text", "VisualRoot": "#Visual",
        "Hotzone": "#:Image", "View": "#Visual/View:Image", "SpaceBetweenCharacters": 2.2,
        "HolderPrefab": "@Prefabs/SkinHolder"}
    return {"name": "SkinSelector", "components": [
        rect(pos=(0, -40), size=(860, 1000)), image(color=[1, 1, 1, 0], raycast=True),
        {"type": "SkinSelector", "fields": fields}],
        "children": [node("Visual", [fill_rect()], [
            node("View", [rect(pos=(0, 0), size=(860, 640)), {"type": "Image", "fields": {"raycastTarget": False}}]),
            node("Title", [rect((0.5, 1), pos=(0, -40), size=(800, 80)), dark_text(56, value="Farmer")]),
            node("Counter", [rect((0.5, 1), pos=(0, -110), size=(400, 60)), dark_text(42, value="1/1")]),
            node("Unlock", [rect((0.5, 0), pos=(0, 90), size=(420, 130)),
                            image("RoundButton", GOLD, sliced=True, raycast=True),
                            {"type": "CustomButton", "fields": {"ButtonImage": "#" + v + "Unlock:Image",
                                                               "LabelText": "#" + v + "Unlock/Label:Text",
                                                               "ButtonTextActiveColor": WHITE}}], [
                node("Label", [rect((0, 0.5), pos=(150, 8), size=(260, 70)), *text(40, value="Random"), loc("RandomSkin")]),
                node("Gem", [rect((1, 0.5), pos=(-150, 8), size=(70, 70)), image("Gem")]),
                node("Price", [rect((1, 0.5), pos=(-70, 8), size=(100, 70)), *text(44, value="100")]),
            ]),
        ])]}

def skin_booth():
    """The booth the skins tab films: far below the island, a sky-blue backdrop, a green floor and the
    carousel's root, seen by an orthographic camera that draws only the preview layers."""
    def prim(name, primitive, pos, scale, color, layer):
        return {"name": name, "layer": layer, "transform": {"position": pos, "scale": scale},
                "components": [{"type": "MeshFilter", "fields": {"primitive": primitive}},
                               {"type": "MeshRenderer", "fields": {"sharedMaterial": color, "castShadows": False}}]}
    return {"name": "SkinBooth", "active": False, "transform": {"position": [0, -500, 0]}, "children": [
        {"name": "Camera", "transform": {"position": [0, 2.6, -2], "rotation": [10, 0, 0]},
         "components": [{"type": "Camera", "fields": {
             "orthographic": True, "orthographicSize": 2.4, "clearFlags": "SolidColor",
             "backgroundColor": [0.62, 0.84, 0.96, 1], "cullingMask": PREVIEW_LAYERS, "depth": -10,
             "nearClipPlane": 0.1, "farClipPlane": 40}}]},
        {"name": "SkinRoot", "transform": {"position": [0, 0, 0]}},
        prim("Floor", "Cube", [0, -1.1, 12], [60, 0.1, 60], "@Skins/Materials/M_5DA93A", 25),
    ]}

def skin_holder():
    """One slot of the carousel, with the padlock over a skin not owned yet."""
    return {"name": "SkinHolder", "layer": 25, "components": [{"type": "SkinHolder", "fields": {"Locker": "#Lock"}}],
            "children": [{"name": "Lock", "layer": 26, "active": False, "transform": {"position": [0, 2.25, -0.6]},
                          "components": [{"type": "SpriteRenderer", "fields": {"sprite": "@Sprites/UI/Lock",
                                                                               "billboard": True}}]}]}

# ---- the unlock scene ----

def gacha_root():
    """The unlock scene: a round stage with fences and hay under a soft sky, a truck-bed of crates the new
    character jumps off, confetti cannons, effects and the title card on its own canvas above the HUD."""
    def prim(name, primitive, pos, scale, mat, rot=(0, 0, 0)):
        return {"name": name, "layer": SKIN_LAYER, "transform": {"position": pos, "rotation": list(rot), "scale": scale},
                "components": [{"type": "MeshFilter", "fields": {"primitive": primitive}},
                               {"type": "MeshRenderer", "fields": {"sharedMaterial": "@Skins/Materials/" + mat}}]}
    def confetti(name, x, color):
        return {"name": name, "active": False, "layer": SKIN_LAYER,
                "transform": {"position": [x, 0, 1], "rotation": [-60, 0, 0]},
                "components": [{"type": "ParticleSystem", "fields": {
                    "playOnAwake": True, "looping": False, "duration": 0.2, "rateOverTime": 0,
                    "bursts": [{"time": 0, "count": 40}], "startColor": color, "startSpeed": 6.0, "startSize": 0.12,
                    "startLifetime": 1.6, "gravityModifier": 0.6, "shape": "Cone", "shapeAngle": 25,
                    "shapeRadius": 0.2, "maxParticles": 40, "simulationSpace": "World"}}]}
    fences = [prim("Fence%d" % i, "Cube", [x, 0.35, 2.6], [0.12, 0.7, 0.12], "M_8A5A34") for i, x in enumerate([-2.4, -1.2, 1.2, 2.4])]
    stage = [
        prim("Ground", "Cylinder", [0, -0.05, 0], [9, 0.1, 9], "M_5DA93A"),
        prim("Stage", "Cylinder", [0, 0.1, 0], [2.6, 0.2, 2.6], "M_C77B3A"),
        prim("Rail", "Cube", [0, 0.6, 2.6], [5.2, 0.1, 0.1], "M_4A3424"),
        *fences,
        prim("Hay1", "Cylinder", [-2.2, 0.35, 0.8], [0.7, 0.35, 0.7], "M_E8C14A", (0, 0, 90)),
        prim("Hay2", "Cylinder", [2.2, 0.35, 0.8], [0.7, 0.35, 0.7], "M_E8C14A", (0, 0, 90)),
    ]
    overlay = {"name": "Overlay", "components": [
        {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": 110}},
        {"type": "CanvasScaler", "fields": {"referenceResolution": [1080, 1920]}}, {"type": "UIRaycaster"}],
        "children": [
            {"name": "PopUpNewSkin", "active": False, "components": [
                fill_rect(),
                {"type": "PopUpNewSkin", "fields": {
                    "SkipRoot": "#Overlay/Skip", "Shadow": "#Overlay/PopUpNewSkin/Title:Outline",
                    "TitleText": "#Overlay/PopUpNewSkin/Title:Text", "SecondColor": GOLD, "ShadowColor": [0.12, 0.08, 0.05, 1],
                    "TextColor": WHITE, "ContinueButton": "#Overlay/PopUpNewSkin/Continue",
                    "SkipButton": "#Overlay/Skip"}}],
             "children": [
                 node("Title", [rect((0.5, 1), pos=(0, -330), size=(900, 140)), *text(96, value="New character!"),
                                loc("NewSkin")]),
                 button("Continue", "Overlay/PopUpNewSkin/Continue", rect((0.5, 0), pos=(0, 260), size=(460, 140)), GREEN,
                        key="Continue", value="Continue", size=56),
             ]},
            # The skip button shows while the scene plays, before the title card.
            dict(button("Skip", "Overlay/Skip", rect((1, 1), pos=(-40, -230), size=(220, 100), pivot=(1, 1)),
                        GREY, key="Skip", value="Skip", size=42), active=False),
            {"name": "Fade", "active": False, "components": [
                fill_rect(), {"type": "Image", "fields": {"color": [1, 0.98, 0.92, 0], "raycastTarget": True}}]},
        ]}
    return {"name": "GachaRoot", "active": False, "transform": {"position": [0, -300, 0]}, "components": [
        {"type": "Animator", "fields": {"runtimeAnimatorController": "@Animators/GachaScene", "updateMode": "UnscaledTime"}},
        {"type": "GachaRoot", "fields": {
            "CharacterRoot": "#Stage/CharacterRoot", "SceneAnim": "#:Animator", "CameraRoot": "#CameraRoot",
            "PopUpNewSkin": "#Overlay/PopUpNewSkin:PopUpNewSkin", "FXs": "#FXs",
            "ShotgunsConfettis": ["#ConfettiL", "#ConfettiR"],
            "DustSystem": "#Dust", "TransitionImage": "#Overlay/Fade:Image"}}],
        "children": [
            {"name": "CameraRoot", "active": False, "transform": {"position": [0, 1.6, -6.5], "rotation": [10, 0, 0]},
             "components": [{"type": "Camera", "fields": {
                 "fieldOfView": 40, "clearFlags": "SolidColor", "backgroundColor": [0.98, 0.86, 0.62, 1],
                 "cullingMask": 1 << SKIN_LAYER, "depth": 5}}]},
            {"name": "Stage", "transform": {"position": [0, 0, 0]}, "children": [
                {"name": "CharacterRoot", "transform": {"position": [0, 0.2, 0], "rotation": [0, 180, 0]}}] + stage},
            {"name": "FXs", "active": False, "layer": SKIN_LAYER, "children": [
                prim("Star1", "Sphere", [-1.3, 2.4, 0.5], [0.25, 0.25, 0.25], "M_F7C531"),
                prim("Star2", "Sphere", [1.3, 2.6, 0.5], [0.2, 0.2, 0.2], "M_3FA7D6"),
                prim("Star3", "Sphere", [0, 3.0, 0.8], [0.18, 0.18, 0.18], "M_5DA93A"),
            ]},
            confetti("ConfettiL", -2.0, [0.97, 0.4, 0.45, 1]),
            confetti("ConfettiR", 2.0, [0.3, 0.7, 0.98, 1]),
            {"name": "Dust", "active": False, "layer": SKIN_LAYER, "components": [{"type": "ParticleSystem", "fields": {
                "playOnAwake": True, "looping": False, "duration": 0.1, "rateOverTime": 0,
                "bursts": [{"time": 0, "count": 16}], "startColor": [0.85, 0.78, 0.62, 0.9], "startSpeed": 1.6,
                "startSize": 0.3, "startLifetime": 0.7, "gravityModifier": -0.1, "shape": "Sphere", "shapeRadius": 0.4,
                "maxParticles": 16, "simulationSpace": "World"}}, {"type": "OneShotEffect", "fields": {"DestroyWhenDone": True}}]},
            overlay,
        ]}

def gacha_scene_animator():
    """The scene's one clip, "NewCharacter": the events in the order the reveal plays them."""
    events = [(0.0, "ResetScene"), (0.04, "VroomVroom"), (0.16, "Moooooo"), (0.24, "Beeeeee"),
              (0.34, "CharacterJumpOff"), (0.42, "PlayCharacterPlopSound"), (0.42, "SpawnDust"), (0.48, "BoomBoom"),
              (0.52, "PlayCharacterUnlockSound"), (0.56, "PlayShotgunsConfettis"), (0.6, "PopFX"), (0.66, "ShowStaff"),
              (0.74, "ShowPopUpNewSkin")]
    return {"name": "GachaScene", "layers": [{"name": "Base Layer", "defaultState": "NewCharacter", "states": [
        {"name": "NewCharacter", "length": 4.0, "loop": False,
         "motion": {"bob": {"path": "FXs", "amplitude": 0.15, "frequency": 0.5}},
         "events": [{"time": t, "function": f} for t, f in events]}]}]}

# ---- main ----

def main():
    res = sys.argv[1] if len(sys.argv) > 1 else "resources"
    prefabs = os.path.join(res, "Prefabs")
    files = {os.path.join(prefabs, "PopUpSettings.json"): settings_popup(),
             os.path.join(prefabs, "PopUpRecap.json"): recap_popup(),
             os.path.join(prefabs, "SkinSelector.json"): skin_selector(),
             os.path.join(prefabs, "SkinBooth.json"): skin_booth(),
             os.path.join(prefabs, "SkinHolder.json"): skin_holder(),
             os.path.join(prefabs, "GachaRoot.json"): gacha_root(),
             os.path.join(res, "Animators", "GachaScene.json"): gacha_scene_animator()}
    for path, data in files.items():
        with open(path, "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")

if __name__ == "__main__":
    main()
