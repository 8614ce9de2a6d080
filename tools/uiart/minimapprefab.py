#!/usr/bin/env python3
"""Writes the mini-map's prefab, resources/Prefabs/MiniMap.json (standard library only).

Usage: python3 tools/uiart/minimapprefab.py [RESOURCES]   (default resources)

  MiniMap                 MiniMapController
   |- Map                 the map's own objects, active while it is open: the map camera (layer "MiniMap"
   |                      only), a backdrop its pointer ray hits, one section per island section
   |- MapCanvas           the map's screen: close button, world buttons, the sections' travel buttons and
   |                      merchant panels, and the HUD's map button
   '- TravelCanvas        over everything: the travel image, the flight's skip button, the travel prompt
"""
import json
import os
import sys

MINIMAP = "MiniMap"
SECTIONS = 8
# The islands' sections are three parcels wide from x = 0, the bridge's one column at grid x 21.
SECTION_X = [18 * i + 9 for i in range(7)] + [129]
PITCH = 60


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(100, 100), pivot=None):
    f = {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min), "anchoredPosition": list(pos),
         "sizeDelta": list(size)}
    if pivot:
        f["pivot"] = list(pivot)
    return {"type": "RectTransform", "fields": f}


def image(colour=(1, 1, 1, 1), sprite=None, sliced=False, raycast=True):
    f = {"color": list(colour), "raycastTarget": raycast}
    if sprite:
        f["sprite"] = "@Sprites/" + sprite
        f["preserveAspect"] = not sliced
    if sliced:
        f["type"] = "Sliced"
    return {"type": "Image", "fields": f}


def text(value, size, colour=(1, 1, 1, 1)):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "fontStyle": "Bold", "color": list(colour),
                                       "alignment": "MiddleCenter", "raycastTarget": False,
                                       "horizontalOverflow": "Overflow"}}


def outline():
    return {"type": "Outline", "fields": {"effectColor": [0.12, 0.08, 0.05, 1], "effectDistance": [3, -3]}}


def ui(name, comps, children=None, active=None):
    o = {"name": name, "components": comps}
    if children:
        o["children"] = children
    if active is not None:
        o["active"] = active
    return o


def fill():
    return rect((0, 0), (1, 1), size=(0, 0))


def button(name, pos, size, colour, label=None, icon=None, anchor=(0.5, 0.5), active=None):
    children = []
    if icon:
        children.append(ui("Icon", [rect(size=(size[0] * 0.7, size[1] * 0.7)), image(sprite=icon, raycast=False)]))
    if label:
        children.append(ui("Label", [rect((0, 0), (1, 1), pos=(0, 4), size=(-16, 0)), text(label, 44), outline()]))
    return ui(name, [rect(anchor, pos=pos, size=size), image(colour, "UI/RoundButton", sliced=True),
                     {"type": "Button", "fields": {}}], children, active)


def section(i):
    return {"name": f"Section{i}", "transform": {"position": [SECTION_X[i], 0, 0]},
            "components": [{"type": "MiniMapSection", "fields": {
                "TravelButton": f"#MapCanvas/HUD/SectionButtons/Travel{i}:Button",
                "ShopBuyPanelButton": f"#MapCanvas/HUD/SectionButtons/Shop{i}",
                "BuysImages": [f"#MapCanvas/HUD/SectionButtons/Shop{i}/Buy{k}:Image" for k in range(3)]}}]}


def section_buttons():
    out = []
    for i in range(SECTIONS):
        out.append(button(f"Travel{i}", (0, 0), (150, 150), (0.24, 0.6, 0.85, 1), icon="UI/Boat", active=False))
        buys = [ui(f"Buy{k}", [rect(pos=(-70 + 70 * k, 0), size=(64, 64)), image(sprite="Icons/Wheat", raycast=False)])
                for k in range(3)]
        out.append(ui(f"Shop{i}", [rect(size=(230, 90)), image((1, 0.97, 0.88, 0.9), "UI/RoundPanel", sliced=True,
                                                                raycast=False)], buys, active=False))
    return ui("SectionButtons", [fill()], out)


def world_button():
    return ui("WorldButton", [rect(size=(130, 130)), image(sprite="UI/RoundButton", sliced=True),
                              {"type": "Button", "fields": {}},
                              {"type": "LayoutElement", "fields": {"preferredWidth": 130, "preferredHeight": 130}},
                              # Its images are its own: "Picto", "Selected" and "Lock" below it.
                              {"type": "WorldSelectorPicto", "fields": {}}], [
        ui("Selected", [rect(size=(170, 170)), image((1, 0.85, 0.2, 1), "UI/Ring", raycast=False)]),
        ui("Picto", [rect(size=(110, 110)), image(sprite="UI/Island", raycast=False)]),
        ui("Lock", [rect(pos=(40, -40), size=(60, 60)), image((0.3, 0.3, 0.3, 1), "UI/Ring", raycast=False)]),
    ], active=False)


