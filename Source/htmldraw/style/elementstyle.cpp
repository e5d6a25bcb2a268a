/*
 * Resolves what an element's style asks for beyond its plain declarations: var() values, the font
 * for layout, brushes with opacity, and the animations that carry a changed property from its old
 * value to the new one. During a layout pass, fonts and a few keywords are kept in the style,
 * stamped with the document's LayoutPass, and taken from the parent's style where the element
 * declares none of its own; outside a pass they are worked out anew. Transitions compare the
 * current declarations with FLastProps and the saved transform, so both must be saved before a
 * restyle and ApplyTransitions called after it. Animation state shared with the ticker is handled
 * under AnimationLock or read atomically.
 */
#include "htmldraw/style/elementstyle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "base/threads.h"
#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htmlani/animators.h"
#include "htmlcss/background.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/stylesheet.h"
#include "htmlcss/transforms.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/element.h"
#include "htutils/faststringlist.h"
#include "htutils/textcase.h"

namespace ht {

HT_IMPLEMENT_CLASS(TElementStyle, TBaseElementStyleClassOf<TElementStyle>, TBaseElementStyle)

namespace {

// Bounds a long chain of variables that name one another; a cycle ends sooner, at the first
// repeated name.
constexpr int kMaxVariableDepth = 32;

// A == B without the library's out-of-line three-way compare (a family is
// a short name, compared on every inline element).
bool SameFamily(const String& A, const String& B) {
  // Sizes are compared first, so memcmp reads no further than either string, and its length is in
  // bytes, not characters.
  return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(Char)) == 0;
}

// As TMeasure::ToPixels bounds a length: NaN is 0, overflow saturates.
float FiniteSize(float V) {
  // NaN has to be caught first: its comparisons are all false, so std::clamp would hand it back
  // unchanged.
  if (std::isnan(V)) return 0;
  return std::clamp(V, -FLT_MAX, FLT_MAX);
}

// Keys of the transition entries for the parts of a transform, in the order TransformComponents
// fills its array. The two must stay in step, since TransitionProperty uses one index for both.
const char16_t* const kTransformNames[6] = {u"transform.x", u"transform.y", u"transform.sx",
                                            u"transform.sy", u"transform.r", u"transform.rx"};

bool IsVar(const TCSSToken* T) { return T && T->CType == ctFunction && SameText(T->Name, u"var"); }

// The tokens of the var() call starting at Tokens[At]: its name, its
// fallback (after the first comma) and the index past its ")".
struct TVarCall {
  String Name;
  TCSSTokens Fallback;
  bool HasFallback = false;
  // One past the closing parenthesis, or the token count when the call is not closed.
  size_t End = 0;
};

// For var(--a, 1px, 2px) the name is "--a" and the fallback is the tokens 1px , 2px: the first
// comma is dropped as a separator, later ones are kept. HasFallback tells an empty fallback, as in
// var(--a,), from none at all.
TVarCall ReadVarCall(const TCSSTokens& Tokens, size_t At) {
  TVarCall c;
  size_t i = At + 1;
  if (i < Tokens.size() && Tokens[i].CType == ctOpenPar) ++i;
  if (i < Tokens.size()) c.Name = Tokens[i++].Name;
  int depth = 0;
  for (; i < Tokens.size(); ++i) {
    // Nested parentheses are counted so that a comma or ")" inside an inner call neither starts
    // the fallback nor ends this one.
    const TCSSToken& t = Tokens[i];
    if (t.CType == ctOpenPar) {
      ++depth;
    } else if (t.CType == ctClosePar) {
      if (depth == 0) {
        ++i;
        break;
      }
      --depth;
    }
    if (depth == 0 && t.CType == ctComma && !c.HasFallback) {
      c.HasFallback = true;
      continue;
    }
    if (c.HasFallback) c.Fallback.push_back(t);
  }
  c.End = i;
  return c;
}

}  // namespace

