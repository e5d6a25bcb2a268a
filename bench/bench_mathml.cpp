// Typesetting equations: one equation document holding 1,000 copies of the
// quadratic formula of the root gallery, built from MathML text, measured
// and painted on a surface that draws nothing. "s/equation" is the CPU time
// of the three steps per copy. bench/mathjax_quadratic.js (node, with
// mathjax-full installed) times the peer's MathML-to-SVG conversion of the
// same formula for the side-by-side figure.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/htmathml/htmathml.h"
#include "enginebench.h"
#include "nullcanvas.h"

namespace ht {
namespace {

constexpr int kCopies = 1000;

const char16_t kQuadratic[] =
    u"<mfrac><mrow><mo>-</mo><mi>b</mi><mo>\u00B1</mo><msqrt><msup><mrow><mi>b</mi></mrow><mrow><mn>2</mn>"
    u"</mrow></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow>"
    u"</mfrac>";

void BM_MathQuadraticFormulas(benchmark::State& State) {
  bench::StartEngine();
  String text = u"<math>";
  for (int i = 0; i < kCopies; ++i) text += kQuadratic;
  text += u"</math>";
  TOwned<TNullCanvas> canvas = MakeOwned<TNullCanvas>();
  for (auto _ : State) {
    TOwned<TMathDocument> d = TMathDocument::FromXML(text);
    d->Calc(TNullCanvas::StaticClass());
    d->Paint(canvas.get(), {0, 0, 800, 600});
    benchmark::DoNotOptimize(d->InnerWidth);
  }
  // Seconds of CPU time per equation, printed with its SI prefix ("8.2u").
  State.counters["s/equation"] = benchmark::Counter(
      static_cast<double>(kCopies), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MathQuadraticFormulas)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
