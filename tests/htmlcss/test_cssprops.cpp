/*
 * Checks the table that maps CSS property names to records holding an id, a value type, keywords,
 * a default and the parts of a shorthand. The fixture registers the table before each test and
 * frees it afterwards, so records added by one test do not reach the next. P fetches a record that
 * has to exist and reports a missing one by name. The lifecycle test does without the fixture
 * because it has to control registering and freeing itself.
 */
#include <gtest/gtest.h>

#include <set>

#include "htdictionary/dictionary.h"
#include "htmlcss/cssprops.h"

namespace ht {
namespace {

class CSSPropsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCSSProperties(); }
  void TearDown() override { FreeCSSProperties(); }

  static TCSSPropRec* P(StringView Name) {
    TCSSPropRec* r = FindCSSProperty(Name);
    EXPECT_NE(r, nullptr) << StringToUTF8(Name);
    return r;
  }
};

// The id's value name spells the property name: "csp" + the words of the
// name capitalised. This catches a record registered under a wrong id.
String IdNameOf(StringView Name) {
  // For "margin-top" the flag starts set, so m becomes M; the hyphen is skipped and sets it again,
  // so t becomes T. The result is "cspMarginTop".
  String r = u"csp";
  bool up = true;
  for (Char c : Name) {
    if (c == u'-') {
      up = true;
      continue;
    }
    r += up ? AsciiUpper(c) : c;
    up = false;
  }
  return r;
}

TEST_F(CSSPropsTest, EveryRecordHasItsOwnId) {
  std::set<int> ids;
  int pos = 0;
  int count = 0;
  // Next moves pos forward and returns null after the last record, which ends the loop.
  while (TObject* o = CSSPropertyTable->Next(pos)) {
    auto* r = static_cast<TCSSPropRec*>(o);
    ++count;
    // The insertion fails when the id is already in the set, which exposes two records sharing one
    // id.
    EXPECT_TRUE(ids.insert(r->ID).second) << StringToUTF8(r->Name);
    EXPECT_EQ(FindCSSProperty(r->Name), r) << StringToUTF8(r->Name);
    EXPECT_EQ(EnumName(r->ID), IdNameOf(r->Name));
    // Two enumerated properties carry no keywords: "contenteditable", and the
    // "overflow" shorthand, whose longhands have them.
    bool keywords = r->PropType == cptEnum && r->ID != cspContenteditable && r->ID != cspOverflow;
    EXPECT_EQ(r->EnumType != nullptr, keywords) << StringToUTF8(r->Name);
  }
  // Every id but the SVG presentation properties, which the SVG elements add.
  EXPECT_EQ(count, EnumCount<TCSSProperty>() - 16);
  // The range has 17 ids. One is break-after, and the other 16 are those subtracted from the count
  // above.
  for (int id = 124; id <= 140; ++id)
    EXPECT_EQ(ids.count(id), id == cspBreakAfter ? 1u : 0u) << id;
}

TEST_F(CSSPropsTest, Keywords) {
  struct {
    const char16_t* Prop;
    const char16_t* Keyword;
    int Value;
  } cases[] = {
      {u"display", u"inline-block", dsInlineBlock},
      {u"display", u"BLOCK", dsBlock},
      {u"display", u"table-row-group", dsTableRowGroup},
      {u"display", u"bogus", CSSUnknownKeyword},
      {u"background-repeat", u"no-repeat", brNoRepeat},
      {u"list-style-type", u"disk", lstDisk},
      {u"list-style-type", u"disc", lstDisk},
      {u"list-style-type", u"upper-roman", lstUpperRoman},
      {u"flex-wrap", u"nowrap", fwNowrap},
      {u"font-weight", u"bold", fwBold},
      {u"font-weight", u"700", fw700},
      {u"text-align", u"start", thStart},
      {u"text-align", u"-x-center", thXCenter},
      {u"writing-mode", u"horizontal-tb", wmHorizontalTB},
      {u"border-top-style", u"dashed", lsDashed},
      {u"outline-style", u"double", lsDouble},
      {u"table-layout", u"fixed", tlFixed},
      {u"text-decoration-line", u"line-through", tlLineThrough},
      {u"break-after", u"avoid-column", cbaAvoidColumn},
      {u"contenteditable", u"true", 0},
      {u"contenteditable", u"anything", 0},
  };
  // The table covers more than plain matches: keywords are found in any case, disc and disk give
  // the same value, and an unknown word gives CSSUnknownKeyword. A property that carries no
  // keywords, such as contenteditable, answers 0 for any word.
  for (const auto& c : cases)
    EXPECT_EQ(P(c.Prop)->KeywordValue(c.Keyword), c.Value)
        << StringToUTF8(c.Prop) << ": " << StringToUTF8(c.Keyword);
}

TEST_F(CSSPropsTest, ShorthandPartsInExpansionOrder) {
  struct {
    const char16_t* Prop;
    std::vector<TCSSProperty> Parts;
  } cases[] = {
      {u"margin", {cspMarginTop, cspMarginRight, cspMarginBottom, cspMarginLeft}},
      {u"padding", {cspPaddingTop, cspPaddingRight, cspPaddingBottom, cspPaddingLeft}},
      {u"font", {cspFontStyle, cspFontWeight, cspFontSize, cspFontFamily}},
      {u"border-radius",
       {cspBorderTopLeftRadius, cspBorderTopRightRadius, cspBorderBottomRightRadius,
        cspBorderBottomLeftRadius}},
      {u"border", {cspBorderColor, cspBorderStyle, cspBorderWidth}},
      {u"flex", {cspFlexGrow, cspFlexShrink, cspFlexBasis}},
      {u"overflow", {cspOverflowX, cspOverflowY}},
      {u"outline", {cspOutlineStyle, cspOutlineColor, cspOutlineWidth}},
      {u"list-style", {cspListStyleType, cspListStylePosition}},
      {u"width", {}},
  };
  for (const auto& c : cases) {
    std::vector<TCSSProperty> got;
    // The order is compared as well as the content, because the values of a shorthand are assigned
    // to its parts by position: margin starts at the top and goes clockwise, and border-radius
    // starts at the top left.
    for (TCSSPropRec* r : P(c.Prop)->Parts) got.push_back(r->ID);
    EXPECT_EQ(got, c.Parts) << StringToUTF8(c.Prop);
  }
  // The longhands' own ids run left, top, right, bottom.
  EXPECT_EQ(P(u"margin-left")->ID, 29);
  EXPECT_EQ(P(u"margin-bottom")->ID, 32);
}

