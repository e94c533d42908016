"""Where users put MavroTest: a self-contained app dragged alone into a folder
of applications, and an app folder that an administrator installed, each
started by a standard user who cannot write there. The launcher runs as a
throwaway uid in a root-owned 0755 folder, with HOME a folder of that uid,
and provisions a real Java from the Adoptium double."""
import os
import shutil
import subprocess
import unittest

import provbed
from provbed import RELEASE, records

macbed = provbed.macbed
USER = 65534


def chown_tree(path, uid):
    for top, folders, files in os.walk(path):
        os.chown(top, uid, uid)
        for name in files:
            os.lchown(os.path.join(top, name), uid, uid)


def real_root():
    """Root of the machine, not root mapped in a user namespace (which cannot
    become another uid)."""
    with open("/proc/self/uid_map") as f:
        return os.geteuid() == 0 and f.read().split()[:3] == ["0", "0", "4294967295"]


@unittest.skipUnless(real_root(), "switching to a throwaway uid needs the machine's root")
class StandardUser(provbed.AdoptiumCase):

    def setUp(self):
        self.adoptium.double.clear_failures()
        self.app = macbed.App(where="Applications")
        self.addCleanup(self.app.cleanup)
        provbed.use_test_key(self.app)
        self.app.policy(f"api={self.adoptium.api}\n")
        # The folder and everything in it belong to root, readable by all.
        os.chmod(self.app.root, 0o755)
        os.chmod(self.app.folder, 0o755)
        for top, folders, files in os.walk(self.app.folder):
            for name in folders + files:
                os.chmod(os.path.join(top, name), 0o755)
        chown_tree(self.app.doubles, USER)
        chown_tree(self.app.home, USER)
        os.chmod(self.app.home, 0o700)

    def make_self_contained(self):
        """MavroTest.app alone, its jar in Contents/app."""
        app_jar = os.path.join(self.app.bundle, "Contents", "app")
        os.makedirs(app_jar)
        os.rename(self.app.path("MavroTest.jar"), os.path.join(app_jar, "MavroTest.jar"))
        shutil.rmtree(self.app.path("backup"))
        os.chmod(app_jar, 0o755)
        self.user_policy()

    def user_policy(self):
        """The policy in this user's own folder, as the user would keep it."""
        folder = self.app.user_folder("backup", "updates")
        os.makedirs(self.app.user_folder(), mode=0o700)
        os.makedirs(folder)
        with open(os.path.join(folder, "java_policy"), "w") as f:
            f.write(f"api={self.adoptium.api}\n")
        chown_tree(os.path.join(self.app.home, "Library"), USER)

    def run_as_user(self, code, *args):
        env = {k: v for k, v in os.environ.items()
               if k not in ("JAVA_HOME", "XPC_SERVICE_NAME", "JDK_JAVA_OPTIONS")}
        env.update(MAC_DOUBLES=self.app.doubles, MAVROTEST_LAUNCHER_QUIET="1",
                   PROBE_EXIT=str(code), HOME=self.app.home)
        return subprocess.run(["setpriv", f"--reuid={USER}", f"--regid={USER}",
                               "--clear-groups", self.app.launcher, *args],
                              env=env, cwd="/", capture_output=True, timeout=120)

    def test_self_contained_app_alone_in_a_folder_it_cannot_write(self):
        self.make_self_contained()
        r = self.run_as_user(5)
        self.assertEqual(r.returncode, 5, r.stderr)
        support = self.app.user_folder()
        java = self.app.user_folder("Java")
        # It works in this user's own folder, made private, on the Java it
        # installed there, with the jar sealed in the bundle.
        self.assertEqual(macbed.probe_lines(r.stdout, "dir:"), [support])
        self.assertEqual(macbed.probe_lines(r.stdout, "java:"), [java])
        self.assertEqual(macbed.probe_lines(r.stdout, "own:"), [support])
        log = self.app.user_log()
        self.assertIn(f"MavroTest's own Java: Temurin {RELEASE} is in {java}.", log)
        # Nothing is written beside the bundle, and nothing has its quarantine touched.
        self.assertEqual(sorted(os.listdir(self.app.folder)), ["MavroTest.app"])
        self.assertEqual(self.app.calls("xattr"), [])
        # The next start runs on that Java without a download.
        fetched = len(records(self.app, "curl"))
        r = self.run_as_user(6, "x")
        self.assertEqual(r.returncode, 6, r.stderr)
        self.assertEqual(macbed.probe_lines(r.stdout, "arg:"), ["x"])
        self.assertEqual(len(records(self.app, "curl")), fetched)

    def test_self_contained_app_reads_nothing_beside_it(self):
        self.make_self_contained()
        # A Java and settings beside the app are not this app's.
        macbed.fake_home(self.app.path("Java"), release="25")
        with open(self.app.path("MavroTest.conf"), "w") as f:
            f.write("java=/nowhere\n")
        os.chmod(self.app.path("MavroTest.conf"), 0o644)
        r = self.run_as_user(7)
        self.assertEqual(r.returncode, 7, r.stderr)
        self.assertEqual(macbed.probe_lines(r.stdout, "java:"), [self.app.user_folder("Java")])

    def test_app_folder_an_administrator_installed(self):
        r = self.run_as_user(3)
        self.assertEqual(r.returncode, 3, self.app.user_log())
        support = self.app.user_folder()
        java = self.app.user_folder("Java")
        # Java's working folder stays the app folder; its own Java is the user's.
        self.assertEqual(macbed.probe_lines(r.stdout, "dir:"), [self.app.folder])
        self.assertEqual(macbed.probe_lines(r.stdout, "java:"), [java])
        self.assertEqual(macbed.probe_lines(r.stdout, "own:"), [support])
        # The log says first why it is not in the app folder, then why the
        # own Java is not there either.
        log = self.app.user_log().splitlines()
        self.assertEqual(log[0], f"The log cannot be written at "
                         f"{self.app.path('logs', 'mavrotest_launcher.log')} (Permission denied "
                         f"(os error 13)), so MavroTest logs here.")
        self.assertEqual(log[1], f"{self.app.folder} cannot be written by this user, so "
                         f"MavroTest keeps its own Java, when it needs one, in {support}.")
        self.assertIn(f"MavroTest's own Java: Temurin {RELEASE} is in {java}.", log)
        self.assertEqual(sorted(os.listdir(self.app.folder)),
                         ["MavroTest.app", "MavroTest.jar", "backup"])
        # The next start finds that Java after the app folder's places.
        fetched = len(records(self.app, "curl"))
        r = self.run_as_user(4)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertEqual(macbed.probe_lines(r.stdout, "java:"), [java])
        self.assertEqual(len(records(self.app, "curl")), fetched)

    def test_no_java_advice_names_a_folder_this_user_can_write(self):
        self.adoptium.double.fail("/v3/info/available_releases", "status", code=503)
        r = self.run_as_user(3)
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"put one in {self.app.user_folder('Java')}, or name one",
                      r.stderr.decode())
        self.assertIn("Adoptium could not be asked", self.app.user_log())


if __name__ == "__main__":
    unittest.main()
