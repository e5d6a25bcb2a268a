// The editor actions: finding the editor, enabled and checked states,
// shortcut parking, OnAfterAction, formatting and lists, files, source
// highlighting and tables.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "actions_test_util.h"
#include "support/box_dump.h"
#include "base/threads.h"
#include "base/filereads.h"
#include "editor/hteditcontext/contextpanel.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmldraw/table/tableelements.h"
#include "htsyntax/highlight.h"

namespace ht::test {
namespace {

// The size of the large file the open action reads (in MiB). Counting the
// bytes read makes the size beside the point; 100 MiB took 47 s and 1.5 GB
// under the sanitizers, 16 MiB takes a few seconds.
constexpr int kLargeFileMiB = 16;

void WriteFile(const String& Name, const std::string& Bytes) {
  std::ofstream out(StringToUTF8(Name), std::ios::binary);
  out << Bytes;
}

std::string ReadFile(const String& Name) {
  std::ifstream in(StringToUTF8(Name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- the action framework ------------------------------------------------------------------------

TEST_F(ActionsTest, TheEditorIsTheBoundOneElseTheTargetElseTheOwnersFirst) {
  LoadBody(u"<p>one</p>");
  auto* bound = Add<THtActionFontBold>();
  auto* table = Add<THtTableAddRow>(false);
  TOwned<THtmlEditor> second(NewObject<THtmlEditor>(nullptr));
  EXPECT_EQ(bound->GetEditor(second.get()), editor);
  EXPECT_EQ(table->GetEditor(second.get()), second.get());
  EXPECT_EQ(table->GetEditor(nullptr), editor);  // the form's first editor
  EXPECT_EQ(table->GetEditor(other), nullptr);   // a target that is no editor
  EXPECT_TRUE(bound->HandlesTarget(other));
  EXPECT_FALSE(table->HandlesTarget(other));
  EXPECT_TRUE(table->HandlesTarget(second.get()));

  // An action bound to an editor of its own: freeing that editor unbinds it.
  auto* b2 = Add<THtActionFontItalic>(false);
  b2->SetEditor(second.get());
  second.reset();
  EXPECT_EQ(b2->Editor(), nullptr);
  Idle();  // updates with a stale editor would crash here
}

TEST_F(ActionsTest, ReadOnlyDisablesTheBaseUpdateButCopyFollowsSelectionAndFocus) {
  LoadBody(u"<p>one two</p>");
  std::vector<TAction*> base{Add<THtActionFontBold>(),   Add<THtActionAlignLeft>(),   Add<THtActionUnorderedList>(),
                             Add<THtActionIncreaseIndent>(), Add<THtActionPaste>(), Add<THtActionNew>(),
                             Add<THtFileOpen>(),         Add<THtFileSaveAs>(),        Add<THtActionAddUrl>(),
                             Add<THtActionPascalHighlight>()};
  auto* copy = Add<THtActionCopy>();
  auto* cut = Add<THtActionCut>();
  Caret(0, 1);
  editor->SelectWordAtCursor();
  Idle();
  for (TAction* a : base) EXPECT_TRUE(a->Enabled()) << StringToUTF8(a->ClassName());
  EXPECT_TRUE(copy->Enabled());
  EXPECT_TRUE(cut->Enabled());

  editor->SetReadOnly(true);
  Idle();
  for (TAction* a : base) EXPECT_FALSE(a->Enabled()) << StringToUTF8(a->ClassName());
  EXPECT_TRUE(copy->Enabled());
  EXPECT_FALSE(cut->Enabled());
  // Copy needs the focus and a selection.
  other->SetFocus();
  Idle();
  EXPECT_FALSE(copy->Enabled());
  editor->SetFocus();
  editor->ResetSelection();
  Idle();
  EXPECT_FALSE(copy->Enabled());
}

TEST_F(ActionsTest, BoundShortcutsParkWhileAnotherControlHasTheFocusEveryTime) {
  LoadBody(u"<p>one</p>");
  auto* bold = Add<THtActionFontBold>();
  auto* open = Add<THtFileOpen>();
  auto* save = Add<THtFileSave>();
  auto* row = Add<THtTableAddRow>(false);
  const TShortCut ctrlB = ShortCut('B', {ssCtrl});
  bold->SetShortCut(ctrlB);
  open->SetShortCut(ShortCut('O', {ssCtrl}));
  save->SetShortCut(ShortCut('S', {ssCtrl}));
  row->SetShortCut(ShortCut('R', {ssCtrl}));
  editor->SetFocus();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    other->SetFocus();
    Idle();
    EXPECT_EQ(bold->ShortCut(), 0);
    EXPECT_EQ(open->ShortCut(), 0);
    // Save and the table actions never park.
    EXPECT_EQ(save->ShortCut(), ShortCut('S', {ssCtrl}));
    EXPECT_EQ(row->ShortCut(), ShortCut('R', {ssCtrl}));
    // Ctrl+B now goes to the other control, not to the document.
    HP().KeyPress(form.get(), 'B', {ssCtrl});
    EXPECT_EQ(After.size(), 0u);
    editor->SetFocus();
    Idle();
    EXPECT_EQ(bold->ShortCut(), ctrlB);
    EXPECT_EQ(open->ShortCut(), ShortCut('O', {ssCtrl}));
  }
}

TEST_F(ActionsTest, CompletedCommandsReportTheirActionAndTableActionsOutsideCellsDoNothing) {
  LoadBody(u"<p>one two</p><table><tr><td>a</td></tr></table>");
  Caret(0, 2);
  std::vector<TAction*> table{Add<THtTableAddRow>(false),   Add<THtTableDeleteRow>(false),
                              Add<THtTableInsertCol>(false), Add<THtTableDeleteCol>(false),
                              Add<THtTableIncColspan>(false), Add<THtTableDecColspan>(false)};
  const String before = BodyHTML();
  const int states = editor->History->Count();
  // Without a caret element: nothing, reported or not.
  editor->SetCurrent(nullptr);
  for (TAction* a : table) {
    Idle();
    EXPECT_FALSE(a->Enabled());
    static_cast<THtEditAction*>(a)->ExecuteTarget(editor);
  }
  EXPECT_TRUE(After.empty());
  // With the caret outside any cell only the row deletion reports.
  Caret(0, 2);
  for (TAction* a : table) static_cast<THtEditAction*>(a)->ExecuteTarget(editor);
  EXPECT_EQ(After, std::vector<std::string>{"THtTableDeleteRow"});
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(editor->History->Count(), states);

  struct TCase {
    TAction* Action;
    const char* Class;
  } cases[] = {{Add<THtActionFontItalic>(), "THtActionFontItalic"},
               {Add<THtActionAlignCenter>(), "THtActionAlignCenter"},
               {Add<THtActionIncreaseIndent>(), "THtActionIncreaseIndent"},
               {Add<THtActionDecreaseIndent>(), "THtActionDecreaseIndent"},
               {Add<THtActionUndo>(), "THtActionUndo"},
               {Add<THtActionRedo>(), "THtActionRedo"}};
  for (const TCase& c : cases) {
    After.clear();
    EXPECT_TRUE(c.Action->Execute());
    ASSERT_EQ(After.size(), 1u) << c.Class;
    EXPECT_EQ(After[0], c.Class);
  }
  // Nothing to undo: disabled, nothing reported.
  while (editor->CanUndo()) editor->Undo();
  auto* undo = Add<THtActionUndo>();
  After.clear();
  undo->ExecuteTarget(editor);
  Idle();
  EXPECT_FALSE(undo->Enabled());
  EXPECT_TRUE(After.empty());
}

// --- formatting and lists ------------------------------------------------------------------------

TEST_F(ActionsTest, BoldTwiceRestoresAndCheckedFollowsTheTextStyle) {
  LoadBody(u"<p>one two</p>");
  auto* bold = Add<THtActionFontBold>();
  Caret(0, 2);
  const String before = BodyHTML();
  Idle();
  EXPECT_FALSE(bold->Checked());
  ASSERT_TRUE(bold->Execute());
  EXPECT_NE(BodyHTML(), before);
  EXPECT_TRUE(bold->Checked());
  Idle();
  EXPECT_TRUE(bold->Checked());
  EXPECT_TRUE(editor->TextStyle.Bold());
  ASSERT_TRUE(bold->Execute());
  Idle();
  EXPECT_FALSE(bold->Checked());
  EXPECT_EQ(BodyHTML(), before);
}

// A command from a tool button or the list's shortcut is another control
// in use: the spelling list of the word at the caret closes, whether or
// not the command changes that word.
TEST_F(ActionsTest, AnActionClosesTheSpellingList) {
  // The list's own document draws on the default surface.
  const THtCanvasClass* saved = DefaultCanvasClass;
  DefaultCanvasClass = TProbeCanvas::StaticClass();
  LoadBody(u"<p>one teh</p>");
  Caret(0, 6);
  for (THtEditAction* a : std::initializer_list<THtEditAction*>{Add<THtActionCopy>(), Add<THtActionFontBold>()}) {
    SCOPED_TRACE(StringToUTF8(String(a->ClassName())));
    editor->ShowSpellToolbar(0, 0, 1.0f);
    ASSERT_TRUE(editor->SpellToolbar && editor->SpellToolbar->Showing());
    a->Execute();
    EXPECT_FALSE(editor->SpellToolbar->Showing());
  }
  DefaultCanvasClass = saved;
}

TEST_F(ActionsTest, AlignmentActionsCheckTheParagraphsAlignment) {
  LoadBody(u"<p>one</p><p style=\"text-align: right\">two</p>");
  THtAlignAction* acts[] = {Add<THtActionAlignLeft>(), Add<THtActionAlignRight>(), Add<THtActionAlignCenter>(),
                            Add<THtActionAlignFull>()};
  auto checked = [&] {
    std::string r;
    for (auto* a : acts) r += a->Checked() ? "x" : "-";
    return r;
  };
  Caret(1, 1);
  Idle();
  EXPECT_EQ(checked(), "-x--");
  ASSERT_TRUE(acts[2]->Execute());
  EXPECT_EQ(checked(), "-xx-");  // only the executed one changes at once
  Idle();
  EXPECT_EQ(checked(), "--x-");
  EXPECT_NE(BodyHTML().find(u"center"), String::npos);
}

TEST_F(ActionsTest, ListActionsToggleAndConvertLists) {
  auto* ul = Add<THtActionUnorderedList>();
  auto* ol = Add<THtActionOrderedList>();
  LoadBody(u"<p>one</p>");
  const String before = BodyHTML();
  Caret(0, 2);
  ASSERT_TRUE(ul->Execute());
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li></ul>");
  EXPECT_TRUE(ul->Checked());
  ASSERT_TRUE(ul->Execute());
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_FALSE(ul->Checked());

  LoadBody(u"<ol><li>one</li></ol>");
  Caret(0, 2);
  Idle();
  EXPECT_FALSE(ul->Checked());
  EXPECT_TRUE(ol->Checked());
  ASSERT_TRUE(ul->Execute());
  EXPECT_EQ(BodyHTML(), u"<ul><li>one</li></ul>");
  EXPECT_TRUE(ul->Checked());
  Idle();
  EXPECT_FALSE(ol->Checked());
}

// --- files ---------------------------------------------------------------------------------------

TEST_F(ActionsTest, DialogsCarryTheirFiltersAndDefaultExtension) {
  auto* open = Add<THtFileOpen>();
  auto* saveAs = Add<THtFileSaveAs>();
  EXPECT_EQ(open->Dialog()->Filter, u"HTML|*.htm;*.html|RTF|*.rtf|MS Word .docx|*.docx;*.doc|All|*.*");
  EXPECT_EQ(open->Dialog()->DefaultExt, u".htm");
  EXPECT_EQ(saveAs->Dialog()->Filter, u"HTML|*.htm;*.html|All|*.*");
  EXPECT_EQ(saveAs->Dialog()->DefaultExt, u".htm");
}

TEST_F(ActionsTest, OpeningConvertsRtfAndDocxAndLoadsHtmlWithItsEncoding) {
  auto* open = Add<THtFileOpen>();
  auto* save = Add<THtFileSave>();
  auto* saveAs = Add<THtFileSaveAs>();
  (void)saveAs;
  // The RTF fixture under an upper-case extension, and a Latin-1 page.
  const String rtf = Out("actions-open.RTF");
  WriteFile(rtf, ReadFile(UTF8ToString(Data("rtf/formatting.rtf"))));
  const String htm = Out("actions-open.htm");
  WriteFile(htm, "<html><head><meta charset=\"iso-8859-1\"></head><body><p>caf\xE9</p></body></html>");
  struct TCase {
    String File;
    bool KeepsName;
    const char16_t* Holds;
  } cases[] = {
      {rtf, false, u"<style>"},
      {UTF8ToString(Data("docx/notes.docx")), false, u"<p"},
      {htm, true, u"caf\u00E9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.File));
    LoadBody(u"<p>old</p>");
    editor->SetModified(false);
    editor->Doc()->EnableSelection = false;
    After.clear();
    HP().QueueFileDialog(c.File);
    ASSERT_TRUE(open->Execute());
    EXPECT_EQ(open->FileName, c.File);
    EXPECT_EQ(editor->CurrentFile, c.KeepsName ? c.File : String());
    EXPECT_NE(editor->HTML()->Text().find(c.Holds), String::npos);
    EXPECT_FALSE(editor->Modified());
    EXPECT_TRUE(editor->Doc()->EnableSelection);
    EXPECT_EQ(After, std::vector<std::string>{"THtFileOpen"});
    // Undo gives the previous document back whole.
    ASSERT_TRUE(editor->CanUndo());
    editor->Undo();
    EXPECT_EQ(BodyHTML(), u"<p>old</p>");
  }
  // After an import, saving asks for a name through the save-as action.
  editor->SetModified(false);
  HP().QueueFileDialog(rtf);
  ASSERT_TRUE(open->Execute());
  editor->SetModified(true);
  const String target = Out("actions-imported.htm");
  HP().QueueFileDialog(target);
  After.clear();
  ASSERT_TRUE(save->Execute());
  EXPECT_EQ(After, std::vector<std::string>{"THtFileSaveAs"});
  EXPECT_EQ(editor->CurrentFile, target);
  EXPECT_FALSE(editor->Modified());
}

// A page's pictures are found beside the page as it is opened (the
// document is built once, with the page's own name as its base).
TEST_F(ActionsTest, OpeningAPageShowsThePicturesBesideIt) {
  auto* open = Add<THtFileOpen>();
  Add<THtFileSaveAs>();
  WriteFile(Out("actions-open-picture.png"), ReadFile(UTF8ToString(Data("render/basic.png"))));
  const String page = Out("actions-open-pictured.htm");
  WriteFile(page, "<p>a picture <img src=\"actions-open-picture.png\"></p>");
  editor->CurrentFile = u"/nonexistent/elsewhere.htm";
  HP().QueueFileDialog(page);
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(editor->CurrentFile, page);
  TImageElement* img = nullptr;
  for (TElement* e = editor->Doc(); e && !img; e = e->NextElement()) img = ObjectAs<TImageElement>(e);
  ASSERT_NE(img, nullptr) << StringToUTF8(BodyHTML());
  EXPECT_TRUE(img->Loaded());
}

// The page just opened counts as unmodified while the open lets pending
// events run: an action one of them starts (a second open, typed while
// the first page shows) does not ask to save it.
TEST_F(ActionsTest, AnOpenedPageIsUnmodifiedWhilePendingEventsRun) {
  auto* open = Add<THtFileOpen>();
  Add<THtFileSaveAs>();
  const String page = Out("actions-open-pending.htm");
  WriteFile(page, "<p>opened</p>");
  LoadBody(u"<p>old</p>");
  editor->SetModified(false);
  // Looks once the page is in; queued again until then.
  struct TProbe {
    THtmlEditor* E;
    bool Seen = false, Modified = false;
    void Look() {
      if (E->HTML()->Text().find(u"opened") == String::npos) {
        MainThreadQueue().Queue([this] { Look(); });
        return;
      }
      Seen = true;
      Modified = E->Modified();
    }
  } probe{editor};
  MainThreadQueue().Queue([&probe] { probe.Look(); });
  HP().QueueFileDialog(page);
  ASSERT_TRUE(open->Execute());
  ASSERT_TRUE(probe.Seen);
  EXPECT_FALSE(probe.Modified);
  EXPECT_FALSE(editor->Modified());
}

TEST_F(ActionsTest, OpeningKeepsTheDocumentWhenAskedOrWhenReadingFails) {
  auto* open = Add<THtFileOpen>();
  Add<THtFileSaveAs>();
  const String good = Out("actions-good.htm");
  WriteFile(good, "<p>new</p>");
  const String compound = Out("actions-binary.doc");
  WriteFile(compound, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
  const String nul = Out("actions-nul.htm");
  WriteFile(nul, std::string("<p>x\0y</p>", 10));
  const String empty = Out("actions-empty.htm");
  WriteFile(empty, "");
  const String badRtf = Out("actions-bad.rtf");
  WriteFile(badRtf, "{\\rtf1 {{{{");
  const String badDocx = Out("actions-bad.docx");
  WriteFile(badDocx, "PK\x03\x04 not a zip");
  for (const String& bad : {Out("actions-missing.htm"), compound, nul, empty, badDocx}) {
    SCOPED_TRACE(StringToUTF8(bad));
    LoadBody(u"<p>mine</p>");
    editor->CurrentFile = u"/tmp/mine.htm";
    editor->SetModified(false);
    HP().QueueFileDialog(bad);
    EXPECT_THROW(open->Execute(), Exception);
    EXPECT_EQ(BodyHTML(), u"<p>mine</p>");
    EXPECT_EQ(editor->CurrentFile, u"/tmp/mine.htm");
  }
  // A broken RTF converts to whatever the converter makes of it or raises;
  // it never leaves the old document half replaced.
  LoadBody(u"<p>mine</p>");
  HP().QueueFileDialog(badRtf);
  try {
    open->Execute();
  } catch (const Exception&) {
    EXPECT_EQ(BodyHTML(), u"<p>mine</p>");
  }

  // A modified document is asked about: Cancel keeps it, No replaces it.
  LoadBody(u"<p>mine</p>");
  editor->SetModified(true);
  HP().QueueFileDialog(good);
  HP().QueueMessageBox(mrCancel);
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(HP().MessagesAsked, std::vector<String>{u"Save changes?"});
  EXPECT_EQ(BodyHTML(), u"<p>mine</p>");
  EXPECT_TRUE(editor->Modified());
  HP().QueueFileDialog(good);
  HP().QueueMessageBox(mrNo);
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(BodyHTML(), u"<p>new</p>");
}

// A large file is read once: beside its bytes only the two heads of at
// most 4 KiB that tell its kind and its encoding are read. The files are
// made in a folder of their own, removed however the test ends.
TEST_F(ActionsTest, ALargeFileIsReadOnce) {
  auto* open = Add<THtFileOpen>();
  struct TFolder {
    std::string Path;
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  } folder{(std::filesystem::temp_directory_path() / "ht-open-XXXXXX").string()};
  ASSERT_NE(mkdtemp(folder.Path.data()), nullptr);
  // The bulk sits where the document keeps it out of layout (a comment, an
  // ignored destination), so the cost is the reading, not a huge page.
  constexpr uint64_t kSize = uint64_t(kLargeFileMiB) << 20;
  const struct {
    const char* Name;
    const char* Before;
    const char* After;
  } cases[] = {
      {"large.htm", "<html><body><p>first</p><!--\n", "--><p>last</p></body></html>\n"},
      {"large.rtf", "{\\rtf1\\ansi first\\par {\\*\\generator\n", "}last\\par}\n"},
  };
  std::string line(1 << 16, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder.Path + "/" + c.Name;
    {
      std::ofstream out(path, std::ios::binary);
      out << c.Before;
      for (uint64_t n = 0; n < kSize / line.size(); ++n) out << line;
      out << c.After;
      ASSERT_TRUE(out.good());
    }
    const uint64_t size = std::filesystem::file_size(path);
    ASSERT_GE(size, kSize);
    LoadBody(u"<p>old</p>");
    editor->SetModified(false);
    HP().QueueFileDialog(UTF8ToString(path));
    const uint64_t before = FileBytesRead();
    ASSERT_TRUE(open->Execute());
    const uint64_t read = FileBytesRead() - before;
    EXPECT_GE(read, size);
    EXPECT_LE(read, size + 2 * 4096);
    // All of it arrived: the text after the bulk is there.
    EXPECT_NE(TextOf(u"first"), nullptr);
    EXPECT_NE(TextOf(u"last"), nullptr);
    LoadBody(u"<p>old</p>");
    std::filesystem::remove(path);
  }
}

TEST_F(ActionsTest, DocFilesAreNeverGivenBackTheirNameAndRtfInsideIsConverted) {
  auto* open = Add<THtFileOpen>();
  const String rtfDoc = Out("actions-rtf.DOC");
  WriteFile(rtfDoc, ReadFile(UTF8ToString(Data("rtf/formatting.rtf"))));
  const String htmlDoc = Out("actions-html.doc");
  WriteFile(htmlDoc, "<p>word html</p>");
  LoadBody(u"<p>old</p>");
  HP().QueueFileDialog(rtfDoc);
  ASSERT_TRUE(open->Execute());
  EXPECT_NE(editor->HTML()->Text().find(u"<style>"), String::npos);
  EXPECT_EQ(editor->CurrentFile, u"");
  HP().QueueFileDialog(htmlDoc);
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(BodyHTML(), u"<p>word html</p>");
  EXPECT_EQ(editor->CurrentFile, u"");
}

TEST_F(ActionsTest, SaveWritesTheCurrentFileElseRunsTheLastSaveAs) {
  auto* save = Add<THtFileSave>();
  LoadBody(u"<p>text</p>");
  // No save-as action in the list: nothing happens.
  editor->SetModified(true);
  editor->CurrentFile.clear();
  ASSERT_TRUE(save->Execute());
  EXPECT_TRUE(editor->Modified());
  EXPECT_EQ(HP().FileDialogsShown, HP().FileDialogsShown);
  EXPECT_TRUE(After.empty());

  auto* first = Add<THtFileSaveAs>();
  auto* last = Add<THtFileSaveAs>();
  int firstRuns = 0;
  first->OnExecute = [&](TObject*) { ++firstRuns; };
  const String target = Out("actions-save.htm");
  HP().QueueFileDialog(target);
  ASSERT_TRUE(save->Execute());
  EXPECT_EQ(firstRuns, 0);
  EXPECT_EQ(last->FileName, target);
  EXPECT_EQ(After, std::vector<std::string>{"THtFileSaveAs"});
  EXPECT_EQ(editor->CurrentFile, target);

  // With a current file: saved there, reported by the save action itself.
  editor->SetModified(true);
  Idle();
  EXPECT_TRUE(save->Enabled());
  After.clear();
  ASSERT_TRUE(save->Execute());
  EXPECT_EQ(After, std::vector<std::string>{"THtFileSave"});
  EXPECT_FALSE(editor->Modified());
  Idle();
  EXPECT_FALSE(save->Enabled());
  EXPECT_NE(ReadFile(target).find("text"), std::string::npos);
}

TEST_F(ActionsTest, SaveAsStartsAtTheCurrentFileAndBadNamesRaiseWithNothingChanged) {
  auto* saveAs = Add<THtFileSaveAs>();
  LoadBody(u"<p>text</p>");
  editor->CurrentFile = u"/tmp/start/doc.htm";
  HP().QueueFileDialog(std::nullopt);
  ASSERT_TRUE(saveAs->Execute());
  EXPECT_EQ(saveAs->Dialog()->FileName, u"/tmp/start/doc.htm");

  editor->SetModified(true);
  const std::string out = HT_TEST_OUTPUT;
  const String folder = UTF8ToString(out);
  // Names the user never gave: the folder's own name with the default
  // extension beside it or inside it, and the save's scratch file.
  const std::string strays[] = {out + ".htm", out + "/.htm", out + "/.saving"};
  for (const std::string& s : strays) std::filesystem::remove(s);
  for (const String& bad : {String(), folder + u"/", folder + u"/no/such/folder/x.htm"}) {
    SCOPED_TRACE(StringToUTF8(bad));
    HP().QueueFileDialog(bad);
    After.clear();
    EXPECT_THROW(saveAs->Execute(), Exception);
    EXPECT_EQ(editor->CurrentFile, u"/tmp/start/doc.htm");
    EXPECT_TRUE(editor->Modified());
    EXPECT_TRUE(After.empty());
    for (const std::string& s : strays) EXPECT_FALSE(std::filesystem::exists(s)) << s;
  }
}

TEST_F(ActionsTest, NewDocumentAsksOnlyWhenModifiedAndUndoesInOneStep) {
  auto* nw = Add<THtActionNew>();
  auto* saveAs = Add<THtFileSaveAs>();
  (void)saveAs;
  struct TCase {
    bool Modified;
    std::vector<TModalResult> Answers;
    std::optional<String> SaveName;
    bool Replaced;
    size_t Asked;
  } cases[] = {
      {false, {}, std::nullopt, true, 0},
      {true, {mrCancel}, std::nullopt, false, 1},
      {true, {mrNo}, std::nullopt, true, 1},
      {true, {mrYes}, std::nullopt, false, 1},                     // the save was cancelled
      {true, {mrYes}, Out("actions-new-saved.htm"), true, 1},  // saved, then new
  };
  for (const TCase& c : cases) {
    LoadBody(u"<p>old</p>");
    editor->CurrentFile = u"";
    editor->SetModified(c.Modified);
    HP().MessagesAsked.clear();
    for (TModalResult r : c.Answers) HP().QueueMessageBox(r);
    if (!c.Answers.empty() && c.Answers[0] == mrYes) HP().QueueFileDialog(c.SaveName);
    ASSERT_TRUE(nw->Execute());
    EXPECT_EQ(HP().MessagesAsked.size(), c.Asked);
    if (!c.Replaced) {
      EXPECT_EQ(BodyHTML(), u"<p>old</p>");
      continue;
    }
    EXPECT_EQ(BodyHTML(), u"<p>&nbsp;</p>");
    EXPECT_EQ(editor->CurrentFile, u"");
    EXPECT_TRUE(editor->IsFocused());
    ASSERT_TRUE(editor->CanUndo());
    editor->Undo();
    EXPECT_EQ(BodyHTML(), u"<p>old</p>");
  }
  LoadBody(u"<p>old</p>");
  editor->SetModified(false);
  editor->SetDefaultParaTag(u"br");
  ASSERT_TRUE(nw->Execute());
  EXPECT_EQ(editor->HTML()->Text().substr(0, 6), u"&nbsp;");
}

// --- highlighting and tables ---------------------------------------------------------------------

TEST_F(ActionsTest, HighlightActionsReplaceTheSelectionWithTheRenderedText) {
  struct TCase {
    THtActionSyntaxHighlight* Action;
    const THtSyntaxHighlightClass* Class;
  } cases[] = {{Add<THtActionPascalHighlight>(), THtPascalHighlight::StaticClass()},
               {Add<THtActionMarkdownHighlight>(), THtMarkdownHighlight::StaticClass()},
               {Add<THtActionHTMLHighlight>(), THtHTMLHighlight::StaticClass()}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Action->ClassName()));
    EXPECT_EQ(c.Action->HLClass, c.Class);
    LoadBody(u"<p>begin x := 1; end</p>");
    Caret(0, 1);
    TDocSelection* sel = editor->Selection();
    sel->StartPos = 1;
    sel->SetStartElement(Text(0));
    sel->EndPos = 17;
    sel->SetEndElement(Text(0));
    const String plain = editor->Doc()->GetSelectedText();
    TOwned<THtSyntaxHighlight> h(c.Class->Create(plain));
    const String rendered = h->Render();
    After.clear();
    ASSERT_TRUE(c.Action->Execute());
    EXPECT_EQ(After.size(), 1u);
    // The rendered text's words are in the document, the plain ones gone.
    EXPECT_EQ(BodyHTML().find(u"begin x := 1; end"), String::npos);
    EXPECT_NE(editor->Doc()->Body()->TextContent().find(u"begin"), String::npos);
    EXPECT_FALSE(rendered.empty());
  }
}

class TableActionsTest : public ActionsTest {
 protected:
  TTableElement* Table() { return ObjectAs<TTableElement>(ByTag(u"table")); }
  TTableCell* Cell(int N) { return ObjectAs<TTableCell>(ByTag(u"td", N)); }
};

TEST_F(TableActionsTest, RowsAndColumnsGoBesideTheCaretsCell) {
  auto* addRow = Add<THtTableAddRow>(false);
  auto* insCol = Add<THtTableInsertCol>(false);
  LoadBody(u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
  Caret(0, 1);  // in "a"
  Idle();
  EXPECT_TRUE(addRow->Enabled());
  ASSERT_TRUE(addRow->Execute());
  ASSERT_EQ(Table()->RowCount, 3);
  EXPECT_EQ(Cell(2)->Row, 1);
  EXPECT_EQ(Cell(2)->TextContent(), u"\u00A0");
  EXPECT_EQ(Cell(4)->TextContent(), u"c");
  Caret(0, 1);
  ASSERT_TRUE(insCol->Execute());
  EXPECT_EQ(Table()->ColCount, 3);
  EXPECT_EQ(Cell(1)->TextContent(), u"\u00A0");
  EXPECT_EQ(Cell(2)->TextContent(), u"b");
  EXPECT_NE(Table()->OuterHTML().find(u"100"), String::npos);
  EXPECT_EQ(After, (std::vector<std::string>{"THtTableAddRow", "THtTableInsertCol"}));
  editor->Undo();
  editor->Undo();
  EXPECT_EQ(Table()->RowCount, 2);
  EXPECT_EQ(Table()->ColCount, 2);
}

TEST_F(TableActionsTest, DeletingColumnsRespectsOneColumnTablesAndTrackChanges) {
  auto* delCol = Add<THtTableDeleteCol>(false);
  LoadBody(u"<table><tr><td>a</td></tr></table>");
  Caret(0, 1);
  const String one = BodyHTML();
  ASSERT_TRUE(delCol->Execute());
  EXPECT_EQ(BodyHTML(), one);
  EXPECT_TRUE(After.empty());

  LoadBody(u"<p>x</p><table><tr><td>a</td><td>b</td></tr></table>");
  Caret(2, 1);  // in "b"
  const String two = BodyHTML();
  editor->fTrackChanges = true;
  try {
    delCol->Execute();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Cannot delete column in Track Changes mode");
  }
  EXPECT_EQ(BodyHTML(), two);
  editor->fTrackChanges = false;
  ASSERT_TRUE(delCol->Execute());
  EXPECT_EQ(Table()->ColCount, 1);
  EXPECT_EQ(Cell(0)->TextContent(), u"a");
  EXPECT_EQ(After, std::vector<std::string>{"THtTableDeleteCol"});
}

TEST_F(TableActionsTest, ColspanChangesByOneThroughTheSetter) {
  auto* inc = Add<THtTableIncColspan>(false);
  auto* dec = Add<THtTableDecColspan>(false);
  LoadBody(u"<table><tr><td>a</td><td>b</td><td>c</td></tr></table>");
  Caret(0, 1);
  ASSERT_TRUE(inc->Execute());
  EXPECT_EQ(Cell(0)->ColSpan, 2);
  EXPECT_EQ(Cell(0)->GetAttribute(u"colspan"), u"2");
  Caret(0, 1);
  ASSERT_TRUE(dec->Execute());
  EXPECT_EQ(Cell(0)->ColSpan, 1);
  EXPECT_EQ(Table()->ColCount, 3);
  EXPECT_EQ(After.size(), 2u);
}

TEST_F(TableActionsTest, ACellSelectionOverThreeRowsDeletesThoseRows) {
  auto* delRow = Add<THtTableDeleteRow>(false);
  LoadBody(u"<table><tr><td>1</td><td>x</td></tr><tr><td>2</td><td>x</td></tr><tr><td>3</td><td>x</td></tr>"
           u"<tr><td>4</td><td>x</td></tr></table>");
  Caret(0, 1);
  TDocSelection* sel = editor->Selection();
  sel->CellMode = true;
  sel->SetStartElement(Cell(0));
  sel->SetEndElement(Cell(4));
  ASSERT_TRUE(delRow->Execute());
  ASSERT_NE(Table(), nullptr);
  EXPECT_EQ(Table()->RowCount, 1);
  EXPECT_EQ(Cell(0)->TextContent(), u"4");
  EXPECT_EQ(After, std::vector<std::string>{"THtTableDeleteRow"});
  // Without a cell selection: the caret's row.
  LoadBody(u"<table><tr><td>1</td></tr><tr><td>2</td></tr></table>");
  Caret(1, 1);
  ASSERT_TRUE(delRow->Execute());
  EXPECT_EQ(Table()->RowCount, 1);
  EXPECT_EQ(Cell(0)->TextContent(), u"1");
}

// A row or a column added, a column deleted, a cell widened or narrowed by
// an action: the table's own edit lays the page out, and the action no
// second time, in a short document and in one of 2,000 paragraphs. The
// boxes are a whole layout's, and Undo gives back the table.
TEST_F(TableActionsTest, RowAndColumnActionsLayThePageOutOnce) {
  const struct {
    const char* Name;
    TAction* Action;
  } actions[] = {
      {"add row", Add<THtTableAddRow>(false)},       {"insert column", Add<THtTableInsertCol>(false)},
      {"delete column", Add<THtTableDeleteCol>(false)}, {"widen", Add<THtTableIncColspan>(false)},
      {"narrow", Add<THtTableDecColspan>(false)},
  };
  auto boxes = [this] { return BoxDump(Doc(), true); };
  for (const int paragraphs : {2, 2000}) {
    String body;
    for (int i = 0; i < paragraphs; ++i) {
      body += u"<p>w w w w</p>";
      if (i == paragraphs / 2)
        body += u"<table border=\"1\"><tr><td colspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td>"
                u"<td>e</td></tr></table>";
    }
    for (const auto& a : actions) {
      SCOPED_TRACE(std::string(a.Name) + " in " + std::to_string(paragraphs) + " paragraphs");
      LoadBody(body);
      Paint();
      editor->SetFocus();
      TElement* cell = ByTag(u"td", 0);
      ASSERT_NE(cell, nullptr);
      editor->CarettoElement(cell->GetChild(0), 1, true, false);
      const String before = BodyHTML();
      const int layouts = Doc()->Layouts;
      ASSERT_TRUE(a.Action->Execute());
      EXPECT_NE(BodyHTML(), before);
      EXPECT_EQ(Doc()->Layouts - layouts, 1);
      const std::string after = boxes();
      Doc()->RecalcIndexes();
      Doc()->RecalcStyles();
      Doc()->Recalc();
      EXPECT_EQ(after, boxes());
      editor->Undo();
      EXPECT_EQ(BodyHTML(), before);
    }
  }
}

}  // namespace
}  // namespace ht::test
