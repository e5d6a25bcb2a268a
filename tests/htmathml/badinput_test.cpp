// Bad input: unreadable text, stray text, hostile attributes, odd child
// counts, and deep and wide equations (measured, painted, hit-tested and
// walked without overflowing the stack, in work linear in their size).
#include <cmath>

#include "math_fixture.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

TEST(MathBadInput, ReaderErrorsReachTheCaller) {
  try {
    TMathDocument::FromXML(u"<math><mi>a < b</mi></math>");
    // FAIL ends the test at once, so a reader that accepts the bare "<" is reported here and never
    // reaches the handler.
    FAIL() << "no error";
  } catch (const EHtmlParserException& e) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the message may vary.
    EXPECT_EQ(std::string(e.what()).rfind("Invalid tag name", 0), 0u) << e.what();
  }
}

TEST(MathBadInput, TextOutsideElements) {
  TOwned<TMathDocument> d = MeasuredMath(u"junk before <math><mi>x</mi></math>");
  EXPECT_EQ(StringToUTF8(d->Code()), "<math><mi>x</mi></math>");
  TOwned<TMathDocument> e = MeasuredMath(u"no element at all");
  // With no element to hold, the document has no children, yet it still gets a size of 26x26
  // instead of collapsing to zero.
  EXPECT_EQ(e->Count(), 0);
  EXPECT_EQ(Num(e->InnerWidth) + "x" + Num(e->InnerHeight), "26x26");
  // Text between elements becomes a node of its own that lays out empty.
  TOwned<TMathDocument> t = MeasuredMath(u"<math><mi>x</mi>stray<mi>y</mi></math>");
  ASSERT_EQ(t->Count(), 3);
  EXPECT_TRUE(t->GetElement(1)->Tag().empty());
  // The tokens take 15 each, so the empty node between them accounts for the other 2: 15 + 2 + 15.
  EXPECT_EQ(Num(t->InnerWidth), "32");
}

TEST(MathBadInput, HostileAttributesAndOddChildren) {
  // The checks after the loop pick cases[1] and cases[2] by position, so a new case belongs at the
  // end.
  const char16_t* cases[] = {
      u"<math><mi mathsize='1e9px'>x</mi><mn style='font-size: nanpx'>1</mn></math>",
      u"<math><mfrac linethickness='1e9px'><mi>a</mi><mi>b</mi></mfrac></math>",
      u"<math><mfrac linethickness='-3px'><mi>a</mi><mi>b</mi></mfrac><mfrac linethickness='nan'><mi>a</mi>"
      u"<mi>b</mi></mfrac></math>",
      u"<math><mfenced open='((((((((((((((((((((((((((((((((' close=''><mi>x</mi></mfenced></math>",
      u"<math><menclose notation='&#x1F600;&lt;&gt;'><mi>x</mi></menclose></math>",
      u"<math><mmultiscripts><mi>x</mi><mi>a</mi><mprescripts/><mi>b</mi><mprescripts/><mi>c</mi>"
      u"<mi>d</mi><mi>e</mi></mmultiscripts></math>",
      u"<math><mmultiscripts><mi>x</mi><mprescripts/></mmultiscripts><mmultiscripts/></math>",
      u"<math><munderover><mi>x</mi></munderover><munderover/><msubsup><mi>x</mi><mi>y</mi></msubsup></math>",
      u"<math><mroot><mi>x</mi><mi>y</mi><mi>z</mi></mroot><mroot/><msqrt/></math>",
      u"<math><mfrac><mi>a</mi></mfrac><mfrac/><msup/><msub><mi>x</mi></msub><mover/><munder><mi>x</mi></munder></math>",
      u"<math><mtable><mtr/><mi>x</mi><mtr><mtd/></mtr></mtable><mtable/></math>",
  };
  for (const char16_t* c : cases) {
    TOwned<TMathDocument> d = MeasuredMath(c);
    EXPECT_TRUE(std::isfinite(d->InnerWidth) && std::isfinite(d->InnerHeight)) << StringToUTF8(c);
    std::string log = PaintLog(d.get());
    // The size check sees only the outer box; a bad coordinate deeper in the equation shows up as
    // "nan" in the paint log.
    EXPECT_EQ(log.find("nan"), std::string::npos) << StringToUTF8(c) << "\n" << log;
    d->CaretStart();
    // The cap of 200 steps ends the walk even if the caret were to circle in an odd tree.
    for (int i = 0; i < 200 && d->CaretNext();) ++i;
  }
  // A thickness beyond reason is held at 1000 px; a negative or unreadable
  // one draws nothing.
  TOwned<TMathDocument> huge = MeasuredMath(cases[1]);
  EXPECT_NE(PaintLog(huge.get()).find("pen=FF000000/1000/"), std::string::npos);
  TOwned<TMathDocument> none = MeasuredMath(cases[2]);
  // The whole log is searched, so neither the -3px fraction nor the "nan" one may draw a rule.
  EXPECT_EQ(PaintLog(none.get()).find("DrawLine"), std::string::npos);
}

