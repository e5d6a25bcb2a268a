// The input-method bridge after each typed character: a paragraph of 10,000
// characters of words in a headless 800 x 600 editor on the screen canvas,
// the caret in its middle. BM_EditorImeTyping types one character (AddChar
// with its RecalcBlock; the adapter's update inside it is what the typing
// costs with the bridge); BM_EditorImeUpdate times the editor's UpdateIME
// alone after each character (the mirror of the caret's line and the
// hand-over to the text service), and reports it as a ratio to the typing.
// No packaged peer exposes the same bridge.
#include <benchmark/benchmark.h>

#include <chrono>

#include "editorbench.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {
namespace {

String LongParagraph() {
  String s = u"<html><body><p>";
  while (s.size() < 10000) s += u"lorem ipsum dolor sit amet ";
  return s + u"</p></body></html>";
}

struct TImeBench {
  TOwned<TCustomForm> Form = MakeOwned<TCustomForm>();
  THtmlEditor* Ed = nullptr;
  TImeBench() {
    Ed = bench::NewScreenEditor(Form.get());
    Ed->HTML()->SetText(LongParagraph());
    Ed->SetFocus();
    auto* t = bench::FirstLaidText(Ed->Doc(), true);
    Ed->CarettoElement(t, static_cast<int>(t->Text().size()) / 2, true, false);
  }
};

double Ms(std::chrono::steady_clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

void BM_EditorImeUpdate(benchmark::State& State) {
  TImeBench b;
  double typing = 0, update = 0;
  int n = 0;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    b.Ed->AddChar(u'x');
    const auto t1 = std::chrono::steady_clock::now();
    b.Ed->UpdateIME();
    const auto t2 = std::chrono::steady_clock::now();
    typing += Ms(t1 - t0);
    update += Ms(t2 - t1);
    ++n;
    State.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  State.counters["typing_ms"] = typing / n;
  State.counters["update_ms"] = update / n;
  State.counters["update_to_typing"] = typing > 0 ? update / typing : 0;
  State.counters["service_chars"] = double(b.Ed->GetTextService()->CombinedText().size());
}
BENCHMARK(BM_EditorImeUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_EditorImeTyping(benchmark::State& State) {
  TImeBench b;
  for (auto _ : State) b.Ed->AddChar(u'x');
}
BENCHMARK(BM_EditorImeTyping)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace ht
