// The recording and printer surfaces of the screen backend: recorded
// measuring, printing recorded pages on the framework printer (page range,
// title, resolution, failures), printed text, and the support pieces
// (screen fonts, screen scale, the blur cache).
#include <gtest/gtest.h>

#include <stdexcept>

#include "fmx_test_util.h"
#include "framework/printer.h"
#include "htcanvas/pages.h"
#include "support/pdf_bytes.h"

namespace ht {
namespace {

using test::TDirectScene;

// A printer that logs what the printing code asks of it; its document goes
// nowhere.
class TLogPrinter : public TPrinter {
 public:
  // Each override logs before it calls the base, so an entry stands even if the base call raises.
  // The title and resolution are read here, so the printing code must have set both by the time it
  // calls BeginDoc.
  void BeginDoc() override {
    Log.push_back("BeginDoc " + StringToUTF8(Title) + " " + std::to_string(CurrentResolution()));
    TPrinter::BeginDoc();
  }
  void NewPage() override {
    Log.push_back("NewPage");
    TPrinter::NewPage();
  }
  void EndDoc() override {
    Log.push_back("EndDoc");
    TPrinter::EndDoc();
  }
  // The calls in order, mixed with the "page N" entries that the recordings from Pages add while
  // they play; tests compare the whole sequence.
  std::vector<std::string> Log;
};

// The surfaces start once for the whole suite, while each test gets a fresh printer with an empty
// log. Printer_ keeps a typed pointer to the installed printer, so a test can set its options and
// read its log.
class PrintSurfaces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fonts are configured before the surfaces start. A failed assertion leaves this function
    // at once, so the surfaces are then not started.
    ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));
    HtCanvasFMXStartup();
  }
  static void TearDownTestSuite() { HtCanvasFMXShutdown(); }
  void SetUp() override {
    Printer_ = new TLogPrinter;
    SetPrinter(Printer_);
  }
  void TearDown() override { SetPrinter(nullptr); }

  THtFont* Font(const String& Family, THtFontStyles Style = {}) {
    return Fonts->GetFont(Family, 16, Style);
  }
  // Text and decoration share one colour, so a test that looks for ink or for a colour sees an
  // underline the same way as the glyphs.
  static THtTextStyle Style(uint32_t Color) {
    THtTextStyle ts = THtTextStyle::Default();
    ts.Color = Color;
    ts.DecorationColor = Color;
    ts.Opacity = 1;
    return ts;
  }
  // Count recorded A4 pages; playing page i logs "page i+1" with the scale
  // of the print scene, and a page listed in Failing raises instead.
  std::unique_ptr<THtMetaCanvasFMX> Pages(int Count, int Failing = 0) {
    auto c = std::make_unique<THtMetaCanvasFMX>();
    c->BeginPaging(210, 297, 96);
    for (int i = 0; i < Count; ++i) {
      // BeginPaging has already opened the first page, so a break is needed only before the second
      // and later ones: three pages take two breaks.
      if (i) c->NewPage(coDefault);
      c->FillRectangle(c->GetBrush(0xFF000000), 10, 10, 20, 20);
    }
    c->EndPaging();
    // The handlers are attached after recording and run only when a page is played. They capture
    // the fixture and look up Printer_ at that moment, so a recording must be played while its
    // test is still running.
    for (int i = 0; i < c->PageCount(); ++i) {
      auto* page = static_cast<THtPageMeta*>(c->Page(i));
      page->Meta->SetOnDrawRecord(
          [this, i, Failing](THtMetaCanvasRec*, THtCanvas* Canvas, float, int) {
            // Pages count from 1 here, so the default Failing of 0 matches none. The throw comes
            // before the log line, which is why a failing page leaves no "page N" entry.
            if (i + 1 == Failing) throw std::runtime_error("page failed");
            // The scale is the printer's resolution over the recording's 96 dots per inch: 1200 /
            // 96 = 12.5. std::to_string gives "12.500000", and its first five characters are
            // "12.50"; 600 dots per inch give "6.250".
            Printer_->Log.push_back("page " + std::to_string(i + 1) + " scale " +
                                    std::to_string(Canvas->ScaleFactor()).substr(0, 5));
          });
    }
    return c;
  }
  // FromPage and ToPage are 1-based and inclusive; prPageNums selects printing by page numbers.
  static std::unique_ptr<TPrintDialog> Range(int From, int To) {
    auto d = std::make_unique<TPrintDialog>();
    d->PrintRange = prPageNums;
    d->FromPage = From;
    d->ToPage = To;
    return d;
  }

  TLogPrinter* Printer_ = nullptr;
  // Built with each test object, which happens after SetUpTestSuite has started the surfaces.
  std::unique_ptr<THtFontCollection> Fonts{THtCanvasFMX::StaticClass()->CreateFontCollection()};
};

