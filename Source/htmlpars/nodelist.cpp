/*
 * Keeps an ordered list of nodes and, for a list made owning, three things in step with it: each
 * node's FHeldBy count, the FNextSibling chain and the number of tagged nodes. Changes go through
 * TList, whose notifications reach Notify for the counting; the changing method then tells
 * RanksChanged which places moved and repairs the links around them. TaggedBefore and TaggedIndex
 * answer from running counts kept from both ends, extended only as far as a question needs. A list
 * made non-owning counts its tagged nodes afresh at each question.
 */
#include "htmlpars/nodelist.h"

#include <algorithm>

#include "base/exceptions.h"
#include "htmlpars/node.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtNodeList, THtObjectListClassOf<THtNodeList>, THtObjectList)

namespace {
inline THtNode* AsNode(void* P) { return static_cast<THtNode*>(static_cast<TObject*>(P)); }
inline void* AsItem(THtNode* N) { return static_cast<TObject*>(N); }
inline bool IsTagged(const THtNode* N) { return N && !N->Tag().empty(); }
}  // namespace

// FIndex starts at -1, so GetCurrent is valid only after a call that returned true. An empty list
// gives false at once, and at the end FIndex stays on the last node.
bool THtNodeListEnumerator::MoveNext() {
  if (!FList || FIndex >= FList->Count() - 1) return false;
  ++FIndex;
  return true;
}

THtNode* THtNodeListEnumerator::GetCurrent() const { return FList->GetNode(FIndex); }

// Clearing has to happen here: once the base destructor runs, virtual calls no longer reach this
// class's Notify, and the nodes' FHeldBy would not be lowered.
THtNodeList::~THtNodeList() {
  // A freed tree's child lists were emptied node by node already.
  if (Count() > 0) Clear();
}

void THtNodeList::Notify(void* Ptr, TListNotification Action) {
  // FHolds is fixed at construction, unlike OwnsObjects, which RemoveItem, Assign and ExtractAll
  // switch off for a moment; the counting must go on through that.
  if (FHolds) {
    THtNode* node = AsNode(Ptr);
    if (Action == lnAdded) {
      if (node->FHeldBy < UINT8_MAX) ++node->FHeldBy;
    } else if (node->FHeldBy > 0) {
      --node->FHeldBy;
    }
    if (IsTagged(node)) FTagged += Action == lnAdded ? 1 : -1;
    // A change the list does not place for the counts keeps none of them.
    if (FRanks && (!FRanks->InEdit || ++FRanks->Reported > 1)) RanksChanged(0, Count() - 1);
  }
  THtObjectList::Notify(Ptr, Action);
}

// --- counts of tagged nodes -------------------------------------------------

template <class F>
void THtNodeList::RanksEdit(F Change) {
  if (!FRanks) {
    Change();
    return;
  }
  // While InEdit is set, Notify lets one reported node pass without dropping the counts, so the
  // caller must follow with RanksChanged for the place that changed.
  FRanks->InEdit = true;
  FRanks->Reported = 0;
  try {
    Change();
  } catch (...) {
    FRanks->InEdit = false;
    // After an exception the place of the change is unknown, so the whole range is given up.
    RanksChanged(0, Count() - 1);
    throw;
  }
  FRanks->InEdit = false;
}

void THtNodeList::RanksChanged(int Lo, int Hi) {
  if (!FRanks) return;
  TTagRanks& r = *FRanks;
  const int n = Count();
  r.Count = n;
  // With 10 nodes, Head 8 and Tail 7, a change at 4 leaves Head 4 and Tail 5. Removals pass Hi =
  // Lo - 1, an empty range: nothing is new, but counts reaching across the gap are cut.
  r.Head = std::clamp(std::min(r.Head, Lo), 0, n);
  r.Tail = std::clamp(std::min(r.Tail, n - 1 - Hi), 0, n);
}

THtNodeList::TTagRanks& THtNodeList::Ranks() {
  if (!FHolds) {
    // A node set keeps no count of its tagged nodes: one walk each time.
    FTagged = 0;
    for (THtNode* n : *this) FTagged += IsTagged(n) ? 1 : 0;
    TagRankSteps += Count();
    FRanks.reset();
  }
  if (!FRanks) {
    FRanks = std::make_unique<TTagRanks>();
    FRanks->Count = Count();
  } else if (FRanks->Count != Count()) {
    FRanks->Head = FRanks->Tail = 0;
    FRanks->Count = Count();
  }
  return *FRanks;
}

