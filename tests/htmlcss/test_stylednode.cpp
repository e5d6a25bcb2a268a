// The styled node: class names and their records, presentational
// attributes, inline and virtual style with shared sheets, counters,
// queries, flags and the debug listing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "htmlcss/cssrules.h"
#include "htmlcss/floatmap.h"
#include "styletestutil.h"
#include "htdictionary/hashtable.h"
#include "htutils/faststringlist.h"

namespace ht::test {
namespace {

using StyledNodeTest = StyledFixture;

// Gives the names in record order, so the comparisons below check the order and the folding of the
// stored names as well as which ones are there.
std::vector<String> ClassNames(const TStyledHTMLNode* N) {
  std::vector<String> r;
  for (const TCSSClassRec& c : N->FClassHashes) r.push_back(c.s);
  return r;
}

// --- classes --------------------------------------------------------------------

TEST_F(StyledNodeTest, AddClassAppendsOnceWithALeadingBlank) {
  // A node made without a parent belongs to the test, hence the unique_ptr. Tests that build trees
  // own just the root this way and hold the children as raw pointers.
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"div"));
  n->AddClass(u"b");
  // The blank is put in front even though the attribute was empty, so the text is " b" while the
  // record holds just "b".
  EXPECT_EQ(n->GetAttribute(u"class"), u" b");
  EXPECT_EQ(ClassNames(n.get()), std::vector<String>{u"b"});
  // The name is already recorded, so neither the attribute text nor the records grow.
  n->AddClass(u"b");
  EXPECT_EQ(n->GetAttribute(u"class"), u" b");
  n->AddClass(u"Second");
  // The attribute keeps the case it was given. Only the record is folded, so "Second" is found as
  // "second".
  EXPECT_EQ(n->GetAttribute(u"class"), u" b Second");
  EXPECT_EQ(ClassNames(n.get()), (std::vector<String>{u"b", u"second"}));
  // The hash is taken from the folded name. A hash of "Second" as written would not match a lookup
  // that folds its argument first.
  EXPECT_EQ(n->FClassHashes[1].hash, RSHash(u"second"));
}

TEST_F(StyledNodeTest, HasClassIgnoresCaseAndRemoveClassTakesOneWord) {
  // The class attribute passed at creation already fills the records, and two names are enough to
  // set efMultiClass.
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"div", {{u"class", u"Foo Bar"}}));
  EXPECT_TRUE(n->Flags.Contains(efMultiClass));
  EXPECT_TRUE(n->HasClass(u"foo"));
  // Stored names are lower-case; the argument is folded the same way.
  EXPECT_TRUE(n->HasClass(u"Foo"));
  // A name matches as a whole; the start of "foo" is not enough.
  EXPECT_FALSE(n->HasClass(u"fo"));
  // The word is found without regard to case. "Foo Bar" loses "Bar" together with the blank before
  // it, and with one record left efMultiClass has to go too.
  n->RemoveClass(u"BAR");
  EXPECT_EQ(n->GetAttribute(u"class"), u"Foo");
  EXPECT_FALSE(n->Flags.Contains(efMultiClass));
  EXPECT_EQ(ClassNames(n.get()), std::vector<String>{u"foo"});
  // Removing a name the node does not have leaves the attribute as it was.
  n->RemoveClass(u"none");
  EXPECT_EQ(n->GetAttribute(u"class"), u"Foo");
  n->RemoveClass(u"foo");
  EXPECT_TRUE(n->FClassHashes.empty());
}

TEST_F(StyledNodeTest, ClassRecordsSplitAtBlanksOnly) {
  // Names lists the records expected, in order. Runs of blanks give no empty names: "  A  b "
  // yields two records and a value of blanks alone yields none.
  struct Case {
    const char16_t* Value;
    std::vector<String> Names;
  } cases[] = {
      {u"  A  b ", {u"a", u"b"}},
      {u"one", {u"one"}},
      {u"a\tb", {u"a\tb"}},  // a tab is no separator
      {u"   ", {}},
      {u"X\u00C4 y", {u"x\u00C4", u"y"}},  // only ASCII letters are folded
  };
  for (const Case& c : cases) {
    std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"p", {{u"class", c.Value}}));
    // The message shows the attribute value, since the rows share this one check.
    EXPECT_EQ(ClassNames(n.get()), c.Names) << StringToUTF8(c.Value);
  }
}

