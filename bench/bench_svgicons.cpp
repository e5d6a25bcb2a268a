// Inline SVG side by side with librsvg: every scalable icon of the installed
// Adwaita theme (adwaita-icon-theme, about 650 files of paths and groups),
// each placed in a small HTML page of its own (the XML declaration dropped)
// and rendered at 256 x 256 on the screen canvas: parse, layout and paint.
// librsvg reads the same files and renders them at the same size through
// its library API. "ours/rsvg" is the time ratio of the whole set (below 1:
// ours is faster); each figure is the median of several runs.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "enginebench.h"
#include "framework/framework.h"
#include "framework/text.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace ht {
namespace {

constexpr int kSize = 256;
constexpr const char* kIconDir = "/usr/share/icons/Adwaita/scalable";

struct TIcon {
  std::string Bytes;  // the file as it is, for librsvg
  String Page;        // the drawing inline in a page, for us
};

// The markup from the first "<svg" on (the XML declaration, comments and
// any document type before the drawing are left out of the page), sized
// 256 x 256 as librsvg fits it: the root's own width and height attributes,
// which would outweigh a style sheet, give way to that size, and a root
// without a viewBox gets one of its former size, so that it scales too.
std::string InlineDrawing(const std::string& Bytes) {
  const size_t at = Bytes.find("<svg");
  const size_t end = at == std::string::npos ? at : Bytes.find('>', at);
  if (end == std::string::npos) return std::string();
  std::string tag = Bytes.substr(at + 4, end - at - 4);
  static const std::regex size(R"(\s(width|height)\s*=\s*["']([0-9.]+)[a-z]*["'])");
  std::string viewBox;
  if (tag.find("viewBox") == std::string::npos) {
    std::string w = "16", h = "16";
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), size); it != std::sregex_iterator(); ++it)
      ((*it)[1] == "width" ? w : h) = (*it)[2];
    viewBox = " viewBox=\"0 0 " + w + " " + h + "\"";
  }
  tag = std::regex_replace(tag, size, "");
  return "<svg width=\"256\" height=\"256\"" + viewBox + tag + Bytes.substr(end);
}

const std::vector<TIcon>& Icons() {
  static const std::vector<TIcon> icons = [] {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(kIconDir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".svg") paths.push_back(it->path());
    std::sort(paths.begin(), paths.end());
    std::vector<TIcon> out;
    for (const auto& p : paths) {
      TIcon icon;
      icon.Bytes = bench::ReadFileBytes(p);
      const std::string svg = InlineDrawing(icon.Bytes);
      if (svg.empty()) continue;
      icon.Page = UTF8ToString("<html><head><style>body{margin:0}</style></head><body>" +
                               svg + "</body></html>");
      out.push_back(std::move(icon));
    }
    return out;
  }();
  return icons;
}

// Ours: each page parsed, laid out and painted into a 256 x 256 bitmap.
// With Ink, the pixels the drawings would change on a white page are
// counted (untimed: a check that both sides draw the same at the same size).
void RenderOurs(const std::vector<TIcon>& Icons, int64_t* Ink = nullptr) {
  TBitmap bitmap(kSize, kSize);
  const TRect r{0, 0, kSize, kSize};
  for (const TIcon& icon : Icons) {
    TOwned<THtDocument> doc(NewObject<THtDocument>(THtCanvasFMX::StaticClass(), false));
    doc->Parse(icon.Page, heUTF16, 0);
    doc->CalcSize(kSize, kSize);
    if (!Ink) {
      doc->Draw(bitmap.Canvas(), r, r, 0, 0, 0);
      continue;
    }
    // The page leaves what it does not paint as it was: a fresh bitmap.
    TBitmap fresh(kSize, kSize);
    doc->Draw(fresh.Canvas(), r, r, 0, 0, 0);
    TBitmapData d;
    if (!fresh.Map(d)) continue;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Premultiplied: over white a channel ends at 255 - alpha + value.
        const uint8_t* p = d.ScanLine(y) + 4 * x;
        const int a = p[3];
        if (255 - a + p[0] < 224 || 255 - a + p[1] < 224 || 255 - a + p[2] < 224) ++*Ink;
      }
    fresh.Unmap();
  }
}

// librsvg: each file read from memory and rendered into a 256 x 256 image
// surface, the drawing fitted to the viewport as a browser would; Ink
// counts the pixels that would change on a white page.
int RenderRsvg(const std::vector<TIcon>& Icons, int64_t* Ink = nullptr) {
  int failed = 0;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  for (const TIcon& icon : Icons) {
    GError* error = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(icon.Bytes.data()),
                                              icon.Bytes.size(), &error);
    if (!h) {
      ++failed;
      if (error) g_error_free(error);
      continue;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const RsvgRectangle viewport{0, 0, kSize, kSize};
    if (!rsvg_handle_render_document(h, cr, &viewport, &error)) {
      ++failed;
      if (error) g_error_free(error);
      error = nullptr;
    }
    cairo_destroy(cr);
    g_object_unref(h);
    if (!Ink) continue;
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Premultiplied: over white a channel ends at 255 - alpha + value.
        const uint8_t* p = data + y * stride + 4 * x;
        const int a = p[3];
        if (255 - a + p[0] < 224 || 255 - a + p[1] < 224 || 255 - a + p[2] < 224) ++*Ink;
      }
  }
  cairo_surface_destroy(surface);
  return failed;
}

void BM_SvgIcons(benchmark::State& State) {
  bench::StartScreenCanvas();
  const std::vector<TIcon>& icons = Icons();
  if (icons.empty()) {
    State.SkipWithError("no icons: install adwaita-icon-theme (tools/bench does)");
    return;
  }
  for (auto _ : State) {
    const double ours = bench::Median(5, [] {}, [&] { RenderOurs(icons); });
    int failed = 0;
    const double theirs = bench::Median(5, [] {}, [&] { failed = RenderRsvg(icons); });
    int64_t ourInk = 0, theirInk = 0;
    RenderOurs(icons, &ourInk);
    RenderRsvg(icons, &theirInk);
    State.SetIterationTime(ours);
    State.counters["icons"] = static_cast<double>(icons.size());
    State.counters["rsvg_failed"] = failed;
    State.counters["ours_ms"] = ours * 1e3;
    State.counters["rsvg_ms"] = theirs * 1e3;
    State.counters["ours/rsvg"] = ours / theirs;
    State.counters["ink/rsvg_ink"] = theirInk > 0 ? static_cast<double>(ourInk) / static_cast<double>(theirInk) : 0;
  }
}
BENCHMARK(BM_SvgIcons)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
