// THtNodeList: a node's child list (owning, keeps the nodes' FNextSibling in
// list order) and, non-owning, a set of nodes collected from a tree. A list
// may be reference-counted and handed out as IHtNodeList.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/refcount.h"
#include "base/ustring.h"
#include "htmlpars/nodepool.h"
#include "htutils/lists.h"

namespace ht {

class THtNode;
class THtNodeList;

// The interface handle of a reference-counted list; a list made without
// reference counting is never freed through it.
using IHtNodeList = TRef<THtNodeList>;

// How SortbyAttr compares attribute values.
HT_ENUM(THtSortCompareType, uint8_t, scCaseSensitive, scCaseInsensitive, scFloat, scDate)

// Called for each node of a query; clearing ContinueFlag stops the walk.
using THtNodeProcRef = std::function<void(THtNode* Node, bool& ContinueFlag)>;

// The chained set operations refuse owning lists (a node's child list):
// shortening or refilling them would free the tree's nodes.
inline constexpr char16_t SNodeSetOnly[] = u"Operation not allowed on a child list";

struct THtNodeListEnumerator {
  int FIndex;
  THtNodeList* FList;

  explicit THtNodeListEnumerator(THtNodeList* AList) : FIndex(-1), FList(AList) {}
  bool MoveNext();
  THtNode* GetCurrent() const;
};

class THtNodeList : public THtObjectList {
  HT_CLASS(THtNodeList, THtObjectListClass)
 public:
  HT_POOLED_ALLOCATION
  // A list made owning (a child list) counts itself in the nodes it holds,
  // so a node it holds cannot be freed behind its back.
  explicit THtNodeList(bool AOwnsObjects = true, bool AIsRefCounted = false)
      : THtObjectList(AOwnsObjects, AOwnsObjects ? &kNodePoolBuffers : nullptr), FIsRefCounted(AIsRefCounted), FHolds(AOwnsObjects) {}
  // Clears while the count of the nodes is still kept.
  ~THtNodeList() override;

  // Owning lists relink FNextSibling of the nodes around each change;
  // non-owning lists only change the order.
  int Add(THtNode* Node);
  void Insert(int Index, THtNode* Item);
  // An owning list frees the node.
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  // Takes Item out without freeing it; returns its former index or -1.
  // Item's own FNextSibling is left as it was.
  int RemoveItem(THtNode* Item);
  // Takes the last node out without freeing it; nil when the list is empty
  // or the last item is nil (which is dropped).
  THtNode* RemoveLast();
  THtNode* GetNode(int Index) const;
  THtNode* operator[](int Index) const { return GetNode(Index); }
  int IndexOf(const THtNode* Node) const;
  THtNodeListEnumerator GetEnumerator() { return THtNodeListEnumerator(this); }

  // Replaces the content by Count nodes at Items without freeing the nodes
  // it held; an owning list relinks the new content.
  void Assign(THtNode* const* Items, int ACount);
  // Empties the list without freeing its nodes.
  void ExtractAll();
  // FNextSibling of every node rewritten in list order (after a reorder,
  // which also drops the counts of tagged nodes below).
  void Relink();
  // Reorders that bypass Notify: the counts of tagged nodes are dropped.
  void Move(int CurIndex, int NewIndex);
  void Pack();

  // Tagged nodes (elements, not text): how many lie before Index, and the
  // index of the one numbered Rank among them (-1 when there is none). The
  // list keeps the counts once asked, and each change keeps those before
  // and after it, so asking near the last change looks at the nodes
  // between, not at the whole list.
  int TaggedBefore(int Index);
  int TaggedIndex(int Rank);
  // THtNode::SetTag: Node's tag became empty, or no longer is.
  void TagKindChanged(const THtNode* Node);
  // Nodes the two counts looked at on this thread; tests compare it with
  // the list's length.
  static inline thread_local int64_t TagRankSteps = 0;

