// A headless panel on the measuring surface inside a form, with a document
// class that counts its builds, layouts and paints, a panel that logs what
// it hands the document, and an animation ticker on a fake clock that the
// tests advance together with the framework's clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htmldraw/dom/animationthread.h"
#include "htmldraw/layout/inline/textelement.h"
#include "support/engine.h"
#include "support/manual_clock.h"
#include "support/probe_canvas.h"

namespace ht::test {

// Counts Parse calls, layouts (each CalcSize ends with PlacePositioned) and
// paints, and logs the wheel turns it is handed.
class TCountingDocument : public THtDocument {
 public:
  TCountingDocument(const THtCanvasClass* ACanvasClass, bool AThreaded) : THtDocument(ACanvasClass, AThreaded) {
    BeforePaint = [this](TObject*) {
      ++Draws;
      DrawDocY = Scene.OffsetY;
      DrawSceneScrollY = Scene.ScrollY;
    };
  }
  void Parse(const String& HTML, THtmlEncoding AEncoding, int ACodePage) override {
    ++Parses;
    LastEncoding = AEncoding;
    THtDocument::Parse(HTML, AEncoding, ACodePage);
  }
  void PlacePositioned() override {
    ++Layouts;
    THtDocument::PlacePositioned();
  }
  void OnMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override {
    Wheels.push_back(WheelDelta);
    THtDocument::OnMouseWheel(Shift, WheelDelta, MousePos);
  }
  int Parses = 0;
  int Layouts = 0;
  int Draws = 0;
  float DrawDocY = 0;
  float DrawSceneScrollY = 0;
  std::vector<int> Wheels;
  THtmlEncoding LastEncoding = heDefault;
};

// Polls Done (work on other threads), running what they queue for the main
// thread meanwhile, as a host's main loop does; false only when it never
// holds within a minute, a deadline only a hang reaches.
template <class F>
bool WaitUntil(F Done) {
  for (int i = 0; i < 6000; ++i) {
    if (Done()) return true;
    MainThreadQueue().ProcessQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Done();
}

class TTestPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::DoCalcContentBounds;

  // Closed by TImageGate: the panel's own image requests wait on the
  // loader thread until it opens. (The host's OnGetImage runs on the main
  // thread, so a handler that waited there would stall the whole test.)
  struct TGate {
    std::mutex M;
    std::condition_variable C;
    bool Open = true;
  };
  std::shared_ptr<TGate> Gate = std::make_shared<TGate>();

  THtBytes DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element) override {
    {
      std::unique_lock<std::mutex> lock(Gate->M);
      Gate->C.wait(lock, [&] { return Gate->Open; });
    }
    return THtPanel::DefaultGetImage(Sender, Url, Element);
  }
};

// Holds the panel's background image requests on the loader thread until
// Release (or the gate's end), so a test sees images still loading.
class TImageGate {
 public:
  explicit TImageGate(TTestPanel* Panel) : FGate(Panel->Gate) {
    std::lock_guard<std::mutex> lock(FGate->M);
    FGate->Open = false;
  }
  ~TImageGate() { Release(); }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(FGate->M);
      FGate->Open = true;
    }
    FGate->C.notify_all();
  }

 private:
  std::shared_ptr<TTestPanel::TGate> FGate;
};

// A 300 x 200 panel at (0, 0) of a 400 x 300 form; the document is 1000
// pixels tall unless a test sets other HTML.
class PanelTest : public EngineTest {
 protected:
  void SetUp() override {
    // Pinned fonts for the tests that paint through the screen canvas.
    static const bool fonts = LoadFontConfiguration(HT_FONT_CONFIG);
    ASSERT_TRUE(fonts);
    EngineTest::SetUp();
    clock = std::make_shared<TManualClock>();
    ticker.reset(NewObject<TAnimationThread>(THtAnimationEnvironment{clock, nullptr, nullptr}));
    form = MakeOwned<TCustomForm>();
    form->SetSize(400, 300);
    panel = new TTestPanel(form.get());
    panel->SetAnimationThread(ticker.get());
    // Measures like the measuring surface and takes the document's painting.
    panel->SetCanvasClass(TProbeCanvas::StaticClass());
    panel->DocumentClass = DocumentClassOf<TCountingDocument>();
    panel->SetBounds(0, 0, 300, 200);
    panel->SetParent(form.get());
  }
  void TearDown() override {
    form.reset();
    ticker.reset();
  }

  TCountingDocument* Doc() { return static_cast<TCountingDocument*>(panel->Doc()); }
  // Builds and paints once, so that the document takes pointer input.
  void Show(const String& Html) {
    Build(Html);
    Paint();
  }
  THeadlessPlatform& HP() { return HeadlessPlatform(); }
  static String Tall(int Height = 1000) {
    return u"<html><body style=\"margin:0\"><div style=\"height:" + IntToStr(Height) +
           u"px\">text</div></body></html>";
  }
  void Build() { Build(Tall()); }
  void Build(const String& Html) { panel->HTML()->SetText(Html); }
  // Advances the framework clock in 5 ms steps and the ticker every 10 ms.
  void Run(int Ms) {
    for (int t = 0; t < Ms; t += 5) {
      clock->Now += 5;
      if (clock->Now % 10 == 0) ticker->Tick();
      HP().Advance(5);
    }
  }
  TBitmap* Paint() { return HP().PaintForm(form.get()); }

  std::shared_ptr<TManualClock> clock;
  TOwned<TAnimationThread> ticker;
  TOwned<TCustomForm> form;
  TTestPanel* panel = nullptr;
};

}  // namespace ht::test
