"""curl as the provisioning runs it: which URLs start it at all, its exact
argument vectors, and a proxy of the network settings really used."""
import os
import tempfile
import unittest

import provbed
from provbed import AdoptiumDouble, probe, records

macbed = provbed.macbed


class CurlRuns(unittest.TestCase):
    def setUp(self):
        self.app = macbed.App()
        self.addCleanup(self.app.cleanup)
        self.double = AdoptiumDouble().start()
        self.addCleanup(self.double.stop)
        self.double.add_file("a.txt", data=b"answer\n")

    def test_refused_urls_start_no_curl(self):
        port = self.double.port
        for url in ("HTTPS://localhost/", f"http://localhost.example:{port}/files/a.txt",
                    f"http://127.0.0.1.nip.io:{port}/", "http://127.0.0.10/",
                    "http://adoptium.example/v3/", "ftp://127.0.0.1/x"):
            with self.subTest(url=url):
                r = probe(self.app, "fetch", url)
                self.assertEqual(r.returncode, 1)
        self.assertEqual(records(self.app, "curl"), [])

    def test_loopback_vectors(self):
        out = self.app.path("Java.download")
        url = self.double.file_url("a.txt")
        localhost = url.replace("127.0.0.1", "localhost")
        self.assertEqual(probe(self.app, "fetch", url).stdout, b"answer\n")
        self.assertEqual(probe(self.app, "fetch", localhost, out).stdout, b"")
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"answer\n")
        self.assertEqual(probe(self.app, "fetch", self.double.file_url("gone")).returncode, 1)
        # A proxy variable is left to curl: no --proxy from the launcher.
        r = probe(self.app, "fetch", url, env={"https_proxy": "http://127.0.0.1:9"})
        self.assertEqual(r.returncode, 0)
        base = ["-fsSL", "--retry", "3"]
        self.assertEqual([c["args"] for c in records(self.app, "curl")],
                         [base + [url], base + ["-o", out, localhost],
                          base + [self.double.file_url("gone")], base + [url]])

    def test_proxy_of_the_settings_is_used(self):
        # Nothing listens at the target: only the proxy can answer.
        target = "http://localhost:1/files/a.txt"
        out = self.app.path("Java.download")
        r = probe(self.app, "fetch-via", "127.0.0.1", str(self.double.port), target, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"answer\n")
        self.assertEqual(records(self.app, "curl")[0]["args"],
                         ["-fsSL", "--retry", "3", "-o", out, "--proxy",
                          f"http://127.0.0.1:{self.double.port}", target])
        self.assertEqual(probe(self.app, "fetch", target).returncode, 1)


if __name__ == "__main__":
    unittest.main()
