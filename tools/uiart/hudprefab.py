#!/usr/bin/env python3
"""Writes the HUD's prefabs (resources/Prefabs/HUD.json and its templates) from the layout below.

Usage: python3 tools/uiart/hudprefab.py [PREFABDIR]   (default resources/Prefabs)

The HUD is laid out by anchors in a 1080 x 1920 reference canvas (matched on width for phones, on height
for tablets), so the same file serves a portrait phone and a tablet. Sections: element helpers; the
templates; the super-farmer timer and the free-chest badge; world signs; the speech bubble; the HUD;
widgets on the HUD; main.
"""
import json
import os
import sys

OUTLINE = [0.12, 0.08, 0.05, 1]
WHITE = [1, 1, 1, 1]
DARK_PILL = [0.1, 0.07, 0.05, 0.55]
GOLD = [0.97, 0.77, 0.19, 1]
GREEN = [0.36, 0.76, 0.21, 1]

# ---- element helpers ----

def rect(anchor=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(100, 100), pivot=None):
    f = {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "anchoredPosition": list(pos),
         "sizeDelta": list(size)}
    if pivot:
        f["pivot"] = list(pivot)
    return {"type": "RectTransform", "fields": f}

def fill_rect():
    return rect((0, 0), (1, 1), (0, 0), (0, 0))

def node(name, comps, children=None, active=True):
    n = {"name": name, "components": comps}
    if children:
        n["children"] = children
    if not active:
        n["active"] = False
    return n

def image(sprite=None, color=WHITE, sliced=False, raycast=False):
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = "@Sprites/UI/" + sprite
    if sliced:
        f["type"] = "Sliced"
    return {"type": "Image", "fields": f}

def text(size, color=WHITE, align="MiddleCenter", value=None):
    f = {"fontSize": size, "fontStyle": "Bold", "color": color, "alignment": align, "raycastTarget": False,
         "horizontalOverflow": "Overflow"}
    if value is not None:
        f["text"] = value
    return [{"type": "Text", "fields": f},
            {"type": "Outline", "fields": {"effectColor": OUTLINE, "effectDistance": [3, -3]}}]

def loc(key):
    return {"type": "StaticLocalization", "fields": {"Key": key}}

def label(name, size, rect_comp, key=None, value=None, color=WHITE, align="MiddleCenter"):
    comps = [rect_comp] + text(size, color, align, value)
    if key:
        comps.append(loc(key))
    return node(name, comps)

def pill(name, x, anchor, icon, value):
    """A counter: a dark rounded pill with its icon over the left end and a bold number."""
    return node(name, [rect(anchor, pos=(x, -86), size=(250, 92))], [
        node("BG", [fill_rect(), image("RoundPill", DARK_PILL, sliced=True)]),
        node("Icon", [rect((0, 0.5), pos=(6, 0), size=(116, 116)), image(icon)]),
        label("Amount", 54, rect((0, 0), (1, 1), (40, 0), (-96, 0)), value=value),
    ])

# ---- the templates ----

def inventory_cell():
    return {"name": "InventoryCell", "active": False, "components": [
        rect((0, 1), pos=(0, 0), size=(210, 100), pivot=(0, 1)),
        {"type": "LayoutElement", "fields": {"preferredWidth": 210, "preferredHeight": 100}},
        {"type": "InventoryCell", "fields": {
            "BaseRoot": "#Base", "GainRoot": "#Gain", "Picto": "#Picto:Image", "TotalBG": "#Gain/TotalBG:Image",
            "AmountText": "#Base/Amount:Text", "TotalGainText": "#Gain/TotalBG/Total:Text",
            "UnitGainText": "#Gain/Unit:Text"}}],
        "children": [
            node("BG", [fill_rect(), image("RoundPanel", [1, 0.97, 0.9, 0.92], sliced=True)]),
            node("Base", [fill_rect()], [label("Amount", 48, rect((0, 0), (1, 1), (46, 0), (-100, 0)), value="0")]),
            node("Gain", [fill_rect()], [
                node("TotalBG", [rect((1, 0.5), pos=(80, 0), size=(170, 76)), image("RoundPill", GOLD, sliced=True)],
                     [label("Total", 38, fill_rect(), value="0")]),
                label("Unit", 30, rect((0, 0), (1, 1), (46, 0), (-100, 0)), value="0"),
            ], active=False),
            node("Picto", [rect((0, 0.5), pos=(52, 0), size=(84, 84)), image()]),
        ]}

def fly_sprite():
    return {"name": "FlySprite", "active": False, "components": [
        rect(size=(90, 90)), image("Coin"), {"type": "FlySprite", "fields": {"Image": "#:Image"}}]}

def popping_text_gain():
    return {"name": "PoppingTextGain", "active": False, "components": [
        rect(size=(360, 90)), {"type": "CanvasGroup", "fields": {"blocksRaycasts": False}},
        {"type": "PoppingTextGain", "fields": {
            "TextAmount": "#Amount:Text", "Icon": "#Icon:Image", "Group": "#:CanvasGroup",
            "CoinPicto": "@Sprites/UI/Coin"}}],
        "children": [
            node("Icon", [rect((0, 0.5), pos=(40, 0), size=(72, 72)), image("Coin")]),
            label("Amount", 60, rect((0, 0), (1, 1), (40, 0), (-80, 0)), value="+0", color=WHITE),
        ]}

GOLD_OUTLINE = [0.72, 0.45, 0.06, 1]

