// CSS animations and transitions as the CSS engine keeps them: the
// @keyframes blocks of a style sheet (by name, steps sorted by percentage),
// the state of one running keyframe animation, which decides the step whose
// declarations apply at each moment, and the settings of one transition.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/ustring.h"
#include "htdictionary/dictionary.h"
#include "htmlcss/cssenums.h"
#include "htutils/lists.h"

namespace ht {

class TCSSSection;
class TCSSPropRec;

// One @keyframes block: each item's id is a step percentage (0 to 100), its
// object the step's rule; sorted by id, equal ids in insertion order.
class TCSSKeyFrameList : public TIDList {
  HT_CLASS(TCSSKeyFrameList, TIDListClass)
 public:
  explicit TCSSKeyFrameList(int ACapacity = 0) : TIDList(ACapacity) {}
  // Adds a step for each selector of Rule: "from" 0, "to" 100, else the
  // percentage (read with "." as the decimal separator), rounded; values
  // outside 0..100 and text that is no number add nothing.
  void AddSteps(TCSSSection* Rule);
  TCSSSection* Rule(int Index) const { return static_cast<TCSSSection*>(GetObject(Index)); }

  String Name;
};

// The @keyframes blocks of one style sheet, by name. The dictionary does not
// own; Owned holds every list and every step rule given to the map.
class TCSSKeyFrameMap : public THtObjectDictionary {
  HT_SIMPLE_CLASS(TCSSKeyFrameMap)
 public:
  TCSSKeyFrameMap();
  ~TCSSKeyFrameMap() override;

  void AddFrame(StringView Name, TCSSSection* Rule);
  TCSSKeyFrameList* Find(StringView Name) const;

  THtObjectList* Owned;

 private:
  std::unordered_set<const TObject*> FOwnedSet;  // what Owned holds, for the "once" test
};

using TCSSAnimationSteps = std::vector<int>;

// The state of one running keyframe animation.
class TCSSAnimation : public TObject {
  HT_SIMPLE_CLASS(TCSSAnimation)
 public:
  TCSSAnimation() = default;

  // The index of the step whose declarations apply now (fills StepTime).
  int CurrentStep();
  // Percentage of the iteration done; -1 after an iteration ended.
  float Progress() const;
  // Moves the clock on; True when the element must be restyled.
  bool Advance(int Milliseconds);

  int Step = 0;
  int NewStep = 0;
  bool StepApplied = false;
  String Name;
  int Duration = 0;  // milliseconds of one iteration
  int Delay = 0;     // milliseconds still to wait
  TCSSTiming Timing = tmEase;
  int Elapsed = 0;      // 0 before the start, -1 after an iteration ended
  int Iterations = 1;   // -1 for "infinite"
  // Whether the element's style declares the animation. The cascade alone
  // writes it, once per cascade and atomically (std::atomic_ref): the
  // ticker reads it unlocked.
  bool Active = false;
  TCSSAnimationSteps Steps;
  int StepTime = 0;
};

// The settings of one property transition.
class TCSSTransition : public TObject {
  HT_SIMPLE_CLASS(TCSSTransition)
 public:
  // Copies Duration, Delay, Timing and Prop.
  void Assign(const TCSSTransition* Source);

  int Duration = 0;  // milliseconds
  int Delay = 0;     // milliseconds
  float Value = 0;   // the running value of the animated property
  // The running colour (ARGB) of a colour property; written whole by the
  // ticker beside Value.
  uint32_t Color = 0;
  TCSSTiming Timing = tmEase;
  TCSSPropRec* Prop = nullptr;  // nil for "all"
  bool Running = false;
  TObject* Animator = nullptr;  // the animated-value object running it (not owned here)
};

}  // namespace ht
