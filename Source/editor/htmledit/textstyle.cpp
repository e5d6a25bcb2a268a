// The text style at the caret: reading it from the caret element, comparing
// it with an element, and the setters through which every character
// formatting command goes.
#include "editor/htmledit/textstyle.h"

#include <climits>
#include <cmath>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/attributes.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

bool AnyOf(TDisplayStyle D, std::initializer_list<TDisplayStyle> L) {
  for (TDisplayStyle x : L)
    if (x == D) return true;
  return false;
}

bool BlockLike(TElement* E) {
  return E->FStyle && AnyOf(E->FStyle->Display(), {dsBlock, dsTable, dsTableRow, dsTableRowGroup, dsListItem, dsFlex});
}

TElement* AncestorTagged(TElement* E, std::initializer_list<const char16_t*> Tags) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    for (const char16_t* t : Tags)
      if (p->Tag() == t) return p;
  return nullptr;
}

// A text element's resolved font, else the computed family.
String FontNameOf(TElement* E) {
  if (auto* t = ObjectAs<TTextElement>(E); t && t->Font) return t->Font->RealName;
  return E->FStyle->FontFamily();
}

// The element whose border colour the record shows.
TElement* BorderBlockOf(TElement* E, TDocSelection* Sel) {
  TElement* b = nullptr;
  if (!Sel || Sel->Empty())
    b = E->IsText() || !BlockLike(E) ? static_cast<TElement*>(E->NearestBlockParent()) : E;
  else
    b = Sel->TopElement();
  if (!b || !b->FStyle || (E->Document && b == E->Document->Body())) b = E;
  return b;
}

// Absolute units keep their unit; the others become pixels. The record's
// measure is bound to no style: it outlives the element.
TMeasure StoredFontSize(const TMeasure& M) {
  TMeasure r;
  if (M.FMUnit == muPX || M.FMUnit == muIN || M.FMUnit == muMM ||
      M.FMUnit == muPt || M.FMUnit == muCM || M.FMUnit == muEX || M.FMUnit == muPC) {
    r.SetValue(M.FValue);
    r.FMUnit = M.FMUnit;
  } else {
    r.SetPixels(M.ToPixels());
  }
  return r;
}

// A quotient that is 0 when the divisor is; never infinite or NaN.
double SafeDiv(double A, double B) {
  if (B == 0 || !std::isfinite(B)) return 0;
  const double r = A / B;
  return std::isfinite(r) ? r : 0;
}

double RoundAway(double X) { return static_cast<double>(RoundHalfAway(X)); }

// Where the character commands act on text rather than on the element's
// own style: a line element, or a text the caret stands in even when it
// has no visible run (a cell or block emptied by Delete), where typing
// goes next.
bool TextPlace(TElement* E) { return E->IsLineElement() || (E->IsText() && !E->IsLineBreak()); }

}  // namespace

// --- reading ---

void THtEditorTextStyle::SetEditor(THtmlEditor* Editor) {
  fEditor = Editor;
  FontSizeValue.fEditor = Editor;
}

void THtEditorTextStyle::Assign(TElement* E) {
  if (!E || !E->FStyle) return;
  TBaseElementStyle* s = E->FStyle;
  const THtFontStyles fs = s->TextStyle();
  fBold = fs.Contains(hfsBold);
  fItalic = fs.Contains(hfsItalic);
  fUnderline = fs.Contains(hfsUnderline);
  fStrikeout = fs.Contains(hfsStrikeOut);
  fColor = s->TextColor();
  fBgColor = E->BackgroundColor();
  TDocSelection* sel = E->Document ? E->Document->Selection : nullptr;
  fFontName = FontNameOf(E);
  if (sel && !sel->Empty() && sel->SelectedFontCount() > 1) fFontName.clear();
  fBorderColor = BorderBlockOf(E, sel)->FStyle->LeadBorderColor();
  fFontSize = StoredFontSize(s->FontSize());
  const TVAlign va = s->VerticalAlign();
  fSubscript = va == vaSub;
  fSuperscript = va == vaSuper;
  fTextTransform = s->TextTransform();
  fParaAlign = s->TextAlign();
  if (E->IsReplacedElement()) {
    const TFloat f = StyleFloat(s);
    if (f == fLeft) fParaAlign = thLeft;
    if (f == fRight) fParaAlign = thRight;
  }
  TElement* list = AncestorTagged(E, {u"ul", u"ol"});
  fOrderedList = list && list->Tag() == u"ol";
  fUnorderedList = list && list->Tag() == u"ul";
  TElement* para = AncestorTagged(E, {u"p"});
  if (!para) para = static_cast<TElement*>(E->NearestBlockParent());
  fLeftMargin.clear();
  if (para && para->FStyle) {
    const TMeasure m = para->FStyle->MarginLeft();
    if (m.ToPixels() != 0) fLeftMargin = m.AsString();
  }
  TElement* cell = AncestorTagged(E, {u"td", u"th"});
  fVAlign = cell && cell->FStyle ? cell->FStyle->VerticalAlign() : vaTop;
  fStyleChanged = false;
}

