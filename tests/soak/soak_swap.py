"""Random kills during the staged swap, on both platforms.

    python3 tests/soak/soak_swap.py N [windows build dir] [host build dir]

Each round lays out a working folder by hand (the Java in use, a staged
Java that runs or does not, a spare Java.old or Java.bad with many files,
sometimes a Java.bad that is a link to a user folder), starts the real
program (service_launcher.exe console under Wine; the Linux build of
mac_launcher as a server start, with a real JVM), kills it at a random
moment of its start, then starts it once more and checks:

  - there is a Java to start whenever there was one, and the start after
    the kill runs Java from the Java folder;
  - a staged Java that does not run is never started;
  - nothing outside the launcher's folders is touched (a user folder,
    linked from Java.bad in some rounds, stays byte for byte);
  - the next start recovers by itself: no Java.old without a Java, and
    Java.swap is gone or counts a trial start.

Prints "<case>: K of N survived (<invariant>)" per case and platform. The
build dirs default to build/windows and build/host; a platform whose
build is missing is reported as skipped. Not part of the test command.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests"))
from own_java_release import release_in  # noqa: E402
OLD = "jdk-21.0.5+11"
NEW = "jdk-25.0.1+8"
INVARIANT = ("a Java to start whenever there was one; a new Java that does not run is never "
             "started; nothing outside the launcher's files touched; next start recovers")
CASES = ("swap", "take-back")


# --- What both platforms share -------------------------------------------

def kill_rounds(platform, one, n, rng, whole_start_secs, window_share):
    """Per case: one whole start to time it, then n rounds killed at a random
    moment within `window_share` of that time. Returns {case: (survived, cuts)}."""
    results = {}
    for case in CASES:
        problems, duration, _ = one(Round(case, True, False), whole_start_secs)
        if problems:
            print("%s %s: calibration run failed: %s" % (platform, case, "; ".join(problems)))
        window = max(0.2, duration * window_share)
        survived = cuts = 0
        for i in range(n):
            r = random_round(rng, case)
            kill_after = rng.uniform(0, window)
            problems, _, cut = one(r, kill_after)
            cuts += cut
            if problems:
                print("  %s %s round %d (kill at %.3f s, new Java runs %s, linked Java.bad "
                      "%s): %s" % (platform, case, i + 1, kill_after, r.new_runs, r.linked_bad,
                                   "; ".join(problems)))
            else:
                survived += 1
        results[case] = (survived, cuts)
    return results

def marker(folder, release, ready=False):
    with open(os.path.join(folder, "mavroftp-java.txt"), "w") as f:
        f.write("release=%s\n%s" % (release, "ready=1\n" if ready else ""))


SPARE_FILES = 3000


def spare_files(folder, count=SPARE_FILES):
    """A folder whose removal takes a while, so that kills land inside it."""
    os.makedirs(os.path.join(folder, "spare"), exist_ok=True)
    for i in range(count):
        with open(os.path.join(folder, "spare", "file-%d" % i), "w") as f:
            f.write("x" * 64)


def snapshot(folder):
    found = {}
    for d, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(d, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
        for name in dirs:
            found[os.path.relpath(os.path.join(d, name), folder) + "/"] = b""
    return found


def user_folder(root):
    folder = os.path.join(root, "user files")
    os.makedirs(os.path.join(folder, "documents"))
    for i in range(5):
        with open(os.path.join(folder, "documents", "letter-%d.txt" % i), "w") as f:
            f.write("keep me %d\n" % i)
    return folder


def swap_count(app):
    try:
        with open(os.path.join(app, "Java.swap")) as f:
            words = f.read().split()
    except FileNotFoundError:
        return None
    return int(words[2]) if len(words) > 2 and words[2].isdigit() else -1


def half_done(app):
    """The state a kill left is none that a start begins or ends with: a
    folder half removed, Java missing, or a line marked for a try-out or a
    take-back."""
    if not os.path.lexists(os.path.join(app, "Java")):
        return True
    if swap_count(app) in (0, 3):
        return True
    for name in ("Java.old", "Java.bad"):
        spare = os.path.join(app, name, "spare")
        if os.path.isdir(spare) and not os.path.islink(os.path.join(app, name)):
            if 0 < len(os.listdir(spare)) < SPARE_FILES:
                return True
    return False


def settled(app):
    """Why the state after the recovering start is not one the table leaves
    at the end of a start; "" when it is."""
    java = os.path.join(app, "Java")
    if not os.path.lexists(java):
        return "no Java"
    if release_in(java) not in (OLD, NEW):
        return "Java holds %r" % release_in(java)
    count = swap_count(app)
    if count is not None and count not in (1, 2):
        return "Java.swap counts %d" % count
    return ""


class Round:
    """One hand-made folder: the case, whether the new Java runs, whether
    Java.bad links to the user folder."""

    def __init__(self, case, new_runs, linked_bad):
        self.case = case
        self.new_runs = new_runs
        self.linked_bad = linked_bad


def random_round(rng, case):
    # A Java on trial has passed its try-out: only a staged one may fail it.
    return Round(case, case == "take-back" or rng.random() < 0.5, rng.random() < 0.25)


# --- Windows, under Wine --------------------------------------------------

def windows_rounds(n, build, rng):
    sys.path.insert(0, os.path.join(SOURCE, "tests", "win", "scenario"))
    from install_bed import jre_tree  # noqa: E402
    from java_bed import Background  # noqa: E402

    def java(where, release, runs=True, ready=False):
        jre_tree(where, java_script="exit 0\n" if runs else "version: exit 1\nexit 0\n",
                 payload=256, files=2)
        marker(where, release, ready)

    def ordinary_runs(folder):
        try:
            with open(os.path.join(folder, "bin", "java_double.runs")) as f:
                return int(f.read().strip() or 0)
        except (FileNotFoundError, NotADirectoryError):
            return 0

    def lay_out(root, r):
        app = os.path.join(root, "app")
        os.makedirs(os.path.join(app, "backup", "updates"))
        shutil.copyfile(os.path.join(build, "bin", "service_launcher.exe"),
                        os.path.join(app, "service_launcher.exe"))
        with open(os.path.join(app, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK launcher jar")
        with open(os.path.join(app, "backup", "updates", "java_policy"), "w") as f:
            f.write("api=http://127.0.0.1:9/v3/\n")
        user = user_folder(root)
        if r.case == "swap":
            java(os.path.join(app, "Java"), OLD)
            java(os.path.join(app, "Java.new"), NEW, runs=r.new_runs, ready=True)
            spare_files(os.path.join(app, "Java.old"))
        else:
            java(os.path.join(app, "Java"), NEW, runs=r.new_runs)
            java(os.path.join(app, "Java.old"), OLD)
            with open(os.path.join(app, "Java.swap"), "w") as f:
                f.write("%s %s 2\n" % (OLD, NEW))
        if r.linked_bad:
            os.symlink(user, os.path.join(app, "Java.bad"))
        else:
            spare_files(os.path.join(app, "Java.bad"))
        return app, user

    def start(app):
        return Background(os.path.join(app, "service_launcher.exe"), ["console"], app)

    def new_java_folder(app):
        for name in ("Java", "Java.old", "Java.new", "Java.bad", "Java.bad-2"):
            path = os.path.join(app, name)
            if not os.path.islink(path) and release_in(path) == NEW:
                return path
        return None

    def one(case_round, kill_after):
        root = tempfile.mkdtemp(prefix="soak-swap-win-")
        try:
            app, user = lay_out(root, case_round)
            before = snapshot(user)
            t0 = time.monotonic()
            killed = start(app)
            try:
                killed.process.wait(timeout=kill_after)
            except subprocess.TimeoutExpired:
                killed.kill()
                killed.process.wait()
            first_run = time.monotonic() - t0
            killed.output_file.close()
            cut = half_done(app)
            result = start(app).finish(timeout=120)
            problems = []
            if result.code != 0:
                problems.append("the next start ended with %d" % result.code)
            why = settled(app)
            if why:
                problems.append(why)
            with open(os.path.join(app, "wrapper.log"), "rb") as f:
                starts = [line for line in f.read().decode("utf-8", "replace").splitlines()
                          if "] Starting Java in " in line]
            if not starts or '\\app\\Java\\bin\\java.exe"' not in starts[-1]:
                problems.append("the next start did not run Java from the Java folder: %s"
                                % (starts[-1:] or "no start"))
            if not case_round.new_runs:
                new = new_java_folder(app)
                if new and ordinary_runs(new) > 0:
                    problems.append("the new Java that does not run was started")
            if snapshot(user) != before:
                problems.append("the user folder changed")
            return problems, first_run, cut
        finally:
            shutil.rmtree(root, True)

    env_ok = os.path.exists(os.path.join(build, "bin", "service_launcher.exe"))
    if not env_ok:
        return None
    return kill_rounds("windows", one, n, rng, 60, 1)


def run_windows_part(n, build, seed):
    prefix = os.path.join(build, "wineprefix-soak")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all,err+all",
               WINEDLLOVERRIDES="mscoree,mshtml=", LAUNCHER_BIN=os.path.join(build, "bin"),
               LAUNCHER_TOOLS=os.path.join(build, "tools"), LAUNCHER_BUILD=build,
               LAUNCHER_SOURCE=SOURCE)
    bed = os.path.join(SOURCE, "tests", "win", "wine_bed.sh")
    subprocess.run(["sh", bed, "start"], env=env, check=True)
    try:
        return subprocess.run([sys.executable, os.path.abspath(__file__), "--part", "windows",
                               str(n), build, str(seed)], env=env).returncode
    finally:
        subprocess.run(["sh", bed, "stop"], env=env)


# --- macOS, the Linux build with a real JVM -------------------------------

def mac_rounds(n, build, rng):
    sys.path.insert(0, os.path.join(SOURCE, "tests", "mac", "scenario"))
    sys.path.insert(0, os.path.join(SOURCE, "tests", "mac", "provisioning"))
    import macbed  # noqa: E402  (enters its mount namespace)
    from archives import java_home_tree  # noqa: E402

    templates = tempfile.mkdtemp(prefix="soak-swap-mac-homes-")
    runs_home = java_home_tree(os.path.join(templates, "runs"))
    fails_home = java_home_tree(os.path.join(templates, "fails"), 1)

    def java(where, release, runs=True, ready=False):
        subprocess.run(["cp", "-a", runs_home if runs else fails_home, where], check=True)
        marker(where, release, ready)

    def lay_out(r):
        app = macbed.App()
        user = user_folder(app.root)
        j = app.path
        if r.case == "swap":
            java(j("Java"), OLD)
            java(j("Java.new"), NEW, runs=r.new_runs, ready=True)
            spare_files(j("Java.old"))
        else:
            java(j("Java"), NEW, runs=r.new_runs)
            java(j("Java.old"), OLD)
            with open(j("Java.swap"), "w") as f:
                f.write("%s %s 2\n" % (OLD, NEW))
        if r.linked_bad:
            os.symlink(user, j("Java.bad"))
        else:
            spare_files(j("Java.bad"))
        return app, user

    def launch(app):
        full = {k: v for k, v in os.environ.items() if k not in ("JAVA_HOME",)}
        full.update(MAC_DOUBLES=app.doubles, MAVROTEST_LAUNCHER_QUIET="script", PROBE_EXIT="3")
        return subprocess.Popen([app.launcher, "-dmz"], env=full, cwd="/",
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def one(case_round, kill_after):
        app, user = lay_out(case_round)
        try:
            before = snapshot(user)
            t0 = time.monotonic()
            killed = launch(app)
            try:
                killed.wait(timeout=kill_after)
            except subprocess.TimeoutExpired:
                killed.kill()
                killed.wait()
            first_run = time.monotonic() - t0
            killed.stdout.close()
            cut = half_done(app.folder)
            again = launch(app)
            out, _ = again.communicate(timeout=120)
            problems = []
            if again.returncode != 3:
                problems.append("the next start ended with %d" % again.returncode)
            why = settled(app.folder)
            if why:
                problems.append(why)
            started = macbed.probe_lines(out, "java:")
            if started != [app.path("Java")]:
                problems.append("Java started from %s" % started)
            elif not case_round.new_runs and release_in(app.path("Java")) == NEW:
                problems.append("the new Java that does not run was started")
            if snapshot(user) != before:
                problems.append("the user folder changed")
            return problems, first_run, cut
        finally:
            app.cleanup()

    # Most of a start is the JVM's run after the swap.
    results = kill_rounds("macos", one, n, rng, 120, 0.5)
    shutil.rmtree(templates, True)
    return results


def run_mac_part(n, build, seed):
    launcher = os.path.join(build, "mac", "mac_launcher")
    env = dict(os.environ, MAC_LAUNCHER=launcher,
               MAC_PROBE_JAR=os.path.join(build, "tests", "mac", "MavroTest.jar"),
               LAUNCHER_SOURCE=SOURCE, LAUNCHER_BUILD=build, PYTHONDONTWRITEBYTECODE="1")
    return subprocess.run([sys.executable, os.path.abspath(__file__), "--part", "mac", str(n),
                           build, str(seed)], env=env).returncode


# --- Driver ---------------------------------------------------------------

def report(platform, n, results):
    if results is None:
        print("%s: skipped (no build)" % platform)
        return True
    for case in CASES:
        survived, cuts = results[case]
        print("%s %s: %d of %d survived (%s)" % (platform, case, survived, n, INVARIANT))
        print("  %s %s: %d of %d kills left a half-done state" % (platform, case, cuts, n))
    return all(results[case][0] == n for case in CASES)


def main(argv):
    if len(argv) >= 2 and argv[1] == "--part":
        part, n, build, seed = argv[2], int(argv[3]), argv[4], int(argv[5])
        rng = random.Random(seed)
        if part == "windows":
            ok = report("windows", n, windows_rounds(n, build, rng))
        else:
            ok = report("macos", n, mac_rounds(n, build, rng))
        sys.stdout.flush()
        return 0 if ok else 1
    if len(argv) < 2 or not argv[1].isdigit():
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    n = int(argv[1])
    windows_build = os.path.abspath(argv[2] if len(argv) > 2 else
                                    os.path.join(SOURCE, "build", "windows"))
    host_build = os.path.abspath(argv[3] if len(argv) > 3 else
                                 os.path.join(SOURCE, "build", "host"))
    seed = int(os.environ.get("SOAK_SEED", str(int(time.time()))))
    print("seed %d (SOAK_SEED repeats it)" % seed)
    sys.stdout.flush()
    status = 0
    if os.path.exists(os.path.join(windows_build, "bin", "service_launcher.exe")):
        status |= run_windows_part(n, windows_build, seed)
    else:
        print("windows: skipped (no build in %s)" % windows_build)
    if os.path.exists(os.path.join(host_build, "mac", "mac_launcher")):
        status |= run_mac_part(n, host_build, seed)
    else:
        print("macos: skipped (no build in %s)" % host_build)
    return 1 if status else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
