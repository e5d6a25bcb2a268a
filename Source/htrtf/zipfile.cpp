#include "htrtf/zipfile.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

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
      if (OwnInflater && expected < yield && expected < SIZE_MAX / 2) {
        if (InflateWhole(entry.CompressedSize, Bytes, static_cast<size_t>(expected), crc)) {
          if (crc != entry.CRC32) CRCError();
          return;
        }
        // Not as declared, or damaged: zlib reads it again and says so.
        ++ReadAgain;
        Bytes.clear();
        FStream->SetPosition(data);
      }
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

// --- the inflater -----------------------------------------------------------------

namespace {

// zlib's inflate decodes a code a table lookup at a time from a bit buffer
// filled a byte or two at a time and copies matches a byte at a time, and
// each call ends by copying up to 32 KB into its window. An entry inflated
// whole into its own buffer needs no window (a match reads the bytes made
// before it), and with a 64-bit buffer filled eight bytes at a time, a
// length or distance decoded with its extra bits in one step and matches
// copied eight or sixteen bytes at a time, a 20 MB text entry takes a fifth
// fewer instructions and a quarter of the mispredicted branches (5.6M to
// 1.4M), which is what its time went on: half the time. Only a stream that
// decodes cleanly to exactly the declared size is taken from here:
// anything else is read again by zlib, so damaged entries fail as they
// always did.

// A table entry: bits 0-7 the bits the code takes (past the root for a
// subtable's entries), 8-11 the extra bits after it (a subtable's bits for
// a link), 12-14 the kind, 16-31 the value (the byte, the base of a length
// or distance, or where a subtable starts).
constexpr uint32_t kLiteral = 0, kLength = 1u << 12, kEnd = 2u << 12, kLink = 3u << 12, kBad = 4u << 12,
                   kKind = 7u << 12;
constexpr unsigned kLenRoot = 11, kDistRoot = 8, kCodeRoot = 7, kMaxBits = 15;
// Subtables hold every code longer than the root, each the size the longest
// code needs. A complete code fills each subtable it makes, with two codes
// at least, so there are at most half as many as symbols.
constexpr size_t kLenTable = (1u << kLenRoot) + 144 * (1u << (kMaxBits - kLenRoot));
constexpr size_t kDistTable = (1u << kDistRoot) + 16 * (1u << (kMaxBits - kDistRoot));
constexpr size_t kCodeTable = 1u << kCodeRoot;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr uint32_t TableEntry(uint32_t Kind, uint32_t Value, uint32_t Extra, uint32_t Bits) {
  return Value << 16 | Kind | Extra << 8 | Bits;
}

// Literal/length symbols; 286 and 287 have codes in the fixed code only, and
// zlib refuses them.
uint32_t LengthSymbol(unsigned Symbol, unsigned Bits) {
  if (Symbol < 256) return TableEntry(kLiteral, Symbol, 0, Bits);
  if (Symbol == 256) return TableEntry(kEnd, 0, 0, Bits);
  if (Symbol < 286) return TableEntry(kLength, kLengthBase[Symbol - 257], kLengthExtra[Symbol - 257], Bits);
  return TableEntry(kBad, 0, 0, Bits);
}
uint32_t DistanceSymbol(unsigned Symbol, unsigned Bits) {
  if (Symbol < 30) return TableEntry(kLength, kDistBase[Symbol], kDistExtra[Symbol], Bits);
  return TableEntry(kBad, 0, 0, Bits);
}
uint32_t CodeSymbol(unsigned Symbol, unsigned Bits) { return TableEntry(kLiteral, Symbol, 0, Bits); }

// The decoding table of the canonical code of the N code lengths at Lens,
// Root bits looked up at once, longer codes through subtables. False where
// zlib refuses the code: over-subscribed, or incomplete other than a single
// one-bit code of lengths or distances, or (Empty false) no code at all.
bool BuildTable(const uint8_t* Lens, unsigned N, unsigned Root, uint32_t* Table, size_t Size,
                uint32_t (*Symbol)(unsigned, unsigned), bool Incomplete, bool Empty) {
  unsigned count[kMaxBits + 1] = {};
  for (unsigned i = 0; i < N; ++i) ++count[Lens[i]];
  count[0] = 0;
  unsigned max = kMaxBits;
  while (max > 0 && count[max] == 0) --max;
  const uint32_t rootSize = 1u << Root;
  if (max == 0) {
    if (!Empty) return false;
    std::fill(Table, Table + rootSize, TableEntry(kBad, 0, 0, 1));
    return true;
  }
  int left = 1;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    left = left * 2 - static_cast<int>(count[len]);
    if (left < 0) return false;
  }
  if (left > 0) {
    if (!Incomplete || max != 1) return false;
    std::fill(Table, Table + rootSize, TableEntry(kBad, 0, 0, 1));
  }
  unsigned offset[kMaxBits + 2] = {};
  for (unsigned len = 1; len <= kMaxBits; ++len) offset[len + 1] = offset[len] + count[len];
  uint16_t sorted[288];
  for (unsigned i = 0; i < N; ++i)
    if (Lens[i] != 0) sorted[offset[Lens[i]]++] = static_cast<uint16_t>(i);
  const unsigned subBits = max > Root ? max - Root : 0;
  uint32_t code = 0, prefix = ~0u, sub = 0, next = rootSize;
  unsigned at = 0;
  for (unsigned len = 1; len <= max; ++len, code <<= 1)
    for (unsigned k = 0; k < count[len]; ++k, ++code) {
      const unsigned symbol = sorted[at++];
      uint32_t reversed = 0;  // codes are sent from their high bit, read from the low
      for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
      if (len <= Root) {
        const uint32_t e = Symbol(symbol, len);
        for (uint32_t i = reversed; i < rootSize; i += 1u << len) Table[i] = e;
        continue;
      }
      if ((reversed & (rootSize - 1)) != prefix) {
        prefix = reversed & (rootSize - 1);
        sub = next;
        next += 1u << subBits;
        if (next > Size) return false;  // cannot be for a complete code
        Table[prefix] = TableEntry(kLink, sub, subBits, Root);
      }
      const uint32_t e = Symbol(symbol, len - Root);
      for (uint32_t i = reversed >> Root; i < (1u << subBits); i += 1u << (len - Root)) Table[sub + i] = e;
    }
  return true;
}

