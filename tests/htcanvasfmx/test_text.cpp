// Text on the screen canvas with the pinned fonts: font metrics and
// substitutes, measuring and its width cache, fallback and direction,
// drawing with decorations, letter spacing and writing modes, and the
// in-memory web fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "fmx_test_util.h"
#include "framework/text.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/textruns.h"
#include "htutils/faststringlist.h"

namespace ht {
namespace {

using test::TBitmapScene;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::vector<uint8_t> FileBytes(const char* Name) {
  TMemoryStream m;
  m.LoadFromFile(UTF8ToString(Name));
  return m.Bytes();
}

void AddBytes(THtFontCollection& C, const String& Name, const std::vector<uint8_t>& Bytes) {
  TMemoryStream m;
  if (!Bytes.empty()) m.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  C.AddFontStream(Name, &m);
}

// Writes big-endian 16-bit Value at Offset of the table Tag.
void PatchTable(std::vector<uint8_t>& B, const char* Tag, size_t Offset, uint16_t Value) {
  const int tables = B[4] << 8 | B[5];
  for (int i = 0; i < tables; ++i) {
    const uint8_t* e = &B[12 + 16 * size_t(i)];
    if (std::equal(Tag, Tag + 4, e)) {
      const size_t at = size_t(e[8]) << 24 | size_t(e[9]) << 16 | size_t(e[10]) << 8 | e[11];
      B[at + Offset] = uint8_t(Value >> 8);
      B[at + Offset + 1] = uint8_t(Value);
      return;
    }
  }
  FAIL() << "no table " << Tag;
}

class ScreenText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG)); }

  std::unique_ptr<THtFontCollection> Fonts{THtCanvasFMX::StaticClass()->CreateFontCollection()};
  THtFontFMX* Font(const String& Family, float Height = 16, THtFontStyles Style = {}) {
    return static_cast<THtFontFMX*>(Fonts->GetFont(Family, Height, Style));
  }
  float Measure(const String& s, THtFont* F, float LetterSpacing = 0, int First = 1,
                int Length = -1) {
    THtTextStyle ts = THtTextStyle::Default();
    ts.LetterSpacing = LetterSpacing;
    return THtCanvasFMX::StaticClass()->MeasureString(s, F, ts, 1, First, Length);
  }
};

// Ink bounds of a bitmap: pixels with alpha above Threshold.
struct TInk {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Empty() const { return Right < 0; }
};
TInk InkOf(TBitmapScene& S, int W, int H, int Threshold = 0) {
  TInk ink;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if ((S.At(x, y) >> 24) > uint32_t(Threshold)) {
        ink.Left = std::min(ink.Left, x);
        ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y);
        ink.Bottom = std::max(ink.Bottom, y);
      }
  return ink;
}

THtTextStyle Black() {
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0xFF000000;
  ts.DecorationColor = 0xFF000000;
  return ts;
}

// --- Fonts ------------------------------------------------------------------------

TEST_F(ScreenText, MetricsAt16Pixels) {
  THtFontFMX* dv = Font(u"DejaVu Sans");
  EXPECT_FALSE(dv->Substituted());
  // Ascent, descent and line gap on whole pixels (14.85, 3.77 and 0).
  EXPECT_EQ(dv->Ascent, 15);
  EXPECT_EQ(dv->Descent, 4);
  EXPECT_EQ(dv->LineHeight, 19);
  EXPECT_EQ(dv->MinCharWidth, 4.453125f);
  EXPECT_EQ(dv->SpaceWidth, 5.09375f);
  EXPECT_EQ(dv->FixedCharWidth, 15.828125f);
  EXPECT_NEAR(dv->Underline, 0.18229, 1e-4);
  EXPECT_EQ(dv->UnderlineHeight, 1);

  THtFontFMX* arial = Font(u"Arial");
  EXPECT_FALSE(arial->Substituted());
  // 14.48, 3.39 and a line gap of 0.52: 14 + 3 + 1.
  EXPECT_EQ(arial->Ascent, 14);
  EXPECT_EQ(arial->Descent, 3);
  EXPECT_EQ(arial->LineHeight, 18);

  // A substitute keeps its ascent; the descent takes the rest of the line.
  THtFontFMX* helvetica = Font(u"Helvetica");
  EXPECT_TRUE(helvetica->Substituted());
  EXPECT_EQ(helvetica->Ascent, 14);
  EXPECT_EQ(helvetica->Descent, 4);
  EXPECT_EQ(helvetica->LineHeight, 18);
}

