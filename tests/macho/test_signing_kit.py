"""The entitlements a hardened-runtime MavroTest.app is signed with: a
well-formed property list (an XML comment may not hold "--", which would
make codesign refuse the file), exactly the three exceptions that an
in-process JVM needs, each with its reason beside it."""
import os
import plistlib
import re
import unittest

from macho_file import SOURCE

ENTITLEMENTS = os.path.join(SOURCE, "resources", "macos", "entitlements.plist")


class Entitlements(unittest.TestCase):
    def setUp(self):
        with open(ENTITLEMENTS, "rb") as f:
            self.raw = f.read()

    def test_exactly_the_jvm_exceptions(self):
        self.assertEqual({
            "com.apple.security.cs.allow-jit": True,
            "com.apple.security.cs.allow-unsigned-executable-memory": True,
            "com.apple.security.cs.disable-library-validation": True,
        }, plistlib.loads(self.raw, fmt=plistlib.FMT_XML))

    def test_every_key_has_its_reason_beside_it(self):
        text = self.raw.decode("utf-8")
        keys = re.findall(r"<key>([^<]*)</key>", text)
        self.assertEqual(3, len(keys))
        for key in keys:
            before = text[:text.index("<key>%s</key>" % key)].rstrip()
            self.assertTrue(before.endswith("-->"), key)


if __name__ == "__main__":
    unittest.main()
