#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "htrtf/htrtf.h"
#include "htutils/codepages.h"

namespace ht {
namespace {

// Calls Read with a tokenizer over S and, when every character of S fits a
// byte (as a file's text does), with one over those bytes: both readers
// must agree on everything.
template <class F>
void BothWidths(const String& S, F Read) {
  {
    TRTFTokenizer t(S);
    SCOPED_TRACE("UTF-16");
    Read(t);
  }
  if (std::any_of(S.begin(), S.end(), [](Char C) { return C > 0xFF; })) return;
  const std::string bytes(S.begin(), S.end());
  TRTFTokenizer t(std::string_view(bytes), TRTFTokenizer::TBorrowed{});
  SCOPED_TRACE("bytes");
  Read(t);
}

// Tokens as "kind:name:param" ("G{", "G}", "T:" text, "U:" escaped text,
// "W:" word, "S:" symbol, ";"), so a table row reads like the input; the
// same from the text's bytes, positions included.
std::vector<std::string> Tokens(const String& S, TRTFFont* Font = nullptr) {
  std::vector<std::vector<std::string>> reads;
  BothWidths(S, [&](TRTFTokenizer& t) {
    t.Font = Font;
    std::vector<std::string>& r = reads.emplace_back();
    while (t.NextToken()) {
      const TRTFToken& k = t.Token;
      const std::string at = "@" + std::to_string(k.StartPos) + "-" + std::to_string(k.EndPos);
      switch (k.CType) {
        case rtGroupStart:
          r.push_back("G{");
          break;
        case rtGroupEnd:
          r.push_back("G}");
          break;
        case rtString:
          r.push_back("T:" + StringToUTF8(k.Name));
          break;
        case rtUString:
          r.push_back("U:" + StringToUTF8(k.Name));
          break;
        case rtControlword:
          r.push_back("W:" + StringToUTF8(k.Name) + ":" + std::to_string(k.Param));
          if (k.Name == u"bin") r.back() += ":" + StringToUTF8(k.Binary);
          break;
        case rtControlSymbol:
          r.push_back("S:" + StringToUTF8(k.Name));
          break;
        default:
          r.push_back(";");
          break;
      }
      r.back() += at;
    }
    EXPECT_TRUE(t.Empty);
  });
  // The positions are compared between the readers, not written in the
  // tables.
  for (size_t i = 1; i < reads.size(); ++i) EXPECT_EQ(reads[i], reads[0]) << StringToUTF8(S);
  for (std::string& t : reads[0]) t.erase(t.rfind('@'));
  return reads[0];
}

using V = std::vector<std::string>;

TEST(RTFTokenizer, TokenTable) {
  struct Case {
    String In;
    V Out;
  } cases[] = {
      {u"{\\b1 x}", {"G{", "W:b:1", "T:x", "G}"}},
      {u"\\b", {"W:b:-1"}},
      {u"\\b -1", {"W:b:-1", "T:-1"}},
      {u"\\li-360\\fs24x", {"W:li:-360", "W:fs:24", "T:x"}},
      {u"\\fs24  x", {"W:fs:24", "T: x"}},
      // Escapes continue text; only four of them may start it.
      {u"abc\\-def", {"T:abc", "S:-", "T:def"}},
      {u"\\-def", {"S:-", "T:def"}},
      {u"\\{a\\}\\\\b\\~c", {"T:{a}\\b\xC2\xA0" "c"}},
      {u"\\~x", {"S:~", "T:x"}},
      {u"a\\*b\\:c\\_d\\|e", {"T:a*b:c", "S:_", "T:d|e"}},
      {u"ab\r\ncd\r\n\\par", {"T:abcd", "W:par:-1"}},
      {u"a;b;", {"T:a;b;"}},
      {u"\\blue0;", {"W:blue:0", ";"}},
      {u"\\\r\nx", {"S:\r", "T:x"}},
      {u"x\\par y", {"T:x", "W:par:-1", "T:y"}},
      // The Unicode escape's parameter; its fallback is the converter's.
      {u"\\u8364?", {"W:u:8364", "T:?"}},
      // The htmlrtf switch hides everything up to its switching off.
      {u"a\\htmlrtf b{\\i c}\\htmlrtf0 d", {"T:a", "W:htmlrtf:0", "T:d"}},
      {u"a\\htmlrtf1 b\\htmlrtf0 d", {"T:a", "W:htmlrtf:0", "T:d"}},
      {u"a\\htmlrtf0 d", {"T:a", "W:htmlrtf:0", "T:d"}},
      {u"a\\htmlrtf b", {"T:a"}},
      // The end of the text inside a token ends the token.
      {u"{\\", {"G{", "S:"}},
      {u"ab\\", {"T:ab", "S:"}},
      {u"\\fs-", {"W:fs:0"}},
      // Parameters saturate; characters above ASCII are text (a file's
      // bytes read as they are).
      {u"\\fs99999999999 x\\li-99999999999", {"W:fs:2147483647", "T:x", "W:li:-2147483648"}},
      {u"caf\u00e9\u00ff\\par", {"T:caf\xC3\xA9\xC3\xBF", "W:par:-1"}},
      // Binary data is taken whole, braces and all; a count past the end
      // takes the rest.
      {u"\\bin3 {}\\x", {"W:bin:3:{}\\", "T:x"}},
      {u"\\bin9 ab", {"W:bin:9:ab"}},
      {String(u"a\0b", 3), {"T:a"}},
      {u"  \r\n {}", {"G{", "G}"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.In), c.Out) << StringToUTF8(c.In);
}

TEST(RTFTokenizer, PositionsAndDepth) {
  TRTFTokenizer t(u"{\\b1 xy}");
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.OpenCount, 1);
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.StartPos, 2);
  EXPECT_EQ(t.Token.EndPos, 5);  // the delimiting space belongs to the word
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.StartPos, 6);
  EXPECT_EQ(t.Token.EndPos, 7);
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.OpenCount, 0);
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.Empty);
  EXPECT_FALSE(t.NextToken());
}

