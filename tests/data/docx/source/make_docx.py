#!/usr/bin/python3
# Writes the DOCX test documents of this folder with Debian's python3-docx:
#   /usr/bin/python3 source/make_docx.py   (run in tests/data/docx)
# The content is our own; the equation is written as Office Math XML, which
# python-docx has no interface for.
import struct
import zlib

from docx import Document
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls
from docx.shared import Pt, RGBColor, Cm, Inches


def png(width, height, rgb):
    """A small solid PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def page_field(paragraph):
    """A complex PAGE field with a cached result."""
    for xml in ('<w:r %s><w:fldChar w:fldCharType="begin"/></w:r>',
                '<w:r %s><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r>',
                '<w:r %s><w:fldChar w:fldCharType="separate"/></w:r>',
                '<w:r %s><w:t>1</w:t></w:r>',
                '<w:r %s><w:fldChar w:fldCharType="end"/></w:r>'):
        paragraph._p.append(parse_xml(xml % nsdecls("w")))


def text_document():
    d = Document()
    s = d.sections[0]
    s.left_margin = Cm(2.54)
    s.right_margin = Cm(2)
    s.header.paragraphs[0].text = "Field notes"
    f = s.footer.paragraphs[0]
    f.text = "Page "
    page_field(f)
    d.add_heading("Field notes", 1)
    p = d.add_paragraph("A walk along the river: ")
    p.add_run("herons").bold = True
    p.add_run(", ")
    r = p.add_run("kingfishers")
    r.italic = True
    r.font.color.rgb = RGBColor(0x1F, 0x38, 0x64)
    p.add_run(" and one otter.")
    d.add_heading("Counts", 2)
    for text, style in (("Birds", "List Number"), ("Herons", "List Number 2"), ("Ducks", "List Number 2"),
                        ("Mammals", "List Number")):
        d.add_paragraph(text, style=style)
    for text in ("Boots", "Binoculars"):
        d.add_paragraph(text, style="List Bullet")
    q = d.add_paragraph("Keep to the path.")
    q.alignment = WD_ALIGN_PARAGRAPH.CENTER
    q.runs[0].font.size = Pt(14)
    d.save("notes.docx")


def table_document():
    d = Document()
    d.add_paragraph("Weekly counts")
    t = d.add_table(rows=4, cols=3)
    t.style = "Table Grid"
    for i, row in enumerate((("Day", "Herons", "Ducks"), ("Mon", "3", "12"), ("Tue", "", "9"), ("Wed", "5", "7"))):
        for j, text in enumerate(row):
            t.cell(i, j).text = text
    t.cell(1, 1).merge(t.cell(2, 1))  # down two rows
    t.cell(3, 1).merge(t.cell(3, 2))  # across two columns
    t.cell(1, 1).paragraphs[0].text = "3 + 0"
    d.save("table.docx")


def picture_document():
    with open("source/dot.png", "wb") as f:
        f.write(png(4, 2, (200, 30, 30)))
    d = Document()
    d.add_paragraph("A red mark:")
    d.add_picture("source/dot.png", width=Inches(1))
    d.add_paragraph("Area of a circle:")
    math = ('<m:oMathPara %s><m:oMath><m:r><m:t>A</m:t></m:r><m:r><m:t>=</m:t></m:r><m:r><m:t>&#960;</m:t></m:r>'
            '<m:sSup><m:e><m:r><m:t>r</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup>'
            '</m:oMath></m:oMathPara>' % nsdecls("m"))
    p = d.add_paragraph()
    p._p.append(parse_xml(math))
    d.save("picture.docx")


text_document()
table_document()
picture_document()
