// A one-line outline of a node tree for tree-building tests: an element is
// its tag, its attributes in brackets and its children in parentheses; text
// is quoted; comments, processing instructions, CDATA, script and style show
// their kind and content in braces.
#pragma once

#include <algorithm>
#include <string>

#include "base/ustring.h"
#include "htmlpars/htmlpars.h"

namespace ht {

inline std::string DumpNode(const THtNode* N);

inline std::string DumpChildren(const THtNode* N) {
  std::string s;
  if (!N->FNodes) return s;
  for (THtNode* c : *N->FNodes) {
    if (!s.empty()) s += ' ';
    s += DumpNode(c);
  }
  return s;
}

inline std::string DumpNode(const THtNode* N) {
  std::string content = StringToUTF8(N->FContent);
  switch (N->TagType) {
    case htComment: return "!{" + content + "}";
    case htDirective: return "?{" + content + "}";
    case htCData: return "cdata{" + content + "}";
    default: break;
  }
  if (N->FTag.empty()) return "\"" + content + "\"";
  std::string s = StringToUTF8(N->FTag);
  if (N->TagType == htScript || N->TagType == htStyle) s += "{" + content + "}";
  if (N->FAttributes && N->FAttributes->Count > 0) {
    s += '[';
    for (int i = 0; i < N->FAttributes->Count; ++i) {
      if (i) s += ' ';
      s += StringToUTF8(N->FAttributes->GetName(i)) + "=" + StringToUTF8(N->FAttributes->GetValue(i));
    }
    s += ']';
  }
  if (N->Count() > 0) s += "(" + DumpChildren(N) + ")";
  return s;
}

// Level of the deepest element below N, N counting as level 1.
inline int TreeDepth(const THtNode* N) {
  int d = 0;
  if (N->FNodes)
    for (THtNode* c : *N->FNodes)
      if (!c->FTag.empty()) d = std::max(d, TreeDepth(c));
  return d + 1;
}

}  // namespace ht
