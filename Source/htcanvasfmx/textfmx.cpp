// Text on the screen canvas: the font class functions, measuring and
// drawing through the framework text engine.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "htcanvasfmx/attributesfmx.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htcanvasfmx/fontfmx.h"
#include "htutils/faststringlist.h"

namespace ht {

namespace {

// The shared collection lives as long as the process, not only until the
// unit's shutdown: documents and recordings made on this surface hold its
// fonts and may be freed after the shutdown (a host freeing its panels
// late), so freeing it there left them with freed fonts.
std::mutex gSharedLock;
THtFontCollection* gShared = nullptr;

// The characters AFirstChar .. AFirstChar + ALength - 1 (1-based; a
// negative ALength runs to the end) cut to s; false when none is left.
bool CutRange(const String& s, int AFirstChar, int ALength, int& First, int& Count) {
  const int64_t len = static_cast<int64_t>(s.size());
  int64_t count = ALength < 0 ? len - AFirstChar + 1 : ALength;
  int64_t last = static_cast<int64_t>(AFirstChar) + count - 1;
  const int64_t first = std::max<int64_t>(1, AFirstChar);
  last = std::min(last, len);
  if (last < first) return false;
  First = static_cast<int>(first);
  Count = static_cast<int>(last - first + 1);
  return true;
}

// The range with a few characters on either side as the shaper's context
// (a whole paragraph is not copied for each word); Start is the 0-based
// index of the range in the window. Line breaks (and, when measuring,
// no-break spaces) in the range become spaces.
String ContextWindow(const String& s, int First, int Count, bool Measuring, int& Start) {
  constexpr int kContext = 8;
  const int from = std::max(0, First - 1 - kContext);
  const int to = std::min(static_cast<int>(s.size()), First - 1 + Count + kContext);
  String t = s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  Start = First - 1 - from;
  for (int i = Start; i < Start + Count; ++i) {
    Char& c = t[static_cast<size_t>(i)];
    if (c == 0x0A || c == 0x0D || (Measuring && c == 0xA0)) c = u' ';
  }
  return t;
}

bool Blank(const String& t, int First, int Count) {
  for (int i = First - 1; i < First - 1 + Count; ++i)
    if (t[static_cast<size_t>(i)] > u' ') return false;
  return true;
}

// A quarter turn about (CX, CY): Dir 1 clockwise on the screen, -1 the
// other way.
TMatrix QuarterTurn(int Dir, double CX, double CY) {
  return TMatrix::Translation(-CX, -CY) * TMatrix{0, double(Dir), double(-Dir), 0, 0, 0} *
         TMatrix::Translation(CX, CY);
}

}  // namespace

const THtFontClass* THtCanvasFMXClass::FontClass() const { return THtFontFMX::StaticClass(); }

THtFontCollection* THtCanvasFMXClass::SharedFontCollection() const {
  std::lock_guard<std::mutex> guard(gSharedLock);
  if (!gShared) gShared = THtFMXFontCollection::StaticClass()->Create(this, true);
  return gShared;
}

THtFontCollection* THtCanvasFMXClass::CreateFontCollection() const {
  return THtFMXFontCollection::StaticClass()->Create(this, false);
}

THtStringList* THtCanvasFMXClass::FontNameList() const {
  static THtStringList names(31);
  return &names;
}

void THtCanvasFMXClass::GetFonts(TStringList& List) const {
  for (const String& name : FontFamilyNames())
    if (!name.empty() && name[0] != u'@' && List.IndexOf(name) < 0) List.Add(name);
}

float THtCanvasFMXClass::MeasureString(const String& s, THtFont* AFont,
                                       const THtTextStyle& TextStyle, float Scale, int AFirstChar,
                                       int ALength) const {
  (void)Scale;
  auto* font = ObjectAs<THtFontFMX>(AFont);
  int first, count;
  if (!font || !CutRange(s, AFirstChar, ALength, first, count)) return 0;
  const float spacing = count * TextStyle.LetterSpacing;
  float w;
  if (font->GetWidth(s, first, count, w)) return w + spacing;
  int start;
  const String t = ContextWindow(s, first, count, true, start);
  w = static_cast<float>(font->Text().Measure(t, start, count) / 64.0);
  font->AddWidth(s, first, count, w);
  return w + spacing;
}

void THtCanvasFMX::DrawString(const String& s, const TRectF& R, THtFont* Font,
                              const THtTextStyle& TextStyle, int AFirstChar, int ALength) {
  auto* font = ObjectAs<THtFontFMX>(Font);
  int first, count;
  if (!Drawing() || !font || !CutRange(s, AFirstChar, ALength, first, count) ||
      !(TextStyle.Opacity > 0))
    return;
  int start;
  const String t = ContextWindow(s, first, count, false, start);
  const bool blank = Blank(t, start + 1, count);
  const bool underline = font->Style().Contains(hfsUnderline);
  const bool strike = font->Style().Contains(hfsStrikeOut);
  if (blank && !underline && !strike) return;

  const TTextFont& text = font->Text();
  const double h = text.Height();
  std::optional<TCanvasSaveState> saved;
  if (TextStyle.WritingMode != wmHorizontalTB) {
    saved = Canvas->SaveState();
    if (TextStyle.WritingMode == wmSidewaysLR)
      Canvas->MultiplyMatrix(TMatrix::Translation(R.Left - R.Right, h) *
                             QuarterTurn(-1, R.Left, R.Top));
    else
      Canvas->MultiplyMatrix(TMatrix::Translation(0, -h) * QuarterTurn(1, R.Left, R.Top));
  }

  // The baseline on a whole device pixel when the matrix is the screen's
  // own scale, translated or not; a zoomed, rotated or skewed matrix leaves
  // it where it is.
  double y = R.Top + font->Ascent;
  const TMatrix& m = Canvas->Matrix();
  const double screen = SceneBitmap() ? FScreenScale : 1.0;
  if (m.m12 == 0 && m.m21 == 0 && m.m11 == screen && m.m22 == screen) {
    const double scale = screen * Canvas->Scale(), ty = m.m32 * Canvas->Scale();
    const double snapped = (std::nearbyint(ty + y * scale + 0.0001) - ty) / scale;
    if (std::isfinite(snapped)) y = snapped;
  }

  std::vector<TGlyphRun> runs;
  text.Shape(t, start, count, TextStyle.RTL, runs);
  double width = 0;
  for (const TGlyphRun& r : runs) width += r.Width / 64.0;
  const double x = TextStyle.RTL ? R.Right - width : R.Left - 0.5;
  if (!blank) {
    text.Draw(*Canvas, t, runs, x, y, TextStyle.Color, TextStyle.Opacity,
              TextStyle.LetterSpacing);
  }
  if (strike) {
    TStrokeBrush pen(bkSolid, TextStyle.Color);
    pen.Thickness = font->Strike;
    const double ys = y - font->StrikeoutPosition + font->Strike / 2;
    const double spaced = count > 1 ? TextStyle.LetterSpacing * (count - 1) : 0;
    Canvas->DrawLine(TPointD{x, ys}, TPointD{x + width + spaced, ys}, TextStyle.Opacity, pen);
  }
  if (underline) {
    const float yu = static_cast<float>(std::nearbyint(y + font->Underline) + 0.5);
    if (TextStyle.DecorationStyle == tsWavy) {
      DrawWavyLine(R.Left, yu, R.Right, yu,
                   GetPen(TextStyle.DecorationColor, static_cast<float>(font->UnderlineHeight)));
    } else {
      TStrokeBrush pen(bkSolid, TextStyle.DecorationColor);
      pen.Thickness = font->UnderlineHeight;
      pen.Dash = TextStyle.DecorationStyle == tsDotted   ? sdDot
                 : TextStyle.DecorationStyle == tsDashed ? sdDash
                                                         : sdSolid;
      Canvas->DrawLine(TPointD{R.Left, yu}, TPointD{R.Right, yu}, TextStyle.Opacity, pen);
    }
  }
  if (saved) Canvas->RestoreState(*saved);
}

}  // namespace ht
