/*
 * Turns CSS length text or tokens into a number, a unit and flags, and converts these to pixels
 * when a caller asks. Decode reads a parsed token and Parse reads plain text, and both store
 * through SetValue, which keeps the zero flag in step with the number. A calc() expression is kept
 * as its token list and evaluated again at each read, so it follows the current base, zoom and
 * font size. Relative units need Style or Parent to be set before reading; without them most give
 * 0.
 */
#include "htmlcss/measure.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htutils/geometry.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Keeps single-precision results finite: overflow saturates, NaN gives 0.
inline float Finite(float V) {
  // NaN needs its own test, since both range comparisons below are false for it and would let it
  // through.
  if (std::isnan(V)) return 0;
  if (V > FLT_MAX) return FLT_MAX;
  if (V < -FLT_MAX) return -FLT_MAX;
  return V;
}

// A bare cast would drop the high bits and could flip the sign of a huge length.
inline int ClampInt(int64_t V) {
  if (V > INT_MAX) return INT_MAX;
  if (V < INT_MIN) return INT_MIN;
  return static_cast<int>(V);
}

// rem units follow the document element's font size, which may itself be
// given in rem; the walk goes up the tree, and this bound stops a cycle that
// a malformed tree could make.
thread_local int RemDepth = 0;

}  // namespace

// The table is indexed by the enum's value, so its order must follow TMeasureUnit. The cast to
// unsigned makes a negative value fail the bounds check too.
const char16_t* MeasureUnitSuffix(TMeasureUnit Unit) {
  static const char16_t* const Suffixes[] = {u"px", u"%",  u"in", u"mm", u"pt", u"cm",
                                             u"em", u"ex", u"pc", u"ms", u"s",  u"rem",
                                             u"vw", u"vh", u"deg", u""};
  return static_cast<unsigned>(Unit) < std::size(Suffixes) ? Suffixes[Unit] : u"";
}

// Auto is stored as the absence of mfNotAuto, so clearing the flags makes a fresh measure auto.
void TMeasure::Init(TBaseElementStyle* AStyle) {
  FValue = 0;
  FMUnit = muNone;
  Flags.Clear();
  Style = AStyle;
  Parent = nullptr;
  Calc = nullptr;
}

// Style stays the receiver's own, so a copied em or zoomed length converts with the receiver's
// font size and zoom. Parent and Calc are copied as pointers and share what they point to.
void TMeasure::Assign(const TMeasure& AValue) {
  FValue = AValue.FValue;
  FMUnit = AValue.FMUnit;
  Flags = AValue.Flags;
  Calc = AValue.Calc;
  Parent = AValue.Parent;
}

// FValue is left alone, so callers that want auto to hold 0 set it themselves.
void TMeasure::SetAuto(bool Value) {
  if (Value) {
    Flags.Exclude(mfNotAuto);
    Calc = nullptr;
  } else {
    Flags.Include(mfNotAuto);
  }
}

// The unit is left to the caller. A number equal to the present one changes nothing, the auto flag
// included.
void TMeasure::SetValue(float AValue) {
  if (AValue == FValue) return;  // NaN on either side counts as a change
  Flags.Include(mfNotAuto);
  FValue = AValue;
  if (AValue == 0)
    Flags.Include(mfZero);
  else
    Flags.Exclude(mfZero);
  Flags.Exclude(mfInitial);
  Calc = nullptr;
}

void TMeasure::SetPixels(float AValue) {
  SetValue(AValue);
  // Needed because SetValue returns early for an unchanged number, which would leave an auto
  // measure auto.
  Flags.Include(mfNotAuto);
  FMUnit = muPX;
}

void TMeasure::SetIntPixels(int AValue) { SetPixels(static_cast<float>(AValue)); }

// --- Reading -----------------------------------------------------------------

