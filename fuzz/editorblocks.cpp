// Fuzz target of the block, table and track-changes commands: a document
// (the input's text before its first zero byte, or a generated one with
// lists, nested lists, blockquotes and tables with spans) is loaded into a
// headless editor; the bytes after it drive at most 12 steps: random text
// and cell selections, merges, unmerges, row deletions, typing, Delete,
// Backspace and deleting the selection with TrackChanges switched on and
// off, accepting all changes and the changes report, and the block, list,
// indentation and page header commands. After each step every
// table's model keeps its spans inside the grid (and covers no position
// twice when it did not before), the body serialises and parses again, and
// after accepting no element keeps a mark; at the end, undoing every step
// gives back the starting HTML (on pages whose tables hold only table
// parts).
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "../tests/htmledit/table_model_check.h"
#include "../tests/support/engine_startup.h"
// libFuzzer's plain schedule (exitleakcheck.h).
#define HT_FUZZ_PLAIN_SCHEDULE
#include "editorfuzz.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/htmledit.h"
#include "framework/framework.h"
#include "framework/inputstate.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/table/tableelements.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  switch (Kind % 4) {
    case 0:
      s += u"<ul><li>a</li><li>b<ul><li>c</li><li>d<ol><li>e</li></ol></li></ul></li><li>f</li></ul>"
           u"<blockquote><p>q</p><blockquote><p>r</p></blockquote></blockquote><p>tail</p>";
      break;
    case 1:
      s += u"<p>x</p><table><tr><td colspan=\"2\">a</td><td rowspan=\"3\">b</td></tr><tr><td>c</td><td>d</td></tr>"
           u"<tr><td rowspan=\"2\">e</td><td>f</td></tr><tr><td>g</td><td>h</td></tr></table><p>y</p>";
      break;
    case 2:
      s += u"<table><thead><tr><th>h1</th><th>h2</th></tr></thead><tr><td>a<table><tr><td>n1</td><td rowspan=\"2\">"
           u"n2</td></tr><tr><td>n3</td></tr></table></td><td colspan=\"5\">wide</td></tr>"
           u"<tr><td rowspan=\"9\">tall</td><td>z</td></tr></table><ul><li>li</li></ul>";
      break;
    default:
      for (int i = 0; i < 4; ++i)
        s += u"<table><tr><td>" + IntToStr(i) + u"</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td>"
             u"<td>f</td></tr><tr><td>g</td><td>h</td><td>i</td></tr></table><p>p <b>bold</b> <span class=\"_added\" "
             u"title=\"t\">new</span><span class=\"_deleted\" title=\"t\">old</span></p>";
  }
  return s + u"</body></html>";
}

std::vector<TTableElement*> Tables(THtDocument* D) {
  std::vector<TTableElement*> r;
  for (TElement* e = D; e; e = e->NextElement())
    if (auto* t = ObjectAs<TTableElement>(e)) r.push_back(t);
  return r;
}

std::vector<TElement*> All(THtDocument* D, bool (*Keep)(TElement*)) {
  std::vector<TElement*> r;
  for (TElement* e = D->NextElement(); e && r.size() < 3000; e = e->NextElement())
    if (Keep(e)) r.push_back(e);
  return r;
}

bool IsCell(TElement* E) { return ObjectAs<TTableCell>(E) != nullptr; }
bool IsLine(TElement* E) { return E->IsLineElement() && E->Container && E->FStyle; }

// Every table's model is current; a table whose model waits for the next
// style pass is left out.
bool TablesClean(THtDocument* D) {
  for (TTableElement* t : Tables(D))
    if (!t->TableFlags.Contains(tfNeedPrepare) && !test::TableModelFault(t, false).empty()) return false;
  return true;
}

