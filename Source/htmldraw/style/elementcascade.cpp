// The per-element cascade: the element's inline sheet, matching against the
// user-agent and document sheets on the document's scratch weight lists,
// the fix-ups after the cascade (stacking layers, blockification, table
// cells in other classes), change detection and the walk into children.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/numconv.h"
#include "base/threads.h"
#include "htmlani/animators.h"
#include "htmlcss/borderrecord.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/freshcontainer.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/style/childstyles.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/layout/overflow.h"
#include "htmldraw/style/selfstyles.h"
#include "htmldraw/table/tableelements.h"
#include "htutils/strutils.h"

namespace ht {

using boxrules::OutOfFlowStyle;

namespace {

// z-index values are kept apart by a factor of three so positioned boxes
// without a z-index (1) fit between declared layers; the bound keeps the
// product inside 32 bits for any declared value.
constexpr int kMaxZIndex = 100000000;

}  // namespace

const TBaseElementStyleClass* TElement::ComputedStyleClass() { return TElementStyle::StaticClass(); }

void TElement::ApplyStyleTransitions() {
  if (auto* s = AsElementStyle(FStyle)) s->ApplyTransitions();
}

void TElement::CalcPseudoElements() {
  PseudoClasses.Clear();
  DefaultStyleSheet()->GetElementPseudoClasses(this, PseudoClasses);
  if (Document && Document->Styles) Document->Styles->GetElementPseudoClasses(this, PseudoClasses);
}

void TElement::ResetStyle() {
  TStyledHTMLNode::ResetStyle();
  if (FStyle && Document && Document->BodyElement && Document->BodyElement->FStyle)
    FStyle->CalculatedTextStyle = Document->BodyElement->FStyle->CalculatedTextStyle;
}

namespace {

// Gives list item E its number, following the item before it (Last).
void NumberListItem(TElement* E, int64_t& Last, bool First) {
  int n = 0;
  if (TryStrToInt(Trim(E->GetAttribute(u"value")), n)) {
    Last = n;
  } else if (First) {
    int start = 1;
    auto* list = E->Parent();
    Last = list && TryStrToInt(Trim(list->GetAttribute(u"start")), start) ? start : 1;
  } else {
    Last = std::min<int64_t>(Last + 1, INT32_MAX);
  }
  E->ListNumber = static_cast<int>(Last);
}

// The pseudo-classes a child takes from its place among its parent's
// children; the others in its CurrentPC (pointer and focus states, a
// link, :checked) are set by other code and never touched here.
const TCSSPseudo kChildPlaces{pcFirstChild, pcLastChild, pcOnlyChild};
const TCSSPseudo kTypePlaces{pcFirstOfType, pcOnlyOfType};

// The child places of a child that is First and/or Last among the tagged
// children of a parent with N child nodes; a lone node of any kind takes
// every place, the of-type ones too.
TCSSPseudo ChildPlaces(int N, bool First, bool Last) {
  if (N == 1) return kChildPlaces + kTypePlaces;
  TCSSPseudo r;
  if (First) r.Include(pcFirstChild);
  if (Last) r.Include(pcLastChild);
  if (First && Last) r.Include(pcOnlyChild).Include(pcFirstOfType).Include(pcOnlyOfType);
  return r;
}

// Sets the bits of Places in PC as Now has them: a child that left a
// place loses its bit, so its style no longer follows the place. The
// bits that changed.
TCSSPseudo SetPlaces(TCSSPseudo& PC, const TCSSPseudo& Places, const TCSSPseudo& Now) {
  const TCSSPseudo was = PC * Places;
  const TCSSPseudo now = Now * Places;
  PC = (PC - Places) + now;
  return (was - now) + (now - was);
}

// Whether a rule of the built-in sheet or of Styles reads one of Bits of
// the element it styles (Subject) or of another one, an ancestor or a
// sibling before it (Other).
void RulesRead(const TCSSStyleSheet* Styles, const TCSSPseudo& Bits, bool& Subject, bool& Other) {
  Subject = Other = false;
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()), Styles}) {
    if (!s) continue;
    for (int i = 0, n = static_cast<int>(Bits.Bits().size()); i < n; ++i)
      if (const auto pc = static_cast<TCSSPseudoClass>(i); Bits.Contains(pc)) s->ReadsPseudoClass(pc, Subject, Other);
  }
}

