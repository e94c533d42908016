"""The Java of a launcher that names none and finds none of its own, nor any
through JAVA_HOME or JAVA_PATH: java.exe on PATH, never one that lies in the
launcher's folder or in the current folder, nor through a relative or empty
entry of PATH."""
import os
import shutil
import unittest

from wine_run import TOOLS, LauncherCase, run, windows_path


class JavaOnThePath(LauncherCase):
    def setUp(self):
        super().setUp()
        # app.jar needs no own Java, so nothing is provisioned.
        self.write_settings("jar=app.jar\n")
        self.current = os.path.join(self.root, "current")
        self.on_path = os.path.join(self.root, "on path")
        os.makedirs(self.current)
        os.makedirs(self.on_path)
        saved = {name: os.environ.pop(name, None) for name in ("JAVA_HOME", "JAVA_PATH")}
        self.addCleanup(os.environ.update, {k: v for k, v in saved.items() if v is not None})
        self.addCleanup(os.environ.pop, "WINEPATH", None)

    def place_doubles(self, folders):
        for folder in (self.folder, self.current, self.on_path):
            java = os.path.join(folder, "java.exe")
            if os.path.exists(java):
                os.remove(java)
            if folder in folders:
                shutil.copyfile(os.path.join(TOOLS, "java_double.exe"), java)

    def runs(self):
        counts = []
        for folder in (self.folder, self.current, self.on_path):
            try:
                with open(os.path.join(folder, "java_double.runs")) as f:
                    counts.append(int(f.read().strip() or 0))
            except FileNotFoundError:
                counts.append(0)
        return counts

    def test_only_the_path_is_searched(self):
        # Which doubles lie where; Wine puts WINEPATH in front of the search path.
        # The runs are counted per folder: launcher, current, on PATH.
        # Relative and empty entries of PATH name the current folder too.
        on_path = windows_path(self.on_path)
        cases = [
            ("all three", (self.folder, self.current, self.on_path), on_path, 0, [0, 0, 1]),
            ("launcher folder, none on PATH", (self.folder,), None, 1, [0, 0, 0]),
            ("current folder, none on PATH", (self.current,), None, 1, [0, 0, 0]),
            ("current folder as .", (self.current,), ".", 1, [0, 0, 0]),
            ("current folder as an empty entry", (self.current,), ";;", 1, [0, 0, 0]),
            ("current folder as ..\\current", (self.current,), "..\\current", 1, [0, 0, 0]),
            ("relative entries before the folder on PATH", (self.current, self.on_path),
             ".;;..\\current;" + on_path, 0, [0, 0, 1]),
        ]
        for name, folders, search_path, code, ran in cases:
            with self.subTest(name):
                self.place_doubles(folders)
                if search_path:
                    os.environ["WINEPATH"] = search_path
                else:
                    os.environ.pop("WINEPATH", None)
                before = self.runs()
                result = run(self.exe, "console", cwd=self.current)
                self.assertEqual(code, result.code, self.log())
                self.assertEqual(ran, [after - was for after, was in zip(self.runs(), before)])
                last = self.launcher_lines()[-1]
                if code == 0:
                    starts = [line for line in self.launcher_lines()
                              if line.startswith("Starting Java in ")]
                    self.assertTrue(starts[-1].startswith('Starting Java in %s: "%s" ' % (
                        windows_path(self.folder), windows_path(self.on_path + "/java.exe"))),
                        starts[-1])
                else:
                    self.assertTrue(last.startswith("Can't start Java: "), last)


if __name__ == "__main__":
    unittest.main()
