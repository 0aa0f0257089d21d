"""Settings that survive restarts: the chosen sensor and the controls changed through a dialog come back
at the next start (radio mark, title, dialog, and the values sent to the camera); every orderly ending
writes the documented key exactly once (seen in Wine's registry trace and read back with Wine's `reg`);
a program that is killed writes nothing."""

from e2e_dialog_support import (
    CONTROLS_CAPTION, REG_DWORD, REG_SZ, REGISTRY_TRACE, SC_CLOSE, TITLE, calls_since, dialog_text, end_dialog,
    first_start_values, open_dialog, settings_key_writes, stored_names_in_order, trackbar_position, trace_mark,
    video_source_marks, wait_for_control_write, wait_for_frames, wait_for_title, wine_debug,
)
from e2e_numbers import (BRIGHTNESS_BOX, BRIGHTNESS_TRACKBAR, CANCEL, CONTROLS, CTL_BRIGHTNESS, CTL_SENSOR, EXIT,
                         FACE_CAMERA, IRIS_CAMERA, OK)
from ocuvant_e2e import (VERSION_BYTES, VERSION_TEXT, EndToEndTest, drive, forget_settings, main, stored_number,
                         stored_values)

CAMERA = {"present": 1}

# Orderly endings: (how, driver command). The close box is clicked with the mouse; the system menu's
# "Close" (also Alt+F4) sends SC_CLOSE; both come down to WM_CLOSE, which is also posted on its own.
ENDINGS = [
    ("File > Exit", ("command", EXIT)),
    ("close box", ("click-close-box", "main")),
    ("system menu Close", ("syscommand", SC_CLOSE, "main")),
    ("WM_CLOSE", ("close", "main")),
]


def brightness_value(position):
    """What the Brightness trackbar's position stores and sends."""
    return position * 5 // 2


