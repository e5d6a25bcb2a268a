// Paste of a large fragment: the body of the largest page of Debian's
// python3.11-doc as a browser's "HTML Format" payload, cleaned with
// CleanClipboardHTML and inserted with AddHTMLAtCursor into the middle of a
// paragraph of a headless 800 x 600 editor on the screen canvas; each run
// on a freshly loaded document. Beside it Qt's QTextCursor::insertHtml of
// the same fragment at the same place of a QTextEdit (offscreen platform).
// Counters give the medians in milliseconds and the ratio editor/Qt.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editorbench.h"
#include "qttext_peer.h"

namespace ht {
namespace {

constexpr char kPages[] = "/usr/share/doc/python3.11-doc/html";
constexpr int kRuns = 3;

// The inside of the body of the largest page.
std::string LargestBody(std::string& Name) {
  std::filesystem::path best;
  uintmax_t size = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(kPages, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() != ".html") continue;
    const uintmax_t s = std::filesystem::file_size(it->path(), ec);
    if (!ec && s > size) size = s, best = it->path();
  }
  if (best.empty()) return std::string();
  Name = best.filename().string();
  std::ifstream f(best, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string page = ss.str();
  const size_t b = page.find("<body");
  const size_t gt = b == std::string::npos ? std::string::npos : page.find('>', b);
  const size_t e = page.rfind("</body>");
  if (gt == std::string::npos || e == std::string::npos || e < gt) return page;
  return page.substr(gt + 1, e - gt - 1);
}

void BM_EditorPaste(benchmark::State& State) {
  std::string name;
  const std::string fragment = LargestBody(name);
  if (fragment.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  const std::string doc = "<html><body><p>" + std::string(200, 'a') + " " + std::string(200, 'b') + "</p></body></html>";
  const String payload = UTF8ToString("Version:0.9\r\nStartHTML:000000\r\nEndHTML:000000\r\nStartFragment:000000\r\n"
                                      "EndFragment:000000\r\nSourceURL:file:///usr/share/doc/python3.11-doc/html/" +
                                      name + "\r\n<html><body>\r\n<!--StartFragment-->" + fragment +
                                      "<!--EndFragment-->\r\n</body>\r\n</html>");
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewScreenEditor(form.get());
  // Images of the page are not fetched: the run measures the paste.
  ed->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes(); };
  const String text = UTF8ToString(doc);
  auto fresh = [&] {
    ed->HTML()->SetText(text);
    for (TElement* e = ed->Doc()->Body(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && t->FirstRun()) {
        ed->CarettoElement(t, 202, true, false);
        break;
      }
  };
  for (auto _ : State) {
    const double paste = bench::Median(kRuns, fresh, [&] {
      String html = payload;
      ed->CleanClipboardHTML(html);
      ed->AddHTMLAtCursor(html);
    });
    State.SetIterationTime(paste);
    State.counters["fragment_kb"] = static_cast<double>(fragment.size()) / 1024;
    State.counters["paste_ms"] = paste * 1e3;
    const double qt = bench::QtInsertHtmlTime(doc, fragment, 201, kRuns);
    if (qt > 0) {
      State.counters["qt_insert_ms"] = qt * 1e3;
      State.counters["paste/qt"] = paste / qt;
    }
  }
}

BENCHMARK(BM_EditorPaste)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
