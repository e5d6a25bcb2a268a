// Pointer input of the editor around the panel's own (selection by
// dragging, element dragging and resizing, link clicks): the caret follows
// clicks, the docked toolbar gets the presses in its band, a double click
// opens the equation editor on a formula, table-draw mode inserts and sizes
// a table, footnotes are edited, the format painter applies its format,
// and files and text dropped from other programs arrive at the drop point.
#include <cmath>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "framework/forms.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/table/tableelements.h"
#include "htmlpars/attributes.h"
#include "htmlpars/serialize.h"
#include "htresource/translation.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Turns pointer events into caret moves, selection corrections and document changes. Presses,
// moves and releases are tested against the docked toolbar's band before they reach the base
// panel, and FDoc is tested again after the base call. fLastShiftState carries the double-click
// flag from press to release, fTableDrawMode and fTableDrawElement carry a table being drawn, and
// fLastDragCursorPos holds the drop mark. Changes to the tree such as a footnote edit or a dropped
// element call DocChanged first, so that undo has the earlier state, then mark the document
// modified and refresh.
int Round(float V) { return std::isfinite(V) ? RoundEven(V) : 0; }

// Null gives false, so the selection start and the drag element can be passed untested.
bool IsMath(TElement* E) { return E && E->Tag() == u"math"; }

// Whether E or an element inside it closes an open paragraph when read.
bool HoldsParagraphCloser(TElement* E) {
  // The walk runs in document order, starts with E itself and stops at the first element after its
  // subtree. A null end means that the subtree reaches the end of the tree.
  for (TElement *e = E, *end = blocktree::AfterSubtree(E); e && e != end; e = e->NextElement())
    if (!e->IsText() && blocktree::ClosesParagraph(e->Tag())) return true;
  return false;
}

// Returns the last extension with its dot, so "x.tar.PNG" gives ".png". Letters outside A to Z
// keep their case.
String LowerExt(const String& Name) {
  const size_t dot = Name.find_last_of(u'.');
  const size_t slash = Name.find_last_of(u"/\\");
  // A dot before the last slash belongs to a folder: "/a.b/c" has its dot at 2 and its slash at 4,
  // and gives an empty string.
  if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
  String e = Name.substr(dot);
  for (Char& c : e)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c - u'A' + u'a');
  return e;
}

// "file://" and the absolute path with each segment percent-encoded.
String FileURL(const String& Path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  String url = u"file://";
  // A path without a leading slash, such as one that starts with a drive letter, gets one here, so
  // the URL has three slashes and an empty host.
  if (Path.empty() || Path[0] != u'/') url += u'/';
  // Encoding works on UTF-8 bytes, not characters: "é" is C3 A9 and becomes "%C3%A9". The unsigned
  // type keeps b >> 4 within the 16 digits for bytes above 127.
  for (unsigned char b : StringToUTF8(Path)) {
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       b == '/' || b == '-' || b == '.' || b == '_' || b == '~';
    if (plain) {
      url += static_cast<Char>(b);
    } else {
      url += u'%';
      url += static_cast<Char>(kHex[b >> 4]);
      url += static_cast<Char>(kHex[b & 15]);
    }
  }
  return url;
}

}  // namespace

// Judges by the name alone. InsertDroppedFiles checks the content itself when it embeds a file.
bool THtmlEditor::IsImageFile(const String& Name) {
  const String e = LowerExt(Name);
  return e == u".jpg" || e == u".jpeg" || e == u".bmp" || e == u".png" || e == u".gif" || e == u".wmf";
}

// --- press ---

bool THtmlEditor::ToolbarBandDown(float X, float Y, TShiftState Shift) {
  // True means the press is used up, even if the toolbar has no document, so it does not also land
  // on the page below the band.
  if (!ToolbarPosition(X, Y)) return false;
  // The toolbar's document counts Y from its own top: with the band at 40, a press at 52 arrives
  // as 12.
  if (THtDocument* d = ContextToolbarPanel()->Doc()) d->OnMouseDown(Round(X), Round(Y) - ContextToolbarTop(), true, Shift);
  SetCursor(fDefaultCursor);
  return true;
}

