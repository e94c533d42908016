"""install and status under Wine warn about a folder the service runs Java
from that others than administrators may change, and still succeed. Wine
reads a Unix folder that everyone may write as one that grants Everyone
write access."""
import os
import unittest

from wine_run import LauncherCase

SERVICE = "MvtFolderWarning"
WARNING = ("Warning: %s can be changed by Everyone. The service runs Java and the jar from there "
           "with its own rights: only administrators should be able to write there.")


class FolderWarning(LauncherCase):
    def setUp(self):
        super().setUp()
        self.data = os.path.join(self.root, "data")
        self.java = os.path.join(self.data, "Java")
        os.makedirs(self.java)
        self.write_settings("service_name=%s\nworking_dir=..\\data\n" % SERVICE)
        self.addCleanup(self.launch, "uninstall")

    def test_each_folder_that_others_may_write_is_named(self):
        installed = '%s installed: "%s"' % (SERVICE, self.win("service_launcher.exe"))
        updated = '%s was already installed; updated it: "%s"' % (
            SERVICE, self.win("service_launcher.exe"))
        program, data, java = self.folder, self.data, self.java
        cases = [
            # writable by everyone, the lines of install after its first one
            ("none", (), installed, []),
            ("the program folder", (program,), updated, [WARNING % self.win()]),
            ("the working folder and its Java folder", (data, java), updated,
             [WARNING % self.win("..", "data"), WARNING % self.win("..", "data", "Java")]),
        ]
        for name, writable, first, warnings in cases:
            with self.subTest(name):
                for folder in (program, data, java):
                    os.chmod(folder, 0o777 if folder in writable else 0o755)
                result = self.launch("install")
                self.assertEqual((0, [first] + warnings), (result.code, result.lines))
                result = self.launch("status")
                self.assertEqual((0, ["%s is stopped." % SERVICE,
                                      "%s starts auto and depends on no other service." % SERVICE]
                                  + warnings),
                                 (result.code, result.lines))


if __name__ == "__main__":
    unittest.main()
