"""With no camera attached the program keeps asking the library to open one: at a first start the
factory defaults of both sensors try once each, the first tick of the acquisition timer tries about
100 ms later, and from then on every 3000 ms; it calls nothing else."""

import time

from ocuvant_e2e import EndToEndTest, drive, main, wait_for

NO_CAMERA = {"present": 0}

FIRST_TICK_MS = 100
RETRY_MS = 3000
# Wine's timers and the 5 ms polling of the trace blur the times a little; a late or early tick by
# more than this is a fault.
RETRY_TOLERANCE_MS = 200
FIRST_TICK_RANGE_MS = (80, 500)
RETRIES_WATCHED = 3


class WaitingForCameraTest(EndToEndTest):
    def test_opens_are_retried_every_3000_ms_and_nothing_else_is_called(self):
        program = self.start_program(NO_CAMERA)
        # Defaults of both sensors (2 opens) + the first tick, then RETRIES_WATCHED retries.
        wanted = 3 + RETRIES_WATCHED
        limit_s = (FIRST_TICK_MS + RETRIES_WATCHED * RETRY_MS + 2000) / 1000.0
        wait_for(lambda: len(program.trace.calls("DuoOpen")) >= wanted, limit_s, "%d DuoOpen calls" % wanted)
        # The next retry is 3000 ms away: nothing may follow the last one this soon.
        time.sleep(0.5)
        opens = program.trace.calls("DuoOpen")
        stamps_ms = [(stamp - opens[0][0]) * 1000.0 for stamp, _ in opens]
        report = "DuoOpen at %s ms; trace in %s" % ([round(s) for s in stamps_ms], program.trace_path)
        print(report)

        self.assertTrue(all(call["status"] != 0 for _, call in opens), "an open succeeded: " + report)
        self.assertEqual(program.trace.calls(), opens, "only DuoOpen may be called: " + report)
        self.assertEqual(len(opens), wanted, report)

        # The two opens of the factory defaults come together, before the window shows.
        self.assertLess(stamps_ms[1], FIRST_TICK_RANGE_MS[0], report)
        first_tick = stamps_ms[2] - stamps_ms[1]
        self.assertGreaterEqual(first_tick, FIRST_TICK_RANGE_MS[0], report)
        self.assertLessEqual(first_tick, FIRST_TICK_RANGE_MS[1], report)
        for earlier, later in zip(stamps_ms[2:], stamps_ms[3:]):
            self.assertAlmostEqual(later - earlier, RETRY_MS, delta=RETRY_TOLERANCE_MS, msg=report)

        self.assertEqual(drive("title"), ["Ocuvant"])
        program.screenshot("still-waiting", "main", "window")
        self.assertTrue(program.running())


if __name__ == "__main__":
    main()
