"""Live preview with the simulated camera, seen on the screen: the image view shows the camera's
picture (not the waiting text) at 640 x 480 and keeps moving, the video source commands switch the
title and the picture, the test pattern arrives on screen pixel for pixel, and unplugging and
replugging the camera through its control file brings back the waiting text and then the preview."""

import time

from PIL import ImageChops

from ocuvant_e2e import EMULATED, EndToEndTest, drive, main, wait_for
from e2e_numbers import FACE_CAMERA, IRIS_CAMERA
from e2e_capture_support import (FACE_SENSOR, IRIS_SENSOR, PREVIEW_BYTES,
                                 changed_share, client_size, distinct_colours, fetches, grey_fraction,
                                 pattern_image, settled_screenshot, strokes_shown, text_strokes, trace_lines,
                                 trace_mark, view_size)

IMAGE_AREA = (640, 480)
# A camera that comes back is found by the next 3000 ms retry; the first frame follows in that tick.
REPLUG_LIMIT_S = 6.0
FRAME_LIMIT_S = 15.0
# Shares of the waiting text's stroke pixels: all of them while it shows, few over a picture.
TEXT_SHOWN = 0.9
TEXT_ABSENT = 0.5
# The waiting text is drawn at (10, 10) in the system font; below this row the view is plain.
TEXT_BOTTOM = 40


