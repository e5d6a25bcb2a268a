/*
 * Checks how a string is cut into text runs: where the cuts fall, which break and space flags each
 * run gets, and its direction class. Split runs SplitString and Describe renders the list as one
 * line, so a table row can hold the whole expected result. Describe also checks that the runs join
 * up and cover the text, which gives that check to each row of both tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "htcanvas/htcanvas.h"

namespace ht {
namespace {

// One run as "text|flags|bidi"; flags: S space, K blank, B break before,
// A break after, L line break, T tab.
std::string Describe(const String& s, const THtTextRuns& runs) {
  std::string out;
  // Run positions count from 1, so a run's end is the next one's Start and the last must end at
  // Length + 1.
  int next = 1;
  for (int i = 0; i < runs.Count(); ++i) {
    const THtTextRun* r = runs.GetRun(i);
    EXPECT_EQ(r->Start, next) << "runs must be contiguous";
    next = r->Start + r->Count;
    String text = Copy(s, r->Start, r->Count);
    // Control characters become letters in the copy only, which keeps the expected strings
    // readable without touching the text or the counts.
    for (Char& c : text)
      if (c == u'\r') c = u'R'; else if (c == u'\n') c = u'N'; else if (c == u'\t') c = u'T';
    std::string flags;
    // The order of this table fixes the order of the letters, as in "SKBAL" for a line break.
    const struct { THtTextRunFlag f; char c; } names[] = {
        {trfSpace, 'S'}, {trfBlank, 'K'}, {trfBreakBefore, 'B'}, {trfBreakAfter, 'A'},
        {trfLineBreak, 'L'}, {trfTab, 'T'}};
    for (const auto& n : names)
      if (r->Flags.Contains(n.f)) flags += n.c;
    // Indexed by the value of Bidi, so the order here must follow that enumeration.
    const char* bidi[] = {"ltr", "n", "w", "rtl"};
    if (!out.empty()) out += " / ";
    out += StringToUTF8(text) + "|" + flags + "|" + bidi[r->Bidi];
  }
  EXPECT_EQ(next, Length(s) + 1) << "runs must cover the text";
  return out;
}

std::string Split(const String& s) {
  THtTextRuns runs;
  THtCanvas::StaticClass()->SplitString(s, &runs, THtTextRun::StaticClass());
  return Describe(s, runs);
}

// Points worth knowing before changing a row: CR LF and LF CR are one break each but LF LF is two,
// no-break spaces are spaces without a break, and a comma or point stays in a number only between
// digits, so "1." splits. A hyphen allows a break after it between letters but not before a digit.
TEST(TextRuns, SpacesBreaksAndNumbers) {
  struct {
    const char16_t* text;
    const char* runs;
  } cases[] = {
      {u"a  b", "a||ltr /   |SKBA|n / b||ltr"},
      {u"x\r\ny", "x||ltr / RN|SKBAL|n / y||ltr"},
      {u"x\n\ny", "x||ltr / N|SKBAL|n / N|SKBAL|n / y||ltr"},
      {u"x\n\ry", "x||ltr / NR|SKBAL|n / y||ltr"},
      {u"\t\ta", "TT|SKBAT|n / a||ltr"},
      {u"\u00A0\u00A0", "\u00A0\u00A0|S|n"},
      {u"1-2", "1||w / -||w / 2||w"},
      {u"a-b", "a||ltr / -|A|n / b||ltr"},
      // A hyphen-minus never breaks from the digits after it.
      {u"-2", "-||n / 2||w"},
      {u"a-1000 x -5", "a||ltr / -||n / 1000||w /  |SKBA|n / x||ltr /  |SKBA|n / -||n / 5||w"},
      {u"1,000.50 3rd 1.5", "1,000.50||w /  |SKBA|n / 3rd||w /  |SKBA|n / 1.5||w"},
      {u"10:30", "10||w / :||n / 30||w"},
      {u"1.", "1||w / .||n"},
      {u"and/or", "and||ltr / /|B|n / or||ltr"},
      {u"wow!!", "wow||ltr / !|A|n / !|A|n"},
      {u"\"!", "\"!||n"},
      {u"e-mail", "e||ltr / -|A|n / mail||ltr"},
      {u"don't abc_12 a`b", "don't||ltr /  |SKBA|n / abc_12||ltr /  |SKBA|n / a`b||ltr"},
      {u"(a)", "(||n / a||ltr / )||n"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.runs) << StringToUTF8(c.text);
}

// Ideographs form one run each and may break on both sides, except next to the closing full stop,
// which must not start a line. An emoji takes the direction of the letters it stands among, is
// neutral alone, and does not join a number before it.
TEST(TextRuns, IdeographsAndScripts) {
  struct {
    const char16_t* text;
    const char* runs;
  } cases[] = {
      // The last has no break before, the second no break after.
      {u"\u4E00\u4E8C\u3002", "\u4E00|BA|ltr / \u4E8C|B|ltr / \u3002|A|ltr"},
      {u"\u300C\u4E00", "\u300C|BA|ltr / \u4E00|BA|ltr"},
      {u"ab\u4E00", "ab||ltr / \u4E00|BA|ltr"},
      {u"\u05E9\u05DC\u05D5\u05DD a", "\u05E9\u05DC\u05D5\u05DD||rtl /  |SKBA|n / a||ltr"},
      // Surrogate pairs are never cut.
      {u"ab\U0001F600cd", "ab\U0001F600cd||ltr"},
      {u"\U0001F600 x", "\U0001F600||n /  |SKBA|n / x||ltr"},
      {u"\U0001F600\u2014", "\U0001F600\u2014||n"},
      {u"\u05D0\U0001F600\u05D1", "\u05D0\U0001F600\u05D1||rtl"},
      {u"5\U0001F600", "5||w / \U0001F600||n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.runs) << StringToUTF8(c.text);
}

class TMyRun : public THtTextRun {
  HT_CLASS(TMyRun, THtTextRunClass)
 public:
  int Extra = 7;
};
HT_IMPLEMENT_CLASS(TMyRun, THtTextRunClassOf<TMyRun>, THtTextRun)

TEST(TextRuns, AppendsRunsOfTheGivenClass) {
  THtTextRuns runs;
  // The class argument decides which run type is created, so callers can carry their own fields on
  // the runs.
  THtCanvas::StaticClass()->SplitString(u"a b", &runs, TMyRun::StaticClass());
  THtCanvas::StaticClass()->SplitString(u"c", &runs, TMyRun::StaticClass());
  // Three runs from "a b" and one from "c": the second call adds to the list instead of replacing
  // it.
  ASSERT_EQ(runs.Count(), 4);
  EXPECT_TRUE(runs.GetRun(3)->Is<TMyRun>());
  // Start counts within the string of its own call, so it is 1 again and not 4.
  EXPECT_EQ(runs.GetRun(3)->Start, 1);
  EXPECT_EQ(runs.GetRun(3)->Line, 0);
  EXPECT_EQ(runs.GetRun(3)->LogicalWidth, 0);
}

}  // namespace
}  // namespace ht
