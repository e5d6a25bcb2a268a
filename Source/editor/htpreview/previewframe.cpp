/*
 * Puts the print preview on screen: a frame with a thumbnail strip, a search list and a large page
 * panel, a floating toolbar, and a form that shows the frame modally. Prepare pages each report
 * into a print document, joins the pages into the first one and hands that to the controller,
 * which fills the panels. Key presses, timers and dialogs then call the controller, and its
 * overrides reach back into the frame for dialogs, tabs and the page label. The controller owns
 * the print document and keeps pointers to the frame's panels, so it is made after them and freed
 * before them.
 */
#include "editor/htpreview/previewframe.h"

#include <cmath>

#include "base/format.h"
#include "base/numconv.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htpreview/previewitems.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/dialogs.h"
#include "framework/printer.h"
#include "framework/stdctrls.h"
#include "htcanvas/metacanvas.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtFMXPreviewController, THtPreviewController)
HT_IMPLEMENT_SIMPLE_CLASS(THtPreviewFrameFMX, TFrame)
HT_IMPLEMENT_SIMPLE_CLASS(THackForm, TCustomForm)

namespace {

// The selected border carries !important, so it also wins over the hover colour while the pointer
// is on a selected thumbnail.
const char16_t kThumbStyles[] =
    u"body {background: appworkspace }\n"
    u".page {\n"
    u" border: solid #888 1px;\n"
    u" display: inline-block;\n"
    u" background: white;\n"
    u" position: relative;\n"
    u" font-family: Arial;\n"
    u" margin: 5px 5px!important;\n"
    u"}\n"
    u" .page:hover {border-color: #ea5; }\n"
    u" .pagenum {text-align: center; position: absolute; left: 4; top: 4; background: #505050b0; afilter: blur(3);\n"
    u"  color: white; border: solid #888 1px; border-radius: 2px; font-size: 14px; padding: 1 6; }\n"
    u" .selected {box-shadow: 0 0 5 #fa5; border: solid #fa5 1px!important;}\n"
    u" .selected .pagenum {background: #ffee90; border-color: red; color: red !important;}\n"
    u"#title {position:fixed; top:10px; right: 5px; width:30px}\n"
    u"\n";

// Links are blocks, so the whole width of a hit takes the click and not just its text; the last
// one drops the separating line.
const char16_t kSearchStyles[] =
    u"body {\n"
    u" background: btnface;\n"
    u" Color: windowtext;\n"
    u" font-size: 12px;\n"
    u" font-face: Arial;\n"
    u" padding: 5 5;\n"
    u"}\n"
    u"a {color: windowtext; text-decoration: none; display: block; padding-bottom: 4px; padding-top: 4px; "
    u"border-bottom: solid btnface 1px}\n"
    u"a:last-child {border-bottom: none}\n"
    u"a:hover {text-decoration: underline}\n"
    u"h3 {text-align: center; color: #aaa; margin: 8 0 4 0; }\n"
    u".page {background: window; border-radius: 5px; padding: 5px 5px}\n"
    u"span {color: orange}\n"
    u"\n";

// The body's class picks the layout: under "column" the container never wraps, so the sheets stand
// side by side in one line. The page number is positioned absolutely against its page, which is
// why .page is relative. The blended opacity is !important so that other opacity rules cannot undo
// the dimming.
const char16_t kPreviewStyles[] =
    u"html, body {background: appworkspace}\n"
    u"\n"
    u"body.column {\n"
    u"  background: white!important;\n"
    u"  height: 100%;\n"
    u"  padding: 0px 0px !important;\n"
    u" }\n"
    u"\n"
    u".page {\n"
    u"  display: inline-block;\n"
    u"  background: white;\n"
    u"  position: relative;\n"
    u"  left: 0px;\n"
    u"  top: 0px;\n"
    u"}\n"
    u"\n"
    u".column .page {\n"
    u"  border-right: solid silver 1px;\n"
    u"  margin: 10 10 10 10;\n"
    u"  text-align: center;\n"
    u"}\n"
    u"\n"
    u".column #container {\n"
    u"  white-space: nowrap;\n"
    u"  height: 100%;\n"
    u"  line-height:100%;\n"
    u"  vertical-align: middle;\n"
    u"  display: table-cell;\n"
    u" }\n"
    u"\n"
    u".row .page {\n"
    u"  box-shadow: 5px 5px 6px #777;}\n"
    u"  transition: box-shadow 0.3s ease, left 0.3s ease, top 0.3s ease;\n"
    u"  draggable: true;\n"
    u"}\n"
    u"\n"
    u".row .page:hover {box-shadow: 5px 5px 8px #666; }\n"
    u"\n"
    u".pagenum {\n"
    u"  text-align: center;\n"
    u"  position: absolute!important;\n"
    u"  right: 2%;\n"
    u"  top: 1.5%;\n"
    u"  color: gray;\n"
    u"  border: solid #aaa 1px;\n"
    u"  border-radius: 5px;\n"
    u"  font-size: 26px; padding: 5 10;\n"
    u"  opacity: 0.5;\n"
    u"  background-color: #eee;\n"
    u"  transition: opacity 0.2s\n"
    u"}\n"
    u".page:hover .pagenum {opacity: 1; }\n"
    u".blended {\n"
    u"  opacity: 0.3!important;\n"
    u"  box-shadow: none!important\n"
    u"}\n"
    u"\n";

// Page sizes larger than this (10 m, in hundredths of a millimetre) are
// taken for a broken dialog answer.
constexpr int kMaxPaper = 1000000;

// A colour with alpha 0 is taken as one given without alpha and made solid: 0x00F0F0F0 becomes
// 0xFFF0F0F0. Any other alpha is kept, so 0x80F0F0F0 stays as it is.
TAlphaColor Opaque(uint32_t C) { return C >> 24 ? C : C | 0xFF000000u; }

// Counts recorded pages, not sheets; a missing document or one without a surface counts as 0.
int PageCountOf(THtDocument* D) { return D && D->Surface ? D->Surface->PageCount() : 0; }

TElement* ElementById(THtDocument* D, const String& Id) { return D ? D->GetElementbyId(Id) : nullptr; }

}  // namespace

