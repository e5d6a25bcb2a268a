// Track changes: typing, Delete, Backspace, deleting the selection and rows
// leave marks naming the author and the time; accepting them all, and the
// report of them. The author, the format settings and the clock are fixed.
#include "base/datetime.h"
#include "edit_test_util.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/table/tableelements.h"
#include "htmlpars/parsestats.h"
#include "table_model_check.h"

namespace ht::test {

namespace {

void Del(THtmlEditor* E) { E->DeleteChar(E->Current(), E->Caret.CurrentChar); }
void Back(THtmlEditor* E) { E->DeletePreviousChar(); }

// The title every mark of these tests carries, as the body HTML writes it.
#define TITLE u"title=\"&lt;b&gt;Ann&lt;/b&gt; 1/2/2025 10:11:12\""
#define ADDED u"<span class=\"_added\" " TITLE u">"
#define DELETED u"<span class=\"_deleted\" " TITLE u">"

// Document order and indexes agree: a selection and the deletion sweep
// order elements by their indexes.
void ExpectIndexesInOrder(THtDocument* D) {
  int64_t last = -1;
  for (TElement* e = D; e; e = e->NextElement()) {
    EXPECT_GT(e->Index, last) << StringToUTF8(e->Tag());
    last = e->Index;
  }
}

}  // namespace

class TrackChangesTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    savedSettings = FormatSettings();
    FormatSettings() = TFormatSettings();
    savedClock = THtmlEditor::SetClock([] { return EncodeDate(2025, 1, 2) + EncodeTime(10, 11, 12, 0); });
    editor->fAuthor = u"Ann";
    editor->fTrackChanges = true;
  }
  void TearDown() override {
    THtmlEditor::SetClock(savedClock);
    FormatSettings() = savedSettings;
    EditTest::TearDown();
  }
  void Select(int StartText, int StartPos, int EndText, int EndPos) {
    TDocSelection* sel = Doc()->Selection;
    sel->StartPos = StartPos;
    sel->SetStartElement(Text(StartText));
    sel->EndPos = EndPos;
    sel->SetEndElement(Text(EndText));
  }
  std::function<void(THtmlEditor*)> DeleteRange(int StartText, int StartPos, int EndText, int EndPos) {
    return [=, this](THtmlEditor* E) {
      Select(StartText, StartPos, EndText, EndPos);
      E->DeleteSelection(true, true, true);
    };
  }
  TFormatSettings savedSettings;
  THtmlEditor::TClock savedClock;
};

TEST_F(TrackChangesTest, Typing) {
  const EditCase cases[] = {
      {u"a run at the end", u"<p>abc</p>", 0, 4, Keys(u"xy"), u"<p>abc" ADDED u"xy</span></p>", 3, u"xy", 1},
      {u"before the last character", u"<p>abc</p>", 0, 3, Keys(u"x"), u"<p>ab" ADDED u"x</span>c</p>", 2, u"x", 1},
      {u"inside an added run", u"<p>a<span class=\"_added\" title=\"t\">bc</span></p>", 1, 3, Keys(u"x"),
       u"<p>a<span class=\"_added\" title=\"t\">bcx</span></p>", 4, u"bcx", 1},
      {u"at the start of a deleted run", u"<p><span class=\"_deleted\" title=\"t\">old</span></p>", 0, 1, Keys(u"n"),
       u"<p>" ADDED u"n</span><span class=\"_deleted\" title=\"t\">old</span></p>", 2, u"n", 1},
      {u"inside a deleted run", u"<p><span class=\"_deleted\" title=\"t\">old</span></p>", 0, 2, Keys(u"n"),
       u"<p><span class=\"_deleted\" title=\"t\">old</span></p>", -1, nullptr, 0},
      {u"a string inside a text", u"<p>abc</p>", 0, 2, [](THtmlEditor* E) { E->AddString(u"xy"); },
       u"<p>a" ADDED u"xy</span>bc</p>", 3, u"xy", 1},
      {u"before a text a list follows", u"<div>d<ol><li>e</li></ol></div><p>f</p>", 0, 1, Keys(u"x"),
       u"<div>" ADDED u"x</span>d<ol><li>e</li></ol></div><p>f</p>", 2, u"x", 1},
  };
  // The mark wraps the typed text in place: a later selection or sweep
  // orders the texts by their indexes, with no renumbering in between.
  for (EditCase c : cases) {
    c.Command = [this, command = c.Command](THtmlEditor* E) {
      command(E);
      ExpectIndexesInOrder(Doc());
    };
    Run(c);
  }
}

