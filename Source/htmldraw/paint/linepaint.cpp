// DrawLineRuns: consecutive text runs of one line that look alike are
// painted as one string (one text object on surfaces with text layouts,
// where colour and decoration changes become character ranges), instead of
// run by run.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "htcanvas/attributes.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmlcss/shadows.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/paint/linepaint.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

const THtTextRunFlags kJustifyMask{trfText, trfSpace, trfBlank};

bool PassesMask(const THtTextRunFlags& Mask, const THtLineBlock* R) {
  return (Mask * R->Flags) == THtTextRunFlags{trfText};
}

bool HasTextShadow(const TElement* E) { return E->FStyle && !E->FStyle->NoTextShadow(); }
int ZOf(const TElement* E) { return E->FStyle ? E->FStyle->ZIndex : 0; }
bool DeclaresWordSpacing(const TElement* E) {
  return E->FStyle && E->FStyle->PropertySet.Contains(cspWordSpacing);
}
bool VisibleText(const THtLineBlock* R) { return R->IsText() && !R->Flags.Contains(trfHidden); }
bool Ellipsis(const TElement* E) { return E->FStyle && E->FStyle->TextOverflow() == toEllipsis; }

bool IsBlankText(const String& S) {
  for (Char c : S)
    if (c != u' ' && c != 0xA0 && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

// A text run whose characters went into the stretch at Pos (1-based).
struct TPiece {
  THtLineBlock* Run;
  TTextElement* E;
  int Pos;
  int Len;
};

// The pieces of a stretch. Most stretches take a run or a few (a table
// cell's text is one): those stay in place, so painting a stretch does not
// allocate for them.
class TPieces {
 public:
  void push_back(const TPiece& P) {
    if (FCount < kInline) {
      FInline[FCount++] = P;
      return;
    }
    if (FMore.empty()) FMore.assign(FInline.begin(), FInline.end());
    FMore.push_back(P);
    ++FCount;
  }
  const TPiece* begin() const { return FCount <= kInline ? FInline.data() : FMore.data(); }
  const TPiece* end() const { return begin() + FCount; }

 private:
  static constexpr size_t kInline = 4;
  std::array<TPiece, kInline> FInline;
  std::vector<TPiece> FMore;  // all pieces once past kInline
  size_t FCount = 0;
};

// The text runs of a line painted as one string.
struct TStretch {
  String Text;
  TPieces Pieces;  // every text run taken, with what it appended
  THtLineBlock* Last = nullptr;  // the stretch's last run, text or inline edge
};

// The blended selection over a stretch, in the flow's coordinates.
struct TSelectionSpan {
  bool Selected = false, LeftMeasured = false;
  float Left = 0, Right = 0;
};

// 1-2. The runs after Start that join its stretch: text of the same line,
// direction, alignment, font and layer, and inline edges with no width
// between them (their backgrounds painted under the text). A run that would
// look different, or that the merge mask keeps apart, ends the stretch.
TStretch CollectStretch(THtLineWalk& W, THtLineBlock* Start, TTextElement* SE, float Opacity) {
  TFlow* flow = W.Flow;
  TStretch s;
  s.Text = Start->DisplayText();
  s.Pieces.push_back(TPiece{Start, SE, 1, Length(s.Text)});
  THtFont* font = SE->Font;
  THtTextRunFlags mask = W.Mask;
  THtLineBlock* last = Start;
  THtLineBlock* lastText = Start;
  for (THtLineBlock* n = Start->NextBlock(); n; n = n->NextBlock()) {
    const THtTextRunFlags f = n->Flags;
    if (!f.Contains(trfInlineStart) && !f.Contains(trfInlineEnd) && !f.Contains(trfText)) break;
    if (!(n->Bidi == Start->Bidi || (n->Bidi != bdRTL && Start->Bidi != bdRTL))) break;
    if (n->Line != Start->Line || n->VAlign != Start->VAlign) break;
    if (f.Contains(trfTab) || Start->Flags.Contains(trfTab)) break;
    if (n == flow->LastBlocktoPrint || !n->E) break;
    if (InvisibleText(n)) break;
    if (n->E != last->E && (HasTextShadow(n->E) != HasTextShadow(last->E) || ZOf(n->E) != ZOf(last->E))) break;
    if (!f.Contains(trfText)) {
      // Padding or a border of an inline box splits the line.
      if (!W.UseLayouts || n->LogicalWidth != 0) break;
      // Its background and border go under the text.
      if (f.Contains(trfInlineStart)) n->E->DrawRun(flow, n, W.DI);
      last = n;
      continue;
    }
    if (DeclaresWordSpacing(last->E)) mask = kJustifyMask;
    if (n->E != last->E) {
      if (!PassesMask(mask, n)) break;
      if (!n->E->FStyle || n->E->FStyle->IntFontSize != SE->FStyle->IntFontSize ||
          n->E->FStyle->FontFamily() != SE->FStyle->FontFamily())
        break;
    }
    if (!PassesMask(mask, lastText)) break;
    auto* ne = ObjectAs<TTextElement>(n->E);
    if (!ne) break;
    if (ne != SE) ne->ApplyFont(Opacity, true);
    int appended = 0;
    if (VisibleText(n)) {
      if (!ne->Font || !font || ne->Font->Size() != font->Size() || ne->Font->Family() != font->Family()) break;
      // Only runs with a width give characters; ranges follow what was
      // appended.
      if (n->LogicalWidth > 0) {
        const String t = n->DisplayText();
        appended = Length(t);
        s.Text += t;
      }
    }
    s.Pieces.push_back(TPiece{n, ne, Length(s.Text) - appended + 1, appended});
    last = n;
    lastText = n;
  }
  s.Last = last;
  return s;
}

// 6. The text object of a surface with text layouts, carrying the starting
// element's ellipsis and text shadow; nil on other surfaces.
std::unique_ptr<THtTextObject> MakeTextObject(const THtLineWalk& W, THtCanvas* Surface, const String& Text,
                                              THtFont* Font, TTextElement* SE, const TRectF& R) {
  std::unique_ptr<THtTextObject> to;
  if (!W.UseLayouts) return to;
  to.reset(Surface->CreateTextObject(Text, Font, SE->TextStyle, R, 1, Length(Text)));
  if (to) {
    to->Ellipsis = Ellipsis(SE);
    if (HasTextShadow(SE)) {
      const TElementShadow sh = SE->FStyle->TextShadow();
      to->Shadow = true;
      to->ShadowX = sh.OffsetX.ToPixels();
      to->ShadowY = sh.OffsetY.ToPixels();
      to->ShadowColor = sh.Color;
    }
  }
  return to;
}

// 9. Run by run: the style and colour ranges of the text object where a
// run looks other than the first, the selection (painted under the text,
// or measured to be blended over it) and the spelling marks.
TSelectionSpan MarkPieces(THtLineWalk& W, const TStretch& S, TTextElement* SE, THtTextObject* To) {
  TFlow* flow = W.Flow;
  THtDocument* doc = W.Owner->Document;
  THtCanvas* surface = doc->Surface;
  auto runRect = [&](const THtLineBlock* Run) { return Shifted(Run->R(), flow->OriginX, flow->OriginY); };
  const THtFontStyles startStyle = SE->FStyle->CalculatedTextStyle;
  const int len = Length(S.Text);
  TSelectionSpan sel;
  for (const TPiece& p : S.Pieces) {
    TTextElement* e = p.E;
    if (To && e->FStyle && p.Len > 0 && p.Pos <= len) {
      const int count = std::min(p.Len, len - p.Pos + 1);
      const THtFontStyles st = e->FStyle->CalculatedTextStyle;
      if (st != startStyle || st.Contains(hfsUnderline) || st.Contains(hfsStrikeOut))
        To->SetStyle(st, p.Pos, count, e->TextStyle.DecorationColor, e->FStyle->TextDecorationStyle());
      if (e->TextStyle.Color != SE->TextStyle.Color && !doc->DefaultColorOnly)
        To->SetColor(e->TextStyle.Color, p.Pos, count);
    }
    const THtLineBlock* run = p.Run;
    const int runStart = run->Start, runLast = run->Start + run->Count - 1;
    if (e->TextFlags.Contains(tfInSelection) && !doc->HideSelection &&
        ((runStart >= e->SelStart && runStart <= e->SelEnd) || (e->SelStart >= runStart && e->SelStart <= runLast + 1))) {
      if (!doc->BlendedSelection) {
        e->DrawSelectionBackground(p.Run, flow, runRect(run));
      } else if (e->Font) {
        sel.Selected = true;
        const String& t = e->Text();
        const float scale = surface->ScaleFactor();
        auto width = [&](int From, int Count) {
          return Count > 0 ? surface->MeasureString(t, e->Font, e->TextStyle, scale, From, Count) : 0.0f;
        };
        if (!sel.LeftMeasured) {
          sel.Left = run->Left + (e->SelStart <= runStart ? 0 : width(runStart, e->SelStart - runStart));
          sel.LeftMeasured = true;
        }
        sel.Right = e->SelEnd >= runLast ? run->Left + run->LogicalWidth
                                         : run->Left + width(runStart, e->SelEnd - runStart + 1);
      }
    }
    if (doc->SpellChecking) e->DrawSpellingUnderline(p.Run, runRect(run));
  }
  return sel;
}

}  // namespace

THtLineBlock* DrawLineRuns(THtLineWalk& W, THtLineBlock* Start) {
  auto* se = ObjectAs<TTextElement>(Start->E);
  TElement* owner = W.Owner;
  THtDocument* doc = owner->Document;
  if (!se || !se->FStyle || !doc || !doc->Surface) return Start;
  THtCanvas* surface = doc->Surface;
  TFlow* flow = W.Flow;
  const float opacity = owner->FStyle ? owner->FStyle->CalculatedOpacity : 1.0f;
  se->ApplyFont(opacity, true);
  THtFont* font = se->Font;
  TStretch s = CollectStretch(W, Start, se, opacity);
  String& text = s.Text;
  THtLineBlock* last = s.Last;

  // 3. Tabs and carriage returns show as blanks; a hyphenated end adds "-".
  for (Char& c : text)
    if (c == u'\r' || c == u'\t') c = u' ';
  if (last->Flags.Contains(trfHyphen)) text += u"-";

  // 4. The stretch's box.
  THtLineBlock* lastVisible = last;
  while (lastVisible != Start && !VisibleText(lastVisible)) lastVisible = lastVisible->PreviousBlock();
  const TRectF rs = Start->R(), rl = lastVisible->R();
  TRectF r{std::min(rs.Left, rl.Left), rs.Top, std::max(rs.Right, rl.Right), rs.Bottom};
  const bool ellipsis = Ellipsis(owner);
  if (ellipsis && owner->Container) r.Right = std::min(r.Right, owner->Container->InnerWidth);

  // 5. Culling.
  if (text.empty() || !owner->RectInView(Shifted(r, flow->OriginX, flow->OriginY))) return last;
  const THtFontStyles startStyle = se->FStyle->CalculatedTextStyle;
  const bool paint = !IsBlankText(text) || startStyle.Contains(hfsUnderline) || startStyle.Contains(hfsStrikeOut);
  std::unique_ptr<THtTextObject> to = MakeTextObject(W, surface, text, font, se, r);

  // 7-8. Canvas coordinates; search highlights under the text.
  r = Shifted(r, flow->OriginX, flow->OriginY);
  if (!doc->HighlightText().empty())
    for (const TPiece& p : s.Pieces) {
      p.E->Flags.Include(efDrawn);
      p.E->DrawHighlightText(p.Run, flow, Shifted(p.Run->R(), flow->OriginX, flow->OriginY));
    }
  if (ellipsis) r.Right = std::min(r.Right, doc->ViewportRect()->Width());
  const TSelectionSpan sel = MarkPieces(W, s, se, to.get());

  // 10. The text; a surface that made no text object draws the string.
  // Only an ellipsis's cut changes r after the culling above.
  if (paint) {
    if (!to) {
      se->TextStyle.RTL = Start->Bidi == bdRTL;
      surface->DrawString(text, r, font, se->TextStyle, 1, Length(text));
    } else if (!ellipsis || owner->RectInView(r)) {
      surface->DrawTextObject(to.get(), r, font);
    }
  }

  // 11. The selection, blended over the page after painting.
  if (W.UseLayouts && doc->BlendedSelection && sel.Selected && sel.LeftMeasured)
    doc->AddSelectionRect(TRectF{sel.Left + flow->OriginX, r.Top, sel.Right + flow->OriginX, r.Bottom});

  // 12. A shadow the surface does not draw with the text.
  if (!W.UseLayouts && HasTextShadow(se)) {
    const TElementShadow sh = se->FStyle->TextShadow();
    surface->DrawTextShadow(text, r, se->TextStyle, font, sh.OffsetX.ToPixels(), sh.OffsetY.ToPixels(),
                            sh.Blur.ToPixels(), sh.Color);
  }
  return last;
}

}  // namespace ht
