// THtDocument::MoveBoxesBelow: after one block was laid out again in place
// and its height changed, what follows it moves by the difference and its
// ancestors and the page grow or shrink by it, instead of a layout of the
// whole document. Positions are kept relative to each box's container, so
// moving a following sibling moves its whole subtree; each level is checked
// first against what would make a whole layout place things otherwise.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/layout/refusal.h"
#include "htmldraw/layout/runend.h"
#include "htmldraw/paint/positionupdates.h"
#include "htmldraw/style/elementstyle.h"
#include "htmlpars/nodepool.h"

namespace ht {

namespace {

using namespace boxrules;

constexpr float kEps = 0.01f;

bool Near(float A, float B) { return std::fabs(A - B) <= kEps; }

// How far a box's height read from its edges (its inner or margin box
// height) may stand from one summed from lines: edges far down a long
// page keep fewer fractional digits, and a height read from them is off
// by up to the last one of Edge's.
float EdgeEps(float Edge) {
  const float e = std::fabs(Edge);
  return std::max(kEps, std::nextafter(e, 2 * e + 1) - e);
}

bool NearFromEdges(float A, float B, float Edge) { return std::fabs(A - B) <= EdgeEps(Edge); }

// Notes where the first refusal since the note was cleared came from.
bool Refuse(std::source_location At = std::source_location::current()) {
  if (!RelayoutRefusal.Function) RelayoutRefusal = {At.function_name(), static_cast<int>(At.line())};
  return false;
}
THtDocument::TBlockRemoval Refuse(THtDocument::TBlockRemoval R,
                                  std::source_location At = std::source_location::current()) {
  Refuse(At);
  return R;
}

// A block or a list item: its parent places both alike, on a line of
// their own (a marker takes room, if any, within the item alone).
bool PlainBlock(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsBlock || d == dsListItem;
}

// Whether a block whose content height changes sizes itself from that
// content alone: a plain block or list item of auto height in the normal
// flow, with visible overflow and one column.
bool GrowsWithContent(TElement* P) {
  const TDisplayStyle d = DisplayOf(P);
  if (d != dsBlock && d != dsListItem) return false;
  if (P->Flags.Contains(efVertical) || P->ColumnCount() > 1 || P->OverflowData) return false;
  // A float's style on a flex item places nothing: the item is in its
  // container's line.
  if (PositionOf(P) != epStatic || (Floated(P) && !P->IsFlexItem())) return false;
  if (P->SizeFlags.Contains(sfDefiniteHeight) || P->SizeFlags.Contains(sfFixedHeight) || P->UserHeight() != 0)
    return false;
  TBaseElementStyle* s = P->FStyle;
  return s && s->Height().Auto() && s->OverflowX() == eoVisible && s->OverflowY() == eoVisible;
}

// No float of P's map reaches below Y: what starts at Y or lower lines up
// the same wherever it moves.
bool FloatsEndAbove(TElement* P, float Y) {
  const TBlockFloats* m = P->FFloatMap;
  if (!m) return true;
  for (const TBlockSide* side : {m->Left, m->Right})
    for (const TBlockSideRec& b : side->Items)
      if (b.Bottom > Y + kEps) return false;
  return true;
}

bool Within(THtNode* N, TElement* Block);
bool FloatOnOwnersLine(THtLineBlock* R);

// One level of a move: C, on line Line of P's flow, grew by DY, and what
// follows it in that flow moved by DY.
struct TMoveLevel {
  TElement* C;
  TElement* P;
  int Line;
  float DY;
};

// Which level of a move holds the float E beside its grown child: the
// index of the level whose parent holds E in a block of its own flow, After
// set where that block follows the child (E moved by the level's DY). -1
// where E is inside the first level's child (laid out in place, its floats
// entered anew), straight in a parent's flow, or outside every level.
int FloatLevel(TStyledHTMLNode* E, const std::vector<TMoveLevel>& Levels, bool& After) {
  After = false;
  for (THtNode* x = E; x; x = x->Parent()) {
    THtNode* up = x->Parent();
    for (size_t j = 0; j < Levels.size(); ++j) {
      if (up != Levels[j].P) continue;
      auto* b = ObjectAs<TElement>(x);
      if (!b || x == Levels[j].C || b->LineBlocks->Count() != 1) return -1;
      THtLineBlock* r = b->LineBlocks->GetBlock(0);
      // A float of the parent's own flow after the child is placed from
      // its line there, and moves with the lines after the child.
      if (x == E) {
        if (r->Flow() != Levels[j].P->SelfFlow || !FloatOnOwnersLine(r) || r->Line <= Levels[j].Line) return -1;
        After = true;
        return static_cast<int>(j);
      }
      if (r->Flow() != Levels[j].P->SelfFlow || !r->Flags.Contains(trfBlock) || !r->InFlow()) return -1;
      After = r->Line > Levels[j].Line;
      return static_cast<int>(j);
    }
  }
  return -1;
}

// The floats inside the first level's child of a move that its own
// change moved, each by how far: their bands stand, copied, in the maps of
// the levels' parents and move with them. Set by the change just before
// the move; the move takes it.
using TInnerFloatMoves = std::vector<std::pair<TStyledHTMLNode*, float>>;
thread_local TInnerFloatMoves InnerFloatMoves;

// How far down the first level's child of a move nothing changed or moved,
// where its change was no layout of it, with no float from outside that
// child reaching below (its change checked that). Set by the change just
// before the move; the move takes it.
thread_local float ChangedFrom = -std::numeric_limits<float>::max();

// How far the change inside the first level's child moved the float E, or
// 0 where E stayed (or is no float of that child).
float InnerFloatMove(const TInnerFloatMoves& Inner, const TStyledHTMLNode* E) {
  for (const auto& [e, dy] : Inner)
    if (e == E) return dy;
  return 0;
}

// The bands of P's float map (P the parent of Levels' last) against a move:
// a float that follows a grown child moved with it, and its band moves by
// that level's DY; one before it stays. Only the bands reaching below Top
// (the last level's child's top) are looked at: a float before the child
// that reaches below it, one from outside P or one the child's own layout
// entered leaves what follows wrapping otherwise (False), unless Check is
// off (nothing moved at this level). Where the first level's child was laid
// out in place, it took P's bands in as they stood: a float after it that
// reaches up to Clear (its lower bottom) may have narrowed its lines.
// A float inside the last level's child, in the flow of a level below, was
// looked at there: it stayed above the child grown there, and the bands
// of P's map that copy it stay too, unless they reach End (where the
// child's margin box ends, before or after, the lower) and with it what
// follows the child in P's flow.
// A float that ends above Unmoved (where what changed or moved of P's
// content begins, before and after the move) reaches none of it, and its
// band stays: one from before the child or outside P, or one inside the
// child above its change, unless the child was laid out (LaidOut, whose
// floats were entered anew).
bool MoveFloatBands(TElement* P, const std::vector<TMoveLevel>& Levels, float Top, float Clear, bool Check,
                    float End = std::numeric_limits<float>::max(), const TInnerFloatMoves* Inner = nullptr,
                    float Unmoved = -std::numeric_limits<float>::max(), TElement* LaidOut = nullptr) {
  TBlockFloats* m = P->FFloatMap;
  if (!m) return true;
  for (TBlockSide* side : {m->Left, m->Right}) {
    bool moved = false;
    for (TBlockSideRec& b : side->Items) {
      if (b.Bottom <= Top + kEps) continue;
      // A float of the first level's child that its change did not lay out
      // moved as that change says, or stayed.
      if (Inner && b.Element && Within(b.Element, Levels.front().C)) {
        const float dy = InnerFloatMove(*Inner, b.Element);
        b.Top += dy;
        b.Bottom += dy;
        moved = moved || dy != 0;
        continue;
      }
      bool after = false;
      const int j = b.Element ? FloatLevel(b.Element, Levels, after) : -1;
      if (!after && j < 0 && Check && Levels.size() > 1 && b.Element && Within(b.Element, Levels.back().C) &&
          !Within(b.Element, Levels.front().C)) {
        if (b.Bottom > End + kEps) return false;
        continue;
      }
      if (!after) {
        if (Check && (j < 0 || j + 1 == static_cast<int>(Levels.size())) &&
            (!b.Element || (LaidOut && Within(b.Element, LaidOut)) || b.Bottom > Unmoved + kEps))
          return false;
        continue;
      }
      if (b.Top < Top - kEps || b.Top < Clear - kEps) return false;
      const float dy = Levels[static_cast<size_t>(j)].DY;
      b.Top += dy;
      b.Bottom += dy;
      moved = moved || dy != 0;
    }
    if (!moved) continue;
    // The bands keep their order: those that moved stand below the grown
    // child, those that stayed above it.
    for (size_t i = 0; i < side->Items.size(); ++i) {
      if (side->Items[i].Top < -kEps) return false;
      if (i > 0 && side->Items[i - 1].Bottom > side->Items[i].Top + kEps) return false;
    }
    side->MaxTop = 0;
    for (const TBlockSideRec& b : side->Items) side->MaxTop = std::max(side->MaxTop, b.Top);
  }
  return true;
}

// After a move that ended where a box kept its height (C, the last level's
// child): the bands of the floats that moved inside it stand, shifted, in
// the maps of its parent and those above up to the one that keeps its
// floats; they move there too.
bool MoveFloatBandsAbove(THtDocument* Doc, TElement* C, std::vector<TMoveLevel>& Levels,
                         const TInnerFloatMoves* Inner = nullptr) {
  for (TElement* x = C; x && x != Doc;) {
    TElement* up = x->Parent();
    if (!up || !up->FFloatMap) return true;
    Levels.push_back({x, up, std::numeric_limits<int>::max(), 0});
    if (!MoveFloatBands(up, Levels, -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), false,
                        std::numeric_limits<float>::max(), Inner))
      return false;
    if (up->FFloatMap->OwnerKeepsFloats()) return true;
    x = up;
  }
  return true;
}

// The nearest ancestor of E that the painter takes as the origin of a
// box placed by its offsets: a positioned, floated or transformed one;
// nil for the page's own corner.
TStyledHTMLNode* PlacingAncestor(TStyledHTMLNode* E) {
  for (THtNode* p = E->Parent(); p; p = p->Parent()) {
    if (!p->Is<TStyledHTMLNode>()) continue;
    auto* sp = static_cast<TStyledHTMLNode*>(p);
    TBaseElementStyle* s = sp->FStyle;
    if (s && (s->fPosition != epStatic || StyleFloat(s) != fNone || s->HasTransform())) return sp;
  }
  return nullptr;
}

// Whether N is Block or inside it.
bool Within(THtNode* N, TElement* Block) {
  for (; N; N = N->Parent())
    if (N == Block) return true;
  return false;
}

// Whether E, a box of Block's subtree placed out of the flow, keeps its
// place against Block when Block's height changes and what follows moves
// rigidly. A relative box is offset from its place in a flow of Block's.
// A float stands in a float map that the move checks level by level. An
// absolute box at its static place is in its flow's frame; one placed by
// its top or bottom is in the frame of its placing ancestor, which must
// then be Block or inside it: its offsets belong to that box, and an
// outer one may grow with Block. Without one they are the viewport's,
// which stays. A fixed box placed on the viewport does not move at all.
bool OutOfFlowStaysWith(TElement* Block, TStyledHTMLNode* E) {
  TBaseElementStyle* s = E->FStyle;
  if (!s) return false;
  switch (PositionOf(E)) {
    case epStatic:
    case epRelative:
      return true;
    case epAbsolute:
      if (s->Top().Auto() && s->Bottom().Auto()) return true;
      if (TStyledHTMLNode* a = PlacingAncestor(E)) return Within(a, Block);
      return true;
    case epFixed:
      return !s->Top().Auto() || !s->Bottom().Auto();
    default:
      return false;
  }
}

// Whether Keeps holds for every shown box (generated ones too) down the
// paths Root's out-of-flow mark leads: only flagged children are entered,
// as placing the out-of-flow boxes does.
template <class TKeeps>
bool EachFlaggedBox(TElement* Root, TKeeps Keeps) {
  if (!Root->Flags.Contains(efHasOutOfFlowElements)) return true;
  std::vector<TStyledHTMLNode*> marked{Root};
  while (!marked.empty()) {
    TStyledHTMLNode* n = marked.back();
    marked.pop_back();
    const auto check = [&](TStyledHTMLNode* C) {
      if (!C || C->IsText() || !C->FStyle || C->FStyle->fDisplay == dsNone) return true;
      if (!Keeps(C)) return false;
      if (C->Flags.Contains(efHasOutOfFlowElements)) marked.push_back(C);
      return true;
    };
    if (!check(n->Before) || !check(n->After)) return false;
    if (!n->FNodes) continue;
    for (int i = 0, count = n->FNodes->Count(); i < count; ++i)
      if (!check(ObjectAs<TStyledHTMLNode>(n->FNodes->GetNode(i)))) return false;
  }
  return true;
}

// Whether every box placed out of the flow inside Block keeps its place
// against it, as OutOfFlowStaysWith says. Only the paths the layout's
// mark leads down are walked, as placing them does: Block was just laid
// out, which cost more.
bool OutOfFlowMovesWith(TElement* Block) {
  return EachFlaggedBox(Block, [Block](TStyledHTMLNode* C) {
    return (PositionOf(C) == epStatic && !Floated(C)) || OutOfFlowStaysWith(Block, C);
  });
}

// Whether the block laid out again in place keeps its box where its line
// puts it while its height changes: in the flow (a relative offset moves
// it from its line's place, which stays) and not floated, and what it
// holds placed out of the flow keeping its place against it. Clearing
// floats (a code block does) places its top below the floats before it,
// which its own height does not change; the move finds the floats of its
// parent ending above it.
bool StaysOnItsLine(TElement* Block) {
  const TElementPosition pos = PositionOf(Block);
  if (Floated(Block) || (pos != epStatic && pos != epRelative)) return false;
  return OutOfFlowMovesWith(Block);
}

// Whether no repaint area stands where a change in the flow could move
// it: each is a fixed box placed against the viewport. A fixed box at its
// static place follows the flow, and a filter's area is in the document.
bool AreasStayPut(const std::vector<THtRepaintArea>& Areas) {
  return std::all_of(Areas.begin(), Areas.end(),
                     [](const THtRepaintArea& A) { return A.InViewport && A.Anchored; });
}

// Whether C, a box of E's subtree placed out of the flow, keeps its place
// against E when E moves: offset from its place in a flow of E's (a float
// stands in the maps the move checks level by level), at its static
// place, or placed by its offsets against a box inside E. One placed
// against an outer box or the viewport stays where E leaves it.
bool MovesWithBox(TElement* E, TStyledHTMLNode* C) {
  TBaseElementStyle* s = C->FStyle;
  switch (PositionOf(C)) {
    case epStatic:
    case epRelative:
      return true;
    case epAbsolute: {
      if (!s) return false;
      if (s->Top().Auto() && s->Bottom().Auto()) return true;
      TStyledHTMLNode* a = PlacingAncestor(C);
      return a && Within(a, E);
    }
    default:
      return false;
  }
}

// A box that moves with its line keeps its place relative to it: in the
// flow, not positioned, not floated, not clearing, with nothing inside
// placed against an outer box (MovesWithBox).
bool MovesRigidly(TElement* E) {
  if (PositionOf(E) != epStatic || Floated(E) || (E->FStyle && E->OwnsStyle() && E->FStyle->Clear)) return false;
  return EachFlaggedBox(E, [E](TStyledHTMLNode* C) { return MovesWithBox(E, C); });
}

// A box after the one that changed keeps its place relative to its line
// as MovesRigidly says, except that it may clear floats: every caller has
// made sure that the flow's floats end above the changed box, so nothing
// below it has clearance before or after the move. What it holds placed
// out of the flow moves with it as MovesWithBox says.
bool MovesWithItsLine(TElement* E) {
  if (PositionOf(E) != epStatic || Floated(E)) return false;
  return EachFlaggedBox(E, [E](TStyledHTMLNode* C) { return MovesWithBox(E, C); });
}

// What E's content makes reach past its box, in E's frame; nil when it
// reaches nothing. A table's own rectangle (grown by the editor's row and
// column marks) is no reach: its container takes the table's border box.
const TRectF* ContentReach(TElement* E) {
  if (!E->SelfFlow || DisplayOf(E) == dsTable) return nullptr;
  const TRectF& cr = E->SelfFlow->ContentRect;
  return cr.Left <= cr.Right && cr.Bottom > E->CalcHeight() + kEps ? &cr : nullptr;
}

// The bottom of E's border box, or of what its content makes overflow
// past its margin box.
float ReachBottom(TElement* E) {
  float b = E->OuterRect.Bottom - E->MarginBottom;
  if (const TRectF* cr = ContentReach(E))
    b = std::max(b, E->OuterRect.Top + cr->Bottom);
  return b;
}

// The reach of one line as LinesReach takes it, into Reach; True where the
// line raised it. Text set for a line that holds no block.
bool AddLineReach(const THtLineInfo& L, float& Reach, bool& Text) {
  if (!L.IsBlock || !L.FirstBox || !L.FirstBox->E) {
    Text = true;
    return false;
  }
  const float r = std::max(L.FirstBox->R().Bottom, ReachBottom(L.FirstBox->E));
  if (r <= Reach) return false;
  Reach = r;
  return true;
}

// Whether what F keeps known of its lines below a change still names them.
bool BelowKnown(const TFlow* F) {
  const TFlow::TLinesBelow& b = F->Below;
  const int n = F->LineCount();
  if (!b.From || b.Line < 0 || b.Line >= n || F->Lines[static_cast<size_t>(b.Line)].FirstBox != b.From) return false;
  return !b.Furthest || (b.FurthestLine >= b.Line && b.FurthestLine < n &&
                         F->Lines[static_cast<size_t>(b.FurthestLine)].FirstBox == b.Furthest);
}

// Whether every run of F's chain from From on stands in the flow and
// moves with its line. The walk ends where the lines below the last move
// start when that move found each of theirs doing so: since then they have
// only moved (a layout of one of them forgets what is known below).
bool LaterRunsMoveWithLines(TFlow* F, THtLineBlock* From) {
  const THtLineBlock* known = BelowKnown(F) && F->Below.Rigid ? F->Below.From : nullptr;
  for (THtLineBlock* r = From; r; r = r->NextBlock()) {
    if (r == known) return true;
    ++LineMoveSteps;
    if (!r->InFlow() || (!r->IsText() && !IsEdge(r) && r->E && !MovesWithItsLine(r->E))) return false;
  }
  return true;
}

// How far down the lines of F from line From on reach in F's frame: the
// margin box of each block they hold and what its content makes overflow;
// -1 when none holds a block. Text says whether one of them holds text,
// whose reach is not known here.
float LinesReach(TFlow* F, int From, bool& Text) {
  float reach = -1;
  Text = false;
  From = std::max(0, From);
  size_t end = F->Lines.size();
  // The lines below the last move reach as far as the one of them that
  // reached furthest, which moved with them.
  if (BelowKnown(F) && F->Below.Line >= From) {
    const TFlow::TLinesBelow& b = F->Below;
    end = static_cast<size_t>(b.Line);
    Text = b.Text;
    if (b.Furthest) AddLineReach(F->Lines[static_cast<size_t>(b.FurthestLine)], reach, Text);
    ++LineMoveSteps;
  }
  LineMoveSteps += static_cast<int64_t>(end) - From;
  for (size_t i = static_cast<size_t>(From); i < end; ++i) AddLineReach(F->Lines[i], reach, Text);
  return reach;
}

// A fixed box whose top or bottom places it against the viewport: nothing
// in the flow moves it.
bool PlacedOnViewport(TElement* E) {
  if (PositionOf(E) != epFixed || !E->FStyle) return false;
  return !E->FStyle->Top().Auto() || !E->FStyle->Bottom().Auto();
}

// A float of F's owner's own map: placed against the owner's sides and
// the floats before it, in the frame of F's lines.
bool OwnersFloat(THtLineBlock* R) {
  return !R->IsText() && !IsEdge(R) && R->E && Floated(R->E) && R->Flow() && R->E->Container == R->Flow()->Owner;
}

// Such a float that is the owner's own child: its line in the owner's flow
// places it, and a move of the lines after that one carries it.
bool FloatOnOwnersLine(THtLineBlock* R) { return OwnersFloat(R) && R->E->Parent() == R->Flow()->Owner; }

// A run before a change that keeps its place, and its boxes theirs,
// while the box after it grows and its container with it: in the flow, a
// float of the container's own (what it reaches is the lines'), or a
// fixed box placed on the viewport; offset from its place by no share of
// the container's height; what it holds out of the flow placed against
// itself or inside it. Its clearance was set by the floats before it,
// which stay as well.
bool RunStaysAbove(THtLineBlock* R) {
  if (!R->IsText() && !IsEdge(R) && R->E && PlacedOnViewport(R->E)) return true;
  if (R->IsText() || IsEdge(R) || !R->E) return R->InFlow();
  TElement* e = R->E;
  const TElementPosition pos = PositionOf(e);
  if ((!R->InFlow() && !OwnersFloat(R)) || (pos != epStatic && pos != epRelative)) return false;
  if (pos == epRelative && e->FStyle &&
      (e->FStyle->Top().FMUnit == muPercent || e->FStyle->Bottom().FMUnit == muPercent))
    return false;
  return OutOfFlowMovesWith(e);
}

// The lines of F before Run's end above Run's top, nothing in them placed
// against a box that grows. Bottom is where the changed lines now end, the
// flow's height with them. What the earlier lines make reach past their
// boxes (a last child's bottom margin passing out through its parents) may
// pass Run's top while it ends above Bottom: they do not move, and the
// flow's reach is then set by what moves; Later, where known, is how far
// the lines after the changed ones reach once moved. The earlier lines'
// bottoms set the flow's height where they pass its last line's.
bool EarlierLinesEndAbove(TFlow* F, THtLineBlock* Run, float Bottom, float Later = -1e30f) {
  const float top = Run->Top;
  const int L = Run->Line;
  if (L < 0 || L >= F->LineCount() || F->Lines[static_cast<size_t>(L)].FirstBox != Run) return false;
  // A block's bottom margin may collapse with the next one's top margin,
  // and an empty block's margins through it, its box standing where they
  // meet: margins overlap, boxes must not. The earlier boxes end above
  // Run's border box.
  const float borderTop = top + (!Run->IsText() && !IsEdge(Run) && Run->E ? std::max(0.0f, Run->E->MarginTop) : 0.0f);
  const TFlow::TLinesAbove& above = F->LinesAbove(L);
  return above.Rigid && above.End <= borderTop + kEps && above.Bottom <= Bottom + kEps &&
         above.Reach <= std::max({top, Bottom, Later}) + kEps;
}

// How the runs after a change are numbered again before they move: those
// on line From or later (as numbered before the change) by Shift, the
// lines put in (or taken out, below zero) before them.
struct TRenumber {
  int From = 0, Shift = 0;
};

// How many lines ahead of a walk over the chain their runs are fetched.
constexpr int kFetchAhead = 16;

// Moves the runs of F after Run that stand on a later line, and their
// boxes, by DY, numbering them as Renumber says in the same walk; False
// when one of them is not placed by its line alone. Checked: the caller
// found each of them moving with its line before it changed the flow.
// Where F knows nothing yet of what the moved lines reach, the same walk
// works it out (as LinesReach would), for the resize of F's owner that
// follows and for the next change above them. FloatsMove: the caller
// moved the bands of the floats of F's owner after Run with the lines, and
// their runs move too.
bool MoveLaterRuns(TFlow* F, THtLineBlock* Run, float DY, TRenumber Renumber = {}, bool Checked = false,
                   bool FloatsMove = false) {
  const int L = Run->Line;
  TFlow::TLinesBelow& below = F->Below;
  if (below.From) {
    if (below.Line >= Renumber.From) below.Line += Renumber.Shift;
    if (below.Furthest && below.FurthestLine >= Renumber.From) below.FurthestLine += Renumber.Shift;
  }
  F->ForgetLinesFrom(L);
  const int lines = F->LineCount();
  const bool known = BelowKnown(F) && below.Line == L + 1;
  // The runs of the lines below the last move were each found moving with
  // their line then, and have only moved since: from the first of them on
  // nothing is checked again.
  const THtLineBlock* rigid = !Checked && BelowKnown(F) && below.Rigid ? below.From : nullptr;
  LineMoveSteps += std::max(0, lines - L - 1);
  for (size_t i = static_cast<size_t>(L) + 1; i < F->Lines.size(); ++i) F->Lines[i].Y += DY;
  TFlow::TLinesBelow moved;
  float reach = -1;
  int seen = 0;
  for (THtLineBlock* r = Run->NextBlock(); r; r = r->NextBlock()) {
    if (r->Line >= Renumber.From) r->Line += Renumber.Shift;
    // The chain follows the lines, whose records name the runs ahead: a
    // run and then its box are fetched some lines before the walk reaches
    // them, not each when it does.
    if (r->Line >= L) {
      const int run = r->Line + kFetchAhead, box = r->Line + kFetchAhead / 2;
      if (run < lines) __builtin_prefetch(F->Lines[static_cast<size_t>(run)].FirstBox);
      if (box < lines)
        if (const THtLineBlock* b = F->Lines[static_cast<size_t>(box)].FirstBox; b && b->E)
          __builtin_prefetch(&b->E->OuterRect);
    }
    if (r == rigid) Checked = true;
    if (!Checked && !(FloatsMove && r->Line > L && FloatOnOwnersLine(r) && OutOfFlowMovesWith(r->E)) &&
        (!r->InFlow() || (!r->IsText() && !IsEdge(r) && r->E && !MovesWithItsLine(r->E)))) {
      below = {};
      return Refuse();
    }
    if (r->Line > L) {
      r->Top += DY;
      if (!r->IsText() && !IsEdge(r) && r->E) r->E->OffsetRects(0, DY);
      if (r->Line < lines && F->Lines[static_cast<size_t>(r->Line)].FirstBox == r) {
        ++seen;
        if (!known && AddLineReach(F->Lines[static_cast<size_t>(r->Line)], reach, moved.Text)) {
          moved.Furthest = r;
          moved.FurthestLine = r->Line;
        }
      }
    }
  }
  // Each moved line's first run was met in the chain: what they reach is known.
  if (L + 1 >= lines || seen != lines - L - 1) {
    below = {};
  } else if (!known) {
    moved.From = F->Lines[static_cast<size_t>(L) + 1].FirstBox;
    moved.Line = L + 1;
    // Checked by the caller before the change, or by this walk.
    moved.Rigid = true;
    below = moved;
  }
  return true;
}

// The height of C's block line for a margin box of Height.
float BlockLineHeight(TElement* C, float Height) {
  return Height - C->MarginTop - C->MarginBottom + std::max(0.0f, C->MarginTop) + std::max(0.0f, C->MarginBottom);
}

// Grows C's line in its container's flow F by DY and moves what follows;
// OldHeight is C's margin box height before. False when the line was not
// sized by C's box or something after it does not move rigidly
// (FloatsMove as for MoveLaterRuns).
bool GrowLine(TFlow* F, TElement* C, THtLineBlock* Run, float OldHeight, float DY, bool FloatsMove = false) {
  const int L = Run->Line;
  if (L < 0 || L >= F->LineCount()) return Refuse();
  THtLineInfo& line = F->Lines[static_cast<size_t>(L)];
  if (!line.IsBlock || line.FirstBox != Run) return Refuse();
  const float expected = BlockLineHeight(C, OldHeight);
  // The last line gives back a bottom margin that collapses through the
  // container's bottom edge; any other block line is as high as its box.
  const float eps = EdgeEps(C->OuterRect.Bottom);
  if (L + 1 < F->LineCount() ? std::fabs(line.Height - expected) > eps
                             : line.Height > expected + eps || line.Height < expected - std::max(0.0f, C->MarginBottom) - eps)
    return Refuse();
  const THtLineInfo& last = F->Lines.back();
  if (!Near(F->ContentHeight, last.Y + last.Height + last.BottomMargin)) return Refuse();
  const float bottom = line.Y + line.Height + DY;
  if (!EarlierLinesEndAbove(F, Run, bottom)) {
    // An earlier block may reach past the one that shrank (its last
    // child's margin passing out) and still end above what the blocks
    // after it reach once moved. Text lines there only reach further.
    bool text = false;
    const float later = L + 1 < F->LineCount() ? LinesReach(F, L + 1, text) : -1.0f;
    if (later < 0 || !EarlierLinesEndAbove(F, Run, bottom, later + DY)) return Refuse();
  }
  F->ForgetLinesFrom(L);
  line.Height += DY;
  F->ContentHeight += DY;
  return MoveLaterRuns(F, Run, DY, {}, false, FloatsMove);
}

// Resizes P, whose flow grew by DY from its line From on, as its layout
// would; its margin box's change of height in DY. False when P does not
// size itself that way.
bool ResizeToContent(THtDocument* Doc, TElement* P, int From, float& DY) {
  TFlow* f = P->SelfFlow;
  if (!Near(P->ContentHeight, f->ContentHeight - DY)) return Refuse();
  // P's reach is its box's or what its lines reach, whichever is lower.
  // The earlier lines end above the grown one's margin box, so the lines
  // that moved set it: their blocks' reach is measured where they now
  // stand (a child's bottom margin that collapses out through P reaches
  // past it, also from a line before an empty last block); a text line's
  // is not known, so it must have stayed within P's box.
  const TRectF& cr = f->ContentRect;
  const bool lines = cr.Left <= cr.Right;
  const bool pastBox = lines && cr.Bottom > P->CalcHeight() + kEps;
  bool text = false;
  const float movedReach = lines ? LinesReach(f, From, text) : -1;
  if (text && pastBox) return Refuse();
  // The body fills the viewport when its content is shorter: a body taller
  // than its content shows that height, one as tall may have been filled
  // to no more than the viewport.
  const bool body = P == Doc->Body() && P->Parent();
  float fill = 0;
  if (body) {
    TElement* root = P->Parent();
    if (!root->FStyle || !root->FStyle->Height().Auto() || root->MinHeight() != 0 || root->UserHeight() != 0)
      return Refuse();
    if (P->InnerHeight > P->ContentHeight + kEps)
      fill = P->InnerHeight;
    else if (DY < 0 && P->ContentHeight + DY < static_cast<float>(Doc->ClientHeight))
      return Refuse();
  }
  auto inner = [&](float Content) { return body ? std::max(Content, fill) : ClampContentHeight(P, Content); };
  if (!NearFromEdges(P->InnerHeight, inner(P->ContentHeight), P->OuterRect.Bottom)) return Refuse();
  // A margin that collapsed into P from a child marked P's style as having
  // margins when it was set; a style computed since has lost that mark,
  // and P's box must count the margin as the layout that set it did.
  if ((P->MarginTop != 0 || P->MarginBottom != 0) && P->FStyle && !P->FStyle->GeneralProps.Contains(cgMargin))
    P->FStyle->GeneralProps.Include(cgMargin);
  if (!Near(P->OuterRect.Height(), P->InnerHeight + P->InnerDeltaY() + P->OuterDeltaY())) return Refuse();
  // A text line that moved stays within the box when the box moves with it.
  if (text && !Near(inner(P->ContentHeight + DY) - inner(P->ContentHeight), DY)) return Refuse();
  P->ContentHeight += DY;
  const float oldHeight = P->OuterRect.Height();
  P->OuterRect.Bottom = P->OuterRect.Top + inner(P->ContentHeight) + P->InnerDeltaY() + P->OuterDeltaY();
  P->CalcRects();
  if (lines) {
    const float oldReach = cr.Bottom;
    f->ContentRect.Bottom = movedReach < 0 ? P->CalcHeight() : ContentReachBottom(P, movedReach, P->CalcHeight());
    // A reach past a box that stays as high (a body filling the viewport)
    // may have set the page's extent, which then is not known here.
    if (std::fabs(P->OuterRect.Height() - oldHeight) <= kEps && !Near(oldReach, cr.Bottom) &&
        std::max(oldReach, cr.Bottom) > P->CalcHeight() + kEps)
      return Refuse();
  }
  if (P->LineBlocks->Count() > 0) {
    THtLineBlock* run = P->LineBlocks->GetBlock(0);
    run->SetYSize(P->CalcHeight());
    if (run->Flags.Contains(trfBlock)) run->Ascent = run->LogicalHeight;
  }
  DY = P->OuterRect.Height() - oldHeight;
  TFlow::BoxChanged(P);
  return true;
}

// A block whose height is set, not taken from its content, and that
// scrolls or clips what passes it: its content growing or shrinking moves
// nothing outside it, only how far it scrolls. A fixed box takes its
// height (a share of the view's) once placed, after its content was laid
// out at the content's height.
bool KeepsItsHeightAndScrolls(TElement* P) {
  const TDisplayStyle d = DisplayOf(P);
  if (d != dsBlock && d != dsListItem) return false;
  if (P->Flags.Contains(efVertical) || P->ColumnCount() > 1 || P->IsReplacedElement()) return false;
  TBaseElementStyle* s = P->FStyle;
  if (!s || s->OverflowY() == eoVisible) return false;
  return P->SizeFlags.Contains(sfDefiniteHeight) ||
         (PositionOf(P) == epFixed && !s->Height().Auto() && P->UserHeight() == 0);
}

// How a box that keeps its height and scrolls stood before its content
// changed: what ScrollExtentFollows needs to set its scroll extent again.
struct TScrollerBefore {
  bool PlacedLater = false, PastBox = false, HShown = false;
  float VBar = 0, HBar = 0;
  THtLineBlock* Own = nullptr;
};

// The height P's box had when its content was laid out: a fixed box's is
// its content's until it is placed.
float LaidScrollerHeight(TElement* P, bool PlacedLater) {
  return PlacedLater ? ClampContentHeight(P, P->ContentHeight) + P->InnerDeltaY() + P->OuterDeltaY() : P->CalcHeight();
}

// Notes in B how P (KeepsItsHeightAndScrolls) and its flow F stand before
// its content changes. False where its last layout is not what they tell.
bool NoteScrollerBefore(TElement* P, TFlow* F, TScrollerBefore& B) {
  if (!Near(P->ContentHeight, F->ContentHeight) || P->SelfFlow != F) return Refuse();
  B.PlacedLater = !P->SizeFlags.Contains(sfDefiniteHeight);
  const TRectF& cr = F->ContentRect;
  B.PastBox = cr.Left <= cr.Right && cr.Bottom > LaidScrollerHeight(P, B.PlacedLater) + kEps;
  B.VBar = P->VScrollBarWidth();
  B.HBar = P->HScrollBarHeight();
  B.HShown = P->OverflowData && P->OverflowData->HVisible;
  // A fixed box's run took its baseline from the height it was laid out
  // at.
  B.Own = B.PlacedLater && P->LineBlocks->Count() > 0 ? P->LineBlocks->GetBlock(0) : nullptr;
  if (B.Own && B.Own->Flags.Contains(trfBlock) && !Near(B.Own->Ascent, LaidScrollerHeight(P, B.PlacedLater)))
    return Refuse();
  return true;
}

// Whether what P's content reaches counts nowhere outside P: P is fixed to
// the view or clips both ways (the boxes inside report their reach to no
// flow or page beyond it), and each box placed out of the flow inside it
// is placed against P or a box inside it.
bool ReachStaysInside(TElement* P) {
  TBaseElementStyle* s = P->FStyle;
  if (!s) return false;
  if (PositionOf(P) != epFixed && (s->OverflowX() == eoVisible || s->OverflowY() == eoVisible)) return false;
  return EachFlaggedBox(P, [P](TStyledHTMLNode* C) {
    switch (PositionOf(C)) {
      case epStatic:
      case epRelative:
        return true;
      case epAbsolute: {
        TStyledHTMLNode* a = PlacingAncestor(C);
        return a && Within(a, P);
      }
      default:
        return false;
    }
  });
}

// P's vertical bar came or went as its content changed (P keeping its box
// of a set height, as noted in B): the content is laid out again in the
// width the bar now leaves, as the page's layout does once it finds the
// bar changed, and what is placed out of the flow inside P placed again.
// False where P's content reaches outside it, or the content laid out
// beside the bar would not keep the bar so (the page's layout would lay
// it out once more).
bool RelayoutBesideNewBar(TElement* P, const TScrollerBefore& B) {
  TOverflowData* o = P->OverflowData;
  // P is laid out as the page's layout does, then placed as it places P: a
  // box out of the flow against its container, one in the flow where its
  // line put it (a relative offset would need the line's place again).
  const TElementPosition pos = PositionOf(P);
  if (B.PlacedLater || !o || o->Relayout || !P->SelfFlow || P->LineBlocks->Count() != 1 ||
      (pos != epStatic && pos != epAbsolute && pos != epFixed) || !ReachStaysInside(P))
    return Refuse();
  const TRectF box = P->OuterRect;
  const float bar = P->VScrollBarWidth();
  // The horizontal bar is decided again from the new lines, starting from
  // where it stood when they were laid out; the box is sized beside the
  // new vertical bar, and the content laid out once, there.
  o->HVisible = B.HShown;
  P->ContentWidth = 0;
  P->CalcRects();
  P->ResetFlowLines();
  P->ChildrenBeforeCalcLayout();
  o->Relayout = true;
  try {
    P->CalcLayout();
    if (pos != epStatic) P->CalcPosition(nullptr);
  } catch (...) {
    o->Relayout = false;
    throw;
  }
  o->Relayout = false;
  if (P->VScrollBarWidth() != bar || !Near(P->OuterRect.Top, box.Top) || !Near(P->OuterRect.Bottom, box.Bottom) ||
      !Near(P->OuterRect.Left, box.Left) || !Near(P->OuterRect.Right, box.Right))
    return Refuse();
  if (P->Flags.Contains(efHasOutOfFlowElements)) {
    const auto place = [](TStyledHTMLNode* N) {
      if (auto* c = ObjectAs<TElement>(N); c && !c->IsText() && DisplayOf(c) != dsNone &&
                                             (c->Flags.Contains(efHasOutOfFlowElements) ||
                                              PositionedOut(PositionOf(c)) || Floated(c)))
        c->PlacePositioned();
    };
    if (auto* b = ObjectAs<TElement>(P->Before)) b->PlacePositioned();
    for (int i = 0, n = P->Count(); i < n; ++i) place(ObjectAs<TStyledHTMLNode>(P->FNodes->GetNode(i)));
    if (auto* a = ObjectAs<TElement>(P->After)) a->PlacePositioned();
  }
  // Every line of P may have moved sideways: P is painted again whole, and
  // the controls inside it placed again.
  if (P->Document) PositionsChangedWithin(P->Document, P);
  return true;
}

// After the lines of P's flow F from From on moved or grew (P keeping its
// box, as noted in B): sets what P's content reaches and its scroll extent
// from them, as its layout would. Where the vertical bar comes or goes the
// content is laid out again beside it. False where the horizontal bar alone
// comes or goes, or the reach is not known.
bool ScrollExtentFollows(TElement* P, TFlow* F, int From, const TScrollerBefore& B) {
  P->ContentHeight = F->ContentHeight;
  const auto laidHeight = [&] { return LaidScrollerHeight(P, B.PlacedLater); };
  if (B.Own && B.Own->Flags.Contains(trfBlock)) B.Own->Ascent = laidHeight();
  TRectF& cr = F->ContentRect;
  if (cr.Left <= cr.Right) {
    // The earlier lines end above the first that moved (the callers saw
    // to it): the lines from it on set the reach; a text line's is not
    // known, and must stay within the box.
    bool text = false;
    const float moved = LinesReach(F, From, text);
    if (text && (B.PastBox || F->ContentHeight + P->InnerDeltaY() + P->OuterDeltaY() > laidHeight() + kEps))
      return Refuse();
    cr.Bottom = moved < 0 ? laidHeight() : ContentReachBottom(P, moved, laidHeight());
  }
  if (B.PlacedLater) {
    // The bars are set while the box has its content's height.
    const TRectF box = P->OuterRect;
    const float inner = P->InnerHeight;
    P->InnerHeight = ClampContentHeight(P, P->ContentHeight);
    P->OuterRect.Bottom = P->OuterRect.Top + laidHeight();
    P->CalcRects();
    P->UpdateScrollArea();
    P->InnerHeight = inner;
    P->OuterRect = box;
    P->CalcRects();
  } else {
    P->UpdateScrollArea();
  }
  if (P->VScrollBarWidth() != B.VBar) {
    if (!RelayoutBesideNewBar(P, B)) return false;
  } else if (P->HScrollBarHeight() != B.HBar) {
    return Refuse();
  }
  if (P->OverflowData) P->OverflowData->Updatepos();
  return true;
}

// Grows C's line in P's flow F by DY (P keeping its box, as
// KeepsItsHeightAndScrolls says) and sets what P's content reaches and
// its scroll extent from it, as its layout would.
bool ScrollContentChanged(TElement* P, TFlow* F, TElement* C, THtLineBlock* Run, float OldHeight, float DY) {
  TScrollerBefore b;
  if (!NoteScrollerBefore(P, F, b)) return false;
  if (!GrowLine(F, C, Run, OldHeight, DY)) return Refuse();
  return ScrollExtentFollows(P, F, Run->Line, b);
}

// Whether E's lines hold no block: no child's margin collapses through
// E's edges, and E reaches no further than its box.
bool HoldsOnlyText(TElement* E) {
  if (!E->SelfFlow) return false;
  for (const THtLineInfo& l : E->SelfFlow->Lines)
    if (l.IsBlock) return false;
  const TRectF& cr = E->SelfFlow->ContentRect;
  return cr.Left > cr.Right || cr.Bottom <= E->CalcHeight() + kEps;
}

// Whether E's lines hold no block: no child's margin collapses through
// E's edges. What its text makes reach past its box (a large inline box
// on a low line) is its own and moves with it.
bool LinesHoldNoBlock(TElement* E) {
  if (!E->SelfFlow) return false;
  for (const THtLineInfo& l : E->SelfFlow->Lines)
    if (l.IsBlock) return false;
  return true;
}

// Whether a block at E's start (its first line's, that one's first line's
// and so on) has a top margin, which may pass up through every level of no
// top margin of its own to E's top (a heading in a division in a
// division): E's margin then depends on what stands before E, merged with
// it as its layout found it.
bool StartsWithMargin(TElement* E) {
  for (TElement* e = E; e->SelfFlow && !e->SelfFlow->Lines.empty();) {
    const THtLineInfo& first = e->SelfFlow->Lines.front();
    if (!first.IsBlock || !first.FirstBox || !first.FirstBox->E) return false;
    e = first.FirstBox->E;
    if (!Near(e->MarginTop, 0)) return true;
  }
  return false;
}

// How much of the margins N shares with the block of F's line L (whose
// line ends at End) N's line gives back, as the layout of F works it out.
float SharedMargin(TFlow* F, int L, TElement* N, float End) {
  const int line = F->Line;
  const float y = F->CurrentY;
  F->Line = L + 1;
  F->CurrentY = End;
  const float shared = N->CollapseTopMargin(F, N->MarginTop);
  F->Line = line;
  F->CurrentY = y;
  return shared;
}

// Where the page's content ends at rest: its flow's end, or lower what
// the flow's blocks make reach past it (a last block's bottom margin
// passing out through the body), which moves with them.
float FlowExtent(TFlow* F) {
  if (!F) return 0;
  const TRectF& cr = F->ContentRect;
  return cr.Left <= cr.Right ? std::max(F->ContentHeight, cr.Bottom) : F->ContentHeight;
}

// How the flex layout aligns E across its line in Owner.
TCSSAlignItems FlexAlignment(TElement* E, TElement* Owner) {
  TCSSAlignItems a = E->FStyle ? E->FStyle->AlignSelf() : aiInherit;
  if (a == aiInherit) a = Owner->FStyle ? Owner->FStyle->AlignItems() : aiNormal;
  return a;
}

// Whether the flex layout stretches E to the height of its row.
bool StretchedInRow(TElement* E, TElement* Owner) {
  const TCSSAlignItems a = FlexAlignment(E, Owner);
  return (a == aiNormal || a == aiStretch) && E->FStyle && E->FStyle->Height().Auto();
}

// The margin box height E's content gives it before the row stretches it
// (the layout of a stretched item keeps its content height in its flow).
float OwnRowHeight(TElement* E) {
  const float content = std::max(E->ContentHeight, E->SelfFlow ? E->SelfFlow->ContentHeight : 0.0f);
  return ClampContentHeight(E, content) + E->InnerDeltaY() + E->OuterDeltaY();
}

// The in-flow items of a flex container (its line's runs).
template <typename F>
bool EachFlexItem(TElement* Flex, F&& Visit) {
  for (int i = 0, n = Flex->Count(); i < n; ++i) {
    auto* c = ObjectAs<TElement>(Flex->FNodes->GetNode(i));
    if (!c || !c->IsFlexItem()) continue;
    if (!Visit(c)) return false;
  }
  return true;
}

// Whether P is an item of a flex row that stretched it past the height
// its content gives it.
bool StretchedPastContent(TElement* P) {
  TElement* flex = P->Parent();
  if (!flex || DisplayOf(flex) != dsFlex || !P->IsFlexItem() || !StretchedInRow(P, flex)) return false;
  return OwnRowHeight(P) < P->OuterRect.Height() - kEps;
}

// P, an item the row stretched past its content, whose flow grew by DY
// from its line From on and still fits the row's height: P keeps its box
// (DY becomes 0) and only the reach of its content follows.
bool GrowWithinStretchedItem(TElement* P, int From, float& DY) {
  TFlow* f = P->SelfFlow;
  TElement* flex = P->Parent();
  if (!f || !flex->SelfFlow || flex->SelfFlow->LineCount() != 1) return Refuse();
  const float line = flex->SelfFlow->Lines.front().Height;
  if (!NearFromEdges(P->OuterRect.Height(), line, P->OuterRect.Bottom) || OwnRowHeight(P) > line + kEps)
    return Refuse();
  // The reach of the lines that moved is measured where they now stand; a
  // text line's is not known.
  TRectF& cr = f->ContentRect;
  if (cr.Left <= cr.Right) {
    bool text = false;
    const float reach = LinesReach(f, From, text);
    if (text) return Refuse();
    cr.Bottom = reach < 0 ? P->CalcHeight() : ContentReachBottom(P, reach, P->CalcHeight());
  }
  DY = 0;
  TFlow::BoxChanged(P);
  return true;
}

}  // namespace

