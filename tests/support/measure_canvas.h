// TMeasureCanvas: a drawing surface with fixed, documented font metrics, so
// that measuring and layout give exact numbers whatever fonts the machine
// has. It draws nothing.
//
// Metrics of a font of height h (its Height in CSS pixels) and scale s:
//   - every character advances 0.5 x h x s; a surrogate pair is one
//     character;
//   - Ascent 0.8 x h, Descent 0.2 x h, LineHeight h;
//   - SpaceWidth, MinCharWidth and FixedCharWidth 0.5 x h (every font is
//     fixed-pitch);
//   - UnderlinePosition 0.9 x h, UnderlineThikness 0.05 x h,
//     StrikeoutPosition 0.5 x h (from the top of the line).
// MeasureString adds LetterSpacing per UTF-16 code unit of the range and
// WordSpacing per space (U+0020); the Scale argument does not change the
// result. Plain widths go through the font's width cache.
#pragma once

#include "htcanvas/htcanvas.h"
// (Relative: the benchmarks include this header by its path.)
#include "header_image.h"

namespace ht::test {

class TMeasureFont : public THtFont {
  HT_CLASS(TMeasureFont, THtFontClass)
 public:
  TMeasureFont(THtFontCollection* AOwner, const String& AFamily, float AHeight,
               THtFontStyles AStyle)
      : THtFont(AOwner, AFamily, AHeight, AStyle) {
    Ascent = 0.8f * AHeight;
    Descent = 0.2f * AHeight;
    LineHeight = AHeight;
    SpaceWidth = MinCharWidth = FixedCharWidth = 0.5f * AHeight;
    Fixed = true;
    UnderlinePosition = 0.9f * AHeight;
    UnderlineThikness = 0.05f * AHeight;
    StrikeoutPosition = 0.5f * AHeight;
  }
};

inline auto TMeasureFont::StaticClass() noexcept -> const THtFontClass* {
  static const THtFontClassOf<TMeasureFont> meta(u"TMeasureFont", THtFont::StaticClass());
  return &meta;
}
inline const TClass* TMeasureFont::ClassType() const noexcept { return StaticClass(); }

// Width of the characters of s[First-1 .. First-1+Count) under the fixed
// metrics, without spacing.
inline float FixedMetricsWidth(const String& s, int First, int Count, const THtFont* Font) {
  int chars = 0;
  for (int i = First - 1; i < First - 1 + Count; ++i) {
    const Char c = s[static_cast<size_t>(i)];
    // The low half of a pair was counted with its high half.
    if (c >= 0xDC00 && c <= 0xDFFF && i > First - 1) {
      const Char p = s[static_cast<size_t>(i - 1)];
      if (p >= 0xD800 && p <= 0xDBFF) continue;
    }
    ++chars;
  }
  return chars * 0.5f * Font->Height() * Font->Scale();
}

class TMeasureCanvasClass : public THtCanvasClass {
 public:
  using THtCanvasClass::THtCanvasClass;
  const THtFontClass* FontClass() const override { return TMeasureFont::StaticClass(); }
  // Pictures know their size from their headers (see header_image.h).
  const THtImageClass* ImageClass() const override { return THeaderImage::StaticClass(); }
  // One collection for every surface of the class, as a screen canvas has;
  // it lives as long as the process.
  THtFontCollection* SharedFontCollection() const override {
    static THtFontCollection* shared = THtFontCollection::StaticClass()->Create(this, true);
    return shared;
  }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int AFirstChar, int ALength) const override {
    (void)Scale;
    const int len = Length(s);
    if (AFirstChar < 1) AFirstChar = 1;
    if (ALength < 0 || AFirstChar - 1 + ALength > len) ALength = len - AFirstChar + 1;
    if (ALength <= 0 || !Font) return 0;
    float w;
    const bool cache = GetFlags().Contains(hcfCacheTextWidth);
    if (!cache || !Font->GetWidth(s, AFirstChar, ALength, w)) {
      w = FixedMetricsWidth(s, AFirstChar, ALength, Font);
      if (cache) Font->AddWidth(s, AFirstChar, ALength, w);
    }
    int spaces = 0;
    for (int i = AFirstChar - 1; i < AFirstChar - 1 + ALength; ++i)
      if (s[static_cast<size_t>(i)] == u' ') ++spaces;
    return w + TextStyle.LetterSpacing * ALength + TextStyle.WordSpacing * spaces;
  }
};

class TMeasureCanvas : public THtCanvas {
  HT_CLASS(TMeasureCanvas, TMeasureCanvasClass)
 public:
  void DrawPath(THtPen*, const THtPath*) override {}
  void FillPath(THtBrush*, const THtPath*) override {}
  void DrawString(const String&, const TRectF&, THtFont*, const THtTextStyle&, int, int) override {}
};

inline auto TMeasureCanvas::StaticClass() noexcept -> const TMeasureCanvasClass* {
  static const THtCanvasClassOf<TMeasureCanvas, TMeasureCanvasClass> meta(
      u"TMeasureCanvas", THtCanvas::StaticClass());
  return &meta;
}
inline const TClass* TMeasureCanvas::ClassType() const noexcept { return StaticClass(); }

// TCountingMeasureCanvas: the measuring surface whose class counts its
// MeasureString calls, so a test can show which steps measure text. The
// count is the class's: reset MeasureCalls before the step to count.
class TCountingMeasureCanvasClass : public TMeasureCanvasClass {
 public:
  using TMeasureCanvasClass::TMeasureCanvasClass;
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int AFirstChar, int ALength) const override {
    ++MeasureCalls;
    return TMeasureCanvasClass::MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
  mutable int MeasureCalls = 0;
};

class TCountingMeasureCanvas : public TMeasureCanvas {
  HT_CLASS(TCountingMeasureCanvas, TCountingMeasureCanvasClass)
};

inline auto TCountingMeasureCanvas::StaticClass() noexcept -> const TCountingMeasureCanvasClass* {
  static const THtCanvasClassOf<TCountingMeasureCanvas, TCountingMeasureCanvasClass> meta(
      u"TCountingMeasureCanvas", TMeasureCanvas::StaticClass());
  return &meta;
}
inline const TClass* TCountingMeasureCanvas::ClassType() const noexcept { return StaticClass(); }

}  // namespace ht::test