TEST_F(ScreenText, SubstitutionTableAsAskedOfFontconfig) {
  const struct {
    const char16_t* Family;
    const char16_t* Asked;
    TFontStretch Stretch;
  } cases[] = {{u"Helvetica", u"Arial", fsNormal},        {u"Arial Narrow", u"Arial", fsCondensed},
               {u"Arial Black", u"Arial", fsExpanded},    {u"No Such Face", u"Arial", fsNormal},
               {u"helvetica", u"Arial", fsNormal}};
  for (const auto& c : cases) {
    THtFontFMX* f = Font(c.Family);
    EXPECT_TRUE(f->Substituted()) << StringToUTF8(c.Family);
    EXPECT_EQ(f->Text().Request().Family, c.Asked) << StringToUTF8(c.Family);
    EXPECT_EQ(f->Text().Request().Stretch, c.Stretch) << StringToUTF8(c.Family);
  }
  // The table's generic rows, reached when the family decoder leaves them.
  EXPECT_EQ(SubstituteFamily(u"SERIF").Family, u"Times New Roman");
  EXPECT_EQ(SubstituteFamily(u"monospace").Family, u"Courier New");
  // Bold and italic survive the substitution.
  THtFontFMX* bold = Font(u"Helvetica", 16, THtFontStyles{hfsBold, hfsItalic});
  EXPECT_EQ(bold->Text().Request().Weight, 700);
  EXPECT_TRUE(bold->Text().Request().Italic);
  EXPECT_NE(bold->Text().FileName().find("LiberationSans-BoldItalic"), std::string::npos);
}

TEST_F(ScreenText, HeightsOutsideTheUsableRange) {
  const struct {
    float Height;
    double Used;
  } cases[] = {{0.5f, 1},
               {0, 1},
               {-12, 1},
               {std::numeric_limits<float>::quiet_NaN(), 1},
               {std::numeric_limits<float>::infinity(), 1},
               {1e9f, 65536}};
  for (const auto& c : cases) {
    THtFontFMX* f = Font(u"DejaVu Sans", c.Height);
    EXPECT_EQ(f->Text().Height(), c.Used) << c.Height;
    EXPECT_TRUE(std::isfinite(f->Ascent) && std::isfinite(f->LineHeight)) << c.Height;
    EXPECT_TRUE(std::isfinite(Measure(u"Hello", f))) << c.Height;
  }
  // At 1 px: an ascent of 0.93 and a descent of 0.24 on whole pixels.
  EXPECT_EQ(Font(u"DejaVu Sans", 0.5f)->LineHeight, 1);
}

TEST_F(ScreenText, StyleChangeKeepsMetricsAndDrawsTheUnderline) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  const float ascent = f->Ascent, line = f->LineHeight, w = Measure(u"Hello", f);
  const int cached = f->Widths()->Count();
  f->SetStyle(THtFontStyles{hfsUnderline, hfsBold});
  EXPECT_EQ(f->Ascent, ascent);
  EXPECT_EQ(f->LineHeight, line);
  EXPECT_EQ(f->Widths()->Count(), cached);
  EXPECT_EQ(Measure(u"Hello", f), w);

  TBitmapScene s(60, 30);
  s.Begin();
  s.C->DrawString(u"   ", TRectF{2, 2, 50, 26}, f, Black(), 1, -1);
  s.End();
  // Baseline Round(2 + 14.85) = 17; underline row Round(17 + 0.18) = 17.
  for (int x = 2; x < 50; ++x) EXPECT_EQ(s.At(x, 17) >> 24, 0xFFu) << x;
  EXPECT_EQ(InkOf(s, 60, 30).Top, 17);
  EXPECT_EQ(InkOf(s, 60, 30).Bottom, 17);
}

TEST_F(ScreenText, FontListsAndCollections) {
  TStringList list;
  THtCanvasFMX::StaticClass()->GetFonts(list);
  EXPECT_GE(list.IndexOf(u"DejaVu Sans"), 0);
  EXPECT_GE(list.IndexOf(u"Liberation Serif"), 0);
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_NE(list[i][0], u'@');
    for (int j = i + 1; j < list.Count(); ++j) EXPECT_NE(list[i], list[j]);
  }
  // The unit's start-up gives the drawing unit's font list the same names.
  HtCanvasFMXStartup();
  TStringList installed;
  THtCanvas::StaticClass()->GetFonts(installed);
  EXPECT_EQ(installed.Count(), list.Count());
  EXPECT_TRUE(THtCanvas::StaticClass()->HasFont(u"liberation mono"));
  HtCanvasFMXShutdown();

  const THtCanvasFMXClass* cc = THtCanvasFMX::StaticClass();
  // A family list passes over what the system lacks: installed families,
  // their metric-compatible stand-ins and the substitution table's names
  // count, nothing else.
  for (const char16_t* present : {u"DejaVu Sans Mono", u"liberation mono", u"Courier New", u"Arial", u"Helvetica",
                                  u"DejaVu Sans Bold"})
    EXPECT_TRUE(cc->HasFont(present)) << StringToUTF8(present);
  for (const char16_t* absent : {u"Consolas", u"Menlo", u"No Such Family", u""})
    EXPECT_FALSE(cc->HasFont(absent)) << StringToUTF8(absent);
  EXPECT_EQ(cc->FontClass(), THtFontFMX::StaticClass());
  THtFontCollection* shared = cc->SharedFontCollection();
  EXPECT_EQ(shared, cc->SharedFontCollection());
  EXPECT_TRUE(shared->Shared());
  EXPECT_NE(ObjectAs<THtFMXFontCollection>(shared), nullptr);
  EXPECT_NE(ObjectAs<THtFMXFontCollection>(Fonts.get()), nullptr);
  EXPECT_FALSE(Fonts->Shared());
}