void THtEditorTextStyle::Assign(const THtEditorTextStyle& TS) {
  fFontName = TS.fFontName;
  fFontSize = TS.fFontSize;
  fBold = TS.fBold;
  fItalic = TS.fItalic;
  fUnderline = TS.fUnderline;
  fStrikeout = TS.fStrikeout;
  fSubscript = TS.fSubscript;
  fSuperscript = TS.fSuperscript;
  fColor = TS.fColor;
  fBgColor = TS.fBgColor;
  fBorderColor = TS.fBorderColor;
  selempty = TS.selempty;
  fTextTransform = TS.fTextTransform;
  fParaAlign = TS.fParaAlign;
  fLeftMargin = TS.fLeftMargin;
  fOrderedList = TS.fOrderedList;
  fUnorderedList = TS.fUnorderedList;
  fVAlign = TS.fVAlign;
}

bool THtEditorTextStyle::Same(TElement* E) {
  if (!E || !E->FStyle) return false;
  TBaseElementStyle* s = E->FStyle;
  const THtFontStyles fs = s->TextStyle();
  if (fBold != fs.Contains(hfsBold) || fItalic != fs.Contains(hfsItalic) ||
      fUnderline != fs.Contains(hfsUnderline) || fStrikeout != fs.Contains(hfsStrikeOut))
    return false;
  if (fColor != s->TextColor() || fBgColor != E->BackgroundColor()) return false;
  if (RoundHalfAway(GetFontSize()) != RoundHalfAway(s->IntFontSize)) return false;
  const TVAlign va = s->VerticalAlign();
  if (fSubscript != (va == vaSub) || fSuperscript != (va == vaSuper)) return false;
  if (fTextTransform != s->TextTransform()) return false;
  return SameText(FontNameOf(E), fFontName);
}

float THtEditorTextStyle::GetFontSize() const { return fFontSize.ToPixels(); }

bool THtEditorTextStyle::SameFontSize() {
  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  if (!sel || sel->Empty()) return true;
  TElement* first = sel->RealStartElement();
  TElement* last = sel->RealEndElement();
  const float size = first->FStyle ? first->FStyle->IntFontSize : 0;
  for (TElement* e = first; e; e = e->NextElement()) {
    if (e->IsText() && e->FStyle && std::fabs(e->FStyle->IntFontSize - size) > 1e-6f * std::max(1.0f, size))
      return false;
    if (e == last) break;
  }
  return true;
}

