/*
 * Implements byte streams over one small set of virtual-style primitives: Read, Write and Seek
 * move raw bytes, and the base class builds exact-count transfers, little-endian numbers, size
 * queries and stream-to-stream copies on top of them. The memory variant serves those primitives
 * from a growable byte array and a position, while the file variants pass them to a stdio handle
 * that is opened in the constructor and closed in the destructor. Primitives report a short
 * transfer through their return value; ReadBuffer and WriteBuffer turn it into an exception. File
 * reads also feed a process-wide byte counter.
 */
#include "base/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/exceptions.h"
#include "base/filereads.h"
#include "base/format.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TStream, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TMemoryStream, TStream)
HT_IMPLEMENT_SIMPLE_CLASS(TFileStream, TStream)
HT_IMPLEMENT_SIMPLE_CLASS(TBufferedFileStream, TFileStream)

int64_t TStream::Size() {
  // The position is saved first because measuring moves to the end; the last Seek puts it back.
  int64_t pos = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError(SWriteError);
}

// A Count of 0 means the whole source, rewound first; any other Count copies from the source's
// current position. Data goes through in blocks of up to 65536 bytes, so 100000 bytes take one
// block of 65536 and one of 34464. A source that runs out early throws from ReadBuffer, leaving
// the earlier blocks written.
int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  int64_t done = 0;
  uint8_t buf[65536];
  while (done < Count) {
    int64_t n = std::min<int64_t>(Count - done, sizeof buf);
    Source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    done += n;
  }
  return done;
}

namespace {
template <class T>
T ReadLE(TStream& s) {
  uint8_t b[sizeof(T)];
  s.ReadBuffer(b, sizeof(T));
  T v = 0;
  // Shifting by index fixes the byte order whatever the host uses: bytes 34 12 (hex) give 0x1234.
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
  return v;
}
template <class T>
void WriteLE(TStream& s, T v) {
  uint8_t b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  s.WriteBuffer(b, sizeof(T));
}
}  // namespace

uint8_t TStream::ReadUInt8() { return ReadLE<uint8_t>(*this); }
uint16_t TStream::ReadUInt16() { return ReadLE<uint16_t>(*this); }
uint32_t TStream::ReadUInt32() { return ReadLE<uint32_t>(*this); }
uint64_t TStream::ReadUInt64() { return ReadLE<uint64_t>(*this); }
float TStream::ReadSingle() {
  uint32_t u = ReadUInt32();
  float f;
  // Copying the bits keeps the exact pattern, NaNs included, and avoids an aliasing violation.
  std::memcpy(&f, &u, 4);
  return f;
}
double TStream::ReadDouble() {
  uint64_t u = ReadUInt64();
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
void TStream::WriteUInt8(uint8_t V) { WriteLE(*this, V); }
void TStream::WriteUInt16(uint16_t V) { WriteLE(*this, V); }
void TStream::WriteUInt32(uint32_t V) { WriteLE(*this, V); }
void TStream::WriteUInt64(uint64_t V) { WriteLE(*this, V); }
void TStream::WriteSingle(float V) {
  uint32_t u;
  std::memcpy(&u, &V, 4);
  WriteUInt32(u);
}
void TStream::WriteDouble(double V) {
  uint64_t u;
  std::memcpy(&u, &V, 8);
  WriteUInt64(u);
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  int64_t avail = Size() - FPosition;
  if (Count <= 0 || avail <= 0) return 0;
  int64_t n = std::min(Count, avail);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t end = FPosition + Count;
  // Growing zero-fills any gap left by seeking past the end: with size 4 and position 10, writing
  // 2 bytes gives size 12 and zeros at 4 to 9.
  if (end > Size()) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  // Only the lower bound is clamped. A position beyond the end is allowed, and Read returns 0
  // there.
  FPosition = std::max<int64_t>(0, base + Offset);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(0, NewSize)));
  if (FPosition > Size()) FPosition = Size();
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  // The array is replaced only once the whole file has been read, so a failed load keeps the old
  // contents and position.
  FData = ReadFileBytes(FileName);
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const String& FileName) {
  TFileStream f(FileName, fmCreate);
  f.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  Source.SetPosition(0);
  int64_t n = Source.Size();
  FData.resize(static_cast<size_t>(n));
  Source.ReadBuffer(FData.data(), n);
  FPosition = 0;
}

TFileStream::TFileStream(const String& FileName, TFileMode Mode) : FFileName(FileName) {
  std::string name = StringToUTF8(FileName);
  // Create empties an existing file; the other modes need the file to exist.
  const char* m = Mode == fmCreate ? "w+b" : Mode == fmOpenRead ? "rb" : "r+b";
  FFile = std::fopen(name.c_str(), m);
  // A folder opens for reading, and its size reads as the largest offset:
  // a reader would try to allocate that much.
  struct stat st;
  if (FFile && ::fstat(fileno(FFile), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(FFile);
    FFile = nullptr;
    // Set after fclose, which may change errno, so that the message below reports the folder.
    errno = EISDIR;
  }
  if (!FFile) {
    String err = Latin1ToString(std::strerror(errno));
    if (Mode == fmCreate) throw EFCreateError(Format(SFCreateError, {FileName, err}));
    throw EFOpenError(Format(SFOpenError, {FileName, err}));
  }
}

TBufferedFileStream::TBufferedFileStream(const String& FileName, TFileMode Mode, int BufferSize)
    : TFileStream(FileName, Mode) {
  // The stdio buffer is allocated by the library, so it lives as long as
  // the file does.
  if (BufferSize > 0) std::setvbuf(Handle(), nullptr, _IOFBF, static_cast<size_t>(BufferSize));
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

namespace {
std::atomic<uint64_t> gFileBytesRead{0};
}

// Relaxed order suffices because the total guards no other data.
uint64_t FileBytesRead() { return gFileBytesRead.load(std::memory_order_relaxed); }

// stdio requires a Seek between a write and a following read on the same handle, and likewise from
// read to write unless the read hit the end.
int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const size_t n = std::fread(Buffer, 1, static_cast<size_t>(Count), FFile);
  gFileBytesRead.fetch_add(n, std::memory_order_relaxed);
  return static_cast<int64_t>(n);
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  if (fseeko(FFile, Offset, whence) != 0) return -1;
  return ftello(FFile);
}

void TFileStream::SetSize(int64_t NewSize) {
  // Pending writes must reach the file before it is cut, or a later flush could extend it again.
  std::fflush(FFile);
  if (ftruncate(fileno(FFile), NewSize) != 0) throw EWriteError(SWriteError);
}

std::vector<uint8_t> ReadFileBytes(const String& FileName) {
  TFileStream f(FileName, fmOpenRead);
  int64_t n = f.Size();
  std::vector<uint8_t> data(static_cast<size_t>(n));
  f.ReadBuffer(data.data(), n);
  return data;
}

bool FileExists(const String& FileName) {
  struct stat st;
  // Folders and other non-regular files give false, as does a failing stat.
  return ::stat(StringToUTF8(FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace ht
