// The script engine against Lua 5.4 and Python 3.
//
// The six programs of scriptprograms.h (BM_Script_Program/<name>): each
// iteration runs the engine twice on the process's CPU clock, alone and
// with a debugger attached that collects console output and continues at
// every pause (what a host that shows console.log output attaches); after
// them Lua (in this process) and Python (a child process, timing main()
// with its own process clock, so its start-up is left out) run the same
// program three times each. The counters give the medians (ms: engine_ms,
// debugged_ms), the ratio columns per_lua, debugged_per_lua and per_python
// (engine median / peer median), and one run of the engine and of Lua in a
// fresh process (cold heap: cold_ms, lua_cold_ms, and their peak resident
// sizes in MB). A result that differs from the expected one fails the
// benchmark.
//
// BM_Script_StartupPeak: the peak resident size of a fresh process that
// starts the engine and runs an empty script, beside one that opens Lua's
// libraries and runs an empty chunk (MB, and their ratio), and one that
// starts neither (process_MB: the libraries the process loads).
//
// Beside them, a host-made array of 1,000,000 integers summed by for ... in
// and doubled in place by an index loop, and 200,000 method calls on a
// native object (a registered class here, a C function through a metatable
// in Lua, list.append in Python).
#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "htscriptparse/htscriptparse.h"
#include "htutils/startup.h"
#include "scriptrun.h"

