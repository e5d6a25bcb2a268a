/*
 * Covers two string lists: TFastStringList, with sorting, searching, object ownership and error
 * order, and TStringList, with text splitting and change notification. The cases run each list
 * through a sequence of settings, so later expectations depend on the state left by earlier calls.
 * Ownership is observed from outside, through a counter that test objects raise on construction
 * and lower on destruction.
 */
#include "htutils/faststringlist.h"

#include <gtest/gtest.h>

#include "base/exceptions.h"

namespace ht {
namespace {

class TCounted : public TObject {
 public:
  // The counter is held by reference, so the int has to outlive the objects, including those a
  // list frees in its own destructor.
  explicit TCounted(int& Alive) : FAlive(Alive) { ++FAlive; }
  ~TCounted() override { --FAlive; }

 private:
  int& FAlive;
};

TEST(FastStringList, FindUsesTheListsComparison) {
  TFastStringList l;
  l.SetSorted(true);
  for (const char16_t* s : {u"delta", u"Alpha", u"charlie", u"bravo"}) l.Add(s);
  EXPECT_EQ(l[0], u"Alpha");
  EXPECT_EQ(l[3], u"delta");
  int i = -1;
  EXPECT_TRUE(l.Find(u"CHARLIE", i));  // case-insensitive by default
  EXPECT_EQ(i, 2);
  // The list is Alpha, bravo, charlie, delta here, so "beta" belongs before "bravo" and the failed
  // search reports 1.
  EXPECT_FALSE(l.Find(u"beta", i));
  EXPECT_EQ(i, 1);  // insertion place
  EXPECT_EQ(l.IndexOf(u"BRAVO"), 1);

  l.SetCaseSensitive(true);  // re-sorts ordinally: upper case first
  EXPECT_FALSE(l.Find(u"CHARLIE", i));
  EXPECT_TRUE(l.Find(u"charlie", i));
  EXPECT_EQ(l[i], u"charlie");
}

TEST(FastStringList, FindPCharIsOrdinal) {
  TFastStringList l;
  l.SetCaseSensitive(true);
  l.SetSorted(true);
  for (const char16_t* s : {u"", u"ab", u"abc", u"b"}) l.Add(s);
  const String text = u"xabcx";
  // Each case is a slice of text given by pointer and length with no terminator of its own: {1, 2}
  // is "ab", although "c" follows it in memory. 77 marks an index that was not written.
  struct Case {
    int from, len;
    bool found;
    int index;
  } cases[] = {{1, 2, true, 1}, {1, 3, true, 2}, {0, 0, true, 0}, {2, 1, true, 3}, {0, 1, false, 77}};
  for (const Case& c : cases) {
    int index = 77;
    EXPECT_EQ(l.FindPChar(text.data() + c.from, c.len, index), c.found) << c.from << "," << c.len;
    EXPECT_EQ(index, c.index);  // unchanged when absent
  }
}

TEST(FastStringList, OwnsObjects) {
  int alive = 0;
  {
    TFastStringList l;
    l.OwnsObjects = true;
    l.AddObject(u"a", new TCounted(alive));
    l.AddObject(u"b", new TCounted(alive));
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);

  TFastStringList kept;
  TCounted* obj = new TCounted(alive);
  kept.AddObject(u"x", obj);
  kept.Clear();  // not owning, not freed
  EXPECT_EQ(alive, 1);
  // Clear dropped the entry but left the object alive, so the same pointer can go back in for
  // FreeListObjects, which frees the object and empties the list.
  kept.AddObject(u"x", obj);
  kept.FreeListObjects();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(kept.Count(), 0);
}

TEST(FastStringList, ListErrors) {
  TFastStringList l;
  l.Add(u"a");
  try {
    l.Get(1);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (1)");
  }
  EXPECT_THROW(l.Delete(-1), EStringListError);
  l.SetSorted(true);
  EXPECT_THROW(l.Insert(0, u"b"), EStringListError);
  EXPECT_THROW(l.Put(5, u"b"), EStringListError);  // sorted state is checked first
  l.SetDuplicates(dupError);
  EXPECT_THROW(l.Add(u"A"), EStringListError);
  l.SetDuplicates(dupIgnore);
  // "A" equals the stored "a" without regard to case, so Add returns the existing index 0 and the
  // first spelling stays.
  EXPECT_EQ(l.Add(u"A"), 0);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.List()[0].FString, u"a");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(StringsTest, TextSplitsAtEveryLineBreakAndJoinsWithLineFeeds) {
  TStringList l;
  l.SetText(u"a\r\nb\rc\n\nd\n");
  // The lines are a, b, c, an empty one and d. "\r\n" counts as one break, and the final "\n" ends
  // "d" without starting a sixth line.
  ASSERT_EQ(l.Count(), 5);
  EXPECT_EQ(l[1], u"b");
  EXPECT_EQ(l[3], u"");
  EXPECT_EQ(l.Text(), u"a\nb\nc\n\nd\n");
  l.SetText(u"");
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Text(), u"");
}

TEST(StringsTest, OneChangeNotificationPerTextAssignmentOrAssign) {
  TStringList a, b;
  int changes = 0;
  a.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &a);
    ++changes;
  };
  a.SetText(u"one\ntwo\nthree");
  EXPECT_EQ(changes, 1);
  a.SetText(u"one\ntwo\nthree");  // the same text is still a change
  EXPECT_EQ(changes, 2);
  b.SetText(u"x\ny");
  b.SetEncoding(u"utf-16");
  a.Assign(b);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(a.Text(), u"x\ny\n");
  EXPECT_EQ(a.Encoding(), u"utf-16");
  // Single edits notify once each; a bracket once at its end.
  a.Add(u"z");
  a.Delete(0);
  EXPECT_EQ(changes, 5);
  a.BeginUpdate();
  a.Add(u"1");
  a.Put(0, u"2");
  a.EndUpdate();
  EXPECT_EQ(changes, 6);
  a.Clear();
  a.Clear();  // already empty: nothing changed
  EXPECT_EQ(changes, 7);
}

}  // namespace
}  // namespace ht
