// Fuzz target of decompression: the first byte chooses the format (zlib,
// raw deflate, gzip) and the read pattern; the rest is the compressed data.
// The inflating stream is read in chunks, sought back and forth and asked
// its size; the one-shot decoder reads the same bytes. Only the engine's own
// exceptions may escape, and a zlib stream both decoders accept must give
// the same bytes.
#include <cstddef>
#include <cstdint>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htutils/compress.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() { HtUtilsStartup(); }
};

// Inflated output beyond this only slows the search down.
constexpr int64_t kMaxOut = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size < 1) return 0;
  const uint8_t flags = Data[0];
  const TBytes src(Data + 1, Data + Size);
  const int windowBits[] = {15, -15, 31};
  const int wb = windowBits[flags % 3];
  const int64_t chunk = 1 + (flags >> 2) * 37;

  TBytes streamed;
  bool streamOk = false;
  {
    TMemoryStream in;
    in.WriteBuffer(src.data(), static_cast<int64_t>(src.size()));
    in.SetPosition(0);
    TFixedZDecompressionStream z(&in, wb);
    try {
      uint8_t buf[4096];
      for (;;) {
        const int64_t n = z.Read(buf, std::min<int64_t>(chunk, sizeof buf));
        if (n <= 0) break;
        streamed.insert(streamed.end(), buf, buf + n);
        if (static_cast<int64_t>(streamed.size()) > kMaxOut) break;
      }
      streamOk = static_cast<int64_t>(streamed.size()) <= kMaxOut;
      if (streamOk) {
        if (z.Size() != static_cast<int64_t>(streamed.size())) __builtin_trap();
        // Back to the middle, read again: the same bytes.
        const int64_t mid = static_cast<int64_t>(streamed.size()) / 2;
        z.Seek(mid, soBeginning);
        const int64_t n = z.Read(buf, std::min<int64_t>(chunk, sizeof buf));
        for (int64_t i = 0; i < n; ++i)
          if (buf[i] != streamed[static_cast<size_t>(mid + i)]) __builtin_trap();
        z.Seek(0, soEnd);
        z.Seek(1, soCurrent);
      }
    } catch (const Exception&) {
      streamOk = false;
    }
  }

  if (wb == 15 && src.size() < 4096) {
    TBytes oneShot;
    bool ok = true;
    try {
      THtZIP::ZDecompress(src, oneShot);
    } catch (const Exception&) {
      ok = false;
    }
    if (ok && streamOk && oneShot != streamed) __builtin_trap();
  }
  return 0;
}
