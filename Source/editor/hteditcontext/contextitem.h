// A toolbar item: renders one fragment of its panel's HTML document, hears
// the clicks and hovers on that document's elements, shows state through
// CSS classes on its own element, and may own a submenu (a panel of its
// own). Panels create items from a class reference; an item class adds no
// construction of its own (its settings are made in Render).
#pragma once

#include "base/object.h"
#include "base/ustring.h"
#include "framework/controltypes.h"
#include "htutils/geometry.h"

namespace ht {

class TElement;
class THtDocument;
class THtEditContextItem;
class THtEditContextPanel;

// The class of an item: its virtual constructor and the class function
// IsApplicable.
class THtEditContextItemClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtEditContextItem* Create(THtEditContextPanel* AOwner) const;
  // Whether items of the class take part (rendered and updated) for the
  // panel's editor object E. True.
  virtual bool IsApplicable(const TObject* E, bool AllowCollapse) const;
};
template <class T, class Base = THtEditContextItemClass>
class THtEditContextItemClassOf : public Base {
 public:
  using Base::Base;
  THtEditContextItem* Create(THtEditContextPanel* AOwner) const override { return NewObject<T>(AOwner); }
};
using CHtEditContextItem = const THtEditContextItemClass*;

class THtEditContextItem : public TObject {
  HT_CLASS(THtEditContextItem, THtEditContextItemClass)
 public:
  explicit THtEditContextItem(THtEditContextPanel* AOwner);
  ~THtEditContextItem() override;
  // Frees the submenu (after a routing call has finished with it).
  void BeforeDestruction() override;

  // Nil once the panel has let the item go (it may still be finishing a
  // handler).
  THtEditContextPanel* Owner() const { return FOwner; }
  THtEditContextPanel* Submenu() const { return FSubmenu; }
  // The owner panel's document; nil while the panel has no host control.
  THtDocument* Document() const;

  // The owner panel's translation of Key; Default when that is Key itself
  // and Default is not empty.
  virtual String Translate(const String& Key, const String& Default = String());
  // Sets Id, then answers the fragment; "" renders nothing.
  virtual String Render();
  // The submenu's items update with it.
  virtual void UpdateState();
  // UpdateState sets again every part of the item's page that it may have
  // changed since Render: a page only the updates changed shows as built
  // once the next update has run.
  virtual bool UpdateSetsWholeState() const { return false; }
  // A click on an element whose id is the item's Id.
  virtual void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  virtual void OnElementEnter(TElement* Sender);
  virtual void OnElementExit(TElement* Sender);
  // A click on an element whose id no item of the panel has.
  virtual void OnAnyClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  // Opens the submenu at a screen point, or closes it when it shows.
  virtual void ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, int DefaultWidth);
  // Hides the submenu; the owner's fading starts again from the pointer.
  virtual void HideSubmenu();
  // A click in the submenu that matched no item of the submenu.
  virtual void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  virtual void OnSubmenuElementEnter(TElement* Sender);
  virtual void OnSubmenuElementExit(TElement* Sender);

  // Opens the submenu below Sender, or closes it when it shows.
  void ShowSubmenu(TElement* Sender, CHtEditContextItem SubmenuClass, int DefaultWidth);
  bool SubmenuShown() const;
  // The first element of the document whose id is Id; raises
  // EHtmlEditorException when there is none.
  TElement* SelfElement() const;
  void SetActive(bool AActive);
  // Sets E's content to HTML unless it holds that already: an update that
  // shows what the page shows leaves the page alone (nothing to style
  // again, no state of the page changed).
  static void ShowContent(TElement* E, const String& HTML);
  // X times the owner's screen scale, rounded up.
  int ScreenScaled(float X) const;
  String ColorPaletteHTML();

  String Id;

 protected:
  THtEditContextPanel* FOwner = nullptr;
  THtEditContextPanel* FSubmenu = nullptr;  // owned
  int FDefaultSubmenuWidth = 300;

 private:
  // A panel that lets an item go (cleared or freed) clears its owner.
  friend class THtEditContextPanel;
  // Creates the submenu on first use; false when the submenu was showing
  // and has been closed instead.
  bool PrepareSubmenu(CHtEditContextItem SubmenuClass, int DefaultWidth);
};

// The first element of D (in document order) with that id; nil when none
// (or D is nil).
TElement* FirstElementById(THtDocument* D, StringView Id);

// The colour dialog: a borderless 300 x 250 form at the screen centre with
// a colour chooser (starting at Color) over OK and Cancel. True, with the
// chosen colour in Color, when closed with OK; False, Color unchanged,
// otherwise. The form is freed either way.
bool ShowColorDialog(uint32_t& Color);

}  // namespace ht
