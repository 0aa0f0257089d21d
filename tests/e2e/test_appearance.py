"""How the program looks under Wine with Wine's own fonts: the caption buttons of the main window and
of the dialogs draw their symbols (a bar, a box and a cross from the Marlett font, not the letters
"0 1 r" of another font), and the texts of the status bar parts and of the dialogs' labels have room
for one whole line in the fonts they are drawn with, measured inside the program."""

from e2e_dialog_support import CONTROLS_CAPTION, FORMAT_CAPTION, end_dialog, open_dialog, wait_for_frames
from e2e_numbers import ABOUT, CONTROLS, FACE_CAMERA, FORMAT_AND_RES, IRIS_CAMERA, OK
from e2e_capture_support import FRAME_RATE, PREVIEW_BYTES, TRANSFER_IRIS
from ocuvant_e2e import EndToEndTest, drive, main, wait_for

CAMERA = {"present": 1, "distance": 300}
# A pixel of a symbol: grey and clearly darker than the face of the button (about 216), which the
# symbols' anti-aliased strokes (down to 134 and below) are; the caption's blue is no grey.
INK_LEVEL = 170
GREY_SPREAD = 30
# A run of ink across more than this share of a caption button is its edge, not its symbol (the
# widest symbol, the maximize box, spans about half of the button).
EDGE_SHARE = 0.7


def measured_texts(target):
    """(face the program gets for Marlett, [(kind, index, room (w, h), need (w, h), text)])."""
    face = None
    texts = []
    for line in drive("texts", target):
        fields = line.split("\t")
        if fields[0] == "F":
            face = fields[1] if len(fields) > 1 else ""
        elif fields[0] in ("S", "P") and len(fields) == 7:
            numbers = [int(value) for value in fields[1:6]]
            texts.append((fields[0], numbers[0], tuple(numbers[1:3]), tuple(numbers[3:5]), fields[6]))
    return face, texts


# Labels that the dialog templates give less room than Wine's Tahoma takes at 11 and 13
# pixels, with the pixels each lacks as measured here. In the outline's own proportions (unhinted)
# each takes its room to within 1.6 px; Wine's hinting rounds the glyphs' advances up and the label
# wraps to a second line that its control cuts off. How Windows' Tahoma draws them cannot be tried
# here (see the README). A label missing from this table must fit, and one in it must not lack more
# than this.
WINE_TAHOMA_SHORTFALL = {
    "About": {"Hardware Version:": 4, "Firmware Version:": 1, "Driver Version:": 3, "Manufacturer:": 2,
              "Product:": 3, "Serial Number:": 3, "Library Version:": 2},
    "Camera Controls": {"Saturation:": 2, "Blue Balance:": 8, "Red Balance:": 6, "Quality:": 1,
                        "Auto Acquire Hold Time:": 10},
    "Format & Resolution": {"Preview Image": 5, "Still Image": 5, "Resolution:": 2, "Destination Height:": 4,
                            "Source Width:": 4, "Source Height:": 6},
}


def clipped(texts, shortfall=None):
    """The texts whose one line does not fit the room of their control, beyond the shortfall allowed
    for a known label: [(text, room, need)]."""
    shortfall = shortfall or {}
    return [(text, room, need) for _, _, room, need, text in texts
            if need[0] > room[0] + shortfall.get(text, 0) or need[1] > room[1]]


def caption_buttons(target, kinds):
    """The boxes (left, top, right, bottom) of these caption buttons ('min', 'max', 'close') in a
    screenshot of the target's whole window, as the window itself says where they are."""
    origin = [int(v) for v in drive("window-rect", target)[0].split()][:2]
    boxes = []
    for kind in kinds:
        left, top, right, bottom = (int(v) for v in drive("caption-button", kind, target)[0].split())
        boxes.append((left - origin[0], top - origin[1], right - origin[0], bottom - origin[1]))
    return boxes


def symbol(image, box):
    """The ink pixels (x, y) of a caption button's symbol, relative to the top-left corner of their
    bounding box, and that box's size. The button's dark edges (long straight runs of ink across the
    box) are no part of the symbol."""
    left, top, right, bottom = box
    pixels = image.load()
    ink = {(x, y) for y in range(top, bottom) for x in range(left, right)
           if sum(pixels[x, y]) / 3.0 < INK_LEVEL and max(pixels[x, y]) - min(pixels[x, y]) < GREY_SPREAD}
    edge_rows = {y for y in range(top, bottom) if sum((x, y) in ink for x in range(left, right)) > EDGE_SHARE * (right - left)}
    edge_columns = {x for x in range(left, right) if sum((x, y) in ink for y in range(top, bottom)) > EDGE_SHARE * (bottom - top)}
    ink = {(x, y) for x, y in ink if y not in edge_rows and x not in edge_columns}
    if not ink:
        return set(), (0, 0)
    x0 = min(x for x, _ in ink)
    y0 = min(y for _, y in ink)
    shape = {(x - x0, y - y0) for x, y in ink}
    return shape, (max(x for x, _ in shape) + 1, max(y for _, y in shape) + 1)