// The fixed code's tables: 288 literal/length codes (286 and 287 refused)
// and 32 distance codes (30 and 31 refused).
void BuildFixedTables(uint32_t* Lengths, uint32_t* Distances) {
  uint8_t lens[288];
  std::fill(lens, lens + 144, 8);
  std::fill(lens + 144, lens + 256, 9);
  std::fill(lens + 256, lens + 280, 7);
  std::fill(lens + 280, lens + 288, 8);
  BuildTable(lens, 288, kLenRoot, Lengths, kLenTable, LengthSymbol, false, false);
  std::fill(lens, lens + 32, 5);
  BuildTable(lens, 32, kDistRoot, Distances, kDistTable, DistanceSymbol, false, false);
}

// Whether the page holding P is mapped (one system call); false where that
// cannot be told.
bool PageMapped(const void* P) {
#if defined(__linux__)
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char resident = 0;
  return mincore(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(P) & ~(page - 1)), 1, &resident) == 0 &&
         (resident & 1);
#else
  (void)P;
  return false;
#endif
}

inline uint64_t Load64(const uint8_t* P) {
  uint64_t v;
  std::memcpy(&v, P, 8);
  return v;  // little-endian processors only (as the whole reader)
}

// Input in pieces of Inflate's sizes, with room for a tail kept from the last
// piece in front and zeros after the last byte: the bit buffer loads eight
// bytes at a time, and a block's header is read without checking for the
// input's end.
constexpr size_t kPad = 1024, kHeaderBytes = 600, kKeep = 8, kOutPiece = 262144;
// Output room past the current byte before a symbol: the longest match and a
// copy's overshoot.
constexpr size_t kSlack = 320;