TEST_F(StyledNodeTest, SetStyleClassKeepsRecordsAndMarksRestyle) {
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"p"));
  // Set by hand, so that the check below can see SetStyleClass clear it. A node whose classes
  // change may match other rules and has to be styled again.
  n->Flags.Include(efStyleCalculated);
  n->SetStyleClass(u"x y");
  EXPECT_FALSE(n->Flags.Contains(efStyleCalculated));
  EXPECT_EQ(ClassNames(n.get()), (std::vector<String>{u"x", u"y"}));
  // An empty class text removes the attribute itself instead of leaving an empty one, and the
  // records go with it.
  n->SetStyleClass(u"");
  EXPECT_FALSE(n->HasAttribute(u"class"));
  EXPECT_TRUE(n->FClassHashes.empty());
}

// --- presentational attributes ----------------------------------------------------

TEST_F(StyledNodeTest, PresentationalAttributesBecomeVirtualStyle) {
  // The tag decides as much as the attribute does: size counts on font but not on span,
  // align=center on td but not on table, leftmargin on body but not on div. An empty Virtual means
  // the pair yields no declaration.
  struct Case {
    const char16_t* Tag;
    const char16_t* Name;
    const char16_t* Value;
    const char16_t* Virtual;  // VirtualSelfStyle afterwards
  } cases[] = {
      {u"font", u"size", u"+2", u"font-size:24px;"},
      {u"font", u"size", u"7", u"font-size:48px;"},
      {u"font", u"size", u"9", u"font-size:9px;"},
      {u"font", u"size", u"1", u"font-size:10px;"},
      {u"font", u"size", u"0", u"font-size:10px;"},
      {u"font", u"size", u"big", u"font-size:10px;"},
      {u"font", u"size", u"12pt", u"font-size:16px;"},
      {u"span", u"size", u"3", u""},
      {u"td", u"align", u"center", u"text-align:xcenter;"},
      {u"td", u"align", u"right", u"text-align:right;"},
      {u"table", u"align", u"center", u""},
      {u"body", u"leftmargin", u"0", u"margin-left:0px;"},
      {u"div", u"leftmargin", u"0", u""},
      {u"body", u"marginwidth", u"4", u"margin-left:4px;margin-right:4px;"},
      {u"body", u"text", u"red", u"color:red;"},
      {u"td", u"bgcolor", u"#ff0000", u"background-color:#ff0000;"},
      {u"td", u"background", u"a.png", u"background-image:url(\"a.png\");"},
      {u"td", u"valign", u"text-top", u"vertical-align:text-top;"},
      {u"td", u"valign", u"nowhere", u""},
      {u"td", u"nowrap", u"", u"white-space:nowrap;"},
      {u"textarea", u"wrap", u"soft", u"white-space:pre-wrap;"},
      {u"textarea", u"wrap", u"hard", u""},
      {u"p", u"dir", u"RTL", u"direction:rtl;"},
      {u"font", u"face", u"Arial", u"font-family:'Arial';"},
      {u"img", u"width", u"50%", u"width:50%;"},
      {u"p", u"color", u"", u""},
      {u"p", u"title", u"x", u""},
  };
  // Each row needs a fresh node, because virtual declarations with different names add up on one
  // node.
  for (const Case& c : cases) {
    std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, c.Tag));
    // ParseAttribute is called directly, so the rows test the translation alone and not the
    // comparison with an old value that SetAttribute makes.
    n->ParseAttribute(c.Name, c.Value);
    EXPECT_EQ(n->VirtualSelfStyle(), c.Virtual) << StringToUTF8(c.Tag) << " " << StringToUTF8(c.Name) << "="
                                               << StringToUTF8(c.Value);
  }
}

