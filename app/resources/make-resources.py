#!/usr/bin/env python3
"""Writes the program's icon: a blank white window with a cyan title bar, as
32x32 in 2 colours, 32x32 in 16 colours and 16x16 in 16 colours; and the same
window as PNG at each size the desktop asks for, drawn at that size.

Usage: make-resources.py [ICO [ICON_DIR]]   (default: next to this script)"""
import os
import struct
import sys
import zlib

PNG_SIZES = (16, 32, 48, 64, 128, 256)
COLOURS = [(0, 0, 0), (255, 255, 255), (0, 255, 255)]


def window_pixels(size, two_colour):
    # 0 black frame, 1 white client, 2 cyan title bar; 2-colour art draws the bar black.
    # The frame thickens with the size so large icons keep the small ones' proportions;
    # at 16 and 32 pixels it is one pixel, as the .ico has always had it.
    frame = max(1, size // 32)
    bar = max(3, size // 5)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if min(x, y, size - 1 - x, size - 1 - y) < frame:
                row.append(0)
            elif y < frame + bar:
                row.append(0 if two_colour else 2)
            else:
                row.append(1)
        rows.append(row)
    return rows


def pack_rows(rows, bpp):
    data = b""
    for row in reversed(rows):  # DIBs are stored bottom-up
        bits = 0
        nbits = 0
        out = bytearray()
        for v in row:
            bits = (bits << bpp) | v
            nbits += bpp
            if nbits == 8:
                out.append(bits)
                bits = nbits = 0
        while len(out) % 4:
            out.append(0)
        data += bytes(out)
    return data


def image(size, two_colour):
    bpp = 1 if two_colour else 4
    palette = COLOURS[:2] if two_colour else COLOURS + [(0, 0, 0)] * 13
    rows = window_pixels(size, two_colour)
    if two_colour:
        rows = [[1 if v == 1 else 0 for v in r] for r in rows]
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, len(palette), 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    xor = pack_rows(rows, bpp)
    mask = pack_rows([[0] * size for _ in range(size)], 1)
    return bpp, len(palette), header + pal + xor + mask


def icon(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = b""
    for size, two_colour in images:
        bpp, colours, blob = image(size, two_colour)
        out += struct.pack("<BBBBHHII", size, size, colours % 256, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
        blobs += blob
    return out + blobs


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(size):
    # Opaque 8-bit RGB, as the .ico's images are opaque (their masks are empty).
    raw = b"".join(b"\0" + bytes(c for v in row for c in COLOURS[v])
                   for row in window_pixels(size, False))
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    ico_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "frmMouseOverTest.ico")
    icon_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "icons")
    with open(ico_path, "wb") as f:
        f.write(icon([(32, True), (32, False), (16, False)]))
    os.makedirs(icon_dir, exist_ok=True)
    for size in PNG_SIZES:
        with open(os.path.join(icon_dir, "%dx%d.png" % (size, size)), "wb") as f:
            f.write(png(size))
