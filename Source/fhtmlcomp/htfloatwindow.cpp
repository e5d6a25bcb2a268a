#include "fhtmlcomp/htfloatwindow.h"

#include <algorithm>
#include <cmath>

#include "base/threads.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/forms.h"
#include "framework/scrollbox.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/shadows.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/interaction/docselection.h"
#include "htutils/colors.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtFloatWindow, TComponent)

namespace {

constexpr int kDelayMs = 300;
constexpr int kFadeStepMs = 20;
constexpr int kMonitorMs = 300;
// The pointer counts as over the window this far outside it.
constexpr double kInsideMargin = 30;
constexpr int kMaxCoordinate = 1000000;
// The tint of the blur-behind request.
constexpr uint32_t kBlurTint = 0x01AAAAAA;

const char16_t kPopupStyles[] =
    u"body {font-family: 'Segoe UI'; font-size: 10pt; padding: 10px 10px; }  table {border-collapse: collapse}";

int RoundInt(double V) { return static_cast<int>(std::lround(std::clamp(V, -1e9, 1e9))); }

}  // namespace

String PanelPageState(THtPanel* P) {
  THtDocument* d = P ? P->Doc() : nullptr;
  if (!d) return String();
  ++PageStatesWritten;
  String s = d->InnerHTML();
  const TPointD at = P->ViewportPosition();
  s += u'\n' + IntToStr(d->Styles ? d->Styles->SectionCount() : -1) + u' ' + IntToStr(RoundInt(at.X * 64)) + u' ' +
       IntToStr(RoundInt(at.Y * 64)) + u' ' + IntToStr(d->HoverElement != nullptr) + u' ' +
       IntToStr(d->Selection && !d->Selection->Empty());
  for (TElement* e = d; e; e = e->NextElement()) {
    s += u'\n';
    s += e->VirtualSelfStyle();
    if (const TCSSStyleSheet* sheet = e->SelfStyleSheet) {
      // A sheet shared through the style cache is never changed (a change
      // gives the element a sheet of its own first) and holds what its key,
      // the style text it was read from, says: the key stands for it. Only
      // a sheet of the element's own is written out: writing every sheet
      // was a third of the cost of telling a kept page unchanged.
      if (sheet->RefCounter.load(std::memory_order_acquire) > 0) {
        s += u'\3';
        s += sheet->Key;
      } else {
        s += u'\1';
        s += sheet->AsInlineString();
        ++PageStateSheetsWritten;
      }
    }
    if (e->FStyle) {
      uint32_t pc = 0;
      for (int i = 0; i < EnumCount<TCSSPseudoClass>() && i < 32; ++i)
        if (e->FStyle->CurrentPC.Contains(static_cast<TCSSPseudoClass>(i))) pc |= 1u << i;
      s += u'\2' + IntToStr(static_cast<int64_t>(pc));
    }
  }
  return s;
}

void DropPanelHandlers(THtPanel* P) {
  P->OnGetURL = nullptr;
  P->OnViewportPositionChange = nullptr;
  P->OnGetImage = nullptr;
  P->OnGetImageObject = nullptr;
  P->OnUrlClick = P->OnURLEnter = P->OnURLExit = nullptr;
  P->OnElementEnter = P->OnElementExit = P->OnElementClick = nullptr;
  P->OnElementClickEx = nullptr;
  P->OnElementDragEnd = nullptr;
  P->OnElementResizeEnd = nullptr;
  P->AfterTableColumnMoved = nullptr;
  P->OnGetParam = nullptr;
  P->OnCreateControl = nullptr;
  P->AfterControlCreated = nullptr;
  P->OnMouseDown = P->OnMouseUp = nullptr;
  P->OnMouseMove = nullptr;
  P->OnMouseWheel = nullptr;
  P->OnKeyDown = nullptr;
  P->OnGesture = nullptr;
  P->OnDragOver = nullptr;
  P->OnDragDrop = nullptr;
  P->OnEnter = P->OnExit = P->OnResize = P->OnMouseEnter = P->OnMouseLeave = nullptr;
  P->ShowHint = false;
}

struct THtFloatWindow::TKeptPage {
  TCustomForm* Form = nullptr;  // owned by the list
  TBuilt Built;
  TMeasure Measure;
};

