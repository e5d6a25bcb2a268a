/*
 * Ties an element of the HTML tree to the document it stands in. Moving an element hands the new
 * document down its subtree, looks up layout containers again and clears the calculated-style
 * flag, while flags set on the document ask for restyling, layout or repainting. Viewport sizes,
 * default fonts and colours are answered from the document, with a fallback for a detached
 * element. Events are either queued on the document or run at once through its script adapter, and
 * a per-thread chain of watches tells the running code whether a script freed the element.
 */
#include "htmldraw/dom/element.h"

#include <cmath>
#include <vector>

#include "base/exceptions.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/measure.h"
#include "htmldraw/paint/positionupdates.h"
#include "htmlpars/elementclasses.h"
#include "htmlpars/nodepool.h"
#include "htmlpars/treeepoch.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/faststringlist.h"

namespace ht {

HT_IMPLEMENT_CLASS(TElementList, THtObjectListClassOf<TElementList>, THtNodeList)
HT_IMPLEMENT_CLASS(TElement, THtNodeClassOf<TElement>, TStyledHTMLNode)

// --- TElementList ---------------------------------------------------------------

TElement* TElementList::GetElement(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return static_cast<TElement*>(GetNode(Index));
}

TElement* TElementList::GetChild(int Index) const { return static_cast<TElement*>(Get(Index)); }

// --- construction and destruction ------------------------------------------------

namespace {
// Head of the chain, newest watch first, linked through FPrevious. Being thread-local, it only
// reports elements destroyed on the thread that made the watch.
thread_local TElementWatch* GWatches = nullptr;
}

TElementWatch::TElementWatch(const TElement* E) : FElement(E), FPrevious(GWatches) { GWatches = this; }

TElementWatch::~TElementWatch() {
  // Usually the newest; watches kept in a list may end in another order.
  TElementWatch** p = &GWatches;
  while (*p && *p != this) p = &(*p)->FPrevious;
  // p now addresses the link that leads to this watch, either GWatches or another watch's
  // FPrevious. With C, B, A chained and B ending, C's link is set to A.
  if (*p) *p = FPrevious;
}

void TElementWatch::ElementGone(const TElement* E) {
  // The whole chain is walked, since nested calls can hold several watches on one element.
  for (TElementWatch* w = GWatches; w; w = w->FPrevious)
    if (w->FElement == E) w->FGone = true;
}

TElement::~TElement() { FMarks &= ~nmElement; }

void TElement::AfterConstruction() {
  TStyledHTMLNode::AfterConstruction();
  M = THtMatrixData{};
  // Its item buffer, like its runs, comes from the pool of the first
  // layout, which makes it.
  LineBlocks = new THtLineBlocks(&kNodePoolBuffers);
}

// The destroying flag, the watches and the document's notice come first, while the element's
// fields are still whole; only then are its parts released.
void TElement::BeforeDestruction() {
  Flags.Include(efDestroying);
  if (GWatches) TElementWatch::ElementGone(this);
  ForgetPositions(this);
  if (Document && Document != this && !Document->Destroying()) Document->ElementDestroyed(this);
  delete std::exchange(LineBlocks, nullptr);
  FreeAndNil(SelfFlow);
  // The field is emptied before the object is freed, so code reached during its destruction finds
  // no half-destroyed generated element here.
  if (TStyledHTMLNode* b = std::exchange(Before, nullptr)) FreeObject(b);
  if (TStyledHTMLNode* a = std::exchange(After, nullptr)) FreeObject(a);
  FreeAndNil(OverflowData);
  // Leaves null behind, so the destructor of TElementExtras does not delete the listeners a second
  // time.
  if (FElementExtras) delete std::exchange(FElementExtras->EventListeners, nullptr);
  delete std::exchange(MJoint, nullptr);
  TStyledHTMLNode::BeforeDestruction();
}

THtNodeList* TElement::GetNodes() {
  if (!FNodes) FNodes = NewObject<TElementList>();
  return FNodes;
}

// A child without a style shares the parent's object, not a copy. A child with its own style
// inherits only once the parent's values are calculated; one that shares some other element's
// style is left alone, because inheriting would write into that element's style.
void TElement::LinkChildStyle(TElement* Child) {
  if (!Child->FStyle) {
    Child->FStyle = FStyle;
  } else if (Flags.Contains(efStyleCalculated) && FStyle && Child->OwnsStyle()) {
    Child->FStyle->Inherit(FStyle);
  }
}

THtNode* TElement::CreateChild(const THtNodeClass* NodeClass) {
  THtNode* n = TStyledHTMLNode::CreateChild(NodeClass);
  if (auto* e = ObjectAs<TElement>(n)) {
    e->Document = Document;
    if (Document) e->Index = Document->GenIndex() * kIndexStep;
    LinkChildStyle(e);
  }
  return n;
}

THtNode* TElement::AddChild(const THtNodeClass* NodeClass) {
  THtNode* n = TStyledHTMLNode::AddChild(NodeClass);
  if (auto* e = ObjectAs<TElement>(n)) {
    if (Document) e->Index = Document->GenIndex() * kIndexStep;
    // Before this element is styled there is no need to look for the box; the style pass finds it.
    if (Flags.Contains(efStyleCalculated)) e->FindContainer();
    LinkChildStyle(e);
  }
  return n;
}

namespace {

// A moved element's container, and those of its descendants whose box
// lies above it (the content of inline elements), may be boxes of the old
// place that are freed before the next style pass reads them.
void RefindContainers(TElement* E) {
  // An element never laid out (a copy made by an edit) finds its box in the
  // style pass, but content moved into it may still hold the old one.
  if (E->Container) E->FindContainer();
  for (int i = 0; i < E->Count(); ++i) {
    TElement* c = E->GetChild(i);
    // A child whose container is E itself is skipped with its subtree, as its box moved along with
    // E. For a moved span holding a b, both contained by an outer div, both are looked up again.
    if (c && c->Container && c->Container != E) RefindContainers(c);
  }
}

// Every element of E's subtree belongs to Doc: content built detached or
// in another document sends its notices (an element freed, a style
// changed) to the document it now stands in. A document met inside keeps
// its own.
void PassDocument(TElement* E, THtDocument* Doc) {
  // An explicit stack instead of recursion, so deeply nested markup does not use up the call
  // stack.
  std::vector<TElement*> todo{E};
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    e->Document = Doc;
    // A child that already names Doc is not entered, so its subtree is taken to agree with it.
    for (int i = 0; i < e->Count(); ++i)
      if (auto* c = ObjectAs<TElement>(e->GetChild(i)); c && c->Document != Doc && !ObjectAs<THtDocument>(c))
        todo.push_back(c);
  }
}

}  // namespace

