// Lists and indentation. Indentation is structure only: nested "ul"/"ol"
// lists, and "blockquote" elements with "margin-right:0px". The tree
// moves touch only parents, never the caret's text, so the caret and the
// saved selection survive them; one relayout ends each command.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/exceptions.h"
#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/localrefresh.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

using namespace blocktree;

namespace {

using TElementSet = std::unordered_set<TElement*>;

// The tag an item or quote takes when it leaves its list or quote: the
// default paragraph, or a "div" when it holds a block that a paragraph
// written out would not keep inside, or when it lands where a paragraph
// would not stay (an item lands beside its list).
String UnlistedTag(TElement* E, const String& DefaultParaTag) {
  const TElement* to = E->Tag() == u"li" && E->Parent() ? E->Parent()->Parent() : E->Parent();
  const bool stays = DefaultParaTag != u"p" || blocktree::ParagraphStaysIn(to);
  return stays && blocktree::RetagReadsBack(E, DefaultParaTag) ? DefaultParaTag : String(u"div");
}

bool Contains(const TElementSet& S, TElement* E) { return S.count(E) > 0; }

TElement* SelfOrAncestor(TElement* E, std::initializer_list<StringView> Tags) {
  for (StringView t : Tags)
    if (E && E->Tag() == t) return E;
  return NearestAncestor(E, Tags);
}

// The nearest sibling of E, before or after it, that is not a text.
TElement* TaggedSibling(TElement* E, bool Before) {
  TElement* s = Before ? E->Previous() : E->Next();
  while (s && s->Tag().empty()) s = Before ? s->Previous() : s->Next();
  return s;
}

// Scope grown to an ancestor that also holds Need.
TElement* Widen(TElement* Scope, TElement* Need) {
  if (!Need) return Scope;
  if (!Scope) return Need;
  while (Scope->Parent() && !InDocument(Need, Scope)) Scope = Scope->Parent();
  return Scope;
}

bool IsCell(TElement* E) { return E && (E->Tag() == u"td" || E->Tag() == u"th"); }

bool IsItemInList(TElement* E) {
  return E->Tag() == u"li" && E->Parent() && IsListTag(E->Parent()->Tag()) && E->Parent()->Parent();
}

// A list of ATag made of B alone stands where B stood among its parent's
// tagged children: no list beside B to join, B no item of another list nor
// a cell. A snapshot of B then covers the change (its restore finds the
// list in B's place), instead of one of B's parent with all it holds.
bool ListTakesPlaceOf(TElement* B, const String& ATag, TElement* Into) {
  if (Into || !B || !B->Parent() || B->Tag().empty() || IsCell(B) || IsItemInList(B)) return false;
  for (const bool before : {true, false})
    if (TElement* s = TaggedSibling(B, before); s && (IsListTag(LowerCase(s->Tag())) || SameText(s->Tag(), ATag)))
      return false;
  return true;
}

// A "blockquote" that holds blocks only: taking its tag away would leave
// a paragraph around blocks, which the parser would not read back.
bool HoldsOnlyBlocks(TElement* E) {
  if (E->Count() == 0) return false;
  for (int i = 0; i < E->Count(); ++i) {
    TElement* c = E->GetChild(i);
    if (c->IsText() ? !IsBlankText(static_cast<TTextElement*>(c)->Content()) : !c->IsBlock()) return false;
  }
  return true;
}

// One block one level deeper; Stop when the whole command must end here.
bool IndentBlock(THtmlEditor& Ed, TElement* B, const TElementSet& Blocks, bool& Stop) {
  if (TElement* list = SelfOrAncestor(B->Parent(), {u"ul", u"ol"})) {
    TElement* item = B->Tag() == u"li" ? B : SelfOrAncestor(B, {u"li"});
    if (!item || !InDocument(item, list)) return false;
    TElement* target = nullptr;
    for (TElement* n = item->PreviousElement(); n; n = n->PreviousElement()) {
      if (n == list || !InDocument(n, list)) break;
      if (n->Tag() == u"li" && n->Parent() == list && !Contains(Blocks, n)) {
        target = n;
        break;
      }
      if (IsListTag(n->Tag()) && n->Parent() && n->Parent()->Parent() == list) {
        target = n;
        break;
      }
    }
    if (!target) {
      Stop = true;
      return false;
    }
    if (target->Tag() == u"li") return Ed.MakeListItem(item, list->Tag(), target);
    if (!Ed.SchemaAllows(target, item->Tag())) return false;
    target->Add(item);
    return true;
  }
  if (B->Tag() == u"p" && B->Parent() && Ed.SchemaAllows(B->Parent(), u"blockquote")) {
    B->SetTag(u"blockquote");
    B->AddCSS(u"margin-right:0px", true);
    return true;
  }
  if (!Ed.WrapBlock(B, u"blockquote", u"style=\"margin-right:0px\"")) {
    Stop = true;
    return false;
  }
  return true;
}

}  // namespace

