// Paged layout on the recording surface (measuring through the measuring
// surface): page geometry, the page loop, margins raised by running headers
// and footnotes, fitting, page rules, searching and PDF hand-off.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "htcanvas/htcanvas.h"
#include "htcanvas/matrix.h"
#include "htcanvas/metarecords.h"
#include "htmldraw/htmldraw.h"
#include "htmldraw/paging/previewtemplates.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class TPagedCanvasClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  const THtCanvasClass* RefCanvas() const override { return TMeasureCanvas::StaticClass(); }
};

// The recording surface with its printing recorded.
class TPagedCanvas : public THtMetaCanvas {
  HT_CLASS(TPagedCanvas, TPagedCanvasClass)
 public:
  bool Print(TObject* PrintDialog, const String& Title) override {
    (void)Title;
    ++Prints;
    PrintedPages = PageCount();
    Dialog = PrintDialog;
    return true;
  }
  int Prints = 0, PrintedPages = 0;
  TObject* Dialog = nullptr;
};

inline auto TPagedCanvas::StaticClass() noexcept -> const TPagedCanvasClass* {
  static const THtCanvasClassOf<TPagedCanvas, TPagedCanvasClass> meta(u"TPagedCanvas", THtMetaCanvas::StaticClass());
  return &meta;
}
inline const TClass* TPagedCanvas::ClassType() const noexcept { return StaticClass(); }

// A PDF exporter stand-in: writes the page count and each page's size.
class TTestPdfExporter : public THtPagedExporter {
  HT_CLASS(TTestPdfExporter, THtPagedExporterClass)
 public:
  void BeginDocument() override {}
  void EndDocument() override {}
  bool RenderPage(const THtMetaList* AMeta, int W, int H) override {
    THtPagedExporter::RenderPage(AMeta, W, H);
    Text += " " + std::to_string(W) + "x" + std::to_string(H);
    return true;
  }
  void SavetoStream(TStream* AStream) override {
    const std::string s = "TESTPDF" + Text;
    AStream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
  }
  std::string Text;
};

inline auto TTestPdfExporter::StaticClass() noexcept -> const THtPagedExporterClass* {
  static const THtPagedExporterClassOf<TTestPdfExporter> meta(u"TTestPdfExporter", THtPagedExporter::StaticClass());
  return &meta;
}
inline const TClass* TTestPdfExporter::ClassType() const noexcept { return StaticClass(); }

// Sets the default canvas class for a scope.
struct TDefaultCanvasScope {
  const THtCanvasClass* Saved;
  explicit TDefaultCanvasScope(const THtCanvasClass* C) : Saved(DefaultCanvasClass) { DefaultCanvasClass = C; }
  ~TDefaultCanvasScope() { DefaultCanvasClass = Saved; }
};

// Registers the test exporter under "PDF" for a scope.
struct TPdfExporterScope {
  TPdfExporterScope() { THtPagedExporter::RegisterExporter(u"PDF", TTestPdfExporter::StaticClass()); }
  ~TPdfExporterScope() { THtPagedExporter::FreeRegistry(); }
};

// N paragraphs of one 100 px line each.
String Lines(int N, const String& Extra = String()) {
  String s = u"<style>p {margin:0; font-size:100px}</style><body style='margin:0'>" + Extra;
  for (int i = 0; i < N; ++i) s += u"<p>line " + IntToStr(i) + u"</p>";
  return s + u"</body>";
}

class Paging : public EngineTest {
 protected:
  static TOwned<THtDocument> PagedDocument(const String& Html) {
    TOwned<THtDocument> d(NewObject<THtDocument>(TPagedCanvas::StaticClass(), false));
    d->Parse(Html, heUTF16, 0);
    return d;
  }
  static TPagedCanvas* CanvasOf(THtDocument* D) { return static_cast<TPagedCanvas*>(D->Surface); }
  // The texts recorded on a page, joined by "|".
  static std::string PageText(THtDocument* D, int Page) {
    auto* page = ObjectAs<THtPageMeta>(D->Surface->Page(Page));
    std::string r;
    for (int i = 0; page && i < page->Meta->Count(); ++i)
      if (auto* t = ObjectAs<THtMetaTextRec>(page->Meta->GetRec(i))) r += (r.empty() ? "" : "|") + StringToUTF8(t->Text);
    return r;
  }
};

// --- page geometry ---

TEST_F(Paging, PageSizeFromThePageRule) {
  struct TCase {
    const char16_t* Css;
    float WidthMM, HeightMM;
    float WidthPx, HeightPx;
    bool Fit;
  } cases[] = {
      {u"", 210, 297, 794, 1123, false},
      {u"@page {size: A4 landscape}", 297, 210, 1123, 794, false},
      {u"@page {size: 100mm 150mm}", 100.0125f, 150.01875f, 378, 567, false},
      {u"@page {size: A4 fit}", 210, 297, 794, 1123, true},
      {u"@page {size: A5}", 148, 210, 559, 794, false},
      // Unknown names and junk leave the size alone: A4.
      {u"@page {size: banana 12}", 210, 297, 794, 1123, false},
      // Lengths that are not above 0 give no page either.
      {u"@page {size: -100mm 150mm}", 210, 297, 794, 1123, false},
      {u"@page {size: 100mm 0mm}", 210, 297, 794, 1123, false},
      {u"@page {size: 0 0 landscape}", 297, 210, 1123, 794, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Css));
    TOwned<THtDocument> d = PagedDocument(u"<style>" + String(c.Css) + u"</style><p>x</p>");
    d->BeginPaging(0, 0, false, 0);
    EXPECT_FLOAT_EQ(d->PageWidthMM, c.WidthMM);
    EXPECT_FLOAT_EQ(d->PageHeightMM, c.HeightMM);
    EXPECT_EQ(d->PageWidthPixels, c.WidthPx);
    EXPECT_EQ(d->PageHeightPixels, c.HeightPx);
    EXPECT_EQ(d->FitInOnePage, c.Fit);
    d->NextPage(0);
    EXPECT_EQ(d->PageMargins, (TRectF{15, 15, 15, 15}));
  }
}

