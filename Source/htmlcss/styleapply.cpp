// The apply procedures of the computed style: what a declaration does to
// the cached fields when the cascade applies it (display, font weight,
// white-space, the background, and the default procedure with the
// transition and animation readers).
#include <algorithm>
#include <cmath>

#include "base/numconv.h"
#include "htmlcss/background.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Longest transition or animation duration in milliseconds.
constexpr int MaxDuration = 100000;

// The keyword value the parser stored in a declaration's first token, when
// it names a value of E.
template <class E>
bool Keyword(const TCSSTokenSequence& TS, E& Value) {
  if (!TS.T) return false;
  uint32_t k = TS.T->Color;
  // A number outside the enum leaves Value as it was, so callers can ignore the result and keep
  // the earlier setting.
  if (k >= static_cast<uint32_t>(EnumCount<E>())) return false;
  Value = static_cast<E>(k);
  return true;
}

// Rounds to the nearest integer (halves to even) within [Lo, Hi].
int RoundClamp(double V, double Lo, double Hi) {
  // std::clamp lets NaN through, and converting NaN to int is undefined, so it is caught first. Lo
  // and Hi must themselves fit an int.
  if (std::isnan(V)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(V, Lo, Hi)));
}

// A time in milliseconds: seconds are multiplied by 1000.
double Milliseconds(const TCSSToken& T) {
  // 1.5s gives 1500 and 200ms stays 200; a token of any other unit passes its number through
  // unchanged.
  return T.MUnit == muS ? static_cast<double>(T.AsFloat) * 1000.0 : static_cast<double>(T.AsFloat);
}

bool IsTiming(const TCSSToken* T, TCSSTiming& Timing) {
  // A null T answers False, so callers can ask straight after TS.Next() has run off the end.
  return T && T->CType == ctIdent && StrToEnumValue<TCSSTiming>(u"tm", T->Name, Timing);
}

TBaseElementStyle* ParentStyleOf(TBaseElementStyle* S) { return S->ParentStyle(); }

// Reads a signed decimal integer, saturated to 32 bits; False on any other
// text.
bool TokenInteger(StringView S, int& Value) {
  int64_t v;
  if (!TryDecimalToInt64(S, v)) return false;
  // The number is read in 64 bits so that it can be saturated instead of wrapping: 3000000000
  // becomes 2147483647.
  Value = static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  return true;
}

void ApplyDefault(TBaseElementStyle* Style, TCSSValue* Value, TCSSTokenSequence& TS) {
  Style->ApplyProp(Value, TS);
}

void ApplyBackground(TBaseElementStyle* Style, TCSSValue*, TCSSTokenSequence& TS) {
  Style->Background()->Decode(TS);
}

void ApplyDisplay(TBaseElementStyle* Style, TCSSValue*, TCSSTokenSequence& TS) {
  if (TS.T && TS.T->Color == static_cast<uint32_t>(CSSInheritKeyword)) {
    TBaseElementStyle* p = ParentStyleOf(Style);
    // The parent's display is copied as it stands now, so the parent has to be styled before its
    // children. A node without a parent becomes inline.
    Style->fDisplay = p ? p->fDisplay : dsInline;
    return;
  }
  Keyword(TS, Style->fDisplay);
}

void ApplyFontWeight(TBaseElementStyle* Style, TCSSValue* Value, TCSSTokenSequence& TS) {
  if (!TS.T) return;
  THtFontStyles& fs = Style->CalculatedTextStyle;
  const TCSSToken& t = *TS.T;
  switch (t.CType) {
    case ctIdent:
      // "inherit" takes the parent's weight, also over a weaker declaration
      // of this node applied before it.
      if (Value->Inherit) {
        const TBaseElementStyle* p = ParentStyleOf(Style);
        if (p && p->CalculatedTextStyle.Contains(hfsBold))
          fs.Include(hfsBold);
        else
          fs.Exclude(hfsBold);
        return;
      }
      // The weight is kept as flags, not as a number, so "bolder" is the same as "bold" whatever
      // the parent has, and "normal" ends in the last branch, which clears bold.
      if (SameText(t.Name, u"bold") || SameText(t.Name, u"bolder")) {
        fs.Include(hfsBold);
      } else if (SameText(t.Name, u"lighter")) {
        fs.Exclude(hfsBold);
        fs.Include(hfsLight);
      } else {
        fs.Exclude(hfsBold);
      }
      break;
    case ctNumber: {
      int w;
      if (!TokenInteger(t.Name, w)) return;
      // 700 is bold, 600 and 400 are normal, 350 and 300 are light, and 200 is ultra-light. Text
      // that is no integer has already returned and changes no flag.
      if (w > 600) {
        fs.Include(hfsBold);
      } else if (w >= 400) {
        fs.Exclude(hfsBold);
      } else if (w >= 300) {
        fs.Exclude(hfsBold);
        fs.Include(hfsLight);
      } else {
        fs.Exclude(hfsBold);
        fs.Include(hfsUltraLight);
      }
      break;
    }
    default:
      fs.Exclude(hfsBold);
      break;
  }
}

