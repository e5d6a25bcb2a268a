/*
 * Turns the tokens of a transform value into a list of items with measured arguments and lays
 * running transitions over it. GetTransform drives the work: it binds and clears the transform,
 * centres the origin, lets Decode and DecodeOrigin read the declarations, and then writes
 * transition numbers through the accessors. Those find an argument in Items or append a new item.
 * Style has to be set before decoding, because the measures are bound to it. Translate measures
 * point at the Width and Height fields of the transform, so it must stay in place while they are
 * in use.
 */
#include "htmlcss/transforms.h"

#include <atomic>

#include "htmlcss/csskeyframes.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylegetters_impl.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"

namespace ht {

using namespace styleimpl;

namespace {

// The unit is written last because SetPx leaves the measure in pixels.
TMeasure Value(TBaseElementStyle* Style, float V, TMeasureUnit Unit) {
  TMeasure m;
  m.Init(Style);
  SetPx(m, V);
  m.FMUnit = Unit;
  return m;
}

// Moves the cursor from a function token past its arguments to its ")".
void SkipNested(TCSSTokenSequence& TS) {
  // The depth starts at 0 on the function token, before its own "(". For calc((1 + 2) * 3) it runs
  // 1, 2, 1, 0 and stops at the outer ")".
  int depth = 0;
  while (TS.Next()) {
    if (TS.T->CType == ctOpenPar) ++depth;
    if (TS.T->CType == ctClosePar && --depth <= 0) return;
  }
}

}  // namespace

void TTransform::Clear() {
  Items.clear();
  OriginX.Init(Style);
  OriginX.FValue = 0;
  OriginY.Init(Style);
  OriginY.FValue = 0;
}

void TTransform::Decode(TCSSTokenSequence& TS) {
  Items.clear();
  TTransformType kind;
  while (TS.T && StrToEnumValue<TTransformType>(u"tt", TS.T->Name, kind)) {
    TTransformItem item;
    item.Kind = kind;
    // "none" is a word, the others are functions with arguments.
    if (TS.T->CType == ctFunction && TS.Next() && TS.T->CType == ctOpenPar) {
      while (TS.Next()) {
        const TCSSToken& t = *TS.T;
        if (t.CType == ctComma || t.CType == ctSpace) continue;
        if (t.CType == ctClosePar) break;
        TMeasure m;
        m.Init(Style);
        if (t.CType == ctFunction) {
          // A nested function (calc) is not evaluated here: 0.
          SetPx(m, 0);
          SkipNested(TS);
        } else {
          m.Decode(TS);
          m.Calc = nullptr;
        }
        item.Args.push_back(m);
        // The tokens can run out inside an unclosed list; the arguments read so far are kept.
        if (!TS.T) break;
      }
    }
    switch (kind) {
      case ttTranslate:
      case ttTranslate3d:
      case ttScale:
        if (item.Args.empty()) {
          // An empty list moves nothing and scales by 1.
          item.Args.push_back(kind == ttScale ? Value(Style, 1, muNone) : Value(Style, 0, muPX));
        }
        // The second argument is a copy of the first and so keeps its unit: translate(10%) gets 0
        // in percent. An empty scale() becomes (1, 1).
        if (item.Args.size() < 2) {
          TMeasure second = item.Args[0];
          second.Style = Style;
          if (kind != ttScale) second.FValue = 0;
          item.Args.push_back(second);
        }
        break;
      // These two keep just what was written, so their Args can be empty.
      case ttNone:
      case ttMatrix:
        break;
      default:
        // Every other function reads its first argument: rotate() is 0.
        if (item.Args.empty())
          item.Args.push_back(kind == ttScaleX || kind == ttScaleY ? Value(Style, 1, muNone)
                              : kind == ttRotate || kind == ttRotateX || kind == ttSkew
                                  ? Value(Style, 0, muDeg)
                                  : Value(Style, 0, muPX));
        break;
    }
    Items.push_back(std::move(item));
    if (!TS.T || !TS.Next()) break;
  }
}

void TTransform::DecodeOrigin(TCSSTokenSequence& TS) {
  if (!TS.T) return;
  OriginX.Decode(TS);
  OriginX.Calc = nullptr;
  // With a single value OriginY keeps what the caller put there, which is the centre when
  // GetTransform calls.
  if (!TS.Next()) return;
  if (OriginX.Flags.Contains(mfTop) || OriginX.Flags.Contains(mfBottom)) {
    OriginY.Assign(OriginX);
    OriginX.Decode(TS);
  } else {
    OriginY.Decode(TS);
  }
  OriginX.Calc = nullptr;
  OriginY.Calc = nullptr;
}

// Returns the first match in written order, whatever the order of Kinds. The kind named by Second
// is read at SecondIndex, others at 0: for ScaleY, scale(2, 3) gives 3 and scaleY(4) gives 4. An
// item too short for its index is passed over. If nothing fits and Add is set, an item of kind
// Make with the value V goes to the end of the list.
TMeasure* TTransform::Find(std::initializer_list<TTransformType> Kinds, TTransformType Second,
                           TTransformType Make, float V, TMeasureUnit Unit, bool Add, int SecondIndex) {
  for (TTransformItem& it : Items) {
    for (TTransformType k : Kinds)
      if (it.Kind == k && !it.Args.empty()) {
        const size_t i = k == Second ? static_cast<size_t>(SecondIndex) : 0;
        if (i < it.Args.size()) return &it.Args[i];
      }
  }
  if (!Add) return nullptr;
  TTransformItem item;
  item.Kind = Make;
  item.Args.push_back(Value(Style, V, Unit));
  Items.push_back(std::move(item));
  return &Items.back().Args[0];
}

TMeasure* TTransform::TranslateX(bool Add) {
  Width = 0;
  if (Style && Style->FElement) {
    const TStyledHTMLNode* e = Style->FElement;
    // Margins are taken off the outer rectangle: 220 wide with margins of 10 on both sides gives
    // 200, so 50% means 100. Without an element the base is 0.
    Width = e->OuterRect.Width() - e->MarginLeft - e->MarginRight;
  }
  TMeasure* m = Find({ttTranslate, ttTranslateX, ttTranslate3d}, ttNone, ttTranslateX, 0, muPX, Add, 0);
  if (m) m->Parent = &Width;
  return m;
}

TMeasure* TTransform::TranslateY(bool Add) {
  Height = 0;
  if (Style && Style->FElement) {
    const TStyledHTMLNode* e = Style->FElement;
    Height = e->OuterRect.Height() - e->MarginTop - e->MarginBottom;
  }
  // Two kinds need their second argument here, while Find can treat only one kind that way, so the
  // search is written out.
  TMeasure* m = nullptr;
  // translate and translate3d give their second argument.
  for (TTransformItem& it : Items) {
    if ((it.Kind == ttTranslate || it.Kind == ttTranslate3d) && it.Args.size() > 1) {
      m = &it.Args[1];
      break;
    }
    if (it.Kind == ttTranslateY && !it.Args.empty()) {
      m = &it.Args[0];
      break;
    }
  }
  // With no kinds to look for, Find matches nothing and only makes the item when Add is set.
  if (!m) m = Find({}, ttNone, ttTranslateY, 0, muPX, Add, 0);
  if (m) m->Parent = &Height;
  return m;
}

TMeasure* TTransform::ScaleX(bool Add) { return Find({ttScale, ttScaleX}, ttNone, ttScaleX, 1, muNone, Add, 0); }

TMeasure* TTransform::ScaleY(bool Add) { return Find({ttScale, ttScaleY}, ttScale, ttScaleY, 1, muNone, Add, 1); }

TMeasure* TTransform::Rotate(bool Add) { return Find({ttRotate}, ttNone, ttRotate, 0, muDeg, Add, 0); }

TMeasure* TTransform::RotateX(bool Add) { return Find({ttRotateX}, ttNone, ttRotateX, 0, muDeg, Add, 0); }

// --- the style's transform ----------------------------------------------------------------

void TBaseElementStyle::GetTransform(TTransform& T, bool UseTransitions) {
  // Clear binds both origins to Style, so it is set first.
  T.Style = this;
  T.Clear();
  T.OriginX.Flags.Include(mfNotAuto);
  T.OriginX.Flags.Include(mfCenter);
  T.OriginY.Flags.Include(mfNotAuto);
  T.OriginY.Flags.Include(mfCenter);
  const bool transitions = UseTransitions && Transitions && Transitions->Count() > 0;
  // Without a transform or transitions the result is an empty list with a centred origin, and
  // transform-origin is not read.
  if (!PropertySet.Contains(cspTransform) && !transitions) return;
  if (PCSSValue v = FindProp(cspTransform, false)) {
    TCSSTokenSequence ts;
    ts.Init(&v->Tokens);
    T.Decode(ts);
  }
  if (PCSSValue v = FindProp(cspTransformOrigin, false)) {
    TCSSTokenSequence ts;
    ts.Init(&v->Tokens);
    T.DecodeOrigin(ts);
  }
  if (!transitions) return;
  // The document engine runs a transform transition as these pseudo
  // properties, one number each.
  for (int i = 0; i < Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(Transitions->GetObject(i));
    if (!t || !t->Running) continue;
    const String& name = Transitions->Get(i);
    // The atomic read keeps a value written meanwhile by another thread from arriving half
    // changed. Relaxed order promises nothing about the other fields.
    const float v = std::atomic_ref<float>(t->Value).load(std::memory_order_relaxed);
    TMeasure* m = nullptr;
    bool pixels = false;
    if (SameText(name, u"transform.x")) {
      m = T.TranslateX(true);
      pixels = true;
    } else if (SameText(name, u"transform.y")) {
      m = T.TranslateY(true);
      pixels = true;
    } else if (SameText(name, u"transform.r")) {
      m = T.Rotate(true);
    } else if (SameText(name, u"transform.sx")) {
      m = T.ScaleX(true);
    } else if (SameText(name, u"transform.sy")) {
      m = T.ScaleY(true);
    } else if (SameText(name, u"transform.rx")) {
      m = T.RotateX(true);
    }
    // Transitions of other properties end up here without a measure and are skipped.
    if (!m) continue;
    // Saved before SetPx, which changes it. The x and y numbers do become pixels: translate(50%)
    // with a transform.x of 30 turns into 30px.
    const TMeasureUnit unit = m->FMUnit;
    SetPx(*m, v);
    if (!pixels) m->FMUnit = unit;  // rotations and scales keep their units
  }
}

}  // namespace ht
