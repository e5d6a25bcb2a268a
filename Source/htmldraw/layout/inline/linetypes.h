// Line data of the layout: a run on a line (THtLineBlock) and an element's
// runs (THtLineBlocks), the vertical extent of a line being built
// (THtLineSize), a block container's lines (THtLineInfo) and its flow
// (TFlow), and the record every paint call receives (THtDrawInfo). The line
// builder and painter fill and read them; here they are data only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "htcanvas/textruns.h"
#include "htmlcss/cssenums.h"
#include "htutils/geometry.h"
#include "htutils/lists.h"

namespace ht {

class TElement;
class THtLineBlock;
class TFlow;
class THtLanguage;
class THtFont;
struct THtWord;

// State bits of a text element (at most 16).
HT_ENUM(THtTextFlag, uint8_t, tfFontChanged, tfLeftIsBlock, tfRightIsBlock, tfTextPrepared,
        tfSpaceElement, tfSingleWord, tfNearBlock, tfInSelection, tfRelativeFont, tfRunsBuilt)
using THtTextFlags = TSet<THtTextFlag, 16>;

// A run of an element on a line of its container's flow. The chain links
// are written through SetNextBlock and SetPreviousBlock only, which keep
// both directions consistent. A run in a flow's chain knows that flow, so
// that freeing or re-adding it unlinks it there, whatever has happened to
// its element's container meanwhile.
class THtLineBlock : public THtTextRun {
  HT_CLASS(THtLineBlock, THtTextRunClass)
 public:
  THtLineBlock() = default;
  explicit THtLineBlock(TElement* AE) : E(AE) {}
  // Leaves the chain; an end of its flow moves to the neighbour.
  ~THtLineBlock() override;

  THtLineBlock* NextBlock() const { return FNextBlock; }
  THtLineBlock* PreviousBlock() const { return FPreviousBlock; }
  // The flow whose chain holds the run; nil when none does.
  TFlow* Flow() const { return FFlow; }
  void SetNextBlock(THtLineBlock* Value);
  void SetPreviousBlock(THtLineBlock* Value);

  TElement* E = nullptr;  // the element of the run, not owned
  float Left = 0;
  float Top = 0;
  float LogicalHeight = 0;
  float Ascent = 0;
  // A run of spaces: its width before justification stretched it.
  float NaturalWidth = 0;
  TVAlign VAlign = vaBaseLine;

  // --- physical axes: swapped with the logical ones in vertical writing ---
  bool Vertical() const;
  float X() const { return Vertical() ? Top : Left; }
  float Y() const { return Vertical() ? Left : Top; }
  float XSize() const { return Vertical() ? LogicalHeight : LogicalWidth; }
  float YSize() const { return Vertical() ? LogicalWidth : LogicalHeight; }
  void SetX(float Value) { (Vertical() ? Top : Left) = Value; }
  void SetY(float Value) { (Vertical() ? Left : Top) = Value; }
  void SetXSize(float Value) { (Vertical() ? LogicalHeight : LogicalWidth) = Value; }
  void SetYSize(float Value) { (Vertical() ? LogicalWidth : LogicalHeight) = Value; }
  float Descent() const { return LogicalHeight - Ascent; }
  // In vertical writing the right edge starts from Left and the bottom from
  // Top; RealRect is the physical box.
  TRectF R() const;
  TRectF LogicalR() const { return R(); }
  // The run in document coordinates.
  TRectF RealRect() const;

  // --- flags and style ---
  bool InFlow() const { return !Flags.Contains(trfOutofFlow); }
  bool IsText() const { return Flags.Contains(trfText); }
  bool IsLineBreak() const { return Flags.Contains(trfLineBreak); }
  int LastChar() const { return Start + Count - 1; }
  bool IsLineElement() const;
  int VisibleLength() const;
  TWhiteSpace WhiteSpace() const;
  bool CanBreakBefore() const;
  bool CanBreakAfter() const;
  bool IsLetters() const;
  bool IsNumbers() const;
  // The run's characters of the element's content.
  String Text() const;
  // The run's characters of the text element's display text.
  String DisplayText() const;
  // Sets the flags the element decides: block, out of flow.
  void UpdateFlags();

  // --- chain ---
  // Leaves the chain, and its flow when it is in one.
  void RemoveFromFlow();