// Parsed: the last body parsed again; a step that left the body as it was
// (a selection, a command with nothing to act on) is not parsed twice.
void CheckInvariants(THtmlEditor* Ed, bool WasClean, bool Applied, String& Parsed) {
  THtDocument* d = Ed->Doc();
  if (!d) return;
  if (TElement* c = Ed->Current()) CHECK(InTree(d, c));
  for (TTableElement* t : Tables(d)) {
    if (t->TableFlags.Contains(tfNeedPrepare)) continue;
    for (int k = 0; k < t->RowCount; ++k) {
      TTableRow* row = t->Row(k);
      CHECK(row != nullptr);
      for (int i = 0, n = row->Count(); i < n; ++i)
        if (auto* c = ObjectAs<TTableCell>(row->GetChild(i)); c && c->OnGrid()) {
          CHECK(c->ColSpan >= 1 && c->ColSpan <= 1024);
          CHECK(c->GetRowSpan() >= 1 && k + c->GetRowSpan() <= t->RowCount);
        }
    }
  }
  if (WasClean) CHECK(TablesClean(d));
  if (Applied)
    for (TElement* e = d->Body(); e; e = e->NextElement()) CHECK(!e->HasClass(u"_added") && !e->HasClass(u"_deleted"));
  String body = d->Body()->InnerHTML();
  if (body == Parsed) return;
  TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
  again->Parse(body);
  Parsed = std::move(body);
}

// EDITORBLOCKS_TRACE set: each step and undo written to stderr. Read once.
bool Tracing() {
  static const bool trace = getenv("EDITORBLOCKS_TRACE") != nullptr;
  return trace;
}

void SelectText(THtmlEditor* Ed, TInput& In) {
  std::vector<TElement*> lines = All(Ed->Doc(), IsLine);
  if (lines.empty()) return;
  TDocSelection* sel = Ed->Doc()->Selection;
  sel->Clear();
  sel->StartPos = In.Next() % 6;
  sel->SetStartElement(lines[In.Next() % lines.size()]);
  sel->EndPos = In.Next() % 6;
  sel->SetEndElement(lines[In.Next() % lines.size()]);
  if (Tracing() && sel->StartElement && sel->EndElement)
    fprintf(stderr, "select %s %d .. %s %d\n", StringToUTF8(sel->StartElement->InnerText()).c_str(), sel->StartPos,
            StringToUTF8(sel->EndElement->InnerText()).c_str(), sel->EndPos);
}

void SelectCells(THtmlEditor* Ed, TInput& In) {
  std::vector<TElement*> cells = All(Ed->Doc(), IsCell);
  if (cells.empty()) return;
  TDocSelection* sel = Ed->Doc()->Selection;
  sel->Clear();
  sel->CellMode = true;
  sel->SetStartElement(cells[In.Next() % cells.size()]);
  sel->SetEndElement(cells[In.Next() % cells.size()]);
}

void PlaceCaret(THtmlEditor* Ed, TInput& In) {
  std::vector<TElement*> lines = All(Ed->Doc(), IsLine);
  if (lines.empty()) return;
  TElement* line = lines[In.Next() % lines.size()];
  Ed->CarettoElement(line, In.Next() % 8, true, false);
}

constexpr int kOps = 27;

const Char kKeys[] = {u'a', u' ', u'.', 0x00A0, 0xD83D, 0xDE00, u'\r', u'z'};

