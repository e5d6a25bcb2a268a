// Caption translation through the table of the system's ANSI code page and
// the headless back end's button captions.
#include <gtest/gtest.h>

#include "framework/framework.h"
#include "htresource/htresource.h"
#include "htutils/codepages.h"
#include "htxml/xmlnode.h"

namespace ht {
namespace {

class Translation : public ::testing::Test {
 protected:
  void TearDown() override { HtResourceShutdown(); }
  static THtXMLNode* Table(const char16_t* Xml) { return new THtXMLNode(String(Xml)); }
};

TEST_F(Translation, CaptionsGoThroughTheTableOfTheSystemCodePage) {
  EXPECT_EQ(SystemAnsiCodePage(), 1252);
  EXPECT_EQ(GetTranslationTable(1252), nullptr);
  EXPECT_EQ(GetTranslation(u"Cancel"), u"Cancel");  // no tables at all
  RegisterTranslationTable(1251, Table(u"<t><i name=\"cancel\" value=\"Отмена\"/></t>"));
  EXPECT_EQ(GetTranslation(u"Cancel"), u"Cancel");  // another code page's table only
  RegisterTranslationTable(1252, Table(u"<t><i name=\"cancel\" value=\"Abbrechen\"/><i name=\"help\"/>"
                                       u"<i name=\"Yes\" value=\"Ja\"/><i value=\"x\"/></t>"));
  ASSERT_NE(GetTranslationTable(1252), nullptr);
  ASSERT_NE(GetTranslationTable(1251), nullptr);
  struct {
    const char16_t* Caption;
    const char16_t* Expected;
  } cases[] = {
      {u"Cancel", u"Abbrechen"}, {u"CANCEL", u"Abbrechen"},  // the lookup lower-cases the caption
      {u"Close", u"Close"},      // not in the table
      {u"Help", u""},            // a child without a value
      {u"Yes", u"Yes"},          // stored names must be lower case
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetTranslation(c.Caption), c.Expected) << StringToUTF8(c.Caption);
  // A new table replaces the old one; nil removes it.
  RegisterTranslationTable(1252, Table(u"<t><i name=\"close\" value=\"Schließen\"/></t>"));
  EXPECT_EQ(GetTranslation(u"Close"), u"Schließen");
  EXPECT_EQ(GetTranslation(u"Cancel"), u"Cancel");
  RegisterTranslationTable(1252, nullptr);
  EXPECT_EQ(GetTranslationTable(1252), nullptr);
  EXPECT_EQ(GetTranslation(u"Close"), u"Close");
}

TEST_F(Translation, HeadlessButtonCaptionsAreEnglish) {
  const String captions[] = {TSysTranslate::SOk(),     TSysTranslate::SCancel(), TSysTranslate::SAbort(),
                             TSysTranslate::SRetry(),  TSysTranslate::SIgnore(), TSysTranslate::SYes(),
                             TSysTranslate::SNo(),     TSysTranslate::SClose(),  TSysTranslate::SHelp(),
                             TSysTranslate::SRepeat(), TSysTranslate::SContinue()};
  const char16_t* expected[] = {u"OK", u"Cancel", u"Abort", u"Retry", u"Ignore", u"Yes",
                                u"No", u"Close",  u"Help",  u"Try Again", u"Continue"};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(captions[i], expected[i]);
}

}  // namespace
}  // namespace ht
