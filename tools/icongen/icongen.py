#!/usr/bin/env python3
"""Generates the farm's products: a 128 x 128 icon and an outlined icon per product in
resources/Sprites/Icons/ (PNG, written with zlib), and the product definitions
resources/Data/<name>Data.json (timers, drop ranges, base values, colours) that point at them.

Each icon is the product's silhouette in its palette colour with a darker rim and a soft highlight, on a
transparent background; the outlined icon adds a thick dark outline around the whole silhouette.

A definition that already exists keeps its links to the island's models and drops ("Prefabs", "Drop",
"SpriteDrop", "DestroyFX", "HasSpriteVersion", which the island generator sets); everything else is
written anew. Icons are drawn only when missing, or for every product with --icons.

Standard library only; the output is deterministic.
Usage: python3 tools/icongen/icongen.py [--icons] [resources folder]
"""
import json
import math
import os
import struct
import sys
import zlib

SIZE = 128
SAMPLES = 3  # supersampling per axis

# ---- Products --------------------------------------------------------------------------------------
# name, kind (CropType), colour, shape, tool (HarvestingTool), timers (Seed, Water, Harvest, in 1/20 s),
# drop range, base value, value per level, production period (s), bar colour.
FIELD, ANIMAL, TREE, FISH = 0, 1, 2, 3
SYNTHE, SICKLE, HAND = 0, 1, 2

PRODUCTS = [
    # Field crops, in the order the islands bring them.
    ("Wheat", FIELD, "#E8C14A", "wheat", SYNTHE, (2, 3, 4), (3, 5), 1, 1, 8, "#E8C14A"),
    ("Corn", FIELD, "#F2D13B", "corn", SYNTHE, (3, 3, 5), (3, 5), 2, 1, 10, "#F2D13B"),
    ("Carrot", FIELD, "#F08A24", "carrot", SICKLE, (3, 4, 5), (3, 5), 3, 1, 12, "#F08A24"),
    ("Tomato", FIELD, "#E53B2E", "tomato", HAND, (4, 4, 6), (3, 5), 5, 2, 14, "#E53B2E"),
    ("Sunflower", FIELD, "#F7C531", "sunflower", SICKLE, (4, 5, 6), (3, 5), 7, 2, 16, "#F7C531"),
    ("Eggplant", FIELD, "#6A3D8F", "eggplant", HAND, (5, 5, 7), (3, 5), 10, 3, 18, "#6A3D8F"),
    ("Pumpkin", FIELD, "#F28C28", "pumpkin", HAND, (5, 6, 8), (2, 4), 14, 4, 22, "#F28C28"),
    ("SugarCane", FIELD, "#8CC63F", "cane", SYNTHE, (6, 6, 8), (3, 5), 18, 5, 24, "#8CC63F"),
    ("Grapes", FIELD, "#7A3E9D", "grapes", HAND, (6, 7, 9), (3, 5), 24, 6, 26, "#7A3E9D"),
    ("Turnip", FIELD, "#C86FB0", "turnip", SICKLE, (7, 7, 9), (3, 5), 30, 8, 28, "#C86FB0"),
    ("Pineapple", FIELD, "#F5B82E", "pineapple", HAND, (8, 8, 10), (2, 4), 40, 10, 32, "#F5B82E"),
    ("Weed", FIELD, "#5DA93A", "weed", SYNTHE, (2, 2, 3), (1, 2), 1, 0.5, 6, "#5DA93A"),
    # Tree fruit.
    ("Apple", TREE, "#E0412F", "apple", HAND, (), (4, 6), 4, 1, 60, "#E0412F"),
    ("Orange", TREE, "#F59A23", "orange", HAND, (), (4, 6), 8, 2, 75, "#F59A23"),
    ("Lemon", TREE, "#F5E14A", "lemon", HAND, (), (4, 6), 14, 3, 90, "#F5E14A"),
    ("Peach", TREE, "#F7A38B", "peach", HAND, (), (4, 6), 22, 5, 105, "#F7A38B"),
    ("Coconut", TREE, "#8A5A34", "coconut", HAND, (), (3, 5), 35, 8, 120, "#8A5A34"),
    # Animal products.
    ("Egg", ANIMAL, "#F6EBD2", "egg", HAND, (), (2, 4), 3, 1, 45, "#F6EBD2"),
    ("Milk", ANIMAL, "#F4F1EA", "milk", HAND, (), (2, 4), 6, 2, 60, "#9FD3F0"),
    ("Wool", ANIMAL, "#F4F1EA", "wool", HAND, (), (2, 4), 10, 3, 80, "#D9D4C8"),
    ("Truffle", ANIMAL, "#5B3B2A", "truffle", HAND, (), (1, 3), 20, 5, 100, "#5B3B2A"),
    ("Honey", ANIMAL, "#F2A516", "honey", HAND, (), (2, 4), 12, 3, 70, "#F2A516"),
    # Fish.
    ("SmallFish", FISH, "#3FA7D6", "fish", HAND, (), (1, 2), 5, 2, 30, "#3FA7D6"),
    ("MediumFish", FISH, "#2E7FA8", "bigfish", HAND, (), (1, 2), 15, 4, 60, "#2E7FA8"),
    ("RareFish", FISH, "#F7C531", "rarefish", HAND, (), (1, 1), 60, 10, 120, "#F7C531"),
]

