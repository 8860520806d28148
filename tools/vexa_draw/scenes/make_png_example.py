#!/usr/bin/env python3
"""Writes png_example.json and the two PNG files it draws: sprite.png, an
8 x 8 RGBA ball with soft edges, and tiles.png, a 16 x 8 palette image of
two tiles whose indices 0..5 are the colour cube's reds and 245 is the
magic colour.  Run in this folder: python3 make_png_example.py"""
import json
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, color_type, rows, palette=None):
    """rows: lists of bytes as stored, one byte a channel or index."""
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(entry) for entry in palette))
    return data + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def sprite_rows():
    rows = []
    for y in range(8):
        row = []
        for x in range(8):
            d2 = (x - 3.5) ** 2 + (y - 3.5) ** 2
            alpha = 255 if d2 < 6 else 128 if d2 < 12 else 0
            row += [255, 64 + 24 * y, 32, alpha]
        rows.append(row)
    return rows


def tiles_rows():
    rows = []
    for y in range(8):
        row = []
        for x in range(16):
            tile = x // 8
            inner = 1 <= x % 8 <= 6 and 1 <= y <= 6
            row.append(245 if tile == 1 and inner and (x + y) % 3 == 0 else (x + y) % 6 if inner else 36 * 5)
        rows.append(row)
    return rows


# The built-in palette's first 216 entries, the colour cube, then greys.
palette = [[51 * (i // 36), 51 * (i // 6 % 6), 51 * (i % 6)] for i in range(216)]
palette += [[255 * k // 39] * 3 for k in range(40)]

with open("sprite.png", "wb") as out:
    out.write(png(8, 8, 6, sprite_rows()))
with open("tiles.png", "wb") as out:
    out.write(png(16, 8, 3, tiles_rows(), palette))

scene = {
    "window": [40, 20],
    "clear": [0, 0, 96, 255],
    "draws": [
        {"png_index8": "tiles.png", "at": [2, 17]},
        {"png_index8": "tiles.png", "at": [20, 17], "highlight_mode": 1},
        {"png": "sprite.png", "at": [4, 15]},
        {"png": "sprite.png", "at": [26, 12]},
    ],
}
with open("png_example.json", "w") as out:
    out.write('{\n  "window": %s,\n  "clear": %s,\n  "draws": [\n' % (scene["window"], scene["clear"]))
    out.write(",\n".join("    " + json.dumps(draw) for draw in scene["draws"]))
    out.write("\n  ]\n}\n")
