// Why the last edit's boxes were not placed locally.
#pragma once

namespace ht {

// The check that first refused to place boxes locally after a change (the
// caller then lays out the document) since this was cleared, on this
// thread: a count over many pages sorts the whole layouts by it.
struct TRelayoutRefusal {
  const char* Function = nullptr;
  int Line = 0;
};
inline thread_local TRelayoutRefusal RelayoutRefusal;

}  // namespace ht
