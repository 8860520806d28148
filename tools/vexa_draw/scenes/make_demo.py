#!/usr/bin/env python3
"""Writes demo.json, the built-in scene of vexa-draw.

    python3 make_demo.py > demo.json

The scene is a 320 x 180 rgb32 window in four panels, each labelled:
  top left      magic colour: Index8 sprites whose index 245 leaves holes
                through which a checkerboard shows
  top right     alpha blending: an RGB32 strip, its alpha rising from left to
                right, blended over four Index8 bars and the background
  bottom left   highlighting: an Index8 target drawn plain and highlighted,
                and a highlighted RGB32 gradient
  bottom right  clip masks: two RGB32 images clipped by a star and a ring,
                with "Use Mask" on
Device rows grow upwards: "at" is an image's top left corner.
"""
import json
import math

MAGIC = 245  # the default "Magic Color", transparent in Index8 images


def cube(r, g, b):
    """The built-in palette's index of colour-cube entry (r, g, b), 0..5 each."""
    return 36 * r + 6 * g + b


def grey(step):
    """The built-in palette's grey number `step`, 0 (black) .. 39 (white)."""
    return 216 + step


# A font five rows high for the labels, one string per row, '#' set.
FONT = {
    'A': ['###', '#.#', '###', '#.#', '#.#'], 'B': ['##.', '#.#', '##.', '#.#', '##.'],
    'C': ['###', '#..', '#..', '#..', '###'], 'D': ['##.', '#.#', '#.#', '#.#', '##.'],
    'E': ['###', '#..', '##.', '#..', '###'], 'G': ['###', '#..', '#.#', '#.#', '###'],
    'H': ['#.#', '#.#', '###', '#.#', '#.#'], 'I': ['###', '.#.', '.#.', '.#.', '###'],
    'K': ['#.#', '#.#', '##.', '#.#', '#.#'], 'L': ['#..', '#..', '#..', '#..', '###'],
    'M': ['#...#', '##.##', '#.#.#', '#...#', '#...#'], 'N': ['##.', '#.#', '#.#', '#.#', '#.#'],
    'O': ['###', '#.#', '#.#', '#.#', '###'], 'P': ['###', '#.#', '###', '#..', '#..'],
    'R': ['##.', '#.#', '##.', '#.#', '#.#'], 'S': ['###', '#..', '###', '..#', '###'],
    'T': ['###', '.#.', '.#.', '.#.', '.#.'], 'U': ['#.#', '#.#', '#.#', '#.#', '###'],
    ' ': ['...', '...', '...', '...', '...'],
}


def label(text, index, scale=2):
    """An Index8 image of `text`, the letters in `index`, the rest magic."""
    rows = []
    for font_row in range(5):
        row = []
        for letter in text:
            for bit in FONT[letter][font_row] + '.':
                row += [index if bit == '#' else MAGIC] * scale
        rows += [row] * scale
    return rows


def index8_image(width, height, pixel):
    return [[pixel(x, y) for x in range(width)] for y in range(height)]


