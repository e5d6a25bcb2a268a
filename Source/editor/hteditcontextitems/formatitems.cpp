/*
 * Gives the toolbar its character, colour and alignment buttons. Render fixes an item's Id and
 * markup, UpdateState reads the caret's values from the editor's TextStyle, and a click goes back
 * through the setters of that same TextStyle, so the buttons keep no copy of the style. The
 * toggles and alignment buttons reach it through small shared helpers that do nothing when the
 * item has no editor. The background colour inherits the whole hover, click and dialog flow of the
 * text colour and replaces just the markup, the setter and the starting colour.
 */
#include "editor/hteditcontextitems/formatitems.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmlcss/elementstyle.h"
#include "htmlpars/serialize.h"
#include "htutils/colors.h"

namespace ht {

namespace {

// The alignment buttons' class function: the collapse test, and for left
// and right the replaced-element test; no image test.
template <class T, bool NotOnReplaced>
class TAlignItemClassOf : public THtEditContextLiveItemClassOf<T> {
 public:
  using THtEditContextLiveItemClassOf<T>::THtEditContextLiveItemClassOf;
  // The replaced-element test comes first and ignores AllowCollapse, so a left or right button is
  // refused on an image however wide the editor is. AllowCollapse false skips the width test
  // alone.
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override {
    // Only the editor's toolbars hold them; another owner object has no
    // width to collapse by.
    auto* ed = const_cast<THtmlEditor*>(ObjectAs<THtmlEditor>(E));
    if (!ed) return true;
    if (NotOnReplaced && ed->Current() && ed->Current()->IsReplacedElement()) return false;
    // The comparison is strict. At 96 dots per inch a width of 1000 collapses and 1001 does not;
    // at 144 the limit becomes 144 * 1000 / 96 = 1500.
    return !AllowCollapse || ed->ClientWidth() > CollapseWidth(ed);
  }
};

// The pointer leads into the editor itself, so callers must not free it or keep it beyond the
// call. Null means the item has no editor, and each caller tests for that.
THtEditorTextStyle* StyleOf(THtEditContextHTMLItem* Item) {
  THtmlEditor* ed = Item->Editor();
  return ed ? &ed->TextStyle : nullptr;
}

// The refresh of a button that shows one flag of the caret's style.
void ShowFlag(THtEditContextHTMLItem* Item, bool THtEditorTextStyle::*Flag) {
  // Without an editor SetActive is not called, so the button keeps the state it had.
  if (THtEditorTextStyle* ts = StyleOf(Item)) Item->SetActive(ts->*Flag);
}

// The flag is only read here; the change goes through the setter. With fBold true the call is
// SetBold(false), with fBold false it is SetBold(true).
void ToggleFlag(THtEditContextHTMLItem* Item, bool THtEditorTextStyle::*Flag,
                void (THtEditorTextStyle::*Setter)(bool)) {
  if (THtEditorTextStyle* ts = StyleOf(Item)) (ts->*Setter)(!(ts->*Flag));
}

// Stroke carries its own equals sign and quotes, so a caller decides how the attribute is written.
// Nothing is escaped, so the arguments must be literals that are valid inside markup.
String AlignButton(const char16_t* Id, const char16_t* Stroke, const char16_t* Path) {
  return String(u"<div id=\"") + Id + u"\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" "
                                      u"height=\"14\"><path stroke" + Stroke + u" d=\"" + Path + u"\"/></svg></div>";
}

void Align(THtEditContextHTMLItem* Item, THAlign Value) {
  if (THtEditorTextStyle* ts = StyleOf(Item)) ts->SetAlignment(Value);
}

void ShowAlign(THtEditContextHTMLItem* Item, THAlign Value) {
  // The qualified name makes this a non-virtual call. The alignment items call ShowAlign from
  // their own UpdateState, so a plain Item->UpdateState() would come straight back here and
  // recurse without end.
  Item->THtEditContextHTMLItem::UpdateState();
  if (THtEditorTextStyle* ts = StyleOf(Item)) Item->SetActive(ts->fParaAlign == Value);
}

// A null element counts as no swatch, so callers can pass Sender on unchecked.
bool IsSwatch(TElement* E) { return E && E->GetAttribute(u"id") == u"c"; }

using TAlignLeftClass = TAlignItemClassOf<THtEditContexAlignLeft, true>;
using TAlignCenterClass = TAlignItemClassOf<THtEditContexAlignCenter, false>;
using TAlignRightClass = TAlignItemClassOf<THtEditContexAlignRight, true>;
using TAlignFullClass = TAlignItemClassOf<THtEditContexAlignFull, false>;

}  // namespace

// The last argument names the parent class of the item. The alignment items pass an alias as the
// second argument because a template with two parameters holds a comma, which the preprocessor
// would take as a separator between macro arguments.
HT_IMPLEMENT_CLASS(THtEditContexBold, THtEditContextLiveItemClassOf<THtEditContexBold>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextItalic, THtEditContextLiveItemClassOf<THtEditContextItalic>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextUnderline, THtEditContextLiveItemClassOf<THtEditContextUnderline>,
                   THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexStrike, THtEditContextLiveItemClassOf<THtEditContexStrike>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextColor, THtEditContextLiveItemClassOf<THtEditContextColor>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextTextColor, THtEditContextLiveItemClassOf<THtEditContextTextColor>,
                   THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextBGColor, THtEditContextLiveItemClassOf<THtEditContextBGColor>,
                   THtEditContextTextColor)
HT_IMPLEMENT_CLASS(THtEditContexAlignLeft, TAlignLeftClass, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignCenter, TAlignCenterClass, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignRight, TAlignRightClass, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexAlignFull, TAlignFullClass, THtEditContextHTMLItem)

double CollapseWidth(const THtmlEditor* E) { return E ? E->CurrentDPI * 1000.0 / 96.0 : 1000.0; }

// --- character toggles ---

String THtEditContexBold::Render() {
  Id = u"bold";
  return u"<div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>";
}
// The base refresh runs first so that the flag shown by ShowFlag is the last state set. The other
// three toggles follow the same order.
void THtEditContexBold::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  ShowFlag(this, &THtEditorTextStyle::fBold);
}
void THtEditContexBold::OnClick(TElement*, TMouseButton, TShiftState) {
  ToggleFlag(this, &THtEditorTextStyle::fBold, &THtEditorTextStyle::SetBold);
}

