// What each element class and stroke helper paints, as the probe's log of
// the equation painted into its own box.
#include "math_fixture.h"

namespace ht::test {
namespace {

// An equation and the whole transcript of painting it. The order of the lines is tested as well as
// their numbers: a fraction paints its two parts before its rule, while a root with an index
// strokes its radical before the index and the radicand.
struct PaintCase {
  // Used only in the failure message. As one test runs the whole table, this is what tells which
  // equation failed.
  const char* Name;
  // References such as &#x2192; are decoded by the XML reader, and the decoded character decides
  // whether a script is stroked or written as text. White space matters too: around the macron the
  // box is 21 wide, two characters of 9.5 plus 2, so the leading space still takes room. The x
  // moves right by (21 - 15) / 2 = 3, from 2 to 5.
  const char16_t* MathML;
  // Every line ends in a newline, the last one included, because PaintLog adds one to each entry.
  // The literals need the delimiter "log": the fence case contains a quoted closing parenthesis,
  // and that pair of characters would end a raw string without a delimiter.
  const char* Log;
};

// Coordinates add up the margins on the way down. In the plain fraction the letter a stands at x =
// 2, 1 px for the fraction and 1 px for the token, while the rule starts at 1, inside the first
// margin only. The rule belongs at the centre line, 28.6, but is drawn at 28.5 with smoothing off,
// which keeps a thin line sharp; the arrow heads keep 16.4 and stay smoothed. A thickness of 0
// drops the line and the smoothing switches around it, yet the denominator stays at 31.2.
const PaintCase kPaintCases[] = {
    {"FractionRuleSnapped", u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac></math>",
     R"log(DrawString "a" at=(2,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "b" at=(2,31.2) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1,28.5)-(16,28.5)
SetSmoothingMode on
)log"},
    {"RuleThickness3px", u"<math><mfrac linethickness='3px'><mi>a</mi><mi>b</mi></mfrac></math>",
     R"log(DrawString "a" at=(2,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "b" at=(2,31.2) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/3/hpsSolid (1,28.5)-(16,28.5)
SetSmoothingMode on
)log"},
    {"RuleThickness0pt", u"<math><mfrac linethickness='0pt'><mi>a</mi><mi>b</mi></mfrac></math>",
     R"log(DrawString "a" at=(2,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "b" at=(2,31.2) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
)log"},
    {"BevelledSlash", u"<math><mfrac bevelled='true'><mi>a</mi><mi>b</mi></mfrac></math>",
     R"log(DrawString "a" at=(2,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "b" at=(30,13) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawLine pen=FF000000/1/hpsSolid (16,39)-(29,0)
)log"},
    {"SquareRootRadical", u"<math><msqrt><mi>x</mi></msqrt></math>",
     R"log(DrawString "x" at=(15,2) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 1,17.5 L 3,14.5 L 6,23.5 L 14,.5 L 29,.5
)log"},
    {"RootIndexAndRadical", u"<math><mroot><mi>x</mi><mn>3</mn></mroot></math>",
     R"log(DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 1,18.5 L 3,15.5 L 6,24.5 L 14,.5 L 31.6,.5
DrawString "3" at=(2,0) font=Arial/14 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "x" at=(20.2,3.4) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
)log"},
    {"FenceGlyphs", u"<math><mfenced><mi>x</mi></mfenced></math>",
     R"log(DrawString "x" at=(14,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "(" at=(0,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString ")" at=(28,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
)log"},
    {"FenceCurvesAroundTallContent", u"<math><mfenced><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>",
     R"log(DrawString "a" at=(15,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "b" at=(15,31.2) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (14,28.5)-(29,28.5)
SetSmoothingMode on
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 10.4,0 L 10.4,0 C 2.773,19.067 2.773,38.133 10.4,57.2
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 32.6,0 L 32.6,0 C 40.227,19.067 40.227,38.133 32.6,57.2
)log"},
    {"BracketStrokesAroundTable", u"<math><mfenced open='[' close=']'><mtable><mtr><mtd><mn>1</mn></mtd></mtr><mtr><mtd><mn>2</mn></mtd></mtr></mtable></mfenced></math>",
     R"log(DrawString "1" at=(18,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "2" at=(18,28) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 10.4,0 L 2.6,0 L 2.6,56 L 10.4,56
SetSmoothingMode on
SetSmoothingMode off
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 36.6,0 L 44.4,0 L 44.4,56 L 36.6,56
SetSmoothingMode on
)log"},
    {"BraceStrokes", u"<math><mfenced open='{' close='}'><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>",
     R"log(DrawString "a" at=(15,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "b" at=(15,31.2) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (14,28.5)-(29,28.5)
SetSmoothingMode on
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 18.2,0 L 10.4,0 C 5.2,0 3.467,5.72 5.2,17.16 C 5.2,20.973 4.333,24.787 2.6,28.6 L 2.6,28.6 C 4.333,28.6 5.2,34.32 5.2,45.76 C 5.2,53.387 6.933,57.2 10.4,57.2
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 24.8,0 L 24.8,0 C 30,0 31.733,5.72 30,17.16 C 30,20.973 31.733,24.787 35.2,28.6 L 35.2,28.6 C 31.733,28.6 30,34.32 30,45.76 C 30,53.387 28.267,57.2 24.8,57.2
)log"},
    {"BarFences", u"<math><mfenced open='|' close='&#x2016;'><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>",
     R"log(DrawString "a" at=(15,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "b" at=(15,31.2) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (14,28.5)-(29,28.5)
SetSmoothingMode on
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (10.5,0)-(10.5,57.2)
SetSmoothingMode on
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (32.5,0)-(32.5,57.2)
SetSmoothingMode on
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (38.5,0)-(38.5,57.2)
SetSmoothingMode on
)log"},
    {"LongFenceTextDrawsItsFirst", u"<math><mfenced open='&lt;&lt;' close='xyz'><mi>x</mi></mfenced></math>",
     R"log(DrawString "x" at=(27,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "<" at=(0,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "x" at=(41,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
)log"},
    {"EncloseBoxRect", u"<math><menclose notation='box'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawRectangle pen=FF000000/1/hpsSolid r=(-1,-1,15,26)
)log"},
    {"OverRightArrow", u"<math><mover><mi>x</mi><mo>&#x2192;</mo></mover></math>",
     R"log(DrawString "x" at=(2,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1,16.5)-(16,16.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (16,16.4)-(8.5,12.5)
DrawLine pen=FF000000/1/hpsSolid (16,16.4)-(8.5,20.5)
)log"},
    {"OverLeftArrow", u"<math><mover><mi>x</mi><mo>&#x2190;</mo></mover></math>",
     R"log(DrawString "x" at=(2,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1,16.5)-(16,16.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (1,16.4)-(9.5,12.5)
DrawLine pen=FF000000/1/hpsSolid (1,16.4)-(9.5,20.5)
)log"},
    {"OverLeftHarpoon", u"<math><mover><mi>x</mi><mo>&#x20D0;</mo></mover></math>",
     R"log(DrawString "x" at=(2,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1,16.5)-(16,16.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (1,16.4)-(9.5,12.5)
)log"},
    {"OverRightHarpoon", u"<math><mover><mi>x</mi><mo>&#x20D1;</mo></mover></math>",
     R"log(DrawString "x" at=(2,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1,16.5)-(16,16.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (16,16.4)-(8.5,12.5)
)log"},
    {"OverDoubleArrow", u"<math><mover><mi>x</mi><mo>&#x20E1;</mo></mover></math>",
     R"log(DrawString "x" at=(2,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1,16.5)-(16,16.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (1,16.4)-(9.5,12.5)
DrawLine pen=FF000000/1/hpsSolid (1,16.4)-(9.5,20.5)
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1,16.5)-(16,16.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (16,16.4)-(8.5,12.5)
DrawLine pen=FF000000/1/hpsSolid (16,16.4)-(8.5,20.5)
)log"},
    {"OverLetterIsDrawn", u"<math><mover><mi>x</mi><mi>a</mi></mover></math>",
     R"log(DrawString "x" at=(2,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawString "a" at=(3.75,0) font=Arial/19 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
)log"},
    {"OverRule", u"<math><mover><mi>x</mi><mo>-</mo></mover></math>",
     R"log(DrawString "x" at=(2,6.333) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1.5,3.5)-(16.5,3.5)
SetSmoothingMode on
)log"},
    {"OverMacronTrimmed", u"<math><mover><mi>x</mi><mo> &#xAF; </mo></mover></math>",
     R"log(DrawString "x" at=(5,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1.5,16.5)-(22.5,16.5)
SetSmoothingMode on
)log"},
    {"OverDoubleRule", u"<math><mover><mi>x</mi><mo>&#x33F;</mo></mover></math>",
     R"log(DrawString "x" at=(2,19) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1.5,16.5)-(16.5,16.5)
SetSmoothingMode on
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1.5,14.5)-(16.5,14.5)
SetSmoothingMode on
)log"},
    {"UnderRule", u"<math><munder><mi>x</mi><mo>-</mo></munder></math>",
     R"log(DrawString "x" at=(2,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1.5,28.5)-(16.5,28.5)
SetSmoothingMode on
)log"},
    {"UnderDoubleRule", u"<math><munder><mi>x</mi><mo>&#x33F;</mo></munder></math>",
     R"log(DrawString "x" at=(2,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1.5,28.5)-(16.5,28.5)
SetSmoothingMode on
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (1.5,31.5)-(16.5,31.5)
SetSmoothingMode on
)log"},
    {"OverBracePath", u"<math><mover><mi>xxxxxx</mi><mo>&#x23DE;</mo></mover></math>",
     R"log(DrawString "xxxxxx" at=(2,6.333) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 2,6.333 L 2,6.333 C 2,1.133 10,-.6 26,1.133 C 31.333,1.133 36.667,-.6 42,-4.067 L 42,-4.067 C 42,-.6 50,1.133 66,1.133 C 76.667,1.133 82,2.867 82,6.333
)log"},
    {"UnderBracePath", u"<math><munder><mi>xxxxxx</mi><mo>&#x23DF;</mo></munder></math>",
     R"log(DrawString "xxxxxx" at=(2,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawPath pen=FF000000/1 m=[1 0 0 1 0 0] M 2,26 L 2,26 C 2,31.2 10,32.933 26,31.2 C 31.333,31.2 36.667,32.933 42,36.4 L 42,36.4 C 42,32.933 50,31.2 66,31.2 C 76.667,31.2 82,29.467 82,26
)log"},
    {"EmptyRowInDocument", u"<math><mrow/></math>",
     R"log(DrawRectangle pen=AA000000/1/hpsDot r=(4,4,22,22)
)log"},
    {"Placeholder", u"<math><ph/></math>",
     R"log(DrawRectangle pen=FF908080/1/hpsDot r=(1,0,27,26)
)log"},
    {"Enclose_longdiv", u"<math><menclose notation='longdiv'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (.5,.5)-(15.5,.5)
SetSmoothingMode on
)log"},
    {"Enclose_actuarial", u"<math><menclose notation='actuarial'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (.5,.5)-(15.5,.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (15,0)-(15,26)
)log"},
    {"Enclose_box", u"<math><menclose notation='box'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawRectangle pen=FF000000/1/hpsSolid r=(-1,-1,15,26)
)log"},
    {"Enclose_roundedbox", u"<math><menclose notation='roundedbox'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
RoundRect pen=FF000000/1/hpsSolid r=(-1,-1,17,28) radius=13,13
)log"},
    {"Enclose_circle", u"<math><menclose notation='circle'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawEllipse pen=FF000000/1/hpsSolid r=(-2,-2,15,26)
)log"},
    {"Enclose_left", u"<math><menclose notation='left'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawLine pen=FF000000/1/hpsSolid (-1,0)-(-1,26)
)log"},
    {"Enclose_right", u"<math><menclose notation='right'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawLine pen=FF000000/1/hpsSolid (16,0)-(16,26)
)log"},
    {"Enclose_top", u"<math><menclose notation='top'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (.5,-.5)-(15.5,-.5)
SetSmoothingMode on
)log"},
    {"Enclose_bottom", u"<math><menclose notation='bottom'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (.5,27.5)-(15.5,27.5)
SetSmoothingMode on
)log"},
    {"Enclose_updiagonalstrike", u"<math><menclose notation='updiagonalstrike'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawLine pen=FF000000/1/hpsSolid (0,26)-(15,0)
)log"},
    {"Enclose_downdiagonalstrike", u"<math><menclose notation='downdiagonalstrike'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawLine pen=FF000000/1/hpsSolid (0,0)-(15,26)
)log"},
    {"Enclose_verticalstrike", u"<math><menclose notation='verticalstrike'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawLine pen=FF000000/1/hpsSolid (7.5,0)-(7.5,26)
)log"},
    {"Enclose_horizontalstrike", u"<math><menclose notation='horizontalstrike'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
DrawLine pen=FF000000/1/hpsSolid (0,13)-(15,13)
)log"},
    {"Enclose_madruwb", u"<math><menclose notation='madruwb'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (.5,26.5)-(15.5,26.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (15,-.5)-(15,26)
)log"},
    {"Enclose_phasorangle", u"<math><menclose notation='phasorangle'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
SetSmoothingMode off
DrawLine pen=FF000000/1/hpsSolid (-4.5,26.5)-(15.5,26.5)
SetSmoothingMode on
DrawLine pen=FF000000/1/hpsSolid (-5.2,26)-(2.6,0)
)log"},
    {"Enclose_box_circle", u"<math><menclose notation='box circle'><mi>x</mi></menclose></math>",
     R"log(DrawString "x" at=(1,0) font=Arial/26 color=FF000000 opacity=1 m=[1 0 0 1 0 0]
)log"},
};

// Paint centres the equation in the rectangle it gets, so a rectangle of the equation's own size
// gives an offset of 0 and the log shows plain layout coordinates. In the default rectangle, 100
// high, a token of 26 would stand (100 - 26) / 2 = 37 lower. The document must have been measured
// first, since the size is read from its OuterRect; Right and Bottom serve as width and height
// because the root's box starts at 0,0.
std::string PaintInOwnBox(TMathDocument* D) { return PaintLog(D, {0, 0, D->OuterRect.Right, D->OuterRect.Bottom}); }

// Some cases differ only in the size of what they enclose. Parentheses around an x 26 high are
// written as characters, but around a fraction 57.2 high they become curves. A fence text of
// several characters draws just its first and still takes its full width: after two opening
// characters the x stands at 2 x 13 + 1 = 27, against 14 after a single one.
TEST(MathPaint, LogsMatch) {
  for (const PaintCase& c : kPaintCases) {
    // A fresh document for each case, so no offset, colour or caret carries over from the one
    // before.
    TOwned<TMathDocument> d = MeasuredMath(c.MathML);
    // The logs are compared whole, so an extra stroke fails as surely as a missing one, and so
    // does a smoothing switch that is not turned back on. EXPECT lets the remaining cases run
    // after a failure.
    EXPECT_EQ(PaintInOwnBox(d.get()), c.Log) << c.Name;
  }
}

// The counterpart of the EmptyRowInDocument case in the table. There the dotted frame is drawn 4
// px inside the 26 px square, from 4 to 22; in the editor it fills the square, from 0 to 26.
TEST(MathPaint, EmptyRowInTheEditorIsFullSize) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mrow/></math>");
  // Set after measuring and with no Calc to follow, so the box that is painted was laid out with
  // the flag still unset. The flag changes the frame that is drawn, not the room the row takes.
  d->EditorMode = true;
  EXPECT_EQ(PaintInOwnBox(d.get()), "DrawRectangle pen=AA000000/1/hpsDot r=(0,0,26,26)\n");
}

