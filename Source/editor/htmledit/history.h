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

#include <vector>

namespace ht {

class THtmlEditor;
class TElement;

HT_ENUM(THtEditorOperation, uint8_t, eopOther, eopTyping, eopBackspace, eopAutocorrect)

// A stack never holds more states than this.
extern int EditorHistoryLimit;

class THtEditorState;

// A place a snapshot records: a linear position or a count of tagged
// elements. A snapshot of an element that holds the caret and the selection
// records them from the element's start, and the element by its path from
// the body: taking it then costs the path and the element's content before
// the caret, not the document before it. Read, the place is the number in
// the document as it now stands (which, when the state is restored, is the
// document it was taken in: every later change has been undone).
class TSnapshotPlace {
 public:
  explicit TSnapshotPlace(const THtEditorState* AOwner, int32_t AValue) : Owner(AOwner), Value(AValue) {}
  TSnapshotPlace(const TSnapshotPlace&) = delete;
  TSnapshotPlace& operator=(const TSnapshotPlace&) = delete;
  operator int32_t() const;
  TSnapshotPlace& operator=(int32_t V) {
    Value = V;
    Kind = spAbsolute;
    return *this;
  }
  // Moves the place on by N (nothing for an absent caret, -1).
  void Shift(int32_t N) {
    if (Kind != spAbsolute || Value >= 0) Value += N;
  }

 private:
  friend class THtEditorState;
  enum TKind : uint8_t { spAbsolute, spPosition, spTags, spElementTags };
  const THtEditorState* Owner;
  int32_t Value;
  TKind Kind = spAbsolute;
};

class THtEditorState : public TObject {
  HT_SIMPLE_CLASS(THtEditorState)
 public:
  // A snapshot of Element, or of the whole document when Element is the
  // document or cannot be found from the body. Following: the tagged
  // siblings after Element the state also holds (a run state), whose
  // content may hold the caret and the selection as Element's may.
  THtEditorState(THtmlEditor* E, TElement* Element, int32_t AFollowing = 0);

  THtEditorOperation Operation = eopOther;
  TSnapshotPlace CaretPosition{this, -1};
  TSnapshotPlace SelectionStart{this, 0}, SelectionEnd{this, 0};
  // Tagged elements counted from the body (0) in document order up to the
  // element; -1 for the whole document.
  TSnapshotPlace TagIndex{this, -1};
  TSnapshotPlace CurrentTagIndex{this, 0};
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
  // A snapshot of the element and the tagged siblings after it: Following
  // of them, whose HTML (and that of the nodes between) is FollowingCode.
  // ReplacesFollowing tagged siblings after the element stand in their
  // place now (blocks a split added) and go when the state is restored.
  int32_t Following = 0;
  String FollowingCode;
  int32_t ReplacesFollowing = 0;
  // Known to change the document when restored: checked once, since the
  // document it is restored into is always the one it was checked against.
  bool Changes = false;

  // The element a restore replaces: the document for a whole snapshot; nil
  // when the tree no longer reaches it.
  TElement* Target() const;
  bool WholeDocument() const { return !Anchored && TagIndex.Value < 0; }
  // Puts the editor's caret at CaretPosition as SetAbsoluteCaretPosition
  // does, the place found by a walk from the anchor element on instead of
  // from the document's start. False, with nothing changed, where the
  // place is no anchored one inside the anchor, or where what stands
  // before the anchor would decide it.
  bool PlaceCaretFromAnchor() const;
  // Puts the caret (where Caret) and the selection at their places as
  // SetAbsoluteCaretPosition, SetAbsoluteStart and SetAbsoluteEnd do, each
  // found by a walk from the linear origin before the anchor element (see
  // LinearOrigin). False, with nothing changed, where the places are no
  // anchored ones or no origin lies near.
  bool PlaceFromOrigin(bool Caret) const;

