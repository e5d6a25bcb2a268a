// Fuzz target of paste: the input's first byte picks the format (an "HTML
// Format" payload, RTF or plain text) and the editor options, the second
// the small document and the caret; the rest is the clipboard content. It
// goes through CleanClipboardHTML (or the RTF converter, or
// PlainTextToHTML), the fragment analyser and AddHTMLAtCursor. Images are
// answered from memory, never fetched. The body must serialise and parse
// again after the paste.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editorfuzz.h"
#include "editor/htmledit/htmlanalyzer.h"
#include "editor/htmledit/htmledit.h"
#include "framework/framework.h"
#include "framework/inputstate.h"
#include "htrtf/rtfparser.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

const char16_t* const kPages[] = {
    u"<html><body><p>abcd efgh</p><p><b>bold</b> text</p></body></html>",
    u"<html><body><ul><li>one</li><li>two</li></ul><pre>pre\r\ntext</pre></body></html>",
    (u"<html><head><style>p{color:red}</style></head><body><table><tr><td>a</td><td></td></tr></table>"
     u"<h1>head</h1></body></html>"),
    u"<html><body><div></div></body></html>",
};

const THtEditorOption kOptions[] = {eoEmbedPastedImages,  eoEmbedPastedStyles,    eoClearPastedFormatting,
                                    eoPasteTextAsPara,    eoPasteTextBlockAsPara, eoDisableBlockJoinOnPaste};

void PlaceCaret(THtmlEditor* Ed, uint8_t Pick) {
  std::vector<TElement*> all;
  for (TElement* e = Ed->Doc()->NextElement(); e; e = e->NextElement())
    if (e->IsLineElement()) all.push_back(e);
  if (all.empty()) return;
  TElement* e = all[Pick % all.size()];
  if (e->Container && e->FStyle) Ed->CarettoElement(e, (Pick >> 4) + 1, true, false);
}

void Analyse(const String& Html) {
  THtmlAnalyzer a(Html);
  (void)a.PlainText();
  (void)a.HasBlocks();
  (void)a.HasInline();
  (void)a.HasTableCells();
  (void)a.SingleBlock();
  (void)a.LeadingText();
  (void)a.TrailingText();
  (void)a.FindNode(u"td");
  a.CheckListItems();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  if (Size < 2) return 0;
  InputState().Reset();
  const uint8_t mode = Data[0], where = Data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(Data + 2), Size - 2);
  const String content = UTF8ToString(bytes);

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  THtEditorOptions o = ed->Options();
  for (size_t i = 0; i < std::size(kOptions); ++i)
    if (mode & (4u << i)) o.Include(kOptions[i]);
  ed->SetOptions(o);
  const THtBytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  ed->OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    return Url.size() % 2 ? png : THtBytes(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
  };
  ed->HTML()->SetText(kPages[where % std::size(kPages)]);
  PlaceCaret(ed, where);

  String html;
  switch (mode % 3) {
    case 0:
      html = content;
      ed->CleanClipboardHTML(html);
      break;
    case 1:
      try {
        html = RTFtoHTML(content);
      } catch (const Exception&) {
        html.clear();
      }
      ed->CleanClipboardHTML(html);
      break;
    default:
      html = content;
      THtmlEditor::PlainTextToHTML(html, o);
  }
  Analyse(html);
  try {
    ed->AddHTMLAtCursor(html);
  } catch (const EHtmlEditorException&) {
  }
  CHECK(ed->Doc() && ed->Doc()->Body());
  const String body = ed->Doc()->Body()->InnerHTML();
  TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
  again->Parse(body);
  if (TElement* c = ed->Current()) CHECK(InTree(ed->Doc(), c));
  InputState().Reset();
  return 0;
}
