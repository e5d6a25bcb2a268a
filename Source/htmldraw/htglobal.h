// The process-wide service object of the document engine: the global style
// text every document starts from, URL resolution for documents without a
// handler of their own, image loading and the script adapter class. Image
// loading and virtual image sources arrive with the image loader; until then
// no source is virtual and there is nothing to withdraw.
#pragma once

#include <functional>

#include "base/refcount.h"
#include "base/threads.h"
#include "htcanvas/canvastypes.h"
#include "htmldraw/scriptadapter.h"

namespace ht {

class TCSSStyleSheet;
class TElement;
class THtDocument;
class THtImage;
class TStringList;

// function(Sender: THtDocument; Url; Element): string
using TGetUrlEvent = std::function<String(THtDocument* Sender, const String& Url, TElement* Element)>;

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
  virtual bool IsVirtualImage(const String& Url) = 0;
  virtual bool GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) = 0;
};

// The service object, created on first use under the unit's global lock.
TRef<IHtGlobal> GetHtGlobal();
// The service object when it exists; nil otherwise (shutdown, destruction
// paths that must not create it).
IHtGlobal* HtGlobalIfExists();
// Drops the unit's reference (shutdown).
void ReleaseHtGlobal();

}  // namespace ht
