// The script engine against Lua 5.4 and Python 3 running the same
// algorithms: recursive fib(27); a host-made array of 1,000,000 integers
// summed by for ... in and doubled in place by an index loop; 200,000
// string appends; 200,000 method calls on a native object (a registered
// class here, a C function through a metatable in Lua, list.append in
// Python). Lua runs in this process through lua_pcall; Python runs
// in a child process and times itself with time.perf_counter, so its
// start-up is left out.
#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "htscriptparse/htscriptparse.h"
#include "htutils/startup.h"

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

const char16_t kFib[] =
    u"function fib(n: integer): integer;\n"
    u"begin if n < 2 then result := n else result := fib(n - 1) + fib(n - 2) end;\n"
    u"x := fib(27);";
const char16_t kArray[] =
    u"s := 0; for v in a do s := s + v;\n"
    u"for i := 0 to n - 1 do a[i] := a[i] * 2;";
const char16_t kStrings[] = u"s := ''; for i := 1 to 200000 do s := s + 'x';";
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

void BM_Script_Fib27(benchmark::State& state) { RunEngine(state, kFib, false); }
void BM_Script_Array1M(benchmark::State& state) { RunEngine(state, kArray, true); }
void BM_Script_Append200k(benchmark::State& state) { RunEngine(state, kStrings, false); }
void BM_Script_Calls200k(benchmark::State& state) { RunEngine(state, kCalls, false); }

// --- Lua ---

const char kLuaFib[] =
    "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\n"
    "x = fib(27)";
const char kLuaArray[] =
    "local s = 0 for _, v in ipairs(a) do s = s + v end\n"
    "for i = 1, #a do a[i] = a[i] * 2 end";
const char kLuaStrings[] = "local s = '' for i = 1, 200000 do s = s .. 'x' end";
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

void BM_Lua_Fib27(benchmark::State& state) { RunLua(state, kLuaFib, false); }
void BM_Lua_Array1M(benchmark::State& state) { RunLua(state, kLuaArray, true); }
void BM_Lua_Append200k(benchmark::State& state) { RunLua(state, kLuaStrings, false); }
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

void BM_Python_Fib27(benchmark::State& state) {
  RunPython(state, "def fib(n):\n  return n if n < 2 else fib(n - 1) + fib(n - 2)", "x = fib(27)");
}
void BM_Python_Array1M(benchmark::State& state) {
  RunPython(state, "a = list(range(1000000))",
            "s = 0\nfor v in a: s += v\nfor i in range(len(a)): a[i] = a[i] * 2");
}
void BM_Python_Append200k(benchmark::State& state) {
  RunPython(state, "", "s = ''\nfor i in range(200000): s += 'x'");
}

void BM_Python_Calls200k(benchmark::State& state) {
  RunPython(state, "c = []", "for i in range(200000): c.append(i)");
}

BENCHMARK(BM_Script_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Fib27)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Array1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Array1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Array1M)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Append200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Append200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Append200k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Calls200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Calls200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Calls200k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
