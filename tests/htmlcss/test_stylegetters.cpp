// The computed-style getters: defaults when nothing is declared, inherited
// and own lookups, text and vertical alignment, font size and line height,
// the box getters with their percentage bases, pages and column rules.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "gettertestutil.h"
#include "htmlcss/csskeyframes.h"
#include "htutils/faststringlist.h"

namespace ht::test {
namespace {

using StyleGetters = GetterFixture;

TEST_F(StyleGetters, DefaultsWhenNothingIsDeclared) {
  // An invented tag, so that no rule for a known tag gets in the way. A sup, for one, is raised in
  // a later test without any rule written there.
  TGetterNode* p = Add(u"x-plain");
  Cascade(u"");
  TBaseElementStyle* s = p->FStyle;
  EXPECT_EQ(s->ColumnCount(), 1);
  EXPECT_EQ(s->FlexShrink(), 1);
  EXPECT_EQ(s->FlexGrow(), 0);
  EXPECT_EQ(s->Opacity(), 1);
  EXPECT_TRUE(s->ContentEditable());
  EXPECT_EQ(s->ListStyleType(), lstDisk);  // not the enumeration's first value
  EXPECT_EQ(s->AlignSelf(), aiInherit);
  EXPECT_EQ(s->JustifyContent(), jcFlexStart);
  EXPECT_EQ(s->OverflowX(), eoVisible);
  EXPECT_EQ(s->BoxSizing(), bsContentbox);
  EXPECT_EQ(s->Page(), 0);
  EXPECT_EQ(s->PageSize(), u"");
  EXPECT_EQ(s->Filter(), nullptr);
  EXPECT_EQ(s->TextColor(), 0xFF000000u);  // the node's default
  // Zero is fully transparent and stands for no background, in agreement with BackgroundPresent.
  EXPECT_EQ(s->BackgroundColor(), 0u);
  EXPECT_FALSE(s->BackgroundPresent());
  EXPECT_TRUE(s->Width().Auto());
  EXPECT_FALSE(s->HasTransform());
  EXPECT_EQ(s->FontFamily(), u"Arial");
  // Margins and paddings are 0 px, present; left and right print as "0".
  TMeasure ml = s->MarginLeft(), mt = s->MarginTop(), pr = s->PaddingRight();
  EXPECT_FALSE(ml.Auto());
  // The flag tells a default from a declared zero, though both measure 0 px.
  EXPECT_TRUE(ml.Flags.Contains(mfInitial));
  EXPECT_EQ(ml.AsString(), u"0");
  EXPECT_EQ(pr.AsString(), u"0");
  EXPECT_FALSE(mt.Flags.Contains(mfZero));
  EXPECT_EQ(mt.FMUnit, muPX);
  // Auto column gap: 1em.
  TMeasure gap = s->ColumnGap();
  // Although nothing is declared, the gap is a real length and grows with the font, since it is
  // kept in em.
  EXPECT_FALSE(gap.Auto());
  EXPECT_EQ(gap.FMUnit, muEM);
  EXPECT_EQ(gap.FValue, 1);
}

TEST_F(StyleGetters, KeywordsOwnAndInherited) {
  // The chain is div.a > span > em.i. The span declares nothing, so an inherited value has to pass
  // through it.
  TGetterNode* div = Add(u"div", nullptr, {{u"class", u"a"}});
  TGetterNode* span = Add(u"span", div);
  TGetterNode* em = Add(u"em", span, {{u"class", u"i"}});
  Cascade(u".a {word-break: break-all; cursor: pointer; flex-wrap: wrap; text-transform: uppercase;"
          u" overflow: hidden; list-style-type: square}"
          u" .i {cursor: inherit; overflow-y: scroll}");
  // Inherited: found on the ancestor; "inherit" hands on to the parent.
  EXPECT_EQ(em->FStyle->WordBreak(), wbBreakAll);
  // The em's "inherit" asks the span, which has no cursor of its own and hands on to the div.
  EXPECT_EQ(em->FStyle->Cursor(), ecPointer);
  EXPECT_EQ(em->FStyle->TextTransform(), cttUpperCase);
  EXPECT_EQ(em->FStyle->ListStyleType(), lstSquare);
  // Own: not looked up in the ancestors.
  EXPECT_EQ(div->FStyle->FlexWrap(), fwWrap);
  // The div's wrap stops at the div; the span falls back to the default.
  EXPECT_EQ(span->FStyle->FlexWrap(), fwNowrap);
  // overflow reaches the style as its two longhands.
  EXPECT_EQ(div->FStyle->OverflowX(), eoHidden);
  EXPECT_EQ(div->FStyle->OverflowY(), eoHidden);
  EXPECT_EQ(em->FStyle->OverflowY(), eoScroll);
  // The em declares only the vertical half. The other one does not come from the div, whose
  // overflow is hidden.
  EXPECT_EQ(em->FStyle->OverflowX(), eoVisible);
}

// A style remembers, per property, the ancestor its inherited lookups stop
// at. Asked for many properties in any order, and again after an ancestor's
// declarations change, every answer is the one its nearest declaring
// ancestor gives.
TEST_F(StyleGetters, InheritedLookupsAnswerAlikeInAnyOrder) {
  TGetterNode* div = Add(u"div", nullptr, {{u"class", u"a"}});
  TGetterNode* section = Add(u"section", div, {{u"class", u"b"}});
  TGetterNode* span = Add(u"span", section, {{u"class", u"c"}});
  TGetterNode* em = Add(u"em", span);
  TGetterNode* leaf = Add(u"b", em);
  // Three levels declare three inherited properties each. em and leaf declare none, so their
  // answers all come from above, at different distances.
  Cascade(u".a {word-break: break-all; word-wrap: break-word; list-style-type: square}"
          u" .b {cursor: pointer; direction: rtl; list-style-position: inside}"
          u" .c {text-transform: uppercase; hyphens: auto; border-collapse: collapse}");
  // declarer is the node whose style DeclaringStyle must return, null where no ancestor declares
  // the property. The getters are wrapped to return int so that different enumerations fit one
  // table.
  struct Case {
    TCSSProperty id;
    TGetterNode* declarer;
    std::function<int(TBaseElementStyle*)> get;
    int expected;
  };
  const std::vector<Case> cases = {
      {cspWordBreak, div, [](TBaseElementStyle* s) { return int(s->WordBreak()); }, wbBreakAll},
      {cspWordWrap, div, [](TBaseElementStyle* s) { return int(s->WordWrap()); }, wwBreakWord},
      {cspListStyleType, div, [](TBaseElementStyle* s) { return int(s->ListStyleType()); }, lstSquare},
      {cspCursor, section, [](TBaseElementStyle* s) { return int(s->Cursor()); }, ecPointer},
      {cspDirection, section, [](TBaseElementStyle* s) { return int(s->Direction()); }, cdRTL},
      {cspListStylePosition, section, [](TBaseElementStyle* s) { return int(s->ListStylePosition()); },
       lspInside},
      {cspTextTransform, span, [](TBaseElementStyle* s) { return int(s->TextTransform()); }, cttUpperCase},
      {cspHyphens, span, [](TBaseElementStyle* s) { return int(s->Hyphens()); }, chAuto},
      {cspBorderCollapse, span, [](TBaseElementStyle* s) { return int(s->BorderCollapse()); }, bcCollapse},
      {cspWritingMode, nullptr, [](TBaseElementStyle* s) { return int(s->WritingMode()); }, wmHorizontalTB},
  };
  // Forwards, backwards and mixed, as indices into cases. What one lookup remembers must not leak
  // into the answer for another property.
  const std::vector<std::vector<size_t>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 9, 0, 7, 2, 5, 8, 1, 6, 3}};
  // The same styles are asked in all three orders without a new cascade, so the second and third
  // rounds run on what the first one remembered.
  for (TGetterNode* from : {leaf, em, span}) {
    for (const auto& order : orders)
      for (size_t i : order) {
        const Case& c = cases[i];
        EXPECT_EQ(c.get(from->FStyle), c.expected) << StringToUTF8(EnumName(c.id)) << " from " << StringToUTF8(from->Tag());
        // Checks where the value was found besides what it is, since a default could equal the
        // right keyword by chance.
        EXPECT_EQ(from->FStyle->DeclaringStyle(c.id), c.declarer ? c.declarer->FStyle : nullptr)
            << StringToUTF8(EnumName(c.id));
      }
  }
  // The middle ancestor now declares what the top one did: the nearer
  // declaration answers.
  SetDecls(section, {{u"word-break", u"keep-all"}, {u"cursor", u"pointer"}});
  // The leaf had already found break-all on the div. A remembered ancestor that survived the
  // change would still give that answer.
  EXPECT_EQ(leaf->FStyle->WordBreak(), wbKeepAll);
  EXPECT_EQ(leaf->FStyle->DeclaringStyle(cspWordBreak), section->FStyle);
  // SetDecls replaces the whole set, so section no longer has direction, and no other ancestor
  // declares it.
  EXPECT_EQ(leaf->FStyle->DeclaringStyle(cspDirection), nullptr);
  // Properties that section did not take over still lead to the div.
  EXPECT_EQ(leaf->FStyle->DeclaringStyle(cspWordWrap), div->FStyle);

