"""Helpers of the end-to-end tests of the stored settings and the two settings dialogs: the stored layout
and its read-back with Wine's registry tool, the registry writes a run made (seen through Wine's own
registry trace), the menu's radio mark, the dialogs, control writes and frames in the camera trace, and
the brightness of what the screen shows.

Standard library and PIL only, like ocuvant_e2e."""

import contextlib
import os
import re

from PIL import ImageChops, ImageStat

from e2e_numbers import FACE_CAMERA, IRIS_CAMERA, VIDEO_SOURCE_POPUP
from ocuvant_e2e import drive, wait_for
SC_CLOSE = 0xF060

# Dialog captions per sensor.
CONTROLS_CAPTION = {IRIS_CAMERA: "Iris Camera Controls", FACE_CAMERA: "Face Camera Controls"}
FORMAT_CAPTION = {IRIS_CAMERA: "Iris Format & Resolution", FACE_CAMERA: "Face Format & Resolution"}
TITLE = {IRIS_CAMERA: "Ocuvant - Iris", FACE_CAMERA: "Ocuvant - Face"}

# The stored layout: "AppVersion", "VideoSource" and, per sensor, these 44 fields in the order they are
# written, with the value each has after a first start (iris, face).
SENSOR_PREFIXES = ("Iris_", "Face_")
STORED_FIELDS = [
    ("StillFormat", 6, 2), ("StillRes", 9, 6), ("StillResDestWidth", 1280, 640),
    ("StillResDestHeight", 960, 480), ("StillResSrcWidth", 1280, 640), ("StillResSrcHeight", 960, 480),
    ("StillZoom", 1, 1), ("StillAoiX", 0, 0), ("StillAoiY", 0, 0),
    ("PreviewFormat", 2, 2), ("PreviewRes", 6, 6), ("PreviewResDestWidth", 640, 640),
    ("PreviewResDestHeight", 480, 480), ("PreviewResSrcWidth", 640, 640), ("PreviewResSrcHeight", 480, 480),
    ("PreviewZoom", 1, 1), ("PreviewAoiX", 0, 0), ("PreviewAoiY", 0, 0),
    ("Agc", 1, 1), ("Backlight", 0, 0), ("BlueBalance", 125, 125), ("Brightness", 125, 125),
    ("CompressedTx", 0, 0), ("CompressionQuality", 75, 75), ("Contrast", 128, 128),
    ("FlickerFrequency", 1, 1), ("Gamma", 0, 75), ("Invert", 0, 0), ("Mirror", 0, 0),
    ("RedBalance", 125, 125), ("Saturation", 125, 125), ("Sharpness", 125, 125),
    ("ShutterFrequency", 60, 60), ("WhiteBalance", 1, 1), ("AudioOutMode", 1, 1),
    ("AudioOutVolume", 125, 125), ("AutoAcquire", 1, 0), ("AutoAcquireHoldTime", 400, 0),
    ("FlashIllumination", 0, 0), ("FlashMode", 2, 2), ("IrIllumination", 26, 0), ("Overlay", 1, 0),
    ("RgbLed", 8, 0), ("WhiteIllumination", 0, 0),
]


def stored_names_in_order():
    """The 90 value names in the order a save writes them."""
    names = ["AppVersion", "VideoSource"]
    for prefix in SENSOR_PREFIXES:
        names.extend(prefix + field for field, _, _ in STORED_FIELDS)
    return names


def first_start_values(video_source=1):
    """{name: number} of the 89 numbers a save writes when nothing was changed since a first start."""
    values = {"VideoSource": video_source}
    for field, iris, face in STORED_FIELDS:
        values["Iris_" + field] = iris
        values["Face_" + field] = face
    return values


# ---- registry writes of one run, from Wine's registry trace ----

# The WINEDEBUG setting under which a program reports its registry calls on its error output.
REGISTRY_TRACE = "-all,trace+reg"
SETTINGS_SUBKEY = r"Software\Tessaly Zuvedar\Ocuvant"
REG_SZ = 1
REG_DWORD = 4

_KEY_REQUEST = re.compile(r'^([0-9a-f]+):trace:reg:(NtCreateKey|NtOpenKeyEx) \([^,]*,L"((?:[^"\\]|\\.)*)",')
_KEY_ANSWER = re.compile(r"^([0-9a-f]+):trace:reg:(NtCreateKey|NtOpenKeyEx) <- (0x[0-9a-f]+)")
_SET_VALUE = re.compile(
    r'^([0-9a-f]+):trace:reg:NtSetValueKey \((0x[0-9a-f]+),L"((?:[^"\\]|\\.)*)",(\d+),[^,]*,(\d+)\)')


@contextlib.contextmanager
def wine_debug(channels):
    """Programs started inside report these Wine debug channels (WINEDEBUG) on their error output, which
    the harness keeps in program-output.txt. Commands of the driver started meanwhile report them too,
    on an output that is only shown when they fail."""
    saved = os.environ.get("WINEDEBUG")
    os.environ["WINEDEBUG"] = channels
    try:
        yield
    finally:
        if saved is None:
            del os.environ["WINEDEBUG"]
        else:
            os.environ["WINEDEBUG"] = saved


