"""scripts/sign_windows.sh with a throwaway certificate and a local RFC 3161
server (openssl ts): both programs come out signed with SHA-256, verified by
osslsigncode and by Wine's WinVerifyTrust, and still run; the unsigned
programs stay the build's bytes, which a signed one without its signature is
again; the password never stands on a command line."""
import hashlib
import http.server
import os
import shutil
import stat
import subprocess
import tempfile
import threading
import unittest

from wine_run import BIN, SOURCE, TOOLS, run, windows_path

PROGRAMS = {"service_launcher.exe": "MavroMFT launcher", "gui_launcher.exe": "MavroTest launcher"}
PASSWORD = "throwaway pass phrase 7"
SCRIPT = os.path.join(SOURCE, "scripts", "sign_windows.sh")
TRUST_E_NOSIGNATURE = "0x800b0100"
TRUST_E_BAD_DIGEST = "0x80096010"


def openssl(*args, cwd):
    subprocess.run(("openssl",) + args, cwd=cwd, check=True, capture_output=True)


class TimestampServer(http.server.ThreadingHTTPServer):
    """Answers RFC 3161 queries with `openssl ts -reply`, signed by a test TSA."""

    def __init__(self, folder):
        self.folder = folder
        self.queries = 0
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key", "-out",
                "tsa.pem", "-days", "2", "-subj", "/CN=Launcher test TSA",
                "-addext", "extendedKeyUsage=critical,timeStamping",
                "-addext", "keyUsage=critical,digitalSignature", cwd=folder)
        with open(os.path.join(folder, "tsa.cnf"), "w") as f:
            f.write("[tsa]\ndefault_tsa = test\n[test]\nserial = %s\nsigner_digest = sha256\n"
                    "default_policy = 1.2.3.4.1\ndigests = sha256\naccuracy = secs:1\n"
                    "ess_cert_id_alg = sha256\n" % os.path.join(folder, "tsa.serial"))
        with open(os.path.join(folder, "tsa.serial"), "w") as f:
            f.write("01\n")
        super().__init__(("127.0.0.1", 0), TimestampHandler)

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.server_address[1]


class TimestampHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_POST(self):
        server = self.server
        query = self.rfile.read(int(self.headers["Content-Length"]))
        with tempfile.TemporaryDirectory(dir=server.folder) as scratch:
            with open(os.path.join(scratch, "query"), "wb") as f:
                f.write(query)
            openssl("ts", "-reply", "-config", "tsa.cnf", "-queryfile",
                    os.path.join(scratch, "query"), "-signer", "tsa.pem", "-inkey", "tsa.key",
                    "-out", os.path.join(scratch, "reply"), cwd=server.folder)
            with open(os.path.join(scratch, "reply"), "rb") as f:
                reply = f.read()
        server.queries += 1
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