// A child whose place bits changed (Changed) after it was styled is styled
// again where a rule reads them; where one reads them of another element,
// so are the siblings after it (a sibling rule reads them; the child's own
// subtree follows it, restyled with it).
void RestyleMoved(TElement* E, const TCSSPseudo& Changed, const TCSSStyleSheet* Styles) {
  if (Changed.Empty() || !E->StyleCalculated()) return;
  bool subject = false, other = false;
  RulesRead(Styles, Changed, subject, other);
  if (subject || other) E->SetStyleCalculated(false);
  if (other)
    for (THtNode* s = E->NextSibling(); s; s = s->NextSibling())
      if (auto* e = ObjectAs<TElement>(s)) e->SetStyleCalculated(false);
}

}  // namespace

// Structural pseudo-classes of every child, in one walk over the children
// (a walk per child would make wide parents quadratic). Each child's
// place bits are set from where it is now: a child that left a first,
// last or only place loses the bit and is styled again. Also records each
// child's index among the siblings of its tag, which list markers count
// from.
void TElement::CalcStructuralPseudoClasses() {
  if (!FNodes) return;
  THtNodeList* nodes = FNodes;
  const int n = nodes->Count();
  THtNode* first = nullptr;
  THtNode* last = nullptr;
  struct TTypeCount {
    int Seen = 0;
    int Total = 0;
    int64_t Number = 0;  // the last list item's number
  };
  std::unordered_map<String, TTypeCount> types;
  ChildrenVisited += n;
  for (int i = 0; i < n; ++i) {
    THtNode* c = nodes->GetNode(i);
    if (c->FTag.empty()) continue;
    if (!first) first = c;
    last = c;
    ++types[c->FTag].Total;
  }
  for (int i = 0; i < n; ++i) {
    auto* e = ObjectAs<TElement>(nodes->GetNode(i));
    if (!e) continue;
    TTypeCount* tc = e->FTag.empty() ? nullptr : &types[e->FTag];
    e->SiblingTagIndex = tc ? tc->Seen++ : 0;
    if (tc && e->FTag == u"li") NumberListItem(e, tc->Number, e->SiblingTagIndex == 0);
    if (!e->FStyle || !e->OwnsStyle()) continue;
    TCSSPseudo places = ChildPlaces(n, first == e, last == e);
    if (tc && tc->Total == 1) places.Include(pcOnlyOfType).Include(pcFirstOfType);
    else if (tc && e->SiblingTagIndex == 0) places.Include(pcFirstOfType);
    RestyleMoved(e, SetPlaces(e->FStyle->CurrentPC, kChildPlaces + kTypePlaces, places),
                 Document ? Document->Styles : nullptr);
  }
}

