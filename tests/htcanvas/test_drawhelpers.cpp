// The drawing helpers of the base surface, read from the probe's log:
// path-built shapes, the rounded outline, form-control glyphs, wavy lines,
// text shadows, tiled images and CSS background images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "htcanvas/htcanvas.h"
#include "htmlcss/background.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

using test::ProbeColor;
using test::ProbeNum;
using test::TProbeCanvas;

// The probe with the stops of gradient brushes added to each fill, and a
// count of image draws for the tiling bounds.
class TGradientProbe : public TProbeCanvas {
 public:
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    TProbeCanvas::FillPath(Brush, Path);
    if (Brush && Brush->Kind == hbGradient) {
      std::string s = "stops";
      for (size_t i = 0; i < Brush->GradientColors.size(); ++i)
        s += " " + ProbeNum(Brush->GradientPositions[i]) + ":" +
             ProbeColor(Brush->GradientColors[i]);
      Log.push_back(s);
    }
  }
};

class TCountingProbe : public TProbeCanvas {
 public:
  void DrawImage(THtImage*, const TRectF&, float) override { ++Images; }
  int64_t Images = 0;
};

struct TDrawHelpers : ::testing::Test {
  TProbeCanvas c;
  std::unique_ptr<THtPen> pen{c.PenClass()->Create(0xFF000000, 1)};
  std::unique_ptr<THtBrush> brush{c.BrushClass()->Create(0xFF00FF00)};
};

TEST_F(TDrawHelpers, PathPrimitives) {
  struct TCase {
    const char* name;
    std::function<void()> draw;
    const char* expected;
  };
  const TCase cases[] = {
      {"line", [&] { c.DrawLine(pen.get(), 1, 2, 3, 4); },
       "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 1,2 L 3,4"},
      {"arc", [&] { c.DrawArc(pen.get(), 1, 2, 30, 40, 45, 90); },
       "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] A 1,2 30,40 45,90"},
      // The filled ellipse sweeps a little short of a full turn.
      {"fill ellipse", [&] { c.FillEllipse(brush.get(), 1, 2, 30, 40); },
       "FillPath brush=FF00FF00 m=[1 0 0 1 0 0] A 1,2 30,40 0,359.9 Z"},
      {"ellipse", [&] { c.DrawEllipse(pen.get(), 1, 2, 30, 40); },
       "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] A 1,2 30,40 0,360 Z"},
      {"rectangle", [&] { c.DrawRectangle(pen.get(), 1, 2, 3, 4); },
       "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 1,2 L 4,2 L 4,6 L 1,6 Z"},
      {"round rect", [&] { c.FillRoundRect(brush.get(), TRectF{0, 0, 40, 20}, 5, 0); },
       "FillPath brush=FF00FF00 m=[1 0 0 1 0 0] M 5,0 L 35,0 A 30,0 10,0 270,90 L 40,20 "
       "A 30,20 10,0 360,90 L 5,20 A 0,20 10,0 90,90 L 0,0 A 0,0 10,0 180,90"},
  };
  for (const TCase& t : cases) {
    c.Log.clear();
    t.draw();
    ASSERT_EQ(c.Log.size(), 1u) << t.name;
    EXPECT_EQ(c.Log[0], t.expected) << t.name;
  }
}

TEST_F(TDrawHelpers, RoundRectWithoutRadiiIsARectangle) {
  for (const TRectF& r : {TRectF{1, 2, 11, 22}, TRectF{-5, -5, 0, 0}, TRectF{0, 0, 0, 0}}) {
    c.Log.clear();
    c.FillRectangle(brush.get(), r);
    const std::string rect = c.Text();
    c.Log.clear();
    c.FillRoundRect(brush.get(), r, 0, 0);
    EXPECT_EQ(c.Text(), rect);
  }
}

