// A small ZIP and GZIP writer for tests: archives built in memory from
// entries, with knobs that break them in the ways readers must survive
// (wrong signatures, CRCs and sizes, other methods, the encryption flag).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

namespace ht::testzip {

// Raw deflate (no zlib or GZIP wrapper).
inline std::string Deflate(const std::string& Data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(Data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  z.avail_in = static_cast<uInt>(Data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uint32_t Crc(const std::string& Data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
}

inline void Put16(std::string& S, uint32_t V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>(V >> 8 & 0xFF);
}
inline void Put32(std::string& S, uint32_t V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

struct Entry {
  std::string Name;
  std::string Data;
  uint16_t Method = 8;  // 0 stored, 8 deflated; other methods store the data as is
  uint16_t Flag = 0;    // bit 3 writes a data descriptor and zero local sizes
  std::string Comment;
  // Breakage: values written instead of the right ones.
  std::optional<uint32_t> CentralCRC, CentralSize, CentralCompressedSize, LocalSignature, CentralSignature;
  size_t CutData = 0;  // bytes dropped from the end of the entry's data
};

inline void Put64(std::string& S, uint64_t V) {
  Put32(S, static_cast<uint32_t>(V));
  Put32(S, static_cast<uint32_t>(V >> 32));
}

// The archive: local headers with data, the central directory, the end
// record with its comment. Zip64 writes the ZIP64 end record and locator,
// and moves every central entry's sizes and offset into its ZIP64 extra
// field, as writers do past 65,535 entries or 4 GB.
inline std::string Zip(const std::vector<Entry>& Entries, const std::string& ArchiveComment = "", bool Zip64 = false) {
  std::string out, central;
  for (const Entry& e : Entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    std::string data = e.Method == 8 ? Deflate(e.Data) : e.Data;
    data.resize(data.size() - std::min(e.CutData, data.size()));
    const bool descriptor = e.Flag & 8;
    const uint32_t crc = Crc(e.Data);
    Put32(out, e.LocalSignature.value_or(0x04034B50));
    Put16(out, 20);
    Put16(out, e.Flag);
    Put16(out, e.Method);
    Put32(out, 0x5A210000);
    Put32(out, descriptor ? 0 : crc);
    Put32(out, descriptor ? 0 : static_cast<uint32_t>(data.size()));
    Put32(out, descriptor ? 0 : static_cast<uint32_t>(e.Data.size()));
    Put16(out, static_cast<uint32_t>(e.Name.size()));
    Put16(out, 0);
    out += e.Name;
    out += data;
    if (descriptor) {
      Put32(out, 0x08074B50);
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(data.size()));
      Put32(out, static_cast<uint32_t>(e.Data.size()));
    }
    Put32(central, e.CentralSignature.value_or(0x02014B50));
    Put16(central, 0x031E);
    Put16(central, 20);
    Put16(central, e.Flag);
    Put16(central, e.Method);
    Put32(central, 0x5A210000);
    Put32(central, e.CentralCRC.value_or(crc));
    Put32(central, Zip64 ? 0xFFFFFFFF : e.CentralCompressedSize.value_or(static_cast<uint32_t>(data.size())));
    Put32(central, Zip64 ? 0xFFFFFFFF : e.CentralSize.value_or(static_cast<uint32_t>(e.Data.size())));
    Put16(central, static_cast<uint32_t>(e.Name.size()));
    Put16(central, Zip64 ? 4 + 4 + 24 : 0);  // another tool's field first
    Put16(central, static_cast<uint32_t>(e.Comment.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, Zip64 ? 0xFFFFFFFF : offset);
    central += e.Name;
    if (Zip64) {
      Put16(central, 0x5455);
      Put16(central, 0);
      Put16(central, 1);
      Put16(central, 24);
      Put64(central, e.CentralSize.value_or(e.Data.size()));
      Put64(central, e.CentralCompressedSize.value_or(data.size()));
      Put64(central, offset);
    }
    central += e.Comment;
  }
  const uint32_t dirOffset = static_cast<uint32_t>(out.size());
  out += central;
  if (Zip64) {
    const uint64_t record = out.size();
    Put32(out, 0x06064B50);
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, Entries.size());
    Put64(out, Entries.size());
    Put64(out, central.size());
    Put64(out, dirOffset);
    Put32(out, 0x07064B50);
    Put32(out, 0);
    Put64(out, record);
    Put32(out, 1);
  }
  const uint32_t count16 = Zip64 ? 0xFFFF : static_cast<uint32_t>(Entries.size());
  out += "PK\x05\x06";
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, count16);
  Put16(out, count16);
  Put32(out, Zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(central.size()));
  Put32(out, Zip64 ? 0xFFFFFFFF : dirOffset);
  Put16(out, static_cast<uint32_t>(ArchiveComment.size()));
  out += ArchiveComment;
  return out;
}

// A GZIP member with the optional header fields given (an empty optional
// field is left out).
struct Member {
  std::string Data;
  std::optional<std::string> Extra, Name, Comment;
  bool HeaderCRC = false;
  uint8_t Method = 8;
  std::optional<uint32_t> TrailerCRC, TrailerSize;
};

inline std::string Gzip(const Member& M) {
  std::string out = "\x1F\x8B";
  out += static_cast<char>(M.Method);
  out += static_cast<char>((M.HeaderCRC ? 2 : 0) | (M.Extra ? 4 : 0) | (M.Name ? 8 : 0) | (M.Comment ? 16 : 0));
  Put32(out, 0);
  out += '\0';
  out += '\3';
  if (M.Extra) {
    Put16(out, static_cast<uint32_t>(M.Extra->size()));
    out += *M.Extra;
  }
  if (M.Name) out += *M.Name + std::string(1, '\0');
  if (M.Comment) out += *M.Comment + std::string(1, '\0');
  if (M.HeaderCRC) Put16(out, Crc(out) & 0xFFFF);
  out += Deflate(M.Data);
  Put32(out, M.TrailerCRC.value_or(Crc(M.Data)));
  Put32(out, M.TrailerSize.value_or(static_cast<uint32_t>(M.Data.size())));
  return out;
}

}  // namespace ht::testzip