namespace {

// The elements whose children the style pass leaves alone (CalcStyle
// returns before them).
bool ChildrenUnstyled(const TElement* E) {
  if (E->TagType == htScript || E->TagType == htStyle || E->TagType == htComment || E->TagType == htDirective)
    return true;
  // Most tags are told apart by their length alone.
  const size_t n = E->FTag.size();
  return (n == 6 && SameText(E->FTag, u"script")) || (n == 5 && SameText(E->FTag, u"style"));
}

// The node after N and all it holds in document order.
THtNode* PastSubtree(THtNode* N) { return N->Last()->NextNode(); }

// Whether E and every element the pass styles below it are styled.
bool StyledThrough(TElement* E) {
  if (!E->StyleCalculated()) return false;
  if (ChildrenUnstyled(E)) return true;
  THtNode* end = PastSubtree(E);
  for (THtNode* n = E->NextNode(); n && n != end;) {
    auto* e = ObjectAs<TElement>(n);
    if (e && !e->StyleCalculated()) return false;
    n = e && ChildrenUnstyled(e) ? PastSubtree(n) : n->NextNode();
  }
  return true;
}

// The parent whose pass CalcUnstyledChildStyles runs, and the children
// CalcChildStylesOf names.
thread_local const TElement* UnstyledChildrenOf = nullptr;
thread_local const std::vector<TElement*>* OnlyChildren = nullptr;

// Whether the pass of UnstyledChildrenOf passes C over. A child the
// caller did not name is styled where it is (a change marks the next
// sibling of the element changed); below it, nothing waits.
bool PassedOver(TElement* C) {
  if (!OnlyChildren) return StyledThrough(C);
  return C->StyleCalculated() && std::find(OnlyChildren->begin(), OnlyChildren->end(), C) == OnlyChildren->end();
}

// --- boxes out of the lines -----------------------------------------------------------------------
// An element's efHasOutOfFlowElements says that a box below it, or one it
// generates, stands out of the lines (floated, positioned out of the flow,
// or shifted). The hit searches pass over the blocks it calls plain and
// positioned boxes are placed through it, so a restyle keeps it exact both
// ways: set where such a box comes, cleared where the last one goes.

// Whether E brings such a box to its parent: E itself, shown, or one below
// it.
bool BringsOutOfFlow(TElement* E) {
  if (E->IsText()) return false;
  if (E->Flags.Contains(efHasOutOfFlowElements)) return true;
  const TBaseElementStyle* s = E->FStyle;
  return s && E->Flags.Contains(efVisible) && (OutOfFlowStyle(s) || s->fPosition == epRelative);
}

bool GeneratesOutOfFlow(TElement* E) {
  return (E->Before && E->Before->FStyle && OutOfFlowStyle(E->Before->FStyle)) ||
         (E->After && E->After->FStyle && OutOfFlowStyle(E->After->FStyle));
}

// E's flag from its generated boxes and its children.
bool HoldsOutOfFlow(TElement* E) {
  if (GeneratesOutOfFlow(E)) return true;
  for (int i = 0, n = E->Count(); i < n; ++i)
    if (BringsOutOfFlow(E->GetChild(i))) return true;
  return false;
}

void PutOutOfFlow(TElement* E, bool Value) {
  if (Value)
    E->Flags.Include(efHasOutOfFlowElements);
  else
    E->Flags.Exclude(efHasOutOfFlowElements);
}

// The element whose children's pass runs: it takes its flag from them at
// the end of the pass.
thread_local const TElement* ChildPassOf = nullptr;

class TChildPass {
 public:
  explicit TChildPass(const TElement* E) : FOuter(std::exchange(ChildPassOf, E)) {}
  TChildPass(const TChildPass&) = delete;
  TChildPass& operator=(const TChildPass&) = delete;
  ~TChildPass() { ChildPassOf = FOuter; }

 private:
  const TElement* FOuter;
};

// What E brings to its parent changed outside the parent's pass: each
// ancestor takes its flag again from its children, up to one that keeps
// it or whose pass runs (it takes its flag at the end).
void KeepOutOfFlowUp(TElement* E) {
  for (TElement* a = E->Parent(); a && a != ChildPassOf; a = a->Parent()) {
    const bool now = HoldsOutOfFlow(a);
    if (now == a->Flags.Contains(efHasOutOfFlowElements)) return;
    PutOutOfFlow(a, now);
  }
}

// Watches what E brings to its parent across a restyle of E or of its
// children.
class TOutOfFlowWatch {
 public:
  explicit TOutOfFlowWatch(TElement* E) : FE(E), FBrought(BringsOutOfFlow(E)) {}
  TOutOfFlowWatch(const TOutOfFlowWatch&) = delete;
  TOutOfFlowWatch& operator=(const TOutOfFlowWatch&) = delete;
  ~TOutOfFlowWatch() {
    if (BringsOutOfFlow(FE) != FBrought) KeepOutOfFlowUp(FE);
  }

 private:
  TElement* FE;
  bool FBrought;
};

}  // namespace

namespace {

// Whether a rule of the built-in sheet or of Styles tells a child by its
// place among the children of its tag: only a walk over all of them
// gives those places.
bool RulesReadTypePlaces(const TCSSStyleSheet* Styles) {
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()), Styles}) {
    if (!s) continue;
    for (const TCSSPseudoClass pc : {pcFirstOfType, pcOnlyOfType, pcNthOfType}) {
      bool subject = false, other = false;
      s->ReadsPseudoClass(pc, subject, other);
      if (subject || other) return true;
    }
  }
  return false;
}

bool IsListTag(const String& Tag) { return Tag == u"ul" || Tag == u"ol" || Tag == u"menu" || Tag == u"dir"; }

}  // namespace