// The mark is what makes the cast valid. The result is null for a style without an owner or with
// one that is not an element, so callers test it.
TElement* TElementStyle::Element() const {
  return FElement && FElement->Marked(THtNode::nmElement) ? static_cast<TElement*>(FElement) : nullptr;
}

TElementStyle::~TElementStyle() { FDocumentStyle = false; }

// --- custom properties ----------------------------------------------------------------------

void TElementStyle::ResolveVariable(TCSSTokenSequence& TS) {
  // Works only when the current token of a sequence over a token list is a var() call; otherwise
  // the sequence is left alone.
  if (!TS.FPTokens || !IsVar(TS.T)) return;
  TElement* e = Element();
  TCSSStyleSheet* sheet = e && e->Document ? e->Document->Styles : nullptr;
  const TCSSTokens& src = *TS.FPTokens;
  const size_t at = static_cast<size_t>(TS.Index);
  TVarCall call = ReadVarCall(src, at);
  // What follows the call is copied now, because InitStore replaces the whole sequence with the
  // value followed by these tokens.
  TCSSTokens rest(src.begin() + static_cast<std::ptrdiff_t>(std::min(call.End, src.size())), src.end());
  // Follows a chain of variables whose values start with var() again.
  std::unordered_set<String> seen;
  TCSSTokens value;
  bool found = false;
  for (int depth = 0; depth <= kMaxVariableDepth; ++depth) {
    // Variables are looked up without the leading dashes. The lowercased name goes into the seen
    // set, so --a: var(--b) with --b: var(--a) stops when a comes round again.
    String name = call.Name.starts_with(u"--") ? call.Name.substr(2) : call.Name;
    if (!seen.insert(LowerCase(name)).second) break;
    TCSSVariable* v = sheet ? sheet->FindVariable(name) : nullptr;
    if (!v) break;
    // A variable declared with no tokens counts as found, with an empty value, so the fallback is
    // not used for it.
    if (v->Tokens.empty() || !IsVar(&v->Tokens[0])) {
      value = v->Tokens;
      found = true;
      break;
    }
    TVarCall next = ReadVarCall(v->Tokens, 0);
    // An inner call without a fallback takes over the outer one: with --a: var(--b) and no --b,
    // var(--a, red) still gives red.
    if (!next.HasFallback) next.Fallback = call.Fallback, next.HasFallback = call.HasFallback;
    call = std::move(next);
  }
  if (!found) {
    if (!call.HasFallback) return;  // the sequence stays
    value = call.Fallback;
  }
  value.insert(value.end(), rest.begin(), rest.end());
  TS.InitStore(std::move(value));
}

// --- fonts and brushes ------------------------------------------------------------------------

namespace {

// Whether the family list Tokens is the one the layout pass resolved last.
bool SameFamilyList(const TCSSTokens& Tokens, const std::vector<std::pair<bool, String>>& List) {
  // The stored list has one entry per token, commas included, so lists of different token counts
  // cannot match.
  if (Tokens.size() != List.size()) return false;
  for (size_t i = 0; i < List.size(); ++i) {
    const bool comma = Tokens[i].CType == ctComma;
    // Commas match by kind alone; other tokens must have the same text, case included.
    if (comma != List[i].first || (!comma && StringView(Tokens[i].Name) != StringView(List[i].second))) return false;
  }
  return true;
}

}  // namespace

