// One conversion in a fresh process, as an editor does on open or paste:
// the allocator has given nothing back yet and every large buffer is new.
// Usage: ht_coldconvert KIND FILE, KIND one of md (the streamed UTF-8
// conversion), md-string (the String interface: UTF-16 in, read where the
// caller holds it, the whole output held), md-string-moved (the same with
// the text moved into the parser, which gives it back when it goes: for a
// text of some hundred KB a mapping of its own, whose unmapping is a large
// part of a fresh process's conversion), md-cmark, md-md4c, rtf (the
// String interface), rtf-utf8 (the streamed conversion of the file's bytes), docx (ConvertFile, as the
// editor opens a package: the String interface, UTF-16 HTML), docx-utf8
// (ConvertFileUTF8: the same HTML as UTF-8 bytes), html (the file's
// UTF-8 HTML parsed into a document and laid out 800 wide on the measuring
// surface: the size is the laid-out height in 1/64 px). Prints the seconds of the first
// conversion and the best of the next five (the same process, warm), the
// size of the results, the page
// faults of the first conversion (each a first touch of fresh memory, what
// the cold figure mostly pays for), then the process's CPU seconds of the
// first conversion and the least of the next five (less moved by other
// processes' load than the wall time), separated by blanks. Reading the file
// (but for docx, which reads the package itself) and the start-up routines
// are not timed.
//
// Each converter is timed from its own input on: the peers read the file's
// bytes as they are, and the String kinds (md-string, rtf) get the text
// they take, decoded from the bytes before the timer starts, as the file
// is read before it (a caller holding a document holds it as text, and
// md-string's caller keeps it, as the others' callers keep the bytes). The
// kinds md-string-decode and rtf-decode time that decoding too, the
// figures these kinds gave before. md4c's peer writes no output at all:
// its callback only sums the sizes of the pieces, while md and md-string
// write every byte or unit of theirs (md-string holds the whole of it).
#include <cmark.h>
#include <md4c-html.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "htmarkdown/htmarkdown.h"
#include "htrtf/htrtf.h"
#include "htutils/faststring.h"
#include "htutils/startup.h"
#include "../../tests/support/engine_startup.h"
#include "../../tests/support/measure_canvas.h"

namespace {

using namespace ht;

void CollectMd4c(const MD_CHAR*, MD_SIZE Size, void* Userdata) { *static_cast<size_t*>(Userdata) += Size; }

// The kinds that take the text decoded before the timer starts.
bool TakesText(const std::string& Kind) { return Kind == "md-string" || Kind == "md-string-moved" || Kind == "rtf"; }

// The text a String kind takes, produced by its caller.
String InputText(const std::string& Kind, const std::string& Bytes) {
  return Kind == "rtf" ? Latin1ToString(Bytes) : UTF8ToString(Bytes);
}

// One conversion of Bytes, or of Text for the kinds that take it (moved
// in: the parser keeps its text); the size of the result, so nothing is
// optimised away.
size_t Convert(const std::string& Kind, const std::string& Bytes, const std::string& File, String& Text) {
  if (Kind == "md") {
    size_t n = 0;
    TMDParser::ConvertUTF8(Bytes, [&](std::string_view S) { n += S.size(); });
    return n;
  }
  if (Kind == "md-string") {
    TMDParser p(Text, TMDInPlace());
    p.Render();
    return static_cast<size_t>(p.OutStream->TotalLength());
  }
  if (Kind == "md-string-moved") {
    TMDParser p(std::move(Text));
    p.Render();
    return static_cast<size_t>(p.OutStream->TotalLength());
  }
  if (Kind == "md-string-decode") {
    TMDParser p(UTF8ToString(Bytes));
    p.Render();
    return static_cast<size_t>(p.OutStream->TotalLength());
  }
  if (Kind == "md-cmark") {
    char* html = cmark_markdown_to_html(Bytes.data(), Bytes.size(), CMARK_OPT_DEFAULT);
    const size_t n = std::strlen(html);
    std::free(html);
    return n;
  }
  if (Kind == "md-md4c") {
    size_t n = 0;
    md_html(Bytes.data(), static_cast<MD_SIZE>(Bytes.size()), CollectMd4c, &n, MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH,
            0);
    return n;
  }
  if (Kind == "html") {
    TOwned<THtDocument> doc(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
    doc->Parse(UTF8ToString(Bytes), heUTF16, 0);
    doc->CalcSize(800, 600);
    return static_cast<size_t>(doc->ContentHeight * 64);
  }
  if (Kind == "rtf") return RTFtoHTML(Text).size();
  if (Kind == "rtf-decode") return RTFtoHTML(Latin1ToString(Bytes)).size();
  if (Kind == "rtf-utf8") {
    size_t n = 0;
    RTFBytesToUTF8(Bytes, [&](std::string_view S) { n += S.size(); });
    return n;
  }
  // The editor's open path: the package read from its file, not from a
  // copy of its bytes in a memory stream.
  if (Kind == "docx-utf8") return TDOCXConverter::ConvertFileUTF8(UTF8ToString(File), nullptr, nullptr).size();
  return TDOCXConverter::ConvertFile(UTF8ToString(File), nullptr, nullptr).size();
}

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One timed conversion: its wall and CPU seconds and its page faults.
struct TRun {
  double Wall = 0, Cpu = 0;
  long Faults = 0;
};

// The text a String kind takes is made before the timer starts and before
// the faults are counted.
TRun Timed(const std::string& Kind, const std::string& Bytes, const std::string& File, size_t& Out) {
  String text;
  if (TakesText(Kind)) text = InputText(Kind, Bytes);
  TRun r;
  const long f0 = MinorFaults();
  const double c0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  Out += Convert(Kind, Bytes, File, text);
  r.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.Cpu = CpuSeconds() - c0;
  r.Faults = MinorFaults() - f0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: ht_coldconvert md|md-string|md-string-moved|md-string-decode|md-cmark|md-md4c|rtf|rtf-decode|rtf-utf8|docx|"
                 "docx-utf8|html FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  if (kind != "md" && kind != "md-string" && kind != "md-string-moved" && kind != "md-string-decode" &&
      kind != "md-cmark" && kind != "md-md4c" &&
      kind != "rtf" && kind != "rtf-decode" && kind != "rtf-utf8" && kind != "docx" && kind != "docx-utf8" &&
      kind != "html") {
    std::fprintf(stderr, "ht_coldconvert: unknown kind %s\n", argv[1]);
    return 2;
  }
  std::ifstream f(argv[2], std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "ht_coldconvert: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  if (kind == "html")
    test::StartEngine();
  else {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
  size_t out = 0;
  try {
    const TRun cold = Timed(kind, bytes, argv[2], out);
    double warm = 1e9, warmCpu = 1e9;
    // HT_COLD_ONLY set: the cold conversion alone (for a trace of its
    // faults), the warm figures left at 1e9.
    const int warmRuns = std::getenv("HT_COLD_ONLY") ? 0 : 5;
    for (int i = 0; i < warmRuns; ++i) {
      const TRun r = Timed(kind, bytes, argv[2], out);
      warm = std::min(warm, r.Wall);
      warmCpu = std::min(warmCpu, r.Cpu);
    }
    std::printf("%.9f %.9f %zu %ld %.9f %.9f\n", cold.Wall, warm, out, cold.Faults, cold.Cpu, warmCpu);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ht_coldconvert: %s\n", e.what());
    return 1;
  }
  return 0;
}
