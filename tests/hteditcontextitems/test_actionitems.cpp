// The emoji gallery, the spelling toolbar's items, the collapsed alignment
// button, print, copy and the add-image dialog, on a headless editor.
#include "live_test_util.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editor/hteditcontextitems/actionitems.h"
#include "editor/hteditcontextitems/addimageform.h"
#include "editor/hteditcontextitems/emojiitems.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htspellwin/htspellwin.h"
#include "framework/bitmap.h"
#include "framework/choicectrls.h"
#include "framework/clipboard.h"
#include "framework/headless.h"
#include "framework/resources.h"
#include "framework/spelling.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"
#include "htcanvas/attributes.h"
#include "htcanvasfmx/imagecodecs.h"
#include "htmldraw/replaced/imageelement.h"
#include "htutils/textfile.h"

namespace ht::test {
namespace {

// Drives toolbar items on a headless editor as a pointer would and checks what they leave in the
// page, the undo history, the clipboard and the global services. A test usually loads a body,
// places the caret or a selection, builds a bar and clicks elements found by id, then reads the
// document back. The caret goes in before the click because the items act at the editor's current
// position. The spelling and add-image fixtures build on this one: the first installs a global
// spell checker, the second a handler that plays the modal dialog, and both clear their hook
// before the editor is torn down.
class ActionItems : public LiveItemTest {
 protected:
  // An embedded picture's source lives in Url, a parsed one's in "src".
  static String Src(TElement* E) {
    auto* img = ObjectAs<TImageElement>(E);
    return img && !img->Url.empty() ? img->Url : E->GetAttribute(u"src");
  }
  void LoadBody(const String& Body) { Load(String(kFlat) + Body + u"</body></html>"); }
  // Walks from the document node itself and compares the tag exactly as given. The pointers belong
  // to the document, so gather them again after another load.
  std::vector<TElement*> All(const String& Tag) {
    std::vector<TElement*> r;
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (e->Tag() == Tag) r.push_back(e);
    return r;
  }
};

// --- emoji -------------------------------------------------------------------------

TEST_F(ActionItems, GalleryHoldsTheFortyTwoEmbeddedPictures) {
  MakeBar({THtEditContextSmiles::StaticClass()});
  TOwned<THtEditContextPanel> list(NewObject<THtEditContextPanel>(editor, nullptr));
  list->Add(THtEditContextSmileList::StaticClass());
  const String html = list->GetItem(0)->Render();
  std::vector<String> srcs;
  // `at` stands on the match and the value starts 5 characters later, after src=". With a match at
  // 10 and the closing quote at 35, the length is 35 - 10 - 5 = 20, that of
  // "_resource/X62976:PNG". Adding 5 steps past the match, as the next find would otherwise return
  // it again.
  for (size_t at = 0; (at = html.find(u"src=\"", at)) != String::npos; at += 5)
    srcs.push_back(html.substr(at + 5, html.find(u'"', at + 5) - at - 5));
  ASSERT_EQ(srcs.size(), 42u);
  // The two ends fit the count: 62976 + 42 - 1 = 63017. They are written as literals, so a shift
  // in the constants used by the loop below does not move them along.
  EXPECT_EQ(srcs.front(), u"_resource/X62976:PNG");
  EXPECT_EQ(srcs.back(), u"_resource/X63017:PNG");
  for (int n = kFirstEmoji; n < kFirstEmoji + kEmojiCount; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FindResource(u"X" + IntToStr(n), u"PNG", bytes));
    TBitmap bmp;
    ASSERT_TRUE(DecodeImageBytes(4, bytes.data(), bytes.size(), bmp));
    EXPECT_EQ(bmp.Width(), 64);
    EXPECT_EQ(bmp.Height(), 64);
  }
}

TEST_F(ActionItems, EmojiClickEmbedsThePictureAndTheGalleryStaysOpen) {
  LoadBody(u"<p>ab cd</p>");
  editor->CarettoElement(Text(0), 3, true, false);
  MakeBar({THtEditContextSmiles::StaticClass()});
  auto* smiles = Item<THtEditContextSmiles>();
  Click(u"smiles");
  ASSERT_TRUE(smiles->SubmenuShown());
  std::vector<uint8_t> png;
  ASSERT_TRUE(FindResource(u"X62977", u"PNG", png));
  const String expected = u"data:image/png;base64," + BytesToBase64(png);
  for (int i = 1; i <= 2; ++i) {
    // Taken inside the loop, after the submenu has opened, so the comparison covers this one
    // insertion and not the layouts caused by loading or by opening the gallery.
    const int layouts = Doc()->Layouts;
    SubClick(smiles, Choice(smiles, u"src", u"_resource/X62977:PNG"));
    ASSERT_EQ(All(u"img").size(), size_t(i));
    EXPECT_TRUE(smiles->SubmenuShown());
    // The picture stays in its line: its block alone is styled and laid
    // out again, and no style pass of the page waits.
    EXPECT_EQ(Doc()->Layouts, layouts);
    EXPECT_FALSE(Doc()->Changed);
  }
  // The source must be the resource's bytes unchanged, in base64. The sizes are looked up as
  // fragments of the style, so other declarations and their order do not matter.
  for (TElement* img : All(u"img")) {
    EXPECT_EQ(Src(img), expected);
    const String style = img->GetAttribute(u"style");
    EXPECT_NE(style.find(u"width:1em"), String::npos) << Narrow(style);
    EXPECT_NE(style.find(u"resize:none"), String::npos) << Narrow(style);
  }
  // The gallery's own resource address must not leak into the page. This searches the markup of
  // the whole document, not just the img elements.
  EXPECT_EQ(Doc()->OuterHTML().find(u"_resource"), String::npos);
  // A click beside the pictures inserts nothing.
  SubClick(smiles, smiles->Submenu()->Document()->Body());
  EXPECT_EQ(All(u"img").size(), 2u);
}

TEST_F(ActionItems, EmojiWithoutEncodedBytesInsertsNothing) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  MakeBar({THtEditContextSmiles::StaticClass()});
  auto* smiles = Item<THtEditContextSmiles>();
  Click(u"smiles");
  auto* img = ObjectAs<TImageElement>(Choice(smiles, u"src", u"_resource/X62976:PNG"));
  ASSERT_NE(img, nullptr);
  THtImage* loaded = img->HI;
  // Here the image is present and its load state is what blocks the insertion. The second half
  // turns this round: the state is set to 2 and the image is taken away, so the missing image is
  // what blocks it.
  for (uint8_t state : {0, 1, 3}) {
    ASSERT_NE(loaded, nullptr);
    loaded->LoadState = state;
    SubClick(smiles, img);
  }
  loaded->LoadState = 2;
  img->HI = nullptr;
  SubClick(smiles, img);
  // Puts the pointer back so that the gallery's element has its image again before the bar and its
  // submenu are destroyed.
  img->HI = loaded;
  EXPECT_TRUE(All(u"img").empty());
}

