// Reading a PDF by its bytes: the header, the page objects with their
// media boxes and the base names of the embedded fonts.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace ht::test {

struct TPdfFacts {
  bool Header = false;
  // Each page's /MediaBox as written: "[ 0 0 595.5 842.25 ]" -> "595.5 842.25".
  std::vector<std::string> MediaBoxes;
  // /BaseFont names without the subset tag.
  std::vector<std::string> Fonts;
};

inline TPdfFacts ReadPdfFacts(const std::string& Pdf) {
  TPdfFacts f;
  f.Header = Pdf.rfind("%PDF-", 0) == 0;
  const std::regex page(R"(/Type\s*/Page\b[^s][\s\S]*?/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
  for (auto it = std::sregex_iterator(Pdf.begin(), Pdf.end(), page); it != std::sregex_iterator();
       ++it)
    f.MediaBoxes.push_back((*it)[1].str() + " " + (*it)[2].str());
  const std::regex font(R"(/BaseFont\s*/(?:[A-Z]{6}\+)?([A-Za-z0-9-]+))");
  for (auto it = std::sregex_iterator(Pdf.begin(), Pdf.end(), font); it != std::sregex_iterator();
       ++it)
    f.Fonts.push_back((*it)[1].str());
  return f;
}

}  // namespace ht::test
