// Fuzz target of the JSON reader: the bytes are read as UTF-8 JSON into an
// XML tree, which is written back and walked. Only the engine's own
// exceptions may escape the reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "htutils/startup.h"
#include "htxml/htxml.h"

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
  if (Size > 1 << 16) return 0;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  try {
    std::unique_ptr<THtXMLNode> n = THtXMLNode::CreatefromJSON(text);
    (void)n->Code();
    (void)n->UTF8FormattedCode(true);
    (void)n->XPath(u"//value");
    std::unique_ptr<THtXMLNode> c = n->Clone();
    (void)c->FormattedCode();
  } catch (const Exception&) {
  }
  // The tokenizer alone, to the end of the text.
  try {
    THtJSONTokenizer t(text);
    while (t.NextToken()) {
    }
  } catch (const Exception&) {
  }
  return 0;
}