String THtEditContextItalic::Render() {
  Id = u"italic";
  return u"<div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div>";
}
void THtEditContextItalic::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  ShowFlag(this, &THtEditorTextStyle::fItalic);
}
void THtEditContextItalic::OnClick(TElement*, TMouseButton, TShiftState) {
  ToggleFlag(this, &THtEditorTextStyle::fItalic, &THtEditorTextStyle::SetItalic);
}

String THtEditContextUnderline::Render() {
  Id = u"underline";
  return u"<div id=\"underline\" class=\"ecbutton fade\"><u>U</u></div>";
}
void THtEditContextUnderline::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  ShowFlag(this, &THtEditorTextStyle::fUnderline);
}
void THtEditContextUnderline::OnClick(TElement*, TMouseButton, TShiftState) {
  ToggleFlag(this, &THtEditorTextStyle::fUnderline, &THtEditorTextStyle::SetUnderline);
}

String THtEditContexStrike::Render() {
  Id = u"strike";
  return u"<div id=\"strike\" class=\"ecbutton fade\"><s>S</s></div>";
}
void THtEditContexStrike::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  ShowFlag(this, &THtEditorTextStyle::fStrikeout);
}
void THtEditContexStrike::OnClick(TElement*, TMouseButton, TShiftState) {
  ToggleFlag(this, &THtEditorTextStyle::fStrikeout, &THtEditorTextStyle::SetStrikeOut);
}

// --- colours ---

String THtEditContextColor::Render() {
  Id = String();
  return ColorPaletteHTML();
}

String THtEditContextTextColor::Render() {
  Id = u"textcolor";
  // The palette class and its width are set while rendering, so the submenu is not configured by
  // this class until Render has run.
  FSubmenuClass = THtEditContextColor::StaticClass();
  FDefaultSubmenuWidth = 300;
  // The inner id is the one UpdateState looks up. Red is only the starting colour of the bar,
  // until the first refresh that finds an editor.
  return u"<div id=\"textcolor\" class=\"ecbutton down fade\" style=\"position: relative\"><div id=\"textcolor-color\" "
         u"style=\"position:absolute; bottom: 2px; width: 50%;  height: 3px; background:red\"></div>A</div>";
}

void THtEditContextTextColor::ApplyColor(uint32_t Color) {
  if (THtmlEditor* ed = Editor()) ed->TextStyle.SetColor(Color);
}

// The starting colour for the dialog; 0 when there is no editor.
uint32_t THtEditContextTextColor::CurrentColor() {
  THtmlEditor* ed = Editor();
  return ed ? ed->TextStyle.fColor : 0;
}

void THtEditContextTextColor::OnSubmenuElementEnter(TElement* Sender) {
  // Entering the gaps or the "other" entry of the palette previews nothing, because only an
  // element with the swatch id passes.
  if (!IsSwatch(Sender) || !PreviewAllowed()) return;
  // Set before the colour is applied, so the mark already stands while the change runs.
  FDocumentChanged = true;
  ApplyColor(Sender->BackgroundColor());
}