TEST_F(Paging, HostileSizesStayWithinBounds) {
  for (const char16_t* css : {u"@page {size: 1e30mm 1e30mm}", u"@page {size: 99999999999999999999999px 5px}",
                              u"@page {size: calc(1px/0) nan}", u"@page {size: ;}", u"@page {size: landscape landscape fit fit}"}) {
    SCOPED_TRACE(StringToUTF8(css));
    TOwned<THtDocument> d = PagedDocument(u"<style>" + String(css) + u"</style><p>x</p>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_GT(d->PageWidthMM, 0);
    EXPECT_LE(d->PageWidthMM, 10000);
    EXPECT_GT(d->PageHeightMM, 0);
    EXPECT_LE(d->PageHeightMM, 10000);
    EXPECT_GE(d->Surface->PageCount(), 1);
  }
}

TEST_F(Paging, TheCallerSizeOverridesThePageRule) {
  TOwned<THtDocument> d = PagedDocument(u"<style>@page {size: A5}</style><p>x</p>");
  d->BeginPaging(100, 200, false, 0);
  EXPECT_EQ(d->PageWidthMM, 100);
  EXPECT_EQ(d->PageHeightMM, 200);
  // A caller size with a width or height not above 0 (or not finite) is
  // no size: the page rule's stays.
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& [w, h] : std::initializer_list<std::pair<float, float>>{{-5, -5}, {297, 0}, {0, 297}, {297, -1}, {inf, 100}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    TOwned<THtDocument> e = PagedDocument(u"<style>@page {size: A5}</style><p>x</p>");
    e->BeginPaging(w, h, false, 0);
    EXPECT_EQ(e->PageWidthMM, 148);
    EXPECT_EQ(e->PageHeightMM, 210);
  }
}

// A section's size text sizes the pages from the one it is painted on: in
// whole millimetres, the next page recorded at that size.
TEST_F(Paging, ASectionSizesThePagesAfterIt) {
  TOwned<THtDocument> d = PagedDocument(Lines(8, u"<doc-section size='100mm 150mm'></doc-section>"));
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(d->PageWidthMM, 100);
  EXPECT_EQ(d->PageHeightMM, 150);
  ASSERT_GE(d->Surface->PageCount(), 2);
  for (int p = 0; p < d->Surface->PageCount(); ++p) {
    auto* page = ObjectAs<THtPageMeta>(d->Surface->Page(p));
    EXPECT_EQ(page->WidthPx, 378) << p;
    EXPECT_EQ(page->HeightPx, 567) << p;
  }
}

TEST_F(Paging, MarginsFromThePageRuleAndTheSection) {
  struct TCase {
    const char16_t* Html;
    TRectF Margins;  // left, top, right, bottom
  } cases[] = {
      {u"<style>@page {margin: 40px}</style><p>x</p>", {40, 40, 40, 40}},
      {u"<style>@page {margin-left: 30px}</style><p>x</p>", {30, 15, 15, 15}},
      {u"<doc-section margins='10px 20px 30px 40px'></doc-section><p>x</p>", {40, 10, 20, 30}},
      // Fewer than four lengths, or one that is no length, keep the margins.
      {u"<doc-section margins='10px 20px'></doc-section><p>x</p>", {15, 15, 15, 15}},
      {u"<doc-section margins='10px 20px x 4px'></doc-section><p>x</p>", {15, 15, 15, 15}},
      {u"<doc-section margins='1e40px 20px 1px 4px'></doc-section><p>x</p>", {15, 15, 15, 15}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> d = PagedDocument(c.Html);
    d->BeginPaging(0, 0, false, 0);
    d->NextPage(0);
    EXPECT_EQ(d->PageMargins, c.Margins);
  }
}

TEST_F(Paging, SectionSizeTextIsTakenInWholeMillimetres) {
  TOwned<THtDocument> d = PagedDocument(u"<p>x</p>");
  d->ApplyPageSize(u"100mm 150mm");
  EXPECT_EQ(d->PageWidthMM, 100);
  EXPECT_EQ(d->PageHeightMM, 150);
  EXPECT_EQ(d->Orientation(), coPortrait);
  d->ApplyPageSize(u"A5 landscape");
  EXPECT_EQ(d->PageWidthMM, 148);
  EXPECT_EQ(d->PageHeightMM, 210);
  EXPECT_EQ(d->Orientation(), coLandscape);
  // A first token that is neither a name nor a length decides the
  // orientation itself and leaves the size.
  d->ApplyPageSize(u"landscape");
  EXPECT_EQ(d->PageWidthMM, 148);
  EXPECT_EQ(d->Orientation(), coLandscape);
  d->ApplyPageSize(u"junk");
  EXPECT_EQ(d->PageWidthMM, 148);
  EXPECT_EQ(d->Orientation(), coPortrait);
}

// --- the page loop ---

TEST_F(Paging, ThreePagesOfContent) {
  TOwned<THtDocument> d = PagedDocument(Lines(25));
  d->BeginPaging(0, 0, false, 0);
  EXPECT_EQ(d->Page, -1);
  EXPECT_TRUE(d->NextPage(0));
  EXPECT_TRUE(d->NextPage(0));
  EXPECT_FALSE(d->NextPage(0));
  d->EndPaging();
  ASSERT_EQ(d->Surface->PageCount(), 3);
  EXPECT_EQ(PageText(d.get(), 0), "line|0|line|1|line|2|line|3|line|4|line|5|line|6|line|7|line|8|line|9");
  EXPECT_EQ(PageText(d.get(), 2), "line|20|line|21|line|22|line|23|line|24");
  EXPECT_TRUE(d->Paged);
  EXPECT_EQ(d->Media, cmPrint);
}

TEST_F(Paging, TheHostEndsPaging) {
  TOwned<THtDocument> d = PagedDocument(Lines(25));
  std::vector<int> asked;
  d->OnNewPage = [&](THtDocument*, int Page) {
    asked.push_back(Page);
    return Page < 1;
  };
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));
  // The refused page leaves no blank page behind.
  EXPECT_EQ(d->Surface->PageCount(), 1);
}

TEST_F(Paging, APageWithoutProgressEndsPaging) {
  // Painting reports content left on every page although the layout
  // printed everything: the next page would start where this one did.
  TOwned<THtDocument> d = PagedDocument(Lines(3));
  THtDocument* doc = d.get();
  d->BeforeElementDraw = [doc](TElement* E) {
    if (E == doc->Body()) {
      doc->Flags.Exclude(efCompletelyDrawn);
      doc->PageOverflow = true;
    }
  };
  d->OnNewPage = [](THtDocument*, int Page) { return Page < 50; };
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(d->Surface->PageCount(), 2);
  EXPECT_EQ(PageText(d.get(), 0), "line|0|line|1|line|2");
  EXPECT_EQ(PageText(d.get(), 1), "");
}

TEST_F(Paging, PrintPagesOnlyAnUnpagedDocument) {
  TOwned<THtDocument> d = PagedDocument(Lines(25));
  int pages = 0;
  d->OnNewPage = [&](THtDocument*, int) {
    ++pages;
    return true;
  };
  TObject dialog;
  d->Print(&dialog);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(CanvasOf(d.get())->Prints, 1);
  EXPECT_EQ(CanvasOf(d.get())->PrintedPages, 3);
  EXPECT_EQ(CanvasOf(d.get())->Dialog, &dialog);
  d->Print(nullptr);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(CanvasOf(d.get())->Prints, 2);
}

// A line-height taller than the font counts against the page bottom: ten
// 100 px lines fill the 1093 px content area, the eleventh starts page 2.
TEST_F(Paging, ALineTallerThanItsFontStaysAboveThePageBottom) {
  String html = u"<style>p {margin:0; font-size:16px; line-height:100px}</style><body style='margin:0'>";
  for (int i = 0; i < 15; ++i) html += u"<p>l" + IntToStr(i) + u"</p>";
  TOwned<THtDocument> d = PagedDocument(html + u"</body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 2);
  EXPECT_EQ(PageText(d.get(), 0), "l0|l1|l2|l3|l4|l5|l6|l7|l8|l9");
  EXPECT_EQ(PageText(d.get(), 1), "l10|l11|l12|l13|l14");
}

// --- margins raised by running elements and footnotes ---

TEST_F(Paging, ARunningHeadingRaisesTheTopMarginOfEveryPage) {
  TOwned<THtDocument> d = PagedDocument(Lines(25, u"<div style='position:running(heading);height:60px'>Head</div>"));
  d->BeginPaging(0, 0, false, 0);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const bool more = d->NextPage(0);
    EXPECT_EQ(more, p < 2);
    EXPECT_EQ(d->PageMargins.Top, 60);
    EXPECT_EQ(PageText(d.get(), p).rfind("Head|line", 0), 0u) << PageText(d.get(), p);
  }
  // 1048 px are left for the lines.
  EXPECT_EQ(PageText(d.get(), 0), "Head|line|0|line|1|line|2|line|3|line|4|line|5|line|6|line|7|line|8|line|9");
}

TEST_F(Paging, FootnotesGrowTheBottomMarginAndMoveTheFooter) {
  auto footer = [](int Notes) {
    String html = u"<body style='margin:0'><div style='position:running(footer)'>Foot</div><p style='margin:0'>a";
    for (int i = 0; i < Notes; ++i) html += u"<span style='float:footnote'>Note</span>";
    TOwned<THtDocument> d = PagedDocument(html + u"</p></body>");
    d->BeginPaging(0, 0, false, 0);
    d->NextPage(0);
    float y = -1;
    // The footer's text, found through the page's matrices.
    for (float probe = 0; probe < 1123 && y < 0; probe += 1)
      if (THtMetaTextRec* t = d->GetMetaTextRecAt(0, 5, probe); t && t->Text == u"Foot") y = probe;
    EXPECT_EQ(d->FootNotes ? d->FootNotes->Count() : 0, 0);  // emptied after the page
    return std::pair<float, float>(d->PageMargins.Bottom, y);
  };
  const auto [bottom0, y0] = footer(0);
  const auto [bottom2, y2] = footer(2);
  EXPECT_EQ(bottom0, 16);  // the footer's height
  // Each note is a line of 16 px grown by its raised call marker.
  EXPECT_EQ(bottom2, 16 + 2 * 21);
  // The content area ends the notes' height higher; the footer stays below it.
  EXPECT_EQ(y2, y0);
  EXPECT_EQ(y0, 1123 - 16);
}

TEST_F(Paging, ThousandsOfFootnotesAndRunningElementsTallerThanThePage) {
  String notes;
  for (int i = 0; i < 1000; ++i) notes += u"<span style='float:footnote'>n</span>";
  TOwned<THtDocument> d = PagedDocument(u"<div style='position:running(heading);height:3000px'>H</div><p>a" + notes +
                                        u"</p><p>b</p>");
  d->OnNewPage = [](THtDocument*, int Page) { return Page < 100; };
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_GE(d->Surface->PageCount(), 1);
  EXPECT_LT(d->Surface->PageCount(), 100);
}

// --- the page rule's temporary element ---

// An element class for "@page" whose styling fails.
class TFailingPageRule : public TElement {
  HT_CLASS(TFailingPageRule, THtNodeClass)
 public:
  bool CalcStyle(TCSSStyleSheet*) override { throw Exception(u"styling failed"); }
};

auto TFailingPageRule::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TFailingPageRule> meta(u"TFailingPageRule", TElement::StaticClass());
  return &meta;
}
const TClass* TFailingPageRule::ClassType() const noexcept { return StaticClass(); }