void THtNodeList::ExtendHead(int To) {
  TTagRanks& r = *FRanks;
  // Before only grows; entries beyond Head may be left from earlier content and must not be read.
  if (static_cast<int>(r.Before.size()) <= To) r.Before.resize(static_cast<size_t>(To) + 1);
  for (; r.Head < To; ++r.Head) {
    ++TagRankSteps;
    r.Before[r.Head + 1] = r.Before[r.Head] + (IsTagged(GetNode(r.Head)) ? 1 : 0);
  }
}

void THtNodeList::ExtendTail(int To) {
  TTagRanks& r = *FRanks;
  const int n = Count();
  if (static_cast<int>(r.FromEnd.size()) <= To) r.FromEnd.resize(static_cast<size_t>(To) + 1);
  for (; r.Tail < To; ++r.Tail) {
    ++TagRankSteps;
    r.FromEnd[r.Tail + 1] = r.FromEnd[r.Tail] + (IsTagged(GetNode(n - 1 - r.Tail)) ? 1 : 0);
  }
}

int THtNodeList::TaggedBefore(int Index) {
  TTagRanks& r = Ranks();
  const int n = Count();
  Index = std::clamp(Index, 0, n);
  if (Index > r.Head && n - Index > r.Tail) {
    // Between the kept counts: walk from the nearer of them.
    if (Index - r.Head <= n - Index - r.Tail)
      ExtendHead(Index);
    else
      ExtendTail(n - Index);
  }
  // From the end: with 10 nodes, 6 of them tagged, and 2 tagged among the last 3, index 7 has 6 -
  // 2 = 4 before it.
  return Index <= r.Head ? r.Before[Index] : FTagged - r.FromEnd[n - Index];
}

int THtNodeList::TaggedIndex(int Rank) {
  TTagRanks& r = Ranks();
  const int n = Count();
  if (Rank < 0 || Rank >= FTagged) return -1;
  // The node is the (FTagged - Rank)th tagged one from the end.
  const int fromEnd = FTagged - Rank;
  auto inHead = [&] { return Rank < r.Before[r.Head]; };
  auto inTail = [&] { return fromEnd <= r.FromEnd[r.Tail]; };
  // Between the kept counts: walk from both of them, a node at a time.
  while (!inHead() && !inTail()) {
    // Ends the walk should both sides cover the whole list without reaching the rank.
    if (r.Head == n && r.Tail == n) return -1;
    if (r.Head < n) ExtendHead(r.Head + 1);
    if (!inHead() && r.Tail < n) ExtendTail(r.Tail + 1);
  }
  if (inHead()) {
    // The first count above Rank lies just past the node. For tagged, text, tagged, Before is 0,
    // 1, 1, 2; rank 1 finds position 3, so index 2.
    const auto at = std::upper_bound(r.Before.begin(), r.Before.begin() + r.Head + 1, Rank);
    return static_cast<int>(at - r.Before.begin()) - 1;
  }
  // The shortest tail holding fromEnd tagged nodes starts at the node. In the same list rank 0 has
  // fromEnd 2, found at length 3, so index 0.
  const auto at = std::lower_bound(r.FromEnd.begin(), r.FromEnd.begin() + r.Tail + 1, fromEnd);
  return n - static_cast<int>(at - r.FromEnd.begin());
}

void THtNodeList::TagKindChanged(const THtNode* Node) {
  // Only a node this list holds counts; the tree builder names the node it
  // has just appended, so the last place is looked at first.
  if (!FHolds || !Node || Node->FHeldBy == 0) return;
  const int n = Count();
  const int i = n > 0 && GetNode(n - 1) == Node ? n - 1 : IndexOf(Node);
  if (i < 0) return;
  // Reads the new tag, so the call must come after the tag is set, and only when it turned empty
  // or stopped being so; otherwise FTagged drifts.
  FTagged += IsTagged(Node) ? 1 : -1;
  RanksChanged(i, i);
}


int THtNodeList::IndexOf(const THtNode* Node) const {
  // The hint is only a guess, checked against the node itself before use; a stale one costs a full
  // search, so relaxed ordering is enough.
  const int n = Count(), hint = FIndexHint.load(std::memory_order_relaxed);
  // A walk forward over a child list, which holds each node once, asks
  // about the node after the last answer: that one first.
  if (FHolds && hint + 1 < n && GetNode(hint + 1) == Node) {
    FIndexHint.store(hint + 1, std::memory_order_relaxed);
    return hint + 1;
  }
  for (int i = std::max(0, hint - 2), last = std::min(n - 1, hint + 2); i <= last; ++i)
    if (GetNode(i) == Node) {
      FIndexHint.store(i, std::memory_order_relaxed);
      return i;
    }
  const int i = TList::IndexOf(static_cast<const TObject*>(Node));
  if (i >= 0) FIndexHint.store(i, std::memory_order_relaxed);
  return i;
}

