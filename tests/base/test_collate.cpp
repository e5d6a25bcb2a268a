// The locale-aware comparison, pinned to the root collation so the order
// does not depend on the machine's locale.
#include <gtest/gtest.h>

#include "base/collate.h"

namespace ht {
namespace {

class CollateTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCollationLocale(""); }
  void TearDown() override { SetCollationLocale(""); }
};

int SignOf(int V) { return V > 0 ? 1 : V < 0 ? -1 : 0; }

TEST_F(CollateTest, RootCollationOrdersLikeADictionary) {
  struct Case {
    const char16_t *a, *b;
    int sign;
  } cases[] = {
      {u"a", u"B", -1},           // letters before case: unlike code units
      {u"b", u"B", -1},           // case-sensitive: lower case first
      {u"B", u"b", 1},
      {u"abc", u"abc", 0},
      {u"\u00E9t\u00E9", u"ete", 1},  // accents count after the letters
      {u"\u00E9t\u00E9", u"f", -1},
      {u"", u"a", -1},
      {u"a1", u"a10", -1},
      {u"e\u0301", u"\u00E9", 0},  // canonically equal spellings
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignOf(AnsiCompareStr(c.a, c.b)), c.sign) << "case " << (&c - cases);
    // The keys made once per text order them the same way.
    EXPECT_EQ(SignOf(CollationKey(c.a).compare(CollationKey(c.b))), c.sign) << "key, case " << (&c - cases);
  }
}

TEST_F(CollateTest, LocaleTailoringAndUnknownNames) {
  // Swedish sorts "\u00E4" after "z"; the root collation next to "a".
  EXPECT_LT(AnsiCompareStr(u"\u00E4", u"z"), 0);
  SetCollationLocale("sv");
  EXPECT_GT(AnsiCompareStr(u"\u00E4", u"z"), 0);
  EXPECT_GT(CollationKey(u"\u00E4"), CollationKey(u"z"));
  // A name ICU does not know gives the root order, never a failure.
  SetCollationLocale("no_such-locale@@");
  EXPECT_LT(AnsiCompareStr(u"a", u"B"), 0);
}

}  // namespace
}  // namespace ht