namespace {

struct TLengthKeyword {
  const char16_t* Name;
  TMeasureUnit Unit;
  float Value;
  TMeasureFlag Flag;  // mfNotAuto: no position flag
};

// Percentages here resolve against the base: "larger" on a base of 10 gives 12. The flag lets
// "right" be told from a written 100%. Note that "medium" is the 2 pixels between thin and thick,
// not a size between small and large.
const TLengthKeyword LengthKeywords[] = {
    {u"left", muPercent, 0, mfLeft},       {u"top", muPercent, 0, mfTop},
    {u"center", muPercent, 50, mfCenter},  {u"right", muPercent, 100, mfRight},
    {u"bottom", muPercent, 100, mfBottom}, {u"smaller", muPercent, 80, mfNotAuto},
    {u"larger", muPercent, 120, mfNotAuto}, {u"thin", muPX, 1, mfNotAuto},
    {u"medium", muPX, 2, mfNotAuto},       {u"thick", muPX, 3, mfNotAuto},
    {u"xx-small", muPX, 9, mfNotAuto},     {u"x-small", muPX, 10, mfNotAuto},
    {u"small", muPX, 14, mfNotAuto},       {u"large", muPX, 22, mfNotAuto},
    {u"x-large", muPX, 24, mfNotAuto},     {u"xx-large", muPX, 26, mfNotAuto},
};

}  // namespace

// Reads the single token at TS.T. The flags start over, but an unknown identifier leaves the
// former number and unit in place.
void TMeasure::Decode(TCSSTokenSequence& TS) {
  Flags = {mfNotAuto};
  Calc = nullptr;
  const TCSSToken* t = TS.T;
  if (!t) return;
  switch (t->CType) {
    case ctNumber:
      SetValue(t->AsFloat);
      FMUnit = muPX;  // a bare number is pixels
      break;
    case ctPercentage:
      SetValue(t->AsFloat);
      FMUnit = muPercent;
      break;
    case ctDimension:
      SetValue(t->AsFloat);
      FMUnit = t->MUnit;
      break;
    case ctFunction:
      // With no flags left, a function other than calc() reads as auto.
      Flags.Clear();
      if (SameText(t->Name, u"calc")) {
        // Just the pointer is kept, so the token list must outlive this measure.
        Calc = TS.FPTokens;
        Flags = {mfNotAuto};
      }
      break;
    case ctIdent: {
      const StringView k = t->Name;
      if (SameText(k, u"auto")) {
        FValue = 0;
        SetAuto(true);
      } else if (SameText(k, u"inherit")) {
        Flags.Include(mfInherit);
      } else if (SameText(k, u"initial") || SameText(k, u"unset")) {
        Flags.Include(mfInitial);
        // "initial" therefore reads as auto, while "normal" below also carries mfInitial but
        // counts as a definite 0.
        Flags.Exclude(mfNotAuto);
      } else if (SameText(k, u"normal")) {
        Flags = {mfNotAuto, mfInitial};
        FMUnit = muNone;
        FValue = 0;
      } else if (k == u"none") {
        Flags.Clear();
      } else {
        for (const TLengthKeyword& kw : LengthKeywords)
          if (SameText(k, kw.Name)) {
            FMUnit = kw.Unit;
            SetValue(kw.Value);
            if (kw.Flag != mfNotAuto) Flags.Include(kw.Flag);
            break;
          }
      }
      break;
    }
    default:
      break;
  }
}

