/*
 * Turns the rules of keyframe blocks into percentage-ordered step lists and keeps the clock of an
 * animation that runs over such percentages. AddFrame finds or creates the list for a name, and
 * AddSteps files the rule under each percentage it names. On the timing side, Advance and
 * CurrentStep work as a handshake: Advance picks the next step, and CurrentStep marks the present
 * one applied, without which Step does not move on.
 */
#include "htmlcss/csskeyframes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"

namespace ht {

HT_IMPLEMENT_CLASS(TCSSKeyFrameList, TIDListClassOf<TCSSKeyFrameList>, TIDList)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSKeyFrameMap, THtObjectDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSAnimation, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSTransition, TObject)

namespace {

// A step percentage without its "%": a plain decimal number with "." as the
// separator, whatever the locale.
bool StepNumber(StringView S, double& V) {
  std::string a;
  for (Char c : S) {
    if (c > 0x7F) return false;
    a += static_cast<char>(c);
  }
  size_t b = a.find_first_not_of(" \t\r\n");
  size_t e = a.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  const char* first = a.data() + b;
  const char* last = a.data() + e + 1;
  // from_chars takes no leading plus sign, so it is skipped here.
  if (*first == '+') ++first;
  auto r = std::from_chars(first, last, V, std::chars_format::general);
  // The whole text must be consumed, and isfinite turns away "inf" and "nan", which from_chars
  // accepts.
  return r.ec == std::errc() && r.ptr == last && std::isfinite(V);
}

}  // namespace

// --- keyframe lists ----------------------------------------------------------------

void TCSSKeyFrameList::AddSteps(TCSSSection* Rule) {
  if (!Rule || !Rule->Selectors) return;
  for (int i = 0; i < Rule->Selectors->Count(); ++i) {
    const String& tag = Rule->Selectors->Items(i)->Tag;
    double v;
    if (tag == u"from") {
      v = 0;
    } else if (tag == u"to") {
      v = 100;
    } else {
      if (tag.empty() || !StepNumber(StringView(tag).substr(0, tag.size() - 1), v)) continue;
    }
    // Tested before rounding, so 100.4 is dropped, not rounded to 100.
    if (v < 0 || v > 100) continue;
    AddObject(static_cast<int32_t>(std::nearbyint(v)), Rule);
  }
}

TCSSKeyFrameMap::TCSSKeyFrameMap()
    : THtObjectDictionary(16, false, KeyFieldOffset<&TCSSKeyFrameList::Name>()),
      Owned(new THtObjectList(true)) {}

TCSSKeyFrameMap::~TCSSKeyFrameMap() {
  // The entries point at lists that Owned frees, so they go first.
  Clear();
  delete Owned;
}

// A repeated name adds its steps to the existing list. The map takes over Rule even if no selector
// gives a step.
void TCSSKeyFrameMap::AddFrame(StringView Name, TCSSSection* Rule) {
  TCSSKeyFrameList* list = Find(Name);
  if (!list) {
    list = new TCSSKeyFrameList;
    list->Name = String(Name);
    Add(list->Name, list);
    Owned->Add(list);
    FOwnedSet.insert(list);
  }
  list->AddSteps(Rule);
  // A rule passed in twice is stored once, otherwise Owned would delete it twice.
  if (Rule && FOwnedSet.insert(Rule).second) Owned->Add(Rule);
}

TCSSKeyFrameList* TCSSKeyFrameMap::Find(StringView Name) const {
  return static_cast<TCSSKeyFrameList*>(THtObjectDictionary::Find(Name));
}

// --- animation state ---------------------------------------------------------------

int TCSSAnimation::CurrentStep() {
  const int count = static_cast<int>(Steps.size());
  if (Elapsed == 0) {
    // Steps 0, 50, 100 with Duration 2000 give (50 - 0) * 2000 / 100 = 1000 ms.
    StepTime = count >= 2 ? static_cast<int>(static_cast<int64_t>(Steps[1] - Steps[0]) * Duration / 100) : Duration;
    return 0;
  }
  StepApplied = true;
  if (Step > 0 && Step < count)
    StepTime = static_cast<int>(static_cast<int64_t>(Steps[static_cast<size_t>(Step)] - Steps[static_cast<size_t>(Step - 1)]) * Duration / 100);
  else
    StepTime = 0;
  return Step;
}

float TCSSAnimation::Progress() const {
  if (Elapsed < 0) return -1;
  // An animation of no duration is over as soon as it has started.
  if (Duration <= 0) return Elapsed > 0 ? 100.0f : 0.0f;
  return static_cast<float>(Elapsed) * 100.0f / static_cast<float>(Duration);
}

bool TCSSAnimation::Advance(int Milliseconds) {
  const int count = static_cast<int>(Steps.size());
  if (Duration <= 0 || count < 2) return false;
  if (Delay > 0) {
    Delay = static_cast<int>(std::max<int64_t>(INT32_MIN, int64_t(Delay) - Milliseconds));
    if (Delay > 0) return false;
  }
  // Uses the progress before this tick's time is added: with steps 0, 50, 100, Duration 1000 and
  // Elapsed 600, progress is 60 and NewStep becomes 2.
  if (Elapsed > 0) {
    const float p = Progress();
    NewStep = count;
    for (int i = 1; i < count; ++i)
      if (static_cast<float>(Steps[static_cast<size_t>(i)]) >= p) {
        NewStep = i;
        break;
      }
  }
  bool result = NewStep >= count || NewStep != Step || Elapsed < 0;
  if (NewStep >= 0 && NewStep < count && StepApplied && NewStep != Step) {
    Step = NewStep;
    StepApplied = false;
  }
  // The lower bound of 1 takes Elapsed off its special values 0 and -1.
  Elapsed = static_cast<int>(std::clamp<int64_t>(int64_t(Elapsed) + Milliseconds, 1, INT32_MAX));
  if (Elapsed > Duration) {
    // A negative count is never reduced, so it repeats endlessly.
    if (Iterations > 0) --Iterations;
    Elapsed = -1;
    NewStep = 0;
    result = result || Iterations != 0;
    if (StepApplied && Step != 0) {
      Step = 0;
      StepApplied = false;
    }
  }
  // Keeps asking for a restyle while a chosen step still waits to be taken.
  if (Step != NewStep && Iterations != 0) result = true;
  return result;
}

// Value, Color, Running and Animator keep the target's own state.
void TCSSTransition::Assign(const TCSSTransition* Source) {
  if (!Source) return;
  Duration = Source->Duration;
  Delay = Source->Delay;
  Timing = Source->Timing;
  Prop = Source->Prop;
}

}  // namespace ht
