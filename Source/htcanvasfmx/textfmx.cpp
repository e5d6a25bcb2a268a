// Text on the screen canvas: the font class functions, measuring and
// drawing through the framework text engine.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "htcanvasfmx/attributesfmx.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htcanvasfmx/fontfmx.h"
#include "htcanvas/textruns.h"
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

// Tabs and line breaks around a measured or drawn range are shaped as the
// spaces they show as; a no-break space stays itself (fonts kern none).
Char AsShaped(Char C) { return C == 0x09 || C == 0x0A || C == 0x0D ? u' ' : C; }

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
  for (int i = 0; i < static_cast<int>(t.size()); ++i) {
    Char& c = t[static_cast<size_t>(i)];
    if (i < Start || i >= Start + Count)
      c = AsShaped(c);
    else if (c == 0x0A || c == 0x0D || (Measuring && c == 0xA0))
      c = u' ';
  }
  return t;
}

// The key a width is cached under: the range and the characters either
// side of it, which kerning makes part of its width ("P" before "." is
// narrower than before "a"). Each neighbour takes two code units: a
// character of one unit after a zero, none as two zeros.
String WidthKey(const String& s, int First, int Count) {
  String key(4, Char(0));
  const size_t at = static_cast<size_t>(First - 1), next = at + static_cast<size_t>(Count);
  if (at > 0) {
    key[1] = AsShaped(s[at - 1]);
    if ((key[1] & 0xFC00) == 0xDC00 && at > 1) key[0] = s[at - 2];
  }
  if (next < s.size()) {
    key[3] = AsShaped(s[next]);
    if ((key[3] & 0xFC00) == 0xD800 && next + 1 < s.size()) {
      key[2] = key[3];
      key[3] = s[next + 1];
    }
  }
  key.append(s, at, static_cast<size_t>(Count));
  return key;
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
  const String key = WidthKey(s, first, count);
  float w;
  if (font->GetWidth(key, 1, static_cast<int>(key.size()), w)) return w + spacing;
  int start;
  const String t = ContextWindow(s, first, count, true, start);
  w = static_cast<float>(font->Text().Measure(t, start, count) / 64.0);
  font->AddWidth(key, w);
  return w + spacing;
}

void THtCanvasFMXClass::MeasureRuns(const String& s, THtFont* AFont, const THtTextStyle& TextStyle,
                                    float Scale, THtTextRuns* Runs) const {
  auto* font = ObjectAs<THtFontFMX>(AFont);
  if (!font || !Runs) {
    THtCanvasClass::MeasureRuns(s, AFont, TextStyle, Scale, Runs);
    return;
  }
  const int len = static_cast<int>(s.size());
  // The advances of the whole text per character (1/64 pixel), shaped at
  // the first width the cache lacks: one shaping for the text instead of
  // one per word.
  std::vector<int64_t> advances;
  auto width = [&](int First, int Count) {
    const String key = WidthKey(s, First, Count);
    float w;
    if (font->GetWidth(key, 1, static_cast<int>(key.size()), w)) return w;
    if (advances.empty()) {
      String t = s;
      for (Char& c : t) c = AsShaped(c);
      std::vector<TGlyphRun> shaped;
      font->Text().Shape(t, 0, len, false, shaped);
      advances.assign(static_cast<size_t>(len), 0);
      for (const TGlyphRun& r : shaped)
        for (size_t g = 0; g < r.Glyphs.size(); ++g)
          if (r.Clusters[g] < static_cast<uint32_t>(len)) advances[r.Clusters[g]] += r.Advances[g];
    }
    int64_t sum = 0;
    for (int i = First - 1; i < First - 1 + Count; ++i) sum += advances[static_cast<size_t>(i)];
    w = static_cast<float>(sum / 64.0);
    font->AddWidth(key, w);
    return w;
  };
  for (int i = 0, n = Runs->Count(); i < n; ++i) {
    THtTextRun* r = Runs->GetRun(i);
    const bool inside = r->Start >= 1 && r->Count > 0 && r->Start - 1 <= len - r->Count;
    if (!r->Flags.Contains(trfSpace)) {
      r->LogicalWidth = inside ? width(r->Start, r->Count) + r->Count * TextStyle.LetterSpacing
                               : MeasureString(s, AFont, TextStyle, Scale, r->Start, r->Count);
    } else if (inside && r->Flags.Contains(trfBlank) && !r->Flags.Contains(trfTab)) {
      r->SpaceWidth = width(r->Start + r->Count - 1, 1);
    } else {
      // Tabs have widths of their own; no-break spaces are not kerned.
      r->SpaceWidth = -1;
    }
  }
}

// Paged text is laid out with a little room after the text of each
// element (printed text runs a little wider than the screen's). A target
// that keeps the text (PDF) would hand that room on as a gap, which a PDF
// reader takes for a blank between words shown joined; there the room is
// spread over the characters instead, so the text ends where the next
// piece begins. Anything more than that room is no such gap: left as it is.
double THtCanvasFMX::TextRoom(const TRectF& R, double Width, int Count, const THtTextStyle& TextStyle) const {
  cairo_t* cr = Canvas->Context();
  if (TextStyle.RTL || Count <= 0 || !cr || !cairo_surface_has_show_text_glyphs(cairo_get_target(cr))) return 0;
  const double spaced = Count > 1 ? TextStyle.LetterSpacing * (Count - 1) : 0;
  const double room = R.Right - R.Left - Width - spaced;
  return room > 0 && room <= Count * 0.15 + 1 ? room / Count : 0;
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

  const std::shared_ptr<const std::vector<TGlyphRun>> shaped = font->ShapeForDrawing(t, start, count, TextStyle.RTL);
  const std::vector<TGlyphRun>& runs = *shaped;
  double width = 0;
  for (const TGlyphRun& r : runs) width += r.Width / 64.0;
  const double x = TextStyle.RTL ? R.Right - width : R.Left - 0.5;
  if (!blank) {
    text.Draw(*Canvas, t, runs, x, y, TextStyle.Color, TextStyle.Opacity,
              TextStyle.LetterSpacing + TextRoom(R, width, count, TextStyle));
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
