/*
 * A depth counter and one shared list decide whether an object is freed at once or kept until the
 * count is back at zero.
 */
#include "editor/hteditcontext/retire.h"

#include <vector>

namespace ht {

namespace {
int routingDepth = 0;
std::vector<TObject*>& Retired() {
  static std::vector<TObject*> list;
  return list;
}
}  // namespace

void RetireObject(TObject* Obj) {
  if (!Obj) return;
  if (routingDepth > 0)
    Retired().push_back(Obj);
  else
    FreeObject(Obj);
}

TRoutingBracket::TRoutingBracket() { ++routingDepth; }

TRoutingBracket::~TRoutingBracket() {
  if (--routingDepth > 0) return;
  // Freeing may retire more (an item's submenu).
  auto& list = Retired();
  while (!list.empty()) {
    TObject* obj = list.back();
    // Taken off the list before it is freed, so a bracket ending inside the destructor cannot free
    // it again.
    list.pop_back();
    FreeObject(obj);
  }
}

}  // namespace ht
