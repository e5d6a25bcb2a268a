// A small read-only reader of ZIP archives and single GZIP members, for the
// document converters: the central directory is read once, entries are found
// by name without regard to ASCII case and delivered whole, stored or
// deflated. Every entry is checked against its CRC-32 and size. Archives
// of more than 65,535 entries or 4 GB (ZIP64) are read through their ZIP64
// end records and extra fields; encryption, spanned archives and other
// compression methods are refused.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/object.h"
#include "base/ustring.h"
#include "htutils/compress.h"

namespace ht {

class TStream;

// The CRC-32 of ZIP and GZIP (as zlib's crc32) continued from Crc over N
// bytes at P. Without Fold, or on a processor without carry-less
// multiplication, zlib's own (tests compare the two).
uint32_t ZipCRC32(uint32_t Crc, const uint8_t* P, size_t N, bool Fold = true);

// One archive entry; numbers as stored (little-endian in the archive), the
// sizes and offset from the entry's ZIP64 extra field where it has one.
struct TZipHeader {
  uint16_t MadeByVersion = 0;  // 0 in a local header
  uint16_t RequiredVersion = 0;
  uint16_t Flag = 0;  // bit 0: encrypted; bit 3: sizes follow the data
  uint16_t CompressionMethod = 0;  // 0 stored, 8 deflated
  uint32_t ModifiedDateTime = 0;
  uint32_t CRC32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;  // central entries only
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint64_t LocalHeaderOffset = 0;  // from the reader's start position
  TBytes FileName;
  TBytes ExtraField;
  TBytes FileComment;
};

// Accepted for the interface's sake; every archive is opened for reading.
enum TZipOpenMode { zmRead, zmWrite };

// Inflates data read from a source stream, forward only. A source that ends
// before the compressed data does gives a short read, not an error.
class TXZDecompressionStream : public TFixedZDecompressionStream {
 public:
  // WindowBits goes to zlib unchanged (-15: raw deflate).
  TXZDecompressionStream(TStream* Source, int32_t WindowBits);
  int64_t Write(const void* Buffer, int64_t Count) override;
};

class TZipFile : public TObject {
 public:
  // Reads the central directory of the archive that starts at the stream's
  // position. The stream is borrowed and must stay unchanged while in use.
  void Open(TStream* ZipStream, TZipOpenMode OpenMode = zmRead);
  // Reads the header of the GZIP member at the stream's position.
  void OpenGZIP(TStream* ZipStream);
  // The first entry whose name equals FileName without regard to ASCII
  // case; -1 when there is none.
  int32_t Indexof(const String& FileName) const;
  // The whole checked content of the named entry (of the member, whatever
  // the name, for GZIP).
  void Read(const String& FileName, TBytes& Bytes);
  // The decoded name of entry Index; empty for an index out of range.
  String GetFileName(int32_t Index) const;

  int64_t FEndFileData = 0;
  std::vector<TZipHeader> Files;
  TStream* FStream = nullptr;
  TBytes FComment;
  int64_t FStartFileData = 0;
  bool IsGZIP = false;
  // Deflated entries go through the reader's own inflater first, zlib's
  // when it finds them other than declared; false: zlib's alone (tests
  // compare the two).
  bool OwnInflater = true;
  // Deflated entries the own inflater gave to zlib.
  int64_t ReadAgain = 0;

 private:
  // Finds the end record; EndRecord is its stream position.
  bool LocateEndRecord(uint64_t& EntryCount, uint64_t& DirectoryOffset, int64_t& EndRecord);
  // Replaces the end record's values by the ZIP64 end record's when the
  // archive has one.
  void ReadZip64EndRecord(int64_t EndRecord, uint64_t& EntryCount, uint64_t& DirectoryOffset);
  // The first entry of each name folded to ASCII lower case: a package of
  // many entries is searched in constant time per name.
  std::unordered_map<std::string, int32_t> FIndex;
  void ReadGZIP(TBytes& Bytes);
  // Inflates the raw deflate data at the stream's position into Bytes as
  // ReadGrowing reads (Limit, Initial): the entry's declared Compressed
  // bytes are read first, then on while the data goes on; the CRC of what
  // came out into Crc. True when the data ended.
  bool Inflate(uint64_t Compressed, TBytes& Bytes, uint64_t Limit, uint64_t Initial, uint32_t& Crc);
  // Inflates the raw deflate data at the stream's position, at most
  // Compressed bytes of it, into Bytes; the CRC of what came out into Crc.
  // True only when the data ended within them at exactly Expected bytes
  // and decoded as zlib would accept it.
  bool InflateWhole(uint64_t Compressed, TBytes& Bytes, size_t Expected, uint32_t& Crc);
  // The compressed input, kept from entry to entry.
  std::vector<uint8_t> FInput;
  // The own inflater's decoding tables; FFixedTables: they hold the fixed
  // code's.
  std::vector<uint32_t> FTables;
  bool FFixedTables = false;
  // The stream's size when opened: it stays unchanged while in use.
  int64_t FSize = 0;
};

}  // namespace ht
