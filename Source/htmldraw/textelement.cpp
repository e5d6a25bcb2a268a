#include "htmldraw/textelement.h"

#include "htcanvas/textruns.h"

namespace ht {

HT_IMPLEMENT_CLASS(TTextElement, THtNodeClassOf<TTextElement>, TElement)

TTextElement::~TTextElement() {
  FStyle = nullptr;  // never its own
  delete TextRuns;
}

void TTextElement::AfterConstruction() {
  TElement::AfterConstruction();
  Empty = true;
}

void TTextElement::BeforeDestruction() {
  // The parent's style may be gone already when the node was detached
  // before being freed; the node only ever borrowed it.
  FStyle = nullptr;
  TElement::BeforeDestruction();
}

void TTextElement::SetParent(THtNode* Value) {
  auto* p = ObjectAs<TStyledHTMLNode>(Value);
  FStyle = p ? p->FStyle : nullptr;
  TElement::SetParent(Value);
}

THtmlNode* TTextElement::InternalParse(THtmlParser* HP) {
  THtmlNode* r = TElement::InternalParse(HP);
  UpdateLineBreak();
  return r;
}

void TTextElement::UpdateLineBreak() {
  if (FTag != u"br") return;
  Flags.Include(efLineBreak);
  FContent = u"\n";
}

void TTextElement::SetText(const String& Value) {
  FText = Value;
  TextFlags.Include(tfTextPrepared);
}

}  // namespace ht