String TElementStyle::FontFamily() {
  PCSSValue v = FindProp(cspFontFamily, true);
  TElement* e = Element();
  if (!v || v->Tokens.empty() || v->Inherit) return FElement ? FElement->DefaultFontName() : String(u"Arial");
  THtDocument* doc = e ? e->Document : nullptr;
  // The memo is used only while the document is calculating layout; at other times the list is
  // resolved on each call.
  THtDocument::TLayoutFontMemo* memo = doc && doc->Calculating ? &doc->LayoutFonts : nullptr;
  if (memo && memo->HasFamily && SameFamilyList(v->Tokens, memo->FamilyList))
    return memo->Family.empty() && FElement ? FElement->DefaultFontName() : memo->Family;
  const String family = ResolveFamilyList(v->Tokens);
  if (memo) {
    // One list is remembered, the latest. The family is stored even when empty, so that on a hit
    // the default name comes from the element now asking, not from the one that filled the memo.
    memo->HasFamily = true;
    memo->FamilyList.clear();
    for (const TCSSToken& t : v->Tokens) memo->FamilyList.emplace_back(t.CType == ctComma, String(StringView(t.Name)));
    memo->Family = family;
  }
  return family.empty() && FElement ? FElement->DefaultFontName() : family;
}

// Gives the first family that is present, or the last one named when none is, so a non-empty list
// still yields a name. Words between commas are joined by a space, so the tokens Foo Bar , Baz are
// tried as "Foo Bar" and then "Baz".
String TElementStyle::ResolveFamilyList(const TCSSTokens& Tokens) {
  TElement* e = Element();
  const THtCanvasClass* cc = e && e->Document ? e->Document->CanvasClass() : nullptr;
  String family;
  // A family the page loads with @font-face counts as present.
  TCSSStyleSheet* sheet = e && e->Document ? e->Document->Styles : nullptr;
  // Sets family even when it returns false; that is how the last name tried survives as the
  // result. An empty name leaves family as it was.
  auto test = [&](String Name) {
    Name = TrimRight(Name);
    if (Name.empty()) return false;
    // Page fonts are looked up by lowercased name, before the canvas class has a chance to decode
    // the name.
    if (sheet && sheet->CustomFonts && sheet->CustomFonts->Find(UnicodeLowerCase(Name))) {
      family = Name;
      return true;
    }
    if (cc) cc->DecodeFontFamily(Name);
    family = Name;
    // Without a canvas class there is nothing to ask, so the first non-empty name is accepted.
    return !cc || cc->HasFont(Name);
  };
  String name;
  for (const TCSSToken& t : Tokens) {
    if (t.CType == ctComma) {
      if (test(name)) return family;
      name.clear();
      continue;
    }
    if (!name.empty()) name += u' ';
    name += t.Name;
  }
  // The last name has no comma after it. The result can be ignored because family is already set.
  test(name);
  return family;
}

// Resolves size and family once per layout pass. Pass 0 stands for no running layout and never
// counts as a hit, so each such call resolves again and overwrites the record that the returned
// reference points to.
const TElementStyle::TPassFont& TElementStyle::PassFont() {
  TElement* e = Element();
  const THtDocument* d = e ? e->Document : nullptr;
  const uint64_t pass = d && d->Calculating ? d->LayoutPass : 0;
  if (pass == 0 || FPassFont.Pass != pass) {
    ++PassFontResolutions;
    const bool ownFamily = PropertySet.Contains(cspFontFamily);
    TBaseElementStyle* ps = pass ? ParentStyle() : nullptr;
    if (ps && !ownFamily && !PropertySet.Contains(cspFontSize) && !PropertySet.Contains(cspFont)) {
      // What FontSize() and ToPixels() give a style that declares no font:
      // the parent's IntFontSize in px, zoomed by this style, with no
      // monospace scaling (that needs a family of its own). Most inline
      // elements are such; the full look-up costs several times more.
      const float v = ps->IntFontSize;
      FPassFont.SizePx = v == 0 ? 0 : FiniteSize(Zoom * v);
      FPassFont.SizeUnit = muPX;
    } else {
      // The full look-up, taken when the style declares a size, family or font shorthand, has no
      // parent style, or is asked outside a pass.
      const TMeasure fs = FontSize();
      FPassFont.SizePx = fs.ToPixels();
      FPassFont.SizeUnit = fs.FMUnit;
    }
    // A style that declares no family has its parent's, which the parent
    // may have resolved in this pass already (the texts of a block ask
    // between its inline children).
    const auto* p = ps && !ownFamily ? AsElementStyle(ps) : nullptr;
    // The parent's family is usable only if it was resolved in this same pass for this same
    // document; an older record may predate a style change.
    const TElement* pe = p && p->FPassFont.Pass == pass ? p->Element() : nullptr;
    if (pe && pe->Document == d)
      FPassFont.Family = p->FPassFont.Family;  // into the buffer it has, no temporary
    else
      FPassFont.Family = FontFamily();
    FPassFont.Pass = pass;
    // The font belonged to the old size and family, so it is dropped along with them.
    FPassFont.Font = nullptr;
  }
  return FPassFont;
}