void THtEditContextTextColor::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  if (!Sender) return;
  const String id = Sender->GetAttribute(u"id");
  if (id == u"c") {
    // The colour is read before the submenu is hidden, because Sender is an element of that
    // submenu and is not touched again afterwards.
    const uint32_t color = Sender->BackgroundColor();
    HideSubmenu();
    ApplyColor(color);
  } else if (id == u"other") {
    HideSubmenu();
    THtmlEditor* ed = Editor();
    if (!ed) return;
    // The variable goes in as the caret's colour and comes back as the choice. When the dialog
    // returns false nothing is applied.
    uint32_t color = CurrentColor();
    if (ShowColorDialog(color)) ApplyColor(color);
  }
}

void THtEditContextTextColor::UpdateState() {
  THtDocument* d = Document();
  THtmlEditor* ed = Editor();
  if (!d || !ed) return;
  if (TElement* e = FirstElementById(d, u"textcolor-color")) {
    // A swatch styled since it last changed and showing the colour keeps
    // its rule: a new one would restyle it and change the page's state.
    const uint32_t want = 0xFF000000u | (ed->TextStyle.fColor & 0xFFFFFFu);
    // The top byte is forced to FF because the swatch is painted opaque: an fColor of 0x00336699
    // is compared as 0xFF336699. Without the mask an unchanged colour could look different and get
    // a new rule at each refresh.
    if (!e->StyleCalculated() || !e->FStyle || e->FStyle->BackgroundColor() != want)
      e->AddCSS(u"background: #" + ColorToHex6(ed->TextStyle.fColor), false);
  }
  d->Repaint();
}

String THtEditContextBGColor::Render() {
  Id = u"bgcolor";
  FSubmenuClass = THtEditContextColor::StaticClass();
  FDefaultSubmenuWidth = 300;
  // The translated title is escaped, since a quote in a translation would end the attribute. The
  // disc's id differs from the one the inherited UpdateState searches for, so that refresh leaves
  // the disc alone.
  return u"<div id=\"bgcolor\" class=\"ecbutton down fade\" title=\"" + HtmlAttrEscape(Translate(u"Background")) +
         u"\" style=\"position: relative;width:16px\"><div id=\"bgcolor-color\" style=\"position:absolute; top: 25%; "
         u"width: 17px; height: 17px; left: 2px; border-radius: 50%; text-align: center; padding-left:1px;background: "
         u"infobk\">A</div>&nbsp;</div>";
}

uint32_t THtEditContextBGColor::CurrentColor() {
  THtmlEditor* ed = Editor();
  return ed ? ed->TextStyle.fBgColor : 0;
}

// The inherited hover, swatch click and dialog code reach the background through this override.
void THtEditContextBGColor::ApplyColor(uint32_t Color) {
  if (THtmlEditor* ed = Editor()) ed->TextStyle.SetBGColor(Color);
}

// --- alignment ---

String THtEditContexAlignLeft::Render() {
  Id = u"left";
  // The short strokes show the side: 8 units long in a width of 14, they start at 0 here, at 3 for
  // centre and at 6 for right, where 6 + 8 = 14 touches the edge.
  return AlignButton(u"left", u"=\"windowtext\"", u"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14");
}
void THtEditContexAlignLeft::UpdateState() { ShowAlign(this, thLeft); }
void THtEditContexAlignLeft::OnClick(TElement*, TMouseButton, TShiftState) { Align(this, thLeft); }

String THtEditContexAlignCenter::Render() {
  Id = u"center";
  return AlignButton(u"center", u"=\"windowtext\"", u"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14");
}
void THtEditContexAlignCenter::UpdateState() { ShowAlign(this, thCenter); }
void THtEditContexAlignCenter::OnClick(TElement*, TMouseButton, TShiftState) { Align(this, thCenter); }

String THtEditContexAlignRight::Render() {
  Id = u"right";
  // Its stroke attribute is written unquoted.
  return AlignButton(u"right", u"=windowtext", u"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14");
}
void THtEditContexAlignRight::UpdateState() { ShowAlign(this, thRight); }
void THtEditContexAlignRight::OnClick(TElement*, TMouseButton, TShiftState) { Align(this, thRight); }

String THtEditContexAlignFull::Render() {
  Id = u"justify";
  return AlignButton(u"justify", u"=\"windowtext\"", u"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14");
}
void THtEditContexAlignFull::UpdateState() { ShowAlign(this, thJustify); }
// The value passed here must be the one UpdateState compares with, or the button would not light
// after its own click.
void THtEditContexAlignFull::OnClick(TElement*, TMouseButton, TShiftState) { Align(this, thJustify); }

}  // namespace ht
