/*
 * Puts keyed front ends on the shared slot table: maps of objects or untyped pointers, found by a
 * 32-bit id or by a string read back out of the stored value. Id maps use the id itself as the
 * hash; string maps hash the key and pass Lookup a match callback with a context. Insertions keep
 * a fixed order: BeforeInsert may grow the table, the lookup yields a slot or a complement, and
 * SetValue or InsertAt uses it. Object maps can own their values and free them; pointer maps never
 * do.
 */
#include "htdictionary/dictionary.h"

#include <cstring>

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtIdObjectDictionary, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtObjectDictionary, THtIdObjectDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(THtNameObjectPair, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtStringList, THtObjectDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(THtIdPointerDictionary, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtPointerDictionary, THtIdPointerDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(THtUTF8Dictionary, THtIdPointerDictionary)

namespace {

// Carries the key and its accessor through Lookup's untyped Ctx. Each IndexOf sets just the
// accessor its own callback calls and leaves the other null.
struct TStrKey {
  StringView Key;
  TObjectKeyFunc ObjKey;
  TPointerKeyFunc PtrKey;
};

// Lookup gets here only when the full 32-bit hashes agree, so this comparison settles collisions
// between different keys.
bool MatchObject(const void* Ctx, TObject* Resident) {
  auto* k = static_cast<const TStrKey*>(Ctx);
  return k->ObjKey(Resident) == k->Key;
}

bool MatchPointer(const void* Ctx, void* Resident) {
  auto* k = static_cast<const TStrKey*>(Ctx);
  return k->PtrKey(Resident) == k->Key;
}

struct TUTF8Key {
  std::string_view Key;
  TUTF8KeyFunc KeyOf;
};

bool MatchUTF8(const void* Ctx, void* Resident) {
  auto* k = static_cast<const TUTF8Key*>(Ctx);
  return k->KeyOf(Resident) == k->Key;
}

void DeleteObject(TObject* Obj) { FreeObject(Obj); }

uint32_t HashUTF8(std::string_view S) { return HashBytes(S); }

}  // namespace

// ---- id -> object ----

THtIdObjectDictionary::THtIdObjectDictionary(int Capacity, bool OwnsObjects)
    : FOwnsObjects(OwnsObjects) {
  // FMask starts at -1, so this counts as growth from zero slots. Even Capacity 0 allocates 4, and
  // lookups have an array to probe.
  Rehash(Capacity);
}

THtIdObjectDictionary::~THtIdObjectDictionary() {
  if (!FOwnsObjects) return;
  for (int i = FMask; i >= 0; --i)
    if (!SlotEmpty(i)) FreeObject(FItems[i].Value);
}

// Records the id even when it is absent. String lookups call Lookup directly and leave FLastHash
// alone.
int THtIdObjectDictionary::IndexOfId(int32_t Id) {
  FLastHash = Id;
  return Lookup(Id, nullptr, nullptr);
}

int THtIdObjectDictionary::AddId(int32_t Id, TObject* Obj) {
  // Has to precede the lookup: growing moves entries, and a slot number taken earlier would be
  // stale.
  BeforeInsert();
  int i = IndexOfId(Id);
  // A resident in slot 5 is reported as -6. Obj was not stored, so it stays with the caller even
  // if the map owns its objects.
  if (i >= 0) return ~i;
  return InsertAt(i, Id, Obj);
}

TObject* THtIdObjectDictionary::FindId(int32_t Id) {
  int i = IndexOfId(Id);
  return i >= 0 ? Slot(i).Value : nullptr;
}

// Takes the entry out without freeing it, so an owning map hands the object over to the caller.
TObject* THtIdObjectDictionary::ExtractId(int32_t Id) {
  int i = IndexOfId(Id);
  return i >= 0 ? RemoveAt(i) : nullptr;
}

void THtIdObjectDictionary::RemoveId(int32_t Id) { ReleaseValue(ExtractId(Id)); }

void THtIdObjectDictionary::Clear(int Capacity) {
  ClearSlots(Capacity, FOwnsObjects ? DeleteObject : nullptr);
}

// ---- string -> object ----

THtObjectDictionary::THtObjectDictionary(int Capacity, bool OwnsObjects, TObjectKeyFunc KeyOf,
                                         THashFunction HashFunction)
    : THtIdObjectDictionary(Capacity, OwnsObjects),
      FHashFunction(HashFunction ? HashFunction : static_cast<THashFunction>(&HashChars)),
      FKeyOf(KeyOf) {}

int THtObjectDictionary::IndexOf(int32_t H, StringView Key) const {
  TStrKey k{Key, FKeyOf, nullptr};
  return Lookup(H, MatchObject, &k);
}

// Leaves Obj untouched on a miss; the overload below relies on that to return null.
bool THtObjectDictionary::Find(StringView Key, TObject*& Obj) const {
  int i = IndexOf(static_cast<int32_t>(Hash(Key)), Key);
  if (i < 0) return false;
  Obj = Slot(i).Value;
  return true;
}

TObject* THtObjectDictionary::Find(StringView Key) const {
  TObject* o = nullptr;
  Find(Key, o);
  return o;
}

// H must equal Hash(Key), because Find recomputes it, and Key must equal what FKeyOf reads from
// Obj, because later matches compare against that.
int THtObjectDictionary::Put(int32_t H, StringView Key, TObject* Obj) {
  BeforeInsert();
  int i = IndexOf(H, Key);
  if (i >= 0) {
    TObject* old = Slot(i).Value;
    SetValue(i, Obj);
    // The slot already points to Obj, so the table holds no freed pointer while old is destroyed.
    // Storing the same object again must not free it.
    if (old != Obj) ReleaseValue(old);
    return i;
  }
  return InsertAt(i, H, Obj);
}

TObject* THtObjectDictionary::AddObject(TObject* Obj) {
  // The key view stays valid while Obj lives; Put may free only a different
  // object stored under the same key.
  StringView key = FKeyOf(Obj);
  Put(static_cast<int32_t>(Hash(key)), key, Obj);
  return Obj;
}

TObject* THtObjectDictionary::Extract(int32_t H, StringView Key) {
  int i = IndexOf(H, Key);
  return i >= 0 ? RemoveAt(i) : nullptr;
}

// The entry leaves the table before its object is freed, so no later lookup reads a key from freed
// memory. A missing key gives null, which delete ignores.
void THtObjectDictionary::Remove(StringView Key) { ReleaseValue(Extract(Key)); }

// ---- name/object pairs ----

THtStringList::THtStringList(int Capacity)
    : THtObjectDictionary(Capacity, true, KeyFieldOffset<&THtNameObjectPair::Name>(), nullptr) {}

// The pair keeps its own String of the name, so the key outlives the caller's view. The list owns
// the pair, which holds Obj as a plain pointer.
void THtStringList::Add(StringView Name, TObject* Obj) {
  AddObject(new THtNameObjectPair(String(Name), Obj));
}

bool THtStringList::Contains(StringView Name) const {
  return IndexOf(static_cast<int32_t>(Hash(Name)), Name) >= 0;
}

// Null means either no such name or a pair stored with a null value; Contains tells the two apart.
TObject* THtStringList::Value(StringView Name) const {
  auto* pair = static_cast<THtNameObjectPair*>(Find(Name));
  return pair ? pair->Value : nullptr;
}

// ---- id -> pointer ----

THtIdPointerDictionary::THtIdPointerDictionary(int Capacity) { Rehash(Capacity); }

void* THtIdPointerDictionary::FindId(int32_t Id) const {
  int i = IndexOfId(Id);
  return i >= 0 ? Slot(i).Value : nullptr;
}

int THtIdPointerDictionary::Put(int32_t Id, void* P) {
  BeforeInsert();
  int i = IndexOfId(Id);
  if (i >= 0) {
    SetValue(i, P);
    return i;
  }
  return InsertAt(i, Id, P);
}

// ---- string -> pointer ----

THtPointerDictionary::THtPointerDictionary(int Capacity, TPointerKeyFunc KeyOf,
                                           THashFunction HashFunction)
    : THtIdPointerDictionary(Capacity),
      FHashFunction(HashFunction ? HashFunction : static_cast<THashFunction>(&HashChars)),
      FKeyOf(KeyOf) {}

int THtPointerDictionary::IndexOf(int32_t H, StringView Key) const {
  TStrKey k{Key, nullptr, FKeyOf};
  return Lookup(H, MatchPointer, &k);
}

bool THtPointerDictionary::Find(StringView Key, void*& P) const {
  int i = IndexOf(static_cast<int32_t>(Hash(Key)), Key);
  if (i < 0) return false;
  P = Slot(i).Value;
  return true;
}

void* THtPointerDictionary::Find(StringView Key) const {
  void* p = nullptr;
  Find(Key, p);
  return p;
}

int THtPointerDictionary::Put(int32_t H, StringView Key, void* Value) {
  BeforeInsert();
  int i = IndexOf(H, Key);
  if (i >= 0) {
    SetValue(i, Value);
    return i;
  }
  return InsertAt(i, H, Value);
}

// ---- UTF-8 -> record ----

THtUTF8Dictionary::THtUTF8Dictionary(int Capacity, TUTF8KeyFunc KeyOf)
    : THtIdPointerDictionary(Capacity), FKeyOf(KeyOf) {}

int THtUTF8Dictionary::IndexOf(int32_t H, const char* Bytes, int Len) const {
  // A negative Len counts as an empty key instead of turning into a huge size_t.
  TUTF8Key k{std::string_view(Bytes, static_cast<size_t>(Len < 0 ? 0 : Len)), FKeyOf};
  return Lookup(H, MatchUTF8, &k);
}

void* THtUTF8Dictionary::Find(std::string_view Key) const {
  int i = IndexOf(static_cast<int32_t>(HashUTF8(Key)), Key.data(), static_cast<int>(Key.size()));
  return i >= 0 ? Slot(i).Value : nullptr;
}

// H must be the HashBytes value of these bytes, since Find computes that hash itself.
int THtUTF8Dictionary::Put(int32_t H, const char* Bytes, int Len, void* Record) {
  BeforeInsert();
  int i = IndexOf(H, Bytes, Len);
  if (i >= 0) {
    SetValue(i, Record);
    return i;
  }
  return InsertAt(i, H, Record);
}

int THtUTF8Dictionary::Add(void* Record) {
  // The view points at the record's own key. That key must not change while the record is stored,
  // as the slot keeps the hash computed here.
  std::string_view key = FKeyOf(Record);
  return Put(static_cast<int32_t>(HashUTF8(key)), key.data(), static_cast<int>(key.size()), Record);
}

}  // namespace ht
