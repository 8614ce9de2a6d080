#!/usr/bin/env python3
"""Draws the pictures of travel and the map (standard library only, with uiart's helpers).

Usage: python3 tools/uiart/travelart.py [OUTDIR]   (default resources/Sprites/UI)

Writes Tile (the white square of a map tile), Boat, Barn, Plane (the seaplane's travel button), Map (the
HUD's map button) and Island (the world buttons' picture, tinted by each island's colour).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uiart import Canvas, OUTLINE, hexcol, sd_circle, sd_polygon, sd_round_rect  # noqa: E402

WHITE = (1, 1, 1, 1)


def tile(out, size=64):
    c = Canvas(size, size)
    c.fill(lambda x, y: sd_round_rect(x, y, size / 2, size / 2, size / 2, size / 2, 4), WHITE)
    c.save(os.path.join(out, "Tile.png"))


def boat(out, size=96):
    c, m = Canvas(size, size), size / 2
    hull = [(m - 40, m + 6), (m + 40, m + 6), (m + 28, m + 30), (m - 28, m + 30)]
    c.fill(lambda x, y: sd_polygon(x, y, hull) - 3, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, hull), hexcol("#D9483B"))
    sail = [(m - 2, m - 38), (m - 2, m + 2), (m - 30, m + 2)]
    c.fill(lambda x, y: sd_polygon(x, y, sail) - 3, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, sail), WHITE)
    c.fill(lambda x, y: sd_round_rect(x, y, m + 2, m - 16, 3, 22, 1), hexcol("#7A4E28"))
    c.save(os.path.join(out, "Boat.png"))


def barn(out, size=96):
    c, m = Canvas(size, size), size / 2
    body = [(m - 34, m + 36), (m + 34, m + 36), (m + 34, m - 6), (m, m - 36), (m - 34, m - 6)]
    c.fill(lambda x, y: sd_polygon(x, y, body) - 3, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, body), hexcol("#D9483B"))
    c.fill(lambda x, y: sd_round_rect(x, y, m, m + 18, 14, 18, 2), hexcol("#F4F1EA"))
    c.fill(lambda x, y: sd_round_rect(x, y, m, m + 18, 10, 14, 1), hexcol("#7A4E28"))
    c.save(os.path.join(out, "Barn.png"))


def plane(out, size=96):
    c, m = Canvas(size, size), size / 2
    red, trim = hexcol("#D9483B"), hexcol("#F4F1EA")
    shapes = [
        (lambda x, y: sd_round_rect(x, y, m, m, 40, 8, 6), trim),   # wings
        (lambda x, y: sd_round_rect(x, y, m, m + 30, 16, 5, 4), trim),   # tail
        (lambda x, y: sd_round_rect(x, y, m, m + 2, 9, 38, 8), red),  # fuselage
    ]
    for sdf, colour in shapes:
        c.fill(lambda x, y, s=sdf: s(x, y) - 3, OUTLINE)
    for sdf, colour in shapes:
        c.fill(sdf, colour)
    c.fill(lambda x, y: sd_circle(x, y, m, m - 18, 5), hexcol("#3FA7D6"))
    c.save(os.path.join(out, "Plane.png"))


def map_icon(out, size=96):
    c, m = Canvas(size, size), size / 2
    sheet = [(m - 38, m - 28), (m - 12, m - 36), (m + 12, m - 28), (m + 38, m - 36),
             (m + 38, m + 28), (m + 12, m + 36), (m - 12, m + 28), (m - 38, m + 36)]
    c.fill(lambda x, y: sd_polygon(x, y, sheet) - 3, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, sheet), hexcol("#F2D7A0"))
    c.fill(lambda x, y: sd_circle(x, y, m - 8, m - 2, 14), hexcol("#7BC74D"))
    c.fill(lambda x, y: sd_circle(x, y, m + 14, m + 10, 9), hexcol("#7BC74D"))
    c.fill(lambda x, y: sd_circle(x, y, m + 16, m - 14, 5), hexcol("#D9483B"))
    c.save(os.path.join(out, "Map.png"))


def island(out, size=128):
    """White, so that each world button tints it: an island with a palm under a sun."""
    c, m = Canvas(size, size), size / 2
    c.fill(lambda x, y: sd_round_rect(x, y, m, m + 30, 50, 14, 14), WHITE)
    c.fill(lambda x, y: sd_round_rect(x, y, m + 6, m - 2, 4, 30, 3), (1, 1, 1, 0.85))
    for dx, dy in ((-22, -30), (22, -30), (-12, -40), (14, -42)):
        c.fill(lambda x, y, dx=dx, dy=dy: sd_circle(x, y, m + 6 + dx, m + dy, 12), WHITE)
    c.fill(lambda x, y: sd_circle(x, y, m - 34, m - 38, 12), (1, 1, 1, 0.7))
    c.save(os.path.join(out, "Island.png"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "Sprites", "UI")
    os.makedirs(out, exist_ok=True)
    tile(out)
    boat(out)
    barn(out)
    plane(out)
    map_icon(out)
    island(out)


if __name__ == "__main__":
    main()
