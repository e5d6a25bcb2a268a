// The image placement items, the link dialog and the superscript and
// subscript toggles, on a headless editor with a floating toolbar.
#include "live_test_util.h"

#include "editor/hteditcontextitems/insertitems.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/headless.h"
#include "htmlpars/serialize.h"
#include "htmldraw/replaced/imageelement.h"

namespace ht::test {
namespace {

using Answers = std::optional<std::vector<String>>;

class InsertItems : public LiveItemTest {
 protected:
  void LoadBody(const String& Body) { Load(String(kFlat) + Body + u"</body></html>"); }
  bool Active(const String& Id) { return Button(Id) && Button(Id)->HasClass(u"active"); }
  // The caret on the first element of that tag, nothing selected.
  void CaretOn(const String& Tag) {
    editor->Selection()->Clear();
    editor->SetCurrent(ByTag(Tag));
    ASSERT_EQ(editor->Current(), ByTag(Tag));
  }
  // Parses the body's own HTML again: the texts and attributes must come
  // back as they are.
  // (A CR LF in text comes back as LF, the same line break.)
  void ExpectRoundTrip() {
    String html = BodyHTML();
    Load(String(kFlat) + html + u"</body></html>");
    for (size_t at; (at = html.find(u"\r\n")) != String::npos;) html.erase(at, 1);
    EXPECT_EQ(BodyHTML(), html);
  }
};

// --- images ------------------------------------------------------------------------

TEST_F(InsertItems, ImageItemsShowOnlyOnAnImageWithoutSelection) {
  LoadBody(u"<p>ab<img src=\"x.png\" width=\"8\" height=\"8\"><svg width=\"8\" height=\"8\"></svg>"
           u"<span>cd</span></p>");
  const CHtEditContextItem cls = THtEditContextImageAlignLeft::StaticClass();
  struct Case {
    const char16_t* Tag;
    bool Select, Shown;
  } cases[] = {{u"img", false, true}, {u"svg", false, true}, {u"span", false, false}, {u"img", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Tag) + (c.Select ? " selected" : ""));
    CaretOn(c.Tag);
    if (c.Select) editor->Selection()->SelectAll();
    EXPECT_EQ(cls->IsApplicable(editor, false), c.Shown);
  }
  editor->SetCurrent(nullptr);
  EXPECT_FALSE(cls->IsApplicable(editor, false));
}

TEST_F(InsertItems, PlacementRewritesTheStyleAttributeAndTheActiveMarkFollows) {
  LoadBody(u"<p>ab<img src=\"x.png\" align=\"right\" width=\"8\" height=\"8\">cd</p>");
  CaretOn(u"img");
  MakeBar({THtEditContextImageAlignLeft::StaticClass(), THtEditContextImageAlignRight::StaticClass(),
           THtEditContextImageAlignInline::StaticClass(), THtEditContextImageAlignClear::StaticClass()});
  ASSERT_NE(Button(u"imageleft"), nullptr);
  auto* img = ByTag(u"img");
  struct Step {
    const char16_t* Click;
    const char16_t* Style;
    const char16_t* ActiveId;
  } steps[] = {
      {u"imageleft", u"float:left;", u"imageleft"},
      {u"imageright", u"float:right;", u"imageright"},
      {u"imageinline", u"display:inline;", u"imageinline"},
      {u"imageclear", u"display:block;", u"imageclear"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(Narrow(s.Click));
    const int layouts = Doc()->Layouts;
    Click(s.Click);
    img = ByTag(u"img");
    // The style attribute is rewritten from the inline style, which also
    // holds what the presentational attributes declare.
    const String style = img->GetAttribute(u"style");
    EXPECT_NE(style.find(s.Style), String::npos) << Narrow(style);
    if (String(s.Click) == u"imageinline" || String(s.Click) == u"imageclear") {
      EXPECT_EQ(style.find(u"float"), String::npos) << Narrow(style);
    }
    EXPECT_TRUE(img->HasAttribute(u"align"));
    EXPECT_EQ(img->GetAttribute(u"align"), u"");
    EXPECT_GT(Doc()->Layouts, layouts) << "the editor lays the document out again";
    for (const char16_t* id : {u"imageleft", u"imageright", u"imageinline", u"imageclear"})
      EXPECT_EQ(Active(id), String(id) == s.ActiveId) << Narrow(id);
  }
}

// A float with a clear is none of the four placements; an inline-block
// counts as inline.
TEST_F(InsertItems, ActiveMarkReadsComputedFloatClearAndDisplay) {
  struct Case {
    const char16_t* Style;
    const char16_t* ActiveId;
  } cases[] = {{u"float:left;clear:both", nullptr},
               {u"display:inline-block", u"imageinline"},
               {u"float:right", u"imageright"},
               {u"display:block", u"imageclear"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Style));
    LoadBody(String(u"<p>ab<img src=\"x.png\" style=\"") + c.Style + u"\" width=\"8\" height=\"8\"></p>");
    CaretOn(u"img");
    MakeBar({THtEditContextImageAlignLeft::StaticClass(), THtEditContextImageAlignRight::StaticClass(),
             THtEditContextImageAlignInline::StaticClass(), THtEditContextImageAlignClear::StaticClass()});
    bar->UpdateItemsState();
    for (const char16_t* id : {u"imageleft", u"imageright", u"imageinline", u"imageclear"})
      EXPECT_EQ(Active(id), c.ActiveId && String(id) == c.ActiveId) << Narrow(id);
  }
}

// --- links -------------------------------------------------------------------------

class LinkItem : public InsertItems {
 protected:
  void SetUp() override {
    InsertItems::SetUp();
    editor->fOnAfterAction = [this](THtmlEditor* Sender, TObject* Action) { events.push_back({Sender, Action}); };
  }
  THtEditContextLink* Link() {
    bar.reset(NewObject<THtEditContextPanel>(editor, nullptr));
    bar->Add(THtEditContextLink::StaticClass());
    return Item<THtEditContextLink>();
  }
  void Ask(Answers A) { HP().QueueInputQuery(std::move(A)); }
  std::vector<std::pair<THtmlEditor*, TObject*>> events;
};

TEST_F(LinkItem, CaretInAWordLinksTheWord) {
  LoadBody(u"<p>one two three</p>");
  editor->CarettoElement(Text(0), 6, true, false);  // inside "two"
  THtEditContextLink* link = Link();
  const size_t asked = HP().QueriesAsked.size();
  Ask(std::vector<String>{u"https://a.test/?x=1&y=2", u"", u""});
  link->OnClick(nullptr, mbLeft, {});
  ASSERT_EQ(HP().QueriesAsked.size(), asked + 1);
  EXPECT_EQ(HP().QueriesAsked.back().Caption, u"Edit link");
  EXPECT_EQ(HP().QueriesAsked.back().Prompts, (std::vector<String>{u"URL:", u"Title:", u"Target:"}));
  EXPECT_EQ(HP().QueriesAsked.back().Values, (std::vector<String>{u"", u"", u""}));
  EXPECT_EQ(BodyHTML(), u"<p>one <a href=\"https://a.test/?x=1&amp;y=2\">two</a> three</p>");
  EXPECT_TRUE(editor->Selection()->Empty()) << "the word's selection is cleared again";
  EXPECT_FALSE(editor->CaretDisabled());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, editor);
  EXPECT_EQ(events[0].second, link);
}

