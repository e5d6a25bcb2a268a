// TProbeCanvas: a recording drawing surface for tests. Each primitive that
// reaches it is logged as one line of text with the current matrix and, for
// paths, the path's records, so a test compares what was drawn as text.
// Measuring uses the fixed metrics of TMeasureCanvas.
//
// Line formats (numbers with at most 3 decimals, "." separator):
//   DrawPath pen=AARRGGBB/width m=[a11 a12 a21 a22 a31 a32] <path>
//   FillPath brush=AARRGGBB m=[...] <path>
//   DrawString "text" at=(left,top) font=Family/height color=AARRGGBB m=[...]
//   DrawImage r=(l,t,r,b) opacity=o m=[...]
//   DrawBitmap r=(l,t,r,b) opacity=o m=[...]
//   IntersectClip r=(l,t,r,b) m=[...]   IntersectClip <path>   SetClip r=(...)
// Path records: "M x,y", "L x,y", "C x,y x,y x,y ...", "A x,y w,h start,sweep",
// "E x,y w,h", "Q x,y ...", "P x,y ...", "F" (start figure), "Z".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "htcanvas/htcanvas.h"
#include "htutils/strutils.h"
#include "support/measure_canvas.h"

namespace ht::test {

inline std::string ProbeNum(double V) { return StringToUTF8(FloatToText(V, 3)); }

inline std::string ProbePoint(const TPointF& P) { return ProbeNum(P.X) + "," + ProbeNum(P.Y); }

inline std::string ProbeRect(const TRectF& R) {
  return "(" + ProbeNum(R.Left) + "," + ProbeNum(R.Top) + "," + ProbeNum(R.Right) + "," +
         ProbeNum(R.Bottom) + ")";
}

inline std::string ProbeMatrix(const THtMatrixData& M) {
  std::string s = "[";
  for (int i = 0; i < 6; ++i) s += (i ? " " : "") + ProbeNum(M.Data[i]);
  return s + "]";
}

inline std::string ProbeColor(uint32_t C) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", C);
  return buf;
}

// The records of a path (its device-independent copy) as text.
inline std::string ProbePath(const THtPath* Path) {
  const THtCustomPath* p = Path ? Path->CustomPath() : nullptr;
  if (!p) return "<no path>";
  std::string s;
  for (int i = 0; i < p->Count(); ++i) {
    const THtPathRec* r = p->GetRec(i);
    if (i) s += ' ';
    auto points = [&](const char* Letter) {
      s += Letter;
      for (const TPointF& pt : r->Points) s += " " + ProbePoint(pt);
    };
    switch (r->Kind) {
      case prMoveTo: s += "M " + ProbePoint(r->Point); break;
      case prLineTo: s += "L " + ProbePoint(r->Point); break;
      case prCurveTo: points("C"); break;
      case prArc: points("A"); break;
      case prEllipse: points("E"); break;
      case prQCurveto: points("Q"); break;
      case prPolyline: points("P"); break;
      case prStartFigure: s += 'F'; break;
      case prCloseFigure: s += 'Z'; break;
    }
  }
  return s;
}

class TProbeCanvas : public TMeasureCanvas {
  HT_CLASS(TProbeCanvas, TMeasureCanvasClass)
 public:
  void DrawPath(THtPen* Pen, const THtPath* Path) override {
    Add("DrawPath pen=" + (Pen ? ProbeColor(Pen->Color()) + "/" + ProbeNum(Pen->Width()) : "nil") +
        " m=" + ProbeMatrix(*CurrentMatrix()) + " " + ProbePath(Path));
  }
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    Add("FillPath brush=" + (Brush ? ProbeColor(Brush->Color()) : std::string("nil")) +
        " m=" + ProbeMatrix(*CurrentMatrix()) + " " + ProbePath(Path));
  }
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int AFirstChar, int ALength) override {
    const int len = Length(s);
    if (AFirstChar < 1) AFirstChar = 1;
    if (ALength < 0 || AFirstChar - 1 + ALength > len) ALength = len - AFirstChar + 1;
    const String text = ALength > 0 ? Copy(s, AFirstChar, ALength) : String();
    Add("DrawString \"" + StringToUTF8(text) + "\" at=(" + ProbeNum(R.Left) + "," +
        ProbeNum(R.Top) + ") font=" +
        (Font ? StringToUTF8(Font->Family()) + "/" + ProbeNum(Font->Height()) : "nil") +
        " color=" + ProbeColor(TextStyle.Color) + " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override {
    (void)Image;
    Add("DrawImage r=" + ProbeRect(R) + " opacity=" + ProbeNum(Opacity) +
        " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) override {
    (void)B;
    (void)SrcR;
    Add("DrawBitmap r=" + ProbeRect(DestR) + " opacity=" + ProbeNum(Opacity) +
        " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void IntersectClip(const TRectF& R) override {
    Add("IntersectClip r=" + ProbeRect(R) + " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void IntersectClip(const THtPath* ClipPath) override {
    Add("IntersectClip " + ProbePath(ClipPath));
  }
  void SetClip(const TRectF& R) override { Add("SetClip r=" + ProbeRect(R)); }

  // Every logged line, joined by "\n".
  std::string Text() const {
    std::string s;
    for (const std::string& l : Log) s += (s.empty() ? "" : "\n") + l;
    return s;
  }

  std::vector<std::string> Log;

 private:
  void Add(std::string Line) { Log.push_back(std::move(Line)); }
};

inline auto TProbeCanvas::StaticClass() noexcept -> const TMeasureCanvasClass* {
  static const THtCanvasClassOf<TProbeCanvas, TMeasureCanvasClass> meta(
      u"TProbeCanvas", TMeasureCanvas::StaticClass());
  return &meta;
}
inline const TClass* TProbeCanvas::ClassType() const noexcept { return StaticClass(); }

}  // namespace ht::test
