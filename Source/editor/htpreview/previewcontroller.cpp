/*
 * Runs a print preview: it shows the pages of a print document as images in a preview panel and a
 * thumbnail panel, and handles layout, zoom, scrolling, dimming and saving. SetPrintDoc installs
 * the document and hooks its drawing; SetMerge chooses how many pages share a sheet and has
 * GeneratePreview rebuild both panels, which fetch their pictures through GetPageImage. Changes of
 * zoom or column mode end in ChangePage, which scrolls to a sheet. Pages and sheets are numbered
 * separately: FPage and SheetDiv count sheets, while GetPageImage and the blend flags count pages.
 */
#include "editor/htpreview/previewcontroller.h"

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "fhtmlcomp/htpanel.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/pages.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/paging/previewtemplates.h"
#include "htmldraw/table/tableelements.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TMetaSearchRec, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TMetaSearch, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtPreviewController, TObject)

namespace {

const char16_t kNoTable[] = u"The document has no table to save as CSV";

// The whole text as a decimal number without sign; -1 when it is none or
// does not fit.
int DecimalIndex(StringView S) {
  // Nine digits are the most that surely fit: 999999999 is below the int limit, while ten digits
  // may overflow.
  if (S.empty() || S.size() > 9) return -1;
  int r = 0;
  for (char16_t c : S) {
    if (c < u'0' || c > u'9') return -1;
    r = r * 10 + (c - u'0');
  }
  return r;
}

// The extension of a file name without its dot; empty when it has none.
String FileExtension(const String& FileName) {
  const size_t dot = FileName.find_last_of(u'.');
  const size_t sep = FileName.find_last_of(u"/\\");
  // A dot before the last separator belongs to a folder: "a.b/report" has no extension,
  // "a.b/report.pdf" has "pdf".
  if (dot == String::npos || (sep != String::npos && dot < sep)) return String();
  return FileName.substr(dot + 1);
}

bool NearlySame(double A, double B) {
  // The tolerance is relative to the smaller magnitude, with a floor of 1e-12 so that values near
  // zero can still match.
  const double eps = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= eps;
}

}  // namespace

// --- TMetaSearch ---

TMetaSearch::TMetaSearch() : L(NewObject<THtObjectList>(true)) {}

TMetaSearch::~TMetaSearch() { FreeObject(L); }

TMetaSearchRec* TMetaSearch::Add(const String& s1, const TRectF& R1, int APage, TElement* E) {
  (void)E;
  auto* r = NewObject<TMetaSearchRec>();
  r->Meta = s1;
  r->R = R1;
  r->Page = APage;
  L->Add(r);
  return r;
}

TMetaSearchRec* TMetaSearch::Item(int Index) const { return static_cast<TMetaSearchRec*>(L->Get(Index)); }

// --- THtPreviewController ---

THtPreviewController::THtPreviewController(THtPanel* APreviewPanel, THtPanel* AThumbPanel, THtPanel* ASearchPanel)
    : PreviewPanel(APreviewPanel), ThumbPanel(AThumbPanel), SearchPanel(ASearchPanel) {
  // Both panels share this handler, so a picture address means the same page in either. Each panel
  // may be nil.
  auto image = [this](THtDocument* S, const String& U, TElement* E) { return GetPageImage(S, U, E); };
  if (ThumbPanel) {
    ThumbPanel->OnGetImageObject = image;
    ThumbPanel->OnElementClickEx = [this](TElement* E, TMouseButton B, TShiftState S) { ThumbElementClick(E, B, S); };
  }
  if (PreviewPanel) {
    PreviewPanel->OnGetImageObject = image;
    PreviewPanel->OnElementClickEx = [this](TElement* E, TMouseButton B, TShiftState S) {
      PreviewElementClick(E, B, S);
    };
    PreviewPanel->OnMouseDown = [this](TObject* O, TMouseButton B, TShiftState S, float X, float Y) {
      PreviewMouseDown(O, B, S, X, Y);
    };
    PreviewPanel->OnMouseMove = [this](TObject* O, TShiftState S, float X, float Y) { PreviewMouseMove(O, S, X, Y); };
    PreviewPanel->OnMouseWheel = [this](TObject* O, TShiftState S, int D, bool& H) { PreviewMouseWheel(O, S, D, H); };
  }
  if (SearchPanel) SearchPanel->OnUrlClick = [this](TObject* Sender) { SearchUrlClick(Sender); };
}

