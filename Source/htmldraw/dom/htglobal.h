// The process-wide service object of the document engine: the global style
// text every document starts from, URL resolution for documents without a
// handler of their own, the named virtual image sources, image loading and
// the script adapter class, and the background image loader.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "base/refcount.h"
#include "base/threads.h"
#include "htcanvas/canvastypes.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htutils/faststringlist.h"

namespace ht {

class TCSSStyleSheet;
class TElement;
class THtDocument;
class THtImage;
class THtImageLoader;

// function(Sender: THtDocument; Url; Element): string
using TGetUrlEvent = std::function<String(THtDocument* Sender, const String& Url, TElement* Element)>;

// A named source of images: URLs "name/rest" ask the source registered as
// "name" for the bytes of "rest".
class THtVirtualImageSource : public TObject {
 public:
  virtual bool GetImage(const String& URL, THtBytes& ImageData, int DPI) = 0;
};

// The program's resources (framework/resources.h): "name" or "name:type",
// the type a number or a type name, 2 (bitmap) when missing.
class THtVirtualImageRes : public THtVirtualImageSource {
 public:
  bool GetImage(const String& URL, THtBytes& ImageData, int DPI) override;
};

class IHtGlobal : public TInterfacedObject {
 public:
  virtual CHtScriptAdapter GetScriptAdapterClass() = 0;
  virtual void SetScriptAdapterClass(CHtScriptAdapter Value) = 0;
  virtual TGetUrlEvent GetOnGetUrl() = 0;
  virtual void SetOnGetUrl(TGetUrlEvent Value) = 0;
  virtual TStringList* GetStyles() = 0;
  virtual void SetStyles(const TStringList* Value) = 0;
  virtual String GetURL(THtDocument* Sender, const String& Url, TElement* Element) = 0;
  virtual void LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, bool IsInline) = 0;
  virtual void UnsubscribeLoads(THtDocument* Doc) = 0;
  virtual TCSSStyleSheet* StyleSheet() = 0;
  // A new document's start: copies the global sheet into Target when the
  // Styles lines are not empty. Documents are made on the image loader too,
  // so the sheet is parsed and copied under the service object's lock.
  virtual void AssignStyleSheet(TCSSStyleSheet* Target) = 0;
  virtual bool IsVirtualImage(const String& Url) = 0;
  virtual bool GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) = 0;
  // Takes ownership of the source; a source of the same name is replaced.
  virtual void RegisterVirtualImageSource(const String& SourceName, THtVirtualImageSource* AImageSource) = 0;
  // Shutdown: terminates the image loader and, unless the program is a
  // library, waits for it and frees it (a library only lets it go).
  virtual void StopImageLoader() = 0;
  // True from StopImageLoader until the loader is gone (in a library, until
  // a later load makes a new one): documents do not repaint meanwhile.
  virtual bool ImageLoaderStopping() const = 0;
};

// The service object. There is one per process, made by GetHtGlobal; a
// second one raises "Only single instance of THtGlobal is allowed".
class THtGlobal : public IHtGlobal {
 public:
  THtGlobal();
  ~THtGlobal() override;

  CHtScriptAdapter GetScriptAdapterClass() override;
  void SetScriptAdapterClass(CHtScriptAdapter Value) override;
  TGetUrlEvent GetOnGetUrl() override;
  void SetOnGetUrl(TGetUrlEvent Value) override;
  TStringList* GetStyles() override { return &FStyles; }
  void SetStyles(const TStringList* Value) override;
  String GetURL(THtDocument* Sender, const String& Url, TElement* Element) override;
  void LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, bool IsInline) override;
  void UnsubscribeLoads(THtDocument* Doc) override;
  TCSSStyleSheet* StyleSheet() override;
  void AssignStyleSheet(TCSSStyleSheet* Target) override;
  bool IsVirtualImage(const String& Url) override;
  bool GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) override;
  void RegisterVirtualImageSource(const String& SourceName, THtVirtualImageSource* AImageSource) override;
  void StopImageLoader() override;
  bool ImageLoaderStopping() const override { return FLoaderStopping.load(); }

 private:
  // Guards the fields below but FStyles, which the host fills on the main
  // thread through GetStyles, and FLoader, the main thread's.
  TCriticalSection FLock;
  TStringList FStyles;
  TCSSStyleSheet* FStyleSheet = nullptr;  // owned, made on first use
  TGetUrlEvent FOnGetUrl;
  CHtScriptAdapter FScriptAdapterClass = THtScriptAdapter::StaticClass();
  int FLastParsed = -1;
  std::map<String, std::unique_ptr<THtVirtualImageSource>> FSources;  // by lower-cased name
  // Made by the first background load (main thread); stopped with the
  // service object.
  THtImageLoader* FLoader = nullptr;
  std::atomic<bool> FLoaderStopping{false};
};

// The unit's start-up step that makes the global lock.
void CreateHtGlobalLock();
// The service object, created on first use under the unit's global lock;
// before the unit's start-up it stops with "Assertion failure".
TRef<IHtGlobal> GetHtGlobal();
// The service object when it exists; nil otherwise (shutdown, destruction
// paths that must not create it).
IHtGlobal* HtGlobalIfExists();
// Drops the unit's reference (shutdown).
void ReleaseHtGlobal();

}  // namespace ht