// --- collecting the blocks ---

// Without a selection the caret's block; with one, each selected line's
// block, moving on after every block's subtree. A line without a block
// ends the collection when indenting, and is passed over when outdenting.
std::vector<TElement*> THtmlEditor::IndentBlocks(bool Increase) {
  std::vector<TElement*> blocks;
  TElementSet seen;
  // The body is never indented itself: its lines have no block.
  auto blockOf = [&](TElement* E) {
    TElement* b = Increase ? ListOrBlockParent(E) : NearestAncestor(E, {u"li", u"blockquote"});
    return b && b != FDoc->Body() && InDocument(b, FDoc->Body()) ? b : nullptr;
  };
  TDocSelection* sel = FDoc->Selection;
  if (sel->Empty()) {
    if (TElement* b = blockOf(fCurrent)) blocks.push_back(b);
    return blocks;
  }
  TElement* end = sel->RealEndElement();
  TElement* e = sel->RealStartElement();
  if (e && !e->IsLineElement()) e = e->NextLineElement();
  while (e && e->Index <= end->Index) {
    TElement* b = blockOf(e);
    if (!b) {
      if (Increase) break;
      e = e->NextLineElement();
      continue;
    }
    if (seen.insert(b).second) blocks.push_back(b);
    if (b == end || InDocument(end, b)) break;
    e = DeepLast(b)->NextLineElement();
  }
  return blocks;
}

// Saves the selection, collects the blocks and records one snapshot that
// holds every change the command will make to them.
std::vector<TElement*> THtmlEditor::BeginIndent(bool Increase, TChangedRun* Run) {
  TDocSelection* sel = FDoc->Selection;
  sel->SaveSelection();
  std::vector<TElement*> blocks = IndentBlocks(Increase);
  if (blocks.empty()) return blocks;
  TElement* scope = sel->Empty() ? nullptr : sel->TopElement();
  for (TElement* b : blocks) scope = Widen(scope, Increase ? IndentScope(b) : OutdentScope(b));
  DocChanged(scope, eopOther, true);
  if (Run) *Run = TChangedRun(scope, blocks);
  return blocks;
}

void THtmlEditor::EndListCommand(TElement* Changed, StringView OldTag, const std::vector<TElement*>& Listed,
                                 const TChangedRun* Run) {
  if (Changed)
    RefreshChangedBlock(*this, Changed, false, OldTag);
  else if (!Listed.empty())
    RefreshListed(*this, Listed, false, Run);
  else if (Run)
    RefreshChangedRun(*this, *Run, false);
  else
    Refresh(false);
  SetModified(true);
  FDoc->Selection->RestoreSelection();
  Repaint();
}

// --- indenting ---

void THtmlEditor::IncreaseIdent() {
  if (!BlockCommandCaret()) return;
  NoteStylesPendingAtCommand(*this);
  TChangedRun run;
  const std::vector<TElement*> blocks = BeginIndent(true, &run);
  if (blocks.empty()) return;
  // A paragraph that becomes a quotation changes alone.
  TElement* retagged = blocks.size() == 1 && IndentScope(blocks[0]) == blocks[0] ? blocks[0] : nullptr;
  const String oldTag = retagged ? retagged->Tag() : String();
  const TElementSet moving(blocks.begin(), blocks.end());
  bool changed = false, stop = false;
  for (TElement* b : blocks) {
    if (IndentBlock(*this, b, moving, stop)) changed = true;
    if (stop) break;
  }
  if (!changed) {
    History->DeleteLastState();
    return;
  }
  // Stopping early after some blocks moved ends like a full run: those
  // moves are one undo step and the view shows them.
  EndListCommand(retagged, oldTag, {}, &run);
}

// The smallest element that holds what indenting B changes: its list, B
// itself when it only changes its tag, else B's parent.
TElement* THtmlEditor::IndentScope(TElement* B) {
  if (TElement* list = SelfOrAncestor(B->Parent(), {u"ul", u"ol"})) return list;
  if (B->Tag() == u"p" && B->Parent() && SchemaAllows(B->Parent(), u"blockquote")) return B;
  return B->Parent() ? B->Parent() : B;
}

