// Deleting large selections: the largest HTML page of Debian's
// python3.11-doc loaded into a headless 800 x 600 editor on the screen
// canvas; select all and delete, and a selection from the middle of the
// block a quarter into the document to the middle of the block 1,000
// blocks further on deleted, each timed on a freshly loaded document.
// Beside them Qt's QTextEdit (offscreen platform) with
// QTextCursor::select(Document) + removeSelectedText and a 1,000-block
// selection removed. Counters give the medians in milliseconds and the
// ratios editor/Qt (below 1: faster).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editorbench.h"
#include "htmldraw/interaction/docselection.h"
#include "qttext_peer.h"

namespace ht {
namespace {

constexpr char kDocs[] = "/usr/share/doc/python3.11-doc/html";
constexpr int kBlocks = 1000;
constexpr int kRuns = 3;

// The largest page (symbolic links followed); empty when none is there.
std::string LargestPage() {
  std::filesystem::path best;
  std::uintmax_t size = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           kDocs, std::filesystem::directory_options::follow_directory_symlink, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() != ".html") continue;
    const std::uintmax_t s = std::filesystem::file_size(it->path(), ec);
    if (!ec && s > size) {
      size = s;
      best = it->path();
    }
  }
  if (best.empty()) return std::string();
  std::ifstream f(best, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first text of every block (a line element whose block differs from
// the previous one's), in document order.
std::vector<TTextElement*> BlockTexts(THtmlEditor* Ed) {
  std::vector<TTextElement*> r;
  TStyledHTMLNode* last = nullptr;
  for (TElement* e = Ed->Doc()->Body(); e; e = e->NextElement()) {
    auto* t = ObjectAs<TTextElement>(e);
    if (!t || t->IsLineBreak() || !t->FirstRun()) continue;
    TStyledHTMLNode* b = t->NearestBlockParent();
    if (b != last) r.push_back(t);
    last = b;
  }
  return r;
}

void SelectBlocks(THtmlEditor* Ed, const std::vector<TTextElement*>& Texts) {
  const size_t first = Texts.size() / 4;
  TTextElement* a = Texts[first];
  TTextElement* b = Texts[std::min(Texts.size() - 1, first + kBlocks)];
  TDocSelection* sel = Ed->Selection();
  sel->StartPos = (a->FirstChar() + a->LastChar() + 1) / 2;
  sel->SetStartElement(a);
  sel->EndPos = (b->FirstChar() + b->LastChar() + 1) / 2;
  sel->SetEndElement(b);
}

void BM_EditorDeleteSelection(benchmark::State& State) {
  const std::string html = LargestPage();
  if (html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewScreenEditor(form.get());
  const String text = UTF8ToString(html);
  std::vector<TTextElement*> texts;
  auto fresh = [&] {
    ed->HTML()->SetText(text);
    texts = BlockTexts(ed);
  };
  for (auto _ : State) {
    const double all = bench::Median(kRuns, fresh, [&] {
      ed->SelectAll();
      ed->DeleteSelection(true, true, true);
    });
    const double blocks = bench::Median(kRuns, fresh, [&] {
      SelectBlocks(ed, texts);
      ed->DeleteSelection(true, true, true);
    });
    State.SetIterationTime(all + blocks);
    State.counters["blocks"] = static_cast<double>(texts.size());
    State.counters["all_ms"] = all * 1e3;
    State.counters["range_ms"] = blocks * 1e3;
    const bench::TQtDeleteTimes qt = bench::QtDeleteTimes(html, kBlocks, kRuns);
    if (qt.WholeDocument > 0) {
      State.counters["qt_blocks"] = qt.BlockCount;
      State.counters["qt_all_ms"] = qt.WholeDocument * 1e3;
      State.counters["qt_range_ms"] = qt.Blocks * 1e3;
      State.counters["all/qt"] = all / qt.WholeDocument;
      State.counters["range/qt"] = blocks / qt.Blocks;
    }
  }
}

BENCHMARK(BM_EditorDeleteSelection)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
