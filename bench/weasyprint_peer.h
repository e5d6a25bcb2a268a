// WeasyPrint as the side-by-side peer of the layout and paging benchmarks.
// It runs as a Python process (Debian's weasyprint, installed by
// tools/bench) that parses the page once and times only its render(), the
// cascade, layout and pagination of the whole document; the median of the
// runs and the page count are printed back to us.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ht::bench {

inline bool WeasyPrintInstalled() {
  return std::system("/usr/bin/python3 -c 'import weasyprint' >/dev/null 2>&1") == 0;
}

// WeasyPrint's median render time in seconds for the page in File over
// Runs runs; negative when it cannot run. Pages, when given, receives the
// number of pages it made. A non-empty FontConfig pins its fonts to that
// fontconfig file (the one our real-font surfaces read).
inline double WeasyPrintMedian(const std::string& File, int Runs, int* Pages = nullptr,
                               const std::string& FontConfig = std::string()) {
  const std::string env = FontConfig.empty() ? std::string() : "FONTCONFIG_FILE='" + FontConfig + "' ";
  const std::string cmd =
      env +
      "/usr/bin/python3 -c \"import sys, time, statistics\n"
      "from weasyprint import HTML\n"
      "doc = HTML(filename=sys.argv[1])\n"
      "t = []\n"
      "for _ in range(int(sys.argv[2])):\n"
      "    s = time.perf_counter(); r = doc.render(); t.append(time.perf_counter() - s)\n"
      "print(statistics.median(t), len(r.pages))\" '" +
      File + "' " + std::to_string(Runs) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[96] = {};
  const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
  const int rc = pclose(p);
  if (!got || rc != 0) return -1;
  char* end = nullptr;
  const double seconds = std::strtod(buf, &end);
  if (Pages) *Pages = static_cast<int>(std::strtol(end, nullptr, 10));
  return seconds;
}

}  // namespace ht::bench
