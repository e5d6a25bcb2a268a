/*
 * Checks the colour functions from the caller's side: text to ARGB, ARGB back to text, table
 * lookups, channel arithmetic and conversion to HSV. Colours are 32-bit values with alpha in the
 * top byte, followed by red, green and blue. The parsers answer 1 for text that is no colour,
 * while the two table searches answer 0 for an unknown name. Names resolve through tables that a
 * startup call builds, so the tests share a fixture that makes this call. One test replaces the
 * shared theme callback and must put the default back, or later lookups of system colours would
 * change.
 */
#include <gtest/gtest.h>

#include "htutils/colors.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

// Holds the markup tables for the whole suite. While nobody holds them, a lookup such as
// FindNamedColor finds nothing and the named cases would fail.
class Colors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtMarkupTablesStartup(); }
  static void TearDownTestSuite() { HtMarkupTablesShutdown(); }
};

}  // namespace

TEST_F(Colors, ParseHtmlColor) {
  struct Case {
    StringView text;
    uint32_t color;
  };
  // Empty text is opaque black, not an error. With four or eight hex digits the last part is alpha
  // and moves to the top: #fff8 doubles to ff ff ff 88 and gives 0x88FFFFFF. In the percentage
  // case 42% of 255 is 107.1, so 6B; 3% is 7.65, so 08; 50% is 127.5, so 80; and alpha 0.3 is
  // 76.5, so 4D.
  const Case cases[] = {
      {u"", 0xFF000000},
      {u"transparent", 0x00FFFFFF},
      {u"Transparent", 0x00FFFFFF},
      {u"TransParent", 0x00FFFFFF},
      {u"NONE", 0x1FFFFFFF},
      {u"none", 0x1FFFFFFF},
      {u"#FFF", 0xFFFFFFFF},
      {u"#fff8", 0x88FFFFFF},
      {u"#12345", 1},
      {u"#xyz", 1},
      {u"#", 1},
      {u"#12", 1},
      {u"#102030", 0xFF102030},
      {u"#11223344", 0x44112233},
      // Seven, nine or more digits are no colour.
      {u"#1020304", 1},
      {u"#fffffff", 1},
      {u"#fffffffff", 1},
      {u"#1122334455", 1},
      {u"fffffff", 1},
      {u"red", 0xFFFF0000},
      {u"Red", 0xFFFF0000},
      {u"RED", 0xFFFF0000},
      {u"indianred", 0xFFCD5C5C},
      {u"indigo", 0xFF4B0082},
      {u"LightGoldenRodYellow", 0xFFFAFAD2},
      {u"grey", 0xFF808080},
      {u"darkgrey", 1},
      {u"rebeccapurple", 1},
      {u"abc", 0xFFAABBCC},
      {u"ff0000", 0xFFFF0000},
      {u"window", 0xFFFFFFFF},
      {u"windowtext", 0xFF000000},
      {u"WindowText", 0xFF000000},
      {u"Highlight", 0xFF0A246A},
      {u"rgba(255,0,0,0.5)", 0x80FF0000},
      {u"rgba(255, 0, 0, 0.5)", 0x80FF0000},
      {u"rgba(red, 0.5)", 0x80FF0000},
      {u"rgba(red,1)", 0xFFFF0000},
      {u"rgba(255,0,0)", 0x00FF0000},
      {u"rgb(255,0,0)", 1},
      {u"RGBA(255,0,0,0.5)", 0x80FF0000},
      {u"Rgba(Red, 0.5)", 0x80FF0000},
      {u"rgba( 255 , 0 , 0 , 0.5 )", 0x80FF0000},
      {u"rgba(255 0 0 / 0.5)", 0x80FF0000},
      // Percentages are shares of 255; alpha 0.3 is read in single
      // precision, as the CSS reader reads it.
      {u"rgba(42%, 3%, 50%, 0.3)", 0x4D6B0880},
      {u"rgba(0,0,0,50%)", 0x80000000},
      {u"rgba(10.6,0,0,1)", 0xFF0B0000},
      // Arguments that make no colour.
      {u"rgba(0, 0)", 1},
      {u"rgba()", 1},
      {u"rgba(0, 0, light)", 1},
      {u"rgba(1,2,3,0.5,5)", 1},
      {u"rgba(10px,0,0,1)", 1},
      {u"rgba(red, 0.5, 1)", 1},
      {u"rgba(0.5, red)", 1},
      // Out-of-range components are clamped instead of spilling into the
      // neighbouring channels.
      {u"rgba(300,0,0,1)", 0xFFFF0000},
      {u"rgba(0,999,0,2)", 0xFF00FF00},
      {u"rgba(0,0,0,-1)", 0x00000000},
      {u"rgba(10,20,30,0.999)", 0xFF0A141E},
      // A colour argument that is no colour leaves the whole text invalid.
      {u"rgba(nocolour, 0.5)", 1},
      {u"rgba(rgba(red,1),1)", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseHtmlColor(c.text), c.color) << StringToUTF8(c.text);
}

TEST_F(Colors, HostileTextNeverRaises) {
  String nested;
  // Makes 100000 characters of openings that are never closed. The parser has to answer 1 without
  // going 20000 calls deep.
  for (int i = 0; i < 20000; ++i) nested += u"rgba(";
  EXPECT_EQ(ParseHtmlColor(nested), 1u);
  EXPECT_EQ(ParseHtmlColor(String(5000, u'g')), 1u);
  // Unlike 'g', 'a' is a hex digit, so this text can be turned down only for its length.
  EXPECT_EQ(ParseHtmlColor(String(5000, u'a')), 1u);
  EXPECT_EQ(ParseHtmlColor(u"rgba("), 1u);
  // A missing closing bracket is accepted once there are arguments. Red clamps to 255 and alpha to
  // 1, while green and blue stay 1, hence 0xFFFF0101.
  EXPECT_EQ(ParseHtmlColor(u"rgba(99999999999999999999,1,1,1e308"), 0xFFFF0101);
}

TEST_F(Colors, ParseHtmlColorEx) {
  // Starts at a value the function does not report, so a call that leaves the flag unset shows up.
  int sys = -1;
  // Eight digits are taken as written here, alpha first, whereas ParseHtmlColor reads the last
  // pair as alpha. Four digits and rgba() are refused by this variant.
  EXPECT_EQ(ParseHtmlColorEx(u"#11223344", sys), 0x11223344u);
  EXPECT_EQ(sys, 0);
  EXPECT_EQ(ParseHtmlColorEx(u"#fff8", sys), 1u);
  EXPECT_EQ(ParseHtmlColorEx(u"#ff00ff", sys), 0xFFFF00FFu);
  EXPECT_EQ(ParseHtmlColorEx(u"Navy", sys), 0xFF000080u);
  EXPECT_EQ(sys, 0);
  EXPECT_EQ(ParseHtmlColorEx(u"ButtonFace", sys), 0xFFD4D0C8u);
  // The flag tells a system colour from a fixed one, and the next successful parse of a plain
  // colour must set it back to 0.
  EXPECT_EQ(sys, 1);
  EXPECT_EQ(ParseHtmlColorEx(u"abc", sys), 0xFFAABBCCu);
  EXPECT_EQ(sys, 0);
  EXPECT_EQ(ParseHtmlColorEx(u"rgba(255,0,0,1)", sys), 1u);
  EXPECT_EQ(ParseHtmlColorEx(u"TransParent", sys), 0x00FFFFFFu);
  EXPECT_EQ(ParseHtmlColorEx(u"None", sys), 0x1FFFFFFFu);
  EXPECT_EQ(ParseHtmlColorEx(u"#fffffff", sys), 1u);
  EXPECT_EQ(ParseHtmlColorEx(u"#fffffffff", sys), 1u);
  EXPECT_EQ(ParseHtmlColorEx(u"fffffff", sys), 1u);
}

TEST_F(Colors, SystemColorsAndTheme) {
  // The search covers exactly the table: first, last and every row in
  // between are found, names past either end are not.
  const TColorPair* rows = SystemColors();
  for (int i = 0; i < SystemColorCount(); ++i) {
    if (i > 0) {
      // Strictly rising names also rule out duplicates, which a search by halving could not tell
      // apart.
      EXPECT_LT(rows[i - 1].Name, rows[i].Name);
    }
    EXPECT_EQ(FindSystemColor(rows[i].Name), DefaultThemeColor(rows[i].Color)) << StringToUTF8(rows[i].Name);
  }
  EXPECT_EQ(SystemColorCount(), 40);
  EXPECT_EQ(FindSystemColor(u"zzzz"), 0u);
  EXPECT_EQ(FindSystemColor(u"a"), 0u);
  EXPECT_EQ(FindSystemColor(u"WINDOW"), 0xFFFFFFFFu);

  // The callback receives the system colour index and returns it as the colour, so 0xFF00001E
  // shows that menubar was looked up with index 30.
  SetThemeColorPrc([](int Index) -> uint32_t { return 0xFF000000u | static_cast<uint32_t>(Index); });
  EXPECT_EQ(ParseHtmlColor(u"menubar"), 0xFF00001Eu);
  SetThemeColorPrc(nullptr);  // back to the default
  EXPECT_EQ(ParseHtmlColor(u"menubar"), 0xFFD4D0C8u);
}

TEST_F(Colors, NamedTable) {
  ASSERT_EQ(NamedColorCount(), 142);
  const TColorPair* rows = NamedColors();
  for (int i = 0; i < NamedColorCount(); ++i) {
    if (i > 0) {
      EXPECT_LT(rows[i - 1].Name, rows[i].Name);
    }
    // Rows hold RGB without alpha and the search adds the opaque alpha. A found black is therefore
    // 0xFF000000 and cannot be confused with the 0 for an unknown name.
    EXPECT_EQ(FindNamedColor(rows[i].Name), 0xFF000000u | static_cast<uint32_t>(rows[i].Color));
  }
  EXPECT_EQ(FindNamedColor(u"nosuchcolour"), 0u);
  EXPECT_EQ(FindNamedColor(u""), 0u);
}

TEST_F(Colors, Writing) {
  EXPECT_EQ(ColorToHtml(0xFF102030), u"#102030");
  // Alpha is written last, and only when it is not FF, which is the digit order ParseHtmlColor
  // reads. ColorToHex6 drops alpha and writes no '#'.
  EXPECT_EQ(ColorToHtml(0x80102030), u"#10203080");
  EXPECT_EQ(ColorToHtml(0x1FFFFFFF), u"#ffffff1f");
  EXPECT_EQ(ColorToHtml(0xFFABCDEF), u"#abcdef");
  EXPECT_EQ(ColorToHex6(0x12ABCDEF), u"abcdef");
  EXPECT_EQ(ColorToHex6(0), u"000000");
}

TEST_F(Colors, Arithmetic) {
  // Half of 255 is 127.5, which rounds to a step of 128: black rises to 80 and white falls to 7F.
  // Alpha stays as it was.
  EXPECT_EQ(LightenColor(0xFF000000, 50), 0xFF808080u);
  EXPECT_EQ(DarkenColor(0xFFFFFFFF, 50), 0xFF7F7F7Fu);
  EXPECT_EQ(LightenColor(0x40102030, 0), 0x40102030u);
  EXPECT_EQ(LightenColor(0x40102030, 100), 0x40FFFFFFu);
  EXPECT_EQ(DarkenColor(0x80FF8040, 100), 0x80000000u);
  // Percent is taken as a byte; channels never spill into their neighbours.
  EXPECT_EQ(DarkenColor(0xFF808080, 200), 0xFF000000u);
  // 256 cut to a byte is 0, so the colour comes back unchanged.
  EXPECT_EQ(LightenColor(0xFF000000, 256), 0xFF000000u);

  // Halves round away from zero, on both sides: 127.5 gives 128 and -127.5 gives -128.
  EXPECT_EQ(MulDiv(255, 50, 100), 128);
  EXPECT_EQ(MulDiv(-255, 50, 100), -128);
  EXPECT_EQ(MulDiv(5, 1, 3), 2);
  // -1 reports a zero divisor, and below also a result too large for 32 bits. A product beyond 32
  // bits is fine as long as the quotient fits.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 1), -1);

  EXPECT_EQ(SwapRedBlue(0xAA112233), 0x00332211u);
  // Each channel is cut to its low byte: 0x1FF becomes FF and 0x102 becomes 02.
  EXPECT_EQ(MakeRGB(0x1FF, 0x102, 0x3), 0xFF0203u);
  EXPECT_EQ(ColorToARGB(0x00332211), 0xFF112233u);
  // This is 0x80000005 as a signed number. The set top bit marks the low part as a system colour
  // index; without it the value is read as BBGGRR.
  EXPECT_EQ(ColorToARGB(-0x7FFFFFFF - 1 + 5), 0xFFFFFFFFu);  // system index 5: window
  EXPECT_EQ(SysColorToRGB(0x123456), 0x123456);
  EXPECT_EQ(WinColorToAlphaColor(0x000000FF), 0xFFFF0000u);
  // 0xFF00000D: the classic scheme's highlight (index 13, 0x6A240A as BBGGRR).
  EXPECT_EQ(WinColorToAlphaColor(static_cast<int32_t>(0xFF00000Du)), 0xFF0A246Au);

  EXPECT_EQ(ApplyOpacity(0xFF123456, 1.0f), 0xFF123456u);
  EXPECT_EQ(ApplyOpacity(0xFF123456, 0.5f), 0x80123456u);  // 127.5 -> 128
  // Exact halves go to the even neighbour, so 2.5 falls to 2 while 127.5 rises to 128. Only alpha
  // is scaled, and an opacity above 1 counts as 1.
  EXPECT_EQ(ApplyOpacity(0x05123456, 0.5f), 0x02123456u);  // 2.5 -> 2
  EXPECT_EQ(ApplyOpacity(0xFF123456, 0.0f), 0x00123456u);
  EXPECT_EQ(ApplyOpacity(0xFF123456, 3.0f), 0xFF123456u);
}

TEST_F(Colors, HSV) {
  struct Case {
    uint32_t color;
    double h, s, v;
  };
  // Hue is in degrees, saturation and value in percent. Greys and black have no hue of their own
  // and must report 0 for both hue and saturation.
  const Case cases[] = {
      {0xFFFF0000, 0, 100, 100},
      {0xFF0000FF, 240, 100, 100},
      {0xFF00FF00, 120, 100, 100},
      {0xFFFF00FF, 300, 100, 100},
      {0xFF808080, 0, 0, 100.0 * 128 / 255},
      {0xFF000000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    THSVColor hsv = ColorToHSV(c.color);
    EXPECT_DOUBLE_EQ(hsv.Hue, c.h);
    EXPECT_DOUBLE_EQ(hsv.Saturation, c.s);
    EXPECT_DOUBLE_EQ(hsv.Value, c.v);
  }
}