void THtmlEditor::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  // Ctrl+Shift+click extends the selection: the keys' release sets no
  // direction then.
  FDirectionArmed = false;
  if (ToolbarBandDown(X, Y, Shift)) return;
  fLastShiftState = Shift;
  if (ContextToolbar) ContextToolbar->HideSubmenus();
  if (!Focused() && TextStyle.fStyleChanged) {
    // A format chosen in a host control waits for the text typed next.
    if (CanFocus()) SetFocus();
    // This press only takes the focus; neither the caret code nor the base panel gets it.
    return;
  }
  FinalizeEditing();
  THtPanel::MouseDown(Button, Shift, X, Y);
  if (!FDoc) return;
  const bool dbl = Shift.Contains(ssDouble);
  // A mouse press places the caret at once. With touch enabled, a touch press leaves that to
  // MouseUp, where a tap can be told from a pan, zoom or long tap.
  if (Button == mbLeft && !FDoc->SizingElement && !TouchSelectionMode && !dbl &&
      !(Shift.Contains(ssTouch) && FTouchEnabled))
    SetCarettoPoint(X, Y);
  if (dbl) {
    // The formula at the selection start is tried first, then the one the base press picked up for
    // dragging.
    TElement* s = FDoc->Selection ? FDoc->Selection->StartElement : nullptr;
    if (IsMath(s))
      ShowMathEditor(s);
    else if (IsMath(FDoc->DragElement))
      ShowMathEditor(FDoc->DragElement);
  }
  if (!FDoc) return;
  if (!Focused()) {
    if (FDoc->Selection) FDoc->Selection->Clear();
    if (CanFocus()) SetFocus();
  }
  UpdateIME();
  // Runs last, when the base press has been handled and the focus settled, because it starts a
  // sizing of its own.
  if (fTableDrawMode) TableDrawPress();
}

void THtmlEditor::TableDrawPress() {
  SetCursor(crIBeam);
  FDoc->DefaultCursor = crIBeam;
  // Both counts must be above zero; otherwise no table is made and draw mode ends below.
  TElement* table = NewTableCols > 0 && NewTableRows > 0
                        ? AddTable(NewTableCols, NewTableRows, AddTableAttributes, u"&nbsp;", 0)
                        : nullptr;
  // The attributes serve one table, so the next one does not inherit them.
  AddTableAttributes.clear();
  if (!table || !FDoc) {
    fTableDrawMode = false;
    return;
  }
  fTableDrawElement = table;
  // Sizing starts within the same press, so one drag both places the table and gives it its size.
  // MouseUp then ends draw mode.
  table->BeginSizing(true, false, 0, 0);
}

// --- moves ---

void THtmlEditor::MouseMove(TShiftState Shift, float X, float Y) {
  const bool dbl = fLastShiftState.Contains(ssDouble);
  fLastShiftState = Shift;
  // The double-click flag is kept from the press even if this move lacks it. Without it, a drag
  // after a double click would pass the test below and move the caret.
  if (dbl) fLastShiftState.Include(ssDouble);
  if (SelectionToolbar && SelectionToolbar->Showing()) {
    const TPoint p = DocToScreenPoint(TPointD{X, Y});
    // The scale is relative to 96 DPI: 144 gives 1.5.
    SelectionToolbar->UpdateState(p.X, p.Y, FDoc ? FDoc->DPI() / 96.0f : 1.0f);
  }
  THtDocument* band = ContextToolbarPanel() ? ContextToolbarPanel()->Doc() : nullptr;
  if (ToolbarPosition(X, Y)) {
    if (band) {
      band->Opacity = 0.9f;
      band->OnMouseMove(Round(X), Round(Y) - ContextToolbarTop(), Shift);
    }
    SetCursor(fDefaultCursor);
    FMouseInContext = true;
    return;
  }
  if (band) {
    band->Opacity = 0.4f;
    // A point far outside tells the toolbar that the pointer has left. FMouseInContext limits this
    // to the first move after leaving the band.
    if (FMouseInContext) band->OnMouseMove(-1000, -1000, Shift);
  }
  FMouseInContext = false;
  if (!FDoc) {
    THtPanel::MouseMove(Shift, X, Y);
    return;
  }
  FDoc->DefaultCursor = fTableDrawMode ? crCross : crIBeam;
  THtPanel::MouseMove(Shift, X, Y);
  if (!FDoc || !Shift.Contains(ssLeft) || fLastShiftState.Contains(ssDouble)) return;
  if (fTableDrawMode) {
    // The document's own move sized the drawn table and laid the page out
    // for it: a second whole layout here gave the same boxes.
    if (FDoc->NeedRecalc) FDoc->Recalc();
    Repaint();
  } else if (FDoc->DragElement) {
    ComputeDropPosition(X, Y);
  } else {
    CaretFollowsSelection(X, Y);
  }
}

