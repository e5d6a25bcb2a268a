// The preview window under test: a headless form made by CreateNew with its
// frame, the panels drawing on the probe whose print surface is the
// measuring recording surface, timers on the headless clock, dialogs
// answering what each test presets.
#pragma once

#include "editor/hteditcontext/contextpanel.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "framework/dialogs.h"
#include "framework/printer.h"
#include "preview_fixture.h"

namespace ht::test {

// The recording surface whose Print only runs the print dialog.
class TFramePagedCanvas : public TPreviewPagedCanvas {
  HT_CLASS(TFramePagedCanvas, TPreviewPagedCanvasClass)
 public:
  bool Print(TObject* PrintDialog, const String&) override {
    auto* d = ObjectAs<TPrintDialog>(PrintDialog);
    return d && d->Execute();
  }
};

inline auto TFramePagedCanvas::StaticClass() noexcept -> const TPreviewPagedCanvasClass* {
  static const THtCanvasClassOf<TFramePagedCanvas, TPreviewPagedCanvasClass> meta(u"TFramePagedCanvas",
                                                                                 TPreviewPagedCanvas::StaticClass());
  return &meta;
}
inline const TClass* TFramePagedCanvas::ClassType() const noexcept { return StaticClass(); }

class TPreviewProbeClass : public TProbeCanvasClass {
 public:
  using TProbeCanvasClass::TProbeCanvasClass;
  const THtCanvasClass* PrintCanvasClass() const override { return TFramePagedCanvas::StaticClass(); }
};

class TPreviewProbe : public TProbeCanvas {
  HT_CLASS(TPreviewProbe, TPreviewProbeClass)
};

inline auto TPreviewProbe::StaticClass() noexcept -> const TPreviewProbeClass* {
  static const THtCanvasClassOf<TPreviewProbe, TPreviewProbeClass> meta(u"TPreviewProbe", TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TPreviewProbe::ClassType() const noexcept { return StaticClass(); }

// A surface class whose documents cannot be made: preparing on it raises.
class TBrokenSurfaceClass : public TPreviewProbeClass {
 public:
  using TPreviewProbeClass::TPreviewProbeClass;
  const THtCanvasClass* PrintCanvasClass() const override { return this; }
  THtCanvas* Create() const override { throw Exception(u"no surface"); }
};
inline const TBrokenSurfaceClass* BrokenSurface() {
  static const TBrokenSurfaceClass meta(u"TBrokenSurface", TPreviewProbe::StaticClass());
  return &meta;
}

// A screen surface whose print surface cannot be made.
class TBrokenPrintClass : public TPreviewProbeClass {
 public:
  using TPreviewProbeClass::TPreviewProbeClass;
  const THtCanvasClass* PrintCanvasClass() const override { return BrokenSurface(); }
};
inline const TBrokenPrintClass* BrokenPrint() {
  static const TBrokenPrintClass meta(u"TBrokenPrint", TPreviewProbe::StaticClass());
  return &meta;
}

class FrameTest : public EngineTest {
 protected:
  // The tab strip draws its captions with the pinned fonts.
  static void SetUpTestSuite() { ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG)); }
  void SetUp() override {
    EngineTest::SetUp();
    savedCanvas = DefaultCanvasClass;
    DefaultCanvasClass = TPreviewProbe::StaticClass();
    clock = std::make_shared<TManualClock>();
    ticker.reset(NewObject<TAnimationThread>(THtAnimationEnvironment{clock, nullptr, nullptr}));
    form.reset(THackForm::CreateNew(nullptr, 1200, 800, u"Preview"));
    pf = form->PF;
    for (THtPanel* p : {pf->PreviewPanel, pf->ThumbPanel, pf->SearchPanel}) {
      p->SetAnimationThread(ticker.get());
      p->SetCanvasClass(TPreviewProbe::StaticClass());
    }
    pf->SaveDialog->OnExecute = [this](TSaveDialog& D) {
      saveIndexes.push_back(D.FilterIndex);
      D.FileName = saveName;
      return !saveName.empty();
    };
    pf->PrintDialog1->OnExecute = [this](TPrintDialog&) {
      ++printDialogs;
      return false;
    };
  }
  void TearDown() override {
    form.reset();
    ticker.reset();
    HeadlessPlatform().OnModal = nullptr;
    DefaultCanvasClass = savedCanvas;
  }
  THtFMXPreviewController* C() const { return pf->Controller; }
  void Prepare(const String& Html) {
    pf->Prepare(Html, nullptr, String());
    Layout();
  }
  void Layout() { HeadlessPlatform().PaintForm(form.get()); }
  // Shows the form (building the toolbar) and lets the toolbar window come up.
  void ShowWindow() {
    form->Show();
    HeadlessPlatform().Advance(1000);
    Layout();
  }
  void Key(uint16_t K, char16_t Ch = 0) { HeadlessPlatform().KeyDown(form.get(), K, Ch); }
  void Char(char16_t Ch) { Key(0, Ch); }
  THtDocument* Bar() const { return pf->Toolbar ? pf->Toolbar->Document() : nullptr; }
  std::string BarText(const char16_t* Id) const {
    TElement* e = Bar() ? Bar()->GetElementbyId(Id) : nullptr;
    return e ? StringToUTF8(Trim(e->InnerText())) : std::string("<none>");
  }
  int Pages() const { return C()->PrintDoc()->Surface->PageCount(); }
  // The toolbar item of that id.
  THtEditContextItem* Item(const char16_t* Id) const {
    for (int i = 0; i < pf->Toolbar->Count(); ++i)
      if (pf->Toolbar->GetItem(i)->Id == Id) return pf->Toolbar->GetItem(i);
    return nullptr;
  }
  void ClickItem(const char16_t* Id) {
    THtEditContextItem* it = Item(Id);
    it->OnClick(it->SelfElement(), mbLeft, {});
  }
  // The row of an item's open list whose attribute has that value (nil:
  // the list's body).
  TElement* ListRow(const char16_t* Id, const String& Attr, const String& Value) {
    THtDocument* d = Item(Id)->Submenu()->Document();
    for (TElement* e = d->NextElement(); e; e = e->NextElement())
      if (Value.empty() ? e->Tag() == u"body" : e->GetAttribute(Attr) == Value) return e;
    return nullptr;
  }
  // The ids of the elements of D that carry Class, joined by " ".
  static std::string WithClass(THtDocument* D, const String& Class) {
    std::string r;
    for (TElement* e = D->NextElement(); e; e = e->NextElement())
      if (e->HasClass(Class)) r += (r.empty() ? "" : " ") + StringToUTF8(e->GetAttribute(u"id"));
    return r;
  }
  void ClickRow(const char16_t* Id, TElement* Row) { Item(Id)->Submenu()->OnElementClick(Row, mbLeft, {}); }

  const THtCanvasClass* savedCanvas = nullptr;
  std::shared_ptr<TManualClock> clock;
  TOwned<TAnimationThread> ticker;
  TOwned<THackForm> form;
  THtPreviewFrameFMX* pf = nullptr;
  std::vector<int> saveIndexes;
  String saveName;
  int printDialogs = 0;
};

}  // namespace ht::test
