// What 2 MB pages save a large buffer written once: the page faults (and
// the time) of writing a fresh 8 MB mapping, advised to take 2 MB pages or
// not, and of a one-shot Markdown String conversion of a 6 MB document in a
// fresh process whose 2 MB pages are on or off. The figures are the
// kernel's: they change with its settings, the fragmentation of its free
// memory and the machine's load, so they are measured here rather than
// asserted in a test (the tests count the bytes the code asks to be backed
// by 2 MB pages). Counters: faults per run, and thp_fallbacks, the 2 MB
// requests the kernel served with small pages meanwhile (machine-wide: a
// run where it is above 0 shows a fragmented or busy machine, not the code).
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../tests/support/huge_pages.h"
#include "base/hugepages.h"
#include "base/ustring.h"
#include "htmarkdown/mdparser.h"
#include "htutils/faststring.h"

namespace {

using namespace ht;

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Writes a byte to each 4 KB page of a fresh 8 MB mapping, 2 MB-aligned,
// advised to take 2 MB pages (range 1) or not (range 0).
void BM_WriteFreshMapping(benchmark::State& State) {
  const bool advised = State.range(0) != 0;
  constexpr size_t kBytes = 4 * kHugePageBytes;
  double faults = 0, fallbacks = 0;
  for (auto _ : State) {
    void* raw = mmap(nullptr, kBytes + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
      State.SkipWithError("mmap failed");
      return;
    }
    auto* p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
    if (advised) AdviseHugePages(p, kBytes);
    const long fb = htest::HugePageFallbacks(), f0 = MinorFaults();
    for (size_t i = 0; i < kBytes; i += 4096) reinterpret_cast<volatile char*>(p)[i] = 1;
    faults += static_cast<double>(MinorFaults() - f0);
    fallbacks += static_cast<double>(htest::HugePageFallbacks() - fb);
    munmap(raw, kBytes + kHugePageBytes);
  }
  State.counters["faults"] = faults / static_cast<double>(State.iterations());
  State.counters["thp_fallbacks"] = fallbacks;
}
BENCHMARK(BM_WriteFreshMapping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A README-like block of Markdown.
std::string ReadmeBlock(size_t I) {
  const std::string n = std::to_string(I);
  return "## Part " + n + "\n\nThe *engine* reads **each** line of `input" + n + "` and writes [markup](https://example.org/" +
         n + ") for it.\n\n- first item with ~~old~~ text\n- second item\n\n```cpp\nint main() { return a < b; }\n```\n\n"
         "| Option | Value |\n|:---|---:|\n| `opt` | " + n + " |\n\n> a quoted line\n\n";
}

// The String conversion of a 6 MB document (decoded, converted, the HTML
// taken whole) in a child process, its faults counted there; with range 0
// the child has 2 MB pages turned off, as on a system where they are off.
void BM_ColdMarkdownFaults(benchmark::State& State) {
  const bool large = State.range(0) != 0;
  std::string source;
  for (size_t i = 0; source.size() < (6u << 20); ++i) source += ReadmeBlock(i);
  double faults = 0, fallbacks = 0;
  for (auto _ : State) {
    int fds[2];
    if (pipe(fds) != 0) {
      State.SkipWithError("pipe failed");
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (!large && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) _exit(1);
      // 2 MB blocks the parent kept for reuse are shared since the fork and
      // copied 4 KB at a time when written: taken out of the way.
      for (int i = 0; i < 4; ++i) AllocateHugePages(kHugePageBytes);
      const long fb = htest::HugePageFallbacks(), f0 = MinorFaults();
      {
        TMDParser p(UTF8ToString(source));
        p.Render();
        const String html = p.OutStream->AsString();
        benchmark::DoNotOptimize(html.data());
      }
      const long r[2] = {MinorFaults() - f0, htest::HugePageFallbacks() - fb};
      _exit(write(fds[1], r, sizeof r) == sizeof r ? 0 : 1);
    }
    close(fds[1]);
    long r[2] = {-1, 0};
    const bool read_ = read(fds[0], r, sizeof r) == sizeof r;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    if (!read_) {
      State.SkipWithError("the child failed");
      return;
    }
    faults += static_cast<double>(r[0]);
    fallbacks += static_cast<double>(r[1]);
  }
  State.counters["faults"] = faults / static_cast<double>(State.iterations());
  State.counters["thp_fallbacks"] = fallbacks;
}
BENCHMARK(BM_ColdMarkdownFaults)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
