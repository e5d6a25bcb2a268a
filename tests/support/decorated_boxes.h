// A page of Count inline-block boxes with every kind of decoration the
// border painter tells apart: mixed line styles, widths and colours, a
// transparent side, a missing one, unequal widths, like and unlike rounded
// corners, outlines and box shadows. Painted by the box decoration
// benchmark and by the test that counts a paint's allocations.
#pragma once

#include <string>

namespace ht::test {

inline std::string DecoratedBoxesHtml(int Count) {
  static const char* const kStyles[] = {"solid", "dashed", "dotted", "double", "groove", "ridge"};
  static const char* const kColors[] = {"#c00", "#0a0", "#00c", "#888", "#c80"};
  std::string h = "<html><body style=\"margin:8px\">";
  for (int i = 0; i < Count; ++i) {
    std::string s = "display:inline-block;width:" + std::to_string(40 + i % 7 * 10) +
                    "px;height:" + std::to_string(20 + i % 3 * 8) + "px;margin:6px;";
    s += "border:" + std::to_string(i % 4 + 1) + "px " + kStyles[i % 6] + " " + kColors[i % 5] + ";";
    if (i % 6 == 1) s += "border-top-color:transparent;border-left-width:3px;";
    if (i % 6 == 4) s += "border-right:none;border-bottom-width:5px;";
    if (i % 3 == 0) s += "border-radius:" + std::to_string(i % 10 + 2) + "px;";
    if (i % 9 == 2) s += "border-radius:4px 12px 6px 0;";
    if (i % 4 == 0) s += "outline:1px solid #333;outline-offset:2px;";
    if (i % 5 == 0) s += "box-shadow:2px 2px 4px rgba(0,0,0,0.4);";
    h += "<div style=\"" + s + "\"></div>";
  }
  return h + "</body></html>";
}

}  // namespace ht::test
