#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base.h"
#include "base/utf8writer.h"

namespace ht {
namespace {

TEST(UString, OneBasedHelpersClipInsteadOfReadingOutside) {
  EXPECT_EQ(Pos(u"lo", u"hello"), 4);
  EXPECT_EQ(Pos(u"l", u"hello", 4), 4);
  EXPECT_EQ(Pos(u"", u"hello"), 0);
  EXPECT_EQ(Pos(u"x", u"hello", 9), 0);
  EXPECT_EQ(Copy(u"hello", 2, 3), u"ell");
  EXPECT_EQ(Copy(u"hello", 4, 100), u"lo");
  EXPECT_EQ(Copy(u"hello", 0, 2), u"he");
  EXPECT_EQ(Copy(u"hello", 6, 1), u"");
  String s = u"hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, u"hlo");
  Delete(s, 3, 99);
  EXPECT_EQ(s, u"hl");
  Insert(u"XY", s, 2);
  EXPECT_EQ(s, u"hXYl");
  Insert(u"!", s, 99);
  EXPECT_EQ(s, u"hXYl!");
}

TEST(UString, AsciiCaseFoldingOnly) {
  EXPECT_TRUE(SameText(u"DIV", u"div"));
  EXPECT_FALSE(SameText(u"\u00C9", u"\u00E9"));  // no folding beyond ASCII
  EXPECT_EQ(LowerCase(u"A\u00C9Z"), u"a\u00C9z");
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
  EXPECT_EQ(Trim(u" \t x y \r\n"), u"x y");
}

TEST(UString, Utf8RoundTripAndRepair) {
  String s = u"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(StringToUTF8(s), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(UTF8ToString(StringToUTF8(s)), s);
  EXPECT_EQ(StringToUTF8(String(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
  EXPECT_EQ(UTF8ToString("\xC3"), u"\uFFFD");                            // truncated
  EXPECT_EQ(UTF8ToString("\xC0\xAF"), u"\uFFFD\uFFFD");                  // overlong
  EXPECT_EQ(UTF8ToString("\xED\xA0\x80x"), u"\uFFFD\uFFFD\uFFFDx");      // encoded surrogate
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(IntToHex(0xBEEF, 6), u"00BEEF");
}

TEST(UString, Utf8DecodingDoesNotDependOnWhereASequenceFalls) {
  // ASCII runs are decoded in blocks: every sequence, good or bad, must read
  // the same at any distance from the start and from the end of the text.
  struct Case {
    const char* Bytes;
    StringView Text;
  };
  const Case cases[] = {
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC3", u"\uFFFD"},
      {"\x80", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD\uFFFD"},
      {"\xFF", u"\uFFFD"},
      // the edges of the two- and three-byte forms, overlong and encoded
      // surrogate forms
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
  };
  // The decoder also writes its result in blocks of 1024 units: sequences
  // near a block's end are read the same too.
  std::vector<size_t> befores;
  for (size_t before = 0; before <= 17; ++before) befores.push_back(before);
  for (size_t before = 1000; before <= 1030; ++before) befores.push_back(before);
  for (size_t before = 2040; before <= 2050; ++before) befores.push_back(before);
  for (const Case& c : cases)
    for (size_t before : befores)
      for (size_t after : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9)}) {
        std::string bytes = std::string(before, 'a') + c.Bytes + std::string(after, 'z');
        String expected = String(before, u'a') + String(c.Text) + String(after, u'z');
        ASSERT_EQ(UTF8ToString(bytes), expected) << before << " " << after << " " << c.Bytes;
      }
  EXPECT_EQ(UTF8ToString(""), u"");
  EXPECT_EQ(UTF8ToString(std::string(40, 'x')), String(40, u'x'));
  // Runs of every length between multi-byte sequences, over many blocks.
  String mixed;
  for (int i = 0; i < 600; ++i) mixed += String(static_cast<size_t>(i % 19), u'a') + u"\u00E9\U0001F600";
  EXPECT_EQ(UTF8ToString(StringToUTF8(mixed)), mixed);
}

TEST(UString, Utf8EncodingDoesNotDependOnWhereACharacterFalls) {
  // The encoder writes its result in blocks of 2048 bytes: a character of
  // any length, a pair and a lone surrogate read the same next to a
  // block's end as anywhere else.
  struct Case {
    StringView Text;
    const char* Bytes;
  };
  const Case cases[] = {
      {u"\u00E9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {StringView(u"\xD83D", 1), "\xEF\xBF\xBD"},
      {StringView(u"\xDE00", 1), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases)
    for (size_t before = 2040; before <= 2050; ++before)
      for (size_t after : {size_t(0), size_t(1), size_t(3000)}) {
        String text = String(before, u'a') + String(c.Text) + String(after, u'z');
        std::string expected = std::string(before, 'a') + c.Bytes + std::string(after, 'z');
        ASSERT_EQ(StringToUTF8(text), expected) << before << " " << after << " " << c.Bytes;
      }
}


// The bytes a writer hands over for Text cut into Pieces (cut positions in
// units; an empty piece where two cuts coincide).
std::string WrittenInPieces(StringView Text, const std::vector<size_t>& Cuts) {
  std::string out;
  int handovers = 0;
  struct TOut {
    std::string* S;
    int* N;
  } sink{&out, &handovers};
  TUtf8Writer w(
      [](void* C, const char* Data, size_t Size) {
        auto* o = static_cast<TOut*>(C);
        o->S->append(Data, Size);
        ++*o->N;
      },
      &sink);
  size_t from = 0;
  for (size_t cut : Cuts) {
    w.Add(Text.substr(from, cut - from));
    from = cut;
  }
  w.Add(Text.substr(from));
  w.Finish();
  EXPECT_LE(handovers, static_cast<int>(out.size() / 2048 + 1));
  return out;
}

TEST(UString, Utf8WriterGivesTheJoinedTextsBytesWhereverItIsCut) {
  // Pairs, lone and reversed surrogates, a high one before another high
  // one and at the very end, between two- and three-byte characters.
  const String tricky = String(u"a\u00E9\u20AC\U0001F600b") + Char(0xD83D) + u"c" + Char(0xDE00) + Char(0xDE00) +
                        Char(0xD83D) + u"\u00E9" + Char(0xD83D) + Char(0xD83D) + Char(0xDE00) + u"\U0001F600" +
                        Char(0xD83D);
  const std::string whole = StringToUTF8(tricky);
  ASSERT_EQ(whole.substr(0, 14), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b\xEF\xBF\xBD");
  ASSERT_TRUE(whole.ends_with("\xF0\x9F\x98\x80\xEF\xBF\xBD"));
  for (size_t a = 0; a <= tricky.size(); ++a) {
    ASSERT_EQ(WrittenInPieces(tricky, {a}), whole) << a;
    // An empty piece between the halves of a pair.
    ASSERT_EQ(WrittenInPieces(tricky, {a, a}), whole) << a;
    for (size_t b = a; b <= tricky.size(); ++b) ASSERT_EQ(WrittenInPieces(tricky, {a, b}), whole) << a << " " << b;
  }
  std::vector<size_t> units;
  for (size_t i = 1; i < tricky.size(); ++i) units.push_back(i);
  EXPECT_EQ(WrittenInPieces(tricky, units), whole);

  // Around the end of a 2048-byte block, a pair cut in two and a lone
  // surrogate take the same bytes as in one piece.
  for (size_t before = 2040; before <= 2050; ++before) {
    const String text = String(before, u'a') + tricky + String(3000, u'z');
    const std::string joined = StringToUTF8(text);
    for (size_t cut = before; cut <= before + tricky.size(); ++cut)
      ASSERT_EQ(WrittenInPieces(text, {cut}), joined) << before << " " << cut;
  }
}

}  // namespace
}  // namespace ht
