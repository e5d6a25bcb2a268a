// One conversion in a fresh process, as an editor does on open or paste:
// the allocator has given nothing back yet and every large buffer is new.
// Usage: ht_coldconvert KIND FILE, KIND one of md (the streamed UTF-8
// conversion), md-string (the String interface: UTF-16 in, the whole output
// held), md-cmark, md-md4c, rtf (the String interface), rtf-utf8 (the
// streamed conversion of the file's bytes), docx (ConvertFile, as the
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
#include <cmark.h>
#include <md4c-html.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// One conversion of Bytes; the size of the result, so nothing is optimised
// away.
size_t Convert(const std::string& Kind, const std::string& Bytes, const std::string& File) {
  if (Kind == "md") {
    size_t n = 0;
    TMDParser::ConvertUTF8(Bytes, [&](std::string_view S) { n += S.size(); });
    return n;
  }
  if (Kind == "md-string") {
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
  if (Kind == "rtf") return RTFtoHTML(Latin1ToString(Bytes)).size();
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

// Wall seconds; the CPU seconds into Cpu.
double Seconds(const std::string& Kind, const std::string& Bytes, const std::string& File, size_t& Out, double& Cpu) {
  const double c0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  Out += Convert(Kind, Bytes, File);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Cpu = CpuSeconds() - c0;
  return wall;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ht_coldconvert md|md-string|md-cmark|md-md4c|rtf|rtf-utf8|docx|docx-utf8|html FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  if (kind != "md" && kind != "md-string" && kind != "md-cmark" && kind != "md-md4c" && kind != "rtf" &&
      kind != "rtf-utf8" && kind != "docx" && kind != "docx-utf8" && kind != "html") {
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
    const long faults = MinorFaults();
    double coldCpu = 0;
    const double cold = Seconds(kind, bytes, argv[2], out, coldCpu);
    const long coldFaults = MinorFaults() - faults;
    double warm = 1e9, warmCpu = 1e9;
    for (int i = 0; i < 5; ++i) {
      double cpu = 0;
      warm = std::min(warm, Seconds(kind, bytes, argv[2], out, cpu));
      warmCpu = std::min(warmCpu, cpu);
    }
    std::printf("%.9f %.9f %zu %ld %.9f %.9f\n", cold, warm, out, coldFaults, coldCpu, warmCpu);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ht_coldconvert: %s\n", e.what());
    return 1;
  }
  return 0;
}
