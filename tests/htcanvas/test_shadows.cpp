// Box shadows of the base surface: the small-box bitmap, the cached
// template of large boxes and its nine pieces, read from the probe's log
// and from a transcript of the nested canvases that draw into bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "htcanvas/htcanvas.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

using test::ProbeColor;
using test::ProbeNum;
using test::ProbeRect;
using test::TProbeCanvas;

std::string IntRect(const TRect& R) {
  return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
         std::to_string(R.Right) + "," + std::to_string(R.Bottom) + ")";
}

// What every bitmap and nested canvas did, in order, across instances.
struct TTranscript {
  std::vector<std::string> Lines;
  int Bitmaps = 0;        // created
  // Falls back to 0 once the bitmaps created since the last Clear are freed; clearing while one is
  // alive would send it below 0 later.
  int LiveBitmaps = 0;    // not yet freed
  int NestedCanvases = 0;
  int64_t LargestBitmap = 0;  // pixels
  bool FailBlur = false;      // BlurRect raises
  void Clear() { *this = TTranscript{}; }
};
// Global because bitmaps and nested canvases are made inside DrawShadow, where a test has no
// pointer to ask them, and may be gone when it returns.
TTranscript Rec;

// Holds no pixels: it keeps its size and logs what is asked of it straight into Rec, in contrast
// to nested canvases, whose lines arrive when they are destroyed.
class TProbeBitmap : public THtBitmap {
  HT_CLASS(TProbeBitmap, THtBitmapClass)
 public:
  TProbeBitmap(int AWidth, int AHeight, bool DIB) : THtBitmap(AWidth, AHeight, DIB) {
    W = AWidth;
    H = AHeight;
    VerticalInverted = 0;
    ++Rec.Bitmaps;
    ++Rec.LiveBitmaps;
    // Widened before the multiplication, so a huge size is measured instead of overflowing int.
    Rec.LargestBitmap = std::max<int64_t>(Rec.LargestBitmap, static_cast<int64_t>(W) * H);
    Rec.Lines.push_back("Bitmap " + std::to_string(W) + "x" + std::to_string(H));
  }
  ~TProbeBitmap() override { --Rec.LiveBitmaps; }
  int GetHeight() const override { return H; }
  int GetWidth() const override { return W; }
  // An object that isn't null will do: TShadowProbe::BeginScene just looks at whether the scene
  // has a canvas to tell a nested surface from the tested one.
  TObject* GetCanvas() const override { return const_cast<TProbeBitmap*>(this); }
  void FillRect(const TRect& R, uint32_t Color) override {
    Rec.Lines.push_back("Bitmap.FillRect " + IntRect(R) + " " + ProbeColor(Color));
  }
  void DrawOnCanvas(TObject*, const TRectF&, uint8_t, bool) override {}
  // Logs and measures but leaves Rec.Bitmaps alone, which lets a test tell a resized template from
  // a new bitmap.
  void SetSize(int NewWidth, int NewHeight) override {
    W = NewWidth;
    H = NewHeight;
    Rec.LargestBitmap = std::max<int64_t>(Rec.LargestBitmap, static_cast<int64_t>(W) * H);
    Rec.Lines.push_back("Bitmap.SetSize " + std::to_string(W) + "x" + std::to_string(H));
  }
  int W, H;
};

inline auto TProbeBitmap::StaticClass() noexcept -> const THtBitmapClass* {
  static const THtBitmapClassOf<TProbeBitmap> meta(u"TProbeBitmap", THtBitmap::StaticClass());
  return &meta;
}
inline const TClass* TProbeBitmap::ClassType() const noexcept { return StaticClass(); }

class TShadowProbeClass : public test::TMeasureCanvasClass {
 public:
  using TMeasureCanvasClass::TMeasureCanvasClass;
  // This override is what makes the surface create probe bitmaps, and so what fills Rec.
  const THtBitmapClass* BitmapClass() const override { return TProbeBitmap::StaticClass(); }
};

