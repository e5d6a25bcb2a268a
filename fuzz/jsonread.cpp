// Fuzz target of the JSON reader: the bytes are read as UTF-8 JSON into an
// XML tree, which is written back, read again by the XML reader (it must
// give the same text) and walked. Only the engine's own exceptions may
// escape the reader.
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
  // Room for member names of hundreds of thousands of path steps.
  if (Size > 1 << 20) return 0;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  std::unique_ptr<THtXMLNode> n;
  try {
    n = THtXMLNode::CreatefromJSON(text);
  } catch (const Exception&) {
  }
  if (n) {
    // What JSON gives is XML text the XML reader takes as it is.
    String xml = n->Code();
    UTF8String bytes = n->UTF8Code(false);
    try {
      THtXMLNode back(xml);
      if (back.Code() != xml) __builtin_trap();
      THtXMLNode back8(UTF8ToString(bytes));
      if (back8.UTF8Code(false) != bytes) __builtin_trap();
    } catch (const Exception&) {
      __builtin_trap();
    }
    try {
      (void)n->UTF8FormattedCode(true);
      (void)n->XPath(u"//value");
      std::unique_ptr<THtXMLNode> c = n->Clone();
      (void)c->FormattedCode();
    } catch (const Exception&) {
    }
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