TEST_F(ActionItems, EmojiButtonHidesOnImagesSelectionsAndCells) {
  LoadBody(u"<p>ab<img src=\"x.png\" width=\"8\" height=\"8\"></p><table><tr><td>1</td><td>2</td></tr></table>");
  const CHtEditContextItem cls = THtEditContextSmiles::StaticClass();
  editor->CarettoElement(Text(0), 2, true, false);
  // The plain caret is the positive case; without it the refusals below would also pass if the
  // item never applied.
  EXPECT_TRUE(cls->IsApplicable(editor, false));
  editor->Selection()->SelectAll();
  EXPECT_FALSE(cls->IsApplicable(editor, false));
  // Cleared before the image becomes current, so that the image and not the leftover selection is
  // what hides the button.
  editor->Selection()->Clear();
  editor->SetCurrent(ByTag(u"img"));
  EXPECT_FALSE(cls->IsApplicable(editor, false));
  editor->CarettoElement(TextOf(u"1"), 1, true, false);
  // Sets the flag directly instead of dragging over cells; the caret already stands in a cell's
  // text.
  editor->Selection()->CellMode = true;
  EXPECT_FALSE(cls->IsApplicable(editor, false));
}

// --- spelling ----------------------------------------------------------------------

class TFixedChecker : public IHtLiveSpellChecker {
 public:
  std::vector<String> Suggestions;
  std::vector<String> Added;
  String Bad = u"teh";
  // The comparison is exact: "teh" fails until it has been added, while "Teh" passes from the
  // start. Words other than Bad are accepted.
  bool CheckWord(const String& W, const String&) override {
    return W != Bad || std::find(Added.begin(), Added.end(), W) != Added.end();
  }
  std::vector<String> Suggest(const String&, const String&) override { return Suggestions; }
  bool Autocorrect(const String&, String&, const String&) override { return false; }
  void AddWord(const String& W) override { Added.push_back(W); }
};