void ApplyWhiteSpace(TBaseElementStyle* Style, TCSSValue*, TCSSTokenSequence& TS) { Keyword(TS, Style->WhiteSpace); }

// The computed style's procedures, given to declarations as they are
// prepared.
const struct TRegisterApplyProcs {
  // The constructor runs during static initialisation and fills the shared table. A declaration
  // has to be prepared after that to receive these procedures.
  TRegisterApplyProcs() {
    CSSApplyProcs.Default = ApplyDefault;
    CSSApplyProcs.Background = ApplyBackground;
    CSSApplyProcs.Display = ApplyDisplay;
    CSSApplyProcs.FontWeight = ApplyFontWeight;
    CSSApplyProcs.WhiteSpace = ApplyWhiteSpace;
  }
} RegisterApplyProcs;

// The transition list: comma-separated items of a property name, a
// duration, an optional timing and an optional delay.
void ReadTransitions(TBaseElementStyle* Style, TCSSTokenSequence& TS) {
  // Each pass reads one item. For "opacity 0.5s ease 100ms, color 1s" the first pass adds opacity
  // with duration 500 and delay 100, and the comma starts the second, which adds color with
  // duration 1000, tmEase and delay -1.
  while (true) {
    String name = u"all";
    TCSSTiming timing;
    // The last identifier before the duration that is no timing word becomes the name; without one
    // the item stands for "all".
    while (TS.T && TS.T->CType != ctDimension) {
      if (TS.T->CType == ctIdent && !IsTiming(TS.T, timing)) name = TS.T->Name;
      TS.Next();
    }
    // No duration was found, as in "none": the list ends and nothing is added for these tokens.
    if (!TS.T) return;
    // A duration is held within 100 seconds either way, so 200s becomes 100000.
    const int duration = RoundClamp(Milliseconds(*TS.T), -MaxDuration, MaxDuration);
    timing = tmEase;
    // An item without a delay keeps -1, which stays distinct from an explicit 0s.
    int delay = -1;
    TS.Next();
    if (IsTiming(TS.T, timing)) TS.Next();
    if (TS.T && TS.T->CType == ctDimension) {
      delay = RoundClamp(Milliseconds(*TS.T), INT32_MIN, INT32_MAX);
      TS.Next();
    }
    // The list is made with the first complete item, so a style can have none and Transitions has
    // to be tested for null before use. It is set to own the records added below.
    if (!Style->Transitions) {
      Style->Transitions = new TFastStringList;
      Style->Transitions->SetSorted(true);
      Style->Transitions->OwnsObjects = true;
    }
    int at;
    // A name already in the list keeps its record: after "opacity 1s" a further "opacity 2s" is
    // passed over and the duration stays 1000.
    if (!Style->Transitions->Find(name, at)) {
      auto add = [&](const String& Name, TCSSPropRec* Prop) {
        auto* t = new TCSSTransition;
        t->Duration = duration;
        t->Delay = delay;
        t->Timing = timing;
        t->Prop = Prop;
        Style->Transitions->AddObject(Name, t);
        Style->DeclarationsChanged();
      };
      const String lower = LowerCase(name);
      // The shorthand becomes two records. The image record carries no property, so code that
      // reads Prop must allow for null. For other names the lower-case form serves the lookup
      // only, and the list keeps the name as written.
      if (lower == u"background") {
        add(u"background-color", FindCSSProperty(u"background"));
        add(u"background-image", nullptr);
      } else {
        add(name, FindCSSProperty(lower));
      }
    }
    // Anything but a comma after an item ends the list, and the items added so far stay.
    if (!TS.T || TS.T->CType != ctComma) return;
    TS.Next();
  }
}

TCSSAnimation* AnimationOf(TBaseElementStyle* Style) {
  if (!Style->Animation) {
    // Made on first use, so the animation longhands can be applied in any order. One iteration is
    // the value until something else sets it.
    Style->Animation = new TCSSAnimation;
    Style->Animation->Iterations = 1;
  }
  return Style->Animation;
}