// The probe with bitmap sources logged and the scene-level calls of nested
// canvases (those created by the surface itself) sent to the transcript.
class TShadowProbe : public TProbeCanvas {
  HT_CLASS(TShadowProbe, TShadowProbeClass)
 public:
  TShadowProbe() = default;
  // A nested canvas hands over its lines here, indented by two blanks. The bitmap has logged its
  // creation and clearing by then, so the transcript still reads in order. The tested canvas keeps
  // its log to itself.
  ~TShadowProbe() override {
    if (Nested)
      for (const std::string& l : Log) Rec.Lines.push_back("  " + l);
  }
  void BeginScene(const THtCanvasScene& S) override {
    TProbeCanvas::BeginScene(S);
    if (S.Canvas) {  // a bitmap's canvas: this one was made by DrawShadow
      Nested = true;
      ++Rec.NestedCanvases;
      Log.push_back("BeginScene " + IntRect(S.ViewPort));
    }
  }
  void EndScene() override { Log.push_back("EndScene"); }
  void SetSmoothingMode(bool Smooth) override {
    Log.push_back(std::string("Smoothing ") + (Smooth ? "on" : "off"));
  }
  void SetCompositingMode(bool ModeOver) override {
    Log.push_back(std::string("Compositing ") + (ModeOver ? "over" : "copy"));
  }
  void BlurRect(const TRectF& R, const THtPath*, float BlurRadius) override {
    // Raises before logging; by this time the bitmap and the nested canvas exist, so unwinding has
    // both to free.
    if (Rec.FailBlur) throw std::runtime_error("blur failed");
    Log.push_back("BlurRect r=" + ProbeRect(R) + " radius=" + ProbeNum(BlurRadius));
  }
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) override {
    // The matrix is logged too, because under scaling the pieces are drawn with the identity and
    // this is where it shows.
    Log.push_back("DrawBitmap " + std::to_string(B->Width()) + "x" + std::to_string(B->Height()) +
                  " r=" + ProbeRect(DestR) + " src=" + IntRect(SrcR) +
                  " opacity=" + ProbeNum(Opacity) + " m=" + test::ProbeMatrix(*CurrentMatrix()));
  }
  bool Nested = false;
};

