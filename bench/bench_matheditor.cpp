// One keystroke in the equation editor: the undo step (what the key
// changed), the typed character, the relayout and the caret update, in the
// binomial series of the whole-equation gallery, in a 20 x 20 matrix and in
// a row of 200 tokens.
// Each iteration types a character and deletes it again (two keystrokes,
// so the equation keeps its size). Counters: "us/keystroke", "us/rebuild"
// (the same equation read from its XML and laid out anew, as a paste or an
// undo does) and "keystroke/rebuild", their ratio. No packaged peer edits
// MathML headless, so there is no side-by-side figure.
#include <benchmark/benchmark.h>

#include <chrono>

#include "editor/htmatheditor/htmatheditor.h"
#include "editor/htmathml/htmathml.h"
#include "enginebench.h"
#include "nullcanvas.h"

namespace ht {
namespace {

String Matrix20() {
  String s = u"<math><mfenced><mtable>";
  for (int r = 0; r < 20; ++r) {
    s += u"<mtr>";
    for (int c = 0; c < 20; ++c) s += u"<mtd><mn>" + IntToStr(r * 20 + c) + u"</mn></mtd>";
    s += u"</mtr>";
  }
  return s + u"</mtable></mfenced></math>";
}

double MicrosecondsOf(const std::chrono::steady_clock::duration& D) {
  return std::chrono::duration<double, std::micro>(D).count();
}

void KeystrokeBench(benchmark::State& State, const String& Math) {
  bench::StartEngine();
  HtMathEditorStartup();
  const THtCanvasClass* saved = DefaultCanvasClass;
  DefaultCanvasClass = TNullCanvas::StaticClass();
  TOwned<THtMathEditor> e = MakeOwned<THtMathEditor>();
  e->LoadMathML(Math);
  // The caret in the middle of the equation.
  e->CaretLineEnd();
  const int end = e->Doc->AbsoluteCaretPosition();
  e->Doc->SetAbsoluteCaretPosition(end / 2);
  e->UpdateCaret();
  using clock = std::chrono::steady_clock;
  clock::duration typing{};
  int64_t keys = 0;
  for (auto _ : State) {
    const auto t0 = clock::now();
    uint16_t key = 0;
    char16_t ch = u'a';
    e->KeyDown(key, ch, {});
    key = 8;
    ch = 0;
    e->KeyDown(key, ch, {});
    typing += clock::now() - t0;
    keys += 2;
    if (e->StateStack.size() > 2000) {
      State.PauseTiming();
      e->StateStack.clear();
      State.ResumeTiming();
    }
  }
  // The rebuild beside it, timed the same way.
  const String xml = e->Doc->Code();
  const int rebuilds = 20;
  const auto t0 = clock::now();
  for (int i = 0; i < rebuilds; ++i) {
    TOwned<TMathDocument> d = TMathDocument::FromXML(xml);
    d->EditorMode = true;
    d->Calc(TNullCanvas::StaticClass());
    benchmark::DoNotOptimize(d->InnerWidth);
  }
  const double rebuild = MicrosecondsOf(clock::now() - t0) / rebuilds;
  const double keystroke = keys ? MicrosecondsOf(typing) / double(keys) : 0;
  State.counters["us/keystroke"] = keystroke;
  State.counters["us/rebuild"] = rebuild;
  State.counters["keystroke/rebuild"] = rebuild > 0 ? keystroke / rebuild : 0;
  e.reset();
  DefaultCanvasClass = saved;
}

void BM_MathKeystrokeBinomialSeries(benchmark::State& State) {
  KeystrokeBench(State, String(u"<math>") + BinomialSeriesTemplate + u"</math>");
}
BENCHMARK(BM_MathKeystrokeBinomialSeries)->Unit(benchmark::kMicrosecond);

void BM_MathKeystrokeMatrix20(benchmark::State& State) { KeystrokeBench(State, Matrix20()); }
BENCHMARK(BM_MathKeystrokeMatrix20)->Unit(benchmark::kMicrosecond);

// A long row of 200 tokens with a fraction every tenth.
String Row200() {
  String s = u"<math>";
  for (int i = 0; i < 100; ++i)
    s += i % 10 == 9 ? u"<mfrac><mi>a</mi><mn>" + IntToStr(i) + u"</mn></mfrac><mo>+</mo>" : u"<mi>x</mi><mo>+</mo>";
  return s + u"</math>";
}

void BM_MathKeystrokeRow200(benchmark::State& State) { KeystrokeBench(State, Row200()); }
BENCHMARK(BM_MathKeystrokeRow200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ht
