// The preview window: its toolbar, preparation of reports, keys, timers,
// tabs, page setup and the form's toolbar placement.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "frame_fixture.h"
#include "framework/bitmap.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace ht::test {
namespace {

// --- toolbar ---

// Every icon of the toolbar shows: its markup drawn on the screen surface
// leaves dark pixels inside each icon button (the icons are drawings in
// relatively positioned boxes, painted in a layer above the toolbar's).
TEST_F(FrameTest, ToolbarIconsAreDrawn) {
  HtCanvasFMXStartup();
  Prepare(PagesOf(3));
  ShowWindow();
  ASSERT_NE(Bar(), nullptr);
  // Draws a copy: GetOuterHTML() hands the toolbar's markup to a separate document, so the 600 by
  // 40 layout below does not depend on the window's size.
  TOwned<THtDocument> doc(NewObject<THtDocument>(THtCanvasFMX::StaticClass(), false));
  doc->Parse(Bar()->GetOuterHTML(), heUTF16, 0);
  const int w = 600, h = 40;
  doc->CalcSize(w, h);
  TBitmap picture(w, h);
  // White has 255 in each channel, so a pixel that nothing paints cannot count as dark later.
  picture.Clear(0xFFFFFFFF);
  doc->Draw(picture.Canvas(), TRect{0, 0, w, h});
  TBitmapData data;
  ASSERT_TRUE(picture.Map(data));
  for (const char16_t* id : {u"thumb", u"find", u"print", u"pagesize", u"firstpage", u"prevpage", u"nextpage",
                             u"lastpage", u"browser", u"save", u"column"}) {
    TElement* e = doc->GetElementbyId(id);
    ASSERT_NE(e, nullptr) << StringToUTF8(id);
    const TRectF r = e->GetBoundingClientRect();
    int dark = 0;
    // The icon's rectangle is clamped to the bitmap, because ScanLine() and the column offset must
    // stay within it. An icon lying wholly outside gives empty loops, leaves the count at 0 and so
    // fails the check below.
    for (int y = std::max(0, int(r.Top)); y < std::min(h, int(r.Bottom)); ++y)
      for (int x = std::max(0, int(r.Left)); x < std::min(w, int(r.Right)); ++x) {
        // Four bytes per pixel. The first three must all be under 128, so a strong single colour
        // such as 255, 0, 0 is not dark; the fourth byte is ignored.
        const uint8_t* p = data.ScanLine(y) + 4 * x;
        dark += p[0] < 128 && p[1] < 128 && p[2] < 128;
      }
    EXPECT_GT(dark, 0) << StringToUTF8(id);
  }
  picture.Unmap();
}


TEST_F(FrameTest, ToolbarButtonsInOrderWithTheirAttributes) {
  Prepare(PagesOf(3));
  ShowWindow();
  ASSERT_NE(Bar(), nullptr);
  // One table serves two checks: the rows in order are the expected button order, and each row
  // then gives the title its button must have.
  struct TCase {
    const char* Id;
    const char* Title;  // nullptr: no title attribute
  } cases[] = {
      {"thumb", "Thumbnails"}, {"find", "Find (f)"}, {"print", "Print (p)"}, {"pagesize", "Page setup"},
      {"merge", "Merge"}, {"firstpage", nullptr}, {"prevpage", nullptr}, {"pagenum", nullptr},
      {"nextpage", nullptr}, {"lastpage", nullptr}, {"browser", "Open in browser"}, {"save", "Save as (s)"},
      {"column", "Columns"}, {"zoom", "Zoom (1)-(9) (+) (-)"},
  };
  std::vector<std::string> ids;
  // Walks the toolbar's elements in document order until NextElement() returns null, so the
  // collected ids come out in the order the buttons are written.
  for (TElement* e = Bar()->NextElement(); e; e = e->NextElement())
    if (e->Tag() == u"div" && (e->HasClass(u"ecbutton"))) ids.push_back(StringToUTF8(e->GetAttribute(u"id")));
  std::vector<std::string> expected;
  for (const TCase& c : cases) expected.push_back(c.Id);
  EXPECT_EQ(ids, expected);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    TElement* e = Bar()->GetElementbyId(UTF8ToString(c.Id));
    ASSERT_NE(e, nullptr);
    // For the page number only its place in the order and its presence are checked, not its exact
    // class or title.
    if (std::string(c.Id) == "pagenum") continue;
    EXPECT_EQ(e->GetAttribute(u"class"), u"ecbutton fade");
    // HasAttribute() tells a missing title from an empty one, which comparing the text alone would
    // not show.
    EXPECT_EQ(e->HasAttribute(u"title"), c.Title != nullptr);
    if (c.Title) {
      EXPECT_EQ(StringToUTF8(e->GetAttribute(u"title")), c.Title);
    }
  }
  // The written order of the attributes.
  const String html = Item(u"zoom")->Render();
  // Only the part before the style attribute is compared. If there were no style, find() would
  // give npos, substr() would return the whole markup and the comparison would fail.
  EXPECT_EQ(StringToUTF8(html.substr(0, html.find(u" style="))),
            "<div id=\"zoom\" class=\"ecbutton fade\" title=\"Zoom (1)-(9) (+) (-)\"");
}