TEST_F(CSSPropsTest, RecordFields) {
  EXPECT_EQ(P(u"opacity")->Default, 1.0f);
  EXPECT_EQ(P(u"zoom")->Default, 1.0f);
  EXPECT_EQ(P(u"z-index")->Default, 0.0f);
  for (const char16_t* n : {u"display", u"position", u"width", u"font-size"})
    EXPECT_TRUE(P(n)->Relayout) << StringToUTF8(n);
  // Relayout is false for these two, so the flag has to be read from the record and not assumed
  // from a property's effect on the page.
  for (const char16_t* n : {u"float", u"color"}) EXPECT_FALSE(P(n)->Relayout) << StringToUTF8(n);
  EXPECT_TRUE(P(u"color")->Inherited);
  EXPECT_FALSE(P(u"width")->Inherited);
  EXPECT_EQ(P(u"height")->PercentBase, 4);
  EXPECT_EQ(P(u"margin-top")->PercentBase, 3);  // margins refer to the width
  EXPECT_EQ(P(u"line-height")->PercentBase, 2);
  EXPECT_EQ(P(u"background-position-y")->PercentBase, 1);
  EXPECT_EQ(P(u"width")->PropType, cptLength);
  EXPECT_EQ(P(u"color")->PropType, cptColor);
  EXPECT_EQ(P(u"font-family")->PropType, cptString);
  EXPECT_EQ(P(u"transform")->PropType, cptComplex);
  // The prefix begins the names of the keyword values, as in fwNowrap. Font weights use the same
  // one, as in fwBold, so a prefix does not identify a property.
  EXPECT_EQ(P(u"flex-wrap")->EnumPrefix, u"fw");
}

TEST_F(CSSPropsTest, UnknownNames) {
  EXPECT_EQ(FindCSSProperty(u"no-such-property"), nullptr);
  // Of the two lookups, FindCSSProperty answers null for an unknown name, while CSSPropertyByName
  // falls back to the shared record called unknown and spares its callers a null test.
  TCSSPropRec* r = CSSPropertyByName(u"no-such-property");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ID, cspUnknown);
  EXPECT_EQ(r->Name, u"unknown");
  // Names are looked up as given; the parser lower-cases them first.
  EXPECT_EQ(CSSPropertyByName(u"DISPLAY")->ID, cspUnknown);
  EXPECT_EQ(CSSPropertyByName(u"display")->ID, cspDisplay);
}

TEST_F(CSSPropsTest, LaterRegistrationReplacesAndPartsNeedRegisteredNames) {
  // The SVG elements add their properties to the same table.
  AddCSSProperty(new TCSSPropRec(u"fill-opacity", cspFillOpacity, cptNumber, 0, true, 1));
  EXPECT_EQ(P(u"fill-opacity")->Default, 1.0f);
  // A second record under the same name takes over, and lookups see the new default.
  AddCSSProperty(new TCSSPropRec(u"fill-opacity", cspFillOpacity, cptNumber, 0, true, 0.5f));
  EXPECT_EQ(P(u"fill-opacity")->Default, 0.5f);
  // Many later names (the index behind the lookups grows).
  for (int i = 0; i < 600; ++i)
    AddCSSProperty(new TCSSPropRec(u"x-extra-" + IntToStr(i), cspUnknown, cptString));
  EXPECT_EQ(P(u"x-extra-599")->Name, u"x-extra-599");
  // The replaced record must still be the one found after the index has grown.
  EXPECT_EQ(P(u"fill-opacity")->Default, 0.5f);
  // The loop stops at 599, so this name was never added.
  EXPECT_EQ(CSSPropertyByName(u"x-extra-600")->Name, u"unknown");

  auto* rec = AddCSSProperty(new TCSSPropRec(u"stroke", cspStroke, cptComplex));
  // Parts are looked up by name at the moment they are added. Neither name is registered here, so
  // both are ignored, yet AddPart still returns the record and the chain goes on. Longhands must
  // therefore be registered before their shorthand.
  rec->AddPart(u"not-registered")->AddPart(u"stroke-width");
  EXPECT_TRUE(rec->Parts.empty());
}

TEST(CSSPropsLifecycle, RegisterTwiceAndFree) {
  RegisterCSSProperties();
  THtObjectDictionary* first = CSSPropertyTable;
  ASSERT_NE(first, nullptr);
  // Registering again is allowed but not counted: the single free below removes the table despite
  // two registrations.
  RegisterCSSProperties();
  EXPECT_NE(FindCSSProperty(u"margin"), nullptr);
  FreeCSSProperties();
  EXPECT_EQ(CSSPropertyTable, nullptr);
  // The fallback record goes away with the table, so without a registered table even this lookup
  // returns null.
  EXPECT_EQ(CSSPropertyByName(u"margin"), nullptr);
}

}  // namespace
}  // namespace ht
