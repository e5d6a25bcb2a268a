// Small readers of WordprocessingML trees shared by the DOCX converter's
// files: elements by name, attribute values and integers as the package
// writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/ustring.h"
#include "htrtf/docxtree.h"

namespace ht::docx {

// Elements have a name; text, comments and the like have none.
inline bool IsElement(const TDocxNode* N) { return N && !N->FTag.empty(); }

// Calls F for every element child of E in order.
template <class F>
void ForChildren(const TDocxNode* E, F&& Fn) {
  if (!E) return;
  for (TDocxNode* c : E->Kids())
    if (IsElement(c)) Fn(c);
}

// The first element child named Tag; nil when there is none.
TDocxNode* Child(const TDocxNode* E, StringView Tag);
// The first element child, whatever its name.
TDocxNode* FirstChild(const TDocxNode* E);
// Child by child along "a/b/c".
TDocxNode* ChildPath(const TDocxNode* E, StringView Path);
// The first element named Tag below E in document order (E excluded),
// found without recursion.
TDocxNode* Descendant(TDocxNode* E, StringView Tag);
// Fn for E and every element below it, in document order, without
// recursion.
void ForEachElement(TDocxNode* E, const std::function<void(TDocxNode*)>& Fn);
// The elements named Tag below E in document order, none of them inside
// another.
std::vector<TDocxNode*> OutermostDescendants(TDocxNode* E, StringView Tag);
// The first element of Root's subtree (Root included) named Tag whose
// attribute Name equals Value.
TDocxNode* ElementWithAttr(TDocxNode* Root, StringView Tag, StringView Name, StringView Value);
// "w:val" of E; empty when E is nil or has none.
String Val(const TDocxNode* E);
String Attr(const TDocxNode* E, StringView Name);
// A whole decimal integer (optional sign, at most 18 digits).
bool ParseInteger(StringView S, int64_t& Value);
// The integer, or Default.
int64_t IntegerOr(StringView S, int64_t Default);
// An on/off property: off for "0", "false" and "off".
bool IsOn(StringView Val);
String ReplaceAll(StringView S, StringView From, StringView To);

}  // namespace ht::docx