bool TElement::CalcNamedChildStyles(TCSSStyleSheet* Styles, const std::vector<TElement*>& Only, bool& Changed) {
  // A child with counters links the children after it; a list item's
  // number counts the items before it; a place among the children of a
  // tag counts the siblings of that tag. Each needs the walk over all.
  if (ChildCounters || Only.empty() || IsListTag(FTag) || RulesReadTypePlaces(Styles)) return false;
  // A rule that reads a child's place of another element (a sibling after
  // it, a descendant) reaches beyond the children looked at below.
  bool placeOfSubject = false, placeOfOther = false;
  RulesRead(Styles, kChildPlaces, placeOfSubject, placeOfOther);
  if (placeOfOther) return false;
  THtNodeList* nodes = FNodes;
  const int n = nodes->Count();
  THtNode* first = nullptr;
  THtNode* last = nullptr;
  for (int i = 0; i < n && !first; ++i, ++ChildrenVisited)
    if (!nodes->GetNode(i)->FTag.empty()) first = nodes->GetNode(i);
  for (int i = n - 1; i >= 0 && !last; --i, ++ChildrenVisited)
    if (!nodes->GetNode(i)->FTag.empty()) last = nodes->GetNode(i);
  // The children named, the siblings after each up to the next tagged one
  // (a change marks the next sibling for the pass), the tagged sibling
  // before each (the old last child where one was added after it; the old
  // first is the one after), and the first and last child: the only ones
  // whose first, last or only place a change among the others can give
  // or take.
  std::vector<TElement*> children;
  children.reserve(Only.size() * 3 + 2);
  const auto add = [&](THtNode* N) {
    auto* e = ObjectAs<TElement>(N);
    if (e && e->FParent == this && std::find(children.begin(), children.end(), e) == children.end())
      children.push_back(e);
  };
  for (TElement* c : Only) {
    if (!c || c->FParent != this) return false;
    add(c);
    for (THtNode* s = c->NextSibling(); s; s = s->NextSibling()) {
      add(s);
      if (!s->FTag.empty()) break;
    }
    for (int i = nodes->IndexOf(c) - 1; i >= 0; --i, ++ChildrenVisited)
      if (!nodes->GetNode(i)->FTag.empty()) {
        add(nodes->GetNode(i));
        break;
      }
  }
  add(first);
  add(last);
  for (const TElement* c : children)
    if (c->FTag == u"li") return false;
  for (TElement* e : children) {
    ++ChildrenVisited;
    // Linked as the walk over all links them: no child before held counters.
    e->PrevCounterSibling = nullptr;
    e->CounterLinked = true;
    if (!e->FStyle || !e->OwnsStyle()) continue;
    // The of-type places need the walk over all: a lone child alone is
    // known to hold them, the others keep theirs (no rule reads them).
    const bool lone = n == 1 || (first == e && last == e);
    RestyleMoved(e, SetPlaces(e->FStyle->CurrentPC, lone ? kChildPlaces + kTypePlaces : kChildPlaces,
                              ChildPlaces(n, first == e, last == e)),
                 Styles);
  }
  bool counters = false, out = false;
  for (TElement* e : children) {
    const bool named = std::find(Only.begin(), Only.end(), e) != Only.end();
    if (named || !e->StyleCalculated()) Changed = e->CalcStyle(Styles) || Changed;
    counters = counters || !e->Counters().empty();
    out = out || BringsOutOfFlow(e);
  }
  // The children not looked at are as they were: a flag the pass may have
  // made stale (a removed child, one that no longer floats) is taken again
  // from all of them.
  if (out || GeneratesOutOfFlow(this))
    Flags.Include(efHasOutOfFlowElements);
  else if (Flags.Contains(efHasOutOfFlowElements))
    PutOutOfFlow(this, HoldsOutOfFlow(this));
  if (counters) {
    // A child that took counters links those after it.
    TElement* withCounters = nullptr;
    for (int i = 0; i < n; ++i, ++ChildrenVisited)
      if (auto* c = ObjectAs<TElement>(nodes->GetNode(i))) {
        c->PrevCounterSibling = withCounters;
        c->CounterLinked = true;
        if (!c->Counters().empty()) withCounters = c;
      }
    ChildCounters = true;
  }
  return true;
}

