"""A stand-in for Adoptium's release service on the loopback host.

It answers the two questions the launchers ask (info/available_releases and
assets/latest/<feature>/hotspot), serves archives and signatures from files,
and fails on command: a status, a body cut off, a stall, a hold until the test
releases it, an oversized or empty answer, a redirect. Files are served with
Range requests honoured (206), ignored (200) or answered with another part, as
add_file says; a cut, stall or hold happens at a byte of the file, so that an
answer that starts past it is whole. With a TLS context it speaks HTTPS.

    double = AdoptiumDouble()
    double.add_file("jre.zip", path)           # served at /files/jre.zip
    double.set_package("jre.zip", release_name="jdk-25.0.1+8")
    double.fail("/files/jre.zip", "cut", keep=1000)   # answers that cover byte 1000 end there
    double.fail("/files/jre.zip", "cuts", at=[1000, 5000])  # cut there, once each
    with double:
        api = double.api_base                  # http://127.0.0.1:<port>/v3/

Run as a program it serves until interrupted and prints its API base first;
failures can then be set through /_control/fail?path=...&mode=...&<params>
and cleared through /_control/clear.
"""

import argparse
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

API_PREFIX = "/v3/"
FILES_PREFIX = "/files/"


class _Rule:
    def __init__(self, mode, params):
        self.mode = mode
        self.params = params
        self.released = threading.Event()  # hold: the rest may follow
        at = params.get("at", [])
        if isinstance(at, (int, str)):
            at = [int(a) for a in str(at).split(",") if a]
        self.cuts = sorted(at)  # cuts: the bytes still to cut at, each once


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # the tests read `requests` instead
        pass

    def do_GET(self):
        double = self.server.double
        parsed = urllib.parse.urlsplit(self.path)
        with double._lock:
            double.requests.append(
                {"path": parsed.path, "query": parsed.query, "headers": dict(self.headers)})
        if parsed.path.startswith("/_control/"):
            self._control(parsed)
            return
        rule = double._rules.get(parsed.path)
        if rule is not None:
            self._fail(rule)
            return
        body = double._answer(parsed.path, parsed.query)
        if body is None:
            self._send(404, b"not here\n")
            return
        status, headers, start = self._part(parsed.path, len(body))
        self._send(status, body[start:] if status in (200, 206) else b"", headers)

    def _part(self, path, length):
        """The status, headers and first byte of the answer to this request's
        Range (only "bytes=N-" is asked for by the launchers)."""
        ranges = self.server.double._ranges.get(path[len(FILES_PREFIX):], "honour") \
            if path.startswith(FILES_PREFIX) else "ignore"
        asked = self.headers.get("Range", "")
        if ranges == "ignore" or not asked.startswith("bytes=") or not asked.endswith("-"):
            return 200, [], 0
        start = int(asked[len("bytes="):-1])
        if start >= length:
            return 416, [("Content-Range", "bytes */%d" % length)], 0
        if ranges == "refuse":
            return 503, [], 0
        if ranges == "shift":  # a part that begins before the byte asked for
            start = max(0, start - 1000)
        return 206, [("Content-Range", "bytes %d-%d/%d" % (start, length - 1, length))], start

    def _control(self, parsed):
        query = dict(urllib.parse.parse_qsl(parsed.query))
        if parsed.path == "/_control/fail":
            path = query.pop("path")
            mode = query.pop("mode")
            self.server.double.fail(path, mode, **{k: _number(v) for k, v in query.items()})
        elif parsed.path == "/_control/clear":
            self.server.double.clear_failures()
        self._send(200, b"ok\n")

    def _send(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def _fail(self, rule):
        p = rule.params
        double = self.server.double
        if rule.mode == "status":
            self._send(p.get("code", 404), b"failed on command\n")
        elif rule.mode == "redirect":
            self._send(p.get("code", 302), b"", [("Location", p["location"])])
        elif rule.mode == "empty":
            self._send(200, b"")
        elif rule.mode == "big":
            self._send(200, b"x" * p["nbytes"])
        elif rule.mode in ("cut", "cuts", "stall", "hold", "slow", "no-length"):
            path = urllib.parse.urlsplit(self.path).path
            whole = double._answer(path, "") or b""
            status, headers, start = self._part(path, len(whole))
            if status not in (200, 206):
                self._send(status, b"", headers)
                return
            body = whole[start:]
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            # These answers end with the connection closed; saying so keeps
            # a client from sending its next request on it.
            self.send_header("Connection", "close")
            if rule.mode != "no-length" and not p.get("no_length"):
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            # Where the answer stops or waits, counted in this answer's body;
            # one that starts at or past that byte of the whole is whole.
            keep = p.get("keep", len(whole) // 2) - start
            if keep <= 0:
                keep = len(body)
            if rule.mode == "cut":
                self.wfile.write(body[:keep])
            elif rule.mode == "cuts":
                with double._lock:
                    later = [at for at in rule.cuts if at > start]
                    if later:
                        rule.cuts.remove(later[0])
                self.wfile.write(body[: later[0] - start] if later else body)
            elif rule.mode == "stall":
                self.wfile.write(body[:keep])
                self.wfile.flush()
                if keep < len(body):
                    double._stopping.wait(p.get("seconds", 30))
                    if not p.get("resume", 0):
                        return
                self.wfile.write(body[keep:])
            elif rule.mode == "hold":
                self.wfile.write(body[:keep])
                self.wfile.flush()
                if keep < len(body) and not rule.released.wait(p.get("seconds", 120)):
                    return
                self.wfile.write(body[keep:])
            elif rule.mode == "slow":
                # bytes_per_second, in pieces of a tenth of that
                step = max(1, p["bytes_per_second"] // 10)
                for start in range(0, len(body), step):
                    if double._stopping.is_set():
                        return
                    self.wfile.write(body[start : start + step])
                    self.wfile.flush()
                    time.sleep(0.1)
            else:
                self.wfile.write(body)
            self.close_connection = True
        else:
            self._send(500, b"unknown failure mode\n")


def _number(text):
    try:
        return int(text)
    except ValueError:
        return text


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, double, address, tls):
        self.double = double
        super().__init__(address, _Handler)
        if tls is not None:
            self.socket = tls.wrap_socket(self.socket, server_side=True)

    def verify_request(self, request, client_address):
        with self.double._lock:
            self.double.connections += 1
        return True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that go away are part of the tests


class AdoptiumDouble:
    """One server on `host` with a free port; plain HTTP unless `tls` is given."""

    def __init__(self, host="127.0.0.1", tls=None, hostname=None):
        self.host = host
        self.hostname = hostname or host  # the name put into links it hands out
        self.tls = tls
        self.most_recent_lts = 25
        self.most_recent_feature_release = 26
        self.requests = []
        self.connections = 0
        self.releases_answer = None  # raw text instead of the composed answer
        self.assets_answer = None
        self._files = {}
        self._ranges = {}
        self._package = None
        self._rules = {}
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._server = None
        self._thread = None

    # -- set-up ------------------------------------------------------------

    def add_file(self, name, path=None, data=None, ranges="honour"):
        """Serves `data` or the file at `path` at /files/<name>. A Range
        request is answered by `ranges`: honour (206 with the part asked
        for), ignore (200 with the whole), shift (206 with a part that
        begins 1000 bytes before the byte asked for) or refuse (503)."""
        self._files[name] = data if data is not None else open(path, "rb").read()
        self._ranges[name] = ranges

    def set_package(self, name, release_name="jdk-25.0.1+8", signature=None, checksum=None,
                    size=None):
        """Names the served file `name` as the package of the assets answer;
        checksum and size default to those of the file."""
        self._package = {"name": name, "signature": signature or name + ".sig",
                         "checksum": checksum, "size": size}
        self._release_name = release_name

    def fail(self, path, mode, **params):
        """From now on `path` fails: mode status (code), redirect (location,
        code), empty, big (nbytes), cut (keep: an answer that covers that
        byte of the whole ends there), cuts (at: a list of bytes; the first answer that
        covers one ends there, and that byte is not cut again), stall (keep,
        seconds, resume),
        hold (keep, then the rest once release(path) is called, or a cut after
        seconds), slow (bytes_per_second, and no_length=1 for no
        Content-Length) or no-length (no Content-Length)."""
        self._rules[path] = _Rule(mode, params)

    def release(self, path):
        """Lets a held answer of `path` send the rest."""
        self._rules[path].released.set()

    def clear_failures(self):
        self._rules.clear()

    # -- addresses ---------------------------------------------------------

    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def scheme(self):
        return "https" if self.tls is not None else "http"

    def url(self, path):
        return "%s://%s:%d%s" % (self.scheme, self.hostname, self.port, path)

    @property
    def api_base(self):
        return self.url(API_PREFIX)

    def file_url(self, name):
        return self.url(FILES_PREFIX + name)

    # -- answers -----------------------------------------------------------

    def _answer(self, path, query):
        if path == API_PREFIX + "info/available_releases":
            if self.releases_answer is not None:
                return self.releases_answer.encode()
            return json.dumps({
                "available_lts_releases": [8, 11, 17, 21, self.most_recent_lts],
                "available_releases": list(range(8, self.most_recent_feature_release + 1)),
                "most_recent_feature_release": self.most_recent_feature_release,
                "most_recent_feature_version": self.most_recent_feature_release,
                "most_recent_lts": self.most_recent_lts,
                "tip_version": self.most_recent_feature_release + 1,
            }, indent=2).encode()
        if path.startswith(API_PREFIX + "assets/latest/"):
            if self.assets_answer is not None:
                return self.assets_answer.encode()
            if self._package is None:
                return b"[]"
            feature = path[len(API_PREFIX + "assets/latest/"):].split("/")[0]
            return json.dumps([{
                "binary": {
                    "architecture": "x64", "download_count": 1, "heap_size": "normal",
                    "image_type": "jre", "jvm_impl": "hotspot", "os": "windows",
                    "package": self._package_object(), "project": "jdk",
                    "updated_at": "2026-10-21T10:00:00Z",
                },
                "release_link": self.url("/releases/" + self._release_name),
                "release_name": self._release_name,
                "vendor": "eclipse",
                "version": {"major": int(feature) if feature.isdigit() else 0,
                            "openjdk_version": self._release_name},
            }], indent=2).encode()
        if path.startswith(FILES_PREFIX):
            return self._files.get(path[len(FILES_PREFIX):])
        return None

    def _package_object(self):
        p = self._package
        data = self._files[p["name"]]
        return {
            "checksum": p["checksum"] or hashlib.sha256(data).hexdigest(),
            "checksum_link": self.file_url(p["name"] + ".sha256.txt"),
            "download_count": 1,
            "link": self.file_url(p["name"]),
            "metadata_link": self.file_url(p["name"] + ".json"),
            "name": p["name"],
            "signature_link": self.file_url(p["signature"]),
            "size": len(data) if p["size"] is None else p["size"],
        }

    # -- running -----------------------------------------------------------

    def start(self, port=0):
        self._server = _Server(self, (self.host, port), self.tls)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stopping.set()
        self._server.shutdown()
        self._server.server_close()

    def __enter__(self):
        return self if self._server else self.start()

    def __exit__(self, *exc):
        self.stop()

    def requests_for(self, path):
        with self._lock:
            return [r for r in self.requests if r["path"] == path]


def make_test_ca(folder, names=("localhost",), addresses=("127.0.0.1",)):
    """Makes a test CA and a server certificate it signs, with openssl, in
    `folder`. Returns (ca_cert_pem, server_cert_pem, server_key_pem)."""
    os.makedirs(folder, exist_ok=True)
    ca_key = os.path.join(folder, "ca.key")
    ca_cert = os.path.join(folder, "ca.pem")
    key = os.path.join(folder, "server.key")
    request = os.path.join(folder, "server.csr")
    cert = os.path.join(folder, "server.pem")
    extensions = os.path.join(folder, "server.ext")

    def openssl(*args):
        subprocess.run(("openssl",) + args, check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_cert,
            "-days", "2", "-subj", "/CN=Launcher test CA %d" % os.getpid(),
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
            "-subj", "/CN=%s" % names[0])
    alt = ",".join(["DNS:" + n for n in names] + ["IP:" + a for a in addresses])
    with open(extensions, "w") as out:
        out.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n" % alt)
    openssl("x509", "-req", "-in", request, "-CA", ca_cert, "-CAkey", ca_key,
            "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", extensions)
    return ca_cert, cert, key


def tls_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--archive", help="file served as the package")
    parser.add_argument("--signature", help="file served as the package's signature")
    parser.add_argument("--release-name", default="jdk-25.0.1+8")
    parser.add_argument("--tls-folder", help="make a test CA here and speak HTTPS")
    args = parser.parse_args(argv)

    tls = None
    hostname = None
    if args.tls_folder:
        ca, cert, key = make_test_ca(args.tls_folder)
        tls = tls_context(cert, key)
        hostname = "localhost"
    double = AdoptiumDouble(tls=tls, hostname=hostname).start(args.port)
    if args.archive:
        name = os.path.basename(args.archive)
        double.add_file(name, args.archive)
        signature = None
        if args.signature:
            signature = os.path.basename(args.signature)
            double.add_file(signature, args.signature)
        double.set_package(name, release_name=args.release_name, signature=signature)
    print(double.api_base, flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        double.stop()


if __name__ == "__main__":
    main(sys.argv[1:])