  // em declares nothing and answers through its parent; once it declares
  // something it answers itself, and its child follows both ways.
  SetDecls(em, {{u"word-break", u"break-word"}});
  // em now stops the search for word-break, both for itself and for its child. cursor, which em
  // does not declare, still comes from section.
  for (TGetterNode* from : {em, leaf}) {
    EXPECT_EQ(from->FStyle->WordBreak(), wbBreakWord) << StringToUTF8(from->Tag());
    EXPECT_EQ(from->FStyle->DeclaringStyle(cspWordBreak), em->FStyle);
    EXPECT_EQ(from->FStyle->DeclaringStyle(cspCursor), section->FStyle);
  }
  // Taking the declarations away again must undo what was remembered, so word-break leads back to
  // the div's break-all.
  SetDecls(em, {});
  SetDecls(section, {{u"cursor", u"pointer"}});
  for (TGetterNode* from : {em, leaf}) {
    EXPECT_EQ(from->FStyle->WordBreak(), wbBreakAll) << StringToUTF8(from->Tag());
    EXPECT_EQ(from->FStyle->DeclaringStyle(cspWordBreak), div->FStyle);
    EXPECT_EQ(from->FStyle->Cursor(), ecPointer);
  }
}

TEST_F(StyleGetters, OwnKeywordWithInheritAsksTheParent) {
  TGetterNode* div = Add(u"div");
  TGetterNode* p = Add(u"p", div);
  // The empty cascade gives the nodes their styles; SetDecls then puts declarations straight into
  // them.
  Cascade(u"");
  SetDecls(div, {{u"box-sizing", u"border-box"}, {u"text-decoration-line", u"underline"}});
  // Neither keyword would come down from the div by itself. The explicit "inherit" makes the
  // getter ask the parent.
  SetDecls(p, {{u"box-sizing", u"inherit"}, {u"text-decoration-line", u"inherit"}, {u"overflow", u"auto"}});
  EXPECT_EQ(p->FStyle->BoxSizing(), bsBorderbox);
  EXPECT_EQ(p->FStyle->TextDecorationLine(), tlUnderline);
  // The shorthand met whole is read by its keyword's name.
  EXPECT_EQ(p->FStyle->OverflowX(), eoAuto);
  // The p still says "inherit", but the parent has nothing to give, so the defaults return.
  SetDecls(div, {});
  EXPECT_EQ(p->FStyle->BoxSizing(), bsContentbox);
  EXPECT_EQ(p->FStyle->TextDecorationLine(), tlNone);
}