// --- THtFMXPreviewController ---

THtFMXPreviewController::THtFMXPreviewController(THtPreviewFrameFMX* AOwner)
    : THtPreviewController(AOwner->PreviewPanel, AOwner->ThumbPanel, AOwner->SearchPanel), FOwner(AOwner) {}

// The time is stamped before the base class moves the view, because the scrolling it causes comes
// back through PreviewPanelViewportPositionChange, which ignores positions for 1000 ms after this
// stamp. The label is read back from Page() instead of Value, so it shows the sheet that is
// current after the call.
void THtFMXPreviewController::ChangePage(int Value, bool ChangeRow) {
  FOwner->FPositionSetTime = FOwner->FStopWatch.ElapsedMilliseconds();
  THtPreviewController::ChangePage(Value, ChangeRow);
  SetPageLabel(IntToStr(Page() + 1));
}

void THtFMXPreviewController::Print() {
  THtPreviewController::Print();
  if (PrintDoc() && PrintDoc()->Surface) PrintDoc()->Surface->Print(FOwner->PrintDialog1, String());
}

void THtFMXPreviewController::PageSetup() { FOwner->PageSetupBtnClick(this); }

void THtFMXPreviewController::SaveAs(const String& AFormat) {
  if (!PrintDoc() || SameText(AFormat, u"e-mail")) return;
  int index = 0;
  // The numbers are positions in the filter list built in CreateComponents, counted from 1: PDF is
  // the third pair, CSV the fourth, TXT the fifth.
  if (SameText(AFormat, u"PDF")) index = 3;
  else if (SameText(AFormat, u"CSV")) index = 4;
  else if (SameText(AFormat, u"TXT")) index = 5;
  FOwner->SaveDialog->FilterIndex = index;
  // A cancelled dialog ends here, before anything is written.
  if (!FOwner->SaveDialog->Execute()) return;
  SavetoFile(AFormat, FOwner->SaveDialog->FileName, FOwner->Reports.empty() ? String() : FOwner->Reports[0]);
}

// The file name is fixed, so each call replaces the page written by the one before. No usable
// folder and a browser that does not start both raise EHtPreviewError.
void THtFMXPreviewController::OpenBrowser() {
  if (!PrintDoc()) return;
  const String folder = PreviewTempFolder(ProgramFileName());
  if (folder.empty()) throw EHtPreviewError(u"No folder can take the preview file for the browser");
  const String file = folder + u"/temp.htm";
  // The document's save replaces the file only once it is complete.
  PrintDoc()->SavetoFileUnicode(file);
  if (!Platform().OpenURL(u"file://" + file))
    throw EHtPreviewError(Format(u"The browser could not be opened for %s", {file}));
}

