/*
 * Connects clicks in the toolbars with changes to the equation or the page. A button's Render
 * draws it and, for the equation editor's buttons, also stores which gallery OnClick will open, so
 * Render has to come first. The gallery is itself an item whose Render returns a document of
 * cells, and a click in a cell arrives at the button's OnSubmenuClick. That handler finds its
 * editor through the owner panel and leaves without a change when the cell, the editor or the
 * caret's element is missing. The equation editor's buttons take an undo step themselves, while
 * the page's button leaves that to the insertion.
 */
#include "editor/htmatheditor/mathgalleries.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmatheditor/matheditor.h"
#include "editor/htmathml/htmathml.h"
#include "editor/htmledit/editor.h"
#include "htmldraw/dom/element.h"
#include "htutils/strutils.h"

namespace ht {

// Gives Name a metaclass instantiated for that very class. Parent has to agree with the base class
// in the header: THtMathContextItem for the toolbar buttons, THtEditContextItem for the gallery
// lists.
#define HT_IMPLEMENT_ITEM(Name, Parent) \
  HT_IMPLEMENT_CLASS(Name, THtEditContextItemClassOf<Name>, Parent)
HT_IMPLEMENT_ITEM(THtMathContextItem, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextChar, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextFrac, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextIndex, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextRoot, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextIntegral, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextSum, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextFenced, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextFunc, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextDiacritic, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextLim, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextMatrix, THtMathContextItem)
HT_IMPLEMENT_ITEM(THtMathContextCharList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextFracList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextIndexList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextRootList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextIntegralList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextSumList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextFencedList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextFuncList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextDiacriticList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextLimList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtMathContextMatrixList, THtEditContextItem)
HT_IMPLEMENT_ITEM(THtEditContextEquationList, THtEditContextItem)
#undef HT_IMPLEMENT_ITEM
using TEquationMeta = THtEditContextItemClassOf<THtEditContextEquation, THtEditContextEquationClass>;
// The alias keeps the comma of the template arguments out of the macro call, where the
// preprocessor would take it as a further argument. Its second argument brings in the metaclass
// with the IsApplicable override below.
HT_IMPLEMENT_CLASS(THtEditContextEquation, TEquationMeta, THtEditContextItem)

namespace {

// A gallery cell: the element with the id "math".
bool IsCell(TElement* E) { return E && E->GetAttribute(u"id") == u"math"; }

// The template's "math" element inside a cell; nil for any other element.
TElement* CellMath(TElement* Sender) {
  // Sender itself has to carry the id, as no parent is searched here. The callers take nil as a
  // reason to leave before they change anything.
  if (!IsCell(Sender)) return nullptr;
  // The id "math" marks the cell's div, while the name sought here is the tag of the element
  // inside it. A character cell holds plain text and no such element, which is why
  // THtMathContextChar has its own click handler.
  return ObjectAs<TElement>(Sender->NodebyName(u"math"));
}

}  // namespace

// --- the equation editor's buttons ---------------------------------------------

THtMathEditor* THtMathContextItem::MathEditor() const {
  return FOwner ? ObjectAs<THtMathEditor>(FOwner->Editor()) : nullptr;
}

// One handler serves all eleven buttons, because the gallery is chosen by data: FSubmenuClass
// stays nil until the derived class's Render has set it together with the width.
void THtMathContextItem::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextItem::OnClick(Sender, Button, Shift);
  ShowSubmenu(Sender, FSubmenuClass, FDefaultSubmenuWidth);
}

void THtMathContextItem::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  TElement* math = CellMath(Sender);
  THtMathEditor* e = MathEditor();
  // All the tests come before PushState, so a click that can't insert leaves no empty undo step
  // and keeps the redo stack.
  if (!math || !e || !e->Current()) return;
  // The step has to be taken before the insertion: it records where the caret stands now, and the
  // changes made after it are the ones its undo takes back. Taken later, the insertion would be
  // counted to the step before.
  e->PushState(true);
  // The outer markup is passed, so the "math" start tag and its attributes go along with the
  // template.
  e->Current()->InsertMath(math->GetOuterHTML(), e->CurrentChar());
  e->UpdateCaret();
  // One click inserts one template and closes the gallery. The focus then returns to the equation,
  // so that typing goes on there.
  HideSubmenu();
  e->SetFocus();
}

// Tests the cell with IsCell, since CellMath would give nil for a character cell, and otherwise
// keeps the order of the base handler: step, insertion, caret.
void THtMathContextChar::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  THtMathEditor* e = MathEditor();
  if (!IsCell(Sender) || !e || !e->Current()) return;
  e->PushState(true);
  // The inner text is the character itself, already decoded by the parser: a cell written as
  // &infin; inserts the infinity sign, not the reference. Trim drops blanks around it.
  e->Current()->InsertString(Trim(Sender->GetInnerText()), e->CurrentChar());
  e->UpdateCaret();
  // The gallery stays open for the next character.
  e->SetFocus();
}

