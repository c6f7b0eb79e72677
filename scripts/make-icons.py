#!/usr/bin/env python3
"""Draws the bundled app-bar icons and the fallback thumbnail as PNG files.

The icons are black shapes on transparency; the controls tint them with the theme's
foreground colour. Run from the repository root: scripts/make-icons.py
"""
import math
import struct
import zlib

SS = 4  # supersampling per axis


def png(path, w, h, rgba):
    raw = b"".join(b"\0" + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = 0 if dx == dy == 0 else max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def render(size, shapes, colour=(0, 0, 0)):
    """shapes: functions (x, y) -> bool in a 0..1 square."""
    out = []
    n = size * SS
    for y in range(size):
        for x in range(size):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    u, v = (x * SS + sx + 0.5) / n, (y * SS + sy + 0.5) / n
                    hits += any(s(u, v) for s in shapes)
            out += [*colour, round(255 * hits / (SS * SS))]
    return out


def line(ax, ay, bx, by, w=0.09):
    return lambda u, v: seg_dist(u, v, ax, ay, bx, by) <= w / 2


def rect(x0, y0, x1, y1):
    return lambda u, v: x0 <= u <= x1 and y0 <= v <= y1


def ring(cx, cy, r, w=0.09):
    return lambda u, v: abs(math.hypot(u - cx, v - cy) - r) <= w / 2


def outline(x0, y0, x1, y1, w=0.08):
    return [line(x0, y0, x1, y0, w), line(x1, y0, x1, y1, w), line(x1, y1, x0, y1, w), line(x0, y1, x0, y0, w)]


ICONS = {
    "add": [line(0.5, 0.15, 0.5, 0.85), line(0.15, 0.5, 0.85, 0.5)],
    "scan": [ring(0.42, 0.42, 0.25), line(0.6, 0.6, 0.86, 0.86, 0.12)],
    "clear": [line(0.2, 0.2, 0.8, 0.8), line(0.8, 0.2, 0.2, 0.8)],
    "delete": [line(0.15, 0.22, 0.85, 0.22), line(0.38, 0.12, 0.62, 0.12), line(0.25, 0.22, 0.3, 0.88),
               line(0.75, 0.22, 0.7, 0.88), line(0.3, 0.88, 0.7, 0.88), line(0.42, 0.35, 0.42, 0.76, 0.06),
               line(0.58, 0.35, 0.58, 0.76, 0.06)],
    "backup": [line(0.5, 0.12, 0.5, 0.62), line(0.32, 0.45, 0.5, 0.63), line(0.68, 0.45, 0.5, 0.63),
               line(0.15, 0.6, 0.15, 0.86), line(0.15, 0.86, 0.85, 0.86), line(0.85, 0.86, 0.85, 0.6)],
    "sort": [line(0.32, 0.15, 0.32, 0.85), line(0.15, 0.32, 0.32, 0.15), line(0.49, 0.32, 0.32, 0.15),
             line(0.68, 0.15, 0.68, 0.85), line(0.51, 0.68, 0.68, 0.85), line(0.85, 0.68, 0.68, 0.85)],
    "select": outline(0.15, 0.15, 0.85, 0.85) + [line(0.3, 0.52, 0.45, 0.68), line(0.45, 0.68, 0.72, 0.34)],
    "save": outline(0.15, 0.15, 0.85, 0.85) + [rect(0.3, 0.15, 0.7, 0.38)] + outline(0.3, 0.58, 0.7, 0.85, 0.06),
    "open": [line(0.12, 0.25, 0.12, 0.82), line(0.12, 0.82, 0.88, 0.82), line(0.88, 0.82, 0.88, 0.35),
             line(0.88, 0.35, 0.48, 0.35), line(0.48, 0.35, 0.4, 0.25), line(0.4, 0.25, 0.12, 0.25)],
}


def main():
    for name, shapes in ICONS.items():
        png(f"resources/Icons/{name}.png", 32, 32, render(32, shapes))
    # The fallback thumbnail: a neutral tile with a picture outline, legible in both themes.
    size = 150
    tile = render(size, [lambda u, v: 0.04 <= u <= 0.96 and 0.04 <= v <= 0.96], (0x6b, 0x7b, 0x8c))
    glyph = render(size, outline(0.25, 0.3, 0.75, 0.72, 0.05) + [ring(0.4, 0.43, 0.05, 0.04),
                                                                  line(0.28, 0.68, 0.45, 0.52, 0.05),
                                                                  line(0.45, 0.52, 0.56, 0.62, 0.05),
                                                                  line(0.56, 0.62, 0.63, 0.55, 0.05),
                                                                  line(0.63, 0.55, 0.72, 0.66, 0.05)], (255, 255, 255))
    out = []
    for i in range(0, len(tile), 4):
        a = glyph[i + 3] / 255
        out += [round(tile[i + c] * (1 - a) + glyph[i + c] * a) for c in range(3)] + [tile[i + 3]]
    png("resources/Assets/SmallTile.png", size, size, out)


if __name__ == "__main__":
    main()