def mirrored_share(shape, size):
    """Share of the ink that its left-right mirror image also covers (1 for a symmetric shape)."""
    width = size[0]
    return sum((width - 1 - x, y) in shape for x, y in shape) / float(len(shape))


def symbol_problems(target, image, kinds):
    """What is wrong with the symbols of the target's caption buttons of these kinds ('min', 'max',
    'close') in its window screenshot, as texts; empty when each draws its symbol."""
    problems = []
    for kind, box in zip(kinds, caption_buttons(target, kinds)):
        shape, (width, height) = symbol(image, box)
        if not shape:
            problems.append("%s: no symbol" % kind)
        elif kind == "min" and not (height <= 3 and width >= 5):
            problems.append("min: not a low bar (%d x %d)" % (width, height))
        elif kind == "max" and not (width >= 6 and height >= 6 and
                                         all((x, 0) in shape or (x, 1) in shape for x in range(width)) and
                                         (width // 2, height // 2) not in shape):
            problems.append("max: not a box (%d x %d)" % (width, height))
        elif kind == "close" and not (width >= 5 and height >= 5 and mirrored_share(shape, (width, height)) > 0.85
                                      and (0, 0) in shape and (width - 1, 0) in shape):
            problems.append("close: not a cross (%d x %d, %.0f %% mirrored)"
                            % (width, height, 100 * mirrored_share(shape, (width, height))))
    return problems


class AppearanceTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        self.program = self.start_program(CAMERA)
        wait_for_frames(self.program, 0, 3, PREVIEW_BYTES)

    def test_main_window_caption_buttons_and_status_bar_texts(self):
        # The iris sensor's status texts are the longest: frame rate, transfer size and distance.
        drive("command", IRIS_CAMERA)
        wait_for(lambda: FRAME_RATE.match(drive("status", 0)[0]) and TRANSFER_IRIS.match(drive("status", 1)[0]),
                 20, "the iris sensor's status texts")
        path, shot = self.program.screenshot("main-window-live", "main", "window")
        self.assertEqual(symbol_problems("main", shot, ["min", "max", "close"]), [],
                         "see " + path)
        face, texts = measured_texts("main")
        self.assertEqual(face, "Marlett", "the caption buttons' font is missing")
        parts = [(index, text) for kind, index, _, _, text in texts if kind == "P"]
        self.assertEqual([index for index, _ in parts], [0, 1])
        self.assertTrue(FRAME_RATE.match(parts[0][1]) and TRANSFER_IRIS.match(parts[1][1]), parts)
        self.assertEqual(clipped(texts), [], "status bar texts cut short; see " + path)

    def test_dialog_caption_buttons_and_labels(self):
        # (menu command, caption, labels that must be among the measured ones)
        dialogs = [
            (ABOUT, "About", "About", ["Hardware Version:", "Serial Number:"]),
            (CONTROLS, CONTROLS_CAPTION[FACE_CAMERA], "Camera Controls", ["Blue Balance:", "Auto Acquire Hold Time:"]),
            (FORMAT_AND_RES, FORMAT_CAPTION[FACE_CAMERA], "Format & Resolution", ["Resolution:"]),
        ]
        for command, caption, template, labels in dialogs:
            with self.subTest(dialog=caption):
                open_dialog(command, caption)
                try:
                    path, shot = self.program.screenshot(caption.lower().replace(" ", "-").replace("&", "and"),
                                                         "dialog:" + caption, "window")
                    self.assertEqual(symbol_problems("dialog:" + caption, shot, ["close"]), [], "see " + path)
                    face, texts = measured_texts("dialog:" + caption)
                    self.assertEqual(face, "Marlett")
                    measured = [text for _, _, _, _, text in texts]
                    self.assertEqual([label for label in labels if label not in measured], [], measured)
                    self.assertEqual(clipped(texts, WINE_TAHOMA_SHORTFALL[template]), [],
                                     "labels cut short; see " + path)
                finally:
                    end_dialog(caption, OK)


if __name__ == "__main__":
    main()
