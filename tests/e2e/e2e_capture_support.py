"""Helpers of the live-preview and capture tests: what the trace says about frames and files, reading
the written BMP files byte by byte, the simulated camera's test pattern, the waiting text on screen,
the library's iris finding for a saved still, and stored settings written before a start.

Standard library and PIL only, like ocuvant_e2e."""

import datetime
import math
import os
import re
import struct
import time

from PIL import Image, ImageChops

from ocuvant_e2e import (DRIVER, PROGRAM, SETTINGS_KEY, VERSION_BYTES, VERSION_TEXT, drive, parse_trace_line,
                         windows_path, wine)

# The character code of the space bar, which takes a still.
SPACE = 32

# Byte counts of the default modes: 640 x 480 RGB24 preview, 1280 x 960 8-bit iris still.
PREVIEW_BYTES = 640 * 480 * 3
IRIS_STILL_BYTES = 1280 * 960
IRIS_IMAGE_BYTES = 640 * 480
BITMAP_INFO_BYTES = 1064

STAMP = r"(\d{8}_\d{6})"
TRANSFER_IRIS = re.compile(r"^ Transfer Size: (-?\d+) bytes, Distance: (-?\d+)mm$")
TRANSFER_FACE = re.compile(r"^ Transfer Size: (-?\d+) bytes$")
FRAME_RATE = re.compile(r"^ Frame Rate: (\d+\.\d) fps$")
NO_FRAME_RATE = " Frame Rate: 0.0 fps"


# ---- trace ----

def trace_lines(program, since=0):
    """Parsed trace lines seen by the program's trace watcher from index since on, with their
    arrival times: [(time, parsed)]."""
    found = []
    for stamp, line in program.trace.snapshot()[since:]:
        parsed = parse_trace_line(line)
        if parsed:
            found.append((stamp, parsed))
    return found


def trace_mark(program):
    """An index into the watched trace: what comes after it happened after now."""
    return len(program.trace.snapshot())


def fetches(program, since=0, capacity=None, ok=True):
    """Arrival times of DuoGetImage calls after trace index since, of one capacity when given,
    the successful ones (ok) or the failed ones."""
    times = []
    for stamp, call in trace_lines(program, since):
        if call["function"] != "DuoGetImage":
            continue
        if capacity is not None and call["args"].get("capacity") != str(capacity):
            continue
        if (call["status"] == 0) == ok:
            times.append(stamp)
    return times


def saved_files(program, since=0):
    """[(function, path asked for, path written, status, args)] of the file writes after since."""
    found = []
    for _, call in trace_lines(program, since):
        if call["function"] in ("DuoSaveBmpW", "DuoSaveJpgW"):
            asked = call["args"].get("path", "")
            found.append((call["function"], asked, call["results"].get("saved", asked), call["status"],
                          call["args"]))
    return found


# ---- files ----

def files_matching(folder, pattern):
    """Names in folder that match the regular expression completely, sorted."""
    expression = re.compile(pattern + r"\Z")
    return sorted(name for name in os.listdir(folder) if expression.match(name))


def stamp_time(stamp):
    """The local time a 15-character stamp stands for; fails on anything else."""
    if not re.fullmatch(STAMP, stamp):
        raise AssertionError("not a 15-character stamp: %r" % stamp)
    return datetime.datetime.strptime(stamp, "%Y%m%d_%H%M%S")


def read_bmp(path):
    """The parts of a BMP file, read from its bytes rather than through a decoder: a dict with
    width, height (positive: bottom-up), bits, compression, palette [(b, g, r)], offset, file_size,
    header_size (file header + info), image_size (field) and rows (bottom-up, padding removed)."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:2] != b"BM":
        raise AssertionError("%s is not a BMP file" % path)
    file_size, offset = struct.unpack_from("<I4xI", data, 2)
    info_size, width, height, planes, bits, compression, image_size = struct.unpack_from("<IiiHHII", data, 14)
    colours = struct.unpack_from("<I", data, 46)[0] or (1 << bits if bits <= 8 else 0)
    palette = []
    for index in range(colours if bits <= 8 else 0):
        b, g, r, _ = struct.unpack_from("<4B", data, 14 + info_size + 4 * index)
        palette.append((b, g, r))
    stride = (abs(width) * bits // 8 + 3) & ~3
    row_bytes = abs(width) * bits // 8
    rows = [data[offset + y * stride: offset + y * stride + row_bytes] for y in range(abs(height))]
    return {"width": width, "height": height, "bits": bits, "planes": planes, "compression": compression,
            "palette": palette, "offset": offset, "file_size": file_size, "length": len(data),
            "header_size": 14 + info_size, "info_size": info_size, "image_size": image_size, "rows": rows,
            "stride": stride}


def grey_image_of_bmp(bmp):
    """An 8-bit BMP (as read_bmp gives it) as a PIL 'L' image of its pixel indices, top row first."""
    width, height = bmp["width"], abs(bmp["height"])
    rows = bmp["rows"] if bmp["height"] < 0 else list(reversed(bmp["rows"]))
    return Image.frombytes("L", (width, height), b"".join(rows))


def bottom_up_bytes(bmp):
    """The pixel bytes of an 8-bit bottom-up BMP as they lay in the program's memory."""
    return b"".join(bmp["rows"])


