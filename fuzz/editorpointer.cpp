// Fuzz target of the editor's pointer input: on a parsed document with
// images, tables, a formula and a footnote (the input's text before its
// first zero byte, or a generated one), the bytes after it drive at most
// 20 presses, moves, releases, double clicks, gestures, drags and drops of
// files and text, with table-draw mode switched on at random. The caret
// stays in the tree and the body serialises and parses again after each.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "editorfuzz.h"
#include "editor/htmledit/htmledit.h"
#include "framework/framework.h"
#include "framework/headless.h"
#include "framework/inputstate.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  switch (Kind % 3) {
    case 0:
      s += u"<p>text <img src=\"a.png\" style=\"float:left;width:20px;height:20px\"> more <b>bold</b></p>"
           u"<p>a<span style=\"float:footnote\">note</span> b <math><mi>x</mi><mo>=</mo><mn>1</mn></math></p>";
      break;
    case 1:
      s += u"<table border=\"1\"><tr><td>a</td><td></td></tr><tr><td colspan=\"2\">b</td></tr></table>"
           u"<p>after<br>break <span style=\"position:relative\">rel</span></p>";
      break;
    default:
      for (int i = 0; i < 12; ++i) s += u"<p>line " + IntToStr(i) + u" <i>words</i> here</p>";
  }
  return s + u"</body></html>";
}

float Coord(TInput& In) {
  switch (In.Next() % 16) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return 1e9f;
    case 2: return -50;
    default: return static_cast<float>(In.Next()) * 1.3f;
  }
}

void Step(THtmlEditor* Ed, TCustomForm* F, TInput& In) {
  THeadlessPlatform& hp = HeadlessPlatform();
  const float x = Coord(In), y = Coord(In);
  switch (In.Next() % 12) {
    case 0: hp.MouseDown(F, mbLeft, x, y); break;
    case 1: hp.MouseMove(F, x, y, {ssLeft}); break;
    case 2: hp.MouseUp(F, mbLeft, x, y); break;
    case 3:
      hp.Click(F, mbLeft, x, y);
      hp.Advance(50);
      hp.Click(F, mbLeft, x, y);
      break;
    case 4: hp.MouseMove(F, x, y); break;
    case 5: {
      static const int ids[] = {259, 260, 264, 0};
      TGestureFlags flags;
      if (In.Next() & 1) flags.Include(gfBegin);
      if (In.Next() & 1) flags.Include(gfEnd);
      const int id = ids[In.Next() % 4];
      hp.Gesture(F, id, flags, x, y, In.Next());
      break;
    }
    case 6: hp.DragOver(F, TDragObject{{}, u"dragged <text> & more", String()}, x, y); break;
    case 7: hp.Drop(F, TDragObject{{}, u"dropped a < b\r\nline", String()}, x, y); break;
    case 8: hp.Drop(F, TDragObject{{}, String(), u"<p onclick=\"x\">p<b>b</b></p><li>i</li>"}, x, y); break;
    case 9: hp.Drop(F, TDragObject{{u"/nonexistent/a.png", u"/", u"", u"x.txt"}, String(), String()}, x, y); break;
    case 10:
      Ed->NewTableCols = static_cast<int>(In.Next() % 5) - 1;
      Ed->NewTableRows = static_cast<int>(In.Next() % 5) - 1;
      Ed->SetTableDrawMode(true);
      break;
    default: hp.MouseDown(F, mbRight, x, y); hp.MouseUp(F, mbRight, x, y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  InputState().Reset();
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  ed->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes(); };
  ed->HTML()->SetText(html);
  HeadlessPlatform().PaintForm(form.get());
  // Most steps change no text (moves, presses beside the text): the body
  // is parsed again only when it changed.
  String parsed;
  for (int steps = 0; commands.More() && steps < 20; ++steps) {
    try {
      Step(ed, form.get(), commands);
    } catch (const EHtmlEditorException&) {
    }
    THtDocument* d = ed->Doc();
    CHECK(d && d->Body());
    if (TElement* c = ed->Current()) CHECK(InTree(d, c));
    String body = d->Body()->InnerHTML();
    if (body == parsed) continue;
    TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
    again->Parse(body);
    parsed = std::move(body);
  }
  InputState().Reset();
  return 0;
}
