"""install and status under Wine warn about a folder the service runs Java
from that others than administrators may change, or a folder above one that
lets others remove it, and still succeed. Wine reads a Unix folder that
everyone may write as one that grants Everyone write access (delete-child
included); its owner, the user running the test, is an administrator there.
The rule itself is tested on descriptors built from SDDL."""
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
        self.backup = os.path.join(self.data, "backup")
        self.jar_copies = os.path.join(self.backup, "_tmp")
        os.makedirs(self.java)
        os.makedirs(self.jar_copies)
        self.addCleanup(os.chmod, self.root, 0o700)
        self.write_settings("service_name=%s\nworking_dir=..\\data\n" % SERVICE)
        self.addCleanup(self.launch, "uninstall")

    def test_each_folder_that_others_may_write_is_named(self):
        installed = '%s installed: "%s"' % (SERVICE, self.win("service_launcher.exe"))
        updated = '%s was already installed; updated it: "%s"' % (
            SERVICE, self.win("service_launcher.exe"))
        program, data, java, backup, jar_copies = (self.folder, self.data, self.java,
                                                   self.backup, self.jar_copies)
        moved = ("Warning: %s can be moved away by Everyone, who may remove what %s holds. The "
                 "service runs Java and the jar from there with its own rights: only "
                 "administrators should be able to change %s.")
        root = self.win("..")
        cases = [
            # writable by everyone, the lines of install after its first one
            ("none", (), installed, []),
            ("the program folder", (program,), updated, [WARNING % self.win()]),
            ("the working folder and its Java folder", (data, java), updated,
             [WARNING % self.win("..", "data"), WARNING % self.win("..", "data", "Java")]),
            # Java runs the copied jar from there.
            ("backup\\_tmp", (jar_copies,), updated,
             [WARNING % self.win("..", "data", "backup", "_tmp")]),
            # Whoever may delete in backup can move _tmp away and make another.
            ("backup", (backup,), updated,
             [moved % ((self.win("..", "data", "backup", "_tmp"),) +
                       (self.win("..", "data", "backup"),) * 2)]),
            # The folder above the program and working folders, named once.
            ("the folder above", (self.root,), updated, [moved % (self.win(), root, root)]),
        ]
        for name, writable, first, warnings in cases:
            with self.subTest(name):
                for folder in (self.root, program, data, java, backup, jar_copies):
                    os.chmod(folder, 0o777 if folder in writable else
                             0o700 if folder == self.root else 0o755)
                result = self.launch("install")
                self.assertEqual((0, [first] + warnings), (result.code, result.lines))
                result = self.launch("status")
                self.assertEqual((0, ["%s is stopped." % SERVICE,
                                      "%s starts auto and depends on no other service." % SERVICE]
                                  + warnings),
                                 (result.code, result.lines))


if __name__ == "__main__":
    unittest.main()