// Keeps the caret at the moving end of a mouse selection. With touch enabled or an empty selection
// it does nothing.
void THtmlEditor::CaretFollowsSelection(float X, float Y) {
  TDocSelection* sel = FDoc->Selection;
  if (!sel || sel->IsEmpty() || FTouchEnabled) return;
  TElement* e = sel->EndElement;
  if (!e || !InDocument(e, FDoc)) return;
  const bool wasDisabled = fCaretDisabled;
  // The old value is saved and put back, so a caller that had already disabled the caret finds it
  // still disabled.
  fCaretDisabled = true;
  if (auto* t = ObjectAs<TTextElement>(e)) {
    if (!t->Text().empty()) {
      auto* block = static_cast<TElement*>(t->NearestBlockParent());
      // A block holding just a no-break space counts as empty, so the caret goes in front of that
      // space, not to the selection end after it.
      const bool placeholderOnly = block && block->InnerText() == u"\u00A0";
      CarettoElement(t, placeholderOnly ? t->FirstChar() : sel->EndPos, true, false);
    }
  } else if (THtLineBlock* r = e->FirstRun()) {
    (void)Y;
    // An element that is not text has no character position, so the caret is placed by X, with the
    // scroll offset added and converted to document units.
    CarettoElement(e, r, ScaleToDocument(OffsetX + X), true);
  }
  fCaretDisabled = wasDisabled;
}

void THtmlEditor::ComputeDropPosition(float X, float Y) {
  // Cleared first, so that every early return leaves no stale drop mark.
  fLastDragCursorPos = TRect{};
  if (!FDoc || !std::isfinite(X) || !std::isfinite(Y)) return;
  TElement* e = FDoc->GetElementAt(Round(X), Round(Y), u"*", String());
  if (e && (e->Tag() == u"td" || e->Tag() == u"th") && e->Count() == 0 && CanEditElement(e)) {
    // An empty cell gets a place for the drop.
    auto* t = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
    e->Add(t);
    // The no-break space gives the cell content to lay out. The recalculation must come before the
    // nearest-element search, which needs the new boxes.
    t->SetAndPrepareContent(u"\u00A0");
    FDoc->RecalcStyles();
    FDoc->Recalc();
  }
  TElement* nearest = nullptr;
  int pos = 0;
  FDoc->GetNearestElement(ScaleToDocument(OffsetX + X), ScaleToDocument(OffsetY + Y), nearest, pos);
  if (!nearest) return;
  THtLineBlock* r = nearest->FirstRun();
  if (!r) return;
  const TRectF rr = r->RealRect();
  // The mark is a bar one unit wide at the left of the element's first run: left 30.4, top 12 and
  // bottom 28 give 30, 12, 31, 28. The character position found above plays no part.
  fLastDragCursorPos = TRect{Round(rr.Left), Round(rr.Top), Round(rr.Left) + 1, Round(rr.Bottom)};
}

// --- release ---

