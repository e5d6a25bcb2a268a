#include "editor/hteditcontextitems/tableitems.h"

#include "base/format.h"
#include "editor/htmledit/editor.h"
#include "htmldraw/interaction/docselection.h"

namespace ht {

template <class T>
using TCellItemClassOf = THtEditContextItemClassOf<T, THtEditContextCellItemClass>;

HT_IMPLEMENT_CLASS(THtEditContextMergeCells, TCellItemClassOf<THtEditContextMergeCells>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextCellAlignItem, THtEditContextCellItemClass, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignTop, TCellItemClassOf<THtEditContexAlignTop>, THtEditContextCellAlignItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignMiddle, TCellItemClassOf<THtEditContexAlignMiddle>, THtEditContextCellAlignItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignBottom, TCellItemClassOf<THtEditContexAlignBottom>, THtEditContextCellAlignItem)

bool THtEditContextCellItemClass::IsApplicable(const TObject* E, bool) const {
  const auto* editor = ObjectAs<THtmlEditor>(E);
  const TDocSelection* sel = editor ? editor->Selection() : nullptr;
  return sel && sel->CellMode;
}

String THtEditContextMergeCells::Render() {
  Id = u"mergecells";
  return Format(u"<div id=\"mergecells\" class=\"ecbutton fade\" title=\"%s\">", {Translate(u"Merge Cells")}) +
         u"<span style=\"font-size: 18px; line-height: 16px; color: darkorange;\">&#9869;</span></div>";
}

void THtEditContextMergeCells::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->MergeSelectedCells();
}

String THtEditContextCellAlignItem::Render() {
  Id = AlignId();
  return u"<div id=\"" + Id + u"\" class=\"ecbutton fade\" style=\"color:#668\">" + Glyph() + u"</div>";
}

void THtEditContextCellAlignItem::UpdateState() {
  THtmlEditor* ed = Editor();
  SetActive(ed && ed->TextStyle.VAlign() == Alignment());
}

void THtEditContextCellAlignItem::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->TextStyle.SetVAlign(Alignment());
}

}  // namespace ht