void THtFMXPreviewController::ShowSearch() {
  TTabControl* t = FOwner->TabControl1;
  if (!t->Visible()) t->SetVisible(true);
  t->SetActiveTab(FOwner->SearchPage);
  // Lets the tab finish appearing before the edit takes the focus. Other handlers can run inside
  // this call, so nothing read before it should be relied on after it.
  Platform().ProcessMessages();
  FOwner->SearchEdit->SetFocus();
}

void THtFMXPreviewController::ShowThumbnails() {
  FOwner->TabControl1->SetVisible(true);
  FOwner->TabControl1->SetActiveTab(FOwner->ThumbnailsPage);
}

// Takes text and not a number because ScrollTimerTimer passes a piece of an element's id. Until
// the form is first shown there is no toolbar, and the call does nothing; Prepare normally runs in
// that state.
void THtFMXPreviewController::SetPageLabel(const String& PageLabel) {
  THtEditContextPanel* bar = FOwner->Toolbar;
  if (!bar) return;
  if (TElement* e = ElementById(bar->Document(), u"page")) e->SetInnerText(PageLabel);
  if (THtPanel* p = bar->Panel()) p->Repaint();
}

// Sets the current sheet without ChangePage, so neither the view nor the time stamp moves. It is
// meant for following a scroll the user has already made; an index outside 0 to SheetCount() - 1
// is ignored.
void THtFMXPreviewController::MoveToSheet(int Value) {
  if (Value >= 0 && Value < SheetCount()) FPage = Value;
}

// --- THtPreviewFrameFMX ---

THtPreviewFrameFMX::THtPreviewFrameFMX(TComponent* AOwner) : TFrame(AOwner) {
  try {
    // The controls come first: the controller's constructor takes the three panels from this
    // frame.
    CreateComponents();
    Controller = NewObject<THtFMXPreviewController>(this);
  } catch (...) {
    // What was made goes while the frame is whole: the controls' teardown
    // reads their parent.
    FreeAndNil(Controller);
    while (ComponentCount() > 0) FreeObject(Components(ComponentCount() - 1));
    // The dialogs were created without an owner, so the loop over the components does not reach
    // them.
    FreeAndNil(PageSetupDialog1);
    FreeAndNil(PrintDialog1);
    FreeAndNil(SaveDialog);
    throw;
  }
  // PreviewPanelViewportPositionChange measures the time since the last page change on this clock.
  FStopWatch.Start();
  SearchRect->FillColor = Opaque(FindSystemColor(u"btnface"));
  RoundRect1->FillColor = Opaque(FindSystemColor(u"window"));
  // The side tabs start hidden; ShowSearch and ShowThumbnails bring them up.
  TabControl1->SetVisible(false);
  DPI = 96;
}

// The settings shared by the three panels. Text selection is off in all of them; the adaptive zoom
// is on for the thumbnails and the pages and off for the search list.
void THtPreviewFrameFMX::SetupPanel(THtPanel* P, bool AAdaptiveZoom) {
  P->Active = true;
  P->TouchScroll = true;
  P->SetContentScale(1);
  P->SetScaleMin(0.1f);
  P->SetScaleMax(100);
  P->SetEnableSelection(false);
  P->SetAutoHeight(false);
  P->SelectHandleStyle = shPlatform;
  P->WebLoading = false;
  P->AdaptiveZoom = AAdaptiveZoom;
}

