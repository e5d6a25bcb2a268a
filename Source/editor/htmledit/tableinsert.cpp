// Insertion of a new table at the caret.
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/localrefresh.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {

bool IsParagraphLike(const String& Tag) {
  return Tag == u"p" || Tag == u"pre" || Tag == u"address" || Tag == u"dt" ||
         (Tag.size() == 2 && Tag[0] == u'h' && Tag[1] >= u'1' && Tag[1] <= u'6');
}

// Parts of tables and lists, which hold only their own parts.
bool HoldsOnlyParts(const String& Tag) {
  return Tag == u"tr" || Tag == u"table" || Tag == u"tbody" || Tag == u"thead" || Tag == u"tfoot" ||
         Tag == u"colgroup" || Tag == u"ul" || Tag == u"ol" || Tag == u"dl" || Tag == u"select";
}

// The element a table goes into when the caret stands at E: the nearest
// ancestor that is neither inline nor a paragraph (a cell, a list item,
// a division, the body); nil where a table cannot stand.
TElement* TableHolder(TElement* E) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent()) {
    if (p->Tag().empty()) return nullptr;
    if (IsParagraphLike(p->Tag()) || (p->Tag() != u"body" && boxrules::DisplayOf(p) == dsInline)) continue;
    return HoldsOnlyParts(p->Tag()) ? nullptr : p;
  }
  return nullptr;
}

// Nothing after E among its siblings but blank text.
bool OnlyBlankAfter(TElement* E) {
  for (TElement* n = E->Next(); n; n = n->Next())
    if (!n->Tag().empty() || !blocktree::IsBlankText(n->Content())) return false;
  return true;
}

// The line breaks and indents between rows and cells go: no text may stand
// in a table, a row group or a row, and a caret could reach them there.
void DropStructureWhitespace(TElement* E) {
  for (int i = E->Count() - 1; i >= 0; --i) {
    TElement* c = E->GetChild(i);
    const String& tag = c->Tag();
    if (tag.empty() && blocktree::IsBlankText(c->Content()))
      E->DeleteChild(c);
    else if (tag == u"thead" || tag == u"tbody" || tag == u"tfoot" || tag == u"tr")
      DropStructureWhitespace(c);
  }
}

TElement* FirstCell(TElement* Table) {
  for (TElement* e = Table->NextElement(); e && e->HasAsParent(Table); e = e->NextElement())
    if (e->Tag() == u"td" || e->Tag() == u"th") return e;
  return nullptr;
}

}  // namespace

// The table goes after the caret's line, into the nearest element that
// may hold it: a cell's or a list item's content stays theirs, and a
// paragraph is split rather than made to hold a block.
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
  if (!CanEditElement(fCurrent)) return nullptr;
  // The caret's line is kept whole: the table goes after it.
  if (auto* t = ObjectAs<TTextElement>(fCurrent); t && !t->IsLineBreak() && Caret.CurrentChar <= t->LastChar())
    CaretLineEnd();
  TElement* at = fCurrent;
  TElement* holder = TableHolder(at);
  if (!holder || !SchemaAllows(holder, u"table")) return nullptr;
  NoteStylesPendingAtCommand(*this);
  DocChanged(holder, eopOther, true);
  if (auto* t = ObjectAs<TTextElement>(at); t && !t->IsLineBreak() && Caret.CurrentChar <= t->LastChar()) {
    TTextElement *before = nullptr, *after = nullptr;
    SplitTextElement(t, Caret.CurrentChar, before, after);
    if (before) at = before;
  }
  // What follows the caret's line inside the paragraphs and inline
  // elements around it goes into copies of them after the table.
  TElement* restCopy = nullptr;  // the one of them in the holder
  while (at->Parent() != holder) {
    TElement* parent = at->Parent();
    restCopy = nullptr;
    if (TElement* rest = at->Next(); rest && !OnlyBlankAfter(at)) {
      TElement* copy = FDoc->CreateElement(parent->Tag());
      copy->CopyAttributesFrom(parent);
      parent->Parent()->InsertAfter(parent, copy);
      while ((rest = at->Next())) copy->Add(rest);
      restCopy = copy;
    }
    at = parent;
  }
  TElement* wrapper = holder->InsertAfter(at, FDoc->CreateElement(u"div"));
  wrapper->SetInnerHTML(html);
  TElement* table = nullptr;
  for (TElement* c = wrapper->Count() > 0 ? wrapper->GetChild(0) : nullptr; c && !table; c = c->Next())
    if (c->Tag() == u"table") table = c;
  if (table) DropStructureWhitespace(table);
  static_cast<THtmlNode*>(wrapper)->MoveChildrentoParent(true);
  holder->DeleteChild(wrapper);
  if (table && fTrackChanges) SetAddedMark(table);
  SetModified(true);
  // The holder's children from the caret's block to the rest copied off it
  // are laid out between the lines of the others; the caret's block kept
  // its content where nothing was copied off it, and with it the margins
  // its last layout gave it (at the flow's start, those the parent's took).
  if (table && at != table && !at->Tag().empty() && at->Next() == table &&
      boxrules::DisplayOf(at) == dsBlock) {
    std::vector<TElement*> changed{at, table};
    if (restCopy) changed.push_back(restCopy);
    RefreshWithin(*this, holder, true, changed, !restCopy, !restCopy);
  } else if (holder != FDoc->Body()) {
    // A table after inline content of a cell, a list item or a division:
    // what changed is all inside the holder, laid out in place.
    RefreshWithin(*this, holder, true);
  } else {
    Refresh(true);
  }
  if (TElement* cell = table ? FirstCell(table) : nullptr) CarettoStartof(cell);
  return table;
}

}  // namespace ht
