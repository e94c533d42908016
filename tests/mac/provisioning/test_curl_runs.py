"""curl as the provisioning runs it: which URLs start it at all, its exact
argument vectors, what they keep curl from doing, and a proxy of the network
settings really used."""
import os
import shutil
import socket
import tempfile
import threading
import unittest

import provbed
from provbed import AdoptiumDouble, probe, records

macbed = provbed.macbed


class ConnectRecorder:
    """An HTTP proxy on the loopback host that notes each request line and
    refuses it, so that a test sees whether curl went through it."""

    def __init__(self):
        self.lines = []
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with conn:
                head = b""
                while b"\r\n\r\n" not in head:
                    data = conn.recv(4096)
                    if not data:
                        break
                    head += data
                self.lines.append(head.split(b"\r\n", 1)[0].decode("latin-1"))
                conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")

    def close(self):
        self.sock.shutdown(socket.SHUT_RDWR)
        self.sock.close()
        self.thread.join(5)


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
        # Proxy variables do not reach a loopback fetch: this one names a
        # port where nothing listens.
        for name in ("https_proxy", "http_proxy", "all_proxy"):
            r = probe(self.app, "fetch", url, env={name: "http://127.0.0.1:9"})
            self.assertEqual((r.returncode, r.stdout), (0, b"answer\n"), name)
        # Into a file, the answer goes to curl's standard output.
        base = provbed.CURL_FIRST + ["--max-redirs", "0"]
        memory = base + ["--max-filesize", "4194303"]
        direct = ["--noproxy", "*"]
        self.assertEqual([c["args"] for c in records(self.app, "curl")],
                         [memory + direct + [url], base + direct + [localhost],
                          memory + direct + [self.double.file_url("gone")]]
                         + [memory + direct + [url]] * 3)

    def test_user_info_is_refused_before_curl_runs(self):
        # curl would connect to the host after the '@'.
        other = AdoptiumDouble(host="127.0.0.2").start()
        self.addCleanup(other.stop)
        other.add_file("a.txt", data=b"from elsewhere\n")
        elsewhere = f"127.0.0.2:{other.port}/files/a.txt"
        for url in (f"http://localhost:@{elsewhere}", f"http://127.0.0.1:x@{elsewhere}",
                    f"http://localhost@{elsewhere}",
                    f"http://u:p@localhost:{self.double.port}/files/a.txt"):
            with self.subTest(url=url):
                r = probe(self.app, "fetch", url)
                self.assertEqual((r.returncode, r.stdout), (1, b""))
        self.assertEqual(records(self.app, "curl"), [])
        self.assertEqual(other.requests, [])
        self.assertEqual(self.double.requests, [])

    def test_what_the_arguments_keep_curl_from(self):
        other = AdoptiumDouble(host="127.0.0.2").start()
        self.addCleanup(other.stop)
        other.add_file("a.txt", data=b"from elsewhere\n")
        with self.subTest("a redirect from the loopback host is not followed"):
            self.double.fail("/files/moved.txt", "redirect", location=other.file_url("a.txt"))
            r = probe(self.app, "fetch", self.double.file_url("moved.txt"))
            self.assertEqual((r.returncode, r.stdout), (1, b""))
            self.assertEqual(other.requests, [])
            # Nor back to the same host: no redirect is followed at all.
            moved = self.double.file_url("moved.txt")
            back = self.double.file_url("a.txt")
            self.double.fail("/files/moved.txt", "redirect", location=back)
            self.assertEqual(probe(self.app, "fetch", moved).returncode, 1)
            self.assertEqual(self.double.requests_for("/files/a.txt"), [])

        with self.subTest("a .curlrc is not read"):
            home = tempfile.mkdtemp(prefix="curl_home_")
            self.addCleanup(shutil.rmtree, home, True)
            with open(os.path.join(home, ".curlrc"), "w") as f:
                f.write('header = "X-From-Curlrc: read"\n')
            r = probe(self.app, "fetch", self.double.file_url("a.txt"),
                      env={"CURL_HOME": home, "HOME": home})
            self.assertEqual(r.stdout, b"answer\n")
            self.assertNotIn("X-From-Curlrc", self.double.requests[-1]["headers"])

        with self.subTest("braces are no pattern: one request for the path as written"):
            self.double.add_file("b.txt", data=b"banswer\n")
            self.double.requests.clear()
            probe(self.app, "fetch", self.double.file_url("{a,b}.txt"))
            self.assertEqual([q["path"] for q in self.double.requests], ["/files/{a,b}.txt"])

        with self.subTest("answers into memory end at the Windows client's cap; files do not"):
            self.double.fail("/files/big", "big", nbytes=4194304)
            self.assertEqual(probe(self.app, "fetch", self.double.file_url("big")).returncode, 1)
            out = self.app.path("Java.download")
            r = probe(self.app, "fetch", self.double.file_url("big"), out)
            self.assertEqual(r.returncode, 0)
            self.assertEqual(os.path.getsize(out), 4194304)

    def test_proxy_of_the_settings_is_used(self):
        # An HTTPS fetch goes through the proxy: curl asks it to connect.
        proxy = ConnectRecorder()
        self.addCleanup(proxy.close)
        target = "https://api.adoptium.example/v3/info/available_releases"
        r = probe(self.app, "fetch-via", "127.0.0.1", str(proxy.port), target)
        self.assertEqual(r.returncode, 1)
        self.assertIn("CONNECT api.adoptium.example:443 HTTP/1.1", proxy.lines)
        self.assertEqual(records(self.app, "curl")[0]["args"],
                         provbed.CURL_FIRST + ["--proto", "=https",
                          "--proto-redir", "=https", "--max-filesize", "4194303", "--proxy",
                          f"http://127.0.0.1:{proxy.port}", target])

    def test_loopback_takes_no_proxy_of_the_settings(self):
        proxy = ConnectRecorder()
        self.addCleanup(proxy.close)
        url = self.double.file_url("a.txt")
        out = self.app.path("Java.download")
        r = probe(self.app, "fetch-via", "127.0.0.1", str(proxy.port), url, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"answer\n")
        self.assertEqual(proxy.lines, [])
        self.assertEqual(records(self.app, "curl")[0]["args"],
                         provbed.CURL_FIRST + ["--max-redirs", "0", "--noproxy",
                          "*", url])


if __name__ == "__main__":
    unittest.main()