void TElement::SetParent(THtNode* Value) {
  const bool moved = FParent != Value;
  // The epoch advances only on a real change of parent; setting the same parent again still
  // restyles below.
  if (moved) AdvanceTreeEpoch();
  FParent = Value;
  if (auto* p = ObjectAs<TElement>(Value))
    PassDocument(this, p->Document);
  else if (!Value)
    Container = nullptr;  // a detached element keeps no link to a box that may go
  // Must follow the assignment of FParent and the document, because the search for a container
  // starts from the new place.
  if (moved && Value) RefindContainers(this);
  // Runs after PassDocument, so the new document is the one marked. Forcing marks it even while it
  // is not active.
  StyleChanged(true);
}

const THtNodeClass* TElement::GetElementClass(StringView ATag, THtNode*) {
  return ElementClasses()->GetElementClass(ATag);
}

// --- markup changes --------------------------------------------------------------

THtmlNode* TElement::AddHTML(const String& HTML) {
  THtmlNode* first = TStyledHTMLNode::AddHTML(HTML);
  if (Document) Document->RecalcStyles();
  return first;
}

THtmlNode* TElement::InsertHTML(const String& HTML) {
  const THtNodeClass* cls = GetElementClass(u"div");
  THtNode* n = cls ? cls->Create() : nullptr;
  auto* tmp = ObjectAs<TElement>(n);
  if (!tmp) {
    FreeObject(n);
    return nullptr;
  }
  // A temporary div takes the parsed nodes, which are then moved up into this element before the
  // emptied div is deleted.
  tmp->SetTag(u"div");
  InsertAfter(nullptr, tmp);
  tmp->Parse(HTML);
  // Read before the move, after which tmp has no children. Null when the markup gave no nodes.
  THtmlNode* first = tmp->Count() > 0 ? tmp->GetNode(0) : nullptr;
  tmp->MoveChildrentoParent(true);
  DeleteChild(tmp);
  if (Document) Document->RecalcStyles();
  return first;
}

