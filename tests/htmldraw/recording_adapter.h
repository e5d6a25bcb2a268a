// A script adapter that records what it is asked to run, for the tests of
// element events; a test can hook a step into each run.
#pragma once

#include <functional>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "htutils/strutils.h"

namespace ht::test {

class TRecordingAdapter : public THtScriptAdapter {
 public:
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Calls.push_back(u"run " + Element->FTag + u" " + Event + u" " + Script);
    if (OnRun) OnRun(Element, Event);
  }
  Variant RunFunction(TElement* Element, TObject* Func, const Variant& Params) override {
    Calls.push_back(u"function " + Element->FTag + u" " + IntToStr(Params.ArrayHighBound() + 1));
    LastFunc = Func;
    return Variant(int32_t(7));
  }
  std::vector<String> Calls;
  TObject* LastFunc = nullptr;
  std::function<void(TElement* Element, const String& Event)> OnRun;
};

}  // namespace ht::test
