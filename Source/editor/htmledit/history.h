// Undo and redo: a snapshot (THtEditorState) holds the outer HTML of the
// element a command is about to change (or the whole document's inner
// HTML) with the caret and the selection as linear positions, so that it
// can be put back whatever happened to the tree in between. The editor
// keeps two stacks of them, History and RedoHistory. Toolbars take a
// snapshot themselves to preview a change and revert it with RestoreState.
#pragma once

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htutils/lists.h"

namespace ht {

class THtmlEditor;
class TElement;

HT_ENUM(THtEditorOperation, uint8_t, eopOther, eopTyping, eopBackspace, eopAutocorrect)

// A stack never holds more states than this.
extern int EditorHistoryLimit;

class THtEditorState : public TObject {
  HT_SIMPLE_CLASS(THtEditorState)
 public:
  // A snapshot of Element, or of the whole document when Element is the
  // document or cannot be found from the body.
  THtEditorState(THtmlEditor* E, TElement* Element);

  THtEditorOperation Operation = eopOther;
  int32_t CaretPosition = -1;
  int32_t SelectionStart = 0, SelectionEnd = 0;
  // Tagged elements counted from the body (0) in document order up to the
  // element; -1 for the whole document.
  int32_t TagIndex = -1;
  int32_t CurrentTagIndex = 0;
  float OffsetX = 0, OffsetY = 0;
  bool CaretAtStart = false;
  String ElementCode;
  // A whole-document snapshot: the document's own tag ("html", or "body"
  // for a document that is its own body).
  String DocTag;
  // The text element typing went into; identity only, and forgotten when
  // the document reports it deleted, so a new element at the same address
  // never coalesces into this state.
  TElement* TextElement = nullptr;
  bool CellMode = false;
};

class THtEditorStateStack : public TObject {
  HT_SIMPLE_CLASS(THtEditorStateStack)
 public:
  explicit THtEditorStateStack(THtmlEditor* AEditor);
  ~THtEditorStateStack() override;

  int Count() const { return Stack->Count(); }
  THtEditorState* State(int Index) const { return static_cast<THtEditorState*>(Stack->Items(Index)); }
  THtEditorState* Last() const { return Count() > 0 ? State(Count() - 1) : nullptr; }
  void AddState(TElement* Element, THtEditorOperation Operation);
  // Takes ownership; drops the oldest beyond the limit.
  void Push(THtEditorState* State);
  void DeleteLastState();
  void RestoreState(THtEditorState* State, bool SaveCurrent);
  void PopState(bool Repaint);
  void Clear();
  // Drops every reference to E (it is being freed).
  void ForgetElement(const TElement* E);

  THtObjectList* Stack;  // owns its states; the last is the newest
  THtmlEditor* Editor;

 private:
  void PushOwned(THtEditorState* State);
};

// The tagged element TagIndex counts to from the body (the body for 0);
// nil when the tree is shorter.
TElement* ElementByTagIndex(TElement* Body, int TagIndex);
// The count ElementByTagIndex inverts; -1 when E is not reached from Body.
int TagIndexOf(TElement* Body, const TElement* E);

}  // namespace ht
