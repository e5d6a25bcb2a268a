// The controller: preview markup and page pictures, zoom, pages per sheet,
// column view and navigation, read through the panels' documents, their
// scale and their scroll targets.
#include <cmath>

#include "preview_fixture.h"
#include "base/numconv.h"
#include "htmldraw/paging/previewtemplates.h"
#include "htmldraw/replaced/imageelement.h"

namespace ht::test {
namespace {

using Controller = PreviewTest;

TEST_F(Controller, PreviewAndThumbnailsShowThePagesAsPictures) {
  Show(PagedLines(30));
  const int n = Pages();
  // 30 lines of 100 px are 3000 px of text, more than two pages of 1123 px can hold, so at least
  // three pages follow.
  ASSERT_GE(n, 3);
  // The preview at 100 %, the thumbnails at 12 %, both in rows.
  EXPECT_EQ(preview->HTML()->Text().find(u"<body class=\"row\">") != String::npos, true);
  // The expected markup comes from the same template function the preview uses: zoom in percent,
  // pages across, pages down, column view. The test therefore pins the arguments the controller
  // passes, not the markup itself. Both sides are right-trimmed because the panel's text may
  // differ in trailing white space.
  EXPECT_EQ(StringToUTF8(TrimRight(preview->HTML()->Text())),
            StringToUTF8(TrimRight(GeneratePrintPreviewTemplate(controller->PrintDoc(), 100, 1, 1, false))));
  EXPECT_EQ(StringToUTF8(TrimRight(thumbs->HTML()->Text())),
            StringToUTF8(TrimRight(GeneratePrintPreviewTemplate(controller->PrintDoc(), 12, 1, 1, false))));
  // Every picture is the page its source names.
  int pictures = 0;
  for (THtDocument* d : {PreviewDoc(), ThumbDoc()})
    for (TElement* e = d->NextElement(); e; e = e->NextElement())
      if (e->HasClass(u"pageimage")) {
        auto* img = ObjectAs<TImageElement>(e);
        ASSERT_NE(img, nullptr);
        ASSERT_NE(img->HI, nullptr) << StringToUTF8(img->GetAttribute(u"src"));
        // The src attribute holds a bare page index counted from 0, whereas the sheet ids (page1,
        // page2 and so on) count from 1.
        const int page = StrToInt(img->GetAttribute(u"src"));
        // The picture must refer to the page's own recording. An equal-looking copy would fail
        // here.
        EXPECT_EQ(img->HI->Content, PageMeta(controller->PrintDoc(), page)->Meta);
        ++pictures;
      }
  // With one page per sheet, each page appears once in the preview and once in the thumbnails. A
  // missing image class would otherwise let the loop above pass without checking anything.
  EXPECT_EQ(pictures, 2 * n);
}

TEST_F(Controller, OnlyDecimalSourcesBelowThePageCountGivePictures) {
  Show(PagedLines(12));
  const int n = Pages();
  THtDocument* d = controller->PrintDoc();
  // With n pages the valid sources run from 0 to n - 1, so n itself is the first one refused. The
  // last entry has too many digits for a 32-bit integer and must give no picture instead of
  // wrapping to some page.
  struct TCase {
    String Url;
    bool Picture;
  } cases[] = {{u"0", true}, {IntToStr(n - 1), true}, {IntToStr(n), false}, {u"-1", false},
               {u"1x", false}, {u" 1", false}, {u"0x1", false}, {u"", false}, {u"99999999999", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Url));
    // The caller owns the image GetPageImage returns, hence the unique_ptr.
    std::unique_ptr<THtImage> img(controller->GetPageImage(d, c.Url, nullptr));
    EXPECT_EQ(img != nullptr, c.Picture);
  }
}

TEST_F(Controller, ASheetCellPastTheLastPageStaysEmpty) {
  Show(PagesOf(5));
  ASSERT_EQ(Pages(), 5);
  controller->SetMerge(2);
  Layout();
  // Five pages at two per sheet need three sheets, which have six cells numbered 0 to 5. Pages()
  // is 5, so this is the sixth cell, which exists in the markup but has no page to show.
  TElement* last = PreviewDoc()->GetElementbyId(u"pageimage" + IntToStr(Pages()));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(ObjectAs<TImageElement>(last)->HI, nullptr);
  EXPECT_NE(ObjectAs<TImageElement>(PreviewDoc()->GetElementbyId(u"pageimage0"))->HI, nullptr);
}

TEST_F(Controller, SetPrintDocHooksEveryPageAndSizesTheBlendArrays) {
  Show(PagedLines(30));
  const int n = Pages();
  EXPECT_EQ(controller->SearchPagesBlend().size(), static_cast<size_t>(n));
  EXPECT_EQ(controller->SelectionBlend().size(), static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) EXPECT_TRUE(static_cast<bool>(PageMeta(controller->PrintDoc(), i)->Meta->OnDrawRecord()));
  // A search flag survives a new print document of more pages; the new
  // pages start without one.
  controller->SetSearchText(u"line3");
  // Taken by value on purpose: SetPrintDoc resizes the array behind this accessor, and a reference
  // would compare the new flags with themselves.
  const std::vector<bool> before = controller->SearchPagesBlend();
  THtDocument* old = controller->PrintDoc();
  controller->SetPrintDoc(Paged(PagedLines(50)));
  FreeObject(old);
  controller->GeneratePreview();
  const std::vector<bool>& after = controller->SearchPagesBlend();
  ASSERT_GT(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  // The longer text also has line30 to line39, which match "line3", and some of them fall on the
  // added pages. That their flags are still false shows that a new print document does not run the
  // search again.
  for (size_t i = before.size(); i < after.size(); ++i) EXPECT_FALSE(after[i]) << i;
}

TEST_F(Controller, TheAbstractOperationsRaiseOnTheBaseClass) {
  // Null panels are enough, since these five operations raise in the base class itself.
  // TTestController overrides each of them to record the call instead.
  TOwned<THtPreviewController> base(NewObject<THtPreviewController>(nullptr, nullptr, nullptr));
  EXPECT_THROW(base->PageSetup(), EAbstractError);
  EXPECT_THROW(base->SaveAs(u"PDF"), EAbstractError);
  EXPECT_THROW(base->OpenBrowser(), EAbstractError);
  EXPECT_THROW(base->ShowSearch(), EAbstractError);
  EXPECT_THROW(base->ShowThumbnails(), EAbstractError);
}

TEST_F(Controller, DestroyLetsThePanelsDropThePicturesFirst) {
  Show(PagedLines(12));
  controller.reset();
  // The panels live on, empty, and paint without the freed pages.
  for (THtPanel* p : {preview, thumbs, search}) EXPECT_EQ(Html(p), "");
  Layout();
}

// --- zoom ---

TEST_F(Controller, ZoomIsCutToTwoDecimalsForTheScreenDPI) {
  Show(PagedLines(12));
  // The figures below rest on these two widths: the area is 30 px narrower than the 1030 px panel,
  // and the page is 794 px wide, 824 with its 30 px allowance.
  ASSERT_EQ(controller->PreviewArea().Width, 1000);
  ASSERT_FLOAT_EQ(controller->PrintDoc()->PageWidthPixels, 794);
  struct TCase {
    int DPI, Zoom;
    float Scale;
  } cases[] = {
      {96, -2, 0.60f},   // 1000 / 824 / 2 = 0.607: cut, not rounded
      {144, 150, 1.0f},  // 1.5 x 96 / 144
      {96, 75, 0.75f},
      {120, 100, 0.8f},
      {96, -1, 0.78f},  // the height fits: 900 / 1147
  };
  // Positive values are percentages, scaled by 96 / DPI: 100 at 120 DPI gives 0.8. Negative ones
  // fit the page to the panel. For -1 the width alone would allow 1000 / 824 = 1.21, but the
  // height allows only 900 / 1147 = 0.784, which is cut to 0.78. Zoom() still returns the value
  // asked for, not the resulting scale.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zoom);
    preview->CurrentDPI = c.DPI;
    controller->SetZoom(c.Zoom);
    EXPECT_EQ(controller->Zoom(), c.Zoom);
    EXPECT_FLOAT_EQ(preview->ContentScale(), c.Scale);
  }
}

TEST_F(Controller, ZoomToTheCurrentScaleDoesNotScroll) {
  Show(PagedLines(60));
  controller->SetPage(3);
  controller->SetPageCalls.clear();
  controller->SetZoom(100);
  EXPECT_TRUE(controller->SetPageCalls.empty());
  EXPECT_EQ(controller->Page(), 3);
  // Another scale scrolls back to the page it was on.
  controller->SetZoom(50);
  EXPECT_FLOAT_EQ(preview->ContentScale(), 0.5f);
  EXPECT_EQ(controller->SetPageCalls, std::vector<int>{3});
  EXPECT_EQ(controller->Page(), 3);
  // Page 3 counts from 0, so its sheet is page4. The 16 px gap above the sheet comes off in
  // document pixels, before scaling: a sheet at 3416 would give (3416 - 16) x 0.5 = 1700.
  EXPECT_FLOAT_EQ(preview->FTargetYOffset, std::round((Sheet(PreviewDoc(), 4)->PageY() - 16) * 0.5f));
}

TEST_F(Controller, ZoomOfNothingChangesNothing) {
  Show(PagedLines(12));
  struct TCase {
    int DPI, Width, Zoom;
  } cases[] = {{0, 1030, 100}, {96, 1030, 0}, {96, 1030, -101}, {96, 20, -2}, {96, 0, -1}, {-5, 1030, 50}};
  // These are the inputs that could divide by zero or turn the scale negative: no DPI, a negative
  // DPI, zooms out of range, and panels narrower than the 30 px taken off for the preview area.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zoom);
    preview->CurrentDPI = c.DPI;
    preview->SetWidth(c.Width);
    controller->SetZoom(c.Zoom);
    const float s = preview->ContentScale();
    EXPECT_TRUE(std::isfinite(s) && s >= 0.1f && s <= 100) << s;
  }
}

