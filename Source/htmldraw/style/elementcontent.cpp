// Generated content: the ::before and ::after elements, the list marker
// text and the evaluation of content values with attr(), counter() and
// counters().
//
// Counter lookups walk the element, its earlier siblings, then its parent
// and the parent's earlier siblings, and so on. Only siblings that carry
// counters can answer, so the walk follows PrevCounterSibling, which the
// parent's CalcChildStyles sets during the pass: a long run of siblings
// without counters is skipped in one step.
#include <climits>

#include "base/numconv.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/replaced/imageelement.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

TListStyleType CounterStyle(const String& Name) {
  TListStyleType st = lstDecimal;
  if (Name.empty() || !StrToEnumValue(u"lst", Trim(Name), st)) return lstDecimal;
  return st;
}

const TCSSCounter* FindCounter(const TStyledHTMLNode* N, StringView Name) {
  for (const TCSSCounter& c : N->Counters())
    if (c.Name == Name) return &c;
  return nullptr;
}

// The arguments of the function call at Tokens[At] (split at commas, the
// tokens of each joined) and the index of its ")".
std::vector<String> CallArgs(const TCSSTokens& Tokens, size_t& At) {
  std::vector<String> args(1);
  size_t i = At + 1;
  if (i < Tokens.size() && Tokens[i].CType == ctOpenPar) ++i;
  int depth = 0;
  for (; i < Tokens.size(); ++i) {
    const TCSSToken& t = Tokens[i];
    if (t.CType == ctOpenPar) ++depth;
    if (t.CType == ctClosePar && depth-- == 0) break;
    if (t.CType == ctComma && depth == 0) {
      args.emplace_back();
      continue;
    }
    args.back() += t.Name;
  }
  At = i;
  return args;
}

bool OpensQuote(TStyledHTMLNode* Pseudo) {
  PCSSValue v = Pseudo && Pseudo->FStyle ? Pseudo->FStyle->PropByID(cspContent) : nullptr;
  if (!v) return false;
  for (const TCSSToken& t : v->Tokens)
    if (t.CType == ctIdent && t.Name == u"open-quote") return true;
  return false;
}

// The quotation mark of a quote keyword: double quotes outermost, single
// ones inside an element whose ::before opens a quote (the engine has no
// quotes property to choose others).
String QuoteMark(TElement* Owner, bool Open) {
  bool nested = false;
  for (TElement* a = Owner->Parent(); a && !nested; a = a->Parent()) nested = OpensQuote(a->Before);
  if (!nested) return Open ? u"\u201C" : u"\u201D";
  return Open ? u"\u2018" : u"\u2019";
}

// The URL of a picture given as content ("url(...)"), relative to the
// sheet that names it; empty for none.
String ContentPicture(const TCSSValue& Value) {
  for (const TCSSToken& t : Value.Tokens) {
    const String url = Trim(t.Name);
    if (t.CType != ctURI || url.empty()) continue;
    const String& sheet = Value.Section ? Value.Section->URL : String();
    return sheet.empty() || url.find(u':') != String::npos ? url : CombineURL(sheet, url);
  }
  return String();
}

}  // namespace

// The nearest counter of Name in the order counters are looked up: the
// element, its earlier siblings, then the parent's level, and so on.
const TCSSCounter* TElement::LookupCounter(StringView Name, TElement** Holder) {
  for (TElement* level = this; level; level = level->Parent()) {
    for (TStyledHTMLNode* s = level; s; s = s->CounterLinked ? s->PrevCounterSibling : nullptr)
      if (const TCSSCounter* c = FindCounter(s, Name)) {
        if (Holder) *Holder = level;
        return c;
      }
  }
  return nullptr;
}

String TElement::EvaluateContent(const TCSSTokens& Tokens, TElement* Owner) {
  String r;
  for (size_t i = 0; i < Tokens.size(); ++i) {
    const TCSSToken& t = Tokens[i];
    switch (t.CType) {
      case ctIdent:
        if (t.Name == u"none" || t.Name == u"normal")
          r.clear();
        else if (t.Name == u"open-quote" || t.Name == u"close-quote")
          r += QuoteMark(Owner, t.Name == u"open-quote");
        else if (t.Name != u"no-open-quote" && t.Name != u"no-close-quote")
          r += t.Name;
        break;
      case ctString:
        r += t.Name;
        break;
      case ctFunction: {
        const String fn = t.Name;
        std::vector<String> args = CallArgs(Tokens, i);
        const String name = Trim(args[0]);
        if (fn == u"attr") {
          r += Owner->GetAttribute(name);
        } else if (fn == u"counter") {
          const TListStyleType st = CounterStyle(args.size() > 1 ? args[1] : String());
          if (name == u"page") {
            r += IntToStr(static_cast<int64_t>(Document ? Document->Page : 0) + 1);
          } else if (name == u"pagecount") {
            r += u"$$|$#";
          } else if (name == u"list-item") {
            r += FormatCounter(st, Owner->ListNumber);
          } else if (const TCSSCounter* c = Owner->LookupCounter(name, nullptr)) {
            r += FormatCounter(st, c->Value);
          }
        } else if (fn == u"counters") {
          const String sep = args.size() > 1 ? args[1] : String();
          std::vector<int> values;
          for (TElement* at = Owner; at;) {
            TElement* holder = nullptr;
            const TCSSCounter* c = at->LookupCounter(name, &holder);
            if (!c) break;
            values.push_back(c->Value);
            at = holder->Parent();
          }
          String joined;
          for (auto v = values.rbegin(); v != values.rend(); ++v) {
            if (!joined.empty()) joined += sep;
            joined += IntToStr(static_cast<int64_t>(*v));
          }
          r += joined;
        }
        break;
      }
      default:
        break;
    }
  }
  return r;
}