// Copies a match of Len bytes from Dist back to Out, and gives its end.
// Forward copies in steps no longer than the distance read only bytes already
// made; the last step may run past the match into the slack.
inline uint8_t* CopyMatch(uint8_t* Out, size_t Dist, size_t Len) {
  const uint8_t* from = Out - Dist;
  uint8_t* to = Out;
  Out += Len;
  if (Dist >= 16) {
    do {
      std::memcpy(to, from, 16);
      to += 16;
      from += 16;
    } while (to < Out);
  } else if (Dist >= 8) {
    do {
      std::memcpy(to, from, 8);
      to += 8;
      from += 8;
    } while (to < Out);
  } else if (Dist == 1) {
    std::memset(to, *from, Len);
  } else {
    do *to++ = *from++;
    while (to < Out);
  }
  return Out;
}

// What an entry's inflating carries from block to block: the input piece
// and the bit buffer over it, the output and its CRC so far, the tables.
struct TInflate {
  TStream* Stream;
  TBytes& Bytes;
  const size_t Expected;
  const bool Whole;
  uint32_t* const LenTable;
  uint32_t* const DistTable;
  uint32_t* const CodeTable;

  uint8_t* const Buf;
  const size_t Cap;
  const uint8_t* In;
  uint8_t* End;  // the real input's end
  uint64_t Unread;
  bool AtEnd = false;

  uint8_t* Base = nullptr;
  uint8_t* Out = nullptr;
  uint8_t* OutEnd = nullptr;
  uint8_t* Zeroed = nullptr;
  const uint8_t* CrcAt = nullptr;
  uint32_t Crc = 0;

  uint64_t Bits = 0;
  unsigned Held = 0;  // bits of the buffer not yet taken; those above may be the input's next

  TInflate(TStream* AStream, uint8_t* ABuf, size_t ACap, uint64_t Compressed, uint32_t* Tables, TBytes& ABytes,
           size_t AExpected, bool AWhole)
      : Stream(AStream), Bytes(ABytes), Expected(AExpected), Whole(AWhole), LenTable(Tables),
        DistTable(Tables + kLenTable), CodeTable(Tables + kLenTable + kDistTable), Buf(ABuf), Cap(ACap), In(ABuf),
        End(ABuf), Unread(Compressed) {
    More();
    Bytes.clear();
    Bytes.reserve(Expected + kSlack);
    Base = Out = Zeroed = Bytes.data();
    CrcAt = Base;
    OutEnd = Base + Expected;
  }

  // Keeps the bytes from In on (and the few before it that the bit buffer
  // may give back) and reads until the piece is full or the entry's bytes
  // are all in.
  void More() {
    const size_t back = std::min<size_t>(kKeep, static_cast<size_t>(In - Buf));
    const size_t kept = static_cast<size_t>(End - In) + back;
    std::memmove(Buf, In - back, kept);
    In = Buf + back;
    End = Buf + kept;
    while (!AtEnd && End < Buf + Cap) {
      const int64_t want = static_cast<int64_t>(std::min<uint64_t>(Unread, static_cast<uint64_t>(Buf + Cap - End)));
      const int64_t n = want > 0 ? Stream->Read(End, want) : 0;
      if (n <= 0) {
        AtEnd = true;
        break;
      }
      End += n;
      Unread -= static_cast<uint64_t>(n);
      AtEnd = Unread == 0;
    }
    std::memset(End, 0, kPad);
  }

  // Zeros (a vector grows no other way) a piece ahead of the output, and
  // checks what was made while it is still in the cache.
  void Grow(size_t Need) {
    const size_t have = Bytes.size(), full = Expected + kSlack;
    size_t to = Whole ? full : std::min(full, have + kOutPiece);
    to = std::max(to, std::min(full, Need));
    // Pages a previous buffer left mapped (a reader in a loop gets the same
    // heap back) cost the kernel a walk over each for nothing.
    if (to - have >= kOutPiece / 4 && !PageMapped(Base + to - 1)) MapPagesForWrite(Base + have, to - have);
    Bytes.resize(to);
    Zeroed = Base + to;
    Crc = ZipCRC32(Crc, CrcAt, static_cast<size_t>(Out - CrcAt));
    CrcAt = Out;
  }

