#!/usr/bin/env python3
"""Draws the HUD's icons and button shapes and writes them as PNG files (standard library only).

Usage: python3 tools/uiart/uiart.py [OUTDIR]   (default resources/Sprites/UI)

Sections: PNG writer; shape helpers (signed distances, anti-aliased coverage); the pictures; main.
The rounded rectangles are white so the HUD tints them; their corner radius is the nine-slice border
that the HUD gives every sprite whose name starts with "Round" (ROUND_BORDER in ui/HudArt.cpp).
"""
import math
import os
import struct
import sys
import zlib

# ---- PNG writer ----

def write_png(path, w, h, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) floats 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, int(round(c * 255)))) for c in (r, g, b, a))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)

# ---- shape helpers ----

def hexcol(s, a=1.0):
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255, int(s[2:4], 16) / 255, int(s[4:6], 16) / 255, a)

def darker(c, k):
    return (c[0] * k, c[1] * k, c[2] * k, c[3])

def sd_round_rect(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r

def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r

def sd_segment(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - r

def sd_polygon(x, y, pts):
    d, inside = float("inf"), False
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        d = min(d, sd_segment(x, y, ax, ay, bx, by, 0))
        if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
            inside = not inside
    return -d if inside else d

def cover(d):
    """Coverage of a pixel whose centre is at signed distance d (pixels)."""
    return max(0.0, min(1.0, 0.5 - d))

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def fill(self, sdf, color):
        """Paints `color` over the canvas where sdf(x, y) < 0, with a one-pixel soft edge."""
        for j in range(self.h):
            row = self.px[j]
            for i in range(self.w):
                a = cover(sdf(i + 0.5, j + 0.5)) * color[3]
                if a <= 0:
                    continue
                r, g, b, da = row[i]
                oa = a + da * (1 - a)
                mix = lambda s, dd: (s * a + dd * da * (1 - a)) / oa
                row[i] = (mix(color[0], r), mix(color[1], g), mix(color[2], b), oa)

    def save(self, path):
        write_png(path, self.w, self.h, self.px)

# ---- the pictures ----

OUTLINE = hexcol("#2B2118")

def round_rect(name, size, radius, out, bevel=False):
    c = Canvas(size, size)
    m = size / 2
    if bevel:
        c.fill(lambda x, y: sd_round_rect(x, y, m, m, m - 1, m - 1, radius), (0.78, 0.78, 0.78, 1))
        c.fill(lambda x, y: sd_round_rect(x, y, m, m - 3, m - 1, m - 4, radius), (1, 1, 1, 1))
    else:
        c.fill(lambda x, y: sd_round_rect(x, y, m, m, m - 1, m - 1, radius), (1, 1, 1, 1))
    c.save(os.path.join(out, name + ".png"))

def ad_button(name, face, out, size=64, radius=20):
    """A coloured bevelled button (the ad offer's collect button, lit or greyed): a darker rim below the face
    and a light band along its top."""
    c = Canvas(size, size)
    m = size / 2
    c.fill(lambda x, y: sd_round_rect(x, y, m, m, m - 1, m - 1, radius), darker(face, 0.7))
    c.fill(lambda x, y: sd_round_rect(x, y, m, m - 3, m - 1, m - 4, radius), face)
    c.fill(lambda x, y: sd_round_rect(x, y, m, m - 14, m - 9, 8, 8),
           (min(1, face[0] + 0.12), min(1, face[1] + 0.12), min(1, face[2] + 0.12), 1))
    c.save(os.path.join(out, name + ".png"))

def coin(out, size=96):
    c, m = Canvas(size, size), size / 2
    gold = hexcol("#F7C531")
    c.fill(lambda x, y: sd_circle(x, y, m, m, m - 2), OUTLINE)
    c.fill(lambda x, y: sd_circle(x, y, m, m, m - 6), darker(gold, 0.72))
    c.fill(lambda x, y: sd_circle(x, y, m, m - 2, m - 12), gold)
    c.fill(lambda x, y: sd_circle(x, y, m, m - 2, m - 22), darker(gold, 0.86))
    c.fill(lambda x, y: sd_circle(x, y, m, m - 3, m - 26), gold)
    c.fill(lambda x, y: sd_circle(x, y, m - 13, m - 16, 6), (1, 1, 1, 0.55))
    c.save(os.path.join(out, "Coin.png"))

def gem(out, size=96):
    c, m = Canvas(size, size), size / 2
    green = hexcol("#3CCB7F")
    outer = [(m - 40, m - 14), (m - 22, m - 36), (m + 22, m - 36), (m + 40, m - 14), (m, m + 40)]
    c.fill(lambda x, y: sd_polygon(x, y, outer) - 3, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, outer), darker(green, 0.75))
    top = [(m - 36, m - 14), (m - 20, m - 32), (m + 20, m - 32), (m + 36, m - 14)]
    c.fill(lambda x, y: sd_polygon(x, y, top), green)
    mid = [(m - 16, m - 14), (m + 16, m - 14), (m, m + 32)]
    c.fill(lambda x, y: sd_polygon(x, y, mid), darker(green, 1.12))
    c.fill(lambda x, y: sd_polygon(x, y, [(m - 18, m - 28), (m - 6, m - 28), (m - 12, m - 18)]), (1, 1, 1, 0.6))
    c.save(os.path.join(out, "Gem.png"))

def parcel(out, size=96):
    c, m = Canvas(size, size), size / 2
    c.fill(lambda x, y: sd_round_rect(x, y, m, m, m - 6, m - 12, 10) - 3, OUTLINE)
    c.fill(lambda x, y: sd_round_rect(x, y, m, m, m - 6, m - 12, 10), hexcol("#6DBE45"))
    c.fill(lambda x, y: sd_round_rect(x, y, m, m + 4, m - 14, m - 22, 6), hexcol("#9C6B3C"))
    for k in (-1, 0, 1):
        c.fill(lambda x, y, k=k: sd_segment(x, y, m - 26, m + 4 + k * 10, m + 26, m + 4 + k * 10, 2), hexcol("#7A4F29"))
    c.save(os.path.join(out, "Parcel.png"))

def seed_bag(out, size=128):
    c, m = Canvas(size, size), size / 2
    bag = lambda x, y: min(sd_round_rect(x, y, m, m + 14, 34, 38, 18), sd_round_rect(x, y, m, m - 30, 20, 12, 6))
    c.fill(lambda x, y: bag(x, y) - 4, OUTLINE)
    c.fill(bag, hexcol("#D9B27C"))
    c.fill(lambda x, y: sd_segment(x, y, m - 20, m - 18, m + 20, m - 18, 3), hexcol("#8C6239"))
    for dx, dy in ((-12, 12), (10, 6), (0, 28), (14, 30), (-16, 34)):
        c.fill(lambda x, y, dx=dx, dy=dy: sd_circle(x, y, m + dx, m + dy, 5), hexcol("#7A5230"))
    c.save(os.path.join(out, "ToolSeed.png"))

def watering_can(out, size=128):
    c, m = Canvas(size, size), size / 2
    body = lambda x, y: min(sd_round_rect(x, y, m - 6, m + 14, 30, 28, 8),
                            sd_segment(x, y, m + 20, m + 22, m + 50, m - 10, 6),
                            sd_circle(x, y, m + 50, m - 12, 9))
    handle = lambda x, y: abs(sd_circle(x, y, m - 6, m - 16, 22)) - 5 if y < m - 6 else 99
    shape = lambda x, y: min(body(x, y), handle(x, y))
    c.fill(lambda x, y: shape(x, y) - 4, OUTLINE)
    c.fill(shape, hexcol("#4FA3E0"))
    c.fill(lambda x, y: sd_round_rect(x, y, m - 14, m + 6, 6, 14, 4), (1, 1, 1, 0.45))
    c.save(os.path.join(out, "ToolWater.png"))

def scythe(out, size=128):
    c, m = Canvas(size, size), size / 2
    shaft = lambda x, y: sd_segment(x, y, m - 30, m + 46, m + 22, m - 44, 5)
    blade_out = lambda x, y: sd_circle(x, y, m - 8, m - 2, 46)
    blade_in = lambda x, y: sd_circle(x, y, m - 18, m + 10, 44)
    blade = lambda x, y: max(blade_out(x, y), -blade_in(x, y), (m - 40) - y if True else 0, y - (m - 8), x - (m + 26))
    c.fill(lambda x, y: min(shaft(x, y), blade(x, y)) - 4, OUTLINE)
    c.fill(shaft, hexcol("#9C6B3C"))
    c.fill(blade, hexcol("#D8DEE6"))
    c.save(os.path.join(out, "ToolScythe.png"))

def hand(out, size=128):
    c, m = Canvas(size, size), size / 2
    fingers = lambda x, y: min(sd_segment(x, y, m - 8, m - 46, m - 8, m + 4, 10),
                               sd_round_rect(x, y, m + 4, m + 22, 28, 28, 14),
                               sd_segment(x, y, m + 8, m - 4, m + 8, m + 10, 9),
                               sd_segment(x, y, m + 24, m + 0, m + 24, m + 14, 9),
                               sd_segment(x, y, m - 30, m + 6, m - 20, m + 22, 9))
    c.fill(lambda x, y: fingers(x, y) - 4, OUTLINE)
    c.fill(fingers, hexcol("#FFFFFF"))
    c.fill(lambda x, y: sd_round_rect(x, y, m + 4, m + 44, 24, 6, 4), hexcol("#D6E4F0"))
    c.save(os.path.join(out, "Hand.png"))

def arrow(out, size=128):
    c, m = Canvas(size, size), size / 2
    pts = [(m, m + 54), (m + 44, m + 6), (m + 18, m + 6), (m + 18, m - 48), (m - 18, m - 48), (m - 18, m + 6), (m - 44, m + 6)]
    c.fill(lambda x, y: sd_polygon(x, y, pts) - 4, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, pts), hexcol("#FFD23F"))
    c.save(os.path.join(out, "Arrow.png"))