bool TElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  if (!FNodes) {
    PutOutOfFlow(this, GeneratesOutOfFlow(this));
    return false;
  }
  const TChildPass pass(this);
  const bool unstyledOnly = UnstyledChildrenOf == this;
  bool changed = false;
  if (unstyledOnly && OnlyChildren && CalcNamedChildStyles(Styles, *OnlyChildren, changed)) return changed;
  CalcStructuralPseudoClasses();
  TElement* withCounters = nullptr;
  // The pass meets every child: the flag is taken from them afresh.
  bool out = GeneratesOutOfFlow(this);
  for (int i = 0; i < FNodes->Count(); ++i, ++ChildrenVisited)
    if (auto* c = ObjectAs<TElement>(FNodes->GetNode(i))) {
      c->PrevCounterSibling = withCounters;
      c->CounterLinked = true;
      if (!unstyledOnly || !PassedOver(c)) changed = c->CalcStyle(Styles) || changed;
      if (!c->Counters().empty()) withCounters = c;
      out = out || BringsOutOfFlow(c);
    }
  ChildCounters = withCounters != nullptr;
  PutOutOfFlow(this, out);
  return changed;
}

bool CalcUnstyledChildStyles(TElement* Parent, TCSSStyleSheet* Styles) {
  return CalcChildStylesOf(Parent, Styles, nullptr);
}

bool CalcChildStylesOf(TElement* Parent, TCSSStyleSheet* Styles, const std::vector<TElement*>* Only) {
  const TOutOfFlowWatch watch(Parent);
  const TElement* outer = std::exchange(UnstyledChildrenOf, Parent);
  const std::vector<TElement*>* outerOnly = std::exchange(OnlyChildren, Only);
  try {
    const bool changed = Parent->CalcChildStyles(Styles);
    UnstyledChildrenOf = outer;
    OnlyChildren = outerOnly;
    return changed;
  } catch (...) {
    UnstyledChildrenOf = outer;
    OnlyChildren = outerOnly;
    throw;
  }
}

void TElement::BuildSelfStyleSheet() {
  FreeSelfStyle();
  const String style = GetAttribute(u"style");
  if (VirtualSelfStyle().empty() && style.empty()) {
    Flags.Include(efSelfStyleProcessed);
    return;
  }
  TSelfStyles* cache = SelfStyles();
  const bool shared = (!Document || Document->SharedStyles) && VirtualSelfStyle().empty() && cache;
  if (shared) {
    TCSSStyleSheet* s = nullptr;
    if (!cache->FindSS(style, s)) {
      s = new TCSSStyleSheet();
      s->ParseValues(style, CSSInlineWeight);
      s = cache->AddSS(style, s);
    }
    s->RefCounter.fetch_add(1, std::memory_order_acq_rel);
    SelfStyleSheet = s;
  } else {
    auto* s = new TCSSStyleSheet();
    if (!VirtualSelfStyle().empty()) s->ParseValues(VirtualSelfStyle(), CSSInlineWeight);
    if (!style.empty()) s->ParseValues(style, CSSInlineWeight);
    SelfStyleSheet = s;
  }
  Flags.Include(efSelfStyleProcessed);
}

