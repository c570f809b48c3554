#!/usr/bin/env python3
"""Draws the window icon, res/pelmora/logo.png: a lens ring on a rounded square.

Standard library only. Run from the repository root:  python3 tools/logo/make_logo.py
"""
import math
import struct
import sys
import zlib

SIZE = 512  # the toolbar builds a full mip chain from it
K = SIZE / 128  # the drawing was made on a 128 grid
SAMPLES = 4  # per axis, for smooth edges


def coverage_colour(x, y):
    """Colour (r, g, b, a) of one sample point in [0, SIZE)."""
    c = SIZE / 2
    # Rounded square background.
    half, radius = SIZE / 2 - 4 * K, 26 * K
    dx, dy = max(abs(x - c) - (half - radius), 0), max(abs(y - c) - (half - radius), 0)
    if dx * dx + dy * dy > radius * radius:
        return (0, 0, 0, 0)
    r = math.hypot(x - c, y - c)
    if 30 * K <= r <= 44 * K:  # the lens ring, lighter towards the top
        t = (y - (c - 44 * K)) / (88 * K)
        return (int(250 - 40 * t), int(170 - 60 * t), int(60 - 20 * t), 255)
    if r <= 12 * K:  # the aperture
        return (240, 240, 235, 255)
    return (28, 36, 52, 255)


def pixel(px, py):
    acc = [0, 0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            r, g, b, a = coverage_colour(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            acc[0] += r * a
            acc[1] += g * a
            acc[2] += b * a
            acc[3] += a
    n = SAMPLES * SAMPLES
    if acc[3] == 0:
        return bytes(4)
    return bytes((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], acc[3] // n))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))  # 8-bit RGBA
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "res/pelmora/logo.png")
