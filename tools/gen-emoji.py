#!/usr/bin/python3
"""Writes the 42 emoji pictures of the editor's emoji gallery.

Picture n (62976 .. 63017) shows the character U+1F600 + (n - 62976), from
grinning face to weary face, as a 64 x 64 PNG named X<n>.png, taken from the
colour bitmaps of Debian's fonts-noto-color-emoji. The font's licence (SIL
Open Font License 1.1) is written beside them as LICENSE.txt.

Needs python3-fonttools and python3-pil (Debian); only to regenerate the
committed pictures, never to build:
    /usr/bin/python3 tools/gen-emoji.py [output folder]
"""
import io
import os
import sys

from fontTools.ttLib import TTFont
from PIL import Image

FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
COPYRIGHT = "/usr/share/doc/fonts-noto-color-emoji/copyright"
FIRST, COUNT, SIZE = 62976, 42, 64


def strike_png(font, glyph):
    """The PNG bytes of the glyph in the font's largest colour strike."""
    cbdt = font["CBDT"]
    best = None
    for strike in cbdt.strikeData:
        data = strike.get(glyph)
        if data is None:
            continue
        data.decompile()
        if best is None or len(data.imageData) > len(best):
            best = data.imageData
    if best is None:
        raise SystemExit("no colour bitmap for " + glyph)
    return best


def square(img):
    """Centres the picture on a transparent square and scales it to SIZE."""
    img = img.convert("RGBA")
    side = max(img.size)
    canvas = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    canvas.paste(img, ((side - img.width) // 2, (side - img.height) // 2))
    return canvas.resize((SIZE, SIZE), Image.LANCZOS)


def licence_text():
    """The OFL text of the Debian copyright file, unindented."""
    out, inside = [], False
    with open(COPYRIGHT, encoding="utf-8") as f:
        for line in f:
            if line.startswith("License:"):
                inside = "SIL" in line
                continue
            if inside:
                line = line.rstrip("\n")
                if not line.startswith(" "):
                    inside = False
                    continue
                line = line[1:]
                out.append("" if line == "." else line)
    return "\n".join(out).strip() + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    dest = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "Source", "editor", "hteditcontextitems", "emoji")
    os.makedirs(dest, exist_ok=True)
    font = TTFont(FONT)
    cmap = font.getBestCmap()
    for n in range(FIRST, FIRST + COUNT):
        cp = 0x1F600 + (n - FIRST)
        img = square(Image.open(io.BytesIO(strike_png(font, cmap[cp]))))
        out = io.BytesIO()
        img.save(out, "PNG", optimize=True)
        with open(os.path.join(dest, "X%d.png" % n), "wb") as f:
            f.write(out.getvalue())
    with open(os.path.join(dest, "LICENSE.txt"), "w", encoding="utf-8") as f:
        f.write("The pictures X62976.png to X63017.png are drawn from the font Noto Color\n"
                "Emoji (Copyright 2013-2017 Google Inc.), Debian package\n"
                "fonts-noto-color-emoji, by tools/gen-emoji.py. They are under the\n"
                "font's licence:\n\n")
        f.write(licence_text())


if __name__ == "__main__":
    main()
