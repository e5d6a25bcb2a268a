// Formatting of whole blocks (alignment, line height, heading level, list
// type), of the selected table cells, and of the running page header and
// footer. Values reach the tree only as single declaration values, so a
// value holding ";" or "}" can never add declarations of its own.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/localrefresh.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/attributes.h"

namespace ht {

namespace blocktree {

bool IsBlankText(const String& S) {
  for (Char c : S)
    if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ' && c != kPlaceholderChar) return false;
  return true;
}

bool IsPlainValue(const String& Value) {
  for (Char c : Value)
    if (c == u';' || c == u'{' || c == u'}' || c == u'"' || c == u'\'' || c == u'\\' || c == u'<' || c == u'>')
      return false;
  return true;
}

String Declaration(const String& Prop, const String& Value) { return Prop + u": " + Value + u";"; }

bool StyleHolds(TElement* E, const String& CSS, StringView Dropped) {
  // Built aside as AddCSS builds the sheet it adds to: from the attribute
  // and the virtual style.
  const auto rule = [](const String& Text) { return u"*{" + Text + u"}"; };
  TCSSStyleSheet sheet;
  const String style = E->GetAttribute(u"style");
  if (!style.empty()) sheet.Parse(rule(style), CSSInlineWeight);
  if (!E->VirtualSelfStyle().empty()) sheet.Parse(rule(E->VirtualSelfStyle()), CSSInlineWeight);
  // A sheet of E's own that holds more (CSS added past the attribute)
  // would write that into the attribute too.
  if (E->SelfStyleSheet && E->SelfStyleSheet->AsInlineString() != sheet.AsInlineString()) return false;
  if (!Dropped.empty()) sheet.DeleteProperty(Dropped);
  sheet.Parse(rule(CSS), CSSInlineWeight);
  return sheet.AsInlineString() == style;
}

bool SetDeclaration(TElement* E, const String& Prop, const String& Value) {
  const String decl = Declaration(Prop, Value);
  // Adding what the style holds would still empty E's computed style until
  // the next style pass, and the command, finding nothing changed, lays
  // nothing out: a key's layout in place before that pass (the next
  // character typed) would read the emptied style.
  if (StyleHolds(E, decl)) return false;
  const String before = E->GetAttribute(u"style");
  E->AddCSS(decl, true);
  return E->GetAttribute(u"style") != before;
}

TElement* Holding(TElement* Root, const std::vector<TElement*>& Elements) {
  for (TElement* e : Elements)
    while (Root->Parent() && e != Root && !e->HasAsParent(Root)) Root = Root->Parent();
  return Root;
}

void DropEmptyStyleAttribute(TElement* E) {
  if (E->HasAttribute(u"style") && IsBlankText(E->GetAttribute(u"style"))) {
    E->Attributes()->ClearAttr(u"style");
    E->FreeSelfStyle();
  }
}

namespace {

bool IsHeadingTag(const String& Tag) { return Tag.size() == 2 && Tag[0] == u'h' && Tag[1] >= u'1' && Tag[1] <= u'6'; }

}  // namespace

bool HoldsItemsOutsideLists(TElement* E) {
  for (TElement *e = E->NextElement(), *end = AfterSubtree(E); e && e != end;) {
    if (e->Tag() == u"li") return true;
    e = IsListTag(e->Tag()) ? AfterSubtree(e) : e->NextElement();
  }
  return false;
}

bool ClosesParagraph(const String& Tag) {
  static const char16_t* const kTags[] = {
      u"address", u"article", u"aside",  u"blockquote", u"center", u"details", u"dialog", u"dir",
      u"div",     u"dl",      u"fieldset", u"figcaption", u"figure", u"footer", u"form",  u"header",
      u"hgroup",  u"hr",      u"main",   u"menu",       u"nav",    u"ol",      u"p",      u"pre",
      u"section", u"table",   u"ul",     u"li",         u"dt",     u"dd"};
  if (IsHeadingTag(Tag)) return true;
  for (const char16_t* t : kTags)
    if (Tag == t) return true;
  return false;
}

bool ParagraphStaysIn(const TElement* Parent) {
  // The parser puts a paragraph that stands in a table body into a new row
  // and cell.
  return !Parent || (Parent->Tag() != u"table" && Parent->Tag() != u"thead" && Parent->Tag() != u"tbody");
}

bool RetagReadsBack(TElement* E, const String& Tag) {
  // An item opened inside another list closes up to that list: a list
  // renamed to another tag inside an outer list would give its items to
  // the outer one.
  if (!IsListTag(Tag) && Tag != u"li" && NearestAncestor(E, {u"ul", u"ol"}) && HoldsItemsOutsideLists(E))
    return false;
  const bool paragraph = Tag == u"p";
  const bool heading = IsHeadingTag(Tag);
  if (!paragraph && !heading) return true;
  if (paragraph && !ParagraphStaysIn(E->Parent())) return false;
  for (TElement* a = E->Parent(); a; a = a->Parent()) {
    if (a->Tag() == u"p" || (heading && IsHeadingTag(a->Tag()))) return false;
    if (a->Tag() == u"td" || a->Tag() == u"th" || a->Tag() == u"body") break;
  }
  // A heading closes only a heading it opens in directly; a paragraph is
  // closed from any depth of inline content.
  for (int i = 0, n = E->Count(); i < n; ++i)
    if (TElement* c = E->GetChild(i); c && heading && IsHeadingTag(c->Tag())) return false;
  if (paragraph)
    for (TElement *e = E->NextElement(), *end = AfterSubtree(E); e && e != end; e = e->NextElement())
      if (!e->IsText() && ClosesParagraph(e->Tag())) return false;
  return true;
}

bool HoldsMoreThanItems(TElement* List) {
  for (int i = 0, n = List->Count(); i < n; ++i) {
    TElement* c = List->GetChild(i);
    if (c->IsText() ? !IsBlankText(static_cast<TTextElement*>(c)->Content())
                    : c->Tag() != u"li" && c->Tag() != u"dt" && c->Tag() != u"dd")
      return true;
  }
  return false;
}

void RemoveItemlessList(TElement* List) {
  TElement* parent = List->Parent();
  if (!parent) return;
  if (HoldsMoreThanItems(List)) static_cast<THtmlNode*>(List)->MoveChildrentoParent(true);
  parent->DeleteChild(List);
}

}  // namespace blocktree

using namespace blocktree;

namespace {

// Blocks a command takes as blocks themselves.
bool IsBlockLikeElement(TElement* E) {
  if (!E || E->IsText() || !E->FStyle) return false;
  const TDisplayStyle d = E->FStyle->Display();
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

// Whether block B is laid out: a title, meta or head element the parser
// left in a paragraph (or a text in one) is not, and formatting it would
// change nothing a reader sees.
bool LaidOutBlock(TElement* B) {
  if (!B || B->IsText()) return false;
  for (TElement* e = B; e; e = e->Parent())
    if (e->FStyle && e->FStyle->Display() == dsNone) return false;
  return true;
}

bool DropAlignAttribute(TElement* E) {
  if (!E->HasAttribute(u"align")) return false;
  E->Attributes()->ClearAttr(u"align");
  return true;
}

// The running element of Name ("heading" or "footer"), in document order.
TElement* FindRunning(THtDocument* Doc, const String& Name) {
  for (TElement* e = Doc; e; e = e->NextElement())
    if (!e->IsText() && e->FStyle && e->FStyle->Position() == epRunning && e->FStyle->RunningBlock() == Name) return e;
  return nullptr;
}

void HeadingInItem(THtmlEditor& Ed, TElement* Item, const String& Tag) {
  // A heading inside a paragraph or heading would close it on reading.
  for (TElement* a = Item->Parent(); a; a = a->Parent()) {
    if (a->Tag() == u"p" || IsHeadingTag(a->Tag())) return;
    if (a->Tag() == u"td" || a->Tag() == u"th" || a->Tag() == u"body") break;
  }
  TElement* child = Ed.Current();
  while (child && child->Parent() != Item) child = child->Parent();
  if (!child || child->IsBlock()) return;
  // The caret's line: the item's inline children between its blocks (a
  // nested list, a table).
  TElement* first = child;
  while (first->Previous() && !first->Previous()->IsBlock()) first = first->Previous();
  TElement* last = child;
  while (last->Next() && !last->Next()->IsBlock()) last = last->Next();
  NoteStylesPendingAtCommand(Ed);
  Ed.DocChanged(Item, eopOther, true);
  // In the item first: what moves into an element takes its document.
  TElement* heading = Item->InsertBefore(first, Ed.Doc()->CreateElement(Tag));
  for (TElement* n = first; n;) {
    TElement* next = n == last ? nullptr : n->Next();
    heading->Add(n);
    n = next;
  }
  heading->StyleChanged(true);
  RefreshChangedBlock(Ed, Item, true);
}

}  // namespace

// --- blocks ---

bool THtmlEditor::AlignBlock(TElement* B, const String& Align) {
  const bool dropped = DropAlignAttribute(B);
  return SetDeclaration(B, u"text-align", Align) || dropped;
}

void THtmlEditor::RefreshUnlessCaretDisabled() { Refresh(!fCaretDisabled); }

bool THtmlEditor::BlockCommandCaret() {
  return FDoc && CanEdit() && !DropStaleCaret() && fCurrent != nullptr;
}

void THtmlEditor::SetAlignment(const String& Align) {
  if (!IsPlainValue(Align) || !BlockCommandCaret()) return;
  NoteStylesPendingAtCommand(*this);
  TDocSelection* sel = FDoc->Selection;
  if (sel->Empty() || !fCurrent->IsLineElement()) {
    TElement* block = fCurrent->IsLineElement() ? BlockOf(fCurrent) : fCurrent;
    if (!LaidOutBlock(block) || block == FDoc || block == FDoc->Body()->Parent()) return;
    DocChanged(block, eopOther, true);
    if (!AlignBlock(block, Align)) {
      History->DeleteLastState();
      return;
    }
    RefreshChangedBlock(*this, block, !fCaretDisabled);
    return;
  }
  TElement* top = sel->TopElement();
  TElement* rs = sel->RealStartElement();
  TElement* scope = top == rs->Container && top->Parent() && top != FDoc->Body() ? top->Parent() : top;
  if (sel->CellMode) {
    DocChanged(scope, eopOther, true);
    if (!SetCellsCSS(Declaration(u"text-align", Align))) {
      History->DeleteLastState();
      return;
    }
    RefreshUnlessCaretDisabled();
    return;
  }
  const std::vector<TElement*> blocks = BlocksToAlign();
  if (blocks.empty()) return;
  // The blocks may stand above the selection's common ancestor (an inline
  // of several children, an image): the state holds them too.
  DocChanged(Holding(scope, blocks), eopOther, true);
  bool changed = false;
  for (TElement* b : blocks) changed = AlignBlock(b, Align) || changed;
  if (!changed) {
    History->DeleteLastState();
    return;
  }
  if (blocks.size() == 1) {
    RefreshChangedBlock(*this, blocks.front(), !fCaretDisabled);
    return;
  }
  // The children of the recorded element that hold the blocks are styled
  // and laid out again, between the lines of the others.
  for (TElement* b : blocks) b->StyleChanged(true);
  RefreshChangedRun(*this, TChangedRun(Holding(scope, blocks), blocks), !fCaretDisabled);
}

std::vector<TElement*> THtmlEditor::BlocksToAlign() {
  TDocSelection* sel = FDoc->Selection;
  TElement* rs = sel->RealStartElement();
  TElement* first = BlockOf(rs);
  TElement* last = sel->LastSelected();
  if (first && first != FDoc->Body() && sel->FullSelected(first) && last && InDocument(last, first)) return {first};
  std::vector<TElement*> blocks;
  TElement* re = sel->RealEndElement();
  TElement* e = rs;
  if (e && !e->IsLineElement()) e = e->NextLineElement();
  while (e && e->Index <= re->Index && sel->InSelection(e)) {
    if (e == re && sel->RealEndPos() == 0) break;
    TElement* b = BlockOf(e);
    if (!b || b == FDoc->Body() || !sel->PartiallyInSelection(b)) {
      e = e->NextLineElement();
      continue;
    }
    blocks.push_back(b);
    TElement* stop = AfterSubtree(b);
    for (TElement* d = b->NextElement(); d && d != stop; d = d->NextElement())
      if (!d->IsText() && IsBlockLikeElement(d)) blocks.push_back(d);
    e = DeepLast(b)->NextLineElement();
  }
  return blocks;
}

void THtmlEditor::SetVerticalAlignment(const String& VAlign) {
  if (!IsPlainValue(VAlign) || !BlockCommandCaret()) return;
  TDocSelection* sel = FDoc->Selection;
  if (sel->Empty() || !sel->CellMode) {
    TElement* cell = NearestAncestor(fCurrent, {u"td", u"th"});
    if (!cell) return;
    DocChanged(cell, eopOther, true);
    if (!SetDeclaration(cell, u"vertical-align", VAlign)) {
      History->DeleteLastState();
      return;
    }
  } else {
    DocChanged(sel->TopElement(), eopOther, true);
    if (!SetCellsCSS(Declaration(u"vertical-align", VAlign))) {
      History->DeleteLastState();
      return;
    }
  }
  RefreshUnlessCaretDisabled();
}

void THtmlEditor::SetLineHeight(const String& LineHeight) {
  if (!IsPlainValue(LineHeight) || !BlockCommandCaret()) return;
  NoteStylesPendingAtCommand(*this);
  TDocSelection* sel = FDoc->Selection;
  if (sel->Empty()) {
    TElement* block = BlockOf(fCurrent);
    if (!LaidOutBlock(block) || block == FDoc) return;
    DocChanged(block, eopOther, true);
    if (!SetDeclaration(block, u"line-height", LineHeight)) {
      History->DeleteLastState();
      return;
    }
    block->StyleChanged(true);
    RefreshChangedBlock(*this, block, true);
    return;
  }
  TElement* top = sel->TopElement();
  TElement* re = sel->RealEndElement();
  TElement* previous = nullptr;
  std::vector<TElement*> blocks;
  for (TElement* n = sel->RealStartElement(); n && n != re; n = n->NextElement()) {
    TElement* b = IsBlockLikeElement(n) ? n : BlockOf(n);
    if (b && b != previous && b != FDoc->Body() && sel->FullSelected(b) && LaidOutBlock(b)) blocks.push_back(b);
    previous = b;
  }
  if (blocks.empty()) return;
  // A fully selected block may stand above the selection's common ancestor.
  top = Holding(top, blocks);
  DocChanged(top, eopOther, true);
  bool changed = false;
  for (TElement* b : blocks) changed = SetDeclaration(b, u"line-height", LineHeight) || changed;
  if (!changed) {
    History->DeleteLastState();
    return;
  }
  // Blocks of one parent are styled and laid out again alone, between the
  // lines of their siblings.
  TElement* parent = blocks.front()->Parent();
  for (TElement* b : blocks) parent = b->Parent() == parent ? parent : nullptr;
  for (TElement* b : blocks) b->StyleChanged(true);
  if (!parent) {
    // Else the children of top that hold them.
    RefreshChangedRun(*this, TChangedRun(top, blocks), true);
    return;
  }
  RefreshWithin(*this, parent, true, blocks);
}

void THtmlEditor::SetHeaderLevel(int Level) {
  if (!BlockCommandCaret()) return;
  TElement* block = BlockOf(fCurrent);
  if (!LaidOutBlock(block) || block == FDoc || block == FDoc->Body() || block->Tag() == u"td" || block->Tag() == u"th")
    return;
  const String tag = Level != 0 ? u"h" + IntToStr(Level) : fDefaultParaTag;
  // An item stays an item: its line becomes a heading inside it. Renamed,
  // the heading would stand straight in the list, where the list commands
  // and Enter take it for an item.
  if (block->Tag() == u"li") {
    if (Level != 0) HeadingInItem(*this, block, tag);
    return;
  }
  // A block the new tag would split or close when the page is read again
  // (saved, or restored by Undo) keeps its tag.
  if (block->Tag() == tag || !RetagReadsBack(block, tag)) return;
  NoteStylesPendingAtCommand(*this);
  DocChanged(block, eopOther, true);
  const String oldTag = block->Tag();
  block->SetTag(tag);
  block->StyleChanged(true);
  RefreshChangedBlock(*this, block, true, oldTag);
}

void THtmlEditor::SetListStyle(const String& ListStyle, const String& ListStyleType) {
  if (!IsPlainValue(ListStyleType) || !BlockCommandCaret()) return;
  const String tag = LowerCase(ListStyle);
  if (tag != u"ul" && tag != u"ol") return;
  TElement* list = NearestAncestor(fCurrent, {u"ul", u"ol"});
  if (!list) {
    MakeList(tag, nullptr);
    return;
  }
  // The list has this style already: it is left alone. Its rule taken
  // out and put back would leave the attribute as it was, yet empty the
  // list's style for a pass no layout follows, which the next key's
  // layout in place would read.
  if (list->Tag() == tag && !ListStyleType.empty() &&
      StyleHolds(list, Declaration(u"list-style-type", ListStyleType), u"list-style-type"))
    return;
  NoteStylesPendingAtCommand(*this);
  TDocSelection* sel = FDoc->Selection;
  sel->SaveSelection();
  const String oldTag = list->Tag();
  const bool hadStyle = list->HasAttribute(u"style");
  const String oldStyle = list->GetAttribute(u"style");
  DocChanged(list, eopOther, true);
  list->SetTag(tag);
  list->ClearCSS(u"list-style-type", true);
  if (!ListStyleType.empty()) SetDeclaration(list, u"list-style-type", ListStyleType);
  DropEmptyStyleAttribute(list);
  // The list already had this style after all: no undo step for a change
  // that is none. Its style, emptied for a pass, is computed again by the
  // refresh.
  if (list->Tag() == oldTag && list->HasAttribute(u"style") == hadStyle && list->GetAttribute(u"style") == oldStyle)
    History->DeleteLastState();
  list->StyleChanged(true);
  // The list changed alone: its items' markers and numbers.
  RefreshChangedBlock(*this, list, false, oldTag);
  sel->RestoreSelection();
  Repaint();
}

void THtmlEditor::RemoveTrailingEmptyPara() {
  if (!FDoc || !CanEdit() || !FDoc->Body()) return;
  TElement* body = FDoc->Body();
  TElement* e = DeepLast(body);
  while (e && e != body) {
    auto* t = ObjectAs<TTextElement>(e);
    if (!t || t->IsLineBreak() || !IsBlankText(t->Content())) break;
    e = e->PreviousElement();
  }
  if (!e || e == body || !InDocument(e, body)) return;
  if (e->Tag() != fDefaultParaTag) e = NearestAncestor(e, {StringView(fDefaultParaTag)});
  if (!e || !InDocument(e, body)) return;
  bool recorded = false;
  while (e && e != body && e->Tag() == fDefaultParaTag && IsEmptyElement(e)) {
    if (!recorded) DocChanged(e->Parent(), eopOther, true);
    recorded = true;
    TElement* previous = e->Previous();
    CleanupLists(e);
    e = previous;
  }
  if (recorded) Refresh(true);
}

// --- cells ---

std::vector<TElement*> THtmlEditor::SelectedTopCells() {
  std::vector<TElement*> cells;
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty()) return cells;
  TElement* re = sel->RealEndElement();
  for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
    if ((e->Tag() == u"td" || e->Tag() == u"th") && sel->InSelection(e) && sel->IsTopSelectedCell(e))
      cells.push_back(e);
    if (e == re) break;
  }
  return cells;
}