class SpellItems : public ActionItems {
 protected:
  // The base comes first because it creates the editor. The checker is installed before spell
  // checking is switched on, so the editor finds it there from the start.
  void SetUp() override {
    ActionItems::SetUp();
    checker = std::make_shared<TFixedChecker>();
    HtLiveSpellChecker = checker;
    editor->SetSpellChecking(true);
  }
  // The checker is global, so it is dropped here to keep it from reaching tests that expect none.
  void TearDown() override {
    HtLiveSpellChecker.reset();
    ActionItems::TearDown();
  }
  // Loads Body, puts the caret inside Word and opens the editor's own spelling toolbar, which the
  // caller must not free. Word has to occur in Body within a single text element, since the text
  // found is used without a check.
  THtEditContextPanel* Toolbar(const String& Body, const String& Word) {
    LoadBody(Body);
    Paint();
    TTextElement* t = nullptr;
    for (int i = 0; (t = Text(i)); ++i)
      if (t->Content().find(Word) != String::npos) break;
    // find counts from 0 and the caret from 1, so + 1 would be the word's start and + 2 is one
    // character inside it. In "a teh cup" the word is found at 2 and the caret goes to 4, between
    // "t" and "e".
    editor->CarettoElement(t, int(t->Content().find(Word)) + 2, true, false);
    editor->ShowSpellToolbar(0, 0, 1.0f);
    return editor->SpellToolbar;
  }
  TElement* ById(THtEditContextPanel* P, const String& Id) { return Find(P->Document(), u"id", Id); }
  // A second reference beside the global one: a test can reset the global checker and still read
  // Added here.
  std::shared_ptr<TFixedChecker> checker;
};

TEST_F(SpellItems, SuggestionsThenTheAddItemEscapedInIdAndText) {
  checker->Suggestions = {u"the", u"tea"};
  THtEditContextPanel* p = Toolbar(u"<p>teh cup</p>", u"teh");
  // Each of the two suggestions is followed by a line break and the add item closes the list: 2 *
  // 2 + 1 = 5, with the suggestions at 0 and 2.
  ASSERT_EQ(p->Count(), 5);
  EXPECT_EQ(p->GetItem(1)->ClassName(), u"THtEditContextLineBreak");
  EXPECT_EQ(p->GetItem(3)->ClassName(), u"THtEditContextLineBreak");
  EXPECT_EQ(p->GetItem(4)->ClassName(), u"THtEditContextSpellAddItem");
  EXPECT_EQ(p->GetItem(0)->Render(),
            u"<div id=\"the\" class=\"ecbutton\" style=\"width: 150px; text-align:left\">the</div>");

  // Holds the characters that matter in markup. In the id the double quote has to be escaped too,
  // as it would end the attribute; in the text it may stay as it is.
  checker->Suggestions = {u"a&\"b<c>"};
  p = Toolbar(u"<p>teh cup</p>", u"teh");
  EXPECT_EQ(p->GetItem(0)->Render(), u"<div id=\"a&amp;&quot;b&lt;c&gt;\" class=\"ecbutton\" "
                                     u"style=\"width: 150px; text-align:left\">a&amp;\"b&lt;c&gt;</div>");
  ASSERT_NE(p->Document(), nullptr);
  // Looked up by the unescaped word: parsing the rendered toolbar must give back the very id that
  // went in.
  TElement* e = ById(p, u"a&\"b<c>");
  ASSERT_NE(e, nullptr);
  p->OnElementClick(e, mbLeft, {});
  // The suggestion lands as literal text; had it been taken as markup, <c> would be missing from
  // the inner text.
  EXPECT_EQ(Body()->InnerText(), u"a&\"b<c> cup");
  EXPECT_FALSE(p->Showing());
}

TEST_F(SpellItems, TakingASuggestionMovesToTheNextWordAndHides) {
  checker->Suggestions = {u"the"};
  THtEditContextPanel* p = Toolbar(u"<p>a teh cup</p>", u"teh");
  // Counted after the toolbar is open, so the single step expected below is the replacement alone.
  const int undos = Undos();
  p->OnElementClick(ById(p, u"the"), mbLeft, {});
  EXPECT_EQ(Body()->InnerText(), u"a the cup");
  EXPECT_EQ(editor->CurrentText()->GetWordAt(editor->Caret.CurrentChar), u"cup");
  EXPECT_FALSE(p->Showing());
  EXPECT_EQ(Undos(), undos + 1);
}

