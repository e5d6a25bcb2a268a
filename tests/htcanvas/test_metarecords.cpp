/*
 * Checks recorded drawing operations: what a record captures when it is built, how it redraws
 * itself on a canvas with an extra opacity factor, and how a list of records is written to bytes
 * and read back. The canvases derive from probes that log calls as text, so most replay checks
 * compare strings. Font records point at fonts owned by the fixture's collection, and the same
 * collection is handed to the reader, so it has to outlive the records. Each canvas enters a scene
 * before anything is replayed on it, either through NewCanvas or by a direct BeginScene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "htcanvas/htcanvas.h"
#include "meta_support.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

using test::TBytesImage;
using test::TImageCanvas;
using test::TOtherCanvas;
using test::TProbeCanvas;
using test::WideScene;

// Keeps the opacity and the colours each text call was drawn with.
class TTextCanvas : public TProbeCanvas {
  HT_CLASS(TTextCanvas, test::TMeasureCanvasClass)
 public:
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int AFirstChar, int ALength) override {
    // The base call comes first because it appends the log line that DrawStringEx later extends
    // through Log.back().
    TProbeCanvas::DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
    Opacities.push_back(TextStyle.Opacity);
  }
  void DrawStringEx(const String& s, const TRectF& R, THtFont* Font,
                    const THtTextStyle& TextStyle, const TSingleArray& ASpacing, THtBrush* AFill,
                    THtPen* AStroke, int AFirstChar, int ALength) override {
    // Going through DrawString gives an extended call one log line and one opacity entry, just
    // like a plain text call. The suffix below is then added to that same line.
    DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
    Log.back() += " fill=" + (AFill ? test::ProbeColor(AFill->Color()) : std::string("nil")) +
                  " stroke=" + (AStroke ? test::ProbeColor(AStroke->Color()) : std::string("nil")) +
                  " spacing=" + std::to_string(ASpacing.size());
  }
  // One entry per text call in drawing order. The value is the one the canvas received, so it
  // already includes the replay factor.
  std::vector<float> Opacities;
};
auto TTextCanvas::StaticClass() noexcept -> const test::TMeasureCanvasClass* {
  // The function-local static is built on first use, after the parent's class object that its
  // constructor asks for, so initialization order between source files does not matter. Its
  // address serves as the class identity.
  static const THtCanvasClassOf<TTextCanvas, test::TMeasureCanvasClass> meta(
      u"TTextCanvas", TProbeCanvas::StaticClass());
  return &meta;
}
const TClass* TTextCanvas::ClassType() const noexcept { return StaticClass(); }

// Adds no behaviour to THtFont. Only its separate class object matters, because it lets a test
// tell the target's fonts from the recorded ones.
class TOtherFont : public THtFont {
  HT_CLASS(TOtherFont, THtFontClass)
 public:
  using THtFont::THtFont;
};
auto TOtherFont::StaticClass() noexcept -> const THtFontClass* {
  static const THtFontClassOf<TOtherFont> meta(u"TOtherFont", THtFont::StaticClass());
  return &meta;
}
const TClass* TOtherFont::ClassType() const noexcept { return StaticClass(); }

class TOtherFontCanvasClass : public test::TMeasureCanvasClass {
 public:
  using test::TMeasureCanvasClass::TMeasureCanvasClass;
  // Collections created through this class hand out TOtherFont objects, which is what makes a
  // recorded font foreign to a TFontCanvas.
  const THtFontClass* FontClass() const override { return TOtherFont::StaticClass(); }
};

// A surface with its own font class; it logs the font class of each text
// and the background-image calls.
class TFontCanvas : public TProbeCanvas {
  HT_CLASS(TFontCanvas, TOtherFontCanvasClass)
 public:
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int AFirstChar, int ALength) override {
    TProbeCanvas::DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
    // Logs the class of the font object actually passed in, so a replay that kept the recorded
    // font would show a different name here.
    Log.back() += " class=" + StringToUTF8(String(Font->ClassName()));
  }
  // Logs the call without forwarding it to the base. The background is left out of the line, so
  // tests of its contents look at the record instead.
  void FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                 const TElementBackground* Background, float Opacity, float Radius) override {
    (void)Background;
    Log.push_back("FillImage r=" + test::ProbeRect(R) + " image=" +
                  StringToUTF8(String(Image->ClassName())) + " delta=" +
                  test::ProbeNum(OriginDeltaX) + "," + test::ProbeNum(OriginDeltaY) +
                  " opacity=" + test::ProbeNum(Opacity) + " radius=" + test::ProbeNum(Radius));
  }
};
auto TFontCanvas::StaticClass() noexcept -> const TOtherFontCanvasClass* {
  // The C++ base of this class object is TOtherFontCanvasClass, which brings in the FontClass
  // override, while the parent link still names the probe's class.
  static const THtCanvasClassOf<TFontCanvas, TOtherFontCanvasClass> meta(
      u"TFontCanvas", TProbeCanvas::StaticClass());
  return &meta;
}
const TClass* TFontCanvas::ClassType() const noexcept { return StaticClass(); }

class MetaRecords : public ::testing::Test {
 protected:
  // Created through the probe's class object, so the fonts match what probe canvases expect and
  // replay on them needs no font conversion.
  MetaRecords() : Fonts(TProbeCanvas::StaticClass()->CreateFontCollection()) {}

  template <class C>
  std::unique_ptr<C> NewCanvas() {
    auto c = std::make_unique<C>();
    c->BeginScene(WideScene());
    return c;
  }
  // The font remains the property of the collection and must not be deleted by the test. A style
  // set on it is visible to every holder of the same pointer.
  THtFont* Font(float Height = 10) { return Fonts->GetFont(u"Arial", Height, THtFontStyles{}); }

  // Writes a list and reads it back with the probe's classes.
  std::unique_ptr<THtMetaList> RoundTrip(THtMetaList& L) {
    TMemoryStream st;
    L.SavetoStream(st);
    // Writing leaves the position at the end, so without this the reader would find no bytes.
    st.SetPosition(0);
    // The list owns its records, since nothing else refers to the objects the reader creates.
    auto back = std::make_unique<THtMetaList>(true);
    back->LoadfromStream(st, TProbeCanvas::StaticClass(), Fonts.get());
    // Reading must consume exactly what was written. A field missing from one side shows up here
    // even when the test does not compare that field.
    EXPECT_EQ(st.Position(), st.Size());
    return back;
  }

  std::unique_ptr<THtFontCollection> Fonts;
};

TEST_F(MetaRecords, TextIsRecordedWithBlanksForBreaks) {
  THtTextStyle ts = THtTextStyle::Default();
  ts.DecorationColor = 0xFF00FF00;
  ts.Opacity = 0.7f;
  THtFont* f = Font();
  f->SetStyle(THtFontStyles{hfsBold});
  // The no-break space, the line feed and the carriage return each become one blank, so the six
  // characters stay six and "b" and "c" end up two blanks apart.
  THtMetaTextRec r(u"a\u00A0b\n\rc", TRectF{0, 0, 50, 10}, f, ts);
  EXPECT_EQ(r.Text, u"a b  c");
  EXPECT_TRUE(r.FontStyle.Contains(hfsBold));
  EXPECT_EQ(r.UnderlineColor, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(r.Opacity, 0.7f);
  EXPECT_FALSE(r.RTL);
  EXPECT_FALSE(r.Ellipsis);
  // The recorded style is put back on the shared font at replay.
  f->SetStyle(THtFontStyles{});
  auto c = NewCanvas<TTextCanvas>();
  r.Draw(c.get(), 1);
  EXPECT_TRUE(f->Style().Contains(hfsBold));
}

TEST_F(MetaRecords, ReplayOpacityMultipliesAndLeavesTheRecord) {
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0xFF000000;
  ts.Opacity = 0.8f;
  THtMetaTextRec text(u"x", TRectF{0, 0, 10, 10}, Font(), ts);
  auto c = NewCanvas<TTextCanvas>();
  // The style's 0.8 times 0.5 gives 0.4, and the second replay gives 0.8 again. Had the first
  // product been stored in the record, the second would also be 0.4.
  text.Draw(c.get(), 0.5f);
  text.Draw(c.get(), 1.0f);
  ASSERT_EQ(c->Opacities.size(), 2u);
  EXPECT_FLOAT_EQ(c->Opacities[0], 0.4f);
  EXPECT_FLOAT_EQ(c->Opacities[1], 0.8f);
  EXPECT_FLOAT_EQ(text.Opacity, 0.8f);

  THtBrush red(0xFFFF0000);
  // The arguments are left, top, width and height, so 1,2,3,4 draws corners from 1,2 to 4,6.
  // Halving the alpha FF gives 127.5, logged as 80.
  THtMetaRectRec rect(1, 2, 3, 4, &red, nullptr);
  EXPECT_EQ(rect.Brush, nullptr);  // a solid colour keeps no object
  auto p = NewCanvas<TProbeCanvas>();
  rect.Draw(p.get(), 0.5f);
  EXPECT_EQ(p->Text(),
            "FillPath brush=80FF0000 m=[1 0 0 1 0 0] M 1,2 L 4,2 L 4,6 L 1,6 Z");
  EXPECT_EQ(rect.BrushColor, 0xFFFF0000u);

  // A path's own brush and pen are faded for the call and put back.
  THtCustomPath path;
  path.AddRectangle(0, 0, 2, 2);
  THtPen pen(0xFF0000FF, 2);
  // The last argument selects the operation: false strokes the path with the pen, true fills it
  // with the brush.
  THtMetaPathRec stroke(&path, nullptr, &pen, false);
  THtBrush grad(TRectF{0, 0, 2, 2}, 0, 0, 0, TRectF{0, 0, 2, 2});
  grad.SetGradientColors({0, 1}, {0xFFFF0000, 0xFF00FF00});
  THtMetaPathRec fill(&path, &grad, nullptr, true);
  p->Log.clear();
  stroke.Draw(p.get(), 0.5f);
  EXPECT_EQ(p->Log[0].substr(0, 26), "DrawPath pen=800000FF/2 m=");
  EXPECT_EQ(stroke.Pen->Color(), 0xFF0000FFu);
  fill.Draw(p.get(), 0.5f);
  // A gradient keeps one colour per stop, so the whole array is compared instead of a single
  // colour.
  EXPECT_EQ(fill.Brush->GradientColors, (TCardinalArray{0xFFFF0000, 0xFF00FF00}));
}

TEST_F(MetaRecords, ReplayConvertsToTheTargetClasses) {
  THtCustomPath path;
  path.MoveTo(0, 0);
  path.LineTo(5, 5);
  THtPen pen(0xFF112233, 3);
  pen.SetStyle(hpsDash);
  THtBrush brush(0xFF445566);
  THtMetaPathRec stroke(&path, nullptr, &pen, false);
  THtMetaPathRec fill(&path, &brush, nullptr, true);
  THtMetaEllipseRec ellipse(0, 0, 4, 4, nullptr, &pen);
  // This canvas uses its own pen, brush and path classes, and the bracketed names in the log show
  // which classes reached it. The recorded objects therefore have to be converted on the way.
  auto c = NewCanvas<TOtherCanvas>();
  stroke.Draw(c.get(), 1);
  fill.Draw(c.get(), 0.5f);
  ellipse.Draw(c.get(), 1);
  ASSERT_EQ(c->Log.size(), 3u);
  EXPECT_EQ(c->Log[0], "DrawPath pen=FF112233/3 m=[1 0 0 1 0 0] M 0,0 L 5,5 [TOtherPen TOtherPath]");
  EXPECT_EQ(c->Log[1],
            "FillPath brush=80445566 m=[1 0 0 1 0 0] M 0,0 L 5,5 [TOtherBrush TOtherPath]");
  // The ellipse is recorded as numbers and turned into a path at replay. Only the classes are
  // checked, not the curve's coordinates.
  EXPECT_NE(c->Log[2].find("[TOtherPen TOtherPath]"), std::string::npos);
  // The canvas's reusable pen got the style for the call only.
  EXPECT_EQ(c->GetPen(0, 1)->Style(), hpsSolid);
}

TEST_F(MetaRecords, TextOnAnotherFontClassUsesTheTargetsFont) {
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0xFF000000;
  THtFont* f = Font(14);
  f->SetStyle(THtFontStyles{hfsItalic});
  THtMetaTextRec r(u"abc", TRectF{0, 0, 30, 14}, f, ts);
  TFontCanvas c;
  std::unique_ptr<THtFontCollection> theirs(TFontCanvas::StaticClass()->CreateFontCollection());
  // The font is looked up in the collection of the canvas being drawn on, so this has to be set
  // before the replay.
  c.SetFontCollection(theirs.get());
  c.BeginScene(WideScene());
  r.Draw(&c, 1);
  EXPECT_EQ(c.Text(), "DrawString \"abc\" at=(0,0) font=Arial/14 color=FF000000 opacity=1 m=[1 0 0 1 0 0] "
                      "class=TOtherFont");
  // Asking for the same family, height and style yields an italic font, so the style was carried
  // over as well as the family and size.
  EXPECT_TRUE(theirs->GetFont(u"Arial", 14, THtFontStyles{hfsItalic})->Style().Contains(hfsItalic));
}

TEST_F(MetaRecords, BackgroundImageRecord) {
  std::unique_ptr<THtImage> img(TBytesImage::StaticClass()->CreateFromBytes({1, 2, 3}));
  THtMetaFillImageRec r(TRectF{0, 0, 40, 30}, img.get(), 2, 3, nullptr, 0.5f, 4);
  // The source rectangle is the picture's own 4 by 3 size, not the 40 by 30 area being filled.
  EXPECT_EQ(r.RSource, (TRectF{0, 0, 4, 3}));
  TFontCanvas c;
  c.BeginScene(WideScene());
  // The probe's image class differs: the picture is rebuilt from its bytes.
  r.Draw(&c, 0.5f);
  EXPECT_EQ(c.Text(), "FillImage r=(0,0,40,30) image=THeaderImage delta=2,3 opacity=.25 radius=4");
  // Stored as a plain image record and read back as one.
  THtMetaList list(false);
  // The record lives on the stack, which is why the list is built with false and does not own it.
  list.Add(&r);
  auto back = RoundTrip(list);
  ASSERT_EQ(back->Count(), 1);
  EXPECT_EQ(back->GetRec(0)->ClassType(), THtMetaImageRec::StaticClass());
  EXPECT_EQ(static_cast<THtMetaImageRec*>(back->GetRec(0))->ImageData, (THtBytes{1, 2, 3}));
}

TEST_F(MetaRecords, ExtendedTextKeepsItsFillAndStroke) {
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0;  // drawn only by the fill and the outline
  THtBrush fill(0xFFAA0000);
  THtPen stroke(0xFF0000AA, 1);
  // The solid fill and stroke are reduced to colours and keep no objects, as in the rectangle
  // record. Replay has to build a brush and a pen from them, otherwise the log would read "nil".
  THtMetaTextExRec r(u"ab", TRectF{0, 0, 10, 10}, Font(), ts, {1, 2}, &fill, &stroke);
  EXPECT_EQ(r.Fill, nullptr);
  EXPECT_EQ(r.FillColor, 0xFFAA0000u);
  EXPECT_EQ(r.Stroke, nullptr);
  auto c = NewCanvas<TTextCanvas>();
  r.Draw(c.get(), 1);
  ASSERT_EQ(c->Log.size(), 1u);
  EXPECT_NE(c->Log[0].find("fill=FFAA0000 stroke=FF0000AA spacing=2"), std::string::npos);
}

TEST_F(MetaRecords, RecordsSurviveTheStream) {
  THtMetaList list(true);
  THtBrush red(0xFFFF0000);
  THtPen outline(0xFF00FF00, 2.5f);
  // The list takes ownership and returns the stored record, so its fields can still be changed
  // before writing.
  auto* filled = static_cast<THtMetaRectRec*>(list.Add(new THtMetaRectRec(1, 2, 3, 4, &red, nullptr)));
  filled->Rounded = true;
  filled->Rx = 5;
  filled->Ry = 6;
  list.Add(new THtMetaRectRec(7, 8, 9, 10, nullptr, &outline));
  THtPen dashed(0xFF000000, 4);
  dashed.SetDashes({8, 4});
  dashed.SetLineCap(lcRound);
  list.Add(new THtMetaLineRec(&dashed, 0, 1, 2, 3));
  THtBrush grad(TRectF{0, 0, 10, 10}, 0, 0, 45, TRectF{1, 1, 9, 9});
  grad.SetGradientColors({0, 0.5f, 1}, {0xFF000000, 0xFF808080, 0xFFFFFFFF});
  list.Add(new THtMetaRectRec(0, 0, 10, 10, &grad, nullptr));
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0xFF123456;
  ts.FontFeatures = u"\"smcp\" 1, \"liga\" 0";
  ts.WritingMode = wmVerticalRL;
  list.Add(new THtMetaTextRec(u"Hello", TRectF{1, 2, 30, 12}, Font(12), ts));
  list.Add(new THtMetaLinkRec(TRectF{0, 0, 1, 1}, u"https://example.org/", false));
  THtMatrixData m = THtMatrixData::Make(2, 0, 0, 2, 5, 6);
  m.UpdateFlags();
  list.Add(new THtMetaMatrixRec(m));
  list.Add(new THtMetaStateRec(true));
  THtCustomPath clip;
  clip.AddRectangle(0, 0, 5, 5);
  clip.SetFillModeWinding(true);
  list.Add(new THtMetaClipRec(TRectF{}, &clip));
  list.Add(new THtMetaEllipseRec(1, 1, 2, 2, &red, nullptr));

  auto back = RoundTrip(list);
  // The link record is written as tag 0 and not read back.
  ASSERT_EQ(back->Count(), list.Count() - 1);

  // The cast checks that the tag produced the right record type, and the assertion stops the test
  // before a null pointer is used.
  auto* r0 = dynamic_cast<THtMetaRectRec*>(back->GetRec(0));
  ASSERT_TRUE(r0);
  EXPECT_EQ((std::vector<float>{r0->X, r0->Y, r0->w, r0->h, r0->Rx, r0->Ry}),
            (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // Fill and Stroke follow from which of brush and pen was given at construction. They have to be
  // stored, since a colour alone does not say whether it is used.
  EXPECT_TRUE(r0->Rounded && r0->Fill && !r0->Stroke);
  EXPECT_EQ(r0->BrushColor, 0xFFFF0000u);
  auto* r1 = dynamic_cast<THtMetaRectRec*>(back->GetRec(1));
  ASSERT_TRUE(r1);
  EXPECT_TRUE(!r1->Fill && r1->Stroke && !r1->Rounded);
  EXPECT_EQ(r1->PenColor, 0xFF00FF00u);
  EXPECT_FLOAT_EQ(r1->PenWidth, 2.5f);
  // An outlined rectangle read back draws as an outline.
  auto c = NewCanvas<TProbeCanvas>();
  r1->Draw(c.get(), 1);
  // Position 7,8 with size 9 by 10 puts the far corner at 16,18.
  EXPECT_EQ(c->Text(), "DrawPath pen=FF00FF00/2.5 m=[1 0 0 1 0 0] M 7,8 L 16,8 L 16,18 L 7,18 Z");

  auto* line = dynamic_cast<THtMetaLineRec*>(back->GetRec(2));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Pen->Dashes, dashed.Dashes);
  EXPECT_EQ(line->Pen->LineCap(), lcRound);
  EXPECT_FLOAT_EQ(line->Pen->Width(), 4);

  auto* g = dynamic_cast<THtMetaRectRec*>(back->GetRec(3));
  ASSERT_TRUE(g && g->Brush);
  EXPECT_EQ(g->Brush->Kind, hbGradient);
  EXPECT_EQ(g->Brush->GradientColors, grad.GradientColors);
  EXPECT_EQ(g->Brush->GradientPositions, grad.GradientPositions);
  EXPECT_FLOAT_EQ(g->Brush->Angle, 45);

  auto* t = dynamic_cast<THtMetaTextRec*>(back->GetRec(4));
  ASSERT_TRUE(t && t->Font);
  EXPECT_EQ(t->Text, u"Hello");
  EXPECT_EQ(t->Font->Family(), u"Arial");
  EXPECT_FLOAT_EQ(t->Font->Height(), 12);
  EXPECT_EQ(t->TextStyle.FontFeatures, ts.FontFeatures);
  EXPECT_EQ(t->TextStyle.Color, 0xFF123456u);
  EXPECT_EQ(t->TextStyle.WritingMode, wmVerticalRL);
  EXPECT_EQ(t->R, (TRectF{1, 2, 30, 12}));

  // The dropped link was at index 5, so from here on each record sits one place lower than in the
  // source list: the matrix was added at 6 and is read at 5.
  auto* mr = dynamic_cast<THtMetaMatrixRec*>(back->GetRec(5));
  ASSERT_TRUE(mr);
  EXPECT_EQ(mr->M, m);
  // The flags are stored next to the six numbers, so they are compared on their own.
  EXPECT_EQ(mr->M.Flags, m.Flags);
  auto* st = dynamic_cast<THtMetaStateRec*>(back->GetRec(6));
  ASSERT_TRUE(st && st->Save);
  auto* cl = dynamic_cast<THtMetaClipRec*>(back->GetRec(7));
  ASSERT_TRUE(cl && cl->Path);
  EXPECT_TRUE(cl->Path->FillModeWinding());
  EXPECT_EQ(test::ProbePath(cl->Path), "M 0,0 L 5,0 L 5,5 L 0,5 Z");
  auto* el = dynamic_cast<THtMetaEllipseRec*>(back->GetRec(8));
  // Unlike the rectangle, the ellipse record keeps a brush object even for a solid colour.
  ASSERT_TRUE(el && el->Brush && !el->Pen);
  EXPECT_EQ(el->Brush->Color(), 0xFFFF0000u);
}

TEST_F(MetaRecords, StreamBytesAreLittleEndian) {
  THtMetaList list(true);
  list.Add(new THtMetaStateRec(true));
  list.Add(new THtMetaMatrixRec(THtMatrixData::Make(1, 0, 0, 1, 2, 0)));
  TMemoryStream st;
  list.SavetoStream(st);
  // The layout is a four-byte count, then for each record a two-byte tag and its fields. Floats
  // are IEEE singles with the low byte first, so 1.0 (0x3F800000) is written as 0, 0, 0x80, 0x3F.
  // Reordering fields or changing their width would make existing streams unreadable.
  const std::vector<uint8_t> expected = {
      2, 0, 0, 0,               // record count
      6, 0, 1,                  // state: save
      5, 0,                     // matrix
      0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F,  // 1 0 0 1
      0, 0, 0, 0x40, 0, 0, 0, 0,                                   // 2 0
      1, 0, 0, 0};  // flags (translation), padding
  EXPECT_EQ(st.Bytes(), expected);
}

TEST_F(MetaRecords, ImageRecordAfterUnifyDrawsFromItsBytes) {
  std::unique_ptr<THtImage> img(TBytesImage::StaticClass()->CreateFromBytes({'G', 'I', 'F', '8', '9', 'a', 1, 2}));
  THtMetaImageRec r(img.get(), TRectF{0, 0, 4, 3}, TRectF{10, 10, 18, 16}, 0.5f);
  // Copies the image's bytes into ImageData and drops the pointer. It has to run while the image
  // is still alive, that is, before the reset below.
  r.Unify();
  img.reset();  // the record no longer refers to the image
  EXPECT_EQ(r.Image, nullptr);
  EXPECT_EQ(r.ImageData.size(), 8u);
  auto c = NewCanvas<TImageCanvas>();
  r.Draw(c.get(), 0.5f);
  EXPECT_EQ(c->Text(), "DrawImage r=(10,10,18,16) opacity=.25 m=[1 0 0 1 0 0] image=TBytesImage/8");

  // Through the stream the bytes come back as a new image of the reader's class.
  THtMetaList list(true);
  // This record never had an image. Filling ImageData by hand is enough for it to be written like
  // a unified one.
  list.Add(new THtMetaImageRec(nullptr, TRectF{}, TRectF{0, 0, 1, 1}, 1));
  static_cast<THtMetaImageRec*>(list.GetRec(0))->ImageData = r.ImageData;
  TMemoryStream st;
  list.SavetoStream(st);
  st.SetPosition(0);
  THtMetaList back(true);
  back.LoadfromStream(st, TImageCanvas::StaticClass(), Fonts.get());
  auto* ir = dynamic_cast<THtMetaImageRec*>(back.GetRec(0));
  ASSERT_TRUE(ir && ir->Image);
  // Marks the image as made by the record during loading, as opposed to one passed in by a caller
  // who keeps it.
  EXPECT_TRUE(ir->FImageSelfCreated);
  EXPECT_EQ(ir->Image->GetImageBytes(), r.ImageData);
}

TEST_F(MetaRecords, DamagedStreamsRaiseAndKeepWhatWasRead) {
  THtMetaList list(true);
  THtBrush red(0xFFFF0000);
  list.Add(new THtMetaRectRec(1, 2, 3, 4, &red, nullptr));
  list.Add(new THtMetaStateRec(true));
  THtTextStyle ts = THtTextStyle::Default();
  ts.Color = 0xFF000000;
  list.Add(new THtMetaTextRec(u"text", TRectF{0, 0, 1, 1}, Font(), ts));
  TMemoryStream full;
  list.SavetoStream(full);
  const std::vector<uint8_t> bytes = full.Bytes();
  // Borrows the first two records from the list that owns them. Both streams begin with a count of
  // the same width, so the size of this one is the offset at which the third record starts in the
  // full stream.
  THtMetaList firstTwo(false);
  firstTwo.Add(list.GetRec(0));
  firstTwo.Add(list.GetRec(1));
  TMemoryStream prefix;
  firstTwo.SavetoStream(prefix);

  // Every cut inside the last record raises the read error with the first
  // two records kept.
  for (size_t cut = static_cast<size_t>(prefix.Size()); cut < bytes.size(); cut += 3) {
    TMemoryStream st;
    // The count still promises three records. At the first cut not even the third one's tag is
    // present, and later cuts end inside its fields.
    st.WriteBuffer(bytes.data(), static_cast<int64_t>(cut));
    st.SetPosition(0);
    THtMetaList back(true);
    EXPECT_THROW(back.LoadfromStream(st, TProbeCanvas::StaticClass(), Fonts.get()), EReadError)
        << cut;
    EXPECT_EQ(back.Count(), 2) << cut;
  }

  // In the cases with a record, the data starts with a count of 1 and a two-byte tag. The
  // oversized string then claims 0x7FFFFFFF characters with two bytes left, and FF FF FF FF is -1
  // as a signed length or count.
  struct {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"unknown tag", {1, 0, 0, 0, 10, 0}},
      {"string longer than the stream", {1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 65, 0}},
      {"negative string length", {1, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"image larger than the stream",
       {1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0}},
      {"pen join out of range",
       {1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0}},
      {"negative record count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"matrix flags out of range",
       {1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 9, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TMemoryStream st;
    st.WriteBuffer(c.data.data(), static_cast<int64_t>(c.data.size()));
    st.SetPosition(0);
    THtMetaList back(true);
    // Only EReadError passes, so a failed allocation caused by a huge length would fail the case
    // too.
    EXPECT_THROW(back.LoadfromStream(st, TProbeCanvas::StaticClass(), Fonts.get()), EReadError)
        << c.name;
  }
}

TEST_F(MetaRecords, ShadowAndLinkReplay) {
  THtCustomPath path;
  path.AddRectangle(0, 0, 4, 4);
  THtShadowProps props = ShadowProps(TRectF{0, 0, 4, 4}, 0, false, 1, 1, 2, 0xFF000000, 255, false);
  THtMetaShadowRec shadow(&path, props);
  // The shape is kept as path text with relative commands: from 0,0 go 4 right, 4 down, 4 left and
  // close.
  EXPECT_EQ(shadow.FPathData, u"M0 0h4 v4 h-4 z");
  THtMetaShadowRec none(nullptr, props);
  EXPECT_TRUE(none.FPathData.empty());
  // Neither is stored in the stream.
  TMemoryStream st;
  shadow.SavetoStream(st);
  // All that is written is the two-byte tag 0 with no fields, so a reader has nothing to rebuild
  // the record from.
  EXPECT_EQ(st.Bytes(), (std::vector<uint8_t>{0, 0}));
}

}  // namespace
}  // namespace ht

#include "htmlcss/background.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"

namespace ht {
namespace {

// The background-image record keeps a private copy of the element's
// background whose lengths are pixels, so it replays after the element and
// its style are gone.
TEST_F(MetaRecords, BackgroundImageRecordCopiesTheBackgroundInPixels) {
  auto node = MakeOwned<TStyledHTMLNode>(u"div");
  // The inner size is the base for percentages: 50% of 200 becomes 100 pixels across, and 25% of
  // 100 becomes 25 down.
  node->InnerWidth = 200;
  node->InnerHeight = 100;
  TBaseElementStyle* style = node->FStyle;
  // Zoom doubles the size given in pixels, 10 to 20, but leaves the percentage results alone,
  // because they are taken from the inner size.
  style->Zoom = 2;
  TElementBackground* b = style->Background();
  b->Image = u"a.png";
  b->Repeat = brRepeatY;
  b->PositionX.SetValue(50);
  b->PositionX.FMUnit = muPercent;
  b->PositionX.Flags.Include(mfCenter);
  b->SizeWidth.SetPixels(10);
  b->SizeHeight.SetValue(25);
  b->SizeHeight.FMUnit = muPercent;
  // The stops sit behind a shared pointer, so a plain member copy would share them with the
  // element. The record needs its own stops, because their positions are detached from the style.
  b->Gradient.Stops = std::make_shared<TGradientStops>(1);
  (*b->Gradient.Stops)[0].Position.Init(style);
  (*b->Gradient.Stops)[0].Position.SetPixels(4);
  (*b->Gradient.Stops)[0].Color = 0xFF112233;

  std::unique_ptr<THtImage> img(TBytesImage::StaticClass()->CreateFromBytes({1, 2, 3}));
  auto r = std::make_unique<THtMetaFillImageRec>(TRectF{0, 0, 40, 30}, img.get(), 0, 0, b, 1.0f, 0);
  // Everything below reads the record after its source is destroyed, so a pointer left into the
  // style would dangle.
  node.reset();  // the element, its style and its background are gone

  ASSERT_NE(r->Background, nullptr);
  const TElementBackground& c = *r->Background;
  EXPECT_EQ(c.Image, u"a.png");
  EXPECT_EQ(c.Repeat, brRepeatY);
  EXPECT_EQ(c.PositionX.FMUnit, muPX);
  EXPECT_EQ(c.PositionX.ToPixels(), 100);  // half the inner width
  EXPECT_TRUE(c.PositionX.Flags.Contains(mfCenter));
  EXPECT_TRUE(c.PositionY.Auto());  // auto stays auto
  EXPECT_EQ(c.SizeWidth.ToPixels(), 20);  // zoomed
  EXPECT_EQ(c.SizeHeight.ToPixels(), 25);
  // With no style attached, a length can be turned into pixels without the element, and zoom
  // cannot be applied a second time.
  EXPECT_EQ(c.SizeWidth.Style, nullptr);
  ASSERT_EQ(c.Gradient.StopCount(), 1);
  EXPECT_EQ((*c.Gradient.Stops)[0].Position.Style, nullptr);
  EXPECT_EQ((*c.Gradient.Stops)[0].Position.ToPixels(), 4);
  EXPECT_EQ((*c.Gradient.Stops)[0].Color, 0xFF112233u);

  // Without a background the record keeps none.
  THtMetaFillImageRec plain(TRectF{0, 0, 4, 3}, img.get(), 0, 0, nullptr, 1.0f, 0);
  EXPECT_EQ(plain.Background, nullptr);
}

}  // namespace
}  // namespace ht
