"""Playback of recorded stills, from outside: with a folder of 8-bit BMP recordings named in the
camera's control file, the preview of the iris sensor shows the recordings in turn instead of the
painted scene (files of other kinds passed over), and an iris still taken with the space bar is one
of the recordings pixel for pixel, from which the program writes the three iris files cut where the
eye of that recording lies."""

import os
import time

from PIL import Image, ImageChops, ImageStat

from ocuvant_e2e import TIME_SCALE, EndToEndTest, drive, main, wait_for
from e2e_numbers import IRIS_CAMERA
from e2e_capture_support import (NO_FRAME_RATE, PREVIEW_BYTES, SPACE, STAMP, fetches,
                                 files_matching, grey_image_of_bmp, iris_finding, read_bmp,
                                 settled_screenshot, trace_lines, trace_mark)
from e2e_playback_support import (closest, eye_picture, mean_difference, preview_of, save_colour_bmp,
                                  save_grey_bmp, save_truncated_bmp)

DISTANCE_MM = 300
FRAME_LIMIT_S = 30.0
CAPTURE_LIMIT_S = 30.0
SHOW_LIMIT_S = 20.0
IRIS_AREA = (640, 480)
# Each recording stays on for half a second, long enough for a screenshot to catch it whole.
PLAYBACK_FPS = 2
# The preview is the recording halved bilinearly, drawn with the guide on top: a few grey levels
# apart on average. The painted scene is much further from any recording.
SHOWN_DIFFERENCE = 4.0
SCENE_DIFFERENCE = 12.0
# How far the finder may place the circles from where they were drawn (the edges are blurred).
CENTRE_SLACK = 3.0
RADIUS_SLACK = 3.0
# A relative folder is taken from the program's working folder.
FOLDER = "recordings"

# name -> (iris circle, pupil circle), centre x, centre y, radius in pixel-edge coordinates. The
# names sort, without regard to case, around the files that must be passed over. Three eyes, not
# two: where painting is slow (the emulated 32-bit build) the view may show only every second
# frame, which with two recordings would be the same one each time.
RECORDINGS = {
    "a_left_eye.bmp": ((560, 470, 130), (566, 474, 52)),
    "D_RIGHT_EYE.BMP": ((760, 500, 112), (755, 497, 42)),
    "f_third_eye.bmp": ((660, 450, 120), (664, 453, 46)),
}


def iris_set(folder):
    return {"still": files_matching(folder, r"Iris_" + STAMP + r"(_\d+)?\.bmp"),
            "vga": files_matching(folder, r"Iris_vga_" + STAMP + r"\.bmp"),
            "diag": files_matching(folder, r"Iris_Diag_" + STAMP + r"\.bmp")}


def complete_iris_set(folder):
    found = iris_set(folder)
    return found if all(found.values()) else None


