// Fuzz target of the input-method bridge: a document (the input's text
// before its first zero byte, or a generated one with long, mixed and empty
// lines) is loaded into a focused headless editor; the bytes after it drive
// at most 20 service updates as an input method makes them: compositions
// started and ended, marked text of any length (surrogates, lone halves,
// NUL, CR, LF, U+00A0) with its caret anywhere, commits with line feeds,
// deletions around the caret, caret moves, plus caret placements,
// selections and read-only switches between them. After each step the
// caret and the selection's ends lie in the document and the body holds no
// lone surrogate.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "editorfuzz.h"
#include "editor/htmledit/htmledit.h"
#include "editor/htmledit/ime.h"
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
      s += u"<p>";
      for (int i = 0; i < 200; ++i) s += u"word" + IntToStr(i) + u" ";
      s += u"</p><p>&nbsp;</p><p></p>";
      break;
    case 1:
      s += u"<p>a&nbsp;b<b>bold <i>both</i></b> plain<br>next <span style=\"color:red\">red</span></p>"
           u"<ul><li>item</li><li>&nbsp;</li></ul><pre>pre\n  text</pre>";
      break;
    default:
      s += u"<p>before</p><table><tr><td>a</td><td>&nbsp;</td></tr></table><p>x<img src=\"i.png\" width=\"8\">y</p>";
  }
  return s + u"</body></html>";
}

const char16_t* const kPieces[] = {u"",       u"a",      u"\u304B", u"\U0001F600", u"\xD83D", u"\xDE00",
                                   u"\n",     u"\r",     u"\r\n",   u"\u00A0",     u" ",      u"ab cd",
                                   u"\x00",   u"x\ny",   u"\xFFFF", u"\u00E9\u00E8"};

String RandomText(TInput& In) {
  String s;
  const int n = In.Next() % 6;
  for (int i = 0; i < n; ++i) {
    const uint8_t k = In.Next();
    if (k == 255) s += String(size_t(In.Next()) * 40, u'z');
    else if (k == 254) s += String(1, char16_t(0));
    else s += kPieces[k % std::size(kPieces)];
  }
  return s;
}

int Signed(TInput& In) { return static_cast<int>(static_cast<int8_t>(In.Next())) * (In.Next() % 4 + 1); }

void Step(THtmlEditor* Ed, TInput& In) {
  TTextService* svc = Ed->GetTextService();
  switch (In.Next() % 10) {
    case 0: svc->StartComposition(); break;
    case 1: case 2: {
      const String t = RandomText(In);
      svc->ChangeComposition(t, Signed(In));
      break;
    }
    case 3: svc->Commit(RandomText(In)); break;
    case 4: svc->EndComposition(); break;
    case 5: svc->DeleteSurrounding(Signed(In), Signed(In)); break;
    case 6: svc->MoveCaret(Signed(In)); break;
    case 7: CaretAtRandomLine(Ed, In); break;
    case 8:
      SelectLinesRandomly(Ed, In);
      Ed->UpdateIME();
      break;
    default: Ed->SetReadOnly(In.Next() % 6 == 0);
  }
}

void CheckInvariants(THtmlEditor* Ed) {
  CheckCaretAndSelection(Ed);
  for (const THtTextAttr& a : Ed->ImeAdapter()->TextAttrs)
    if (a.E && Ed->Doc()) CHECK(InTree(Ed->Doc(), a.E));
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
  form->Show();
  ed->HTML()->SetText(html);
  ed->SetFocus();
  for (int steps = 0; commands.More() && steps < 20; ++steps) {
    try {
      Step(ed, commands);
    } catch (const EHtmlEditorException&) {
    }
    CheckInvariants(ed);
  }
  return 0;
}
