"""MavroTest.app as the build lays it out and zips it, read back: its
Info.plist against the sources and the program, the icon against its
drawing, the zip's entries and modes, and the copies in dist/ with their
checksums. Nothing here runs on a Mac."""
import hashlib
import os
import plistlib
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

from macho_file import BUILD, PROGRAM, SOURCE, commands_of, mach_header, read_bytes

sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import make_icon  # noqa: E402

BUNDLE_DIR = os.path.join(BUILD, "bundle")
APP = os.path.join(BUNDLE_DIR, "MavroTest.app")
ZIP = os.path.join(BUNDLE_DIR, "MavroTest-macos-arm64.zip")
CONTENTS = os.path.join(APP, "Contents")

# What the bundle holds, with the modes its files must have.
FILES = {
    "MavroTest.app/Contents/Info.plist": 0o644,
    "MavroTest.app/Contents/MacOS/MavroTest": 0o755,
    "MavroTest.app/Contents/PkgInfo": 0o644,
    "MavroTest.app/Contents/Resources/MavroTest.icns": 0o644,
}
FOLDERS = ["MavroTest.app/", "MavroTest.app/Contents/", "MavroTest.app/Contents/MacOS/",
           "MavroTest.app/Contents/Resources/"]

# The small sizes and their @2x forms as well as the large ones, one drawing.
ICNS_ENTRIES = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64),
                (b"ic07", 128), (b"ic08", 256), (b"ic09", 512), (b"ic10", 1024),
                (b"ic11", 32), (b"ic12", 64), (b"ic13", 256), (b"ic14", 512)]


def source_text(*parts):
    with open(os.path.join(SOURCE, *parts), encoding="utf-8") as f:
        return f.read()


def identity(name):
    return re.search(r'\b%s = "([^"]*)";' % name, source_text("mac", "app_identity.h")).group(1)


