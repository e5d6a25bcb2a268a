// Fuzz target of the editing schema: the input's text before its first
// zero byte is handed to SetEditSchema as XSD; the bytes after it pick
// (parent tag, tag) pairs for CanAddTag on parents with a few children.
// Errors of the XML reader and of "maxOccurs" are expected; a crash, a
// hang or a schema lost after a refused text is not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/engine_startup.h"
#include "editor/htmledit/htmledit.h"
#include "editor/htmledit/schema.h"
#include "htmlpars/node.h"

using namespace ht;

namespace {

const char16_t* const kTags[] = {u"p", u"ul", u"li", u"a", u"b", u"title", u"head", u"div", u"tr", u"td", u"hr",
                                 u"img", u"x", u""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  size_t cut = 0;
  while (cut < Size && Data[cut] != 0) ++cut;
  const String xsd = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), cut));
  TOwned<THtEditorSchema> schema;
  try {
    schema.reset(NewObject<THtEditorSchema>(xsd));
  } catch (const Exception&) {
    return 0;
  }
  const size_t ntags = std::size(kTags);
  for (size_t i = cut + 1; i + 2 < Size; i += 3) {
    TOwned<THtmlNode> root = MakeOwned<THtmlNode>();
    String html = u"<" + String(kTags[Data[i] % (ntags - 1)]) + u">";
    for (int c = 0; c < Data[i + 2] % 4; ++c) html += u"<" + String(kTags[(Data[i + 2] + c) % (ntags - 1)]) + u">";
    root->Parse(html);
    THtNode* parent = root->Count() > 0 ? root->GetNode(0) : root.get();
    try {
      (void)schema->CanAddTag(parent, kTags[Data[i + 1] % ntags]);
    } catch (const EConvertError&) {
      fprintf(stderr, "a limit slipped past the schema's check\n");
      abort();
    }
  }
  return 0;
}
