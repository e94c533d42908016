"""Wine's standard error of the test runs, and the failed starts it proves.

The launchers and tools write nothing to standard error, so what comes there
is Wine's own (with WINEDEBUG=-all,err+all: its err lines and its messages).

Under load Wine sometimes fails to start a program before any of its code
runs; seen here about once in ten thousand starts:
  - a DLL of Wine's own fails to initialise ("ws2_32.dll" failed to
    initialize, aborting ... failed, status c0000142): exit code 66, the low
    byte of STATUS_DLL_INIT_FAILED;
  - the shared user data page cannot be mapped ("wine: failed to map the
    shared user data"): exit code 1.
Only such a start, with nothing on standard output, is started again, and
every time it is noted in the test's output and in wine_restarts.log of the
build tree.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

BUILD = os.environ.get("LAUNCHER_BUILD", "")
START_ATTEMPTS = 3

# Exit code -> what Wine's loader says on standard error when it gave up
# before the program's entry point.
START_FAILURES = {
    0xC0000142 & 0xFF: re.compile(
        r'err:module:LdrInitializeThunk "(\w+\.dll)" failed to initialize, aborting\n'
        r'.*err:module:LdrInitializeThunk Initializing dlls for L".*" failed, status c0000142'),
    1: re.compile(r"err:virtual:virtual_alloc_first_teb wine: failed to map the shared user "
                  r"data: c[0-9a-f]{7}"),
}


def start_failure(code, output, errors):
    """The loader's line when Wine gave up before the program ran, else None."""
    pattern = START_FAILURES.get(code)
    if pattern is None or output:
        return None
    found = pattern.search(errors)
    return found.group(0) if found else None


def note_restart(command, failure):
    line = "%s wine %s: Wine did not start it (%s); starting it again\n" % (
        time.strftime("%Y-%m-%d %H:%M:%S"), subprocess.list2cmdline(command),
        failure.replace("\n", " | "))
    sys.stderr.write(line)
    sys.stderr.flush()
    if BUILD:
        with open(os.path.join(BUILD, "wine_restarts.log"), "a") as f:
            f.write(line)


class WineErrors:
    """The standard error of one wine process, kept in a file: a pipe would stay
    open as long as any process that Wine starts from it. What comes goes to the
    test's output, which CTest shows when the test fails."""

    def __init__(self, command):
        self.command = command
        self.file = tempfile.TemporaryFile()
        self.text = None

    def show(self, code):
        """Once the process has ended: writes what came, with the command and its
        exit code, and returns it."""
        if self.text is None:
            self.file.seek(0)
            self.text = self.file.read().decode("utf-8", errors="replace")
            self.file.close()
            if self.text:
                sys.stderr.write("wine %s: exit %s; Wine's standard error:\n%s\n"
                                 % (subprocess.list2cmdline(self.command), code,
                                    self.text.rstrip("\n")))
                sys.stderr.flush()
        return self.text
