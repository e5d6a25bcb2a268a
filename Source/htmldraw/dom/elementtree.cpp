// Tree changes, numbering and walks of TElement.
#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/dom/nodenumbering.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

constexpr char16_t SElementNotFound[] = u"Element not found";
constexpr char16_t SOwnSubtree[] = u"Cannot insert an element into its own subtree";

// The cast is unchecked, so N must really be a TElement; null passes through as null.
TElement* AsElement(THtNode* N) { return static_cast<TElement*>(N); }

// The element that follows E's whole subtree in document order.
TElement* AfterSubtree(const THtNode* E) {
  // The climb starts at E itself and stops at the first node that has a next sibling. Children of
  // E are not looked at, and null means nothing follows the subtree.
  for (const THtNode* n = E; n; n = n->Parent())
    if (n->NextSibling()) return AsElement(n->NextSibling());
  return nullptr;
}

}  // namespace

// --- numbering ------------------------------------------------------------------

int64_t TElement::MidIndex(int64_t A, int64_t B) {
  // Summing as doubles keeps two large indexes from overflowing int64_t. Under the default
  // rounding mode a half goes to the even neighbour: 10 and 11 give 10, 11 and 12 give 12. The
  // result can therefore equal either end, which is why callers compare it with both.
  return static_cast<int64_t>(std::nearbyint((static_cast<double>(A) + static_cast<double>(B)) / 2.0));
}

void TElement::GenIndexes() {
  THtDocument* doc = Document;
  if (!doc) return;
  // Pre-order without recursion: a tree built by edits may be deeper than
  // the parser allows.
  THtNode* n = this;
  while (n) {
    // Multiplying by kIndexStep leaves a gap between neighbours, so a later insertion can take a
    // midpoint without renumbering.
    static_cast<TStyledHTMLNode*>(n)->Index = doc->GenIndex() * kIndexStep;
    ++NodesNumbered;
    ++DocumentOrderSteps;
    if (n->Count() > 0) {
      n = n->FNodes->GetNode(0);
      continue;
    }
    while (n != this && !n->FNextSibling) n = n->FParent;
    // The climb ends at this element, so its own siblings and whatever follows them keep their
    // numbers.
    n = n == this ? nullptr : n->FNextSibling;
  }
}

// --- tree changes -----------------------------------------------------------------

void TElement::CheckInsertable(TElement* E) const {
  if (!E) throw Exception(SElementNotFound);
  // Accepting an ancestor would close a loop in the parent links, and walks that climb through
  // them would never end.
  if (E == this || HasAsParent(E)) throw Exception(SOwnSubtree);
}

// Takes E out of its old parent's list and clears the sibling link, which would otherwise still
// lead into the old list. Text takes this element's style in any case; other elements take it only
// when they have none.
void TElement::DetachForInsert(TElement* E) {
  if (THtNode* old = E->FParent) {
    if (old->FNodes) old->FNodes->RemoveItem(E);
    E->FNextSibling = nullptr;
    E->SetParent(nullptr);
  }
  if (!E->FStyle || E->IsText()) E->FStyle = FStyle;
}

// Position must be computed after E was detached, because removing E from this same list shifts
// the later children. With children E, A, B and E going after B, the list is first A, B, so B is
// at 1 and E goes in at 2.
void TElement::PlaceAt(int Position, TElement* E) {
  GetNodes()->Insert(Position, E);
  E->SetParent(this);
  E->FindContainer();
}

TElement* TElement::InsertAfter(TElement* EAfter, TElement* E) {
  CheckInsertable(E);
  if (EAfter == E) return E;
  // The reference is checked before E moves, so a failed insertion leaves
  // E where it was.
  if (EAfter && (EAfter->FParent != this || !FNodes || FNodes->IndexOf(EAfter) < 0))
    throw Exception(SElementNotFound);
  // Detaching comes before the neighbours are looked up; otherwise E, or a node inside it, could
  // be found as its own neighbour.
  DetachForInsert(E);
  // E's neighbours in document order once inserted: the last element of
  // the reference's subtree (this element when E goes first) and the node
  // that follows it. The reference itself would number E before the
  // reference's children.
  TElement* from = EAfter ? AsElement(EAfter->Last()) : this;
  TElement* next = EAfter ? AfterSubtree(EAfter) : NextElement();
  // Kept as a lambda because it must be read again after a renumbering. Neighbours 40 and 60 give
  // 50; 40 and 41 give 40, a collision that triggers the renumbering below.
  auto index = [&]() -> int64_t { return next ? MidIndex(from->Index, next->Index) : from->Index + kIndexStep; };
  int64_t idx = index();
  // Renumbering helps only when this element hangs in the document's tree. E is not in the list
  // yet, so its number is set afterwards.
  if (next && (idx == from->Index || idx == next->Index) && Document && Root() == Document) {
    Document->RecalcIndexes();
    idx = index();
  }
  E->Index = idx;
  PlaceAt(EAfter ? FNodes->IndexOf(EAfter) + 1 : 0, E);
  return E;
}

// With a null reference E goes in at position 0, ahead of the existing children; Add is the method
// that puts a child last.
TElement* TElement::AppendChild(TElement* E) { return InsertAfter(nullptr, E); }

