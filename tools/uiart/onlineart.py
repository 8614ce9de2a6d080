#!/usr/bin/env python3
"""Draws the pictures of the sign-in and cloud-save messages and writes them as PNG files (standard library
only), with the HUD art's shape helpers and outline.

Usage: python3 tools/uiart/onlineart.py [OUTDIR]   (default resources/Sprites/Online)

Sections: the pictures (the farm's animals for the account message, the cloud with a farmer for the
sign-in prompt); main. The starter pack's message uses the shop's gift (shopart.py).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uiart import OUTLINE, Canvas, darker, hexcol, sd_circle, sd_polygon, sd_round_rect  # noqa: E402

S = 128

# ---- the pictures ----

def ellipse(x, y, cx, cy, rx, ry):
    """Approximate signed distance to an ellipse (good enough for soft edges)."""
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1) * min(rx, ry)

def cow_head(c, cx, cy, r):
    k = r / 30
    white, patch, muzzle = hexcol("#F6F1E7"), hexcol("#3A2E28"), hexcol("#F2A7A0")
    ears = lambda x, y: min(ellipse(x, y, cx - 30 * k, cy - 12 * k, 12 * k, 7 * k),
                            ellipse(x, y, cx + 30 * k, cy - 12 * k, 12 * k, 7 * k))
    horns = lambda x, y: min(sd_circle(x, y, cx - 16 * k, cy - 30 * k, 6 * k), sd_circle(x, y, cx + 16 * k, cy - 30 * k, 6 * k))
    head = lambda x, y: ellipse(x, y, cx, cy, 25 * k, 30 * k)
    c.fill(lambda x, y: min(head(x, y), ears(x, y), horns(x, y)) - 3, OUTLINE)
    c.fill(horns, hexcol("#E8D9B0"))
    c.fill(ears, white)
    c.fill(head, white)
    c.fill(lambda x, y: max(head(x, y), ellipse(x, y, cx + 14 * k, cy - 14 * k, 14 * k, 12 * k)), patch)
    c.fill(lambda x, y: ellipse(x, y, cx, cy + 16 * k, 20 * k, 13 * k), muzzle)
    for dx in (-8, 8):
        c.fill(lambda x, y, dx=dx: sd_circle(x, y, cx + dx * k, cy + 17 * k, 3 * k), darker(muzzle, 0.6))
        c.fill(lambda x, y, dx=dx: sd_circle(x, y, cx + dx * 1.4 * k, cy - 4 * k, 3.5 * k), OUTLINE)

def pig_head(c, cx, cy, r):
    k = r / 30
    pink = hexcol("#F39BB5")
    ears = [[(cx - 26 * k, cy - 10 * k), (cx - 20 * k, cy - 34 * k), (cx - 6 * k, cy - 22 * k)],
            [(cx + 26 * k, cy - 10 * k), (cx + 20 * k, cy - 34 * k), (cx + 6 * k, cy - 22 * k)]]
    earf = lambda x, y: min(sd_polygon(x, y, ears[0]), sd_polygon(x, y, ears[1]))
    head = lambda x, y: sd_circle(x, y, cx, cy, 28 * k)
    c.fill(lambda x, y: min(head(x, y), earf(x, y)) - 3, OUTLINE)
    c.fill(earf, darker(pink, 0.85))
    c.fill(head, pink)
    c.fill(lambda x, y: ellipse(x, y, cx, cy + 8 * k, 12 * k, 9 * k), darker(pink, 0.8))
    for dx in (-5, 5):
        c.fill(lambda x, y, dx=dx: sd_circle(x, y, cx + dx * k, cy + 8 * k, 2.5 * k), darker(pink, 0.45))
    for dx in (-11, 11):
        c.fill(lambda x, y, dx=dx: sd_circle(x, y, cx + dx * k, cy - 8 * k, 3.5 * k), OUTLINE)

def chick(c, cx, cy, r):
    k = r / 30
    yellow = hexcol("#FFD23F")
    body = lambda x, y: sd_circle(x, y, cx, cy, 24 * k)
    comb = lambda x, y: min(sd_circle(x, y, cx - 5 * k, cy - 24 * k, 6 * k), sd_circle(x, y, cx + 4 * k, cy - 26 * k, 6 * k))
    beak = [(cx - 6 * k, cy + 2 * k), (cx + 6 * k, cy + 2 * k), (cx, cy + 11 * k)]
    c.fill(lambda x, y: min(body(x, y), comb(x, y)) - 3, OUTLINE)
    c.fill(comb, hexcol("#E94B4B"))
    c.fill(body, yellow)
    c.fill(lambda x, y: ellipse(x, y, cx + 14 * k, cy + 10 * k, 8 * k, 6 * k), darker(yellow, 0.88))
    c.fill(lambda x, y: sd_polygon(x, y, beak), hexcol("#F2A03D"))
    for dx in (-8, 8):
        c.fill(lambda x, y, dx=dx: sd_circle(x, y, cx + dx * k, cy - 6 * k, 3 * k), OUTLINE)

def animals(out):
    """The farm's animals (a cow between a pig and a chick): the picture of the account message."""
    c = Canvas(S, S)
    pig_head(c, 30, 80, 24)
    chick(c, 100, 86, 22)
    cow_head(c, 64, 60, 34)
    c.save(os.path.join(out, "Animals.png"))

def log_in(out):
    """A cloud that keeps the farm: a white cloud with a green arrow going up into it."""
    c = Canvas(S, S)
    blobs = [(40, 64, 24), (64, 50, 30), (90, 62, 24)]
    cloud = lambda x, y: min(min(sd_circle(x, y, bx, by, br) for bx, by, br in blobs),
                             sd_round_rect(x, y, 64, 74, 46, 16, 14))
    c.fill(lambda x, y: cloud(x, y) - 4, OUTLINE)
    c.fill(cloud, hexcol("#EEF3F8"))
    c.fill(lambda x, y: max(cloud(x, y), -(y - 74)), hexcol("#CFE0EE"))
    green = hexcol("#5CC236")
    arrow = [(64, 46), (88, 74), (74, 74), (74, 116), (54, 116), (54, 74), (40, 74)]
    c.fill(lambda x, y: sd_polygon(x, y, arrow) - 4, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, arrow), green)
    c.fill(lambda x, y: max(sd_polygon(x, y, arrow), x - 60), darker(green, 1.15))
    c.save(os.path.join(out, "LogIn.png"))

# ---- main ----

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "Sprites", "Online")
    os.makedirs(out, exist_ok=True)
    animals(out)
    log_in(out)

if __name__ == "__main__":
    main()
