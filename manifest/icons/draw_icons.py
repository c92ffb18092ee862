#!/usr/bin/env python3
"""Draws the app's icon images: a white "Z" on a #16a34a square, as 32-bit RGBA PNGs.

Run it from anywhere to rewrite the PNGs beside it; the output is the same on every run.
Only the standard library is used, so no font or image tool is involved.
"""

import pathlib
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
BACKGROUND = (0x16, 0xA3, 0x4A)
FOREGROUND = (0xFF, 0xFF, 0xFF)
SAMPLES = 4  # per axis, for smooth edges


def letter_z():
    """The outline of the letter in the unit square, clockwise from the top left."""
    left, right, top, bottom = 0.26, 0.74, 0.22, 0.78
    bar = 0.13  # height of the two bars
    slant = 0.19  # width of the diagonal where it meets a bar
    return [
        (left, top), (right, top), (right, top + bar),
        (left + slant, bottom - bar), (right, bottom - bar), (right, bottom),
        (left, bottom), (left, bottom - bar), (right - slant, top + bar),
        (left, top + bar),
    ]


def inside(polygon, x, y):
    result = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            result = not result
    return result


def draw(size):
    polygon = letter_z()
    rows = []
    for row in range(size):
        line = bytearray([0])  # filter type "none"
        for column in range(size):
            hits = sum(
                inside(polygon, (column + (i + 0.5) / SAMPLES) / size,
                       (row + (j + 0.5) / SAMPLES) / size)
                for i in range(SAMPLES) for j in range(SAMPLES))
            cover = hits / (SAMPLES * SAMPLES)
            line += bytes(round(b + (f - b) * cover) for b, f in zip(BACKGROUND, FOREGROUND))
            line.append(0xFF)
        rows.append(bytes(line))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    folder = pathlib.Path(__file__).resolve().parent
    for size in SIZES:
        (folder / f"{size}x{size}.png").write_bytes(draw(size))


if __name__ == "__main__":
    main()
