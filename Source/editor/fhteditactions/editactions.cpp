/*
 * Implements the editor's commands as actions: text formats, alignment, lists, clipboard, undo,
 * saving, highlighting and tables. UpdateTarget sets whether an action is enabled or checked, and
 * ExecuteTarget carries it out; both find their editor through GetEditor and must cope with a null
 * result. Commands that change a table or replace the document call DocChanged before the change
 * and refresh after it, except that row deletion is left to the editor's DeleteTableRow.
 * AfterAction then reports the finished command to the editor's handler. Save and New can hand
 * over to the Save As action found in the same action list.
 */
#include "editor/fhteditactions/editactions.h"

#include "base/format.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "htmldraw/table/tableelements.h"
#include "htsyntax/highlight.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtCustomAction, TAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtEditAction, THtCustomAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtStyleAction, THtEditAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTextStyleToggle, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionFontBold, THtTextStyleToggle)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionFontItalic, THtTextStyleToggle)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionFontUnderline, THtTextStyleToggle)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionFontStrikeout, THtTextStyleToggle)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionSubscript, THtTextStyleToggle)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionSuperscript, THtTextStyleToggle)
HT_IMPLEMENT_SIMPLE_CLASS(THtAlignAction, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionAlignLeft, THtAlignAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionAlignRight, THtAlignAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionAlignCenter, THtAlignAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionAlignFull, THtAlignAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtListAction, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionUnorderedList, THtListAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionOrderedList, THtListAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionIncreaseIndent, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionDecreaseIndent, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionPaste, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionPasteImage, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionNew, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionCopy, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionCut, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionUndo, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionRedo, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtFileSave, THtEditAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtFileSaveAs, THtEditAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionSyntaxHighlight, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionMarkdownHighlight, THtActionSyntaxHighlight)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionPascalHighlight, THtActionSyntaxHighlight)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionHTMLHighlight, THtActionSyntaxHighlight)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableAction, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableAddRow, THtTableAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableDeleteRow, THtTableAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableInsertCol, THtTableAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableDeleteCol, THtTableAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableColspanAction, THtTableAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableIncColspan, THtTableColspanAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtTableDecColspan, THtTableColspanAction)

// --- the action framework --------------------------------------------------------------------------

THtEditAction::THtEditAction(TComponent* AOwner) : THtCustomAction(AOwner) { DisableIfNoHandler = false; }

// Works with the FreeNotification call in SetEditor: when the linked editor is destroyed the link
// is cleared, so later updates do not use a dangling pointer.
void THtEditAction::Notification(TComponent* AComponent, TOperation Operation) {
  THtCustomAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FEditor) FEditor = nullptr;
}

// The old editor's notification is dropped before the new one is requested, so only the linked
// editor is watched. Null unlinks the action.
void THtEditAction::SetEditor(THtmlEditor* Value) {
  if (Value == FEditor) return;
  if (FEditor) RemoveFreeNotification(FEditor);
  FEditor = Value;
  if (FEditor) FreeNotification(FEditor);
}

// The linked editor wins over Target, and only when both are null is the owner searched, taking
// its first editor component. A Target that is not an editor gives null; it does not start the
// search.
THtmlEditor* THtEditAction::GetEditor(TObject* Target) {
  TObject* r = FEditor ? FEditor : Target;
  if (!r && Owner())
    for (int i = 0; i < Owner()->ComponentCount(); ++i)
      if (auto* e = ObjectAs<THtmlEditor>(Owner()->Components(i))) {
        r = e;
        break;
      }
  return r ? ObjectAs<THtmlEditor>(r) : nullptr;
}

bool THtEditAction::Execute() {
  // No target is known at this point, so without a linked editor the toolbar is hidden on the
  // owner's first editor.
  if (THtmlEditor* e = GetEditor(nullptr)) e->HideSpellToolbar();
  return THtCustomAction::Execute();
}

// With a linked editor the action accepts whatever target it is offered, because GetEditor ignores
// Target in that case.
bool THtEditAction::HandlesTarget(TObject* Target) {
  return FEditor || (Target && ObjectAs<THtmlEditor>(Target));
}

// Takes the shortcut away while the linked editor lacks the focus and gives it back when the focus
// returns. It runs from UpdateTarget, so the switch happens at the next update. Without a linked
// editor the shortcut is left alone.
void THtEditAction::ParkShortCut() {
  if (!FEditor) return;
  const bool focused = FEditor->IsFocused();
  // Parked whenever the editor lacks the focus, not only the first time:
  // the saved value is the shortcut itself, so a second loss of the focus
  // must park it again.
  if (ShortCut() != 0 && !focused) {
    fShortCutSave = ShortCut();
    SetShortCut(0);
  } else if (ShortCut() == 0 && fShortCutSave != 0 && focused) {
    SetShortCut(fShortCutSave);
  }
}

