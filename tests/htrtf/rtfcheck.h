// Helpers of the converter tests: the body of a converted document and the
// paragraphs it is made of.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htrtf/htrtf.h"

namespace ht::rtftest {

inline constexpr char16_t kFrameStart[] = u"<div class=\"part docbody\">";

// The body between the "div" start tag and its "</div>".
inline std::string Body(const String& Rtf) {
  const String html = RTFtoHTML(Rtf);
  const size_t start = html.find(kFrameStart);
  EXPECT_NE(start, String::npos);
  EXPECT_TRUE(html.ends_with(u"</div>"));
  const size_t from = start + std::char_traits<char16_t>::length(kFrameStart);
  return StringToUTF8(html.substr(from, html.size() - 6 - from));
}

// One paragraph of default formatting around Inner.
inline std::string P(const std::string& Inner, const std::string& Css = "") {
  return "<p class=\"MsoNormal\" style=\"" + Css + "\">" + Inner + "</p>";
}

struct Case {
  String In;
  std::string Out;
};

inline void Check(const std::vector<Case>& Cases) {
  for (const Case& c : Cases) EXPECT_EQ(Body(c.In), c.Out) << StringToUTF8(c.In);
}

}  // namespace ht::rtftest
