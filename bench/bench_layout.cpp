// Layout side by side with litehtml: generated documents (paragraphs of
// words; nested blocks; floats; inline spans; justified and hyphenated
// variants) laid out at 800 pixels. Both engines measure text with the same
// fixed metrics (0.5 x font size per character) and parse outside the timed
// part: ours times THtDocument.CalcSize of a freshly parsed document,
// litehtml its document::render. The second case changes one paragraph's
// text and lays out again (ours: CalcSize after the change; litehtml, which
// has no incremental layout, renders again). Each figure is the median of
// several runs; "ours/litehtml" is the time ratio (below 1: ours is faster).
//
// Blocks without text: nested and sibling blocks with widths in px and %,
// min/max widths, box-sizing, positive and negative margins, paddings and
// borders, at 1024 pixels. Ours: Parse then CalcSize (styling plus layout),
// and a restyle plus relayout alone (RecalcStyles after a class change on
// body, then CalcSize); litehtml: creating the document then render.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"
#include "enginebench.h"
#include "textdocs.h"
#include "litehtml_peer.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;

using bench::MakeHtml;
using bench::Median;
using bench::StartEngine;
using bench::TShape;

std::string MakeBlocksHtml(int Groups) {
  std::mt19937 rng(5);
  std::string s =
      "<html><head><style>body { margin: 8px } body.alt .b { padding: 3px }"
      " .b { margin: 6px -4px 10px 2px; padding: 4px; border: 1px solid #888 }"
      " .w { width: 60%; min-width: 200px; max-width: 700px }"
      " .x { width: 300px; box-sizing: border-box; padding: 0 20px }"
      " .n { margin-top: -8px; height: 20px }</style></head><body>";
  const char* const kinds[] = {"b", "b w", "b x", "b n", "b w n"};
  for (int g = 0; g < Groups; ++g) {
    const int depth = 1 + static_cast<int>(rng() % 6);
    for (int d = 0; d < depth; ++d) s += std::string("<div class='") + kinds[rng() % 5] + "'>";
    const int siblings = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < siblings; ++k)
      s += std::string("<div class='") + kinds[rng() % 5] + "' style='height: " + std::to_string(4 + rng() % 30) +
           "px'></div>";
    for (int d = 0; d < depth; ++d) s += "</div>";
  }
  return s + "</body></html>";
}

TOwned<THtDocument> ParseOurs(const String& Html) {
  TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  d->Parse(Html, heUTF16, 0);
  return d;
}

void Report(benchmark::State& State, double Ours, double Peer) {
  State.SetIterationTime(Ours);
  State.counters["ours_ms"] = Ours * 1e3;
  State.counters["litehtml_ms"] = Peer * 1e3;
  State.counters["ours/litehtml"] = Ours / Peer;
}

int RunsFor(int Paragraphs) { return Paragraphs >= 100000 ? 3 : Paragraphs >= 10000 ? 5 : 9; }

void BM_Layout(benchmark::State& State, TShape Shape) {
  StartEngine();
  const int paragraphs = static_cast<int>(State.range(0));
  const std::string html = MakeHtml(Shape, paragraphs);
  const String html16 = UTF8ToString(html);
  const int runs = RunsFor(paragraphs);
  for (auto _ : State) {
    TOwned<THtDocument> doc;
    const double ours = Median(
        runs, [&] { doc = ParseOurs(html16); }, [&] { doc->CalcSize(kWidth, kHeight); });
    doc.reset();
    bench::TLitehtmlContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    litehtml::document::ptr peer;
    const double theirs = Median(
        runs,
        [&] { peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext()); },
        [&] { peer->render(kWidth); });
    Report(State, ours, theirs);
  }
}

// One paragraph's text changes between two layouts.
void BM_Relayout(benchmark::State& State) {
  StartEngine();
  const int paragraphs = static_cast<int>(State.range(0));
  const std::string html = MakeHtml(TShape::Words, paragraphs);
  const int runs = RunsFor(paragraphs);
  for (auto _ : State) {
    TOwned<THtDocument> doc = ParseOurs(UTF8ToString(html));
    doc->CalcSize(kWidth, kHeight);
    TElement* target = nullptr;
    int seen = 0;
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (e->Tag() == u"p" && ++seen == paragraphs / 2) target = e;
    int round = 0;
    const double ours = Median(
        runs,
        [&] {
          if (target) target->SetInnerHTML(u"changed text number " + IntToStr(++round) + u" of this paragraph");
        },
        [&] { doc->CalcSize(kWidth, kHeight); });
    doc.reset();
    bench::TLitehtmlContainer container;
    container.Width = kWidth;
    auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
    peer->render(kWidth);
    const double theirs = Median(runs, [] {}, [&] { peer->render(kWidth); });
    Report(State, ours, theirs);
  }
}

void BM_BlocksLayout(benchmark::State& State) {
  StartEngine();
  const std::string html = MakeBlocksHtml(static_cast<int>(State.range(0)));
  const String html16 = UTF8ToString(html);
  constexpr int kBlocksWidth = 1024;
  for (auto _ : State) {
    TOwned<THtDocument> doc;
    const double ours = Median(
        5, [&] { doc.reset(); }, [&] {
          doc = ParseOurs(html16);
          doc->CalcSize(kBlocksWidth, kHeight);
        });
    bool alt = false;
    const double restyle = Median(
        5, [&] { alt = !alt; }, [&] {
          if (TElement* body = doc->Body()) body->SetAttribute(u"class", alt ? u"alt" : u"");
          doc->RecalcStyles();
          doc->CalcSize(kBlocksWidth, kHeight);
        });
    doc.reset();
    bench::TLitehtmlContainer container;
    container.Width = kBlocksWidth;
    const double theirs = Median(5, [] {}, [&] {
      auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
      peer->render(kBlocksWidth);
    });
    Report(State, ours, theirs);
    State.counters["ours_restyle_relayout_ms"] = restyle * 1e3;
  }
}
BENCHMARK(BM_BlocksLayout)->Arg(2000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

#define HT_LAYOUT_BENCH(Name, Shape)                                                                \
  BENCHMARK_CAPTURE(BM_Layout, Name, TShape::Shape)                                                 \
      ->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)

HT_LAYOUT_BENCH(words, Words)->Arg(100000);
HT_LAYOUT_BENCH(nested, Nested);
HT_LAYOUT_BENCH(floats, Floats);
HT_LAYOUT_BENCH(spans, Spans);
HT_LAYOUT_BENCH(justified, Justified);
HT_LAYOUT_BENCH(hyphenated, Hyphenated);
HT_LAYOUT_BENCH(siblings, Siblings)->Arg(20000);
BENCHMARK(BM_Relayout)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
