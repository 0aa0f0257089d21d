#!/usr/bin/python3
"""Reads back the BMP and JPG files written by the simulated camera's file test with the Python imaging
library and compares them with the frames they were made from (raw bottom-up rows, as the camera
delivered them). Usage: check_files.py <folder with manifest.txt>."""

import math
import os
import sys

from PIL import Image


def expected_rgb(raw, width, height, fmt):
    """Top-down RGB bytes of a frame held as bottom-up rows of width * bytes per pixel."""
    out = bytearray(width * height * 3)
    bpp = {2: 3, 4: 2, 6: 1}[fmt]
    for y in range(height):
        row = raw[(height - 1 - y) * width * bpp:(height - y) * width * bpp]
        target = memoryview(out)[y * width * 3:(y + 1) * width * 3]
        if fmt == 2:
            target[0::3] = row[2::3]
            target[1::3] = row[1::3]
            target[2::3] = row[0::3]
        elif fmt == 6:
            target[0::3] = row
            target[1::3] = row
            target[2::3] = row
        else:
            for x in range(width):
                v = row[2 * x] | row[2 * x + 1] << 8
                target[3 * x] = v >> 11
                target[3 * x + 1] = (v >> 5) & 63
                target[3 * x + 2] = v & 31
    return bytes(out)


def check_bmp(folder, name, raw_name, width, height, fmt):
    with open(os.path.join(folder, raw_name), "rb") as f:
        raw = f.read()
    image = Image.open(os.path.join(folder, name))
    image.load()
    problems = []
    if image.format != "BMP" or image.size != (width, height):
        return ["%s: read as %s %s" % (name, image.format, image.size)]
    got = image.convert("RGB").tobytes()
    want = expected_rgb(raw, width, height, fmt)
    if fmt == 4:
        # 5-6-5 fields: whatever the reader's expansion to 8 bits, its top bits are the field.
        got = bytes(v >> s for v, s in zip(got, [3, 2, 3] * (width * height)))
    wrong = sum(1 for a, b in zip(got, want) if a != b)
    if wrong:
        problems.append("%s: %d of %d samples differ" % (name, wrong, len(want)))
    return problems


def psnr(a, b):
    mse = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def check_jpg(folder, name, decoded_name, reference_name, width, height):
    image = Image.open(os.path.join(folder, name))
    image.load()
    if image.format != "JPEG" or image.size != (width, height):
        return ["%s: read as %s %s" % (name, image.format, image.size)]
    got = image.convert("RGB").tobytes()
    with open(os.path.join(folder, decoded_name), "rb") as f:
        ours = expected_rgb(f.read(), width, height, 2)
    with open(os.path.join(folder, reference_name), "rb") as f:
        reference = expected_rgb(f.read(), width, height, 2)
    problems = []
    # The library's own decoder and the independent one agree up to rounding.
    differences = [abs(a - b) for a, b in zip(got, ours)]
    worst = max(differences)
    mean = sum(differences) / len(differences)
    if worst > 4 or mean > 0.5:
        problems.append("%s: our decode differs from the reader's by up to %d (mean %.3f)" % (name, worst, mean))
    # And the picture is the still it was made from, with the usual loss.
    quality = psnr(got, reference)
    if quality < 32:
        problems.append("%s: only %.1f dB from the uncompressed still" % (name, quality))
    print("%s: reader vs ours worst %d mean %.3f, %.1f dB" % (name, worst, mean, quality))
    return problems


def main():
    folder = sys.argv[1]
    problems = []
    checked = {"bmp": 0, "jpg": 0}
    with open(os.path.join(folder, "manifest.txt")) as manifest:
        for line in manifest:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "bmp":
                problems += check_bmp(folder, fields[1], fields[2], int(fields[3]), int(fields[4]), int(fields[5]))
            elif fields[0] == "jpg":
                problems += check_jpg(folder, fields[1], fields[2], fields[3], int(fields[4]), int(fields[5]))
            checked[fields[0]] += 1
    if checked["bmp"] == 0 or checked["jpg"] == 0:
        problems.append("manifest lists %d BMP and %d JPG files" % (checked["bmp"], checked["jpg"]))
    for problem in problems:
        print("FAIL " + problem)
    print("checked %d BMP and %d JPG files" % (checked["bmp"], checked["jpg"]))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
