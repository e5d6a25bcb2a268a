// The whole road: HTML text parsed into styled nodes, the style element's
// sheet and the presentational attributes applied by the cascade, and the
// computed values read back from several nodes.
#include <gtest/gtest.h>

#include <memory>

#include "htmlcss/cssrules.h"
#include "styletestutil.h"

namespace ht::test {
namespace {

// The tree and the sheet are kept as members so that a test can edit a node and style the same
// tree again. Load replaces both, so node pointers obtained before a second Load are dangling
// after it.
class RoadStyleTest : public StyledFixture {
 protected:
  // Parses Html, reads every style element into the document sheet and
  // styles the tree.
  void Load(const String& Html) {
    root.reset(NewObject<TStyledHTMLNode>());
    root->Parse(Html);
    sheet = std::make_unique<TCSSStyleSheet>();
    // An explicit stack walks the tree. Children are pushed last to first and so popped in
    // document order, which matters because, between rules of equal weight, the later one wins.
    std::vector<THtNode*> stack{root.get()};
    while (!stack.empty()) {
      THtNode* n = stack.back();
      stack.pop_back();
      if (n->TagType == htStyle) sheet->Parse(n->FContent);
      if (n->FNodes)
        for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back(n->FNodes->GetNode(i));
    }
    // Has to come before StyleTree, as the values made from attributes take part in the cascade.
    ParsePresentational(root.get());
    StyleTree(root.get(), {sheet.get()});
  }
  TStyledHTMLNode* Find(StringView Query) {
    IHtNodeList l = root->JQuery(Query, true);
    return l->Count() ? static_cast<TStyledHTMLNode*>(l->GetNode(0)) : nullptr;
  }
  // A colour that GetColorProp does not write reads as 0, which differs from the opaque colours
  // expected below, whose top byte is FF.
  static uint32_t Color(TStyledHTMLNode* N, TCSSProperty Id = cspColor) {
    uint32_t c = 0;
    N->FStyle->GetColorProp(Id, c, Id == cspColor, true);
    return c;
  }
  // Gives the name of the first token as declared, not a computed value. An empty string stands
  // both for a missing property and for one without tokens.
  static String FirstToken(TStyledHTMLNode* N, TCSSProperty Id) {
    PCSSValue v = N->FStyle->FindProp(Id, false);
    return v && !v->Tokens.empty() ? v->Tokens[0].Name : String();
  }

  std::unique_ptr<TStyledHTMLNode> root;
  std::unique_ptr<TCSSStyleSheet> sheet;
};

// The odd spots are deliberate input for the tests: the class Note is written in another case than
// the .note rule, a second body start tag repeats the text attribute with another colour, and
// c:blue is a tint tag.
const char16_t* const Document =
    u"<html><head><style>"
    u"p { color: #102030; margin-left: 4px }"
    u" .note { color: green; font-weight: bold }"
    u" #main p.note { text-decoration: underline }"
    u" td { width: 50% }"
    u"</style></head>"
    u"<body leftmargin=0 text=navy>"
    u"<div id=main>"
    u"<p>first <b>bold</b></p>"
    u"<p class='Note extra' style='color: red'>second</p>"
    u"<p class=note><span>inside</span></p>"
    u"</div>"
    u"<table><tr><td align=center>cell</td></tr></table>"
    u"<font size=+2>big</font> <c:blue>tinted</c:blue>"
    u"<body class=late text=red><em>nested</em></body>"
    u"</body></html>";

TEST_F(RoadStyleTest, SheetAttributesAndInlineStyleMeetInTheCascade) {
  Load(Document);
  TStyledHTMLNode* first = Find(u"p");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetAttribute(u"class"), u"");
  EXPECT_EQ(Color(first), 0xFF102030u);
  EXPECT_EQ(first->FStyle->fDisplay, dsBlock);  // from the user-agent sheet
  TMeasure m;
  first->FStyle->GetMeasure(cspMarginLeft, m, nullptr, false, true);
  EXPECT_EQ(m.ToPixels(), 4);

  TStyledHTMLNode* second = Find(u"p.extra");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->HasClass(u"note"));        // class records follow the parse
  EXPECT_EQ(Color(second), 0xFFFF0000u);         // inline beats the class rule
  // Bold comes from .note although the attribute says Note, so class matching ignores case here.
  EXPECT_TRUE(second->FStyle->CalculatedTextStyle.Contains(hfsBold));
  EXPECT_TRUE(second->FStyle->CalculatedTextStyle.Contains(hfsUnderline));

  TStyledHTMLNode* span = Find(u"p.note span");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(Color(span), 0xFF008000u);  // inherited from its paragraph
  EXPECT_TRUE(span->FStyle->CalculatedTextStyle.Contains(hfsBold));