class SignWindows(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sign_windows_")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.dist = os.path.join(self.folder, "dist")
        os.mkdir(self.dist)
        self.unsigned = {}
        for name in PROGRAMS:
            shutil.copyfile(os.path.join(BIN, name), os.path.join(self.dist, name))
            with open(os.path.join(BIN, name), "rb") as f:
                self.unsigned[name] = f.read()
        # A throwaway code-signing certificate in a PKCS #12 file.
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                "cert.pem", "-days", "2", "-subj", "/CN=Launcher test signer",
                "-addext", "extendedKeyUsage=codeSigning",
                "-addext", "keyUsage=critical,digitalSignature", cwd=self.folder)
        self.password_file = self.secret_file("password", PASSWORD + "\n")
        openssl("pkcs12", "-export", "-inkey", "key.pem", "-in", "cert.pem", "-out", "signer.pfx",
                "-passout", "file:password", cwd=self.folder)
        self.pfx = os.path.join(self.folder, "signer.pfx")
        # osslsigncode behind a double that notes every command line it is given.
        self.argv_log = os.path.join(self.folder, "osslsigncode.argv")
        doubles = os.path.join(self.folder, "bin")
        os.mkdir(doubles)
        double = os.path.join(doubles, "osslsigncode")
        with open(double, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec "%s" "$@"\n'
                    % (self.argv_log, shutil.which("osslsigncode")))
        os.chmod(double, 0o755)
        self.env = dict(os.environ, PATH=doubles + os.pathsep + os.environ["PATH"])

    def secret_file(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
        return path

    def sign(self, *extra, password_file=None):
        return subprocess.run(["sh", SCRIPT, "--pfx", self.pfx, "--password-file",
                               password_file or self.password_file, "--dist", self.dist, *extra],
                              env=self.env, capture_output=True, text=True, timeout=120)

    def verify(self, path, *extra):
        return subprocess.run(["osslsigncode", "verify", "-in", path, "-CAfile",
                               os.path.join(self.folder, "cert.pem"), *extra],
                              capture_output=True, text=True)

    def trust(self, path):
        result = run(os.path.join(TOOLS, "verify_trust.exe"), windows_path(path))
        self.assertEqual(result.code, 0, result)
        return result.output.strip().partition("=")[2]

    def signed(self, name):
        return os.path.join(self.dist, "signed", name)

    def assert_unsigned_untouched(self):
        for name, data in self.unsigned.items():
            with open(os.path.join(self.dist, name), "rb") as f:
                self.assertTrue(f.read() == data, name + " in dist/ changed")
            stripped = os.path.join(self.folder, name + ".stripped")
            if os.path.exists(stripped):
                os.remove(stripped)
            subprocess.run(["osslsigncode", "remove-signature", "-in", self.signed(name), "-out",
                            stripped], check=True, capture_output=True)
            with open(stripped, "rb") as f:
                self.assertTrue(f.read() == data, name + " without its signature differs")

    def test_signed_programs_verify_and_run(self):
        result = self.sign()
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, description in PROGRAMS.items():
            with self.subTest(program=name):
                checked = self.verify(self.signed(name))
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                self.assertIn("Message digest algorithm  : SHA256", checked.stdout)
                self.assertIn("Signature verification: ok", checked.stdout)
                self.assertIn("Text description: " + description, checked.stdout)
                self.assertIn("Subject: /CN=Launcher test signer", checked.stdout)
                self.assertIn("Timestamp is not available", checked.stdout)
                # Wine checks the signature and the digest (not whether it
                # trusts the certificate's root, which Windows does).
                self.assertEqual(self.trust(self.signed(name)), "0x00000000")
                self.assertEqual(self.trust(os.path.join(self.dist, name)), TRUST_E_NOSIGNATURE)
        with open(self.signed("service_launcher.exe"), "rb") as f:
            tampered = bytearray(f.read())
        tampered[4096] ^= 1
        with open(os.path.join(self.folder, "tampered.exe"), "wb") as f:
            f.write(tampered)
        self.assertEqual(self.trust(os.path.join(self.folder, "tampered.exe")), TRUST_E_BAD_DIGEST)
        self.assertNotEqual(self.verify(os.path.join(self.folder, "tampered.exe")).returncode, 0)
        # The signed program is the program.
        version = run(self.signed("service_launcher.exe"), "version")
        self.assertEqual(version.code, 0, version)
        self.assertEqual(version.output, run(os.path.join(self.dist, "service_launcher.exe"),
                                             "version").output)
        self.assert_unsigned_untouched()
        with open(os.path.join(self.dist, "signed", "SHA256SUMS")) as f:
            sums = f.read()
        for name in PROGRAMS:
            with open(self.signed(name), "rb") as f:
                self.assertIn("%s  %s\n" % (hashlib.sha256(f.read()).hexdigest(), name), sums)
        with open(self.argv_log) as f:
            command_lines = f.read()
        self.assertIn("-readpass " + self.password_file, command_lines)
        self.assertNotIn(PASSWORD, command_lines)

    def test_timestamp_from_an_rfc3161_server(self):
        tsa = TimestampServer(self.folder)
        threading.Thread(target=tsa.serve_forever, daemon=True).start()
        self.addCleanup(tsa.server_close)
        self.addCleanup(tsa.shutdown)
        result = self.sign("--timestamp", tsa.url)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(tsa.queries, len(PROGRAMS))
        for name in PROGRAMS:
            with self.subTest(program=name):
                checked = self.verify(self.signed(name), "-TSA-CAfile",
                                      os.path.join(self.folder, "tsa.pem"))
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
                self.assertIn("Timestamp Server Signature verification: ok", checked.stdout)
                self.assertIn("Signature verification: ok", checked.stdout)
        self.assert_unsigned_untouched()

    def test_refusals_leave_no_signed_program(self):
        wrong = self.secret_file("wrong", "not the password\n")
        cases = [
            ("wrong password", ["--password-file", wrong], "could not sign service_launcher.exe"),
            ("no password file", ["--password-file", os.path.join(self.folder, "none")],
             "can't read the password file"),
            ("no timestamp server", ["--timestamp", "http://127.0.0.1:9/"],
             "could not sign service_launcher.exe"),
            ("not an address", ["--timestamp", "tsa.example"], "not a timestamp server address"),
        ]
        for label, extra, message in cases:
            with self.subTest(case=label):
                args = list(extra)
                password_file = None
                if args[0] == "--password-file":
                    password_file = args[1]
                    args = args[2:]
                result = self.sign(*args, password_file=password_file)
                self.assertEqual(result.returncode, 1, result)
                self.assertIn(message, result.stderr)
                signed = os.path.join(self.dist, "signed")
                self.assertEqual(os.listdir(signed) if os.path.isdir(signed) else [], [])
        os.remove(os.path.join(self.dist, "gui_launcher.exe"))
        result = self.sign()
        self.assertEqual(result.returncode, 1)
        self.assertIn("gui_launcher.exe is missing", result.stderr)

    def test_build_sums_leave_signed_copies_out(self):
        os.makedirs(os.path.join(self.dist, "signed"))
        shutil.copyfile(os.path.join(self.dist, "gui_launcher.exe"), self.signed("gui_launcher.exe"))
        subprocess.run(["cmake", "-DDIST_DIR=" + self.dist, "-P",
                        os.path.join(SOURCE, "cmake", "dist_sums.cmake")], check=True)
        with open(os.path.join(self.dist, "SHA256SUMS")) as f:
            self.assertEqual(f.read(), "".join(
                "%s  %s\n" % (hashlib.sha256(self.unsigned[n]).hexdigest(), n)
                for n in sorted(PROGRAMS)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
