// Search in the recorded pages: the hit list, the dimming of pages without
// hits, a click on a hit, and the paint hook's highlighting, on hand-made
// recorded pages and on paged documents.
#include <cmath>
#include <functional>

#include "base/numconv.h"
#include "htcanvas/matrix.h"
#include "htutils/colors.h"
#include "preview_fixture.h"

namespace ht::test {
namespace {

// Runs the controller's search over recorded text and checks what follows from it: the links
// written into the search panel, the dimmed sheets, and the fills added when a page is replayed.
// Most pages are drawn by hand, so their rectangles are known numbers that can be traced into the
// link attributes. A test first records, then calls ShowDoc to give the document to the controller
// and build the sheets, and only then searches. Page indexes count from 0, while headings, sheets
// and element ids count from 1. The later tests feed in appended, damaged, very long and malformed
// input.
class Search : public PreviewTest {
 protected:
  // A print document whose pages are recorded by hand: Record draws page i.
  THtDocument* HandMade(int Pages, const std::function<void(THtMetaCanvas* C, int Page)>& Record) {
    THtDocument* d = NewObject<THtDocument>(TPreviewPagedCanvas::StaticClass(), false);
    d->Parse(u"<p></p>", heUTF16, 0);
    auto* c = static_cast<THtMetaCanvas*>(d->Surface);
    c->BeginPaging(210, 297, 96);
    for (int i = 0; i < Pages; ++i) {
      // BeginPaging has already opened page 0, so a new page is started only before the later
      // ones: three pages take two calls.
      if (i > 0) c->NewPage(coDefault);
      Record(c, i);
    }
    c->EndPaging();
    // Set by hand because the document did not lay out these pages itself. A4 at 96 pixels per
    // inch is 210 / 25.4 * 96 = 793.7 by 297 / 25.4 * 96 = 1122.5, rounded to 794 x 1123.
    d->PageWidthPixels = 794;
    d->PageHeightPixels = 1123;
    return d;
  }
  // The styles are set first and the layout comes last, so that positions read from the panels
  // belong to the sheets just generated.
  void ShowDoc(THtDocument* D) {
    for (THtPanel* p : {preview, thumbs}) p->Styles()->SetText(kPreviewStyles);
    search->Styles()->SetText(kSearchStyles);
    controller->SetPrintDoc(D);
    controller->GeneratePreview();
    Layout();
  }
  // Records one string together with its rectangle. A hit on it later reports the corners of R,
  // mapped by the matrix in force at this point.
  static void Text(THtMetaCanvas* C, const String& S, const TRectF& R) {
    THtTextStyle ts = THtTextStyle::Default();
    ts.Color = 0xFF000000;
    ts.Opacity = 1;
    C->DrawString(S, R, TMeasureCanvas::StaticClass()->SharedFontCollection()->GetFont(u"Arial", 10, THtFontStyles{}),
                  ts, 1, -1);
  }
  // The fills the hook makes when page I is replayed on the probe.
  std::string Replay(int I) {
    TOwned<TProbeCanvas> probe(NewObject<TProbeCanvas>());
    probe->LogFills = true;
    PageMeta(controller->PrintDoc(), I)->Meta->Play(probe.get(), 1);
    std::string r;
    // Keeps the entries that start with FillRectangle and cuts each before " m=", so the matrix
    // takes no part in comparisons and the rectangles stay in recorded coordinates.
    for (const std::string& l : probe->Log)
      if (l.rfind("FillRectangle", 0) == 0)
        r += (r.empty() ? "" : "\n") + l.substr(0, l.find(" m="));
    return r;
  }
  // Ids of the dimmed pages joined by blanks, such as "page1 page3"; empty when none is dimmed.
  std::string Blended() { return WithClass(PreviewDoc(), u"blended"); }
};

TEST_F(Search, FindsTheWordInAnyCaseAndWrapsItsLetters) {
  ShowDoc(HandMade(1, [](THtMetaCanvas* C, int) { Text(C, u"WORDS", TRectF{10, 10, 60, 20}); }));
  // The search text is trimmed and lowered to "word", but the list shows the letters as recorded:
  // WORD inside the span and the remaining S after it.
  controller->SetSearchText(u"  Word ");
  EXPECT_EQ(StringToUTF8(controller->SearchText()), "word");
  EXPECT_EQ(Html(search),
            "<h3>1</h3><div class=\"page\"><a href=\"0\" page=\"0\" x1=\"10\" y1=\"10\" x2=\"60\" y2=\"20\" rx=\"10\" "
            "ry=\"10\" ><span>WORD</span>S</a></div>");
}

// A hit is left out when its text equals that of the hit before it on the page. "abc, xabc, abc"
// gives three links because each differs from its predecessor; with "other" between them the two
// "abc" still count as neighbours, since "other" is no hit.
TEST_F(Search, EqualRunsInARowAreListedOnce) {
  struct TCase {
    std::vector<const char16_t*> Runs;
    int Links;
  } cases[] = {
      {{u"abc", u"abc"}, 1},
      {{u"abc", u"xabc", u"abc"}, 3},
      {{u"abc", u"other", u"abc"}, 1},  // a run without the text resets nothing
      {{u"abc"}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Links);
    // Destroyed in a step of its own. Passing the new controller to reset directly would build it
    // while the old one is still attached to the same panels.
    controller.reset();
    controller.reset(NewObject<TTestController>(preview, thumbs, search));
    ShowDoc(HandMade(1, [&](THtMetaCanvas* C, int) {
      float y = 10;
      // The comma keeps the step to the next line inside the loop body, so each run is recorded 20
      // px below the last.
      for (const char16_t* r : c.Runs) Text(C, r, TRectF{10, y, 40, y + 10}), y += 20;
    }));
    controller->SetSearchText(u"abc");
    int links = 0;
    for (size_t at = 0; (at = Html(search).find("<a ", at)) != std::string::npos; ++at) ++links;
    EXPECT_EQ(links, c.Links);
    EXPECT_FALSE(controller->SearchPagesBlend()[0]);
  }
}

TEST_F(Search, HitsAreGroupedByPageWithTheirMappedRectangles) {
  ShowDoc(HandMade(5, [](THtMetaCanvas* C, int Page) {
    if (Page == 2) {
      // Fractions check the number format of the attributes: 0.25 is written as .25, without the
      // leading zero.
      Text(C, u"hit one", TRectF{12.5f, 0.25f, 40, 10});
      // Under a saved translation; the restore ends it.
      C->SaveState();
      C->MatrixTransform(THtMatrixData::Make(1, 0, 0, 1, 100, 200), true);
      // The translation by 100, 200 maps the corners 1, 2 and 31, 12 to 101, 202 and 131, 212 in
      // x1 to y2, while rx and ry keep the recorded 1 and 2.
      Text(C, u"hit two", TRectF{1, 2, 31, 12});
      C->RestoreState();
    }
    // Recorded after the restore, so its numbers must come out unshifted. Its href is 2, because
    // hits are numbered through the whole document and not page by page.
    if (Page == 4) Text(C, u"a hit", TRectF{5, 6, 7, 8});
    Text(C, u"filler", TRectF{0, 500, 30, 510});
  }));
  controller->SetSearchText(u"hit");
  EXPECT_EQ(Html(search),
            "<h3>3</h3><div class=\"page\">"
            "<a href=\"0\" page=\"2\" x1=\"12.5\" y1=\".25\" x2=\"40\" y2=\"10\" rx=\"12.5\" ry=\".25\" >"
            "<span>hit</span> one</a>"
            "<a href=\"1\" page=\"2\" x1=\"101\" y1=\"202\" x2=\"131\" y2=\"212\" rx=\"1\" ry=\"2\" >"
            "<span>hit</span> two</a>"
            "</div><h3>5</h3><div class=\"page\">"
            "<a href=\"2\" page=\"4\" x1=\"5\" y1=\"6\" x2=\"7\" y2=\"8\" rx=\"5\" ry=\"6\" >a <span>hit</span></a>"
            "</div>");
  EXPECT_EQ(Blended(), "page1 page2 page4");
  EXPECT_EQ(controller->SearchPagesBlend(), (std::vector<bool>{true, true, false, true, false}));
}

TEST_F(Search, NoHitDimsEveryPageAndClearingUndimsThem) {
  ShowDoc(HandMade(3, [](THtMetaCanvas* C, int Page) { Text(C, u"page" + IntToStr(Page), TRectF{0, 0, 30, 10}); }));
  controller->SetSearchText(u"page1");
  EXPECT_EQ(Blended(), "page1 page3");
  controller->SetSearchText(u"nowhere");
  EXPECT_EQ(Html(search), "<h3>-</h3></div>");
  EXPECT_EQ(Blended(), "page1 page2 page3");
  controller->SetSearchText(u"page");
  EXPECT_EQ(Blended(), "");
  const std::string list = Html(search);
  // A blank search removes the dimming and resets the flags, but the list of the previous search
  // stays in the panel.
  controller->SetSearchText(u"  ");
  EXPECT_EQ(Blended(), "");
  EXPECT_EQ(controller->SearchPagesBlend(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Html(search), list);
}

TEST_F(Search, RecordTextIsEscapedInTheList) {
  ShowDoc(HandMade(1, [](THtMetaCanvas* C, int) {
    Text(C, u"if (a<b && c)", TRectF{0, 0, 60, 10});
    Text(C, u"<img src=x>", TRectF{0, 20, 60, 30});
  }));
  // The search has to run on the raw text and escape the pieces afterwards. Otherwise "<" would
  // not be found, or the span would cut an entity in two.
  controller->SetSearchText(u"<");
  EXPECT_NE(Html(search).find("if (a<span>&lt;</span>b &amp;&amp; c)</a>"), std::string::npos) << Html(search);
  EXPECT_NE(Html(search).find("<span>&lt;</span>img src=x&gt;</a>"), std::string::npos);
  // The panel shows the text, no element came from it.
  EXPECT_EQ(search->Doc()->GetElementAt(0, 0, u"img", String()), nullptr);
  int images = 0;
  // Walks through the elements of the panel's document, so an image created from the recorded text
  // would be counted wherever it stands.
  for (TElement* e = search->Doc()->NextElement(); e; e = e->NextElement()) images += e->Tag() == u"img";
  EXPECT_EQ(images, 0);
}

TEST_F(Search, ATextWithABlankFindsTheWordsOfALine) {
  Show(u"<p style='margin:0'>Hello search world</p><p>hello</p><p>search</p>");
  controller->SetSearchText(u"hello SEARCH");
  const std::string list = Html(search);
  // One hit: the line, not the words on lines of their own.
  EXPECT_EQ(list.find("<a ", list.find("<a ") + 1), std::string::npos) << list;
  EXPECT_NE(list.find("><span>Hello search</span> world</a>"), std::string::npos) << list;
  // Its rectangle joins the two words' rectangles.
  TRef<THtNodeList> links = search->Doc()->XPath(u"//a", true);
  ASSERT_TRUE(links && links->Count() == 1);
  auto* a = static_cast<TElement*>(links->GetNode(0));
  const double x1 = ParseFloat(a->GetAttribute(u"x1")), x2 = ParseFloat(a->GetAttribute(u"x2"));
  // Measuring surface: 16 px text advances 8 px a letter; "Hello search" is 12 letters.
  EXPECT_NEAR(x2 - x1, 12 * 8, 0.01);
  // The paint hook fills both words.
  const std::string replay = Replay(0);
  EXPECT_NE(replay.find("FillRectangle brush=80FFC030"), std::string::npos);
  size_t fills = 0;
  for (size_t at = 0; (at = replay.find("FillRectangle", at)) != std::string::npos; ++at) ++fills;
  // The line is one hit in the list, but its two words have separate rectangles and each gets a
  // fill of its own.
  EXPECT_EQ(fills, 2u) << replay;
}

TEST_F(Search, ClickingAHitHighlightsItAndScrollsToItsPage) {
  ShowDoc(HandMade(12, [](THtMetaCanvas* C, int Page) {
    Text(C, u"plain", TRectF{0, 0, 30, 10});
    if (Page == 7) {
      // No save or restore surrounds this matrix, so it applies to both texts after it.
      C->MatrixTransform(THtMatrixData::Make(1, 0, 0, 1, 20, 30), true);
      Text(C, u"target", TRectF{10, 10, 60, 20});
      Text(C, u"targets", TRectF{10, 50, 60, 60});
    }
  }));
  controller->SetSearchText(u"target");
  TRef<THtNodeList> links = search->Doc()->XPath(u"//a", false);
  ASSERT_TRUE(links && links->Count() == 2);
  auto* second = static_cast<TElement*>(links->GetNode(1));
  // A click in the panel, at the link.
  Layout();
  const TPointF at = search->Doc()->DocumenttoViewport(TPointF{second->PageX() + 2.0f, second->PageY() + 2.0f});
  // The point is relative to the search panel; 1180 is added to x to reach the form's coordinates,
  // while y needs no shift.
  HeadlessPlatform().Click(form.get(), mbLeft, 1180 + at.X, at.Y);
  EXPECT_EQ(controller->HighlightPage, 7);
  // The highlight is kept in page coordinates: the recorded rectangle 10, 50, 60, 60 moved by 20,
  // 30 starts at 30, 80 and ends at 90 below.
  EXPECT_FLOAT_EQ(controller->HighlightRect.Left, 30);
  EXPECT_FLOAT_EQ(controller->HighlightRect.Top, 80);
  EXPECT_FLOAT_EQ(controller->HighlightRect.Bottom, 90);
  EXPECT_EQ(controller->Page(), 7);
  // Page index 7 is sheet 8. The scroll target leaves 16 px above the sheet and is rounded to
  // whole pixels.
  EXPECT_FLOAT_EQ(preview->FTargetYOffset, std::round(Sheet(PreviewDoc(), 8)->PageY() - 16.0f));
  // The current hit gets the selection colour, recorded with the page's
  // translation; the other hit the search colour, the rest nothing.
  const std::string hl = ProbeColor(FindSystemColor(u"highlight") & 0x50FFFFFFu);
  EXPECT_EQ(Replay(7),
            "FillRectangle brush=80FFC030 r=(10,10,60,20)\n"
            "FillRectangle brush=" + hl + " r=(10,50,60,60)");
  // An empty search fills nothing.
  controller->SetSearchText(String());
  EXPECT_EQ(Replay(7).find("FillRectangle"), std::string::npos);
}

TEST_F(Search, TheHookCountsPagesAppendedFromAnotherRecording) {
  THtDocument* d = HandMade(1, [](THtMetaCanvas* C, int) { Text(C, u"same", TRectF{0, 0, 30, 10}); });
  TOwned<THtDocument> other(HandMade(1, [](THtMetaCanvas* C, int) { Text(C, u"same", TRectF{0, 0, 30, 10}); }));
  static_cast<THtMetaCanvas*>(d->Surface)->AddPages(static_cast<THtMetaCanvas*>(other->Surface));
  // The appended page still carries the number 0 from its own recording although it now stands at
  // index 1. A hook that relied on the stored number would colour the hit on the wrong page.
  ASSERT_EQ(PageMeta(d, 1)->Meta->Page, 0);
  ShowDoc(d);
  controller->SetSearchText(u"same");
  TRef<THtNodeList> links = search->Doc()->XPath(u"//a", false);
  // Both pages hold the same text and both are listed, so the skipping of equal runs starts afresh
  // on each page.
  ASSERT_EQ(links->Count(), 2);
  controller->NavigateSearch(static_cast<TElement*>(links->GetNode(1)));
  const std::string hl = "FillRectangle brush=" + ProbeColor(FindSystemColor(u"highlight") & 0x50FFFFFFu);
  EXPECT_EQ(Replay(0).find(hl), std::string::npos);
  EXPECT_NE(Replay(1).find(hl), std::string::npos);
}

TEST_F(Search, DamagedRecordingsAreSearchedWithoutRaising) {
  ShowDoc(HandMade(3, [](THtMetaCanvas* C, int Page) {
    if (Page == 0) {
      // Restores without saves, then a text under them.
      C->Meta()->Add(new THtMetaStateRec(false));
      C->Meta()->Add(new THtMetaStateRec(false));
      Text(C, u"found", TRectF{1, 1, 20, 10});
    }
    // An empty text with an empty rectangle must neither match nor raise; this page and the wholly
    // empty third one end up dimmed.
    if (Page == 1) Text(C, String(), TRectF{0, 0, 0, 0});
  }));
  controller->SetSearchText(u"found");
  EXPECT_NE(Html(search).find("<span>found</span>"), std::string::npos);
  EXPECT_NO_THROW(Replay(0));
  // The point 5, 5 lies inside the rectangle 1, 1, 20, 10, so the lookup by position also has to
  // get past the surplus restores.
  EXPECT_EQ(controller->PrintDoc()->GetMetaTextRecAt(0, 5, 5)->Text, u"found");
  EXPECT_EQ(controller->SearchPagesBlend(), (std::vector<bool>{false, true, true}));
}

TEST_F(Search, ManyHitsAndALongSearchText) {
  ShowDoc(HandMade(200, [](THtMetaCanvas* C, int) {
    // The two texts alternate because equal neighbours would be merged into one link. That makes
    // 200 * 25 = 5000 hits, the last with href 4999.
    for (int k = 0; k < 25; ++k) Text(C, k % 2 ? u"hit" : u"a hit", TRectF{0, k * 12.0f, 30, k * 12.0f + 10});
  }));
  controller->SetSearchText(u"hit");
  const std::string list = Html(search);
  int links = 0, groups = 0;
  for (size_t at = 0; (at = list.find("<a ", at)) != std::string::npos; ++at) ++links;
  for (size_t at = 0; (at = list.find("<h3>", at)) != std::string::npos; ++at) ++groups;
  EXPECT_EQ(links, 200 * 25);
  EXPECT_EQ(groups, 200);
  EXPECT_NE(list.find("<a href=\"4999\" page=\"199\""), std::string::npos);
  // Far longer than any recorded text, so nothing may match and the list shrinks to the entry for
  // no hits.
  controller->SetSearchText(String(10000, u'h'));
  EXPECT_EQ(Html(search), "<h3>-</h3></div>");
}

TEST_F(Search, AHitLinkWithoutAnIntegerPageRaises) {
  ShowDoc(HandMade(1, [](THtMetaCanvas* C, int) { Text(C, u"x", TRectF{0, 0, 5, 5}); }));
  // Replaces the generated list with a link whose page attribute is no number. Navigation must
  // raise the conversion error and not fall back to some page.
  search->HTML()->SetText(u"<a href='0' page='two' x1='1'>x</a>");
  Layout();
  TRef<THtNodeList> links = search->Doc()->XPath(u"//a", true);
  EXPECT_THROW(controller->NavigateSearch(static_cast<TElement*>(links->GetNode(0))), EConvertError);
}

}  // namespace
}  // namespace ht::test
