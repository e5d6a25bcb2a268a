// Fuzz target of the host panel's input: the bytes are a sequence of
// events (presses, moves, releases, wheel turns, keys, gestures, resizes,
// time steps, selection and touch switches, popup-menu choices, and link clicks whose
// handler changes the HTML) fed through the headless back end to a panel
// holding a small document with titles and page menu entries. The panel must
// never crash or hang, and its offsets and scale stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../tests/support/manual_clock.h"
#include "../tests/support/probe_canvas.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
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

const char16_t* const Documents[] = {
    u"<body style=\"margin:0\"><a href=\"x\">link</a><div style=\"height:900px\" title=\"t\">text</div></body>",
    u"<body><p title=\"p\">short <b>words</b> here</p><div>menu<popup-menu><i caption=\"A\" "
    u"onclick=\"x\"></i></popup-menu></div></body>",
    u"<body style=\"margin:0\"><div style=\"width:2000px;height:2000px\"><a href=\"y\">a</a></div></body>",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  THeadlessPlatform& hp = HeadlessPlatform();
  auto clock = std::make_shared<test::TManualClock>();
  TOwned<TAnimationThread> ticker(NewObject<TAnimationThread>(THtAnimationEnvironment{clock, nullptr, nullptr}));
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(400, 300);
  auto* panel = new THtPanel(form.get());
  TPopupMenu menu;
  menu.Add()->Text = u"Own";
  panel->PopupMenu = &menu;
  panel->ShowHint = true;
  panel->SetAnimationThread(ticker.get());
  // Measures like the measuring surface and paints into probe bitmaps.
  panel->SetCanvasClass(test::TProbeCanvas::StaticClass());
  panel->SetBounds(0, 0, 300, 200);
  panel->SetParent(form.get());
  panel->SetFocus();
  int next = 0;
  panel->OnElementClick = [&](TElement*) { panel->HTML()->SetText(Documents[next++ % 3]); };
  panel->HTML()->SetText(Documents[0]);
  hp.PaintForm(form.get());
  size_t i = 0;
  auto byte = [&]() -> int { return i < Size ? Data[i++] : 0; };
  auto coord = [&]() -> float { return float(byte() * 2 - 50) + float(byte() % 4) / 4; };
  int steps = 0;
  while (i < Size && steps++ < 400) {
    const int op = byte();
    TShiftState shift;
    if (op & 0x20) shift.Include(ssLeft);
    if (op & 0x40) shift.Include(ssCtrl);
    if (op & 0x80) shift.Include(ssShift);
    switch (op % 14) {
      case 0: hp.MouseDown(form.get(), TMouseButton(byte() % 3), coord(), coord(), shift); break;
      case 1: hp.MouseMove(form.get(), coord(), coord(), shift); break;
      case 2: hp.MouseUp(form.get(), TMouseButton(byte() % 3), coord(), coord(), shift); break;
      case 3: hp.MouseWheel(form.get(), (byte() - 128) * 3, coord(), coord(), shift); break;
      case 4: hp.KeyDown(form.get(), uint16_t(byte() % 128), 0, shift); break;
      case 5: {
        const int ids[] = {igiZoom, igiPan, igiLongTap};
        TGestureFlags f;
        const int b = byte();
        if (b & 1) f.Include(gfBegin);
        if (b & 2) f.Include(gfEnd);
        hp.Gesture(form.get(), ids[(b >> 2) % 3], f, coord(), coord(), byte() - 20);
        break;
      }
      case 6: panel->SetSize(float(byte() * 2), float(byte() * 2)); break;
      case 7: {
        const int ms = byte() % 64;
        for (int t = 0; t < ms; t += 5) {
          clock->Now += 5;
          if (clock->Now % 10 == 0) ticker->Tick();
          hp.Advance(5);
        }
        break;
      }
      case 8: hp.MouseLeave(form.get()); break;
      case 9: panel->SetContentScale(float(byte()) / 16); break;
      case 10: hp.PaintForm(form.get()); break;
      case 11: {
        const int b = byte();
        panel->SetEnableSelection(b & 1);
        panel->SetTouchEnabled(b & 2);
        break;
      }
      case 12:
        // A page entry of the last popup (or the menu's own item).
        if (menu.Count() > 0) menu.Items(byte() % menu.Count())->Click();
        break;
      default: panel->HTML()->SetText(Documents[byte() % 3]); break;
    }
    if (!std::isfinite(panel->OffsetX) || !std::isfinite(panel->OffsetY) || !std::isfinite(panel->ContentScale()))
      std::abort();
  }
  form.reset();
  ticker.reset();
  return 0;
}
