// Running one program of the script benchmark once, in the engine or in Lua,
// on the process's CPU clock; shared by the benchmark and its cold runner.
#pragma once

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "htscriptparse/htscriptparse.h"
#include "htutils/startup.h"
#include "scriptprograms.h"

namespace htbench {

// The calling thread's CPU time: the programs run on it, and other threads
// of the benchmark process (set-up of other benchmarks) must not count.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What one run gives: its CPU seconds and the program's x; Error is set when
// the program failed.
struct TScriptRun {
  double Seconds = 0;
  int64_t Result = 0;
  std::string Error;
};

inline void ScriptStartup() {
  static const bool done = [] {
    ht::HtUtilsStartup();
    ht::HtScriptParseStartup();
    ht::GetScriptGlobal();
    return true;
  }();
  (void)done;
}

// A host that shows the script's console output, which reaches it only
// through a debugger: it collects the lines and lets the script go on at
// every pause.
class TConsoleDebugger : public ht::THtScriptDebugger {
 public:
  std::vector<ht::String> Lines;
  int Pauses = 0;
  void OnConsoleLog(ht::THtScriptParser*, ht::THtConsoleMessageType, const ht::String& S) override {
    Lines.push_back(S);
  }
  void ProcessMessages(ht::THtScriptParser* P) override {
    ++Pauses;
    P->Continue();
  }
  // The front end's own commands: none here.
  bool Paused() override { return false; }
  ht::TBytes GetLinesAttributes(const ht::String&) override { return {}; }
  void ToggleBreakpoint(const ht::String&, int) override {}
  ht::THtXMLNode* GetBreakpoints() override { return nullptr; }
  void SetBreakpoint(const ht::String&, int, int, const ht::String&, const ht::String&) override {}
  ht::String GetDebugVariable(const ht::String&) override { return ht::String(); }
  ht::String GetDebugObject(int64_t, int) override { return ht::String(); }
  void ContinueExecution() override {}
  void RuntoCursor(const ht::String&, int) override {}
  void RunUntilReturn() override {}
  void StepOver() override {}
  void TraceInto() override {}
  ht::String Evaluate(const ht::String&) override { return ht::String(); }
  void GetStack(ht::TStrings*) override {}
};

// Parsing is left out of the time, as Lua's load is. Debugged: with a
// TConsoleDebugger attached, whose lines must be the program's x alone
// (it writes it with console.log after the timed run).
inline TScriptRun RunEngineOnce(const TScriptProgram& P, bool Debugged = false) {
  ScriptStartup();
  TScriptRun r;
  TConsoleDebugger debugger;  // outlives the engine
  try {
    ht::THtScriptParser p(P.Engine);
    if (Debugged) p.SetInstanceDebugger(&debugger);
    p.Parse();
    const double t0 = CpuSeconds();
    p.Run();
    r.Seconds = CpuSeconds() - t0;
    r.Result = p.GetVar(u"x").AsInt64();
    if (Debugged) {
      p.Evaluate(u"console.log(x)");
      if (debugger.Pauses || debugger.Lines != std::vector<ht::String>{ht::IntToStr(r.Result)})
        r.Error = "the debugger saw pauses or lines the program did not write";
    }
  } catch (const ht::Exception& e) {
    r.Error = ht::StringToUTF8(e.Message());
  }
  return r;
}

// Start-up alone: the library engine made and an empty script parsed and
// run.
inline void RunEmptyEngine() {
  ScriptStartup();
  ht::THtScriptParser p(u"");
  p.Parse();
  p.Run();
}

inline void RunEmptyLua() {
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  luaL_openlibs(L.get());
  if (luaL_loadstring(L.get(), "") == LUA_OK) lua_pcall(L.get(), 0, 0, 0);
}

inline TScriptRun RunLuaOnce(const TScriptProgram& P) {
  TScriptRun r;
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  luaL_openlibs(L.get());
  if (luaL_loadstring(L.get(), P.Lua) != LUA_OK) {
    r.Error = lua_tostring(L.get(), -1);
    return r;
  }
  const double t0 = CpuSeconds();
  if (lua_pcall(L.get(), 0, 0, 0) != LUA_OK) {
    r.Error = lua_tostring(L.get(), -1);
    return r;
  }
  r.Seconds = CpuSeconds() - t0;
  lua_getglobal(L.get(), "x");
  r.Result = static_cast<int64_t>(lua_tointeger(L.get(), -1));
  return r;
}

}  // namespace htbench