void THtmlEditor::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (ToolbarPosition(X, Y)) {
    if (THtPanel* p = ContextToolbarPanel()) {
      p->SetPosition(p->X(), static_cast<float>(ContextToolbarTop()));
      p->MouseUp(Button, Shift, X, Y - ContextToolbarTop());
    }
    SetCursor(fDefaultCursor);
    return;
  }
  const bool dbl = fLastShiftState.Contains(ssDouble);
  fLastShiftState = Shift;
  if (dbl) fLastShiftState.Include(ssDouble);
  if (!FDoc) {
    THtPanel::MouseUp(Button, Shift, X, Y);
    return;
  }
  // Called before the base release, while SizingElement is still set. Tables are left out.
  if (TElement* s = FDoc->SizingElement; s && s->Tag() != u"table") DocChanged(s, eopOther, true);
  if (Button == mbLeft && !FDoc->SizingElement && !FDoc->DragElement && !TouchSelectionMode && !dbl &&
      FTouchEnabled && fLastGesture != igiZoom && fLastGesture != igiPan && fLastGesture != igiLongTap) {
    if (CanFocus() && !Focused()) SetFocus();
    SetCarettoPoint(X, Y);
  }
  // Passes the stored state, not Shift, so that the base panel also sees the double-click flag.
  THtPanel::MouseUp(Button, fLastShiftState, X, Y);
  if (!FDoc) return;
  EditFootnote();
  // The selection is corrected before the steps below that read it, among them the format painter.
  PullSelectionOffBreak();
  fTableDrawMode = false;
  fTableDrawElement = nullptr;
  ApplyTableMarks();
  if (fCurrent) {
    // Text typed next takes the style at the caret, replacing a format picked earlier.
    TextStyle.Assign(fCurrent);
    LastStyle.Assign(fCurrent);
  }
  DoCaretMoved();
  UpdateIME();
  AfterPointerSelection(X, Y);
}

void THtmlEditor::EditFootnote() {
  TDocSelection* sel = FDoc->Selection;
  TElement* e = sel ? sel->StartElement : nullptr;
  if (e && e->IsText()) e = e->Parent();
  TElement* host = e ? e->Parent() : nullptr;
  // A footnote is recognised by two signs: the clicked element is its host's After element, and
  // the host floats as a footnote.
  if (!host || host->After != e || !host->FStyle || StyleFloat(host->FStyle) != fFootNote) return;
  std::vector<String> values{host->InnerText()};
  if (!InputQuery(GetTranslation(u"Edit footnote"), {GetTranslation(u"Footnote text:")}, values)) return;
  // Tested after the dialog, so a read-only document still shows the note's text but does not take
  // the answer.
  if (!CanEdit() || !CanEditElement(host)) return;
  // The answer is text, and the change can be undone.
  DocChanged(host, eopOther, true);
  host->SetInnerText(values[0]);
  SetModified(true);
  Refresh(true);
}

// Moves a selection end that sits on a line break back to the end of the text before it. With two
// breaks in a row it stays where it is.
void THtmlEditor::PullSelectionOffBreak() {
  TDocSelection* sel = FDoc->Selection;
  if (!sel || sel->IsEmpty()) return;
  auto* end = ObjectAs<TTextElement>(sel->RealEndElement());
  if (!end || !end->IsLineBreak()) return;
  auto* prev = ObjectAs<TTextElement>(end->PreviousElement());
  if (!prev || prev->IsLineBreak()) return;
  // In an inverted selection the later end is stored in the start fields, so those are changed.
  // Positions are exclusive: a last character at 4 gives 5.
  if (sel->Inverted()) {
    sel->StartPos = prev->LastChar() + 1;
    sel->SetStartElement(prev);
  } else {
    sel->EndPos = prev->LastChar() + 1;
    sel->SetEndElement(prev);
  }
}

void THtmlEditor::ApplyTableMarks() {
  auto* table = ObjectAs<TTableElement>(FDoc->ActiveTable);
  if (!table || !CanEdit()) return;
  // A negative mark means none is set. If both are set, the row wins and no column is added.
  if (table->AddRowMark < 0 && table->AddColMark < 0) return;
  DocChanged(table, eopOther, true);
  if (table->AddRowMark >= 0)
    table->InsertRow(table->AddRowMark, u"\u00A0");
  else
    table->InsertCol(table->AddColMark, u"\u00A0", u"100");
  SetModified(true);
  RefreshLaidOut(true);
}

