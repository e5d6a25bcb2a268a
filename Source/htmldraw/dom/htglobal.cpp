/*
 * Keeps one reference-counted service object, made on demand by GetHtGlobal and held until
 * ReleaseHtGlobal; CreateHtGlobalLock has to run first. Style lines are stored as text, parsed
 * into a shared sheet when asked for, and copied from there into documents. Text URLs go to the
 * host's handler or else to local files, while the part of an image URL before the first slash
 * selects a registered source. GLock covers the lifetime of the object and FLock its settings.
 */
#include "htmldraw/dom/htglobal.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/exceptions.h"
#include "framework/resources.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/replaced/imageloader.h"
#include "htmldraw/io/localfiles.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

// The source name of a virtual URL (lower-cased, before the first "/") and
// the rest.
void SplitVirtual(const String& Url, String& Source, String& Rest) {
  // "Res/Logo/a" gives "res" and "Logo/a". Without a slash the whole text is the source name and
  // the rest is empty.
  const size_t slash = Url.find(u'/');
  Source = LowerCase(StringView(Url).substr(0, slash));
  Rest = slash == String::npos ? String() : Url.substr(slash + 1);
}

std::mutex GLock;
std::atomic<bool> GLockCreated{false};
THtGlobal* GInstance = nullptr;  // held by GRef
TRef<IHtGlobal> GRef;

}  // namespace

THtGlobal::THtGlobal() {
  if (GInstance) throw Exception(u"Only single instance of THtGlobal is allowed");
  GInstance = this;
}

THtGlobal::~THtGlobal() {
  FreeObject(FLoader);
  delete FStyleSheet;
  if (GInstance == this) GInstance = nullptr;
}

CHtScriptAdapter THtGlobal::GetScriptAdapterClass() {
  TLockGuard g(FLock);
  return FScriptAdapterClass;
}

void THtGlobal::SetScriptAdapterClass(CHtScriptAdapter Value) {
  TLockGuard g(FLock);
  FScriptAdapterClass = Value;
}

TGetUrlEvent THtGlobal::GetOnGetUrl() {
  TLockGuard g(FLock);
  return FOnGetUrl;
}

void THtGlobal::SetOnGetUrl(TGetUrlEvent Value) {
  TLockGuard g(FLock);
  FOnGetUrl = std::move(Value);
}

void THtGlobal::SetStyles(const TStringList* Value) {
  TLockGuard g(FLock);
  FStyles.Clear();
  if (Value)
    for (int i = 0; i < Value->Count(); ++i) FStyles.Add(Value->Get(i));
  // Pointers handed out earlier by StyleSheet are invalid after this. The reset to -1 makes the
  // next call parse from the first line.
  delete std::exchange(FStyleSheet, nullptr);
  FLastParsed = -1;
}

TCSSStyleSheet* THtGlobal::StyleSheet() {
  TLockGuard g(FLock);
  if (!FStyleSheet) FStyleSheet = new TCSSStyleSheet();
  // Only the lines added since the last call are new to the sheet.
  String text;
  for (int i = FLastParsed + 1; i < FStyles.Count(); ++i) text += FStyles.Get(i) + u"\n";
  if (!text.empty()) FStyleSheet->Parse(text);
  FLastParsed = FStyles.Count() - 1;
  return FStyleSheet;
}

void THtGlobal::AssignStyleSheet(TCSSStyleSheet* Target) {
  TLockGuard g(FLock);
  // StyleSheet enters FLock a second time on this thread, so the lock has to be re-entrant.
  if (Target && FStyles.Count() > 0) Target->Assign(StyleSheet());
}

