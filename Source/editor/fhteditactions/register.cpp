/*
 * Makes the editor's actions creatable by class name, so a stored window definition can name an
 * action and the editor it works on. The Editor property is registered a single time behind a
 * flag, while the class registrations after it run on every call. A new concrete action needs a
 * line of its own here before a stored definition can create it.
 */
#include "editor/fhteditactions/fhteditactions.h"

#include <mutex>

#include "base/reflection.h"
#include "framework/components.h"

namespace ht {

void RegisterHtEditActions() {
  // The bound editor, set by name from a stored window definition; once,
  // as every registration adds an entry.
  static std::once_flag once;
  // If the registration throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    // Declared on the common base, since every action registered below derives from it. Writing
    // goes through SetEditor because FEditor is protected.
    RegisterRtti<THtEditAction>().Property(
        u"Editor", TypeInfo<THtmlEditor*>(), [](const THtEditAction& A) { return A.Editor(); },
        [](THtEditAction& A, THtmlEditor* V) { A.SetEditor(V); });
  });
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
  // Only the concrete formats are listed: their base THtTextStyleToggle has pure virtual Get and
  // Set, so no instance of it can be created. The alignment, list and colspan bases are left out
  // for the same reason.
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