THtFont* TElementStyle::PassLayoutFont(THtDocument* D, float Size, THtFontStyles Style) {
  // Reads the record as PassFont left it, so PassFont must be called first, as GetFont does. The
  // font is sought in this style, then in the parent's, then in the document.
  TPassFont& pf = FPassFont;
  if (pf.Pass && pf.Font && pf.FontDocument == D && pf.FontSize == Size && pf.FontStyle == Style) {
    // As the document's look-up does, the shared font takes the style asked
    // for.
    if (pf.Font->Style() != Style) pf.Font->SetStyle(Style);
    return pf.Font;
  }
  // An inline element in the font of its parent takes the font the parent
  // was given in this pass: the document would answer the same request
  // with the same font, at several times the cost.
  const TElementStyle* p = pf.Pass && D->Calculating && D->LayoutPass == pf.Pass ? AsElementStyle(ParentStyle()) : nullptr;
  const TPassFont* ppf = p ? &p->FPassFont : nullptr;
  THtFont* f;
  // Every input of the document's look-up must agree before the parent's font is taken, the family
  // included.
  if (ppf && ppf->Pass == pf.Pass && ppf->Font && ppf->FontDocument == D && ppf->FontSize == Size &&
      ppf->FontStyle == Style && SameFamily(ppf->Family, pf.Family)) {
    f = ppf->Font;
    if (f->Style() != Style) f->SetStyle(Style);
  } else {
    f = D->LayoutFont(pf.Family, Size, Style);
  }
  // With pass 0 nothing is kept, since no later change of pass would make the entry stale.
  if (pf.Pass) {
    pf.Font = f;
    pf.FontDocument = D;
    pf.FontSize = Size;
    pf.FontStyle = Style;
  }
  return f;
}

void TElementStyle::Reset() {
  TBaseElementStyle::Reset();
  // Zeroing the stamps makes the next request in a pass resolve again. Known can stay as it is:
  // PassKeyword clears it when the stamp differs.
  FPassFont.Pass = 0;
  FPassFont.Font = nullptr;
  FPassKeywords.Pass = 0;
}

template <class E>
E TElementStyle::PassKeyword(TBaseElementStyle* S, const THtDocument* D, uint8_t Bit, E TPassKeywords::*Field,
                             TCSSProperty Inherited, E (TBaseElementStyle::*Get)()) {
  // Reads a keyword through Get and keeps it in Field for the rest of the pass. Bit marks that
  // field as filled; the fields share one pass stamp, so a stale stamp clears all the bits
  // together.
  const uint64_t pass = D && D->Calculating ? D->LayoutPass : 0;
  TElementStyle* es = pass ? AsElementStyle(S) : nullptr;
  // Outside a pass, or for a style of another class, the getter answers directly and nothing is
  // stored.
  if (!es) return (S->*Get)();
  TPassKeywords& k = es->FPassKeywords;
  if (k.Pass == pass && (k.Known & Bit)) return k.*Field;
  if (k.Pass != pass) {
    k.Pass = pass;
    k.Known = 0;
  }
  // An undeclared inherited keyword is the parent's (the nearest declaring
  // style above is the same): the parent resolves it once for all its
  // children.
  TBaseElementStyle* ps = Inherited != cspUnknown && !es->PropertySet.Contains(Inherited) ? es->ParentStyle() : nullptr;
  TElementStyle* p = AsElementStyle(ps);
  if (p) {
    TPassKeywords& pk = p->FPassKeywords;
    if (pk.Pass != pass) {
      pk.Pass = pass;
      pk.Known = 0;
    }
    if (!(pk.Known & Bit)) {
      // The parent's value comes from its own getter, not from a recursive call, so this fills the
      // parent's record but not those of styles further up.
      pk.*Field = (p->*Get)();
      pk.Known |= Bit;
    }
  }
  k.*Field = p ? p->FPassKeywords.*Field : (es->*Get)();
  k.Known |= Bit;
  return es->FPassKeywords.*Field;
}

