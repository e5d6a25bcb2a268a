// Leaks are reported when the process ends, not after each input. The
// engine keeps caches warm across inputs (border records by style, node
// pools), so nearly every input allocates more than it frees; libFuzzer
// then runs that input a second time and scans the whole heap for leaks,
// for its first thousand inputs, which made these targets two to four
// times slower. The sanitizer's own check at exit still reports any leak
// with the stack that allocated it. A -detect_leaks=1 on the command line
// comes after this one and wins.
//
// A target that defines HT_FUZZ_PLAIN_SCHEDULE before it includes this
// header also runs with libFuzzer's plain schedule (-entropic=0): the
// entropic one keeps, per input, a frequency for each of its rare
// features, and for a target whose run reaches tens of thousands of
// features (an editor session, with or without its toolbar and
// galleries) that bookkeeping took as long as the runs themselves or
// twice as long, and the plain schedule reached more coverage in the same
// time. Where it reached less in the same time (the table, caret and
// equation targets), a target keeps the entropic one.
//
// Defines the target's initialiser: include it in the target's one file.
#pragma once

#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
#ifdef HT_FUZZ_PLAIN_SCHEDULE
  static char* flags[] = {const_cast<char*>("-detect_leaks=0"), const_cast<char*>("-entropic=0")};
#else
  static char* flags[] = {const_cast<char*>("-detect_leaks=0")};
#endif
  static std::vector<char*> args;
  args.assign(*Argv, *Argv + *Argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), std::begin(flags), std::end(flags));
  args.push_back(nullptr);
  *Argc = static_cast<int>(args.size()) - 1;
  *Argv = args.data();
  return 0;
}
