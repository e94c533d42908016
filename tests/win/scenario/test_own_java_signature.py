"""The signature check of the installation against gpg's signatures: what the
test build accepts, what it refuses and why, and that the delivered program
trusts Adoptium's key alone."""
import hashlib
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, FINGERPRINT, InstallCase, make_zip  # noqa: E402
from wine_run import BIN  # noqa: E402

MISMATCH = "a signature that does not match the archive with Adoptium's key"


def refusal(reason):
    return ("%s is not signed by Adoptium's signing key %s (%s): not used. Install Java 25 or "
            "later yourself, then start MavroMFT again." % (ARCHIVE, FINGERPRINT, reason))


class Signature(InstallCase):

    def run_start(self):
        if os.path.exists(os.path.join(self.folder, "wrapper.log")):
            os.remove(os.path.join(self.folder, "wrapper.log"))
        shutil.rmtree(self.java, ignore_errors=True)
        result = self.console()
        return result, self.launcher_lines()

    def test_accepted_signatures(self):
        for armor, digest in [(False, "SHA256"), (True, "SHA512"), (True, "SHA384")]:
            with self.subTest(armor=armor, digest=digest):
                self.serve(armor=armor, sign_extra=("--digest-algo", digest))
                result, lines = self.run_start()
                self.assertEqual(0, result.code, "\n".join(lines))
                self.assertIn("%s is signed by Adoptium's signing key" % ARCHIVE, lines)
                self.assertTrue(os.path.isfile(os.path.join(self.java, "mavroftp-java.txt")))

    def test_refused_signatures(self):
        path = os.path.join(self.work, ARCHIVE)
        original = make_zip(path)
        good = self.signer.sign(path)
        tampered = bytearray(original)
        tampered[len(tampered) // 2] ^= 0x01
        cases = [
            # (what, archive, signature or signing options, reason)
            ("one byte changed, its checksum named", bytes(tampered), good, MISMATCH),
            ("another key", original, {"who": "other"}, MISMATCH),
            ("expired", original,
             {"sign_extra": ("--faked-system-time", "20210101T000000!",
                             "--default-sig-expire", "1d")}, "an expired signature"),
            ("SHA-1", original, {"sign_extra": ("--digest-algo", "SHA1")},
             "a signature with hash algorithm 2, not SHA-256 or stronger"),
            ("a file over 64 KiB", original, good + bytes(65537 - len(good)),
             "the signature file is larger than 65536 bytes"),
            ("armor without its header line", original,
             b"-----BEGIN PGP MESSAGE-----\n\nabcd\n-----END PGP MESSAGE-----\n",
             "the signature file is not an OpenPGP signature"),
            ("a text signature", original, {"sign_extra": ("--textmode",)},
             "not a version 4 RSA signature of a binary document (version 4, type 0x01, "
             "key algorithm 1)"),
        ]
        for what, data, signature, reason in cases:
            with self.subTest(what=what):
                if isinstance(signature, dict):
                    self.serve(data=data, **signature)
                else:
                    self.serve(data=data, signature=signature)
                result, lines = self.run_start()
                self.assertIn(refusal(reason), lines, what)
                self.assertEqual([], self.leftovers(), what)
                self.assertEqual(1, result.code)

    def test_tampered_archive_with_the_checksum_of_the_original_fails_the_checksum(self):
        path = os.path.join(self.work, ARCHIVE)
        original = make_zip(path)
        good = self.signer.sign(path)
        tampered = bytearray(original)
        tampered[100] ^= 0x01
        self.serve(data=bytes(tampered), signature=good,
                   checksum=hashlib.sha256(original).hexdigest())
        result, lines = self.run_start()
        self.assertIn("%s has the SHA-256 %s, Adoptium names %s: not used" % (
            ARCHIVE, hashlib.sha256(bytes(tampered)).hexdigest(),
            hashlib.sha256(original).hexdigest()), lines)
        self.assertEqual([], self.leftovers())


class DeliveredProgram(InstallCase):
    """service_launcher.exe as delivered: the test key signs nothing it trusts."""

    def copy_program(self, name):
        target = os.path.join(self.folder, name)
        shutil.copyfile(os.path.join(BIN, name), target)
        return target

    def test_test_key_signature_is_refused(self):
        self.serve()
        result = self.console()
        lines = self.launcher_lines()
        self.assertIn(refusal(MISMATCH), lines)
        self.assertEqual([], self.leftovers())
        self.assertEqual(1, result.code)


if __name__ == "__main__":
    unittest.main()
