// A headless panel on the measuring surface inside a form, with a document
// class that counts its builds, layouts and paints, a panel that logs what
// it hands the document, and an animation ticker on a fake clock that the
// tests advance together with the framework's clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htmldraw/animationthread.h"
#include "htmldraw/textelement.h"
#include "support/engine.h"
#include "support/manual_clock.h"
#include "support/probe_canvas.h"

namespace ht::test {

// Counts Parse calls and layouts (each CalcSize ends with PlacePositioned).
class TCountingDocument : public THtDocument {
 public:
  using THtDocument::THtDocument;
  void Parse(const String& HTML, THtmlEncoding AEncoding, int ACodePage) override {
    ++Parses;
    LastEncoding = AEncoding;
    THtDocument::Parse(HTML, AEncoding, ACodePage);
  }
  void PlacePositioned() override {
    ++Layouts;
    THtDocument::PlacePositioned();
  }
  int Parses = 0;
  int Layouts = 0;
  THtmlEncoding LastEncoding = heDefault;
};

class TTestPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::DoCalcContentBounds;

  int Draws = 0;
  float DrawDocY = 0;
  float DrawSceneScrollY = 0;
  std::vector<std::string> Log;
  // The element the document reports clicked on the next release.
  std::vector<TElement*> ClickOnRelease;
  // The element and position a press puts the caret at.
  TElement* CaretElement = nullptr;
  bool ImagesLoaded = true;
  TAlphaColor FillColor = 0xFFFFFFFF;
  std::function<void()> OnDocRelease;

 protected:
  // Paints the view in FillColor instead of the document, so pictures
  // do not depend on the measuring surface (which draws nothing).
  void DocDraw(TCanvas* Canvas, const TRect& ViewPort, float DocX, float DocY) override {
    ++Draws;
    DrawDocY = DocY;
    DrawSceneScrollY = FDoc->Scene.ScrollY;
    THtPanel::DocDraw(Canvas, ViewPort, DocX, DocY);
    Canvas->FillRect(TRectD{0, 0, double(ViewPort.Right), double(ViewPort.Bottom)}, 0, 0, AllCorners, 1,
                     TBrush(bkSolid, FillColor));
  }
  void DocMouseDown(int X, int Y, bool Down, TShiftState Shift) override {
    Log.push_back(std::string(Down ? "press " : "release ") + std::to_string(X) + "," + std::to_string(Y) +
                  (Shift.Contains(ssDouble) ? " double" : ""));
    if (Down && CaretElement) {
      FDoc->Selection->StartElement = FDoc->Selection->EndElement = CaretElement;
      FDoc->Selection->StartPos = FDoc->Selection->EndPos = 1;
    }
    if (!Down) {
      for (TElement* e : ClickOnRelease) FDoc->OnClick(e);
      if (OnDocRelease) OnDocRelease();
    }
  }
  void DocMouseMove(int X, int Y, TShiftState) override {
    Log.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
  }
  void DocMouseWheel(TShiftState, int WheelDelta, const TPoint&) override {
    Log.push_back("wheel " + std::to_string(WheelDelta));
  }
  bool DocGetNearestElement(int, int, TElement*& E, int& Pos) override {
    E = CaretElement;
    Pos = 2;
    return E != nullptr;
  }
  void DocSelectWordAt(TElement*, int Pos) override { Log.push_back("word " + std::to_string(Pos)); }
  void DocSelectPara(TElement*) override { Log.push_back("para"); }
  bool DocAllImagesLoaded() override { return ImagesLoaded; }
};

// A 300 x 200 panel at (0, 0) of a 400 x 300 form; the document is 1000
// pixels tall unless a test sets other HTML.
class PanelTest : public EngineTest {
 protected:
  void SetUp() override {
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
