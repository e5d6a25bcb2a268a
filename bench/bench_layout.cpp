// Layout of generated pages with text: CalcSize of a parsed document at a
// fixed width on the measuring surface (8 px per character of 16 px text),
// side by side with litehtml rendering the same HTML at the same width, its
// container measuring text with the same fixed metrics (0.5 x font size per
// character). Variants: plain paragraphs, nested blocks, floats, inline
// spans, justified and hyphenated text; and a second layout after one
// paragraph's text changed. Documents are parsed once outside the timing.
#include <benchmark/benchmark.h>

#include <litehtml.h>

#include <cstring>
#include <memory>
#include <string>

#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"
#include "../tests/support/measure_canvas.h"

namespace ht {
namespace {

constexpr int kWidth = 800;

enum TVariant { vPlain, vNested, vFloats, vSpans, vJustified, vHyphenated };

// Paragraphs of pseudo-random words of 2 to 9 letters.
std::string MakePage(int Paragraphs, TVariant V) {
  std::string s = "<html><head><style>body{margin:0} p{margin:0 0 8px}";
  if (V == vJustified) s += " p{text-align:justify}";
  if (V == vHyphenated) s += " p{hyphens:auto}";
  s += "</style></head><body lang=en>";
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int p = 0; p < Paragraphs; ++p) {
    if (V == vNested) s += "<div style='padding:4px;margin:2px 10px'><div style='border:1px solid'>";
    s += "<p>";
    if (V == vFloats && p % 4 == 0) s += "<span style='float:left;width:60px;height:40px'></span>";
    const int words = 30 + static_cast<int>(next() >> 16) % 40;
    for (int w = 0; w < words; ++w) {
      const int len = 2 + static_cast<int>(next() >> 16) % 8;
      std::string word;
      for (int c = 0; c < len; ++c) word += static_cast<char>('a' + (next() >> 16) % 26);
      if (V == vSpans && w % 5 == 0)
        s += "<b>" + word + "</b> ";
      else
        s += word + " ";
    }
    s += "</p>";
    if (V == vNested) s += "</div></div>";
  }
  s += "</body></html>";
  return s;
}

void Start() {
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

TOwned<THtDocument> Parsed(int Paragraphs, TVariant V) {
  Start();
  TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  d->Parse(UTF8ToString(MakePage(Paragraphs, V)), heUTF16, 0);
  return d;
}

void BM_LayoutText(benchmark::State& State) {
  TOwned<THtDocument> d = Parsed(static_cast<int>(State.range(0)), static_cast<TVariant>(State.range(1)));
  for (auto _ : State) d->CalcSize(kWidth, 600);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// A second layout after the text of one paragraph changed.
void BM_RelayoutAfterEdit(benchmark::State& State) {
  TOwned<THtDocument> d = Parsed(static_cast<int>(State.range(0)), vPlain);
  d->CalcSize(kWidth, 600);
  TElement* p = nullptr;
  for (TElement* e = d->NextElement(); e; e = e->NextElement())
    if (e->FTag == u"p") {
      p = e;
      break;
    }
  auto* t = p ? ObjectAs<TTextElement>(p->GetChild(0)) : nullptr;
  bool flip = false;
  for (auto _ : State) {
    if (t) t->SetAndPrepareContent(flip ? u"short text" : u"a changed paragraph of several more words");
    flip = !flip;
    d->CalcSize(kWidth, 600);
  }
}

// --- litehtml with the same fixed metrics ---------------------------------------------

class TFixedContainer : public litehtml::document_container {
 public:
  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->height = size;
      fm->ascent = size * 4 / 5;
      fm->descent = size - fm->ascent;
      fm->x_height = size / 2;
      fm->draw_spaces = false;
    }
    return static_cast<litehtml::uint_ptr>(size);
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
    int chars = 0;
    for (const char* c = text; *c; ++c)
      if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++chars;
    return chars * static_cast<int>(font) / 2;
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client.x = client.y = 0;
    client.width = kWidth;
    client.height = 600;
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = kWidth;
    media.height = media.device_height = 600;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }
};

// The block and inline displays the pages use (litehtml needs a master
// sheet of its own).
constexpr char kMasterCss[] =
    "html, body, div, p { display: block; } head, style, script { display: none; } "
    "b { display: inline; font-weight: bold; } span { display: inline; } "
    "body { margin: 8px; } p { margin: 1em 0; }";

void BM_LiteHtmlLayoutText(benchmark::State& State) {
  const std::string html = MakePage(static_cast<int>(State.range(0)), static_cast<TVariant>(State.range(1)));
  TFixedContainer container;
  litehtml::context ctx;
  ctx.load_master_stylesheet(kMasterCss);
  litehtml::document::ptr doc = litehtml::document::createFromUTF8(html.c_str(), &container, &ctx);
  for (auto _ : State) benchmark::DoNotOptimize(doc->render(kWidth));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void Variants(benchmark::internal::Benchmark* B) {
  for (int v = vPlain; v <= vHyphenated; ++v)
    for (int n : {1000, 10000, 100000})
      if (n < 100000 || v == vPlain) B->Args({n, v});
  B->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LayoutText)->Apply(Variants);
BENCHMARK(BM_LiteHtmlLayoutText)->Apply(Variants);
BENCHMARK(BM_RelayoutAfterEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
