// The pointer in the preview and thumbnail panels: choosing pages for
// output with Ctrl-clicks, the output order from the preview's sheets,
// dragging sheets with Ctrl, moving recorded text with Shift, double-click
// zoom and wheel paging in column view.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/numconv.h"
#include "editor/htpreview/previewcontroller.h"
#include "fhtmlcomp/htpanel.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/pages.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/replaced/imageelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// The 1-based sheet number of a sheet's id ("page" and the number); the
// conversion raises for an id that is no such text.
int SheetNumber(TElement* E) {
  // "page12" gives 12. The min keeps substr from throwing on an id shorter than four characters,
  // so that the failure comes from the conversion.
  const String id = E->GetAttribute(u"id");
  return StrToInt(StringView(id).substr(std::min<size_t>(4, id.size())));
}

// The pages of a sheet: [First, Last) within N pages; empty for a sheet
// outside them (a hand-edited preview).
void SheetPages(int64_t Sheet, int Per, int N, int& First, int& Last) {
  // With 10 pages at 4 to a sheet, sheet 2 gives 8 to 10 and sheet 3 gives nothing. The 64-bit
  // sheet number keeps the product from overflowing before it is compared with N.
  First = Last = 0;
  if (Sheet < 0 || Sheet * Per >= N) return;
  First = static_cast<int>(Sheet * Per);
  Last = std::min(N, First + Per);
}

// Shows the number of chosen sheets in the element with the id "title", and empties it at zero.
void SetTitle(THtDocument* D, int Count) {
  if (TElement* t = D ? D->GetElementbyId(u"title") : nullptr) t->SetInnerHTML(Count > 0 ? IntToStr(Count) : String());
}

}  // namespace

// Callers pass the sheet from one panel; its counterpart in the other is found by the id both
// share. Chosen sheets are marked "selected" among the thumbnails, while in the preview the sheets
// not chosen are marked "blended". FSelectionBlend holds the same state per page, true meaning
// left out.
void THtPreviewController::TogglePageSelection(TElement* ThumbElement, TElement* PreviewElement) {
  THtDocument* thumbs = ThumbDoc();
  THtDocument* preview = PreviewDoc();
  if (!ThumbElement && PreviewElement && thumbs) ThumbElement = thumbs->GetElementbyId(PreviewElement->GetAttribute(u"id"));
  else if (ThumbElement && !PreviewElement && preview)
    PreviewElement = preview->GetElementbyId(ThumbElement->GetAttribute(u"id"));
  if (!ThumbElement) return;
  // A sheet number outside the preview (a hand-edited page) selects nothing.
  int first, last;
  SheetPages(int64_t{SheetNumber(ThumbElement)} - 1, PagesPerSheet(), static_cast<int>(FSelectionBlend.size()), first,
             last);
  if (first == last) return;
  // The first choice blends everything, and the steps below then lift the blend from the clicked
  // sheet. With three single-page sheets, choosing the second leaves true, false, true.
  if (SelectedCount == 0) {
    if (preview)
      for (TElement* e = preview->NextElement(); e; e = e->NextElement())
        if (e->HasClass(u"page")) e->AddClass(u"blended");
    std::fill(FSelectionBlend.begin(), FSelectionBlend.end(), true);
  }
  // Read before the class is toggled, as both the page flags and the count depend on the old
  // state.
  const bool wasSelected = ThumbElement->HasClass(u"selected");
  for (int k = first; k < last; ++k) FSelectionBlend[static_cast<size_t>(k)] = wasSelected;
  // Counts sheets, not pages: at 4 pages to a sheet one click changes up to four flags but the
  // count by one.
  SelectedCount += wasSelected ? -1 : 1;
  ThumbElement->ToggleClass(u"selected");
  ThumbElement->StyleChanged(true);
  // Taking back the last choice must lift the blend from all sheets, not leave every page
  // excluded.
  if (SelectedCount <= 0) {
    ClearSelection();
  } else if (PreviewElement) {
    PreviewElement->ToggleClass(u"blended");
    PreviewElement->StyleChanged(true);
  }
  SetTitle(thumbs, SelectedCount);
  if (thumbs) thumbs->Refresh();
  if (preview) preview->Refresh();
}