bool TElement::CalcStyle(TCSSStyleSheet* Styles) {
  const TOutOfFlowWatch watch(this);
  // A node that shares its parent's style (a text node) has nothing of
  // its own to compute.
  if (!FStyle || !OwnsStyle()) {
    Flags.Include(efStyleCalculated);
    return CalcChildStyles(Styles);
  }
  TBaseElementStyle* s = FStyle;
  bool changed = s->PropertySet.Count() == 0;
  if (TagType == htScript || TagType == htStyle || TagType == htComment || TagType == htDirective ||
      ((SameText(FTag, u"script") || SameText(FTag, u"style")) && this != Document)) {
    s->fDisplay = dsNone;
    Flags.Include(efStyleCalculated);
    return changed;
  }
  const TCSSPseudo oldPC = s->CurrentPC;
  // Counter values depend on the elements around, so a subtree with
  // counters is restyled whole. The document's own footnote counter, which
  // every pass resets, does not count: it would restyle everything.
  if (Flags.Contains(efHasCounters) && Parent()) SetFlag(efStyleCalculated, false, false, true);
  if (Flags.Contains(efStyleCalculated)) {
    if (TElement* p = Parent()) SetStyleCalculated(p->StyleCalculated());
    if (Flags.Contains(efStyleCalculated)) return CalcChildStyles(Styles) || changed;
  }
  ++StylesComputed;
  if (SameText(FTag, u"a") && HasAttribute(u"href")) s->CurrentPC.Include(pcLink);
  if (Document && SameText(FTag, u"body") && Document->BodyElement != this && Parent() &&
      SameText(Parent()->FTag, u"foreignobject"))
    SetTag(u"xbody");

  Flags.Exclude(efHasOutOfFlowElements);

  CalcFontSize();
  const TDisplayStyle oldDisplay = s->fDisplay;
  const TCSSVisibility oldVisibility = s->Visibility;
  // A float shown before this pass has its bands in the maps of the
  // blocks around it.
  const bool wasFloat = LastFloat(s) != fNone && Flags.Contains(efVisible);
  const bool paged = Document && Document->Paged;
  if (!paged && s->FLastProps.empty()) s->SaveLastProps();
  ResetStyle();
  if (TElement* p = Parent(); p && p->FStyle) s->Inherit(p->FStyle);

  if (!Flags.Contains(efSelfStyleProcessed)) {
    BuildSelfStyleSheet();
    CalcPseudoElements();
  }
  if (FContent.empty() && Count() == 0)
    s->CurrentPC.Include(pcEmpty);
  else
    s->CurrentPC.Exclude(pcEmpty);

  AssembleCascade(Styles);
  ApplyKeyframes(Styles);
  CalcFontSize();
  CalcBoxDeltas();
  NormalizeStyle();
  // The generated boxes and the children find their containers from here.
  const TFreshContainer fresh(this);
  CalcGeneratedElements(Styles);

  if (paged) s->ZIndex = 0;
  const TFloat fl = StyleFloat(s);
  const TElementPosition pos = s->fPosition;
  // Floated and positioned boxes become blocks; a flex container keeps its
  // flex layout (made a block, a positioned navigation bar stacked its
  // items one under another).
  if ((fl != fNone || pos == epAbsolute || pos == epFixed || pos == epRunning) &&
      s->fDisplay != dsInlineBlock && s->fDisplay != dsNone && s->fDisplay != dsTable &&
      s->fDisplay != dsTableCell && s->fDisplay != dsFlex)
    s->fDisplay = dsBlock;

  if (Container != this && Document) {
    if (s->fDisplay != dsNone && !s->FLastProps.empty()) {
      bool recalc = false, repaint = false;
      changed = s->StyleChanged(recalc, repaint) || changed;
      if (recalc) Document->NeedRecalc = true;
      if (repaint) Document->RepaintLater();
    } else
      changed = changed || s->fDisplay != oldDisplay || s->Visibility != oldVisibility;
    if (s->fDisplay != oldDisplay) {
      Document->NeedRecalc = Document->NeedRepaint = Document->NeedRebuild = true;
    } else if (s->Visibility != oldVisibility) {
      Document->RepaintLater();
    }
  }
  if ((changed || s->CurrentPC != oldPC) && (s->PropertySet.Contains(cspTransition) || s->Transitions))
    ApplyStyleTransitions();

  s->FLastProps.clear();
  if (auto* es = AsElementStyle(s)) es->SaveTransformState();
  if ((fl == fLeft || fl == fRight) && Parent())
    if (TStyledHTMLNode* bc = BlockContainer()) bc->Flags.Include(efHasFloatElements);

  const bool visible = s->fDisplay != dsNone && s->Visibility != cvHidden &&
                       (!Parent() || Parent()->Flags.Contains(efVisible)) && (paged || pos != epRunning);
  if (visible)
    Flags.Include(efVisible);
  else
    Flags.Exclude(efVisible);
  // One that floats no more, or shows no more, leaves those bands behind,
  // naming it: only a whole layout rebuilds them, and the block that held
  // it laid out in place would wrap its lines round them.
  if (wasFloat && (fl == fNone || !visible) && Document) Document->FloatBandsStale = true;
  // The generated boxes were styled before this element's visibility was
  // known: a first pass left a block ::before unpainted.
  // So was their content (a picture), which is painted as a box of its own.
  const auto show = [](TStyledHTMLNode* N, bool Shown) {
    Shown = Shown && N->FStyle && N->FStyle->fDisplay != dsNone && N->FStyle->Visibility != cvHidden;
    if (Shown) N->Flags.Include(efVisible);
    else N->Flags.Exclude(efVisible);
    return Shown;
  };
  for (TStyledHTMLNode* p : {Before, After})
    if (p && p->FStyle) {
      const bool shown = show(p, visible);
      for (int i = 0, n = p->Count(); i < n; ++i)
        if (auto* c = ObjectAs<TStyledHTMLNode>(p->FNodes->GetNode(i)); c && !c->IsText()) show(c, shown);
    }

  if (changed) UpdateStyleFlags();
  changed = CalcChildStyles(Styles) || changed;
  if (paged && s->fPosition == epRunning && Document) Document->AddRunningElement(this);
  Flags.Include(efStyleCalculated);

  if ((Before && Before->FStyle && OutOfFlowStyle(Before->FStyle)) ||
      (After && After->FStyle && OutOfFlowStyle(After->FStyle)))
    SetFlag(efHasOutOfFlowElements, true, true, false);
  if ((OutOfFlowStyle(s) || pos == epRelative) && Parent() && Flags.Contains(efVisible))
    Parent()->SetFlag(efHasOutOfFlowElements, true, true, false);
  return changed;
}

