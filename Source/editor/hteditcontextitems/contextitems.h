// The item classes of the editor's toolbars. The space and the line break
// are complete; the others stand in until their toolbar items are built:
// they render nothing, so panels leave them out. EditContextItemsStartup
// registers every class by name for code that adds items by name.
#pragma once

#include "editor/hteditcontext/contextitem.h"

namespace ht {

// A separator between groups of buttons.
class THtEditContextSpace : public THtEditContextItem {
  HT_CLASS(THtEditContextSpace, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
};

// Starts a new row of buttons.
class THtEditContextLineBreak : public THtEditContextSpace {
  HT_CLASS(THtEditContextLineBreak, THtEditContextItemClass)
 public:
  using THtEditContextSpace::THtEditContextSpace;
  String Render() override;
};

#define HT_EDIT_CONTEXT_STANDIN(Name)          \
  class Name : public THtEditContextItem {     \
    HT_CLASS(Name, THtEditContextItemClass)    \
   public:                                     \
    using THtEditContextItem::THtEditContextItem; \
  };
HT_EDIT_CONTEXT_STANDIN(THtEditContexBold)
HT_EDIT_CONTEXT_STANDIN(THtEditContextItalic)
HT_EDIT_CONTEXT_STANDIN(THtEditContextUnderline)
HT_EDIT_CONTEXT_STANDIN(THtEditContexStrike)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFontSize)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFontFlex)
HT_EDIT_CONTEXT_STANDIN(THtEditContexSup)
HT_EDIT_CONTEXT_STANDIN(THtEditContexSub)
HT_EDIT_CONTEXT_STANDIN(THtEditContextTextColor)
HT_EDIT_CONTEXT_STANDIN(THtEditContextBGColor)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignLeft)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignCenter)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignRight)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignFull)
HT_EDIT_CONTEXT_STANDIN(THtEditContextAlign)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignTop)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignMiddle)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignBottom)
HT_EDIT_CONTEXT_STANDIN(THtEditContextClearFormat)
HT_EDIT_CONTEXT_STANDIN(THtEditContexFormatPainter)
HT_EDIT_CONTEXT_STANDIN(THtEditContextListStyle)
HT_EDIT_CONTEXT_STANDIN(THtEditContextDecreaseIndent)
HT_EDIT_CONTEXT_STANDIN(THtEditContextIncreaseIndent)
HT_EDIT_CONTEXT_STANDIN(THtEditContextLineHeight)
HT_EDIT_CONTEXT_STANDIN(THtEditContextColumns)
HT_EDIT_CONTEXT_STANDIN(THtEditContextAddTable)
HT_EDIT_CONTEXT_STANDIN(THtEditContextSmiles)
HT_EDIT_CONTEXT_STANDIN(THtEditContextEquation)
HT_EDIT_CONTEXT_STANDIN(THtEditContextSymbol)
HT_EDIT_CONTEXT_STANDIN(THtEditContextLink)
HT_EDIT_CONTEXT_STANDIN(THtEditContextSpellNext)
HT_EDIT_CONTEXT_STANDIN(THtEditContextPrint)
HT_EDIT_CONTEXT_STANDIN(THtEditContextAddImage)
HT_EDIT_CONTEXT_STANDIN(THtEditContextImageAlignLeft)
HT_EDIT_CONTEXT_STANDIN(THtEditContextImageAlignInline)
HT_EDIT_CONTEXT_STANDIN(THtEditContextImageAlignRight)
HT_EDIT_CONTEXT_STANDIN(THtEditContextImageAlignClear)
HT_EDIT_CONTEXT_STANDIN(THtEditContextBorder)
HT_EDIT_CONTEXT_STANDIN(THtEditContextCopy)
HT_EDIT_CONTEXT_STANDIN(THtEditContextTextCase)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFont)
HT_EDIT_CONTEXT_STANDIN(THtEditContextTextStyle)
HT_EDIT_CONTEXT_STANDIN(THtEditContextMergeCells)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFootnote)
#undef HT_EDIT_CONTEXT_STANDIN

// Registers every class of this unit by name (once; later calls do
// nothing).
void EditContextItemsStartup();

}  // namespace ht
