// The engine's side of a debugger: modes, stepping, breakpoints and the
// pause loop that every evaluation passes through while a debugger is
// attached. Without a debugger nothing pauses: nobody could resume.
// Threads: the main thread keeps the engine while paused and runs the front
// end's messages; a worker thread releases it and sleeps until the mode
// changes.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "base/threads.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/statements.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

namespace {

// Paused workers of every parser wait on one condition; a change of any
// parser's mode wakes them all to look at their own.
std::mutex& PauseLock() {
  static std::mutex m;
  return m;
}
std::condition_variable& PauseChanged() {
  static std::condition_variable c;
  return c;
}

// The lines a debug hook sees in the statements of Body (its expressions'
// lines: a breakpoint is matched there), as one span per unit; none for an
// empty body.
struct TLineSpan {
  THtScriptUnit* Unit;
  int First, Last;
};
void AddSpans(THtScriptUnit* MainUnit, TScriptStatement* Body, std::vector<TLineSpan>& Spans) {
  if (!Body) return;
  THtObjectList items(false);
  Body->GetStatementsAndExpressions(items, true);
  for (int i = 0; i < items.Count(); ++i) {
    const auto* e = ObjectAs<TScriptExpression>(items[i]);
    if (!e) continue;
    THtScriptUnit* u = e->ScriptUnit ? e->ScriptUnit : MainUnit;
    auto s = std::find_if(Spans.begin(), Spans.end(), [u](const TLineSpan& x) { return x.Unit == u; });
    if (s == Spans.end())
      Spans.push_back({u, e->Line, e->Line});
    else {
      s->First = std::min(s->First, e->Line);
      s->Last = std::max(s->Last, e->Line);
    }
  }
}

bool AnyBreakpointIn(const std::vector<TLineSpan>& Spans) {
  for (const TLineSpan& s : Spans)
    for (int i = 0; i < s.Unit->BreakpointCount(); ++i) {
      const int line = s.Unit->GetBreakpoint(i)->Line;
      if (s.First <= line && line <= s.Last) return true;
    }
  return false;
}

}  // namespace

bool THtScriptParser::BreakpointInRoutine() const {
  // Changes made while the marks are worked out count as not seen yet; a
  // mark is stored before the count it holds for.
  const uint32_t changes = fBreakpointChanges.load();
  std::vector<TLineSpan> spans;
  if (TScriptFunc* f = LocalFunc) {
    if (f->BreakpointsMarked.load(std::memory_order_acquire) != changes) {
      AddSpans(MainUnit, f->Body(), spans);
      f->HoldsBreakpoint.store(AnyBreakpointIn(spans), std::memory_order_relaxed);
      f->BreakpointsMarked.store(changes, std::memory_order_release);
    }
    return f->HoldsBreakpoint.load(std::memory_order_relaxed);
  }
  if (fMainBreakpointsMarked.load(std::memory_order_acquire) != changes) {
    AddSpans(MainUnit, Tree, spans);
    // Code outside the routines that the main body does not hold (a used
    // unit's own) is not looked into: a breakpoint in another unit counts.
    bool other = false;
    for (int i = 0; i < UnitCount() && !other; ++i) {
      THtScriptUnit* u = GetUnit(i);
      other = u->BreakpointCount() > 0 && u != MainUnit &&
              std::none_of(spans.begin(), spans.end(), [u](const TLineSpan& x) { return x.Unit == u; });
    }
    fMainHoldsBreakpoint.store(other || AnyBreakpointIn(spans), std::memory_order_relaxed);
    fMainBreakpointsMarked.store(changes, std::memory_order_release);
  }
  return fMainHoldsBreakpoint.load(std::memory_order_relaxed);
}

THtScriptDebuggerMode THtScriptParser::StoreDebuggerMode(THtScriptDebuggerMode AMode) {
  const THtScriptDebuggerMode old = fDebuggerMode.exchange(AMode);
  // Another thread may change the mode meanwhile: the bit follows the mode
  // seen last, and the writer that changed it sets the bit once more.
  for (;;) {
    const THtScriptDebuggerMode m = fDebuggerMode.load();
    if (m == sdmNone || m == sdmDisabled)
      fBoundary.fetch_and(~kBoundaryMode);
    else
      fBoundary.fetch_or(kBoundaryMode);
    if (fDebuggerMode.load() == m) break;
  }
  return old;
}

void THtScriptParser::SetDebuggerMode(THtScriptDebuggerMode AMode) {
  const THtScriptDebuggerMode old = StoreDebuggerMode(AMode);
  if (AMode != sdmPaused) {
    // Taking the lock orders the change before a waiter's test of the mode.
    { std::lock_guard<std::mutex> g(PauseLock()); }
    PauseChanged().notify_all();
  }
  THtScriptDebugger* d = Debugger();
  if (!d) return;
  if (AMode == sdmPaused && old != sdmPaused)
    d->OnPause(this);
  else if (old == sdmPaused && AMode != sdmPaused)
    d->OnResume(this);
}

