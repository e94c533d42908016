"""The launcher's GET under Wine against the Adoptium double: the scheme
rule, the status rule, Content-Length and cut bodies, the memory cap, the
receive timeout, file mode with its hash, and real HTTPS with a test CA."""

import hashlib
import os
import re
import socket
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(__file__)))
import adoptium_double  # noqa: E402
from provisioning_probes import run_probe, windows_path, tool_path  # noqa: E402

import subprocess  # noqa: E402

USER_AGENT = "MavroFTP launcher/1.0"
MEMORY_CAP = 4194304
ANSWER = b'{"most_recent_lts": 25, "most_recent_feature_release": 26}'


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def free_port_closed():
    """A loopback port that nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PlainHttp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.double = adoptium_double.AdoptiumDouble().start()
        # A loopback address that is not one of the two loopback names: a GET
        # that the scheme rule fails to refuse would reach it.
        cls.sentinel = adoptium_double.AdoptiumDouble(host="127.0.0.2").start()
        d = cls.double
        cls.archive = os.urandom(700000)
        for name in ("archive.zip", "cut.zip", "stall.zip", "pause.zip", "nolength.zip"):
            d.add_file(name, data=cls.archive)
        d.add_file("answer.json", data=ANSWER)
        d.add_file("fits.bin", data=b"f" * 2097151)
        d.fail("/files/cut.zip", "cut", keep=300000)
        d.fail("/files/stall.zip", "stall", keep=200000, seconds=8)
        d.fail("/files/pause.zip", "stall", keep=200000, seconds=1, resume=1)
        d.fail("/files/nolength.zip", "no-length")
        d.fail("/files/missing", "status", code=404)
        d.fail("/files/broken", "status", code=500)
        d.fail("/files/empty", "empty")
        d.fail("/files/too-much", "big", nbytes=MEMORY_CAP)
        d.fail("/files/moved", "redirect", location=d.file_url("answer.json"))
        cls.sentinel.add_file("answer.json", data=ANSWER)
        d.fail("/files/moved-away", "redirect", location=cls.sentinel.file_url("answer.json"))
        cls.folder = tempfile.mkdtemp(prefix="https_client_")

    @classmethod
    def tearDownClass(cls):
        cls.double.stop()
        cls.sentinel.stop()

    def get(self, url, *extra):
        return run_probe("https_probe", "get", url, "memory", *extra)

    def test_memory_answers(self):
        d = self.double
        url = d.file_url("answer.json")
        cases = [
            # label, url, expected ok, error text, answer
            ("loopback address", url, True, "", ANSWER),
            ("loopback name in capitals", "http://LOCALHOST:%d/files/answer.json" % d.port, True,
             "", ANSWER),
            # Plain HTTP follows no redirect, not even on the loopback host.
            ("redirect on the loopback host", d.url("/files/moved"), False,
             "HTTP 302 for %s: a plain http address is not followed elsewhere"
             % d.url("/files/moved"), None),
            ("redirect to another loopback address", d.url("/files/moved-away"), False,
             "HTTP 302 for %s: a plain http address is not followed elsewhere"
             % d.url("/files/moved-away"), None),
            ("answer without a Content-Length", d.file_url("nolength.zip"), True, "",
             self.archive),
            ("largest answer that always fits", d.file_url("fits.bin"), True, "",
             b"f" * 2097151),
            ("404", d.url("/files/missing"), False, "HTTP 404 for " + d.url("/files/missing"),
             None),
            ("500", d.url("/files/broken"), False, "HTTP 500 for " + d.url("/files/broken"),
             None),
            ("over the cap", d.url("/files/too-much"), False,
             d.url("/files/too-much") + " answered too much", None),
        ]
        for label, case_url, ok, error, answer in cases:
            with self.subTest(case=label):
                result = self.get(case_url)
                self.assertEqual(result["ok"], "1" if ok else "0", result)
                self.assertEqual(result["error"], error)
                self.assertEqual(self.sentinel.requests, [])
                if answer is not None:
                    self.assertEqual(result["memory_sha256"], sha256(answer))
                    self.assertEqual(result["length"], str(len(answer)))
                    self.assertEqual(result["terminated"], "1")
                    # Every piece went to the hash too.
                    self.assertEqual(result["hash"], sha256(answer))

    def test_growth_doubles_the_need(self):
        # 700000 bytes arrive in pieces of at most 64 KiB; whatever the pieces,
        # the last growth was to twice a need of at most length + 1.
        result = self.get(self.double.file_url("archive.zip"))
        capacity = int(result["capacity"])
        self.assertGreaterEqual(capacity, len(self.archive) + 1)
        self.assertLessEqual(capacity, 2 * (len(self.archive) + 1))

    def test_request_shape(self):
        d = self.double
        path = "/v3/assets/latest/25/hotspot"
        query = "architecture=x64&image_type=jre&os=windows&vendor=eclipse"
        result = self.get(d.url(path + "?" + query))
        self.assertEqual(result["ok"], "1", result)  # no package named: the answer is "[]"
        self.assertEqual(result["memory_sha256"], sha256(b"[]"))
        seen = d.requests_for(path)[-1]
        self.assertEqual(seen["query"], query)
        self.assertEqual(seen["headers"].get("User-Agent"), USER_AGENT)

    def test_refused_before_any_traffic(self):
        s = self.sentinel
        cases = [
            ("http to another loopback address", "http://127.0.0.2:%d/v3/" % s.port,
             "not an https address: "),
            ("http to a named host", "http://example.invalid/v3/", "not an https address: "),
            ("http to the IPv6 loopback", "http://[::1]:%d/v3/" % s.port,
             "not an https address: "),
            ("another scheme", "ftp://127.0.0.1/v3/", "not an address: "),
            ("no address at all", "127.0.0.1/v3/", "not an address: "),
            ("host over 255 units", "https://%s.example/" % ("h" * 250), "not an address: "),
        ]
        for label, url, prefix in cases:
            with self.subTest(case=label):
                result = self.get(url)
                self.assertEqual(result["ok"], "0")
                self.assertEqual(result["error"], prefix + url)
        self.assertEqual(s.connections, 0)

    def test_transfer_breaks(self):
        d = self.double
        cases = [
            ("body cut off", d.file_url("cut.zip"), (),
             re.escape("The connection with the server has been reset or terminated.")),
            # Wine's WinHTTP gives the socket's WSAETIMEDOUT, Windows' its own timeout.
            ("stall past the receive timeout", d.file_url("stall.zip"), ("2000",),
             "(The request has|Connection) timed out\\."),
        ]
        for label, url, extra, cause in cases:
            with self.subTest(case=label):
                result = self.get(url, *extra)
                self.assertEqual(result["ok"], "0", result)
                self.assertRegex(result["error"],
                                 "^" + re.escape("the download of %s broke off: " % url) + cause + "$")
                self.assertEqual(result["expected"], str(len(self.archive)))
                self.assertLess(int(result["received"]), len(self.archive))

    def test_pause_shorter_than_the_receive_timeout(self):
        result = self.get(self.double.file_url("pause.zip"), "4000")
        self.assertEqual(result["ok"], "1", result)
        self.assertEqual(result["memory_sha256"], sha256(self.archive))

    def test_nothing_listening(self):
        url = "http://127.0.0.1:%d/v3/" % free_port_closed()
        result = self.get(url)
        self.assertEqual(result["ok"], "0")
        self.assertEqual(result["error"], url + ": The connection to the server failed.")

    def test_to_memory(self):
        d = self.double
        cases = [
            ("answer", d.file_url("answer.json"), True, ""),
            ("empty answer", d.url("/files/empty"), False, d.url("/files/empty") +
             " answered nothing"),
            ("404 keeps its own text", d.url("/files/missing"), False,
             "HTTP 404 for " + d.url("/files/missing")),
            ("over the cap", d.url("/files/too-much"), False,
             d.url("/files/too-much") + " answered too much"),
        ]
        for label, url, ok, error in cases:
            with self.subTest(case=label):
                result = run_probe("https_probe", "to-memory", url)
                self.assertEqual(result["ok"], "1" if ok else "0", result)
                self.assertEqual(result["error"], error)
                if ok:
                    self.assertEqual(result["memory_sha256"], sha256(ANSWER))
                    self.assertEqual(result["terminated"], "1")
                else:
                    self.assertEqual(result["length"], "0")

    def test_file_mode(self):
        cases = [
            ("whole file", "archive.zip", True, len(self.archive)),
            ("cut off", "cut.zip", False, 300000),
        ]
        for label, name, ok, kept in cases:
            with self.subTest(case=label):
                path = os.path.join(self.folder, name)
                result = run_probe("https_probe", "get", self.double.file_url(name), "file",
                                   windows_path(path))
                self.assertEqual(result["ok"], "1" if ok else "0", result)
                with open(path, "rb") as written:
                    data = written.read()
                # The partial file stays for the caller to delete.
                self.assertEqual(data, self.archive[:kept])
                self.assertEqual(result["hash"], sha256(data))
                self.assertEqual(result["received"], str(kept))
                self.assertEqual(result["expected"], str(len(self.archive)))


class RealHttps(unittest.TestCase):
    """HTTPS to local TLS servers whose certificates a test CA signs; the CA
    is trusted only while it sits in the ROOT store of the run's prefix."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="https_tls_")
        cls.ca, cert, key = adoptium_double.make_test_ca(cls.folder)
        context = adoptium_double.tls_context(cert, key)
        cls.plain = adoptium_double.AdoptiumDouble().start()
        cls.tls = adoptium_double.AdoptiumDouble(tls=context, hostname="localhost").start()
        cls.other = adoptium_double.AdoptiumDouble(tls=context, hostname="localhost").start()
        cls.archive = os.urandom(300000)
        for d in (cls.plain, cls.tls, cls.other):
            d.add_file("archive.zip", data=cls.archive)
        cls.tls.fail("/files/to-http", "redirect", location=cls.plain.file_url("archive.zip"))
        cls.tls.fail("/files/to-other", "redirect", location=cls.other.file_url("archive.zip"))

    @classmethod
    def tearDownClass(cls):
        for d in (cls.plain, cls.tls, cls.other):
            d.stop()

    def root_store(self, *args):
        subprocess.run(["wine", tool_path("add_root_ca")] + list(args) + [windows_path(self.ca)],
                       stdin=subprocess.DEVNULL, check=True, capture_output=True)

    def get(self, url):
        return run_probe("https_probe", "get", url, "memory")

    def assert_refused(self, url):
        result = self.get(url)
        self.assertEqual(result["ok"], "0", result)
        self.assertTrue(result["error"].startswith(url + ": "), result["error"])

    def test_trust_comes_from_the_root_store(self):
        url = self.tls.file_url("archive.zip")
        self.assert_refused(url)
        self.root_store()
        try:
            result = self.get(url)
            self.assertEqual(result["ok"], "1", result)
            self.assertEqual(result["memory_sha256"], sha256(self.archive))

            # A redirect to another HTTPS server is followed.
            result = self.get(self.tls.url("/files/to-other"))
            self.assertEqual(result["ok"], "1", result)
            self.assertEqual(result["memory_sha256"], sha256(self.archive))
            self.assertEqual(len(self.other.requests_for("/files/archive.zip")), 1)

            # One to plain HTTP is not, not even to the loopback host.
            result = self.get(self.tls.url("/files/to-http"))
            self.assertEqual(result["ok"], "0", result)
            self.assertEqual(result["length"], "0")
            self.assertEqual(self.plain.requests, [])
        finally:
            self.root_store("--remove")
        self.assert_refused(url)


if __name__ == "__main__":
    unittest.main(verbosity=2)