  // --- navigation in document order, across nested flows ---
  THtLineBlock* Next() const;
  THtLineBlock* Previous() const;
  THtLineBlock* Last();
  THtLineBlock* NextVisible() const;
  THtLineBlock* PreviousVisible() const;
  bool SameBlock(const THtLineBlock* ABlock) const;
  bool SameLine(const THtLineBlock* Block) const;
  THtLineBlock* LineStart();
  THtLineBlock* WrappedLineStart();
  THtLineBlock* LineEnd();
  String FullLineText();
  THtLineBlock* Nearestto(float AX);

  // --- words ---
  bool GetWord(THtWord& W);
  // Selects the word around CharPos (1-based, in the element's text) to the
  // left and/or right, across runs on the same line.
  void SelectWordAt(int CharPos, bool ALeft, bool ARight);

 private:
  THtLineBlock* FNextBlock = nullptr;  // the flow's run chain, not owned
  THtLineBlock* FPreviousBlock = nullptr;
  TFlow* FFlow = nullptr;  // the flow whose chain holds the run, not owned
  friend class TFlow;
};

// The opening or closing edge of an inline element, never a box of its own.
inline bool IsEdge(const THtLineBlock* R) {
  return R->Flags.Contains(trfInlineStart) || R->Flags.Contains(trfInlineEnd);
}

// A run of a word: text that is no space, blank, line break or hidden run.
bool IsWordRun(const THtLineBlock* B);
// A run standing where an inline element opens or closes.
bool IsInlineEdge(const THtLineBlock* B);

// The first and last run of one word (words.cpp). StartBlock nil stands for
// the place before the first word. A word points into the current layout:
// after a relayout callers find it again by its AbsoluteStart.
struct THtWord {
  THtLineBlock* StartBlock = nullptr;
  THtLineBlock* EndBlock = nullptr;

  // The characters of the runs from StartBlock to EndBlock.
  String Text() const;
  // Whether an element of the word's runs lies in the document selection.
  bool InSelection() const;
  // Linear positions of the first and the last character.
  int AbsoluteStart() const;
  int AbsoluteEnd() const;
  // Makes the document selection the word.
  void Select() const;
};

// An element's runs in creation order; owns them.
class THtLineBlocks : public THtObjectList {
  HT_SIMPLE_CLASS(THtLineBlocks)
 public:
  // Item buffers from Buffers (which lives as long as the program), else
  // from the heap.
  explicit THtLineBlocks(const TListBuffers* Buffers = nullptr) : THtObjectList(true, Buffers) {}
  // A new run of AE, appended, with its flags set.
  THtLineBlock* CreateBlock(TElement* AE);
  // The same with the flags CreateBlock gave another run of AE (UpdateFlags
  // depends on the element alone): an inline element's closing edge takes
  // its opening edge's, without deciding them again.
  THtLineBlock* CreateBlock(TElement* AE, THtTextRunFlags Flags);
  THtLineBlock* GetBlock(int Index) const { return static_cast<THtLineBlock*>(Items(Index)); }
  // The first run placed on Line; nil when none.
  THtLineBlock* GetLineBlock(int Line) const;
};

// How far R's baseline stands above its line's: the raise of sub, super
// and a length or percentage vertical-align; 0 for the other alignments.
float BaselineRaise(const THtLineBlock* R);
// The font of the box R is aligned in (for text-top and text-bottom).
THtFont* AlignParentFont(const THtLineBlock* R);

struct THtLineSize {
  float Ascent = 0, Descent = 0;
  float MarginAscent = 0, MarginDescent = 0;
  float AboveTop = 0, BelowBottom = 0;
  float Inner = 0, Outer = 0;
  // How far runs raised or lowered off the baseline (sub, super, a length)
  // reach above and below it, their own half-leading included.
  float RaisedAbove = 0, RaisedBelow = 0;
  float InnerHeight() const { return std::max(Inner, Ascent + Descent); }
  float MarginHeight() const {
    return std::max({Outer, MarginAscent + MarginDescent, InnerHeight() + AboveTop + BelowBottom});
  }
};

struct THtLineInfo {
  float Y = 0;
  float Height = 0;
  float Ascent = 0;
  float TopMargin = 0, BottomMargin = 0;
  int32_t Width = 0;
  int32_t LeftOffset = 0, RightOffset = 0;
  THAlign Align = thStart;
  THtLineBlock* FirstBox = nullptr;
  bool IsBlock = false;
};
using PHtLineInfo = THtLineInfo*;

// The block layout as the line breaker sees it. The boxes a line holds
// (floats, inline blocks, a block on a line of its own) are laid out by the
// layout pass, which hands this over with CalcLines: the line breaker calls
// it and never the layout pass itself.
class TLineBoxLayout {
 public:
  // Lays E out where its outer rect stands; true when it reported content.
  virtual bool CalcLayout(TElement* E) = 0;
  // Takes back what an earlier layout left in E, before E is laid out again.
  virtual void BeforeCalcLayout(TElement* E) = 0;
  // The part of E's bottom margin that collapses through Flow's end.
  virtual float CollapseBottomMargin(TElement* E, TFlow* Flow) = 0;

