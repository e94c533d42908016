"""The test signer leaves no GnuPG agent and no home behind: after cleanup, after a
user that never calls it, and not at the exit of a forked child."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gpg_signer import Signer  # noqa: E402


def live_agents(home):
    """Pids of gpg-agent processes of this home that have not ended (zombies have)."""
    pids = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if state != "Z" and os.path.basename(argv[0]) == b"gpg-agent" \
                and home.encode() in argv:
            pids.append(int(pid))
    return pids


def agents_end(home):
    """Whether the agents of home are gone; the kill is asynchronous, so allow 10 s."""
    deadline = time.monotonic() + 10
    while live_agents(home):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


# Signs once (which starts the agent), prints the home, then does what argv[1] says.
CHILD = r"""
import os, sys
sys.path.insert(0, sys.argv[2])
from gpg_signer import Signer
s = Signer()
path = os.path.join(s.home, "f")
open(path, "w").write("x")
s.sign(path)
print(s.home, flush=True)
if sys.argv[1] == "fork":
    pid = os.fork()
    if pid == 0:
        sys.exit(0)  # the child's exit runs the inherited atexit hooks
    os.waitpid(pid, 0)
    print(os.path.isdir(s.home), flush=True)
"""


class SignerCleanup(unittest.TestCase):
    def test_cleanup_stops_the_agent_and_removes_the_home(self):
        s = Signer()
        with tempfile.NamedTemporaryFile(dir=s.home, delete=False) as f:
            f.write(b"x")
        s.sign(f.name)
        self.assertTrue(live_agents(s.home), "signing should have started an agent")
        s.cleanup()
        self.assertFalse(os.path.exists(s.home))
        self.assertTrue(agents_end(s.home))
        s.cleanup()  # a second call is harmless

    def run_child(self, mode):
        done = subprocess.run([sys.executable, "-c", CHILD, mode, os.path.dirname(
            os.path.abspath(__file__))], capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.split()

    def test_a_user_that_forgets_cleanup_leaves_nothing(self):
        home, = self.run_child("forget")
        self.assertFalse(os.path.exists(home))
        self.assertTrue(agents_end(home))

    def test_a_forked_child_leaves_its_parents_home_alone(self):
        home, kept = self.run_child("fork")
        self.assertEqual(kept, "True")
        self.assertFalse(os.path.exists(home))  # the parent's own exit removed it
        self.assertTrue(agents_end(home))


if __name__ == "__main__":
    unittest.main()
