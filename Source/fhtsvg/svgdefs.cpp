// "use", the definition containers and the registrations of the SVG tags.
#include <atomic>
#include <cmath>
#include <mutex>

#include "fhtsvg/svgelements.h"
#include "fhtsvg/svghelpers.h"
#include "fhtsvg/svgscopes.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmlpars/attributes.h"

namespace ht {

HT_IMPLEMENT_CLASS(TSVGUseElement, THtNodeClassOf<TSVGUseElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGDefsElement, THtNodeClassOf<TSVGDefsElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGClipPathElement, THtNodeClassOf<TSVGClipPathElement>, TSVGBaseElement)
HT_IMPLEMENT_CLASS(TSVGForeignObject, THtNodeClassOf<TSVGForeignObject>, TElement)

thread_local int TUseBoxing::Depth = 0;

TSVGBaseElement* TSVGUseElement::ResolveReference() {
  THtAttributes* attrs = Attributes();
  if (!attrs) return nullptr;
  String id;
  bool found = false;
  for (int i = 0; i < attrs->Count && !found; ++i) {
    const String name = attrs->GetName(i);
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, u":href") == 0) {
      id = attrs->GetValue(i);
      found = true;
    }
  }
  if (!found || id.empty()) return nullptr;
  id.erase(0, 1);
  auto* root = ObjectAs<TSVGElement>(Container);
  if (!root || id.empty()) return nullptr;
  auto* e = ObjectAs<TSVGBaseElement>(root->FindNodebyAttr(u"", u"id", id));
  if (!e || HasAsParent(e) || e == this) return nullptr;
  return e;
}

void TSVGUseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  // A chain of references that comes back here draws nothing again.
  if (FBusy) return;
  THtCanvas* c = Surface();
  TSVGElementStyle* s = SVGStyle();
  TSVGBaseElement* ref = ResolveReference();
  if (!c || !s || !ref) return;
  TBusyScope busy(FBusy);
  TSVGStateGuard state(c);
  if (HasAttribute(u"x") || HasAttribute(u"y")) {
    const float x = s->X.ToPixels(), y = s->Y.ToPixels();
    state.Save();
    c->TranslateTransform(std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0);
  }
  // The colours of this "use" paint the referenced element while it draws
  // here only; its own values come back afterwards.
  TSVGElementStyle* rs = ref->SVGStyle();
  struct TColours {
    TSVGElementStyle* S;
    uint32_t Fill, Stroke;
    ~TColours() {
      if (S) {
        S->Fill = Fill;
        S->Stroke = Stroke;
      }
    }
  } saved{rs, rs ? rs->Fill : 0, rs ? rs->Stroke : 0};
  if (rs) {
    if (HasAttribute(u"fill") || s->PropertySet.Contains(cspFill)) rs->Fill = s->Fill;
    if (HasAttribute(u"stroke") || s->PropertySet.Contains(cspStroke)) rs->Stroke = s->Stroke;
  }
  // An element inside "defs" was never styled by its own display pass.
  if (!ref->FStyle || ref->FStyle->PropertySet.Count() == 0)
    if (Document && Document->Styles) ref->CalcStyle(Document->Styles);
  if (ref->FStyle && ref->FStyle->fDisplay == dsNone && ObjectAs<TSVGDefsElement>(ref)) return;
  const bool hidden = ref->FStyle && ref->FStyle->fDisplay == dsNone;
  if (hidden) ref->FStyle->fDisplay = dsInline;
  try {
    {
      TUseBoxing boxing;
      ref->CalcBoxes(Flow);
    }
    ref->Draw(Flow, DI);
  } catch (...) {
    if (hidden) ref->FStyle->fDisplay = dsNone;
    throw;
  }
  if (hidden) ref->FStyle->fDisplay = dsNone;
}

void TSVGUseElement::AddToPath(THtPath* Path) {
  if (FBusy) return;
  TSVGBaseElement* ref = ResolveReference();
  if (!ref) return;
  TBusyScope busy(FBusy);
  ref->AddToPath(Path);
}