int PageRuleElements(THtDocument* D) {
  int n = 0;
  for (THtNode* e = D->NextNode(); e; e = e->NextNode())
    if (e->Tag() == u"@page") ++n;
  return n;
}

// Every reader of the page rule styles a temporary "@page" element; when
// styling raises, the element still leaves the document.
TEST_F(Paging, ThePageRuleElementLeavesTheDocumentWhenStylingRaises) {
  TOwned<THtDocument> d = PagedDocument(Lines(3));
  const THtNodeClass* saved = d->GetElementClass(u"@page", nullptr);
  RegisterElementClass(u"@page", TFailingPageRule::StaticClass());
  struct TRestore {
    const THtNodeClass* C;
    ~TRestore() { RegisterElementClass(u"@page", C); }
  } restore{saved};
  const int children = d->Count();
  EXPECT_THROW(d->Orientation(), Exception);
  EXPECT_THROW(d->ApplyPageMargins(), Exception);
  EXPECT_THROW(d->GetPageBounds(coDefault, String()), Exception);
  EXPECT_THROW(d->GeneratePagesForPrint(0, 0, false, 0), Exception);
  EXPECT_EQ(PageRuleElements(d.get()), 0);
  EXPECT_EQ(d->Count(), children);
  // With the page rule styled again, the same document pages.
  RegisterElementClass(u"@page", saved);
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(d->Surface->PageCount(), 1);
  EXPECT_EQ(PageRuleElements(d.get()), 0);
}

// --- box building and layout on pages ---

// Calls Visit(record, matrix) for every record of a page, with the matrix
// in force there.
template <class F>
void WalkPage(THtDocument* D, int Page, F Visit) {
  auto* page = ObjectAs<THtPageMeta>(D->Surface->Page(Page));
  THtCustomMatrixStack stack;
  for (int i = 0; page && i < page->Meta->Count(); ++i) {
    THtMetaCanvasRec* r = page->Meta->GetRec(i);
    if (auto* m = ObjectAs<THtMetaMatrixRec>(r))
      stack.Multiply(m->M);
    else if (auto* s = ObjectAs<THtMetaStateRec>(r))
      s->Save ? stack.SaveState() : stack.RestoreState();
    else
      Visit(r, *stack.CurrentMatrix);
  }
}

// Where a text was recorded on a page; -1 when the page does not hold it.
float TextLeft(THtDocument* D, int Page, const String& Text) {
  float left = -1;
  WalkPage(D, Page, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
    if (auto* t = ObjectAs<THtMetaTextRec>(R); t && t->Text == Text && left < 0) left = M.TransformRect(t->R).Left;
  });
  return left;
}

float TextTop(THtDocument* D, int Page, const String& Text) {
  float top = -1;
  WalkPage(D, Page, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
    if (auto* t = ObjectAs<THtMetaTextRec>(R); t && t->Text == Text && top < 0) top = M.TransformRect(t->R).Top;
  });
  return top;
}

// How often each text was printed over all pages of an A4 document with
// 15 px margins, expecting every one within its page's content area.
std::map<std::string, int> PrintedTexts(THtDocument* D) {
  std::map<std::string, int> prints;
  for (int p = 0; p < D->Surface->PageCount(); ++p)
    WalkPage(D, p, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
      auto* t = ObjectAs<THtMetaTextRec>(R);
      if (!t) return;
      ++prints[StringToUTF8(t->Text)];
      EXPECT_LE(M.TransformRect(t->R).Bottom, 1123 - 15) << StringToUTF8(t->Text) << " on page " << p;
    });
  return prints;
}

// Inline-blocks measured at the end of one page but left for the next are
// laid out again there: none is lost, and the first one opens the page.
TEST_F(Paging, BoxesLeftForTheNextPageAreLaidOutThere) {
  String html = u"<body style='margin:0'><p style='margin:0'>";
  for (int i = 0; i < 25; ++i)
    html += u"<span style='display:inline-block;width:700px;font-size:100px'>i" + IntToStr(i) + u"</span> ";
  TOwned<THtDocument> d = PagedDocument(html + u"</p></body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 3);
  EXPECT_EQ(PageText(d.get(), 0), "i0|i1|i2|i3|i4|i5|i6|i7|i8|i9");
  EXPECT_EQ(PageText(d.get(), 1), "i10|i11|i12|i13|i14|i15|i16|i17|i18|i19");
  EXPECT_EQ(PageText(d.get(), 2), "i20|i21|i22|i23|i24");
  EXPECT_EQ(TextTop(d.get(), 1, u"i10"), 15);
  EXPECT_EQ(TextTop(d.get(), 1, u"i11"), 115);
  EXPECT_EQ(TextTop(d.get(), 2, u"i20"), 15);
}

// A line that passes the page bottom with an inline box that printed none
// of its content there moves whole to the next page: placed where it stood,
// its words fell past the page bottom (or off the paper) and the box's
// content, and what followed it, printed again on the next page. The box
// with its own flow cuts its line at the page only when it printed part of
// its content.
TEST_F(Paging, ALineWithAnInlineBoxThatPrintedNothingMovesToTheNextPage) {
  const char16_t* block = u"<span style='display:inline-block'>ib</span>";
  struct TCase {
    int Above;  // height of the block before the line
    const char16_t* Box;
    const char* Line;  // its texts
  } cases[] = {
      {1080, block, "lost|ib|tail"},  // the line passes the page bottom
      {1090, block, "lost|ib|tail"},  // only its top is on the page
      {1100, block, "lost|ib|tail"},  // it starts below the page bottom
      {1080, u"<span style='display:inline-block;width:10px;height:10px'></span>", "lost|tail"},
      {1080, u"<svg xmlns='http://www.w3.org/2000/svg' width='20' height='12'><text y='10'>ib</text></svg>",
       "lost|ib|tail"},
  };
  for (const TCase& c : cases) {
    const String html = u"<body style='margin:0'><div style='height:" + IntToStr(c.Above) +
                        u"px'>above</div><p style='margin:0;font-size:16px;line-height:20px'>lost " + c.Box +
                        u" tail</p><p style='margin:0'>next</p></body>";
    SCOPED_TRACE(StringToUTF8(html));
    TOwned<THtDocument> d = PagedDocument(html);
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), 2);
    EXPECT_EQ(PageText(d.get(), 0), "above");
    EXPECT_EQ(PageText(d.get(), 1), std::string(c.Line) + "|next");
    // The line opens the page (below what is left of a block taller than
    // the page), its text 2 px down in its 20 px line.
    EXPECT_EQ(TextTop(d.get(), 1, u"lost"), std::max(15, 15 + c.Above - 1093) + 2);
  }
}

// The words after an inline box that goes on over the next page print once,
// with the box's rest on that page: the next page lays the line out again
// from the box, and the words printed on both pages.
TEST_F(Paging, WordsAfterAnInlineBoxGoingOnPrintOnce) {
  String rows, lines;
  for (int i = 0; i < 3; ++i) rows += u"<tr><td>c" + IntToStr(i) + u"</td></tr>";
  for (int i = 0; i < 20; ++i) lines += u"b" + IntToStr(i) + u"<br>";
  const String table = u"<table style='display:inline-table;border:1px solid'>" + rows + u"</table>";
  const String block = u"<span style='display:inline-block'>" + lines + u"</span>";
  struct TCase {
    int Above;  // height of the block before the line
    String Box;
    int Cells;  // the words of the box
  } cases[] = {
      {1060, table, 3}, {1070, table, 3}, {1000, block, 20}, {1060, block, 20},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Box.substr(0, 40)) + " below " + std::to_string(c.Above));
    TOwned<THtDocument> d = PagedDocument(u"<body style='margin:0'><div style='height:" + IntToStr(c.Above) +
                                          u"px'>above</div><p style='margin:0;font-size:16px;line-height:20px'>"
                                          u"lost " + c.Box + u" tail</p><p style='margin:0'>next</p></body>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    std::map<std::string, int> prints = PrintedTexts(d.get());
    EXPECT_EQ(prints.size(), static_cast<size_t>(c.Cells + 4));
    for (const auto& [word, n] : prints) EXPECT_EQ(n, 1) << word;
  }
}