void THtPreviewFrameFMX::CreateComponents() {
  SetSize(1129, 804);
  SetAlign(alClient);
  OnKeyDown = [this](TObject* S, uint16_t& K, char16_t& C, TShiftState Sh) { FormKeyDown(S, K, C, Sh); };
  pnlMain = NewObject<TPanel>(this);
  pnlMain->StyleLookup = u"pnlMainStyle1";
  pnlMain->SetParent(this);
  pnlMain->SetAlign(alClient);

  TabControl1 = NewObject<TTabControl>(this);
  TabControl1->SetWidth(241);
  TabControl1->SetParent(pnlMain);
  TabControl1->SetAlign(alLeft);
  TabControl1->OnChange = [this](TObject* S) { TabControl1Change(S); };
  ThumbnailsPage = NewObject<TTabItem>(this);
  ThumbnailsPage->SetText(u"Thumbnails");
  ThumbnailsPage->SetParent(TabControl1);

  Splitter1 = NewObject<TSplitter>(this);
  Splitter1->SetWidth(8);
  Splitter1->MinSize = 20;
  Splitter1->SetParent(pnlMain);
  Splitter1->SetAlign(alLeft);

  ThumbPanel = NewObject<THtPanel>(this);
  ThumbPanel->SetParent(ThumbnailsPage);
  ThumbPanel->SetAlign(alClient);
  SetupPanel(ThumbPanel, true);
  ThumbPanel->Styles()->SetText(kThumbStyles);

  // These three have no owner, so both the constructor's failure path and BeforeDestruction must
  // free them by hand.
  PageSetupDialog1 = NewObject<TPageSetupDialog>();
  PrintDialog1 = NewObject<TPrintDialog>();
  SaveDialog = NewObject<TSaveDialog>();
  // The fifth pair lets "TXT" choose its own filter.
  SaveDialog->Filter = u"*.*|*.*|HTML|*.htm|PDF|*.pdf|CSV|*.csv|TXT|*.txt";

  PreviewPanel = NewObject<THtPanel>(this);
  PreviewPanel->SetParent(pnlMain);
  PreviewPanel->SetAlign(alClient);
  SetupPanel(PreviewPanel, true);
  PreviewPanel->Styles()->SetText(kPreviewStyles);
  PreviewPanel->OnViewportPositionChange = [this](TObject* S, const TPointD&, const TPointD&, bool) {
    PreviewPanelViewportPositionChange(S);
  };

  SearchPage = NewObject<TTabItem>(this);
  SearchPage->SetText(u"Search");
  SearchPage->SetCanFocus(false);
  SearchPage->SetParent(TabControl1);
  SearchPanel = NewObject<THtPanel>(this);
  SearchPanel->SetParent(SearchPage);
  SearchPanel->SetAlign(alClient);
  SetupPanel(SearchPanel, false);
  SearchPanel->Styles()->SetText(kSearchStyles);

  // Both timers start disabled and work as one-shots: an event enables them and their handler
  // disables them before doing its work.
  ScrollTimer = NewObject<TTimer>(this);
  ScrollTimer->SetEnabled(false);
  ScrollTimer->SetInterval(500);
  ScrollTimer->OnTimer = [this](TObject* S) { ScrollTimerTimer(S); };
  SearchTimer = NewObject<TTimer>(this);
  SearchTimer->SetEnabled(false);
  SearchTimer->SetInterval(800);
  SearchTimer->OnTimer = [this](TObject* S) { SearchTimerTimer(S); };

  SearchRect = NewObject<TRectangle>(this);
  SearchRect->SetHeight(35);
  SearchRect->StrokeColor = 0;
  SearchRect->SetParent(SearchPage);
  SearchRect->SetAlign(alTop);
  RoundRect1 = NewObject<TRoundRect>(this);
  RoundRect1->SetBounds(5, 5, 235, 25);
  RoundRect1->StrokeColor = 0xFFC0C0C0;
  RoundRect1->SetParent(SearchRect);
  SearchEdit = NewObject<TEdit>(this);
  SearchEdit->SetStyleLookup(u"transparentedit");
  SearchEdit->SetBounds(10, 3, 217, 19);
  SearchEdit->SetParent(RoundRect1);
  SearchEdit->OnChangeTracking = [this](TObject* S) { SearchEditChange(S); };
  // The box and its edit keep their right margins as the tab widens.
  SearchRect->OnResize = [this](TObject*) {
    // With a width of 245 this gives a box of 235 and an edit of 217, the sizes set above. The
    // lower limits keep both widths positive when the splitter makes the tab very narrow.
    RoundRect1->SetWidth(std::max(20.0f, SearchRect->Width() - 10));
    SearchEdit->SetWidth(std::max(10.0f, RoundRect1->Width() - 18));
  };
}

// The order matters. The timers stop first because their handlers use the controller. The toolbar
// was built on the controller and goes before it. The controller goes while the panels still
// exist, since its own teardown makes them let go of the page pictures; the panels follow with the
// frame's components.
void THtPreviewFrameFMX::BeforeDestruction() {
  ScrollTimer->SetEnabled(false);
  SearchTimer->SetEnabled(false);
  FreeAndNil(Toolbar);
  FreeAndNil(Controller);
  FreeAndNil(PageSetupDialog1);
  FreeAndNil(PrintDialog1);
  FreeAndNil(SaveDialog);
  TFrame::BeforeDestruction();
}

