// The runtime's ZIP archive class for scripts ("TZipFile"): reading,
// writing and extending archives of stored and deflated entries. Archives
// are outside input: every offset and size is checked against the file,
// nothing is allocated beyond the declared sizes, and entries that would be
// written outside the target folder (by their names or through links already
// in it) are refused; damage raises EZipException
// "Invalid zip file".
#pragma once

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

HT_EXCEPTION_CLASS(EZipException, Exception)
inline constexpr char16_t SZipInvalid[] = u"Invalid zip file";
inline constexpr char16_t SZipNotOpen[] = u"File must be open";
inline constexpr char16_t SZipNoWrite[] = u"File must be open for writing";
inline constexpr char16_t SZipNoRead[] = u"File must be open for reading";
inline constexpr char16_t SZipFileNameNotFound[] = u"File name not found";
inline constexpr char16_t SZipNotSupported[] = u"Support for compression method not registered: %s";
// An entry whose path in the target folder passes through an existing link
// (or is one) would be written wherever the link points.
inline constexpr char16_t SZipThroughLink[] = u"Entry \"%s\" is not extracted: \"%s\" is a link";
// The format without its 64-bit extension: 16-bit counts and name lengths,
// 32-bit sizes and offsets.
inline constexpr char16_t SZipLimit[] =
    u"Entry \"%s\" does not fit: a zip file holds at most 65535 entries, names of 65535 bytes and 4 GB";

// zmClosed, zmRead, zmReadWrite, zmWrite.
enum TZipMode { zmClosed, zmRead, zmReadWrite, zmWrite };
// The compression methods written: stored and deflated.
inline constexpr int zcStored = 0;
inline constexpr int zcDeflate = 8;

class TScriptZipFile : public TObject {
  HT_SIMPLE_CLASS(TScriptZipFile)
 public:
  ~TScriptZipFile() override;

  // Whether the file is an archive whose directory reads cleanly.
  static bool IsValid(const String& ZipFileName);
  // Read and read-write load the directory; write starts an empty archive.
  void Open(const String& ZipFileName, TZipMode OpenMode);
  // Writes the archive when it was opened for writing.
  void Close();
  TZipMode Mode() const { return FMode; }
  int FileCount() const { return static_cast<int>(FEntries.size()); }
  std::vector<String> FileNames() const;
  int IndexOf(const String& FileName) const;
  // The entry's bytes; a bad index or name raises.
  std::string Read(int Index) const;
  std::string Read(const String& FileName) const;
  // Writes the entry under Path (subfolders made from its name when
  // CreateSubDirs, else just its file name).
  void Extract(int Index, const String& Path, bool CreateSubDirs) const;
  void ExtractAll(const String& Path) const;
  void Add(const std::string& Data, const String& ArchiveFileName, int Compression);
  // A file from disk; the archive name defaults to its file name.
  void AddFile(const String& FileName, const String& ArchiveFileName, int Compression);

 private:
  struct TEntry {
    String Name;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint16_t Time = 0, Date = 0;
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0, Size = 0;
    uint64_t Offset = 0;             // local header in FData (read entries)
    std::string Compressed;          // added entries and rewritten ones
    bool Loaded = false;             // Compressed holds the data
  };
  // Where Extract writes the entry ("" for nothing), and in Rel its path
  // below the target folder; raises for names that leave Path and for paths
  // through links.
  String TargetOf(const TEntry& E, const String& Path, bool CreateSubDirs, String* Rel = nullptr) const;
  void LoadDirectory();
  const TEntry& Entry(int Index) const;
  // The compressed bytes of a read entry, checked against the file.
  std::string CompressedOf(const TEntry& E) const;
  void CheckRead() const;
  void CheckWrite() const;
  // The bytes an entry adds to the written archive (headers, name, data).
  static uint64_t WrittenSize(const TEntry& E);

  String FFileName;
  TZipMode FMode = zmClosed;
  std::string FData;
  std::vector<TEntry> FEntries;
  uint64_t FWrittenSize = 0;  // what Close would write, end record included
};

}  // namespace ht