TEST(RTFTokenizer, HexEscapesDecodeTogetherInTheFontCodePage) {
  TRTFFont latin(u"Arial", RTFCharsetCodePage(0));
  TRTFFont symbol(u"Symbol", RTFCharsetCodePage(2));
  TRTFFont japanese(u"MS Mincho", RTFCharsetCodePage(128));
  EXPECT_EQ(Tokens(u"\\'e9\\'e8", &latin), V{"U:\xC3\xA9\xC3\xA8"});
  EXPECT_EQ(Tokens(u"\\'e9\\'e8", &symbol), V{"U:\xE2\x8E\xA1\xE2\x8E\x9D"});  // U+23A1 U+239D
  // A double-byte character split over two escapes stays whole.
  EXPECT_EQ(Tokens(u"x\\'82\\'a0y", &japanese), V{"U:x\xE3\x81\x82y"});
  // Without a font the tokenizer's code page decides, 0 meaning 1252.
  EXPECT_EQ(Tokens(u"\\'80"), V{"U:\xE2\x82\xAC"});
  TRTFTokenizer t(u"\\'c0");
  t.CodePage = 1251;
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.Name, u"\u0410");
  // Bad digits count as 0; a cut escape reads nothing past the end.
  EXPECT_EQ(Tokens(u"\\'zz\\'4"), V{std::string("U:\0\x04", 4)});
  EXPECT_EQ(Tokens(u"a\\'"), V{"U:a"});
}

TEST(RTFTokenizer, DoubleByteCharactersWithAnUnescapedTrailByte) {
  TRTFFont big5(u"MingLiU", RTFCharsetCodePage(136));
  TRTFFont japanese(u"MS Mincho", RTFCharsetCodePage(128));
  TRTFFont latin(u"Arial", RTFCharsetCodePage(0));
  struct Case {
    String In;
    TRTFFont* Font;
    V Out;
  } cases[] = {
      {u"\\'c1c\\'c5\\'e9X", &big5, {"U:\xE7\xB9\x81\xE9\xAB\x94X"}},  // U+7E41 U+9AD4
      {u"\\'83n\\'83\\'8d\\'81[", &japanese, {"U:\xE3\x83\x8F\xE3\x83\xAD\xE3\x83\xBC"}},
      {u"\\'83n\\'83n", &japanese, {"U:\xE3\x83\x8F\xE3\x83\x8F"}},
      // A trail byte that is a backslash or a brace comes escaped.
      {u"\\'83\\\\\\'81\\{", &japanese, {"U:\xE3\x82\xBD\xEF\xBC\x8B"}},  // U+30BD U+FF0B
      // Single-byte code pages and trail bytes that are escaped keep their
      // following text; a control word after a lead byte stays one.
      {u"\\'e9t", &latin, {"U:\xC3\xA9t"}},
      {u"\\'82\\'a0a", &japanese, {"U:\xE3\x81\x82\x61"}},
      {u"a\\par", &japanese, {"T:a", "W:par:-1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.In, c.Font), c.Out) << StringToUTF8(c.In);
  V t = Tokens(u"\\'83\\par", &japanese);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1], "W:par:-1");
}

TEST(RTFTokenizer, UnknownFontCodePageRaises) {
  TRTFFont mac(u"Osaka", RTFCharsetCodePage(78));  // 10001: no converter
  TRTFTokenizer t(u"\\'82\\'a0");
  t.Font = &mac;
  try {
    t.NextToken();
    FAIL() << "no error";
  } catch (const EEncodingError& e) {
    EXPECT_EQ(e.Message(), u"Invalid code page");
  }
}

TEST(RTFTokenizer, UnicodeFallbackSkip) {
  struct Case {
    String In;
    int Tail;
    std::string Rest;
  } cases[] = {
      {u"?abc", 1, "T:abc"},
      {u"\\'80abc", 1, "T:abc"},
      {u"??abc", 2, "T:abc"},
      {u"\\'80?abc", 2, "T:abc"},
      {u"?abc", 0, "T:?abc"},
      {u"?", 5, ""},
      {u"\\'8", 1, ""},
  };
  for (const Case& c : cases)
    BothWidths(u"\\u8364 " + c.In, [&](TRTFTokenizer& t) {
      t.UnicodeSymbolTail = c.Tail;
      ASSERT_TRUE(t.NextToken());
      t.SkipUnicodeFallback();
      std::string rest;
      if (t.NextToken()) rest = "T:" + StringToUTF8(t.Token.Name);
      EXPECT_EQ(rest, c.Rest) << StringToUTF8(c.In) << " " << c.Tail;
    });
}

TEST(RTFTokenizer, TwipsToPixels) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},    {7, 1},     {15, 1},   {16, 1},    {22, 1},          {23, 2},          {-7, 0},
      {-8, -1},  {1440, 96}, {1800, 120}, {-15, -1}, {INT32_MAX, 143165576}, {INT32_MIN, -143165577},
  };
  for (const auto& c : cases) EXPECT_EQ(TwipsToPixels(c.first), c.second) << c.first;
}

