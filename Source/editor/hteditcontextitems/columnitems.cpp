#include "editor/hteditcontextitems/columnitems.h"

#include "base/format.h"
#include "editor/htmledit/editor.h"
#include "framework/forms.h"

namespace ht {

template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

HT_IMPLEMENT_CLASS(THtEditContextFootnote, THtEditContextHTMLItemClassOf<THtEditContextFootnote>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexFormatPainter, THtEditContextHTMLItemClassOf<THtEditContexFormatPainter>,
                   THtEditContextHTMLItem)

String THtEditContextFootnote::Render() {
  Id = u"footnote";
  return Format(u"<div id=\"footnote\" class=\"ecbutton fade\" style=\"min-width: 20px;\" title=\"%s\">",
                {Translate(u"Insert footnote")}) +
         u"AB<sup style=\"color:red\">1</sup></div>";
}

void THtEditContextFootnote::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  if (!ed) return;
  std::vector<String> values{String()};
  if (!InputQuery(Translate(u"Insert footnote"), {Translate(u"Footnote text:")}, values)) return;
  ed->InsertFootnote(values.empty() ? String() : values[0]);
}

String THtEditContexFormatPainter::Render() {
  Id = u"formatpainter";
  return Format(u"<div id=\"formatpainter\" class=\"ecbutton fade\" style=\"min-width: 18px;\" title=\"%s\">",
                {Translate(u"Format painter")}) +
         u"<svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\">"
         u"<path fill=\"#754c29\" d=\"M33 40h6v20a3 3 0 0 1-6 0z\"/>"
         u"<path fill=\"#dfd070\" d=\"M18 14h36a2 2 0 0 1 2 2v18a2 2 0 0 1-2 2H18a2 2 0 0 1-2-2V16a2 2 0 0 1 2-2z\"/>"
         u"<g transform=\"matrix(.707 -.707 .707 .707 0 0)\">"
         u"<rect fill=\"#f1f3a4\" x=\"6\" y=\"34\" width=\"14\" height=\"3\"/>"
         u"<rect fill=\"#e1e3a4\" x=\"6\" y=\"39\" width=\"14\" height=\"3\"/>"
         u"<rect fill=\"#fcfeb0\" x=\"6\" y=\"44\" width=\"14\" height=\"3\"/></g>"
         u"<circle fill=\"#f1f2f2\" cx=\"36\" cy=\"56\" r=\"1.5\"/>"
         u"</svg></div>";
}

void THtEditContexFormatPainter::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->GetFormatFromSelection();
}

}  // namespace ht
