// Fuzz target of the whole paste path, judged on the saved document: the
// input is pasted as a browser's "HTML Format" into the middle of a word
// (first byte: the cleaning options), the document is saved and read
// again. The saved body may hold only what the paste allow-list names (no
// element, attribute or URL outside it, no style beyond plain
// declarations), and every text of the input outside the elements whose
// content a paste drops is still there, in order.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "editorfuzz.h"
#include "base/stream.h"
#include "editor/htmledit/htmlanalyzer.h"
#include "framework/inputstate.h"
#include "htmlpars/attributes.h"
#include "framework/clipboard.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Lower(StringView S) {
  String r(S);
  for (Char& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  return r;
}

bool Blank(Char C) { return C <= u' ' || C == u'\u00A0'; }

// Elements whose content no browser shows as document text.
bool HiddenContent(const String& Tag) {
  static const char16_t* const kHidden[] = {
      u"head",     u"title",    u"script",  u"style",   u"template",   u"select",     u"datalist",
      u"option",   u"optgroup", u"textarea", u"iframe", u"frame",      u"frameset",   u"noframes",
      u"noembed",  u"noscript", u"xml",     u"handler", u"listener",   u"annotation", u"annotation-xml",
      u"foreignobject"};
  const String t = Lower(Tag);
  for (const char16_t* h : kHidden)
    if (t == h) return true;
  return false;
}

bool IsText(const THtNode* N) { return N->Tag().empty() && N->TagType != htCData; }

// The visible characters (no blanks) of the texts below Root, in order,
// skipping hidden content.
String VisibleChars(THtNode* Root) {
  String r;
  // (node, inside a drawing): a drawing shows text only in its text
  // elements.
  std::vector<std::pair<THtNode*, bool>> todo;
  for (int i = Root->Count() - 1; i >= 0; --i) todo.emplace_back(Root->GetNode(i), false);
  while (!todo.empty()) {
    auto [n, drawing] = todo.back();
    todo.pop_back();
    if (IsText(n)) {
      const String parent = n->Parent() ? Lower(n->Parent()->Tag()) : String();
      if (drawing && parent != u"text" && parent != u"tspan") continue;
      for (Char c : n->Content())
        if (!Blank(c)) r += c;
      continue;
    }
    if (n->TagType == htComment || n->TagType == htDirective || n->TagType == htCData || n->TagType == htScript ||
        n->TagType == htStyle || HiddenContent(n->Tag()))
      continue;
    // A word processor's typed list label: the list shows its own.
    if (Lower(n->GetAttribute(u"style")).find(u"mso-list:ignore") != String::npos) continue;
    const bool inDrawing = drawing || Lower(n->Tag()) == u"svg";
    for (int i = n->Count() - 1; i >= 0; --i) todo.emplace_back(n->GetNode(i), inDrawing);
  }
  return r;
}

bool Subsequence(const String& Small, const String& Big) {
  size_t j = 0;
  for (Char c : Small) {
    while (j < Big.size() && Big[j] != c) ++j;
    if (j == Big.size()) return false;
    ++j;
  }
  return true;
}

// Every character of Small, as often as it occurs there, is in Big.
bool Contains(const String& Big, const String& Small) {
  std::map<Char, long> count;
  for (Char c : Big) ++count[c];
  for (Char c : Small)
    if (--count[c] < 0) return false;
  return true;
}

String Squeezed(const String& V) {
  String r;
  for (Char c : V)
    if (c > u' ') r += c;
  return Lower(r);
}

