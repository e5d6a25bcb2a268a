// Small types shared by the tokenizer, the parser and the nodes.
#pragma once

#include <cstdint>

#include "base/enums.h"
#include "base/exceptions.h"

namespace ht {

// Kinds of tokens, and of the items and nodes made from them. Text between
// tags is htString; htDirective is a processing instruction, htCustom a
// declaration such as a document type.
HT_ENUM(THTMLTokenType, uint8_t, htUnknown, htIdent, htSpace, htString, htTagStart, htTagEnd,
        htTagClose, htEq, htScript, htStyle, htComment, htDirective, htCData, htCustom)

HT_ENUM(THtmlEncoding, uint8_t, heDefault, heUTF8, heUTF16, heANSI)

// Malformed markup in XML mode.
HT_EXCEPTION_CLASS(EHtmlParserException, Exception)

inline constexpr char16_t SInvalidTagName[] = u"Invalid tag name %s. Line %d position %d";
inline constexpr char16_t SAttrValueExpected[] =
    u"Attribute %s value expected but %s found. Line %d position %d";
inline constexpr char16_t SChildNotFound[] = u"Child node not found";

}  // namespace ht