def plus(out, size=64):
    c, m = Canvas(size, size), size / 2
    cross = lambda x, y: min(sd_segment(x, y, m - 14, m, m + 14, m, 5), sd_segment(x, y, m, m - 14, m, m + 14, 5))
    c.fill(lambda x, y: sd_circle(x, y, m, m, m - 2), OUTLINE)
    c.fill(lambda x, y: sd_circle(x, y, m, m, m - 5), hexcol("#5BC236"))
    c.fill(cross, (1, 1, 1, 1))
    c.save(os.path.join(out, "Plus.png"))

def ring(out, size=128):
    c, m = Canvas(size, size), size / 2
    c.fill(lambda x, y: abs(sd_circle(x, y, m, m, m - 10)) - 5, (1, 1, 1, 1))
    c.save(os.path.join(out, "Ring.png"))

def swap(out, size=64):
    c, m = Canvas(size, size), size / 2
    c.fill(lambda x, y: sd_circle(x, y, m, m, m - 2), OUTLINE)
    c.fill(lambda x, y: sd_circle(x, y, m, m, m - 5), hexcol("#F7C531"))
    c.fill(lambda x, y: sd_polygon(x, y, [(m - 12, m - 4), (m + 12, m - 4), (m, m - 16)]), OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, [(m - 12, m + 4), (m + 12, m + 4), (m, m + 16)]), OUTLINE)
    c.save(os.path.join(out, "Swap.png"))