# ---- Colours ---------------------------------------------------------------------------------------


def rgb(hexcode):
    h = hexcode.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def shade(c, f):
    return tuple(max(0.0, min(1.0, v * f)) for v in c)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


LEAF = rgb("#5DA93A")
WHITE = (1.0, 1.0, 1.0)

# ---- Shapes: inside tests that take a growth in pixels ---------------------------------------------


def circle(cx, cy, r):
    return lambda x, y, g: (x - cx) ** 2 + (y - cy) ** 2 <= (r + g) ** 2


def ellipse(cx, cy, rx, ry, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)

    def inside(x, y, g):
        dx, dy = x - cx, y - cy
        u, v = dx * ca + dy * sa, -dx * sa + dy * ca
        return (u / (rx + g)) ** 2 + (v / (ry + g)) ** 2 <= 1.0
    return inside


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def polygon(points):
    def inside(x, y, g):
        n, c = len(points), False
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                c = not c
        if c or g <= 0:
            return c
        return any(seg_dist(x, y, *points[i], *points[(i + 1) % n]) <= g for i in range(n))
    return inside


def capsule(ax, ay, bx, by, r):
    return lambda x, y, g: seg_dist(x, y, ax, ay, bx, by) <= r + g


def leaf(cx, cy, angle):
    return ellipse(cx, cy, 14, 7, angle)

# ---- Silhouettes: (shape, colour) layers, back to front --------------------------------------------