def tool_button(name, golden):
    # The golden button's own picture is its outline; its "Bg" child is the face, both greyed while it
    # cannot be pressed.
    comps = [rect(size=(230, 230)), image("RoundButton", GOLD_OUTLINE if golden else [0.99, 0.96, 0.88, 1], sliced=True, raycast=True),
             {"type": "Button"}]
    fields = {"ToolImage": "#Tool:Image", "CropImage": "#Crop:Image"}
    if golden:
        comps.append({"type": "Animator", "fields": {"runtimeAnimatorController": "@Animators/GoldenToolButton",
                                                     "updateMode": "UnscaledTime"}})
        fields.update({"TimeText": "#Time:Text", "HCAmountText": "#HC/Amount:Text", "RVIconRoot": "#RVIcon",
                       "FreeIconRoot": "#Free", "Animator": "#:Animator", "OutlineImage": "#:Image", "BgImage": "#Bg:Image",
                       "ActiveOutlineColor": GOLD_OUTLINE, "ActiveBGColor": GOLD,
                       "UnactiveOutlineColor": [0.42, 0.42, 0.42, 1], "UnactiveBGColor": [0.72, 0.72, 0.72, 1],
                       "ShineRoot": "#Shine", "AdRoot": "#Ad", "HCRoot": "#HC", "InternetNeededRoot": "#Internet"})
        comps.append({"type": "InteractionButtonRV", "fields": fields})
    else:
        fields.update({"OfflineTextRoot": "#Offline", "OfflineText": "#Offline/Label:Text", "UnlimitedRoot": "#Unlimited"})
        comps.append({"type": "InteractionButton", "fields": fields})
    children = [node("Bg", [rect((0, 0), (1, 1), (0, 0), (-22, -22)), image("RoundButton", GOLD, sliced=True)]),
                node("Shine", [rect(pos=(0, 8), size=(210, 210)), image("Ring", [1, 1, 0.85, 0.6])], active=False)] if golden else []
    children += [
        node("Tool", [rect(pos=(0, 8), size=(170, 170)), image("ToolSeed")]),
        node("Crop", [rect((1, 0), pos=(-40, 40), size=(90, 90)), image()], active=False),
    ]
    if golden:
        # The offer's price: free, or an ad.
        children.append(node("Free", [rect((0.5, 1), pos=(0, -10), size=(150, 54)), image("RoundPill", GREEN, sliced=True)],
                             [label("Label", 34, fill_rect(), value="FREE")], active=False))
        children.append(node("RVIcon", [rect((0.5, 1), pos=(0, -10), size=(120, 54)), image("RoundPill", DARK_PILL, sliced=True)],
                             [label("Label", 34, fill_rect(), value="AD")], active=False))
        # The ready-ad marker and the gems of a paid offer, the boost's next extension and the network notice.
        children.append(node("Ad", [rect((0, 1), pos=(34, -34), size=(56, 56)), image("RoundPill", GREEN, sliced=True)],
                             [node("Play", [rect(size=(34, 34)), image("Arrow")])], active=False))
        children.append(node("HC", [rect((1, 1), pos=(-40, -34), size=(110, 50)), image("RoundPill", DARK_PILL, sliced=True)], [
            node("Gem", [rect((0, 0.5), pos=(22, 0), size=(40, 40)), image("Gem")]),
            label("Amount", 28, rect((0, 0), (1, 1), (18, 0), (-40, 0)), value="+10")], active=False))
        children.append(label("Time", 36, rect((0.5, 0), pos=(0, 28), size=(220, 50)), value=""))
        children.append(node("Internet", [rect((0.5, 0), pos=(0, 30), size=(220, 60)), image("RoundPill", DARK_PILL, sliced=True)],
                             [label("Label", 26, fill_rect(), value="No internet")], active=False))
    else:
        children.append(node("Offline", [rect((0.5, 0), pos=(0, 30), size=(220, 60)), image("RoundPill", DARK_PILL, sliced=True)],
                             [label("Label", 28, fill_rect(), value="")], active=False))
        children.append(node("Unlimited", [rect((0, 1), pos=(36, -36), size=(64, 64)), image("Plus")], active=False))
    return {"name": name, "active": False, "components": comps, "children": children}

def golden_tool_button_animator():
    """The golden button's idle loop: the tool breathes and the shine turns."""
    return {"name": "GoldenToolButton", "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
        {"name": "Idle", "length": 2, "loop": True, "motion": {
            "scalePulse": {"path": "Tool", "amplitude": 0.06, "frequency": 1},
            "turn": {"path": "Shine", "axis": [0, 0, 1], "degreesPerSecond": 45}}}]}]}

def ad_collect_button_animator():
    """The ad offer's collect button (built in code): its label breathes while an ad is ready."""
    return {"name": "AdCollectButton", "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
        {"name": "Idle", "length": 2, "loop": True, "motion": {
            "scalePulse": {"path": "Label", "amplitude": 0.06, "frequency": 1}}}]}]}

def tuto_plug():
    # The first island's tutorial: the four cheapest parcels next to the start, in order; money comes from
    # the start fields; the merchant stands on (2, -3); the apple tree of the first section, on (2, 0), is
    # proposed whenever it is almost full.
    return {"name": "TutoPlug", "components": [{"type": "TutoPlug", "fields": {
        "TutoParcelIndices": [0, -2, 1, -2, 2, -2, 2, -4],
        "ResourceParcelIndices": [1, -3, 0, -3, 1, -4, 0, -4, 0, -2, 1, -2, 2, -2, 2, -4],
        "MerchantParcelIndex": [2, -3],
        "TutoTreeParcelIndex": [2, 0],
        "CornData": "@Data/CornData"}}]}

