/*
 * Drives the canvas base behaviour through probe and measuring canvases instead of a real drawing
 * surface. The probe turns each DrawPath, FillPath, DrawImage or DrawString that reaches it into
 * one text line holding the colour, the matrix in force and the local coordinates, so a test runs
 * some helpers and compares Text() or Log with the expected lines. Tests that depend on a
 * viewport, scrolling or dirty rectangles build a scene first and hand it to BeginScene, which
 * also resets the transform state. The font list provider is global rather than part of a canvas,
 * so the test that installs one also removes it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "htcanvas/htcanvas.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

using test::TMeasureCanvas;
using test::TProbeCanvas;

// Gives a scene with only a viewport; tests add offsets, scale, scrolling or update rectangles to
// the result before passing it to BeginScene.
THtCanvasScene SceneOf(TRect ViewPort) {
  THtCanvasScene s;
  s.Init(ViewPort, nullptr);
  return s;
}

// Counts what reaches MatrixTransform.
class TCountingCanvas : public TProbeCanvas {
 public:
  void MatrixTransform(const THtMatrixData& M, bool Add) override {
    // Counts first and then forwards, so the transform still takes effect and a test can check
    // both the number of calls and the resulting matrix.
    ++Calls;
    TProbeCanvas::MatrixTransform(M, Add);
  }
  int Calls = 0;
};

TEST(Canvas, StateStack) {
  TProbeCanvas c;
  c.BeginScene(SceneOf({0, 0, 100, 100}));
  c.TranslateTransform(5, 5);
  c.RestoreState();  // unbalanced: nothing changes
  EXPECT_EQ(c.StateStackIndex(), -1);
  EXPECT_EQ(c.CurrentMatrix()->AsString(false), u"translate(5,5)");
  c.SaveState();
  EXPECT_EQ(c.StateStackIndex(), 0);
  // The scale acts inside the existing translation, so the offset stays 5,5 in the matrix expected
  // below instead of becoming 10,10.
  c.ScaleTransform(2, 2);
  c.SaveState();
  c.RotateTransform(90);
  // Drops only the rotation, because the scale was made before the second SaveState. The next
  // restore then drops the scale as well.
  c.RestoreState();
  EXPECT_EQ(c.CurrentMatrix()->AsString(false), u"matrix(2,0,0,2,5,5)");
  c.RestoreState();
  EXPECT_EQ(c.CurrentMatrix()->AsString(false), u"translate(5,5)");
  c.SaveState();
  c.SaveState();
  c.BeginScene(SceneOf({0, 0, 100, 100}));  // empties the stack whatever its depth
  EXPECT_EQ(c.StateStackIndex(), -1);
  EXPECT_EQ(c.CurrentMatrix()->Flags, mfIdentity);
}

TEST(Canvas, TransformHelpersSkipNoOps) {
  TCountingCanvas c;
  c.BeginScene(SceneOf({0, 0, 10, 10}));
  c.ScaleTransform(1, 1);
  c.ScaleTransform(1.00001f, 1);  // 1 within the default tolerance
  c.TranslateTransform(0, 0);
  EXPECT_EQ(c.Calls, 0);
  // Unlike a unit scale or a zero translation, a zero rotation is not filtered out and still
  // reaches MatrixTransform.
  c.RotateTransform(0);
  EXPECT_EQ(c.Calls, 1);
  // One factor other than 1, or one offset other than 0, is enough for the call to go through.
  c.ScaleTransform(2, 1);
  c.TranslateTransform(0, 1);
  EXPECT_EQ(c.Calls, 3);
  // The argument acts first, in the coordinates of the current transform.
  EXPECT_EQ(c.CurrentMatrix()->TransformPoint(TPointF{1, 1}), (TPointF{2, 2}));
  // With Add false the argument replaces the current matrix instead of combining with it, so the
  // earlier scale and translation are gone.
  c.MatrixTransform(THtMatrixData(), false);
  EXPECT_EQ(c.CurrentMatrix()->Flags, mfIdentity);
  EXPECT_FLOAT_EQ(c.CurrentScale(), 1);
}

TEST(Canvas, DrawingHelpersGoThroughPaths) {
  TProbeCanvas c;
  c.BeginScene(SceneOf({0, 0, 100, 100}));
  c.TranslateTransform(10, 20);
  std::unique_ptr<THtPen> pen(c.PenClass()->Create(0xFF000000, 1));
  std::unique_ptr<THtBrush> brush(c.BrushClass()->Create(0xFFFF0000));
  c.DrawLine(pen.get(), 0, 0, 10, 0);
  c.FillRectangle(brush.get(), TRectF{1, 2, 4, 6});
  // With both radii zero the corners vanish and the logged path is the same as for FillRectangle.
  c.FillRoundRect(brush.get(), TRectF{1, 2, 4, 6}, 0, 0);
  c.FillEllipse(brush.get(), 0, 0, 4, 4);
  // Points are 3 units apart and alternate 1 below and 1 above the base line: x = 0, 3, 6, 9 with
  // y = 6, 4, 6, 4. The next point, x = 12, would pass the end at 10 and is not added.
  c.DrawWavyLine(0, 5, 10, 5, pen.get());
  EXPECT_EQ(c.Text(),
            "DrawPath pen=FF000000/1 m=[1 0 0 1 10 20] M 0,0 L 10,0\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 10 20] M 1,2 L 4,2 L 4,6 L 1,6 Z\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 10 20] M 1,2 L 4,2 L 4,6 L 1,6 Z\n"
            "FillPath brush=FFFF0000 m=[1 0 0 1 10 20] A 0,0 4,4 0,359.9 Z\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 10 20] M 0,6 L 3,4 L 6,6 L 9,4");
}

TEST(Canvas, WavyLineFarFromTheOriginEnds) {
  TProbeCanvas c;
  std::unique_ptr<THtPen> pen(c.PenClass()->Create(0xFF000000, 1));
  // At 1e8 a single-precision step of 3 would not move; the line still ends.
  c.DrawWavyLine(1e8f, 0, 1e8f + 12, 0, pen.get());
  ASSERT_EQ(c.Log.size(), 1u);
  // Floats near 1e8 lie 8 apart, so the fourth point, at offset 9, is logged as 100000008. Its y
  // is -1 because the fourth point of the wave lies above the base line.
  EXPECT_NE(c.Log[0].find("L 100000008,-1"), std::string::npos) << c.Log[0];
}

// In the tiling case, 20-wide tiles start at -15, 5 and 25; the next would start at 45, past the
// right edge at 30. Tiles are passed on whole, so the first and last reach beyond the box.
TEST(Canvas, RoundRectTiledImagesAndGlyphs) {
  TProbeCanvas c;
  std::unique_ptr<THtPen> pen(c.PenClass()->Create(0xFF000000, 1));
  // A radius spanning the inset width strokes an ellipse.
  c.RoundRect(pen.get(), TRectF{0, 0, 20, 10}, 10, 0);
  // The tiling phase of a negative origin starts 15 units left of the box.
  c.DrawTiledImage(nullptr, 20, 20, TRectF{0, 0, 30, 20}, TPointF{-5, 0}, true, false, 1, 0);
  // A zero image width must produce no tiles at all, hence no line for this call in the expected
  // log.
  c.DrawTiledImage(nullptr, 0, 20, TRectF{0, 0, 30, 20}, TPointF{}, true, true, 1, 0);
  c.DrawCheck(TRectF{0, 0, 16, 16}, 96, true, false, false, false);
  EXPECT_EQ(c.Text(),
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] A 0,0 20,10 0,360 Z\n"
            "DrawImage r=(-15,0,5,20) opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawImage r=(5,0,25,20) opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawImage r=(25,0,45,20) opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 1,1 L 15,1 L 15,15 L 1,15 Z\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] M 4,8 L 6,11\n"
            "DrawPath pen=FF000000/2 m=[1 0 0 1 0 0] M 6,11 L 11,3");
  // Emptied so that the count and index below refer to the next call alone.
  c.Log.clear();
  // Corners of a smaller radius: four arcs and four lines.
  c.RoundRect(pen.get(), TRectF{0, 0, 40, 20}, 4, 4);
  EXPECT_EQ(c.Log.size(), 8u);
  // The arc box is 8 wide, twice the radius. The sweep runs from 179 to 271 degrees, one degree
  // more than the quarter circle at either end.
  EXPECT_EQ(c.Log[0], "DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] A 0,0 8,8 179,92");
}

TEST(Canvas, ReusablePenAndBrush) {
  TProbeCanvas c;
  // This pen is not deleted here, unlike those made with PenClass()->Create: the canvas hands out
  // the same object again. A pointer kept from an earlier GetPen therefore changes colour and
  // width at the next call.
  THtPen* p = c.GetPen(0xFF0000FF, 3);
  p->SetLineCap(lcRound);
  p->SetStyle(hpsDot);
  p->SetDashes({6});
  p->SetDashOffset(2);
  EXPECT_EQ(c.GetPen(0xFF00FF00, 1), p);
  EXPECT_EQ(p->Color(), 0xFF00FF00u);
  EXPECT_FLOAT_EQ(p->Width(), 1);
  EXPECT_EQ(p->LineCap(), lcFlat);
  EXPECT_EQ(p->Style(), hpsSolid);
  EXPECT_TRUE(p->Dashes.empty());
  EXPECT_FLOAT_EQ(p->DashOffset(), 2);  // left as it was
  THtBrush* b = c.GetBrush(1);
  EXPECT_EQ(c.GetBrush(2), b);
  EXPECT_EQ(b->Color(), 2u);
}

TEST(Canvas, PagingSizes) {
  TProbeCanvas c;
  c.SetPageWidthMM(210);
  // 210 / 25.4 * 96 = 793.7, rounded to 794; at 300 DPI the same width gives 2480.3, hence 2480.
  EXPECT_EQ(c.PageWidthPixels(), 794);
  c.SetDPI(300);
  c.SetPageWidthMM(210);
  EXPECT_EQ(c.PageWidthPixels(), 2480);

  c.BeginPaging(210, 297, 96);
  ASSERT_EQ(c.PageCount(), 1);
  EXPECT_EQ(c.Page(0)->Orientation, coPortrait);
  // Landscape swaps the 210 x 297 of BeginPaging, and the canvas's own page width follows: 297 /
  // 25.4 * 96 = 1122.5, giving 1123 pixels.
  c.NewPage(coLandscape);
  ASSERT_EQ(c.PageCount(), 2);
  EXPECT_FLOAT_EQ(c.Page(1)->WidthMM, 297);
  EXPECT_FLOAT_EQ(c.Page(1)->HeightMM, 210);
  EXPECT_EQ(c.Page(1)->Number, 2);
  EXPECT_FLOAT_EQ(c.PageWidthMM(), 297);
  EXPECT_EQ(c.PageWidthPixels(), 1123);
  // coDefault carries on with the size of the page before it, here the landscape one; only an
  // explicit coPortrait brings 210 back.
  c.NewPage(coDefault);
  EXPECT_FLOAT_EQ(c.Page(2)->WidthMM, 297);
  c.NewPage(coPortrait);
  EXPECT_FLOAT_EQ(c.Page(3)->WidthMM, 210);
  EXPECT_TRUE(c.Paged());
  c.BeginPaging(100, 100, 72);  // starts over
  EXPECT_EQ(c.PageCount(), 1);
  EXPECT_THROW(c.Page(1), EListError);
  EXPECT_THROW(c.Page(0)->AsMetaFile(), Exception);
}

TEST(Canvas, GenericFamilies) {
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {{u"monospace", u"Courier New"},     {u"SERIF", u"Times New Roman"},
               {u"sans-serif", u"Arial"},          {u"system-ui", u"Segoe UI"},
               {u"cursive", u"Lucida Calligraphy"}, {u"fantasy", u"Harrington"},
               {u"Times", u"Times New Roman"},     {u"Serif Pro", u"Serif Pro"},
               {u"", u""}};
  for (const auto& c : cases) {
    String f = c.in;
    // The name is replaced in place. Case is ignored, but the whole name must match, so "Serif
    // Pro" stays as it is, and so does an empty name.
    TProbeCanvas::StaticClass()->DecodeFontFamily(f);
    EXPECT_EQ(f, c.out);
  }
}

TEST(Canvas, HasFontThroughTheProvider) {
  int calls = 0;
  // The lambda refers to a local counter, so it must be replaced before this test returns.
  SetFontListProvider([&calls](TStringList& List) {
    ++calls;
    List.Add(u"Segoe UI");
    List.Add(u"Arial");
    List.Add(u"DejaVu Sans");
  });
  const THtCanvasClass* cls = TProbeCanvas::StaticClass();
  struct {
    const char16_t* name;
    bool found;
  } cases[] = {
      {u"segoe ui", true},        {u"Segoe UI Light", true},   {u"Arial Bold", true},
      {u"Arial Bold Light", false},  // only " light" is stripped
      {u"DejaVu Sans Narrow Bold", false}, {u"DejaVu Sans Bold", true},
      {u"Courier New", false},    {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(cls->HasFont(c.name), c.found) << StringToUTF8(c.name);
  // Eight lookups, one fill. "Segoe UI Light" is found by dropping " Light", whereas "DejaVu Sans
  // Narrow Bold" without " Bold" is still not a listed name.
  EXPECT_EQ(calls, 1);  // the list is filled once
  // A new provider discards the cached list; otherwise "Arial Bold", left after dropping " Light",
  // would still be missing.
  SetFontListProvider([](TStringList& List) { List.Add(u"Arial Bold"); });
  EXPECT_TRUE(cls->HasFont(u"Arial Bold Light"));
  SetFontListProvider(nullptr);
  EXPECT_FALSE(cls->HasFont(u"Arial"));
}

TEST(Canvas, UpdateRectangles) {
  THtCanvasScene s = SceneOf({0, 0, 100, 100});
  s.ClipRect = TRect{};
  s.AddUpdateRect({10, 10, 20, 20});
  s.AddUpdateRect({12, 12, 20, 20});    // inside: nothing
  s.AddUpdateRect({100, 0, 120, 10});   // touches the viewport edge only
  s.AddUpdateRect({5, 5, 5, 50});       // empty
  s.AddUpdateRect({90, 90, 150, 150});  // partly outside: kept unclipped
  ASSERT_EQ(s.UpdateRects.Count(), 2);
  EXPECT_EQ(s.UpdateRects[1], (TRect{90, 90, 150, 150}));
  // The left edge is 0 although the kept rectangles start at 10 and 90, so the zero rectangle set
  // above takes part in the union.
  EXPECT_EQ(s.ClipRect, (TRect{0, 0, 150, 150}));
  // The amounts are left, top, right, bottom, and the results are cut to the viewport:
  // {10,10,20,20} grows to {-10,5,25,25} and ends as {0,5,25,25}.
  s.ExpandUpdateRects(20, 5, 5, 5);
  EXPECT_EQ(s.UpdateRects[0], (TRect{0, 5, 25, 25}));
  EXPECT_EQ(s.UpdateRects[1], (TRect{70, 85, 100, 100}));
}

TEST(Canvas, ScrollUpdateRectsMoveRowPointers) {
  THtCanvasScene s = SceneOf({0, 0, 100, 50});
  s.AddUpdateRect({10, 10, 20, 20});
  std::vector<uint8_t> buffer(400 * 50);
  uint8_t* src = buffer.data();
  uint8_t* dst = buffer.data();
  // Content moves down 5 rows, so the destination pointer advances 5 * 400 bytes. The dirty
  // rectangle stretches to cover its old and new place, and the uncovered top strip is added.
  s.AddScrollUpdateRects(0, 5, 100, 50, 400, &src, &dst);
  EXPECT_EQ(dst - buffer.data(), 5 * 400);
  EXPECT_EQ(src, buffer.data());
  EXPECT_EQ(s.UpdateRects[0], (TRect{10, 10, 20, 25}));
  EXPECT_EQ(s.UpdateRects[1], (TRect{0, 0, 100, 5}));
  // Without pointers only the rectangles change.
  s.AddScrollUpdateRects(-3, 0, 100, 50, -400, nullptr, nullptr);
  EXPECT_EQ(s.UpdateRects[s.UpdateRects.Count() - 1], (TRect{97, 0, 100, 50}));
}

TEST(Canvas, BeginSceneRootMatrixAndScroll) {
  TProbeCanvas c;
  THtCanvasScene s = SceneOf({10, 20, 110, 120});
  s.OffsetX = 5;
  s.Scale = 2;
  s.ScrollY = 4;  // content moved up: the bottom strip is uncovered
  s.AddUpdateRect({20, 30, 40, 50});
  c.BeginScene(s);
  // Viewport origin and offset are both scaled along with the point: (1 + 10 + 5) * 2 = 32 and (1
  // + 20) * 2 = 42. ScrollY does not enter the matrix.
  EXPECT_EQ(c.RootMatrix.TransformPoint(TPointF{1, 1}), (TPointF{32, 42}));
  EXPECT_EQ(c.Scene.UpdateRects[0], (TRect{20, 26, 40, 50}));
  // The rectangles are shared with the caller's scene.
  EXPECT_EQ(s.UpdateRects[0], (TRect{20, 26, 40, 50}));
  // 10.25 * 2 is 20.5, which becomes 20, not 21.
  EXPECT_EQ(c.Scale(10.25f), 20);
}

TEST(Canvas, VisibilityTests) {
  TProbeCanvas c;
  THtCanvasScene s = SceneOf({0, 0, 100, 100});
  c.BeginScene(s);
  // Without update rectangles the whole viewport counts as visible; once there is one, a rectangle
  // must overlap it, even if it lies well inside the viewport.
  EXPECT_TRUE(c.CanvasRectInView({50, 50, 60, 60}));
  EXPECT_FALSE(c.CanvasRectInView({100, 0, 110, 10}));  // touching
  s.AddUpdateRect({0, 0, 10, 10});
  c.BeginScene(s);
  EXPECT_TRUE(c.CanvasRectInView({5, 5, 60, 60}));
  EXPECT_FALSE(c.CanvasRectInView({50, 50, 60, 60}));
  c.TranslateTransform(-50, -50);
  // The translation maps 50..52 to 0..2, inside the dirty 0..10, while 70..80 lands on 20..30,
  // outside it.
  EXPECT_TRUE(c.DocumentRectInView({50, 50, 52, 52}));
  EXPECT_FALSE(c.DocumentRectInView({70, 70, 80, 80}));
  // Rounded outwards: a sliver just past the edge still counts.
  EXPECT_TRUE(c.DocumentRectInView({59.6f, 50, 61, 51}));
}

TEST(Canvas, ClearFillsTheDirtyAreaInCurrentCoordinates) {
  TProbeCanvas c;
  THtCanvasScene s = SceneOf({0, 0, 100, 100});
  s.AddUpdateRect({10, 10, 20, 20});
  c.BeginScene(s);
  c.ScaleTransform(2, 2);
  // The dirty area 10..20 is in canvas units, so under a scale of 2 the path has to be 5..10 to
  // land on it.
  c.Clear(0xFFFFFFFF);
  EXPECT_EQ(c.Text(), "FillPath brush=FFFFFFFF m=[2 0 0 2 0 0] M 5,5 L 10,5 L 10,10 L 5,10 Z");
}

TEST(Canvas, ClassFunctionsAndDefaults) {
  const THtCanvasClass* cls = TProbeCanvas::StaticClass();
  EXPECT_EQ(cls->BrushClass(), THtBrush::StaticClass());
  EXPECT_EQ(cls->PathClass(), THtCustomPath::StaticClass());
  EXPECT_EQ(cls->FontClass(), test::TMeasureFont::StaticClass());
  EXPECT_EQ(cls->PrintCanvasClass(), cls);
  // The measuring surfaces share one collection, as screen surfaces do.
  ASSERT_NE(cls->SharedFontCollection(), nullptr);
  EXPECT_EQ(cls->SharedFontCollection(), TMeasureCanvas::StaticClass()->SharedFontCollection());
  EXPECT_TRUE(cls->SharedFontCollection()->Shared());
  EXPECT_TRUE(cls->GetFlags().Contains(hcfCacheTextWidth));
  EXPECT_FALSE(cls->GetFlags().Contains(hcfFullRepaint));
  EXPECT_TRUE(cls->ImageListItemtoBytes(nullptr, 0).empty());
  EXPECT_TRUE(cls->InheritsFrom(TMeasureCanvas::StaticClass()));
  std::unique_ptr<THtCanvas> made(cls->Create());
  EXPECT_TRUE(made->Is<TProbeCanvas>());
  // The base class object exists, but its unimplemented operations raise at run time.
  EXPECT_THROW(THtCanvas::StaticClass()->Create(), EAbstractError);
  EXPECT_THROW(THtCanvas::StaticClass()->MeasureString(u"x", nullptr, EmptyTextStyle, 1, 1, 1),
               EAbstractError);
  EXPECT_EQ(DefaultCanvasClass, nullptr);
  std::unique_ptr<THtFontCollection> fc(cls->CreateFontCollection());
  EXPECT_EQ(fc->CanvasClass(), cls);
  EXPECT_FALSE(fc->Shared());

  TProbeCanvas c;
  EXPECT_EQ(c.DPI(), 96);
  EXPECT_EQ(c.HPages(), 1);
  EXPECT_EQ(c.VPages(), 1);
  EXPECT_EQ(c.MultipageOrientation(), coDefault);
  EXPECT_FLOAT_EQ(c.ScaleFactor(), 1);
  EXPECT_FALSE(c.Print(nullptr, u"x"));
  EXPECT_EQ(c.CreateTextObject(u"x", nullptr, EmptyTextStyle, TRectF{}, 1, 1), nullptr);
  THtColorMatrix cm{};
  cm[0] = 2;
  c.SetImageColorMatrix(cm);
  EXPECT_FLOAT_EQ(c.ImageColorMatrix()[0], 2);
}

TEST(Canvas, TextGoesThroughDrawString) {
  TProbeCanvas c;
  std::unique_ptr<THtFontCollection> fc(c.CanvasClass()->CreateFontCollection());
  THtFont* f = fc->GetFont(u"Arial", 16, {});
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0xFF000000;
  // Positions count from 1 and a length of -1 means up to the end, so 7 selects "world".
  c.DrawStringEx(u"hello world", TRectF{1, 2, 50, 20}, f, ts, {}, nullptr, nullptr, 7, -1);
  // The shadow is drawn first, shifted by 1,2, so that the text itself comes out on top.
  c.DrawTextShadow(u"ab", TRectF{0, 0, 10, 10}, ts, f, 1, 2, 0, 0xFF808080);
  EXPECT_EQ(c.Text(),
            "DrawString \"world\" at=(1,2) font=Arial/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"ab\" at=(1,2) font=Arial/16 color=FF808080 opacity=1 m=[1 0 0 1 0 0]\n"
            "DrawString \"ab\" at=(0,0) font=Arial/16 color=FF000000 opacity=1 m=[1 0 0 1 0 0]");
}

TEST(MeasureCanvas, FixedMetrics) {
  TMeasureCanvas c;
  std::unique_ptr<THtFontCollection> fc(c.CanvasClass()->CreateFontCollection());
  THtFont* f = fc->GetFont(u"Whatever", 20, {});
  EXPECT_FLOAT_EQ(f->Ascent, 16);
  EXPECT_FLOAT_EQ(f->Descent, 4);
  EXPECT_FLOAT_EQ(f->LineHeight, 20);
  THtTextStyle ts = EmptyTextStyle;
  // Each character is half the font size wide, 10 here, so four give 40. A start beyond the last
  // character, as with 5 below, measures 0.
  EXPECT_FLOAT_EQ(c.MeasureString(u"abcd", f, ts, 1, 1, -1), 40);
  EXPECT_FLOAT_EQ(c.MeasureString(u"abcd", f, ts, 1, 2, 2), 20);
  EXPECT_FLOAT_EQ(c.MeasureString(u"abcd", f, ts, 1, 5, 2), 0);
  EXPECT_FLOAT_EQ(c.MeasureString(u"a\U0001F600b", f, ts, 1, 1, -1), 30);  // a pair is one character
  ts.LetterSpacing = 1;
  ts.WordSpacing = 3;
  // Letter spacing is added after each of the three characters, word spacing once for the single
  // space.
  EXPECT_FLOAT_EQ(c.MeasureString(u"a b", f, ts, 1, 1, 3), 30 + 3 + 3);
  float cached;
  // The cache holds the bare width of 30 rather than 36; spacing is added on top of it.
  EXPECT_TRUE(f->GetWidth(u"a b", 1, 3, cached));
  EXPECT_FLOAT_EQ(cached, 30);
}

}  // namespace
}  // namespace ht