// A table whose block starts above the page bottom but whose content starts
// below it (the block's margin or padding passes the bottom) prints on the
// next page, once. Its line is placed on this page all the same (it holds a
// box with its own flow), out of view: the block counted as printed and no
// page printed the table.
TEST_F(Paging, ATablePlacedBelowThePageBottomPrintsOnTheNextPage) {
  const String table = u"<table border=1><tr><td>r0<br>d0</td></tr><tr><td>r1<br>d1</td></tr></table>";
  struct TCase {
    const char16_t* Open;
    const char16_t* Close;
  } cases[] = {
      {u"<div style='margin-top:20px'>", u"</div>"},
      {u"<div style='padding-top:20px'>", u"</div>"},
      {u"<div style='margin-top:20px'><div>", u"</div></div>"},
      {u"<div><p style='margin:0 0 20px'>title</p><div>", u"</div></div>"},
  };
  for (const TCase& c : cases) {
    // The page's content area is 1093 px high: the block starts on it.
    for (int above = 1074; above <= 1093; ++above) {
      SCOPED_TRACE(StringToUTF8(c.Open) + " below " + std::to_string(above));
      TOwned<THtDocument> d = PagedDocument(u"<body style='margin:0'><div style='height:" + IntToStr(above) +
                                            u"px'>above</div>" + c.Open + table + c.Close + u"<p>after</p></body>");
      d->GeneratePagesForPrint(0, 0, false, 0);
      std::map<std::string, int> prints = PrintedTexts(d.get());
      for (const char* w : {"above", "r0", "d0", "r1", "d1", "after"}) EXPECT_EQ(prints[w], 1) << w;
    }
  }
}

// The line of an inline table that has no row on this page goes on the
// next page with the table, or its words before the table print within
// this page: the words before the table were left below the page bottom.
TEST_F(Paging, TheLineOfAnInlineTableWithNoRowOnThePageStaysWithinAPage) {
  const String rows = u"<tr><td>c0</td></tr><tr><td>c1</td></tr><tr><td>c2</td></tr>";
  const String boxes[] = {
      u"<table style='display:inline-table;border:1px solid'>" + rows + u"</table>",
      u"<table style='display:inline-table'><thead><tr><td>h</td></tr></thead>" + rows + u"</table>",
  };
  for (const String& box : boxes) {
    // The line starts from 53 px above the page bottom to below it.
    for (int above = 1040; above <= 1100; above += 3) {
      SCOPED_TRACE(StringToUTF8(box.substr(0, 50)) + " below " + std::to_string(above));
      TOwned<THtDocument> d = PagedDocument(u"<body style='margin:0'><div style='height:" + IntToStr(above) +
                                            u"px'>above</div><p style='margin:0;font-size:16px;line-height:20px'>"
                                            u"lost " + box + u" tail</p><p style='margin:0'>next</p></body>");
      d->GeneratePagesForPrint(0, 0, false, 0);
      std::map<std::string, int> prints = PrintedTexts(d.get());
      for (const char* w : {"above", "lost", "c0", "c1", "c2", "tail", "next"}) EXPECT_EQ(prints[w], 1) << w;
      EXPECT_GE(prints["h"], box.find(u"thead") != String::npos ? 1 : 0);
    }
  }
}

// An absolutely positioned box inside a block that a page end cuts prints
// once, on the page its run falls on, and within that page. Placed against
// the part of its block on that page, a box whose run came before the cut
// fell past the page bottom (lost), and one whose run came after it was
// moved down by all that earlier pages printed of the block: its offset
// counts from the block's top as the block goes on over the pages.
TEST_F(Paging, APositionedBoxInABlockCutByThePagePrintsOnceOnAPage) {
  struct TCase {
    int At;               // the line before which the box comes
    const char16_t* Top;  // its vertical offset
    int Page;             // where it prints
    float TextTop;        // of its text there; 0: anywhere on the page
  } cases[] = {
      // The block's content starts at 916 on the first page, which takes
      // 1108 - 916 = 192 px of it; the second page goes on from 16.
      {20, u"top:300px", 1, 16 + 300 - 192 + 2},
      {0, u"top:20px", 0, 916 + 20 + 2},
      // Its place lies on another page than its run: it prints with its
      // run, kept inside that page (20 px high).
      {0, u"top:300px", 0, 1108 - 20 + 2},
      {20, u"top:100px", 1, 15 + 2},
      // With no vertical offset it stays where the flow put it; from the
      // bottom it counts from the block's end on its last page.
      {2, u"", 0, 916 + 40 + 2},
      {20, u"", 1, 16 + 220 + 2},
      {20, u"bottom:10px", 1, 16 + 220 - 10 - 20 + 2},
  };
  for (const TCase& c : cases) {
    String content;
    for (int i = 0; i <= 20; ++i) {
      if (i == c.At) content += u"<span style='position:absolute;left:300px;" + String(c.Top) + u"'>abs</span>";
      if (i < 20) content += u"l" + IntToStr(i) + u"<br>";
    }
    SCOPED_TRACE(StringToUTF8(String(c.Top)) + " before l" + std::to_string(c.At));
    TOwned<THtDocument> d = PagedDocument(
        u"<body style='margin:0'><div style='height:900px'>above</div><div style='position:relative;font-size:16px;"
        u"line-height:20px;border:1px solid'>" + content + u"</div><p>after</p></body>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), 2);
    EXPECT_EQ(TextTop(d.get(), 0, u"l8"), 916 + 160 + 2);
    EXPECT_EQ(TextTop(d.get(), 1, u"l9"), 16 + 2);
    int prints = 0;
    for (int p = 0; p < 2; ++p)
      WalkPage(d.get(), p, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
        auto* t = ObjectAs<THtMetaTextRec>(R);
        if (!t || t->Text != u"abs") return;
        ++prints;
        const TRectF r = M.TransformRect(t->R);
        EXPECT_EQ(p, c.Page);
        EXPECT_GE(r.Top, 15);
        EXPECT_LE(r.Bottom, 1123 - 15);
        if (c.TextTop > 0) {
          EXPECT_EQ(r.Top, c.TextTop);
        }
      });
    EXPECT_EQ(prints, 1);
  }
}

// On paper the background and border of an in-flow block are cut to each
// page's content area, from the top margin to the page bottom: a block cut
// across pages, one taller than the page, one pulled above the page.
TEST_F(Paging, BackgroundsAndBordersStayOnTheirPage) {
  String lines;
  for (int i = 0; i < 25; ++i) lines += u"<p style='margin:0;font-size:100px'>b" + IntToStr(i) + u"</p>";
  struct TCase {
    String Box;
    int Pages;
    float Bottom;  // of the box on the first page
  } cases[] = {
      {u"'>" + lines, 3, 1019},
      {u"height:3000px'>x", 3, 1108},
      {u"margin-top:-50px;height:100px'>x", 1, 69},
  };
  for (const TCase& c : cases) {
    const String html = u"<body style='margin:0'><div style='background:#ff0000;border:2px solid #0000ff;" + c.Box +
                        u"</div></body>";
    SCOPED_TRACE(StringToUTF8(c.Box.substr(0, 40)));
    TOwned<THtDocument> d = PagedDocument(html);
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), c.Pages);
    for (int p = 0; p < c.Pages; ++p) {
      int fills = 0, borders = 0;
      WalkPage(d.get(), p, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
        auto* r = ObjectAs<THtMetaRectRec>(R);
        const bool fill = r && r->Fill && r->BrushColor == 0xFFFF0000u;
        const bool border = r && r->Stroke && r->PenColor == 0xFF0000FFu;
        if (!fill && !border) return;
        (fill ? fills : borders)++;
        const TRectF box = M.TransformRect(TRectF{r->X, r->Y, r->X + r->w, r->Y + r->h});
        EXPECT_GE(box.Top, 15) << p;
        EXPECT_LE(box.Bottom, 1123 - 15) << p;
        if (p == 0) {
          EXPECT_EQ(box.Bottom, c.Bottom);
        }
      });
      EXPECT_EQ(fills, 1) << p;
      EXPECT_EQ(borders, 1) << p;
    }
  }
}

