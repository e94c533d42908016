"""Two builds of the same sources in different folders give the same bytes."""
import os
import shutil
import subprocess
import tempfile
import unittest

from wine_run import BIN, SOURCE


class ReproducibleBuild(unittest.TestCase):
    def test_second_build_is_byte_identical(self):
        build = tempfile.mkdtemp(prefix="launcher-second-build-")
        self.addCleanup(shutil.rmtree, build, True)
        subprocess.run(["cmake", "-S", SOURCE, "-B", build,
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE, "cmake", "mingw-w64.cmake"),
                        "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target",
                        "service_launcher", "gui_launcher"], check=True, stdout=subprocess.DEVNULL)
        for name in ("service_launcher.exe", "gui_launcher.exe"):
            with self.subTest(program=name):
                with open(os.path.join(BIN, name), "rb") as first, \
                        open(os.path.join(build, "bin", name), "rb") as second:
                    self.assertTrue(first.read() == second.read(), name + " differs")


if __name__ == "__main__":
    unittest.main()
