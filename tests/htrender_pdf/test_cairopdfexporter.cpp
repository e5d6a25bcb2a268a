// The cairo PDF page exporter: recorded pages saved as PDF through the
// "PDF" lookup of the recording surface, checked by the document's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/stream.h"
#include "cairopdfexporter.h"
#include "framework/text.h"
#include "htcanvas/startup.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htmldraw/dom/startup.h"
#include "htutils/startup.h"
#include "support/pdf_bytes.h"

namespace ht {
namespace {

using test::ReadPdfFacts;

// Compared in full against the exception's message, so a change to the exporter's wording has to
// be made here too.
const char16_t kNotRegistered[] = u"PDF exporter not registered (add vellumout unit into project)";

// A stream that refuses every byte.
class TFullStream : public TMemoryStream {
 public:
  // Reports zero bytes taken instead of throwing, so the error has to come from the caller
  // noticing the short write.
  int64_t Write(const void*, int64_t) override { return 0; }
};

// Passes the length explicitly because PDF data may hold zero bytes, which would cut a C string
// short.
std::string Text(const TMemoryStream& M) {
  return std::string(reinterpret_cast<const char*>(M.Memory()), M.Bytes().size());
}

// Fonts and canvas are set up once for the whole suite, but the exporter registry is emptied after
// each test. A test that looks an exporter up must therefore register it itself, and the test
// without registration holds in whatever order the tests run.
class CairoPdfExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A failed ASSERT returns from this function, so the canvas is not started without the pinned
    // fonts.
    ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));
    HtCanvasFMXStartup();
  }
  static void TearDownTestSuite() { HtCanvasFMXShutdown(); }
  void TearDown() override { THtPagedExporter::FreeRegistry(); }

  THtFont* Font(const String& Family) {
    return THtCanvasFMX::StaticClass()->SharedFontCollection()->GetFont(Family, 12,
                                                                        THtFontStyles{});
  }
  // A4 portrait, then A4 landscape, each with a line of text in Family.
  std::unique_ptr<THtMetaCanvasFMX> TwoPages(const String& Family) {
    auto c = std::make_unique<THtMetaCanvasFMX>();
    // Millimetres at 96 dpi: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5, which the pages
    // hold as 794 by 1123 pixels.
    c->BeginPaging(210, 297, 96);
    THtTextStyle ts = THtTextStyle::Default();
    ts.Color = 0xFF000000;
    ts.Opacity = 1;
    c->DrawString(u"Portrait page", TRectF{40, 40, 400, 60}, Font(Family), ts, 1, -1);
    c->NewPage(coLandscape);
    c->DrawString(u"Landscape page", TRectF{40, 40, 400, 60}, Font(Family), ts, 1, -1);
    c->FillRectangle(c->GetBrush(0xFFFF0000), 10, 10, 50, 50);
    c->EndPaging();
    return c;
  }
};

TEST_F(CairoPdfExport, WithoutRegistrationNothingIsWritten) {
  auto c = TwoPages(u"DejaVu Sans");
  TMemoryStream out;
  // Caught by hand rather than with EXPECT_THROW, so that the message can be compared as well as
  // the type.
  try {
    c->SavetoPDFStream(&out);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kNotRegistered);
  }
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(CairoPdfExport, PortraitAndLandscapePagesWithTheirFont) {
  RegisterCairoPDFExporter();
  const THtPagedExporterClass* cls = THtPagedExporter::FindExporter(u"PDF");
  // ASSERT rather than EXPECT, since the next line dereferences the result.
  ASSERT_EQ(cls, THtCairoPDFExporter::StaticClass());
  EXPECT_EQ(cls->FileFormat(), u"PDF");

  auto c = TwoPages(u"DejaVu Sans");
  ASSERT_EQ(c->PageCount(), 2);
  EXPECT_EQ(c->Page(0)->WidthPx, 794);
  EXPECT_EQ(c->Page(0)->HeightPx, 1123);
  EXPECT_EQ(c->Page(1)->WidthPx, 1123);
  TMemoryStream out;
  c->SavetoPDFStream(&out);
  const auto facts = ReadPdfFacts(Text(out));
  EXPECT_TRUE(facts.Header);
  // Points are pixels * 72 / 96: 794 gives 595.5 and 1123 gives 842.25, with the sides swapped on
  // the landscape page.
  EXPECT_EQ(facts.MediaBoxes, (std::vector<std::string>{"595.5 842.25", "842.25 595.5"}));
  EXPECT_EQ(facts.Fonts, std::vector<std::string>{"DejaVuSans"});

  // Another face on the pages is the one embedded.
  auto serif = TwoPages(u"Liberation Serif");
  TMemoryStream out2;
  serif->SavetoPDFStream(&out2);
  EXPECT_EQ(ReadPdfFacts(Text(out2)).Fonts, std::vector<std::string>{"LiberationSerif"});
}

// Each side is converted to points and then held between 1 and 14400. So -50 by 100 pixels becomes
// 1 by 75, and the largest int by 96 becomes 14400 by 72.
TEST_F(CairoPdfExport, HostilePageSizesAreClamped) {
  struct TCase {
    int W, H;
    const char* Box;
  } cases[] = {
      {0, 0, "1 1"},
      {-50, 100, "1 75"},
      {std::numeric_limits<int>::max(), 96, "14400 72"},
      {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "1 14400"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Box);
    THtMetaList page(true);
    // Driven directly, without the registry: begin, render each page, end, and only then save.
    THtCairoPDFExporter e;
    e.BeginDocument();
    EXPECT_TRUE(e.RenderPage(&page, k.W, k.H));
    e.EndDocument();
    TMemoryStream out;
    e.SavetoStream(&out);
    const auto facts = ReadPdfFacts(Text(out));
    EXPECT_TRUE(facts.Header);
    EXPECT_EQ(facts.MediaBoxes, std::vector<std::string>{k.Box});
  }
}

