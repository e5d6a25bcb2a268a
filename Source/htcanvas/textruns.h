// Text runs: the pieces a text is cut into before line building (words,
// numbers, groups of spaces, tabs, line breaks, punctuation, single
// ideographs), each with the break opportunities at its edges and a coarse
// bidirectional class.
#pragma once

#include <cstdint>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htutils/charclass.h"
#include "htutils/lists.h"

namespace ht {

class THtTextRun;
class THtTextRuns;

HT_ENUM(THtTextRunFlag, uint8_t, trfSpace, trfBlank, trfRTL, trfBreakBefore, trfBreakAfter,
        trfLineBreak, trfProhibitRightBreak, trfProhibitLeftBreak, trfHidden, trfProcessed,
        trfBlock, trfOutofFlow, trfInlineStart, trfInlineEnd, trfCollapsible, trfText,
        trfSpellIncorrect, trfHyphen, trfTab)
using THtTextRunFlags = TSet<THtTextRunFlag, 32>;

// Class reference of THtTextRun; the document engine's line block is a
// descendant passed to SplitString.
class THtTextRunClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtTextRun* Create() const = 0;
};
template <class T>
class THtTextRunClassOf : public THtTextRunClass {
 public:
  using THtTextRunClass::THtTextRunClass;
  THtTextRun* Create() const override { return NewObject<T>(); }
};

class THtTextRun : public TObject {
  HT_CLASS(THtTextRun, THtTextRunClass)
 public:
  THtTextRun() = default;
  int32_t Start = 0;  // 1-based
  int32_t Count = 0;  // UTF-16 code units
  int32_t Line = 0;
  float LogicalWidth = 0;
  // A run of spaces: its last space as shaped before the text after it,
  // without letter or word spacing (kerning makes a space before "A"
  // narrower); negative until measured.
  float SpaceWidth = -1;
  // Before the flags: it fills the gap their alignment leaves, a run of
  // every word being 8 bytes smaller for it.
  THtTextRunBidi Bidi = bdLTR;
  THtTextRunFlags Flags;
};

// An owning list of runs.
class THtTextRuns : public THtObjectList {
  HT_SIMPLE_CLASS(THtTextRuns)
 public:
  explicit THtTextRuns(bool AOwnsObjects = true) : THtObjectList(AOwnsObjects) {}
  // Item buffers from Buffers (which lives as long as the program).
  THtTextRuns(bool AOwnsObjects, const TListBuffers* Buffers) : THtObjectList(AOwnsObjects, Buffers) {}
  THtTextRun* GetRun(int Index) const { return static_cast<THtTextRun*>(Items(Index)); }
  float FontScale = 0;
};

// Appends to Runs one run object of RunClass (THtTextRun when null) per run
// of s, contiguous and in text order; Runs is not cleared first.
void SplitTextRuns(const String& s, THtTextRuns* Runs, const THtTextRunClass* RunClass);

}  // namespace ht
