#!/usr/bin/python3
# A stand-in for a system tool. It records its arguments in
# $MAC_DOUBLES/<name>.calls (one JSON list a line) and answers as
# $MAC_DOUBLES/<name>.json says: {"<args joined by blanks>" or "*":
# {"stdout": ..., "stderr": ..., "rc": ..., "sleep": seconds,
# "remove_quarantine": true (the last argument's tree loses the mark)}}.
import json
import os
import sys
import time

name = os.path.basename(sys.argv[0])
folder = os.environ.get("MAC_DOUBLES")
if not folder:
    sys.stderr.write(f"{name} double: MAC_DOUBLES is not set\n")
    sys.exit(127)
args = sys.argv[1:]
with open(os.path.join(folder, name + ".calls"), "a") as calls:
    calls.write(json.dumps(args) + "\n")
plan = {}
try:
    with open(os.path.join(folder, name + ".json")) as f:
        plan = json.load(f)
except FileNotFoundError:
    pass
reply = plan.get(" ".join(args), plan.get("*", {}))
if reply.get("remove_quarantine") and args:
    # As xattr -dr does: the attribute off the path and everything below it.
    for top, folders, files in os.walk(args[-1]):
        for entry in [top] + [os.path.join(top, n) for n in folders + files]:
            try:
                os.removexattr(entry, "user.com.apple.quarantine", follow_symlinks=False)
            except OSError:
                pass
time.sleep(reply.get("sleep", 0))
sys.stdout.write(reply.get("stdout", ""))
sys.stderr.write(reply.get("stderr", ""))
sys.exit(reply.get("rc", 0))
