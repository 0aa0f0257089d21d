# Seeds written with Python's PIL for the fuzz targets (called by make_seeds.sh): JPEGs of libjpeg in
# every baseline sampling, BMPs with 40-, 108- and 124-byte headers, top-down rows and short palettes,
# small stills of eyes for the iris finder, and control files. Also leaves colour.ppm and grey.pgm in
# the work folder for the other encoders.
import io
import math
import os
import random
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter

corpus, work = sys.argv[1], sys.argv[2]
rng = random.Random(15)


def gradient(width, height):
    picture = Image.new("RGB", (width, height))
    picture.putdata([(int(128 + 120 * math.sin(x / 5)), int(128 + 120 * math.cos(y / 7)), (x * y) % 256)
                     for y in range(height) for x in range(width)])
    return picture


colour = gradient(37, 29)
colour.save(os.path.join(work, "colour.ppm"))
grey = colour.convert("L")
grey.save(os.path.join(work, "grey.pgm"))

jpeg = os.path.join(corpus, "jpeg")
for name, subsampling in (("444", 0), ("422", 1), ("420", 2)):
    colour.save(os.path.join(jpeg, f"pil_{name}.jpg"), quality=80, subsampling=subsampling)
grey.save(os.path.join(jpeg, "pil_grey.jpg"), quality=50)
colour.save(os.path.join(jpeg, "pil_progressive.jpg"), quality=80, progressive=True)
Image.new("CMYK", (9, 9), (10, 20, 30, 40)).save(os.path.join(jpeg, "pil_cmyk.jpg"))

bmp = os.path.join(corpus, "bmp")
grey.save(os.path.join(bmp, "pil_grey.bmp"))
colour.save(os.path.join(bmp, "pil_24bit.bmp"))
grey.convert("1").save(os.path.join(bmp, "pil_1bit.bmp"))


def grey_bmp(width, height, info_size, top_down=False, colours=256, pixels_at=None):
    """An 8-bit BMP written by hand: any info header size, row order and palette length."""
    stride = (width + 3) & ~3
    palette = b"".join(struct.pack("<BBBB", i, i, i, 0) for i in range(colours))
    offset = 14 + info_size + len(palette) if pixels_at is None else pixels_at
    rows = b"".join(bytes((x * 7 + y * 3) % 256 for x in range(width)) + b"\0" * (stride - width)
                    for y in range(height))
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, 8, 0, len(rows),
                       2835, 2835, colours if colours < 256 else 0, 0)
    info += b"\0" * (info_size - len(info))
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    gap = b"\0" * (offset - 14 - info_size - len(palette))
    return header + info + palette + gap + rows


for name, data in (("hand_info40.bmp", grey_bmp(5, 3, 40)), ("hand_info108.bmp", grey_bmp(6, 4, 108)),
                   ("hand_info124.bmp", grey_bmp(7, 5, 124)), ("hand_top_down.bmp", grey_bmp(9, 4, 40, top_down=True)),
                   ("hand_short_palette.bmp", grey_bmp(8, 3, 40, colours=16)),
                   ("hand_gap_before_pixels.bmp", grey_bmp(3, 3, 40, colours=2, pixels_at=200))):
    with open(os.path.join(bmp, name), "wb") as out:
        out.write(data)


def eye_still(width, height, cx, cy, iris, pupil, seed):
    """A small still of an eye as the finder sees it: skin, sclera, iris, pupil, a reflection, noise."""
    r = random.Random(seed)
    picture = Image.new("L", (width, height), 140)
    draw = ImageDraw.Draw(picture)
    draw.ellipse((cx - 2.2 * iris, cy - 1.1 * iris, cx + 2.2 * iris, cy + 1.1 * iris), fill=185)
    draw.ellipse((cx - iris, cy - iris, cx + iris, cy + iris), fill=110)
    draw.ellipse((cx - pupil, cy - pupil, cx + pupil, cy + pupil), fill=15)
    draw.ellipse((cx + 3, cy - 6, cx + 9, cy), fill=250)
    picture = picture.filter(ImageFilter.GaussianBlur(1.2))
    picture.putdata([min(255, max(0, v + r.randint(-4, 4))) for v in picture.getdata()])
    # Bottom-up rows, as a still is handed to the finder.
    return picture.transpose(Image.FLIP_TOP_BOTTOM).tobytes()


iris = os.path.join(corpus, "iris")
for index, (width, height, cx, cy, iris_radius, pupil) in enumerate(
        ((200, 160, 100, 80, 60, 22), (256, 192, 120, 100, 70, 30), (320, 240, 170, 110, 80, 25),
         (300, 200, 60, 100, 58, 20), (180, 180, 90, 90, 40, 15))):
    size = struct.pack("<HH", width - 64, height - 64)
    with open(os.path.join(iris, f"eye_{index}.still"), "wb") as out:
        out.write(size + eye_still(width, height, cx, cy, iris_radius, pupil, index))
with open(os.path.join(iris, "flat_grey.still"), "wb") as out:
    out.write(struct.pack("<HH", 0, 0) + bytes([128]))
with open(os.path.join(iris, "noise.still"), "wb") as out:
    out.write(struct.pack("<HH", 36, 36) + bytes(rng.randrange(256) for _ in range(4096)))

control = os.path.join(corpus, "control_file")
for name, text in (
        ("empty", ""),
        ("all_keys", "present=1\nbutton_presses=3\ndistance=300\nflash_ready=after:2\nfps=12\n"
                     "iris_max_res=9\niris_max_width=1280\niris_max_height=960\nface_max_res=12\n"
                     "face_max_width=2048\nface_max_height=1536\nfail_fetches=1\nfail_iris=0\n"
                     "fail_control=6,29\npattern=1\n"),
        ("comments", "# a comment\n  fps = 5  # trailing\r\npresent=1\n=\n==\nkey\n"),
        ("limits_zero", "iris_max_width=0\niris_max_height=0\nface_max_res=0\n"),
        ("limits_huge", "iris_max_width=2147483647\niris_max_height=2147483647\nface_max_width=99999\n"),
        ("limits_tiny", "iris_max_width=1\niris_max_height=1\nface_max_width=3\nface_max_height=2\n"),
        ("unplugged", "present=0\n"),
        ("pattern_fps", "pattern=1\nfps=1000\n"),
        ("flash_never", "flash_ready=never\nbutton_presses=18446744073709551615\n"),
        ("distance_far", "distance=10000\nfail_control=,,1,2147483648,-3\n")):
    with open(os.path.join(control, name + ".txt"), "w") as out:
        out.write(text)