TEST_F(CairoPdfExport, HostileRecordsLeaveThePdfWhole) {
  RegisterCairoPDFExporter();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Just under the largest float (about 3.4e38), so adding or doubling it overflows to infinity.
  const float huge = 3e38f;
  auto c = std::make_unique<THtMetaCanvasFMX>();
  c->BeginPaging(210, 297, 96);
  // The zero scale and shear make this matrix impossible to invert. Cairo puts a context given
  // such a matrix into a lasting error state, so passing it on unchecked would spoil everything
  // drawn afterwards.
  c->MatrixTransform(THtMatrixData::Make(0, 0, 0, 0, nan, huge), true);
  c->FillRectangle(c->GetBrush(0xFF0000FF), nan, 0, huge, huge);
  c->DrawLine(c->GetPen(0xFF000000, nan), -huge, nan, huge, huge);
  THtTextStyle ts = THtTextStyle::Default();
  ts.Opacity = 1;
  c->DrawString(u"x", TRectF{nan, huge, huge, nan}, Font(u"DejaVu Sans"), ts, 1, -1);
  c->EndPaging();
  TMemoryStream out;
  c->SavetoPDFStream(&out);
  const auto facts = ReadPdfFacts(Text(out));
  EXPECT_TRUE(facts.Header);
  EXPECT_EQ(facts.MediaBoxes.size(), 1u);
}

TEST_F(CairoPdfExport, APageThatFailsWritesNothing) {
  RegisterCairoPDFExporter();
  auto c = TwoPages(u"DejaVu Sans");
  // The hook sits on the second page, so the failure comes after the first has rendered. The
  // stream must still be empty, which means no bytes may go out until all pages have succeeded.
  static_cast<THtPageMeta*>(c->Page(1))->Meta->SetOnDrawRecord(
      [](THtMetaCanvasRec*, THtCanvas*, float, int) { throw EConvertError(u"bad record"); });
  TMemoryStream out;
  EXPECT_THROW(c->SavetoPDFStream(&out), EConvertError);
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(CairoPdfExport, AStreamThatCannotBeWrittenRaisesItsError) {
  RegisterCairoPDFExporter();
  auto c = TwoPages(u"DejaVu Sans");
  TFullStream out;
  EXPECT_THROW(c->SavetoPDFStream(&out), EWriteError);

  // The same through a file that cannot be created.
  THtCairoPDFExporter e;
  e.BeginDocument();
  THtMetaList page(true);
  e.RenderPage(&page, 100, 100);
  e.EndDocument();
  // Only the base class is expected here, as the file fails on being created and not on a short
  // write.
  EXPECT_THROW(e.SavetoFile(u"/nonexistent-dir/out.pdf"), Exception);
}

// A document on the screen class pages on its recording surface and comes
// out as a PDF through this exporter.
TEST_F(CairoPdfExport, HtmlToPdfOnTheScreenClass) {
  HtUtilsStartup();
  HtMarkupTablesStartup();
  HtmlCssStartup();
  HtCanvasStartup();
  HtmlDrawStartup();
  HtCanvasFMXStartup();
  RegisterCairoPDFExporter();
  const THtBytes pdf =
      THtDocument::HTMLtoPDF(u"<p>one</p><p>two</p><p>three</p>", u"p {font-family: 'DejaVu Sans'}");
  const auto facts = ReadPdfFacts(std::string(pdf.begin(), pdf.end()));
  EXPECT_TRUE(facts.Header);
  EXPECT_EQ(facts.MediaBoxes, std::vector<std::string>{"595.5 842.25"});
  EXPECT_EQ(facts.Fonts, std::vector<std::string>{"DejaVuSans"});
}

// Text of one line in several elements reads back (pdftotext) as it shows:
// no blank where an element ends inside a word or before punctuation, one
// where the text has one.
TEST_F(CairoPdfExport, TextOfOneLineReadsBackJoined) {
  // The whole start-up sequence is repeated here as in the test above, so either test can run
  // alone under a filter.
  HtUtilsStartup();
  HtMarkupTablesStartup();
  HtmlCssStartup();
  HtCanvasStartup();
  HtmlDrawStartup();
  HtCanvasFMXStartup();
  RegisterCairoPDFExporter();
  // Each element end tries a different join: the link before a full stop, the bold before a comma,
  // the italic straight into "-joined", and the code before the last full stop.
  const THtBytes pdf = THtDocument::HTMLtoPDF(
      u"<p>The source of file <a href=\"#x\">json_value.cpp</a>. Then <b>bold</b>, <i>italic</i>"
      u"<span>-joined</span> and <code>code</code>.</p>",
      u"p {font-family: 'Liberation Serif'; font-size: 16px}");
  const std::string file = std::string(HT_TEST_OUTPUT) + "/htrender-pdf-joined.pdf";
  {
    // The inner scope closes the file before pdftotext opens it.
    TFileStream f(UTF8ToString(file), fmCreate);
    f.WriteBuffer(pdf.data(), static_cast<int64_t>(pdf.size()));
  }
  std::string text;
  // If pdftotext cannot run, popen still succeeds through the shell; the text then stays empty and
  // the comparison at the end fails.
  if (FILE* p = popen(("pdftotext '" + file + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
  EXPECT_EQ(text, "The source of file json_value.cpp. Then bold, italic-joined and code.");
}

}  // namespace
}  // namespace ht
