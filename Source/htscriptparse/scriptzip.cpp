/*
 * Reads a whole ZIP file into memory, serves its entries from there, and builds a new archive in
 * memory that reaches the disk in one write. Open parses the central directory into FEntries;
 * Read, Extract and ExtractAll go from an entry to its compressed bytes through CompressedOf, then
 * inflate them and check their CRC. Add and AddFile only append entries that hold their compressed
 * data, and Close lays out headers, data and directory and writes the file. FMode decides what is
 * allowed, and FWrittenSize keeps count of the size Close would produce, so that Add can refuse
 * what the 32-bit fields cannot hold.
 */
#include "htscriptparse/scriptzip.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>

#include "base/datetime.h"
#include "base/format.h"
#include "base/stream.h"
#include "htscriptparse/scriptos.h"
#include "htutils/compress.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScriptZipFile, TObject)

namespace scriptlib {
String ExtractFileName(StringView FileName);
void ForceDirectories(const String& Dir);
}  // namespace scriptlib

namespace {

// The signatures as little-endian numbers: 0x04034b50 stands in the file as the bytes 50 4B 03 04,
// "PK" and two numbers.
constexpr uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
// Bit 11 of an entry's flags: its name is UTF-8.
constexpr uint16_t kUtf8Flag = 0x0800;

[[noreturn]] void Invalid() { throw EZipException(SZipInvalid); }

// All header fields are read through here, so a field that runs past the end of the data raises
// instead of reading beyond it.
uint16_t U16(const std::string& D, uint64_t At) {
  if (At + 2 > D.size()) Invalid();
  return static_cast<uint16_t>(static_cast<unsigned char>(D[At]) | static_cast<unsigned char>(D[At + 1]) << 8);
}
uint32_t U32(const std::string& D, uint64_t At) { return U16(D, At) | static_cast<uint32_t>(U16(D, At + 2)) << 16; }

void Put16(std::string& D, uint32_t V) {
  D.push_back(static_cast<char>(V & 0xFF));
  D.push_back(static_cast<char>(V >> 8 & 0xFF));
}
void Put32(std::string& D, uint32_t V) {
  Put16(D, V & 0xFFFF);
  Put16(D, V >> 16);
}

uint32_t Crc32(const std::string& D) {
  uLong crc = crc32(0, nullptr, 0);
  for (size_t at = 0; at < D.size();) {
    // zlib takes a 32-bit length, so the data goes in pieces of at most 1 GB, each continuing the
    // checksum of the one before.
    const uInt n = static_cast<uInt>(std::min<size_t>(D.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(D.data() + at), n);
    at += n;
  }
  return static_cast<uint32_t>(crc);
}

std::string Deflate(const std::string& D) {
  z_stream z{};
  // Negative window bits give raw deflate data without zlib's header and checksum, which is what a
  // ZIP entry holds; Inflate passes the same -15.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) OutOfMemoryError();
  // With room for deflateBound bytes a single Z_FINISH call completes the stream, so any result
  // but Z_STREAM_END is an error.
  std::string out(deflateBound(&z, static_cast<uLong>(D.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(D.data()));
  z.avail_in = static_cast<uInt>(D.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Before the throw, so that zlib's state is freed on failure too.
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw EZCompressionError(SZInvalidOperation);
  return out;
}

// Raw deflate data to exactly Size bytes, never more.
std::string Inflate(const std::string& Compressed, uint64_t Size) {
  TMemoryStream source;
  source.Write(Compressed.data(), static_cast<int64_t>(Compressed.size()));
  source.Seek(0, soBeginning);
  TFixedZDecompressionStream z(&source, -15);
  std::string out;
  char buf[65536];
  try {
    for (;;) {
      const int64_t n = z.Read(buf, sizeof buf);
      if (n <= 0) break;
      // Tested before the append: data that expands beyond its declared size is dropped after at
      // most one buffer too many.
      if (out.size() + static_cast<uint64_t>(n) > Size) Invalid();
      out.append(buf, static_cast<size_t>(n));
    }
  } catch (const EZlibError&) {
    Invalid();
  }
  // A stream that ends early is damage as well.
  if (out.size() != Size) Invalid();
  return out;
}

// MS-DOS date and time of now.
void DosNow(uint16_t& Time, uint16_t& Date) {
  int y, m, d, h, n, s, z;
  const TDateTime now = Now();
  DecodeDate(now, y, m, d);
  DecodeTime(now, h, n, s, z);
  // Seconds are kept in steps of two: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 28079.
  Time = static_cast<uint16_t>(h << 11 | n << 5 | s / 2);
  // Years count from 1980, and earlier ones become 1980: 15 March 2024 gives 44 << 9 | 3 << 5 | 15
  // = 22639.
  Date = static_cast<uint16_t>((y < 1980 ? 0 : y - 1980) << 9 | m << 5 | d);
}

// An entry name is a relative path that stays inside the target folder.
bool SafeName(const String& Name) {
  if (Name.empty() || Name[0] == u'/' || Name[0] == u'\\' || Name.find(u'\0') != String::npos) return false;
  // A drive prefix such as "C:" would make the path absolute or relative to another drive.
  if (Name.size() >= 2 && Name[1] == u':') return false;
  size_t start = 0;
  // Runs one step past the end so that the last part is tested too. In "a/../b" the part from 2 to
  // 4 is ".." and refuses the name; "..a" passes.
  for (size_t i = 0; i <= Name.size(); ++i) {
    if (i < Name.size() && Name[i] != u'/' && Name[i] != u'\\') continue;
    if (Name.compare(start, i - start, u"..") == 0 && i - start == 2) return false;
    start = i + 1;
  }
  return true;
}

}  // namespace

TScriptZipFile::~TScriptZipFile() {
  // A destructor cannot report a failed write; Close first to see it.
  try {
    Close();
  } catch (const Exception&) {
  }
}

// Only the directory is parsed: an entry with damaged data or an unsupported method still passes
// here and raises in Read.
bool TScriptZipFile::IsValid(const String& ZipFileName) {
  try {
    TScriptZipFile z;
    z.Open(ZipFileName, zmRead);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TScriptZipFile::Open(const String& ZipFileName, TZipMode OpenMode) {
  // Writes a pending archive first. If that write raises, the earlier archive stays open and the
  // new name is not taken.
  Close();
  FFileName = ZipFileName;
  FEntries.clear();
  FData.clear();
  if (OpenMode == zmClosed) return;
  if (OpenMode == zmRead || OpenMode == zmReadWrite) {
    FData = ScriptSystem().ReadFile(ZipFileName);
    try {
      LoadDirectory();
    } catch (...) {
      // FileCount and FileNames do not look at the mode, so a failed load must leave no entries
      // behind.
      FData.clear();
      FEntries.clear();
      throw;
    }
  }
  // The end record alone, 22 bytes; each entry adds its WrittenSize.
  FWrittenSize = 22;
  if (OpenMode == zmReadWrite)
    for (TEntry& e : FEntries) {
      // Close writes from Compressed, so every old entry is copied out of FData here. Loaded is
      // set after the copy, since CompressedOf would otherwise return the still empty Compressed,
      // and WrittenSize needs the copied length.
      e.Compressed = CompressedOf(e);
      e.Loaded = true;
      FWrittenSize += WrittenSize(e);
    }
  FMode = OpenMode;
}

void TScriptZipFile::LoadDirectory() {
  const std::string& d = FData;
  // Also keeps the subtraction of 22 below from wrapping around.
  if (d.size() < 22) Invalid();
  // The end record sits in the last 22 + 65535 bytes.
  const uint64_t lowest = d.size() > 22 + 65535 ? d.size() - 22 - 65535 : 0;
  uint64_t end = UINT64_MAX;
  // Searches backwards from the last possible place; in a 100-byte file the first try is 78. The
  // comment length must lead exactly to the end of the file, which rules out most chance matches
  // inside a comment.
  for (uint64_t p = d.size() - 22 + 1; p-- > lowest;)
    if (U32(d, p) == kEndSig && p + 22 + U16(d, p + 20) == d.size()) {
      end = p;
      break;
    }
  if (end == UINT64_MAX) Invalid();
  const uint32_t count = U16(d, end + 10);
  const uint64_t dirSize = U32(d, end + 12), dirOffset = U32(d, end + 16);
  // The sum is made in 64 bits and cannot overflow; the directory has to lie wholly before the end
  // record.
  if (dirOffset + dirSize > end) Invalid();
  // Each entry takes 46 bytes at least, so the count is bounded by the file.
  if (static_cast<uint64_t>(count) * 46 > dirSize) Invalid();
  FEntries.reserve(count);
  uint64_t p = dirOffset;
  for (uint32_t i = 0; i < count; ++i) {
    if (p + 46 > end || U32(d, p) != kCentralSig) Invalid();
    TEntry e;
    e.Flags = U16(d, p + 8);
    e.Method = U16(d, p + 10);
    e.Time = U16(d, p + 12);
    e.Date = U16(d, p + 14);
    e.Crc = U32(d, p + 16);
    e.CompressedSize = U32(d, p + 20);
    e.Size = U32(d, p + 24);
    const uint64_t nameLen = U16(d, p + 28), extraLen = U16(d, p + 30), commentLen = U16(d, p + 32);
    e.Offset = U32(d, p + 42);
    if (p + 46 + nameLen + extraLen + commentLen > end) Invalid();
    const std::string_view raw(d.data() + p + 46, nameLen);
    e.Name = e.Flags & kUtf8Flag ? UTF8ToString(raw) : Latin1ToString(raw);
    // Zip64 sizes and encrypted entries are not read.
    if (e.CompressedSize == 0xFFFFFFFFu || e.Size == 0xFFFFFFFFu || e.Offset == 0xFFFFFFFFu || (e.Flags & 1)) Invalid();
    // Header and data must lie before the directory. The first test guarantees that Offset is
    // below dirOffset, so the subtraction in the second cannot wrap.
    if (e.Offset + 30 > dirOffset || e.CompressedSize > dirOffset - e.Offset) Invalid();
    // Read hands out stored bytes as they are, so both sizes have to agree.
    if (e.Method == zcStored && e.CompressedSize != e.Size) Invalid();
    FEntries.push_back(std::move(e));
    p += 46 + nameLen + extraLen + commentLen;
  }
}

std::string TScriptZipFile::CompressedOf(const TEntry& E) const {
  if (E.Loaded) return E.Compressed;
  const std::string& d = FData;
  if (U32(d, E.Offset) != kLocalSig) Invalid();
  // The name and extra lengths come from the local header, as its extra field may differ from the
  // directory's. An entry at 0 with a 5-byte name and no extra field has its data at 35.
  const uint64_t start = E.Offset + 30 + U16(d, E.Offset + 26) + U16(d, E.Offset + 28);
  if (start > d.size() || E.CompressedSize > d.size() - start) Invalid();
  return d.substr(start, E.CompressedSize);
}

void TScriptZipFile::Close() {
  // Nothing to write in these modes: only the memory is released, and closing twice does no harm.
  if (FMode != zmWrite && FMode != zmReadWrite) {
    FMode = zmClosed;
    FData.clear();
    FEntries.clear();
    return;
  }
  std::string out, dir;
  for (const TEntry& e : FEntries) {
    const std::string name = StringToUTF8(e.Name);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // Bit 3 would announce sizes and CRC after the data; they stand in the header here, so it is
    // cleared. The name is always written as UTF-8, whatever it was read as.
    const uint16_t flags = static_cast<uint16_t>((e.Flags & ~8) | kUtf8Flag);
    Put32(out, kLocalSig);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.Method);
    Put16(out, e.Time);
    Put16(out, e.Date);
    Put32(out, e.Crc);
    Put32(out, static_cast<uint32_t>(e.Compressed.size()));
    Put32(out, static_cast<uint32_t>(e.Size));
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);
    out += name;
    out += e.Compressed;
    Put32(dir, kCentralSig);
    Put16(dir, 20);
    Put16(dir, 20);
    Put16(dir, flags);
    Put16(dir, e.Method);
    Put16(dir, e.Time);
    Put16(dir, e.Date);
    Put32(dir, e.Crc);
    Put32(dir, static_cast<uint32_t>(e.Compressed.size()));
    Put32(dir, static_cast<uint32_t>(e.Size));
    Put16(dir, static_cast<uint32_t>(name.size()));
    // Lengths of extra field and comment, disk number and attributes are all zero: TEntry does not
    // keep them, so a rewritten archive loses what the old one had there.
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put32(dir, 0);
    Put32(dir, offset);
    dir += name;
  }
  // The directory follows the last entry's data directly.
  const uint32_t dirOffset = static_cast<uint32_t>(out.size());
  out += dir;
  Put32(out, kEndSig);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(FEntries.size()));
  Put16(out, static_cast<uint32_t>(FEntries.size()));
  Put32(out, static_cast<uint32_t>(dir.size()));
  Put32(out, dirOffset);
  Put16(out, 0);
  // A write that fails leaves the archive open with its entries: nothing
  // added is lost, and Close can be tried again.
  ScriptSystem().WriteFile(FFileName, out, false);
  FMode = zmClosed;
  FData.clear();
  FEntries.clear();
}

std::vector<String> TScriptZipFile::FileNames() const {
  std::vector<String> r;
  for (const TEntry& e : FEntries) r.push_back(e.Name);
  return r;
}

// Compares exactly, case included, and gives the first of several equal names.
int TScriptZipFile::IndexOf(const String& FileName) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Name == FileName) return static_cast<int>(i);
  return -1;
}

void TScriptZipFile::CheckRead() const {
  if (FMode == zmClosed) throw EZipException(SZipNotOpen);
  if (FMode == zmWrite) throw EZipException(SZipNoRead);
}

void TScriptZipFile::CheckWrite() const {
  if (FMode == zmClosed) throw EZipException(SZipNotOpen);
  if (FMode == zmRead) throw EZipException(SZipNoWrite);
}

// The reference points into FEntries and holds only until an entry is added or the archive is
// closed.
const TScriptZipFile::TEntry& TScriptZipFile::Entry(int Index) const {
  CheckRead();
  if (Index < 0 || Index >= FileCount()) ListIndexError(Index);
  return FEntries[static_cast<size_t>(Index)];
}

std::string TScriptZipFile::Read(int Index) const {
  const TEntry& e = Entry(Index);
  const std::string c = CompressedOf(e);
  std::string data;
  if (e.Method == zcStored)
    data = c;
  else if (e.Method == zcDeflate)
    data = Inflate(c, e.Size);
  else
    throw EZipException(Format(SZipNotSupported, {IntToStr(e.Method)}));
  // The CRC covers the uncompressed bytes, so stored entries are checked by it too.
  if (Crc32(data) != e.Crc) Invalid();
  return data;
}

std::string TScriptZipFile::Read(const String& FileName) const {
  CheckRead();
  const int i = IndexOf(FileName);
  if (i < 0) throw EZipException(SZipFileNameNotFound);
  return Read(i);
}

String TScriptZipFile::TargetOf(const TEntry& E, const String& Path, bool CreateSubDirs, String* Rel) const {
  if (!SafeName(E.Name)) Invalid();
  String target = Path.empty() ? String(u".") : Path;
  if (target.back() != u'/') target += u'/';
  String rel = E.Name;
  // Done before the file name is split off, so that both separators count: "docs\a.txt" becomes
  // "docs/a.txt".
  std::replace(rel.begin(), rel.end(), u'\\', u'/');
  if (!CreateSubDirs) rel = scriptlib::ExtractFileName(rel);
  if (Rel) *Rel = rel;
  if (rel.empty()) return String();
  // Path itself is the caller's choice and may be a link; below it, a link
  // (to a folder or as the file) would take the write elsewhere. Checked
  // down to the first part that does not exist yet: what extraction makes
  // there is plain folders and files.
  String at = target;
  // For "docs/a.txt" under "out" this looks at "out/docs", then "out/docs/a.txt". Empty parts, as
  // in "a//b", are skipped.
  for (size_t start = 0; start < rel.size();) {
    size_t end = rel.find(u'/', start);
    if (end == String::npos) end = rel.size();
    if (end > start) {
      at.append(rel, start, end - start);
      const TScriptFileInfo info = ScriptSystem().Stat(at, true);
      if (!info.Exists) break;
      if (info.IsLink) throw EZipException(Format(SZipThroughLink, {E.Name, at}));
      at += u'/';
    }
    start = end + 1;
  }
  return target + rel;
}

void TScriptZipFile::Extract(int Index, const String& Path, bool CreateSubDirs) const {
  const TEntry& e = Entry(Index);
  String rel;
  const String full = TargetOf(e, Path, CreateSubDirs, &rel);
  if (full.empty()) return;
  // A name ending in "/" is a folder: its data is not read.
  const std::string data = full.back() == u'/' ? std::string() : Read(Index);
  // The check above names a link that is already there; the write below
  // follows none, so one put in place since is refused all the same.
  const String target = full.substr(0, full.size() - rel.size());
  // The folder is full without rel: "out/docs/a.txt" less "docs/a.txt" leaves "out/". It has to
  // exist before the write below it.
  scriptlib::ForceDirectories(target);
  const String link = ScriptSystem().WriteFileBelow(target, rel, data);
  if (!link.empty()) throw EZipException(Format(SZipThroughLink, {e.Name, link}));
}

void TScriptZipFile::ExtractAll(const String& Path) const {
  CheckRead();
  // Every entry is checked before anything is written.
  for (const TEntry& e : FEntries) TargetOf(e, Path, true);
  // The pass above looks at names and links only; an entry whose data turns out damaged raises
  // here, with the entries before it already written.
  for (int i = 0; i < FileCount(); ++i) Extract(i, Path, true);
}

// A 5-byte name with 10 bytes of data takes 30 + 46 + 10 + 10 = 96. The name counts in UTF-8
// bytes, not characters.
uint64_t TScriptZipFile::WrittenSize(const TEntry& E) {
  // The local header (30 bytes) and the directory entry (46) each carry the name.
  return 30 + 46 + 2 * static_cast<uint64_t>(StringToUTF8(E.Name).size()) + E.Compressed.size();
}

// Nothing reaches the disk before Close. An existing name is not replaced: a second entry is
// appended, and reading by name still finds the first.
void TScriptZipFile::Add(const std::string& Data, const String& ArchiveFileName, int Compression) {
  CheckWrite();
  if (Compression != zcStored && Compression != zcDeflate)
    throw EZipException(Format(SZipNotSupported, {IntToStr(Compression)}));
  // Counts, names and offsets past the fields' widths would be written
  // truncated, giving an archive that reads back wrong: refuse them here.
  const auto tooLarge = [&] { return EZipException(Format(SZipLimit, {ArchiveFileName})); };
  if (Data.size() >= 0xFFFFFFFFu || FEntries.size() >= 0xFFFF || StringToUTF8(ArchiveFileName).size() > 0xFFFF)
    throw tooLarge();
  TEntry e;
  e.Name = ArchiveFileName;
  e.Method = static_cast<uint16_t>(Compression);
  e.Size = Data.size();
  e.Crc = Crc32(Data);
  e.Compressed = Compression == zcDeflate ? Deflate(Data) : Data;
  e.CompressedSize = e.Compressed.size();
  e.Loaded = true;
  DosNow(e.Time, e.Date);
  // Known only after compression. Holding the total within 32 bits also keeps the offsets of added
  // entries and the directory's within their fields.
  const uint64_t size = WrittenSize(e);
  if (FWrittenSize + size > 0xFFFFFFFFu) throw tooLarge();
  FWrittenSize += size;
  FEntries.push_back(std::move(e));
}

void TScriptZipFile::AddFile(const String& FileName, const String& ArchiveFileName, int Compression) {
  // Add checks this as well, but here it comes before the file is read from disk.
  CheckWrite();
  Add(ScriptSystem().ReadFile(FileName), ArchiveFileName.empty() ? scriptlib::ExtractFileName(FileName) : ArchiveFileName,
      Compression);
}

}  // namespace ht
