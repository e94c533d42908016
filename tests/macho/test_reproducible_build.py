"""A second build of a copy of the sources, in other folders, gives the same
bytes: no build path, no random UUID, and so the same ad-hoc signature; and
the same app bundle and zip around it."""
import os
import shutil
import subprocess
import tempfile
import unittest

from macho_file import BUILD, PROGRAM, SOURCE


class ReproducibleBuild(unittest.TestCase):
    def test_second_build_is_byte_identical(self):
        folder = tempfile.mkdtemp(prefix="launcher-second-macos-build-")
        self.addCleanup(shutil.rmtree, folder, True)
        source, build = os.path.join(folder, "source"), os.path.join(folder, "build")
        shutil.copytree(SOURCE, source,
                        ignore=shutil.ignore_patterns(".git", "build", "dist", "__pycache__"))
        # The copy uses the installed toolchain; it finds it in its own build/tools.
        os.makedirs(os.path.join(source, "build"))
        os.symlink(os.path.join(SOURCE, "build", "tools"), os.path.join(source, "build", "tools"))
        subprocess.run(["cmake", "-S", source, "-B", build,
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake", "zig-macos.cmake"),
                        "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j", "8", "--target", "mac_bundle"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(PROGRAM, "rb") as first, open(os.path.join(build, "bin", "mac_launcher"),
                                                "rb") as second:
            self.assertTrue(first.read() == second.read(), "mac_launcher differs")
        for name in ("MavroTest-macos-arm64.zip", "MavroTest.app/Contents/Info.plist",
                     "MavroTest.app/Contents/MacOS/MavroTest", "MavroTest.app/Contents/PkgInfo",
                     "MavroTest.app/Contents/Resources/MavroTest.icns"):
            with open(os.path.join(BUILD, "bundle", name), "rb") as first, \
                    open(os.path.join(build, "bundle", name), "rb") as second:
                self.assertTrue(first.read() == second.read(), name + " differs")


if __name__ == "__main__":
    unittest.main()