inline auto TShadowProbe::StaticClass() noexcept -> const TShadowProbeClass* {
  static const THtCanvasClassOf<TShadowProbe, TShadowProbeClass> meta(
      u"TShadowProbe", TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TShadowProbe::ClassType() const noexcept { return StaticClass(); }

struct TShadows : ::testing::Test {
  TShadowProbe c;
  // c is already constructed when this runs. Clearing here also wipes what the destruction of the
  // previous fixture's canvas counted after that fixture's own Clear.
  TShadows() {
    Rec.Clear();
    THtCanvasScene s;
    s.Init(TRect{-1000, -1000, 2000, 2000}, nullptr);
    c.BeginScene(s);
  }
  ~TShadows() override { Rec.Clear(); }
  // Opaque black with no background set, which means the hole under the element is cut unless a
  // test changes that.
  static THtShadowProps Props(TRectF R, float Blur, float H, float V, float Radius = 0) {
    THtShadowProps p;
    p.R = R;
    p.Blur = Blur;
    p.HOffset = H;
    p.VOffset = V;
    p.MaxBorderRadius = Radius;
    p.Color = 0xFF000000;
    p.Opacity = 255;
    return p;
  }
  std::string Transcript() const {
    std::string s;
    for (const std::string& l : Rec.Lines) s += (s.empty() ? "" : "\n") + l;
    return s;
  }
};

// The bitmap is 100 + 2 x 12 = 124 wide, and the blur radius is half of Blur. The shape shifts by
// 12 - 10 = 2 and 12 - 20 = -8; the hole goes 3 and 5 further back, to -1 and -13. Compositing
// must be on copy before the hole is filled: drawn over, a colour of zero alpha would change
// nothing, while copied it clears the pixels.
TEST_F(TShadows, SmallBoxIsDrawnWholeThroughABitmap) {
  THtShadowProps p = Props(TRectF{10, 20, 110, 120}, 4, 3, 5);
  p.Opacity = 128;
  // The finished bitmap is placed at 10 + 3 - 12 = 1 and 20 + 5 - 12 = 13, with opacity 128 / 255
  // = .502.
  c.DrawShadow(nullptr, p);
  // s = 12: a 124 x 124 bitmap; the box lands at (s, s), the hole under the
  // element at (s - 3, s - 5).
  EXPECT_EQ(Transcript(),
            "Bitmap 124x124\n"
            "Bitmap.FillRect (0,0,124,124) 00000000\n"
            "  BeginScene (0,0,124,124)\n"
            "  Smoothing off\n"
            "  FillPath brush=FE000000 m=[1 0 0 1 2 -8] M 10,20 L 110,20 L 110,120 L 10,120 Z\n"
            "  BlurRect r=(0,0,124,124) radius=2\n"
            "  Compositing copy\n"
            "  FillPath brush=00FFFFFF m=[1 0 0 1 -1 -13] M 10,20 L 110,20 L 110,120 L 10,120 Z\n"
            "  EndScene");
  // Placed at the box moved by the offsets, less the spread; half opacity.
  EXPECT_EQ(c.Text(),
            "DrawBitmap 124x124 r=(1,13,125,137) src=(0,0,124,124) opacity=.502 "
            "m=[1 0 0 1 0 0]");
  // A small box leaves nothing behind: its bitmap is freed and no template is cached.
  EXPECT_EQ(Rec.LiveBitmaps, 0);
  EXPECT_EQ(c.ShadowCache(), nullptr);
}

TEST_F(TShadows, SmallBoxShapeAndHole) {
  struct TCase {
    const char* name;
    bool hasBackground;
    uint32_t background;
    float radius;
    bool path;
    // The hole is left out where an opaque background will cover it; a background colour without
    // the flag doesn't count.
    bool hole;
    const char* shape;  // start of the shape's path records
  };
  const TCase cases[] = {
      {"opaque background", true, 0xFF00FF00, 0, false, false, "M 0,0 L 50,0"},
      {"translucent background", true, 0x8000FF00, 0, false, true, "M 0,0 L 50,0"},
      {"no background flag", false, 0xFF00FF00, 0, false, true, "M 0,0 L 50,0"},
      {"rounded", false, 0, 10, false, true, "M 10,0 L 40,0 A 30,0 20,20"},
      {"border path", false, 0, 10, true, true, "M 1,1 L 49,49"},
  };
  THtCustomPath path;
  path.MoveTo(1, 1);
  path.LineTo(49, 49);
  for (const TCase& t : cases) {
    Rec.Clear();
    THtShadowProps p = Props(TRectF{0, 0, 50, 50}, 1, 0, 0, t.radius);
    p.HasBackground = t.hasBackground;
    p.BackgroundColor = t.background;
    // A border path takes the place of the box and its radius, for the shape as well as for the
    // hole.
    c.DrawShadow(t.path ? &path : nullptr, p);
    int fills = 0, smoothOn = 0;
    for (const std::string& l : Rec.Lines) {
      if (l.find("FillPath") != std::string::npos) {
        ++fills;
        EXPECT_NE(l.find(t.shape), std::string::npos) << t.name << ": " << l;
      }
      if (l == "  Smoothing on") ++smoothOn;
    }
    EXPECT_EQ(fills, t.hole ? 2 : 1) << t.name;
    // Only a rounded hole is smoothed.
    EXPECT_EQ(smoothOn, t.hole && t.radius > 0 ? 1 : 0) << t.name;
  }
}

// The corner is (58 - 10) / 2 = 24. The outer edges are 0 + 3 - 12 = -9, 0 + 5 - 12 = -7, 300 + 3
// + 12 = 315 and 300 + 5 + 12 = 317. The edge strips differ in depth because the hole is off
// centre: top 24 - 5 = 19, bottom 24 + 5 = 29, left 24 - 3 = 21, right 24 + 3 = 27.
TEST_F(TShadows, LargeBoxUsesTheNinePatchTemplate) {
  c.DrawShadow(nullptr, Props(TRectF{0, 0, 300, 300}, 4, 3, 5));
  // side = 4 x 12 + 0 + 5 + 5 = 58; the hole is moved by both offsets.
  EXPECT_EQ(Transcript(),
            "Bitmap 58x58\n"
            "Bitmap.FillRect (0,0,58,58) 00000000\n"
            "  BeginScene (0,0,58,58)\n"
            "  Smoothing off\n"
            "  FillPath brush=FE000000 m=[1 0 0 1 0 0] M 12,12 L 46,12 L 46,46 L 12,46 Z\n"
            "  BlurRect r=(0,0,58,58) radius=2\n"
            "  Compositing copy\n"
            "  FillPath brush=00FFFFFF m=[1 0 0 1 0 0] M 9,7 L 43,7 L 43,41 L 9,41 Z\n"
            "  EndScene");
  // Corners of 24 copied; edges stretched from the strip at column/row 24.
  const char* m = " opacity=1 m=[1 0 0 1 0 0]";
  EXPECT_EQ(c.Text(),
            std::string("DrawBitmap 58x58 r=(-9,-7,15,17) src=(0,0,24,24)") + m + "\n" +
                "DrawBitmap 58x58 r=(291,-7,315,17) src=(34,0,58,24)" + m + "\n" +
                "DrawBitmap 58x58 r=(-9,293,15,317) src=(0,34,24,58)" + m + "\n" +
                "DrawBitmap 58x58 r=(291,293,315,317) src=(34,34,58,58)" + m + "\n" +
                "DrawBitmap 58x58 r=(15,-7,291,12) src=(24,0,25,19)" + m + "\n" +
                "DrawBitmap 58x58 r=(15,288,291,317) src=(24,29,25,58)" + m + "\n" +
                "DrawBitmap 58x58 r=(-9,17,12,293) src=(0,24,21,25)" + m + "\n" +
                "DrawBitmap 58x58 r=(288,17,315,293) src=(31,24,58,25)" + m);
  ASSERT_NE(c.ShadowCache(), nullptr);
  EXPECT_EQ(c.ShadowCache()->B->Width(), 58);
}

// The canvas keeps one template and reuses it while the values that shape it are unchanged. Box
// size isn't among them, since stretching the edge strips takes care of it.
TEST_F(TShadows, TemplateIsRenderedOncePerStyle) {
  THtShadowProps p = Props(TRectF{0, 0, 300, 300}, 4, 3, 5);
  c.DrawShadow(nullptr, p);
  EXPECT_EQ(Rec.NestedCanvases, 1);
  c.DrawShadow(nullptr, p);  // the same shadow again
  p.R = TRectF{50, 50, 650, 450};
  c.DrawShadow(nullptr, p);  // another box size
  p.Opacity = 128;
  c.DrawShadow(nullptr, p);  // another opacity: large shadows ignore it
  EXPECT_EQ(Rec.NestedCanvases, 1);
  EXPECT_EQ(Rec.Bitmaps, 1);
  for (const std::string& l : c.Log) EXPECT_NE(l.find(" opacity=1 "), std::string::npos) << l;

  struct TChange {
    const char* name;
    void (*apply)(THtShadowProps&);
  };
  const TChange changes[] = {
      {"colour", [](THtShadowProps& q) { q.Color = 0xFF0000FF; }},
      {"blur", [](THtShadowProps& q) { q.Blur = 5; }},
      {"offset", [](THtShadowProps& q) { q.HOffset = 4; }},
      {"radius", [](THtShadowProps& q) { q.MaxBorderRadius = 6; }},
      // The hole depends on the background flag, so it is part of the key.
      {"background", [](THtShadowProps& q) { q.HasBackground = true; }},
  };
  // An HOffset of 4 leaves the side at 58, as the VOffset of 5 is larger, so comparing template
  // sizes alone would miss that change.
  for (const TChange& ch : changes) {
    THtShadowProps q = Props(TRectF{0, 0, 300, 300}, 4, 3, 5);
    c.DrawShadow(nullptr, q);  // back to the first style
    // Taken after the return to the first style, which itself renders again when the previous
    // change had replaced the template.
    const int before = Rec.NestedCanvases;
    ch.apply(q);
    c.DrawShadow(nullptr, q);
    EXPECT_EQ(Rec.NestedCanvases, before + 1) << ch.name;
  }
  // A bigger template resizes the one bitmap.
  EXPECT_EQ(Rec.Bitmaps, 1);
  EXPECT_NE(Transcript().find("Bitmap.SetSize"), std::string::npos);
}

TEST_F(TShadows, AreaThreshold) {
  struct TCase {
    TRectF r;
    bool cached;
  };
  const TCase cases[] = {
      {{0, 0, 200, 200}, true},   // exactly 40000
      {{0, 0, 200, 199}, false},
      {{0, 0, 400, 100}, true},
      // Large but too thin for two corners: drawn whole.
      {{0, 0, 40000, 1}, false},
  };
  for (const TCase& t : cases) {
    // A canvas of its own, because a template cached by one case would answer for the next.
    TShadowProbe fresh;
    Rec.Clear();
    fresh.DrawShadow(nullptr, Props(t.r, 4, 0, 0));
    EXPECT_EQ(fresh.ShadowCache() != nullptr, t.cached) << ProbeRect(t.r);
  }
}

TEST_F(TShadows, PiecesGoToDevicePixelsUnderScaling) {
  c.TranslateTransform(0.25f, 0);
  c.ScaleTransform(2, 2);
  c.DrawShadow(nullptr, Props(TRectF{0, 0, 300, 300}, 4, 3, 5));
  // Left is -9 x 2 + .25 = -17.75, rounded to -18, and a corner of 48 ends at 30. The right side
  // is 315 x 2 + .25, rounded to 630, so the top edge stops at 630 - 48 = 582; it is 19 x 2 = 38
  // high.
  ASSERT_EQ(c.Log.size(), 8u);
  // Corners of Round(24 x 2) device pixels at SR mapped and rounded; the
  // pieces are drawn under the identity matrix, which is then restored.
  EXPECT_EQ(c.Log[0],
            "DrawBitmap 58x58 r=(-18,-14,30,34) src=(0,0,24,24) opacity=1 m=[1 0 0 1 0 0]");
  EXPECT_EQ(c.Log[4],
            "DrawBitmap 58x58 r=(30,-14,582,24) src=(24,0,25,19) opacity=1 m=[1 0 0 1 0 0]");
  // The caller's matrix is back, and no saved state is left on the stack.
  EXPECT_EQ(test::ProbeMatrix(*c.CurrentMatrix()), "[2 0 0 2 .25 0]");
  EXPECT_EQ(c.StateStackIndex(), -1);

  // Under a rotation the pieces stay in current coordinates.
  c.Log.clear();
  c.MatrixTransform(THtMatrixData(), false);
  c.RotateTransform(90);
  c.DrawShadow(nullptr, Props(TRectF{0, 0, 300, 300}, 4, 3, 5));
  ASSERT_FALSE(c.Log.empty());
  // Searching backwards from position 0 tests for a prefix, which leaves the matrix's last two
  // numbers open.
  EXPECT_EQ(c.Log[0].rfind("DrawBitmap 58x58 r=(-9,-7,15,17) src=(0,0,24,24) opacity=1 m=[0 1 -1 0", 0),
            0u)
      << c.Log[0];
}

TEST_F(TShadows, PiecesOutsideTheDirtyAreaAreSkipped) {
  THtCanvasScene s;
  // The other five of the eight pieces start at 288 or later in X or Y, beyond the 100 of this
  // scene.
  s.Init(TRect{0, 0, 100, 100}, nullptr);
  c.BeginScene(s);
  c.DrawShadow(nullptr, Props(TRectF{0, 0, 300, 300}, 4, 3, 5));
  // Only the top-left corner and the starts of the top and left edges.
  ASSERT_EQ(c.Log.size(), 3u);
  EXPECT_NE(c.Log[0].find("src=(0,0,24,24)"), std::string::npos);
  EXPECT_NE(c.Log[1].find("src=(24,0,25,19)"), std::string::npos);
  EXPECT_NE(c.Log[2].find("src=(0,24,21,25)"), std::string::npos);
}

TEST(ShadowGeometry, NinePatchPiecesNeverGoNegativeOrOutside) {
  // Offsets far beyond the blur: some pieces vanish, the rest are clipped
  // to the template.
  struct TCase {
    int blur, h, v;
  };
  for (const TCase& t : {TCase{4, 50, 60}, TCase{4, -70, 0}, TCase{0, 3, 0}, TCase{0, 0, 0},
                         TCase{1, 1000, -1000}}) {
    THtShadowProps p;
    p.R = TRectF{0, 0, 500, 500};
    p.Blur = static_cast<float>(t.blur);
    p.HOffset = static_cast<float>(t.h);
    p.VOffset = static_cast<float>(t.v);
    const int side = ShadowTemplateSide(p);
    // A strip of 10 stays between two corners; a side under 10 would give a negative corner, so it
    // is held at 0.
    const int c = std::max(0, ShadowRound((side - 10) / 2.0));
    const TRectF sr = ShadowRect(p);
    const TRect d{ShadowRound(sr.Left), ShadowRound(sr.Top), ShadowRound(sr.Right),
                  ShadowRound(sr.Bottom)};
    THtShadowPiece pieces[8];
    const int n = ShadowNinePatch(d, side, c, c, t.h, t.v, t.h, t.v, pieces);
    for (int i = 0; i < n; ++i) {
      const THtShadowPiece& q = pieces[i];
      EXPECT_GT(q.Dest.Width(), 0) << i;
      EXPECT_GT(q.Dest.Height(), 0) << i;
      EXPECT_GE(q.Src.Left, 0);
      EXPECT_GE(q.Src.Top, 0);
      EXPECT_LE(q.Src.Right, side);
      EXPECT_LE(q.Src.Bottom, side);
      EXPECT_LT(q.Src.Left, q.Src.Right);
      EXPECT_LT(q.Src.Top, q.Src.Bottom);
    }
  }
  // A sharp shadow moved 3 to the right shows as a 3-pixel strip there.
  THtShadowProps p;
  p.R = TRectF{0, 0, 500, 500};
  p.HOffset = 3;
  const int side = ShadowTemplateSide(p);
  EXPECT_EQ(side, 8);
  THtShadowPiece pieces[8];
  const int n = ShadowNinePatch(TRect{3, 0, 503, 500}, side, 0, 0, 3, 0, 3, 0, pieces);
  // With corners of 0 the depths are 0 - 3 on the left, 0 + 3 on the right and 0 at top and
  // bottom, so the right edge alone survives, taken from the template's last three columns, 5 to
  // 8.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ProbeRect(pieces[0].Dest), "(500,0,503,500)");
  EXPECT_EQ(IntRect(pieces[0].Src), "(5,0,8,1)");
}

// Whatever the numbers, a bitmap may not exceed kMaxShadowPixels, and no NaN or infinity may reach
// the canvas. A strange blur, offset or radius still gives a shadow, whereas a box that is empty,
// inverted or not finite gives none.
TEST_F(TShadows, ExtremeValuesStayBounded) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  struct TCase {
    const char* name;
    TRectF r;
    float blur, h, v, radius;
    // False also for boxes whose shadow would need too large a bitmap: 1e7 x 2 is too thin for the
    // template, and drawn whole it would take about 10000024 x 26 pixels.
    bool drawn;
  };
  const TCase cases[] = {
      {"huge blur, small box", {0, 0, 50, 50}, 1e9f, 0, 0, 0, true},
      {"huge blur, large box", {0, 0, 500, 500}, 1e9f, 0, 0, 0, true},
      {"huge radius", {0, 0, 3000, 3000}, 4, 0, 0, 1e9f, true},
      {"huge offsets", {0, 0, 500, 500}, 4, 1e9f, -1e9f, 0, true},
      {"thin and huge", {0, 0, 1e9f, 0.5f}, 4, 0, 0, 0, false},
      {"long and thin", {0, 0, 1e7f, 2}, 4, 0, 0, 0, false},
      {"NaN blur", {0, 0, 50, 50}, nan, 0, 0, 0, true},
      {"negative blur", {0, 0, 50, 50}, -4, 0, 0, -3, true},
      {"NaN offsets", {0, 0, 500, 500}, 4, nan, inf, nan, true},
      {"inverted box", {50, 50, 0, 0}, 4, 0, 0, 0, false},
      {"empty box", {0, 0, 0, 50}, 4, 0, 0, 0, false},
      {"NaN box", {nan, 0, 50, 50}, 4, 0, 0, 0, false},
      {"infinite box", {0, 0, inf, 50}, 4, 0, 0, 0, false},
  };
  for (const TCase& t : cases) {
    TShadowProbe fresh;
    THtCanvasScene s;
    s.Init(TRect{-100000, -100000, 100000, 100000}, nullptr);
    fresh.BeginScene(s);
    Rec.Clear();
    fresh.DrawShadow(nullptr, Props(t.r, t.blur, t.h, t.v, t.radius));
    EXPECT_LE(Rec.LargestBitmap, kMaxShadowPixels) << t.name;
    // The one bitmap that may outlive the call is the cached template.
    EXPECT_EQ(Rec.LiveBitmaps, fresh.ShadowCache() ? 1 : 0) << t.name;
    EXPECT_EQ(!fresh.Log.empty(), t.drawn) << t.name;
    for (const std::string& l : Rec.Lines) {
      // Blurs are capped.
      const size_t at = l.find("radius=");
      if (at != std::string::npos) {
        // The radius handed to BlurRect is half of Blur, so half the cap applies; the 7 skips the
        // word itself.
        EXPECT_LE(std::stof(l.substr(at + 7)), kMaxShadowBlur / 2) << t.name;
      }
    }
    for (const std::string& l : fresh.Log)
      for (const char* bad : {"nan", "NaN", "NAN", "inf", "Inf", "INF"})
        EXPECT_EQ(l.find(bad), std::string::npos) << l;
  }
}

TEST_F(TShadows, FailedRenderingFreesEverythingAndIsRedone) {
  Rec.FailBlur = true;
  EXPECT_THROW(c.DrawShadow(nullptr, Props(TRectF{0, 0, 50, 50}, 4, 0, 0)), std::runtime_error);
  EXPECT_EQ(Rec.LiveBitmaps, 0);
  THtShadowProps large = Props(TRectF{0, 0, 300, 300}, 4, 3, 5);
  EXPECT_THROW(c.DrawShadow(nullptr, large), std::runtime_error);
  // No piece was drawn: the template has to be finished before the first one goes out.
  EXPECT_TRUE(c.Log.empty());
  Rec.FailBlur = false;
  // The failed attempts counted their nested canvases as well, so the comparison needs a new
  // starting value.
  const int before = Rec.NestedCanvases;
  c.DrawShadow(nullptr, large);
  EXPECT_EQ(Rec.NestedCanvases, before + 1);  // the broken template is not reused
  EXPECT_EQ(c.Log.size(), 8u);
}

}  // namespace
}  // namespace ht
