// The six programs of the script benchmark, written for this project in the
// engine's language, in Lua 5.4 and in Python 3. Each leaves one integer:
// the engine and Lua in the global x, Python as main()'s result; the three
// must agree with Expected.
#pragma once

#include <cstdint>

namespace htbench {

// Holds the benchmark's workloads as source text: recursion, nested loops, string building,
// sorting, a prime sieve and plain function calls. Each row carries one workload in three
// languages with the integer it must produce. The run functions in scriptrun.h take a row, load
// its engine or Lua text outside the clock, run it, and read the global x back as the result. Size
// and answer belong together: a loop bound changed in one language has to change in the other two
// and, where it affects the result, in Expected.
struct TScriptProgram {
  const char* Name;
  // UTF-16 text, handed to the engine's parser as it is. The program must assign x, which is read
  // by name after the run.
  const char16_t* Engine;
  // x must stay without local here, because lua_getglobal finds only globals. The other variables
  // are local, which Lua reaches faster than globals.
  const char* Lua;
  const char* Python;  // defines main()
  // Some values follow directly from the loops: 1000 * 10000 * 3 = 30000000 for Loop10M and 200000
  // * 2 = 400000 for Append200k.
  int64_t Expected;
};

// Quicksort200k packs three checks into its result: 132770033 is 1 for sorted, then 32770 as the
// middle element, then 033 as a[100] mod 1000. The parts cannot overlap, since elements stay below
// 65537 and 65536 * 1000 is less than 100000000. The fixed seed gives every language the same
// array. In Sieve2M the engine's test i <= n div i forms i * i only when it is within n: 1414
// passes, with the square 1999396, and 1415 fails. The for loops of Lua and Python simply run no
// steps there.
inline constexpr TScriptProgram kScriptPrograms[] = {
    {"Fib27",
     u"function fib(n: integer): integer;\n"
     u"begin if n < 2 then result := n else result := fib(n - 1) + fib(n - 2) end;\n"
     u"x := fib(27);",
     "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\n"
     "x = fib(27)",
     "def fib(n):\n  return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
     "def main():\n  return fib(27)\n",
     196418},
    {"Loop10M",
     u"s := 0; for i := 1 to 1000 do for j := 1 to 10000 do s := s + 3; x := s;",
     "local s = 0 for i = 1, 1000 do for j = 1, 10000 do s = s + 3 end end x = s",
     "def main():\n  s = 0\n  for i in range(1000):\n    for j in range(10000):\n      s += 3\n  return s\n",
     30000000},
    // Lua's fast way to build a string is table.concat; Python's += is
    // appended in place by CPython.
    {"Append200k",
     u"s := ''; for i := 1 to 200000 do s := s + 'ab'; x := Length(s);",
     "local t = {} for i = 1, 200000 do t[i] = 'ab' end local s = table.concat(t) x = #s",
     "def main():\n  s = ''\n  for i in range(200000):\n    s += 'ab'\n  return len(s)\n",
     400000},
    {"Quicksort200k",
     u"var a: array of integer;\n"
     u"procedure qsort(lo, hi: integer);\n"
     u"var i, j, p, t: integer;\n"
     u"begin\n"
     u"  i := lo; j := hi; p := a[(lo + hi) div 2];\n"
     u"  while i <= j do begin\n"
     u"    while a[i] < p do i := i + 1;\n"
     u"    while a[j] > p do j := j - 1;\n"
     u"    if i <= j then begin t := a[i]; a[i] := a[j]; a[j] := t; i := i + 1; j := j - 1 end\n"
     u"  end;\n"
     u"  if lo < j then qsort(lo, j);\n"
     u"  if i < hi then qsort(i, hi)\n"
     u"end;\n"
     u"begin\n"
     u"  n := 200000; SetLength(a, n); seed := 1;\n"
     u"  for k := 0 to n - 1 do begin seed := (seed * 75 + 74) mod 65537; a[k] := seed end;\n"
     u"  qsort(0, n - 1);\n"
     u"  ok := 1; for k := 1 to n - 1 do if a[k - 1] > a[k] then ok := 0;\n"
     u"  x := ok * 100000000 + a[n div 2] * 1000 + a[100] mod 1000\n"
     u"end",
     "local a = {}\n"
     "local function qsort(lo, hi)\n"
     "  local i, j = lo, hi\n"
     "  local p = a[(lo + hi) // 2]\n"
     "  while i <= j do\n"
     "    while a[i] < p do i = i + 1 end\n"
     "    while a[j] > p do j = j - 1 end\n"
     "    if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end\n"
     "  end\n"
     "  if lo < j then qsort(lo, j) end\n"
     "  if i < hi then qsort(i, hi) end\n"
     "end\n"
     "local n, seed = 200000, 1\n"
     "for k = 0, n - 1 do seed = (seed * 75 + 74) % 65537; a[k] = seed end\n"
     "qsort(0, n - 1)\n"
     "local ok = 1 for k = 1, n - 1 do if a[k - 1] > a[k] then ok = 0 end end\n"
     "x = ok * 100000000 + a[n // 2] * 1000 + a[100] % 1000",
     "def qsort(a, lo, hi):\n"
     "  i, j = lo, hi\n"
     "  p = a[(lo + hi) // 2]\n"
     "  while i <= j:\n"
     "    while a[i] < p: i += 1\n"
     "    while a[j] > p: j -= 1\n"
     "    if i <= j:\n"
     "      a[i], a[j] = a[j], a[i]\n"
     "      i += 1\n"
     "      j -= 1\n"
     "  if lo < j: qsort(a, lo, j)\n"
     "  if i < hi: qsort(a, i, hi)\n"
     "def main():\n"
     "  n, seed = 200000, 1\n"
     "  a = [0] * n\n"
     "  for k in range(n):\n"
     "    seed = (seed * 75 + 74) % 65537\n"
     "    a[k] = seed\n"
     "  qsort(a, 0, n - 1)\n"
     "  ok = 1 if all(a[k - 1] <= a[k] for k in range(1, n)) else 0\n"
     "  return ok * 100000000 + a[n // 2] * 1000 + a[100] % 1000\n",
     132770033},
    {"Sieve2M",
     u"var f: array of boolean;\n"
     u"begin\n"
     u"  n := 2000000; SetLength(f, n + 1); count := 0;\n"
     u"  for i := 0 to n do f[i] := false;\n"
     u"  for i := 2 to n do\n"
     u"    if not f[i] then begin\n"
     u"      count := count + 1;\n"
     u"      if i <= n div i then begin j := i * i; while j <= n do begin f[j] := true; j := j + i end end\n"
     u"    end;\n"
     u"  x := count\n"
     u"end",
     "local n, count, f = 2000000, 0, {}\n"
     "for i = 0, n do f[i] = false end\n"
     "for i = 2, n do\n"
     "  if not f[i] then\n"
     "    count = count + 1\n"
     "    for j = i * i, n, i do f[j] = true end\n"
     "  end\n"
     "end\n"
     "x = count",
     "def main():\n"
     "  n, count = 2000000, 0\n"
     "  f = [False] * (n + 1)\n"
     "  for i in range(2, n + 1):\n"
     "    if not f[i]:\n"
     "      count += 1\n"
     "      for j in range(i * i, n + 1, i):\n"
     "        f[j] = True\n"
     "  return count\n",
     148933},
    {"Calls5M",
     u"function addone(a: integer): integer; begin result := a + 1 end;\n"
     u"s := 0; for i := 1 to 5000000 do s := addone(s); x := s;",
     "local function addone(a) return a + 1 end\n"
     "local s = 0 for i = 1, 5000000 do s = addone(s) end x = s",
     "def addone(a):\n  return a + 1\n"
     "def main():\n  s = 0\n  for i in range(5000000):\n    s = addone(s)\n  return s\n",
     5000000},
};

}  // namespace htbench