TVAlign TElementStyle::VerticalAlignIn(TBaseElementStyle* S, const THtDocument* D) {
  // cspUnknown turns off the sharing with the parent, so an undeclared vertical alignment is not
  // taken from there. Bits passed to PassKeyword must be distinct powers of two that fit the eight
  // bits of Known.
  return PassKeyword(S, D, 1, &TPassKeywords::VAlign, cspUnknown, &TBaseElementStyle::VerticalAlign);
}

TCSSWordBreak TElementStyle::WordBreakIn(TBaseElementStyle* S, const THtDocument* D) {
  return PassKeyword(S, D, 2, &TPassKeywords::WordBreak, cspWordBreak, &TBaseElementStyle::WordBreak);
}

TCSSDirection TElementStyle::DirectionIn(TBaseElementStyle* S, const THtDocument* D) {
  return PassKeyword(S, D, 4, &TPassKeywords::Direction, cspDirection, &TBaseElementStyle::Direction);
}

TCSSTextTransform TElementStyle::TextTransformIn(TBaseElementStyle* S, const THtDocument* D) {
  return PassKeyword(S, D, 8, &TPassKeywords::TextTransform, cspTextTransform, &TBaseElementStyle::TextTransform);
}

THtFont* TElementStyle::GetFont() {
  TElement* e = Element();
  if (!e || !e->Document || !e->Document->FontCollection) return nullptr;
  THtDocument* d = e->Document;
  // This call must come before PassLayoutFont, which relies on the family and pass stamp it
  // refreshes.
  const TPassFont& pf = PassFont();
  const float size = pf.SizePx * Zoom * d->FitZoom;
  THtFont* f = PassLayoutFont(d, size, FontStyle());
  // The font may be shared with other styles, so the scale is set on each request rather than once
  // when the font is made.
  if (f) f->SetScale(e->ZoomFactor());
  return f;
}

uint32_t TElementStyle::ScaleAlpha(uint32_t BGColor, float COpacity) {
  if (COpacity == 1.0f) return BGColor;
  // Only the top byte changes: 0x80FF0000 at opacity 0.5 has alpha 128 * 0.5 = 64 and becomes
  // 0x40FF0000. The clamp keeps an opacity outside 0 to 1 from spilling out of that byte.
  const float a = std::nearbyint(static_cast<float>(BGColor >> 24) * COpacity);
  const uint32_t alpha = static_cast<uint32_t>(std::clamp(a, 0.0f, 255.0f));
  return (BGColor & 0x00FFFFFFu) | (alpha << 24);
}

THtBrush* TElementStyle::CreateBGColorBrush(uint32_t BGColor, float COpacity) {
  TElement* e = Element();
  if (!e || !e->Document || !e->Document->Surface) return nullptr;
  return e->Document->Surface->GetBrush(ScaleAlpha(BGColor, COpacity));
}

// --- transitions --------------------------------------------------------------------------------