void THtmlEditor::AfterPointerSelection(float X, float Y) {
  TDocSelection* sel = FDoc->Selection;
  const bool toolbar = fEditorOptions.Contains(eoSelectionToolbar) && !GetReadOnly();
  if (!sel || sel->IsEmpty()) {
    if (fCurrent && fCurrent->IsReplacedElement() && !IsMath(fCurrent) && toolbar)
      ShowImageToolbar();
    else if (!fLastShiftState.Contains(ssDouble))
      ShowSpellcheckerSuggestions();
    // With nothing selected, a picked-up format stays waiting for the next selection.
    return;
  }
  if (!FFormatPainter.empty()) {
    DocChanged(sel->TopElement(), eopOther, true);
    sel->SaveSelection();
    SetSelectionCSS(FFormatPainter);
    sel->RestoreSelection();
    // Clearing makes the painter work once; otherwise each later selection would be restyled too.
    FFormatPainter.clear();
    Repaint();
  }
  if (toolbar) ShowSelectionToolbar(Round(X), Round(Y), 1.0f);
}

void THtmlEditor::ShowImageToolbar() {
  const float scale = FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f;
  const float w = fCurrent->CalcWidth() * scale;
  // Page coordinates are scaled first and the scroll offset taken off after, as the offset is in
  // view units.
  const float left = fCurrent->PageX() * scale - OffsetX, top = fCurrent->PageY() * scale - OffsetY;
  float x = left + w + 5, y = top;
  // The toolbar wants 100 units to the right. In a width of 800, a picture at 500 that is 250 wide
  // gives x 755, which is too far, so it moves to 505 and 50 above the picture, or below it if
  // that would be negative.
  if (ClientWidth() < x + 100) {
    y -= 50;
    if (y < 0) y = top + fCurrent->CalcHeight() * scale;
    x -= w;
  }
  ShowSelectionToolbar(Round(x), Round(std::max(0.0f, y)), 1.0f);
}

// --- gestures ---

void THtmlEditor::CMGesture(TGestureEventInfo& EventInfo) {
  THtPanel::CMGesture(EventInfo);
  if (EventInfo.GestureID != igiLongTap || !FDoc || !FDoc->Selection) return;
  TDocSelection* sel = FDoc->Selection;
  // The base call comes first, so the caret goes to the start of the selection as it stands after
  // the long tap.
  if (TElement* s = sel->RealStartElement(); s && InDocument(s, FDoc)) CarettoElement(s, sel->RealStartPos(), false, false);
}

// --- drag and drop from other programs ---

void THtmlEditor::DragOver(const TDragObject& Data, const TPointD& Point, TDragOperation& Operation) {
  ComputeDropPosition(static_cast<float>(Point.X), static_cast<float>(Point.Y));
  THtPanel::DragOver(Data, Point, Operation);
  // Set after the base call, so its choice is overridden and the drop is offered as a copy.
  Operation = doCopy;
}

void THtmlEditor::DragDrop(const TDragObject& Data, const TPointD& Point) {
  THtPanel::DragDrop(Data, Point);
  // An assigned OnDragDrop handler replaces the built-in insertion altogether.
  if (OnDragDrop || !FDoc || !CanEdit()) return;
  // Files come before HTML and text when the drag carries several kinds.
  if (!Data.Files.empty()) {
    InsertDroppedFiles(Data.Files, Point);
    return;
  }
  if (Data.HTML.empty() && Data.Text.empty()) return;
  // A drop is a paste at the drop point.
  SetCarettoPoint(static_cast<float>(Point.X), static_cast<float>(Point.Y));
  InsertForeignContent(Data.HTML, Data.Text);
}

void THtmlEditor::DragEnd() {
  THtPanel::DragEnd();
  fLastDragCursorPos = TRect{};
}

void THtmlEditor::InsertDroppedFiles(const std::vector<String>& Files, const TPointD& Point) {
  if (!FDoc) return;
  SetCarettoPoint(static_cast<float>(Point.X), static_cast<float>(Point.Y));
  // The outer fifths choose a side: in a width of 1000, X below 200 gives left, above 800 right,
  // and anything between no alignment.
  const String align = Point.X < Width() / 5 ? u"left" : Point.X > Width() * 0.8 ? u"right" : u"";
  for (const String& name : Files) {
    if (!IsImageFile(name)) continue;
    if (!fEditorOptions.Contains(eoEmbedDroppedImages)) {
      // Without embedding, the picture is linked by its file URL and its content is not read here.
      AddImageAtCursor(FileURL(name), 0, 0, align);
      continue;
    }
    THtBytes bytes;
    try {
      bytes = THtDocument::ImageFiletoBytes(name);
    } catch (const std::exception&) {
      continue;  // an unreadable file or a folder gives nothing
    }
    // Both handlers run before the picture test, so a file with an image extension but other
    // content still reaches them.
    if (fOnPrepareClipboardImage) fOnPrepareClipboardImage(this, bytes);
    bool handled = false;
    if (fOnPrepareClipboardImageEx) fOnPrepareClipboardImageEx(this, bytes, handled);
    if (handled) return;
    // Empty files and bytes that are no picture insert nothing.
    if (!PictureType(bytes).empty()) AddImageAtCursor(bytes, String(), String(), String());
  }
}

