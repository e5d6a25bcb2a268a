// TElement: building the boxes and runs of a styled element and resolving
// its content size from CSS (widths, heights, min and max, box-sizing,
// intrinsic sizes with their ratio, shrink-to-fit).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "htcanvas/attributes.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/freshcontainer.h"
#include "htmlcss/measure.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/layoutprep.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

using namespace boxrules;



float Clamp(float V, float Lo, float Hi) { return std::max(Lo, std::min(Hi, V)); }

// Intrinsic sizes are in CSS pixels of the content, scaled with the
// document's fit-to-page zoom.
float IntrinsicScale(TElement* E) {
  float z = E->FStyle ? E->FStyle->Zoom : 1.0f;
  if (E->Document) z *= E->Document->FitZoom;
  return z;
}

// Run Index of the Runs an element makes (one for a box, two for the edges
// of an inline element); its list takes room for all of them at once.
THtLineBlock* ReuseRun(TElement* E, int Index, int Runs) {
  THtLineBlocks* list = E->LineBlocks;
  if (list->Count() > Index) {
    THtLineBlock* r = list->GetBlock(Index);
    r->Flags.Clear();
    r->UpdateFlags();
    return r;
  }
  if (list->Capacity() < Runs) list->SetCapacity(Runs);
  while (list->Count() < Index) list->CreateBlock(E);
  return list->CreateBlock(E);
}

void CalcPseudoBoxes(TStyledHTMLNode* Pseudo, TFlow* Flow) {
  if (auto* p = ObjectAs<TElement>(Pseudo)) p->CalcBoxes(Flow);
}

TFlow* ContainerFlow(TStyledHTMLNode* Pseudo) {
  auto* c = Pseudo ? ObjectAs<TElement>(Pseudo->Container) : nullptr;
  return c ? c->CreateSelfFlow() : nullptr;
}

// The content height Body fills: its parent's. The page's root has that
// from the viewport as a layout pass starts it, and grows to the page's
// extent once the pass is done; the body laid out again in place after
// that must fill the viewport, not the page it was, or it keeps a height
// its content shrank from.
float BodyFillHeight(TElement* Body) {
  TElement* root = Body->Parent();
  THtDocument* doc = Body->Document;
  if (root != doc || doc->Paged) return root->InnerHeight;
  THtCanvas* surface = doc->Surface;
  const float scale = surface && surface->ScaleFactor() > 0 ? surface->ScaleFactor() : 1.0f;
  const float start =
      doc->AdaptiveZoom ? std::ceil(doc->ClientHeight / scale) : static_cast<float>(doc->ClientHeight);
  // The root's own spacing (and bar) stays what its box takes off.
  return start - (root->OuterRect.Height() - root->InnerHeight);
}

}  // namespace

namespace boxrules {
namespace {
// The container of S's element when it is the element's parent, else nil:
// it is then the parent's style that S inherits from.
const TStyledHTMLNode* ParentContainer(const TBaseElementStyle* S) {
  const TStyledHTMLNode* e = S->FElement;
  const TStyledHTMLNode* c = e ? e->Container : nullptr;
  return c && static_cast<const THtNode*>(c) == e->FParent ? c : nullptr;
}
}  // namespace

TBaseElementStyle* ParentStyleOf(const TBaseElementStyle* S) {
  const TStyledHTMLNode* c = ParentContainer(S);
  return c ? c->FStyle : S->ParentStyle();
}

TVAlign VerticalAlignOf(TBaseElementStyle* S, const THtDocument* D) {
  const TStyledHTMLNode* c = ParentContainer(S);
  if (c && !S->PropertySet.Contains(cspVerticalAlign) && (!c->FStyle || c->FStyle->fDisplay != dsInline))
    return vaBaseLine;
  return TElementStyle::VerticalAlignIn(S, D);
}

TCSSTextTransform InheritedTextTransform(TBaseElementStyle* S, const THtDocument* D) {
  const TStyledHTMLNode* c = ParentContainer(S);
  return TElementStyle::TextTransformIn(c && c->FStyle && !S->PropertySet.Contains(cspTextTransform) ? c->FStyle : S,
                                        D);
}

TCSSWordBreak InheritedWordBreak(TBaseElementStyle* S, const THtDocument* D) {
  const TStyledHTMLNode* c = ParentContainer(S);
  return TElementStyle::WordBreakIn(c && c->FStyle && !S->PropertySet.Contains(cspWordBreak) ? c->FStyle : S, D);
}
}  // namespace boxrules

