// The collapsed alignment button of a narrow docked toolbar, the print
// button, the copy button and the add-image button.
#pragma once

#include "editor/hteditcontextitems/liveitem.h"
#include "htmlcss/cssenums.h"

namespace ht {

// Shown only on a panel that may collapse, in an editor at most 1000
// pixels wide at 96 DPI.
class THtEditContextAlignClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

// One button with the icon of the caret's paragraph alignment and a
// drop-down of the four alignments.
class THtEditContextAlign : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextAlign, THtEditContextAlignClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  // Swaps the icon when the caret's alignment changed to one with an icon;
  // an alignment without one leaves the button as it is.
  void UpdateState() override;
  // Closes the drop-down first (restoring nothing: nothing is previewed),
  // then aligns the caret's paragraph as one undo step of its own.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

  THAlign FLastAlign = thInherit;
};

// The drop-down: one row per alignment, with ids no item of it carries, so
// a click reaches the alignment item.
class THtEditContextAlignList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextAlignList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

// The icon of an alignment; "" for one without an icon.
String AlignIcon(THAlign A);

// Shown while the process has a preview service.
class THtEditContextPrintClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextPrint : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextPrint, THtEditContextPrintClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // The modal print preview of the editor's document; a click while one
  // is open does nothing.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextCopy : public THtEditContextItem {
  HT_CLASS(THtEditContextCopy, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// Shown always, also with an image at the caret.
class THtEditContextAddImageClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class TAddImageForm;

// Inserts an image (or a block's background) from a file or URL, or edits
// the image at the caret, through the add-image dialog.
class THtEditContextAddImage : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextAddImage, THtEditContextAddImageClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 private:
  void EditImage(TAddImageForm* F, TElement* Img);
  void InsertImage(TAddImageForm* F);
};

// The lower-case image type of encoded bytes by their signature ("png",
// "jpeg", "gif", "bmp"); Fallback for anything else.
String EmbeddedImageFormat(const TBytes& Bytes, const String& Fallback);

}  // namespace ht