  TStyledHTMLNode* body = Find(u"body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Color(body), 0xFF000080u);  // text=navy
  body->FStyle->GetMeasure(cspMarginLeft, m, nullptr, false, true);
  // An auto measure also converts to 0 pixels, so the flag is needed to show that a real 0 was
  // declared.
  EXPECT_TRUE(m.Flags.Contains(mfNotAuto));
  EXPECT_EQ(m.ToPixels(), 0);  // leftmargin=0 beats the user-agent margin

  TStyledHTMLNode* td = Find(u"td");
  ASSERT_NE(td, nullptr);
  // The align attribute of a cell is stored as xcenter, not as the CSS keyword center.
  EXPECT_EQ(FirstToken(td, cspTextAlign), u"xcenter");
  EXPECT_EQ(td->FStyle->fDisplay, dsTableCell);

  TStyledHTMLNode* font = Find(u"font");
  ASSERT_NE(font, nullptr);
  // A relative size counts from 3, so +2 is size 5, which maps to 24px.
  EXPECT_EQ(FirstToken(font, cspFontSize), u"24px");
}

// A second body start tag opens nothing; the attributes it adds to the
// body reach its style as the body's own would.
TEST_F(RoadStyleTest, ParsingMergesRepeatedBodiesAndRenamesTintTags) {
  Load(Document);
  EXPECT_EQ(Find(u"xbody"), nullptr);
  EXPECT_EQ(Find(u"body body"), nullptr);
  EXPECT_NE(Find(u"body > em"), nullptr);
  ASSERT_NE(Find(u"body.late"), nullptr);
  EXPECT_EQ(Color(Find(u"body.late")), 0xFF000080u);  // text=navy came first
  TStyledHTMLNode* tint = nullptr;
  // The tint tag has become a span, so it can no longer be found by its name. The document holds
  // another span too, and only the style the node carries itself tells them apart; the search
  // stops at the first match.
  root->JQuery(u"span", [&](THtNode* N, bool& Continue) {
    if (static_cast<TStyledHTMLNode*>(N)->VirtualSelfStyle() == u"color:blue;") {
      tint = static_cast<TStyledHTMLNode*>(N);
      Continue = false;
    }
  });
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(Color(tint), 0xFF0000FFu);

  // A body inside foreignObject is kept as an element of its own, while an html tag inside a div,
  // below, is renamed to xhtml.
  Load(u"<svg><foreignObject><body><p>x</p></body></foreignObject></svg>");
  EXPECT_NE(Find(u"foreignobject > body"), nullptr);
  Load(u"<body><div><html><p>x</p></html></div></body>");
  EXPECT_NE(Find(u"xhtml"), nullptr);
}

TEST_F(RoadStyleTest, RestyleAfterAnEditReportsTheKindOfChange) {
  Load(Document);
  TStyledHTMLNode* first = Find(u"p");
  ASSERT_NE(first, nullptr);
  // StyleChanged compares with this snapshot, so it must be taken before the edit and the tree
  // styled again before asking. A colour needs only a repaint; a width, further down, needs a new
  // layout as well.
  first->FStyle->SaveLastProps();
  first->AddCSS(u"color: blue", true);
  EXPECT_NE(first->GetAttribute(u"style").find(u"blue"), String::npos);
  StyleTree(root.get(), {sheet.get()});
  bool recalc = false, repaint = false;
  EXPECT_TRUE(first->FStyle->StyleChanged(recalc, repaint));
  EXPECT_TRUE(repaint);
  EXPECT_FALSE(recalc);
  EXPECT_EQ(Color(first), 0xFF0000FFu);

  // A fresh snapshot keeps the colour edit out of the second comparison, and both flags are
  // cleared for the same reason.
  first->FStyle->SaveLastProps();
  first->SetAttribute(u"width", u"40px");
  StyleTree(root.get(), {sheet.get()});
  recalc = repaint = false;
  EXPECT_TRUE(first->FStyle->StyleChanged(recalc, repaint));
  EXPECT_TRUE(recalc);
  EXPECT_TRUE(repaint);
}

TEST_F(RoadStyleTest, ListItemTextCarriesItsNumber) {
  Load(u"<style>ol { list-style-type: upper-roman }</style>"
       u"<ol start=3><li>a</li><li>b</li></ol><ul><li>c</li></ul>");
  IHtNodeList items = root->JQuery(u"li");
  ASSERT_EQ(items->Count(), 3);
  // Container is set by hand to the parent list before any item's text is read.
  for (int i = 0; i < 3; ++i) static_cast<TStyledHTMLNode*>(items->GetNode(i))->Container =
      static_cast<TStyledHTMLNode*>(items->GetNode(i)->FParent);
  // The list starts at 3, so its second item is 4, printed as IV. The upper-roman rule names ol
  // only, and the item of the ul gets a star instead.
  String second = static_cast<TStyledHTMLNode*>(items->GetNode(1))->GetInnerText();
  EXPECT_NE(second.find(u"IV. "), String::npos) << StringToUTF8(second);
  String third = static_cast<TStyledHTMLNode*>(items->GetNode(2))->GetInnerText();
  EXPECT_NE(third.find(u"* "), String::npos) << StringToUTF8(third);
}

}  // namespace
}  // namespace ht::test
