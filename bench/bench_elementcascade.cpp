// The document's own build and restyle of the generated styling document:
// THtDocument.Parse (tree building, the style element, presentational
// attributes and the cascade of every element on the measuring surface),
// and a restyle after a class change on body. Reported as elements per
// second.
#include <benchmark/benchmark.h>

#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"
#include "styledocs.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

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
