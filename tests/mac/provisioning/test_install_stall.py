"""A download that stalls ends: the Adoptium double sends the first 1,000
bytes of the JRE and then nothing. The start in curl gives up after curl's
stall limit (less than 1 KiB/s for 60 s) with the cause in the log, the start
that waited on Java.lock meanwhile goes on, and it downloads the Java."""
import time
import unittest

import provbed
from provbed import RELEASE

macbed = provbed.macbed

STALL_SECS = 60
MARGIN_SECS = 30


class StalledDownload(provbed.AppCase):

    def test_stalled_transfer_ends_and_the_next_start_downloads(self):
        archive = "/files/" + self.adoptium.name
        self.adoptium.double.fail(archive, "stall", keep=1000, seconds=600)
        began = time.monotonic()
        first = self.launch(3)
        # curl holds the 1,000 bytes in its own buffer, so the request is what shows.
        self.wait_for(lambda: self.adoptium.double.requests_for(archive), "stalled download")
        second = self.launch(4)
        self.wait_for(lambda: "this start waits for it." in (self.app.log() or ""),
                      "second start waiting")
        # The stalled transfer keeps stalling; only what follows is served whole.
        self.adoptium.double.clear_failures()

        out, err = first.communicate(timeout=STALL_SECS + MARGIN_SECS + 60)
        took = time.monotonic() - began
        self.assertEqual(first.returncode, 1, err)
        self.assertLess(took, STALL_SECS + MARGIN_SECS)
        self.assertGreaterEqual(took, STALL_SECS)
        log = self.app.log()
        self.assertIn(f"{self.adoptium.name} could not be downloaded (no connection within 30 "
                      f"seconds, or less than 1024 bytes a second for 60 seconds: curl exited "
                      f"with 28: ", log)

        out, err = second.communicate(timeout=120)
        self.assertEqual(second.returncode, 4, err)
        self.assertEqual(macbed.probe_lines(out, "java:"), [self.app.path("Java")])
        self.assertIn(f"MavroTest's own Java: Temurin {RELEASE} is in {self.app.path('Java')}.",
                      self.app.log())


if __name__ == "__main__":
    unittest.main()