// --- the document's drag and resize ends ---

void THtmlEditor::DoElementDragEnd(TElement* E, const TPoint& Point) {
  THtPanel::DoElementDragEnd(E, Point);
  if (!E || !FDoc || GetReadOnly() || !CanEdit()) return;
  const float w = static_cast<float>(FDoc->DocumentWidth > 0 ? FDoc->DocumentWidth : Width());
  const TFloat f = E->FStyle ? StyleFloat(E->FStyle) : fNone;
  String newFloat;
  // With a width of 1000, a left float goes right past 700 and a right float goes left before 333.
  // Whatever its float, an element dropped past 980 goes right and one before 20 goes left.
  if ((f == fLeft && Point.X > 0.7f * w) || Point.X > w - 20)
    newFloat = u"right";
  else if ((f == fRight && Point.X < w / 3) || Point.X < 20)
    newFloat = u"left";
  const TElementPosition pos = boxrules::PositionOf(E);
  TElement* target = nullptr;
  int charPos = 0;
  // Relative and absolute elements keep their place in the tree; for them a drop can change just
  // the float.
  if (pos != epRelative && pos != epAbsolute) {
    FDoc->GetNearestElement(Point.X, Point.Y, target, charPos);
    // A drop on the element itself, on something inside it or on the body is no move. Inserting an
    // element into its own subtree would break the tree.
    if (target == E || target == FDoc->Body() || (target && InDocument(target, E))) target = nullptr;
  }
  if (newFloat.empty() && !target) return;
  // A paragraph read back ends before a block it holds: a block (a floated
  // div) dropped in a paragraph's text goes in front of that paragraph.
  TElement* paragraph = nullptr;
  if (target)
    if (TElement* p = target->Tag() == u"p" ? target : blocktree::NearestAncestor(target, {u"p"});
        p && p->Parent() && HoldsParagraphCloser(E))
      paragraph = p;
  // One undo step holds the float and the move.
  TElement* top = paragraph ? paragraph->Parent()->CommonParentWith(E)
                  : target  ? target->CommonParentWith(E)
                            : E->Parent();
  // The common ancestor covers both the old and the new place, so undoing this step restores both.
  DocChanged(top ? top : E, eopOther, true);
  if (!newFloat.empty()) E->AddCSS(u"float: " + newFloat, true);
  if (paragraph) {
    paragraph->Parent()->InsertBefore(paragraph, E);
  } else if (target) {
    const bool history = fDisableHistory;
    // History is off during the insertion so that it adds no second step. The old value is put
    // back on the exception path too, or later edits could not be undone.
    fDisableHistory = true;
    bool move = false;
    try {
      InsertElementTo(E, target, charPos, move);
    } catch (...) {
      fDisableHistory = history;
      throw;
    }
    fDisableHistory = history;
  }
  SetModified(true);
  Refresh(true);
}

void THtmlEditor::DoElementResizeEnd(TElement* E) {
  THtPanel::DoElementResizeEnd(E);
  if (!E || (E->Tag() != u"img" && E->Tag() != u"svg")) return;
  // The new size lives in the style.
  if (E->Attributes()) {
    // Each attribute goes only if the matching user size is above zero, so setting just a width
    // leaves the height attribute in force.
    if (E->UserWidth() > 0) E->Attributes()->ClearAttr(u"width");
    if (E->UserHeight() > 0) E->Attributes()->ClearAttr(u"height");
  }
}

}  // namespace ht
