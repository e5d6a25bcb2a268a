// Freeing what a routing call may still be running in: a toolbar's click
// handler may clear or free the panel (with its items, window and host
// panel) that is routing the click. Inside a routing bracket such objects
// are kept until the outermost bracket ends.
#pragma once

#include "base/object.h"

namespace ht {

// Frees Obj now, or at the end of the outermost routing bracket.
void RetireObject(TObject* Obj);

class TRoutingBracket {
 public:
  TRoutingBracket();
  ~TRoutingBracket();
  TRoutingBracket(const TRoutingBracket&) = delete;
  TRoutingBracket& operator=(const TRoutingBracket&) = delete;
};

}  // namespace ht
