// The count of nodes numbered in document order (TStyledHTMLNode::Index).
#pragma once

#include <cstdint>

namespace ht {

// Nodes given a number by a renumbering (the document's, a subtree's or a
// run's) on this thread; tests read it to see how much of a document a
// change numbered again.
inline thread_local int64_t NodesNumbered = 0;

}  // namespace ht