// Takes the leading run of digits, "-" and ".", then judges the unit by the next two characters.
// Keywords and suffixes must match exactly.
void TMeasure::Parse(StringView S) {
  const bool wasAuto = GetAuto();
  const float oldValue = FValue;
  if (S.empty()) return;
  if (S == u"auto") {
    SetAuto(true);
    FValue = 0;
    return;
  }
  SetAuto(false);
  if (S == u"inherit") {
    Flags.Include(mfInherit);
    return;
  }
  Flags.Exclude(mfInherit);

  auto restore = [&] {
    if (wasAuto)
      SetAuto(true);
    else
      FValue = oldValue;
  };
  size_t n = 0;
  while (n < S.size() && (IsDigit(S[n]) || S[n] == u'-' || S[n] == u'.')) ++n;
  if (n == 0) {
    restore();
    return;
  }
  // Unlike in Decode, a number without a suffix stays unitless and multiplies the base: "1.5" on a
  // base of 10 gives 15.
  FMUnit = muNone;
  // Text that does not fit a Single (thousands of digits, a huge exponent)
  // is a failed conversion: the previous state comes back.
  double v = ParseFloat(S.substr(0, n));
  // The negated comparison also catches NaN.
  if (!(std::fabs(v) <= FLT_MAX)) {
    restore();
    return;
  }
  SetValue(static_cast<float>(v));

  // Past the end the characters read as 0, which matches no suffix.
  const Char c1 = n < S.size() ? S[n] : 0;
  const Char c2 = n + 1 < S.size() ? S[n + 1] : 0;
  auto is = [&](char16_t a, char16_t b) { return c1 == a && c2 == b; };
  if (c1 == u'%') FMUnit = muPercent;
  else if (is(u'c', u'm')) FMUnit = muCM;
  else if (is(u'e', u'm')) FMUnit = muEM;
  else if (is(u'e', u'x')) FMUnit = muEX;
  else if (is(u'i', u'n')) FMUnit = muIN;
  else if (is(u'm', u'm')) FMUnit = muMM;
  else if (is(u'p', u'x')) FMUnit = muPX;
  else if (is(u'p', u't')) FMUnit = muPt;
  else if (is(u'p', u'c')) FMUnit = muPC;
  else if (is(u'v', u'w')) FMUnit = muVW;
  else if (is(u'v', u'h')) FMUnit = muVH;
  else if (c1 == u'r') FMUnit = muREM;
  else if (c1 == u's') FMUnit = muS;
  else if (c1 == u'e' && (c2 == u'-' || IsDigit(c2))) {
    // An exponent: the run of "-" and digits after the "e" as an integer
    // (0 when the run is not one).
    size_t i = n + 1, j = i;
    while (j < S.size() && (IsDigit(S[j]) || S[j] == u'-')) ++j;
    StringView run = S.substr(i, j - i);
    bool neg = !run.empty() && run[0] == u'-';
    StringView digits = run.substr(neg ? 1 : 0);
    long long e = 0;
    bool ok = !digits.empty();
    for (Char d : digits) {
      // The limit stops the sum before it can overflow; such a run counts as exponent 0.
      if (!IsDigit(d) || e > INT_MAX / 10) {
        ok = false;
        break;
      }
      e = e * 10 + (d - u'0');
    }
    if (!ok) e = 0;
    if (neg) e = -e;
    // Beyond 400 either way no Single can hold the result, so pow is not needed. For "12e-1" the
    // run "-1" gives 12 * 0.1 = 1.2. Zero is handled apart, because 0 times an infinite power is
    // NaN.
    double scaled = e > 400 ? HUGE_VAL : e < -400 ? 0.0 : FValue * std::pow(10.0, double(e));
    if (FValue == 0) scaled = 0;
    if (!(std::fabs(scaled) <= FLT_MAX)) {
      restore();
      FMUnit = muNone;
      return;
    }
    SetValue(static_cast<float>(scaled));
  }
}

// --- calc() ------------------------------------------------------------------

namespace {

constexpr Char OpNegate = u'~';
constexpr int CalcStackSize = 256;

// A lower number binds tighter. The -1 of "(" is below every operator, so the reducing loop in
// DecodeCalc reaches it and must stop there explicitly.
int Precedence(Char Op) {
  switch (Op) {
    case u'(': return -1;
    case OpNegate: return 0;
    case u'*':
    case u'/': return 1;
    case u'+':
    case u'-': return 2;
    default: return 3;  // ")"
  }
}

// The operator a token stands for, or 0 for an operand.
Char OperatorOf(const TCSSToken& T) {
  if (T.Name.size() != 1) return 0;
  Char c = T.Name[0];
  switch (c) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'(':
    case u')':
      return c;
    default:
      return 0;
  }
}