// Builds one report into a paged print document and passes its ownership to the caller. The style
// sheets and the report must be parsed before the page bounds are asked for, and the bounds must
// be known before the pages are generated. On an exception the half-built document is freed here,
// and the document on screen is untouched.
THtDocument* THtPreviewFrameFMX::PagedDocument(const THtCanvasClass* ACanvasClass, const String& AReport,
                                               THtDocument* Source) {
  TOwned<THtDocument> d(NewObject<THtDocument>(ACanvasClass, false));
  if (Source) {
    // The new document resolves its links, images and parameters as the source does, relative to
    // the same current file. The handlers are copied, so the source may be freed afterwards, as
    // Prepare does with the replaced document.
    d->OnGetUrl = Source->OnGetUrl;
    d->OnGetImage = Source->OnGetImage;
    d->OnGetParam = Source->OnGetParam;
    d->Control = Source->Control;
    d->CurrentFile = Source->CurrentFile;
  } else {
    // Without a source, resources are fetched through the handler set on the preview panel.
    d->OnGetUrl = PreviewPanel->OnGetURL;
  }
  d->Styles->Parse(AdditionalStyle);
  d->Parse(AReport, heUTF16, 0);
  d->Styles->Parse(MarginStyle);
  d->GetPageBounds(Controller->Orientation, Controller->PageSize, 4.0f);
  // A width of 0 means no page size was found; the height is then passed as 0 too, so paging gets
  // both measures or neither.
  const bool sized = d->PageWidthMM != 0;
  d->GeneratePagesForPrint(sized ? d->PageWidthMM : 0, sized ? d->PageHeightMM : 0, Controller->ScaletoFit, 0);
  if (PageCountOf(d.get()) == 0) throw EHtPreviewError(u"The report has no pages to preview");
  return d.release();
}

void THtPreviewFrameFMX::Prepare(const String& AReport, THtDocument* ASourceDoc, const String& AAdditionalStyle) {
  Prepare(std::vector<String>{AReport}, ASourceDoc, AAdditionalStyle);
}

// Pages all reports, then swaps the result in. Everything that can fail in paging happens before
// SetPrintDoc, so an exception there leaves the old document in the controller. An empty list
// becomes one empty report, which keeps reports[0] valid.
void THtPreviewFrameFMX::Prepare(const std::vector<String>& AReports, THtDocument* ASourceDoc,
                                 const String& AAdditionalStyle) {
  // Copies first: the arguments may be this frame's own fields.
  const std::vector<String> reports = AReports.empty() ? std::vector<String>{String()} : AReports;
  const String style = AAdditionalStyle;
  Reports = reports;
  Report = reports[0];
  // Must be set before the first PagedDocument call, which reads the style from this field and not
  // from a parameter.
  AdditionalStyle = style;
  const THtCanvasClass* base = PreviewPanel->CanvasClass() ? PreviewPanel->CanvasClass() : DefaultCanvasClass;
  if (!base) throw EHtPreviewError(u"No drawing surface to page the report on");
  const THtCanvasClass* cc = base->PrintCanvasClass();
  // The shown print document stays until its replacement is complete: the
  // controller and the panels' page pictures keep reading it meanwhile.
  TOwned<THtDocument> first(PagedDocument(cc, reports[0], ASourceDoc));
  // Later reports take the first document as their source, so they inherit the same handlers.
  // Their pages are appended to its surface in list order, and each extra document is freed at the
  // end of its round.
  for (size_t i = 1; i < reports.size(); ++i) {
    TOwned<THtDocument> next(PagedDocument(cc, reports[i], first.get()));
    auto* to = ObjectAs<THtMetaCanvas>(first->Surface);
    auto* from = ObjectAs<THtMetaCanvas>(next->Surface);
    if (to && from) to->AddPages(from);
  }
  // SetPrintDoc leaves the old document to its caller. It is freed last, after GeneratePreview has
  // rebuilt the panels whose pictures still read from it. It may also be ASourceDoc, as in
  // PageSetupBtnClick, which is another reason to keep it through the paging.
  THtDocument* old = Controller->PrintDoc();
  Controller->SetPrintDoc(first.release());
  Controller->GeneratePreview();
  Controller->SetZoom(100);
  FreeObject(old);
  FLastSize = TSize{RoundEven(Width()), RoundEven(Height())};
}