// Outside any word the URL itself becomes the link's text; the title and
// target follow href; markup characters survive a save and a reload.
TEST_F(LinkItem, OutsideAWordTheUrlIsTheText) {
  LoadBody(u"<p>one , two</p>");
  const String url = u"http://a.test/?a=\"<b>\"&c='d'";
  editor->CarettoElement(Text(0), 6, true, false);  // after the comma
  THtEditContextLink* link = Link();
  Ask(std::vector<String>{url, u"T \"1\" <&>", u"_blank"});
  link->OnClick(nullptr, mbLeft, {});
  TElement* a = ByTag(u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetAttribute(u"href"), url);
  EXPECT_EQ(a->GetAttribute(u"title"), u"T \"1\" <&>");
  EXPECT_EQ(a->GetAttribute(u"target"), u"_blank");
  EXPECT_EQ(a->InnerText(), url);
  const String html = a->OuterHTML();
  EXPECT_EQ(html.find(u"<b>"), String::npos) << Narrow(html);
  EXPECT_EQ(events.size(), 1u);
  ExpectRoundTrip();
}

TEST_F(LinkItem, EditingALinkFillsTheDialogAndUndoesInOneStep) {
  LoadBody(u"<p>see <a href=\"old.htm\" title=\"Old\" target=\"top\">here</a> now</p>");
  editor->CarettoElement(TextOf(u"here"), 2, true, false);
  const String before = BodyHTML();
  const int undos = Undos();
  THtEditContextLink* link = Link();
  const size_t asked = HP().QueriesAsked.size();
  Ask(std::vector<String>{u"new.htm", u"", u"_self"});
  link->OnClick(nullptr, mbLeft, {});
  ASSERT_EQ(HP().QueriesAsked.size(), asked + 1);
  EXPECT_EQ(HP().QueriesAsked.back().Values, (std::vector<String>{u"old.htm", u"Old", u"top"}));
  TElement* a = ByTag(u"a");
  EXPECT_EQ(a->GetAttribute(u"href"), u"new.htm");
  EXPECT_TRUE(a->HasAttribute(u"title"));
  EXPECT_EQ(a->GetAttribute(u"title"), u"");
  EXPECT_EQ(a->GetAttribute(u"target"), u"_self");
  EXPECT_EQ(Undos(), undos + 1);
  EXPECT_EQ(events.size(), 1u);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

// A link's new attributes restyle and lay out its own block: no whole
// layout of the page, and where a rule reads them (a title that enlarges
// the text) the paragraphs after it stand where a fresh load puts them.
TEST_F(LinkItem, EditingALinkLaysOutItsBlockAlone) {
  struct Case {
    const char* Name;
    const char16_t* Title;
  };
  const Case cases[] = {{"a title no rule reads", u"plain"}, {"a title that enlarges the text", u"big"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(u"<html><head><style>p{margin:0} a[title=\"big\"]{font-size:40px}</style></head>"
         u"<body style=\"margin:0;font-size:16px\"><p>before</p><p>see <a href=\"old.htm\">here</a> now</p>"
         u"<p>after</p></body></html>");
    editor->Refresh(false);
    editor->CarettoElement(TextOf(u"here"), 2, true, false);
    const int layouts = Doc()->Layouts;
    Ask(std::vector<String>{u"new.htm", c.Title, u""});
    Link()->OnClick(nullptr, mbLeft, {});
    EXPECT_EQ(ByTag(u"a")->GetAttribute(u"title"), c.Title);
    EXPECT_EQ(Doc()->Layouts, layouts);
    const int after = TextOf(u"after")->PageY();
    const float line = ByTag(u"p", 1)->CalcHeight();
    Load(String(u"<html><head><style>p{margin:0} a[title=\"big\"]{font-size:40px}</style></head>"
                u"<body style=\"margin:0;font-size:16px\">") +
         BodyHTML() + u"</body></html>");
    editor->Refresh(false);
    EXPECT_EQ(TextOf(u"after")->PageY(), after);
    EXPECT_EQ(ByTag(u"p", 1)->CalcHeight(), line);
  }
}

// The nearest link is edited: inside a nested link, and around an image.
TEST_F(LinkItem, TheNearestLinkIsEdited) {
  struct Case {
    const char16_t* Body;
    const char16_t* Tag;
    const char16_t* Expected;
  } cases[] = {
      {u"<p><a href=\"outer\">o <b><a href=\"inner\">in</a></b></a></p>", u"b", nullptr},
      {u"<p><a href=\"pic\">x<img src=\"x.png\" width=\"8\" height=\"8\"></a></p>", u"img",
       u"<p><a href=\"n\" target=\"\" title=\"\">x<img height=\"8\" src=\"x.png\" width=\"8\"/></a></p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Body));
    LoadBody(c.Body);
    if (String(c.Tag) == u"img")
      CaretOn(u"img");
    else
      editor->CarettoElement(TextOf(u"in"), 2, true, false);
    TElement* nearest = static_cast<TElement*>(editor->Current()->UpTo(u"a"));
    ASSERT_NE(nearest, nullptr);
    const String outerBefore = ByTag(u"a")->GetAttribute(u"href");
    Ask(std::vector<String>{u"n", u"", u""});
    Link()->OnClick(nullptr, mbLeft, {});
    EXPECT_EQ(nearest->GetAttribute(u"href"), u"n");
    if (c.Expected)
      EXPECT_EQ(BodyHTML(), c.Expected);
    else
      EXPECT_EQ(ByTag(u"a")->GetAttribute(u"href"), outerBefore) << "the outer link stays";
  }
}

// A selection reaching into a link, or holding one, links the text around
// it; the text already linked keeps its link and never gains a second one
// inside it (the page would not read back).
TEST_F(LinkItem, NoLinkGoesInsideALink) {
  struct Case {
    const char16_t* Body;
    const char16_t* From;  // the selection runs from the start of this text
    const char16_t* To;    // to the end of that one
  } cases[] = {
      {u"<p>ab <a href=\"x\">cd</a> ef</p>", u"ab ", u"cd"},
      {u"<p>ab <a href=\"x\">cd</a> ef</p>", u"ab ", u" ef"},
      {u"<p><a href=\"x\">ab <b>cd</b></a> ef</p>", u"cd", u" ef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Body));
    LoadBody(c.Body);
    TTextElement* from = TextOf(c.From);
    TTextElement* to = TextOf(c.To);
    editor->CarettoElement(from, 1, true, false);
    TDocSelection* sel = editor->Selection();
    sel->SetStartElement(from);
    sel->StartPos = 1;
    sel->SetEndElement(to);
    sel->EndPos = int(to->Content().size()) + 1;
    Ask(std::vector<String>{u"n", u"", u""});
    Link()->OnClick(nullptr, mbLeft, {});
    int added = 0;
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (e->Tag() == u"a") {
        EXPECT_EQ(e->UpTo(u"a"), nullptr) << Narrow(BodyHTML());
        added += e->GetAttribute(u"href") == u"n";
      }
    EXPECT_GT(added, 0) << Narrow(BodyHTML());
    const String html = BodyHTML();
    LoadBody(html);
    EXPECT_EQ(BodyHTML(), html) << "the page reads back";
  }
}

TEST_F(LinkItem, AnImageIsWrappedWithoutTheEvent) {
  LoadBody(u"<p>ab<img src=\"x.png\" width=\"8\" height=\"8\">cd</p>");
  CaretOn(u"img");
  Ask(std::vector<String>{u"u&v", u"t", u""});
  Link()->OnClick(nullptr, mbLeft, {});
  EXPECT_EQ(BodyHTML(), u"<p>ab<a href=\"u&amp;v\" title=\"t\"><img height=\"8\" src=\"x.png\" width=\"8\"/></a>cd</p>");
  EXPECT_TRUE(events.empty());
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>ab<img height=\"8\" src=\"x.png\" width=\"8\"/>cd</p>");
}

TEST_F(LinkItem, CancelOrNoCaretChangesNothingAndTheButtonShowsWithASelection) {
  LoadBody(u"<p>one two</p><p>ab<img src=\"x.png\" width=\"8\" height=\"8\"></p>");
  const String before = BodyHTML();
  const size_t asked = HP().QueriesAsked.size();
  editor->CarettoElement(Text(0), 2, true, false);
  Ask(std::nullopt);
  Link()->OnClick(nullptr, mbLeft, {});
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(HP().QueriesAsked.size(), asked + 1);
  editor->SetCurrent(nullptr);
  Link()->OnClick(nullptr, mbLeft, {});
  EXPECT_EQ(HP().QueriesAsked.size(), asked + 1) << "no dialog without a caret element";
  EXPECT_TRUE(events.empty());

  const CHtEditContextItem cls = THtEditContextLink::StaticClass();
  editor->CarettoElement(Text(0), 2, true, false);
  EXPECT_FALSE(cls->IsApplicable(editor, false)) << "a caret in text without selection";
  editor->Selection()->SelectAll();
  EXPECT_TRUE(cls->IsApplicable(editor, false));
  CaretOn(u"img");
  EXPECT_TRUE(cls->IsApplicable(editor, false));
}

// An empty URL outside a word would make a link with no text, which no one
// could see or edit again: nothing is inserted, no undo state, no event. In
// a word the word keeps its text and gets the (empty) link.
TEST_F(LinkItem, AnEmptyUrlOutsideAWordInsertsNothing) {
  struct Case {
    int Pos;
    const char16_t* Expected;  // null: unchanged
  } cases[] = {{6, nullptr}, {9, u"<p>one , <a href=\"\" title=\"a\">two</a></p>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pos);
    LoadBody(u"<p>one , two</p>");
    const String before = BodyHTML();
    const int undos = Undos();
    events.clear();
    editor->CarettoElement(Text(0), c.Pos, true, false);
    Ask(std::vector<String>{u"", u"a", u""});
    Link()->OnClick(nullptr, mbLeft, {});
    EXPECT_EQ(BodyHTML(), c.Expected ? String(c.Expected) : before);
    EXPECT_EQ(Undos(), undos + (c.Expected ? 1 : 0));
    EXPECT_EQ(events.size(), c.Expected ? 1u : 0u);
    EXPECT_FALSE(editor->CaretDisabled());
    EXPECT_TRUE(editor->Selection()->Empty());
  }
}

// Values with every markup character, line breaks, U+0000, lone surrogates
// and 100,000 characters come back from the document's own HTML, on a new
// link and on an edited one.
TEST_F(LinkItem, HostileValuesRoundTrip) {
  const String longValue(100000, u'x');
  const String odd = String(u"a\"b<c>&d'e\nf\r\ng") + Char(0) + u"h" + Char(0xD800) + u"i" + Char(0xDC00);
  struct Case {
    const char16_t* Body;
    const char16_t* Text;  // the caret's text
    int Pos;
  };
  // Outside a word a new link is made; inside a link it is edited.
  for (const Case& c : {Case{u"<p>one , two</p>", u"one , two", 6}, Case{u"<p>one <a href=\"x\">two</a></p>", u"two", 2}})
    for (const String& v : {odd, longValue}) {
      LoadBody(c.Body);
      editor->CarettoElement(TextOf(c.Text), c.Pos, true, false);
      Ask(std::vector<String>{v, v, v});
      Link()->OnClick(nullptr, mbLeft, {});
      ASSERT_NE(ByTag(u"a"), nullptr);
      ExpectRoundTrip();
    }
}

// --- superscript and subscript -----------------------------------------------------

TEST_F(InsertItems, SuperscriptReplacesSubscriptInOneClickAndASecondClickRemovesIt) {
  LoadBody(u"<p>a <sub>low</sub> b</p>");
  editor->CarettoElement(TextOf(u"low"), 2, true, false);
  MakeBar({THtEditContexSup::StaticClass(), THtEditContexSub::StaticClass()});
  bar->UpdateItemsState();
  EXPECT_FALSE(Active(u"sup"));
  EXPECT_TRUE(Active(u"sub"));
  Click(u"sup");
  EXPECT_EQ(ByTag(u"sub"), nullptr) << Narrow(BodyHTML());
  ASSERT_NE(ByTag(u"sup"), nullptr) << Narrow(BodyHTML());
  EXPECT_EQ(ByTag(u"sup")->InnerText(), u"low");
  editor->CarettoElement(TextOf(u"low"), 2, true, false);
  bar->UpdateItemsState();
  EXPECT_TRUE(Active(u"sup"));
  EXPECT_FALSE(Active(u"sub"));
  Click(u"sup");
  EXPECT_EQ(ByTag(u"sup"), nullptr) << Narrow(BodyHTML());
  EXPECT_EQ(Body()->InnerText(), u"a low b");
}

// --- symbols -----------------------------------------------------------------------

class SymbolItem : public InsertItems {
 protected:
  void TearDown() override {
    HP().OnModal = nullptr;
    InsertItems::TearDown();
  }
  // Plays the picker: a click on a glyph cell holding Symbol, then OK (or
  // Cancel).
  void Pick(const String& Symbol, bool Ok) {
    HP().OnModal = [Symbol, Ok, this](TCustomForm& F) {
      picker = &F;
      auto* map = ObjectAs<THtPanel>(F.FindComponent(u"Map"));
      ASSERT_NE(map, nullptr);
      map->HTML()->SetText(u"<div data-xhint=\"" + HtmlAttrEscape(Symbol) + u"\">x</div>");
      TElement* cell = nullptr;
      for (TElement* e = map->Doc(); e && !cell; e = e->NextElement())
        if (e->Tag() == u"div") cell = e;
      ASSERT_NE(cell, nullptr);
      map->OnElementClick(cell);
      F.SetModalResult(Ok ? mrOk : mrCancel);
    };
    bar.reset(NewObject<THtEditContextPanel>(editor, nullptr));
    bar->Add(THtEditContextSymbol::StaticClass());
    Item<THtEditContextSymbol>()->OnClick(nullptr, mbLeft, {});
  }
  TCustomForm* picker = nullptr;
};

// The reference is the whole code point, also outside the Basic
// Multilingual Plane. Without a "Symbol" family the picker opens on the
// text's own family (here monospaced).
TEST_F(SymbolItem, InsertsTheChosenCodePointInThePickersFont) {
  struct Case {
    String Symbol;
    const char16_t* Ref;
  } cases[] = {{u"\u2126", u"&#8486;"}, {u"\U0001D400", u"&#119808;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Ref));
    LoadBody(u"<p style=\"font-family: 'Liberation Mono'\">ab</p>");
    editor->CarettoElement(Text(0), 2, true, false);
    const int components = form->ComponentCount();
    Pick(c.Symbol, true);
    EXPECT_EQ(form->ComponentCount(), components);
    TElement* span = ByTag(u"span");
    ASSERT_NE(span, nullptr) << Narrow(BodyHTML());
    EXPECT_EQ(span->InnerText(), c.Symbol);
    EXPECT_EQ(span->GetAttribute(u"style"), u"font-family: 'Liberation Mono';");
  }
}

TEST_F(SymbolItem, CancelInsertsNothing) {
  LoadBody(u"<p style=\"font-family: 'Liberation Mono'\">ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  const String before = BodyHTML();
  Pick(u"\u2126", false);
  EXPECT_EQ(BodyHTML(), before);
}

// --- helpers -----------------------------------------------------------------------

TEST(CSSUrlText, EncodesWhatCouldEndTheString) {
  struct Case {
    String In, Out;
  } cases[] = {{u"http://a.test/p.png", u"url('http://a.test/p.png')"},
               {u"file:///John's photo.png", u"url('file:///John%27s photo.png')"},
               {u"a\\b\nc\rd", u"url('a%5Cb%0Ac%0Dd')"},
               {u"x'); color: red; (\"", u"url('x%27%29; color: red; %28%22')"}};
  for (const Case& c : cases) EXPECT_EQ(CSSUrl(c.In), c.Out) << StringToUTF8(c.In);
}

}  // namespace
}  // namespace ht::test
