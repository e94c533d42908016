"""A signed archive with two entries that only differ in the case of letters:
the installation is refused and nothing is left, whether the reader sees the
pair (ASCII letters) or only the file system does (é/É, α/Α, д/Д), so that no
entry silently replaces another."""
import os
import re
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, TOP, InstallCase, make_zip  # noqa: E402


class CaseNames(InstallCase):

    def serve_with(self, first, second):
        path = os.path.join(self.work, ARCHIVE)
        make_zip(path)
        with zipfile.ZipFile(path, "a") as archive:
            archive.writestr(TOP + "/" + first, "first")
            archive.writestr(TOP + "/" + second, "second")
        with open(path, "rb") as f:
            self.serve(data=f.read())

    def test_a_second_entry_of_one_file_is_refused(self):
        unpacked = "%s could not be unpacked into %s: " % (ARCHIVE, self.win("Java.unpacking"))
        cases = [
            # The reader's own check, before anything of the pair is written.
            ("lib/ascii.txt", "lib/ASCII.txt",
             re.escape(unpacked + "a path that an earlier entry has (ignoring case) in the zip: "
                       + TOP + "/lib/ASCII.txt")),
        ] + [
            # Only the file system takes these for one name: the writer's file
            # made as new is refused with the system's reason.
            (first, second, re.escape(unpacked + second + " could not be written: ") + ".+")
            for first, second in (("lib/\u00e9.txt", "lib/\u00c9.txt"),
                                  ("lib/\u03b1.txt", "lib/\u0391.txt"),
                                  ("\u0434/x.dll", "\u0414/x.dll"))
        ]
        for first, second, expected in cases:
            with self.subTest(second=second):
                if os.path.exists(self.log_path()):
                    os.remove(self.log_path())
                self.serve_with(first, second)
                result = self.console()
                lines = self.launcher_lines()
                self.assertEqual(1, len([line for line in lines if re.fullmatch(expected, line)]),
                                 "no line %r in:\n%s" % (expected, "\n".join(lines)))
                self.assertEqual([], self.leftovers(), "\n".join(lines))
                self.assertEqual(1, result.code, "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
