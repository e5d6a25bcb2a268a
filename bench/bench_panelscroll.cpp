// The host panel's scroll step: a headless 800 x 600 panel on the screen
// canvas shows a document of about 100 pages (the layout benchmark's
// paragraphs with coloured and bold spans) scrolled to its middle; each
// step scrolls by 120 pixels (one wheel notch) and paints the form. The
// scroll-delta path hands the distance since the last paint to the
// document's scene, so the surface shifts its back buffer and repaints only
// the strip that came into view; the full path paints the same steps with
// no delta. "delta/full" is the time ratio of 20 steps (below 1: the delta
// path is faster). No packaged peer hosts this engine.
#include <benchmark/benchmark.h>

#include <string>

#include "enginebench.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "textdocs.h"

namespace ht {
namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kSteps = 20;

void BM_PanelScrollStep(benchmark::State& State) {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    bench::StartEngine();
    HtCanvasFMXStartup();
    return true;
  }();
  (void)started;
  THeadlessPlatform& hp = HeadlessPlatform();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(kWidth, kHeight);
  auto* panel = new THtPanel(form.get());
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  panel->SetBounds(0, 0, kWidth, kHeight);
  panel->SetParent(form.get());
  panel->HTML()->SetText(UTF8ToString(bench::MakeHtml(bench::TShape::Spans, 640)));
  const float middle = static_cast<float>(panel->GetContentHeight() / 2);
  auto run = [&](bool Full) {
    return bench::Median(
        9,
        [&] {
          panel->ScrollY(middle - panel->OffsetY);
          hp.PaintForm(form.get());
        },
        [&] {
          for (int i = 0; i < kSteps; ++i) {
            panel->ScrollY(WheelNotch);
            // A previous paint at another scale: the scene gets no delta.
            if (Full) panel->FLastPaintScale = -1;
            hp.PaintForm(form.get());
          }
        });
  };
  for (auto _ : State) {
    const double delta = run(false);
    const double full = run(true);
    State.SetIterationTime(delta);
    State.counters["pages"] = panel->GetContentHeight() / double(kHeight);
    State.counters["delta_ms"] = delta * 1e3 / kSteps;
    State.counters["full_ms"] = full * 1e3 / kSteps;
    State.counters["delta/full"] = delta / full;
  }
}

BENCHMARK(BM_PanelScrollStep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
