"""Shared helpers of the end-to-end tests.

Starts the real Ocuvant.exe under Wine in a fresh working folder, with the simulated camera's control
file and trace file in that folder (SIMCAM_CONTROL, SIMCAM_TRACE), drives it with ocudrive.exe, waits
for conditions with time limits, and keeps screenshots as PNG files in the artifacts folder
(build/<arch>/e2e-artifacts/<test>/) for people to look at.

The Wine session (Xvfb, prefix with a virtual desktop, persistent wineserver) is set up by
scripts/test.sh; CTest passes the paths of the program, the driver and the artifacts folder in the
environment (see CMakeLists.txt beside this file).

Standard library and PIL only; run with Debian's /usr/bin/python3.
"""

import os
import shutil
import subprocess
import sys
import threading
import time
import unittest

from PIL import Image

PROGRAM = os.environ.get("OCUVANT_EXE", "")
DRIVER = os.environ.get("OCUVANT_DRIVER", "")
ARTIFACTS = os.environ.get("OCUVANT_ARTIFACTS", "")
WINE = os.environ.get("OCUVANT_WINE") or shutil.which("wine") or "wine"

SETTINGS_KEY = r"HKCU\Software\Tessaly Zuvedar\Ocuvant"
# "AppVersion" as a save writes it: this text in a REG_SZ of exactly this many bytes.
VERSION_TEXT = "Version: 1.0.0.12"
VERSION_BYTES = 200

# ocudrive's exit codes.
DRIVER_FAILED = 1
DRIVER_TIMEOUT = 3

# How long the program may take to show its window under Wine.
START_LIMIT_S = 20.0


# The 32-bit build runs here emulated (qemu and the 32-bit Wine): everything takes several times
# longer, the simulated camera's first frame (it paints its scene) most of all. CTest gives the factor
# by which every time limit stretches there (tests/CMakeLists.txt); measurements against the camera's
# clock stay with the 64-bit build.
TIME_SCALE = float(os.environ.get("OCUVANT_TIME_SCALE") or 1)
EMULATED = TIME_SCALE > 1


def missing_environment():
    """What is missing to run the end-to-end tests, or None."""
    for name, value in (("OCUVANT_EXE", PROGRAM), ("OCUVANT_DRIVER", DRIVER),
                        ("OCUVANT_ARTIFACTS", ARTIFACTS)):
        if not value:
            return name + " is not set (run the tests through scripts/test.sh or ctest)"
    for path in (PROGRAM, DRIVER):
        if not os.path.isfile(path):
            return path + " does not exist"
    camera = os.path.join(os.path.dirname(PROGRAM), "DUOCAPI.dll")
    if not os.path.isfile(camera):
        return camera + " (the simulated camera) does not exist"
    for name in ("DISPLAY", "WINEPREFIX"):
        if not os.environ.get(name):
            return name + " is not set (scripts/test.sh starts Xvfb and the Wine session)"
    return None


def windows_path(path):
    """The Wine path of a Unix path (drive Z: is the Unix root in every prefix)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*args, timeout=30):
    """Runs a Windows program of the prefix (reg, ...) and returns the finished process."""
    return subprocess.run([WINE, *args], capture_output=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def forget_settings():
    """Deletes the program's registry key, so that the next start is a first start."""
    wine("reg", "delete", SETTINGS_KEY, "/f")
    if wine("reg", "query", SETTINGS_KEY).returncode == 0:
        raise AssertionError("the settings key cannot be deleted: " + SETTINGS_KEY)


def stored_values():
    """{name: (type, data text)} of the values under the program's registry key, as `reg query` lists
    them, or None when there is no key."""
    done = wine("reg", "query", SETTINGS_KEY)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        parts = line.split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2].strip() if len(parts) > 2 else "")
    return values


def stored_number(values, name):
    """A REG_DWORD of stored_values() as a number; fails for any other type."""
    kind, text = values[name]
    if kind != "REG_DWORD":
        raise AssertionError("%s is %s, not REG_DWORD" % (name, kind))
    return int(text, 0)


class DriverError(AssertionError):
    def __init__(self, args, returncode, stderr):
        super().__init__("ocudrive %s failed (exit %d): %s" % (" ".join(args), returncode, stderr.strip()))
        self.returncode = returncode


