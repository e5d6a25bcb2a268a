// Box metrics of the styled node: margins, borders and paddings in pixels,
// the content box, the deltas layout adds to content sizes, the size flags
// that say which sizes are known before layout, min/max sizes, the column
// count, the float-map queries and the display, position and flow tests.
#include <algorithm>
#include <cmath>

#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/freshcontainer.h"
#include "htmlcss/stylednode.h"

namespace ht {

namespace {

// Only percentages count here. An auto length is not a percentage, so callers that care about auto
// test it separately.
bool IsPercent(const TMeasure& M) { return M.FMUnit == muPercent; }

// Single-precision equality with the runtime's default tolerance.
bool SameSingle(float A, float B) {
  // The tolerance grows with the smaller magnitude but is at least 0.0001. For 200 and 200.01 it
  // is about 0.02, so they are equal. For 0.5 and 0.501 the floor of 0.0001 applies and they
  // differ.
  const float eps = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-4f, 1e-4f);
  return A > B ? A - B <= eps : B - A <= eps;
}

bool Declares(const TBaseElementStyle* S, TCSSProperty ID) { return S->PropertySet.Contains(ID); }

// A margin or padding side counts as declared through its shorthand too.
bool DeclaresMargin(const TBaseElementStyle* S, TCSSProperty Side) {
  return Declares(S, Side) || Declares(S, cspMargin);
}
bool DeclaresPadding(const TBaseElementStyle* S, TCSSProperty Side) {
  return Declares(S, Side) || Declares(S, cspPadding);
}

// Floats are not covered, since they are no position value. OutofFlow adds them with a StyleFloat
// test of its own.
bool OutOfFlowPosition(TElementPosition P) {
  return P == epAbsolute || P == epFixed || P == epRunning;
}

bool IsTextNode(TStyledHTMLNode* N) { return N->Flags.Contains(efText) || N->IsText(); }

// Whole pixels of a declared length.
int IntPixels(const TMeasure& M) { return M.ToIntPixels(); }

// Walks up the container chain stop after this many steps: only a chain a
// changed tree has left in a loop is that long.
constexpr int kMaxContainerWalk = 65536;

// A side width with values within 0.0001 of zero made exactly zero.
float Snap(float V) { return std::fabs(V) < 0.0001f ? 0.0f : V; }

}  // namespace

// --- box geometry -------------------------------------------------------------------------

void TStyledHTMLNode::CalcBoxDeltas() {
  // Reads the deltas that need no container size. Percentage paddings and borders are zeroed here
  // and filled in by CalcRelativeBoxDeltas once the container is known.
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  const TDisplayStyle d = s->fDisplay;
  // Top and bottom margins are left to block layout (collapsing).
  if (s->GeneralProps.Contains(cgMargin) && !s->RelativeProps.Contains(cgMargin) &&
      d != dsTableRow && d != dsTableRowGroup && d != dsTableCell) {
    // There is no else branch as for padding and border: when the margin is skipped, both fields
    // keep the values they had.
    MarginRight = s->MarginRight().ToPixels();
    MarginLeft = s->MarginLeft().ToPixels();
  }
  // Percentages wait for CalcRelativeBoxDeltas.
  if (s->GeneralProps.Contains(cgPadding) && !s->RelativeProps.Contains(cgPadding)) {
    PaddingTop = s->PaddingTop().ToPixels();
    FPaddingRight = s->PaddingRight().ToPixels();
    PaddingBottom = s->PaddingBottom().ToPixels();
    FPaddingLeft = s->PaddingLeft().ToPixels();
  } else {
    // Zeroing removes paddings left from an earlier style and gives percentage paddings a defined
    // value until they are resolved.
    PaddingTop = FPaddingRight = PaddingBottom = FPaddingLeft = 0;
  }
  if (s->GeneralProps.Contains(cgBorder) && !s->RelativeProps.Contains(cgBorder)) {
    // Tiny widths become exactly zero, so a computed 0.00005 adds nothing to the sums made from
    // these fields.
    BorderTop = Snap(s->BorderTopWidth().ToPixels());
    BorderRight = Snap(s->BorderRightWidth().ToPixels());
    BorderBottom = Snap(s->BorderBottomWidth().ToPixels());
    BorderLeft = Snap(s->BorderLeftWidth().ToPixels());
  } else {
    BorderTop = BorderRight = BorderBottom = BorderLeft = 0;
  }
  // A vertical box is transposed, not rotated: top trades with left and bottom with right. A
  // padding of 10 on top and 3 on the left becomes 3 on top and 10 on the left. It must follow all
  // the reads above, because it works on the pixel fields and not on the style.
  if (Flags.Contains(efVertical)) {
    std::swap(MarginTop, MarginLeft);
    std::swap(MarginBottom, MarginRight);
    std::swap(PaddingTop, FPaddingLeft);
    std::swap(PaddingBottom, FPaddingRight);
    std::swap(BorderTop, BorderLeft);
    std::swap(BorderBottom, BorderRight);
  }
}