 protected:
  ~TLineBoxLayout() = default;
};

// A block container's lines. Made with one line record, never fewer.
class TFlow : public TObject {
  HT_SIMPLE_CLASS(TFlow)
 public:
  explicit TFlow(TElement* AOwner);
  // Its runs leave the chain, so none keeps a link to the freed flow.
  ~TFlow() override;

  // Line Index; raises when there is no such line.
  PHtLineInfo GetLine(int Index);
  int LineCount() const { return static_cast<int>(Lines.size()); }
  // The current line, unchecked.
  PHtLineInfo CurrentLine() { return Lines.data() + Line; }
  // True while no run has been added.
  bool IsLineStart() const { return FirstBlock == nullptr; }
  // Unites R into ContentRect, widened to whole pixels.
  void UpdateContentRect(const TRectF& R);

  // --- building the chain and the intrinsic widths ---
  // Empties the chain (its runs leave it) and the intrinsic widths.
  void Reset();
  // Appends a run, taking it out of the chain it was in first; False when
  // it was dropped as collapsed white space (the caller may reuse it).
  // A caller adding many runs of one element passes AWordBreak, empty at
  // first: the element's inherited word-break is then looked up once, on
  // the first run that needs it, and kept there for the others.
  bool AddBlock(THtLineBlock* ABlock, std::optional<TCSSWordBreak>* AWordBreak = nullptr);
  // Puts ABlock into the chain right after Pos, a run of this flow, taking
  // it out of the chain it was in first.
  void InsertAfter(THtLineBlock* Pos, THtLineBlock* ABlock);
  // Puts ABlock into the chain right before Pos, a run of this flow; a
  // mark on the chain's head (Pos first) stays on the head.
  void InsertBefore(THtLineBlock* Pos, THtLineBlock* ABlock);
  // Takes a run of this flow out of its chain; the ends and the print
  // marks that stood on it move to its neighbours.
  void Unlink(THtLineBlock* ABlock);
  // Every run leaves the chain.
  void Clear();
  // Folds the accumulators into MinWidth and MaxContentWidth after the last
  // run.
  void UpdateMinMax();
  // The pen position after the tab run B1 that starts at X; B2 bounds the
  // text after it (tabstops.cpp).
  float CustomTabStop(THtLineBlock* B1, THtLineBlock* B2, float X);

  // --- breaking the chain into lines (linebreak.cpp) ---
  // Breaks the chain from FirstNonPrintedBlock into lines and places them;
  // True when a line or a box laid out through it reported content.
  bool CalcLines(TLineBoxLayout& Boxes);
  // Closes the current line and opens the next one.
  void NextLine();
  // Clears the current line and its size, and measures its width.
  void BeginLine();
  // The width left to the current line, less the floats when WithFloats.
  float CalcLineWidth(bool WithFloats);
  // Places the runs FirstBox .. LastBox as the current line (lineplace.cpp).
  bool CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& LineSize, float LineSpace,
                       int StartX, bool IsLastLine, bool HasRTL);
  // Adds a run's extent to the size of line L; False when it does not count.
  bool AddToLineSize(PHtLineInfo L, THtLineBlock* Run, THtLineSize& Size);
  // The owner's child on line ALine nearest to X; nil when none.
  TElement* GetLineElement(int ALine, float X);
  // Lays the lines out in columns (multi-column layout, columns.cpp).
  void CalcColumns();
  // Moves the runs of line Index by dx, dy, and the boxes among them.
  void OffsetLine(int Index, float dx, float dy);
  // Lays a flex container's items out in flex lines (flexlines.cpp); True
  // when it did, with Result as CalcLines gives it.
  bool CalcFlexLines(bool& Result);
  // How far a text run moves left to align on its decimal separator.
  float DecimalTabWidth(THtLineBlock* Run);
  // Turns the logical lines of a vertical owner into physical coordinates.
  void ApplyWritingMode(TCSSWritingMode Mode);

