// One script source text (the main program or a unit) with what a debugger
// and an editor show for it: which lines hold code and the compile warnings.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htutils/lists.h"

namespace ht {

HT_ENUM(THtWarningType, uint8_t, swtError, swtWarning, swtHint)

class THtScriptWarning : public TObject {
  HT_SIMPLE_CLASS(THtScriptWarning)
 public:
  String Message;
  int SourceLine = 0;  // 0-based
  int SourcePos = 0;
  int EndPos = 0;
  THtWarningType WarningType = swtError;
};

// Owning list of warnings.
class THtScriptWarnings : public THtObjectList {
  HT_SIMPLE_CLASS(THtScriptWarnings)
 public:
  THtScriptWarnings() : THtObjectList(true) {}
  void Add(const String& AMessage, int ASourceLine, int ASourcePos, int AEndPos,
           THtWarningType AType);
  THtScriptWarning* GetItem(int Index) const { return static_cast<THtScriptWarning*>(Items(Index)); }
};

// A breakpoint of a unit line (0-based). It fires from its PassCount-th
// pass on, and then only while Condition (a script expression), when set,
// is true. ScriptID and LogMessage are kept for the debugger.
class THtBreakpoint : public TObject {
  HT_SIMPLE_CLASS(THtBreakpoint)
 public:
  THtBreakpoint(const String& AUnitName, int ALine, int APassCount, const String& ACondition,
                const String& ALogMessage, const String& AScriptID)
      : ScriptID(AScriptID), ScriptUnitName(AUnitName), Line(ALine), PassCount(APassCount),
        Condition(ACondition), LogMessage(ALogMessage) {}
  String ScriptID;
  String ScriptUnitName;
  int Line;
  int PassCount;
  int Counter = 0;  // passes so far
  String Condition;
  String LogMessage;
};

class THtScriptUnit : public TObject {
  HT_SIMPLE_CLASS(THtScriptUnit)
 public:
  THtScriptUnit() = default;
  ~THtScriptUnit() override;

  const String& ScriptUnitName() const { return FUnitName; }
  // Also sets the lower-cased name, the unit's key in its parser.
  void SetScriptUnitName(const String& AName);
  const String& UnitNameLower() const { return fUnitNameLower; }

  // Text of the 0-based line of UnitText (breaks CR, LF or CR LF); '' outside.
  String GetLine(int Line) const;
  // Flags Line as holding code; the flags grow to the line plus 100.
  void SetCodeLine(int Line);
  // Further bits of a line: 8 exit, 16 break, 32 continue.
  void AddCodeFlags(int Line, uint8_t Flags);
  bool HasCodeAt(int ALine) const;
  const std::vector<uint8_t>& CodeLines() const { return fCodeLines; }
  // The code flags with 2 added on every line that has a breakpoint.
  std::vector<uint8_t> GetLinesAttributes() const;

  // Breakpoints by line: nil when the line holds no code or has one.
  THtBreakpoint* AddBreakPoint(int ALine, int APassCount, const String& ACondition);
  void RemoveBreakpoint(int ALine);
  void ToggleBreakpoint(int ALine);
  bool HasBreakpointAt(int ALine) const { return fBreakpoints.count(ALine) != 0; }
  THtBreakpoint* GetBreakpointAt(int ALine) const;
  // In line order; nil past the end.
  THtBreakpoint* GetBreakpoint(int Index) const;
  int BreakpointCount() const { return static_cast<int>(fBreakpoints.size()); }

  // The word of the owning engine in which every breakpoint of the unit
  // counts Step (the engine's quick forms give way while it is not zero),
  // and its count of breakpoint changes, bumped by each.
  void SetBoundary(std::atomic<uint32_t>* Word, uint32_t Step, std::atomic<uint32_t>* Changes);

  void AddWarning(const String& AMessage, int ASourceLine, int ASourcePos, int AEndPos,
                  THtWarningType AType);
  // Nil until the first warning.
  THtScriptWarnings* Warnings() const { return FWarnings; }

  bool Processed = false;
  String UnitText;

 private:
  String FUnitName;
  String fUnitNameLower;
  std::vector<uint8_t> fCodeLines;
  std::map<int, std::unique_ptr<THtBreakpoint>> fBreakpoints;
  THtScriptWarnings* FWarnings = nullptr;
  std::atomic<uint32_t>* fBoundary = nullptr;
  uint32_t fBoundaryStep = 0;
  std::atomic<uint32_t>* fChanges = nullptr;
  // Adds Count breakpoints (negative: removes) to the engine's word.
  void CountBreakpoints(int Count);
};

}  // namespace ht