void TElementStyle::TransformComponents(float (&C)[6]) {
  TTransform t;
  GetTransform(t, false);
  // The identity transform: no shift, scale 1, no rotation. It stands in for components the style
  // does not give.
  const float defaults[6] = {0, 0, 1, 1, 0, 0};
  TMeasure* m[6] = {t.TranslateX(false), t.TranslateY(false), t.ScaleX(false),
                    t.ScaleY(false),     t.Rotate(false),     t.RotateX(false)};
  // The two shifts are turned into pixels; scales and rotations are taken as plain numbers.
  for (int i = 0; i < 6; ++i) C[i] = m[i] ? (i < 2 ? m[i]->ToPixels() : m[i]->FValue) : defaults[i];
}

void TElementStyle::SaveTransformState() {
  // Once a transform has been saved, saving goes on even after the declaration is gone, so that
  // the record falls back to identity and the next transition does not start from an outdated
  // transform.
  if (!PropertySet.Contains(cspTransform) && !FHasLastTransform) return;
  TransformComponents(FLastTransform);
  FHasLastTransform = true;
}

bool TElementStyle::KeyframesRunning() const {
  // The test for non-empty Steps also protects StartColor, which uses the size of that list minus
  // one as an upper bound.
  return Animation && Animation->Active && !Animation->Name.empty() && !Animation->Steps.empty();
}

// Detaches and removes the entry's animator. True means there was one to stop, which tells callers
// to start the new animation from the value on display; false also covers an animator that has
// already ended.
bool TElementStyle::StopRunning(TCSSTransition* Entry) {
  TElement* e = Element();
  THtDocument* d = e ? e->Document : nullptr;
  if (!d || !d->AnimationLock) return false;
  TLockGuard g(*d->AnimationLock);
  auto* a = static_cast<TAbstractAnimation*>(Entry->Animator);
  if (!a) return false;
  // The entry lets go of the pointer before the list drops the animation, all under one lock, so
  // the ticker cannot act on it in between.
  Entry->Animator = nullptr;
  const int i = d->Animations->IndexOf(a);
  if (i >= 0) d->Animations->Delete(i);
  return true;
}

namespace {
// F's result, read under the document's animation lock when there is one:
// the ticker steps the running animations, ends a transition's animator
// (clearing Animator and freeing it) and moves a keyframe animation's step
// under that lock.
template <class F>
auto UnderAnimationLock(TElement* E, F Read) {
  THtDocument* d = E ? E->Document : nullptr;
  if (!d || !d->AnimationLock) return Read();
  TLockGuard g(*d->AnimationLock);
  return Read();
}
}  // namespace

TCSSTransition* TElementStyle::BoundEntry(const String& Name, TCSSTransition* Entry, TCSSPropRec* Prop) {
  // Each animated property needs an entry of its own, since the entry holds the running value. An
  // entry for "all" or for transform is therefore copied under the property's or component's name,
  // and that copy is found again on later calls.
  if (Entry->Prop && SameText(Entry->Prop->Name, Name)) return Entry;
  int at = -1;
  if (Transitions->Find(Name, at)) return static_cast<TCSSTransition*>(Transitions->GetObject(at));
  auto* t = new TCSSTransition();
  t->Assign(Entry);
  t->Prop = Prop;
  Transitions->AddObject(Name, t);
  DeclarationsChanged();
  return t;
}

void TElementStyle::StartFloat(const String& Name, float Start, float End, TCSSTransition* Entry,
                               TCSSPropRec* Prop) {
  TElement* e = Element();
  TCSSTransition* t = BoundEntry(Name, Entry, Prop);
  // A transition interrupted midway goes on from where it stands: with 100 to 200 turned back at
  // 150, the new one starts at 150, not 200, and nothing jumps. The value is read after the stop,
  // and atomically because the ticker writes it.
  if (t->Running && StopRunning(t)) Start = std::atomic_ref<float>(t->Value).load(std::memory_order_relaxed);
  float delay = 0;
  GetNumberProp(cspTransitionDelay, delay, false, false);
  auto* a = new TAnimatedFloat();
  a->Transition = t;
  a->Element = e;
  a->Timing = t->Timing;
  // Layout is redone during the animation only for properties that affect it.
  a->NeedRecalc = Prop && Prop->Relayout;
  a->ChangeStyle = false;
  int duration = t->Duration;
  // While keyframes run, the step time replaces the transition's own duration.
  if (KeyframesRunning()) {
    a->Animation = Animation;
    duration = Animation->StepTime;
  }
  // The animation gets the address of the entry's Value, so the entry must stay alive while it
  // runs.
  a->Start(Start, End, duration, static_cast<int>(delay), &t->Value);
  t->Running = true;
  e->Document->AddAnimation(a);
}

