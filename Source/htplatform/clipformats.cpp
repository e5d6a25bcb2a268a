#include "htplatform/clipformats.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "htutils/urlutils.h"

namespace ht {

namespace {

std::string Offset(size_t V) {
  char B[32];
  std::snprintf(B, sizeof B, "%06zu", V);
  return B;
}

RawByteString PayloadOf(std::string_view Utf8Html, std::string_view Url) {
  std::string Fragment(Utf8Html);
  Fragment += "\r\n";
  size_t Start = 0, End = 0;
  auto Header = [&] {
    std::string H = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:";
    H += Offset(Start);
    H += "\r\nEndFragment:";
    H += Offset(End);
    H += "\r\nSourceURL:";
    H += Url;
    H += "\r\n<!--StartFragment-->\r\n";
    return H;
  };
  // The offsets depend on the header's length, which grows with their
  // digits: settle on the length that holds its own offsets.
  std::string H = Header();
  for (;;) {
    Start = H.size();
    End = Start + Fragment.size();
    std::string N = Header();
    bool Settled = N.size() == H.size();
    H = std::move(N);
    if (Settled) break;
  }
  return H + Fragment + "<!--EndFragment-->";
}

// The number after Key in the payload's header lines; false when absent.
bool HeaderNumber(std::string_view Payload, std::string_view Key, size_t& Value) {
  size_t HeaderEnd = Payload.find("<!--StartFragment-->");
  std::string_view Head = Payload.substr(0, HeaderEnd);
  size_t P = Head.find(Key);
  if (P == std::string_view::npos) return false;
  P += Key.size();
  size_t Digits = 0;
  Value = 0;
  while (P < Head.size() && Head[P] >= '0' && Head[P] <= '9') {
    if (++Digits > 15) return false;
    Value = Value * 10 + static_cast<size_t>(Head[P++] - '0');
  }
  return Digits > 0;
}

uint32_t Le32(std::string_view S, size_t At) {
  uint32_t V = 0;
  for (int i = 3; i >= 0; i--) V = V << 8 | static_cast<uint8_t>(S[At + i]);
  return V;
}
uint16_t Le16(std::string_view S, size_t At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(S[At]) | static_cast<uint8_t>(S[At + 1]) << 8);
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  for (int i = 0; i < 4; i++) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

// A whole document (a word processor's "text/html") gives its body's
// content: its head and the html and body tags are no part of what was
// copied. A fragment without a body tag is kept as it is.
String BodyContent(const String& Html) {
  const String lower = LowerCase(Html);
  size_t open = lower.find(u"<body");
  while (open != String::npos && open + 5 < lower.size() && lower[open + 5] != u'>' && lower[open + 5] > u' ')
    open = lower.find(u"<body", open + 5);
  if (open == String::npos) return Html;
  const size_t start = lower.find(u'>', open);
  if (start == String::npos) return Html;
  const size_t end = lower.rfind(u"</body");
  return Html.substr(start + 1, end == String::npos || end < start ? String::npos : end - start - 1);
}

}  // namespace

RawByteString HtmlClipboardPayload(const String& AHTML, const String& ASourceFile) {
  // URLEncode leaves only ASCII, so its 8-bit form is its UTF-8.
  return PayloadOf(StringToUTF8(AHTML), StringToUTF8(URLEncode(ASourceFile)));
}

RawByteString WrapHtmlFragment(std::string_view TextHtml) {
  String Html;
  if (TextHtml.size() >= 2 && static_cast<uint8_t>(TextHtml[0]) == 0xFF &&
      static_cast<uint8_t>(TextHtml[1]) == 0xFE) {
    // An odd last byte is no character.
    for (size_t i = 2; i + 1 < TextHtml.size(); i += 2)
      Html += static_cast<Char>(static_cast<uint8_t>(TextHtml[i]) |
                                static_cast<uint8_t>(TextHtml[i + 1]) << 8);
  } else {
    Html = UTF8ToString(TextHtml);
  }
  while (!Html.empty() && Html.back() == 0) Html.pop_back();
  return PayloadOf(StringToUTF8(BodyContent(Html)), "");
}

RawByteString HtmlPayloadFragment(std::string_view Payload) {
  size_t Start, End;
  if (!HeaderNumber(Payload, "StartFragment:", Start) ||
      !HeaderNumber(Payload, "EndFragment:", End) || Start > End || End > Payload.size())
    return RawByteString();
  std::string_view F = Payload.substr(Start, End - Start);
  if (F.size() >= 2 && F.substr(F.size() - 2) == "\r\n") F.remove_suffix(2);
  return RawByteString(F);
}

std::vector<uint8_t> DIBToBMP(std::string_view Dib) {
  if (Dib.size() < 12) return {};
  const uint64_t HeaderSize = Le32(Dib, 0);
  int64_t Width, Height;
  unsigned Bits;
  uint32_t Compression = 0, SizeImage = 0, Used = 0;
  uint64_t EntrySize = 4;
  if (HeaderSize == 12) {
    // The old core header: 16-bit sizes, three-byte colour entries.
    Width = Le16(Dib, 4);
    Height = Le16(Dib, 6);
    Bits = Le16(Dib, 10);
    EntrySize = 3;
  } else if (HeaderSize >= 40 && HeaderSize <= Dib.size()) {
    Width = static_cast<int32_t>(Le32(Dib, 4));
    Height = static_cast<int32_t>(Le32(Dib, 8));
    Bits = Le16(Dib, 14);
    Compression = Le32(Dib, 16);
    SizeImage = Le32(Dib, 20);
    Used = Le32(Dib, 32);
  } else {
    return {};
  }
  if (Height < 0) Height = -Height;
  // Three colour masks follow a 40-byte header with bit-field compression;
  // larger headers hold them inside.
  const uint64_t Masks = HeaderSize == 40 && Compression == 3 ? 12 : 0;
  const uint64_t Colours = Used != 0 ? Used : Bits <= 8 ? (uint64_t{1} << Bits) : 0;
  uint64_t Pixels = SizeImage;
  if (Pixels == 0) {
    if (Width < 0 || Bits > 64) return {};
    const uint64_t Row = (static_cast<uint64_t>(Width) * Bits + 31) / 32 * 4;
    if (Row != 0 && static_cast<uint64_t>(Height) > Dib.size() / Row) return {};
    Pixels = Row * static_cast<uint64_t>(Height);
  }
  const uint64_t Offset = HeaderSize + Masks + Colours * EntrySize;
  if (Colours > Dib.size() || Pixels > Dib.size() || Offset + Pixels > Dib.size()) return {};
  const uint64_t Total = 14 + Offset + Pixels;
  if (Total > 0xFFFFFFFFu) return {};
  std::vector<uint8_t> B;
  B.reserve(static_cast<size_t>(Total));
  B.push_back('B');
  B.push_back('M');
  Put32(B, static_cast<uint32_t>(Total));
  Put32(B, 0);
  Put32(B, static_cast<uint32_t>(14 + Offset));
  B.insert(B.end(), Dib.begin(), Dib.begin() + static_cast<ptrdiff_t>(Offset + Pixels));
  return B;
}

}  // namespace ht