TEST_F(Controller, ColumnViewZoomFitsTheHeight) {
  Show(PagedLines(12));
  controller->SetColumnMode(true);
  const float fitH = 900.0f / (1123 + 24);
  // Column view keeps 5 % of the height free: 900 / 1147 x 0.95 = 0.7454, cut to 0.74. The factor
  // 9600 / 96 is 100 percent times 96, divided by the screen DPI.
  EXPECT_FLOAT_EQ(preview->ContentScale(), std::trunc(fitH * 0.95f * 9600 / 96) / 100);
}

// --- pages per sheet ---

TEST_F(Controller, MergeLaysPagesOnSheetsByTheirOrientation) {
  struct TCase {
    const char16_t* Page;
    int Merge, H, V;
    TCSSOrientation Sheet;
  } cases[] = {
      {u"A4 portrait", 2, 2, 1, coLandscape}, {u"A4 landscape", 2, 1, 2, coPortrait},
      {u"A4 portrait", 4, 2, 2, coPortrait},  {u"A4 landscape", 4, 2, 2, coLandscape},
      {u"A4 portrait", 6, 3, 2, coLandscape}, {u"A4 landscape", 6, 2, 3, coPortrait},
      {u"A4 portrait", 1, 1, 1, coDefault},
      // A page without a page rule is as tall as A4: portrait.
      {nullptr, 2, 2, 1, coLandscape},
  };
  // Two or six pages turn the sheet against the page's orientation, four keep it, and a single
  // page leaves the orientation at its default.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Merge);
    // The old controller has to go first. In a single reset the new one would be built before the
    // old one is destroyed, and that destruction empties the panels they share.
    controller.reset();
    controller.reset(NewObject<TTestController>(preview, thumbs, search));
    Show(PagedLines(12, c.Page ? u"@page {size: " + String(c.Page) + u"}" : String()));
    controller->SetMerge(c.Merge);
    EXPECT_EQ(controller->Merge(), c.Merge);
    EXPECT_EQ(controller->HPages, c.H);
    EXPECT_EQ(controller->VPages, c.V);
    EXPECT_EQ(controller->MultipageOrientation, c.Sheet);
    EXPECT_EQ(Html(preview),
              StringToUTF8(GeneratePrintPreviewTemplate(controller->PrintDoc(), 100, c.H, c.V, false)));
  }
}