TEST_F(FrameTest, PageCountAndPageNumberFollowTheDocument) {
  Prepare(PagesOf(5));
  ShowWindow();
  EXPECT_EQ(BarText(u"pagecount"), "5");
  EXPECT_EQ(BarText(u"page"), "1");
  // ChangePage() counts sheets from zero while the label counts from one, so 3 is shown as "4".
  C()->ChangePage(3, false);
  EXPECT_EQ(BarText(u"page"), "4");
}

TEST_F(FrameTest, ZoomListSetsTheZoomAndTheButtonText) {
  Prepare(PagesOf(3));
  ShowWindow();
  ClickItem(u"zoom");
  ASSERT_TRUE(Item(u"zoom")->SubmenuShown());
  // A click on the list's body (no "zoom" attribute) changes nothing.
  ClickRow(u"zoom", ListRow(u"zoom", u"zoom", String()));
  // The list stays open because nothing was chosen; the choice of "-2" further down closes it.
  EXPECT_TRUE(Item(u"zoom")->SubmenuShown());
  EXPECT_EQ(C()->Zoom(), 100);
  EXPECT_EQ(BarText(u"zoompercent"), "100%");
  // A negative zoom is a number of sheets across instead of a percentage: -2 gives the button text
  // "2 : 1", where 100 gave "100%".
  ClickRow(u"zoom", ListRow(u"zoom", u"zoom", u"-2"));
  EXPECT_EQ(C()->Zoom(), -2);
  EXPECT_EQ(BarText(u"zoompercent"), "2 : 1");
  EXPECT_FALSE(Item(u"zoom")->SubmenuShown());
}

TEST_F(FrameTest, MergeListOffersOneTwoAndFour) {
  Prepare(PagesOf(8));
  ShowWindow();
  ClickItem(u"merge");
  std::vector<std::string> values;
  // The list has a document of its own, separate from the toolbar's. Collecting each "merge"
  // attribute in document order checks the offered values and their sequence together.
  THtDocument* d = Item(u"merge")->Submenu()->Document();
  for (TElement* e = d->NextElement(); e; e = e->NextElement())
    if (e->HasAttribute(u"merge")) values.push_back(StringToUTF8(e->GetAttribute(u"merge")));
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "4"}));
  ClickRow(u"merge", ListRow(u"merge", u"merge", u"4"));
  EXPECT_EQ(C()->Merge(), 4);
  EXPECT_EQ(BarText(u"merge"), "4\u21921");
}

TEST_F(FrameTest, SaveListEmailDoesNothing) {
  Prepare(PagesOf(2));
  ShowWindow();
  ClickItem(u"save");
  ClickRow(u"save", ListRow(u"save", u"ext", u"E-Mail"));
  EXPECT_TRUE(saveIndexes.empty());
  // The list is opened afresh for the second choice. "CSV" then records index 4, which also shows
  // that the recording works and that the empty result before it means something.
  ClickItem(u"save");
  ClickRow(u"save", ListRow(u"save", u"ext", u"CSV"));
  EXPECT_EQ(saveIndexes, std::vector<int>{4});
}

