#!/usr/bin/env python3
"""Writes the shop's and the offers' prefabs (resources/Prefabs/Shop.json, PopUpPurchase.json,
PopUpPiggyBank.json, StarterPackPopup.json, VIPPopUp.json, VIPBooth.json, PiggyBankButton.json,
BikeButton.json) with the HUD generator's element helpers. The HUD prefab (hudprefab.py) holds them as nested
instances; the VIP booth is the 3D diorama the VIP popup films, spawned beside the HUD.

Usage: python3 tools/uiart/shopprefab.py [PREFABDIR]   (default resources/Prefabs)

Like the HUD, everything is laid out in the 1080 x 1920 reference canvas by anchors: the shop's window
stretches with the screen (taller phones get more room, tablets more width) and its cards keep their size
in its middle. Sections: helpers; the cards; the shop's panels; the popups; the VIP booth; the HUD buttons;
main.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hudprefab import DARK_PILL, GOLD, GREEN, WHITE, fill_rect, image, label, loc, node, rect, text  # noqa: E402

CREAM = [1, 0.97, 0.88, 1]
BROWN = [0.29, 0.2, 0.12, 1]
RED = [0.9, 0.35, 0.3, 1]
BLUE = [0.24, 0.55, 0.9, 1]
GREY = [0.55, 0.55, 0.58, 1]

# ---- helpers ----

def icon(name, rect_comp, color=WHITE):
    return {"type": "Image", "fields": {"sprite": "@Sprites/Shop/" + name, "color": color, "raycastTarget": False}}

def pic(name, sprite, rect_comp, folder="Shop"):
    return node(name, [rect_comp, {"type": "Image", "fields": {"sprite": "@Sprites/%s/%s" % (folder, sprite),
                                                               "color": WHITE, "raycastTarget": False}}])

def dark_label(name, size, rect_comp, key=None, value=None, align="MiddleCenter"):
    comps = [rect_comp, {"type": "Text", "fields": {"fontSize": size, "fontStyle": "Bold", "color": BROWN,
                                                    "alignment": align, "raycastTarget": False,
                                                    "horizontalOverflow": "Overflow"}}]
    if value is not None:
        comps[1]["fields"]["text"] = value
    if key:
        comps.append(loc(key))
    return node(name, comps)

def button(name, rect_comp, color, children, active=True):
    return node(name, [rect_comp, image("RoundButton", color, sliced=True, raycast=True), {"type": "Button"}],
                children, active=active)

def close_button(x=-24, y=-24):
    return button("Close", rect((1, 1), pos=(x, y), size=(110, 110), pivot=(1, 1)), RED,
                  [label("X", 56, fill_rect(), value="X")])

# ---- the cards ----

def shop_card(path, name, long, product, title_key, title, picture, value=0, theoretical=0, ribbon=None):
    """An offer sold for real money: its picture, title, price button, owned state, countdown, ribbon and
    crossed-out price. `path` is the card's place under the shop's root."""
    p = "#" + path + "/"
    w, h = (870, 230) if long else (420, 260)
    fields = {"LongCard": long, "ProductId": product, "PriceButton": p + "Price", "PriceText": p + "Price/Label:Text",
              "CheckedButton": p + "Checked", "CheckIcon": p + "Checked/Check", "TimerText": p + "Checked/Timer:Text",
              "TitleText": p + "Title:Text", "LimitedOfferTimer": p + "Limited:Text", "Button": "#" + path + ":Button",
              "RibonRoot": p + "Ribbon", "RibbonText": p + "Ribbon/Label:Text", "FakePriceRoot": p + "FakePrice",
              "FakePriceText": p + "FakePrice/Label:Text", "Value": value, "TheoricalValue": theoretical}
    if ribbon:
        fields["RibbonMessage"] = ribbon
    if long:
        picture_rect, title_rect = rect((0, 0.5), pos=(120, 0), size=(170, 170)), rect((0, 1), pos=(460, -56), size=(520, 70))
        price_rect = rect((1, 0), pos=(-160, 60), size=(260, 96))
        limited_rect = rect((0, 0), pos=(420, 50), size=(420, 50))
        fake_rect = rect((1, 0), pos=(-160, 150), size=(240, 50))
    else:
        picture_rect, title_rect = rect((0.5, 1), pos=(0, -64), size=(100, 100)), rect((0.5, 1), pos=(0, -138), size=(400, 44))
        price_rect = rect((0.5, 0), pos=(0, 48), size=(240, 76))
        limited_rect = rect((0.5, 1), pos=(0, -20), size=(400, 40))
        fake_rect = rect((1, 1), pos=(-70, -30), size=(150, 40))
    title_comps = [title_rect, {"type": "Text", "fields": {"fontSize": 44 if long else 30, "fontStyle": "Bold",
                                                            "color": BROWN, "alignment": "MiddleCenter", "text": title,
                                                            "raycastTarget": False, "horizontalOverflow": "Overflow"}}]
    if title_key:
        title_comps.append(loc(title_key))
    return node(name, [rect(size=(w, h)), {"type": "LayoutElement", "fields": {"preferredWidth": w, "preferredHeight": h}},
                       image("RoundPanel", [1, 1, 1, 1], sliced=True, raycast=True), {"type": "Button"},
                       {"type": "ShopCard", "fields": fields}], [
        pic("Picture", picture, picture_rect),
        node("Title", title_comps),
        dark_label("Desc", 28, rect((0, 1), pos=(460, -104), size=(520, 44)), value="") if long else node("Desc", [rect(size=(0, 0))]),
        button("Price", price_rect, GREEN, [label("Label", 40, fill_rect(), value="n/a")]),
        node("Checked", [price_rect, image("RoundPill", [0.85, 0.95, 0.8, 1], sliced=True)], [
            pic("Check", "Check", rect(size=(76, 76))),
            dark_label("Timer", 40, fill_rect(), value="00:00:00"),
        ], active=False),
        dark_label("Limited", 32, limited_rect, value=""),
        node("Ribbon", [rect((0, 1), pos=(90, -22), size=(180, 50)), image("RoundPill", RED, sliced=True)],
             [label("Label", 28, fill_rect(), value="")], active=False),
        node("FakePrice", [fake_rect], [
            dark_label("Label", 30, fill_rect(), value=""),
            node("Strike", [rect((0, 0.5), (1, 0.5), (0, 0), (0, 4)), image(color=[0.8, 0.15, 0.1, 0.9])]),
        ], active=False),
    ], active=True)

def hc_card(path, name, value, minutes, picture, ribbon=None):
    """Money for hard currency: the gain shown, the hard-currency price button."""
    p = "#" + path + "/"
    fields = {"HCValue": value, "SCGainMin": minutes, "Picto": p + "Picture:Image", "ValueText": p + "Value:Text",
              "RibbonText": p + "Ribbon/Label:Text", "RibonRoot": p + "Ribbon", "Button": p + "Price:HCButton",
              "CoinDrop": "@Prefabs/Island/Coin"}
    if ribbon:
        fields["RibbonMessage"] = ribbon
    return node(name, [rect(size=(870, 260)), {"type": "LayoutElement", "fields": {"preferredWidth": 870, "preferredHeight": 260}},
                       image("RoundPanel", [1, 1, 1, 1], sliced=True), {"type": "HCCard", "fields": fields}], [
        pic("Picture", picture, rect((0, 0.5), pos=(130, 0), size=(170, 170))),
        dark_label("Value", 60, rect((0, 0.5), pos=(420, 20), size=(360, 90)), value="0"),
        pic("Coin", "Coin", rect((0, 0.5), pos=(420, -60), size=(60, 60)), folder="UI"),
        dark_label("Minutes", 30, rect((0, 0.5), pos=(530, -60), size=(140, 50)), value="%g min" % minutes, align="MiddleLeft"),
        node("Price", [rect((1, 0.5), pos=(-160, 0), size=(250, 110)),
                       {"type": "Image", "fields": {"sprite": "@Sprites/Shop/RoundButtonGreen", "type": "Sliced"}},
                       {"type": "Button"},
                       {"type": "HCButton", "fields": {"PriceText": p + "Price/Label:Text", "ButtonBG": p + "Price:Image",
                                                       "ActiveSprite": "@Sprites/Shop/RoundButtonGreen",
                                                       "UnactiveSprite": "@Sprites/Shop/RoundButtonGrey"}}], [
            pic("Gem", "Gem", rect((0, 0.5), pos=(50, 0), size=(64, 64)), folder="UI"),
            label("Label", 44, rect((0, 0), (1, 1), (30, 0), (-70, 0)), value=str(value)),
        ]),
        node("Ribbon", [rect((0, 1), pos=(90, -22), size=(180, 50)), image("RoundPill", RED, sliced=True)],
             [label("Label", 28, fill_rect(), value="")], active=False),
    ])

def free_chest(path):
    p = "#" + path + "/"
    return node("FreeChest", [rect(size=(420, 260)), {"type": "LayoutElement", "fields": {"preferredWidth": 420, "preferredHeight": 260}},
                              image("RoundPanel", [1, 0.93, 0.7, 1], sliced=True),
                              {"type": "FreeChestButton", "fields": {
                                  "BG": "#" + path + ":Image", "ClaimableBGSprite": "@Sprites/UI/RoundPanel",
                                  "NonClaimableBGSprite": "@Sprites/Shop/RoundButtonGrey", "TimerRoot": p + "Timer",
                                  "TimerText": p + "Timer/Label:Text", "BonusCoinsRoot": p + "Bonus",
                                  "BonusCoinText": p + "Bonus/Label:Text", "ChestClosed": p + "Chest/Closed",
                                  "ChestOpened": p + "Chest/Opened", "ChestRoot": p + "Chest", "ClaimButton": p + "Claim",
                                  "FlySpritePrefab": "@Prefabs/FlySprite", "StartPos": [0, 40], "EndPos": [0, 900]}}], [
        node("Chest", [rect((0.5, 1), pos=(0, -70), size=(116, 116))], [
            pic("Closed", "Chest", fill_rect()),
            node("Opened", [fill_rect(), {"type": "Image", "fields": {"sprite": "@Sprites/Shop/ChestOpened", "raycastTarget": False}}],
                 active=False),
        ]),
        dark_label("Title", 30, rect((0.5, 1), pos=(0, -146), size=(400, 44)), key="FreeChest", value="Free chest"),
        button("Claim", rect((0.5, 0), pos=(0, 48), size=(240, 76)), GOLD,
               [label("Label", 40, fill_rect(), key="Claim", value="Claim")]),
        node("Timer", [rect((0.5, 0), pos=(0, 48), size=(240, 76)), image("RoundPill", DARK_PILL, sliced=True)],
             [label("Label", 40, fill_rect(), value="00:00:00")], active=False),
        node("Bonus", [rect((0.5, 1), pos=(0, -30), size=(300, 56)), image("RoundPill", GREEN, sliced=True)], [
            label("Label", 36, fill_rect(), value="0"),
        ], active=False),
    ])

# ---- the shop's panels ----

HOME = "Window/Home"
HC = "Window/HC"
SC = "Window/SC"

def home_panel():
    lp, sp = HOME + "/Long", HOME + "/Small"
    longs = [
        shop_card(lp + "/StarterPackCard", "StarterPackCard", True, "com.quorvane.orchavell.starterpack", "StarterPack",
                  "Starter pack", "Gift", ribbon="BestOffer"),
        shop_card(lp + "/TrialCard", "TrialCard", True, "com.quorvane.orchavell.trialpack", "TrialPack", "Bundle", "Bundle"),
        shop_card(lp + "/UnlimitedPowerCard", "UnlimitedPowerCard", True, "com.quorvane.orchavell.unlimitedpower",
                  "UnlimitedPower", "Unlimited power", "Bolt"),
        shop_card(lp + "/BikeCard", "BikeCard", True, "com.quorvane.orchavell.bike", "Bike", "Bike", "Bike"),
    ]
    longs[0]["components"].append({"type": "StarterPackShopCard", "fields": {"DogDesc": "#" + lp + "/StarterPackCard/Desc:Text"}})
    smalls = [
        shop_card(sp + "/FreeRainCard", "FreeRainCard", False, "com.quorvane.orchavell.freerain", "FreeRain", "Free rain", "Rain"),
        shop_card(sp + "/CatCard", "CatCard", False, "com.quorvane.orchavell.cat", None, "+25% coins", "Cat"),
        shop_card(sp + "/DogCard", "DogCard", False, "com.quorvane.orchavell.dog", None, "+30% barns", "Dog"),
        free_chest(sp + "/FreeChest"),
    ]
    return node("Home", [rect((0, 0), (1, 1), (0, -40), (0, -420))], [
        dark_label("BundleTimer", 34, rect((0.5, 1), pos=(0, -10), size=(800, 50)), value=""),
        node("Long", [rect((0.5, 1), pos=(0, -50), size=(870, 740), pivot=(0.5, 1)),
                      {"type": "VerticalLayoutGroup", "fields": {"spacing": 20, "childAlignment": "UpperCenter",
                                                                 "childControlWidth": False, "childControlHeight": False,
                                                                 "childForceExpandWidth": False, "childForceExpandHeight": False}}],
             longs),
        node("Small", [rect((0.5, 1), pos=(0, -560), size=(870, 820), pivot=(0.5, 1)),
                       {"type": "GridLayoutGroup", "fields": {"cellSize": [420, 260], "spacing": [30, 20],
                                                              "constraint": "FixedColumnCount", "constraintCount": 2,
                                                              "childAlignment": "UpperCenter"}}],
             smalls),
    ])

def hc_panel():
    cards = []
    values = [100, 250, 700, 1750, 4500, 10000]
    base = 100 / 0.99  # what one unit of price buys in the smallest pack
    prices = [0.99, 1.99, 4.99, 9.99, 19.99, 39.99]
    ribbons = [None, None, "Popular", None, "BestValue", None]
    for i, v in enumerate(values):
        theoretical = int(round(prices[i] * base))
        cards.append(shop_card(HC + "/Grid/HC%d" % (i + 1), "HC%d" % (i + 1), False,
                               "com.quorvane.orchavell.hcpack%d" % (i + 1), None, str(v), "GemPack%d" % (i + 1),
                               value=v, theoretical=theoretical, ribbon=ribbons[i]))
    return node("HC", [rect((0, 0), (1, 1), (0, -40), (0, -420))], [
        node("Grid", [rect((0.5, 1), pos=(0, -20), size=(870, 1200), pivot=(0.5, 1)),
                      {"type": "GridLayoutGroup", "fields": {"cellSize": [420, 260], "spacing": [30, 30],
                                                             "constraint": "FixedColumnCount", "constraintCount": 2,
                                                             "childAlignment": "UpperCenter"}}], cards),
    ], active=False)

def sc_panel():
    cards = [hc_card(SC + "/List/SC1", "SC1", 60, 5, "Coins"), hc_card(SC + "/List/SC2", "SC2", 150, 15, "Coins", "Popular"),
             hc_card(SC + "/List/SC3", "SC3", 400, 45, "Coins", "BestValue")]
    return node("SC", [rect((0, 0), (1, 1), (0, -40), (0, -420))], [
        node("List", [rect((0.5, 1), pos=(0, -20), size=(870, 900), pivot=(0.5, 1)),
                      {"type": "VerticalLayoutGroup", "fields": {"spacing": 30, "childAlignment": "UpperCenter",
                                                                 "childControlWidth": False, "childControlHeight": False,
                                                                 "childForceExpandWidth": False, "childForceExpandHeight": False}}],
             cards),
    ], active=False)

def confirm_purchase():
    def answer(name, x, color, key, value):
        return node(name, [rect(pos=(x, -170), size=(300, 120)), image("RoundButton", color, sliced=True, raycast=True),
                           {"type": "CustomButton", "fields": {"ButtonImage": "#Confirm/Window/" + name + ":Image",
                                                              "LabelText": "#Confirm/Window/" + name + "/Label:Text",
                                                              "ButtonTextActiveColor": WHITE}}],
                    [label("Label", 46, rect((0, 0), (1, 1), (0, 6), (-20, 0)), key=key, value=value)])
    return node("Confirm", [fill_rect(), {"type": "PopUpConfirmPurchase", "fields": {
        "HCText": "#Confirm/Window/HC/Label:Text", "SCText": "#Confirm/Window/SC/Label:Text",
        "Icon": "#Confirm/Window/Icon:Image", "DeclineButton": "#Confirm/Window/Decline:CustomButton",
        "AcceptButton": "#Confirm/Window/Accept:CustomButton"}}], [
        node("Dim", [fill_rect(), image(color=[0, 0, 0, 0.5], raycast=True)]),
        node("Window", [rect(size=(820, 560)), image("RoundPanel", CREAM, sliced=True, raycast=True)], [
            pic("Icon", "Coins", rect(pos=(-200, 110), size=(170, 170))),
            node("SC", [rect(pos=(120, 140), size=(360, 90))], [dark_label("Label", 58, fill_rect(), value="0")]),
            node("HC", [rect(pos=(120, 50), size=(360, 80))], [
                pic("Gem", "Gem", rect((0, 0.5), pos=(40, 0), size=(70, 70)), folder="UI"),
                dark_label("Label", 50, rect((0, 0), (1, 1), (40, 0), (-80, 0)), value="0")]),
            answer("Accept", 170, GREEN, "Yes", "Yes"),
            answer("Decline", -170, RED, "No", "No"),
        ]),
    ], active=False)

def footer():
    tabs = []
    for i, (name, sprite, folder) in enumerate([("Home", "Home", "Shop"), ("Gems", "Gem", "UI"), ("Coins", "Coins", "Shop"),
                                                ("Skins", "Skins", "Shop")]):
        tabs.append(node("Tab%d" % i, [rect((0.125 + 0.25 * i, 0.5), pos=(0, 0), size=(200, 180)),
                                      image(color=[1, 1, 1, 0.01], raycast=True), {"type": "Button"}], [
            node("Icon", [rect(size=(110, 110)), {"type": "Image", "fields": {"sprite": "@Sprites/%s/%s" % (folder, sprite),
                                                                              "raycastTarget": False}}])]))
    return node("Footer", [rect((0, 0), (1, 0), (0, 0), (0, 220), pivot=(0.5, 0)), image("RoundPanel", [0.93, 0.85, 0.68, 1], sliced=True)],
                [node("Focus", [rect((0, 0.5), pos=(0, 0), size=(210, 200)), image("RoundPill", [1, 1, 1, 0.55], sliced=True)])] + tabs)

def shop():
    tabs = ["#Window/Footer/Tab%d/Icon:Image" % i for i in range(4)]
    fields = {
        "NoInternetRoot": "#Window/NoInternet",
        "TrialCard": "#" + HOME + "/Long/TrialCard", "StarterPackCard": "#" + HOME + "/Long/StarterPackCard",
        "UnlimitedPowerCard": "#" + HOME + "/Long/UnlimitedPowerCard", "BikeCard": "#" + HOME + "/Long/BikeCard",
        "FreeRainCard": "#" + HOME + "/Small/FreeRainCard", "CatCard": "#" + HOME + "/Small/CatCard",
        "DogCard": "#" + HOME + "/Small/DogCard",
        "HardCurrencyCards": ["#" + HC + "/Grid/HC%d" % i for i in range(1, 7)],
        "SoftCurrencyCards": ["#" + SC + "/List/SC%d" % i for i in range(1, 4)],
        "ConfirmPurchase": "#Confirm", "BGFade": "#BGFade",
        "ScrollView_Home": "#" + HOME, "ScrollView_HC": "#" + HC, "ScrollView_SC": "#" + SC,
        "BundleTimerText": "#" + HOME + "/BundleTimer:Text", "HCBalanceText": "#Window/Balance/Label:Text",
        # The footer stands clear of the ad banner along the screen's bottom (150 units high).
        "FocusRoot": "#Window/Footer/Focus", "Buttons": tabs, "FooterOffset": 100, "FooterRT": "#Window/Footer",
        "HomeLayoutCards": ["#" + HOME + "/Long/StarterPackCard", "#" + HOME + "/Long/TrialCard",
                            "#" + HOME + "/Long/UnlimitedPowerCard", "#" + HOME + "/Long/BikeCard",
                            "#" + HOME + "/Small/FreeRainCard", "#" + HOME + "/Small/CatCard", "#" + HOME + "/Small/DogCard"],
    }
    return {"name": "ShopPanel", "active": False, "components": [fill_rect(), {"type": "ShopPanel", "fields": fields}], "children": [
        node("BGFade", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
        node("Window", [rect((0, 0), (1, 1), (0, -10), (-40, -100)), image("RoundPanel", CREAM, sliced=True, raycast=True)], [
            dark_label("Title", 72, rect((0.5, 1), pos=(0, -80), size=(700, 100)), key="Shop", value="Shop"),
            node("Balance", [rect((0, 1), pos=(170, -80), size=(250, 92)), image("RoundPill", DARK_PILL, sliced=True)], [
                pic("Icon", "Gem", rect((0, 0.5), pos=(10, 0), size=(100, 100)), folder="UI"),
                label("Label", 50, rect((0, 0), (1, 1), (30, 0), (-100, 0)), value="0")]),
            close_button(),
            home_panel(), hc_panel(), sc_panel(),
            footer(),
            node("NoInternet", [rect((0, 0), (1, 1), (0, -40), (0, -420)), image("RoundPanel", [0.95, 0.92, 0.85, 1], sliced=True, raycast=True)],
                 [dark_label("Label", 52, fill_rect(), key="NoInternet", value="No internet connection")], active=False),
        ]),
        confirm_purchase(),
    ]}

# ---- the popups ----

def popup_window(size, children):
    return node("Window", [rect(size=size), image("RoundPanel", CREAM, sliced=True, raycast=True)], children)

def popup_purchase():
    return {"name": "PopUpPurchase", "active": False, "components": [fill_rect(), {"type": "PopUpPurchase", "fields": {
        "Shop": "#", "ErrorIcon": "@Sprites/Shop/Gift", "Picto": "#Window/Picture:Image", "MessageText": "#Window/Message:Text"}}],
        "children": [
            node("Dim", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
            popup_window((820, 700), [
                node("Picture", [rect(pos=(0, 150), size=(240, 240)), {"type": "Image", "fields": {"raycastTarget": False}}]),
                dark_label("Message", 52, rect(pos=(0, -60), size=(740, 120)), value=""),
                button("OK", rect(pos=(0, -230), size=(320, 120)), GREEN, [label("Label", 50, fill_rect(), key="Great", value="Great!")]),
            ]),
        ]}

def popup_piggy_bank():
    w = "#Window/"
    return {"name": "PopUpPiggyBank", "active": False, "components": [fill_rect(), {"type": "PopUpPiggyBank", "fields": {
        "VisualRoot": "#Window", "BG": "#Dim", "CloseRoot": "#Window/Close", "CollectRT": "#Window/Picture",
        "BalanceText": w + "Balance/Label:Text", "FirstThresholdValueText": w + "Bar/First/Label:Text",
        "SecondThresholdValueText": w + "Bar/Second/Label:Text", "ReadyText": w + "Ready:Text", "FullText": w + "Full:Text",
        "IAPPriceText": w + "Buy/Label:Text", "OldPrice": w + "OldPrice/Label:Text", "FillImage": w + "Bar/Fill:Image",
        "FillBarRT": "#Window/Bar", "FirstMarkerRT": "#Window/Bar/First", "IAPButtonBG": w + "Buy:Image",
        "ActiveSprite": "@Sprites/Shop/RoundButtonGreen", "UnctiveSprite": "@Sprites/Shop/RoundButtonGrey", "ShineRoot": "#Window/Buy/Shine"}}],
        "children": [
            node("Dim", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
            popup_window((900, 1100), [
                dark_label("Title", 64, rect((0.5, 1), pos=(0, -80), size=(700, 90)), key="PiggyBank", value="Piggy bank"),
                pic("Picture", "Piggy", rect(pos=(0, 230), size=(300, 300))),
                node("Balance", [rect(pos=(0, 40), size=(300, 90)), image("RoundPill", DARK_PILL, sliced=True)], [
                    pic("Gem", "Gem", rect((0, 0.5), pos=(40, 0), size=(80, 80)), folder="UI"),
                    label("Label", 54, rect((0, 0), (1, 1), (40, 0), (-90, 0)), value="0")]),
                node("Bar", [rect(pos=(0, -90), size=(720, 60)), image("RoundPill", [0.8, 0.75, 0.7, 1], sliced=True)], [
                    node("Fill", [rect((0, 0), (1, 1), (0, 0), (-8, -8)), {"type": "Image", "fields": {
                        "sprite": "@Sprites/UI/RoundPill", "color": GOLD, "type": "Filled", "fillMethod": "Horizontal",
                        "fillAmount": 0, "raycastTarget": False}}]),
                    node("First", [rect((0, 0.5), pos=(0, 0), size=(8, 80)), image(color=BROWN)],
                         [dark_label("Label", 32, rect((0.5, 0), pos=(0, -30), size=(120, 40)), value="0")]),
                    node("Second", [rect((1, 0.5), pos=(0, 0), size=(8, 80)), image(color=BROWN)],
                         [dark_label("Label", 32, rect((0.5, 0), pos=(0, -30), size=(120, 40)), value="0")]),
                ]),
                dark_label("Ready", 40, rect(pos=(0, -200), size=(760, 60)), key="PiggyBankReady", value="Ready to break!"),
                dark_label("Full", 40, rect(pos=(0, -200), size=(760, 60)), key="PiggyBankFull", value="The piggy bank is full!"),
                node("OldPrice", [rect(pos=(0, -290), size=(300, 56))], [
                    dark_label("Label", 38, fill_rect(), value=""),
                    node("Strike", [rect((0, 0.5), (1, 0.5), (0, 0), (-60, 4)), image(color=[0.8, 0.15, 0.1, 0.9])])]),
                node("Buy", [rect(pos=(0, -400), size=(360, 130)),
                             {"type": "Image", "fields": {"sprite": "@Sprites/Shop/RoundButtonGrey", "type": "Sliced"}},
                             {"type": "Button"}], [
                    node("Shine", [rect(size=(400, 170)), image("Ring", [1, 1, 0.7, 0.5])], active=False),
                    label("Label", 54, fill_rect(), value="n/a")]),
                close_button(),
            ]),
        ]}

def starter_pack_popup():
    w = "#Window/"
    return {"name": "StarterPackPopup", "active": False, "components": [fill_rect(), {"type": "StarterPackPopup", "fields": {
        "Timer": w + "Timer:Text", "DogDesc": w + "Dog/Label:Text", "PriceText": w + "Buy/Label:Text",
        "OldPrice": w + "OldPrice/Label:Text"}}], "children": [
        node("Dim", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
        popup_window((900, 1200), [
            dark_label("Title", 66, rect((0.5, 1), pos=(0, -80), size=(760, 90)), key="StarterPack", value="Starter pack"),
            dark_label("Timer", 40, rect((0.5, 1), pos=(0, -160), size=(760, 60)), value=""),
            pic("Picture", "Gift", rect(pos=(0, 250), size=(260, 260))),
            node("Rain", [rect(pos=(-200, 20), size=(380, 120))], [
                pic("Icon", "Rain", rect((0, 0.5), pos=(60, 0), size=(110, 110))),
                dark_label("Label", 36, rect((0, 0), (1, 1), (70, 0), (-120, 0)), key="FreeRain", value="Free rain")]),
            node("Dog", [rect(pos=(200, 20), size=(380, 120))], [
                pic("Icon", "Dog", rect((0, 0.5), pos=(60, 0), size=(110, 110))),
                dark_label("Label", 30, rect((0, 0), (1, 1), (70, 0), (-120, 0)), value="")]),
            node("Loot", [rect(pos=(0, -130), size=(760, 100))], [
                dark_label("Label", 36, fill_rect(), key="StarterPackLoot", value="x3 animal loot, no more banner")]),
            node("OldPrice", [rect(pos=(0, -260), size=(300, 56))], [
                dark_label("Label", 38, fill_rect(), value=""),
                node("Strike", [rect((0, 0.5), (1, 0.5), (0, 0), (-60, 4)), image(color=[0.8, 0.15, 0.1, 0.9])])]),
            button("Buy", rect(pos=(0, -380), size=(360, 130)), GREEN, [label("Label", 54, fill_rect(), value="n/a")]),
            close_button(),
        ]),
    ]}

def vip_popup():
    w = "#Window/"
    def period(name, y, key, value, price_path=None):
        kids = [label("Label", 44, fill_rect(), key=key, value=value)] if not price_path else [
            label("Period", 36, rect((0, 0), (0.5, 1), (0, 0), (0, 0)), key=key, value=value),
            label("Price", 40, rect((0.5, 0), (1, 1), (0, 0), (0, 0)), value="n/a")]
        return button(name, rect(pos=(0, y), size=(640, 110)), BLUE if name != "Week" else GREEN, kids)
    return {"name": "VIPPopUp", "active": False, "components": [fill_rect(), {"type": "VIPPopUp", "fields": {
        "NoInternetRoot": w + "NoInternet", "CloseButtonRoot": w + "Close", "SubscribeWeekMsgText": w + "Week/Label:Text",
        "BarnMsgText": w + "Barns/Label:Text", "MonthPriceText": w + "Month/Price:Text", "YearPriceText": w + "Year/Price:Text",
        "View": w + "Booth/View:Image"}}],
        "children": [
            node("Dim", [fill_rect(), image(color=[0, 0, 0, 0.6], raycast=True)]),
            popup_window((900, 1350), [
                dark_label("Title", 66, rect((0.5, 1), pos=(0, -80), size=(760, 90)), key="VIP", value="VIP"),
                # The booth's picture in a gold frame.
                node("Booth", [rect(pos=(0, 405), size=(800, 260)), image("RoundPanel", GOLD, sliced=True)], [
                    node("View", [rect(size=(780, 240)), {"type": "Image", "fields": {"raycastTarget": False}}])]),
                node("Benefits", [rect(pos=(0, 150), size=(760, 260))], [
                    node("Bike", [rect((0, 1), pos=(190, -60), size=(360, 110))], [
                        pic("Icon", "Bike", rect((0, 0.5), pos=(55, 0), size=(100, 100))),
                        dark_label("Label", 32, rect((0, 0), (1, 1), (60, 0), (-110, 0)), key="VIPBike", value="A bike")]),
                    node("Rain", [rect((1, 1), pos=(-190, -60), size=(360, 110))], [
                        pic("Icon", "Rain", rect((0, 0.5), pos=(55, 0), size=(100, 100))),
                        dark_label("Label", 32, rect((0, 0), (1, 1), (60, 0), (-110, 0)), key="FreeRain", value="Free rain")]),
                    node("Parrot", [rect((0, 0), pos=(190, 60), size=(360, 110))], [
                        pic("Icon", "Crown", rect((0, 0.5), pos=(55, 0), size=(100, 100))),
                        dark_label("Label", 32, rect((0, 0), (1, 1), (60, 0), (-110, 0)), key="VIPParrot", value="A parrot")]),
                ]),
                node("Barns", [rect(pos=(0, -8), size=(760, 60))], [dark_label("Label", 36, fill_rect(), value="")]),
                period("Week", -120, None, ""),
                period("Month", -250, "Month", "Month", True),
                period("Year", -380, "Year", "Year", True),
                button("Privacy", rect(pos=(-180, -520), size=(300, 70)), GREY, [label("Label", 28, fill_rect(), key="Privacy", value="Privacy")]),
                button("Terms", rect(pos=(180, -520), size=(300, 70)), GREY, [label("Label", 28, fill_rect(), key="Terms", value="Terms")]),
                node("NoInternet", [fill_rect(), image("RoundPanel", [0.95, 0.92, 0.85, 1], sliced=True, raycast=True)],
                     [dark_label("Label", 52, fill_rect(), key="NoInternet", value="No internet connection")], active=False),
                close_button(),
            ]),
        ]}

# ---- the VIP booth ----

BOOTH_LAYER = 27

def vip_booth():
    """The VIP's diorama, far below the island: on a round lawn a red stage with the VIP's goods, the bike,
    the parrot on its perch, a big barn and a rain cloud, around a gold crown; filmed by the booth camera,
    which draws only the booth's layer, close enough for the short shadows it asks for."""
    def prim(name, primitive, pos, scale, mat, rot=(0, 0, 0), shadows=True):
        return {"name": name, "layer": BOOTH_LAYER, "transform": {"position": list(pos), "rotation": list(rot), "scale": list(scale)},
                "components": [{"type": "MeshFilter", "fields": {"primitive": primitive}},
                               {"type": "MeshRenderer", "fields": {"sharedMaterial": "@Materials/" + mat, "castShadows": shadows}}]}
    def group(name, pos, children, rot=(0, 0, 0)):
        return {"name": name, "layer": BOOTH_LAYER, "transform": {"position": list(pos), "rotation": list(rot)}, "children": children}
    wheel = lambda name, z: group(name, (0, 0.42, z), [
        prim("Tyre", "Cylinder", (0, 0, 0), (0.8, 0.06, 0.8), "Characters/Tyre", (0, 0, 90)),
        prim("Hub", "Cylinder", (0, 0, 0), (0.2, 0.08, 0.2), "Characters/Metal", (0, 0, 90))])
    bike = group("Bike", (-2.2, 0.2, 0.2), [
        wheel("Front", 0.6), wheel("Back", -0.6),
        prim("Frame", "Cube", (0, 0.62, 0), (0.1, 0.1, 1.1), "Characters/BikeRed"),
        prim("Post", "Cube", (0, 0.75, -0.3), (0.08, 0.5, 0.08), "Characters/BikeRed"),
        prim("Seat", "Cube", (0, 1.0, -0.35), (0.22, 0.08, 0.36), "Characters/Leather"),
        prim("Fork", "Cube", (0, 0.75, 0.55), (0.08, 0.6, 0.08), "Characters/Metal"),
        prim("Bar", "Cylinder", (0, 1.05, 0.55), (0.06, 0.3, 0.06), "Characters/Metal", (0, 0, 90))], rot=(0, 60, 0))
    parrot = group("Parrot", (-0.9, 0.2, 1.0), [
        prim("Perch", "Cylinder", (0, 0.6, 0), (0.12, 0.6, 0.12), "Island/DarkWood"),
        prim("Bar", "Cylinder", (0, 1.2, 0), (0.06, 0.3, 0.06), "Island/DarkWood", (0, 0, 90)),
        prim("Body", "Sphere", (0, 1.45, 0), (0.3, 0.4, 0.3), "Characters/ParrotGreen"),
        prim("Breast", "Sphere", (0, 1.42, -0.09), (0.22, 0.28, 0.16), "Characters/ParrotRed"),
        prim("Head", "Sphere", (0, 1.72, -0.03), (0.24, 0.24, 0.24), "Characters/ParrotRed"),
        prim("Beak", "Sphere", (0, 1.7, -0.16), (0.08, 0.1, 0.12), "Characters/Beak"),
        prim("WingL", "Sphere", (-0.16, 1.45, 0.03), (0.08, 0.3, 0.22), "Characters/ParrotBlue"),
        prim("WingR", "Sphere", (0.16, 1.45, 0.03), (0.08, 0.3, 0.22), "Characters/ParrotBlue")], rot=(0, 20, 0))
    barn = {"name": "BigBarn", "layer": BOOTH_LAYER,
            "transform": {"position": [2.3, 0.2, 1.6], "rotation": [0, -25, 0], "scale": [0.45, 0.45, 0.45]},
            "components": [{"type": "MeshFilter", "fields": {"sharedMesh": "@Meshes/Island/BigBarn"}},
                           {"type": "MeshRenderer", "fields": {"sharedMaterial": "@Materials/Island/Vertex"}}]}
    cloud = group("Cloud", (1.1, 2.5, 1.4), [
        prim("Puff1", "Sphere", (0, 0, 0), (0.7, 0.5, 0.5), "Characters/White", shadows=False),
        prim("Puff2", "Sphere", (-0.4, -0.05, 0), (0.5, 0.4, 0.4), "Characters/White", shadows=False),
        prim("Puff3", "Sphere", (0.4, -0.05, 0), (0.5, 0.4, 0.4), "Characters/White", shadows=False)] + [
        prim("Drop%d" % i, "Capsule", (x, -0.5 - 0.12 * (i % 2), 0), (0.06, 0.12, 0.06), "Island/Water", shadows=False)
        for i, x in enumerate([-0.35, -0.1, 0.15, 0.4])])
    crown = group("Crown", (0, 0.2, 0.3), [
        prim("Pedestal", "Cylinder", (0, 0.25, 0), (0.8, 0.25, 0.8), "Island/Wood"),
        prim("Band", "Cylinder", (0, 0.68, 0), (0.6, 0.18, 0.6), "Characters/Gold")] + [
        prim("Point%d" % i, "Sphere", (0.27 * x, 0.92, 0.27 * z), (0.14, 0.14, 0.14), "Characters/Gold")
        for i, (x, z) in enumerate([(1, 0), (0.31, 0.95), (-0.81, 0.59), (-0.81, -0.59), (0.31, -0.95)])])
    return {"name": "VIPBooth", "active": False, "transform": {"position": [0, -700, 0]}, "children": [
        {"name": "Camera", "transform": {"position": [0, 1.8, -3.2], "rotation": [14, 0, 0]},
         "components": [{"type": "Camera", "fields": {
             "fieldOfView": 60, "clearFlags": "SolidColor", "backgroundColor": [0.53, 0.77, 0.93, 1],
             "cullingMask": 1 << BOOTH_LAYER, "depth": -10, "nearClipPlane": 0.1, "farClipPlane": 30}},
             {"type": "VIPBooth", "fields": {"BoothCamera": "#Camera:Camera"}}]},
        prim("Lawn", "Cylinder", (0, 0, 1), (12, 0.1, 12), "Island/Grass"),
        prim("Stage", "Cylinder", (0, 0.1, 0.8), (6.4, 0.2, 3.4), "Characters/BikeRed"),
        bike, parrot, barn, cloud, crown,
    ]}