namespace {
int PagesKeptCount = 0;
}  // namespace

std::vector<THtFloatWindow::TKeptPage>& THtFloatWindow::KeptPages() {
  // Never destroyed: the kept forms stay reachable to the end of the
  // process instead of going after the engine they were built on.
  static auto* pages = new std::vector<TKeptPage>;
  return *pages;
}

void THtFloatWindow::SetPagesKept(int Count) {
  PagesKeptCount = std::max(0, Count);
  std::vector<TKeptPage>& pages = KeptPages();
  while (static_cast<int>(pages.size()) > PagesKeptCount) {
    TCustomForm* f = pages.front().Form;
    pages.erase(pages.begin());
    FreeObject(f);
  }
}

int THtFloatWindow::PagesKept() { return PagesKeptCount; }

int THtFloatWindow::KeptPageCount() { return static_cast<int>(KeptPages().size()); }

struct THtFloatWindow::TPending {
  std::vector<TCustomForm*> Forms;
  void FreeAll() {
    for (TCustomForm* f : Forms) FreeObject(f);
    Forms.clear();
  }
};

THtFloatWindow::THtFloatWindow(TComponent* AOwner)
    : TComponent(AOwner), FPending(std::make_shared<TPending>()) {
  AllowFocus = true;
  auto timer = [this](int Interval, void (THtFloatWindow::*Tick)()) {
    auto* t = NewObject<TTimer>(this);
    t->SetEnabled(false);
    t->SetInterval(Interval);
    t->OnTimer = [this, Tick](TObject*) { (this->*Tick)(); };
    return t;
  };
  ST = timer(kDelayMs, &THtFloatWindow::ShowTimerTick);
  Ani = timer(kFadeStepMs, &THtFloatWindow::FadeTick);
  MouseMon = timer(kMonitorMs, &THtFloatWindow::MonitorTick);
  Autosize = true;
  BackgroundImageLoading = true;
  AutoHide = true;
  FDPI = 96;
}

THtFloatWindow::~THtFloatWindow() = default;

void THtFloatWindow::BeforeDestruction() {
  for (TTimer* t : {ST, Ani, MouseMon}) t->SetEnabled(false);
  FPending->FreeAll();
  FPending.reset();
  if (!KeepPage()) {
    P = nullptr;
    FBuilt = TBuilt{};
    FreeAndNil(F);
  }
  TComponent::BeforeDestruction();
}

int THtFloatWindow::Scale(double V) const {
  const double c = std::ceil(std::clamp(V, -1e9, 1e9));
  return MulDiv(static_cast<int>(c), FDPI, 96);
}

bool THtFloatWindow::PointerInside(bool Strict) const {
  if (!F) return false;
  const TPointD m = F->ScreenToLocal(TScreen::MousePos());
  const double e = Strict ? 0 : kInsideMargin;
  return m.X >= -e && m.Y >= -e && m.X < F->ClientWidth() + e && m.Y < F->ClientHeight() + e;
}

void THtFloatWindow::RetireForm() {
  if (!F) return;
  TCustomForm* old = std::exchange(F, nullptr);
  P = nullptr;
  FBuilt = TBuilt{};
  old->OnHide = nullptr;
  old->Hide();
  FPending->Forms.push_back(old);
  std::weak_ptr<TPending> pending = FPending;
  MainThreadQueue().Queue([pending, old] {
    const std::shared_ptr<TPending> p = pending.lock();
    if (!p) return;  // the window went and freed it
    auto it = std::find(p->Forms.begin(), p->Forms.end(), old);
    if (it == p->Forms.end()) return;
    p->Forms.erase(it);
    FreeObject(old);
  });
}

bool THtFloatWindow::BuiltPageFits(const TBuilt& B, int Width, int Height, const String& HTML) const {
  return B.Panel && B.Width == Width && B.Height == Height && B.DPI == FDPI && B.Autosize == Autosize &&
         B.WebLoading == WebLoading && B.BackgroundImageLoading == BackgroundImageLoading && B.HTML == HTML &&
         B.Panel->Doc() == B.Doc && B.Panel->HTML()->Text() == B.Text && PanelPageState(B.Panel) == B.State;
}

