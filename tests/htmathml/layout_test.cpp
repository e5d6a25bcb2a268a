// Layout of each element class and of the edge cases of the row layout,
// as a dump of the equation tree on the measuring surface at 26 px.
#include "math_fixture.h"

namespace ht::test {
namespace {

struct LayoutCase {
  const char* Name;
  const char16_t* MathML;
  const char* Dump;
};

const LayoutCase kLayoutCases[] = {
    // base as high as a sibling token, script font Round(18.72), baseline at 0.7 A, then moved down 0.64
    {"Superscript", u"<math><msup><mi>x</mi><mn>2</mn></msup><mi>y</mi></math>",
     R"(math (0,0,41.5,26.64) 41.5x26.64 a=21.44 c=13.64
  msup (0,0,26.5,26.64) 24.5x26.64 a=21.44 c=13.64
    mi (0,.64,15,26.64) 13x26 a=20.8 c=13
    mn (14,0,25.5,19) 9.5x19 a=15.2 c=9.5
  mi (26.5,.64,41.5,26.64) 13x26 a=20.8 c=13
)"},
    // numerator at 0, denominator at 31.2, centre 28.6, no baseline
    {"Fraction", u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>",
     R"(math (0,0,17,57.2) 17x57.2 a=0 c=28.6 mid
  mfrac (0,0,17,57.2) 15x57.2 a=0 c=28.6 mid
    mi (0,0,15,26) 13x26 a=20.8 c=13
    mi (0,31.2,15,57.2) 13x26 a=20.8 c=13
)"},
    // height from both the baseline and the centre line
    {"BaselineAndCentredChild", u"<math><mi>x</mi><mfrac><mi>a</mi><mi>b</mi></mfrac></math>",
     R"(math (0,0,32,57.2) 32x57.2 a=36.4 c=28.6
  mi (0,15.6,15,41.6) 13x26 a=20.8 c=13
  mfrac (15,0,32,57.2) 15x57.2 a=0 c=28.6 mid
    mi (0,0,15,26) 13x26 a=20.8 c=13
    mi (0,31.2,15,57.2) 13x26 a=20.8 c=13
)"},
    // no child has a baseline: the row aligns on its centre
    {"OnlyCentredChildren", u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac><mtable><mtr><mtd><mn>1</mn></mtd></mtr></mtable></math>",
     R"(math (0,0,38,57.2) 38x57.2 a=0 c=28.6 mid
  mfrac (0,0,17,57.2) 15x57.2 a=0 c=28.6 mid
    mi (0,0,15,26) 13x26 a=20.8 c=13
    mi (0,31.2,15,57.2) 13x26 a=20.8 c=13
  mtable (17,14.6,38,42.6) 19x28 a=0 c=14 mid
    mtr (0,0,19,26) 15x26 a=20.8 c=13
      mtd (2,0,17,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
)"},
    // radicand at H/2, 2 px above it
    {"SquareRoot", u"<math><msqrt><mi>x</mi></msqrt></math>",
     R"(math (0,0,30,28) 30x28 a=22.8 c=15
  msqrt (0,0,30,28) 28x28 a=22.8 c=15
    mi (13,2,28,28) 13x26 a=20.8 c=13
)"},
    // radicand at 7u
    {"RootOneCharIndex", u"<math><mroot><mi>x</mi><mn>3</mn></mroot></math>",
     R"(math (0,0,32.6,29.4) 32.6x29.4 a=24.2 c=16.4
  mroot (0,0,32.6,29.4) 30.6x29.4 a=24.2 c=16.4
    mi (18.2,3.4,33.2,29.4) 13x26 a=20.8 c=13
    mn (0,0,9,14) 7x14 a=11.2 c=7
)"},
    // an index wider than 4u pushes the radicand right
    {"RootWideIndex", u"<math><mroot><mi>x</mi><mn>12345</mn></mroot></math>",
     R"(math (0,0,59.2,29.4) 59.2x29.4 a=24.2 c=16.4
  mroot (0,0,59.2,29.4) 57.2x29.4 a=24.2 c=16.4
    mi (44.8,3.4,59.8,29.4) 13x26 a=20.8 c=13
    mn (0,0,37,14) 35x14 a=11.2 c=7
)"},
    {"Subscript", u"<math><msub><mi>x</mi><mn>1</mn></msub></math>",
     R"(math (0,0,26.5,28.76) 26.5x28.76 a=20.8 c=13
  msub (0,0,26.5,28.76) 24.5x28.76 a=20.8 c=13
    mi (0,0,15,26) 13x26 a=20.8 c=13
    mn (14,9.76,25.5,28.76) 9.5x19 a=15.2 c=9.5
)"},
    // as wide as the base plus the wider script, both scripts at one x
    {"SubSup", u"<math><msubsup><mi>x</mi><mn>1</mn><mn>222</mn></msubsup></math>",
     R"(math (0,0,47.5,41.88) 47.5x41.88 a=29.76 c=21.96
  msubsup (0,0,47.5,41.88) 45.5x41.88 a=29.76 c=21.96
    mi (0,8.96,15,34.96) 13x26 a=20.8 c=13
    mn (15,22.88,26.5,41.88) 9.5x19 a=15.2 c=9.5
    mn (15,0,45.5,19) 28.5x19 a=15.2 c=9.5
)"},
    // base and under-script centred under the wide over-script
    {"UnderOverWideOver", u"<math><munderover><mo>&#x2211;</mo><mi>i</mi><mi>nnnnnn</mi></munderover></math>",
     R"(math (0,0,61,61.4) 61x61.4 a=39.8 c=32
  munderover (0,0,61,61.4) 59x61.4 a=39.8 c=32
    mo (22,19,37,45) 13x26 a=20.8 c=13
    mi (23.75,42.4,35.25,61.4) 9.5x19 a=15.2 c=9.5
    mi (0,0,59,19) 57x19 a=15.2 c=9.5
)"},
    // an accent script counts a third of its height
    {"UnderAccent", u"<math><munder><mi>x</mi><mo>-</mo></munder></math>",
     R"(math (0,0,17,45) 17x45 a=20.8 c=13
  munder (0,0,17,45) 15x45 a=20.8 c=13
    mi (0,0,15,26) 13x26 a=20.8 c=13
    mo (1.75,26,13.25,45) 9.5x6.333 a=15.2 c=9.5
)"},
    {"OverArrow", u"<math><mover><mi>x</mi><mo>&#x2192;</mo></mover></math>",
     R"(math (0,0,17,45) 17x45 a=39.8 c=32
  mover (0,0,17,45) 15x45 a=39.8 c=32
    mi (0,19,15,45) 13x26 a=20.8 c=13
    mo (1.75,0,13.25,19) 9.5x19 a=15.2 c=9.5
)"},
    // pre-scripts right-aligned against the base
    {"MultiScripts", u"<math><mmultiscripts><mi>X</mi><mi>a</mi><mi>b</mi><mprescripts/><mi>c</mi><mi>dd</mi></mmultiscripts></math>",
     R"(math (0,0,49.5,41.88) 49.5x41.88 a=29.76 c=21.96
  mmultiscripts (0,0,49.5,41.88) 47.5x41.88 a=29.76 c=21.96
    mi (21,8.96,36,34.96) 13x26 a=20.8 c=13
    mi (36,22.88,47.5,41.88) 9.5x19 a=15.2 c=9.5
    mi (36,0,47.5,19) 9.5x19 a=15.2 c=9.5
    mprescripts (0,8.96,0,8.96) 0x0 a=0 c=0
    mi (9.5,22.88,21,41.88) 9.5x19 a=15.2 c=9.5
    mi (0,0,21,19) 19x19 a=15.2 c=9.5
)"},
    // the fence widths are the margins
    {"Fenced", u"<math><mfenced><mi>x</mi></mfenced></math>",
     R"(math (0,0,41,26) 41x26 a=20.8 c=13
  mfenced (0,0,41,26) 15x26 a=20.8 c=13
    mi (0,0,15,26) 13x26 a=20.8 c=13
)"},
    // 2 + 2 x (15 + 2) wide, 56 high, centred
    {"Table2x2", u"<math><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr><mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd></mtr></mtable></math>",
     R"(math (0,0,38,56) 38x56 a=0 c=28 mid
  mtable (0,0,38,56) 36x56 a=0 c=28 mid
    mtr (0,0,36,26) 30x26 a=20.8 c=13
      mtd (2,0,17,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
      mtd (19,0,34,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
    mtr (0,28,36,54) 30x26 a=20.8 c=13
      mtd (2,0,17,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
      mtd (19,0,34,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
)"},
    // as many columns as the longest row
    {"TableRaggedRows", u"<math><mtable><mtr><mtd><mn>1</mn></mtd></mtr><mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd><mtd><mn>5</mn></mtd></mtr></mtable></math>",
     R"(math (0,0,55,56) 55x56 a=0 c=28 mid
  mtable (0,0,55,56) 53x56 a=0 c=28 mid
    mtr (0,0,53,26) 15x26 a=20.8 c=13
      mtd (2,0,17,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
    mtr (0,28,53,54) 45x26 a=20.8 c=13
      mtd (2,0,17,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
      mtd (19,0,34,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
      mtd (36,0,51,26) 15x26 a=20.8 c=13 mid
        mn (0,0,15,26) 13x26 a=20.8 c=13
)"},
    // empty row: a square of the font height; mspace: margins only; ms: no quotes; mathsize small 18 px
    {"SlotsSpacesAndSmall", u"<math><mrow/><mspace width='3em'/><ms>ab</ms><mi mathsize='small'>x</mi></math>",
     R"(math (0,0,67,26) 67x26 a=20.8 c=13
  mrow (0,0,26,26) 26x26 a=20.8 c=13
  mspace (26,0,28,26) 0x26 a=20.8 c=13
  ms (28,0,56,26) 26x26 a=20.8 c=13
  mi (56,6.4,67,24.4) 9x18 a=14.4 c=9
)"},
    {"Enclosure", u"<math><menclose notation='box'><mi>x</mi></menclose></math>",
     R"(math (0,0,15,26) 15x26 a=20.8 c=13
  menclose (0,0,15,26) 15x26 a=20.8 c=13
    mi (0,0,15,26) 13x26 a=20.8 c=13
)"},
    // an unknown tag is a row; a tag in capitals finds its class
    {"UnknownAndCapitalTags", u"<math><foo><mi>x</mi></foo><MFRAC><mi>a</mi><mi>b</mi></MFRAC></math>",
     R"(math (0,0,34,57.2) 34x57.2 a=36.4 c=28.6
  foo (0,15.6,17,41.6) 15x26 a=20.8 c=13
    mi (0,0,15,26) 13x26 a=20.8 c=13
  MFRAC (17,0,34,57.2) 15x57.2 a=0 c=28.6 mid
    mi (0,0,15,26) 13x26 a=20.8 c=13
    mi (0,31.2,15,57.2) 13x26 a=20.8 c=13
)"},
    // a second level is 0.72 x 0.72 of the base font
    {"NestedScripts", u"<math><msup><mi>x</mi><msup><mi>y</mi><mi>z</mi></msup></msup></math>",
     R"(math (0,0,35,26.64) 35x26.64 a=21.44 c=13.64
  msup (0,0,35,26.64) 33x26.64 a=21.44 c=13.64
    mi (0,.64,15,26.64) 13x26 a=20.8 c=13
    msup (14,0,34,19) 18x19 a=15.2 c=9.5
      mi (0,0,11.5,19) 9.5x19 a=15.2 c=9.5
      mi (10.5,.24,19,13.24) 6.5x13 a=10.4 c=6.5
)"},
    // H/2 wider than its parts, bottom-aligned denominator
    {"Bevelled", u"<math><mfrac bevelled='true'><mi>a</mi><mi>b</mi></mfrac></math>",
     R"(math (0,0,45,39) 45x39 a=0 c=19.5 mid
  mfrac (0,0,45,39) 43x39 a=0 c=19.5 mid
    mi (0,0,15,26) 13x26 a=20.8 c=13
    mi (28,13,43,39) 13x26 a=20.8 c=13
)"},
    // the prefixed root keeps its tag, the children lose their prefixes
    {"PrefixedRoot", u"<m:math><m:mi>x</m:mi></m:math>",
     R"(m:math (0,0,15,26) 15x26 a=20.8 c=13
  mi (0,0,15,26) 13x26 a=20.8 c=13
)"},
};

TEST(MathLayout, DumpsMatch) {
  for (const LayoutCase& c : kLayoutCases) {
    TOwned<TMathDocument> d = MeasuredMath(c.MathML);
    EXPECT_EQ(DumpMath(d.get()), c.Dump) << c.Name;
  }
}

}  // namespace
}  // namespace ht::test
