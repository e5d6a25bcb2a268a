/*
 * Checks how bytes become characters: telling UTF-8 from other text, mapping charset names to code
 * pages, switching the encoding at a meta tag or byte order mark, and guessing the encoding of a
 * file. Most parser tests pass bytes through AnsiText first, so the parser has to turn that text
 * back into bytes before decoding it as declared. A meta tag takes effect only when it is read, so
 * the items are drained before Encoding, Codepage or the nodes under Root are checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "helpers.h"

using namespace ht;

namespace {

// One word in three forms: twelve bytes of UTF-8, six of Windows-1251, and the six characters both
// must decode to.
const std::string kPrivetUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const String kPrivet = u"\u041F\u0440\u0438\u0432\u0435\u0442";

// The text items of a parse, joined.
String TextItems(THtmlParser& P) {
  // Reads the parser to its end, so it works once per parser. Some tests drop the result and call
  // it just to make the meta tag take effect.
  String r;
  while (P.NextItem())
    if (P.TagType == htString) r += P.Value;
  return r;
}

class FileEncoding : public ::testing::Test {
 protected:
  String Write(const std::string& Bytes) {
    // The process id and the fixture's address keep test processes running side by side out of
    // each other's directories.
    auto dir = std::filesystem::temp_directory_path() /
               ("htmlpars-enc-" + std::to_string(::getpid()) +
                "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir);
    auto path = dir / ("f" + std::to_string(FCount++) + ".html");
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the path is returned.
    std::ofstream(path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    FDirs.push_back(dir);
    return UTF8ToString(path.string());
  }
  void TearDown() override {
    // The same directory is listed once per file written; remove_all on one already gone does
    // nothing.
    for (auto& d : FDirs) std::filesystem::remove_all(d);
  }
  int FCount = 0;
  std::vector<std::filesystem::path> FDirs;
};

}  // namespace

TEST(Encoding, Utf8Test) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  // A true answer needs at least one complete multibyte sequence, so plain ASCII gives false. A
  // cut-off end is accepted only after such a sequence: C3 A9 20 C3 passes, "abc " and C3 does
  // not.
  const Case cases[] = {
      {"plain ascii", false},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC 5", true},
      {"\xF0\x9F\x98\x80 smile", true},       // a four-byte sequence first
      {"caf\xE9", false},                      // Windows-1252 text
      {"\xC0\x80", false},                     // overlong lead
      {"\xC3\x41", false},                     // broken two-byte sequence
      {"\xC3\xA9\xFF\xC3\x41", true},          // the scan ended before the fault
      {"\xED\xA0\x80", false},                 // a surrogate is no character
      {"\xC3\xA9 \xC3", true},                 // cut off by the end of a sample
      {"abc \xC3", false},
      {"\xF4\x90\x80\x80", false},             // beyond U+10FFFF
      {kPrivetUtf8, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsUTF8Text(c.bytes.data(), static_cast<int>(c.bytes.size())), c.utf8) << c.bytes;
}

TEST(Encoding, CharsetNames) {
  struct Case {
    StringView name;
    int cp;
  };
  // Zero means no known code page, also when the number is malformed as in "windows-12x". A whole
  // content value is accepted as well as a bare name.
  const Case cases[] = {
      {u"iso-8859-1", 1252},     {u"ISO-8859-2", 28592},  {u"iso-8859-5", 28595},
      {u"iso-8859-9", 1254},     {u"iso-8859-8-i", 1255}, {u"koi8-r", 20866},
      {u"windows-1251", 1251},   {u"text/html; charset=Windows-1250", 1250},
      {u"windows-12x", 0},       {u"windows-", 0},        {u"gb2312", 936},
      {u"utf-8", 65001},         {u"big5", 950},          {u"iso-8859-15", 28605},
      {u"iso-8859-13", 28603},   {u"iso-8859-10", 0},     {u"latin", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(THtmlParser::CharsettoCodepage(String(c.name)), c.cp) << StringToUTF8(c.name);
}

TEST(Encoding, MetaCharsetRedecodesTheRest) {
  // Both runs hold the same six bytes; under koi8-r the second would give other letters.
  THtmlParser p(u"<meta charset=windows-1251>" + AnsiText(kPrivet1251) +
                    u"<meta charset=koi8-r>" + AnsiText(kPrivet1251),
                false);
  EXPECT_EQ(TextItems(p), kPrivet + kPrivet);  // the second meta is ignored
  EXPECT_EQ(p.Encoding, heANSI);
  EXPECT_EQ(p.Codepage, 1251u);

  THtmlParser q(u"<meta http-equiv=Content-Type content='text/html; charset=utf-8'><p>" +
                    AnsiText(kPrivetUtf8),
                false);
  EXPECT_EQ(TextItems(q), kPrivet);
  EXPECT_EQ(q.Encoding, heUTF8);

  THtmlParser r(u"<meta charset=windows-1251>" + AnsiText(kPrivet1251), false);
  // Has to be set before the first item is read, as the meta tag comes first.
  r.IgnoreMetaEncoding = true;
  EXPECT_EQ(TextItems(r), AnsiText(kPrivet1251));
  EXPECT_EQ(r.Encoding, heDefault);
}

TEST(Encoding, TextThatWasNotReadFromBytesIsLeftAlone) {
  // The rest already holds real characters (not ANSI-decoded bytes):
  // re-decoding would destroy them.
  THtmlParser p(u"<meta charset=windows-1251>" + kPrivet, false);
  EXPECT_EQ(TextItems(p), kPrivet);
  THtmlParser q(u"<meta charset=utf-8>" + kPrivet, false);
  EXPECT_EQ(TextItems(q), kPrivet);
  // The first character above U+007F decides: one with an ANSI byte that
  // starts no UTF-8 sequence leaves the whole rest as it is, however it
  // goes on.
  String latin = u"caf\u00E9 " + AnsiText(kPrivetUtf8);
  THtmlParser r(u"<meta charset=utf-8>" + latin, false);
  EXPECT_EQ(TextItems(r), latin);
  // The declared encoding is recorded even though the text was left as it was.
  EXPECT_EQ(r.Encoding, heUTF8);
  // Declared as the code page it was read in: the text stays.
  THtmlParser s(u"<meta charset=windows-1252>" + latin, false);
  EXPECT_EQ(TextItems(s), latin);
  EXPECT_EQ(s.Encoding, heANSI);
  EXPECT_EQ(s.Codepage, 1252u);
}

TEST(Encoding, ParsedTextIsRedecodedThroughRoot) {
  // With only "x" after the meta tag the rest has nothing to convert, yet the nodes already under
  // Root must still be re-decoded, content and attributes alike. Each text is judged by itself:
  // title changes while latin stays.
  for (bool asciiRest : {true, false}) {
    THtmlNode root(u"head");
    THtNode* title = root.AddChild(THtmlNode::StaticClass());
    title->SetContent(AnsiText(kPrivetUtf8));
    title->SetAttr(u"alt", AnsiText(kPrivetUtf8));
    THtNode* latin = root.AddChild(THtmlNode::StaticClass());
    latin->SetContent(u"caf\u00E9");  // not UTF-8 when turned back into bytes
    THtmlParser p(u"<meta charset=\"utf-8\">" + (asciiRest ? String(u"x") : AnsiText(kPrivetUtf8)), false);
    p.Root = &root;
    TextItems(p);
    EXPECT_EQ(title->Content(), kPrivet);
    EXPECT_EQ(title->GetAttribute(u"alt"), kPrivet);
    EXPECT_EQ(latin->Content(), u"caf\u00E9");
  }
  THtmlNode root;
  THtNode* t = root.AddChild(THtmlNode::StaticClass());
  t->SetContent(AnsiText(kPrivet1251));
  // Nothing follows the meta tag here, and the node is converted all the same.
  THtmlParser p(u"<meta charset=windows-1251>", false);
  p.Root = &root;
  TextItems(p);
  EXPECT_EQ(t->Content(), kPrivet);
}

TEST(Encoding, ByteOrderMarksAtCreation) {
  THtmlParser p(u"\uFEFF<p>x", false);
  ASSERT_TRUE(p.NextItem());
  EXPECT_EQ(p.Tag, u"p");
  // The UTF-8 mark read as Windows-1251 text switches to UTF-8.
  THtmlParser q(u"\u043F\u00BB\u0457<p>" + AnsiText("caf\xC3\xA9"), false);
  // Checked before any item is read: the mark is handled in the constructor, unlike a meta tag.
  EXPECT_EQ(q.Encoding, heUTF8);
  EXPECT_EQ(TextItems(q), u"caf\u00E9");
}

TEST_F(FileEncoding, Detection) {
  struct Case {
    std::string bytes;
    THtmlEncoding enc;
    int cp;
  };
  // 2 + 4093 = 4095 bytes, so the last character takes offsets 4095 and 4096 and a 4096-byte
  // sample holds only its first half.
  std::string longUtf8 = "\xC3\xA9" + std::string(4093, 'a');
  longUtf8 += "\xC3\xA9";  // the 4096-byte sample ends inside this character
  // A charset found in a meta tag is reported through the code page with heDefault; in the other
  // rows the code page is 0.
  const Case cases[] = {
      {"", heDefault, 0},
      {"\xEF\xBB\xBF<p>", heUTF8, 0},
      {"\xFF\xFE<\0p\0", heUTF16, 0},
      {std::string("\xFE\xFF\0<\0p", 6), heUTF16, 0},
      {std::string("<\0p\0>\0<\0/\0p\0>\0", 14), heUTF16, 0},
      {"<html><meta charset=\"koi8-r\">", heDefault, 20866},
      {"<meta http-equiv=content-type content=\"text/html; charset=windows-1251\">" + kPrivet1251,
       heDefault, 1251},
      {"<p>" + kPrivetUtf8, heUTF8, 0},
      {"<p>\xF0\x9F\x98\x80</p>", heUTF8, 0},
      {"<p>caf\xE9", heDefault, 0},
      {longUtf8, heUTF8, 0},
      {"<meta charset=", heDefault, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a call that left it unset would fail.
    int cp = -1;
    std::string label = c.bytes.substr(0, 40);
    EXPECT_EQ(EnumName(THtmlParser::GetFileEncoding(Write(c.bytes), cp)), EnumName(c.enc)) << label;
    EXPECT_EQ(cp, c.cp) << label;
  }
  int cp = -1;
  // A file that cannot be opened raises an error instead of giving heDefault, which is the answer
  // for an empty file.
  EXPECT_THROW(THtmlParser::GetFileEncoding(u"/nonexistent/dir/x.html", cp), EFOpenError);
}
