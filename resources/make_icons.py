#!/usr/bin/env python3
"""Draws Ocuvant's two icons, a stylised eye, and writes them as ocuvant.ico (group 107) and small.ico (108).

Each file holds two 32x32 images: 16 colours (the standard Windows palette) and 256 colours (anti-aliased).
The build uses the committed .ico files; run this script (standard library only) after changing the artwork:

    python3 resources/make_icons.py            # writes next to this script
    python3 resources/make_icons.py OUTDIR     # writes into OUTDIR
"""

import math
import os
import struct
import sys

SIZE = 32
SUPERSAMPLE = 4

# The standard 16-colour Windows palette, in its usual index order.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, TEAL, SILVER, WHITE = 0, 4, 6, 7, 15

# Regions of the drawing, each with its 16-colour index; the 256-colour image shades them instead.
OUTSIDE, LID, SCLERA, SCLERA_SHADE, LIMBUS, IRIS, PUPIL, GLINT = range(8)
REGION_INDEX16 = {LID: NAVY, SCLERA: WHITE, SCLERA_SHADE: SILVER, LIMBUS: NAVY, IRIS: TEAL,
                  PUPIL: BLACK, GLINT: WHITE}


class Eye:
    """Geometry of one eye drawing: an almond made of two circular lids around a round iris."""

    def __init__(self, half_width, half_height, lid_width, iris_radius, pupil_radius, glint_radius):
        self.half_width = half_width
        self.half_height = half_height
        self.lid_width = lid_width
        self.iris_radius = iris_radius
        self.pupil_radius = pupil_radius
        self.glint_radius = glint_radius
        # Each lid is an arc of a circle through both eye corners and the top (or bottom) of the almond.
        self.lid_centre = (half_width ** 2 - half_height ** 2) / (2.0 * half_height)
        self.lid_radius = self.lid_centre + half_height

    def region(self, x, y):
        """Region at a point given relative to the centre of the icon (y grows downwards)."""
        upper = self.lid_radius - math.hypot(x, y - self.lid_centre)  # depth inside the upper lid's circle
        lower = self.lid_radius - math.hypot(x, y + self.lid_centre)
        depth = min(upper, lower)
        if depth < 0:
            return OUTSIDE
        if depth < self.lid_width:
            return LID
        r = math.hypot(x, y)
        glint = math.hypot(x + self.iris_radius * 0.38, y + self.iris_radius * 0.38)
        if glint < self.glint_radius:
            return GLINT
        if r < self.pupil_radius:
            return PUPIL
        if r < self.iris_radius - 1.0:
            return IRIS
        if r < self.iris_radius:
            return LIMBUS
        return SCLERA_SHADE if depth < self.lid_width + 1.6 else SCLERA

    def colour(self, x, y):
        """True colour of a point, or None outside the eye: shading for the 256-colour image."""
        region = self.region(x, y)
        r = math.hypot(x, y)
        if region == OUTSIDE:
            return None
        if region == LID:
            return (22, 44, 92)
        if region == GLINT:
            return (255, 255, 255)
        if region == PUPIL:
            return (12, 14, 24)
        if region == LIMBUS:
            return (10, 60, 100)
        if region == IRIS:
            t = (r - self.pupil_radius) / max(self.iris_radius - 1.0 - self.pupil_radius, 0.001)
            inner, outer = (70, 200, 215), (0, 105, 150)
            return tuple(int(round(a + (b - a) * t)) for a, b in zip(inner, outer))
        # Sclera: white in the middle, greying towards the lids and the corners.
        shade = min(abs(x) / (self.half_width * 1.3), 1.0) * 40
        grey = int(round(250 - shade))
        return (grey, grey, min(grey + 5, 255))


def sample_points(px, py):
    """Supersample positions of one pixel, relative to the icon centre."""
    step = 1.0 / SUPERSAMPLE
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            yield (px + (sx + 0.5) * step - SIZE / 2.0, py + (sy + 0.5) * step - SIZE / 2.0)


