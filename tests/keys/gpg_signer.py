"""GnuPG with the test keys of this folder, for the test beds of both
launchers: "trusted" is the key of the test builds, "other" one they do not
know."""
import atexit
import os
import shutil
import subprocess
import tempfile

KEYS = os.path.dirname(os.path.abspath(__file__))


class Signer:
    def __init__(self, keys=KEYS):
        self.home = tempfile.mkdtemp(prefix="test_gpg_")
        # The agent that the first gpg call starts outlives this process unless it is
        # stopped, and not every user calls cleanup (or gets to it).
        self._owner = os.getpid()
        atexit.register(self.cleanup)
        for who in ("trusted", "other"):
            self.gpg("--import", os.path.join(keys, who + ".sec.asc"))

    def gpg(self, *args):
        return subprocess.run(["gpg", "--homedir", self.home, "--batch", "--yes", *args],
                              check=True, capture_output=True)

    def sign(self, path, who="trusted", armor=False, extra=()):
        """Signs the file detached (next to it, .sig or .asc); returns the signature."""
        out = path + (".asc" if armor else ".sig")
        self.gpg("-u", who + "@test.invalid", *(["--armor"] if armor else []), *extra,
                 "--detach-sign", "-o", out, path)
        with open(out, "rb") as f:
            return f.read()

    def cleanup(self):
        """Stops the agent of this home and removes the home; a second call does nothing."""
        # A forked child exits through atexit as well, and must not take its parent's agent.
        if self._owner != os.getpid() or not os.path.isdir(self.home):
            return
        subprocess.run(["gpgconf", "--homedir", self.home, "--kill", "all"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.home, ignore_errors=True)