TEST_F(FrameTest, PreviousStaysOnTheFirstNextSkipsTheRow) {
  Prepare(PagesOf(6));
  ShowWindow();
  ClickItem(u"prevpage");
  EXPECT_EQ(C()->Page(), 0);
  // Two sheets per row.
  C()->SetZoom(-2);
  // The sheets are laid out again at the new zoom before the click, since the next row depends on
  // how many sheets stand side by side.
  Layout();
  ClickItem(u"nextpage");
  // Sheets 0 and 1 share the first row, so the next row begins at index 2, which the label shows
  // as 3.
  EXPECT_EQ(C()->Page(), 2);
  EXPECT_EQ(BarText(u"page"), "3");
}

TEST_F(FrameTest, ToolbarCannotBeClosedAndFollowsTheForm) {
  Prepare(PagesOf(2));
  ShowWindow();
  TCustomForm* bar = pf->Toolbar->Window()->Form();
  ASSERT_NE(bar, nullptr);
  // The toolbar lives in a form of its own, and that form must refuse a request to close.
  EXPECT_FALSE(bar->CloseQuery());
  for (auto [l, t, w, h] : {std::tuple{100.0, 50.0, 1000.0f, 700.0f}, std::tuple{7.0, 9.0, 640.0f, 480.0f}}) {
    // The window system moved and resized the window.
    form->PlatformBoundsChanged(l, t, w, h);
    // Read after the move, because the expected place follows from the frame's new size.
    const double W = pf->Width(), H = pf->Height();
    // Centred across the frame: the window's left edge plus half the frame, less half the bar.
    // RoundEven() must match the rounding of the code under test, or a half pixel would fail.
    EXPECT_EQ(bar->Left, RoundEven(l + W / 2 - bar->Width() / 2));
    // The bar's lower edge stays a thirtieth of the frame's height above the bottom; a frame 600
    // high leaves a gap of 20.
    EXPECT_EQ(bar->Top, RoundEven(t + H - bar->Height() - H / 30));
  }
}

// --- preparation ---

TEST_F(FrameTest, PrepareAppliesStylesAroundTheReportAndTheController) {
  const String report = u"<style>p {page-break-after: auto; margin:0}</style><p>a</p><p>b</p><p>c</p>";
  // The third argument is placed before the report. Both rules have the same selector, so the
  // later one wins: the report's "auto" beats "always" and the three paragraphs stay on one page.
  pf->Prepare(report, nullptr, u"p {page-break-after: always}");
  EXPECT_EQ(Pages(), 1) << "the report's own rule comes after the additional style";
  // The margin style is placed after the report, so here "always" wins and each of the three
  // paragraphs gets its own page. The break after the last one adds no fourth.
  pf->MarginStyle = u"p {page-break-after: always}";
  pf->Prepare(report, nullptr, String());
  EXPECT_EQ(Pages(), 3) << "the margin style comes after the report";
  // Orientation and size are set on the controller and take effect at the next Prepare(). A5 is
  // 148 by 210 mm, so landscape makes it 210 wide and 148 high.
  C()->Orientation = coLandscape;
  C()->PageSize = u"A5";
  pf->Prepare(report, nullptr, String());
  EXPECT_EQ(C()->PrintDoc()->PageWidthMM, 210);
  EXPECT_EQ(C()->PrintDoc()->PageHeightMM, 148);
  EXPECT_EQ(C()->Zoom(), 100);
  EXPECT_EQ(pf->FLastSize.Width, RoundEven(pf->Width()));
  EXPECT_EQ(pf->FLastSize.Height, RoundEven(pf->Height()));
  EXPECT_EQ(pf->ThumbPanel->Doc()->GetElementbyId(u"page3") != nullptr, true);
}