void THtNodeList::LinkAt(int Index) {
  // The node at Index gets its successor; the one before it links to it.
  int n = Count();
  if (Index < 0 || Index >= n) return;
  THtNode* node = GetNode(Index);
  node->FNextSibling = Index + 1 < n ? GetNode(Index + 1) : nullptr;
  if (Index > 0) GetNode(Index - 1)->FNextSibling = node;
}

int THtNodeList::Add(THtNode* Node) {
  int i = -1;
  RanksEdit([&] { i = TList::Add(AsItem(Node)); });
  RanksChanged(i, i);
  if (OwnsObjects && Node) {
    // The node may still carry a link from its former place.
    Node->FNextSibling = nullptr;
    if (i > 0) GetNode(i - 1)->FNextSibling = Node;
  }
  return i;
}

void THtNodeList::Insert(int Index, THtNode* Item) {
  RanksEdit([&] { TList::Insert(Index, AsItem(Item)); });
  RanksChanged(Index, Index);
  if (OwnsObjects && Item) LinkAt(Index);
}

void THtNodeList::Delete(int Index) {
  RanksEdit([&] { TList::Delete(Index); });
  // The node now at Index is an old one that moved up, hence the empty range.
  RanksChanged(Index, Index - 1);
  if (OwnsObjects && Index > 0) {
    THtNode* prev = GetNode(Index - 1);
    prev->FNextSibling = Index < Count() ? GetNode(Index) : nullptr;
  }
}

void THtNodeList::Exchange(int Index1, int Index2) {
  TList::Exchange(Index1, Index2);
  RanksChanged(std::min(Index1, Index2), std::max(Index1, Index2));
  if (OwnsObjects) {
    // LinkAt mends the links into and out of its index, so both calls together also cover
    // neighbours.
    LinkAt(Index1);
    LinkAt(Index2);
  }
}

int THtNodeList::RemoveItem(THtNode* Item) {
  int i = IndexOf(Item);
  if (i < 0) return -1;
  bool owns = OwnsObjects;
  // With ownership off, TList::Delete does not free the node, while Notify still lowers its
  // FHeldBy.
  OwnsObjects = false;
  RanksEdit([&] { TList::Delete(i); });
  OwnsObjects = owns;
  RanksChanged(i, i - 1);
  if (owns && i > 0) GetNode(i - 1)->FNextSibling = i < Count() ? GetNode(i) : nullptr;
  return i;
}

THtNode* THtNodeList::GetNode(int Index) const { return AsNode(Get(Index)); }

THtNode* THtNodeList::RemoveLast() {
  // Extracted: an owning list does not free it.
  THtNode* node = nullptr;
  RanksEdit([&] { node = AsNode(ExtractLast()); });
  RanksChanged(Count(), Count() - 1);
  if (OwnsObjects && Count() > 0) GetNode(Count() - 1)->FNextSibling = nullptr;
  return node;
}

void THtNodeList::Assign(THtNode* const* Items, int ACount) {
  bool owns = OwnsObjects;
  OwnsObjects = false;
  // The old content goes before Items is read, so Items must not point into this list's own
  // storage.
  TList::Clear();
  OwnsObjects = owns;
  if (ACount > 0) SetCapacity(ACount);
  for (int i = 0; i < ACount; ++i) TList::Add(AsItem(Items[i]));
  // One pass links all nodes, instead of mending links at each addition.
  if (owns) Relink();
}

void THtNodeList::ExtractAll() {
  bool owns = OwnsObjects;
  OwnsObjects = false;
  TList::Clear();
  OwnsObjects = owns;
}

void THtNodeList::Relink() {
  int n = Count();
  for (int i = 0; i < n; ++i) GetNode(i)->FNextSibling = i + 1 < n ? GetNode(i + 1) : nullptr;
  RanksChanged(0, n - 1);
}

void THtNodeList::Move(int CurIndex, int NewIndex) {
  // Only the order changes, so FTagged still holds; FNextSibling is not written here but by
  // Relink.
  TList::Move(CurIndex, NewIndex);
  RanksChanged(std::min(CurIndex, NewIndex), std::max(CurIndex, NewIndex));
}

void THtNodeList::Pack() {
  TList::Pack();
  RanksChanged(0, Count() - 1);
}

int THtNodeList::AddRef() noexcept {
  if (!FIsRefCounted) return 0;
  return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int THtNodeList::Release() noexcept {
  if (!FIsRefCounted) return 0;
  // The acquire-release order lets the thread that drops the last reference see the other threads'
  // writes before it deletes the list.
  int n = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) delete this;
  return n;
}

void THtNodeList::Free(THtNodeList* AList) {
  if (!AList) return;
  if (AList->FIsRefCounted && AList->RefCount() != 0)
    throw EInvalidPointer(String(AList->ClassName()));
  delete AList;
}

}  // namespace ht
