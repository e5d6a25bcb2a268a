// Fuzz target of the RTF converter: the bytes, one character each (as files
// and streams are read), converted to HTML. Only a code page the platform
// does not know may raise, and only its encoding error; the frame is always
// whole.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/exceptions.h"
#include "htrtf/htrtf.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  const String text = Latin1ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  try {
    const String html = RTFtoHTML(text);
    if (!html.starts_with(u"<style>\r\n@page {margin: ") || !html.ends_with(u"</div>")) __builtin_trap();
  } catch (const EEncodingError&) {
  }
  return 0;
}