TEST_F(Controller, AnUnknownMergeKeepsTheLayoutAndNamesAPageSize) {
  Show(PagedLines(12));
  controller->SetMerge(4);
  // Three has no layout of its own: Merge() reports it, but the 2 by 2 grid from the call before
  // stays in both the fields and the thumbnails.
  controller->SetMerge(3);
  EXPECT_EQ(controller->Merge(), 3);
  EXPECT_EQ(controller->HPages, 2);
  EXPECT_EQ(controller->VPages, 2);
  EXPECT_EQ(StringToUTF8(controller->PageSize), "A4");
  EXPECT_EQ(Html(thumbs),
            StringToUTF8(GeneratePrintPreviewTemplate(controller->PrintDoc(), 12, 2, 2, false)));
  // A page size that is already set survives the next SetMerge.
  controller->PageSize = u"A5";
  controller->SetMerge(1);
  EXPECT_EQ(StringToUTF8(controller->PageSize), "A5");
}

// --- column view and navigation ---

TEST_F(Controller, ColumnViewSwapsTheBodyClassAndKeepsThePage) {
  Show(PagedLines(60));
  controller->SetPage(2);
  controller->SetColumnMode(true);
  TElement* body = PreviewDoc()->Body();
  EXPECT_TRUE(body->HasClass(u"column"));
  EXPECT_FALSE(body->HasClass(u"row"));
  EXPECT_EQ(controller->Page(), 2);
  // The sheets are in one row now: the view scrolls across to sheet 3.
  const float s = preview->ContentScale();
  EXPECT_EQ(Sheet(PreviewDoc(), 3)->PageY(), Sheet(PreviewDoc(), 1)->PageY());
  // Across, the target is the sheet's left edge times the scale, without the 16 px gap that
  // vertical scrolling leaves.
  EXPECT_FLOAT_EQ(preview->FTargetXOffset, std::round(Sheet(PreviewDoc(), 3)->PageX() * s));
  EXPECT_FLOAT_EQ(preview->FTargetYOffset, 0);
  // The first sheet lies less than 30 px in: the view goes back to 0.
  controller->SetPage(0);
  // Makes sure the zero below comes from snapping to the start and not from a sheet that lies at 0
  // anyway.
  EXPECT_GT(Sheet(PreviewDoc(), 1)->PageX(), 0);
  EXPECT_FLOAT_EQ(preview->FTargetXOffset, 0);
  controller->SetPage(2);
  // The same value again does nothing.
  controller->SetPageCalls.clear();
  controller->SetColumnMode(true);
  EXPECT_TRUE(controller->SetPageCalls.empty());
  controller->SetColumnMode(false);
  EXPECT_TRUE(body->HasClass(u"row"));
  EXPECT_FALSE(body->HasClass(u"column"));
  EXPECT_EQ(controller->Page(), 2);
}