TEST_F(PrintSurfaces, RecordedMeasuringAddsRoomPerCharacter) {
  const String s(40, u'n');
  THtFont* f = Font(u"DejaVu Sans");
  const THtTextStyle ts = THtTextStyle::Default();
  struct TCase {
    // First is 1-based and a Length of -1 means up to the end. The room is 0.15 per measured
    // character, rounded: 20 characters give 3.0. Starting at 31 in a string of 40 leaves 10
    // characters, whatever the Length of 20 says, so 1.5 becomes 2.
    int First, Length;
    float Added;
  } cases[] = {
      {1, 20, 3}, {1, 10, 2}, {1, 30, 4},  // 3.0, 1.5 and 4.5: halves to even
      {1, 0, 0},  {31, 20, 2},             // a range past the end counts what is measured
      {1, -1, 6},                          // the whole string: 6.0
  };
  for (const TCase& c : cases) {
    const float screen =
        THtCanvasFMX::StaticClass()->MeasureString(s, f, ts, 1, c.First, c.Length);
    const float recorded =
        THtMetaCanvasFMX::StaticClass()->MeasureString(s, f, ts, 1, c.First, c.Length);
    // Both classes measure the same range in the same font, so the difference leaves just the
    // added room and the test does not depend on the font's own widths.
    EXPECT_FLOAT_EQ(recorded - screen, c.Added) << c.First << " " << c.Length;
  }
  EXPECT_EQ(THtCanvasFMX::StaticClass()->PrintCanvasClass(), THtMetaCanvasFMX::StaticClass());
}

TEST_F(PrintSurfaces, PrintsTheDialogsPageRange) {
  auto c = Pages(3);
  auto d = Range(2, 3);
  EXPECT_TRUE(c->Print(d.get(), u"Report"));
  // Print also writes the recording's bounds into the dialog: three pages give 1 to 3, independent
  // of the range chosen.
  EXPECT_EQ(d->MinPage, 1);
  EXPECT_EQ(d->MaxPage, 3);
  // BeginDoc opens the first sheet, so NewPage comes only between printed pages: two pages, one
  // NewPage. The skipped page 1 is neither played nor given a sheet.
  EXPECT_EQ(Printer_->Log, (std::vector<std::string>{"BeginDoc Report 1200", "page 2 scale 12.50",
                                                      "NewPage", "page 3 scale 12.50", "EndDoc"}));
}

TEST_F(PrintSurfaces, CancelledDialogBeginsNoDocument) {
  auto c = Pages(3);
  TPrintDialog d;
  d.Confirm = false;
  EXPECT_FALSE(c->Print(&d, u"Report"));
  EXPECT_TRUE(Printer_->Log.empty());
}

TEST_F(PrintSurfaces, AllPagesWithoutADialogUnderUnnamedAtThePrintersResolution) {
  auto c = Pages(2);
  // The resolution offered by the printer replaces the 1200 seen in the other tests, and the page
  // scale follows it down to 600 / 96 = 6.25.
  Printer_->Resolutions = {600};
  EXPECT_TRUE(c->Print(nullptr, u""));
  EXPECT_EQ(Printer_->Title, u"Unnamed");
  EXPECT_EQ(Printer_->Log, (std::vector<std::string>{"BeginDoc Unnamed 600", "page 1 scale 6.250",
                                                      "NewPage", "page 2 scale 6.250", "EndDoc"}));
}

