// Small readers of WordprocessingML trees shared by the DOCX converter's
// files: elements by name, attribute values and integers as the package
// writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/ustring.h"
#include "htxml/xmlnode.h"

namespace ht::docx {

inline bool IsElement(const THtNode* N) {
  return N && !N->FTag.empty() && N->TagType != htComment && N->TagType != htDirective;
}

inline THtXMLNode* AsXMLNode(THtNode* N) { return static_cast<THtXMLNode*>(N); }

// Calls F for every element child of E in order.
template <class F>
void ForChildren(const THtXMLNode* E, F&& Fn) {
  if (!E || !E->FNodes) return;
  for (THtNode* c : *E->FNodes)
    if (IsElement(c)) Fn(AsXMLNode(c));
}

// The first element child named Tag; nil when there is none.
THtXMLNode* Child(const THtXMLNode* E, StringView Tag);
// The first element child, whatever its name.
THtXMLNode* FirstChild(const THtXMLNode* E);
// Child by child along "a/b/c".
THtXMLNode* ChildPath(const THtXMLNode* E, StringView Path);
// The first element named Tag below E in document order (E excluded),
// found without recursion.
THtXMLNode* Descendant(THtXMLNode* E, StringView Tag);
// Fn for E and every element below it, in document order, without
// recursion.
void ForEachElement(THtXMLNode* E, const std::function<void(THtXMLNode*)>& Fn);
// The elements named Tag below E in document order, none of them inside
// another.
std::vector<THtXMLNode*> OutermostDescendants(THtXMLNode* E, StringView Tag);
// The first element of Root's subtree (Root included) named Tag whose
// attribute Name equals Value.
THtXMLNode* ElementWithAttr(THtXMLNode* Root, StringView Tag, StringView Name, StringView Value);
// "w:val" of E; empty when E is nil or has none.
String Val(const THtXMLNode* E);
String Attr(const THtXMLNode* E, StringView Name);
// A whole decimal integer (optional sign, at most 18 digits).
bool ParseInteger(StringView S, int64_t& Value);
// The integer, or Default.
int64_t IntegerOr(StringView S, int64_t Default);
// An on/off property: off for "0", "false" and "off".
bool IsOn(StringView Val);
String ReplaceAll(StringView S, StringView From, StringView To);

}  // namespace ht::docx
