/*
 * Implements a list of strings with attached object pointers, held in the caller's order or sorted
 * by CompareStrings. While FSorted is set, AddObject takes the position from the virtual Find, and
 * Put, InsertObject and Exchange throw because they could break the order. The derived class swaps
 * that search for BinaryFind, adds an ordinal lookup by pointer and length, and can delete the
 * attached objects. Changes to the strings or their order end in Changed; attaching another object
 * does not.
 */
#include "htutils/faststringlist.h"

#include <algorithm>

#include "base/exceptions.h"
#include "base/format.h"
#include "htutils/lists.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TStringList, TStrings)
HT_IMPLEMENT_SIMPLE_CLASS(TFastStringList, TStringList)

// --- TStringList -------------------------------------------------------------

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(Format(SListIndexError, {Index}));
}

const String& TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

void TStringList::Put(int Index, const String& S) {
  if (FSorted) throw EStringListError(SSortedListError);
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FString = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FObject = AObject;
}

int TStringList::AddObject(const String& S, TObject* AObject) {
  int index = Count();
  // An unsorted list appends and skips the duplicate check. Find sets index on a miss too, to the
  // insertion place: b into a, c gives 1. With dupIgnore the existing item keeps its own object
  // and AObject is not stored.
  if (FSorted && Find(S, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EStringListError(SDuplicateString);
  }
  FList.insert(FList.begin() + index, TStringItem{S, AObject});
  Changed();
  return index;
}

void TStringList::InsertObject(int Index, const String& S, TObject* AObject) {
  if (FSorted) throw EStringListError(SSortedListError);
  if (Index < 0 || Index > Count()) throw EStringListError(Format(SListIndexError, {Index}));
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  if (FSorted) throw EStringListError(SSortedListError);
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

int TStringList::IndexOf(StringView S) const {
  int index;
  if (FSorted) return Find(S, index) ? index : -1;
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FList[static_cast<size_t>(i)].FString, S) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (FList[static_cast<size_t>(i)].FObject == AObject) return i;
  return -1;
}

bool TStringList::Find(StringView S, int& Index) const {
  // The first of equal strings, unless duplicates are accepted.
  bool found = false;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(FList[static_cast<size_t>(mid)].FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // hi is already mid - 1, so this ends the loop at the match just hit. Under dupAccept the
        // search goes on to the left and lo ends at the first equal string.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& a, const TStringItem& b) {
    return CompareStrings(a.FString, b.FString) < 0;
  });
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The old order can be wrong for the new comparison: a precedes B when case is ignored, but B
  // precedes a ordinally. The flag is set first because Sort compares through it.
  if (FSorted) Sort();
}

int TStringList::CompareStrings(StringView S1, StringView S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

// --- TFastStringList ---------------------------------------------------------

TFastStringList::~TFastStringList() {
  if (OwnsObjects) FreeListObjects();
}

int TFastStringList::CompareStrings(StringView S1, StringView S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

bool TFastStringList::Find(StringView S, int& Index) const {
  // Stops at whichever equal string the bisection hits first, whatever FDuplicates says.
  return BinaryFind(
      Count(), [&](int I) { return CompareStrings(FList[static_cast<size_t>(I)].FString, S); }, Index);
}

bool TFastStringList::FindPChar(const Char* P, int Len, int& Index) const {
  // A null pointer or a length of 0 or less looks for the empty string.
  const StringView run = P && Len > 0 ? StringView(P, static_cast<size_t>(Len)) : StringView();
  // Index is written only on a match.
  int at;
  // BinaryFind writes its output on a miss too, hence the local variable. The bisection relies on
  // the strings standing in ordinal order.
  if (!BinaryFind(Count(), [&](int I) { return CompareStr(FList[static_cast<size_t>(I)].FString, run); }, at))
    return false;
  Index = at;
  return true;
}

// An object may be attached to one item only, or it would be deleted twice.
void TFastStringList::FreeListObjects() {
  for (TStringItem& item : FList) {
    delete item.FObject;
    item.FObject = nullptr;
  }
  Clear();
}

}  // namespace ht