void THtmlEditor::SetCellsInnerHTML(const String& HTML) {
  const std::vector<TElement*> cells = SelectedTopCells();
  // A cell of a table nested in another selected cell goes with that
  // cell's content: it is left out before anything changes.
  const std::unordered_set<TElement*> selected(cells.begin(), cells.end());
  std::vector<TElement*> outer;
  for (TElement* cell : cells) {
    bool nested = false;
    for (TElement* p = cell->Parent(); p && !nested; p = p->Parent()) nested = selected.count(p) > 0;
    if (!nested) outer.push_back(cell);
  }
  for (TElement* cell : outer)
    if (CanEditElement(cell) && !(fCurrent && InDocument(fCurrent, cell))) cell->SetInnerHTML(HTML);
}

// --- running header and footer ---

String THtmlEditor::GetPageHeader() {
  TElement* e = FDoc ? FindRunning(FDoc, u"heading") : nullptr;
  return e ? e->InnerHTML() : String();
}

String THtmlEditor::GetPageFooter() {
  TElement* e = FDoc ? FindRunning(FDoc, u"footer") : nullptr;
  return e ? e->InnerHTML() : String();
}

void THtmlEditor::SetPageHeader(const String& Value) { SetRunningBlock(u"heading", u"header", Value); }

void THtmlEditor::SetPageFooter(const String& Value) { SetRunningBlock(u"footer", u"footer", Value); }

void THtmlEditor::SetRunningBlock(const String& Name, const String& Class, const String& Value) {
  if (!FDoc || !FDoc->Body()) return;
  TElement* body = FDoc->Body();
  TElement* e = FindRunning(FDoc, Name);
  // Undoable, and the document counts as changed; the page layout picks
  // the new content up at its next pass, so no relayout here.
  DocChanged(e ? e : body, eopOther, true);
  if (!e) {
    e = FDoc->CreateElement(u"div");
    body->InsertAfter(nullptr, e);
    e->SetAttribute(u"class", Class);
    e->AddCSS(u"position: running(" + Name + u")", true);
  }
  e->SetInnerHTML(Value);
  FDoc->RecalcIndexes();
  FDoc->RecalcStyles();
}

void THtmlEditor::SetBlockHighlightColor(uint32_t Value) {
  if (FDoc) FDoc->DesignerSelectionColor = Value;
  fBlockHighlightColor = Value;
  Repaint();
}

}  // namespace ht
