"""Java's output through the output pump into the launcher log, against the
same Java double writing straight into a file, both under Wine.

    LAUNCHER_TOOLS=build/windows/tools WINEPREFIX=build/windows/wineprefix \
        python3 tests/win/bench_output_pump.py [MiB] [rounds]

The double floods its standard output with 64-byte lines (1024 MiB by
default). pump_probe starts it and times the run from the start of the
process to the end of the pump (or of the process, for the direct file);
the median of the rounds is printed as MB/s for both and their ratio. A
third figure drains the same pipe through the pump with logging off: the
rate that Wine's pipes allow at all, against which the pump's own cost shows.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_probe(tools, mode, target, double):
    out = subprocess.run(["wine", os.path.join(tools, "pump_probe.exe"), mode,
                          windows_path(target), '"%s"' % windows_path(double)],
                         capture_output=True, text=True, check=True).stdout
    fields = dict(part.split("=") for part in out.split())
    return int(fields["ms"]) / 1000.0, int(fields["bytes"])


def main():
    mebibytes = int(sys.argv[1]) if len(sys.argv) > 1 else 1024
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    tools = os.environ["LAUNCHER_TOOLS"]
    os.environ.setdefault("WINEDEBUG", "-all")
    folder = tempfile.mkdtemp(prefix="bench_pump_")
    try:
        double = os.path.join(folder, "java.exe")
        shutil.copyfile(os.path.join(tools, "java_double.exe"), double)
        with open(os.path.join(folder, "java_double.txt"), "w") as f:
            f.write("flood %d\n" % mebibytes)
        expected = mebibytes * 1048576
        times = {"pump": [], "direct": [], "drain": []}
        for _ in range(rounds):
            for mode, name in (("direct", "direct.out"), ("pump", "wrapper.log"),
                               ("drain", "none.log")):
                target = os.path.join(folder, name)
                seconds, size = run_probe(tools, mode, target, double)
                assert size == (0 if mode == "drain" else expected), (mode, size, expected)
                if os.path.exists(target):
                    os.remove(target)
                times[mode].append(seconds)
        megabytes = expected / 1e6
        pump = statistics.median(times["pump"])
        direct = statistics.median(times["direct"])
        drain = statistics.median(times["drain"])
        print("output: %d MiB of 64-byte lines, median of %d rounds" % (mebibytes, rounds))
        print("straight into a file: %.2f s, %.0f MB/s" % (direct, megabytes / direct))
        print("through the output pump into the log: %.2f s, %.0f MB/s" % (pump, megabytes / pump))
        print("pipe drained by the pump, logging off: %.2f s, %.0f MB/s"
              % (drain, megabytes / drain))
        print("pump rate / direct rate: %.0f %%" % (100.0 * direct / pump))
        print("pump rate / drained pipe rate: %.0f %%" % (100.0 * drain / pump))
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
