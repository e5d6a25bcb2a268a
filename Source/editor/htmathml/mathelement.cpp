/*
 * Keeps an equation built from the element's own markup and presents it to page layout as a
 * replaced box. Parsing and setting the inner HTML both rebuild the equation from scratch, so
 * pointers into the old one go stale. CalcBoxes then measures it at the element's font size, and
 * sizing, baseline and painting read that measured state.
 */
#include "editor/htmathml/mathelement.h"

#include "editor/htmathml/mathdocument.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtMathElement, THtNodeClassOf<THtMathElement>, TElement)

THtMathElement::THtMathElement() = default;
THtMathElement::THtMathElement(StringView ATag) : TElement(ATag) {}
THtMathElement::~THtMathElement() = default;

void THtMathElement::BeforeDestruction() {
  FreeAndNil(FMathDocument);
  TElement::BeforeDestruction();
}

void THtMathElement::BuildEquation() {
  FreeAndNil(FMathDocument);
  TOwned<TMathDocument> d;
  try {
    // The outer HTML is passed because FromXML makes the first element the root, here the math tag
    // itself.
    d = TMathDocument::FromXML(GetOuterHTML());
  } catch (const Exception&) {
    // The page goes on with an empty equation.
    d = MakeOwned<TMathDocument>();
  }
  FMathDocument = d.release();
}

void THtMathElement::AfterParse() {
  TElement::AfterParse();
  BuildEquation();
}

void THtMathElement::SetInnerHTML(const String& Value) {
  TElement::SetInnerHTML(Value);
  BuildEquation();
}

bool THtMathElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  if (FMathDocument) {
    Width = RoundEven(FMathDocument->OuterWidth());
    Height = RoundEven(FMathDocument->InnerHeight);
    HasRatio = false;
  }
  return true;
}

// The equation's baseline lines up with the text's.
bool THtMathElement::IntrinsicBaseline(float& Baseline) {
  if (!FMathDocument) return false;
  // Paint centres the equation in the content box, so the box's height is passed, not the
  // equation's.
  Baseline = FMathDocument->Baseline(InnerHeight);
  return true;
}

void THtMathElement::CalcBoxes(TFlow* Flow) {
  // Measured first: the box sizing below asks for the intrinsic size.
  if (FMathDocument && Document) {
    if (FStyle) FMathDocument->InitialFontSize = FStyle->FontSize().ToIntPixels();
    FMathDocument->Calc(Document->CanvasClass());
  }
  TElement::CalcBoxes(Flow);
}

// The equation is centred in the content box, whatever margin, border and
// padding surround it.
void THtMathElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  // Painted only in the pass whose z-index equals the element's own.
  if (!FMathDocument || !Document || !Document->Surface || !FStyle || FStyle->ZIndex != DI.ZIndex) return;
  THtCanvas* s = Document->Surface;
  TRectF r = InnerRect();
  s->SaveState();
  try {
    s->TranslateTransform(static_cast<float>(RoundEven(DI.CX + r.Left)), static_cast<float>(RoundEven(DI.CY + r.Top)));
    FMathDocument->Color = FStyle->TextColor();
    FMathDocument->Paint(s, {0, 0, r.Width(), r.Height()});
  } catch (...) {
    // The state saved above is restored on this path too, or the shift would stay on the surface.
    s->RestoreState();
    throw;
  }
  s->RestoreState();
}

}  // namespace ht