bool THtFloatWindow::KeptPageFits(int Width, int Height, const String& HTML, THtDocument* MainDoc) const {
  // A main document lends handlers that may differ from call to call.
  return F && !MainDoc && BuiltPageFits(FBuilt, Width, Height, HTML);
}

bool THtFloatWindow::PageAsBuilt() const {
  const TBuilt& b = FBuilt;
  return F && b.Panel && b.Panel == P && P->Doc() == b.Doc && P->HTML()->Text() == b.Text &&
         PanelPageState(P) == b.State;
}

void THtFloatWindow::TakePageAsBuilt() {
  if (!F || !FBuilt.Panel || FBuilt.Panel != P || P->Doc() != FBuilt.Doc) return;
  FBuilt.Text = P->HTML()->Text();
  FBuilt.State = PanelPageState(P);
}

bool THtFloatWindow::KeepPage() {
  if (PagesKeptCount <= 0 || !F || !FBuilt.Panel) return false;
  // Hidden as freeing it would: without the hide notice.
  F->OnHide = nullptr;
  F->Hide();
  const TBuilt& b = FBuilt;
  if (b.Panel->Doc() != b.Doc || b.Panel->HTML()->Text() != b.Text || PanelPageState(b.Panel) != b.State) return false;
  // The handlers of this window and of its callers go with them.
  DropPanelHandlers(b.Panel);
  TCustomForm* form = std::exchange(F, nullptr);
  RemoveComponent(form);
  KeptPages().push_back(TKeptPage{form, FBuilt, FMeasure});
  P = nullptr;
  FBuilt = TBuilt{};
  SetPagesKept(PagesKeptCount);  // the oldest beyond the count go
  return true;
}

bool THtFloatWindow::AdoptKeptPage(int Width, int Height, const String& HTML) {
  std::vector<TKeptPage>& pages = KeptPages();
  for (size_t i = pages.size(); i-- > 0;) {
    if (!BuiltPageFits(pages[i].Built, Width, Height, HTML)) continue;
    const TKeptPage page = pages[i];
    pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
    RetireForm();
    F = page.Form;
    InsertComponent(F);
    WireForm();
    FBuilt = page.Built;
    FMeasure = page.Measure;
    P = FBuilt.Panel;
    WirePanel();
    return true;
  }
  return false;
}

void THtFloatWindow::WireForm() {
  F->OnHide = [this](TObject*) {
    if (OnHide) OnHide(this);
  };
}

void THtFloatWindow::WirePanel() {
  P->OnMouseEnter = [this](TObject*) { PanelEnter(); };
  P->OnMouseLeave = [this](TObject*) { PanelLeave(); };
  P->OnUrlClick = [this](TObject* Sender) {
    if (OnUrlClick) OnUrlClick(ObjectAs<TElement>(Sender));
  };
}

