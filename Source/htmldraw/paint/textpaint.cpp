// TTextElement: painting its runs with search highlights, the selection
// background and the wavy underline of misspelled words.
#include <algorithm>
#include <cmath>

#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/shadows.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

bool NearlyZero(float V) { return std::fabs(V) <= 1e-4f; }

float OpacityOf(const TTextElement* E) { return E->FStyle ? E->FStyle->CalculatedOpacity : 1.0f; }

// Underline and strike-out show even under spaces, so the callers use this to decide whether a
// blank run still has to be painted.
bool UnderlinedOrStruck(const TTextElement* E) {
  if (!E->FStyle) return false;
  const THtFontStyles s = E->FStyle->TextStyle();
  return s.Contains(hfsUnderline) || s.Contains(hfsStrikeOut);
}

TRectF Offset(TRectF R, float DX, float DY) { return TRectF{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

// Lower case of every ASCII letter, one unit for one, as the document keeps
// the search text.
String Lower(String S) {
  // DrawHighlightText turns offsets in the lowered copy back into text positions, so the length
  // must not change; letters outside A to Z keep their case.
  for (Char& c : S)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  return S;
}

}  // namespace

// The highlight and selection backgrounds take their height from here, so they fill the line.
// Without a flow, or with a line index outside it, the block's own height serves.
float TTextElement::RunLineHeight(THtLineBlock* LB, TFlow* Flow) {
  if (Flow && LB->Line >= 0 && LB->Line < Flow->LineCount()) return Flow->Lines[static_cast<size_t>(LB->Line)].Height;
  return LB->LogicalHeight;
}

// Paints the runs in view, and only in the pass whose z-index equals the style's. efDrawn is set
// before any early return, so it doesn't prove that something was painted.
void TTextElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  Flags.Include(efDrawn);
  const int count = LineBlocks->Count();
  if (count == 0 || !Document || !Document->Surface || !FStyle) return;
  if (DI.ZIndex != FStyle->ZIndex || NearlyZero(OpacityOf(this)) || (Empty && TextFlags.Contains(tfNearBlock)))
    return;
  // Nothing is measured for a node out of view.
  TRectF all{1e30f, 1e30f, -1e30f, -1e30f};
  // The union starts inverted, so with no block of positive width Left stays greater than Right
  // and the test below returns.
  for (int i = 0; i < count; ++i) {
    THtLineBlock* b = LineBlocks->GetBlock(i);
    if (b->LogicalWidth <= 0) continue;
    const TRectF r = b->R();
    all = TRectF{std::min(all.Left, r.Left), std::min(all.Top, r.Top), std::max(all.Right, r.Right),
                 std::max(all.Bottom, r.Bottom)};
  }
  if (all.Left > all.Right || !Document->Surface->DocumentRectInView(Offset(all, DI.CX, DI.CY))) return;
  // DT draws no string for a blank, undecorated run, so such text skips the font set-up when its
  // white space is normal or nowrap.
  const TWhiteSpace ws = WhiteSpace();
  if (!(IsBlank(Text()) && (ws == wsNormal || ws == wsNowrap) && !UnderlinedOrStruck(this)))
    ApplyFont(OpacityOf(this), true);
  for (int i = 0; i < count; ++i) {
    THtLineBlock* b = LineBlocks->GetBlock(i);
    if (b->Flags.Contains(trfHidden) || b->LogicalWidth <= 0) continue;
    const TRectF r = Offset(b->R(), DI.CX, DI.CY);
    if (Document->Surface->DocumentRectInView(r)) DT(b, Flow, r, DI);
  }
}

// Paints a single run placed by the flow's origin instead of DI's offsets, and without Draw's
// z-index test.
void TTextElement::DrawRun(TFlow* Flow, THtLineBlock* LB, const THtDrawInfo& DI) {
  Flags.Include(efDrawn);
  if (!LB || !FStyle || NearlyZero(OpacityOf(this)) || (Empty && TextFlags.Contains(tfNearBlock))) return;
  const TRectF r = Offset(LB->R(), Flow ? Flow->OriginX : 0, Flow ? Flow->OriginY : 0);
  const bool blankCollapsible = LB->Flags.Contains(trfBlank) && LB->Flags.Contains(trfCollapsible);
  if (!(blankCollapsible && !UnderlinedOrStruck(this))) {
    if (Font) Font->SetStyle(FStyle->TextStyle());
    TextStyle.Opacity = OpacityOf(this);
  }
  DT(LB, Flow, r, DI);
}