namespace {

// Style is added straight after "height: 30px;", so it may be empty but must not close the
// attribute. Nothing is escaped: Id, Style and Content have to be valid markup as they stand.
String Button(const char16_t* Id, const char16_t* Style, const char16_t* Content) {
  return String(u"<div class=\"ecbutton down\" id=\"") + Id +
         u"\" style=\"text-align: center; width: 30px; height: 30px;" + Style + u"\">" + Content + u"</div>";
}

}  // namespace

// AId goes both to the item's Id and to the id of the drawn div, which keeps the two equal.
// Drawing also sets the width and class that OnClick passes to ShowSubmenu.
#define HT_BUTTON_RENDER(Name, AId, Width, List, Style, Content) \
  String Name::Render() {                                        \
    Id = AId;                                                    \
    FDefaultSubmenuWidth = Width;                                \
    FSubmenuClass = List::StaticClass();                         \
    return Button(AId, Style, Content);                          \
  }
// The width has to hold the widest row of the gallery. For the sums that is 60 + 60 + 136 + 60 =
// 316 of 400, for the matrices 2 * 152 = 304 of 500, margins not counted.
HT_BUTTON_RENDER(THtMathContextChar, u"char", 500, THtMathContextCharList, u"",
                 u"<span style=\"position: relative; top: 5px; font-size: 20px\">&ForAll;</span>")
// The fraction's and the script's "mfrac" and "msup" stay unclosed.
HT_BUTTON_RENDER(THtMathContextFrac, u"mfrac", 300, THtMathContextFracList, u"",
                 u"<math style=\"position: relative; font-size: 16px; top: -5px\"><mfrac><mi>x</mi><mi>y</mi></math>")
HT_BUTTON_RENDER(THtMathContextIndex, u"mindex", 300, THtMathContextIndexList, u" position: relative",
                 u"<math style=\"font-size: 20px; position: absolute; top: 10px;\"><msup><mi>e</mi><mi>x</mi></math>")
HT_BUTTON_RENDER(THtMathContextRoot, u"mroot", 300, THtMathContextRootList, u" position: relative",
                 u"<math style=\"font-size: 18px; position: relative; top: 5px; left: -2px\"><mroot><mi>x</mi><mi>n</mi>"
                 u"</mroot></math>")
HT_BUTTON_RENDER(THtMathContextIntegral, u"mintegral", 300, THtMathContextIntegralList, u" position: relative",
                 u"<math style=\"font-size: 18px\"><msubsup><mo stretchy=\"false\">&int;</mo><mi>x</mi><mi>-x</mi>"
                 u"</msubsup></math>")
HT_BUTTON_RENDER(THtMathContextSum, u"msum", 400, THtMathContextSumList, u" position: relative",
                 u"<math style=\"font-size: 14px; position: absolute; top:-2px\"><mrow><munderover><mo "
                 u"stretchy=\"false\">&Sum;</mo><mi>i=o</mi><mi>n</mi></munderover></mrow></math>")
HT_BUTTON_RENDER(THtMathContextFenced, u"mfenced", 400, THtMathContextFencedList, u" position: relative",
                 u"<span style=\"font-size: 20px\">{()}</span>")
HT_BUTTON_RENDER(THtMathContextFunc, u"mfunc", 300, THtMathContextFuncList, u" position: relative",
                 u"<span style=\"font-size: 16px; position: relative; top: 4px\">sin &theta;</span>")
HT_BUTTON_RENDER(THtMathContextDiacritic, u"diacritic", 400, THtMathContextDiacriticList, u" position: relative",
                 u"<span style=\"font-size: 20px; font-family: 'Century Gothic'\">&#228;</span>")
HT_BUTTON_RENDER(THtMathContextLim, u"lim", 400, THtMathContextLimList, u" position: relative",
                 u"<math><munder><mrow><mi mathvariant=\"normal\">l</mi><mi mathvariant=\"normal\">i</mi><mi "
                 u"mathvariant=\"normal\">m</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo><mi>&infin;</mi></mrow></munder>"
                 u"</math>")
HT_BUTTON_RENDER(THtMathContextMatrix, u"matrix", 500, THtMathContextMatrixList, u" position: relative",
                 u"<math style=\"font-size: 10px\"><mfenced close=\"]\" open=\"[\"><mrow><mtable><mtr><mtd><mn>1</mn>"
                 u"</mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>1</mn></mtd></mtr></mtable>"
                 u"</mrow></mfenced></math>")
#undef HT_BUTTON_RENDER