void THtPreviewController::BeforeDestruction() {
  // The panels' documents cache pictures that borrow the print document's
  // records: they go first. The handlers are unhooked so that a panel that
  // outlives the controller never calls into it.
  for (THtPanel* p : {PreviewPanel, ThumbPanel, SearchPanel}) {
    if (!p) continue;
    // A panel already being destroyed is not given new text, but its handlers are still cleared
    // because they capture this.
    if (!p->Destroying()) p->HTML()->SetText(String());
    p->OnGetImageObject = nullptr;
    p->OnElementClickEx = nullptr;
    p->OnMouseDown = nullptr;
    p->OnMouseMove = nullptr;
    p->OnMouseWheel = nullptr;
    p->OnUrlClick = nullptr;
  }
  FMovingText = nullptr;
  FDragPage = nullptr;
  FreeAndNil(FPrintDoc);
  TObject::BeforeDestruction();
}

THtDocument* THtPreviewController::PreviewDoc() const { return PreviewPanel ? PreviewPanel->Doc() : nullptr; }

THtDocument* THtPreviewController::ThumbDoc() const { return ThumbPanel ? ThumbPanel->Doc() : nullptr; }

float THtPreviewController::PreviewScale() const {
  THtDocument* d = PreviewDoc();
  const float s = d && d->Surface ? d->Surface->ScaleFactor() : 1.0f;
  // Callers multiply by this factor, so a missing, zero or non-finite scale becomes 1 instead of
  // spoiling every position.
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

int THtPreviewController::PagesPerSheet() const {
  switch (HPages + VPages) {
    // The sum is enough to tell apart the layouts SetMerge chooses: 2 + 1 is two pages, 2 + 2
    // four, 3 + 2 six, in either direction. A 3 by 1 layout would also sum to 4, so adding one
    // needs a different test.
    case 3: return 2;
    case 4: return 4;
    case 5: return 6;
    default: return 1;
  }
}

int THtPreviewController::SheetCount() const {
  const int n = FPrintDoc && FPrintDoc->Surface ? FPrintDoc->Surface->PageCount() : 0;
  const int per = PagesPerSheet();
  // Rounds up so that a partly filled sheet counts: 7 pages at 4 per sheet give (7 + 3) / 4 = 2.
  // No pages give 0.
  return (n + per - 1) / per;
}

void THtPreviewController::ForgetPointerTargets() {
  FMovingText = nullptr;
  TextMovingEnabled = false;
  FDragPage = nullptr;
}

// Clears the flags but keeps their number, which SetPrintDoc matches to the page count.
void THtPreviewController::ResetSelectionState() {
  std::fill(FSelectionBlend.begin(), FSelectionBlend.end(), false);
  SelectedCount = 0;
}

void THtPreviewController::SetPrintDoc(THtDocument* Value) {
  FPrintDoc = Value;
  ForgetPointerTargets();
  FRunHits.clear();
  const int n = FPrintDoc && FPrintDoc->Surface ? FPrintDoc->Surface->PageCount() : 0;
  for (int i = 0; i < n; ++i) {
    auto* page = ObjectAs<THtPageMeta>(FPrintDoc->Surface->Page(i));
    if (!page || !page->Meta) continue;
    // The list's own page number is not this index once pages of another
    // report were appended: the hook gets the index from here.
    page->Meta->SetOnDrawRecord([this, i](THtMetaCanvasRec* Rec, THtCanvas* C, float O, int) {
      DrawMetaRecord(Rec, C, O, i);
    });
  }
  FSearchPagesBlend.resize(static_cast<size_t>(n), false);
  // Resizing sets only added entries to false; flags of the previous document survive it, which is
  // why the reset below has to come after.
  FSelectionBlend.resize(static_cast<size_t>(n), false);
  // What is shown is what is printed: a new print document starts without
  // a selection.
  ResetSelectionState();
}

THtImage* THtPreviewController::GetPageImage(THtDocument* Sender, const String& Url, TElement* Element) {
  (void)Sender;
  (void)Element;
  if (!FPrintDoc || !FPrintDoc->Surface) return nullptr;
  // The address is a 0-based page index in plain digits, so "3" is the fourth page. Anything else,
  // or an index past the end, yields no picture.
  const int i = DecimalIndex(Url);
  if (i < 0 || i >= FPrintDoc->Surface->PageCount()) return nullptr;
  THtPage* page = FPrintDoc->Surface->Page(i);
  return page ? page->AsImage(0, 0) : nullptr;
}

void THtPreviewController::GeneratePreview() {
  // Done before the panels get new text, so that no remembered target outlives the content it came
  // from, and done even when a panel is missing.
  ForgetPointerTargets();
  ResetSelectionState();
  if (!PreviewPanel || !ThumbPanel) return;
  PreviewPanel->HTML()->SetText(GeneratePrintPreviewTemplate(FPrintDoc, 100, HPages, VPages, FColumnMode));
  ThumbPanel->HTML()->SetText(GeneratePrintPreviewTemplate(FPrintDoc, 12, HPages, VPages, false));
}

TSize THtPreviewController::PreviewArea() {
  if (!PreviewPanel) return TSize{};
  const float s = PreviewScale();
  // The 30 units kept free at the side grow with the scale; the height is used in full.
  return TSize{RoundEven(PreviewPanel->ClientWidth() - 30 * s), RoundEven(PreviewPanel->ClientHeight())};
}

void THtPreviewController::SetZoom(int Value) {
  FZoom = Value;
  if (!FPrintDoc || !PreviewPanel) return;
  const TSize a = PreviewArea();
  const float w = FPrintDoc->PageWidthPixels, h = FPrintDoc->PageHeightPixels;
  // A degenerate area or page fits nothing: no fit scale rather than a
  // division by zero.
  const float fitW = w + 30 > 0 && a.Width > 0 ? a.Width / (w + 30) : 0.0f;
  const float fitH = h + 24 > 0 && a.Height > 0 ? a.Height / (h + 24) : 0.0f;
  float s;
  // A negative value fits that many pages side by side, but never taller than the area: with fitW
  // 1.0 and fitH 0.6, -1 gives 0.6 and -2 gives 0.5. A positive value is a percentage, in column
  // mode of 95% of the height fit. The int64_t cast lets even the smallest int be negated.
  if (Value < 0) s = std::min(fitW / static_cast<float>(-static_cast<int64_t>(Value)), fitH);
  else if (FColumnMode) s = fitH * 0.95f * Value / 100;
  else s = Value / 100.0f;
  const int dpi = PreviewPanel->CurrentDPI > 0 ? PreviewPanel->CurrentDPI : 96;
  // Converts to the panel's DPI and cuts to two decimals, downwards so that a fitted page does not
  // outgrow the area. At 150% and 144 DPI: 1.5 * 9600 / 144 = 100, a scale of 1.0.
  const double scale = std::trunc(static_cast<double>(s) * 9600 / dpi) / 100;
  // A scale of 0 (or none at all) would leave nothing to see.
  if (!std::isfinite(scale) || !(scale > 0)) return;
  if (NearlySame(scale, static_cast<double>(PreviewPanel->ContentScale()))) return;
  PreviewPanel->SetContentScale(static_cast<float>(scale));
  const int page = FPage;
  // The sheet number is unchanged but its pixel position is not; -1 gets past the early return in
  // ChangePage, so the panel scrolls again.
  FPage = -1;
  SetPage(page);
}

void THtPreviewController::SetMerge(int Value) {
  FMerge = Value;
  // A page of the default orientation counts as portrait when it is not
  // wider than tall (a document paged without a page rule).
  const TCSSOrientation o = FPrintDoc ? FPrintDoc->Orientation() : coDefault;
  const bool portrait = o == coPortrait || (o == coDefault && FPrintDoc &&
                                            FPrintDoc->PageHeightPixels >= FPrintDoc->PageWidthPixels);
  // Two or six pages turn the sheet: two portrait pages stand side by side on a landscape sheet,
  // two landscape pages lie one above the other on a portrait one. Four pages keep the
  // orientation.
  switch (Value) {
    case 1:
      HPages = 1, VPages = 1, MultipageOrientation = coDefault;
      break;
    case 2:
      if (portrait) HPages = 2, VPages = 1, MultipageOrientation = coLandscape;
      else HPages = 1, VPages = 2, MultipageOrientation = coPortrait;
      break;
    case 4:
      HPages = 2, VPages = 2, MultipageOrientation = portrait ? coPortrait : coLandscape;
      break;
    case 6:
      if (portrait) HPages = 3, VPages = 2, MultipageOrientation = coLandscape;
      else HPages = 2, VPages = 3, MultipageOrientation = coPortrait;
      break;
    // Any other value is remembered in FMerge but leaves the current layout in force.
    default:
      break;
  }
  if (PageSize.empty()) PageSize = u"A4";
  GeneratePreview();
}

void THtPreviewController::SetColumnMode(bool Value) {
  if (Value == FColumnMode) return;
  FColumnMode = Value;
  ForgetPointerTargets();
  THtDocument* d = PreviewDoc();
  if (TElement* body = d ? d->Body() : nullptr) {
    // Switching the body class changes the layout in place, so the sheets and their pictures need
    // not be generated again.
    body->AddClass(Value ? u"column" : u"row");
    body->RemoveClass(Value ? u"row" : u"column");
  }
  if (!FPrintDoc) return;
  // Comes before the zoom and page calls below, which read sheet positions that depend on the new
  // class.
  if (d) d->Refresh();
  // A percentage is measured against the page height in column mode, so the zoom restarts at 100,
  // which makes a page fill about 95% of the height.
  if (FColumnMode) SetZoom(100);
  const int page = FPage;
  FPage = 0;
  SetPage(page);
}

void THtPreviewController::SetPage(int Value) { ChangePage(Value, false); }

TElement* THtPreviewController::SheetDiv(int Index) const {
  THtDocument* d = PreviewDoc();
  TElement* container = d ? d->GetElementbyId(u"container") : nullptr;
  // The negative test matters to ChangePage, which asks for the sheet at FPage while SetZoom has
  // it at -1.
  if (!container || Index < 0) return nullptr;
  return ObjectAs<TElement>(container->NodebyNameIndex(u"div", Index));
}

void THtPreviewController::ChangePage(int Value, bool ChangeRow) {
  // With no sheets this is 0, so the clamp below still has a valid range.
  const int last = std::max(SheetCount() - 1, 0);
  Value = std::min(std::max(Value, 0), last);
  // Also guarantees that delta below is not 0; the row loop would otherwise never advance.
  if (Value == FPage) return;
  TElement* target = SheetDiv(Value);
  if (!target) return;
  const float s = PreviewScale();
  if (FColumnMode) {
    int x = RoundEven(target->PageX() * s);
    // Close to the left edge the panel goes all the way back, so the margin before the first sheet
    // stays visible.
    if (x < 30) x = 0;
    PreviewPanel->SetTargetPosition(static_cast<float>(x), 0);
    FPage = Value;
    return;
  }
  TElement* current = SheetDiv(FPage);
  const int delta = Value - FPage;
  // "Next" and "previous" step over the sheets of the same row.
  while (ChangeRow && current && target && target->PageY() == current->PageY()) {
    // With two sheets per row, going from 0 to 1 finds the same PageY and moves on to 2. If the
    // row is the last one there is nothing beyond it, and the clamp settles on the outermost
    // sheet.
    const int next = Value + delta;
    if (next < 0 || next > last) {
      Value = std::min(std::max(next, 0), last);
      target = SheetDiv(Value);
      break;
    }
    TElement* div = SheetDiv(next);
    if (!div) break;
    Value = next;
    target = div;
  }
  if (!target) return;
  // Leaves 16 units above the sheet: at PageY 1000 and scale 1.5 the target is 984 * 1.5 = 1476.
  // Results under 32 snap to the top.
  int y = RoundEven((target->PageY() - 16) * s);
  if (y < 32) y = 0;
  PreviewPanel->SetTargetPosition(0, static_cast<float>(y));
  // Set only once the target is known, so a sheet that cannot be found leaves both page and scroll
  // position alone.
  FPage = Value;
}

void THtPreviewController::BlendPages(const std::vector<bool>& Flags, int High) {
  THtDocument* d = PreviewDoc();
  if (!d) return;
  const int per = PagesPerSheet();
  // High is the last page index to consider, inclusive. Sheets that start beyond it keep whatever
  // class they have.
  const int n = std::min(High + 1, static_cast<int>(Flags.size()));
  // One walk finds the sheets by their ids ("page" and the 1-based sheet
  // number); a sheet is dimmed when every page on it is.
  for (TElement* e = d->NextElement(); e; e = e->NextElement()) {
    const String id = e->GetAttribute(u"id");
    if (id.size() < 5 || id.compare(0, 4, u"page") != 0) continue;
    // An id without a plain number gives -2 and "page0" gives -1; both are skipped below. The
    // 64-bit type is needed because nine digits times six pages overflow an int.
    const int64_t sheet = int64_t{DecimalIndex(StringView(id).substr(4))} - 1;
    if (sheet < 0 || sheet * per >= n) continue;
    bool dim = true;
    // With 4 pages per sheet and 6 pages, "page2" is sheet 1 and covers flags 4 and 5; the inner
    // bound stops before the two empty places.
    const int first = static_cast<int>(sheet * per);
    for (int k = first; k < std::min(n, first + per); ++k) dim = dim && Flags[static_cast<size_t>(k)];
    if (dim) e->AddClass(u"blended");
    else e->RemoveClass(u"blended");
  }
  d->Refresh();
}

// Search and selection share the "blended" class, so whichever is applied last replaces the
// other's marks.
void THtPreviewController::BlendPagesforSearch() {
  BlendPages(FSearchPagesBlend, static_cast<int>(FSearchPagesBlend.size()) - 1);
}

void THtPreviewController::BlendPagesforSelection() {
  BlendPages(FSelectionBlend, static_cast<int>(FSelectionBlend.size()) - 1);
}

TElement* THtPreviewController::GetPageAt(const TPoint& P) {
  THtDocument* d = PreviewDoc();
  if (!d) return nullptr;
  TRef<THtNodeList> list = d->ElementsFromPoint(static_cast<float>(P.X), static_cast<float>(P.Y));
  // The first match in the list wins. The list itself may be nil, which ends the loop at once.
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto* e = ObjectAs<TElement>(list->GetNode(i)); e && e->HasClass(u"page")) return e;
  return nullptr;
}

