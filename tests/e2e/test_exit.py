"""Ending the program: "E&xit" and the close box both destroy the main window, the process ends with
exit code 0, the camera library is closed, and the settings are written on the way out (only an
orderly close writes them)."""

from e2e_numbers import EXIT
from ocuvant_e2e import EndToEndTest, drive, forget_settings, main, stored_number, stored_values

NO_CAMERA = {"present": 0}

# (how, driver command that asks for the end)
ENDINGS = [
    ("File > Exit", ("command", EXIT)),
    ("close box", ("close", "main")),
]


class ExitTest(EndToEndTest):
    def test_orderly_endings_exit_with_code_0_and_save_settings(self):
        for how, request in ENDINGS:
            with self.subTest(how=how):
                forget_settings()
                program = self.start_program(NO_CAMERA)
                self.assertIsNone(stored_values(), "a first start begins without stored settings")
                drive(*request)
                self.assertEqual(program.wait_exit(), 0)
                drive("wait-gone", timeout_ms=5000)
                # The library is closed on the way out, also when no session was open.
                calls = [call["function"] for call in program.read_trace()]
                self.assertEqual(calls[-1:], ["DuoClose"], calls)
                self.assertEqual(calls.count("DuoClose"), 1, calls)
                stored = stored_values()
                self.assertIsNotNone(stored, "no settings were written at the end")
                # No settings were stored before, so the face camera was selected.
                self.assertIn("VideoSource", stored)
                self.assertEqual(stored_number(stored, "VideoSource"), 1)
                self.assertIn("AppVersion", stored)


if __name__ == "__main__":
    main()