TElement* TElement::InsertBefore(TElement* EBefore, TElement* E) {
  CheckInsertable(E);
  if (EBefore == E) return E;
  // A null reference is an error here, whereas InsertAfter takes it to mean the first place.
  if (!EBefore || EBefore->FParent != this || !FNodes || FNodes->IndexOf(EBefore) < 0)
    throw Exception(SElementNotFound);
  DetachForInsert(E);
  auto index = [&]() -> int64_t {
    TElement* prev = EBefore->PreviousElement();
    // The predecessor in document order may lie deep inside the previous sibling's subtree. With
    // 100 there and 200 on EBefore, E gets 150.
    return prev ? MidIndex(EBefore->Index, prev->Index) : EBefore->Index - kIndexStep;
  };
  int64_t idx = index();
  TElement* prev = EBefore->PreviousElement();
  if (prev && (idx == prev->Index || idx == EBefore->Index) && Document && Root() == Document) {
    Document->RecalcIndexes();
    idx = index();
  }
  E->Index = idx;
  // E takes the slot of EBefore, which moves one place to the right.
  PlaceAt(FNodes->IndexOf(EBefore), E);
  return E;
}

// Appends E as the last child. Unlike the insert methods it gives this element's style to text
// only, so another element without a style stays without one.
TElement* TElement::Add(TElement* E) {
  CheckInsertable(E);
  // A child list holds each element once: a child added again moves last.
  if (THtNode* old = E->FParent) {
    if (old->FNodes) old->FNodes->RemoveItem(E);
    E->FNextSibling = nullptr;
  }
  // E goes after this element's whole subtree, not right after this one.
  TElement* from = AsElement(Last());
  // Both neighbours are found before E joins the list, since Last would otherwise run into E's own
  // subtree.
  TElement* next = AfterSubtree(this);
  GetNodes()->Add(E);
  E->SetParent(this);
  if (E->IsText()) E->FStyle = FStyle;
  int64_t idx = next ? MidIndex(from->Index, next->Index) : from->Index + kIndexStep;
  if (next && (idx == from->Index || idx == next->Index) && Document && Root() == Document) {
    Document->RecalcIndexes();
    idx = MidIndex(from->Index, next->Index);
  }
  E->Index = idx;
  E->FindContainer();
  return E;
}

// --- walks -----------------------------------------------------------------------

TElement* TElement::Previous() const { return AsElement(PreviousSibling()); }

TElement* TElement::NextElement() const { return AsElement(NextNode()); }

TElement* TElement::PreviousElement() const { return AsElement(PreviousNode()); }

// The subtree of a hidden element is not skipped; each element met on the way is asked for itself.
TElement* TElement::NextVisibleElement() {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->Visible()) return e;
  return nullptr;
}

namespace {
// A text element that shows nothing: a line break, empty, or blank.
bool EmptyText(TElement* E) {
  // The cast is unchecked, so callers test for a text element first.
  auto* t = static_cast<TTextElement*>(E);
  return E->Flags.Contains(efLineBreak) || t->Empty || IsBlank(t->Text());
}
}  // namespace

// Elements that are not text count as non-empty even without children.
TElement* TElement::NextNonEmptySibling() {
  for (TElement* e = Next(); e; e = e->Next())
    if (!e->IsText() || !EmptyText(e)) return e;
  return nullptr;
}

TElement* TElement::PreviousNonEmptySibling() {
  for (TElement* e = Previous(); e; e = e->Previous())
    if (!e->Is<TTextElement>() || !EmptyText(e)) return e;
  return nullptr;
}

TElement* TElement::CommonParentWith(const TElement* AElement) const {
  if (!AElement) return nullptr;
  // The climb starts at the parent, so the nearest shared ancestor is found first and this element
  // is never the result.
  for (TElement* p = Parent(); p; p = p->Parent())
    if (AElement->HasAsParent(p)) return p;
  return nullptr;
}

// --- flags ------------------------------------------------------------------------

void TElement::SetTextFlag(THtTextFlag TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                           const TElement* StopElement) {
  if (auto* t = ObjectAs<TTextElement>(this)) {
    if (Value)
      t->TextFlags.Include(TextFlag);
    else
      t->TextFlags.Exclude(TextFlag);
  }
  // The stop element still gets the flag itself, but passes it on in neither direction.
  if (this == StopElement) return;
  if (RecursiveUp)
    if (TElement* p = Parent()) p->SetTextFlag(TextFlag, Value, true, false, nullptr);
  if (RecursiveDown) {
    // Children pass the flag down only and ancestors pass it up only, so the two directions cannot
    // call each other endlessly. Before and After receive the caller's own arguments.
    for (int i = 0; i < Count(); ++i) GetChild(i)->SetTextFlag(TextFlag, Value, false, true, nullptr);
    if (auto* b = ObjectAs<TElement>(Before)) b->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
    if (auto* a = ObjectAs<TElement>(After)) a->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
  }
}

void TElement::SetPseudoClass(TCSSPseudoClass PClass, bool AddIt, bool Recursive) {
  if (FStyle) FStyle->ApplyPseudoClass(PClass, AddIt);
  if (Recursive)
    for (int i = 0; i < Count(); ++i) GetChild(i)->SetPseudoClass(PClass, AddIt, true);
}

void TElement::AddZLayer(int Z) {
  std::vector<int>& layers = EditElementExtras().ZLayers;
  // Keeps the layers ascending and free of duplicates: adding 5 to 1, 3, 7 finds 7 and inserts
  // before it, while adding 3 changes nothing.
  auto it = std::lower_bound(layers.begin(), layers.end(), Z);
  if (it != layers.end() && *it == Z) return;
  layers.insert(it, Z);
}

}  // namespace ht
