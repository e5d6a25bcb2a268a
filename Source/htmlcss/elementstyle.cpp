/*
 * Turns a weighted list of declarations into an element's working style and answers lookups on it.
 * ApplyWeightList fills FProps and PropertySet, runs the apply procedures and then refreshes the
 * derived sets, the animation state and the lookup memo. Inherited reads climb through ChainStop,
 * which remembers its answers until the tree epoch moves on. SaveLastProps takes a snapshot of the
 * declarations, and StyleChanged compares later ones with it to tell a repaint from a new layout.
 * Getters asked for transitions let a running one override the declared value.
 */
#include "htmlcss/elementstyle.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "htmlcss/background.h"
#include "htmlcss/borderrecord.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesheet.h"
#include "htmlpars/treeepoch.h"
#include "htutils/colors.h"
#include "htutils/faststringlist.h"

namespace ht {

HT_IMPLEMENT_CLASS(TBaseElementStyle, TBaseElementStyleClassOf<TBaseElementStyle>, TObject)

namespace {

inline TCSSProperty IdOf(const TCSSValue* V) { return V && V->Prop ? V->Prop->ID : cspUnknown; }

// The running value of a transition, written whole by the animation ticker
// while the main thread reads it.
inline float LoadRunning(const TCSSTransition* T) {
  // The const_cast is there because atomic_ref needs a non-const object; the value is only loaded.
  // Relaxed order is enough, as no other data is read on the strength of this float.
  return std::atomic_ref<float>(const_cast<float&>(T->Value)).load(std::memory_order_relaxed);
}

// Two numbers are the same when they differ by at most a ten-thousandth of
// the smaller (and at least by 0.0001).
bool SameNumber(float A, float B) {
  // 1000 and 1000.05 are the same, since the tolerance is 0.1; 0.5 and 0.5002 differ, since the
  // floor of 0.0001 applies.
  float tol = std::fmax(std::fmin(std::fabs(A), std::fabs(B)) * 0.0001f, 0.0001f);
  return std::fabs(A - B) <= tol;
}

}  // namespace

// Data is one 32-bit slot that holds a float's bits, a colour or keyword value, or a hash,
// depending on the property's type. The reader must know which: 1.0 is stored as 0x3F800000, not
// as 1.
float TCSSLastValue::DataAsSingle() const { return std::bit_cast<float>(Data); }
void TCSSLastValue::SetDataSingle(float V) { Data = std::bit_cast<uint32_t>(V); }

TBaseElementStyle::~TBaseElementStyle() {
  AdvanceStyleEpoch();
  // A descendant's remembered stops may name this style.
  if (FChain.Used && FChain.Epoch == TreeEpoch()) AdvanceTreeEpoch();
  delete std::exchange(Transitions, nullptr);  // owns its transitions
  delete std::exchange(FBackground, nullptr);
  delete std::exchange(Animation, nullptr);
}

TBaseElementStyle* TBaseElementStyle::ParentStyle() const {
  ++ParentSteps;
  if (!FElement) return nullptr;
  THtNode* p = FElement->FParent;
  // The cast is valid only for a parent marked as styled. Any other parent gives null, which ends
  // an upward walk here instead of skipping to a higher ancestor.
  return p && p->Marked(THtNode::nmStyled) ? static_cast<TStyledHTMLNode*>(p)->FStyle : nullptr;
}

TElementBackground* TBaseElementStyle::Background() {
  if (!FBackground) {
    auto* b = new TElementBackground;
    // The lengths keep pointers to the element's inner sizes, not copies, so percentages follow
    // later size changes. Without an element they have no base.
    const float* w = FElement ? &FElement->InnerWidth : nullptr;
    const float* h = FElement ? &FElement->InnerHeight : nullptr;
    b->SizeWidth.Init(this);
    b->SizeWidth.Parent = w;
    b->PositionX.Init(this);
    b->PositionX.Parent = w;
    b->SizeHeight.Init(this);
    b->SizeHeight.Parent = h;
    b->PositionY.Init(this);
    b->PositionY.Parent = h;
    b->Gradient.CenterX.Init(this);
    b->Gradient.CenterY.Init(this);
    FBackground = b;
  }
  return FBackground;
}

// --- virtual operations ----------------------------------------------------------

void TBaseElementStyle::ResolveVariable(TCSSTokenSequence&) {}

bool TBaseElementStyle::SameAs(TBaseElementStyle* Other, bool Force) {
  if (Force) return true;
  // Both counts belong to this style, its current declarations against its last snapshot; Other
  // takes part only through its background.
  if (!Other || FProps.size() != FLastProps.size()) return false;
  if (!FBackground && !Other->FBackground) return true;
  // When just one side has a background, this call creates an empty one for the other, so the
  // comparison below needs no null checks.
  const TElementBackground* a = Background();
  const TElementBackground* b = Other->Background();
  const bool stops = (a->Gradient.StopCount() == 0 && b->Gradient.StopCount() == 0) ||
                     a->Gradient.Stops == b->Gradient.Stops;
  return stops && a->Image == b->Image;
}

void TBaseElementStyle::Inherit(TBaseElementStyle* S) {
  if (!S) return;
  // A parent zoom of 1 leaves this style's own zoom as it is.
  if (S->Zoom != 1) Zoom = S->Zoom;
  // In quirks mode a table takes only zoom and direction from its parent and keeps its own white
  // space, word break and text style.
  if (FElement && FElement->FTag == u"table" && FElement->QuirksMode()) {
    CalculatedDirection = S->CalculatedDirection;
    return;
  }
  WhiteSpace = S->WhiteSpace;
  CalculatedWordBreak = S->CalculatedWordBreak;
  CalculatedTextStyle = S->CalculatedTextStyle;
  CalculatedDirection = S->CalculatedDirection;
}

// Resets the computed fields only. FProps, the snapshot in FLastProps and the transitions stay, so
// StyleChanged can still compare with the state before the reset.
void TBaseElementStyle::Reset() {
  AdvanceStyleEpoch();
  if (FBackground) FBackground->Clear();
  fDisplay = dsInline;
  fPosition = epStatic;
  ZIndex = 0;
  Clear = 0;
  CalculatedTextStyle.Clear();
  WhiteSpace = wsNormal;
  CalculatedWordBreak = wbNormal;
  CalculatedDirection = cdLTR;
  CalculatedOpacity = 0;
  Visibility = cvVisible;
  Zoom = 1;
  // Unless this is set again before SettleAnimation runs, an existing animation is switched off
  // there.
  AnimationDeclared = false;
}

String TBaseElementStyle::FontFamily() {
  PCSSValue v = FindProp(cspFontFamily, true);
  if (!v || v->Tokens.empty() || v->Inherit)
    return FElement ? FElement->DefaultFontName() : String(u"Arial");
  String r;
  // Only the first family of the list is used, its words joined by blanks: the identifiers Times,
  // New and Roman before a comma give "Times New Roman".
  for (const TCSSToken& t : v->Tokens) {
    if (t.CType == ctComma) break;
    if (!r.empty()) r += u' ';
    r += t.Name;
  }
  return TrimRight(r);
}

// --- the cascade --------------------------------------------------------------------

void TBaseElementStyle::ApplyWeightList(TCSSWeightList* WL, bool Append) {
  const int n = WL ? WL->Count() : 0;
  if (!Append) {
    FProps.clear();
    PropertySet.Clear();
    // An empty list must still refresh the derived state, or the groups, the animation and the
    // remembered ids would go on describing the old declarations.
    if (n == 0) {
      UpdateGeneralProps();
      SettleAnimation();
      DeclarationsChanged();
      return;
    }
    FProps.reserve(static_cast<size_t>(n));
    // Strongest first: the first declaration met for an id wins.
    for (int i = n - 1; i >= 0; --i) {
      PCSSValue v = WL->Value(i);
      if (!v) continue;
      TCSSProperty id = IdOf(v);
      // PropertySet serves here as the record of ids already taken; the weakest-first pass below
      // then adjusts it for auto lengths.
      if (PropertySet.Contains(id)) continue;
      FProps.push_back(v);
      PropertySet.Include(id);
    }
  } else if (n > 0) {
    std::vector<PCSSValue> props;
    props.reserve(FProps.size() + static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i)
      if (PCSSValue v = WL->Value(i)) props.push_back(v);
    // The new declarations go in front of the old ones and duplicates stay. PropByID returns the
    // first match, so an appended declaration hides an earlier one of the same property.
    props.insert(props.end(), FProps.begin(), FProps.end());
    FProps = std::move(props);
  }
  // Weakest first, so the cached fields end with the strongest effect and
  // the bit-setting procedures accumulate over every declaration.
  for (int i = 0; i < n; ++i) {
    PCSSValue v = WL->Value(i);
    if (!v) continue;
    TCSSProperty id = IdOf(v);
    // An auto length outside the margins counts as undeclared in PropertySet, though it stays in
    // FProps. Because the pass runs weakest first, the strongest decides: a weak width of 50px
    // includes the id, and a stronger width of auto then takes it out again.
    const bool autoLength = v->Prop && v->Prop->PropType == cptLength && id != cspMarginLeft &&
                            id != cspMarginTop && id != cspMarginRight && id != cspMarginBottom &&
                            id != cspMargin && v->Measure.Auto();
    if (autoLength)
      PropertySet.Exclude(id);
    else
      PropertySet.Include(id);
    if (v->ApplyProc) {
      TCSSTokenSequence ts;
      ts.Init(&v->Tokens);
      v->ApplyProc(this, v, ts);
    }
  }
  UpdateGeneralProps();
  if (!Append) SettleAnimation();
  // Comes last because it rebuilds FListedIds from the finished FProps and drops lookup answers
  // that went through the old declarations.
  DeclarationsChanged();
}

void TBaseElementStyle::SettleAnimation() {
  if (Animation && Animation->Active != AnimationDeclared)
    std::atomic_ref<bool>(Animation->Active).store(AnimationDeclared, std::memory_order_relaxed);
}

bool TBaseElementStyle::AnyBorderWidth() {
  return BorderTopWidth().FValue != 0 || BorderRightWidth().FValue != 0 || BorderBottomWidth().FValue != 0 ||
         BorderLeftWidth().FValue != 0;
}

void TBaseElementStyle::UpdateGeneralProps() {
  // The groups are rebuilt from nothing on each call, so a group whose declarations are gone does
  // not linger.
  GeneralProps.Clear();
  RelativeProps.Clear();
  for (PCSSValue v : FProps) {
    switch (IdOf(v)) {
      case cspMarginLeft:
      case cspMarginTop:
      case cspMarginRight:
      case cspMarginBottom:
        // A calc() length counts even when FValue is 0, because its result is not known from
        // FValue alone. A margin of 0% enters RelativeProps but not GeneralProps.
        if (v->Measure.FValue != 0 || v->Measure.Calc) GeneralProps.Include(cgMargin);
        if (v->Measure.FMUnit == muPercent) RelativeProps.Include(cgMargin);
        break;
      case cspPaddingLeft:
      case cspPaddingTop:
      case cspPaddingRight:
      case cspPaddingBottom:
        if (v->Measure.Auto()) break;
        if (v->Measure.FValue != 0 || v->Measure.Calc) GeneralProps.Include(cgPadding);
        if (v->Measure.FMUnit == muPercent) RelativeProps.Include(cgPadding);
        break;
      case cspBorderStyle:
      case cspBorderTopStyle:
      case cspBorderRightStyle:
      case cspBorderBottomStyle:
      case cspBorderLeftStyle:
        // The token's Color shares storage with AsFloat and holds the prepared keyword here, so it
        // is compared with a line style and not with a colour.
        if (!v->Tokens.empty() && v->Tokens[0].Color != lsNone) GeneralProps.Include(cgBorder);
        break;
      case cspBorderRadius:
      // The shorthand reaches the cascade as its corners.
      case cspBorderTopLeftRadius:
      case cspBorderTopRightRadius:
      case cspBorderBottomLeftRadius:
      case cspBorderBottomRightRadius:
        GeneralProps.Include(cgBorder);
        break;
      case cspBackgroundColor: {
        const String& t = v->Tokens.empty() ? String() : v->Tokens[0].Name;
        if (SameText(t, u"none") || SameText(t, u"transparent")) {
          GeneralProps.Exclude(cgBackground);
        } else if (v->Inherit) {
          // The parent's flag is read as it stands now, so the parent's style must be up to date
          // before its child's is applied.
          TBaseElementStyle* p = ParentStyle();
          if (p && p->GeneralProps.Contains(cgBackground)) GeneralProps.Include(cgBackground);
        } else {
          GeneralProps.Include(cgBackground);
        }
        break;
      }
      case cspBackgroundImage:
        GeneralProps.Include(cgBackground);
        break;
      default:
        break;
    }
  }
  // A border shorthand needs a width other than zero on at least one side, so "border: 0" alone
  // does not enter the group by this test.
  if ((PropertySet.Contains(cspBorder) || PropertySet.Contains(cspBorderTop) ||
       PropertySet.Contains(cspBorderRight) || PropertySet.Contains(cspBorderBottom) ||
       PropertySet.Contains(cspBorderLeft)) &&
      AnyBorderWidth())
    GeneralProps.Include(cgBorder);
}

// --- declarations ---------------------------------------------------------------------

PCSSValue TBaseElementStyle::PropByID(TCSSProperty ID) const {
  // FProps runs from strongest to weakest, so the first match is the declaration in force.
  for (PCSSValue v : FProps)
    if (IdOf(v) == ID) return v;
  return nullptr;
}

PCSSValue TBaseElementStyle::FindProp(TCSSProperty PropID, bool AInherited) const {
  const TBaseElementStyle* s = AInherited ? DeclaringStyle(PropID) : this;
  // The PropertySet test hides auto lengths, which PropByID alone would still return. With
  // AInherited the value may belong to an ancestor's list.
  return s && s->PropertySet.Contains(PropID) ? s->PropByID(PropID) : nullptr;
}

// --- inherited lookups ----------------------------------------------------------------
//
// A lookup up the tree visits, of all the ancestors, only those that declare
// the property or hold a transition of it (the stops); each style remembers
// the stop above it per property. In a deep tree every element would
// otherwise walk its whole ancestry for each inherited property it reads.
// The memo is kept per TreeEpoch: a new parent anywhere, or changed
// declarations of a style that a descendant's answer went through, advance
// the epoch, and every style then asks afresh on its next lookup.

bool TBaseElementStyle::HasTransitionOf(TCSSProperty ID) const {
  // Transitions must not be null here. A transition counts whether or not it is running, so
  // starting or ending its run does not change which styles are stops.
  for (int i = 0; i < Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i));
    if (t && t->Prop && t->Prop->ID == ID) return true;
  }
  return false;
}