String TElement::ExpandContent(const String& Text) {
  if (Text == u"none") return Text;
  String v = Text;
  if (v.starts_with(u"attr(")) {
    const size_t e = v.find(u')');
    const String name = v.substr(5, e == String::npos ? String::npos : e - 5);
    TElement* p = Parent();
    return p ? p->GetAttribute(Trim(name)) : String();
  }
  const String page = IntToStr(static_cast<int64_t>(Document ? Document->Page : 0) + 1);
  for (size_t p = v.find(u"counter(page)"); p != String::npos; p = v.find(u"counter(page)", p + page.size()))
    v.replace(p, 13, page);
  for (size_t p = v.find(u"counter(pagecount)"); p != String::npos; p = v.find(u"counter(pagecount)", p + 5))
    v.replace(p, 18, u"$$|$#");
  const bool plural = v.starts_with(u"counters(");
  if (!plural && !v.starts_with(u"counter(")) return v;
  const size_t open = plural ? 9 : 8;
  const size_t close = v.find(u')', open);
  if (close == String::npos) return v;
  const String inner = v.substr(open, close - open);
  const String rest = v.substr(close + 1);
  const size_t comma = inner.find(u',');
  const String name = Trim(inner.substr(0, comma));
  if (!plural) {
    const TListStyleType st = CounterStyle(comma == String::npos ? String() : inner.substr(comma + 1));
    for (TStyledHTMLNode* n = this; n; n = ObjectAs<TStyledHTMLNode>(n->FParent))
      if (const TCSSCounter* c = FindCounter(n, name)) return FormatCounter(st, c->Value) + rest;
    return rest;
  }
  const String sep = comma == String::npos ? String() : inner.substr(comma + 1);
  String joined;
  for (TStyledHTMLNode* n = this; n; n = ObjectAs<TStyledHTMLNode>(n->FParent))
    if (const TCSSCounter* c = FindCounter(n, name))
      joined = joined.empty() ? IntToStr(static_cast<int64_t>(c->Value)) : IntToStr(static_cast<int64_t>(c->Value)) + sep + joined;
  return joined + rest;
}

void TElement::FreePseudoElement(TStyledHTMLNode*& Pseudo) {
  TStyledHTMLNode* p = std::exchange(Pseudo, nullptr);
  if (!p) return;
  FreeObject(p);
  if (Document) Document->NeedRecalc = Document->NeedRepaint = true;
}