// The animation shorthand: a name, a duration, an optional timing, then
// "infinite" or a delay.
void ReadAnimation(TBaseElementStyle* Style, TCSSTokenSequence& TS) {
  String name;
  TCSSTiming timing;
  // For "spin 2s ease infinite" this loop finds the name spin and stops at 2s; the duration
  // becomes 2000, the timing ease, the iterations -1 and the delay 0.
  while (TS.T && TS.T->CType != ctDimension) {
    if (TS.T->CType == ctIdent && !IsTiming(TS.T, timing)) name = TS.T->Name;
    TS.Next();
  }
  if (!TS.T) return;
  const int duration = RoundClamp(Milliseconds(*TS.T), -MaxDuration, MaxDuration);
  timing = tmEase;
  TS.Next();
  if (IsTiming(TS.T, timing)) TS.Next();
  int iterations = 1, delay = 0;
  if (TS.T) {
    if (SameText(TS.T->Name, u"infinite")) iterations = -1;
    if (TS.T->CType == ctDimension) delay = RoundClamp(Milliseconds(*TS.T), INT32_MIN, INT32_MAX);
  }
  // The shorthand fills a record only when it creates it. One that exists already, whether from a
  // longhand or an earlier shorthand, keeps its fields.
  if (!Style->Animation) {
    auto* a = new TCSSAnimation;
    a->Name = name;
    a->Duration = duration;
    a->Delay = delay;
    a->Timing = timing;
    a->Iterations = iterations;
    Style->Animation = a;
  }
  Style->AnimationDeclared = true;
}

}  // namespace

