// The spell checker on the small dictionaries of tests/data/spell (en-TS in
// UTF-8, fr-TS in ISO8859-1), so that verdicts and suggestion lists do not
// change with the machine's dictionaries; once on Debian's en-US.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "base/exceptions.h"
#include "editor/htspellwin/htspellwin.h"
#include "framework/spelling.h"

namespace ht {
namespace {

const String kSpellData = u"" HT_TEST_DATA "/spell";

// Points the service at a folder and gives the process locale a language
// for the test's time.
class SpellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = SpellDictionaryFolders();
    SetSpellDictionaryFolders({kSpellData});
    const char* lc = std::getenv("LC_ALL");
    hadLcAll = lc != nullptr;
    if (lc) oldLcAll = lc;
    setenv("LC_ALL", "en_GB.UTF-8", 1);
  }
  void TearDown() override {
    SetSpellDictionaryFolders(saved);
    if (hadLcAll)
      setenv("LC_ALL", oldLcAll.c_str(), 1);
    else
      unsetenv("LC_ALL");
    HtLiveSpellChecker.reset();
    HtSpellWinShutdown();
  }
  std::vector<String> saved;
  bool hadLcAll = false;
  std::string oldLcAll;
};

using Strings = std::vector<String>;

TEST_F(SpellTest, LanguagesListTheLocalesLanguageFirstThenByTag) {
  TSpellCheckerFactory f;
  EXPECT_EQ(f.SupportedLanguages(), (Strings{u"en-TS", u"fr-TS"}));
  setenv("LC_ALL", "fr_CA.UTF-8", 1);
  EXPECT_EQ(f.SupportedLanguages(), (Strings{u"fr-TS", u"en-TS"}));
  EXPECT_EQ(THtWinSpellChecker::Langs(), (Strings{u"fr-TS", u"en-TS"}));
}

TEST_F(SpellTest, BrokenDictionariesAreLeftOut) {
  // aa_AA has no affix file, bb_BB an empty word list, cc_CC an unknown
  // encoding, "notatag" no language tag; only dd_DD is sound.
  SetSpellDictionaryFolders({kSpellData + u"/broken", u"/nonexistent/folder"});
  TSpellCheckerFactory f;
  EXPECT_EQ(f.SupportedLanguages(), (Strings{u"dd-DD"}));
  EXPECT_THROW(f.CreateSpellChecker(u"aa-AA"), EOSError);
  EXPECT_THROW(f.CreateSpellChecker(u"xx-YY"), EOSError);
  EXPECT_EQ(f.CreateSpellChecker(u"dd-DD")->Check(u"delta"), svCorrect);
}

TEST_F(SpellTest, CheckerVerdictsAndSuggestionsInHunspellsOrder) {
  TSpellCheckerFactory f;
  auto en = f.CreateSpellChecker(u"en-TS");
  auto fr = f.CreateSpellChecker(u"fr-TS");
  struct Case {
    TSpellChecker* C;
    const char16_t* Word;
    TSpellVerdict Verdict;
    Strings Suggestions;
  } cases[] = {
      {en.get(), u"the", svCorrect, {}},
      {en.get(), u"houses", svCorrect, {}},  // the affix rule
      {en.get(), u"teh", svMisspelled, {u"the"}},
      {en.get(), u"tehn", svMisspelled, {u"then", u"teen"}},
      {en.get(), u"bedd", svMisspelled, {u"beds", u"bed", u"bead"}},
      {en.get(), u"xyzzy", svMisspelled, {}},
      // The ISO8859-1 dictionary: converted both ways.
      {fr.get(), u"caf\u00e9", svCorrect, {}},
      {fr.get(), u"cafe", svMisspelled, {u"caf\u00e9"}},
      // Beyond the dictionary's code page, control characters, lone
      // surrogates: no verdict, no suggestion.
      {fr.get(), u"caf\u20ac", svNoVerdict, {}},
      {en.get(), u"th\u0007e", svNoVerdict, {}},
      {en.get(), u"th\xD800" u"e", svNoVerdict, {}},
      {en.get(), u"\xDC00", svNoVerdict, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Word));
    if (c.Verdict != svCorrect || !c.Suggestions.empty()) {
      EXPECT_EQ(c.C->Suggest(c.Word), c.Suggestions);
    }
    EXPECT_EQ(c.C->Check(c.Word), c.Verdict);
  }
}

TEST_F(SpellTest, WordsLongerThanHunspellTakesGetNoVerdict) {
  auto en = TSpellCheckerFactory().CreateSpellChecker(u"en-TS");
  EXPECT_EQ(en->Check(String(kMaxSpellWordLength, u'a')), svMisspelled);
  EXPECT_EQ(en->Check(String(kMaxSpellWordLength + 1, u'a')), svNoVerdict);
  EXPECT_TRUE(en->Suggest(String(10000, u'a')).empty());
}