void TElement::CalcPseudoElement(TStyledHTMLNode*& Slot, TCSSPseudoClass Kind, TCSSWeightList* WL,
                                 TCSSStyleSheet* Styles) {
  TCSSStyleSheet* ua = DefaultStyleSheet();
  auto maps = [Kind](TCSSStyleSheet* S) { return Kind == pcBefore ? S->Before : S->After; };
  const bool wanted = PseudoClasses.Contains(Kind) && ((maps(ua)) || (Styles && maps(Styles)));
  if (WL) WL->Clear();
  if (wanted && WL) {
    TCSSPseudo ps;
    ps.Include(Kind);
    const TCSSMedia media = Document ? Document->Media : cmScreen;
    const int cw = Document ? Document->ClientWidth : 0;
    const int dw = Document ? Document->DeviceWidth : 0;
    if (maps(ua)) ua->GetElementSelectors(this, WL, maps(ua), ps, media, cw, dw);
    if (Styles && maps(Styles)) Styles->GetElementSelectors(this, WL, maps(Styles), ps, media, cw, dw);
  }
  if (!WL || WL->Count() == 0) {
    FreePseudoElement(Slot);
    return;
  }
  auto* pe = ObjectAs<TElement>(Slot);
  const bool created = !pe;
  if (created) {
    pe = NewObject<TElement>();
    pe->Document = Document;
    pe->FParent = this;
    Slot = pe;
    pe->FindContainer();
    pe->CalcFontSize();
  } else {
    pe->FContent.clear();
    // The element may have moved since the last pass (a join takes a
    // block's children into the block before it and frees the emptied
    // one): the container found then can be gone, and saving the last
    // values reads it.
    pe->FindContainer();
  }
  TBaseElementStyle* ps = pe->FStyle;
  pe->Index = Index;
  ps->SaveLastProps();
  pe->ResetStyle();
  ps->Inherit(FStyle);
  ps->ApplyWeightList(WL);
  String picture;
  if (!ps->PropertySet.Contains(cspContent)) {
    pe->FContent.clear();
  } else if (PCSSValue v = ps->PropByID(cspContent)) {
    if (Document && Document->StyleInProgress) pe->FContent = pe->EvaluateContent(v->Tokens, this);
    picture = ContentPicture(*v);
  }
  if (created && Document) Document->NeedRecalc = Document->NeedRepaint = true;
  if (pe->FContent == u"none") return;
  pe->FindContainer();
  pe->CalcFontSize();
  if (ps->fDisplay != dsNone && (ps->fPosition != epStatic || StyleFloat(ps) != fNone) &&
      ps->fDisplay != dsInlineBlock)
    ps->fDisplay = dsBlock;
  auto setFlag = [pe](TElementFlag F, bool V) {
    if (V)
      pe->Flags.Include(F);
    else
      pe->Flags.Exclude(F);
  };
  setFlag(efHasBackground, ps->BackgroundPresent());
  setFlag(efHasBorder, ps->BorderPresent() || ps->PageBreakBefore() == pbAlways || ps->PageBreakAfter() == pbAlways);
  setFlag(efVisible, ps->fDisplay != dsNone && ps->Visibility != cvHidden && Flags.Contains(efVisible));
  if (!picture.empty()) {
    // A picture as content: one image child shows it.
    auto* img = pe->Count() > 0 ? ObjectAs<TImageElement>(pe->GetChild(0)) : nullptr;
    if (!img) {
      while (pe->Count() > 0) pe->DeleteChild(pe->GetChild(0));
      img = static_cast<TImageElement*>(pe->AddChild(TImageElement::StaticClass()));
    }
    if (img->Url != picture) img->SetUrl(picture);
    img->CalcStyle(Styles);
  } else if (pe->FContent.empty()) {
    pe->CalcChildStyles(Styles);
  } else {
    TElement* child = pe->Count() > 0 ? pe->GetChild(0) : nullptr;
    if (child && !child->Is<TTextElement>()) {
      pe->DeleteChild(child);
      child = nullptr;
    }
    if (!child) child = static_cast<TElement*>(pe->AddChild(TTextElement::StaticClass()));
    if (child) {
      child->FContent = pe->FContent;
      child->CalcStyle(Styles);
    }
  }
  pe->ApplyKeyframes(Styles);
  if (auto* es = ObjectAs<TElementStyle>(ps)) es->ApplyTransitions();
  bool recalc = false, repaint = false;
  ps->StyleChanged(recalc, repaint);
  if (Document) {
    if (recalc) Document->NeedRecalc = true;
    if (repaint) Document->NeedRepaint = true;
  }
  pe->CalcBoxDeltas();
  ps->FLastProps.clear();
  pe->NormalizeStyle();
  // Runs from the last layout are walked before the next one rebuilds them.
  if (boxrules::OutOfFlowStyle(ps))
    if (THtLineBlock* r = pe->FirstRun()) r->Flags.Include(trfOutofFlow);
}

void TElement::CalcGeneratedElements(TCSSStyleSheet* Styles) {
  if (!FStyle || !OwnsStyle()) return;
  CalcPseudoElement(Before, pcBefore, Document ? Document->BeforeWeightList : nullptr, Styles);
  CalcPseudoElement(After, pcAfter, Document ? Document->AfterWeightList : nullptr, Styles);
  if (After && FStyle->fPosition == epRunning && StyleFloat(FStyle) == fFootNote) {
    After->Container = NearestBlockParent();
    After->SetAttribute(u"title", GetInnerText());
  }
  if (FStyle->fDisplay != dsListItem || !Styles || !Styles->Marker || !Document || !Document->WeightList) return;
  TCSSWeightList* wl = Document->WeightList;
  wl->Clear();
  TCSSPseudo ps;
  ps.Include(pcMarker);
  Styles->GetElementSelectors(this, wl, Styles->Marker, ps, Document->Media, Document->ClientWidth,
                              Document->DeviceWidth);
  if (wl->Count() == 0) return;
  FStyle->ApplyWeightList(wl, true);
  if (PCSSValue v = FStyle->PropByID(cspContent)) FContent = EvaluateContent(v->Tokens, this);
}

}  // namespace ht