bool THtDocument::FlexRowFollowsItem(TElement* Flex, TElement* Item) {
  if (!Flex || !Item || Item->Parent() != Flex || DisplayOf(Flex) != dsFlex || !Item->IsFlexItem()) return false;
  TBaseElementStyle* s = Flex->FStyle;
  TFlow* f = Flex->SelfFlow;
  if (!s || !f || f->LineCount() != 1 || (s->FlexDirection() != fdRow && s->FlexDirection() != fdRowReverse) ||
      s->FlexWrap() != fwNowrap)
    return false;
  // The container sizes itself from its one line as a plain block from
  // its lines, in the flow of its parent; a relative offset that is no
  // share of its container's height moves it alike wherever it stands.
  if (Flex->Flags.Contains(efVertical) || Flex->ColumnCount() > 1 || Flex->OverflowData) return false;
  const TElementPosition pos = PositionOf(Flex);
  if (pos == epRelative ? s->Top().FMUnit == muPercent || s->Bottom().FMUnit == muPercent : pos != epStatic) return false;
  if (Floated(Flex) || Flex->SizeFlags.Contains(sfDefiniteHeight) ||
      Flex->SizeFlags.Contains(sfFixedHeight) || Flex->UserHeight() != 0 || !s->Height().Auto() ||
      s->OverflowX() != eoVisible || s->OverflowY() != eoVisible)
    return false;
  if (!GrowsWithContent(Item)) return false;
  // Items stretched to the row or at its top keep their places when the
  // row's height changes; one centred or at the bottom would move.
  const bool aligned = EachFlexItem(Flex, [&](TElement* E) {
    const TCSSAlignItems a = FlexAlignment(E, Flex);
    return (a == aiNormal || a == aiStretch || a == aiFlexStart) && !E->IsReplacedElement() && E->LineBlocks->Count() == 1 &&
           E->LineBlocks->GetBlock(0)->Line == 0;
  });
  if (!aligned) return false;
  // A box placed out of the flow inside the container may be placed
  // against the container or an item, whose heights change, and its reach
  // stands in the lines around it: the container's layout places it. A
  // float is checked where its map is.
  return EachFlaggedBox(Flex, [](TStyledHTMLNode* C) {
    const TElementPosition pos = PositionOf(C);
    return pos == epStatic || pos == epRelative;
  });
}

