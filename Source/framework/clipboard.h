// The system clipboard as named formats holding bytes. Each use opens it,
// reads or writes, and closes it; writes are published at close: after
// Empty the formats written replace what this process offers, formats
// written without Empty join it.
//
// The standard formats are kept by meaning under the names below; every
// other format is registered by its own name ("HTML Format", "PNG", ...).
// Calls answer False where the platform call fails (opening an open
// clipboard, writing or emptying a closed one).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ht {

using TClipboardBytes = std::vector<uint8_t>;

// Standard formats: ANSI text, UTF-16 text (both zero-terminated), a bitmap
// object, a device-independent bitmap (a BMP file less its 14-byte file
// header), a metafile picture and an enhanced metafile.
inline constexpr char CF_TEXT[] = "CF_TEXT";
inline constexpr char CF_UNICODETEXT[] = "CF_UNICODETEXT";
inline constexpr char CF_BITMAP[] = "CF_BITMAP";
inline constexpr char CF_DIB[] = "CF_DIB";
inline constexpr char CF_METAFILEPICT[] = "CF_METAFILEPICT";
inline constexpr char CF_ENHMETAFILE[] = "CF_ENHMETAFILE";

class TClipboardStore {
 public:
  virtual ~TClipboardStore() = default;
  virtual bool Open() = 0;
  virtual bool Close() = 0;
  virtual bool Empty() = 0;
  virtual bool HasFormat(const std::string& Format) = 0;
  // False when the format is absent.
  virtual bool GetData(const std::string& Format, TClipboardBytes& Data) = 0;
  virtual bool SetData(const std::string& Format, const TClipboardBytes& Data) = 0;

  // The code and text of the last failed call.
  int LastError = 0;
  std::string LastErrorText;

 protected:
  bool Fail(int Code, const char* Text) {
    LastError = Code;
    LastErrorText = Text;
    return false;
  }
};

inline constexpr int CLIPBOARD_OPEN_ERROR = 1;    // opened while open
inline constexpr int CLIPBOARD_CLOSED_ERROR = 2;  // written or closed while closed

// The headless back end: an in-process store. Tests place foreign content
// with Place, as another program would have put it there.
class THeadlessClipboard : public TClipboardStore {
 public:
  bool Open() override;
  bool Close() override;
  bool Empty() override;
  bool HasFormat(const std::string& Format) override;
  bool GetData(const std::string& Format, TClipboardBytes& Data) override;
  bool SetData(const std::string& Format, const TClipboardBytes& Data) override;

  // Replaces the whole content, as a foreign owner does.
  void Place(std::map<std::string, TClipboardBytes> Formats);
  std::map<std::string, TClipboardBytes> Content();

 private:
  std::mutex FLock;
  bool FOpen = false;
  bool FEmptied = false;
  std::map<std::string, TClipboardBytes> FPublished;
  std::map<std::string, TClipboardBytes> FPending;
};

// The process-wide clipboard; headless until a back end is installed.
TClipboardStore& Clipboard();
// Installs a back end (nullptr: a fresh headless one); the previous one is
// freed.
void SetClipboard(std::unique_ptr<TClipboardStore> Store);
// The installed back end when it is the headless one, else nullptr.
THeadlessClipboard* HeadlessClipboard();

}  // namespace ht
