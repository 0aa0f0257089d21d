"""The Format and Resolution dialog over the live preview of the face sensor: 320x240 chosen for the
preview takes effect while the dialog is open (the camera delivers the smaller frames, the window refits
to them and shows them); MJPG chosen for the still makes the next capture write a JPG file, which the
window shows decoded."""

import os

from PIL import Image

from e2e_dialog_support import (
    FORMAT_CAPTION, calls_since, client_size, combo_selection, dialog_text, end_dialog, frames_since,
    level_spread, mean_difference, open_dialog, overlap, trace_mark, wait_for_frames, window_rect,
)
from e2e_numbers import (FACE_CAMERA, FORMAT_AND_RES, OK, PREVIEW_DEST_HEIGHT_BOX, PREVIEW_DEST_WIDTH_BOX,
                         PREVIEW_RES_LIST, STILL_FORMAT_LIST)
from ocuvant_e2e import EndToEndTest, drive, main, wait_for

CAMERA = {"present": 1}
CAPTION = FORMAT_CAPTION[FACE_CAMERA]

# The preview before and after the choice: (image size, bytes of an RGB24 frame).
PREVIEW_640 = ((640, 480), 640 * 480 * 3)
PREVIEW_320 = ((320, 240), 320 * 240 * 3)
# The smallest image area the window keeps (a 320 x 240 image is larger in both directions).
MIN_IMAGE = (280, 120)
# A picture, not a blank area: grey levels spread by at least this much.
PICTURE_SPREAD = 20
SETTLE_FRAMES = 4


class FormatDialogTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        self.program = self.start_program(CAMERA)
        wait_for_frames(self.program, 0, SETTLE_FRAMES, PREVIEW_640[1])

    def open_format(self):
        open_dialog(FORMAT_AND_RES, CAPTION)
        self.assertFalse(overlap(window_rect("dialog:" + CAPTION), window_rect("main")),
                         "the dialog covers the main window")

    def test_preview_320x240_refits_the_window_while_running(self):
        self.assertEqual(client_size("view"), PREVIEW_640[0])
        _, before = self.program.screenshot("preview-640x480", "view", "client")
        self.open_format()
        self.assertEqual(combo_selection(CAPTION, PREVIEW_RES_LIST), (3, "640x480"))

        mark = trace_mark(self.program)
        drive("select", CAPTION, PREVIEW_RES_LIST, "=320x240")
        # The preview follows with the dialog still open: frames of the new size, then the window.
        wait_for_frames(self.program, mark, SETTLE_FRAMES, PREVIEW_320[1])
        self.assertEqual({call["results"].get("count") for call in frames_since(self.program, mark, PREVIEW_320[1])},
                         {str(PREVIEW_320[1])}, "the camera did not fill the smaller frames")
        wait_for(lambda: client_size("view") == PREVIEW_320[0], 10, "the 320 x 240 image area")
        self.assertTrue(all(a > b for a, b in zip(PREVIEW_320[0], MIN_IMAGE)))
        main_left, _, main_right, _ = (int(v) for v in drive("rect", "main")[0].split())
        self.assertEqual(main_right - main_left, PREVIEW_320[0][0], "the window is not as wide as the image")
        self.assertEqual((dialog_text(CAPTION, PREVIEW_DEST_WIDTH_BOX), dialog_text(CAPTION, PREVIEW_DEST_HEIGHT_BOX)),
                         ("320", "240"))
        wait_for(lambda: "230400" in drive("status", 1)[0], 10, "the transfer size of a 320 x 240 frame")

        self.program.screenshot("main-window-320x240", "main", "window")
        self.program.screenshot("format-dialog-320x240", "dialog:" + CAPTION, "window")
        _, after = self.program.screenshot("preview-320x240", "view", "client")
        self.assertEqual(after.size, PREVIEW_320[0])
        self.assertGreater(level_spread(after), PICTURE_SPREAD, "the image area is blank")
        # The whole scene at half the size, not a part of it: much like the earlier picture scaled down,
        # and unlike its top-left quarter.
        scaled = before.resize(PREVIEW_320[0], Image.BILINEAR)
        quarter = before.crop((0, 0) + PREVIEW_320[0])
        self.assertLess(mean_difference(after, scaled), mean_difference(after, quarter) / 2)

        end_dialog(CAPTION, OK)
        mark = trace_mark(self.program)
        wait_for_frames(self.program, mark, SETTLE_FRAMES, PREVIEW_320[1])
        self.assertEqual(frames_since(self.program, mark, PREVIEW_640[1]), [], "OK brought the old size back")

    def test_mjpg_still_of_face_sensor_is_written_and_shown_decoded(self):
        self.open_format()
        drive("select", CAPTION, STILL_FORMAT_LIST, "=MJPG")
        self.assertEqual(combo_selection(CAPTION, STILL_FORMAT_LIST), (3, "MJPG"))
        self.program.screenshot("format-dialog-mjpg", "dialog:" + CAPTION, "window")
        end_dialog(CAPTION, OK)

        mark = trace_mark(self.program)
        drive("keys", "space")
        saves = wait_for(lambda: calls_since(self.program, mark, "DuoSaveJpgW"), 15, "the JPG file")
        self.assertEqual(len(saves), 1, saves)
        self.assertEqual(saves[0]["status"], 0)
        self.assertEqual(calls_since(self.program, mark, "DuoSaveBmpW"), [], "a BMP was written for an MJPG still")
        name = saves[0]["results"].get("saved", saves[0]["args"]["path"])
        self.assertRegex(name, r"^Face_\d{8}_\d{6}(_\d+)?\.jpg$")
        path = os.path.join(self.program.work, name)
        self.assertTrue(os.path.isfile(path), path + " was not written")
        with Image.open(path) as jpeg:
            self.assertEqual((jpeg.format, jpeg.size), ("JPEG", (640, 480)))
            decoded = jpeg.convert("RGB")
        self.assertEqual(os.path.getsize(path), int(saves[0]["args"]["length"]))
        decodes = wait_for(lambda: calls_since(self.program, mark, "DuoDecompressMjpg"), 10, "the decoding")
        self.assertEqual(decodes[0]["status"], 0)

        # The window shows the still decoded: the image area is the picture of the file.
        wait_for(lambda: client_size("view") == (640, 480), 10, "the still's image area")
        _, shown = self.program.screenshot("mjpg-still-shown", "view", "client")
        self.program.screenshot("main-window-mjpg-still", "main", "window")
        self.assertGreater(level_spread(shown), PICTURE_SPREAD, "the image area is blank")
        self.assertLess(mean_difference(shown, decoded), 3, "the screen does not show the JPG's picture")


if __name__ == "__main__":
    main()