TEST(RTFTokenizer, CodePageTables) {
  ASSERT_EQ(RTFCharsetCodePages().size(), 31u);
  ASSERT_EQ(RTFLanguageCodePages().size(), 159u);
  std::set<int32_t> keys;
  for (const TRTFCodePagePair& p : RTFLanguageCodePages()) keys.insert(p.Key);
  EXPECT_EQ(keys.size(), 159u);
  const std::pair<int32_t, int32_t> charsets[] = {{0, 1252}, {1, 0},    {2, 2},     {77, 10000}, {128, 932},
                                                  {130, 1361}, {204, 1251}, {222, 874}, {255, 850}, {3, 0}};
  for (const auto& c : charsets) EXPECT_EQ(RTFCharsetCodePage(c.first), c.second) << c.first;
  const std::pair<int32_t, int32_t> languages[] = {{1049, 1251}, {1033, 1252}, {1041, 932}, {2052, 20936},
                                                   {1025, 1256}, {1081, 439},  {2128, 850}, {1066, 1258}};
  for (const auto& c : languages) {
    int32_t cp = -1;
    EXPECT_TRUE(RTFLanguageCodePage(c.first, cp)) << c.first;
    EXPECT_EQ(cp, c.second) << c.first;
  }
  int32_t cp = 7;
  EXPECT_FALSE(RTFLanguageCodePage(9999, cp));
  EXPECT_EQ(cp, 7);
}

TEST(RTFCodePages, DecodesTheImportersCodePages) {
  struct Case {
    int32_t CodePage;
    std::string Bytes;
    String Text;
  } cases[] = {
      {437, "\x82", u"\u00E9"},           {850, "\x9B", u"\u00F8"},
      {874, "\xA1", u"\u0E01"},           {10000, "\x8E", u"\u00E9"},
      {10007, "\x80", u"\u0410"},         {10029, "\x81", u"\u0100"},
      {932, "\x82\xA0", u"\u3042"},       {949, "\xB0\xA1", u"\uAC00"},
      {1361, "\x88\x61", u"\uAC00"},      {20936, "\xD6\xD0", u"\u4E2D"},
      {1251, "\xC0\x80", u"\u0410\u0402"}, {0, "\x80", u"\u20AC"},
      {1361, "\\", u"\u20A9"},            {2, "a\xD8", u"\u03B1\u27A2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RTFDecodeBytes(Latin1ToString(c.Bytes), c.CodePage), c.Text) << c.CodePage;
    if (c.CodePage > 2) {
      EXPECT_TRUE(IsCodePageSupported(c.CodePage)) << c.CodePage;
      EXPECT_EQ(StringToCodePage(c.Text, c.CodePage), c.Bytes) << c.CodePage;
    }
  }
  // Characters already decoded pass through between the bytes.
  EXPECT_EQ(RTFDecodeBytes(u"\xC0\u4E2D\xC1", 1251), u"\u0410\u4E2D\u0411");
  for (int32_t cp : {10001, 10002, 10008, 10081, 439, 99999})
    EXPECT_THROW(RTFDecodeBytes(u"a", cp), EEncodingError) << cp;
}

TEST(RTFSymbolFont, SpotChecks) {
  const std::pair<Char, Char> cases[] = {
      {0x61, 0x03B1}, {0x66, 0x03C6}, {0x6A, 0x03D5}, {0x57, 0x03A9}, {0x41, 0x0391}, {0xB7, 0x2022},
      {0xD8, 0x27A2}, {0xA0, 0x20AC}, {0x27, 0x220D}, {0xE2, 0x00AE}, {0xF4, 0x23AE}, {0x31, 0x31},
      {0x28, 0x28},   {0xF0, 0xF0},   {0xFF, 0xFF},   {0x90, 0x90},   {0xB0, 0xB0},   {0x4E2D, 0x4E2D},
  };
  for (const auto& c : cases) EXPECT_EQ(SymbolCharToUnicode(c.first), c.second) << int(c.first);
}

}  // namespace
}  // namespace ht
