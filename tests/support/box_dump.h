// BoxDump: the box tree of an element as text, for layout tests that compare
// a laid-out document with stored text.
//
// Format (numbers as the probe surface writes them: at most 3 decimals,
// "." separator; two spaces of indent per depth):
//
//   <name> at (L,T) WxH content WxH[ margin t,r,b,l][ border t,r,b,l]
//          [ padding t,r,b,l][ display <d>]
//     line N y=Y h=H asc=A w=W[ block]
//       run "text" at (X,Y) WxH asc=A        (runs only when asked for)
//     <children, one depth deeper>
//
// - <name> is tag#id.class1.class2 (id and classes only when present); a
//   text node is #text "its text" (a line break #text "\n"); the ::before
//   and ::after elements are children named ::before and ::after, first and
//   last.
// - "at (L,T) WxH" is the margin box (OuterRect); "content WxH" the content
//   size (InnerWidth x InnerHeight).
// - margin, border and padding appear only when one of their four sides is
//   not zero, in the order top, right, bottom, left.
// - display appears when it is not block, as the value's name without its
//   prefix, lower-cased ("inline", "inlineblock", "tablecell").
// - The line records are those of the element's own flow (SelfFlow), when
//   it has one; "block" marks a line that holds one block-level box.
// - A run line shows an element run as "run <tag>" and a text run with its
//   characters.
#pragma once

#include <string>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmldraw/htmldraw.h"
#include "support/probe_canvas.h"

namespace ht::test {

inline std::string BoxDumpName(TStyledHTMLNode* E, const char* Pseudo) {
  if (Pseudo) return Pseudo;
  if (E->IsText()) {
    auto* t = ObjectAs<TTextElement>(E);
    std::string s = StringToUTF8(t ? t->Text() : E->FContent);
    std::string esc;
    for (char c : s) esc += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return "#text \"" + esc + "\"";
  }
  std::string s = StringToUTF8(E->FTag);
  const String id = E->GetAttribute(u"id");
  if (!id.empty()) s += "#" + StringToUTF8(id);
  String cls = E->GetAttribute(u"class");
  size_t i = 0;
  while (i < cls.size()) {
    while (i < cls.size() && cls[i] == u' ') ++i;
    size_t j = i;
    while (j < cls.size() && cls[j] != u' ') ++j;
    if (j > i) s += "." + StringToUTF8(cls.substr(i, j - i));
    i = j;
  }
  return s;
}

inline std::string BoxDumpSides(const char* Name, float T, float R, float B, float L) {
  if (T == 0 && R == 0 && B == 0 && L == 0) return std::string();
  return std::string(" ") + Name + " " + ProbeNum(T) + "," + ProbeNum(R) + "," + ProbeNum(B) + "," + ProbeNum(L);
}

// E's runs, by line, in one walk over its flow: a flow of many lines and
// runs is not walked once per line.
inline std::vector<std::vector<THtLineBlock*>> BoxDumpRunsByLine(TElement* E, size_t Lines) {
  std::vector<std::vector<THtLineBlock*>> byLine(Lines);
  for (THtLineBlock* r = E->SelfFlow->FirstBlock; r; r = r->NextBlock()) {
    if (r->Line >= 0 && static_cast<size_t>(r->Line) < Lines) byLine[static_cast<size_t>(r->Line)].push_back(r);
    if (r == E->SelfFlow->LastBlock) break;
  }
  return byLine;
}

inline void BoxDumpRuns(const std::vector<THtLineBlock*>& Runs, int Depth, std::string& Out) {
  for (THtLineBlock* r : Runs) {
    Out.append(static_cast<size_t>(Depth) * 2, ' ');
    Out += "run ";
    auto* t = ObjectAs<TTextElement>(r->E);
    if (t && r->Count > 0 && r->Start >= 1)
      Out += "\"" + StringToUTF8(t->Text().substr(static_cast<size_t>(r->Start - 1), static_cast<size_t>(r->Count))) + "\"";
    else
      Out += r->E ? StringToUTF8(r->E->FTag) : std::string("?");
    Out += " at (" + ProbeNum(r->Left) + "," + ProbeNum(r->Top) + ") " + ProbeNum(r->LogicalWidth) + "x" +
           ProbeNum(r->LogicalHeight) + " asc=" + ProbeNum(r->Ascent) + "\n";
  }
}

inline void BoxDumpNode(TStyledHTMLNode* N, int Depth, bool Runs, const char* Pseudo, std::string& Out) {
  std::string s(static_cast<size_t>(Depth) * 2, ' ');
  s += BoxDumpName(N, Pseudo);
  const TRectF& o = N->OuterRect;
  s += " at (" + ProbeNum(o.Left) + "," + ProbeNum(o.Top) + ") " + ProbeNum(o.Width()) + "x" + ProbeNum(o.Height());
  s += " content " + ProbeNum(N->InnerWidth) + "x" + ProbeNum(N->InnerHeight);
  s += BoxDumpSides("margin", N->MarginTop, N->MarginRight, N->MarginBottom, N->MarginLeft);
  s += BoxDumpSides("border", N->BorderTop, N->BorderRight, N->BorderBottom, N->BorderLeft);
  s += BoxDumpSides("padding", N->PaddingTop, N->FPaddingRight, N->PaddingBottom, N->FPaddingLeft);
  if (N->FStyle && !N->IsText() && N->FStyle->Display() != dsBlock) {
    String d = EnumName(N->FStyle->Display());
    s += " display " + StringToUTF8(LowerCase(StringView(d).substr(d.size() > 2 ? 2 : 0)));
  }
  Out += s;
  Out += '\n';
  auto* e = ObjectAs<TElement>(N);
  if (e && e->SelfFlow && !N->IsText()) {
    const std::vector<THtLineInfo>& lines = e->SelfFlow->Lines;
    const std::vector<std::vector<THtLineBlock*>> runs =
        Runs ? BoxDumpRunsByLine(e, lines.size()) : std::vector<std::vector<THtLineBlock*>>();
    // A flow has one record before layout; an empty first line is no line.
    for (size_t i = 0; i < lines.size(); ++i) {
      const THtLineInfo& l = lines[i];
      if (lines.size() == 1 && l.Height == 0 && l.Width == 0 && !l.FirstBox) break;
      Out.append(static_cast<size_t>(Depth + 1) * 2, ' ');
      Out += "line " + std::to_string(i) + " y=" +
             ProbeNum(l.Y) + " h=" + ProbeNum(l.Height) + " asc=" + ProbeNum(l.Ascent) + " w=" +
             std::to_string(l.Width) + (l.IsBlock ? " block" : "") + "\n";
      if (Runs) BoxDumpRuns(runs[i], Depth + 2, Out);
    }
  }
  if (N->Before) BoxDumpNode(N->Before, Depth + 1, Runs, "::before", Out);
  for (int i = 0; i < N->Count(); ++i)
    if (auto* c = ObjectAs<TStyledHTMLNode>(N->GetNode(i))) BoxDumpNode(c, Depth + 1, Runs, nullptr, Out);
  if (N->After) BoxDumpNode(N->After, Depth + 1, Runs, "::after", Out);
}

// The dump of E and its subtree; with Runs, each line's runs follow it.
inline std::string BoxDump(TStyledHTMLNode* E, bool Runs = false) {
  std::string out;
  if (E) BoxDumpNode(E, 0, Runs, nullptr, out);
  return out;
}

}  // namespace ht::test
