// The node: painting a token, the alignment helpers, fonts from the style
// attribute and the variants, and hit testing.
#include "math_fixture.h"

namespace ht::test {
namespace {

TEST(MathNode, TokenPaintsCentredInTheRootColour) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>x</mi></math>");
  TMathElement* x = d->GetElement(0);
  EXPECT_EQ(MathRect(x->OuterRect), "(0,0,15,26)");
  EXPECT_EQ(Num(x->OuterWidth()), "15");
  d->Color = 0xFF123456;
  EXPECT_EQ(PaintLog(d.get(), {0, 0, 101, 100}),
            "DrawString \"x\" at=(44,37) font=Arial/26 color=FF123456 opacity=1 m=[1 0 0 1 0 0]\n");
  EXPECT_EQ(d->FLeftOffset, 43);
  EXPECT_EQ(d->FTopOffset, 37);
}

TEST(MathNode, UnmeasuredTreePaintsNothing) {
  TOwned<TMathDocument> d = TMathDocument::FromXML(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
  EXPECT_EQ(PaintLog(d.get()), "");
  // A child never measured stays dark even when its parent was measured.
  d->Calc(TProbeCanvas::StaticClass());
  TOwned<TMathElement> loose = MakeOwned<TMathTextElement>();
  loose->SetTag(u"mi");
  loose->SetValue(u"q");
  TOwned<TProbeCanvas> c = MakeOwned<TProbeCanvas>();
  loose->Draw({c.get(), 0, 0});
  EXPECT_TRUE(c->Log.empty());
}

TEST(MathNode, ChildOffsetAndFitChildren) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>x</mi><mi>y</mi></math>");
  TMathElement* x = d->GetElement(0);
  // A width smaller than the box only moves it vertically.
  x->ChildOffset(30, 0, 5);
  EXPECT_EQ(MathRect(x->OuterRect), "(0,9.2,15,35.2)");
  // Centred in a wider width.
  x->ChildOffset(20.8, 0, 25);
  EXPECT_EQ(MathRect(x->OuterRect), "(5,0,20,26)");
  // Nothing above 0: still moved down by the minimum shift.
  d->FitChildren(2);
  EXPECT_EQ(MathRect(x->OuterRect), "(5,2,20,28)");
  EXPECT_EQ(MathRect(d->GetElement(1)->OuterRect), "(15,2,30,28)");
  EXPECT_EQ(Num(d->InnerHeight), "28");
  EXPECT_EQ(Num(d->Ascent), "22.8");
}

struct FontCase {
  const char16_t* MathML;
  const char* Font;  // family/height and styles of the first token
};

std::string FontOf(TMathElement* E) {
  std::string s = StringToUTF8(E->FFont->Family()) + "/" + Num(E->FFont->Height());
  if (E->FFont->Style().Contains(hfsBold)) s += " bold";
  if (E->FFont->Style().Contains(hfsItalic)) s += " italic";
  return s;
}

TEST(MathNode, TokenFonts) {
  const FontCase cases[] = {
      {u"<mi>abc</mi>", "Arial/26 italic"},
      {u"<mi mathvariant='normal'>x</mi>", "Arial/26"},
      {u"<mn>1</mn>", "Arial/26"},
      {u"<mo>+</mo>", "Arial/26"},
      {u"<mn mathvariant='bold'>1</mn>", "Arial/26 bold"},
      {u"<mi mathvariant='bold-italic'>x</mi>", "Arial/26 bold italic"},
      {u"<mi mathvariant='monospace'>x</mi>", "Courier New/26 italic"},
      {u"<mi mathvariant='fraktur'>x</mi>", "Arial/26 italic"},
      {u"<mn mathsize='small'>1</mn>", "Arial/18"},
      {u"<mn style='font-weight: bold'>1</mn>", "Arial/26 bold"},
      {u"<mn style='font-style: italic; font-size: 30px'>1</mn>", "Arial/30 italic"},
      {u"<mn style=\"font-family: 'Cambria Math'\">1</mn>", "Cambria Math/26"},
      {u"<mn style='font-family: Cambria Math'>1</mn>", "Cambria Math/26"},
      // Hostile sizes are held within 1..1000 px.
      {u"<mn style='font-size: 1000000000px'>1</mn>", "Arial/1000"},
      {u"<mn style='font-size: -5px'>1</mn>", "Arial/1"},
  };
  for (const FontCase& c : cases) {
    TOwned<TMathDocument> d = MeasuredMath(String(u"<math>") + c.MathML + u"</math>");
    EXPECT_EQ(FontOf(d->GetElement(0)), c.Font) << StringToUTF8(c.MathML);
  }
}

TEST(MathNode, CambriaMathFromTheContextBecomesCambria) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mrow style='font-family: Cambria Math'><mi>x</mi></mrow></math>");
  TMathLayoutContext c;
  c.CanvasClass = TProbeCanvas::StaticClass();
  c.Font = c.CanvasClass->SharedFontCollection()->GetFont(u"Cambria Math", 20, THtFontStyles());
  TMathElement* x = d->GetElement(0)->GetElement(0);
  EXPECT_EQ(StringToUTF8(x->SelectFont(c, THtFontStyles(), String(), 0)->Family()), "Cambria");
}

struct HitCase {
  float X, Y;
  const char* Target;  // tag and CharPos
};

std::string HitAt(TMathDocument* D, float X, float Y) {
  TMathElement* t = nullptr;
  int pos = 0;
  D->HitTest(X, Y, t, pos);
  return t ? StringToUTF8(t->Tag()) + (t->Value().empty() ? "" : " " + StringToUTF8(t->Text())) + " " +
                 std::to_string(pos)
           : "nil";
}

TEST(MathNode, HitTesting) {
  // xy (0..28), "z" (28..43), a fraction (43..60) of "a" over "b".
  TOwned<TMathDocument> d =
      MeasuredMath(u"<math><mi>xy</mi><mi>z</mi><mfrac><mi>a</mi><mi>b</mi></mfrac></math>");
  const HitCase cases[] = {
      {1, 30, "mi xy 1"},     // left of the first character's middle
      {7.4, 30, "mi xy 1"},   // 13 - 6.5 = 6.5 passed: x is 6.4 in
      {7.6, 30, "mi xy 2"},
      {21, 30, "mi xy 3"},    // within half a character of the right edge
      {27.5, 30, "mi xy 3"},
      {45, 10, "mi a 1"},
      {59, 50, "mi b 2"},
      {-1, 30, "math 1"},     // outside the root: before it on the left
      {100, 30, "math 2"},    // and after it elsewhere
      {30, 100, "math 2"},
  };
  for (const HitCase& c : cases) EXPECT_EQ(HitAt(d.get(), c.X, c.Y), c.Target) << c.X << "," << c.Y;
}

TEST(MathNode, HitRightOfTheLastChildPutsTheCaretAfterIt) {
  // The base stands centred under a wide script; right of it is still the
  // element.
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mover><mi>x</mi><mi>nnnnnn</mi></mover></math>");
  EXPECT_EQ(HitAt(d.get(), 55, 30), "mi x 2");
  TOwned<TMathDocument> s = MeasuredMath(u"<math><mover><msqrt><mi>x</mi></msqrt><mi>nnnnnnnn</mi></mover></math>");
  // A root has no stop after it: the caret goes to its last position.
  EXPECT_EQ(HitAt(s.get(), 70, 30), "mi x 2");
}

}  // namespace
}  // namespace ht::test