void TElement::AssembleCascade(TCSSStyleSheet* Styles) {
  TCSSWeightList* wl = Document ? Document->WeightList : nullptr;
  TCSSWeightList local;
  if (!wl) wl = &local;
  wl->Clear();
  TCSSStyleSheet* ua = DefaultStyleSheet();
  // The pseudo set names pseudo-elements; the element's own pseudo-classes
  // are read from its style.
  const TCSSPseudo pc;
  const TCSSMedia media = Document ? Document->Media : cmScreen;
  const int cw = Document ? Document->ClientWidth : 0;
  const int dw = Document ? Document->DeviceWidth : 0;
  ua->GetElementSelectors(this, wl, ua->Main, pc, media, cw, dw);
  if (Styles) Styles->GetElementSelectors(this, wl, Styles->Main, pc, media, cw, dw);
  if (SelfStyleSheet) SelfStyleSheet->GetAllSelectors(wl);
  FStyle->ApplyWeightList(wl);
}

void TElement::ApplyKeyframes(TCSSStyleSheet* Styles) {
  TBaseElementStyle* s = FStyle;
  if (s->Animation && !s->AnimationDeclared) {
    // The ticker may be stepping it: it goes under the animation lock.
    if (Document && Document->AnimationLock) {
      TLockGuard g(*Document->AnimationLock);
      delete std::exchange(s->Animation, nullptr);
    } else {
      delete std::exchange(s->Animation, nullptr);
    }
  }
  TCSSAnimation* a = s->Animation;
  if (!a || !a->Active || a->Name.empty() || !Styles) return;
  if (a->Steps.empty()) {
    Styles->GetAnimationSteps(a->Name, a->Steps);
    if (a->Steps.empty()) return;
    if (Document) {
      auto* ea = new TAnimatedElement();
      ea->Element = this;
      ea->ChangeStyle = true;
      ea->NeedRecalc = true;
      ea->Animation = a;
      Document->AddAnimation(ea);
    }
  }
  TCSSWeightList local;
  TCSSWeightList* wl = Document && Document->WeightList ? Document->WeightList : &local;
  wl->Clear();
  // The ticker moves the animation's step under the animation lock.
  int step;
  if (Document && Document->AnimationLock) {
    TLockGuard g(*Document->AnimationLock);
    step = a->CurrentStep();
  } else {
    step = a->CurrentStep();
  }
  Styles->GetAnimationSelectors(a->Name, step, wl);
  if (wl->Count() > 0) s->ApplyWeightList(wl, true);
}