def layers(shape, c):
    dark = shade(c, 0.75)
    if shape == "wheat":
        out = [(capsule(64, 118, 64, 40, 3), shade(c, 0.8))]
        for i in range(5):
            y = 44 + i * 14
            out += [(ellipse(52, y, 9, 14, -0.5), c), (ellipse(76, y, 9, 14, 0.5), c)]
        return out + [(ellipse(64, 28, 8, 14), c)]
    if shape == "corn":
        return [(polygon([(40, 118), (64, 30), (30, 60)]), LEAF), (polygon([(88, 118), (64, 30), (98, 60)]), LEAF),
                (ellipse(64, 64, 20, 46), c), (polygon([(36, 120), (64, 60), (92, 120)]), shade(LEAF, 0.9))]
    if shape == "carrot":
        return [(leaf(54, 24, -1.1), LEAF), (leaf(74, 24, 1.1), LEAF), (leaf(64, 20, 1.57), LEAF),
                (polygon([(38, 36), (90, 36), (64, 120)]), c)]
    if shape in ("tomato", "apple", "orange", "peach"):
        body = [(circle(64, 70, 44), c)]
        if shape == "peach":
            body = [(ellipse(56, 72, 34, 42), c), (ellipse(74, 72, 34, 42), c)]
        stem = [(capsule(64, 30, 66, 18, 4), shade(rgb("#A8703C"), 0.9))]
        return body + stem + [(leaf(80, 24, 0.4), LEAF)]
    if shape == "lemon":
        return [(ellipse(64, 66, 50, 36, -0.4), c), (leaf(88, 28, 0.6), LEAF)]
    if shape == "sunflower":
        out = [(ellipse(64 + 34 * math.cos(a), 64 + 34 * math.sin(a), 16, 9, a), c)
               for a in [i * math.pi / 6 for i in range(12)]]
        return out + [(circle(64, 64, 24), rgb("#6B4A30"))]
    if shape == "eggplant":
        return [(ellipse(64, 74, 30, 44, 0.3), c), (polygon([(44, 30), (84, 30), (70, 48), (58, 48)]), LEAF),
                (capsule(64, 30, 62, 14, 4), LEAF)]
    if shape == "pumpkin":
        return [(ellipse(40, 72, 26, 40), dark), (ellipse(88, 72, 26, 40), dark), (ellipse(64, 72, 28, 42), c),
                (capsule(64, 32, 70, 14, 5), LEAF)]
    if shape == "cane":
        return [(capsule(44, 120, 44, 16, 9), c), (capsule(64, 120, 64, 8, 9), shade(c, 1.1)),
                (capsule(84, 120, 84, 20, 9), c), (leaf(30, 30, -0.8), LEAF), (leaf(98, 34, 0.8), LEAF)]
    if shape == "grapes":
        out = []
        for row, n in enumerate((4, 3, 2, 1)):
            for i in range(n):
                out.append((circle(64 + (i - (n - 1) / 2) * 24, 44 + row * 22, 13), c))
        return [(leaf(82, 22, 0.4), LEAF)] + out
    if shape == "turnip":
        return [(leaf(54, 22, -1.1), LEAF), (leaf(74, 22, 1.1), LEAF), (circle(64, 72, 38), WHITE),
                (ellipse(64, 56, 38, 22), c), (polygon([(56, 104), (72, 104), (64, 124)]), WHITE)]
    if shape == "pineapple":
        return [(leaf(50, 26, -1.2), LEAF), (leaf(78, 26, 1.2), LEAF), (leaf(64, 20, 1.57), LEAF),
                (ellipse(64, 78, 32, 42), c)]
    if shape == "weed":
        return [(polygon([(64, 120), (40 + i * 12, 20 + (i % 2) * 16), (70, 118)]), shade(c, 0.9 + 0.05 * i))
                for i in range(5)]
    if shape == "coconut":
        return [(circle(64, 68, 46), c), (circle(52, 56, 5), shade(c, 0.5)), (circle(76, 56, 5), shade(c, 0.5)),
                (circle(64, 76, 5), shade(c, 0.5))]
    if shape == "egg":
        return [(ellipse(64, 68, 36, 48), c)]
    if shape == "milk":
        return [(polygon([(44, 48), (84, 48), (90, 70), (90, 118), (38, 118), (38, 70)]), c),
                (capsule(52, 40, 76, 40, 10), rgb("#3FA7D6")), (polygon([(38, 78), (90, 78), (90, 98), (38, 98)]), rgb("#9FD3F0"))]
    if shape == "wool":
        return [(circle(64 + 30 * math.cos(a), 66 + 26 * math.sin(a), 24), c) for a in
                [i * math.pi / 3 for i in range(6)]] + [(circle(64, 66, 30), c)]
    if shape == "truffle":
        return [(circle(48, 70, 30), c), (circle(80, 64, 32), c), (circle(64, 84, 30), c)]
    if shape == "honey":
        # A jar of honey: the amber body, its lid and a drip over the rim.
        return [(polygon([(40, 52), (88, 52), (94, 70), (94, 112), (34, 112), (34, 70)]), c),
                (polygon([(36, 36), (92, 36), (92, 52), (36, 52)]), rgb("#A8703C")),
                (ellipse(58, 60, 8, 14), shade(c, 1.15)), (polygon([(46, 82), (82, 82), (82, 98), (46, 98)]), rgb("#FFF3D0"))]
    if shape in ("fish", "bigfish", "rarefish"):
        rx = 40 if shape == "fish" else 46
        return [(polygon([(82, 64), (122, 34), (122, 94)]), shade(c, 0.85)), (ellipse(58, 64, rx, 28), c),
                (circle(36, 58, 5), shade(c, 0.3))]
    raise ValueError(shape)