def tuto_arrow():
    """The guidance arrow. Over its target it bobs above the price sign of a locked parcel (3.3 up), which
    would otherwise hide it."""
    return {"name": "TutoArrow", "components": [
        {"type": "TutoArrow", "fields": {"VisualRoot": "#Visual", "ArrowRoot": "#Visual/Arrow", "VisibilityTester": "#Tester",
                                         "PointingHeightMin": 4.8, "PointingHeightMax": 6.3}}],
        "children": [
            node("Visual", [], [node("Arrow", [], [
                node("Sprite", [{"type": "SpriteRenderer", "fields": {"sprite": "@Sprites/UI/Arrow"}}])])]),
            node("Tester", []),
        ]}

def message_popup():
    """The message popup of the UI root, in the HUD's look: a rounded panel centred on a dimmed screen."""
    brown = [0.29, 0.2, 0.12, 1]
    def button(name, x, color):
        return node(name, [rect(pos=(x, -200), size=(300, 120)), image("RoundButton", color, sliced=True, raycast=True),
                           {"type": "CustomButton", "fields": {"ButtonImage": "#Window/" + name + ":Image",
                                                               "LabelText": "#Window/" + name + "/Label:Text",
                                                               "ButtonTextActiveColor": WHITE}}],
                    [label("Label", 50, rect((0, 0), (1, 1), (0, 6), (-20, 0)))])
    title = rect(pos=(0, 230), size=(760, 90))
    description = rect(pos=(0, 10), size=(720, 200))
    return {"name": "PopUpInfo", "active": False, "components": [
        fill_rect(),
        {"type": "PopUpInfoVariant", "fields": {
            "TitleText": "#Window/Title", "Image": "#Window/Picture", "DescriptionText": "#Window/Description",
            "AcceptButton": "#Window/Accept", "AcceptButtonText": "#Window/Accept/Label",
            "DeclineButton": "#Window/Decline", "DeclineButtonText": "#Window/Decline/Label", "BG": "#Background"}}],
        "children": [
            node("Background", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
            node("Window", [rect(size=(820, 620)), image("RoundPanel", [1, 0.97, 0.88, 1], sliced=True, raycast=True)], [
                node("Title", [title, {"type": "Text", "fields": {"fontSize": 60, "fontStyle": "Bold", "color": brown,
                                                                    "alignment": "MiddleCenter", "raycastTarget": False}}]),
                node("Picture", [rect(pos=(0, 150), size=(150, 150)), {"type": "Image"}]),
                node("Description", [description, {"type": "Text", "fields": {
                    "fontSize": 46, "fontStyle": "Bold", "color": brown, "alignment": "MiddleCenter",
                    "raycastTarget": False}}]),
                button("Accept", 170, GREEN),
                button("Decline", -170, [0.9, 0.35, 0.3, 1]),
            ]),
        ]}

# ---- the super-farmer timer and the free-chest badge ----

def super_farmer_area():
    """Above the context buttons while the boost runs: its bolt, the time left and a bar of four stages.
    Fill1 jumps to a bought fill, Fill2 (drawn over it) catches up, so the new part flashes pale first."""
    def fill(name, color):
        return node(name, [fill_rect(), {"type": "Image", "fields": {
            "sprite": "@Sprites/UI/RoundPill", "color": color, "type": "Filled", "fillMethod": "Horizontal",
            "fillAmount": 0, "raycastTarget": False}}])
    ticks = [node("Tick%d" % i, [rect((i / 4, 0.5), pos=(0, 0), size=(4, 24)), image(color=[0.12, 0.08, 0.05, 0.7])])
             for i in (1, 2, 3)]
    return node("SuperFarmer", [rect((0, 1), pos=(0, 12), size=(330, 96), pivot=(0, 0))], [
        node("BG", [fill_rect(), image("RoundPill", DARK_PILL, sliced=True)]),
        node("Icon", [rect((0, 0.5), pos=(44, 0), size=(92, 92)), image("Bolt")]),
        label("Timer", 40, rect((0, 1), (1, 1), (48, -24), (-110, 44)), value="00:00", align="MiddleLeft"),
        node("Bar", [rect((0, 0), (1, 0), (48, 24), (-110, 28)), image("RoundPill", [1, 1, 1, 0.3], sliced=True)],
             [fill("Fill1", [1, 0.95, 0.7, 1]), fill("Fill2", GOLD)] + ticks),
    ], active=False)

def free_chest_badge():
    """The red dot on the shop button while the free chest can be claimed."""
    return node("Pastille", [rect((1, 1), pos=(-8, -8), size=(44, 44)), image("RoundPill", [0.9, 0.2, 0.2, 1], sliced=True)],
                active=False)

# ---- world signs ----

SIGN_GREEN = [0.36, 0.72, 0.25, 1]
SIGN_BLUE = [0.24, 0.55, 0.9, 1]

def field_sign():
    """The sign over a field, a tree or a merchant: a tinted badge pointing down at its object, an empty
    ring track with the filled ring over it, and the icon. The sign's own point sits on the object; Root
    stands on it and rises into place. The offsets are world units above the object's point."""
    ring_at = rect((0.5, 0), pos=(0, 100), size=(118, 118))
    return {"name": "FieldSign", "components": [
        rect(size=(10, 10)), {"type": "CanvasGroup", "fields": {"blocksRaycasts": False, "interactable": False}},
        {"type": "FieldSign", "fields": {
            "RingFill": "#Root/Ring:Image", "Icon": "#Root/Icon:Image", "BG": "#Root/BG:Image",
            "Group": "#:CanvasGroup", "Root": "#Root", "FieldYOffset": 0.6, "TreeYOffset": 3.2,
            "AnimalOffset": 1.5, "GreenStuffColor": SIGN_GREEN, "BlueStuffColor": SIGN_BLUE}}],
        "children": [
            node("Root", [rect((0.5, 0.5), pos=(0, 30), size=(150, 169), pivot=(0.5, 0))], [
                node("BG", [fill_rect(), image("SignBG", SIGN_GREEN)]),
                node("Track", [ring_at, image("SignRing", [0, 0, 0, 0.22])]),
                node("Ring", [ring_at, {"type": "Image", "fields": {
                    "sprite": "@Sprites/UI/SignRing", "color": GOLD, "type": "Filled", "fillMethod": "Radial360",
                    "fillOrigin": 2, "fillClockwise": True, "fillAmount": 0, "raycastTarget": False}}]),
                node("Icon", [rect((0.5, 0), pos=(0, 100), size=(84, 84)), image()]),
            ]),
        ]}

# ---- the speech bubble ----

BUBBLE_BG = [1, 0.98, 0.92, 1]
BUBBLE_TEXT = [0.29, 0.2, 0.12, 1]
BUBBLE_CELLS = 6  # the most crops a merchant of the islands buys

def bubble_cell(i):
    """One crop of a merchant's list: a tile in the crop's colour with its icon, its unit price below and
    its level in a badge at the corner."""
    at = "#Bubble/StringAndIcon/Cell%d" % i
    return node("Cell%d" % i, [rect(size=(150, 150)), {"type": "CropIcon", "fields": {
        "BG": at + "/BG:Image", "Icon": at + "/Icon:Image", "Text": at + "/Price:Text",
        "CropLevelText": at + "/Level/Value:Text", "CropLevelRoot": at + "/Level:Image"}}], [
        node("BG", [fill_rect(), image("RoundPanel", GOLD, sliced=True)]),
        node("Icon", [rect((0.5, 1), pos=(0, -56), size=(92, 92)), image()]),
        label("Price", 36, rect((0, 0), (1, 0), (0, 24), (-8, 44))),
        node("Level", [rect((1, 1), pos=(-6, -6), size=(52, 52), pivot=(1, 1)), image("RoundPill", GOLD, sliced=True)],
             [label("Value", 30, fill_rect(), value="1")]),
    ], active=False)

def bubble():
    """The HUD's one speech bubble: a cream panel with a dark rim and a point under it, sized to what it
    shows (a message, a merchant's crop list, or a character's message over a row of pictures and
    figures). Its bottom sits on the point above the one who speaks."""
    def ignored(comps):
        return comps + [{"type": "LayoutElement", "fields": {"ignoreLayout": True}}]
    def msg(name):
        # Dark text on the cream panel, no outline; at least a short line wide.
        plain = [c for c in text(44, BUBBLE_TEXT) if c["type"] == "Text"]
        return node(name, [rect(size=(260, 64))] + plain + [
            {"type": "LayoutElement", "fields": {"minWidth": 260, "minHeight": 64}}])
    figure = node("Figure", [rect(size=(120, 72))] + [c for c in text(44, BUBBLE_TEXT) if c["type"] == "Text"])
    picto = node("Picto", [rect(size=(72, 72)), image(),
                           {"type": "LayoutElement", "fields": {"preferredWidth": 72, "preferredHeight": 72}}])
    return node("Bubble", [
        rect((0, 0), pos=(0, 0), size=(300, 120), pivot=(0.5, 0)),
        {"type": "VerticalLayoutGroup", "fields": {
            "padding": {"left": 26, "right": 26, "top": 22, "bottom": 22}, "spacing": 0,
            "childAlignment": "MiddleCenter", "childControlWidth": True, "childControlHeight": True,
            "childForceExpandWidth": False, "childForceExpandHeight": False}},
        {"type": "ContentSizeFitter", "fields": {"horizontalFit": "PreferredSize", "verticalFit": "PreferredSize"}},
        {"type": "MerchandBubble", "fields": {
            "StringAndIconRoot": "#Bubble/StringAndIcon",
            "Icons": ["#Bubble/StringAndIcon/Cell%d:CropIcon" % i for i in range(BUBBLE_CELLS)],
            "IconsRoot": "#Bubble/StringAndIcon", "StringOnlyRoot": "#Bubble/StringOnly",
            "MessageText": "#Bubble/StringOnly/Message:Text", "SpecialPNJRoot": "#Bubble/SpecialPNJ",
            "StuffRoot": "#Bubble/SpecialPNJ/Stuff", "SpecialPNJMessageText": "#Bubble/SpecialPNJ/Message:Text",
            "StuffTextPrefab": "#Bubble/Templates/Figure", "StuffPictoPrefab": "#Bubble/Templates/Picto",
            "CoinSprite": "@Sprites/UI/Coin", "BarnSprite": "@Sprites/UI/Parcel", "TreeSprite": "@Sprites/UI/Parcel"}}], [
        node("Rim", ignored([rect((0, 0), (1, 1), (0, 0), (8, 8)), image("RoundPanel", OUTLINE, sliced=True)])),
        node("BG", ignored([fill_rect(), image("RoundPanel", BUBBLE_BG, sliced=True)])),
        node("Tail", ignored([rect((0.5, 0), pos=(0, -36), size=(64, 44), pivot=(0.5, 0)), image("BubbleTail", BUBBLE_BG)])),
        node("StringOnly", [rect(size=(260, 64)), {"type": "VerticalLayoutGroup", "fields": {
            "childAlignment": "MiddleCenter", "childControlWidth": True, "childControlHeight": True,
            "childForceExpandWidth": False, "childForceExpandHeight": False}}], [msg("Message")], active=False),
        node("StringAndIcon", [rect(size=(474, 150)), {"type": "GridLayoutGroup", "fields": {
            "cellSize": [150, 150], "spacing": [12, 12], "constraint": "FixedColumnCount", "constraintCount": 3,
            "childAlignment": "MiddleCenter"}}], [bubble_cell(i) for i in range(BUBBLE_CELLS)], active=False),
        node("SpecialPNJ", [rect(size=(300, 150)), {"type": "VerticalLayoutGroup", "fields": {
            "spacing": 10, "childAlignment": "MiddleCenter", "childControlWidth": True, "childControlHeight": True,
            "childForceExpandWidth": False, "childForceExpandHeight": False}}], [
            msg("Message"),
            node("Stuff", [rect(size=(300, 72)), {"type": "HorizontalLayoutGroup", "fields": {
                "spacing": 8, "childAlignment": "MiddleCenter", "childControlWidth": True, "childControlHeight": True,
                "childForceExpandWidth": False, "childForceExpandHeight": False}}]),
        ], active=False),
        node("Templates", ignored([rect(size=(10, 10))]), [figure, picto], active=False),
    ], active=False)

# ---- the barn's panel ----

BAR_GREY = [0.7169, 0.7169, 0.7169, 1]

def barn_hud_bar():
    """Over a barn: one bar a crop, stacked upwards from the panel's point (the barn's UIPoint). A bar is
    the crop's icon on the left and a pill filled to the stock's share with "stock/capacity" over it; its
    locked look is the grey full pill with a padlock."""
    fill = {"type": "Image", "fields": {"sprite": "@Sprites/UI/RoundPill", "color": GREEN, "type": "Filled",
                                         "fillMethod": "Horizontal", "fillAmount": 0, "raycastTarget": False}}
    bar = {"name": "BarnHUDBar", "active": False, "components": [
        rect(size=(330, 76)), {"type": "LayoutElement", "fields": {"preferredWidth": 330, "preferredHeight": 76}},
        {"type": "BarnHUDBar", "fields": {
            "Picto": "#Picto:Image", "LockedRoot": "#Locked", "UnlockedRoot": "#Unlocked",
            "LockedText": "#Locked/Padlock/Text:Text", "Amount": "#Unlocked/Amount:Text", "Bar": "#Bar",
            "FillBar": "#Bar/Fill:Image"}}],
        "children": [
            node("Bar", [rect((0, 0), (1, 1), (30, 0), (-60, -16)), image("RoundPill", DARK_PILL, sliced=True)], [
                node("Fill", [rect((0, 0), (1, 1), (0, 0), (-10, -10)), fill]),
            ]),
            node("Unlocked", [fill_rect()], [label("Amount", 36, rect((0, 0), (1, 1), (30, 0), (-60, 0)), value="0/100")]),
            node("Locked", [fill_rect()], [
                node("Padlock", [rect((1, 0.5), pos=(-40, 0), size=(52, 52)), image("RoundPill", [0.35, 0.35, 0.35, 1], sliced=True)],
                     [label("Text", 30, fill_rect(), value="?")]),
            ], active=False),
            node("Picto", [rect((0, 0.5), pos=(38, 0), size=(76, 76)), image()]),
        ]}
    return bar

def barn_hud():
    """The panel: its bars stacked upwards from the panel's point (the barn's UIPoint)."""
    return {"name": "BarnHUD", "components": [
        rect(size=(330, 10), pivot=(0.5, 0)),
        {"type": "BarnHUD", "fields": {"BarPrefab": "@Prefabs/BarnHUDBar", "BarRoot": "#Bars"}}],
        "children": [
            node("Bars", [rect((0.5, 0), pos=(0, 0), size=(330, 10), pivot=(0.5, 0)),
                          {"type": "VerticalLayoutGroup", "fields": {
                              "spacing": 8, "childAlignment": "LowerCenter", "childControlWidth": False,
                              "childControlHeight": False, "childForceExpandWidth": False,
                              "childForceExpandHeight": False}},
                          {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}}]),
        ]}