TEST_F(FrameTest, SeveralReportsAppendTheirPagesInOrder) {
  pf->Prepare(std::vector<String>{PagesOf(2), u"<p>second</p>", u"<p>third</p>"}, nullptr, String());
  Layout();
  // Two pages from the first report and one from each of the others: 2 + 1 + 1 = 4.
  EXPECT_EQ(Pages(), 4);
  EXPECT_NE(pf->PreviewPanel->Doc()->GetElementbyId(u"page4"), nullptr);
  // The word occurs only in the last report, so finding it shows that the search covers the
  // appended pages as well.
  C()->SetSearchText(u"third");
  Layout();
  EXPECT_NE(StringToUTF8(pf->SearchPanel->HTML()->Text()).find("third"), std::string::npos);
  EXPECT_EQ(pf->Reports.size(), 3u);
  // Reports keeps the whole list, while Report holds the first entry alone.
  EXPECT_EQ(pf->Report, PagesOf(2));
}

TEST_F(FrameTest, SourceDocumentLendsItsEventsControlAndFile) {
  TOwned<THtDocument> source(NewObject<THtDocument>(TPreviewProbe::StaticClass(), false));
  int images = 0;
  // The handler returns no bytes, so the picture stays empty; the test only needs to see that the
  // new document asks through the source's event.
  source->OnGetImage = [&images](THtDocument*, const String&, TElement*) {
    ++images;
    return THtBytes();
  };
  source->CurrentFile = u"/tmp/source.html";
  source->Control = pf->PreviewPanel;
  pf->Prepare(u"<p>x<img src='pic.png' width=10 height=10></p>", source.get(), String());
  EXPECT_EQ(C()->PrintDoc()->CurrentFile, u"/tmp/source.html");
  EXPECT_EQ(C()->PrintDoc()->Control, pf->PreviewPanel);
  // How often the picture is requested is left open; one call is enough to show that the event was
  // passed on.
  EXPECT_GT(images, 0);
}

TEST_F(FrameTest, FailedPreparationKeepsTheShownPages) {
  Prepare(PagesOf(3));
  THtDocument* shown = C()->PrintDoc();
  // With this canvas class, preparing the pages again throws, which page setup must pass on to its
  // caller.
  pf->PreviewPanel->SetCanvasClass(BrokenSurface());
  EXPECT_THROW(pf->PageSetupBtnClick(nullptr), Exception);
  // The very same document object must still be in place: a failed preparation may not replace the
  // shown one or leave a null behind.
  EXPECT_EQ(C()->PrintDoc(), shown);
  pf->PreviewPanel->SetCanvasClass(TPreviewProbe::StaticClass());
  // Still usable: painting, search, keys.
  Layout();
  C()->SetSearchText(u"page2");
  Key(vkEnd);
  // Three pages were prepared, so End must reach index 2.
  EXPECT_EQ(C()->Page(), 2);
}

// --- keys ---

TEST_F(FrameTest, NavigationKeys) {
  Prepare(PagesOf(5));
  // From and To are indexes counted from zero. The last two rows press against the ends of the
  // five pages, where Left on 0 and Right on 4 must stay put.
  struct TCase {
    int From;
    uint16_t Key;
    int To;
  } cases[] = {{2, vkHome, 0}, {1, vkEnd, 4}, {2, vkLeft, 1}, {2, vkUp, 1},
               {2, vkRight, 3}, {2, vkDown, 3}, {0, vkLeft, 0}, {4, vkRight, 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    C()->SetPage(c.From);
    Key(c.Key);
    EXPECT_EQ(C()->Page(), c.To);
  }
}

TEST_F(FrameTest, DigitPlusAndMinusChooseThePagesAcross) {
  // Twelve pages are more than the nine sheets across that the highest digit asks for.
  Prepare(PagesOf(12));
  // Zoom is negative for sheets across. Plus shows fewer and larger sheets, so -3 becomes -2;
  // minus turns -3 into -4. One across is the limit for plus, so -1 stays. A Then of 0 means no
  // second key.
  struct TCase {
    char16_t First, Then;
    int Zoom;
  } cases[] = {{u'3', 0, -3}, {u'3', u'+', -2}, {u'3', u'-', -4}, {u'1', u'+', -1}, {u'9', 0, -9}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.First));
    // The digit sets the zoom outright, so a row does not depend on what the row before it left
    // behind.
    Char(c.First);
    Layout();
    if (c.Then) Char(c.Then);
    EXPECT_EQ(C()->Zoom(), c.Zoom);
  }
}