void THtScriptParser::StepOver() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastStackCount = static_cast<int>(DebugStack.size());
  SetDebuggerMode(sdmStepOver);
}

void THtScriptParser::TraceInto() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastExecutedUnit = CurrentUnit();
  SetDebuggerMode(sdmTraceInto);
}

void THtScriptParser::RunUntilReturn() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastExecutedUnit = CurrentUnit();
  fDebugLastStackCount = static_cast<int>(DebugStack.size());
  SetDebuggerMode(sdmUntilReturn);
}

void THtScriptParser::RuntoCursor(const String& AUnitName, int ALine) {
  fDebugRuntoUnit = GetOrCreateUnit(AUnitName);
  fDebugRuntoLine = ALine;
  SetDebuggerMode(sdmGotoLine);
}

void THtScriptParser::RuntoFirstLine() {
  if (fDebuggerMode != sdmDisabled) SetDebuggerMode(sdmGotoFirstLine);
}

THtBreakpoint* THtScriptParser::AddBreakPoint(const String& AUnitName, int ALine, int APassCount,
                                              const String& ACondition) {
  return GetOrCreateUnit(AUnitName)->AddBreakPoint(ALine, APassCount, ACondition);
}

void THtScriptParser::RemoveBreakpoint(const String& AUnitName, int ALine) {
  GetOrCreateUnit(AUnitName)->RemoveBreakpoint(ALine);
}

void THtScriptParser::ToggleBreakpoint(const String& AUnitName, int ALine) {
  GetOrCreateUnit(AUnitName)->ToggleBreakpoint(ALine);
}

bool THtScriptParser::HasCodeAt(const String& AUnitName, int ALine) { return GetOrCreateUnit(AUnitName)->HasCodeAt(ALine); }

TExVariable* THtScriptParser::GetDebugVariable(const String& Name) {
  for (const TScriptCallFrame* c = DebugStack.Top(); c; c = c->Caller)
    if (c->Func->LocalVars)
      if (TExVariable* v = c->Func->LocalVars->GetVariable(Name, false)) return v;
  return FindVariable(Name, false, false);
}

bool THtScriptParser::BreakpointHit(THtBreakpoint* B) {
  ++B->Counter;
  if (B->Counter < B->PassCount) return false;
  if (B->Condition.empty()) return true;
  // Evaluate runs with pausing disabled, so the condition cannot pause.
  const Variant v = Evaluate(B->Condition);
  return v.VarType() == varBoolean && v.AsBoolean();
}

void THtScriptParser::DebugHook() {
  THtScriptDebugger* d = Debugger();
  if (!d) return;
  const int line = CurrentLine();
  const int pos = CurrentPos();
  THtScriptUnit* unit = CurrentUnit();
  const int depth = static_cast<int>(DebugStack.size());
  bool pause = false;
  switch (fDebuggerMode.load()) {
    case sdmStepOver:
      // Not at the jump back on the stepped line, not inside a call.
      pause = !(line == fDebugLastExecutedLine && pos < fDebugLastExecutedPos) &&
              !(fDebugLastStackCount != -1 && fDebugLastStackCount != depth);
      break;
    case sdmGotoFirstLine: pause = true; break;
    case sdmTraceInto:
      pause = !(line == fDebugLastExecutedLine && unit == fDebugLastExecutedUnit && pos < fDebugLastExecutedPos);
      break;
    case sdmGotoLine: pause = line == fDebugRuntoLine && unit == fDebugRuntoUnit; break;
    case sdmUntilReturn: pause = depth < fDebugLastStackCount; break;
    default: break;
  }
  if (pause) SetDebuggerMode(sdmPaused);
  const THtScriptDebuggerMode mode = fDebuggerMode;
  if (mode != sdmPaused && mode != sdmDisabled && unit && unit->BreakpointCount() > 0)
    if (THtBreakpoint* b = unit->GetBreakpointAt(line); b && BreakpointHit(b)) SetDebuggerMode(sdmPaused);
  while (fDebuggerMode == sdmPaused) {
    if (IsMainThread()) {
      d->ProcessMessages(this);
      continue;
    }
    // A worker lets go of the engine while it waits, so the main thread
    // (the front end's Evaluate, continuations, timers) is not locked out.
    // Its own expression is current again once it holds the engine; the
    // mode is tested again then, as an Evaluate in between changes it for
    // a moment.
    TScriptExpression* current = CurrentExpression;
    const int depth = EngineLock.LeaveAll();
    {
      // Evaluate's brief change of the mode, written directly, wakes nobody:
      // it puts the pause back before the worker could hold the engine.
      std::unique_lock<std::mutex> lock(PauseLock());
      PauseChanged().wait(lock, [this] {
        ++fPauseChecks;
        return fDebuggerMode != sdmPaused;
      });
    }
    EngineLock.EnterAgain(depth);
    CurrentExpression = current;
  }
}

}  // namespace ht