void TStyledHTMLNode::CalcRelativeBoxDeltas() {
  // Overwrites only the groups marked in RelativeProps, reading them from the style afresh, so it
  // can run again on every pass without piling up. CalcSizeFlags calls it before it sets any flag.
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  const bool vertical = Flags.Contains(efVertical);
  if (s->RelativeProps.Contains(cgPadding)) {
    PaddingTop = s->PaddingTop().ToPixels();
    FPaddingRight = s->PaddingRight().ToPixels();
    PaddingBottom = s->PaddingBottom().ToPixels();
    FPaddingLeft = s->PaddingLeft().ToPixels();
    // The swap stays inside the group's branch. A group not read again here was already transposed
    // by CalcBoxDeltas, and a second swap would turn it back.
    if (vertical) {
      std::swap(PaddingTop, FPaddingLeft);
      std::swap(PaddingBottom, FPaddingRight);
    }
  }
  if (s->RelativeProps.Contains(cgBorder)) {
    BorderTop = s->BorderTopWidth().ToPixels();
    BorderRight = s->BorderRightWidth().ToPixels();
    BorderBottom = s->BorderBottomWidth().ToPixels();
    BorderLeft = s->BorderLeftWidth().ToPixels();
    if (vertical) {
      std::swap(BorderTop, BorderLeft);
      std::swap(BorderBottom, BorderRight);
    }
  }
}

void TStyledHTMLNode::CalcRects() {
  // Derives the content size from the outer one. An outer width of 200 with no scroll bar, margins
  // of 10, borders of 1 and paddings of 5 on each side leaves an InnerWidth of 168. OuterRect and
  // the deltas must be up to date before the call.
  float w = OuterRect.Width() - VScrollBarWidth();
  float h = OuterRect.Height() - HScrollBarHeight();
  TBaseElementStyle* s = FStyle;
  if (s) {
    // A table cell's margins take no room.
    if (s->fDisplay != dsTableCell && s->GeneralProps.Contains(cgMargin)) {
      w -= MarginLeft + MarginRight;
      h -= MarginTop + MarginBottom;
    }
    // The raw fields serve here without regard to direction, because only their sum counts and
    // that is the same either way round.
    if (s->GeneralProps.Contains(cgPadding)) {
      w -= FPaddingLeft + FPaddingRight;
      h -= PaddingTop + PaddingBottom;
    }
    if (s->GeneralProps.Contains(cgBorder)) {
      w -= BorderLeft + BorderRight;
      h -= BorderTop + BorderBottom;
    }
  }
  // Nothing is clamped, so a box smaller than its deltas gets a negative inner size. Code that
  // divides or paints by these values has to expect that.
  InnerWidth = w;
  InnerHeight = h;
}

void TStyledHTMLNode::OffsetRects(float dx, float dy) {
  // Only OuterRect is stored. The border, padding and inner rectangles are computed from it on
  // demand and move along, and a shift leaves InnerWidth and InnerHeight as they are.
  OuterRect = TRectF{OuterRect.Left + dx, OuterRect.Top + dy, OuterRect.Right + dx,
                     OuterRect.Bottom + dy};
}

TRectF TStyledHTMLNode::BorderRect() const {
  return TRectF{OuterRect.Left + MarginLeft, OuterRect.Top + MarginTop,
                OuterRect.Right - MarginRight, OuterRect.Bottom - MarginBottom};
}

TRectF TStyledHTMLNode::PaddingRect() const {
  return TRectF{OuterRect.Left + MarginLeft + BorderLeft, OuterRect.Top + MarginTop + BorderTop,
                OuterRect.Right - MarginRight - BorderRight,
                OuterRect.Bottom - MarginBottom - BorderBottom};
}

TRectF TStyledHTMLNode::Rects(int Line) {
  (void)Line;
  // The line number is ignored: the node answers with its one border box whichever line is asked
  // for.
  return BorderRect();
}

TRectF TStyledHTMLNode::InnerRect() {
  // Scroll bars are taken from the right and bottom edges only. The padding accessors are used
  // instead of the fields, so that in right-to-left text the left edge moves in by the right one's
  // padding.
  return TRectF{OuterRect.Left + MarginLeft + BorderLeft + PaddingLeft(),
                OuterRect.Top + MarginTop + BorderTop + PaddingTop,
                OuterRect.Right - VScrollBarWidth() - MarginRight - PaddingRight() - BorderRight,
                OuterRect.Bottom - HScrollBarHeight() - MarginBottom - BorderBottom -
                    PaddingBottom};
}

namespace {
// A node without a style counts as left-to-right.
bool RightToLeft(const TBaseElementStyle* S) { return S && S->CalculatedDirection == cdRTL; }
}  // namespace

// Direction is applied when the padding is read, and the stored fields stay as CalcBoxDeltas left
// them. With FPaddingLeft 40 and FPaddingRight 0, a right-to-left node reports 0 on the left and
// 40 on the right. Swapping the fields as well would cancel this out.
float TStyledHTMLNode::PaddingLeft() const {
  return RightToLeft(FStyle) ? FPaddingRight : FPaddingLeft;
}