TEST_F(StyleGetters, TextAlign) {
  // start in left to right text and end in right to left text give the cell's own default, here
  // centre. The two opposite cases give right. A plain keyword such as justify ignores both
  // default and direction, and the last row shows a value inherited from the tr.
  struct Case {
    const char16_t* Css;
    THAlign CellDefault;
    THAlign Expected;
  } cases[] = {
      {u"td {text-align: start}", thCenter, thCenter},  // a header cell's default
      {u"td {text-align: end}", thCenter, thRight},
      {u"td {text-align: start; direction: rtl}", thCenter, thRight},
      {u"td {text-align: end; direction: rtl}", thCenter, thCenter},
      {u"td {text-align: justify}", thCenter, thJustify},
      {u"", thStart, thLeft},  // the table's own start, left to right
      {u"tr {text-align: right}", thStart, thRight},
  };
  for (const Case& c : cases) {
    // Both have to go before the next row: the old tree with its computed styles, and the sheets,
    // whose rules would otherwise still apply to the new td.
    root.reset();
    sheets.clear();
    TGetterNode* table = Add(u"table");
    TGetterNode* tr = Add(u"tr", table);
    TGetterNode* td = Add(u"td", tr);
    // This is the default the node reports for its kind, set before the cascade. It is what start
    // resolves to.
    td->Align = c.CellDefault;
    Cascade(c.Css);
    EXPECT_EQ(td->FStyle->TextAlign(), c.Expected) << StringToUTF8(c.Css);
  }
}

