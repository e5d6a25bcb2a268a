#include "editor/fhteditactions/fhteditactions.h"
#include "framework/components.h"

namespace ht {

void RegisterHtEditActions() {
  RegisterComponentClass<THtActionNew>();
  RegisterComponentClass<THtFileOpen>();
  RegisterComponentClass<THtFileSave>();
  RegisterComponentClass<THtFileSaveAs>();
  RegisterComponentClass<THtActionCopy>();
  RegisterComponentClass<THtActionCut>();
  RegisterComponentClass<THtActionPaste>();
  RegisterComponentClass<THtActionPasteImage>();
  RegisterComponentClass<THtActionUndo>();
  RegisterComponentClass<THtActionRedo>();
  RegisterComponentClass<THtActionFontBold>();
  RegisterComponentClass<THtActionFontItalic>();
  RegisterComponentClass<THtActionFontUnderline>();
  RegisterComponentClass<THtActionFontStrikeout>();
  RegisterComponentClass<THtActionSubscript>();
  RegisterComponentClass<THtActionSuperscript>();
  RegisterComponentClass<THtActionAlignLeft>();
  RegisterComponentClass<THtActionAlignRight>();
  RegisterComponentClass<THtActionAlignCenter>();
  RegisterComponentClass<THtActionAlignFull>();
  RegisterComponentClass<THtActionUnorderedList>();
  RegisterComponentClass<THtActionOrderedList>();
  RegisterComponentClass<THtActionIncreaseIndent>();
  RegisterComponentClass<THtActionDecreaseIndent>();
  RegisterComponentClass<THtActionAddUrl>();
  RegisterComponentClass<THtActionSetHeader>();
  RegisterComponentClass<THtActionAddChar>();
  RegisterComponentClass<THtActionMarkdownHighlight>();
  RegisterComponentClass<THtActionPascalHighlight>();
  RegisterComponentClass<THtActionHTMLHighlight>();
  RegisterComponentClass<THtTableAddRow>();
  RegisterComponentClass<THtTableDeleteRow>();
  RegisterComponentClass<THtTableInsertCol>();
  RegisterComponentClass<THtTableDeleteCol>();
  RegisterComponentClass<THtTableIncColspan>();
  RegisterComponentClass<THtTableDecColspan>();
}

}  // namespace ht