  std::vector<THtLineInfo> Lines;
  float UnbreakableWidth = 0;
  float LineMaxWidth = 0;
  float FloatsWidth = 0;
  float CurrentX = 0;
  float CurrentY = 0;
  float OriginX = 0, OriginY = 0;
  float ContentHeight = 0;
  const void* TabStops = nullptr;  // the owner's tab-stops declaration, not owned
  bool DecimalTab = false;
  int32_t Line = 0;
  TElement* Owner = nullptr;
  float MaxContentWidth = 0;
  float MinWidth = 0;
  int32_t TextIndent = 0;
  int32_t ContentWidth = 0;
  int32_t StartY = 0;
  THtLineBlock* FirstBlock = nullptr;
  THtLineBlock* LastBlock = nullptr;
  THtLineBlock* FirstBlocktoPrint = nullptr;
  THtLineBlock* LastBlocktoPrint = nullptr;
  THtLineBlock* FirstNonPrintedBlock = nullptr;
  TRectF ContentRect{};
  // Whether the lines stand in order down the flow and every run paints
  // within its line's rows (see LinesInOrder): the paint then finds the
  // runs in view by a search over the lines. -1 while not known; any
  // change of the chain or of the lines forgets it. 2: in order but for
  // the runs of children standing out of their lines (see
  // LinesInOrderBesidesBoxesOutOfThem).
  int8_t LinesOrdered = -1;
  // How far a run of an ordered flow reaches above or below its line (a
  // block's content through its box's edge, by collapsed margins or tall
  // glyphs): a search over the lines widens its band by this much. Set
  // with LinesOrdered; an edit that keeps the order leaves it, as the
  // reach of what stays does not grow.
  float OrderSlack = 0;
  // Notes that E, a box in a flow, was laid out or resized: where it now
  // paints outside its box, that flow's lines are no longer in order.
  static void BoxChanged(TElement* E);
  // Whether E, a block, paints nothing outside its margin box, nor does
  // what it holds, and has no negative margin. With Reach, what its content
  // reaches past the box's top or bottom is allowed and stored there.
  static bool PaintsInsideBox(TElement* E, float* Reach = nullptr);
  // How far down E's border box, or what its content makes overflow,
  // reaches in its parent's flow: what its paint may cover.
  static float PaintReachOf(TElement* E);
  // How far the lines before a line reach, for the moves of the local
  // relayout (blockshift.cpp) and of the band paint, which ask about the
  // lines above a change on every key: kept per line and worked out from
  // the first line not known on, so a key asks about what changed only.
  struct TLinesAbove {
    float End = -1e30f;         // line bottoms, less a block's bottom margin
    float Bottom = -1e30f;      // line bottoms and what they give back: the flow's height
    float Reach = -1e30f;       // blocks' border boxes and content reach
    float PaintReach = -1e30f;  // what they paint: block reach, text lines
    bool Rigid = true;          // every run before the line stays while what follows moves
  };
  // What lines 0 .. Line-1 reach, and the runs of the chain before Line's
  // first run.
  const TLinesAbove& LinesAbove(int Line);
  // Line and what follows changed: what is known above it stays, and what
  // is known below it where that starts further down.
  void ForgetLinesFrom(int Line) {
    AboveKnown = std::min(AboveKnown, std::max(0, Line + 1));
    if (Below.Line <= Line) Below = {};
  }
  // The first AboveKnown entries of Above hold; a change of the chain or
  // of the lines as a whole sets it to 0.
  std::vector<TLinesAbove> Above;
  int32_t AboveKnown = 0;
  // What the lines from Line to the last reach in the flow's frame (their
  // blocks' margin boxes and content reach), for the resize of the owner
  // after a change above them (blockshift.cpp): worked out by the walk
  // that moved them, and kept while they only move, so the next change
  // above them need not read all their boxes for it. Forgotten where one
  // of them changes and with what is known of the lines. The runs are
  // compared with the line records before one is read.
  struct TLinesBelow {
    const THtLineBlock* From = nullptr;
    int32_t Line = -1;
    // The line whose block reaches furthest, and its first run: a move
    // takes all of them alike, so it stays the one. Nil where none reaches
    // past -1 (no block).
    const THtLineBlock* Furthest = nullptr;
    int32_t FurthestLine = -1;
    bool Text = false;  // one of them holds text, whose reach is not known
    // Every run from From on stands in the flow and moves with its line
    // (the move checked each): the next change above need not look again.
    bool Rigid = false;
  };
  TLinesBelow Below;

