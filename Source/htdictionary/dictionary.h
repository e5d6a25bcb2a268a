// The dictionary classes: id-keyed and string-keyed maps of objects and of
// untyped pointers, and the UTF-8 keyed map of records.
#pragma once

#include <string_view>
#include <type_traits>

#include "htdictionary/hashtable.h"

namespace ht {

// Key accessors: read the key from inside a stored object or record.
using TObjectKeyFunc = StringView (*)(const TObject* Obj);
using TPointerKeyFunc = StringView (*)(const void* P);
// The key of a UTF-8 keyed record (at most 255 bytes).
using TUTF8KeyFunc = std::string_view (*)(const void* P);

namespace detail {
template <class M>
struct MemberClass;
template <class C, class T>
struct MemberClass<T C::*> {
  using Type = C;
};
}  // namespace detail

// The key accessor of a string field: KeyFieldOffset<&TMyClass::FName>().
template <auto Field>
constexpr TObjectKeyFunc KeyFieldOffset() {
  using C = typename detail::MemberClass<decltype(Field)>::Type;
  return [](const TObject* O) -> StringView { return static_cast<const C*>(O)->*Field; };
}
// The key accessor of a string field of a record held by pointer.
template <auto Field>
constexpr TPointerKeyFunc PointerKeyField() {
  using C = typename detail::MemberClass<decltype(Field)>::Type;
  return [](const void* P) -> StringView { return static_cast<const C*>(P)->*Field; };
}

class THtIdObjectDictionary : public TObject, protected THtHashSlots<TShaObjectDictionaryItem> {
  HT_SIMPLE_CLASS(THtIdObjectDictionary)
 public:
  explicit THtIdObjectDictionary(int Capacity = 0, bool OwnsObjects = false);
  ~THtIdObjectDictionary() override;

  using THtHashSlots::Count;
  using THtHashSlots::SlotCount;
  // Re-sizes the slots for that many entries and re-inserts them.
  using THtHashSlots::Rehash;
  bool OwnsObjects() const { return FOwnsObjects; }

  // Slot of Id, or the complement of its insertion slot (negative: absent).
  int IndexOfId(int32_t Id);
  // Adds Obj unless Id is present; returns the slot, or a negative value
  // when Id was present (the stored object is kept).
  int AddId(int32_t Id, TObject* Obj);
  TObject* FindId(int32_t Id);
  TObject* ExtractId(int32_t Id);
  void RemoveId(int32_t Id);
  void Clear(int Capacity = 0);
  // Iteration in slot order: start with Pos = 0; nil at the end.
  TObject* Next(int& Pos) const { return THtHashSlots::Next(Pos); }
  int32_t LastHash() const { return FLastHash; }

  // For tests and diagnostics.
  const THtHashSlots<TShaObjectDictionaryItem>& Slots() const { return *this; }

 protected:
  void ReleaseValue(TObject* Obj) {
    if (FOwnsObjects) delete Obj;
  }

  int32_t FLastHash = 0;
  bool FOwnsObjects = false;
};

class THtObjectDictionary : public THtIdObjectDictionary {
  HT_SIMPLE_CLASS(THtObjectDictionary)
 public:
  // A null HashFunction selects HashChars.
  THtObjectDictionary(int Capacity, bool OwnsObjects, TObjectKeyFunc KeyOf,
                      THashFunction HashFunction = nullptr);

  uint32_t Hash(StringView Key) const { return FHashFunction(Key.data(), Length(Key)); }
  bool Find(StringView Key, TObject*& Obj) const;
  TObject* Find(StringView Key) const;
  int IndexOf(int32_t H, StringView Key) const;
  int IndexOfChars(int32_t H, const Char* P, int Len) const { return IndexOf(H, StringView(P, static_cast<size_t>(Len))); }
  // Adds or replaces; an owning map frees a replaced object unless it is Obj.
  int Put(int32_t H, StringView Key, TObject* Obj);
  int Add(StringView Key, TObject* Obj) { return Put(static_cast<int32_t>(Hash(Key)), Key, Obj); }
  // Stores Obj under the key read from Obj itself.
  TObject* AddObject(TObject* Obj);
  TObject* Extract(int32_t H, StringView Key);
  TObject* Extract(StringView Key) { return Extract(static_cast<int32_t>(Hash(Key)), Key); }
  void Remove(StringView Key);

 protected:
  THashFunction FHashFunction;
  TObjectKeyFunc FKeyOf;
};

class THtNameObjectPair : public TObject {
  HT_SIMPLE_CLASS(THtNameObjectPair)
 public:
  THtNameObjectPair(String AName, TObject* AValue) : Name(std::move(AName)), Value(AValue) {}
  String Name;
  TObject* Value;
};

// Owning map of name/object pairs.
class THtStringList : public THtObjectDictionary {
  HT_SIMPLE_CLASS(THtStringList)
 public:
  explicit THtStringList(int Capacity = 0);
  // Stores a new pair; an existing pair of that name is replaced and freed.
  void Add(StringView Name, TObject* Obj);
  bool Contains(StringView Name) const;
  // The value stored under Name, or nil.
  TObject* Value(StringView Name) const;
};

class THtIdPointerDictionary : public TObject, protected THtHashSlots<THtPointerDictionaryItem> {
  HT_SIMPLE_CLASS(THtIdPointerDictionary)
 public:
  explicit THtIdPointerDictionary(int Capacity = 0);

  using THtHashSlots::Count;
  using THtHashSlots::SlotCount;
  int IndexOfId(int32_t Id) const { return Lookup(Id, nullptr, nullptr); }
  void* FindId(int32_t Id) const;
  // Adds or replaces.
  int Put(int32_t Id, void* P);
  void Clear(int Capacity = 0) { ClearSlots(Capacity, nullptr); }
  void* Next(int& Pos) const { return THtHashSlots::Next(Pos); }
};

class THtPointerDictionary : public THtIdPointerDictionary {
  HT_SIMPLE_CLASS(THtPointerDictionary)
 public:
  THtPointerDictionary(int Capacity, TPointerKeyFunc KeyOf, THashFunction HashFunction = nullptr);

  uint32_t Hash(StringView Key) const { return FHashFunction(Key.data(), Length(Key)); }
  bool Find(StringView Key, void*& P) const;
  void* Find(StringView Key) const;
  bool FindChars(const Char* P, int Len, void*& Value) const {
    return Find(StringView(P, static_cast<size_t>(Len)), Value);
  }
  int IndexOf(int32_t H, StringView Key) const;
  int IndexOfChars(int32_t H, const Char* P, int Len) const { return IndexOf(H, StringView(P, static_cast<size_t>(Len))); }
  int Put(int32_t H, StringView Key, void* Value);

 protected:
  THashFunction FHashFunction;
  TPointerKeyFunc FKeyOf;
};

class THtUTF8Dictionary : public THtIdPointerDictionary {
  HT_SIMPLE_CLASS(THtUTF8Dictionary)
 public:
  THtUTF8Dictionary(int Capacity, TUTF8KeyFunc KeyOf);

  int IndexOf(int32_t H, const char* Bytes, int Len) const;
  void* Find(std::string_view Key) const;
  int Put(int32_t H, const char* Bytes, int Len, void* Record);
  // Stores Record under its own key, hashed by HashBytes.
  int Add(void* Record);

 protected:
  TUTF8KeyFunc FKeyOf;
};

}  // namespace ht
