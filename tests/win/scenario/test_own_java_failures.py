"""Every failure of the own-Java installation that the test bed can cause,
with its exact text in the log and the last-failure text, and what it leaves:
no Java.download and no Java folder (but for a Java folder that could not be
made and a download file that could not be written, which stay as found)."""
import hashlib
import json
import os
import re
import shutil
import socket
import struct
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, FINGERPRINT, RELEASE, TOP, InstallCase, make_zip  # noqa: E402

ASSETS_PATH = "/v3/assets/latest/25/hotspot"
ASSETS_QUERY = "?architecture=x64&image_type=jre&os=windows&vendor=eclipse"
OTHER_SUM = "0123456789abcdef" * 4


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def zip_with(path, extra_entries):
    """The usual archive with entries added by hand."""
    data = make_zip(path)
    with zipfile.ZipFile(path, "a") as archive:
        for name, content in extra_entries:
            archive.writestr(name, content)
    with open(path, "rb") as f:
        return f.read()


def claim_sizes(data, prefix, size):
    """The archive with the central directory's uncompressed size of every
    entry whose name starts with `prefix` set to `size`."""
    data = bytearray(data)
    end = data.rfind(b"PK\x05\x06")
    count, _, offset = struct.unpack_from("<HII", data, end + 10)
    for _ in range(count):
        name_n, extra_n, comment_n = struct.unpack_from("<HHH", data, offset + 28)
        if data[offset + 46:offset + 46 + name_n].decode().startswith(prefix):
            struct.pack_into("<I", data, offset + 24, size)
        offset += 46 + name_n + extra_n + comment_n
    return bytes(data)


