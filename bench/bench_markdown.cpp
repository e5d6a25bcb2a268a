// Markdown to HTML side by side: our converter, cmark and md4c read the same
// UTF-8 documents in process. The documents are generated README-like text
// (headings, lists, code, tables, links, emphasis; 1 MB and 10 MB),
// Markdown files found on the machine, the CommonMark reference text when
// HT_COMMONMARK_TEXT names its file, and pathological inputs: deep
// quotes, long runs of unmatched markers, a paragraph of 100,000 lines, one
// 10 MB line and a table row of 5,000 cells. The dialects differ, so the
// outputs differ; the figures compare speed on the same bytes.
//
// "ours" is the String interface: its timing includes turning the bytes
// into UTF-16 text, since the peers read UTF-8 themselves, but not encoding
// the output. Its /cold rows (ht_coldconvert's md-string) start from the
// text instead, decoded before the timer as the file is read before it,
// and read in place (its caller keeps it, as the peers' callers keep the
// bytes): each converter timed from the input it takes. "ours-utf8" is the
// streamed conversion, UTF-8 in and out, as the peers work; its output
// goes to a callback, as md4c's does (which only sums the sizes).
//
// The HTML highlighter runs over a 1 MB page.
#include <benchmark/benchmark.h>

#include <cmark.h>
#include <md4c-html.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coldrun.h"
#include "htmarkdown/htmarkdown.h"
#include "htsyntax/htsyntax.h"
#include "htutils/faststring.h"
#include "htutils/startup.h"

namespace {

using namespace ht;

// ---- documents ---------------------------------------------------------------

// A small deterministic generator, so every run reads the same text.
class TRandom {
 public:
  uint32_t Next(uint32_t N) {
    FState = FState * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(FState >> 33) % N;
  }

 private:
  uint64_t FState = 42;
};

const char* const kWords[] = {"engine", "parser", "table", "layout", "value", "option", "render",
                              "stream", "cache", "buffer", "token", "format", "build", "install",
                              "the", "a", "of", "to", "and", "with", "for", "when", "each", "line"};

std::string Sentence(TRandom& R, bool Inline) {
  std::string s;
  int n = 6 + static_cast<int>(R.Next(12));
  for (int i = 0; i < n; ++i) {
    std::string w = kWords[R.Next(sizeof kWords / sizeof *kWords)];
    uint32_t k = Inline ? R.Next(14) : 99;
    if (k == 0) w = "*" + w + "*";
    else if (k == 1) w = "**" + w + "**";
    else if (k == 2) w = "`" + w + "()`";
    else if (k == 3) w = "[" + w + "](https://example.org/" + w + ")";
    else if (k == 4) w = "~~" + w + "~~";
    s += (i ? " " : "") + w;
  }
  return s + ".";
}

std::string ReadmeBlock(TRandom& R) {
  std::string s = "## " + Sentence(R, false) + "\n\n";
  for (int p = 0; p < 2; ++p) {
    for (int l = 0; l < 3; ++l) s += Sentence(R, true) + "\n";
    s += "\n";
  }
  for (int i = 0; i < 4; ++i) {
    s += "- " + Sentence(R, true) + "\n";
    if (i == 1) s += "    - " + Sentence(R, true) + "\n";
  }
  s += "\n1. first step\n2. " + Sentence(R, true) + "\n\n";
  s += "```cpp\nint main() {\n  return run(argc, argv);  // " + Sentence(R, false) + "\n}\n```\n\n";
  s += "| Option | Default | Meaning |\n|:---|:---:|---:|\n";
  for (int r = 0; r < 3; ++r) s += "| `opt" + std::to_string(r) + "` | " + std::to_string(R.Next(100)) + " | " + Sentence(R, true) + " |\n";
  s += "\n> " + Sentence(R, true) + "\n\nSee the [manual][man] and ![logo](logo.png \"Logo\").\n\n";
  return s;
}

std::string Readme(size_t Size) {
  TRandom r;
  std::string s = "# Project\n\n[man]: https://example.org/manual \"Manual\"\n\n";
  while (s.size() < Size) s += ReadmeBlock(r);
  return s;
}

std::string Repeat(const std::string& Unit, size_t Times) {
  std::string s;
  s.reserve(Unit.size() * Times);
  for (size_t i = 0; i < Times; ++i) s += Unit;
  return s;
}

std::string OneLine(size_t Size) {
  TRandom r;
  std::string s;
  while (s.size() < Size) s += Sentence(r, true) + " ";
  return s + "\n";
}

std::string TableRow() {
  return "|" + Repeat(" cell |", 5000) + "\n|" + Repeat("---|", 5000) + "\n|" + Repeat(" *x* |", 5000) + "\n";
}

// The Markdown files of the machine's documentation, joined.
std::string RealMarkdown(size_t& Files) {
  std::string all;
  Files = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() != ".md" || !it->is_regular_file(ec)) continue;
    std::ifstream f(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    all += ss.str() + "\n\n";
    ++Files;
  }
  return all;
}

