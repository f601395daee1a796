"""Writes small PNG files by hand into the folder given: rows filtered with each filter type,
tRNS colour keys, sub-byte widths 1 to 9 with and without Adam7, image data split into
one-byte IDAT chunks. Pixels are random but fixed by the seed."""

import os
import random
import struct
import sys
import zlib

OUT = sys.argv[1]
RNG = random.Random(5)
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def pack(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc, bits = (acc << depth) | s, bits + depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(kind, row, prior, bpp):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        c = prior[i - bpp] if i >= bpp else 0
        b = prior[i]
        out.append((x - [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]) & 255)
    return bytes(out)


def scanlines(rows, depth, channels, filters):
    bpp = max(1, depth * channels // 8)
    data, prior = b"", None
    for y, row in enumerate(rows):
        raw = pack([s for pixel in row for s in pixel], depth)
        prior = prior or bytes(len(raw))
        data += filtered(filters[y % len(filters)], raw, prior, bpp)
        prior = raw
    return data


def image_data(rows, depth, channels, filters, interlaced):
    if not interlaced:
        return scanlines(rows, depth, channels, filters)
    data = b""
    for x0, y0, dx, dy in PASSES:
        sub = [row[x0::dx] for row in rows[y0::dy]]
        if sub and sub[0]:
            data += scanlines(sub, depth, channels, filters)
    return data


def write(name, rows, depth, kind, filters=(0,), interlaced=False, extra=(), split=0):
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), depth, kind, 0, 0, int(interlaced))
    z = zlib.compress(image_data(rows, depth, CHANNELS[kind], filters, interlaced))
    parts = [z[i : i + split] for i in range(0, len(z), split)] if split else [z]
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(extra))
        f.write(b"".join(chunk(b"IDAT", p) for p in parts) + chunk(b"IEND", b""))


def pixels(width, height, depth, kind, top=None):
    top = top or (1 << depth)
    return [[tuple(RNG.randrange(top) for _ in range(CHANNELS[kind])) for _ in range(width)] for _ in range(height)]


def palette(count, alpha=0):
    plte = chunk(b"PLTE", bytes(RNG.randrange(256) for _ in range(3 * count)))
    return (plte, chunk(b"tRNS", bytes(RNG.randrange(256) for _ in range(alpha)))) if alpha else (plte,)


# Every filter type over byte distances 1 (sub-byte and grey), 2, 3, 4 and 8.
for kind, depth in [(2, 8), (6, 16), (0, 2), (3, 4), (4, 8), (0, 16), (6, 8)]:
    extra = palette(16) if kind == 3 else ()
    for f in range(5):
        write(f"filter{f}-type{kind}-depth{depth}.png", pixels(7, 5, depth, kind), depth, kind, (f,), extra=extra)
    write(f"filtermix-type{kind}-depth{depth}.png", pixels(9, 11, depth, kind), depth, kind, (0, 1, 2, 3, 4), True, extra)

# Colour keys: the key is a colour the image holds.
for depth in (1, 2, 4, 8, 16):
    rows = pixels(6, 5, depth, 0)
    write(f"key-grey{depth}.png", rows, depth, 0, (4,), extra=(chunk(b"tRNS", struct.pack(">H", rows[1][2][0])),))
for depth in (8, 16):
    rows = pixels(6, 5, depth, 2, top=4)  # few colours, so the key turns up often
    write(f"key-rgb{depth}.png", rows, depth, 2, (1,), extra=(chunk(b"tRNS", struct.pack(">HHH", *rows[2][3])),))

# Rows that end inside a byte.
for width in range(1, 10):
    for depth in (1, 2, 4):
        for interlaced in (False, True):
            tag = f"w{width}-depth{depth}{'-adam7' if interlaced else ''}"
            rows = pixels(width, 7, depth, 3)
            write(f"palette-{tag}.png", rows, depth, 3, (RNG.randrange(5),), interlaced, palette(1 << depth, min(3, 1 << depth)))
            write(f"grey-{tag}.png", pixels(width, 7, depth, 0), depth, 0, (RNG.randrange(5),), interlaced)

# One byte of image data per IDAT chunk.
write("split-rgba.png", pixels(5, 4, 8, 6), 8, 6, (4,), split=1)
write("split-palette-adam7.png", pixels(9, 7, 2, 3), 2, 3, (1, 3), True, palette(4, 4), split=1)