bool TSVGDefsElement::CalcStyle(TCSSStyleSheet* Styles) {
  bool r = false;
  if (Flags.Contains(efSelfStyleProcessed) && FStyle && FStyle->PropertySet.Count() > 0)
    Flags.Include(efStyleCalculated);
  else
    r = TSVGBaseElement::CalcStyle(Styles);
  if (FStyle) FStyle->fDisplay = dsNone;
  return r;
}

// --- foreign objects ---

void TSVGForeignObject::FindContainer() {
  TStyledHTMLNode* c = nullptr;
  for (TElement* p = Parent(); p && !c; p = p->Parent())
    if (ObjectAs<TSVGElement>(p)) c = p;
  if (!c) c = Document;
  if (c != Container) {
    Container = c;
    CalcFontSize();
  }
}

void TSVGForeignObject::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  if (svg::IsOneOf(Param, {u"display", u"font-size", u"opacity", u"transform", u"text-anchor"}))
    AddVirtualCSS2(Param, Value);
  else if (Param == u"font-family")
    AddVirtualCSS2(Param, u"'" + String(Value) + u"'");
  else if (Param == u"x")
    AddVirtualCSS2(u"left", Value);
  else if (Param == u"y")
    AddVirtualCSS2(u"top", Value);
}

void TSVGForeignObject::GetTransformOrigin(float& OX, float& OY, float, float, const TTransform& T) {
  svg::UserSpaceOrigin(this, OX, OY, T);
}

void TSVGForeignObject::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  // The content is in user space already: no offsets of the page apply.
  THtDrawInfo di = DI;
  di.CX = di.CY = 0;
  TElement::DrawInnerElements(Flow, di);
}

void TSVGForeignObject::NormalizeStyle() {
  TElement::NormalizeStyle();
  if (!FStyle || !OwnsStyle()) return;
  TStyledHTMLNode* c = Container;
  FStyle->ZIndex = c && c != this && c->FStyle ? c->FStyle->ZIndex : 0;
}

bool TSVGForeignObject::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TElement::CalcStyle(Styles);
  // An absolute box is a block, whatever its display said.
  if (FStyle) {
    FStyle->fPosition = epAbsolute;
    if (FStyle->fDisplay == dsInline) FStyle->fDisplay = dsBlock;
  }
  return r;
}

// --- start-up ---

namespace {
std::atomic<int> StartCount{0};
}

// The properties join the process-wide property table once: style maps sized
// after them would be read past their end if they were numbered again. The
// element classes go into the document engine's registry, which a restart of
// the engine frees, so a start after a shutdown registers them again.
void FhtSvgStartup() {
  if (StartCount.fetch_add(1) != 0) return;
  static std::once_flag properties;
  std::call_once(properties, RegisterSVGProperties);
  RegisterElementClass(u"svg", TSVGElement::StaticClass());
  RegisterElementClass(u"g", TSVGGElement::StaticClass());
  RegisterElementClass(u"rect", TSVGRectElement::StaticClass());
  RegisterElementClass(u"line", TSVGLineElement::StaticClass());
  RegisterElementClass(u"path", TSVGPathElement::StaticClass());
  RegisterElementClass(u"polygon", TSVGPolyLineElement::StaticClass());
  RegisterElementClass(u"polyline", TSVGPolyLineElement::StaticClass());
  RegisterElementClass(u"ellipse", TSVGEllipseElement::StaticClass());
  RegisterElementClass(u"circle", TSVGCircleElement::StaticClass());
  RegisterElementClass(u"text", TSVGTextElement::StaticClass());
  RegisterElementClass(u"tspan", TSVGTextElement::StaticClass());
  RegisterElementClass(u"image", TSVGImageElement::StaticClass());
  for (const char16_t* t : {u"radialelement", u"stop", u"symbol"})
    RegisterElementClass(t, TSVGBaseElement::StaticClass());
  RegisterElementClass(u"use", TSVGUseElement::StaticClass());
  RegisterElementClass(u"foreignobject", TSVGForeignObject::StaticClass());
  for (const char16_t* t : {u"radialgradient", u"lineargradient", u"defs"})
    RegisterElementClass(t, TSVGDefsElement::StaticClass());
  RegisterElementClass(u"clippath", TSVGClipPathElement::StaticClass());
}

void FhtSvgShutdown() { StartCount.fetch_sub(1); }

}  // namespace ht