# ---- the HUD buttons ----

def piggy_bank_button():
    return {"name": "PiggyBank", "components": [rect((1, 1), pos=(-30, -190), size=(170, 170), pivot=(1, 1)),
                                                image("RoundButton", [0.99, 0.96, 0.88, 1], sliced=True, raycast=True),
                                                {"type": "Button"},
                                                {"type": "PiggyBankButton", "fields": {
                                                    "FillImage": "#Fill/Bar:Image", "PictoRoot": "#Picto", "Shine": "#Shine",
                                                    "FullRoot": "#Full", "FillRoot": "#Fill"}}], "children": [
        node("Shine", [rect(pos=(0, 10), size=(190, 190)), image("Ring", [1, 0.95, 0.5, 0.8])], active=False),
        node("Picto", [rect(pos=(0, 14), size=(120, 120))], [pic("Icon", "Piggy", fill_rect())]),
        node("Fill", [rect((0.5, 0), pos=(0, 22), size=(130, 24)), image("RoundPill", DARK_PILL, sliced=True)], [
            node("Bar", [rect((0, 0), (1, 1), (0, 0), (-6, -6)), {"type": "Image", "fields": {
                "sprite": "@Sprites/UI/RoundPill", "color": GOLD, "type": "Filled", "fillMethod": "Horizontal",
                "fillAmount": 0, "raycastTarget": False}}])]),
        node("Full", [rect((0.5, 0), pos=(0, 22), size=(130, 40)), image("RoundPill", GREEN, sliced=True)],
             [label("Label", 26, fill_rect(), key="Full", value="FULL")], active=False),
    ]}

