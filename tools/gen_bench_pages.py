#!/usr/bin/env python3
"""Writes the pages of the page benchmark into bench/data/pages/ (tools/bench
runs it first; the pages are generated, not kept):

  article.html  2,000 paragraphs with inline markup, headings every 20
                paragraphs and a list every 50
  floats.html   300 boxes floated left and right, each beside a paragraph
  classes.html  500 class rules, and 2,000 blocks each with a few classes

The words come from a fixed seed, so every run writes the same bytes."""
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "data", "pages")


def words(rng, n):
    out = []
    for _ in range(n):
        w = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10)))
        if rng.random() < 0.1:
            w = w.capitalize()
        out.append(w)
    return out


def inline(rng, n):
    out = []
    for w in words(rng, n):
        r = rng.random()
        if r < 0.04:
            w = "<b>%s</b>" % w
        elif r < 0.08:
            w = "<i>%s</i>" % w
        elif r < 0.10:
            w = '<a href="#p%d">%s</a>' % (rng.randint(0, 1999), w)
        elif r < 0.12:
            w = '<span style="color:#%06x">%s</span>' % (rng.randint(0, 0xFFFFFF), w)
        elif r < 0.13:
            w = "<code>%s</code>" % w
        out.append(w)
    return " ".join(out) + "."


def page(title, head, body):
    return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>%s</title>\n%s</head>\n<body>\n%s\n'
            "</body></html>\n" % (title, head, body))


def article(rng):
    parts = []
    for i in range(2000):
        if i % 20 == 0:
            parts.append("<h%d>%s</h%d>" % (2 + (i // 20) % 3, " ".join(words(rng, 4)), 2 + (i // 20) % 3))
        parts.append('<p id="p%d">%s</p>' % (i, inline(rng, rng.randint(20, 80))))
        if i % 50 == 49:
            items = "".join("<li>%s</li>" % inline(rng, rng.randint(4, 16)) for _ in range(5))
            parts.append(("<ul>%s</ul>" if i % 100 == 49 else "<ol>%s</ol>") % items)
    return page("Article", "", "\n".join(parts))


def floats(rng):
    parts = []
    for i in range(300):
        side = "left" if i % 2 == 0 else "right"
        parts.append('<div style="float:%s; width:%dpx; height:%dpx; margin:4px">%s</div>'
                     % (side, rng.randint(80, 240), rng.randint(40, 160), " ".join(words(rng, 6))))
        parts.append("<p>%s</p>" % inline(rng, rng.randint(30, 90)))
        if i % 10 == 9:
            parts.append('<div style="clear:both"></div>')
    return page("Floats", "", "\n".join(parts))


def classes(rng):
    rules = []
    for i in range(500):
        decl = ["color:#%06x" % rng.randint(0, 0xFFFFFF)]
        if i % 3 == 0:
            decl.append("font-weight:bold")
        if i % 4 == 0:
            decl.append("margin:%dpx" % rng.randint(0, 12))
        if i % 5 == 0:
            decl.append("padding-left:%dpx" % rng.randint(0, 20))
        if i % 7 == 0:
            decl.append("font-size:%dpx" % rng.randint(12, 22))
        sel = ".c%d" % i
        if i % 6 == 0:
            sel = "div.c%d > span" % i
        elif i % 9 == 0:
            sel = ".c%d p" % i
        rules.append("%s { %s }" % (sel, "; ".join(decl)))
    parts = []
    for i in range(2000):
        cls = " ".join("c%d" % rng.randint(0, 499) for _ in range(rng.randint(1, 4)))
        parts.append('<div class="%s"><span>%s</span> %s</div>'
                     % (cls, " ".join(words(rng, 3)), inline(rng, rng.randint(8, 30))))
    return page("Classes", "<style>\n%s\n</style>\n" % "\n".join(rules), "\n".join(parts))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in (("article", article), ("floats", floats), ("classes", classes)):
        rng = random.Random(name)
        with open(os.path.join(OUT, name + ".html"), "w", encoding="utf-8") as f:
            f.write(make(rng))


if __name__ == "__main__":
    main()
