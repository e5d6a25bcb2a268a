// The item classes of the editor's toolbars. The space and the line break
// are complete; the others stand in until their toolbar items are built:
// they render nothing, so panels leave them out. EditContextItemsStartup
// registers every class by name: the editor, below this unit, adds the
// items of its default toolbars by name. The equation button is the
// equation editor's (htmatheditor), which registers it itself.
#pragma once

#include "editor/hteditcontext/contextitem.h"

namespace ht {

class THtmlEditor;

// The class of the items that work on the editor: they stand aside while
// the caret is on an image and nothing is selected (the image items take
// their place).
class THtEditContextHTMLItemClass : public THtEditContextItemClass {
 public:
  using THtEditContextItemClass::THtEditContextItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

// An item that acts on the editor owning its panel.
class THtEditContextHTMLItem : public THtEditContextItem {
  HT_CLASS(THtEditContextHTMLItem, THtEditContextHTMLItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  // The owner panel's editor object; nil without one. Raises EInvalidCast
  // when the panel was made for an object of another class.
  THtmlEditor* Editor() const;
  // The owner panel is on an editor (Editor answers it without raising).
  bool HasEditor() const;
};

// A separator between groups of buttons.
class THtEditContextSpace : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextSpace, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

// Starts a new row of buttons.
class THtEditContextLineBreak : public THtEditContextSpace {
  HT_CLASS(THtEditContextLineBreak, THtEditContextHTMLItemClass)
 public:
  using THtEditContextSpace::THtEditContextSpace;
  String Render() override;
};

// The copy item works without the editor; the others act on it.
#define HT_EDIT_CONTEXT_STANDIN_OF(Name, Parent) \
  class Name : public Parent {                   \
    HT_CLASS(Name, Parent##Class)                \
   public:                                       \
    using Parent::Parent;                        \
  };
#define HT_EDIT_CONTEXT_STANDIN(Name) HT_EDIT_CONTEXT_STANDIN_OF(Name, THtEditContextHTMLItem)
#undef HT_EDIT_CONTEXT_STANDIN
#undef HT_EDIT_CONTEXT_STANDIN_OF

// Registers every class of this unit by name (once; later calls do
// nothing).
void EditContextItemsStartup();
// Frees what start-up made for the items (the style book); a later
// start-up makes it again.
void EditContextItemsShutdown();

}  // namespace ht