// A suggestion equal to the word no longer takes the add item's clicks.
TEST_F(SpellItems, AddItemIsReachableWhenASuggestionEqualsTheWord) {
  checker->Suggestions = {u"teh"};
  THtEditContextPanel* p = Toolbar(u"<p>teh x teh</p>", u"teh");
  THtEditContextItem* add = p->GetItem(p->Count() - 1);
  // The suggestion and the add item stand for the same word here, so equal ids would make the
  // lookup by id find the suggestion first.
  EXPECT_NE(add->Id, p->GetItem(0)->Id);
  p->OnElementClick(ById(p, add->Id), mbLeft, {});
  EXPECT_EQ(checker->Added, std::vector<String>{u"teh"});
  EXPECT_FALSE(p->Showing());
  // Painted again before the marks are read, so that the runs show the state after the word was
  // added. Both occurrences of "teh" must have lost their mark, not just the one clicked.
  Paint();
  for (TElement* e = Doc(); e; e = e->NextElement())
    if (auto* t = ObjectAs<TTextElement>(e)) {
      // The chain of runs can go on into the next element's text, so the walk stops at the first
      // run that belongs to another element.
      for (THtLineBlock* b = t->FirstRun(); b && b->E == t; b = b->Next())
        EXPECT_FALSE(b->Flags.Contains(trfSpellIncorrect)) << Narrow(b->Text());
    }
}

TEST_F(SpellItems, NoSuggestionsLeaveTheAddItemAloneAndNoCheckerAddsNothing) {
  checker->Suggestions = {};
  THtEditContextPanel* p = Toolbar(u"<p>teh</p>", u"teh");
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(p->GetItem(0)->Render(),
            u"<div id=\"+teh\" class=\"ecbutton\" style=\"width: 150px; text-align:left;\"><span "
            u"style=\"scolor:green;text-decoration:underline;text-decoration-color:green;"
            u"text-decoration-style:wavy\">teh</span></div>");
  // The checker goes away while the toolbar is still open. The click must cope with that: it adds
  // nothing but still closes the toolbar.
  HtLiveSpellChecker.reset();
  p->OnElementClick(ById(p, u"+teh"), mbLeft, {});
  EXPECT_TRUE(checker->Added.empty());
  EXPECT_FALSE(p->Showing());
}

// The spelling toolbar on Debian's en-US hunspell dictionary (skipped
// without hunspell-en-us): only the misspelled words are marked, the
// toolbar offers hunspell's suggestions, taking one corrects the word, and
// an added word is accepted in any capitalisation.
TEST_F(SpellItems, DebiansEnglishDictionary) {
  // The folder list is global, so it is swapped only while the checker is built and put back
  // before the possible skip. FindByLang therefore runs with the old list in place and depends on
  // what the checker took in when it was constructed.
  const std::vector<String> folders = SpellDictionaryFolders();
  SetSpellDictionaryFolders({u"/usr/share/hunspell", u"/usr/share/myspell/dicts"});
  auto hunspell = std::make_shared<THtWinSpellChecker>();
  SetSpellDictionaryFolders(folders);
  if (!hunspell->FindByLang(u"en-US")) GTEST_SKIP() << "hunspell-en-us is not installed";
  HtLiveSpellChecker = hunspell;
  // Joins the marked runs in document order, each ended by "|", so one comparison shows both which
  // words are marked and that no others are.
  auto marked = [this] {
    std::string r;
    for (TElement* e = Doc(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e))
        for (THtLineBlock* b = t->FirstRun(); b && b->E == t; b = b->Next())
          if (b->Flags.Contains(trfSpellIncorrect)) r += Narrow(b->Text()) + "|";
    return r;
  };
  THtEditContextPanel* p = Toolbar(u"<p>The speling of it isn\u2019t wrong, Zyxwq.</p>", u"speling");
  EXPECT_EQ(marked(), "speling|Zyxwq|");
  ASSERT_NE(ById(p, u"spelling"), nullptr);
  // Corrects the word under the caret only; "Zyxwq" in the same paragraph must stay as it was.
  p->OnElementClick(ById(p, u"spelling"), mbLeft, {});
  EXPECT_EQ(Body()->InnerText(), u"The spelling of it isn\u2019t wrong, Zyxwq.");

  p = Toolbar(u"<p>Zyxwq and zyxwq</p>", u"Zyxwq");
  THtEditContextItem* add = p->GetItem(p->Count() - 1);
  p->OnElementClick(ById(p, add->Id), mbLeft, {});
  // "Zyxwq" is the form that was added. This asks for a third capitalisation, and the empty result
  // after the repaint covers the other two in the page.
  EXPECT_TRUE(hunspell->CheckWord(u"ZYXWQ", String()));
  Paint();
  EXPECT_EQ(marked(), "");
}

TEST_F(SpellItems, NextButtonSelectsTheNextMisspelledWord) {
  LoadBody(u"<p>one teh two</p>");
  // Starts at the first character, so the item has to pass over the correct word "one" to reach
  // "teh".
  editor->CarettoElement(Text(0), 1, true, false);
  MakeBar({THtEditContextSpellNext::StaticClass()});
  Click(u"spellnext");
  EXPECT_FALSE(editor->Selection()->Empty());
  ASSERT_NE(editor->CurrentText(), nullptr);
  EXPECT_EQ(editor->CurrentText()->GetWordAt(editor->Caret.CurrentChar), u"teh");
}