float TStyledHTMLNode::PaddingRight() const {
  return RightToLeft(FStyle) ? FPaddingLeft : FPaddingRight;
}

// This is the distance from the outer left edge to the content, the same sum InnerRect adds to
// OuterRect.Left. The two must change together.
float TStyledHTMLNode::LeftDelta() const { return PaddingLeft() + MarginLeft + BorderLeft; }

float TStyledHTMLNode::TopDelta() const { return PaddingTop + MarginTop + BorderTop; }

float TStyledHTMLNode::RightDelta() {
  // The scroll bar belongs to this side, as in InnerRect, which is why LeftDelta has no such term.
  return PaddingRight() + MarginRight + BorderRight + VScrollBarWidth();
}

float TStyledHTMLNode::BottomDelta() {
  return PaddingBottom + MarginBottom + BorderBottom + HScrollBarHeight();
}

// The horizontal deltas are split in two: padding and scroll bar are counted here, margin and
// border in OuterDeltaX. Text nodes answer 0 in both.
float TStyledHTMLNode::InnerDeltaX() {
  if (IsTextNode(this)) return 0;
  float d = VScrollBarWidth();
  // A node without a style still counts its scroll bar, but no padding.
  if (FStyle && FStyle->GeneralProps.Contains(cgPadding)) d += FPaddingLeft + FPaddingRight;
  return d;
}

float TStyledHTMLNode::InnerDeltaY() {
  if (IsTextNode(this)) return 0;
  float d = HScrollBarHeight();
  if (FStyle && FStyle->GeneralProps.Contains(cgPadding)) d += PaddingTop + PaddingBottom;
  return d;
}

float TStyledHTMLNode::OuterDeltaX() {
  if (IsTextNode(this) || !FStyle) return 0;
  float d = 0;
  if (FStyle->GeneralProps.Contains(cgMargin)) d += MarginLeft + MarginRight;
  if (FStyle->GeneralProps.Contains(cgBorder)) d += BorderLeft + BorderRight;
  return d;
}

// An inline box's vertical border and margin take no room in its line; a
// replaced one's border does, as an inline-block's.
float TStyledHTMLNode::OuterDeltaY() {
  if (IsTextNode(this) || !FStyle || (FStyle->fDisplay == dsInline && !IsReplacedElement())) return 0;
  float d = 0;
  if (FStyle->GeneralProps.Contains(cgMargin)) d += MarginTop + MarginBottom;
  if (FStyle->GeneralProps.Contains(cgBorder)) d += BorderTop + BorderBottom;
  return d;
}