TEST_F(StyleGetters, TableCentringDoesNotReachBlocksInsideCells) {
  TGetterNode* div = Add(u"div");
  TGetterNode* table = Add(u"table", div);
  // The row is made inside the call because no check needs it by name.
  TGetterNode* td = Add(u"td", Add(u"tr", table));
  TGetterNode* p = Add(u"p", td);
  TGetterNode* outside = Add(u"p", div);
  Cascade(u"div {text-align: right}");
  // The wrapper's centring as the align attribute gives it.
  SetDecls(table, {{u"display", u"table"}, {u"text-align", u"-html-center"}});
  // SetDecls only supplies declarations, so the computed display is set here by hand.
  table->FStyle->fDisplay = dsTable;
  // Index 1 is the text-align declaration, the second of the two just set.
  PCSSValue v = table->FStyle->FProps[1];
  // For this keyword the token's Color field carries the alignment. thXCenter marks the centring
  // that comes from an align attribute.
  v->Tokens[0].Color = thXCenter;
  // Keeps the set of declared properties in step with FProps after the change by hand.
  table->FStyle->PropertySet.Include(cspTextAlign);
  EXPECT_EQ(table->FStyle->TextAlign(), thRight);  // passed over from the table up
  // The search from p goes up through the cell and row, skips the table's centring and ends at the
  // div's right.
  EXPECT_EQ(p->FStyle->TextAlign(), thRight);
  EXPECT_EQ(outside->FStyle->TextAlign(), thRight);
}

TEST_F(StyleGetters, VerticalAlignThroughInlineAncestors) {
  // Two trees: p > sup > span > b, with a second span.m > i inside the p, and a separate div.up >
  // span.
  TGetterNode* p = Add(u"p");
  TGetterNode* sup = Add(u"sup", p);
  TGetterNode* inner = Add(u"span", sup);
  TGetterNode* innermost = Add(u"b", inner);
  TGetterNode* div = Add(u"div", nullptr, {{u"class", u"up"}});
  TGetterNode* inDiv = Add(u"span", div);
  TGetterNode* middle = Add(u"span", p, {{u"class", u"m"}});
  TGetterNode* inMiddle = Add(u"i", middle);
  Cascade(u".up {vertical-align: super} .m {vertical-align: middle}");
  // No rule here names sup; the raising comes with the tag.
  EXPECT_EQ(sup->FStyle->VerticalAlign(), vaSuper);
  // vertical-align is not an inherited property. The getter itself looks through inline ancestors,
  // here one level and below two.
  EXPECT_EQ(inner->FStyle->VerticalAlign(), vaSuper);
  EXPECT_EQ(innermost->FStyle->VerticalAlign(), vaSuper);
  EXPECT_EQ(inDiv->FStyle->VerticalAlign(), vaBaseLine);  // a block ancestor ends the search
  EXPECT_EQ(middle->FStyle->VerticalAlign(), vaMiddle);
  EXPECT_EQ(inMiddle->FStyle->VerticalAlign(), vaBaseLine);  // only sub and super reach inside
  // "inherit" follows the declaring ancestors and ends at baseline.
  SetDecls(inner, {{u"vertical-align", u"inherit"}});
  EXPECT_EQ(inner->FStyle->VerticalAlign(), vaSuper);
  SetDecls(inDiv, {{u"vertical-align", u"inherit"}});
  // With the div's declaration gone, "inherit" finds no ancestor that declares the property.
  SetDecls(div, {});
  EXPECT_EQ(inDiv->FStyle->VerticalAlign(), vaBaseLine);
}

