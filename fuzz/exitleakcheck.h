// Leaks are reported when the process ends, not after each input. The
// engine keeps caches warm across inputs (border records by style, node
// pools), so nearly every input allocates more than it frees; libFuzzer
// then runs that input a second time and scans the whole heap for leaks,
// for its first thousand inputs, which made these targets two to four
// times slower. The sanitizer's own check at exit still reports any leak
// with the stack that allocated it. A -detect_leaks=1 on the command line
// comes after this one and wins.
//
// Defines the target's initialiser: include it in the target's one file.
#pragma once

#include <vector>

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  static char flag[] = "-detect_leaks=0";
  static std::vector<char*> args;
  args.assign(*Argv, *Argv + *Argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), flag);
  args.push_back(nullptr);
  *Argc = static_cast<int>(args.size()) - 1;
  *Argv = args.data();
  return 0;
}