  void Fill() {
    Bits |= Load64(In) << Held;
    In += (63 - Held) >> 3;
    Held |= 56;
  }
  void Take(unsigned N) {
    Bits >>= N;
    Held -= N;
  }
  bool Overrun() const { return (In - End) * 8 > static_cast<std::ptrdiff_t>(Held); }

  // A block's three header bits; false past the entry's bytes, where no
  // header is read (it would run off the zeros).
  bool Header(bool& Last, unsigned& Type) {
    if (Overrun()) return false;
    if (!AtEnd && End - In < static_cast<std::ptrdiff_t>(kHeaderBytes)) More();
    Fill();
    Last = Bits & 1;
    Type = (Bits >> 1) & 3;
    Take(3);
    return true;
  }

  // A stored block's bytes, from the next whole byte on.
  bool Stored() {
    Take(Held & 7);
    In -= Held >> 3;  // the whole bytes held go back to the input
    Bits = 0;
    Held = 0;
    if (End - In < 4) return false;
    size_t len = Word(In);
    if (len != (~Word(In + 2) & 0xFFFFu)) return false;
    In += 4;
    if (len > static_cast<size_t>(OutEnd - Out)) return false;
    if (Out + len + kSlack > Zeroed) Grow(static_cast<size_t>(Out - Base) + len + kSlack);
    while (len > 0) {
      if (In >= End) {
        if (AtEnd) return false;
        More();
        continue;
      }
      const size_t n = std::min(len, static_cast<size_t>(End - In));
      std::memcpy(Out, In, n);
      Out += n;
      In += n;
      len -= n;
    }
    return true;
  }

