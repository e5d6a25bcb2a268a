// Tokenizing a large generated style sheet: selectors, declarations with
// lengths, colours, urls, strings, functions and comments, as real sheets mix
// them. Reported as bytes of UTF-16 source per second.
#include <benchmark/benchmark.h>

#include <random>

#include "htmlcss/csstokenizer.h"

namespace ht {
namespace {

String MakeStyleSheet(int Rules) {
  static const char16_t* const Selectors[] = {
      u"div.content > p:first-child", u"#main .nav li a:hover", u"table td, table th",
      u"body", u"ul.menu > li + li", u"input[type=\"text\"]", u".btn-primary::after"};
  static const char16_t* const Declarations[] = {
      u"margin: 0 auto 10px 1.5em", u"padding: 4px 8px", u"color: rgb(51, 102, 153)",
      u"background: #fafafa url('images/bg-tile.png') no-repeat left top",
      u"font: italic bold 13px/1.4 \"Segoe UI\", Arial, sans-serif", u"width: calc(100% - 2 * 12px)",
      u"border: 1px solid rgba(0,0,0,0.25)", u"transition: opacity 0.3s ease-in-out",
      u"transform: rotate(45deg) translate(-50%, -50%)", u"line-height: 1.25",
      u"-webkit-box-shadow: 0 2px 4px #00000033", u"content: \"\\201C\"", u"z-index: 1000"};
  // The fixed seed gives the same sheet for a given rule count, so runs stay comparable.
  std::mt19937 rng(1);
  String s;
  for (int i = 0; i < Rules; ++i) {
    // Rules 0, 10, 20 and so on get a comment, which makes 50 comments in a sheet of 500 rules.
    if (i % 10 == 0) s += u"/* section " + IntToStr(i) + u" */\n";
    s += Selectors[rng() % std::size(Selectors)];
    s += u" {\n";
    // Two to seven declarations, and the same one may repeat within a rule.
    int n = 2 + static_cast<int>(rng() % 6);
    for (int j = 0; j < n; ++j) {
      s += u"  ";
      s += Declarations[rng() % std::size(Declarations)];
      s += u";\n";
    }
    s += u"}\n";
  }
  return s;
}

void BM_CSSTokenizer_StyleSheet(benchmark::State& state) {
  // Built before the timed loop, so only tokenizing is measured.
  const String sheet = MakeStyleSheet(static_cast<int>(state.range(0)));
  int64_t tokens = 0;
  for (auto _ : state) {
    // A new tokenizer for each pass starts again at the head of the sheet; its construction is
    // part of the measured time.
    TCSSTokenizer tz(sheet, true);
    while (tz.NextToken()) ++tokens;
    benchmark::DoNotOptimize(tz.Token);
  }
  // size() counts UTF-16 units, so it is multiplied by the unit size to get bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sheet.size() * sizeof(Char)));
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.counters["source_KiB"] = static_cast<double>(sheet.size() * sizeof(Char)) / 1024;
}
// Twenty times the rules: a steady byte rate across both sizes means the time grows linearly.
BENCHMARK(BM_CSSTokenizer_StyleSheet)->Arg(500)->Arg(10000);

}  // namespace
}  // namespace ht