# ---- the worker popup ----

CREAM = [1, 0.97, 0.88, 1]
BROWN = [0.29, 0.2, 0.12, 1]

def upgrade_line(i, capacity):
    """One line of the worker popup: its picture, title and level on the left, the crop (or, for the
    capacity, the three crops) with the line's text in the middle, the buy button on the right (the price,
    or the ad symbol and the hard currency an ad gives), and a worker's skin button."""
    at = f"#PopupWorker/Window/Lines/Line{i}"
    crops = 3 if capacity else 1
    crop_nodes = []
    for j in range(crops):
        icon_x, size = (114 + j * 125, 32) if capacity else (136, 48)
        crop_nodes.append(node(f"Crop{j}", [rect((0, 0.5), pos=(icon_x, -24), size=(size, size)), image()]))
        crop_nodes.append(node(f"CropText{j}", [
            rect((0, 0.5), pos=(icon_x + size // 2 + 2, -24), size=(90 if capacity else 300, 50), pivot=(0, 0.5)),
            {"type": "Text", "fields": {"fontSize": 20 if capacity else 26, "fontStyle": "Bold", "color": BROWN,
                                        "alignment": "MiddleLeft", "raycastTarget": False,
                                        "horizontalOverflow": "Overflow", "text": ""}}]))
    def t(name, size, r, value="", color=WHITE, align="MiddleCenter"):
        return node(name, [r, {"type": "Text", "fields": {"fontSize": size, "fontStyle": "Bold", "color": color,
                                                           "alignment": align, "raycastTarget": False,
                                                           "horizontalOverflow": "Overflow", "text": value}}])
    fields = {
        "Title": f"{at}/Title:Text", "LevelText": f"{at}/Level:Text", "CostText": f"{at}/Button/Price/Cost:Text",
        "ButtonText": f"{at}/Button/Label:Text",
        "CropUpgradeText": [f"{at}/Middle/CropText{j}:Text" for j in range(crops)],
        "CropIcon": [f"{at}/Middle/Crop{j}:Image" for j in range(crops)],
        "UpgradeLineIcon": f"{at}/Icon:Image", "MaxedText": f"{at}/Maxed", "Background": f"{at}:Image",
        "PlayIcon": f"{at}/Button/Play:Image",
        "UnlockColor": GREEN, "UpgradeColor": [0.2, 0.6, 0.9, 1], "GrayedButtonColor": [0.62, 0.62, 0.62, 1],
        "AdGateColors": {"Background": [0.98, 0.62, 0.12, 1], "PlayButton": WHITE},
        "AdGateNoAdColors": {"Background": [0.75, 0.66, 0.55, 1], "PlayButton": [0.9, 0.9, 0.9, 1]},
        "PopupBackgroundColor": [0.98, 0.91, 0.76, 1], "PopupLockedBackgroundColor": [0.8, 0.77, 0.72, 1],
        "PictoLockedColor": [0.45, 0.45, 0.45, 1],
        "HCGainRoot": f"{at}/Button/HCGain", "HCGainText": f"{at}/Button/HCGain/Amount:Text",
        "UpgradeButton": f"{at}/Button:Button", "PriceRoot": f"{at}/Button/Price",
        "SkinButtonRoot": f"{at}/Skin", "SkinButton": f"{at}/Skin:Button"}
    return node(f"Line{i}", [rect((0.5, 1), pos=(0, -175 - 160 * i), size=(690, 150)),
                             image("RoundPanel", [0.98, 0.91, 0.76, 1], sliced=True),
                             {"type": "BarnUpgradeLine", "fields": fields}], [
        node("Icon", [rect((0, 1), pos=(58, -50), size=(72, 72)), image("Parcel" if capacity else "ToolScythe")]),
        t("Title", 34, rect((0, 1), pos=(110, -30), size=(270, 50), pivot=(0, 0.5)), "", BROWN, "MiddleLeft"),
        t("Level", 26, rect((0, 1), pos=(385, -30), size=(95, 44), pivot=(0, 0.5)), "", [0.45, 0.33, 0.2, 1], "MiddleLeft"),
        node("Middle", [rect((0, 0.5), pos=(0, 0), size=(460, 100), pivot=(0, 0.5))], crop_nodes),
        node("Maxed", [rect((1, 0.5), pos=(-108, 0), size=(190, 90))], [
            label("Text", 46, fill_rect(), value="MAX", color=GOLD)], active=False),
        node("Button", [rect((1, 0.5), pos=(-108, -5), size=(190, 112)),
                        image("RoundButton", GREEN, sliced=True, raycast=True), {"type": "Button"}], [
            label("Label", 34, rect((0, 1), (1, 1), (0, -28), (0, 44)), value="Buy"),
            node("Price", [rect((0, 0), (1, 0), (0, 32), (0, 50))], [
                node("Coin", [rect((0, 0.5), pos=(34, 0), size=(50, 50)), image("Coin")]),
                label("Cost", 36, rect((0, 0), (1, 1), (24, 0), (-56, 0)), value="0"),
            ]),
            node("Play", [rect((0, 0), (1, 0), (0, 36), (44, 44)), image("Arrow")], active=False),
            node("HCGain", [rect((0.5, 1), pos=(0, 18), size=(150, 50)), image("RoundPill", DARK_PILL, sliced=True)], [
                node("Gem", [rect((0, 0.5), pos=(24, 0), size=(44, 44)), image("Gem")]),
                label("Amount", 32, rect((0, 0), (1, 1), (22, 0), (-48, 0)), value="+10"),
            ], active=False),
        ]),
        node("Skin", [rect((0, 0), pos=(58, 26), size=(90, 40)),
                      image("RoundButton", [0.55, 0.4, 0.85, 1], sliced=True, raycast=True), {"type": "Button"}],
             [label("Label", 24, fill_rect(), value="Skin")], active=False),
    ])

def worker_popup():
    """The barn's worker popup: three worker lines and the capacity line on a cream panel over a dimmed
    screen, with its close button; 750 x 840 once a worker is hired (the capacity line shows), else 750 x 580."""
    lines = [upgrade_line(i, i == 3) for i in range(4)]
    return node("PopupWorker", [fill_rect(), {"type": "PopupWorker", "fields": {
        "Lines": [f"#PopupWorker/Window/Lines/Line{i}:BarnUpgradeLine" for i in range(4)],
        "Window": "#PopupWorker/Window:RectTransform", "CloseButton": "#PopupWorker/Window/Close:Button"}}], [
        node("Dim", [fill_rect(), image(color=[0, 0, 0, 0.45], raycast=True)]),
        node("Window", [rect(pos=(0, 60), size=(750, 840), pivot=(0.5, 0.5)), image("RoundPanel", CREAM, sliced=True, raycast=True)], [
            label("Title", 56, rect((0.5, 1), pos=(0, -60), size=(600, 80)), key="Workers", value="Workers", color=BROWN),
            node("Lines", [fill_rect()], lines),
            node("Close", [rect((1, 1), pos=(-20, -20), size=(100, 100), pivot=(1, 1)),
                           image("RoundButton", [0.9, 0.35, 0.3, 1], sliced=True, raycast=True), {"type": "Button"}],
                 [label("X", 52, fill_rect(), value="X")]),
        ]),
    ], active=False)

# ---- the HUD ----

def hud():
    header = node("Header", [rect((0, 1), (1, 1), (0, 0), (0, 180), pivot=(0.5, 1))], [
        pill("Coins", 200, (0, 1), "Coin", "7"),
        pill("Parcels", 0, (0.5, 1), "Parcel", "0"),
        node("Gems", [rect((1, 1), pos=(-200, -86), size=(250, 92))], [
            node("BG", [fill_rect(), image("RoundPill", DARK_PILL, sliced=True)]),
            node("Icon", [rect((0, 0.5), pos=(10, 0), size=(116, 116)), image("Gem")]),
            label("Amount", 54, rect((0, 0), (1, 1), (20, 0), (-136, 0)), value="0"),
            node("Plus", [rect((1, 0.5), pos=(-10, 0), size=(70, 70)), image("Plus")], active=False),
        ]),
    ])
    column = node("InventoryRoot", [rect((0, 1), pos=(0, 0), size=(260, 1300), pivot=(0, 1))], [
        node("Swap", [rect((0, 1), pos=(70, -50), size=(88, 88)), image("Swap", raycast=True), {"type": "Button"}], [
            node("Base", [fill_rect()]), node("Back", [fill_rect()], active=False)], active=False),
        node("ScaleRoot", [rect((0, 1), pos=(0, -115), size=(260, 1100), pivot=(0, 1))], [
            node("Column", [rect((0, 1), pos=(16, 0), size=(230, 1100), pivot=(0, 1))], [
                node("Content", [rect((0, 1), (1, 1), (0, 0), (0, 1100), pivot=(0, 1)),
                                 {"type": "VerticalLayoutGroup", "fields": {
                                     "spacing": 12, "childAlignment": "UpperLeft", "childControlWidth": False,
                                     "childControlHeight": False, "childForceExpandWidth": False,
                                     "childForceExpandHeight": False}}]),
            ]),
        ]),
    ])
    # The shop button shows; the tutorial hides it while it runs.
    buttons = node("ButtonRoot", [rect((1, 1), pos=(0, -200), size=(220, 720), pivot=(1, 1))], [
        node("Shop", [rect((1, 1), pos=(-30, 0), size=(170, 170), pivot=(1, 1)),
                      image("RoundButton", [0.99, 0.96, 0.88, 1], sliced=True, raycast=True), {"type": "Button"}], [
            node("Icon", [rect(pos=(0, 16), size=(100, 100)), image("Gem")]),
            label("Label", 34, rect((0.5, 0), pos=(0, 30), size=(170, 44)), key="Shop", value="Shop",
                  color=WHITE),
            free_chest_badge(),
        ]),
        {"prefab": "Prefabs/PiggyBankButton", "name": "PiggyBank"},
        {"prefab": "Prefabs/BikeButton", "name": "Bike"},
        node("Settings", [rect((1, 1), pos=(-55, -570), size=(120, 120), pivot=(1, 1)),
                          image("RoundButton", [0.99, 0.96, 0.88, 1], sliced=True, raycast=True), {"type": "Button"}], [
            node("Icon", [rect(size=(96, 96)), image("Gear")]),
        ]),
    ])
    # The context buttons stand in a row centred under the farmer (who is at the screen's centre), clear of
    # him and of what stands beside him (a stall, the price of the next parcel).
    toolbox = node("ToolBox", [rect((0.5, 0.5), pos=(0, -330), size=(500, 240)),
                               {"type": "ToolBox", "fields": {
                                   "InteractionButtonPrefab": "@Prefabs/InteractionButton",
                                   "InteractionButtonRVPrefab": "@Prefabs/InteractionButtonRV",
                                   "InteractionButtonsRoot": "#GameScreen/ToolBox/Buttons",
                                   "SuperFarmerRoot": "#GameScreen/ToolBox/SuperFarmer",
                                   "FieldToolSprites": ["@Sprites/UI/ToolSeed", "@Sprites/UI/ToolWater", "@Sprites/UI/ToolScythe"],
                                   "GoldFieldToolSprites": ["@Sprites/UI/ToolSeed", "@Sprites/UI/ToolWater", "@Sprites/UI/ToolScythe"]}}], [
        node("Buttons", [fill_rect(), {"type": "HorizontalLayoutGroup", "fields": {
            "spacing": 24, "childAlignment": "MiddleCenter", "childControlWidth": False, "childControlHeight": False,
            "childForceExpandWidth": False, "childForceExpandHeight": False}}]),
        super_farmer_area(),
    ])
    # The column's holder sits below the counters; the column itself moves down on tall screens.
    area = node("InventoryArea", [rect((0, 1), pos=(0, -170), size=(260, 1300), pivot=(0, 1))], [column])
    game_screen = node("GameScreen", [fill_rect()], [header, area, buttons, toolbox])
    minigame = node("MiniGameScreen", [fill_rect()], [
        node("Progress", [rect((0.5, 1), pos=(0, -240), size=(700, 60)), image("RoundPill", DARK_PILL, sliced=True)], [
            node("Fill", [rect((0, 0), (1, 1), (0, 0), (-12, -12)),
                          {"type": "Image", "fields": {"sprite": "@Sprites/UI/RoundPill", "color": GOLD, "type": "Filled",
                                                       "fillMethod": "Horizontal", "fillAmount": 0, "raycastTarget": False}}])]),
        label("Caption", 54, rect((0.5, 1), pos=(0, -320), size=(900, 80)), value=""),
        node("Buttons", [rect((0.5, 0), pos=(0, 300), size=(600, 240))], active=False),
        node("Close", [rect((1, 1), pos=(-90, -260), size=(120, 120)),
                       image("RoundButton", [0.9, 0.35, 0.3, 1], sliced=True, raycast=True),
                       {"type": "CustomButton", "fields": {"ButtonImage": "#MiniGameScreen/Close:Image",
                                                          "LabelText": "#MiniGameScreen/Close/X:Text",
                                                          "ButtonTextActiveColor": WHITE}}],
             [label("X", 60, fill_rect(), value="X")], active=False),
    ], active=False)
    # The shop and the offers' popups are their own prefabs (tools/uiart/shopprefab.py).
    shop = {"prefab": "Prefabs/Shop", "name": "ShopPanel", "active": False}
    offers = [{"prefab": "Prefabs/" + name, "name": name, "active": False}
              for name in ("StarterPackPopup", "VIPPopUp", "PopUpPiggyBank", "PopUpPurchase")]
    busy = node("AsyncRoot", [fill_rect(), image(color=[0, 0, 0, 0.35], raycast=True)], active=False)
    tuto = node("Tuto", [fill_rect(), {"type": "TutoManager", "fields": {
        "TutoHandRoot": "#Tuto/Gesture", "Hand": "#Tuto/Hand", "TapFeedback": "#Tuto/Gesture/Tap"}}], [
        node("Gesture", [rect((0.5, 0), pos=(0, 420), size=(10, 10))], [
            node("Hand", [rect(size=(170, 170)), image("Hand")]),
            node("Tap", [rect(size=(150, 150)), image("Ring", [1, 1, 1, 0.8])], active=False),
        ], active=False),
        node("Hand", [rect(size=(150, 150), pivot=(0.3, 0.9)), image("Hand")], active=False),
        node("UnlockSkinTuto", [fill_rect(), {"type": "UnlockSkinTuto", "fields": {
            "ShopButton": "#Tuto/UnlockSkinTuto/Visual/Shop", "VisualRoot": "#Tuto/UnlockSkinTuto/Visual",
            "HandRootRT": "#Tuto/UnlockSkinTuto/Visual/HandRoot", "HandRT": "#Tuto/UnlockSkinTuto/Visual/HandRoot/Hand",
            "PopupSprite": "@Sprites/UI/Gem", "MesssageLoc": "UnlockSkinTutoMsg"}}], [
            node("Visual", [fill_rect()], [
                node("Dim", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
                node("Shop", [rect((1, 1), pos=(-115, -285), size=(170, 170)),
                              image("RoundButton", [0.99, 0.96, 0.88, 1], sliced=True, raycast=True), {"type": "Button"}],
                     [node("Icon", [rect(pos=(0, 16), size=(100, 100)), image("Gem")])]),
                node("HandRoot", [rect((1, 1), pos=(-115, -285), size=(10, 10))],
                     [node("Hand", [rect(pos=(20, -40), size=(150, 150)), image("Hand")])]),
            ], active=False),
        ]),
    ])
    return {"name": "HUD", "components": [fill_rect(), {"type": "CanvasGroup"}], "children": [
        node("SignRoot", [fill_rect()]),
        node("BarnHUDRoot", [fill_rect()]),
        bubble(),
        game_screen, minigame, shop, worker_popup()] + offers + [
        node("SpritesRoot", [fill_rect()]),
        busy,
        tuto,
        node("Riddle", [rect(size=(120, 120)), image("Ring", [1, 1, 1, 0.9])], active=False),
    ]}

# ---- widgets on the HUD ----

def press_feedback(hud_root):
    """Every press on a button of the canvas gives the click feedback at once: the HUD root carries the
    raycaster that looks for buttons under each press."""
    hud_root["components"].append({"type": "UIRaycaster"})
    return hud_root

# ---- main ----

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "Prefabs")
    files = {"HUD": press_feedback(hud()), "InventoryCell": inventory_cell(), "FlySprite": fly_sprite(),
             "PoppingTextGain": popping_text_gain(), "InteractionButton": tool_button("InteractionButton", False),
             "InteractionButtonRV": tool_button("InteractionButtonRV", True), "TutoPlug": tuto_plug(),
             "TutoArrow": tuto_arrow(), "PopUpInfo": message_popup(), "FieldSign": field_sign(), "BarnHUD": barn_hud(), "BarnHUDBar": barn_hud_bar()}
    for name, data in files.items():
        with open(os.path.join(out, name + ".json"), "w") as f:
            # The message popup stays on one line per file: the damaged-input test edits its picture entry.
            json.dump(data, f, indent=None if name == "PopUpInfo" else 1)
            f.write("\n")
    animators = {"GoldenToolButton": golden_tool_button_animator(), "AdCollectButton": ad_collect_button_animator()}
    for name, data in animators.items():
        with open(os.path.join(os.path.dirname(os.path.abspath(out)), "Animators", name + ".json"), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")

if __name__ == "__main__":
    main()
