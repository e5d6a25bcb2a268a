// TMeasure: the one value type for every CSS length, percentage, time, angle
// and unitless number. A plain record, copied freely, owning nothing: the
// computed style it is bound to supplies zoom and font size, Parent points at
// the percentage base in pixels, and a calc() value keeps a pointer to its
// declaration's tokens and is evaluated anew at every conversion.
#pragma once

#include "base/enums.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/csstokenizer.h"

namespace ht {

class TBaseElementStyle;

using TMeasureFlags = TSet<TMeasureFlag>;

// The CSS text of each unit.
const char16_t* MeasureUnitSuffix(TMeasureUnit Unit);

struct TMeasure {
  float FValue = 0;
  TMeasureUnit FMUnit = muNone;
  TMeasureFlags Flags;
  TBaseElementStyle* Style = nullptr;
  // The percentage base in pixels, also the multiplier of unitless numbers.
  const float* Parent = nullptr;
  // The declaration's tokens ("calc", "(", the expression ...) when the value
  // is calc(); owned by the rule that holds the declaration.
  TCSSTokens* Calc = nullptr;

  // An auto measure bound to AStyle.
  void Init(TBaseElementStyle* AStyle);
  // Copies everything but Style.
  void Assign(const TMeasure& AValue);

  bool GetAuto() const { return !Flags.Contains(mfNotAuto); }
  void SetAuto(bool Value);
  bool Auto() const { return GetAuto(); }
  // Stores a new number (present, no longer initial, no calc()); an equal
  // value changes nothing.
  void SetValue(float AValue);
  void SetPixels(float AValue);
  void SetIntPixels(int AValue);
  // A percentage or auto.
  bool Relative() const { return FMUnit == muPercent || GetAuto(); }

  // Reads the token at the cursor of TS; the cursor does not move.
  void Decode(TCSSTokenSequence& TS);
  // Reads CSS text such as "12.5px"; text that is no length keeps the number.
  void Parse(StringView S);
  // Evaluates the calc() tokens into FValue (device pixels).
  void DecodeCalc();

  // The value in device pixels. calc() is evaluated on a copy, so the
  // measure itself is never changed by a conversion.
  float ToPixels() const;
  // The same rounded to an integer, halves away from zero (em at zoom 1:
  // halves to even).
  int ToIntPixels() const;
  String AsString() const;
};

// A declaration's measures keep only what decoding writes: a declaration is
// never bound to a computed style, and its binding fields made every
// declaration 40 bytes larger. Each reads as a TMeasure (a copy with no
// style, no percentage base). TCSSPlainMeasure has no calc() tokens (the
// value after "/"); TCSSMeasure keeps them.
struct TCSSPlainMeasure {
  TMeasureFlags Flags;
  float FValue = 0;
  TMeasureUnit FMUnit = muNone;

  TCSSPlainMeasure() = default;
  TCSSPlainMeasure(const TMeasure& M) : Flags(M.Flags), FValue(M.FValue), FMUnit(M.FMUnit) {}
  operator TMeasure() const {
    TMeasure m;
    m.FValue = FValue;
    m.FMUnit = FMUnit;
    m.Flags = Flags;
    return m;
  }
  bool GetAuto() const { return !Flags.Contains(mfNotAuto); }
  bool Auto() const { return GetAuto(); }
  // As TMeasure's, from the number and unit held now.
  void Decode(TCSSTokenSequence& TS) {
    TMeasure m = *this;
    m.Decode(TS);
    *this = m;
  }
};

struct TCSSMeasure : TCSSPlainMeasure {
  TCSSTokens* Calc = nullptr;

  TCSSMeasure() = default;
  TCSSMeasure(const TMeasure& M) : TCSSPlainMeasure(M), Calc(M.Calc) {}
  operator TMeasure() const {
    TMeasure m = TCSSPlainMeasure::operator TMeasure();
    m.Calc = Calc;
    return m;
  }
  void Decode(TCSSTokenSequence& TS) {
    TMeasure m = *this;
    m.Decode(TS);
    *this = m;
  }
  void SetValue(float AValue) {
    TMeasure m = *this;
    m.SetValue(AValue);
    *this = m;
  }
};

}  // namespace ht
