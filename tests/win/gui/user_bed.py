"""A standard user of Windows under Wine: a Unix user who cannot write the
program's folder, with a Wine prefix and a home of its own.

Wine keeps no security descriptors; the Unix mode decides, and root ignores
modes. So, run as root, the user is the unprivileged uid 65534 (setpriv), in a
prefix it owns, and the program lies in a root-owned 0755 folder. Run as any
other user, that user is the standard user and its program folder is made
0555. Either way the user's programs (the launcher, the window reader) run in
the user's own prefix, whose wineserver is stopped at the end.
"""
import os
import pwd
import shutil
import subprocess
import tempfile

from wine_errors import START_ATTEMPTS, WineErrors, note_restart, start_failure

UNPRIVILEGED_UID = 65534


class StandardUser:
    def __init__(self):
        self.as_root = os.geteuid() == 0
        self.uid = UNPRIVILEGED_UID if self.as_root else os.geteuid()
        self.gid = UNPRIVILEGED_UID if self.as_root else os.getegid()
        # Every level down to the program folder must let the user pass.
        self.root = tempfile.mkdtemp(prefix="launcher-user-")
        os.chmod(self.root, 0o755)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home, 0o700)
        os.chown(self.home, self.uid, self.gid)
        self.prefix = os.path.join(self.home, "prefix")
        self.display = os.environ.get("DISPLAY", "")

    def environment(self, extra=None):
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all,err+all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": self.display,
        }
        env.update(extra or {})
        return env

    def command(self, argv, extra_env=None):
        """argv run as the user, with only the user's environment."""
        env = ["%s=%s" % item for item in sorted(self.environment(extra_env).items())]
        switch = []
        if self.as_root:
            switch = ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid,
                      "--clear-groups"]
        return switch + ["env", "-i", *env, *argv]

    def set_up(self):
        """Makes the user's prefix and keeps its wineserver running."""
        subprocess.run(self.command(["wineboot", "--init"]), cwd=self.home, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run(self.command(["wineserver", "-w"]), cwd=self.home, timeout=300)
        subprocess.run(self.command(["wineserver", "-p"]), cwd=self.home, timeout=60)
        subprocess.run(self.command(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver",
                                     "/v", "Decorated", "/t", "REG_SZ", "/d", "N", "/f"]),
                       cwd=self.home, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)

    def tear_down(self):
        subprocess.run(self.command(["wineserver", "-k"]), cwd=self.home, timeout=60)
        subprocess.run(self.command(["wineserver", "-w"]), cwd=self.home, timeout=60)
        if not self.as_root:
            for folder, dirs, _ in os.walk(self.root):
                for name in dirs:
                    os.chmod(os.path.join(folder, name), 0o755)
        shutil.rmtree(self.root, True)

    def name(self):
        """The name Wine gives the user's folder: the account's own."""
        return pwd.getpwuid(self.uid).pw_name

    def local_app_data(self):
        """The Unix path of the user's %LOCALAPPDATA%."""
        users = os.path.join(self.prefix, "drive_c", "users")
        found = [n for n in os.listdir(users) if n.lower() == self.name().lower()]
        return os.path.join(users, found[0], "AppData", "Local")

    def local_app_data_win(self):
        return "C:\\users\\%s\\AppData\\Local" % os.path.basename(
            os.path.dirname(os.path.dirname(self.local_app_data())))

    def program_folder(self, name="MavroTest"):
        """A folder the user can read and, once `seal` is called, not write: root's
        0755, or the user's 0555."""
        folder = os.path.join(self.root, name)
        os.makedirs(folder, 0o755)
        return folder

    def seal(self, path):
        """Makes a folder or file of the program's that the user cannot write."""
        if not self.as_root:
            os.chmod(path, 0o555 if os.path.isdir(path) else 0o444)

    def own(self, path):
        """Hands a folder and all below it to the user."""
        for folder, dirs, files in os.walk(path):
            os.chown(folder, self.uid, self.gid)
            for name in files:
                os.chown(os.path.join(folder, name), self.uid, self.gid)

    def start(self, program, *arguments, cwd, extra_env=None, stdout=subprocess.DEVNULL):
        """A wine process of the user in its own process group."""
        command = [program, *arguments]
        errors = WineErrors(command)
        process = subprocess.Popen(self.command(["wine", *command], extra_env), cwd=cwd,
                                   stdin=subprocess.DEVNULL, stdout=stdout,
                                   stderr=errors.file, start_new_session=True)
        process.errors = errors
        return process

    def run(self, program, *arguments, cwd, timeout=120):
        """Runs to the end, again only when Wine's loader failed; (code, output)."""
        for attempt in range(1, START_ATTEMPTS + 1):
            process = self.start(program, *arguments, cwd=cwd, stdout=subprocess.PIPE)
            try:
                output, _ = process.communicate(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, 9)
                process.communicate()
                process.errors.show("none, killed after %d s" % timeout)
                raise
            errors = process.errors.show(process.returncode)
            failure = start_failure(process.returncode, output, errors)
            if failure is None or attempt == START_ATTEMPTS:
                return process.returncode, output.decode("utf-8", errors="replace")
            note_restart(process.errors.command, failure)
