/*
 * Resolves the names documents use to local paths and reads them. LocalFileFor joins a relative
 * reference to the current file's folder, or the program's when there is none; ReadLocalFile loads
 * only what IsReadableFile accepts, and failures give empty results, not exceptions.
 */
#include "htmldraw/io/localfiles.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/stream.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"

namespace ht {

String ProgramFolder() {
  char buf[4096];
  // readlink adds no terminating NUL, so the string is built from the count n.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return u"./";
  std::string s(buf, static_cast<size_t>(n));
  s.erase(s.find_last_of('/') + 1);
  return UTF8ToString(s);
}

String FolderOf(const String& FileName) {
  size_t p = FileName.find_last_of(u"/\\");
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

bool IsRemoteURL(StringView Url) {
  const String l = LowerCase(Url.substr(0, 8));
  return l.rfind(u"http:", 0) == 0 || l.rfind(u"https:", 0) == 0;
}

bool IsReadableFile(const String& FileName) {
  if (FileName.empty() || FileName.find(u'\0') != String::npos) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(StringToUTF8(FileName)), ec) && !ec;
}

THtBytes ReadLocalFile(const String& FileName) {
  if (Trim(FileName).empty() || !IsReadableFile(FileName)) return {};
  try {
    return ReadFileBytes(FileName);
  } catch (...) {
    return {};
  }
}

String LocalFileFor(const String& CurrentFile, const String& Reference) {
  if (IsRemoteURL(CurrentFile)) return String();
  String name = Reference;
  if (LowerCase(StringView(name).substr(0, 7)) == u"file://") name.erase(0, 7);
  if (name.find(u':') != String::npos) return name;
  // Must precede the single-slash test, which would take "//host/x" for an absolute path.
  if (name.rfind(u"\\\\", 0) == 0 || name.rfind(u"//", 0) == 0) return String();
  if (!name.empty() && name[0] == u'/') return name;
  return CombineURL(CurrentFile.empty() ? ProgramFolder() : FolderOf(CurrentFile), name);
}

}  // namespace ht
