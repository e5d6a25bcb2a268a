/*
 * Carries out the script library's work on files, folders, environment, handles and threads
 * through POSIX calls, with a second class that turns the same operations down. Callers reach the
 * current system through ScriptSystem(), and virtual calls choose between the two behaviours.
 * Paths are converted to UTF-8 on the way to the kernel and names back on the way out; file times
 * pass through LocalFromUnix and UnixFromLocal. The installed system, the host's parameters and
 * the set of open handles are process-wide, and only the handle set has a lock, so the other two
 * must be set before scripts run.
 */
#include "htscriptparse/scriptos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "base/datetime.h"
#include "base/format.h"
#include "base/stream.h"
#include "base/threads.h"

namespace ht {

namespace {

// Built on first use, so code running during static initialisation already finds a working system.
std::unique_ptr<TScriptSystem>& SystemSlot() {
  static std::unique_ptr<TScriptSystem> s = std::make_unique<TScriptSystem>();
  return s;
}

// An empty list means the host has set nothing, and Params then asks the kernel.
std::vector<String>& ParamSlot() {
  static std::vector<String> p;
  return p;
}

std::string Native(const String& S) { return StringToUTF8(S); }

}  // namespace

// Seconds since 1970 (UTC) to a local TDateTime.
double LocalFromUnix(int64_t Sec, int64_t NSec) {
  // A time that cannot be converted gives 0, the value TScriptFileInfo uses for unknown.
  const time_t t = static_cast<time_t>(Sec);
  tm local{};
  if (!localtime_r(&t, &local)) return 0;
  TDateTime d;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d)) return 0;
  // A leap second (60) counts as 59, so the time cannot spill into the next minute. The sum
  // becomes a fraction of a day: 18:00:00 is 64800 seconds, and 64800 / 86400 gives 0.75.
  const double secs = local.tm_hour * 3600.0 + local.tm_min * 60.0 + (local.tm_sec > 59 ? 59 : local.tm_sec) +
                      static_cast<double>(NSec) / 1e9;
  return d + secs / 86400.0;
}

timespec UnixFromLocal(double V) {
  int y, m, d, h, n, s, z;
  DecodeDate(V, y, m, d);
  DecodeTime(V, h, n, s, z);
  tm local{};
  // The C structure counts years from 1900 and months from 0.
  local.tm_year = y - 1900;
  local.tm_mon = m - 1;
  local.tm_mday = d;
  local.tm_hour = h;
  local.tm_min = n;
  local.tm_sec = s;
  // A negative value makes mktime work out for itself whether daylight saving time applies on that
  // date.
  local.tm_isdst = -1;
  timespec ts{};
  ts.tv_sec = mktime(&local);
  // DecodeTime yields milliseconds, so 250 becomes 250000000 nanoseconds and anything finer is
  // lost on the way back.
  ts.tv_nsec = static_cast<long>(z) * 1000000;
  return ts;
}

namespace {

// Guards OpenHandles, which all system objects in the process share.
std::mutex gHandleLock;
std::set<int>& OpenHandles() {
  static std::set<int> h;
  return h;
}

// Being noreturn lets the refusing methods with a result, such as ListDir and ReadSymLink, consist
// of this call alone.
[[noreturn]] void Refuse() { throw EInOutError(SOperationRefused); }

}  // namespace

String SysErrorMessage(int E) {
  char buf[256];
  // The GNU form of strerror_r returns the text and may leave buf untouched, so the returned
  // pointer is used and not buf.
  const char* m = strerror_r(E, buf, sizeof buf);
  return UTF8ToString(m ? m : "");
}

void RaiseInOutError(int E) { throw EInOutError(Format(SInOutError, {E})); }

