#!/usr/bin/env python3
"""Writes the small GIF fixtures of this folder (run from anywhere)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def lzw(indices, min_size):
    """Plain GIF LZW: a clear code first, the end code last, no resets."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    width, next_code = min_size + 1, end + 1
    table = {(i,): i for i in range(clear)}
    codes = [(clear, width)]
    prefix = ()
    for p in indices:
        s = prefix + (p,)
        if s in table:
            prefix = s
            continue
        codes.append((table[prefix], width))
        if next_code < 4096:
            table[s] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        prefix = (p,)
    codes.append((table[prefix], width))
    codes.append((end, width))
    acc, bits, out = 0, 0, bytearray()
    for c, w in codes:
        acc |= c << bits
        bits += w
        while bits >= 8:
            out.append(acc & 255)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc)
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")


def table(colors, size):
    return b"".join(bytes(c) for c in colors) + b"\0\0\0" * (size - len(colors))


def image(left, top, w, h, indices, min_size, interlaced=False, local=None):
    packed = 0x40 if interlaced else 0
    body = b""
    if local:
        colors, bits = local
        packed |= 0x80 | (bits - 1)
        body = table(colors, 1 << bits)
    rows = [indices[y * w:(y + 1) * w] for y in range(h)]
    if interlaced:
        order = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, h, step)]
        rows = [rows[y] for y in order]
    data = [p for r in rows for p in r]
    return b"\x2c" + struct.pack("<4HB", left, top, w, h, packed) + body + lzw(data, min_size)


def gce(delay, disposal=0, transparent=None):
    packed = (disposal << 2) | (1 if transparent is not None else 0)
    return b"\x21\xf9\x04" + struct.pack("<BHB", packed, delay, transparent or 0) + b"\0"


GREY = [(i * 60, i * 60, i * 60) for i in range(4)]


def interlaced():
    w, h = 5, 9
    pixels = [(y % 4) for y in range(h) for _ in range(w)]
    return (b"GIF89a" + struct.pack("<2H3B", w, h, 0x91, 0, 0) + table(GREY, 4)
            + image(0, 0, w, h, pixels, 2, interlaced=True) + b"\x3b")


def animation():
    w, h = 6, 4
    out = b"GIF89a" + struct.pack("<2H3B", w, h, 0x91, 0, 0) + table(GREY, 4)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x02\x00\x00"
    out += b"\x21\xfe\x05hello\x00"
    out += gce(10, disposal=1) + image(0, 0, w, h, [1] * (w * h), 2)
    red = [(255, 0, 0), (0, 0, 0)]
    out += gce(20, disposal=2, transparent=1) + image(1, 1, 3, 2, [0, 1, 0, 1, 0, 1], 2, local=(red, 1))
    out += gce(30, disposal=3) + image(4, 0, 2, 4, [3] * 8, 2)
    return out + b"\x3b"


def transparent():
    """One image whose index 2 is transparent, as icons are written."""
    w, h = 4, 3
    pixels = [2, 1, 1, 2, 1, 0, 0, 1, 2, 1, 1, 2]
    return (b"GIF89a" + struct.pack("<2H3B", w, h, 0x91, 0, 0) + table(GREY, 4)
            + gce(0, transparent=2) + image(0, 0, w, h, pixels, 2) + b"\x3b")


if __name__ == "__main__":
    for name, data in (("interlaced.gif", interlaced()), ("animation.gif", animation()),
                       ("transparent.gif", transparent())):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