TEST_F(Controller, ChangePageClampsAndScrollsToTheSheet) {
  Show(PagedLines(60));
  const int sheets = controller->SheetCount();
  ASSERT_GE(sheets, 4);
  struct TCase {
    int Value, Page;
  } cases[] = {{2, 2}, {-5, 0}, {sheets + 3, sheets - 1}, {1, 1}};
  // Each case starts from the page the one before left (0, 2, 0, last, 1), so each is a real
  // change of page. The order matters, as the check after the loop relies on ending at page 1.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    controller->ChangePage(c.Value, false);
    EXPECT_EQ(controller->Page(), c.Page);
    const int y = static_cast<int>(std::round((Sheet(PreviewDoc(), c.Page + 1)->PageY() - 16) * 1.0f));
    // Targets under 32 px snap to the top, and the rest are capped where the content ends, which
    // can hold back the last sheet.
    EXPECT_FLOAT_EQ(preview->FTargetYOffset, y < 32 ? 0 : std::min<float>(y, preview->GetContentHeight() - preview->ClientHeight()));
  }
  // The current page again: no scroll.
  preview->FTargetYOffset = -7;
  controller->ChangePage(1, false);
  EXPECT_FLOAT_EQ(preview->FTargetYOffset, -7);
}

TEST_F(Controller, ChangePageStopsWithoutItsSheet) {
  Show(PagedLines(30));
  controller->SetPage(1);
  // A hand-edited preview without the sheet, then without the container.
  PreviewDoc()->GetElementbyId(u"page3")->SetOuterHTML(u"");
  // Sheet ids count from 1, so page 2 needs the removed page3. The page number changes only once
  // the sheet is found.
  controller->SetPage(2);
  EXPECT_EQ(controller->Page(), 1);
  PreviewDoc()->GetElementbyId(u"container")->SetAttribute(u"id", u"gone");
  // The sheet page1 is still there, so it is the missing container that stops this one.
  controller->SetPage(0);
  EXPECT_EQ(controller->Page(), 1);
}