 private:
  friend class TSnapshotPlace;
  // Takes the places from Element's start; false (nothing recorded) when
  // the caret or the selection lies outside it or it has no path.
  bool TakeAnchored(TElement* Element);
  // Where the anchor element stands: its linear position and its count of
  // tagged nodes from the root; false when the path no longer resolves.
  bool AnchorPlace(int32_t& Position, int32_t& Tags) const;
  // The element the places are counted from: the snapshot's element, or
  // the innermost one inside it that holds them all (PlaceSteps on from
  // it); nil when the tree no longer reaches it.
  TElement* PlaceAnchor() const;
  THtmlEditor* Editor;
  // While a restore that kept the snapshot's element in place finds the
  // caret: that element, so that its path, a walk over the children of
  // each ancestor, is not followed again (nil otherwise).
  mutable TElement* KeptTarget = nullptr;
  friend class THtEditorStateStack;
  // The element's path from the body: the index of each element among its
  // parent's tagged children, outermost first (empty for the body itself).
  bool Anchored = false;
  std::vector<int32_t> Path;
  // The path on from the element to the places' anchor, likewise.
  std::vector<int32_t> PlaceSteps;
};

class THtEditorStateStack : public TObject {
  HT_SIMPLE_CLASS(THtEditorStateStack)
 public:
  explicit THtEditorStateStack(THtmlEditor* AEditor);
  ~THtEditorStateStack() override;

  int Count() const { return Stack->Count(); }
  THtEditorState* State(int Index) const { return static_cast<THtEditorState*>(Stack->Items(Index)); }
  THtEditorState* Last() const { return Count() > 0 ? State(Count() - 1) : nullptr; }
  // Following: as THtEditorState's, for a run state.
  void AddState(TElement* Element, THtEditorOperation Operation, int32_t Following = 0);
  // A state of Element and the Following tagged siblings after it, which
  // restored gives back Replaces tagged siblings in their place.
  void AddRunState(TElement* Element, int32_t Following, int32_t Replaces);
  // Takes ownership; drops the oldest beyond the limit.
  void Push(THtEditorState* State);
  void DeleteLastState();
  // Withdraws the states taken after Before (the newest state before a
  // command began, nil for none) that still find the document as they
  // took it: a command that changed nothing leaves nothing to undo.
  void DropUnchangedSince(const THtEditorState* Before);
  // Withdraws the newest states that restored would change nothing, so
  // that Undo and Redo always stop on a change; each state is checked once.
  void DropStatesChangingNothing();
  // Whether restoring State would leave the document as it stands.
  bool ChangesNothing(const THtEditorState* State) const;
  void RestoreState(THtEditorState* State, bool SaveCurrent);
  void PopState(bool Repaint);
  void Clear();
  // Drops every reference to E (it is being freed).
  void ForgetElement(const TElement* E);

  THtObjectList* Stack;  // owns its states; the last is the newest
  THtmlEditor* Editor;
  // Set by TOneUndoState: a state asked for an element inside it is left
  // to the state already taken of it. Requests records each request made
  // meanwhile (true: left to it) so that DeleteLastState withdraws the
  // request it answers, a real state only when that one was taken.
  TElement* HoldScope = nullptr;
  std::vector<bool> Requests;

 private:
  void PushOwned(THtEditorState* State);
};

// Whether the newest state of Stack already holds E as it stands now (its
// element contains E and nothing changed since it was taken): a command
// called by another that took the state needs none of its own.
bool NewestStateHolds(THtEditorStateStack* Stack, TElement* E);

// One undo state for a command whose steps each ask for a state of their
// own (a key removing blank texts before it joins): the command takes a
// state of an element holding every change, then Hold(it); until the end
// of the command the steps' states inside it are not taken. A nested use
// keeps the outer element.
class TOneUndoState {
 public:
  explicit TOneUndoState(THtEditorStateStack* AStack) : Stack(AStack) {}
  TOneUndoState(const TOneUndoState&) = delete;
  TOneUndoState& operator=(const TOneUndoState&) = delete;
  ~TOneUndoState() {
    if (!Owner) return;
    Stack->HoldScope = nullptr;
    Stack->Requests.clear();
  }
  void Hold(TElement* Scope) {
    if (Stack->HoldScope || !Scope) return;
    Stack->HoldScope = Scope;
    Owner = true;
  }

 private:
  THtEditorStateStack* Stack;
  bool Owner = false;
};

// The tagged element TagIndex counts to from the body (the body for 0);
// nil when the tree is shorter.
TElement* ElementByTagIndex(TElement* Body, int TagIndex);
// The count ElementByTagIndex inverts; -1 when E is not reached from Body.
int TagIndexOf(TElement* Body, const TElement* E);

}  // namespace ht
