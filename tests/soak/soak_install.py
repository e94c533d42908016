"""Soak rounds of the own-Java installation on both platforms, run by
scripts/soak.sh (not part of the test command):

    python3 tests/soak/soak_install.py N

Per platform, N rounds killed at a random moment of the installation, each
followed by a start that is left alone, and N double starts at a random
offset. Each round checks the invariant its line names; the figures are
printed as "<case>: K of N survived (<invariant>)". The exit code is 1 when
a round did not survive.

The environment of each platform's scenarios is taken from CTest (the
windows and host builds must exist, and Wine's test server must run).
"""
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INVARIANT = ("no half or unverified Java started, nothing but the launcher's own files "
             "touched, the next start recovers by itself")


def ctest_environment(build, name):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True).stdout
    for test in json.loads(shown)["tests"]:
        if test["name"] == name:
            for prop in test.get("properties", []):
                if prop["name"] == "ENVIRONMENT":
                    return dict(item.split("=", 1) for item in prop["value"])
    raise SystemExit("no test %s in %s: build it first (scripts/soak.sh)" % (name, build))


class UserFiles:
    """A user's files beside and outside the launcher's, which no round may touch."""

    def __init__(self, folder, outside):
        self.paths = [os.path.join(folder, "user-notes.txt"), os.path.join(outside, "user.txt")]
        for path in self.paths:
            with open(path, "w") as f:
                f.write("the user's %s\n" % path)

    def intact(self):
        for path in self.paths:
            try:
                with open(path) as f:
                    if f.read() != "the user's %s\n" % path:
                        return False
            except OSError:
                return False
        return True


all_survived = True


def soak(case, rounds, one_round):
    """Runs `one_round()` `rounds` times (None: survived, else what went
    wrong) and prints the figure."""
    global all_survived
    failures = [failure for failure in (one_round() for _ in range(rounds)) if failure]
    survived = rounds - len(failures)
    all_survived = all_survived and not failures
    print("%s: %d of %d survived (%s)" % (case, survived, rounds, INVARIANT), flush=True)
    for failure in failures[:3]:
        print("    %s" % failure, flush=True)


# -- Windows ------------------------------------------------------------------

def windows_cases(rounds):
    os.environ.update(ctest_environment(os.path.join(SOURCE, "build", "windows"),
                                        "win.test_own_java_install"))
    sys.path.insert(0, os.path.join(SOURCE, "tests", "win", "scenario"))
    from install_bed import ARCHIVE, InstallCase, make_zip  # reads the environment

    class Round(InstallCase):
        def runTest(self):
            pass

        def begin(self):
            self.setUp()
            self.outside = tempfile.mkdtemp(prefix="soak_user_")
            self.addCleanup(shutil.rmtree, self.outside, True)
            self.user = UserFiles(self.folder, self.outside)
            # Enough files that a kill often comes during the unpacking.
            path = os.path.join(self.work, ARCHIVE)
            self.serve(data=make_zip(path, java_script="exit 0\n", payload=1500000, files=400))

        def complete(self):
            java = self.java
            if not os.path.isfile(os.path.join(java, "mavroftp-java.txt")):
                return False
            if os.path.exists(os.path.join(java, "mavroftp-java.downloading")):
                return False
            names = set(os.listdir(os.path.join(java, "legal", "java.base")))
            return len(names) == 400 and os.path.isfile(os.path.join(java, "bin", "java.exe"))

        def started_whole(self):
            """A Java that ran was a complete own Java."""
            return self.java_runs(self.java) == 0 or self.complete()

        def own_names(self):
            allowed = {"Java", "Java.download", "Java.lock", "Java.unpacking", "wrapper.log",
                       "backup", "service_launcher.exe", "service_launcher.conf", "MavroLauncher.jar",
                       "user-notes.txt"}
            return all(name in allowed or name.startswith("console-")
                       for name in os.listdir(self.folder))

    def windows_round(body):
        case = Round()
        try:
            case.begin()
            case.double.fail("/files/" + ARCHIVE, "slow", bytes_per_second=1500000)
            return body(case)
        finally:
            case.doCleanups()

    def killed_then_started(case):
        console = case.background_console()
        time.sleep(random.uniform(0.2, 5.0))
        console.kill()
        console.process.wait()
        killed_ok = case.started_whole() and case.user.intact() and case.own_names()
        case.double.clear_failures()
        result = case.console()
        if (killed_ok and result.code == 0 and case.complete() and case.started_whole()
                and case.java_runs(case.java) >= 1 and case.user.intact() and case.own_names()
                and not os.path.exists(os.path.join(case.folder, "Java.download"))):
            return None
        return "\n".join(case.launcher_lines()[-5:])

    def two_starts(case):
        first = case.background_console()
        time.sleep(random.uniform(0.0, 4.0))
        second = case.background_console()
        codes = [first.finish(timeout=180).code, second.finish(timeout=180).code]
        downloads = len(case.double.requests_for("/files/" + ARCHIVE))
        if (codes == [0, 0] and case.complete() and case.java_runs(case.java) == 2
                and downloads == 1 and case.user.intact() and case.own_names()):
            return None
        return "codes %s, %d downloads: %s" % (codes, downloads,
                                               "\n".join(case.launcher_lines()[-5:]))

    soak("windows, killed during the installation, then started again", rounds,
         lambda: windows_round(killed_then_started))
    soak("windows, two console starts at a random offset", rounds,
         lambda: windows_round(two_starts))