# Commands that only look, or wait: running one again changes nothing in the program.
LOOKING_COMMANDS = {
    "wait", "wait-gone", "pid", "title", "menu", "popup", "status", "rect", "window-rect", "windows",
    "screenshot", "dialog", "dialog-gone", "controls", "text", "enabled", "checked", "trackbar",
    "trackbar-range", "combo", "combo-items", "texts", "caption-button",
}


def drive(*args, timeout_ms=10000):
    """Runs one ocudrive command; returns its output lines. Raises DriverError when it fails.

    ocudrive says why whenever it fails. Now and then, in a run of the whole suite, it has ended with
    exit code 1 and said nothing, right after the program was started: Wine had not got it running
    (Wine's own error messages are switched off), so it did nothing. Any command that ends like that,
    one that acts on the program too, is run once more."""
    args = [str(a) for a in args]
    timeout_ms = int(timeout_ms * TIME_SCALE)
    looking = bool(args) and args[0] in LOOKING_COMMANDS
    tries = 2
    # Emulated, the program's window thread is busy for many seconds at a time while the library
    # paints its scene for the first frame, and a window that long without messages counts as hung:
    # there a looking command is asked again for two minutes, or its time limit if that is longer.
    busy_until = time.monotonic() + max(timeout_ms / 1000.0, 120.0) if EMULATED and looking else 0
    attempt = 0
    while True:
        done = subprocess.run([WINE, DRIVER, "-t", str(timeout_ms), *args], capture_output=True,
                              timeout=timeout_ms / 1000.0 + 30, stdin=subprocess.DEVNULL)
        stderr = done.stderr.decode("utf-8", "replace")
        if done.returncode == 0:
            return done.stdout.decode("utf-8", "replace").splitlines()
        attempt += 1
        if done.returncode == DRIVER_FAILED and time.monotonic() < busy_until:
            time.sleep(0.5)
            continue
        # Silent, it was not run at all; of a command that acts, only with exit code 1 is that sure.
        if "ocudrive:" in stderr or attempt >= tries or (not looking and done.returncode != DRIVER_FAILED):
            break
        print("ocudrive %s ended with exit code %d without a word; running it again"
              % (" ".join(args), done.returncode), file=sys.stderr)
    raise DriverError(args, done.returncode, stderr)


def wait_for(condition, timeout_s, what, interval_s=0.1):
    """Calls condition() until it returns something true, which is returned; fails after timeout_s."""
    timeout_s *= TIME_SCALE
    deadline = time.monotonic() + timeout_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout_s, what))
        time.sleep(interval_s)


def parse_trace_line(line):
    """'DuoGetControlValue id=143 width=2 -> 0 value=1' as
    {'function': 'DuoGetControlValue', 'args': {'id': '143', 'width': '2'}, 'status': 0,
     'results': {'value': '1'}}; None for a line of another form."""
    call, arrow, answer = line.partition(" -> ")
    if not arrow:
        return None
    words = call.split()
    answer_words = answer.split()
    if not words or not answer_words:
        return None
    try:
        status = int(answer_words[0])
    except ValueError:
        return None

    def pairs(items):
        found = {}
        for item in items:
            key, equals, value = item.partition("=")
            if equals:
                found[key] = value
        return found

    return {"function": words[0], "args": pairs(words[1:]), "status": status,
            "results": pairs(answer_words[1:])}


class TraceWatcher:
    """Follows the trace file from a thread and stamps each line with the time it appeared, so that
    tests can check the spacing of calls (the library writes and flushes one line per call)."""

    def __init__(self, path, interval_s=0.005):
        self.path = path
        self.interval_s = interval_s
        self.lines = []  # (monotonic seconds, text)
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._follow, daemon=True)
        self._thread.start()

    def _follow(self):
        offset = 0
        pending = b""
        while not self._stop.is_set():
            try:
                with open(self.path, "rb") as trace:
                    trace.seek(offset)
                    data = trace.read()
            except FileNotFoundError:
                data = b""
            if data:
                now = time.monotonic()
                offset += len(data)
                pending += data
                *complete, pending = pending.split(b"\n")
                with self._lock:
                    for raw in complete:
                        self.lines.append((now, raw.decode("utf-8", "replace").rstrip("\r")))
            self._stop.wait(self.interval_s)

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def calls(self, function=None):
        """[(time, parsed line)] of the calls seen so far, of one function when given."""
        found = []
        for stamp, line in self.snapshot():
            parsed = parse_trace_line(line)
            if parsed and (function is None or parsed["function"] == function):
                found.append((stamp, parsed))
        return found

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=5)