TEST_F(TrackChangesTest, DeleteAndBackspace) {
  const EditCase cases[] = {
      {u"Delete in the middle", u"<p>abc</p>", 0, 2, Del, u"<p>a" DELETED u"b</span>c</p>", 1, u"c", 1},
      {u"Delete twice", u"<p>abcd</p>", 0, 2,
       [](THtmlEditor* E) {
         Del(E);
         Del(E);
       },
       u"<p>a" DELETED u"bc</span>d</p>", 1, u"d", 2},
      {u"Delete the first character", u"<p>abc</p>", 0, 1, Del, u"<p>" DELETED u"a</span>bc</p>", 1, u"bc", 1},
      {u"Backspace in the middle", u"<p>abc</p>", 0, 3, Back, u"<p>a" DELETED u"b</span>c</p>", 2, u"a", 1},
      {u"Backspace twice", u"<p>abcd</p>", 0, 4,
       [](THtmlEditor* E) {
         Back(E);
         Back(E);
       },
       u"<p>a" DELETED u"bc</span>d</p>", 2, u"a", 2},
      {u"Delete inside a deleted run", u"<p><span class=\"_deleted\" title=\"t\">old</span>x</p>", 0, 2, Del,
       u"<p><span class=\"_deleted\" title=\"t\">old</span>x</p>", -1, nullptr, 0},
      {u"the only character of the last line", u"<p>y</p>", 0, 1, Del, u"<p>" DELETED u"y</span>&nbsp;</p>", 1,
       u"\u00A0", 1},
      {u"Delete in an added run removes", u"<p>a<span class=\"_added\" title=\"t\">bcd</span></p>", 1, 2, Del,
       u"<p>a<span class=\"_added\" title=\"t\">bd</span></p>", 2, u"bd", 1},
      // A picture stays, marked, as a character does: Delete leaves the
      // caret after the mark, Backspace before it.
      {u"Delete before a picture", u"<p>ab<img src=\"x.png\">cd</p>", 0, 3, Del,
       u"<p>ab" DELETED u"<img src=\"x.png\"/></span>cd</p>", 1, u"cd", 1},
      {u"Backspace after a picture", u"<p>ab<img src=\"x.png\">cd</p>", 1, 1, Back,
       u"<p>ab" DELETED u"<img src=\"x.png\"/></span>cd</p>", 3, u"ab", 1},
      {u"Backspace over a picture and a character", u"<p>ab<img src=\"x.png\">cd</p>", 1, 1,
       [](THtmlEditor* E) {
         Back(E);
         Back(E);
       },
       u"<p>a" DELETED u"b</span>" DELETED u"<img src=\"x.png\"/></span>cd</p>", 2, u"a", 2},
      {u"Delete before a picture ending the paragraph", u"<p>ab<img src=\"x.png\"></p><p>c</p>", 0, 3, Del,
       u"<p>ab" DELETED u"<img src=\"x.png\"/></span></p><p>c</p>", 3, u"ab", 1},
      {u"Backspace after a picture starting the paragraph", u"<p>a</p><p><img src=\"x.png\">cd</p>", 1, 1, Back,
       u"<p>a</p><p>" DELETED u"<img src=\"x.png\"/></span>cd</p>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(TrackChangesTest, DeletingTheSelection) {
  const EditCase cases[] = {
      {u"inside one text", u"<p>abcdef</p>", -1, 0, DeleteRange(0, 3, 0, 5), u"<p>ab" DELETED u"cd</span>ef</p>", 1,
       u"ef", 1},
      {u"a whole text", u"<p>a<b>bold</b>c</p>", -1, 0, DeleteRange(1, 1, 1, 5),
       u"<p>a<b>" DELETED u"bold</span></b>c</p>", -1, nullptr, 1},
      {u"across paragraphs", u"<p>abcd</p><p>mid</p><p>efgh</p>", -1, 0, DeleteRange(0, 3, 2, 3),
       u"<p>ab" DELETED u"cd</span></p>" DELETED u"<p>mid</p></span><p>" DELETED u"ef</span>gh</p>", 3, u"ab", 1},
      {u"select all", u"<p>ab</p><p>cd</p>", -1, 0,
       [](THtmlEditor* E) {
         E->SelectAll();
         E->DeleteSelection(true, true, true);
       },
       u"<div class=\"_deleted\" " TITLE u"><p>ab</p><p>cd</p></div>", -1, nullptr, 1},
      {u"typed over", u"<p>abcdef</p>", 0, 5,
       [this](THtmlEditor* E) {
         Select(0, 3, 0, 5);
         E->AddChar(u'x');
       },
       u"<p>ab" DELETED u"cd</span>" ADDED u"x</span>ef</p>", 2, u"x", 2},
      // Text typed before another: the selection from it to that text
      // runs forward, and only the two are marked.
      {u"from typed text to the next", u"<div>d<ol><li>e</li></ol></div><p>f</p>", 0, 1,
       [this](THtmlEditor* E) {
         Keys(u"\u00A0 ")(E);
         Select(0, 3, 1, 3);
         E->DeleteSelection(true, true, true);
       },
       u"<div>" ADDED u"&nbsp; </span>" DELETED u"d</span><ol><li>e</li></ol></div><p>f</p>", -1, nullptr, 2},
      // A list item between the ends carries the mark itself: inside a
      // span it would not read back.
      {u"across list items", u"<ul><li>ab</li><li>mid</li><li>cd</li></ul>", -1, 0, DeleteRange(0, 2, 2, 2),
       u"<ul><li>a" DELETED u"b</span></li><li class=\"_deleted\" " TITLE u">mid</li><li>" DELETED
       u"c</span>d</li></ul>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) Run(c);
}

TEST_F(TrackChangesTest, RowsAndCells) {
  LoadBody(u"<table><tr><td>a</td></tr><tr><td>b</td></tr></table>");
  auto* table = ObjectAs<TTableElement>(ByTag(u"table"));
  editor->DeleteTableRow(table, 0);
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr class=\"_deleted\" " TITLE u"><td>a</td></tr><tr><td>b</td></tr>"
                        u"</tbody></table>");
  EXPECT_EQ(TableModelFault(table, true), "");
  // A row already marked keeps its mark.
  editor->DeleteTableRow(table, 0);
  EXPECT_EQ(editor->History->Count(), 1);

  LoadBody(u"<table><tr><td>a<b>b</b></td><td>c</td></tr></table>");
  editor->MarkAsDeleted(ByTag(u"td"));
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td>" DELETED u"a<b>b</b></span></td><td>c</td></tr></tbody></table>");

  // Deleting some cells of a table: each keeps its place and its content,
  // marked deleted.
  LoadBody(u"<table><tr><td>a</td><td>b</td><td>c</td></tr></table>");
  TDocSelection* sel = Doc()->Selection;
  sel->CellMode = true;
  sel->SetStartElement(ByTag(u"td", 0));
  sel->SetEndElement(ByTag(u"td", 1));
  editor->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td>" DELETED u"a</span></td><td>" DELETED u"b</span></td><td>c</td></tr>"
                        u"</tbody></table>");
  ASSERT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<table><tbody><tr><td>a</td><td>b</td><td>c</td></tr></tbody></table>");
}

TEST_F(TrackChangesTest, MarkingInsideAMarkOrWithoutTracking) {
  LoadBody(u"<p><span class=\"_added\" title=\"t\">a<b>b</b></span><span class=\"_deleted\" title=\"t\">c</span></p>");
  const String before = BodyHTML();
  editor->MarkAsAdded(ByTag(u"b"));
  editor->MarkAsDeleted(TextOf(u"c"));
  EXPECT_EQ(BodyHTML(), before);
  editor->fTrackChanges = false;
  LoadBody(u"<p>x</p>");
  editor->MarkAsAdded(Text(0));
  editor->MarkAsDeleted(ByTag(u"p"));
  EXPECT_EQ(BodyHTML(), u"<p>x</p>");
  EXPECT_TRUE(THtmlEditor::IsDeleted(Text(0)) == false);
}

TEST_F(TrackChangesTest, AuthorIsData) {
  // Quotes and markup in the name stay inside the title.
  editor->fAuthor = u"x\" onmouseover=\"alert(1)";
  LoadBody(u"<p>abc</p>");
  editor->CarettoElement(Text(0), 4, true, false);
  editor->AddChar(u'd');
  TElement* span = ByTag(u"span");
  ASSERT_NE(span, nullptr);
  EXPECT_FALSE(span->HasAttribute(u"onmouseover"));
  EXPECT_EQ(span->GetAttribute(u"title"), u"<b>x\" onmouseover=\"alert(1)</b> 1/2/2025 10:11:12");
  const String html = BodyHTML();
  LoadBody(html);
  EXPECT_EQ(BodyHTML(), html);
  EXPECT_EQ(ByTag(u"span")->GetAttribute(u"title"), u"<b>x\" onmouseover=\"alert(1)</b> 1/2/2025 10:11:12");
}

TEST_F(TrackChangesTest, ApplyAllChanges) {
  LoadBody(u"<p>a" ADDED u"new</span>" DELETED u"old" ADDED u"gone</span></span></p>"
           u"<table><tr class=\"_deleted\" title=\"t\"><td>r</td></tr><tr><td>s</td></tr></table>");
  const String before = BodyHTML();
  editor->ApplyAllChanges();
  EXPECT_EQ(BodyHTML(), u"<p>a<span " TITLE u">new</span></p><table><tbody><tr><td>s</td></tr></tbody></table>");
  EXPECT_EQ(TableModelFault(ObjectAs<TTableElement>(ByTag(u"table")), true), "");
  EXPECT_TRUE(editor->Modified());
  ASSERT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);

  // Nothing to accept: no undo step.
  LoadBody(u"<p>plain</p>");
  editor->ApplyAllChanges();
  EXPECT_EQ(editor->History->Count(), 0);
  // Everything deleted: the document keeps a line to type in.
  LoadBody(u"<div class=\"_deleted\" title=\"t\"><p>all</p></div>");
  editor->ApplyAllChanges();
  EXPECT_EQ(BodyHTML(), u"<p>&nbsp;</p>");
  EXPECT_NE(editor->Current(), nullptr);
}

// The Undo of accepting puts back the blocks the marks were in: it reads
// their HTML and styles them, not the whole page (which a snapshot of the
// document read and styled again, element by element).
TEST_F(TrackChangesTest, UndoOfAcceptingPutsBackTheMarkedBlocksAlone) {
  const struct {
    const char* Name;
    const char16_t* Marked;
  } cases[] = {
      {"deleted text", u"<p>a" DELETED u"old</span> b</p>"},
      {"added text", u"<p>a" ADDED u"new</span> b</p>"},
      {"deleted row", u"<table><tbody><tr class=\"_deleted\" title=\"t\"><td>r</td></tr><tr><td>s</td></tr></tbody></table>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    String page;
    for (int i = 0; i < 40; ++i) page += i == 20 ? String(c.Marked) : u"<p>w <b>w</b> w</p>";
    LoadBody(page);
    Paint();
    const String before = BodyHTML();
    editor->ApplyAllChanges();
    ASSERT_NE(BodyHTML(), before);
    Paint();
    const int64_t chars = FragmentCharsParsed(), styles = TElement::StylesComputed;
    editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_LE(FragmentCharsParsed() - chars, static_cast<int64_t>(2 * String(c.Marked).size()));
    EXPECT_LE(TElement::StylesComputed - styles, 20);
  }
}

TEST_F(TrackChangesTest, ChangesReport) {
  LoadBody(u"<p>plain</p>");
  EXPECT_EQ(editor->ChangesReport(), u"<body></body>");
  LoadBody(u"<p>a" ADDED u"new</span></p>");
  const int pos = ByTag(u"span")->AbsoluteLinePosition();
  EXPECT_EQ(editor->ChangesReport(),
            u"<body><a href=\"#\" class=\"added\" pos=\"" + IntToStr(pos) +
                u"\"><span class=\"author\"><b>Ann</b> 1/2/2025 10:11:12</span><br>"
                u"<i class=\"fa fa-pencil-square-o\"></i> <span class=\"content\">new</span></a></body>");
}

TEST_F(TrackChangesTest, ReportEscapesAndCuts) {
  // The author and the text are data; 200 characters at most, never half
  // a surrogate pair.
  String text(199, u'x');
  text += u"\U0001F600tail";
  LoadBody(u"<p><span class=\"_deleted\" title=\"&lt;b&gt;&lt;img&gt;&lt;/b&gt; d\">a &lt; b</span>"
           u"<span class=\"_deleted\" title=\"t\">" + text + u"</span></p>");
  const String r = editor->ChangesReport();
  EXPECT_NE(r.find(u"<span class=\"author\"><b>&lt;img&gt;</b> d</span>"), String::npos);
  EXPECT_NE(r.find(u"<span class=\"content\">a &lt; b</span>"), String::npos);
  EXPECT_NE(r.find(u"<span class=\"content\">" + String(199, u'x') + u"</span>"), String::npos);
  EXPECT_NE(r.find(u"class=\"deleted\""), String::npos);
  EXPECT_NE(r.find(u"fa-scissors"), String::npos);
}

// Steps are counted, so a few thousand elements suffice: a walk over the
// paragraph per change would take about n*n/4 steps here, far above 2n.
TEST_F(TrackChangesTest, ReportIsLinear) {
  String body = u"<p>";
  for (int i = 0; i < 4000; ++i) body += i % 2 ? u"<span class=\"_added\" title=\"t\">a</span>" : u"<b>b</b>";
  LoadBody(body + u"</p>");
  int64_t elements = 0;
  for (TElement* e = Doc(); e; e = e->NextElement()) ++elements;
  THtmlEditor::ChangesReportSteps = 0;
  const String r = editor->ChangesReport();
  EXPECT_EQ(std::count(r.begin(), r.end(), u'#'), 2000);
  EXPECT_LE(THtmlEditor::ChangesReportSteps, 2 * elements);
}

}  // namespace ht::test