bool THtDocument::GrowFlexRow(TElement* Flex, TElement* Item, float& OldHeight, float& DY) {
  if (!FlexRowFollowsItem(Flex, Item)) return Refuse();
  TFlow* f = Flex->SelfFlow;
  THtLineInfo& line = f->Lines.front();
  // The row is as high as its tallest item, each sized by its content or
  // its declared height; the stretched ones were made that high.
  float others = 0;
  bool fits = EachFlexItem(Flex, [&](TElement* E) {
    if (E == Item) return true;
    const bool stretched = StretchedInRow(E, Flex);
    if (stretched && !NearFromEdges(E->OuterRect.Height(), line.Height, E->OuterRect.Bottom)) return false;
    others = std::max(others, stretched ? OwnRowHeight(E) : E->OuterRect.Height());
    return true;
  });
  // Item sized itself from its content: where the row stretched it past
  // that, or would now, its content is laid out at the row's height.
  const float now = Item->OuterRect.Height();
  const bool stretched = StretchedInRow(Item, Flex);
  if (!fits || !NearFromEdges(line.Height, std::max(OldHeight, others), Item->OuterRect.Bottom) ||
      (stretched && (OldHeight < others - kEps || now < others - kEps)))
    return Refuse();
  const float height = std::max(now, others);
  const float dy = height - line.Height;
  if (std::fabs(dy) <= kEps) {
    DY = 0;
    return true;
  }
  // The stretched items are laid out again at the new height, as the flex
  // layout does after it sized the row.
  f->ForgetLinesFrom(0);
  line.Height = height;
  fits = EachFlexItem(Flex, [&](TElement* E) {
    if (E == Item || !StretchedInRow(E, Flex)) return true;
    TRectF& o = E->OuterRect;
    o.Bottom = o.Top + height;
    E->CalcRects();
    E->CalcContentLayout(false, false);
    E->CalcRects();
    THtLineBlock* run = E->LineBlocks->GetBlock(0);
    run->Top = o.Top;
    run->LogicalHeight = o.Height();
    TFlow::BoxChanged(E);
    return true;
  });
  f->ContentHeight += dy;
  OldHeight = Flex->OuterRect.Height();
  DY = dy;
  return ResizeToContent(this, Flex, 0, DY) || Refuse();
}

