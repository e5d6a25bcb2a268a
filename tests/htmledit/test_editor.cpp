// Construction, loading, options and the document set-up of the editor.
#include "editor_test_util.h"

#include "framework/components.h"
#include "framework/messages.h"

namespace ht::test {

TEST_F(EditorTest, ConstructionDefaults) {
  EXPECT_EQ(editor->DefaultParaTag(), u"p");
  EXPECT_EQ(editor->fTabSpaces, 4);
  // The integer form has six set bits, 8192 + 4096 + 512 + 256 + 4 + 1, matching the six options
  // in the set below. The Options property reads back as this same number, so renumbering the
  // options would change what a stored value means.
  EXPECT_EQ(EditorOptionsToInt(editor->Options()), 13061u);
  EXPECT_TRUE(editor->Options() == (THtEditorOptions{eoCaretVisible, eoAnimateCaret, eoAddColMarks, eoAddRowMarks,
                                                     eoSelectionToolbar, eoHighlightCurrentBlock}));
  EXPECT_EQ(editor->DefaultCursor(), crIBeam);
  EXPECT_EQ(editor->Caret.Height, 16);
  EXPECT_EQ(editor->BlockHighlightColor(), 0x508080A0u);
  EXPECT_TRUE(editor->fWantReturns);
  EXPECT_TRUE(editor->fDisableKeyboard);
  EXPECT_TRUE(editor->fEditorMode);
  EXPECT_EQ(editor->Styles()->Text(),
            u"body {margin: 8 8} td, th {resize: horizontal} img, svg {resize: both; draggable: true}\n");
  EXPECT_EQ(editor->Current(), nullptr);
  EXPECT_EQ(editor->fLastDragCursorPos.Left, -1);
  // Published, so a stored definition can set them.
  EXPECT_TRUE(SetPropertyText(editor, u"TabSpaces", u"8"));
  // The property text "8" arrives in the field as an integer, replacing the default of 4.
  EXPECT_EQ(editor->fTabSpaces, 8);
  String v;
  EXPECT_TRUE(GetPropertyText(editor, u"Options", v));
  EXPECT_EQ(v, u"13061");
}

// Rows are compared by index, so the order of the list counts as well as its content. In each row
// Key is the last character of Template, such as ")" for "(c)" and the carriage return for the
// "---" rule.
TEST_F(EditorTest, AutoreplaceTable) {
  struct Row {
    const char16_t* Template;
    const char16_t* Value;
    const char16_t* Block;
    const char16_t* Attributes;
    Char Key;
  };
  const Row rows[] = {
      {u"(c)", u"\u00A9", u"", u"", u')'},
      {u"(r)", u"\u00AE", u"", u"", u')'},
      {u"(tm)", u"\u2122", u"", u"", u')'},
      {u"... ", u"\u2026", u"", u"", u' '},
      {u"-- ", u"\u2014", u"", u"", u' '},
      {u"html ", u"HTML ", u"", u"", u' '},
      {u"* ", u" ", u"ul", u"", u' '},
      {u"1. ", u"\u00A0", u"ol", u"", u' '},
      {u"> ", u"  ", u"blockquote", u"type=\"cite\"", u' '},
      {u"---\r", u"", u"hr", u"", u'\r'},
  };
  // This must stop the test on a mismatch, because the loop below indexes the list by row number
  // and would run past the end of a shorter one.
  ASSERT_EQ(editor->AutoreplaceList.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const THtAutoreplaceItem& a = editor->AutoreplaceList[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(a.Template, rows[i].Template);
    EXPECT_EQ(a.Value, rows[i].Value);
    EXPECT_EQ(a.Block, rows[i].Block);
    EXPECT_EQ(a.Attributes, rows[i].Attributes);
    EXPECT_EQ(a.Key, rows[i].Key);
  }
  // A second registration replaces the entry in place; an empty template
  // has no key and is refused.
  EXPECT_TRUE(editor->RegisterAutoreplace(u"(c)", u"(C)"));
  EXPECT_FALSE(editor->RegisterAutoreplace(u"", u"x"));
  // One replacement and one refusal leave the count at ten, and the replaced entry keeps index 0.
  ASSERT_EQ(editor->AutoreplaceList.size(), std::size(rows));
  EXPECT_EQ(editor->AutoreplaceList[0].Value, u"(C)");
}

TEST_F(EditorTest, LoadingEmptyHtmlMakesPlaceholderParagraph) {
  struct Case {
    const char16_t* Tag;
    const char16_t* Expected;
  };
  for (const Case& c : {Case{u"p", u"<p>&nbsp;</p>"}, Case{u"div", u"<div>&nbsp;</div>"}}) {
    SCOPED_TRACE(StringToUTF8(c.Tag));
    // Each pass builds its own form and editor, so that the default tag can be set before that
    // editor has a document.
    TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
    auto* e = NewObject<THtmlEditor>(f.get());
    e->SetCanvasClass(TMeasureCanvas::StaticClass());
    e->SetBounds(0, 0, 300, 200);
    e->SetParent(f.get());
    // Between BeginLoading and EndLoading no document is built, even though the parent is already
    // set. EndLoading then builds it with the tag chosen in between.
    e->BeginLoading();
    e->SetDefaultParaTag(c.Tag);
    EXPECT_EQ(e->Doc(), nullptr);
    e->EndLoading();
    ASSERT_NE(e->Doc(), nullptr);
    EXPECT_EQ(e->HTML()->Text(), String(c.Expected) + u"\n");
    TElement* block = static_cast<TElement*>(e->Doc()->Body()->GetChild(0));
    EXPECT_EQ(block->Tag(), c.Tag);
    // The non-breaking space entity in the source becomes the single character U+00A0 in the tree.
    EXPECT_EQ(static_cast<TElement*>(block->GetChild(0))->Content(), u"\u00A0");
  }
}

TEST_F(EditorTest, AfterLoadFiresOnEveryRebuild) {
  int loads = 0;
  editor->fAfterLoad = [&](TObject*) { ++loads; };
  Load(u"<p>one</p>");
  EXPECT_EQ(loads, 1);
  // The count is taken as a base because documents made earlier are included in it. Only the
  // increase of one is checked.
  const int made = editor->DocumentsMade();
  // A style change alone rebuilds the document, so AfterLoad fires a second time without any
  // change to the HTML.
  editor->Styles()->SetText(u"p {color: red}");
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(editor->DocumentsMade(), made + 1);
  // Without a parent no document is made, and AfterLoad still fires.
  auto* orphan = NewObject<THtmlEditor>(form.get());
  int orphanLoads = 0;
  orphan->fAfterLoad = [&](TObject*) { ++orphanLoads; };
  orphan->HTML()->SetText(u"<p>x</p>");
  EXPECT_EQ(orphan->Doc(), nullptr);
  EXPECT_EQ(orphanLoads, 1);
}

TEST_F(EditorTest, DocumentSettingsAndOptions) {
  Load(u"<p>one</p>");
  // This pointer is used again after SetOptions, which works only because the options are applied
  // to the existing document. After the second Load the test calls Doc() again instead of relying
  // on it.
  THtDocument* d = Doc();
  EXPECT_TRUE(d->EnableResize);
  EXPECT_TRUE(d->DesignerGrid);
  EXPECT_TRUE(d->EnableSelection);
  EXPECT_TRUE(d->ShowPageBreaks);
  EXPECT_TRUE(d->HighlightCurrentBlock);
  EXPECT_TRUE(d->EditorMode);
  EXPECT_EQ(d->DesignerSelectionColor, 0x508080A0u);
  EXPECT_EQ(d->DefaultCursor, crIBeam);
  EXPECT_TRUE(d->Options.Contains(hoAddColMarks));
  EXPECT_TRUE(d->Options.Contains(hoAddRowMarks));

  // The set is a local copy, so the four edits reach the editor together in the one SetOptions
  // call.
  THtEditorOptions o = editor->Options();
  o.Exclude(eoHighlightCurrentBlock);
  o.Exclude(eoAddColMarks);
  o.Include(eoSelectionDisabled);
  o.Include(eoProportionalImageResize);
  editor->SetOptions(o);
  // The live document follows at once, except for the block highlight.
  EXPECT_TRUE(d->HighlightCurrentBlock);
  EXPECT_FALSE(d->Options.Contains(hoAddColMarks));
  EXPECT_TRUE(d->Options.Contains(hoAddRowMarks));
  EXPECT_FALSE(d->EnableSelection);
  EXPECT_TRUE(d->ProportionalImageResize);
  Load(u"<p>two</p>");
  // The highlight option removed above takes effect here, in the newly made document, while the
  // disabled selection carries over to it as well.
  EXPECT_FALSE(Doc()->HighlightCurrentBlock);
  EXPECT_FALSE(Doc()->EnableSelection);
}

// Only a real change of the flag fires the event. The editor starts out writable, so the four
// calls false, true, true, false give the counts 0, 1, 1, 2.
TEST_F(EditorTest, ReadOnlyChangeFiresCaretMovedOnce) {
  Load(u"<p>one</p>");
  int moves = 0;
  editor->fOnCaretMoved = [&](TObject*) { ++moves; };
  editor->SetReadOnly(false);
  EXPECT_EQ(moves, 0);
  editor->SetReadOnly(true);
  EXPECT_EQ(moves, 1);
  // Resizing and the grid follow the flag on the live document, with no reload, and both come back
  // when the flag is cleared.
  EXPECT_FALSE(Doc()->EnableResize);
  EXPECT_FALSE(Doc()->DesignerGrid);
  EXPECT_FALSE(editor->CanEdit());
  editor->SetReadOnly(true);
  EXPECT_EQ(moves, 1);
  editor->SetReadOnly(false);
  EXPECT_EQ(moves, 2);
  EXPECT_TRUE(Doc()->EnableResize);
  EXPECT_TRUE(Doc()->DesignerGrid);
}

TEST_F(EditorTest, DeletingTheCaretElementMovesTheCaret) {
  Load(String(kFlat) + u"<p id=a>aaa</p><p id=b>bbb</p><p id=c>ccc</p></body></html>");
  // The middle paragraph: the caret goes on to the next line element.
  editor->CarettoElement(TextOf(u"bbb"), 2, true, false);
  // Each element is looked up just before it is deleted and is not touched afterwards. The line
  // texts shrink from aaa, bbb, ccc to aaa, ccc and then to aaa alone.
  TElement* b = Doc()->GetElementbyId(u"b");
  b->Parent()->DeleteChild(b);
  EXPECT_EQ(editor->Current(), TextOf(u"ccc"));
  // At the end of the document it goes back to the previous one.
  editor->CarettoElement(TextOf(u"ccc"), 2, true, false);
  TElement* c = Doc()->GetElementbyId(u"c");
  c->Parent()->DeleteChild(c);
  EXPECT_EQ(editor->Current(), TextOf(u"aaa"));
  // A whole subtree freed from the end backwards leaves no stale caret.
  editor->CarettoElement(TextOf(u"aaa"), 1, true, false);
  Body()->Nodes()->Clear();
  // With the body emptied there is neither a next nor a previous line element, so the caret has
  // nowhere to go and Current is null.
  EXPECT_EQ(editor->Current(), nullptr);
}

TEST_F(EditorTest, CanEditElementAndListOrBlockParent) {
  Load(String(kFlat) +
       u"<p>a<b>bold</b></p><ul><li>item <i>x</i></li></ul><div contenteditable=false>ro</div>"
       u"<div><span>s</span></div></body></html>");
  EXPECT_TRUE(editor->CanEditElement(TextOf(u"a")));
  // The attribute sits on the enclosing div, so the text inherits the ban from its parent.
  EXPECT_FALSE(editor->CanEditElement(TextOf(u"ro")));
  // The search climbs past inline elements to the nearest block or list item: from "bold" over b
  // to p, and from "x" over i to li, without going on to ul.
  EXPECT_EQ(editor->ListOrBlockParent(TextOf(u"bold")), ByTag(u"p"));
  EXPECT_EQ(editor->ListOrBlockParent(TextOf(u"x")), ByTag(u"li"));
  // The index counts from zero, so 1 picks the second div. The first is the one that is not
  // editable.
  EXPECT_EQ(editor->ListOrBlockParent(TextOf(u"s")), ByTag(u"div", 1));
  // The root element has no list or block above it and does not count as its own answer.
  EXPECT_EQ(editor->ListOrBlockParent(ByTag(u"html")), nullptr);
}

}  // namespace ht::test

namespace ht::test {

// The keyboard subscription lives exactly as long as the editor: a freed
// editor must not be called by the next on-screen keyboard message.
TEST_F(EditorTest, KeyboardSubscriptionEndsWithTheEditor) {
  // Records each notification as one number: the bottom edge of the keyboard when it is shown, -1
  // when it is hidden.
  struct TKeyboardEditor : public THtmlEditor {
    using THtmlEditor::THtmlEditor;
    void VirtualKeyboardChanged(bool Visible, const TRect& Bounds) override {
      Calls.push_back(Visible ? Bounds.Bottom : -1);
    }
    std::vector<int> Calls;
  };
  // Other listeners, such as the fixture's own editor, may already be registered, so the checks
  // are relative to this count.
  const int before = TMessageHub::Default().ListenerCount();
  auto* e = NewObject<TKeyboardEditor>(form.get());
  EXPECT_EQ(TMessageHub::Default().ListenerCount(), before + 1);
  // The fourth value of the rectangle is its bottom, hence 700 in the recorded calls. The empty
  // rectangle of the second message is ignored because that message hides the keyboard.
  TMessageHub::Default().Send(nullptr, TScreenKeyboardMessage(true, TRectD{0, 500, 800, 700}));
  TMessageHub::Default().Send(nullptr, TScreenKeyboardMessage(false, TRectD{}));
  EXPECT_EQ(e->Calls, (std::vector<int>{700, -1}));
  FreeObject(e);
  EXPECT_EQ(TMessageHub::Default().ListenerCount(), before);
  // No expectation follows, since the freed editor's record can no longer be read. The call only
  // has to return.
  TMessageHub::Default().Send(nullptr, TScreenKeyboardMessage(true, TRectD{0, 0, 1, 1}));
}

}  // namespace ht::test
