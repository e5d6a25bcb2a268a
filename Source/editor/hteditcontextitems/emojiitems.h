// The emoji button and its gallery of 42 pictures; a click on a picture
// embeds it at the caret, sized to the text around it.
#pragma once

#include "editor/hteditcontextitems/contextitems.h"

namespace ht {

// The emoji button takes part only with an empty selection outside table
// cells and no image (or other replaced element) at the caret.
class THtEditContextSmilesClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextSmiles : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextSmiles, THtEditContextSmilesClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // Embeds the clicked picture's encoded bytes at the caret; the gallery
  // stays open for the next one.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextSmileList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextSmileList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

// The gallery's pictures: resources "X62976" to "X63017" of type "PNG".
inline constexpr int kFirstEmoji = 62976, kEmojiCount = 42;
// Registers the embedded pictures (once per call; start-up calls it).
void RegisterEmojiResources();

}  // namespace ht