TEST_F(StyledNodeTest, HtmlFontSizesAndAlignments) {
  // Plain 1 to 7 pick a step of the size table. A plus sign counts from step 3: "+1" is step 4, 18
  // pixels. "+5" gives 8, which is past the last step and so is taken as 8 pixels, just like a
  // plain "8". Text without a usable number gives 10.
  struct Size {
    const char16_t* Value;
    int Pixels;
  } sizes[] = {{u"1", 10}, {u"2", 13}, {u"3", 16}, {u"4", 18}, {u"5", 24},   {u"6", 32},   {u"7", 48},
               {u"+1", 18}, {u"-1", 10}, {u"+5", 8}, {u"8", 8}, {u"", 10},    {u"x", 10},   {u"10px", 10},
               {u"99999999999", 10}, {u"pt", 10}, {u"0px", 10}};
  for (const Size& s : sizes) EXPECT_EQ(ParseHtmlFontSize(s.Value), s.Pixels) << StringToUTF8(s.Value);
  // Case is ignored, and a word that is not known, such as "middle", falls back to thLeft just as
  // the empty text does.
  EXPECT_EQ(ParseHtmlAlign(u""), thLeft);
  EXPECT_EQ(ParseHtmlAlign(u"Center"), thCenter);
  EXPECT_EQ(ParseHtmlAlign(u"justify"), thJustify);
  EXPECT_EQ(ParseHtmlAlign(u"RIGHT"), thRight);
  // A value apart from thCenter. The align attribute of a cell is turned into
  // "text-align:xcenter", so the two kinds of centring stay distinct.
  EXPECT_EQ(ParseHtmlAlign(u"xcenter"), thXCenter);
  EXPECT_EQ(ParseHtmlAlign(u"middle"), thLeft);
}

TEST_F(StyledNodeTest, SetAttributeParsesOnlyChanges) {
  // Attributes given at creation are parsed as well, so the virtual style exists before the first
  // SetAttribute.
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"td", {{u"bgcolor", u"red"}}));
  EXPECT_EQ(n->VirtualSelfStyle(), u"background-color:red;");
  // Set by hand to tell the two calls apart: the one with an equal value must leave the flag, the
  // one with a new value must clear it.
  n->Flags.Include(efStyleCalculated);
  // The result says whether the value changed. An equal value returns false and costs no new
  // styling.
  EXPECT_FALSE(n->SetAttribute(u"bgcolor", u"red"));
  EXPECT_TRUE(n->Flags.Contains(efStyleCalculated));
  EXPECT_TRUE(n->SetAttribute(u"bgcolor", u"blue"));
  EXPECT_FALSE(n->Flags.Contains(efStyleCalculated));
  // The declaration made from the old value is replaced. Were it only appended to, both red and
  // blue would stand here.
  EXPECT_EQ(n->VirtualSelfStyle(), u"background-color:blue;");
}

TEST_F(StyledNodeTest, VirtualDeclarationReplacesTheOldOne) {
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"p"));
  n->AddVirtualCSS2(u"color", u"red");
  // The same name and value again change nothing, so repeated calls do not lengthen the text.
  n->AddVirtualCSS2(u"color", u"red");
  EXPECT_EQ(n->VirtualSelfStyle(), u"color:red;");
  n->AddVirtualCSS2(u"width", u"5px");
  // A new value removes the old declaration and appends the new one at the end, which is why color
  // now stands behind width.
  n->AddVirtualCSS2(u"color", u"blue");
  EXPECT_EQ(n->VirtualSelfStyle(), u"width:5px;color:blue;");
  // A blank value is ignored. It does not serve to delete the declaration.
  n->AddVirtualCSS2(u"color", u"  ");
  EXPECT_EQ(n->VirtualSelfStyle(), u"width:5px;color:blue;");

  // CSS takes a whole declaration text. The old color goes, and the new text is kept as written,
  // with its inner blank, and closed with a semicolon.
  n->CSS(u"color:green; height:2px");
  EXPECT_EQ(n->VirtualSelfStyle(), u"width:5px;color:green; height:2px;");
  // Blank text adds nothing, not even a lone semicolon.
  n->CSS(u" ");
  EXPECT_EQ(n->VirtualSelfStyle(), u"width:5px;color:green; height:2px;");
}

// --- inline sheets --------------------------------------------------------------------

// The declarations an inline sheet gives the cascade, as "name:value;" text.
String InlineDecls(TCSSStyleSheet* S) {
  // The list's values are printed in list order, so the expected texts below also fix the order in
  // which the declarations arrive.
  TCSSWeightList wl;
  S->GetAllSelectors(&wl);
  String r;
  for (int i = 0; i < wl.Count(); ++i) r += wl.Value(i)->AsString();
  return r;
}