float TFlow::PaintReachOf(TElement* E) {
  float b = E->OuterRect.Bottom - std::max(0.0f, E->MarginBottom);
  const TRectF* cr = E->SelfFlow ? &E->SelfFlow->ContentRect : nullptr;
  if (cr && cr->Left <= cr->Right) b = std::max(b, E->OuterRect.Top + cr->Bottom);
  return b;
}

namespace {

// Adds a run of the chain before a line to what is known above it: a
// float's box reaches as a block's does.
void TakeRunAbove(TFlow::TLinesAbove& A, THtLineBlock* R) {
  A.Rigid = A.Rigid && RunStaysAbove(R);
  if (A.Rigid && OwnersFloat(R)) A.Reach = std::max(A.Reach, ReachBottom(R->E));
}

}  // namespace

const TFlow::TLinesAbove& TFlow::LinesAbove(int Line) {
  static const TLinesAbove kNone{};
  if (Lines.empty()) return kNone;
  const size_t want = static_cast<size_t>(std::clamp(Line, 0, LineCount())) + 1;
  if (Above.size() < Lines.size() + 1) Above.resize(Lines.size() + 1);
  size_t i = static_cast<size_t>(std::clamp(AboveKnown, 0, static_cast<int>(Above.size())));
  // The runs of the chain before line i's first run.
  THtLineBlock* r = FirstBlock;
  if (i == 0) {
    Above[0] = TLinesAbove{};
    for (; r && r != Lines.front().FirstBox; r = r->NextBlock()) TakeRunAbove(Above[0], r);
    if (!r) Above[0].Rigid = false;
    i = 1;
  } else if (i < want) {
    // Known up to the end already (i past the last line): nothing to read.
    r = Lines[i - 1].FirstBox;
  }
  for (; i < want; ++i) {
    ++LineMoveSteps;
    TLinesAbove a = Above[i - 1];
    const THtLineInfo& l = Lines[i - 1];
    TElement* b = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
    a.End = std::max(a.End, l.Y + l.Height - (b ? std::max(0.0f, b->MarginBottom) : 0.0f));
    a.Bottom = std::max(a.Bottom, l.Y + l.Height + l.BottomMargin);
    if (b) a.Reach = std::max(a.Reach, ReachBottom(b));
    a.PaintReach = std::max(a.PaintReach, b ? PaintReachOf(b) : l.Y + l.Height);
    // The runs from line i-1's first up to line i's first, in chain order.
    THtLineBlock* next = i < Lines.size() ? Lines[i].FirstBox : nullptr;
    if (!r) a.Rigid = false;
    for (; r && r != next; r = r->NextBlock()) TakeRunAbove(a, r);
    if (next && !r) a.Rigid = false;
    Above[i] = a;
  }
  AboveKnown = std::max(AboveKnown, static_cast<int32_t>(want));
  return Above[want - 1];
}

namespace {

// Whether E's last layout had the margins around it collapse through it
// (nothing between its top and bottom margins): the next block's collapse
// reached past it to the block before.
bool CollapsedThrough(TElement* E) {
  return NoContentHeight(E) && E->CollapsibleMargin(0) && E->CollapsibleMargin(2);
}

// The floats placed before Old (P's floated children, or floats inside its
// children, up to a few blocks back) whose bands in P's map reach below
// Old's line top (Top) but end by End, where what follows Old starts: a
// block put in after Old is laid out against them as a whole pass lays it
// out, and what follows, moving down, stays below them. Beside receives
// them. False where a band reaches further, or is no such float's (one
// from outside P, one inside Old): the band's float is matched among the
// boxes walked, never read, so a band left by a float freed since is no
// danger.
bool FloatsBesideNewBlock(TElement* P, TElement* Old, float Top, float End,
                          std::vector<TStyledHTMLNode*>& Beside) {
  Beside.clear();
  const TBlockFloats* m = P->FFloatMap;
  if (!m) return true;
  std::vector<const TBlockSideRec*> reaching;
  for (const TBlockSide* side : {m->Left, m->Right})
    for (const TBlockSideRec& b : side->Items)
      if (b.Bottom > Top + kEps) {
        if (!b.Element || b.Top > Top + kEps || b.Bottom > End + kEps) return false;
        reaching.push_back(&b);
      }
  if (reaching.empty()) return true;
  // The floats that stand before Old; a float far above it that reaches
  // this far is rare, and is left to the parent's layout.
  constexpr int kBlocksBack = 16;
  std::vector<TStyledHTMLNode*> floats;
  int n = 0;
  for (TElement* s = Old->Previous(); s && n < kBlocksBack; s = s->Previous()) {
    if (s->IsText()) continue;
    ++n;
    if (Floated(s))
      floats.push_back(s);
    else if (s->Flags.Contains(efHasOutOfFlowElements))
      EachFlaggedBox(s, [&floats](TStyledHTMLNode* E) {
        if (Floated(E)) floats.push_back(E);
        return true;
      });
  }
  for (const TBlockSideRec* b : reaching) {
    if (std::find(floats.begin(), floats.end(), b->Element) == floats.end()) return false;
    if (std::find(Beside.begin(), Beside.end(), b->Element) == Beside.end()) Beside.push_back(b->Element);
  }
  return true;
}

}  // namespace

bool THtDocument::MoveBoxesBelow(TElement* Block, float OldHeight) {
  if (!Block || Paged || NeedRecalc || FloatBandsStale || AdaptiveZoom || SurfaceScale() != 1 || !AreasStayPut(RepaintAreas)) return Refuse();
  const float newHeight = Block->OuterRect.Height();
  // Margins collapse through an empty block: its neighbours' gap changes.
  if (OldHeight <= kEps || newHeight <= kEps) return Refuse();
  // What the block's last line makes reach past it (its last child's
  // bottom margin passing out through it) is measured again by its parent;
  // the page's reach only follows what moves.
  if (const TRectF* own = ContentReach(Block)) {
    bool text = false;
    const float last = LinesReach(Block->SelfFlow, Block->SelfFlow->LineCount() - 1, text);
    if (Block->Parent() == this || last < 0 || !Near(own->Bottom, Block->TopDelta() + last)) return Refuse();
  }
  // The body laid out in place cost a page's layout already: where it
  // holds boxes out of the flow, the page's own layout places them.
  if (!StaysOnItsLine(Block) || (Block == Body() && Block->Flags.Contains(efHasOutOfFlowElements))) return Refuse();
  return MoveBoxesFrom(Block, Block, OldHeight, newHeight - OldHeight);
}

bool THtDocument::NewBlockFitsAfter(TElement* Old, TElement* New) {
  if (!Old || !New || Paged || NeedRecalc || FloatBandsStale || AdaptiveZoom || SurfaceScale() != 1 || !AreasStayPut(RepaintAreas)) return Refuse();
  TElement* p = Old->Parent();
  if (!p || p == this || New->Parent() != p || Old->LineBlocks->Count() != 1 ||
      (New->LineBlocks->Count() != 0 && New->LineBlocks->GetBlock(0)->Flow()))
    return Refuse();
  if (!GrowsWithContent(p) || !PlainBlock(Old) || !PlainBlock(New)) return Refuse();
  THtLineBlock* run = Old->LineBlocks->GetBlock(0);
  TFlow* f = run->Flow();
  if (!f || f->Owner != p || p->SelfFlow != f || !run->Flags.Contains(trfBlock)) return Refuse();
  const int L = run->Line;
  if (L < 0 || L >= f->LineCount()) return Refuse();
  const bool last = L + 1 == f->LineCount();
  if (last ? run->NextBlock() != nullptr : !run->NextBlock() || run->NextBlock()->Line != L + 1) return Refuse();
  const THtLineInfo& line = f->Lines[static_cast<size_t>(L)];
  // A negative top margin pulls Old up and what follows with it: its line
  // gives the margin back below (a footer drawn up over the page's end).
  const float pulled = std::min(0.0f, Old->MarginTop);
  if (!line.IsBlock || line.FirstBox != run || !Near(line.BottomMargin, pulled)) return Refuse();
  // The last line may have given Old's bottom margin back through the
  // parent's edge. Old's height is read from its edges, which far down a
  // long page keep fewer digits.
  const float full = BlockLineHeight(Old, Old->OuterRect.Height());
  const float lineEps = EdgeEps(Old->OuterRect.Bottom);
  if (std::fabs(line.Height - full) > lineEps &&
      !(last && std::fabs(line.Height - (full - Old->MarginBottom)) <= lineEps))
    return Refuse();
  const THtLineInfo& end = f->Lines.back();
  if (!Near(f->ContentHeight, end.Y + end.Height + end.BottomMargin)) return Refuse();
  // What Old's text reaches past its box stays where it is: the new line
  // must end below it, which placing that line checks.
  // Floats before Old may stand beside it, where they end above what
  // follows it: the new block is laid out against them.
  std::vector<TStyledHTMLNode*> beside;
  const float nextTop = last ? f->ContentHeight : f->Lines[static_cast<size_t>(L) + 1].Y;
  if (!FloatsBesideNewBlock(p, Old, run->Top, nextTop, beside) || !MovesRigidly(Old) || !LinesHoldNoBlock(Old))
    return Refuse();
  // What stands above Old's line (Old itself moves rigidly) must not be
  // placed against a box that grows: known here, before anything changed,
  // instead of once the new line is in and the page must be laid out.
  if (!f->LinesAbove(L).Rigid) return Refuse();
  if (!LaterRunsMoveWithLines(f, run->NextBlock())) return Refuse();
  New->CalcBlockBoxes(nullptr);
  New->BeforeCalcLayout();
  if (New->LineBlocks->Count() != 1 || !MovesRigidly(New) || (!beside.empty() && AvoidsFloats(New))) return Refuse();
  if (Old->MarginBottom < 0 || New->MarginTop < 0 || New->MarginBottom < 0 ||
      !Near(New->MarginLeft, Old->MarginLeft) || !Near(New->OuterRect.Width(), Old->OuterRect.Width()) ||
      !Near(New->LineBlocks->GetBlock(0)->LogicalWidth, run->LogicalWidth))
    return Refuse();
  if (Near(New->MarginBottom, Old->MarginBottom)) return true;
  // Another bottom margin (a heading ended by a paragraph). As last line
  // New's margin stays inside the parent where Old's did; where Old's
  // passed through the parent's edge (the line gave it back), New's does
  // too, and the parent's margin, the larger of its own and its last
  // child's, must come out the same or the gap after the parent moves.
  // Old's line shows which only when Old has a bottom margin.
  if (Old->InnerHeight <= kEps) return Refuse();
  if (last) {
    // No margin passes out through the body: New's stays on its line
    // inside it, and the body and the page grow by it.
    if (Old->MarginBottom <= kEps) return p == Body() || Refuse();
    if (std::fabs(line.Height - full) <= lineEps) return true;
    const float own = p->FStyle && p->FStyle->GeneralProps.Contains(cgMargin) ? p->FStyle->MarginBottom().ToPixels() : 0;
    return Near(p->MarginBottom, std::max(own, Old->MarginBottom)) &&
           Near(p->MarginBottom, std::max(own, New->MarginBottom));
  }
  // Else the next line's collapse with it is worked out again, which
  // holds only while that line's margin is its box's alone and collapses
  // with Old's as its layout did.
  const float oldEnd = line.Y + line.Height;
  const THtLineInfo& next = f->Lines[static_cast<size_t>(L) + 1];
  TElement* n = next.IsBlock && next.FirstBox ? next.FirstBox->E : nullptr;
  if (!n) return Near(next.Y, oldEnd);
  // An empty next block passes the margins on through it: the line after
  // it met Old's bottom margin too, and meets New's otherwise.
  if (n->MarginTop < 0 || StartsWithMargin(n) || CollapsedThrough(n)) return Refuse();
  return Near(SharedMargin(f, L, n, oldEnd), oldEnd - next.Y);
}

bool THtDocument::PlaceNewBlockAfter(TElement* Old, TElement* New) {
  if (!NewBlockFitsAfter(Old, New)) return Refuse();
  TFlow* f = Old->Parent()->SelfFlow;
  TElement* p = Old->Parent();
  THtLineBlock* run = Old->LineBlocks->GetBlock(0);
  THtLineBlock* nr = New->LineBlocks->GetBlock(0);
  const int L = run->Line;
  const bool last = L + 1 == f->LineCount();
  const float oldFlowHeight = f->ContentHeight;
  // The new line stands between Old's and the next in order: the lines
  // stay in order where New paints within its box.
  const int8_t ordered = f->LinesOrdered;
  // What the last line gave back through the parent's edge (Old's bottom
  // margin) New gives back now, its own: Old's line takes its whole height.
  const float givenBack = last ? BlockLineHeight(Old, Old->OuterRect.Height()) - f->Lines.back().Height : 0;
  const float newGivesBack = givenBack > kEps ? std::max(0.0f, New->MarginBottom) : 0.0f;
  f->Lines[static_cast<size_t>(L)].Height += givenBack;
  f->ContentHeight += givenBack;
  const THtLineInfo line = f->Lines[static_cast<size_t>(L)];
  const float oldEnd = line.Y + line.Height + line.BottomMargin;
  const float nextY = last ? oldEnd : f->Lines[static_cast<size_t>(L) + 1].Y;
  const float gap = oldEnd - nextY;
  // The new line, as the parent's layout would place it after Old's;
  // what is known of the lines down to Old's stays.
  const int known = f->AboveKnown;
  const TFlow::TLinesBelow below = f->Below;
  f->InsertAfter(run, nr);
  f->AboveKnown = std::min(known, L + 1);
  // The runs after it take their new line numbers as they move.
  nr->Line = L + 1;
  THtLineInfo added = line;
  added.FirstBox = nr;
  // New's top margin is not negative: its line gives nothing back.
  added.BottomMargin = 0;
  f->Lines.insert(f->Lines.begin() + L + 1, added);
  const int savedLine = f->Line > L ? f->Line + 1 : f->Line;
  const float savedY = f->CurrentY;
  f->Line = L + 1;
  f->CurrentY = oldEnd;
  const float y = oldEnd - New->CollapseTopMargin(f, New->MarginTop);
  nr->Top = y;
  nr->Left = run->Left;
  TRectF& o = New->OuterRect;
  o = TRectF{run->Left, y, run->Left + o.Width(), y + o.Height()};
  New->BeforeCalcLayout();
  New->CalcLayout();
  f->Line = savedLine;
  f->CurrentY = savedY;
  if (!HoldsOnlyText(New) || New->Flags.Contains(efHasOutOfFlowElements)) return Refuse();
  // Margins collapse through an empty block: its neighbours' gap changes.
  // Where New's margins meet through it, Old's and the next block's meet
  // it too, whether or not New's bottom margin is Old's.
  const bool otherMargin = !Near(New->MarginBottom, Old->MarginBottom);
  if ((otherMargin && New->InnerHeight <= kEps) || CollapsedThrough(New)) return Refuse();
  nr->SetXSize(New->CalcWidth());
  nr->SetYSize(New->CalcHeight());
  nr->Ascent = nr->LogicalHeight;
  New->CalcPosition(f);
  f->UpdateContentRect(nr->R());
  THtLineInfo& nl = f->Lines[static_cast<size_t>(L) + 1];
  nl.Y = y;
  nl.Height = BlockLineHeight(New, New->OuterRect.Height()) - newGivesBack;
  const float newEnd = y + nl.Height + nl.BottomMargin;
  // The next line collapses with New's bottom margin as it did with Old's
  // where the two are the same.
  float shared = gap;
  if (!last && otherMargin) {
    const THtLineInfo& next = f->Lines[static_cast<size_t>(L) + 2];
    shared = next.IsBlock && next.FirstBox ? SharedMargin(f, L + 1, next.FirstBox->E, newEnd) : 0;
  }
  const float dy = newEnd - shared - nextY;
  // What is known of the lines after Old's holds for them after New's.
  if (below.Line > L) f->Below = below;
  // NewBlockFitsAfter found every run after Old's moving with its line.
  // Old pulled up by its top margin ends where its line gave the margin
  // back, above its line's end: the lines before it end above its own
  // line, and its box and reach above New's.
  const bool earlier =
      Old->MarginTop >= 0
          ? EarlierLinesEndAbove(f, nr, y + nl.Height)
          : EarlierLinesEndAbove(f, run, oldEnd) &&
                Old->OuterRect.Bottom - std::max(0.0f, Old->MarginBottom) <= y + New->MarginTop + kEps &&
                ReachBottom(Old) <= y + nl.Height + kEps;
  // Floats standing beside Old and New end above what follows, which
  // moves down, away from them.
  std::vector<TStyledHTMLNode*> beside;
  if (!FloatsBesideNewBlock(p, Old, run->Top, last ? oldFlowHeight : nextY, beside) ||
      (!beside.empty() && dy < -kEps))
    return Refuse();
  if (!earlier || !MoveLaterRuns(f, nr, dy, {L + 1, 1}, true)) return Refuse();
  if (ordered == 1 && TFlow::PaintsInsideBox(New)) f->LinesOrdered = 1;
  f->ContentHeight += dy;
  const float oldHeight = p->OuterRect.Height();
  float pdy = f->ContentHeight - oldFlowHeight;
  if (!ResizeToContent(this, p, L + 1, pdy)) return Refuse();
  // Nothing above Old changed, and the floats of the parent's map end
  // above it or beside it, where they stay: the maps above hold their
  // bands as they stood.
  ChangedFrom = run->Top;
  InnerFloatMoves.clear();
  for (TStyledHTMLNode* e : beside) InnerFloatMoves.emplace_back(e, 0.0f);
  return MoveBoxesFrom(nullptr, p, oldHeight, pdy);
}