void THtFloatWindow::Show(int X, int Y, int Width, int Height, const String& HTML, THtDocument* MainDoc,
                          THtFloatWindowAnimation Animation) {
  if (fState == fwsShowing) return;
  FShownAsBuilt = false;
  ST->SetEnabled(false);
  if (fState != fwsHidden) Hide(true);
  // A gallery opened again: its page was built, laid out and left as it
  // was, and building it is most of the cost of showing it.
  bool again = KeptPageFits(Width, Height, HTML, MainDoc);
  // Or one a window that went left behind.
  if (!again && !MainDoc && PagesKeptCount > 0) again = AdoptKeptPage(Width, Height, HTML);
  if (again) {
    P = FBuilt.Panel;
    // As a new form and panel start.
    F->Transparency = true;
    P->SetOpacity(1);
  } else {
    RetireForm();
    F = NewObject<TCustomForm>(this);
    F->FormStyle = fstPopup;
    F->SetCaption(String());
    F->Transparency = true;
    F->SetSize(1000, 1000);
    F->FillKind = fkNone;
    F->FillColor = 0;
    WireForm();
  }
  fState = fwsShowing;
  fAlpha = 20;
  // Far beyond any display, and far enough from the int limits that the
  // placement sums cannot overflow.
  auto bounded = [](int V) { return std::clamp(V, -kMaxCoordinate, kMaxCoordinate); };
  UserX = bounded(X);
  UserY = bounded(Y);
  UserWidth = bounded(Width);
  UserHeight = bounded(Height);

  FTagObject = nullptr;
  if (again) {
    Place(false, false);
  } else {
    P = NewObject<THtPanel>(F);
    // The styles go in before the panel has a parent, which builds no
    // document yet: the HTML below then builds and lays out the one
    // document once, instead of once for the HTML and again for the styles.
    P->Styles()->SetText(kPopupStyles);
    P->SetParent(F);
    P->SetCanFocus(false);
    WirePanel();
    if (MainDoc) {
      P->OnGetImage = MainDoc->OnGetImage;
      P->OnGetImageObject = MainDoc->OnGetImageObject;
      FTagObject = MainDoc->TagObject;
    }
    P->WebLoading = WebLoading;
    P->BackgroundImageLoading = BackgroundImageLoading;
    P->HTML()->SetText(HTML);
    if (P->Doc()) P->Doc()->TagObject = FTagObject;

    Place(false);
    // Aligned once placed: the panel, still without a size, laid nothing
    // out when the HTML was set (rather than in the form's provisional 1000
    // pixels), and now lays the page out in the window's width. The bars
    // its empty size showed go first, or it would lay out beside a bar the
    // page does not need and then again without it.
    for (TScrollBar* bar : {P->VScrollBar(), P->HScrollBar()})
      if (bar) bar->SetVisible(false);
    P->SetAlign(alClient);
  }

  Acrylic = Platform().SetBlurBehind(F, kBlurTint);
  if (THtDocument* d = P->Doc()) {
    const uint32_t window = FindSystemColor(u"window");
    d->DefaultBackgroundColor = Acrylic ? (window & 0x00FFFFFF) | 0x80000000u : window;
  }
  if (P->ClientHeight() >= P->GetContentHeight() * P->ContentScale()) {
    // Nothing to scroll.
    P->TouchScroll = false;
    P->Touch().InteractiveGestures = TInteractiveGestures{};
    P->AniCalculations()->TouchTracking = TTouchTracking{};
    P->AniCalculations()->Animation = false;
  }
  if (!again && !MainDoc)
    FBuilt = TBuilt{P,     P->Doc(), HTML,     P->HTML()->Text(),  PanelPageState(P), Width, Height, FDPI, Autosize,
                    WebLoading, BackgroundImageLoading};
  // A kept page was found unchanged (KeptPageFits, AdoptKeptPage).
  FShownAsBuilt = !MainDoc;
  if (Animation == fwaBlend) {
    ST->SetEnabled(true);
    return;
  }
  fState = fwsVisible;
  SetAlphaBlend(255);
  fAlpha = 255;
  F->Show();
  Acrylic = Platform().SetBlurBehind(F, kBlurTint);
}

void THtFloatWindow::Place(bool FollowPointer, bool Measure) {
  THtDocument* d = P ? P->Doc() : nullptr;
  if (!F || !d) return;
  if (Measure) {
    d->CalcSize(UserWidth, 1);
    // Room for the shadow of the content's body, painted beyond its box.
    double ink = 0;
    if (TElement* b = d->Body(); b && b->FStyle && b->FStyle->PropertySet.Contains(cspBoxShadow))
      ink = std::ceil(std::clamp(static_cast<double>(b->FStyle->BoxShadow().Reach()), 0.0, 100.0));
    FMeasure.Width = RoundInt(d->ContentWidth + d->OuterDeltaX() + d->InnerDeltaX() + ink);
    FMeasure.Height = static_cast<int>(std::ceil(d->DocumentHeight + ink));
    FMeasure.DocumentWidth = d->DocumentWidth;
    FMeasure.DocumentHeight = d->DocumentHeight;
  }
  const int w = FMeasure.Width, h = FMeasure.Height, docHeight = FMeasure.DocumentHeight;
  int W = Autosize ? Scale(std::min(w, FMeasure.DocumentWidth) + 2) : Scale(std::min(w, UserWidth) + 2);
  const int R = Autosize ? Scale(h + 4) : UserHeight >= 1 ? UserHeight + 2 : Scale(h + 2);
  const TRectD D = Platform().DisplayFromPoint(TPointD{static_cast<double>(UserX), static_cast<double>(UserY)});
  const double S = D.Height();
  const int r = RoundInt(std::min<double>(R, S * 0.5));
  // Near the display's bottom the window goes above the point.
  if (UserY > S * 0.5 && UserY + r >= S) UserY = std::max(0, UserY - (Scale(24) + r));
  const int H = RoundInt(std::min<double>(S * 0.5, Scale(static_cast<double>(docHeight) + 2)));
  // The content will scroll: room for the bar.
  if (H < Scale(docHeight)) W += 20;
  if (FollowPointer) {
    const TPointD m = TScreen::MousePos();
    if (m.X < UserX + 10) UserX = RoundInt(m.X - 10);
    if (m.X > UserX + W - 1) UserX = RoundInt(m.X - W);
    if (m.Y < UserY + 10) UserY = RoundInt(m.Y - 10);
    if (m.Y > UserY + H - 10) UserY = RoundInt(m.Y - H + 10);
  }
  if (D.Right < UserX + W) UserX = RoundInt(D.Right) - W;
  F->SetFormBounds(UserX, UserY, static_cast<float>(W), static_cast<float>(H));
  // Later size reports of the document do not re-place the window.
  if (P && P->Doc()) P->Doc()->OnSizeChanged = [](TObject*) {};
}

