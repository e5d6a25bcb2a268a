// One-click items of the selection and docked toolbars that place a
// selected image, edit links, toggle superscript and subscript, and insert
// symbols.
#pragma once

#include "editor/hteditcontextitems/contextitems.h"

namespace ht {

// The image items take part only while the caret is on an image or SVG
// element and nothing is selected.
class THtEditContextImageItemClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextImageItem : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextImageItem, THtEditContextImageItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // Each placement: its id, its icon, what it adds to the image's inline
  // style and whether it removes the float, and when it shows as active.
  struct TPlacement {
    const char16_t* Id;
    const char16_t* Icon;
    const char16_t* AddCSS;
    bool RemovesFloat;
  };
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  virtual const TPlacement& Placement() const = 0;
  // Whether the computed float, clear and display of E match the placement.
  virtual bool Matches(TElement* E) const = 0;

 private:
  // The editor's current element when it is a replaced element; nil
  // otherwise.
  TElement* ReplacedCurrent() const;
};

#define HT_EDIT_CONTEXT_IMAGE_ITEM(Name)                          \
  class Name : public THtEditContextImageItem {                   \
    HT_CLASS(Name, THtEditContextImageItemClass)                  \
   public:                                                        \
    using THtEditContextImageItem::THtEditContextImageItem;       \
                                                                  \
   protected:                                                     \
    const TPlacement& Placement() const override;                 \
    bool Matches(TElement* E) const override;                     \
  };
HT_EDIT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignLeft)
HT_EDIT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignRight)
HT_EDIT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignInline)
HT_EDIT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignClear)
#undef HT_EDIT_CONTEXT_IMAGE_ITEM

// A dialog's text as the document's HTML reads it back: U+0000 and unpaired
// surrogates have no written form and come back as U+FFFD. Values set on
// elements directly take this form first.
String AsReadBack(String V);

// The link item takes part with a selection, or with a replaced element at
// the caret.
class THtEditContextLinkClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

// Edits the link around the caret, or makes one of the selection, the word
// at the caret, the image at the caret or, outside any word, of the URL
// itself, through a three-field dialog.
class THtEditContextLink : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextLink, THtEditContextLinkClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 private:
  void EditLink(TElement* A);
  void NewLink(const String& Url, const String& Title, const String& Target);
};

// Superscript and subscript toggles; each switches the other off first.
class THtEditContexSup : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexSup, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexSub : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContexSub, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// Inserts a character chosen in the symbol picker, in the picker's font.
class THtEditContextSymbol : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextSymbol, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // The reference names the whole code point (a surrogate pair combined).
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// Url as a CSS url() in single quotes; quotes, parentheses, backslashes,
// line breaks and U+0000 percent-encoded, so the text cannot end the
// string or the declaration early.
String CSSUrl(const String& Url);

// The whole code point of the first character of S (a surrogate pair
// combined); 0 for an empty S.
uint32_t FirstCodePoint(const String& S);

// Registers the classes of this file, the emoji, spelling, alignment,
// print, copy and add-image items that the unit's list leaves out, and the
// emoji pictures.
void InsertItemsStartup();

}  // namespace ht