void TBaseElementStyle::ApplyProp(TCSSValue* Value, TCSSTokenSequence& TS) {
  // Everything below relies on a known property and a token under the cursor, so a declaration
  // lacking either changes nothing.
  if (!Value || !Value->Prop || Value->Name.size() < 2 || !TS.T) return;
  // Resolving the variable can leave the cursor without a token, hence the second test. The
  // reference t is bound only afterwards, so that it names the resolved token and not "var".
  if (TS.T->CType == ctFunction && SameText(TS.T->Name, u"var")) ResolveVariable(TS);
  if (!TS.T) return;
  const TCSSToken& t = *TS.T;
  switch (Value->Prop->ID) {
    case cspPosition:
      Keyword(TS, fPosition);
      break;
    case cspTransition:
      ReadTransitions(this, TS);
      break;
    case cspTextDecorationLine:
      // Here the keywords build on each other: underline and line-through each add a flag and
      // leave the other alone, while none clears both. An inherit without a parent changes
      // nothing.
      switch (t.Color) {
        case CSSInheritKeyword:
          if (TBaseElementStyle* p = ParentStyle()) {
            if (p->CalculatedTextStyle.Contains(hfsUnderline))
              CalculatedTextStyle.Include(hfsUnderline);
            else
              CalculatedTextStyle.Exclude(hfsUnderline);
          }
          break;
        case tlUnderline:
          CalculatedTextStyle.Include(hfsUnderline);
          break;
        case tlLineThrough:
          CalculatedTextStyle.Include(hfsStrikeOut);
          break;
        case tlNone:
          CalculatedTextStyle.Exclude(hfsUnderline);
          CalculatedTextStyle.Exclude(hfsStrikeOut);
          break;
        default:
          break;
      }
      break;
    case cspTextDecoration:
      // Both flags are cleared first, so this property replaces what was applied before it instead
      // of adding to it.
      CalculatedTextStyle.Exclude(hfsUnderline);
      CalculatedTextStyle.Exclude(hfsStrikeOut);
      if (t.Color == static_cast<uint32_t>(CSSInheritKeyword)) {
        if (TBaseElementStyle* p = ParentStyle()) CalculatedTextStyle = p->CalculatedTextStyle;
      } else {
        // Color is a set of bits here, 4 for underline and 8 for line-through, so 12 sets both.
        // The inherit keyword is tested first because its number must not be read as such bits.
        if (t.Color & 4) CalculatedTextStyle.Include(hfsUnderline);
        if (t.Color & 8) CalculatedTextStyle.Include(hfsStrikeOut);
      }
      break;
    case cspFontStyle:
      if (t.Name == u"italic")
        CalculatedTextStyle.Include(hfsItalic);
      else
        CalculatedTextStyle.Exclude(hfsItalic);
      break;
    case cspBackgroundColor:
      // A later background colour removes a gradient set before it.
      Background()->Gradient.Stops.reset();
      break;
    case cspBackgroundImage:
      Background()->Decode(TS);
      // A section without a URL leaves BaseURL as it was.
      if (Value->Section && !Value->Section->URL.empty()) Background()->BaseURL = Value->Section->URL;
      break;
    case cspBackgroundPositionX:
      Background()->PositionX.Decode(TS);
      break;
    case cspBackgroundPositionY:
      Background()->PositionY.Decode(TS);
      break;
    case cspBackgroundPosition: {
      TElementBackground* b = Background();
      // A leading vertical keyword swaps the axes: "top left" decodes top into PositionY and left
      // into PositionX, while "10px 20px" goes to X and then Y. With a single value the other axis
      // keeps what it had.
      const bool vertical = SameText(t.Name, u"top") || SameText(t.Name, u"bottom");
      (vertical ? b->PositionY : b->PositionX).Decode(TS);
      if (TS.Next()) (vertical ? b->PositionX : b->PositionY).Decode(TS);
      break;
    }
    case cspBackgroundAttachment: {
      TBackgroundAttachment a;
      if (StrToEnumValue<TBackgroundAttachment>(u"ba", t.Name, a)) Background()->Attachment = a;
      break;
    }
    case cspBackgroundSize: {
      TElementBackground* b = Background();
      // A keyword sets only SizeKind; any other first token is decoded as the width. The height
      // changes only if a second token follows.
      if (SameText(t.Name, u"cover"))
        b->SizeKind = bsCover;
      else if (SameText(t.Name, u"contain"))
        b->SizeKind = bsContain;
      else
        b->SizeWidth.Decode(TS);
      if (TS.Next()) b->SizeHeight.Decode(TS);
      break;
    }
    case cspVisibility:
      Keyword(TS, Visibility);
      break;
    case cspZIndex:
      // The limits lie well inside an int, so an oversized index such as 999999999 becomes
      // 100000000.
      ZIndex = RoundClamp(t.AsFloat, -1e8, 1e8);
      break;
    case cspDirection:
      Keyword(TS, CalculatedDirection);
      break;
    case cspWordWrap:
      // word-wrap, word-break and hyphens share the one CalculatedWordBreak field, so whichever
      // writes it last decides. word-wrap and hyphens write it for a single keyword and otherwise
      // leave it alone.
      if (t.Color == wwBreakWord) CalculatedWordBreak = wbBreakWord;
      break;
    case cspWordBreak:
      Keyword(TS, CalculatedWordBreak);
      break;
    case cspZoom: {
      // 150% and 1.5 both give a zoom of 1.5.
      const float z = t.CType == ctPercentage ? t.AsFloat / 100 : t.AsFloat;
      // A zoom of zero or less (or no number) would scale every length
      // away; it is not taken.
      if (z > 0 && std::isfinite(z)) Zoom = z;
      break;
    }
    case cspHyphens:
      if (t.Color == chAuto) CalculatedWordBreak = wbHyphens;
      break;
    case cspAnimation:
      ReadAnimation(this, TS);
      break;
    case cspAnimationName: {
      // The name and the shorthand set AnimationDeclared; a duration or a timing function alone
      // creates the record without that mark.
      TCSSAnimation* a = AnimationOf(this);
      a->Name = t.Name;
      AnimationDeclared = true;
      break;
    }
    // A running animation's clock reads these on the ticker: a restyle that
    // declares the same value leaves the field alone.
    case cspAnimationDuration: {
      TCSSAnimation* a = AnimationOf(this);
      const int duration = RoundClamp(Milliseconds(t), INT32_MIN, INT32_MAX);
      if (a->Duration != duration) a->Duration = duration;
      break;
    }
    case cspAnimationTimingFunction: {
      TCSSTiming tm;
      // The word is checked before AnimationOf is called, so an unknown one does not create a
      // record.
      if (StrToEnumValue<TCSSTiming>(u"tm", t.Name, tm)) {
        TCSSAnimation* a = AnimationOf(this);
        if (a->Timing != tm) a->Timing = tm;
      }
      break;
    }
    case cspClear:
      if (t.Name == u"left")
        Clear = 1;
      else if (t.Name == u"right")
        Clear = 2;
      else if (t.Name == u"both")
        Clear = 3;
      break;
    case cspCounterReset:
      // Counters are kept through the element, so a style without one skips them.
      if (FElement) {
        const TCSSTokens& tk = *TS.FPTokens;
        const size_t i = static_cast<size_t>(TS.Index);
        // The start value is peeked from the token after the name without moving the cursor: "item
        // 3" sets item to 3, and "item" alone sets it to 0.
        int v = i + 1 < tk.size() ? RoundClamp(tk[i + 1].AsFloat, INT32_MIN, INT32_MAX) : 0;
        FElement->SetCounter(t.Name, v);
      }
      break;
    case cspCounterIncrement:
      if (FElement) FElement->IncrementCounter(t.Name);
      break;
    case cspTransitionDuration:
      // This changes only records that ReadTransitions has already made, so it has an effect only
      // when applied after a transition list. The one duration goes to all of them.
      if (Transitions) {
        // A duration in seconds is turned into milliseconds, as in the
        // transition list.
        const int d = RoundClamp(Milliseconds(t), -MaxDuration, MaxDuration);
        for (int i = 0; i < Transitions->Count(); ++i)
          static_cast<TCSSTransition*>(Transitions->GetObject(i))->Duration = d;
      }
      break;
    default:
      break;
  }
}

}  // namespace ht
