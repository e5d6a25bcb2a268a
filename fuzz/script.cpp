// Fuzz target of whole scripts: the bytes, read as UTF-8, are parsed
// strictly and tolerantly and run, and every routine the text declares is
// called with no arguments. A watchdog halts a run after 50 ms, and the
// library loader refuses every library, so no input loads one. Script
// errors and the runtime's conversion and arithmetic errors are expected;
// anything else (a crash, a leak, undefined behaviour) is a finding.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/exceptions.h"
#include "htscriptparse/htscriptparse.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtScriptParseStartup();
    GetScriptGlobal();
    TLibraryLoader refuse;
    refuse.LoadLibrary = [](const String&) -> void* { return nullptr; };
    SetLibraryLoader(refuse);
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

void RunScript(const String& Text, bool Tolerant) {
  THtScriptParser p(Text);
  p.TolerantMode = Tolerant;
  try {
    p.Parse();
    p.Compile();
  } catch (const Exception&) {
    return;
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
