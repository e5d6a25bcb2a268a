// The "math" element in HTML documents through the engine fixture: its
// intrinsic size follows the element's font size, its equation is painted
// in the element's colour in its content box, its markup stays in the
// document, and converted DOCX equations render.
#include <sstream>

#include "editor/htmathml/htmathml.h"
#include "htrtf/docxconverter.h"
#include "htrtf/docxtree.h"
#include "support/box_dump.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

THtMathElement* MathOf(THtDocument* D, const String& Id = u"m") {
  return ObjectAs<THtMathElement>(D->GetElementbyId(Id));
}

class MathDocumentTest : public EngineTest {};

TEST_F(MathDocumentTest, IntrinsicSizeFollowsTheFontSize) {
  struct Case {
    const char16_t* Size;
    int Width, Height;
  } cases[] = {{u"20px", 12, 20}, {u"30px", 17, 30}};
  for (const Case& c : cases) {
    TOwned<THtDocument> d = LayoutDocument(String(u"<p style='font-size: ") + c.Size +
                                           u"'>a<math id=m><mi>x</mi></math>b</p>");
    THtMathElement* m = MathOf(d.get());
    ASSERT_NE(m, nullptr);
    int w = 0, h = 0;
    bool ratio = true;
    EXPECT_TRUE(m->HasIntrinsicSize(w, h, ratio));
    EXPECT_EQ(w, c.Width);
    EXPECT_EQ(h, c.Height);
    EXPECT_FALSE(ratio);
    EXPECT_EQ(m->MathDocument()->InitialFontSize, static_cast<int>(c.Height));
    TRectF r = m->InnerRect();
    EXPECT_EQ(ProbeNum(r.Width()) + "x" + ProbeNum(r.Height()), std::to_string(c.Width) + "x" + std::to_string(c.Height));
  }
}

TEST_F(MathDocumentTest, PaintedInTheTextColourInTheContentBox) {
  TOwned<THtDocument> d = ProbeDocument(
      u"<body style='margin:0; font-size: 20px'><math id=m style='display: block; color: #123456; margin: 5px; padding: 3px; "
      u"border: 2px solid red'><mi>x</mi></math></body>");
  std::string log = PaintDocument(d.get());
  THtMathElement* m = MathOf(d.get());
  TRectF r = m->InnerRect();
  // The content box starts after margin, border and padding: 10 px in.
  EXPECT_EQ(ProbeNum(r.Left) + "," + ProbeNum(r.Top), "10,10");
  size_t save = log.find("SaveState\nDrawString \"x\" at=(1,0) font=Arial/20 color=FF123456");
  ASSERT_NE(save, std::string::npos) << log;
  EXPECT_NE(log.find("m=[1 0 0 1 10 10]\nRestoreState", save), std::string::npos) << log;
}

TEST_F(MathDocumentTest, EmptyMathIsADottedSquare) {
  TOwned<THtDocument> d = ProbeDocument(u"<body style='margin:0; font-size: 24px'><math id=m></math></body>");
  ProbeOf(d.get())->LogShapes = true;
  THtMathElement* m = MathOf(d.get());
  int w = 0, h = 0;
  bool ratio;
  m->HasIntrinsicSize(w, h, ratio);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 24);
  std::string log = PaintDocument(d.get());
  EXPECT_NE(log.find("DrawRectangle pen=AA000000/1/hpsDot r=(4,4,20,20)"), std::string::npos) << log;
}