TEST_F(StyledNodeTest, AddCSSBuildsTheSheetFromAttributeAndVirtualStyle) {
  // Two sources for one sheet: width comes from the style attribute, color from a presentational
  // attribute by way of the virtual style.
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"p", {{u"style", u"width:5px"}, {u"color", u"red"}}));
  // The sheet is not built when the node is made, but when something first needs it, here AddCSS.
  EXPECT_EQ(n->SelfStyleSheet, nullptr);
  n->AddCSS(u"height:7px", true);
  ASSERT_NE(n->SelfStyleSheet, nullptr);
  EXPECT_TRUE(n->Flags.Contains(efSelfStyleProcessed));
  // The order is the style attribute, then the virtual style, then the added text.
  EXPECT_EQ(InlineDecls(n->SelfStyleSheet), u"width:5px;color:red;height:7px;");
  // The attribute is written from the sheet: the virtual colour included.
  EXPECT_NE(n->GetAttribute(u"style").find(u"height:7px"), String::npos);

  // The property has to leave both the sheet and the attribute. If it stayed in the attribute, a
  // sheet built again from that text would bring it back.
  n->ClearCSS(u"height", true);
  EXPECT_EQ(n->GetAttribute(u"style").find(u"height"), String::npos);
  EXPECT_EQ(n->SelfStyleSheet->ValuebyName(u"height").size(), 0u);
  // The virtual style is a source of its own. Height was added to the sheet only, so this text is
  // still just the color.
  EXPECT_EQ(n->VirtualSelfStyle(), u"color:red;");
}

TEST_F(StyledNodeTest, ClearCSSRecursiveReachesEveryDescendant) {
  std::unique_ptr<TStyledHTMLNode> root(NewNode(nullptr, u"div"));
  TStyledHTMLNode* a = NewNode(root.get(), u"p");
  TStyledHTMLNode* b = NewNode(a, u"span");
  // Each node gets a sheet of its own with two properties, so the checks can tell clearing one
  // property from clearing the sheet.
  for (TStyledHTMLNode* n : {root.get(), a, b}) n->AddCSS(u"color:red;width:1px", true);
  // The call covers the root itself as well as the child and the grandchild.
  root->ClearCSSRecursive(u"color", true);
  for (TStyledHTMLNode* n : {root.get(), a, b}) {
    EXPECT_EQ(n->SelfStyleSheet->ValuebyName(u"color").size(), 0u);
    EXPECT_EQ(n->SelfStyleSheet->ValuebyName(u"width").size(), 1u);
  }
}

TEST_F(StyledNodeTest, SharedSheetIsCopiedBeforeAChangeAndNeverFreedBySharers) {
  // The test owns this sheet and the nodes only borrow it. Declared before them, it is destroyed
  // after them, so their pointers stay valid to the end.
  auto shared = std::make_unique<TCSSStyleSheet>();
  // A rule for any element at inline weight gives the same color:red as the nodes' own style
  // attributes.
  shared->Parse(u"*{color:red}", CSSInlineWeight);
  std::unique_ptr<TStyledHTMLNode> a(NewNode(nullptr, u"p", {{u"style", u"color:red"}}));
  std::unique_ptr<TStyledHTMLNode> b(NewNode(nullptr, u"p", {{u"style", u"color:red"}}));
  std::unique_ptr<TStyledHTMLNode> c(NewNode(nullptr, u"p", {{u"style", u"color:red"}}));
  // Sharing is set up by hand. Pointer, flag and count belong together: a node that lets go of the
  // sheet takes one off the count, so each has to be counted first.
  for (TStyledHTMLNode* n : {a.get(), b.get(), c.get()}) {
    n->SelfStyleSheet = shared.get();
    n->Flags.Include(efSelfStyleProcessed);
    shared->RefCounter.fetch_add(1);
  }
  ASSERT_EQ(shared->RefCounter.load(), 3);

  a->AddCSS(u"width:3px", false);
  // The node changes a copy of its own. Its place on the count is given up, 3 to 2, and the other
  // two nodes still see a sheet without the width.
  EXPECT_NE(a->SelfStyleSheet, shared.get());
  EXPECT_EQ(shared->RefCounter.load(), 2);
  EXPECT_EQ(InlineDecls(shared.get()), u"color:red;");
  EXPECT_EQ(InlineDecls(a->SelfStyleSheet), u"color:red;width:3px;");

  // Dropping a shared sheet leaves it to its owner and takes the node off
  // the count; so does freeing the node.
  b->FreeSelfStyle();
  EXPECT_EQ(b->SelfStyleSheet, nullptr);
  EXPECT_FALSE(b->Flags.Contains(efSelfStyleProcessed));
  EXPECT_EQ(shared->RefCounter.load(), 1);
  c.reset();
  EXPECT_EQ(shared->RefCounter.load(), 0);
  // Even at a count of zero the sheet is intact, since the count tells who borrows it and not who
  // frees it.
  EXPECT_EQ(InlineDecls(shared.get()), u"color:red;");
}

