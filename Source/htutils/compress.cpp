/*
 * Packs and unpacks byte arrays with zlib, and offers inflating as a readable stream. The THtZIP
 * calls go to whichever implementation is registered, and throw when there is none. The default
 * one uses zlib's one-shot functions, except that ZDecompress runs the inflating stream over the
 * input array. That stream only moves forward: it seeks by inflating and dropping data, and goes
 * back by restarting from where its source stood at construction.
 */
#include "htutils/compress.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace ht {

namespace {

constexpr int kInputBufferSize = 65536;
constexpr int64_t kZDecompressStep = 1048576;
constexpr int kDiscardBlock = 8192;

std::mutex gZipLock;
TRef<IHtZipImplementation> gZip;

// The reference is copied under the lock and used after it is released, so long calls do not block
// one another here.
TRef<IHtZipImplementation> Zip() {
  TRef<IHtZipImplementation> z = THtZIP::Implementation();
  if (!z) throw ENotSupported(u"No compression implementation registered");
  return z;
}

String ZMessage(int Code) { return Latin1ToString(zError(Code)); }

// A read-only stream over a byte array, without copying it.
class TBytesReadStream : public TStream {
 public:
  explicit TBytesReadStream(const TBytes& Bytes) : FBytes(Bytes) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    // Takes the smaller of what is left and Count, but never less than 0: with 10 bytes, FPos 8
    // and Count 5 it reads 2. A position past the end also gives 0.
    int64_t n = std::clamp<int64_t>(static_cast<int64_t>(FBytes.size()) - FPos, 0, std::max<int64_t>(Count, 0));
    if (n > 0) std::copy_n(FBytes.data() + FPos, n, static_cast<uint8_t*>(Buffer));
    FPos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    int64_t base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPos : static_cast<int64_t>(FBytes.size()));
    FPos = std::max<int64_t>(0, base + Offset);
    return FPos;
  }
  void SetSize(int64_t) override {}

 private:
  // Only a reference, so the array must outlive the stream.
  const TBytes& FBytes;
  int64_t FPos = 0;
};

}  // namespace

// --- facade -------------------------------------------------------------------

void THtZIP::Compress(const TBytes& Src, TBytes& Dest, bool BestSpeed) {
  Zip()->Compress(Src, Dest, BestSpeed);
}
void THtZIP::Decompress(const TBytes& Src, TBytes& Dest) { Zip()->Decompress(Src, Dest); }
void THtZIP::ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) {
  Zip()->ZCompress(Src, Dest, BestSpeed);
}
void THtZIP::ZDecompress(const TBytes& Src, TBytes& Dest) { Zip()->ZDecompress(Src, Dest); }

void THtZIP::RegisterImplementation(TRef<IHtZipImplementation> AImplementation) {
  std::lock_guard<std::mutex> lock(gZipLock);
  gZip = std::move(AImplementation);
}

TRef<IHtZipImplementation> THtZIP::Implementation() {
  std::lock_guard<std::mutex> lock(gZipLock);
  return gZip;
}

// --- default implementation ---------------------------------------------------

void TDefZipImplementation::Compress(const TBytes& Src, TBytes& Dest, bool) {
  uLong n = static_cast<uLong>(Src.size());
  // Room for the worst case, in which the data grow: 1000000 bytes give 1000000 + 244 + 61 + 0 +
  // 13 = 1000318. The call below replaces len with the real length.
  uLongf len = n + (n >> 12) + (n >> 14) + (n >> 25) + 13;
  Dest.resize(len);
  int rc = compress(Dest.data(), &len, Src.data(), n);
  if (rc != Z_OK) throw EZCompressionError(ZMessage(rc));
  Dest.resize(len);
}

void TDefZipImplementation::Decompress(const TBytes& Src, TBytes& Dest) {
  // The size of Dest on entry is the limit for the output, so the caller must size it first. It is
  // not shrunk when the data turn out shorter.
  uLongf len = static_cast<uLongf>(Dest.size());
  uint8_t dummy = 0;
  // An empty vector may have a null data pointer, so the dummy byte supplies a real address while
  // len stays 0.
  int rc = uncompress(Dest.empty() ? &dummy : Dest.data(), &len, Src.data(), static_cast<uLong>(Src.size()));
  // A Dest sized too small by the caller keeps its length and holds the
  // first bytes (Z_BUF_ERROR); corrupt or incomplete input is an error, not
  // a silently partial result.
  if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZDecompressionError(ZMessage(rc));
}

void TDefZipImplementation::ZCompress(const TBytes& Src, TBytes& Dest, bool BestSpeed) {
  uLong n = static_cast<uLong>(Src.size());
  uLongf len = compressBound(n);
  Dest.resize(len);
  // Level 1 is zlib's fastest, level 9 its smallest output.
  int rc = compress2(Dest.data(), &len, Src.data(), n, BestSpeed ? 1 : 9);
  if (rc != Z_OK) throw EZCompressionError(ZMessage(rc));
  Dest.resize(len);
}

void TDefZipImplementation::ZDecompress(const TBytes& Src, TBytes& Dest) {
  // Src and Dest must be different arrays, or this would empty the input.
  Dest.clear();
  TBytesReadStream source(Src);
  TFixedZDecompressionStream z(&source);
  for (;;) {
    size_t old = Dest.size();
    Dest.resize(old + kZDecompressStep);
    int64_t n = z.Read(Dest.data() + old, kZDecompressStep);
    Dest.resize(old + static_cast<size_t>(n));
    // A short read marks the end. When the output is an exact multiple of the step, one more round
    // reads 0 bytes and stops.
    if (n < kZDecompressStep) break;
  }
}

// --- inflating stream ---------------------------------------------------------

