// TProbeCanvas: a recording drawing surface for tests. Each primitive that
// reaches it is logged as one line of text with the current matrix and, for
// paths, the path's records, so a test compares what was drawn as text.
// Measuring uses the fixed metrics of TMeasureCanvas.
//
// Line formats (numbers with at most 3 decimals, "." separator):
//   DrawPath pen=AARRGGBB/width m=[a11 a12 a21 a22 a31 a32] <path>
//   FillPath brush=AARRGGBB m=[...] <path>
//   DrawString "text" at=(left,top) font=Family/height color=AARRGGBB opacity=o m=[...]
//   DrawImage r=(l,t,r,b) opacity=o m=[...]
//   DrawBitmap r=(l,t,r,b) opacity=o m=[...]
//   IntersectClip r=(l,t,r,b) m=[...]   IntersectClip <path>   SetClip r=(...)
// Path records: "M x,y", "L x,y", "C x,y x,y x,y ...", "A x,y w,h start,sweep",
// "E x,y w,h", "Q x,y ...", "P x,y ...", "F" (start figure), "Z".
//
// With LogStates (the paint helper sets it) a scene starts with the matrix
// of its viewport corner, document offsets and scale, and the probe also
// logs:
//   SaveState   RestoreState   EndLink   EndScene
//   BeginLink "href" "title"   DrawLink r=(l,t,r,b) "href" anchor=0|1
//   BeginScene clip=(l,t,r,b) scale=s
//   Clear color=AARRGGBB
//   BlurRect r=(l,t,r,b) radius=n m=[...]
//   CachedDraw r=(l,t,r,b) offset=x,y scale=s
//   FillRoundRect brush=AARRGGBB r=(l,t,r,b) radius=rx,ry m=[...]
//   SetSmoothingMode on|off
//   FillImage r=(l,t,r,b) image=WxH delta=dx,dy opacity=o radius=n m=[...]
//     (then the DrawImage lines of its tiles)
//   DrawShadow r=(l,t,r,b) offset=x,y blur=b radius=n one=0|1 color=AARRGGBB
//     opacity=n inset=0|1 background=AARRGGBB/0|1 <path>
// (Clear and FillRoundRect are then logged instead of filling paths.)
// With LogShapes the shapes the base surface builds from paths are logged
// as themselves (pen=AARRGGBB/width/style, style a THtPenStyle name):
//   DrawLine pen=... (x1,y1)-(x2,y2)   DrawRectangle pen=... r=(l,t,r,b)
//   DrawEllipse pen=... r=(l,t,r,b)    RoundRect pen=... r=(l,t,r,b) radius=rx,ry
// With LogFills:
//   FillRectangle brush=... r=(l,t,r,b) m=[...]   FillEllipse brush=... r=(...) m=[...]
//   DrawArc pen=... r=(l,t,r,b) angles=start,end
//   DrawStringEx "text" r=(l,t,r,b) font=Family/height spacing=[a,b,...] fill=... stroke=... m=[...]
// (a brush there is its colour, or its kind with geometry and stops)
// and, on surfaces whose flags include text layouts, the text objects:
//   CreateTextObject "text" r=(l,t,r,b)
//   SetStyle styles pos,count   SetColor AARRGGBB pos,count
//   DrawTextObject "text" r=(l,t,r,b) ellipsis=0|1 shadow=0|x,y,AARRGGBB m=[...]
// The flags of the probe's class and whether new probes cache are set per
// test through TProbeSetup. Double buffering draws into a TProbeBitmap,
// which logs "Bitmap WxH", "SetSize WxH" and "DrawOnCanvas r=(...)" (with
// " opaque" when the document vouches for every pixel).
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

inline std::string ProbePen(const THtPen* Pen) {
  if (!Pen) return "nil";
  return ProbeColor(Pen->Color()) + "/" + ProbeNum(Pen->Width()) + "/" + StringToUTF8(EnumName(Pen->Style()));
}

