#!/usr/bin/python3
"""The Windows download as a user gets it: the zip given with --zip is unpacked into an empty folder
with nothing else in it, and the Ocuvant.exe found there runs under Wine with the DUOCAPI.dll beside
it: the main window comes up, the iris sensor's live preview runs, and the space bar captures a still
that writes the iris set. A runtime DLL missing from the zip would stop the program before its window.

usage: download_run.py --zip Ocuvant-<version>-win64.zip (the Wine session as for the other
end-to-end tests; the driver and the artifacts folder from the environment)
"""

import argparse
import os
import shutil
import sys
import zipfile

parser = argparse.ArgumentParser()
parser.add_argument("--zip", required=True)
options, unittest_args = parser.parse_known_args()
ZIP_PATH = os.path.abspath(options.zip)
ZIP_ENTRIES = ["DUOCAPI.dll", "Ocuvant.exe", "README.txt"]

# The program under test is the unpacked one; the harness takes it from the environment.
UNPACKED = os.path.join(os.environ.get("OCUVANT_ARTIFACTS", ""), "download_run", "Ocuvant")
os.environ["OCUVANT_EXE"] = os.path.join(UNPACKED, "Ocuvant.exe")

from PIL import ImageChops  # noqa: E402

import test_capture as capture  # noqa: E402
from ocuvant_e2e import EndToEndTest, drive, wait_for  # noqa: E402
from e2e_numbers import IRIS_CAMERA  # noqa: E402
from e2e_capture_support import PREVIEW_BYTES, SPACE, changed_share, fetches, trace_mark  # noqa: E402

FRAME_LIMIT_S = 15.0
CAPTURE_LIMIT_S = 15.0


class DownloadRunTest(EndToEndTest):
    def setUp(self):
        shutil.rmtree(UNPACKED, ignore_errors=True)
        os.makedirs(UNPACKED)
        with zipfile.ZipFile(ZIP_PATH) as archive:
            archive.extractall(UNPACKED)
        super().setUp()

    def test_unpacked_program_shows_live_preview_and_captures_the_iris_set(self):
        self.assertEqual(sorted(os.listdir(UNPACKED)), ZIP_ENTRIES, "the folder holds only what the zip brought")
        program = self.start_program({"present": 1, "distance": 300, "button_presses": 0})
        self.assertEqual(drive("menu"), ["&File", "Video Source", "Camera Settings", "&Help"])

        mark = trace_mark(program)
        drive("command", IRIS_CAMERA)
        wait_for(lambda: len(fetches(program, mark, PREVIEW_BYTES)) >= 5, FRAME_LIMIT_S, "iris preview frames")
        self.assertEqual(drive("title"), ["Ocuvant - Iris"])
        first_path, first = program.screenshot("preview-1", "view", "client")
        _, second = wait_for(lambda: self.moved(program, first), FRAME_LIMIT_S, "a moving preview")
        self.assertGreater(changed_share(first, second), 0.01, "the preview does not move; see " + first_path)
        program.screenshot("main-window-live", "main", "window")

        drive("char", SPACE)
        found = wait_for(lambda: capture.complete_iris_set(program.work), CAPTURE_LIMIT_S, "the iris set")
        self.assertEqual([len(found[kind]) for kind in ("still", "vga", "diag")], [1, 1, 1], found)
        program.screenshot("iris-image", "main", "window")
        self.assertEqual(sorted(os.listdir(UNPACKED)), ZIP_ENTRIES, "the program wrote into its own folder")

    def moved(self, program, first):
        """(path, shot) of the view once it differs from first, else None."""
        path, shot = program.screenshot("preview-2", "view", "client")
        return (path, shot) if ImageChops.difference(first, shot).getbbox() else None


if __name__ == "__main__":
    import unittest
    unittest.main(argv=[sys.argv[0]] + unittest_args, verbosity=2)
