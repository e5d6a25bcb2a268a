// The "Built-in Types" page of Debian's python3.11-doc (tools/bench
// installs it), shared by the benchmarks that page it.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace ht::bench {

inline constexpr char kStdtypesPage[] = "/usr/share/doc/python3.11/html/library/stdtypes.html";

// The real page, without its style sheet links and scripts, with an A4
// page rule; empty when python3.11-doc is not installed.
inline std::string StdtypesDocument() {
  std::ifstream f(kStdtypesPage, std::ios::binary);
  if (!f) return std::string();
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  auto cut = [&](const std::string& Open, const std::string& Close) {
    for (size_t at = s.find(Open); at != std::string::npos; at = s.find(Open, at)) {
      const size_t end = s.find(Close, at);
      if (end == std::string::npos) break;
      s.erase(at, end + Close.size() - at);
    }
  };
  cut("<link", ">");
  cut("<script", "</script>");
  const size_t head = s.find("<head>");
  if (head == std::string::npos) return std::string();
  s.insert(head + 6, "<style>@page { size: A4; margin: 15px } body { margin: 8px }</style>");
  return s;
}

}  // namespace ht::bench