// --- Measuring --------------------------------------------------------------------

TEST_F(ScreenText, MeasuringWithTheWidthCache) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  EXPECT_EQ(Measure(u"Hello world", f, 2), 111.75f);  // a miss
  EXPECT_EQ(Measure(u"Hello world", f), 89.75f);      // a hit
  EXPECT_EQ(Measure(u"Hello world", f, 2), 111.75f);
  EXPECT_EQ(Measure(u"Hello world", f, 0, 7, 5), 44.078125f);
  EXPECT_EQ(Measure(u"AV", f), 20.890625f);
  EXPECT_LT(Measure(u"AV", f), Measure(u"A", f) + Measure(u"V", f));

  const float ab = Measure(u"a b", f);
  EXPECT_EQ(ab, 25.0625f);
  for (const char16_t* s : {u"a\nb", u"a\u00A0b", u"a\rb"}) {
    EXPECT_EQ(Measure(s, f), ab);
    const int cached = f->Widths()->Count();
    EXPECT_EQ(Measure(s, f), ab);  // found under its own text
    EXPECT_EQ(f->Widths()->Count(), cached);
  }
}

// Each part of a text measures as it stands in the whole text: kerning into
// the character after it counts. Expected: headless Chromium's widths of
// the same ranges (Range.getBoundingClientRect, hinting off) on the same
// font files; "|" cuts the text into the measured parts.
TEST_F(ScreenText, PartsMeasureWithTheTextAroundThem) {
  const struct {
    const char16_t* Family;
    const char16_t* Text;
    std::vector<float> Widths;
  } cases[] = {
      {u"Liberation Sans", u"P|.", {8.609f, 4.453f}},
      {u"Liberation Sans", u"A| |V| |A| |T", {9.797f, 4.453f, 10.672f, 3.563f, 9.797f, 4.172f, 9.781f}},
      {u"Liberation Sans", u"Say|,| no", {26.391f, 4.453f, 22.250f}},
      {u"Liberation Sans", u"F|,| no", {8.000f, 4.453f, 22.250f}},
      {u"Liberation Sans", u"Way| |Ahead", {31.406f, 3.563f, 46.266f}},
      {u"Liberation Sans", u"To|,| |Y|e|s.", {16.906f, 4.453f, 4.156f, 9.203f, 8.906f, 12.453f}},
      {u"Liberation Sans", u"three", {36.469f}},
      {u"Liberation Serif", u"P|.", {7.125f, 4.000f}},
      {u"Liberation Serif", u"A| |V| |A| |T", {10.672f, 3.719f, 11.281f, 3.125f, 10.672f, 3.719f, 9.781f}},
      {u"Liberation Serif", u"F|,| no", {7.625f, 4.016f, 20.016f}},
      {u"DejaVu Sans", u"P|.", {7.156f, 5.094f}},
      {u"DejaVu Sans", u"Say|,| no", {29.438f, 5.094f, 25.016f}},
      {u"DejaVu Sans", u"A| |Y", {10.953f, 5.094f, 9.781f}},
  };
  for (const auto& c : cases) {
    THtFontFMX* f = Font(c.Family);
    String text;
    std::vector<std::pair<int, int>> parts;  // 1-based first, length
    int first = 1;
    for (const char16_t* p = c.Text;; ++p) {
      if (*p == u'|' || !*p) {
        parts.emplace_back(first, static_cast<int>(text.size()) + 1 - first);
        first = static_cast<int>(text.size()) + 1;
        if (!*p) break;
      } else {
        text += *p;
      }
    }
    ASSERT_EQ(parts.size(), c.Widths.size()) << StringToUTF8(c.Text);
    float sum = 0, want = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      const float w = Measure(text, f, 0, parts[i].first, parts[i].second);
      EXPECT_NEAR(w, c.Widths[i], 0.1f) << StringToUTF8(c.Family) << " " << StringToUTF8(c.Text) << " part " << i;
      sum += w;
      want += c.Widths[i];
    }
    // The parts add up to the whole, which is the browser's too.
    EXPECT_NEAR(Measure(text, f), sum, 0.01f) << StringToUTF8(c.Text);
    EXPECT_NEAR(sum, want, 0.1f) << StringToUTF8(c.Text);
  }
}

// A width is cached under its characters and their neighbours: a word
// repeated in the same surroundings is shaped once, in other surroundings
// once more, and nothing is shaped again on a second pass.
TEST_F(ScreenText, WidthCacheShapesEachWordInItsSurroundingsOnce) {
  THtFontFMX* f = Font(u"Liberation Sans");
  const String text = u"the cat and the dog and the end, P. P, P. the";
  std::vector<std::pair<int, int>> words;
  for (int i = 0, n = static_cast<int>(text.size()); i < n;) {
    int j = i;
    while (j < n && text[static_cast<size_t>(j)] != u' ') ++j;
    words.emplace_back(i + 1, j - i);
    i = j + 1;
  }
  const uint64_t before = ShapingCount();
  for (const auto& [first, length] : words) Measure(text, f, 0, first, length);
  // the, cat, and, the (between spaces), dog, "end,", "P." (twice), "P,",
  // the (at the end).
  EXPECT_EQ(ShapingCount() - before, 9u);
  const uint64_t again = ShapingCount();
  for (const auto& [first, length] : words) Measure(text, f, 0, first, length);
  EXPECT_EQ(ShapingCount(), again);
  // The same characters with another neighbour are another entry: "P"
  // before "." is kerned, alone it is not.
  const int cached = f->Widths()->Count();
  EXPECT_LT(Measure(u"P.", f, 0, 1, 1), Measure(u"P", f) - 2);
  EXPECT_EQ(f->Widths()->Count(), cached + 2);
}

