// Small text tests shared by the classifier and the inline converter.
#pragma once

#include "base/ustring.h"

namespace ht {

inline bool IsMDBlank(Char C) { return C <= u' '; }

// S without leading and trailing blanks, without a copy.
inline StringView TrimView(StringView S) {
  while (!S.empty() && IsMDBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsMDBlank(S.back())) S.remove_suffix(1);
  return S;
}

// The text between "<" and ">" (trimmed) is an automatic link rather than a
// tag: one word holding a ".", ":" or "@" ("<www.x.org>", "<me@x.org>");
// a tag with attributes has blanks, and URLs in its attribute values do
// not make it a link.
inline bool IsAutoLink(StringView Inner) {
  bool mark = false;
  for (Char c : Inner) {
    if (IsMDBlank(c)) return false;
    if (c == u'.' || c == u':' || c == u'@') mark = true;
  }
  return mark;
}

// The text between "<" and ">" is a tag: a comment or declaration, or a
// known element name (after an optional "/") followed by nothing, a blank
// or "/". Anything else in angle brackets is text.
bool IsRawTag(StringView Inner);

}  // namespace ht
