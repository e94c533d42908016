"""Runs the probe programs of tests/win/tools under the test run's Wine and
reads their key=value answers."""

import os
import subprocess

from wine_errors import START_ATTEMPTS, note_restart, start_failure

TOOLS = os.environ.get("LAUNCHER_TOOLS", "")


def tool_path(name):
    return os.path.join(TOOLS, name + ".exe")


def run_probe(name, *args, timeout=120):
    """The probe's answer as a dict; raises when it did not run. A start that
    Wine's loader gave up on before the probe ran is made again."""
    command = [tool_path(name)] + [str(a) for a in args]
    for attempt in range(1, START_ATTEMPTS + 1):
        result = subprocess.run(["wine"] + command, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        failure = start_failure(result.returncode, result.stdout,
                                result.stderr.decode(errors="replace"))
        if failure is None or attempt == START_ATTEMPTS:
            break
        note_restart(command, failure)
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