// The runs of a text are measured by one shaping of the whole text: each
// word as MeasureString measures it in place, each blank as its last space
// before the text after it, a tab or line break as the space it collapses
// to; the widths land in the cache, so measuring again, or a word on its
// own in place, shapes nothing. Expected: Chromium's widths of the ranges
// (hinting off; "T" before a tab in white-space:normal is 9.484).
TEST_F(ScreenText, RunsOfATextAreShapedTogetherOnce) {
  const THtCanvasFMXClass* cc = THtCanvasFMX::StaticClass();
  THtFontFMX* f = Font(u"Liberation Sans");
  const String text = u"A V A\u00A0T\tP.  Say,\nno";
  THtTextRuns runs;
  SplitTextRuns(text, &runs, nullptr);
  THtTextStyle ts = THtTextStyle::Default();
  ts.LetterSpacing = 1;
  const uint64_t before = ShapingCount();
  cc->MeasureRuns(text, f, ts, 1, &runs);
  EXPECT_EQ(ShapingCount() - before, 1u);
  const struct {
    const char16_t* Run;
    float Width;  // a word's LogicalWidth, a blank's SpaceWidth
  } want[] = {{u"A", 9.797f + 1},  {u" ", 4.453f},        {u"V", 10.672f + 1}, {u" ", 3.563f},
              {u"A", 10.672f + 1}, {u"\u00A0", -1},      {u"T", 9.484f + 1},  {u"\t", -1},
              {u"P", 8.609f + 1},  {u".", 4.453f + 1},    {u"  ", 4.453f},     {u"Say", 26.391f + 3},
              {u",", 4.453f + 1},  {u"\n", 4.453f},       {u"no", 17.797f + 2}};
  ASSERT_EQ(runs.Count(), static_cast<int>(std::size(want)));
  for (int i = 0; i < runs.Count(); ++i) {
    const THtTextRun* r = runs.GetRun(i);
    EXPECT_EQ(text.substr(size_t(r->Start - 1), size_t(r->Count)), want[i].Run) << i;
    const float got = r->Flags.Contains(trfSpace) ? r->SpaceWidth : r->LogicalWidth;
    EXPECT_NEAR(got, want[i].Width, 0.1f) << i;
    if (!r->Flags.Contains(trfSpace)) {
      EXPECT_EQ(Measure(text, f, 1, r->Start, r->Count), r->LogicalWidth) << i;
    }
  }
  EXPECT_EQ(ShapingCount() - before, 1u);
  cc->MeasureRuns(text, f, ts, 1, &runs);
  EXPECT_EQ(ShapingCount() - before, 1u);
}

TEST_F(ScreenText, RangesAreCutToTheString) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  const String s = u"Hello world";
  const struct {
    int First, Length;
    const char16_t* Same;
  } cases[] = {{0, 3, u"He"},      {-5, 8, u"He"},      {7, 50, u"world"}, {12, 3, u""},
               {100, 1, u""},      {1, 0, u""},         {11, -1, u"d"},    {-3, -1, u"Hello world"},
               {INT32_MAX, INT32_MAX, u""}, {INT32_MIN, INT32_MAX, u""}};
  for (const auto& c : cases) {
    const float want = String(c.Same).empty() ? 0 : Measure(c.Same, f);
    EXPECT_EQ(Measure(s, f, 0, c.First, c.Length), want) << c.First << " " << c.Length;
  }
  // Lone surrogates measure as U+FFFD; a pair is one character.
  const float replacement = Measure(u"\uFFFD", f);
  EXPECT_GT(replacement, 0);
  EXPECT_EQ(Measure(String(1, Char(0xD800)), f), replacement);
  EXPECT_EQ(Measure(String(1, Char(0xDC00)) + u"a", f, 0, 1, 1), replacement);
  EXPECT_EQ(Measure(u"a\U0001F600", f, 0, 1, 2), Measure(u"a\uFFFD", f));  // a pair cut in two
}

