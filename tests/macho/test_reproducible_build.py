"""A second build of the same sources in another folder gives the same bytes:
no build path, no random UUID, and so the same ad-hoc signature."""
import os
import shutil
import subprocess
import tempfile
import unittest

from macho_file import PROGRAM, SOURCE


class ReproducibleBuild(unittest.TestCase):
    def test_second_build_is_byte_identical(self):
        build = tempfile.mkdtemp(prefix="launcher-second-macos-build-")
        self.addCleanup(shutil.rmtree, build, True)
        subprocess.run(["cmake", "-S", SOURCE, "-B", build,
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE, "cmake", "zig-macos.cmake"),
                        "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j", "8", "--target", "mac_launcher"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(PROGRAM, "rb") as first, open(os.path.join(build, "bin", "mac_launcher"),
                                                "rb") as second:
            self.assertTrue(first.read() == second.read(), "mac_launcher differs")


if __name__ == "__main__":
    unittest.main()
