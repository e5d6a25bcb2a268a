// The document's own build and restyle of the generated styling document:
// THtDocument.Parse (tree building, the style element, presentational
// attributes and the cascade of every element on the measuring surface),
// and a restyle after a class change on body. Reported as elements per
// second. Side by side, litehtml creating its document from the same HTML
// (its parse, the style element and the cascade of every element; no
// layout): medians of several runs, "ours/litehtml" the time ratio (below
// 1: ours is faster). litehtml offers no restyle of a live document, so the
// restyle has our figure only.
//
// Long counted lists (an ordered list's markers, headings numbered by a
// counter) at 10,000 and 100,000 items, beside litehtml building the same
// document: the time per item stays flat from the smaller list to the
// larger (each item's counter comes from its predecessor, not from a
// rescan of the items before it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"
#include "enginebench.h"
#include "litehtml_peer.h"
#include "styledocs.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

using bench::StartEngine;

String StyledHtml(int Sections) {
  String html = bench::MakeDocument(Sections);
  const size_t body = html.find(u"<body>");
  html.insert(body, u"<head><style>" + String(bench::SheetText) + u" body.alt { color: #333 }</style></head>");
  return html;
}

int CountElements(TElement* Root) {
  int n = 0;
  for (TElement* e = Root; e; e = e->NextElement()) ++n;
  return n;
}

void BM_DocumentParseCascade(benchmark::State& State) {
  StartEngine();
  const String html = StyledHtml(static_cast<int>(State.range(0)));
  int elements = 0;
  for (auto _ : State) {
    TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
    d->Parse(html, heUTF16, 0);
    elements = CountElements(d.get());
  }
  State.SetItemsProcessed(State.iterations() * elements);
  State.counters["elements"] = elements;
}
BENCHMARK(BM_DocumentParseCascade)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

template <class F>
double MedianSeconds(int Runs, F&& Run) {
  std::vector<double> t;
  for (int r = 0; r < Runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    Run();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void BM_ParseCascadeVsLitehtml(benchmark::State& State) {
  StartEngine();
  const String html = StyledHtml(static_cast<int>(State.range(0)));
  const std::string html8 = StringToUTF8(html);
  int elements = 0;
  for (auto _ : State) {
    const double ours = MedianSeconds(7, [&] {
      TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
      d->Parse(html, heUTF16, 0);
      elements = CountElements(d.get());
    });
    bench::TLitehtmlContainer container;
    const double theirs = MedianSeconds(7, [&] {
      auto doc = litehtml::document::createFromUTF8(html8.c_str(), &container, &bench::LitehtmlContext());
      benchmark::DoNotOptimize(doc.get());
    });
    State.SetIterationTime(ours);
    State.counters["ours_elements/s"] = elements / ours;
    State.counters["litehtml_elements/s"] = elements / theirs;
    State.counters["ours/litehtml"] = ours / theirs;
  }
  State.counters["elements"] = elements;
}
BENCHMARK(BM_ParseCascadeVsLitehtml)->Arg(200)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A list of N items counted by the style: 0 an ordered list's markers,
// 1 headings numbered by a counter.
String CountedList(int Kind, int Items) {
  static const char16_t* const Css[] = {
      u"li::marker {content: counter(list-item)}",
      u"body {counter-reset: sec} h2 {counter-increment: sec} h2::before {content: counter(sec)}"};
  static const char16_t* const Item[] = {u"<li>x</li>", u"<h2>x</h2>"};
  String html = u"<html><head><style>" + String(Css[Kind]) + u"</style></head><body>" +
                (Kind == 0 ? u"<ol>" : u"<div>");
  for (int i = 0; i < Items; ++i) html += Item[Kind];
  return html + (Kind == 0 ? u"</ol>" : u"</div>") + u"</body></html>";
}

void BM_LongCountedListsVsLitehtml(benchmark::State& State) {
  StartEngine();
  const int items = static_cast<int>(State.range(1));
  const String html = CountedList(static_cast<int>(State.range(0)), items);
  const std::string html8 = StringToUTF8(html);
  for (auto _ : State) {
    const double ours = MedianSeconds(5, [&] {
      TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
      d->Parse(html, heUTF16, 0);
      benchmark::DoNotOptimize(d.get());
    });
    bench::TLitehtmlContainer container;
    const double theirs = MedianSeconds(5, [&] {
      auto doc = litehtml::document::createFromUTF8(html8.c_str(), &container, &bench::LitehtmlContext());
      benchmark::DoNotOptimize(doc.get());
    });
    State.SetIterationTime(ours);
    State.counters["ours_us/item"] = ours * 1e6 / items;
    State.counters["litehtml_us/item"] = theirs * 1e6 / items;
    State.counters["ours/litehtml"] = ours / theirs;
  }
}
BENCHMARK(BM_LongCountedListsVsLitehtml)
    ->ArgsProduct({{0, 1}, {10000, 100000}})
    ->ArgNames({"headings", "items"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_DocumentRestyleBodyClass(benchmark::State& State) {
  StartEngine();
  TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  d->Parse(StyledHtml(static_cast<int>(State.range(0))), heUTF16, 0);
  TElement* body = d->Body();
  const int elements = CountElements(d.get());
  bool alt = false;
  for (auto _ : State) {
    alt = !alt;
    if (body) body->SetAttribute(u"class", alt ? u"alt" : u"");
    d->RecalcStyles();
  }
  State.SetItemsProcessed(State.iterations() * elements);
  State.counters["elements"] = elements;
}
BENCHMARK(BM_DocumentRestyleBodyClass)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