// Drawing cuts ranges and replaces lone surrogates as measuring does: each
// case draws the same pixels as its plain text.
TEST_F(ScreenText, DrawnRangesAndLoneSurrogatesAsMeasured) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  auto draw = [&](const String& Text, int First, int Length) {
    auto s = std::make_unique<TBitmapScene>(100, 30);
    s->Begin();
    s->C->DrawString(Text, TRectF{4, 2, 96, 26}, f, Black(), First, Length);
    s->End();
    return s;
  };
  const struct {
    String Text;
    int First, Length;
    String Same;
  } cases[] = {
      {String(1, Char(0xD800)) + u"ab", 1, -1, u"\uFFFDab"},
      {u"ab" + String(1, Char(0xDC00)), 1, -1, u"ab\uFFFD"},
      {u"a\U0001F600", 1, 2, u"a\uFFFD"},  // a pair cut in two
      {u"Hello", 3, 50, u"llo"},
      {u"Hello", -5, 8, u"He"},
      {u"Hello", 9, 3, u""},
      {u"Hello", INT32_MAX, INT32_MAX, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Same) + " " + std::to_string(c.First) + "," + std::to_string(c.Length));
    auto got = draw(c.Text, c.First, c.Length);
    auto want = draw(c.Same, 1, -1);
    EXPECT_EQ(InkOf(*got, 100, 30).Empty(), String(c.Same).empty());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(got->At(x, y), want->At(x, y)) << x << "," << y;
  }
}

// A drawn range is shaped once: drawn again it shapes nothing and gives
// the same pixels. Ranges of one text that differ in start, length or
// direction are each shaped and drawn as a font that drew nothing before
// draws them.
TEST_F(ScreenText, DrawnRangesAreShapedOnceEach) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  std::unique_ptr<THtFontCollection> others{THtCanvasFMX::StaticClass()->CreateFontCollection()};
  const String text = u"AVATAR Hello";
  auto draw = [&](THtFont* Font, int First, int Length, bool RTL) {
    auto s = std::make_unique<TBitmapScene>(120, 30);
    THtTextStyle ts = Black();
    ts.RTL = RTL;
    s->Begin();
    s->C->DrawString(text, TRectF{4, 2, 116, 26}, Font, ts, First, Length);
    s->End();
    return s;
  };
  const struct {
    int First, Length;
    bool RTL;
  } cases[] = {{1, 6, false}, {1, 5, false}, {2, 5, false}, {1, 6, true}, {8, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.First) + "," + std::to_string(c.Length) + (c.RTL ? " rtl" : ""));
    const uint64_t before = ShapingCount();
    auto first = draw(f, c.First, c.Length, c.RTL);
    EXPECT_GT(ShapingCount(), before);
    const uint64_t shaped = ShapingCount();
    auto again = draw(f, c.First, c.Length, c.RTL);
    EXPECT_EQ(ShapingCount(), shaped);
    auto fresh = draw(others->GetFont(u"DejaVu Sans", 16, {}), c.First, c.Length, c.RTL);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 120; ++x) {
        ASSERT_EQ(again->At(x, y), first->At(x, y)) << x << "," << y;
        ASSERT_EQ(first->At(x, y), fresh->At(x, y)) << x << "," << y;
      }
  }
}

TEST_F(ScreenText, HebrewFallsBackAndRightToLeftEndsAtTheRightEdge) {
  THtFontFMX* serif = Font(u"DejaVu Serif");
  const String hebrew = u"\u05E9\u05DC\u05D5\u05DD";
  std::vector<TGlyphRun> runs;
  serif->Text().Shape(hebrew, 0, 4, false, runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].Face, 0);  // not DejaVu Serif itself
  EXPECT_TRUE(runs[0].RTL);
  for (uint32_t g : runs[0].Glyphs) EXPECT_NE(g, 0u);  // no .notdef
  const float w = Measure(hebrew, serif);
  EXPECT_GT(w, 20);

  // Latin and Hebrew: two runs of two faces, measured as drawn.
  serif->Text().Shape(u"ab \u05E9\u05DC", 0, 5, false, runs);
  EXPECT_EQ(runs.size(), 2u);

  TBitmapScene s(120, 30);
  s.Begin();
  THtTextStyle ts = Black();
  ts.RTL = true;
  s.C->DrawString(hebrew, TRectF{10, 2, 100, 26}, serif, ts, 1, -1);
  s.End();
  const TInk ink = InkOf(s, 120, 30);
  ASSERT_FALSE(ink.Empty());
  EXPECT_LE(ink.Right, 99);
  EXPECT_GE(ink.Right, 96);
  EXPECT_NEAR(ink.Right - ink.Left, w, 4);
}

// --- Drawing ----------------------------------------------------------------------

TEST_F(ScreenText, BaselineOnAWholePixel) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  TBitmapScene s(40, 40);
  s.Begin();
  s.C->DrawString(u"H", TRectF{5, 10.3f, 35, 35}, f, Black(), 1, -1);
  s.End();
  // 10.3 + 15 = 25.3: the baseline is y = 25.
  int stems = 0;
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(s.At(x, 25), 0u) << x;
    if ((s.At(x, 20) >> 24) == 0xFF) {
      ++stems;
      EXPECT_EQ(s.At(x, 24) >> 24, 0xFFu) << x;
    }
  }
  EXPECT_GE(stems, 2);

  // At screen scale 2 the baseline is on device row Round(25.3 * 2) = 51.
  TBitmapScene hi(40, 40, 2);
  hi.Begin();
  hi.C->DrawString(u"H", TRectF{5, 10.3f, 35, 35}, f, Black(), 1, -1);
  hi.End();
  int hiStems = 0;
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(hi.At(x, 51), 0u) << x;
    if ((hi.At(x, 40) >> 24) == 0xFF) {
      ++hiStems;
      EXPECT_EQ(hi.At(x, 50) >> 24, 0xFFu) << x;
    }
  }
  EXPECT_GE(hiStems, 4);
}