TEST_F(TDrawHelpers, RoundRectOutlineStaysInsideTheBox) {
  pen->SetWidth(2);
  // Inset box (1,1)-(99,49); arcs of 20 x 20 sweeping 94 degrees.
  c.RoundRect(pen.get(), TRectF{0, 0, 100, 50}, 10, 10);
  EXPECT_EQ(c.Text(),
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 0,0 20,20 178,94\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] M 11,1 L 89,1\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 78,0 20,20 268,94\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] M 99,11 L 99,39\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 78,28 20,20 358,94\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] M 89,49 L 11,49\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 0,28 20,20 88,94\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] M 1,11 L 1,39");
  // A horizontal radius spanning the inset width strokes one ellipse over
  // the whole box, for any vertical radius that is not negative.
  for (float ry : {0.0f, 3.0f, 100.0f}) {
    c.Log.clear();
    c.RoundRect(pen.get(), TRectF{0, 0, 100, 50}, 49, ry);
    EXPECT_EQ(c.Text(), "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] A 0,0 100,50 0,360 Z") << ry;
  }
  c.Log.clear();
  c.RoundRect(pen.get(), TRectF{0, 0, 100, 50}, 49, -1);
  EXPECT_EQ(c.Log.size(), 8u);
}

// A path class that counts the paths made, and a probe surface of it that
// can stroke a path through the helpers (as a surface without native paths
// does) or raise from DrawPath.
class TCountedPath : public THtCustomPath {
  HT_CLASS(TCountedPath, THtPathClass)
 public:
  explicit TCountedPath(bool AForClip) : THtCustomPath(AForClip) { ++Made; }
  static inline int Made = 0;
};
inline auto TCountedPath::StaticClass() noexcept -> const THtPathClass* {
  static const THtPathClassOf<TCountedPath> meta(u"TCountedPath", THtCustomPath::StaticClass());
  return &meta;
}
inline const TClass* TCountedPath::ClassType() const noexcept { return StaticClass(); }

class TCountedCanvasClass : public test::TProbeCanvasClass {
 public:
  using test::TProbeCanvasClass::TProbeCanvasClass;
  const THtPathClass* PathClass() const override { return TCountedPath::StaticClass(); }
};

class TCountedCanvas : public TProbeCanvas {
  HT_CLASS(TCountedCanvas, TCountedCanvasClass)
 public:
  void DrawPath(THtPen* Pen, const THtPath* Path) override {
    if (Raise) throw Exception(u"stroke failed");
    TProbeCanvas::DrawPath(Pen, Path);
    if (ThroughHelpers && !FInside) {
      FInside = true;
      Path->CustomPath()->DrawPath(this, Pen);
      FInside = false;
    }
  }
  bool Raise = false, ThroughHelpers = false;

