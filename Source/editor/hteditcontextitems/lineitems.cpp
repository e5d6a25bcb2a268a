/*
 * Builds the line spacing button with its drop-down rows, and a button that strips formatting from
 * the selection. The spacing button's Render names the list class as its submenu, which the live
 * item base opens after taking a snapshot. OnSubmenuElementEnter writes a row's spacing into the
 * document and refreshes the button; the base class then restores or commits that change, guided
 * by the shared FDocumentChanged flag. The clear button has no preview and hands its click
 * straight to the editor.
 */
#include "editor/hteditcontextitems/lineitems.h"

#include "base/datetime.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/serialize.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtEditContextLineHeight, THtEditContextLiveItemClassOf<THtEditContextLineHeight>,
                   THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextLineHeightList, THtEditContextLiveItemClassOf<THtEditContextLineHeightList>,
                   THtEditContextHTMLItem)
namespace {

using TClearFormatClass = THtEditContextItemClassOf<THtEditContextClearFormat, THtEditContextClearFormatClass>;

constexpr char16_t kLineHeightIcon[] =
    u"<svg width=\"10\" height=\"12\"><path stroke=\"windowtext\" fill=\"none\" d=\"M0 5 l3 -3 l3 3 M3 2 v12 l-3 -3 "
    u"M3 14 l3 -3\"></svg>";
// The spacing a button is built with; the caret's block's replaces it.
constexpr char16_t kBuiltSpacing[] = u"1.0";
// Each string serves both as a row's lineheight attribute and as its visible text, so ParseFloat
// has to read the decimal comma.
constexpr const char16_t* kSpacings[] = {u"1,0", u"1,15", u"1,5", u"2,0", u"2,5", u"3,0"};
// A spacing of 1 is a line-height of 1.2 (the normal one).
constexpr double kNormalLineHeight = 1.2;

// The spacing the button shows for the caret's block.
String ShownSpacing(THtmlEditor* Ed) {
  TElement* c = Ed ? Ed->Current() : nullptr;
  auto* block = c ? static_cast<TElement*>(c->NearestBlockParent()) : nullptr;
  const Char sep = FormatSettings().DecimalSeparator;
  // Without a caret block or its style there is nothing to measure, and the normal spacing is
  // shown. The mask keeps one decimal and allows a second: 1 gives 1.0 and 1.15 stays 1.15, with
  // the locale's separator.
  if (!block || !block->FStyle) return FormatFloat(u"0.0#", 1.0, sep, u' ');
  const TMeasure m = block->FStyle->LineHeight();
  double v = 1.0;
  // A bare number is divided by the factor the rows multiply with, so a line-height of 1.8 shows
  // as 1.5. Units other than the two tested here leave v at 1.0.
  if (m.FMUnit == muNone)
    v = m.FValue / kNormalLineHeight;
  else if (m.FMUnit == muPercent)
    v = m.FValue / 100.0;
  return FormatFloat(u"0.0#", v, sep, u' ');
}

}  // namespace

// The alias keeps the comma between the two template arguments out of this macro call, where the
// preprocessor would split them into separate macro arguments.
HT_IMPLEMENT_CLASS(THtEditContextClearFormat, TClearFormatClass, THtEditContextHTMLItem)

String THtEditContextLineHeight::Render() {
  Id = u"lineheight";
  FSubmenuClass = THtEditContextLineHeightList::StaticClass();
  return u"<div id=\"lineheight\" class=\"ecbutton down fade\" title=\"" + HtmlAttrEscape(Translate(u"Line spacing")) +
         u"\" style=\"min-width: 36px; padding-left: 3px;\">" + kLineHeightIcon + kBuiltSpacing + u"</div>";
}

void THtEditContextLineHeight::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  THtmlEditor* ed = Editor();
  if (!ed) return;
  // Without a caret element the button shows what it was built with. Its
  // icon and then the spacing's text: a button that shows that spacing
  // already is left alone (the icon reads back otherwise than written).
  TElement* self = SelfElement();
  const String spacing = ed->Current() ? ShownSpacing(ed) : String(kBuiltSpacing);
  auto* text = self->Count() == 2 ? ObjectAs<TTextElement>(self->GetChild(1)) : nullptr;
  if (!text || text->Content() != spacing) self->SetInnerHTML(kLineHeightIcon + spacing);
  if (THtDocument* d = Document()) d->Repaint();
}

