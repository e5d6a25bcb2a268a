// Fuzz target of the print preview window: the bytes are a sequence of keys
// (digits, "+", "-", letters, arrows, Home, End, Esc), toolbar clicks,
// choices in the zoom, merge and save lists, search texts typed into the
// box, clock steps and page setup answers that page the report again
// (sometimes on a surface that cannot be made), fed to a headless window
// showing a paged report. Nothing may crash or read a freed print
// document, picture or toolbar item.
#include <cstddef>
#include <cstdint>

#include "../tests/support/probe_canvas.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htpreview/htpreview.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/dialogs.h"
#include "framework/framework.h"
#include "framework/printer.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    // The tab strip draws its captions with the pinned fonts.
    LoadFontConfiguration(HT_FONT_CONFIG);
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    HtCanvasStartup();
    HtmlDrawStartup();
  }
};

class TPagedClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  const THtCanvasClass* RefCanvas() const override { return test::TMeasureCanvas::StaticClass(); }
};
class TPaged : public THtMetaCanvas {
  HT_CLASS(TPaged, TPagedClass)
};
inline auto TPaged::StaticClass() noexcept -> const TPagedClass* {
  static const THtCanvasClassOf<TPaged, TPagedClass> meta(u"TFuzzFramePaged", THtMetaCanvas::StaticClass());
  return &meta;
}
inline const TClass* TPaged::ClassType() const noexcept { return StaticClass(); }

class TFuzzScreenClass : public test::TProbeCanvasClass {
 public:
  using test::TProbeCanvasClass::TProbeCanvasClass;
  const THtCanvasClass* PrintCanvasClass() const override { return TPaged::StaticClass(); }
};
class TFuzzScreen : public test::TProbeCanvas {
  HT_CLASS(TFuzzScreen, TFuzzScreenClass)
};
inline auto TFuzzScreen::StaticClass() noexcept -> const TFuzzScreenClass* {
  static const THtCanvasClassOf<TFuzzScreen, TFuzzScreenClass> meta(u"TFuzzFrameScreen", test::TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TFuzzScreen::ClassType() const noexcept { return StaticClass(); }

// A surface that cannot be made: preparing on it raises.
class TBrokenClass : public TFuzzScreenClass {
 public:
  using TFuzzScreenClass::TFuzzScreenClass;
  const THtCanvasClass* PrintCanvasClass() const override { return this; }
  THtCanvas* Create() const override { throw Exception(u"no surface"); }
};
const TBrokenClass* Broken() {
  static const TBrokenClass meta(u"TFuzzFrameBroken", TFuzzScreen::StaticClass());
  return &meta;
}

const char16_t* const Reports[] = {
    u"<p style='page-break-after:always'>one word</p><p style='page-break-after:always'>two</p><p>three</p>",
    u"<table><tr><td>a</td><td>b</td></tr></table><p style='font-size:300px'>big text on pages</p>",
    u"<p>short</p>",
};
const char16_t* const Items[] = {u"thumb", u"find", u"print", u"pagesize", u"merge", u"firstpage", u"prevpage",
                                 u"nextpage", u"lastpage", u"save", u"column", u"zoom"};
const uint16_t Keys[] = {vkHome, vkEnd, vkLeft, vkRight, vkUp, vkDown, vkEscape, vkBack};
const char16_t Chars[] = u"123456789+-fpsFPab";

THtEditContextItem* ItemById(THtEditContextPanel* P, const char16_t* Id) {
  for (int i = 0; P && i < P->Count(); ++i)
    if (P->GetItem(i)->Id == Id) return P->GetItem(i);
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  DefaultCanvasClass = TFuzzScreen::StaticClass();
  TOwned<THackForm> form(THackForm::CreateNew(nullptr, 900, 700, u"fuzz"));
  THtPreviewFrameFMX* pf = form->PF;
  for (THtPanel* p : {pf->PreviewPanel, pf->ThumbPanel, pf->SearchPanel}) p->SetCanvasClass(TFuzzScreen::StaticClass());
  pf->PrintDialog1->Confirm = false;
  pf->SaveDialog->Confirm = false;
  size_t i = 0;
  auto next = [&]() -> uint8_t { return i < Size ? Data[i++] : 0; };
  try {
    pf->Prepare(Reports[next() % 3], nullptr, String());
  } catch (const Exception&) {
  }
  form->Show();
  HeadlessPlatform().Advance(600);
  // Each action re-pages, paints, prints or saves the report (about 7 ms
  // each under the sanitizers, a page setup or toolbar click building both
  // preview documents again): an input as long as the largest seed (a
  // package of tens of KB) was ten thousand actions and ran past the time
  // limit without repeating anything, and 300 still took two seconds. A
  // hundred reach every state.
  constexpr int kMaxActions = 100;
  for (int actions = 0; i < Size && actions < kMaxActions; ++actions) {
    const uint8_t op = next(), arg = next();
    try {
      switch (op % 9) {
        case 0: HeadlessPlatform().KeyDown(form.get(), Keys[arg % 8]); break;
        case 1: HeadlessPlatform().KeyDown(form.get(), 0, Chars[arg % (sizeof(Chars) / 2 - 1)]); break;
        case 2:
          if (THtEditContextItem* it = ItemById(pf->Toolbar, Items[arg % 12])) it->OnClick(it->SelfElement(), mbLeft, {});
          break;
        case 3:
          for (const char16_t* id : {u"zoom", u"merge", u"save"})
            if (THtEditContextItem* it = ItemById(pf->Toolbar, id); it && it->SubmenuShown()) {
              THtDocument* d = it->Submenu()->Document();
              int n = arg % 14;
              for (TElement* e = d ? d->NextElement() : nullptr; e; e = e->NextElement())
                if (n-- == 0) {
                  it->Submenu()->OnElementClick(e, mbLeft, {});
                  break;
                }
              break;
            }
          break;
        case 4: HeadlessPlatform().Advance(arg * 10); break;
        case 5:
          pf->PageSetupDialog1->PaperWidth = (int(arg) - 20) * 1000;
          pf->PageSetupDialog1->PaperHeight = (int(next()) - 20) * 1000;
          pf->PreviewPanel->SetCanvasClass(arg % 7 == 0 ? static_cast<const THtCanvasClass*>(Broken())
                                                        : TFuzzScreen::StaticClass());
          pf->PageSetupBtnClick(nullptr);
          break;
        case 6: pf->PreviewPanel->ScrollY(float(int(arg) - 128) * 20); break;
        case 7: pf->SearchEdit->SetText(String(arg % 5, char16_t(u'a' + arg % 3))); break;
        default: HeadlessPlatform().PaintForm(form.get()); break;
      }
    } catch (const Exception&) {
    }
    pf->PreviewPanel->SetCanvasClass(TFuzzScreen::StaticClass());
  }
  HeadlessPlatform().PaintForm(form.get());
  form.reset();
  HeadlessPlatform().Advance(1000);
  return 0;
}
