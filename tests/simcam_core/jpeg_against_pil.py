#!/usr/bin/python3
"""Our JPEG decoder against an independent one: pictures written by libjpeg (through PIL, and through
cjpeg for the samplings PIL cannot ask for) in every sampling that baseline allows, at several
qualities and sizes, with restart markers and optimised tables, decoded by our decoder (the native
tool decode_jpeg, the path of DuoDecompressMjpg into format 2) and by PIL.

Every pixel's grey level (the camera's luma, (29 B + 150 G + 77 R + 128) / 256, of both decodes) must be
within 2 of PIL's, and every colour sample within 3: the two inverse transforms differ in their last
bit (ours is exact, libjpeg's fixed-point), and the colour conversion multiplies a difference of one
in luma and one in chroma by up to 1 + 1.772, so a colour sample may honestly land 3 apart while the
grey stays within 2.

Usage: jpeg_against_pil.py DECODE_JPEG_TOOL WORK_FOLDER
"""
import math
import os
import random
import subprocess
import sys

from PIL import Image

GREY_TOLERANCE = 2
COLOUR_TOLERANCE = 3


def scene(width, height, seed):
    """Smooth shading, hard edges and fine texture in colour, so that every stage of the decoder counts."""
    r = random.Random(seed)
    data = []
    for y in range(height):
        for x in range(width):
            edge = 90 if (x * 3 + y * 2) % 41 < 20 else 0
            data.append((int(127 + 100 * math.sin(x / 6.0 + seed)) ^ (edge & 0x3f),
                         min(255, int(60 + 150 * y / max(1, height - 1)) + r.randrange(0, 24)),
                         int(128 + 110 * math.cos((x + 2 * y) / 9.0)) if x % 13 else 250))
    picture = Image.new("RGB", (width, height))
    picture.putdata(data)
    return picture


def luma(rgb):
    r, g, b = rgb
    return (29 * b + 150 * g + 77 * r + 128) >> 8


def main():
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    cases = []  # (name, jpeg path)
    sizes = ((64, 48), (37, 29), (123, 77), (8, 8), (1, 1), (17, 200))
    for index, (width, height) in enumerate(sizes):
        picture = scene(width, height, index)
        source = os.path.join(work, f"scene_{width}x{height}.ppm")
        picture.save(source)
        for quality in (50, 90, 100):
            for name, subsampling in (("444", 0), ("422", 1), ("420", 2)):
                path = os.path.join(work, f"pil_{name}_q{quality}_{width}x{height}.jpg")
                picture.save(path, quality=quality, subsampling=subsampling)
                cases.append(path)
            path = os.path.join(work, f"pil_grey_q{quality}_{width}x{height}.jpg")
            picture.convert("L").save(path, quality=quality)
            cases.append(path)
        path = os.path.join(work, f"pil_420_optimised_{width}x{height}.jpg")
        picture.save(path, quality=75, subsampling=2, optimize=True)
        cases.append(path)
        # The samplings PIL does not offer, from libjpeg's own command-line encoder.
        for name, sample in (("440", "1x2"), ("411", "4x1"), ("410", "4x2"), ("141", "1x4"), ("311", "3x1"),
                             ("422_restart", "2x1")):
            path = os.path.join(work, f"cjpeg_{name}_{width}x{height}.jpg")
            options = ["-quality", "85", "-sample", f"{sample},1x1,1x1"]
            if "restart" in name:
                options += ["-restart", "1B"]
            with open(path, "wb") as out:
                subprocess.run(["cjpeg", *options, source], stdout=out, check=True)
            cases.append(path)

    failures = 0
    worst_grey = worst_colour = 0
    for path in cases:
        decoded = path + ".ppm"
        result = subprocess.run([tool, path, decoded])
        if result.returncode != 0:
            print(f"FAIL {os.path.basename(path)}: our decoder refused it (status {result.returncode})")
            failures += 1
            continue
        ours = Image.open(decoded)
        theirs = Image.open(path).convert("RGB")
        if ours.size != theirs.size:
            print(f"FAIL {os.path.basename(path)}: size {ours.size} instead of {theirs.size}")
            failures += 1
            continue
        pairs = list(zip(ours.getdata(), theirs.getdata()))
        colour = max(abs(a - b) for p, q in pairs for a, b in zip(p, q))
        grey = max(abs(luma(p) - luma(q)) for p, q in pairs)
        worst_colour = max(worst_colour, colour)
        worst_grey = max(worst_grey, grey)
        if grey > GREY_TOLERANCE or colour > COLOUR_TOLERANCE:
            print(f"FAIL {os.path.basename(path)}: grey differs by up to {grey}, colour samples by up to {colour}")
            failures += 1
    print(f"largest difference: grey {worst_grey}, colour sample {worst_colour}")
    print(f"{len(cases) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
