// The text caret of a control: a filled rectangle the core draws over its
// form after the whole control tree, so no child can cover it and it never
// takes part in layout or a scroll box's content. It blinks on a timer
// whose half-period the back end gives (0: a steady caret, as headless).
#pragma once

#include "base/classes.h"
#include "framework/graphtypes.h"

namespace ht {

class TCanvas;
class TControl;
class TCustomForm;
class TTimer;

class TCaret : public TComponent {
  HT_SIMPLE_CLASS(TCaret)
 public:
  // Hidden, 1 by 16 pixels, opaque black. Drawn in the coordinates of its
  // owner when that is a control.
  explicit TCaret(TComponent* AOwner = nullptr);
  ~TCaret() override;
  void BeforeDestruction() override;

  TControl* Control() const;

  // Top-left corner in the control's local pixels.
  TPointD Pos() const { return FPos; }
  void SetPos(const TPointD& Value);
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  // Negative or non-finite sizes count as 0.
  void SetSize(double AWidth, double AHeight);
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // A read-only caret marks a place without inviting input: it is drawn
  // steady, never blinking.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  // Changes inside the bracket take effect once, at the last EndUpdate.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Whether the blink phase shows the caret now.
  bool BlinkOn() const { return FBlinkOn; }
  // Whether the blink timer runs (it stops after the platform's timeout).
  bool Blinking() const;
  // Whether the caret is drawn: visible, its control shown on a form, and
  // in the visible blink phase.
  bool Painted() const;
  // The rectangle drawn, in the coordinates of the control's form.
  TRectD FormRect() const;
  // The rectangle last invalidated for it (form coordinates): what the
  // window shows of it once painted.
  TRectD ShownRect() const { return FLastRect; }

 private:
  void Changed();
  void Invalidate();
  void RestartBlink();
  void Blink(TObject* Sender);

  TPointD FPos{};
  double FWidth = 1, FHeight = 16;
  TAlphaColor FColor = 0xFF000000;
  bool FVisible = false;
  bool FReadOnly = false;
  bool FBlinkOn = true;
  int FUpdateCount = 0;
  // The rectangle last invalidated, repainted again when the caret moves.
  TRectD FLastRect{};
  TTimer* FTimer = nullptr;
  // Blink phases left before the caret stays steady; -1: no limit.
  int FBlinksLeft = -1;
};

// Draws the carets of Form's controls (the form's paint calls it last).
void PaintCarets(TCustomForm& Form, TCanvas& Canvas);
// The window's pixels of R moved by DY: each caret of Form shown in R
// invalidates where the move took its old pixels, and its own place,
// which the move covered with others.
void ScrollCarets(TCustomForm& Form, const TRectD& R, double DY);

}  // namespace ht
