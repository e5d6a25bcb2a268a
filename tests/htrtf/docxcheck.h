// Helpers of the DOCX converter tests: packages built in memory from the
// texts of their parts, and the body of the converted HTML.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htrtf/htrtf.h"
#include "ziptestwriter.h"

namespace ht::docxtest {

struct Part {
  std::string Name;
  std::string Data;
};

inline std::string Package(const std::vector<Part>& Parts) {
  std::vector<testzip::Entry> entries;
  for (const Part& p : Parts) {
    testzip::Entry e;
    e.Name = p.Name;
    e.Data = p.Data;
    entries.push_back(e);
  }
  return testzip::Zip(entries);
}

// The HTML as the String interface gives it. Without an image event (which
// sees each picture once), the package is converted to UTF-8 as well, and
// those bytes must be the text's.
inline std::string ConvertPackage(const std::string& Zip, const TRTFPrepareImageEvent& Event = {}) {
  const TBytes bytes(Zip.begin(), Zip.end());
  TDOCXConverter c;
  c.SetOnPrepareImage(Event);
  c.ParseBytes(bytes);
  const std::string html = StringToUTF8(c.HTML());
  if (!Event) {
    // A check, not work of the conversion: tests counting the work see one.
    const int64_t scanned = TDOCXConverter::RelationshipsScanned;
    TDOCXConverter utf8(true);
    utf8.ParseBytes(bytes);
    EXPECT_EQ(utf8.TakeUTF8(), html);
    TDOCXConverter::RelationshipsScanned = scanned;
  }
  return html;
}

// The document part around the body content.
inline std::string Document(const std::string& Body, const std::string& Before = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document>" + Before + "<w:body>" + Body +
         "</w:body></w:document>";
}

// The converted HTML of a package of a document and further parts.
inline std::string Convert(const std::string& Body, std::vector<Part> More = {},
                           const TRTFPrepareImageEvent& Event = {}) {
  More.insert(More.begin(), {"word/document.xml", Document(Body)});
  return ConvertPackage(Package(More), Event);
}

inline constexpr char kBodyStart[] = "</style><body><body>";
inline constexpr char kBodyEnd[] = "</body></html></body>";

// What the body content became.
inline std::string Body(const std::string& Html) {
  const size_t start = Html.find(kBodyStart);
  EXPECT_NE(start, std::string::npos) << Html;
  EXPECT_TRUE(Html.ends_with(kBodyEnd)) << Html;
  if (start == std::string::npos || !Html.ends_with(kBodyEnd)) return Html;
  const size_t from = start + sizeof(kBodyStart) - 1;
  return Html.substr(from, Html.size() - (sizeof(kBodyEnd) - 1) - from);
}

// The style sheet between the style start tag and its end.
inline std::string StyleSheet(const std::string& Html) {
  const size_t start = Html.find("<style type=\"text/css\">\r\n");
  const size_t end = Html.find("</style>");
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  if (start == std::string::npos || end == std::string::npos) return Html;
  return Html.substr(start, end - start);
}

struct Case {
  std::string In;   // body content
  std::string Out;  // what it becomes
};

inline void Check(const std::vector<Case>& Cases, const std::vector<Part>& More = {}) {
  for (const Case& c : Cases) EXPECT_EQ(Body(Convert(c.In, More)), c.Out) << c.In;
}

}  // namespace ht::docxtest