def bolt(out, size=128):
    """The super-farmer boost: a yellow lightning bolt."""
    c = Canvas(size, size)
    k = size / 128
    pts = [(x * k, y * k) for x, y in [(76, 6), (28, 72), (58, 72), (46, 122), (100, 50), (70, 50), (88, 6)]]
    c.fill(lambda x, y: sd_polygon(x, y, pts) - 5, OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, pts), hexcol("#FFD23F"))
    c.save(os.path.join(out, "Bolt.png"))
# ---- world signs ----

SIGN_W, SIGN_H = 128, 144
SIGN_CX, SIGN_CY, SIGN_R = 64, 60, 54

def sign_shape(x, y):
    """A round badge with a point below it that shows the object it hangs over."""
    tail = [(SIGN_CX - 26, SIGN_CY + 40), (SIGN_CX + 26, SIGN_CY + 40), (SIGN_CX, SIGN_H - 6)]
    return min(sd_circle(x, y, SIGN_CX, SIGN_CY, SIGN_R - 4), sd_polygon(x, y, tail) - 3)

def sign_bg(out):
    """White so the sign tints it (green for produce, blue for a merchant); a darker lower half for depth."""
    c = Canvas(SIGN_W, SIGN_H)
    c.fill(lambda x, y: sign_shape(x, y) - 4, OUTLINE)
    c.fill(sign_shape, (0.8, 0.8, 0.8, 1))
    c.fill(lambda x, y: max(sign_shape(x, y), sd_circle(x, y, SIGN_CX, SIGN_CY - 5, SIGN_R - 6)), (1, 1, 1, 1))
    c.fill(lambda x, y: sd_circle(x, y, SIGN_CX, SIGN_CY, SIGN_R - 16), (0.92, 0.92, 0.92, 1))
    c.save(os.path.join(out, "SignBG.png"))

