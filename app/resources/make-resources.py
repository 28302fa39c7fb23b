#!/usr/bin/env python3
"""Writes the program's icon: a blank white window with a cyan title bar, as
32x32 in 2 colours, 32x32 in 16 colours and 16x16 in 16 colours."""
import struct
import sys


def window_pixels(size, two_colour):
    # 0 black frame, 1 white client, 2 cyan title bar; 2-colour art draws the bar black.
    bar = max(3, size // 5)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            frame = x in (0, size - 1) or y in (0, size - 1)
            if frame:
                row.append(0)
            elif y <= bar:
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
    palette = [(0, 0, 0), (255, 255, 255)] if two_colour else \
        [(0, 0, 0), (255, 255, 255), (0, 255, 255)] + [(0, 0, 0)] * 13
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


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(icon([(32, True), (32, False), (16, False)]))
