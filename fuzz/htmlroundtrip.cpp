// Fuzz target of the tree builder and the writers: the bytes are read as
// UTF-8 (or, with the first byte odd, as raw UTF-16 units, which reach the
// escapers with unpaired surrogates), built into a tree, written back in the
// compact and the indented form and as text, the output parsed once more,
// and a slice of the input set as inner and outer HTML of the first element
// and added through AddHTML. Nothing may raise, crash or leak, and the
// compact form of the content must be settled after one cycle: what it
// reads back as is written as the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "htmlpars/htmlpars.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
};

String Decode(const uint8_t* Data, size_t Size) {
  if (Size > 0 && (Data[0] & 1)) {
    String s;
    for (size_t i = 1; i + 1 < Size; i += 2) s += static_cast<Char>(Data[i] | (Data[i + 1] << 8));
    return s;
  }
  return UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
}

THtmlNode* FirstElement(THtNode* N) {
  for (THtNode* n = N->NextNode(); n; n = n->NextNode())
    if (!n->FTag.empty() && n->TagType == htIdent) return static_cast<THtmlNode*>(n);
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size > 200000) return 0;
  String text = Decode(Data, Size);

  THtmlNode root;
  root.Parse(text);
  String html = root.OuterHTML();
  TFastString formatted;
  bool afterBlock = true;
  root.FastFormattedHTML(formatted, 0, 2, afterBlock);
  TFastString flat;
  root.FastInnerText(flat);
  (void)root.InnerText();
  (void)HtmlEscape(text);
  (void)HtmlAttrEscape(text);
  (void)XmlAttrEscape(text);

  // What was written reads back without trouble.
  THtmlNode again;
  again.Parse(html);
  (void)again.OuterHTML();

  // What the root holds, written, reads back as a tree that writes the very
  // same text. (The outer form also holds the "body" that Parse gives a
  // text without one; read back, that is a body element one level down.)
  String content = root.InnerHTML();
  THtmlNode reread;
  reread.Parse(content);
  String second = reread.InnerHTML();
  if (second != content) {
    size_t k = 0;
    while (k < content.size() && k < second.size() && content[k] == second[k]) ++k;
    size_t from = k > 60 ? k - 60 : 0;
    std::fprintf(stderr, "second cycle differs at %zu\n first: %s\nsecond: %s\n", k,
                 StringToUTF8(content.substr(from, 160)).c_str(), StringToUTF8(second.substr(from, 160)).c_str());
    std::abort();
  }

  if (THtmlNode* e = FirstElement(&root)) {
    String part = text.substr(text.size() / 2);
    e->SetInnerHTML(part);
    (void)e->AddHTML(text.substr(0, text.size() / 3));
    e->SetOuterHTML(part);
    (void)root.OuterHTML();
  }
  return 0;
}