TEST_F(StyledNodeTest, FreeingAnOwnSheetDropsTheDeclarationsPointingIntoIt) {
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"p", {{u"style", u"color:red"}}));
  // No author sheets are passed, so the color can come from the inline style only.
  StyleTree(n.get(), {});
  ASSERT_NE(n->FStyle->PropByID(cspColor), nullptr);
  n->FreeSelfStyle();
  // The computed style holds pointers to declarations inside the sheet. They have to go together
  // with it, or this lookup would read freed memory.
  EXPECT_EQ(n->FStyle->PropByID(cspColor), nullptr);
  // Freeing the sheet leaves the style attribute alone, so styling again builds the sheet anew
  // from that text.
  StyleTree(n.get(), {});
  uint32_t c = 0;
  EXPECT_TRUE(n->FStyle->GetColorProp(cspColor, c, false, false));
  // Colors are stored with alpha in the top byte, so this is opaque red.
  EXPECT_EQ(c, 0xFFFF0000u);
}

// A node that shares its parent's style (a text) has no computed style of
// its own: inline CSS given to it leaves the parent's declarations and its
// previous values alone (they were emptied, and nothing styled the parent
// again).
TEST_F(StyledNodeTest, InlineCSSOnANodeSharingItsParentsStyleLeavesThatStyle) {
  std::unique_ptr<TStyledHTMLNode> p(NewNode(nullptr, u"td", {{u"style", u"color:red"}}));
  StyleTree(p.get(), {});
  TStyledHTMLNode* t = NewNode(p.get(), u"span");
  // The span comes with a style of its own, which is freed before the parent's style takes its
  // place.
  FreeObject(t->BaseStyle());
  t->SetBaseStyle(p->FStyle);
  // The test means something only if the node really borrows its style, so it stops here
  // otherwise.
  ASSERT_FALSE(t->OwnsStyle());
  // The changes run one after the other on the same node, so ClearCSS and FreeSelfStyle meet the
  // sheet that AddCSS built.
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"AddCSS", [&] { t->AddCSS(u"font-weight:bold", true); }},
      {"ClearCSS", [&] { t->ClearCSS(u"font-weight", true); }},
      {"FreeSelfStyle", [&] { t->FreeSelfStyle(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    c.Change();
    EXPECT_NE(p->FStyle->PropByID(cspColor), nullptr);
    // FLastProps holds the previous values. It must stay empty here, since a change to the child
    // is no restyling of the parent.
    EXPECT_TRUE(p->FStyle->FLastProps.empty());
  }
}

TEST_F(StyledNodeTest, MegabyteStyleAttributeIsRead) {
  String style;
  style.reserve(1100000);
  while (style.size() < 1000000) style += u"color:blue;width:2px;";
  // The last declaration has to win over a long run of earlier ones. The repeated piece has 21
  // characters, so it is appended 47620 times, 1000020 characters, before this one decides the
  // color.
  style += u"color:red";
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"p", {{u"style", style}}));
  StyleTree(n.get(), {});
  uint32_t c = 0;
  EXPECT_TRUE(n->FStyle->GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFFFF0000u);
  ASSERT_NE(n->FStyle->PropByID(cspWidth), nullptr);
  // Declared in each repeat with the same value, width must come out as a normal length.
  EXPECT_EQ(n->FStyle->PropByID(cspWidth)->Measure.FValue, 2);
}

// --- counters ---------------------------------------------------------------------------

