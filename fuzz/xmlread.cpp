// Fuzz target of the XML reader and of the XPath subset: the bytes are read
// as XML (UTF-8, or UTF-16 when the first byte is odd), the tree is written
// in every form, copied, and queried and changed with a path taken from the
// input's first line. Only the engine's own exceptions may escape a reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "htmlpars/xpath.h"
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

String Decode(std::string_view Bytes) {
  if (Bytes.empty() || (static_cast<uint8_t>(Bytes[0]) & 1) == 0) return UTF8ToString(Bytes);
  String s;
  for (size_t i = 1; i + 1 < Bytes.size(); i += 2)
    s += static_cast<Char>(static_cast<uint8_t>(Bytes[i]) | (static_cast<uint8_t>(Bytes[i + 1]) << 8));
  return s;
}

void Exercise(THtXMLNode& N, const String& Path) {
  (void)N.Code();
  (void)N.InnerCode();
  (void)N.FormattedCode();
  (void)N.UTF8Code(true);
  (void)N.UTF8FormattedCode(false);
  (void)N.Value();
  (void)N.GetPIAttribute(u"xml", u"encoding");
  TRef<THtNodeList> l = N.XPath(Path);
  for (THtNode* n : *l) (void)n->TextContent();
  (void)N.XPath(Path, true);
  (void)N.XPathValue(Path);
  int seen = 0;
  N.XPath(Path, THtNodeProcRef([&seen](THtNode*, bool& Go) { Go = ++seen < 50; }));
  (void)N.FindNodebyAttr(u"", u"id", u"1");
  (void)N.NodebyName(Path);
  std::unique_ptr<THtXMLNode> c = N.Clone();
  c->RemoveNamespaces();
  c->LowerAttributes();
  c->SortbyAttr(u"id", true);
  c->XPathSet(Path, u"v");
  (void)c->GetCreateNode(u"x/y");
  THtXMLNode a;
  try {
    a.Assign(c.get());
  } catch (const Exception&) {
  }
  (void)a.Code();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size > 1 << 16) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  size_t eol = bytes.find('\n');
  String path = eol == std::string_view::npos ? String(u"//*") : UTF8ToString(bytes.substr(0, eol));
  if (path.size() > 200) path.resize(200);
  String text = Decode(bytes);
  try {
    THtXMLNode n(text);
    Exercise(n, path);
  } catch (const Exception&) {
  }
  return 0;
}