namespace {
// The set bits of X. std::popcount becomes a library call on the baseline
// instruction set, which costs more than these few steps inline.
inline int SetBits(uint64_t X) {
  // Adds neighbouring bits into pairs, pairs into groups of four and those into bytes; the
  // multiplication sums the bytes into the top one. For binary 1011 the pairs hold 1 and 2, and
  // the sum is 3.
  X -= (X >> 1) & 0x5555555555555555u;
  X = (X & 0x3333333333333333u) + ((X >> 2) & 0x3333333333333333u);
  X = (X + (X >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((X * 0x0101010101010101u) >> 56);
}
}  // namespace

int TBaseElementStyle::TChainMemo::Rank(TCSSProperty ID) const {
  // The rank is the number of known ids below ID, which is the slot of its stop in id order. For
  // id 70 that is Below[1], the known ids under 64, plus the bits 0 to 5 set in Known[1].
  const unsigned w = unsigned(ID) >> 6, b = unsigned(ID) & 63;
  return Below[w] + SetBits(Known[w] & ((uint64_t{1} << b) - 1));
}

void TBaseElementStyle::TChainMemo::Add(TCSSProperty ID, const TBaseElementStyle* Stop) {
  if (Knows(ID)) return;
  // Stops are kept in id order, so the bits in Known are enough to find a slot and no ids are
  // stored beside them. A null stop is a valid entry: it says there is no stop further up.
  const int at = Rank(ID);
  // When the inline array is full, its entries are copied once into More, and this and later
  // entries are inserted there.
  if (Count == kInline) {
    More.reserve(4 * kInline);
    More.assign(Inline, Inline + kInline);
  }
  if (Count >= kInline)
    More.insert(More.begin() + at, Stop);
  else {
    std::copy_backward(Inline + at, Inline + Count, Inline + Count + 1);
    Inline[at] = Stop;
  }
  ++Count;
  const unsigned w = unsigned(ID) >> 6;
  Known[w] |= uint64_t{1} << (unsigned(ID) & 63);
  // Below[k] counts the known ids in the words before k, so only later words change: adding id 70
  // raises Below[2] alone.
  for (unsigned k = w + 1; k < 3; ++k) ++Below[k];
}

void TBaseElementStyle::TChainMemo::Clear() {
  Epoch = 0;
  Used = false;
  Known[0] = Known[1] = Known[2] = 0;
  Below[0] = Below[1] = Below[2] = 0;
  Count = 0;
  More.clear();
}

void TBaseElementStyle::SyncChain(uint64_t Epoch) const {
  // An outdated memo is dropped when a lookup next touches the style, so advancing the epoch needs
  // no walk over the tree.
  if (FChain.Epoch == Epoch) return;
  FChain.Clear();
  FChain.Epoch = Epoch;
}

const TBaseElementStyle* TBaseElementStyle::ChainStop(TCSSProperty PropID) const {
  // A style that declares nothing (most inline elements and the texts in
  // them) under one that declares something answers as its parent does:
  // asking there costs no more than a remembered answer here, and nothing
  // is remembered for each such style. A run of such styles walks and
  // remembers as any other, so deep nesting stays linear.
  auto declaresNothing = [](const TBaseElementStyle* S) {
    return S->FListedIds.Empty() && S->PropertySet.Empty() && !S->Transitions;
  };
  const TBaseElementStyle* from = this;
  if (declaresNothing(this))
    if (const TBaseElementStyle* p = ParentStyle(); p && !declaresNothing(p)) from = p;
  const uint64_t epoch = TreeEpoch();
  // The common case first: the style asked is a stop itself or remembers
  // the stop above it.
  if (from->FChain.Epoch == epoch) {
    // Being a stop is tested before the memo, because the memo holds only the stop above this
    // style.
    if (from->IsChainStop(PropID)) return from;
    if (from->FChain.Knows(PropID)) return from->FChain.StopOf(PropID);
  }
  // Up to the first style that is a stop or remembers the stop above it.
  const TBaseElementStyle* s = from;
  // Stays null when the walk passes the root. The styles passed then remember null, so a property
  // declared nowhere is not searched for again in this epoch.
  const TBaseElementStyle* stop = nullptr;
  // With A a stop above B, C and D, a lookup from D walks to A and leaves the answer in D, C and
  // B. Another child of C that starts its own walk then ends it at C.
  for (; s; s = s->ParentStyle()) {
    s->SyncChain(epoch);
    // Marks the styles a descendant's remembered answer depends on, so a change to their
    // declarations advances the tree epoch. The starting style needs no mark: the answer goes into
    // its own memo, and a child that handed the question over remembers nothing.
    if (s != from) s->FChain.Used = true;
    if (s->IsChainStop(PropID)) {
      stop = s;
      break;
    }
    if (s->FChain.Knows(PropID)) {
      stop = s->FChain.StopOf(PropID);
      break;
    }
  }
  // Each style passed remembers the stop.
  for (const TBaseElementStyle* t = from; t && t != s; t = t->ParentStyle()) t->FChain.Add(PropID, stop);
  return stop;
}

const TBaseElementStyle* TBaseElementStyle::ChainStopAbove(TCSSProperty PropID) const {
  const TBaseElementStyle* p = ParentStyle();
  return p ? p->ChainStop(PropID) : nullptr;
}

const TBaseElementStyle* TBaseElementStyle::DeclaringStyle(TCSSProperty PropID) const {
  // A stop may hold only a transition of the property, so the search goes on from stop to stop
  // until one has it in PropertySet.
  const TBaseElementStyle* s = ChainStop(PropID);
  while (s && !s->PropertySet.Contains(PropID)) s = s->ChainStopAbove(PropID);
  return s;
}

const TBaseElementStyle* TBaseElementStyle::StyleWithDeclaration(TCSSProperty PropID) const {
  // FListedIds is built from FProps and so includes auto lengths. An ancestor with a width of auto
  // is found here but passed over by DeclaringStyle.
  const TBaseElementStyle* s = ChainStop(PropID);
  while (s && !s->FListedIds.Contains(PropID)) s = s->ChainStopAbove(PropID);
  return s;
}

const TBaseElementStyle* TBaseElementStyle::NearerStop(const TBaseElementStyle* A, TCSSProperty IdA,
                                                       const TBaseElementStyle* B) {
  // A and B must lie on the same line of ancestors, A being the stop found for IdA. A null side
  // yields to the other, and two nulls give null.
  if (!A || !B || A == B) return A ? A : B;
  // B below A has A as its stop of IdA; B above A has one further up.
  return B->ChainStop(IdA) == A ? B : A;
}

void TBaseElementStyle::DeclarationsChanged() {
  AdvanceStyleEpoch();
  FListedIds.Clear();
  for (PCSSValue v : FProps) FListedIds.Include(IdOf(v));
  // The whole tree has to ask again only if a descendant's lookup went through this style in the
  // current epoch; otherwise clearing its own memo is enough.
  if (FChain.Used && FChain.Epoch == TreeEpoch()) AdvanceTreeEpoch();
  FChain.Clear();
}

void TBaseElementStyle::GetMeasure(TCSSProperty PropID, TMeasure& M, const float* Parent, bool AInherited,
                                   bool UseTransitions) {
  M.Init(this);
  // M is set up before the early returns, so a caller that finds nothing gets a measure in pixels
  // flagged mfInitial rather than old contents.
  M.Flags = {mfInitial};
  M.FMUnit = muPX;
  if (!AInherited && !PropertySet.Contains(PropID)) return;
  M.Parent = Parent;
  // A running transition of this style comes before the declared value; transitions of ancestors
  // are not consulted here.
  if (UseTransitions && TransitionMeasure(PropID, M)) return;
  PCSSValue v = AInherited ? FindProp(PropID, true) : PropByID(PropID);
  if (!v) return;
  M.FValue = v->Measure.FValue;
  M.FMUnit = v->Measure.FMUnit;
  M.Flags = v->Measure.Flags;
  M.Calc = v->Measure.Calc;
}

bool TBaseElementStyle::GetNumberProp(TCSSProperty PropID, float& Res, bool AInherit, bool ATransitions) {
  if (!AInherit && !PropertySet.Contains(PropID)) return false;
  // At each stop a running transition is tried before the declaration, and the nearest stop that
  // gives a number wins. Res is left alone when none does.
  for (const TBaseElementStyle* s = AInherit ? ChainStop(PropID) : this; s; s = s->ChainStopAbove(PropID)) {
    if (ATransitions && s->TransitionNumber(PropID, Res)) return true;
    if (s->PropertySet.Contains(PropID)) {
      PCSSValue v = s->PropByID(PropID);
      if (v && !v->Tokens.empty()) {
        Res = v->Tokens[0].AsFloat;
        return true;
      }
    }
    if (!AInherit) return false;
  }
  return false;
}

bool TBaseElementStyle::GetColorProp(TCSSProperty PropID, uint32_t& Res, bool AInherit, bool ATransitions) {
  if (!AInherit && !PropertySet.Contains(PropID)) return false;
  bool inherit = AInherit;
  for (const TBaseElementStyle* s = AInherit ? ChainStop(PropID) : this; s; s = s->ChainStopAbove(PropID)) {
    if (ATransitions && s->TransitionColor(PropID, Res)) return true;
    if (s->PropertySet.Contains(PropID)) {
      PCSSValue v = s->PropByID(PropID);
      if (v && !v->Tokens.empty()) {
        if (v->Inherit) {
          // An explicit "inherit" turns the climb on even when the caller did not ask for
          // inheritance, so the loop goes on to the next stop.
          inherit = true;
          continue;
        }
        const TCSSToken& t = v->Tokens[0];
        if (t.CType == ctFunction && SameText(t.Name, u"var")) {
          TCSSTokenSequence ts;
          ts.Init(&v->Tokens);
          // The variable is resolved through the style that was asked, not through the ancestor s
          // that holds the declaration.
          ResolveVariable(ts);
          // ReadColor writes only a valid colour, so Res keeps the caller's value when the
          // variable gives none, and the result is still true.
          uint32_t c = Res;
          ts.ReadColor(c);
          Res = c;
          return true;
        }
        if (t.Color != clInvalid) {
          Res = t.Color;
          return true;
        }
        // A word that names no colour ("initial", "currentcolor", a typo)
        // counts as undeclared, and "initial" ends the inheritance.
        if (SameText(t.Name, u"initial")) return false;
      }
    }
    if (!inherit) return false;
  }
  // Reached when the stops run out. The text colour then falls back to the element's default,
  // while other properties report failure.
  if (PropID == cspColor && FElement) {
    Res = FElement->DefaultTextColor();
    return true;
  }
  return false;
}

const float* TBaseElementStyle::GetPropParent(const TCSSPropRec* Prop) const {
  // Returns the address of a live field, so a percentage resolved later uses the size of that
  // moment. Null means there is no base, as when the element has no container.
  if (!Prop || !FElement) return nullptr;
  switch (Prop->PercentBase) {
    case 0: return &FElement->InnerWidth;
    case 1: return &FElement->InnerHeight;
    case 2: return &IntFontSize;
    case 3: return FElement->Container ? &FElement->Container->InnerWidth : nullptr;
    case 4: return FElement->Container ? &FElement->Container->InnerHeight : nullptr;
    default: return nullptr;
  }
}

bool TBaseElementStyle::ApplyPseudoClass(TCSSPseudoClass PClass, bool Add) {
  // A state that is already set, or already absent, returns before StyleChanged is called on the
  // parent or the element.
  if (CurrentPC.Contains(PClass) == Add) return false;
  if (Add)
    CurrentPC.Include(PClass);
  else
    CurrentPC.Exclude(PClass);
  if (FElement) {
    if (FElement->FParent && FElement->FParent->Is<TStyledHTMLNode>())
      static_cast<TStyledHTMLNode*>(FElement->FParent)->StyleChanged(false);
    FElement->StyleChanged(false);
  }
  return true;
}

void TBaseElementStyle::DeleteProps(const TCSSproperties& Props) {
  // Runs from the back so that an erase does not shift entries still to be visited.
  for (size_t i = FProps.size(); i-- > 0;)
    if (Props.Contains(IdOf(FProps[i]))) FProps.erase(FProps.begin() + static_cast<std::ptrdiff_t>(i));
  PropertySet -= Props;
  DeclarationsChanged();
}

// --- change detection -----------------------------------------------------------------

bool TBaseElementStyle::StyleChanged(bool& NeedRecalc, bool& NeedRepaint) {
  if (FProps.empty()) {
    if (FLastProps.empty()) return false;
    NeedRepaint = true;
    for (const TCSSLastValue& e : FLastProps)
      if (e.Prop && e.Prop->Relayout) {
        NeedRecalc = true;
        return true;
      }
    return false;
  }
  bool result = false;
  // FProps may hold a property several times after an append. Only its first and strongest
  // declaration is compared; weaker ones are skipped.
  TCSSproperties met;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = IdOf(v);
    if (id == cspUnknown || met.Contains(id)) continue;
    met.Include(id);
    const TCSSLastValue* e = nullptr;
    for (const TCSSLastValue& l : FLastProps)
      if (l.Prop == v->Prop) {
        e = &l;
        break;
      }
    // A declaration with no entry in the snapshot is new and counts as changed.
    bool changed = true;
    if (e) {
      const TCSSToken* first = v->Tokens.empty() ? nullptr : &v->Tokens[0];
      switch (v->Prop->PropType) {
        case cptLength:
          // Compares the number before conversion with Raw, not the pixels kept in Data, so a
          // different parent size alone does not count as a changed declaration.
          changed = !v->Measure.Calc && v->Measure.FValue != e->Raw;
          break;
        case cptNumber:
          changed = !SameNumber(first ? first->AsFloat : 0, e->DataAsSingle());
          break;
        case cptColor:
        case cptEnum:
          changed = (first ? first->Color : 0) != e->Data;
          break;
        case cptComplex:
          // The pointer shows that it is the same value object, and the hash shows that its
          // content has not changed since the snapshot.
          changed = !(e->Value == v && v->ValueHash() == e->Data);
          break;
        default:
          changed = false;
          break;
      }
    }
    if (!changed) continue;
    NeedRepaint = true;
    result = true;
    if (v->Prop->Relayout) {
      NeedRecalc = true;
      // Both flags are now set, so looking at further declarations could add nothing.
      return true;
    }
  }
  // Declarations that went away.
  for (const TCSSLastValue& e : FLastProps) {
    // The set met holds the ids seen in the current declarations, so what passes this test was in
    // the snapshot and is now gone.
    if (!e.Prop || e.Prop->ID == cspUnknown || met.Contains(e.Prop->ID)) continue;
    NeedRepaint = true;
    result = true;
    if (e.Prop->Relayout) {
      NeedRecalc = true;
      return true;
    }
  }
  return result;
}

void TBaseElementStyle::SaveLastProps() {
  FLastProps.clear();
  FLastProps.reserve(FProps.size());
  for (PCSSValue v : FProps) {
    TCSSLastValue e;
    e.Value = v;
    e.Prop = v ? v->Prop : nullptr;
    if (e.Prop && e.Prop->ID != cspUnknown) {
      const TCSSToken* first = v->Tokens.empty() ? nullptr : &v->Tokens[0];
      switch (e.Prop->PropType) {
        case cptLength: {
          TMeasure m;
          // The length is decoded again from its tokens and converted against the base from
          // GetPropParent. Data keeps the pixels at this moment, and Raw the number before
          // conversion.
          m.Init(this);
          m.Parent = GetPropParent(e.Prop);
          if (first) {
            TCSSTokenSequence ts;
            ts.Init(&v->Tokens);
            m.Decode(ts);
          }
          e.SetDataSingle(m.ToPixels());
          e.Raw = m.FValue;
          break;
        }
        case cptNumber:
          if (first) e.SetDataSingle(first->AsFloat);
          break;
        case cptColor:
        case cptEnum:
          if (first) e.Data = first->Color;
          break;
        case cptComplex:
          e.Data = v->ValueHash();
          break;
        default:
          break;
      }
    }
    // Declarations without a known property get an entry too, which keeps the snapshot as long as
    // FProps; SameAs compares the two sizes.
    FLastProps.push_back(e);
  }
}

void TBaseElementStyle::SetLastPropValue(StringView PropName, double AValue) {
  TCSSPropRec* rec = FindCSSProperty(LowerCase(PropName));
  if (!rec) return;
  auto store = [rec, AValue](TCSSLastValue& E) {
    if (rec->PropType == cptLength) {
      E.SetDataSingle(static_cast<float>(AValue));
      E.Raw = static_cast<float>(AValue);
    } else {
      double r = std::nearbyint(AValue);
      // Going through int64_t keeps values above the signed 32-bit range, such as 4278190080
      // (0xFF000000), and lets -1 wrap to 0xFFFFFFFF. The bound lies just under 2^63, beyond which
      // the cast would be undefined; NaN and infinities are stored as 0.
      E.Data = std::isfinite(r) && std::fabs(r) < 9.2e18 ? static_cast<uint32_t>(static_cast<int64_t>(r)) : 0;
    }
  };
  for (TCSSLastValue& e : FLastProps)
    if (e.Prop == rec) {
      store(e);
      return;
    }
  // Without a snapshot entry one is made from the current declaration; a property that is not
  // declared either is ignored.
  for (PCSSValue v : FProps)
    if (v->Prop == rec) {
      TCSSLastValue e;
      e.Value = v;
      e.Prop = rec;
      store(e);
      FLastProps.push_back(e);
      return;
    }
}

uint32_t TBaseElementStyle::GetLastColorProp(TCSSProperty PropID, bool AInherit) {
  // Climbs parent by parent instead of through ChainStop, because the remembered stops describe
  // current declarations and not snapshots.
  for (const TBaseElementStyle* s = this; s; s = AInherit ? s->ParentStyle() : nullptr)
    for (const TCSSLastValue& e : s->FLastProps)
      if (e.Prop && e.Prop->ID == PropID) return e.Data;
  if (AInherit && PropID == cspColor && FElement) return FElement->DefaultTextColor();
  return 0;
}

bool TBaseElementStyle::GetLastNumberProp(TCSSProperty PropID, float& Res, bool AInherit) {
  for (const TBaseElementStyle* s = this; s; s = AInherit ? s->ParentStyle() : nullptr)
    for (const TCSSLastValue& e : s->FLastProps)
      if (e.Prop && e.Prop->ID == PropID) {
        Res = e.DataAsSingle();
        return true;
      }
  return false;
}

// --- running transitions ----------------------------------------------------------------

TCSSTransition* TBaseElementStyle::RunningTransition(TCSSProperty ID) const {
  if (!Transitions) return nullptr;
  for (int i = 0; i < Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i));
    // The first transition of the property decides: if it is not running the answer is null, and
    // later entries are not searched.
    if (t && t->Prop && t->Prop->ID == ID) return t->Running ? t : nullptr;
  }
  return nullptr;
}