TElement* THtPreviewController::GetPageImageAt(const TPoint& P) {
  THtDocument* d = PreviewDoc();
  if (!d) return nullptr;
  TRef<THtNodeList> list = d->ElementsFromPoint(static_cast<float>(P.X), static_cast<float>(P.Y));
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto* e = ObjectAs<TElement>(list->GetNode(i)); e && e->Tag() == u"img") return e;
  return nullptr;
}

// Does no more than settle which pages are selected.
void THtPreviewController::Print() { SetSelectedPages(); }

// This command and the ones below have no behaviour here: a call that arrives throws instead of
// silently doing nothing.
void THtPreviewController::PageSetup() { throw EAbstractError(SAbstractError); }
void THtPreviewController::SaveAs(const String& AFormat) {
  (void)AFormat;
  throw EAbstractError(SAbstractError);
}
void THtPreviewController::OpenBrowser() { throw EAbstractError(SAbstractError); }
void THtPreviewController::ShowSearch() { throw EAbstractError(SAbstractError); }
void THtPreviewController::ShowThumbnails() { throw EAbstractError(SAbstractError); }

void THtPreviewController::SavetoFile(const String& AFormat, const String& AFileName, const String& AReport) {
  SetSelectedPages();
  String format = AFormat, fileName = AFileName;
  const String ext = FileExtension(AFileName);
  // The extension outranks the requested format: "PDF" with "list.csv" writes CSV. A name without
  // one gets the format in lower case, so "report" becomes "report.pdf".
  if (!ext.empty()) format = ext;
  else fileName += u"." + LowerCase(AFormat);
  if (SameText(format, u"PDF")) {
    if (!FPrintDoc) return;
    THtCanvas* c = FPrintDoc->Surface;
    // The layout chosen in SetMerge is handed over so that the file has the same pages per sheet
    // as the preview.
    c->SetHPages(HPages);
    c->SetVPages(VPages);
    c->SetMultipageOrientation(MultipageOrientation);
    // The exporter replays the pages through the paint hook: the search
    // marks are the screen's, not the document's.
    FExporting = true;
    try {
      c->SavetoPDF(fileName);
    } catch (...) {
      // Must be reset on failure too, or later painting on the screen would still count as an
      // export.
      FExporting = false;
      throw;
    }
    FExporting = false;
    return;
  }
  String text;
  if (SameText(format, u"CSV")) {
    TRef<THtNodeList> tables = FPrintDoc ? FPrintDoc->XPath(u"//table", true) : TRef<THtNodeList>();
    // Only the first table in the document is saved; further ones are ignored.
    auto* table = tables && tables->Count() > 0 ? ObjectAs<TTableElement>(tables->GetNode(0)) : nullptr;
    // The user asked for a file: saying nothing would let them believe it
    // was written.
    if (!table) throw Exception(kNoTable);
    text = table->AsCSV();
  } else if (SameText(format, u"TXT")) {
    text = FPrintDoc ? FPrintDoc->GetInnerText() : String();
  } else {
    // A format not handled above, including one taken from an unfamiliar extension, writes the
    // caller's report text unchanged.
    text = AReport;
  }
  SaveTextFile(text, fileName);
}

}  // namespace ht
