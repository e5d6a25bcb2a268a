// The preview window as a whole: printing a page range through the
// framework printer, saving through the save dialog, ShowPreview's
// document encoding and errors, and the process-wide service.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/hteditcore/hteditcore.h"
#include "frame_fixture.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace ht::test {
namespace {

namespace fs = std::filesystem;

// Operates the preview window from outside, through keys, dialogs and the ShowPreview calls, and
// judges it by the files written or by what a handler saw. The platform is headless: a handler set
// as OnModal runs in place of the user, inspects the form and ends it, so the call that showed the
// window can return. Canvas classes that fail on purpose stand in for errors while the window is
// built or prepared. The helper here reads a PDF's page count through pdfinfo.
std::string PdfPages(const fs::path& P) {
  std::string out;
  if (FILE* p = popen(("pdfinfo '" + P.string() + "' 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  const size_t at = out.find("Pages:");
  if (at == std::string::npos) return std::string();
  // Skips the six characters of "Pages:" and the blanks after them, so "Pages:   2" gives "2".
  const size_t b = out.find_first_not_of(' ', at + 6), e = out.find('\n', at);
  return out.substr(b, e - b);
}

class WindowTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    dir = fs::path(HT_TEST_OUTPUT) / ("htpreview-window-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The base fixture is taken down first, and the files it may have worked with are removed
    // afterwards.
    FrameTest::TearDown();
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(WindowTest, PrintingAPageRangeOnTheScreenSurface) {
  HtCanvasFMXStartup();
  // Both canvas settings are changed before Prepare, because the pages are laid out there.
  for (THtPanel* p : {pf->PreviewPanel, pf->ThumbPanel, pf->SearchPanel}) p->SetCanvasClass(nullptr);
  DefaultCanvasClass = THtCanvasFMX::StaticClass();
  Prepare(PagesOf(3));
  ASSERT_EQ(Pages(), 3);
  auto* printer = NewObject<TPrinter>();
  printer->FileName = UTF8ToString((dir / "printed.pdf").string());
  SetPrinter(printer);
  // Plays the user: checks the upper limit offered by the dialog, picks a range and confirms by
  // returning true.
  pf->PrintDialog1->OnExecute = [](TPrintDialog& D) {
    EXPECT_EQ(D.MaxPage, 3);
    D.PrintRange = prPageNums;
    // Both ends belong to the range, so 2 to 3 prints two of the three pages.
    D.FromPage = 2;
    D.ToPage = 3;
    return true;
  };
  Char(u'p');
  // Takes the printer out again before the file is read, so that it does not stay installed for
  // later tests.
  SetPrinter(nullptr);
  EXPECT_EQ(PdfPages(dir / "printed.pdf"), "2");
}

TEST_F(WindowTest, SaveDialogChoosesTheFilterAndTheFile) {
  pf->Prepare(std::vector<String>{u"<h1>first report</h1>", u"<p>second</p>"}, nullptr, String());
  struct TCase {
    const char* Format;
    int Index;
  } cases[] = {{"PDF", 3}, {"csv", 4}, {"TXT", 5}, {"HTML", 0}, {"E-Mail", -1}};
  for (const TCase& c : cases) C()->SaveAs(UTF8ToString(c.Format));
  // Five calls give four entries, because E-Mail opens no save dialog. The lower-case "csv" is
  // accepted like the others.
  EXPECT_EQ(saveIndexes, (std::vector<int>{3, 4, 5, 0}));
  // Confirmed: the first report's HTML; cancelled: nothing.
  saveName = UTF8ToString((dir / "out.htm").string());
  C()->SaveAs(u"HTML");
  std::ifstream f(dir / "out.htm", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  // The length is stated because UTF-16 text holds zero bytes: five letters make ten bytes.
  // Finding "first" but not "second" shows that only one of the two reports was saved.
  EXPECT_NE(bytes.find(std::string("f\0i\0r\0s\0t\0", 10)), std::string::npos);
  EXPECT_EQ(bytes.find(std::string("s\0e\0c\0o\0n\0d\0", 12)), std::string::npos);
  saveName = String();
  C()->SaveAs(u"TXT");
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(WindowTest, ShowPreviewRestoresTheEncodingAlsoWhenPreparingFails) {
  TOwned<THtDocument> doc(NewObject<THtDocument>(TPreviewProbe::StaticClass(), false));
  doc->Parse(u"<p>document</p>", heUTF16, 0);
  // Set after parsing, so the value that has to survive is this one and not the encoding passed to
  // Parse.
  doc->Encoding = heUTF8;
  THtmlEncoding seen = heUTF8;
  // Runs while the window is open, so it sees the document's encoding during the preview as well
  // as the prepared pages.
  HeadlessPlatform().OnModal = [&](TCustomForm& F) {
    seen = doc->Encoding;
    auto* hack = ObjectAs<THackForm>(&F);
    ASSERT_NE(hack, nullptr);
    EXPECT_EQ(hack->PF->Controller->PrintDoc()->Surface->PageCount(), 1);
    F.SetModalResult(mrOk);
  };
  previewwindow::ShowPreview(doc.get(), String(), u"Print Preview", 1200, 800);
  EXPECT_EQ(seen, heUTF8);
  EXPECT_EQ(doc->Encoding, heUTF8);
  DefaultCanvasClass = BrokenPrint();
  bool shown = false;
  // Notes whether the window ever became modal: an error while preparing must reach the caller
  // before anything is shown.
  HeadlessPlatform().OnModal = [&](TCustomForm&) { shown = true; };
  EXPECT_THROW(previewwindow::ShowPreview(doc.get(), String(), u"Print Preview", 1200, 800), Exception);
  EXPECT_FALSE(shown);
  // The encoding has to be put back on the error path too, because the document belongs to the
  // caller and lives on after the exception.
  EXPECT_EQ(doc->Encoding, heUTF8);
  EXPECT_THROW(previewwindow::ShowPreview(u"<p>report</p>", String(), u"x", 10, 10), Exception);
  // A window that cannot even be built raises the same way.
  DefaultCanvasClass = BrokenSurface();
  EXPECT_THROW(previewwindow::ShowPreview(doc.get(), String(), u"Print Preview", 1200, 800), Exception);
  EXPECT_EQ(doc->Encoding, heUTF8);
}

TEST_F(WindowTest, ServiceShowsDocumentsAndReportsModally) {
  HtPreviewStartup();
  ASSERT_NE(HtPreview, nullptr);
  std::vector<std::string> opened;
  HeadlessPlatform().OnModal = [&](TCustomForm& F) {
    // Records caption and whole-number size, such as "Document 900x600", to prove that the
    // arguments reach the form.
    opened.push_back(StringToUTF8(F.Caption()) + " " + std::to_string(int(F.Width())) + "x" +
                     std::to_string(int(F.Height())));
    // Closing the form ends the modal state, so each Show returns and the next one can run.
    F.Close();
  };
  TOwned<THtDocument> doc(NewObject<THtDocument>(TPreviewProbe::StaticClass(), false));
  doc->Parse(u"<p>document</p>", heUTF16, 0);
  HtPreview->Show(doc.get(), String(), u"Document", 900, 600);
  HtPreview->Show(u"<p>report</p>", String(), u"Report", 800, 500);
  EXPECT_EQ(opened, (std::vector<std::string>{"Document 900x600", "Report 800x500"}));
  // The cast selects the overload that takes an object; a null document must raise and not open an
  // empty window.
  EXPECT_THROW(HtPreview->Show(static_cast<TObject*>(nullptr), String(), u"x", 1, 1), Exception);
  HtPreviewShutdown();
  EXPECT_EQ(HtPreview, nullptr);
}

}  // namespace
}  // namespace ht::test
