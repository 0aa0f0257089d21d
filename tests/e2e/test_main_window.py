"""The main window at a first start with no camera attached: its title, the menu bar and the commands
behind it, the radio mark of the video source, the image area and the waiting text, the empty status
bar, and the two About accelerators."""

from e2e_numbers import (ABOUT, CONTROLS, EXIT, FACE_CAMERA, FORMAT_AND_RES, IRIS_CAMERA, LOAD_DEFAULTS,
                         VIDEO_SOURCE_POPUP)
from ocuvant_e2e import EndToEndTest, drive, main

NO_CAMERA = {"present": 0}

# The menu bar, popup by popup: (popup text, [(command id, item text)]).
MENU = [
    ("&File", [(EXIT, "E&xit")]),
    ("Video Source", [(IRIS_CAMERA, "Iris Camera"), (FACE_CAMERA, "Face Camera")]),
    ("Camera Settings", [(FORMAT_AND_RES, "Format and Res..."), (CONTROLS, "Controls..."),
                         (LOAD_DEFAULTS, "Load Defaults")]),
    ("&Help", [(ABOUT, "&About ...")]),
]

# Smallest image area, which the window gets before it is first shown.
MIN_IMAGE = (280, 120)
# "Waiting for Camera..." is drawn at (10, 10) of the image view in the system font.
TEXT_BOX = (10, 10, 200, 30)


def popup_items(index):
    """[(id, checked, radio, text)] of one popup of the running program's menu."""
    items = []
    for line in drive("popup", index):
        command, checked, radio, text = line.split("\t")
        items.append((int(command), int(checked), int(radio), text))
    return items


def rect(target):
    left, top, right, bottom = (int(v) for v in drive("rect", target)[0].split())
    return left, top, right, bottom


def dark_pixels(image, box):
    """How many pixels in box are clearly darker than the background (text strokes)."""
    region = image.crop(box).convert("L")
    return sum(1 for value in region.getdata() if value < 128)


class MainWindowTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        self.program = self.start_program(NO_CAMERA)

    def test_title_without_camera_is_the_program_name(self):
        # A camera session would rename it "Ocuvant - Iris"/"Ocuvant - Face"; none opens here.
        self.assertEqual(drive("title"), ["Ocuvant"])

    def test_menu_bar_popups_and_command_ids(self):
        self.assertEqual(drive("menu"), [text for text, _ in MENU])
        for index, (popup, expected) in enumerate(MENU):
            with self.subTest(popup=popup):
                self.assertEqual([(command, text) for command, _, _, text in popup_items(index)], expected)

    def test_first_start_marks_face_camera(self):
        # No stored settings: the video source defaults to the face camera.
        items = popup_items(VIDEO_SOURCE_POPUP)
        self.assertEqual([(command, checked) for command, checked, _, _ in items], [(IRIS_CAMERA, 0), (FACE_CAMERA, 1)])
        self.assertEqual(items[1][2], 1, "the mark is a radio mark")

    def test_video_source_commands_move_the_radio_mark(self):
        # (command posted, expected checked states of Iris and Face); repeating a choice keeps it.
        cases = [(IRIS_CAMERA, [1, 0]), (IRIS_CAMERA, [1, 0]), (FACE_CAMERA, [0, 1]), (IRIS_CAMERA, [1, 0])]
        for command, checked in cases:
            with self.subTest(command=command):
                drive("command", command)
                self.assertEqual([c for _, c, _, _ in popup_items(VIDEO_SOURCE_POPUP)], checked)
        self.assertEqual(drive("title"), ["Ocuvant"], "without a camera nothing is re-applied")

    def test_image_area_is_the_minimum_above_the_status_bar(self):
        main_left, main_top, main_right, main_bottom = rect("main")
        view = rect("view")
        status = [int(v) for v in drive("window-rect", "status")[0].split()]
        self.assertEqual(view[:2], (main_left, main_top), "the view starts at the client origin")
        self.assertEqual((view[2] - view[0], view[3] - view[1]), MIN_IMAGE)
        self.assertEqual(main_right - main_left, MIN_IMAGE[0])
        self.assertEqual(status[1], view[3], "the status bar sits right below the image area")
        self.assertEqual(status[3], main_bottom, "the status bar ends at the client bottom")

    def test_waiting_text_and_empty_status_bar(self):
        _, window = self.program.screenshot("main-window-waiting", "main", "window")
        path, view = self.program.screenshot("image-view-waiting", "view", "client")
        self.assertEqual(view.size, MIN_IMAGE)
        self.assertGreater(dark_pixels(view, TEXT_BOX), 40, "no text at the waiting text's place; see " + path)
        # Nothing else is drawn: the rest of the view is one colour.
        below = view.crop((0, TEXT_BOX[3] + 4, view.size[0], view.size[1]))
        self.assertEqual(len(below.getcolors(maxcolors=4096) or []), 1, "the view below the text is not plain")
        self.assertGreater(window.size[0], view.size[0], "the window shot includes the frame")
        self.assertEqual(drive("status", 0), [""])
        self.assertEqual(drive("status", 1), [""])

    def test_alt_question_mark_and_alt_slash_open_about(self):
        for keys in ("alt+?", "alt+/"):
            with self.subTest(keys=keys):
                drive("keys", keys)
                drive("dialog", "About", timeout_ms=5000)
                self.program.screenshot("about-" + keys.replace("+", "-").replace("/", "slash")
                                        .replace("?", "question"), "dialog:About", "window")
                drive("close", "dialog:About")
                drive("dialog-gone", "About", timeout_ms=5000)
        self.assertTrue(self.program.running())


if __name__ == "__main__":
    main()
