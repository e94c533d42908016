"""Test bed of the macOS launcher's scenario tests.

Importing this module moves the test into a private mount namespace in which
the doubles of osascript, open, xattr (/usr/bin) and java_home
(/usr/libexec) sit at their absolute paths on overlay mounts; the machine's
own /usr/bin stays untouched. App layouts are made in temporary folders.
"""
import atexit
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.environ.get("MAC_LAUNCHER", "")
PROBE_JAR = os.environ.get("MAC_PROBE_JAR", "")
FAKE_JLI = os.environ.get("MAC_FAKE_JLI", "")
NO_JLI = os.environ.get("MAC_NO_JLI", "")
JDK17 = "/usr/lib/jvm/java-17-openjdk-amd64"
TEMURIN25 = "/usr/lib/jvm/temurin-25-jdk-amd64"
JLI = "lib/libjli.so"
QUARANTINE = "user.com.apple.quarantine"
REFUSED_API = "http://127.0.0.1:9/v3/"


def _enter_namespace():
    if os.environ.get("MAC_BED_INSIDE") == "1":
        return
    env = dict(os.environ, MAC_BED_INSIDE="1")
    command = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        command[1:1] = ["--user", "--map-root-user"]
    os.execvpe(command[0], command + [sys.executable] + sys.argv, env)


def _mount_doubles():
    scratch = tempfile.mkdtemp(prefix="mac_bed_")
    mounted = []

    def unmount():
        for target in reversed(mounted):
            subprocess.run(["umount", target], check=False)
        shutil.rmtree(scratch, ignore_errors=True)

    atexit.register(unmount)
    for target, names in (("/usr/bin", ["osascript", "open", "xattr"]),
                          ("/usr/libexec", ["java_home"])):
        upper = os.path.join(scratch, target.strip("/").replace("/", "_"))
        work = upper + ".work"
        os.makedirs(upper)
        os.makedirs(work)
        for name in names:
            shutil.copy(os.path.join(HERE, "double.py"), os.path.join(upper, name))
            os.chmod(os.path.join(upper, name), 0o755)
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir={target},upperdir={upper},workdir={work}", target],
                       check=True)
        mounted.append(target)


_enter_namespace()
_mount_doubles()


class App:
    """MavroTest.app with MavroTest.jar beside it, in a fresh folder."""

    def __init__(self, jar=True, where=""):
        self.root = tempfile.mkdtemp(prefix="mac_app_")
        self.folder = os.path.join(self.root, where) if where else self.root
        self.bundle = os.path.join(self.folder, "MavroTest.app")
        self.launcher = os.path.join(self.bundle, "Contents", "MacOS", "MavroTest")
        os.makedirs(os.path.dirname(self.launcher))
        shutil.copy(LAUNCHER, self.launcher)
        if jar:
            shutil.copy(PROBE_JAR, os.path.join(self.folder, "MavroTest.jar"))
        self.doubles = os.path.join(self.root, "doubles")
        os.makedirs(self.doubles)
        # This user's home: the per-user log and folders go there.
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.jli_log = os.path.join(self.root, "jli.log")
        # Without a Java the launcher first tries to install its own; this
        # Adoptium address refuses at once, so that attempt ends quickly.
        self.policy(f"api={REFUSED_API}\n")

    def policy(self, text):
        os.makedirs(self.path("backup", "updates"), exist_ok=True)
        with open(self.path("backup", "updates", "java_policy"), "w") as f:
            f.write(text)

    def failed_install_log(self):
        """The log lines of an own-Java installation that found no Adoptium."""
        return (f"No Java 21 or later on this Mac: downloading Eclipse Temurin's JRE (lts) from "
                f"Adoptium into {self.path('Java')}\n"
                f"Adoptium could not be asked for Temurin's newest release ({REFUSED_API}).\n")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def settings(self, text):
        data = text if isinstance(text, bytes) else text.encode()
        with open(self.path("MavroTest.conf"), "wb") as f:
            f.write(data)

    def plan(self, tool, replies):
        """replies: {"<args joined>" or "*": {"stdout", "stderr", "rc"}}."""
        with open(os.path.join(self.doubles, tool + ".json"), "w") as f:
            json.dump(replies, f)

    def calls(self, tool):
        try:
            with open(os.path.join(self.doubles, tool + ".calls")) as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def log(self):
        try:
            with open(self.path("logs", "mavrotest_launcher.log")) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def user_log(self):
        """The per-user log (~/Library/Logs/MavroTest), or None."""
        try:
            with open(os.path.join(self.home, "Library", "Logs", "MavroTest",
                                   "mavrotest_launcher.log")) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def user_folder(self, *parts):
        return os.path.join(self.home, "Library", "Application Support", "MavroTest", *parts)

    def run(self, *args, env=None, quiet="script", program=None):
        full = {k: v for k, v in os.environ.items()
                if k not in ("JAVA_HOME", "XPC_SERVICE_NAME", "JDK_JAVA_OPTIONS",
                             "MAVROTEST_LAUNCHER_QUIET")}
        full.update(MAC_DOUBLES=self.doubles, FAKE_JLI_LOG=self.jli_log, HOME=self.home)
        if quiet is not None:
            full["MAVROTEST_LAUNCHER_QUIET"] = quiet
        full.update(env or {})
        return subprocess.run([program or self.launcher, *args], env=full, cwd="/",
                              capture_output=True, timeout=120)

    def jli_calls(self):
        """Each JLI_Launch call: (fixed fields, argument vector as bytes)."""
        calls = []
        with open(self.jli_log) as f:
            for line in f:
                kind, _, rest = line.rstrip("\n").partition(" ")
                if kind == "call":
                    calls.append((rest, []))
                else:
                    calls[-1][1].append(bytes.fromhex(rest))
        return calls


