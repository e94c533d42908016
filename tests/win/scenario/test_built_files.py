"""What the build puts into the two programs: subsystem, imports, manifest,
icon and version resources, no time stamps, and dist/ with its checksums."""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from pe_file import (RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION, PeFile, ico_images,
                     icon_group, version_info)
from wine_run import BIN, SOURCE

PROGRAMS = {
    "service_launcher.exe": {
        "subsystem": 3,  # console
        "description": "MavroMFT launcher", "product": "MavroMFT",
        "file_version": (27, 1, 0, 0),
    },
    "gui_launcher.exe": {
        "subsystem": 2,  # GUI
        "description": "MavroTest launcher", "product": "MavroTest",
        "file_version": (27, 0, 1, 0),
    },
}

# Windows' own libraries only: everything else is linked in.
SYSTEM_DLLS = {"kernel32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "user32.dll",
               "gdi32.dll", "winhttp.dll", "bcrypt.dll", "msvcrt.dll", "crypt32.dll"}

# What a program may take on disk: 300 KiB.
MAX_PROGRAM_NBYTES = 300 * 1024

ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
LONG_PATHS = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}longPathAware"


class BuiltFiles(unittest.TestCase):
    def each(self):
        for name, expected in PROGRAMS.items():
            with self.subTest(program=name):
                yield PeFile(os.path.join(BIN, name)), expected

    def test_subsystem_and_imports(self):
        for pe, expected in self.each():
            self.assertEqual(0x8664, pe.machine)
            self.assertEqual(expected["subsystem"], pe.subsystem)
            dlls = {name.lower() for name in pe.imported_dlls()}
            self.assertTrue(dlls, "no imports found")
            self.assertLessEqual(dlls, SYSTEM_DLLS)

    def test_within_the_size_limit(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                self.assertLessEqual(os.path.getsize(os.path.join(BIN, name)), MAX_PROGRAM_NBYTES)

    def test_no_string_code_of_the_runtime(self):
        # The programs keep their texts in fixed buffers. One call of a
        # std::string function, or of a string_view member with a range check,
        # links libstdc++'s string and exception code, whose messages name
        # basic_string (basic_string::_M_create, basic_string_view::substr).
        for name in PROGRAMS:
            with self.subTest(program=name):
                with open(os.path.join(BIN, name), "rb") as f:
                    self.assertNotIn(b"basic_string", f.read())

    def test_no_time_stamps(self):
        for pe, _ in self.each():
            self.assertEqual(0, pe.timestamp)
            _, stamps = pe.resources()
            self.assertEqual({0}, set(stamps))
            # No debug directory, whose entries would carry a time stamp.
            self.assertEqual((0, 0), pe.directories[6])

    def test_manifest(self):
        for pe, _ in self.each():
            root = ET.fromstring(pe.resource(RT_MANIFEST, 1))
            levels = root.findall(".//%srequestedExecutionLevel" % ASM_V3)
            self.assertEqual(["asInvoker"], [level.get("level") for level in levels])
            self.assertEqual("false", levels[0].get("uiAccess"))
            systems = root.findall(".//%ssupportedOS" % COMPATIBILITY)
            self.assertIn(WINDOWS_10, [system.get("Id").lower() for system in systems])
            self.assertEqual(["true"], [e.text.strip() for e in root.iter(LONG_PATHS)])

    def test_one_icon_group_with_the_drawn_icon(self):
        with open(os.path.join(SOURCE, "resources", "launcher.ico"), "rb") as f:
            images = ico_images(f.read())
        self.assertEqual([16, 32, 48, 256], [width for width, _, _, _ in images])
        for pe, _ in self.each():
            groups = [key for key in pe.resources()[0] if key[0] == RT_GROUP_ICON]
            self.assertEqual([1], [key[1] for key in groups])
            entries = icon_group(pe.resource(RT_GROUP_ICON, 1))
            self.assertEqual(len(images), len(entries))
            for (width, height, bits, image), (g_width, g_height, g_bits, size, ident) in zip(
                    images, entries):
                self.assertEqual((width, height, bits, len(image)), (g_width, g_height, g_bits,
                                                                     size))
                self.assertEqual(image, pe.resource(RT_ICON, ident))

    def test_icon_script_draws_the_committed_icon(self):
        with tempfile.TemporaryDirectory() as folder:
            drawn = os.path.join(folder, "launcher.ico")
            subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "make_icon.py"), drawn],
                           check=True)
            with open(drawn, "rb") as f, open(os.path.join(SOURCE, "resources", "launcher.ico"),
                                              "rb") as committed:
                self.assertTrue(f.read() == committed.read())

    def test_version_resource(self):
        for pe, expected in self.each():
            fixed, strings, translations = version_info(pe.resource(RT_VERSION, 1))
            self.assertEqual(expected["file_version"], fixed["file"])
            self.assertEqual((27, 0, 0, 0), fixed["product"])
            self.assertEqual({
                ("040904B0", "FileDescription"): expected["description"],
                ("040904B0", "ProductName"): expected["product"],
                ("040904B0", "FileVersion"): "1.0",
                ("040904B0", "ProductVersion"): "27",
            }, strings)
            self.assertEqual([(0x409, 1200)], translations)

    def test_dist_holds_the_programs_and_their_checksums(self):
        dist = os.path.join(SOURCE, "dist")
        with open(os.path.join(dist, "SHA256SUMS")) as f:
            sums = dict(reversed(line.split()) for line in f if line.strip())
        # The macOS build adds its program, app bundle and zip to the same
        # list once it has run.
        macos = {"mac_launcher", "MavroTest-macos-arm64.zip", "MavroTest.app/Contents/Info.plist",
                 "MavroTest.app/Contents/MacOS/MavroTest", "MavroTest.app/Contents/PkgInfo",
                 "MavroTest.app/Contents/Resources/MavroTest.icns"}
        self.assertLessEqual(set(PROGRAMS), set(sums))
        self.assertLessEqual(set(sums), set(PROGRAMS) | macos)
        for name in PROGRAMS:
            with open(os.path.join(dist, name), "rb") as f:
                delivered = f.read()
            with open(os.path.join(BIN, name), "rb") as f:
                self.assertEqual(f.read(), delivered, name)
            self.assertEqual(hashlib.sha256(delivered).hexdigest(), sums[name])


if __name__ == "__main__":
    unittest.main()
