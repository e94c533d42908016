"""Runs a program inside the test bed: python3 in_bed.py <program> [args]."""
import os
import sys

import macbed  # noqa: F401  (enters the namespace and mounts the doubles)

os.execv(sys.argv[1], sys.argv[1:])