// --- outdenting ---

void THtmlEditor::DecreaseIdent() {
  if (!BlockCommandCaret()) return;
  NoteStylesPendingAtCommand(*this);
  TChangedRun run;
  const std::vector<TElement*> blocks = BeginIndent(false, &run);
  if (blocks.empty()) return;
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) OutdentBlock(*it);
  EndListCommand(nullptr, {}, {}, &run);
}

TElement* THtmlEditor::OutdentScope(TElement* E) {
  TElement* p = E ? E->Parent() : nullptr;
  if (!p) return E;
  TElement* scope = p;
  if (E->Tag() == u"li" && p->Parent()) {
    // A nested item moves into the outer list, beside its old item.
    TElement* outer = p->Parent();
    scope = outer->Tag() == u"li" && outer->Parent() ? outer->Parent() : outer;
  } else if (E->Tag() == u"blockquote" && p->Tag() == u"blockquote" && p->Parent()) {
    scope = p->Parent();
  }
  TElement* body = FDoc ? FDoc->Body() : nullptr;
  if (body && !InDocument(scope, body)) scope = body;
  return scope;
}

void THtmlEditor::OutdentBlock(TElement* E) {
  if (!E || !E->Parent() || !FDoc) return;
  TElement* parent = E->Parent();
  if (E->Tag() == u"blockquote") {
    if (parent == FDoc->Body() && !HoldsOnlyBlocks(E)) {
      E->SetTag(UnlistedTag(E, fDefaultParaTag));
      E->ClearCSS(u"margin-right", true);
      DropEmptyStyleAttribute(E);
      E->StyleChanged(true);
    } else if (parent->Tag() == u"blockquote" && parent->Parent() && parent->FirstNonEmptyChild() == E &&
               parent->LastNonEmptyChild() == E) {
      JoinBlock(parent, parent->Parent(), parent->Previous(), false);
    } else {
      JoinBlock(E, parent, E->Previous(), false);
    }
    SetModified(true);
    return;
  }
  if (E->Tag() != u"li" || !IsListTag(parent->Tag()) || !parent->Parent()) return;
  TElement* list = parent;
  TElement* outer = list->Parent()->Tag() == u"li" && list->Parent()->Parent() ? list->Parent() : nullptr;
  if (list->Countof(u"li") == 1) {
    if (outer) {
      outer->Parent()->InsertAfter(outer, E);
    } else {
      E->SetTag(UnlistedTag(E, fDefaultParaTag));
      list->Parent()->InsertBefore(list, E);
    }
    RemoveItemlessList(list);
    TElement* cell = E->Parent();
    if (IsCell(cell) && cell->Count() == 1) {
      JoinBlock(E, cell, nullptr, false);  // frees E
      SetModified(true);
      return;
    }
  } else if (list->LastChildTag() == E) {
    if (outer) {
      outer->Parent()->InsertAfter(outer, E);
    } else {
      E->SetTag(UnlistedTag(E, fDefaultParaTag));
      list->Parent()->InsertAfter(list, E);
    }
  } else {
    TElement *before = nullptr, *after = nullptr;
    if (!SplitInlineAncestors(list->Tag(), E, before, after, false) || !after) return;
    if (outer) {
      outer->Parent()->InsertAfter(outer, E);
      E->Add(after);
    } else {
      E->SetTag(UnlistedTag(E, fDefaultParaTag));
      after->Parent()->InsertBefore(after, E);
      if (before->Countof(u"li") == 0) RemoveItemlessList(before);
      if (after->Countof(u"li") == 0) RemoveItemlessList(after);
    }
  }
  E->StyleChanged(true);
  SetModified(true);
}

// --- making lists ---