def prefab():
    camera = {"name": "MapCamera", "transform": {"position": [40, 24, -14], "rotation": [PITCH, 0, 0]},
              "components": [{"type": "Camera", "fields": {
                  "orthographic": True, "orthographicSize": 30, "nearClipPlane": 0.3, "farClipPlane": 200,
                  "cullingMask": 1 << 9, "depth": 5, "clearFlags": "SolidColor",
                  "backgroundColor": [0.2, 0.55, 0.78, 1]}}]}
    # What the pointer's ray from the map camera hits: a wide slab far below the island (a trigger, so
    # that nothing stands or bumps on it).
    backdrop = {"name": "Backdrop", "layer": MINIMAP, "transform": {"position": [60, -40, 30]},
                "components": [{"type": "BoxCollider", "fields": {"size": [800, 1, 800], "isTrigger": True}}]}
    presets = {
        # The game camera backs away while the map is open, and lands close after a boat trip.
        "MiniMapPreset": {"HorrizontalRotation": {"Value": 0, "Duration": 0.6}, "VerticalRotation": {"Value": 70, "Duration": 0.6},
                          "CameraHeight": {"Value": 1, "Duration": 0.6}, "CameraDistance": {"Value": 45, "Duration": 0.6},
                          "Offset": {"Value": [0, 0, 0], "Duration": 0.6}},
        "EndTravelingPreset": {"HorrizontalRotation": {"Value": 0, "Duration": 1}, "VerticalRotation": {"Value": 40, "Duration": 1},
                               "CameraHeight": {"Value": 1, "Duration": 1}, "CameraDistance": {"Value": 18, "Duration": 1},
                               "Offset": {"Value": [0, 0, 0], "Duration": 1}},
    }
    hud = ui("HUD", [fill()], [
        section_buttons(),
        ui("Title", [rect((0.5, 1), pos=(0, -140), size=(900, 100)), text("Map", 64), outline()]),
        button("Close", (-110, -140), (150, 150), (0.9, 0.35, 0.3, 1), label="X", anchor=(1, 1)),
        ui("Worlds", [rect((0.5, 0), pos=(0, 200), size=(1200, 170)),
                      {"type": "HorizontalLayoutGroup", "fields": {
                          "spacing": 10, "childAlignment": "MiddleCenter", "childControlWidth": False,
                          "childControlHeight": False, "childForceExpandWidth": False,
                          "childForceExpandHeight": False}}]),
        world_button(),
    ], active=False)
    map_button = ui("MapButton", [fill(), {"type": "MapButton", "fields": {"Button": "#MapCanvas/MapButton/Button"}}], [
        button("Button", (-100, 330), (150, 150), (1, 0.97, 0.88, 1), icon="UI/Map", anchor=(1, 0.5)),
    ])
    map_canvas = ui("MapCanvas", [rect((0, 0), (1, 1), size=(0, 0)),
                                  {"type": "Canvas", "fields": {"sortingOrder": 90}},
                                  {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                                                      "referenceResolution": [1080, 1920]}}],
                    [hud, map_button])
    prompt = ui("TravelInfo", [fill(), {"type": "PopUpTravelInfo", "fields": {
        "Blocker": "#TravelCanvas/TravelInfo/Blocker", "Window": "#TravelCanvas/TravelInfo/Window",
        "MessageText": "#TravelCanvas/TravelInfo/Window/Message:Text",
        "OkButton": "#TravelCanvas/TravelInfo/Window/Ok:Button"}}], [
        ui("Blocker", [fill(), image((0, 0, 0, 0.6))]),
        ui("Window", [rect(size=(820, 520)), image((1, 0.97, 0.88, 1), "UI/RoundPanel", sliced=True)], [
            ui("Message", [rect(pos=(0, 70), size=(740, 260)),
                           text("Welcome to a new island! Open the map to fly back to your other farms.", 44,
                                (0.29, 0.2, 0.12, 1))]),
            button("Ok", (0, -160), (300, 120), (0.36, 0.76, 0.21, 1), label="OK"),
        ]),
    ], active=False)
    travel_canvas = ui("TravelCanvas", [rect((0, 0), (1, 1), size=(0, 0)),
                                        {"type": "Canvas", "fields": {"sortingOrder": 200}},
                                        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                                                                            "referenceResolution": [1080, 1920]}}], [
        prompt,
        ui("TravelTransition", [fill(), image((0.53, 0.77, 0.93, 0), raycast=False)], active=False),
        button("TapToSkip", (0, 220), (420, 130), (1, 0.97, 0.88, 0.9), anchor=(0.5, 0), active=False),
    ])
    travel_canvas["children"][-1]["children"] = [ui("Label", [rect((0, 0), (1, 1), pos=(0, 4), size=(-16, 0)),
                                                              text("Tap to skip", 46, (0.29, 0.2, 0.12, 1))])]
    fields = {"Sections": [f"#Map/Sections/Section{i}:MiniMapSection" for i in range(SECTIONS)],
              "MiniMapCam": "#Map/MapCamera:Camera", "HUD": "#MapCanvas/HUD", "MapRoot": "#Map",
              "ScrollingSpeed": 5, "Bounds": [14, 118],
              "MiniMapWorldButtonsRoot": "#MapCanvas/HUD/Worlds", "WorldButtonPrefab": "#MapCanvas/HUD/WorldButton",
              "TravelTransitionImage": "#TravelCanvas/TravelTransition:Image",
              "TapToSkipButton": "#TravelCanvas/TapToSkip:Button", "PopUpTravel": "#TravelCanvas/TravelInfo:PopUpTravelInfo",
              "CloseButton": "#MapCanvas/HUD/Close:Button", **presets}
    return {"name": "MiniMap", "components": [{"type": "MiniMapController", "fields": fields}], "children": [
        {"name": "Map", "children": [camera, backdrop, {"name": "Sections", "children": [section(i) for i in range(SECTIONS)]}]},
        map_canvas, travel_canvas]}


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else "resources"
    path = os.path.join(res, "Prefabs", "MiniMap.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(prefab(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
