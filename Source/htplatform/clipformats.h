// The clipboard's byte formats, apart from the clipboard itself so they can
// be tested and fuzzed over any bytes.
//
// The HTML payload ("HTML Format"): lines ending in CRLF
//   Version:0.9 / StartHTML:-1 / EndHTML:-1 / StartFragment:<offset> /
//   EndFragment:<offset> / SourceURL:<encoded source> / <!--StartFragment-->
// then the fragment in UTF-8 and CRLF, then "<!--EndFragment-->" without a
// line break. Offsets count bytes from the payload's first byte; each is
// written with at least six digits and as many as it needs, so fragments of
// a million bytes and more keep their offsets exact.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/ustring.h"

namespace ht {

// The payload for the HTML with the source location (URL-encoded here);
// no terminating zero.
RawByteString HtmlClipboardPayload(const String& AHTML, const String& ASourceFile);
// HTML that another program offered as "text/html" (UTF-16 when it starts
// with FF FE, otherwise UTF-8) wrapped into the payload, with an empty
// source location.
RawByteString WrapHtmlFragment(std::string_view TextHtml);
// The fragment of a payload (StartFragment up to EndFragment, less the CRLF
// the writer put after it); "" when the offsets are missing or out of range.
RawByteString HtmlPayloadFragment(std::string_view Payload);
// A device-independent bitmap block (header, masks, colour table, pixels)
// as a BMP file: a 14-byte file header in front. Rows are padded to 4 bytes
// and a top-down (negative) height counts by its size; a block shorter than
// its header claims gives empty bytes.
std::vector<uint8_t> DIBToBMP(std::string_view Dib);

}  // namespace ht