bool TElement::IsFlexItem() {
  if (IsText() || !FStyle || FStyle->fDisplay == dsNone) return false;
  if (DisplayOf(Container) != dsFlex) return false;
  return FStyle->fPosition != epAbsolute && FStyle->fPosition != epFixed;
}

bool TElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  Width = Height = 0;
  HasRatio = false;
  return false;
}

bool TElement::IntrinsicBaseline(float&) { return false; }

void TElement::CalcElementHeight() { CalcBoxHeight(); }

void TElement::CalcBoxes(TFlow* Flow) {
  // Text elements build their runs themselves.
  if (Flags.Contains(efDestroying) || IsText()) return;
  // Runs go into the container's flow, and freeing them relies on that:
  // the container must follow the displays of this pass.
  if (Container != this) FindContainer();
  // The children find their containers from here.
  const TFreshContainer fresh(this);
  // Box building decides the size flags afresh: the root starts fixed and
  // definite, and what an earlier pass added does not linger. (Never reset,
  // the root was never definite, so no percentage width of the viewport
  // and no left-and-right stretched box took effect.)
  CalcSizeFlags(true);
  if (DisplayOf(this) == dsTableCell && Container && Container->SizeFlags.Contains(sfDefiniteWidth))
    if (auto* cell = ObjectAs<TTableCell>(this))
      if (auto* table = ObjectAs<TTableElement>(cell->Table()); table && table->ColCount == 1)
        SizeFlags.Include(sfDefiniteWidth);
  ContentWidth = ContentHeight = 0;
  const TDisplayStyle d = DisplayOf(this);
  if (d == dsInline)
    CalcInlineBoxes(Flow);
  else if (d != dsNone)
    CalcBlockBoxes(Flow);
  Flags.Exclude(efSpellChecked);
}

void TElement::CalcChildBoxes(TFlow* Flow) {
  // Each child built is prepared for the layout pass at once, while it is
  // in cache, as long as every child before it could be (layoutprep.h).
  bool prepared = layoutprep::Preparing();
  for (int i = 0, n = Count(); i < n; ++i) {
    auto* c = NodeAsElement(FNodes->GetNode(i));
    if (!c) continue;
    if (DisplayOf(c) == dsNone) {
      c->HideControls();
    } else {
      c->CalcBoxes(Flow);
      prepared = prepared && layoutprep::PrepareBuilt(c);
    }
  }
  layoutprep::EndChildren(prepared);
}

