// A string list with attached objects (sorted or unsorted, case-sensitive or
// not), and TFastStringList, its specialisation with its own binary searches
// and optional ownership of the attached objects.
#pragma once

#include <vector>

#include "base/list.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htutils/strings.h"

namespace ht {

struct TStringItem {
  String FString;
  TObject* FObject = nullptr;
};

// The runtime's string list: strings with attached objects, stored. Index errors
// raise EStringListError "List index out of bounds (%d)"; changing the order
// of a sorted list raises "Operation not allowed on sorted list"; a duplicate
// added with Duplicates = dupError raises "String list does not allow
// duplicates".
class TStringList : public TStrings {
  HT_SIMPLE_CLASS(TStringList)
 public:
  TStringList() = default;
  ~TStringList() override = default;

  int Count() const override { return static_cast<int>(FList.size()); }
  const String& Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;

  // On a sorted list the string goes to its sorted place.
  int AddObject(const String& S, TObject* AObject) override;
  void InsertObject(int Index, const String& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(StringView S) const override;
  int IndexOfObject(const TObject* AObject) const;
  // Binary search of a sorted list: true with the index of a match, else
  // false with the insertion index.
  virtual bool Find(StringView S, int& Index) const;
  void Sort();

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

 protected:
  // Ordinal when case-sensitive, ASCII case-insensitive otherwise.
  int CompareStrings(StringView S1, StringView S2) const override;
  void CheckIndex(int Index) const;

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};

class TFastStringList : public TStringList {
  HT_SIMPLE_CLASS(TFastStringList)
 public:
  TFastStringList() = default;
  // Frees the attached objects first when OwnsObjects is set.
  ~TFastStringList() override;

  bool Find(StringView S, int& Index) const override;
  // Binary search of the run (P, Len) with an ordinal comparison, whatever
  // the case-sensitive flag: true with Index at a match; false leaves Index
  // unchanged.
  bool FindPChar(const Char* P, int Len, int& Index) const;
  // Frees every attached object, then clears the list.
  void FreeListObjects();
  // The item array, for direct reading.
  const TStringItem* List() const { return FList.data(); }

  bool OwnsObjects = false;

 protected:
  int CompareStrings(StringView S1, StringView S2) const override;
};

}  // namespace ht
