"""The Camera Controls dialog over the live preview of the face sensor: moving Brightness reaches the
camera at once and the preview picture follows; Cancel sends the old value again and the picture and the
dialog come back; the "Still Capture" button takes a still, shows it and turns into "Preview", which
resumes the preview."""

import os

from PIL import Image

from e2e_dialog_support import (
    CONTROLS_CAPTION, calls_since, client_size, control_writes, dialog_text, end_dialog, frames_since,
    mean_difference, mean_level, open_dialog, overlap, trace_mark, trackbar_position, wait_for_control_write,
    wait_for_frames, window_rect,
)
from e2e_numbers import (BRIGHTNESS_BOX, BRIGHTNESS_TRACKBAR, CANCEL, CAPTURE_TOGGLE, CONTROLS, CTL_AGC,
                         CTL_BRIGHTNESS, FACE_CAMERA, OK)
from ocuvant_e2e import EndToEndTest, drive, main, wait_for

CAMERA = {"present": 1}
CAPTION = CONTROLS_CAPTION[FACE_CAMERA]
PREVIEW_BYTES = 640 * 480 * 3

# Brightness moves: (trackbar position, value sent = position * 5 / 2, how the picture's mean level
# must move against the picture before the dialog: +1 brighter, -1 darker). 50 is the neutral 125.
BRIGHTNESS_MOVES = [
    (90, 225, +1),
    (10, 25, -1),
]
# A clear change of the mean grey level (the whole range is 0..255; the scene sways a little).
CLEAR_CHANGE = 30
# What the same settings may differ by between two moments of the swaying scene.
SAME_PICTURE = 8
# Frames to wait for after a change before the screen is taken as showing it.
SETTLE_FRAMES = 4


class CameraControlsDialogTest(EndToEndTest):
    def setUp(self):
        super().setUp()
        self.program = self.start_program(CAMERA)
        wait_for_frames(self.program, 0, SETTLE_FRAMES, PREVIEW_BYTES)

    def preview_level(self, name):
        """Mean grey level of the image area after a few more frames, with the screenshot kept."""
        wait_for_frames(self.program, trace_mark(self.program), SETTLE_FRAMES, PREVIEW_BYTES)
        _, image = self.program.screenshot(name, "view", "client")
        self.assertEqual(image.size, (640, 480))
        return mean_level(image)

    def open_controls(self):
        open_dialog(CONTROLS, CAPTION)
        # The dialog stands beside the main window, so screenshots of the image area show the preview.
        self.assertFalse(overlap(window_rect("dialog:" + CAPTION), window_rect("main")),
                         "the dialog covers the main window")

    def test_brightness_reaches_camera_and_picture_and_cancel_restores(self):
        before = self.preview_level("preview-before")
        self.open_controls()
        self.program.screenshot("controls-opened", "dialog:" + CAPTION, "window")
        self.assertEqual((trackbar_position(CAPTION, BRIGHTNESS_TRACKBAR), dialog_text(CAPTION, BRIGHTNESS_BOX)),
                         (50, "50"))

        for position, sent, direction in BRIGHTNESS_MOVES:
            with self.subTest(position=position):
                mark = trace_mark(self.program)
                drive("set-trackbar", CAPTION, BRIGHTNESS_TRACKBAR, position)
                wait_for_control_write(self.program, mark, CTL_BRIGHTNESS, sent)
                self.assertEqual(control_writes(self.program, mark, CTL_BRIGHTNESS), [sent], "sent once")
                self.assertEqual(dialog_text(CAPTION, BRIGHTNESS_BOX), str(position))
                level = self.preview_level("preview-brightness-%d" % position)
                self.assertGreater((level - before) * direction, CLEAR_CHANGE,
                                   "mean level %.1f at position %d against %.1f before" % (level, position, before))

        # Cancel puts the record back and sends every control again: Brightness goes back to 125.
        mark = trace_mark(self.program)
        end_dialog(CAPTION, CANCEL)
        wait_for_control_write(self.program, mark, CTL_BRIGHTNESS, 125)
        resent = calls_since(self.program, mark, "DuoSetControlValue")
        self.assertEqual(resent[0]["args"]["id"], str(CTL_AGC), "the resend starts with the AGC mode")
        self.assertEqual(control_writes(self.program, mark, CTL_BRIGHTNESS), [125])
        after = self.preview_level("preview-after-cancel")
        self.assertLess(abs(after - before), SAME_PICTURE,
                        "mean level %.1f after Cancel, %.1f before" % (after, before))

        # Reopened, the dialog shows the brightness of before; OK then sends nothing.
        self.open_controls()
        self.assertEqual((trackbar_position(CAPTION, BRIGHTNESS_TRACKBAR), dialog_text(CAPTION, BRIGHTNESS_BOX)),
                         (50, "50"))
        mark = trace_mark(self.program)
        end_dialog(CAPTION, OK)
        self.assertEqual(control_writes(self.program, mark, CTL_BRIGHTNESS), [])

    def test_still_capture_button_captures_and_then_resumes_preview(self):
        self.open_controls()
        self.assertEqual(dialog_text(CAPTION, CAPTURE_TOGGLE), "Still Capture")

        mark = trace_mark(self.program)
        drive("click", CAPTION, CAPTURE_TOGGLE)
        wait_for(lambda: dialog_text(CAPTION, CAPTURE_TOGGLE) == "Preview", 10, 'the caption "Preview"')
        saves = wait_for(lambda: calls_since(self.program, mark, "DuoSaveBmpW"), 15, "the still's file")
        self.assertEqual(len(saves), 1, saves)
        self.assertEqual(saves[0]["status"], 0)
        name = saves[0]["results"].get("saved", saves[0]["args"]["path"])
        self.assertRegex(name, r"^Face_\d{8}_\d{6}(_\d+)?\.bmp$")
        path = os.path.join(self.program.work, name)
        self.assertTrue(os.path.isfile(path), path + " was not written")
        with Image.open(path) as still:
            still_image = still.convert("RGB")
        self.assertEqual(still_image.size, (640, 480))

        # The still is on display and the preview stands: no fetch for a while after the capture.
        saved_at = trace_mark(self.program)
        wait_for(lambda: client_size("view") == (640, 480), 10, "the still's image area")
        _, shown = self.program.screenshot("still-shown", "view", "client")
        self.program.screenshot("controls-after-capture", "dialog:" + CAPTION, "window")
        self.assertLess(mean_difference(shown, still_image), 2, "the screen does not show the written still")
        wait_for(lambda: len(calls_since(self.program, saved_at)) >= 4, 10, "the idle cycle's camera reads")
        self.assertEqual(frames_since(self.program, saved_at), [], "frames were fetched while the still is shown")

        # Pressed again: the preview resumes and the caption returns.
        mark = trace_mark(self.program)
        drive("click", CAPTION, CAPTURE_TOGGLE)
        wait_for(lambda: dialog_text(CAPTION, CAPTURE_TOGGLE) == "Still Capture", 10, 'the caption "Still Capture"')
        wait_for_frames(self.program, mark, SETTLE_FRAMES, PREVIEW_BYTES)
        self.program.screenshot("preview-resumed", "view", "client")
        end_dialog(CAPTION, OK)


if __name__ == "__main__":
    main()
