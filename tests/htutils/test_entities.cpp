/*
 * Checks the HTML entity table, the lookups built on it in both directions, the classes of single
 * characters and the counted startup behind the tables. One dictionary leads from a name to its
 * code, the other from a character to the name to write for it. The global dictionary objects
 * depend on startup calls that have not yet been matched by a shutdown. The Entities suite
 * therefore keeps one hold of its own, while the last test makes its own pairs from several
 * threads and checks that the earlier state returns.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "htutils/charclass.h"
#include "htutils/colors.h"
#include "htutils/compress.h"
#include "htutils/entities.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

class Entities : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtMarkupTablesStartup(); }
  static void TearDownTestSuite() { HtMarkupTablesShutdown(); }
};

}  // namespace

TEST_F(Entities, Table) {
  ASSERT_EQ(HtmlEntityCount(), 2125);
  const THtmlEntity* rows = HtmlEntities();
  int above = 0;
  for (int i = 0; i < HtmlEntityCount(); ++i) {
    // Such values need two UTF-16 units, so a single Char cannot hold them.
    if (rows[i].Value > 0xFFFF) ++above;
    if (i == 0) continue;
    // Case-insensitive order; case variants in ordinal order.
    int ci = CompareText(rows[i - 1].Name, rows[i].Name);
    EXPECT_TRUE(ci < 0 || (ci == 0 && rows[i - 1].Name < rows[i].Name))
        << StringToUTF8(rows[i - 1].Name) << " / " << StringToUTF8(rows[i].Name);
  }
  EXPECT_EQ(above, 133);
}

TEST_F(Entities, NameLookup) {
  THtEntityDictionary* d = HtEntityDictionary();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Count(), 2125);
  EXPECT_EQ(d->SlotCount(), 4096);
  struct Case {
    StringView name;
    uint32_t code;
  };
  // Names must match exactly: amp and AMP are both entries but Amp is not, and the semicolon is
  // not part of a name. An entity made of two characters yields its first, so bne gives the equals
  // sign 0x3D and fjlig the letter f.
  const Case cases[] = {
      {u"amp", 0x26},  {u"AMP", 0x26},    {u"Amp", 0},         {u"lt", 0x3C},
      {u"nbsp", 0xA0}, {u"bne", 0x3D},    {u"fjlig", 0x66},    {u"NotEqualTilde", 0x2242},
      {u"", 0},        {u"amp;", 0},      {u"Afr", 0x1D504},   {u"nosuchname", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(d->FindEntity(c.name), c.code) << StringToUTF8(c.name);
  // A run inside a larger text, as the tokenizer hands it over.
  StringView text = u"&copy;";
  // Skips the ampersand and passes four units, so the name is bounded by its length and not by a
  // terminator.
  EXPECT_EQ(d->FindEntity(text.data() + 1, 4), 0xA9u);
}

TEST_F(Entities, ReverseLookup) {
  THtEntityReverseDictionary* r = HtEntityReverseDictionary();
  ASSERT_NE(r, nullptr);
  struct Case {
    Char c;
    StringView name;  // empty: written as the character itself
  };
  // Several names can stand for one character, and the choice has to be fixed: HTML has both sum
  // and Sum for 0x2211, and Sum is expected.
  const Case cases[] = {
      {0x2122, u"TRADE"}, {0x2200, u"ForAll"}, {0x2211, u"Sum"},   {0x21D2, u"DoubleRightArrow"},
      {0x2264, u"le"},    {0x20AC, u"euro"},   {0x2665, u"hearts"}, {0x00E9, u""},
      {0x03B1, u""},      {0x2022, u""},       {0x0026, u""},       {0x0041, u""},
      // Not the names that add a combining mark ("bnequiv", "NotSubset",
      // "npart", "nvsim"), which come first in row order.
      {0x2261, u"Congruent"}, {0x2282, u"sub"}, {0x2202, u"part"},  {0x223C, u"sim"},
  };
  for (const Case& c : cases) {
    const THtmlEntity* e = r->FindEntity(c.c);
    if (c.name.empty()) {
      EXPECT_EQ(e, nullptr) << std::hex << static_cast<int>(c.c);
    } else {
      // Stops the test here on null, since e is read on the next line.
      ASSERT_NE(e, nullptr) << std::hex << static_cast<int>(c.c);
      EXPECT_EQ(e->Name, c.name);
    }
  }
}

TEST_F(Entities, StartupIsCountedAndRepeatable) {
  THtEntityDictionary* before = HtEntityDictionary();
  // A further startup only adds a hold. The dictionary must not be rebuilt, because callers may
  // keep the pointer.
  HtMarkupTablesStartup();
  EXPECT_EQ(HtEntityDictionary(), before);
  HtMarkupTablesShutdown();
  EXPECT_EQ(HtEntityDictionary(), before);  // still held by the suite
}

// Needs no fixture, as these functions work without the startup tables.
TEST(CharClass, Bidi) {
  struct Case {
    Char c;
    THtTextRunBidi bidi;
  };
  // Many of the values sit at the edge of a range: 0x30 and 0x39 are the first and last digit, and
  // 0x7E is neutral while 0x7F is not.
  const Case cases[] = {
      {0x0041, bdLTR},     {0x0035, bdWeakLRT}, {0x002C, bdNeutral}, {0x05D0, bdRTL},
      {0x0627, bdRTL},     {0xFE8D, bdRTL},     {0xFB50, bdRTL},     {0x2013, bdNeutral},
      {0x2000, bdLTR},     {0x00E9, bdLTR},     {0x0410, bdLTR},     {0x0000, bdNeutral},
      {0x0040, bdNeutral}, {0x005B, bdNeutral}, {0x007E, bdNeutral}, {0x007F, bdLTR},
      {0xFB1D, bdRTL},     {0x0700, bdLTR},     {0x0750, bdRTL},     {0x08A0, bdRTL},
      {0xFEFF, bdRTL},     {0xFFFF, bdNeutral}, {0x0030, bdWeakLRT}, {0x0039, bdWeakLRT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetCharBidi(c.c), c.bidi) << std::hex << static_cast<int>(c.c);
  // 0x064B and 0x0653 are accepted, and their outer neighbours 0x064A and 0x0654 are not.
  EXPECT_TRUE(IsArabicMark(0x064B));
  EXPECT_TRUE(IsArabicMark(0x0653));
  EXPECT_FALSE(IsArabicMark(0x0654));
  EXPECT_FALSE(IsArabicMark(0x064A));
  EXPECT_EQ(EnumName(bdWeakLRT), u"bdWeakLRT");
}

TEST(CharClass, StringRec) {
  THtStringRec r(u"div");
  EXPECT_EQ(r.Value, u"div");
  EXPECT_EQ(r.Hash, static_cast<int32_t>(RSHash(u"div")));
}

TEST(UnitStartup, ConcurrentCallsBuildOnce) {
  // Another suite may hold the tables already; the pairs below must leave
  // them as they were.
  THtEntityDictionary* before = HtEntityDictionary();
  bool hadZip = static_cast<bool>(THtZIP::Implementation());
  std::vector<std::thread> threads;
  // Sized before the threads start. Each one writes only its own element, so no lock is needed and
  // nothing is moved under them.
  std::vector<THtEntityDictionary*> seen(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([i, &seen] {
      HtUtilsStartup();
      HtMarkupTablesStartup();
      seen[static_cast<size_t>(i)] = HtEntityDictionary();
    });
  // All threads must have finished before their results are read.
  for (auto& t : threads) t.join();
  for (THtEntityDictionary* d : seen) EXPECT_EQ(d, seen[0]);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(FindNamedColor(u"red"), 0xFFFF0000u);
  EXPECT_TRUE(THtZIP::Implementation());
  // Gives back the eight holds of each kind. They may be released from this thread, as the count
  // does not depend on who took them.
  for (int i = 0; i < 8; ++i) {
    HtMarkupTablesShutdown();
    HtUtilsShutdown();
  }
  EXPECT_EQ(HtEntityDictionary(), before);
  EXPECT_EQ(static_cast<bool>(THtZIP::Implementation()), hadZip);
  // Only when no one held the tables beforehand does the last shutdown empty them.
  if (!before) {
    EXPECT_EQ(FindNamedColor(u"red"), 0u);
  }
}
