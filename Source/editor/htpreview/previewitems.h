// The print preview's toolbar items: one button each, rendered as HTML and
// calling one operation of the preview controller (the toolbar panel's
// editor object); the zoom, save and merge buttons open a list.
#pragma once

#include "editor/hteditcontext/contextitem.h"

namespace ht {

class THtPreviewController;

class THtPreviewItem : public THtEditContextItem {
  HT_CLASS(THtPreviewItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  // The owning panel's editor object; nil when the item has no panel or the
  // panel serves something else.
  THtPreviewController* Controller() const;
};

#define HT_PREVIEW_ITEM(Name, Click)          \
  class Name : public THtPreviewItem {        \
    HT_CLASS(Name, THtEditContextItemClass)   \
   public:                                    \
    using THtPreviewItem::THtPreviewItem;     \
    String Render() override;                 \
    Click                                     \
  };
#define HT_PREVIEW_CLICK void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
#define HT_PREVIEW_LIST_CLICK \
  HT_PREVIEW_CLICK            \
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

HT_PREVIEW_ITEM(THtPreviewThumb, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewFind, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewPrint, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewPageSize, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewMerge, HT_PREVIEW_LIST_CLICK)
HT_PREVIEW_ITEM(THtPreviewPageFirst, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewItemPrevious, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewPageNum, )
HT_PREVIEW_ITEM(THtPreviewItemNext, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewPageLast, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewBrowser, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewSave, HT_PREVIEW_LIST_CLICK)
HT_PREVIEW_ITEM(THtPreviewColumnMode, HT_PREVIEW_CLICK)
HT_PREVIEW_ITEM(THtPreviewZoom, HT_PREVIEW_LIST_CLICK)
// The lists the three drop-down buttons open.
HT_PREVIEW_ITEM(THtPreviewSaveList, )
HT_PREVIEW_ITEM(THtPreviewZoomList, )
HT_PREVIEW_ITEM(THtPreviewMergeList, )

#undef HT_PREVIEW_ITEM
#undef HT_PREVIEW_CLICK
#undef HT_PREVIEW_LIST_CLICK

}  // namespace ht
