// The animated values the ticker advances: a colour interpolator (linear on
// premultiplied colour), a float interpolator with easing curves, and the
// element animation that forwards to the running CSS keyframe animation of
// an element's computed style.
#pragma once

#include <cstdint>

#include "base/object.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"

namespace ht {

class TCSSAnimation;
class TCSSTransition;

// The easing curve at time T of Duration, from Start by Change (single
// precision): quadratic in-out (ease), quadratic in, quadratic out, cubic
// in-out, linear.
float AnimationEase(float T, float Start, float Change, float Duration, TCSSTiming Timing);

class TAbstractAnimation : public TObject {
 public:
  virtual bool Active() = 0;
  // Advances by StepTime ms; True when the value changed.
  virtual bool NextStep(int StepTime) = 0;
  virtual String AsString() { return String(); }

  TObject* Element = nullptr;  // the element animated
  bool NeedRecalc = false;     // a change needs a new layout
  bool ChangeStyle = false;    // a change needs a restyle
  TCSSTiming Timing = tmEase;
  TCSSTransition* Transition = nullptr;  // the CSS transition served, if any
  TCSSAnimation* Animation = nullptr;    // the CSS animation served, if any
};

class TAnimatedProperty : public TAbstractAnimation {
 public:
  // Running while Position is more than 0.0001 away from 1.
  bool Active() override;
  // Sets the value for AllSteps ms of elapsed time.
  virtual bool StepValue(int AllSteps) = 0;

  int AllTime = 0;     // ms
  int Steps = 0;
  int Delay = 0;       // ms left before starting
  int StartDelay = 0;  // ms
  float Position = 0;  // 0 to 1
};

class TAnimatedColor : public TAnimatedProperty {
 public:
  // Writes the start colour; without a delay the first 10 ms step is taken
  // at once.
  void Start(uint32_t AStartValue, uint32_t AEndValue, int ATime, int ADelay, uint32_t* AValue);
  bool NextStep(int StepTime) override;
  bool StepValue(int AllSteps) override;
  void SetValue(uint32_t C);

  uint32_t StartValue = 0, EndValue = 0;  // ARGB
  uint32_t* Value = nullptr;              // the colour animated
  int TimeSum = 0;                        // elapsed ms
  uint32_t LastValue = 0;
};

class TAnimatedFloat : public TAnimatedProperty {
 public:
  // Start and end closer than 0.00001: the end is written and nothing runs.
  void Start(float AStartValue, float AEndValue, int ATime, int ADelay, float* AValue);
  bool NextStep(int StepTime) override;
  bool StepValue(int AllSteps) override;
  // Values within half a percent of the whole change snap to the end.
  void SetValue(float X);
  // "from 0.00 to 1.00, time 300".
  String AsString() override;

  float StartValue = 0, EndValue = 0;
  int TimeSum = 0;
  float* Value = nullptr;  // the value animated
};

// The running CSS animation of an element, or nil. By default a styled
// node's computed style answers; a layer with elements of its own (or a
// test) may install another lookup.
using TStyleAnimationFunc = TCSSAnimation* (*)(TObject* Element);
void SetStyleAnimationFunc(TStyleAnimationFunc Func);
TStyleAnimationFunc StyleAnimationFunc();

class TAnimatedElement : public TAbstractAnimation {
 public:
  // The style's animation is Active and has iterations left.
  bool Active() override;
  // Advance of the style's animation; False without one.
  bool NextStep(int StepTime) override;
};

}  // namespace ht