// The two fixed-size stacks of one evaluation: nothing is allocated.
struct TCalcStacks {
  float Vals[CalcStackSize];
  Char Ops[CalcStackSize];
  int NV = 0;
  int NO = 0;

  void Apply(Char Op) {
    if (Op == OpNegate) {
      if (NV >= 1) Vals[NV - 1] = -Vals[NV - 1];
      return;
    }
    // An operator short of operands is skipped, so a malformed expression still yields a number.
    if (NV < 2) return;
    float b = Vals[NV - 1], a = Vals[NV - 2];
    float r;
    switch (Op) {
      case u'+': r = a + b; break;
      case u'-': r = a - b; break;
      case u'*': r = a * b; break;
      default:  // "/": a zero divisor is dropped and the dividend stays
        if (b == 0) {
          --NV;
          return;
        }
        r = a / b;
    }
    --NV;
    Vals[NV - 1] = Finite(r);
  }
};

}  // namespace

// Evaluates with an operand stack and an operator stack, using this measure as scratch space for
// each operand. At zoom 1, calc(1px + 2px * 3) stacks 1, 2, 3 with "+" and "*"; the closing ")"
// applies "*" for 6, then "+" for 7.
void TMeasure::DecodeCalc() {
  TCSSTokens* tokens = Calc;
  Calc = nullptr;  // operands convert as plain values
  TCalcStacks st;
  if (tokens) {
    TCSSTokenSequence ts;
    ts.Init(tokens);
    bool expectOperand = true;
    const int count = static_cast<int>(tokens->size());
    // Skips the outer calc and its "(". The final ")" thus finds no partner and empties the whole
    // operator stack.
    for (int i = 2; i < count; ++i) {
      TCSSToken& t = (*tokens)[static_cast<size_t>(i)];
      if (t.CType == ctOpenBr) {
        if (st.NO == CalcStackSize) break;
        st.Ops[st.NO++] = u'(';
        continue;
      }
      Char c = OperatorOf(t);
      if (!c) {
        // A nested calc( is plain grouping: its "(" follows as an operator.
        if (t.CType == ctFunction && SameText(t.Name, u"calc")) continue;
        if (st.NV == CalcStackSize) break;
        ts.Index = i;
        ts.T = &t;
        Decode(ts);
        st.Vals[st.NV++] = ToPixels();
        expectOperand = false;
        continue;
      }
      // A minus where an operand is due is a sign: it goes on the stack without reducing anything.
      if (c == u'-' && expectOperand) {
        if (st.NO == CalcStackSize) break;
        st.Ops[st.NO++] = OpNegate;
        continue;
      }
      const int prec = Precedence(c);
      // Equal precedence reduces first, which makes operators group from the left: 10 - 4 - 3
      // becomes 6 - 3.
      while (st.NO > 0 && Precedence(st.Ops[st.NO - 1]) <= prec) {
        if (c != u')' && st.Ops[st.NO - 1] == u'(') break;
        Char top = st.Ops[--st.NO];
        if (top == u'(') break;
        st.Apply(top);
      }
      if (c == u')') {
        expectOperand = false;
      } else {
        if (st.NO == CalcStackSize) break;
        st.Ops[st.NO++] = c;
        expectOperand = true;
      }
    }
  }
  // Operators left on the stack are not applied: the closing ")" of calc()
  // is what reduces the expression.
  FValue = st.NV > 0 ? st.Vals[st.NV - 1] : 0;
  FMUnit = muPX;
  // Put back so that the next read evaluates the expression afresh.
  Calc = tokens;
  Flags.Include(mfNotAuto);
}

// --- Conversion --------------------------------------------------------------

