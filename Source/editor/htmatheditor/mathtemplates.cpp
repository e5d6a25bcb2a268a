// The gallery documents of the equation toolbars: each is a style element
// followed by rows of cells separated by "<br>". A cell is a "div" with the
// id "math"; template cells hold a "math" element around the template,
// character cells the character text.
#include <initializer_list>
#include <vector>

#include "editor/htmatheditor/mathgalleries.h"

namespace ht {

namespace {

using TRow = std::vector<String>;

// Ends inside the open style attribute: Width adds the number, and the cell functions add the rest
// of the style, the closing quote and the bracket. The id is the one IsCell looks for in
// mathgalleries.cpp, so a click on a cell without it would insert nothing. It repeats in every
// cell and identifies none of them.
constexpr char16_t kCellStart[] = u"<div id=\"math\" class=\"eclistbox fade\" style=\"width: ";
// U+2061 is the invisible "function application" operator of MathML. It stands between a
// function's name and its argument, as in sin x, and draws no sign of its own.
constexpr char16_t kFunctionApply[] = u"<mo>\u2061</mo>";

// Gives unfinished markup: Width(50) ends with "width: 50px; " and the style attribute is still
// open. The caller has to finish the tag.
String Width(int W) { return String(kCellStart) + IntToStr(W) + u"px; "; }

// width W, 50 high, the template in a plain "math" element
String Sized(int W, const String& T) {
  // T may be several siblings, such as a row, a slash and a row, because the "math" element around
  // them is what a click takes as a whole. The empty "mrow" elements in the templates are the
  // places left for operands. The relative position makes the cell the frame in which CentredStyle
  // places the equation.
  return Width(W) + u"height: 50px; position: relative; text-align: center; \"><math>" + T + u"</math></div>";
}

// Like Sized, but what reaches beyond the 50 pixels of height or the width W is cut off instead of
// running into the neighbouring cells.
String Clipped(int W, const String& T) {
  return Width(W) + u"height: 50px; position: relative; overflow: hidden; text-align: center; \"><math>" + T +
         u"</math></div>";
}

// An empty A leaves the blank before the start tag's closing bracket.
String ClippedWithAttributes(int W, const String& A, const String& T) {
  // A is put into the start tag unchanged, so it has to be complete attributes with their quotes.
  // It sits on the "math" element itself and therefore goes along in the markup a click inserts,
  // unlike the gallery's own style element.
  return Width(W) + u"height: 50px; position: relative; overflow: hidden; text-align: center; \"><math " + A +
         u">" + T + u"</math></div>";
}

// Ten pixels higher than the other template cells. The matrices use it, whose templates have up to
// three rows.
String Tall(int W, const String& T) {
  return Width(W) + u"height: 60px; position: relative; text-align: center; \"><math>" + T + u"</math></div>";
}

// A complete "math" element of its own.
String WholeEquation(const String& M) {
  // M is not wrapped, as a second "math" element around it would nest the two. This lets M set its
  // own attributes on the element.
  return Width(115) + u"height: 50px; position: relative; text-align: center; \">" + M + u"</div>";
}

// Holds the text directly, without a "math" element. The click handler for characters therefore
// reads the cell's inner text.
String Character(int W, const String& C) {
  return Width(W) + u"height: 20px; position: relative; text-align: center; \">" + C + u"</div>";
}

// Cell is one of the functions above with the form (width, template). ClippedWithAttributes takes
// a third argument and doesn't fit, so its rows are written out by the callers. One call makes one
// row, with all cells of the same width.
TRow Cells(int W, String (*Cell)(int, const String&), std::initializer_list<const char16_t*> Templates) {
  TRow r;
  for (const char16_t* t : Templates) r.push_back(Cell(W, t));
  return r;
}

// The style element comes first and covers all cells. A "<br>" stands only between rows: three
// rows get two of them, a single row none. An empty row would still get its "<br>" and show as a
// gap.
String Join(const String& Style, const std::vector<TRow>& Rows) {
  String s = Style;
  for (size_t i = 0; i < Rows.size(); ++i) {
    if (i > 0) s += u"<br>";
    for (const String& c : Rows[i]) s += c;
  }
  return s;
}

// The equation's top left corner is put at the middle of the cell and then moved back by half the
// equation's own size. In a cell 50 by 50, an equation 30 wide and 20 high starts at 25, 25 and
// moves by -15, -10 to 10, 15, which leaves equal space on opposite sides. FontSize is a whole
// declaration, such as " font-size: 20px", not a number, and may be empty.
String CentredStyle(const String& FontSize) {
  return u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%);" + FontSize +
         u"}</style>";
}

// --- the galleries --------------------------------------------------------------

String Fractions() {
  // The first row has empty operands, the second ready differential quotients. The third template
  // is no "mfrac" at all but three siblings with a slash between, so it stays on one line.
  return Join(CentredStyle(u""),
              {Cells(50, Sized,
                     {u"<mfrac><mrow/><mrow/></mfrac>", u"<mfrac bevelled=\"true\"><mrow/><mrow/></mfrac>",
                      u"<mrow/><mo>/</mo><mrow/>"}),
               Cells(50, Sized,
                     {u"<mfrac><mi>dy</mi><mi>dx</mi></mfrac>", u"<mfrac><mi>&Delta;y</mi><mi>&Delta;x</mi></mfrac>",
                      u"<mfrac><mi>&delta;y</mi><mi>&delta;x</mi></mfrac>"})});
}

String Scripts() {
  // In "mmultiscripts" the scripts after "mprescripts" stand before the base, in pairs of lower
  // and upper. The last template thus shows Y with 1 at the lower left and n at the upper left.
  // Swapping the two children would swap the scripts.
  return Join(
      CentredStyle(u" font-size: 20px"),
      {Cells(50, Sized,
             {u"<msup><mrow/><mrow/></msup>", u"<msub><mrow/><mrow/></msub>",
              u"<msubsup><mrow/><mrow/><mrow/></msubsup>",
              u"<mmultiscripts><mrow/><mprescripts/><mrow/><mrow/></mmultiscripts>"}),
       Cells(50, Sized,
             {u"<msub><mi>x</mi><mrow><msup><mi>y</mi><mn>2</mn></msup></mrow></msub>",
              u"<msup><mi>e</mi><mrow><mo>-</mo><mi>i</mi><mi>&#x3c9;</mi><mi>t</mi></mrow></msup>",
              u"<msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup>",
              u"<mmultiscripts><mrow><mi>Y</mi></mrow><mprescripts/><mrow><mn>1</mn></mrow><mrow><mi>n</mi></mrow>"
              u"</mmultiscripts>"})});
}

String Roots() {
  // The children of "mroot" are the radicand and then the index, so the 2 and the 3 in the last
  // two templates are the index and the empty row is the radicand. In the second row the first
  // equation sets 14px on its own element, which wins over the 20px of the gallery's style.
  return Join(
      CentredStyle(u" font-size: 20px"),
      {Cells(50, Sized,
             {u"<msqrt><mrow/></msqrt>", u"<mroot><mrow/><mrow/></mroot>", u"<mroot><mrow/><mn>2</mn></mroot>",
              u"<mroot><mrow/><mn>3</mn></mroot>"}),
       {WholeEquation(u"<math style=\"font-size: 14px\"><mfrac><mrow><mo>-</mo><mi>b</mi><mo>\u00B1</mo><msqrt>"
                      u"<msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>-</mo><mn>4</mn><mi>a</mi>"
                      u"<mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac></math>"),
        WholeEquation(u"<math><msqrt><msup><mrow><mi>a</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>+</mo>"
                      u"<msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup></msqrt></math>")}});
}

String Integrals() {
  // Six signs in three forms give 18 cells, and the differentials below add a seventh row of
  // three.
  std::vector<TRow> rows;
  for (const char16_t* sign : {u"&int;", u"&Int;", u"&iiint;", u"&conint;", u"&Conint;", u"&Cconint;"}) {
    // With stretchy off, the sign keeps its size instead of growing with the height of its row.
    const String s = String(u"<mo stretchy=\"false\">") + sign + u"</mo>";
    // The same sign bare, with limits beside it ("msubsup") and with limits below and above it
    // ("munderover"). The children come in the order base, lower, upper, and the last empty row,
    // outside the script element, is for the integrand.
    rows.push_back({Sized(60, s + u"<mrow/>"), Sized(60, u"<msubsup>" + s + u"<mrow/><mrow/></msubsup><mrow/>"),
                    Sized(60, u"<mrow><munderover>" + s + u"<mrow/><mrow/></munderover><mrow/></mrow>")});
  }
  // The first two differentials are the same template.
  rows.push_back(Cells(60, Sized,
                       {u"<mi>d</mi><mi>y</mi>", u"<mi>d</mi><mi>y</mi>", u"<mi>d</mi><mi>&theta;</mi>"}));
  return Join(CentredStyle(u" font-size: 18px"), rows);
}

String LargeOperators() {
  // Seven operators in five forms give 35 cells in rows 5 * 60 = 300 wide, before the row of ready
  // examples.
  std::vector<TRow> rows;
  for (const char16_t* op : {u"&Sum;", u"&prod;", u"&coprod;", u"&bigcup;", u"&bigcap;", u"&bigvee;", u"&bigwedge;"}) {
    const String s = String(u"<mo stretchy=\"false\">") + op + u"</mo>";
    TRow r;
    // In the last two forms "none" fills the upper place: both elements need exactly three
    // children, so leaving it out would make invalid MathML. Only the lower limit is then open for
    // input.
    for (const String& t : {s + u"<mrow/>", u"<munderover>" + s + u"<mrow/><mrow/></munderover><mrow/>",
                            u"<msubsup>" + s + u"<mrow/><mrow/></msubsup><mrow/>",
                            u"<munderover>" + s + u"<mrow/><none/></munderover><mrow/>",
                            u"<msubsup>" + s + u"<mrow/><none/></msubsup><mrow/>"})
      r.push_back(ClippedWithAttributes(60, u"", t));
    rows.push_back(r);
  }
  // Worked examples, written out one by one because the third is 136 wide and two carry
  // attributes. In the first, a "mfrac" with a line thickness of 0pt draws no bar, so n over k in
  // parentheses reads as a binomial coefficient. The third stacks two conditions under the sign by
  // means of a table with two rows.
  rows.push_back(
      {ClippedWithAttributes(
           60, u"",
           u"<mrow><msub><mo stretchy=\"false\">&Sum;</mo><mrow><mi>k</mi></mrow></msub><mrow><mfenced "
           u"separators=\"|\"><mrow><mfrac linethickness=\"0pt\"><mrow><mi>n</mi></mrow><mrow><mi>k</mi></mrow>"
           u"</mfrac></mrow></mfenced></mrow></mrow>"),
       ClippedWithAttributes(60, u"",
                             u"<mrow><munderover><mo stretchy=\"false\">&Sum;</mo><mrow><mi>i</mi><mo>=</mo><mn>0</mn>"
                             u"</mrow><mrow><mi>n</mi></mrow></munderover><mrow/></mrow>"),
       ClippedWithAttributes(
           136, u"style=\"font-size: 14px; max-height: 30px \"",
           u"<mrow><munderover><mo stretchy=\"false\">&Sum;</mo><mrow><mtable><mtr><mtd><mrow><mn>0</mn><mo>&le;"
           u"</mo><mi>&nbsp;</mi><mi>i</mi><mi>&nbsp;</mi><mo>&le;</mo><mi>&nbsp;</mi><mi>m</mi></mrow></mtd></mtr>"
           u"<mtr><mtd><mrow><mn>0</mn><mo>&lt;</mo><mi>j</mi><mo>&lt;</mo><mi>n</mi><mi>&nbsp;</mi></mrow></mtd>"
           u"</mtr></mtable></mrow><none/></munderover><mrow><mi>P</mi><mfenced separators=\"|\"><mrow><mi>i</mi>"
           u"<mo>,</mo><mi>j</mi></mrow></mfenced></mrow></mrow>"),
       ClippedWithAttributes(60, u"style=\"font-size: 16px\"",
                             u"<mrow><munderover><mo stretchy=\"false\">&prod;</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn>"
                             u"</mrow><mrow><mi>n</mi></mrow></munderover><mrow><msub><mrow><mi>A</mi></mrow><mrow>"
                             u"<mi>k</mi></mrow></msub></mrow></mrow>")});
  return Join(CentredStyle(u" font-size: 20px"), rows);
}

String Fences() {
  // A "mfenced" without attributes draws parentheses, the default of MathML. The separators would
  // appear only between several children. Here the single "mrow" keeps what is typed together as
  // one child, so none is drawn. The order of open and close in the source varies, so check the
  // names when changing a pair.
  return Join(
      CentredStyle(u" font-size: 20px"),
      {Cells(50, Clipped,
             {u"<mfenced><mrow/></mfenced>", u"<mfenced open=\"[\" close=\"]\"><mrow/></mfenced>",
              u"<mfenced open=\"{\" close=\"}\"><mrow/></mfenced>",
              u"<mfenced close=\"&#9002;\" open=\"&#9001;\" separators=\"|\"><mrow/></mfenced>"}),
       Cells(50, Clipped,
             {u"<mfenced close=\"&#8971;\" open=\"&#8970;\" separators=\"|\"><mrow/></mfenced>",
              u"<mfenced close=\"&#8969;\" open=\"&#8968;\" separators=\"|\"><mrow/></mfenced>",
              u"<mfenced close=\"|\" open=\"|\" separators=\"|\"><mrow/></mfenced>",
              u"<mfenced close=\"&#8214;\" open=\"&#8214;\" separators=\"|\"><mrow/></mfenced>"}),
       Cells(50, Clipped,
             {u"<mfenced close=\"[\" open=\"[\" separators=\"|\"><mrow/></mfenced>",
              u"<mfenced close=\"]\" open=\"]\" separators=\"|\"><mrow/></mfenced>",
              u"<mfenced close=\"[\" open=\"]\" separators=\"|\"><mrow/></mfenced>",
              u"<mfenced close=\"&#10215;\" open=\"&#10214;\" separators=\"|\"><mrow/></mfenced>"})});
}

String Functions() {
  auto plain = [](const char16_t* Name) { return String(u"<mi mathvariant=\"normal\">") + Name + u"</mi>"; };
  // The superscript is on the name alone, so the argument added later follows the whole "msup" and
  // isn't raised with it.
  auto inverse = [](const char16_t* Name) {
    return String(u"<mrow><msup><mi mathvariant=\"normal\">") + Name +
           u"</mi><mrow><mo>-</mo><mn>1</mn></mrow></msup></mrow>";
  };
  // One row of the gallery. Each line has to name three functions: a missing one would be a nil
  // pointer, which the loop below would still pass on.
  struct TLine {
    bool Inverse;
    const char16_t* Names[3];
  };
  // Seven lines of three names give 21 cells. The order here is the order on the screen.
  const TLine lines[] = {{false, {u"sin", u"cos", u"tan"}},    {false, {u"csc", u"sec", u"cot"}},
                         {true, {u"sin", u"cos", u"tan"}},     {true, {u"csc", u"sec", u"cot"}},
                         {false, {u"sinh", u"cosh", u"tanh"}}, {false, {u"csch", u"sech", u"coth"}},
                         {true, {u"sinh", u"cosh", u"tanh"}}};
  std::vector<TRow> rows;
  for (const TLine& l : lines) {
    TRow r;
    // The line {true, sin, ...} starts with a cell of sin with the superscript -1, then the
    // invisible operator, then an empty row for the argument. With false the same cell has the
    // plain name in front.
    for (const char16_t* n : l.Names)
      r.push_back(Sized(50, (l.Inverse ? inverse(n) : plain(n)) + kFunctionApply + u"<mrow/>"));
    rows.push_back(r);
  }
  return Join(CentredStyle(u" font-size: 12px"), rows);
}

String Accents() {
  // The first child of "mover" and "munder" is the base and the second the mark, so the empty row
  // comes first. Two templates of the third row nest them: the inner element draws the brace, and
  // the outer one adds an empty row beyond it for a label. The last row is 183 + 115 = 298 wide
  // against 5 * 50 = 250 above, still within the 400 of the submenu.
  return Join(
      CentredStyle(u" font-size: 20px;"),
      {Cells(50, Clipped,
             {u"<mover accent=\"true\"><mrow/><mo>&DiacriticalDot;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&#xa8;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&#x20DB;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>^</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&caron;</mo></mover>"}),
       Cells(50, Clipped,
             {u"<mover accent=\"true\"><mrow/><mo>&#180;</mo></mover>", u"<mover accent=\"true\"><mrow/><mo>`</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&Breve;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>~</mo></mover>", u"<mover accent=\"true\"><mrow/><mo>-</mo></mover>"}),
       Cells(50, Clipped,
             {u"<mover accent=\"true\"><mrow/><mo>&#831;</mo></mover>",
              u"<mover accent=\"false\"><mrow/><mo>&OverBrace;</mo></mover>",
              u"<munder accentunder=\"false\"><mrow/><mo>&UnderBrace;</mo></munder>",
              u"<mover><mrow><mover accent=\"false\"><mrow/><mo>&OverBrace;</mo></mover></mrow><mrow/></mover>",
              u"<munder><mrow><munder accentunder=\"false\"><mrow/><mo>&UnderBrace;</mo></munder></mrow><mrow/>"
              u"</munder>"}),
       Cells(50, Clipped,
             {u"<mover accent=\"true\"><mrow/><mo>&larr;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&rarr;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&#8417;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&#8400;</mo></mover>",
              u"<mover accent=\"true\"><mrow/><mo>&#8401;</mo></mover>"}),
       Cells(50, Clipped,
             {u"<menclose notation=\"box\"/>", u"<menclose notation=\"roundedbox\"/>",
              u"<menclose notation=\"circle\"/>", u"<menclose notation=\"phasorangle\"/>",
              u"<menclose notation=\"actuarial\"/>"}),
       Cells(50, Clipped,
             {u"<menclose notation=\"left\"/>", u"<menclose notation=\"right\"/>", u"<menclose notation=\"top\"/>",
              u"<menclose notation=\"bottom\"/>", u"<menclose notation=\"updiagonalstrike\"/>"}),
       {Clipped(183, u"<menclose notation=\"box\"><msup><mrow><mi>a</mi></mrow><mrow><mn>2</mn></mrow></msup>"
                     u"<mo>=</mo><msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>+</mo><msup><mrow>"
                     u"<mi>c</mi></mrow><mrow><mn>2</mn></mrow></msup></menclose>"),
        Clipped(115, u"<mover accent=\"false\"><mrow><mi>x</mi><mo>&CirclePlus;</mo><mi>y</mi></mrow>"
                     u"<mo>&#175;</mo></mover>")}});
}

String Limits() {
  // Puts the function application between the two parts, so Head must end where the function's
  // name ends and Body must start with its argument.
  auto cell = [](int W, const String& Head, const String& Body) { return Sized(W, Head + kFunctionApply + Body); };
  // The empty row is the second child of "munder" and so stands below the name, for a condition
  // such as the variable and its limit.
  auto under = [](const char16_t* Name) {
    return String(u"<mrow><munder><mrow><mi mathvariant=\"normal\">") + Name + u"</mi></mrow><mrow/></munder></mrow>";
  };
  auto name = [](const char16_t* Name) {
    return String(u"<mrow><mi mathvariant=\"normal\">") + Name + u"</mi></mrow>";
  };
  // In the two cells 128 wide, Head opens an outer "mrow" that only Body closes, so that the name,
  // the invisible operator and the argument form one row. Neither string is balanced alone: change
  // or copy them as a pair. The other cells have balanced parts.
  return Join(
      CentredStyle(u" font-size: 16px"),
      {{cell(80, u"<mrow><msub><mrow><mi mathvariant=\"normal\">log</mi></mrow><mrow/></msub></mrow>", u"<mrow/>"),
        cell(80, name(u"log"), u"<mrow/>"), cell(80, under(u"lim"), u"<mrow/>")},
       {cell(80, under(u"min"), u"<mrow/>"), cell(80, under(u"max"), u"<mrow/>"), cell(80, name(u"ln"), u"<mrow/>")},
       {cell(128,
             u"<mrow><mrow><munder><mrow><mi mathvariant=\"normal\">lim</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo>"
             u"<mi>&infin;</mi></mrow></munder></mrow>",
             u"<mrow><msup><mrow><mfenced separators=\"|\"><mrow><mn>1</mn><mo>+</mo><mfrac><mrow><mn>1</mn></mrow>"
             u"<mrow><mi>n</mi></mrow></mfrac></mrow></mfenced></mrow><mrow><mi>n</mi></mrow></msup></mrow></mrow>"),
        cell(128,
             u"<mrow><mrow><munder><mrow><mi mathvariant=\"normal\">max</mi></mrow><mrow><mn>0</mn><mo>&le;</mo>"
             u"<mi>x</mi><mo>&le;</mo><mn>1</mn></mrow></munder></mrow>",
             u"<mrow><mi>x</mi><msup><mrow><mi>e</mi></mrow><mrow><mo>-</mo><msup><mrow><mi>x</mi></mrow><mrow><mn>2"
             u"</mn></mrow></msup></mrow></msup></mrow></mrow>")}});
}

String Matrices() {
  // Ends with the closing tag of a "mfenced" that it doesn't open. The caller puts the start tag
  // in front and thereby chooses the brackets. The corners of the 3 by 3 table are empty cells,
  // and the dots fill the other five places.
  constexpr char16_t kDots[] =
      u"<mrow><mtable><mtr><mtd/><mtd><mo>&ctdot;</mo></mtd><mtd/></mtr><mtr><mtd><mo>&vellip;</mo></mtd><mtd>"
      u"<mo>&dtdot;</mo></mtd><mtd><mo>&vellip;</mo></mtd></mtr><mtr><mtd/><mtd><mo>&ctdot;</mo></mtd><mtd/></mtr>"
      u"</mtable></mrow></mfenced>";
  // Needs a "mfenced" start tag in front in the same way, but has four empty cells.
  constexpr char16_t kTwoByTwo[] = u"<mrow><mtable><mtr><mtd/><mtd/></mtr><mtr><mtd/><mtd/></mtr></mtable></mrow></mfenced>";
  // The rows of four take 4 * 68 = 272, the last one 2 * 152 = 304. Where a start tag is joined to
  // one of the constants above, the first part is made a String, because two character arrays
  // can't be added with a plus.
  return Join(
      CentredStyle(u" font-size: 13px"),
      {Cells(68, Tall,
             {u"<mtable><mtr><mtd/><mtd/></mtr></mtable>", u"<mtable><mtr><mtd/></mtr><mtr><mtd/></mtr></mtable>",
              u"<mtable><mtr><mtd/><mtd/><mtd/></mtr></mtable>",
              u"<mtable><mtr><mtd/></mtr><mtr><mtd/></mtr><mtr><mtd/></mtr></mtable>"}),
       Cells(68, Tall,
             {u"<mtable><mtr><mtd/><mtd/></mtr><mtr><mtd/><mtd/></mtr></mtable>",
              u"<mtable><mtr><mtd/><mtd/><mtd/></mtr><mtr><mtd/><mtd/><mtd/></mtr></mtable>",
              u"<mtable><mtr><mtd/><mtd/></mtr><mtr><mtd/><mtd/></mtr><mtr><mtd/><mtd/></mtr></mtable>",
              u"<mtable><mtr><mtd/><mtd/><mtd/></mtr><mtr><mtd/><mtd/><mtd/></mtr><mtr><mtd/><mtd/><mtd/></mtr>"
              u"</mtable>"}),
       Cells(68, Tall, {u"<mo>&ctdot;</mo>", u"<mo>\u2026</mo>", u"<mo>&vellip;</mo>", u"<mo>&dtdot;</mo>"}),
       Cells(68, Tall,
             {u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>1</mn>"
              u"</mtd></mtr></mtable>",
              u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd/></mtr><mtr><mtd/><mtd><mn>1</mn></mtd></mtr></mtable>",
              u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn>"
              u"</mtd><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>0</mn></mtd>"
              u"<mtd><mn>1</mn></mtd></mtr></mtable>",
              u"<mtable><mtr><mtd><mn>1</mn></mtd><mtd/><mtd/></mtr><mtr><mtd/><mtd><mn>1</mn></mtd><mtd/></mtr><mtr>"
              u"<mtd/><mtd/><mtd><mn>1</mn></mtd></mtr></mtable>"}),
       {Tall(68, String(u"<mfenced separators=\"|\">") + kTwoByTwo),
        Tall(68, String(u"<mfenced close=\"]\" open=\"[\" separators=\"|\">") + kTwoByTwo),
        Tall(68, String(u"<mfenced close=\"|\" open=\"|\" separators=\"|\">") + kTwoByTwo),
        Tall(68, String(u"<mfenced close=\"&#8214;\" open=\"&#8214;\" separators=\"|\">") + kTwoByTwo)},
       {Tall(152, String(u"<mfenced separators=\"|\">") + kDots),
        Tall(152, String(u"<mfenced close=\"]\" open=\"[\" separators=\"|\">") + kDots)}});
}

String Equations() {
  // All five equations form one row without a "<br>", although two of them side by side would need
  // 500 and the submenu is 300 wide. The first is just an empty row: it inserts a blank equation,
  // in which the user starts from nothing.
  return Join(
      CentredStyle(u" font-size: 13px"),
      {Cells(250, Sized,
             {u"<mrow/>",
              u"<msup><mrow><mfenced separators=\"|\"><mrow><mi>x</mi><mo>+</mo><mi>a</mi></mrow></mfenced></mrow>"
              u"<mrow><mi>n</mi></mrow></msup><mo>=</mo><mrow><munderover><mo stretchy=\"true\">&Sum;</mo><mrow>"
              u"<mi>k</mi><mo>=</mo><mn>0</mn></mrow><mrow><mi>n</mi></mrow></munderover><mrow><mfenced><mrow>"
              u"<mfrac linethickness=\"0pt\"><mrow><mi>n</mi></mrow><mrow><mi>k</mi></mrow></mfrac></mrow></mfenced>"
              u"<msup><mrow><mi>x</mi></mrow><mrow><mi>k</mi></mrow></msup><msup><mrow><mi>a</mi></mrow><mrow>"
              u"<mi>n</mi><mo>-</mo><mi>k</mi></mrow></msup></mrow></mrow>",
              u"<mi>x</mi><mo>=</mo><mfrac><mrow><mo>-</mo><mi>b</mi><mo>\u00B1</mo><msqrt><msup><mrow><mi>b</mi>"
              u"</mrow><mrow><mn>2</mn></mrow></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow>"
              u"<mn>2</mn><mi>a</mi></mrow></mfrac>",
              u"<mi>A</mi><mo>=</mo><mi>&#960;</mi><msup><mrow><mi>r</mi></mrow><mrow><mn>2</mn></mrow></msup>",
              BinomialSeriesTemplate})});
}

String Characters() {
  // The entries are markup, not plain text, so the less-than sign has to be a reference, as the
  // bare character could start a tag. The line breaks in this list don't show in the gallery.
  static const char16_t* const chars[] = {
      u"&#177",      u"&infin;",     u"=",        u"&ne;",           u"~",       u"&#215;",   u"&#247;",
      u"!",          u"&prop;",      u"&lt;",     u"&ll;",           u"&gt;",    u"&le;",     u"&ge;",
      u"&MinusPlus;", u"&cong;",     u"&ap;",     u"&bnequiv;",      u"&ForAll;", u"&comp;",  u"&npart;",
      u"&radic;",    u"&#8731;",     u"&#8732;",  u"&cup;",          u"&cap;",   u"&empty;",  u"%",
      u"\u00B0",     u"&#8457;",     u"&#8451;",  u"&#8710;",        u"&Del;",   u"&exist;",  u"&Element;",
      u"&ni;",       u"&larr;",      u"&ShortUpArrow;", u"&rarr;",   u"&darr;",  u"&harr;",   u"&there4;",
      u"+",          u"-",           u"\u00AC",   u"&#945;",         u"&#946;",  u"&#947;",   u"&#948;",
      u"&#949;",     u"&#952;",      u"&#977;",   u"&#956;",         u"&#960;",  u"&#961;",   u"&#963;",
      u"&#964;",     u"&#966;",      u"&#969;",   u"*",              u"&#8729",  u"&vellip;", u"&ctdot;",
      u"&utdot;",    u"&dtdot;",     u"&alefsym;", u"&beth;",        u"&#8718;"};
  TRow r;
  // The 68 characters become a single row, so Join writes no "<br>". Each cell takes 20 pixels and
  // a margin of 3 on either side, 26 in all.
  for (const char16_t* c : chars) r.push_back(Character(20, c));
  // The rule is for "div", not "math", since these cells hold only text. Its margin is marked
  // important to win over ordinary rules for the cell's classes.
  return Join(u"<style>div {font-size: 18px; font-family: 'Cambria'; margin: 2px 3px !important;}</style>", {r});
}

}  // namespace

