// Undo and redo over random editing: from each starting document, seeded
// random operations in blocks of 25; undoing a block gives back the
// document before it, redoing it the document after it, and every state
// reads back unchanged. After a block, its undo and its redo the boxes are
// those of a whole layout. HT_EDIT_PROPERTY_OPS, HT_EDIT_PROPERTY_SEED and
// HT_EDIT_PROPERTY_BLOCK (1 finds the single command that is not exact)
// set a longer run; HT_EDIT_PROPERTY_FROM changes the block size later.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "framework/headless.h"
#include "base/numconv.h"
#include "support/box_dump.h"
#include "undo_sequence.h"

namespace ht::test {

namespace {

int EnvInt(const char* Name, int Default) {
  const char* v = std::getenv(Name);
  return v && *v ? std::atoi(v) : Default;
}

std::vector<std::string> Lines(const std::string& S) {
  std::vector<std::string> r;
  size_t from = 0;
  for (size_t at = S.find('\n'); at != std::string::npos; at = S.find('\n', from = at + 1))
    r.push_back(S.substr(from, at - from));
  if (from < S.size()) r.push_back(S.substr(from));
  return r;
}

// Whether two lines of a box dump say the same, their numbers within a
// hundredth of a pixel: sums of fractional line heights taken in another
// order differ in their last bits, which the dump's rounding may show.
bool SameBoxes(const std::string& A, const std::string& B) {
  size_t i = 0, j = 0;
  // The dump writes a fraction without its leading zero (".001"), which
  // must compare as a number too.
  const auto number = [](const std::string& S, size_t At) {
    const auto digit = [&](size_t I) { return I < S.size() && std::isdigit(static_cast<unsigned char>(S[I])); };
    const auto at = [&](size_t I, char C) { return I < S.size() && S[I] == C; };
    if (at(At, '-')) ++At;
    return digit(At) || (at(At, '.') && digit(At + 1));
  };
  while (i < A.size() && j < B.size()) {
    if (number(A, i) && number(B, j)) {
      char *endA = nullptr, *endB = nullptr;
      const double a = std::strtod(A.c_str() + i, &endA), b = std::strtod(B.c_str() + j, &endB);
      if (std::fabs(a - b) > 0.01) return false;
      i = static_cast<size_t>(endA - A.c_str());
      j = static_cast<size_t>(endB - B.c_str());
      continue;
    }
    if (A[i++] != B[j++]) return false;
  }
  return i == A.size() && j == B.size();
}

// How the boxes of Doc as they stand differ from those a whole layout
// gives (which Doc keeps after): the first lines that differ, or the
// page's extent; empty where they agree. A layout left for the next paint
// is done first. Where the page grew past the view or shrank into it, the
// vertical bar came or went: the page is laid out in the width the view
// leaves, which a whole layout keeps.
String LayoutDiffers(THtPanel* View, const std::function<void()>& Paint) {
  Paint();
  THtDocument* Doc = View->Doc();
  if (const float left = View->ContentLayoutWidth(); Doc->ClientWidth != RoundEven(left))
    return u"the page laid out in a width of " + IntToStr(Doc->ClientWidth) + u" in a view that leaves " +
           FloatToStr(left);
  const std::string kept = test::BoxDump(Doc, true);
  const float height = Doc->ContentHeight;
  const int documentHeight = Doc->DocumentHeight;
  Doc->RecalcIndexes();
  Doc->RecalcStyles();
  Doc->Recalc();
  const std::string whole = test::BoxDump(Doc, true);
  const std::vector<std::string> a = Lines(kept), b = Lines(whole);
  size_t i = 0;
  while (i < a.size() && i < b.size() && SameBoxes(a[i], b[i])) ++i;
  if (i == a.size() && i == b.size()) {
    if (std::fabs(height - Doc->ContentHeight) < 0.01f && documentHeight == Doc->DocumentHeight) return String();
    return u"the page's height " + FloatToStr(height) + u" (" + IntToStr(documentHeight) + u") instead of " +
           FloatToStr(Doc->ContentHeight) + u" (" + IntToStr(Doc->DocumentHeight) + u")";
  }
  std::string r;
  for (size_t j = i > 3 ? i - 3 : 0; j < i; ++j) r += "  " + a[j] + "\n";
  for (size_t j = i; j < a.size() && j < i + 4; ++j) r += "- " + a[j] + "\n";
  for (size_t j = i; j < b.size() && j < i + 4; ++j) r += "+ " + b[j] + "\n";
  return UTF8ToString(r);
}

}  // namespace

class EditPropertyTest : public UndoFixture, public ::testing::WithParamInterface<editproperty::TStartDocument> {
 protected:
  void LoadStart() { Load(String(kFlat) + GetParam().Body + u"</body></html>"); }
};

TEST_P(EditPropertyTest, UndoAndRedoOfEveryBlockAreExact) {
  const int ops = EnvInt("HT_EDIT_PROPERTY_OPS", 100);
  const uint32_t seed = static_cast<uint32_t>(EnvInt("HT_EDIT_PROPERTY_SEED", 114));
  LoadStart();
  std::mt19937 rng(seed);
  editproperty::TRun run(form.get(), editor, [&](uint32_t N) { return N ? rng() % N : 0; });
  run.LayoutDiffers = [&] { return LayoutDiffers(editor, [&] { Paint(); }); };
  const int block = EnvInt("HT_EDIT_PROPERTY_BLOCK", 25);
  // HT_EDIT_PROPERTY_FROM: blocks of 25 up to that operation, then blocks
  // of HT_EDIT_PROPERTY_BLOCK, which shrinks a failing block in place (an
  // undo and redo may leave the texts split otherwise, so the earlier
  // blocks must run as they did).
  const int from = EnvInt("HT_EDIT_PROPERTY_FROM", 0);
  for (int done = 0; done < from; done += 25)
    ASSERT_TRUE(run.Block(std::min(25, from - done))) << StringToUTF8(run.Failure());
  for (int done = from; done < ops; done += block) {
    // A long run shows how far it got.
    if (ops > 1000 && done % 500 == 0) std::fprintf(stderr, "%s: %d operations\n", GetParam().Name, done);
    ASSERT_TRUE(run.Block(block)) << GetParam().Name << ", seed " << seed << ", block from operation " << done
                               << ":\n" << StringToUTF8(run.Failure());
  }
}

// Past the history's limit, undoing every kept state lands on a document
// that existed during the run: each undo gives the body as it stood when
// its state was recorded (a command of two steps, such as typing over a
// selection, records the body between them too).
TEST_P(EditPropertyTest, OldestKeptStateIsADocumentThatExisted) {
  const uint32_t seed = static_cast<uint32_t>(EnvInt("HT_EDIT_PROPERTY_SEED", 114)) + 1;
  LoadStart();
  EditorHistoryLimit = 30;
  std::mt19937 rng(seed);
  editproperty::TRun run(form.get(), editor, [&](uint32_t N) { return N ? rng() % N : 0; });
  run.RecordSeen = true;
  run.Seen.push_back(run.Body());
  editor->fOnChange = [&](TObject*) { run.Seen.push_back(run.Body()); };
  ASSERT_TRUE(run.Block(60, false)) << GetParam().Name << ":\n" << StringToUTF8(run.Failure());
  editor->fOnChange = nullptr;
  for (int undone = 1; editor->CanUndo(); ++undone) {
    editor->Undo();
    ASSERT_NE(std::find(run.Seen.begin(), run.Seen.end(), run.Body()), run.Seen.end())
        << "undo " << undone << " gives a document never seen:\n" << StringToUTF8(run.Body()) << StringToUTF8(run.Log());
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, EditPropertyTest, ::testing::ValuesIn(editproperty::kStartDocuments),
                         [](const auto& Info) {
                           std::string n = Info.param.Name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });


// Short sequences that once left a different document after undo or redo,
// or a tree HTML cannot hold: each is undone step by step to the document
// before it and redone to the document after it.
class UndoSequenceTest : public UndoFixture {
 protected:
  void InsertRowBelowCaret() {
    auto* cell = ObjectAs<TTableCell>(editor->Current()->UpTo({u"td", u"th"}));
    ASSERT_NE(cell, nullptr);
    TTableElement* table = cell->Table();
    editor->DocChanged(table, eopOther, true);
    table->InsertRow(cell->Row + 1, u"\u00A0");
    editor->Refresh(true);
  }
  // The link button of the toolbars clicked, its dialog answered with Url.
  void AddLink(const String& Url) {
    EditContextItemsStartup();
    HeadlessPlatform().QueueInputQuery(std::vector<String>{Url, String(), String()});
    TOwned<THtEditContextPanel> panel(NewObject<THtEditContextPanel>(editor, nullptr));
    panel->Add(FindEditContextItemClass(u"THtEditContextLink"));
    panel->GetItem(0)->OnClick(nullptr, mbLeft, {});
  }
};

TEST_F(UndoSequenceTest, UndoAndRedoGiveBackEachDocument) {
  const Case cases[] = {
      {"a table in a cell, then two paragraphs pasted",
       u"<table border=\"1\"><tr><th>h1</th><th>h2</th></tr><tr><td>c1</td><td>c2</td></tr></table><p>after</p>",
       [this] {
         At(u"c1", 2);
         editor->AddTable(2, 1, u"border=\"1\"", u"&nbsp;", 0);
         PasteHtml(u"<p>para one</p><p>para two</p>");
       },
       u"<td>c1<table border=\"1\">"},
      {"a row inserted, a selection typed over, Enter",
       u"<p>Some <b>bold</b> text</p><table><tr><td>a1</td><td>a2</td></tr></table>",
       [this] {
         At(u"a1", 2);
         InsertRowBelowCaret();
         TDocSelection* sel = editor->Selection();
         At(u"bold", 3);
         sel->StartPos = 2;
         sel->SetStartElement(TextOf(u"Some "));
         sel->EndPos = 3;
         sel->SetEndElement(TextOf(u"bold"));
         for (Char c : String(u"vfnx")) Press(uint16_t(c - u'a' + u'A'), {}, String(1, c));
         Press(vkReturn, {}, u"\r");
       },
       u"<tr><td>&nbsp;</td><td>&nbsp;</td></tr>"},
      {"a table with the caret in a header cell",
       u"<table border=\"1\"><thead><tr><th>head</th></tr></thead><tr><td>c</td></tr></table>",
       [this] {
         At(u"head", 3);
         editor->AddTable(2, 1, u"border=\"1\"", u"&nbsp;", 1);
       },
       u"<th>head<table border=\"1\"><thead>"},
      {"a table with the caret in a cell's text keeps the cell",
       u"<table><tr><td>c1</td><td>c2</td></tr></table>",
       [this] {
         At(u"c1", 2);
         editor->AddTable(2, 1, u"border=\"1\"", u"&nbsp;", 0);
       },
       u"<tr><td>c1<table border=\"1\"><tbody><tr><td>&nbsp;</td><td>&nbsp;</td></tr></tbody></table></td><td>c2</td>"},
      {"a table with the caret in a list item keeps the list",
       u"<ul><li>one</li><li>two</li></ul>",
       [this] {
         At(u"one", 2);
         editor->AddTable(2, 1, u"border=\"1\"", u"&nbsp;", 0);
       },
       u"<ul><li>one<table border=\"1\">"},
      {"a table in a paragraph splits it",
       u"<p>ab<br>cd</p>",
       [this] {
         At(u"ab", 2);
         editor->AddTable(1, 1, u"border=\"1\"", u"x", 0);
       },
       u"<p>ab</p><table border=\"1\"><tbody><tr><td>x</td></tr></tbody></table><p><br/>cd</p>"},
      // The line ends in a picture with nothing visible after it: the End
      // key would add a break there, which the table's undo kept.
      {"a table after a line that ends in a picture, nothing visible after it",
       u"<div>ab <b>c<img src=\"x.png\" width=\"20\" height=\"40\"></b></div>",
       [this] {
         At(u"ab ", 2);
         editor->AddTable(1, 1, u"border=\"1\"", u"x", 0);
       },
       u"<div>ab <b>c<img height=\"40\" src=\"x.png\" width=\"20\"/></b><table border=\"1\">"},
      // A floated picture is no line element: the selection's start, past
      // its text's end, once moved on to the next line's text and stood
      // after the picture, and the deletion swept on to the end of the
      // document, beyond its undo state. The selection holds nothing to
      // delete; the character goes where the caret stands, after the
      // picture.
      {"a character typed over a floated picture selected from the end of the text before it",
       u"<div><p>ab<img align=\"left\" src=\"x.png\" width=\"20\" height=\"40\">cd</p><ol><li>x</li></ol></div>"
       u"<p>ef</p>",
       [this] {
         TTextElement* ab = TextOf(u"ab");
         TElement* picture = ab->Next();
         TDocSelection* sel = editor->Selection();
         sel->Clear();
         editor->CarettoElement(picture, 2, true, false);
         sel->StartPos = 3;
         sel->SetStartElement(ab);
         sel->EndPos = 2;
         sel->SetEndElement(picture);
         Press('X', {}, u"x");
       },
       u"<div><p>ab<img align=\"left\" height=\"40\" src=\"x.png\" width=\"20\"/>xcd</p><ol><li>x</li></ol></div>"
       u"<p>ef</p>"},
      {"Backspace after a line break that follows a cell's placeholder",
       u"<table border=\"1\"><tr><th>&nbsp;<br>yz</th></tr></table>",
       [this] {
         At(u"yz", 1);
         Press(vkBack, {}, u"\b");
       },
       u"yz</th>"},
      {"a selection across a table's rows deleted when the table holds every line",
       u"<div><span><hr></span><table border=\"1\"><thead><tr><th>Q.</th></tr></thead><tbody><tr><td>ab c</td>"
       u"<td>©<ul><li>Q.x</li><li>y</li></ul></td></tr></tbody></table></div>",
       [this] {
         At(u"Q.x", 3);
         TDocSelection* sel = editor->Selection();
         sel->StartPos = 3;
         sel->SetStartElement(TextOf(u"Q."));
         sel->EndPos = 3;
         sel->SetEndElement(TextOf(u"Q.x"));
         Press(vkBack, {}, u"\b");
       },
       u"<div><span><hr/></span></div><p>&nbsp;</p>"},
      {"the last row deleted with the caret in it, its table holding every line",
       u"<div><table border=\"1\"><tr><td>ab</td></tr></table></div>",
       [this] {
         At(u"ab", 2);
         auto* cell = ObjectAs<TTableCell>(editor->Current()->UpTo({u"td", u"th"}));
         editor->DeleteTableRow(cell->Table(), cell->Row);
       },
       u"<p>&nbsp;</p>"},
      {"Enter right after a rule split a paragraph",
       u"<p>ab<br>ab cQ.</p>",
       [this] {
         At(u"ab cQ.", 4);
         editor->AddHR();
         Press(vkReturn, {}, u"\r");
       },
       u"<hr/><p>&nbsp;</p><p>cQ.</p>"},
      {"a rule in the middle of a paragraph's text",
       u"<p>abcd</p>",
       [this] {
         At(u"abcd", 3);
         editor->AddHR();
       },
       u"<p>ab</p><hr/><p>cd</p>"},
      {"the selected word of a list item deleted, leaving only a rule and a blank",
       u"<ul><li>a</li><li><hr>&nbsp;<span>.</span></li></ul>",
       [this] {
         At(u".", 2);
         TDocSelection* sel = editor->Selection();
         sel->StartPos = 1;
         sel->SetStartElement(TextOf(u"."));
         sel->EndPos = 2;
         sel->SetEndElement(TextOf(u"."));
         Press(vkDelete, {}, String());
       },
       u"<ul><li>a</li></ul>"},
      {"Backspace at the start of a paragraph after an empty heading, a cell's placeholder before it",
       u"<table border=\"1\"><tr><td>x</td></tr><tr><td>&nbsp;</td></tr></table><blockquote><h1></h1></blockquote>"
       u"<p>&nbsp;</p>",
       [this] {
         editor->CarettoElement(Text(2), 1, true, false);
         Press(vkBack, {}, u"\b");
       },
       u"<blockquote><h1></h1></blockquote><p>&nbsp;</p>"},
      {"a character typed over a selection that holds one cell element",
       u"<div><table border=\"1\"><tr><td>ab</td><td>c</td></tr><tr><td><ol><li>&nbsp;</li></ol></td><td>d</td></tr></table>"
       u"<p><br><br></p><ol><li><br></li></ol></div><div>e</div>",
       [this] {
         At(u"ab", 1);
         TDocSelection* sel = editor->Selection();
         auto* cell = ByTag(u"td");
         sel->StartPos = 0;
         sel->SetStartElement(cell);
         sel->EndPos = 1;
         sel->SetEndElement(cell);
         Press('X', {}, u"x");
       },
       u"<td>x</td><td>c</td></tr>"},
      {"a character typed over a selection that holds one paragraph element",
       u"<div><p>ab</p><ul><li>c</li></ul></div><p>d</p>",
       [this] {
         At(u"ab", 1);
         TDocSelection* sel = editor->Selection();
         auto* para = ByTag(u"p");
         sel->StartPos = 0;
         sel->SetStartElement(para);
         sel->EndPos = 1;
         sel->SetEndElement(para);
         Press('X', {}, u"x");
       },
       u"<p>xab</p><ul><li>c</li></ul></div><p>d</p>"},
      {"Delete at a paragraph's end before inline content that holds a list and a rule",
       u"<p><b>ab</b></p><div><code><span><ul><ul><li>c</li></ul></ul></span></code><code><hr></code></div>",
       [this] {
         At(u"ab", 3);
         Press(vkDelete, {}, String());
       },
       u"<p><b>ab</b></p><div><code>"},
      {"Enter in a text straight in the body, a table after it",
       u"<ol><li>a</li></ol>&nbsp;&nbsp;<table border=\"1\"><tr><td>b</td></tr></table><p>c</p>",
       [this] {
         At(u"\u00A0\u00A0", 2);
         Press(vkReturn, {}, u"\r");
       },
       u"</ol>&nbsp;&nbsp;<p>&nbsp;</p><table border=\"1\">"},
      {"Enter in the empty last item of a list straight in a list",
       u"<ol><li>a</li><ol><li>&nbsp;</li></ol></ol><p>b</p>",
       [this] {
         At(u"\u00A0", 1);
         Press(vkReturn, {}, u"\r");
       },
       u"<ol><li>a</li></ol><p>&nbsp;</p><p>b</p>"},
      {"Enter at the end of a heading made of a list item",
       u"<ul><li>ab</li><li>c</li></ul>",
       [this] {
         At(u"ab", 3);
         editor->SetHeaderLevel(2);
         Press(vkReturn, {}, u"\r");
       },
       u"<ul><li><h2>ab</h2></li><li>&nbsp;</li><li>c</li></ul>"},
      {"Enter at the end of a heading that ends the last item, blanks after it",
       u"<ol><li>x</li><li><h3>ab</h3> </li></ol><p>z</p>",
       [this] {
         At(u"ab", 3);
         Press(vkReturn, {}, u"\r");
         Press('Q', {}, u"q");
       },
       u"<li><h3>ab</h3> </li><li>q</li></ol><p>z</p>"},
      {"Enter at the end of a heading with more of its item after it",
       u"<ul><li><h2>ab</h2>cd</li></ul>",
       [this] {
         At(u"ab", 3);
         Press(vkReturn, {}, u"\r");
       },
       u"<ul><li><h2>ab</h2><p>&nbsp;</p>cd</li></ul>"},
      {"a selection over every item of a list that holds other blocks, typed over",
       u"<p>z</p><div><ol><p>ab</p><h3>cd<i>e</i></h3><li>fg</li><li>hi</li><p>&nbsp;</p></ol><p>j</p></div>",
       [this] {
         At(u"hi", 3);
         TDocSelection* sel = editor->Selection();
         sel->StartPos = 3;
         sel->SetStartElement(TextOf(u"cd"));
         sel->EndPos = 3;
         sel->SetEndElement(TextOf(u"hi"));
         Press('X', {}, u"x");
       },
       u"<h3>cdx</h3>"},
      {"a selected line break deleted from a heading in a list, leaving the cell only blanks",
       u"<table border=\"1\"><tr><td>a</td></tr><tr><td><ol><h3>&nbsp;<br><br></h3></ol></td></tr></table><p>b</p>",
       [this] {
         editor->CarettoElement(ByTag(u"br", 1), 1, true, false);
         TDocSelection* sel = editor->Selection();
         sel->StartPos = 2;
         sel->SetStartElement(TextOf(u"\u00A0"));
         sel->EndPos = 1;
         sel->SetEndElement(ByTag(u"br", 1));
         Press(vkBack, {}, u"\b");
       },
       u"<td>"},
      {"a letter typed over the same letter selected",
       u"<p>x</p>",
       [this] {
         At(u"x", 2);
         TDocSelection* sel = editor->Selection();
         sel->StartPos = 1;
         sel->SetStartElement(TextOf(u"x"));
         sel->EndPos = 2;
         sel->SetEndElement(TextOf(u"x"));
         Press('X', {}, u"x");
       },
       u"<p>x</p>"},
      {"Ctrl+U with the caret in a word typed on after a link, an underlined paragraph after it",
       u"<p><a href=\"x\">\u2013</a></p><p><u>yz</u></p>",
       [this] {
         At(u"\u2013", 2);
         Press('V', {}, u"v");
         Press('F', {}, u"f");
         At(u"\u2013", 1);
         Press('U', {ssCtrl}, String());
       },
       u"<span style=\"text-decoration:none\">vf</span></p><p><u>yz</u></p>"},
      {"Enter at the start of a heading straight in a list nested in an item",
       u"<ul><li><ol><li>a</li><h6>&nbsp;b</h6><li>c</li></ol></li></ul>",
       [this] {
         At(u"\u00A0b", 1);
         Press(vkReturn, {}, u"\r");
       },
       u"<li>c</li></ol></li></ul>"},
      {"a list given the style it has",
       u"<ol style=\"list-style-type:upper-roman;\"><li>a</li></ol>",
       [this] {
         At(u"a", 1);
         editor->SetListStyle(u"ol", u"upper-roman");
       },
       u"<li>a</li>"},
      {"a heading given the level it has",
       u"<h2>a</h2>",
       [this] {
         At(u"a", 1);
         editor->SetHeaderLevel(2);
       },
       u"<h2>a</h2>"},
      {"a block given the direction it has",
       u"<p style=\"direction:rtl;\">a</p>",
       [this] {
         At(u"a", 1);
         editor->SetBlockDirection(false);
       },
       u">a</p>"},
      {"the row of a cell spanning every row deleted, the rows left holding no line",
       u"<table border=\"1\"><tr><td rowspan=\"3\">ab</td></tr><tr></tr><tr></tr></table>",
       [this] {
         At(u"ab", 2);
         auto* cell = ObjectAs<TTableCell>(editor->Current()->UpTo({u"td", u"th"}));
         editor->DeleteTableRow(cell->Table(), cell->Row);
       },
       u"</table><p>&nbsp;</p>"},
      {"a caller's state of an inline element, then a selection holding it deleted",
       u"<p>one <b>two</b><br>three</p><p>next</p>",
       [this] {
         At(u"two", 2);
         editor->DocChanged(TextOf(u"two")->Parent(), eopOther, true);
         Select(u"one ", 2, u"three", 3);
         Press(vkDelete, {}, String());
       },
       u"<p>oree</p>"},
      {"Delete at a paragraph's end before a space and a link holding a list, in a cell",
       u"<table border=\"1\"><tbody><tr><td><p>para one</p><p>para two</p>&nbsp;<a href=\"x\"><ul><li>x</li>"
       u"<li>y</li></ul>link</a><table border=\"1\"><tbody><tr><td>&nbsp;</td></tr></tbody></table></td></tr></tbody>"
       u"</table>",
       [this] {
         At(u"para two", 9);
         Press(vkDelete, {}, String());
       },
       u"para two"},
      {"items pasted into an item's paragraph, one holding items of its own",
       u"<ul><li><p>ab</p><p>cd</p></li></ul>",
       [this] {
         At(u"ab", 2);
         PasteHtml(u"<li><li>x</li><li>y</li></li>");
       },
       u"<li><p>a</p><ul><li>x</li><li>y</li></ul><p>b</p>"},
      {"Backspace joining a line of links to a quotation inside a link",
       u"<div><a href=\"x\"><blockquote>ab</blockquote></a>&nbsp;<a href=\"y\">cd</a><a href=\"z\"><b>ef</b></a></div>",
       [this] {
         At(u"\u00A0", 1);
         Press(vkBack, {}, u"\b");
       },
       u"<a href=\"x\"><blockquote>ab&nbsp;cd<b>ef</b></blockquote></a>"},
      {"Delete joining a paragraph of links to a quotation inside a link",
       u"<div><a href=\"x\"><blockquote>ab</blockquote></a><p><a href=\"y\">cd</a><b><a href=\"z\">ef</a></b></p></div>",
       [this] {
         At(u"ab", 3);
         Press(vkDelete, {}, String());
       },
       u"<a href=\"x\"><blockquote>abcd<b>ef</b></blockquote></a>"},
      {"Delete at the end of a link's text before a quotation in the link",
       u"<div>&nbsp;<a href=\"x\">linxk<blockquote>par one</blockquote><ol><li>para two</li></ol></a><p>z</p></div>",
       [this] {
         At(u"linxk", 6);
         Press(vkDelete, {}, String());
       },
       u"<div>&nbsp;<a href=\"x\">linxkpar one<ol><li>para two</li></ol></a><p>z</p></div>"},
      {"a link made over a selected equation that holds a link",
       u"<p>ab <math><a href=\"x\"><mi>x</mi></a><mi>y</mi></math> cd</p>",
       [this] {
         At(u"ab ", 4);
         editor->SelectWordAtCursor();
         AddLink(u"y");
       },
       u"<a href=\"y\"><math><mi>x</mi><mi>y</mi></math></a>"},
      {"a link pasted in a header cell inside a link gives way to its text: the table is not split",
       u"<div><a href=\"x\"><div><table border=\"1\"><thead><tr><th>ab</th><th>cd</th></tr></thead>"
       u"<tbody><tr><td>e</td><td>f</td></tr></tbody></table></div></a></div>",
       [this] {
         At(u"ab", 2);
         PasteHtml(u"<a href=\"y\">link</a>");
       },
       u"<thead><tr><th>alinkb</th><th>cd</th></tr></thead><tbody><tr><td>e</td><td>f</td></tr></tbody></table></div></a></div>"},
      // The caret goes to the end of the text before the selection, whose
      // space then ends the line and is kept as a no-break one.
      {"a link's text and the text after it up to a break deleted, a space before them",
       u"<p>ab <i><a href=\"x\">cd</a>ef<br>gh</i></p>",
       [this] {
         Select(u"cd", 1, u"ef", 3);
         Press(vkBack, {}, u"\b");
       },
       u"<p>ab&nbsp;<i><br/>gh</i></p>"},
      {"a selection from the end of a text with a trailing space up to a break deleted",
       u"<p>ab <i>cd<b>ef</b><br>gh</i></p>",
       [this] {
         Select(u"ab ", 4, u"ef", 3);
         Press(vkBack, {}, u"\b");
       },
       u"<p>ab&nbsp;<i><br/>gh</i></p>"},
      // A link around the whole table: the end of its last cell is no
      // link end to type past, the character stays in the cell. Over a
      // cell selection it had gone after the link, beyond the table's undo
      // state, and the cells were filled with it too.
      {"a character typed at the end of the last cell of a table inside a link",
       u"<div><a href=\"x\"><div><table border=\"1\"><tr><td>ab</td><td>cd</td></tr></table></div></a></div>",
       [this] {
         At(u"cd", 3);
         Press('X', {}, u"x");
       },
       u"<td>ab</td><td>cdx</td></tr></tbody></table></div></a></div>"},
      {"a no-break space typed over selected cells, the caret at the end of a table inside a link",
       u"<div><a href=\"x\"><div><table border=\"1\"><tr><td>ab</td><td>&nbsp;</td></tr></table></div></a></div>",
       [this] {
         At(u"\u00A0", 2);
         TDocSelection* sel = editor->Selection();
         sel->CellMode = true;
         sel->SetStartElement(ByTag(u"td", 0));
         sel->SetEndElement(ByTag(u"td", 1));
         Press(vkSpace, {ssCtrl, ssShift}, String());
       },
       u"</td></tr></tbody></table></div></a></div>"},
      // No place before the caret: the empty paragraph before it goes,
      // with the inline wrappers it stood alone in, or the item it was
      // alone in. The undo state once held only the paragraph's parent:
      // its undo put the paragraph back in place of a heading further on,
      // or lost the list.
      {"Backspace with no place before the caret, an empty paragraph alone in inline wrappers before it",
       u"<div><span><i><p style=\"line-height:150%;\"></p></i></span><h2></h2></div><h3></h3><p>Q</p>",
       [this] {
         At(u"Q", 1);
         Press(vkBack, {}, u"\b");
       },
       u"<div><h2></h2></div><h3></h3><p>Q</p>"},
      {"Backspace with no place before the caret, an empty paragraph alone in a list's item before it",
       u"<ul><li><p></p></li></ul><p>Q</p>",
       [this] {
         At(u"Q", 1);
         Press(vkBack, {}, u"\b");
       },
       u"<p>Q</p>"},
      // Pasted over the same paragraphs selected in a cell: the command
      // changed nothing and leaves nothing to undo. The paste's state was
      // its table's, which the selection's deletion before it, of the
      // cell, did not hold, so the two could not be judged together.
      {"paragraphs pasted over the same paragraphs selected in a cell",
       u"<table border=\"1\"><tr><td>x</td><td>ab<p>cd</p><p>ef</p>gh</td></tr></table>",
       [this] {
         Select(u"cd", 1, u"gh", 1);
         PasteHtml(u"<p>cd</p><p>ef</p>");
       },
       u"<td>ab<p>cd</p><p>ef</p>gh</td>"},
      // The empty paragraph before the caret goes, and the item it leaves
      // empty with it: the undo state holds the list (or, for its only
      // item, what holds the list), not the item alone.
      {"Backspace after an item of only an empty paragraph",
       u"<ol><li><p></p></li><li><p>ab</p></li></ol><p>after</p>",
       [this] {
         At(u"ab", 1);
         Press(vkBack, {}, u"\b");
       },
       u"<ol><li><p>ab</p></li></ol>"},
      {"Backspace after a list of one item of only an empty paragraph",
       u"<div><ol><li><p></p></li></ol><p>ab</p></div>",
       [this] {
         At(u"ab", 1);
         Press(vkBack, {}, u"\b");
       },
       u"<div><p>ab</p></div>"},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace ht::test