// True when the step accepted all changes.
bool Step(THtmlEditor* Ed, TInput& In) {
  static const char16_t* const kAlign[] = {u"center", u"right", u"left", u"justify", u"x;}\"<"};
  static const char16_t* const kVAlign[] = {u"middle", u"top", u"bottom", u"a; b"};
  static const char16_t* const kHeight[] = {u"100%", u"200%", u"150%", u"1};p{x"};
  static const char16_t* const kList[] = {u"ul", u"ol", u"dl"};
  static const char16_t* const kListType[] = {u"", u"square", u"decimal"};
  switch (In.Next() % kOps) {
    case 0: SelectText(Ed, In); break;
    case 1: SelectCells(Ed, In); break;
    case 2: PlaceCaret(Ed, In); break;
    case 3: Ed->MergeSelectedCells(); break;
    case 4: Ed->UnMergeSelectedCell(); break;
    case 5: {
      std::vector<TTableElement*> tables = Tables(Ed->Doc());
      if (tables.empty()) break;
      TTableElement* table = tables[In.Next() % tables.size()];
      Ed->DeleteTableRow(table, static_cast<int>(In.Next() % 8) - 1);
      break;
    }
    case 6: Ed->fTrackChanges = !Ed->fTrackChanges; break;
    case 7: case 8: Ed->AddChar(kKeys[In.Next() % std::size(kKeys)]); break;
    case 9: Ed->DeleteChar(Ed->Current(), Ed->Caret.CurrentChar); break;
    case 10: Ed->DeletePreviousChar(); break;
    case 11: Ed->DeleteSelection(In.Next() & 1, true, true); break;
    case 12: Ed->AddString(u"ab c"); break;
    case 13: Ed->ApplyAllChanges(); return true;
    case 14: (void)Ed->ChangesReport(); break;
    case 15: Ed->fAuthor = In.Next() & 1 ? u"Ann" : u"x\" <b>&"; break;
    // The block and list commands.
    case 16: Ed->SetAlignment(In.Pick(kAlign)); break;
    case 17: Ed->SetVerticalAlignment(In.Pick(kVAlign)); break;
    case 18: Ed->SetLineHeight(In.Pick(kHeight)); break;
    case 19: Ed->SetHeaderLevel(static_cast<int>(In.Next() % 9) - 1); break;
    case 20: {
      const char16_t* list = In.Pick(kList);
      Ed->SetListStyle(list, In.Pick(kListType));
      break;
    }
    case 21: Ed->IncreaseIdent(); break;
    case 22: Ed->DecreaseIdent(); break;
    case 23: Ed->MakeList(In.Pick(kList), nullptr); break;
    case 24: Ed->UnListSelection(); break;
    case 25: Ed->RemoveTrailingEmptyPara(); break;
    default:
      if (In.Next() & 1)
        Ed->SetPageFooter(u"<b>foot</b>");
      else
        Ed->SetPageHeader(u"head");
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    test::StartEngine();
    // Every step of a run must stay undoable.
    EditorHistoryLimit = 1000;
    THtmlEditor::SetClock([] { return 45000.5; });
    return true;
  }();
  (void)started;
  InputState().Reset();
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  ed->HTML()->SetText(html);
  ed->fTrackChanges = commands.Next() & 1;
  PlaceCaret(ed, commands);
  const String start = ed->Doc()->Body()->InnerHTML();
  // A snapshot goes back through the reader, which moves what a page put
  // straight into a row once a command changes it there (a p made an h1):
  // the undo is judged on pages whose tables read as tables and that hold
  // no second page.
  const bool judged = TablePartsInPlace(ed->Doc()) && !HoldsSecondSkeleton(ed->Doc());
  String parsed;
  // Whether every table's model was clean after the step before: the
  // check after a step that started clean found it so (else it stopped the
  // run), so the models are looked over again only after a step that
  // started with a model in fault.
  bool known = false;
  for (int steps = 0; commands.More() && steps < 12; ++steps) {
    const bool clean = known || TablesClean(ed->Doc());
    bool applied = false;
    if (Tracing()) fprintf(stderr, "op %d\n", commands.I < commands.N ? commands.P[commands.I] % kOps : 0);
    try {
      applied = Step(ed, commands);
    } catch (const EHtmlEditorException&) {
    }
    if (Tracing()) {
      const std::string b = StringToUTF8(ed->Doc()->Body()->InnerHTML());
      fprintf(stderr, "step %d (%d states, track %d): ", steps, ed->History->Count(), ed->fTrackChanges);
      fwrite(b.data(), 1, b.size(), stderr);
      fprintf(stderr, "\n");
    }
    CheckInvariants(ed, clean, applied, parsed);
    known = clean && ed->Doc();
  }
  while (ed->CanUndo()) {
    ed->Undo();
    if (Tracing()) {
      const std::string b = StringToUTF8(ed->Doc()->Body()->InnerHTML());
      fprintf(stderr, "undo (%d states): ", ed->History->Count());
      fwrite(b.data(), 1, b.size(), stderr);
      fprintf(stderr, "\n");
    }
  }
  if (Tracing()) {
    const std::string b = StringToUTF8(ed->Doc()->Body()->InnerHTML()), a = StringToUTF8(start);
    fprintf(stderr, "start: ");
    fwrite(a.data(), 1, a.size(), stderr);
    fprintf(stderr, "\nundone: ");
    fwrite(b.data(), 1, b.size(), stderr);
    fprintf(stderr, "\n");
    const String u = ed->Doc()->Body()->InnerHTML();
    for (size_t i = 0; i < std::max(u.size(), start.size()); ++i)
      if (i >= u.size() || i >= start.size() || u[i] != start[i]) {
        fprintf(stderr, "differ at %zu: %x %x\n", i, i < start.size() ? start[i] : 0, i < u.size() ? u[i] : 0);
        break;
      }
  }
  if (judged) CHECK(ed->Doc()->Body()->InnerHTML() == start);
  InputState().Reset();
  return 0;
}
