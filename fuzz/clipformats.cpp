// Clipboard readers: the first byte picks the reader (the HTML payload's
// fragment, "text/html" wrapped into the payload, a device-independent
// bitmap as a BMP file); the rest is the clipboard block. Any block must be
// read without going past its end, and what the readers give must hold
// together: a wrapped fragment reads back, a BMP's offsets lie inside it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "htplatform/clipformats.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  std::string_view Block(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  switch (Data[0] % 3) {
    case 0:
      (void)HtmlPayloadFragment(Block);
      break;
    case 1: {
      RawByteString P = WrapHtmlFragment(Block);
      RawByteString F = HtmlPayloadFragment(P);
      if (P.compare(P.size() - 18, 18, "<!--EndFragment-->") != 0) __builtin_trap();
      if (P.find(F) == RawByteString::npos) __builtin_trap();
      break;
    }
    default: {
      std::vector<uint8_t> B = DIBToBMP(Block);
      if (!B.empty()) {
        uint32_t Total = B[2] | B[3] << 8 | B[4] << 16 | uint32_t(B[5]) << 24;
        uint32_t Offset = B[10] | B[11] << 8 | B[12] << 16 | uint32_t(B[13]) << 24;
        if (Total != B.size() || Offset > Total || B.size() > Block.size() + 14) __builtin_trap();
      }
    }
  }
  return 0;
}