TEST_F(FrameTest, LetterKeysSearchPrintAndSave) {
  Prepare(PagesOf(2));
  // The shortcuts are the lower case letters; the capitals must neither open the tabs, print nor
  // save.
  Char(u'F');
  Char(u'P');
  Char(u'S');
  EXPECT_FALSE(pf->TabControl1->Visible());
  EXPECT_EQ(printDialogs, 0);
  EXPECT_TRUE(saveIndexes.empty());
  Char(u'p');
  EXPECT_EQ(printDialogs, 1);
  Char(u's');
  EXPECT_EQ(saveIndexes, std::vector<int>{3});
  // This key comes last because it moves the focus to the search box, where further letters would
  // be typed as text.
  Char(u'f');
  EXPECT_TRUE(pf->TabControl1->Visible());
  EXPECT_EQ(pf->TabControl1->ActiveTab(), pf->SearchPage);
  EXPECT_TRUE(pf->SearchEdit->IsFocused());
}

TEST_F(FrameTest, InTheSearchBoxOnlyEscapeIsHandled) {
  Prepare(PagesOf(2));
  // The expectations in the callback count only if it runs. This flag makes the test fail if
  // ShowModal() returns without calling it.
  bool ran = false;
  HeadlessPlatform().OnModal = [&](TCustomForm&) {
    ran = true;
    // Opens the search box and focuses it, so this letter is a command while the "p" after it is
    // plain text. That is why the box holds "p" and no print dialog appears.
    Char(u'f');
    Char(u'p');
    Key(vkRight);
    EXPECT_EQ(pf->SearchEdit->Text(), u"p");
    EXPECT_EQ(printDialogs, 0);
    EXPECT_EQ(C()->Page(), 0);
    Key(vkEscape);
    // Escape must have ended the modal state or at least set a result; ShowModal() then returns
    // that result as mrCancel.
    EXPECT_FALSE(form->Modal() && form->ModalResult() == mrNone);
  };
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_TRUE(ran);
}

TEST_F(FrameTest, KeysWithoutAPrintDocumentDoNothing) {
  // Nothing was prepared, so there is no print document, and each key must return without using
  // one.
  for (uint16_t k : {vkHome, vkEnd, vkLeft, vkRight}) Key(k);
  for (char16_t ch : {u'3', u'+', u'-', u'p', u's'}) Char(ch);
  EXPECT_EQ(C()->PrintDoc(), nullptr);
  EXPECT_EQ(printDialogs, 0);
  EXPECT_TRUE(saveIndexes.empty());
  // The timer's handler is called directly, because it too can run before the first preparation
  // and must cope with a null document.
  pf->ScrollTimerTimer(nullptr);
}

// --- timers ---

TEST_F(FrameTest, SearchRunsOncePerPause) {
  Prepare(PagesOf(3, {u"ab", u"x", u"ab"}));
  C()->ShowSearch();
  // A search is put in place first, so that the clearing by the first typed character can be seen.
  C()->SetSearchText(u"page");
  Char(u'a');
  EXPECT_EQ(C()->SearchText(), u"") << "one character clears at once";
  Char(u'b');
  // From the second character on, the search waits 800 ms: nothing at 799, and the search runs
  // with the next millisecond.
  HeadlessPlatform().Advance(799);
  EXPECT_EQ(C()->SearchText(), u"");
  HeadlessPlatform().Advance(1);
  EXPECT_EQ(C()->SearchText(), u"ab");
  // Keystrokes faster than the timer: nothing until the pause.
  pf->SearchEdit->SetText(String());
  // 200 keys at 10 ms apart take 2000 ms, far more than the 800 ms wait. A timer that keys did not
  // restart would fire in the middle and fail the check in the loop.
  for (int i = 0; i < 200; ++i) {
    Char(u'q');
    HeadlessPlatform().Advance(10);
    ASSERT_EQ(C()->SearchText(), u"");
  }
  HeadlessPlatform().Advance(800);
  EXPECT_EQ(C()->SearchText(), String(200, u'q'));
}

