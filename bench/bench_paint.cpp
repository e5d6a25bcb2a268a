// Painting side by side with litehtml: a generated document of about 100
// pages (the layout benchmark's paragraphs of words with coloured and bold
// spans, at 800 x 600)
// laid out once, then painted onto a surface that draws nothing: one
// viewport in the middle of the document, and the whole document. Ours
// paints through THtDocument.Draw on a surface with text layouts whose
// text objects do nothing (so the stretches, ranges and culling are all
// done); litehtml draws through a container whose drawing callbacks do
// nothing. "ours/litehtml" is the time ratio of one paint (below 1: ours is
// faster); each figure is the median of several paints.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/measure_canvas.h"
#include "enginebench.h"
#include "litehtml_peer.h"
#include "textdocs.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;

class TNullTextObject : public THtTextObject {
 public:
  void SetColor(uint32_t, int, int) override {}
  void SetStyle(THtFontStyles, int, int, uint32_t, TCSSTextDecorationStyle) override {}
  void SetAlignment(THAlign) override {}
};

class TNullCanvasClass : public test::TMeasureCanvasClass {
 public:
  using test::TMeasureCanvasClass::TMeasureCanvasClass;
  THtCanvasFlags GetFlags() const override { return THtCanvasFlags{hcfCacheTextWidth, hcfSupportsTextLayouts}; }
};

// Measures with the fixed metrics, supports text layouts, draws nothing.
class TNullCanvas : public test::TMeasureCanvas {
  HT_CLASS(TNullCanvas, TNullCanvasClass)
 public:
  THtTextObject* CreateTextObject(const String&, THtFont*, const THtTextStyle&, const TRectF&, int, int) override {
    return new TNullTextObject();
  }
};

auto TNullCanvas::StaticClass() noexcept -> const TNullCanvasClass* {
  static const THtCanvasClassOf<TNullCanvas, TNullCanvasClass> meta(u"TNullCanvas",
                                                                     test::TMeasureCanvas::StaticClass());
  return &meta;
}
const TClass* TNullCanvas::ClassType() const noexcept { return StaticClass(); }

void BM_Paint(benchmark::State& State, bool Whole) {
  bench::StartEngine();
  const std::string html = bench::MakeHtml(bench::TShape::Spans, 640);
  static TObject target;
  for (auto _ : State) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(TNullCanvas::StaticClass(), false));
    doc->Parse(UTF8ToString(html), heUTF16, 0);
    doc->CalcSize(kWidth, kHeight);
    const int height = doc->DocumentHeight;
    const int middle = height / 2;
    const TRect view{0, 0, kWidth, kHeight};
    const TRect whole{0, 0, kWidth, height};
    const double ours = bench::Median(9, [] {}, [&] {
      if (Whole)
        doc->Draw(&target, whole, whole, 0, 0, 0);
      else
        doc->Draw(&target, view, view, 0, static_cast<float>(-middle), 0);
    });

    bench::TLitehtmlContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
    peer->render(kWidth);
    const litehtml::position clip(0, 0, kWidth, kHeight);
    const double theirs = bench::Median(9, [] {}, [&] {
      if (Whole)
        peer->draw(0, 0, 0, nullptr);
      else
        peer->draw(0, 0, -middle, &clip);
    });
    State.SetIterationTime(ours);
    State.counters["pages"] = static_cast<double>(height) / kHeight;
    State.counters["litehtml_pages"] = static_cast<double>(peer->height()) / kHeight;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
  }
}

BENCHMARK_CAPTURE(BM_Paint, viewport, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paint, whole, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