  // Range-for over the nodes.
  struct TIterator {
    const THtNodeList* FList;
    int FIndex;
    THtNode* operator*() const { return FList->GetNode(FIndex); }
    TIterator& operator++() { ++FIndex; return *this; }
    bool operator!=(const TIterator& O) const { return FIndex != O.FIndex; }
  };
  TIterator begin() const { return {this, 0}; }
  TIterator end() const { return {this, Count()}; }

  // --- node-set operations (each visits the nodes in list order; those
  // returning the list return this list, for chaining) ---
  THtNode* AddNode(THtNode* Node);
  THtNodeList* Each(TObject* Func);
  THtNodeList* on(StringView EventName, StringView Func);
  THtNodeList* Attribute(StringView Name, StringView Value);
  THtNodeList* Style(StringView StyleName, StringView StyleValue);
  void SetAttr(StringView Name, StringView Value);
  // The values joined by ",", empty values before the first non-empty one
  // leaving no trace.
  String GetAttr(StringView Name) const;
  void SetCSS(StringView Name, StringView Value);
  String GetCSS(StringView Name) const;
  THtNodeList* AddClass(const String& ClassName);
  THtNodeList* RemoveClass(const String& ClassName);
  THtNodeList* ToggleClass(const String& ClassName);
  // Inner HTML of the first node.
  String GetHTML() const;
  void SetHTML(const String& Value);
  String GetText() const;
  // Every node gets a new text child; the set then holds the new children.
  void SetText(const String& Value);
  THtNodeList* First();
  THtNodeList* Last();
  // Nodes without a parent leave the set.
  THtNodeList* Parent();
  THtNodeList* Children();
  THtNodeList* Append(StringView Tag);
  // Empties the set and deletes its nodes from their parents; a node listed
  // twice, or below another listed node, is deleted once.
  void Remove();
  using THtObjectList::Remove;
  // Sorts with the nodes' script comparison; siblings also change places in
  // their parent.
  void SortElements(TObject* Compare, bool Asc);
  // AttrName: comma-separated keys, a leading "^" reversing that key.
  void SortbyAttr(StringView AttrName, THtSortCompareType Compare, bool Asc);

  // Interface references. With reference counting off both answer 0 and
  // nothing is counted or freed.
  int AddRef() noexcept;
  int Release() noexcept;
  int RefCount() const noexcept { return FRefCount.load(std::memory_order_acquire); }
  bool IsRefCounted() const { return FIsRefCounted; }
  // Frees a list; a reference-counted list that still has references raises
  // EInvalidPointer with its class name.
  static void Free(THtNodeList* AList);

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  void LinkAt(int Index);
  // Before[i]: tagged nodes before index i, for i <= Head. FromEnd[m]:
  // tagged nodes among the last m, for m <= Tail. Count: the length these
  // describe; a list found at another length (a nil put in, which nothing
  // reports) keeps none of them.
  struct TTagRanks {
    std::vector<int32_t> Before{0}, FromEnd{0};
    int Head = 0, Tail = 0, Count = 0;
    // In a change whose place the list gives afterwards: the nodes it
    // reported; a second one (a node freed with it taking another out)
    // keeps none of the counts.
    bool InEdit = false;
    int Reported = 0;
  };
  TTagRanks& Ranks();
  template <class F>
  void RanksEdit(F Change);
  // The nodes from Lo to Hi (this list's indices after the change) may be
  // new; those before Lo and after Hi are as they were.
  void RanksChanged(int Lo, int Hi);
  void ExtendHead(int To);
  void ExtendTail(int To);
  std::unique_ptr<TTagRanks> FRanks;
  std::atomic<int> FRefCount{0};
  // Where the last IndexOf found its node: walks over siblings ask about
  // neighbours of the last answer, so those are looked at first.
  mutable std::atomic<int> FIndexHint{0};
  bool FIsRefCounted;
  bool FHolds;  // made owning: counted in each node's FHeldBy
  // Tagged nodes held, kept by Notify and TagKindChanged in a list made
  // owning: with it a count from the end needs no walk from the start.
  int FTagged = 0;
};

}  // namespace ht
