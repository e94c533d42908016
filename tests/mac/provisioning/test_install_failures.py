"""Each way the own-Java installation can fail here: the log line of its step
and the clean-up, so that no Java.download, Java.unpacking or Java.verify.* stays;
and the policy's choices."""
import hashlib
import json
import os
import shutil
import tempfile
import unittest

import provbed
from provbed import AdoptiumDouble, FINGERPRINT, RELEASE, leftovers, probe, records

macbed = provbed.macbed
NAME = "OpenJDK25U-jre_x64_linux_hotspot_25.0.1_8.tar.gz"
NOT_USED = ": not used. Install Java 21 or later yourself, then open MavroTest again."


class Failures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.signer = provbed.Signer()
        cls.files = tempfile.mkdtemp(prefix="prov_files_")

        def archive(name, **home):
            path = provbed.make_archive(os.path.join(cls.files, name), **home)
            with open(path, "rb") as f:
                return f.read()

        cls.good = archive("good.tar.gz")
        cls.java_fails = archive("fails.tar.gz", java_exit=1)
        cls.not_tar = os.urandom(4096)
        cls.signatures = {}

    @classmethod
    def tearDownClass(cls):
        cls.signer.cleanup()
        shutil.rmtree(cls.files, ignore_errors=True)

    def signature(self, data, who="trusted", armor=False):
        key = (hashlib.sha256(data).hexdigest(), who, armor)
        if key not in self.signatures:
            path = os.path.join(self.files, "to_sign")
            with open(path, "wb") as f:
                f.write(data)
            self.signatures[key] = self.signer.sign(path, who, armor)
        return self.signatures[key]

    def serve(self, data=None, name=NAME, signature=None, **package):
        """A double serving the archive with its signature."""
        double = AdoptiumDouble().start()
        self.addCleanup(double.stop)
        data = self.good if data is None else data
        double.add_file(name, data=data)
        double.add_file(name + ".sig", data=self.signature(data) if signature is None
                        else signature)
        double.set_package(name, release_name=RELEASE, **package)
        return double

    def install(self, double=None, policy=None, interactive="0", env=None):
        app = macbed.App()
        self.addCleanup(app.cleanup)
        app.policy(policy if policy is not None else f"api={double.api_base}\n")
        r = probe(app, "install", app.folder, interactive, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        return app

    def assert_failed(self, app, line):
        lines = (app.log() or "").splitlines()
        self.assertEqual(lines[0], "No Java 21 or later on this Mac: downloading Eclipse "
                                   f"Temurin's JRE (lts) from Adoptium into {app.path('Java')}")
        self.assertEqual(lines[-1], line)
        self.assertEqual(leftovers(app), [])

    def test_adoptium_answers(self):
        bad_releases = self.serve()
        bad_releases.fail("/v3/info/available_releases", "status", code=404)
        null_release = self.serve()
        null_release.releases_answer = '{"most_recent_lts": null}'
        no_asset = self.serve()
        no_asset.fail("/v3/assets/latest/25/hotspot", "status", code=500)
        no_package = AdoptiumDouble().start()
        self.addCleanup(no_package.stop)
        for double, line in (
                (bad_releases, f"Adoptium could not be asked for Temurin's newest release "
                               f"({bad_releases.api_base})."),
                (null_release, f"Adoptium could not be asked for Temurin's newest release "
                               f"({null_release.api_base})."),
                (no_asset, "Adoptium has no Temurin JRE 25 for macOS on Apple Silicon."),
                (no_package, "Adoptium's answer has no package for Temurin JRE 25."),
                (self.serve(checksum="a" * 63), "Adoptium's answer for Temurin JRE 25 is not "
                                                "complete."),
                (self.serve(checksum="a" * 65), "Adoptium's answer for Temurin JRE 25 is not "
                                                "complete."),
                (self.serve(name="sub/" + NAME), "Adoptium's answer for Temurin JRE 25 is not "
                                                 "complete."),
                (self.serve(name="sub\\" + NAME), "Adoptium's answer for Temurin JRE 25 is not "
                                                  "complete."),
        ):
            with self.subTest(line=line, api=double.api_base):
                self.assert_failed(self.install(double), line)

    def test_plain_http_elsewhere_starts_no_curl(self):
        app = self.install(policy="api=http://adoptium.example/v3\n")
        self.assert_failed(app, "Adoptium could not be asked for Temurin's newest release "
                                "(http://adoptium.example/v3/).")
        self.assertEqual(records(app, "curl"), [])

    def test_download_and_checksum(self):
        missing = self.serve()
        missing.fail("/files/" + NAME, "status", code=404)
        cut = self.serve()
        cut.fail("/files/" + NAME, "cut", keep=len(self.good) // 2)
        # curl's exit code and first line of its standard error name the cause.
        for double, cause in (
                (missing, "curl exited with 22: curl: (22) The requested URL returned error: 404"),
                (cut, f"curl exited with 18: curl: (18) transfer closed with "
                      f"{len(self.good) - len(self.good) // 2} bytes remaining to read")):
            with self.subTest(mode=double._rules["/files/" + NAME].mode):
                self.assert_failed(self.install(double),
                                   f"{NAME} could not be downloaded ({cause}).")
        real = hashlib.sha256(self.good).hexdigest()
        self.assert_failed(self.install(self.serve(checksum="0" * 64)),
                           f"{NAME} has the SHA-256 {real}, Adoptium names {'0' * 64}: not used.")

    def test_signature_failures(self):
        no_link = self.serve()
        package = {"link": no_link.file_url(NAME), "checksum": hashlib.sha256(self.good).hexdigest(),
                   "name": NAME}
        no_link.assets_answer = json.dumps([{"binary": {"package": package},
                                             "release_name": RELEASE}])
        missing = self.serve()
        missing.fail("/files/" + NAME + ".sig", "status", code=404)
        armored = self.signature(self.good, armor=True)
        not_signed = f"{NAME} is not signed by Adoptium's signing key {FINGERPRINT} "
        for double, sentence in (
                (no_link, f"Adoptium's answer names no GPG signature for {NAME}"),
                (missing, f"the GPG signature of {NAME} could not be downloaded "
                          f"({missing.file_url(NAME + '.sig')})"),
                (self.serve(signature=self.signature(self.good, "other")),
                 not_signed + "(a signature that does not match the archive with Adoptium's "
                              "key)"),
                (self.serve(signature=self.signature(self.not_tar)),
                 not_signed + "(a signature that does not match the archive with Adoptium's "
                              "key)"),
                (self.serve(signature=self.signature(self.good).ljust(65537, b"\0")),
                 not_signed + "(the signature file is larger than 65536 bytes)"),
                (self.serve(signature=b"  " + armored),
                 not_signed + "(the signature file is not an OpenPGP signature packet)"),
                (self.serve(signature=armored.replace(b"-----\n\n", b"-----\n", 1)),
                 not_signed + "(the signature file is not an OpenPGP signature packet)"),
        ):
            with self.subTest(sentence=sentence):
                self.assert_failed(self.install(double), sentence + NOT_USED)

        with provbed.Hidden("/usr/bin/openssl"):
            app = self.install(self.serve())
        self.assert_failed(app, not_signed + "(/usr/bin/openssl could not be started)" + NOT_USED)

    def test_unpacking_and_putting_in_place(self):
        # tar's failure is named; a java that fails its probe has no more to say.
        for data, cause in ((self.not_tar, " (tar exited with 2)"), (self.java_fails, "")):
            with self.subTest(size=len(data)):
                app = self.install(self.serve(data))
                self.assert_failed(app, f"{NAME} could not be unpacked, or its java does not "
                                        f"run{cause}.")
                self.assertEqual(app.log().splitlines()[1],
                                 f"{NAME} is signed by Adoptium's signing key.")

        # Something takes the place of Java while the new one is tried.
        app = macbed.App()
        self.addCleanup(app.cleanup)
        app.policy(f"api={self.serve().api_base}\n")
        open(os.path.join(app.doubles, "java.blocks"), "w").close()
        probe(app, "install", app.folder, "0")
        self.assertEqual(app.log().splitlines()[-1],
                         f"The new Java could not be put in place at {app.path('Java')}.")
        self.assertEqual(leftovers(app), ["Java"])
        self.assertEqual(os.listdir(app.path("Java")), ["blocker"])

    def test_what_the_policy_and_the_machine_decide(self):
        double = self.serve(checksum=hashlib.sha256(self.good).hexdigest().upper())
        # The track, the slash after the base, a checksum named in capitals, no date tool.
        with provbed.Hidden("/usr/bin/date"):
            app = self.install(policy=f"api={double.api_base.rstrip('/')}\ntrack=latest\n")
        self.assertEqual(app.log().splitlines()[-1],
                         f"MavroTest's own Java: Temurin {RELEASE} is in {app.path('Java')}.")
        with open(app.path("Java", "mavroftp-java.txt")) as f:
            marker = f.read().splitlines()
        self.assertIn("feature=26", marker)
        self.assertIn("track=latest", marker)
        self.assertIn("installed=", marker)
        self.assertIn("archive_sha256=" + hashlib.sha256(self.good).hexdigest(), marker)
        self.assertEqual(double.requests[1]["path"], "/v3/assets/latest/26/hotspot")

        app = self.install(policy=f"api={double.api_base}\ntrack=Latest\n")
        with open(app.path("Java", "mavroftp-java.txt")) as f:
            self.assertIn("track=lts", f.read())

        # A java folder of any kind means nothing is to be done.
        app = macbed.App()
        self.addCleanup(app.cleanup)
        os.makedirs(app.path("java"))
        probe(app, "install", app.folder, "0")
        self.assertIsNone(app.log())
        self.assertEqual(records(app, "curl"), [])

    def test_a_file_named_java_is_reported_before_any_download(self):
        double = self.serve()
        app = macbed.App()
        self.addCleanup(app.cleanup)
        app.policy(f"api={double.api_base}\n")
        with open(app.path("Java"), "w") as f:
            f.write("not a folder")
        probe(app, "install", app.folder, "0")
        self.assertEqual(app.log().splitlines(), [
            f"{app.path('Java')} is a file where the folder of the own Java belongs. Remove or "
            f"rename it, then open MavroTest again."])
        self.assertEqual(records(app, "curl"), [])
        with open(app.path("Java")) as f:
            self.assertEqual(f.read(), "not a folder")

    def test_quiet_mode_shows_no_notice(self):
        double = self.serve()
        double.fail("/files/" + NAME, "status", code=404)
        app = self.install(double, interactive="1", env={"MAVROTEST_LAUNCHER_QUIET": ""})
        self.assert_failed(app, f"{NAME} could not be downloaded (curl exited with 22: curl: (22) "
                                f"The requested URL returned error: 404).")
        self.assertEqual(app.calls("osascript"), [])

    @unittest.skipUnless(os.path.exists(macbed.TEMURIN25 + "/release"), "no Temurin 25")
    def test_a_java_21_or_later_elsewhere(self):
        double = self.serve()
        env = {"JAVA_HOME": macbed.TEMURIN25}
        app = self.install(double, env=env)
        self.assertIsNone(app.log())
        app = self.install(policy=f"api={double.api_base}\ninstall_own=TRUE\n", env=env)
        self.assertIsNone(app.log())
        app = macbed.App()
        self.addCleanup(app.cleanup)
        app.plan("java_home", {"-v 21+": {"stdout": macbed.TEMURIN25 + "\n"}})
        app.policy(f"api={double.api_base}\n")
        probe(app, "install", app.folder, "0")
        self.assertIsNone(app.log())
        # The reader trims values, so " true" is true as well.
        app = self.install(policy=f"api={double.api_base}\ninstall_own= true\n", env=env)
        self.assertEqual(leftovers(app), ["Java"])

    def test_a_java_for_another_processor_does_not_count(self):
        # A Java 25 that this process cannot load, named by JAVA_HOME and by
        # java_home: the discovery would pass it over, so an own Java is installed.
        double = self.serve()
        foreign = macbed.foreign_home(os.path.join(self.files, "intel"), release="25")
        app = macbed.App()
        self.addCleanup(app.cleanup)
        app.plan("java_home", {"-v 21+": {"stdout": foreign + "\n"}})
        app.policy(f"api={double.api_base}\n")
        r = probe(app, "install", app.folder, "0", env={"JAVA_HOME": foreign})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(leftovers(app), ["Java"])

    def test_https_only_with_its_redirects(self):
        ca, cert, key = provbed.make_test_ca(os.path.join(self.files, "ca"))
        double = AdoptiumDouble(tls=provbed.tls_context(cert, key), hostname="localhost").start()
        self.addCleanup(double.stop)
        double.add_file(NAME, data=self.good)
        double.add_file(NAME + ".sig", data=self.signature(self.good))
        double.set_package(NAME, release_name=RELEASE)
        env = {"CURL_CA_BUNDLE": ca}
        app = self.install(double, env=env)
        self.assertEqual(leftovers(app), ["Java"])
        https = provbed.CURL_FIRST + ["--proto", "=https", "--proto-redir",
                 "=https"]
        self.assertEqual([c["args"] for c in records(app, "curl")][2:],
                         [https + [double.file_url(NAME)],
                          https + ["--max-filesize", "4194303", double.file_url(NAME + ".sig")]])

        plain = self.serve()
        double.fail("/files/" + NAME, "redirect", location=plain.file_url(NAME))
        app = self.install(double, env=env)
        self.assert_failed(app, f"{NAME} could not be downloaded (curl exited with 1: curl: (1) "
                                f"Protocol \"http\" not supported or disabled in libcurl).")
        self.assertEqual(plain.requests_for("/files/" + NAME), [])


if __name__ == "__main__":
    unittest.main()