TEST_F(ScreenText, LetterSpacingPerGlyph) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  auto draw = [&](const String& t, float Spacing) {
    auto s = std::make_unique<TBitmapScene>(60, 30);
    s->Begin();
    THtTextStyle ts = Black();
    ts.LetterSpacing = Spacing;
    s->C->DrawString(t, TRectF{4, 2, 56, 26}, f, ts, 1, -1);
    s->End();
    return s;
  };
  auto plain = draw(u"ab", 0), spaced = draw(u"ab", 3);
  const TInk p = InkOf(*plain, 60, 30), q = InkOf(*spaced, 60, 30);
  EXPECT_EQ(q.Left, p.Left);
  EXPECT_EQ(q.Right, p.Right + 3);
  // The second glyph is the same picture three pixels further right.
  for (int y = 0; y < 30; ++y)
    for (int x = p.Right - 3; x <= p.Right; ++x)
      EXPECT_EQ(spaced->At(x + 3, y), plain->At(x, y)) << x << "," << y;
  // One glyph gets no extra advance.
  auto one = draw(u"a", 0), oneSpaced = draw(u"a", 3);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(one->At(x, y), oneSpaced->At(x, y));
}

TEST_F(ScreenText, DecorationsAndStrikeOut) {
  THtFontFMX* f = Font(u"DejaVu Sans", 16, THtFontStyles{hfsStrikeOut});
  ASSERT_TRUE(f->Style().Contains(hfsStrikeOut));
  TBitmapScene s(80, 40);
  s.Begin();
  s.C->DrawString(u"    ", TRectF{4, 10.3f, 76, 36}, f, Black(), 1, -1);
  s.End();
  // Baseline 25; strike-out position 4.14, thickness 1: rows 20 and 21.
  const TInk ink = InkOf(s, 80, 40);
  ASSERT_FALSE(ink.Empty());
  EXPECT_EQ(ink.Top, 20);
  EXPECT_EQ(ink.Bottom, 21);
  EXPECT_NEAR(25 - f->StrikeoutPosition, 20.86, 0.01);

  // Dotted and dashed underlines in multiples of their width, flat ends.
  const struct {
    TCSSTextDecorationStyle Style;
    int On, Period;
  } cases[] = {{tsDotted, 1, 2}, {tsDashed, 3, 4}, {tsSolid, 1, 1}};
  for (const auto& c : cases) {
    THtFontFMX* u = Font(u"DejaVu Sans", 16, THtFontStyles{hfsUnderline});
    TBitmapScene d(40, 30);
    d.Begin();
    THtTextStyle ts = Black();
    ts.DecorationStyle = c.Style;
    d.C->DrawString(u" ", TRectF{4, 2, 36, 26}, u, ts, 1, -1);
    d.End();
    int on = 0;
    for (int x = 4; x < 4 + c.Period; ++x) on += (d.At(x, 17) >> 24) > 0x80;
    EXPECT_EQ(on, c.Period == 1 ? 1 : c.On) << int(c.Style);
    EXPECT_EQ(d.At(3, 17), 0u);
    EXPECT_EQ(d.At(36, 17), 0u);
  }
  // Wavy: a zigzag over more than one row.
  THtFontFMX* u = Font(u"DejaVu Sans", 16, THtFontStyles{hfsUnderline});
  TBitmapScene w(40, 30);
  w.Begin();
  THtTextStyle ts = Black();
  ts.DecorationStyle = tsWavy;
  w.C->DrawString(u"x", TRectF{4, 2, 36, 26}, u, ts, 1, -1);
  w.End();
  EXPECT_GE(InkOf(w, 40, 30, 0x40).Bottom, 18);
}