TEST_F(Controller, NextJumpsARowOfSheets) {
  Show(PagedLines(45));
  controller->SetZoom(-2);  // two sheets a row
  Layout();
  const int sheets = controller->SheetCount();
  ASSERT_GE(sheets, 5);
  ASSERT_EQ(Sheet(PreviewDoc(), 1)->PageY(), Sheet(PreviewDoc(), 2)->PageY());
  ASSERT_NE(Sheet(PreviewDoc(), 2)->PageY(), Sheet(PreviewDoc(), 3)->PageY());
  controller->SetPage(0);
  // With rows {0, 1}, {2, 3} and so on, page 1 shares the row of page 0, so the jump goes on to 2,
  // the start of the next row.
  controller->ChangePage(controller->Page() + 1, true);
  EXPECT_EQ(controller->Page(), 2);
  // Back from the first sheet of a row: the last sheet of the row before.
  controller->ChangePage(controller->Page() - 1, true);
  EXPECT_EQ(controller->Page(), 1);
  // From the last row it stays on the last sheet.
  controller->SetPage(sheets - 1);
  controller->ChangePage(controller->Page() + 1, true);
  EXPECT_EQ(controller->Page(), sheets - 1);
}

TEST_F(Controller, APrintDocumentWithoutPagesShowsNothing) {
  THtDocument* d = NewObject<THtDocument>(TPreviewPagedCanvas::StaticClass(), false);
  // Parsed but not paged: without GeneratePagesForPrint the surface has no pages.
  d->Parse(u"<p>x</p>", heUTF16, 0);
  controller->SetPrintDoc(d);
  controller->GeneratePreview();
  Layout();
  EXPECT_EQ(Html(preview), "");
  // Navigation, fit-to-width zoom and column view all have to cope with zero sheets, and the page
  // stays 0.
  controller->ChangePage(3, true);
  controller->SetZoom(-2);
  controller->SetColumnMode(true);
  EXPECT_EQ(controller->Page(), 0);
  controller->SetSearchText(u"x");
  EXPECT_EQ(Html(search), "<h3>-</h3></div>");
}

}  // namespace
}  // namespace ht::test
