// The text engine on the pinned fonts: matching, metrics in font units,
// measuring by HarfBuzz advances, fallback, sharing of faces and drawing.
#include <gtest/gtest.h>

#include <cairo.h>

#include "framework/framework.h"
#include "framework_test_util.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace ht {
namespace {

class TextEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG)); }
};

double Width(const TTextFont& F, StringView S) { return F.Measure(S, 0, int(S.size())) / 64.0; }

// A font list shows the family that really draws a requested one, in the
// list's own spelling; nothing serves a family that is not installed.
TEST_F(TextEngine, ServingFamilyIsTheListedOneThatDrawsTheText) {
  struct {
    const char16_t* Asked;
    const char16_t* Serving;
  } cases[] = {{u"Arial", u"Liberation Sans"},
               {u"TIMES NEW ROMAN", u"Liberation Serif"},
               {u"courier new", u"Liberation Mono"},
               {u"dejavu serif", u"DejaVu Serif"},
               {u"Liberation Sans", u"Liberation Sans"},
               {u"Helvetica", u""},
               {u"No Such Family", u""},
               {u"", u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(ServingFontFamily(c.Asked), c.Serving) << StringToUTF8(c.Asked);
    EXPECT_EQ(FontFamilyPresent(c.Asked), *c.Serving != 0) << StringToUTF8(c.Asked);
  }
}

TEST_F(TextEngine, PinnedFamiliesAndCompatibleFaces) {
  EXPECT_TRUE(FontFamilyPresent(u"dejavu sans"));
  EXPECT_TRUE(FontFamilyPresent(u"Arial"));
  EXPECT_TRUE(FontFamilyPresent(u"times new roman"));
  EXPECT_TRUE(FontFamilyPresent(u"Courier New"));
  EXPECT_FALSE(FontFamilyPresent(u"Helvetica"));
  EXPECT_FALSE(FontFamilyPresent(u"Segoe UI"));
  const std::vector<String> names = FontFamilyNames();
  EXPECT_NE(std::find(names.begin(), names.end(), u"Liberation Sans"), names.end());

  struct {
    const char16_t* Family;
    const char* File;
  } cases[] = {{u"Arial", "LiberationSans-Regular.ttf"},
               {u"DejaVu Sans", "DejaVuSans.ttf"},
               {u"Times New Roman", "LiberationSerif-Regular.ttf"},
               {u"Courier New", "LiberationMono-Regular.ttf"},
               {u"No Such Family", "LiberationSans-Regular.ttf"}};
  for (const auto& c : cases) {
    TTextFont f(TFontRequest{c.Family}, 16);
    EXPECT_NE(f.FileName().find(c.File), std::string::npos) << f.FileName();
  }
  TTextFont bold(TFontRequest{u"Arial", 700}, 16);
  EXPECT_NE(bold.FileName().find("LiberationSans-Bold.ttf"), std::string::npos);
}

TEST_F(TextEngine, DejaVuSansMetricsAndWidths) {
  TTextFont f(TFontRequest{u"DejaVu Sans"}, 16);
  const TFaceMetrics& m = f.Metrics();
  EXPECT_TRUE(m.Usable);
  EXPECT_EQ(m.UnitsPerEm, 2048);
  EXPECT_EQ(m.Ascent, 1901);
  EXPECT_EQ(m.Descent, 483);
  EXPECT_EQ(m.LineGap, 0);
  EXPECT_EQ(Width(f, u"i"), 4.453125);
  EXPECT_EQ(Width(f, u"Hello world"), 89.75);
  EXPECT_EQ(Width(f, u"AV"), 20.890625);
  EXPECT_LT(Width(f, u"AV"), Width(f, u"A") + Width(f, u"V"));
  // The post table's own numbers, not FreeType's centred position.
  EXPECT_EQ(m.UnderlinePosition, -40);
  EXPECT_EQ(m.UnderlineThickness, 90);
  EXPECT_EQ(m.StrikeoutPosition, 530);
  EXPECT_EQ(m.StrikeoutSize, 102);
}

std::vector<uint8_t> ReadFile(const char* Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  for (int s = 24; s >= 0; s -= 8) B.push_back(uint8_t(V >> s));
}
void Put16(std::vector<uint8_t>& B, uint16_t V) {
  B.push_back(uint8_t(V >> 8));
  B.push_back(uint8_t(V));
}

// A WOFF file of an sfnt: every table compressed with zlib.
std::vector<uint8_t> ToWoff(const std::vector<uint8_t>& F) {
  const int n = F[4] << 8 | F[5];
  std::vector<std::vector<uint8_t>> data;
  std::vector<uint8_t> dir;
  uint32_t offset = 44 + 20 * uint32_t(n);
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = &F[12 + 16 * size_t(i)];
    const uint32_t at = Be32(e + 8), len = Be32(e + 12);
    uLongf size = compressBound(len);
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, &F[at], len);
    z.resize(size);
    if (z.size() >= len) z.assign(&F[at], &F[at] + len);
    dir.insert(dir.end(), e, e + 4);
    Put32(dir, offset);
    Put32(dir, uint32_t(z.size()));
    Put32(dir, len);
    Put32(dir, Be32(e + 4));
    offset += (uint32_t(z.size()) + 3) & ~3u;
    data.push_back(std::move(z));
  }
  std::vector<uint8_t> w;
  Put32(w, 0x774F4646);  // wOFF
  Put32(w, Be32(&F[0]));
  Put32(w, offset);
  Put16(w, uint16_t(n));
  Put16(w, 0);
  Put32(w, uint32_t(F.size()));
  Put16(w, 1);
  Put16(w, 0);
  for (int i = 0; i < 5; ++i) Put32(w, 0);
  w.insert(w.end(), dir.begin(), dir.end());
  for (auto& z : data) {
    w.insert(w.end(), z.begin(), z.end());
    while (w.size() % 4) w.push_back(0);
  }
  return w;
}

