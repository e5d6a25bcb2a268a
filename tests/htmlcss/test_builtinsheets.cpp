/*
 * Checks what the engine has built in: page sizes, the user-agent sheet, the tables sheet and the
 * startup that creates the shared tables. The element tests hang a few nodes under the fixture's
 * html and body, pass one of them to Cascade and read the winning declaration from the weight
 * list. Cascade collects the user-agent rules first and then those of a fresh document sheet, so
 * one node can be compared in both modes and with author CSS added. The built-in sheets are
 * shared, so other tests check that copying them, or a nested startup and shutdown, leaves them as
 * they were.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "htmlcss/cssprops.h"
#include "sheettestutil.h"

namespace ht {
namespace {

using test::AddNode;
using test::SetPseudo;
using test::WinnerText;

class BuiltinSheetsTest : public test::StyleSheetFixture {
 protected:
  // The document engine's cascade: the user-agent sheet, then the document
  // sheet (the tables sheet merged in quirks mode, then the author CSS).
  TCSSWeightList& Cascade(TStyledHTMLNode* E, bool Quirks, const String& Author = {}) {
    // Each call replaces Doc and refills WL, and the returned reference is WL itself. A result
    // therefore describes the latest call alone and has to be read before Cascade runs again.
    Doc = std::make_unique<TCSSStyleSheet>();
    // The tables sheet is merged before the author text is parsed, so that author rules come later
    // in the same sheet and can override it.
    if (Quirks) Doc->Assign(TablesStyleSheet);
    Doc->Parse(Author);
    WL.Clear();
    DefaultStyleSheet()->GetElementSelectors(E, &WL, DefaultStyleSheet()->Main, {});
    Doc->GetElementSelectors(E, &WL, Doc->Main, {});
    return WL;
  }

  // Root has to be declared before Body: members are initialised in declaration order, and Body's
  // initialiser reads Root.
  std::unique_ptr<TStyledHTMLNode> Root{AddNode(nullptr, u"html")};
  TStyledHTMLNode* Body = AddNode(Root.get(), u"body");
  std::unique_ptr<TCSSStyleSheet> Doc;
  TCSSWeightList WL;
};

TEST_F(BuiltinSheetsTest, PageSizes) {
  std::vector<std::string> order;
  for (const TPageSize& p : PageSizes) order.push_back(StringToUTF8(p.Name));
  EXPECT_EQ(order, (std::vector<std::string>{"A5", "A4", "A3", "A2", "B5", "B4", "letter", "legal", "ledger",
                                             "9x11", "10x11", "folio", "executive"}));
  // The lookup ignores case: the table spells this name "A4" and the one below "letter". The
  // assertion stops the test before the dereferences that follow.
  ASSERT_TRUE(FindPageSize(u"a4"));
  EXPECT_EQ(FindPageSize(u"A4")->Width, 210);
  EXPECT_EQ(FindPageSize(u"A4")->Height, 297);
  EXPECT_EQ(FindPageSize(u"Letter")->Height, 279);
  EXPECT_EQ(FindPageSize(u"A6"), nullptr);
}

TEST_F(BuiltinSheetsTest, UserAgentSheetIsCreatedOnceEvenFromManyThreads) {
  // The vector has its full size before the first thread starts and each thread writes its own
  // slot, so no lock is needed. The slots are read only after all threads have been joined.
  std::vector<TCSSStyleSheet*> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&got, i] { got[i] = DefaultStyleSheet(); });
  for (auto& t : threads) t.join();
  for (TCSSStyleSheet* s : got) EXPECT_EQ(s, got[0]);
  EXPECT_EQ(DefaultStyleSheet(), got[0]);
  EXPECT_EQ(DefaultStyleSheet()->SectionCount(), 87);
}

TEST_F(BuiltinSheetsTest, BuiltinOrdersStayBelowDocumentOrders) {
  TCSSStyleSheet* ua = DefaultStyleSheet();
  EXPECT_EQ(ua->Section(0)->Selectors->Items(0)->Order, 1u);   // ":link"
  EXPECT_EQ(ua->Section(1)->Selectors->Items(0)->Order, 2u);   // "html", first of rule 2
  // Order numbers count selectors, not rules. The first rule takes 1, the second takes 2 to 40 for
  // its 39 selectors, and the third starts at 41.
  EXPECT_EQ(ua->Section(2)->Selectors->Items(0)->Order, 41u);  // "li": rule 2 has 39 selectors
  uint32_t maxUA = 0;
  for (int i = 0; i < ua->SectionCount(); ++i)
    for (int j = 0; j < ua->Section(i)->Selectors->Count(); ++j) {
      const TCSSSelector* s = ua->Section(i)->Selectors->Items(j);
      EXPECT_EQ(s->Weight, 0u);
      maxUA = std::max(maxUA, s->Order);
    }
  // Document orders begin above 10000, so a built-in selector that reached 10001 could tie with or
  // beat a document rule that should override it.
  EXPECT_LT(maxUA, 10001u);
  ASSERT_TRUE(TablesStyleSheet);
  EXPECT_EQ(TablesStyleSheet->Section(0)->Selectors->Items(0)->Order, 101u);
  EXPECT_EQ(TablesStyleSheet->SectionCount(), 5);

  // Merging both built-in sheets into a document renumbers the document's selectors. The originals
  // must keep 101 and 1 afterwards, otherwise the first document loaded would change the cascade
  // for the next one.
  TCSSStyleSheet doc;
  doc.Assign(TablesStyleSheet);
  doc.Assign(ua);
  doc.Parse(u"p{color:red}");
  EXPECT_EQ(TablesStyleSheet->Section(0)->Selectors->Items(0)->Order, 101u);
  EXPECT_EQ(ua->Section(0)->Selectors->Items(0)->Order, 1u);
  EXPECT_GT(doc.Section(0)->Selectors->Items(0)->Order, 10000u);
}

TEST_F(BuiltinSheetsTest, QuirksModeFirstParagraphInACell) {
  TStyledHTMLNode* table = AddNode(Body, u"table");
  TStyledHTMLNode* tr = AddNode(table, u"tr");
  TStyledHTMLNode* td = AddNode(tr, u"td");
  TStyledHTMLNode* p = AddNode(td, u"p");
  // The pseudo state is set by hand here. Only first-child is given, so the rule that clears the
  // top margin applies while the bottom margin keeps its 1em.
  SetPseudo(p, {pcFirstChild});
  EXPECT_EQ(WinnerText(Cascade(p, false), u"margin-top"), "1em");
  EXPECT_EQ(WinnerText(Cascade(p, true), u"margin-top"), "0px");
  EXPECT_EQ(WinnerText(Cascade(p, true), u"margin-bottom"), "1em");  // not the last child
  // An author rule with the bare selector p is enough to beat the tables sheet's 0px.
  EXPECT_EQ(WinnerText(Cascade(p, true, u"p{margin-top:5px}"), u"margin-top"), "5px");
  // The tables sheet's own "table" rule: padding 0 !important, font size.
  EXPECT_EQ(WinnerText(Cascade(table, true), u"font-size"), "16px");
  // The author's padding is not important, so it loses to the tables sheet even though it comes
  // later. The shorthand is queried through one of its longhands.
  EXPECT_EQ(WinnerText(Cascade(table, true, u"table{padding:4px}"), u"padding-left"), "0");
}

TEST_F(BuiltinSheetsTest, ElementDefaults) {
  // Three lists nested through their items, because marker and margins depend on depth: disk,
  // circle, then square, with the 1em margin on the outermost list alone.
  TStyledHTMLNode* ul = AddNode(Body, u"ul");
  TStyledHTMLNode* li = AddNode(ul, u"li");
  TStyledHTMLNode* ul2 = AddNode(li, u"ul");
  TStyledHTMLNode* li2 = AddNode(ul2, u"li");
  TStyledHTMLNode* ul3 = AddNode(li2, u"ul");
  struct Case {
    TStyledHTMLNode* E;
    const char16_t* Prop;
    const char* Value;
  } cases[] = {
      {li, u"display", "list-item"},     {li, u"min-height", "1em"},
      {ul, u"list-style-type", "disk"},  {ul2, u"list-style-type", "circle"},
      {ul3, u"list-style-type", "square"}, {ul2, u"margin-top", "0"},
      {ul, u"margin-top", "1em"},        {ul, u"padding-left", "40px"},
      {Body, u"display", "block"},       {Body, u"margin-left", ""},  // "_body" matches nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(WinnerText(Cascade(c.E, false), c.Prop), c.Value) << StringToUTF8(c.E->FTag) << " " << StringToUTF8(c.Prop);

  // Forms, definitions, quotes and figures as browsers lay them out: a form
  // takes no margins (a bottom one in quirks mode), lists of any kind nested
  // in lists (a dl in a dd too) none either, dd and blockquote indent with a
  // margin, not a padding, so their backgrounds and borders start at the indent.
  TStyledHTMLNode* form = AddNode(Body, u"form");
  TStyledHTMLNode* dl = AddNode(Body, u"dl");
  TStyledHTMLNode* dd = AddNode(dl, u"dd");
  TStyledHTMLNode* dl2 = AddNode(dd, u"dl");
  // The ol sits in a dd of the inner dl, so its margins must go although every list around it is
  // of another kind.
  TStyledHTMLNode* olInDd = AddNode(AddNode(dl2, u"dd"), u"ol");
  TStyledHTMLNode* dlInLi = AddNode(li, u"dl");
  TStyledHTMLNode* quote = AddNode(Body, u"blockquote");
  TStyledHTMLNode* figure = AddNode(Body, u"figure");
  const Case more[] = {
      {form, u"margin-top", ""},        {form, u"margin-bottom", ""},
      {dl, u"margin-top", "1em"},       {dl2, u"margin-top", "0"},
      {dl2, u"margin-bottom", "0"},     {olInDd, u"margin-top", "0"},
      {dlInLi, u"margin-bottom", "0"},  {dd, u"margin-left", "40px"},
      {dd, u"padding-left", ""},        {quote, u"margin-left", "40px"},
      {quote, u"padding-left", ""},     {figure, u"display", "block"},
      {figure, u"margin-right", "40px"}, {figure, u"margin-top", "1em"},
  };
  for (const Case& c : more)
    EXPECT_EQ(WinnerText(Cascade(c.E, false), c.Prop), c.Value) << StringToUTF8(c.E->FTag) << " " << StringToUTF8(c.Prop);
  // Quirks mode adds the bottom margin alone; the top one is no different from standards mode.
  EXPECT_EQ(WinnerText(Cascade(form, true), u"margin-bottom"), "1em");
  EXPECT_EQ(WinnerText(Cascade(form, true), u"margin-top"), "");

  TStyledHTMLNode* hr = AddNode(Body, u"hr");
  // The result is read from WL afterwards, since the loop has to look at the name of every
  // collected declaration and not just at one winner.
  Cascade(hr, false);
  for (int i = 0; i < WL.Count(); ++i) EXPECT_NE(WL.Value(i)->Name, u"apadding-bottom");
  EXPECT_EQ(WinnerText(WL, u"margin-top"), "8px");
}

TEST_F(BuiltinSheetsTest, ImportantRowPaddingAndButtonStates) {
  TStyledHTMLNode* tr = AddNode(AddNode(Body, u"table"), u"tr");
  // Quirks mode is off, so the important padding that beats the author's 7px comes from the
  // user-agent sheet and not from the tables sheet.
  Cascade(tr, false, u"tr{padding:7px}");
  EXPECT_EQ(WinnerText(WL, u"padding-top"), "0px");
  EXPECT_EQ(test::Winner(WL, u"padding-top")->Important, true);

  TStyledHTMLNode* button = AddNode(Body, u"button");
  EXPECT_EQ(WinnerText(Cascade(button, false), u"opacity"), "");
  // The same node is run again with nothing changed but its hover state, which ties the opacity to
  // the :hover rule.
  SetPseudo(button, {pcHover});
  EXPECT_EQ(WinnerText(Cascade(button, false), u"opacity"), "0.7");
  TStyledHTMLNode* radio = AddNode(Body, u"input", {{u"type", u"radio"}});
  EXPECT_EQ(WinnerText(Cascade(radio, false), u"appearance"), "radio");
  EXPECT_EQ(WinnerText(Cascade(radio, false), u"display"), "inline");
}

TEST_F(BuiltinSheetsTest, StartupCallsArePaired) {
  ASSERT_TRUE(CSSPropertyTable);
  ASSERT_TRUE(DefaultMediaSet);
  // This pair is nested inside a startup that is already in force, as the assertions above show.
  // The inner shutdown must not free tables that the outer user still needs.
  HtmlCssStartup();
  HtmlCssShutdown();
  EXPECT_TRUE(CSSPropertyTable);
  EXPECT_TRUE(DefaultMediaSet);
  EXPECT_TRUE(TablesStyleSheet);
  // Rules outside @media refer to the default media set, which no sheet
  // tests and which never disables.
  TCSSStyleSheet s;
  s.Parse(u"p{color:red}");
  EXPECT_EQ(s.Section(0)->MediaSet, DefaultMediaSet);
  EXPECT_FALSE(s.TestMediaSets(cmPrint, 100, 0));
}

}  // namespace
}  // namespace ht