# ---- screen ----

def grey_fraction(image, box=None):
    """Share of the pixels whose red, green and blue differ by at most 2 (a grey picture is near 1)."""
    region = image.crop(box) if box else image
    grey = 0
    pixels = list(region.getdata())
    for r, g, b in pixels:
        if max(r, g, b) - min(r, g, b) <= 2:
            grey += 1
    return grey / float(len(pixels))


def distinct_colours(image):
    colours = image.getcolors(maxcolors=1 << 24)
    return len(colours) if colours else 0


def changed_share(first, second):
    """Share of the pixels that differ between two images of the same size."""
    difference = ImageChops.difference(first, second).convert("L")
    changed = sum(1 for value in difference.getdata() if value > 0)
    return changed / float(first.size[0] * first.size[1])


def text_strokes(waiting_view):
    """The pixels of the waiting text in a screenshot of the image view taken while it shows the text
    on a plain background: {(x, y): (r, g, b)} of the dark ones. The text is drawn at (10, 10)."""
    strokes = {}
    pixels = waiting_view.load()
    for y in range(0, min(40, waiting_view.size[1])):
        for x in range(0, min(400, waiting_view.size[0])):
            r, g, b = pixels[x, y]
            if r + g + b < 3 * 100:
                strokes[(x, y)] = (r, g, b)
    return strokes


def strokes_shown(view, strokes, tolerance=40):
    """Share of the waiting text's stroke pixels that this view screenshot shows as in the reference."""
    pixels = view.load()
    same = 0
    for (x, y), colour in strokes.items():
        if all(abs(a - b) <= tolerance for a, b in zip(pixels[x, y], colour)):
            same += 1
    return same / float(len(strokes))


def view_size(target="view"):
    """(width, height) of the image view's outer rectangle (client area plus scroll bars)."""
    left, top, right, bottom = (int(v) for v in drive("window-rect", target)[0].split())
    return right - left, bottom - top


def client_size(target="view"):
    left, top, right, bottom = (int(v) for v in drive("rect", target)[0].split())
    return right - left, bottom - top


# ---- the simulated camera's test pattern (control key pattern=1) ----

def pattern_pixel(sensor, x, y, sensor_size, source_size):
    """(r, g, b) of delivered pixel (x, y) (y from the top) of the test pattern, AOI 0, no mirror."""
    column = ((2 * x + 1) * sensor_size[0]) // (2 * source_size[0])
    row = ((2 * y + 1) * sensor_size[1]) // (2 * source_size[1])
    if sensor == "iris":
        grey = (column ^ row) & 255
        return grey, grey, grey
    blue = column & 255
    green = row & 255
    red = (((column >> 8) << 4) | (row >> 8)) & 255
    return red, green, blue


def pattern_image(sensor, size, sensor_size, source_size=None):
    """The whole delivered test pattern as an RGB image of the given destination size."""
    source_size = source_size or size
    data = bytearray()
    for y in range(size[1]):
        for x in range(size[0]):
            data.extend(pattern_pixel(sensor, x, y, sensor_size, source_size))
    return Image.frombytes("RGB", size, bytes(data))


IRIS_SENSOR = (1280, 960)
FACE_SENSOR = (2048, 1536)


# ---- the library's iris finding ----

