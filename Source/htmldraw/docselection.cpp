/*
 * Resets a selection to no ends and tests whether it spans anything.
 */
#include "htmldraw/docselection.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TDocSelection, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtMouseEvent, TObject)

void TDocSelection::Clear() {
  StartElement = EndElement = nullptr;
  StartPos = EndPos = 0;
  CellMode = false;
  SingleTable = false;
}

bool TDocSelection::IsEmpty() const {
  // One missing end is enough; so is a caret, such as both ends at position 5 of one element.
  return !StartElement || !EndElement || (StartElement == EndElement && StartPos == EndPos);
}

}  // namespace ht