TFixedZDecompressionStream::TFixedZDecompressionStream(TStream* Source, int WindowBits, bool AOwnsStream)
    : OwnsStream(AOwnsStream), FSource(Source), FBuffer(kInputBufferSize) {
  // The compressed data may start anywhere in the source; Restart comes back to this position.
  FStartPos = FSource->Position();
  FConsumedPos = FStartPos;
  int rc = inflateInit2(&FZStream, WindowBits);
  if (rc != Z_OK) {
    // The destructor does not run when a constructor throws, so an owned source has to be freed
    // here.
    if (OwnsStream) delete FSource;
    throw EZDecompressionError(ZMessage(rc));
  }
}

TFixedZDecompressionStream::~TFixedZDecompressionStream() {
  inflateEnd(&FZStream);
  if (OwnsStream) delete FSource;
}

int64_t TFixedZDecompressionStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FStreamEnded) return 0;
  FZStream.next_out = static_cast<Bytef*>(Buffer);
  int64_t room = Count;
  int code = Z_OK;
  while (room > 0) {
    if (code == Z_STREAM_END || code == Z_NEED_DICT || code == Z_BUF_ERROR) break;
    if (FZStream.avail_in == 0) {
      // Someone else may have moved the source between two reads, so it is put back to where this
      // stream stopped reading.
      if (FSource->Position() != FConsumedPos) FSource->SetPosition(FConsumedPos);
      int64_t n = FSource->Read(FBuffer.data(), kInputBufferSize);
      // Leaves room above 0, which the check after the loop uses to detect a source that ended too
      // early.
      if (n <= 0) break;
      FConsumedPos += n;
      FZStream.next_in = FBuffer.data();
      FZStream.avail_in = static_cast<uInt>(n);
    }
    // avail_out is an unsigned int, so larger requests are inflated in several rounds.
    uInt chunk = static_cast<uInt>(std::min<int64_t>(room, INT_MAX));
    FZStream.avail_out = chunk;
    code = inflate(&FZStream, Z_NO_FLUSH);
    room -= chunk - FZStream.avail_out;
    // Z_BUF_ERROR only means that no progress was possible; the loop ends on it and the check
    // below decides.
    if (code < 0 && code != Z_BUF_ERROR) throw EZDecompressionError(ZMessage(code));
  }
  if (code == Z_STREAM_END) {
    FStreamEnded = true;
    // Give back the input read past the compressed data, so the source can
    // be read on right after it.
    if (FZStream.avail_in > 0) {
      // If 65536 bytes were read and 100 are unused, the source goes back by 100.
      FConsumedPos -= FZStream.avail_in;
      FZStream.avail_in = 0;
      FSource->SetPosition(FConsumedPos);
    }
  } else if (room > 0 && !FShortAtSourceEnd) {
    // The source ended (or needs a preset dictionary) before the end of the
    // compressed data: report it instead of passing partial data as whole.
    throw EZDecompressionError(ZMessage(code == Z_NEED_DICT ? Z_NEED_DICT : Z_DATA_ERROR));
  }
  // Less than Count at the end of the compressed data or, with FShortAtSourceEnd set, where the
  // source ran out.
  return Count - room;
}

int64_t TFixedZDecompressionStream::Read(TBytes& Buffer, int64_t Offset, int64_t Count) {
  int64_t size = static_cast<int64_t>(Buffer.size());
  // Offset is checked against size first, and comparing Count with the difference avoids an
  // overflow in Offset + Count.
  if (Offset < 0 || Count < 0 || Offset > size || Count > size - Offset)
    throw EZDecompressionError(SZInvalidOperation);
  return Read(Buffer.data() + Offset, Count);
}

int64_t TFixedZDecompressionStream::Write(const void*, int64_t) {
  throw EZDecompressionError(SZInvalidOperation);
}

int64_t TFixedZDecompressionStream::Write(const TBytes&, int64_t, int64_t) {
  throw EZDecompressionError(SZInvalidOperation);
}

void TFixedZDecompressionStream::SetSize(int64_t) { throw EZDecompressionError(SZInvalidOperation); }

void TFixedZDecompressionStream::Restart() {
  // Also sets total_out back to 0, which Seek uses as the current position. The buffered input
  // must go too, so that the next Read fetches from the start again.
  inflateReset(&FZStream);
  FZStream.avail_in = 0;
  FZStream.next_in = nullptr;
  FStreamEnded = false;
  FConsumedPos = FStartPos;
  FSource->SetPosition(FStartPos);
}

void TFixedZDecompressionStream::Discard(int64_t Count) {
  uint8_t block[kDiscardBlock];
  while (Count > 0) {
    int64_t n = std::min<int64_t>(Count, kDiscardBlock);
    ReadBuffer(block, n);
    Count -= n;
  }
}

int64_t TFixedZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t done = static_cast<int64_t>(FZStream.total_out);
  if (Origin == soBeginning && Offset >= 0) {
    // With 10000 bytes done, a seek to 4000 restarts and drops 4000 bytes, while a seek to 15000
    // just drops 5000 more.
    if (Offset < done) {
      Restart();
      done = 0;
    }
    Discard(Offset - done);
  } else if (Origin == soCurrent && Offset >= 0) {
    Discard(Offset);
  } else if (Origin == soEnd && Offset == 0) {
    uint8_t block[kDiscardBlock];
    // The end is known only by inflating everything that is left; total_out then holds the full
    // length.
    while (Read(block, kDiscardBlock) > 0) {
    }
  } else {
    throw EZDecompressionError(SZInvalidOperation);
  }
  return static_cast<int64_t>(FZStream.total_out);
}

int64_t TFixedZDecompressionStream::Size() {
  // A negative FSize means not measured yet; the result is kept for later calls.
  if (FSize < 0) FSize = TStream::Size();
  return FSize;
}

}  // namespace ht
