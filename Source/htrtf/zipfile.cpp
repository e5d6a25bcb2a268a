#include "htrtf/zipfile.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "base/exceptions.h"
#include "base/format.h"
#include "base/stream.h"
#include "htrtf/freshpages.h"

namespace ht {

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;    // "PK", 3, 4
constexpr uint32_t kCentralSignature = 0x02014B50;  // "PK", 1, 2
constexpr uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr uint32_t kZip64EndSignature = 0x06064B50;      // "PK", 6, 6
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;  // "PK", 6, 7
constexpr int64_t kZip64LocatorSize = 20;
constexpr uint16_t kZip64ExtraId = 1;
constexpr uint32_t kNo32 = 0xFFFFFFFF;  // the value is in the ZIP64 fields
constexpr int64_t kEndSearch = 65535;  // the end record starts within this
constexpr int64_t kWindow = 1027;
constexpr int64_t kWindowStep = 1023;  // windows overlap by a signature
constexpr int64_t kEndRecordSize = 22;
// Deflate cannot yield more than about 1,032 bytes per byte of input.
constexpr uint64_t kMaxDeflateRatio = 1032;

constexpr uint8_t kGzipFlagCRC = 2, kGzipFlagExtra = 4, kGzipFlagName = 8, kGzipFlagComment = 16;

inline uint16_t Word(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }
inline uint32_t Cardinal(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16 |
         static_cast<uint32_t>(P[3]) << 24;
}
inline uint64_t Quad(const uint8_t* P) { return Cardinal(P) | uint64_t(Cardinal(P + 4)) << 32; }

[[noreturn]] void ReadError() { throw Exception(u"Error reading ZIP archive"); }
[[noreturn]] void CRCError() { throw Exception(u"CRC error"); }
[[noreturn]] void UnsupportedMethod(int32_t Method) {
  throw Exception(Format(u"Unsupported compression method %d", {Method}));
}

void ReadExact(TStream& S, void* Buffer, int64_t Count) {
  if (Count > 0 && S.Read(Buffer, Count) != Count) ReadError();
}

void ReadExact(TStream& S, TBytes& Bytes, int64_t Count) {
  Bytes.resize(static_cast<size_t>(Count));
  ReadExact(S, Bytes.data(), Count);
}

int64_t BytesLeft(TStream& S) { return std::max<int64_t>(0, S.Size() - S.Position()); }

// Reads Source until it ends or Limit bytes are there. The declared size of
// an entry is an expectation only: the buffer starts at Initial (never more
// than the data could yield) and doubles as data arrives.
void ReadGrowing(TStream& Source, TBytes& Bytes, uint64_t Limit, uint64_t Initial) {
  Bytes.resize(static_cast<size_t>(std::min(Limit, std::max<uint64_t>(Initial, 1))));
  size_t total = 0;
  for (;;) {
    if (total == Bytes.size()) {
      if (total >= Limit) break;
      Bytes.resize(static_cast<size_t>(std::min<uint64_t>(Limit, std::max<uint64_t>(4096, uint64_t(total) * 2))));
    }
    const int64_t n = Source.Read(Bytes.data() + total, static_cast<int64_t>(Bytes.size() - total));
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  Bytes.resize(total);
}

uint32_t CRC(const TBytes& Bytes) { return ZipCRC32(0, Bytes.data(), Bytes.size()); }

// Skips a zero-terminated field: up to and including its zero byte, or to
// the end of the stream.
void SkipZeroTerminated(TStream& S) {
  uint8_t block[256];
  for (;;) {
    const int64_t start = S.Position();
    const int64_t n = S.Read(block, sizeof block);
    if (n <= 0) return;
    if (const void* zero = std::memchr(block, 0, static_cast<size_t>(n))) {
      S.SetPosition(start + (static_cast<const uint8_t*>(zero) - block) + 1);
      return;
    }
  }
}

// A name as the index keys it: each byte (each character, which must be
// below 256 to match a byte) with ASCII letters folded to lower case.
template <class C>
bool FoldedKey(const C* Text, size_t Size, std::string& Key) {
  Key.resize(Size);
  for (size_t i = 0; i < Size; ++i) {
    auto c = static_cast<uint32_t>(Text[i]);
    if (c > 0xFF) return false;
    if (c >= 'A' && c <= 'Z') c += 32;
    Key[i] = static_cast<char>(c);
  }
  return true;
}

// The sizes and offset that the central entry leaves to its ZIP64 extra
// field, in the field's order: uncompressed size, compressed size, offset.
void ApplyZip64Extra(TZipHeader& H) {
  const bool size = H.UncompressedSize == kNo32, packed = H.CompressedSize == kNo32,
             offset = H.LocalHeaderOffset == kNo32;
  if (!size && !packed && !offset) return;
  const TBytes& x = H.ExtraField;
  for (size_t p = 0; p + 4 <= x.size();) {
    const uint16_t id = Word(&x[p]), len = Word(&x[p + 2]);
    const size_t end = std::min(x.size(), p + 4 + len);
    if (id != kZip64ExtraId) {
      p = end;
      continue;
    }
    size_t q = p + 4;
    auto next = [&](uint64_t& Field) {
      if (q + 8 > end) ReadError();
      Field = Quad(&x[q]);
      q += 8;
    };
    if (size) next(H.UncompressedSize);
    if (packed) next(H.CompressedSize);
    if (offset) next(H.LocalHeaderOffset);
    return;
  }
}

}  // namespace

// --- the CRC ---------------------------------------------------------------------

namespace {

// zlib's table-driven CRC takes about 1.7 cycles a byte, a tenth of a large
// entry's inflate time. Folding 64 bytes at a time by carry-less
// multiplication takes a few tenths: the multipliers are the polynomial's
// remainders of the powers of x that carry a lane 512 bits on (128 for the
// last lanes and bytes), then a Barrett reduction leaves 32 bits.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HT_ZIP_FOLDED_CRC 1
#define HT_ZIP_CLMUL __attribute__((target("pclmul,sse4.1")))

HT_ZIP_CLMUL inline __m128i CrcLoad(const uint8_t* At) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At)); }

