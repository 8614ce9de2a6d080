#!/usr/bin/env python3
"""Draws the shop's and the offers' pictures and writes them as PNG files (standard library only), with the
HUD art's shape helpers and outline.

Usage: python3 tools/uiart/shopart.py [OUTDIR]   (default resources/Sprites/Shop)

Sections: the pictures (gem packs, chest, piggy bank, crown, bike, rain, pets, gift, bundle, bolt, check,
ribbon, tab icons, coloured round buttons); main.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uiart import (OUTLINE, Canvas, darker, hexcol, sd_circle, sd_polygon, sd_round_rect,  # noqa: E402
                   sd_segment)

S = 128
GREEN_GEM = hexcol("#3CCB7F")
GOLD = hexcol("#F7C531")
WOOD = hexcol("#A8682F")
PINK = hexcol("#F39BB5")

# ---- the pictures ----

def gem_at(c, cx, cy, r, color=GREEN_GEM):
    k = r / 40
    outer = [(cx - 40 * k, cy - 14 * k), (cx - 22 * k, cy - 36 * k), (cx + 22 * k, cy - 36 * k),
             (cx + 40 * k, cy - 14 * k), (cx, cy + 40 * k)]
    c.fill(lambda x, y: sd_polygon(x, y, outer) - 3, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, outer), darker(color, 0.75))
    top = [(cx - 36 * k, cy - 14 * k), (cx - 20 * k, cy - 32 * k), (cx + 20 * k, cy - 32 * k), (cx + 36 * k, cy - 14 * k)]
    c.fill(lambda x, y: sd_polygon(x, y, top), color)
    mid = [(cx - 16 * k, cy - 14 * k), (cx + 16 * k, cy - 14 * k), (cx, cy + 32 * k)]
    c.fill(lambda x, y: sd_polygon(x, y, mid), darker(color, 1.12))
    c.fill(lambda x, y: sd_circle(x, y, cx - 12 * k, cy - 22 * k, 4 * k), (1, 1, 1, 0.6))

def gem_pack(out, n):
    """Pack n: more gems the bigger the pack, the largest ones on a small chest of gold."""
    c = Canvas(S, S)
    layouts = {
        1: [(64, 68, 40)],
        2: [(44, 74, 30), (84, 74, 30)],
        3: [(40, 82, 26), (88, 82, 26), (64, 56, 30)],
        4: [(30, 88, 22), (64, 90, 24), (98, 88, 22), (46, 56, 24), (82, 56, 24)],
        5: [(26, 96, 20), (56, 98, 22), (88, 98, 22), (110, 92, 16), (40, 66, 22), (74, 64, 24), (60, 34, 20)],
        6: [(22, 100, 18), (50, 104, 20), (80, 104, 20), (108, 100, 18), (34, 74, 20), (64, 72, 22), (94, 74, 20),
            (50, 44, 20), (80, 44, 20), (64, 18, 14)],
    }
    if n >= 5:
        c.fill(lambda x, y: sd_round_rect(x, y, 64, 104, 56, 20, 8) - 3, OUTLINE)
        c.fill(lambda x, y: sd_round_rect(x, y, 64, 104, 56, 20, 8), GOLD)
    for cx, cy, r in layouts[n]:
        gem_at(c, cx, cy, r)
    c.save(os.path.join(out, "GemPack%d.png" % n))

def chest(out, opened):
    c = Canvas(S, S)
    body = lambda x, y: sd_round_rect(x, y, 64, 84, 50, 30, 8)
    c.fill(lambda x, y: body(x, y) - 4, OUTLINE)
    c.fill(body, WOOD)
    c.fill(lambda x, y: sd_round_rect(x, y, 64, 84, 50, 4, 1), darker(GOLD, 0.9))
    if opened:
        c.fill(lambda x, y: sd_round_rect(x, y, 64, 56, 44, 6, 3), hexcol("#FFE58A"))
        for cx, cy in [(46, 50), (64, 44), (82, 50)]:
            c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, 11) - 2, OUTLINE)
            c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, 11), GOLD)
        lid = lambda x, y: sd_round_rect(x, y, 64, 22, 50, 12, 8)
    else:
        lid = lambda x, y: sd_round_rect(x, y, 64, 48, 50, 16, 10)
    c.fill(lambda x, y: lid(x, y) - 4, OUTLINE)
    c.fill(lid, darker(WOOD, 1.15))
    c.fill(lambda x, y: sd_round_rect(x, y, 64, 66 if not opened else 80, 8, 10, 3) - 2, OUTLINE)
    c.fill(lambda x, y: sd_round_rect(x, y, 64, 66 if not opened else 80, 8, 10, 3), GOLD)
    c.save(os.path.join(out, "ChestOpened.png" if opened else "Chest.png"))

def piggy(out):
    c = Canvas(S, S)
    body = lambda x, y: math.hypot((x - 62) / 48, (y - 70) / 38) - 1
    legs = lambda x, y: min(sd_round_rect(x, y, 40, 104, 8, 12, 4), sd_round_rect(x, y, 82, 104, 8, 12, 4))
    ear = [(44, 40), (58, 34), (48, 20)]
    c.fill(lambda x, y: min(body(x, y) * 38, legs(x, y), sd_polygon(x, y, ear)) - 4, OUTLINE)
    c.fill(legs, darker(PINK, 0.85))
    c.fill(lambda x, y: sd_polygon(x, y, ear), darker(PINK, 0.85))
    c.fill(lambda x, y: body(x, y) * 38, PINK)
    c.fill(lambda x, y: math.hypot((x - 108) / 12, (y - 72) / 14) * 12 - 12 + 3, OUTLINE)
    c.fill(lambda x, y: math.hypot((x - 108) / 12, (y - 72) / 14) * 12 - 12, darker(PINK, 1.08))
    c.fill(lambda x, y: sd_circle(x, y, 86, 58, 5), OUTLINE)
    c.fill(lambda x, y: sd_round_rect(x, y, 60, 36, 14, 3, 2), OUTLINE)
    c.fill(lambda x, y: sd_circle(x, y, 44, 58, 8), (1, 1, 1, 0.45))
    c.save(os.path.join(out, "Piggy.png"))

def crown(out):
    c = Canvas(S, S)
    pts = [(18, 96), (14, 36), (42, 62), (64, 24), (86, 62), (114, 36), (110, 96)]
    c.fill(lambda x, y: sd_polygon(x, y, pts) - 5, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, pts), GOLD)
    c.fill(lambda x, y: sd_round_rect(x, y, 64, 100, 48, 8, 3) - 3, OUTLINE)
    c.fill(lambda x, y: sd_round_rect(x, y, 64, 100, 48, 8, 3), darker(GOLD, 0.85))
    for cx, col in [(40, "#E94B4B"), (64, "#3C8DEB"), (88, "#3CCB7F")]:
        c.fill(lambda x, y, cx=cx: sd_circle(x, y, cx, 80, 8) - 2, OUTLINE)
        c.fill(lambda x, y, cx=cx, col=col: sd_circle(x, y, cx, 80, 8), hexcol(col))
    c.save(os.path.join(out, "Crown.png"))

def bike(out):
    c = Canvas(S, S)
    for cx in (30, 98):
        c.fill(lambda x, y, cx=cx: abs(sd_circle(x, y, cx, 88, 22)) - 6, OUTLINE)
        c.fill(lambda x, y, cx=cx: abs(sd_circle(x, y, cx, 88, 22)) - 3, hexcol("#444444"))
    frame = lambda x, y: min(sd_segment(x, y, 30, 88, 56, 56, 4), sd_segment(x, y, 56, 56, 88, 56, 4),
                             sd_segment(x, y, 88, 56, 98, 88, 4), sd_segment(x, y, 56, 56, 64, 88, 4),
                             sd_segment(x, y, 30, 88, 64, 88, 4), sd_segment(x, y, 88, 56, 84, 36, 4),
                             sd_segment(x, y, 76, 34, 94, 34, 4), sd_segment(x, y, 48, 48, 62, 48, 5))
    c.fill(lambda x, y: frame(x, y) - 3, OUTLINE)
    c.fill(frame, hexcol("#E94B4B"))
    c.save(os.path.join(out, "Bike.png"))

def rain(out):
    c = Canvas(S, S)
    cloud = lambda x, y: min(sd_circle(x, y, 44, 56, 22), sd_circle(x, y, 70, 44, 28), sd_circle(x, y, 94, 60, 20),
                             sd_round_rect(x, y, 68, 66, 42, 14, 12))
    for dx in (40, 64, 88):
        drop = [(dx, 88), (dx - 8, 106), (dx, 116), (dx + 8, 106)]
        c.fill(lambda x, y, d=drop: sd_polygon(x, y, d) - 3, OUTLINE)
        c.fill(lambda x, y, d=drop: sd_polygon(x, y, d), hexcol("#3C8DEB"))
    c.fill(lambda x, y: cloud(x, y) - 4, OUTLINE)
    c.fill(cloud, hexcol("#EEF3F8"))
    c.save(os.path.join(out, "Rain.png"))

def pet(out, name, color, pointy):
    c = Canvas(S, S)
    head = lambda x, y: sd_circle(x, y, 64, 70, 40)
    if pointy:
        ears = [[(28, 50), (34, 12), (58, 38)], [(100, 50), (94, 12), (70, 38)]]
        earf = lambda x, y: min(sd_polygon(x, y, ears[0]), sd_polygon(x, y, ears[1]))
    else:
        earf = lambda x, y: min(math.hypot((x - 28) / 14, (y - 60) / 28) * 14 - 14,
                                math.hypot((x - 100) / 14, (y - 60) / 28) * 14 - 14)
    c.fill(lambda x, y: min(head(x, y), earf(x, y)) - 4, OUTLINE)
    c.fill(earf, darker(color, 0.8))
    c.fill(head, color)
    for cx in (48, 80):
        c.fill(lambda x, y, cx=cx: sd_circle(x, y, cx, 64, 6), OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, [(56, 82), (72, 82), (64, 92)]), OUTLINE)
    c.fill(lambda x, y: sd_circle(x, y, 50, 50, 8), (1, 1, 1, 0.35))
    c.save(os.path.join(out, name + ".png"))

def gift(out):
    c = Canvas(S, S)
    box = lambda x, y: sd_round_rect(x, y, 64, 84, 46, 34, 6)
    lid = lambda x, y: sd_round_rect(x, y, 64, 46, 52, 10, 4)
    bow = lambda x, y: min(math.hypot((x - 48) / 16, (y - 26) / 10) * 10 - 10, math.hypot((x - 80) / 16, (y - 26) / 10) * 10 - 10)
    c.fill(lambda x, y: min(box(x, y), lid(x, y), bow(x, y)) - 4, OUTLINE)
    c.fill(box, hexcol("#E94B4B"))
    c.fill(lid, darker(hexcol("#E94B4B"), 1.1))
    c.fill(lambda x, y: max(min(box(x, y), lid(x, y)), abs(x - 64) - 8), GOLD)
    c.fill(bow, GOLD)
    c.save(os.path.join(out, "Gift.png"))

def bundle(out):
    """The timed bundle: an hourglass over a bolt."""
    c = Canvas(S, S)
    glass = [(30, 14), (98, 14), (70, 64), (98, 114), (30, 114), (58, 64)]
    c.fill(lambda x, y: sd_polygon(x, y, glass) - 5, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, glass), hexcol("#CFE9F7"))
    c.fill(lambda x, y: sd_polygon(x, y, [(46, 104), (82, 104), (64, 78)]), GOLD)
    c.fill(lambda x, y: sd_polygon(x, y, [(42, 24), (86, 24), (64, 52)]), GOLD)
    for yy in (12, 116):
        c.fill(lambda x, y, yy=yy: sd_round_rect(x, y, 64, yy, 42, 6, 3) - 2, OUTLINE)
        c.fill(lambda x, y, yy=yy: sd_round_rect(x, y, 64, yy, 42, 6, 3), WOOD)
    c.save(os.path.join(out, "Bundle.png"))

def bolt(out):
    c = Canvas(S, S)
    pts = [(76, 6), (28, 72), (58, 72), (46, 122), (100, 50), (70, 50), (88, 6)]
    c.fill(lambda x, y: sd_polygon(x, y, pts) - 5, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, pts), hexcol("#FFD23F"))
    c.save(os.path.join(out, "Bolt.png"))

def check(out):
    c = Canvas(S, S)
    mark = lambda x, y: min(sd_segment(x, y, 30, 66, 54, 90, 10), sd_segment(x, y, 54, 90, 100, 36, 10))
    c.fill(lambda x, y: sd_circle(x, y, 64, 64, 60), OUTLINE)
    c.fill(lambda x, y: sd_circle(x, y, 64, 64, 55), hexcol("#5BC236"))
    c.fill(mark, (1, 1, 1, 1))
    c.save(os.path.join(out, "Check.png"))

def coins(out):
    """Money for the soft-currency cards: a pile of gold coins."""
    c = Canvas(S, S)
    for cx, cy in [(36, 96), (64, 100), (92, 96), (50, 72), (78, 72), (64, 46)]:
        c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, 22) - 3, OUTLINE)
        c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, 22), darker(GOLD, 0.8))
        c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy - 2, 16), GOLD)
    c.save(os.path.join(out, "Coins.png"))

def home(out):
    c = Canvas(S, S)
    roof = [(16, 62), (64, 18), (112, 62)]
    c.fill(lambda x, y: min(sd_polygon(x, y, roof), sd_round_rect(x, y, 64, 86, 36, 30, 4)) - 5, OUTLINE)
    c.fill(lambda x, y: sd_round_rect(x, y, 64, 86, 36, 30, 4), hexcol("#F4E3C1"))
    c.fill(lambda x, y: sd_polygon(x, y, roof), hexcol("#E94B4B"))
    c.fill(lambda x, y: sd_round_rect(x, y, 64, 98, 10, 18, 3), WOOD)
    c.save(os.path.join(out, "Home.png"))

def shirt(out):
    c = Canvas(S, S)
    pts = [(40, 16), (88, 16), (118, 40), (102, 60), (92, 52), (92, 114), (36, 114), (36, 52), (26, 60), (10, 40)]
    c.fill(lambda x, y: sd_polygon(x, y, pts) - 5, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, pts), hexcol("#3C8DEB"))
    c.fill(lambda x, y: sd_circle(x, y, 64, 16, 12), OUTLINE)
    c.save(os.path.join(out, "Skins.png"))

def round_button(out, name, color):
    """A coloured copy of the HUD's round button (nine-sliced like every sprite named "Round...")."""
    size, radius, m = 64, 20, 32
    c = Canvas(size, size)
    c.fill(lambda x, y: sd_round_rect(x, y, m, m, m - 1, m - 1, radius), darker(color, 0.78))
    c.fill(lambda x, y: sd_round_rect(x, y, m, m - 3, m - 1, m - 4, radius), color)
    c.save(os.path.join(out, name + ".png"))

# ---- main ----

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "Sprites", "Shop")
    os.makedirs(out, exist_ok=True)
    for n in range(1, 7):
        gem_pack(out, n)
    chest(out, False)
    chest(out, True)
    piggy(out)
    crown(out)
    bike(out)
    rain(out)
    pet(out, "Cat", hexcol("#F2A03D"), True)
    pet(out, "Dog", hexcol("#B98050"), False)
    gift(out)
    bundle(out)
    bolt(out)
    check(out)
    coins(out)
    home(out)
    shirt(out)
    round_button(out, "RoundButtonGreen", hexcol("#5CC236"))
    round_button(out, "RoundButtonGrey", hexcol("#A9A9AE"))
    round_button(out, "RoundButtonRed", hexcol("#E6594C"))

if __name__ == "__main__":
    main()