 private:
  bool FInside = false;
};
inline auto TCountedCanvas::StaticClass() noexcept -> const TCountedCanvasClass* {
  static const THtCanvasClassOf<TCountedCanvas, TCountedCanvasClass> meta(u"TCountedCanvas",
                                                                          TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TCountedCanvas::ClassType() const noexcept { return StaticClass(); }

// The helpers build their shapes in one path the surface keeps: drawing
// many shapes makes one path, not one per shape. A helper reached while
// that path is being stroked gets a path of its own and leaves the
// stroked one whole; a stroke that raises does not keep the path lent.
TEST(DrawHelpers, ShapesShareOneKeptPath) {
  TCountedCanvas c;
  std::unique_ptr<THtPen> pen(c.PenClass()->Create(0xFF000000, 1));
  std::unique_ptr<THtBrush> brush(c.BrushClass()->Create(0xFF00FF00));
  TCountedPath::Made = 0;
  for (int i = 0; i < 50; ++i) {
    c.DrawLine(pen.get(), 0, 0, static_cast<float>(i), 1);
    c.DrawRectangle(pen.get(), 0, 0, 5, static_cast<float>(i));
    c.FillRectangle(brush.get(), 1, 1, 2, 2);
    c.DrawEllipse(pen.get(), 0, 0, 4, 4);
    c.FillEllipse(brush.get(), 0, 0, 4, 4);
    c.DrawArc(pen.get(), 0, 0, 4, 4, 0, 90);
    c.FillRoundRect(brush.get(), TRectF{0, 0, 40, 20}, 5, 5);
    c.RoundRect(pen.get(), TRectF{0, 0, 100, 50}, 10, 10);
  }
  EXPECT_EQ(TCountedPath::Made, 1);
  EXPECT_EQ(c.Log.size(), 50u * 15);  // 7 shapes, and 8 strokes a round rectangle
  // The last round rectangle's last arc and line: nothing left over from
  // the shapes before them.
  EXPECT_EQ(c.Log[c.Log.size() - 2], "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] A 0,29 20,20 89,92");

  // Stroked through the helpers: the rectangle, then each of its lines
  // (the close draws nothing there) as a path of its own; the
  // rectangle's path stays whole meanwhile.
  c.Log.clear();
  c.ThroughHelpers = true;
  c.DrawRectangle(pen.get(), 1, 2, 3, 4);
  c.ThroughHelpers = false;
  EXPECT_EQ(c.Text(),
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 1,2 L 4,2 L 4,6 L 1,6 Z\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 1,2 L 4,2\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 4,2 L 4,6\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 4,6 L 1,6");
  EXPECT_GT(TCountedPath::Made, 1);

  c.Raise = true;
  EXPECT_THROW(c.DrawLine(pen.get(), 0, 0, 1, 1), Exception);
  c.Raise = false;
  const int made = TCountedPath::Made;
  c.Log.clear();
  c.DrawLine(pen.get(), 7, 8, 9, 10);
  EXPECT_EQ(c.Text(), "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 7,8 L 9,10");
  EXPECT_EQ(TCountedPath::Made, made);
}

TEST(DrawHelpers, FormControlGlyphs) {
  TGradientProbe c;
  const TRectF r{10, 20, 26, 36};
  c.DrawCheck(r, 96, false, true, true, false);  // hover: dark blue frame, no tick
  c.DrawCheck(r, 96, true, false, true, true);   // disabled wins over hover
  c.DrawRadio(r, 96, true, false, false, true);
  c.DrawRadio(r, 96, false, false, true, false);
  EXPECT_EQ(c.Text(),
            "DrawPath pen=FF000050/1 m=[1 0 0 1 0 0] M 11,21 L 25,21 L 25,35 L 11,35 Z\n"
            "DrawPath pen=FFAAAAAA/1 m=[1 0 0 1 0 0] M 11,21 L 25,21 L 25,35 L 11,35 Z\n"
            "DrawPath pen=FFAAAAAA/2 m=[1 0 0 1 0 0] M 14,28 L 16,31\n"
            "DrawPath pen=FFAAAAAA/2 m=[1 0 0 1 0 0] M 16,31 L 21,23\n"
            "DrawPath pen=FFAAAAAA/1 m=[1 0 0 1 0 0] A 10,20 13,13 0,360 Z\n"
            "FillPath brush=FF000000 m=[1 0 0 1 0 0] A 13,23 7,7 0,359.9 Z\n"
            "DrawPath pen=FF000050/1 m=[1 0 0 1 0 0] A 10,20 13,13 0,360 Z");

  // Buttons: a two-tone face (two stops at 0.5) and a rounded frame.
  struct TCase {
    bool active, hover;
    const char* stops;
    const char* frame;
  };
  const TCase cases[] = {
      {true, true, "stops 0:FFE3F9FF .5:FFE3F9FF .5:FFA5D0E5 1:FFA5D0E5", "FF505090"},
      {false, true, "stops 0:FFE3F9FF .5:FFE3F9FF .5:FFBADFF0 1:FFBADFF0", "FF909090"},
      {false, false, "stops 0:FFEEEEEE .5:FFEEEEEE .5:FFDDDDDD 1:FFDDDDDD", "FF909090"},
  };
  for (const TCase& t : cases) {
    c.Log.clear();
    c.DrawButton(TRectF{0, 0, 80, 24}, 96, true, t.active, t.hover, true);
    ASSERT_EQ(c.Log.size(), 10u);  // fill, its stops, four arcs and four lines
    EXPECT_EQ(c.Log[1], t.stops);
    EXPECT_EQ(c.Log[2].rfind(std::string("DrawPath pen=") + t.frame + "/1", 0), 0u) << c.Log[2];
  }
}

TEST_F(TDrawHelpers, WavyLine) {
  c.DrawWavyLine(0, 10, 10, 99, pen.get());  // y2 plays no part
  c.DrawWavyLine(0, 10, 6, 10, pen.get());
  c.DrawWavyLine(5, 10, 5, 10, pen.get());
  c.DrawWavyLine(5, 10, -5, 10, pen.get());
  EXPECT_EQ(c.Text(),
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 0,11 L 3,9 L 6,11 L 9,9\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 0,11 L 3,9\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 5,11\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 5,11");
  // A line that ends short of a step stops at its end.
  c.Log.clear();
  c.DrawWavyLine(0, 0, 4, 0, pen.get());
  EXPECT_EQ(c.Text(), "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 0,1 L 3,-1");
  c.Log.clear();
  c.DrawWavyLine(0, 0, 2, 0, pen.get());
  EXPECT_EQ(c.Text(), "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 0,1 L 2,-1");
}

TEST_F(TDrawHelpers, WavyLineOfExtremeLengthIsBounded) {
  const float inf = std::numeric_limits<float>::infinity();
  c.DrawWavyLine(-inf, 0, 10, 0, pen.get());
  c.DrawWavyLine(0, 0, std::nanf(""), 0, pen.get());
  ASSERT_EQ(c.Log.size(), 2u);
  EXPECT_EQ(c.Log[1], "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 0,1");
  // A finite but absurd length stops after a bounded number of zigzags.
  c.DrawWavyLine(0, 0, 1e12f, 0, pen.get());
  ASSERT_EQ(c.Log.size(), 3u);
  size_t points = 0;
  for (size_t at = c.Log[2].find(" L "); at != std::string::npos; at = c.Log[2].find(" L ", at + 1))
    ++points;
  EXPECT_EQ(points, 2u * 65536);
}

TEST_F(TDrawHelpers, TextShadowDrawsShadowThenText) {
  std::unique_ptr<THtFont> font(c.FontClass()->Create(nullptr, u"Serif", 10, THtFontStyles{}));
  THtTextStyle ts;
  ts.Color = 0xFF112233;
  c.DrawTextShadow(u"Hi", TRectF{10, 20, 40, 30}, ts, font.get(), 2, -3, 5, 0x80FF0000);
  EXPECT_EQ(c.Text(),
            "DrawString \"Hi\" at=(12,17) font=Serif/10 color=80FF0000 opacity=0 m=[1 0 0 1 0 0]\n"
            "DrawString \"Hi\" at=(10,20) font=Serif/10 color=FF112233 opacity=0 m=[1 0 0 1 0 0]");
  EXPECT_EQ(ts.Color, 0xFF112233u);
}

TEST_F(TDrawHelpers, TiledImagePhase) {
  struct TCase {
    TPointF origin;
    bool rx, ry;
    std::vector<std::string> rects;
  };
  const TRectF box{100, 200, 130, 220};
  const TCase cases[] = {
      // The first column starts 15 units left of the box for an origin of -5,
      // and the tiles still reach past the box's right edge.
      {{-5, 0}, true, false, {"(85,200,105,220)", "(105,200,125,220)", "(125,200,145,220)"}},
      {{5, 0}, true, false, {"(95,200,115,220)", "(115,200,135,220)"}},
      // A phase of a whole tile is no phase; -25 is -5 again.
      {{40, -25}, true, true,
       {"(100,185,120,205)", "(120,185,140,205)", "(100,205,120,225)", "(120,205,140,225)"}},
      {{-5, 3}, false, false, {"(85,197,105,217)"}},
  };
  for (const TCase& t : cases) {
    c.Log.clear();
    c.DrawTiledImage(nullptr, 20, 20, box, t.origin, t.rx, t.ry, 0.5f, 4);
    ASSERT_EQ(c.Log.size(), t.rects.size());
    for (size_t i = 0; i < t.rects.size(); ++i)
      EXPECT_EQ(c.Log[i], "DrawImage r=" + t.rects[i] + " opacity=.5 m=[1 0 0 1 0 0]");
  }
}

TEST(DrawHelpers, TiledImageBadSizesAndBounds) {
  TCountingProbe c;
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const TRectF box{0, 0, 100, 100};
  for (auto [w, h] : {std::pair{0.0f, 10.0f}, {10.0f, 0.0f}, {-10.0f, 10.0f}, {nan, 10.0f},
                      {10.0f, inf}}) {
    c.DrawTiledImage(nullptr, w, h, box, TPointF{}, true, true, 1, 0);
  }
  EXPECT_EQ(c.Images, 0);
  // An empty or inverted box needs no tiles on a repeating axis.
  c.DrawTiledImage(nullptr, 10, 10, TRectF{0, 0, -50, 100}, TPointF{}, true, true, 1, 0);
  EXPECT_EQ(c.Images, 0);
  // Tiny tiles over a huge box: the count is bounded, not the box.
  c.DrawTiledImage(nullptr, 0.001f, 0.001f, TRectF{0, 0, 1e9f, 1e9f}, TPointF{}, true, true, 1, 0);
  EXPECT_EQ(c.Images, kMaxImageTiles);
  // A non-finite origin still tiles from the box corner.
  TProbeCanvas p;
  p.DrawTiledImage(nullptr, 10, 10, TRectF{0, 0, 10, 10}, TPointF{nan, inf}, true, true, 1, 0);
  EXPECT_EQ(p.Text(), "DrawImage r=(0,0,10,10) opacity=1 m=[1 0 0 1 0 0]");
}

// --- CSS background images ------------------------------------------------------

TMeasure Px(float V) {
  TMeasure m;
  m.FValue = V;
  m.FMUnit = muPX;
  m.Flags.Include(mfNotAuto);
  return m;
}

TMeasure Keyword(TMeasureFlag F) {
  TMeasure m;
  m.Flags.Include(mfNotAuto);
  m.Flags.Include(F);
  return m;
}

struct TFillImage : ::testing::Test {
  TProbeCanvas c;
  THtImage img;
  TElementBackground bg;
  TFillImage() {
    img.Width = 100;
    img.Height = 50;
  }
  std::string Fill(const TRectF& R, float DX = 0, float DY = 0) {
    c.Log.clear();
    c.FillImage(R, &img, DX, DY, &bg, 1, 0);
    std::string s;
    for (const std::string& l : c.Log) {
      // Keep only the rectangle of each image draw.
      const size_t a = l.find("r=") + 2, b = l.find(" opacity");
      s += (s.empty() ? "" : " ") + l.substr(a, b - a);
    }
    return s;
  }
};

TEST_F(TFillImage, ContainAndCoverKeepTheAspectRatio) {
  struct TCase {
    TBackgroundSize kind;
    TRectF box;
    const char* drawn;
  };
  const TCase cases[] = {
      {bsContain, {0, 0, 200, 200}, "(0,0,200,100)"},
      {bsCover, {0, 0, 200, 200}, "(0,0,400,200)"},
      {bsContain, {10, 10, 410, 110}, "(10,10,210,110)"},  // box wider than the image
      {bsCover, {10, 10, 410, 110}, "(10,10,410,210)"},
  };
  for (const TCase& t : cases) {
    bg.SizeKind = t.kind;
    EXPECT_EQ(Fill(t.box), t.drawn) << StringToUTF8(EnumName(t.kind));
  }
  // Centred on both axes inside the box; the origin delta plays no part.
  bg.SizeKind = bsContain;
  bg.PositionX = Keyword(mfCenter);
  bg.PositionY = Keyword(mfCenter);
  EXPECT_EQ(Fill(TRectF{0, 0, 200, 200}, 7, 9), "(0,50,200,150)");
}

TEST_F(TFillImage, NothingForAnImageWithoutSize) {
  for (auto [w, h] : {std::pair{0, 50}, {100, 0}, {-1, 50}}) {
    img.Width = w;
    img.Height = h;
    EXPECT_EQ(Fill(TRectF{0, 0, 200, 200}), "");
  }
  img.Width = 100;
  img.Height = 50;
  bg.SizeWidth = Px(0);
  EXPECT_EQ(Fill(TRectF{0, 0, 200, 200}), "");
  c.FillImage(TRectF{0, 0, 10, 10}, nullptr, 0, 0, &bg, 1, 0);
  EXPECT_TRUE(c.Log.empty());
}

TEST_F(TFillImage, NoRepeatPlacement) {
  bg.Repeat = brNoRepeat;
  struct TCase {
    TMeasure x, y;
    float dx, dy;
    const char* drawn;
  };
  const TCase cases[] = {
      {TMeasure{}, TMeasure{}, 0, 0, "(10,20,110,70)"},
      {Keyword(mfCenter), Keyword(mfCenter), 0, 0, "(60,95,160,145)"},
      {Keyword(mfRight), Keyword(mfBottom), 0, 0, "(110,170,210,220)"},
      {Keyword(mfLeft), Keyword(mfTop), 0, 0, "(10,20,110,70)"},
      {Px(7), Px(-3), 0, 0, "(17,17,117,67)"},
      // The origin delta (a fixed background while scrolling) moves the
      // image back on both axes.
      {Px(7), Px(-3), 5, 6, "(12,11,112,61)"},
  };
  for (const TCase& t : cases) {
    bg.PositionX = t.x;
    bg.PositionY = t.y;
    EXPECT_EQ(Fill(TRectF{10, 20, 210, 220}, t.dx, t.dy), t.drawn);
  }
}

TEST_F(TFillImage, TilesStartAtThePosition) {
  const TRectF box{10, 20, 160, 70};  // 150 x 50: two or three columns, one or two rows
  struct TCase {
    TBackgroundRepeat repeat;
    TMeasure x, y;
    const char* drawn;
  };
  const TCase cases[] = {
      {brRepeat, TMeasure{}, TMeasure{}, "(10,20,110,70) (110,20,210,70)"},
      // Right-aligned: a tile ends at the box's right edge, the grid still
      // covers the box from its left edge.
      {brRepeat, Keyword(mfRight), TMeasure{}, "(-40,20,60,70) (60,20,160,70)"},
      {brRepeat, Keyword(mfCenter), TMeasure{}, "(-65,20,35,70) (35,20,135,70) (135,20,235,70)"},
      {brRepeatX, Px(30), Px(10), "(-60,30,40,80) (40,30,140,80) (140,30,240,80)"},
      // Repeating vertically only: the box moves right; a position of a
      // whole tile is no phase.
      {brRepeatY, Px(30), Px(50), "(40,20,140,70)"},
      {brRepeatY, Px(30), Px(10), "(40,-20,140,30) (40,30,140,80)"},
  };
  for (const TCase& t : cases) {
    bg.Repeat = t.repeat;
    bg.PositionX = t.x;
    bg.PositionY = t.y;
    EXPECT_EQ(Fill(box), t.drawn) << StringToUTF8(EnumName(t.repeat));
  }
}

TEST_F(TFillImage, SizeLengthsAndDefaults) {
  bg.Repeat = brNoRepeat;
  bg.SizeKind = bsSize;
  bg.SizeWidth = Px(30.6f);  // whole pixels; the height keeps the image's
  EXPECT_EQ(Fill(TRectF{0, 0, 100, 100}), "(0,0,31,50)");
  bg.SizeHeight = Px(12);
  EXPECT_EQ(Fill(TRectF{0, 0, 100, 100}), "(0,0,31,12)");
  // Without a background record: the image's size, tiled from the corner.
  c.Log.clear();
  c.FillImage(TRectF{0, 0, 150, 40}, &img, 0, 0, nullptr, 1, 0);
  EXPECT_EQ(c.Text(),
            "DrawImage r=(0,0,100,50) opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawImage r=(100,0,200,50) opacity=1 m=[1 0 0 1 0 0]");
}

TEST_F(TFillImage, ExtremeLengthsStayBounded) {
  bg.SizeKind = bsSize;
  bg.SizeWidth = Px(1e30f);
  bg.SizeHeight = Px(1e-30f);  // rounds to 0: nothing
  EXPECT_EQ(Fill(TRectF{0, 0, 100, 100}), "");
  bg.SizeWidth = Px(1);
  bg.SizeHeight = Px(1);
  TCountingProbe counter;
  counter.FillImage(TRectF{0, 0, 1e8f, 1e8f}, &img, 0, 0, &bg, 1, 0);
  EXPECT_EQ(counter.Images, kMaxImageTiles);
  bg.SizeKind = bsCover;
  EXPECT_EQ(Fill(TRectF{0, 0, 0, 0}), "");
}

}  // namespace
}  // namespace ht
