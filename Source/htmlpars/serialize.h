// Escaping of text and attribute values for markup output, and the
// attribute writers of the node serialisers. The node writers themselves
// (FastInnerHTML, FastFormattedHTML, the text extractors) are virtual
// operations of THtmlNode.
#pragma once

#include "base/ustring.h"

namespace ht {

class THtAttributes;
class TFastString;
class TFastRawString;

// Text content: "&", "<", ">" and U+00A0 as named references, U+0000 to
// U+0008 as decimal references, a surrogate pair as "&#x" + six upper-case
// hexadecimal digits + ";", characters outside the ranges written as they
// are through the reverse entity map; an unpaired surrogate becomes U+FFFD.
// ExtraLength: -1 lets the function count the added length itself (and
// hand S back when nothing needs escaping); a caller that counted it with
// the same rule passes it on to size the result.
String HtmlEscape(const String& S, int ExtraLength = -1);
// HtmlEscape's output added to FS, in one pass.
void HtmlEscapeInto(StringView S, TFastString& FS);
// Attribute values: U+0000 to U+0009, LF and CR as numeric references, the
// double quotation mark, "&", "<", ">" as named ones, U+00A0 as "&nbsp;"
// (HTML) or "&#160;" (XML); an unpaired surrogate becomes U+FFFD.
String HtmlAttrEscape(const String& S, int ExtraLength = -1);
// HtmlAttrEscape's output added to FS, in one pass.
void HtmlAttrEscapeInto(StringView S, TFastString& FS);
String XmlAttrEscape(const String& S, int ExtraLength = -1);

// The added length each escaper would produce for S.
int HtmlEscapeLength(StringView S);
int HtmlAttrEscapeLength(StringView S);
int XmlAttrEscapeLength(StringView S);

// Attribute writers of THtAttributes.
// All attributes as name="value" separated by one space (HTML escaping).
String AsString(const THtAttributes& A);
// " name=\"value\"" for each attribute (XML escaping for a case-sensitive
// list); a case-insensitive list writes an attribute whose value equals its
// name as the bare name.
void FastAsString(const THtAttributes& A, TFastString& FS);
// The full form of every attribute, as UTF-8.
void FastAsUTF8String(const THtAttributes& A, TFastRawString& FS);

}  // namespace ht