TEST_F(StyledNodeTest, FormatCounter) {
  // Letters count without a zero: 26 is z, 27 = 1*26+1 is aa, 702 = 26*26+26 is zz and 703 starts
  // aaa. Zero has no letter and prints as a digit. Roman numbers run from 1 to 3999; above that
  // the decimal number is printed, at zero and below nothing.
  struct Case {
    TListStyleType Type;
    int N;
    const char16_t* Text;
  } cases[] = {
      {lstUpperRoman, 1994, u"MCMXCIV"}, {lstLowerRoman, 4, u"iv"},     {lstLowerRoman, 3999, u"mmmcmxcix"},
      {lstUpperRoman, 0, u""},           {lstUpperRoman, -5, u""},      {lstUpperRoman, 4000, u"4000"},
      {lstLowerAlpha, 1, u"a"},          {lstLowerAlpha, 26, u"z"},     {lstLowerAlpha, 27, u"aa"},
      {lstLowerAlpha, 28, u"ab"},        {lstLowerLatin, 702, u"zz"},   {lstLowerAlpha, 703, u"aaa"},
      {lstUpperAlpha, 27, u"AA"},        {lstUpperLatin, 2, u"B"},      {lstLowerAlpha, 0, u"0"},
      {lstDecimal, 42, u"42"},           {lstDisk, 3, u"3"},            {lstUpperAlpha, 0x7FFFFFFF, u"FXSHRXW"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TStyledHTMLNode::FormatCounter(c.Type, c.N), c.Text) << StringToUTF8(EnumName(c.Type)) << " " << c.N;
}

TEST_F(StyledNodeTest, IncrementCounterFindsTheNearestCounterInScope) {
  // Three nested scopes get a counter of the same name: body, ol inside it, and h1 as an earlier
  // child of ol. Their different start values show which one a later increment reached.
  std::unique_ptr<TStyledHTMLNode> root(NewNode(nullptr, u"body"));
  TStyledHTMLNode* ol = NewNode(root.get(), u"ol");
  TStyledHTMLNode* h1 = NewNode(ol, u"h1");
  TStyledHTMLNode* h2 = NewNode(ol, u"h2");
  TStyledHTMLNode* p = NewNode(ol, u"p");
  TStyledHTMLNode* em = NewNode(p, u"em");
  root->SetCounter(u"c", 100);
  ol->SetCounter(u"c", 0);
  h1->SetCounter(u"c", 10);
  EXPECT_TRUE(h1->Flags.Contains(efHasCounters));
  EXPECT_FALSE(ol->Flags.Contains(efHasCounters) && root->Counters().empty());

  em->IncrementCounter(u"c");  // p's preceding sibling h1 holds the nearest one
  EXPECT_EQ(h1->Counters()[0].Value, 11);
  h2->SetCounter(u"c", 5);
  // h2 now has a counter too and stands closer before p than h1 does, so it takes the increment
  // and goes from 5 to 6.
  p->IncrementCounter(u"c");
  EXPECT_EQ(h2->Counters()[0].Value, 6);
  // A node's own counter comes before those of its surroundings: ol goes from 0 to 1 and root
  // keeps its 100.
  ol->IncrementCounter(u"c");
  EXPECT_EQ(ol->Counters()[0].Value, 1);
  em->IncrementCounter(u"unknown");
  // Setting a counter that exists overwrites its value, so the list still has one entry.
  ol->SetCounter(u"c", 7);
  ASSERT_EQ(ol->Counters().size(), 1u);
  EXPECT_EQ(ol->Counters()[0].Value, 7);
  EXPECT_EQ(root->Counters()[0].Value, 100);
}

// --- queries ------------------------------------------------------------------------------

class QueryTest : public StyledFixture {
 protected:
  // Builds body > div.box > section > p#first > b.box, with p#second.box as the last child of
  // body. The expected lists below rest on this order.
  void SetUp() override {
    StyledFixture::SetUp();
    root.reset(NewNode(nullptr, u"body"));
    TStyledHTMLNode* div = NewNode(root.get(), u"div", {{u"class", u"box"}});
    TStyledHTMLNode* sec = NewNode(div, u"section");
    first = NewNode(sec, u"p", {{u"id", u"first"}});
    NewNode(first, u"b", {{u"class", u"box"}});
    second = NewNode(root.get(), u"p", {{u"id", u"second"}, {u"class", u"box"}});
  }
  // Owns the whole tree; first and second point into it and are valid only as long as it lives.
  std::unique_ptr<TStyledHTMLNode> root;
  TStyledHTMLNode* first = nullptr;
  TStyledHTMLNode* second = nullptr;
};

std::vector<String> Ids(THtNodeList* L) {
  std::vector<String> r;
  // A node without an id still gets the mark, so the div reads "div#".
  for (THtNode* n : *L) r.push_back(n->FTag + u"#" + n->GetAttribute(u"id"));
  return r;
}

TEST_F(QueryTest, FirstOnlyGivesTheFirstMatchInDocumentOrder) {
  // The interface variable counts references and releases the list by itself, so there is nothing
  // to free here.
  IHtNodeList l = root->JQuery(u"p", true);
  ASSERT_EQ(l->Count(), 1);
  EXPECT_EQ(l->GetNode(0), first);
  EXPECT_TRUE(l->IsRefCounted());
  // The list only refers to nodes of the tree. If it owned them, releasing it would destroy nodes
  // that root still holds.
  EXPECT_FALSE(l->OwnsObjects);

  // This form returns a list without reference counting, which the caller has to delete, hence the
  // unique_ptr.
  std::unique_ptr<THtNodeList> all(root->GetJQueryList(u"p, .box", false));
  // The result follows the document and not the order of the selectors. p#second matches both of
  // them and is still listed once.
  EXPECT_EQ(Ids(all.get()), (std::vector<String>{u"div#", u"p#first", u"b#", u"p#second"}));
  EXPECT_FALSE(all->IsRefCounted());
}

TEST_F(QueryTest, QueriesSkipTheNodeItselfAndBadText) {
  // first is itself a p but has only a b inside, so the search below it finds nothing.
  std::unique_ptr<THtNodeList> l(first->GetJQueryList(u"p", false));
  EXPECT_EQ(l->Count(), 0);
  for (const char16_t* q : {u"", u"{", u"}}}", u"p[", u"::"}) {
    IHtNodeList r = root->JQuery(q);
    // No exact result is fixed for malformed text. The query has to return a list, and a short
    // one.
    EXPECT_LE(r->Count(), 4) << StringToUTF8(q);
  }
  // The child sign needs a direct parent, which section is for p#first. The blanks in the next
  // query also reach across section.
  EXPECT_EQ(root->JQuery(u"section > p")->Count(), 1);
  EXPECT_EQ(root->JQuery(u"div p b.box")->Count(), 1);
}

TEST_F(QueryTest, ProcedureWalkStopsWhenAsked) {
  std::vector<THtNode*> seen;
  root->JQuery(u".box", [&](THtNode* N, bool& Continue) {
    seen.push_back(N);
    // Continue is read after each call. It turns false at the second match, so p#second, the third
    // .box, is not visited.
    Continue = seen.size() < 2;
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]->FTag, u"div");
  EXPECT_EQ(seen[1]->FTag, u"b");
}

// --- flags, text, listing ---------------------------------------------------------------------

TEST_F(StyledNodeTest, SetFlagWalksUpAndDown) {
  std::unique_ptr<TStyledHTMLNode> root(NewNode(nullptr, u"body"));
  TStyledHTMLNode* a = NewNode(root.get(), u"div");
  TStyledHTMLNode* b = NewNode(a, u"p");
  TStyledHTMLNode* c = NewNode(b, u"span");
  // Stands in for the generated box before the content. It hangs on b through the Before pointer
  // and is not among its children.
  TStyledHTMLNode before;
  b->Before = &before;

  // The arguments after the flag are its value, then whether to walk up, then whether to walk
  // down. Going up from c reaches its ancestors, but not the box hanging on b.
  c->SetFlag(efNeedRecalc, true, true, false);
  for (TStyledHTMLNode* n : {root.get(), a, b, c}) EXPECT_TRUE(n->Flags.Contains(efNeedRecalc));
  EXPECT_FALSE(before.Flags.Contains(efNeedRecalc));

  // Clearing downwards starts with a itself and leaves root, which is above it, as it was.
  a->SetFlag(efNeedRecalc, false, false, true);
  EXPECT_TRUE(root->Flags.Contains(efNeedRecalc));
  for (TStyledHTMLNode* n : {a, b, c}) EXPECT_FALSE(n->Flags.Contains(efNeedRecalc));

  a->SetFlag(efDrawn, true, true, true, a);  // the stop element ends the walk at once
  EXPECT_TRUE(a->Flags.Contains(efDrawn));
  EXPECT_FALSE(root->Flags.Contains(efDrawn));
  EXPECT_FALSE(b->Flags.Contains(efDrawn));

  // Walking down includes the Before box as well as the children.
  root->SetFlag(efVisible, true, false, true);
  EXPECT_TRUE(before.Flags.Contains(efVisible));
  EXPECT_TRUE(c->Flags.Contains(efVisible));

  // A subtree already completely drawn is not walked again.
  a->Flags.Include(efCompletelyDrawn);
  // a has the flag already, so the walk ends there and b is left without it. Setting the flag on a
  // node by hand therefore hides its subtree from later walks.
  a->SetFlag(efCompletelyDrawn, true, false, true);
  EXPECT_FALSE(b->Flags.Contains(efCompletelyDrawn));
  // The local node is destroyed before root is, so b must not point to it any more when the tree
  // is freed.
  b->Before = nullptr;
}

TEST_F(StyledNodeTest, LangComesFromTheNearestAncestor) {
  std::unique_ptr<TStyledHTMLNode> root(NewNode(nullptr, u"html", {{u"lang", u"de"}}));
  TStyledHTMLNode* a = NewNode(root.get(), u"div", {{u"lang", u""}});
  TStyledHTMLNode* b = NewNode(a, u"p", {{u"lang", u"fr"}});
  TStyledHTMLNode* c = NewNode(b, u"span");
  // An empty lang counts as none, so the search goes on to the parent.
  EXPECT_EQ(a->Lang(), u"de");
  EXPECT_EQ(c->Lang(), u"fr");
  std::unique_ptr<TStyledHTMLNode> lone(NewNode(nullptr, u"p"));
  // With no lang anywhere up the tree the answer is "en".
  EXPECT_EQ(lone->Lang(), u"en");
}

TEST_F(StyledNodeTest, DebugPrintEscapesWhatItInserts) {
  std::unique_ptr<TStyledHTMLNode> root(NewNode(nullptr, u"div", {{u"class", u"a\"b"}, {u"id", u"<x>"}}));
  // The listing rounds to whole numbers, halves to the even one: 1.5 and 2.5 both print as 2, 10.4
  // as 10 and -3.6 as -4.
  root->OuterRect = {1.5f, 2.5f, 10.4f, -3.6f};
  // An empty tag makes a text node, whose content is printed in the green span.
  TStyledHTMLNode* t = NewNode(root.get(), u"");
  t->FContent = u"<script>&";
  TStringList l;
  // The first argument is the indentation, printed as hard blanks. Each node gives one line, and
  // the child has two blanks more than its parent.
  root->DebugPrint(u" ", &l);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0], u"&nbsp;<b>div</b>.a&quot;b#&lt;x&gt;<span color=\"green\"></span> [2, 2] (2, 2, 10, -4)<br>");
  EXPECT_EQ(l[1], u"&nbsp;&nbsp;&nbsp;<b></b><span color=\"green\">&lt;script&gt;&amp;</span> [0, 0] (0, 0, 0, 0)<br>");
}

