// What the editor adds to the panel's view: the caret keeps its place
// through scrolling, resizing and relayout; focus shows and hides it;
// DoCaretMoved tells the host and the subscribers; the toolbars and the
// equation editor are hosted here.
#include <cmath>

#include "editor/htmledit/editor.h"
#include "htcanvas/canvas.h"
#include "htutils/strutils.h"

namespace ht {

// --- the caret-moved notification ---

void THtmlEditor::AddSubscriber(TObject* Subscriber) {
  if (!Subscriber || std::find(Subscribers.begin(), Subscribers.end(), Subscriber) != Subscribers.end()) return;
  Subscribers.push_back(Subscriber);
  if (auto* c = ObjectAs<TComponent>(Subscriber)) c->FreeNotification(this);
}

void THtmlEditor::RemoveSubscriber(TObject* Subscriber) {
  std::erase(Subscribers, Subscriber);
  if (auto* c = ObjectAs<TComponent>(Subscriber)) c->RemoveFreeNotification(this);
}

void THtmlEditor::DoCaretMoved() {
  if (fOnCaretMoved) fOnCaretMoved(this);
  // A copy: a subscriber may unsubscribe from its handler.
  const std::vector<TObject*> subs = Subscribers;
  for (TObject* s : subs)
    if (std::find(Subscribers.begin(), Subscribers.end(), s) != Subscribers.end())
      if (auto* i = dynamic_cast<IHtEditorSubscriber*>(s)) i->EditorCaretMoved(this);
  if (fEditorOptions.Contains(eoContextToolbar)) ShowContextToolbar();
  RenderContextToolbar();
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
  UpdateCaret();
}

TPoint THtmlEditor::DoctoScreen(float x, float y) {
  const float s = FDoc && FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f;
  return TPoint{RoundEven(x * s), RoundEven(y * s)};
}

TPoint THtmlEditor::DocToScreenPoint(const TPointD& P) const {
  const TPointD s = LocalToScreen(P);
  return TPoint{RoundEven(s.X), RoundEven(s.Y)};
}

// --- scrolling and geometry ---

void THtmlEditor::Scroll(float DX, float DY, bool AUpdateScrollBars) {
  const float oldY = OffsetY, oldX = OffsetX;
  THtPanel::Scroll(DX, DY, AUpdateScrollBars);
  if ((OffsetX != oldX || OffsetY != oldY) && !fCaretDisabled) SpellToolbarFollowScroll(oldY);
}

void THtmlEditor::ViewportPositionChange(const TPointD& OldViewportPosition, const TPointD& NewViewportPosition,
                                         bool ContentSizeChanged) {
  THtPanel::ViewportPositionChange(OldViewportPosition, NewViewportPosition, ContentSizeChanged);
  if (fCaretDisabled) return;
  const double scale = ContentScale() > 0 ? ContentScale() : 1.0;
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
  return RoundEven(ContextToolbarHeight() * dpi / 96.0);
}

int THtmlEditor::GetViewHeight() { return THtPanel::GetViewHeight() - ToolbarBandHeight(); }

int THtmlEditor::GetContentHeight() {
  const int h = THtPanel::GetContentHeight();
  if (ContextToolbar && h >= GetViewHeight()) return h + ContextToolbarHeight();
  return h;
}

int THtmlEditor::ContextToolbarTop() {
  const int dpi = FDoc ? FDoc->DPI() : 96;
  return RoundEven(ClientHeight() - ContextToolbarHeight() * dpi / 96.0 - VirtualKeyboardOffset);
}

bool THtmlEditor::ToolbarPosition(float X, float Y) {
  (void)X;
  if (!ContextToolbar || !ContextToolbarPanel()) return false;
  const int top = ContextToolbarTop();
  return top <= Y && Y <= top + ContextToolbarHeight();
}

void THtmlEditor::StopSmoothScroll() {
  THtPanel::StopSmoothScroll();
  if (FShowSpellCheckerAfterScroll) {
    ShowSpellToolbar();
    FShowSpellCheckerAfterScroll = false;
  }
}

void THtmlEditor::Paint() {
  THtPanel::Paint();
  if (Loading() || Destroying() || !Visible()) return;
  fLastDragCursorPos = TRect{};
  fLastDragCursorPos.Left = -1;
}

// --- focus ---

void THtmlEditor::DoEnter() {
  if (GetReadOnly() && !fEditorOptions.Contains(eoCaretVisible)) SetKeyboardAutoShow(1);
  if (FDoc) FDoc->ForceFullRepaint = ContextToolbar != nullptr;
  UpdateFMXCaret();
  if (!fCurrent && fEditorOptions.Contains(eoCaretVisible) && FDoc) CaretStart();
  THtPanel::DoEnter();
}

void THtmlEditor::DoExit() {
  try {
    if (ContextToolbar) Repaint();
  } catch (...) {
    fCaretVisible = false;
    throw;
  }
  if (FDoc) FDoc->ForceFullRepaint = false;
  fCaretVisible = false;
  ShowFMXCaret(false);
  if (GetReadOnly() && !fEditorOptions.Contains(eoCaretVisible)) SetKeyboardAutoShow(0);
  THtPanel::DoExit();
}

}  // namespace ht