void TElementStyle::StartColor(uint32_t Start, uint32_t End, TCSSTransition* Entry) {
  TElement* e = Element();
  float delay = 0;
  GetNumberProp(cspTransitionDelay, delay, false, false);
  auto* a = new TAnimatedColor();
  a->Transition = Entry;
  a->Element = e;
  a->Timing = Entry->Timing;
  int duration = Entry->Duration;
  if (KeyframesRunning()) {
    a->Animation = Animation;
    const auto& steps = Animation->Steps;
    // The step index moves under the ticker's lock, so it is read there, then held between 0 and
    // the last step before it indexes the list.
    const size_t at = std::min(static_cast<size_t>(std::max(UnderAnimationLock(e, [this] { return Animation->Step; }), 0)), steps.size() - 1);
    // Steps are percentages of StepTime: a StepTime of 2000 and a step of 25 give a duration of
    // 500.
    duration = static_cast<int>(std::nearbyint(static_cast<double>(Animation->StepTime) * steps[at] / 100.0));
  }
  a->Start(Start, End, duration, static_cast<int>(delay), &Entry->Color);
  Entry->Running = true;
  e->Document->AddAnimation(a);
}

void TElementStyle::TransitionProperty(TCSSPropRec* Prop, TCSSTransition* Entry) {
  if (!Prop || Prop->ID == cspUnknown) return;
  switch (Prop->ID) {
    case cspTransform: {
      float now[6];
      TransformComponents(now);
      const float defaults[6] = {0, 0, 1, 1, 0, 0};
      for (int i = 0; i < 6; ++i) {
        // Components are compared one by one, so a change of x alone starts one animation. Without
        // a saved transform the old state is identity.
        const float old = FHasLastTransform ? FLastTransform[i] : defaults[i];
        if (old != now[i]) StartFloat(kTransformNames[i], old, now[i], Entry, Prop);
      }
      return;
    }
    case cspTransitionDelay:
      return;
    case cspBackgroundImage: {
      // A new image cross-fades from the previous one.
      const TCSSLastValue* last = nullptr;
      for (const TCSSLastValue& l : FLastProps)
        if (l.Prop && l.Prop->ID == cspBackgroundImage) last = &l;
      // With no earlier background image on record there is nothing to fade from.
      if (!last) return;
      PCSSValue now = PropertySet.Contains(cspBackgroundImage) ? PropByID(cspBackgroundImage) : nullptr;
      // The record holds the hash of the old value, so an unchanged image is recognised without
      // keeping the value itself.
      if (now && now->ValueHash() == last->Data) return;
      Background()->PrevImageObject = Background()->ImageObject;
      // What is animated is the progress of the fade, from 0 to 1, not the property's value.
      StartFloat(Prop->Name, 0, 1, Entry, Prop);
      return;
    }
    default:
      break;
  }
  switch (Prop->PropType) {
    case cptColor: {
      uint32_t now = 0;
      GetColorProp(Prop->ID, now, false, false);
      const uint32_t old = GetLastColorProp(Prop->ID, false);
      if (old == now) return;
      // 0 stands for no colour. A fade from it starts at white with zero alpha, so that a colour
      // appears by growing opaque.
      uint32_t start = old == 0 || now == 0 ? 0x00FFFFFFu : old;
      TCSSTransition* t = BoundEntry(Prop->Name, Entry, Prop);
      if (t->Running) {
        const uint32_t current = std::atomic_ref<uint32_t>(t->Color).load(std::memory_order_relaxed);
        // A restyle that leads to the same end colour must not restart the running animation, or
        // repeated restyles would keep putting off its end. The animator may be freed by the
        // ticker, hence the lock.
        const bool towardsNow = UnderAnimationLock(Element(), [t, now] {
          auto* a = static_cast<TAnimatedColor*>(t->Animator);
          return a && a->EndValue == now;
        });
        if (towardsNow) return;
        // If the animation ended in the meantime, StopRunning returns false and the start stays
        // the old colour.
        if (StopRunning(t)) start = current;
      }
      StartColor(start, now, t);
      return;
    }
    case cptNumber: {
      // Both sides begin at the property's default, so one that is declared on only one side
      // animates from or to that default.
      float now = Prop->Default, old = Prop->Default;
      GetNumberProp(Prop->ID, now, false, false);
      GetLastNumberProp(Prop->ID, old, false);
      if (now != old) StartFloat(Prop->Name, old, now, Entry, Prop);
      return;
    }
    case cptLength: {
      float old = 0;
      GetLastNumberProp(Prop->ID, old, false);
      TMeasure m;
      GetMeasure(Prop->ID, m, GetPropParent(Prop), false, false);
      // The comparison is made in pixels, so the same length written in another unit starts
      // nothing.
      const float now = m.ToPixels();
      if (now != old) StartFloat(Prop->Name, old, now, Entry, Prop);
      return;
    }
    // Other kinds of property take their new value at once.
    default:
      return;
  }
}

