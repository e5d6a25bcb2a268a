// Equations on the measuring surface (characters advance 0.5 h, ascent
// 0.8 h, line height h) at the base font of 26 px, so every size is an
// exact number, and a text dump of their trees.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "editor/htmathml/htmathml.h"
#include "htutils/strutils.h"
#include "support/probe_canvas.h"

namespace ht::test {

inline TOwned<TMathDocument> MeasuredMath(const String& MathML) {
  TOwned<TMathDocument> d = TMathDocument::FromXML(MathML);
  d->Calc(TProbeCanvas::StaticClass());
  return d;
}

inline std::string Num(double V) { return ProbeNum(V); }

inline std::string MathRect(const TRectF& R) {
  return "(" + Num(R.Left) + "," + Num(R.Top) + "," + Num(R.Right) + "," + Num(R.Bottom) + ")";
}

// One line per node: tag, OuterRect, InnerWidth x InnerHeight, Ascent,
// Center, "mid" for nodes aligned on their centre; children indented.
inline void DumpMath(TMathElement* E, int Level, std::string& Out) {
  Out += std::string(static_cast<size_t>(Level) * 2, ' ');
  Out += E->Tag().empty() ? std::string("#text") : StringToUTF8(E->Tag());
  Out += " " + MathRect(E->OuterRect) + " " + Num(E->InnerWidth) + "x" + Num(E->InnerHeight) + " a=" +
         Num(E->Ascent) + " c=" + Num(E->Center);
  if (E->VAlign != vaBaseLine) Out += " mid";
  Out += "\n";
  for (int i = 0; i < E->Count(); ++i)
    if (TMathElement* c = E->GetElement(i)) DumpMath(c, Level + 1, Out);
}

inline std::string DumpMath(TMathElement* E) {
  std::string s;
  DumpMath(E, 0, s);
  return s;
}

// The probe log of painting D into R.
inline std::string PaintLog(TMathDocument* D, const TRectF& R = {0, 0, 200, 100}) {
  TOwned<TProbeCanvas> c = MakeOwned<TProbeCanvas>();
  c->LogStates = c->LogShapes = c->LogFills = true;
  D->Paint(c.get(), R);
  std::string s;
  for (const std::string& l : c->Log) s += l + "\n";
  return s;
}

}  // namespace ht::test
