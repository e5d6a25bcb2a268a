// Everything the script library does to the machine (files, folders, the
// process, sleeping) goes through one replaceable set of operations, so a
// host or a fuzz target can fence scripts in.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "base/ustring.h"

namespace ht {

class TStream;
class TThread;

HT_EXCEPTION_CLASS(EInOutError, Exception)
HT_EXCEPTION_CLASS(EDirectoryNotFoundException, Exception)

inline constexpr char16_t SInOutError[] = u"I/O error %d";
inline constexpr char16_t SOperationRefused[] = u"Operation not permitted";
inline constexpr char16_t SNotSupportedOnPlatform[] = u"Not supported on this platform";

// What a path is; times as TDateTime in local time, zero when unknown.
struct TScriptFileInfo {
  bool Exists = false;
  bool IsDirectory = false;
  bool IsLink = false;
  int64_t Size = 0;
  uint32_t Mode = 0;  // POSIX permission bits
  double CreationTime = 0;
  double LastAccessTime = 0;
  double LastWriteTime = 0;
};

struct TScriptDirEntry {
  String Name;  // without the folder
  bool IsDirectory = false;
};

// The machine as the library sees it. Failures raise: file contents that
// cannot be read or written EFOpenError / EFCreateError "Cannot open file
// \"%s\". %s", folder operations EInOutError.
class TScriptSystem {
 public:
  virtual ~TScriptSystem() = default;

  // Follow links unless NoFollow.
  virtual TScriptFileInfo Stat(const String& Path, bool NoFollow);
  virtual RawByteString ReadFile(const String& FileName);
  virtual void WriteFile(const String& FileName, std::string_view Bytes, bool Append);
  // Writes Bytes to the file Rel ('/' between its parts) below the folder
  // Base, making the missing folders on the way, and follows no link below
  // Base: each folder is opened from the one before it and the file is
  // created, all without following a link, so a link put in place after a
  // caller's own check is not followed either. Base itself may be a link
  // (the caller chose it). A Rel ending in '/' makes the folders only; a
  // ".." part raises EInOutError. Returns "" when done, else Base followed
  // by the parts of Rel up to the first that is a link, and writes nothing
  // there. Other failures raise as CreateDir and WriteFile do. A system
  // that fences scripts in must replace this too.
  [[nodiscard]] virtual String WriteFileBelow(const String& Base, const String& Rel, std::string_view Bytes);
  virtual bool DeleteFile(const String& FileName);
  virtual bool RenameFile(const String& OldName, const String& NewName);
  virtual void CopyFile(const String& Source, const String& Dest, bool Overwrite);
  // One folder; raises EInOutError when it cannot be made.
  virtual void CreateDir(const String& Dir);
  virtual void RemoveDir(const String& Dir);
  virtual std::vector<TScriptDirEntry> ListDir(const String& Dir);
  virtual String GetCurrentDir();
  virtual bool SetCurrentDir(const String& Dir);
  virtual void SetTimes(const String& Path, double LastAccess, double LastWrite);
  virtual void SetMode(const String& Path, uint32_t Mode);
  virtual void CreateSymLink(const String& Link, const String& Target);
  virtual String ReadSymLink(const String& Link);
  virtual int64_t DiskFree(const String& Path);
  virtual String GetEnv(const String& Name);
  // The command line: the program first.
  virtual std::vector<String> Params();
  virtual void Sleep(int MSecs);
  // A file handle: mode 0 read, 1 write, 2 both; -1 when it cannot open.
  virtual int OpenHandle(const String& FileName, int Mode);
  virtual void CloseHandle(int Handle);
  // A file stream (TFileMode); the caller owns it.
  virtual TStream* OpenStream(const String& FileName, int Mode);
  // Starts a worker thread of the library (Async, SetTimeout); raises
  // std::system_error when the system cannot create one.
  virtual void StartThread(TThread& Thread);
};

// A system that refuses every operation (EInOutError "Operation not
// permitted"; a thread gets std::system_error with that text) and does not
// sleep.
class TRefusingScriptSystem : public TScriptSystem {
 public:
  TScriptFileInfo Stat(const String& Path, bool NoFollow) override;
  RawByteString ReadFile(const String& FileName) override;
  void WriteFile(const String& FileName, std::string_view Bytes, bool Append) override;
  String WriteFileBelow(const String& Base, const String& Rel, std::string_view Bytes) override;
  bool DeleteFile(const String& FileName) override;
  bool RenameFile(const String& OldName, const String& NewName) override;
  void CopyFile(const String& Source, const String& Dest, bool Overwrite) override;
  void CreateDir(const String& Dir) override;
  void RemoveDir(const String& Dir) override;
  std::vector<TScriptDirEntry> ListDir(const String& Dir) override;
  String GetCurrentDir() override;
  bool SetCurrentDir(const String& Dir) override;
  void SetTimes(const String& Path, double LastAccess, double LastWrite) override;
  void SetMode(const String& Path, uint32_t Mode) override;
  void CreateSymLink(const String& Link, const String& Target) override;
  String ReadSymLink(const String& Link) override;
  int64_t DiskFree(const String& Path) override;
  String GetEnv(const String& Name) override;
  std::vector<String> Params() override;
  void Sleep(int MSecs) override;
  int OpenHandle(const String& FileName, int Mode) override;
  void CloseHandle(int Handle) override;
  TStream* OpenStream(const String& FileName, int Mode) override;
  void StartThread(TThread& Thread) override;
};

// The process's system; the real one until replaced. Replace it before
// scripts run.
TScriptSystem& ScriptSystem();
void SetScriptSystem(std::unique_ptr<TScriptSystem> System);
// The command line ParamStr reports; hosts set it from main.
void SetScriptParams(std::vector<String> Params);

// Seconds since 1970 (UTC) to a local TDateTime, and back.
double LocalFromUnix(int64_t Sec, int64_t NSec);
timespec UnixFromLocal(double V);

// Raises EInOutError for errno E.
[[noreturn]] void RaiseInOutError(int E);
// The platform's text of errno E.
String SysErrorMessage(int E);

}  // namespace ht
