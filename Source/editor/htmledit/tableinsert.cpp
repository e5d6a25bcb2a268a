// Insertion of a new table at the caret.
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

TElement* THtmlEditor::AddTable(int Cols, int Rows, const String& Attributes, const String& CellContent,
                                int HeaderRows) {
  if (!FDoc || !CanEdit() || Cols <= 0 || Rows < 0) return nullptr;
  if (DropStaleCaret()) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return nullptr;
  String html = u"<table " + Attributes + u">\r\n";
  if (HeaderRows > 0) {
    html += u"  <thead>\r\n";
    for (int r = 0; r < HeaderRows; ++r) {
      html += u"    <tr>\r\n";
      for (int c = 0; c < Cols; ++c) html += u"      <th>" + CellContent + u"</th>\r\n";
      html += u"    </tr>\r\n";
    }
    html += u"</thead>";
  }
  for (int r = 0; r < Rows; ++r) {
    html += u"  <tr>\r\n";
    for (int c = 0; c < Cols; ++c) html += u"    <td>" + CellContent + u"</td>\r\n";
    html += u"  </tr>\r\n";
  }
  html += u"</table>";
  bool broke = false;
  if (auto* t = ObjectAs<TTextElement>(fCurrent); t && !t->IsLineBreak() && Caret.CurrentChar <= t->LastChar()) {
    CaretLineEnd();
    AddLineBreak(nullptr, true, false);
    broke = true;
  }
  if (TElement* c = fCurrent ? static_cast<TElement*>(fCurrent->Container) : nullptr;
      c && c->Tag().size() == 2 && c->Tag()[0] == u'h' && c->Tag()[1] >= u'1' && c->Tag()[1] <= u'5') {
    THtLineBlock* last = c->LastRun();
    if (THtLineBlock* n = last ? last->NextVisible() : nullptr; n && n->E) CarettoElement(n->E, n->Start, true, false);
  }
  if (!fCurrent || !SchemaAllows(fCurrent->Parent(), u"table")) return nullptr;
  TElement* table = AddHTMLAtCursor(html);
  if (broke && table) {
    auto* container = static_cast<TElement*>(table->Container);
    if (container && container != FDoc->Body() && InDocument(container, FDoc->Body()) && container->Parent()) {
      static_cast<THtmlNode*>(container)->MoveChildrentoParent(true);
      UnlinkElement(container);
      container->Parent()->DeleteChild(container);
      Refresh(true);
    }
  }
  return table;
}

}  // namespace ht