// Any failure, an unreadable parent folder included, gives the default record with Exists false;
// nothing is raised. IsLink can be true only with NoFollow, since otherwise the link's target is
// described.
TScriptFileInfo TScriptSystem::Stat(const String& Path, bool NoFollow) {
  TScriptFileInfo r;
  struct statx sx {};
  const int flags = NoFollow ? AT_SYMLINK_NOFOLLOW : 0;
  const std::string p = Native(Path);
  // statx is used because plain stat reports no creation time.
  if (p.empty() || statx(AT_FDCWD, p.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return r;
  r.Exists = true;
  r.IsDirectory = S_ISDIR(sx.stx_mode);
  r.IsLink = S_ISLNK(sx.stx_mode);
  r.Size = static_cast<int64_t>(sx.stx_size);
  // Drops the file type bits and keeps the permissions with the setuid, setgid and sticky bits.
  r.Mode = sx.stx_mode & 07777;
  r.LastAccessTime = LocalFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  r.LastWriteTime = LocalFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  // Not every file system keeps a creation time.
  if (sx.stx_mask & STATX_BTIME) r.CreationTime = LocalFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  return r;
}

RawByteString TScriptSystem::ReadFile(const String& FileName) {
  struct stat st {};
  // A folder can be opened as an input stream on Linux and only fails when read, which would look
  // like an empty file, so it is turned away first.
  if (stat(Native(FileName).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw EFOpenError(Format(SFOpenError, {FileName, SysErrorMessage(EISDIR)}));
  // Cleared so that the message below cannot report an error left by an earlier call; ENOENT
  // stands in when the stream sets none.
  errno = 0;
  std::ifstream f(Native(FileName), std::ios::binary);
  if (!f) throw EFOpenError(Format(SFOpenError, {FileName, SysErrorMessage(errno ? errno : ENOENT)}));
  return RawByteString(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void TScriptSystem::WriteFile(const String& FileName, std::string_view Bytes, bool Append) {
  // Append keeps the present contents and writes after them; otherwise the file is emptied first.
  // Both create a missing file.
  std::ofstream f(Native(FileName), std::ios::binary | (Append ? std::ios::app : std::ios::trunc));
  if (!f) throw EFCreateError(Format(SFCreateError, {FileName, SysErrorMessage(errno ? errno : EACCES)}));
  f.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!f) throw EWriteError(SWriteError);
}

namespace {

// A descriptor closed when the holder goes.
struct TFd {
  int Fd = -1;
  explicit TFd(int F) : Fd(F) {}
  // Not copyable, since two holders would close the same descriptor twice.
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (Fd >= 0) close(Fd);
  }
  // The new descriptor must be open already when it was reached through the old one, because the
  // old one is closed here.
  void Reset(int F) {
    if (Fd >= 0) close(Fd);
    Fd = F;
  }
};

bool IsLinkAt(int Dir, const std::string& Name) {
  struct stat st {};
  // Looks at the entry itself, not its target. The call can change errno, so callers save theirs
  // first.
  return fstatat(Dir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The folder Name in Dir, made when missing, opened without following a
// link; -1 with errno set when it cannot be.
int OpenFolderAt(int Dir, const std::string& Name) {
  // O_NOFOLLOW covers only the last part of a path, which is enough because Name is always a
  // single part.
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(Dir, Name.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    // Made by someone else meanwhile is as good; the open below still
    // refuses a link made meanwhile.
    if (mkdirat(Dir, Name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    fd = openat(Dir, Name.c_str(), flags);
  }
  return fd;
}

}  // namespace

String TScriptSystem::WriteFileBelow(const String& Base, const String& Rel, std::string_view Bytes) {
  std::vector<std::string> parts;
  // Empty parts are dropped, so "a//b/" gives a and b, and a leading '/' does not leave Base:
  // "/x/y" becomes x and y below it.
  for (size_t start = 0; start <= Rel.size();) {
    size_t end = Rel.find(u'/', start);
    if (end == String::npos) end = Rel.size();
    if (end > start) parts.push_back(Native(Rel.substr(start, end - start)));
    start = end + 1;
  }
  // When this is false, Rel ends in a non-empty part, so parts has at least one element for the
  // size - 1 and back() below.
  const bool folderOnly = Rel.empty() || Rel.back() == u'/';
  // Checked before anything is opened, so a refused path leaves no folders behind.
  for (const std::string& p : parts)
    if (p == "..") RaiseInOutError(EPERM);
  // The link's path as the caller spells it: Base, then the parts up to it.
  const auto linkAt = [&](size_t Last) {
    String r = Base;
    for (size_t i = 0; i <= Last; ++i) {
      if (!r.empty() && r.back() != u'/') r += u'/';
      r += UTF8ToString(parts[i]);
    }
    return r;
  };
  // O_NOFOLLOW is left out here on purpose: Base may be a link, the parts below it may not.
  TFd dir(open(Native(Base.empty() ? String(u".") : Base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Fd < 0) RaiseInOutError(errno);
  const size_t folders = folderOnly ? parts.size() : parts.size() - 1;
  for (size_t i = 0; i < folders; ++i) {
    const int fd = OpenFolderAt(dir.Fd, parts[i]);
    if (fd < 0) {
      // Saved because IsLinkAt may overwrite errno. ENOTDIR also comes from an ordinary file in
      // the way, so IsLinkAt decides between returning the link and raising.
      const int e = errno;
      // A link fails the open with ELOOP or, for a folder's open, ENOTDIR.
      if ((e == ELOOP || e == ENOTDIR) && IsLinkAt(dir.Fd, parts[i])) return linkAt(i);
      RaiseInOutError(e);
    }
    // Each step continues from the open folder, not from a path, so renaming or replacing a parent
    // meanwhile does not redirect the next one.
    dir.Reset(fd);
  }
  if (folderOnly) return String();
  const std::string& name = parts.back();
  // An existing file is emptied; a link under this name fails with ELOOP before its target is
  // touched.
  TFd file(openat(dir.Fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.Fd < 0) {
    const int e = errno;
    if (e == ELOOP && IsLinkAt(dir.Fd, name)) return linkAt(parts.size() - 1);
    throw EFCreateError(Format(SFCreateError, {Base + Rel, SysErrorMessage(e)}));
  }
  // write may take only part of the data: if 4 of 10 bytes went out, the next round starts at byte
  // 4 with 6 left. An interrupted call is repeated, and empty Bytes leaves an empty file.
  for (size_t done = 0; done < Bytes.size();) {
    const ssize_t n = write(file.Fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError(SWriteError);
    done += static_cast<size_t>(n);
  }
  return String();
}

bool TScriptSystem::DeleteFile(const String& FileName) {
  struct stat st {};
  const std::string p = Native(FileName);
  // lstat sees the link itself, so a link to a folder can be deleted here while a real folder
  // gives false.
  if (lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

bool TScriptSystem::RenameFile(const String& OldName, const String& NewName) {
  // The runtime does not replace an existing target.
  struct stat st {};
  // rename would silently replace the target. lstat makes even a link that leads nowhere count as
  // existing.
  if (lstat(Native(NewName).c_str(), &st) == 0) return false;
  return rename(Native(OldName).c_str(), Native(NewName).c_str()) == 0;
}

// Copies the contents only, held in memory as a whole, not mode or times. ReadFile finishes before
// WriteFile empties Dest, so a missing source leaves Dest as it was. Both calls are virtual, so a
// derived system's versions are used.
void TScriptSystem::CopyFile(const String& Source, const String& Dest, bool Overwrite) {
  if (!Overwrite && Stat(Dest, true).Exists) throw EInOutError(Format(SInOutError, {EEXIST}));
  WriteFile(Dest, ReadFile(Source), false);
}

// The parent must exist, and a folder that is already there raises too (EEXIST).
void TScriptSystem::CreateDir(const String& Dir) {
  if (mkdir(Native(Dir).c_str(), 0777) != 0) RaiseInOutError(errno);
}

void TScriptSystem::RemoveDir(const String& Dir) {
  // rmdir removes only an empty folder.
  if (rmdir(Native(Dir).c_str()) != 0) RaiseInOutError(errno);
}

// Entries come in the order the file system gives them, unsorted.
std::vector<TScriptDirEntry> TScriptSystem::ListDir(const String& Dir) {
  std::vector<TScriptDirEntry> r;
  DIR* d = opendir(Native(Dir.empty() ? String(u".") : Dir).c_str());
  if (!d) throw EDirectoryNotFoundException(u"Directory not found: " + Dir);
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    TScriptDirEntry x;
    x.Name = UTF8ToString(e->d_name);
    // An empty Dir adds no '/', so the name stays relative to the current folder, matching the "."
    // opened above.
    String full = Dir;
    if (!full.empty() && full.back() != u'/') full += u'/';
    // Follows links, so a link to a folder is listed as a folder.
    x.IsDirectory = Stat(full + x.Name, false).IsDirectory;
    r.push_back(std::move(x));
  }
  closedir(d);
  return r;
}

String TScriptSystem::GetCurrentDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? UTF8ToString(buf) : String();
}

// The current folder belongs to the whole process, so this changes how relative paths resolve in
// every thread.
bool TScriptSystem::SetCurrentDir(const String& Dir) { return chdir(Native(Dir).c_str()) == 0; }

void TScriptSystem::SetTimes(const String& Path, double LastAccess, double LastWrite) {
  timespec ts[2];
  ts[0] = UnixFromLocal(LastAccess);
  ts[1] = UnixFromLocal(LastWrite);
  // Zero means leave that time alone: UTIME_OMIT makes the kernel ignore the seconds converted
  // above. It must therefore be set after the conversion.
  if (LastAccess == 0) ts[0].tv_nsec = UTIME_OMIT;
  if (LastWrite == 0) ts[1].tv_nsec = UTIME_OMIT;
  if (utimensat(AT_FDCWD, Native(Path).c_str(), ts, 0) != 0) RaiseInOutError(errno);
}

void TScriptSystem::SetMode(const String& Path, uint32_t Mode) {
  if (chmod(Native(Path).c_str(), Mode & 07777) != 0) RaiseInOutError(errno);
}

void TScriptSystem::CreateSymLink(const String& Link, const String& Target) {
  // symlink takes the target first, the reverse of this method. The target is stored as text and
  // need not exist.
  if (symlink(Native(Target).c_str(), Native(Link).c_str()) != 0) RaiseInOutError(errno);
}

String TScriptSystem::ReadSymLink(const String& Link) {
  char buf[4096];
  const ssize_t n = readlink(Native(Link).c_str(), buf, sizeof buf);
  if (n < 0) RaiseInOutError(errno);
  // readlink adds no terminating zero, so the length comes from n.
  return UTF8ToString(std::string_view(buf, static_cast<size_t>(n)));
}

int64_t TScriptSystem::DiskFree(const String& Path) {
  struct statvfs st {};
  if (statvfs(Native(Path.empty() ? String(u".") : Path).c_str(), &st) != 0) return -1;
  // Counts the blocks open to ordinary users, without the reserve kept for root: 1000 blocks of
  // 4096 bytes give 4096000.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

String TScriptSystem::GetEnv(const String& Name) {
  const char* v = std::getenv(Native(Name).c_str());
  // A variable that is unset and one that is empty both give "".
  return v ? UTF8ToString(v) : String();
}

std::vector<String> TScriptSystem::Params() {
  if (!ParamSlot().empty()) return ParamSlot();
  // Without a command line from the host, the kernel's copy of it.
  std::vector<String> r;
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t start = 0;
  // Each argument ends in a zero byte, so "prog", 0, "a b", 0 gives two entries, and an empty
  // argument stays as an empty entry.
  for (size_t i = 0; i < all.size(); ++i)
    if (!all[i]) {
      r.push_back(UTF8ToString(std::string_view(all).substr(start, i - start)));
      start = i + 1;
    }
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  // The first argument is whatever the caller typed; the link gives the program's full path. If it
  // cannot be read, the typed name stays.
  if (n > 0 && !r.empty()) r[0] = UTF8ToString(std::string_view(exe, static_cast<size_t>(n)));
  return r;
}

void TScriptSystem::Sleep(int MSecs) {
  if (MSecs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(MSecs));
}

int TScriptSystem::OpenHandle(const String& FileName, int Mode) {
  // Only the two low bits count, so 18 (binary 10010) opens for both and 3 reads. No mode creates
  // a missing file.
  const int access = (Mode & 3) == 1 ? O_WRONLY : (Mode & 3) == 2 ? O_RDWR : O_RDONLY;
  const int h = open(Native(FileName).c_str(), access | O_CLOEXEC);
  if (h >= 0) {
    std::lock_guard<std::mutex> lock(gHandleLock);
    // Recorded so that CloseHandle accepts it later.
    OpenHandles().insert(h);
  }
  return h;
}

void TScriptSystem::CloseHandle(int Handle) {
  // Only what a script opened, never the process's other descriptors.
  std::lock_guard<std::mutex> lock(gHandleLock);
  // Erased and closed under one lock: the kernel may hand the number out again at once, and the
  // new owner's entry must not be the one removed.
  if (OpenHandles().erase(Handle)) close(Handle);
}

TStream* TScriptSystem::OpenStream(const String& FileName, int Mode) {
  // A mode outside fmOpenRead to fmCreate opens for reading.
  return NewObject<TFileStream>(FileName, static_cast<TFileMode>(Mode >= fmOpenRead && Mode <= fmCreate ? Mode : fmOpenRead));
}

void TScriptSystem::StartThread(TThread& Thread) { Thread.Start(); }

// Questions get a harmless answer here (no such file, false, -1, empty), while operations that
// have to do something raise.
TScriptFileInfo TRefusingScriptSystem::Stat(const String&, bool) { return TScriptFileInfo(); }
RawByteString TRefusingScriptSystem::ReadFile(const String& FileName) {
  throw EFOpenError(Format(SFOpenError, {FileName, String(SOperationRefused)}));
}
void TRefusingScriptSystem::WriteFile(const String& FileName, std::string_view, bool) {
  throw EFCreateError(Format(SFCreateError, {FileName, String(SOperationRefused)}));
}
// Needs its own override because the inherited method calls the kernel directly and not through
// the other virtual methods.
String TRefusingScriptSystem::WriteFileBelow(const String& Base, const String& Rel, std::string_view) {
  throw EFCreateError(Format(SFCreateError, {Base + Rel, String(SOperationRefused)}));
}
bool TRefusingScriptSystem::DeleteFile(const String&) { return false; }
bool TRefusingScriptSystem::RenameFile(const String&, const String&) { return false; }
void TRefusingScriptSystem::CopyFile(const String&, const String&, bool) { Refuse(); }
void TRefusingScriptSystem::CreateDir(const String&) { Refuse(); }
void TRefusingScriptSystem::RemoveDir(const String&) { Refuse(); }
std::vector<TScriptDirEntry> TRefusingScriptSystem::ListDir(const String&) { Refuse(); }
String TRefusingScriptSystem::GetCurrentDir() { return u"/"; }
bool TRefusingScriptSystem::SetCurrentDir(const String&) { return false; }
void TRefusingScriptSystem::SetTimes(const String&, double, double) { Refuse(); }
void TRefusingScriptSystem::SetMode(const String&, uint32_t) { Refuse(); }
void TRefusingScriptSystem::CreateSymLink(const String&, const String&) { Refuse(); }
String TRefusingScriptSystem::ReadSymLink(const String&) { Refuse(); }
int64_t TRefusingScriptSystem::DiskFree(const String&) { return -1; }
String TRefusingScriptSystem::GetEnv(const String&) { return String(); }
std::vector<String> TRefusingScriptSystem::Params() { return {u"script"}; }
void TRefusingScriptSystem::Sleep(int) {}
int TRefusingScriptSystem::OpenHandle(const String&, int) { return -1; }
void TRefusingScriptSystem::CloseHandle(int) {}
TStream* TRefusingScriptSystem::OpenStream(const String& FileName, int) {
  throw EFOpenError(Format(SFOpenError, {FileName, String(SOperationRefused)}));
}

void TRefusingScriptSystem::StartThread(TThread&) {
  throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
}

// The reference is good only until the next SetScriptSystem, which destroys the object behind it.
TScriptSystem& ScriptSystem() { return *SystemSlot(); }

void SetScriptSystem(std::unique_ptr<TScriptSystem> System) {
  // Null brings back the real system.
  SystemSlot() = System ? std::move(System) : std::make_unique<TScriptSystem>();
}

// An empty list makes Params read the kernel's copy again.
void SetScriptParams(std::vector<String> Params) { ParamSlot() = std::move(Params); }

}  // namespace ht
