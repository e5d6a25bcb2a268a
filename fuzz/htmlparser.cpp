// Fuzz target of the HTML reader: the bytes go through encoding detection,
// are decoded as the detection says, then read by the parser in HTML mode
// (with a root that is re-decoded on a charset switch and nodes that take
// the items' attributes), by the parser in XML mode (which may raise its
// own exception only) and by the bare tokenizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "htdictionary/dictionary.h"
#include "htmlpars/htmlpars.h"
#include "htutils/charclass.h"
#include "htutils/codepages.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
};

String Decode(std::string_view Bytes, THtmlEncoding Enc, int CodePage) {
  switch (Enc) {
    case heUTF8:
      if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
      return UTF8ToString(Bytes);
    case heUTF16: {
      String s;
      for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
        s += static_cast<Char>(static_cast<uint8_t>(Bytes[i]) | (static_cast<uint8_t>(Bytes[i + 1]) << 8));
      return s;
    }
    default:
      return CodePageToString(Bytes, CodePage);
  }
}

void ParseHtml(const String& Text, uint8_t Flags) {
  THtmlNode root(u"html");
  THtNode* head = root.AddChild(THtmlNode::StaticClass());
  head->SetContent(Text.substr(0, 64));
  head->SetAttr(u"title", Text.substr(0, 16));
  THtmlParser p(Text, false);
  p.Root = &root;
  p.GlobalRoot = &root;
  p.SetCaseSensitive(Flags & 1);
  p.IgnoreMetaEncoding = Flags & 2;
  // Every item is turned into a node that takes its attributes, as the tree
  // builder does.
  int items = 0;
  while (p.NextItem()) {
    auto* n = static_cast<THtmlNode*>(root.AddChild(THtmlNode::StaticClass()));
    n->SetTag(p.Tag);
    n->TagType = p.TagType;
    n->SetContent(p.Value);
    n->ParseAttributes(&p);
    if (n->Attributes()) n->GetAttribute(u"id");
    if ((Flags & 4) && ++items % 7 == 0) p.RepeatCurrent = true;
    if (items > 100000) break;
  }
}

void ParseXml(const String& Text) {
  try {
    THtmlParser p(Text, true);
    while (p.NextItem()) {
    }
  } catch (const EHtmlParserException&) {
  }
}

void Tokenize(const String& Text, uint8_t Flags) {
  THtObjectDictionary tags(256, true, KeyFieldOffset<&THtStringRec::Value>());
  THTMLTokenizer t(Text, Flags & 1);
  t.TagList = &tags;
  bool allow = true;
  while (t.NextToken(allow)) allow = (t.Token.EndPos + Flags) % 3 != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size == 0) return 0;
  uint8_t flags = Data[0];
  std::string_view bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  int cp = 0;
  THtmlEncoding enc = DetectHtmlEncoding(bytes, cp);
  String text = Decode(bytes, enc, cp);
  ParseHtml(text, flags);
  ParseXml(text);
  Tokenize(text, flags);
  // Attribute text the way element code parses it.
  THtmlNode n(u"p");
  n.ParseAttributes(text.substr(0, 256));
  return 0;
}
