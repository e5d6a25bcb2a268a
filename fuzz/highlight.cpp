// Fuzz target of the syntax highlighters: the bytes, read as UTF-8, go
// through every highlighter class by its class reference. None may raise,
// and the script and HTML highlighters write every character of the source
// (but a leading byte-order mark), so their output is never shorter than the
// source.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "htsyntax/htsyntax.h"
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
  String code = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  const THtSyntaxHighlightClass* kinds[] = {THtPascalHighlight::StaticClass(), THtHTMLHighlight::StaticClass(),
                                            THtMarkdownHighlight::StaticClass()};
  for (const THtSyntaxHighlightClass* k : kinds) {
    std::unique_ptr<THtSyntaxHighlight> h(k->Create(code));
    String html = h->Render();
    // (the script tokenizer skips a leading byte-order mark)
    const size_t bom = !code.empty() && code[0] == 0xFEFF ? 1 : 0;
    if (k != THtMarkdownHighlight::StaticClass() && html.size() + bom < code.size() + 11) __builtin_trap();
  }
  return 0;
}
