/*
 * Checks two sources of extra style data: @font-face rules, which parsing gathers into a sheet's
 * list of custom fonts, and extensions, style text registered under class names. An extension is
 * registered for the whole program, then AddExtensions compares its names with the class names a
 * document uses and merges its rules into that document's sheet. The registry is shared by all
 * sheets, so the registry test first makes sure that it is empty.
 */
#include <gtest/gtest.h>

#include <memory>

#include "htdictionary/dictionary.h"
#include "htmlcss/customfonts.h"
#include "htutils/lists.h"
#include "sheettestutil.h"

namespace ht {
namespace {

using test::AddNode;
using test::WinnerText;

class CustomFontsTest : public test::StyleSheetFixture {};

// A font needs both a family and a src. Only the first family of a list counts, it is stored in
// lower case, and Src holds the bare address without url(), quotes or format().
TEST_F(CustomFontsTest, FontFaceRulesMakeFonts) {
  struct Case {
    const char16_t* CSS;
    const char16_t* Family;  // nil: no font
    const char16_t* Src;
  } cases[] = {
      {u"@font-face { font-family: 'My Font'; src: url(f.ttf) }", u"my font", u"f.ttf"},
      {u"@font-face { font-family: \"Ünïcode ДЕМО\", serif; src: url('data:font/ttf;base64,AAAA') format('truetype') }",
       u"ünïcode демо", u"data:font/ttf;base64,AAAA"},
      {u"@font-face { font-family: Демо; src: url(d.woff) }", u"демо", u"d.woff"},
      {u"@font-face { font-family: 'My Font' }", nullptr, nullptr},
      {u"@font-face { src: url(f.ttf) }", nullptr, nullptr},
      {u"@font-face { font-family: inherit; src: url(f.ttf) }", nullptr, nullptr},
      {u"@font-face { }", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TCSSStyleSheet s;
    s.Parse(c.CSS);
    SCOPED_TRACE(StringToUTF8(c.CSS));
    if (!c.Family) {
      EXPECT_TRUE(!s.CustomFonts || s.CustomFonts->Count() == 0);
      continue;
    }
    ASSERT_TRUE(s.CustomFonts);
    ASSERT_EQ(s.CustomFonts->Count(), 1);
    TCSSCustomFont* f = s.FindCustomFont(c.Family);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Family, c.Family);
    EXPECT_EQ(f->Src, c.Src);
    EXPECT_TRUE(f->LoadedName.empty());
  }
}

TEST_F(CustomFontsTest, LaterRuleOfAFamilyReplacesAndRulesAreNotIndexed) {
  TCSSStyleSheet s;
  s.Parse(u"@font-face{font-family:A; src:url(1.ttf)} @font-face{font-family:a; src:url(2.ttf)} p{color:red}");
  ASSERT_EQ(s.CustomFonts->Count(), 1);
  EXPECT_EQ(s.FindCustomFont(u"A")->Src, u"2.ttf");
  // Both font rules still count as sections beside p, but only p is entered in the tag map.
  EXPECT_EQ(s.SectionCount(), 3);
  EXPECT_EQ(s.Main->TagMap->Count(), 1);

  // LoadedName belongs to one sheet's copy: Assign carries the font over but leaves the name empty
  // in doc.
  s.FindCustomFont(u"a")->LoadedName = u"a-loaded";
  TCSSStyleSheet doc;
  doc.Assign(&s);
  ASSERT_TRUE(doc.FindCustomFont(u"a"));
  EXPECT_TRUE(doc.FindCustomFont(u"a")->LoadedName.empty());
}

TEST_F(CustomFontsTest, UnicodeLowerCase) {
  EXPECT_EQ(UnicodeLowerCase(u"ABC Ünï ÀÞ Ÿ ĀĹŽ ΑΩΆ ДЁЯ Ӂ ＡＺ"), u"abc ünï àþ ÿ āĺž αωά дёя ӂ ａｚ");
  // × and ÷ lie among the accented Latin letters without being letters; shifting that whole range
  // by 32 would turn × into ÷.
  EXPECT_EQ(UnicodeLowerCase(u"×÷ 123 ß"), u"×÷ 123 ß");
}

class ExtensionTest : public test::StyleSheetFixture {};

TEST_F(ExtensionTest, RegistryMergesEachExtensionOnce) {
  EXPECT_EQ(TCSSExtension::Extensions(), nullptr);
  THtStringList used;
  TCSSStyleSheet untouched;
  TCSSExtension::AddExtensions(&used, &untouched);  // nothing registered: no-op
  EXPECT_EQ(untouched.Main->ClassMap, nullptr);

  TCSSExtension::RegisterExtension({u"hint--top-left", u"hint--top", u"hint--left"},
                                   u".hint--top{margin-top:1px} .hint--left{margin-left:2px}");
  TCSSExtension::RegisterExtension({u"other"}, u".other{color:red}");
  ASSERT_TRUE(TCSSExtension::Extensions());
  EXPECT_EQ(TCSSExtension::Extensions()->Count(), 2);

  used.Add(u"hint--top", nullptr);
  used.Add(u"hint--left", nullptr);
  TCSSStyleSheet doc;
  TCSSExtension::AddExtensions(&used, &doc);
  ASSERT_TRUE(doc.Main->ClassMap);
  ASSERT_TRUE(doc.Main->ClassMap->Bucket(u"hint--top"));
  EXPECT_EQ(doc.Main->ClassMap->Bucket(u"hint--top")->Count(), 1);  // once, though two classes are used
  EXPECT_EQ(doc.Main->ClassMap->Bucket(u"other"), nullptr);

  std::unique_ptr<TStyledHTMLNode> root(AddNode(nullptr, u"html"));
  TStyledHTMLNode* span = AddNode(root.get(), u"span", {{u"class", u"hint--left"}});
  TCSSWeightList wl;
  doc.GetElementSelectors(span, &wl, doc.Main, {});
  EXPECT_EQ(WinnerText(wl, u"margin-left"), "2px");

  // Matching is by exact text.
  THtStringList upper;
  upper.Add(u"HINT--TOP", nullptr);
  TCSSStyleSheet doc2;
  TCSSExtension::AddExtensions(&upper, &doc2);
  EXPECT_EQ(doc2.Main->ClassMap, nullptr);
}

TEST_F(ExtensionTest, ShutdownFreesTheRegistry) {
  TCSSExtension::RegisterExtension({u"x"}, u".x{color:red}");
  HtmlCssShutdown();
  EXPECT_EQ(TCSSExtension::Extensions(), nullptr);
  // Brings the library back up after the shutdown in mid-test, so that whatever runs next finds it
  // started.
  HtmlCssStartup();
}

}  // namespace
}  // namespace ht
