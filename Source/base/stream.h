// The runtime's streams: an abstract TStream, a growable memory stream and a
// file stream, with explicit little-endian readers and writers so stored
// formats never depend on structure layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
  HT_SIMPLE_CLASS(TStream)

 public:
  // Reads up to Count bytes; returns how many were read.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }

  // Exact transfers: raise EReadError "Stream read error" / EWriteError
  // "Stream write error" when fewer bytes move.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source (all of it from its start when Count is 0).
  int64_t CopyFrom(TStream& Source, int64_t Count);

  uint8_t ReadUInt8();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  uint64_t ReadUInt64();
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }
  float ReadSingle();
  double ReadDouble();

  void WriteUInt8(uint8_t V);
  void WriteUInt16(uint16_t V);
  void WriteUInt32(uint32_t V);
  void WriteUInt64(uint64_t V);
  void WriteInt16(int16_t V) { WriteUInt16(static_cast<uint16_t>(V)); }
  void WriteInt32(int32_t V) { WriteUInt32(static_cast<uint32_t>(V)); }
  void WriteInt64(int64_t V) { WriteUInt64(static_cast<uint64_t>(V)); }
  void WriteSingle(float V);
  void WriteDouble(double V);
};

class TMemoryStream : public TStream {
  HT_SIMPLE_CLASS(TMemoryStream)

 public:
  TMemoryStream() = default;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t NewSize) override;

  void Clear();
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  void LoadFromStream(TStream& Source);

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

class TFileStream : public TStream {
  HT_SIMPLE_CLASS(TFileStream)

 public:
  // Raises EFOpenError / EFCreateError with the runtime's messages.
  TFileStream(const String& FileName, TFileMode Mode);
  ~TFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const String& FileName() const { return FFileName; }

 protected:
  std::FILE* Handle() const { return FFile; }

 private:
  std::FILE* FFile = nullptr;
  String FFileName;
};

// A file stream that reads and writes through a buffer of BufferSize bytes,
// for formats read or written a few bytes at a time.
class TBufferedFileStream : public TFileStream {
  HT_SIMPLE_CLASS(TBufferedFileStream)

 public:
  TBufferedFileStream(const String& FileName, TFileMode Mode, int BufferSize = 32768);
};

// Bytes of a whole file; raises EFOpenError when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const String& FileName);
bool FileExists(const String& FileName);

}  // namespace ht
