// Box building in a screen layout also does, for each text and in-flow
// inline element it has just built, what the pass before layout
// (BeforeCalcLayout) would do to it, while the node is in cache; that pass
// then leaves out the children of a block whose children were all
// prepared so. A long paragraph of inline elements is walked once less:
// on one of many thousand nodes each walk over them costs a cache miss or
// more a node.
#pragma once

#include <cstdint>

namespace ht {

class TElement;
class TLineBoxLayout;

// The layout pass as the line breaker calls it (layoutpass.cpp).
TLineBoxLayout& PassBoxLayout();

// The box building of one screen layout and the pass before layout that
// follows it. Inside another layout's scope a scope prepares nothing.
class TPrepareWhileBuilding {
 public:
  explicit TPrepareWhileBuilding(bool Screen);
  ~TPrepareWhileBuilding();
  TPrepareWhileBuilding(const TPrepareWhileBuilding&) = delete;
  TPrepareWhileBuilding& operator=(const TPrepareWhileBuilding&) = delete;
  // Box building is done: the pass before layout may leave out what it
  // prepared.
  void Built();

 private:
  bool FActive;
  bool FSuspended;  // another layout's box building, suspended meanwhile
};

namespace layoutprep {

// The nodes the pass before layout visited (BeforeCalcLayout calls), for
// tests that count the walks over a paragraph.
inline thread_local int64_t BeforeLayoutVisits = 0;

// Whether box building prepares the nodes it builds now.
bool Preparing();
// After the box building of C, a child in a child walk: prepares C when it
// is a text, or an in-flow inline element whose children were all
// prepared; whether C is prepared.
bool PrepareBuilt(TElement* C);
// The end of a child walk: whether every child was prepared.
void EndChildren(bool AllPrepared);
// Before a block's child walk, which may be another class's own.
void StartChildren();
// After a block's child walk: notes the block when its children were all
// prepared.
void NoteBlock(const TElement* Block);

}  // namespace layoutprep
}  // namespace ht
