// litehtml as the side-by-side peer of the layout and painting benchmarks.
// Its container measures text with the fixed metrics of the test surface
// (every character 0.5 x the font size, ascent 0.8, descent 0.2, line height
// the font size), loads no images and draws nothing, so both engines do the
// same work: parse, style, lay out, walk for painting. Its master style
// sheet is our own user-agent sheet, so both start from the same defaults.
// TLitehtmlShapingContainer measures instead with the text engine's HarfBuzz
// shaping of the same font files, for benchmarks that lay out on real fonts.
#pragma once

#include <litehtml.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/ustring.h"
#include "framework/text.h"
#include "htmlcss/builtinsheets.h"

namespace ht::bench {

class TLitehtmlContainer : public litehtml::document_container {
 public:
  int Width = 800, Height = 600;

  litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style, unsigned int,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->ascent = static_cast<int>(size * 0.8);
      fm->descent = static_cast<int>(size * 0.2);
      fm->height = size;
      fm->x_height = size / 2;
      fm->draw_spaces = false;
    }
    return static_cast<litehtml::uint_ptr>(size > 0 ? size : 1);
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
    int chars = 0;  // UTF-8: count lead bytes only
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      if ((*p & 0xC0) != 0x80) ++chars;
    return static_cast<int>(chars * 0.5 * static_cast<double>(font));
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "Arial"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = sz.height = ImageSide;
  }
  // The side of the square every picture reports (0: no pictures).
  int ImageSide = 0;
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
    client.width = Width;
    client.height = Height;
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = Width;
    media.height = media.device_height = Height;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture = "";
  }
};

// Fonts matched through fontconfig and text shaped by HarfBuzz, as the
// screen canvas does; litehtml keeps the widths it is given, so the figures
// include the shaping of every word it measures.
class TLitehtmlShapingContainer : public TLitehtmlContainer {
 public:
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int, litehtml::font_metrics* fm) override {
    TFontRequest request;
    request.Family = FirstFamily(faceName ? faceName : "");
    request.Weight = weight;
    request.Italic = italic == litehtml::fontStyleItalic;
    FFonts.push_back(std::make_unique<TTextFont>(request, size > 0 ? size : 1));
    const TTextFont& font = *FFonts.back();
    if (fm) {
      const TFaceMetrics& m = font.Metrics();
      const double k = m.Usable ? font.Height() / m.UnitsPerEm : 0;
      fm->ascent = static_cast<int>(std::lround(m.Ascent * k));
      fm->descent = static_cast<int>(std::lround(m.Descent * k));
      fm->height = static_cast<int>(std::lround((m.Ascent + m.Descent + m.LineGap) * k));
      fm->x_height = size / 2;
      fm->draw_spaces = false;
    }
    return reinterpret_cast<litehtml::uint_ptr>(&font);
  }
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
    const String s = UTF8ToString(text);
    const int64_t w = reinterpret_cast<const TTextFont*>(font)->Measure(s, 0, static_cast<int>(s.size()));
    return static_cast<int>((w + 63) / 64);
  }

 private:
  static String FirstFamily(std::string_view List) {
    std::string_view f = List.substr(0, List.find(','));
    while (!f.empty() && (f.front() == ' ' || f.front() == '"' || f.front() == '\'')) f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '"' || f.back() == '\'')) f.remove_suffix(1);
    return UTF8ToString(f.empty() ? std::string_view("Arial") : f);
  }
  std::vector<std::unique_ptr<TTextFont>> FFonts;
};

// One litehtml context per process, its master sheet our user-agent sheet.
inline litehtml::context& LitehtmlContext() {
  static litehtml::context* ctx = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(StringToUTF8(UserAgentStyleText).c_str());
    return c;
  }();
  return *ctx;
}

}  // namespace ht::bench
