// The attribute list of a node: name/value pairs kept sorted by name, so
// lookups bisect and the serialiser writes them in a stable order.
#pragma once

#include <vector>

#include "base/object.h"
#include "base/ustring.h"
#include "htmlpars/nodepool.h"

namespace ht {

struct THtAttribute {
  String Name;
  String Value;
};
using PHtAttribute = THtAttribute*;

// Entries 0 .. Count-1 of List are in use. Case-insensitive lists store names
// in ASCII lower case; their order compares the first characters folded to
// lower case and then the whole names folded to upper case, so "_" sorts
// after letters except in the first position. Case-sensitive lists compare
// the first characters by code, then the whole names ordinally.
class THtAttributes : public TObject {
  HT_SIMPLE_CLASS(THtAttributes)
 public:
  HT_POOLED_ALLOCATION
  explicit THtAttributes(bool ACaseSensitive = false) : CaseSensitive(ACaseSensitive) {}

  // Bisection: True with Index on the first matching entry, else False with
  // Index on the insertion position. An empty list or name gives False, 0.
  bool Find(StringView AttrName, int& Index) const;
  int Indexof(StringView AttrName) const;
  String GetAttribute(StringView Name) const;
  // Replaces the value of an existing entry or inserts a new one.
  void SetAttribute(StringView Name, StringView Value);
  // Inserts before any equal name: duplicates are allowed.
  void Add(StringView AttrName, StringView AttrValue);
  void ClearAttr(StringView Name);
  // Count := 0; slots and their strings stay allocated for reuse.
  void Clear() { Count = 0; }

  const String& GetName(int Index) const { return Item(Index).Name; }
  const String& GetValue(int Index) const { return Item(Index).Value; }
  void SetValue(int Index, StringView Value) { Item(Index).Value.assign(Value); }
  PHtAttribute GetItem(int Index) { return &Item(Index); }

  // Order of two names under this list's rule (<0, 0, >0).
  int CompareNames(StringView A, StringView B) const;

  bool CaseSensitive;
  int Count = 0;
  // Entries shifted by insertions on this thread; tests compare it with the
  // number of entries set to see that they mostly land at the end.
  static inline thread_local int64_t EntriesShifted = 0;
  // Pooled with the tree's nodes.
  std::vector<THtAttribute, TNodePoolAllocator<THtAttribute>> List;

 private:
  THtAttribute& Item(int Index);
  const THtAttribute& Item(int Index) const;
  void InsertAt(int Index, StringView Name, StringView Value);
};

}  // namespace ht