void TElement::CalcBlockBoxes(TFlow* Flow) {
  if (FFloatMap) FFloatMap->Reset();
  // A new flow is reset too: the reset takes the first line's indent
  // (text-indent, an inside list marker) from the style.
  if (!SelfFlow && (FNodes || Before || After)) CreateSelfFlow();
  if (SelfFlow) SelfFlow->Reset();
  const float dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
  float MinW = static_cast<float>(MinWidth()), MaxW = static_cast<float>(MaxWidth());
  if (IsFlexItem()) InnerWidth = 0;
  CalcBoxSize(dX, dY, MinW, MaxW);

  const TDisplayStyle d = DisplayOf(this);
  const bool containerFixed = Container && Container->SizeFlags.Contains(sfFixedWidth);
  if (SizeFlags.Contains(sfDefiniteWidth) && containerFixed && d != dsTableCell) SizeFlags.Include(sfFixedWidth);
  if (containerFixed && (d == dsBlock || d == dsListItem) && DisplayOf(Container) != dsFlex &&
      !PositionedOut(PositionOf(this)) && !Floated(this))
    SizeFlags += TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};

  CalcPseudoBoxes(Before, ContainerFlow(Before));
  if (FNodes && FNodes->Count() > 0) {
    layoutprep::StartChildren();
    CalcChildBoxes(SelfFlow);
    layoutprep::NoteBlock(this);
  }
  CalcPseudoBoxes(After, ContainerFlow(After));
  CalcMinMaxWidth(MinW, MaxW);
  if ((d == dsInlineBlock || d == dsInlineFlex) && !SizeFlags.Contains(sfDefiniteWidth))
    InnerWidth = MaxContentWidth();
  OuterRect.Right = OuterRect.Left + InnerWidth + dX;

  THtLineBlock* r = ReuseRun(this, 0, 1);
  r->Flags.Exclude(trfProcessed);
  r->SetXSize(CalcWidth());
  r->VAlign = FStyle ? TElementStyle::VerticalAlignIn(FStyle, Document) : vaBaseLine;
  if (Floated(this)) r->SetXSize(std::max(r->XSize(), MinContentWidth()));
  if (SizeFlags.Contains(sfFixedHeight))
    r->SetYSize(InlineLevelBox(d) ? InnerHeight + InnerDeltaY() + BorderTop + BorderBottom : InnerHeight + dY);
  if (InlineLevelBox(d)) {
    r->Start = r->Count = 1;
    const TWhiteSpace ws = FStyle ? FStyle->WhiteSpace : wsNormal;
    if (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap)
      r->Flags += THtTextRunFlags{trfBreakBefore, trfBreakAfter};
    if (!IsReplacedElement() && d != dsInlineTable && Count() > 0)
      r->Ascent = std::max(0.0f, r->LogicalHeight - PaddingBottom - MarginBottom - BorderBottom - MarginTop);
    else
      r->Ascent = std::max(0.0f, r->LogicalHeight - BorderTop - MarginTop);
    if (float b; r->VAlign != vaMiddle && IsReplacedElement() && IntrinsicBaseline(b)) r->Ascent = BorderTop + PaddingTop + b;
    if (r->VAlign == vaMiddle) r->Ascent /= 2;
  } else {
    r->Ascent = r->LogicalHeight;
  }
  if (Flow) Flow->AddBlock(r);
  if (Floated(this))
    if (auto* bc = ObjectAs<TElement>(BlockContainer()); bc && bc->SelfFlow) {
      TFlow* f = bc->SelfFlow;
      f->MinWidth = std::max(f->MinWidth, MinContentWidth() + dX);
      if (SizeFlags.Contains(sfFixedWidth)) f->MinWidth = std::max(f->MinWidth, InnerWidth + dX);
    }
}