TEST_F(PrintSurfaces, RangesOutsideTheRecordingAreCut) {
  // The range is cut to 1..3 before it is judged: -7..1 becomes 1..1 and 2..99 becomes 2..3. What
  // is left empty prints nothing, such as 0..0, which turns into 1..0, or 4..9, which starts past
  // the last page.
  struct TCase {
    int From, To;
    std::vector<std::string> Pages;  // empty: nothing printed, answer False
  } cases[] = {
      {0, 2, {"page 1", "page 2"}},
      {-7, 1, {"page 1"}},
      {2, 99, {"page 2", "page 3"}},
      {3, 2, {}},
      {4, 9, {}},
      {0, 0, {}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.From) + ".." + std::to_string(k.To));
    // All cases share the fixture's printer, so entries from the case before must go first.
    Printer_->Log.clear();
    auto c = Pages(3);
    auto d = Range(k.From, k.To);
    EXPECT_EQ(c->Print(d.get(), u"T"), !k.Pages.empty());
    std::vector<std::string> printed;
    // Keeps the entries that start with "page " and cuts them to six characters, so "page 2 scale
    // 12.50" compares as "page 2". This works for single-digit page numbers.
    for (const std::string& l : Printer_->Log)
      if (l.rfind("page ", 0) == 0) printed.push_back(l.substr(0, 6));
    EXPECT_EQ(printed, k.Pages);
    if (k.Pages.empty()) {
      EXPECT_TRUE(Printer_->Log.empty());
    }
  }
  // A recording without pages begins no printer document, with a dialog
  // or without.
  Printer_->Log.clear();
  THtMetaCanvasFMX none;
  EXPECT_FALSE(none.Print(nullptr, u"T"));
  TPrintDialog all;
  EXPECT_FALSE(none.Print(&all, u"T"));
  EXPECT_TRUE(Printer_->Log.empty());
}

TEST_F(PrintSurfaces, AFailingPageStillEndsTheDocument) {
  auto c = Pages(3, 2);
  EXPECT_THROW(c->Print(nullptr, u"T"), std::runtime_error);
  // Page 2 got its sheet before it was played, hence the NewPage without a "page 2" entry. Page 3
  // is never reached, EndDoc still runs, and the exception then carries on to the caller.
  EXPECT_EQ(Printer_->Log, (std::vector<std::string>{"BeginDoc T 1200", "page 1 scale 12.50",
                                                      "NewPage", "EndDoc"}));
  EXPECT_FALSE(Printer_->Printing());
  // The printer is free for the next document.
  auto ok = Pages(1);
  EXPECT_TRUE(ok->Print(nullptr, u"T"));
}

TEST_F(PrintSurfaces, PrintedOutputIsAPdfOfThePrintedPages) {
  TMemoryStream out;
  // TLogPrinter passes its calls on to TPrinter, which writes the document to this stream.
  Printer_->OutputStream = &out;
  auto c = Pages(3);
  auto d = Range(2, 3);
  ASSERT_TRUE(c->Print(d.get(), u"T"));
  const auto facts = test::ReadPdfFacts(
      std::string(reinterpret_cast<const char*>(out.Memory()), out.Bytes().size()));
  EXPECT_TRUE(facts.Header);
  EXPECT_EQ(facts.MediaBoxes.size(), 2u);
  // The pages from Pages hold only a filled rectangle, so no font may turn up in the document.
  EXPECT_TRUE(facts.Fonts.empty());

  // Printed text stays text in the font it was recorded in.
  TMemoryStream text;
  // A second stream keeps the two documents apart, so the fonts found below come from the text
  // page alone.
  Printer_->OutputStream = &text;
  THtMetaCanvasFMX rec;
  rec.BeginPaging(210, 297, 96);
  rec.DrawString(u"Printed", TRectF{40, 40, 300, 70}, Font(u"Liberation Sans"),
                 Style(0xFF000000), 1, -1);
  rec.EndPaging();
  ASSERT_TRUE(rec.Print(nullptr, u"T"));
  EXPECT_EQ(test::ReadPdfFacts(std::string(reinterpret_cast<const char*>(text.Memory()),
                                           text.Bytes().size()))
                .Fonts,
            std::vector<std::string>{"LiberationSans"});
}

