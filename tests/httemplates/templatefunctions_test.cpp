// The template functions: each function's parts, its bad input, and the
// registry they are found in by any case of their name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/stream.h"
#include "htdictionary/dictionary.h"
#include "htutils/clock.h"
#include "htutils/startup.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "httemplates/httemplates.h"

namespace ht::test {
namespace {

class TemplateFunctionsTest : public ::testing::Test {
 protected:
  // Runs once per suite, and the derived IncludeTest is a suite of its own, so both start-up calls
  // have to bear being repeated in one process.
  static void SetUpTestSuite() {
    HtUtilsStartup();
    HtTemplatesStartup();
  }
  // Raises for an unknown name, so a mistyped function cannot pass for one that returned an empty
  // string.
  static String Call(const char16_t* Name, const String& Arg) {
    THtTemplateFunctionContainer* c = FindTemplateFunction(Name);
    if (!c) throw Exception(u"no such function");
    return c->F(Arg);
  }
};

TEST_F(TemplateFunctionsTest, TheTenAreRegisteredUnderTheirNames) {
  for (const char16_t* name : {u"upper", u"lower", u"trim", u"include", u"charstorects", u"padleft", u"date",
                               u"formatmoney", u"formatdate", u"eq"}) {
    THtTemplateFunctionContainer* c = FindTemplateFunction(name);
    ASSERT_NE(c, nullptr) << StringToUTF8(name);
    EXPECT_EQ(c->Name, name);
    EXPECT_EQ(c->Caption, name);
  }
  // Holds only while no other test leaves a function behind, which is why the next test removes
  // its own.
  EXPECT_EQ(TemplateFunctions()->Count(), 10);
}

TEST_F(TemplateFunctionsTest, AFunctionIsFoundByItsLowerCaseName) {
  // The registry key is the lower-case name, while Caption keeps the spelling given. Lookups lower
  // their argument too, so "MYFN" reaches the same container.
  RegisterTemplateFunction(u"MyFn", [](const String& T) { return u"<" + T + u">"; });
  THtTemplateFunctionContainer* c = FindTemplateFunction(u"myfn");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Caption, u"MyFn");
  EXPECT_EQ(c->Name, u"myfn");
  EXPECT_EQ(c, FindTemplateFunction(u"MYFN"));
  EXPECT_EQ(c->F(u"a"), u"<a>");
  // A second registration replaces the first.
  RegisterTemplateFunction(u"myFN", [](const String&) { return String(u"second"); });
  EXPECT_EQ(Call(u"MyFn", u"a"), u"second");
  EXPECT_EQ(FindTemplateFunction(u"myfn")->Caption, u"myFN");
  // Removal takes the lower-case key and brings the count back to ten, whatever order the tests
  // run in.
  TemplateFunctions()->Remove(u"myfn");
  EXPECT_EQ(FindTemplateFunction(u"nothere"), nullptr);
}

// For "eq" the first ":" after the "=" ends the right side: "a:b=a:b:c" compares "a:b" with "a"
// and gives nothing, while "a=a:b:c" matches and returns the rest, "b:c". "padleft" splits at the
// first space, so "3 a b" pads "a b", already three wide. "formatdate" splits at a "|" where there
// is one, which lets the value hold a time, and otherwise at a space. A date it cannot read
// returns the whole argument unchanged. Case mapping is one character to one, so "ß" stays in
// upper case.
TEST_F(TemplateFunctionsTest, TextFunctions) {
  struct {
    const char16_t* Fn;
    String Arg, Want;
  } const cases[] = {
      {u"eq", u"x=x:shown", u"shown"},
      {u"eq", u"x=y:shown", u""},
      {u"eq", u"X=x:shown", u""},          // case-sensitive
      {u"eq", u"a:b=a:b:c", u""},          // the ":" is searched from the "="
      {u"eq", u"a=a:b:c", u"b:c"},
      {u"eq", u"=:", u""},
      {u"eq", u"noequals", u""},
      {u"eq", u"a=a", u""},                // no ":"
      {u"eq", u"", u""},
      {u"charstorects", u"ab", u"<div class=\"charrect\">a</div><div class=\"charrect\">b</div>"},
      {u"charstorects", u"<", u"<div class=\"charrect\"><</div>"},
      {u"charstorects", u"", u""},
      {u"upper", u"straße", u"STRAßE"},
      {u"upper", u"éıµ", u"ÉIΜ"},
      {u"lower", u"ÄÖÜ ΣΑ İ", u"äöü σα i"},
      // An unpaired surrogate stays; a pair maps as one character.
      {u"upper", String(u"a\xD801") + u"b", String(u"A\xD801") + u"B"},
      {u"upper", u"\U00010428", u"\U00010400"},
      {u"lower", u"\U00010400", u"\U00010428"},
      {u"trim", u" \t x y \r\n\x01", u"x y"},
      {u"trim", u"", u""},
      {u"padleft", u"5 ab", u"   ab"},
      {u"padleft", u"2 abc", u"abc"},
      {u"padleft", u"3 abc", u"abc"},
      {u"padleft", u"-7 abc", u"abc"},
      {u"padleft", u"4 ", u"    "},
      {u"padleft", u"3 a b", u"a b"},
      {u"formatdate", u"2024-03-05|dd.mm.yyyy", u"05.03.2024"},
      {u"formatdate", u"2024-03-05 yyyy/mm", u"2024/03"},
      {u"formatdate", u"2024-03-05 14:07|hh:nn d mmm", u"14:07 5 Mar"},
      {u"formatdate", u"2024-13-45|dd.mm.yyyy", u"2024-13-45|dd.mm.yyyy"},
      {u"formatdate", u"garbage|dd", u"garbage|dd"},
      // An empty value reads as date 0; no format is the default form.
      {u"formatdate", u"|", u"12/30/1899"},
  };
  for (const auto& c : cases) {
    // Names the call in a failure message, since several rows share a function.
    SCOPED_TRACE(StringToUTF8(String(c.Fn) + u"(" + c.Arg + u")"));
    EXPECT_EQ(Call(c.Fn, c.Arg), c.Want);
  }
}

TEST_F(TemplateFunctionsTest, PadLeftWidthIsAnIntegerAndBounded) {
  try {
    Call(u"padleft", u"x ab");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'x' is not a valid integer value");
  }
  // Without a space the width is the empty part before it.
  EXPECT_THROW(Call(u"padleft", u"12"), EConvertError);
  EXPECT_THROW(Call(u"padleft", u""), EConvertError);
  // A width beyond the integer range raises, whereas the largest 32-bit integer below is accepted
  // and then capped.
  EXPECT_THROW(Call(u"padleft", u"99999999999999999999 a"), EConvertError);
  EXPECT_EQ(Call(u"padleft", u"2147483647 a").size(), 4096u);
  // The cap of 4096 covers the whole result: 4094 spaces plus the two letters.
  EXPECT_EQ(Call(u"padleft", u"5000 ab"), String(4094, u' ') + u"ab");
}

TEST_F(TemplateFunctionsTest, FormatMoneyNeverRaises) {
  const String zero = FormatFloat(u"# ### ### ##0.##", 0, u'.', u',');
  // Spaces are literals of the pattern; digits fill the placeholders.
  EXPECT_EQ(zero, u"   0");
  EXPECT_EQ(Call(u"formatmoney", u"abc"), zero);
  EXPECT_EQ(Call(u"formatmoney", u""), zero);
  // Seven digits fill the placeholders from the right, leaving the first "#" empty, so the literal
  // space after it leads the result. The fraction .891 is rounded to two places.
  EXPECT_EQ(Call(u"formatmoney", u"1234567.891"), u" 1 234 567.89");
  EXPECT_EQ(Call(u"formatmoney", u"12.5"), u"   12.5");
  // The decimal separator of the format settings.
  TFormatSettings& fs = FormatSettings();
  const Char saved = fs.DecimalSeparator;
  // The settings are shared by reference, so the old separator must be put back for later tests.
  // The argument is still read with a dot; the comma appears in the output.
  fs.DecimalSeparator = u',';
  EXPECT_EQ(Call(u"formatmoney", u"12.5"), u"   12,5");
  fs.DecimalSeparator = saved;
  // Checks just that extreme input does not raise; the resulting text is left open.
  for (const String& odd : {String(u"1e308"), String(u"-1e308"), String(u"NaN"), String(100000, u'9')})
    EXPECT_NO_THROW(Call(u"formatmoney", odd));
}

// A date is the whole part of a TDateTime and the time its fraction, so adding them gives 5 March
// 2024, 14:07.
TDateTime FixedClock() { return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0); }

