// Line data of the layout: a run on a line (THtLineBlock) and an element's
// runs (THtLineBlocks), the vertical extent of a line being built
// (THtLineSize), a block container's lines (THtLineInfo) and its flow
// (TFlow), and the record every paint call receives (THtDrawInfo). The line
// builder and painter fill and read them; here they are data only.
#pragma once

#include <cstdint>
#include <vector>

#include "htcanvas/textruns.h"
#include "htmlcss/cssenums.h"
#include "htutils/geometry.h"
#include "htutils/lists.h"

namespace ht {

class TElement;
class THtLineBlock;

// State bits of a text element (at most 16).
HT_ENUM(THtTextFlag, uint8_t, tfFontChanged, tfLeftIsBlock, tfRightIsBlock, tfTextPrepared,
        tfSpaceElement, tfSingleWord, tfNearBlock, tfInSelection, tfRelativeFont)
using THtTextFlags = TSet<THtTextFlag, 16>;

// A run of an element on a line of its container's flow.
class THtLineBlock : public THtTextRun {
  HT_CLASS(THtLineBlock, THtTextRunClass)
 public:
  THtLineBlock() = default;
  explicit THtLineBlock(TElement* AE) : E(AE) {}

  THtLineBlock* NextBlock = nullptr;      // the flow's run chain, not owned
  THtLineBlock* PreviousBlock = nullptr;
  TElement* E = nullptr;                  // the element of the run, not owned
  float Left = 0;
  float Top = 0;
  float LogicalHeight = 0;
  float Ascent = 0;
  TVAlign VAlign = vaBaseLine;

  float Descent() const { return LogicalHeight - Ascent; }
};

// An element's runs in creation order; owns them.
class THtLineBlocks : public THtObjectList {
  HT_SIMPLE_CLASS(THtLineBlocks)
 public:
  THtLineBlocks() : THtObjectList(true) {}
  THtLineBlock* GetBlock(int Index) const { return static_cast<THtLineBlock*>(Items(Index)); }
  // The first run placed on Line; nil when none.
  THtLineBlock* GetLineBlock(int Line) const;
};

struct THtLineSize {
  float Ascent = 0, Descent = 0;
  float MarginAscent = 0, MarginDescent = 0;
  float AboveTop = 0, BelowBottom = 0;
  float Inner = 0, Outer = 0;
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

// A block container's lines. Made with one line record, never fewer.
class TFlow : public TObject {
  HT_SIMPLE_CLASS(TFlow)
 public:
  explicit TFlow(TElement* AOwner);

  PHtLineInfo CurrentLine() { return &Lines[static_cast<size_t>(Line)]; }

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
};

// Handed by constant reference to every paint call; a callee that changes
// it works on a copy.
struct THtDrawInfo {
  int32_t ZIndex = 0;
  float CX = 0, CY = 0;
  float ACX = 0, ACY = 0;
};

// Scroll state of an element with scroll bars; made by the overflow code
// once an element needs them, freed with the element.
class TOverflowData : public TObject {
  HT_SIMPLE_CLASS(TOverflowData)
};

}  // namespace ht
