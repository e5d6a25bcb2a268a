// Generated documents of text for the layout and painting benchmarks:
// paragraphs of 40 to 80 words from a fixed made-up vocabulary, in several
// shapes.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace ht::bench {

// Siblings: one paragraph of that many one-word spans (the count is the
// argument), so per-child work that walks the siblings shows.
enum class TShape { Words, Nested, Floats, Spans, Justified, Hyphenated, Siblings };

// Paragraphs of 40 to 80 words drawn from a fixed made-up vocabulary.
inline std::string MakeHtml(TShape Shape, int Paragraphs) {
  std::mt19937 rng(11);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 2000; ++i) {
    std::string w;
    const int len = 2 + static_cast<int>(rng() % 10);
    for (int k = 0; k < len; ++k) w += static_cast<char>('a' + rng() % 26);
    vocabulary.push_back(w);
  }
  std::string s = "<html><head><style>body { margin: 8px; font: 16px Arial }";
  if (Shape == TShape::Justified) s += " p { text-align: justify }";
  if (Shape == TShape::Hyphenated) s += " p { hyphens: auto }";
  if (Shape == TShape::Floats) s += " .f { float: left; width: 120px; height: 40px; margin: 0 8px 4px 0 }";
  s += "</style></head><body lang=en>";
  if (Shape == TShape::Siblings) {
    s += "<p>";
    for (int i = 0; i < Paragraphs; ++i) s += "<span>" + vocabulary[rng() % vocabulary.size()] + "</span> ";
    return s + "</p></body></html>";
  }
  for (int i = 0; i < Paragraphs; ++i) {
    if (Shape == TShape::Nested && i % 10 == 0) {
      if (i) s += "</div></div></div></div></div>";
      s += "<div><div style='margin-left: 4px'><div><div style='padding: 2px'><div>";
    }
    s += "<p>";
    if (Shape == TShape::Floats && i % 3 == 0) s += "<span class=f></span>";
    const int words = 40 + static_cast<int>(rng() % 41);
    for (int k = 0; k < words; ++k) {
      if (k) s += ' ';
      const std::string& w = vocabulary[rng() % vocabulary.size()];
      if (Shape == TShape::Spans && k % 7 == 3)
        s += (k % 2 ? "<b>" + w + "</b>" : "<span style='color: #c00'>" + w + "</span>");
      else
        s += w;
    }
    s += "</p>";
  }
  if (Shape == TShape::Nested && Paragraphs) s += "</div></div></div></div></div>";
  return s + "</body></html>";
}

}  // namespace ht::bench
