// Documents nested as deep as the parser allows: styling, laying out,
// painting and saving them costs about as much per element as in a shallow
// document, whatever the depth.
#include <gtest/gtest.h>

#include <chrono>

#include "support/paint_probe.h"

namespace ht::test {
namespace {

class DeepTrees : public EngineTest {
 protected:
  // Parses, lays out, paints and saves Html; the time taken.
  static std::chrono::steady_clock::duration Run(const String& Html) {
    TProbeSetup setup({hcfCacheTextWidth});
    const auto t0 = std::chrono::steady_clock::now();
    TOwned<THtDocument> d = ProbeDocument(Html, 320, 300);
    (void)PaintDocument(d.get());
    EXPECT_FALSE(d->OuterHTML().empty());
    return std::chrono::steady_clock::now() - t0;
  }
  // Asks every element of Html, laid out, its inherited values; the time
  // the questions took.
  static std::chrono::steady_clock::duration AskInherited(const String& Html) {
    TOwned<THtDocument> d = LayoutDocument(Html, 320, 300);
    const auto t0 = std::chrono::steady_clock::now();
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
    return std::chrono::steady_clock::now() - t0;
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
TEST_F(DeepTrees, TakeTimeInProportionToTheirElements) {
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
  constexpr int kCount = 1500;
  (void)Run(Repeat(cases[0].Shallow, kCount));  // the fonts are warm for the timed runs
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Deep));
    const auto shallow = Run(Repeat(c.Shallow, kCount));
    const auto deep = Run(Repeat(c.Deep, kCount) + u"x");
    EXPECT_LT(deep, 8 * shallow);
    // The inherited values alone: a walk over the ancestors per question
    // made them about a hundred times as slow at this depth. (In standards
    // mode: in quirks mode an inline element's line height is still looked
    // for up to its block.)
    const String standards = u"<!DOCTYPE html>";
    const auto askedShallow = AskInherited(standards + Repeat(c.Shallow, kCount));
    const auto askedDeep = AskInherited(standards + Repeat(c.Deep, kCount) + u"x");
    EXPECT_LT(askedDeep, 8 * askedShallow);
  }
}

}  // namespace
}  // namespace ht::test