def bike_button():
    return {"name": "Bike", "components": [rect((1, 1), pos=(-30, -380), size=(170, 170), pivot=(1, 1)),
                                           {"type": "Image", "fields": {"sprite": "@Sprites/Shop/RoundButtonRed", "type": "Sliced"}},
                                           {"type": "Button"},
                                           {"type": "ButtonBike", "fields": {
                                               "PictoImage": "#Picto:Image", "BGImage": "#:Image",
                                               "MountPicto": "@Sprites/Shop/Bike", "UnMountPicto": "@Sprites/Shop/Check",
                                               "RedBG": "@Sprites/Shop/RoundButtonRed", "GreenBG": "@Sprites/Shop/RoundButtonGreen"}}],
            "children": [node("Picto", [rect(size=(120, 120)), {"type": "Image", "fields": {"sprite": "@Sprites/Shop/Bike",
                                                                                          "raycastTarget": False}}])]}

# ---- main ----

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "Prefabs")
    files = {"Shop": shop(), "PopUpPurchase": popup_purchase(), "PopUpPiggyBank": popup_piggy_bank(),
             "StarterPackPopup": starter_pack_popup(), "VIPPopUp": vip_popup(), "VIPBooth": vip_booth(),
             "PiggyBankButton": piggy_bank_button(),
             "BikeButton": bike_button()}
    for name, data in files.items():
        with open(os.path.join(out, name + ".json"), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")

if __name__ == "__main__":
    main()
