#!/usr/bin/env python3
"""Draws the launchers' icon and writes resources/launcher.ico.

A rounded square, blue at the top turning teal at the bottom, with a white
arrow pointing right ("start"). Sizes 16, 32 and 48 are stored as 32-bit
bitmaps with an AND mask, 256 as PNG, as Windows expects. The output depends
only on this script, so rerunning it gives the same bytes.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
SAMPLES = 4  # per axis, for smooth edges


def coverage_square(x, y, radius):
    """1 inside the rounded square spanning [0.06, 0.94]^2, else 0."""
    low, high = 0.06, 0.94
    cx = min(max(x, low + radius), high - radius)
    cy = min(max(y, low + radius), high - radius)
    return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and low <= x <= high and low <= y <= high else 0.0


def inside_arrow(x, y):
    """A right-pointing triangle, slightly right of the centre."""
    left, right, top, bottom = 0.36, 0.74, 0.26, 0.74
    if x < left or x > right:
        return False
    half = (bottom - top) / 2 * (right - x) / (right - left)
    return abs(y - 0.5) <= half


def uniform(px, py, size):
    """(alpha, white) when every sample of the pixel gives the same answer,
    else None. Both shapes are convex, so samples between corner samples that
    lie inside lie inside too; a box apart from a shape's bounds lies outside."""
    x0, x1 = (px + 0.5 / SAMPLES) / size, (px + (SAMPLES - 0.5) / SAMPLES) / size
    y0, y1 = (py + 0.5 / SAMPLES) / size, (py + (SAMPLES - 0.5) / SAMPLES) / size
    corners = ((x0, y0), (x1, y0), (x0, y1), (x1, y1))
    if x1 < 0.06 or x0 > 0.94 or y1 < 0.06 or y0 > 0.94:
        return 0.0, 0.0
    if not all(coverage_square(x, y, 0.18) for x, y in corners):
        return None
    if all(inside_arrow(x, y) for x, y in corners):
        return 1.0, 1.0
    if x1 < 0.36 or x0 > 0.74 or y1 < 0.26 or y0 > 0.74:
        return 1.0, 0.0
    return None


def pixel(px, py, size):
    t = py / max(size - 1, 1)
    top, bottom = (0x1F, 0x5F, 0xC8), (0x12, 0x9C, 0x8E)
    base = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
    known = uniform(px, py, size)
    if known:
        alpha, white = known
        rgb = [round(base[i] + (255 - base[i]) * white) for i in range(3)]
        return rgb[0], rgb[1], rgb[2], round(alpha * 255)
    alpha = 0.0
    white = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            inside = coverage_square(x, y, 0.18)
            alpha += inside
            if inside and inside_arrow(x, y):
                white += 1.0
    n = SAMPLES * SAMPLES
    alpha /= n
    white = white / n / alpha if alpha else 0.0
    rgb = [round(base[i] + (255 - base[i]) * white) for i in range(3)]
    return rgb[0], rgb[1], rgb[2], round(alpha * 255)


def image(size):
    return [[pixel(x, y, size) for x in range(size)] for y in range(size)]


def bitmap_entry(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def png_entry(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "launcher.ico")
    entries = []
    for size in SIZES:
        rows = image(size)
        entries.append((size, png_entry(size, rows) if size >= 256 else bitmap_entry(size, rows)))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for size, data in entries:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in entries)
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
