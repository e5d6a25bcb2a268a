// What the editor adds to the panel's view: the caret keeps its place
// through scrolling, resizing and relayout; focus shows and hides it;
// DoCaretMoved tells the host and the subscribers; the toolbars and the
// equation editor are hosted here.
#include <cmath>

#include "editor/hteditcontext/hteditcontext.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/ime.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "htcanvas/canvas.h"
#include "htutils/strutils.h"

namespace ht {

// --- the caret-moved notification ---

void THtmlEditor::AddSubscriber(TObject* Subscriber) {
  // Null and repeated subscribers are turned away, so one object is told once per caret move
  // however often it is added.
  if (!Subscriber || std::find(Subscribers.begin(), Subscribers.end(), Subscriber) != Subscribers.end()) return;
  Subscribers.push_back(Subscriber);
  // A component asks to be announced when it is destroyed. A subscriber of another kind gets no
  // such notice and has to call RemoveSubscriber before it goes, because the list holds plain
  // pointers.
  if (auto* c = ObjectAs<TComponent>(Subscriber)) c->FreeNotification(this);
}

void THtmlEditor::RemoveSubscriber(TObject* Subscriber) {
  std::erase(Subscribers, Subscriber);
  if (auto* c = ObjectAs<TComponent>(Subscriber)) c->RemoveFreeNotification(this);
}

// The order is fixed: the host's handler runs first, then the subscribers, then the toolbars, and
// a pending word prediction is dropped last.
void THtmlEditor::DoCaretMoved() {
  if (fOnCaretMoved) fOnCaretMoved(this);
  // A copy: a subscriber may unsubscribe from its handler.
  const std::vector<TObject*> subs = Subscribers;
  // Each entry of the copy is looked up again in the live list, so a subscriber removed by an
  // earlier handler is skipped. One added during the loop waits for the next move. Objects without
  // the subscriber interface are passed over.
  for (TObject* s : subs)
    if (std::find(Subscribers.begin(), Subscribers.end(), s) != Subscribers.end())
      if (auto* i = dynamic_cast<IHtEditorSubscriber*>(s)) i->EditorCaretMoved(this);
  // ShowContextToolbar returns at once when the toolbar exists, so this creates it on the first
  // move with the option on, and again after it has been freed.
  if (fEditorOptions.Contains(eoContextToolbar)) ShowContextToolbar();
  RenderContextToolbar();
  if (SelectionToolbar && SelectionToolbar->Showing()) SelectionToolbar->UpdateItemsState();
  SpellToolbarFollowCaret();
  // The prediction belonged to the old caret place. Testing it first spares a repaint on moves
  // that had none.
  if (!FPredictedWord.empty()) {
    FPredictedWord.clear();
    FPredictedTail.clear();
    if (FDoc) FDoc->Repaint();
  }
}

// --- relayout ---

void THtmlEditor::Refresh(bool ARepaint) {
  if (!FDoc) return;
  FDoc->ResetCache();
  FDoc->RecalcIndexes();
  FDoc->CalcStyle(FDoc->Styles);
  FDoc->Recalc();
  if (ARepaint) Repaint();
  // The caret is placed after Recalc because its position comes from the new layout.
  UpdateCaret();
}

void THtmlEditor::RefreshLaidOut(bool ARepaint) {
  if (!FDoc) return;
  // Any one of these flags means the layout is stale and needs the full Refresh. Otherwise the
  // existing layout stands, and only the cache, the painting and the caret are renewed.
  if (FDoc->Changed || FDoc->NeedRecalc || FDoc->NeedReindex) {
    Refresh(ARepaint);
    return;
  }
  FDoc->ResetCache();
  if (ARepaint) Repaint();
  UpdateCaret();
}

TPoint THtmlEditor::DoctoScreen(float x, float y) {
  // Without a document or surface the factor is 1. With a factor of 1.5, x = 10.3 gives 15.45 and
  // so 15. This applies the surface scale alone; DocToScreenPoint is the one that goes through the
  // control's place on the screen.
  const float s = FDoc && FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f;
  return TPoint{RoundEven(x * s), RoundEven(y * s)};
}

TPoint THtmlEditor::DocToScreenPoint(const TPointD& P) const {
  const TPointD s = LocalToScreen(P);
  return TPoint{RoundEven(s.X), RoundEven(s.Y)};
}

// --- scrolling and geometry ---

void THtmlEditor::Scroll(float DX, float DY, bool AUpdateScrollBars) {
  // The offsets are taken before the base call changes them. A scroll that moves nothing, as at
  // the end of the content, then leaves the spelling toolbar alone.
  const float oldY = OffsetY, oldX = OffsetX;
  THtPanel::Scroll(DX, DY, AUpdateScrollBars);
  if ((OffsetX != oldX || OffsetY != oldY) && !fCaretDisabled) SpellToolbarFollowScroll(oldY);
}

void THtmlEditor::ViewportPositionChange(const TPointD& OldViewportPosition, const TPointD& NewViewportPosition,
                                         bool ContentSizeChanged) {
  THtPanel::ViewportPositionChange(OldViewportPosition, NewViewportPosition, ContentSizeChanged);
  if (fCaretDisabled) return;
  const double scale = ContentScale() > 0 ? ContentScale() : 1.0;
  // The caret moves against the viewport, in units before content scaling. If the viewport goes
  // from 100 to 160 at scale 1.5, Caret.Y drops by 40, say from 300 to 260. A scale of zero or
  // less counts as 1 and keeps the division valid.
  Caret.X = RoundEven(Caret.X + (OldViewportPosition.X - NewViewportPosition.X) / scale);
  Caret.Y = RoundEven(Caret.Y + (OldViewportPosition.Y - NewViewportPosition.Y) / scale);
  if (IsFocused()) MoveFMXCaretQuietly(ScaleToScreen(Caret.X - 1), ScaleToScreen(Caret.Y));
}

void THtmlEditor::Resize() {
  THtPanel::Resize();
  RepositionCaret();
  RenderContextToolbar();
}

TRectD THtmlEditor::DoCalcContentBounds() {
  const TRectD r = THtPanel::DoCalcContentBounds();
  const bool was = fCaretDisabled;
  // While the flag is set, a scroll caused by UpdateCaret neither shifts the caret in
  // ViewportPositionChange nor moves the spelling toolbar in Scroll. The former value is put back
  // on both ways out, so an outer caller that had set the flag keeps it set.
  fCaretDisabled = true;
  try {
    UpdateCaret();
  } catch (...) {
    fCaretDisabled = was;
    throw;
  }
  fCaretDisabled = was;
  return r;
}

int THtmlEditor::ToolbarBandHeight() {
  if (!ContextToolbar) return 0;
  const int dpi = FDoc ? FDoc->DPI() : 96;
  // The toolbar's height is in 96 dpi units: 40 at 144 dpi makes a band of 60.
  return RoundEven(ContextToolbarHeight() * dpi / 96.0);
}

int THtmlEditor::GetViewHeight() { return THtPanel::GetViewHeight() - ToolbarBandHeight(); }

int THtmlEditor::GetContentHeight() {
  const int h = THtPanel::GetContentHeight();
  // The comparison uses the view height already reduced by the band. With a base view of 600 and a
  // band of 40 at 96 dpi, content of 560 becomes 600, while content of 559 stays as it is and
  // gains no scroll range.
  if (ContextToolbar && h >= GetViewHeight()) return h + ContextToolbarHeight();
  return h;
}

int THtmlEditor::ContextToolbarTop() {
  const int dpi = FDoc ? FDoc->DPI() : 96;
  // Above a horizontal bar, so the bar never covers the band's lower part.
  return RoundEven(ContentLayoutHeight() - ContextToolbarHeight() * dpi / 96.0 - VirtualKeyboardOffset);
}

bool THtmlEditor::ToolbarPosition(float X, float Y) {
  (void)X;
  if (!ContextToolbar || !ContextToolbarPanel()) return false;
  const int top = ContextToolbarTop();
  return top <= Y && Y <= top + ContextToolbarHeight();
}

void THtmlEditor::StopSmoothScroll() {
  THtPanel::StopSmoothScroll();
  // Suggestions held back during a smooth scroll appear once the base class has stopped it.
  // Clearing the flag keeps the next stop from showing them again.
  if (FShowSpellCheckerAfterScroll) {
    ShowSpellcheckerSuggestions();
    FShowSpellCheckerAfterScroll = false;
  }
}

void THtmlEditor::Paint() {
  THtPanel::Paint();
  if (Loading() || Destroying() || !Visible()) return;
  fLastDragCursorPos = TRect{};
  // Left at -1 sets this apart from a plain zero rectangle.
  fLastDragCursorPos.Left = -1;
}

// --- focus ---

void THtmlEditor::DoEnter() {
  // DoExit makes the opposite call under the same condition, so the two tests must stay alike.
  if (GetReadOnly() && !fEditorOptions.Contains(eoCaretVisible)) SetKeyboardAutoShow(1);
  // The docked band is painted into the editor's own scene, so the whole view is repainted while
  // it is there. DoExit takes the flag back.
  if (FDoc) FDoc->ForceFullRepaint = ContextToolbar != nullptr;
  UpdateFMXCaret();
  // CaretStart runs only when nothing is current, so a caret place from an earlier visit survives
  // the return of focus.
  if (!fCurrent && fEditorOptions.Contains(eoCaretVisible) && FDoc) CaretStart();
  if (FTextService) FTextService->EnterControl();
  UpdateIME();
  THtPanel::DoEnter();
}

void THtmlEditor::DoExit() {
  try {
    // The band is drawn only while the editor has focus, so this repaint is what removes it. If it
    // throws, the caret is still marked hidden before the exception goes on.
    if (ContextToolbar) Repaint();
  } catch (...) {
    fCaretVisible = false;
    throw;
  }
  if (FDoc) FDoc->ForceFullRepaint = false;
  HideSpellToolbar();
  fCaretVisible = false;
  ShowFMXCaret(false);
  if (GetReadOnly() && !fEditorOptions.Contains(eoCaretVisible)) SetKeyboardAutoShow(0);
  // Leaving ends a composition; its marked text must not outlive it.
  if (FTextService) FTextService->ExitControl();
  if (FImeAdapter) FImeAdapter->MarkedText.clear();
  THtPanel::DoExit();
}

// --- the toolbars ---

namespace {

constexpr char16_t kContextToolbarCSS[] =
    u"body {background: btnface} .ecbutton:hover,.ecitem:hover {background-color: btnhighlight}";

// The item classes live above the editor and register by name at start-up;
// a name nobody registered adds nothing.
void AddItems(THtEditContextPanel* P, std::initializer_list<StringView> ClassNames) {
  for (StringView name : ClassNames)
    if (CHtEditContextItem c = FindEditContextItemClass(name)) P->Add(c);
}

}  // namespace

int THtmlEditor::ContextToolbarHeight() { return ContextToolbar ? ContextToolbar->Height() : 0; }

THtPanel* THtmlEditor::ContextToolbarPanel() { return ContextToolbar ? ContextToolbar->Panel() : nullptr; }

void THtmlEditor::FreeContextToolbar() {
  if (!ContextToolbar) return;
  // The handler captures the editor and calls its Repaint, so it is unhooked before the toolbar is
  // torn down.
  if (THtPanel* p = ContextToolbar->Panel())
    if (THtDocument* d = p->Doc()) d->OnRepaint = nullptr;
  FreeAndNil(ContextToolbar);
}

void THtmlEditor::FreeToolbars() {
  FreeAndNil(SelectionToolbar);
  FreeContextToolbar();
  FreeAndNil(SpellToolbar);
}

void THtmlEditor::ShowContextToolbar() {
  // Calling this repeatedly is fine: an existing toolbar is kept, and none is made at design time
  // or without a parent.
  if (ComponentState().Contains(csDesigning) || !Parent() || ContextToolbar) return;
  // The field is set before the handler runs, so the handler can fill the toolbar through it or
  // free it.
  ContextToolbar = NewObject<THtEditContextPanel>(this, nullptr);
  ContextToolbar->AllowCollapse = true;
  if (FOnCreateContextToolbar) {
    FOnCreateContextToolbar(this);
  } else {
    AddItems(ContextToolbar,
             {u"THtEditContexBold", u"THtEditContextItalic",
              u"THtEditContextUnderline", u"THtEditContexStrike",
              u"THtEditContextFontSize", u"THtEditContextFontFlex",
              u"THtEditContexSup", u"THtEditContexSub", u"THtEditContextSpace",
              u"THtEditContextTextColor", u"THtEditContextBGColor",
              u"THtEditContexAlignLeft", u"THtEditContexAlignCenter",
              u"THtEditContexAlignRight", u"THtEditContexAlignFull",
              u"THtEditContextAlign", u"THtEditContexAlignTop",
              u"THtEditContexAlignMiddle", u"THtEditContexAlignBottom",
              u"THtEditContextClearFormat", u"THtEditContexFormatPainter",
              u"THtEditContextListStyle", u"THtEditContextDecreaseIndent",
              u"THtEditContextIncreaseIndent", u"THtEditContextLineHeight",
              u"THtEditContextColumns", u"THtEditContextAddTable",
              u"THtEditContextSmiles", u"THtEditContextEquation",
              u"THtEditContextSymbol", u"THtEditContextLink",
              u"THtEditContextSpellNext", u"THtEditContextPrint",
              u"THtEditContextAddImage"});
  }
  if (!ContextToolbar) return;  // the handler dropped it
  ContextToolbar->SetOnGetScreenPosition([this](TObject*, const TPoint& P) {
    // Points arrive relative to the band, so its top is added first: y = 5 with the top at 540
    // becomes 545 before the conversion to the screen.
    return DocToScreenPoint(TPointD{double(P.X), double(P.Y + ContextToolbarTop())});
  });
  ContextToolbar->ShowOn(this, alBottom);
  // The editor paints the band itself, into its own scene.
  if (THtPanel* p = ContextToolbar->Panel()) {
    p->SetVisible(false);
    if (THtDocument* d = p->Doc()) {
      // The panel itself is hidden, so a repaint asked for by its document is passed on to the
      // editor. FVisible is set by hand for the same reason.
      d->OnRepaint = [this](TObject*) { Repaint(); };
      d->FVisible = true;
    }
  }
  // DoEnter sets this too, but the toolbar may be created when focus is already inside.
  if (FDoc) FDoc->ForceFullRepaint = true;
}

void THtmlEditor::RenderContextToolbar() {
  if (!ContextToolbar) return;
  THtPanel* p = ContextToolbar->Panel();
  if (p) {
    const String html = ContextToolbar->Render(kContextToolbarCSS);
    // This runs on every caret move, so unchanged markup is not loaded again.
    if (Trim(html) != Trim(p->HTML()->Text())) {
      // Unhooked while the text is replaced, so loading does not repaint the editor midway. The
      // document is asked for again after SetText, so the size and handler go to whichever one the
      // panel then holds.
      if (THtDocument* d = p->Doc()) d->OnRepaint = nullptr;
      p->HTML()->SetText(html);
      if (THtDocument* d = p->Doc()) {
        d->CalcSize(RoundEven(ClientWidth()), 1);
        d->FVisible = true;
        d->OnRepaint = [this](TObject*) { Repaint(); };
      }
    }
  }
  // Button states follow the caret even when the markup is the same.
  ContextToolbar->UpdateItemsState();
}

void THtmlEditor::ShowSelectionToolbar(int X, int Y, float AScale) {
  TDocSelection* sel = Selection();
  // Image mode needs an empty selection with an img or svg as the current element. A missing
  // selection object gives the text set.
  const bool imageMode = sel && sel->Empty() && fCurrent && fCurrent->IsReplacedElement() &&
                         (fCurrent->Tag() == u"img" || fCurrent->Tag() == u"svg");
  // With a handler, the old toolbar is not freed here and AScale is not applied to the new one.
  // Whatever SelectionToolbar holds afterwards is shown, and null shows nothing.
  if (FOnCreateSelectionToolbar) {
    FOnCreateSelectionToolbar(this);
  } else {
    FreeAndNil(SelectionToolbar);
    SelectionToolbar = NewObject<THtEditContextPanel>(this, nullptr);
    SelectionToolbar->SetScale(AScale);
    if (imageMode) {
      AddItems(SelectionToolbar,
               {u"THtEditContextImageAlignLeft", u"THtEditContextImageAlignInline",
                u"THtEditContextImageAlignRight", u"THtEditContextImageAlignClear",
                u"THtEditContextBorder", u"THtEditContextCopy",
                u"THtEditContextLink", u"THtEditContextAddImage"});
    } else {
      AddItems(SelectionToolbar,
               {u"THtEditContexBold", u"THtEditContextItalic",
                u"THtEditContextUnderline", u"THtEditContexStrike",
                u"THtEditContextTextColor", u"THtEditContextBGColor",
                u"THtEditContextBorder", u"THtEditContextTextCase",
                u"THtEditContextClearFormat", u"THtEditContexFormatPainter",
                u"THtEditContextFontSize", u"THtEditContextFont",
                u"THtEditContextLineBreak", u"THtEditContexAlignLeft",
                u"THtEditContexAlignCenter", u"THtEditContexAlignRight",
                u"THtEditContexAlignFull", u"THtEditContextSpace",
                u"THtEditContexAlignTop", u"THtEditContexAlignMiddle",
                u"THtEditContexAlignBottom", u"THtEditContextSpace",
                u"THtEditContextListStyle", u"THtEditContextDecreaseIndent",
                u"THtEditContextIncreaseIndent", u"THtEditContextSpace",
                u"THtEditContextTextStyle", u"THtEditContextLineHeight",
                u"THtEditContextMergeCells", u"THtEditContextColumns",
                u"THtEditContextAddTable", u"THtEditContextSmiles",
                u"THtEditContextFootnote", u"THtEditContextEquation",
                u"THtEditContextLink", u"THtEditContextImageAlignLeft",
                u"THtEditContextImageAlignInline", u"THtEditContextImageAlignRight",
                u"THtEditContextImageAlignClear"});
    }
  }
  if (!SelectionToolbar) return;
  const TPoint p = DocToScreenPoint(TPointD{double(X), double(Y)});
  if (imageMode) {
    SelectionToolbar->Show(p.X, p.Y);
    SelectionToolbar->AutoHide = false;
    if (THtFloatWindow* w = SelectionToolbar->Window()) w->SetAlphaBlend(255);
  } else {
    // The text toolbar sits to the right of the point and above it: (200, 300) at scale 1.5
    // becomes (245, 180). The image toolbar opens at the point itself.
    SelectionToolbar->Show(RoundEven(p.X + 30 * AScale), RoundEven(p.Y - 80 * AScale));
  }
}

// The toolbars are hidden, not freed, and the docked one is left as it is.
void THtmlEditor::HideAllToolbars() {
  if (SelectionToolbar && SelectionToolbar->Showing()) SelectionToolbar->Hide();
  if (SpellToolbar && SpellToolbar->Showing()) SpellToolbar->Hide();
}

// --- painting the docked band ---

void THtmlEditor::DocBeforeBeginScene(THtDocument* Sender, THtCanvasScene& Scene) {
  (void)Sender;
  // When the scene scrolls, the band must stay in place, so its rectangle is added to the area
  // drawn afresh. A scroll that rounds to 0 on both axes, such as 0.3, does not count.
  if (!ContextToolbar || (RoundEven(Scene.ScrollX) == 0 && RoundEven(Scene.ScrollY) == 0)) return;
  const int top = ContextToolbarTop();
  Scene.AddUpdateRect(TRect{0, top, RoundEven(ClientWidth()), top + ToolbarBandHeight()});
}

void THtmlEditor::DocBeforeEndScene(THtDocument* Sender, THtCanvasScene& Scene) {
  THtCanvas* surface = Sender->Surface;
  THtDocument* td = ContextToolbar ? ContextToolbar->Document() : nullptr;
  if (td && surface && IsFocused()) {
    const float scale = Sender->DPI() / 96.0f;
    const int top = ContextToolbarTop();
    const TRect band{0, top, RoundEven(ClientWidth()), top + RoundEven(ContextToolbarHeight() * scale)};
    td->ParentDocument = nullptr;
    td->DoubleBuffered = false;
    THtCanvasScene bandScene;
    bandScene.Init(band, Scene.Canvas);
    bandScene.Scale = scale;
    // The toolbar's layout is brought up to date only when it is about to be painted.
    if (td->NeedRecalc) td->CalcSize(RoundEven(ClientWidth()), 1);
    // The surface is shared with the document, so its matrix is restored on both ways out. The
    // prediction tail below is then drawn without the band's scaling.
    const THtMatrixData initial = surface->InitialMatrix;
    surface->InitialMatrix.Scale(scale, scale);
    try {
      // The band is in device pixels, while BlurRect goes through the current matrix, so the
      // rectangle is mapped back first. Under a plain scale of 1.5, a top of 540 is passed as 360
      // and lands on 540 again. The blur comes before RawPaint, which draws the buttons over it.
      THtMatrixData inv = *surface->CurrentMatrix();
      inv.Inverse();
      const TRectF bandF{float(band.Left), float(band.Top), float(band.Right), float(band.Bottom)};
      surface->BlurRect(inv.TransformRect(bandF), nullptr, 16);
      td->DefaultBackgroundColor = 0;
      td->RawPaint(surface, bandScene);
    } catch (...) {
      surface->InitialMatrix = initial;
      throw;
    }
    surface->InitialMatrix = initial;
  }
  PaintPredictionTail(surface);
}

void THtmlEditor::PaintPredictionTail(THtCanvas* Surface) {
  if (FPredictedWord.empty() || !Surface) return;
  THtLineBlock* r = CurrentRun(false);
  auto* t = r ? ObjectAs<TTextElement>(r->E) : nullptr;
  if (!t || !r->IsText() || !t->Font) return;
  const String typed = t->GetWordAt(Caret.CurrentChar - 1);
  // With "hel" typed and "hello" predicted, the tail is "lo". A typed word as long as the
  // prediction leaves nothing to draw, and this test also keeps substr within range. Only lengths
  // are compared, so the prediction is expected to begin with the typed letters.
  if (typed.size() >= FPredictedWord.size()) return;
  const String tail = FPredictedWord.substr(typed.size());
  const TRectF rr = r->RealRect();
  // A copy, so the fainter opacity does not reach the element's own style.
  THtTextStyle ts = t->TextStyle;
  ts.Opacity = 0.4f;
  // The tail starts one unit past the right edge of the run, not at the caret, in a box 200 wide.
  Surface->DrawString(tail, TRectF{rr.Right + 1, rr.Top, rr.Right + 201, rr.Bottom}, t->Font, ts, 1,
                      static_cast<int>(tail.size()));
}

}  // namespace ht