bool THtDocument::PlaceResizedTable(TElement* Table, float OldContentWidth) {
  if (!Table || Paged || NeedRecalc || FloatBandsStale || AdaptiveZoom || SurfaceScale() != 1) return Refuse();
  if (DisplayOf(Table) != dsTable || Table->LineBlocks->Count() != 1 || !MovesRigidly(Table)) return Refuse();
  TElement* p = Table->Parent();
  THtLineBlock* run = Table->LineBlocks->GetBlock(0);
  TFlow* f = run->Flow();
  if (!p || p == this || !f || f->Owner != p || p->SelfFlow != f || !run->Flags.Contains(trfBlock)) return Refuse();
  const int L = run->Line;
  if (L < 0 || L >= f->LineCount()) return Refuse();
  THtLineInfo& line = f->Lines[static_cast<size_t>(L)];
  if (!line.IsBlock || line.FirstBox != run) return Refuse();
  // Each box from the parent up takes its width from its container, not
  // from its content: a block in the normal flow of a block.
  for (TElement* a = p; a != this; a = a->Parent()) {
    TElement* up = a->Parent();
    if (!up) return Refuse();
    const TDisplayStyle d = DisplayOf(a), du = DisplayOf(up);
    if ((d != dsBlock && d != dsListItem) || Floated(a) || a->Flags.Contains(efVertical)) return Refuse();
    if (const TElementPosition pos = PositionOf(a); pos != epStatic && pos != epRelative) return Refuse();
    if (up != this && du != dsBlock && du != dsListItem) return Refuse();
  }
  // Placed from the parent's left edge: no auto margin, alignment or
  // right-to-left line places it by its width; no float beside it or
  // after it narrows its line.
  TBaseElementStyle* s = Table->FStyle;
  TBaseElementStyle* ps = p->FStyle;
  if (!s || !ps || s->MarginLeft().Auto() || s->MarginRight().Auto() || s->TextAlign() == thXCenter ||
      !Table->GetAttribute(u"align").empty() || !p->GetAttribute(u"align").empty() || p->FTag == u"center" ||
      TElementStyle::DirectionIn(ps, this) == cdRTL)
    return Refuse();
  if (!FloatsEndAbove(p, run->Top) || p->OverflowData || p->ColumnCount() > 1) return Refuse();
  // The table stays inside the parent's content box at both widths: the
  // parent's reach and content width keep theirs.
  const float dX = Table->InnerDeltaX() + Table->OuterDeltaX();
  const float oldWidth = OldContentWidth + dX, newWidth = Table->CalcWidth();
  if (std::ceil(run->Left + std::max(oldWidth, newWidth)) > p->InnerWidth + kEps) return Refuse();
  // A flow's content width is its widest line's: the table's line may
  // have been the widest before it narrowed.
  const int oldLine = static_cast<int>(std::ceil(OldContentWidth + dX));
  const int newLine = static_cast<int>(std::ceil(Table->ContentWidth + dX));
  if (newLine < oldLine && oldLine >= f->ContentWidth) return Refuse();
  for (TElement* a = p; a != this; a = a->Parent())
    if (a->OverflowData || a->LineBlocks->Count() != 1 || !a->LineBlocks->GetBlock(0)->Flow()) return Refuse();
  // The table's layout sized its run; its line takes the run's width.
  line.Width = WholeWidth(run->LogicalWidth);
  // A wider line widens the flow's content, its box's and so its line in
  // the flow above, up to the page.
  int w = newLine;
  for (TElement* a = p;; a = a->Parent()) {
    TFlow* af = a->SelfFlow;
    if (!af || w <= af->ContentWidth) return true;
    af->ContentWidth = w;
    if (a->FStyle && a->FStyle->OverflowX() == eoHidden) return true;
    if (a->ContentWidth >= static_cast<float>(w)) return true;
    a->ContentWidth = static_cast<float>(w);
    if (a == this) break;
    THtLineBlock* ar = a->LineBlocks->GetBlock(0);
    TFlow* up = ar->Flow();
    if (ar->Line < 0 || ar->Line >= up->LineCount()) return Refuse();
    const THtLineInfo& al = up->Lines[static_cast<size_t>(ar->Line)];
    const float sides = AvoidsFloats(a) ? static_cast<float>(al.LeftOffset + al.RightOffset) : 0.0f;
    w = static_cast<int>(std::ceil(a->ContentWidth + a->InnerDeltaX() + a->OuterDeltaX() + sides));
  }
  const int width = DocumentWidth;
  FitToFlow(ContentHeight - InnerDeltaY() - OuterDeltaY());
  return DocumentWidth == width;
}

namespace {

// Whether E's lines hold no block: no child's margin collapses through
// E's edges. What its inline boxes make reach past its box (a tall glyph
// on a short line, a code span's box) is its own lines', and its parent's
// lines take it in with E's line (ReachBottom) wherever that line moves.
bool HoldsInlineLinesOnly(TElement* E) {
  if (!E->SelfFlow) return false;
  for (const THtLineInfo& l : E->SelfFlow->Lines)
    if (l.IsBlock) return false;
  return true;
}

// Whether what E's lines hold reaches above Top in E's parent's frame: the
// top of the parent's reach may then have been E's.
bool ReachesAbove(TElement* E, float Top) {
  const TRectF& cr = E->SelfFlow->ContentRect;
  return cr.Left <= cr.Right && E->OuterRect.Top + cr.Top < Top - kEps;
}

}  // namespace

THtDocument::TBlockRemoval THtDocument::TakeOutBlockAfter(TElement* Old, TElement* Gone) {
  if (!Old || !Gone || Paged || NeedRecalc || FloatBandsStale || AdaptiveZoom || SurfaceScale() != 1 || !AreasStayPut(RepaintAreas))
    return Refuse(brRefused);
  TElement* p = Old->Parent();
  if (!p || p == this || Gone->Parent() != p || Old->LineBlocks->Count() != 1 || Gone->LineBlocks->Count() != 1)
    return Refuse(brRefused);
  if (!GrowsWithContent(p) || !PlainBlock(Old) || !PlainBlock(Gone)) return Refuse(brRefused);
  THtLineBlock* run = Old->LineBlocks->GetBlock(0);
  THtLineBlock* gone = Gone->LineBlocks->GetBlock(0);
  TFlow* f = run->Flow();
  if (!f || f->Owner != p || p->SelfFlow != f || gone->Flow() != f || !run->Flags.Contains(trfBlock) ||
      !gone->Flags.Contains(trfBlock) || run->NextBlock() != gone)
    return Refuse(brRefused);
  const int L = run->Line;
  if (L < 0 || gone->Line != L + 1 || L + 2 > f->LineCount()) return Refuse(brRefused);
  const bool goneLast = L + 2 == f->LineCount();
  const THtLineInfo& line = f->Lines[static_cast<size_t>(L)];
  const THtLineInfo& goneLine = f->Lines[static_cast<size_t>(L) + 1];
  if (!line.IsBlock || line.FirstBox != run || !Near(line.BottomMargin, 0) || !goneLine.IsBlock ||
      goneLine.FirstBox != gone || !Near(goneLine.BottomMargin, 0))
    return Refuse(brRefused);
  // A last line gives back the bottom margin that passes out through the
  // parent's edge; Old's line, last now, gives back as much (the two
  // margins are the same, checked below).
  const float goneFull = BlockLineHeight(Gone, Gone->OuterRect.Height());
  const float givenBack = goneLast ? goneFull - goneLine.Height : 0.0f;
  if (!NearFromEdges(line.Height, BlockLineHeight(Old, Old->OuterRect.Height()), Old->OuterRect.Bottom) ||
      (goneLast ? givenBack < -kEps || givenBack > std::max(0.0f, Gone->MarginBottom) + kEps
                : !NearFromEdges(goneLine.Height, goneFull, Gone->OuterRect.Bottom)))
    return Refuse(brRefused);
  const THtLineInfo& end = f->Lines.back();
  if (!Near(f->ContentHeight, end.Y + end.Height + end.BottomMargin)) return Refuse(brRefused);
  if (!FloatsEndAbove(p, run->Top) || !MovesRigidly(Old) || !MovesRigidly(Gone) || !HoldsInlineLinesOnly(Old) ||
      !HoldsInlineLinesOnly(Gone) || ReachesAbove(Gone, run->Top) || NoContentHeight(Old) ||
      NoContentHeight(Gone))
    return Refuse(brRefused);
  // The next line collapses with Old's bottom margin as it did with
  // Gone's: the same margin, neither negative.
  if (Old->MarginTop < 0 || Old->MarginBottom < 0 || Gone->MarginTop < 0 || Gone->MarginBottom < 0 ||
      !Near(Gone->MarginBottom, Old->MarginBottom))
    return Refuse(brRefused);
  if (!EarlierLinesEndAbove(f, run, run->Top + line.Height)) return Refuse(brRefused);
  if (!LaterRunsMoveWithLines(f, gone->NextBlock())) return Refuse(brRefused);
  // What follows moves up to where it would stand after Old's line.
  const float dy = (line.Y + line.Height - givenBack) - (goneLine.Y + goneLine.Height);
  const float oldFlowHeight = f->ContentHeight;
  f->Lines[static_cast<size_t>(L)].Height -= givenBack;
  // The lines left keep their order.
  const int8_t ordered = f->LinesOrdered;
  const int known = f->AboveKnown;
  const TFlow::TLinesBelow below = f->Below;
  gone->RemoveFromFlow();
  f->LinesOrdered = ordered;
  f->AboveKnown = std::min(known, L + 1);
  f->Lines.erase(f->Lines.begin() + L + 1);
  if (f->Line > L + 1) --f->Line;
  if (below.Line > L + 1) f->Below = below;
  // Every run after Gone's was found moving with its line above.
  if (!MoveLaterRuns(f, run, dy, {L + 2, -1}, true)) return Refuse(brPartly);
  f->ContentHeight += dy;
  const float oldHeight = p->OuterRect.Height();
  float pdy = f->ContentHeight - oldFlowHeight;
  if (!ResizeToContent(this, p, L, pdy)) return Refuse(brPartly);
  // Nothing above Old changed, and the floats of the parent's map end
  // above it.
  ChangedFrom = run->Top;
  if (!MoveBoxesFrom(nullptr, p, oldHeight, pdy)) return brPartly;
  // The move told the view the page's new extent, and a view may lay the
  // page out anew right then (the panel's bar came or went): Gone, still a
  // child, has its line back, which the caller would keep once Gone is
  // freed. The page is laid out again after Gone has gone.
  if (Gone->LineBlocks->Count() > 0 && Gone->LineBlocks->GetBlock(0)->Flow()) return Refuse(brPartly);
  return brDone;
}

namespace {

// Whether Given, a positive bottom margin that newly passes out through
// P's last line (P held none of its own), passes on through P and each
// ancestor whose last line P's box is, up to one that holds it in, with no
// box moving: each keeps its margin box, its border box giving up Given
// to the margin. Out (P first) lists the boxes that pass it.
bool MarginPassesOut(THtDocument* D, TElement* P, float Given, std::vector<TElement*>& Out) {
  Out.clear();
  for (TElement* a = P;;) {
    TFlow* f = a->SelfFlow;
    // A box as high as its content, which gives no room up to a minimum
    // height; a stretched flex item's height is its row's.
    if (!GrowsWithContent(a) || !PassesLastMarginOut(a) || !f || !Near(a->MarginBottom, 0) ||
        !Near(a->ContentHeight, f->ContentHeight) || a->ContentHeight < Given + kEps ||
        !NearFromEdges(a->InnerHeight, ClampContentHeight(a, a->ContentHeight), a->OuterRect.Bottom) ||
        !Near(ClampContentHeight(a, a->ContentHeight - Given), a->ContentHeight - Given) ||
        !Near(a->OuterRect.Height(), a->InnerHeight + a->InnerDeltaY() + a->OuterDeltaY()) ||
        StretchedPastContent(a) || a->LineBlocks->Count() != 1)
      return Refuse();
    Out.push_back(a);
    THtLineBlock* run = a->LineBlocks->GetBlock(0);
    TElement* up = a->Parent();
    TFlow* uf = run->Flow();
    if (!up || !uf || uf->Owner != up || up->SelfFlow != uf) return Refuse();
    // A flex row of one line keeps its height: each item's margin box
    // stays.
    if (DisplayOf(up) == dsFlex) return D->FlexRowFollowsItem(up, a) || Refuse();
    // The margin now meets what follows a's line, or the parent's edge.
    const int L = run->Line;
    if (!run->Flags.Contains(trfBlock) || L < 0 || L + 1 != uf->LineCount()) return Refuse();
    const THtLineInfo& line = uf->Lines[static_cast<size_t>(L)];
    if (!line.IsBlock || line.FirstBox != run || !Near(line.BottomMargin, 0) ||
        !NearFromEdges(line.Height, BlockLineHeight(a, a->OuterRect.Height()), a->OuterRect.Bottom))
      return Refuse();
    // A parent that holds its last child's margin in keeps its line whole.
    if (!PassesLastMarginOut(up)) return true;
    a = up;
  }
}

// Passes Given out through the boxes MarginPassesOut listed: each gives it
// from its border box to its bottom margin, and the last line of each
// parent that passes it on gives it back.
void PassMarginOut(const std::vector<TElement*>& Boxes, float Given) {
  for (size_t i = 0; i < Boxes.size(); ++i) {
    TElement* a = Boxes[i];
    if (i > 0) {
      TFlow* f = a->SelfFlow;
      f->ForgetLinesFrom(f->LineCount() - 1);
      f->Lines.back().Height -= Given;
      f->ContentHeight -= Given;
    }
    a->ContentHeight -= Given;
    a->MarginBottom = Given;
    if (a->FStyle) a->FStyle->GeneralProps.Include(cgMargin);
    a->CalcRects();
    THtLineBlock* run = a->LineBlocks->GetBlock(0);
    run->Flow()->ForgetLinesFrom(run->Line);
    run->SetYSize(a->CalcHeight());
    if (run->Flags.Contains(trfBlock)) run->Ascent = run->LogicalHeight;
    TFlow::BoxChanged(a);
  }
}

}  // namespace