bool THtmlEditor::MakeListItem(TElement* E, const String& ATag, TElement* Into) {
  if (!E) AssertionFailure("Source\\editor\\htmledit", 7726);
  // An "li" belongs in a "ul" or an "ol" only.
  if (!IsListTag(LowerCase(ATag))) return false;
  // An item of a list of another tag leaves it for the new list beside
  // it, its list split around it: a list made inside the old one would
  // nest a level deeper than the item stood. An item of such a list
  // already is one.
  const bool item = !Into && IsItemInList(E);
  if (item && SameText(E->Parent()->Tag(), ATag)) return false;
  TElement* target = Into ? Into : IsCell(E) ? E : item ? E->Parent()->Parent() : E->Parent();
  if (!target || !SchemaAllows(target, ATag)) return false;
  // A block holding an item of its own (loose, outside any list in it)
  // stays: made an item, it would hold that item, which the item's start
  // tag ends when the page is read again (saved, or restored by Undo).
  if (HoldsItemsOutsideLists(E)) return false;
  if (item && !TakeItemOutOfList(E)) return false;
  if (IsCell(E)) {
    // In the cell first: what moves into an element takes its document,
    // and an element freed without one tells nobody that it goes.
    TElement* li = FDoc->CreateElement(u"li");
    E->Add(li);
    while (E->Count() > 1) li->Add(E->GetChild(0));
    E = li;
  }
  E->SetTag(u"li");
  E->StyleChanged(true);
  if (!Into) {
    TElement* before = TaggedSibling(E, true);
    if (before && SameText(before->Tag(), ATag)) {
      before->Add(E);
      TElement* next = before->NextNonEmptySibling();
      if (next && SameText(next->Tag(), ATag))
        JoinBlock(next, before, static_cast<TElement*>(before->LastChild()), false);
      return true;
    }
    TElement* after = TaggedSibling(E, false);
    if (after && SameInlineTag(LowerCase(after->Tag()), LowerCase(ATag))) {
      after->InsertAfter(nullptr, E);
      TElement* previous = after->PreviousNonEmptySibling();
      if (previous && SameText(previous->Tag(), after->Tag())) JoinBlock(previous, after, nullptr, false);
      return true;
    }
  }
  TElement* list = FDoc->CreateElement(ATag);
  if (Into)
    Into->Add(list);
  else
    E->Parent()->InsertAfter(E, list);
  list->Add(E);
  return true;
}

bool THtmlEditor::TakeItemOutOfList(TElement* E) {
  TElement* list = E->Parent();
  if (E->Previous()) {
    TElement *before = nullptr, *after = nullptr;
    if (!SplitInlineAncestors(list->Tag(), E, before, after, false) || !after) return false;
    if (before->Countof(u"li") == 0) RemoveItemlessList(before);
    list = after;
  }
  list->Parent()->InsertBefore(list, E);
  if (list->Countof(u"li") == 0) RemoveItemlessList(list);
  return true;
}

// The blocks of the selected lines: the nearest "li", "p", "td" or "th",
// else the nearest block or cell; the body ends the collection.
std::vector<TElement*> THtmlEditor::MakeListBlocks() {
  std::vector<TElement*> blocks;
  TElementSet seen;
  TDocSelection* sel = FDoc->Selection;
  TElement* end = sel->RealEndElement();
  TElement* e = sel->RealStartElement();
  auto* t = ObjectAs<TTextElement>(e);
  if (e && (!e->IsLineElement() || (t && !t->IsLineBreak() && IsBlankText(t->Content())))) e = e->NextLineElement();
  if (!e || !sel->InSelection(e)) return blocks;
  for (; e && e->Index <= end->Index; e = e->NextLineElement()) {
    TElement* b = NearestAncestor(e, {u"li", u"p", u"td", u"th"});
    if (!b) b = BlockOf(e);
    if (!b || b == FDoc->Body() || b == FDoc) break;
    // Content loose in a list has the list for its block: it stays where
    // it is (the list would become an item, and joining the new items'
    // lists can free it before its turn).
    if (!IsListTag(b->Tag()) && seen.insert(b).second) blocks.push_back(b);
    if (e == end) break;
  }
  return blocks;
}

