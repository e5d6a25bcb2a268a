// Small helpers shared by the getter sources of the computed style (not a
// public header).
#pragma once

#include <cstddef>
#include <initializer_list>

#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"

namespace ht::styleimpl {

inline TCSSProperty IdOf(const TCSSValue* V) { return V && V->Prop ? V->Prop->ID : cspUnknown; }

// The keyword value the parser stored in a declaration's first token, when
// it names a value of E ("inherit" and unknown keywords do not).
template <class E>
bool KeywordOf(const TCSSValue* V, E& Value) {
  if (!V || V->Tokens.empty() || V->Inherit) return false;
  const uint32_t k = V->Tokens[0].Color;
  if (k >= static_cast<uint32_t>(EnumCount<E>())) return false;
  Value = static_cast<E>(k);
  return true;
}

// Any of IDs is declared. Inline: painting asks it for every side and
// corner of every box, where a call cost more than the set tests.
inline bool Declares(const TBaseElementStyle* S, std::initializer_list<TCSSProperty> IDs) {
  for (TCSSProperty id : IDs)
    if (S->PropertySet.Contains(id)) return true;
  return false;
}
// The first declaration in FProps (the strongest) whose id is one of IDs.
PCSSValue FirstOf(const TBaseElementStyle* S, std::initializer_list<TCSSProperty> IDs);
// Copies number, unit, flags and calc() (Style and Parent stay).
void TakeValue(TMeasure& M, const TMeasure& From);
// Decodes the token at Index of V's tokens into M (calc() dropped).
void DecodeToken(const TCSSValue* V, size_t Index, TMeasure& M);
bool IsSlash(const TCSSToken& T);
// Overflow saturates, NaN gives 0.
float FiniteOrZero(double V);
// Nearest integer, halves to even, within the int range.
int RoundToInt(double V);
// The index of a side's value in a one-to-four value list (sides: 0 top,
// 1 right, 2 bottom, 3 left).
size_t BoxValueIndex(size_t Count, int Side);
// M := V pixels, present (unlike SetPixels, also when M already holds V).
void SetPx(TMeasure& M, float V);

}  // namespace ht::styleimpl
