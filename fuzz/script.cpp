// Fuzz target of whole scripts: the bytes, read as UTF-8, are parsed
// strictly and tolerantly and run, and every routine the text declares is
// called with no arguments. A watchdog halts a run after 50 ms, the
// library loader refuses every library, and the library's file, folder,
// process and sleep operations refuse everything, so no input touches the
// machine. Script errors and the runtime's conversion and arithmetic errors
// are expected; anything else (a crash, a leak, undefined behaviour) is a
// finding.
// Every engine has a small native class family registered (TFzItem and
// TFzDerived: overloads, default properties, fields, a set, an event, a
// record result), so scripts reach native calls and member assignment.
// The shared library is the real one, except that Async, SetTimeout and
// scripts' own engines are refused on every engine: worker threads and
// inner engines would outlive the watchdog (the unit tests cover them), and
// the library has no web client.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/exceptions.h"
#include "htscriptparse/htlibrary.h"
#include "htscriptparse/htscriptparse.h"
#include "htscriptparse/scriptos.h"
#include "htutils/startup.h"

using namespace ht;

HT_ENUM(TFzFlag, uint8_t, ffA, ffB, ffC)

struct TFzPoint {
  int Left = 1;
  int Top = 2;
};

class TFzItem : public TObject {
  HT_SIMPLE_CLASS(TFzItem)
 public:
  String Caption;
  int Count = 0;
  TSet<TFzFlag> Flags;
  TNotifyEvent OnClick;
  std::vector<String> Items{u"a", u"b"};
  int AddInt(int A) { return Count += A; }
  String AddStr(const String& S) { return Caption += S.substr(0, 64); }
  String GetItem(int I) const { return I >= 0 && I < 2 ? Items[static_cast<size_t>(I)] : String(); }
  void SetItem(int I, const String& S) {
    if (I >= 0 && I < 2) Items[static_cast<size_t>(I)] = S.substr(0, 64);
  }
  int GetValue(const String& S) const { return static_cast<int>(S.size()); }
  TFzPoint Origin() const { return {}; }
  void Bump(int& X) const { X = X < 1000000 ? X + 1 : X; }
  void Click() {
    if (OnClick) OnClick(this);
  }
  TFzItem* Self() { return this; }
  void Take(TFzItem* O) { Count += O ? 1 : 0; }
  TFzItem* Child(int I) { return I == 0 ? this : nullptr; }
  String Upper(const String& S) const { return UpperCase(S.substr(0, 64)); }
};

class TFzDerived : public TFzItem {
  HT_SIMPLE_CLASS(TFzDerived)
};

HT_IMPLEMENT_SIMPLE_CLASS(TFzItem, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TFzDerived, TFzItem)

namespace {

void RegisterFamily() {
  RegisterRttiEnum<TFzFlag>(u"TFzFlag");
  RegisterRttiEvent<TNotifyEvent>(u"TNotifyEvent");
  RegisterRttiRecord<TFzPoint>(u"TFzPoint").Field(u"Left", &TFzPoint::Left).Field(u"Top", &TFzPoint::Top);
  RegisterRtti<TFzItem>()
      .Field(u"Caption", &TFzItem::Caption, mvPublished)
      .Field(u"Count", &TFzItem::Count)
      .Field(u"Flags", &TFzItem::Flags, mvPublished)
      .Field(u"OnClick", &TFzItem::OnClick, mvPublished)
      .Constructor(u"Create", [] { return NewObject<TFzItem>(); })
      .Method(u"Add", &TFzItem::AddInt, {u"A"})
      .Method(u"Add", &TFzItem::AddStr, {u"S"})
      .Method(u"GetItem", &TFzItem::GetItem, {u"I"})
      .Method(u"SetItem", &TFzItem::SetItem, {u"I", u"S"})
      .Method(u"GetValue", &TFzItem::GetValue, {u"S"})
      .Method(u"Origin", &TFzItem::Origin)
      .Method(u"Bump", &TFzItem::Bump, {u"X"})
      .Method(u"Click", &TFzItem::Click)
      .Method(u"Self", &TFzItem::Self)
      .Method(u"Take", &TFzItem::Take, {u"O"})
      .Method(u"Child", &TFzItem::Child, {u"I"})
      .Method(u"Upper", &TFzItem::Upper, {u"S"})
      .IndexedProperty(u"Items", TypeInfo<String>(), u"GetItem", u"SetItem", true)
      .IndexedProperty(u"Values", TypeInfo<int>(), u"GetValue", {}, true);
  RegisterRtti<TFzDerived>().Constructor(u"Create", [] { return NewObject<TFzDerived>(); });
}

// Routines of the shapes called directly.
void RegisterRoutines(THtScriptParser& P) {
  P.RegisterFunc(u"Upper(S: string = 'x'): string", MakeRttiRoutine(u"Upper", [](const String& S) {
                   return UpperCase(S.substr(0, 64));
                 }));
  P.RegisterFunc(u"Half(X: extended): extended", MakeRttiRoutine(u"Half", [](double X) { return X / 2; }));
  P.RegisterFunc(u"Cmp(A, B: string): integer", MakeRttiRoutine(u"Cmp", [](const String& A, const String& B) {
                   return A < B ? -1 : A == B ? 0 : 1;
                 }));
}

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtScriptParseStartup();
    // No web client: fuzzed scripts stay off the network.
    SetInetClientBinding(nullptr);
    GetScriptGlobal();
    TLibraryLoader refuse;
    refuse.LoadLibrary = [](const String&) -> void* { return nullptr; };
    SetLibraryLoader(refuse);
    SetScriptSystem(std::make_unique<TRefusingScriptSystem>());
    RegisterFamily();
  }
};

// Calls Halt on the engine after 50 ms unless stopped first.
class TWatchdog {
 public:
  explicit TWatchdog(THtScriptParser* P)
      : FThread([this, P] {
          std::unique_lock<std::mutex> lock(FLock);
          if (!FCond.wait_for(lock, std::chrono::milliseconds(50), [this] { return FDone; })) P->Halt();
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDone = true;
    }
    FCond.notify_one();
    FThread.join();
  }

 private:
  std::mutex FLock;
  std::condition_variable FCond;
  bool FDone = false;
  std::thread FThread;
};

void Refuse(THtScriptParser* P, TScriptStack&, int, int, Variant&) { P->RaiseRuntimeError(u"Not here"); }

void RunScript(const String& Text, bool Tolerant) {
  THtScriptParser p(Text);
  p.TolerantMode = Tolerant;
  RegisterRoutines(p);
  p.RegisterClass(String(), nullptr, TFzDerived::StaticClass());
  p.RegisterMagicFunc(u"Async", Refuse, -1, String());
  p.RegisterMagicFunc(u"SetTimeout", Refuse, -1, String());
  p.RegisterClass(u"Create(Script: hstring)",
                  [](TObject*, TScriptStack&, int, int, Variant&) { throw EHtScriptException(u"Not here"); },
                  THtScriptParser::StaticClass());
  try {
    p.Parse();
    p.Compile();
  } catch (const Exception&) {
    return;
  }
  // Every script that parsed is also written out as JavaScript.
  try {
    (void)p.AsJScript();
  } catch (const Exception&) {
  }
  {
    TWatchdog dog(&p);
    try {
      p.Run();
    } catch (const Exception&) {
    }
  }
  std::vector<TScriptFunc*> routines;
  p.ProcList->GetAll(routines);
  for (TScriptFunc* f : routines) {
    TWatchdog dog(&p);
    try {
      p.RunFunction(f, {});
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  RunScript(text, false);
  RunScript(text, true);
  return 0;
}
