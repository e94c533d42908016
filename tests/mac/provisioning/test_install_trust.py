"""The own-Java installation in an app folder that others can write: what
another process puts in place of Java.download or Java.verify.* while the
launcher works leads no write elsewhere and gets nothing unpacked, and
addresses with a user name or password are fetched from nowhere."""
import hashlib
import json
import os
import shutil
import tempfile
import unittest

import provbed
from provbed import AdoptiumDouble, RELEASE, leftovers, probe, records

macbed = provbed.macbed
OTHER_USER = 4321


def content(path):
    with open(path, "rb") as f:
        return f.read()


class Trust(provbed.AdoptiumCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Another Java home that runs, told apart by lib/payload.bin.
        cls.other_archive = provbed.make_archive(os.path.join(cls.files, "other.tar.gz"),
                                                 payload=16)

    def setUp(self):
        self.victims = tempfile.mkdtemp(prefix="prov_victims_")
        self.addCleanup(shutil.rmtree, self.victims, True)
        self.new_app()

    def new_app(self, api=None):
        self.app = macbed.App()
        self.addCleanup(self.app.cleanup)
        self.app.policy(f"api={api or self.adoptium.api}\n")
        self.hooks = []

    def victim(self, name, data):
        path = os.path.join(self.victims, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def before(self, tool, when, *actions):
        """Another process acts once, just before the tool starts."""
        hook = os.path.join(self.app.doubles, tool + ".before")
        with open(hook, "w") as f:
            json.dump({"when": when, "do": list(actions)}, f)
        self.hooks.append(hook)

    def install(self):
        r = probe(self.app, "install", self.app.folder, "0")
        self.assertEqual(r.returncode, 0, r.stderr)
        for hook in self.hooks:
            self.assertFalse(os.path.exists(hook), "the other process never acted")

    def assert_installed_from_adoptium(self):
        self.assertEqual((self.app.log() or "").splitlines()[-1],
                         f"MavroTest's own Java: Temurin {RELEASE} is in {self.app.path('Java')}.")
        self.assertEqual(leftovers(self.app), ["Java"])
        self.assertFalse(os.path.exists(self.app.path("Java", "lib", "payload.bin")),
                         "another archive was unpacked")

    def test_links_at_the_signature_files_lead_nowhere(self):
        pem = self.victim("pem", b"someone's file\n")
        sig = self.victim("sig", b"another file\n")
        os.symlink(pem, self.app.path("Java.verify.pem"))
        os.symlink(sig, self.app.path("Java.verify.sig"))
        self.install()
        self.assert_installed_from_adoptium()
        self.assertEqual((content(pem), content(sig)), (b"someone's file\n", b"another file\n"))

    def test_a_link_when_curl_starts_the_download_leads_nowhere(self):
        victim = self.victim("file", b"someone's file\n")
        self.before("curl", ".tar.gz", ["link", victim, self.app.path("Java.download")])
        self.install()
        self.assert_installed_from_adoptium()
        self.assertEqual(content(victim), b"someone's file\n")

    def test_the_download_exchanged_before_the_unpacking(self):
        """Only the bytes that were hashed and checked are unpacked, whatever
        stands at Java.download by then."""
        for how in ("a link to another archive", "another user's archive"):
            with self.subTest(how):
                self.new_app()
                download = self.app.path("Java.download")
                if how == "a link to another archive":
                    self.before("tar", "", ["link", self.other_archive, download])
                else:
                    planted = self.app.path("planted.tar.gz")
                    shutil.copy(self.other_archive, planted)
                    os.chown(planted, OTHER_USER, OTHER_USER)
                    self.before("tar", "", ["move", planted, download])
                self.install()
                self.assert_installed_from_adoptium()
                [tar] = records(self.app, "tar")
                self.assertEqual(tar["args"][:2], ["-xzf", "-"])

    def test_addresses_with_user_info(self):
        elsewhere = AdoptiumDouble(host="127.0.0.2").start()
        self.addCleanup(elsewhere.stop)
        elsewhere.add_file(self.adoptium.name, data=content(self.adoptium.archive))
        elsewhere.set_package(self.adoptium.name, release_name=RELEASE)
        at = f"127.0.0.2:{elsewhere.port}"

        api = f"http://localhost:@{at}/v3/"
        self.new_app(api)
        probe(self.app, "install", self.app.folder, "0")
        self.assertEqual((self.app.log() or "").splitlines()[1:], [
            f"{api}info/available_releases holds a user name or password before its host: not "
            f"fetched.",
            f"Adoptium could not be asked for Temurin's newest release ({api}).",
        ])

        # The archive link of Adoptium's answer.
        double = AdoptiumDouble().start()
        self.addCleanup(double.stop)
        link = f"http://127.0.0.1:x@{at}/files/{self.adoptium.name}"
        double.assets_answer = json.dumps([{"binary": {"package": {
            "link": link, "name": self.adoptium.name,
            "checksum": hashlib.sha256(content(self.adoptium.archive)).hexdigest(),
            "signature_link": link + ".sig"}}, "release_name": RELEASE}])
        self.new_app(double.api_base)
        probe(self.app, "install", self.app.folder, "0")
        self.assertEqual((self.app.log() or "").splitlines()[1:], [
            f"{link} holds a user name or password before its host: not fetched.",
            f"{self.adoptium.name} could not be downloaded.",
        ])
        self.assertEqual(leftovers(self.app), [])
        self.assertEqual(len(records(self.app, "curl")), 2)
        self.assertEqual(elsewhere.requests, [])


if __name__ == "__main__":
    unittest.main()
