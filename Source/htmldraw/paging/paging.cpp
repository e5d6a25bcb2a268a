// Paged layout: the document cuts itself into pages on a paged surface. The
// page geometry comes from the caller, the "@page" rule or the governing
// page section; each page lays out what is left of the root, paints it with
// its footnotes and running headers and footers onto a new recorded page.
// Recorded pages are then searched, printed or exported as PDF.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htcanvas/matrix.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/metarecords.h"
#include "htcanvas/pages.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/measure.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/paging/pagesection.h"
#include "htmldraw/table/tableelements.h"
#include "htmlpars/nodelist.h"

namespace ht {

using boxrules::RoundInt;

namespace {

const char16_t kNoDefaultCanvas[] = u"FMX default canvas class is null: add fmx.htcanvasfmx to uses list";
constexpr int kDefaultPageMargin = 15;
// Page lengths beyond this (in millimetres, about 10 m) are taken as this:
// hostile sizes must not overflow the pixel arithmetic of the surface.
constexpr float kMaxPageMM = 10000;
// At most this many steps of x 0.95 while fitting into one page
// (0.95^14 is the last zoom above 0.5).
constexpr float kFitStep = 0.95f;
constexpr float kMinFitZoom = 0.5f;

// A temporary element tagged "@page", styled with the document's sheet so
// that it receives the page rules; removed and freed when the scope ends,
// also when styling it raises.
class TPageRuleScope {
 public:
  explicit TPageRuleScope(THtDocument* ADoc) : FDoc(ADoc) {
    FElement = ADoc->CreateElement(u"@page");
    ADoc->AppendChild(FElement);
    try {
      FElement->CalcStyle(ADoc->Styles);
    } catch (...) {
      Remove();
      throw;
    }
  }
  ~TPageRuleScope() { Remove(); }
  TPageRuleScope(const TPageRuleScope&) = delete;
  TPageRuleScope& operator=(const TPageRuleScope&) = delete;
  TBaseElementStyle* Style() const { return FElement->FStyle; }

 private:
  void Remove() {
    if (FElement && FElement->Parent() == FDoc) FDoc->DeleteChild(FElement);
    FElement = nullptr;
  }