void TElement::CalcInlineBoxes(TFlow* Flow) {
  if (IsReplacedElement()) {
    const float dX = InnerDeltaX() + OuterDeltaX(), dY = InnerDeltaY() + OuterDeltaY();
    const float MinW = static_cast<float>(MinWidth()), MaxW = static_cast<float>(MaxWidth());
    const float MinH = static_cast<float>(MinHeight()), MaxH = static_cast<float>(MaxHeight());
    int w = 0, h = 0;
    bool keepRatio = false;
    float ratio = 1;
    InnerWidth = InnerHeight = 0;
    if (HasIntrinsicSize(w, h, keepRatio)) {
      const float z = IntrinsicScale(this);
      InnerWidth = Clamp(static_cast<float>(w) * z, MinW, MaxW);
      InnerHeight = Clamp(static_cast<float>(h) * z, MinH, MaxH);
      if (h > 0.01) ratio = static_cast<float>(w) / static_cast<float>(h);
    }
    const TMeasure cw = FStyle ? FStyle->Width() : TMeasure{}, ch = FStyle ? FStyle->Height() : TMeasure{};
    // A border-box size holds the padding and the border, with one side
    // set as with both (form controls are border boxes by default).
    float bx = 0, by = 0;
    if (FStyle && FStyle->BoxSizing() == bsBorderbox) {
      const bool border = FStyle->GeneralProps.Contains(cgBorder);
      bx = InnerDeltaX() + (border ? BorderLeft + BorderRight : 0);
      by = InnerDeltaY() + (border ? BorderTop + BorderBottom : 0);
    }
    if (!cw.Auto() && !ch.Auto()) {
      const float W = std::max(0.0f, cw.ToPixels() - bx), H = std::max(0.0f, ch.ToPixels() - by);
      if (SizeFlags.Contains(sfDefiniteWidth)) InnerWidth = Clamp(W, MinW, MaxW);
      if (SizeFlags.Contains(sfDefiniteHeight)) InnerHeight = Clamp(H, MinH, MaxH);
    } else if (!cw.Auto()) {
      const float W = std::max(0.0f, std::round(cw.ToPixels()) - bx);
      if (SizeFlags.Contains(sfDefiniteWidth)) InnerWidth = Clamp(W, MinW, MaxW);
      if (keepRatio && ratio != 0) InnerHeight = Clamp(InnerWidth / ratio, MinH, MaxH);
    } else if (!ch.Auto()) {
      const float H = std::max(0.0f, std::round(ch.ToPixels()) - by);
      if (SizeFlags.Contains(sfDefiniteHeight)) InnerHeight = Clamp(H, MinH, MaxH);
      // The ratio decides the width as it is; a max-width does not reshape it.
      if (keepRatio) InnerWidth = InnerHeight * ratio;
    }
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
    THtLineBlock* r = ReuseRun(this, 0, 1);
    r->Start = r->Count = 1;
    r->SetXSize(InnerWidth + dX);
    r->SetYSize(InnerHeight + dY);
    r->Ascent = r->LogicalHeight;
    r->VAlign = FStyle ? TElementStyle::VerticalAlignIn(FStyle, Document) : vaBaseLine;
    if (float b; r->VAlign != vaMiddle && IntrinsicBaseline(b)) r->Ascent = BorderTop + PaddingTop + b;
    r->Bidi = bdNeutral;
    if (Flow) Flow->AddBlock(r);
  } else {
    // The direction only decides which padding opens the box: with equal
    // paddings (most inline elements have none) it is not looked up.
    const bool rtl = std::bit_cast<uint32_t>(FPaddingLeft) != std::bit_cast<uint32_t>(FPaddingRight) && FStyle &&
                     TElementStyle::DirectionIn(FStyle, Document) == cdRTL;
    // Both runs are this element's: they share its writing direction, which
    // swaps their logical sizes.
    const bool vertical = Flags.Contains(efVertical);
    const auto setSize = [vertical](THtLineBlock* R, float X, float Y) {
      (vertical ? R->LogicalHeight : R->LogicalWidth) = X;
      (vertical ? R->LogicalWidth : R->LogicalHeight) = Y;
    };
    // A first layout makes the edges; the closing one is made with the
    // flags the opening one was given, which depend on the element alone.
    THtLineBlocks* runs = LineBlocks;
    const bool made = runs->Count() == 0;
    THtTextRunFlags madeFlags;
    THtLineBlock* open;
    if (made) {
      if (runs->Capacity() < 2) runs->SetCapacity(2);
      open = runs->CreateBlock(this);
      madeFlags = open->Flags;
    } else {
      open = ReuseRun(this, 0, 2);
    }
    open->Bidi = bdNeutral;
    open->VAlign = FStyle ? VerticalAlignOf(FStyle, Document) : vaBaseLine;
    if (const int children = Count(); children > 0 || Before || After) {
      // The box is as high as a line of its font: the first child's when it
      // is text, else its own style's (also when only generated content
      // fills it). A text styled again since it took its font (its block
      // joined another) is not measured yet: its font is the old style's.
      THtFont* font = nullptr;
      if (auto* t = children > 0 ? ObjectAs<TTextElement>(GetChild(0)) : nullptr;
          t && t->Font && !t->TextFlags.Contains(tfFontChanged))
        font = t->Font;
      else if (auto* es = AsElementStyle(FStyle))
        font = es->GetFont();
      InnerHeight = font ? font->LineHeight : 0;
      setSize(open, MarginLeft + BorderLeft + (rtl ? FPaddingRight : FPaddingLeft), InnerHeight);
      // Every inline box carries sfFixedHeight, and a height is not auto
      // without a declaration: Height() is asked only then (and when
      // absolutely positioned, where asking sets the container's base).
      const bool declaredHeight = FStyle && (FStyle->PropertySet.Contains(cspHeight) || FStyle->fPosition == epAbsolute);
      open->Ascent = SizeFlags.Contains(sfFixedHeight) && declaredHeight && !FStyle->Height().Auto()
                         ? FStyle->Height().ToPixels()
                         : (font ? font->Ascent : 0) + BorderTop;
    } else {
      open->LogicalWidth = open->LogicalHeight = open->Ascent = 0;
    }
    open->Flags += THtTextRunFlags{trfInlineStart, trfProhibitRightBreak};
    if (Flow) Flow->AddBlock(open);
    // Generated content is inside the box, between its start and end runs
    // (within its padding and border).
    const auto pseudoFlow = [](TStyledHTMLNode* P) -> TFlow* {
      TStyledHTMLNode* c = P->Container;
      if (!c || DisplayOf(c) != dsInline) return ContainerFlow(P);
      auto* cc = ObjectAs<TElement>(c->Container);
      return cc ? cc->SelfFlow : nullptr;
    };
    if (Before) CalcPseudoBoxes(Before, pseudoFlow(Before));
    CalcChildBoxes(Flow);
    if (After) CalcPseudoBoxes(After, pseudoFlow(After));
    THtLineBlock* close = made && runs->Count() == 1 ? runs->CreateBlock(this, madeFlags) : ReuseRun(this, 1, 2);
    setSize(close, MarginRight + BorderRight + (rtl ? FPaddingLeft : FPaddingRight),
            vertical ? open->LogicalWidth : open->LogicalHeight);
    close->Ascent = open->Ascent;
    close->VAlign = open->VAlign;
    close->Flags.Include(trfInlineEnd);
    close->Bidi = bdNeutral;
    if (Flow) Flow->AddBlock(close);
    return;
  }
  CalcPseudoBoxes(After, ContainerFlow(After));
}

