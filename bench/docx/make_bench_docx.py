#!/usr/bin/python3
# Writes the DOCX benchmark documents with Debian's python3-docx into the
# folder given as the only argument:
#   long.docx      about 100 pages of styled text with lists and tables
#   pictures.docx  200 small pictures, each in its own paragraph
#   empty.docx     one empty paragraph (for the peer's start-up time)
# Deterministic: the same documents on every run.
import os
import random
import struct
import sys
import zlib

from docx import Document
from docx.shared import Inches, Pt, RGBColor

WORDS = ("the engine reads rich text and writes plain markup with fonts colours tables lists every line "
         "counts here nothing more river path heron").split()


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def sentence(rnd, n):
    return " ".join(rnd.choice(WORDS) for _ in range(n))


def long_document(path):
    rnd = random.Random(7)
    d = Document()
    for section in range(25):
        d.add_heading("Section %d: %s" % (section + 1, sentence(rnd, 3)), 1)
        for _ in range(30):
            p = d.add_paragraph(sentence(rnd, 20) + " ")
            r = p.add_run(sentence(rnd, 4))
            r.bold = True
            r = p.add_run(" " + sentence(rnd, 6) + " ")
            r.italic = True
            r.font.color.rgb = RGBColor(0x1F, 0x38, 0x64)
            r = p.add_run(sentence(rnd, 25))
            r.font.size = Pt(10 + rnd.randrange(4))
        for i in range(6):
            d.add_paragraph(sentence(rnd, 8), style="List Number" if i % 3 else "List Bullet")
        t = d.add_table(rows=5, cols=4)
        t.style = "Table Grid"
        for row in t.rows:
            for cell in row.cells:
                cell.text = sentence(rnd, 3)
        t.cell(1, 0).merge(t.cell(2, 0))
        t.cell(3, 1).merge(t.cell(3, 2))
    d.save(path)


def picture_document(path, folder):
    d = Document()
    d.add_heading("Pictures", 1)
    for i in range(200):
        name = os.path.join(folder, "pic%d.png" % i)
        with open(name, "wb") as f:
            f.write(png(16, 16, ((i * 37) % 256, (i * 91) % 256, (i * 13) % 256)))
        d.add_paragraph("Picture %d" % (i + 1))
        d.add_picture(name, width=Inches(0.5))
        os.remove(name)
    d.save(path)


def empty_document(path):
    d = Document()
    d.add_paragraph("")
    d.save(path)


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
long_document(os.path.join(out, "long.docx"))
picture_document(os.path.join(out, "pictures.docx"), out)
empty_document(os.path.join(out, "empty.docx"))
