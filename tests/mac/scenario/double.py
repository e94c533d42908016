#!/usr/bin/python3
# A stand-in for a system tool. It records its arguments in
# $MAC_DOUBLES/<name>.calls (one JSON list a line) and answers as
# $MAC_DOUBLES/<name>.json says: {"<args joined by blanks>" or "*":
# {"stdout": ..., "stderr": ..., "rc": ..., "sleep": seconds}}.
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
time.sleep(reply.get("sleep", 0))
sys.stdout.write(reply.get("stdout", ""))
sys.stderr.write(reply.get("stderr", ""))
sys.exit(reply.get("rc", 0))