# -- macOS (the Linux build of mac_launcher, in its own mount namespace) --------

def mac_cases(rounds):
    sys.path.insert(0, os.path.join(SOURCE, "tests", "mac", "provisioning"))
    import provbed  # noqa: E402  (enters the test namespace)
    from provbed import Adoptium, Signer

    macbed = provbed.macbed
    signer = Signer()
    files = tempfile.mkdtemp(prefix="soak_mac_files_")
    adoptium = Adoptium(signer, files, payload=3000000)
    archive_path = "/files/" + adoptium.name

    def launch(app, code):
        env = {k: v for k, v in os.environ.items() if k != "JAVA_HOME"}
        env.update(MAC_DOUBLES=app.doubles, MAVROTEST_LAUNCHER_QUIET="1", PROBE_EXIT=str(code))
        return subprocess.Popen([app.launcher], env=env, cwd="/", stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def kill_tree(process):
        children = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True,
                                  text=True).stdout.split()
        process.kill()
        for child in children:
            try:
                os.kill(int(child), signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.communicate()

    def complete(app):
        java = app.path("Java")
        return (os.path.isfile(os.path.join(java, "mavroftp-java.txt"))
                and os.path.isfile(os.path.join(java, "lib", "payload.bin"))
                and os.path.getsize(os.path.join(java, "lib", "payload.bin")) == 3000000
                and os.path.isfile(os.path.join(java, "lib", "libjli.so")))

    def own_names(app):
        allowed = {"Java", "Java.download", "Java.lock", "Java.unpacking", "Java.verify.pem",
                   "Java.verify.sig", "MavroTest.app", "MavroTest.jar", "backup", "logs",
                   "user-notes.txt", "doubles", "jli.log", "home"}
        return all(name in allowed for name in os.listdir(app.folder))

    def started_homes(out):
        return macbed.probe_lines(out, "java:")

    def mac_round(body):
        app = macbed.App()
        outside = tempfile.mkdtemp(prefix="soak_user_")
        try:
            provbed.use_test_key(app)
            app.policy(f"api={adoptium.api}\n")
            adoptium.double.clear_failures()
            adoptium.double.requests.clear()
            adoptium.double.fail(archive_path, "slow", bytes_per_second=3000000)
            return body(app, UserFiles(app.folder, outside))
        finally:
            app.cleanup()
            shutil.rmtree(outside, ignore_errors=True)

    def killed_then_started(app, user):
        first = launch(app, 3)
        time.sleep(random.uniform(0.0, 3.0))
        if first.poll() is None:
            kill_tree(first)
            started = []
        else:
            started = started_homes(first.communicate()[0])
        killed_ok = (not started or complete(app)) and user.intact() and own_names(app)
        adoptium.double.clear_failures()
        again = launch(app, 4)
        out, err = again.communicate(timeout=180)
        if (killed_ok and again.returncode == 4 and started_homes(out) == [app.path("Java")]
                and complete(app) and user.intact() and own_names(app)):
            return None
        return (app.log() or "")[-400:]

    def two_launches(app, user):
        first = launch(app, 5)
        time.sleep(random.uniform(0.0, 3.0))
        second = launch(app, 6)
        results = [(p.communicate(timeout=180)[0], p.returncode) for p in (first, second)]
        downloads = len(adoptium.double.requests_for(archive_path))
        if ([code for _, code in results] == [5, 6]
                and all(started_homes(out) == [app.path("Java")] for out, _ in results)
                and downloads == 1 and complete(app) and user.intact() and own_names(app)):
            return None
        return "codes %s, %d downloads: %s" % ([code for _, code in results], downloads,
                                               (app.log() or "")[-400:])

    soak("macos, killed during the installation, then started again", rounds,
         lambda: mac_round(killed_then_started))
    soak("macos, two launches at a random offset", rounds, lambda: mac_round(two_launches))
    adoptium.stop()
    signer.cleanup()
    shutil.rmtree(files, ignore_errors=True)


def main(argv):
    rounds = int(argv[1]) if len(argv) > 1 else 10
    if len(argv) > 2 and argv[2] == "--mac":
        mac_cases(rounds)
        return 0 if all_survived else 1
    windows_cases(rounds)
    env = dict(os.environ, **ctest_environment(os.path.join(SOURCE, "build", "host"),
                                               "mac.provisioning.test_install"))
    mac = subprocess.run([sys.executable, os.path.abspath(__file__), str(rounds), "--mac"],
                         env=env, check=False)
    return 0 if all_survived and mac.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
