// The changes an edit makes to an equation tree, noted one by one so that
// undo takes them back and redo makes them again on the very same nodes.
// An edit changes a token's text or puts a node in or takes one out, so a
// note is as small as the change, whatever the size of the equation.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/ustring.h"

namespace ht {

class THtNode;
class THtXMLNode;
class TMathDocument;

struct TMathChange {
  enum TKind : uint8_t {
    mcText,      // Node's text became another: Text holds the other one
    mcInsert,    // Node was put into Parent at Index
    mcRemove,    // Node was taken out of Parent at Index
    mcDocument,  // the whole equation was replaced: Node is the other one
  };
  TKind Kind = mcText;
  THtNode* Node = nullptr;
  THtXMLNode* Parent = nullptr;
  int Index = 0;
  String Text;
  // The insertion made Parent's child list: taking it back drops the list
  // again, so the parent writes as the empty element it was ("<mrow/>").
  bool NewList = false;
};

// A run of changes, all made (Applied) or all taken back. A node out of
// the tree belongs to the change that took it out: a removal while made,
// an insertion while taken back, a replaced equation always; the run
// frees those when it goes.
class TMathChanges {
 public:
  TMathChanges() = default;
  TMathChanges(TMathChanges&& Other) noexcept { *this = std::move(Other); }
  TMathChanges& operator=(TMathChanges&& Other) noexcept;
  TMathChanges(const TMathChanges&) = delete;
  TMathChanges& operator=(const TMathChanges&) = delete;
  ~TMathChanges() { Clear(); }

  bool Empty() const { return FItems.empty(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TMathChange& Item(int Index) const { return FItems[static_cast<size_t>(Index)]; }
  // Frees what the run owns and forgets the changes.
  void Clear();
  // Notes a change just made (the run must be Applied).
  void Add(TMathChange Change);
  // Moves the changes of Later (made after these) to the end of this run.
  void Append(TMathChanges& Later);
  // Takes the changes back, last first, or makes them again, first first.
  // Doc is the equation in use; a replaced equation swaps with it. The
  // nodes the changes touch are marked to measure again.
  void Undo(TMathDocument*& Doc);
  void Redo(TMathDocument*& Doc);

 private:
  static void Apply(TMathChange& C, bool Forward, TMathDocument*& Doc);
  bool Owns(const TMathChange& C) const;
  std::vector<TMathChange> FItems;
  bool FApplied = true;
};

}  // namespace ht
