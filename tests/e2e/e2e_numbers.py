"""Menu, dialog control and camera control numbers of the end-to-end tests, read from the program's own
headers (resources/resource.h, camera/controls.h) so that a renumbering there cannot leave the tests
driving the wrong item.

Standard library only, like ocuvant_e2e."""

import os
import re

SOURCE_ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# "#define IDM_EXIT 105" and "constexpr int32_t CtlAgc = 1;", the two forms the headers use.
_DEFINE = re.compile(r"^\s*#define\s+([A-Za-z_]\w*)\s+(\d+)\s*(?://.*)?$")
_CONSTANT = re.compile(r"^\s*constexpr\s+int32_t\s+([A-Za-z_]\w*)\s*=\s*(\d+)\s*;")


def header_numbers(relative_path):
    """{name: number} of the plain numbers a header of the program defines."""
    numbers = {}
    with open(os.path.join(SOURCE_ROOT, relative_path), encoding="utf-8") as header:
        for line in header:
            match = _DEFINE.match(line) or _CONSTANT.match(line)
            if match:
                name, value = match.groups()
                if name in numbers:
                    raise AssertionError("%s defines %s twice" % (relative_path, name))
                numbers[name] = int(value)
    if not numbers:
        raise AssertionError("no numbers found in " + relative_path)
    return numbers


RESOURCE = header_numbers(os.path.join("resources", "resource.h"))
CONTROL = header_numbers(os.path.join("camera", "controls.h"))

# Menu commands, and where the Video Source popup sits in the menu bar.
ABOUT = RESOURCE["IDM_ABOUT"]
EXIT = RESOURCE["IDM_EXIT"]
IRIS_CAMERA = RESOURCE["IDM_IRIS_CAMERA"]
FACE_CAMERA = RESOURCE["IDM_FACE_CAMERA"]
CONTROLS = RESOURCE["IDM_CONTROLS"]
FORMAT_AND_RES = RESOURCE["IDM_FORMAT"]
LOAD_DEFAULTS = RESOURCE["IDM_LOAD_DEFAULTS"]
VIDEO_SOURCE_POPUP = 1

# Control ids of the dialogs (OK and Cancel are Windows' own IDOK and IDCANCEL).
OK = 1
CANCEL = 2
BRIGHTNESS_TRACKBAR = RESOURCE["IDC_BRIGHTNESS"]
BRIGHTNESS_BOX = RESOURCE["IDC_BRIGHTNESS_BOX"]
CAPTURE_TOGGLE = RESOURCE["IDC_CAPTURE_TOGGLE"]
PREVIEW_RES_LIST = RESOURCE["IDC_PREVIEW_RES"]
STILL_FORMAT_LIST = RESOURCE["IDC_STILL_FORMAT"]
PREVIEW_DEST_WIDTH_BOX = RESOURCE["IDC_PREVIEW_DEST_W"]
PREVIEW_DEST_HEIGHT_BOX = RESOURCE["IDC_PREVIEW_DEST_H"]

# Camera control numbers as the trace shows them.
CTL_AGC = CONTROL["CtlAgc"]
CTL_BRIGHTNESS = CONTROL["CtlBrightness"]
CTL_STREAM_MODE = CONTROL["CtlStreamMode"]
CTL_SENSOR = CONTROL["CtlSensor"]
CTL_BUTTON_STATE = CONTROL["CtlButtonState"]
