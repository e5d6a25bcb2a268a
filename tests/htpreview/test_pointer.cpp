// The pointer in the preview and thumbnail panels: Ctrl-click selection,
// plain clicks, the output order, double-click zoom, Shift-drags of
// recorded text, Ctrl-drags of sheets and the wheel in column view, all
// through the form's pointer input.
#include "htcanvas/metarecords.h"
#include "preview_fixture.h"

namespace ht::test {
namespace {

// Reads the outcome of a selection from the two panels' documents, so the tests check what is
// shown along with the controller's own state. Clicks go in through the form.
class Pointer : public PreviewTest {
 protected:
  std::string Title() { return StringToUTF8(ThumbDoc()->GetElementbyId(u"title")->GetInnerHTML()); }
  std::string Blended() { return WithClass(PreviewDoc(), u"blended"); }
  // The parameter hides the fixture's method of the same name, hence this->. Sheets are numbered
  // from one here, as in their ids.
  void CtrlClickThumb(int Sheet) { Click(At(thumbs, this->Sheet(ThumbDoc(), Sheet)), {ssCtrl}); }
};

TEST_F(Pointer, CtrlClicksOnThumbnailsChooseSheets) {
  Show(PagesOf(4));
  CtrlClickThumb(2);
  CtrlClickThumb(3);
  // The sheets that are not chosen get dimmed, so choosing 2 and 3 marks 1 and 4.
  EXPECT_EQ(Blended(), "page1 page4");
  EXPECT_EQ(WithClass(ThumbDoc(), u"selected"), "page2 page3");
  EXPECT_EQ(Title(), "2");
  // True stands for a dimmed sheet, not a chosen one, with index 0 for page1.
  EXPECT_EQ(controller->SelectionBlend(), (std::vector<bool>{true, false, false, true}));
  // A second Ctrl-click takes the sheet out again.
  CtrlClickThumb(3);
  EXPECT_EQ(Blended(), "page1 page3 page4");
  EXPECT_EQ(Title(), "1");
  CtrlClickThumb(2);
  // With nothing chosen no sheet is dimmed. Dimming whatever is not selected would otherwise cover
  // all four.
  EXPECT_EQ(Blended(), "");
  EXPECT_EQ(WithClass(ThumbDoc(), u"selected"), "");
  EXPECT_EQ(Title(), "");
  EXPECT_EQ(controller->SelectedCount, 0);
  EXPECT_EQ(controller->SelectionBlend(), (std::vector<bool>(4, false)));
}

TEST_F(Pointer, CtrlClicksOnPreviewSheetsChooseThemToo) {
  Show(PagesOf(3));
  Click(At(preview, Sheet(PreviewDoc(), 1)), {ssCtrl});
  EXPECT_EQ(Blended(), "page2 page3");
  // The choice is made in the preview, yet the thumbnail is marked too: both panels show one
  // selection.
  EXPECT_EQ(WithClass(ThumbDoc(), u"selected"), "page1");
}

TEST_F(Pointer, PlainClicksClearTheSelection) {
  Show(PagesOf(8));
  CtrlClickThumb(2);
  // On a thumbnail: the selection goes and the preview goes to that sheet.
  Click(At(thumbs, Sheet(ThumbDoc(), 6)));
  EXPECT_EQ(controller->SelectedCount, 0);
  EXPECT_EQ(Blended(), "");
  // The sixth thumbnail has index 5, as Page() counts from zero.
  EXPECT_EQ(controller->Page(), 5);
  // On a preview sheet.
  CtrlClickThumb(2);
  Click(At(preview, Sheet(PreviewDoc(), 1)));
  EXPECT_EQ(controller->SelectedCount, 0);
}

TEST_F(Pointer, AClickEndingACtrlDragKeepsTheSelection) {
  Show(PagesOf(3));
  CtrlClickThumb(2);
  const TPointF p = At(preview, Sheet(PreviewDoc(), 1), 300, 300);
  Down(p, {ssCtrl});
  // 40 pixels is past the 16 at which a sheet drag begins, so the release below ends a drag.
  Move(TPointF{p.X + 40, p.Y}, {ssCtrl});
  EXPECT_TRUE(controller->PageMoved);
  // Ctrl is already up at the release, which would make this a plain click that clears the
  // selection. Because a sheet was dragged, the selection must stay.
  Up(TPointF{p.X + 40, p.Y}, {});
  EXPECT_EQ(controller->SelectedCount, 1);
}

TEST_F(Pointer, CtrlDragStartsTheSheetsDragPast16Pixels) {
  // The distance counts on each axis by itself and must exceed 16: 16 by 16 starts nothing
  // although the diagonal is about 22.6, while 17 on one axis does, in either direction.
  struct TCase {
    float DX, DY;
    bool Drag;
  } cases[] = {{10, 0, false}, {16, 16, false}, {17, 0, true}, {0, 17, true}, {-17, 0, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DX * 100 + c.DY);
    Show(PagesOf(3));
    TElement* sheet = Sheet(PreviewDoc(), 1);
    const TPointF p = At(preview, sheet, 300, 300);
    Down(p, {ssCtrl});
    // Pressing with Ctrl only arms the sheet; whether it becomes a drag is decided by the move.
    EXPECT_EQ(controller->DragPage(), sheet);
    Move(TPointF{p.X + c.DX, p.Y + c.DY}, {ssCtrl});
    EXPECT_EQ(controller->PageMoved, c.Drag);
    EXPECT_EQ(PreviewDoc()->DragElement == sheet, c.Drag);
    // Once the drag starts, the sheet passes from DragPage() to the document's DragElement, so
    // exactly one of the two holds it.
    EXPECT_EQ(controller->DragPage() == nullptr, c.Drag);
    Up(TPointF{p.X + c.DX, p.Y + c.DY}, {});
  }
}

TEST_F(Pointer, DoubleClickOnASmallSheetShowsTwoAcross) {
  struct TCase {
    int Zoom;
    bool Switch;
  } cases[] = {{40, true}, {60, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zoom);
    // The old controller is destroyed before the next is made. A single reset() with the new
    // object would construct it first, and both would be attached to the same panels for a while.
    controller.reset();
    controller.reset(NewObject<TTestController>(preview, thumbs, search));
    Show(PagesOf(8));
    controller->SetZoom(c.Zoom);
    Layout();
    const TPointF p = At(preview, Sheet(PreviewDoc(), 4));
    // A second's pause keeps these clicks from being joined with those of the previous row; the
    // two below follow without a pause and form a double click.
    HeadlessPlatform().Advance(1000);
    HeadlessPlatform().Click(form.get(), mbLeft, p.X, p.Y);
    HeadlessPlatform().Click(form.get(), mbLeft, p.X, p.Y);
    // At 40 percent the sheet counts as small: the zoom becomes two across and the clicked fourth
    // sheet, index 3, becomes the page. At 60 percent both stay as they were.
    EXPECT_EQ(controller->Zoom(), c.Switch ? -2 : c.Zoom);
    EXPECT_EQ(controller->Page(), c.Switch ? 3 : 0);
  }
}

TEST_F(Pointer, ShiftDragMovesRecordedTextPast8Pixels) {
  Show(u"<body style='margin:0'><p style='margin:0; font-size:40px'>moved</p></body>");
  THtMetaTextRec* rec = controller->PrintDoc()->GetMetaTextRecAt(0, 200, 200);
  // The record under a page point: find the word's place on the page.
  THtPageMeta* page = PageMeta(controller->PrintDoc(), 0);
  // Runs only if no text was found at the point above. ObjectAs() gives null for records of
  // another kind, so the loop goes on to the first text record.
  for (int i = 0; !rec && i < page->Meta->Count(); ++i) rec = ObjectAs<THtMetaTextRec>(page->Meta->GetRec(i));
  ASSERT_NE(rec, nullptr);
  const TRectF home = rec->R;
  TElement* img = PreviewDoc()->GetElementbyId(u"pageimage0");
  // Empty page space: nothing to move.
  const TPointF empty = At(preview, img, 500, 900);
  Down(empty, {ssShift});
  EXPECT_EQ(controller->MovingText(), nullptr);
  Up(empty, {ssShift});
  // The picture shows the page at its own size: the text's mapped place
  // plus a few pixels is on the word.
  const TRectF mapped = [&] {
    // Tries page points 10 apart from 0 to 190 on both axes and returns the first that hits the
    // record. Letters 40 pixels high are too large to slip between them. A result of -1 means no
    // hit and stops the test below.
    for (int i = 0; i < 20; ++i)
      for (int j = 0; j < 20; ++j)
        if (controller->PrintDoc()->GetMetaTextRecAt(0, i * 10.0f, j * 10.0f) == rec)
          return TRectF{i * 10.0f, j * 10.0f, 0, 0};
    return TRectF{-1, -1, 0, 0};
  }();
  ASSERT_GE(mapped.Left, 0);
  const TPointF on = At(preview, img, mapped.Left + 1, mapped.Top + 1);
  struct TCase {
    float DX;
    float Moved;
  } cases[] = {{5, 0}, {9, 9}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DX);
    // The drag writes to the record itself, so each row starts from the saved place; otherwise the
    // moves would add up.
    rec->R = home;
    Down(on, {ssShift});
    ASSERT_EQ(controller->MovingText(), rec);
    Move(TPointF{on.X + c.DX, on.Y}, {ssShift});
    // A drag of 5 moves nothing. One of 9 moves the text by the full 9, not just by the part
    // beyond the threshold of 8.
    EXPECT_FLOAT_EQ(rec->R.Left, home.Left + c.Moved);
    EXPECT_FLOAT_EQ(rec->R.Width(), home.Width());
    EXPECT_FLOAT_EQ(rec->R.Top, home.Top);
    Up(TPointF{on.X + c.DX, on.Y}, {ssShift});
  }
  // At half scale a drag moves the text twice as far on the page.
  rec->R = home;
  controller->SetZoom(50);
  Layout();
  // The screen point is worked out again, since the picture has a different size at the new zoom.
  const TPointF half = At(preview, img, mapped.Left + 1, mapped.Top + 1);
  Down(half, {ssShift});
  ASSERT_EQ(controller->MovingText(), rec);
  Move(TPointF{half.X, half.Y + 10}, {ssShift});
  // Screen distance is divided by the scale: 10 / 0.5 = 20 on the page.
  EXPECT_FLOAT_EQ(rec->R.Top, home.Top + 20);
  Up(TPointF{half.X, half.Y + 10}, {ssShift});
}

TEST_F(Pointer, TheWheelPagesInColumnView) {
  Show(PagesOf(5));
  controller->SetColumnMode(true);
  controller->SetPage(3);
  bool handled = false;
  // A positive delta goes back one page, from 3 to 2, and a negative one goes forward. Setting
  // handled keeps the panel from scrolling as well.
  controller->PreviewMouseWheel(preview, {}, 120, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(controller->Page(), 2);
  controller->PreviewMouseWheel(preview, {}, -120, handled);
  EXPECT_EQ(controller->Page(), 3);
  // With Ctrl, in row view or with one page the panel scrolls as usual.
  handled = false;
  controller->PreviewMouseWheel(preview, {ssCtrl}, 120, handled);
  EXPECT_FALSE(handled);
  controller->SetColumnMode(false);
  controller->PreviewMouseWheel(preview, {}, 120, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(controller->Page(), 3);
  Show(PagesOf(1));
  controller->SetColumnMode(true);
  controller->PreviewMouseWheel(preview, {}, 120, handled);
  EXPECT_FALSE(handled);
}

TEST_F(Pointer, TheWheelReachesTheControllerThroughThePanel) {
  Show(PagesOf(5));
  controller->SetColumnMode(true);
  controller->SetPage(2);
  // The same step as a direct call to the handler, but sent to the form at a point over the
  // preview, which shows that the panel passes the wheel on.
  HeadlessPlatform().MouseWheel(form.get(), 120, 500, 400);
  EXPECT_EQ(controller->Page(), 1);
}

TEST_F(Pointer, ANewPreviewForgetsTheSelectionAndThePointerTargets) {
  Show(PagesOf(3));
  CtrlClickThumb(2);
  const TPointF p = At(preview, Sheet(PreviewDoc(), 1), 300, 300);
  Down(p, {ssCtrl});
  Up(p, {ssCtrl});
  // The release leaves the sheet armed, so there really is a pointer to forget when the preview is
  // generated again.
  ASSERT_NE(controller->DragPage(), nullptr);
  controller->GeneratePreview();
  EXPECT_EQ(controller->DragPage(), nullptr);
  EXPECT_EQ(controller->SelectedCount, 0);
  // The list has one entry for each of the three new sheets, none of them dimmed.
  EXPECT_EQ(controller->SelectionBlend(), (std::vector<bool>(3, false)));
  // A move with Ctrl held has nothing armed now.
  Move(TPointF{p.X + 40, p.Y}, {ssCtrl});
  EXPECT_FALSE(controller->PageMoved);
  // Nor after the panel rebuilt its document by itself.
  Down(p, {ssCtrl});
  // Changing the styles makes the panel rebuild its document without the controller being asked.
  // The sheet armed by the press no longer belongs to it, so the move must drop it and not start a
  // drag.
  preview->Styles()->SetText(u".page {display: inline-block; margin: 3px}");
  Move(TPointF{p.X + 40, p.Y + 1}, {ssCtrl});
  EXPECT_FALSE(controller->PageMoved);
  EXPECT_EQ(controller->DragPage(), nullptr);
  Up(TPointF{p.X + 40, p.Y + 1}, {});
}

TEST_F(Pointer, SheetNumbersOutsideThePreviewAreIgnored) {
  Show(PagesOf(2));
  TElement* bogus = Sheet(PreviewDoc(), 2);
  // The sheet number is read from the element's id, so changing the id is enough to ask for sheets
  // that do not exist: 9 of 2, then 0, then a very large one.
  bogus->SetAttribute(u"id", u"page9");
  controller->TogglePageSelection(nullptr, bogus);
  bogus->SetAttribute(u"id", u"page0");
  controller->TogglePageSelection(nullptr, bogus);
  // This number still fits a 32-bit integer, so it converts without an error and has to be turned
  // away by the range check.
  bogus->SetAttribute(u"id", u"page999999999");
  controller->TogglePageSelection(nullptr, bogus);
  EXPECT_EQ(controller->SelectedCount, 0);
  // A sheet index past the pages adds nothing to the output order.
  bogus->SetAttribute(u"page", u"999999999");
  controller->BlendPagesforSelection();
  controller->SetSelectedPages();
  // The order holds indexes from zero. With nothing selected it lists both pages, and the
  // oversized index has added no entry.
  EXPECT_EQ(static_cast<THtMetaCanvas*>(controller->PrintDoc()->Surface)->PrintOrder, (std::vector<int32_t>{0, 1}));
  bogus->SetAttribute(u"id", u"pagex");
  ASSERT_NE(Sheet(ThumbDoc(), 2), nullptr);
  Sheet(ThumbDoc(), 2)->SetAttribute(u"id", u"pagex");
  // An id without a number is not ignored like one out of range: the conversion fails and the
  // exception reaches the caller.
  EXPECT_THROW(controller->TogglePageSelection(nullptr, bogus), EConvertError);
}

}  // namespace
}  // namespace ht::test
