/*
 * Exercises the hash functions and the open-addressing dictionaries built on them, with keys taken
 * from ids, from object or record fields, from UTF-8 bytes and from strings. The tests cover table
 * sizing, lookup through collisions, removal, iteration and ownership. Two checks carry much of
 * the weight: a walk over the slots that verifies the probing order, and a live-instance counter
 * that shows whether an owning map freed what it should. A randomised run applies both after mixed
 * operations and compares the result with a standard map.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_map>

#include "base/exceptions.h"
#include "htdictionary/htdictionary.h"

namespace ht {
namespace {

// Counts live instances so ownership faults show as wrong counts (and the
// sanitizer build shows leaks and double frees).
class TItem : public TObject {
 public:
  explicit TItem(String N) : Name(std::move(N)) { ++Live; }
  ~TItem() override { --Live; }
  String Name;
  // Shared by all tests in the process, so each test has to leave no items behind or later counts
  // are off.
  static inline int Live = 0;
};

// The map reads each key from the item's own Name, so a name must not change while its item is
// stored. The caller owns the returned map. Tests pass their own hash to force collisions.
THtObjectDictionary* NewItemMap(int capacity, bool owns, THashFunction hash = nullptr) {
  return new THtObjectDictionary(capacity, owns, KeyFieldOffset<&TItem::Name>(), hash);
}

// Walks every slot and compares neighbours, wrapping from the last slot to slot 0. Distance counts
// from 1, the value for an entry in its home slot.
template <class D>
void ExpectRobinHoodOrder(const D& d) {
  const auto& s = d.Slots();
  int n = s.SlotCount(), occupied = 0;
  for (int i = 0; i < n; ++i) {
    if (s.SlotEmpty(i)) continue;
    ++occupied;
    EXPECT_GE(s.Distance(i), 1) << "slot " << i;
    int next = (i + 1) % n;
    // A resident can be at most one step further from home than its
    // predecessor: otherwise a lookup would stop before reaching it.
    if (!s.SlotEmpty(next)) {
      EXPECT_LE(s.Distance(next), s.Distance(i) + 1) << "slot " << next;
    }
  }
  EXPECT_EQ(occupied, d.Count());
  // At least one slot must stay free.
  EXPECT_LT(d.Count(), n);
}

TEST(Hash, ReferenceValues) {
  EXPECT_EQ(HashChars(u"abc"), 0xE5BCD385u);
  EXPECT_EQ(RSHash(u"abc"), 0xB1012AACu);
  EXPECT_EQ(HashChars(u""), 0u);
  EXPECT_EQ(RSHash(u""), 0u);
  // An ASCII key hashes alike as bytes and as UTF-16 characters.
  EXPECT_EQ(HashBytes("abc"), HashChars(u"abc"));
}

// Slot counts are powers of two. Presizing leaves more room than insertion demands: 3 entries get
// 8 slots here, while a table of 4 holds three inserted entries before it grows.
TEST(Dictionary, SlotCountsFollowTheLoadRule) {
  const std::pair<int, int> cases[] = {{0, 4}, {2, 4}, {3, 8}, {5, 8}, {6, 16}, {127, 256}, {142, 256}, {2125, 4096}};
  for (auto [entries, slots] : cases) {
    THtIdObjectDictionary d(entries);
    EXPECT_EQ(d.SlotCount(), slots) << entries;
  }
  // The next power of two above 2^30 is 2^31, which doesn't fit in an int, so the request must be
  // refused.
  EXPECT_THROW(THtIdObjectDictionary(int(1 << 30) + 1), EOutOfMemory);
  // Above 100,000 stored entries seven eighths may be filled.
  EXPECT_EQ((THtHashSlots<TShaObjectDictionaryItem>::CapacityFor(0, 200000)), 262144);
  // Seven eighths of 131072 is 114688, which would hold 99000 entries. Getting 262144 therefore
  // shows that the denser filling isn't applied below the limit.
  EXPECT_EQ((THtHashSlots<TShaObjectDictionaryItem>::CapacityFor(0, 99000)), 262144);
}

TEST(Dictionary, GrowsOnFourthInsert) {
  THtIdObjectDictionary d(0);
  // The map is created without the owning flag, so one stack object can stand behind all four ids.
  TObject o;
  for (int id = 1; id <= 3; ++id) d.AddId(id, &o);
  EXPECT_EQ(d.SlotCount(), 4);
  d.AddId(4, &o);
  EXPECT_EQ(d.SlotCount(), 8);
  for (int id = 1; id <= 4; ++id) EXPECT_GE(d.IndexOfId(id), 0);
}

TEST(Dictionary, IdsNextToTheirSlotIndexAreNotEmpty) {
  THtIdObjectDictionary d(5);  // 8 slots, mask 7
  TObject a, b, c, e;
  const int32_t ids[] = {0, 1, 2, 6};  // 6 = mask - 1: home slot 7
  TObject* objs[] = {&a, &b, &c, &e};
  for (int i = 0; i < 4; ++i) EXPECT_GE(d.AddId(ids[i], objs[i]), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.FindId(ids[i]), objs[i]) << ids[i];
  // Ids 3, 4, 5 and 7 have the low three bits that no stored id has, and -1 shares its low bits
  // with 7.
  for (int32_t absent : {3, 4, 5, 7, -1}) EXPECT_LT(d.IndexOfId(absent), 0) << absent;
  ExpectRobinHoodOrder(d);
}

// AddId refuses a duplicate with a negative result, unlike AddObject, which replaces. The refused
// object stays with the caller and has to be deleted here, while RemoveId frees the stored one.
TEST(Dictionary, AddIdKeepsTheOldObject) {
  THtIdObjectDictionary d(0, true);
  auto* first = new TItem(u"a");
  auto* second = new TItem(u"b");
  EXPECT_GE(d.AddId(7, first), 0);
  EXPECT_LT(d.AddId(7, second), 0);
  EXPECT_EQ(d.FindId(7), first);
  delete second;
  d.RemoveId(7);
  EXPECT_EQ(TItem::Live, 0);
}

TEST(Dictionary, OwningMapFreesReplacedRemovedAndCleared) {
  {
    std::unique_ptr<THtObjectDictionary> d(NewItemMap(0, true));
    auto* a = new TItem(u"k");
    d->AddObject(a);
    d->AddObject(a);  // same object again: not freed
    EXPECT_EQ(TItem::Live, 1);
    d->AddObject(new TItem(u"k"));  // replaces and frees a
    EXPECT_EQ(TItem::Live, 1);
    d->AddObject(new TItem(u"x"));
    d->AddObject(new TItem(u"y"));
    d->Remove(u"x");
    EXPECT_EQ(TItem::Live, 2);
    // Extract hands ownership to the caller, so the count stays at 2 until the explicit delete.
    TObject* e = d->Extract(u"y");
    EXPECT_EQ(TItem::Live, 2);
    delete e;
    // Frees the one item left and resizes the empty table for 100 entries.
    d->Clear(100);
    EXPECT_EQ(TItem::Live, 0);
    EXPECT_EQ(d->SlotCount(), 256);
    d->AddObject(new TItem(u"z"));
  }
  EXPECT_EQ(TItem::Live, 0);  // destroyed with its map
}

TEST(Dictionary, CollidingKeysAreTellApartByKey) {
  // With one hash for every key, only the key comparison can tell entries apart, and all five
  // share one run of slots.
  std::unique_ptr<THtObjectDictionary> d(NewItemMap(0, true, [](const Char*, int) { return 42u; }));
  for (const char16_t* k : {u"one", u"two", u"three", u"four", u"five"}) d->AddObject(new TItem(k));
  for (const char16_t* k : {u"one", u"two", u"three", u"four", u"five"}) {
    TObject* o = nullptr;
    ASSERT_TRUE(d->Find(k, o)) << StringToUTF8(k);
    EXPECT_EQ(static_cast<TItem*>(o)->Name, k);
  }
  EXPECT_EQ(d->Find(u"six"), nullptr);
  d->Remove(u"two");
  EXPECT_EQ(d->Find(u"two"), nullptr);
  EXPECT_NE(d->Find(u"five"), nullptr);
}

TEST(Dictionary, DeleteFromMiddleOfRunKeepsOthersFindable) {
  // Hashing by first character modulo 3 gives a, d and g the value 1, so d is removed from between
  // keys with the same home. If removal just left a gap, a lookup could stop there and miss
  // entries behind it.
  std::unique_ptr<THtObjectDictionary> d(NewItemMap(20, true, [](const Char* p, int) { return uint32_t(p[0] % 3); }));
  const char16_t* keys[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"};
  for (auto k : keys) d->AddObject(new TItem(k));
  d->Remove(u"d");
  // IndexOf takes the hash from its caller, so this must match what the map's own hash function
  // yields for the key.
  int slotOfD = d->IndexOf(static_cast<int32_t>(u'd' % 3), u"d");
  EXPECT_LT(slotOfD, 0);
  for (auto k : keys)
    if (k[0] != u'd') {
      EXPECT_NE(d->Find(k), nullptr) << StringToUTF8(k);
    }
  ExpectRobinHoodOrder(*d);
}

// Next advances the position passed to it and returns null at the end, with the position equal to
// the slot count. Calling it again from there must still give null.
TEST(Dictionary, NextVisitsEveryEntryOnce) {
  THtIdObjectDictionary d(0);
  std::vector<TObject> objs(50);
  for (int i = 0; i < 50; ++i) d.AddId(i * 7919, &objs[static_cast<size_t>(i)]);
  std::set<TObject*> seen;
  int pos = 0;
  while (TObject* o = d.Next(pos)) EXPECT_TRUE(seen.insert(o).second);
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(pos, d.SlotCount());
  EXPECT_EQ(d.Next(pos), nullptr);
}

TEST(Dictionary, RandomisedAgainstUnorderedMap) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(1234);
  // A weak hash makes long runs and wrap-arounds common.
  std::unique_ptr<THtObjectDictionary> d(NewItemMap(0, true, [](const Char* p, int n) {
    // Every key starts with k, code 107, and has 2 to 4 characters, so the results are just 3319,
    // 3320 and 3321. The length test avoids reading the first character of an empty key.
    return n ? uint32_t(p[0] * 31 + n) : 0u;
  }));
  std::unordered_map<String, TItem*> ref;
  for (int step = 0; step < 4000; ++step) {
    String key = u"k" + IntToStr(rng() % 300);
    switch (rng() % 4) {
      case 0:
      case 1: {
        auto* it = new TItem(key);
        d->AddObject(it);
        // Overwriting the pointer leaks nothing, because the map has already freed the item it
        // replaced; ref only borrows.
        ref[key] = it;
        break;
      }
      case 2:
        // The key is often absent, in which case both calls must leave the counts unchanged.
        d->Remove(key);
        ref.erase(key);
        break;
      case 3:
        // Reached in about one step of 200, so the tables have time to fill between clears.
        if (rng() % 50 == 0) {
          d->Clear(static_cast<int>(rng() % 40));
          ref.clear();
        }
        break;
    }
    ASSERT_EQ(d->Count(), static_cast<int>(ref.size()));
    ExpectRobinHoodOrder(*d);
  }
  for (auto& [k, v] : ref) EXPECT_EQ(d->Find(k), v);
  // A higher count would mean a leaked item, a lower one an item freed too early.
  EXPECT_EQ(TItem::Live, static_cast<int>(ref.size()));
}

struct TRec {
  String Key;
  int Value;
};

// The map holds pointers to records it doesn't own, and Put needs the hash worked out beforehand.
// Since a2 has the same key as a, it takes its place and the count stays at 2.
TEST(PointerDictionary, PutReplacesAndFindsCharRuns) {
  THtPointerDictionary d(0, PointerKeyField<&TRec::Key>());
  TRec a{u"alpha", 1}, a2{u"alpha", 2}, b{u"beta", 3};
  d.Put(static_cast<int32_t>(d.Hash(a.Key)), a.Key, &a);
  d.Put(static_cast<int32_t>(d.Hash(b.Key)), b.Key, &b);
  d.Put(static_cast<int32_t>(d.Hash(a2.Key)), a2.Key, &a2);
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Find(u"alpha"), &a2);
  const String text = u"xxbetaxx";
  void* v = nullptr;
  // A key can be looked up inside a longer text without copying: 4 characters from offset 2 of
  // xxbetaxx are beta. The run needs no terminator.
  EXPECT_TRUE(d.FindChars(text.data() + 2, 4, v));
  EXPECT_EQ(v, &b);
  EXPECT_FALSE(d.FindChars(text.data(), 3, v));
}

struct TUtf8Rec {
  // Counts bytes, not characters: the second test key has four characters but five bytes.
  uint8_t Len;
  char Bytes[15];
  // The returned view points into the record, so a record must outlive its use in the dictionary.
  static std::string_view Key(const void* p) {
    auto* r = static_cast<const TUtf8Rec*>(p);
    return std::string_view(r->Bytes, r->Len);
  }
};

TEST(UTF8Dictionary, LengthPrefixedKeys) {
  THtUTF8Dictionary d(0, TUtf8Rec::Key);
  TUtf8Rec r1{3, "caf"}, r2{5, "caf\xC3\xA9"};
  d.Add(&r1);
  d.Add(&r2);
  EXPECT_EQ(d.Find("caf"), &r1);
  EXPECT_EQ(d.Find("caf\xC3\xA9"), &r2);
  // One key is a prefix of the other and ca is a prefix of both, so matching has to include the
  // length.
  EXPECT_EQ(d.Find("ca"), nullptr);
}

TEST(StringList, ReplacesAndFreesPairs) {
  THtStringList l;
  // The values are stack objects, so the list must not delete them, neither on replacement nor at
  // the end.
  TObject v1, v2;
  l.Add(u"a", &v1);
  l.Add(u"a", &v2);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Value(u"a"), &v2);
  EXPECT_TRUE(l.Contains(u"a"));
  EXPECT_FALSE(l.Contains(u"A"));  // keys are case-sensitive
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(Dictionary, ExtremeHashesWrapWithoutOverflow) {
  // Hashes at the ends of the int32 range exercise the modular slot arithmetic
  // (signed overflow would stop the sanitizer build).
  THtIdObjectDictionary d(0);
  std::vector<TObject> objs(8);
  // The ids pair up with equal low bits, such as INT32_MIN with 0 and INT32_MAX with -1, so they
  // also collide in a small table.
  const int32_t ids[] = {INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, -1, 0, 1, -2};
  for (int i = 0; i < 8; ++i) EXPECT_GE(d.AddId(ids[i], &objs[static_cast<size_t>(i)]), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.FindId(ids[i]), &objs[static_cast<size_t>(i)]);
  // Extraction must remove just this entry and leave the ones that probed past it findable.
  EXPECT_EQ(d.ExtractId(INT32_MIN), &objs[0]);
  EXPECT_EQ(d.FindId(INT32_MIN), nullptr);
  EXPECT_EQ(d.FindId(INT32_MAX), &objs[1]);
}

}  // namespace
}  // namespace ht
