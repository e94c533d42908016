#!/usr/bin/env python3
"""Writes the macOS app icon, resources/macos/MavroTest.icns, from the
launchers' drawing in make_icon.py.

An .icns file is the magic "icns" and its whole length, then one entry per
image: a four-letter type, the entry's length with this header, the data.
Every entry here holds a PNG image of the same drawing: icp4, icp5 and icp6
the small sizes of 16, 32 and 64 pixels, ic07 to ic10 those of 128, 256, 512
and 1024, and ic11 to ic14 the points 16, 32, 128 and 256 at twice the
density (32, 64, 256 and 512 pixels; ic10 is 512 points at twice the
density). The Finder's lists and the Dock's small sizes take the small
entries rather than shrink a large one. The output depends only on the
scripts, so rerunning them gives the same bytes.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icon  # noqa: E402

ENTRIES = ((b"icp4", 16), (b"icp5", 32), (b"icp6", 64),
           (b"ic07", 128), (b"ic08", 256), (b"ic09", 512), (b"ic10", 1024),
           (b"ic11", 32), (b"ic12", 64), (b"ic13", 256), (b"ic14", 512))


def icns_bytes():
    body = b""
    drawn = {}
    for kind, size in ENTRIES:
        if size not in drawn:
            drawn[size] = make_icon.png_entry(size, make_icon.image(size))
        png = drawn[size]
        body += kind + struct.pack(">I", 8 + len(png)) + png
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "macos", "MavroTest.icns")
    with open(target, "wb") as f:
        f.write(icns_bytes())


if __name__ == "__main__":
    main()
