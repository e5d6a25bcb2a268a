// One script source text (the main program or a unit) with what a debugger
// and an editor show for it: which lines hold code and the compile warnings.
#pragma once

#include <cstdint>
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
  THtScriptWarnings* FWarnings = nullptr;
};

}  // namespace ht
