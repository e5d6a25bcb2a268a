// Appending serialiser-like output: TFastString beside std::u16string with
// reserve, on the same text.
#include <benchmark/benchmark.h>

#include <string>

#include "htutils/faststring.h"

namespace {

using ht::Char;

// One round of these pieces is 71 characters, before the round's number and line feed. The line
// end inside the last piece is written as is.
const char16_t* const kPieces[] = {u"<p class=\"note\">", u"Some text of a paragraph, ", u"with ",
                                   u"<b>", u"bold", u"</b>", u" words.", u"</p>\r\n"};

void BM_FastStringAppend(benchmark::State& State) {
  const int64_t rounds = State.range(0);
  for (auto _ : State) {
    ht::TFastString b(65535);
    for (int64_t i = 0; i < rounds; ++i) {
      for (const char16_t* p : kPieces) b.Add(p);
      b.Add(static_cast<int32_t>(i)).AddChar(u'\n');
    }
    // The text is moved into a std::u16string inside the timed loop, so both benchmarks end each
    // pass holding the same kind of string.
    std::u16string s;
    b.ToString(s);
    benchmark::DoNotOptimize(s.data());
    State.counters["chars"] = static_cast<double>(s.size());
  }
  State.SetItemsProcessed(State.iterations() * rounds);
}

void BM_U16StringReserveAppend(benchmark::State& State) {
  const int64_t rounds = State.range(0);
  for (auto _ : State) {
    std::u16string s;
    // This holds the 7,390 characters of 100 rounds. At 10,000 rounds the text is 758,890
    // characters, so the string must grow beyond the reserve.
    s.reserve(65535);
    for (int64_t i = 0; i < rounds; ++i) {
      for (const char16_t* p : kPieces) s.append(p);
      std::string n = std::to_string(i);
      // Decimal digits are ASCII, so widening each char gives the right UTF-16 unit.
      s.append(n.begin(), n.end());
      s.push_back(u'\n');
    }
    benchmark::DoNotOptimize(s.data());
    State.counters["chars"] = static_cast<double>(s.size());
  }
  State.SetItemsProcessed(State.iterations() * rounds);
}

BENCHMARK(BM_FastStringAppend)->Arg(100)->Arg(10000)->Arg(200000);
BENCHMARK(BM_U16StringReserveAppend)->Arg(100)->Arg(10000)->Arg(200000);

}  // namespace
