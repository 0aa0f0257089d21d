#!/usr/bin/python3
"""Checks a Windows download (dist/Ocuvant-<version>-win32.zip or -win64.zip) without running it: the
zip holds exactly Ocuvant.exe, DUOCAPI.dll and README.txt; both binaries are PE files of the given
machine (PE32 for i386, PE32+ for x86-64), a GUI program and a DLL, without link time stamps; the
program imports only Windows system DLLs and the nine camera functions by name from DUOCAPI.dll;
the library exports exactly those nine; both carry a version resource with the version of the zip's
name, and the program's copyright line is the one of its string table; the program's manifest asks
for common controls 6, system DPI awareness and lists the supported Windows versions; the README is
the one for this zip; and zipping the same files again gives the same bytes.

usage: check_download.py --objdump OBJDUMP --machine i386|x86-64 --source TREE ZIP
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_binaries import CAMERA_FUNCTIONS, exports, headers, imports  # noqa: E402

ENTRIES = ["Ocuvant.exe", "DUOCAPI.dll", "README.txt"]
# What a Windows installation has: the program and the library may import from nothing else (the C
# runtime msvcrt.dll ships with every Windows since 2000).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "shell32.dll", "advapi32.dll",
               "msvcrt.dll"}
MACHINES = {"i386": (0x14C, 0x10B), "x86-64": (0x8664, 0x20B)}
RT_STRING, RT_VERSION, RT_MANIFEST = 6, 16, 24
IDS_COPYRIGHT = 133
DLL_FLAG = 0x2000
VFT_APP, VFT_DLL = 1, 2
COMMON_CONTROLS = ("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df")
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
DPI_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
DPI_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


class BadImage(Exception):
    pass


class PeImage:
    """The parts of a PE file this check reads: machine, optional-header magic, time stamp,
    characteristics, subsystem, and the resource tree."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise BadImage("no MZ header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise BadImage("no PE signature")
        self.machine, sections, self.timestamp, _, _, optional_size, self.characteristics = \
            struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = self.u16(optional)
        self.subsystem = self.u16(optional + 68)
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            _, virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * index)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset, raw_size))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset(self, rva):
        for start, size, raw_offset, raw_size in self.sections:
            if start <= rva < start + size and rva - start < raw_size:
                return raw_offset + rva - start
        raise BadImage("address %#x is in no section" % rva)

    def resources(self):
        """{(type, name): data} of every resource (first language), names as numbers or strings."""
        found = {}
        if not self.resource_rva:
            return found
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for index in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * index)
                if name & 0x80000000:
                    at = base + (name & 0x7FFFFFFF)
                    length = self.u16(at)
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        for kind, kinds in entries(0):
            for name, names in entries(kinds & 0x7FFFFFFF):
                for _, leaf in entries(names & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(rva)
                    found.setdefault((kind, name), self.data[start:start + size])
                    break
        return found


def string_resource(resources, number):
    """Text of string number of the string table, or None."""
    block = resources.get((RT_STRING, number // 16 + 1))
    if block is None:
        return None
    at = 0
    for index in range(16):
        length = struct.unpack_from("<H", block, at)[0]
        text = block[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        if index == number % 16:
            return text
        at += 2 + 2 * length
    return None


def version_info(block):
    """(fixed file version, fixed product version, file type, {string name: text}) of a version
    resource (VS_VERSIONINFO with VS_FIXEDFILEINFO and one StringFileInfo table)."""

    def node(at):
        length, value_length, is_text = struct.unpack_from("<HHH", block, at)
        end = block.index(b"\0\0", at + 6)
        while (end - (at + 6)) % 2:
            end = block.index(b"\0\0", end + 1)
        key = block[at + 6:end].decode("utf-16-le")
        value_at = (end + 2 + 3) & ~3
        return length, value_length, is_text, key, value_at

    def children(start, end):
        at = (start + 3) & ~3
        while at < end:
            length = struct.unpack_from("<H", block, at)[0]
            if length == 0:
                break
            yield at
            at = (at + length + 3) & ~3

    length, value_length, _, key, value_at = node(0)
    if key != "VS_VERSION_INFO" or value_length != 52:
        raise BadImage("not a version resource: %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls, _, _, _, file_type = \
        struct.unpack_from("<10I", block, value_at)
    if signature != 0xFEEF04BD:
        raise BadImage("no fixed file information")

    def numbers(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child in children(value_at + value_length, length):
        child_length, _, _, child_key, child_value = node(child)
        if child_key != "StringFileInfo":
            continue
        for table in children(child_value, child + child_length):
            table_length, _, _, _, table_value = node(table)
            for entry in children(table_value, table + table_length):
                _, text_length, _, name, text_at = node(entry)
                strings[name] = block[text_at:text_at + 2 * text_length].decode("utf-16-le").rstrip("\0")
    return numbers(file_ms, file_ls), numbers(product_ms, product_ls), file_type, strings


def manifest_facts(text):
    """What the manifest asks for: {'common_controls': (name, version, token) or None,
    'dpi_aware': text, 'dpi_awareness': text, 'supported_os': set of ids}."""
    root = ElementTree.fromstring(text)
    facts = {"common_controls": None, "dpi_aware": None, "dpi_awareness": None, "supported_os": set()}
    for identity in root.iter(ASM_V1 + "assemblyIdentity"):
        if identity.get("name") == COMMON_CONTROLS[0]:
            facts["common_controls"] = (identity.get("name"), identity.get("version"),
                                        identity.get("publicKeyToken"))
    for element in root.iter(DPI_2005 + "dpiAware"):
        facts["dpi_aware"] = (element.text or "").strip()
    for element in root.iter(DPI_2016 + "dpiAwareness"):
        facts["dpi_awareness"] = (element.text or "").strip()
    for element in root.iter(COMPATIBILITY + "supportedOS"):
        facts["supported_os"].add(element.get("Id"))
    return facts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--machine", required=True, choices=sorted(MACHINES))
    parser.add_argument("--source", required=True, help="the source tree the zip was built from")
    parser.add_argument("zip")
    options = parser.parse_args()

    results = []

    def check(name, ok, detail=""):
        results.append(bool(ok))
        print("%s: %s%s" % ("PASS" if ok else "FAIL", name, "" if ok or not detail else " (" + str(detail) + ")"))
        return ok

    match = re.search(r"Ocuvant-(\d+\.\d+\.\d+\.\d+)-win(32|64)\.zip$", options.zip)
    if not check("the zip's name says version and bits", match, os.path.basename(options.zip)):
        return 1
    version, bits = match.group(1), int(match.group(2))
    check("the zip's bits go with the machine", (bits == 64) == (options.machine == "x86-64"))

    with zipfile.ZipFile(options.zip) as archive, tempfile.TemporaryDirectory() as folder:
        infos = archive.infolist()
        check("the zip holds exactly %s" % ", ".join(ENTRIES), [i.filename for i in infos] == ENTRIES,
              [i.filename for i in infos])
        check("every entry reads back whole", archive.testzip() is None)
        check("every entry carries the same date", len({i.date_time for i in infos}) == 1,
              sorted({i.date_time for i in infos}))
        archive.extractall(folder)
        paths = {name: os.path.join(folder, name) for name in ENTRIES}
        if not all(os.path.isfile(path) for path in paths.values()):
            check("all three files unpacked", False)
            return 1

        images = {}
        for name in ENTRIES[:2]:
            with open(paths[name], "rb") as handle:
                try:
                    images[name] = PeImage(handle.read())
                except (BadImage, struct.error, ValueError) as problem:
                    check("%s is a PE file" % name, False, problem)
                    return 1
        machine, magic = MACHINES[options.machine]
        program, library = images["Ocuvant.exe"], images["DUOCAPI.dll"]
        for name, image in images.items():
            check("%s is %s for %s" % (name, "PE32" if magic == 0x10B else "PE32+", options.machine),
                  (image.machine, image.magic) == (machine, magic), "%#x %#x" % (image.machine, image.magic))
            check("%s carries no link time" % name, image.timestamp == 0, image.timestamp)
        # Nothing of where the build ran: the same commit built in another folder gives the same bytes.
        build_folder = os.path.dirname(os.path.dirname(os.path.abspath(options.zip)))
        for name, image in images.items():
            places = [place for folder in (os.path.abspath(options.source), build_folder)
                      for place in (folder, re.sub(r"[^A-Za-z0-9]", "_", folder))
                      if place.encode() in image.data or place.encode("utf-16-le") in image.data]
            check("%s names neither the source nor the build folder" % name, not places, places)
        check("Ocuvant.exe is a Windows GUI program (subsystem 2), not a DLL",
              program.subsystem == 2 and not program.characteristics & DLL_FLAG,
              "subsystem %d, characteristics %#x" % (program.subsystem, program.characteristics))
        check("DUOCAPI.dll is a DLL", library.characteristics & DLL_FLAG, "%#x" % library.characteristics)

        program_imports = imports(headers(options.objdump, paths["Ocuvant.exe"]))
        others = sorted(dll for dll in program_imports
                        if dll.lower() not in SYSTEM_DLLS and dll.lower() != "duocapi.dll")
        check("Ocuvant.exe imports only Windows system DLLs and DUOCAPI.dll", not others, others)
        camera = [names for dll, names in program_imports.items() if dll.lower() == "duocapi.dll"]
        check("Ocuvant.exe imports the nine camera functions by name",
              len(camera) == 1 and sorted(camera[0]) == sorted(CAMERA_FUNCTIONS), camera)
        library_headers = headers(options.objdump, paths["DUOCAPI.dll"])
        others = sorted(dll for dll in imports(library_headers) if dll.lower() not in SYSTEM_DLLS)
        check("DUOCAPI.dll imports only Windows system DLLs", not others, others)
        exported = exports(library_headers)
        check("DUOCAPI.dll exports exactly the nine camera functions", sorted(exported) == sorted(CAMERA_FUNCTIONS),
              exported)

        program_resources = program.resources()
        copyright_line = string_resource(program_resources, IDS_COPYRIGHT)
        for name, image, kind, description in (("Ocuvant.exe", program, VFT_APP, "Ocuvant"),
                                               ("DUOCAPI.dll", library, VFT_DLL, "simulated")):
            block = image.resources().get((RT_VERSION, 1))
            if not check("%s has a version resource" % name, block is not None):
                continue
            try:
                file_version, product_version, file_type, strings = version_info(block)
            except (BadImage, struct.error, ValueError, UnicodeDecodeError) as problem:
                check("%s's version resource reads" % name, False, problem)
                continue
            check("%s: file and product version %s" % (name, version),
                  (file_version, product_version) == (version, version), (file_version, product_version))
            check("%s: file type %s" % (name, "application" if kind == VFT_APP else "DLL"), file_type == kind,
                  file_type)
            expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "Ocuvant",
                        "OriginalFilename": name, "LegalCopyright": copyright_line}
            check("%s: version texts" % name, all(strings.get(k) == v for k, v in expected.items()), strings)
            check("%s: description" % name, description in strings.get("FileDescription", ""),
                  strings.get("FileDescription"))
        check("the copyright line of the string table is there", copyright_line and copyright_line.startswith(
            "Copyright"), copyright_line)
        check("the string table's version text is the zip's",
              string_resource(program_resources, 105) == "Version: " + version,
              string_resource(program_resources, 105))

        manifest = program_resources.get((RT_MANIFEST, 1))
        if check("Ocuvant.exe has its manifest (resource 1)", manifest is not None):
            try:
                facts = manifest_facts(manifest)
            except ElementTree.ParseError as problem:
                check("the manifest is XML", False, problem)
            else:
                check("the manifest asks for common controls 6", facts["common_controls"] == COMMON_CONTROLS,
                      facts["common_controls"])
                check("the manifest declares system DPI awareness",
                      facts["dpi_aware"] == "true" and facts["dpi_awareness"] == "system",
                      (facts["dpi_aware"], facts["dpi_awareness"]))
                check("the manifest lists Windows 7 to 11 as supported",
                      facts["supported_os"] == set(SUPPORTED_OS), facts["supported_os"])
        check("DUOCAPI.dll has no manifest of its own",
              not any(kind == RT_MANIFEST for kind, _ in library.resources()))

        with open(paths["README.txt"], "rb") as handle:
            readme = handle.read().decode("utf-8")
        check("README.txt has Windows line ends", "\n" not in readme.replace("\r\n", ""))
        check("README.txt names the version and no template marks are left",
              ("Ocuvant " + version) in readme and "@VERSION@" not in readme
              and not re.search(r"^\[(32|64)\] ", readme, re.MULTILINE))
        own = "This is the %d-bit download" % bits
        check("README.txt is the one of the %d-bit download" % bits, own in readme, own)

        again = os.path.join(folder, "again.zip")
        done = subprocess.run([sys.executable, os.path.join(options.source, "packaging", "make_download.py"),
                               "--version", version, "--bits", str(bits), "--source", options.source,
                               "--readme", os.path.join(options.source, "packaging", "README.txt"),
                               "--out", again, paths["Ocuvant.exe"], paths["DUOCAPI.dll"]],
                              capture_output=True, text=True)
        same = False
        if done.returncode == 0:
            with open(again, "rb") as first, open(options.zip, "rb") as second:
                same = first.read() == second.read()
        check("zipping the same files again gives the same bytes", same, done.stderr.strip())

    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