String THtGlobal::GetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  // The getter returns a copy, so the handler runs without FLock held.
  if (TGetUrlEvent handler = GetOnGetUrl()) return handler(Sender, Url, Element);
  const String decoded = URLDecode(Url);
  if (decoded.find(u'\0') != String::npos) return String();
  String name = decoded;
  // A "file:" URL names a path, never a relative name "file:...".
  const bool fileUrl = LowerCase(StringView(decoded).substr(0, 5)) == u"file:";
  // "a.css" is resolved against the sender's current file, while a name with another colon, such
  // as "C:\a.css", is used as it stands.
  if (fileUrl || (decoded.find(u':') == String::npos && decoded.rfind(u"\\", 0) != 0 && decoded.rfind(u"//", 0) != 0)) {
    name = LocalFileFor(Sender ? Sender->CurrentFile : String(), decoded);
    if (name.empty()) return String();
  }
  if (name.rfind(u"//", 0) == 0 || !IsReadableFile(name)) return String();
  try {
    return LoadTextFile(name);
  } catch (...) {
    return String();
  }
}

void THtGlobal::LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, bool IsInline) {
  if (!FLoader) {
    FLoader = NewObject<THtImageLoader>();
    FLoaderStopping = false;
  }
  FLoader->LoadImage(Url, Doc, Image, IsInline);
}

void THtGlobal::StopImageLoader() {
  // The pointer is cleared first, so a repeated call finds nothing to stop.
  THtImageLoader* l = std::exchange(FLoader, nullptr);
  if (!l) return;
  FLoaderStopping = true;
  l->Terminate();
  if (IsLibrary()) return;
  // The thread must have ended before its object is freed.
  l->WaitFor();
  FreeObject(l);
  FLoaderStopping = false;
}

void THtGlobal::UnsubscribeLoads(THtDocument* Doc) {
  if (FLoader) FLoader->Unsubscribe(Doc);
}

bool THtGlobal::IsVirtualImage(const String& Url) {
  String source, rest;
  SplitVirtual(Url, source, rest);
  TLockGuard g(FLock);
  return FSources.count(source) > 0;
}

bool THtGlobal::GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) {
  String source, rest;
  SplitVirtual(URL, source, rest);
  // Held over the source's call: a source replaced meanwhile is freed only
  // after it.
  TLockGuard g(FLock);
  auto it = FSources.find(source);
  if (it == FSources.end()) return false;
  try {
    return it->second->GetImage(rest, ImageData, Sender ? Sender->DPI() : 96);
  } catch (...) {
    return false;
  }
}

void THtGlobal::RegisterVirtualImageSource(const String& SourceName, THtVirtualImageSource* AImageSource) {
  // Ownership is taken before the lock, so the source is freed even if storing it throws.
  std::unique_ptr<THtVirtualImageSource> s(AImageSource);
  TLockGuard g(FLock);
  FSources[LowerCase(SourceName)] = std::move(s);
}

bool THtVirtualImageRes::GetImage(const String& URL, THtBytes& ImageData, int) {
  const size_t colon = URL.find(u':');
  const String name = URL.substr(0, colon);
  String type = colon == String::npos ? String(u"2") : URL.substr(colon + 1);
  if (name.empty() || type.empty()) return false;
  // A numeric type is compared as its number ("02" is 2).
  bool numeric = type.size() <= 9;
  for (Char c : type) numeric = numeric && c >= u'0' && c <= u'9';
  // At most nine digits fit an int, and the empty type was turned away above, so stoi cannot throw
  // here. "LOGO:02" looks up type "2".
  if (numeric) type = IntToStr(std::stoi(StringToUTF8(type)));
  return FindResource(name, type, ImageData);
}

void CreateHtGlobalLock() { GLockCreated = true; }

TRef<IHtGlobal> GetHtGlobal() {
  // Before the unit's start-up the global lock does not exist yet.
  HT_ASSERT(GLockCreated.load(), "htmldraw");
  std::lock_guard<std::mutex> g(GLock);
  if (!GRef) GRef = TRef<IHtGlobal>(new THtGlobal());
  return GRef;
}

// No reference is added for the caller, so the pointer must not be used once the object may have
// been released.
IHtGlobal* HtGlobalIfExists() {
  std::lock_guard<std::mutex> g(GLock);
  return GRef.Get();
}

void ReleaseHtGlobal() {
  // Declared outside the locked block so that the object is destroyed after GLock is let go; a
  // destructor reaching for this non-recursive mutex would otherwise deadlock.
  TRef<IHtGlobal> r;
  {
    std::lock_guard<std::mutex> g(GLock);
    r = std::move(GRef);
  }
}

}  // namespace ht
