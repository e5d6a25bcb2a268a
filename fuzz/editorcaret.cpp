// Fuzz target of the editor's caret and history: a document (the input's
// text before its first zero byte, or, when that is shorter than two
// bytes, a generated long, deep or table-heavy one) is loaded into a
// headless editor, and the bytes after the zero (or the input's last 64
// bytes) drive caret commands, placements by point, SaveCaret and
// RestoreCaret, snapshots followed by tree edits through the node
// operations, Undo and Redo. After each step the caret element is nil or
// in the tree with a container and a style, its position lies within it,
// and the selection's ends are in the tree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "editorfuzz.h"
#include "editor/htmledit/htmledit.h"
#include "editor/htmledit/localrefresh.h"
#include "framework/framework.h"
#include "framework/inputstate.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  switch (Kind % 3) {
    case 0:  // long
      for (int i = 0; i < 40; ++i) s += u"<p>line " + IntToStr(i) + u" with some words</p>";
      break;
    case 1:  // deep
      for (int i = 0; i < 40; ++i) s += i % 2 ? u"<span>" : u"<div>";
      s += u"deep text";
      break;
    default:  // table-heavy
      for (int t = 0; t < 4; ++t) {
        s += u"<table>";
        for (int r = 0; r < 4; ++r) {
          s += u"<tr>";
          for (int c = 0; c < 3; ++c)
            s += (r == 1 && c == 1) ? u"<td><table><tr><td>in</td><td></td></tr></table></td>" : u"<td>c</td>";
          s += u"</tr>";
        }
        s += u"</table>";
      }
  }
  return s + u"</body></html>";
}

void CheckInvariants(THtmlEditor* Ed) {
  THtDocument* d = Ed->Doc();
  if (!d) return;
  if (TElement* c = Ed->Current()) {
    CHECK(InTree(d, c));
    CHECK(c->Container != nullptr && c->FStyle != nullptr);
    const int pos = Ed->Caret.CurrentChar;
    if (auto* t = ObjectAs<TTextElement>(c))
      CHECK(pos >= 0 && pos <= static_cast<int>(t->Text().size()) + 1);
    else
      CHECK(pos >= 0 && pos <= 2);
  }
  TDocSelection* sel = d->Selection;
  if (sel->StartElement) CHECK(InTree(d, sel->StartElement));
  if (sel->EndElement) CHECK(InTree(d, sel->EndElement));
}

std::vector<TElement*> Elements(THtDocument* D) {
  std::vector<TElement*> r;
  for (TElement* e = D->NextElement(); e && r.size() < 5000; e = e->NextElement()) r.push_back(e);
  return r;
}

// A change of the tree at a random element, after a snapshot of the element
// that holds it as a command takes one: the element itself for a change of
// its content, its parent for a child deleted or added beside it. A
// snapshot restores its element where it stood, so one of an element that
// the change then removes would come back over whatever took its place.
void EditTree(THtmlEditor* Ed, TInput& In) {
  THtDocument* d = Ed->Doc();
  std::vector<TElement*> all = Elements(d);
  if (all.empty()) return;
  TElement* e = all[In.Next() % all.size()];
  const auto op = static_cast<THtEditorOperation>(In.Next() % 4);
  const bool group = In.Next() & 1;
  const uint8_t change = In.Next() % 4;
  TElement* scope = change <= 1 && e->Parent() ? e->Parent() : e;
  Ed->DocChanged(scope, op, group);
  NoteStylesPendingAtCommand(*Ed);
  switch (change) {
    case 0:
      if (e != d->Body() && e->Parent()) {
        if (In.Next() & 1) Ed->UnlinkElement(e);
        e->Parent()->DeleteChild(e);
      }
      break;
    case 1:
      if (e->Parent()) e->Parent()->InsertAfter(e, d->CreateTextNode(u"new \u00A0text"));
      break;
    case 2:
      if (!e->IsText()) e->SetInnerHTML(u"<b>x</b> y<br><img src=\"a.png\">");
      break;
    default:
      if (e->Count() > 0) e->DeleteChild(e->GetChild(0));
  }
  // The block that holds the change is styled and laid out again, as a
  // command's deletion does it (the whole page where that is not sound):
  // a whole refresh here was a fifth of the run.
  auto display = [](const TElement* E) { return E->FStyle ? E->FStyle->fDisplay : dsInline; };
  TElement* block = scope;
  while (block->Parent() && (display(block) == dsInline || display(block) == dsInlineBlock)) block = block->Parent();
  if (display(block) == dsBlock || display(block) == dsListItem)
    RefreshWithin(*Ed, block, false);
  else
    Ed->Refresh(false);
}

void Step(THtmlEditor* Ed, TInput& In) {
  const uint8_t op = In.Next();
  switch (op % 28) {
    case 0: Ed->CaretNext(); break;
    case 1: Ed->CaretPrevious(); break;
    case 2: Ed->CaretNextWord(); break;
    case 3: Ed->CaretPreviousWord(); break;
    case 4: Ed->CaretLineStart(); break;
    case 5: Ed->CaretLineEnd(); break;
    case 6: Ed->CaretStart(); break;
    case 7: Ed->CaretEnd(); break;
    case 8: Ed->CaretParaStart(); break;
    case 9: Ed->CaretParaEnd(); break;
    case 10: Ed->CaretUp(); break;
    case 11: Ed->CaretDown(); break;
    case 12: Ed->CaretPageUp(); break;
    case 13: Ed->CaretPageDown(); break;
    case 14: Ed->CaretFirstCell(); break;
    case 15: Ed->CaretLastCell(); break;
    case 16: Ed->CaretNextCell(); break;
    case 17: Ed->CaretPreviousCell(); break;
    case 18: {
      const float x = static_cast<float>(In.Next()) * 2 - 40;
      const float y = static_cast<float>(In.Next()) * 2 - 40;
      Ed->SetCarettoPoint(x, y);
      break;
    }
    case 19: Ed->SaveCaret(); break;
    case 20: Ed->RestoreCaret(); break;
    case 21: EditTree(Ed, In); break;
    case 22: Ed->Undo(); break;
    case 23: Ed->Redo(); break;
    case 24:
      if (InputState().ShiftDown()) InputState().KeyReleased(vkLShift, TShiftState{ssShift});
      else InputState().KeyPressed(vkLShift, {});
      break;
    case 25: Ed->SetAbsoluteCaretPosition(static_cast<int>(In.Next()) * 7 - 20); break;
    case 26: {
      std::vector<TElement*> all = Elements(Ed->Doc());
      if (all.empty()) break;
      TElement* e = all[In.Next() % all.size()];
      if (!e->Container || !e->FStyle) break;
      const int pos = In.Next() % 12;
      const bool start = In.Next() & 1;
      const bool end = In.Next() & 1;
      Ed->CarettoElement(e, pos, start, end);
      break;
    }
    default: Ed->Scroll(0, static_cast<float>(In.Next()) - 128); break;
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
  ed->SetFocus();
  ed->HTML()->SetText(html);
  CheckInvariants(ed);
  // A run keeps to 64 steps: a caret lost by an edit and an undo shows in
  // the few steps around them, and libFuzzer tries three times as many
  // runs of that length.
  for (int steps = 0; commands.More() && steps < 64; ++steps) {
    try {
      Step(ed, commands);
    } catch (const EHtmlEditorException&) {
    }
    CheckInvariants(ed);
  }
  InputState().Reset();
  return 0;
}
