// Documents nested as deep as the parser allows: styling, laying out,
// painting and saving them climbs the ancestors about as often per element
// as in a shallow document, whatever the depth.
#include <gtest/gtest.h>

#include "support/paint_probe.h"

namespace ht::test {
namespace {

class DeepTrees : public EngineTest {
 protected:
  // Parses, lays out, paints and saves Html; the steps up to a parent style
  // taken meanwhile.
  static int64_t Run(const String& Html) {
    TProbeSetup setup({hcfCacheTextWidth});
    const int64_t steps = TBaseElementStyle::ParentSteps;
    TOwned<THtDocument> d = ProbeDocument(Html, 320, 300);
    (void)PaintDocument(d.get());
    EXPECT_FALSE(d->OuterHTML().empty());
    return TBaseElementStyle::ParentSteps - steps;
  }
  // Asks every element of Html, laid out, its inherited values; the steps
  // up to a parent style the questions took.
  static int64_t AskInherited(const String& Html) {
    TOwned<THtDocument> d = LayoutDocument(Html, 320, 300);
    const int64_t steps = TBaseElementStyle::ParentSteps;
    for (int pass = 0; pass < 3; ++pass)
      for (TElement* e = d->NextElement(); e; e = e->NextElement()) {
        TBaseElementStyle* s = e->FStyle;
        if (!s) continue;
        (void)s->TextColor();
        (void)s->Cursor();
        (void)s->TextAlign();
        (void)s->LineHeight();
        (void)s->FindProp(cspFontFamily, true);
      }
    return TBaseElementStyle::ParentSteps - steps;
  }
  static String Repeat(const char16_t* Piece, int Count) {
    String s;
    for (int i = 0; i < Count; ++i) s += Piece;
    return s;
  }
};

// Each shape, opened again and again (nested to the parser's depth limit),
// against the same elements closed each time (two or three deep). Every
// element used to look its inherited values up through all its ancestors.
TEST_F(DeepTrees, ClimbTheirAncestorsInProportionToTheirElements) {
  struct Case {
    const char16_t* Deep;
    const char16_t* Shallow;
  };
  const Case cases[] = {
      {u"<td>x", u"<td>x</td>"},
      {u"<b><i>", u"<b><i>x</i></b>"},
      {u"<svg><g>", u"<svg><g></g></svg>"},
      {u"<ul><li>", u"<ul><li>x</li></ul>"},
  };
  constexpr int kCount = 300;  // past the parser's depth limit of 257
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Deep));
    const int64_t shallow = Run(Repeat(c.Shallow, kCount));
    const int64_t deep = Run(Repeat(c.Deep, kCount) + u"x");
    EXPECT_LT(deep, 8 * shallow);
    // The inherited values alone: a walk over the ancestors per question
    // made them about a hundred times as many at this depth. (In standards
    // mode: in quirks mode an inline element's line height is still looked
    // for up to its block.)
    const String standards = u"<!DOCTYPE html>";
    const int64_t askedShallow = AskInherited(standards + Repeat(c.Shallow, kCount));
    const int64_t askedDeep = AskInherited(standards + Repeat(c.Deep, kCount) + u"x");
    EXPECT_LT(askedDeep, 8 * askedShallow);
  }
}

}  // namespace
}  // namespace ht::test
