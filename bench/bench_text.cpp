// Text measuring side by side with Pango: every word of a 50,000-word text
// measured on its own, the way line layout asks for widths. Both read DejaVu
// Sans at 16 pixels through the pinned font configuration.
//
// Ours: MeasureString per word range of the whole text, cold (a new font
// collection, so an empty width cache, each pass) and warm (the cache
// filled by an earlier pass), and the shaping under the cache for every
// word. Pango: one layout, its text set to each word and its logical
// extents read; Pango keeps no widths between calls, so each row sets ours
// beside the same Pango pass. "ours/pango" is the time ratio of one pass
// over the 50,000 words (below 1: ours is faster); each figure is the
// median of several passes.
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "enginebench.h"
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

// One pass of Pango over every word, as a bench::Median pass.
class TPangoWords {
 public:
  TPangoWords() {
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    context_ = pango_font_map_create_context(map_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    desc_ = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(desc_, 16 * PANGO_SCALE);
    layout_ = pango_layout_new(context_);
    pango_layout_set_font_description(layout_, desc_);
  }
  ~TPangoWords() {
    g_object_unref(layout_);
    pango_font_description_free(desc_);
    g_object_unref(context_);
    g_object_unref(map_);
  }
  TPangoWords(const TPangoWords&) = delete;
  TPangoWords& operator=(const TPangoWords&) = delete;

  int64_t MeasureAll() {
    int64_t total = 0;
    for (const std::string& word : Words().Utf8) {
      pango_layout_set_text(layout_, word.data(), static_cast<int>(word.size()));
      PangoRectangle logical;
      pango_layout_get_extents(layout_, nullptr, &logical);
      total += logical.width;
    }
    return total;
  }

 private:
  PangoFontMap* map_ = nullptr;
  PangoContext* context_ = nullptr;
  PangoFontDescription* desc_ = nullptr;
  PangoLayout* layout_ = nullptr;
};

enum class TCase { Cold, Warm, Shaped };

void BM_MeasureWords(benchmark::State& State, TCase Case) {
  Configure();
  const TWords& w = Words();
  constexpr int kRuns = 5;
  for (auto _ : State) {
    std::unique_ptr<THtFontCollection> fonts;
    THtFont* font = nullptr;
    TTextFont shaper(TFontRequest{u"DejaVu Sans"}, 16);
    double ours = 0;
    switch (Case) {
      case TCase::Cold:
        ours = bench::Median(
            kRuns,
            [&] {
              fonts.reset(THtCanvasFMX::StaticClass()->CreateFontCollection());
              font = fonts->GetFont(u"DejaVu Sans", 16, {});
            },
            [&] { benchmark::DoNotOptimize(MeasureAll(font)); });
        break;
      case TCase::Warm:
        fonts.reset(THtCanvasFMX::StaticClass()->CreateFontCollection());
        font = fonts->GetFont(u"DejaVu Sans", 16, {});
        MeasureAll(font);
        ours = bench::Median(kRuns, [] {}, [&] { benchmark::DoNotOptimize(MeasureAll(font)); });
        break;
      case TCase::Shaped:
        // Every word shaped afresh: the engine under the cache.
        ours = bench::Median(kRuns, [] {}, [&] {
          int64_t total = 0;
          for (const auto& [first, len] : w.Ranges) total += shaper.Measure(w.Text, first - 1, len);
          benchmark::DoNotOptimize(total);
        });
        break;
    }
    TPangoWords pango;
    pango.MeasureAll();
    const double theirs = bench::Median(kRuns, [] {}, [&] { benchmark::DoNotOptimize(pango.MeasureAll()); });
    State.SetIterationTime(ours);
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["pango_ms"] = theirs * 1e3;
    State.counters["ours/pango"] = ours / theirs;
  }
}

BENCHMARK_CAPTURE(BM_MeasureWords, cold, TCase::Cold)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeasureWords, warm, TCase::Warm)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeasureWords, shaped, TCase::Shaped)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
