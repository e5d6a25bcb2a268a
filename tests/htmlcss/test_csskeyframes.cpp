/*
 * Checks how @keyframes rules become sorted step lists and how an animation moves through such a
 * list over time. Load runs CSS through the parser and files the rules in Map under their block's
 * name, and Steps reads the percentages back. The animation tests need no CSS: Make fills in steps
 * and a duration, Advance moves the clock and chooses NewStep, and CurrentStep hands out the step
 * and marks it applied. Step itself moves only on an Advance after that, so the order of these
 * calls matters.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <vector>

#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssparser.h"
#include "htmlcss/cssrules.h"
#include "cssruletestutil.h"

using ht::test::TokenText;

namespace ht {
namespace {

class CSSKeyFramesTest : public test::CSSRulesFixture {
 protected:
  // Parses Text into Map the way a style sheet does: rules read inside a
  // @keyframes block go to the map under the block's name.
  void Load(const String& Text) {
    TCSSParser p(Text);
    while (p.NextSection()) {
      // Taking the section out leaves the parser with null, so it can't free or reuse it. From
      // here the section is either handed to the map or deleted.
      TCSSSection* s = std::exchange(p.Section, nullptr);
      if (!p.KeyFramesName.empty() && s->Selectors->Count())
        Map.AddFrame(p.KeyFramesName, s);
      else
        delete s;
    }
  }

  std::vector<int> Steps(StringView Name) {
    // An unknown name gives the same empty vector as a list without steps.
    std::vector<int> r;
    if (TCSSKeyFrameList* l = Map.Find(Name))
      for (int i = 0; i < l->Count(); ++i) r.push_back(l->Get(i));
    return r;
  }

  TCSSKeyFrameMap Map;
};

TEST_F(CSSKeyFramesTest, StepsBySelector) {
  Load(u"@keyframes k { to {left:9px} from {left:0} 50% {left:5px} }"
       u"@keyframes big { 150% {left:0} -5% {left:0} x% {left:1px} }"
       u"@keyframes both { 0%, 100% {left:0} }"
       u"@keyframes k { 50% {top:1px} }"
       u"@keyframes frac { 50.5% {left:0} 62.5% {left:0} 12.25% {left:0} }");
  // Both blocks named k feed one list, sorted by percentage whatever the source order: to is 100
  // and from is 0.
  EXPECT_EQ(Steps(u"k"), (std::vector<int>{0, 50, 50, 100}));
  // Steps below 0, above 100 or without a number are dropped.
  EXPECT_EQ(Steps(u"big"), std::vector<int>{});
  ASSERT_EQ(Steps(u"both"), (std::vector<int>{0, 100}));
  TCSSKeyFrameList* both = Map.Find(u"both");
  // A rule with two selectors is entered once for each step, and both entries point to the same
  // rule.
  EXPECT_EQ(both->Rule(0), both->Rule(1));
  // Equal steps stay in the order they came: the second block's 50% after
  // the first's.
  TCSSKeyFrameList* k = Map.Find(u"k");
  EXPECT_EQ(TokenText(k->Rule(1)->ValuebyName(u"left")), "5px");
  EXPECT_EQ(TokenText(k->Rule(2)->ValuebyName(u"top")), "1px");
  // Fractions are rounded, and a half goes to the even neighbour: 50.5 becomes 50, 62.5 becomes
  // 62, and 12.25 becomes 12.
  EXPECT_EQ(Steps(u"frac"), (std::vector<int>{12, 50, 62}));
  EXPECT_EQ(Map.Find(u"none"), nullptr);
}

TEST_F(CSSKeyFramesTest, StepsIgnoreTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite the string that the pointer
  // refers to.
  std::string saved = old ? old : "C";
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  Load(u"@keyframes f { 25.5% {left:0} }");
  std::setlocale(LC_NUMERIC, saved.c_str());
  // 25.5 rounds to 26. A reader that expected a decimal comma would stop at the point and give 25.
  // If neither locale is installed the check still runs, and the message says so.
  EXPECT_EQ(Steps(u"f"), (std::vector<int>{26})) << (comma ? "comma locale" : "C locale");
}

TCSSAnimation Make(std::vector<int> Steps, int Duration) {
  TCSSAnimation a;
  a.Steps = std::move(Steps);
  a.Duration = Duration;
  return a;
}

TEST(CSSAnimationTest, FirstStepsOfAFreshAnimation) {
  TCSSAnimation a = Make({0, 50, 100}, 1000);
  EXPECT_EQ(a.CurrentStep(), 0);
  // The step from 0 to 50 percent takes half of the 1000 duration.
  EXPECT_EQ(a.StepTime, 500);
  EXPECT_FALSE(a.Advance(10));
  EXPECT_EQ(a.Elapsed, 10);
  EXPECT_TRUE(a.Advance(10));
  EXPECT_EQ(a.NewStep, 1);
  // Not applied yet: Step moves once the cascade has fetched it.
  EXPECT_EQ(a.Step, 0);
  EXPECT_EQ(a.CurrentStep(), 0);
  EXPECT_TRUE(a.StepApplied);
  a.Advance(10);
  EXPECT_EQ(a.Step, 1);
  EXPECT_FALSE(a.StepApplied);
  EXPECT_EQ(a.CurrentStep(), 1);
  EXPECT_EQ(a.StepTime, 500);
  // Three advances of 10 make 30 of 1000, which is 3 percent.
  EXPECT_FLOAT_EQ(a.Progress(), 3.0f);
}

TEST(CSSAnimationTest, IterationEnd) {
  for (int iterations : {1, -1}) {
    TCSSAnimation a = Make({0, 50, 100}, 100);
    // Puts the animation on its last step, already applied, so that 95 + 10 passes the duration of
    // 100.
    a.Step = 2;
    a.NewStep = 2;
    a.StepApplied = true;
    a.Elapsed = 95;
    a.Iterations = iterations;
    EXPECT_EQ(a.Advance(10), iterations == -1) << iterations;
    EXPECT_EQ(a.Elapsed, -1);
    EXPECT_EQ(a.NewStep, 0);
    EXPECT_EQ(a.Step, 0);
    // A finite count goes down by one, while -1 repeats forever and stays as it is. Only the
    // repeating animation reports that there is more to do.
    EXPECT_EQ(a.Iterations, iterations == 1 ? 0 : -1);
    EXPECT_EQ(a.Progress(), -1);
    if (iterations == -1) {
      // The next iteration counts up from 1 again.
      EXPECT_TRUE(a.Advance(10));
      // Elapsed restarts from -1, so the first advance of 10 gives 9.
      EXPECT_EQ(a.Elapsed, 9);
    }
  }
}

TEST(CSSAnimationTest, DelayAndDegenerateAnimations) {
  TCSSAnimation a = Make({0, 100}, 1000);
  a.Delay = 500;
  for (int t = 100; t < 500; t += 100) EXPECT_FALSE(a.Advance(100)) << t;
  EXPECT_EQ(a.Elapsed, 0);
  // Four calls have used 400 of the delay. The fifth ends it, and its whole 100 also counts as
  // elapsed time.
  a.Advance(100);
  EXPECT_EQ(a.Delay, 0);
  EXPECT_EQ(a.Elapsed, 100);

  TCSSAnimation zero = Make({0, 100}, 0);
  EXPECT_FALSE(zero.Advance(10));
  zero.Elapsed = 5;
  // With no duration there is nothing to divide by, and progress reads as complete.
  EXPECT_EQ(zero.Progress(), 100);
  EXPECT_EQ(zero.CurrentStep(), 0);

  TCSSAnimation one = Make({0}, 100);
  EXPECT_FALSE(one.Advance(10));
  one.Elapsed = 5;
  one.Step = 3;  // no such step
  EXPECT_EQ(one.CurrentStep(), 3);
  EXPECT_EQ(one.StepTime, 0);

  TCSSAnimation big = Make({0, 100}, 100000);
  big.Elapsed = 2;
  big.Iterations = -1;
  // 2 + 0x7FFFFFFF does not fit in an int. The sum must still count as past the end and not wrap
  // to a negative time.
  big.Advance(0x7FFFFFFF);
  EXPECT_EQ(big.Elapsed, -1);
}

TEST(CSSTransitionTest, AssignCopiesTheSettings) {
  TCSSTransition a, b;
  a.Duration = 300;
  a.Delay = 20;
  a.Timing = tmEaseIn;
  a.Value = 7;
  a.Running = true;
  b.Assign(&a);
  EXPECT_EQ(b.Duration, 300);
  EXPECT_EQ(b.Delay, 20);
  EXPECT_EQ(b.Timing, tmEaseIn);
  // Value and Running belong to a transition in progress, so the target keeps its own.
  EXPECT_EQ(b.Value, 0);
  EXPECT_FALSE(b.Running);
}

}  // namespace
}  // namespace ht