// Layers go from back to front: search highlight, selection, text, spelling wave. A different
// order would put the backgrounds over the glyphs.
void TTextElement::DT(THtLineBlock* LB, TFlow* Flow, TRectF R, const THtDrawInfo&) {
  THtCanvas* g = Document ? Document->Surface : nullptr;
  if (!g || !LB || !FStyle || NearlyZero(OpacityOf(this)) || !g->DocumentRectInView(R)) return;
  R.Right = std::ceil(R.Right);
  // An animation can change the colours between paints, so they are read from the style again each
  // time.
  if (Document->SubscribedtoAnimation) {
    TextStyle.Color = FStyle->TextColor();
    TextStyle.DecorationColor = FStyle->TextDecorationColor();
  }
  if (!Document->HighlightText().empty()) DrawHighlightText(LB, Flow, R);
  const int runEnd = LB->Start + LB->Count;
  // runEnd is one past the last character. With Start 5 and Count 3, a selection starting at 8
  // passes here, and DrawSelectionBackground then rejects it because the last position is 7.
  if (TextFlags.Contains(tfInSelection) && !Document->HideSelection &&
      ((LB->Start >= SelStart && LB->Start <= SelEnd) || (SelStart >= LB->Start && SelStart <= runEnd)))
    DrawSelectionBackground(LB, Flow, R);
  const String& t = Text();
  bool blank = true;
  // Text positions count from 1, hence the i - 1. Any unit above the space character, a no-break
  // space included, makes the run count as not blank.
  for (int i = LB->Start; i < runEnd && blank; ++i)
    if (i >= 1 && static_cast<size_t>(i) <= t.size() && t[static_cast<size_t>(i - 1)] > u' ') blank = false;
  if (UnderlinedOrStruck(this) || !blank) {
    TextStyle.RTL = LB->Bidi == bdRTL;
    if (FStyle->NoTextShadow()) {
      g->DrawString(t, R, Font, TextStyle, LB->Start, LB->Count);
    } else {
      const TElementShadow sh = FStyle->TextShadow();
      g->DrawTextShadow(Copy(t, LB->Start, LB->Count), R, TextStyle, Font, sh.OffsetX.ToPixels(),
                        sh.OffsetY.ToPixels(), sh.Blur.ToPixels(), sh.Color);
    }
  }
  if (Document->SpellChecking) DrawSpellingUnderline(LB, R);
}

// The highlight text must not be empty, which DT checks: the search advances by its length.
void TTextElement::DrawHighlightText(THtLineBlock* LB, TFlow* Flow, const TRectF& R) {
  const String& t = Text();
  const String& hl = Document->HighlightText();
  const int hlen = static_cast<int>(hl.size()), len = static_cast<int>(t.size());
  const int runStart = LB->Start, runEnd = LB->Start + LB->Count;
  // The window reaches one highlight length past both ends, so a match split between runs is found
  // from each. A run with Start 10 and Count 5 and a highlight of 3 units search positions 7 to
  // 18.
  const int from = std::max(1, runStart - hlen), to = std::min(len, runEnd + hlen);
  if (to < from) return;
  const String window = Lower(t.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
  THtBrush* brush = nullptr;
  for (size_t at = window.find(hl); at != String::npos; at = window.find(hl, at + hl.size())) {
    const int p = from + static_cast<int>(at), e = p + hlen - 1;
    if (p > runEnd) break;
    if (e < runStart) continue;
    // A match begun in an earlier run starts at the left edge; one that reaches the last character
    // or beyond extends to the right edge. In a run of 10 to 14, a match at 11 to 13 is measured
    // at both ends.
    const float x1 = p <= runStart ? 0 : TextWidth(t, runStart, p - runStart);
    const float x2 = e < runEnd - 1 ? TextWidth(t, runStart, e - runStart + 1) : R.Width() + 1;
    if (x2 - x1 <= 1) continue;
    if (!brush) brush = Document->Surface->GetBrush(Document->HighlightTextColor);
    Document->Surface->FillRectangle(brush, R.Left + x1, R.Top, x2 - x1 + 1, RunLineHeight(LB, Flow));
  }
}

// SelStart and SelEnd are both inclusive here.
void TTextElement::DrawSelectionBackground(THtLineBlock* LB, TFlow* Flow, const TRectF& R) {
  const int runStart = LB->Start, runLast = LB->Start + LB->Count - 1;
  if (SelStart > runLast) return;
  const String& t = Text();
  float x1, x2;
  if (LB->Bidi != bdRTL) {
    x1 = SelStart <= runStart ? 0 : TextWidth(t, runStart, SelStart - runStart);
    x2 = SelEnd >= runLast ? R.Width() : TextWidth(t, runStart, SelEnd - runStart + 1);
  } else {
    // Right to left, the first character stands at the right edge, so the left edge is the width
    // of what follows the selection. For a run of 1 to 10 with 3 to 6 selected, x1 measures 7 to
    // 10 and x2 measures 3 to 10.
    x1 = SelEnd >= runLast ? 0 : TextWidth(t, SelEnd + 1, runLast - SelEnd);
    x2 = SelStart <= runStart ? R.Width() : TextWidth(t, SelStart, runLast - SelStart + 1);
  }
  if (x2 - x1 <= 1) return;
  // The mask turns an opaque alpha of FF into 40, about a quarter, so what lies beneath stays
  // visible.
  const uint32_t color = ParseHtmlColor(u"highlight") & 0x40FFFFFFu;
  Document->Surface->FillRectangle(Document->Surface->GetBrush(color), R.Left + x1, R.Top, x2 - x1,
                                   RunLineHeight(LB, Flow));
}

void TTextElement::DrawSpellingUnderline(THtLineBlock* LB, const TRectF& R) {
  if (!LB->Flags.Contains(trfSpellIncorrect) || !Visible() || NearlyZero(OpacityOf(this))) return;
  // Half a pixel above the rounded bottom: 20.3 gives 19.5.
  const float y = static_cast<float>(RoundEven(R.Bottom)) - 0.5f;
  Document->Surface->DrawWavyLine(R.Left, y, R.Right, y, Document->Surface->GetPen(0xFFFF0000u, 0.5f));
}

}  // namespace ht
