/*
 * Compares library results with exact bytes and values for four groups of functions: reading and
 * writing files, Base64, parsing dates by a mask, and converting between code pages and UTF-16.
 * The file tests share a fixture that gives each test a directory of its own; raw bytes are
 * written there, loaded through the library and compared. The other tests touch no files. The
 * characters expected from files without a mark rest on an ANSI code page of 1252, which a code
 * page test asserts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/exceptions.h"
#include "htutils/codepages.h"
#include "htutils/textfile.h"

using namespace ht;

namespace {

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep apart tests that several processes run at the same
    // time. TearDown removes the directory with all it holds.
    FDir = std::filesystem::temp_directory_path() /
           ("ht_textfile_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  String Path(const char* Name) const { return UTF8ToString((FDir / Name).string()); }
  // Binary mode keeps line ends as they are, and the explicit size lets zero bytes through, which
  // the UTF-16 samples contain.
  void Put(const char* Name, std::string_view Bytes) const {
    std::ofstream(FDir / Name, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }

  std::filesystem::path FDir;
};

// Date of a calendar day, for readable expectations.
double Day(int Y, int M, int D) { return EncodeDate(Y, M, D); }
// Fraction of a day, to be added to Day: 17:08:00 is 61680 / 86400, about 0.7139. The 3600.0 makes
// the sum floating point; with integers the division would give 0.
double Time(int H, int N, int S) { return (H * 3600.0 + N * 60 + S) / 86400; }

}  // namespace

TEST_F(TextFiles, ByteOrderMarks) {
  const String text = u"Gr\u00FC\u00DFe \u20AC \U0001F600\nline 2";
  std::string le = "\xFF\xFE", be = "\xFE\xFF", bare;
  // Splits each UTF-16 unit into two bytes: U+20AC becomes AC 20 in le and 20 AC in be. U+1F600 is
  // a surrogate pair and takes two rounds.
  for (Char c : text) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  Put("le.txt", le);
  Put("be.txt", be);
  Put("utf8.txt", "\xEF\xBB\xBF" + StringToUTF8(text));
  Put("odd.txt", le + "X");
  EXPECT_EQ(LoadTextFile(Path("le.txt")), text);
  EXPECT_EQ(LoadTextFile(Path("be.txt")), text);
  EXPECT_EQ(LoadTextFile(Path("utf8.txt")), text);
  EXPECT_EQ(LoadTextFile(Path("odd.txt")), text);  // odd last byte dropped

  // No mark: a zero second byte means UTF-16LE, otherwise the ANSI code page.
  Put("bare16.txt", std::string("A\0B\0", 4));
  EXPECT_EQ(LoadTextFile(Path("bare16.txt")), u"AB");
  Put("ansi.txt", "caf\xE9 \x80 \x81");
  EXPECT_EQ(LoadTextFile(Path("ansi.txt")), u"caf\u00E9 \u20AC \u0081");
  Put("empty.txt", "");
  EXPECT_EQ(LoadTextFile(Path("empty.txt")), u"");
  Put("one.txt", "\xE9");
  EXPECT_EQ(LoadTextFile(Path("one.txt")), u"\u00E9");
  // Two of the three bytes of the UTF-8 mark load as empty text, not as two ANSI characters.
  Put("bom-only.txt", "\xEF\xBB");
  EXPECT_EQ(LoadTextFile(Path("bom-only.txt")), u"");
}

TEST_F(TextFiles, SaveAndLoad) {
  const String text = u"a\u00E9\u4E2D\r\n";
  SaveTextFile(text, Path("u16.txt"));
  // Twelve bytes: the mark and five units, low byte first, so U+4E2D is 2D 4E. The length is given
  // because the literal holds zeros, and the literal is split so that the letter a is not read as
  // another hex digit.
  EXPECT_EQ(LoadFileBytes(Path("u16.txt")), std::string("\xFF\xFE" "a\0\xE9\0\x2D\x4E\r\0\n\0", 12));
  EXPECT_EQ(LoadTextFile(Path("u16.txt")), text);

  SaveUTF8File(StringToUTF8(text), Path("u8.txt"));
  EXPECT_EQ(LoadFileBytes(Path("u8.txt")), StringToUTF8(text));
  SaveRawFile(std::string("\x00\xFF\x80", 3), Path("raw.bin"));
  EXPECT_EQ(LoadFileBytes(Path("raw.bin")), std::string("\x00\xFF\x80", 3));
  // Saving truncates an existing file.
  SaveRawFile("x", Path("raw.bin"));
  EXPECT_EQ(LoadFileBytes(Path("raw.bin")), "x");

  EXPECT_THROW(LoadTextFile(Path("missing.txt")), EFOpenError);
  EXPECT_THROW(LoadFileBytes(Path("missing.txt")), EFOpenError);
  // Saving does not create missing parent directories; it fails with the create error, not the
  // open error of a load.
  EXPECT_THROW(SaveRawFile("x", Path("no/such/dir.txt")), EFCreateError);
}

TEST(Base64, Encoding) {
  EXPECT_EQ(FastBase64Encode(std::string_view("ab")), u"YWI=");
  EXPECT_EQ(FastBase64Encode(std::string_view("a")), u"YQ==");
  EXPECT_EQ(FastBase64Encode(std::string_view("abc")), u"YWJj");
  EXPECT_EQ(FastBase64Encode(std::string_view("")), u"");
  // The bits 11111011 11111111 split into 62, 63 and 60, so both symbols of the alphabet that are
  // neither letter nor digit appear.
  EXPECT_EQ(FastBase64Encode(TBytes{0xFB, 0xFF}), u"+/8=");

  // 57 bytes fill one line exactly, since 57 / 3 * 4 is 76. 60 bytes give 80 characters:
  // FastBase64Encode leaves them in one piece, while BytesToBase64 puts CR LF after the 76th,
  // which makes 82.
  std::string b57(57, '\x5A'), b60(60, '\x5A');
  String e57 = BytesToBase64(b57), e60 = BytesToBase64(b60);
  EXPECT_EQ(e57.size(), 76u);
  EXPECT_EQ(e57.find(u'\r'), String::npos);
  ASSERT_EQ(e60.size(), 76u + 2 + 4);
  EXPECT_EQ(e60.substr(0, 76), e57);
  EXPECT_EQ(e60.substr(76, 2), u"\r\n");
  EXPECT_EQ(e60.substr(78), u"Wlpa");
  EXPECT_EQ(FastBase64Encode(b60).size(), 80u);
  // The text is turned into UTF-8 first: U+00E9 is C3 A9, which encodes to w6k=.
  EXPECT_EQ(StrToBase64(u"\u00E9"), u"w6k=");
  // Exactly two lines: no break after the last one.
  String e114 = BytesToBase64(std::string(114, 'x'));
  EXPECT_EQ(e114.size(), 76u + 2 + 76);
}

TEST(Base64, Decoding) {
  EXPECT_EQ(Base64ToBytes(u"YWI="), (TBytes{'a', 'b'}));
  EXPECT_EQ(Base64ToBytes(u"YQ=="), (TBytes{'a'}));
  EXPECT_EQ(Base64ToBytes(u""), TBytes{});
  EXPECT_EQ(Base64ToBytes(u"YW\r\nJj"), (TBytes{'a', 'b', 'c'}));
  EXPECT_EQ(Base64ToBytes(u"YWJj=ignored"), (TBytes{'a', 'b', 'c'}));
  // Round trip over every byte value, through the line-broken form.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  TBytes back = Base64ToBytes(BytesToBase64(all));
  EXPECT_EQ(std::string(back.begin(), back.end()), all);
}

TEST(DateMask, Examples) {
  struct Case {
    StringView text, mask;
    double value;
  };
  // An empty mask leaves the choice to the parser, which goes by the shape of the text. Two-digit
  // years pass even under yyyy, with 21 read as 2021 and 99 under yy as 1999. The cisco mask drops
  // fractions of a second, and empty text gives 0 instead of an error.
  const Case cases[] = {
      {u"2024-02-29", u"yyyy-mm-dd", Day(2024, 2, 29)},
      {u"05.03.2021", u"", Day(2021, 3, 5)},
      {u"2021-03-05", u"", Day(2021, 3, 5)},
      {u"05-Mar-2021", u"", Day(2021, 3, 5)},
      {u"05.03.2021 7:08:09", u"", Day(2021, 3, 5) + Time(7, 8, 9)},
      {u"05.03.2021 17:08", u"", Day(2021, 3, 5) + Time(17, 8, 0)},
      {u"2021-03-05 10:20:30", u"", Day(2021, 3, 5) + Time(10, 20, 30)},
      {u"05-Mar-21", u"", Day(2021, 3, 5)},
      {u"5.3.2021", u"d.m.yyyy", Day(2021, 3, 5)},
      {u"05.03.21", u"dd.mm.yyyy", Day(2021, 3, 5)},
      {u"05.03.21 ", u"dd.mm.yyyy", Day(2021, 3, 5)},
      {u"05-Mar-99", u"dd-mmm-yy", Day(1999, 3, 5)},
      {u"05-Mar-21", u"dd-mmm-yy", Day(2021, 3, 5)},
      {u"September 5 2021", u"MMM d yyyy", Day(2021, 9, 5)},
      {u"May 17 2020", u"MMM dd yyyy", Day(2020, 5, 17)},
      {u"03:15 pm", u"hh:nn pp", Time(15, 15, 0)},
      {u"03:15 am", u"hh:nn pp", Time(3, 15, 0)},
      {u"12:00 pm", u"hh:nn pp", Time(12, 0, 0)},
      {u"5 \u043C\u0430\u044F 2021", u"d mmmm yyyy", Day(2021, 5, 5)},
      {u"12 December 2020", u"dd mmmm yyyy", Day(2020, 12, 12)},
      {u"17 jul 2020", u"dd mmm yyyy", Day(2020, 7, 17)},
      {u"clock=*10:20:30.123 UTC Mon Jan 5 2015", u"cisco", Day(2015, 1, 5) + Time(10, 20, 30)},
      {u"clock=23:01:02.5 UTC Fri Dec 15 2017", u"cisco", Day(2017, 12, 15) + Time(23, 1, 2)},
      {u"", u"dd.mm.yyyy", 0},
      {u"05.03.2021 1", u"", 0},  // no mask for this shape
  };
  // The tolerance of 1e-9 day is under a tenth of a millisecond: it absorbs rounding, but would
  // reveal the .123 seconds, about 1.4e-6 day, if they were kept.
  for (const Case& c : cases)
    EXPECT_NEAR(ParseDateTimeMask(c.text, c.mask), c.value, 1e-9)
        << StringToUTF8(c.text) << " / " << StringToUTF8(c.mask);
  EXPECT_DOUBLE_EQ(Day(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(Day(2000, 1, 1), 36526);
  EXPECT_DOUBLE_EQ(Day(1, 1, 1), -693593);
}

TEST(DateMask, Errors) {
  try {
    ParseDateTimeMask(u"32.01.2021", u"dd.mm.yyyy");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Date/time string '32.01.2021' does not match mask 'dd.mm.yyyy'");
  }
  try {
    // Every part fits the mask, but 2023 has no 29 February, so the error comes from encoding the
    // date and its text differs from that of a mismatch.
    ParseDateTimeMask(u"2023-02-29", u"yyyy-mm-dd");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
  }
  struct Case {
    StringView text, mask;
  };
  // A month, hour or minute out of range, a sign, a blank inside a number, a three-digit year and
  // an unknown month name count as mismatches, not as invalid dates.
  const Case masks[] = {
      {u"xx.01.2021", u"dd.mm.yyyy"}, {u"01.13.2021", u"dd.mm.yyyy"}, {u"01.-1.2021", u"dd.mm.yyyy"},
      {u"01.01.202", u"dd.mm.yyyy"},  {u"24:00", u"hh:nn"},           {u"10:60", u"hh:nn"},
      {u"10:10: 5", u"hh:nn:ss"},     {u"Foo 5 2021", u"MMM d yyyy"},  {u"-1.01.2021", u"dd.mm.yyyy"},
  };
  for (const Case& c : masks) {
    try {
      ParseDateTimeMask(c.text, c.mask);
      ADD_FAILURE() << "no error for " << StringToUTF8(c.text);
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find(u"does not match mask"), String::npos) << StringToUTF8(c.text);
    }
  }
  EXPECT_THROW(ParseDateTimeMask(u"0000-01-01", u"yyyy-mm-dd"), EConvertError);
  EXPECT_THROW(EncodeDate(2021, 4, 31), EConvertError);
}

TEST(CodePages, SystemAnsiRoundTrip) {
  EXPECT_EQ(SystemAnsiCodePage(), 1252);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  String text = AnsiToString(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text[0x80], u'\u20AC');
  EXPECT_EQ(text[0x81], u'\u0081');  // undefined bytes pass through
  EXPECT_EQ(text[0x9F], u'\u0178');
  EXPECT_EQ(text[0xE9], u'\u00E9');
  EXPECT_EQ(StringToAnsi(text), all);
  // Each character the page lacks becomes one question mark, and a surrogate pair counts as one
  // character, hence two marks and not three.
  EXPECT_EQ(StringToAnsi(u"\u4E2D\U0001F600x"), "??x");
}

TEST(CodePages, NamedCodePages) {
  struct Case {
    int cp;
    std::string bytes;
    String text;
  };
  // Each row is checked in both directions, so its bytes and text must map to each other without
  // loss. In 1258 the grave accent stays a separate combining character after A, and in 1252 the
  // unassigned 9D passes through as U+009D.
  const Case cases[] = {
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {20866, "\xF0\xD2\xC9\xD7\xC5\xD4", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {28595, "\xBF\xE0\xD8\xD2\xD5\xE2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {1250, "\x8A\xE8", u"\u0160\u010D"},
      {28592, "\xA9\xE8", u"\u0160\u010D"},
      {28605, "\xA4\xBD", u"\u20AC\u0153"},
      {28603, "\xD0", u"\u0160"},
      {1253, "\xE1\xE2", u"\u03B1\u03B2"},
      {1255, "\xF9", u"\u05E9"},
      {1256, "\xC7", u"\u0627"},
      {1258, "A\xCC\xD5", u"A\u0300\u01A0"},
      {1254, "\xD0\xFD", u"\u011E\u0131"},
      {1257, "\xC0", u"\u0104"},
      {1252, "\x80\x9D", u"\u20AC\u009D"},
      {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
      {950, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
      {65001, "\xE4\xB8\xAD", u"\u4E2D"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(IsCodePageSupported(c.cp));
    EXPECT_EQ(CodePageToString(c.bytes, c.cp), c.text) << c.cp;
    EXPECT_EQ(StringToCodePage(c.text, c.cp), c.bytes) << c.cp;
  }
  EXPECT_FALSE(IsCodePageSupported(10001));
  // Page 1251 has the euro sign at 88. The expected literal is split because b would otherwise
  // extend the hex escape.
  EXPECT_EQ(StringToCodePage(u"a\u20ACb", 1251), "a\x88" "b");
  EXPECT_EQ(StringToCodePage(u"a\u0E01b", 936), "a?b");
  // Unreadable multi-byte input becomes U+FFFD and reading goes on.
  EXPECT_EQ(CodePageToString("a\xFF" "b\xD6", 936), u"a\uFFFDb\uFFFD");
}