TEST_F(FrameTest, ScrollingByHandUpdatesThePageLabel) {
  Prepare(PagesOf(6));
  ShowWindow();
  // Lets earlier timers run out, so that the scroll below is not taken for the tail of a page
  // change.
  HeadlessPlatform().Advance(2000);
  // A scroll the user makes: the label follows half a second later.
  pf->PreviewPanel->ScrollY(2500);
  EXPECT_TRUE(pf->ScrollTimer->Enabled());
  HeadlessPlatform().Advance(499);
  EXPECT_EQ(BarText(u"page"), "1");
  HeadlessPlatform().Advance(1);
  // The timer runs once per scroll and switches itself off after updating the label.
  EXPECT_FALSE(pf->ScrollTimer->Enabled());
  const std::string label = BarText(u"page");
  // Which page a scroll of 2500 reaches depends on the layout, so the test asks only that the
  // label changed and agrees with the controller's page.
  EXPECT_NE(label, "1");
  EXPECT_EQ(C()->Page() + 1, std::stoi(label));
  // A page change of the toolbar: its smooth scroll starts no timer.
  ClickItem(u"firstpage");
  pf->PreviewPanel->ScrollY(10);
  EXPECT_FALSE(pf->ScrollTimer->Enabled());
  // Just over a second after the button's page change, a scroll counts as the user's own again and
  // starts the timer.
  HeadlessPlatform().Advance(1001);
  pf->PreviewPanel->ScrollY(10);
  EXPECT_TRUE(pf->ScrollTimer->Enabled());
}

// --- tabs ---

TEST_F(FrameTest, TabsAppearOnFirstUseAndDimForTheirPurpose) {
  Prepare(PagesOf(4, {u"hit"}));
  EXPECT_FALSE(pf->TabControl1->Visible());
  C()->ShowThumbnails();
  EXPECT_TRUE(pf->TabControl1->Visible());
  EXPECT_EQ(pf->TabControl1->ActiveTab(), pf->ThumbnailsPage);
  C()->SetSearchText(u"hit");
  pf->TabControl1->SetActiveTab(pf->SearchPage);
  // Choosing the search tab also puts the focus in its box, so typing can begin at once.
  EXPECT_TRUE(pf->SearchEdit->IsFocused());
  Layout();
  // Only the first sheet holds "hit", so the other three are dimmed while the search tab is
  // active.
  EXPECT_EQ(WithClass(pf->PreviewPanel->Doc(), u"blended"), "page2 page3 page4");
  // The dimming belongs to the active tab: it goes here although the search text is still set.
  pf->TabControl1->SetActiveTab(pf->ThumbnailsPage);
  Layout();
  EXPECT_EQ(WithClass(pf->PreviewPanel->Doc(), u"blended"), "");
}

// --- page setup ---

TEST_F(FrameTest, PageSetupAnswers) {
  // W and H are hundredths of a millimetre, so 29700 by 21000 is 297 by 210 mm, A4 landscape. A
  // width above the height gives landscape, even for sizes no named paper has; such sizes change
  // the orientation but keep the last named size. The rows build on one another in this order.
  struct TCase {
    int W, H;
    bool Confirm;
    TCSSOrientation Orientation;
    const char* Size;
  } cases[] = {
      {29700, 21000, true, coLandscape, "A4"},
      {14800, 21000, true, coPortrait, "A5"},
      {12345, 20000, true, coPortrait, "A5"},  // no named size: keeps the previous one
      {30000, 0, true, coLandscape, "A5"},
      {-5, -10, true, coLandscape, "A5"},
      {2000000, 1000, true, coLandscape, "A5"},
      {21000, 29700, false, coLandscape, "A5"},  // cancelled
  };
  Prepare(PagesOf(2));
  pf->PreviewPanel->CurrentFile = u"keep";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.W);
    THtDocument* before = C()->PrintDoc();
    // Each row gives the document a different name, so the new document can show it only if the
    // name was carried over from the one it replaces.
    C()->PrintDoc()->CurrentFile = u"file" + IntToStr(c.W);
    pf->PageSetupDialog1->PaperWidth = c.W;
    pf->PageSetupDialog1->PaperHeight = c.H;
    pf->PageSetupDialog1->Confirm = c.Confirm;
    pf->PageSetupBtnClick(nullptr);
    EXPECT_EQ(C()->Orientation, c.Orientation);
    EXPECT_EQ(StringToUTF8(C()->PageSize), c.Size);
    if (!c.Confirm) {
      // Cancelling must not prepare anything: the document is the same object, and the orientation
      // and size checked above are those of the row before.
      EXPECT_EQ(C()->PrintDoc(), before);
      continue;
    }
    // Paged again, with the events of the document it replaces.
    EXPECT_EQ(C()->PrintDoc()->CurrentFile, u"file" + IntToStr(c.W));
    EXPECT_EQ(Pages(), 2);
  }
  EXPECT_EQ(C()->PrintDoc()->PageWidthMM, 210);
}