String Repeat(const char16_t* S, int N) {
  String r;
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

// Measures the equation on the counting surface and answers the number of
// texts measured.
int MeasureCalls(TMathDocument* D) {
  // Calc takes a canvas class and not an instance, so the counter sits on the shared class object
  // and must be cleared before each run.
  const TCountingMeasureCanvasClass* cls = TCountingMeasureCanvas::StaticClass();
  cls->MeasureCalls = 0;
  D->Calc(cls);
  return cls->MeasureCalls;
}

TEST(MathBadInput, WorkIsLinearInTheSize) {
  // Nested tables measure each cell once, not once per enclosing level.
  for (int depth : {4, 12}) {
    String open = Repeat(u"<mtable><mtr><mtd>", depth), close = Repeat(u"</mtd></mtr></mtable>", depth);
    TOwned<TMathDocument> d = TMathDocument::FromXML(u"<math>" + open + u"<mi>x</mi>" + close + u"</math>");
    // One token means one measurement at any depth. Measuring a cell twice per level would give 16
    // calls at depth 4 and 4096 at depth 12.
    EXPECT_EQ(MeasureCalls(d.get()), 1) << depth;
  }
  for (int n : {100, 1000}) {
    TOwned<TMathDocument> d = TMathDocument::FromXML(u"<math>" + Repeat(u"<mi>x</mi>", n) + u"</math>");
    EXPECT_EQ(MeasureCalls(d.get()), n);
  }
}

// Runs layout, painting, hit-testing and the caret walk in turn. Calc comes first because the hit
// test reads OuterRect. For deep input, simply returning is much of the test.
void Exercise(TMathDocument* D) {
  D->Calc(TProbeCanvas::StaticClass());
  TOwned<TMeasureCanvas> c = MakeOwned<TMeasureCanvas>();
  D->Paint(c.get(), {0, 0, 800, 600});
  TMathElement* t = nullptr;
  int pos = 0;
  // The point lies one unit inside the bottom right corner, and t starts as null so that the check
  // proves an element was found.
  D->HitTest(D->OuterRect.Right - 1, D->OuterRect.Bottom - 1, t, pos);
  EXPECT_NE(t, nullptr);
  D->CaretStart();
  int steps = 0;
  while (D->CaretNext()) ++steps;
  EXPECT_GT(steps, 0);
  D->CaretEnd();
  D->AbsoluteCaretPosition();
}

TEST(MathBadInput, DeepAndWideEquations) {
  // Each msup holds the next one as its exponent, so two levels would read x^(x^y); here the y
  // sits under 1000 of them.
  TOwned<TMathDocument> deep = TMathDocument::FromXML(u"<math>" + Repeat(u"<msup><mi>x</mi>", 1000) + u"<mi>y</mi>" +
                                                      Repeat(u"</msup>", 1000) + u"</math>");
  Exercise(deep.get());
  // Scripts of scripts stop shrinking at the smallest script font.
  TMathElement* e = deep.get();
  // The first step enters the outermost msup, child 0 of the document; the other 999 follow the
  // exponent, child 1, and end at the innermost msup.
  for (int i = 0; i < 1000; ++i) e = e->GetElement(e == deep.get() ? 0 : 1);
  EXPECT_EQ(Num(e->GetElement(1)->FFont->Height()), "8");
  TOwned<TMathDocument> wide = TMathDocument::FromXML(u"<math>" + Repeat(u"<mi>x</mi>", 10000) + u"</math>");
  Exercise(wide.get());
  // 10000 tokens of 15 each.
  EXPECT_EQ(Num(wide->InnerWidth), "150000");
  String row = u"<mtr>" + Repeat(u"<mtd><mn>1</mn></mtd>", 100) + u"</mtr>";
  TOwned<TMathDocument> table = TMathDocument::FromXML(u"<math><mtable>" + Repeat(row.c_str(), 1000) + u"</mtable></math>");
  table->Calc(TProbeCanvas::StaticClass());
  EXPECT_EQ(Num(table->InnerWidth), "1704");  // 2 + 100 x (15 + 2) and the table's margins
  // 1000 rows of 28 each.
  EXPECT_EQ(Num(table->InnerHeight), "28000");
}

TEST(MathBadInput, SmallBaseFontKeepsReadableScripts) {
  TOwned<TMathDocument> d = TMathDocument::FromXML(u"<math><msub><mi>x</mi><mn>2</mn></msub></math>");
  // The base size has to be set before Calc lays out the equation. At 6 it is already below the
  // script minimum, so the subscript comes out at 8, larger than its base.
  d->InitialFontSize = 6;
  d->Calc(TProbeCanvas::StaticClass());
  EXPECT_EQ(Num(d->GetElement(0)->GetElement(1)->FFont->Height()), "8");
}

TEST(MathBadInput, MathDeepInAPage) {
  StartEngine();
  // The 300 mrows sit inside 300 divs, so the page's nesting and the equation's add up on the way
  // to the token.
  String html = Repeat(u"<div>", 300) + u"<math>" + Repeat(u"<mrow>", 300) + u"<mi>x</mi>" + Repeat(u"</mrow>", 300) +
                u"</math>" + Repeat(u"</div>", 300);
  TOwned<THtDocument> d = ProbeDocument(html);
  EXPECT_NO_THROW(PaintDocument(d.get()));
}

}  // namespace
}  // namespace ht::test
