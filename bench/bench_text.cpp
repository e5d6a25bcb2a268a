// Text measuring side by side with Pango: every word of a 50,000-word text
// measured on its own, the way line layout asks for widths. Both read DejaVu
// Sans at 16 pixels through the pinned font configuration.
//
// Ours: MeasureString per word range of the whole text, cold (a new font
// collection, so an empty width cache, each pass) and warm (the cache
// filled by an earlier pass), and the shaping under the cache for every
// word. Pango: one layout, its text set to each word
// and its logical extents read; Pango keeps no widths between calls, so it
// has one figure.
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/text.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace {

using namespace ht;

struct TWords {
  String Text;                           // words separated by spaces
  std::vector<std::pair<int, int>> Ranges;  // 1-based first character, length
  std::vector<std::string> Utf8;
};

// 50,000 words drawn from 5,000 made-up ones (2 to 11 letters, some
// capitalised), so the warm cache sees repeats as real text does.
const TWords& Words() {
  static const TWords words = [] {
    uint64_t state = 42;
    auto next = [&](uint32_t n) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<uint32_t>(state >> 33) % n;
    };
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 5000; ++i) {
      std::string w;
      const uint32_t len = 2 + next(10);
      for (uint32_t k = 0; k < len; ++k) w += static_cast<char>('a' + next(26));
      if (next(8) == 0) w[0] = static_cast<char>(w[0] - 32);
      vocabulary.push_back(w);
    }
    TWords r;
    for (int i = 0; i < 50000; ++i) {
      const std::string& w = vocabulary[next(5000)];
      r.Ranges.emplace_back(static_cast<int>(r.Text.size()) + 1, static_cast<int>(w.size()));
      r.Text += UTF8ToString(w);
      r.Text += u' ';
      r.Utf8.push_back(w);
    }
    return r;
  }();
  return words;
}

void Configure() {
  static const bool loaded = LoadFontConfiguration(HT_FONT_CONFIG);
  (void)loaded;
}

float MeasureAll(THtFont* Font) {
  const TWords& w = Words();
  const THtCanvasFMXClass* cc = THtCanvasFMX::StaticClass();
  float total = 0;
  for (const auto& [first, len] : w.Ranges)
    total += cc->MeasureString(w.Text, Font, EmptyTextStyle, 1, first, len);
  return total;
}

void BM_MeasureWordsCold(benchmark::State& State) {
  Configure();
  Words();
  for (auto _ : State) {
    std::unique_ptr<THtFontCollection> fonts(
        THtCanvasFMX::StaticClass()->CreateFontCollection());
    benchmark::DoNotOptimize(MeasureAll(fonts->GetFont(u"DejaVu Sans", 16, {})));
  }
  State.SetItemsProcessed(State.iterations() * 50000);
}
BENCHMARK(BM_MeasureWordsCold)->Unit(benchmark::kMillisecond);

void BM_MeasureWordsWarm(benchmark::State& State) {
  Configure();
  std::unique_ptr<THtFontCollection> fonts(THtCanvasFMX::StaticClass()->CreateFontCollection());
  THtFont* font = fonts->GetFont(u"DejaVu Sans", 16, {});
  MeasureAll(font);
  for (auto _ : State) benchmark::DoNotOptimize(MeasureAll(font));
  State.SetItemsProcessed(State.iterations() * 50000);
}
BENCHMARK(BM_MeasureWordsWarm)->Unit(benchmark::kMillisecond);

// Every word shaped afresh (the engine under the cache), for a figure per
// shaped word beside Pango's.
void BM_ShapeWordsUncached(benchmark::State& State) {
  Configure();
  const TWords& w = Words();
  TTextFont font(TFontRequest{u"DejaVu Sans"}, 16);
  for (auto _ : State) {
    int64_t total = 0;
    for (const auto& [first, len] : w.Ranges) total += font.Measure(w.Text, first - 1, len);
    benchmark::DoNotOptimize(total);
  }
  State.SetItemsProcessed(State.iterations() * 50000);
}
BENCHMARK(BM_ShapeWordsUncached)->Unit(benchmark::kMillisecond);

void BM_PangoMeasureWords(benchmark::State& State) {
  Configure();
  const TWords& w = Words();
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, desc);
  for (auto _ : State) {
    int64_t total = 0;
    for (const std::string& word : w.Utf8) {
      pango_layout_set_text(layout, word.data(), static_cast<int>(word.size()));
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      total += logical.width;
    }
    benchmark::DoNotOptimize(total);
  }
  State.SetItemsProcessed(State.iterations() * 50000);
  g_object_unref(layout);
  pango_font_description_free(desc);
  g_object_unref(context);
  g_object_unref(map);
}
BENCHMARK(BM_PangoMeasureWords)->Unit(benchmark::kMillisecond);

}  // namespace