// The file Path names, or nothing (the document is then left out).
std::string FileText(const char* Path) {
  if (!Path || !*Path) return {};
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A page for the HTML highlighter: tags with attributes, text, comments,
// entities, a script.
std::string HtmlPage(size_t Size) {
  std::string unit =
      "<div class=\"card\" id=c1><h2 title='Heading'>Title &amp; more</h2>\n"
      "<p>Some <b>bold</b> text, a <a href=\"https://example.org/?a=1&b=2\" target=_blank>link</a>"
      " and an image <img src=\"pic.png\" alt=\"A picture\" width=200>.</p>\n"
      "<!-- a comment with <tags> inside -->\n<ul><li>one</li><li>two</li></ul></div>\n";
  std::string s = "<!DOCTYPE html><html><head><script>var x = 1 < 2;</script></head><body>\n";
  while (s.size() < Size) s += unit;
  return s + "</body></html>\n";
}

// ---- the converters ----------------------------------------------------------------

size_t ConvertOurs(const std::string& Bytes) {
  TMDParser p(UTF8ToString(Bytes));
  p.Render();
  return static_cast<size_t>(p.OutStream->TotalLength());
}

size_t ConvertOursUTF8(const std::string& Bytes) {
  size_t n = 0;
  TMDParser::ConvertUTF8(Bytes, [&](std::string_view S) { n += S.size(); });
  return n;
}

size_t ConvertCmark(const std::string& Bytes) {
  char* html = cmark_markdown_to_html(Bytes.data(), Bytes.size(), CMARK_OPT_DEFAULT);
  size_t n = std::strlen(html);
  std::free(html);
  return n;
}

void CollectMd4c(const MD_CHAR* Text, MD_SIZE Size, void* Userdata) {
  *static_cast<size_t*>(Userdata) += Size;
  benchmark::DoNotOptimize(Text);
}

size_t ConvertMd4c(const std::string& Bytes) {
  size_t n = 0;
  md_html(Bytes.data(), static_cast<MD_SIZE>(Bytes.size()), CollectMd4c, &n,
          MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH, 0);
  return n;
}

// The streamed conversion writes the bytes of the whole one: checked on
// every document before the streamed one is timed, the real files above all.
bool StreamedMatchesWhole(const std::string& Bytes) {
  std::string streamed;
  TMDParser::ConvertUTF8(Bytes, [&](std::string_view S) { streamed += S; });
  TMDParser p(UTF8ToString(Bytes));
  p.Render();
  return streamed == StringToUTF8(p.OutStream->AsString());
}

using TConverter = size_t (*)(const std::string&);

void Run(benchmark::State& State, const std::string& Doc, TConverter Converter) {
  size_t out = 0;
  for (auto _ : State) {
    out = Converter(Doc);
    benchmark::DoNotOptimize(out);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Doc.size()));
  State.counters["out_KB"] = static_cast<double>(out) / 1024;
}

void HighlightHtml(benchmark::State& State, const std::string& Page) {
  String code = UTF8ToString(Page);
  size_t out = 0;
  for (auto _ : State) {
    out = THtHTMLHighlight::Convert(code).size();
    benchmark::DoNotOptimize(out);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Page.size()));
}

