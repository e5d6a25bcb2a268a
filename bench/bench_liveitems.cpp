// A gallery's live preview: resting on a size of the font size list sets
// the size of a three-word selection (history off) and leaving restores the
// caret's paragraph from the snapshot taken when the gallery opened. One
// hover and its restore are timed per hover in a 200-paragraph document
// (Debian's python3.11-doc library pages, a generated one when they are not
// installed) on a headless 800 x 600 editor on the screen canvas; beside it
// the plain way back: the same size set as an undo step, then Undo. The
// counters give microseconds per hover and the ratio preview/undo (below
// 1: the preview is cheaper). No other editor previews styles on a
// document, so there is no peer to run beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "editorbench.h"

namespace ht {
namespace {

constexpr int kParagraphs = 200;
constexpr int kHovers = 50;

String Document() {
  const std::string html = bench::PythonDocParagraphs(kParagraphs);
  if (!html.empty()) return UTF8ToString(html);
  String s = u"<html><body>";
  for (int i = 0; i < kParagraphs; ++i)
    s += u"<p>Paragraph " + IntToStr(i) + u" with <b>some</b> words to lay out over a line or two of text.</p>";
  return s + u"</body></html>";
}

// The caret in the middle paragraph's first text, three words selected.
void SelectThreeWords(THtmlEditor* Ed) {
  TElement* p = Ed->Doc()->Body();
  int n = 0;
  for (TElement* e = p; e; e = e->NextElement())
    if (e->Tag() == u"p" && n++ == kParagraphs / 2) {
      p = e;
      break;
    }
  TTextElement* t = bench::FirstLaidText(p, true);
  const String& text = t->Text();
  int end = t->FirstChar(), words = 0;
  while (end <= t->LastChar() && words < 3)
    if (text[static_cast<size_t>(end++ - 1)] == u' ') ++words;
  Ed->CarettoElement(t, t->FirstChar(), true, false);
  TDocSelection* sel = Ed->Selection();
  sel->StartPos = t->FirstChar();
  sel->SetStartElement(t);
  sel->EndPos = end;
  sel->SetEndElement(t);
}

double Elapsed(const std::chrono::steady_clock::time_point& Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void BM_LivePreviewHover(benchmark::State& State) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewScreenEditor(form.get());
  ed->HTML()->SetText(Document());
  SelectThreeWords(ed);
  TElement* block = static_cast<TElement*>(ed->Current()->NearestBlockParent());
  for (auto _ : State) {
    // The gallery opens: one snapshot of the caret's paragraph.
    TOwned<THtEditorState> snapshot(NewObject<THtEditorState>(ed, block));
    ed->SetDisableHistory(true);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kHovers; ++i) {
      ed->TextStyle.SetFontSizeValue(i % 2 ? 24.0f : 36.0f, muPt);
      ed->History->RestoreState(snapshot.get(), false);
    }
    const double preview = Elapsed(start) / kHovers;
    ed->SetDisableHistory(false);
    block = static_cast<TElement*>(ed->Current()->NearestBlockParent());

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kHovers; ++i) {
      ed->TextStyle.SetFontSizeValue(i % 2 ? 24.0f : 36.0f, muPt);
      ed->Undo();
    }
    const double undo = Elapsed(start) / kHovers;
    State.SetIterationTime(preview);
    State.counters["preview_us"] = preview * 1e6;
    State.counters["set_undo_us"] = undo * 1e6;
    State.counters["preview/undo"] = preview / undo;
    block = static_cast<TElement*>(ed->Current()->NearestBlockParent());
  }
}

BENCHMARK(BM_LivePreviewHover)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ht