void THtPreviewController::ClearSelection() {
  if (THtDocument* thumbs = ThumbDoc()) {
    for (TElement* e = thumbs->NextElement(); e; e = e->NextElement())
      if (e->HasClass(u"selected")) e->RemoveClass(u"selected");
    SetTitle(thumbs, 0);
  }
  if (THtDocument* preview = PreviewDoc())
    for (TElement* e = preview->NextElement(); e; e = e->NextElement())
      if (e->HasClass(u"blended")) e->RemoveClass(u"blended");
  ResetSelectionState();
  if (THtDocument* thumbs = ThumbDoc()) thumbs->Refresh();
  if (THtDocument* preview = PreviewDoc()) preview->Refresh();
}

// Carries the preview's state over to the print canvas: the sheet order becomes PrintOrder and the
// blend flags become each page's Disabled. Does nothing when the print document does not draw on a
// THtMetaCanvas.
void THtPreviewController::SetSelectedPages() {
  auto* c = FPrintDoc ? ObjectAs<THtMetaCanvas>(FPrintDoc->Surface) : nullptr;
  if (!c) return;
  const int n = c->PageCount();
  const int per = PagesPerSheet();
  std::vector<bool> listed(static_cast<size_t>(n), false);
  c->PrintOrder.clear();
  c->PrintOrder.reserve(static_cast<size_t>(n));
  auto add = [&](int Page) {
    // Skipping listed pages keeps PrintOrder a permutation of all pages, even if a sheet appears
    // twice in the preview.
    if (Page < 0 || Page >= n || listed[static_cast<size_t>(Page)]) return;
    listed[static_cast<size_t>(Page)] = true;
    c->PrintOrder.push_back(Page);
  };
  // The sheets in the order the preview shows them, each with its pages.
  if (THtDocument* preview = PreviewDoc())
    for (TElement* e = preview->NextElement(); e; e = e->NextElement()) {
      if (!e->HasClass(u"page")) continue;
      int first, last;
      // The "page" attribute counts from 0, unlike the number in the id. A missing or unreadable
      // one becomes -1 and yields no pages. With 6 pages at 2 to a sheet, showing sheets 2 and 0
      // gives 4, 5, 0, 1, and then 2, 3 from the loop below.
      SheetPages(StrToIntDef(e->GetAttribute(u"page"), -1), per, n, first, last);
      for (int k = first; k < last; ++k) add(k);
    }
  // Pages the preview does not show keep their place after the others.
  for (int k = 0; k < n; ++k) add(k);
  // Assigned for every page, so pages disabled by an earlier choice are enabled again; pages
  // beyond the flags count as enabled.
  for (int k = 0; k < n; ++k)
    if (THtPage* p = c->Page(k))
      p->Disabled = k < static_cast<int>(FSelectionBlend.size()) && FSelectionBlend[static_cast<size_t>(k)];
}

void THtPreviewController::ThumbElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  (void)Button;
  if (!Sender || !Sender->HasClass(u"page")) return;
  // With Ctrl the click only chooses; the current page stays.
  if (Shift.Contains(ssCtrl)) {
    TogglePageSelection(Sender, nullptr);
    return;
  }
  const int page = Sender->GetAttrI(u"page");
  if (SelectedCount > 0) ClearSelection();
  SetPage(page);
}

void THtPreviewController::PreviewElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  (void)Button;
  if (!Sender || !Sender->HasClass(u"page")) return;
  if (Shift.Contains(ssDouble) && PreviewPanel && PreviewPanel->ContentScale() < 0.5f) {
    // The id counts from 1 and SetPage from 0: a double-click on "page3" shows sheet 2.
    const int sheet = SheetNumber(Sender);
    SetZoom(-2);
    SetPage(sheet - 1);
  }
  // The click that ends a drag must not change the selection too. PreviewMouseMove sets the flag
  // and the next press clears it.
  if (PageMoved) return;
  if (Shift.Contains(ssCtrl)) TogglePageSelection(nullptr, Sender);
  else if (SelectedCount > 0) ClearSelection();
}