// A lane carried on: its halves times K's halves, added to the lane there.
HT_ZIP_CLMUL inline __m128i CrcFold(__m128i A, __m128i K, __m128i Next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(A, K, 0x00), _mm_clmulepi64_si128(A, K, 0x11)), Next);
}

// The CRC register (not inverted) over N bytes, N >= 64 and a multiple of 16.
HT_ZIP_CLMUL uint32_t FoldCRC(const uint8_t* P, size_t N, uint32_t Crc) {
  alignas(16) static const uint64_t k512[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const uint64_t k128[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const uint64_t k64[] = {0x0163cd6124, 0};
  alignas(16) static const uint64_t kBarrett[] = {0x01db710641, 0x01f7011641};
  __m128i x1 = _mm_xor_si128(CrcLoad(P), _mm_cvtsi32_si128(static_cast<int>(Crc)));
  __m128i x2 = CrcLoad(P + 16), x3 = CrcLoad(P + 32), x4 = CrcLoad(P + 48);
  P += 64;
  N -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k512));
  for (; N >= 64; P += 64, N -= 64) {
    x1 = CrcFold(x1, k, CrcLoad(P));
    x2 = CrcFold(x2, k, CrcLoad(P + 16));
    x3 = CrcFold(x3, k, CrcLoad(P + 32));
    x4 = CrcFold(x4, k, CrcLoad(P + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k128));
  x1 = CrcFold(x1, k, x2);
  x1 = CrcFold(x1, k, x3);
  x1 = CrcFold(x1, k, x4);
  for (; N >= 16; P += 16, N -= 16) x1 = CrcFold(x1, k, CrcLoad(P));
  // 128 bits to 64, then to 32.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  x2 = _mm_srli_si128(x1, 4);
  const __m128i k64Low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k64));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k64Low, 0x00), x2);
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}
#undef HT_ZIP_CLMUL

bool CanFoldCRC() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