float THtEditorTextStyle::GetFontSizeValue(TMeasureUnit AUnit) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur || !cur->FStyle) throw EHtmlEditorException(u"Editor selection is empty");
  const TMeasure m = cur->FStyle->FontSize();
  if (m.FMUnit == AUnit) return m.FValue;
  const double p = m.ToPixels();
  THtDocument* doc = cur->Document;
  const double dpi = doc ? doc->DPI() : 0;
  double r = p;
  switch (AUnit) {
    case muPX: break;
    case muPercent: r = m.Parent ? RoundAway(SafeDiv(p * 100, *m.Parent)) : 0; break;
    case muIN: r = SafeDiv(p, dpi); break;
    case muMM: r = SafeDiv(p * 25.4, dpi); break;
    case muPt: r = SafeDiv(p * 72, dpi); break;
    case muCM: r = SafeDiv(p * 2.54, dpi); break;
    case muEM: {
      TElement* parent = cur->Parent();
      if (parent && parent->FStyle && parent->OwnsStyle())
        r = SafeDiv(p, parent->FStyle->IntFontSize);
      else
        r = RoundAway(p);
      break;
    }
    case muEX: r = p / 11; break;
    case muPC: r = SafeDiv(p * 6, dpi); break;
    case muREM: {
      TStyledHTMLNode* root = cur->DocumentElement();
      r = root && root->FStyle ? RoundAway(SafeDiv(p, root->FStyle->IntFontSize)) : 0;
      break;
    }
    case muVW:
    case muVH: {
      const TRectF* v = doc ? doc->ViewportRect() : nullptr;
      const double extent = !v ? 0 : AUnit == muVW ? v->Right - v->Left : v->Bottom - v->Top;
      r = RoundAway(SafeDiv(p * 100, extent));
      break;
    }
    default: break;
  }
  return std::isfinite(r) ? static_cast<float>(r) : 0.0f;
}

// --- the update bracket ---

namespace {

// Tagging and untagging split the inline elements around the selection
// into pieces beside them: the state holds the block they stand in.
TElement* InlineScope(THtmlEditor* Ed, TElement* E) {
  TElement* body = Ed->Doc() ? Ed->Doc()->Body() : nullptr;
  while (E && E != body && E->Parent() && (E->Tag().empty() || boxrules::DisplayOf(E) == dsInline)) E = E->Parent();
  return E;
}

// The node after E's subtree in document order.
THtNode* AfterSubtree(THtNode* E) {
  for (THtNode* n = E; n; n = n->Parent())
    if (THtNode* s = n->NextSibling()) return s;
  return nullptr;
}

// The selection's ends are ordered by element numbers, and the commands
// walk between them by those numbers: they must follow document order
// where the ends lie. A renumbering the document waits for is done; else
// only Scope (which holds both ends) is checked, and renumbered between the
// numbers around it when out of order.
void NumberInOrder(THtDocument* Doc, TElement* Scope) {
  if (Doc->NeedReindex || !Scope || Scope == Doc || !Scope->Parent()) {
    Doc->RecalcIndexes();
    return;
  }
  THtNode* stop = AfterSubtree(Scope);
  const int64_t hi = stop ? static_cast<TStyledHTMLNode*>(stop)->Index : INT64_MAX;
  int64_t last = Scope->Index, nodes = 0;
  bool ordered = true;
  for (THtNode* n = Scope->NextNode(); n != stop; n = n->NextNode(), ++nodes) {
    const int64_t i = static_cast<TStyledHTMLNode*>(n)->Index;
    ordered = ordered && i > last && i < hi;
    last = i;
  }
  if (ordered) return;
  if (!stop || hi - Scope->Index <= nodes) {
    Doc->RecalcIndexes();
    return;
  }
  const int64_t step = (hi - Scope->Index) / (nodes + 1);
  int64_t k = 0;
  for (THtNode* n = Scope->NextNode(); n != stop; n = n->NextNode())
    static_cast<TStyledHTMLNode*>(n)->Index = Scope->Index + step * ++k;
}

// The element holding both ends of the selection (the caret's without one).
TElement* HoldingBothEnds(TElement* Cur, TDocSelection* Sel) {
  if (Sel->Empty() || !Sel->StartElement || !Sel->EndElement) return Cur;
  TElement* e = Sel->StartElement;
  while (e && e != Sel->EndElement && !Sel->EndElement->HasAsParent(e)) e = e->Parent();
  return e;
}

}  // namespace

namespace {

// Runs F inside the bracket: EndUpdate runs whatever F raises.
template <class F>
void Bracketed(THtEditorTextStyle& S, F&& Fn) {
  try {
    Fn();
  } catch (...) {
    S.EndUpdate();
    throw;
  }
  S.EndUpdate();
}

}  // namespace

