// Cases of the character formatting commands: a fixture, a selection (or
// a caret), a command, the body that results and the undo states it
// leaves; Undo of every state must give the fixture back.
#pragma once

#include <functional>

#include "edit_test_util.h"
#include "htmldraw/interaction/docselection.h"

namespace ht::test {

// Characters From..To - 1 of the From-th and To-th text elements
// (0-based, line breaks not counted); Text -1: no selection.
struct TextRange {
  int StartText = -1, StartPos = 0, EndText = -1, EndPos = 0;
};

struct FormatCase {
  const char16_t* Name;
  const char16_t* Fixture;
  TextRange Sel;
  int CaretText, CaretChar;  // -1: caret at the start of the selection
  std::function<void(THtmlEditor*)> Command;
  const char16_t* Expected;
  int UndoStates;
};

class FormatTest : public EditTest {
 protected:
  void Select(const TextRange& R) {
    TDocSelection* sel = editor->Selection();
    sel->Clear();
    if (R.StartText < 0) return;
    sel->StartPos = R.StartPos;
    sel->SetStartElement(Text(R.StartText));
    sel->EndPos = R.EndPos;
    sel->SetEndElement(Text(R.EndText));
  }
  void Place(const FormatCase& c) {
    const int t = c.CaretText >= 0 ? c.CaretText : c.Sel.StartText;
    const int ch = c.CaretText >= 0 ? c.CaretChar : c.Sel.StartPos;
    if (t >= 0) editor->CarettoElement(Text(t), ch, true, false);
    Select(c.Sel);
  }
  void Run(const FormatCase& c) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    Place(c);
    c.Command(editor);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    EXPECT_EQ(editor->History->Count(), c.UndoStates);
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
  String SelectedText() {
    TDocSelection* sel = editor->Selection();
    if (sel->Empty()) return String();
    String s;
    for (TElement* e = sel->RealStartElement(); e; e = e->NextElement()) {
      if (auto* t = ObjectAs<TTextElement>(e)) {
        const int from = e == sel->RealStartElement() ? sel->RealStartPos() : 1;
        const int to = e == sel->RealEndElement() ? sel->RealEndPos() - 1 : static_cast<int>(t->Text().size());
        if (to >= from) s += t->Text().substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
      }
      if (e == sel->RealEndElement()) break;
    }
    return s;
  }
};

}  // namespace ht::test
