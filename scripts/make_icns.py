#!/usr/bin/env python3
"""Writes the macOS app icon, resources/macos/MavroTest.icns, from the
launchers' drawing in make_icon.py.

An .icns file is the magic "icns" and its whole length, then one entry per
image: a four-letter type, the entry's length with this header, the data.
The types ic07 to ic10 hold PNG images of 128, 256, 512 and 1024 pixels
(ic10 is the 512-point image at twice the density). The output depends only
on the scripts, so rerunning them gives the same bytes.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icon  # noqa: E402

ENTRIES = ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512), (b"ic10", 1024))


def icns_bytes():
    body = b""
    for kind, size in ENTRIES:
        png = make_icon.png_entry(size, make_icon.image(size))
        body += kind + struct.pack(">I", 8 + len(png)) + png
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "macos", "MavroTest.icns")
    with open(target, "wb") as f:
        f.write(icns_bytes())


if __name__ == "__main__":
    main()
