// Compression facade: one-shot zlib-format compression and decompression of
// byte arrays through a replaceable process-wide implementation, and a
// read-only inflating stream over another stream.
#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

#include "base/exceptions.h"
#include "base/refcount.h"
#include "base/stream.h"

namespace ht {


HT_EXCEPTION_CLASS(EZlibError, EStreamError)
HT_EXCEPTION_CLASS(EZCompressionError, EZlibError)
HT_EXCEPTION_CLASS(EZDecompressionError, EZlibError)

inline constexpr char16_t SZInvalidOperation[] = u"Invalid ZStream operation!";

class IHtZipImplementation : public TInterfacedObject {
 public:
  virtual void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) = 0;
  // Dest must be sized by the caller to the uncompressed length.
  virtual void Decompress(const TBytes& Src, TBytes& Dest) = 0;
  virtual void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) = 0;
  virtual void ZDecompress(const TBytes& Src, TBytes& Dest) = 0;
};

// Forwards to the registered implementation (the default one is registered
// by the unit's start-up).
class THtZIP {
 public:
  static void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed = false);
  static void Decompress(const TBytes& Src, TBytes& Dest);
  static void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed = false);
  static void ZDecompress(const TBytes& Src, TBytes& Dest);
  // Replaces the implementation; nil drops it.
  static void RegisterImplementation(TRef<IHtZipImplementation> AImplementation);
  static TRef<IHtZipImplementation> Implementation();
};

class TDefZipImplementation : public IHtZipImplementation {
 public:
  void Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) override;
  void Decompress(const TBytes& Src, TBytes& Dest) override;
  void ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) override;
  void ZDecompress(const TBytes& Src, TBytes& Dest) override;
};

// Reads the decompressed bytes of compressed data that starts at the source's
// current position. Once the end of the compressed data is read, the source
// stands right after it. Corrupt or truncated data raises
// EZDecompressionError.
class TFixedZDecompressionStream : public TStream {
 public:
  // WindowBits 15: zlib format; -15: raw deflate; 31: gzip.
  explicit TFixedZDecompressionStream(TStream* Source, int WindowBits = 15, bool OwnsStream = false);
  ~TFixedZDecompressionStream() override;
  TFixedZDecompressionStream(const TFixedZDecompressionStream&) = delete;
  TFixedZDecompressionStream& operator=(const TFixedZDecompressionStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Read(TBytes& Buffer, int64_t Offset, int64_t Count);
  // Always raises: the stream is read-only.
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Write(const TBytes& Buffer, int64_t Offset, int64_t Count);
  // Positions in the decompressed data: backwards restarts from the start,
  // forwards reads and discards; from the end only with offset 0.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Decompresses everything once and caches the result.
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;

  bool OwnsStream = false;
  // The end of the compressed data has been read.
  bool StreamEnded() const { return FStreamEnded; }

 protected:
  // A source that ends before the compressed data does gives a short read
  // instead of an error; the caller checks what it got.
  bool FShortAtSourceEnd = false;

 private:
  void Restart();
  void Discard(int64_t Count);

  TStream* FSource;
  int64_t FStartPos;
  int64_t FConsumedPos;
  z_stream FZStream{};
  std::vector<uint8_t> FBuffer;
  int64_t FSize = -1;
  bool FStreamEnded = false;
};

}  // namespace ht
