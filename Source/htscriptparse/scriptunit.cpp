/*
 * Keeps the line flags, warnings and breakpoints of one source text. The compiler's side marks
 * lines through AddCodeFlags, and breakpoints are accepted only on lines marked as code. Every
 * change in their number goes through CountBreakpoints, which keeps an engine's shared atomic
 * words in step once SetBoundary has connected them.
 */
#include "htscriptparse/scriptunit.h"

#include <iterator>

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtScriptWarning, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptWarnings, THtObjectList)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptUnit, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtBreakpoint, TObject)

void THtScriptWarnings::Add(const String& AMessage, int ASourceLine, int ASourcePos, int AEndPos,
                            THtWarningType AType) {
  auto* w = new THtScriptWarning;
  w->Message = AMessage;
  w->SourceLine = ASourceLine;
  w->SourcePos = ASourcePos;
  w->EndPos = AEndPos;
  w->WarningType = AType;
  // Qualified because this class's Add hides the inherited one. The list owns w from here on.
  THtObjectList::Add(w);
}

THtScriptUnit::~THtScriptUnit() {
  // Takes the remaining breakpoints out of the engine's word, so that word must still exist now,
  // or have been detached with SetBoundary and a null Word.
  CountBreakpoints(-static_cast<int>(fBreakpoints.size()));
  delete FWarnings;
}

// Does nothing while no word is connected. A non-null fBoundary requires a non-null fChanges.
void THtScriptUnit::CountBreakpoints(int Count) {
  if (!fBoundary || Count == 0) return;
  // The change is counted first: a reader that sees the new word works the
  // marks out again.
  fChanges->fetch_add(1);
  // Removal relies on unsigned wrap-around: with a step of 256 and Count -2, the product is
  // 4294966784, and adding that takes 512 off.
  fBoundary->fetch_add(fBoundaryStep * static_cast<uint32_t>(Count));
}

void THtScriptUnit::SetBoundary(std::atomic<uint32_t>* Word, uint32_t Step, std::atomic<uint32_t>* Changes) {
  const int n = static_cast<int>(fBreakpoints.size());
  // The present breakpoints leave the old word before the pointers change and join the new one
  // after, so neither keeps a stale share.
  CountBreakpoints(-n);
  fBoundary = Word;
  fBoundaryStep = Step;
  fChanges = Changes;
  CountBreakpoints(n);
}

void THtScriptUnit::SetScriptUnitName(const String& AName) {
  FUnitName = AName;
  fUnitNameLower = LowerCase(AName);
}

String THtScriptUnit::GetLine(int Line) const {
  if (Line < 0) return String();
  const size_t n = UnitText.size();
  size_t i = 0;
  for (int l = 0; l < Line; ++l) {
    while (i < n && UnitText[i] != u'\r' && UnitText[i] != u'\n') ++i;
    // The text ended before the wanted line began.
    if (i >= n) return String();
    if (UnitText[i] == u'\r' && i + 1 < n && UnitText[i + 1] == u'\n') ++i;
    ++i;
  }
  size_t e = i;
  while (e < n && UnitText[e] != u'\r' && UnitText[e] != u'\n') ++e;
  return UnitText.substr(i, e - i);
}

void THtScriptUnit::SetCodeLine(int Line) { AddCodeFlags(Line, 1); }

void THtScriptUnit::AddCodeFlags(int Line, uint8_t Flags) {
  if (Line < 0) return;
  if (static_cast<size_t>(Line) >= fCodeLines.size())
    fCodeLines.resize(static_cast<size_t>(Line) + 100, 0);
  fCodeLines[static_cast<size_t>(Line)] |= Flags;
}

// Tests bit 1 alone; a line with only the further bits holds no code.
bool THtScriptUnit::HasCodeAt(int ALine) const {
  return ALine >= 0 && static_cast<size_t>(ALine) < fCodeLines.size() &&
         (fCodeLines[static_cast<size_t>(ALine)] & 1) != 0;
}

void THtScriptUnit::AddWarning(const String& AMessage, int ASourceLine, int ASourcePos,
                               int AEndPos, THtWarningType AType) {
  if (!FWarnings) FWarnings = new THtScriptWarnings;
  FWarnings->Add(AMessage, ASourceLine, ASourcePos, AEndPos, AType);
}

std::vector<uint8_t> THtScriptUnit::GetLinesAttributes() const {
  // Works on a copy, so the breakpoint bit never enters the stored flags.
  std::vector<uint8_t> r = fCodeLines;
  for (const auto& [line, bp] : fBreakpoints)
    if (line >= 0 && static_cast<size_t>(line) < r.size()) r[static_cast<size_t>(line)] |= 2;
  return r;
}

// The unit keeps ownership; the returned pointer is good until the breakpoint is removed.
THtBreakpoint* THtScriptUnit::AddBreakPoint(int ALine, int APassCount, const String& ACondition) {
  if (HasBreakpointAt(ALine) || !HasCodeAt(ALine)) return nullptr;
  auto& slot = fBreakpoints[ALine];
  slot = std::make_unique<THtBreakpoint>(FUnitName, ALine, APassCount, ACondition, String(), String());
  CountBreakpoints(1);
  return slot.get();
}

void THtScriptUnit::RemoveBreakpoint(int ALine) {
  // erase reports whether there was one, so removing from a bare line leaves the engine's count
  // alone.
  if (fBreakpoints.erase(ALine)) CountBreakpoints(-1);
}

// On a line without code this changes nothing, since AddBreakPoint refuses it.
void THtScriptUnit::ToggleBreakpoint(int ALine) {
  if (HasBreakpointAt(ALine))
    RemoveBreakpoint(ALine);
  else
    AddBreakPoint(ALine, 0, String());
}

THtBreakpoint* THtScriptUnit::GetBreakpointAt(int ALine) const {
  auto it = fBreakpoints.find(ALine);
  return it == fBreakpoints.end() ? nullptr : it->second.get();
}

// Index is a position in line order, not a line, and shifts as breakpoints come and go.
THtBreakpoint* THtScriptUnit::GetBreakpoint(int Index) const {
  if (Index < 0 || Index >= BreakpointCount()) return nullptr;
  auto it = fBreakpoints.begin();
  std::advance(it, Index);
  return it->second.get();
}

}  // namespace ht
