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
#include "litehtml_peer.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;

void StartEngine() {
  static const bool started = [] {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    HtCanvasStartup();
    HtmlDrawStartup();
    return true;
  }();
  (void)started;
}

enum class TShape { Words, Nested, Floats, Spans, Justified, Hyphenated };

// Paragraphs of 40 to 80 words drawn from a fixed made-up vocabulary.
std::string MakeHtml(TShape Shape, int Paragraphs) {
  std::mt19937 rng(11);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 2000; ++i) {
    std::string w;
    const int len = 2 + static_cast<int>(rng() % 10);
    for (int k = 0; k < len; ++k) w += static_cast<char>('a' + rng() % 26);
    vocabulary.push_back(w);
  }
  std::string s = "<html><head><style>body { margin: 8px; font: 16px Arial }";
  if (Shape == TShape::Justified) s += " p { text-align: justify }";
  if (Shape == TShape::Hyphenated) s += " p { hyphens: auto }";
  if (Shape == TShape::Floats) s += " .f { float: left; width: 120px; height: 40px; margin: 0 8px 4px 0 }";
  s += "</style></head><body lang=en>";
  for (int i = 0; i < Paragraphs; ++i) {
    if (Shape == TShape::Nested && i % 10 == 0) {
      if (i) s += "</div></div></div></div></div>";
      s += "<div><div style='margin-left: 4px'><div><div style='padding: 2px'><div>";
    }
    s += "<p>";
    if (Shape == TShape::Floats && i % 3 == 0) s += "<span class=f></span>";
    const int words = 40 + static_cast<int>(rng() % 41);
    for (int k = 0; k < words; ++k) {
      if (k) s += ' ';
      const std::string& w = vocabulary[rng() % vocabulary.size()];
      if (Shape == TShape::Spans && k % 7 == 3)
        s += (k % 2 ? "<b>" + w + "</b>" : "<span style='color: #c00'>" + w + "</span>");
      else
        s += w;
    }
    s += "</p>";
  }
  if (Shape == TShape::Nested && Paragraphs) s += "</div></div></div></div></div>";
  return s + "</body></html>";
}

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

using TClock = std::chrono::steady_clock;

// Median seconds of Runs calls of Timed, each after an untimed Setup.
double Median(int Runs, const std::function<void()>& Setup, const std::function<void()>& Timed) {
  std::vector<double> t;
  for (int r = 0; r < Runs; ++r) {
    Setup();
    const auto start = TClock::now();
    Timed();
    t.push_back(std::chrono::duration<double>(TClock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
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
BENCHMARK(BM_Relayout)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
