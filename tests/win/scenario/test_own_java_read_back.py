"""The archive that is checked and unpacked is the one whose SHA-256 matched:
another file put in Java.download's place while the download runs does not
reach the signature check or the Java folder.

Windows refuses to rename a file over one that the launcher holds without
sharing; under Wine a Unix rename is outside that rule, which opens the
window a program of the user would need: the archive's answer is held half
sent, Java.download is replaced by another archive signed by the same key,
then the rest follows."""
import os
import shutil
import sys
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from install_bed import ARCHIVE, FINGERPRINT, TOP, InstallCase, make_zip  # noqa: E402

SWAPPED_IN = "swapped-in.txt"


class ReadBack(InstallCase):

    def swap_archive(self):
        """Another archive signed by the trusted key, with a file of its own."""
        path = os.path.join(self.work, "other.zip")
        make_zip(path)
        with zipfile.ZipFile(path, "a") as archive:
            archive.writestr(TOP + "/" + SWAPPED_IN, "not the archive Adoptium named")
        with open(path, "rb") as f:
            return f.read(), self.signer.sign(path)

    def wait_for_download(self, nbytes, background):
        download = os.path.join(self.folder, "Java.download")
        deadline = time.monotonic() + 60
        while not (os.path.exists(download) and os.path.getsize(download) >= nbytes):
            self.assertIsNone(background.process.poll(), background.output())
            self.assertLess(time.monotonic(), deadline, "the download did not start")
            time.sleep(0.05)
        return download

    def test_file_put_in_place_during_the_download_is_not_used(self):
        path = os.path.join(self.work, ARCHIVE)
        named = make_zip(path)
        named_signature = self.signer.sign(path)
        other, other_signature = self.swap_archive()
        cases = [
            # (what, signature served, a line the start must log, installs)
            ("the named archive's signature", named_signature,
             "%s is signed by Adoptium's signing key" % ARCHIVE, True),
            ("the other archive's signature", other_signature,
             "%s is not signed by Adoptium's signing key %s (a signature that does not match the "
             "archive with Adoptium's key): not used. Install Java 25 or later yourself, then "
             "start MavroMFT again." % (ARCHIVE, FINGERPRINT), False),
        ]
        for what, signature, line, installs in cases:
            with self.subTest(signature=what):
                log = os.path.join(self.folder, "wrapper.log")
                if os.path.exists(log):
                    os.remove(log)
                self.serve(data=named, signature=signature)
                held = "/files/" + ARCHIVE
                self.double.fail(held, "hold", keep=len(named) // 2)
                background = self.background_console()
                download = self.wait_for_download(len(named) // 2, background)
                replacement = download + ".new"
                with open(replacement, "wb") as f:
                    f.write(other)
                os.replace(replacement, download)
                self.double.release(held)
                result = background.finish(timeout=120)
                lines = self.launcher_lines()
                self.assertFalse(os.path.exists(os.path.join(self.java, SWAPPED_IN)),
                                 "\n".join(lines))
                self.assertIn(line, lines)
                self.assertEqual(os.path.isfile(os.path.join(self.java, "mavroftp-java.txt")),
                                 installs, "\n".join(lines))
                self.assertFalse(os.path.exists(download))
                self.assertEqual(0 if installs else 1, result.code, "\n".join(lines))
                self.double.clear_failures()
                shutil.rmtree(self.java, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