class SettingsPersistTest(EndToEndTest):
    def start_live(self):
        """Starts the program with the camera attached and waits for its live preview."""
        program = self.start_program(CAMERA)
        wait_for_frames(program, 0, 3)
        return program

    def choose_sensor(self, program, sensor):
        mark = trace_mark(program)
        drive("command", sensor)
        wait_for_title(TITLE[sensor])
        wait_for_frames(program, mark, 3)

    def set_brightness(self, program, sensor, position):
        """Moves Brightness in the Camera Controls dialog and keeps it with OK."""
        caption = CONTROLS_CAPTION[sensor]
        open_dialog(CONTROLS, caption)
        mark = trace_mark(program)
        drive("set-trackbar", caption, BRIGHTNESS_TRACKBAR, position)
        wait_for_control_write(program, mark, CTL_BRIGHTNESS, brightness_value(position))
        self.assertEqual(dialog_text(caption, BRIGHTNESS_BOX), str(position))
        end_dialog(caption, OK)

    def assert_started_with(self, program, sensor, brightness):
        """The radio mark, the title, the dialog and the camera show the stored sensor and brightness."""
        wait_for_title(TITLE[sensor])
        # Checked with a radio mark; the other item is neither checked nor a radio item.
        self.assertEqual(video_source_marks(), [(command, int(command == sensor), int(command == sensor))
                                                for command in (IRIS_CAMERA, FACE_CAMERA)])
        # Before the first frame the camera was last switched to that sensor, and then sent its stored
        # brightness.
        calls = calls_since(program, 0)
        first_frame = next(i for i, c in enumerate(calls) if c["function"] == "DuoGetImage" and c["status"] == 0)
        sent = [(int(c["args"]["id"]), int(c["args"]["value"])) for c in calls[:first_frame]
                if c["function"] == "DuoSetControlValue"]
        sensor_writes = [i for i, (control, _) in enumerate(sent) if control == CTL_SENSOR]
        self.assertTrue(sensor_writes, "no sensor was chosen before the first frame")
        self.assertEqual(sent[sensor_writes[-1]], (CTL_SENSOR, int(sensor == FACE_CAMERA)))
        self.assertIn((CTL_BRIGHTNESS, brightness_value(brightness)), sent[sensor_writes[-1]:], sent)
        caption = CONTROLS_CAPTION[sensor]
        open_dialog(CONTROLS, caption)
        program.screenshot("restarted-main-window", "main", "window")
        program.screenshot("restarted-controls", "dialog:" + caption, "window")
        self.assertEqual((trackbar_position(caption, BRIGHTNESS_TRACKBAR), dialog_text(caption, BRIGHTNESS_BOX)),
                         (brightness, str(brightness)))
        end_dialog(caption, CANCEL)

    def assert_stored(self, video_source, brightness):
        """The key holds the sensor and both sensors' Brightness (as trackbar positions)."""
        values = stored_values()
        self.assertIsNotNone(values, "no settings were stored")
        self.assertEqual(
            (stored_number(values, "VideoSource"), stored_number(values, "Iris_Brightness"),
             stored_number(values, "Face_Brightness")),
            (video_source, brightness_value(brightness[IRIS_CAMERA]), brightness_value(brightness[FACE_CAMERA])))

    def test_sensor_and_brightness_come_back_after_restarts(self):
        brightness = {IRIS_CAMERA: 50, FACE_CAMERA: 50}  # positions after a first start (125)

        # First run: the face sensor is the first start's choice; choose the iris sensor and darken it.
        program = self.start_live()
        self.choose_sensor(program, IRIS_CAMERA)
        brightness[IRIS_CAMERA] = 30
        self.set_brightness(program, IRIS_CAMERA, 30)
        drive("command", EXIT)
        self.assertEqual(program.wait_exit(), 0)
        self.assert_stored(0, brightness)

        # Second run: the iris sensor with its brightness is back; now choose the face sensor and
        # brighten it, and end with File > Exit again.
        program = self.start_live()
        self.assert_started_with(program, IRIS_CAMERA, 30)
        self.choose_sensor(program, FACE_CAMERA)
        brightness[FACE_CAMERA] = 80
        self.set_brightness(program, FACE_CAMERA, 80)
        drive("command", EXIT)
        self.assertEqual(program.wait_exit(), 0)
        self.assert_stored(1, brightness)

        # Third run: the face sensor is marked and titled, its brightness is back, and the iris sensor's
        # brightness of the first run is still kept. The close box ends this run and saves it again.
        program = self.start_live()
        self.assert_started_with(program, FACE_CAMERA, 80)
        drive("click-close-box", "main")
        self.assertEqual(program.wait_exit(), 0)
        self.assert_stored(1, brightness)

    def test_each_orderly_ending_writes_the_key_once(self):
        expected_names = stored_names_in_order()
        for how, request in ENDINGS:
            with self.subTest(how=how):
                forget_settings()
                with wine_debug(REGISTRY_TRACE):
                    program = self.start_live()
                drive(*request)
                self.assertEqual(program.wait_exit(), 0)
                # The window was destroyed once: the library was closed once, as the last call.
                functions = [call["function"] for call in program.read_trace()]
                self.assertEqual((functions.count("DuoClose"), functions[-1]), (1, "DuoClose"))

                # One opening of the key for the save, and every value written once, in the documented
                # order, with its type and size.
                creations, writes = settings_key_writes(program.output_path)
                self.assertEqual(creations, 1, "the key was not opened for writing exactly once")
                self.assertEqual([name for name, _, _ in writes], expected_names)
                self.assertEqual(writes[0], ("AppVersion", REG_SZ, VERSION_BYTES))
                self.assertEqual({(kind, size) for _, kind, size in writes[1:]}, {(REG_DWORD, 4)})

                # Read back with Wine's registry tool: 90 values, the version text and the first start's
                # settings (the face sensor chosen, both sensors at their defaults).
                values = stored_values()
                self.assertIsNotNone(values, "no settings were stored")
                self.assertEqual(sorted(values), sorted(expected_names))
                self.assertEqual(values["AppVersion"], ("REG_SZ", VERSION_TEXT))
                numbers = {name: stored_number(values, name) for name in expected_names[1:]}
                self.assertEqual(numbers, first_start_values(video_source=1))

    def test_killed_program_stores_nothing(self):
        # Settings are written only on the way out of an orderly ending.
        program = self.start_live()
        self.set_brightness(program, FACE_CAMERA, 70)
        program.stop()
        self.assertIsNone(stored_values(), "a killed program left settings behind")


if __name__ == "__main__":
    main()
