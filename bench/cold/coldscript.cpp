// One program of the script benchmark in a fresh process (cold heap).
// Usage: ht_coldscript engine|lua INDEX. Prints the CPU seconds of the run,
// the program's result and the process's peak resident size in KiB. INDEX
// -1 runs an empty script after the start-up (seconds and result 0); the
// kind none with it starts neither (the process alone).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../scriptrun.h"

int main(int argc, char** argv) {
  using namespace htbench;
  if (argc != 3) return 2;
  const int i = std::atoi(argv[2]);
  if (i < -1 || i >= static_cast<int>(std::size(kScriptPrograms))) return 2;
  const std::string kind = argv[1];
  TScriptRun r;
  if (i < 0) {
    if (kind == "lua") RunEmptyLua();
    if (kind == "engine") RunEmptyEngine();
  } else {
    r = kind == "lua" ? RunLuaOnce(kScriptPrograms[i]) : RunEngineOnce(kScriptPrograms[i]);
  }
  if (!r.Error.empty()) {
    std::fprintf(stderr, "%s\n", r.Error.c_str());
    return 1;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("%.6f %lld %ld\n", r.Seconds, static_cast<long long>(r.Result), u.ru_maxrss);
  return 0;
}