// A solid brush as its colour; a gradient, radial or image brush with its
// geometry and stops (LogShapes lines only).
inline std::string ProbeBrush(const THtBrush* Brush) {
  if (!Brush) return "nil";
  if (Brush->Kind == hbSolid) return ProbeColor(Brush->Color());
  std::string r = StringToUTF8(EnumName(Brush->Kind));
  if (Brush->Kind == hbGradient)
    r += "(rect=" + ProbeRect(Brush->GradientRect) + " angle=" + ProbeNum(Brush->Angle);
  else if (Brush->Kind == hbRadial)
    r += "(centre=" + ProbeNum(Brush->CX) + "," + ProbeNum(Brush->CY) + " radius=" + ProbeNum(Brush->Radius);
  else
    return r + "(image=" + (Brush->Image ? "1" : "0") + ")";
  r += " stops=";
  for (size_t i = 0; i < Brush->GradientPositions.size() && i < Brush->GradientColors.size(); ++i)
    r += (i ? ";" : "") + ProbeNum(Brush->GradientPositions[i]) + ":" + ProbeColor(Brush->GradientColors[i]);
  return r + ")";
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

class TProbeCanvas;

// What probe surfaces made from now on look like: the flags of their class
// and whether they cache. A test sets them through TProbeSetup.
struct TProbeOptions {
  THtCanvasFlags Flags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing};
  bool Cached = false;
  // False: CreateTextObject gives nil even with text layouts.
  bool TextObjects = true;
};
inline TProbeOptions& ProbeOptions() {
  static TProbeOptions options;
  return options;
}

// Sets the probe options for a scope (a test) and puts back the previous.
class TProbeSetup {
 public:
  explicit TProbeSetup(THtCanvasFlags Flags, bool Cached = false) : FSaved(ProbeOptions()) {
    ProbeOptions().Flags = Flags;
    ProbeOptions().Cached = Cached;
  }
  TProbeSetup(const TProbeSetup&) = delete;
  TProbeSetup& operator=(const TProbeSetup&) = delete;
  ~TProbeSetup() { ProbeOptions() = FSaved; }

 private:
  TProbeOptions FSaved;
};

// The text object of the probe: its ranges go to the log of its surface.
class TProbeTextObject : public THtTextObject {
 public:
  TProbeTextObject(std::vector<std::string>* ALog, const String& AText) : Log(ALog), Text(AText) {}
  void SetColor(uint32_t Color, int FirstChar, int Length) override {
    Log->push_back("SetColor " + ProbeColor(Color) + " " + std::to_string(FirstChar) + "," +
                   std::to_string(Length));
  }
  void SetStyle(THtFontStyles Style, int FirstChar, int Length, uint32_t, TCSSTextDecorationStyle) override {
    std::string names;
    for (THtFontStyle st : {hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut})
      if (Style.Contains(st)) names += (names.empty() ? "" : "+") + StringToUTF8(EnumName(st));
    Log->push_back("SetStyle " + (names.empty() ? std::string("none") : names) + " " +
                   std::to_string(FirstChar) + "," + std::to_string(Length));
  }
  void SetAlignment(THAlign) override {}
  std::vector<std::string>* Log;
  String Text;
};

// The bitmap of double-buffered painting on the probe.
class TProbeBitmap : public THtBitmap {
  HT_CLASS(TProbeBitmap, THtBitmapClass)
 public:
  TProbeBitmap(int AWidth, int AHeight, bool DIB) : THtBitmap(AWidth, AHeight, DIB), W(AWidth), H(AHeight) {
    Events().push_back("Bitmap " + std::to_string(W) + "x" + std::to_string(H));
  }
  int GetHeight() const override { return H; }
  int GetWidth() const override { return W; }
  TObject* GetCanvas() const override { return nullptr; }
  void FillRect(const TRect&, uint32_t) override {}
  void DrawOnCanvas(TObject*, const TRectF& R, uint8_t, bool AlphaBlend) override {
    Events().push_back("DrawOnCanvas r=" + ProbeRect(R) + (AlphaBlend ? "" : " opaque"));
  }
  void SetSize(int NewWidth, int NewHeight) override {
    W = NewWidth;
    H = NewHeight;
    Events().push_back("SetSize " + std::to_string(W) + "x" + std::to_string(H));
  }
  // What probe bitmaps did, in order, since the last clear.
  static std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
  }
  int W, H;
};