TEST_F(StyleGetters, FontSizeRefersToTheParentFont) {
  TGetterNode* div = Add(u"div");
  TGetterNode* p = Add(u"p", div, {{u"class", u"big"}});
  TGetterNode* plain = Add(u"p", div);
  TGetterNode* inh = Add(u"span", p, {{u"class", u"inh"}});
  Cascade(u".big {font-size: 2em} .inh {font-size: inherit}");
  // The font sizes are set by hand in place of the step that would compute them, so each expected
  // number can be traced to one node.
  div->FStyle->IntFontSize = 16;
  p->FStyle->IntFontSize = 50;  // its own font does not matter
  plain->FStyle->IntFontSize = 7;
  // 2em of the parent's 16 is 32. Taken from its own 50 it would be 100.
  EXPECT_EQ(p->FStyle->FontSize().ToPixels(), 32);
  // The span inside inherits from this style, so p now gets the size just computed.
  p->FStyle->IntFontSize = 32;
  TMeasure none = plain->FStyle->FontSize();
  EXPECT_EQ(none.FMUnit, muPX);
  // Nothing is declared, so the answer is the parent's 16 in pixels and not the node's own 7.
  EXPECT_EQ(none.ToPixels(), 16);
  // inherit: the parent's size.
  EXPECT_EQ(inh->FStyle->FontSize().ToPixels(), 32);
  // The font shorthand met whole: its size before the "/".
  SetDecls(plain, {{u"font", u"bold 150% serif"}});
  // 150% of the parent's 16 is 24. The word bold before it has to be skipped.
  EXPECT_EQ(plain->FStyle->FontSize().ToPixels(), 24);
  SetDecls(plain, {{u"font", u"700 12px/3 serif"}});
  // The size is the length before the slash. Neither the weight 700 nor the line height 3 may be
  // taken for it.
  EXPECT_EQ(plain->FStyle->FontSize().ToPixels(), 12);
}

TEST_F(StyleGetters, LineHeight) {
  // The 1.0 rows differ only in mode and display: an inline box outside quirks mode gets 1.2
  // instead, the other three combinations keep 1. In the shorthand a 1 becomes 1.2 for a block
  // too, as the last row shows.
  struct Case {
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> Decls;
    bool Quirks, Inline;
    float Number;
    TMeasureUnit Unit;
  } cases[] = {
      // A font shorthand without "/" is passed over for a weaker line height.
      {{{u"font", u"12px serif"}, {u"line-height", u"2"}}, false, false, 2, muNone},
      {{{u"font", u"12px/1.5 serif"}}, false, false, 1.5f, muNone},
      {{{u"font", u"12px/20px serif"}}, false, false, 20, muPX},
      {{{u"line-height", u"1.0"}}, false, false, 1, muNone},
      {{{u"line-height", u"1.0"}}, false, true, 1.2f, muNone},
      {{{u"line-height", u"1.0"}}, true, false, 1, muNone},
      {{{u"line-height", u"1.0"}}, true, true, 1, muNone},
      {{{u"line-height", u"normal"}}, false, false, 1.2f, muNone},
      {{{u"line-height", u"150%"}}, false, false, 150, muPercent},
      {{{u"font", u"12px/1 serif"}}, false, false, 1.2f, muNone},  // any display
  };
  for (const Case& c : cases) {
    // The sheets need no clearing here, since the declarations are set directly and no cascade
    // runs.
    root.reset();
    TGetterNode* n = Add(u"x");
    n->Quirks = c.Quirks;
    SetDecls(n, c.Decls);
    // Set after SetDecls and before the getter, because LineHeight depends on the display.
    n->FStyle->fDisplay = c.Inline ? dsInline : dsBlock;
    TMeasure m = n->FStyle->LineHeight();
    EXPECT_FALSE(m.Auto());
    // The message names the row by the value of its first declaration.
    EXPECT_FLOAT_EQ(m.FValue, c.Number) << StringToUTF8(String(c.Decls.begin()->second));
    EXPECT_EQ(m.FMUnit, c.Unit);
  }
  // Nothing anywhere: "normal", an auto 1.2 on this font.
  root.reset();
  TGetterNode* n = Add(u"x");
  SetDecls(n, {});
  n->FStyle->IntFontSize = 10;
  TMeasure m = n->FStyle->LineHeight();
  // Auto tells this case apart from a declared "normal", which also gives 1.2 but is not auto.
  EXPECT_TRUE(m.Auto());
  EXPECT_FLOAT_EQ(m.FValue, 1.2f);
  // Found on an ancestor, bound to this style's font.
  TGetterNode* child = Add(u"x", n);
  SetDecls(n, {{u"line-height", u"1.5"}});
  SetDecls(child, {});
  child->FStyle->fDisplay = dsBlock;
  child->FStyle->IntFontSize = 20;
  // A plain number is inherited as a factor: 1.5 times the child's 20 is 30. With the parent's 10
  // it would be 15.
  EXPECT_FLOAT_EQ(child->FStyle->LineHeight().ToPixels(), 30);
}