void THtEditAction::UpdateTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  // The common rule is an editor that is not read-only. Overrides that need it call this method
  // first and then set their own check mark.
  SetEnabled(e && !e->GetReadOnly());
  ParkShortCut();
}

void THtEditAction::AfterAction(THtmlEditor* E) {
  if (E && E->fOnAfterAction) E->fOnAfterAction(E, this);
}

// The loop does not stop at a match, so the last one in list order wins. Descendants of Class
// match too.
TAction* LastActionOf(TActionList* List, const TClass* Class) {
  if (!List) return nullptr;
  TAction* r = nullptr;
  for (TAction* a : List->ActionsInOrder())
    if (a->InheritsFrom(Class)) r = a;
  return r;
}

// True means the caller may throw the document away. An unmodified document, or an action outside
// any list, passes without a question.
bool ConfirmDiscard(THtEditAction* Action, THtmlEditor* E) {
  if (!E->Modified() || !Action->ActionList()) return true;
  const TModalResult r = MessageDlg(u"Save changes?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
  if (r == mrCancel) return false;
  if (r == mrYes) {
    if (TAction* saveAs = LastActionOf(Action->ActionList(), THtFileSaveAs::StaticClass())) saveAs->Execute();
    // Modified is read again instead of trusting the save: if the user cancelled the file dialog,
    // the document still counts as modified and the caller must not go on.
    if (E->Modified()) return false;
  }
  return true;
}

// --- character formats, alignment, lists --------------------------------------------------------

void THtTextStyleToggle::UpdateTarget(TObject* Target) {
  THtEditAction::UpdateTarget(Target);
  if (THtmlEditor* e = GetEditor(Target)) SetChecked(Get(e->TextStyle));
}

void THtTextStyleToggle::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  Set(e->TextStyle, !Get(e->TextStyle));
  // Read back from the style instead of assuming the new value, so the check mark shows what the
  // editor really holds.
  SetChecked(Get(e->TextStyle));
  AfterAction(e);
}

void THtAlignAction::UpdateTarget(TObject* Target) {
  THtEditAction::UpdateTarget(Target);
  if (THtmlEditor* e = GetEditor(Target)) SetChecked(e->TextStyle.Alignment() == Align());
}

void THtAlignAction::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  // Not a toggle: running the action again sets the same alignment once more.
  e->TextStyle.SetAlignment(Align());
  SetChecked(e->TextStyle.Alignment() == Align());
  AfterAction(e);
}

void THtListAction::UpdateTarget(TObject* Target) {
  THtEditAction::UpdateTarget(Target);
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  // Only the list that directly holds the found item counts. With the caret in a "ul" item nested
  // inside an "ol", the unordered action is checked and the ordered one is not.
  THtNode* li = e->Current() ? e->Current()->UpTo(u"li") : nullptr;
  SetChecked(li && li->Parent() && li->Parent()->Tag() == ListTag());
}

void THtListAction::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  // Refreshes Checked for the present caret position, since the branch below depends on it and the
  // last update may be out of date. The second call shows the new state.
  UpdateTarget(Target);
  // A checked action removes the list. Otherwise the list style is set, also when the caret is in
  // a list of the other kind.
  if (Checked()) e->UnListSelection();
  else e->SetListStyle(ListTag(), String());
  UpdateTarget(Target);
  AfterAction(e);
}

// --- single commands -----------------------------------------------------------------------------

#define HT_SIMPLE_COMMAND(Name, Call)              \
  void Name::ExecuteTarget(TObject* Target) {      \
    THtmlEditor* e = GetEditor(Target);            \
    if (!e) return;                                \
    e->Call;                                       \
    AfterAction(e);                                \
  }
// Each line defines an ExecuteTarget that makes one editor call and then reports through
// AfterAction; without an editor it does nothing.
HT_SIMPLE_COMMAND(THtActionIncreaseIndent, IncreaseIdent())
HT_SIMPLE_COMMAND(THtActionDecreaseIndent, DecreaseIdent())
HT_SIMPLE_COMMAND(THtActionPaste, PastefromClipboard())
HT_SIMPLE_COMMAND(THtActionPasteImage, PasteImageFromClipboard())
HT_SIMPLE_COMMAND(THtActionCopy, CopySelectiontoClipboard())
HT_SIMPLE_COMMAND(THtActionCut, CutSelectiontoClipboard())
#undef HT_SIMPLE_COMMAND

void THtActionCopy::UpdateTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  // Read-only is not tested, because copying leaves the document unchanged. The base method is not
  // called, so the shortcut has to be parked here.
  SetEnabled(e && e->Selected() && e->IsFocused());
  ParkShortCut();
}

