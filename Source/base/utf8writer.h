// A UTF-8 encoder for UTF-16 text held in pieces (a writer's chunks).
#pragma once

#include <cstddef>

#include "base/ustring.h"

namespace ht {

// UTF-8 of UTF-16 text handed over in pieces, the same bytes StringToUTF8
// gives for the pieces joined (a pair split between two pieces is one
// character). The bytes go to Sink block by block, so a long text held in
// pieces is encoded without being joined first.
class TUtf8Writer {
 public:
  using TSink = void (*)(void* Context, const char* Data, size_t Size);
  TUtf8Writer(TSink Sink, void* Context) : FSink(Sink), FContext(Context) {}
  TUtf8Writer(const TUtf8Writer&) = delete;
  TUtf8Writer& operator=(const TUtf8Writer&) = delete;

  void Add(StringView S);
  // Hands over what is held back; a high surrogate ending the text becomes
  // U+FFFD. Call once, after the last piece.
  void Finish();
  // Hands over the bytes held back, but for a high surrogate ending the
  // text, which waits for the next piece.
  void Drain() {
    if (FCount > 0) FSink(FContext, FBuf, FCount);
    FCount = 0;
  }
  // The bytes held back: what Finish would hand over now (a waiting high
  // surrogate counted as the U+FFFD it would become).
  size_t Held() const { return FCount + (FHigh ? 3 : 0); }

 private:
  static constexpr size_t kBlock = 2048;
  TSink FSink;
  void* FContext;
  size_t FCount = 0;
  Char FHigh = 0;  // a high surrogate that ended the last piece
  char FBuf[kBlock + 4];
  void Flush();
  void Put(uint32_t C);
};

}  // namespace ht
