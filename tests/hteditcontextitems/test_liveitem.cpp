// The live item's session: a snapshot when its gallery opens, previews
// without undo steps, the document put back when the gallery closes, one
// undo step when a choice is clicked.
#include "live_test_util.h"

#include "editor/hteditcontextitems/liveitem.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "htmlcss/stylesheet.h"
#include "framework/forms.h"

namespace ht::test {
namespace {

// A gallery of three rows: two choices (one of them with an id, so a click
// on it commits) and a title. Resting on a row sets the line height of the
// selected blocks to the row's "lh".
class TSpacingChoices : public THtEditContextHTMLItem {
  HT_CLASS(TSpacingChoices, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override {
    return u"<div id=\"row\" lh=\"2\">two</div><div lh=\"3\">three</div><div class=\"title\">spacing</div>";
  }
};
HT_IMPLEMENT_CLASS(TSpacingChoices, THtEditContextLiveItemClassOf<TSpacingChoices>, THtEditContextHTMLItem)

class TSpacingButton : public THtEditContextLiveItem {
  HT_CLASS(TSpacingButton, THtEditContextHTMLItemClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override {
    Id = u"spacing";
    FSubmenuClass = TSpacingChoices::StaticClass();
    return u"<div id=\"spacing\" class=\"ecbutton down\">S</div>";
  }
  void OnSubmenuElementEnter(TElement* Sender) override {
    if (!PreviewAllowed() || !Sender->HasAttribute(u"lh")) return;
    FDocumentChanged = true;
    Editor()->SetLineHeight(Sender->GetAttribute(u"lh"));
  }
};
HT_IMPLEMENT_CLASS(TSpacingButton, THtEditContextLiveItemClassOf<TSpacingButton>, THtEditContextLiveItem)

class LiveItem : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    Load(String(kFlat) + u"<p>one two</p><p>three four</p><p>five</p></body></html>");
    editor->CarettoElement(TextOf(u"three four"), 2, true, false);
    MakeBar({TSpacingButton::StaticClass()});
    item = Item<TSpacingButton>();
  }
  void Open() { Click(u"spacing"); }
  TElement* Row(const String& Lh) { return Choice(item, u"lh", Lh); }
  bool InPreview() { return editor->DisableHistory() && Doc()->HideSelection; }
  TSpacingButton* item = nullptr;
};

// Closing without a click, by the button or by the toolbar hiding, puts
// the paragraph back and leaves the undo stack as it was.
TEST_F(LiveItem, ClosingRestoresWithoutAnUndoStep) {
  const String before = BodyHTML();
  for (bool byToolbar : {false, true}) {
    SCOPED_TRACE(byToolbar ? "toolbar hidden" : "button clicked again");
    if (!bar->Showing()) bar->Show(10, 10);
    const int undos = Undos();
    Open();
    ASSERT_TRUE(item->SubmenuShown());
    EXPECT_TRUE(InPreview());
    ASSERT_NE(item->LastState(), nullptr);
    Hover(item, Row(u"3"));
    EXPECT_EQ(ByTag(u"p", 1)->OuterHTML(), u"<p style=\"line-height:3;\">three four</p>");
    EXPECT_EQ(Undos(), undos) << "a preview records no step";
    if (byToolbar)
      bar->Hide();
    else
      Click(u"spacing");
    EXPECT_FALSE(item->SubmenuShown());
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_EQ(Undos(), undos);
    EXPECT_FALSE(editor->DisableHistory());
    EXPECT_FALSE(Doc()->HideSelection);
    EXPECT_EQ(item->LastState(), nullptr);
    // The caret is back where it was.
    EXPECT_EQ(editor->Current(), TextOf(u"three four"));
    EXPECT_EQ(editor->Caret.CurrentChar, 2);
  }
}

// The gallery's window closing by itself (not through the item) ends the
// preview too, so no preview outlives its gallery.
TEST_F(LiveItem, WindowClosingByItselfEndsThePreview) {
  const String before = BodyHTML();
  Open();
  Hover(item, Row(u"3"));
  ASSERT_NE(item->Submenu()->Window(), nullptr);
  item->Submenu()->Window()->Form()->Hide();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_FALSE(InPreview());
  EXPECT_EQ(item->LastState(), nullptr);
  EXPECT_EQ(Undos(), 0);
}

// Opened at a screen point (the floating panels' way), the gallery runs
// the same session; a second call closes it and puts the document back.
TEST_F(LiveItem, OpenedAtAPoint) {
  const String before = BodyHTML();
  item->ShowSubmenuAt(TPoint{40, 60}, TSpacingChoices::StaticClass(), 300);
  ASSERT_TRUE(item->SubmenuShown());
  EXPECT_TRUE(InPreview());
  Hover(item, Row(u"3"));
  EXPECT_NE(BodyHTML(), before);
  item->ShowSubmenuAt(TPoint{40, 60}, TSpacingChoices::StaticClass(), 300);
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_FALSE(InPreview());
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(Undos(), 0);
}

// A click on a choice with an id keeps the preview as one undo step; the
// redo stack goes, since it describes the document before this change.
TEST_F(LiveItem, ClickOnAChoiceCommitsOneStep) {
  const String before = BodyHTML();
  Open();
  Hover(item, Row(u"3"));
  Hover(item, Row(u"2"));
  editor->RedoHistory->Push(NewObject<THtEditorState>(editor, ByTag(u"p", 2)));
  SubClick(item, Row(u"2"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_FALSE(InPreview());
  EXPECT_EQ(item->LastState(), nullptr);
  EXPECT_EQ(ByTag(u"p", 1)->OuterHTML(), u"<p style=\"line-height:2;\">three four</p>");
  EXPECT_EQ(Undos(), 1);
  EXPECT_EQ(Redos(), 0);
  EXPECT_TRUE(editor->Modified());
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before) << "one undo goes back past every choice tried";
  EXPECT_EQ(Undos(), 0);
}

// Rows without an id do not commit: the gallery stays open with its
// preview. A choice tapped without resting on it first is applied and
// committed; a gallery opened and closed untouched is never restored.
TEST_F(LiveItem, WhichClicksCommit) {
  Open();
  Hover(item, Row(u"3"));
  SubClick(item, Row(u"3"));
  SubClick(item, Find(item->Submenu()->Document(), u"class", u"title"));
  EXPECT_TRUE(item->SubmenuShown());
  EXPECT_TRUE(InPreview());
  EXPECT_EQ(Undos(), 0);
  Click(u"spacing");

  Open();
  SubClick(item, Row(u"2"));
  EXPECT_EQ(ByTag(u"p", 1)->OuterHTML(), u"<p style=\"line-height:2;\">three four</p>");
  EXPECT_EQ(Undos(), 1);

  // The same element objects before and after: nothing was written back.
  TElement* p = ByTag(u"p", 1);
  TElement* t = TextOf(u"three four");
  Open();
  Click(u"spacing");
  EXPECT_EQ(ByTag(u"p", 1), p);
  EXPECT_EQ(TextOf(u"three four"), t);
  EXPECT_EQ(Undos(), 1);
}

// Typing while the gallery shows records nothing; afterwards the editor
// records again.
TEST_F(LiveItem, TypingDuringAPreviewRecordsNoStep) {
  Open();
  editor->AddChar(u'x');
  editor->AddChar(u'y');
  EXPECT_EQ(Undos(), 0);
  EXPECT_EQ(TextOf(u"txyhree four"), editor->Current());
  Click(u"spacing");
  EXPECT_FALSE(editor->DisableHistory());
  EXPECT_FALSE(Doc()->HideSelection);
  editor->AddChar(u'z');
  EXPECT_EQ(Undos(), 1);
}

// What the snapshot covers, by its element counted from the body.
TEST_F(LiveItem, SnapshotCoversTheSelectionOrTheCaretBlock) {
  Load(String(kFlat) + u"<p>one two</p><div><p>three</p><p>four</p></div><p>five</p></body></html>");
  struct Case {
    const char* name;
    std::function<void()> place;
    int tagIndex;
  } cases[] = {
      {"caret in a paragraph", [&] { editor->CarettoElement(TextOf(u"five"), 2, true, false); }, 5},
      {"selection inside the div", [&] { Select(1, 2, 2, 3); }, 2},
      {"selection across the body", [&] { Select(0, 2, 3, 3); }, 0},
      {"caret outside the selection",
       [&] {
         Select(1, 2, 2, 3);
         editor->SetCurrent(TextOf(u"five"));
       },
       5},
      // The whole document, head included (no tag index).
      {"no caret element", [&] { editor->SetCurrent(nullptr); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->Selection()->Clear();
    c.place();
    Open();
    ASSERT_NE(item->LastState(), nullptr);
    EXPECT_EQ(item->LastState()->TagIndex, c.tagIndex);
    Click(u"spacing");
  }
}

// Freeing the item while its gallery shows drops the snapshot without
// restoring: the previewed change stays, and the editor records again.
TEST_F(LiveItem, FreedWhileOpenDropsTheSnapshot) {
  Open();
  Hover(item, Row(u"3"));
  bar.reset();
  EXPECT_EQ(ByTag(u"p", 1)->OuterHTML(), u"<p style=\"line-height:3;\">three four</p>");
  EXPECT_FALSE(editor->DisableHistory());
  EXPECT_EQ(Undos(), 0);
}

// A document the editor replaced while the gallery showed is neither
// restored into nor committed to; nothing of the old tree is read.
TEST_F(LiveItem, ReplacedDocumentIsLeftAlone) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "close");
    Load(String(kFlat) + u"<p>one two</p><p>three four</p></body></html>");
    editor->CarettoElement(TextOf(u"three four"), 2, true, false);
    Open();
    Hover(item, Row(u"3"));
    Load(String(kFlat) + u"<p>new</p></body></html>");
    const String fresh = BodyHTML();
    if (commit)
      SubClick(item, Row(u"2"));
    else
      Click(u"spacing");
    EXPECT_EQ(BodyHTML(), fresh);
    EXPECT_EQ(Undos(), 0);
    EXPECT_FALSE(editor->DisableHistory());
    EXPECT_EQ(item->LastState(), nullptr);
  }
}

// Galleries of an editor that cannot be previewed on open and close
// cleanly and change nothing.
TEST_F(LiveItem, NothingToPreviewOn) {
  TOwned<TElement> detached;
  struct Case {
    const char* name;
    std::function<void()> setUp;
  } cases[] = {
      {"read-only", [&] { editor->SetReadOnly(true); }},
      {"caret on a text in no tree",
       [&] {
         detached.reset(Doc()->CreateTextNode(u"zz"));
         editor->fCurrent = detached.get();
         editor->Caret.CurrentChar = 2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->SetReadOnly(false);
    editor->CarettoElement(TextOf(u"three four"), 2, true, false);
    c.setUp();
    const String before = BodyHTML();
    Open();
    Hover(item, Row(u"3"));
    SubClick(item, Row(u"2"));
    EXPECT_EQ(BodyHTML(), before);
    EXPECT_EQ(Undos(), 0);
    EXPECT_FALSE(InPreview());
    EXPECT_FALSE(item->SubmenuShown());
    EXPECT_EQ(detached ? detached->Parent() : nullptr, nullptr);
  }
  editor->fCurrent = nullptr;
}

// Without a document the gallery opens and closes with nothing to do.
TEST_F(LiveItem, NoDocument) {
  TOwned<THtmlEditor> bare(NewObject<THtmlEditor>(nullptr));
  TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(bare.get(), nullptr));
  p->Add(TSpacingButton::StaticClass());
  p->Show(10, 10);
  auto* b = static_cast<TSpacingButton*>(p->GetItem(0));
  p->OnElementClick(Find(p->Document(), u"id", u"spacing"), mbLeft, {});
  EXPECT_EQ(b->LastState(), nullptr);
  ASSERT_TRUE(b->SubmenuShown());
  if (b->Submenu()) {
    b->Submenu()->OnElementEnter(Find(b->Submenu()->Document(), u"lh", u"3"));
    b->Submenu()->OnElementClick(Find(b->Submenu()->Document(), u"lh", u"2"), mbLeft, {});
  }
  EXPECT_FALSE(b->SubmenuShown());
  EXPECT_FALSE(bare->DisableHistory());
  EXPECT_EQ(bare->History->Count(), 0);
}

// Toolbars whose windows leave their pages behind for the next toolbar.
class KeptToolbar : public LiveItemTest {
 protected:
  void SetUp() override {
    LiveItemTest::SetUp();
    THtFloatWindow::SetPagesKept(2);
    Load(String(kFlat) +
         u"<p><b>bold</b> <span style=\"font-size:20pt; font-family:Courier\">big</span></p>"
         u"<p style=\"line-height:250%\">wide</p></body></html>");
  }
  void TearDown() override {
    bar.reset();
    THtFloatWindow::SetPagesKept(0);
    EXPECT_EQ(THtFloatWindow::KeptPageCount(), 0);
    LiveItemTest::TearDown();
  }
  bool Active(const String& Id) { return Button(Id)->GetAttribute(u"class").find(u"active") != String::npos; }
};

// A page only its items' updates changed serves the next toolbar of the
// same items without being built again, and that toolbar's updates show
// the caret's state on it, not the last toolbar's. A page changed in any
// other way is built anew.
TEST_F(KeptToolbar, APageChangedOnlyByUpdatesServesTheNextToolbar) {
  const std::initializer_list<CHtEditContextItem> items = {
      THtEditContexBold::StaticClass(), THtEditContexAlignRight::StaticClass(),
      THtEditContextFontSize::StaticClass(), THtEditContextFont::StaticClass(),
      THtEditContextLineHeight::StaticClass(), THtEditContextTextColor::StaticClass(),
      THtEditContextListStyle::StaticClass()};
  struct Case {
    const char16_t* caret;  // nil: no caret element
    bool bold;
    const char16_t* size;
    const char16_t* spacing;
    bool changedOtherwise;  // the page changed beside the updates, before the toolbar goes
    bool builtAgain;        // the next toolbar builds its page
  } cases[] = {
      {u"bold", true, u"12", u"1.0", false, false},
      {u"big", false, u"20", u"1.0", false, false},
      {u"wide", false, u"12", u"2.5", false, false},
      {nullptr, false, u"10", u"1.0", false, false},
      {u"bold", true, u"12", u"1.0", true, false},
      {u"big", false, u"20", u"1.0", false, true},
  };
  THtDocument* page = nullptr;
  String swatchStyle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret ? Narrow(c.caret) : std::string("none"));
    if (c.caret)
      editor->CarettoElement(TextOf(c.caret), 1, true, false);
    else
      editor->SetCurrent(nullptr);
    if (bar) {
      bar.reset();
      EXPECT_EQ(THtFloatWindow::KeptPageCount(), c.builtAgain ? 0 : 1);
    }
    MakeBar(items);
    if (page) {
      EXPECT_EQ(bar->Document() == page, !c.builtAgain);
    }
    EXPECT_EQ(THtFloatWindow::KeptPageCount(), 0);
    page = bar->Document();
    EXPECT_EQ(Active(u"bold"), c.bold);
    EXPECT_FALSE(Active(u"right"));
    EXPECT_EQ(Button(u"fontsize")->InnerHTML(), c.size);
    EXPECT_NE(Button(u"lineheight")->InnerHTML().find(c.spacing), String::npos)
        << Narrow(Button(u"lineheight")->InnerHTML());
    if (c.caret) {
      EXPECT_EQ(Button(u"font")->InnerText().find(u"Courier") != String::npos, c.caret == String(u"big"));
    }
    // The colour set again on a kept page replaces the last one.
    const String swatch = Button(u"textcolor-color")->SelfStyleSheet->AsInlineString();
    if (swatchStyle.empty()) swatchStyle = swatch;
    EXPECT_EQ(swatch, swatchStyle);
    if (c.changedOtherwise) Button(u"bold")->SetAttribute(u"title", u"changed");
  }
}

// A toolbar's page written out as it shows: once by the window (built, or a
// kept one found unchanged) and once after the toolbar's first update, to
// be kept; the update takes the window's finding instead of writing the
// page a third time. Its page is still kept and served as before.
TEST_F(KeptToolbar, ShowingWritesThePageOutOnceBeforeItsFirstUpdate) {
  const std::initializer_list<CHtEditContextItem> items = {THtEditContexBold::StaticClass(),
                                                           THtEditContextFontSize::StaticClass()};
  editor->CarettoElement(TextOf(u"bold"), 1, true, false);
  THtDocument* page = nullptr;
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept page" : "built page");
    bar.reset();
    EXPECT_EQ(THtFloatWindow::KeptPageCount(), kept ? 1 : 0);
    const int64_t written = PageStatesWritten;
    MakeBar(items);
    EXPECT_EQ(PageStatesWritten - written, 2);
    EXPECT_EQ(bar->Document() == page, kept);
    EXPECT_TRUE(Active(u"bold"));
    page = bar->Document();
  }
}

}  // namespace
// The boxes that show the caret's formatting (size, family, line spacing,
// colour) change the toolbar's page only where they show something new: an
// update with the caret where it was styles nothing of the page again,
// and one after a move to other formatting shows the new values.
class ShownFormatting : public LiveItemTest {};