bool THtEditorTextStyle::StartUpdate(bool SelectWord) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  if (!cur || !sel) {
    if (SelectWord) fStyleChanged = true;
    return false;
  }
  fEditor->DisableCaret();
  // The ends of the selection (and of the word selected below) are ordered
  // by element numbers: a wrong order would walk from the word to the end
  // of the document.
  if (THtDocument* doc = fEditor->Doc()) NumberInOrder(doc, InlineScope(fEditor, HoldingBothEnds(cur, sel)));
  if (sel->Inverted()) sel->Invert();
  selempty = sel->Empty();
  const bool line = TextPlace(cur);
  bool proceed = true;
  if (SelectWord && line) {
    if (selempty) fEditor->SelectWordAtCursor();
    proceed = !sel->Empty();
  }
  if (!proceed && line && !cur->IsText()) {
    sel->SetStartElement(cur);
    sel->SetEndElement(cur);
    sel->StartPos = 1;
    sel->EndPos = 2;
    proceed = true;
  }
  // The selection is kept from before the element the command changes
  // (see LinearOrigin), which a character style leaves in place: the walks
  // that keep it start there, not at the document's start.
  TElement* from = nullptr;
  if (proceed) {
    if (!line) {
      fEditor->DocChanged(cur, eopOther, true);
    } else if (SelectWord) {
      TElement* scope = InlineScope(fEditor, sel->TopElement());
      fEditor->DocChanged(scope, eopOther, true);
      from = LinearOrigin(scope);
    }
  } else {
    fEditor->EnableCaret();
    if (SelectWord) fStyleChanged = true;
  }
  sel->SaveSelection(from);
  return proceed;
}

void THtEditorTextStyle::EndUpdate() {
  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  if (!sel) return;
  if (selempty) {
    sel->Clear();
    fEditor->ShiftElement = nullptr;
  } else {
    sel->RestoreSelection();
  }
  fEditor->UpdateCaret();
  fEditor->EnableCaret();
  fEditor->SetModified(true);
  // The caret stayed: the toolbars learn of the new format here.
  UpdateToolbar();
}

void THtEditorTextStyle::UpdateToolbar() {
  if (fEditor) fEditor->DoCaretMoved();
}

void THtEditorTextStyle::ClearCSS(const String& PropName) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur) return;
  fEditor->DocChanged(cur, eopOther, true);
  for (TElement* e = cur->NextElement(); e && InDocument(e, cur); e = e->NextElement()) e->ClearCSS(PropName, true);
}

// --- setters ---

bool THtEditorTextStyle::ApplyCharStyle(bool& Field, bool Value, const String& Tag, const String& Decl,
                                        const String& Prop) {
  if (Field == Value) return false;
  Field = Value;
  if (!StartUpdate(true)) {
    UpdateToolbar();
    return false;
  }
  Bracketed(*this, [&] {
    TElement* cur = fEditor->Current();
    if (TextPlace(cur)) {
      if (Value)
        fEditor->TagSelection(Tag, String());
      else
        fEditor->UntagSelection(Tag, String());
    } else {
      if (Value)
        cur->AddCSS(Decl, true);
      else
        cur->ClearCSS(Prop, true);
      fEditor->Refresh(true);
    }
  });
  return true;
}

void THtEditorTextStyle::SetBold(bool Value) {
  if (!ApplyCharStyle(fBold, Value, u"b", u"font-weight: bold", u"font-weight")) return;
  if (TElement* cur = fEditor->Current(); cur && cur->FStyle) fBold = cur->FStyle->TextStyle().Contains(hfsBold);
}

void THtEditorTextStyle::SetItalic(bool Value) {
  ApplyCharStyle(fItalic, Value, u"i", u"font-style: italic", u"font-style");
}

void THtEditorTextStyle::SetUnderline(bool Value) {
  ApplyCharStyle(fUnderline, Value, u"u", u"text-decoration: underline", u"text-decoration");
}

void THtEditorTextStyle::SetStrikeOut(bool Value) {
  ApplyCharStyle(fStrikeout, Value, u"s", u"text-decoration: line-through;", u"text-decoration");
}