class Failures(InstallCase):

    def api(self):
        return self.double.api_base

    def check(self, expected, leaves=()):
        """Runs a console start, which goes on without a Java after the failure."""
        result = self.console()
        lines = self.launcher_lines()
        matching = [line for line in lines if re.fullmatch(expected, line)]
        self.assertEqual(1, len(matching), "no line %r in:\n%s" % (expected, "\n".join(lines)))
        self.assertEqual(sorted(leaves), self.leftovers(), "\n".join(lines))
        # Java was looked for elsewhere and not found.
        self.assertEqual(1, result.code, "\n".join(lines))
        return matching[0]

    # -- the lookup --------------------------------------------------------

    def test_releases_question_not_answered(self):
        self.serve()
        self.double.fail("/v3/info/available_releases", "status", code=404)
        self.check(re.escape(
            "Adoptium could not be asked for Temurin's newest release (HTTP 404 for "
            "%sinfo/available_releases). Is %s reachable from this computer?"
            % (self.api(), self.api())))

    def test_releases_answer_without_the_number(self):
        self.serve()
        self.double.releases_answer = '{"most_recent_lts": null, "most_recent_feature_release": 26}'
        self.check(re.escape(
            "Adoptium could not be asked for Temurin's newest release (no answer). "
            "Is %s reachable from this computer?" % self.api()))

    def test_api_without_a_server(self):
        api = "http://127.0.0.1:%d/v3" % closed_port()  # the slash is added
        self.write_policy("api=%s\n" % api)
        self.check(re.escape("Adoptium could not be asked for Temurin's newest release (%s/info/"
                             "available_releases: The connection to the server failed.). Is %s/ "
                             "reachable from this computer?" % (api, api)))

    def test_assets_question_fails(self):
        assets = "%sassets/latest/25/hotspot%s" % (self.api(), ASSETS_QUERY)
        for mode, params, error in [
            ("big", {"nbytes": 4 * 1048576 + 1}, assets + " answered too much"),
            ("empty", {}, assets + " answered nothing"),
            ("status", {"code": 500}, "HTTP 500 for " + assets),
        ]:
            with self.subTest(mode=mode):
                self.serve()
                self.double.fail(ASSETS_PATH, mode, **params)
                self.check(re.escape("Adoptium has no Temurin JRE 25 for Windows x64: " + error))
                self.double.clear_failures()
                os.remove(os.path.join(self.folder, "wrapper.log"))

    def test_assets_answer_without_a_package(self):
        self.serve()
        self.double.assets_answer = "[]"
        self.check(re.escape("Adoptium's answer has no package for Temurin JRE 25"))

    def test_assets_answer_not_complete(self):
        self.serve(checksum="ab" * 31 + "a")
        self.check(re.escape("Adoptium's answer for Temurin JRE 25 is not complete"))

    def test_latest_track_asks_for_the_feature_release(self):
        self.write_policy("api=%s\ntrack=latest\n" % self.api())
        self.serve()
        self.double.assets_answer = "[]"
        self.check(re.escape("Adoptium's answer has no package for Temurin JRE 26"))

    # -- the download ------------------------------------------------------

    def test_not_enough_disk_space_for_the_download(self):
        size = 10 ** 15
        self.serve(size=size)
        need = size * 13 // 4194304 + 16
        self.check(re.escape("There is not enough free disk space for Java in %s: it needs about "
                             "%d MB to be downloaded and unpacked, and the drive has "
                             % (self.win(), need)) + r"\d+" +
                   re.escape(" MB free. Free some space on it (or install Java 25 or later "
                             "yourself), then start MavroMFT again."))

    def test_download_file_cannot_be_written(self):
        self.serve()
        os.makedirs(os.path.join(self.folder, "Java.download"))
        self.check(re.escape("Can't write %s: " % self.win("Java.download")) + r".+" +
                   re.escape(". MavroMFT needs to write in its own folder to download Java."),
                   leaves=["Java.download"])

    def test_archive_not_downloaded(self):
        url = self.double.file_url(ARCHIVE)
        for mode, params, error in [
            ("status", {"code": 404}, re.escape("HTTP 404 for " + url)),
            # Once more than the download is resumed.
            ("cuts", {"at": [5000, 6000, 7000, 8000]},
             re.escape("the download of %s broke off: The connection with the server has been "
                       "reset or terminated." % url)),
        ]:
            with self.subTest(mode=mode):
                self.serve()
                self.double.fail("/files/" + ARCHIVE, mode, **params)
                self.check(re.escape("%s could not be downloaded: " % ARCHIVE) + error)
                self.double.clear_failures()
                os.remove(os.path.join(self.folder, "wrapper.log"))

    def test_checksum_names_another_digest(self):
        data = self.serve(checksum=OTHER_SUM)
        self.check(re.escape("%s has the SHA-256 %s, Adoptium names %s: not used"
                             % (ARCHIVE, hashlib.sha256(data).hexdigest(), OTHER_SUM)))

    # -- the signature -----------------------------------------------------

    def test_answer_names_no_signature(self):
        data = self.serve()
        self.double.assets_answer = json.dumps([{
            "binary": {"package": {
                "checksum": hashlib.sha256(data).hexdigest(),
                "link": self.double.file_url(ARCHIVE), "name": ARCHIVE, "size": len(data)}},
            "release_name": RELEASE}])
        self.check(re.escape("Adoptium's answer names no GPG signature for %s: not used. Install "
                             "Java 25 or later yourself, then start MavroMFT again." % ARCHIVE))

    def test_signature_not_downloaded(self):
        link = self.double.file_url(ARCHIVE + ".sig")
        for mode, params, error in [
            ("status", {"code": 404}, "HTTP 404 for " + link),
            ("empty", {}, "no answer"),
        ]:
            with self.subTest(mode=mode):
                self.serve()
                self.double.fail("/files/%s.sig" % ARCHIVE, mode, **params)
                self.check(re.escape("The GPG signature of %s could not be downloaded (%s): %s. "
                                     "Not used." % (ARCHIVE, link, error)))
                self.double.clear_failures()
                os.remove(os.path.join(self.folder, "wrapper.log"))

    def test_signature_file_that_is_a_web_page(self):
        self.serve(signature=b"<html><body>Not Found</body></html>\n")
        self.check(re.escape(
            "%s is not signed by Adoptium's signing key %s (the signature file is not an "
            "OpenPGP signature packet): not used. Install Java 25 or later yourself, then "
            "start MavroMFT again." % (ARCHIVE, FINGERPRINT)))

    # -- unpacking, probe, marker ------------------------------------------

    def test_java_folder_cannot_be_made(self):
        # A link that leads nowhere is neither file nor folder to the launcher,
        # and no folder can be made in its place. (A file there is reported
        # before the download: test_own_java_causes.)
        # The unpack folder passes over a name it cannot use for the next
        # spare name, so each of them leads nowhere.
        self.serve()
        names = ["Java.unpacking"] + ["Java.unpacking-%d" % i for i in (2, 3, 4)]
        for name in names:
            os.symlink("nowhere", os.path.join(self.folder, name))
        self.check(re.escape("Can't make the folder %s: " % self.win("Java.unpacking")) + ".+")
        for name in names:
            self.assertEqual("nowhere", os.readlink(os.path.join(self.folder, name)))

    def test_java_that_leads_nowhere_is_not_put_in_place(self):
        # Wine shows nothing at a link that leads nowhere, and refuses to
        # rename onto it: the unpacked Java is not put there, and goes.
        self.serve()
        os.symlink("nowhere", self.java)
        self.check(re.escape("The new Java could not be put in place at %s: " % self.win("Java"))
                   + ".+")
        self.assertEqual("nowhere", os.readlink(self.java))
        self.assertFalse(os.path.lexists(os.path.join(self.folder, "Java.unpacking")))

    def test_not_enough_disk_space_for_the_unpacking(self):
        # Entries that claim nearly 4 GiB each, more in all than the drive has.
        claimed = 0xFFFFFFFE
        count = shutil.disk_usage(self.folder).free // claimed + 4
        path = os.path.join(self.work, ARCHIVE)
        data = zip_with(path, [("%s/lib/huge-%d" % (TOP, i), "x") for i in range(count)])
        data = claim_sizes(data, TOP + "/lib/huge-", claimed)
        self.serve(data=data)
        with open(path, "wb") as f:
            f.write(data)
        with zipfile.ZipFile(path) as archive:
            need = sum(item.file_size for item in archive.infolist()) // 1048576 + 16
        self.check(re.escape("There is not enough free disk space for Java in %s: it needs about "
                             "%d MB unpacked, and the drive has " % (self.win(), need)) + r"\d+" +
                   re.escape(" MB free. Free some space on it (or install Java 25 or later "
                             "yourself), then start MavroMFT again."))

    def test_archive_that_cannot_be_unpacked(self):
        # The second name shows that the reason's entry name keeps its letters.
        for name in ("escape.txt", "fl\u00fccht\u00e4.txt"):
            with self.subTest(name=name):
                path = os.path.join(self.work, ARCHIVE)
                self.serve(data=zip_with(path, [(TOP + "/../../" + name, "out")]))
                self.check(re.escape("%s could not be unpacked into %s: a path with .. in the zip: "
                                     "%s/../../%s" % (ARCHIVE, self.win("Java.unpacking"), TOP, name)))
                self.assertFalse(os.path.exists(os.path.join(self.root, name)))

    def test_names_windows_would_read_differently(self):
        # Each one, written by plain Win32 calls, lands elsewhere than named
        # or not in a file at all.
        cases = [
            (TOP + "/bin/java.exe.", "a name ending in a dot or a space in the zip: %s"),
            (TOP + "/bin/java.exe ", "a name ending in a dot or a space in the zip: %s"),
            (TOP + "/.. /.. /escape.txt", "a path with .. in the zip: %s"),
            (TOP + "/lib/modules:stream", "an alternate data stream in the zip: %s"),
            (TOP + "/lib/NUL.txt", "a device name in the zip: %s"),
            (TOP + "/lib/a|b", "a character Windows forbids in the zip: %s"),
        ]
        for name, reason in cases:
            with self.subTest(name=name):
                if os.path.exists(self.log_path()):
                    os.remove(self.log_path())
                shutil.rmtree(self.java, ignore_errors=True)
                path = os.path.join(self.work, ARCHIVE)
                self.serve(data=zip_with(path, [(name, "not java")]))
                self.check(re.escape("%s could not be unpacked into %s: " % (ARCHIVE, self.win("Java.unpacking"))
                                     + reason % name))
                for folder in (self.root, self.folder):
                    self.assertFalse(os.path.exists(os.path.join(folder, "escape.txt")))

    def test_unpacked_java_that_does_not_run(self):
        path = os.path.join(self.work, ARCHIVE)
        self.serve(data=make_zip(path, java_script="version: exit 3\n"))
        self.check(re.escape("Temurin %s was unpacked into %s, but its java.exe does not run here"
                             % (RELEASE, self.win("Java.unpacking"))))

    def test_marker_cannot_be_written(self):
        # A folder in the archive where the marker goes.
        path = os.path.join(self.work, ARCHIVE)
        self.serve(data=zip_with(path, [(TOP + "/mavroftp-java.txt/keep", "x")]))
        self.check(re.escape("Can't write %s\\mavroftp-java.txt: " % self.win("Java.unpacking")) +
                   ".+")


if __name__ == "__main__":
    unittest.main()
