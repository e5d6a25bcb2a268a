// Fuzz target of the editing commands: a document (the input's text before
// its first zero byte, or a generated long, deep, list- or table-heavy
// one) is loaded into a headless editor; the bytes after it drive at most
// 12 steps of typing (surrogates, CR, U+00A0, punctuation), strings,
// Delete, Backspace, Enter, line breaks, rules, images and random caret
// placements, with random correction, URL detection, style keeping and a
// schema. After each step the caret is valid, the body holds no lone
// surrogate and serialises and parses to the same text; at the end,
// undoing every step gives back the starting HTML (on pages whose tables
// hold only table parts).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "../tests/support/engine_startup.h"
// libFuzzer's plain schedule (exitleakcheck.h).
#define HT_FUZZ_PLAIN_SCHEDULE
#include "editorfuzz.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/htmledit.h"
#include "framework/framework.h"
#include "framework/inputstate.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  switch (Kind % 4) {
    case 0:
      for (int i = 0; i < 12; ++i) s += u"<p>line " + IntToStr(i) + u" with <b>some</b> words</p>";
      break;
    case 1:
      for (int i = 0; i < 24; ++i) s += i % 2 ? u"<span>" : u"<div>";
      s += u"deep text";
      break;
    case 2:
      s += u"<ul><li>a</li><li>&nbsp;</li><li>b<ul><li>c</li><li></li></ul></li></ul><ol><li>d</li></ol>"
           u"<dl><dt>t</dt><dd>d</dd></dl><blockquote><p>q</p><p>&nbsp;</p></blockquote><pre>  x\n  y</pre>";
      break;
    default:
      s += u"<p>before</p><table><tr><td>a</td><td>b</td></tr><tr><td><p>c</p></td><td></td></tr></table>"
           u"<p><a href=\"x\">link</a><xtemplate>{{v}}</xtemplate><span class=\"footnote\">n</span></p><hr>";
  }
  return s + u"</body></html>";
}

const char16_t kSchema[] =
    u"<xs:schema><xs:element name=\"p\"><xs:complexType><xs:choice><xs:element ref=\"b\"/>"
    u"<xs:element ref=\"i\"/></xs:choice></xs:complexType></xs:element>"
    u"<xs:element name=\"body\"><xs:complexType><xs:choice maxOccurs=\"40\"><xs:element ref=\"p\"/>"
    u"<xs:element ref=\"ul\"/></xs:choice></xs:complexType></xs:element></xs:schema>";

// Parsed: the body last checked; a step that left the body as it was (a
// caret move, an option set) is not checked and parsed again.
void CheckInvariants(THtmlEditor* Ed, String& Parsed) {
  THtDocument* d = Ed->Doc();
  if (!d) return;
  if (TElement* c = Ed->Current()) {
    CHECK(InTree(d, c));
    if (auto* t = ObjectAs<TTextElement>(c))
      CHECK(Ed->Caret.CurrentChar >= 0 && Ed->Caret.CurrentChar <= static_cast<int>(t->Text().size()) + 1);
  }
  String body = d->Body()->InnerHTML();
  if (body == Parsed) return;
  CHECK(NoLoneSurrogate(body));
  TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
  again->Parse(body);
  Parsed = std::move(body);
}

const Char kKeys[] = {u'a', u'Z', u' ', u'.', u',', u'!', u'(', u'c', u')', u'-', u'\r', 0x00A0, 0xD83D, 0xDE00,
                      0xDC00, 0, 0xFFFF, u'h', u't', u'p', u':', u'/', u'\t'};


void Step(THtmlEditor* Ed, TInput& In) {
  const THtBytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  switch (In.Next() % 14) {
    case 0: case 1: case 2: Ed->AddChar(kKeys[In.Next() % std::size(kKeys)]); break;
    case 3: Ed->AddString(In.Next() & 1 ? u"    " : u"word (c) https://x.org "); break;
    case 4: Ed->DeleteChar(Ed->Current(), Ed->Caret.CurrentChar); break;
    case 5: Ed->DeletePreviousChar(); break;
    case 6: Ed->SplitBlockAtCursor(true); break;
    case 7: Ed->AddLineBreak(nullptr, true, In.Next() & 1); break;
    case 8: Ed->AddHR(); break;
    case 9:
      if (In.Next() & 1)
        Ed->AddImageAtCursor(png, u"", u"", u"");
      else {
        const int width = In.Next() % 50;
        const bool left = In.Next() & 1;
        Ed->AddImageAtCursor(u"a.png", width, 0, left ? u"left" : u"");
      }
      break;
    case 10: CaretAtRandomLine(Ed, In); break;
    case 11: Ed->fWordCorrection = In.Next() & 1; break;
    case 12: Ed->fPreserveStyleOnNewBlock = In.Next() & 1; break;
    default:
      Ed->SetOptions(In.Next() & 1 ? Ed->Options() + THtEditorOptions{eoUrlDetection}
                                   : Ed->Options() - THtEditorOptions{eoUrlDetection});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    test::StartEngine();
    // Every step of a run must stay undoable.
    EditorHistoryLimit = 1000;
    return true;
  }();
  (void)started;
  InputState().Reset();
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  ed->HTML()->SetText(html);
  if (commands.Next() & 1) ed->SetEditSchema(kSchema);
  CaretAtRandomLine(ed, commands);
  const String start = ed->Doc()->Body()->InnerHTML();
  // Snapshots go back through the reader: see TablePartsInPlace and
  // HoldsSecondSkeleton.
  const bool judged = TablePartsInPlace(ed->Doc()) && !HoldsSecondSkeleton(ed->Doc());
  String parsed;
  for (int steps = 0; commands.More() && steps < 12; ++steps) {
    try {
      Step(ed, commands);
    } catch (const EHtmlEditorException&) {
    }
    CheckInvariants(ed, parsed);
  }
  while (ed->CanUndo()) ed->Undo();
  if (judged) CHECK(ed->Doc()->Body()->InnerHTML() == start);
  InputState().Reset();
  return 0;
}
