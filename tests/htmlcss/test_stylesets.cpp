/*
 * Checks a set of CSS name and value pairs that is kept sorted by name and looked up by exact
 * spelling. The cases fill a set through SetValue, AddDeclaration or Parse, then compare its
 * content, its printed text or its pixel values with what is expected. Comparing whole lists of
 * pairs tests order, letter case and kept spaces at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "htmlcss/stylesets.h"
#include "sheettestutil.h"

namespace ht {
namespace {

// Copies the items in stored order, so a wrong sort position fails a comparison just as a wrong
// value does.
std::vector<std::pair<std::string, std::string>> Pairs(const TCSSStyleSet& S) {
  std::vector<std::pair<std::string, std::string>> r;
  for (const TCSSStyleSetRec& p : S.Items) r.emplace_back(StringToUTF8(p.Name), StringToUTF8(p.Value));
  return r;
}

using P = std::vector<std::pair<std::string, std::string>>;

// Only one closing semicolon is dropped, so "a:b:c;;" gives the value "b:c;". Spaces stay on both
// sides, and text without a colon becomes the value of an empty name.
TEST(StyleSetTest, AddDeclarationSplitsAtTheFirstColon) {
  struct Case {
    const char16_t* Text;
    P Expected;
  } cases[] = {
      {u" color : red;", {{" color ", " red"}}},
      {u"red", {{"", "red"}}},
      {u"a:b:c;;", {{"a", "b:c;"}}},
      {u"font:12px;", {{"font", "12px"}}},
      {u"x:", {}},  // empty value of an absent name: nothing
  };
  for (const Case& c : cases) {
    TCSSStyleSet s;
    s.AddDeclaration(c.Text);
    EXPECT_EQ(Pairs(s), c.Expected) << StringToUTF8(c.Text);
  }
}

// Upper case sorts before lower case: "-" is 0x2D, "Z" 0x5A and "c" 0x63.
TEST(StyleSetTest, NamesSortByCharacterCode) {
  TCSSStyleSet s;
  s.SetValue(u"color", u"red");
  s.SetValue(u"Z-index", u"1");
  s.SetValue(u"margin", u"0");
  s.SetValue(u"-webkit-x", u"y");
  s.SetValue(u"color", u"blue");
  EXPECT_EQ(Pairs(s), (P{{"-webkit-x", "y"}, {"Z-index", "1"}, {"color", "blue"}, {"margin", "0"}}));
  int i;
  EXPECT_TRUE(s.Find(u"color", i));
  EXPECT_EQ(i, 2);
  // A failed Find still sets the index to where the name would go: "d" belongs after "color" at 2,
  // so 3.
  EXPECT_FALSE(s.Find(u"d", i));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(s.GetValue(u"COLOR"), u"");
  // Indexes outside the list are ignored, leaving the count at 4.
  s.Delete(10);
  s.Delete(-1);
  EXPECT_EQ(s.Count(), 4);
  s.Delete(0);
  EXPECT_EQ(s.Count(), 3);
}

TEST(StyleSetTest, EmptyValuesAndPrinting) {
  TCSSStyleSet s;
  s.SetValue(u"color", u"");
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.AsStyleAttr(), u"");
  s.SetValue(u"color", u"red");
  s.SetValue(u"margin", u"0");
  EXPECT_EQ(s.AsString(), u"color:red;margin:0;");
  EXPECT_EQ(s.AsStyleAttr(), u" style=\"color:red;margin:0;\"");
  s.SetValue(u"color", u"");
  EXPECT_EQ(s.Count(), 2);  // the name stays with an empty value ...
  s.SetValue(u"margin", u"  ");
  EXPECT_EQ(s.AsString(), u"");  // ... which, like a blank one, is not printed
  EXPECT_EQ(s.AsStyleAttr(), u"");
}

TEST(StyleSetTest, RemoveSameAndAssign) {
  TCSSStyleSet a, b;
  a.SetValue(u"color", u"red");
  a.SetValue(u"margin", u"0");
  a.SetValue(u"padding", u"1px");
  b.Assign(a);
  a.RemoveSame(b);
  EXPECT_EQ(a.Count(), 0);
  // Emptying a leaves b whole, so Assign made a copy.
  EXPECT_EQ(b.Count(), 3);

  TCSSStyleSet inherited;
  inherited.SetValue(u"color", u"red");
  inherited.SetValue(u"margin", u"1px");
  b.SetValue(u"font", u"");
  b.RemoveSame(inherited);  // an absent name counts as ""
  EXPECT_EQ(Pairs(b), (P{{"margin", "0"}, {"padding", "1px"}}));
  b.Clear();
  EXPECT_EQ(b.Count(), 0);
}

class StyleSetParseTest : public test::StyleSheetFixture {};

TEST_F(StyleSetParseTest, ParseKeepsNamesAsWrittenAndPrintsValues) {
  TCSSStyleSet s;
  s.SetValue(u"old", u"gone");
  // Parse drops the earlier content. "Color" and "COLOR" differ in case and so stay two entries,
  // while a repeated spelling keeps its last value.
  s.Parse(u"Color: #FF0000; margin:1px 2px; background:url(a b.png); font-weight:bold !important; COLOR:blue");
  EXPECT_EQ(Pairs(s), (P{{"COLOR", "blue"},
                         {"Color", " #FF0000"},
                         {"background", "url('a b.png')"},
                         {"font-weight", "bold!important"},
                         {"margin", "1px 2px"}}));
  s.Parse(u"color:red; color:green");
  EXPECT_EQ(Pairs(s), (P{{"color", "green"}}));
  s.Parse(u"");
  EXPECT_EQ(s.Count(), 0);
}

// Absolute units count 96 pixels to the inch: 12pt is 12 / 72 * 96 = 16. Relative units,
// percentages and keywords give 0, which a caller can't tell from a real zero.
TEST_F(StyleSetParseTest, PixelValue) {
  struct Case {
    const char16_t* Value;
    float Px;
  } cases[] = {
      {u"1in", 96}, {u"12pt", 16}, {u"50%", 0}, {u"2em", 0}, {u"1ex", 0}, {u"10vw", 0},
      {u"10vh", 0}, {u"7px", 7},   {u"2.54cm", 96}, {u"25.4mm", 96}, {u"1pc", 16}, {u"", 0}, {u"auto", 0},
  };
  for (const Case& c : cases) {
    TCSSStyleSet s;
    s.SetValue(u"width", c.Value);
    EXPECT_FLOAT_EQ(s.PixelValue(u"width"), c.Px) << StringToUTF8(c.Value);
  }
  EXPECT_EQ(TCSSStyleSet().PixelValue(u"width"), 0);
}

}  // namespace
}  // namespace ht