class Program:
    """One run of Ocuvant.exe in its own working folder under the artifacts folder of a test."""

    def __init__(self, folder, control=None):
        self.folder = folder
        self.work = os.path.join(folder, "work")
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.control_path = os.path.join(self.work, "simcam-control.txt")
        self.trace_path = os.path.join(self.work, "simcam-trace.txt")
        self.output_path = os.path.join(folder, "program-output.txt")
        self.process = None
        self.trace = None
        self.started_at = None
        self.shots = 0
        if control is not None:
            self.write_control(control)

    def write_control(self, keys):
        """Replaces the control file with these key=value lines. The file is written beside and
        renamed into place, so the library never reads half of it."""
        text = "".join("%s=%s\n" % (key, value) for key, value in keys.items())
        scratch = self.control_path + ".new"
        with open(scratch, "w", encoding="ascii") as control:
            control.write(text)
        os.replace(scratch, self.control_path)

    def read_trace(self):
        """Every call in the trace file as parsed lines (see parse_trace_line), read at once."""
        try:
            with open(self.trace_path, "rb") as trace:
                lines = trace.read().decode("utf-8", "replace").splitlines()
        except FileNotFoundError:
            return []
        return [parsed for parsed in map(parse_trace_line, lines) if parsed]

    def start(self):
        # A window of an earlier run would be found instead of this one.
        drive("wait-gone", timeout_ms=10000)
        env = dict(os.environ)
        env["SIMCAM_CONTROL"] = windows_path(self.control_path)
        env["SIMCAM_TRACE"] = windows_path(self.trace_path)
        self.trace = TraceWatcher(self.trace_path)
        with open(self.output_path, "wb") as output:
            self.started_at = time.monotonic()
            self.process = subprocess.Popen([WINE, PROGRAM], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                            stdout=output, stderr=subprocess.STDOUT)
        try:
            drive("wait", timeout_ms=int(START_LIMIT_S * 1000))
        except DriverError:
            raise AssertionError("the main window did not appear within %.0f s (exit code %s)"
                                 % (START_LIMIT_S * TIME_SCALE, self.process.poll()))
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout_s=15.0):
        """The program's exit code; fails when it is still running after timeout_s."""
        timeout_s *= TIME_SCALE
        try:
            return self.process.wait(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %.0f s" % timeout_s)

    def stop(self):
        """Ends the program if it still runs (without letting it save anything) and stops following
        the trace. Safe to call more than once."""
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                pass
        if self.trace is not None:
            self.trace.stop()
        try:
            drive("wait-gone", timeout_ms=10000)
        except DriverError:
            pass

    def screenshot(self, name, target="main", area="window"):
        """Saves a screenshot of main, view or dialog:CAPTION as <folder>/<nn>-<name>.png and returns
        (path, PIL image)."""
        self.shots += 1
        base = os.path.join(self.folder, "%02d-%s" % (self.shots, name))
        drive("screenshot", target, windows_path(base + ".bmp"), area)
        with Image.open(base + ".bmp") as bitmap:
            image = bitmap.convert("RGB")
        image.save(base + ".png")
        os.remove(base + ".bmp")
        return base + ".png", image


def artifacts_folder(test_id):
    """A fresh folder for one test's files: working folder, trace, screenshots."""
    folder = os.path.join(ARTIFACTS, test_id)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


class EndToEndTest(unittest.TestCase):
    """Base of the end-to-end test cases: a first start (no stored settings) for every test, and the
    program always ended at the end of the test, whatever happened."""

    def setUp(self):
        problem = missing_environment()
        if problem:
            self.fail(problem)
        forget_settings()
        module = sys.modules[type(self).__module__]
        name = os.path.splitext(os.path.basename(module.__file__))[0]
        self.folder = artifacts_folder("%s.%s.%s" % (name, type(self).__name__, self._testMethodName))

    def start_program(self, control=None):
        """Starts Ocuvant with these control file keys and waits for its window. A second start in
        the same test gets a folder of its own (run-2, ...)."""
        self.runs = getattr(self, "runs", 0) + 1
        folder = self.folder if self.runs == 1 else os.path.join(self.folder, "run-%d" % self.runs)
        program = Program(folder, control)
        self.addCleanup(program.stop)
        return program.start()


def main():
    unittest.main(verbosity=2)