namespace ht {

// The native class of the method-call workload.
class TBenchCounter : public TObject {
  HT_SIMPLE_CLASS(TBenchCounter)
 public:
  int64_t Total = 0;
  void Add(int V) { Total += V; }
};
HT_IMPLEMENT_SIMPLE_CLASS(TBenchCounter, TObject)

namespace {

constexpr int kArraySize = 1000000;

void Startup() {
  static const bool done = [] {
    HtUtilsStartup();
    HtScriptParseStartup();
    GetScriptGlobal();
    RegisterRtti<TBenchCounter>()
        .Constructor(u"Create", [] { return NewObject<TBenchCounter>(); })
        .Method(u"Add", &TBenchCounter::Add, {u"V"});
    return true;
  }();
  (void)done;
}

// --- this engine ---

const char16_t kArray[] =
    u"s := 0; for v in a do s := s + v;\n"
    u"for i := 0 to n - 1 do a[i] := a[i] * 2;";
const char16_t kCalls[] = u"c := TBenchCounter.Create; for i := 1 to 200000 do c.Add(i); c.Free;";

void RunEngine(benchmark::State& state, const char16_t* Text, bool WithArray) {
  Startup();
  THtScriptParser p(Text);
  p.RegisterClass(String(), nullptr, TBenchCounter::StaticClass());
  p.Parse();
  Variant a;
  if (WithArray) {
    a = Variant::CreateArray(0, kArraySize - 1, varVariant);
    for (int i = 0; i < kArraySize; ++i) a.PutArrayItem(i, Variant(i));
  }
  for (auto _ : state) {
    if (WithArray) {
      state.PauseTiming();
      p.SetVar(u"a", a);
      p.SetVar(u"n", Variant(kArraySize));
      state.ResumeTiming();
    }
    p.Run();
  }
}

void BM_Script_Array1M(benchmark::State& state) { RunEngine(state, kArray, true); }
void BM_Script_Calls200k(benchmark::State& state) { RunEngine(state, kCalls, false); }

// --- Lua ---

const char kLuaArray[] =
    "local s = 0 for _, v in ipairs(a) do s = s + v end\n"
    "for i = 1, #a do a[i] = a[i] * 2 end";
const char kLuaCalls[] = "local c = counter() for i = 1, 200000 do c:add(i) end";

// The Lua counter: a userdata whose metatable's add is a C function.
int LuaCounterAdd(lua_State* L) {
  auto* total = static_cast<lua_Integer*>(luaL_checkudata(L, 1, "Counter"));
  *total += luaL_checkinteger(L, 2);
  return 0;
}
int LuaCounterNew(lua_State* L) {
  auto* total = static_cast<lua_Integer*>(lua_newuserdatauv(L, sizeof(lua_Integer), 0));
  *total = 0;
  luaL_setmetatable(L, "Counter");
  return 1;
}
void RegisterLuaCounter(lua_State* L) {
  luaL_newmetatable(L, "Counter");
  lua_newtable(L);
  lua_pushcfunction(L, LuaCounterAdd);
  lua_setfield(L, -2, "add");
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  lua_register(L, "counter", LuaCounterNew);
}

void RunLua(benchmark::State& state, const char* Code, bool WithArray) {
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  luaL_openlibs(L.get());
  RegisterLuaCounter(L.get());
  if (luaL_loadstring(L.get(), Code) != LUA_OK) {
    state.SkipWithError(lua_tostring(L.get(), -1));
    return;
  }
  const int chunk = luaL_ref(L.get(), LUA_REGISTRYINDEX);
  for (auto _ : state) {
    if (WithArray) {
      state.PauseTiming();
      lua_createtable(L.get(), kArraySize, 0);
      for (int i = 0; i < kArraySize; ++i) {
        lua_pushinteger(L.get(), i);
        lua_rawseti(L.get(), -2, i + 1);
      }
      lua_setglobal(L.get(), "a");
      state.ResumeTiming();
    }
    lua_rawgeti(L.get(), LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(L.get(), 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L.get(), -1));
      return;
    }
  }
}

void BM_Lua_Array1M(benchmark::State& state) { RunLua(state, kLuaArray, true); }
void BM_Lua_Calls200k(benchmark::State& state) { RunLua(state, kLuaCalls, false); }

// --- Python ---

// Runs Body once in a python3 child process; the seconds it took by its own
// clock, or a negative number when python3 failed.
double PythonSeconds(const std::string& Setup, const std::string& Body) {
  const std::string program = "import time\n" + Setup + "\nt = time.perf_counter()\n" + Body +
                              "\nprint(time.perf_counter() - t)\n";
  // popen cannot write and read at once: the program goes to a file.
  char name[] = "/tmp/ht_bench_pyXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return -1;
  FILE* out = fdopen(fd, "w");
  fputs(program.c_str(), out);
  fclose(out);
  const std::string cmd = std::string("python3 ") + name;
  FILE* in = popen(cmd.c_str(), "r");
  double secs = -1;
  if (in) {
    if (fscanf(in, "%lf", &secs) != 1) secs = -1;
    pclose(in);
  }
  remove(name);
  return secs;
}

void RunPython(benchmark::State& state, const std::string& Setup, const std::string& Body) {
  for (auto _ : state) {
    const double secs = PythonSeconds(Setup, Body);
    if (secs < 0) {
      state.SkipWithError("python3 failed");
      return;
    }
    state.SetIterationTime(secs);
  }
}

void BM_Python_Array1M(benchmark::State& state) {
  RunPython(state, "a = list(range(1000000))",
            "s = 0\nfor v in a: s += v\nfor i in range(len(a)): a[i] = a[i] * 2");
}

void BM_Python_Calls200k(benchmark::State& state) {
  RunPython(state, "c = []", "for i in range(200000): c.append(i)");
}

// --- the six programs, with their ratio columns ---

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

// Runs Program's main() in a python3 child process; its CPU seconds and
// result, or an error.
htbench::TScriptRun PythonRun(const htbench::TScriptProgram& Program) {
  htbench::TScriptRun r;
  const std::string body = std::string("import sys, time\nsys.setrecursionlimit(100000)\n") + Program.Python +
                           "t = time.process_time()\nx = main()\nprint(time.process_time() - t, x)\n";
  char name[] = "/tmp/ht_bench_pyXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    r.Error = "mkstemp failed";
    return r;
  }
  FILE* out = fdopen(fd, "w");
  fputs(body.c_str(), out);
  fclose(out);
  FILE* in = popen((std::string("python3 ") + name).c_str(), "r");
  long long x = 0;
  if (!in || fscanf(in, "%lf %lld", &r.Seconds, &x) != 2) r.Error = "python3 failed";
  if (in) pclose(in);
  remove(name);
  r.Result = x;
  return r;
}