  THtDocument* FDoc;
  TElement* FElement = nullptr;
};

std::vector<String> SplitBlanks(const String& S) {
  std::vector<String> r;
  size_t i = 0;
  while (i < S.size()) {
    while (i < S.size() && S[i] <= u' ') ++i;
    size_t j = i;
    while (j < S.size() && S[j] > u' ') ++j;
    if (j > i) r.push_back(S.substr(i, j - i));
    i = j;
  }
  return r;
}

// A CSS length in whole pixels; False for text that is no finite length.
bool LengthPixels(const String& Token, int& Pixels) {
  TMeasure m;
  m.Init(nullptr);
  m.Parse(Token);
  if (m.Auto() || m.Flags.Contains(mfInherit)) return false;
  const float px = m.ToPixels();
  if (!std::isfinite(px)) return false;
  Pixels = RoundInt(px);
  return true;
}

float ClampPageMM(float V) { return std::isfinite(V) ? std::min(V, kMaxPageMM) : 0; }

// Sets every element of the subtree's efCompletelyDrawn.
void SetCompletelyDrawn(TElement* E, bool Value) { E->SetFlag(efCompletelyDrawn, Value, false, true); }

// Where the next page would start: the first run not printed of every flow,
// the rows tables have drawn and the page breaks taken. A page after which
// all of it is unchanged made no progress, and neither would the next.
std::vector<uintptr_t> PagingPosition(THtDocument* D) {
  std::vector<uintptr_t> r;
  for (THtNode* n = D; n; n = n->NextNode()) {
    auto* e = ObjectAs<TElement>(n);
    if (!e) continue;
    if (e->SelfFlow) r.push_back(reinterpret_cast<uintptr_t>(e->SelfFlow->FirstNonPrintedBlock));
    if (auto* t = ObjectAs<TTableElement>(e)) {
      r.push_back(static_cast<uintptr_t>(static_cast<uint32_t>(t->PageDrawnRow)));
      r.push_back(static_cast<uintptr_t>(static_cast<uint32_t>(t->PageDrawnHeaderRow)));
    }
    // A box carried over by its declared height prints more of it on each page.
    r.push_back(static_cast<uintptr_t>(std::llround(std::min(e->PageHeightUsed(), 1e9f) * 64)));
    const TElementFlags& f = e->Flags;
    r.push_back((f.Contains(efPBBeforeProcessed) ? 1u : 0u) | (f.Contains(efPBAfterProcessed) ? 2u : 0u) |
                (f.Contains(efPBInsideProcessed) ? 4u : 0u));
  }
  r.push_back(reinterpret_cast<uintptr_t>(D->PageFlow ? D->PageFlow->FirstNonPrintedBlock : nullptr));
  return r;
}

// A footnote or running element laid out alone at the origin.
void LayoutAtOrigin(TElement* E) {
  SetCompletelyDrawn(E, false);
  E->OuterRect = TRectF{0, 0, E->OuterRect.Width(), E->OuterRect.Height()};
  E->CalcBlockBoxes(nullptr);
  E->BeforeCalcLayout();
  E->CalcLayout();
  E->PlacePositioned();
}

}  // namespace

// --- page geometry ----------------------------------------------------------------------

float THtDocument::CalcPageBottom() {
  if (Paged)
    return PageHeightPixels - FDocOffsetY - PageMargins.Bottom - PageMargins.Top - (OuterRect.Bottom - InnerRect().Bottom);
  return InnerRect().Bottom - FDocOffsetY;
}

float THtDocument::LastPageHeight() {
  TFlow* f = BodyElement ? BodyElement->SelfFlow : nullptr;
  if (f && f->Line >= 0 && !f->Lines.empty()) {
    const THtLineInfo& l = f->Lines[std::min(static_cast<size_t>(f->Line), f->Lines.size() - 1)];
    if (l.FirstBox || f->Line > 0) return l.Y + l.Height + PageMargins.Top;
  }
  return PageMargins.Top;
}

TCSSOrientation THtDocument::Orientation() {
  if (!OrientationEvaluated) {
    OrientationEvaluated = true;
    TPageRuleScope rule(this);
    (void)rule;
  }
  return FOrientation;
}

// Reads a page-size text: a size name or two lengths, then the orientation,
// then "fit". Returns the tokens after the size and orientation. Unknown or
// invalid size tokens leave the size unchanged.
static std::vector<String> ReadPageSize(THtDocument* D, const String& S, bool WholePixelsBack, float Scale) {
  std::vector<String> t = SplitBlanks(S);
  size_t i = 0;
  bool sized = false;
  if (i < t.size()) {
    if (const TPageSize* ps = FindPageSize(t[i])) {
      D->PageWidthMM = static_cast<float>(ps->Width);
      D->PageHeightMM = static_cast<float>(ps->Height);
      ++i;
      sized = true;
    } else {
      int px = 0;
      const int dpi = D->Surface && D->Surface->DPI() > 0 ? D->Surface->DPI() : 96;
      auto toMM = [&](int P) {
        const float mm = WholePixelsBack ? P * 25.4f * Scale / dpi : std::round(P * 25.4f / dpi);
        return ClampPageMM(mm);
      };
      if (LengthPixels(t[i], px)) {
        D->PageWidthMM = toMM(px);
        ++i;
        sized = true;
        if (i < t.size() && LengthPixels(t[i], px)) {
          D->PageHeightMM = toMM(px);
          ++i;
        }
      }
    }
  }
  // The orientation token: the one after the size, or the first one itself.
  const size_t o = sized ? i : 0;
  D->SetOrientation(o < t.size() && SameText(t[o], u"landscape") ? coLandscape : coPortrait);
  if (o < t.size() && (SameText(t[o], u"landscape") || SameText(t[o], u"portrait"))) i = o + 1;
  return std::vector<String>(t.begin() + static_cast<std::ptrdiff_t>(std::min(i, t.size())), t.end());
}

void THtDocument::ApplyPageSize(const String& S) { ReadPageSize(this, S, false, 1.0f); }

namespace {

// The running elements shown on a page without sections: scanned from the
// last, those that admit the page; one footer, and one heading where any
// element not named "footer" counts as the heading.
std::vector<TElement*> TakeRunningElements(THtDocument* D) {
  std::vector<TElement*> r;
  if (!D->RunningElements) return r;
  bool footer = false, heading = false;
  for (int i = D->RunningElements->Count() - 1; i >= 0; --i) {
    auto* e = static_cast<TElement*>(D->RunningElements->Get(i));
    if (!e->FStyle || !e->MatchesPage(0)) continue;
    const String name = e->FStyle->RunningBlock();
    if (name == u"footer") {
      if (footer) continue;
      footer = true;
    } else {
      if (name == u"heading" && heading) continue;
      heading = true;
    }
    r.push_back(e);
  }
  return r;
}

// The height a running element takes when laid out alone.
float RunningHeight(TElement* E) { return std::max(E->ContentHeight + E->OuterDeltaY(), E->CalcHeight()); }

}  // namespace

// Lays a header, footer or footnote out alone in the document's scratch
// flow (the container's own flow holds the page's content and must not be
// reset in the middle of paging).
static void LayoutRunningAlone(THtDocument* D, TElement* E, bool BuildBoxes) {
  if (!D->RunningFlow) D->RunningFlow = NewObject<TFlow>(D);
  D->RunningFlow->Reset();
  if (BuildBoxes) {
    E->SizeFlags = TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
    E->CalcBoxes(D->RunningFlow);
    E->CalcPosition(nullptr);
  }
  E->BeforeCalcLayout();
  E->CalcLayout();
}

void THtDocument::GetPageBounds(TCSSOrientation CustomOrientation, const String& CustomPageSize, float DefaultMarginMM) {
  (void)DefaultMarginMM;
  if (Media != cmPrint) {
    Media = cmPrint;
    Paged = true;
    RecalcStyles();
  }
  TPageRuleScope rule(this);
  TBaseElementStyle* ps = rule.Style();
  const String declared = ps ? Trim(ps->PageSize()) : String();
  const bool hasSize = ps && ps->PropertySet.Contains(cspSize);
  if (hasSize || !CustomPageSize.empty()) {
    const String s = !CustomPageSize.empty() ? CustomPageSize : declared;
    const std::vector<String> rest = ReadPageSize(this, s, true, SurfaceScale());
    // A landscape page rule turns the page.
    if (FOrientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
    if (!CustomPageSize.empty() && CustomOrientation == coDefault && ps && ps->RunningBlock().find(u"landscape") != String::npos)
      FOrientation = coLandscape;
    if (rest.size() == 1 && SameText(rest[0], u"fit")) FitInOnePage = true;
  }
  if (CustomOrientation != coDefault) {
    FOrientation = CustomOrientation;
    if (CustomOrientation == coLandscape && PageWidthMM < PageHeightMM) std::swap(PageWidthMM, PageHeightMM);
  }
  if (RunningElements && RunningElements->Count() > 0) {
    const int dpi = FDPI > 0 ? FDPI : 96;
    PageWidthPixels = (PageWidthMM > 0 ? PageWidthMM : 210) * dpi / (SurfaceScale() * 25.4f);
    for (TElement* e : TakeRunningElements(this)) {
      LayoutRunningAlone(this, e, true);
      const float h = static_cast<float>(RoundInt(RunningHeight(e)));
      float& margin = e->FStyle->RunningBlock() == u"heading" ? PageMargins.Top : PageMargins.Bottom;
      margin = std::max(margin, h);
    }
  }
}

void THtDocument::ApplyPageMargins() {
  {
    TPageRuleScope rule(this);
    PageMargins = TRectF{kDefaultPageMargin, kDefaultPageMargin, kDefaultPageMargin, kDefaultPageMargin};
    if (TBaseElementStyle* ps = rule.Style()) {
      const bool all = ps->PropertySet.Contains(cspMargin);
      auto side = [&](TCSSProperty P, TMeasure (TBaseElementStyle::*Get)(), float& Out) {
        if (!all && !ps->PropertySet.Contains(P)) return;
        const float v = (ps->*Get)().ToPixels();
        if (std::isfinite(v)) Out = static_cast<float>(RoundInt(std::clamp(v, 0.0f, 1e6f)));
      };
      side(cspMarginTop, &TBaseElementStyle::MarginTop, PageMargins.Top);
      side(cspMarginRight, &TBaseElementStyle::MarginRight, PageMargins.Right);
      side(cspMarginBottom, &TBaseElementStyle::MarginBottom, PageMargins.Bottom);
      side(cspMarginLeft, &TBaseElementStyle::MarginLeft, PageMargins.Left);
    }
  }
  if (CurrentSection) {
    // Four lengths top, right, bottom, left; anything else keeps the margins.
    const std::vector<String> t = SplitBlanks(CurrentSection->GetAttribute(u"margins"));
    int px[4];
    if (t.size() == 4 && LengthPixels(t[0], px[0]) && LengthPixels(t[1], px[1]) && LengthPixels(t[2], px[2]) &&
        LengthPixels(t[3], px[3]))
      PageMargins = TRectF{static_cast<float>(std::max(0, px[3])), static_cast<float>(std::max(0, px[0])),
                           static_cast<float>(std::max(0, px[1])), static_cast<float>(std::max(0, px[2]))};
  }
  if (!RunningElements || RunningElements->Count() == 0) return;
  const int dpi = FDPI > 0 ? FDPI : 96;
  PageWidthPixels = (PageWidthMM > 0 ? PageWidthMM : 210) * dpi / (SurfaceScale() * 25.4f);
  std::vector<TElement*> headers, footers;
  for (TElement* e : TakeRunningElements(this))
    (e->FStyle->RunningBlock() == u"heading" ? headers : footers).push_back(e);
  float top = 0, bottom = 0;
  for (TElement* e : headers) {
    LayoutRunningAlone(this, e, false);
    top = std::max(top, RunningHeight(e));
  }
  for (TElement* e : footers) {
    LayoutRunningAlone(this, e, false);
    bottom = std::max(bottom, RunningHeight(e));
  }
  PageMargins.Top = std::max(PageMargins.Top, static_cast<float>(RoundInt(top)));
  PageMargins.Bottom = std::max(PageMargins.Bottom, static_cast<float>(RoundInt(bottom)));
}

// --- the page loop ----------------------------------------------------------------------

void THtDocument::BeginPaging(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int ATopOffset) {
  (void)ATopOffset;
  Media = cmPrint;
  FitInOnePage = AFitInOnePage;
  Page = -1;
  ForcedPage = SavedForcedPage = 0;
  PageWidthMM = ClampPageMM(APageWidthMM);
  PageHeightMM = ClampPageMM(APageHeightMM);
  FitZoom = 1.0f;
  Styles->Parse(u".footnote:before {display: inline}");
  Styles->TestMediaSets(cmPrint, ClientWidth, DeviceWidth);

  CurrentSection = nullptr;
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (SameText(n->Tag(), u"doc-section")) {
      CurrentSection = ObjectAs<TElement>(n);
      // Paging starts with this section: its pages begin with the first.
      if (auto* section = ObjectAs<TPageBreakElement>(n)) section->FirstPage = 0;
      break;
    }
  GetPageBounds(coDefault, CurrentSection ? CurrentSection->GetAttribute(u"size") : String());

  // The caller's size counts only as a whole: a width or height that is
  // not above 0 leaves the page rule's size, as no size does.
  if (ClampPageMM(APageWidthMM) > 0 && ClampPageMM(APageHeightMM) > 0) {
    PageWidthMM = ClampPageMM(APageWidthMM);
    PageHeightMM = ClampPageMM(APageHeightMM);
    if (FOrientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
  }
  // A page without a usable width or height is A4.
  if (!(PageWidthMM > 0) || !(PageHeightMM > 0)) {
    PageWidthMM = FOrientation == coLandscape ? 297.0f : 210.0f;
    PageHeightMM = FOrientation == coLandscape ? 210.0f : 297.0f;
  }
  const float scale = SurfaceScale();
  const int sdpi = Surface->DPI() > 0 ? Surface->DPI() : 96;
  PageWidthPixels = static_cast<float>(RoundInt(PageWidthMM * sdpi / (scale * 25.4f)));
  PageHeightPixels = static_cast<float>(RoundInt(PageHeightMM * sdpi / (scale * 25.4f)));
  Paged = true;
  ApplyPageMargins();
  ClientWidth = RoundInt(PageWidthPixels - PageMargins.Right - PageMargins.Left);
  ClientHeight = RoundInt(PageHeightPixels - PageMargins.Top - PageMargins.Bottom);
  RecalcStyles();

  const int dpi = FDPI > 0 ? FDPI : 96;
  // The first layout already pages: it ends at the first page's bottom.
  PageBottom = static_cast<float>(ClientHeight);
  auto layout = [&] { CalcSize(TRect{0, 0, RoundInt(dpi * ClientWidth / 96.0f), RoundInt(dpi * ClientHeight / 96.0f)}); };
  layout();
  Surface->BeginPaging(PageWidthMM, PageHeightMM, dpi);
  PageWidthPixels = Surface->PageWidthPixels() / scale;
  PageHeightPixels = Surface->PageHeightPixels() / scale;

  if (FitInOnePage) {
    // Measured as one long page: the whole document must fit.
    const float pw = PageWidthPixels, ph = PageHeightPixels;
    auto measure = [&] {
      Paged = false;
      struct TRestore {
        THtDocument* D;
        float W, H;
        ~TRestore() {
          D->Paged = true;
          D->PageWidthPixels = W;
          D->PageHeightPixels = H;
        }
      } restore{this, pw, ph};
      layout();
    };
    measure();
    while (FitZoom > kMinFitZoom && OuterRect.Bottom * 25.4f / sdpi > PageHeightMM) {
      FitZoom *= kFitStep;
      RecalcStyles();
      measure();
    }
  }

  PageOrientation = coDefault;
  FViewportRect.Top = MarginTop;
  FViewportRect.Bottom = FViewportRect.Top + ClientHeight;
  CalcStyle(Styles);
  if (PageFlow)
    PageFlow->Reset();
  else
    PageFlow = NewObject<TFlow>(this);
  InnerWidth = PageWidthPixels - OuterDeltaX() - InnerDeltaX() - PageMargins.Right - PageMargins.Left;
  InnerHeight = PageHeightPixels - OuterDeltaY() - InnerDeltaY() - PageMargins.Top - PageMargins.Bottom;
  CalcBoxes(PageFlow);
  BeforeCalcLayout();
}

bool THtDocument::NextPage(int TopOffset) {
  SavedForcedPage = ForcedPage;
  ++Page;
  const std::vector<uintptr_t> start = PagingPosition(this);
  const float scale = SurfaceScale();
  // Asked before the surface starts the page: a refused page leaves no
  // blank page behind.
  if (OnNewPage && !OnNewPage(this, Page)) return false;
  if (Page > 0) {
    Surface->SetPageWidthMM(PageWidthMM);
    Surface->SetPageHeightMM(PageHeightMM);
    Surface->NewPage(PageOrientation);
    PageWidthPixels = Surface->PageWidthPixels() / scale;
    PageHeightPixels = Surface->PageHeightPixels() / scale;
    PageWidthMM = Surface->PageWidthMM();
    PageHeightMM = Surface->PageHeightMM();
    ClientWidth = RoundInt(PageWidthPixels - PageMargins.Right - PageMargins.Left);
    ClientHeight = RoundInt(PageHeightPixels);
  }
  ApplyPageMargins();
  PageMargins.Bottom += static_cast<float>(TopOffset);
  // The notes of this page are collected by its layout (the first layout of
  // BeginPaging met notes too, and none of them is on a page yet).
  if (FootNotes) FootNotes->Clear();
  SetCompletelyDrawn(this, true);
  PageOverflow = false;
  PageHasContent = false;

  const float w = PageWidthPixels - PageMargins.Right - PageMargins.Left;
  const float h = PageHeightPixels - PageMargins.Top - PageMargins.Bottom;
  InnerWidth = w - OuterDeltaX() - InnerDeltaX();
  InnerHeight = h - OuterDeltaY() - InnerDeltaY();
  OuterRect = TRectF{0, 0, w, h};
  CalcRects();
  Container = this;
  FDocOffsetY = 0;
  PageBottom = CalcPageBottom();
  {
    TLockGuard lock(*StyleLock);
    CalcLayout();
    PlacePositioned();
  }
  // Content the layout left for later pages (a table's rows, a block cut
  // at the page) is overflow whichever pass noticed it.
  if (!Flags.Contains(efCompletelyDrawn)) PageOverflow = true;
  Changed = false;
  NeedRecalc = false;

  const int pw = RoundInt(PageWidthPixels), ph = RoundInt(PageHeightPixels);
  const TRect viewport{static_cast<int>(PageMargins.Left), static_cast<int>(PageMargins.Top),
                       pw - static_cast<int>(PageMargins.Right), ph - static_cast<int>(PageMargins.Bottom)};
  const TRect clip{0, 0, RoundInt(PageWidthPixels * scale), RoundInt(PageHeightPixels * scale)};
  Draw(nullptr, viewport, clip, 0, 0, 0);

  if (Flags.Contains(efCompletelyDrawn)) return false;
  if (!PageOverflow) return false;
  ForcedPage = SavedForcedPage;
  if (RoundInt(PageHeightPixels) - PageMargins.Bottom < 0) return false;
  // A page that printed nothing new would be followed by the same page
  // for ever: paging ends, keeping the pages made.
  return PagingPosition(this) != start;
}

void THtDocument::EndPaging() { Surface->EndPaging(); }

void THtDocument::GeneratePagesForPrint(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int ATopOffset) {
  BeginPaging(APageWidthMM, APageHeightMM, AFitInOnePage, ATopOffset);
  while (NextPage(0)) {
  }
  EndPaging();
}

// --- footnotes and running elements -------------------------------------------------------

void THtDocument::AddFootNote(TElement* E) {
  if (!E) return;
  if (!FootNotes) FootNotes = new TList();
  if (FootNotes->IndexOf(E) >= 0) return;
  FootNotes->Add(E);
  // Line breaking meets the note before anything laid it out.
  LayoutAtOrigin(E);
  const float h = static_cast<float>(RoundInt(E->CalcHeight()));
  PageMargins.Bottom += h;
  // The page's content area ends above the notes from now on.
  if (Paged) PageBottom -= h;
}

void THtDocument::AddRunningElement(TElement* E) {
  if (!E || (E->FStyle && StyleFloat(E->FStyle) == fFootNote)) return;
  if (!RunningElements) RunningElements = new TList();
  if (RunningElements->IndexOf(E) < 0) RunningElements->Add(E);
}

void THtDocument::DrawFootNotes() {
  if (!FootNotes || FootNotes->Count() == 0) return;
  std::vector<TElement*> notes;
  for (int i = 0; i < FootNotes->Count(); ++i) notes.push_back(static_cast<TElement*>(FootNotes->Get(i)));
  std::vector<float> heights;
  for (TElement* e : notes) {
    LayoutAtOrigin(e);
    heights.push_back(static_cast<float>(RoundInt(e->CalcHeight())));
    FooterOffset += heights.back();
  }
  if (!RootFlow) RootFlow = NewObject<TFlow>(this);
  float y = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    TElement* e = notes[i];
    e->OffsetRects(PageMargins.Left - e->OuterRect.Left, y - e->OuterRect.Top);
    y += heights[i];
    e->Draw(RootFlow, THtDrawInfo{});
  }
  FootNotes->Clear();
}

void THtDocument::DrawRunningElement(TElement* E) {
  if (!E) return;
  E->CalcStyle(Styles);
  SetCompletelyDrawn(E, false);
  LayoutAtOrigin(E);
  Changed = false;
  NeedRecalc = false;
  if (!RootFlow) RootFlow = NewObject<TFlow>(this);
  E->Draw(RootFlow, THtDrawInfo{});
  SetCompletelyDrawn(E, true);
}

void THtDocument::DrawRunningElements() {
  if (!RunningElements || RunningElements->Count() == 0) return;
  const bool overflow = PageOverflow, styling = StyleInProgress;
  StyleInProgress = true;
  struct TRestore {
    THtDocument* D;
    bool Overflow, Styling;
    ~TRestore() {
      D->PageOverflow = Overflow;
      D->StyleInProgress = Styling;
    }
  } restore{this, overflow, styling};
  if (auto* section = ObjectAs<TPageBreakElement>(CurrentSection)) {
    DrawRunningElement(section->Header());
    DrawRunningElement(section->Footer());
    return;
  }
  for (TElement* e : TakeRunningElements(this)) DrawRunningElement(e);
}

// --- page rules of elements ------------------------------------------------------------

bool TElement::OnCurrentPage() const {
  return !(Document && Document->Paged && StartPage >= 0 && StartPage < Document->Page);
}

bool TElement::MatchesPage(int APage) const {
  const int v = FStyle ? FStyle->Page() : 0;
  const THtDocument* d = Document;
  if (v == 0) return true;
  if (!d) return false;
  switch (v) {
    case 1: return APage == d->Page;
    case -9991: return d->Flags.Contains(efCompletelyDrawn);
    case -9994: return !d->Flags.Contains(efCompletelyDrawn);
    case -9992: return (d->Page - APage + 1) % 2 != 0;
    case -9993: return (d->Page % 2 == 0) != (APage % 2 == 0);
    default: break;
  }
  if (v == d->ForcedPage + 1) return true;
  if (v >= 0) return false;
  return d->ForcedPage + 1 >= -v;
}

void TElement::ApplyOrientationAttribute() {
  if (!Document) return;
  const String o = GetAttribute(u"orientation");
  if (SameText(o, u"portrait"))
    Document->PageOrientation = coPortrait;
  else if (SameText(o, u"landscape"))
    Document->PageOrientation = coLandscape;
}

// --- boxes taller than the page ---------------------------------------------------------

namespace {

// A declared height goes on over at most this many pages; what a hostile
// height asks beyond them is cut off.
constexpr float kMaxCarriedPages = 100;

// An in-flow block on paper whose declared height, not its content, may go
// on over the next pages. The root and body keep theirs: a page-high body
// with a margin would only add a blank page.
bool CarriesDeclaredHeight(TElement* E) {
  THtDocument* d = E->Document;
  if (!d || !d->Paged || !E->FStyle || E->IsReplacedElement() || E == d->Body() || SameText(E->Tag(), u"html"))
    return false;
  const TDisplayStyle display = boxrules::DisplayOf(E);
  if (display != dsBlock && display != dsListItem && display != dsFlex) return false;
  const TElementPosition p = boxrules::PositionOf(E);
  return (p == epStatic || p == epRelative) && StyleFloat(E->FStyle) == fNone &&
         E->SizeFlags.Contains(sfDefiniteHeight) && !E->InFixedBox();
}

}  // namespace

void TElement::TakePrintedHeight() {
  const float used = PageHeightUsed();
  if (used <= 0 || !CarriesDeclaredHeight(this)) return;
  InnerHeight = std::max(0.0f, InnerHeight - used);
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  if (LineBlocks->Count() > 0) LineBlocks->GetBlock(0)->LogicalHeight = InnerHeight;
}

void TElement::CutHeightAtPageBottom() {
  if (FElementExtras) {
    FElementExtras->PageHeightCut = 0;
    FElementExtras->PageCutOn = -1;
  }
  if (!CarriesDeclaredHeight(this)) return;
  THtDocument* d = Document;
  const float top = SurfaceTop();
  const float room = d->PageBottom - (top + InnerRect().Top);
  if (room <= 0 || top + BorderRect().Bottom <= d->PageBottom + 0.5f ||
      PageHeightUsed() >= kMaxCarriedPages * d->PageHeightPixels)
    return;
  TElementExtras& x = EditElementExtras();
  x.PageHeightCut = std::min(room, InnerHeight);
  x.PageCutOn = d->Page;
  SetFlag(efCompletelyDrawn, false, true, false);
  d->PageOverflow = true;
}

void TElement::CountPrintedHeight() {
  if (PageCutOn() < 0 || !Document || PageCutOn() != Document->Page) return;
  // Painted once or more, the page's part counts once; the mark stays for
  // the painter of the container, which keeps the box for the next page.
  FElementExtras->PageHeightUsed += FElementExtras->PageHeightCut;
  FElementExtras->PageHeightCut = 0;
}

void TElement::CountPrintedPart() {
  THtDocument* d = Document;
  if (!d || !SelfFlow || Flags.Contains(efCompletelyDrawn) || PrintedAboveOn == d->Page) return;
  PrintedAboveOn = d->Page;
  PrintedAbove += std::max(0.0f, d->PageBottom - (SurfaceTop() + InnerRect().Top));
}

void TElement::KeepOnPage() {
  THtDocument* d = Document;
  if (!d || !d->Paged || boxrules::PositionOf(this) != epAbsolute) return;
  const float pageTop = std::round(d->MarginTop + d->PaddingTop);
  const float top = SurfaceTop() + OuterRect.Top, bottom = top + OuterRect.Height();
  float dy = 0;
  if (bottom > d->PageBottom) dy = d->PageBottom - bottom;
  if (top + dy < pageTop) dy = pageTop - top;
  if (dy != 0) OffsetRects(0, dy);
}

// --- output -----------------------------------------------------------------------------

THtMetaTextRec* THtDocument::GetMetaTextRecAt(int APage, float X, float Y) {
  auto* meta = ObjectAs<THtMetaCanvas>(Surface);
  if (!meta || APage < 0 || APage >= meta->PageCount()) return nullptr;
  auto* page = ObjectAs<THtPageMeta>(meta->Page(APage));
  if (!page || !page->Meta) return nullptr;
  THtMetaTextRec* found = nullptr;
  page->Meta->ForEachPlacedText([&](THtMetaTextRec* t, const TRectF& R) {
    if (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom) found = t;
    return !found;
  });
  return found;
}

void THtDocument::Print(TObject* PrintDialog) {
  if (!Paged) GeneratePagesForPrint(0, 0, false, 0);
  Surface->Print(PrintDialog, String());
}

namespace {

// The PDF of AHTML (with AStyles when not empty), paged on the default
// canvas class; raises when there is no such class or no PDF exporter.
THtBytes MakePDF(const String& AHTML, const String& AStyles) {
  if (!DefaultCanvasClass) throw Exception(kNoDefaultCanvas);
  // Pages are recorded: a screen class pages on its recording surface.
  TOwned<THtDocument> doc(NewObject<THtDocument>(DefaultCanvasClass->PrintCanvasClass(), false));
  if (!AStyles.empty()) doc->Styles->Parse(AStyles);
  doc->Parse(AHTML, heUTF16, 0);
  doc->GeneratePagesForPrint(0, 0, false, 0);
  TMemoryStream stream;
  doc->Surface->SavetoPDFStream(&stream);
  THtBytes r = stream.Bytes();
  r.resize(static_cast<size_t>(stream.Size()));
  return r;
}

}  // namespace

THtBytes THtDocument::HTMLtoPDF(const String& AHTML, const String& AStyles) { return MakePDF(AHTML, AStyles); }

void THtDocument::HTMLtoPDFFile(const String& AHTML, const String& FileName) {
  // Made in memory first: a failure leaves an existing file as it was.
  const THtBytes pdf = MakePDF(AHTML, String());
  ReplaceFileAtomically(FileName, std::string_view(reinterpret_cast<const char*>(pdf.data()), pdf.size()), {});
}

}  // namespace ht
