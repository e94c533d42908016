"""Runs a program inside the test bed: python3 in_bed.py <program> [args]."""
import subprocess
import sys

import macbed  # noqa: F401  (enters the namespace and mounts the doubles)

sys.exit(subprocess.run(sys.argv[1:]).returncode)