// A block with a declared height taller than the page goes on over the
// next pages (only its first page printed, the rest of its box was lost and
// what follows moved up); its lines stay on the first page unless they
// overflow it too, and what follows the box comes below its end.
TEST_F(Paging, ABoxTallerThanThePageGoesOnOverTheNextPages) {
  String lines;
  for (int i = 0; i < 14; ++i) lines += u"<p style='margin:0;font-size:100px'>n" + IntToStr(i) + u"</p>";
  struct TCase {
    String Box;
    int Pages;
    const char* LastPage;  // its texts
    float AfterTop;        // of "after" on the last page
  } cases[] = {
      // 15 + 3000 - 2 x 1093 px of content area
      {u"height:3000px'>x", 3, "after", 829},
      // As a block whose lines go on, each page opens the box with its top
      // border and padding again: 15 + 3000 - 2 x (1093 - 15) + 15.
      {u"height:3000px;padding:10px;border:5px solid #0000ff'>x", 3, "after", 889},
      // Lines of the box go on with it: 1000 px of them on the first page,
      // 400 px of the 407 px left of the box on the second.
      {u"height:1500px'>" + lines, 2, "n10|n11|n12|n13|after", 15 + 1500 - 1093},
      {u"height:1500px;overflow:hidden'>" + lines, 2, "n10|n11|n12|n13|after", 15 + 1500 - 1093},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Box.substr(0, 60)));
    TOwned<THtDocument> d = PagedDocument(u"<body style='margin:0'><div style='background:#ff0000;" + c.Box +
                                          u"</div><p style='margin:0'>after</p></body>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), c.Pages);
    EXPECT_EQ(PageText(d.get(), c.Pages - 1), c.LastPage);
    EXPECT_EQ(TextTop(d.get(), c.Pages - 1, u"after"), c.AfterTop);
    for (int p = 0; p < c.Pages; ++p) {
      int fills = 0;
      WalkPage(d.get(), p, [&](THtMetaCanvasRec* R, const THtCustomMatrix&) {
        if (auto* r = ObjectAs<THtMetaRectRec>(R); r && r->Fill && r->BrushColor == 0xFFFF0000u) ++fills;
      });
      EXPECT_EQ(fills, 1) << p;
    }
  }
  // Also in a document without html and body elements (what followed such
  // a box was lost).
  TOwned<THtDocument> bare = PagedDocument(u"<div style='height:1500px'></div><p>after</p>");
  bare->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(bare->Surface->PageCount(), 2);
  EXPECT_EQ(PageText(bare.get(), 1), "after");
  // A hostile height goes on over a bounded number of pages.
  TOwned<THtDocument> d =
      PagedDocument(u"<body style='margin:0'><div style='height:100000000px'>x</div><p>after</p></body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_GT(d->Surface->PageCount(), 50);
  EXPECT_LE(d->Surface->PageCount(), 120);
}

// An inline box whose lines go on on the next page paints on this page
// only the part of its line here: the runs left for the next page were not
// placed yet, and taken as they stood its background covered the line from
// its left edge, over the text before the box.
TEST_F(Paging, AnInlineBoxCutByThePageCoversOnlyItsPart) {
  TOwned<THtDocument> d = PagedDocument(
      u"<body style='margin:0'><div style='height:1060px'></div><p style='margin:0;font-size:16px;line-height:20px;"
      u"width:300px'>xx yy <code style='background:#00ff00'>aaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</code></p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 2);
  EXPECT_EQ(PageText(d.get(), 0), "xx|yy|aaa");
  const float aaa = TextLeft(d.get(), 0, u"aaa");
  int fills = 0;
  WalkPage(d.get(), 0, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
    auto* r = ObjectAs<THtMetaRectRec>(R);
    if (!r || !r->Fill || r->BrushColor != 0xFF00FF00u) return;
    ++fills;
    EXPECT_GE(M.TransformRect(TRectF{r->X, r->Y, r->X + r->w, r->Y + r->h}).Left, aaa - 1);
  });
  EXPECT_EQ(fills, 1);
}

// An inline box whose lines go on over the next pages paints its
// background, border and link area on each of them (it painted from its
// first run only, so the later pages showed none), and its line parts on
// its first page stop at that page: the left side opens the box on its
// first page, the right side closes it on its last, the pages between
// show neither.
TEST_F(Paging, AnInlineBoxGoingOnOverPagesPaintsOnEach) {
  String words;
  for (int i = 0; i < 58; ++i) words += u"w" + IntToStr(i) + u"<br>";
  TOwned<THtDocument> d = PagedDocument(
      u"<body style='margin:0'><div style='height:1050px'></div><p style='margin:0;font-size:16px;line-height:20px;"
      u"width:300px'>xx yy <a href='#x' style='background:#00ff00;border:2px solid #0000ff;color:#000000'>" +
      words + u"end</a> after</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 3);
  const int first[] = {0, 2, 56}, count[] = {2, 54, 3};  // the box's lines on each page
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    std::vector<TRectF> fills, links, sides;
    WalkPage(d.get(), p, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
      if (auto* r = ObjectAs<THtMetaRectRec>(R); r && r->Fill && r->BrushColor == 0xFF00FF00u)
        fills.push_back(M.TransformRect(TRectF{r->X, r->Y, r->X + r->w, r->Y + r->h}));
      if (auto* l = ObjectAs<THtMetaLinkRec>(R); l && !l->IsAnchor) links.push_back(M.TransformRect(l->R));
      // The left and right sides are filled paths taller than wide.
      if (auto* a = ObjectAs<THtMetaPathRec>(R); a && a->Fill && a->Bounds.Height() > a->Bounds.Width())
        sides.push_back(M.TransformRect(a->Bounds));
    });
    ASSERT_EQ(fills.size(), static_cast<size_t>(count[p]));
    EXPECT_EQ(links.size(), fills.size());
    for (int k = 0; k < count[p]; ++k) {
      const String word = first[p] + k == 58 ? String(u"end") : u"w" + IntToStr(first[p] + k);
      const float top = TextTop(d.get(), p, word), left = TextLeft(d.get(), p, word);
      ASSERT_GE(top, 0) << StringToUTF8(word);
      // (The fill lies inside the border's middle.)
      EXPECT_LE(links[k].Top, top) << StringToUTF8(word);
      EXPECT_GE(links[k].Bottom, top + 10) << StringToUTF8(word);
      EXPECT_LE(links[k].Left, left) << StringToUTF8(word);
      EXPECT_EQ(fills[k].Top, links[k].Top + 1) << StringToUTF8(word);
      EXPECT_EQ(fills[k].Left, links[k].Left + 1) << StringToUTF8(word);
    }
    // The page's bottom cuts nothing: the parts stay on the page.
    EXPECT_LE(fills.back().Bottom, 1123 - 15);
    const size_t expectedSides = p == 1 ? 0 : 1;
    ASSERT_EQ(sides.size(), expectedSides);
    if (p == 0) {
      EXPECT_LT(sides[0].Left, TextLeft(d.get(), 0, u"w0"));
    }
    if (p == 2) {
      EXPECT_GT(sides[0].Left, TextLeft(d.get(), 2, u"end"));
    }
  }
}