TEST_F(TextEngine, FacesSharedPerFileAndBytes) {
  const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  {
    TFontFacePtr a = OpenFontFile(file, 0), b = OpenFontFile(file, 0);
    EXPECT_EQ(a, b);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadFile(file));
    TFontFacePtr c = OpenFontBytes(bytes, 0), d = OpenFontBytes(bytes, 0);
    EXPECT_EQ(c, d);
    EXPECT_NE(a, c);
    // Both fonts of one size measure alike from the file and the bytes.
    TTextFont fromFile(a, TFontRequest{u"x"}, 16), fromBytes(c, TFontRequest{u"x"}, 16);
    EXPECT_EQ(Width(fromBytes, u"Hello world"), Width(fromFile, u"Hello world"));
  }
  const int before = OpenFaceCount();
  {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadFile(file));
    TFontFacePtr face = OpenFontBytes(bytes, 0);
    EXPECT_EQ(OpenFaceCount(), before + 1);
  }
  EXPECT_EQ(OpenFaceCount(), before);  // a web face goes with its last user
  EXPECT_EQ(OpenFontFile("/no/such/font.ttf", 0), nullptr);
  EXPECT_EQ(OpenFontFile(file, 7), nullptr);  // no such face in the file
}

TEST_F(TextEngine, WoffBytesShapeThroughFreeType) {
  const std::vector<uint8_t> ttf = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  auto woff = std::make_shared<const std::vector<uint8_t>>(ToWoff(ttf));
  TFontFacePtr face = OpenFontBytes(woff, 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(FaceMetrics(*face).UnitsPerEm, 2048);
  TTextFont f(face, TFontRequest{u"x"}, 16);
  EXPECT_EQ(Width(f, u"iii"), 28.921875);
}

// Mixed directions, fallback faces, marks and pairs go out as glyphs with
// their text: the context stays usable.
TEST_F(TextEngine, DrawingKeepsTheContextUsable) {
  TBitmap b(300, 40);
  TCanvas* c = b.Canvas();
  TTextFont f(TFontRequest{u"DejaVu Serif"}, 14);
  const String texts[] = {u"abc \u05E9\u05DC\u05D5\u05DD def", u"e\u0301 \u0627\u0644\u0639\u0631\u0628\u064A\u0629",
                          u"\U0001F600 x \uFFFD", String(1, Char(0xDC00)) + u"z"};
  c->BeginScene();
  for (const String& t : texts)
    for (bool rtl : {false, true}) {
      std::vector<TGlyphRun> runs;
      f.Shape(t, 0, int(t.size()), rtl, runs);
      f.Draw(*c, t, runs, 2, 20, 0xFF000000, 1, rtl ? 2 : 0);
      f.Shape(t, 1, int(t.size()) - 2, rtl, runs);
      f.Draw(*c, t, runs, 2, 20, 0xFF000000, 1, 0);
      EXPECT_EQ(test::CanvasStatus(c), CAIRO_STATUS_SUCCESS) << StringToUTF8(t);
    }
  c->EndScene();
}

// Text whose glyphs overlap is drawn on bitmaps from masks the font keeps
// (a run seen again is not built anew); the pixels stay those cairo gives
// the same text when it draws it itself. A translucent colour tells one mask
// from glyphs drawn one over the other; half-pixel origins, translations,
// clips and fallback faces take the other ways. Opaque text goes to pixman
// without cairo: kept masks, and glyphs whose boxes stay apart one by one.
TEST_F(TextEngine, TextFromKeptMasksDrawsCairosPixels) {
  struct TRow {
    const char16_t* Family;
    bool Italic;
    double Size;
    const char16_t* Text;
    TAlphaColor Color;
    double X, Y;             // the origin
    double ShiftX, ShiftY;   // the canvas's translation
    double ClipLeft;         // a clip from there to the right; 0: none
    bool Masked;             // drawn from a kept mask
    bool Direct;             // glyphs composited one by one without cairo
  } rows[] = {
      {u"DejaVu Serif", true, 17, u"fffffjjj AVAV Tyffi", 0x80203040, 2, 24, 0, 0, 0, true, false},
      {u"DejaVu Serif", true, 17, u"fffffjjj AVAV Tyffi", 0xFF000000, 2.5, 24.5, 0, 0, 0, true, false},
      {u"DejaVu Sans", true, 23, u"wAVAWAy ffff", 0x60FF0000, 3.25, 30, 4, 2, 0, true, false},
      {u"DejaVu Serif", true, 17, u"fffffjjj", 0x80203040, 2, 24, 0.5, 0, 0, false, false},
      {u"DejaVu Serif", true, 17, u"fffffjjj", 0x80203040, 2, 24, 0, 0, 40.5, false, false},
      {u"DejaVu Serif", true, 17, u"fffffjjj", 0x80203040, 2, 24, 0, 0, 40, true, false},
      {u"DejaVu Serif", false, 14, u"i l i l", 0x80203040, 2, 24, 0, 0, 0, false, false},
      {u"DejaVu Serif", true, 15, u"ff\u05E9\u05DC\u05D5\u05DD\u0627\u0644\u0639ff", 0xC0006000, 2, 24, 0, 0, 0, true, false},
      {u"DejaVu Sans", false, 16, u"Hello, plain world", 0xFF202020, 2, 24, 0, 0, 0, false, true},
      {u"DejaVu Sans", false, 15.3, u"Hello, plain world", 0xFF0000C0, 2.3, 24.6, 3, 1, 40, false, true},
      {u"DejaVu Sans", false, 16, u"Hello, plain world", 0xFF202020, 2, 24, 0, 0, 40.5, false, false},
      {u"DejaVu Sans", false, 16, u"Hello, plain world", 0xFE202020, 2, 24, 0, 0, 0, false, false},
      {u"DejaVu Serif", true, 17, u"fffffjjj", 0xFF203040, 2, 24, 0, 0, 40, true, false},
      {u"DejaVu Sans", false, 14, u"\u05E9\u05DC\u05D5\u05DD abc", 0xFF000000, 2, 24, 0, 0, 0, false, true},
      {u"DejaVu Serif", true, 17, u"f", 0xFF000000, 2.5, 24, 0, 0, 0, false, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(StringToUTF8(row.Text) + " at " + std::to_string(row.X));
    TTextFont font(TFontRequest{row.Family, 400, row.Italic}, row.Size);
    const String text = row.Text;
    std::vector<TGlyphRun> runs;
    font.Shape(text, 0, int(text.size()), false, runs);
    auto draw = [&](cairo_t* Cr) {
      TCanvas canvas(Cr);
      canvas.BeginScene();
      cairo_set_source_rgb(Cr, 1, 1, 1);
      cairo_paint(Cr);
      cairo_translate(Cr, row.ShiftX, row.ShiftY);
      if (row.ClipLeft > 0) {
        cairo_rectangle(Cr, row.ClipLeft, 0, 400, 60);
        cairo_clip(Cr);
      }
      font.Draw(canvas, text, runs, row.X, row.Y, row.Color, 1, 0);
      canvas.EndScene();
    };
    auto pixels = [](cairo_surface_t* S) {
      cairo_surface_flush(S);
      const unsigned char* d = cairo_image_surface_get_data(S);
      return std::vector<unsigned char>(d, d + cairo_image_surface_get_stride(S) * cairo_image_surface_get_height(S));
    };
    // cairo's own.
    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 50);
    cairo_t* ec = cairo_create(expected);
    KeepTextMasks(false);
    const uint64_t none = MaskedGlyphRunCount(), noneDirect = DirectGlyphRunCount();
    draw(ec);
    KeepTextMasks(true);
    EXPECT_EQ(MaskedGlyphRunCount(), none);
    EXPECT_EQ(DirectGlyphRunCount(), noneDirect);
    cairo_destroy(ec);
    // Drawn on a bitmap twice: the second time from the kept mask.
    for (int pass = 0; pass < 2; ++pass) {
      cairo_surface_t* actual = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 50);
      cairo_t* ac = cairo_create(actual);
      const uint64_t before = MaskedGlyphRunCount(), beforeDirect = DirectGlyphRunCount();
      draw(ac);
      EXPECT_EQ(MaskedGlyphRunCount() > before, row.Masked) << "pass " << pass;
      EXPECT_EQ(DirectGlyphRunCount() > beforeDirect, row.Direct) << "pass " << pass;
      cairo_destroy(ac);
      EXPECT_TRUE(pixels(actual) == pixels(expected)) << "pass " << pass;
      cairo_surface_destroy(actual);
    }
    cairo_surface_destroy(expected);
  }
}