TEST_F(StyleGetters, PageValues) {
  // One int holds both numbers and keywords. A page number stands for itself, "right" makes it
  // negative, and the keywords use values near -9999. "first" is simply page 1, an unknown word
  // gives 0, and a number too large stops at the highest int.
  struct Case {
    const char16_t* Value;
    int Page;
  } cases[] = {{u"5", 5},          {u"5 right", -5},   {u"odd", -9992}, {u"even", -9993},
               {u"first", 1},      {u"last", -9991},   {u"last-", -9994}, {u"chapter", 0},
               {u"9999999999", 2147483647}};
  for (const Case& c : cases) {
    root.reset();
    TGetterNode* n = Add(u"x");
    SetDecls(n, {{u"page", c.Value}});
    EXPECT_EQ(n->FStyle->Page(), c.Page) << StringToUTF8(c.Value);
  }
}

TEST_F(StyleGetters, TextsAndDeclarations) {
  TGetterNode* n = Add(u"x");
  SetDecls(n, {{u"font-family", u"Times New Roman, serif"},
               {u"size", u"A4 landscape"},
               {u"position", u"running(header)"},
               {u"column-rule", u"2px dotted red"},
               {u"border-spacing", u"2px 4px"},
               {u"transition-delay", u"1.5s"},
               {u"column-count", u"2.5"},
               {u"contenteditable", u"false"},
               {u"filter", u"blur(2px)"}});
  // The style object stays the same through the SetDecls calls below, so this pointer remains
  // good.
  TBaseElementStyle* s = n->FStyle;
  // Only the first family of the list is returned, with its inner blanks kept.
  EXPECT_EQ(s->FontFamily(), u"Times New Roman");
  EXPECT_EQ(s->PageSize(), u"A4 landscape");
  // The name inside running() is returned without the function around it.
  EXPECT_EQ(s->RunningBlock(), u"header");
  TCSSColumnRule r = s->ColumnRule();
  EXPECT_EQ(r.Style, lsDotted);
  EXPECT_EQ(r.Color, 0xFFFF0000u);
  EXPECT_EQ(r.Width.ToPixels(), 2);
  EXPECT_EQ(s->BorderSpacingX().ToPixels(), 2);
  EXPECT_EQ(s->BorderSpacingY().ToPixels(), 4);
  // Times are returned in milliseconds, so 1.5s is 1500.
  EXPECT_EQ(s->TransitionDelay(), 1500);
  EXPECT_EQ(s->ColumnCount(), 2);  // halves to even
  EXPECT_FALSE(s->ContentEditable());
  ASSERT_NE(s->Filter(), nullptr);
  // Filter hands out the declaration itself, or null when there is none, so callers have to check
  // the pointer first.
  EXPECT_EQ(s->Filter()->Name, u"filter");
  SetDecls(n, {{u"column-rule", u"thick solid"}, {u"border-spacing", u"3px"}});
  EXPECT_EQ(s->ColumnRule().Width.ToPixels(), 3);  // the keyword widths of lengths
  // Without a color in the rule the field is 0, which leaves the choice of a color to the caller.
  EXPECT_EQ(s->ColumnRule().Color, 0u);
  // A single value counts for both directions.
  EXPECT_EQ(s->BorderSpacingY().ToPixels(), 3);
  SetDecls(n, {});
  EXPECT_TRUE(s->ColumnRule().Width.Auto());
  // Here too the flag marks a default, so an undeclared spacing can be told from a declared one.
  EXPECT_TRUE(s->BorderSpacingY().Flags.Contains(mfInitial));
}