void THtActionCut::UpdateTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  // Same as copying, but the editor must also be writable because the selection is removed.
  SetEnabled(e && e->Selected() && !e->GetReadOnly() && e->IsFocused());
  ParkShortCut();
}

void THtActionUndo::UpdateTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  SetEnabled(e && e->CanUndo());
}

void THtActionUndo::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  // CanUndo is tested again because the enabled state dates from the last update and may no longer
  // hold.
  if (!e || !e->CanUndo()) return;
  e->Undo();
  AfterAction(e);
}

void THtActionRedo::UpdateTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  SetEnabled(e && e->CanRedo());
}

void THtActionRedo::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e || !e->CanRedo()) return;
  e->Redo();
  AfterAction(e);
}

void THtActionNew::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  // The question comes before anything is touched, so a cancelled save leaves document and file
  // name as they were.
  if (!e || !ConfirmDiscard(this, e)) return;
  // Announced while the old content is still in place, before SetText replaces it.
  if (e->Doc()) e->DocChanged(e->Doc(), eopOther, true);
  const String& tag = e->DefaultParaTag();
  // A "br" cannot enclose text, so it yields a bare space, while a tag of "p" yields
  // "<p>&nbsp;</p>". The space gives the caret something to stand on.
  e->HTML()->SetText(tag == u"br" ? String(u"&nbsp;") : u"<" + tag + u">&nbsp;</" + tag + u">");
  e->Refresh(true);
  // With no current file, the next Save goes to Save As and does not overwrite the previous
  // document's file.
  e->CurrentFile.clear();
  e->SetFocus();
  e->CaretStart();
  AfterAction(e);
}

// --- saving --------------------------------------------------------------------------------------

THtFileSaveAs::THtFileSaveAs(TComponent* AOwner) : THtEditAction(AOwner), FDialog(std::make_unique<TSaveDialog>()) {
  FDialog->Filter = u"HTML|*.htm;*.html|All|*.*";
  FDialog->DefaultExt = u".htm";
}

// Defined here, where TSaveDialog is a complete type, as unique_ptr needs in order to delete it.
THtFileSaveAs::~THtFileSaveAs() = default;

bool THtFileSaveAs::HandlesTarget(TObject* Target) {
  TObject* t = FEditor ? FEditor : Target;
  return t && ObjectAs<THtmlEditor>(t);
}

void THtFileSaveAs::UpdateTarget(TObject* Target) { THtEditAction::UpdateTarget(Target); }

void THtFileSaveAs::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  // The dialog starts at the document's own file when it has one.
  if (!e->CurrentFile.empty()) FDialog->FileName = e->CurrentFile;
  const bool ok = FDialog->Execute();
  // Taken over even when the dialog is cancelled; the file is written only after the check that
  // follows.
  FileName = FDialog->FileName;
  if (!ok) return;
  if (FileName.empty()) throw EFCreateError(Format(SFCreateError, {FileName, String(u"No file name")}));
  e->SavetoFile(FileName);
  AfterAction(e);
}

void THtFileSave::UpdateTarget(TObject* Target) {
  // Replaces the base rule: saving depends on whether there are changes.
  if (THtmlEditor* e = GetEditor(Target)) SetEnabled(e->Modified());
}

void THtFileSave::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  if (!e->CurrentFile.empty()) {
    e->SavetoFile(e->CurrentFile);
    AfterAction(e);
    return;
  }
  // A document without a file goes to the Save As action, which calls AfterAction itself, so it is
  // not called here. That action finds its editor on its own; e is not passed on.
  if (TAction* saveAs = LastActionOf(ActionList(), THtFileSaveAs::StaticClass())) saveAs->Execute();
}

// --- highlighting --------------------------------------------------------------------------------

THtActionMarkdownHighlight::THtActionMarkdownHighlight(TComponent* AOwner) : THtActionSyntaxHighlight(AOwner) {
  // The subclasses differ only in this class reference; the shared ExecuteTarget creates an
  // instance of it for each run.
  HLClass = THtMarkdownHighlight::StaticClass();
}

THtActionPascalHighlight::THtActionPascalHighlight(TComponent* AOwner) : THtActionSyntaxHighlight(AOwner) {
  HLClass = THtPascalHighlight::StaticClass();
}

THtActionHTMLHighlight::THtActionHTMLHighlight(TComponent* AOwner) : THtActionSyntaxHighlight(AOwner) {
  HLClass = THtHTMLHighlight::StaticClass();
}

void THtActionSyntaxHighlight::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e || !e->Doc() || !HLClass) return;
  String html;
  {
    // The text is read and rendered before the selection is deleted, since the selection is the
    // only source. The block frees the highlighter before the document is edited.
    TOwned<THtSyntaxHighlight> h(HLClass->Create(e->Doc()->GetSelectedText()));
    html = h->Render();
  }
  e->DeleteSelection(false, true, true);
  e->AddHTMLAtCursor(html);
  AfterAction(e);
}

