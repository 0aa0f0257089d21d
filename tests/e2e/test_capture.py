"""Still capture with the simulated camera, from outside: the space bar and the camera's button make a
capture, the files land in the working folder under time-stamped names and read back in PIL with the
right size and pixels, the diagnostic image carries exactly the two circles and the crop outline where
the library found them, the window shows the iris image or the still, the status bar reports transfer
size, distance and frame rate, and the live frame rate agrees with the camera's."""

import datetime
import math
import os
import statistics
import time

from PIL import Image, ImageChops, ImageStat

from ocuvant_e2e import EMULATED, EndToEndTest, drive, main, wait_for
from e2e_numbers import CTL_BUTTON_STATE, CTL_STREAM_MODE, IRIS_CAMERA
from e2e_capture_support import (BITMAP_INFO_BYTES, FACE_SENSOR, FRAME_RATE, IRIS_IMAGE_BYTES, IRIS_SENSOR,
                                 IRIS_STILL_BYTES, NO_FRAME_RATE, PREVIEW_BYTES, SPACE, STAMP, TRANSFER_FACE,
                                 TRANSFER_IRIS, changed_share, client_size, fetches, files_matching,
                                 grey_image_of_bmp, iris_finding, near_circle, on_outline, pattern_image,
                                 read_bmp, saved_files, stamp_time, status_readings, store_settings,
                                 settled_screenshot, trace_lines, trace_mark, view_size)

DISTANCE_MM = 300
CAPTURE_LIMIT_S = 15.0
FRAME_LIMIT_S = 15.0
# The stamp is the local time of the writer; the program and this script read the same clock.
STAMP_SLACK_S = 120
IRIS_AREA = (640, 480)
GREY_PALETTE = [(value, value, value) for value in range(256)]
# The frame-rate meter averages 30 intervals; the camera's clock is exact, so 5 % is ample.
RATE_TOLERANCE = 0.05
RING_FRAMES = 31
# How long a rate that the program reaches may take to show while the machine is busy.
RATE_SETTLE_S = 60.0
# The program's process (the simulated camera drawing its scene included) works a third to a half of
# each frame period at 30 fps on an idle machine here. A reading below the camera's rate is the busy
# machine's doing only where that work stays under this share of the period.
BUSY_MACHINE_WORK_SHARE = 0.7


def iris_set(folder):
    """{kind: [file names]} of the iris files in the working folder: still, vga, diag."""
    return {"still": files_matching(folder, r"Iris_" + STAMP + r"(_\d+)?\.bmp"),
            "vga": files_matching(folder, r"Iris_vga_" + STAMP + r"\.bmp"),
            "diag": files_matching(folder, r"Iris_Diag_" + STAMP + r"\.bmp")}


def still_fetch(calls):
    """The first DuoGetImage after the camera was put into still mode, or None."""
    still_mode = False
    for call in calls:
        if (call["function"] == "DuoSetControlValue" and call["args"].get("id") == str(CTL_STREAM_MODE)):
            still_mode = call["args"].get("value") == "2"
        elif call["function"] == "DuoGetImage" and still_mode:
            return call
    return None


def complete_iris_set(folder):
    """iris_set(folder) once all three kinds are there, else None."""
    found = iris_set(folder)
    return found if all(found.values()) else None


