/*
 * Keeps the engine's one service object and the style sheet parsed from its style lines.
 * GetHtGlobal makes the object on the first call and holds it in GRef, HtGlobalIfExists only
 * looks, and ReleaseHtGlobal lets the reference go; GLock guards that reference. Style lines
 * collect in FStyles and reach the sheet when StyleSheet is called.
 */
#include "htmldraw/htglobal.h"

#include <mutex>

#include "base/exceptions.h"
#include "htmlcss/stylesheet.h"
#include "htutils/faststringlist.h"

namespace ht {

namespace {

class THtGlobal : public IHtGlobal {
 public:
  THtGlobal();
  ~THtGlobal() override;

  CHtScriptAdapter GetScriptAdapterClass() override { return FScriptAdapterClass; }
  void SetScriptAdapterClass(CHtScriptAdapter Value) override { FScriptAdapterClass = Value; }
  TGetUrlEvent GetOnGetUrl() override { return FOnGetUrl; }
  void SetOnGetUrl(TGetUrlEvent Value) override { FOnGetUrl = std::move(Value); }
  TStringList* GetStyles() override { return &FStyles; }
  void SetStyles(const TStringList* Value) override;
  String GetURL(THtDocument* Sender, const String& Url, TElement* Element) override {
    return FOnGetUrl ? FOnGetUrl(Sender, Url, Element) : String();
  }
  void LoadImage(THtDocument*, const String&, THtImage*, bool) override {}
  void UnsubscribeLoads(THtDocument*) override {}
  TCSSStyleSheet* StyleSheet() override;
  bool IsVirtualImage(const String&) override { return false; }
  bool GetImage(THtDocument*, const String&, THtBytes&) override { return false; }

 private:
  TStringList FStyles;
  TCSSStyleSheet* FStyleSheet = nullptr;  // owned, made on first use
  TGetUrlEvent FOnGetUrl;
  CHtScriptAdapter FScriptAdapterClass = THtScriptAdapter::StaticClass();
  // Index of the last line of FStyles already parsed into the sheet; -1 when none is.
  int FLastParsed = -1;
};

std::mutex GLock;
THtGlobal* GInstance = nullptr;  // held by GRef
TRef<IHtGlobal> GRef;

THtGlobal::THtGlobal() {
  if (GInstance) throw Exception(u"Only single instance of THtGlobal is allowed");
  GInstance = this;
}

THtGlobal::~THtGlobal() {
  delete FStyleSheet;
  if (GInstance == this) GInstance = nullptr;
}

void THtGlobal::SetStyles(const TStringList* Value) {
  FStyles.Clear();
  if (Value)
    for (int i = 0; i < Value->Count(); ++i) FStyles.Add(Value->Get(i));
  // Lines already parsed cannot be taken out of the sheet, so it is dropped, and the index goes
  // back to -1 for the next StyleSheet call to parse the new list from its start.
  delete std::exchange(FStyleSheet, nullptr);
  FLastParsed = -1;
}

TCSSStyleSheet* THtGlobal::StyleSheet() {
  if (!FStyleSheet) FStyleSheet = new TCSSStyleSheet();
  // Only the lines added since the last call are new to the sheet.
  String text;
  for (int i = FLastParsed + 1; i < FStyles.Count(); ++i) text += FStyles.Get(i) + u"\n";
  if (!text.empty()) FStyleSheet->Parse(text);
  FLastParsed = FStyles.Count() - 1;
  return FStyleSheet;
}

}  // namespace

TRef<IHtGlobal> GetHtGlobal() {
  std::lock_guard<std::mutex> g(GLock);
  if (!GRef) GRef = TRef<IHtGlobal>(new THtGlobal());
  return GRef;
}

IHtGlobal* HtGlobalIfExists() {
  std::lock_guard<std::mutex> g(GLock);
  return GRef.Get();
}

void ReleaseHtGlobal() {
  // Declared outside the locked block so that a last reference is freed after GLock is released;
  // std::mutex is not recursive, and a destructor that came back to this unit would hang.
  TRef<IHtGlobal> r;
  {
    std::lock_guard<std::mutex> g(GLock);
    r = std::move(GRef);
  }
}

}  // namespace ht