// --- tables --------------------------------------------------------------------------------------

TElement* THtTableAction::CaretCell(THtmlEditor* E) {
  // A null editor gives null here and in CaretTable. The table commands rely on this: they test
  // the table and cell, and that also covers a missing editor.
  return E && E->Current() ? static_cast<TElement*>(E->Current()->UpTo({u"td", u"th"})) : nullptr;
}

TTableElement* THtTableAction::CaretTable(THtmlEditor* E) {
  return E && E->Current() ? ObjectAs<TTableElement>(E->Current()->UpTo(u"table")) : nullptr;
}

void THtTableAction::UpdateTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  // Table commands also need the caret inside a cell, so they are disabled elsewhere in the
  // document.
  SetEnabled(e && !e->GetReadOnly() && CaretCell(e));
}

namespace {

TTableCell* CellOf(TElement* E) { return E ? ObjectAs<TTableCell>(E) : nullptr; }

// The cell E is or lies in.
TTableCell* CellAtOrAbove(TElement* E) {
  if (!E) return nullptr;
  // E is tested first because an end of a cell selection may be the cell itself and not something
  // inside it.
  if (E->Tag() == u"td" || E->Tag() == u"th") return CellOf(E);
  return CellOf(static_cast<TElement*>(E->UpTo({u"td", u"th"})));
}

}  // namespace

void THtTableAddRow::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  TTableElement* table = CaretTable(e);
  TTableCell* cell = CellOf(CaretCell(e));
  if (!table || !cell) return;
  e->DocChanged(table, eopOther, true);
  // One past the caret's row: with the caret in row 2 the new row gets index 3. The non-breaking
  // space keeps the new cells from being empty.
  table->InsertRow(cell->Row + 1, u"\u00A0");
  e->RefreshLaidOut(true);
  AfterAction(e);
}

void THtTableInsertCol::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  TTableElement* table = CaretTable(e);
  TTableCell* cell = CellOf(CaretCell(e));
  if (!table || !cell) return;
  e->DocChanged(table, eopOther, true);
  // As with rows, the new column goes right after the caret's column, so Col 0 gives index 1.
  table->InsertCol(cell->Col + 1, u"\u00A0", u"100");
  e->RefreshLaidOut(true);
  AfterAction(e);
}

void THtTableDeleteCol::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  TTableElement* table = CaretTable(e);
  TTableCell* cell = CellOf(CaretCell(e));
  // The only column of a table is never deleted.
  if (!table || !cell || table->ColCount == 1) return;
  // Thrown before DocChanged and the caret move, so a refused command leaves the document as it
  // was.
  if (e->fTrackChanges) throw Exception(u"Cannot delete column in Track Changes mode");
  e->DocChanged(table, eopOther, true);
  // The caret is moved out first, because the cell it stands in is about to be removed with its
  // column.
  e->SetCurrent(cell->PreviousLineElement());
  table->DeleteCol(cell->Col);
  e->RefreshLaidOut(true);
  AfterAction(e);
}

void THtTableColspanAction::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  TTableCell* cell = CellOf(CaretCell(e));
  if (!cell) return;
  if (TTableElement* table = cell->Table()) e->DocChanged(table, eopOther, true);
  // Delta comes from the subclass: a span of 2 with a Delta of 1 becomes 3.
  cell->SetColSpan(cell->ColSpan + Delta());
  e->RefreshLaidOut(true);
  AfterAction(e);
}

void THtTableDeleteRow::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e || !e->Current()) return;
  TDocSelection* sel = e->Selection();
  int first = -1, last = -1;
  TTableElement* table = nullptr;
  // A cell selection takes precedence over the caret. If its ends are not cells of one table,
  // table stays null and nothing is deleted; the caret's row is not used instead.
  if (sel && sel->CellMode && !sel->IsEmpty()) {
    TTableCell* a = CellAtOrAbove(sel->RealStartElement());
    TTableCell* b = CellAtOrAbove(sel->RealEndElement());
    if (a && b && a->Table() && a->Table() == b->Table()) {
      table = a->Table();
      // The ends may come in either order. Rows 4 and 2 give first 2 and last 4, and rows 4, 3 and
      // 2 are deleted in that order.
      first = std::min(a->Row, b->Row);
      last = std::max(a->Row, b->Row);
    }
  } else if (TTableCell* c = CellOf(CaretCell(e))) {
    table = c->Table();
    first = last = c->Row;
  }
  // From the last row up, so the indexes of the rows still to go hold.
  if (table)
    for (int r = last; r >= first; --r) e->DeleteTableRow(table, r);
  AfterAction(e);
}

}  // namespace ht