// --- Printed text ----------------------------------------------------------------

struct TPrintScene : TDirectScene {
  // The base builds the scene with its own canvas; swapping in the print canvas before Begin lets
  // the tests read printed output back as pixels.
  TPrintScene(int W, int H) : TDirectScene(W, H) { C = std::make_unique<THtCanvasFMXPrint>(); }
};

TEST_F(PrintSurfaces, BlankUnderlinedRangePrintsItsUnderline) {
  TPrintScene p(80, 30);
  p.Begin();
  p.C->DrawString(u"     ", TRectF{0, 0, 60, 24}, Font(u"DejaVu Sans", {hfsUnderline}),
                  Style(0xFF000000), 1, -1);
  p.End();
  // Counts the rows inked in column 30, halfway across the 60 wide text box. Requiring more than
  // half coverage ignores faint edge pixels.
  int inked = 0;
  for (int y = 0; y < 30; ++y)
    if ((p.At(30, y) >> 24) > 0x80) ++inked;
  EXPECT_GE(inked, 1);
  // Without the decoration a blank range leaves no ink.
  TPrintScene q(80, 30);
  q.Begin();
  q.C->DrawString(u"     ", TRectF{0, 0, 60, 24}, Font(u"DejaVu Sans"), Style(0xFF000000), 1, -1);
  q.End();
  for (int y = 0; y < 30; ++y) EXPECT_EQ(q.At(30, y) >> 24, 0u);
}

TEST_F(PrintSurfaces, PrintedTextTakesItsRecordedColour) {
  THtFont* f = Font(u"DejaVu Sans");
  // The font draws blue on the screen first.
  test::TBitmapScene screen(80, 30);
  screen.Begin();
  screen.C->DrawString(u"MMM", TRectF{0, 0, 80, 24}, f, Style(0xFF0000FF), 1, -1);
  screen.End();

  THtMetaCanvasFMX rec;
  rec.BeginPaging(20, 10, 96);
  rec.DrawString(u"MMM", TRectF{0, 0, 80, 24}, f, Style(0xFFFF0000), 1, -1);
  rec.EndPaging();
  TPrintScene p(80, 30);
  p.Begin();
  // Plays the recorded page straight onto the print canvas at scale 1, without going through a
  // printer.
  static_cast<THtPageMeta*>(rec.Page(0))->Meta->Play(p.C.get(), 1);
  p.End();
  int red = 0, other = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      const uint32_t c = p.At(x, y);
      // Partly covered edge pixels hold colour scaled by their alpha and would not count as near
      // full red, so only almost opaque pixels are judged.
      if ((c >> 24) < 0xF0) continue;
      if (test::ChannelsNear(c, 0xFFFF0000, 8))
        ++red;
      else
        ++other;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(other, 0);
}

TEST_F(PrintSurfaces, VerticalWritingModePrintsUpright) {
  // Draws one line of text in vertical mode and returns the width and height spanned by its inked
  // pixels, so the two canvases can be compared by the shape of the line.
  auto ink = [&](THtCanvasFMX* C, TDirectScene& S) {
    THtTextStyle ts = Style(0xFF000000);
    ts.WritingMode = wmVerticalRL;
    S.Begin();
    C->DrawString(u"MMMMMM", TRectF{20, 20, 180, 180}, Font(u"DejaVu Sans"), ts, 1, -1);
    S.End();
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (S.At(x, y) >> 24) {
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        }
    return std::pair<int, int>{r - l, b - t};
  };
  TPrintScene p(200, 200);
  const auto printed = ink(p.C.get(), p);
  EXPECT_GT(printed.first, 2 * printed.second);  // a wide line
  TDirectScene s(200, 200);
  const auto screen = ink(s.C.get(), s);
  EXPECT_GT(screen.second, 2 * screen.first);  // the screen turns it
}

