// Fuzz target of the print preview's pointer work: the bytes are a sequence
// of clicks, presses, moves and releases with Ctrl and Shift (page
// selection, sheet drags, text moves), double clicks, wheel turns, zoom and
// pages-per-sheet changes, column view switches, search texts, clicks on
// hits, time steps and new print documents, fed through the headless back
// end to a controller showing a small paged document. Nothing may crash,
// hang or read a freed picture or element, and the scale stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../tests/support/manual_clock.h"
#include "../tests/support/probe_canvas.h"
#include "editor/htpreview/htpreview.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htmldraw/dom/animationthread.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    HtCanvasStartup();
    HtmlDrawStartup();
  }
};

class TFuzzPagedCanvasClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  const THtCanvasClass* RefCanvas() const override { return test::TMeasureCanvas::StaticClass(); }
};

class TFuzzPagedCanvas : public THtMetaCanvas {
  HT_CLASS(TFuzzPagedCanvas, TFuzzPagedCanvasClass)
};

inline auto TFuzzPagedCanvas::StaticClass() noexcept -> const TFuzzPagedCanvasClass* {
  static const THtCanvasClassOf<TFuzzPagedCanvas, TFuzzPagedCanvasClass> meta(u"TFuzzPagedCanvas",
                                                                            THtMetaCanvas::StaticClass());
  return &meta;
}
inline const TClass* TFuzzPagedCanvas::ClassType() const noexcept { return StaticClass(); }

const char16_t* const Documents[] = {
    u"<body style='margin:0'><p style='page-break-after:always;font-size:40px'>one word</p>"
    u"<p style='page-break-after:always'>two words</p><p>three <b>words</b> here</p></body>",
    u"<table><tr><td>a</td><td>b</td></tr></table><p style='font-size:300px'>big text on pages</p>",
    u"<p></p>",
};
const char16_t* const Searches[] = {u"word", u"two words", u"", u"<", u"a"};
const char16_t kStyles[] = u".page {display: inline-block} body.column #container {white-space: nowrap}";

THtDocument* Paged(int Which) {
  THtDocument* d = NewObject<THtDocument>(TFuzzPagedCanvas::StaticClass(), false);
  d->Parse(Documents[Which % 3], heUTF16, 0);
  d->GeneratePagesForPrint(0, 0, false, 0);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  THeadlessPlatform& hp = HeadlessPlatform();
  auto clock = std::make_shared<test::TManualClock>();
  TOwned<TAnimationThread> ticker(NewObject<TAnimationThread>(THtAnimationEnvironment{clock, nullptr, nullptr}));
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(600, 400);
  THtPanel* panels[3];
  for (int k = 0; k < 3; ++k) {
    panels[k] = new THtPanel(form.get());
    panels[k]->SetAnimationThread(ticker.get());
    panels[k]->SetCanvasClass(test::TProbeCanvas::StaticClass());
    panels[k]->SetBounds(k == 0 ? 0 : k == 1 ? 400 : 500, 0, k == 0 ? 400 : 100, 400);
    panels[k]->SetParent(form.get());
    panels[k]->Styles()->SetText(kStyles);
  }
  panels[0]->AdaptiveZoom = true;
  TOwned<THtPreviewController> c(NewObject<THtPreviewController>(panels[0], panels[1], panels[2]));
  c->SetPrintDoc(Paged(0));
  c->GeneratePreview();
  hp.PaintForm(form.get());
  size_t i = 0;
  auto byte = [&]() -> int { return i < Size ? Data[i++] : 0; };
  auto coord = [&]() -> float { return float(byte() * 3 - 100) + float(byte() % 4) / 4; };
  int steps = 0;
  while (i < Size && steps++ < 300) {
    const int op = byte();
    TShiftState shift;
    if (op & 0x20) shift.Include(ssLeft);
    if (op & 0x40) shift.Include(ssCtrl);
    if (op & 0x80) shift.Include(ssShift);
    try {
      switch (op % 14) {
        case 0: hp.MouseDown(form.get(), mbLeft, coord(), coord(), shift); break;
        case 1: hp.MouseMove(form.get(), coord(), coord(), shift); break;
        case 2: hp.MouseUp(form.get(), mbLeft, coord(), coord(), shift); break;
        case 3: {
          const float x = coord(), y = coord();
          hp.Click(form.get(), mbLeft, x, y, shift);
          hp.Click(form.get(), mbLeft, x, y, shift);
          break;
        }
        case 4: hp.MouseWheel(form.get(), (byte() - 128) * 3, coord(), coord(), shift); break;
        case 5: c->SetZoom(byte() * 2 - 300); break;
        case 6: c->SetMerge(byte() % 8); break;
        case 7: c->SetColumnMode(byte() & 1); break;
        case 8: c->SetSearchText(Searches[byte() % 5]); break;
        case 9: {
          // A click on a hit of the list.
          TRef<THtNodeList> links = panels[2]->Doc() ? panels[2]->Doc()->XPath(u"//a", false) : TRef<THtNodeList>();
          if (links && links->Count() > 0) c->NavigateSearch(static_cast<TElement*>(links->GetNode(byte() % links->Count())));
          break;
        }
        case 10: {
          // A new print document, as the window prepares one.
          THtDocument* old = c->PrintDoc();
          c->SetPrintDoc(Paged(byte()));
          c->GeneratePreview();
          FreeObject(old);
          break;
        }
        case 11: {
          const int ms = byte() % 64;
          for (int t = 0; t < ms; t += 5) {
            clock->Now += 5;
            if (clock->Now % 10 == 0) ticker->Tick();
            hp.Advance(5);
          }
          break;
        }
        case 12: c->ChangePage(byte() - 128, byte() & 1); break;
        default: hp.PaintForm(form.get()); break;
      }
    } catch (const Exception&) {
      // The click handlers' conversion errors reach the caller.
    }
    if (!std::isfinite(panels[0]->ContentScale()) || !(panels[0]->ContentScale() > 0)) std::abort();
  }
  c.reset();
  form.reset();
  ticker.reset();
  return 0;
}
