// Tag lists of the tree builder that the writers share.
#pragma once

#include "base/ustring.h"

namespace ht {

// Elements that never have content: "br", "img", "link", "col", "hr",
// "frame", "input", "meta", "wbr".
bool IsVoidTag(StringView Tag);

// Inline formatting elements that a misnested end tag closes too early and
// that the builder reopens afterwards.
bool IsFormattingTag(StringView Tag);

// Start tags that close an open "p".
bool IsParagraphClosingTag(StringView Tag);

// Tags whose content belongs in "head".
bool IsHeadTag(StringView Tag);

// Elements whose first line break after the start tag is no content, and the
// length of such a break at the start of a text (0 when there is none).
bool DropsLeadingBreak(StringView Tag);
size_t LeadingBreakLength(StringView Text);

// Deepest nesting the builder creates elements at, counting the node the
// parse started in as level 1 (a few more levels may come from reopened
// formatting elements and from rows and cells inserted into tables).
inline constexpr int MaxParseDepth = 257;

}  // namespace ht