// Estimates how many pages fit side by side at the present scale, allowing 30 pixels of spacing
// per page. The added 0.1 counts a page that nearly fits: with an area of 1640, scale 1 and pages
// 794 wide, 1640 / 824 is 1.99, plus 0.1 gives 2. The result stays within 1 to 10. The print
// document must exist; FormKeyDown checks that.
int THtPreviewFrameFMX::PagesAcross() {
  THtDocument* pd = Controller->PrintDoc();
  THtDocument* d = PreviewPanel->Doc();
  float s = d && d->Surface ? d->Surface->ScaleFactor() : 1.0f;
  if (!std::isfinite(s) || !(s > 0)) s = 1;
  const double denom = s * (pd->PageWidthPixels + 30.0);
  const double n = denom > 0 ? std::trunc(Controller->PreviewArea().Width / denom + 0.1) : 1;
  return std::isfinite(n) ? int(std::clamp(n, 1.0, 10.0)) : 1;
}

void THtPreviewFrameFMX::FormKeyDown(TObject* Sender, uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  (void)Sender;
  (void)Shift;
  // Closes the window only when the frame sits in a THackForm; under another owner Escape closes
  // nothing.
  auto closeOwner = [this] {
    if (auto* f = ObjectAs<THackForm>(Owner())) f->Close();
  };
  // While the search box has the focus only Escape acts here. The early return leaves Key and
  // KeyChar as they are, so typed digits and letters reach the edit instead of zooming or
  // printing.
  if (SearchEdit->IsFocused()) {
    if (Key == vkEscape) closeOwner();
    return;
  }
  const bool doc = Controller->PrintDoc() != nullptr;
  switch (Key) {
    case vkEscape: closeOwner(); break;
    case vkHome: if (doc) Controller->SetPage(0); break;
    case vkEnd: if (doc) Controller->SetPage(PageCountOf(Controller->PrintDoc()) - 1); break;
    case vkLeft:
    case vkUp: if (doc) Controller->SetPage(Controller->Page() - 1); break;
    case vkRight:
    case vkDown: if (doc) Controller->SetPage(Controller->Page() + 1); break;
    default:
      if (KeyChar >= u'1' && KeyChar <= u'9') {
        // A negative zoom asks for a number of pages across, so the key 3 calls SetZoom(-3).
        if (doc) Controller->SetZoom(-(KeyChar - u'0'));
      } else if (KeyChar == u'+' || KeyChar == u'-') {
        if (doc) {
          const int n = PagesAcross();
          // Minus shows one page more across and plus one less, but at least one: from 3 across,
          // minus gives -4 and plus gives -2; from 1, plus stays at -1.
          Controller->SetZoom(KeyChar == u'-' ? -(n + 1) : -std::max(1, n - 1));
        }
      } else if (KeyChar == u'f') {
        Controller->ShowSearch();
      } else if (KeyChar == u'p') {
        Controller->Print();
      } else if (KeyChar == u's') {
        Controller->SaveAs(u"PDF");
      }
      break;
  }
  // Handled: the focused control does not see the key or its character.
  Key = 0;
  KeyChar = 0;
}

// Turns the dialog's paper, in hundredths of a millimetre, into an orientation and a named size,
// then pages the report again. Sizes are compared as short by long side in whole millimetres, so
// 29700 x 21000 sets landscape and looks for 210 x 297. A square sheet counts as portrait.
void THtPreviewFrameFMX::PageSetupBtnClick(TObject* Sender) {
  (void)Sender;
  if (!PageSetupDialog1->Execute()) return;
  const int w = PageSetupDialog1->PaperWidth, h = PageSetupDialog1->PaperHeight;
  int shortSide, longSide;
  if (w > h) {
    Controller->Orientation = coLandscape;
    shortSide = RoundEven(h / 100.0);
    longSide = RoundEven(w / 100.0);
  } else {
    Controller->Orientation = coPortrait;
    shortSide = RoundEven(w / 100.0);
    longSide = RoundEven(h / 100.0);
  }
  // Zero, negative or huge measures skip the lookup. In that case, and when no entry matches,
  // PageSize keeps its former value while the new orientation still applies.
  if (w > 0 && h > 0 && w <= kMaxPaper && h <= kMaxPaper)
    for (const TPageSize& p : PageSizes)
      if (p.Width == shortSide && p.Height == longSide) {
        Controller->PageSize = p.Name;
        break;
      }
  // The current print document serves as the source: its handlers are copied into the new one
  // before Prepare frees it.
  Prepare(Report, Controller->PrintDoc(), AdditionalStyle);
}