// One run of Program in a fresh ht_coldscript process; Kb gets its peak
// resident size.
htbench::TScriptRun ColdRun(const char* Kind, int Index, long& Kb) {
  htbench::TScriptRun r;
  FILE* p = popen(("'" HT_COLDSCRIPT "' " + std::string(Kind) + " " + std::to_string(Index) + " 2>&1").c_str(), "r");
  long long x = 0;
  char line[512] = {};
  if (!p || !fgets(line, sizeof line, p) || sscanf(line, "%lf %lld %ld", &r.Seconds, &x, &Kb) != 3)
    r.Error = std::string("ht_coldscript failed: ") + line;
  if (p) pclose(p);
  r.Result = x;
  return r;
}

void BM_Script_Program(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const htbench::TScriptProgram& prog = htbench::kScriptPrograms[index];
  state.SetLabel(prog.Name);
  auto check = [&](const htbench::TScriptRun& R, const char* Who) {
    if (R.Error.empty() && R.Result == prog.Expected) return true;
    const std::string what = R.Error.empty() ? "result " + std::to_string(R.Result) : R.Error;
    state.SkipWithError((std::string(Who) + ": " + what).c_str());
    return false;
  };
  std::vector<double> engine, debugged;
  for (auto _ : state) {
    const htbench::TScriptRun r = htbench::RunEngineOnce(prog);
    const htbench::TScriptRun d = htbench::RunEngineOnce(prog, true);
    if (!check(r, "engine") || !check(d, "engine (debugged)")) return;
    state.SetIterationTime(r.Seconds);
    engine.push_back(r.Seconds);
    debugged.push_back(d.Seconds);
  }
  std::vector<double> lua, python;
  for (int i = 0; i < 3; ++i) {
    const htbench::TScriptRun l = htbench::RunLuaOnce(prog);
    const htbench::TScriptRun p = PythonRun(prog);
    if (!check(l, "lua") || !check(p, "python")) return;
    lua.push_back(l.Seconds);
    python.push_back(p.Seconds);
  }
  long engineKb = 0, luaKb = 0;
  const htbench::TScriptRun cold = ColdRun("engine", index, engineKb);
  const htbench::TScriptRun luaCold = ColdRun("lua", index, luaKb);
  if (!check(cold, "engine (cold)") || !check(luaCold, "lua (cold)")) return;
  const double e = Median(engine), d = Median(debugged), l = Median(lua), p = Median(python);
  state.counters["engine_ms"] = e * 1000;
  state.counters["debugged_ms"] = d * 1000;
  state.counters["debugged_per_lua"] = d / l;
  state.counters["lua_ms"] = l * 1000;
  state.counters["python_ms"] = p * 1000;
  state.counters["per_lua"] = e / l;
  state.counters["per_python"] = e / p;
  state.counters["cold_ms"] = cold.Seconds * 1000;
  state.counters["lua_cold_ms"] = luaCold.Seconds * 1000;
  state.counters["cold_MB"] = static_cast<double>(engineKb) / 1024;
  state.counters["lua_cold_MB"] = static_cast<double>(luaKb) / 1024;
}

void BM_Script_StartupPeak(benchmark::State& state) {
  std::vector<double> engine, lua, none;
  for (auto _ : state) {
    long engineKb = 0, luaKb = 0, noneKb = 0;
    const htbench::TScriptRun e = ColdRun("engine", -1, engineKb);
    const htbench::TScriptRun l = ColdRun("lua", -1, luaKb);
    const htbench::TScriptRun n = ColdRun("none", -1, noneKb);
    if (!e.Error.empty() || !l.Error.empty() || !n.Error.empty()) {
      state.SkipWithError((e.Error + l.Error + n.Error).c_str());
      return;
    }
    engine.push_back(static_cast<double>(engineKb) / 1024);
    lua.push_back(static_cast<double>(luaKb) / 1024);
    none.push_back(static_cast<double>(noneKb) / 1024);
  }
  const double e = Median(engine), l = Median(lua), n = Median(none);
  state.counters["engine_MB"] = e;
  state.counters["lua_MB"] = l;
  state.counters["per_lua"] = e / l;
  // The process alone (its libraries), which both include.
  state.counters["process_MB"] = n;
}

BENCHMARK(BM_Script_StartupPeak)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Program)
    ->DenseRange(0, static_cast<int>(std::size(htbench::kScriptPrograms)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Array1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Array1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Array1M)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Calls200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Calls200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Calls200k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