TEST_F(SpellTest, CheckWordRules) {
  THtWinSpellChecker c;
  struct Case {
    const char16_t* Word;
    bool Correct;
  } cases[] = {
      {u"", true},          {u"NASA", true},       {u"XYZZY", true},  {u"12345", true},
      {u"iPhone", true},    {u"xyzZy", true},      {u"foo_bar", true}, {u"the", true},
      {u"The", true},       {u"chat", true},       {u"xyzzy", false}, {u"Xyzzy", false},
      {u"th\xD800" u"x", false},  // no verdict from any language
  };
  for (const Case& k : cases) EXPECT_EQ(c.CheckWord(k.Word, String()), k.Correct) << StringToUTF8(k.Word);
}

TEST_F(SpellTest, LanguageChoiceAndEitherLanguageAccepts) {
  THtWinSpellChecker c;
  ASSERT_EQ(c.Languages().size(), 2u);
  // Either language accepts with no language named or an unknown one.
  for (const char16_t* lang : {u"", u"de-DE"}) {
    EXPECT_TRUE(c.CheckWord(u"cat", lang));
    EXPECT_TRUE(c.CheckWord(u"chat", lang));
    EXPECT_EQ(c.Suggest(u"cta", lang), (Strings{u"cat"}));  // the first language with suggestions
  }
  // A named language decides alone, its tag matched ignoring case.
  EXPECT_FALSE(c.CheckWord(u"cat", u"FR-ts"));
  EXPECT_TRUE(c.CheckWord(u"chat", u"fr-TS"));
  EXPECT_EQ(c.FindByLang(u"FR-ts"), c.Languages()[1].get());
  EXPECT_EQ(c.FindByLang(u"fr"), nullptr);
  EXPECT_EQ(c.Suggest(u"cafe", u"fr-ts"), (Strings{u"caf\u00e9"}));
  EXPECT_EQ(c.Suggest(u"cafe", u"en-TS"), (Strings{u"cat"}));
  // A word fr-TS cannot encode gets no verdict there: the others decide.
  EXPECT_FALSE(c.CheckWord(u"xyz\u20ac", u"fr-TS"));
}

TEST_F(SpellTest, AddedWordsAreAcceptedInAnyCaseUntilTheCheckerGoes) {
  {
    THtWinSpellChecker c;
    EXPECT_FALSE(c.CheckWord(u"xyzzy", String()));
    c.AddWord(u"XyZzy");
    c.AddWord(u"xyzzy");
    for (const char16_t* w : {u"xyzzy", u"Xyzzy", u"xyZZY"}) EXPECT_TRUE(c.CheckWord(w, String()));
    EXPECT_TRUE(c.CheckWord(u"xyzzy", u"en-TS"));
    String n = u"unchanged";
    EXPECT_FALSE(c.Autocorrect(u"xyzzy", n, String()));
  }
  THtWinSpellChecker fresh;
  EXPECT_FALSE(fresh.CheckWord(u"xyzzy", String()));
}

TEST_F(SpellTest, AutocorrectPrefersTheNearestSuggestion) {
  THtWinSpellChecker c;
  struct Case {
    const char16_t* Word;
    bool Result;
    const char16_t* NewWord;
  } cases[] = {
      {u"the", false, u"-"},
      {u"teh", true, u"the"},         // two letters swapped: one edit
      {u"tehn", true, u"then"},       // "then" (a swap) and "teen" both at 1: the first
      {u"qqquick", true, u"quick"},   // distance 2
      {u"bbbrrown", true, u"brown"},  // distance 3
      {u"qqqqquick", false, u"-"},    // "quick" lies at distance 4
      {u"xyzzy", false, u"-"},        // no suggestion
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(StringToUTF8(k.Word));
    String n = u"-";
    EXPECT_EQ(c.Autocorrect(k.Word, n, String()), k.Result);
    EXPECT_EQ(n, String(k.NewWord));
  }
  String n = u"-";
  EXPECT_FALSE(c.Autocorrect(String(10000, u'q'), n, String()));
  EXPECT_EQ(n, u"-");
}

