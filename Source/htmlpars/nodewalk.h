// Walks of the node writers and text readers. Each is a virtual operation
// that a derived node may override for itself, so a child of a derived
// class is asked through its own operation, one call per level; children
// that are plain HTML nodes are walked in line with a stack of frames, so
// trees built by code may be of any depth.
#pragma once

#include <cstdint>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/format.h"
#include "htmlpars/htmltypes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"

namespace ht {

// Levels of derived nodes asked through their own operation, one inside the
// other; deeper nesting raises Exception with SNodesTooDeep.
inline constexpr int MaxNodeNesting = 1024;
inline constexpr char16_t SNodesTooDeep[] = u"Nodes nested deeper than %d levels";

// One level of a walk that goes through the call stack: counts the levels
// open on this thread in Counter, raising Message (with Limit) past Limit.
class TNestingGuard {
 public:
  TNestingGuard(int& Counter, int Limit, const char16_t* Message) : FCounter(Counter) {
    if (FCounter >= Limit) throw Exception(Format(Message, {Limit}));
    ++FCounter;
  }
  ~TNestingGuard() { --FCounter; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;

 private:
  int& FCounter;
};

namespace nodewalk {

// Guard for asking a derived node through its own operation.
inline int& Nesting() {
  thread_local int n = 0;
  return n;
}
struct TDerivedCall : TNestingGuard {
  TDerivedCall() : TNestingGuard(Nesting(), MaxNodeNesting, SNodesTooDeep) {}
};

// What a walk does with a node: runs its operations in line (exactly
// THtmlNode), asks its own operation (a class derived from THtmlNode), or
// takes its text (any other node).
enum class TNodeKind : uint8_t { Text, Plain, Derived };

// The kind of N. It follows from the dynamic type alone, but asking the
// type system for every node of a large tree is slow: a type other than
// THtmlNode costs a comparison of type names, and the class test a walk up
// the class chain. So the last few types met on this thread are remembered
// by the address of their type record; a type that has two records is
// merely asked once for each.
inline TNodeKind KindOf(THtNode* N) {
  struct TKnown {
    const std::type_info* Type[4] = {};
    TNodeKind Kind[4] = {};
    unsigned Next = 0;
  };
  thread_local TKnown known;
  const std::type_info* type = &typeid(*N);
  for (int i = 0; i < 4; ++i)
    if (known.Type[i] == type) return known.Kind[i];
  const TNodeKind kind = *type == typeid(THtmlNode) ? TNodeKind::Plain
                         : N->Is<THtmlNode>()       ? TNodeKind::Derived
                                                    : TNodeKind::Text;
  const unsigned slot = known.Next++ % 4;
  known.Type[slot] = type;
  known.Kind[slot] = kind;
  return kind;
}

// The node as an HTML node of exactly THtmlNode, whose operations a walk
// may run in line; nil for any other node.
inline THtmlNode* PlainHtml(THtNode* N) {
  return KindOf(N) == TNodeKind::Plain ? static_cast<THtmlNode*>(N) : nullptr;
}

// A node's children, read in line: a walk asks at every step, and the
// node's out-of-line accessors cost two calls per child.
inline int ChildCount(const THtNode* N) { return N->FNodes ? N->FNodes->Count() : 0; }
inline THtNode* ChildAt(const THtNode* N, int Index) {
  return static_cast<THtNode*>(static_cast<TObject*>(N->FNodes->Get(Index)));
}

// The open frames of a walk. A tree of derived nodes starts a walk per
// element (each derived child is asked through its own operation), so the
// first levels live in the walk itself (a heap block per element was most
// of the allocation of writing a document). Few, as a walk per level of
// derived nodes nests on the call stack.
template <class Frame>
class TFrameStack {
 public:
  bool Empty() const { return FCount == 0; }
  Frame& Back() { return FCount <= kInline ? FInline[FCount - 1] : FDeep.back(); }
  void Push(Frame F) {
    if (FCount < kInline)
      FInline[FCount] = std::move(F);
    else
      FDeep.push_back(std::move(F));
    ++FCount;
  }
  void Pop() {
    if (FCount > kInline) FDeep.pop_back();
    --FCount;
  }

 private:
  static constexpr size_t kInline = 4;
  Frame FInline[kInline];
  std::vector<Frame> FDeep;  // levels past kInline
  size_t FCount = 0;
};

// Depth-first walk of the children of Top.N (Frame has members N and I,
// the next child index). Visit(F, C) handles child C of frame F and returns
// a frame when C's children are to be walked next; Leave(F, Parent) follows
// the last child of F (Parent nil for Top).
template <class Frame, class Visit, class Leave>
void Walk(Frame Top, Visit&& VisitChild, Leave&& LeaveFrame) {
  TFrameStack<Frame> open;
  open.Push(std::move(Top));
  while (!open.Empty()) {
    Frame& f = open.Back();
    if (f.I >= ChildCount(f.N)) {
      Frame done = std::move(f);
      open.Pop();
      LeaveFrame(done, open.Empty() ? nullptr : &open.Back());
      continue;
    }
    THtNode* c = ChildAt(f.N, f.I++);
    if (std::optional<Frame> sub = VisitChild(f, c)) open.Push(std::move(*sub));
  }
}

}  // namespace nodewalk
}  // namespace ht