// --- alignment ---------------------------------------------------------------------

TEST_F(ActionItems, AlignmentButtonOnlyInNarrowCollapsingToolbars) {
  const CHtEditContextItem cls = THtEditContextAlign::StaticClass();
  // The limit is inclusive, 1000 shown and 1001 not, and it is measured at 96 DPI: 1800 at 192 DPI
  // counts as 1800 * 96 / 192 = 900 and so is shown. At 900 the button still stays away when the
  // toolbar does not collapse.
  struct Case {
    float Width;
    int DPI;
    bool Collapse, Shown;
  } cases[] = {{1200, 96, true, false}, {900, 96, true, true},  {900, 96, false, false},
               {1000, 96, true, true},  {1001, 96, true, false}, {1800, 192, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Width);
    editor->SetBounds(0, 0, c.Width, 300);
    editor->CurrentDPI = c.DPI;
    EXPECT_EQ(cls->IsApplicable(editor, c.Collapse), c.Shown);
  }
}

TEST_F(ActionItems, AlignmentIconFollowsTheCaretAndAChoiceIsOneUndoStep) {
  // The alignment button applies up to a width of 1000 in a collapsing toolbar, so the editor is
  // narrowed first and the bar is docked, which turns AllowCollapse on.
  editor->SetBounds(0, 0, 900, 300);
  LoadBody(u"<p style=\"text-align:center\">mid</p><p style=\"text-align:justify\">full</p><p>plain</p>");
  editor->CarettoElement(TextOf(u"mid"), 2, true, false);
  MakeBar({THtEditContextAlign::StaticClass()}, true);
  auto* align = Item<THtEditContextAlign>();
  ASSERT_NE(Button(u"align"), nullptr);
  // The icon is recognised by one stroke of its path. A stroke from 3 with length 8 leaves 3 on
  // either side of a width of 14, hence centred; the justified one below runs from 0 over the full
  // 14.
  EXPECT_NE(Button(u"align")->InnerHTML().find(u"M3,6 h8"), String::npos) << Narrow(Button(u"align")->InnerHTML());
  EXPECT_NE(AlignIcon(thRight).find(u"stroke=windowtext "), String::npos);
  editor->CarettoElement(TextOf(u"full"), 2, true, false);
  // The caret has moved to the justified paragraph, and the items are told to follow it. The
  // button is then looked up afresh instead of reusing an element from before the update.
  bar->UpdateItemsState();
  EXPECT_EQ(align->FLastAlign, thJustify);
  const String icon = Button(u"align")->InnerHTML();
  EXPECT_NE(icon.find(u"M0,6 h14"), String::npos) << Narrow(icon);

  const String before = BodyHTML();
  const int undos = Undos();
  Click(u"align");
  ASSERT_TRUE(align->SubmenuShown());
  SubClick(align, Choice(align, u"id", u"right"));
  EXPECT_FALSE(align->SubmenuShown());
  // The choice must leave history recording switched on, or later edits could not be undone.
  EXPECT_FALSE(editor->DisableHistory());
  // Index 1 is the second paragraph, the one holding the caret.
  EXPECT_NE(ByTag(u"p", 1)->GetAttribute(u"style").find(u"right"), String::npos) << Narrow(BodyHTML());
  EXPECT_EQ(Undos(), undos + 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

// --- print and copy ----------------------------------------------------------------

class TRecordingPreview : public IHtPreview {
 public:
  // The document is kept as a bare pointer, just for comparing identity with the editor's own
  // document.
  struct TCall {
    TObject* Document;
    String Styles, Caption;
    int Width, Height;
  };
  std::vector<TCall> Calls;
  bool Raise = false;
  std::function<void()> During;
  // The call is recorded before anything else happens, so one that raises still counts. During
  // runs while the preview is, to the item, still showing, which lets a test click again from
  // inside.
  void Show(TObject* D, const String& S, const String& C, int W, int H) override {
    Calls.push_back({D, S, C, W, H});
    if (During) During();
    if (Raise) throw Exception(u"no preview");
  }
  void Show(const String&, const String&, const String&, int, int) override {}
};

TEST_F(ActionItems, PrintShowsThePreviewOnlyWhileTheServiceIsSet) {
  LoadBody(u"<p>ab</p>");
  const CHtEditContextItem cls = THtEditContextPrint::StaticClass();
  // Cleared first, so the refusal below does not depend on what an earlier test left in the global
  // service.
  HtPreview.reset();
  EXPECT_FALSE(cls->IsApplicable(editor, true));
  auto preview = std::make_shared<TRecordingPreview>();
  HtPreview = preview;
  EXPECT_TRUE(cls->IsApplicable(editor, true));
  MakeBar({cls});
  // A second click while the preview shows opens no second one.
  preview->During = [this] { Click(u"print"); };
  Click(u"print");
  ASSERT_EQ(preview->Calls.size(), 1u);
  EXPECT_EQ(preview->Calls[0].Document, editor->Doc());
  EXPECT_EQ(preview->Calls[0].Styles, u"");
  EXPECT_EQ(preview->Calls[0].Caption, u"Preview");
  EXPECT_EQ(preview->Calls[0].Width, 1200);
  EXPECT_EQ(preview->Calls[0].Height, 800);
  preview->During = nullptr;
  preview->Raise = true;
  const String before = BodyHTML();
  // The exception must come out through the click, and the item's guard against a second preview
  // must be lifted on the way, or the next click would do nothing.
  EXPECT_THROW(Click(u"print"), Exception);
  preview->Raise = false;
  Click(u"print");
  // One call from the first click, with the nested one refused, one that raised and one after it:
  // 3.
  EXPECT_EQ(preview->Calls.size(), 3u) << "usable again after the preview raised";
  EXPECT_EQ(BodyHTML(), before);
  HtPreview.reset();
}

TEST_F(ActionItems, CopyPutsTheSelectionAsHtmlAndText) {
  LoadBody(u"<p>ab<b>cd</b></p>");
  editor->SelectAll();
  MakeBar({THtEditContextCopy::StaticClass()});
  // Emptied first, so the formats found afterwards can only come from the click.
  SetClipboard(nullptr);
  Click(u"copy");
  auto content = HeadlessClipboard()->Content();
  // Checked before the lookup by [], which would otherwise add an empty entry under that name.
  ASSERT_TRUE(content.count("HTML Format"));
  const std::string html(content["HTML Format"].begin(), content["HTML Format"].end());
  EXPECT_NE(html.find("<b>cd</b>"), std::string::npos) << html;
  EXPECT_TRUE(content.count(CF_UNICODETEXT));
}

// --- add image ---------------------------------------------------------------------

class AddImage : public ActionItems {
 protected:
  void SetUp() override {
    ActionItems::SetUp();
    // The process id keeps test runs going on at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("addimage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(FindResource(u"X62976", u"PNG", png));
  }
  void TearDown() override {
    HP().OnModal = nullptr;
    std::filesystem::remove_all(dir);
    ActionItems::TearDown();
  }
  // The stream is a temporary that ends with its statement, so the file is written out and closed
  // before its path is returned.
  String File(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    std::ofstream(dir / Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    return UTF8ToString((dir / Name).string());
  }
  // Runs the item with the dialog played by Play (OK unless it sets
  // another result); answers the dialog's state as it was shown.
  void Run(std::function<void(TAddImageForm&)> Play, bool Ok = true) {
    // Called while the item's click waits in the modal dialog. The shown values are read before
    // Play touches the controls, so they are what the item filled in. The result is set after
    // Play, so Ok alone decides between OK and Cancel.
    HP().OnModal = [this, Play, Ok](TCustomForm& F) {
      auto* f = ObjectAs<TAddImageForm>(&F);
      ASSERT_NE(f, nullptr);
      shownFile = f->FileNameEdit->Enabled();
      shownUrl = f->UrlEdit->Text();
      shownEmbed = f->EmbedBox->IsChecked();
      shownLeft = f->AlignLeft->IsChecked();
      shownRight = f->AlignRight->IsChecked();
      shownWidth = f->WidthEdit->Text();
      shownItems.clear();
      for (int i = 0; i < f->ElementCombo->Count(); ++i) shownItems.push_back(f->ElementCombo->Item(i).Text);
      caption = f->Caption();
      if (Play) Play(*f);
      F.SetModalResult(Ok ? mrOk : mrCancel);
    };
    // The dialog is a component of the form while it lives, so an equal count afterwards shows it
    // was freed, both on a normal return and when the click raises.
    const int components = form->ComponentCount();
    bar.reset(NewObject<THtEditContextPanel>(editor, nullptr));
    bar->Add(THtEditContextAddImage::StaticClass());
    try {
      // Calls the item directly without an element, so the panel needs neither showing nor a
      // lookup by id.
      Item<THtEditContextAddImage>()->OnClick(nullptr, mbLeft, {});
    } catch (...) {
      EXPECT_EQ(form->ComponentCount(), components) << "the dialog is freed";
      throw;
    }
    EXPECT_EQ(form->ComponentCount(), components) << "the dialog is freed";
  }
  std::filesystem::path dir;
  std::vector<uint8_t> png;
  bool shownFile = false, shownEmbed = false, shownLeft = false, shownRight = false;
  String shownUrl, shownWidth, caption;
  std::vector<String> shownItems;
};

TEST_F(AddImage, InsertedSourcesFromFileNamesAndUrls) {
  struct Case {
    String File;
    String Url;
    const char16_t* Src;
  } cases[] = {{u"C:\\pics\\a.png", u"", u"file://C:/pics/a.png"},
               {u"/home/u/a.png", u"", u"file:///home/u/a.png"},
               {u"FILE:///x/b.png", u"", u"FILE:///x/b.png"},
               {u"", u"www.a.test/p.png", u"http://www.a.test/p.png"},
               {u"", u"HTTPS://a.test/p.png", u"HTTPS://a.test/p.png"},
               {u"", u"Http://a.test/p.png", u"Http://a.test/p.png"},
               // No written form holds these: they become what reading the page back gives.
               {String(u"/x/a\0b\xD800.png", 11), u"", u"file:///x/a\uFFFDb\uFFFD.png"},
               {u"", String(u"a.test/\xDC00\0", 9), u"http://a.test/\uFFFD\uFFFD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Src));
    LoadBody(u"<p>ab</p>");
    editor->CarettoElement(Text(0), 2, true, false);
    Run([&](TAddImageForm& F) {
      F.FileNameEdit->SetText(c.File);
      F.UrlEdit->SetText(c.Url);
      F.AlignRight->SetIsChecked(true);
      F.WidthEdit->SetValue(40);
    });
    ASSERT_EQ(All(u"img").size(), 1u);
    TElement* img = ByTag(u"img");
    EXPECT_EQ(Src(img), c.Src);
    EXPECT_EQ(img->GetAttribute(u"align"), u"right");
    EXPECT_EQ(img->GetAttribute(u"width"), u"40");
    // The height was left untouched in the dialog, so no attribute may be written for it.
    EXPECT_FALSE(img->HasAttribute(u"height"));
  }
  EXPECT_EQ(caption, u"Add Image");
}

// An embedded file is labelled by what it holds.
TEST_F(AddImage, EmbeddedFilesCarryTheirOwnType) {
  // The type comes from the leading bytes, not from the file name: "b.png" holds a GIF and is
  // labelled image/gif. Bytes that match no known format fall back to image/PNG, whose capitals
  // tell the fallback apart from a PNG that was recognised.
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
  struct Case {
    std::string Name;
    std::vector<uint8_t> Bytes;
    const char16_t* Prefix;
  } cases[] = {{"a.png", png, u"data:image/png;base64,"},
               {"b.png", gif, u"data:image/gif;base64,"},
               {"c.jpg", jpeg, u"data:image/jpeg;base64,"},
               {"d.dat", {1, 2, 3, 4, 5, 6, 7}, u"data:image/PNG;base64,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadBody(u"<p>ab</p>");
    editor->CarettoElement(Text(0), 2, true, false);
    const String file = File(c.Name, c.Bytes);
    Run([&](TAddImageForm& F) {
      F.FileNameEdit->SetText(file);
      F.EmbedBox->SetIsChecked(true);
    });
    ASSERT_NE(ByTag(u"img"), nullptr);
    EXPECT_EQ(Src(ByTag(u"img")), c.Prefix + BytesToBase64(c.Bytes));
  }
}

TEST_F(AddImage, BackgroundOfTheChosenParent) {
  LoadBody(u"<div id=\"outer\"><p>ab</p></div>");
  editor->CarettoElement(Text(0), 2, true, false);
  const String file = File("John's photo.png", png);
  Run([&](TAddImageForm& F) {
    F.FileNameEdit->SetText(file);
    // The list of parents shows only while the background choice is on, so it is switched on, off
    // and on again before a parent is picked.
    F.AlignBackground->SetIsChecked(true);
    EXPECT_TRUE(F.ElementCombo->Visible());
    F.AlignInline->SetIsChecked(true);
    EXPECT_FALSE(F.ElementCombo->Visible());
    F.AlignBackground->SetIsChecked(true);
    // The parents are listed from the innermost outwards, p, div, body, so 1 is the div.
    F.ElementCombo->SetItemIndex(1);
  });
  EXPECT_EQ(shownItems, (std::vector<String>{u"p", u"div", u"body"}));
  TElement* div = ByTag(u"div");
  const String style = div->GetAttribute(u"style");
  EXPECT_NE(style.find(u"background-image"), String::npos) << Narrow(style);
  // An apostrophe could end a quoted address inside the style, so it is written as %27; the space
  // stays.
  EXPECT_NE(style.find(u"John%27s photo.png"), String::npos) << Narrow(style);
  EXPECT_FALSE(ByTag(u"p")->HasAttribute(u"style"));
  EXPECT_TRUE(All(u"img").empty());
  // The declaration survives a save and a reload as one property.
  const String html = BodyHTML();
  Load(String(kFlat) + html + u"</body></html>");
  EXPECT_EQ(BodyHTML(), html);

  LoadBody(u"<div><p>ab</p></div>");
  editor->CarettoElement(Text(0), 2, true, false);
  Run([&](TAddImageForm& F) {
    F.FileNameEdit->SetText(file);
    F.EmbedBox->SetIsChecked(true);
    F.AlignBackground->SetIsChecked(true);
    F.ElementCombo->SetItemIndex(1);
  });
  // An embedded background goes into the background attribute, unlike the linked file above, which
  // became a style declaration.
  EXPECT_EQ(ByTag(u"div")->GetAttribute(u"background"), u"data:image/png;base64," + BytesToBase64(png));
}

TEST_F(AddImage, EditingAnImage) {
  LoadBody(u"<p>ab<img src=\"data:image/png;base64,AAAA\" style=\"float:left\" width=\"20\" height=\"10\"></p>");
  editor->SetCurrent(ByTag(u"img"));
  Run([](TAddImageForm& F) {
    F.FileNameEdit->SetText(u"/other.png");
    F.UrlEdit->SetText(u"http://other");
    F.AlignRight->SetIsChecked(true);
    F.WidthEdit->SetValue(30);
    F.HeightEdit->SetValue(12);
  });
  // For an existing embedded picture the dialog opens with the file name disabled and the embed
  // box ticked; the left alignment is read from the float style and the width from its attribute.
  EXPECT_FALSE(shownFile);
  EXPECT_TRUE(shownEmbed);
  EXPECT_TRUE(shownLeft);
  EXPECT_EQ(shownWidth, u"20");
  TElement* img = ByTag(u"img");
  // Play typed another file and address, yet the embedded source must stay. The alignment is
  // written as an attribute and the new size as style declarations.
  EXPECT_EQ(Src(img), u"data:image/png;base64,AAAA");
  EXPECT_EQ(img->GetAttribute(u"align"), u"right");
  const String style = img->GetAttribute(u"style");
  EXPECT_NE(style.find(u"width:30px"), String::npos) << Narrow(style);
  EXPECT_NE(style.find(u"height:12px"), String::npos) << Narrow(style);

  LoadBody(u"<p>ab<img src=\"pic.png\" style=\"float:right\"></p>");
  editor->SetCurrent(ByTag(u"img"));
  Run([](TAddImageForm& F) {
    F.UrlEdit->SetText(u"new.png");
    F.AlignInline->SetIsChecked(true);
  });
  // A linked picture differs from the embedded one: its address is offered for editing and the new
  // one is taken over as typed, with no scheme added.
  EXPECT_EQ(shownUrl, u"pic.png");
  EXPECT_TRUE(shownRight);
  EXPECT_EQ(Src(ByTag(u"img")), u"new.png");
  EXPECT_EQ(ByTag(u"img")->GetAttribute(u"align"), u"");
}

TEST_F(AddImage, CancelAndUnreadableFilesChangeNothing) {
  LoadBody(u"<p>ab</p>");
  editor->CarettoElement(Text(0), 2, true, false);
  const String before = BodyHTML();
  Run([](TAddImageForm& F) { F.UrlEdit->SetText(u"a.test/x.png"); }, false);
  EXPECT_EQ(BodyHTML(), before);
  // Run once as an inline picture and once as a background, since both have to read the file
  // before they change the page. The missing file raises through the dialog's caller and the body
  // stays as it was.
  for (bool background : {false, true}) {
    SCOPED_TRACE(background);
    EXPECT_THROW(Run([&](TAddImageForm& F) {
                   F.FileNameEdit->SetText(UTF8ToString((dir / "missing.png").string()));
                   F.EmbedBox->SetIsChecked(true);
                   F.AlignBackground->SetIsChecked(background);
                 }),
                 Exception);
    EXPECT_EQ(BodyHTML(), before);
  }
  // With no current element the click must return before any dialog opens; if one did open, Play
  // would record the failure.
  editor->SetCurrent(nullptr);
  Run([](TAddImageForm&) { ADD_FAILURE() << "no dialog without a caret"; });
}

}  // namespace
}  // namespace ht::test