String THtFloatWindow::HTML() const { return P ? P->HTML()->Text() : String(); }

void THtFloatWindow::SetHTML(const String& Value) {
  if (!P) return;
  P->HTML()->SetText(Value);
  if (P->Doc()) P->Doc()->TagObject = FTagObject;
  Place(true);
}

int THtFloatWindow::AlphaBlend() const {
  if (!F || !P) return 255;
  return RoundInt(P->Opacity() * 255);
}

void THtFloatWindow::SetAlphaBlend(int Value) {
  if (!P) return;
  const float o = std::clamp(static_cast<float>(Value) / 255.0f, 0.0f, 1.0f);
  P->SetOpacity(o);
  // Fully opaque needs no alpha channel.
  if (F && std::fabs(o - 1.0f) < 1e-4f) F->Transparency = false;
}

void THtFloatWindow::ShowTimerTick() {
  ST->SetEnabled(false);
  if (fState == fwsShowing && F) {
    fState = fwsVisible;
    SetAlphaBlend(20);
    fAlpha = 20;
    F->Show();
    Ani->SetEnabled(true);
  } else if (fState == fwsHiding) {
    Hide(true);
  }
}

void THtFloatWindow::FadeTick() {
  fAlpha += 20;
  if (fAlpha > 200) {
    Ani->SetEnabled(false);
    if (PointerInside(true)) SetAlphaBlend(255);
  } else if (F) {
    SetAlphaBlend(fAlpha);
  }
}

void THtFloatWindow::MonitorTick() {
  if (!F) {
    MouseMon->SetEnabled(false);
    return;
  }
  const bool inside = PointerInside(false);
  if (!inside && !fLastInWindow && !ST->Enabled()) Hide(false);
  fLastInWindow = inside;
}

void THtFloatWindow::PanelEnter() {
  if (!Ani->Enabled() && AlphaBlend() != 255) SetAlphaBlend(255);
  if (fState == fwsHiding) {
    ST->SetEnabled(false);
    fState = fwsVisible;
  }
}

void THtFloatWindow::PanelLeave() {
  if (!HideOnLeave) return;
  if ((fState == fwsVisible && !PointerInside(false)) || fState == fwsShowing) {
    fState = fwsHiding;
    ST->SetEnabled(true);
  }
}

void THtFloatWindow::Hide(bool Force) {
  FShownAsBuilt = false;
  if (Force) {
    MouseMon->SetEnabled(false);
    if (F) F->Hide();
    P = nullptr;  // freed with its form by the next Show
    fState = fwsHidden;
    return;
  }
  if (PointerInside(false) || !AutoHide) {
    HideOnLeave = AutoHide;
  } else if (fState == fwsVisible || fState == fwsShowing) {
    fState = fwsHiding;
    ST->SetEnabled(true);
  }
}

TPoint THtFloatWindow::ClienttoScreen(const TPoint& Pt) const {
  if (!F) return Pt;
  const TPointD s = F->LocalToScreen(TPointD{static_cast<double>(Pt.X), static_cast<double>(Pt.Y)});
  return TPoint{RoundInt(s.X), RoundInt(s.Y)};
}

}  // namespace ht