TEST_F(StyleGetters, BoxGettersAndTheirBases) {
  TGetterNode* div = Add(u"div");
  TGetterNode* p = Add(u"p", div, {{u"class", u"x"}});
  Cascade(u".x {width: 50%; height: 25%; margin-left: 10%; padding-top: 10px; text-indent: 10%;"
          u" letter-spacing: .5em; left: 10px; max-height: 50%}");
  // The container's size is the base for most percentages: width is 50% of 400 = 200, height 25%
  // of 200 = 50 and margin-left 10% of 400 = 40.
  div->InnerWidth = 400;
  div->InnerHeight = 200;
  // Percentages are taken from Container and not from the tree parent, so it has to be set before
  // the getters are asked.
  p->Container = div;
  // Differs from the container's 400 on purpose: text-indent is 10% of this width, 30, and would
  // be 40 with the wrong base.
  p->InnerWidth = 300;
  p->FStyle->IntFontSize = 12;
  TBaseElementStyle* s = p->FStyle;
  EXPECT_EQ(s->Width().ToPixels(), 200);
  EXPECT_EQ(s->Height().ToPixels(), 50);
  EXPECT_EQ(s->MarginLeft().ToPixels(), 40);
  EXPECT_EQ(s->PaddingTop().ToPixels(), 10);
  EXPECT_EQ(s->TextIndent().ToPixels(), 30);  // the own width
  // Half of the node's own font size of 12.
  EXPECT_EQ(s->LetterSpacing().ToPixels(), 6);
  EXPECT_EQ(s->Left().ToPixels(), 10);
  EXPECT_EQ(s->MaxHeight().ToPixels(), 100);  // the last container of the chain
  // The root takes the page as its base.
  root->PageWidth = 800;
  // The root has no container, so 50% of the page width 800 gives 400.
  SetDecls(root.get(), {{u"width", u"50%"}});
  EXPECT_EQ(root->FStyle->Width().ToPixels(), 400);
  // A running transition gives the length in pixels.
  SetDecls(p, {{u"transition", u"width 1s"}, {u"width", u"50%"}});
  // The transition declaration alone creates the list. The next line reads its first entry, so the
  // test stops here if there is none.
  ASSERT_NE(s->Transitions, nullptr);
  auto* t = static_cast<TCSSTransition*>(s->Transitions->GetObject(0));
  t->Value = 0;
  // Only a running transition replaces the declared width. Its Value is already in pixels, so the
  // 50% no longer matters.
  t->Running = true;
  TMeasure w = s->Width();
  EXPECT_FALSE(w.Auto());  // a transition at 0 is a width of 0, not auto
  EXPECT_EQ(w.ToPixels(), 0);
  t->Value = 120;
  EXPECT_EQ(s->Width().ToPixels(), 120);
}

TEST_F(StyleGetters, PaddingShorthandMetWhole) {
  TGetterNode* n = Add(u"x");
  // Three values stand for top, both sides and bottom, so left takes the second one. With four, as
  // below, left has its own.
  SetDecls(n, {{u"padding", u"1px 2px 3px"}});
  TBaseElementStyle* s = n->FStyle;
  EXPECT_EQ(s->PaddingTop().ToPixels(), 1);
  EXPECT_EQ(s->PaddingRight().ToPixels(), 2);
  EXPECT_EQ(s->PaddingBottom().ToPixels(), 3);
  EXPECT_EQ(s->PaddingLeft().ToPixels(), 2);
  // The first of longhand and shorthand in FProps decides.
  SetDecls(n, {{u"padding-left", u"7px"}, {u"padding", u"1px 2px 3px 4px"}});
  // The longhand stands first and wins for its side, while the other sides are still read from the
  // shorthand.
  EXPECT_EQ(s->PaddingLeft().ToPixels(), 7);
  EXPECT_EQ(s->PaddingBottom().ToPixels(), 3);
  SetDecls(n, {{u"padding", u"1px 2px 3px 4px"}, {u"padding-left", u"7px"}});
  // Now the shorthand stands first, and its fourth value hides the later 7px. The order in FProps
  // is therefore part of the meaning and must be kept.
  EXPECT_EQ(s->PaddingLeft().ToPixels(), 4);
}

TEST_F(StyleGetters, PixelGettersIgnoreTheZoom) {
  TGetterNode* n = Add(u"x");
  SetDecls(n, {{u"zoom", u"2"}, {u"margin-left", u"10px"}, {u"margin-top", u"1in"}, {u"padding-left", u"1em"},
               {u"margin-right", u"0"}, {u"padding-top", u"5px"}});
  TBaseElementStyle* s = n->FStyle;
  // Zoom and font size are set by hand, as the declarations alone do not compute them here.
  s->Zoom = 2;
  s->IntFontSize = 14;
  // The Px getter returns the length as written, while the measure in the next check includes the
  // zoom: 10 times 2 is 20.
  EXPECT_EQ(s->MarginLeftPx(), 10);
  EXPECT_EQ(s->MarginLeft().ToPixels(), 20);
  // One inch is 96 pixels, again without the zoom.
  EXPECT_EQ(s->MarginTopPx(), 96);
  // 1em is the font size of 14 as it stands, not doubled.
  EXPECT_EQ(s->PaddingLeftPx(), 14);
  EXPECT_EQ(s->MarginBottomPx(), 0);  // not declared
  // Without the group bit nothing is read.
  SetDecls(n, {{u"margin-left", u"0"}, {u"padding-top", u"5px"}});
  // A margin of 0 does not set the group bit, so the margin getters can answer 0 without searching
  // the declarations. The 5px padding is still found.
  EXPECT_FALSE(s->GeneralProps.Contains(cgMargin));
  EXPECT_EQ(s->MarginLeftPx(), 0);
  EXPECT_EQ(s->PaddingTopPx(), 5);
}