TEST_F(TemplateFunctionsTest, DateFormatsTheClock) {
  SetClock(&FixedClock);
  // Minutes are "nn", because "mm" is the month.
  EXPECT_EQ(Call(u"date", u"yyyy-mm-dd hh:nn"), u"2024-03-05 14:07");
  // Quoted text is copied as it stands, and single letters drop the leading zero: minute 7 prints
  // as "7", not "07".
  EXPECT_EQ(Call(u"date", u"dddd d mmmm yy 'at' h:n"), u"Tuesday 5 March 24 at 14:7");
  EXPECT_EQ(Call(u"date", u"m/d/yyyy"), u"3/5/2024");
  // Null brings back the real clock, whose year varies, so the last check asks only for some text.
  SetClock(nullptr);
  EXPECT_NE(Call(u"date", u"yyyy"), u"");
}

class IncludeTest : public TemplateFunctionsTest {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char tmpl[] = "/tmp/httemplates_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // A folder can be removed only when empty. A test may have made just one of these files, so
    // unlink's failure on the other is ignored.
    for (const char* f : {"/text", "/fifo"}) ::unlink((dir + f).c_str());
    ::rmdir(dir.c_str());
  }
  // Names bring their own slash, so an empty name gives the folder itself.
  String Path(const char* Name) const { return UTF8ToString(dir + Name); }
  std::string dir;
};

TEST_F(IncludeTest, ReadsARegularFileThroughTheAnsiCodePage) {
  // The length is passed explicitly: six bytes, of which 0xE9 and 0x80 are "é" and "€" in
  // Windows-1252 and would not be valid UTF-8.
  SaveRawFile(std::string("caf\xE9 \x80", 6), Path("/text"));
  EXPECT_EQ(Call(u"include", Path("/text")), u"café €");
  SaveRawFile("", Path("/text"));
  EXPECT_EQ(Call(u"include", Path("/text")), u"");
  // A missing file raises, while a path that exists but is no regular file gives an empty string,
  // as the next test shows.
  EXPECT_THROW(Call(u"include", Path("/missing")), EFOpenError);
}

TEST_F(IncludeTest, NeverOpensDevicesPipesOrFolders) {
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // Each of these would block or never end if it were read.
  for (const String& name : {Path("/fifo"), String(u"/dev/zero"), String(u"/dev/stdin"), Path("")}) {
    SCOPED_TRACE(StringToUTF8(name));
    EXPECT_EQ(Call(u"include", name), u"");
  }
  // Gives the shorter path real content, so opening it by mistake would return "secret" instead of
  // nothing.
  SaveRawFile("secret", Path("/text"));
  // A name holding NUL would open a shorter name.
  EXPECT_EQ(Call(u"include", Path("/text") + String(1, u'\0') + u"x"), u"");
}

}  // namespace
}  // namespace ht::test
