// The page renderer run as a program: a page at a width against its
// reference picture, and the exit statuses of its errors.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/bitmap_pixels.h"
#include "support/pdf_bytes.h"
#include "support/png_compare.h"

namespace ht::test {
namespace {

struct TRun {
  int Status = -1;
  std::string Errors;
};

// Runs the renderer with Args (already quoted) under the pinned fonts. CTest
// runs these tests side by side, so each test has its own error file.
TRun Render(const std::string& Args) {
  const std::string errors = std::string(HT_TEST_OUTPUT) + "/htrender-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".stderr";
  const std::string cmd = std::string("FONTCONFIG_FILE='") + HT_FONT_CONFIG + "' '" + HT_RENDER_EXE +
                          "' " + Args + " 2>'" + errors + "'";
  TRun r;
  const int raw = std::system(cmd.c_str());
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (FILE* f = std::fopen(errors.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.Errors.append(buf, n);
    std::fclose(f);
  }
  return r;
}

bool WriteAll(const std::string& Path, const std::string& Text) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(Text.data(), 1, Text.size(), f) == Text.size();
  return std::fclose(f) == 0 && ok;
}

bool ReadPng(const std::string& Path, TBitmap& B) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(Path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return DecodePNG(bytes.data(), bytes.size(), B);
}

// Writes Html to Name.html in the test output, renders it Width pixels
// wide and reads the picture back.
::testing::AssertionResult RenderSnippet(const std::string& Name, const std::string& Html, int Width,
                                         TBitmap& Picture) {
  const std::string base = std::string(HT_TEST_OUTPUT) + "/" + Name;
  if (!WriteAll(base + ".html", Html)) return ::testing::AssertionFailure() << "cannot write " << base;
  const TRun r = Render("'" + base + ".html' '" + base + ".png' " + std::to_string(Width));
  if (r.Status != 0) return ::testing::AssertionFailure() << "status " << r.Status << ": " << r.Errors;
  if (!ReadPng(base + ".png", Picture)) return ::testing::AssertionFailure() << "cannot read " << base << ".png";
  return ::testing::AssertionSuccess();
}

TEST(HtRender, BasicPageAtFourHundredPixels) {
  const std::string out = std::string(HT_TEST_OUTPUT) + "/htrender-basic.png";
  std::remove(out.c_str());
  const TRun r = Render("'" + std::string(HT_TEST_DATA) + "/render/basic.html' '" + out + "' 400");
  ASSERT_EQ(r.Status, 0) << r.Errors;
  TBitmap picture;
  ASSERT_TRUE(ReadPng(out, picture));
  EXPECT_EQ(picture.Width(), 400);
  EXPECT_TRUE(MatchesReferenceImage(picture, "basic"));
}

// Pages are written for a browser's 8 px body margin; any rule of the page
// that sets it, however weak its selector, wins.
TEST(HtRender, BodyMarginIsTheBrowsersUnlessThePageSetsIt) {
  struct Case {
    const char* Style;
    int Left;
  } cases[] = {{"", 8}, {"* {margin: 0}", 0}, {"body {margin: 3px}", 3}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Style);
    const std::string html = std::string("<style>") + c.Style +
                             "</style><div style='border-left: 4px solid black; height: 20px'></div>";
    TBitmap picture;
    ASSERT_TRUE(RenderSnippet("htrender-margin" + std::to_string(index++), html, 100, picture));
    // The first dark pixel of a row through the border.
    int left = -1;
    for (int x = 0; x < picture.Width() && left < 0; ++x)
      if ((Pixel(picture, x, c.Left + 10) & 0xFF) < 128) left = x;
    EXPECT_EQ(left, c.Left);
  }
}

// Viewport heights are the page's height, as in a browser window showing
// the whole page (a sidebar as tall as the viewport, here a bar).
TEST(HtRender, ViewportHeightIsThePagesHeight) {
  const std::string html =
      "<div style='height:300px'></div>"
      "<div style='position:absolute;top:0;left:0;height:100vh;border-left:4px solid black'></div>";
  TBitmap picture;
  ASSERT_TRUE(RenderSnippet("htrender-vh", html, 100, picture));
  // The 100vh box spans the 316 px page from its top-left corner (no
  // positioned ancestor), as in a browser's window.
  EXPECT_EQ(picture.Height(), 316);
  EXPECT_LT(Pixel(picture, 1, 2) & 0xFF, 128u);
  EXPECT_LT(Pixel(picture, 1, 250) & 0xFF, 128u);
  EXPECT_LT(Pixel(picture, 1, 314) & 0xFF, 128u);
  EXPECT_GT(Pixel(picture, 9, 250) & 0xFF, 128u);
}

// Box shadows blur as a browser's do (a Gaussian of half the blur), beside a
// rounded box and below a box in a table cell, whose shadow reaches past
// the cell; the box itself stays clear. Read along the red channel from the
// boxes' borders, found by their colours.
TEST(HtRender, ShadowsBlurBesideRoundedBoxesAndPastCells) {
  const std::string html =
      "<body style='margin:10px'>"
      "<div style='width:100px;height:40px;border:3px solid #369;border-radius:8px;box-shadow:4px 4px 8px #888'>"
      "</div><table style='margin-top:30px;border-collapse:collapse' border=1><tr><td style='padding:6px 6px 4px'>"
      "<div style='width:60px;height:20px;border:2px solid #080;box-shadow:0 6px 6px #446'></div></td></tr></table>";
  TBitmap picture;
  ASSERT_TRUE(RenderSnippet("htrender-shadows", html, 300, picture));
  auto red = [&](int X, int Y) { return static_cast<int>((Pixel(picture, X, Y) >> 16) & 0xFF); };
  auto green = [&](int X, int Y) { return static_cast<int>((Pixel(picture, X, Y) >> 8) & 0xFF); };

  // The rounded box: right of its border at mid height the shadow (4 px
  // over, sigma 4) fades from grey to white, half-way at its edge.
  const int midY = 10 + 23;
  int right = -1;
  for (int x = 10; x < 200; ++x)
    if (red(x, midY) == 0x33 && green(x, midY) == 0x66) right = x + 1;
  ASSERT_GT(right, 0);
  EXPECT_LT(red(right, midY), red(right + 3, midY));
  EXPECT_LT(red(right + 3, midY), red(right + 7, midY));
  EXPECT_NEAR(red(right + 3, midY), 196, 16);  // the shadow's edge: half its ink
  EXPECT_NEAR(red(right + 7, midY), 236, 12);  // a sigma past it
  EXPECT_GE(red(right + 14, midY), 248);

  // The box in the cell: found down its middle by its green border.
  const int midX = 50;
  int top = -1, bottom = -1;
  for (int y = 60; y < picture.Height(); ++y)
    if (green(midX, y) == 0x88 && red(midX, y) == 0) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  ASSERT_GT(top, 0);
  ASSERT_EQ(bottom - top, 24);
  for (int y = top + 2; y < bottom - 2; ++y) EXPECT_EQ(red(midX, y), 255) << "inside the box at y " << y;
  // Below it the shadow (6 px down, sigma 3) fades, half-way at its edge
  // and still inked past the cell's bottom border (4 px of padding down).
  EXPECT_LT(red(midX, bottom), 100);
  EXPECT_NEAR(red(midX, bottom + 6), 175, 20);
  EXPECT_NEAR(red(midX, bottom + 9), 233, 12);
  EXPECT_GE(red(midX, bottom + 12), 244);
}

// Pages of the box comparison set laid out under the pinned fonts: each box
// lands where a browser puts it (its numbers, within half a pixel), once
// the engine's designed differences are allowed for. Each case guards one
// layout rule. kAny leaves a measure unchecked: a text's own width, or an
// inline box's content height (the font's line height here, ascent plus
// descent in the browser), or a width that waits on another rule.
constexpr float kAny = -1e9f;

TEST(HtRender, BoxesLandWhereTheBrowserPutsThem) {
  struct Case {
    const char* Page;
    const char* Path;
    float X, Y, W, H;
    float Tolerance = 0.5f;
  };
  const Case cases[] = {
      // Sub and super move the baseline by a share of the parent's font
      // size, and the line grows to hold them with their half-leading.
      {"valign-super-sub", "body[1]/p[1]", 8, 24, 784, 40.52f},
      {"valign-super-sub", "body[1]/p[1]/span[1]", kAny, 30, kAny, kAny},
      {"valign-super-sub", "body[1]/p[1]/span[2]", kAny, 40.52f, kAny, kAny},
      {"valign-super-sub", "body[1]/p[2]", 8, 80.52f, 784, 21.19f},
      {"valign-super-sub", "body[1]/p[2]/sub[1]", kAny, 86.70f, kAny, 15},
      {"valign-super-sub", "body[1]/p[3]", 8, 117.70f, 784, 22.33f},
      {"valign-super-sub", "body[1]/p[3]/sup[1]", kAny, 117.70f, kAny, 15},
      // A length raises, a percentage of the line-height too.
      {"valign-length", "body[1]/div[1]", 8, 8, 784, 32},
      {"valign-length", "body[1]/div[1]/span[1]", kAny, 12, kAny, kAny},
      {"valign-length", "body[1]/div[1]/span[2]", kAny, 22, kAny, kAny},
      {"valign-length", "body[1]/div[1]/span[3]", kAny, 8, kAny, kAny},
      // text-top and text-bottom align with the parent's text.
      {"valign-text-top", "body[1]/div[1]/span[1]", kAny, 34, kAny, 11},
      {"valign-text-top", "body[1]/div[1]/span[2]", kAny, 40, kAny, 11},
      // In standards mode a line starts from its block's font: a picture
      // on the baseline has the font's descent below it.
      {"images-sizes", "body[1]/p[1]", 8, 24, 784, 54},
      {"images-sizes", "body[1]/div[1]/img[1]", 8, 94, 40, 40},
      // A bordered inline box that wraps: each part of it lies around its
      // own line's text.
      // (Its content area is the font's line height here, a pixel more
      // than the browser's ascent plus descent.)
      {"inline-border", "body[1]/p[1]/span[1]", 8, 6, 195, 39, 1.0f},
      // Rows stand inside the table's outer spacing, a row group spans its
      // rows.
      {"tables-separate", "body[1]/table[1]/tbody[1]", 16, 16, 30, 20},
      {"tables-separate", "body[1]/table[1]/tbody[1]/tr[1]", 16, 16, 30, 20},
      {"tables-separate", "body[1]/table[1]/tbody[1]/tr[1]/td[2]", 35, 16, 11, 20},
      {"tables-separate", "body[1]/table[2]/tbody[1]", 11, 47, kAny, 46},
      {"tables-separate", "body[1]/table[2]/tbody[1]/tr[2]", 11, 71, kAny, 22},
      // Collapsed borders: each shared edge takes its wider border, half of
      // it in each cell; the table's border is half its widest outer edge.
      {"tables-collapse", "body[1]/table[1]", 8, 8, 45, 36},
      {"tables-collapse", "body[1]/table[1]/tbody[1]/tr[1]/td[1]", 8.5f, 10.5f, 20, 31},
      {"tables-collapse", "body[1]/table[1]/tbody[1]/tr[1]/td[2]", 28.5f, 10.5f, 22, 31},
      {"tables-collapse-edges", "body[1]/table[1]", 8, 8, 32, 50},
      {"tables-collapse-edges", "body[1]/table[1]/tbody[1]/tr[1]/td[2]", 24, 10, 14, 23},
      {"tables-collapse-edges", "body[1]/table[1]/tbody[1]/tr[2]/td[1]", 10, 33, 28, 23},
      {"tables-collapse-edges", "body[1]/table[2]/tbody[1]/tr[2]", 8.5f, 79.5f, kAny, 21},
      {"tables-collapse-edges", "body[1]/table[3]", 8, 101, kAny, 54},
      {"tables-collapse-edges", "body[1]/table[3]/tbody[1]/tr[1]/td[1]", 9.5f, 102.5f, kAny, 49.5f},
      {"tables-collapse-edges", "body[1]/table[3]/tbody[1]/tr[2]", 9.5f, 126, kAny, 26},
      // Text is kerned into the punctuation and the spaces after its
      // words, spaces into the words after them; a no-break space is not
      // kerned. (Chromium with hinting off; its line box is the content
      // area, 17 px.)
      {"inline-kerning", "body[1]/p[1]/span[1]", 8, 8, 13.06f, kAny},
      {"inline-kerning", "body[1]/p[2]/span[1]", 8, 26, 52.19f, kAny},
      {"inline-kerning", "body[1]/p[3]/span[1]", 8, 44, 70.86f, kAny},
      {"inline-kerning", "body[1]/p[4]/span[1]", 8, 62, 81.23f, kAny},
      {"inline-kerning", "body[1]/p[5]/span[1]", 8, 80, 56.05f, kAny},
      {"inline-kerning", "body[1]/p[6]/span[1]", 8, 98, 52.64f, kAny},
      {"inline-kerning", "body[1]/p[6]/span[2]", 64.64f, 98, 11.13f, kAny},
      {"inline-kerning", "body[1]/p[7]/span[1]", 8, 116, 57.88f, kAny},
      {"inline-kerning", "body[1]/p[7]/span[2]", 70.97f, 116, 12.25f, kAny},
      {"inline-kerning", "body[1]/p[8]/span[1]", 8, 135, 54.25f, kAny},
      {"inline-kerning", "body[1]/p[9]/span[1]", 8, 153, 75.19f, kAny},
      // A normal line is ascent, descent and line gap each on whole pixels.
      {"inline-lineheight", "body[1]/div[1]", 8, 8, 784, 90},
      {"inline-lineheight", "body[1]/div[3]", 8, 128, 784, 36},
      // A declared line-height smaller than the font's own is kept.
      {"inline-small-lineheight", "body[1]/p[1]", 8, 8, 200, 20},
      {"inline-small-lineheight", "body[1]/p[2]", 8, 44, 784, 32},
      // White space that may wrap inside a nowrap block breaks its lines.
      {"whitespace-nowrap", "body[1]/div[1]", 8, 8, 150, 54},
      {"whitespace-nowrap", "body[1]/div[2]", 8, 62, 100, 18},
      // Margins collapse through an empty block, not through a rule.
      {"margins-empty", "body[1]/p[2]", 8, 71, 784, 18},
      {"blocks-hr", "body[1]/p[2]", 8, 76, 784, 18},
      // A negative top margin pulls the blocks after it up too.
      {"margins-negative", "body[1]/div[3]", 8, 78, 784, 30},
      // Bottom padding keeps the last child's margin inside its parent.
      {"margins-padding-bottom", "body[1]/p[1]", 8, 117, 784, 18},
      // An overflow:hidden parent keeps its first child's margin inside.
      {"margins-overflow", "body[1]/div[1]", 8, 14, 784, 24},
      {"margins-overflow", "body[1]/div[1]/div[1]", 8, 20, 784, 18},
      // Fractional margins stay fractional when they collapse.
      {"margins-fraction", "body[1]/p[2]", 8, 48.08f, 784, 15},
      {"margins-fraction", "body[1]/p[3]", 8, 80.36f, 784, 18},
      // Clearance brings the border box, not the margin, below the float.
      {"floats-clear", "body[1]/p[1]", 8, 58, 784, 18},
      {"floats-clear", "body[1]/p[2]", 8, 146, 784, 18},
      // A new formatting context below a float keeps its whole width.
      {"floats-bfc", "body[1]/div[2]", 8, 116, 784, 18},
      {"floats-bfc", "body[1]/div[4]", 108, 134, 684, 18},
      // A border-box min-height holds the padding and the border.
      {"blocks-boxsizing", "body[1]/div[2]", 8, 56, 784, 80},
      {"blocks-boxsizing", "body[1]/div[3]", 8, 136, 784, 60},
  };
  std::string page;
  std::string boxes;
  for (const Case& c : cases) {
    if (page != c.Page) {
      page = c.Page;
      const std::string out = std::string(HT_TEST_OUTPUT) + "/htrender-" + page + ".boxes";
      const TRun r = Render("'" + std::string(HT_TEST_DATA) + "/render/boxes/" + page + ".html' '" + out + "' 800");
      ASSERT_EQ(r.Status, 0) << page << ": " << r.Errors;
      boxes.clear();
      FILE* f = std::fopen(out.c_str(), "rb");
      ASSERT_NE(f, nullptr) << out;
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) boxes.append(buf, n);
      std::fclose(f);
    }
    const std::string key = std::string("\nhtml[1]/") + c.Path + "\t";
    const size_t at = boxes.find(key);
    ASSERT_NE(at, std::string::npos) << c.Page << " has no box " << c.Path;
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(boxes.c_str() + at + key.size(), "%f %f %f %f", &x, &y, &w, &h), 4) << c.Path;
    const std::string what = std::string(c.Page) + " " + c.Path;
    const float got[] = {x, y, w, h}, want[] = {c.X, c.Y, c.W, c.H};
    for (int i = 0; i < 4; ++i) {
      if (want[i] != kAny) {
        EXPECT_NEAR(got[i], want[i], c.Tolerance) << what << " measure " << i;
      }
    }
  }
}