def settings_key_writes(output_path):
    """What a run traced with REGISTRY_TRACE did to the settings key: (creations, writes), where
    creations counts the times the key was created or opened through NtCreateKey (what RegCreateKeyExW
    comes down to) and writes is [(value name, type, byte count)] of every value set through any handle
    of the key, in order. Fails when the output holds no registry trace at all (the channel was off)."""
    with open(output_path, "rb") as output:
        lines = output.read().decode("utf-8", "replace").splitlines()
    if not any(":trace:reg:" in line for line in lines):
        raise AssertionError("no registry trace in %s: was WINEDEBUG %s?" % (output_path, REGISTRY_TRACE))
    creations = 0
    handles = set()
    requests = {}  # thread -> (call, whether its key is the settings key) of the call awaiting its answer
    writes = []
    for line in lines:
        match = _KEY_REQUEST.match(line)
        if match:
            thread, call, name = match.groups()
            name = name.replace("\\\\", "\\")
            requests[thread] = (call, name == SETTINGS_SUBKEY or name.endswith("\\" + SETTINGS_SUBKEY))
            continue
        match = _KEY_ANSWER.match(line)
        if match:
            thread, call, handle = match.groups()
            asked, settings = requests.pop(thread, (None, False))
            if settings and asked == call:
                handles.add(handle)
                creations += call == "NtCreateKey"
            else:
                handles.discard(handle)  # the number now stands for another key
            continue
        match = _SET_VALUE.match(line)
        if match and match.group(2) in handles:
            writes.append((match.group(3), int(match.group(4)), int(match.group(5))))
    return creations, writes


# ---- menu and title ----

def video_source_marks():
    """[(command, checked, radio mark)] of the "Video Source" popup."""
    marks = []
    for line in drive("popup", VIDEO_SOURCE_POPUP):
        command, checked, radio, _ = line.split("\t")
        marks.append((int(command), int(checked), int(radio)))
    return marks


def wait_for_title(title, timeout_s=20):
    """Waits until the main window's title is title (a camera session renames the window)."""
    return wait_for(lambda: drive("title") == [title], timeout_s, "the title %r" % title, interval_s=0.2)


# ---- the camera trace ----

def trace_mark(program):
    """The number of trace lines so far: calls at or after this index came later."""
    return len(program.read_trace())


def calls_since(program, mark, function=None):
    """Parsed trace lines at or after mark, of one function when given."""
    return [call for call in program.read_trace()[mark:] if function is None or call["function"] == function]


def control_writes(program, mark, control):
    """The values written to one camera control at or after mark, in order."""
    return [int(call["args"]["value"]) for call in calls_since(program, mark, "DuoSetControlValue")
            if call["args"].get("id") == str(control)]


def frames_since(program, mark, capacity=None):
    """Successful DuoGetImage calls at or after mark, of one capacity when given."""
    return [call for call in calls_since(program, mark, "DuoGetImage")
            if call["status"] == 0 and (capacity is None or call["args"].get("capacity") == str(capacity))]


def wait_for_frames(program, mark, count, capacity=None, timeout_s=20):
    """Waits until at least count frames (of capacity, when given) were fetched since mark."""
    return wait_for(lambda: len(frames_since(program, mark, capacity)) >= count, timeout_s,
                    "%d frames%s" % (count, "" if capacity is None else " of %d bytes" % capacity))


def wait_for_control_write(program, mark, control, value, timeout_s=10):
    """Waits until the camera was sent value for control since mark; returns the trace index right after."""
    def written():
        calls = program.read_trace()
        for index in range(mark, len(calls)):
            call = calls[index]
            if (call["function"] == "DuoSetControlValue" and call["args"].get("id") == str(control)
                    and call["args"].get("value") == str(value)):
                return index + 1
        return None
    return wait_for(written, timeout_s, "control %d set to %d" % (control, value))


# ---- dialogs ----

def open_dialog(command, caption, timeout_ms=15000):
    """Posts a menu command and waits for its modal dialog."""
    drive("command", command)
    drive("dialog", caption, timeout_ms=timeout_ms)


def end_dialog(caption, button):
    """Clicks OK or Cancel (or any button that ends the dialog) and waits until it is gone."""
    drive("click", caption, button)
    drive("dialog-gone", caption, timeout_ms=10000)


def dialog_text(caption, control):
    return drive("text", caption, control)[0]


def trackbar_position(caption, control):
    return int(drive("trackbar", caption, control)[0])


def combo_selection(caption, control):
    """(index, text) of a combo box's selection."""
    index, text = (drive("combo", caption, control) + [""])[:2]
    return int(index), text


def window_rect(target):
    return tuple(int(v) for v in drive("window-rect", target)[0].split())


def client_size(target):
    left, top, right, bottom = (int(v) for v in drive("rect", target)[0].split())
    return right - left, bottom - top


def overlap(first, second):
    """Whether two (left, top, right, bottom) rectangles share any pixel."""
    return first[0] < second[2] and second[0] < first[2] and first[1] < second[3] and second[1] < first[3]


# ---- pictures ----

def mean_level(image):
    """Mean grey level (0..255) of a picture."""
    return ImageStat.Stat(image.convert("L")).mean[0]


def level_spread(image):
    """Standard deviation of the grey levels: near 0 for a blank area, tens for a picture."""
    return ImageStat.Stat(image.convert("L")).stddev[0]


def mean_difference(first, second):
    """Mean absolute difference per channel value of two pictures of the same size."""
    if first.size != second.size:
        raise AssertionError("pictures of different sizes: %s and %s" % (first.size, second.size))
    difference = ImageChops.difference(first.convert("RGB"), second.convert("RGB"))
    return sum(ImageStat.Stat(difference).mean) / 3.0