  // A dynamic block's code lengths, coded themselves, into the length and
  // distance tables.
  bool DynamicTables() {
    const unsigned nlen = (Bits & 31) + 257, ndist = ((Bits >> 5) & 31) + 1, ncode = ((Bits >> 10) & 15) + 4;
    Take(14);
    if (nlen > 286 || ndist > 30) return false;
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t lens[320] = {};
    for (unsigned i = 0; i < ncode; ++i) {
      Fill();
      lens[kOrder[i]] = Bits & 7;
      Take(3);
    }
    if (!BuildTable(lens, 19, kCodeRoot, CodeTable, kCodeTable, CodeSymbol, false, false)) return false;
    std::fill(lens, lens + 19, 0);
    for (unsigned have = 0; have < nlen + ndist;) {
      Fill();
      const uint32_t e = CodeTable[Bits & (kCodeTable - 1)];
      Take(e & 0xFF);
      const unsigned symbol = e >> 16;
      if (symbol < 16) {
        lens[have++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t value = 0;
      unsigned repeat;
      if (symbol == 16) {
        if (have == 0) return false;
        value = lens[have - 1];
        repeat = 3 + (Bits & 3);
        Take(2);
      } else if (symbol == 17) {
        repeat = 3 + (Bits & 7);
        Take(3);
      } else {
        repeat = 11 + (Bits & 127);
        Take(7);
      }
      if (have + repeat > nlen + ndist) return false;
      std::fill(lens + have, lens + have + repeat, value);
      have += repeat;
    }
    if (lens[256] == 0) return false;
    return BuildTable(lens, nlen, kLenRoot, LenTable, kLenTable, LengthSymbol, true, false) &&
           BuildTable(lens + nlen, ndist, kDistRoot, DistTable, kDistTable, DistanceSymbol, true, true);
  }

  // A block's symbols up to its end code. The bit buffer and the input and
  // output places are kept in locals here: a byte stored through the output
  // could otherwise be any member, and each would be reloaded after it.
  bool Symbols() {
    const uint32_t* const lt = LenTable;
    const uint32_t* const dt = DistTable;
    uint64_t bits = Bits;
    unsigned held = Held;
    const uint8_t* in = In;
    uint8_t* out = Out;
    auto fill = [&] {
      bits |= Load64(in) << held;
      in += (63 - held) >> 3;
      held |= 56;
    };
    auto take = [&](unsigned N) {
      bits >>= N;
      held -= N;
    };
    const uint8_t* inLimit = AtEnd ? End + kPad - 64 : End - 16;
    for (;;) {
      if (in >= inLimit) {
        if (AtEnd) return false;  // well past the entry's bytes
        In = in;
        More();
        in = In;
        inLimit = AtEnd ? End + kPad - 64 : End - 16;
      }
      if (out + kSlack > Zeroed) {
        Out = out;
        Grow(0);
      }
      fill();
      uint32_t e = lt[bits & ((1u << kLenRoot) - 1)];
      if ((e & kKind) == kLink) {
        take(kLenRoot);
        e = lt[(e >> 16) + (bits & ((1u << ((e >> 8) & 15)) - 1))];
      }
      unsigned n = e & 0xFF;
      if ((e & kKind) == kLiteral) {
        if (out == OutEnd) return false;
        *out++ = static_cast<uint8_t>(e >> 16);
        take(n);
        continue;
      }
      if ((e & kKind) != kLength) {
        if ((e & kKind) != kEnd) return false;
        take(n);
        break;
      }
      unsigned extra = (e >> 8) & 15;
      const size_t len = (e >> 16) + ((bits >> n) & ((1u << extra) - 1));
      take(n + extra);
      e = dt[bits & ((1u << kDistRoot) - 1)];
      if ((e & kKind) == kLink) {
        take(kDistRoot);
        e = dt[(e >> 16) + (bits & ((1u << ((e >> 8) & 15)) - 1))];
      }
      if ((e & kKind) != kLength) return false;
      n = e & 0xFF;
      extra = (e >> 8) & 15;
      const size_t dist = (e >> 16) + ((bits >> n) & ((1u << extra) - 1));
      take(n + extra);
      if (dist > static_cast<size_t>(out - Base) || len > static_cast<size_t>(OutEnd - out)) return false;
      out = CopyMatch(out, dist, len);
    }
    Bits = bits;
    Held = held;
    In = in;
    Out = out;
    return true;
  }

  // True when the data ended within the entry's bytes at exactly the
  // expected size; the CRC of the rest then.
  bool Finish(uint32_t& ACrc) {
    if (Overrun() || Out != OutEnd) return false;
    ACrc = ZipCRC32(Crc, CrcAt, static_cast<size_t>(Out - CrcAt));
    Bytes.resize(Expected);
    return true;
  }
};

}  // namespace

bool TZipFile::InflateWhole(uint64_t Compressed, TBytes& Bytes, size_t Expected, uint32_t& Crc) {
  constexpr size_t kPiece = 16384, kLargePiece = 65536, kWhole = 1048576;
  const size_t piece = Compressed >= 2 * kOutPiece ? kLargePiece : kPiece;
  const bool whole = Compressed <= piece && Expected <= kWhole;
  const size_t cap = kKeep + piece;
  if (FInput.size() < cap + kPad) FInput.resize(cap + kPad);
  if (FTables.size() < kLenTable + kDistTable + kCodeTable) FTables.resize(kLenTable + kDistTable + kCodeTable);
  TInflate z(FStream, FInput.data(), cap, Compressed, FTables.data(), Bytes, Expected, whole);
  for (bool last = false; !last;) {
    unsigned type = 0;
    if (!z.Header(last, type)) return false;
    if (type == 0) {
      if (!z.Stored()) return false;
      continue;
    }
    if (type == 1) {
      // Built in place of a dynamic block's (no pages of their own for a
      // fresh process), once for a run of fixed blocks: a package's tiny
      // entries (pictures, relationships) are one fixed block each.
      if (!FFixedTables) BuildFixedTables(z.LenTable, z.DistTable);
      FFixedTables = true;
    } else if (type == 2) {
      FFixedTables = false;
      if (!z.DynamicTables()) return false;
    } else {
      return false;
    }
    if (!z.Symbols()) return false;
  }
  return z.Finish(Crc);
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