// --- browser ---

TEST_F(FrameTest, OpenInBrowserWritesUtf16AndOpensIt) {
  Prepare(u"<p>browser text</p>");
  const String folder = PreviewTempFolder(ProgramFileName());
  ASSERT_FALSE(folder.empty());
  const std::string path = StringToUTF8(folder) + "/temp.htm";
  {
    // The stream is closed at the end of this block, so the old text is on disk before
    // OpenBrowser() writes to the same path.
    std::ofstream old(path, std::ios::binary);
    old << "an older and much longer file that must be replaced completely .................";
  }
  // Forgets earlier URLs, so that the count of exactly one below belongs to this call.
  HeadlessPlatform().OpenedURLs.clear();
  C()->OpenBrowser();
  std::ifstream f(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  // FF FE is the byte order mark of little-endian UTF-16, in which each of these letters is
  // followed by a zero byte.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The length is passed because the text contains zero bytes: built from the pointer alone, the
  // string would end after "b". Seven letters of two bytes make 14.
  EXPECT_NE(bytes.find(std::string("b\0r\0o\0w\0s\0e\0r\0", 14)), std::string::npos);
  EXPECT_EQ(bytes.find("older"), std::string::npos);
  ASSERT_EQ(HeadlessPlatform().OpenedURLs.size(), 1u);
  EXPECT_EQ(HeadlessPlatform().OpenedURLs[0], u"file://" + folder + u"/temp.htm");
  // Makes the platform refuse to open the URL, which must reach the caller as an exception and not
  // pass silently.
  HeadlessPlatform().OpenURLAnswer = false;
  EXPECT_THROW(C()->OpenBrowser(), EHtPreviewError);
  HeadlessPlatform().OpenURLAnswer = true;
  std::remove(path.c_str());
}

TEST_F(FrameTest, BrowserFolderOfAnInstalledProgramIsTheUserCache) {
  // The process id keeps test runs that happen at the same time out of each other's folder.
  const std::string cache = std::string(HT_TEST_OUTPUT) + "/htpreview-cache-" + std::to_string(getpid());
  const char* oldXdg = std::getenv("XDG_CACHE_HOME");
  // Copied now, because setenv() may invalidate the pointer that getenv() returned. Afterwards the
  // pointer only tells whether the variable was set at all.
  const std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // The folder is the user's cache plus the program's file name without its path.
  EXPECT_EQ(StringToUTF8(PreviewTempFolder(u"/usr/bin/htdemo")), cache + "/htdemo");
  // A cache that cannot be made: no folder.
  setenv("XDG_CACHE_HOME", "/proc/none", 1);
  // Directories cannot be created under /proc, so the answer is an empty string and not a path
  // that does not exist.
  EXPECT_EQ(PreviewTempFolder(u"/usr/bin/htdemo"), u"");
  // An unset variable is unset again and not left empty, so later tests see the environment as it
  // was.
  if (oldXdg) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  std::filesystem::remove_all(cache);
}

}  // namespace
}  // namespace ht::test
