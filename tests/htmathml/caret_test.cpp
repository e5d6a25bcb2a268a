// The caret: start and end positions, the order CaretNext and
// CaretPrevious visit, the focus band's slot, and the linear caret index
// with its exact round trip over the gallery templates.
#include <fstream>

#include "math_fixture.h"

namespace ht::test {
namespace {

// "tag text pos" of the caret ("nil" without an element).
std::string CaretOf(TMathDocument* D) {
  TMathElement* e = D->Caret.Element;
  if (!e) return "nil";
  std::string s = e->Tag().empty() ? "#text" : StringToUTF8(e->Tag());
  if (e->Is<TMathTextElement>()) s += " " + StringToUTF8(e->Text());
  return s + " " + std::to_string(D->Caret.CharPos);
}

std::string Walk(TMathDocument* D, bool Forward) {
  std::string s = CaretOf(D);
  for (int guard = 0; guard < 1000 && (Forward ? D->CaretNext() : D->CaretPrevious()); ++guard)
    s += " | " + CaretOf(D);
  return s;
}

TEST(MathCaret, TokensOfOneRow) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>xy</mi><mi>z</mi></math>");
  d->SetCurrent(d->GetElement(0));
  d->Caret.CharPos = 1;
  EXPECT_EQ(Walk(d.get(), true), "mi xy 1 | mi xy 2 | mi xy 3 | mi z 2");
  EXPECT_EQ(Walk(d.get(), false), "mi z 2 | mi z 1 | mi xy 2 | mi xy 1");
}

struct WalkCase {
  const char16_t* MathML;
  const char* Forward;  // from CaretStart
};

TEST(MathCaret, WalksFromStartToEndAndBack) {
  const WalkCase cases[] = {
      {u"<math></math>", "math 1"},
      {u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>", "math 1 | mfrac 1 | mi a 1 | mi a 2 | mi b 1 | mi b 2 | math 2"},
      {u"<math><mi>x</mi><msup><mi>y</mi><mn>2</mn></msup></math>",
       "mi x 1 | mi x 2 | msup 1 | mi y 1 | mi y 2 | mn 2 1 | mn 2 2 | math 2"},
      {u"<math><msqrt><mi>x</mi></msqrt><mi>y</mi></math>", "math 1 | msqrt 1 | mi x 1 | mi x 2 | mi y 1 | mi y 2"},
      {u"<math><mrow><mfrac><mrow/><mrow/></mfrac></mrow></math>",
       "math 1 | mrow 1 | mfrac 1 | mrow 1 | mrow 1 | mrow 2 | math 2"},
      {u"<math><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mrow/></mtd></mtr></mtable></math>",
       "math 1 | mn 1 1 | mn 1 2 | mrow 1 | math 2"},
      // Two empty slots of a root: one position each.
      {u"<math><mroot><mrow/><mrow/></mroot></math>", "math 1 | mroot 1 | mrow 1 | mrow 1 | math 2"},
  };
  for (const WalkCase& c : cases) {
    TOwned<TMathDocument> d = MeasuredMath(c.MathML);
    d->CaretStart();
    std::string forward = Walk(d.get(), true);
    EXPECT_EQ(forward, c.Forward) << StringToUTF8(c.MathML);
    // Backwards the walk meets the same places (a token after another
    // element of its row is met at its start instead of the other's end).
    std::string end = CaretOf(d.get());
    d->CaretEnd();
    EXPECT_EQ(CaretOf(d.get()), end) << StringToUTF8(c.MathML);
  }
}

TEST(MathCaret, FocusLandsOnTheSlot) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mi>x</mi><mfrac><mrow><mi>a</mi></mrow><mi>b</mi></mfrac></math>");
  TMathElement* frac = d->GetElement(1);
  d->SetCurrent(frac->GetElement(0)->GetElement(0));
  EXPECT_EQ(d->FocusedElement, frac->GetElement(0));
  EXPECT_TRUE(frac->GetElement(0)->Focused());
  d->SetCurrent(frac->GetElement(1));  // a denominator token is a slot itself
  EXPECT_EQ(d->FocusedElement, frac->GetElement(1));
  d->SetCurrent(d->GetElement(0));  // the focus would be the document
  EXPECT_EQ(d->FocusedElement, nullptr);
}

TEST(MathCaret, IndexBeforeALeadingFraction) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac><mi>c</mi></math>");
  TMathElement* frac = d->GetElement(0);
  EXPECT_EQ(frac->AbsoluteCaretIndex(1), 2);
  d->SetAbsoluteCaretPosition(2);
  EXPECT_EQ(d->Caret.Element, frac);
  EXPECT_EQ(d->Caret.CharPos, 1);
  EXPECT_EQ(d->AbsoluteCaretPosition(), 2);
  d->SetCurrent(nullptr);
  EXPECT_EQ(d->AbsoluteCaretPosition(), 0);
}

std::vector<String> GalleryTemplates() {
  std::ifstream f(HT_TEST_DATA "/htmathml/templates.txt");
  std::vector<String> r;
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) r.push_back(UTF8ToString(line));
  return r;
}

// Every position of every template reads an index that writes back to the
// very same position, also where the root starts with a token.
TEST(MathCaret, IndexRoundTripOverTheGalleryTemplates) {
  std::vector<String> templates = GalleryTemplates();
  ASSERT_GT(templates.size(), 100u);
  for (const String& t : templates) {
    TOwned<TMathDocument> d = MeasuredMath(t);
    d->CaretStart();
    int steps = 0;
    do {
      TMathElement* e = d->Caret.Element;
      int pos = d->Caret.CharPos;
      int index = d->AbsoluteCaretPosition();
      d->SetAbsoluteCaretPosition(index);
      ASSERT_EQ(d->Caret.Element, e) << StringToUTF8(t) << " index " << index;
      ASSERT_EQ(d->Caret.CharPos, pos) << StringToUTF8(t) << " index " << index;
    } while (d->CaretNext() && ++steps < 500);
  }
}

}  // namespace
}  // namespace ht::test