// The caret sits in a token, but the band belongs to the slot around it, here the row that forms
// the numerator. The denominator has no row and gets no band.
TEST(MathPaint, FocusedSlotGetsTheBand) {
  TOwned<TMathDocument> d = MeasuredMath(u"<math><mfrac><mrow><mi>a</mi></mrow><mi>b</mi></mfrac></math>");
  // From the root to the fraction, then to its first child, the row.
  TMathElement* numerator = d->GetElement(0)->GetElement(0);
  // The caret is given to the letter inside the row, not to the row, so the test also covers the
  // way from a token up to its slot.
  d->SetCurrent(numerator->GetElement(0));
  // ASSERT, because the band checked below says nothing useful when another element has the focus.
  ASSERT_EQ(d->FocusedElement, numerator);
  // Only the start of the log is compared: 58 characters for the band, 1 for the newline and 10
  // for "DrawString", 69 in all. A change to the expected text must change this number too. The
  // second entry is there to show that the band comes before the text, which would otherwise be
  // covered by it. The band runs from 1 to 16, the fraction's margin and then the 15 px of the
  // row, and is 26 high, so it ends above the denominator at 31.2.
  EXPECT_EQ(PaintInOwnBox(d.get()).substr(0, 69),
            "FillRectangle brush=FFEEEEFA r=(1,0,16,26) m=[1 0 0 1 0 0]\nDrawString");
}

}  // namespace
}  // namespace ht::test
