// Saving the print document: PDF through the registered page exporter
// (read back with poppler's pdfinfo and pdftotext), the first table as CSV,
// the text as TXT, the report as HTML, and the file name's extension
// choosing among them.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cairopdfexporter.h"
#include "framework/text.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/table/tableelements.h"
#include "preview_fixture.h"

namespace ht::test {
namespace {

namespace fs = std::filesystem;

// Shows small documents through the preview fixture, saves them through the controller and judges
// the file left on disk. Each test gets an emptied directory and a freshly registered PDF
// exporter, and the whole registry is dropped afterwards, so a test may replace or remove the
// exporter without touching the next one. PDFs are read back by running poppler's tools in a shell
// and cutting values out of their output, while CSV, TXT and HTML are compared as raw UTF-16
// bytes. One exporter defined here replays the recorded pages on a probe canvas instead of writing
// a PDF, so that the fills on each page can be counted.
std::string Shell(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, so it shows up as a mismatch and not as an exception.
std::string Bytes(const fs::path& P) {
  std::ifstream f(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// UTF-16 little-endian bytes of an ASCII text, after the byte-order mark.
std::string Utf16(const std::string& S) {
  std::string r = "\xFF\xFE";
  // The braces build a string of two chars, the letter and a zero byte: "a" becomes 61 00. This is
  // right for ASCII only, since a UTF-8 sequence would be split into separate units.
  for (char c : S) r += std::string{c, '\0'};
  return r;
}

class Saving : public PreviewTest {
 protected:
  // Runs once, before the first test of the suite. A failed font configuration ends it before the
  // canvas startup.
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));
    HtCanvasFMXStartup();
  }
  void SetUp() override {
    PreviewTest::SetUp();
    RegisterCairoPDFExporter();
    // The process id keeps test processes that run side by side out of each other's files. The
    // directory is still removed first, because an earlier process may have had the same id.
    dir = fs::path(HT_TEST_OUTPUT) / ("htpreview-save-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // Also drops what a test registered itself, such as the replaying exporter; SetUp registers
    // the cairo one again.
    THtPagedExporter::FreeRegistry();
    fs::remove_all(dir);
    PreviewTest::TearDown();
  }
  String Path(const std::string& Name) const { return UTF8ToString((dir / Name).string()); }
  // Returns the text after "Field:" up to the line end without its leading blanks, so "Pages:   3"
  // gives "3". If pdfinfo fails or prints no such field the result is empty, and the caller's
  // comparison fails.
  std::string Info(const std::string& Name, const std::string& Field) const {
    const std::string out = Shell("pdfinfo '" + (dir / Name).string() + "' 2>/dev/null");
    const size_t at = out.find(Field + ":");
    if (at == std::string::npos) return std::string();
    size_t b = out.find_first_not_of(' ', at + Field.size() + 1), e = out.find('\n', at);
    return out.substr(b, e - b);
  }
  // The words of each page in output order, pages joined by "|".
  std::string Texts(const std::string& Name, int Pages) const {
    std::string r;
    for (int i = 1; i <= Pages; ++i) {
      // One run per page, with the same first and last page, so that the text can be assigned to
      // its page.
      std::string t = Shell("pdftotext -f " + std::to_string(i) + " -l " + std::to_string(i) + " '" +
                          (dir / Name).string() + "' - 2>/dev/null");
      std::string words;
      // pdftotext ends lines with a newline and pages with a form feed. Both become blanks, and
      // the trim below removes those at the ends, leaving "page0|page1" for two pages.
      for (char c : t) words += (c == '\n' || c == '\f') ? ' ' : c;
      r += (i > 1 ? "|" : "") + StringToUTF8(Trim(UTF8ToString(words)));
    }
    return r;
  }
  fs::path dir;
};

// An extension in the name beats the format argument: CSV with "a.pdf" writes a PDF, and PDF with
// "d.htm" writes HTML. Only a name without an extension takes its extension from the format, as
// "b" with TXT becomes "b.txt".
TEST_F(Saving, TheExtensionChoosesTheFormat) {
  Show(PagesOf(2));
  struct TCase {
    const char* Format;
    const char* Name;
    const char* Written;
    const char* Start;  // the first bytes of the file
  } cases[] = {
      {"CSV", "a.pdf", "a.pdf", "%PDF"},
      {"TXT", "b", "b.txt", "\xFF\xFEp\0a\0"},
      {"Html", "c", "c.html", "\xFF\xFE<\0h\0"},
      {"PDF", "d.htm", "d.htm", "\xFF\xFE<\0h\0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    controller->SavetoFile(UTF8ToString(c.Format), Path(c.Name), u"<h1>report</h1>");
    ASSERT_TRUE(fs::exists(dir / c.Written));
    // The length is given because the expected bytes contain zeros; built from the pointer alone,
    // the string would end before the first of them.
    EXPECT_EQ(Bytes(dir / c.Written).substr(0, 4), std::string(c.Start, 4));
  }
}

TEST_F(Saving, PdfHasThePagesAndTheirSize) {
  Show(PagesOf(3));
  controller->SavetoFile(u"PDF", Path("all.pdf"), String());
  EXPECT_EQ(Info("all.pdf", "Pages"), "3");
  // At 96 pixels per inch a page of 794 x 1123 px is 794 * 0.75 = 595.5 by 1123 * 0.75 = 842.25
  // points. The cut at 18 characters drops any paper name that pdfinfo appends.
  EXPECT_EQ(Info("all.pdf", "Page size").substr(0, 18), "595.5 x 842.25 pts");
  EXPECT_EQ(Texts("all.pdf", 3), "page0|page1|page2");
}

// Sheets count from 1 and the page texts from 0, so sheets 2 and 4 carry page1 and page3. With
// sheet 4 moved to the front the file must read page3, then page1.
TEST_F(Saving, PdfOfSelectedPagesFollowsThePreviewOrder) {
  Show(PagesOf(4));
  controller->TogglePageSelection(Sheet(ThumbDoc(), 2), nullptr);
  controller->TogglePageSelection(Sheet(ThumbDoc(), 4), nullptr);
  // Sheet 4 moved before sheet 2, as a drag in the preview does.
  TElement* container = PreviewDoc()->GetElementbyId(u"container");
  container->InsertBefore(Sheet(PreviewDoc(), 2), Sheet(PreviewDoc(), 4));
  controller->SavetoFile(u"PDF", Path("chosen.pdf"), String());
  EXPECT_EQ(Info("chosen.pdf", "Pages"), "2");
  EXPECT_EQ(Texts("chosen.pdf", 2), "page3|page1");
}

TEST_F(Saving, ChosenSheetsDraggedInThePreviewKeepTheirNewOrder) {
  Show(PagesOf(4));
  controller->SetZoom(25);  // every sheet in view
  Layout();
  for (int sheet : {1, 3}) Click(At(thumbs, Sheet(ThumbDoc(), sheet)), {ssCtrl});
  // Sheet 3 dragged with Ctrl onto sheet 1.
  const TPointF from = At(preview, Sheet(PreviewDoc(), 3), 100, 100);
  const TPointF to = At(preview, Sheet(PreviewDoc(), 1), 50, 100);
  Down(from, {ssCtrl});
  // A first short move of 20 px starts the drag; the check below makes sure of that before the
  // pointer goes on to the target.
  Move(TPointF{from.X - 20, from.Y}, {ssCtrl});
  ASSERT_TRUE(controller->PageMoved);
  Move(to, {ssCtrl});
  Up(to, {ssCtrl});
  ASSERT_EQ(WithClass(PreviewDoc(), u"page"), "page3 page1 page2 page4");
  // Called directly so that the order and the disabled flags can be checked on the recorded canvas
  // before a file is written.
  controller->SetSelectedPages();
  auto* c = static_cast<THtMetaCanvas*>(controller->PrintDoc()->Surface);
  // Page indexes from 0 in preview order: page3 page1 page2 page4 gives 2, 0, 1, 3. Indexes 1 and
  // 3 were not selected and are disabled, which leaves 2 and then 0 for the PDF.
  EXPECT_EQ(c->PrintOrder, (std::vector<int32_t>{2, 0, 1, 3}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c->Page(i)->Disabled, i == 1 || i == 3) << i;
  controller->SavetoFile(u"PDF", Path("dragged.pdf"), String());
  EXPECT_EQ(Texts("dragged.pdf", 2), "page2|page0");
}

TEST_F(Saving, TextMovedWithShiftIsSavedAtItsNewPlace) {
  Show(u"<body style='margin:0'><p style='margin:0; font-size:40px'>moved</p></body>");
  controller->SavetoFile(u"PDF", Path("before.pdf"), String());
  THtDocument* d = controller->PrintDoc();
  // The word's place on the page (its picture is at the page's own size).
  TPointF word{-1, -1};
  // Probes the page every 4 px until a text record answers; the test on word.X ends both loops at
  // the first find. The 2 px added move the point off the edge of the word.
  for (int y = 0; y < 300 && word.X < 0; y += 4)
    for (int x = 0; x < 300 && word.X < 0; x += 4)
      if (d->GetMetaTextRecAt(0, x, y)) word = TPointF{x + 2.0f, y + 2.0f};
  ASSERT_GE(word.X, 0);
  const TPointF on = At(preview, PreviewDoc()->GetElementbyId(u"pageimage0"), word.X, word.Y);
  Down(on, {ssShift});
  Move(TPointF{on.X + 100, on.Y + 200}, {ssShift});
  Up(TPointF{on.X + 100, on.Y + 200}, {ssShift});
  controller->SavetoFile(u"PDF", Path("after.pdf"), String());
  // pdftotext's word boxes, in points: moved by 100 x 200 px.
  auto box = [&](const std::string& Name) {
    const std::string html = Shell("pdftotext -bbox '" + (dir / Name).string() + "' - 2>/dev/null");
    const size_t at = html.find("<word");
    double x = 0, y = 0;
    if (at != std::string::npos) std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\"", &x, &y);
    return std::pair<double, double>{x, y};
  };
  const auto before = box("before.pdf"), after = box("after.pdf");
  // A pixel is 72 / 96 = 0.75 points, so 100 px become 75 and 200 px become 150.
  EXPECT_NEAR(after.first - before.first, 75, 0.5);
  EXPECT_NEAR(after.second - before.second, 150, 0.5);
}

// Five pages at two a sheet need three sheets, the last one half filled. Width and height change
// places against the single page size.
TEST_F(Saving, PdfWithTwoPagesASheetHasLandscapeSheets) {
  Show(PagesOf(5));
  controller->SetMerge(2);
  controller->SavetoFile(u"PDF", Path("sheets.pdf"), String());
  EXPECT_EQ(Info("sheets.pdf", "Pages"), "3");
  EXPECT_EQ(Info("sheets.pdf", "Page size").substr(0, 18), "842.25 x 595.5 pts");
}

// Replays every page on the probe, keeping its fills.
class TReplayExporter : public THtPagedExporter {
  HT_CLASS(TReplayExporter, THtPagedExporterClass)
 public:
  void BeginDocument() override {}
  void EndDocument() override {}
  bool RenderPage(const THtMetaList* AMeta, int W, int H) override {
    THtPagedExporter::RenderPage(AMeta, W, H);
    TOwned<TProbeCanvas> probe(NewObject<TProbeCanvas>());
    probe->LogFills = true;
    // Plays the page as it was handed to the exporter, so a search mark that is still attached
    // would show up among the logged fills.
    const_cast<THtMetaList*>(AMeta)->Play(probe.get(), 1);
    for (const std::string& l : probe->Log) Fills() += l.rfind("FillRectangle", 0) == 0;
    return true;
  }
  void SavetoStream(TStream*) override {}
  // The count is static because the test registers only the class and never holds the exporter
  // object. It has to be set to zero before each save that is measured.
  static int& Fills() {
    static int n = 0;
    return n;
  }
};

inline auto TReplayExporter::StaticClass() noexcept -> const THtPagedExporterClass* {
  static const THtPagedExporterClassOf<TReplayExporter> meta(u"TReplayExporter", THtPagedExporter::StaticClass());
  return &meta;
}
inline const TClass* TReplayExporter::ClassType() const noexcept { return StaticClass(); }

TEST_F(Saving, PdfCarriesNoSearchMarks) {
  Show(PagesOf(2));
  controller->SetSearchText(u"page");
  // Registered under the same name as the cairo exporter, so the save below is meant to reach this
  // class. The search text occurs on both pages, so there are marks to leave out.
  THtPagedExporter::RegisterExporter(u"PDF", TReplayExporter::StaticClass());
  TReplayExporter::Fills() = 0;
  controller->SavetoFile(u"PDF", Path("clean.pdf"), String());
  EXPECT_EQ(TReplayExporter::Fills(), 0);
  // The screen still gets them.
  TOwned<TProbeCanvas> probe(NewObject<TProbeCanvas>());
  probe->LogFills = true;
  PageMeta(controller->PrintDoc(), 0)->Meta->Play(probe.get(), 1);
  EXPECT_NE(probe->Log.size(), 0u);
  // The fill has to be the first entry of the log, which puts the mark beneath whatever the page
  // draws after it.
  EXPECT_EQ(probe->Log.front().rfind("FillRectangle brush=80FFC030", 0), 0u) << probe->Log.front();
}

// (A PDF has at least one page: cairo writes an empty one.)
TEST_F(Saving, ADocumentWithoutPagesSavesABlankPdfOrTheExportersError) {
  // The document is parsed but no page is ever recorded on its canvas. Either outcome is accepted:
  // a PDF without text, or an exception that carries a message.
  THtDocument* d = NewObject<THtDocument>(TPreviewPagedCanvas::StaticClass(), false);
  d->Parse(u"<p>x</p>", heUTF16, 0);
  controller->SetPrintDoc(d);
  controller->GeneratePreview();
  try {
    controller->SavetoFile(u"PDF", Path("empty.pdf"), String());
    const std::string pages = Info("empty.pdf", "Pages");
    EXPECT_TRUE(pages == "0" || pages == "1") << pages;
    EXPECT_EQ(Texts("empty.pdf", 1), "");
  } catch (const Exception& e) {
    EXPECT_FALSE(StringToUTF8(e.Message()).empty());
  }
}

TEST_F(Saving, PdfWithoutAnExporterRaises) {
  Show(PagesOf(1));
  // TearDown frees the registry again, so freeing an empty one has to work.
  THtPagedExporter::FreeRegistry();
  try {
    controller->SavetoFile(u"PDF", Path("none.pdf"), String());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "PDF exporter not registered (add vellumout unit into project)");
  }
}

TEST_F(Saving, CsvIsTheFirstTableInUtf16) {
  Show(u"<p>before</p><table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>\"d\"</td></tr></table>"
       u"<table><tr><td>second</td></tr></table>");
  controller->SavetoFile(u"CSV", Path("t"), String());
  // Fields are quoted and separated by tabs, rows by CR LF with none after the last. Quotes inside
  // a field are doubled, so the cell "d" with its own quotes becomes """d""".
  EXPECT_EQ(Bytes(dir / "t.csv"), Utf16("\"a\"\t\"b\"\r\n\"c\"\t\"\"\"d\"\"\""));
}

TEST_F(Saving, CsvWithoutATableRaisesAndWritesNothing) {
  Show(PagesOf(1));
  {
    // The inner block closes the stream, so "old" is on disk before the save. The save must look
    // for a table before it opens the target, or the old content would be lost.
    std::ofstream f(dir / "keep.csv", std::ios::binary);
    f << "old";
  }
  try {
    controller->SavetoFile(u"CSV", Path("keep.csv"), String());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "The document has no table to save as CSV");
  }
  EXPECT_EQ(Bytes(dir / "keep.csv"), "old");
}

TEST_F(Saving, TxtIsTheInnerTextAndOtherFormatsTheReport) {
  Show(u"<p>plain text</p>");
  {
    std::ofstream f(dir / "r.txt", std::ios::binary);
    // The old file is longer than the new text, so the exact comparison also proves that no old
    // bytes remain behind it.
    f << std::string(100, 'x');
  }
  controller->SavetoFile(u"TXT", Path("r.txt"), u"ignored");
  EXPECT_EQ(Bytes(dir / "r.txt"), Utf16(StringToUTF8(controller->PrintDoc()->GetInnerText())));
  // The byte-order mark is cut off because it stands only at the start of a file, not before a
  // text in the middle.
  EXPECT_NE(Bytes(dir / "r.txt").find(Utf16("plain text").substr(2)), std::string::npos);
  controller->SavetoFile(u"HTML", Path("r"), u"<b>report</b>");
  EXPECT_EQ(Bytes(dir / "r.html"), Utf16("<b>report</b>"));
}

}  // namespace
}  // namespace ht::test
