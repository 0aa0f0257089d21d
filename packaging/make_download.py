#!/usr/bin/python3
"""Writes the Windows download of one build: a zip of Ocuvant.exe, DUOCAPI.dll and README.txt that is
the same byte for byte whenever the same commit is built. Every entry carries the commit's date (or
SOURCE_DATE_EPOCH, or 1980-01-01 outside a git checkout), fixed attributes and fixed compression, and
the entries come in a fixed order; the binaries are linked without time stamps.

README.txt is made from a template: "@VERSION@" becomes the version, lines that start with "[32] " or "[64] " are kept (without the
mark) only in the zip of that many bits; lines end with CR LF for Windows editors.

usage: make_download.py --version 1.2.3.4 --bits 32|64 --source TREE --readme TEMPLATE --out ZIP Ocuvant.exe DUOCAPI.dll
"""

import argparse
import os
import subprocess
import sys
import time
import zipfile

# The earliest time a zip entry can carry.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC
# Ordinary files as a Windows archiver writes them: no Unix mode bits.
ARCHIVE_ATTRIBUTE = 0x20


def source_date(tree):
    """Seconds since 1970 of the commit checked out in tree, SOURCE_DATE_EPOCH, or the zip epoch."""
    try:
        done = subprocess.run(["git", "-C", tree, "log", "-1", "--format=%ct"], capture_output=True,
                              text=True, timeout=30)
        if done.returncode == 0 and done.stdout.strip().isdigit():
            return max(int(done.stdout.strip()), ZIP_EPOCH)
    except (OSError, subprocess.TimeoutExpired):
        pass
    fixed = os.environ.get("SOURCE_DATE_EPOCH", "")
    if fixed.isdigit():
        return max(int(fixed), ZIP_EPOCH)
    return ZIP_EPOCH


def readme_text(template, version, bits):
    """The README for the zip of this many bits, with CR LF line ends."""
    own = "[%d] " % bits
    lines = []
    for line in template.replace("@VERSION@", version).splitlines():
        if line.startswith(own):
            lines.append(line[len(own):])
        elif not line.startswith(("[32] ", "[64] ")):
            lines.append(line)
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def write_zip(out, entries, seconds):
    """entries: [(name in the zip, bytes)], written in this order, each stamped with seconds (UTC)."""
    stamp = time.gmtime(seconds)[:6]
    scratch = out + ".new"
    with zipfile.ZipFile(scratch, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0
            info.external_attr = ARCHIVE_ATTRIBUTE
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)
    # A reader never sees half a zip.
    os.replace(scratch, out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--bits", type=int, choices=[32, 64], required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("program")
    parser.add_argument("library")
    options = parser.parse_args()

    with open(options.readme, encoding="utf-8") as handle:
        readme = readme_text(handle.read(), options.version, options.bits)
    entries = []
    for name, path in (("Ocuvant.exe", options.program), ("DUOCAPI.dll", options.library)):
        with open(path, "rb") as handle:
            entries.append((name, handle.read()))
    entries.append(("README.txt", readme))
    os.makedirs(os.path.dirname(os.path.abspath(options.out)), exist_ok=True)
    write_zip(options.out, entries, source_date(options.source))
    return 0


if __name__ == "__main__":
    sys.exit(main())
