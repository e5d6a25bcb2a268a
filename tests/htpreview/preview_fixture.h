// The print preview under test: a document paged on a recording surface
// that measures like the measuring surface, shown by a controller in three
// host panels of a headless form (preview, thumbnails, search hits) whose
// surface is the probe. Panel size, DPI and scale are the test's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/htpreview/htpreview.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/metarecords.h"
#include "htcanvas/pages.h"
#include "htmldraw/dom/animationthread.h"
#include "support/engine.h"
#include "support/manual_clock.h"
#include "support/probe_canvas.h"

namespace ht::test {

class TPreviewPagedCanvasClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  const THtCanvasClass* RefCanvas() const override { return TMeasureCanvas::StaticClass(); }
};

class TPreviewPagedCanvas : public THtMetaCanvas {
  HT_CLASS(TPreviewPagedCanvas, TPreviewPagedCanvasClass)
};

inline auto TPreviewPagedCanvas::StaticClass() noexcept -> const TPreviewPagedCanvasClass* {
  static const THtCanvasClassOf<TPreviewPagedCanvas, TPreviewPagedCanvasClass> meta(u"TPreviewPagedCanvas",
                                                                                  THtMetaCanvas::StaticClass());
  return &meta;
}
inline const TClass* TPreviewPagedCanvas::ClassType() const noexcept { return StaticClass(); }

// Records the calls of the operations the window's controller fills.
class TTestController : public THtPreviewController {
 public:
  using THtPreviewController::THtPreviewController;
  void SetPage(int Value) override {
    SetPageCalls.push_back(Value);
    THtPreviewController::SetPage(Value);
  }
  void PageSetup() override { Calls.push_back("PageSetup"); }
  void SaveAs(const String& AFormat) override { Calls.push_back("SaveAs " + StringToUTF8(AFormat)); }
  void OpenBrowser() override { Calls.push_back("OpenBrowser"); }
  void ShowSearch() override { Calls.push_back("ShowSearch"); }
  void ShowThumbnails() override { Calls.push_back("ShowThumbnails"); }
  std::vector<int> SetPageCalls;
  std::vector<std::string> Calls;
};

// What the preview window's style sheets give the sheets: rows of sheets,
// one row in column view, dimmed sheets.
inline const char16_t kPreviewStyles[] =
    u".page {display: inline-block; vertical-align: top} body.column #container {white-space: nowrap} "
    u".blended {opacity: 0.3}";

// The search panel's: one hit link a line.
inline const char16_t kSearchStyles[] = u"a {display: block}";

// N paragraphs of 100 px lines on A4 pages at 96 DPI.
inline String PagedLines(int N, const String& Head = String()) {
  String s = u"<style>p {margin:0; font-size:100px; line-height: 100px}" + Head + u"</style><body style='margin:0'>";
  for (int i = 0; i < N; ++i) s += u"<p>line" + IntToStr(i) + u"</p>";
  return s + u"</body>";
}

// N pages, page i showing "page<i>" and Extra[i] when given.
inline String PagesOf(int N, const std::vector<String>& Extra = {}) {
  String s = u"<body style='margin:0'>";
  for (int i = 0; i < N; ++i)
    s += u"<p style='page-break-after: always; margin: 0'>page" + IntToStr(i) +
         (i < static_cast<int>(Extra.size()) ? u" " + Extra[static_cast<size_t>(i)] : String()) + u"</p>";
  return s + u"</body>";
}

class PreviewTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock = std::make_shared<TManualClock>();
    ticker.reset(NewObject<TAnimationThread>(THtAnimationEnvironment{clock, nullptr, nullptr}));
    form = MakeOwned<TCustomForm>();
    form->SetSize(1300, 1000);
    preview = AddPanel(0, 0, 1030, 900);
    // Zoomed sheets flow in the zoomed width, as the preview window has it.
    preview->AdaptiveZoom = true;
    thumbs = AddPanel(1030, 0, 150, 900);
    search = AddPanel(1180, 0, 120, 900);
    controller.reset(NewObject<TTestController>(preview, thumbs, search));
  }
  void TearDown() override {
    controller.reset();
    form.reset();
    ticker.reset();
  }
  THtPanel* AddPanel(int X, int Y, int W, int H) {
    auto* p = new THtPanel(form.get());
    p->SetAnimationThread(ticker.get());
    p->SetCanvasClass(TProbeCanvas::StaticClass());
    p->SetBounds(X, Y, W, H);
    p->SetParent(form.get());
    return p;
  }

  // A document paged on the recording surface (not owned by anyone yet).
  static THtDocument* Paged(const String& Html) {
    THtDocument* d = NewObject<THtDocument>(TPreviewPagedCanvas::StaticClass(), false);
    d->Parse(Html, heUTF16, 0);
    d->GeneratePagesForPrint(0, 0, false, 0);
    return d;
  }
  // Pages Html and shows it as the preview window does.
  void Show(const String& Html) {
    for (THtPanel* p : {preview, thumbs}) p->Styles()->SetText(kPreviewStyles);
    search->Styles()->SetText(kSearchStyles);
    // The previous print document is the window's to free, once the panels
    // show the new one.
    THtDocument* old = controller->PrintDoc();
    controller->SetPrintDoc(Paged(Html));
    controller->GeneratePreview();
    FreeObject(old);
    Layout();
  }
  void Layout() { HeadlessPlatform().PaintForm(form.get()); }
  static std::string Html(THtPanel* P) { return StringToUTF8(TrimRight(P->HTML()->Text())); }
  int Pages() const { return controller->PrintDoc()->Surface->PageCount(); }
  THtDocument* PreviewDoc() const { return preview->Doc(); }
  THtDocument* ThumbDoc() const { return thumbs->Doc(); }
  TElement* Sheet(THtDocument* D, int Number) { return D->GetElementbyId(u"page" + IntToStr(Number)); }
  // The ids of the elements of D that carry Class, joined by " ".
  static std::string WithClass(THtDocument* D, const String& Class) {
    std::string r;
    for (TElement* e = D->NextElement(); e; e = e->NextElement())
      if (e->HasClass(Class)) r += (r.empty() ? "" : " ") + StringToUTF8(e->GetAttribute(u"id"));
    return r;
  }
  // A point of the form on element E of panel P, (DX, DY) document pixels
  // from the element's corner.
  static TPointF At(THtPanel* P, TElement* E, float DX = 20, float DY = 20) {
    const TPointF v = P->Doc()->DocumenttoViewport(TPointF{E->PageX() + DX, E->PageY() + DY});
    return TPointF{P->X() + v.X, P->Y() + v.Y};
  }
  // A click on the form, far enough in time from the last one not to be
  // taken for its second half.
  void Click(const TPointF& P, TShiftState Shift = {}) {
    HeadlessPlatform().Advance(1000);
    HeadlessPlatform().Click(form.get(), mbLeft, P.X, P.Y, Shift);
  }
  // A press, a move with the left button held and a release on the form.
  void Down(const TPointF& P, TShiftState Shift) {
    HeadlessPlatform().Advance(1000);
    HeadlessPlatform().MouseDown(form.get(), mbLeft, P.X, P.Y, Shift);
  }
  void Move(const TPointF& P, TShiftState Shift) {
    Shift.Include(ssLeft);
    HeadlessPlatform().MouseMove(form.get(), P.X, P.Y, Shift);
  }
  void Up(const TPointF& P, TShiftState Shift) { HeadlessPlatform().MouseUp(form.get(), mbLeft, P.X, P.Y, Shift); }
  // Advances the framework clock in 5 ms steps and the ticker every 10 ms
  // (smooth scrolls run their course).
  void Run(int Ms) {
    for (int t = 0; t < Ms; t += 5) {
      clock->Now += 5;
      if (clock->Now % 10 == 0) ticker->Tick();
      HeadlessPlatform().Advance(5);
    }
  }
  static THtPageMeta* PageMeta(THtDocument* D, int I) { return ObjectAs<THtPageMeta>(D->Surface->Page(I)); }

  std::shared_ptr<TManualClock> clock;
  TOwned<TAnimationThread> ticker;
  TOwned<TCustomForm> form;
  THtPanel* preview = nullptr;
  THtPanel* thumbs = nullptr;
  THtPanel* search = nullptr;
  TOwned<TTestController> controller;
};

}  // namespace ht::test
