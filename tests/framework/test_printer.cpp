// The framework printer on a cairo PDF surface and the headless print
// dialog: resolution choice, page size in device pixels, the document's
// pages in the PDF bytes, and output failures.
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/pdfsurface.h"
#include "framework/printer.h"
#include "support/pdf_bytes.h"

namespace ht {
namespace {

using test::ReadPdfFacts;

// Takes the length from the stream, because PDF data may hold zero bytes that would end a C string
// early.
std::string Text(const TMemoryStream& M) {
  return std::string(reinterpret_cast<const char*>(M.Memory()), M.Bytes().size());
}

// Accepts no bytes, as a full disk would, so that a test can make the printer's output fail.
class TFullStream : public TMemoryStream {
 public:
  int64_t Write(const void*, int64_t) override { return 0; }
};

TEST(FrameworkPrinter, ChoosesTheNearestOfferedResolution) {
  struct TCase {
    std::vector<int> Offered;
    int Asked, Current;
  } cases[] = {
      {{1200}, 1200, 1200},
      {{600}, 1200, 600},
      {{300, 600, 1200}, 700, 600},
      {{0, -5}, 1200, 1200},  // nothing usable: the current one stays
  };
  for (const TCase& c : cases) {
    TPrinter p;
    p.Resolutions = c.Offered;
    // For 700 the distances are 400 to 300, 100 to 600 and 500 to 1200, so 600 wins.
    p.SelectResolution(c.Asked, c.Asked);
    EXPECT_EQ(p.CurrentResolution(), c.Current) << c.Asked;
  }
  TPrinter p;
  // 210 mm / 25.4 * 1200 = 9921.26 pixels, rounded to the nearest; at 96 dpi, 793.7 gives 794.
  EXPECT_EQ(p.PageWidth(), 9921);  // A4 at 1200 dpi
  EXPECT_EQ(p.PageHeight(), 14031);
  p.Resolutions = {96};
  p.SelectResolution(1200, 1200);
  EXPECT_EQ(p.PageWidth(), 794);
  EXPECT_EQ(p.PageHeight(), 1123);
}

TEST(FrameworkPrinter, PagesInDevicePixelsBecomePdfPages) {
  TPrinter p;
  TMemoryStream out;
  p.OutputStream = &out;
  EXPECT_EQ(p.Canvas(), nullptr);
  p.BeginDoc();
  ASSERT_TRUE(p.Printing());
  EXPECT_THROW(p.BeginDoc(), EPrinter);
  TCanvas* c = p.Canvas();
  ASSERT_NE(c, nullptr);
  // One device pixel at 1200 dpi is 0.06 points.
  EXPECT_NEAR(c->Scale(), 72.0 / 1200, 1e-9);
  c->BeginScene();
  c->FillRect(TRectD{0, 0, double(p.PageWidth()), double(p.PageHeight())}, 0, 0, {}, 1);
  c->EndScene();
  p.NewPage();
  p.EndDoc();
  EXPECT_FALSE(p.Printing());
  EXPECT_EQ(p.Canvas(), nullptr);
  EXPECT_THROW(p.NewPage(), EPrinter);
  EXPECT_THROW(p.EndDoc(), EPrinter);
  const auto facts = ReadPdfFacts(Text(out));
  EXPECT_TRUE(facts.Header);
  // One box for each page, the undrawn second one included. 210 / 25.4 * 72 = 595.275591 points,
  // whereas 9921 whole pixels * 0.06 would give 595.26, so the box does not come from the rounded
  // pixel width.
  EXPECT_EQ(facts.MediaBoxes,
            (std::vector<std::string>{"595.275591 841.889764", "595.275591 841.889764"}));
}

TEST(FrameworkPrinter, WritesToAFileOrRaisesTheStreamsError) {
  const std::string name = std::string(HT_TEST_OUTPUT) + "/printer_test.pdf";
  // Removes the file of an earlier run, which could otherwise pass for this one's output.
  std::remove(name.c_str());
  {
    TPrinter p;
    p.FileName = UTF8ToString(name);
    p.BeginDoc();
    p.EndDoc();
    // Read back while the printer still exists: EndDoc itself has to finish the file, not the
    // destructor.
    TMemoryStream m;
    m.LoadFromFile(p.FileName);
    EXPECT_TRUE(ReadPdfFacts(Text(m)).Header);
  }
  TPrinter p;
  TFullStream full;
  p.OutputStream = &full;
  p.BeginDoc();
  // The stream's failure surfaces here, not in BeginDoc, and still ends the document, so the same
  // printer can be used again below.
  EXPECT_THROW(p.EndDoc(), EWriteError);
  EXPECT_FALSE(p.Printing());
  p.FileName = u"/nonexistent-dir/x.pdf";
  // Without a stream the printer turns to FileName, and a path that cannot be opened already fails
  // in BeginDoc.
  p.OutputStream = nullptr;
  EXPECT_THROW(p.BeginDoc(), Exception);
  EXPECT_FALSE(p.Printing());
}

TEST(FrameworkPrinter, PageSidesAreClampedToWhatAPdfHolds) {
  EXPECT_EQ(TPdfSurface::ClampSide(0), 1);
  EXPECT_EQ(TPdfSurface::ClampSide(-3), 1);
  EXPECT_EQ(TPdfSurface::ClampSide(1e9), 14400);
  // NaN compares false with every bound, so it needs a defined result of its own: the smallest
  // side.
  EXPECT_EQ(TPdfSurface::ClampSide(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(TPdfSurface::ClampSide(std::numeric_limits<double>::infinity()), 14400);
  EXPECT_EQ(TPdfSurface::ClampSide(595.5), 595.5);
}

TEST(FrameworkPrinter, ProcessPrinterCanBeReplaced) {
  auto* mine = new TPrinter;
  SetPrinter(mine);
  EXPECT_EQ(Printer(), mine);
  SetPrinter(nullptr);
  EXPECT_NE(Printer(), nullptr);
}

TEST(FrameworkPrintDialog, AnswersWhatTheHostSet) {
  TPrintDialog d;
  EXPECT_TRUE(d.Execute());
  d.Confirm = false;
  EXPECT_FALSE(d.Execute());
  // The handler's answer takes precedence over Confirm, which is still false here. It reads the
  // page limits only when Execute runs, so they can be set after it: FromPage becomes 1 + 1 = 2
  // and ToPage 4.
  d.OnExecute = [](TPrintDialog& D) {
    D.PrintRange = prPageNums;
    D.FromPage = D.MinPage + 1;
    D.ToPage = D.MaxPage;
    return true;
  };
  d.MinPage = 1;
  d.MaxPage = 4;
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.PrintRange, prPageNums);
  EXPECT_EQ(d.FromPage, 2);
  EXPECT_EQ(d.ToPage, 4);
}

}  // namespace
}  // namespace ht
