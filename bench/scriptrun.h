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

// Parsing is left out of the time, as Lua's load is.
inline TScriptRun RunEngineOnce(const TScriptProgram& P) {
  ScriptStartup();
  TScriptRun r;
  try {
    ht::THtScriptParser p(P.Engine);
    p.Parse();
    const double t0 = CpuSeconds();
    p.Run();
    r.Seconds = CpuSeconds() - t0;
    r.Result = p.GetVar(u"x").AsInt64();
  } catch (const ht::Exception& e) {
    r.Error = ht::StringToUTF8(e.Message());
  }
  return r;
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
