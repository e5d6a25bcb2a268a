// The MathML tag registry: every registered tag gets its class, lookup
// folds A-Z only, and everything else is a plain node that lays out as a
// row.
#include "math_fixture.h"
#include "htmlpars/elementclasses.h"

namespace ht::test {
namespace {

// Several tags may share a class: mtd gets the row class, while mtr gets plain TMathElement. MFRAC
// folds to mfrac, but the accented letter in the last case is not folded away, so that tag matches
// no fraction.
TEST(MathRegistry, TagsFindTheirClasses) {
  const struct {
    const char16_t* Tag;
    const char* Class;
  } cases[] = {
      {u"mtext", "TMathTextElement"},      {u"mrow", "TMathMrowElement"},
      {u"menclose", "TMathMEncloseElement"}, {u"mtd", "TMathMrowElement"},
      {u"mi", "TMathTextElement"},         {u"mn", "TMathTextElement"},
      {u"mo", "TMathTextElement"},         {u"mspace", "TMathTextElement"},
      {u"ms", "TMathTextElement"},         {u"msup", "TMathSupElement"},
      {u"msub", "TMathSubElement"},        {u"msubsup", "TMathSubSupElement"},
      {u"munderover", "TMathSubSupElement"}, {u"mover", "TMathOverElement"},
      {u"munder", "TMathUnderElement"},    {u"mmultiscripts", "TMathMultiScriptsElement"},
      {u"mfrac", "TMathFracElement"},      {u"MFRAC", "TMathFracElement"},
      {u"msqrt", "TMathSqrtElement"},      {u"mroot", "TMathRootElement"},
      {u"mtable", "TMathTableElement"},    {u"mfenced", "TMathFencedElement"},
      {u"ph", "TMathPlaceholderElement"},  {u"math", "TMathElement"},
      {u"mtr", "TMathElement"},            {u"mprescripts", "TMathElement"},
      {u"mstyle", "TMathElement"},         {u"semantics", "TMathElement"},
      {u"", "TMathElement"},               {u"M\u00C9FRAC", "TMathElement"},
  };
  // The class is dereferenced with no null check, so even the empty tag has to yield one.
  for (const auto& c : cases)
    EXPECT_EQ(StringToUTF8(MathElementClasses()->GetElementClass(c.Tag)->ClassName()), c.Class)
        << StringToUTF8(c.Tag);
}

TEST(MathRegistry, TreeNodesAreMathNodes) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mstyle><mi>x</mi></mstyle>text<mtable rowspacing='9px' "
                                         u"columnalign='left'><mtr><mtd columnspan='2'><mn>1</mn></mtd></mtr>"
                                         u"</mtable></math>");
  // The three children are mstyle, the bare text and mtable. A wrong count ends the test here,
  // before indexes 1 and 2 are used below.
  ASSERT_EQ(d->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(d->GetElement(i), nullptr) << i;
  // Bare text between tags becomes a child of its own, with the plain class and not the
  // TMathTextElement that mi or mn get.
  EXPECT_EQ(StringToUTF8(d->GetElement(1)->ClassName()), "TMathElement");
  // No attribute of a table, row or cell is read.
  TOwned<TMathDocument> plain =
      MeasuredMath(u"<math><mtable><mtr><mtd><mn>1</mn></mtd></mtr></mtable></math>");
  TMathElement* table = d->GetElement(2);
  EXPECT_EQ(Num(table->InnerWidth) + "x" + Num(table->InnerHeight), "19x28");
  // The dumps start at the row, because the tables themselves stand at different places: one
  // follows two siblings, the other is alone in its equation.
  EXPECT_EQ(DumpMath(table->GetElement(0)), DumpMath(plain->GetElement(0)->GetElement(0)));
}

}  // namespace
}  // namespace ht::test