// A page taller than one drawing surface (32,767 px) comes out whole: the
// picture is painted and written in bands, and a box across a band's edge
// is unbroken.
TEST(HtRender, PageTallerThanOneSurfaceComesOutWhole) {
  const std::string base = std::string(HT_TEST_OUTPUT) + "/htrender-tall";
  const std::string html =
      "<style>body {margin: 0}</style>"
      "<div style='position: absolute; top: 4090px; left: 0; width: 20px; height: 12px; background: #0000ff'></div>"
      "<div style='height: 39990px'></div><div style='height: 10px; background: #ff0000'></div>";
  ASSERT_TRUE(WriteAll(base + ".html", html));
  const TRun r = Render("'" + base + ".html' '" + base + ".png' 50");
  ASSERT_EQ(r.Status, 0) << r.Errors;
  // Taller than a bitmap can be: read with libpng into memory.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (base + ".png").c_str()));
  EXPECT_EQ(image.width, 50u);
  EXPECT_EQ(image.height, 40000u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  if (image.height != 40000u) return;
  const auto at = [&](int X, int Y) {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(Y) * 50 + static_cast<size_t>(X)) * 3;
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  EXPECT_EQ(at(10, 39989), 0xFFFFFFu);
  EXPECT_EQ(at(10, 39990), 0xFF0000u);
  EXPECT_EQ(at(40, 39999), 0xFF0000u);
  for (int y = 4090; y < 4102; ++y) EXPECT_EQ(at(5, y), 0x0000FFu) << y;
  EXPECT_EQ(at(5, 4102), 0xFFFFFFu);
}

// Beyond the height the engine's coordinates hold whole pixels the
// renderer stops with a message, and leaves no file.
TEST(HtRender, PageBeyondTheHeightLimitStopsWithAMessage) {
  const std::string base = std::string(HT_TEST_OUTPUT) + "/htrender-toolong";
  ASSERT_TRUE(WriteAll(base + ".html", "<style>body {margin: 0}</style><div style='height: 20000000px'></div>"));
  std::remove((base + ".png").c_str());
  const TRun r = Render("'" + base + ".html' '" + base + ".png' 50");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Errors, "htrender: the page is 20000000 pixels tall; at most 16777216 can be rendered\n");
  FILE* f = std::fopen((base + ".png").c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

// A style sheet in a folder of its own names its pictures (backgrounds and
// generated content) relative to itself, not to the page; the page's own
// style element after it relative to the page.
TEST(HtRender, SheetPicturesAreFoundBesideTheSheet) {
  const std::string out = std::string(HT_TEST_OUTPUT) + "/htrender-sheet.png";
  std::remove(out.c_str());
  const TRun r = Render("'" + std::string(HT_TEST_DATA) + "/render/pages/sheet/page.html' '" + out + "' 200");
  ASSERT_EQ(r.Status, 0) << r.Errors;
  TBitmap picture;
  ASSERT_TRUE(ReadPng(out, picture));
  EXPECT_EQ(Pixel(picture, 8, 8) & 0xFFFFFF, 0x00A000u);
  EXPECT_EQ(Pixel(picture, 8, 24) & 0xFFFFFF, 0x00A000u);
  EXPECT_EQ(Pixel(picture, 20, 8) & 0xFFFFFF, 0xFFFFFFu);
  // The generated picture stands on the third line's baseline.
  int green = 0;
  for (int y = 32; y < 64; ++y) green += (Pixel(picture, 8, y) & 0xFFFFFF) == 0x00A000u;
  EXPECT_EQ(green, 16);
}

// Pages with missing resources or broken markup still give a picture.
TEST(HtRender, DamagedPagesStillRender) {
  std::string nested;
  for (int i = 0; i < 3000; ++i) nested += "<div><b><table><tr><td>";
  const std::string pages[] = {
      "<link rel=stylesheet href=missing.css><p>text<img src=missing.png>"
      "<img src='http://127.0.0.1:1/x.png'><style>@import 'nowhere.css';</style>",
      nested + "deep",
      std::string("\xEF\xBB\xBF<p>\xFF\xFE broken \xC3 <<<>>> </p></b></i><!-- open"),
      "",
  };
  int index = 0;
  for (const std::string& html : pages) {
    const std::string base = std::string(HT_TEST_OUTPUT) + "/htrender-damaged" + std::to_string(index++);
    ASSERT_TRUE(WriteAll(base + ".html", html));
    const TRun r = Render("'" + base + ".html' '" + base + ".png' 300");
    EXPECT_EQ(r.Status, 0) << base << ": " << r.Errors;
    TBitmap picture;
    EXPECT_TRUE(ReadPng(base + ".png", picture)) << base;
    EXPECT_EQ(picture.Width(), 300) << base;
  }
}

std::string ReadAll(const std::string& Path) {
  std::string s;
  if (FILE* f = std::fopen(Path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// An output name ending in ".pdf" pages the document (A4 without page
// rules) and writes it through the tool's PDF exporter.
TEST(HtRender, PdfOutputIsAPagedDocument) {
  const std::string out = std::string(HT_TEST_OUTPUT) + "/htrender-basic.PDF";
  std::remove(out.c_str());
  const TRun r = Render("'" + std::string(HT_TEST_DATA) + "/render/basic.html' '" + out + "'");
  ASSERT_EQ(r.Status, 0) << r.Errors;
  const TPdfFacts facts = ReadPdfFacts(ReadAll(out));
  EXPECT_TRUE(facts.Header);
  EXPECT_EQ(facts.MediaBoxes, std::vector<std::string>{"595.5 842.25"});
  ASSERT_FALSE(facts.Fonts.empty());
  // The pinned fonts give the page's text DejaVu or Liberation faces.
  for (const std::string& font : facts.Fonts)
    EXPECT_TRUE(font.rfind("DejaVu", 0) == 0 || font.rfind("Liberation", 0) == 0) << font;
}

// The paged document reads its style sheets from the files next to it, as
// the picture does (it was paged without them: a page sized by a linked
// sheet came out A4).
TEST(HtRender, PdfPagesReadTheLinkedSheets) {
  const std::string dir = std::string(HT_TEST_OUTPUT) + "/";
  ASSERT_TRUE(WriteAll(dir + "htrender-paged.css", "@page {size: 100mm 50mm}"));
  ASSERT_TRUE(WriteAll(dir + "htrender-paged.html",
                       "<link rel=stylesheet href='htrender-paged.css'><p>linked</p>"));
  const std::string out = dir + "htrender-paged.pdf";
  std::remove(out.c_str());
  const TRun r = Render("'" + dir + "htrender-paged.html' '" + out + "'");
  ASSERT_EQ(r.Status, 0) << r.Errors;
  const TPdfFacts facts = ReadPdfFacts(ReadAll(out));
  ASSERT_EQ(facts.MediaBoxes.size(), 1u);
  EXPECT_NE(facts.MediaBoxes[0], "595.5 842.25");
  EXPECT_EQ(facts.MediaBoxes[0].rfind("283.", 0), 0u) << facts.MediaBoxes[0];
}

// An empty box taller than two pages goes on over three (only its first
// page was printed, and what followed it moved up to the second).
TEST(HtRender, PdfBoxTallerThanThePage) {
  const std::string dir = std::string(HT_TEST_OUTPUT) + "/";
  ASSERT_TRUE(WriteAll(dir + "htrender-tallbox.html",
                       "<div style='height:2500px;background:#eeeeee'></div><p>after</p>"));
  const std::string out = dir + "htrender-tallbox.pdf";
  std::remove(out.c_str());
  const TRun r = Render("'" + dir + "htrender-tallbox.html' '" + out + "'");
  ASSERT_EQ(r.Status, 0) << r.Errors;
  EXPECT_EQ(ReadPdfFacts(ReadAll(out)).MediaBoxes.size(), 3u);
}

// A PDF that cannot be written leaves nothing behind and fails; a width
// has no meaning for pages.
TEST(HtRender, PdfErrors) {
  const std::string page = "'" + std::string(HT_TEST_DATA) + "/render/basic.html'";
  const TRun missingFolder = Render(page + " /nonexistent/out.pdf");
  EXPECT_EQ(missingFolder.Status, 1);
  EXPECT_EQ(missingFolder.Errors.rfind("htrender: ", 0), 0u) << missingFolder.Errors;
  const std::string out = std::string(HT_TEST_OUTPUT) + "/htrender-width.pdf";
  std::remove(out.c_str());
  const TRun width = Render(page + " '" + out + "' 400");
  EXPECT_EQ(width.Status, 2);
  FILE* f = std::fopen(out.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

TEST(HtRender, ErrorsExitWithTheirStatus) {
  const std::string page = "'" + std::string(HT_TEST_DATA) + "/render/basic.html'";
  const std::string out = "'" + std::string(HT_TEST_OUTPUT) + "/htrender-error.png'";
  const std::string usage =
      "usage: htrender page.html out.png [width] | htrender page.html out.boxes [width] | htrender page.html out.pdf\n";
  const struct {
    std::string Args;
    int Status;
    std::string Errors;
  } cases[] = {
      {"", 2, usage},
      {page, 2, usage},
      {page + " " + out + " 400 extra", 2, usage},
      {page + " " + out + " 0", 2, usage},
      {page + " " + out + " -5", 2, usage},
      {page + " " + out + " 40x", 2, usage},
      {"/nonexistent/page.html " + out, 1, "htrender: cannot read /nonexistent/page.html\n"},
      {"'" + std::string(HT_TEST_DATA) + "/render' " + out, 1,
       "htrender: cannot read " + std::string(HT_TEST_DATA) + "/render\n"},
      {page + " /nonexistent/page.boxes", 1, "htrender: cannot write /nonexistent/page.boxes\n"},
  };
  for (const auto& c : cases) {
    const TRun r = Render(c.Args);
    EXPECT_EQ(r.Status, c.Status) << c.Args;
    EXPECT_EQ(r.Errors, c.Errors) << c.Args;
  }
}

}  // namespace
}  // namespace ht::test