// The declaration in mathgalleries.h gives this array external linkage, which a const at namespace
// scope wouldn't have otherwise. It holds only the inside of an equation, and Sized adds the
// "math" element around it.
const char16_t BinomialSeriesTemplate[] =
    u"<msup><mrow><mfenced separators=\"|\"><mrow><mn>1</mn><mo>+</mo><mi>x</mi></mrow></mfenced></mrow><mrow>"
    u"<mi>n</mi></mrow></msup><mo>=</mo><mn>1</mn><mo>+</mo><mfrac><mrow><mi>n</mi><mi>x</mi></mrow><mrow><mn>1"
    u"</mn><mo>!</mo></mrow></mfrac><mo>+</mo><mfrac><mrow><mi>n</mi><mfenced separators=\"|\"><mrow><mi>n</mi>"
    u"<mo>-</mo><mn>1</mn></mrow></mfenced><msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup></mrow><mrow>"
    u"<mn>2</mn><mo>!</mo></mrow></mfrac><mo>+</mo><mo>\u2026</mo>";

// The document is put together anew on each call and nothing is kept between calls.
String MathGalleryHTML(THtMathGallery Gallery) {
  // Without a default branch a compiler can warn when a new gallery has no case here. A new value
  // also needs its list class and a higher MathGalleryCount.
  switch (Gallery) {
    case mgCharacters: return Characters();
    case mgFractions: return Fractions();
    case mgScripts: return Scripts();
    case mgRoots: return Roots();
    case mgIntegrals: return Integrals();
    case mgLargeOperators: return LargeOperators();
    case mgFences: return Fences();
    case mgFunctions: return Functions();
    case mgAccents: return Accents();
    case mgLimits: return Limits();
    case mgMatrices: return Matrices();
    case mgEquations: return Equations();
  }
  // Reached only with a number that is none of the enumerators. The gallery is then empty.
  return String();
}

}  // namespace ht
