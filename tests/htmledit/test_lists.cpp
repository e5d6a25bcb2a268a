// Lists and indentation: nesting items, quoting blocks, taking items out
// of their lists, making lists, and the typing and Backspace paths that
// reach them.
#include "editor/htmledit/editpredicates.h"
#include "format_test_util.h"

namespace ht::test {

namespace {

void Indent(THtmlEditor* E) { E->IncreaseIdent(); }
void Outdent(THtmlEditor* E) { E->DecreaseIdent(); }
void UnList(THtmlEditor* E) { E->UnListSelection(); }

std::function<void(THtmlEditor*)> List(const String& Tag) {
  return [Tag](THtmlEditor* E) { E->MakeList(Tag, nullptr); };
}

}  // namespace

class ListsTest : public FormatTest {};

TEST_F(ListsTest, Indent) {
  const FormatCase cases[] = {
      {u"the first item stays", u"<ul><li>a</li><li>b</li></ul>", {}, 0, 1, Indent,
       u"<ul><li>a</li><li>b</li></ul>", 0},
      {u"the second item nests under the first", u"<ul><li>a</li><li>b</li></ul>", {}, 1, 1, Indent,
       u"<ul><li>a<ul><li>b</li></ul></li></ul>", 1},
      {u"an item without an earlier sibling stays", u"<ul><li>a<ul><li>b</li></ul></li></ul>", {}, 1, 1, Indent,
       u"<ul><li>a<ul><li>b</li></ul></li></ul>", 0},
      {u"joins the previous item's sub-list", u"<ol><li>a<ol><li>b</li></ol></li><li>c</li></ol>", {}, 2, 1,
       Indent, u"<ol><li>a<ol><li>b</li><li>c</li></ol></li></ol>", 1},
      {u"a paragraph becomes a blockquote", u"<p>a</p><p>b</p>", {}, 1, 1, Indent,
       u"<p>a</p><blockquote style=\"margin-right:0px;\">b</blockquote>", 1},
      {u"a div is wrapped", u"<div>a</div>", {}, 0, 1, Indent,
       u"<blockquote style=\"margin-right:0px\"><div>a</div></blockquote>", 1},
      {u"two selected items nest under the first", u"<ul><li>a</li><li>b</li><li>c</li></ul>", {1, 1, 2, 2}, -1, 0,
       Indent, u"<ul><li>a<ul><li>b</li><li>c</li></ul></li></ul>", 1},
      {u"stops at the first item but keeps what moved", u"<p>x</p><ul><li>a</li></ul>", {0, 1, 1, 2}, -1, 0, Indent,
       u"<blockquote style=\"margin-right:0px;\">x</blockquote><ul><li>a</li></ul>", 1},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(ListsTest, Outdent) {
  const FormatCase cases[] = {
      {u"the middle item of a top-level list", u"<ul><li>a</li><li>b</li><li>c</li></ul>", {}, 1, 1, Outdent,
       u"<ul><li>a</li></ul><p>b</p><ul><li>c</li></ul>", 1},
      {u"the middle item of a nested list keeps the rest under it",
       u"<ul><li>a<ul><li>b</li><li>c</li><li>d</li></ul></li></ul>", {}, 2, 1, Outdent,
       u"<ul><li>a<ul><li>b</li></ul></li><li>c<ul><li>d</li></ul></li></ul>", 1},
      {u"the last item", u"<ul><li>a</li><li>b</li></ul>", {}, 1, 1, Outdent, u"<ul><li>a</li></ul><p>b</p>", 1},
      {u"the only item of a nested list", u"<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>", {}, 1, 1, Outdent,
       u"<ul><li>a</li><li>b</li><li>c</li></ul>", 1},
      {u"a quoted paragraph", u"<blockquote style=\"margin-right:0px\">b</blockquote>", {}, 0, 1, Outdent,
       u"<p>b</p>", 1},
      {u"a wrapped div", u"<blockquote style=\"margin-right:0px\"><div>a</div></blockquote>", {}, 0, 1, Outdent,
       u"<div>a</div>", 1},
      {u"an item in a cell", u"<table><tr><td><ul><li>a</li></ul></td></tr></table>", {}, 0, 1, Outdent,
       u"<table><tbody><tr><td>a</td></tr></tbody></table>", 1},
  };
  for (const FormatCase& c : cases) Run(c);
}

TEST_F(ListsTest, IndentThenOutdentGivesTheParagraphBack) {
  LoadBody(u"<p>a</p>");
  editor->CarettoElement(Text(0), 1, true, false);
  editor->IncreaseIdent();
  editor->DecreaseIdent();
  EXPECT_EQ(BodyHTML(), u"<p>a</p>");
}

TEST_F(ListsTest, UnList) {
  const FormatCase cases[] = {
      {u"every item", u"<ul><li>a</li><li>b</li><li>c</li></ul>", {0, 1, 2, 2}, -1, 0, UnList,
       u"<p>a</p><p>b</p><p>c</p>", 1},
      {u"the middle items", u"<ul><li>a</li><li>b</li><li>c</li><li>d</li></ul>", {1, 1, 2, 1}, -1, 0, UnList,
       u"<ul><li>a</li></ul><p>b</p><p>c</p><ul><li>d</li></ul>", 1},
      {u"the caret item", u"<ol><li>a</li><li>b</li></ol>", {}, 0, 1, UnList, u"<p>a</p><ol><li>b</li></ol>", 1},
      {u"outside a list nothing happens", u"<p>a</p>", {}, 0, 1, UnList, u"<p>a</p>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

// A block that changes its tag keeps only children the new tag keeps once
// the page is written and read again (Undo restores it that way): an item
// holding a list leaves its list as a "div", and a heading change that a
// paragraph or heading around or inside would split is not made.
TEST_F(ListsTest, ReshapedBlocksReadBackTheSame) {
  auto heading = [](int L) { return [L](THtmlEditor* E) { E->SetHeaderLevel(L); }; };
  const FormatCase cases[] = {
      {u"unlisting an item that holds a list", u"<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul>", {}, 1, 1,
       UnList, u"<ul><li>a</li></ul><div>b<ul><li>c</li></ul></div>", 1},
      {u"unlisting every item", u"<ol><li>a<ul><li>c</li></ul></li><li>b</li></ol>", {0, 0, 2, 1}, -1, 0, UnList,
       u"<div>a<ul><li>c</li></ul></div><p>b</p>", 1},
      {u"outdenting an item that holds a list", u"<ul><li>a</li><li>b<ol><li>c</li></ol></li></ul>", {}, 1, 1,
       Outdent, u"<ul><li>a</li></ul><div>b<ol><li>c</li></ol></div>", 1},
      {u"a heading holding a list stays", u"<h2>b<ul><li>c</li></ul></h2>", {}, 0, 1, heading(0),
       u"<h2>b<ul><li>c</li></ul></h2>", 0},
      {u"no heading in a heading", u"<h3><p>b</p></h3>", {}, 0, 1, heading(2), u"<h3><p>b</p></h3>", 0},
      {u"no heading around a heading", u"<div>a<h2>b</h2></div>", {}, 0, 1, heading(3),
       u"<div>a<h2>b</h2></div>", 0},
      // An item ends a paragraph open around it: a block holding one loose
      // is no paragraph.
      {u"no paragraph around an item", u"<div>a<li>b</li></div>", {}, 0, 1, heading(0), u"<div>a<li>b</li></div>",
       0},
      // Made an item, a block would hold the loose item: read back, the
      // two stand side by side.
      {u"no item made of a block holding an item", u"<div>a<li>b</li></div>", {}, 0, 1, List(u"ul"),
       u"<div>a<li>b</li></div>", 0},
      {u"nor of a heading holding one", u"<h5>a<li>b</li></h5>", {}, 0, 1, List(u"ol"), u"<h5>a<li>b</li></h5>", 0},
      {u"nor of a cell holding one", u"<table><tr><td>a<li>b</li></td></tr></table>", {}, 0, 1, List(u"ul"),
       u"<table><tbody><tr><td>a<li>b</li></td></tr></tbody></table>", 0},
      {u"a paragraph inside a heading becomes one", u"<h3><p>b</p></h3>", {}, 0, 1, heading(7),
       u"<h3><h7>b</h7></h3>", 1},
      // Content loose in a table: a paragraph there is read back inside a
      // new row and cell, so Undo of a later change at the table gave
      // another page.
      {u"no paragraph loose in a table", u"<table>x<div>a</div> y</table>", {}, 1, 1, heading(0),
       u"<table>x<div>a</div> y<tbody></tbody></table>", 0},
      {u"a heading loose in a table", u"<table>x<div>a</div> y</table>", {}, 1, 1, heading(2),
       u"<table>x<h2>a</h2> y<tbody></tbody></table>", 1},
      {u"an item leaving a list loose in a table", u"<table><ul><li>a</li></ul></table>", {}, 0, 1, UnList,
       u"<table><div>a</div><tbody></tbody></table>", 1},
      // An item opened inside another list closes up to that list: renamed,
      // a nested list's items would be read as items of the outer list.
      {u"a nested list holding items stays", u"<ul><li>b<ul>x<li>c</li><li>d</li></ul></li></ul>", {}, 1, 1,
       heading(-1), u"<ul><li>b<ul>x<li>c</li><li>d</li></ul></li></ul>", 0},
      {u"a list with no list around it becomes one", u"<ul>x<li>c</li></ul>", {}, 0, 1, heading(-1),
       u"<h-1>x<li>c</li></h-1>", 1},
      {u"an item's line becomes a heading in the item", u"<ul><li>a</li><li>b<ol><li>c</li></ol></li></ul>", {}, 1, 1,
       heading(7), u"<ul><li>a</li><li><h7>b</h7><ol><li>c</li></ol></li></ul>", 1},
  };
  for (const FormatCase& c : cases) {
    Run(c);
    LoadBody(c.Expected);
    EXPECT_EQ(BodyHTML(), String(c.Expected)) << StringToUTF8(c.Name);
  }
}

// An item stays an item of a list: a heading made of it goes inside it,
// and a new list made of items of another list takes them out of that
// list, split around them. A heading or list standing in place of the
// item was taken for an item by Enter and the list commands (an item in
// an item after Enter).
TEST_F(ListsTest, HeadingsAndListsMadeOfItemsKeepThemItems) {
  auto heading = [](int L) { return [L](THtmlEditor* E) { E->SetHeaderLevel(L); }; };
  const FormatCase cases[] = {
      {u"a heading of an item's line", u"<ul><li>a</li><li>b<br>c<ol><li>d</li></ol></li></ul>", {}, 1, 1,
       heading(2), u"<ul><li>a</li><li><h2>b<br/>c</h2><ol><li>d</li></ol></li></ul>", 1},
      {u"a heading of the line after an item's list", u"<ol><li>a<ul><li>b</li></ul>c</li></ol>", {}, 2, 1,
       heading(3), u"<ol><li>a<ul><li>b</li></ul><h3>c</h3></li></ol>", 1},
      {u"level 0 leaves an item as it is", u"<ol><li>a</li></ol>", {}, 0, 1, heading(0), u"<ol><li>a</li></ol>", 0},
      {u"level 0 on a heading in an item", u"<ul><li><h2>a</h2></li></ul>", {}, 0, 1, heading(0),
       u"<ul><li><p>a</p></li></ul>", 1},
      {u"items of another list leave it", u"<p>x</p><ul><li>a</li><li>b</li><li>c</li></ul>", {0, 1, 2, 2}, -1, 0,
       List(u"ol"), u"<ol><li>x</li><li>a</li><li>b</li></ol><ul><li>c</li></ul>", 1},
      {u"the last items of another list", u"<ul><li>a</li><li>b</li></ul><p>y</p>", {1, 1, 2, 2}, -1, 0,
       List(u"ol"), u"<ul><li>a</li></ul><ol><li>b</li><li>y</li></ol>", 1},
      {u"a middle item with its sub-list", u"<ol><li>a</li><li>b<ol><li>c</li></ol></li><li>d</li></ol><p>y</p>",
       {1, 1, 1, 2}, -1, 0, List(u"ul"), u"<ol><li>a</li></ol><ul><li>b<ol><li>c</li></ol></li></ul><ol><li>d</li></ol><p>y</p>", 1},
      {u"items of a list of the same tag stay", u"<p>x</p><ul><li>a</li><li>b</li></ul>", {0, 1, 2, 2}, -1, 0,
       List(u"ul"), u"<ul><li>x</li><li>a</li><li>b</li></ul>", 1},
  };
  for (const FormatCase& c : cases) {
    Run(c);
    LoadBody(c.Expected);
    EXPECT_EQ(BodyHTML(), String(c.Expected)) << StringToUTF8(c.Name);
  }
}

// Items taken out of a list that is then freed, and the text of their
// inline elements, take a box of their new place at once: the style pass
// of the command's refresh read the freed list through the old link.
TEST_F(ListsTest, ItemsLeavingAListDropTheirLinkToIt) {
  LoadBody(u"<ul><li>a <b>b</b></li><li>c</li></ul><p>x</p>");
  TElement* list = Body()->GetChild(0);
  ASSERT_EQ(list->Tag(), u"ul");
  ASSERT_EQ(Text(0)->Container, list->GetChild(0));
  ASSERT_EQ(list->GetChild(0)->Container, list);
  static_cast<THtmlNode*>(list)->MoveChildrentoParent(true);
  for (TElement* e = Body()->NextElement(); e; e = e->NextElement())
    if (e->Container && e->Container != e) {
      EXPECT_TRUE(e->HasAsParent(e->Container)) << StringToUTF8(e->Tag());
    }
  Body()->DeleteChild(list);
  Body()->GetChild(0)->SetTag(u"p");
  Body()->GetChild(1)->SetTag(u"p");
  editor->Refresh(false);
  EXPECT_EQ(BodyHTML(), u"<p>a <b>b</b></p><p>c</p><p>x</p>");
}

TEST_F(ListsTest, MakeList) {
  const FormatCase cases[] = {
      {u"two selected paragraphs make one list", u"<p>a</p><p>b</p><p>c</p>", {0, 1, 1, 2}, -1, 0, List(u"ol"),
       u"<ol><li>a</li><li>b</li></ol><p>c</p>", 1},
      {u"joins the list before", u"<ul><li>a</li></ul><p>b</p>", {}, 1, 1, List(u"ul"),
       u"<ul><li>a</li><li>b</li></ul>", 1},
      {u"joins the list after", u"<p>a</p><ul><li>b</li></ul>", {}, 0, 1, List(u"ul"),
       u"<ul><li>a</li><li>b</li></ul>", 1},
      {u"between two lists joins both", u"<ol><li>a</li></ol><p>b</p><ol><li>c</li></ol>", {}, 1, 1, List(u"ol"),
       u"<ol><li>a</li><li>b</li><li>c</li></ol>", 1},
      {u"a cell gets a list inside", u"<table><tr><td>a</td></tr></table>", {}, 0, 1, List(u"ul"),
       u"<table><tbody><tr><td><ul><li>a</li></ul></td></tr></tbody></table>", 1},
      {u"a tag other than ul and ol changes nothing", u"<p>a</p><p>b</p>", {0, 1, 1, 2}, -1, 0, List(u"dl"),
       u"<p>a</p><p>b</p>", 0},
      {u"nor on text loose in the body", u"a<p>b</p>", {}, 0, 1, List(u"div"), u"a<p>b</p>", 0},
      {u"content loose in a list stays; the joined list goes", u"<ul><li>y</li></ul><p>z</p><ul><b>x</b><li>a</li></ul>",
       {1, 1, 2, 2}, -1, 0, List(u"ul"), u"<ul><li>y</li><li>z</li><b>x</b><li>a</li></ul>", 1},
      {u"caret in content loose in a list", u"<ul><b>x</b><li>a</li></ul>", {}, 0, 1, List(u"ol"),
       u"<ul><b>x</b><li>a</li></ul>", 0},
  };
  for (const FormatCase& c : cases) Run(c);
}

// The content of a cell made a list item moves into an item that is in
// the document already: an element moved into a detached one kept no
// document, so freeing it later (Undo) told the editor nothing and the
// editor's block highlight pointed at freed memory.
TEST_F(ListsTest, ContentOfACellMadeAnItemStaysInTheDocument) {
  LoadBody(u"<table><tr><td>a<b>b<i>c</i></b></td></tr></table>");
  editor->CarettoElement(Text(0), 1, true, false);
  editor->MakeList(u"ul", nullptr);
  ASSERT_EQ(BodyHTML(), u"<table><tbody><tr><td><ul><li>a<b>b<i>c</i></b></li></ul></td></tr></tbody></table>");
  TElement* li = ByTag(u"li");
  for (TElement* e = li; e && InDocument(e, li); e = e->NextElement())
    EXPECT_EQ(e->Document, Doc()) << StringToUTF8(e->Tag());
}

TEST_F(ListsTest, TwoParagraphsOneAfterTheOtherGiveOneList) {
  LoadBody(u"<p>a</p><p>b</p>");
  const String before = BodyHTML();
  editor->CarettoElement(Text(0), 1, true, false);
  editor->SetListStyle(u"ol", String());
  editor->CarettoElement(Text(1), 1, true, false);
  editor->SetListStyle(u"ol", String());
  EXPECT_EQ(BodyHTML(), u"<ol><li>a</li><li>b</li></ol>");
  while (editor->CanUndo()) editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(ListsTest, MakeListItemOfNothingIsAnAssertionFailure) {
  LoadBody(u"<p>a</p>");
  try {
    editor->MakeListItem(nullptr, u"ul", nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().substr(0, 17), u"Assertion failure");
  }
}

TEST_F(ListsTest, AutoreplaceBlocksAndBackspace) {
  const EditCase cases[] = {
      {u"star space makes a ul item", u"<p>&nbsp;</p>", 0, 1, Keys(u"* "), u"<ul><li>&nbsp;</li></ul>", -1, nullptr,
       3},
      {u"one dot space makes an ol item", u"<p>&nbsp;</p>", 0, 1, Keys(u"1. "), u"<ol><li>&nbsp;</li></ol>", -1,
       nullptr, 3},
      {u"angle space makes a cited blockquote", u"<p>&nbsp;</p>", 0, 1, Keys(u"> "),
       u"<blockquote style=\"margin-right:0px;\" type=\"cite\">&nbsp;&nbsp;</blockquote>", -1, nullptr, 3},
      {u"Backspace at the start of the only item", u"<ul><li>ab</li></ul>", 0, 1,
       [](THtmlEditor* E) { E->DeletePreviousChar(); }, u"<p>ab</p>", 1, u"ab", 1},
      {u"Backspace at the start of a nested only item", u"<ul><li>a<ul><li>b</li></ul></li></ul>", 1, 1,
       [](THtmlEditor* E) { E->DeletePreviousChar(); }, u"<ul><li>a</li><li>b</li></ul>", 1, u"b", 1},
  };
  for (const EditCase& c : cases) EditTest::Run(c);
}

// Items straight in the body (a pasted or typed fragment without its list):
// Backspace at the start of the first has no list to take its content out
// of, and joins with what stands before like any block.
TEST_F(ListsTest, BackspaceAtTheStartOfAnItemOutsideAList) {
  auto backspace = [](THtmlEditor* E) { E->DeletePreviousChar(); };
  const EditCase cases[] = {
      {u"the first of several, nothing before", u"<li>a</li><li>b</li>", 0, 1, backspace, u"<li>a</li><li>b</li>",
       1, u"a", 0},
      {u"the only one, nothing before", u"<li>a</li>", 0, 1, backspace, u"<li>a</li>", 1, u"a", 0},
      {u"the first of several after a paragraph", u"<p>x</p><li>a</li><li>b</li>", 1, 1, backspace,
       u"<p>xa</p><li>b</li>", -1, nullptr, 1},
  };
  for (const EditCase& c : cases) EditTest::Run(c);
  // A page of bare items, without html and body tags.
  Load(u"<li>a</li><li>b</li>");
  const String before = BodyHTML();
  editor->CarettoElement(Text(0), 1, true, false);
  editor->DeletePreviousChar();
  EXPECT_EQ(BodyHTML(), before);
}

}  // namespace ht::test