inline auto TProbeBitmap::StaticClass() noexcept -> const THtBitmapClass* {
  static const THtBitmapClassOf<TProbeBitmap> meta(u"TProbeBitmap", THtBitmap::StaticClass());
  return &meta;
}
inline const TClass* TProbeBitmap::ClassType() const noexcept { return StaticClass(); }

class TProbeCanvasClass : public TMeasureCanvasClass {
 public:
  using TMeasureCanvasClass::TMeasureCanvasClass;
  THtCanvasFlags GetFlags() const override { return ProbeOptions().Flags; }
  const THtBitmapClass* BitmapClass() const override { return TProbeBitmap::StaticClass(); }
};

class TProbeCanvas : public TMeasureCanvas {
  HT_CLASS(TProbeCanvas, TProbeCanvasClass)
 public:
  TProbeCanvas() { FCached = ProbeOptions().Cached; }
  void SaveState() override {
    if (LogStates) Add("SaveState");
    TMeasureCanvas::SaveState();
  }
  void RestoreState() override {
    if (LogStates) Add("RestoreState");
    TMeasureCanvas::RestoreState();
  }
  void BeginScene(const THtCanvasScene& AScene) override {
    TMeasureCanvas::BeginScene(AScene);
    if (!LogStates) return;
    Add("BeginScene clip=" + ProbeRect(RectToRectF(AScene.ClipRect)) + " scale=" + ProbeNum(AScene.Scale));
    // As a screen surface does: the document's offsets and scale are the
    // scene's starting matrix.
    MatrixTransform(RootMatrix, false);
  }
  void EndScene() override {
    if (LogStates) Add("EndScene");
  }
  void EndLink() override {
    if (LogStates) Add("EndLink");
  }
  void BeginLink(const String& Href, const String& Title) override {
    if (LogStates) Add("BeginLink \"" + StringToUTF8(Href) + "\" \"" + StringToUTF8(Title) + "\"");
  }
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override {
    if (LogStates)
      Add("DrawLink r=" + ProbeRect(R) + " \"" + StringToUTF8(Href) + "\" anchor=" + (IsAnchor ? "1" : "0"));
  }
  void Clear(uint32_t AColor) override {
    if (!LogStates) return TMeasureCanvas::Clear(AColor);
    Add("Clear color=" + ProbeColor(AColor));
  }
  void BlurRect(const TRectF& R, const THtPath*, float BlurRadius) override {
    if (LogStates)
      Add("BlurRect r=" + ProbeRect(R) + " radius=" + ProbeNum(BlurRadius) + " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void CachedDraw(TObject*, const TRectF& R, float DocOffsetX, float DocOffsetY, uint32_t, float ADocScale) override {
    if (LogStates)
      Add("CachedDraw r=" + ProbeRect(R) + " offset=" + ProbeNum(DocOffsetX) + "," + ProbeNum(DocOffsetY) +
          " scale=" + ProbeNum(ADocScale));
  }
  void FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) override {
    if (!LogStates) return TMeasureCanvas::FillRoundRect(Brush, R, RadiusX, RadiusY);
    Add("FillRoundRect brush=" + (Brush ? ProbeColor(Brush->Color()) : std::string("nil")) + " r=" + ProbeRect(R) +
          " radius=" + ProbeNum(RadiusX) + "," + ProbeNum(RadiusY) + " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  THtTextObject* CreateTextObject(const String& s, THtFont*, const THtTextStyle&, const TRectF& R, int AFirstChar,
                                  int ALength) override {
    if (!GetFlags().Contains(hcfSupportsTextLayouts) || !ProbeOptions().TextObjects) return nullptr;
    const String text = ALength > 0 ? Copy(s, AFirstChar, ALength) : String();
    Add("CreateTextObject \"" + StringToUTF8(text) + "\" r=" + ProbeRect(R));
    return new TProbeTextObject(&Log, text);
  }
  void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont*) override {
    auto* t = static_cast<TProbeTextObject*>(TextObject);
    if (!t) return;
    Add("DrawTextObject \"" + StringToUTF8(t->Text) + "\" r=" + ProbeRect(R) + " ellipsis=" +
        (t->Ellipsis ? "1" : "0") + " shadow=" +
        (t->Shadow ? ProbeNum(t->ShadowX) + "," + ProbeNum(t->ShadowY) + "," + ProbeColor(t->ShadowColor) : "0") +
        " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void SetSmoothingMode(bool Smooth) override {
    if (!LogStates) return TMeasureCanvas::SetSmoothingMode(Smooth);
    Add(std::string("SetSmoothingMode ") + (Smooth ? "on" : "off"));
  }
  void DrawShadow(const THtPath* Path, const THtShadowProps& P) override {
    if (!LogStates) return TMeasureCanvas::DrawShadow(Path, P);
    Add("DrawShadow r=" + ProbeRect(P.R) + " offset=" + ProbeNum(P.HOffset) + "," + ProbeNum(P.VOffset) +
        " blur=" + ProbeNum(P.Blur) + " radius=" + ProbeNum(P.MaxBorderRadius) + " one=" +
        (P.OneBorderRadius ? "1" : "0") + " color=" + ProbeColor(P.Color) + " opacity=" + std::to_string(P.Opacity) +
        " inset=" + (P.Inset ? "1" : "0") + " background=" + ProbeColor(P.BackgroundColor) + "/" +
        (P.HasBackground ? "1" : "0") + " " + ProbePath(Path));
  }
  void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) override {
    if (!LogShapes) return TMeasureCanvas::DrawLine(Pen, x1, y1, x2, y2);
    Add("DrawLine pen=" + ProbePen(Pen) + " (" + ProbeNum(x1) + "," + ProbeNum(y1) + ")-(" + ProbeNum(x2) + "," +
        ProbeNum(y2) + ")");
  }
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override {
    if (!LogShapes) return TMeasureCanvas::DrawRectangle(Pen, X, Y, w, h);
    Add("DrawRectangle pen=" + ProbePen(Pen) + " r=" + ProbeRect(TRectF{X, Y, X + w, Y + h}));
  }
  void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) override {
    if (!LogShapes) return TMeasureCanvas::DrawEllipse(Pen, X, Y, w, h);
    Add("DrawEllipse pen=" + ProbePen(Pen) + " r=" + ProbeRect(TRectF{X, Y, X + w, Y + h}));
  }
  using TMeasureCanvas::FillRectangle;
  void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) override {
    if (!LogFills) return TMeasureCanvas::FillRectangle(Brush, X, Y, w, h);
    Add("FillRectangle brush=" + ProbeBrush(Brush) + " r=" + ProbeRect(TRectF{X, Y, X + w, Y + h}) +
        " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) override {
    if (!LogFills) return TMeasureCanvas::FillEllipse(Brush, X, Y, w, h);
    Add("FillEllipse brush=" + ProbeBrush(Brush) + " r=" + ProbeRect(TRectF{X, Y, X + w, Y + h}) +
        " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float EndAngle) override {
    if (!LogFills) return TMeasureCanvas::DrawArc(Pen, X, Y, w, h, StartAngle, EndAngle);
    Add("DrawArc pen=" + ProbePen(Pen) + " r=" + ProbeRect(TRectF{X, Y, X + w, Y + h}) + " angles=" +
        ProbeNum(StartAngle) + "," + ProbeNum(EndAngle));
  }
  void DrawStringEx(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                    const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke, int AFirstChar,
                    int ALength) override {
    if (!LogFills)
      return TMeasureCanvas::DrawStringEx(s, R, Font, TextStyle, ASpacing, AFill, AStroke, AFirstChar, ALength);
    std::string spacing;
    for (float v : ASpacing) spacing += (spacing.empty() ? "" : ",") + ProbeNum(v);
    Add("DrawStringEx \"" + StringToUTF8(s) + "\" r=" + ProbeRect(R) + " font=" +
        (Font ? StringToUTF8(Font->Family()) + "/" + ProbeNum(Font->Height()) : "nil") + " spacing=[" + spacing +
        "] fill=" + ProbeBrush(AFill) + " stroke=" + ProbePen(AStroke) + " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) override {
    if (!LogShapes) return TMeasureCanvas::RoundRect(Pen, R, RadiusX, RadiusY);
    Add("RoundRect pen=" + ProbePen(Pen) + " r=" + ProbeRect(R) + " radius=" + ProbeNum(RadiusX) + "," +
        ProbeNum(RadiusY));
  }
  bool LogShapes = false;
  // "DrawCheck r=(l,t,r,b) dpi=96 checked=1 active=0 hover=0 disabled=0"
  void AddControl(const char* Name, const TRectF& R, int DPI, bool Checked, bool Active, bool HOver,
                  bool Disabled) {
    Add(std::string(Name) + " r=" + ProbeRect(R) + " dpi=" + std::to_string(DPI) + " checked=" +
        std::to_string(Checked) + " active=" + std::to_string(Active) + " hover=" + std::to_string(HOver) +
        " disabled=" + std::to_string(Disabled));
  }
  // Logs fills of rectangles and ellipses, arcs and DrawStringEx as themselves.
  bool LogFills = false;
  // Adds a line of the test's own (a test element's painter, for one).
  void Note(std::string Line) { Add(std::move(Line)); }
  bool LogStates = false;
  bool LogControls = false;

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
        " color=" + ProbeColor(TextStyle.Color) + " opacity=" + ProbeNum(TextStyle.Opacity) +
        " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  // The control painters: with LogControls logged as themselves, with what
  // they are told; else drawn by the base surface.
  void DrawCheck(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver, bool Disabled) override {
    if (!LogControls) return TMeasureCanvas::DrawCheck(R, DPI, Checked, Active, HOver, Disabled);
    AddControl("DrawCheck", R, DPI, Checked, Active, HOver, Disabled);
  }
  void DrawRadio(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver, bool Disabled) override {
    if (!LogControls) return TMeasureCanvas::DrawRadio(R, DPI, Checked, Active, HOver, Disabled);
    AddControl("DrawRadio", R, DPI, Checked, Active, HOver, Disabled);
  }
  void DrawButton(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver, bool Disabled) override {
    if (!LogControls) return TMeasureCanvas::DrawButton(R, DPI, Checked, Active, HOver, Disabled);
    AddControl("DrawButton", R, DPI, Checked, Active, HOver, Disabled);
  }
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override {
    (void)Image;
    Add("DrawImage r=" + ProbeRect(R) + " opacity=" + ProbeNum(Opacity) +
        " m=" + ProbeMatrix(*CurrentMatrix()));
  }
  void FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                 const TElementBackground* Background, float Opacity, float Radius) override {
    if (LogStates)
      Add("FillImage r=" + ProbeRect(R) + " image=" + (Image ? std::to_string(Image->Width) + "x" +
        std::to_string(Image->Height) : std::string("nil")) + " delta=" + ProbeNum(OriginDeltaX) + "," +
        ProbeNum(OriginDeltaY) + " opacity=" + ProbeNum(Opacity) + " radius=" + ProbeNum(Radius) +
        " m=" + ProbeMatrix(*CurrentMatrix()));
    TMeasureCanvas::FillImage(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius);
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

inline auto TProbeCanvas::StaticClass() noexcept -> const TProbeCanvasClass* {
  static const THtCanvasClassOf<TProbeCanvas, TProbeCanvasClass> meta(
      u"TProbeCanvas", TMeasureCanvas::StaticClass());
  return &meta;
}
inline const TClass* TProbeCanvas::ClassType() const noexcept { return StaticClass(); }

}  // namespace ht::test
