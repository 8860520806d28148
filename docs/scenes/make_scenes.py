#!/usr/bin/env python3
"""Writes the small scenes whose pictures the README shows, one per rule:

    python3 make_scenes.py     (writes the .json files beside this script)

  highlight_lines  Index8 (top) and RGB32 (bottom) images, a row apart,
                   drawn highlighted in the 32-bit colour system: the
                   Index8 lines sit one column right of the RGB32 ones
  clip_winding     two clips of an outer and an inner square: on the left
                   the inner one runs the other way (a hole), on the right
                   the same way (winding number 2, no hole)
  blend_vs_copy    one half-transparent white strip drawn three times over
                   coloured bars: plain (blended), highlighted and clipped
                   (both copied, alpha 128 and all)
Device rows grow upwards: "at" is an image's top left corner.

The other scenes here are written by hand, each a few pixels that show one
rule of the README's "What the module does to pixels" or one trace of
"Reading a trace"; a test checks the pixels and traces the README states.
"""
import json
import os


def cube(r, g, b):
    """The built-in palette's index of colour-cube entry (r, g, b), 0..5 each."""
    return 36 * r + 6 * g + b


def image(width, height, pixel):
    return [[pixel] * width for _ in range(height)]


def square(x0, y0, x1, y1, clockwise=False):
    points = [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]
    return points[::-1] if clockwise else points


def highlight_lines():
    sky = cube(1, 3, 5)  # (51, 153, 255)
    return {
        "window": [34, 17],
        "clear": [24, 24, 40, 255],
        "draws": [
            {"at": [0, 16], "index8": image(34, 8, sky), "highlight_mode": 1},
            {"at": [0, 7], "rgb32": image(34, 8, [51, 153, 255, 255]), "highlight_mode": 1},
        ],
    }


def clip_winding():
    return {
        "window": [40, 20],
        "clear": [24, 24, 40, 255],
        "options": {"Use Mask": True},
        "clips": {
            "opposite": [square(2, 2, 18, 18), square(7, 7, 13, 13, clockwise=True)],
            "same_way": [square(22, 2, 38, 18), square(27, 7, 33, 13)],
        },
        "draws": [
            {"at": [0, 19], "clip": "opposite", "rgb32": image(40, 20, [255, 140, 40, 255])},
            {"at": [0, 19], "clip": "same_way", "rgb32": image(40, 20, [255, 140, 40, 255])},
        ],
    }


def blend_vs_copy():
    bars = [cube(5, 0, 0), cube(0, 5, 0), cube(0, 0, 5), cube(5, 5, 5)]
    row = [bars[(x // 3) % 4] for x in range(48)]
    strip = image(14, 10, [255, 255, 255, 128])
    return {
        "window": [48, 16],
        "options": {"Use Mask": True},
        "clips": {"everywhere": [square(0, 0, 48, 16)]},
        "draws": [
            {"at": [0, 15], "index8": [row] * 16},
            {"at": [1, 12], "rgb32": strip},
            {"at": [17, 12], "rgb32": strip, "highlight_mode": 1},
            {"at": [33, 12], "rgb32": strip, "clip": "everywhere"},
        ],
    }


def write(name, scene):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".json")
    with open(path, "w") as out:
        json.dump(scene, out, separators=(",", ":"))
        out.write("\n")


if __name__ == "__main__":
    write("highlight_lines", highlight_lines())
    write("clip_winding", clip_winding())
    write("blend_vs_copy", blend_vs_copy())