void THtEditorTextStyle::ApplyVerticalStyle(bool& Field, bool Value, const String& Tag, const String& Other) {
  if (Field == Value) return;
  Field = Value;
  const int states = fEditor ? fEditor->History->Count() : 0;
  if (!StartUpdate(true)) {
    UpdateToolbar();
    return;
  }
  Bracketed(*this, [&] {
    if (Value) {
      fEditor->UntagSelection(Other, String());
      fEditor->TagSelection(Tag, String());
      return;
    }
    // The caret's own wrapper stands for the change only when it holds the
    // whole selection; a wider selection has more wrappers to take off.
    TElement* w = AncestorTagged(fEditor->Current(), {Tag.c_str()});
    TDocSelection* sel = fEditor->Selection();
    if (w && !selempty && !(InDocument(sel->RealStartElement(), w) && InDocument(sel->RealEndElement(), w)))
      w = nullptr;
    if (!w || !w->Parent()) {
      fEditor->UntagSelection(Tag, String());
      return;
    }
    // The parent's snapshot covers the whole change: it replaces the word's,
    // so that the command stays one undo step.
    while (fEditor->History->Count() > states) fEditor->History->DeleteLastState();
    fEditor->DocChanged(w->Parent(), eopOther, true);
    if (w->Attributes() && w->Attributes()->Count > 0) {
      w->SetTag(u"span");
      w->StyleChanged(true);
    } else {
      w->MoveChildrentoParent(true);
      w->Parent()->DeleteChild(w);
    }
    fEditor->Refresh(true);
  });
}

void THtEditorTextStyle::SetSubscript(bool Value) { ApplyVerticalStyle(fSubscript, Value, u"sub", u"sup"); }

void THtEditorTextStyle::SetSuperScript(bool Value) { ApplyVerticalStyle(fSuperscript, Value, u"sup", u"sub"); }

void THtEditorTextStyle::ApplySpanStyle(const String& Decl) {
  if (!StartUpdate(true)) {
    UpdateToolbar();
    return;
  }
  Bracketed(*this, [&] {
    TElement* cur = fEditor->Current();
    if (!TextPlace(cur)) {
      cur->AddCSS(Decl, true);
      fEditor->Doc()->RecalcStyles();
      fEditor->Refresh(true);
    } else {
      fEditor->TagSelection(u"span", StyleAttributeText(Decl));
    }
  });
}

void THtEditorTextStyle::SetColor(uint32_t Value) {
  if (fColor == Value) return;
  fColor = Value;
  ApplySpanStyle(u"color: " + ColorToHtml(Value));
}

void THtEditorTextStyle::SetBGColor(uint32_t Value) {
  if (fBgColor == Value) return;
  fBgColor = Value;
  const String decl = u"background-color: " + ColorToHtml(Value);
  TDocSelection* sel = fEditor ? fEditor->Selection() : nullptr;
  if (sel && sel->CellMode && fEditor->Current()) {
    fEditor->DocChanged(sel->TopElement(), eopOther, true);
    fEditor->SetCellsCSS(decl);
    UpdateToolbar();
    return;
  }
  ApplySpanStyle(decl);
}

void THtEditorTextStyle::SetFontName(const String& Value) {
  if (fFontName == Value) return;
  fFontName = Value;
  // A name that is blank has no family to write: it only waits in the
  // record, where typing ignores it.
  if (IsBlank(Value)) {
    UpdateToolbar();
    return;
  }
  ApplySpanStyle(u"font-family: " + CSSQuotedName(Value));
}

void THtEditorTextStyle::SetTextTransform(TCSSTextTransform Value) {
  if (fTextTransform == Value) return;
  fTextTransform = Value;
  if (Value != cttNone) {
    const char16_t* kw = Value == cttLowerCase ? u"lower-case" : Value == cttUpperCase ? u"upper-case" : u"capitalize";
    ApplySpanStyle(String(u"text-transform: ") + kw);
    return;
  }
  if (!StartUpdate(true)) {
    UpdateToolbar();
    return;
  }
  Bracketed(*this, [&] { fEditor->SetSelectionCSS(u"text-transform: none"); });
}