def link_home(folder, source=JDK17, skip=("release",), release=None):
    """A Java home of symbolic links to a real one; without its release file
    its version is unknown."""
    os.makedirs(folder)
    for name in os.listdir(source):
        if name not in skip:
            os.symlink(os.path.join(source, name), os.path.join(folder, name))
    if release is not None:
        with open(os.path.join(folder, "release"), "w") as f:
            f.write(f'JAVA_VERSION="{release}"\n')
    return folder


def fake_home(folder, release=None, library=None):
    """A Java home whose launcher library starts no JVM."""
    os.makedirs(os.path.join(folder, "lib"))
    shutil.copy(library or FAKE_JLI, os.path.join(folder, JLI))
    if release is not None:
        with open(os.path.join(folder, "release"), "w") as f:
            f.write(f'JAVA_VERSION="{release}"\n')
    return folder


# An ELF machine other than this one's, and the names the launcher gives both.
OWN_MACHINE, FOREIGN_MACHINE = (("aarch64", "x86_64") if platform.machine() == "aarch64"
                                else ("x86_64", "aarch64"))
_ELF_MACHINES = {"x86_64": 62, "aarch64": 183}


def foreign_home(folder, release=None):
    """A Java home whose launcher library is the real one, marked as built for
    another processor in its ELF header (e_machine)."""
    os.makedirs(os.path.join(folder, "lib"))
    with open(os.path.join(JDK17, JLI), "rb") as f:
        library = bytearray(f.read())
    library[18:20] = _ELF_MACHINES[FOREIGN_MACHINE].to_bytes(2, "little")
    with open(os.path.join(folder, JLI), "wb") as f:
        f.write(library)
    if release is not None:
        with open(os.path.join(folder, "release"), "w") as f:
            f.write(f'JAVA_VERSION="{release}"\n')
    return folder


def java_double(home):
    """Puts the recording double at bin/java of a linked home."""
    os.unlink(os.path.join(home, "bin"))
    os.makedirs(os.path.join(home, "bin"))
    shutil.copy(os.path.join(HERE, "double.py"), os.path.join(home, "bin", "java"))
    os.chmod(os.path.join(home, "bin", "java"), 0o755)


def probe_lines(stdout, prefix):
    return [line[len(prefix):] for line in stdout.decode().splitlines() if line.startswith(prefix)]


def fixed_options(launcher, java_folder=None):
    """The options every start gives; the own Java's folder is the app folder
    unless named."""
    if java_folder is None:
        java_folder = launcher
        for _ in range(4):
            java_folder = os.path.dirname(java_folder)
    return [f"-Dmavrotest.mac_app={launcher}", f"-Dmavrotest.own_java_folder={java_folder}",
            "--enable-native-access=ALL-UNNAMED",
            "--add-opens=jdk.management/com.sun.management.internal=ALL-UNNAMED",
            "-XX:-UseBASE64Intrinsics"]
