#include <gtest/gtest.h>

#include <set>

#include "htscriptparse/tokenizer.h"

using namespace ht;

TEST(KeywordTable, RowsAreLowerCaseUniqueAndFoundByTheGrid) {
  BuildKeywordGrid();
  const TReservedRec* t = KeywordTable();
  std::set<String> names;
  for (int i = 0; i < kKeywordCount; ++i) {
    const String name = t[i].Name;
    ASSERT_GE(name.size(), 2u);
    EXPECT_EQ(name, LowerCase(name));
    EXPECT_TRUE(names.insert(name).second) << StringToUTF8(name);
    // The grid cell of the first two characters holds the row, in table
    // order among the rows of that cell.
    const TReservedArray& cell = KeywordGridCell(name[0], name[1]);
    int found = 0;
    const TReservedRec* prev = nullptr;
    for (PReservedRec r : cell) {
      if (prev) {
        EXPECT_LT(prev, r);
      }
      prev = r;
      if (r == &t[i]) ++found;
    }
    EXPECT_EQ(found, 1);
    // A tokenizer gives every row its kind and reserved type.
    TScriptTokenizer tok(name + u" ");
    ASSERT_TRUE(tok.NextToken());
    EXPECT_EQ(tok.Token.TokenType, t[i].TT) << StringToUTF8(name);
    EXPECT_EQ(tok.Token.ReservedType, t[i].RT) << StringToUTF8(name);
  }
  EXPECT_EQ(names.size(), 84u);
  // Words without a row are identifiers.
  for (const char16_t* w : {u"finalization", u"out", u"nil", u"self", u"inherited"}) {
    TScriptTokenizer tok(w);
    tok.NextToken();
    EXPECT_EQ(tok.Token.TokenType, ttVar) << StringToUTF8(w);
  }
}

TEST(KeywordTable, CountsOfKinds) {
  int reserved = 0, types = 0, literals = 0, wordOps = 0;
  for (int i = 0; i < kKeywordCount; ++i) {
    switch (KeywordTable()[i].TT) {
      case ttReserved: ++reserved; break;
      case ttVarType: ++types; break;
      case ttBoolValue: ++literals; break;
      default: ++wordOps; break;
    }
  }
  EXPECT_EQ(reserved, 53);
  EXPECT_EQ(types, 19);
  EXPECT_EQ(literals, 2);
  EXPECT_EQ(wordOps, 10);
  EXPECT_EQ(EnumCount<TReservedType>(), 55);
  EXPECT_EQ(EnumCount<TScriptTokenType>(), 27);
}
