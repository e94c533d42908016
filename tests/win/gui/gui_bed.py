"""The window tests' display: the Xvfb that gui_bed.sh started, the window
reader, and screenshots into the build tree."""
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenario"))
import wine_run  # noqa: E402

STATE = os.environ.get("GUI_BED_STATE", "")
SCREENSHOTS = os.path.join(wine_run.BUILD, "screenshots")


def use_display():
    with open(os.path.join(STATE, "display")) as f:
        os.environ["DISPLAY"] = ":" + f.readline().strip()


def tool(name):
    return os.path.join(wine_run.TOOLS, name + ".exe")


def read_window(*arguments, timeout=60):
    """Runs the window reader; its lines without the CR LF question."""
    result = wine_run.run(tool("window_reader"), *arguments, timeout=timeout)
    lines = result.output.replace("\r", "").split("\n")
    return result.code, [line for line in lines if line]


def double_click(exe, folder):
    """Starts a program without arguments, as Explorer does, in a process group of
    its own (wine is a shell script: end_program ends the whole group)."""
    return wine_run.start(exe, cwd=folder, stdout=subprocess.DEVNULL, start_new_session=True)


def end_program(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    process.errors.show(process.returncode)


def fields(lines):
    """'key value' lines as a dict."""
    out = {}
    for line in lines:
        key, _, value = line.partition(" ")
        out[key] = value
    return out


def screenshot(name):
    os.makedirs(SCREENSHOTS, exist_ok=True)
    path = os.path.join(SCREENSHOTS, name + ".png")
    subprocess.run(["import", "-window", "root", path], check=True, timeout=30,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


def escaped(text):
    """The window reader's form of a text: line breaks as \\n."""
    return text.replace("\\", "\\\\").replace("\n", "\\n")


def unescaped(text):
    """A text as the window reader printed it (\\n, \\r and \\\\ for a line break, a
    carriage return and a backslash), back."""
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r"}.get(m.group(1), m.group(1)), text)