def version_number(part):
    text = source_text("common", "product_version.h")
    return int(re.search(r"^#define PRODUCT_VERSION_%s (\d+)$" % part, text, re.M).group(1))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def png_pixels(png):
    """Width, height and RGBA rows of a PNG as make_icon writes them (8-bit
    RGBA, filter 0 on every row), checking every chunk's CRC."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks = 8, {}
    while at < len(png):
        (length,) = struct.unpack_from(">I", png, at)
        kind, data = png[at + 4:at + 8], png[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", png, at + 8 + length)
        assert crc == zlib.crc32(kind + data), kind
        chunks.setdefault(kind, b"")
        chunks[kind] += data
        at += 12 + length
    width, height, depth, colour, _, _, _ = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour) == (8, 6)
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 4 * width
    assert len(raw) == stride * height
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "filter of row %d" % y
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def icns_entries(data):
    assert data[:4] == b"icns"
    (total,) = struct.unpack_from(">I", data, 4)
    assert total == len(data)
    entries, at = [], 8
    while at < total:
        kind, (length,) = data[at:at + 4], struct.unpack_from(">I", data, at + 4)
        entries.append((kind, data[at + 8:at + length]))
        at += length
    assert at == total
    return entries


class InfoPlist(unittest.TestCase):
    def setUp(self):
        self.raw = read(os.path.join(CONTENTS, "Info.plist"))
        self.plist = plistlib.loads(self.raw)

    def test_xml_in_utf8(self):
        self.assertTrue(self.raw.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'))
        self.raw.decode("utf-8")
        self.assertIn(b'<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN"', self.raw)

    def test_every_value_has_its_source(self):
        app = identity("kAppName")
        version = "%d.%d.%d" % tuple(version_number(p) for p in ("MAJOR", "MINOR", "PATCH"))
        (build,) = commands_of("LC_BUILD_VERSION")
        self.assertEqual({
            "CFBundleDisplayName": app,
            "CFBundleExecutable": app,
            "CFBundleIconFile": app,
            "CFBundleIdentifier": identity("kBundleIdentifier"),
            "CFBundleInfoDictionaryVersion": "6.0",
            "CFBundleName": app,
            "CFBundlePackageType": "APPL",
            "CFBundleShortVersionString": version,
            "CFBundleVersion": version,
            "LSMinimumSystemVersion": build["minos"],
            "NSHighResolutionCapable": True,
            "NSHumanReadableCopyright": re.search(
                r'^#define PRODUCT_COPYRIGHT_TEXT "([^"]+)"$',
                source_text("common", "product_version.h"), re.M).group(1),
        }, self.plist)
        self.assertEqual(("macos", "11.0"), (build["platform"], build["minos"]))

    def test_the_program_agrees(self):
        # The executable the plist names is the arm64 program, executable by all.
        executable = os.path.join(CONTENTS, "MacOS", self.plist["CFBundleExecutable"])
        self.assertEqual(0o755, stat.S_IMODE(os.stat(executable).st_mode))
        header = mach_header(executable)
        self.assertEqual(("MH_MAGIC_64", "ARM64", "EXECUTE"),
                         (header["magic"], header["cputype"], header["filetype"]))
        self.assertTrue(read(executable) == read_bytes(), "the bundle's program differs")
        # The names and the version the program's messages use are the plist's.
        data = read_bytes()
        self.assertIn(b"\0" + self.plist["CFBundleName"].encode() + b"\0", data)
        major = self.plist["CFBundleShortVersionString"].split(".")[0]
        self.assertIn(b"\0" + major.encode() + b"\0", data)

    def test_windows_resources_use_the_same_version(self):
        for rc in ("service_launcher.rc", "gui_launcher.rc"):
            text = source_text("resources", rc)
            self.assertIn('#include "common/product_version.h"', text)
            self.assertIn("PRODUCTVERSION PRODUCT_VERSION_MAJOR,PRODUCT_VERSION_MINOR,"
                          "PRODUCT_VERSION_PATCH,0", text)
            self.assertIn('VALUE "ProductVersion", PRODUCT_VERSION_TEXT', text)
            self.assertNotRegex(text, r"\b%d\b" % version_number("MAJOR"), rc)

    def test_pkginfo(self):
        self.assertEqual(b"APPL????", read(os.path.join(CONTENTS, "PkgInfo")))


class Icon(unittest.TestCase):
    def setUp(self):
        self.data = read(os.path.join(CONTENTS, "Resources", "MavroTest.icns"))
        self.entries = icns_entries(self.data)

    def test_png_entries_of_every_size(self):
        self.assertEqual([kind for kind, _ in ICNS_ENTRIES], [kind for kind, _ in self.entries])
        for (kind, size), (_, png) in zip(ICNS_ENTRIES, self.entries):
            width, height, rows = png_pixels(png)
            self.assertEqual((size, size), (width, height), kind)
            # The launchers' drawing: corners clear, the middle of the arrow white.
            self.assertEqual(0, rows[0][0][3], kind)
            self.assertEqual((255, 255, 255, 255), rows[size // 2][size // 2], kind)

    def test_drawn_by_the_script(self):
        self.assertEqual(read(os.path.join(SOURCE, "resources", "macos", "MavroTest.icns")),
                         self.data)
        # The small entries are redrawn whole; the large ones at sample points.
        for (kind, size), (_, png) in zip(ICNS_ENTRIES, self.entries):
            if size <= 256:
                self.assertEqual(make_icon.png_entry(size, make_icon.image(size)), png, kind)
            else:
                _, _, rows = png_pixels(png)
                for y in range(0, size, size // 16):
                    for x in range(0, size, size // 16):
                        self.assertEqual(make_icon.pixel(x, y, size), rows[y][x], (kind, x, y))


class Zip(unittest.TestCase):
    def test_entries_modes_and_times(self):
        with zipfile.ZipFile(ZIP) as archive:
            infos = archive.infolist()
            names = [i.filename for i in infos]
            self.assertEqual(sorted(FOLDERS + list(FILES)), names)
            for info in infos:
                mode = info.external_attr >> 16
                self.assertEqual(3, info.create_system, info.filename)
                self.assertEqual((1980, 1, 1, 0, 0, 0), info.date_time, info.filename)
                if info.filename in FOLDERS:
                    self.assertEqual(stat.S_IFDIR | 0o755, mode, info.filename)
                else:
                    self.assertEqual(stat.S_IFREG | FILES[info.filename], mode, info.filename)
                    self.assertEqual(read(os.path.join(BUNDLE_DIR, info.filename)),
                                     archive.read(info), info.filename)

    def test_unzipped_program_stays_executable(self):
        folder = tempfile.mkdtemp(prefix="launcher-unzip-")
        self.addCleanup(shutil.rmtree, folder, True)
        subprocess.run(["unzip", "-q", ZIP, "-d", folder], check=True)
        for name, mode in FILES.items():
            self.assertEqual(mode, stat.S_IMODE(os.stat(os.path.join(folder, name)).st_mode),
                             name)


class SelfContained(unittest.TestCase):
    """The bundle with the maker's jar laid into Contents/app/."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="launcher-bundle-jar-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.jar = os.path.join(self.folder, "maker.jar")
        with zipfile.ZipFile(self.jar, "w") as jar:
            jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMain-Class: A\n")

    def make(self, *args):
        return subprocess.run([sys.executable, os.path.join(SOURCE, "scripts",
                                                            "make_app_bundle.py"), *args],
                              capture_output=True, text=True)

    def test_jar_inside_the_bundle_and_its_zip(self):
        out = os.path.join(self.folder, "out")
        r = self.make("--jar", self.jar, PROGRAM, out)
        self.assertEqual(0, r.returncode, r.stderr)
        inside = "MavroTest.app/Contents/app/MavroTest.jar"
        self.assertEqual(read(self.jar), read(os.path.join(out, inside)))
        self.assertEqual(0o644, stat.S_IMODE(os.stat(os.path.join(out, inside)).st_mode))
        # Nothing beside the app: the zip holds the app alone, the jar in it.
        with zipfile.ZipFile(os.path.join(out, "MavroTest-macos-arm64.zip")) as archive:
            names = archive.namelist()
            self.assertEqual(read(self.jar), archive.read(inside))
            self.assertEqual(stat.S_IFREG | 0o644, archive.getinfo(inside).external_attr >> 16)
        self.assertEqual(sorted(FOLDERS + list(FILES) +
                                ["MavroTest.app/Contents/app/", inside]), names)
        self.assertTrue(all(n.startswith("MavroTest.app/") for n in names))
        # The rest of the bundle is that of the build.
        for name in FILES:
            self.assertEqual(read(os.path.join(BUNDLE_DIR, name)), read(os.path.join(out, name)),
                             name)

    def test_refuses_what_is_no_jar(self):
        text = os.path.join(self.folder, "notes.txt")
        with open(text, "w") as f:
            f.write("not a jar\n")
        r = self.make("--jar", text, PROGRAM, os.path.join(self.folder, "out"))
        self.assertNotEqual(0, r.returncode)
        self.assertIn("is no jar", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "out")))


class Dist(unittest.TestCase):
    def test_dist_holds_the_bundle_and_every_checksum(self):
        dist = os.path.join(SOURCE, "dist")
        for name in list(FILES) + ["MavroTest-macos-arm64.zip"]:
            self.assertTrue(read(os.path.join(dist, name)) == read(os.path.join(BUNDLE_DIR, name)),
                            name)
        self.assertEqual(0o755, stat.S_IMODE(os.stat(
            os.path.join(dist, "MavroTest.app", "Contents", "MacOS", "MavroTest")).st_mode))
        with open(os.path.join(dist, "SHA256SUMS")) as f:
            sums = dict(reversed(line.split()) for line in f if line.strip())
        present = set()
        for root, _, files in os.walk(dist):
            present.update(os.path.relpath(os.path.join(root, f), dist) for f in files)
        self.assertEqual(present - {"SHA256SUMS"}, set(sums))
        for name, digest in sums.items():
            self.assertEqual(hashlib.sha256(read(os.path.join(dist, name))).hexdigest(), digest,
                             name)


if __name__ == "__main__":
    unittest.main()
