// The generated document and sheet of the styling benchmarks: sections of
// headings, paragraphs with inline markup, some inline styles and
// presentational attributes, and a realistic sheet of nine rules.
#pragma once

#include <random>

#include "base/ustring.h"

namespace ht::bench {

inline const char16_t* const SheetText =
    u"body { margin: 8px; font: 14px/1.4 Arial, sans-serif; color: #222 }"
    u" .article p { margin: 0 0 1em; text-align: justify }"
    u" .article p.lead { font-weight: bold; font-size: 1.2em }"
    u" #nav li a:hover { color: red; text-decoration: underline }"
    u" ul.menu > li + li { border-left: 1px solid #ccc; padding-left: 6px }"
    u" table td, table th { padding: 2px 4px; border: 1px solid #ddd }"
    u" .note { background-color: #ffe; transition: background-color 0.3s ease-in }"
    u" span.tag { display: inline-block; border-radius: 3px }"
    u" h2 + p { margin-top: 0 }";

inline String MakeDocument(int Sections) {
  std::mt19937 rng(7);
  String s = u"<html><body><ul class=menu id=nav><li><a href=#>one</a><li><a href=#>two</a></ul>";
  for (int i = 0; i < Sections; ++i) {
    s += u"<div class=article><h2>Section " + IntToStr(i) + u"</h2>";
    s += u"<p class=lead>Lead text with <b>bold</b> and <span class=tag>tag</span>.</p>";
    int n = 2 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      s += (rng() % 3 == 0) ? u"<p class=note style='color: #345; width: 80%'>" : u"<p>";
      s += u"Paragraph <i>text</i> <a href='x'>link</a> more text.</p>";
    }
    if (i % 5 == 0) s += u"<table><tr><th>h</th><td bgcolor=#eee>c</td></tr><tr><td>d</td><td>e</td></tr></table>";
    s += u"</div>";
  }
  return s + u"</body></html>";
}

}  // namespace ht::bench