float TElement::CalcBoxSize(float dX, float dY, float MinW, float MaxW) {
  const bool widthSet = CalcBoxWidth(dX, MinW, MaxW);
  const bool heightSet = CalcBoxHeight();
  int w = 0, h = 0;
  bool keepRatio = false;
  if (HasIntrinsicSize(w, h, keepRatio)) {
    const float z = IntrinsicScale(this), W = static_cast<float>(w), H = static_cast<float>(h);
    SizeFlags += TCSSSizeFlags{sfDefiniteWidth, sfDefiniteHeight};
    if (!widthSet) {
      // An auto width is the picture's own, even where a fixed-width
      // container made the box fixed too; a flex item keeps what the line gave it.
      const bool ownWidth = (!FStyle || FStyle->Width().Auto()) && !IsFlexItem();
      if (!SizeFlags.Contains(sfFixedWidth) || ownWidth) InnerWidth = W * z;
      if (ownWidth) SizeFlags.Include(sfFixedWidth);
    }
    if (!heightSet) {
      InnerHeight = H * z;
      if (!FStyle || FStyle->Height().Auto()) SizeFlags.Include(sfFixedHeight);
    }
    if (keepRatio) {
      // A width kept from an earlier pass (a max-width) carries the height.
      if ((widthSet || SizeFlags.Contains(sfFixedWidth)) && !heightSet && w != 0) InnerHeight = InnerWidth * H / W;
      if (heightSet && !widthSet && h != 0) InnerWidth = InnerHeight * W / H;
    }
    const float MaxH = static_cast<float>(MaxHeight());
    if (InnerWidth > MaxW) {
      InnerWidth = MaxW;
      if (keepRatio && !heightSet && w != 0) InnerHeight = MaxW * H / W;
    }
    if (InnerHeight > MaxH) {
      InnerHeight = MaxH;
      if (keepRatio && !widthSet && h != 0) InnerWidth = MaxH * W / H;
    }
    InnerWidth = std::max(InnerWidth, MinW);
    InnerHeight = std::max(InnerHeight, static_cast<float>(MinHeight()));
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
  }
  OuterRect.Right = OuterRect.Left + InnerWidth + dX;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + dY;
  if (LineBlocks->Count() > 0) {
    THtLineBlock* r = LineBlocks->GetBlock(0);
    r->LogicalWidth = InnerWidth;
    r->LogicalHeight = InnerHeight;
  }
  return OuterRect.Bottom;
}