void THtmlEditor::MakeList(const String& ATag, TElement* Into) {
  if (!IsListTag(LowerCase(ATag)) || !BlockCommandCaret()) return;
  NoteStylesPendingAtCommand(*this);
  TDocSelection* sel = FDoc->Selection;
  sel->SaveSelection();
  std::vector<TElement*> blocks;
  TElement* scope = nullptr;
  // Where the blocks do not all go into lists of one parent: the run of
  // the recorded element's children the command changes.
  TChangedRun run;
  if (sel->Empty()) {
    TElement* b = NearestAncestor(fCurrent, {u"li", u"p", u"td", u"th", StringView(fDefaultParaTag)});
    if (!b) {
      b = BlockOf(fCurrent);
      if (!b || b == FDoc || IsListTag(b->Tag())) return;
      if (b == FDoc->Body()) {
        if (!SchemaAllows(fCurrent->Parent(), u"li")) return;
        DocChanged(fCurrent->Parent(), eopOther, true);
        run = TChangedRun(fCurrent->Parent(), {fCurrent});
        TElement* li = FDoc->CreateElement(u"li");
        fCurrent->Parent()->InsertBefore(fCurrent, li);
        li->Add(fCurrent);
        b = li;
        scope = b;  // recorded already
      }
    }
    blocks.push_back(b);
  } else {
    blocks = MakeListBlocks();
  }
  if (blocks.empty()) return;
  // The items leave their places for a list beside them: the snapshot
  // holds their parent (an item of another list splits that list: its
  // parent).
  bool items = false;
  if (!scope && blocks.size() == 1 && ListTakesPlaceOf(blocks[0], ATag, Into)) {
    DocChanged(blocks[0], eopOther, true);
  } else if (!scope) {
    TElement* top = sel->Empty() ? nullptr : sel->TopElement();
    for (TElement* b : blocks) {
      const bool item = !Into && IsItemInList(b);
      items = items || item;
      top = Widen(top, IsCell(b) ? b : item ? b->Parent()->Parent() : b->Parent());
    }
    DocChanged(top, eopOther, true);
    if (!Into) run = TChangedRun(top, blocks);
  }
  bool changed = false;
  for (TElement* b : blocks)
    if (MakeListItem(b, ATag, Into)) changed = true;
  if (!changed && !scope) {
    History->DeleteLastState();
    return;
  }
  const bool listed = !Into && !scope && !items;
  EndListCommand(nullptr, {}, listed ? blocks : std::vector<TElement*>(), run.Scope ? &run : nullptr);
}

// --- taking items out of lists ---

void THtmlEditor::UnListSelection() {
  if (!BlockCommandCaret()) return;
  TDocSelection* sel = FDoc->Selection;
  sel->SaveSelection();
  TElement* first = nullptr;
  TElement* last = nullptr;
  if (sel->Empty()) {
    first = last = SelfOrAncestor(fCurrent, {u"li"});
  } else {
    TElement* end = sel->RealEndElement();
    TElement* e = sel->RealStartElement();
    if (e && !e->IsLineElement()) e = e->NextLineElement();
    for (; e && sel->InSelection(e) && e->Index <= end->Index; e = e->NextElement()) {
      TElement* li = SelfOrAncestor(e, {u"li"});
      if (li && !first) first = li;
      if (li && first && li->Parent() == first->Parent()) last = li;
      if (e == end) break;
    }
    if (!last) last = first;
  }
  if (!first || !first->Parent() || !IsListTag(first->Parent()->Tag()) || !first->Parent()->Parent()) return;
  NoteStylesPendingAtCommand(*this);
  TChangedRun run;
  if (!UnListRange(first, last, &run)) return;
  EndListCommand(nullptr, {}, {}, &run);
}

bool THtmlEditor::UnListRange(TElement* First, TElement* Last, TChangedRun* Run) {
  TElement* list = First->Parent();
  TElement* parent = list->Parent();
  DocChanged(parent, eopOther, true);
  // The list alone changes (split, or its items put in its place).
  if (Run) *Run = TChangedRun(parent, {list}, false);
  if (First == list->FirstChildTag() && Last == list->LastChildTag()) {
    for (int i = 0; i < list->Count(); ++i)
      if (TElement* li = list->GetChild(i); li->Tag() == u"li") li->SetTag(UnlistedTag(li, fDefaultParaTag));
    list->MoveChildrentoParent(true);
    parent->DeleteChild(list);
  } else {
    TElement *before = nullptr, *after = nullptr;
    if (!SplitInlineAncestors(list->Tag(), First, before, after, false) || !after) {
      History->DeleteLastState();
      return false;
    }
    for (TElement* n = First; n;) {
      TElement* next = n->Next();
      if (n->Tag() == u"li") {
        n->SetTag(UnlistedTag(n, fDefaultParaTag));
        n->StyleChanged(true);
      }
      after->Parent()->InsertBefore(after, n);
      if (n == Last) break;
      n = next;
    }
    if (before->Countof(u"li") == 0) RemoveItemlessList(before);
    if (after->Countof(u"li") == 0) RemoveItemlessList(after);
  }
  if (IsCell(parent) && parent->Count() == 1 && parent->GetChild(0)->Tag() == u"p")
    JoinBlock(parent->GetChild(0), parent, nullptr, false);
  return true;
}

}  // namespace ht