TEST_F(StyledNodeTest, BaseAnswersAndStyleCreation) {
  std::unique_ptr<TStyledHTMLNode> n(NewNode(nullptr, u"p"));
  // The very address is compared: without a surrounding document a node is its own viewport.
  EXPECT_EQ(n->ViewportRect(), &n->OuterRect);
  EXPECT_EQ(n->PageWidthRef(), nullptr);
  EXPECT_EQ(n->DefaultFontName(), u"Arial");
  EXPECT_EQ(n->DefaultTextAlign(), thStart);
  // A border without a colour takes the text's.
  EXPECT_EQ(n->DefaultBorderColor(), 0xFF000000u);
  EXPECT_EQ(n->DefaultTextColor(), 0xFF000000u);
  EXPECT_EQ(n->ZoomFactor(), 1.0f);
  EXPECT_FALSE(n->Visible());
  n->Flags.Include(efVisible);
  EXPECT_TRUE(n->Visible());
  // Made through its class reference, the node has its style already.
  ASSERT_NE(n->FStyle, nullptr);
  EXPECT_EQ(n->FStyle->FElement, n.get());
  EXPECT_EQ(n->FStyle->Zoom, 1.0f);
  // The map is kept after the first call. Two maps for one node would each know only some of its
  // floats.
  EXPECT_EQ(n->FloatMap(), n->FloatMap());
  EXPECT_EQ(n->FloatMap()->Owner, n.get());
}

}  // namespace
}  // namespace ht::test
