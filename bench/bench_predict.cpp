// Word prediction on real text: the text of the first 3,000 paragraphs of
// Debian's python3.11-doc library pages. Two steps: Parse of the whole text
// into a fresh predictor, and one Predict per typed character while a
// paragraph of it is typed again (the prefix up to the character, and the
// start of the word being typed), on the trained predictor. Beside them
// Debian's presage: text2ngram building its 1- to 3-gram database from the
// same text (start-up measured on an empty text and taken off), and
// Presage::predict per typed character over the same paragraph, on its
// smoothed n-gram predictor alone with that database. Counters give the
// medians in milliseconds and the ratios ours/presage (below 1: faster).
#include <benchmark/benchmark.h>
#include <presage.h>

#include <chrono>
#include <cwctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "editor/htpredict/predictor.h"
#include "editorbench.h"
#include "htmlpars/node.h"

namespace ht {
namespace {

constexpr int kRuns = 5;
constexpr size_t kParagraphLength = 600;

// The paragraphs' text, one line each; "" without the pages.
const String& DocText() {
  static const String text = [] {
    const std::string html = bench::PythonDocParagraphs(3000);
    if (html.empty()) return String();
    TOwned<THtmlNode> root = MakeOwned<THtmlNode>();
    root->Parse(UTF8ToString(html));
    return root->TextContent();
  }();
  return text;
}

// A paragraph from the middle of the text, cut at a space.
String TypedParagraph(const String& Text) {
  size_t start = Text.find(u'\n', Text.size() / 2);
  start = start == String::npos ? 0 : start + 1;
  String p = Text.substr(start, kParagraphLength);
  if (const size_t nl = p.find(u'\n'); nl != String::npos && nl > 100) p.resize(nl);
  return p;
}

// The word being typed at the end of Prefix (letters and digits).
String WordStart(const String& Prefix) {
  size_t i = Prefix.size();
  while (i > 0 && (std::iswalnum(static_cast<wint_t>(Prefix[i - 1])))) --i;
  return Prefix.substr(i);
}

class TPastStream : public PresageCallback {
 public:
  std::string get_past_stream() const override { return Past; }
  std::string get_future_stream() const override { return std::string(); }
  std::string Past;
};

double RunCommand(const std::string& Cmd) {
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system((Cmd + " >/dev/null 2>&1").c_str());
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? t : -1;
}

// text2ngram for n = 1, 2, 3 into Db (removed first).
double BuildNgrams(const std::string& Text, const std::string& Db) {
  std::remove(Db.c_str());
  double t = 0;
  for (int n = 1; n <= 3; ++n) {
    const double r = RunCommand("text2ngram -n " + std::to_string(n) + " -l -f sqlite -o '" + Db + "' '" + Text + "'");
    if (r < 0) return -1;
    t += r;
  }
  return t;
}

void BM_Predict(benchmark::State& State) {
  const String& text = DocText();
  if (text.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  const String typed = TypedParagraph(text);
  THtWordPredictor trained;
  trained.Parse(text);
  for (auto _ : State) {
    const double parse = bench::Median(kRuns, [] {}, [&] {
      THtWordPredictor p;
      p.Parse(text);
    });
    int offered = 0;
    const double predict = bench::Median(
        kRuns, [&] { offered = 0; },
        [&] {
          for (size_t i = 1; i <= typed.size(); ++i) {
            const String prefix = typed.substr(0, i);
            offered += !trained.Predict(prefix, WordStart(prefix)).empty();
          }
        });
    State.SetIterationTime(parse + predict);
    State.counters["text_chars"] = static_cast<double>(text.size());
    State.counters["typed_chars"] = static_cast<double>(typed.size());
    State.counters["offered"] = offered;
    State.counters["parse_ms"] = parse * 1e3;
    State.counters["predict_ms"] = predict * 1e3;

    if (std::system("command -v text2ngram >/dev/null 2>&1") != 0) continue;
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string file = dir + "/ht_bench_predict.txt", empty = dir + "/ht_bench_predict_empty.txt";
    const std::string db = dir + "/ht_bench_predict.db", emptyDb = dir + "/ht_bench_predict_empty.db";
    {
      std::ofstream f(file, std::ios::binary), e(empty, std::ios::binary);
      f << StringToUTF8(text);
      e << "\n";
    }
    std::vector<double> starts, builds;
    for (int i = 0; i < kRuns; ++i) {
      starts.push_back(BuildNgrams(empty, emptyDb));
      builds.push_back(BuildNgrams(file, db));
    }
    const double s = bench::MedianOf(starts), b = bench::MedianOf(builds);
    if (s >= 0 && b >= 0) {
      const double ngrams = std::max(1e-6, b - s);
      State.counters["text2ngram_ms"] = ngrams * 1e3;
      State.counters["parse/text2ngram"] = parse / ngrams;
      try {
        TPastStream past;
        Presage presage(&past);
        presage.config("Presage.PredictorRegistry.PREDICTORS", "DefaultSmoothedNgramPredictor");
        presage.config("Presage.Predictors.DefaultSmoothedNgramPredictor.DBFILENAME", db);
        presage.config("Presage.ContextTracker.ONLINE_LEARNING", "no");
        const std::string typed8 = StringToUTF8(typed);
        int presageOffered = 0;
        const double peer = bench::Median(
            kRuns, [&] { presageOffered = 0; },
            [&] {
              for (size_t i = 1; i <= typed8.size(); ++i) {
                past.Past = typed8.substr(0, i);
                presageOffered += !presage.predict().empty();
              }
            });
        State.counters["presage_predict_ms"] = peer * 1e3;
        State.counters["presage_offered"] = presageOffered;
        State.counters["predict/presage"] = predict / peer;
      } catch (const std::exception& e) {
        State.SkipWithError(e.what());
      }
    }
    for (const std::string& f : {file, empty, db, emptyDb}) std::remove(f.c_str());
  }
}
BENCHMARK(BM_Predict)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
