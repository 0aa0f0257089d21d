#!/usr/bin/python3
"""Checks what a built Ocuvant.exe needs on a user's Windows machine, from its PE headers (objdump -p):
the right machine, a GUI program (subsystem 2), the nine camera library functions imported by name
from DUOCAPI.dll, and no MinGW runtime DLL. With --dll, also that our DUOCAPI.dll exports the nine
names undecorated, as the program imports them.

usage: check_binaries.py --objdump OBJDUMP --machine i386|x86-64 --exe Ocuvant.exe [--dll DUOCAPI.dll]
"""

import argparse
import re
import subprocess
import sys

CAMERA_FUNCTIONS = {
    "DuoOpen", "DuoClose", "DuoGetImage", "DuoGetIrisImage", "DuoDecompressMjpg", "DuoSaveJpgW",
    "DuoSaveBmpW", "DuoGetControlValue", "DuoSetControlValue",
}
MINGW_RUNTIME = re.compile(r"^(libstdc\+\+|libgcc|libwinpthread|libssp|libgomp|libatomic|libquadmath).*\.dll$",
                           re.IGNORECASE)


def headers(objdump, path):
    done = subprocess.run([objdump, "-p", path], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("%s -p %s failed: %s" % (objdump, path, done.stderr.strip()))
    return done.stdout


def file_format(text):
    match = re.search(r"file format (\S+)", text)
    return match.group(1) if match else None


def subsystem(text):
    match = re.search(r"^Subsystem\s+([0-9a-fA-F]+)", text, re.MULTILINE)
    return int(match.group(1), 16) if match else None


def imports(text):
    """{dll name: [imported names]} from the import tables."""
    found = {}
    current = None
    for line in text.splitlines():
        dll = re.match(r"\s*DLL Name: (\S+)", line)
        if dll:
            current = found.setdefault(dll.group(1), [])
            continue
        if current is None:
            continue
        entry = re.match(r"\s+[0-9a-fA-F]+\s+\d+\s+(\S+)\s*$", line)
        if entry:
            current.append(entry.group(1))
        elif not line.strip() or not line.startswith(("\t", " ")):
            current = None
    return found


def exports(text):
    """Names of the export name table."""
    names = []
    in_table = False
    for line in text.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_table = True
            continue
        if in_table:
            entry = re.match(r"\s+\[\s*\d+\]\s+(\S+)", line)
            if not entry:
                break
            names.append(entry.group(1))
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--machine", required=True, choices=["i386", "x86-64"])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll")
    options = parser.parse_args()

    results = []

    def check(name, ok, detail=""):
        results.append(ok)
        print("%s: %s%s" % ("PASS" if ok else "FAIL", name, "" if ok or not detail else " (" + detail + ")"))

    exe = headers(options.objdump, options.exe)
    fmt = file_format(exe)
    check("Ocuvant.exe is a pei-%s program" % options.machine, fmt == "pei-" + options.machine, str(fmt))
    check("Ocuvant.exe is a Windows GUI program (subsystem 2)", subsystem(exe) == 2, str(subsystem(exe)))
    table = imports(exe)
    camera = {dll: names for dll, names in table.items() if dll.lower() == "duocapi.dll"}
    check("Ocuvant.exe imports DUOCAPI.dll", len(camera) == 1, ", ".join(sorted(table)))
    imported = set(next(iter(camera.values()), []))
    check("the nine camera functions are imported by their plain names", imported == CAMERA_FUNCTIONS,
          "imported: " + ", ".join(sorted(imported)))
    runtime = sorted(dll for dll in table if MINGW_RUNTIME.match(dll))
    check("no MinGW runtime DLL is needed", not runtime, ", ".join(runtime))

    if options.dll:
        dll = headers(options.objdump, options.dll)
        fmt = file_format(dll)
        check("DUOCAPI.dll is a pei-%s library" % options.machine, fmt == "pei-" + options.machine, str(fmt))
        exported = set(exports(dll))
        check("DUOCAPI.dll exports the nine functions by their plain names", CAMERA_FUNCTIONS <= exported,
              "missing: " + ", ".join(sorted(CAMERA_FUNCTIONS - exported)))
        runtime = sorted(name for name in imports(dll) if MINGW_RUNTIME.match(name))
        check("DUOCAPI.dll needs no MinGW runtime DLL", not runtime, ", ".join(runtime))

    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
