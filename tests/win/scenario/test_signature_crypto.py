"""The digest and RSA steps of the signature check, against openssl's own
signatures with a key made for this run."""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from provisioning_probes import run_probe, windows_path  # noqa: E402

ALGORITHMS = [(8, "sha256"), (9, "sha384"), (10, "sha512")]
MISMATCH = "a signature that does not match the archive with Adoptium's key"
# What follows the archive in a signature's hash: a hashed part and the trailer.
EXTRA_RANGES = ["0400010800060502692a3c1f", "04ff0000000c"]


def openssl(*args):
    return subprocess.run(("openssl",) + args, check=True, capture_output=True).stdout


def make_key(folder, name):
    key = os.path.join(folder, name + ".pem")
    openssl("genrsa", "-out", key, "2048")
    modulus = openssl("rsa", "-in", key, "-noout", "-modulus").decode().strip()
    modulus = modulus.split("=", 1)[1].lower()
    assert len(modulus) == 512, modulus
    return key, modulus


def sign(key, algorithm, data_path):
    return openssl("dgst", "-" + algorithm, "-sign", key, data_path)


def flipped(hex_text, index):
    data = bytearray.fromhex(hex_text)
    data[index] ^= 0x01
    return data.hex()


class SignatureCrypto(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="signature_crypto_")
        # Over 1 MiB, so the archive is hashed in more than one piece.
        cls.archive = os.urandom(3 * 1048576 + 77)
        cls.archive_path = os.path.join(cls.folder, "archive.zip")
        with open(cls.archive_path, "wb") as out:
            out.write(cls.archive)
        # openssl signs the whole hashed text: archive, hashed part, trailer.
        cls.signed = cls.archive + b"".join(bytes.fromhex(r) for r in EXTRA_RANGES)
        cls.signed_path = os.path.join(cls.folder, "signed.bin")
        with open(cls.signed_path, "wb") as out:
            out.write(cls.signed)
        cls.key, cls.modulus = make_key(cls.folder, "key")
        cls.other_key, cls.other_modulus = make_key(cls.folder, "other")

    def digest(self, number):
        answer = run_probe("crypto_probe", "digest", number, windows_path(self.archive_path),
                           *EXTRA_RANGES)
        self.assertEqual(answer["ok"], "1", answer)
        return answer["digest"]

    def test_digest_covers_archive_and_ranges_in_order(self):
        for number, name in ALGORITHMS:
            with self.subTest(algorithm=name):
                self.assertEqual(self.digest(number), hashlib.new(name, self.signed).hexdigest())

    def test_rsa_check(self):
        for number, name in ALGORITHMS:
            digest = hashlib.new(name, self.signed).hexdigest()
            signature = sign(self.key, name, self.signed_path).hex()
            other_signature = sign(self.other_key, name, self.signed_path).hex()
            cases = [
                ("valid", self.modulus, number, digest, signature, True),
                ("signature byte changed", self.modulus, number, digest, flipped(signature, 100),
                 False),
                ("last signature byte changed", self.modulus, number, digest,
                 flipped(signature, 255), False),
                ("digest byte changed", self.modulus, number, flipped(digest, 0), signature,
                 False),
                ("signed by another key", self.modulus, number, digest, other_signature, False),
                ("checked with another key", self.other_modulus, number, digest, signature,
                 False),
            ]
            if number != 8:
                # The DigestInfo names the hash: the same bytes under another
                # algorithm's name must not pass.
                cases.append(("digest named as SHA-256", self.modulus, 8, digest[:64],
                              signature, False))
            for label, modulus, hash_number, case_digest, case_signature, valid in cases:
                with self.subTest(algorithm=name, case=label):
                    answer = run_probe("crypto_probe", "rsa", hash_number, modulus, case_digest,
                                       case_signature)
                    self.assertEqual(answer["ok"], "1" if valid else "0", answer)
                    self.assertEqual(answer["reason"], "" if valid else MISMATCH)


if __name__ == "__main__":
    unittest.main(verbosity=2)