TEST_F(ScreenText, VerticalWritingIsRotated) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  const float width = Measure(u"HHHH", f);
  TBitmapScene s(80, 100);
  s.Begin();
  THtTextStyle ts = Black();
  ts.WritingMode = wmVerticalRL;
  s.C->DrawString(u"HHHH", TRectF{20, 10, 20 + width, 10 + f->LineHeight}, f, ts, 1, -1);
  s.C->DrawString(u"H", TRectF{0, 0, 10, 10}, f, Black(), 1, 0);  // nothing: empty range
  s.End();
  const TInk ink = InkOf(s, 80, 100);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.Left, 20);
  EXPECT_LT(ink.Right, 20 + 16);
  EXPECT_GE(ink.Top, 10);
  EXPECT_LT(ink.Bottom, 10 + width + 1);
  EXPECT_GT(ink.Bottom - ink.Top, width - 4);  // along the column
  // The state is restored: horizontal text after it is upright.
  EXPECT_EQ(s.C->StateStack.size(), 0u);
  // The other vertical modes turn the same way; sideways-lr turns the
  // other way, so the text runs up the column.
  auto draw = [&](TCSSWritingMode Mode) {
    auto t = std::make_unique<TBitmapScene>(120, 120);
    t->Begin();
    THtTextStyle vs = Black();
    vs.WritingMode = Mode;
    t->C->DrawString(u"HHHi", TRectF{40, 40, 40 + width, 40 + f->LineHeight}, f, vs, 1, -1);
    t->End();
    return t;
  };
  auto rl = draw(wmVerticalRL);
  const TInk first = InkOf(*rl, 120, 120);
  for (TCSSWritingMode mode : {wmVerticalLR, wmSidewaysRL}) {
    auto t = draw(mode);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) ASSERT_EQ(t->At(x, y), rl->At(x, y)) << int(mode);
  }
  auto up = draw(wmSidewaysLR);
  const TInk k = InkOf(*up, 120, 120);
  EXPECT_GE(k.Top, 40);
  EXPECT_LT(k.Bottom, 40 + width + 1);
  EXPECT_LT(k.Right - k.Left, 16);
  // The narrow "i" ends the text: at the bottom going down, at the top going up.
  auto rowInk = [](TBitmapScene& S, int Y) {
    int n = 0;
    for (int x = 0; x < 120; ++x) n += (S.At(x, Y) >> 24) > 0x80;
    return n;
  };
  EXPECT_LT(rowInk(*rl, first.Bottom - 1), rowInk(*rl, first.Top + 1));
  EXPECT_LT(rowInk(*up, k.Top + 1), rowInk(*up, k.Bottom - 1));
}

TEST_F(ScreenText, OpacityNothingAndSamplePicture) {
  THtFontFMX* f = Font(u"DejaVu Sans");
  TBitmapScene s(360, 140);
  s.Begin();
  THtTextStyle ts = Black();
  ts.Opacity = 0;
  s.C->DrawString(u"invisible", TRectF{0, 0, 300, 30}, f, ts, 1, -1);
  EXPECT_TRUE(InkOf(s, 360, 140).Empty());
  s.C->Clear(0xFFFFFFFF);
  ts = Black();
  s.C->DrawString(u"Hello world, AV kerning", TRectF{4, 2, 356, 22}, f, ts, 1, -1);
  ts.Color = 0xFF0000C0;
  ts.DecorationColor = 0xFFC00000;
  ts.DecorationStyle = tsWavy;
  s.C->DrawString(u"Wavy underlined Arial", TRectF{4, 26, 356, 46},
                  Font(u"Arial", 16, THtFontStyles{hfsUnderline}), ts, 1, -1);
  ts.DecorationStyle = tsSolid;
  s.C->DrawString(u"Struck bold italic serif", TRectF{4, 50, 356, 70},
                  Font(u"serif", 16, THtFontStyles{hfsStrikeOut, hfsBold, hfsItalic}), ts, 1,
                  -1);
  ts.Color = 0xFF008000;
  ts.LetterSpacing = 3;
  s.C->DrawString(u"spaced mono", TRectF{4, 74, 356, 94}, Font(u"monospace"), ts, 1, -1);
  ts = Black();
  ts.RTL = true;
  s.C->DrawString(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", TRectF{4, 98, 356, 118},
                  Font(u"DejaVu Serif"), ts, 1, -1);
  s.End();
  s.Bitmap().SaveToFile(UTF8ToString(HT_TEST_OUTPUT "/text_sample.png"));
  EXPECT_FALSE(InkOf(s, 360, 140).Empty());
}

// --- Web fonts --------------------------------------------------------------------

TEST_F(ScreenText, WebFontStore) {
  const std::vector<uint8_t> sans = FileBytes(kDejaVuSans), mono = FileBytes(kDejaVuMono);
  TDXCustomFonts store;
  TDXCustomFontCollection* batch = nullptr;
  // A lookup before any font answers False and builds nothing.
  EXPECT_FALSE(store.HasFont(u"A", batch));
  EXPECT_EQ(batch, nullptr);
  EXPECT_EQ(store.CollectionCount(), 0);

  TMemoryStream m1, m2, m3;
  m1.Write(sans.data(), int64_t(sans.size()));
  m2.Write(sans.data(), int64_t(sans.size()));
  m3.Write(mono.data(), int64_t(mono.size()));
  store.AddFontStream(u"First", &m1);
  store.AddFontStream(u"Second", &m2);
  EXPECT_EQ(store.Font(0)->FontData, store.Font(1)->FontData);  // one shared array
  TDXCustomFontCollection* b1 = nullptr;
  EXPECT_TRUE(store.HasFont(u"first", b1));
  EXPECT_TRUE(store.HasFont(u"SECOND", batch));
  EXPECT_EQ(batch, b1);
  EXPECT_EQ(store.CollectionCount(), 1);
  EXPECT_EQ(b1->FontList.size(), 2u);

  store.AddFontStream(u"Second", &m3);  // later, under a used name
  TDXCustomFontCollection* b2 = nullptr;
  EXPECT_TRUE(store.HasFont(u"second", b2));
  EXPECT_NE(b2, b1);
  EXPECT_EQ(store.CollectionCount(), 2);
  EXPECT_EQ(b1->FontList.size(), 2u);  // unchanged
  ASSERT_EQ(b2->FontList.size(), 1u);
  EXPECT_EQ(b2->FontList[0]->FontData->size(), mono.size());
  EXPECT_FALSE(store.HasFont(u"Third", batch));
  EXPECT_EQ(batch, nullptr);
}

