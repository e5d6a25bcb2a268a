/*
 * Colours and floats are moved from a start to an end value by elapsed time, and an element's
 * style animation is stepped through the same pair of calls. Start stores the range and a pointer
 * to the target, then NextStep uses up the delay, adds the step to TimeSum and has StepValue work
 * out and write the value for that total. Position runs from 0 to 1, and at 1 NextStep does
 * nothing more. The target must outlive the animation, since steps write through the stored
 * pointer; null skips the write. Elements keep no progress here: their animation object is looked
 * up on each call.
 */
#include "htmlani/animators.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/format.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htutils/colors.h"

namespace ht {

// The two-part curves switch formula at half of Duration, where e is 1 and both halves give Start
// + Change / 2. With tmEase, Start 0, Change 100 and Duration 100, T = 25 gives e = 0.5 and 12.5,
// and T = 75 gives 87.5. Duration must not be zero.
float AnimationEase(float T, float Start, float Change, float Duration, TCSSTiming Timing) {
  const float e = T / (Duration / 2), o = T / Duration;
  switch (Timing) {
    case tmEase:
      if (e < 1) return Change / 2 * e * e + Start;
      return -Change / 2 * ((e - 1) * (e - 3) - 1) + Start;
    case tmEaseIn:
      return Change * o * o + Start;
    case tmEaseOut:
      return -Change * o * (o - 2) + Start;
    case tmEaseInOut:
      if (e < 1) return Change / 2 * e * e * e + Start;
      return Change / 2 * ((e - 2) * (e - 2) * (e - 2) + 2) + Start;
    default:
      return Change * T / Duration + Start;
  }
}

// --- TAnimatedProperty --------------------------------------------------------------

bool TAnimatedProperty::Active() { return std::fabs(Position - 1) > 0.0001f; }

// Shared delay handling of NextStep: False while the delay runs; otherwise
// TimeSum is the elapsed time to step to.
static bool AdvanceTime(int& Delay, int& TimeSum, int StepTime) {
  if (Delay <= 0) {
    TimeSum += StepTime;
    return true;
  }
  Delay -= StepTime;
  if (Delay > 0) return false;
  // The part of the step that outlasts the delay counts as animation time: a delay of 30 and a
  // step of 50 leave TimeSum at 20. A delay used up exactly leaves TimeSum as it was.
  if (Delay < 0) {
    TimeSum = -Delay;
    Delay = 0;
  }
  return true;
}

// --- TAnimatedColor -------------------------------------------------------------------

void TAnimatedColor::Start(uint32_t AStartValue, uint32_t AEndValue, int ATime, int ADelay, uint32_t* AValue) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  LastValue = AStartValue;
  AllTime = ATime;
  Delay = ADelay;
  Value = AValue;
  SetValue(AStartValue);
  Position = 0;
  TimeSum = 0;
  // Without a delay a first bit of the change shows at once; TimeSum stays 0, and an ATime of 10
  // or less ends here.
  if (ADelay <= 0) StepValue(10);
}

// The animated values are read by the painting thread while the ticker
// writes them: every write is atomic.
void TAnimatedColor::SetValue(uint32_t C) {
  if (Value) std::atomic_ref<uint32_t>(*Value).store(C, std::memory_order_relaxed);
  LastValue = C;
}

