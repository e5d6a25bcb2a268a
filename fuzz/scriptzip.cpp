// Fuzz target of the scripts' ZIP archive class: the bytes are the archive
// file of an in-memory system (nothing touches the disk), opened for reading
// with every entry read and extracted, and opened for reading and writing
// and written back. Only the runtime's exceptions may escape; extraction
// never writes outside the target folder, nor through the link "l" in it or
// the link "late" that appears after the extraction's own check.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "base/exceptions.h"
#include "htscriptparse/scriptos.h"
#include "htscriptparse/scriptzip.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

// Files in memory; folders always exist. "l" in a target folder is a link
// to elsewhere, and "late" one that appears between the extraction's check
// (which sees a plain folder) and its write. Extraction writes only through
// the no-follow WriteFileBelow, which refuses both: any other write below
// "/t/", or one outside it, is a finding.
class TMemorySystem : public TRefusingScriptSystem {
 public:
  std::map<String, RawByteString> Files;
  TScriptFileInfo Stat(const String& Path, bool) override {
    TScriptFileInfo i;
    auto it = Files.find(Path);
    i.Exists = true;
    i.IsLink = IsLink(Path);
    i.IsDirectory = it == Files.end();
    i.Size = it == Files.end() ? 0 : static_cast<int64_t>(it->second.size());
    return i;
  }
  RawByteString ReadFile(const String& FileName) override {
    auto it = Files.find(FileName);
    if (it == Files.end()) return TRefusingScriptSystem::ReadFile(FileName);
    return it->second;
  }
  void WriteFile(const String& FileName, std::string_view Bytes, bool) override {
    if (FileName != u"/a.zip") __builtin_trap();
    Files[FileName] = RawByteString(Bytes.substr(0, 16));
  }
  String WriteFileBelow(const String& Base, const String& Rel, std::string_view Bytes) override {
    if (Base != u"/t/" && Base != u"/t/all/") __builtin_trap();
    String at = Base;
    for (size_t start = 0; start < Rel.size();) {
      size_t end = Rel.find(u'/', start);
      if (end == String::npos) end = Rel.size();
      if (end > start) {
        const String part = Rel.substr(start, end - start);
        if (part == u"..") __builtin_trap();
        at += part;
        if (IsLink(at) || at == Base + u"late") return at;
        at += u'/';
      }
      start = end + 1;
    }
    // Only the size matters; keep memory flat.
    if (!Rel.empty() && Rel.back() != u'/') Files[Base + Rel] = RawByteString(Bytes.substr(0, 16));
    return String();
  }
  void CreateDir(const String& Dir) override {
    if (Dir.rfind(u"/t/", 0) != 0 || Dir.find(u"/../") != String::npos || ThroughLink(Dir)) __builtin_trap();
  }

 private:
  static bool IsLink(const String& Path) { return Path == u"/t/l" || Path == u"/t/all/l"; }
  static bool ThroughLink(const String& Path) {
    return IsLink(Path) || Path.rfind(u"/t/l/", 0) == 0 || Path.rfind(u"/t/all/l/", 0) == 0;
  }
};

TMemorySystem* gSystem = nullptr;

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    auto s = std::make_unique<TMemorySystem>();
    gSystem = s.get();
    SetScriptSystem(std::move(s));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  gSystem->Files.clear();
  gSystem->Files[u"/a.zip"] = RawByteString(reinterpret_cast<const char*>(Data), Size);
  try {
    TScriptZipFile z;
    z.Open(u"/a.zip", zmRead);
    for (int i = 0; i < z.FileCount(); ++i) {
      try {
        z.Read(i);
        z.Extract(i, u"/t", true);
      } catch (const Exception&) {
      }
    }
    try {
      z.ExtractAll(u"/t/all");
    } catch (const Exception&) {
    }
    z.Close();
    z.Open(u"/a.zip", zmReadWrite);
    z.Add("more", u"more.txt", zcDeflate);
    z.Close();
  } catch (const Exception&) {
  }
  return 0;
}
