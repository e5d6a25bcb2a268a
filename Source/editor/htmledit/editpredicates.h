// Tests of the tree the editing commands share: what counts as empty, as
// a placeholder, as a table part. Pure functions of the nodes.
#pragma once

#include "base/ustring.h"

namespace ht {

class THtNode;
class TElement;
class THtmlEditor;

inline constexpr Char kPlaceholderChar = u'\u00A0';

// An image, a form field, a control, embedded media or a drawing: what
// the reader sees though it may hold no text.
bool IsEmbeddedContent(TElement* E);
// No embedded content, and no children or only empty inline children.
bool IsEmptyInline(THtNode* Node);
// Only line breaks, blank texts, empty blocks and empty inline elements;
// an image or other replaced element is content.
bool IsEmptyElement(THtNode* Node);
// Node shows nothing once its child Skip (nil: none) is gone.
bool EmptyWithout(THtNode* Node, const THtNode* Skip);
// What removing list item E leaves behind, which a state of its removal
// holds: the list, or the list's parent when the list goes with its only
// item.
TElement* ItemRemovalScope(TElement* E);
// An empty or placeholder text, or a chain of single-child formatting
// elements ending in one (or in an element without children).
bool IsNbspContent(THtNode* Node);
// As IsNbspContent, but only an empty text counts.
bool IsEmptyTextContent(THtNode* Node);
bool IsNotTablePart(THtNode* Node);
bool HasVisibleText(TElement* E);

// E lies in generated content (::before, ::after): text the sheet shows,
// not the user's; the caret never stands in it and no edit reaches it.
bool InGeneratedContent(const TElement* E);

// "b", "i", "u", "s", "span" or "font".
bool IsFormattingTag(const String& Tag);
// The text is the single U+00A0 that keeps an empty block's height.
bool IsPlaceholder(THtNode* Node);
// Node lies in the document Root (its parent chain reaches it).
bool InDocument(const THtNode* Node, const THtNode* Root);
// Whether every line of Body lies in E (selectiondelete.cpp).
bool HoldsAllLines(TElement* Body, TElement* E);
// Body begins with a blank text; with a text whose head is blanks
// (selectiondelete.cpp). A page read again drops either.
bool LeadingBlankText(TElement* Body);
class TTextElement;
TTextElement* BlankLedText(TElement* Body);

}  // namespace ht