// A word with a capital first gets the correction of its lower-case form,
// capital kept: on the dictionary of case/ (the, Te, eh, he) the nearest
// suggestions as typed would be "Te" for "Teh" (listed first, one letter
// away) and "He" for "Hte" (one letter away; "The" is two substitutions
// away when case counts). Capitals throughout make a word correct.
TEST_F(SpellTest, AutocorrectKeepsTheWordsCapital) {
  SetSpellDictionaryFolders({kSpellData + u"/case"});
  THtWinSpellChecker c;
  ASSERT_NE(c.FindByLang(u"en-TC"), nullptr);
  struct Case {
    const char16_t* Word;
    bool Result;
    const char16_t* NewWord;
  } cases[] = {
      {u"teh", true, u"the"}, {u"Teh", true, u"The"}, {u"TEH", false, u"-"},
      {u"hte", true, u"the"}, {u"Hte", true, u"The"},
      {u"The", false, u"-"},  // correct as it stands
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(StringToUTF8(k.Word));
    String n = u"-";
    EXPECT_EQ(c.Autocorrect(k.Word, n, String()), k.Result);
    EXPECT_EQ(n, String(k.NewWord));
  }
}

TEST(SpellDistance, TranspositionIsOneEdit) {
  struct Case {
    const char16_t *A, *B;
    int D;
  } cases[] = {
      {u"kitten", u"sitting", 3}, {u"", u"abc", 3}, {u"abc", u"", 3}, {u"", u"", 0},
      {u"abc", u"abc", 0},        {u"Abc", u"abc", 1}, {u"flaw", u"lawn", 2},
      // A swap of two neighbours is one edit; each unit takes part in one
      // swap at most.
      {u"teh", u"the", 1},        {u"recieve", u"receive", 1}, {u"ab", u"ba", 1},
      {u"abcd", u"badc", 2},      {u"ca", u"abc", 3},          {u"abc", u"bca", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(THtWinSpellChecker::LevenshteinDistance(c.A, c.B), c.D) << StringToUTF8(c.A) << "/" << StringToUTF8(c.B);
    EXPECT_EQ(THtWinSpellChecker::LevenshteinDistance(c.B, c.A), c.D);
  }
}

TEST_F(SpellTest, StartupLeavesTheVariableNilWithoutALanguage) {
  std::filesystem::path empty = std::filesystem::path(HT_TEST_OUTPUT) / "spell-empty";
  std::filesystem::create_directories(empty);
  SetSpellDictionaryFolders({UTF8ToString(empty.string())});
  HtSpellWinStartup();
  EXPECT_EQ(HtLiveSpellChecker, nullptr);
  HtSpellWinShutdown();
  SetSpellDictionaryFolders({kSpellData});
  HtSpellWinStartup();
  ASSERT_NE(HtLiveSpellChecker, nullptr);
  EXPECT_FALSE(HtLiveSpellChecker->CheckWord(u"xyzzy", String()));
  // A checker a host makes itself keeps the rule: no language, no word.
  HtSpellWinShutdown();
  SetSpellDictionaryFolders({UTF8ToString(empty.string())});
  THtWinSpellChecker none;
  EXPECT_FALSE(none.CheckWord(u"house", String()));
  EXPECT_TRUE(none.Suggest(u"house", String()).empty());
}

TEST_F(SpellTest, DebiansEnglishDictionary) {
  SetSpellDictionaryFolders({u"/usr/share/hunspell", u"/usr/share/myspell/dicts"});
  THtWinSpellChecker c;
  if (!c.FindByLang(u"en-US")) GTEST_SKIP() << "hunspell-en-us is not installed";
  for (const char16_t* w : {u"house", u"spelling", u"correct", u"Houses"}) EXPECT_TRUE(c.CheckWord(w, u"en-US"));
  for (const char16_t* w : {u"hosue", u"speling", u"teh"}) EXPECT_FALSE(c.CheckWord(w, u"en-US"));
  const Strings s = c.Suggest(u"speling", u"en-US");
  EXPECT_NE(std::find(s.begin(), s.end(), u"spelling"), s.end());
  String n;
  EXPECT_TRUE(c.Autocorrect(u"hosue", n, u"en-US"));
  EXPECT_TRUE(c.CheckWord(n, u"en-US"));
  EXPECT_LE(THtWinSpellChecker::LevenshteinDistance(n, u"hosue"), 2);
  // Swapped letters take the dictionary's own first suggestion, not a
  // shorter word one deletion away.
  // A capital first is kept, and the correction is the lower-case word's.
  for (const auto& [typo, fixed] : {std::pair{u"recieve", u"receive"}, std::pair{u"teh", u"the"},
                                    std::pair{u"Teh", u"The"}, std::pair{u"Hte", u"The"}}) {
    String w;
    EXPECT_TRUE(c.Autocorrect(typo, w, String())) << StringToUTF8(typo);
    EXPECT_EQ(w, String(fixed));
  }
}

}  // namespace
}  // namespace ht