bool THtDocument::TakeOutEmptyLastBlock(TElement* Gone) {
  if (!Gone || Paged || NeedRecalc || FloatBandsStale || AdaptiveZoom || SurfaceScale() != 1 || !AreasStayPut(RepaintAreas))
    return Refuse();
  TElement* p = Gone->Parent();
  if (!p || p == this || Gone->LineBlocks->Count() != 1 || !PlainBlock(Gone) || PositionOf(Gone) != epStatic ||
      Floated(Gone))
    return Refuse();
  // Nothing inside that has a box: no float, nothing placed out of the flow.
  for (int i = 0; i < Gone->Count(); ++i)
    if (Gone->GetChild(i)->LineBlocks->Count() != 0) return Refuse();
  THtLineBlock* gone = Gone->LineBlocks->GetBlock(0);
  TFlow* f = gone->Flow();
  if (!f || f->Owner != p || p->SelfFlow != f || !gone->Flags.Contains(trfBlock)) return Refuse();
  const int G = gone->Line;
  if (G < 1 || G + 1 != f->LineCount()) return Refuse();
  const THtLineInfo& line = f->Lines[static_cast<size_t>(G)];
  const THtLineInfo& before = f->Lines[static_cast<size_t>(G) - 1];
  if (!line.IsBlock || line.FirstBox != gone || (gone->NextBlock() && gone->NextBlock()->Line == G)) return Refuse();
  // No box, no margins: the line stands where the one before ends, and
  // the flow ends there.
  const float end = before.Y + before.Height + before.BottomMargin;
  if (!NoContentHeight(Gone) || !Near(Gone->OuterRect.Height(), 0) || !Near(Gone->MarginTop, 0) ||
      !Near(Gone->MarginBottom, 0) || !Near(line.Height, 0) || !Near(line.BottomMargin, 0) ||
      !NearFromEdges(line.Y, end, Gone->OuterRect.Bottom) || !Near(f->ContentHeight, line.Y))
    return Refuse();
  // It cleared nothing (the floats of the parent's map end above it), and
  // so it stood on its own line only.
  if (!FloatsEndAbove(p, gone->Top)) return Refuse();
  // The block before becomes the last: its bottom margin now meets the
  // parent's, where no border, padding or formatting context holds it, and
  // passes out through each ancestor it ends, up to one that holds it.
  TElement* prev = before.IsBlock && before.FirstBox ? before.FirstBox->E : nullptr;
  std::vector<TElement*> passedOut;
  const float given = prev && prev->MarginBottom > 0 && p->CollapsibleMargin(2) && !AvoidsFloats(p) &&
                              !p->SizeFlags.Contains(sfFixedHeight) && !p->SizeFlags.Contains(sfDefiniteHeight)
                          ? prev->MarginBottom
                          : 0.0f;
  if (given > 0 && (NoContentHeight(prev) ||
                    !NearFromEdges(before.Height, BlockLineHeight(prev, prev->OuterRect.Height()),
                                   prev->OuterRect.Bottom) ||
                    !MarginPassesOut(this, p, given, passedOut)))
    return Refuse();
  // The parent's content spans what it did, less the empty box, which
  // reached no further sideways than the line before; at the flow's end,
  // it reached no lower than the parent's box either.
  const TRectF g = gone->R();
  if (!prev || before.FirstBox->R().Left > g.Left + kEps || before.FirstBox->R().Right < g.Right - kEps)
    return Refuse();
  const int8_t ordered = f->LinesOrdered;
  const int known = f->AboveKnown;
  gone->RemoveFromFlow();
  f->LinesOrdered = ordered;
  f->AboveKnown = std::min(known, G);
  f->Lines.pop_back();
  if (f->Line >= G) f->Line = G - 1;
  if (f->Below.Line >= G) f->Below = {};
  if (given > 0) {
    // The block before's line, last now, gives its margin back.
    f->ForgetLinesFrom(G - 1);
    f->Lines.back().Height -= given;
    f->ContentHeight -= given;
    PassMarginOut(passedOut, given);
  }
  return true;
}

namespace {

// The run of a block laid out on a line of its own in its parent's flow F
// as the last layout left it: nil when it has none there.
THtLineBlock* KeptBlockLine(TElement* E, TFlow* F) {
  if (!E || E->LineBlocks->Count() != 1) return nullptr;
  THtLineBlock* r = E->LineBlocks->GetBlock(0);
  if (r->Flow() != F || !r->Flags.Contains(trfBlock) || r->Line < 0 || r->Line >= F->LineCount()) return nullptr;
  const THtLineInfo& l = F->Lines[static_cast<size_t>(r->Line)];
  return l.IsBlock && l.FirstBox == r ? r : nullptr;
}

// The bottom margin the next block's top margin meets after E: E's own or,
// where that is nought and nothing holds it in, its last child's, which
// passes out through E's bottom (as the layout collapses them). -1 where
// E's last line is not its last child's: a line record that may name a
// run already freed is compared, never read.
float MarginMetAfter(TElement* E) {
  if (E->MarginBottom != 0 || DisplayOf(E) == dsTable || !E->SelfFlow || E->SelfFlow->Lines.empty() ||
      E->SizeFlags.Contains(sfFixedHeight) || E->SizeFlags.Contains(sfDefiniteHeight) || !E->CollapsibleMargin(2) ||
      AvoidsFloats(E))
    return E->MarginBottom;
  const THtLineInfo& last = E->SelfFlow->Lines.back();
  if (!last.IsBlock) return 0;
  TElement* c = E->Count() > 0 ? E->GetChild(E->Count() - 1) : nullptr;
  while (c && (c->IsText() || c->TagType == htComment)) c = c->Previous();
  if (!c || c->LineBlocks->Count() != 1 || c->LineBlocks->GetBlock(0) != last.FirstBox) return -1;
  return c->MarginSet(2) ? c->MarginBottom : 0.0f;
}

// The nearest sibling element of E (Forward: after it) that is not text: the blank text between blocks has no line of its own.
TElement* SiblingBlock(TElement* E, bool Forward) {
  for (TElement* s = Forward ? E->Next() : E->Previous(); s; s = Forward ? s->Next() : s->Previous())
    if (!s->IsText()) return s;
  return nullptr;
}

// Whether only blank text stands among Parent's children after From (from
// the first where From is nil) up to Until (to the last where Until is
// nil): text that shows stands on lines of its own between the run and
// the kept block, or the flow's edge, which the run's layout would drop.
bool OnlyBlankBetween(TElement* Parent, TElement* From, TElement* Until) {
  for (TElement* s = From ? From->Next() : Parent->GetChild(0); s && s != Until; s = s->Next()) {
    if (!s->IsText()) continue;
    if (s->Flags.Contains(efLineBreak)) return false;
    for (Char ch : s->Content())
      if (ch != u' ' && ch != u'\n' && ch != u'\r' && ch != u'\t') return false;
  }
  return true;
}

// A run's last block about to be freed, as NoteRunEndGoing saw it: the
// flow and the line it stood on, the block with a line after it, its
// bottom margin, the margin the next one met and its line's full height.
struct TGoneRunEnd {
  const TFlow* Flow = nullptr;
  const TElement* Next = nullptr;
  int Line = -1;
  float MarginBottom = 0, Met = 0, FullHeight = 0;
  // Its margins collapsed through it (see CollapsedThrough).
  bool Empty = false;
  // The flow's lines stood in order (TFlow::LinesOrdered): freeing the
  // run's blocks takes their runs out of the chain, which forgets it,
  // while only the run's lines change.
  bool Ordered = false;
};
thread_local TGoneRunEnd GoneRunEnd;

// The next sibling block of E that kept a line.
TElement* NextBlockWithLine(TElement* E) {
  TElement* b = SiblingBlock(E, true);
  while (b && b->LineBlocks->Count() == 0) b = SiblingBlock(b, true);
  return b;
}

// The blank text between the run's blocks and beside them, up to the
// neighbouring blocks, takes the margins a whole pass gives it from its
// style: it has no line, so the blocks' layout passes it by, and where an
// undo put the run back with the text around it that text is new.
void PrepareBlankTextOfRun(TElement* First, TElement* Last) {
  TElement* from = First;
  while (from->Previous() && from->Previous()->IsText()) from = from->Previous();
  TElement* to = Last;
  while (to->Next() && to->Next()->IsText()) to = to->Next();
  for (TElement* c = from;; c = c->Next()) {
    if (c->IsText()) c->BeforeCalcLayout();
    if (c == to) break;
  }
}

// A band of a float map taken out while lines above it are laid out again.
struct TTakenBand {
  TBlockSide* Side;
  TBlockSideRec Band;
};

// Takes out of P's map the bands that reach below Above, where each is
// that of a float placed in After or a block of P's flow after it and
// stands wholly below End (where the lines before After ended) and within
// the flow's Height: a whole layout enters such floats only after the
// lines before After, which then see none of them, and they move with
// their block. False, taking nothing, where a band is another's. A band
// may name a float already freed (one of the blocks the run replaced), so
// the floats are looked for among After's and its followers' boxes, not
// read from the bands.
bool TakeFloatsBelow(TElement* P, TElement* After, float Above, float End, float Height,
                     std::vector<TTakenBand>& Taken) {
  Taken.clear();
  TBlockFloats* m = P->FFloatMap;
  if (!m) return true;
  std::vector<const TBlockSideRec*> below;
  for (TBlockSide* side : {m->Left, m->Right})
    for (const TBlockSideRec& b : side->Items) {
      if (b.Bottom <= Above + kEps) continue;
      if (!b.Element || b.Top < End - kEps || b.Bottom > Height + kEps) return false;
      below.push_back(&b);
    }
  if (below.empty()) return true;
  if (!After) return false;
  std::vector<const TStyledHTMLNode*> floats;
  for (TElement* c = After; c; c = c->Next()) {
    if (!c->Flags.Contains(efHasOutOfFlowElements)) continue;
    if (c->LineBlocks->Count() != 1) return false;
    const THtLineBlock* r = c->LineBlocks->GetBlock(0);
    if (r->Flow() != P->SelfFlow || !r->Flags.Contains(trfBlock) || !r->InFlow()) return false;
    EachFlaggedBox(c, [&floats](TStyledHTMLNode* E) {
      if (Floated(E)) floats.push_back(E);
      return true;
    });
  }
  for (const TBlockSideRec* b : below)
    if (std::find(floats.begin(), floats.end(), b->Element) == floats.end()) return false;
  for (TBlockSide* side : {m->Left, m->Right})
    for (const TBlockSideRec& b : side->Items)
      if (b.Bottom > Above + kEps) Taken.push_back({side, b});
  for (TBlockSide* side : {m->Left, m->Right}) {
    std::erase_if(side->Items, [Above](const TBlockSideRec& b) { return b.Bottom > Above + kEps; });
    side->MaxTop = 0;
    for (const TBlockSideRec& b : side->Items) side->MaxTop = std::max(side->MaxTop, b.Top);
  }
  return true;
}

// Puts the taken bands back, moved by DY, below those that stayed: the
// sides keep their order and their highest top. False where a band moved
// up into one that stayed (the bands no longer those a layout enters).
bool PutBandsBack(const std::vector<TTakenBand>& Taken, float DY) {
  for (const TTakenBand& t : Taken) {
    TBlockSideRec b = t.Band;
    b.Top += DY;
    b.Bottom += DY;
    auto at = std::upper_bound(t.Side->Items.begin(), t.Side->Items.end(), b.Top,
                               [](float Top, const TBlockSideRec& R) { return Top < R.Top; });
    t.Side->Items.insert(at, b);
  }
  bool ordered = true;
  for (const TTakenBand& t : Taken) {
    t.Side->MaxTop = 0;
    const std::vector<TBlockSideRec>& items = t.Side->Items;
    for (size_t i = 0; i < items.size(); ++i) {
      t.Side->MaxTop = std::max(t.Side->MaxTop, items[i].Top);
      ordered = ordered && items[i].Top >= -kEps && (i == 0 || items[i - 1].Bottom <= items[i].Top + kEps);
    }
  }
  return ordered;
}

// A table among the blocks of a run laid out again: a whole pass puts it
// on a line of its own at the left of the parent's content box where
// nothing aligns it (no auto margin, no align, a left-to-right parent that
// centres nothing) and no float narrows its line (the run's parent has no
// band beside the run while it is laid out).
bool TableStandsLeft(THtDocument* D, TElement* Table, TElement* P) {
  TBaseElementStyle* s = Table->FStyle;
  TBaseElementStyle* ps = P->FStyle;
  return DisplayOf(Table) == dsTable && s && ps && !Table->Flags.Contains(efVertical) && !s->MarginLeft().Auto() &&
         !s->MarginRight().Auto() && s->TextAlign() != thXCenter && Table->GetAttribute(u"align").empty() &&
         P->GetAttribute(u"align").empty() && P->FTag != u"center" && TElementStyle::DirectionIn(ps, D) != cdRTL;
}

// Whether Neighbour, a kept block beside the run on Line, is a plain block
// standing at the left of that line: a table stands where it does.
bool LeftLineOfPlainBlock(const THtLineBlock* Neighbour, const THtLineInfo& Line) {
  TBaseElementStyle* s = Neighbour && Neighbour->E ? Neighbour->E->FStyle : nullptr;
  return s && PlainBlock(Neighbour->E) && !s->MarginLeft().Auto() && Line.Align == thLeft && Line.LeftOffset == 0 &&
         Line.RightOffset == 0;
}

// Whether N (generated content, possibly none) has a run in F.
bool HasRunIn(TStyledHTMLNode* N, TFlow* F) {
  auto* e = ObjectAs<TElement>(N);
  if (!e) return false;
  for (int i = 0, n = e->LineBlocks->Count(); i < n; ++i)
    if (e->LineBlocks->GetBlock(i)->Flow() == F) return true;
  return false;
}

// Whether B, a plain block laid out again after Neighbour's line, stands
// where the table on it does: a table standing at the left of the
// parent's content box, on a left line no float narrows, has its left edge
// where a block of no auto margin has its own.
bool StandsLikeTableBefore(THtDocument* D, TElement* B, const THtLineBlock* Neighbour, const THtLineInfo& Line,
                           TElement* P) {
  TBaseElementStyle* s = B->FStyle;
  return s && !s->MarginLeft().Auto() && Neighbour && Neighbour->E && TableStandsLeft(D, Neighbour->E, P) &&
         Line.Align == thLeft && Line.LeftOffset == 0 && Line.RightOffset == 0;
}

}  // namespace

void NoteRunEndGoing(TElement* Gone) {
  GoneRunEnd = {};
  TElement* p = Gone ? Gone->Parent() : nullptr;
  TFlow* f = p ? p->SelfFlow : nullptr;
  THtLineBlock* r = f ? KeptBlockLine(Gone, f) : nullptr;
  if (!r || !PlainBlock(Gone)) return;
  GoneRunEnd = {f, NextBlockWithLine(Gone), r->Line, Gone->MarginBottom, MarginMetAfter(Gone),
                BlockLineHeight(Gone, Gone->OuterRect.Height()), CollapsedThrough(Gone), f->LinesOrdered == 1};
}

void ForgetRunEndGoing() { GoneRunEnd = {}; }

// How many blocks new to the layout a run lays out in place before their
// runs are pooled (see RelayoutBlockRun).
constexpr long kPooledNewBlocks = 3;

