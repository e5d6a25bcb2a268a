#include "htmlpars/nodelist.h"

#include <algorithm>

#include "base/exceptions.h"
#include "htmlpars/node.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtNodeList, THtObjectListClassOf<THtNodeList>, THtObjectList)

namespace {
inline THtNode* AsNode(void* P) { return static_cast<THtNode*>(static_cast<TObject*>(P)); }
inline void* AsItem(THtNode* N) { return static_cast<TObject*>(N); }
}  // namespace

bool THtNodeListEnumerator::MoveNext() {
  if (!FList || FIndex >= FList->Count() - 1) return false;
  ++FIndex;
  return true;
}

THtNode* THtNodeListEnumerator::GetCurrent() const { return FList->GetNode(FIndex); }

THtNodeList::~THtNodeList() {
  // A freed tree's child lists were emptied node by node already.
  if (Count() > 0) Clear();
}

void THtNodeList::Notify(void* Ptr, TListNotification Action) {
  if (FHolds) {
    THtNode* node = AsNode(Ptr);
    if (Action == lnAdded) {
      if (node->FHeldBy < UINT8_MAX) ++node->FHeldBy;
    } else if (node->FHeldBy > 0) {
      --node->FHeldBy;
    }
  }
  THtObjectList::Notify(Ptr, Action);
}


int THtNodeList::IndexOf(const THtNode* Node) const {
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
  int i = TList::Add(AsItem(Node));
  if (OwnsObjects && Node) {
    Node->FNextSibling = nullptr;
    if (i > 0) GetNode(i - 1)->FNextSibling = Node;
  }
  return i;
}

void THtNodeList::Insert(int Index, THtNode* Item) {
  TList::Insert(Index, AsItem(Item));
  if (OwnsObjects && Item) LinkAt(Index);
}

void THtNodeList::Delete(int Index) {
  TList::Delete(Index);
  if (OwnsObjects && Index > 0) {
    THtNode* prev = GetNode(Index - 1);
    prev->FNextSibling = Index < Count() ? GetNode(Index) : nullptr;
  }
}

void THtNodeList::Exchange(int Index1, int Index2) {
  TList::Exchange(Index1, Index2);
  if (OwnsObjects) {
    LinkAt(Index1);
    LinkAt(Index2);
  }
}

int THtNodeList::RemoveItem(THtNode* Item) {
  int i = IndexOf(Item);
  if (i < 0) return -1;
  bool owns = OwnsObjects;
  OwnsObjects = false;
  TList::Delete(i);
  OwnsObjects = owns;
  if (owns && i > 0) GetNode(i - 1)->FNextSibling = i < Count() ? GetNode(i) : nullptr;
  return i;
}

THtNode* THtNodeList::GetNode(int Index) const { return AsNode(Get(Index)); }

THtNode* THtNodeList::RemoveLast() {
  // Extracted: an owning list does not free it.
  THtNode* node = AsNode(ExtractLast());
  if (OwnsObjects && Count() > 0) GetNode(Count() - 1)->FNextSibling = nullptr;
  return node;
}

void THtNodeList::Assign(THtNode* const* Items, int ACount) {
  bool owns = OwnsObjects;
  OwnsObjects = false;
  TList::Clear();
  OwnsObjects = owns;
  if (ACount > 0) SetCapacity(ACount);
  for (int i = 0; i < ACount; ++i) TList::Add(AsItem(Items[i]));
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
}

int THtNodeList::AddRef() noexcept {
  if (!FIsRefCounted) return 0;
  return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int THtNodeList::Release() noexcept {
  if (!FIsRefCounted) return 0;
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