 private:
  // The last run of the chain that is in flow and no inline edge, kept
  // while runs are added so collapsing never walks the chain back again.
  THtLineSize FLineSize;   // of the line being filled
  float FLineWidth = 0;    // room of the line being filled
  float FColumnGap = 0;    // in whole pixels, with more than one column
  float FSurfaceTop = 0;   // the owner's surface top in paged mode
  // The container of a placed float takes in its extent.
  void GrowContainerForFloat(THtLineBlock* Run);
  // Cuts the text run Cursor at the last hyphenation position that fits;
  // the run that ends the line.
  THtLineBlock* HyphenateRun(THtLineBlock* Cursor, THtLineBlock* LineStartRun, THtLanguage* Lang,
                             THtLineBlock*& BreakAfter);
  // Steps of CalcLines (linebreak.cpp); C carries what crosses them.
  struct TLineBreak;
  void BeginBreaking(TLineBreak& C);
  void FillLine(TLineBreak& C);
  void CountInLine(TLineBreak& C, THtLineBlock* R);
  bool BreaksPageBefore(TLineBreak& C, THtLineBlock* R);
  void EndPageBefore(TLineBreak& C, THtLineBlock* R, bool Empty);
  void TakeBlock(TLineBreak& C, THtLineBlock* R);
  bool PlaceFloat(TLineBreak& C, THtLineBlock* R);
  bool FitRun(TLineBreak& C, THtLineBlock* R);
  bool LayOutInlineBox(TLineBreak& C, THtLineBlock* R);
  void AdvanceToTabStop(TLineBreak& C, THtLineBlock* R);
  bool GrowLine(TLineBreak& C, THtLineBlock* R);
  bool BreaksAfterRun(TLineBreak& C, THtLineBlock* R);
  bool RetryBelowFloats(TLineBreak& C);
  void ChooseLineEnd(TLineBreak& C);
  void CutRunToFit(TLineBreak& C);
  void HangTrailingBlanks(TLineBreak& C);
  bool FitsOnPage(TLineBreak& C);
  void PlaceLine(TLineBreak& C);
  bool PageEndsAfterLine(TLineBreak& C);
  void EndPass(TLineBreak& C);
  void FinishFlow(TLineBreak& C);
  // Steps of CalcCurrentLine (lineplace.cpp); P carries what crosses them.
  struct TLinePlace;
  void BeginLinePlace(TLinePlace& P);
  void JustifyLine(TLinePlace& P);
  void WalkLineRuns(TLinePlace& P);
  void PlaceBlockLine(TLinePlace& P);
  void AlignLine(TLinePlace& P);
  void PositionLineRuns(TLinePlace& P);
  void ResolveBidi(THtLineBlock* FirstBox, THtLineBlock* LastBox);
  void CalcLineHeight(PHtLineInfo L, THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& Size,
                      bool HasText, bool HasInlineBox);
  THtLineBlock* FLastSignificant = nullptr;
  bool FLastSignificantKnown = false;
  THtLineBlock* LastSignificant();
  friend class THtLineBlock;
};

// Runs that line breaking, line placement and chain building stepped over
// on this thread; tests compare it with a document's size to see that the
// work stays linear in the runs.
inline thread_local int64_t LineRunSteps = 0;
// Lines that the moves after a block changed height looked at, above the
// change (TFlow::LinesAbove) and below it, on this thread; tests compare it
// with a document's size to see that a key looks at what changed.
inline thread_local int64_t LineMoveSteps = 0;
// Lines that the check of a flow's order (LinesInOrder, for the paint and
// the hit search) looked at on this thread; tests compare it with a
// document's size to see that an edit keeps what was known of the order.
inline thread_local int64_t LineOrderSteps = 0;

class TPaintLayers;

// Which part of a box a walk over a layer paints. A box that paints as a
// unit (a stacking context, float, positioned, inline-level or flex item
// box) walks each layer twice: first the backgrounds and borders of the
// blocks in it, then their content (text, inline boxes, the units inside);
// the blocks follow the walk they are reached in.
enum THtPaintPhase : uint8_t { ppWhole, ppBackgrounds, ppContent };

// Handed by constant reference to every paint call; a callee that changes
// it works on a copy.
struct THtDrawInfo {
  int32_t ZIndex = 0;
  float CX = 0, CY = 0;
  float ACX = 0, ACY = 0;
  // Which runs paint in which layer of the stacking context being painted
  // (paint.cpp); null: every run is walked in every layer.
  const TPaintLayers* Layers = nullptr;
  THtPaintPhase Phase = ppWhole;
  // The box the walk handed Phase to; any other box reached with this
  // draw info paints whole, in the content walk.
  const TElement* PhaseBox = nullptr;
};

// Scroll state of an element with scroll bars (htmldraw/layout/overflow.h).
class TOverflowData;

}  // namespace ht
