/*
 * Checks how animated values move when time is fed in by hand, with no clock or thread. Start
 * takes the end points, duration, delay and a pointer to the caller's variable; NextStep then adds
 * milliseconds, writes the eased value through that pointer and tells whether anything happened.
 * The float and colour animators share this pattern, while the element animator hands its steps to
 * a CSS animation found through a globally installed function.
 */
#include <gtest/gtest.h>

#include "htmlani/animators.h"
#include "htmlcss/csskeyframes.h"

namespace ht {
namespace {

// The expected values fit powers of the elapsed fraction: ease-in at half is 0.5 squared, 25. At a
// quarter, tmEase gives 2 * 0.25^2 = 12.5% and tmEaseInOut 4 * 0.25^3 = 6.25%.
TEST(AnimationEase, Curves) {
  struct {
    TCSSTiming Timing;
    float T, Expected;
  } cases[] = {
      {tmLinear, 50, 50},    {tmEaseIn, 50, 25},    {tmEaseOut, 50, 75},  {tmEase, 50, 50},
      {tmEase, 25, 12.5f},   {tmEase, 75, 87.5f},   {tmEaseInOut, 25, 6.25f}, {tmEaseInOut, 75, 93.75f},
      {tmEaseInOut, 50, 50}, {tmEaseIn, 100, 100},  {tmEaseOut, 0, 0},    {tmLinear, 100, 100},
  };
  for (auto& c : cases)
    EXPECT_FLOAT_EQ(AnimationEase(c.T, 0, 100, 100, c.Timing), c.Expected)
        << EnumName(c.Timing).size() << " t=" << c.T;
  // Start and change: from 20 down by 10.
  EXPECT_FLOAT_EQ(AnimationEase(50, 20, -10, 100, tmLinear), 15);
}

TEST(AnimatedFloat, HalfwayByTimingAndSnapToEnd) {
  struct {
    TCSSTiming Timing;
    float AtHalf;
  } cases[] = {{tmLinear, 50}, {tmEaseIn, 25}, {tmEaseOut, 75}, {tmEase, 50}};
  for (auto& c : cases) {
    // Starts at -1 so that the 0 expected below proves Start itself writes the first value.
    float v = -1;
    TAnimatedFloat a;
    a.Timing = c.Timing;
    a.Start(0, 100, 1000, 0, &v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(a.Active());
    EXPECT_TRUE(a.NextStep(500));
    EXPECT_FLOAT_EQ(v, c.AtHalf);
    EXPECT_FLOAT_EQ(a.Position, 0.5f);
  }
  float v = 0;
  TAnimatedFloat a;
  a.Timing = tmLinear;
  a.Start(0, 100, 1000, 0, &v);
  a.NextStep(994);
  EXPECT_FLOAT_EQ(v, 99.4f);  // more than half a percent away: not snapped
  // 996 of 1000 ms would give 99.6, which is 0.4 short of the end and so snaps to 100.
  a.NextStep(2);
  EXPECT_EQ(v, 100.0f);       // within it: exactly the end value
  EXPECT_TRUE(a.Active());    // the time has not run out yet
  a.NextStep(10);
  EXPECT_EQ(v, 100.0f);
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(a.NextStep(10));
}

TEST(AnimatedFloat, NothingToAnimate) {
  float v = 3;
  TAnimatedFloat a;
  // End points a millionth apart count as equal: Start writes the value over the 3 and leaves
  // nothing to run.
  a.Start(7, 7.000001f, 1000, 0, &v);
  EXPECT_FLOAT_EQ(v, 7.000001f);
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(a.NextStep(10));
}

TEST(AnimatedFloat, DelayShiftsTheFirstChange) {
  float v = -1;
  TAnimatedFloat a;
  a.Timing = tmLinear;
  a.Start(0, 100, 1000, 25, &v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(a.StartDelay, 25);
  EXPECT_FALSE(a.NextStep(10));
  EXPECT_FALSE(a.NextStep(10));
  EXPECT_EQ(v, 0);
  // Only time past the delay counts: 30 - 25 = 5 ms, and 5 of 1000 ms is 0.5 of 100.
  EXPECT_TRUE(a.NextStep(10));  // 5 ms past the delay
  EXPECT_EQ(a.TimeSum, 5);
  EXPECT_FLOAT_EQ(v, 0.5f);
  // A delay that ends exactly on a step starts from the time so far (0).
  TAnimatedFloat b;
  b.Timing = tmLinear;
  b.Start(0, 100, 1000, 20, &v);
  b.NextStep(10);
  // True although v stays 0: the step ended the delay.
  EXPECT_TRUE(b.NextStep(10));
  EXPECT_EQ(b.TimeSum, 0);
  EXPECT_FLOAT_EQ(v, 0);
}

TEST(AnimatedFloat, AsString) {
  TAnimatedFloat a;
  a.Start(0, 1, 300, 0, nullptr);
  EXPECT_EQ(a.AsString(), u"from 0.00 to 1.00, time 300");
  TAnimatedColor c;
  EXPECT_EQ(c.AsString(), u"");
}

TEST(AnimatedColor, InterpolatesPremultiplied) {
  uint32_t v = 0;
  TAnimatedColor a;
  a.Start(0xFFFF0000, 0x800000FF, 100, 0, &v);
  // The first 10 ms step is taken at once, without counting towards the
  // elapsed time.
  EXPECT_NE(v, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(a.Position, 0.1f);
  EXPECT_EQ(a.TimeSum, 0);
  a.NextStep(50);
  // Halfway, alpha is 191.5, cut to BF. Red carries 255 * 0.5 = 127.5 of it and blue 128 * 0.5 =
  // 64, so dividing by alpha gives AA and 55 rather than an even mix.
  EXPECT_EQ(v, 0xBFAA0055u);
  EXPECT_EQ(a.LastValue, v);
  a.NextStep(50);
  EXPECT_EQ(v, 0x800000FFu);
  EXPECT_FALSE(a.Active());
}

TEST(AnimatedColor, FadeToTransparentKeepsColourUntilAlphaIsGone) {
  uint32_t v = 0;
  TAnimatedColor a;
  // Over 255 ms alpha drops by one per millisecond, so after the delay 100 ms leave 155, or 9B.
  // The delay also keeps Start from taking its immediate first step.
  a.Start(0xFFFF0000, 0x00000000, 255, 5, &v);
  EXPECT_EQ(v, 0xFFFF0000u);
  struct {
    int Step;
    uint32_t Expected;
  } steps[] = {{5, 0xFFFF0000}, {100, 0x9BFF0000}, {153, 0x02FF0000}, {1, 0x01000000}, {1, 0x00000000}};
  for (auto& s : steps) {
    a.NextStep(s.Step);
    EXPECT_EQ(v, s.Expected) << a.TimeSum;
  }
  EXPECT_FALSE(a.Active());
}

TEST(AnimatedColor, ShorterThanOneStep) {
  uint32_t v = 0;
  TAnimatedColor now;
  // The immediate 10 ms step already exceeds the 5 ms duration, so the animation ends inside
  // Start.
  now.Start(0xFFFF0000, 0xFF0000FF, 5, 0, &v);
  EXPECT_EQ(v, 0xFF0000FFu);
  EXPECT_FALSE(now.Active());

  TAnimatedColor delayed;
  delayed.Start(0xFFFF0000, 0xFF0000FF, 5, 20, &v);
  EXPECT_EQ(v, 0xFFFF0000u);
  EXPECT_TRUE(delayed.NextStep(10));
  EXPECT_EQ(v, 0xFF0000FFu);
  EXPECT_FALSE(delayed.Active());
  // A step of no time changes nothing.
  TAnimatedColor idle;
  idle.Start(0xFFFF0000, 0xFF0000FF, 100, 20, &v);
  EXPECT_FALSE(idle.NextStep(0));
  EXPECT_EQ(v, 0xFFFF0000u);
}

class TFakeElement : public TObject {
 public:
  // Null means no animation; the pointer is borrowed from the test, which keeps the object on its
  // stack.
  TCSSAnimation* Animation = nullptr;
};

TEST(AnimatedElement, ForwardsToTheStyleAnimation) {
  TFakeElement element;
  TAnimatedElement a;
  a.Element = &element;
  // No resolver installed: no element has an animation.
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(a.NextStep(10));

  // The cast requires each element passed in to be a TFakeElement.
  SetStyleAnimationFunc([](TObject* E) { return static_cast<TFakeElement*>(E)->Animation; });
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(a.NextStep(10));
  TCSSAnimation css;
  css.Steps = {0, 50, 100};
  css.Duration = 1000;
  element.Animation = &css;
  // Iterations of -1 still count as running and 0 as finished, while a cleared flag wins over
  // iterations left.
  struct {
    bool ActiveFlag;
    int Iterations;
    bool Active;
  } cases[] = {{true, 1, true}, {true, -1, true}, {true, 0, false}, {false, 1, false}};
  for (auto& c : cases) {
    css.Active = c.ActiveFlag;
    css.Iterations = c.Iterations;
    EXPECT_EQ(a.Active(), c.Active);
  }
  css.Iterations = 1;
  // The animation's own clock: the first 10 ms change nothing, the next
  // step enters the first keyframe interval.
  EXPECT_FALSE(a.NextStep(10));
  EXPECT_EQ(css.Elapsed, 10);
  EXPECT_TRUE(a.NextStep(10));
  EXPECT_EQ(css.NewStep, 1);
  // The function is global, so it is cleared for whatever test runs next.
  SetStyleAnimationFunc(nullptr);
}

}  // namespace
}  // namespace ht
