// Fuzz target of the keyboard map: a document (the input's text before its
// first zero byte, or a generated one with lists, tables, pre and links) is
// loaded into a focused headless editor; the bytes after it drive at most
// 20 steps of key presses with any modifiers (AltGr too) and typed text
// (surrogates, lone halves, control characters, U+FFFF), raw key-code and
// character events with any number, key releases, random selections
// (inverted too), caret placements and option changes (read-only, soft
// Enter, WantTabs, TabSpaces). After each step the caret and the
// selection's ends lie in the document and the body holds no lone
// surrogate; at the end the document saved to a memory stream loads again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "base/stream.h"
// libFuzzer's plain schedule (exitleakcheck.h).
#define HT_FUZZ_PLAIN_SCHEDULE
#include "editorfuzz.h"
#include "editor/htmledit/htmledit.h"
#include "framework/clipboard.h"
#include "framework/framework.h"
#include "framework/inputstate.h"
#include "htmldraw/interaction/docselection.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  switch (Kind % 3) {
    case 0:
      for (int i = 0; i < 12; ++i) s += u"<p>line " + IntToStr(i) + u" with <b>bold</b> and <i>it</i> words</p>";
      break;
    case 1:
      s += u"<h1>Head</h1><ul><li>a</li><li>b<ul><li>c</li></ul></li></ul><pre>  x\n  y</pre><h6>six</h6>"
           u"<blockquote><p>q</p></blockquote><p><a href=\"x\">link</a> <img src=\"i.png\" width=\"8\"></p>";
      break;
    default:
      s += u"<p>before</p><table><tr><td>a</td><td>b</td></tr><tr><td><table><tr><td>in</td></tr></table></td>"
           u"<td></td></tr></table><p>after <xtemplate>{{v}}</xtemplate> <span class=\"_deleted\">gone</span></p>";
  }
  return s + u"</body></html>";
}

void CheckInvariants(THtmlEditor* Ed) {
  CheckCaretAndSelection(Ed);
  if (Ed->ShiftElement && Ed->Doc()) CHECK(InTree(Ed->Doc(), Ed->ShiftElement));
}

// Keys of every kind: the map's own, typing keys, function and system
// keys, modifiers by side, numbers no keyboard sends.
const uint16_t kKeys[] = {'A',       'B',      'C',     'E',         'I',          'K',      'L',    'M',
                          'R',       'T',      'U',     'V',         'X',          'Z',      'Y',    '0',
                          '1',       '3',      '5',     vkSpace,     vkBack,       vkTab,    vkReturn, vkEscape,
                          vkPrior,   vkNext,   vkEnd,   vkHome,      vkLeft,       vkUp,     vkRight, vkDown,
                          vkInsert,  vkDelete, vkAdd,   vkSubtract,  vkMultiply,   vkNumpad0, vkF1,   118,
                          vkF24,     vkApps,   vkMinus, vkEqual,     vkPeriod,     vkQuote,  vkShift, vkControl,
                          vkMenu,    vkLShift, vkRShift, vkLControl, vkRMenu,      0,        255,    0xFFFF};

const char16_t* const kTexts[] = {u"",       u"a",     u"Z",     u"-",     u" ",      u"\U0001F600",
                                  u"\xD83D", u"\xDE00", u"\x01",  u"\x7F",  u"\xFFFF", u"\r",
                                  u"\u00A0", u"ab",    u"\t",    u"\x1B",  u".",      u"\u00E9"};

TShiftState ShiftOf(uint8_t B) {
  TShiftState s;
  if (B & 1) s.Include(ssShift);
  if (B & 2) s.Include(ssCtrl);
  if (B & 4) s.Include(ssAlt);
  return s;
}

void Press(TCustomForm* Form, TInput& In) {
  const uint16_t key = kKeys[In.Next() % std::size(kKeys)];
  const uint8_t mods = In.Next();
  const String text = kTexts[In.Next() % std::size(kTexts)];
  THeadlessPlatform& hp = HeadlessPlatform();
  const bool altGr = (mods & 8) != 0;
  if (altGr) hp.KeyDown(Form, vkRMenu, 0, {ssCtrl});
  hp.KeyPress(Form, key, altGr ? TShiftState{ssCtrl, ssAlt} : ShiftOf(mods), text);
  if (altGr) hp.KeyUp(Form, vkRMenu, 0, {ssCtrl, ssAlt});
}

void Step(TCustomForm* Form, THtmlEditor* Ed, TInput& In) {
  switch (In.Next() % 12) {
    case 0: case 1: case 2: case 3: Press(Form, In); break;
    case 4: {
      const uint16_t c = In.Next16();
      Form->DispatchKeyDown(0, static_cast<char16_t>(c), ShiftOf(In.Next()));
      break;
    }
    case 5: {
      const uint16_t key = In.Next16();
      Form->DispatchKeyDown(key, 0, ShiftOf(In.Next()));
      break;
    }
    case 6: {
      const uint16_t key = kKeys[In.Next() % std::size(kKeys)];
      HeadlessPlatform().KeyUp(Form, key, 0, ShiftOf(In.Next()));
      break;
    }
    case 7: SelectLinesRandomly(Ed, In); break;
    case 8: CaretAtRandomLine(Ed, In); break;
    case 9: Ed->SetReadOnly(In.Next() % 4 == 0); break;
    case 10:
      Ed->SetOptions(In.Next() & 1 ? Ed->Options() + THtEditorOptions{eoEnterSoftBreak}
                                   : Ed->Options() - THtEditorOptions{eoEnterSoftBreak});
      break;
    default:
      Ed->fWantTabs = In.Next() & 1;
      Ed->fTabSpaces = In.Next() % 5;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  InputState().Reset();
  SetClipboard(nullptr);
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  // A second control for Tab to move the focus to.
  auto* other = new TControl(form.get());
  other->SetCanFocus(true);
  other->SetBounds(0, 210, 50, 20);
  other->SetParent(form.get());
  form->Show();
  ed->HTML()->SetText(html);
  ed->SetFocus();
  CaretAtRandomLine(ed, commands);
  for (int steps = 0; commands.More() && steps < 20; ++steps) {
    // The focus comes back to the editor after a Tab moved it.
    if (!ed->IsFocused()) ed->SetFocus();
    try {
      Step(form.get(), ed, commands);
    } catch (const EHtmlEditorException&) {
    }
    CheckInvariants(ed);
  }
  if (THtDocument* d = ed->Doc()) {
    TMemoryStream saved;
    d->SavetoStream(saved, heUTF8);
    saved.Seek(0, soBeginning);
    TOwned<THtDocument> again(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
    again->LoadfromStream(saved, heUTF8, 0);
    CHECK(again->Body() != nullptr);
  }
  InputState().Reset();
  return 0;
}
