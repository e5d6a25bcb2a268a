// Fuzz target of the RTF converter: the bytes, one character each (as files
// and streams are read), converted to HTML. Only a code page the platform
// does not know may raise, and only its encoding error; the frame is always
// whole. The streamed conversion of the bytes gives the UTF-8 of the same
// text, or raises as well.
#include <cstddef>
#include <cstdint>
#include <string>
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
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  std::string expected = "raised";
  try {
    const String html = RTFtoHTML(Latin1ToString(bytes));
    if (!html.starts_with(u"<style>\r\n@page {margin: ") || !html.ends_with(u"</div>")) __builtin_trap();
    expected = StringToUTF8(html);
  } catch (const EEncodingError&) {
  }
  std::string streamed;
  try {
    RTFBytesToUTF8(bytes, [&](std::string_view S) { streamed += S; });
  } catch (const EEncodingError&) {
    streamed = "raised";
  }
  if (streamed != expected) __builtin_trap();
  return 0;
}
