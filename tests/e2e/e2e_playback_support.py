"""Helpers of the playback test: recorded stills drawn here with known eyes (so that the library's
finding can be checked against where the eye really is), files the camera must pass over, and the
comparison of a screenshot with a recording.

Standard library and PIL only, like ocuvant_e2e."""

import math
import os
import random
import statistics
import struct

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageStat

RECORDING_SIZE = (1280, 960)
PREVIEW_SIZE = (640, 480)

SKIN = 175
SCLERA = 215
IRIS = 105
PUPIL = 22
SPOT = 250


def eye_picture(iris, pupil, seed):
    """An 8-bit grey 1280 x 960 picture of an open eye: skin with a soft gradient and some grain, an
    almond of sclera, a textured iris disc and a dark pupil with a specular spot of the illuminator.
    iris and pupil are (centre x, centre y, radius) in pixel-edge coordinates."""
    width, height = RECORDING_SIZE
    picture = Image.linear_gradient("L").resize(RECORDING_SIZE).point(lambda v: SKIN - 20 + v * 40 // 255)
    draw = ImageDraw.Draw(picture)
    ix, iy, ir = iris
    draw.ellipse((ix - 2.3 * ir, iy - 1.15 * ir, ix + 2.3 * ir, iy + 1.15 * ir), fill=SCLERA)

    # The iris: radial streaks whose brightness varies around the circle, a darker rim at the limbus.
    texture = Image.new("L", (2 * ir, 2 * ir), 0)
    mask = Image.new("L", (2 * ir, 2 * ir), 0)
    ImageDraw.Draw(mask).ellipse((0, 0, 2 * ir, 2 * ir), fill=255)
    pixels = texture.load()
    rng = random.Random(seed)
    phases = [rng.uniform(0, 2 * math.pi) for _ in range(3)]
    for y in range(2 * ir):
        for x in range(2 * ir):
            dx, dy = x + 0.5 - ir, y + 0.5 - ir
            distance = math.hypot(dx, dy)
            angle = math.atan2(dy, dx)
            streaks = 10 * math.sin(23 * angle + phases[0]) + 6 * math.sin(41 * angle + phases[1] + distance / 9)
            rim = -20 if distance > 0.88 * ir else 0
            pixels[x, y] = max(0, min(255, int(IRIS + streaks + rim + 8 * math.sin(distance / 6 + phases[2]))))
    picture.paste(texture, (ix - ir, iy - ir), mask)

    px, py, pr = pupil
    draw.ellipse((px - pr, py - pr, px + pr, py + pr), fill=PUPIL)
    draw.ellipse((px + pr // 3, py - pr // 2, px + pr // 3 + 9, py - pr // 2 + 9), fill=SPOT)
    picture = picture.filter(ImageFilter.GaussianBlur(1.2))

    grain = bytes(rng.randrange(0, 7) for _ in range(width * height))
    noise = Image.frombytes("L", RECORDING_SIZE, grain)
    return ImageChops.subtract(ImageChops.add(picture, noise), Image.new("L", RECORDING_SIZE, 3))


def save_grey_bmp(picture, path):
    """Writes an 'L' picture as an uncompressed 8-bit BMP with a 256-entry grey palette."""
    picture.save(path, format="BMP")


def save_colour_bmp(path, colour=(255, 255, 255)):
    """A 24-bit BMP of one colour: a real bitmap, but not the 8-bit kind the camera plays back."""
    Image.new("RGB", RECORDING_SIZE, colour).save(path, format="BMP")


def save_truncated_bmp(picture, path):
    """An 8-bit BMP whose header claims all its rows while the file holds only half of them."""
    whole = os.path.join(os.path.dirname(path), "whole.tmp")
    picture.save(whole, format="BMP")
    with open(whole, "rb") as handle:
        data = handle.read()
    os.remove(whole)
    offset = struct.unpack_from("<I", data, 10)[0]
    with open(path, "wb") as handle:
        handle.write(data[:offset + (len(data) - offset) // 2])


def preview_of(recording):
    """What the 640 x 480 RGB preview of a 1280 x 960 recording shows, near enough: every 2 x 2 block
    averaged."""
    return recording.resize(PREVIEW_SIZE, Image.BOX).convert("RGB")


def mean_difference(first, second):
    """Mean absolute difference of two RGB images of one size, over all pixels and channels."""
    return statistics.mean(ImageStat.Stat(ImageChops.difference(first, second)).mean)


def closest(shot, previews):
    """(name, mean difference) of the preview in {name: image} that the screenshot is closest to."""
    return min(((name, mean_difference(shot, preview)) for name, preview in previews.items()),
               key=lambda pair: pair[1])