// A list item cut by the page end shows its marker once, beside its first
// line: the next page went on with the item's lines under a second "2.".
TEST_F(Paging, AListItemGoingOnShowsItsMarkerOnce) {
  String lines;
  for (int i = 0; i < 14; ++i) lines += u"n" + IntToStr(i) + u"<br>";
  for (const char16_t* position : {u"outside", u"inside"}) {
    SCOPED_TRACE(StringToUTF8(position));
    TOwned<THtDocument> d = PagedDocument(u"<body style='margin:0'><ol style='margin:0;list-style-position:" +
                                          String(position) + u"'><li style='font-size:100px'>one</li>"
                                          u"<li style='font-size:100px'>" + lines + u"</li><li>three</li></ol></body>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), 2);
    int markers[2] = {0, 0};
    for (int p = 0; p < 2; ++p)
      WalkPage(d.get(), p, [&](THtMetaCanvasRec* R, const THtCustomMatrix&) {
        if (auto* t = ObjectAs<THtMetaTextRec>(R); t && t->Text == u"2.") ++markers[p];
      });
    EXPECT_EQ(markers[0], 1);
    EXPECT_EQ(markers[1], 0);
    EXPECT_GE(TextTop(d.get(), 1, u"three"), 0);
  }
}

// A float taller than the rest of the page goes on over the next pages: its
// lines past the page bottom were never printed and no page was made for
// them. Every line of the float, and every word of the text beside and after
// it, is printed once, and nothing passes a page's bottom. What follows a
// float cut by the page goes on beside its rest on the next page; a float
// moved below a line is cut where it ends up.
TEST_F(Paging, AFloatTallerThanThePageGoesOnOverTheNextPages) {
  const auto floatLines = [](const char* Prefix, int N) {
    String s;
    for (int i = 0; i < N; ++i) s += UTF8ToString(Prefix) + IntToStr(i) + u"<br>";
    return s;
  };
  const String style = u"<body style='margin:0;font-size:16px;line-height:20px'>";
  struct TCase {
    const char* Name;
    String Body;
    std::vector<std::pair<const char*, int>> Words;  // prefix, count
    int Pages;
  } cases[] = {
      {"left", u"<div style='float:left;width:200px'>" + floatLines("f", 80) + u"</div><p>after</p>",
       {{"f", 80}, {"after", 0}}, 2},
      {"right", u"<div style='float:right;width:200px'>" + floatLines("f", 80) + u"</div><p>after</p>",
       {{"f", 80}, {"after", 0}}, 2},
      {"three pages", u"<div style='float:left;width:200px'>" + floatLines("f", 130) + u"</div><p>after</p>",
       {{"f", 130}, {"after", 0}}, 3},
      {"below content", u"<p>before</p><div style='float:left;width:200px'>" + floatLines("f", 80) + u"</div>after",
       {{"before", 0}, {"f", 80}, {"after", 0}}, 2},
      {"beside text", u"<div style='float:left;width:200px'>" + floatLines("f", 80) +
                           u"</div><div style='margin:0'>" + floatLines("t", 70) + u"</div>",
       {{"f", 80}, {"t", 70}}, 3},
      {"inline beside", u"<p style='margin:0'>one <span style='float:left;width:200px'>" + floatLines("f", 80) +
                             u"</span> two three</p><p>after</p>",
       {{"one", 0}, {"f", 80}, {"two", 0}, {"three", 0}, {"after", 0}}, 2},
      {"below a line", u"<p style='margin:0'>" + floatLines("b", 20) + u"one two <span style='float:left;width:100%'>" +
                            floatLines("f", 80) + u"</span> three</p><p>after</p>",
       {{"b", 20}, {"one", 0}, {"two", 0}, {"f", 80}, {"three", 0}, {"after", 0}}, 2},
      {"moved past the bottom", u"<p style='margin:0'>" + floatLines("b", 24) +
                                     u"one two <span style='float:left;width:100%'>" + floatLines("f", 30) +
                                     u"</span> three</p>",
       {{"b", 24}, {"one", 0}, {"two", 0}, {"f", 30}, {"three", 0}}, 2},
      {"nested", u"<div style='float:left;width:300px'>outer<div style='float:left;width:200px'>" +
                      floatLines("f", 80) + u"</div></div><p>after</p>",
       {{"outer", 0}, {"f", 80}, {"after", 0}}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<THtDocument> d = PagedDocument(style + c.Body + u"</body>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_EQ(d->Surface->PageCount(), c.Pages);
    std::map<std::string, int> seen;
    for (int p = 0; p < d->Surface->PageCount(); ++p)
      WalkPage(d.get(), p, [&](THtMetaCanvasRec* R, const THtCustomMatrix& M) {
        auto* t = ObjectAs<THtMetaTextRec>(R);
        if (!t) return;
        ++seen[StringToUTF8(t->Text)];
        EXPECT_LE(M.TransformRect(t->R).Bottom, 1123 - 15) << StringToUTF8(t->Text) << " on " << p;
      });
    size_t expected = 0;
    for (const auto& [prefix, n] : c.Words)
      for (int i = 0; i < std::max(n, 1); ++i, ++expected) {
        const std::string w = n ? prefix + std::to_string(i) : std::string(prefix);
        EXPECT_EQ(seen[w], 1) << w;
      }
    EXPECT_EQ(seen.size(), expected);
  }
  // A float of hostile height ends within a bounded number of pages.
  TOwned<THtDocument> d = PagedDocument(style + u"<div style='float:left;height:100000000px'>" +
                                        floatLines("f", 3) + u"</div><p>after</p></body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_LE(d->Surface->PageCount(), 120);
  EXPECT_GE(TextTop(d.get(), 0, u"f0"), 0);
}

// A page break after a block ends the page after it (only inline boxes
// broke the page; a block's break was lost), also from inside another
// block; a break after the last content opens no blank page.
TEST_F(Paging, APageBreakAfterABlockEndsThePage) {
  struct TCase {
    const char16_t* Body;
    std::vector<std::string> Pages;
  } cases[] = {
      {u"<p>one</p><p style='page-break-after:always'>two</p><p>three</p>", {"one|two", "three"}},
      {u"<div><p>one</p><p style='page-break-after:always'>two</p></div><p>three</p>", {"one|two", "three"}},
      {u"<p>one <span style='display:inline-block;page-break-after:always'>two</span> three</p>", {"one|two", "three"}},
      {u"<div style='page-break-after:always'>one</div><div style='page-break-after:always'>two</div>"
       u"<div style='page-break-after:always'>three</div>\n  ",
       {"one", "two", "three"}},
      {u"<div><p style='page-break-after:always'>one</p></div>", {"one"}},
      {u"<p>one <span style='display:inline-block;page-break-after:always'>two</span></p>", {"one|two"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Body));
    TOwned<THtDocument> d = PagedDocument(u"<body style='margin:0'>" + String(c.Body) + u"</body>");
    d->GeneratePagesForPrint(0, 0, false, 0);
    ASSERT_EQ(d->Surface->PageCount(), static_cast<int>(c.Pages.size()));
    for (size_t p = 0; p < c.Pages.size(); ++p) EXPECT_EQ(PageText(d.get(), static_cast<int>(p)), c.Pages[p]) << p;
  }
}

// A cell at least a page high starts its content at its top on paper
// (centred, the text fell below the page and was never printed); a
// shorter cell, or one on the screen, is aligned as usual.
TEST_F(Paging, ACellAtLeastAPageHighStartsAtItsTop) {
  struct TCase {
    int Height;
    const char16_t* Align;
    float PagedTop;  // of the text on the first page
    float ScreenDelta;
  } cases[] = {
      {3000, u"middle", 15, 1492},
      {3000, u"bottom", 15, 2984},
      {300, u"middle", 157, 142},
      {300, u"bottom", 299, 284},
  };
  for (const TCase& c : cases) {
    const String html = u"<body style='margin:0'><div id=c style='display:table-cell;height:" + IntToStr(c.Height) +
                        u"px;vertical-align:" + c.Align + u"'>cell</div></body>";
    SCOPED_TRACE(StringToUTF8(html));
    TOwned<THtDocument> d = PagedDocument(html);
    d->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_EQ(TextTop(d.get(), 0, u"cell"), c.PagedTop);
    TOwned<THtDocument> screen = LayoutDocument(html);
    EXPECT_EQ(screen->GetElementbyId(u"c")->VDelta, c.ScreenDelta);
  }
}

// A block carried over to later pages inside another block keeps one top
// margin there, as on its first page: not its own margin on top of the one
// its container took over from it.
TEST_F(Paging, ACarriedOverBlockKeepsOneTopMargin) {
  String html = u"<body style='margin:0'><div><div style='margin-top:50px'>";
  for (int i = 0; i < 25; ++i) html += u"<p style='margin:0;font-size:100px'>n" + IntToStr(i) + u"</p>";
  TOwned<THtDocument> d = PagedDocument(html + u"</div></div></body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 3);
  EXPECT_EQ(TextTop(d.get(), 0, u"n0"), 65);
  EXPECT_EQ(TextTop(d.get(), 1, u"n10"), 65);
  EXPECT_EQ(TextTop(d.get(), 2, u"n20"), 65);
}

// A running element is as wide as the page (not the content area), less
// its own extras and, for a block, its left and right offsets; an
// inline-block running element shrinks to its content.
TEST_F(Paging, RunningElementsAreSizedFromThePageWidth) {
  TOwned<THtDocument> d = PagedDocument(
      u"<style>@page {margin: 40px}</style><body style='margin:0'>"
      u"<div id=h style='position:running(heading);padding:0 10px;left:20px;right:30px'>Head</div>"
      u"<div id=f style='position:running(footer);display:inline-block;font-size:16px'>Foot</div><p>x</p></body>");
  d->BeginPaging(0, 0, false, 0);
  d->NextPage(0);
  // The page width in unrounded pixels (210 mm).
  EXPECT_NEAR(d->PageWidthPixels, 793.7f, 0.01f);
  EXPECT_FLOAT_EQ(d->GetElementbyId(u"h")->InnerWidth, d->PageWidthPixels - 20 - 20 - 30);
  EXPECT_EQ(d->GetElementbyId(u"f")->InnerWidth, 32);  // "Foot" at 8 px a letter
  EXPECT_EQ(PageText(d.get(), 0), "Foot|Head|x");
}

// An element with a natural size standing in for an image.
class TPagedNatural : public TElement {
  HT_CLASS(TPagedNatural, THtNodeClass)
 public:
  bool IsReplacedElement() override { return true; }
  bool HasIntrinsicSize(int& W, int& H, bool& KeepRatio) override {
    W = 400;
    H = 300;
    KeepRatio = true;
    return true;
  }
};

auto TPagedNatural::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TPagedNatural> meta(u"TPagedNatural", TElement::StaticClass());
  return &meta;
}
const TClass* TPagedNatural::ClassType() const noexcept { return StaticClass(); }

// Fitting into one page shrinks natural sizes with the fonts.
TEST_F(Paging, FittingShrinksNaturalSizes) {
  RegisterElementClass(u"nat", TPagedNatural::StaticClass());
  struct TRestore {
    ~TRestore() { RegisterElementClass(u"nat", TElement::StaticClass()); }
  } restore;
  TOwned<THtDocument> d = PagedDocument(Lines(15, u"<nat id=n></nat>"));
  d->GeneratePagesForPrint(0, 0, true, 0);
  ASSERT_LT(d->FitZoom, 1);
  EXPECT_EQ(d->Surface->PageCount(), 1);
  TElement* n = d->GetElementbyId(u"n");
  EXPECT_FLOAT_EQ(n->InnerWidth, 400 * d->FitZoom);
  EXPECT_FLOAT_EQ(n->InnerHeight, 300 * d->FitZoom);
}

// Paging a document again starts afresh: first pages, page breaks taken
// and what was printed are forgotten, and the same pages come out.
TEST_F(Paging, PagingAgainGivesTheSamePages) {
  TOwned<THtDocument> d =
      PagedDocument(Lines(12, u"<p style='margin:0;font-size:100px'>a</p><p style='page-break-before:always;"
                              u"margin:0;font-size:100px'>b</p>"));
  auto pages = [&] {
    d->GeneratePagesForPrint(0, 0, false, 0);
    std::vector<std::string> r;
    for (int p = 0; p < d->Surface->PageCount(); ++p) r.push_back(PageText(d.get(), p));
    return r;
  };
  const std::vector<std::string> first = pages();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], "a");
  EXPECT_EQ(first[1].rfind("b|line|0", 0), 0u) << first[1];
  EXPECT_EQ(pages(), first);
}

// --- page sections ---

// The running headers and footers of each page, by their texts, from a
// document of running elements, sections and lines.
class PageSections : public Paging {
 protected:
  // Running elements with ids and texts hA, hB, fA, fB.
  static String Running() {
    String s;
    for (const char16_t* id : {u"hA", u"hB"})
      s += u"<div id=" + String(id) + u" style='position:running(heading)'>" + String(id) + u"</div>";
    for (const char16_t* id : {u"fA", u"fB"})
      s += u"<div id=" + String(id) + u" style='position:running(footer)'>" + String(id) + u"</div>";
    return s;
  }
  static String Paragraphs(int From, int N) {
    String s;
    for (int i = From; i < From + N; ++i) s += u"<p>line" + IntToStr(i) + u"</p>";
    return s;
  }
  // Per page: the running texts recorded ("hA", "fB", ...), joined by ",".
  static std::vector<std::string> RunningTexts(THtDocument* D) {
    std::vector<std::string> r;
    for (int p = 0; p < D->Surface->PageCount(); ++p) {
      std::string t;
      auto* page = ObjectAs<THtPageMeta>(D->Surface->Page(p));
      for (int i = 0; page && i < page->Meta->Count(); ++i)
        if (auto* rec = ObjectAs<THtMetaTextRec>(page->Meta->GetRec(i)); rec && rec->Text.size() == 2)
          t += (t.empty() ? "" : ",") + StringToUTF8(rec->Text);
      r.push_back(t);
    }
    return r;
  }
  static String Style() { return u"<style>p {margin:0; font-size:100px; line-height:100px}</style>"; }
  static TElement* ById(THtDocument* D, const char16_t* Tag, const char16_t* Id) {
    return ObjectAs<TElement>(D->FindNodebyAttr(Tag, u"id", Id));
  }
};

// The second section's only footer is for its first page; its later pages
// ask the first section, whose footer has no page restriction.
TEST_F(PageSections, AFirstPageFooterShowsOnlyOnTheSectionsFirstPage) {
  TOwned<THtDocument> d = PagedDocument(Style() + u"<body style='margin:0'>" + Running() +
                                        u"<doc-section><footer ref=fA></footer></doc-section>" + Paragraphs(0, 8) +
                                        u"<doc-section><footer ref=fB style='page:first'></footer></doc-section>" +
                                        Paragraphs(8, 40) + u"</body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  const std::vector<std::string> pages = RunningTexts(d.get());
  ASSERT_GE(pages.size(), 4u);
  EXPECT_EQ(pages[0], "fA");
  EXPECT_EQ(pages[1], "fB");
  for (size_t p = 2; p < pages.size(); ++p) EXPECT_EQ(pages[p], "fA") << p;
}

// A page whose header child is missing in the second section takes the
// first section's header; the second section's own header wins elsewhere.
TEST_F(PageSections, AMissingHeaderFallsBackToThePreviousSection) {
  TOwned<THtDocument> d = PagedDocument(Style() + u"<body style='margin:0'>" + Running() +
                                        u"<doc-section><header ref=hA></header><footer ref=fA></footer></doc-section>" +
                                        Paragraphs(0, 8) +
                                        u"<doc-section><header ref=hB style='page:even'></header>"
                                        u"<footer ref=fB></footer></doc-section>" +
                                        Paragraphs(8, 40) + u"</body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  const std::vector<std::string> pages = RunningTexts(d.get());
  ASSERT_GE(pages.size(), 5u);
  EXPECT_EQ(pages[0], "hA,fA");
  // The second section governs from page 1: its header on every second
  // page of its run, the first section's on the others.
  EXPECT_EQ(pages[1], "hA,fB");
  EXPECT_EQ(pages[2], "hB,fB");
  EXPECT_EQ(pages[3], "hA,fB");
  EXPECT_EQ(pages[4], "hB,fB");
}

// Sections linked into a loop (painted out of order, or paged again after
// an edit) end the backwards walk instead of recursing without end.
TEST_F(PageSections, ALoopingSectionChainEndsWithoutAnElement) {
  TOwned<THtDocument> d = PagedDocument(Running() + u"<doc-section id=a><footer ref=fA style='page:3'></footer>"
                                                    u"</doc-section><doc-section id=b></doc-section>"
                                                    u"<doc-section id=c><header ref=hA style='page:first'></header>"
                                                    u"</doc-section><p>x</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  auto* a = ObjectAs<TPageBreakElement>(ById(d.get(), u"doc-section", u"a"));
  auto* b = ObjectAs<TPageBreakElement>(ById(d.get(), u"doc-section", u"b"));
  auto* c = ObjectAs<TPageBreakElement>(ById(d.get(), u"doc-section", u"c"));
  ASSERT_TRUE(a && b && c);
  a->SetPrevious(c);
  b->SetPrevious(a);
  c->SetPrevious(b);
  // Not the current page: the first-page header does not apply.
  a->FirstPage = b->FirstPage = c->FirstPage = 5;
  EXPECT_EQ(b->Header(), nullptr);
  EXPECT_EQ(b->Footer(), nullptr);
  EXPECT_EQ(c->Footer(), nullptr);
  // The lookup by id, and a destroyed previous section unlinks.
  EXPECT_EQ(a->RunningElement(u"fB"), ById(d.get(), u"div", u"fB"));
  EXPECT_EQ(a->RunningElement(u"none"), nullptr);
  c->Parent()->DeleteChild(c);
  EXPECT_EQ(a->Previous(), nullptr);
  EXPECT_EQ(b->Previous(), a);
}

// --- fitting into one page ---

TEST_F(Paging, FitInOnePageShrinksInStepsOfFivePercent) {
  TOwned<THtDocument> d = PagedDocument(Lines(15));
  d->GeneratePagesForPrint(0, 0, true, 0);
  // 1500 px high: 0.95^6 x 1500 is the first height below the page's 1122.5.
  EXPECT_FLOAT_EQ(d->FitZoom, std::pow(0.95f, 6));
  TOwned<THtDocument> never = PagedDocument(u"<div style='height:50000px'>x</div>");
  never->GeneratePagesForPrint(0, 0, true, 0);
  EXPECT_NEAR(never->FitZoom, std::pow(0.95, 14), 1e-5);
  EXPECT_NEAR(never->FitZoom, 0.4877, 1e-4);
}

// --- page rules of elements ---

TEST_F(Paging, MatchesPage) {
  struct TCase {
    const char16_t* Page;  // the page property ("" unset)
    int DocPage, ForcedPage, APage;
    bool Last;  // the document is completely drawn
    bool Expected;
  } cases[] = {
      {u"", 5, 0, 0, false, true},
      {u"first", 0, 0, 0, false, true},
      {u"first", 1, 0, 0, false, false},
      {u"first", 3, 0, 3, false, true},
      {u"1", 2, 0, 2, false, true},
      {u"2", 0, 1, 0, false, true},
      {u"2", 1, 0, 0, false, false},
      {u"last", 4, 0, 0, true, true},
      {u"last", 4, 0, 0, false, false},
      {u"last-", 4, 0, 0, false, true},
      {u"last-", 4, 0, 0, true, false},
      {u"odd", 0, 0, 0, false, true},
      {u"odd", 1, 0, 0, false, false},
      {u"odd", 3, 0, 1, false, true},
      {u"even", 1, 0, 0, false, true},
      {u"even", 2, 0, 0, false, false},
      {u"even", 4, 0, 3, false, true},
      {u"3 right", 0, 2, 0, false, true},
      {u"3 right", 0, 1, 0, false, false},
      {u"3 right", 0, 7, 0, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Page) + " page " + std::to_string(c.DocPage) + " forced " +
                 std::to_string(c.ForcedPage) + " from " + std::to_string(c.APage));
    const String style = *c.Page ? u" style='page: " + String(c.Page) + u"'" : String();
    TOwned<THtDocument> d = LayoutDocument(u"<div id=e" + style + u">x</div>");
    TElement* e = d->GetElementbyId(u"e");
    d->Page = c.DocPage;
    d->ForcedPage = c.ForcedPage;
    if (c.Last)
      d->Flags.Include(efCompletelyDrawn);
    else
      d->Flags.Exclude(efCompletelyDrawn);
    EXPECT_EQ(e->MatchesPage(c.APage), c.Expected);
  }
}

TEST_F(Paging, OnCurrentPageAndOrientationAttribute) {
  TOwned<THtDocument> d = LayoutDocument(u"<div id=a orientation=landscape>x</div><div id=b orientation=up>y</div>");
  TElement* a = d->GetElementbyId(u"a");
  a->StartPage = 1;
  d->Page = 2;
  EXPECT_TRUE(a->OnCurrentPage());  // not paged
  d->Paged = true;
  EXPECT_FALSE(a->OnCurrentPage());
  d->Page = 1;
  EXPECT_TRUE(a->OnCurrentPage());
  a->StartPage = -1;
  d->Page = 5;
  EXPECT_TRUE(a->OnCurrentPage());
  d->Paged = false;
  a->ApplyOrientationAttribute();
  EXPECT_EQ(d->PageOrientation, coLandscape);
  d->GetElementbyId(u"b")->ApplyOrientationAttribute();
  EXPECT_EQ(d->PageOrientation, coLandscape);
}

// --- searching the recorded pages ---

TEST_F(Paging, GetMetaTextRecAtFollowsTheMatrices) {
  TOwned<THtDocument> d = PagedDocument(
      u"<body style='margin:0'><p style='margin:0;font-size:100px'>ab</p>"
      u"<p style='margin:0;font-size:100px;transform:translate(300px,0)'>cd</p>"
      u"<p style='margin:0;font-size:100px'>ef</p></body>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  auto text = [&](int Page, float X, float Y) {
    THtMetaTextRec* t = d->GetMetaTextRecAt(Page, X, Y);
    return t ? StringToUTF8(t->Text) : std::string("nil");
  };
  EXPECT_EQ(text(0, 50, 50), "ab");  // the page margins are a matrix too
  EXPECT_EQ(text(0, 5, 5), "nil");
  EXPECT_EQ(text(0, 350, 150), "cd");
  EXPECT_EQ(text(0, 50, 150), "nil");
  EXPECT_EQ(text(0, 50, 250), "ef");  // after the translation was restored
  EXPECT_EQ(text(1, 50, 50), "nil");
  EXPECT_EQ(text(-1, 50, 50), "nil");
  // Not a recording surface: nil.
  TOwned<THtDocument> m = LayoutDocument(u"<p>x</p>");
  EXPECT_EQ(m->GetMetaTextRecAt(0, 1, 1), nullptr);
}

// --- PDF hand-off ---

TEST_F(Paging, HTMLtoPDF) {
  const String html = u"<p>one</p><p>two</p><p>three</p>";
  {
    TDefaultCanvasScope none(nullptr);
    try {
      THtDocument::HTMLtoPDF(html, String());
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"FMX default canvas class is null: add fmx.htcanvasfmx to uses list");
    }
  }
  TDefaultCanvasScope recording(TPagedCanvas::StaticClass());
  THtPagedExporter::FreeRegistry();
  try {
    THtDocument::HTMLtoPDF(html, String());
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"PDF exporter not registered (add vellumout unit into project)");
  }
  TPdfExporterScope exporter;
  const THtBytes pdf = THtDocument::HTMLtoPDF(html, String());
  EXPECT_EQ(std::string(pdf.begin(), pdf.end()), "TESTPDF 794x1123");
  // The styles take part: a landscape page.
  const THtBytes wide = THtDocument::HTMLtoPDF(html, u"@page {size: A4 landscape}");
  EXPECT_EQ(std::string(wide.begin(), wide.end()), "TESTPDF 1123x794");
}

TEST_F(Paging, HTMLtoPDFFileKeepsAGoodFileOnFailure) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ht_paging_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "out.pdf";
  {
    std::ofstream(file) << "an earlier PDF";
  }
  const String name = UTF8ToString(file.string());
  TDefaultCanvasScope recording(TPagedCanvas::StaticClass());
  THtPagedExporter::FreeRegistry();
  EXPECT_THROW(THtDocument::HTMLtoPDFFile(u"<p>x</p>", name), Exception);
  auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(), "an earlier PDF");
  {
    TPdfExporterScope exporter;
    THtDocument::HTMLtoPDFFile(u"<p>x</p>", name);
  }
  EXPECT_EQ(read(), "TESTPDF 794x1123");
  std::filesystem::remove_all(dir);
}