# ---- Drawing ---------------------------------------------------------------------------------------


def render(product, outlined):
    _, _, colour, shape, *_ = product
    base = rgb(colour)
    parts = layers(shape, base)
    outline = shade(base, 0.35)
    pixels = bytearray(SIZE * SIZE * 4)
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    for py in range(SIZE):
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    colour_here = None
                    if outlined and any(inside(x, y, 7) for inside, _ in parts):
                        colour_here = outline
                    for inside, c in parts:
                        if inside(x, y, 0):
                            colour_here = c
                        elif inside(x, y, 3):
                            colour_here = shade(c, 0.7)
                    if colour_here is None:
                        continue
                    # A soft light from the top left.
                    light = max(0.0, 1.0 - math.hypot(x - 44, y - 40) / 60.0) * 0.25
                    c = mix(colour_here, WHITE, light)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
                    acc[3] += 1
            n = acc[3]
            i = (py * SIZE + px) * 4
            if n:
                pixels[i:i + 4] = bytes([round(acc[0] / n * 255), round(acc[1] / n * 255), round(acc[2] / n * 255),
                                         round(n / (SAMPLES * SAMPLES) * 255)])
    return bytes(pixels)


def write_png(path, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + rgba[y * SIZE * 4:(y + 1) * SIZE * 4] for y in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)

# ---- Product definitions ---------------------------------------------------------------------------


def definition(product):
    name, kind, _, _, tool, timers, drops, value, extra, period, bar = product
    r, g, b = rgb(bar)
    data = {
        "type": "CropData",
        "name": name + "Data",
        "CropType": kind,
        "cropName": name,
        "TrackingName": name,
        "Icon": "@Sprites/Icons/" + name,
        "OutlinedIcon": "@Sprites/Icons/" + name + "Outlined",
        # Seconds of contact work per cell and stage: the table's values are twentieths of a second, so
        # that one pass of the farmer over a cell (about 0.4 s inside the tool's reach) works it early on
        # and the late crops ask for a slower pass.
        "Timers": [round(t * 0.05, 3) for t in timers],
        "DropAmount": {"Min": drops[0], "Max": drops[1]},
        "DropValue": value,
        "DropGenericTime": float(period),
        "DropSpriteScale": 1.0,
        "HarvestingTool": tool,
        "UpgradeBarColor": [round(r, 3), round(g, 3), round(b, 3), 1.0],
        "HasSpriteVersion": True,
        "LevelExtraValue": float(extra),
    }
    return data


KEPT_KEYS = ("Prefabs", "Drop", "SpriteDrop", "DestroyFX", "HasSpriteVersion")


def main():
    args = [a for a in sys.argv[1:] if a != "--icons"]
    redraw = "--icons" in sys.argv[1:]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "..", "resources")
    icons = os.path.join(root, "Sprites", "Icons")
    data = os.path.join(root, "Data")
    os.makedirs(icons, exist_ok=True)
    os.makedirs(data, exist_ok=True)
    for product in PRODUCTS:
        name = product[0]
        for suffix, outlined in (("", False), ("Outlined", True)):
            path = os.path.join(icons, name + suffix + ".png")
            if redraw or not os.path.exists(path):
                write_png(path, render(product, outlined))
        path = os.path.join(data, name + "Data.json")
        doc = definition(product)
        if os.path.exists(path):
            with open(path) as f:
                old = json.load(f)
            doc.update({k: old[k] for k in KEPT_KEYS if k in old})
        with open(path, "w") as f:
            json.dump(doc, f, indent=2)
            f.write("\n")
        print(name)


if __name__ == "__main__":
    main()