// --- Support pieces ---------------------------------------------------------------

TEST_F(PrintSurfaces, ScreenFontsAreTheTrueTypeAndOpenTypeFamiliesOnce) {
  TStringList names;
  GetScreenFontNames(names);
  std::vector<std::string> got;
  for (int i = 0; i < names.Count(); ++i) got.push_back(StringToUTF8(names[i]));
  // Sorting keeps the test independent of the order in which the names are listed.
  std::sort(got.begin(), got.end());
  // Each family once under its first name ("DejaVu Sans Condensed" is a
  // second name of a DejaVu Sans face); the pinned set also holds the
  // TrueType math face.
  EXPECT_EQ(got, (std::vector<std::string>{"DejaVu Math TeX Gyre", "DejaVu Sans",
                                            "DejaVu Sans Mono", "DejaVu Serif",
                                            "Liberation Mono", "Liberation Sans",
                                            "Liberation Serif"}));
}

TEST_F(PrintSurfaces, ScreenScaleComesFromTheFrameworkScreenAtStartUp) {
  const double saved = TScreen::Scale();
  // Zero stands for "not yet set". The suite's start-up may already have filled in a value, and
  // HtScreenSupportStartup would then keep it instead of taking 1.5.
  ScreenScale = 0;
  TScreen::SetScale(1.5);
  EXPECT_EQ(ScreenScale, 0);
  HtScreenSupportStartup();
  EXPECT_EQ(ScreenScale, 1.5f);
  TScreen::SetScale(2);
  HtScreenSupportStartup();  // set once
  EXPECT_EQ(ScreenScale, 1.5f);
  TScreen::SetScale(saved);
}

TEST_F(PrintSurfaces, BlurCacheKey) {
  // Same both compares and updates: on a mismatch it answers false and stores the new key. The
  // rows below therefore form a sequence and cannot be reordered; the fourth is true only because
  // the third stored 10.6.
  TBlurCache c;
  ASSERT_FALSE(c.Same(4, 10, 0xFF000000, false, 100, 50));  // first use stores the key
  struct TCase {
    int MaxRadius;
    float Radius;
    uint32_t Color;
    bool Small;
    float W, H;
    bool Same;
  } cases[] = {
      {4, 10.4f, 0xFF000000, false, 100, 50, true},
      {4, 10.0f, 0xFF000000, false, 300, 9, true},  // a large shadow ignores its size
      {4, 10.6f, 0xFF000000, false, 100, 50, false},
      {4, 10.6f, 0xFF000000, false, 100, 50, true},  // the new radius was stored
      {5, 10.6f, 0xFF000000, false, 100, 50, false},
      {5, 10.6f, 0xFF000001, false, 100, 50, false},
      {5, 10.6f, 0xFF000001, true, 100, 50, false},
      {5, 10.6f, 0xFF000001, true, 100.4f, 49.6f, true},  // small: size within 0.5
      {5, 10.6f, 0xFF000001, true, 100.4f, 50.6f, false},
      {5, 10.6f, 0xFF000001, true, 101.0f, 50.6f, false},
  };
  for (const TCase& k : cases)
    EXPECT_EQ(c.Same(k.MaxRadius, k.Radius, k.Color, k.Small, k.W, k.H), k.Same)
        << k.MaxRadius << " " << k.Radius << " " << k.W << " " << k.H;
  ASSERT_NE(c.BR, nullptr);
  EXPECT_EQ(c.BB->Kind, bkBitmap);
  // The key still equals the one stored by the last row, so the false answer below comes from the
  // missing BA alone: a matching key is not enough without the cached object.
  c.BA.reset();
  EXPECT_FALSE(c.Same(5, 10.6f, 0xFF000001, true, 101.0f, 50.6f));

  // A surface frees the cache it was given.
  THtCanvasFMX surface;
  surface.FBlurCache = std::make_unique<TBlurCache>();
}

}  // namespace
}  // namespace ht
