#!/usr/bin/env python3
"""Draws the start-up picture, data/Windows/Splash.bmp: a needle dial over a night-blue
field and the title in dot-matrix letters. 320 x 240, 24 bits per pixel, no packages
needed. Run it from anywhere: python3 scripts/make_splash.py [output.bmp]"""

import math
import os
import struct
import sys

W, H = 320, 240

# 5 x 7 dot-matrix glyphs of the letters the picture uses.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
}


class Canvas:
    def __init__(self):
        self.px = [[0.0, 0.0, 0.0] for _ in range(W * H)]

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0 or not (0 <= x < W and 0 <= y < H):
            return
        p = self.px[y * W + x]
        a = min(alpha, 1.0)
        for i in range(3):
            p[i] = p[i] * (1.0 - a) + colour[i] * a

    def add(self, x, y, colour, amount):
        if 0 <= x < W and 0 <= y < H:
            p = self.px[y * W + x]
            for i in range(3):
                p[i] = min(255.0, p[i] + colour[i] * amount)

    def shape(self, box, distance, colour):
        """Fills where the signed distance (pixels, negative inside) is below 0, with a
        one-pixel soft edge."""
        x0, y0, x1, y1 = (int(math.floor(box[0])), int(math.floor(box[1])),
                          int(math.ceil(box[2])), int(math.ceil(box[3])))
        for y in range(max(0, y0), min(H, y1 + 1)):
            for x in range(max(0, x0), min(W, x1 + 1)):
                d = distance(x + 0.5, y + 0.5)
                self.blend(x, y, colour, 0.5 - d)

    def disc(self, cx, cy, r, colour):
        self.shape((cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1),
                   lambda x, y: math.hypot(x - cx, y - cy) - r, colour)

    def segment(self, ax, ay, bx, by, width, colour):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1.0
        half = width / 2.0

        def dist(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - half

        self.shape((min(ax, bx) - half - 1, min(ay, by) - half - 1,
                    max(ax, bx) + half + 1, max(ay, by) + half + 1), dist, colour)

    def write(self, path):
        row = (W * 3 + 3) // 4 * 4
        data = bytearray()
        for y in range(H - 1, -1, -1):
            line = bytearray()
            for x in range(W):
                r, g, b = (int(round(max(0.0, min(255.0, c)))) for c in self.px[y * W + x])
                line += bytes((b, g, r))
            line += b"\0" * (row - W * 3)
            data += line
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def background(c):
    top, bottom = (10, 22, 54), (2, 6, 20)
    for y in range(H):
        colour = mix(top, bottom, y / (H - 1))
        for x in range(W):
            c.px[y * W + x] = list(colour)
    # A soft glow behind the dial.
    for y in range(H):
        for x in range(W):
            d = math.hypot(x - 160, (y - 100) * 1.3)
            if d < 130:
                c.add(x, y, (30, 60, 110), 0.5 * (1.0 - d / 130.0) ** 2)


def dial(c, cx, cy, r):
    start, sweep = math.radians(160), math.radians(140)

    def at(t, radius):
        a = start - sweep * t
        return cx + radius * math.cos(a), cy - radius * math.sin(a)

    # The scale: teal at the low end, amber, then red at full scale.
    steps = 140
    for k in range(steps):
        t0, t1 = k / steps, (k + 1) / steps
        colour = mix((40, 200, 190), (250, 190, 60), t0 / 0.7) if t0 < 0.7 else \
            mix((250, 190, 60), (235, 60, 50), (t0 - 0.7) / 0.3)
        (ax, ay), (bx, by) = at(t0, r), at(t1, r)
        c.segment(ax, ay, bx, by, 4.0, colour)
    for k in range(21):
        t = k / 20
        major = k % 5 == 0
        (ax, ay), (bx, by) = at(t, r - 6), at(t, r - (18 if major else 12))
        c.segment(ax, ay, bx, by, 2.2 if major else 1.2, (210, 220, 235))
    # The needle at two thirds of full scale, with its hub.
    nx, ny = at(0.66, r - 10)
    c.segment(cx, cy, nx, ny, 3.2, (240, 70, 60))
    c.disc(cx, cy, 7, (150, 160, 175))
    c.disc(cx, cy, 3, (60, 66, 80))


def dot_text(c, text, cy, cell, lit, unlit):
    width = len(text) * 6 * cell - cell
    x0 = (W - width) / 2.0
    y0 = cy - 3.5 * cell
    radius = cell * 0.42
    for i, ch in enumerate(text):
        if ch == " ":
            continue
        glyph = GLYPHS[ch]
        for row in range(7):
            for col in range(5):
                x = x0 + (i * 6 + col + 0.5) * cell
                y = y0 + (row + 0.5) * cell
                c.disc(x, y, radius, lit if glyph[row][col] == "#" else unlit)


def divider(c, y):
    for x in range(40, 280):
        fade = 1.0 - abs(x - 160) / 120.0
        c.blend(x, y, (90, 130, 190), 0.8 * fade)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else \
        os.path.join(here, "..", "data", "Windows", "Splash.bmp")
    c = Canvas()
    background(c)
    dial(c, 160, 122, 84)
    dot_text(c, "OPTICAL POWER METER", 160, 2.6, (255, 196, 70), (26, 32, 50))
    divider(c, 182)
    dot_text(c, "STARTING...", 204, 1.7, (150, 190, 235), (20, 28, 48))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    c.write(out)


if __name__ == "__main__":
    main()
