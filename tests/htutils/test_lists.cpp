#include <gtest/gtest.h>

#include <vector>

#include "htutils/lists.h"

namespace ht {
namespace {

std::vector<int32_t> Ids(const TIDList& l) {
  std::vector<int32_t> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

TEST(IDList, AddKeepsSignedOrderAndInsertionOrderOfEqualIds) {
  TIDList l;
  int first, second;
  l.AddObject(5, &first);
  l.Add(3);
  l.AddObject(5, &second);
  l.Add(9);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{3, 5, 5, 9}));
  EXPECT_EQ(l.GetObject(1), &first);
  EXPECT_EQ(l.GetObject(2), &second);
  EXPECT_EQ(l.Add(1), 0);
  EXPECT_EQ(l.Add(100), 5);
  EXPECT_EQ(l.IndexOf(7), -1);
  int at;
  EXPECT_FALSE(l.Find(7, at));
  EXPECT_EQ(at, 4);
  EXPECT_TRUE(l.Find(5, at));
  EXPECT_EQ(at, 2);  // the first 5 (after the inserted 1)
}

// Many equal ids between others: each new one goes after the last of them,
// found by bisection; stepping over them one by one was quadratic (a style
// sheet's keyframes of one percentage took seconds).
TEST(IDList, ManyEqualIdsAreAddedInLogarithmicSteps) {
  constexpr int kCount = 4096;
  std::vector<int> objects(kCount);
  TIDList equal;
  equal.Add(0);
  equal.Add(100);
  const int64_t before = TIDList::SearchSteps;
  for (int i = 0; i < kCount; ++i) equal.AddObject(50, &objects[size_t(i)]);
  // A find and a bisection over at most kCount + 2 ids (13 steps each) per
  // id; a step at a time over the equal ones made kCount * kCount / 2.
  EXPECT_LE(TIDList::SearchSteps - before, int64_t{kCount} * 2 * 14);
  ASSERT_EQ(equal.Count(), kCount + 2);
  EXPECT_EQ(equal[kCount + 1], 100);
  for (int i : {0, 1, kCount / 2, kCount - 1}) EXPECT_EQ(equal.GetObject(i + 1), &objects[size_t(i)]) << i;
}

TEST(IDList, NegativeIdsAgreeAcrossAddFindAndSort) {
  // Cascade keys with the top byte set are negative as signed integers.
  const int32_t ids[] = {10, int32_t(0xFF000001), -5, 0, int32_t(0x80000000), 7};
  TIDList added;
  for (int32_t id : ids) added.Add(id);
  TIDList sorted;
  sorted.SetSorted(false);
  for (int32_t id : ids) sorted.Add(id);
  sorted.SetSorted(true);
  EXPECT_EQ(Ids(added), Ids(sorted));
  for (int32_t id : ids) {
    EXPECT_GE(sorted.IndexOf(id), 0) << id;
    EXPECT_EQ(sorted[sorted.IndexOf(id)], id);
  }
  // On non-negative ids the unsigned search agrees with the signed one.
  TIDList pos;
  for (int32_t id : {4, 1, 9, 1, 6}) pos.Add(id);
  for (int32_t id : {0, 1, 5, 9, 10}) {
    int a, b;
    EXPECT_EQ(pos.Find(id, a), pos.FindCardinal(uint32_t(id), b));
    EXPECT_EQ(a, b);
  }
}

TEST(IDList, ErrorsUseTheRuntimeMessages) {
  TIDList l;
  l.Add(1);
  auto message = [](auto&& f) -> String {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return u"no error";
  };
  EXPECT_EQ(message([&] { l.Insert(0, 2); }), u"Operation not allowed on sorted list");
  EXPECT_EQ(message([&] { l.Put(9, 2); }), u"Operation not allowed on sorted list");  // sorted first
  EXPECT_EQ(message([&] { l.Exchange(0, 0); }), u"Operation not allowed on sorted list");
  EXPECT_EQ(message([&] { l.Get(1); }), u"List index out of bounds (1)");
  EXPECT_EQ(message([&] { l.Delete(-1); }), u"List index out of bounds (-1)");
  EXPECT_EQ(message([&] { l.GetObject(3); }), u"List index out of bounds (3)");
  l.SetDuplicates(dupError);
  EXPECT_EQ(message([&] { l.Add(1); }), u"String list does not allow duplicates");
  l.SetSorted(false);
  EXPECT_EQ(message([&] { l.Insert(2, 5); }), u"List index out of bounds (2)");
  l.Insert(0, 8);
  l.Exchange(0, 1);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 8}));
  EXPECT_THROW(l.SetCapacity(1), EListError);
}

TEST(IDList, GrowthSteps) {
  TIDList l;
  std::vector<int> caps;
  for (int i = 0; i < 120; ++i) {
    int before = l.Capacity();
    l.Add(i);
    if (l.Capacity() != before) caps.push_back(l.Capacity());
  }
  EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 147);
}

TEST(IDList, VirtualConstructor) {
  const TIDListClass* cls = TIDList::StaticClass();
  std::unique_ptr<TIDList> l(cls->Create(10));
  EXPECT_EQ(l->Capacity(), 10);
  EXPECT_TRUE(l->Sorted());
}

class TTracked : public TObject {
 public:
  TTracked() { ++Live; }
  ~TTracked() override { --Live; }
  static inline int Live = 0;
};

TEST(ObjectList, OwningListFreesDeletedButNotExtracted) {
  {
    THtObjectList l(true);
    auto* a = new TTracked;
    auto* b = new TTracked;
    l.Add(a);
    l.Add(b);
    l.Add(new TTracked);
    l.Add(new TTracked);
    l.Delete(0);
    EXPECT_EQ(TTracked::Live, 3);
    EXPECT_EQ(l.Extract(b), b);
    EXPECT_EQ(TTracked::Live, 3);
    delete b;
    l.Remove(l[0]);
    EXPECT_EQ(TTracked::Live, 1);
  }
  EXPECT_EQ(TTracked::Live, 0);
  THtObjectList notOwning(false);
  TTracked t;
  notOwning.Add(&t);
  notOwning.Clear();
  EXPECT_EQ(TTracked::Live, 1);
}

}  // namespace
}  // namespace ht