uint32_t ZipCRC32(uint32_t Crc, const uint8_t* P, size_t N, bool Fold) {
#ifdef HT_ZIP_FOLDED_CRC
  if (Fold && N >= 64 && CanFoldCRC()) {
    const size_t whole = N & ~size_t(15);
    Crc = ~FoldCRC(P, whole, ~Crc);
    P += whole;
    N -= whole;
  }
#else
  (void)Fold;
#endif
  uLong crc = Crc;
  // zlib takes the length in 32-bit pieces.
  while (N > 0) {
    const uInt n = static_cast<uInt>(std::min<size_t>(N, 1u << 30));
    crc = crc32(crc, P, n);
    P += n;
    N -= n;
  }
  return static_cast<uint32_t>(crc);
}

// --- TXZDecompressionStream ------------------------------------------------------

TXZDecompressionStream::TXZDecompressionStream(TStream* Source, int32_t WindowBits)
    : TFixedZDecompressionStream(Source, WindowBits) {
  FShortAtSourceEnd = true;
}

int64_t TXZDecompressionStream::Write(const void*, int64_t) { return 0; }

// --- TZipFile -------------------------------------------------------------------------

void TZipFile::Open(TStream* ZipStream, TZipOpenMode) {
  FStream = ZipStream;
  FStartFileData = FStream->Position();
  Files.clear();
  FComment.clear();
  IsGZIP = false;
  FIndex.clear();
  FSize = FStream->Size();
  if (FSize == 0) return;
  uint64_t count = 0, offset = 0;
  int64_t endRecord = 0;
  if (!LocateEndRecord(count, offset, endRecord)) throw Exception(u"Error locating header end");
  ReadZip64EndRecord(endRecord, count, offset);
  // The end record's offset is a stream position, not one from the start.
  if (offset > static_cast<uint64_t>(FStream->Size())) ReadError();
  FStream->SetPosition(static_cast<int64_t>(offset));
  FEndFileData = static_cast<int64_t>(offset);
  std::string key;
  for (uint64_t i = 0; i < count; ++i) {
    uint8_t sig[4] = {};
    if (FStream->Read(sig, 4) != 4 || Cardinal(sig) != kCentralSignature) throw Exception(u"Invalid header");
    uint8_t f[42];
    ReadExact(*FStream, f, sizeof f);
    TZipHeader h;
    h.MadeByVersion = Word(f);
    h.RequiredVersion = Word(f + 2);
    h.Flag = Word(f + 4);
    h.CompressionMethod = Word(f + 6);
    h.ModifiedDateTime = Cardinal(f + 8);
    h.CRC32 = Cardinal(f + 12);
    h.CompressedSize = Cardinal(f + 16);
    h.UncompressedSize = Cardinal(f + 20);
    h.FileNameLength = Word(f + 24);
    h.ExtraFieldLength = Word(f + 26);
    h.FileCommentLength = Word(f + 28);
    h.DiskNumberStart = Word(f + 30);
    h.InternalAttributes = Word(f + 32);
    h.ExternalAttributes = Cardinal(f + 34);
    h.LocalHeaderOffset = Cardinal(f + 38);
    ReadExact(*FStream, h.FileName, h.FileNameLength);
    ReadExact(*FStream, h.ExtraField, h.ExtraFieldLength);
    ReadExact(*FStream, h.FileComment, h.FileCommentLength);
    ApplyZip64Extra(h);
    if (FoldedKey(h.FileName.data(), h.FileName.size(), key))
      FIndex.try_emplace(key, static_cast<int32_t>(Files.size()));
    Files.push_back(std::move(h));
  }
}

