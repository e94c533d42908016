"""What the launcher needs from macOS: exactly libSystem, CoreFoundation and
CFNetwork, every imported symbol bound two-level to one of them, and the set
of symbols the committed list names. libc++ is linked in, so macOS' own is
not among the libraries."""
import os
import re
import unittest

from macho_file import LIBRARIES, SOURCE, binds, commands_of, objdump

HERE = os.path.dirname(os.path.abspath(__file__))
STUBS = os.path.join(SOURCE, "mac", "sdk_stubs")


def committed_imports():
    with open(os.path.join(HERE, "imports.txt")) as f:
        return {tuple(line.split()) for line in f if line.strip() and not line.startswith("#")}


def stub(framework):
    """The install name, targets and exported symbols of a framework's text stub."""
    with open(os.path.join(STUBS, framework + ".framework", framework + ".tbd")) as f:
        text = f.read()
    install_name = re.search(r"^install-name:\s*'([^']*)'", text, re.M).group(1)
    targets = re.findall(r"targets:\s*\[([^\]]*)\]", text)
    symbols = re.search(r"symbols:\s*\[([^\]]*)\]", text).group(1)
    return install_name, [t.split(",") for t in targets], {s.strip() for s in symbols.split(",")}


class Imports(unittest.TestCase):
    def test_libraries_are_libsystem_and_the_two_frameworks(self):
        names = [c["name"].rsplit(" (offset", 1)[0] for c in commands_of("LC_LOAD_DYLIB")]
        self.assertEqual(sorted(LIBRARIES.values()), sorted(names))
        used = objdump("--dylibs-used").splitlines()[1:]
        self.assertEqual(sorted(LIBRARIES.values()),
                         sorted(line.strip().split(" (compatibility")[0] for line in used))

    def test_every_import_is_bound_to_one_of_them(self):
        entries = binds()
        self.assertTrue(entries)
        self.assertEqual(set(), {library for library, _ in entries} - set(LIBRARIES))

    def test_imports_are_the_committed_list(self):
        found, committed = set(binds()), committed_imports()
        self.assertEqual((set(), set()), (found - committed, committed - found),
                         "(imported but not listed, listed but not imported)")

    def test_framework_stubs_export_exactly_what_is_imported(self):
        imported = set(binds())
        for framework in ("CoreFoundation", "CFNetwork"):
            with self.subTest(framework=framework):
                install_name, targets, symbols = stub(framework)
                self.assertEqual(LIBRARIES[framework], install_name)
                self.assertEqual([["arm64-macos"]] * 2, [[t.strip() for t in ts]
                                                         for ts in targets])
                self.assertEqual({s for library, s in imported if library == framework},
                                 symbols)

    def test_main_is_exported_for_the_java_launcher_library(self):
        # macOS' libjli looks main up in the program to run it on its own thread.
        exports = {line.split()[-1] for line in objdump("--exports-trie").splitlines()[2:]
                   if line.strip()}
        self.assertIn("_main", exports)


if __name__ == "__main__":
    unittest.main()
