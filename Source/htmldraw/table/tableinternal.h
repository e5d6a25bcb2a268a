// Helpers the table editing files share: new table elements made through
// the tag registry.
#pragma once

#include "htmldraw/table/tableelements.h"

namespace ht {

// A new element of the registry's class for Tag (T when the class is no
// T), not in the tree.
template <class T>
T* MakeElement(TElement* Owner, StringView Tag) {
  const THtNodeClass* cls = Owner->GetElementClass(Tag);
  THtNode* n = cls ? cls->Create() : nullptr;
  auto* e = ObjectAs<T>(n);
  if (!e) {
    FreeObject(n);
    e = NewObject<T>();
  }
  e->SetTag(Tag);
  return e;
}

// A cell off the grid until the model is rebuilt, so no lookup finds it at
// a column it does not hold.
inline TTableCell* MakeCell(TElement* Owner, StringView Tag) {
  TTableCell* c = MakeElement<TTableCell>(Owner, Tag);
  c->Col = -1;
  return c;
}

}  // namespace ht
