#include <gtest/gtest.h>

#include "base/stream.h"
#include "htcanvas/hyphenation.h"

namespace ht {
namespace {

using Positions = TCardinalArray;

// Each test works on languages of its own, so the process-wide registry is
// freed after each to keep tests independent.
class Hyphenation : public ::testing::Test {
 protected:
  void TearDown() override { THtLanguage::FreeLanguages(); }

  static void LoadText(THtLanguage* L, const std::string& Bytes) {
    TMemoryStream s;
    s.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    s.SetPosition(0);
    L->LoadHyphenationfromStream(s);
  }
};

TEST_F(Hyphenation, BuiltInRussianRule) {
  struct {
    const char16_t* Word;
    Positions Expected;
  } cases[] = {
      {u"молоко", {3, 5}},  {u"чайник", {4}},   {u"программа", {4, 7}}, {u"обед", {}},
      {u"МОЛОКО", {3, 5}},  {u"Чайник", {4}},   {u"кот", {}},           {u"ёж", {}},
      {u"стол", {}},        {u"дорога", {3, 5}},
  };
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  for (auto& c : cases)
    EXPECT_EQ(ru->GetHyphenationPositions(c.Word), c.Expected) << StringToUTF8(c.Word);
  // The rule belongs to "ru" alone: a region code or another case of the
  // code is another language without it.
  EXPECT_TRUE(THtLanguage::GetLanguage(u"ru-RU")->GetHyphenationPositions(u"молоко").empty());
  EXPECT_TRUE(THtLanguage::GetLanguage(u"RU")->GetHyphenationPositions(u"молоко").empty());
}

TEST_F(Hyphenation, RegistryKeepsOneObjectPerExactCode) {
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  EXPECT_EQ(THtLanguage::GetLanguage(u"ru"), ru);
  EXPECT_NE(THtLanguage::GetLanguage(u"RU"), ru);
  EXPECT_EQ(ru->Name, u"ru");
  EXPECT_EQ(THtLanguage::GetLanguage(u"RU")->Name, u"RU");
}

TEST_F(Hyphenation, ExceptionListAnyLetterCase) {
  THtLanguage* en = THtLanguage::GetLanguage(u"en");
  en->AddHyphenation(u"hyphenation", {3, 7});
  for (const char16_t* w : {u"hyphenation", u"Hyphenation", u"HYPHENATION", u"hyPHENation"})
    EXPECT_EQ(en->GetHyphenationPositions(w), (Positions{3, 7})) << StringToUTF8(w);
  EXPECT_TRUE(en->GetHyphenationPositions(u"hyphenations").empty());
  // A later entry replaces the earlier one.
  en->AddHyphenation(u"HYPHENATION", {7});
  EXPECT_EQ(en->GetHyphenationPositions(u"hyphenation"), (Positions{7}));
}

TEST_F(Hyphenation, ExceptionListOverridesRuleAndShortWordsGetNothing) {
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  // Registered without positions: never broken, although the rule would.
  ru->AddHyphenation(u"молоко", {});
  EXPECT_TRUE(ru->GetHyphenationPositions(u"Молоко").empty());
  // Non-ASCII letters fold too.
  ru->AddHyphenation(u"ЧАЙНИК", {2});
  EXPECT_EQ(ru->GetHyphenationPositions(u"чайник"), (Positions{2}));
  // Three letters or fewer: nothing, even with an entry.
  ru->AddHyphenation(u"кот", {2});
  EXPECT_TRUE(ru->GetHyphenationPositions(u"кот").empty());
  EXPECT_TRUE(ru->GetHyphenationPositions(u"").empty());
}

TEST_F(Hyphenation, LoadExceptionListLines) {
  THtLanguage* de = THtLanguage::GetLanguage(u"de");
  // UTF-8 signature, mixed line ends, a line without hyphens, a line without
  // a space.
  LoadText(de,
           "\xEF\xBB\xBFhyphenation hy-phen-ation\r\n"
           "Straße Stra-ße\r"
           "keepwhole keepwhole\n"
           "ab-cd\n"
           "\xC3\xBC" "bermorgen \xC3\xBC" "ber-mor-gen");
  EXPECT_EQ(de->GetHyphenationPositions(u"hyphenation"), (Positions{3, 7}));
  EXPECT_EQ(de->GetHyphenationPositions(u"STRAßE"), (Positions{5}));
  EXPECT_TRUE(de->GetHyphenationPositions(u"keepwhole").empty());
  EXPECT_EQ(de->GetHyphenationPositions(u"ÜBERMORGEN"), (Positions{5, 8}));
  // The line without a space registered the empty word, which no real word
  // reaches.
  EXPECT_TRUE(de->GetHyphenationPositions(u"abcd").empty());
}

TEST_F(Hyphenation, LoadUtf16ExceptionLists) {
  auto utf16 = [](const std::u16string& S, bool Little) {
    std::string b = Little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : S) {
      char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      b += Little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return b;
  };
  for (bool little : {true, false}) {
    THtLanguage* uk = THtLanguage::GetLanguage(little ? u"uk-le" : u"uk-be");
    LoadText(uk, utf16(u"молоко мо-ло-ко\r\nпрограма прог-ра-ма\r\n", little));
    EXPECT_EQ(uk->GetHyphenationPositions(u"Молоко"), (Positions{3, 5}));
    EXPECT_EQ(uk->GetHyphenationPositions(u"ПРОГРАМА"), (Positions{5, 7}));
  }
}

TEST(HyphenUpperCase, FoldsScriptsTheListsUse) {
  EXPECT_EQ(HyphenUpperCase(u"abcxyz"), u"ABCXYZ");
  EXPECT_EQ(HyphenUpperCase(u"éàüÿ"), u"ÉÀÜŸ");
  EXPECT_EQ(HyphenUpperCase(u"ąčęłńšž"), u"ĄČĘŁŃŠŽ");
  EXPECT_EQ(HyphenUpperCase(u"ёжиқўґєї"), u"ЁЖИҚЎҐЄЇ");
  EXPECT_EQ(HyphenUpperCase(u"αβγςώ"), u"ΑΒΓΣΏ");
  EXPECT_EQ(HyphenUpperCase(u"ß÷1-"), u"ß÷1-");
}

}  // namespace
}  // namespace ht