class LivePreviewTest(EndToEndTest):
    def start_without_camera_then_plug(self, control=None):
        """Starts with the camera unplugged, keeps a screenshot of the waiting text as the reference
        of how this display draws it, then plugs the camera in and waits for live frames. Returns
        (program, stroke pixels of the waiting text, seconds from plugging to the first frame; on the
        emulated build to the camera's opening)."""
        keys = dict(control or {})
        keys["present"] = 0
        program = self.start_program(keys)

        def painted():
            # The window may be found before it is shown and painted at its first size.
            _, shot = program.screenshot("waiting-before-plug", "view", "client")
            below = shot.crop((0, TEXT_BOTTOM, shot.size[0], shot.size[1]))
            strokes = text_strokes(shot)
            plain = len(below.getcolors(maxcolors=16) or []) == 1
            return strokes if plain and 40 < len(strokes) < 2000 else None

        strokes = wait_for(painted, 10, "the waiting text on a plain view", interval_s=0.3)
        mark = trace_mark(program)
        keys["present"] = 1
        plugged = time.monotonic()
        program.write_control(keys)
        first = wait_for(lambda: fetches(program, mark, PREVIEW_BYTES), FRAME_LIMIT_S, "the first preview frame")
        opens = [(round(stamp - plugged, 2), call["status"]) for stamp, call in trace_lines(program)
                 if call["function"] == "DuoOpen"]
        print("plugged in; DuoOpen (s from plugging, status): %s; first frame after %.2f s"
              % (opens, first[0] - plugged))
        if EMULATED:
            # The emulated 32-bit library paints its scene for half a minute before its first frame:
            # there the program's own part is timed, opening the camera once it is plugged in.
            opened = [stamp for stamp, status in opens if stamp >= 0 and status == 0]
            return program, strokes, opened[0] if opened else first[0] - plugged
        return program, strokes, first[0] - plugged

    def wait_frames(self, program, count=5, capacity=PREVIEW_BYTES):
        mark = trace_mark(program)
        wait_for(lambda: len(fetches(program, mark, capacity)) >= count, FRAME_LIMIT_S,
                 "%d preview frames" % count)

    def switch(self, program, command, title):
        drive("command", command)
        wait_for(lambda: drive("title") == [title], 10, "the title " + title)
        self.wait_frames(program)
        # The next frame after these is painted within a tick; leave it time to reach the screen.
        time.sleep(0.3)

    def assert_image_area(self):
        self.assertEqual(view_size(), IMAGE_AREA, "image view with its scroll bars")
        self.assertEqual(client_size(), IMAGE_AREA, "no scroll bars at the image's own size")

    def test_face_picture_moves_and_iris_and_face_commands_switch_it(self):
        program, strokes, plug_s = self.start_without_camera_then_plug()
        print("first frame %.2f s after plugging in" % plug_s)
        self.assertLess(plug_s, REPLUG_LIMIT_S)
        # A first start selects the face sensor.
        wait_for(lambda: drive("title") == ["Ocuvant - Face"], 10, "the title of the face camera")
        self.wait_frames(program)
        time.sleep(0.3)
        self.assert_image_area()

        path, face = program.screenshot("face-live-1", "view", "client")
        self.assertEqual(face.size, IMAGE_AREA)
        self.assertLess(strokes_shown(face, strokes), TEXT_ABSENT, "the waiting text is shown: " + path)
        self.assertGreater(distinct_colours(face), 2000, "not a camera picture: " + path)
        self.assertLess(grey_fraction(face), 0.5, "the face camera's picture is not in colour: " + path)
        self.wait_frames(program)
        path2, face2 = program.screenshot("face-live-2", "view", "client")
        self.assertGreater(changed_share(face, face2), 0.02, "the picture does not move: %s, %s" % (path, path2))

        self.switch(program, IRIS_CAMERA, "Ocuvant - Iris")
        self.assert_image_area()
        path, iris = program.screenshot("iris-live", "view", "client")
        self.assertLess(strokes_shown(iris, strokes), TEXT_ABSENT, path)
        self.assertGreater(distinct_colours(iris), 100, "not a camera picture: " + path)
        # Grey apart from the green positioning guide.
        self.assertGreater(grey_fraction(iris), 0.95, "the iris camera's picture is not grey: " + path)

        self.switch(program, FACE_CAMERA, "Ocuvant - Face")
        self.assert_image_area()
        path, face3 = program.screenshot("face-live-again", "view", "client")
        self.assertLess(grey_fraction(face3), 0.5, "the face camera's picture is not back: " + path)
        self.assertGreater(changed_share(iris, face3), 0.5, path)
        self.assertTrue(program.running())

    def test_test_pattern_reaches_the_screen_pixel_for_pixel(self):
        # The pattern is fixed, so the view must show exactly the delivered frame: top row first,
        # left column first, nothing scaled, shifted or recoloured.
        program = self.start_program({"present": 1, "pattern": 1})
        cases = [(IRIS_CAMERA, "Ocuvant - Iris", "iris", IRIS_SENSOR),
                 (FACE_CAMERA, "Ocuvant - Face", "face", FACE_SENSOR)]
        for command, title, sensor, sensor_size in cases:
            with self.subTest(sensor=sensor):
                self.switch(program, command, title)
                expected = pattern_image(sensor, IMAGE_AREA, sensor_size)
                path, shot, _ = settled_screenshot(program, "pattern-" + sensor,
                                                   lambda s: not ImageChops.difference(s, expected).getbbox())
                expected.save(path.replace(".png", "-expected.png"))
                self.assertEqual(shot.size, IMAGE_AREA)
                self.assertIsNone(ImageChops.difference(shot, expected).getbbox(),
                                  "the view differs from the pattern (%.1f %% of the pixels); see %s"
                                  % (100 * changed_share(shot, expected), path))

    def test_unplugging_shows_the_waiting_text_and_replugging_resumes(self):
        program, strokes, _ = self.start_without_camera_then_plug()
        self.wait_frames(program)
        title = drive("title")

        mark = trace_mark(program)
        program.write_control({"present": 0})

        def closed():
            calls = [call for _, call in trace_lines(program, mark)]
            names = [call["function"] for call in calls]
            if "DuoClose" not in names:
                return None
            return calls[:names.index("DuoClose") + 1]

        before_close = wait_for(closed, 10, "the session to be closed")
        self.assertEqual(before_close[-2]["function"], "DuoGetImage", "the close follows a failed fetch")
        self.assertNotEqual(before_close[-2]["status"], 0)
        closed_mark = trace_mark(program)
        path, waiting, _ = settled_screenshot(program, "unplugged",
                                              lambda s: strokes_shown(s, strokes) > TEXT_SHOWN)
        program.screenshot("unplugged-window", "main", "window")
        self.assertGreater(strokes_shown(waiting, strokes), TEXT_SHOWN, "no waiting text: " + path)
        self.assertEqual(drive("title"), title, "the title stays")

        # While waiting, only DuoOpen is called, and it fails.
        wait_for(lambda: [c for _, c in trace_lines(program, closed_mark) if c["function"] == "DuoOpen"],
                 6, "a retry of the opening")
        waiting_calls = [call for _, call in trace_lines(program, closed_mark)]
        self.assertEqual({call["function"] for call in waiting_calls}, {"DuoOpen"}, waiting_calls)
        self.assertTrue(all(call["status"] != 0 for call in waiting_calls))

        mark = trace_mark(program)
        plugged = time.monotonic()
        program.write_control({"present": 1})
        resumed = wait_for(lambda: fetches(program, mark, PREVIEW_BYTES), REPLUG_LIMIT_S + 4, "the preview to resume")
        resume_s = resumed[0] - plugged
        opens = [(stamp, call["status"]) for stamp, call in trace_lines(program, mark) if call["function"] == "DuoOpen"]
        print("preview resumed %.2f s after replugging; DuoOpen after replugging: %s"
              % (resume_s, [(round(stamp - plugged, 2), status) for stamp, status in opens]))
        self.assertLess(resume_s, REPLUG_LIMIT_S)
        self.assertEqual(opens[-1][1], 0, "the opening that resumed the preview succeeded")
        self.assertLessEqual(opens[-1][0], resumed[0])

        self.wait_frames(program)
        time.sleep(0.3)
        path, live = program.screenshot("replugged", "view", "client")
        self.assertLess(strokes_shown(live, strokes), TEXT_ABSENT, "the waiting text stays: " + path)
        self.assertGreater(distinct_colours(live), 2000, path)
        self.assert_image_area()
        self.wait_frames(program)
        path2, live2 = program.screenshot("replugged-later", "view", "client")
        self.assertGreater(changed_share(live, live2), 0.02, "the picture does not move: %s, %s" % (path, path2))


if __name__ == "__main__":
    main()