void TZipFile::ReadZip64EndRecord(int64_t EndRecord, uint64_t& EntryCount, uint64_t& DirectoryOffset) {
  // Only an archive whose end record says so has ZIP64 records: one of
  // 65,535 entries or a directory past 4 GB.
  if (EntryCount != 0xFFFF && DirectoryOffset != kNo32) return;
  if (EndRecord < kZip64LocatorSize) return;
  uint8_t loc[kZip64LocatorSize];
  FStream->SetPosition(EndRecord - kZip64LocatorSize);
  if (FStream->Read(loc, sizeof loc) != kZip64LocatorSize || Cardinal(loc) != kZip64LocatorSignature) return;
  const uint64_t at = Quad(loc + 8);
  uint8_t rec[56];
  if (at > static_cast<uint64_t>(EndRecord)) throw Exception(u"Invalid ZIP64 end record");
  FStream->SetPosition(static_cast<int64_t>(at));
  if (FStream->Read(rec, sizeof rec) != static_cast<int64_t>(sizeof rec) || Cardinal(rec) != kZip64EndSignature)
    throw Exception(u"Invalid ZIP64 end record");
  EntryCount = Quad(rec + 32);
  DirectoryOffset = Quad(rec + 48);
}

bool TZipFile::LocateEndRecord(uint64_t& EntryCount, uint64_t& DirectoryOffset, int64_t& EndRecord) {
  const int64_t size = FStream->Size();
  const int64_t m = std::min(size, kEndSearch);
  uint8_t window[kWindow];
  for (int64_t b = 4; b < m;) {
    b = b + kWindowStep > m ? m : b + kWindowStep;
    const int64_t pos = size - b;
    FStream->SetPosition(pos);
    const int64_t count = std::min(kWindow, size - pos);
    ReadExact(*FStream, window, count);
    // From the end backwards: the record nearest the end wins.
    for (int64_t hit = count - 4; hit >= 0; --hit) {
      if (std::memcmp(window + hit, kEndSignature, 4) != 0) continue;
      uint8_t rec[kEndRecordSize - 4];
      if (hit + kEndRecordSize <= count) {
        std::memcpy(rec, window + hit + 4, sizeof rec);
      } else {
        // The record runs past the window: from the stream, when it is there.
        FStream->SetPosition(pos + hit + 4);
        if (FStream->Read(rec, sizeof rec) != static_cast<int64_t>(sizeof rec)) continue;
      }
      EntryCount = Word(rec + 6);
      DirectoryOffset = Cardinal(rec + 12);
      EndRecord = pos + hit;
      const uint16_t commentLength = Word(rec + 16);
      FComment.clear();
      if (commentLength != 0) {
        FStream->SetPosition(pos + hit + kEndRecordSize);
        FComment.resize(commentLength);
        FComment.resize(static_cast<size_t>(std::max<int64_t>(0, FStream->Read(FComment.data(), commentLength))));
      }
      return true;
    }
  }
  return false;
}

int32_t TZipFile::Indexof(const String& FileName) const {
  std::string key;
  if (!FoldedKey(FileName.data(), FileName.size(), key)) return -1;
  auto it = FIndex.find(key);
  return it == FIndex.end() ? -1 : it->second;
}