void THtEditContextLineHeight::OnSubmenuElementEnter(TElement* Sender) {
  const String row = Sender ? Sender->GetAttribute(u"lineheight") : String();
  // PreviewAllowed is false without an editor, which is why Editor() can be used unchecked below.
  if (row.empty() || !PreviewAllowed()) return;
  const double v = ParseFloat(row) * kNormalLineHeight;
  // Nonsense reads as 0, which is no spacing.
  if (!(v > 0)) return;
  // EndPreview restores the snapshot only when this flag is set, and OnSubmenuClick commits only
  // then.
  FDocumentChanged = true;
  // Row 1,15 gives 1.15 * 1.2 = 1.38 and row 2,5 gives 3. CSS needs a dot whatever the locale, so
  // the separator is fixed here.
  Editor()->SetLineHeight(FastReplace(FormatFloat(u"0.##", v, u'.', u' '), u",", u"."));
  UpdateState();
}

String THtEditContextLineHeightList::Render() {
  Id = String();
  String s = u"<style>div{max-width: 100px;font-family: 'Segoe UI'; font-size: 10pt;}</style>";
  for (const char16_t* v : kSpacings) {
    // The non-empty id makes IsCommitClick accept a click on the row, so that the click keeps the
    // previewed spacing.
    s += u"<div class=\"ecitem fade\" id=\"lineheightitem\" style=\"padding: 5px 0px 5px 10px; \" lineheight=\"";
    s += v;
    s += u"\">";
    s += v;
    s += u"</div>";
  }
  return s;
}

bool THtEditContextClearFormatClass::IsApplicable(const TObject* E, bool AllowCollapse) const {
  if (!THtEditContextHTMLItemClass::IsApplicable(E, AllowCollapse)) return false;
  const auto* ed = ObjectAs<THtmlEditor>(E);
  const TDocSelection* sel = ed ? ed->Selection() : nullptr;
  // An E that is not an editor has no selection here and is refused, just like a bare caret.
  return sel && !sel->Empty();
}

String THtEditContextClearFormat::Render() {
  Id = u"clearformat";
  return u"<div id=\"clearformat\" style=\"width:16px\" class=\"ecbutton fade\" title=\"" +
         HtmlAttrEscape(Translate(u"Clear formatting")) +
         u"\"><svg shape-rendering=\"crispEdges\" x=\"0px\" y=\"0px\" width=\"16\" height=\"16\" viewBox=\"0 0 504.123 "
         u"504.123\"> <path style=\"fill:#E2574C;\" d=\"M178.018,497.034L7.089,326.105c-9.452-9.452-9.452-24.812,0-34.265L291.84,"
         u"7.089c9.452-9.452,24.812-9.452,34.265,0l170.929,170.929c9.452,9.452,9.452,24.812,0,34.265L212.283,497.034C202.831,"
         u"506.486,187.471,506.486,178.018,497.034z\"/><path style=\"fill:#B5463D;\" d=\"M212.283,497.034l46.08-46.08C257.182,"
         u"448.197,56.32,246.942,53.169,245.76l-46.08,46.08c-9.452,9.452-9.452,24.812,0,34.265l170.929,170.929C187.471,506.486,"
         u"202.831,506.486,212.283,497.034z\"/><path style=\"fill:#208DB2;\" d=\"M326.105,7.089c-9.452-9.452-24.812-9.452-34.265,"
         u"0L166.597,132.332l205.194,205.194l125.243-125.243c9.452-9.452,9.452-24.812,0-34.265L326.105,7.089z\"/><path "
         u"style=\"fill:#DCBBB8;\" d=\"M232.145,477.042l-11.138,11.138L16.037,283.211l11.138-11.138L232.145,477.042z\"/></svg>"
         u"</div>";
}

void THtEditContextClearFormat::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->ClearSelectionFormatting();
}

}  // namespace ht