def render16(eye):
    """Palette indices and opacity of each pixel, from the region at the pixel's centre."""
    pixels, opaque = [], []
    for py in range(SIZE):
        for px in range(SIZE):
            region = eye.region(px + 0.5 - SIZE / 2.0, py + 0.5 - SIZE / 2.0)
            pixels.append(REGION_INDEX16.get(region, BLACK))
            opaque.append(region != OUTSIDE)
    return pixels, opaque


def render256(eye):
    """True colours (averaged over the covered samples) and opacity (at least half covered)."""
    colours, opaque = [], []
    samples = SUPERSAMPLE * SUPERSAMPLE
    for py in range(SIZE):
        for px in range(SIZE):
            inside = [c for c in (eye.colour(x, y) for x, y in sample_points(px, py)) if c is not None]
            if len(inside) * 2 >= samples:
                colours.append(tuple(int(round(sum(c[i] for c in inside) / len(inside))) for i in range(3)))
                opaque.append(True)
            else:
                colours.append((0, 0, 0))
                opaque.append(False)
    return colours, opaque


def palette256(colours, opaque):
    """A palette of at most 256 entries and the index of each pixel, coarsening the colours until they fit.
    Entry 0 is black and belongs to the transparent pixels: under a set mask bit the colour is XORed onto
    the screen, so anything but black there would show."""
    step = 1
    while True:
        snapped = [tuple(min(255, (c // step) * step + step // 2) if step > 1 else c for c in rgb) for rgb in colours]
        unique = sorted(set(rgb for rgb, o in zip(snapped, opaque) if o))
        if len(unique) <= 255:
            break
        step *= 2
    index = {rgb: i + 1 for i, rgb in enumerate(unique)}
    palette = [(0, 0, 0)] + unique + [(0, 0, 0)] * (255 - len(unique))
    return palette, [index[rgb] if o else 0 for rgb, o in zip(snapped, opaque)]


def dib(bits_per_pixel, palette, indices, opaque):
    """One icon image: BITMAPINFOHEADER (double height for the mask), palette, colour rows, mask rows."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, bits_per_pixel, 0, 0, 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    colour_rows, mask_rows = [], []
    for row in range(SIZE - 1, -1, -1):  # bottom-up
        line = indices[row * SIZE:(row + 1) * SIZE]
        if bits_per_pixel == 4:
            data = bytes((line[i] << 4) | line[i + 1] for i in range(0, SIZE, 2))
        else:
            data = bytes(line)
        colour_rows.append(data + b"\0" * (-len(data) % 4))
        bits = 0
        for i in range(SIZE):
            bits = (bits << 1) | (0 if opaque[row * SIZE + i] else 1)
        mask = bits.to_bytes(SIZE // 8, "big")
        mask_rows.append(mask + b"\0" * (-len(mask) % 4))
    return header + table + b"".join(colour_rows) + b"".join(mask_rows)


def icon_file(eye):
    """The .ico bytes: a 16-colour and a 256-colour 32x32 image of the eye."""
    indices16, opaque16 = render16(eye)
    # Transparent pixels carry colour 0 so that the mask alone decides what shows through.
    indices16 = [i if o else 0 for i, o in zip(indices16, opaque16)]
    colours, opaque256 = render256(eye)
    palette, indices256 = palette256(colours, opaque256)
    images = [(16, 4, dib(4, PALETTE16, indices16, opaque16)),
              (0, 8, dib(8, palette, indices256, opaque256))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for colour_count, bpp, data in images:
        out += struct.pack("<BBBBHHII", SIZE, SIZE, colour_count, 0, 1, bpp, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


# The class icon is a fine-lined eye; the small icon is bolder so that it survives the shrink to 16x16.
CLASS_EYE = Eye(half_width=14.5, half_height=9.0, lid_width=1.4, iris_radius=7.0, pupil_radius=3.0, glint_radius=1.4)
SMALL_EYE = Eye(half_width=15.5, half_height=11.0, lid_width=2.6, iris_radius=8.5, pupil_radius=3.8, glint_radius=2.0)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, eye in (("ocuvant.ico", CLASS_EYE), ("small.ico", SMALL_EYE)):
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(icon_file(eye))
        print(path)


if __name__ == "__main__":
    main()