bool TElement::CalcBoxWidth(float dX, float MinW, float MaxW) {
  if (UserWidth() != 0 && !IsReplacedElement()) {
    InnerWidth = static_cast<float>(UserWidth());
    return true;
  }
  TBaseElementStyle* s = FStyle;
  const TMeasure cw = s ? s->Width() : TMeasure{};
  const TBoxSizing bs = s ? s->BoxSizing() : bsContentbox;
  const TDisplayStyle d = DisplayOf(this);
  const TElementPosition pos = PositionOf(this);
  const bool isRoot = !Container || Container == this;
  TStyledHTMLNode* c = isRoot ? this : Container;

  float D = dX;
  if (!cw.Auto()) {
    if (bs == bsBorderbox)
      D = std::max(0.0f, MarginLeft + MarginRight);
    else if (bs == bsPaddingbox)
      D = BorderLeft + BorderRight + FPaddingLeft + FPaddingRight;
  }
  const bool definite = c->SizeFlags.Contains(sfDefiniteWidth) || (!isRoot && ObjectAs<TElement>(c) &&
                                                                   static_cast<TElement*>(c)->IsFlexItem());
  float A;
  if (pos == epRunning && Document)
    A = Document->PageWidthPixels;
  else if (const float* v = pos == epFixed ? ViewportSizeRef(false) : nullptr)
    A = *v;
  else if (pos == epAbsolute || pos == epFixed)
    A = c->BorderRect().Width();
  else
    A = c->InnerWidth;
  // In flow in a multi-column box, the box stands in one column: sized at
  // the container's width it would run under the columns beside it.
  if (TStyledHTMLNode* columns = ColumnsContainer()) A = columns->ColumnBoxWidth();
  // Floats beside the border box narrow it; one that ends within its top
  // margin does not.
  if (!isRoot && !PositionedOut(pos) && AvoidsFloats(this) && !Floated(this) && c->FFloatMap) {
    const float top = OuterRect.Top + MarginTop;
    const float bottom = std::max(top + 1, OuterRect.Bottom - std::max(0.0f, MarginBottom));
    A -= c->GetLeft(top, bottom) + c->GetRight(top, bottom);
  }

  float E;
  bool result = false;
  const bool percent = cw.Relative() && !cw.Auto();
  if (!cw.Auto() && (definite || !percent)) {
    E = cw.ToPixels() - VScrollBarWidth();
    if (d == dsTableCell && definite) E = std::min(E, A - D);
    result = true;
  } else if (definite && (pos == epAbsolute || pos == epFixed) && s && !s->Left().Auto() && !s->Right().Auto()) {
    // The margin box spans from left to right: margins, borders and
    // paddings come out of the content width, as for a block in flow.
    E = A - s->Left().ToPixels() - s->Right().ToPixels() - D - VScrollBarWidth();
    result = true;
  } else if (definite && d == dsTable) {
    E = A - D - c->VScrollBarWidth();
  } else if (IsFlexItem()) {
    const TCSSFlexDirection fd = c->FStyle ? c->FStyle->FlexDirection() : fdRow;
    if (!cw.Auto())
      E = cw.ToPixels();
    else if (fd == fdColumn || fd == fdColumnReverse)
      E = A - dX;
    else
      E = InnerWidth == 0 && SelfFlow ? SelfFlow->MaxContentWidth : InnerWidth;
  } else if (ShrinkToFitDisplay(d) || PositionedOut(pos) || Floated(this)) {
    if (definite) {
      auto* cell = ObjectAs<TTableCell>(this);
      auto* table = cell ? ObjectAs<TTableElement>(cell->Table()) : nullptr;
      if (table && table->ColCount == 1)
        E = std::max(MinContentWidth(), A - D);
      else
        E = std::max(MinContentWidth(), std::min(MaxContentWidth(), A - D));
    } else if ((PositionedOut(pos) || Floated(this)) && !cw.Auto()) {
      E = cw.ToPixels();
    } else {
      E = std::min(MaxContentWidth(), std::max(MinContentWidth(), A - D));
      if (d == dsTableCell && !ObjectAs<TTableCell>(this) && !cw.Auto()) E = std::max(E, std::round(cw.ToPixels()));
    }
    if (pos == epRunning && (d == dsBlock || d == dsListItem))
      E = A - D - (s ? s->Left().ToPixels() + s->Right().ToPixels() : 0);
  } else if (isRoot) {
    E = A;
  } else if (Flags.Contains(efVertical)) {
    E = 0;
  } else {
    E = A - D;
  }
  E = Clamp(E, MinW, MaxW);
  if (!isRoot) {
    if (bs == bsBorderbox && !cw.Auto())
      E -= BorderLeft + BorderRight + FPaddingLeft + FPaddingRight;
    else if (bs == bsPaddingbox)
      E -= (cw.Auto() ? 0 : BorderLeft + BorderRight) + FPaddingLeft + FPaddingRight;
  }
  // Box-sizing can take more than the declared size; a content box is
  // never negative.
  InnerWidth = std::max(0.0f, std::isfinite(E) ? E : 0.0f);
  return result;
}

