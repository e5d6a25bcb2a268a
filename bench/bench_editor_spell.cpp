// Live spell checking on a large real page: contents.html, the largest page
// of Debian's python3.11-doc, in a headless 800 x 600 editor on the screen
// canvas with Debian's hunspell-en-us. The editor marks every word of every
// text container (what painting does for the visible ones), through the
// editor's DoSpellCheck and the live spell checker. Beside it the same words
// (as the editor's word walk hands them over, one per line) checked by two
// peers: the hunspell program ("hunspell -l", its start-up measured on an
// empty input and taken off) and Enchant's en_US dictionary in-process.
// Counters give the medians in milliseconds, the word count and the ratios
// editor/peer (below 1: faster); "check_ms" is our checker alone on the
// word list, without the word walk and the marking.
#include <benchmark/benchmark.h>
#include <enchant.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/htspellwin/htspellwin.h"
#include "editorbench.h"

namespace ht {
namespace {

constexpr char kPage[] = "/usr/share/doc/python3.11-doc/html/contents.html";
constexpr int kRuns = 5;

// Every container with a flow of its own checks its words again.
void MarkAll(THtDocument* D) {
  for (TElement* e = D; e; e = e->NextElement()) e->Flags.Exclude(efSpellChecked);
  for (TElement* e = D; e; e = e->NextElement())
    if (e->SelfFlow) e->ProcessSpellcheck();
}

// Wall time of "hunspell -l -d en_US" over File, or a negative value when
// it fails.
double RunHunspell(const std::string& File) {
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(("hunspell -l -d en_US '" + File + "' >/dev/null 2>&1").c_str());
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? t : -1;
}

// The median of kRuns hunspell runs over the words, start-up taken off;
// negative when hunspell is missing or fails.
double HunspellSeconds(const std::vector<String>& Words) {
  if (std::system("command -v hunspell >/dev/null 2>&1") != 0) return -1;
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string words = dir + "/ht_bench_spell_words.txt", empty = dir + "/ht_bench_spell_empty.txt";
  {
    std::ofstream w(words, std::ios::binary), e(empty, std::ios::binary);
    for (const String& s : Words) w << StringToUTF8(s) << '\n';
  }
  std::vector<double> start, runs;
  for (int i = 0; i < kRuns; ++i) {
    start.push_back(RunHunspell(empty));
    runs.push_back(RunHunspell(words));
  }
  std::remove(words.c_str());
  std::remove(empty.c_str());
  const double s = bench::MedianOf(start), r = bench::MedianOf(runs);
  return s < 0 || r < 0 ? -1 : std::max(1e-6, r - s);
}

// The median of kRuns Enchant passes over the words; negative without an
// en_US dictionary.
double EnchantSeconds(const std::vector<std::string>& Words, int& Misspelled) {
  EnchantBroker* broker = enchant_broker_init();
  if (!broker) return -1;
  EnchantDict* dict = enchant_broker_request_dict(broker, "en_US");
  if (!dict) {
    enchant_broker_free(broker);
    return -1;
  }
  const double t = bench::Median(
      kRuns, [&] { Misspelled = 0; },
      [&] {
        for (const std::string& w : Words) Misspelled += enchant_dict_check(dict, w.data(), static_cast<ssize_t>(w.size())) != 0;
      });
  enchant_broker_free_dict(broker, dict);
  enchant_broker_free(broker);
  return t;
}

void BM_EditorSpellMarking(benchmark::State& State) {
  const std::string html = bench::ReadFileBytes(kPage);
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewPageEditor(State, form.get(), html);
  if (!ed) return;
  HtSpellWinStartup();
  if (!HtLiveSpellChecker) {
    State.SkipWithError("no hunspell dictionary is installed");
    return;
  }
  ed->SetSpellChecking(true);
  ed->GetContentHeight();
  // The words the editor's walk hands over, once.
  std::vector<String> words;
  ed->SetOnSpellCheck([&](TElement*, const String& W) {
    words.push_back(W);
    return true;
  });
  MarkAll(ed->Doc());
  ed->SetOnSpellCheck(nullptr);
  std::vector<std::string> utf8;
  for (const String& w : words) utf8.push_back(StringToUTF8(w));

  for (auto _ : State) {
    const double marking = bench::Median(kRuns, [] {}, [&] { MarkAll(ed->Doc()); });
    int wrong = 0;
    const double check = bench::Median(
        kRuns, [&] { wrong = 0; },
        [&] {
          for (const String& w : words) wrong += !HtLiveSpellChecker->CheckWord(w, String());
        });
    State.SetIterationTime(marking);
    State.counters["words"] = static_cast<double>(words.size());
    State.counters["misspelled"] = wrong;
    State.counters["marking_ms"] = marking * 1e3;
    State.counters["check_ms"] = check * 1e3;
    const double hun = HunspellSeconds(words);
    if (hun > 0) {
      State.counters["hunspell_l_ms"] = hun * 1e3;
      State.counters["marking/hunspell_l"] = marking / hun;
    }
    int enchantWrong = 0;
    const double ench = EnchantSeconds(utf8, enchantWrong);
    if (ench > 0) {
      State.counters["enchant_ms"] = ench * 1e3;
      State.counters["enchant_misspelled"] = enchantWrong;
      State.counters["marking/enchant"] = marking / ench;
      State.counters["check/enchant"] = check / ench;
    }
  }
  HtSpellWinShutdown();
}
BENCHMARK(BM_EditorSpellMarking)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
