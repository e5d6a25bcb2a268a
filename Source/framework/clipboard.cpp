/*
 * An in-memory clipboard, plus the process-wide slot holding the store in use. Writing is a
 * transaction: Open starts it, Empty and SetData stage changes, and Close publishes them. Readers
 * see only published data, need no Open, and keep getting the old content until Close.
 */
#include "framework/clipboard.h"

namespace ht {

bool THeadlessClipboard::Open() {
  std::lock_guard<std::mutex> G(FLock);
  if (FOpen) return Fail(CLIPBOARD_OPEN_ERROR, "The clipboard is open already");
  FOpen = true;
  FEmptied = false;
  FPending.clear();
  return true;
}

bool THeadlessClipboard::Close() {
  std::lock_guard<std::mutex> G(FLock);
  if (!FOpen) return Fail(CLIPBOARD_CLOSED_ERROR, "The clipboard is not open");
  // With A and B published and a new B staged, Close keeps A and replaces B; after Empty, only the
  // new B remains.
  if (FEmptied) FPublished.clear();
  for (auto& [Name, Data] : FPending) FPublished[Name] = std::move(Data);
  FPending.clear();
  FOpen = false;
  return true;
}

bool THeadlessClipboard::Empty() {
  std::lock_guard<std::mutex> G(FLock);
  if (!FOpen) return Fail(CLIPBOARD_CLOSED_ERROR, "The clipboard is not open");
  FEmptied = true;
  // Formats staged before this call are dropped too, so Empty has to come before SetData.
  FPending.clear();
  return true;
}

bool THeadlessClipboard::HasFormat(const std::string& Format) {
  std::lock_guard<std::mutex> G(FLock);
  return FPublished.count(Format) != 0;
}

bool THeadlessClipboard::GetData(const std::string& Format, TClipboardBytes& Data) {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FPublished.find(Format);
  // Data is left untouched when the format is absent.
  if (It == FPublished.end()) return false;
  Data = It->second;
  return true;
}

bool THeadlessClipboard::SetData(const std::string& Format, const TClipboardBytes& Data) {
  std::lock_guard<std::mutex> G(FLock);
  if (!FOpen) return Fail(CLIPBOARD_CLOSED_ERROR, "The clipboard is not open");
  FPending[Format] = Data;
  return true;
}

void THeadlessClipboard::Place(std::map<std::string, TClipboardBytes> Formats) {
  std::lock_guard<std::mutex> G(FLock);
  FPublished = std::move(Formats);
}

std::map<std::string, TClipboardBytes> THeadlessClipboard::Content() {
  std::lock_guard<std::mutex> G(FLock);
  return FPublished;
}

namespace {
std::mutex StoreLock;
std::unique_ptr<TClipboardStore>& StoreSlot() {
  static std::unique_ptr<TClipboardStore> S = std::make_unique<THeadlessClipboard>();
  return S;
}
}  // namespace

TClipboardStore& Clipboard() {
  std::lock_guard<std::mutex> G(StoreLock);
  // The lock covers only the lookup; the reference is valid until SetClipboard replaces the store.
  return *StoreSlot();
}

void SetClipboard(std::unique_ptr<TClipboardStore> Store) {
  std::lock_guard<std::mutex> G(StoreLock);
  // Null installs a fresh, empty headless store; the previous store is destroyed either way.
  StoreSlot() = Store ? std::move(Store) : std::make_unique<THeadlessClipboard>();
}

THeadlessClipboard* HeadlessClipboard() {
  std::lock_guard<std::mutex> G(StoreLock);
  // Null when another kind of store is installed.
  return dynamic_cast<THeadlessClipboard*>(StoreSlot().get());
}

}  // namespace ht
