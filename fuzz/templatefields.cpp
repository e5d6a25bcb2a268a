// Fuzz target of template fields: the input builds a variable tree (names,
// captions and samples from small lists, some of them odd) and field texts
// out of markup pieces ("{{", "}}", "{{#", brackets, "@", "|", "//",
// quotes, very long paths). Each field text goes through the editor's
// DoGetParam in all three modes, then the fields are shown in a document
// while the mode changes. A crash, an exception, a hang or an empty display
// text for non-empty markup is a finding.
#include <cstddef>
#include <cstdint>

#include "editorfuzz.h"
#include "htmlpars/serialize.h"
#include "httemplates/templatefunctions.h"
#include "htxml/xmlnode.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

const char16_t* const kNames[] = {u"customer", u"name", u"a", u"b", u"x-y", u"_", u"n1", u"\u00e9t\u00e9", u"upper"};
const char16_t* const kTexts[] = {u"", u"Customer", u"John", u"A.B", u"{{a}}", u"(", u"\u00a0", u"x\"y"};
const char16_t* const kPieces[] = {u"{{",  u"}}",     u"{{#",   u"{{/", u"(",     u")",     u"[",        u"]",
                                   u"@",   u"|",      u"//",    u".",   u"\"",    u"'",     u"customer", u"name",
                                   u"a",   u"b",      u"upper", u"lower", u"nosuch", u"*", u" ",       u"x-y",
                                   u"..",  u"{{#upper}}", u"{{/upper}}", u"{{customer.name}}", u"\u00e9t\u00e9"};

// Adds Count variables: each under the root or under one added before.
void BuildVariables(THtTemplateStorage& T, TInput& In, int Count) {
  std::vector<THtXMLNode*> made;
  for (int i = 0; i < Count; ++i) {
    auto node = std::make_unique<THtXMLNode>(u"<" + String(In.Pick(kNames)) + u"/>");
    node->SetAttribute(u"caption", In.Pick(kTexts));
    node->SetAttribute(u"sample", In.Pick(kTexts));
    const uint8_t under = In.Next();
    if (made.empty() || under % 3 == 0) {
      made.push_back(node.get());
      T.RegisterVariable(node.release());
    } else {
      THtXMLNode* parent = made[under % made.size()];
      made.push_back(parent->AddNode(node.release()));
    }
  }
}

// At most one very long path an input: each is 25,000 characters, one
// unbreakable word that the layout cuts into hundreds of lines; dozens of
// them from a few bytes (a paragraph of two million characters) only
// measured the layout of such a paragraph, not the fields.
String FieldText(TInput& In, bool& LongPathMade) {
  String s;
  const int pieces = In.Next() % 12;
  for (int i = 0; i < pieces; ++i) {
    const uint8_t b = In.Next();
    if (b == 0xFF && !LongPathMade) {
      LongPathMade = true;
      // A very long path.
      s += u"{{customer";
      for (int k = 0; k < 5000; ++k) s += u".name";
      s += u"}}";
    } else {
      s += kPieces[b % std::size(kPieces)];
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  static const bool functions = [] {
    HtTemplatesStartup();
    return true;
  }();
  (void)functions;
  TInput in{Data, Size};
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  BuildVariables(*ed->Templates, in, in.Next() % 8);

  std::vector<String> fields;
  bool longPath = false;
  while (in.More() && fields.size() < 8) fields.push_back(FieldText(in, longPath));
  for (const String& f : fields)
    for (THtTemplateMode m : {htmName, htmCaption, htmValue}) {
      ed->fTemplateMode = m;
      const String shown = ed->DoGetParam(nullptr, f);
      CHECK(f.empty() || !shown.empty());
    }

  String html = u"<p>";
  for (const String& f : fields) html += u"<xtemplate>" + HtmlEscape(f) + u"</xtemplate> ";
  ed->HTML()->SetText(html + u"</p>");
  for (THtTemplateMode m : {htmValue, htmCaption, htmName}) ed->SetTemplateMode(m);
  // The markup itself stays in the document.
  CHECK(ed->Doc() != nullptr);
  return 0;
}