TEST_F(StyleGetters, ColoursAndOpacityFollowTransitions) {
  TGetterNode* div = Add(u"div", nullptr, {{u"class", u"c"}});
  TGetterNode* p = Add(u"p", div, {{u"class", u"t"}});
  Cascade(u".c {color: #102030; background-color: transparent} .t {text-decoration-color: red;"
          u" background-color: blue; opacity: .5; transition: color 1s, opacity 1s}");
  TBaseElementStyle* s = p->FStyle;
  // The p declares no color and takes the div's. Its transition on color is not running yet and
  // has no say.
  EXPECT_EQ(s->TextColor(), 0xFF102030u);
  EXPECT_EQ(s->TextDecorationColor(), 0xFFFF0000u);
  EXPECT_EQ(s->BackgroundColor(), 0xFF0000FFu);
  EXPECT_TRUE(s->BackgroundPresent());
  EXPECT_EQ(div->FStyle->BackgroundColor(), 0u);  // transparent: no background
  // Without a declaration of its own the decoration takes the text color.
  EXPECT_EQ(div->FStyle->TextDecorationColor(), 0xFF102030u);
  EXPECT_EQ(s->Opacity(), .5f);
  // Running transitions win; a colour transition's value is its own field.
  int at;
  // Find reports the position through at, which is valid only when it returns true, hence the
  // assertion.
  ASSERT_TRUE(s->Transitions->Find(u"color", at));
  auto* tc = static_cast<TCSSTransition*>(s->Transitions->GetObject(at));
  // A value that is no color, set to show that TextColor reads the Color field and not this one.
  tc->Value = 0.25f;
  tc->Color = 0xFF00FF00;
  tc->Running = true;
  EXPECT_EQ(s->TextColor(), 0xFF00FF00u);
  ASSERT_TRUE(s->Transitions->Find(u"opacity", at));
  auto* to = static_cast<TCSSTransition*>(s->Transitions->GetObject(at));
  to->Value = 0.75f;
  to->Running = true;
  // For opacity the Value field counts, and it wins over the declared .5.
  EXPECT_EQ(s->Opacity(), .75f);
}

TEST_F(StyleGetters, ScaleRectRoundsHalvesAwayFromZero) {
  TGetterNode* n = Add(u"x");
  SetDecls(n, {});
  // The factor is taken from the node, not from the style's own Zoom.
  n->Zoom = 1.5f;
  // Times 1.5 the edges are 1.5, -1.5, 4.5 and 7.5. The halves go to 2, -2, 5 and 8; rounding to
  // even would give 4 for the third.
  EXPECT_EQ(n->FStyle->ScaleRect(TRect{1, -1, 3, 5}), (TRect{2, -2, 5, 8}));
}

TEST_F(StyleGetters, MalformedValuesGiveDefaults) {
  TGetterNode* n = Add(u"x");
  // One unusable value per getter: unknown keywords, an empty value, a lone comma, an "inherit"
  // with nothing to inherit, and a calc that is not closed. Each must lead to a default without a
  // crash.
  SetDecls(n, {{u"flex-wrap", u"sideways"}, {u"cursor", u"grab"}, {u"page", u""}, {u"column-rule", u","},
               {u"line-height", u"inherit"}, {u"font-size", u"auto"}, {u"padding", u"calc(1px"}});
  TBaseElementStyle* s = n->FStyle;
  s->IntFontSize = 9;
  root->FStyle->IntFontSize = 9;  // an ignored size is the inherited one
  EXPECT_EQ(s->FlexWrap(), fwNowrap);
  EXPECT_EQ(s->Cursor(), ecAuto);
  EXPECT_EQ(s->Page(), 0);
  EXPECT_EQ(s->ColumnRule().Style, lsNone);
  // The ancestors declare no line height, so "inherit" ends in the same auto "normal" as no
  // declaration.
  EXPECT_TRUE(s->LineHeight().Auto());
  EXPECT_EQ(s->FontSize().ToPixels(), 9);
  (void)s->PaddingLeft().ToPixels();
}

}  // namespace
}  // namespace ht::test