TEST_F(ShownFormatting, AnUpdateShowingTheSameValuesLeavesThePageAlone) {
  Load(String(kFlat) +
       u"<p>plain words</p><p style=\"line-height:180%;font-family:Other;font-size:24px;color:#123456\">"
       u"other words</p></body></html>");
  editor->CarettoElement(TextOf(u"plain words"), 2, true, false);
  MakeBar({THtEditContextFontSize::StaticClass(), THtEditContextFont::StaticClass(),
           THtEditContextLineHeight::StaticClass(), THtEditContextTextColor::StaticClass()});
  bar->UpdateItemsState();
  auto shown = [&] {
    TElement* swatch = Find(bar->Document(), u"id", u"textcolor-color");
    TElement* font = Button(u"font");
    return std::vector<String>{Trim(Button(u"fontsize")->InnerText()),
                               font && font->Count() ? Trim(font->GetChild(0)->InnerText()) : u"",
                               Trim(Button(u"lineheight")->InnerText()),
                               swatch && swatch->FStyle ? IntToStr(swatch->FStyle->BackgroundColor() & 0xFFFFFF) : u""};
  };
  const std::vector<String> plain = shown();
  const int64_t styles = TElement::StylesComputed;
  bar->UpdateItemsState();
  EXPECT_EQ(TElement::StylesComputed, styles);
  EXPECT_EQ(shown(), plain);

  editor->CarettoElement(TextOf(u"other words"), 2, true, false);
  bar->UpdateItemsState();
  const std::vector<String> other = shown();
  EXPECT_EQ(other, (std::vector<String>{u"18", u"Other", u"1.8", IntToStr(0x123456)}));
  EXPECT_NE(plain, other);
  const int64_t again = TElement::StylesComputed;
  bar->UpdateItemsState();
  EXPECT_EQ(TElement::StylesComputed, again);
  EXPECT_EQ(shown(), other);
}

}  // namespace ht::test