namespace {

// The pixels of a measure that is present, not zero and not calc().
float UnitPixels(const TMeasure& M) {
  const TBaseElementStyle* style = M.Style;
  const float Z = style ? style->Zoom : 1.0f;
  const float V = M.FValue;
  switch (M.FMUnit) {
    case muPX: return Z * V;
    // The base is used without applying zoom here.
    case muPercent: return M.Parent ? *M.Parent * V / 100 : 0;
    case muIN: return Z * V * 96;
    case muMM: return static_cast<float>(static_cast<double>(Z * V * 96) / 25.4);
    // 96 pixels and 72 points make an inch, so 12pt is 16 pixels at zoom 1.
    case muPt: return Z * V * 96 / 72;
    case muCM: return static_cast<float>(static_cast<double>(Z * V * 96) / 2.54);
    case muEM: return style ? Z * V * style->IntFontSize : 0;
    case muEX: return Z * V * 11;
    case muPC: return Z * V * 96 / 6;
    case muREM: {
      TStyledHTMLNode* e = style ? style->FElement : nullptr;
      if (!e) return 0;
      // A node without a parent has no root to ask, so the base is 13 pixels: 2rem gives 26 at
      // zoom 1.
      if (!e->FParent) return static_cast<float>(RoundHalfAway(Z * V * 13));
      TStyledHTMLNode* doc = e->DocumentElement();
      if (!doc || !doc->FStyle || RemDepth >= 64) return 0;
      ++RemDepth;
      int root = doc->FStyle->FontSize().ToIntPixels();
      --RemDepth;
      return Z * V * static_cast<float>(root);
    }
    case muVW:
    case muVH: {
      TStyledHTMLNode* e = style ? style->FElement : nullptr;
      if (!e) return 0;
      const TRectF* r = e->ViewportRect();
      float zf = e->ZoomFactor();
      if (!r || zf == 0) return 0;
      float extent = M.FMUnit == muVW ? r->Right - r->Left : r->Bottom - r->Top;
      // Dividing by the zoom factor offsets Z: 50vw of an 800 pixel viewport with both at 2 is
      // 400.
      return Z * V * extent / 100 / zf;
    }
    default:  // ms, s, deg and unitless numbers: a multiplier of the base
      return M.Parent ? V * *M.Parent : V;
  }
}

}  // namespace

float TMeasure::ToPixels() const {
  if (GetAuto()) return 0;
  if (Calc) {
    // Works on a copy, since evaluation overwrites the number, unit and flags.
    TMeasure m = *this;
    m.DecodeCalc();
    // Read directly, because the copy's flags still describe the last operand: in calc(5px + 0px)
    // they say zero.
    return m.FValue;
  }
  if (Flags.Contains(mfZero)) return 0;
  return Finite(UnitPixels(*this));
}

int TMeasure::ToIntPixels() const {
  if (GetAuto()) return 0;
  if (Calc) return ClampInt(RoundHalfAway(ToPixels()));
  if (Flags.Contains(mfZero)) return 0;
  // At zoom 1 em goes to the nearest integer with ties to even; every other
  // case rounds halves away from zero.
  if (FMUnit == muEM && Style && Style->Zoom == 1) {
    // With a font size of 11, 1.5em is 16.5 and gives 16, whereas 16.5px gives 17.
    double v = std::nearbyint(static_cast<double>(Finite(FValue * Style->IntFontSize)));
    // Converting a double outside the 64-bit range is undefined, so the limits are chosen before
    // the cast.
    return ClampInt(std::fabs(v) < 9e18 ? static_cast<int64_t>(v) : (v < 0 ? INT64_MIN : INT64_MAX));
  }
  return ClampInt(RoundHalfAway(UnitPixels(*this)));
}

String TMeasure::AsString() const {
  if (GetAuto()) return u"auto";
  if (Flags.Contains(mfZero)) return u"0";
  // Keeps at most three decimals, so the text may not read back as exactly the same number.
  String s = FormatFloatDot(u"0.###", FValue);
  FastReplaceChar(s, u',', u'.');
  return s + MeasureUnitSuffix(FMUnit);
}

}  // namespace ht