void TElement::NormalizeStyle() {
  TBaseElementStyle* s = FStyle;
  if (!s || !OwnsStyle()) return;
  const TFloat fl = StyleFloat(s);
  if (s->PropertySet.Contains(cspOpacity) || s->PropertySet.Contains(cspTransform) ||
      s->PropertySet.Contains(cspZIndex) || s->fPosition == epAbsolute || s->fPosition == epFixed ||
      Container == this || IsReplacedElement() || (Document && Document->BodyElement == this)) {
    EditElementExtras().ZLayers.assign(1, 0);
    Flags.Include(efStackingContext);
  } else {
    Flags.Exclude(efStackingContext);
  }
  const TDisplayStyle d = s->fDisplay;
  const bool inlineStatic = (s->fPosition == epAbsolute || s->fPosition == epFixed) &&
                           (d == dsInline || d == dsInlineBlock || d == dsInlineTable || d == dsInlineFlex);
  if (inlineStatic || FElementExtras) EditElementExtras().InlineStatic = inlineStatic;
  if (fl != fNone || s->fPosition == epAbsolute || s->fPosition == epFixed) {
    // A floated or positioned inline-flex box stays a flex container.
    if (s->fDisplay == dsInlineFlex)
      s->fDisplay = dsFlex;
    else if (s->fDisplay == dsInline || s->fDisplay == dsInlineBlock || s->fDisplay == dsInlineTable)
      s->fDisplay = dsBlock;
  }
  if (Flags.Contains(efDrag) && s->fPosition == epStatic) s->fPosition = epRelative;
  if (fl == fFootNote) {
    if (!HasClass(u"footnote")) AddClass(u"footnote");
    s->fPosition = epRunning;
  }
  FindContainer();
  TStyledHTMLNode* c = Container;
  TBaseElementStyle* cs = c && c != this ? c->FStyle : nullptr;
  if (s->fDisplay == dsTableRowGroup && (!cs || (cs->fDisplay != dsTable && cs->fDisplay != dsInlineTable)))
    s->fDisplay = dsBlock;
  if (s->fDisplay == dsTableCell && ClassType() != TTableCell::StaticClass()) {
    s->fDisplay = dsInlineBlock;
    Flags.Include(efTableCell);
  }
  if (s->fDisplay == dsInline && cs && cs->fDisplay == dsFlex) s->fDisplay = dsInlineBlock;

  int z = s->ZIndex;
  if (z != 0)
    z = std::clamp(z, -kMaxZIndex, kMaxZIndex) * 3;
  else if (s->fPosition != epStatic || fl != fNone)
    z = 1;
  if (c && c != this && !c->Flags.Contains(efStackingContext) && cs) z += cs->ZIndex;
  if (Document && Document->DragElement == this) z = 1000;
  if (Container == this) z = 0;
  s->ZIndex = z;
  if (z != 0 && Document) Document->ZOrdered = true;
  if (z != 0)
    for (TStyledHTMLNode* n = c; n; n = n->Container == n ? nullptr : n->Container)
      if (n->Flags.Contains(efStackingContext)) {
        if (auto* e = ObjectAs<TElement>(n)) e->AddZLayer(z);
        break;
      }

  const TElement* p = Parent();
  s->CalculatedOpacity = s->Opacity() * (p && p->FStyle ? p->FStyle->CalculatedOpacity
                                                         : (Document ? Document->Opacity : 1.0f));
  if (s->WritingMode() != wmHorizontalTB)
    Flags.Include(efVertical);
  else
    Flags.Exclude(efVertical);
}

void TElement::UpdateStyleFlags() {
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  if (Document && s->fPosition == epFixed && s->fDisplay != dsNone) Document->HasFixedAttachment = true;
  if (s->BackgroundPresent())
    Flags.Include(efHasBackground);
  else
    Flags.Exclude(efHasBackground);
  if (s->BorderPresent() || s->PageBreakBefore() == pbAlways || s->PageBreakAfter() == pbAlways)
    Flags.Include(efHasBorder);
  else
    Flags.Exclude(efHasBorder);
  // An outline paints past the box: painting grows its culls by it.
  if (Document && (s->PropertySet.Contains(cspOutline) || s->PropertySet.Contains(cspOutlineStyle)))
    Document->NoteInkReach(OutlineReach(s));
  // A hidden element takes its bars off the host control.
  if (OverflowData && !Visible()) OverflowData->Updatepos();
  CalcRelativeBoxDeltas();
}

}  // namespace ht
