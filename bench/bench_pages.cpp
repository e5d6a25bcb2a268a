// Whole pages side by side with litehtml, on real fonts: the generated pages
// of bench/data/pages/ (tools/gen_bench_pages.py: a long article, a page of
// floats, a page styled by 500 class rules).
//
// Ours: parse, cascade and layout at 1,024 pixels on the screen canvas, then,
// on its own, the paint of the whole document into a 1,024-pixel-wide image
// (in strips, as an image surface ends at 32,767 pixels). litehtml:
// createFromUTF8 and render(1024), its text measured by the same HarfBuzz
// shaping of the same font files; it draws nothing, so it has no paint
// figure. "ours/litehtml" is the time ratio (below 1: ours is faster); each
// figure is the median of several runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "enginebench.h"
#include "framework/framework.h"
#include "framework/text.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "litehtml_peer.h"

namespace ht {
namespace {

constexpr int kWidth = 1024, kHeight = 768, kStrip = 4096;

std::string ReadPage(const char* Name) {
  const std::string path = std::string(HT_SOURCE_DIR) + "/bench/data/pages/" + Name + ".html";
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

void BM_Page(benchmark::State& State, const char* Name) {
  bench::StartScreenCanvas();
  const std::string html = ReadPage(Name);
  if (html.empty()) {
    State.SkipWithError("page missing: run tools/gen_bench_pages.py");
    return;
  }
  const String text = UTF8ToString(html);
  for (auto _ : State) {
    TOwned<THtDocument> doc;
    const double ours = bench::Median(
        3, [&] { doc.reset(NewObject<THtDocument>(THtCanvasFMX::StaticClass(), false)); },
        [&] {
          doc->Parse(text, heUTF16, 0);
          doc->CalcSize(kWidth, kHeight);
        });
    const int height = doc->DocumentHeight;
    TBitmap strip(kWidth, kStrip);
    const double paint = bench::Median(3, [] {}, [&] {
      for (int top = 0; top < height; top += kStrip) {
        const TRect r{0, 0, kWidth, kStrip};
        doc->Draw(strip.Canvas(), r, r, 0, static_cast<float>(-top), 0);
      }
    });

    bench::TLitehtmlShapingContainer container;
    container.Width = kWidth;
    container.Height = kHeight;
    int peerHeight = 0;
    const double theirs = bench::Median(3, [] {}, [&] {
      auto peer = litehtml::document::createFromUTF8(html.c_str(), &container, &bench::LitehtmlContext());
      peer->render(kWidth);
      peerHeight = peer->height();
    });
    State.SetIterationTime(ours);
    State.counters["height"] = height;
    State.counters["litehtml_height"] = peerHeight;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["litehtml_ms"] = theirs * 1e3;
    State.counters["ours/litehtml"] = ours / theirs;
    State.counters["paint_ms"] = paint * 1e3;
  }
}

BENCHMARK_CAPTURE(BM_Page, article, "article")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, floats, "floats")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, classes, "classes")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