TEST_F(ScreenText, WebFontMeasuresWithItsOwnFace) {
  EXPECT_EQ(Measure(u"iii", Font(u"MyFont")), 10.6875f);  // missing: Arial
  std::unique_ptr<THtFontCollection> doc(THtCanvasFMX::StaticClass()->CreateFontCollection());
  AddBytes(*doc, u"MyFont", FileBytes(kDejaVuMono));
  THtFont* f = doc->GetFont(u"myfont", 16, {});
  EXPECT_TRUE(f->Custom);
  EXPECT_EQ(THtCanvasFMX::StaticClass()->MeasureString(u"iii", f, THtTextStyle::Default(), 1, 1,
                                                       -1),
            28.921875f);
  // Characters the web font lacks come from the system's faces.
  std::vector<TGlyphRun> runs;
  static_cast<THtFontFMX*>(f)->Text().Shape(u"i\u4E00", 0, 2, false, runs);
  EXPECT_GE(runs.size(), 1u);

  TBitmapScene s(80, 30);
  s.Begin();
  s.C->DrawString(u"iii", TRectF{2, 2, 78, 26}, f, Black(), 1, -1);
  s.End();
  EXPECT_FALSE(InkOf(s, 80, 30).Empty());
}

TEST_F(ScreenText, BadWebFontBytes) {
  std::vector<uint8_t> sans = FileBytes(kDejaVuSans);
  std::vector<uint8_t> truncated(sans.begin(), sans.begin() + 200);
  std::vector<uint8_t> woff2 = {'w', 'O', 'F', '2', 0, 1, 0, 0, 0, 0, 0, 40, 0, 1, 0, 0};
  std::vector<uint8_t> flat = sans, tall = sans;
  PatchTable(flat, "OS/2", 74, 0);  // usWinAscent
  PatchTable(flat, "OS/2", 76, 0);  // usWinDescent
  PatchTable(tall, "OS/2", 74, 30000);

  std::unique_ptr<THtFontCollection> doc(THtCanvasFMX::StaticClass()->CreateFontCollection());
  AddBytes(*doc, u"Good", FileBytes(kDejaVuMono));
  AddBytes(*doc, u"Truncated", truncated);
  AddBytes(*doc, u"Text", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  AddBytes(*doc, u"Empty", {});
  AddBytes(*doc, u"Woff2", woff2);
  AddBytes(*doc, u"Flat", flat);
  AddBytes(*doc, u"Tall", tall);
  const THtCanvasFMXClass* cc = THtCanvasFMX::StaticClass();
  auto width = [&](const String& family) {
    return cc->MeasureString(u"iii", doc->GetFont(family, 16, {}), THtTextStyle::Default(), 1, 1,
                             -1);
  };
  for (const char16_t* bad : {u"Truncated", u"Text", u"Empty", u"Woff2"}) {
    EXPECT_EQ(width(bad), 10.6875f) << StringToUTF8(bad);  // Arial, so text stays visible
    EXPECT_FALSE(doc->GetFont(bad, 16, {})->Custom);
  }
  EXPECT_EQ(width(u"Good"), 28.921875f);
  // Absurd metrics keep the defaults; the face still measures.
  for (const char16_t* odd : {u"Flat", u"Tall"}) {
    THtFont* f = doc->GetFont(odd, 16, {});
    EXPECT_TRUE(f->Custom);
    EXPECT_EQ(f->LineHeight, 20);
    EXPECT_EQ(f->Ascent, 16);
    EXPECT_EQ(f->Descent, 4);
    EXPECT_EQ(width(odd), 3 * 4.453125f);
  }
}

TEST_F(ScreenText, TwoThreadsMeasureWithTheirOwnFonts) {
  // Neither font has looked for fallback faces yet: both threads load
  // theirs while measuring.
  THtFontFMX* a = Font(u"DejaVu Serif", 15);
  THtFontFMX* b = Font(u"Liberation Serif", 13);
  auto run = [](THtFontFMX* F, std::vector<float>* Widths) {
    for (int i = 0; i < 200; ++i) {
      const String s = u"Hello \u05E9\u05DC\u05D5\u05DD " + UTF8ToString(std::to_string(i));
      Widths->push_back(THtCanvasFMX::StaticClass()->MeasureString(s, F, EmptyTextStyle, 1, 1, -1));
    }
  };
  std::vector<float> wa, wb;
  std::thread t1(run, a, &wa), t2(run, b, &wb);
  t1.join();
  t2.join();
  for (int i = 0; i < 200; ++i) {
    const String s = u"Hello \u05E9\u05DC\u05D5\u05DD " + UTF8ToString(std::to_string(i));
    EXPECT_EQ(wa[size_t(i)], a->Text().Measure(s, 0, int(s.size())) / 64.0f);
    EXPECT_EQ(wb[size_t(i)], b->Text().Measure(s, 0, int(s.size())) / 64.0f);
  }
}

}  // namespace
}  // namespace ht