def checkerboard(width, height, square, dark, light):
    return index8_image(width, height, lambda x, y: dark if (x // square + y // square) % 2 else light)


def disc_sprite(size, pixel):
    """A sprite of `size` x `size`; pixel(dx, dy, r) gives the index at an
    offset from the centre, r being the distance."""
    c = (size - 1) / 2
    return index8_image(size, size, lambda x, y: pixel(x - c, y - c, math.hypot(x - c, y - c)))


def donut(size):
    orange, dark = cube(5, 3, 0), cube(3, 1, 0)
    return disc_sprite(size, lambda dx, dy, r: MAGIC if r > size / 2 - 0.5 or r < size / 5
                       else dark if r > size / 2 - 2.5 else orange)


def smiley(size):
    yellow, rim = cube(5, 5, 0), cube(4, 3, 0)

    def pixel(dx, dy, r):
        if r > size / 2 - 0.5:
            return MAGIC
        eye = size / 9
        if math.hypot(abs(dx) - size / 5, dy + size / 6) < eye:
            return MAGIC
        if size / 6 < dy < size / 3.2 and abs(dx) < size / 3.5 and math.hypot(dx, dy) > size / 5:
            return MAGIC
        return rim if r > size / 2 - 2.5 else yellow
    return disc_sprite(size, pixel)


def window_frame(size):
    green, bar = cube(1, 4, 1), cube(0, 2, 0)

    def pixel(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < 3:
            return bar
        if abs(x - (size - 1) / 2) < 2 or abs(y - (size - 1) / 2) < 2:
            return green
        return MAGIC
    return index8_image(size, size, pixel)


def target(size):
    colours = [cube(5, 0, 0), cube(5, 5, 0), cube(0, 4, 0), cube(0, 2, 5), grey(39)]
    return disc_sprite(size, lambda dx, dy, r: MAGIC if r > size / 2 - 0.5
                       else colours[min(int(r / (size / 10)), len(colours) - 1)])


def rgb32_image(width, height, pixel):
    return [[list(pixel(x, y)) for x in range(width)] for y in range(height)]


def gradient(width, height):
    return rgb32_image(width, height, lambda x, y: (
        round(255 * x / (width - 1)), round(255 * y / (height - 1)), 160, 255))


def hue(angle):
    """A saturated colour for an angle in turns, 0..1."""
    def channel(offset):
        t = (angle + offset) % 1.0
        return round(255 * max(0.0, min(1.0, abs(t * 6 - 3) - 1)))
    return channel(0), channel(2 / 3), channel(1 / 3)


def colour_wheel(size):
    c = (size - 1) / 2
    return rgb32_image(size, size, lambda x, y: hue(math.atan2(y - c, x - c) / (2 * math.pi)) + (255,))


def stripes(size):
    return rgb32_image(size, size, lambda x, y: (255, 120, 40, 255) if (x + y) // 6 % 2
                       else (250, 235, 210, 255))


def translucent_strip(width, height):
    """Warm white whose alpha rises from 24 to 255 from left to right."""
    return rgb32_image(width, height, lambda x, y: (255, 236, 200, round(24 + 231 * x / (width - 1))))


def star_contour(cx, cy, outer, inner, points=5):
    contour = []
    for k in range(2 * points):
        radius = outer if k % 2 == 0 else inner
        angle = math.pi / 2 + k * math.pi / points
        contour.append([round(cx + radius * math.cos(angle), 2), round(cy + radius * math.sin(angle), 2)])
    return contour


def circle_contour(cx, cy, radius, clockwise=False, steps=48):
    turn = -1 if clockwise else 1
    return [[round(cx + radius * math.cos(turn * 2 * math.pi * k / steps), 2),
             round(cy + radius * math.sin(turn * 2 * math.pi * k / steps), 2)] for k in range(steps)]


def main():
    label_index = grey(33)
    draws = []

    def draw(kind, rows, x, y, **extra):
        entry = {'at': [x, y]}
        entry.update(extra)
        entry[kind] = rows
        draws.append(entry)

    # Top left: magic colour.
    draw('index8', label('MAGIC COLOR', label_index), 12, 177)
    draw('index8', checkerboard(136, 72, 8, cube(1, 1, 3), cube(2, 2, 4)), 12, 164)
    draw('index8', donut(32), 20, 152)
    draw('index8', smiley(32), 60, 140)
    draw('index8', window_frame(32), 104, 156)

    # Top right: alpha blending over Index8 bars and the background.
    draw('index8', label('ALPHA BLEND', label_index), 172, 177)
    for i, colour in enumerate([cube(5, 0, 0), cube(0, 5, 0), cube(0, 0, 5), grey(0)]):
        draw('index8', index8_image(20, 72, lambda x, y, c=colour: c), 180 + 26 * i, 164)
    draw('rgb32', translucent_strip(128, 28), 176, 142)

    # Bottom left: highlighting, Index8 plain then highlighted, and RGB32.
    draw('index8', label('HIGHLIGHT', label_index), 12, 77)
    draw('index8', target(48), 12, 64)
    draw('index8', target(48), 66, 64, highlight_mode=0)
    draw('rgb32', gradient(48, 48), 120, 64, highlight_mode=0)

    # Bottom right: clip masks.
    draw('index8', label('CLIP MASKS', label_index), 184, 77)
    draw('rgb32', colour_wheel(56), 186, 64, clip='star')
    draw('rgb32', stripes(56), 252, 64, clip='ring')

    clips = {
        'star': [star_contour(186 + 28, 64 - 28, 28, 11)],
        # The inner circle runs the other way, so its winding cancels the outer's.
        'ring': [circle_contour(252 + 28, 64 - 28, 27), circle_contour(252 + 28, 64 - 28, 14, clockwise=True)],
    }

    scene = {
        'window': [320, 180],
        'color_system': 'rgb32',
        'clear': [20, 24, 40, 255],
        'options': {'Use Mask': True},
        'clips': clips,
        'draws': draws,
    }
    print(format_scene(scene))


def compact(value):
    return json.dumps(value, separators=(', ', ': '))


def format_scene(scene):
    """The scene with one image row, one contour or one draw key per line."""
    lines = ['{']
    for key in ['window', 'color_system', 'clear', 'options']:
        lines.append(f'  "{key}": {compact(scene[key])},')
    lines.append('  "clips": {')
    clip_lines = []
    for name, contours in scene['clips'].items():
        body = ',\n'.join(f'      {compact(contour)}' for contour in contours)
        clip_lines.append(f'    "{name}": [\n{body}\n    ]')
    lines.append(',\n'.join(clip_lines))
    lines.append('  },')
    lines.append('  "draws": [')
    draw_texts = []
    for entry in scene['draws']:
        parts = []
        for key, value in entry.items():
            if key in ('index8', 'rgb32'):
                rows = ',\n'.join('      ' + json.dumps(row, separators=(',', ':')) for row in value)
                parts.append(f'    "{key}": [\n{rows}\n    ]')
            else:
                parts.append(f'    "{key}": {compact(value)}')
        draw_texts.append('  {\n' + ',\n'.join(parts) + '\n  }')
    lines.append(',\n'.join(draw_texts))
    lines.append('  ]')
    lines.append('}')
    return '\n'.join(lines)


if __name__ == '__main__':
    main()