// Opaque text composited without cairo keeps to the clip of the moment
// when one scene draws it under clips that change between draws: clips
// intersected, states restored, scenes nested and ended, targets swapped.
// Each sequence draws the same pixels as cairo drawing all of it.
TEST_F(TextEngine, DirectTextFollowsClipChangesWithinAScene) {
  enum TStep { sDraw, sClipRight, sClipPath, sSave, sRestore, sScene, sEndScene, sSwap };
  struct TRow {
    const char* Name;
    std::vector<TStep> Steps;
  } rows[] = {
      {"clip after a draw", {sDraw, sSave, sClipRight, sDraw}},
      {"clip restored", {sSave, sClipRight, sDraw, sRestore, sDraw}},
      {"path clip", {sDraw, sSave, sClipPath, sDraw, sRestore, sDraw}},
      {"nested scene", {sDraw, sScene, sDraw, sEndScene, sDraw}},
      {"clip inside a nested scene", {sScene, sDraw, sSave, sClipRight, sDraw, sEndScene, sDraw}},
      {"targets swapped", {sSave, sClipRight, sDraw, sSwap, sDraw, sSwap, sDraw}},
  };
  TTextFont font(TFontRequest{u"DejaVu Sans"}, 16);
  const String text = u"Hello, plain world";
  std::vector<TGlyphRun> runs;
  font.Shape(text, 0, int(text.size()), false, runs);
  auto pixels = [](TBitmap& B) {
    cairo_surface_t* s = B.Surface();
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    return std::vector<unsigned char>(d, d + cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s));
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The picture after the steps, and the other target's (swapped in and
    // out again).
    auto paint = [&](bool Keep) {
      KeepTextMasks(Keep);
      auto a = std::make_unique<TBitmap>(200, 60), b = std::make_unique<TBitmap>(200, 60);
      for (TBitmap* t : {a.get(), b.get()}) {
        t->Canvas()->BeginScene();
        t->Canvas()->Clear(0xFFFFFFFF);
        t->Canvas()->EndScene();
      }
      TCanvas* c = a->Canvas();
      const std::vector<TRectD> band{TRectD{0, 0, 200, 30}};
      c->BeginScene(&band);
      b->Canvas()->BeginScene();
      std::vector<TCanvasSaveState> saved;
      double y = 14;
      for (TStep s : row.Steps) {
        switch (s) {
          case sDraw:
            font.Draw(*c, text, runs, 4, y, 0xFF202020, 1, 0);
            y += 9;
            break;
          case sClipRight:
            c->IntersectClipRect(TRectD{60, 0, 200, 60});
            break;
          case sClipPath: {
            TPathData p;
            p.AddRectangle(TRectD{0, 0, 50, 60}, 0, 0, 0, ctRound);
            c->IntersectClipPath(p);
            break;
          }
          case sSave:
            saved.push_back(c->SaveState());
            break;
          case sRestore:
            c->RestoreState(saved.back());
            saved.pop_back();
            break;
          case sScene:
            c->BeginScene();
            break;
          case sEndScene:
            c->EndScene();
            break;
          case sSwap:
            c->SwapTarget(*b->Canvas());
            break;
        }
      }
      a->Canvas()->EndScene();
      b->Canvas()->EndScene();
      KeepTextMasks(true);
      std::vector<unsigned char> r = pixels(*a);
      const std::vector<unsigned char> other = pixels(*b);
      r.insert(r.end(), other.begin(), other.end());
      return r;
    };
    const std::vector<unsigned char> expected = paint(false);
    const uint64_t before = DirectGlyphRunCount();
    EXPECT_TRUE(paint(true) == expected);
    EXPECT_GT(DirectGlyphRunCount(), before);
  }
}

}  // namespace
}  // namespace ht
