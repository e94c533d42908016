"""A whole own-Java installation of a JRE-like archive of about 50 MB from the
loopback Adoptium double, with the test build of service_launcher under Wine:
the time and peak memory of the installing launcher, and the checksum, the
signature check and the unpacking timed alone (install_probe).

    LAUNCHER_TOOLS=build/windows/tools LAUNCHER_SOURCE=. \\
        WINEPREFIX=build/windows/wineprefix python3 tests/win/bench_install.py [megabytes]

Peak memory is the Wine process's VmHWM; a second start that finds the own
Java installed gives the launcher's figure without the installation.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenario"))
os.environ.setdefault("WINEDEBUG", "-all")

from install_bed import ARCHIVE, TOP, Signer, jre_tree  # noqa: E402
from adoptium_double import AdoptiumDouble  # noqa: E402
from provisioning_probes import run_probe  # noqa: E402
from wine_run import TOOLS, windows_path  # noqa: E402


def make_archive(path, megabytes):
    """Random bytes that do not compress (lib/modules), compressible class-like
    text twice that size, and the usual small files."""
    staging = tempfile.mkdtemp(prefix="bench_jre_")
    home = os.path.join(staging, TOP)
    jre_tree(home, java_script="wait_stdin\nexit 0\n", payload=megabytes * 1048576, files=400)
    with open(os.path.join(home, "lib", "classes.txt"), "w") as f:
        line = "java/lang/Object.class java/util/HashMap$Node.class 0123456789\n"
        f.write(line * (2 * megabytes * 1048576 // len(line)))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for dirpath, dirnames, filenames in os.walk(staging):
            dirnames.sort()
            relative = os.path.relpath(dirpath, staging).replace(os.sep, "/")
            if relative != ".":
                archive.write(dirpath, relative + "/")
            for name in sorted(filenames):
                archive.write(os.path.join(dirpath, name), relative + "/" + name)
    shutil.rmtree(staging)


def peak_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))
    except (OSError, AttributeError):
        return 0


def start_and_watch(exe, folder, done):
    """Runs `exe console` until `done` is in its output; returns the seconds
    taken and the peak memory seen, then stops it."""
    out_path = os.path.join(folder, "console.out")
    with open(out_path, "wb") as out:
        start = time.perf_counter()
        process = subprocess.Popen(["wine", exe, "console"], cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.DEVNULL)
        peak = 0
        while True:
            peak = max(peak, peak_kb(process.pid))
            with open(out_path, "rb") as f:
                if done in f.read():
                    break
            if process.poll() is not None:
                raise RuntimeError(open(out_path, "rb").read().decode(errors="replace"))
            time.sleep(0.02)
        elapsed = time.perf_counter() - start
        peak = max(peak, peak_kb(process.pid))
        process.send_signal(2)  # Ctrl+C stops Java and the launcher
        process.wait(60)
    return elapsed, peak


def main():
    megabytes = int(sys.argv[1]) if len(sys.argv) > 1 else 48
    root = tempfile.mkdtemp(prefix="bench_install_")
    signer = Signer()
    try:
        archive = os.path.join(root, ARCHIVE)
        make_archive(archive, megabytes)
        signature = signer.sign(archive)
        with open(archive, "rb") as f:
            data = f.read()
        with zipfile.ZipFile(archive) as z:
            unpacked = sum(i.file_size for i in z.infolist())
        print("archive: %.1f MB, %d entries, %.1f MB unpacked" % (
            len(data) / 1e6, len(zipfile.ZipFile(archive).infolist()), unpacked / 1e6))

        double = AdoptiumDouble().start()
        double.add_file(ARCHIVE, data=data)
        double.add_file(ARCHIVE + ".sig", data=signature)
        double.set_package(ARCHIVE)

        probe_folder = os.path.join(root, "probe")
        os.makedirs(probe_folder)
        check = run_probe("install_probe", "check", windows_path(probe_folder),
                          windows_path(archive), ARCHIVE, double.file_url(ARCHIVE + ".sig"))
        print("SHA-256 of the archive in memory: %s s" % check["sha256_s"])
        print("signature check (fetch, packet, digest, RSA): %s s (accepted: %s)"
              % (check["signature_s"], check["signature_ok"]))
        unpack = run_probe("install_probe", "unpack", windows_path(probe_folder),
                           windows_path(archive))
        print("unpacking into Java: %s s" % unpack["unpack_s"])

        app = os.path.join(root, "app")
        os.makedirs(os.path.join(app, "backup", "updates"))
        with open(os.path.join(app, "backup", "updates", "java_policy"), "w") as f:
            f.write("api=%s\n" % double.api_base)
        with open(os.path.join(app, "service_launcher.conf"), "w") as f:
            f.write("stop_timeout_secs=5\n")
        with open(os.path.join(app, "MavroLauncher.jar"), "wb") as f:
            f.write(b"PK launcher jar")
        exe = os.path.join(app, "service_launcher.exe")
        shutil.copyfile(os.path.join(TOOLS, "service_launcher_testkey.exe"), exe)
        env_java = {k: os.environ.pop(k) for k in ("JAVA_HOME", "JAVA_PATH") if k in os.environ}
        seconds, peak = start_and_watch(exe, app, b"Java started, pid")
        print("whole installation to the start of Java: %.2f s, peak memory %.1f MB"
              % (seconds, peak / 1024))
        seconds, peak = start_and_watch(exe, app, b"Java started, pid")
        print("a start with the own Java in place: %.2f s, peak memory %.1f MB"
              % (seconds, peak / 1024))
        os.environ.update(env_java)
        double.stop()
    finally:
        signer.cleanup()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