class PlaybackTest(EndToEndTest):
    def make_recordings(self, work):
        """The playback folder in the working folder: the eyes of RECORDINGS and three files the
        camera must pass over (a 24-bit bitmap, a truncated 8-bit one, a text file), all of them
        white or unlike any eye so that a screenshot would tell if one were shown."""
        folder = os.path.join(work, FOLDER)
        os.makedirs(folder)
        pictures = {}
        for seed, (name, (iris, pupil)) in enumerate(sorted(RECORDINGS.items())):
            pictures[name] = eye_picture(iris, pupil, seed)
            save_grey_bmp(pictures[name], os.path.join(folder, name))
        save_colour_bmp(os.path.join(folder, "b_colour.bmp"))
        save_truncated_bmp(Image.new("L", (1280, 960), 255), os.path.join(folder, "c_truncated.bmp"))
        with open(os.path.join(folder, "e_notes.txt"), "w", encoding="ascii") as notes:
            notes.write("recorded with the lab camera\n")
        return pictures

    def test_recorded_stills_are_shown_and_give_the_iris_set(self):
        keys = {"present": 1, "distance": DISTANCE_MM, "button_presses": 0}
        program = self.start_program(keys)
        pictures = self.make_recordings(program.work)
        previews = {name: preview_of(picture) for name, picture in pictures.items()}

        mark = trace_mark(program)
        drive("command", IRIS_CAMERA)
        wait_for(lambda: len(fetches(program, mark, PREVIEW_BYTES)) >= 5, FRAME_LIMIT_S, "iris preview frames")
        # The first frames may still be on their way to the screen: wait for a picture, not a blank.
        path, scene, painted = settled_screenshot(program, "painted-scene-view",
                                                  lambda s: ImageStat.Stat(s.convert("L")).stddev[0] > 10,
                                                  timeout_s=SHOW_LIMIT_S)
        self.assertTrue(painted, "the view does not show the painted scene; see " + path)
        scene_name, scene_difference = closest(scene, previews)
        print("painted scene: closest recording %s, mean difference %.2f" % (scene_name, scene_difference))
        self.assertGreater(scene_difference, SCENE_DIFFERENCE,
                           "the painted scene looks like a recording; the comparison proves nothing")

        # The preview now shows the recordings in name order, round and round.
        mark = trace_mark(program)
        program.write_control(dict(keys, playback=FOLDER, fps=PLAYBACK_FPS))
        wait_for(lambda: len(fetches(program, mark, PREVIEW_BYTES)) >= 3, FRAME_LIMIT_S, "playback frames")
        path, _, shown = settled_screenshot(program, "playback-view",
                                            lambda s: closest(s, previews)[1] < SHOWN_DIFFERENCE,
                                            timeout_s=SHOW_LIMIT_S)
        self.assertTrue(shown, "the view does not show a recording; see " + path)
        program.screenshot("playback-window", "main", "window")

        # Over a few turns every screenshot is one of the eyes, both eyes come up, and neither the
        # white nor the colour file ever does.
        seen, report = set(), []
        deadline = time.monotonic() + SHOW_LIMIT_S * TIME_SCALE
        while time.monotonic() < deadline and (len(seen) < len(RECORDINGS) or len(report) < 8):
            path, shot = program.screenshot("playback-turn", "view", "client")
            name, difference = closest(shot, previews)
            report.append("%s %.2f" % (name, difference))
            self.assertLess(difference, SHOWN_DIFFERENCE, "not a recording: %s; see %s" % (report, path))
            seen.add(name)
        print("screenshots: " + ", ".join(report))
        self.assertEqual(seen, set(RECORDINGS), "the recordings do not take turns: %s" % report)

        # The space bar makes an iris still of the next recording.
        mark = trace_mark(program)
        drive("char", SPACE)
        found = wait_for(lambda: complete_iris_set(program.work), CAPTURE_LIMIT_S, "the three iris files")
        wait_for(lambda: drive("status", 0) == [NO_FRAME_RATE], CAPTURE_LIMIT_S, "the still's status text")
        program.screenshot("captured-window", "main", "window")
        self.assertEqual([len(found[kind]) for kind in ("still", "vga", "diag")], [1, 1, 1], found)
        stamp = found["vga"][0][len("Iris_vga_"):-len(".bmp")]
        self.assertEqual(found, {"still": ["Iris_%s.bmp" % stamp], "vga": ["Iris_vga_%s.bmp" % stamp],
                                 "diag": ["Iris_Diag_%s.bmp" % stamp]})
        iris_calls = [call for _, call in trace_lines(program, mark) if call["function"] == "DuoGetIrisImage"]
        self.assertEqual([(c["status"], c["results"]) for c in iris_calls], [(0, {"result": "0"})])

        bmps = {kind: read_bmp(os.path.join(program.work, names[0])) for kind, names in found.items()}
        for kind, size in (("still", (1280, 960)), ("vga", IRIS_AREA), ("diag", (1280, 960))):
            with self.subTest(file=found[kind][0]):
                bmp = bmps[kind]
                self.assertEqual((bmp["width"], abs(bmp["height"]), bmp["bits"]), size + (8,))
        still = grey_image_of_bmp(bmps["still"])
        # With the controls at their power-on values a recording comes out as recorded.
        same = [name for name, picture in pictures.items() if not ImageChops.difference(still, picture).getbbox()]
        self.assertEqual(len(same), 1, "the still is not one of the recordings, pixel for pixel")
        recording = same[0]
        print("the still is %s" % recording)

        # The iris image and the diagnostic image come from the recording's eye, not the scene's.
        finding = iris_finding(program.folder, bmps["still"])
        print("library's finding on the still: %s" % finding)
        self.assertEqual((finding["status"], finding["result"]), (0, 0), finding)
        found_pupil, found_iris = sorted(finding["circles"], key=lambda circle: circle[2])
        iris, pupil = RECORDINGS[recording]
        for what, drawn, circle in (("pupil", pupil, found_pupil), ("iris", iris, found_iris)):
            with self.subTest(circle=what):
                self.assertLessEqual(abs(circle[0] - drawn[0]), CENTRE_SLACK, (what, drawn, circle))
                self.assertLessEqual(abs(circle[1] - drawn[1]), CENTRE_SLACK, (what, drawn, circle))
                self.assertLessEqual(abs(circle[2] - drawn[2]), RADIUS_SLACK, (what, drawn, circle))
        crop = finding["crop"]
        vga = grey_image_of_bmp(bmps["vga"])
        expected_vga = pictures[recording].crop(crop + (crop[0] + IRIS_AREA[0], crop[1] + IRIS_AREA[1]))
        self.assertIsNone(ImageChops.difference(vga, expected_vga).getbbox(),
                          "the iris image is not the recording's area at %s" % (crop,))
        diag = grey_image_of_bmp(bmps["diag"])
        self.assertIsNotNone(ImageChops.difference(diag, still).getbbox(), "the diagnostic image has no marks")
        self.assertLess(mean_difference(diag.convert("RGB"), still.convert("RGB")), 2.0,
                        "the diagnostic image is not the still with marks on it")

        # The window shows the iris image as written.
        expected = vga.convert("RGB")
        path, shot, _ = settled_screenshot(program, "iris-image-view",
                                           lambda s: not ImageChops.difference(s, expected).getbbox())
        self.assertIsNone(ImageChops.difference(shot, expected).getbbox(),
                          "the view does not show the iris image; see " + path)


if __name__ == "__main__":
    main()
