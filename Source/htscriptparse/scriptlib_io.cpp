// The file-system helper types "TDirectory", "TPath" and "TFile": class
// methods over the script system's operations. Where the runtime's notion
// has no Linux meaning the answer is Linux's: one drive "/", no UNC paths,
// no mobile folders, no creation times to set and no encrypted files.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>

#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/reflection.h"
#include "base/stream.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptlib.h"
#include "htscriptparse/scriptlibgroups.h"
#include "htscriptparse/scriptos.h"
#include "htutils/textfile.h"

namespace ht {

// Builds three static helper classes for scripts and binds them to a script engine. Each record is
// an empty tag struct: its methods are captureless lambdas that call the local helpers or go
// straight to the script system returned by Sys(), so no object is ever constructed.
// RegisterIOUtils is the entry point. It fills the process-wide RTTI records once, then publishes
// them as helper classes on each engine passed in, and last marks the TFile methods that return
// objects so that the engine frees the results. Failures reach the script as exceptions, except
// where a method is registered to answer with a Boolean.
struct TDirectoryHelper {};
struct TPathHelper {};
struct TFileHelper {};

namespace scriptlib {

// These are declared in scriptlib itself, ahead of the unnamed namespace. Moved inside it they
// would become different functions with internal linkage, and the calls below would no longer link
// to the shared ones.
String ExtractFilePath(StringView FileName);
String ExtractFileName(StringView FileName);
String ExtractFileExt(StringView FileName);
String ChangeFileExt(StringView FileName, StringView Extension);
void ForceDirectories(const String& Dir);

namespace {

using TStrings = std::vector<String>;
// Fetched anew on each call instead of being kept in a variable, so the helpers work on whatever
// system ScriptSystem() returns at that moment.
TScriptSystem& Sys() { return ScriptSystem(); }

// The noreturn mark tells the compiler that control does not come back from here. Methods that
// have no counterpart on this platform stay registered and raise when called, so a script that
// merely mentions them can still resolve the name.
[[noreturn]] void NotSupported() { throw ENotSupported(SNotSupportedOnPlatform); }

// The runtime's file attributes on POSIX, as set bits.
enum : int64_t {
  // These values are a numbering of their own and not mode bits: faOwnerWrite is 1 << 9, that is
  // 512, while its mode bit is 0200, that is 128. A set therefore has to pass through kPermissions
  // before it reaches SetMode.
  faNamedPipe = 1 << 0, faCharacterDevice = 1 << 1, faDirectory = 1 << 2, faBlockDevice = 1 << 3, faNormal = 1 << 4,
  faSymLink = 1 << 5, faSocket = 1 << 6, faWhiteout = 1 << 7, faOwnerRead = 1 << 8, faOwnerWrite = 1 << 9,
  faOwnerExecute = 1 << 10, faGroupRead = 1 << 11, faGroupWrite = 1 << 12, faGroupExecute = 1 << 13,
  faOthersRead = 1 << 14, faOthersWrite = 1 << 15, faOthersExecute = 1 << 16, faUserIDExecution = 1 << 17,
  faGroupIDExecution = 1 << 18, faStickyBit = 1 << 19
};
// Permission attributes and their mode bits, in attribute order.
constexpr struct {
  // The one table behind AttributesOf, ModeOf and IntegerToFileAttributes. A pair added or changed
  // here takes effect in both directions at once, which keeps the conversions each other's inverse
  // for permissions.
  int64_t Attr;
  uint32_t Mode;
} kPermissions[] = {{faOwnerRead, 0400},  {faOwnerWrite, 0200},      {faOwnerExecute, 0100},     {faGroupRead, 040},
                    {faGroupWrite, 020},  {faGroupExecute, 010},     {faOthersRead, 04},         {faOthersWrite, 02},
                    {faOthersExecute, 01}, {faUserIDExecution, 04000}, {faGroupIDExecution, 02000}, {faStickyBit, 01000}};

// Takes the result of a Stat and raises for a missing path, so callers can pass Stat's answer
// without testing it. A regular file with mode 0644 gives faNormal, faOwnerRead, faOwnerWrite,
// faGroupRead and faOthersRead: 16 + 256 + 512 + 2048 + 16384 = 19216.
int64_t AttributesOf(const TScriptFileInfo& I) {
  if (!I.Exists) throw EInOutError(Format(SInOutError, {2}));
  // Exactly one kind is set. The link test comes first, so an entry reported as a link is
  // faSymLink whatever its directory flag says. Whatever is neither link nor folder counts as
  // faNormal.
  int64_t a = I.IsLink ? faSymLink : I.IsDirectory ? faDirectory : faNormal;
  for (const auto& p : kPermissions)
    if (I.Mode & p.Mode) a |= p.Attr;
  return a;
}

// Collects mode bits for the permission attributes only. Kind attributes such as faDirectory have
// no row in the table and drop out, so a value from GetAttributes can be handed back to
// SetAttributes unchanged: 19216 becomes 0400 + 0200 + 040 + 04 = 0644.
uint32_t ModeOf(int64_t Attributes) {
  uint32_t m = 0;
  for (const auto& p : kPermissions)
    if (Attributes & p.Attr) m |= p.Mode;
  return m;
}

// Stat for callers that need the path to be there: they can read times and size from the result
// without checking Exists. NoFollow is handed on to Stat and decides whether a link itself is
// examined or what it points to.
TScriptFileInfo Existing(const String& Path, bool NoFollow = false) {
  TScriptFileInfo i = Sys().Stat(Path, NoFollow);
  if (!i.Exists) throw EInOutError(Format(SInOutError, {2}));
  return i;
}

// Local to universal time and back, as the clock counts seconds.
double ToUtc(double Local) {
  // A zero time is returned as it is and not shifted by the zone offset, so it stays recognizable
  // as zero.
  if (Local == 0) return 0;
  const timespec t = UnixFromLocal(Local);
  // 25569 is the day number at which the seconds count is zero, and 86400 the seconds in a day. A
  // clock value of 43200 seconds, for example, gives 25569.5, which is noon on that day.
  return 25569.0 + (static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9) / 86400.0;
}

// The reverse of ToUtc, used by the Utc setters before they call SetTimes, which is given local
// times. For 25569.5 the difference of half a day becomes 43200 seconds, which LocalFromUnix then
// turns into local time.
double FromUtc(double Utc) {
  const double secs = (Utc - 25569.0) * 86400.0;
  // Written as a negated "less than" so that NaN, for which every such comparison is false, also
  // leaves here. Values this large would otherwise go on to the integer cast, which is undefined
  // when the number does not fit.
  if (!(std::fabs(secs) < 1e15)) return Utc;
  // Floor, and not truncation, keeps the fraction from going negative for times before the zero
  // second: -0.25 splits into -1 whole second and 750000000 nanoseconds.
  const double whole = std::floor(secs);
  return LocalFromUnix(static_cast<int64_t>(whole), static_cast<int64_t>((secs - whole) * 1e9));
}

// An absolute B replaces A altogether, and an empty A leaves B untouched. An empty B still gets
// the separator: "/x" with "" gives "/x/". No doubled slash arises when A already ends in one.
String Join(const String& A, const String& B) {
  if (A.empty()) return B;
  if (!B.empty() && B[0] == u'/') return B;
  return A.back() == u'/' ? A + B : A + u"/" + B;
}

// "*" any run, "?" one character.
bool Matches(StringView Name, StringView Pattern, bool CaseSensitive) {
  // Greedy matching with one point of return. star is the place of the latest "*" in the pattern
  // and mark the place in the name where the text after its run currently begins. Going back to
  // the latest star is enough, since an earlier one could gain nothing by taking more. The dot has
  // no special role, so "*.*" does not match "Makefile".
  size_t n = 0, p = 0, star = StringView::npos, mark = 0;
  // Without case sensitivity both characters are upper-cased one at a time, so a letter whose
  // upper case needs more than one character is compared by whatever that single call returns.
  auto same = [&](Char a, Char b) { return CaseSensitive ? a == b : AnsiUpperCase(String(1, a)) == AnsiUpperCase(String(1, b)); };
  while (n < Name.size()) {
    // A "*" in the pattern is kept out of the literal comparison. Otherwise a name that really
    // contains an asterisk would use it up as a plain character and lose the wildcard.
    if (p < Pattern.size() && (Pattern[p] == u'?' || (Pattern[p] != u'*' && same(Pattern[p], Name[n])))) {
      ++n;
      ++p;
    } else if (p < Pattern.size() && Pattern[p] == u'*') {
      // The star first stands for an empty run; mark remembers where to start if that proves too
      // short.
      star = p++;
      mark = n;
    } else if (star != StringView::npos) {
      // On a mismatch the latest star takes one more character and the rest of the pattern is
      // tried again. For "abcbd" against "*bd", the "b" at index 1 matches but "c" fails against
      // "d", so mark moves on to 2, then to 3, where "bd" fits up to the end.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < Pattern.size() && Pattern[p] == u'*') ++p;
  // The name is used up here. Trailing stars may stand for nothing, but any other pattern
  // character left over means no match, so an empty name fits only an empty pattern or one made of
  // stars.
  return p == Pattern.size();
}

// Entries of a folder by pattern, files, folders or both, recursively on
// request; full paths, sorted within each folder.
void Collect(const String& Dir, const String& Pattern, bool All, bool Files, bool Dirs, TStrings& Out, int Depth = 0) {
  // Follows links, so a link to a folder is accepted as the starting point although links met
  // further down are not entered. A missing path and a plain file both raise the same exception.
  if (!Sys().Stat(Dir, false).IsDirectory) throw EDirectoryNotFoundException(u"Directory not found: " + Dir);
  std::vector<TScriptDirEntry> entries = Sys().ListDir(Dir);
  // Sorting by name makes the result independent of the order in which the file system lists its
  // entries. A folder is added before its contents, since the recursion follows the push.
  std::sort(entries.begin(), entries.end(), [](const TScriptDirEntry& A, const TScriptDirEntry& B) { return A.Name < B.Name; });
  for (const TScriptDirEntry& e : entries) {
    const String full = Join(Dir, e.Name);
    // The pattern filters only what is reported. A folder whose name does not match is still
    // searched by the recursion below, so "*.txt" finds files in every subfolder. An empty pattern
    // means "*", and case always counts.
    if (((e.IsDirectory && Dirs) || (!e.IsDirectory && Files)) && Matches(e.Name, Pattern.empty() ? u"*" : Pattern, true))
      Out.push_back(full);
    // Links to folders are not followed down: they could loop.
    if (All && e.IsDirectory && Depth < 64 && !Sys().Stat(full, true).IsLink) Collect(full, Pattern, All, Files, Dirs, Out, Depth + 1);
  }
}

// Only an Option of 1 searches subfolders; any other value stays in the folder itself. The two
// flags choose between GetFiles, GetDirectories and GetFileSystemEntries.
TStrings Entries(const String& Dir, const String& Pattern, int64_t Option, bool Files, bool Dirs) {
  TStrings r;
  Collect(Dir, Pattern, Option == 1, Files, Dirs, r);
  return r;
}

// Works from the bottom up: the contents go first and the folder last, because a folder has to be
// empty to be removed. The root is depth 0, so 64 levels below it are accepted and the next raises
// instead of being skipped, unlike in Collect.
void DeleteTree(const String& Path, int Depth) {
  if (Depth > 64) throw EInOutError(Format(SInOutError, {40}));
  for (const TScriptDirEntry& e : Sys().ListDir(Path)) {
    const String full = Join(Path, e.Name);
    // Looks at the entry itself and not at its target. A link to a folder is deleted as a link;
    // entering it would empty a folder outside the tree.
    if (e.IsDirectory && !Sys().Stat(full, true).IsLink)
      DeleteTree(full, Depth + 1);
    else
      Sys().DeleteFile(full);
  }
  Sys().RemoveDir(Path);
}

// Merges into Dest: missing folders are made, files of the same name are overwritten, and other
// files already there stay. Nothing is rolled back, so an exception leaves behind what was copied
// before it.
void CopyTree(const String& Source, const String& Dest, int Depth) {
  if (Depth > 64) throw EInOutError(Format(SInOutError, {40}));
  // The folder has to exist before files are copied into it, and making it here means that empty
  // folders are copied as well.
  ForceDirectories(Dest);
  for (const TScriptDirEntry& e : Sys().ListDir(Source)) {
    const String from = Join(Source, e.Name), to = Join(Dest, e.Name);
    if (e.IsDirectory && !Sys().Stat(from, true).IsLink)
      CopyTree(from, to, Depth + 1);
    else
      Sys().CopyFile(from, to, true);
  }
}

// Text by its byte-order mark; without one, UTF-8.
String DecodeFileText(const RawByteString& B) {
  // Bytes are compared as unsigned char. Where char is signed, the byte 0xFF would read as -1 and
  // never equal 0xFF.
  const auto u = [&](size_t i) { return static_cast<unsigned char>(B[i]); };
  // Either order of the two-byte mark sends the whole buffer, mark included, to DecodeText.
  if (B.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF))) return DecodeText(B);
  // The three mark bytes are cut off before decoding, so they do not show up as an invisible first
  // character of the text.
  if (B.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return UTF8ToString(std::string_view(B).substr(3));
  return UTF8ToString(B);
}

// Accepts CR, LF and CRLF, also mixed in one text. A final line break ends the last line and opens
// no further one: "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps the empty line in the middle.
// Empty text gives no lines.
TStrings Lines(const String& Text) {
  TStrings r;
  size_t start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\r' && Text[i] != u'\n') continue;
    r.push_back(Text.substr(start, i - start));
    // Steps over the LF of a pair, which would otherwise count as a second break and add an empty
    // line after each CRLF line.
    if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < Text.size()) r.push_back(Text.substr(start));
  return r;
}

// Purely a matter of text: the path need not exist and links are not resolved. "/a/./b/../c/"
// becomes "/a/c/".
String FullPath(const String& Path) {
  // An empty path stands for the current folder. Join adds its separator there, so the result ends
  // in a slash.
  const String joined = Path.empty() || Path[0] != u'/' ? Join(Sys().GetCurrentDir(), Path) : Path;
  // "." and ".." resolved by text.
  TStrings parts;
  size_t start = 1;
  // Runs one step past the end so that the last part is handled like those closed by a slash.
  // Starting at 1 relies on the joined path beginning with "/".
  for (size_t i = 1; i <= joined.size(); ++i) {
    if (i < joined.size() && joined[i] != u'/') continue;
    const String part = joined.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // A ".." at the root has nothing to remove and is ignored, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  String r;
  for (const String& p : parts) r += u"/" + p;
  // Gives the root its slash when no parts remain, and otherwise keeps a trailing slash the input
  // had. As a single condition it adds only one slash for "/a/../".
  if (r.empty() || (!joined.empty() && joined.back() == u'/')) r += u"/";
  return r;
}

// The environment variable wins and is used as it stands. With it empty the fallback goes under
// HOME, and if HOME is empty too, Join returns the fallback alone, a relative path.
String XdgDir(const char16_t* Env, const char16_t* Fallback) {
  const String v = Sys().GetEnv(Env);
  if (!v.empty()) return v;
  return Join(Sys().GetEnv(u"HOME"), Fallback);
}

String RandomText(int Count, bool Hex) {
  // Static, so the engine is seeded once and later calls continue the same sequence.
  static std::mt19937 engine(std::random_device{}());
  static const char16_t kChars[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
  static const char16_t kHex[] = u"0123456789ABCDEF";
  String r;
  for (int i = 0; i < Count; ++i)
    r += Hex ? kHex[engine() % 16] : kChars[engine() % 36];
  return r;
}

// A zero character always fails and a slash only in a file name. Wildcards fail unless allowed, so
// "a*b" passes only with Wildcards set. An empty string passes.
bool ValidChars(const String& S, bool FileName, bool Wildcards) {
  for (Char c : S)
    if (c == 0 || (FileName && c == u'/') || (!Wildcards && (c == u'*' || c == u'?'))) return false;
  return true;
}

void RegisterDirectory() {
  using S = const String&;
  // The unary plus turns each lambda into a plain function pointer, which works only while it
  // captures nothing. Overloads share a name and differ in their parameters; the names listed
  // after each lambda follow its parameter order.
  RegisterRttiRecord<TDirectoryHelper>(u"TDirectory")
      .Method(u"Copy", +[](S Source, S Dest) { CopyTree(Source, Dest, 0); }, {u"SourceDirName", u"DestDirName"})
      .Method(u"CreateDirectory", +[](S Path) { ForceDirectories(Path); }, {u"Path"})
      .Method(u"Delete", +[](S Path) { Sys().RemoveDir(Path); }, {u"Path"})
      .Method(u"Delete", +[](S Path, bool Recursive) { Recursive ? DeleteTree(Path, 0) : Sys().RemoveDir(Path); },
              {u"Path", u"Recursive"})
      .Method(u"Exists", +[](S Path) { return Sys().Stat(Path, false).IsDirectory; }, {u"Path"})
      .Method(u"Exists", +[](S Path, bool Follow) { return Sys().Stat(Path, !Follow).IsDirectory; }, {u"Path", u"FollowLink"})
      .Method(u"GetAttributes", +[](S Path) { return AttributesOf(Sys().Stat(Path, false)); }, {u"Path"})
      .Method(u"GetCreationTime", +[](S Path) { return Existing(Path).CreationTime; }, {u"Path"})
      .Method(u"GetCreationTimeUtc", +[](S Path) { return ToUtc(Existing(Path).CreationTime); }, {u"Path"})
      .Method(u"GetCurrentDirectory", +[] { return Sys().GetCurrentDir(); })
      .Method(u"GetDirectories", +[](S Path) { return Entries(Path, u"*", 0, false, true); }, {u"Path"})
      .Method(u"GetDirectories", +[](S Path, S Pattern) { return Entries(Path, Pattern, 0, false, true); },
              {u"Path", u"SearchPattern"})
      .Method(u"GetDirectories", +[](S Path, S Pattern, int64_t Option) { return Entries(Path, Pattern, Option, false, true); },
              {u"Path", u"SearchPattern", u"SearchOption"})
      .Method(u"GetDirectoryRoot", +[](S Path) { return String(!Path.empty() && Path[0] == u'/' ? u"/" : u""); }, {u"Path"})
      .Method(u"GetFileSystemEntries", +[](S Path) { return Entries(Path, u"*", 0, true, true); }, {u"Path"})
      .Method(u"GetFileSystemEntries", +[](S Path, S Pattern) { return Entries(Path, Pattern, 0, true, true); },
              {u"Path", u"SearchPattern"})
      .Method(u"GetFileSystemEntries", +[](S Path, S Pattern, int64_t Option) { return Entries(Path, Pattern, Option, true, true); },
              {u"Path", u"SearchPattern", u"SearchOption"})
      .Method(u"GetFiles", +[](S Path) { return Entries(Path, u"*", 0, true, false); }, {u"Path"})
      .Method(u"GetFiles", +[](S Path, S Pattern) { return Entries(Path, Pattern, 0, true, false); }, {u"Path", u"SearchPattern"})
      .Method(u"GetFiles", +[](S Path, S Pattern, int64_t Option) { return Entries(Path, Pattern, Option, true, false); },
              {u"Path", u"SearchPattern", u"SearchOption"})
      .Method(u"GetLastAccessTime", +[](S Path) { return Existing(Path).LastAccessTime; }, {u"Path"})
      .Method(u"GetLastAccessTimeUtc", +[](S Path) { return ToUtc(Existing(Path).LastAccessTime); }, {u"Path"})
      .Method(u"GetLastWriteTime", +[](S Path) { return Existing(Path).LastWriteTime; }, {u"Path"})
      .Method(u"GetLastWriteTimeUtc", +[](S Path) { return ToUtc(Existing(Path).LastWriteTime); }, {u"Path"})
      .Method(u"GetLogicalDrives", +[] { return TStrings{u"/"}; })
      .Method(u"GetParent", +[](S Path) {
                // Trailing slashes go first, or "/a/b/" would give "/a/b", the folder itself, and
                // not its parent "/a". The size test in both loops keeps the root from shrinking
                // to an empty string.
                String p = Path;
                while (p.size() > 1 && p.back() == u'/') p.pop_back();
                String dir = ExtractFilePath(p);
                while (dir.size() > 1 && dir.back() == u'/') dir.pop_back();
                return dir;
              }, {u"Path"})
      .Method(u"IsEmpty", +[](S Path) { return Sys().ListDir(Path).empty(); }, {u"Path"})
      .Method(u"IsRelativePath", +[](S Path) { return Path.empty() || Path[0] != u'/'; }, {u"Path"})
      .Method(u"Move", +[](S Source, S Dest) {
                // RenameFile reports failure by its result, which a script would not see, so it is
                // turned into an exception here.
                if (!Sys().RenameFile(Source, Dest)) throw EInOutError(Format(SInOutError, {17}));
              }, {u"SourceDirName", u"DestDirName"})
      .Method(u"SetAttributes", +[](S Path, int64_t A) { Sys().SetMode(Path, ModeOf(A)); }, {u"Path", u"Attributes"})
      .Method(u"SetCreationTime", +[](S, double) { NotSupported(); }, {u"Path", u"CreationTime"})
      .Method(u"SetCreationTimeUtc", +[](S, double) { NotSupported(); }, {u"Path", u"CreationTime"})
      .Method(u"SetCurrentDirectory", +[](S Path) {
                if (!Sys().SetCurrentDir(Path)) throw EDirectoryNotFoundException(u"Directory not found: " + Path);
              }, {u"Path"})
      .Method(u"SetLastAccessTime", +[](S Path, double T) { Sys().SetTimes(Path, T, 0); }, {u"Path", u"LastAccessTime"})
      .Method(u"SetLastAccessTimeUtc", +[](S Path, double T) { Sys().SetTimes(Path, FromUtc(T), 0); }, {u"Path", u"LastAccessTime"})
      .Method(u"SetLastWriteTime", +[](S Path, double T) { Sys().SetTimes(Path, 0, T); }, {u"Path", u"LastWriteTime"})
      .Method(u"SetLastWriteTimeUtc", +[](S Path, double T) { Sys().SetTimes(Path, 0, FromUtc(T)); }, {u"Path", u"LastWriteTime"});
}

// The text is always encoded as UTF-8. When appending, the encoding of what the file already holds
// is not looked at.
void WriteText(const String& Path, const String& Text, bool Append) { Sys().WriteFile(Path, StringToUTF8(Text), Append); }

// Returns a stream placed at the end of the file, creating the file if it is missing. The object
// passes to the caller; for scripts RegisterIOUtils arranges for the engine to free it.
TStream* AppendStream(const String& Path) {
  if (!Sys().Stat(Path, false).Exists) return Sys().OpenStream(Path, fmCreate);
  TStream* s = Sys().OpenStream(Path, fmOpenReadWrite);
  s->Seek(0, soEnd);
  return s;
}

void RegisterFile() {
  using S = const String&;
  // Methods returning a stream need no special entry here: RegisterIOUtils recognizes them by
  // their return type.
  RegisterRttiRecord<TFileHelper>(u"TFile")
      .Method(u"AppendAllText", +[](S Path, S Text) { WriteText(Path, Text, true); }, {u"Path", u"Contents"})
      // Without the runtime's stream reader and writer classes, the text
      // routines hand out the file stream itself.
      .Method(u"AppendText", +[](S Path) { return AppendStream(Path); }, {u"Path"})
      .Method(u"Copy", +[](S Source, S Dest) { Sys().CopyFile(Source, Dest, false); }, {u"SourceFileName", u"DestFileName"})
      .Method(u"Copy", +[](S Source, S Dest, bool Overwrite) { Sys().CopyFile(Source, Dest, Overwrite); },
              {u"SourceFileName", u"DestFileName", u"Overwrite"})
      .Method(u"Create", +[](S Path) { return Sys().OpenStream(Path, fmCreate); }, {u"Path"})
      .Method(u"Create", +[](S Path, int64_t) { return Sys().OpenStream(Path, fmCreate); }, {u"Path", u"BufferSize"})
      .Method(u"CreateSymLink", +[](S Link, S Target) {
                // Only EInOutError becomes False; any other exception goes on to the script.
                try {
                  Sys().CreateSymLink(Link, Target);
                  return true;
                } catch (const EInOutError&) {
                  return false;
                }
              }, {u"Link", u"Target"})
      .Method(u"CreateText", +[](S Path) { return Sys().OpenStream(Path, fmCreate); }, {u"Path"})
      .Method(u"Decrypt", +[](S) { NotSupported(); }, {u"Path"})
      .Method(u"Delete", +[](S Path) {
                // Deleting a missing file is not an error. The check looks at the link itself, so
                // a link whose target is gone still counts as present and is removed.
                if (Sys().Stat(Path, true).Exists && !Sys().DeleteFile(Path)) throw EInOutError(Format(SInOutError, {13}));
              }, {u"Path"})
      .Method(u"Encrypt", +[](S) { NotSupported(); }, {u"Path"})
      .Method(u"Exists", +[](S Path) {
                const TScriptFileInfo i = Sys().Stat(Path, false);
                return i.Exists && !i.IsDirectory;
              }, {u"Path"})
      .Method(u"Exists", +[](S Path, bool Follow) {
                // Stat takes the opposite sense, "do not follow", hence the negation.
                const TScriptFileInfo i = Sys().Stat(Path, !Follow);
                return i.Exists && !i.IsDirectory;
              }, {u"Path", u"FollowLink"})
      .Method(u"FileAttributesToInteger", +[](int64_t A) { return static_cast<int64_t>(ModeOf(A)); }, {u"Attributes"})
      .Method(u"GetAttributes", +[](S Path) { return AttributesOf(Sys().Stat(Path, false)); }, {u"Path"})
      .Method(u"GetAttributes", +[](S Path, bool Follow) { return AttributesOf(Sys().Stat(Path, !Follow)); }, {u"Path", u"FollowLink"})
      .Method(u"GetCreationTime", +[](S Path) { return Existing(Path).CreationTime; }, {u"Path"})
      .Method(u"GetCreationTimeUtc", +[](S Path) { return ToUtc(Existing(Path).CreationTime); }, {u"Path"})
      .Method(u"GetLastAccessTime", +[](S Path) { return Existing(Path).LastAccessTime; }, {u"Path"})
      .Method(u"GetLastAccessTimeUtc", +[](S Path) { return ToUtc(Existing(Path).LastAccessTime); }, {u"Path"})
      .Method(u"GetLastWriteTime", +[](S Path) { return Existing(Path).LastWriteTime; }, {u"Path"})
      .Method(u"GetLastWriteTimeUtc", +[](S Path) { return ToUtc(Existing(Path).LastWriteTime); }, {u"Path"})
      .Method(u"GetSize", +[](S Path) { return Existing(Path).Size; }, {u"Path"})
      .Method(u"GetSymLinkTarget", +[](S Path, String& Target) {
                // For a path that is not a link the result is False and Target keeps the value it
                // had.
                if (!Sys().Stat(Path, true).IsLink) return false;
                Target = Sys().ReadSymLink(Path);
                return true;
              }, {u"FileName", u"TargetName"})
      .Method(u"IntegerToFileAttributes", +[](int64_t Mode) {
                // The inverse of ModeOf, giving permissions without any kind attribute. Mode 0755
                // gives 1792 for the owner, 10240 for the group and 81920 for others, 93952 in
                // all.
                int64_t a = 0;
                for (const auto& p : kPermissions)
                  if (static_cast<uint32_t>(Mode) & p.Mode) a |= p.Attr;
                return a;
              }, {u"Attributes"})
      .Method(u"Move", +[](S Source, S Dest) {
                if (!Sys().RenameFile(Source, Dest)) throw EInOutError(Format(SInOutError, {17}));
              }, {u"SourceFileName", u"DestFileName"})
      .Method(u"Open", +[](S Path, int64_t Mode) { return Sys().OpenStream(Path, static_cast<int>(Mode)); }, {u"Path", u"Mode"})
      .Method(u"Open", +[](S Path, int64_t Mode, int64_t) { return Sys().OpenStream(Path, static_cast<int>(Mode)); },
              {u"Path", u"Mode", u"Access"})
      .Method(u"Open", +[](S Path, int64_t Mode, int64_t, int64_t) { return Sys().OpenStream(Path, static_cast<int>(Mode)); },
              {u"Path", u"Mode", u"Access", u"Share"})
      .Method(u"OpenRead", +[](S Path) { return Sys().OpenStream(Path, fmOpenRead); }, {u"Path"})
      .Method(u"OpenText", +[](S Path) { return Sys().OpenStream(Path, fmOpenRead); }, {u"Path"})
      .Method(u"OpenWrite", +[](S Path) {
                // fmCreate is kept for a missing file, so an existing one is opened and not
                // created anew.
                return Sys().OpenStream(Path, Sys().Stat(Path, false).Exists ? fmOpenWrite : fmCreate);
              }, {u"Path"})
      .Method(u"ReadAllBytes", +[](S Path) {
                const RawByteString b = Sys().ReadFile(Path);
                // Reading through unsigned char gives values from 0 to 255; through a signed char
                // the byte 0xFF would arrive as -1.
                return std::vector<int64_t>(reinterpret_cast<const unsigned char*>(b.data()),
                                            reinterpret_cast<const unsigned char*>(b.data()) + b.size());
              }, {u"Path"})
      .Method(u"ReadAllLines", +[](S Path) { return Lines(DecodeFileText(Sys().ReadFile(Path))); }, {u"Path"})
      .Method(u"ReadAllText", +[](S Path) { return DecodeFileText(Sys().ReadFile(Path)); }, {u"Path"})
      .Method(u"Replace", +[](S Source, S Dest, S Backup) {
                // An empty Backup asks for no backup. Otherwise an older backup makes way and Dest
                // is renamed to it; if that rename fails, the exception comes before Source has
                // been touched.
                if (!Backup.empty() && Sys().Stat(Dest, true).Exists) {
                  Sys().DeleteFile(Backup);
                  if (!Sys().RenameFile(Dest, Backup)) throw EInOutError(Format(SInOutError, {17}));
                } else {
                  Sys().DeleteFile(Dest);
                }
                if (!Sys().RenameFile(Source, Dest)) throw EInOutError(Format(SInOutError, {17}));
              }, {u"SourceFileName", u"DestinationFileName", u"DestinationBackupFileName"})
      .Method(u"SetAttributes", +[](S Path, int64_t A) { Sys().SetMode(Path, ModeOf(A)); }, {u"Path", u"Attributes"})
      .Method(u"SetCreationTime", +[](S, double) { NotSupported(); }, {u"Path", u"CreationTime"})
      .Method(u"SetCreationTimeUtc", +[](S, double) { NotSupported(); }, {u"Path", u"CreationTime"})
      .Method(u"SetLastAccessTime", +[](S Path, double T) { Sys().SetTimes(Path, T, 0); }, {u"Path", u"LastAccessTime"})
      .Method(u"SetLastAccessTimeUtc", +[](S Path, double T) { Sys().SetTimes(Path, FromUtc(T), 0); }, {u"Path", u"LastAccessTime"})
      .Method(u"SetLastWriteTime", +[](S Path, double T) { Sys().SetTimes(Path, 0, T); }, {u"Path", u"LastWriteTime"})
      .Method(u"SetLastWriteTimeUtc", +[](S Path, double T) { Sys().SetTimes(Path, 0, FromUtc(T)); }, {u"Path", u"LastWriteTime"})
      .Method(u"WriteAllBytes", +[](S Path, std::vector<int64_t> Bytes) {
                std::string b;
                b.reserve(Bytes.size());
                // Only the low eight bits of each number are written, without a range check: 256
                // is stored as 0 and -1 as 255.
                for (int64_t x : Bytes) b.push_back(static_cast<char>(x & 0xFF));
                Sys().WriteFile(Path, b, false);
              }, {u"Path", u"Bytes"})
      .Method(u"WriteAllLines", +[](S Path, TStrings Contents) {
                String t;
                // Every line gets its LF, the last one too, so an empty last line survives: "a"
                // and "" are written as "a\n\n", which Lines splits into the same two. An empty
                // list writes an empty file.
                for (const String& l : Contents) t += l + u"\n";
                WriteText(Path, t, false);
              }, {u"Path", u"Contents"})
      .Method(u"WriteAllText", +[](S Path, S Text) { WriteText(Path, Text, false); }, {u"Path", u"Contents"});
}

void RegisterPath() {
  using S = const String&;
  // Shared by the folders that have no counterpart here; the script receives an empty string and
  // no exception.
  auto none = +[] { return String(); };
  RegisterRttiRecord<TPathHelper>(u"TPath")
      .Method(u"ChangeExtension", +[](S Path, S Ext) {
                // The dot is supplied when missing, so "txt" and ".txt" have the same effect. An
                // empty extension is passed on as it is.
                return ChangeFileExt(Path, Ext.empty() || Ext[0] == u'.' ? Ext : u"." + Ext);
              }, {u"Path", u"Extension"})
      .Method(u"Combine", +[](S A, S B) { return Join(A, B); }, {u"Path1", u"Path2"})
      .Method(u"Combine", +[](S A, S B, S C) { return Join(Join(A, B), C); }, {u"Path1", u"Path2", u"Path3"})
      .Method(u"DriveExists", +[](S) { return false; }, {u"Path"})
      .Method(u"GetAlarmsPath", none)
      .Method(u"GetAttributes", +[](S Path) { return AttributesOf(Sys().Stat(Path, false)); }, {u"Path"})
      .Method(u"GetAttributes", +[](S Path, bool Follow) { return AttributesOf(Sys().Stat(Path, !Follow)); }, {u"Path", u"FollowLink"})
      .Method(u"GetCachePath", +[] { return XdgDir(u"XDG_CACHE_HOME", u".cache"); })
      .Method(u"GetCameraPath", none)
      .Method(u"GetDirectoryName", +[](S Path) {
                String d = ExtractFilePath(Path);
                // Drops the separator left by ExtractFilePath but keeps a lone "/". The input is
                // not trimmed first, so unlike GetParent "/a/b/" gives "/a/b".
                if (d.size() > 1 && d.back() == u'/') d.pop_back();
                return d;
              }, {u"FileName"})
      .Method(u"GetDocumentsPath", +[] { return Join(Sys().GetEnv(u"HOME"), u"Documents"); })
      .Method(u"GetDownloadsPath", +[] { return Join(Sys().GetEnv(u"HOME"), u"Downloads"); })
      // No path prefixes exist here.
      .Method(u"GetExtendedPrefix", +[](S) { return int64_t(0); }, {u"Path"})
      .Method(u"GetExtension", +[](S Path) { return ExtractFileExt(Path); }, {u"FileName"})
      .Method(u"GetFileName", +[](S Path) { return ExtractFileName(Path); }, {u"FileName"})
      .Method(u"GetFileNameWithoutExtension", +[](S Path) { return ChangeFileExt(ExtractFileName(Path), u""); }, {u"FileName"})
      .Method(u"GetFullPath", +[](S Path) { return FullPath(Path); }, {u"Path"})
      .Method(u"GetGUIDFileName", +[](bool UseSeparator) {
                const String h = RandomText(32, true);
                if (!UseSeparator) return h;
                // Cuts the 32 digits into groups of 8, 4, 4, 4 and the remaining 12, without
                // braces.
                return h.substr(0, 8) + u"-" + h.substr(8, 4) + u"-" + h.substr(12, 4) + u"-" + h.substr(16, 4) + u"-" + h.substr(20);
              }, {u"UseSeparator"})
      .Method(u"GetGUIDFileName", +[] { return RandomText(32, true); })
      .Method(u"GetHomePath", +[] { return Sys().GetEnv(u"HOME"); })
      .Method(u"GetInvalidFileNameChars", +[] { return TStrings{String(1, u'\0'), u"/"}; })
      .Method(u"GetInvalidPathChars", +[] { return TStrings{String(1, u'\0')}; })
      .Method(u"GetLibraryPath", +[] {
                const TStrings p = Sys().Params();
                // The list is checked before its first entry is read, and an empty one gives an
                // empty string.
                return p.empty() ? String() : ExtractFilePath(p[0]);
              })
      .Method(u"GetMoviesPath", +[] { return Join(Sys().GetEnv(u"HOME"), u"Videos"); })
      .Method(u"GetMusicPath", +[] { return Join(Sys().GetEnv(u"HOME"), u"Music"); })
      .Method(u"GetPathRoot", +[](S Path) { return String(!Path.empty() && Path[0] == u'/' ? u"/" : u""); }, {u"Path"})
      .Method(u"GetPicturesPath", +[] { return Join(Sys().GetEnv(u"HOME"), u"Pictures"); })
      .Method(u"GetPublicPath", +[] { return Join(Sys().GetEnv(u"HOME"), u"Public"); })
      .Method(u"GetRandomFileName", +[] { return RandomText(8, false) + u"." + RandomText(3, false); })
      .Method(u"GetRingtonesPath", none)
      .Method(u"GetSharedAlarmsPath", none)
      .Method(u"GetSharedCameraPath", none)
      .Method(u"GetSharedDocumentsPath", none)
      .Method(u"GetSharedDownloadsPath", none)
      .Method(u"GetSharedMoviesPath", none)
      .Method(u"GetSharedMusicPath", none)
      .Method(u"GetSharedPicturesPath", none)
      .Method(u"GetSharedRingtonesPath", none)
      // An empty file made under the temporary folder.
      .Method(u"GetTempFileName", +[] {
                const String dir = Sys().GetEnv(u"TMPDIR").empty() ? String(u"/tmp") : Sys().GetEnv(u"TMPDIR");
                // Tries new random names until one is free, but at most 100 times, so that the
                // call ends with an exception and not in an endless loop.
                for (int i = 0; i < 100; ++i) {
                  const String name = Join(dir, u"tmp" + RandomText(8, false) + u".tmp");
                  // A link counts as taken even if its target does not exist.
                  if (Sys().Stat(name, true).Exists) continue;
                  Sys().WriteFile(name, {}, false);
                  return name;
                }
                throw EInOutError(Format(SInOutError, {17}));
              })
      .Method(u"GetTempPath", +[] {
                String d = Sys().GetEnv(u"TMPDIR");
                if (d.empty()) d = u"/tmp";
                // The fallback has made sure that d is not empty, so back() is valid. The result
                // always ends in a slash, and a file name can be appended directly.
                return d.back() == u'/' ? d : d + u"/";
              })
      .Method(u"HasExtension", +[](S Path) { return !ExtractFileExt(Path).empty() && ExtractFileExt(Path) != u"."; }, {u"Path"})
      .Method(u"HasValidFileNameChars", +[](S Name, bool Wildcards) { return ValidChars(Name, true, Wildcards); },
              {u"FileName", u"UseWildcards"})
      .Method(u"HasValidPathChars", +[](S Path, bool Wildcards) { return ValidChars(Path, false, Wildcards); },
              {u"Path", u"UseWildcards"})
      .Method(u"IsDriveRooted", +[](S) { return false; }, {u"Path"})
      .Method(u"IsExtendedPrefixed", +[](S) { return false; }, {u"Path"})
      .Method(u"IsPathRooted", +[](S Path) { return !Path.empty() && Path[0] == u'/'; }, {u"Path"})
      .Method(u"IsRelativePath", +[](S Path) { return Path.empty() || Path[0] != u'/'; }, {u"Path"})
      .Method(u"IsUNCPath", +[](S) { return false; }, {u"Path"})
      .Method(u"IsUNCRooted", +[](S) { return false; }, {u"Path"})
      .Method(u"IsValidFileNameChar", +[](S C) { return !C.empty() && C[0] != 0 && C[0] != u'/'; }, {u"AChar"})
      .Method(u"IsValidPathChar", +[](S C) { return !C.empty() && C[0] != 0; }, {u"AChar"})
      .Method(u"MatchesPattern", +[](S Name, S Pattern, bool CaseSensitive) { return Matches(Name, Pattern, CaseSensitive); },
              {u"FileName", u"Pattern", u"CaseSensitive"})
      .Method(u"SetAttributes", +[](S Path, int64_t A) { Sys().SetMode(Path, ModeOf(A)); }, {u"Path", u"Attributes"});
}

}  // namespace

void RegisterIOUtils(THtScriptGlobal& G) {
  // The RTTI records are shared by the whole process, so the static initializer fills them on the
  // first call only; repeating it would register the methods again. It has to run before TypeInfo
  // is used below. The helper classes, by contrast, are registered on every engine passed in.
  static const bool registered = [] {
    RegisterDirectory();
    RegisterPath();
    RegisterFile();
    return true;
  }();
  (void)registered;
  G.RegisterHelperClass(u"TDirectory", TypeInfo<TDirectoryHelper>());
  G.RegisterHelperClass(u"TPath", TypeInfo<TPathHelper>());
  // The streams TFile hands out belong to the engine that asked for them,
  // as constructed objects do: a script that forgets Free leaks neither the
  // object nor its file.
  std::vector<TScriptFunc*> fileMethods;
  G.RegisterHelperClass(u"TFile", TypeInfo<TFileHelper>())->Methods()->GetAll(fileMethods);
  // Chosen by return type and not by name, so a TFile method added later that returns an object is
  // covered without a change here. The pointers are tested in order before Kind is read, and
  // functions without RTTI or without a result type are left alone.
  for (TScriptFunc* f : fileMethods)
    if (f->RttiMethod && f->RttiMethod->ReturnType && f->RttiMethod->ReturnType->Kind == tkClass) f->AutoFreeResult = true;
}

}  // namespace scriptlib
}  // namespace ht