bool TAnimatedColor::NextStep(int StepTime) {
  if (!Active()) return false;
  // No time passing is no step (and no division by zero below).
  if (StepTime <= 0) return false;
  if (AllTime / StepTime == 0) {  // the whole animation is shorter than one step
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  if (!AdvanceTime(Delay, TimeSum, StepTime)) return false;
  return StepValue(TimeSum);
}

bool TAnimatedColor::StepValue(int AllSteps) {
  const int t = AllSteps;
  // This also ends an animation with an AllTime of zero before the divisions below.
  if (t >= AllTime) {
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  Position = static_cast<float>(std::min(static_cast<double>(t) / AllTime, 1.0));
  if (Position >= 1) {
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  auto channel = [](uint32_t C, int Shift) { return static_cast<int>((C >> Shift) & 0xFF); };
  // Channels are blended weighted by their alpha, then divided by the blended alpha, so a
  // transparent end lends no tint. From alpha 0 to alpha 200 with blue 255, halfway: a = 100, s =
  // 0, e = 200, p = 100, and c = 100 * 255 / 100 = 255, full blue already.
  const int sa = channel(StartValue, 24), ea = channel(EndValue, 24);
  const int a = std::clamp(sa - MulDiv(sa - ea, t, AllTime), 0, 255);
  uint32_t result = static_cast<uint32_t>(a) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    int s = MulDiv(channel(StartValue, shift), sa, 255);
    int e = MulDiv(channel(EndValue, shift), ea, 255);
    int p = s - MulDiv(s - e, t, AllTime);
    // An alpha of 0 would divide by zero, and 1 is too coarse to recover a colour from.
    int c = (a <= 1) ? 0 : std::clamp(MulDiv(p, 255, a), 0, 255);
    result |= static_cast<uint32_t>(c) << shift;
  }
  SetValue(result);
  return true;
}

// --- TAnimatedFloat -------------------------------------------------------------------

void TAnimatedFloat::Start(float AStartValue, float AEndValue, int ATime, int ADelay, float* AValue) {
  StartValue = AStartValue;
  EndValue = AEndValue;
  Delay = StartDelay = ADelay;
  Value = AValue;
  // Equal ends leave nothing to animate: the value is written once and Position 1 keeps NextStep
  // from running, even with a delay.
  if (std::fabs(AEndValue - AStartValue) < 0.00001f) {
    if (Value) std::atomic_ref<float>(*Value).store(AEndValue, std::memory_order_relaxed);
    Position = 1;
    return;
  }
  AllTime = ATime;
  SetValue(AStartValue);
  Position = 0;
  TimeSum = 0;
  if (ADelay <= 0) StepValue(0);
}

void TAnimatedFloat::SetValue(float X) {
  // The last 1/200 of the range snaps to the end: from 0 to 100, 99.6 is written as 100.
  if (std::fabs(X - EndValue) < std::fabs(StartValue - EndValue) / 200) X = EndValue;
  if (Value) std::atomic_ref<float>(*Value).store(X, std::memory_order_relaxed);
}

bool TAnimatedFloat::NextStep(int StepTime) {
  if (!Active()) return false;
  if (!AdvanceTime(Delay, TimeSum, StepTime)) return false;
  return StepValue(TimeSum);
}

bool TAnimatedFloat::StepValue(int AllSteps) {
  if (AllSteps >= AllTime) {
    SetValue(EndValue);
    Position = 1;
    return true;
  }
  Position = static_cast<float>(std::min(static_cast<double>(AllSteps) / AllTime, 1.0));
  // Only the ratio of time to duration matters to the curve, so progress is passed as 0 to 100 of
  // 100. Start leaves Timing untouched.
  SetValue(AnimationEase(Position * 100, StartValue, EndValue - StartValue, 100, Timing));
  return true;
}

String TAnimatedFloat::AsString() {
  return Format(u"from %f to %f, time %d",
                {static_cast<double>(StartValue), static_cast<double>(EndValue), AllTime});
}

// --- TAnimatedElement -------------------------------------------------------------------

namespace {
std::atomic<TStyleAnimationFunc> GStyleAnimationFunc{nullptr};

TCSSAnimation* StyleAnimationOf(TObject* Element) {
  if (!Element) return nullptr;
  // The pointer is loaded once, so the test and the call see the same function. Its answer is
  // final: a null from it does not fall back to the computed style.
  if (TStyleAnimationFunc f = GStyleAnimationFunc.load()) return f(Element);
  // Without an installed lookup, a styled node's computed style answers.
  if (!Element->Is<TStyledHTMLNode>()) return nullptr;
  TBaseElementStyle* style = static_cast<TStyledHTMLNode*>(Element)->BaseStyle();
  return style ? style->AnimationObject() : nullptr;
}
}  // namespace

void SetStyleAnimationFunc(TStyleAnimationFunc Func) { GStyleAnimationFunc.store(Func); }
TStyleAnimationFunc StyleAnimationFunc() { return GStyleAnimationFunc.load(); }

bool TAnimatedElement::Active() {
  TCSSAnimation* a = StyleAnimationOf(Element);
  // The flag is read atomically, and an animation with no iterations left counts as inactive even
  // while it is set.
  return a && std::atomic_ref<bool>(a->Active).load(std::memory_order_relaxed) && a->Iterations != 0;
}

bool TAnimatedElement::NextStep(int StepTime) {
  TCSSAnimation* a = StyleAnimationOf(Element);
  return a ? a->Advance(StepTime) : false;
}

}  // namespace ht