// --- print-preview templates ---

TEST_F(Paging, PreviewSheetsOfSixPages) {
  TOwned<THtDocument> seven = PagedDocument(Lines(65));
  seven->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(seven->Surface->PageCount(), 7);
  const std::string html = StringToUTF8(GeneratePrintPreviewTemplate(seven.get(), 100, 2, 3, false));
  auto count = [&](const std::string& S) {
    size_t n = 0;
    for (size_t at = html.find(S); at != std::string::npos; at = html.find(S, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("class=\"pagenum\""), 2u);
  const size_t second = html.find("<div id=\"page2\" class=\"page\" page=\"1\"><div class=\"pagenum\">2</div>");
  ASSERT_NE(second, std::string::npos);
  // The second sheet holds the images 6 to 11, missing pages included,
  // three rows of two lying across.
  for (int k = 6; k <= 11; ++k) EXPECT_NE(html.find("id=\"pageimage" + std::to_string(k) + "\"", second), std::string::npos) << k;
  EXPECT_EQ(html.find("pageimage12"), std::string::npos);
  EXPECT_NE(html.find("<tr height=\"33.3%\"><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\">"),
            std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 6), "</div>");
  // Sheets of six lie across: the page size is swapped.
  EXPECT_NE(html.find(".page {width: 1123px; height: 794px;"), std::string::npos);

  TOwned<THtDocument> six = PagedDocument(Lines(55));
  six->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(six->Surface->PageCount(), 6);
  const String one = GeneratePrintPreviewTemplate(six.get(), 100, 2, 3, false);
  EXPECT_EQ(one.find(u"id=\"page2\""), String::npos);
}

TEST_F(Paging, PreviewHeadAndPageDivs) {
  TOwned<THtDocument> d = PagedDocument(Lines(3));
  d->GeneratePagesForPrint(0, 0, false, 0);
  EXPECT_EQ(GeneratePrintPreviewTemplate(d.get(), 100, 1, 1, false),
            u"<style> body {margin: 18px 12px} .page {width: 794px; height: 1123px; margin: 12px 12px; } "
            u".pageimage {width: 100%; display: block;  } td {vertical-align: top}  .title {text-align: center; "
            u"color: #fe9; font-size: 18px; font-family: Arial; padding-top: 5px;}</style>"
            u"<body class=\"row\"><div class=\"title\" id=\"title\"></div><div id=\"container\" class=\"sortable\">"
            u"<div class=\"page\" id=\"page1\" page=\"0\" style=\"width:794.00px;height:1123.00px\">"
            u"<img id=\"pageimage0\" class=\"pageimage\" page=\"0\" src=\"0\"/><div class=\"pagenum\">1</div></div></div>");
  const String small = GeneratePrintPreviewTemplate(d.get(), 25, 1, 1, true);
  EXPECT_EQ(small.rfind(u"<style> body {margin: 6px 4px} .page {width: 199px; height: 281px; margin: 4px 4px; }", 0), 0u);
  EXPECT_NE(small.find(u"<body class=\"column\">"), String::npos);
  EXPECT_NE(small.find(u"style=\"width:198.50px;height:280.75px\""), String::npos);
  const String big = GeneratePrintPreviewTemplate(d.get(), 200, 2, 2, false);
  EXPECT_EQ(big.rfind(u"<style> body {margin: 36px 24px} .page {width: 1588px; height: 2246px; margin: 24px 24px; }", 0), 0u);
  EXPECT_NE(big.find(u"<table cellspacing=\"0\" style=\"height: 100%; \">"), String::npos);
  // Nothing to preview.
  TOwned<THtDocument> none = PagedDocument(u"<p>x</p>");
  EXPECT_EQ(GeneratePrintPreviewTemplate(none.get(), 100, 1, 1, false), u"");
  EXPECT_EQ(GeneratePrintPreviewTemplate(nullptr, 100, 1, 1, false), u"");
}

}  // namespace
}  // namespace ht::test