THtDocument::TBlockRemoval THtDocument::RelayoutBlockRun(TElement* First, TElement* Last, bool KeptMargins,
                                                          bool* Within, const TKeptEnd* LastEnd) {
  if (Within) *Within = false;
  const TGoneRunEnd gone = std::exchange(GoneRunEnd, {});
  if (!First || !Last || Paged || NeedRecalc || FloatBandsStale || AdaptiveZoom || SurfaceScale() != 1 || !AreasStayPut(RepaintAreas))
    return Refuse(brRefused);
  TElement* p = First->Parent();
  if (!p || p == this || Last->Parent() != p) return Refuse(brRefused);
  // A parent that keeps its height and scrolls (a fixed side menu) holds
  // the run's margins in, and only how far it scrolls follows the run.
  const bool scroller = !GrowsWithContent(p) && KeepsItsHeightAndScrolls(p);
  if (!scroller && !GrowsWithContent(p)) return Refuse(brRefused);
  TFlow* f = p->SelfFlow;
  if (!f || f->Owner != p) return Refuse(brRefused);
  TScrollerBefore scroll;
  if (scroller && !NoteScrollerBefore(p, f, scroll)) return Refuse(brRefused);
  // The run's blocks; only blank text stands between them.
  std::vector<TElement*> blocks;
  for (TElement* c = First;; c = c->Next()) {
    if (!c) return Refuse(brRefused);
    if (c->IsText()) {
      if (c->Flags.Contains(efLineBreak)) return Refuse(brRefused);
      for (Char ch : c->Content())
        if (ch != u' ' && ch != u'\n' && ch != u'\r' && ch != u'\t') return Refuse(brRefused);
    } else {
      if (!PlainBlock(c) && !TableStandsLeft(this, c, p)) return Refuse(brRefused);
      blocks.push_back(c);
    }
    if (c == Last) break;
  }
  if (blocks.empty()) return Refuse(brRefused);
  // The run stands between two blocks that keep their lines, or starts
  // the flow (nothing before it has a box): a last child's margins meet
  // the parent's, which its own parent places.
  TElement* blockBefore = SiblingBlock(First, false);
  while (blockBefore && blockBefore->LineBlocks->Count() == 0) blockBefore = SiblingBlock(blockBefore, false);
  TElement* blockAfter = SiblingBlock(Last, true);
  while (blockAfter && blockAfter->LineBlocks->Count() == 0) blockAfter = SiblingBlock(blockAfter, true);
  THtLineBlock* before = blockBefore ? KeptBlockLine(blockBefore, f) : nullptr;
  THtLineBlock* after = blockAfter ? KeptBlockLine(blockAfter, f) : nullptr;
  if ((blockBefore && !before) || (blockAfter && !after) || (before && after && before->E == after->E) ||
      !OnlyBlankBetween(p, blockBefore, First) || !OnlyBlankBetween(p, Last, blockAfter))
    return Refuse(brRefused);
  const int L0 = before ? before->Line + 1 : 0, L1 = after ? after->Line : f->LineCount();
  if (L1 < L0 || L1 == 0) return Refuse(brRefused);
  // Generated content before the first child or after the last has lines
  // at the flow's edges, which the run's lines would take in and drop.
  if ((!before && HasRunIn(p->Before, f)) || (!after && HasRunIn(p->After, f))) return Refuse(brRefused);
  // A block alone in a scroller, laid out again, has no neighbour to stand
  // like: it stands where it stood, on a line placed as its own was, where
  // its width stays (the line's place follows from the width alone where
  // no float narrows it). A run that is the whole flow of a parent that
  // grows with it (a term and its definition, all a list holds) stands
  // like its first block, which kept the flow's first line: the blocks of
  // its width stand where it stood.
  THtLineBlock* alone = nullptr;
  THtLineBlock* firstKept = nullptr;
  float aloneWidth = 0;
  if (!before && !after && scroller) {
    alone = blocks.size() == 1 ? KeptBlockLine(blocks.front(), f) : nullptr;
    if (!alone || L1 != 1 || f->FirstBlock != alone || f->LastBlock != alone) return Refuse(brRefused);
    aloneWidth = blocks.front()->OuterRect.Width();
  } else if (!before && !after) {
    firstKept = KeptBlockLine(blocks.front(), f);
    if (!firstKept || firstKept->Line != 0 || f->FirstBlock != firstKept || !PlainBlock(blocks.front()))
      return Refuse(brRefused);
    aloneWidth = blocks.front()->OuterRect.Width();
  }
  const THtLineInfo model = before ? f->Lines[static_cast<size_t>(L0 - 1)]
                            : after ? f->Lines[static_cast<size_t>(L1)]
                                    : f->Lines[static_cast<size_t>(alone ? alone->Line : 0)];
  const float aloneLeft = alone ? alone->Left : firstKept ? firstKept->Left : 0.0f;
  const float aloneTop = alone ? alone->Top : 0.0f;
  if (before && (!Near(model.BottomMargin, 0) ||
                 !NearFromEdges(model.Height, BlockLineHeight(before->E, before->E->OuterRect.Height()),
                                before->E->OuterRect.Bottom)))
    return Refuse(brRefused);
  const THtLineInfo& end = f->Lines.back();
  if (!Near(f->ContentHeight, end.Y + end.Height + end.BottomMargin)) return Refuse(brRefused);
  // The block before keeps its line, and with it any clearance it has.
  // Floats below the block before are let through only where the blocks
  // after the run place them (taken aside below).
  if (before && !MovesWithItsLine(before->E)) return Refuse(brRefused);
  TElement* next = after ? after->E : nullptr;
  // The chain between the kept lines holds the runs of the blocks the run
  // replaced (those freed have left it) and nothing that stays. Where the
  // run's blocks keep the margins their last layout gave them, the block
  // of the line before the next, where it is one of the run's (its run is
  // in the chain), tells the bottom margin the next one's collapse met.
  // At the flow's start the first line's block, likewise, tells the top
  // margin that passed up into the parent's: the run must start with it
  // again, or the parent and what holds it would move.
  // At the flow's end that block's line gave back the part of its margin
  // that passes out through the parent's edge; the run's last gives back
  // as much where its margin is the same.
  float oldEndMargin = -1, oldStartMargin = -1, givenBack = 0, oldMet = 0;
  // The old last block let the margins through: the next one stood a gap
  // from the block before it, not from the run's end.
  bool oldEndEmpty = false;
  auto runBlock = [&](THtLineBlock* R, int Line) {
    return KeptMargins && R->Line == Line && f->Lines[static_cast<size_t>(Line)].FirstBox == R && R->E &&
           std::find(blocks.begin(), blocks.end(), R->E) != blocks.end();
  };
  // Where Last's margins may have changed since (a layout given up within
  // it), LastEnd tells how its end stood.
  const bool endNoted = LastEnd && LastEnd->Block == Last;
  for (THtLineBlock* r = before ? before->NextBlock() : f->FirstBlock; r != after; r = r->NextBlock()) {
    if (!r || r->Line < L0 || r->Line >= L1) return Refuse(brRefused);
    if (endNoted && r->E == Last && r->Line == L1 - 1 && f->Lines[static_cast<size_t>(L1 - 1)].FirstBox == r) {
      oldEndMargin = LastEnd->Bottom;
      oldMet = LastEnd->Met;
      if (!after) givenBack = LastEnd->LineHeight - f->Lines[static_cast<size_t>(L1 - 1)].Height;
    } else if (runBlock(r, L1 - 1)) {
      oldEndMargin = r->E->MarginBottom;
      oldMet = MarginMetAfter(r->E);
      // The block kept its box of the last layout: a restore put back its
      // content only.
      oldEndEmpty = CollapsedThrough(r->E);
      if (!after) givenBack = BlockLineHeight(r->E, r->E->OuterRect.Height()) - f->Lines[static_cast<size_t>(L1 - 1)].Height;
    }
    if (!before && runBlock(r, 0)) oldStartMargin = r->E->MarginTop;
  }
  // The line before the next was that of a block freed since, which the
  // note tells of.
  if (KeptMargins && oldEndMargin < 0 && gone.Flow == f && gone.Line == L1 - 1 && gone.Next == blockAfter) {
    oldEndMargin = gone.MarginBottom;
    oldMet = gone.Met;
    oldEndEmpty = gone.Empty;
    if (!after) givenBack = gone.FullHeight - f->Lines[static_cast<size_t>(L1 - 1)].Height;
  }
  if (!before && !scroller && oldStartMargin < 0) return Refuse(brRefused);
  // The margins of the parent and its ancestors, which the run's first
  // block may set at the flow's start.
  std::vector<float> ancestorMargins;
  if (!before && !scroller)
    for (TElement* a = p; a; a = a->Parent()) ancestorMargins.push_back(a->MarginTop);
  // Where the run ends in that margin again, what follows keeps its place
  // below the run's end, whatever its margins met there. Else the next
  // block's collapse with the run's last is worked out again, which its
  // own margin alone must give: not one passing up from its first child
  // (shared with the old margin), a negative one, or margins collapsing
  // through an empty block (the one after it would move by more).
  // A last block of no bottom margin of its own ends in the one its last
  // child passes out, which the next one's collapse met: that too stays
  // where the run ends in it again.
  const bool endKnown = (oldEndMargin > kEps || (after && Near(oldEndMargin, 0) && oldMet >= 0)) && !oldEndEmpty &&
                        Near(f->Lines[static_cast<size_t>(L1 - 1)].BottomMargin, 0);
  // At the flow's end of a parent that holds its last child's bottom
  // margin in (the body), no margin met the run's end: the old last line
  // gave nothing back, whatever block it held (one the change freed).
  const bool endHeld = !after && !PassesLastMarginOut(p) && Near(f->Lines[static_cast<size_t>(L1 - 1)].BottomMargin, 0);
  if (endHeld) givenBack = 0;
  // A run that had no lines (blocks put in where none stood) ended where
  // it starts.
  const float start = before ? model.Y + model.Height + model.BottomMargin : static_cast<float>(f->StartY);
  const float oldEnd = L1 > L0 ? f->Lines[static_cast<size_t>(L1 - 1)].Y + f->Lines[static_cast<size_t>(L1 - 1)].Height
                               : start;
  const bool nextPlain = next && next->MarginTop >= 0 && next->InnerHeight > kEps && !StartsWithMargin(next);
  if ((!endKnown && !endHeld && !nextPlain) || givenBack < -kEps || givenBack > std::max(0.0f, oldEndMargin) + kEps)
    return Refuse(brRefused);
  if (!LaterRunsMoveWithLines(f, after)) return Refuse(brRefused);
  // Floats of the blocks after the run are out of the parent's map while
  // the run is laid out, as in a whole pass, and come back moved with
  // their blocks.
  std::vector<TTakenBand> taken;
  if (!TakeFloatsBelow(p, blockAfter, before ? before->Top : -1.0f, oldEnd, f->ContentHeight, taken))
    return Refuse(brRefused);
  // At the flow's start the parent and its ancestors hold the top margin
  // that passed up through the run's first block, from its old content as
  // well (a heading put there, undone): they have back their own margins,
  // which the run's layout raises only by what passes up now, and where
  // they come out otherwise the run gives up for its parent's layout.
  if (!before && !scroller) boxrules::LowerTopMarginsAbove(blocks.front());

  // The stale lines go, with what is known of the lines from them on; their
  // records may name runs already freed, so none is read.
  const float oldFlowHeight = f->ContentHeight;
  const float oldNextY = after ? f->Lines[static_cast<size_t>(L1)].Y : 0.0f;
  const THtLineInfo nextLine = after ? f->Lines[static_cast<size_t>(L1)] : model;
  // The lines before and after the run stand as they stood when the run's
  // end was noted: the frees since then took out the run's lines alone.
  const int8_t ordered = f->LinesOrdered < 0 && gone.Flow == f && gone.Ordered ? 1 : f->LinesOrdered;
  const int known = f->AboveKnown;
  TFlow::TLinesBelow below = f->Below;
  // The block alone keeps its run (its layout takes it up again) in the
  // chain, which would else be left empty.
  if (alone)
    f->ForgetLinesFrom(0);
  else
    for (THtLineBlock* r = after ? after->PreviousBlock() : f->LastBlock; r && r != before;
         r = after ? after->PreviousBlock() : f->LastBlock)
      f->Unlink(r);
  f->Lines.erase(f->Lines.begin() + L0, f->Lines.begin() + L1);
  f->AboveKnown = std::min(known, L0);
  const int savedLine = f->Line;
  const float savedY = f->CurrentY;
  auto restoreCursor = [&](int Added) {
    f->Line = savedLine >= L1 ? savedLine - (L1 - L0) + Added : std::min(savedLine, L0 + Added);
    f->CurrentY = savedY;
  };
  // Each block on a line of its own after the last, as the parent's layout
  // places it: its top margin collapsed with the line before, then laid out.
  PrepareBlankTextOfRun(First, Last);
  // Blocks laid out for the first time (a paste's, those an Undo puts
  // back) make a run for every word at once: several of them take their
  // runs from one pool, as a document's first layout does, so that freeing
  // them together (the paste undone) gives back a few blocks of memory, not
  // a heap block per run that the C library's allocator then merges. A
  // block or two (an Enter) take heap blocks, as any edit's new runs do,
  // so that no pool is held by a few runs.
  std::optional<TNodePoolScope> pool;
  if (std::count_if(blocks.begin(), blocks.end(), [](TElement* b) { return b->LineBlocks->Count() == 0; }) >=
      kPooledNewBlocks)
    pool.emplace();
  THtLineBlock* pos = before;
  float y = start;
  bool paintsInside = true;
  int L = L0;
  for (TElement* b : blocks) {
    const bool table = DisplayOf(b) == dsTable;
    if (table)
      b->CalcBoxes(nullptr);
    else
      b->CalcBlockBoxes(nullptr);
    b->BeforeCalcLayout();
    // The block stands where a kept neighbour of its width stands (the one
    // before may be narrower: a table), on a line placed as that one's.
    // A table, of its own width, stands at the left where a plain
    // neighbour does, and a plain block where a table at the left does.
    const bool likeBefore = before && (table ? LeftLineOfPlainBlock(before, model)
                                             : (Near(b->OuterRect.Width(), before->E->OuterRect.Width()) ||
                                                StandsLikeTableBefore(this, b, before, model, p)));
    const bool likeOld = !table && (alone || firstKept) && Near(b->OuterRect.Width(), aloneWidth);
    const bool likeAfter = !likeBefore && next &&
                           (table ? LeftLineOfPlainBlock(after, nextLine)
                                  : Near(b->OuterRect.Width(), next->OuterRect.Width()) &&
                                        nextLine.LeftOffset == model.LeftOffset &&
                                        nextLine.RightOffset == model.RightOffset && nextLine.Align == model.Align);
    // A block that clears floats (a code block does) has no clearance
    // here: the parent's floats end above the run, and one inside a block
    // of the run gives it up below.
    if (b->LineBlocks->Count() != 1 || !MovesWithItsLine(b) || b->MarginTop < 0 || b->MarginBottom < 0 ||
        (!likeBefore && !likeAfter && !likeOld)) {
      restoreCursor(L - L0);
      PutBandsBack(taken, 0);
      if (Within) *Within = true;
      return Refuse(brPartly);
    }
    THtLineBlock* nr = b->LineBlocks->GetBlock(0);
    if (alone && nr != alone) {
      restoreCursor(0);
      return Refuse(brPartly);
    }
    if (pos)
      f->InsertAfter(pos, nr);
    else if (after)
      f->InsertBefore(after, nr);
    else if (firstKept)
      f->AddBlock(nr);  // the whole flow's runs left the chain above
    nr->Line = L;
    THtLineInfo line = table && !likeBefore ? nextLine : model;
    line.FirstBox = nr;
    line.BottomMargin = 0;
    f->Lines.insert(f->Lines.begin() + L, line);
    f->Line = L;
    f->CurrentY = y;
    const float top = y - b->CollapseTopMargin(f, b->MarginTop);
    f->CurrentY = top;
    nr->Top = top;
    nr->Left = likeBefore ? before->Left : likeOld ? aloneLeft : after->Left;
    TRectF& o = b->OuterRect;
    o = TRectF{nr->Left, top, nr->Left + o.Width(), top + o.Height()};
    b->CalcLayout();
    // Margins collapse through an empty block; what it holds out of the
    // flow is placed against boxes that move, unless the block alone in a
    // scroller stays where it stood.
    const bool outOfFlowStays = alone && Near(top, aloneTop);
    // A table reaching past the parent's content box widens what holds
    // it, which a whole pass works out.
    if (NoContentHeight(b) || (b->Flags.Contains(efHasOutOfFlowElements) && !outOfFlowStays) ||
        b->MarginBottom < 0 || (table && std::ceil(nr->Left + b->CalcWidth()) > p->InnerWidth + kEps)) {
      restoreCursor(L - L0 + 1);
      PutBandsBack(taken, 0);
      if (Within) *Within = true;
      return Refuse(brPartly);
    }
    nr->SetXSize(b->CalcWidth());
    nr->SetYSize(b->CalcHeight());
    nr->Ascent = nr->LogicalHeight;
    b->CalcPosition(f);
    f->UpdateContentRect(nr->R());
    THtLineInfo& nl = f->Lines[static_cast<size_t>(L)];
    nl.Y = top;
    nl.Height = BlockLineHeight(b, o.Height());
    nl.Width = WholeWidth(nr->LogicalWidth);
    f->ContentWidth = std::max(
        f->ContentWidth, static_cast<int32_t>(std::ceil(b->ContentWidth + b->InnerDeltaX() + b->OuterDeltaX())));
    paintsInside = paintsInside && TFlow::PaintsInsideBox(b);
    y = top + nl.Height;
    pos = nr;
    ++L;
  }
  pool.reset();
  const int added = L - L0;
  // Chaining the new runs in forgot what was known above them: the lines
  // before the run and the runs before its first line are those it was
  // worked out from, so only the run's own lines are asked about again.
  f->AboveKnown = std::min(known, L0);
  // The runs after the run take their new line numbers in the walk that
  // moves them; a refusal before it numbers them here.
  const int shift = added - (L1 - L0);
  auto refuseRenumbered = [&] {
    if (shift != 0)
      for (THtLineBlock* r = after; r; r = r->NextBlock()) r->Line += shift;
    return Refuse(brPartly);
  };
  // The next block's top margin meets the run's last bottom margin.
  f->Line = L;
  f->CurrentY = y;
  const bool sameEnd = endHeld || (endKnown && Near(blocks.back()->MarginBottom, oldEndMargin) &&
                                    Near(MarginMetAfter(blocks.back()), oldMet));
  bool sameStart = before || scroller || Near(blocks.front()->MarginTop, oldStartMargin);
  size_t level = 0;
  for (TElement* a = p; sameStart && a && !before && !scroller; a = a->Parent(), ++level)
    sameStart = Near(a->MarginTop, ancestorMargins[level]);
  if ((!sameEnd && !nextPlain) || !sameStart) {
    restoreCursor(added);
    PutBandsBack(taken, 0);
    if (Within) *Within = true;
    return refuseRenumbered();
  }
  if (!after) {
    // The last line gives back what the old one did.
    f->Lines[static_cast<size_t>(L - 1)].Height -= givenBack;
    y -= givenBack;
  }
  const float dy = sameEnd ? y - oldEnd : y - next->CollapseTopMargin(f, next->MarginTop) - oldNextY;
  restoreCursor(added);
  // What is known of the lines from the next one on holds for them (the
  // move numbers it as it numbers their runs).
  if (after && below.Line >= L1) f->Below = below;
  if (!EarlierLinesEndAbove(f, before ? before->NextBlock() : f->FirstBlock, y)) return refuseRenumbered();
  if (!MoveLaterRuns(f, pos, dy, {L1, shift}, true)) return Refuse(brPartly);
  if (!PutBandsBack(taken, dy)) return Refuse(brPartly);
  if (ordered == 1 && paintsInside) f->LinesOrdered = 1;
  f->ContentHeight += dy;
  if (scroller) return ScrollExtentFollows(p, f, L0, scroll) ? brDone : Refuse(brPartly);
  const float oldHeight = p->OuterRect.Height();
  float pdy = f->ContentHeight - oldFlowHeight;
  if (!ResizeToContent(this, p, L0, pdy)) return Refuse(brPartly);
  // The maps above hold the moved floats' bands too.
  InnerFloatMoves.clear();
  for (const TTakenBand& t : taken) InnerFloatMoves.emplace_back(t.Band.Element, dy);
  // Nothing above the block before the run changed, and the floats of the
  // parent's map end above that block's top (those taken aside are the
  // later blocks').
  ChangedFrom = before ? before->Top : 0.0f;
  return MoveBoxesFrom(nullptr, p, oldHeight, pdy) ? brDone : Refuse(brPartly);
}

