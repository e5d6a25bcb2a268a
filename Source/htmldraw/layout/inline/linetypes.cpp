/*
 * Instantiates the class macros for the line types and looks up an element's run by line number.
 */
#include "htmldraw/layout/inline/linetypes.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtLineBlock, THtTextRunClassOf<THtLineBlock>, THtTextRun)
HT_IMPLEMENT_SIMPLE_CLASS(THtLineBlocks, THtObjectList)
HT_IMPLEMENT_SIMPLE_CLASS(TFlow, TObject)

THtLineBlock* THtLineBlocks::GetLineBlock(int Line) const {
  // Scans in creation order, so of several runs sharing Line the lowest index wins.
  for (int i = 0; i < Count(); ++i)
    if (GetBlock(i)->Line == Line) return GetBlock(i);
  return nullptr;
}

}  // namespace ht
