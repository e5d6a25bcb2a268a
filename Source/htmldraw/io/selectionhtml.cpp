// Element serialisation restricted to the selection: while the document's
// SerializingSelection is set an element writes only what overlaps the
// selection, and its own tags only where the selection needs them to keep
// its formatting (an inline wrapper the selection starts in, a list or
// quote spanning blocks, the rows and columns of a cell selection).
#include <initializer_list>

#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/lineelement.h"
#include "htmldraw/table/tableelements.h"
#include "htmlpars/nodewalk.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"

namespace ht {

namespace {

using boxrules::DisplayOf;

bool TagIn(const String& Tag, std::initializer_list<StringView> Tags) {
  for (StringView t : Tags)
    if (Tag == t) return true;
  return false;
}

bool IsInlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

TTableCell* CellOf(TElement* E) {
  for (TElement* e = E; e; e = e->Parent())
    if (auto* c = ObjectAs<TTableCell>(e)) return c;
  return nullptr;
}

// Whether a row of a cell selection keeps its tags.
bool RowTagsNeeded(TTableRow* R, const TDocSelection* Sel, TElement* S, TElement* N) {
  if (Sel->SingleTable) {
    TTableCell* c1 = CellOf(S);
    TTableCell* c2 = CellOf(N);
    if (c1 && c2 && c1->Table() == R->Table && R->Row >= c1->Row) return c2->Row >= R->Row;
    return false;
  }
  if (auto* c = ObjectAs<TTableCell>(S); c && c->Table() && R->HasAsParent(c->Table())) return R->Row >= c->Row;
  if (auto* c = ObjectAs<TTableCell>(N); c && c->Table() && R->HasAsParent(c->Table())) return c->Row >= R->Row;
  return false;
}

}  // namespace

void TElement::FastInnerHTML(TFastString& FS) {
  // Document is read only for a selection (see TTextElement::FastInnerHTML).
  if (FS.SelectionOnly == false || !WritesSelectionOnly(FS, Document) || !Document || !Document->Selection) {
    THtmlNode::FastInnerHTML(FS);
    return;
  }
  THtDocument* doc = Document;
  const TDocSelection* sel = doc->Selection;
  if (!sel->PartiallyInSelection(this)) return;
  TElement* s = sel->RealStartElement();
  TElement* n = sel->RealEndElement();
  const TDisplayStyle display = DisplayOf(this);

  bool ownTags = (IsInlineLevel(display) || !TagIn(FTag, {u"p", u"div", u"td", u"th", u"tr"})) && s->Parent() == this;
  if (TagIn(FTag, {u"p", u"li", u"blockquote"})) {
    if (s->Container != n->Container)
      ownTags = true;
    else
      ownTags = ownTags || sel->FullSelected(this);
  }
  if (FTag == u"table" && sel->CellMode) {
    if (sel->StartElement && sel->StartElement->HasAsParent(this))
      ownTags = true;
    else
      ownTags = ownTags || (sel->EndElement && sel->EndElement->HasAsParent(this));
  }
  if (boxrules::CollapsingBlock(display) && !sel->CellMode && sel->RealEndPos() <= 1) {
    // The selection ends before this block's content: nothing of it. The
    // walk stays inside the block: one over the rest of the document for
    // every block made nested blocks without text quadratic.
    TElement* first = NextLineElementBefore(this, Last()->NextNode());
    if (first && first->Index >= n->Index && !first->IsReplacedElement()) return;
  }
  if (auto* row = ObjectAs<TTableRow>(this); row && sel->CellMode) ownTags = ownTags || RowTagsNeeded(row, sel, s, n);
  if (FTag == u"col") ownTags = ownTags || sel->CellMode;

  if (!ownTags && (!sel->FullSelected(this) || this == doc->Body()) &&
      !TagIn(FTag, {u"span", u"b", u"i", u"u", u"s"})) {
    for (int i = 0; i < Count(); ++i) {
      THtNode* c = FNodes->GetNode(i);
      if (auto* h = dynamic_cast<THtmlNode*>(c)) {
        nodewalk::TDerivedCall level;
        h->FastInnerHTML(FS);
      }
    }
    return;
  }
  THtmlNode::FastInnerHTML(FS);
}

}  // namespace ht