THtDocument::TBlockRemoval THtDocument::RelayoutEnclosingRun(TElement*& First, TElement*& Last, bool KeptMargins,
                                                              bool AncestorsKeptMargins,
                                                              const std::function<bool(TElement*)>& KeptAt) {
  TElement* body = Body();
  // How the end of each parent the climb may reach stood, noted before any
  // level changes it: a level that gives up within its parent's flow may
  // set the parent's margins, and the level above then lays the parent out
  // anew against what the lines after it met. The margin met after a
  // parent is its last child's where that passes out, known only where
  // the child kept the margins of its last layout.
  std::vector<TKeptEnd> ends;
  if (First && Last && First->Parent() == Last->Parent()) {
    TElement* below = nullptr;
    bool belowKept = KeptMargins;
    for (TElement* a = First->Parent(); a && a != body && a != this; a = a->Parent()) {
      const bool kept = AncestorsKeptMargins || (KeptAt && KeptAt(a));
      TElement* last = a->Count() > 0 ? a->GetChild(a->Count() - 1) : nullptr;
      while (last && (last->IsText() || last->TagType == htComment)) last = last->Previous();
      bool lastKept = true;
      if (!below) {
        for (TElement* c = First; c && lastKept; c = c == Last ? nullptr : c->Next())
          lastKept = c != last || KeptMargins;
      } else if (last == below) {
        lastKept = belowKept;
      }
      if (kept)
        ends.push_back({a, a->MarginBottom, lastKept ? MarginMetAfter(a) : -1.0f,
                        BlockLineHeight(a, a->OuterRect.Height())});
      below = a;
      belowKept = kept;
    }
  }
  auto endOf = [&](TElement* E) -> const TKeptEnd* {
    for (const TKeptEnd& e : ends)
      if (e.Block == E) return &e;
    return nullptr;
  };
  // Set once a level gave up within its parent's flow: the layout is
  // partly changed, whatever a level above says.
  bool changed = false;
  for (;;) {
    TElement* p = First ? First->Parent() : nullptr;
    if (!p || p == this || !Last || Last->Parent() != p) return Refuse(changed ? brPartly : brRefused);
    // Each level notes its own refusal: the last one tells why the page
    // was laid out.
    RelayoutRefusal = {};
    bool within = false;
    const TBlockRemoval r = RelayoutBlockRun(First, Last, KeptMargins, &within, First == Last ? endOf(Last) : nullptr);
    // A layout given up before anything outside the parent's flow moved
    // (the margins the parent and its ancestors hold aside) is redone by
    // the parent's: margins set on the way are no longer the last pass's.
    if (r != brRefused && !(r == brPartly && within)) return r;
    if (within) {
      changed = true;
      AncestorsKeptMargins = false;
    }
    // The run starts or ends its parent, whose margins then meet it, or
    // the parent places it otherwise: the parent is laid out anew in its
    // own parent's flow, up to the body's children.
    if (p == body) return changed ? brPartly : brRefused;
    First = Last = p;
    KeptMargins = AncestorsKeptMargins || (!changed && KeptAt && KeptAt(p));
  }
}

bool THtDocument::MoveBoxesFrom(TElement* Block, TElement* C, float OldHeight, float DY) {
  float dy = DY, oldHeight = OldHeight;
  TElement* c = C;
  // How far down c's content nothing changed or moved: Block, laid out in
  // place, took in the floats as they stood all the way down.
  constexpr float kNone = -std::numeric_limits<float>::max();
  const float changedFrom = std::exchange(ChangedFrom, kNone);
  float unchanged = Block == C ? std::numeric_limits<float>::max() : changedFrom;
  // The floats that moved inside C, where C's change was no layout of C.
  const TInnerFloatMoves innerMoves = std::exchange(InnerFloatMoves, {});
  const TInnerFloatMoves* inner = !Block && !innerMoves.empty() ? &innerMoves : nullptr;
  // The levels moved so far, for the floats that moved with them.
  std::vector<TMoveLevel> levels;
  for (;;) {
    // An ancestor that keeps its height ends the move; the page's extent
    // must then be its flow's, not a reach of what moved (the body filling
    // the viewport keeps its height while what it holds shrinks).
    if (std::fabs(dy) <= kEps) {
      if ((!levels.empty() || inner) && !MoveFloatBandsAbove(this, c, levels, inner)) return Refuse();
      return c == Block || (FlowExtent(SelfFlow) <= SelfFlow->ContentHeight + kEps && PageFitsItsFlow());
    }
    if (c->LineBlocks->Count() != 1) return Refuse();
    THtLineBlock* run = c->LineBlocks->GetBlock(0);
    TFlow* f = run->Flow();
    TElement* p = c->Parent();
    if (!f || !p || f->Owner != p || p->SelfFlow != f) return Refuse();
    // An item of a flex row: the row takes the tallest item's height. The
    // items stand side by side: what moved inside this one is all that
    // moved of the row's floats.
    if (DisplayOf(p) == dsFlex) {
      levels.push_back({c, p, std::numeric_limits<int>::max(), 0});
      if (!MoveFloatBands(p, levels, run->Top, -std::numeric_limits<float>::max(), false,
                          std::numeric_limits<float>::max(), inner))
        return Refuse();
      if (!GrowFlexRow(p, c, oldHeight, dy)) return Refuse();
      unchanged = kNone;
      c = p;
      continue;
    }
    if (!run->Flags.Contains(trfBlock)) return Refuse();
    // The floats of the parent's map end above the grown box or follow it
    // (moving with what follows). A box laid out in place that does not
    // avoid floats took in the parent's bands as they stood, before those
    // after it moved.
    levels.push_back({c, p, run->Line, dy});
    const float clear = c == Block && levels.size() == 1 && !AvoidsFloats(Block)
                            ? run->Top + std::max(oldHeight, oldHeight + dy)
                            : -std::numeric_limits<float>::max();
    // In p, what moved starts below c's unchanged part and c's box, before
    // and after the move (a next line a negative margin pulls up, at that
    // line's top). A float beside the part of c that stayed, where c's
    // content lines up with p's floats, reaches none of it. c's content
    // that keeps clear of the floats (a scroller) does not: the floats
    // that stay must end above c's line, whose width they set.
    if (unchanged != kNone && AvoidsFloats(c)) {
      unchanged = run->Top;
    } else if (unchanged != kNone) {
      unchanged = std::min(c->InnerRect().Top + std::min(unchanged, c->InnerHeight),
                           run->Top + std::min(oldHeight, oldHeight + dy));
      if (run->Line + 1 < f->LineCount()) {
        const float next = f->Lines[static_cast<size_t>(run->Line + 1)].Y;
        unchanged = std::min({unchanged, next, next + dy});
      }
    }
    if (!MoveFloatBands(p, levels, run->Top, clear, true, run->Top + std::min(oldHeight, oldHeight + dy), inner,
                        unchanged, Block))
      return Refuse();
    if (p != this && KeepsItsHeightAndScrolls(p)) {
      // The climb ends here: only what scrolls inside p changed, and
      // nothing inside it reaches the page's extent.
      if (!ScrollContentChanged(p, f, c, run, oldHeight, dy)) return Refuse();
      return MoveFloatBandsAbove(this, p, levels, inner) || Refuse();
    }
    if (p != this && !GrowsWithContent(p)) return Refuse();
    if (p == this) {
      // A block laid out in place at the page's end reported its new
      // bottom before the move: the page's extent then passes its flow's
      // end by no more than the growth, and the move sets it from the flow.
      const float over = ContentHeight - InnerDeltaY() - OuterDeltaY() - FlowExtent(SelfFlow);
      if (SelfFlow && over > kEps && over <= std::max(0.0f, dy) + kEps) ContentHeight -= over;
      if (!PageFitsItsFlow()) return Refuse();
    }
    const bool reachesPast = p == this && FlowExtent(SelfFlow) > SelfFlow->ContentHeight + kEps;
    if (!GrowLine(f, c, run, oldHeight, dy, true)) return Refuse();
    if (p == this) {
      // The page's reach is its content's or, below that, the viewport's.
      TRectF& cr = SelfFlow->ContentRect;
      const float viewport = InitialOuterRect(RootWidth()).Height();
      if (cr.Left <= cr.Right && cr.Bottom > viewport + kEps)
        cr.Bottom = std::max(viewport, cr.Bottom + dy);
      else if (cr.Left <= cr.Right && SelfFlow->ContentHeight > viewport + kEps)
        return Refuse();
      // A reach past the flow's end that sets the page's extent moved with
      // the body only where the body's own reach says so: a change that
      // took a block out of the section whose margin passed out through
      // the body changes it by another amount.
      if (reachesPast && !Near(cr.Bottom, ReachBottom(c))) return Refuse();
      break;
    }
    oldHeight = p->OuterRect.Height();
    if (StretchedPastContent(p)) {
      // An item the row stretched past its content keeps its box while
      // its content stays within it.
      if (!GrowWithinStretchedItem(p, run->Line, dy)) return Refuse();
    } else if (!ResizeToContent(this, p, run->Line, dy)) {
      return Refuse();
    }
    c = p;
  }
  FitToFlow(ContentHeight - InnerDeltaY() - OuterDeltaY() + dy);
  NoteSizeLaidOut();
  return true;
}

void THtDocument::FitToFlow(float Content) {
  OuterRect = InitialOuterRect(RootWidth());
  CalcRects();
  ContentHeight = Content;
  FitRootToContent();
}

bool THtDocument::PageFitsItsFlow() {
  // The page's reported extent must be its flow's, and fitting the root to
  // it must give what the last layout left; else it came from elsewhere.
  const float content = ContentHeight - InnerDeltaY() - OuterDeltaY();
  if (!SelfFlow || !Near(content, FlowExtent(SelfFlow))) return false;
  const TRectF rect = OuterRect;
  const int width = DocumentWidth, height = DocumentHeight;
  const float oldContent = ContentHeight;
  FitToFlow(content);
  return Near(OuterRect.Left, rect.Left) && Near(OuterRect.Top, rect.Top) && Near(OuterRect.Right, rect.Right) &&
         Near(OuterRect.Bottom, rect.Bottom) && DocumentWidth == width && DocumentHeight == height &&
         Near(ContentHeight, oldContent);
}

namespace {

// Whether E's box takes its width from its container, whatever it holds:
// a block or list item in the flow of a block, or fixed to the view at a
// declared width; neither floated at an auto width, nor a flex item, a
// cell or vertical.
bool SizedByContainer(TElement* E) {
  if (!PlainBlock(E) || !E->FStyle || E->Flags.Contains(efVertical) || E->ColumnCount() > 1 || E->IsFlexItem())
    return false;
  const bool autoWidth = E->FStyle->Width().Auto();
  if (Floated(E) && autoWidth) return false;
  const TElementPosition pos = PositionOf(E);
  if (pos == epFixed ? autoWidth : pos != epStatic && pos != epRelative) return false;
  TElement* up = E->Parent();
  return up && (up == E->Document || PlainBlock(up));
}

}  // namespace

bool THtDocument::SpreadSidewaysReach(TElement* Root, float OldContentWidth, float OldReach) {
  if (!Root || Paged || NeedRecalc || FloatBandsStale || AdaptiveZoom || SurfaceScale() != 1 || !Root->SelfFlow || !Root->FStyle)
    return Refuse();
  if (!PageFitsItsFlow()) return Refuse();
  // The boxes from Root up keep their widths: none is sized by what it
  // holds, so the new reach changes no line anywhere. A box fixed to the
  // view ends the climb: what it holds reaches no box outside it, nor the
  // page's extent.
  TElement* top = this;
  for (TElement* a = Root; a != this; a = a->Parent()) {
    if (!a || !SizedByContainer(a)) return Refuse();
    if (PositionOf(a) == epFixed) {
      top = a;
      break;
    }
    THtLineBlock* run = a->LineBlocks->Count() == 1 ? a->LineBlocks->GetBlock(0) : nullptr;
    TFlow* f = run ? run->Flow() : nullptr;
    if (!f || f != a->Parent()->SelfFlow || run->Line < 0 || run->Line >= f->LineCount()) return Refuse();
    const THtLineInfo& line = f->Lines[static_cast<size_t>(run->Line)];
    if (!line.IsBlock || line.FirstBox != run) return Refuse();
  }
  // A reach that narrowed leaves its container's as it was where some
  // other box reached further; where it may have been the furthest, only
  // the container's layout tells.
  TElement* c = static_cast<TElement*>(Root->Container);
  if (Root == top || !c || c != Root->Parent() || !c->SelfFlow) return Refuse();
  const float reach = Root->SelfFlow->ContentRect.Right;
  if (reach < OldReach - kEps && std::ceil(std::max(Root->BorderRect().Right, Root->OuterRect.Left + OldReach)) >=
                                     c->SelfFlow->ContentRect.Right - kEps)
    return Refuse();
  // A flow's content width is its widest line's: the line that holds each
  // box up the chain takes that box's new width.
  auto lineWidth = [](TElement* E, float ContentWidth) {
    THtLineBlock* run = E->LineBlocks->GetBlock(0);
    const THtLineInfo& line = run->Flow()->Lines[static_cast<size_t>(run->Line)];
    const float sides = AvoidsFloats(E) ? static_cast<float>(line.LeftOffset + line.RightOffset) : 0.0f;
    return WholeWidth(ContentWidth + E->InnerDeltaX() + E->OuterDeltaX() + sides);
  };
  float oldWidth = OldContentWidth;
  for (TElement* e = Root; e != top;) {
    TElement* a = e->Parent();
    TFlow* af = a->SelfFlow;
    const int was = lineWidth(e, oldWidth), now = lineWidth(e, e->ContentWidth);
    if (now < was && was >= af->ContentWidth) return Refuse();
    if (now <= af->ContentWidth) break;
    af->ContentWidth = now;
    oldWidth = a->ContentWidth;
    if ((a->FStyle && a->FStyle->OverflowX() == eoHidden) || a->ContentWidth >= static_cast<float>(now)) break;
    a->ContentWidth = static_cast<float>(now);
    e = a;
  }
  // Each box's reach, its own and what overflows it, into its
  // container's and the page's; a scroller's bars take the new extent,
  // unless one of them comes or goes, which gives its content another room.
  for (TElement* a = Root;; a = a->Parent()) {
    // Only the right edges move: the other edges of the container's reach
    // and the page's height stay those of the page's layout, which took
    // them in from the boxes' places as they were laid out.
    TFlow* cf = a->Container && a->Container != a ? static_cast<TElement*>(a->Container)->SelfFlow : nullptr;
    const TRectF kept = cf ? cf->ContentRect : TRectF{};
    const float height = ContentHeight;
    a->UpdateContentArea();
    if (cf) cf->ContentRect = TRectF{kept.Left, kept.Top, std::max(kept.Right, cf->ContentRect.Right), kept.Bottom};
    ContentHeight = height;
    if (TOverflowData* o = a->OverflowData) {
      const bool h = o->HVisible, v = o->VVisible;
      a->UpdateScrollArea();
      if (o->HVisible != h || o->VVisible != v) return Refuse();
    }
    if (a == top || a->Parent() == this) break;
  }
  FitToFlow(ContentHeight - InnerDeltaY() - OuterDeltaY());
  NoteSizeLaidOut();
  return true;
}

}  // namespace ht
