// Inline tags on the selection: wrapping the selected characters in an
// element and taking them out of one again.
#include "format_test_util.h"
#include "support/reread.h"

namespace ht::test {

namespace {

// The callers of the tag commands take the undo snapshot; the cases do it
// on the body, so that Undo gives the fixture back.
std::function<void(THtmlEditor*)> Tag(const String& T, const String& A = String()) {
  return [T, A](THtmlEditor* E) {
    E->DocChanged(E->Doc()->Body(), eopOther, true);
    E->TagSelection(T, A);
  };
}

std::function<void(THtmlEditor*)> Untag(const String& T, const String& A = String()) {
  return [T, A](THtmlEditor* E) {
    E->DocChanged(E->Doc()->Body(), eopOther, true);
    E->UntagSelection(T, A);
  };
}

const String kH1OnlyItalic =
    u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"h1\"><xs:complexType>"
    u"<xs:choice maxOccurs=\"unbounded\"><xs:element ref=\"i\"/></xs:choice></xs:complexType></xs:element>"
    u"</xs:schema>";

}  // namespace

class InlineTagsTest : public FormatTest {};

TEST_F(InlineTagsTest, SameInlineTag) {
  struct Case {
    const char16_t *A, *B;
    bool Same;
  } cases[] = {{u"strong", u"b", true}, {u"STRONG", u"B", true}, {u"em", u"cite", true}, {u"del", u"strike", true},
               {u"ins", u"u", true},    {u"span", u"span", true}, {u"span", u"font", false}, {u"strong", u"i", false},
               {u"s", u"u", false}};
  for (const Case& c : cases)
    EXPECT_EQ(THtmlEditor::SameInlineTag(c.A, c.B), c.Same) << StringToUTF8(c.A) << " " << StringToUTF8(c.B);
}

TEST_F(InlineTagsTest, WrapbyTagSplitsIntoThreeAndReturnsTheRest) {
  struct Case {
    const char16_t* Name;
    int From, To;
    const char16_t* Expected;
    const char16_t* Returned;  // content of the returned text
  } cases[] = {
      {u"middle", 2, 4, u"<p>a<b>bcd</b>e</p>", u"e"},
      {u"head", 1, 2, u"<p><b>ab</b>cde</p>", u"cde"},
      {u"tail", 4, 5, u"<p>abc<b>de</b></p>", u"de"},
      {u"positions past both ends clamp to the whole text", -3, 99, u"<p><b>abcde</b></p>", u"abcde"},
      {u"an empty range changes nothing", 4, 3, u"<p>abcde</p>", u"abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(u"<p>abcde</p>");
    TTextElement* r = editor->WrapbyTag(Text(0), u"b", String(), String(), String(), c.From, c.To);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Content(), String(c.Returned));
  }
  // A text that was never laid out has no runs: its whole text counts.
  LoadBody(u"<p>ab</p>");
  auto* fresh = ObjectAs<TTextElement>(Doc()->CreateTextNode(u"xyz"));
  ByTag(u"p")->Add(fresh);
  ASSERT_EQ(fresh->FirstChar(), 0);
  TTextElement* r = editor->WrapbyTag(fresh, u"i", String(), String(), String(), 2, 9);
  EXPECT_EQ(BodyHTML(), u"<p>abx<i>yz</i></p>");
  EXPECT_EQ(r, fresh);
}

TEST_F(InlineTagsTest, TagSelection) {
  editor->SetEditSchema(kH1OnlyItalic);
  const FormatCase cases[] = {
      {u"partial text", u"<p>abcde</p>", {0, 2, 0, 5}, -1, 0, Tag(u"b"), u"<p>a<b>bcd</b>e</p>", 1},
      {u"across paragraphs", u"<p>ab</p><p>cd</p>", {0, 2, 1, 2}, -1, 0, Tag(u"i"),
       u"<p>a<i>b</i></p><p><i>c</i>d</p>", 1},
      {u"already in a plain b", u"<p><b>abc</b></p>", {0, 1, 0, 4}, -1, 0, Tag(u"b"), u"<p><b>abc</b></p>", 1},
      {u"strong is not b", u"<p><strong>abc</strong></p>", {0, 1, 0, 4}, -1, 0, Tag(u"b"),
       u"<p><strong><b>abc</b></strong></p>", 1},
      {u"attributes", u"<p>abc</p>", {0, 1, 0, 4}, -1, 0, Tag(u"a", u"href='x' title=\"a &amp; b\""),
       u"<p><a href=\"x\" title=\"a &amp; b\">abc</a></p>", 1},
      {u"inside a template field the field is wrapped", u"<p>a<xtemplate>{{v}}</xtemplate>b</p>", {1, 2, 1, 3}, -1,
       0, Tag(u"b"), u"<p>a<b><xtemplate>{{v}}</xtemplate></b>b</p>", 1},
      {u"the schema refuses b in h1 only", u"<p>ab</p><h1>cd</h1>", {0, 1, 1, 3}, -1, 0, Tag(u"b"),
       u"<p><b>ab</b></p><h1>cd</h1>", 1},
      {u"the same style twice updates the span", u"<p>x <span style=\"color: red\">word</span> y</p>", {1, 1, 1, 5},
       -1, 0, Tag(u"span", u"style=\"color: blue\""), u"<p>x <span style=\"color:blue;\">word</span> y</p>", 1},
      // Read again, an inline element in a row would move out of it.
      {u"text a row holds", u"<tr><td>1</td>m</tr>", {1, 1, 1, 2}, -1, 0, Tag(u"b"), u"<tr><td>1</td>m</tr>", 1},
      // A cell holds text like any block.
      {u"text a cell holds", u"<table><tr><td>ab cd</td><th>ef</th></tr></table>", {0, 4, 0, 6}, -1, 0, Tag(u"b"),
       u"<table><tbody><tr><td>ab <b>cd</b></td><th>ef</th></tr></tbody></table>", 1},
      {u"text a header cell holds", u"<table><tr><td>ab</td><th>ef</th></tr></table>", {1, 1, 1, 2}, -1, 0,
       Tag(u"i"), u"<table><tbody><tr><td>ab</td><th><i>e</i>f</th></tr></tbody></table>", 1},
  };
  for (const FormatCase& c : cases) Run(c);
}

// Text a style sheet generates (::after) is no content: a selection that
// ends in it wraps the content's text only, and the generated text, made
// anew with the block's layout, is never touched.
TEST_F(InlineTagsTest, GeneratedTextIsNeverWrapped) {
  LoadBody(u"<style>.l::after{content:\":~\"}</style><p><s class=\"l\">N</s> x</p>");
  auto* gen = ObjectAs<TElement>(ByTag(u"s")->After);
  ASSERT_NE(gen, nullptr);
  TElement* t = gen;
  while (t && !t->IsText()) t = t->NextElement();
  ASSERT_NE(t, nullptr);
  TDocSelection* sel = editor->Selection();
  sel->StartPos = 1;
  sel->SetStartElement(Text(0));
  sel->EndPos = 3;
  sel->SetEndElement(t);
  editor->TagSelection(u"a", u"href=\"h\"");
  EXPECT_EQ(BodyHTML(), u"<style>.l::after{content:\":~\"}</style><p><s class=\"l\"><a href=\"h\">N</a></s> x</p>");
}

// Cells and list items in a selection are never wrapped themselves: a row
// or a list holding an inline element does not read back.
TEST_F(InlineTagsTest, CellsAndItemsStayInTheirTableOrList) {
  for (const char16_t* body : {u"<table><tbody><tr><td>1</td><td></td><td>2</td></tr></tbody></table>",
                               u"<ul><li>1</li><li></li><li>2</li></ul>", u"<dl><dt>1</dt><dd></dd><dt>2</dt></dl>"}) {
    SCOPED_TRACE(StringToUTF8(body));
    LoadBody(body);
    Select({0, 1, 1, 2});
    editor->TagSelection(u"sup", u"style=\"font-weight:normal\"");
    const String html = BodyHTML();
    EXPECT_EQ(Reread(html), html);
    for (TElement* e = editor->Doc(); e; e = e->NextElement()) {
      const String t = e->Tag();
      if (t == u"td" || t == u"li" || t == u"dt" || t == u"dd") {
        EXPECT_TRUE(e->Parent()->Tag() == u"tr" || e->Parent()->Tag() == u"ul" || e->Parent()->Tag() == u"dl")
            << StringToUTF8(html);
      }
    }
  }
}

TEST_F(InlineTagsTest, BadTagsAndAttributesChangeNothing) {
  for (const char16_t* tag : {u"", u"1b", u"b c", u"<b>", u"b\"", u"&"}) {
    for (const char16_t* attrs : {u"", u"\"", u"<"}) {
      SCOPED_TRACE(StringToUTF8(String(tag) + u" | " + attrs));
      LoadBody(u"<p>abc</p>");
      Select({0, 1, 0, 4});
      if (String(tag).empty() || String(attrs).empty()) {
        editor->TagSelection(tag, String());
        editor->UntagSelection(tag, String());
      } else {
        editor->TagSelection(tag, attrs);
      }
      EXPECT_EQ(BodyHTML(), u"<p>abc</p>");
    }
  }
}

TEST_F(InlineTagsTest, UntagSelection) {
  const FormatCase cases[] = {
      {u"whole wrapper", u"<p><b>abc</b> d</p>", {0, 1, 0, 4}, -1, 0, Untag(u"b"), u"<p>abc d</p>", 1},
      {u"middle of an italic text", u"<p><i>abcdef</i></p>", {0, 3, 0, 5}, -1, 0, Untag(u"i"),
       u"<p><i>ab</i>cd<i>ef</i></p>", 1},
      // The one character after the selection keeps its formatting too.
      {u"all but the last character", u"<p><i>abcd</i></p>", {0, 3, 0, 4}, -1, 0, Untag(u"i"),
       u"<p><i>ab</i>c<i>d</i></p>", 1},
      // The unselected ends of the selected text take the asked tag; the
      // other texts of the wrapper keep its own.
      {u"strong: the unselected ends get b", u"<p><strong>abcd</strong></p>", {0, 2, 0, 4}, -1, 0, Untag(u"b"),
       u"<p><b>a</b>bc<b>d</b></p>", 1},
      {u"strong: the other texts keep it", u"<p><strong>ab<u>cd</u>ef</strong></p>", {1, 1, 1, 3}, -1, 0,
       Untag(u"b"), u"<p><strong>ab</strong><u>cd</u><strong>ef</strong></p>", 1},
      {u"bold from a style sheet", u"<p style=\"font-weight:bold\">abcde</p>", {0, 2, 0, 4}, -1, 0, Untag(u"b"),
       u"<p style=\"font-weight:bold\">a<span style=\"font-weight:normal\">bc</span>de</p>", 1},
      {u"an underline span", u"<p><span style=\"text-decoration: underline\">abc</span></p>", {0, 1, 0, 4}, -1, 0,
       Untag(u"u"), u"<p>abc</p>", 1},
      {u"attributes must match", u"<p><b class=\"k\">abc</b></p>", {0, 1, 0, 4}, -1, 0, Untag(u"b", u"class=\"k\""),
       u"<p>abc</p>", 1},
      {u"plain text un-bolded gets a span", u"<p>abc</p>", {0, 1, 0, 4}, -1, 0, Untag(u"b"),
       u"<p><span style=\"font-weight:normal\">abc</span></p>", 1},
      {u"other tags get no span", u"<p><a href=\"x\">abc</a></p>", {0, 1, 0, 4}, -1, 0, Untag(u"a"),
       u"<p><a href=\"x\">abc</a></p>", 1},
      {u"across two paragraphs", u"<p><b>ab</b></p><p><b>cd</b></p>", {0, 2, 1, 2}, -1, 0, Untag(u"b"),
       u"<p><b>a</b>b</p><p>c<b>d</b></p>", 1},
      // Head content a broken page put in the body takes no inline element:
      // read again, it would not stay there.
      {u"a title in the body", u"<q><title>ab</title></q><p>cd</p>", {0, 2, 1, 2}, -1, 0, Untag(u"u"),
       u"<q><title>ab</title></q><p><span style=\"text-decoration:none\">c</span>d</p>", 1},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(InlineTagsTest, UnwrappingKeepsTheSelection) {
  LoadBody(u"<p>x <i>abcdef</i> y</p>");
  Select({1, 3, 1, 5});
  editor->UntagSelection(u"i", String());
  EXPECT_EQ(SelectedText(), u"cd");
  editor->TagSelection(u"i", String());
  EXPECT_EQ(SelectedText(), u"cd");
}

}  // namespace ht::test

namespace ht::test {

// Applying a formatting and removing it again on the same selection gives
// the fixture back exactly: no empty wrappers, no overriding span.
TEST_F(InlineTagsTest, ApplyThenRemoveRoundTrips) {
  struct Format {
    const char16_t* Name;
    std::function<void(THtmlEditor*)> On, Off;
  };
  auto flag = [](void (THtEditorTextStyle::*Set)(bool)) {
    return std::pair<std::function<void(THtmlEditor*)>, std::function<void(THtmlEditor*)>>(
        [Set](THtmlEditor* E) { (E->TextStyle.*Set)(true); }, [Set](THtmlEditor* E) { (E->TextStyle.*Set)(false); });
  };
  auto span = [](const String& Decl) {
    const String a = StyleAttributeText(Decl);
    return std::pair<std::function<void(THtmlEditor*)>, std::function<void(THtmlEditor*)>>(
        [a](THtmlEditor* E) { E->TagSelection(u"span", a); }, [a](THtmlEditor* E) { E->UntagSelection(u"span", a); });
  };
  const std::pair<const char16_t*, std::pair<std::function<void(THtmlEditor*)>, std::function<void(THtmlEditor*)>>>
      formats[] = {
          {u"bold", flag(&THtEditorTextStyle::SetBold)},
          {u"italic", flag(&THtEditorTextStyle::SetItalic)},
          {u"underline", flag(&THtEditorTextStyle::SetUnderline)},
          {u"strike-out", flag(&THtEditorTextStyle::SetStrikeOut)},
          {u"sub", flag(&THtEditorTextStyle::SetSubscript)},
          {u"sup", flag(&THtEditorTextStyle::SetSuperScript)},
          {u"colour", span(u"color: #ff0000")},
          {u"font", span(u"font-family: 'Serif Pro'")},
          {u"size", span(u"font-size:13.33px")},
      };
  const struct {
    const char16_t* Fixture;
    TextRange Sel;
  } fixtures[] = {
      {u"<p>one two three</p>", {0, 5, 0, 8}},
      {u"<p>ab cd</p><p>ef</p>", {0, 4, 1, 2}},
      {u"<p>one <a href=\"x\">two</a> three</p>", {0, 3, 2, 3}},
  };
  for (const auto& f : fixtures)
    for (const auto& [name, onOff] : formats) {
      SCOPED_TRACE(StringToUTF8(String(name) + u" on " + f.Fixture));
      LoadBody(f.Fixture);
      editor->CarettoElement(Text(f.Sel.StartText), f.Sel.StartPos, true, false);
      Select(f.Sel);
      const String selected = SelectedText();
      onOff.first(editor);
      EXPECT_NE(BodyHTML(), String(f.Fixture));
      EXPECT_EQ(SelectedText(), selected);
      onOff.second(editor);
      EXPECT_EQ(BodyHTML(), String(f.Fixture));
    }
}

TEST_F(InlineTagsTest, TheSameColourTwiceNestsNoSecondSpan) {
  LoadBody(u"<p>one two three</p>");
  Select({0, 5, 0, 8});
  const String a = StyleAttributeText(u"color: #ff0000");
  editor->TagSelection(u"span", a);
  editor->TagSelection(u"span", a);
  EXPECT_EQ(BodyHTML(), u"<p>one <span style=\"color: #ff0000;\">two</span> three</p>");
}

}  // namespace ht::test

namespace ht::test {

// Wrapping a selection lays the document out a fixed number of times,
// however many texts it holds: only the split ends need a layout of their
// own.
TEST_F(InlineTagsTest, LayoutsDoNotGrowWithTheSelection) {
  int layouts[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    String body;
    for (int i = 0; i < (run == 0 ? 5 : 60); ++i) body += u"<p>alpha <i>beta</i> gamma</p>";
    LoadBody(body);
    TTextElement* last = nullptr;
    for (int i = 0; Text(i); ++i) last = Text(i);
    Select({0, 2, 0, 2});
    editor->Selection()->EndPos = 3;
    editor->Selection()->SetEndElement(last);
    const int before = Doc()->Layouts;
    editor->TagSelection(u"b", String());
    layouts[run] = Doc()->Layouts - before;
    EXPECT_EQ(ByTag(u"b", run == 0 ? 14 : 179) != nullptr, true);
  }
  EXPECT_EQ(layouts[0], layouts[1]);
}

}  // namespace ht::test