void TElement::SetInnerHTML(const String& Value) {
  Flags.Exclude(efSelfStyleProcessed);
  TStyledHTMLNode::SetInnerHTML(Value);
  if (SelfFlow) {
    // CreateSelfFlow returns an existing flow unchanged, so the old one has to go first for the
    // new content to get a fresh one.
    FreeAndNil(SelfFlow);
    CreateSelfFlow();
  }
  CalcDocumentStyle();
  if (Document) {
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
    Document->NeedReindex = true;
  }
}

void TElement::SetOuterHTML(const String& Value) {
  Flags.Exclude(efSelfStyleProcessed);
  FreeAndNil(SelfFlow);
  // Only an owned style is emptied; clearing a shared one would strip the declarations of the
  // element it belongs to.
  if (FStyle && OwnsStyle()) {
    FStyle->FProps.clear();
    FStyle->PropertySet.Clear();
    FStyle->DeclarationsChanged();
    FStyle->FLastProps.clear();
  }
  TStyledHTMLNode::SetOuterHTML(Value);
  StyleChanged(true);
  if (Document) {
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
    Document->NeedReindex = true;
  }
}

void TElement::SetInnerText(const String& Value) {
  TStyledHTMLNode::SetInnerText(Value);
  if (Document) {
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

void TElement::SetSelfStyle(const String& Value) {
  TStyledHTMLNode::SetSelfStyle(Value);
  // Cleared so that the new style text is processed again instead of being taken as already
  // applied.
  Flags.Exclude(efSelfStyleProcessed);
}

// --- document answers --------------------------------------------------------------

bool TElement::QuirksMode() { return Document ? Document->QuirksModeFlag : true; }

const TRectF* TElement::ViewportRect() {
  return Document ? &Document->FViewportRect : TStyledHTMLNode::ViewportRect();
}

// A pointer into the document rather than a value: whoever keeps it sees later page sizes, but
// must not use it after the document is gone.
const float* TElement::PageWidthRef() { return Document ? &Document->PageWidthPixels : nullptr; }
const float* TElement::PageHeightRef() { return Document ? &Document->PageHeightPixels : nullptr; }

// On screen the page is the viewport; a printed page's fixed boxes keep
// their container's sizes.
const float* TElement::ViewportSizeRef(bool Height) {
  if (!Document || Document->Paged) return nullptr;
  return Height ? &Document->PageHeightPixels : &Document->PageWidthPixels;
}

// The user's size is kept once per document and reported only by its SizingElement; other elements
// answer 0.
int TElement::GetUserWidth() {
  return Document && Document->SizingElement == this ? Document->FUserWidth : 0;
}
int TElement::GetUserHeight() {
  return Document && Document->SizingElement == this ? Document->FUserHeight : 0;
}
void TElement::SetUserWidth(int Value) {
  if (Document) Document->FUserWidth = Value;
}
void TElement::SetUserHeight(int Value) {
  if (Document) Document->FUserHeight = Value;
}

void TElement::CalcFontSize() {
  // A shared style belongs to the element that made it: only that one
  // computes into it.
  if (!FStyle || !OwnsStyle()) return;
  const TMeasure size = FStyle->FontSize();
  FStyle->IntFontSize = size.ToPixels();
  // Viewport units tie the font size to the window. A calc expression may contain them, so it
  // counts as dependent without being examined. The flag is only ever raised here, not lowered.
  if (Document && (size.FMUnit == muVW || size.FMUnit == muVH || size.Calc)) Document->DependOnViewport = true;
  FStyle->MonospaceFont = FStyle->MonospaceOnly();
  FStyle->AbsoluteFontSize = FStyle->FontSizeIsAbsolute();
}

String TElement::DefaultFontName() {
  return Document ? Document->FDefaultFontName : TStyledHTMLNode::DefaultFontName();
}
THAlign TElement::DefaultTextAlign() {
  return Document ? Document->FDefaultTextAlign : TStyledHTMLNode::DefaultTextAlign();
}
uint32_t TElement::DefaultTextColor() {
  return Document ? Document->FDefaultTextColor : TStyledHTMLNode::DefaultTextColor();
}

float TElement::ZoomFactor() {
  if (!Document || !Document->Surface || Document->Surface->DPI() <= 0) return 1;
  // The scale is taken relative to 96 DPI: factor 1.5 at 96 DPI gives 1.5, and factor 2 at 192 DPI
  // gives 1. The test above keeps a zero DPI out of the division.
  return Document->Surface->ScaleFactor() * 96.0f / static_cast<float>(Document->Surface->DPI());
}

void TElement::StyleChanged(bool ForceRecalc) {
  Flags.Exclude(efStyleCalculated);
  if (Document && (Document->Active || ForceRecalc)) {
    Document->Changed = true;
    // A sibling rule such as a + b can depend on this element, so the next sibling is styled again
    // too.
    if (FParent)
      if (auto* n = static_cast<TElement*>(FNextSibling)) n->Flags.Exclude(efStyleCalculated);
  }
}

int TElement::StartLine() {
  THtLineBlock* r = FirstRun();
  return r ? r->Line : 0;
}

void TElement::SetStyleCalculated(bool Value) {
  if (Value)
    Flags.Include(efStyleCalculated);
  else
    Flags.Exclude(efStyleCalculated);
}

// No checks here: FNodes must exist and the index must lie below Count(), as in the loops of this
// class.
TElement* TElement::GetChild(int AIndex) const { return static_cast<TElement*>(FNodes->GetNode(AIndex)); }

TFlow* TElement::CreateSelfFlow() {
  if (!SelfFlow) SelfFlow = NewObject<TFlow>(this);
  return SelfFlow;
}

// --- neutral slots (bodies arrive with layout, painting and input) -----------------


void TElement::NotifyParent(TElement* Sender, int Code, int Value) {
  // Only passes the notice on; it climbs the parents and ends quietly at the root if no class on
  // the way handles it.
  if (TElement* p = Parent()) p->NotifyParent(Sender, Code, Value);
}

void TElement::ResetJointMatrix() {
  delete std::exchange(MJoint, nullptr);
  // Generated elements are not in the child list, so they are visited separately.
  if (auto* b = ObjectAs<TElement>(Before)) b->ResetJointMatrix();
  if (auto* a = ObjectAs<TElement>(After)) a->ResetJointMatrix();
  for (int i = 0, n = Count(); i < n; ++i)
    if (auto* c = ObjectAs<TElement>(FNodes->GetNode(i))) c->ResetJointMatrix();
}

void TElement::HideControls() {
  for (int i = 0, n = Count(); i < n; ++i)
    if (auto* c = ObjectAs<TElement>(FNodes->GetNode(i))) c->HideControls();
}

void TElement::CalcDocumentStyle() {
  if (Document) CalcStyle(Document->Styles);
}
void TElement::ParseStyles(const String&) {}
int TElement::AbsolutePositionDelta() { return 0; }
void TElement::CalcTableColumns() {}
int TElement::LastChar() { return 0; }
THtLineBlock* TElement::FirstRun() {
  // Null before layout has made any runs, and again after BeforeDestruction releases LineBlocks,
  // so callers test the result as StartLine does.
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : nullptr;
}
THtLineBlock* TElement::LastRun() {
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(LineBlocks->Count() - 1) : nullptr;
}
THtLineBlock* TElement::LastVisibleRun() { return LastRun(); }
void TElement::Focus() {}

// --- small queries ----------------------------------------------------------------

bool TElement::IsFixed() {
  auto fixedPos = [](TStyledHTMLNode* n) {
    return n->FStyle && (n->FStyle->Position() == epFixed || n->FStyle->Position() == epRunning);
  };
  if (fixedPos(this)) return true;
  // Ancestor boxes count only when the document has fixed attachments; otherwise content inside a
  // fixed box answers false. The walk stops at the document or at a box that is its own container.
  if (Document && Document->HasFixedAttachment)
    for (TStyledHTMLNode* c = Container; c && c != Document && c->Container != c; c = c->Container)
      if (fixedPos(c)) return true;
  return false;
}

bool TElement::InView() { return BoxInView(SurfaceLeft(), SurfaceTop()); }

void TElement::DeleteAllAnimations() {
  // With no exception given, every animation of this element goes, including ended ones not yet
  // delivered.
  if (Document) Document->DeleteElementAnimations(this, nullptr);
}

// --- fields kept beside the element ----------------------------------------------------

TElementExtras::~TElementExtras() { delete EventListeners; }

TElementExtras& TElement::EditElementExtras() {
  if (!FElementExtras) FElementExtras = std::make_unique<TElementExtras>();
  return *FElementExtras;
}

// --- events and scripts -------------------------------------------------------------

void TElement::AddEventListener(const String& Event, TObject* AHandler) {
  // A reference to the pointer, so the list made on first use is stored in the extras themselves.
  TStringList*& listeners = EditElementExtras().EventListeners;
  if (!listeners) listeners = new TStringList();
  listeners->AddObject(Event, AHandler);
}

void TElement::RunEvent(const String& Event, TShiftState Shift) {
  // Queued, not run here, which lets AnimationEnded call it from the ticker; RunImmediateEvent is
  // the one that runs handlers at once.
  if (Document) Document->QueueEvent(this, Event, Shift);
}

void TElement::RunImmediateEvent(const String& Event) {
  if (!Document) return;
  THtScriptAdapter* sa = Document->GetScriptAdapter();
  // Nothing runs once the document's current event has been stopped.
  if (!sa || (Document->Event && Document->Event->Stopped)) return;
  // For the event click this reads the attribute onclick. The inline script goes first, then the
  // listener.
  const String script = GetAttribute(u"on" + Event);
  if (!script.empty()) {
    // The script may free the element.
    TElementWatch watch(this);
    sa->Run(this, Event, script);
    // After the element is freed even EventListeners() would read dead memory, so the listener is
    // skipped.
    if (watch.Gone()) return;
  }
  if (TStringList* listeners = EventListeners()) {
    const int i = listeners->IndexOf(Event);
    // Bounds 0 to -1 make an empty argument array; the calls below use 0 to 0 for one argument and
    // 0 to 1 for two.
    if (i >= 0) sa->RunFunction(this, listeners->GetObject(i), Variant::CreateArray(0, -1, 12));
  }
}

namespace {
// An object reference as the scripts receive it: an unsigned 64-bit integer.
Variant ObjectVariant(const TObject* Obj) {
  // Going through uintptr_t widens a 32-bit address with zeros, so 0x80000000 does not turn
  // negative.
  return Variant::FromInt(varUInt64, static_cast<int64_t>(reinterpret_cast<uintptr_t>(Obj)));
}
}  // namespace

void TElement::CallScriptFunction(TObject* Func) {
  if (!Document) return;
  if (THtScriptAdapter* sa = Document->GetScriptAdapter()) {
    Variant params = Variant::CreateArray(0, 0, 12);
    params.PutArrayItem(0, ObjectVariant(this));
    sa->RunFunction(this, Func, params);
  }
}

int TElement::CallScriptFunctionEx(TObject* Func, THtNode* Other) {
  if (!Document) return 0;
  THtScriptAdapter* sa = Document->GetScriptAdapter();
  if (!sa) return 0;
  Variant params = Variant::CreateArray(0, 1, 12);
  params.PutArrayItem(0, ObjectVariant(this));
  params.PutArrayItem(1, ObjectVariant(Other));
  Variant r = sa->RunFunction(this, Func, params);
  // A script that returns nothing counts as 0, the same answer as having no document or adapter.
  // The element is not touched after the call, so no watch is needed.
  return r.IsNull() || r.IsEmpty() ? 0 : r.AsInteger();
}

}  // namespace ht
