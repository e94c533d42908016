"""What the launcher carries: the names it looks up on macOS, Adoptium's key
and no other, no trace of the Linux build or of the build folders, and its
delivered copy in dist/."""
import base64
import hashlib
import os
import re
import unittest

from macho_file import BUILD, PROGRAM, SOURCE, read_bytes, strings

# Adoptium's signing key as published: version 4 fingerprint and creation time.
ADOPTIUM_FINGERPRINT = "3B04D753C9050D9A5D343F39843C48A565F8F04B"
ADOPTIUM_CREATED = 1637072180
TEST_KEY = os.path.join(SOURCE, "tests", "keys", "trusted.pem")

PEM_BLOCK = re.compile(rb"-----BEGIN PUBLIC KEY-----\n([A-Za-z0-9+/=\n]+)-----END PUBLIC KEY-----")


def der_items(data):
    """The (tag, content) items of a DER sequence's content."""
    items, at = [], 0
    while at < len(data):
        tag, length, at = data[at], data[at + 1], at + 2
        if length & 0x80:
            count = length & 0x7F
            length, at = int.from_bytes(data[at:at + count], "big"), at + count
        items.append((tag, data[at:at + length]))
        at += length
    return items


def rsa_numbers(pem_body):
    """Modulus and exponent of an RSA SubjectPublicKeyInfo, as big-endian bytes."""
    ((_, info),) = der_items(base64.b64decode(pem_body))
    _, (_, bits) = der_items(info)
    ((_, numbers),) = der_items(bits[1:])
    (_, n), (_, e) = der_items(numbers)
    return n.lstrip(b"\0"), e.lstrip(b"\0")


def mpi(value):
    """An OpenPGP multiprecision integer: the bit count, then the value."""
    bits = 8 * (len(value) - 1) + value[0].bit_length()
    return bits.to_bytes(2, "big") + value


def fingerprint(modulus, exponent, created):
    """The version 4 fingerprint: SHA-1 over 0x99, the length and the public-key packet body."""
    body = bytes([4]) + created.to_bytes(4, "big") + bytes([1]) + mpi(modulus) + mpi(exponent)
    return hashlib.sha1(b"\x99" + len(body).to_bytes(2, "big") + body).hexdigest().upper()


class Contents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = read_bytes()
        cls.texts = strings(cls.data)

    def test_names_looked_up_on_macos(self):
        for text in ("lib/libjli.dylib", "JLI_Launch",
                     "/System/Library/Frameworks/Security.framework/Security",
                     "SecTranslocateCreateOriginalPathForURL", "-XstartOnFirstThread",
                     "com.apple.quarantine", "hw.memsize"):
            with self.subTest(text=text):
                self.assertIn(text, self.texts)

    def test_nothing_of_the_linux_platform_file(self):
        for text in ("lib/libjli.so", "user.com.apple.quarantine", "/proc/self/exe"):
            with self.subTest(text=text):
                self.assertNotIn(text.encode(), self.data)

    def test_no_build_paths(self):
        for path in (SOURCE, BUILD, os.path.realpath(BUILD), "zig-0.11.0", "zig-cache"):
            with self.subTest(path=path):
                self.assertNotIn(path.encode(), self.data)

    def test_adoptium_key_and_no_other(self):
        blocks = PEM_BLOCK.findall(self.data)
        self.assertEqual(1, len(blocks))
        modulus, exponent = rsa_numbers(blocks[0])
        self.assertEqual(256, len(modulus))
        self.assertEqual(ADOPTIUM_FINGERPRINT, fingerprint(modulus, exponent, ADOPTIUM_CREATED))

    def test_not_the_test_key(self):
        with open(TEST_KEY, "rb") as f:
            body = PEM_BLOCK.search(f.read()).group(1)
        modulus, _ = rsa_numbers(body)
        self.assertNotIn(modulus, self.data)
        for line in body.split():
            self.assertNotIn(line, self.data)

    def test_dist_holds_the_program_and_its_checksum(self):
        dist = os.path.join(SOURCE, "dist")
        with open(os.path.join(dist, "SHA256SUMS")) as f:
            sums = dict(reversed(line.split()) for line in f if line.strip())
        with open(os.path.join(dist, "mac_launcher"), "rb") as f:
            delivered = f.read()
        self.assertTrue(delivered == self.data, "dist/mac_launcher differs from " + PROGRAM)
        self.assertEqual(hashlib.sha256(delivered).hexdigest(), sums["mac_launcher"])


if __name__ == "__main__":
    unittest.main()