String TZipFile::GetFileName(int32_t Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= Files.size()) return String();
  const TBytes& name = Files[static_cast<size_t>(Index)].FileName;
  return Latin1ToString(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

void TZipFile::Read(const String& FileName, TBytes& Bytes) {
  Bytes.clear();
  if (IsGZIP) return ReadGZIP(Bytes);
  const int32_t index = Indexof(FileName);
  if (index < 0) throw Exception(u"File not found");
  const TZipHeader& entry = Files[static_cast<size_t>(index)];

  if (entry.LocalHeaderOffset > static_cast<uint64_t>(FSize)) throw Exception(u"Invalid local header");
  // The header in one read and the data found by arithmetic: every call on
  // a file stream is a system call, and a package has many small entries.
  const int64_t at = FStartFileData + static_cast<int64_t>(entry.LocalHeaderOffset);
  FStream->SetPosition(at);
  uint8_t h[30] = {};
  const int64_t got = FStream->Read(h, sizeof h);
  if (got < 4 || Cardinal(h) != kLocalSignature) throw Exception(u"Invalid local header");
  const uint8_t* f = h + 4;
  const uint16_t flag = Word(f + 2);
  const uint16_t method = Word(f + 4);
  const int64_t data = at + got + Word(f + 22) + Word(f + 24);  // after the name and extra field
  FStream->SetPosition(data);
  const uint64_t left = static_cast<uint64_t>(std::max<int64_t>(0, FSize - data));

  if ((flag | entry.Flag) & 1) throw Exception(u"Encrypted entries are not supported");
  if (method != 0 && method != 8) UnsupportedMethod(method);

  // The central directory's sizes and CRC hold also when the local header
  // defers them to a data descriptor.
  const uint64_t expected = entry.UncompressedSize;
  if (expected != 0) {
    if (method == 0) {
      // Exactly the stored bytes, never what follows them.
      if (entry.CompressedSize != entry.UncompressedSize || left < entry.CompressedSize) ReadError();
      ReadExact(*FStream, Bytes, entry.CompressedSize);
    } else {
      const uint64_t yield = left * kMaxDeflateRatio;
      // One byte past the expected size shows an entry that yields more.
      uint32_t crc = 0;
      const bool ended = Inflate(entry.CompressedSize, Bytes, std::min(expected + 1, yield), expected + 1, crc);
      if (!ended || Bytes.size() != expected) ReadError();
      if (crc != entry.CRC32) CRCError();
      return;
    }
  }
  if (CRC(Bytes) != entry.CRC32) CRCError();
}

bool TZipFile::Inflate(uint64_t Compressed, TBytes& Bytes, uint64_t Limit, uint64_t Initial, uint32_t& Crc) {
  // The input is read in pieces of at most kPiece and never past the
  // entry's declared size while that lasts, so a small entry costs one read
  // of its own bytes; pieces that small keep the input to four pages, each
  // a fault in a fresh process (a read costs less). A large entry reads
  // kLargePiece at a time: each call of inflate ends by copying up to 32 KB
  // of what it made into zlib's window, and with a call per 16 KB of input
  // text that deflates threefold was copied two bytes in three again. The entry's bytes grow
  // kOutPiece at a time just before they are inflated into: a vector grows
  // only by value-initialising, and sized whole at once a large entry was
  // written twice over main memory, zeros first; a piece zeroed is still in
  // the cache when filled.
  //
  // An entry whose input is one piece and whose bytes fit kWhole is
  // inflated by a single call with room for all of it, told so (Z_FINISH):
  // zlib then neither allocates nor fills its window, up to eight pages
  // for a fresh process. Such calls are most of a document package's entries.
  constexpr uint64_t kPiece = 16384;
  constexpr uint64_t kLargePiece = 65536;
  constexpr uint64_t kOutPiece = 262144;
  constexpr uint64_t kWhole = 1048576;
  const uint64_t piece = Compressed >= 2 * kOutPiece ? kLargePiece : kPiece;
  const bool whole = Compressed <= piece && Limit <= kWhole;
  z_stream z{};
  if (const int rc = inflateInit2(&z, -15); rc != Z_OK) throw EZDecompressionError(Latin1ToString(zError(rc)));
  struct TEnd {
    z_stream& Z;
    ~TEnd() { inflateEnd(&Z); }
  } end{z};
  uint32_t crc = 0;
  Bytes.reserve(static_cast<size_t>(std::min(Limit, std::max<uint64_t>(Initial, 1))));
  size_t total = 0;
  uint64_t left = Compressed;
  bool hungry = true;  // the last call stopped for want of input, not of room
  for (;;) {
    if (total == Bytes.size()) {
      if (total >= Limit) break;
      const size_t grown = static_cast<size_t>(whole ? Limit : std::min<uint64_t>(Limit, total + kOutPiece));
      // Within the reserve a large piece's pages are mapped in one call
      // before the zeros reach them; a small one (a picture, a settings
      // part) is left to the writes, as its pages are mostly reused heap.
      if (grown <= Bytes.capacity() && grown - total >= kOutPiece / 4)
        MapPagesForWrite(Bytes.data() + total, grown - total);
      Bytes.resize(grown);
    }
    if (z.avail_in == 0 && hungry) {
      const uint64_t want = left > 0 ? std::min(left, piece) : piece;
      if (FInput.size() < want) FInput.resize(static_cast<size_t>(want));
      const int64_t n = FStream->Read(FInput.data(), static_cast<int64_t>(want));
      if (n <= 0) break;
      left -= std::min<uint64_t>(left, static_cast<uint64_t>(n));
      z.next_in = FInput.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const uInt fed = z.avail_in;
    z.next_out = Bytes.data() + total;
    z.avail_out = static_cast<uInt>(Bytes.size() - total);
    const uInt room = z.avail_out;
    // All the declared input in hand and room up to the limit: the data
    // ends in this call unless the entry is not as declared, and then zlib
    // goes on as without Z_FINISH, window and all.
    const int flush = left == 0 && total + room >= Limit ? Z_FINISH : Z_NO_FLUSH;
    int code = inflate(&z, flush);
    const size_t made = room - z.avail_out;
    // Z_FINISH reports an unfinished stream as Z_BUF_ERROR even when the
    // call made progress; without it the call would have said Z_OK.
    if (flush == Z_FINISH && code == Z_BUF_ERROR && (made > 0 || z.avail_in < fed)) code = Z_OK;
    // Checked while the bytes are still in the cache.
    crc = ZipCRC32(crc, Bytes.data() + total, made);
    total += made;
    hungry = z.avail_out > 0;
    if (code == Z_STREAM_END) {
      Bytes.resize(total);
      Crc = crc;
      return true;
    }
    // Called for output still pending after a full piece, with none: on to
    // the next input.
    if (code == Z_BUF_ERROR && fed == 0) continue;
    if (code == Z_NEED_DICT || code == Z_BUF_ERROR) break;
    if (code < 0) throw EZDecompressionError(Latin1ToString(zError(code)));
  }
  Bytes.resize(total);
  Crc = crc;
  return false;
}

void TZipFile::OpenGZIP(TStream* ZipStream) {
  FStream = ZipStream;
  FStartFileData = FStream->Position();
  Files.clear();
  FIndex.clear();
  FComment.clear();
  IsGZIP = false;
  uint8_t h[10] = {};
  const int64_t n = FStream->Read(h, sizeof h);
  if (n < 2 || h[0] != 0x1F || h[1] != 0x8B) throw Exception(u"Incorrect GZIP header");
  if (n < 10) ReadError();
  if (h[2] != 8) UnsupportedMethod(h[2]);
  const uint8_t flags = h[3];
  if (flags & kGzipFlagExtra) {
    uint8_t len[2];
    ReadExact(*FStream, len, 2);
    if (BytesLeft(*FStream) < Word(len)) ReadError();
    FStream->Seek(Word(len), soCurrent);
  }
  if (flags & kGzipFlagName) SkipZeroTerminated(*FStream);
  if (flags & kGzipFlagComment) SkipZeroTerminated(*FStream);
  if (flags & kGzipFlagCRC) {
    if (BytesLeft(*FStream) < 2) ReadError();
    FStream->Seek(2, soCurrent);
  }
  FEndFileData = FStream->Position();  // the member's data
  IsGZIP = true;
}

void TZipFile::ReadGZIP(TBytes& Bytes) {
  // Deflate data, then the trailer: CRC-32 and the length modulo 2^32.
  constexpr int64_t kTrailer = 8;
  const int64_t size = FStream->Size();
  const int64_t left = size - FEndFileData;
  if (left <= kTrailer) ReadError();
  // The last four bytes of a one-member file give the length: a first
  // guess for the buffer, bounded by what the data could yield.
  uint8_t isize[4];
  FStream->SetPosition(size - 4);
  ReadExact(*FStream, isize, 4);
  FStream->SetPosition(FEndFileData);
  const uint64_t yield = uint64_t(left - kTrailer) * kMaxDeflateRatio;
  {
    TXZDecompressionStream z(FStream, -15);
    ReadGrowing(z, Bytes, yield, uint64_t(Cardinal(isize)) + 1);
    if (!z.StreamEnded()) ReadError();
  }
  // The trailer follows the deflate data directly.
  uint8_t trailer[kTrailer];
  ReadExact(*FStream, trailer, kTrailer);
  if (Cardinal(trailer) != CRC(Bytes) || Cardinal(trailer + 4) != static_cast<uint32_t>(Bytes.size())) CRCError();
}

}  // namespace ht