namespace {
int RoundEvenInt(double V) {
  // The comparison fails only for NaN, which becomes 0 because converting it to int is undefined.
  if (!(V == V)) return 0;
  // Halves go to the even neighbour under the default rounding mode, so 2.5 gives 2 and 3.5 gives
  // 4. The clamp comes before the cast, since a value outside the int range would make the cast
  // undefined.
  return static_cast<int>(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}
}  // namespace

// The sum is made in double and rounded once, so large page offsets do not lose the fraction that
// decides the rounding.
int TStyledHTMLNode::PageX() { return RoundEvenInt(static_cast<double>(RealLeft()) + InnerRect().Left); }

int TStyledHTMLNode::PageY() { return RoundEvenInt(static_cast<double>(RealTop()) + InnerRect().Top); }

void TStyledHTMLNode::RTLInc(float& X, float Value) const {
  // Moves X forward along the text: to the right normally, to the left in a right-to-left node.
  X = RightToLeft(FStyle) ? X - Value : X + Value;
}

void TStyledHTMLNode::GrowtoContainer() {
  // Marks this node and the containers above it, up to and including the first one with a fixed
  // width. The flag is set before the exit test, so that fixed box is marked too.
  TStyledHTMLNode* n = this;
  for (int steps = 0; n && steps < kMaxContainerWalk; ++steps) {
    const bool hadFixed = n->SizeFlags.Contains(sfFixedWidth);
    n->SizeFlags.Include(sfGrowToContainer);
    if (n->Container == n || hadFixed) break;
    n = n->Container;
  }
}

// --- size flags -------------------------------------------------------------------------

void TStyledHTMLNode::CalcSizeFlags(bool Reset) {
  // Works out which sizes are known before layout. The container's definite flags are read here,
  // so containers have to be done before their contents. A node with display none keeps its old
  // flags, and without Reset new flags are added to those already there.
  TBaseElementStyle* s = FStyle;
  if (!s || s->fDisplay == dsNone) return;
  CalcRelativeBoxDeltas();
  if (Reset) {
    // A node that is its own container is the top of the tree. Its width is given from outside, so
    // it starts as fixed and definite, and the percentages below it can resolve against it.
    if (Container == this)
      SizeFlags = TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
    else
      SizeFlags = TCSSSizeFlags{};
  }
  // A width set by the user counts as an absolute one, whatever the style declares.
  if (GetUserWidth() != 0) {
    SizeFlags.Include(sfFixedWidth);
    SizeFlags.Include(sfDefiniteWidth);
  }
  TStyledHTMLNode* c = Container;
  const bool defWidth = c && c->SizeFlags.Contains(sfDefiniteWidth);
  const bool defHeight = c && c->SizeFlags.Contains(sfDefiniteHeight);
  // A pair is added whole for an absolute length; a percentage makes only
  // the definite partner, and only when the container's dimension is.
  auto addPair = [this](TCSSSizeFlag Fixed, TCSSSizeFlag Definite, bool Percent,
                        bool ContainerDefinite) {
    if (!Percent) {
      SizeFlags.Include(Fixed);
      SizeFlags.Include(Definite);
    } else if (ContainerDefinite) {
      SizeFlags.Include(Definite);
    }
  };

  TDisplayStyle d = s->fDisplay;
  // From here on the local d decides, not fDisplay: a replaced inline element has sizes of its own
  // and goes through the block branches.
  if (d == dsInline && IsReplacedElement()) d = dsInlineBlock;
  const bool blockish = d == dsBlock || d == dsInlineBlock || d == dsTable || d == dsTableCell ||
                        d == dsListItem || d == dsFlex || d == dsInlineFlex || d == dsInlineTable;
  const TElementPosition pos = s->fPosition;
  const bool floated = StyleFloat(s) != fNone;

  // Horizontal.
  if (d == dsInline) {
    // An inline box has its width flags set whatever its container is; only its outer deltas can
    // still depend on percentages.
    SizeFlags.Include(sfFixedWidth);
    SizeFlags.Include(sfDefiniteWidth);
    bool relative = false;
    if (s->GeneralProps.Contains(cgMargin) &&
        (IsPercent(s->MarginRight()) || IsPercent(s->MarginLeft())))
      relative = true;
    else if (s->RelativeProps.Contains(cgPadding) &&
             (IsPercent(s->PaddingRight()) || IsPercent(s->PaddingLeft())))
      relative = true;
    addPair(sfFixedOuterDelta, sfDefiniteOuterDelta, relative, defWidth);
  } else if (d == dsTableRow || d == dsTableRowGroup) {
    // A row or row group copies its container's flags, replacing what was collected so far. The
    // vertical part below skips these displays, so the height flags come from the container as
    // well.
    if (c) SizeFlags = c->SizeFlags;
  } else if (blockish) {
    const TMeasure width = s->Width();
    if (Declares(s, cspWidth) && !width.GetAuto()) {
      // In this branch a cell's declared width is not taken as fixed, even in pixels. Like a
      // percentage, it is definite only when the container's width is.
      if (!IsPercent(width) && d != dsTableCell)
        addPair(sfFixedWidth, sfDefiniteWidth, false, defWidth);
      else if (defWidth)
        SizeFlags.Include(sfDefiniteWidth);
    } else {
      // Equal minimum and maximum widths pin the width as a declared one would: 100px for both
      // makes it fixed and definite. The units must match because the raw numbers are compared,
      // and 100px is not 100%.
      const TMeasure mn = s->MinWidth(), mx = s->MaxWidth();
      if (Declares(s, cspMinWidth) && Declares(s, cspMaxWidth) && !mn.GetAuto() && !mx.GetAuto() &&
          mn.FMUnit == mx.FMUnit && SameSingle(mn.FValue, mx.FValue))
        addPair(sfFixedWidth, sfDefiniteWidth, IsPercent(mn), defWidth);
    }
    const TStyledHTMLNode* cc = c;
    const bool containerFlex = cc && cc->FStyle && cc->FStyle->fDisplay == dsFlex;
    // Floats, positioned boxes, flex items, tables and inline-blocks are left out: their width
    // does not simply follow the container's.
    if (defWidth && (d == dsBlock || d == dsListItem || d == dsFlex) && !floated &&
        (pos == epStatic || pos == epRelative) && !containerFlex) {
      // Stretches to its container.
      SizeFlags.Include(sfDefiniteWidth);
      // Fixed is passed on only by a fixed container. One that is merely definite makes its block
      // definite and no more.
      if (c->SizeFlags.Contains(sfFixedWidth)) SizeFlags.Include(sfFixedWidth);
    } else if (defWidth && (pos == epAbsolute || pos == epFixed) && !s->Left().GetAuto() &&
               !s->Right().GetAuto()) {
      SizeFlags.Include(sfDefiniteWidth);
    } else if (pos == epRunning) {
      // This assigns instead of including, which drops the flags gathered so far. The minimum,
      // maximum and delta pairs below are still added after it.
      SizeFlags = TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
    }
    if (Declares(s, cspMinWidth)) {
      const TMeasure m = s->MinWidth();
      if (!m.GetAuto()) addPair(sfFixedMinWidth, sfDefiniteMinWidth, IsPercent(m), defWidth);
    }
    if (Declares(s, cspMaxWidth)) {
      const TMeasure m = s->MaxWidth();
      if (!m.GetAuto()) addPair(sfFixedMaxWidth, sfDefiniteMaxWidth, IsPercent(m), defWidth);
    }
    const TMeasure ml = s->MarginLeft(), mr = s->MarginRight();
    const TMeasure pl = s->PaddingLeft(), pr = s->PaddingRight();
    // RelativeProps marks whole groups, so a marked group does not prove that a horizontal side is
    // relative. With "margin: 5% 10px" the percentage is only on the top and bottom, the last test
    // finds both horizontal sides in pixels, and the outer delta stays fixed. An auto margin in a
    // marked group does make it relative.
    const bool fixedDelta =
        (!s->RelativeProps.Contains(cgMargin) && !s->RelativeProps.Contains(cgPadding)) ||
        (!DeclaresMargin(s, cspMarginLeft) && !DeclaresMargin(s, cspMarginRight) &&
         !DeclaresPadding(s, cspPaddingLeft) && !DeclaresPadding(s, cspPaddingRight)) ||
        (!mr.GetAuto() && !ml.GetAuto() && !IsPercent(mr) && !IsPercent(ml) && !IsPercent(pr) &&
         !IsPercent(pl));
    addPair(sfFixedOuterDelta, sfDefiniteOuterDelta, !fixedDelta, defWidth);
  }

  // Vertical.
  if (d == dsInline) {
    // An inline box's height limits do not wait for its container, so all six height flags are set
    // at once.
    for (TCSSSizeFlag f : {sfFixedHeight, sfDefiniteHeight, sfFixedMinHeight, sfDefiniteMinHeight,
                           sfFixedMaxHeight, sfDefiniteMaxHeight})
      SizeFlags.Include(f);
    bool relative = false;
    if (s->GeneralProps.Contains(cgMargin) &&
        (IsPercent(s->MarginTop()) || IsPercent(s->MarginBottom())))
      relative = true;
    else if (s->GeneralProps.Contains(cgPadding) &&
             (IsPercent(s->PaddingTop()) || IsPercent(s->PaddingBottom())))
      relative = true;
    addPair(sfFixedOuterVDelta, sfDefiniteOuterVDelta, relative, defHeight);
  } else if (blockish) {
    const TMeasure height = s->Height();
    // Unlike a block's width, an auto height is not stretched to the container. It depends on the
    // content and gets no flag here.
    if (!height.GetAuto()) addPair(sfFixedHeight, sfDefiniteHeight, IsPercent(height), defHeight);
    const TMeasure mn = s->MinHeight(), mx = s->MaxHeight();
    if (!mn.GetAuto() && !mx.GetAuto() && mn.FMUnit == mx.FMUnit &&
        SameSingle(mn.FValue, mx.FValue))
      addPair(sfFixedHeight, sfDefiniteHeight, IsPercent(mn), defHeight);
    // The vertical counterpart of left and right: top and bottom together fix the height against a
    // definite container.
    if (defHeight && (pos == epAbsolute || pos == epFixed) && !s->Top().GetAuto() &&
        !s->Bottom().GetAuto())
      SizeFlags.Include(sfDefiniteHeight);
    if (!mn.GetAuto()) addPair(sfFixedMinHeight, sfDefiniteMinHeight, IsPercent(mn), defHeight);
    if (!mx.GetAuto()) addPair(sfFixedMaxHeight, sfDefiniteMaxHeight, IsPercent(mx), defHeight);
    bool relative = false;
    // Without a marked group and a declared vertical side the delta counts as absolute. Otherwise
    // one auto margin or one percentage among the four values is enough to make it relative.
    if ((s->RelativeProps.Contains(cgMargin) || s->RelativeProps.Contains(cgPadding)) &&
        (DeclaresMargin(s, cspMarginTop) || DeclaresMargin(s, cspMarginBottom) ||
         DeclaresPadding(s, cspPaddingTop) || DeclaresPadding(s, cspPaddingBottom))) {
      const TMeasure mt = s->MarginTop(), mb = s->MarginBottom();
      relative = mt.GetAuto() || IsPercent(mt) || mb.GetAuto() || IsPercent(mb) ||
                 IsPercent(s->PaddingTop()) || IsPercent(s->PaddingBottom());
    }
    addPair(sfFixedOuterVDelta, sfDefiniteOuterVDelta, relative, defHeight);
  }
}

// --- sizes -------------------------------------------------------------------------------

int TStyledHTMLNode::MinWidth() {
  TBaseElementStyle* s = FStyle;
  if (!s) return 0;
  int w = Declares(s, cspMinWidth) ? IntPixels(s->MinWidth()) : 0;
  // A table of fixed width is not made narrower than its declared width: a min-width of 100 and a
  // width of 300 give 300.
  if (s->fDisplay == dsTable && SizeFlags.Contains(sfFixedWidth) && Declares(s, cspWidth))
    w = std::max(w, IntPixels(s->Width()));
  return w;
}

int TStyledHTMLNode::MaxWidth() {
  TBaseElementStyle* s = FStyle;
  // kNoSizeLimit stands for no maximum, so callers can take the smaller value without a special
  // case.
  if (!s || !Declares(s, cspMaxWidth)) return kNoSizeLimit;
  const TMeasure m = s->MaxWidth();
  if (m.GetAuto()) return kNoSizeLimit;
  // A percentage means something only against a definite container width.
  if (m.Relative() && !(Container && Container->SizeFlags.Contains(sfDefiniteWidth)))
    return kNoSizeLimit;
  return IntPixels(m);
}

int TStyledHTMLNode::MinHeight() {
  TBaseElementStyle* s = FStyle;
  return s && Declares(s, cspMinHeight) ? IntPixels(s->MinHeight()) : 0;
}

int TStyledHTMLNode::MaxHeight() {
  TBaseElementStyle* s = FStyle;
  if (!s || !Declares(s, cspMaxHeight)) return kNoSizeLimit;
  const TMeasure m = s->MaxHeight();
  return m.GetAuto() ? kNoSizeLimit : IntPixels(m);
}

bool TStyledHTMLNode::RelativeWidth() {
  TBaseElementStyle* s = FStyle;
  // Tells whether the width finally depends on content. The question climbs the containers while
  // widths are auto or percentages, and ends at an absolute width, a shrink-to-fit box or the
  // root.
  if (!Parent() || !s) return false;
  // A node that is its own container is treated as having none, which stops the recursion at the
  // top.
  TStyledHTMLNode* c = Container && Container != this ? Container : nullptr;
  const TMeasure w = s->Width();
  if (!Declares(s, cspWidth) || w.GetAuto()) {
    // Shrink-to-fit boxes take their width from their content.
    const TDisplayStyle d = s->fDisplay;
    if (OutofFlow() || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable) return true;
    // An ordinary auto width fills the container, so it depends on content only if the container's
    // width does.
    return c && c->RelativeWidth();
  }
  if (IsPercent(w)) return c && c->RelativeWidth();
  return false;
}

bool TStyledHTMLNode::RelativeHeight() {
  TBaseElementStyle* s = FStyle;
  if (!Parent() || !s) return false;
  const TMeasure h = s->Height();
  // An auto height comes from the content, so the answer is yes at once, where an auto width would
  // first ask the container.
  if (!Declares(s, cspHeight) || h.GetAuto()) return true;
  if (IsPercent(h)) {
    TStyledHTMLNode* c = Container && Container != this ? Container : nullptr;
    return c && c->RelativeHeight();
  }
  return false;
}

int TStyledHTMLNode::ColumnCount() {
  TBaseElementStyle* s = FStyle;
  if (!s) return 1;
  const int n = s->ColumnCount();
  // A declared count above 1 wins over the column width. A count of 1 or less falls through to the
  // width.
  if (n > 1) return std::min(n, kMaxColumnCount);
  const TMeasure cw = s->ColumnWidth();
  if (cw.GetAuto()) return 1;
  // One gap is added to the inner width because the last column has none after it. An inner width
  // of 620, columns of 200 and a gap of 20 give 640 / 220 = 2.9, so 2 columns. InnerWidth must
  // already have been set by CalcRects.
  const double gap = s->ColumnGap().ToPixels(), width = cw.ToPixels();
  // Columns that take no room (or an undefined size) cannot be counted.
  if (!(gap + width > 0)) return 1;
  const double count = std::trunc((static_cast<double>(InnerWidth) + gap) / (gap + width));
  // Written as a negated test so that NaN also ends up as one column.
  if (!(count >= 1)) return 1;
  return static_cast<int>(std::min(count, static_cast<double>(kMaxColumnCount)));
}

float TStyledHTMLNode::ColumnGapPx() {
  if (!FStyle) return 0;
  const TMeasure g = FStyle->ColumnGap();
  // An auto gap is one font size wide. Other gaps are held between 0 and 1000000 and rounded,
  // which keeps column positions on whole pixels.
  return g.Auto() ? static_cast<float>(FStyle->IntFontSize) : std::round(std::clamp(g.ToPixels(), 0.0f, 1e6f));
}

float TStyledHTMLNode::ColumnSpan(float Width, int Count, float Gap) {
  // The gaps lie between the columns, one fewer than there are columns. A width of 500 with 3
  // columns and a gap of 20 gives 460 / 3, cut to 153. Count must not be 0.
  return std::trunc((Width - static_cast<float>(Count - 1) * Gap) / static_cast<float>(Count));
}

float TStyledHTMLNode::ColumnBoxWidth() {
  const int columns = ColumnCount();
  // With a single column the inner width is returned as it is, neither rounded nor clamped.
  if (columns <= 1) return InnerWidth;
  const float w = std::isfinite(InnerWidth) ? std::round(std::clamp(InnerWidth, -1e9f, 1e9f)) : 0.0f;
  // Gaps can use up more than the box: a width of 30 with 3 columns and gaps of 20 would give -3,
  // which becomes 0.
  return std::max(0.0f, ColumnSpan(w, columns, ColumnGapPx()));
}

TStyledHTMLNode* TStyledHTMLNode::ColumnsContainer() {
  // Returns the container only when this node flows through its columns. Vertical containers,
  // nodes positioned out of the flow and the items of a flex container get null. Floats are not
  // excluded.
  TStyledHTMLNode* c = Container;
  if (!c || c == this || c->Flags.Contains(efVertical)) return nullptr;
  if (FStyle) {
    const TElementPosition p = FStyle->fPosition;
    if (p == epAbsolute || p == epFixed || p == epRunning) return nullptr;
    if (!IsText() && FStyle->fDisplay != dsNone && c->FStyle && c->FStyle->fDisplay == dsFlex) return nullptr;
  }
  return c->ColumnCount() > 1 ? c : nullptr;
}

// --- float map queries -------------------------------------------------------------------

float TStyledHTMLNode::GetLeft(float y1, float y2) {
  // Without a float map there are no floats to avoid, so the width taken is 0. The other three
  // queries follow the same rule.
  return FFloatMap ? FFloatMap->Left->WidthIn(y1, y2) : 0;
}

float TStyledHTMLNode::GetRight(float y1, float y2) {
  return FFloatMap ? FFloatMap->Right->WidthIn(y1, y2) : 0;
}

float TStyledHTMLNode::GetLeftClearTop(TStyledHTMLNode* LastElement) {
  (void)LastElement;
  // The element passed in does not narrow the query; the answer is for the whole left side of the
  // map.
  return FFloatMap ? FFloatMap->Left->LastBottom() : 0;
}

float TStyledHTMLNode::GetRightClearTop(TStyledHTMLNode* LastElement) {
  (void)LastElement;
  return FFloatMap ? FFloatMap->Right->LastBottom() : 0;
}

// --- flow and structure tests ------------------------------------------------------------

bool TStyledHTMLNode::OutofFlow() const {
  // A node without a style is in the flow.
  return FStyle && (OutOfFlowPosition(FStyle->fPosition) || StyleFloat(FStyle) != fNone);
}

bool TStyledHTMLNode::InFlow() const { return !OutofFlow(); }

bool TStyledHTMLNode::IsBlock() {
  // Tests for boxes that stack as blocks. Cells and inline-blocks are not among them;
  // IsBlockOrInlineBlock accepts those.
  if (IsTextNode(this) || !FStyle) return false;
  switch (FStyle->fDisplay) {
    case dsBlock: case dsTable: case dsTableRow: case dsTableRowGroup: case dsListItem:
    case dsFlex:
      return true;
    default:
      return false;
  }
}

bool TStyledHTMLNode::IsBlockOrInlineBlock() {
  if (IsTextNode(this) || !FStyle) return false;
  switch (FStyle->fDisplay) {
    case dsBlock: case dsInlineBlock: case dsTable: case dsTableRow: case dsTableRowGroup:
    case dsTableCell: case dsListItem: case dsFlex: case dsInlineTable:
      return true;
    default:
      return false;
  }
}

bool TStyledHTMLNode::IsBlockContainer() {
  // Narrower than being a block: a plain dsBlock qualifies only as the root or body, when out of
  // the flow, or when its overflow is not visible on either axis.
  if (IsTextNode(this)) return false;
  if (!Parent()) return true;
  if (Tag() == u"body") return true;
  TBaseElementStyle* s = FStyle;
  if (!s) return false;
  switch (s->fDisplay) {
    case dsInlineBlock: case dsTable: case dsTableRow: case dsTableCell: case dsFlex:
    case dsInlineFlex: case dsInlineTable:
      return true;
    default:
      break;
  }
  if (OutofFlow()) return true;
  return s->OverflowX() != eoVisible || s->OverflowY() != eoVisible;
}

bool TStyledHTMLNode::IsAbsoluteContainer() {
  if (IsTextNode(this)) return false;
  if (!Parent()) return true;
  TBaseElementStyle* s = FStyle;
  if (!s) return false;
  // A float or a transformed box qualifies here even when its position is static.
  return s->fPosition != epStatic || StyleFloat(s) != fNone || s->HasTransform();
}

namespace {

// Whether the node or a container above it has a position of the set; the
// walk stops at a node that is its own container.
template <class Pred>
bool InBoxWith(const TStyledHTMLNode* N, Pred P) {
  // The walk begins with the node itself, so a fixed node is in a fixed box. The step limit ends
  // it if the containers form a loop.
  for (int steps = 0; N && steps < kMaxContainerWalk; ++steps, N = N->Container) {
    if (N->FStyle && P(N->FStyle->fPosition)) return true;
    if (N->Container == N) break;
  }
  return false;
}

}  // namespace

bool TStyledHTMLNode::InFixedBox() const {
  return InBoxWith(this, [](TElementPosition P) { return P == epFixed || P == epRunning; });
}

bool TStyledHTMLNode::InOutOfFlowBox() const { return InBoxWith(this, OutOfFlowPosition); }

bool TStyledHTMLNode::CollapsibleMargin(int Side) {
  // Side 0 is the top and 2 the bottom. Other values pass once the display and flow tests have.
  if (IsTextNode(this) || !FStyle) return false;
  switch (FStyle->fDisplay) {
    case dsBlock: case dsTableRow: case dsTableRowGroup: case dsListItem: break;
    default: return false;
  }
  if (OutofFlow()) return false;
  TBaseElementStyle* s = FStyle;
  // A border or padding would stand between the margins and keep them apart, so both must be
  // missing. PaddingTop is the computed pixel field, so the deltas have to be calculated first.
  if (Side == 0)
    return s->BorderTopStyle() == lsNone && !s->MarginTop().GetAuto() && PaddingTop == 0;
  if (Side == 2)
    return s->BorderBottomStyle() == lsNone && !s->MarginBottom().GetAuto() && PaddingBottom == 0;
  return true;
}

bool TStyledHTMLNode::MarginSet(int Side) {
  if (IsTextNode(this) || !FStyle) return false;
  switch (FStyle->fDisplay) {
    case dsBlock: case dsTableRow: case dsTableRowGroup: case dsListItem: case dsFlex: break;
    default: return false;
  }
  // Sides run clockwise from the top: 0 top, 1 right, 2 bottom, 3 left. Set means not auto, so a
  // margin of 0 counts as set.
  if (OutofFlow()) return false;
  TBaseElementStyle* s = FStyle;
  switch (Side) {
    case 0: return !s->MarginTop().GetAuto();
    case 1: return !s->MarginRight().GetAuto();
    case 2: return !s->MarginBottom().GetAuto();
    case 3: return !s->MarginLeft().GetAuto();
    default: return true;
  }
}

bool TStyledHTMLNode::SameLine(TStyledHTMLNode* E) {
  if (!E || E->Container != Container) return false;
  return E->StartLine() <= EndLine() && E->EndLine() >= StartLine();
}

// --- containers --------------------------------------------------------------------------

void TStyledHTMLNode::FindContainer() {
  TStyledHTMLNode* found = nullptr;
  TStyledHTMLNode* top = this;
  // The kind mark answers as Is<TStyledHTMLNode>, without the virtual class
  // walk (every element asks once a pass).
  for (THtNode* p = Parent(); p; p = p->Parent()) {
    // Counts each ancestor visited, styled or not.
    ++freshcontainer::Steps;
    if (!p->Marked(THtNode::nmStyled)) continue;
    auto* sp = static_cast<TStyledHTMLNode*>(p);
    // Remembers the highest styled ancestor so far, for the case that no box stops the walk.
    top = sp;
    // Inline boxes hold no layout of their own, unless they float.
    if (sp->FStyle && sp->FStyle->fDisplay == dsInline && StyleFloat(sp->FStyle) == fNone) {
      // The walk from here on is the one sp has just made: its answer is
      // this node's (a root found by sp is the top of the walk as well).
      if (sp == freshcontainer::FreshOf && sp->Container) {
        // A shortcut for deep inline nesting: the container just found for sp is reused instead of
        // climbing the same ancestors again.
        found = sp->Container;
        break;
      }
      continue;
    }
    found = sp;
    break;
  }
  // With no styled ancestor, top is still this node, so the root becomes its own container. The
  // container walks in this code test for exactly that to know where to stop.
  if (!found) found = top;
  freshcontainer::LastWalked = this;
  // The font size is recalculated only when the container really changes, and after the new one
  // has been stored.
  if (found != Container) {
    Container = found;
    CalcFontSize();
  }
}

TStyledHTMLNode* TStyledHTMLNode::BlockContainer() {
  // The search starts at the container, not at the node. The root can still return itself, being
  // its own container.
  TStyledHTMLNode* c = Container;
  for (int steps = 0; c && steps < kMaxContainerWalk; ++steps, c = c->Container) {
    if (c->IsBlockContainer()) return c;
    if (c->Container == c) break;
  }
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::NearestBlockParent() const {
  // Follows parents instead of containers and takes the first styled one that is not dsInline.
  // Nodes without a style are passed over, and null means there is none.
  for (THtNode* p = Parent(); p; p = p->Parent()) {
    if (!p->Is<TStyledHTMLNode>()) continue;
    auto* sp = static_cast<TStyledHTMLNode*>(p);
    if (sp->FStyle && sp->FStyle->fDisplay != dsInline) return sp;
  }
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::PositionedParent() const {
  // Falls back to the topmost styled ancestor, or to the node itself if it has none, so the result
  // is not null. Floats count as positioned here.
  const TStyledHTMLNode* top = this;
  for (THtNode* p = Parent(); p; p = p->Parent()) {
    if (!p->Is<TStyledHTMLNode>()) continue;
    auto* sp = static_cast<TStyledHTMLNode*>(p);
    top = sp;
    if (sp->FStyle && (sp->FStyle->fPosition != epStatic || StyleFloat(sp->FStyle) != fNone))
      return sp;
  }
  return const_cast<TStyledHTMLNode*>(top);
}

}  // namespace ht