bool TElement::CalcBoxHeight() {
  if (!Container || Container == this) return true;
  if (UserHeight() != 0 && !IsReplacedElement()) {
    InnerHeight = static_cast<float>(UserHeight());
    return true;
  }
  TBaseElementStyle* s = FStyle;
  const TMeasure ch = s ? s->Height() : TMeasure{};
  const TElementPosition pos = PositionOf(this);
  TStyledHTMLNode* c = Container;
  float H;
  bool result = false;
  const bool percent = ch.Relative() && !ch.Auto();
  if (!ch.Auto() && (c->SizeFlags.Contains(sfDefiniteHeight) || pos == epFixed || !percent)) {
    H = ch.ToPixels();
    result = true;
  } else if ((pos == epAbsolute || pos == epFixed) && s && !s->Top().Auto() && !s->Bottom().Auto()) {
    H = c->InnerHeight + c->InnerDeltaY() - s->Top().ToPixels() - s->Bottom().ToPixels();
    result = true;
  } else if (Document && Document->Body() == this && Parent()) {
    InnerHeight = std::max(0.0f, BodyFillHeight(this) - InnerDeltaY() - OuterDeltaY());
    return true;
  } else {
    // The content's height is already a content height: only the limits
    // are in the box-sizing's terms.
    InnerHeight = ClampContentHeight(this, std::isfinite(ContentHeight) ? ContentHeight : 0.0f);
    return result;
  }
  H = std::max(std::min(H, static_cast<float>(MaxHeight())), static_cast<float>(MinHeight())) - BoxSizingDeltaY(this);
  InnerHeight = std::max(0.0f, std::isfinite(H) ? H : 0.0f);
  return result;
}

void TElement::CalcMinMaxWidth(float& MinW, float& MaxW) {
  const TDisplayStyle d = DisplayOf(this);
  if (d == dsTable || d == dsTableRow || d == dsInlineTable) return;
  if (SelfFlow) SelfFlow->UpdateMinMax();
  const TMeasure cw = FStyle ? FStyle->Width() : TMeasure{};
  if (!SizeFlags.Contains(sfFixedWidth) || d == dsTableCell || IsFlexItem()) {
    if (SelfFlow) {
      // A flex item's flow keeps its content's own minimum: flexing may
      // shrink a declared width down to it.
      const float minC = IsFlexItem() ? SelfFlow->MinWidth : MinContentWidth();
      SelfFlow->MinWidth = std::max({SelfFlow->MinWidth, MinW, minC});
      SelfFlow->MaxContentWidth = std::max(SelfFlow->MaxContentWidth, minC);
    }
  } else if (!cw.Relative()) {
    if (SelfFlow) {
      SelfFlow->MaxContentWidth = std::max(SelfFlow->MaxContentWidth, MinContentWidth());
      SelfFlow->MinWidth = std::max(SelfFlow->MinWidth, InnerWidth);
    } else {
      ContentWidth = std::round(cw.ToPixels());
    }
  }
  const TMeasure mw = FStyle ? FStyle->MaxWidth() : TMeasure{};
  if (SelfFlow && !mw.Relative()) SelfFlow->MaxContentWidth = std::min(SelfFlow->MaxContentWidth, MaxW);
}

float TElement::MinContentWidth() {
  const bool useFlow = SelfFlow && !Flags.Contains(efVertical);
  if (DisplayOf(this) == dsTableCell) return useFlow ? SelfFlow->MinWidth : 0;
  const TMeasure cw = FStyle ? FStyle->Width() : TMeasure{};
  if (!cw.Auto() && !cw.Relative()) {
    const float w = cw.ToPixels();
    return useFlow ? std::max(w, SelfFlow->MinWidth) : w;
  }
  if (useFlow) return SelfFlow->MinWidth;
  if (SizeFlags.Contains(sfFixedWidth)) return IsReplacedElement() ? ContentWidth : InnerWidth;
  return 0;
}

float TElement::MaxContentWidth() {
  return SelfFlow && !Flags.Contains(efVertical) ? SelfFlow->MaxContentWidth : ContentWidth;
}

}  // namespace ht