class CaptureTest(EndToEndTest):
    def start_live(self, command=None, control=None):
        """Starts the program with the camera attached (subject held at DISTANCE_MM), selects the
        sensor when a command is given, and waits for live preview frames."""
        keys = {"present": 1, "distance": DISTANCE_MM, "button_presses": 0}
        keys.update(control or {})
        program = self.start_program(keys)
        self.control = keys
        if command is not None:
            mark = trace_mark(program)
            drive("command", command)
            wait_for(lambda: fetches(program, mark, PREVIEW_BYTES), FRAME_LIMIT_S, "frames of the chosen sensor")
        self.wait_frames(program)
        return program

    def wait_frames(self, program, count=5, capacity=PREVIEW_BYTES):
        mark = trace_mark(program)
        wait_for(lambda: len(fetches(program, mark, capacity)) >= count, FRAME_LIMIT_S,
                 "%d preview frames" % count)

    def capture_with_space(self, program, files):
        """Posts the space character and waits until files(folder) gives something and the status bar
        shows the still; returns (trace mark before the capture, what files gave)."""
        mark = trace_mark(program)
        drive("char", SPACE)
        found = wait_for(lambda: files(program.work), CAPTURE_LIMIT_S, "the capture's files")
        wait_for(lambda: drive("status", 0) == [NO_FRAME_RATE], CAPTURE_LIMIT_S, "the still's status text")
        return mark, found

    def assert_recent_stamp(self, stamp):
        age = abs((datetime.datetime.now() - stamp_time(stamp)).total_seconds())
        self.assertLess(age, STAMP_SLACK_S, "the stamp %s is not the local time of the capture" % stamp)

    def assert_iris_status(self, expected_size):
        text = drive("status", 1)[0]
        match = TRANSFER_IRIS.match(text)
        self.assertIsNotNone(match, repr(text))
        self.assertEqual(int(match.group(1)), expected_size, text)
        self.assertEqual(int(match.group(2)), DISTANCE_MM, text)

    def assert_shows_iris_image(self, program, vga_path, name):
        """The image area is 640 x 480 and shows the 640 x 480 iris image as written."""
        self.assertEqual(view_size(), IRIS_AREA)
        self.assertEqual(client_size(), IRIS_AREA)
        with Image.open(vga_path) as vga:
            expected = vga.convert("RGB")
        path, shot, _ = settled_screenshot(program, name,
                                           lambda s: not ImageChops.difference(s, expected).getbbox())
        self.assertIsNone(ImageChops.difference(shot, expected).getbbox(),
                          "the view does not show the iris image (%.1f %% of the pixels differ); see %s"
                          % (100 * changed_share(shot, expected), path))

    def assert_no_preview_while_still_shown(self, program, seconds=1.0):
        mark = trace_mark(program)
        time.sleep(seconds)
        calls = [call for _, call in trace_lines(program, mark)]
        self.assertEqual([c for c in calls if c["function"] == "DuoGetImage"], [], "a frame was fetched")
        button_reads = [c for c in calls if c["function"] == "DuoGetControlValue"
                        and c["args"].get("id") == str(CTL_BUTTON_STATE)]
        self.assertGreaterEqual(len(button_reads), 2, "the button is no longer sampled while the still shows")

    # ---- space bar on the iris sensor ----

    def test_space_writes_the_iris_set_shows_the_iris_image_and_space_resumes(self):
        program = self.start_live(IRIS_CAMERA)
        self.assert_iris_status(PREVIEW_BYTES)
        program.screenshot("iris-live", "main", "window")
        mark, found = self.capture_with_space(program, complete_iris_set)
        program.screenshot("iris-captured", "main", "window")
        self.assertEqual([len(found[kind]) for kind in ("still", "vga", "diag")], [1, 1, 1], found)
        stamp = found["vga"][0][len("Iris_vga_"):-len(".bmp")]
        self.assertEqual(found["still"], ["Iris_%s.bmp" % stamp])
        self.assertEqual(found["diag"], ["Iris_Diag_%s.bmp" % stamp])
        self.assert_recent_stamp(stamp)

        # The requested capture writes the iris set only (no separate plain still), in this order.
        saves = [(function, asked, status, args.get("size"), args.get("info"))
                 for function, asked, _, status, args in saved_files(program, mark)]
        self.assertEqual(saves, [
            ("DuoSaveBmpW", "Iris_%s.bmp" % stamp, 0, str(IRIS_STILL_BYTES), str(BITMAP_INFO_BYTES)),
            ("DuoSaveBmpW", "Iris_vga_%s.bmp" % stamp, 0, str(IRIS_IMAGE_BYTES), str(BITMAP_INFO_BYTES)),
            ("DuoSaveBmpW", "Iris_Diag_%s.bmp" % stamp, 0, str(IRIS_STILL_BYTES), str(BITMAP_INFO_BYTES))])
        iris_calls = [call for _, call in trace_lines(program, mark) if call["function"] == "DuoGetIrisImage"]
        self.assertEqual([(c["args"], c["status"], c["results"]) for c in iris_calls],
                         [({"width": "1280", "height": "960"}, 0, {"result": "0"})])

        self.assertEqual(drive("status", 0), [NO_FRAME_RATE])
        self.assert_iris_status(IRIS_STILL_BYTES)
        self.assert_shows_iris_image(program, os.path.join(program.work, found["vga"][0]), "iris-image-view")
        self.assert_no_preview_while_still_shown(program)

        mark = trace_mark(program)
        drive("char", SPACE)
        wait_for(lambda: len(fetches(program, mark, PREVIEW_BYTES)) >= 5, FRAME_LIMIT_S, "the preview to resume")

        def moving_rate():
            match = FRAME_RATE.match(drive("status", 0)[0])
            return match and float(match.group(1)) > 0

        wait_for(moving_rate, 10, "a non-zero frame rate")
        program.screenshot("iris-resumed", "main", "window")
        self.assert_iris_status(PREVIEW_BYTES)
        self.assertEqual(iris_set(program.work), found, "resuming wrote files")

    # ---- the files of an iris capture ----

    def test_iris_files_read_back_with_the_drawing_where_the_library_found_the_eye(self):
        program = self.start_live(IRIS_CAMERA)
        mark, found = self.capture_with_space(program, complete_iris_set)
        still_path = os.path.join(program.work, found["still"][0])
        vga_path = os.path.join(program.work, found["vga"][0])
        diag_path = os.path.join(program.work, found["diag"][0])

        # Byte layout: as the trace says, a 1064-byte info (header and 256 grey entries) and
        # 1228800 or 307200 bytes of bottom-up 8-bit rows.
        cases = [(still_path, (1280, 960)), (vga_path, IRIS_AREA), (diag_path, (1280, 960))]
        bmps = {}
        for path, size in cases:
            with self.subTest(file=os.path.basename(path)):
                bmp = read_bmp(path)
                bmps[path] = bmp
                self.assertEqual((bmp["width"], bmp["height"], bmp["bits"], bmp["compression"]), size + (8, 0))
                self.assertEqual(bmp["info_size"], 40)
                self.assertEqual(bmp["offset"], 14 + BITMAP_INFO_BYTES)
                self.assertEqual(bmp["palette"], GREY_PALETTE)
                self.assertEqual(bmp["length"], 14 + BITMAP_INFO_BYTES + size[0] * size[1])
                with Image.open(path) as image:
                    image.load()
                    self.assertEqual(image.size, size)
                    # PIL's own reading agrees with ours, pixel for pixel.
                    self.assertIsNone(ImageChops.difference(image.convert("L"), grey_image_of_bmp(bmp)).getbbox())

        still = grey_image_of_bmp(bmps[still_path])
        vga = grey_image_of_bmp(bmps[vga_path])
        diag = grey_image_of_bmp(bmps[diag_path])
        diag.save(os.path.join(self.folder, "iris-diag.png"))
        self.assertGreater(ImageStat.Stat(vga).stddev[0], 10, "the iris image is blank")
        self.assertGreater(ImageStat.Stat(still).stddev[0], 10, "the still is blank")
        # The still was fetched whole, in the size that was written.
        still_fetches = [call for _, call in trace_lines(program, mark)
                         if call["function"] == "DuoGetImage" and call["args"]["capacity"] == str(IRIS_STILL_BYTES)]
        self.assertEqual([(c["status"], c["results"]) for c in still_fetches], [(0, {"count": str(IRIS_STILL_BYTES)})])

        finding = iris_finding(self.folder, bmps[still_path])
        print("library's finding on the still: %s" % finding)
        self.assertEqual((finding["status"], finding["result"]), (0, 0), finding)
        crop = finding["crop"]
        # The iris image is the still's 640 x 480 area at the crop corner, untouched.
        expected_vga = still.crop(crop + (crop[0] + IRIS_AREA[0], crop[1] + IRIS_AREA[1]))
        self.assertIsNone(ImageChops.difference(vga, expected_vga).getbbox(),
                          "the iris image is not the still's area at %s" % (crop,))

        # The diagnostic image differs from the still only on the two circles (white, dotted) and on
        # the outline of the crop area (black, dashed).
        circles = finding["circles"]
        still_pixels, diag_pixels = still.load(), diag.load()
        stray, outline, on_circle = [], 0, [0, 0]
        circle_octants = [set(), set()]
        for y in range(still.size[1]):
            for x in range(still.size[0]):
                if still_pixels[x, y] == diag_pixels[x, y]:
                    continue
                if on_outline(x, y, crop) and diag_pixels[x, y] == 0:
                    outline += 1
                    continue
                for index, circle in enumerate(circles):
                    if near_circle(x, y, circle) and diag_pixels[x, y] == 255:
                        on_circle[index] += 1
                        dx, dy = x + 0.5 - circle[0], y + 0.5 - circle[1]
                        circle_octants[index].add((dx > 0, dy > 0, abs(dx) > abs(dy)))
                        break
                else:
                    stray.append((x, y, still_pixels[x, y], diag_pixels[x, y]))
        report = "crop %s, circles %s, outline %d, circle pixels %s, stray %d %s" % (
            crop, circles, outline, on_circle, len(stray), stray[:8])
        print(report)
        self.assertEqual(stray, [], report)

        left, top = crop
        right, bottom = left + IRIS_AREA[0] - 1, top + IRIS_AREA[1] - 1
        sides = {"top": [(x, top) for x in range(left, right + 1)],
                 "right": [(right, y) for y in range(top, bottom + 1)],
                 "bottom": [(x, bottom) for x in range(left, right + 1)],
                 "left": [(left, y) for y in range(top, bottom + 1)]}
        for side, points in sides.items():
            # Dashed, on every side: most of it black, but its gaps keep the picture.
            black = sum(1 for point in points if diag_pixels[point] == 0)
            kept = sum(1 for point in points if diag_pixels[point] == still_pixels[point] != 0)
            self.assertGreater(black, 0.5 * len(points), "%s side: %s" % (side, report))
            self.assertGreater(kept, 0.05 * len(points), "%s side is not dashed: %s" % (side, report))
        for index, (_, _, radius) in enumerate(circles):
            circumference = 2 * math.pi * radius
            # Dotted: about every other pixel of the circle, all around it.
            self.assertGreater(on_circle[index], 0.25 * circumference, report)
            self.assertLess(on_circle[index], 0.7 * circumference, report)
            self.assertEqual(len(circle_octants[index]), 8,
                             "circle %d is not drawn all around: %s" % (index + 1, report))

    def test_test_pattern_still_is_written_pixel_for_pixel_and_shown(self):
        # No eye in the pattern: the library answers Result 1, so only the still is written and the
        # window shows the still itself, at 1280 x 960 with scroll bars.
        program = self.start_live(IRIS_CAMERA, {"pattern": 1})
        mark, found = self.capture_with_space(program, lambda folder: iris_set(folder)["still"])
        time.sleep(0.5)
        self.assertEqual(iris_set(program.work), {"still": found, "vga": [], "diag": []})
        iris_calls = [call for _, call in trace_lines(program, mark) if call["function"] == "DuoGetIrisImage"]
        self.assertEqual([(c["status"], c["results"]) for c in iris_calls], [(0, {"result": "1"})])
        still_fetches = [call for _, call in trace_lines(program, mark)
                         if call["function"] == "DuoGetImage" and call["args"]["capacity"] == str(IRIS_STILL_BYTES)]
        self.assertEqual([(c["status"], c["results"]) for c in still_fetches], [(0, {"count": str(IRIS_STILL_BYTES)})])

        bmp = read_bmp(os.path.join(program.work, found[0]))
        still = grey_image_of_bmp(bmp)
        expected = pattern_image("iris", (1280, 960), IRIS_SENSOR).convert("L")
        self.assertIsNone(ImageChops.difference(still, expected).getbbox(), "the still file is not the frame")

        self.assert_iris_status(IRIS_STILL_BYTES)
        width, height = client_size()
        self.assertLess(width, 1280, "the still must not fit this screen")
        top_left = expected.convert("RGB").crop((0, 0, width, height))
        path, shot, _ = settled_screenshot(program, "pattern-still-view",
                                           lambda s: not ImageChops.difference(s, top_left).getbbox())
        program.screenshot("pattern-still-window", "main", "window")
        self.assertIsNone(ImageChops.difference(shot, top_left).getbbox(),
                          "the view does not show the still's top-left part; see " + path)

    # ---- the camera's button ----

    def test_camera_button_press_captures_once(self):
        program = self.start_live(IRIS_CAMERA)
        mark = trace_mark(program)
        program.write_control(dict(self.control, button_presses=1))
        found = wait_for(lambda: complete_iris_set(program.work), CAPTURE_LIMIT_S, "the button's capture")
        wait_for(lambda: drive("status", 0) == [NO_FRAME_RATE], CAPTURE_LIMIT_S, "the still's status text")
        self.assert_no_preview_while_still_shown(program)
        program.screenshot("button-captured", "main", "window")

        calls = [call for _, call in trace_lines(program, mark)]
        presses = [i for i, c in enumerate(calls) if c["function"] == "DuoGetControlValue"
                   and c["args"].get("id") == str(CTL_BUTTON_STATE) and c["results"].get("value") == "1"]
        self.assertEqual(len(presses), 1, "one press gives one reading of 1")
        self.assertIsNotNone(still_fetch(calls[presses[0] + 1:]), "the press does not start a still")
        self.assertEqual(len([c for c in calls if c["function"] == "DuoGetIrisImage"]), 1, "one capture")

        # The button's capture writes the plain still first, then the iris set; the same content may
        # land under one name or, across a second's change, under two stamps.
        vga_stamp = found["vga"][0][len("Iris_vga_"):-len(".bmp")]
        self.assertIn("Iris_%s.bmp" % vga_stamp, found["still"])
        self.assertEqual(found["diag"], ["Iris_Diag_%s.bmp" % vga_stamp])
        self.assertIn(len(found["still"]), (1, 2), found)
        contents = set()
        for name in found["still"]:
            self.assert_recent_stamp(name[len("Iris_"):len("Iris_") + 15])
            with open(os.path.join(program.work, name), "rb") as handle:
                contents.add(handle.read())
        self.assertEqual(len(contents), 1, "the two writes of the still differ")
        saves = [asked for _, asked, _, _, _ in saved_files(program, mark)]
        self.assertEqual(len(saves), 4, saves)
        self.assertEqual(saves[1:], ["Iris_%s.bmp" % vga_stamp, "Iris_vga_%s.bmp" % vga_stamp,
                                     "Iris_Diag_%s.bmp" % vga_stamp])

        self.assertEqual(drive("status", 0), [NO_FRAME_RATE])
        self.assert_iris_status(IRIS_STILL_BYTES)
        self.assert_shows_iris_image(program, os.path.join(program.work, found["vga"][0]), "button-iris-image-view")

    # ---- the face sensor with an MJPG still ----

    def test_face_mjpg_still_is_a_jpeg_that_pil_reads(self):
        store_settings(self.folder, {"VideoSource": 1, "Face_StillFormat": 11})
        program = self.start_live(control={"pattern": 1})
        self.assertEqual(drive("title"), ["Ocuvant - Face"])
        self.assertEqual(drive("status", 1), [" Transfer Size: %d bytes" % PREVIEW_BYTES])

        mark, found = self.capture_with_space(
            program, lambda folder: files_matching(folder, r"Face_" + STAMP + r"\.jpg"))
        self.assertEqual(len(found), 1, found)
        time.sleep(0.5)
        self.assertEqual(files_matching(program.work, r".*\.bmp"), [], "an MJPG still writes no BMP")
        self.assert_recent_stamp(found[0][len("Face_"):-len(".jpg")])
        path = os.path.join(program.work, found[0])

        calls = [call for _, call in trace_lines(program, mark)]
        jpeg_fetch = still_fetch(calls)
        self.assertEqual(jpeg_fetch["status"], 0, jpeg_fetch)
        length = int(jpeg_fetch["results"]["count"])
        saves = [c for c in calls if c["function"] == "DuoSaveJpgW"]
        self.assertEqual([(c["args"], c["status"]) for c in saves],
                         [({"path": found[0], "length": str(length)}, 0)])
        self.assertEqual(os.path.getsize(path), length)
        decodes = [c for c in calls if c["function"] == "DuoDecompressMjpg"]
        self.assertEqual([(c["args"]["length"], c["args"]["format"], c["status"]) for c in decodes],
                         [(str(length), "2", 0)], "decoded into the preview format for the window")

        with Image.open(path) as jpeg:
            self.assertEqual(jpeg.format, "JPEG")
            jpeg.load()
            picture = jpeg.convert("RGB")
        self.assertEqual(picture.size, IRIS_AREA)
        expected = pattern_image("face", picture.size, FACE_SENSOR)
        error = statistics.mean(ImageStat.Stat(ImageChops.difference(picture, expected)).mean)
        print("JPEG of %d bytes; mean difference from the pattern %.2f" % (length, error))
        self.assertLess(error, 6.0, "the JPEG does not hold the camera's frame")

        self.assertEqual(drive("status", 0), [NO_FRAME_RATE])
        transfer = drive("status", 1)[0]
        match = TRANSFER_FACE.match(transfer)
        self.assertIsNotNone(match, repr(transfer))
        self.assertEqual(int(match.group(1)), length, "the transfer size of an MJPG still is the JPEG's length")

        # The window shows the still as the library decoded it; PIL decodes the same bytes.
        self.assertEqual(view_size(), IRIS_AREA)

        def shown_error(shot):
            return statistics.mean(ImageStat.Stat(ImageChops.difference(shot, picture)).mean)

        shot_path, shot, _ = settled_screenshot(program, "face-mjpg-still-view", lambda s: shown_error(s) < 2.0)
        program.screenshot("face-mjpg-still-window", "main", "window")
        shown_error = shown_error(shot)
        print("screen against PIL's decoding: mean difference %.2f" % shown_error)
        self.assertLess(shown_error, 2.0, "the view does not show the JPEG still; see " + shot_path)

    # ---- the frame-rate meter ----

    def test_live_frame_rate_agrees_with_the_camera_rate(self):
        program = self.start_live()
        # (fps key, rate the camera delivers): absent is the camera's own 30 fps.
        cases = [(20, 20.0), (10, 10.0), (None, 30.0)]
        for fps, rate in cases:
            with self.subTest(fps=fps):
                keys = dict(self.control)
                if fps is not None:
                    keys["fps"] = fps
                mark = trace_mark(program)
                program.write_control(keys)
                # The ring spans 30 intervals: let it fill with frames of the new rate only.
                wait_for(lambda: len(fetches(program, mark, PREVIEW_BYTES)) >= RING_FRAMES + 3,
                         (RING_FRAMES + 3) / rate * 3 + 10, "a full ring of frames")
                # A machine busy with other work can make the program miss frames for a while; the
                # meter then rightly shows fewer. Such a stretch is waited out (the trace shows it).
                attempts = []
                work_per_frame = []
                deadline = time.monotonic() + RATE_SETTLE_S
                while True:
                    before = (cpu_seconds(program.process.pid), len(fetches(program, mark, PREVIEW_BYTES)))
                    readings = []
                    for text in status_readings(0, 5, 0.25):
                        match = FRAME_RATE.match(text)
                        self.assertIsNotNone(match, repr(text))
                        readings.append(float(match.group(1)))
                    frames = fetches(program, mark, PREVIEW_BYTES)
                    after = (cpu_seconds(program.process.pid), len(frames))
                    if None not in (before[0], after[0]) and after[1] > before[1]:
                        work_per_frame.append((after[0] - before[0]) / (after[1] - before[1]))
                    frames = frames[-RING_FRAMES:]
                    traced = (len(frames) - 1) / (frames[-1] - frames[0])
                    attempts.append("status bar %s, trace %.2f fps" % (readings, traced))
                    median = statistics.median(readings)
                    # After a stall the program catches up with a burst of fetches, and the
                    # meter climbs back over a few seconds: wait until every check below holds. A
                    # machine still busy at the deadline is given the next reading that agrees
                    # with its trace (while frames come unevenly, the two windows may differ).
                    now = time.monotonic()
                    if self.rate_agrees(median, traced, rate, camera_clock=not EMULATED):
                        break
                    if now >= deadline and (self.rate_agrees(median, traced, rate, camera_clock=False)
                                            or now >= deadline + RATE_SETTLE_S / 2):
                        break
                share = statistics.median(work_per_frame) * rate if work_per_frame else None
                report = "camera %.1f fps: %s; the program's own work %s of the frame period" % (
                    rate, "; ".join(attempts), "unknown" if share is None else "%.0f %%" % (100 * share))
                print(report)
                self.assertGreater(median, 0, msg=report)
                self.assertLessEqual(median, rate * (1 + RATE_TOLERANCE), msg=report)
                self.assertLessEqual(traced, rate * (1 + RATE_TOLERANCE), msg=report)
                self.assertAlmostEqual(median, traced, delta=traced * RATE_TOLERANCE, msg=report)
                if not EMULATED and abs(median - rate) > rate * RATE_TOLERANCE:
                    # Fewer frames than the camera delivers, for the whole minute: allowed only where
                    # the program's own work leaves most of each frame period free, so that the time
                    # was short on the machine and not in the program.
                    self.assertIsNotNone(share, msg="the program's processor time is not readable; " + report)
                    self.assertLess(share, BUSY_MACHINE_WORK_SHARE, msg=report)

    @staticmethod
    def rate_agrees(median, traced, rate, camera_clock):
        """Whether the meter's reading passes the checks of the frame-rate test: it agrees with the
        fetches the trace shows and never exceeds the camera's rate, and with camera_clock it also
        shows the camera's rate. The 64-bit build is held to the camera's clock while the machine
        lets it keep up; the emulated 32-bit program may fetch fewer frames than the camera delivers."""
        if not 0 < median <= rate * (1 + RATE_TOLERANCE) or traced > rate * (1 + RATE_TOLERANCE):
            return False
        if camera_clock and abs(median - rate) > rate * RATE_TOLERANCE:
            return False
        return abs(median - traced) <= traced * RATE_TOLERANCE


def cpu_seconds(pid):
    """Processor time (user and system) that the process has used so far, or None where it cannot be
    read. Wine runs a Windows program as an ordinary process of this machine."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


if __name__ == "__main__":
    main()