// Prepares one of two gestures that PreviewMouseMove carries out: Shift picks a recorded text,
// Ctrl a sheet. Shift wins when both are held.
void THtPreviewController::PreviewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
  (void)Sender;
  (void)Button;
  PageMoved = false;
  const TPoint p{RoundEven(X), RoundEven(Y)};
  if (Shift.Contains(ssShift)) {
    auto* img = ObjectAs<TImageElement>(GetPageImageAt(p));
    if (!img || !FPrintDoc) return;
    const int page = img->GetAttrI(u"page");
    // Cleared before the tests below, so a press on an image without picture or width leaves no
    // earlier text to be moved.
    FMovingText = nullptr;
    // The picture's own pixels per layout pixel; an image laid out with no
    // width moves nothing.
    if (!img->HI || !(img->ContentWidth > 0)) return;
    // A picture 1200 pixels wide laid out at 600 gives 2, so a press 50 layout pixels from its
    // left edge looks for text at 100.
    const float f = img->HI->Width / img->ContentWidth;
    const TPointF d = PreviewDoc()->ViewporttoDocument(TPointF{static_cast<float>(p.X), static_cast<float>(p.Y)});
    const float x = static_cast<float>(RoundEven((d.X - img->PageX()) * f));
    const float y = static_cast<float>(RoundEven((d.Y - img->PageY()) * f));
    FMovingText = FPrintDoc->GetMetaTextRecAt(page, x, y);
    if (FMovingText) {
      FMovingTextScreenPos = p;
      TextMovingEnabled = false;
      // The starting corner is kept so that each move is computed from the whole distance and
      // rounding does not add up.
      FMovingTextPos = TPointF{FMovingText->R.Left, FMovingText->R.Top};
    }
  } else if (Shift.Contains(ssCtrl)) {
    FDragPageStart = p;
    FDragPage = GetPageAt(FDragPageStart);
    // Remembers which document the sheet belongs to; a different count later means FDragPage must
    // no longer be used.
    FDragPageDoc = PreviewPanel ? PreviewPanel->DocumentsMade() : 0;
  }
}

void THtPreviewController::PreviewMouseMove(TObject* Sender, TShiftState Shift, float X, float Y) {
  (void)Sender;
  if (Shift.Contains(ssLeft) && Shift.Contains(ssShift) && FMovingText) {
    const float dx = X - FMovingTextScreenPos.X, dy = Y - FMovingTextScreenPos.Y;
    // More than 8 pixels on either axis starts the move, so a slight tremble shifts nothing. Once
    // started it stays on, and the text can be brought back close to its origin.
    if (std::fabs(dx) > 8 || std::fabs(dy) > 8) TextMovingEnabled = true;
    if (!TextMovingEnabled) return;
    const float s = PreviewScale();
    TRectF& r = FMovingText->R;
    // Size is taken first because r refers to the record itself: changing Left would already
    // change Width().
    const float w = r.Width(), h = r.Height();
    // Screen distance is divided by the scale: 20 pixels at a scale of 0.5 move the text by 40.
    r.Left = FMovingTextPos.X + dx / s;
    r.Top = FMovingTextPos.Y + dy / s;
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    // The cached drawing still has the text in its old place, so it is dropped before the repaint.
    if (THtDocument* d = PreviewDoc()) d->ResetCache();
    if (PreviewPanel) PreviewPanel->Repaint();
  } else if (Shift.Contains(ssLeft) && Shift.Contains(ssCtrl) && FDragPage) {
    // A preview rebuilt since the press (new styles, say) took the sheet.
    if (!PreviewPanel || PreviewPanel->DocumentsMade() != FDragPageDoc) {
      FDragPage = nullptr;
      return;
    }
    // A sheet needs more than 16 pixels on one axis; until then the gesture can still end as a
    // Ctrl-click.
    if (std::abs(RoundEven(X) - FDragPageStart.X) <= 16 && std::abs(RoundEven(Y) - FDragPageStart.Y) <= 16) return;
    const TPointF d = PreviewDoc()->ViewporttoDocument(
        TPointF{static_cast<float>(FDragPageStart.X), static_cast<float>(FDragPageStart.Y)});
    TElement* page = FDragPage;
    // Cleared before the drag begins, so further moves do not start a second one; the local
    // pointer keeps the sheet for the call. The drag starts from the point of the press, not the
    // current one.
    FDragPage = nullptr;
    PageMoved = true;
    page->BeginDrag(static_cast<float>(RoundEven(d.X)), static_cast<float>(RoundEven(d.Y)));
  }
}

void THtPreviewController::PreviewMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled) {
  (void)Sender;
  // Returning with Handled untouched leaves the wheel to others: with Ctrl, outside column view,
  // or with fewer than two pages.
  if (Shift.Contains(ssCtrl) || !FColumnMode || !FPrintDoc || FPrintDoc->Surface->PageCount() < 2) return;
  Handled = true;
  // Turning the wheel up goes back one sheet, down goes forward one; the size of the delta does
  // not matter.
  SetPage(FPage - (WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0));
}

}  // namespace ht