struct TRegistrar {
  TRegistrar() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    size_t files = 0;
    struct TDoc {
      std::string Name;
      std::shared_ptr<std::string> Text;
    } docs[] = {
        {"readme/1MB", std::make_shared<std::string>(Readme(1 << 20))},
        {"readme/10MB", std::make_shared<std::string>(Readme(10 << 20))},
        {"real", std::make_shared<std::string>(RealMarkdown(files))},
        {"commonmark", std::make_shared<std::string>(FileText(std::getenv("HT_COMMONMARK_TEXT")))},
        {"quotes-100k", std::make_shared<std::string>(Repeat(">", 100000) + " deep\n")},
        {"brackets-100k", std::make_shared<std::string>(Repeat("[", 100000) + "\n")},
        {"parens-100k", std::make_shared<std::string>("x " + Repeat("(", 100000) + "\n")},
        {"angles-100k", std::make_shared<std::string>("x " + Repeat("<", 100000) + "\n")},
        {"stars-100k", std::make_shared<std::string>("x " + Repeat("*", 100000) + "\n")},
        {"backticks-100k", std::make_shared<std::string>("x " + Repeat("`", 100000) + "\n")},
        {"links-100k", std::make_shared<std::string>(Repeat("[a](", 100000) + "\n")},
        {"paragraph-100k-lines", std::make_shared<std::string>(Repeat("word word word\n", 100000))},
        {"line-10MB", std::make_shared<std::string>(OneLine(10 << 20))},
        {"row-5000-cells", std::make_shared<std::string>(TableRow())},
    };
    struct TPeer {
      const char* Name;
      TConverter Converter;
    } peers[] = {{"ours", ConvertOurs}, {"ours-utf8", ConvertOursUTF8}, {"cmark", ConvertCmark}, {"md4c", ConvertMd4c}};
    for (const TDoc& d : docs) {
      if (d.Text->empty()) continue;
      std::string docName = d.Name == "real" ? "real-" + std::to_string(files) + "-files-" +
                                                   std::to_string(d.Text->size() >> 10) + "KB"
                                             : d.Name;
      // The cold mode: one conversion in a fresh process (coldrun.h), for
      // the documents an editor opens.
      if (d.Name == "readme/1MB" || d.Name == "real" || d.Name == "commonmark") {
        for (const TPeer& p : peers) {
          const std::string name = "Markdown/" + docName + "/" + p.Name + "/cold";
          auto text = d.Text;
          const std::string peer = p.Name;
          std::string k = peer == "ours" ? "md-string" : peer == "ours-utf8" ? "md" : "md-" + peer, file = d.Name;
          for (char& ch : file) if (ch == '/') ch = '_';
          benchmark::RegisterBenchmark(name.c_str(), [text, k, file](benchmark::State& S) {
            const std::string path = htbench::WriteColdInput(file + "_" + k + ".md", *text);
            htbench::RunColdConversions(S, k, path);
            std::remove(path.c_str());
            S.SetBytesProcessed(S.iterations() * static_cast<int64_t>(text->size()));
          })->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
        }
      }
      for (const TPeer& p : peers) {
        std::string name = "Markdown/" + docName + "/" + p.Name;
        auto text = d.Text;
        TConverter c = p.Converter;
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [text, c](benchmark::State& S) {
          if (c == ConvertOursUTF8 && !StreamedMatchesWhole(*text)) {
            S.SkipWithError("the streamed conversion differs from the whole one");
            return;
          }
          Run(S, *text, c);
        });
        b->Unit(benchmark::kMillisecond);
        if (text->size() >= (5u << 20)) b->Iterations(3);
      }
    }
    auto page = std::make_shared<std::string>(HtmlPage(1 << 20));
    benchmark::RegisterBenchmark("HtmlHighlight/1MB", [page](benchmark::State& S) { HighlightHtml(S, *page); })
        ->Unit(benchmark::kMillisecond);
  }
};

const TRegistrar gRegistrar;

}  // namespace