def iris_finding(folder, still_bmp):
    """Asks the camera library beside the program for its iris finding on the pixels of a saved
    8-bit still (the finder looks at nothing else, so it answers as it did to the program):
    {'status', 'result', 'crop': (x, y), 'circles': [(x, y, radius) in still coordinates]}."""
    raw = os.path.join(folder, "still-for-iris-find.raw")
    with open(raw, "wb") as handle:
        handle.write(bottom_up_bytes(still_bmp))
    library = os.path.join(os.path.dirname(PROGRAM), "DUOCAPI.dll")
    # The asking tool is built beside the driver.
    tool = os.path.join(os.path.dirname(DRIVER), "iris_find.exe")
    done = wine(tool, windows_path(library), windows_path(raw), str(still_bmp["width"]),
                str(abs(still_bmp["height"])), timeout=60)
    if done.returncode != 0:
        raise AssertionError("iris_find failed (exit %d): %s"
                             % (done.returncode, done.stderr.decode("utf-8", "replace").strip()))
    answer = done.stdout.decode("utf-8", "replace").splitlines()
    values = [int(v) for v in answer[0].split()]
    status, result, crop_x, crop_y = values[:4]
    circles = [(crop_x + values[4], crop_y + values[5], values[6]), (crop_x + values[7], crop_y + values[8], values[9])]
    return {"status": status, "result": result, "crop": (crop_x, crop_y), "circles": circles}


def find_subimage(big, small):
    """(x, y) of the top-left corner where the 'L' image small lies unchanged inside big, or None."""
    big_bytes = big.tobytes()
    small_bytes = small.tobytes()
    bw, bh = big.size
    sw, sh = small.size
    first = small_bytes[:sw]
    for y in range(bh - sh + 1):
        start = y * bw
        x = big_bytes.find(first, start, start + bw)
        while x >= 0 and x - start <= bw - sw:
            column = x - start
            if all(big_bytes[(y + k) * bw + column:(y + k) * bw + column + sw] == small_bytes[k * sw:(k + 1) * sw]
                   for k in range(sh)):
                return column, y
            x = big_bytes.find(first, x + 1, start + bw)
    return None


def on_outline(x, y, crop, size=(640, 480)):
    """Whether (x, y) lies on the outline of the size-area whose top-left corner is crop, both end
    columns and rows included."""
    left, top = crop
    right, bottom = left + size[0] - 1, top + size[1] - 1
    return ((x in (left, right) and top <= y <= bottom) or (y in (top, bottom) and left <= x <= right))


def near_circle(x, y, circle, slack=1.5):
    """Whether pixel (x, y) lies on the drawn outline of a circle (centre and radius in pixel-edge
    coordinates, as the drawing's bounding box gives them)."""
    cx, cy, radius = circle
    return abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius) <= slack


# ---- stored settings written before a start ----

def store_settings(folder, values):
    """Writes the program's key with a matching "AppVersion" (REG_SZ of exactly 200 bytes) and the
    given REG_DWORD values {name: number}, by importing a .reg file."""
    version = VERSION_TEXT.encode("utf-16-le")
    version += b"\0" * (VERSION_BYTES - len(version))
    lines = ["Windows Registry Editor Version 5.00", "", "[%s]" % SETTINGS_KEY.replace("HKCU", "HKEY_CURRENT_USER", 1),
             '"AppVersion"=hex(1):' + ",".join("%02x" % byte for byte in version)]
    for name, number in values.items():
        lines.append('"%s"=dword:%08x' % (name, number))
    path = os.path.join(folder, "settings.reg")
    with open(path, "w", encoding="utf-16") as handle:
        handle.write("\r\n".join(lines) + "\r\n")
    done = wine("reg", "import", windows_path(path))
    if done.returncode != 0:
        raise AssertionError("reg import failed: %s" % done.stderr.decode("utf-8", "replace"))


def status_readings(part, count, spacing_s):
    """count texts of a status bar part, spacing_s apart."""
    readings = []
    for index in range(count):
        if index:
            time.sleep(spacing_s)
        readings.append(drive("status", part)[0])
    return readings


def settled_screenshot(program, name, matches, timeout_s=5.0, target="view", area="client"):
    """Screenshots until matches(image) holds, for what the program paints after the tick that
    changed it: (path, image, whether it matched) of the last one."""
    deadline = time.monotonic() + timeout_s
    while True:
        path, shot = program.screenshot(name, target, area)
        if matches(shot):
            return path, shot, True
        if time.monotonic() >= deadline:
            return path, shot, False
        time.sleep(0.2)