def sign_ring(out, size=128):
    """The sign's ring: a thick white band, filled radially over a faint copy of itself."""
    c, m = Canvas(size, size), size / 2
    c.fill(lambda x, y: abs(sd_circle(x, y, m, m, m - 12)) - 8, (1, 1, 1, 1))
    c.save(os.path.join(out, "SignRing.png"))

# ---- the speech bubble ----

def bubble_tail(out, w=64, h=44):
    """The point under the speech bubble, toward the one who speaks: white (the bubble tints it) with the
    HUD's dark outline on its two slanted sides; its top edge is hidden under the bubble's panel."""
    pts = [(4, -8), (w - 4, -8), (w / 2, h - 4)]
    c = Canvas(w, h)
    c.fill(lambda x, y: sd_polygon(x, y, pts), OUTLINE)
    c.fill(lambda x, y: sd_polygon(x, y, pts) + 5, (1, 1, 1, 1))
    c.save(os.path.join(out, "BubbleTail.png"))

# ---- settings, skins and recap ----

def gear(out, size=96):
    """The settings button's cog: eight teeth round a wheel with a hole, in the HUD's outline."""
    import math
    c, m = Canvas(size, size), size / 2
    def cog(x, y, grow):
        a = math.atan2(y - m, x - m)
        r = math.hypot(x - m, y - m)
        tooth = 11 if math.cos(8 * a) > 0 else 0
        return r - (m - 20 + tooth + grow)
    c.fill(lambda x, y: max(cog(x, y, 4), -sd_circle(x, y, m, m, 10)), OUTLINE)
    c.fill(lambda x, y: max(cog(x, y, 0), -sd_circle(x, y, m, m, 14)), hexcol("#D9D4C8"))
    c.save(os.path.join(out, "Gear.png"))

def lock(out, size=96):
    """A padlock: a golden body and a grey shackle."""
    c, m = Canvas(size, size), size / 2
    c.fill(lambda x, y: max(abs(sd_circle(x, y, m, m - 8, 20)) - 9, y - (m - 4)), OUTLINE)
    c.fill(lambda x, y: max(abs(sd_circle(x, y, m, m - 8, 20)) - 5, y - (m - 4)), hexcol("#B8B8C0"))
    c.fill(lambda x, y: sd_round_rect(x, y, m, m + 14, 32, 26, 8), OUTLINE)
    c.fill(lambda x, y: sd_round_rect(x, y, m, m + 14, 28, 22, 6), hexcol("#F7C531"))
    c.fill(lambda x, y: sd_circle(x, y, m, m + 10, 6), OUTLINE)
    c.save(os.path.join(out, "Lock.png"))

# ---- main ----

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "Sprites", "UI")
    os.makedirs(out, exist_ok=True)
    round_rect("RoundPill", 64, 28, out)
    round_rect("RoundPanel", 64, 20, out)
    round_rect("RoundButton", 64, 20, out, bevel=True)
    ad_button("RoundButtonAdActive", hexcol("#52B83D"), out)
    ad_button("RoundButtonAdInactive", hexcol("#9C9C9C"), out)
    coin(out)
    gem(out)
    parcel(out)
    seed_bag(out)
    watering_can(out)
    scythe(out)
    hand(out)
    arrow(out)
    plus(out)
    ring(out)
    swap(out)
    bolt(out)
    sign_bg(out)
    sign_ring(out)
    bubble_tail(out)
    gear(out)
    lock(out)

if __name__ == "__main__":
    main()
