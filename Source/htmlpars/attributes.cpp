/*
 * Stores attributes in a sorted array whose slots are reused. A failed lookup still yields the
 * position where the name belongs, and the setters hand that position straight to the insertion.
 * Removing an entry only lowers the count after moving its slot behind the used ones, where a
 * later insertion picks it up.
 */
#include "htmlpars/attributes.h"

#include <algorithm>

#include "base/exceptions.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtAttributes, TObject)

int THtAttributes::CompareNames(StringView A, StringView B) const {
  // An empty name sorts before the others, and two empty names are equal.
  if (A.empty() || B.empty()) return static_cast<int>(A.size()) - static_cast<int>(B.size());
  if (CaseSensitive) {
    if (A[0] != B[0]) return static_cast<int>(A[0]) - static_cast<int>(B[0]);
    return A.compare(B);
  }
  Char a0 = AsciiLower(A[0]), b0 = AsciiLower(B[0]);
  if (a0 != b0) return static_cast<int>(a0) - static_cast<int>(b0);
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 1; i < n; ++i) {
    // Folding to upper case puts "_" (0x5F) after "X" (0x58), so "data_x" follows "datax".
    // Bisection relies on this exact order, so insertion and lookup must share it.
    Char a = AsciiUpper(A[i]), b = AsciiUpper(B[i]);
    if (a != b) return static_cast<int>(a) - static_cast<int>(b);
  }
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool THtAttributes::Find(StringView AttrName, int& Index) const {
  Index = 0;
  if (Count == 0 || AttrName.empty()) return false;
  // Lower bound, so a match lands on the first of equal names.
  int lo = 0, hi = Count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareNames(List[static_cast<size_t>(mid)].Name, AttrName) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = lo;
  return lo < Count && CompareNames(List[static_cast<size_t>(lo)].Name, AttrName) == 0;
}

int THtAttributes::Indexof(StringView AttrName) const {
  int i;
  return Find(AttrName, i) ? i : -1;
}

String THtAttributes::GetAttribute(StringView Name) const {
  int i;
  if (Find(Name, i)) return List[static_cast<size_t>(i)].Value;
  return String();
}

void THtAttributes::SetAttribute(StringView Name, StringView Value) {
  int i;
  if (Find(Name, i)) {
    String& v = List[static_cast<size_t>(i)].Value;
    if (v != Value) v.assign(Value);
    return;
  }
  InsertAt(i, Name, Value);
}

void THtAttributes::Add(StringView AttrName, StringView AttrValue) {
  int i;
  // The result is ignored because the index is the insertion position either way. A duplicate
  // lands before its equals, so lookups by name then return the newest value.
  Find(AttrName, i);
  InsertAt(i, AttrName, AttrValue);
}

void THtAttributes::ClearAttr(StringView Name) {
  int i;
  if (!Find(Name, i)) return;
  // Rotate the freed slot behind the used ones so its strings are reused.
  std::rotate(List.begin() + i, List.begin() + i + 1, List.begin() + Count);
  --Count;
}

void THtAttributes::InsertAt(int Index, StringView Name, StringView Value) {
  if (Count == static_cast<int>(List.size())) List.emplace_back();
  // The spare slot at Count moves to Index; entries after it shift by one.
  EntriesShifted += Count - Index;
  std::rotate(List.begin() + Index, List.begin() + Count, List.begin() + Count + 1);
  ++Count;
  THtAttribute& a = List[static_cast<size_t>(Index)];
  if (CaseSensitive) {
    a.Name.assign(Name);
  } else {
    a.Name.resize(Name.size());
    for (size_t k = 0; k < Name.size(); ++k) a.Name[k] = AsciiLower(Name[k]);
  }
  a.Value.assign(Value);
}

THtAttribute& THtAttributes::Item(int Index) {
  // The bound is Count, not the vector's size: slots past Count may still hold old strings.
  if (Index < 0 || Index >= Count) ListIndexError(Index);
  return List[static_cast<size_t>(Index)];
}

const THtAttribute& THtAttributes::Item(int Index) const {
  if (Index < 0 || Index >= Count) ListIndexError(Index);
  return List[static_cast<size_t>(Index)];
}

}  // namespace ht
