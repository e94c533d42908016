#!/usr/bin/python3
# Stand-in for a real tool (curl, tar) inside the test bed: it records its
# arguments and which Java folders exist in $MAC_DOUBLES/<name>.record (one
# JSON object a line), then runs the real tool kept beside it in real/.
# tar stalls after unpacking when $MAC_DOUBLES/tar.stall exists, so that a
# test can kill the launcher in the middle of an installation.
# $MAC_DOUBLES/<name>.before plays another process of the user once, just
# before the real tool starts: {"when": <an argument ends with this>,
# "do": [["link", target, path] | ["move", source, path], ...]}; each entry
# takes the place of path at once (a rename), as an attacker would do it.
import json
import os
import subprocess
import sys
import time

name = os.path.basename(sys.argv[0])
real = os.path.join(os.path.dirname(os.path.realpath(__file__)), "real", name)
folder = os.environ.get("MAC_DOUBLES")
if folder:
    app = os.getcwd()
    record = {"args": sys.argv[1:],
              "present": sorted(n for n in os.listdir(app) if n.startswith("Java"))}
    with open(os.path.join(folder, name + ".record"), "a") as out:
        out.write(json.dumps(record) + "\n")
    hook = os.path.join(folder, name + ".before")
    if os.path.exists(hook):
        with open(hook) as f:
            plan = json.load(f)
        if any(a.endswith(plan["when"]) for a in sys.argv[1:]):
            os.unlink(hook)
            for action, source, path in plan["do"]:
                if action == "link":
                    os.symlink(source, path + ".planted")
                    source = path + ".planted"
                os.rename(source, path)
    if name == "tar" and os.path.exists(os.path.join(folder, "tar.stall")):
        code = subprocess.run([real] + sys.argv[1:]).returncode
        open(os.path.join(folder, "tar.stalled"), "w").close()
        while True:
            time.sleep(60)
os.execv(real, [name] + sys.argv[1:])