TEST_F(MathDocumentTest, NewMarkupChangesTheNextLayoutAndIsSaved) {
  TOwned<THtDocument> d = LayoutDocument(u"<p style='font-size: 20px'><math id=m><mi>x</mi></math></p>");
  THtMathElement* m = MathOf(d.get());
  m->SetInnerHTML(u"<mfrac><mi>a</mi><mi>b</mi></mfrac>");
  d->CalcSize(800, 600);
  int w = 0, h = 0;
  bool ratio;
  m->HasIntrinsicSize(w, h, ratio);
  EXPECT_EQ(w, 14);  // 10 + 2 margins of the token, 2 of the fraction
  EXPECT_EQ(h, 44);  // 20 + 20 + 2u
  // The markup is the document's own: its children stay and save unchanged.
  EXPECT_EQ(m->Count(), 1);
  EXPECT_EQ(StringToUTF8(m->GetOuterHTML()), "<math id=\"m\"><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
}

TEST_F(MathDocumentTest, OddMarkupLaysOutAndPaints) {
  TOwned<THtDocument> d = ProbeDocument(
      u"<p><math id=m><mi>x</mi></math>after <math><mi =bad>x</mi><m:mi>y</m:mi><mfrac></math>b</p>");
  THtMathElement* m = MathOf(d.get());
  m->SetInnerHTML(u"<msup><mi>x");
  d->CalcSize(800, 600);
  ASSERT_NE(m->MathDocument(), nullptr);
  EXPECT_NE(PaintDocument(d.get()).find("DrawString \"b\""), std::string::npos);
}

// An inline equation's baseline is the text's: "x" stands on the line
// beside "a" and "b" also inside vertical padding (in Chromium too, the
// equation's baseline is the text's and padding does not move it); a
// fraction, which has no baseline, puts its middle at the text's middle;
// "vertical-align: middle" leaves the box to the line's centring; a border adds
// to the box around the padding, and the content box stays the equation's own
// size. The dump lists the line
// and its runs.
TEST_F(MathDocumentTest, InlineEquationSitsOnTheTextBaseline) {
  struct Case {
    const char16_t* Math;
    const char* Line;
  } cases[] = {
      {u"<math><mi>x</mi></math>",
       "line 0 y=0 h=26 asc=20.8 w=41\n"
       "run \"a\" at (0,0) 13x26 asc=20.8\n"
       "run math at (13,0) 15x26 asc=20.8\n"
       "run \"b\" at (28,0) 13x26 asc=20.8\n"},
      {u"<math style='padding: 5px 0'><mi>x</mi></math>",
       "line 0 y=0 h=36 asc=25.8 w=41\n"
       "run \"a\" at (0,5) 13x26 asc=20.8\n"
       "run math at (13,0) 15x36 asc=25.8\n"
       "run \"b\" at (28,5) 13x26 asc=20.8\n"},
      {u"<math style='display: inline-block; padding: 5px 0'><mi>x</mi></math>",
       "line 0 y=0 h=36 asc=25.8 w=41\n"
       "run \"a\" at (0,5) 13x26 asc=20.8\n"
       "run math at (13,0) 15x36 asc=25.8\n"
       "run \"b\" at (28,5) 13x26 asc=20.8\n"},
      // The border adds to the padding: the box is 26 + 2 * (5 + 2) high and
      // its baseline 7 below its top.
      {u"<math style='padding: 5px 0; border: solid; border-width: 2px 0'><mi>x</mi></math>",
       "line 0 y=0 h=40 asc=27.8 w=41\n"
       "run \"a\" at (0,7) 13x26 asc=20.8\n"
       "run math at (13,0) 15x40 asc=27.8\n"
       "run \"b\" at (28,7) 13x26 asc=20.8\n"},
      {u"<math style='display: inline-block; padding: 5px 0; border: solid; border-width: 2px 0'><mi>x</mi></math>",
       "line 0 y=0 h=40 asc=27.8 w=41\n"
       "run \"a\" at (0,7) 13x26 asc=20.8\n"
       "run math at (13,0) 15x40 asc=27.8\n"
       "run \"b\" at (28,7) 13x26 asc=20.8\n"},
      // The rule at 28.5 of 57.2, 7.9 above the baseline at 36.4.
      {u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>",
       "line 0 y=0 h=57 asc=36.4 w=43\n"
       "run \"a\" at (0,15.6) 13x26 asc=20.8\n"
       "run math at (13,0) 17x57 asc=36.4\n"
       "run \"b\" at (30,15.6) 13x26 asc=20.8\n"},
      // The base of x² is the text's height: only the script rises above it.
      {u"<math><msup><mi>x</mi><mn>2</mn></msup></math>",
       "line 0 y=0 h=27 asc=21.44 w=52\n"
       "run \"a\" at (0,.64) 13x26 asc=20.8\n"
       "run math at (13,0) 26x27 asc=21.44\n"
       "run \"b\" at (39,.64) 13x26 asc=20.8\n"},
      {u"<math style='vertical-align: middle'><mi>x</mi></math>",
       "line 0 y=0 h=26 asc=20.8 w=41\n"
       "run \"a\" at (0,0) 13x26 asc=20.8\n"
       "run math at (13,0) 15x26 asc=26\n"
       "run \"b\" at (28,0) 13x26 asc=20.8\n"},
  };
  for (const Case& c : cases) {
    TOwned<THtDocument> d =
        LayoutDocument(String(u"<body style='margin:0; font-size: 26px'><p style='margin:0'>a") + c.Math + u"b</p></body>");
    std::string dump = BoxDump(d->Body(), true), lines;
    // The p's own lines: the runs of its only line, unindented.
    size_t at = dump.find("\n  p at");
    ASSERT_NE(at, std::string::npos) << dump;
    std::istringstream in(dump.substr(dump.find('\n', at + 1) + 1));
    for (std::string l; std::getline(in, l) && (l.rfind("    line", 0) == 0 || l.rfind("      run", 0) == 0);)
      lines += l.substr(l.find_first_not_of(' ')) + "\n";
    EXPECT_EQ(lines, c.Line) << StringToUTF8(c.Math);
    // The content box inside the border and padding is the equation's own size.
    auto* m = ObjectAs<THtMathElement>(d->Body()->GetChild(0)->GetChild(1));
    ASSERT_NE(m, nullptr);
    int w = 0, h = 0;
    bool ratio;
    m->HasIntrinsicSize(w, h, ratio);
    const TRectF r = m->InnerRect();
    EXPECT_EQ(ProbeNum(r.Width()) + "x" + ProbeNum(r.Height()), std::to_string(w) + "x" + std::to_string(h))
        << StringToUTF8(c.Math) << dump;
  }
}

// OMML of a converted DOCX: a fraction, a root, a sub- and a superscript
// and a matrix.
TEST_F(MathDocumentTest, ConvertedDocxEquationsRender) {
  auto run = [](const char* T) { return String(u"<m:r><m:t>") + UTF8ToString(T) + u"</m:t></m:r>"; };
  String omml = u"<m:oMathPara><m:oMath><m:f><m:num>" + run("a") + u"</m:num><m:den>" + run("b") +
                u"</m:den></m:f><m:rad><m:deg/><m:e>" + run("x") + u"</m:e></m:rad><m:sSub><m:e>" + run("y") +
                u"</m:e><m:sub>" + run("1") + u"</m:sub></m:sSub><m:sSup><m:e>" + run("z") + u"</m:e><m:sup>" +
                run("2") + u"</m:sup></m:sSup><m:m><m:mr><m:e>" + run("1") + u"</m:e><m:e>" + run("0") +
                u"</m:e></m:mr><m:mr><m:e>" + run("0") + u"</m:e><m:e>" + run("1") +
                u"</m:e></m:mr></m:m></m:oMath></m:oMathPara>";
  docx::TDocxTree x(StringToUTF8(omml));
  String mathml = TDOCXConverter::OMMLToMathML(x.Root());
  ASSERT_FALSE(mathml.empty());
  TOwned<THtDocument> d = ProbeDocument(u"<body style='margin:0; font-size: 20px'><p>" + mathml + u"</p></body>");
  ProbeOf(d.get())->LogShapes = true;
  std::string log = PaintDocument(d.get());
  // Every token is drawn; the fraction's rule, the radical and the matrix
  // cells too.
  for (const char* t : {"\"a\"", "\"b\"", "\"x\"", "\"y\"", "\"1\"", "\"z\"", "\"2\"", "\"0\""})
    EXPECT_NE(log.find(std::string("DrawString ") + t), std::string::npos) << t << "\n" << log;
  EXPECT_NE(log.find("DrawLine"), std::string::npos) << log;
  EXPECT_NE(log.find("DrawPath"), std::string::npos) << log;
}

}  // namespace
}  // namespace ht::test