bool TBaseElementStyle::TransitionNumber(TCSSProperty ID, float& V) const {
  const TCSSTransition* t = RunningTransition(ID);
  if (!t) return false;
  V = LoadRunning(t);
  return true;
}

bool TBaseElementStyle::TransitionColor(TCSSProperty ID, uint32_t& C) const {
  const TCSSTransition* t = RunningTransition(ID);
  if (!t) return false;
  C = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(t->Color)).load(std::memory_order_relaxed);
  return true;
}

bool TBaseElementStyle::TransitionMeasure(TCSSProperty ID, TMeasure& M) const {
  // The running value is divided by Zoom, so 30 at a zoom of 1.5 gives 20 px; a zoom of 0 leaves
  // it undivided.
  const TCSSTransition* t = RunningTransition(ID);
  if (!t) return false;
  // Set whole: SetPixels keeps an auto measure auto when the value is
  // unchanged (a transition at 0).
  M.FValue = Zoom != 0 ? LoadRunning(t) / Zoom : LoadRunning(t);
  M.FMUnit = muPX;
  M.Calc = nullptr;
  M.Flags.Include(mfNotAuto);
  M.Flags.Exclude(mfInitial);
  // mfZero is set or cleared on each call, so the flag agrees with the value as the transition
  // passes through 0.
  if (M.FValue == 0)
    M.Flags.Include(mfZero);
  else
    M.Flags.Exclude(mfZero);
  return true;
}

}  // namespace ht