void CheckAllowed(THtNode* Body) {
  for (THtNode* n = Body->Count() ? Body->GetNode(0) : nullptr; n; n = n->NextNode()) {
    if (!n->HasAsParent(Body)) break;
    if (IsText(n)) continue;
    const String tag = Lower(n->Tag());
    // The parser's own table sections are no pasted content.
    CHECK(PasteKeepsElement(tag) || tag == u"tbody");
    THtAttributes* a = n->Attributes();
    for (int i = 0; a && i < a->Count; ++i) {
      const String name = Lower(a->GetName(i)), value = a->GetValue(i), v = Squeezed(value);
      CHECK(PasteKeepsAttribute(tag, name));
      if (name == u"href" || name == u"src" || name == u"cite") {
        CHECK(!PasteSafeURL(value, tag == u"img" && name == u"src", u"").empty());
        for (const char16_t* s : {u"javascript:", u"vbscript:", u"file:", u"data:text", u"data:image/svg"})
          CHECK(v.find(s) != 0);
        CHECK(v.find(u"/") != 0 && v.find(u"\\") != 0);
      }
      if (name == u"style") {
        CHECK(!PasteSafeStyle(value).empty());
        for (const char16_t* s : {u"expression", u"url(", u"behavior", u"binding", u"@import"})
          CHECK(v.find(s) == String::npos);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  if (Size < 1 || Size > 8192) return 0;
  InputState().Reset();
  const uint8_t mode = Data[0];
  const String input = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
  // The markers themselves would cut the fragment elsewhere.
  if (input.find(u"Fragment-->") != String::npos || input.find(u'\0') != String::npos) return 0;

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  THtEditorOptions o = ed->Options();
  o.Exclude(eoEmbedPastedImages);
  if (mode & 1) o.Include(eoEmbedPastedStyles); else o.Exclude(eoEmbedPastedStyles);
  if (mode & 2) o.Include(eoClearPastedFormatting); else o.Exclude(eoClearPastedFormatting);
  if (mode & 4) o.Include(eoDisableBlockJoinOnPaste); else o.Exclude(eoDisableBlockJoinOnPaste);
  ed->SetOptions(o);
  ed->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes(); };
  ed->HTML()->SetText(u"<html><body><p>abcd</p></body></html>");
  TElement* first = nullptr;
  for (TElement* e = ed->Doc()->NextElement(); e && !first; e = e->NextElement())
    if (e->IsLineElement()) first = e;
  if (!first) return 0;
  ed->CarettoElement(first, 3, true, false);

  const String payload = u"Version:0.9\r\nSourceURL:" + String(mode & 8 ? u"file:///home/u/page.html" : u"http://site/d/p.html") +
                         u"\r\n<html><body><!--StartFragment-->" + input + u"<!--EndFragment--></body></html>";
  const std::string bytes = StringToUTF8(payload);
  SetClipboard(nullptr);
  HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(bytes.begin(), bytes.end())}});
  try {
    ed->PastefromClipboard();
  } catch (const EHtmlEditorException&) {
  }

  TMemoryStream saved;
  ed->Doc()->SavetoStream(saved, heUTF8);
  std::string text(static_cast<size_t>(saved.Size()), '\0');
  saved.SetPosition(0);
  saved.Read(text.data(), saved.Size());
  TOwned<THtmlNode> doc = MakeOwned<THtmlNode>();
  doc->Parse(UTF8ToString(std::string_view(text).substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0)));
  THtNode* body = nullptr;
  for (THtNode* n = doc.get(); n && !body; n = n->NextNode())
    if (Lower(n->Tag()) == u"body") body = n;
  CHECK(body != nullptr);
  CheckAllowed(body);

  TOwned<THtmlNode> pasted = MakeOwned<THtmlNode>();
  pasted->Parse(input);
  const String want = VisibleChars(pasted.get()), got = VisibleChars(body);
  CHECK(got.size() >= 4 && got.substr(0, 2) == u"ab" && got.substr(got.size() - 2) == u"cd");
  // Text that stands where a table holds only rows and cells moves in front
  // of the table as the HTML parser repairs it: with table parts in the
  // input only the characters are compared, not their order.
  const String middle = got.substr(2, got.size() - 4);
  const String lower = Lower(input);
  const bool tableParts = lower.find(u"<t") != String::npos || lower.find(u"<col") != String::npos ||
                          lower.find(u"<caption") != String::npos;
  const bool kept = tableParts ? Contains(middle, want) : Subsequence(want, middle);
  if (!kept)
    std::fprintf(stderr, "input text: %s\nsaved text: %s\nsaved file: %s\n", StringToUTF8(want).c_str(),
                 StringToUTF8(got).c_str(), text.c_str());
  CHECK(kept);
  InputState().Reset();
  return 0;
}
