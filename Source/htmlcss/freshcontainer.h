// The container a parent has just found, lent to its children: the style
// and box passes go parent first, so a child of an inline parent takes the
// parent's container instead of walking up through every inline ancestor
// again, which made deep inline nesting quadratic.
#pragma once

#include <cstdint>
#include <utility>

namespace ht {

class TStyledHTMLNode;

namespace freshcontainer {

// The node whose container the live TFreshContainer lends; nil outside
// the passes.
inline thread_local const TStyledHTMLNode* FreshOf = nullptr;
// The node the last walk of FindContainer was for.
inline thread_local const TStyledHTMLNode* LastWalked = nullptr;
// Ancestors FindContainer looked at, on this thread; tests read it to see
// the cost of a pass over deep nesting.
inline thread_local int64_t Steps = 0;

}  // namespace freshcontainer

// Made right after Parent's FindContainer, and while alive, lends Parent's
// container to the nodes whose nearest styled ancestor it is, when Parent
// is an inline box. Lends nothing when the last walk was not Parent's own
// (a class with a rule of its own, no walk at all).
class TFreshContainer {
 public:
  explicit TFreshContainer(const TStyledHTMLNode* Parent)
      : FOuter(std::exchange(freshcontainer::FreshOf,
                             Parent && std::exchange(freshcontainer::LastWalked, nullptr) == Parent ? Parent
                                                                                                    : nullptr)) {}
  ~TFreshContainer() { freshcontainer::FreshOf = FOuter; }
  TFreshContainer(const TFreshContainer&) = delete;
  TFreshContainer& operator=(const TFreshContainer&) = delete;

 private:
  const TStyledHTMLNode* FOuter;
};

}  // namespace ht