void THtPreviewFrameFMX::PreviewPanelViewportPositionChange(TObject* Sender) {
  (void)Sender;
  // Movement within a second of ChangePage is taken as its own scrolling. Without this check the
  // label could be recomputed from a position passed on the way to the requested page.
  if (FStopWatch.ElapsedMilliseconds() - FPositionSetTime > 1000) ScrollTimer->SetEnabled(true);
}

// After a scroll, finds the sheet near the panel's top left corner and makes it current.
// MoveToSheet is used and not SetPage, so that the view stays where the user left it.
void THtPreviewFrameFMX::ScrollTimerTimer(TObject* Sender) {
  (void)Sender;
  ScrollTimer->SetEnabled(false);
  THtDocument* d = PreviewPanel->Doc();
  if (!d || !Controller->PrintDoc()) return;
  TElement* e = d->GetElementAt(100, 100, u"div", String());
  // The sheet itself, or the sheet holding what lies under the point.
  while (e && !(e->Tag() == u"div" && e->HasClass(u"page"))) e = ObjectAs<TElement>(e->Parent());
  if (!e) return;
  int sheet = 0;
  // A sheet without a numeric page attribute changes nothing, neither the current sheet nor the
  // label.
  if (!TryStrToInt(e->GetAttribute(u"page"), sheet)) return;
  const String id = e->GetAttribute(u"id");
  Controller->MoveToSheet(sheet);
  // The label is the id without its first four characters; a shorter id leaves the label alone.
  if (id.size() > 4) Controller->SetPageLabel(id.substr(4));
}

// Search hits and selected pages both dim the preview, so the dimming is switched to whichever
// belongs to the tab now in front.
void THtPreviewFrameFMX::TabControl1Change(TObject* Sender) {
  (void)Sender;
  if (TabControl1->ActiveTab() == ThumbnailsPage) {
    Controller->BlendPagesforSelection();
  } else if (TabControl1->ActiveTab() == SearchPage) {
    Controller->BlendPagesforSearch();
    SearchEdit->SetFocus();
  }
}

void THtPreviewFrameFMX::SearchEditChange(TObject* Sender) {
  (void)Sender;
  // Fewer than two characters clear the search at once, and a pending search is cancelled so that
  // it cannot bring old hits back.
  if (SearchEdit->Text().size() < 2) {
    SearchTimer->SetEnabled(false);
    Controller->SetSearchText(String());
    return;
  }
  // Switching the timer off and on restarts its 800 ms, so the search waits for a pause in typing:
  // keys at 0 and 500 ms give one search at about 1300 ms.
  SearchTimer->SetEnabled(false);
  SearchTimer->SetEnabled(true);
}

void THtPreviewFrameFMX::SearchTimerTimer(TObject* Sender) {
  (void)Sender;
  SearchTimer->SetEnabled(false);
  Controller->SetSearchText(SearchEdit->Text());
}

// Builds the floating bar anew, dropping any former one. The items are added in the order listed.
// The bar must be shown before it is placed, because PlaceToolbar needs its window's form.
void THtPreviewFrameFMX::CreateToolbar() {
  FreeAndNil(Toolbar);
  Toolbar = NewObject<THtEditContextPanel>(Controller, nullptr);
  Toolbar->SetShadow(false);
  Toolbar->SetOpacity(200);
  for (CHtEditContextItem c : {THtPreviewThumb::StaticClass(), THtPreviewFind::StaticClass(),
                               THtPreviewPrint::StaticClass(), THtPreviewPageSize::StaticClass(),
                               THtPreviewMerge::StaticClass(), THtPreviewPageFirst::StaticClass(),
                               THtPreviewItemPrevious::StaticClass(), THtPreviewPageNum::StaticClass(),
                               THtPreviewItemNext::StaticClass(), THtPreviewPageLast::StaticClass(),
                               THtPreviewBrowser::StaticClass(), THtPreviewSave::StaticClass(),
                               THtPreviewColumnMode::StaticClass(), THtPreviewZoom::StaticClass()})
    Toolbar->Add(c);
  Toolbar->Show(0, 0, ObjectAs<TControl>(Owner()));
  // The total is that of the print document at this moment, which is why ShowPreview runs Prepare
  // before the form, and with it this bar, is shown.
  if (TElement* e = ElementById(Toolbar->Document(), u"pagecount"))
    e->SetInnerText(IntToStr(PageCountOf(Controller->PrintDoc())));
  PlaceToolbar();
  if (THtFloatWindow* w = Toolbar->Window())
    if (TCustomForm* f = w->Form()) f->OnCloseQuery = [this](TObject* S, bool& C) { ToolbarCloseQuery(S, C); };
}