int TElementStyle::ApplyTransitions() {
  TElement* e = Element();
  THtDocument* d = e ? e->Document : nullptr;
  // An empty FLastProps means there is no earlier state to start from, so a newly created element
  // does not animate into its first style.
  if (!d || d->Paged || !d->EnableAnimations || !Transitions || FLastProps.empty()) return 0;
  TCSSTransition* all = nullptr;
  for (int i = 0; i < Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i));
    if (t && !t->Prop && SameText(Transitions->Get(i), u"all")) {
      all = t;
      break;
    }
  }
  // An "all" entry takes over the whole run, yet a separate entry for a property still counts:
  // BoundEntry finds it by name and its own duration and timing apply.
  if (all) {
    // Keeps a property from being started twice when it is declared more than once or also appears
    // among the last values.
    TCSSproperties met;
    // The list grows while entries are bound: copy the declarations first.
    const std::vector<PCSSValue> props = FProps;
    for (PCSSValue v : props)
      if (v && v->Prop && v->Prop->ID != cspUnknown && !met.Contains(v->Prop->ID)) {
        met.Include(v->Prop->ID);
        TransitionProperty(v->Prop, all);
      }
    // Second round, for properties that were set before and no longer are: they animate back
    // towards their undeclared value.
    const TCSSLastValues last = FLastProps;
    for (const TCSSLastValue& l : last)
      if (l.Prop && l.Prop->ID != cspUnknown && !PropertySet.Contains(l.Prop->ID) && !met.Contains(l.Prop->ID)) {
        met.Include(l.Prop->ID);
        TransitionProperty(l.Prop, all);
      }
    return 0;
  }
  // Entries are collected before any is processed, because BoundEntry may add to Transitions on
  // the way.
  std::vector<TCSSTransition*> entries;
  for (int i = 0; i < Transitions->Count(); ++i)
    if (auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i)); t && t->Prop) entries.push_back(t);
  for (TCSSTransition* t : entries) {
    // A shorthand has no single value to animate, so each of its parts is handled with the
    // shorthand's entry as the model.
    if (t->Prop->Parts.empty())
      TransitionProperty(t->Prop, t);
    else
      for (TCSSPropRec* p : t->Prop->Parts) TransitionProperty(p, t);
  }
  return 0;
}

}  // namespace ht