void THtEditorTextStyle::SetFontSize(float Value) {
  if (!std::isfinite(Value)) return;
  if (std::fabs(Value - GetFontSize()) <= 1e-6f * std::max(1.0f, std::fabs(Value)) && SameFontSize()) return;
  fFontSize = TMeasure();
  fFontSize.SetPixels(Value);
  if (!StartUpdate(true)) {
    UpdateToolbar();
    return;
  }
  Bracketed(*this, [&] {
    fEditor->TagSelection(u"span", StyleAttributeText(u"font-size:" + FloatToText(GetFontSize(), 2) + u"px"));
  });
}

void THtEditorTextStyle::SetFontSizeValue(float Value, TMeasureUnit AUnit) {
  if (!std::isfinite(Value)) return;
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (cur && cur->FStyle) {
    const TMeasure m = cur->FStyle->FontSize();
    if (m.FMUnit == AUnit && m.FValue == Value && SameFontSize()) return;
  }
  if (AUnit == muPX) {
    SetFontSize(Value);
    return;
  }
  fFontSize = TMeasure();
  fFontSize.SetValue(Value);
  fFontSize.FMUnit = AUnit;
  const String text = fFontSize.AsString();
  if (!StartUpdate(true)) {
    UpdateToolbar();
    return;
  }
  Bracketed(*this, [&] { fEditor->SetSelectionCSS(u"font-size:" + text + u";"); });
  UpdateToolbar();
}

void THtEditorTextStyle::SetAlignment(THAlign Value) {
  TElement* cur = fEditor ? fEditor->Current() : nullptr;
  if (!cur) {
    fParaAlign = Value;
    return;
  }
  const char16_t* kw = Value == thLeft     ? u"left"
                       : Value == thRight  ? u"right"
                       : Value == thCenter ? u"center"
                       : Value == thJustify ? u"justify"
                                           : nullptr;
  if (cur->Tag() == u"img") {
    fEditor->DocChanged(cur, eopOther, true);
    if (cur->Attributes()) cur->Attributes()->ClearAttr(u"align");
    if (Value == thLeft || Value == thRight) {
      cur->AddCSS(Value == thLeft ? u"float: left;" : u"float: right;", true);
      cur->SetAttribute(u"align", kw);
    } else {
      cur->ClearCSS(u"float", true);
    }
    cur->StyleChanged(true);
    fEditor->Refresh(true);
    return;
  }
  TDocSelection* sel = fEditor->Selection();
  if (sel && sel->CellMode && !sel->Empty()) {
    if (!kw) return;
    fEditor->DocChanged(sel->TopElement(), eopOther, true);
    TElement* table = sel->SelectedTable();
    if (sel->SingleTable && table && sel->FullSelected(table)) {
      table->SetAttribute(u"align", kw);
      fEditor->Refresh(true);
    } else {
      fEditor->SetCellsCSS(String(u"text-align:") + kw);
    }
    return;
  }
  if (Value == fParaAlign) return;
  fParaAlign = Value;
  if (!kw) return;
  // The block command places the caret once, after the selection is back.
  if (sel) sel->SaveSelection();
  fEditor->DisableCaret();
  try {
    fEditor->SetAlignment(kw);
  } catch (...) {
    fEditor->EnableCaret();
    throw;
  }
  fEditor->EnableCaret();
  fEditor->UpdateCaret();
  if (sel) sel->RestoreSelection();
  fEditor->Repaint();
  UpdateToolbar();
}

void THtEditorTextStyle::SetVAlign(TVAlign Value) {
  if (Value == fVAlign) return;
  fVAlign = Value;
  const char16_t* kw = Value == vaBaseLine ? u"baseline"
                       : Value == vaTop    ? u"top"
                       : Value == vaBottom ? u"bottom"
                       : Value == vaMiddle ? u"middle"
                                           : nullptr;
  if (kw && fEditor) fEditor->SetVerticalAlignment(kw);
  if (fEditor && fEditor->Doc()) fEditor->Doc()->Repaint();
}

}  // namespace ht