// Centres the bar near the frame's lower edge with a gap of a thirtieth of its height. In a frame
// of 1200 x 900, a bar of 400 x 50 goes to 400, 820 before the conversion to screen coordinates.
// Without a bar or its window the call does nothing.
void THtPreviewFrameFMX::PlaceToolbar() {
  if (!Toolbar || !Toolbar->Window() || !Toolbar->Window()->Form()) return;
  TCustomForm* bar = Toolbar->Window()->Form();
  const double w = bar->Width(), h = bar->Height(), W = Width(), H = Height();
  const TPointD p = LocalToScreen(TPointD{W / 2 - w / 2, H - h - H / 30});
  bar->SetFormBounds(RoundEven(p.X), RoundEven(p.Y), bar->Width(), bar->Height());
}

void THtPreviewFrameFMX::ToolbarCloseQuery(TObject* Sender, bool& CanClose) {
  (void)Sender;
  // A request to close the bar is refused, since the frame keeps using it through Toolbar; it goes
  // when the frame frees it.
  CanClose = false;
}

// --- THackForm ---

THackForm* THackForm::CreateNew(TComponent* AOwner, int AWidth, int AHeight, const String& ACaption) {
  TOwned<THackForm> f(NewObject<THackForm>(AOwner));
  f->SetCaption(ACaption);
  f->SetSize(float(AWidth), float(AHeight));
  f->FillKind = fkNone;
  // The form owns the frame, so if a later step throws, freeing the form takes the frame along.
  // This ownership is also what lets the frame's Escape key find the form to close.
  f->PF = NewObject<THtPreviewFrameFMX>(f.get());
  f->PF->SetParent(f.get());
  f->PF->SetAlign(alClient);
  f->SetFocused(f->PF->PreviewPanel);
  f->FormPosition = poScreenCenter;
  THtPreviewFrameFMX* pf = f->PF;
  // Keys that arrive at the form are passed to the same handler the frame uses. The captured
  // pointer stays valid because the frame belongs to this form.
  f->OnKeyDown = [pf](TObject* S, uint16_t& K, char16_t& C, TShiftState Sh) { pf->FormKeyDown(S, K, C, Sh); };
  return f.release();
}

void THackForm::DoShow() {
  TCustomForm::DoShow();
  // The bar is made on the first showing, and a later one keeps it.
  if (PF && !PF->Toolbar) PF->CreateToolbar();
}

void THackForm::SetBoundsF(double ALeft, double ATop, float AWidth, float AHeight) {
  TCustomForm::SetBoundsF(ALeft, ATop, AWidth, AHeight);
  // The bar is a window of its own and does not move with the form, so it is placed again after
  // each change of bounds. The check covers sizing before CreateNew has made the frame.
  if (PF) PF->PlaceToolbar();
}

// --- ShowPreview ---

namespace previewwindow {

// Previews a live document by way of its HTML. Its encoding is set to heDefault while the text is
// taken and paged, and put back on both the normal and the failing path. The print document copies
// handlers and the control pointer from ADocument, so ADocument should stay alive until the window
// closes.
void ShowPreview(THtDocument* ADocument, const String& AAdditionalStyle, const String& ACaption, int AWidth,
                 int AHeight) {
  if (!ADocument) throw EHtPreviewError(u"No document to preview");
  TOwned<THackForm> form(THackForm::CreateNew(nullptr, AWidth, AHeight, ACaption));
  const THtmlEncoding saved = ADocument->Encoding;
  ADocument->Encoding = heDefault;
  try {
    const String html = ADocument->GetOuterHTML();
    form->PF->Prepare(html, ADocument, AAdditionalStyle);
  } catch (...) {
    ADocument->Encoding = saved;
    form.reset();
    throw;
  }
  ADocument->Encoding = saved;
  // Returns when the window closes; the form, its frame and the print document are then freed as
  // the owner leaves scope.
  form->ShowModal();
}

void ShowPreview(const String& AReport, const String& AAdditionalStyle, const String& ACaption, int AWidth,
                 int AHeight) {
  TOwned<THackForm> form(THackForm::CreateNew(nullptr, AWidth, AHeight, ACaption));
  // With no source document, linked resources come through the preview panel's own handler.
  form->PF->Prepare(AReport, nullptr, AAdditionalStyle);
  form->ShowModal();
}

}  // namespace previewwindow

}  // namespace ht
