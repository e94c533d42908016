"""Runs the probe programs of tests/win/tools under the test run's Wine and
reads their key=value answers."""

import os
import subprocess

TOOLS = os.environ.get("LAUNCHER_TOOLS", "")


def tool_path(name):
    return os.path.join(TOOLS, name + ".exe")


def run_probe(name, *args, timeout=120):
    """The probe's answer as a dict; raises when it did not run."""
    result = subprocess.run(["wine", tool_path(name)] + [str(a) for a in args],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError("%s %s exited with %d: %s" % (
            name, args, result.returncode, result.stderr.decode(errors="replace")[-2000:]))
    answer = {}
    for line in result.stdout.decode("utf-8").splitlines():
        key, _, value = line.partition("=")
        answer[key] = value
    return answer


def windows_path(path):
    """The Wine path of a Linux path (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")
