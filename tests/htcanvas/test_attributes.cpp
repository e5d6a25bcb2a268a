/*
 * Exercises the drawing attribute classes by themselves, with no canvas: brushes, pens, images,
 * fonts, pages and the abstract bitmap. Objects come mostly from the metaclass returned by
 * StaticClass(), whose create methods hand back raw pointers that the caller owns, hence the
 * unique_ptr around them. Several tests reuse one object through successive steps, so a later
 * expectation depends on the state left by the earlier ones and the order of lines matters. The
 * numbers expected are exact results of the attribute rules: stop interpolation, dash scaling,
 * cache lookup by text and millimetre to pixel conversion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "htcanvas/htcanvas.h"

namespace ht {
namespace {

// A list of stops that ends short of 1 gets one more stop at 1 repeating the last colour, so {0,
// 0.6} with colours {1, 2} becomes {0, 0.6, 1} with {1, 2, 2}. A list already ending at 1 is left
// alone, and an empty one stays empty.
TEST(Brush, GradientStopsGainTheClosingStop) {
  struct {
    TSingleArray pos;
    TCardinalArray col;
    TSingleArray wantPos;
    TCardinalArray wantCol;
  } cases[] = {
      {{0, 0.6f}, {1, 2}, {0, 0.6f, 1}, {1, 2, 2}},
      {{0, 1}, {1, 2}, {0, 1}, {1, 2}},
      {{0.99999f}, {7}, {0.99999f}, {7}},  // 1.0 within the default tolerance
      {{}, {}, {}, {}},
      // Unequal arrays are cut to the shorter one before the closing stop.
      {{0, 0.5f, 0.7f}, {1, 2}, {0, 0.5f, 1}, {1, 2, 2}},
  };
  for (const auto& c : cases) {
    THtBrush b(TRectF{0, 0, 10, 10}, 0, 0, 90, TRectF{0, 0, 10, 10});
    b.SetGradientColors(c.pos, c.col);
    EXPECT_EQ(b.GradientPositions, c.wantPos);
    EXPECT_EQ(b.GradientColors, c.wantCol);
  }
}

TEST(Brush, CalcGradientColor) {
  std::unique_ptr<THtBrush> b(THtBrush::StaticClass()->CreateGradient(
      TRectF{0, 0, 100, 10}, 0, 0, 90, TRectF{0, 0, 100, 10}));
  b->SetColor(0xFF123456);
  EXPECT_EQ(b->CalcGradientColor(5, 5), 0xFF123456u);  // no stops: Color
  b->SetGradientColors({0.5f}, {0xFFABCDEF});
  EXPECT_EQ(b->CalcGradientColor(5, 5), 0xFFABCDEFu);  // one stop: its colour
  // Position 25 in a rectangle 100 wide is 0.25 of the way: FF gives 63.75, rounded to 40 hex, 80
  // gives 20 and 40 gives 10.
  b->SetGradientColors({0, 1}, {0xFF000000, 0xFFFF8040});
  // A quarter of the way from black: each channel gains a quarter.
  EXPECT_EQ(b->CalcGradientColor(25, 5), 0xFF402010u);
  EXPECT_EQ(b->CalcGradientColor(0, 5), 0xFF000000u);
  EXPECT_EQ(b->CalcGradientColor(100, 5), 0xFFFF8040u);
  // Past the rectangle the fraction would be 2.5; the last stop's colour holds instead of being
  // extrapolated.
  EXPECT_EQ(b->CalcGradientColor(250, 5), 0xFFFF8040u);
  // Angle 270 runs right to left.
  b->Angle = 270 + 360;
  // Measured from the right edge, 75 is again a quarter of the way, so the colour equals the one
  // at 25 before. The angle is given a full turn too large and reads back as 270 afterwards.
  EXPECT_EQ(b->CalcGradientColor(75, 5), 0xFF402010u);
  EXPECT_FLOAT_EQ(b->Angle, 270);
  // Equal positions make a hard edge.
  b->Angle = 90;
  // Position 60 is 0.6, beyond both stops at 0.5, so it blends colours 3 and 4 a fifth of the way
  // and comes out as 3. The pair at 0.5 has no span between them to divide by.
  b->SetGradientColors({0, 0.5f, 0.5f, 1}, {1, 2, 3, 4});
  EXPECT_EQ(b->CalcGradientColor(60, 5), 3u);
  // A fill rectangle without width measures nothing.
  b->FillRect = TRectF{5, 0, 5, 10};
  // With no width there is no fraction to compute, and the first stop's colour is the answer.
  EXPECT_EQ(b->CalcGradientColor(60, 5), 1u);
}

TEST(Brush, CloneByKind) {
  std::unique_ptr<THtBrush> g(THtBrush::StaticClass()->CreateGradient(
      TRectF{1, 2, 3, 4}, 0, 0, -90, TRectF{0, 0, 9, 9}));
  // A negative angle is brought into the 0 to 360 range at creation: -90 becomes 270.
  EXPECT_FLOAT_EQ(g->Angle, 270);
  g->SetGradientColors({0, 0.5f}, {5, 6});
  std::unique_ptr<THtBrush> gc(g->Clone());
  EXPECT_EQ(gc->Kind, hbGradient);
  EXPECT_EQ(gc->GradientRect, g->GradientRect);
  EXPECT_EQ(gc->GradientColors, g->GradientColors);
  EXPECT_EQ(gc->GradientPositions, g->GradientPositions);
  THtMatrixData m = THtMatrixData::Make(2, 0, 0, 2, 0, 0);
  std::unique_ptr<THtBrush> r(
      THtBrush::StaticClass()->CreateRadialGradient(1, 2, 3, 4, 5, 6, 7, m));
  std::unique_ptr<THtBrush> rc(r->Clone());
  EXPECT_EQ(rc->Kind, hbRadial);
  EXPECT_FLOAT_EQ(rc->Radius, 7);
  EXPECT_FLOAT_EQ(rc->FY, 6);
  EXPECT_EQ(rc->Matrix, m);
  std::unique_ptr<THtBrush> s(THtBrush::StaticClass()->Create(0xFF00FF00));
  std::unique_ptr<THtBrush> sc(s->Clone());
  EXPECT_EQ(sc->Kind, hbSolid);
  EXPECT_EQ(sc->Color(), 0xFF00FF00u);
}

TEST(Pen, DashesAreRelativeToTheWidth) {
  std::unique_ptr<THtPen> p(THtPen::StaticClass()->Create(0xFF000000, 2));
  p->SetDashes({4, 2});
  // Lengths are divided by the pen width: 4 / 2 and 2 / 2. The clone below must copy these results
  // as they are; dividing again would give {1, 0.5}.
  EXPECT_EQ(p->Dashes, (TSingleArray{2, 1}));
  std::unique_ptr<THtPen> c(p->Clone());
  EXPECT_EQ(c->Dashes, (TSingleArray{2, 1}));
  EXPECT_FLOAT_EQ(c->Width(), 2);
  // A hairline pen keeps finite lengths.
  std::unique_ptr<THtPen> h(THtPen::StaticClass()->Create(0xFF000000, 0));
  // Dividing by a width of 0 would give infinite lengths, so the values are stored unscaled.
  h->SetDashes({4, 2});
  EXPECT_EQ(h->Dashes, (TSingleArray{4, 2}));
}

TEST(Pen, AssignAndCloneCopyEveryAttribute) {
  THtPen src(0xFF010203, 3);
  src.SetLineJoin(ljRound);
  src.SetLineCap(lcSquare);
  src.SetStyle(hpsDashDot);
  src.SetDashOffset(1.5f);
  src.Mode = ldmXOR;
  THtPen dst(0, 1);
  dst.SetDashes({5});
  dst.Assign(&src);  // a source without a pattern leaves the target's
  EXPECT_EQ(dst.Color(), 0xFF010203u);
  EXPECT_FLOAT_EQ(dst.Width(), 3);
  EXPECT_EQ(dst.LineJoin(), ljRound);
  EXPECT_EQ(dst.LineCap(), lcSquare);
  EXPECT_EQ(dst.Style(), hpsDashDot);
  EXPECT_FLOAT_EQ(dst.DashOffset(), 1.5f);
  EXPECT_EQ(dst.Mode, ldmXOR);
  // The kept pattern is not rescaled either, though the width went from 1 to 3.
  EXPECT_EQ(dst.Dashes, (TSingleArray{5}));
  EXPECT_FALSE(dst.AlignInset());
  dst.SetAlignInset(true);
  // This pen class does not take the inset setting: the getter still answers false after it is set
  // to true.
  EXPECT_FALSE(dst.AlignInset());
}

TEST(Image, FormatDetectionByFirstBytes) {
  auto bytes = [](std::string s, size_t pad) {
    THtBytes b(s.begin(), s.end());
    // Padding only lengthens: the larger of the two sizes is used, so a pad of 0 leaves the text
    // at its own length.
    b.resize(std::max(b.size(), pad), 0);
    return b;
  };
  struct {
    THtBytes data;
    uint8_t type;
  } cases[] = {
      {bytes("<SVG xmlns", 100), 6},
      {bytes("<svg", 6), 6},
      {bytes("<?xml version", 0), 6},
      {bytes("GIF89", 0), 0},  // 5 bytes: too short
      {bytes("GIF89a", 0), 5},
      {bytes("\x89PNG\r\n", 0), 4},
      {bytes("\xFF\xD8\xFF\xE0xx", 0), 3},
      {bytes("BMxxxx", 0), 2},
      {THtBytes{0, 0, 1, 0, 1, 0}, 7},
      {bytes("II*\0xx", 6), 8},
      {bytes("MM\0*xx", 6), 8},
      {bytes("<html>", 0), 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<THtImage> img(THtImage::StaticClass()->CreateFromBytes(c.data));
    EXPECT_EQ(img->ImageType, c.type) << std::string(c.data.begin(), c.data.end());
  }
  // An unrecognised load keeps the previous type.
  std::unique_ptr<THtImage> img(THtImage::StaticClass()->CreateFromString(u"GIF89a......"));
  EXPECT_EQ(img->ImageType, 5);
  img->LoadFromString(u"nothing known");
  EXPECT_EQ(img->ImageType, 5);
  EXPECT_TRUE(img->GetImageBytes().empty());  // the base keeps no stream
  EXPECT_FALSE(img->EnsureDecoded());
}

// Counts its own destruction.
class TFreedProbe : public TObject {
 public:
  // The counter belongs to the test and must outlive the probe, which writes to it in its
  // destructor.
  explicit TFreedProbe(int* AFreed) : Freed(AFreed) {}
  ~TFreedProbe() override { ++*Freed; }
  int* Freed;
};

TEST(Image, ContentIsFreedUnlessBorrowed) {
  int freed = 0;
  {
    // The inner block ends the image's life before the count is checked; its destructor frees
    // Content.
    THtImage img;
    img.Content = NewObject<TFreedProbe>(&freed);
  }
  EXPECT_EQ(freed, 1);
  TOwned<TFreedProbe> owned(NewObject<TFreedProbe>(&freed));
  {
    THtImage img;
    img.Content = owned.get();
    img.ContentBorrowed = true;
  }
  // Still 1: the second image left the borrowed object to its owner, whose reset then raises the
  // count to 2.
  EXPECT_EQ(freed, 1);
  owned.reset();
  EXPECT_EQ(freed, 2);
}

TEST(Font, CreationAndWidthCache) {
  std::unique_ptr<THtFont> f(
      THtFont::StaticClass()->Create(nullptr, u"monospace", 16, THtFontStyles{hfsBold}));
  EXPECT_EQ(f->Family(), u"monospace");
  EXPECT_EQ(f->RealName, u"Courier New");
  // Three quarters of the 16 passed in, the ratio of points to pixels at 96 per inch.
  EXPECT_FLOAT_EQ(f->Size(), 12);
  EXPECT_FLOAT_EQ(f->Scale(), 1);
  EXPECT_TRUE(f->Style().Contains(hfsBold));

  const String text = u"hello world";
  float w = -1;
  // Start is counted from 1, so 7 and 5 select "world". A miss leaves w untouched.
  EXPECT_FALSE(f->GetWidth(text, 7, 5, w));
  EXPECT_FLOAT_EQ(w, -1);
  f->AddWidth(text, 7, 5, 42);
  // The cache is keyed by the characters of the range, not by the string or position they came
  // from, so an entry added from inside one text is found through another.
  EXPECT_TRUE(f->GetWidth(u"world", 1, 5, w));
  EXPECT_FLOAT_EQ(w, 42);
  f->AddWidth(u"world", 43);  // replaces
  EXPECT_TRUE(f->GetWidth(text, 7, 5, w));
  EXPECT_FLOAT_EQ(w, 43);
  EXPECT_EQ(f->Widths()->Count(), 1);
  // Ranges outside the text are never found.
  EXPECT_FALSE(f->GetWidth(text, 8, 5, w));
  EXPECT_FALSE(f->GetWidth(text, 0, 2, w));
  EXPECT_FALSE(f->GetWidth(text, 3, -1, w));
}

// Texts kept in the slot and on the heap, the empty text, texts that are
// prefixes of one another, and enough of them that the table grows several
// times: each keeps its own width, and a replaced width stays replaced.
TEST(Font, WidthCacheKeepsEveryTextThroughGrowth) {
  std::unique_ptr<THtFont> f(THtFont::StaticClass()->Create(nullptr, u"Arial", 16, THtFontStyles{}));
  struct Case {
    String text;
    float width;
  };
  std::vector<Case> cases = {{u"", 1},
                             {u"a", 2},
                             {u"ab", 3},
                             {u"abcdefghijkl", 4},   // as long as a slot holds
                             {u"abcdefghijklm", 5},  // one longer: on the heap
                             {u"abcdefghijklmnopqrstuvwxyz", 6},
                             {String(70000, u'x'), 7}};
  // The number makes each text unique, while 0 to 19 dashes spread the lengths from 2 to 24, on
  // both sides of the 12 a slot holds. The widths are whole numbers small enough for a float to
  // hold exactly, so they can be compared with EXPECT_EQ.
  for (int i = 0; i < 10000; ++i) cases.push_back({u"w" + String(static_cast<size_t>(i % 20), u'-') + IntToStr(i), 10.0f + i});
  for (const Case& c : cases) f->AddWidth(c.text, c.width);
  f->AddWidth(u"ab", 33);
  cases[2].width = 33;
  // The second "ab" replaced its entry, so the count equals the number of distinct texts.
  EXPECT_EQ(f->Widths()->Count(), static_cast<int>(cases.size()));
  for (const Case& c : cases) {
    float w = -1;
    // For the empty text this asks for start 1 and length 0, which has to count as a valid range.
    ASSERT_TRUE(f->GetWidth(c.text, 1, static_cast<int>(c.text.size()), w)) << c.text.size();
    EXPECT_EQ(w, c.width) << c.text.size();
  }
  // Found inside a longer text; a text that was never added is not.
  float w = -1;
  EXPECT_TRUE(f->GetWidth(u"xxabcdefghijklmxx", 3, 13, w));
  EXPECT_EQ(w, 5);
  // Near misses: each differs from a stored text of the same length in its last character only.
  EXPECT_FALSE(f->GetWidth(u"abcdefghijkx", 1, 12, w));
  EXPECT_FALSE(f->GetWidth(u"abcdefghijklmnopqrstuvwxyZ", 1, 26, w));
}

TEST(Page, SizeAndOrientation) {
  std::unique_ptr<THtPage> p(THtPage::StaticClass()->Create(297, 210, 1, 96));
  EXPECT_EQ(p->Orientation, coLandscape);
  // 297 / 25.4 * 96 is 1122.5 and a little more, rounded to 1123; the height's 793.7 becomes 794.
  // At 300 per inch, 210 gives 2480.3 and so 2480.
  EXPECT_EQ(p->WidthPx, 1123);
  EXPECT_EQ(p->HeightPx, 794);
  EXPECT_EQ(p->Number, 1);
  THtPage portrait(210, 297, 2, 300);
  EXPECT_EQ(portrait.Orientation, coPortrait);
  EXPECT_EQ(portrait.WidthPx, 2480);
  // The base page answers an image request with null but throws for a metafile, naming the class
  // in the message, so callers have to handle the two differently.
  EXPECT_EQ(p->AsImage(100, 96), nullptr);
  try {
    p->AsMetaFile();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Metafile is not implemented for class THtPage");
  }
  EXPECT_THROW(p->AsMetaFileBytes(), Exception);
}

TEST(Bitmap, TheAbstractClassCannotBeCreated) {
  EXPECT_THROW(THtBitmap::StaticClass()->Create(1, 1, true), EAbstractError);
}

}  // namespace
}  // namespace ht