std::vector<CHtEditContextItem> MathToolbarItemClasses() {
  // A new button needs its class in the header, a line in each of the two macro tables above and
  // an entry here, whose place decides its place on the toolbar.
  return {THtMathContextChar::StaticClass(),     THtMathContextFrac::StaticClass(),
          THtMathContextIndex::StaticClass(),    THtMathContextRoot::StaticClass(),
          THtMathContextIntegral::StaticClass(), THtMathContextSum::StaticClass(),
          THtMathContextFenced::StaticClass(),   THtMathContextFunc::StaticClass(),
          THtMathContextDiacritic::StaticClass(), THtMathContextLim::StaticClass(),
          THtMathContextMatrix::StaticClass()};
}

// --- the gallery list items ------------------------------------------------------

#define HT_GALLERY_RENDER(Name, Gallery) \
  String Name::Render() { return MathGalleryHTML(Gallery); }
// The second half of the way from button to gallery: THtMathContextIndex, for example, names
// THtMathContextIndexList, which renders mgScripts. The last entry belongs to the HTML editor's
// button.
HT_GALLERY_RENDER(THtMathContextCharList, mgCharacters)
HT_GALLERY_RENDER(THtMathContextFracList, mgFractions)
HT_GALLERY_RENDER(THtMathContextIndexList, mgScripts)
HT_GALLERY_RENDER(THtMathContextRootList, mgRoots)
HT_GALLERY_RENDER(THtMathContextIntegralList, mgIntegrals)
HT_GALLERY_RENDER(THtMathContextSumList, mgLargeOperators)
HT_GALLERY_RENDER(THtMathContextFencedList, mgFences)
HT_GALLERY_RENDER(THtMathContextFuncList, mgFunctions)
HT_GALLERY_RENDER(THtMathContextDiacriticList, mgAccents)
HT_GALLERY_RENDER(THtMathContextLimList, mgLimits)
HT_GALLERY_RENDER(THtMathContextMatrixList, mgMatrices)
HT_GALLERY_RENDER(THtEditContextEquationList, mgEquations)
#undef HT_GALLERY_RENDER

// --- the HTML editor's equation button -------------------------------------------

bool THtEditContextEquationClass::IsApplicable(const TObject* E, bool) const {
  // An object that is no HTML editor, or an editor without a current element, leaves current nil,
  // and the answer is then true. Only a replaced element at the caret rules the button out.
  const auto* editor = ObjectAs<THtmlEditor>(E);
  TElement* current = editor ? editor->Current() : nullptr;
  return !(current && current->IsReplacedElement());
}

THtmlEditor* THtEditContextEquation::HtmlEditor() const {
  return FOwner ? ObjectAs<THtmlEditor>(FOwner->Editor()) : nullptr;
}

String THtEditContextEquation::Render() {
  Id = u"equation";
  FDefaultSubmenuWidth = 300;
  return u"<div class=\"ecbutton down\" id=\"equation\" style=\"text-align: center; position: relative;height:15px;\">"
         u"<div style=\"position: absolute; top: -1.5px; color: steelblue;\"><span style=\"font-size: "
         u"20px;position:absolute;\">&pi;</span></div></div>";
}

void THtEditContextEquation::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextItem::OnClick(Sender, Button, Shift);
  // The class and the width are given here directly, as this button does not derive from
  // THtMathContextItem and has no FSubmenuClass. The width repeats the one set in Render, so
  // change both together.
  ShowSubmenu(Sender, THtEditContextEquationList::StaticClass(), 300);
}

void THtEditContextEquation::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  TElement* math = CellMath(Sender);
  THtmlEditor* h = HtmlEditor();
  // Without an element at the caret there is no place to insert, and the gallery stays open.
  if (!math || !h || !h->Current()) return;
  InsertEquation(h, math->GetOuterHTML());
}

void THtEditContextEquation::InsertEquation(THtmlEditor* H, const String& Markup) {
  // The insertion records its own undo snapshot right before it changes the
  // page, so one undo takes the equation out again; a snapshot of the
  // caret's block taken here as well would only add an undo step that
  // changes nothing.
  TElement* inserted = H->AddHTMLAtCursor(Markup);
  // The insertion may give back nil or some other element. The equation editor is opened only on a
  // "math" element, and the result also decides below who gets the focus.
  const bool opened = inserted && inserted->Tag() == u"math";
  if (opened) H->ShowMathEditor(inserted);
  HideSubmenu();
  // The whole panel goes, not only the gallery. An item without an owner panel skips this step.
  if (FOwner) FOwner->Hide();
  // The equation editor just opened keeps the keyboard: the user goes on
  // inside the new equation.
  if (!opened || !H->MathEditor) H->SetFocus();
}

}  // namespace ht
