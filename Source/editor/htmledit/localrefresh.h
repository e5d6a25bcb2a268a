// The relayout after an edit that changed a block's children (a block split
// off or joined): the style pass and the layout of that block alone, and
// what follows moved, where a whole pass would give the same page.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ustring.h"

namespace ht {

class THtDocument;
class THtmlEditor;
class TElement;
class THtNode;
class TChangedRun;

// Elements the searches for counters in a changed block's subtree stepped
// over: counted work for tests.
extern int64_t CounterSearchSteps;

// Notes whether a style change or a layout waited for its pass when a
// command began: the command's own must then be the whole document's.
void NoteStylesPendingAtCommand(THtmlEditor& Ed);

// Refresh for a change of Scope's children: indexes, styles and layout of
// Scope alone where that is sound, else the editor's Refresh. Changed, when
// given, names the children of Scope the command split, added or changed:
// where no rule of the page reads siblings they alone are styled again.
// FirstKept: the first of Changed, a block a new one follows, kept its
// content; its style and its lines stand as they were where the others
// alone are styled. KeptMargins: those of Changed that keep a line kept the
// margins of the layout that placed it (as RelayoutBlockRun takes it).
void RefreshWithin(THtmlEditor &Ed, TElement *Scope, bool ARepaint, const std::vector<TElement *> &Changed = {},
                   bool FirstKept = false, bool KeptMargins = false);

// A join of Gone, the block after Into (the block right after it in their
// parent where Adjacent), into Into: what PrepareJoin, called before it,
// did to the layout and noted for the refresh.
struct TJoinLayout {
  // Gone's line is out of the parent's flow and what follows moved up:
  // Into alone is laid out after the join.
  bool LineTakenOut = false;
  // The layout was partly moved when that proved unsound: the document is
  // laid out after the join.
  bool Whole = false;
  // What the refresh takes where the line stays: Scope, the parent of
  // both, styled and laid out again where nothing less is sound.
  TElement *Scope = nullptr;
  // Else Block, the block that takes Gone's content, is styled alone, and
  // the run of Scope's children from RunFirst (which holds Block) up to
  // the child before RunEnd (nil: Scope's last) is laid out again: Gone
  // and a holder it leaves empty go from the run, the rest of the page
  // keeps its styles.
  TElement *Block = nullptr;
  TElement *RunFirst = nullptr;
  TElement *RunEnd = nullptr;
  // The holder Gone leaves with blocks in it, where rules read Gone's
  // siblings: its children are styled again with it.
  TElement *Siblings = nullptr;
  // The run's children after RunFirst have no boxes (a hidden bar of
  // links Gone left): only Block's content changed, laid out in place.
  bool BlockAlone = false;
  // The holder Gone empties, the run's last child, had the end of its line
  // noted before it goes (NoteRunEndGoing): the run's layout meets the
  // next block as the holder did.
  bool HolderEndNoted = false;
};
// Takes Gone's line out of the layout where, after the join, the style pass
// of Into alone and its layout in place give the page a whole pass gives;
// else notes the run to lay out. Scope: the parent of both (Into's where
// nil). Holder: the block around Gone that the join may leave empty.
TJoinLayout PrepareJoin(THtmlEditor &Ed, TElement *Into, TElement *Gone, bool Adjacent = true,
                        TElement *Scope = nullptr, TElement *Holder = nullptr);
// The refresh after that join: as RefreshWithin(Scope), with Into alone
// styled and laid out where Layout says its line is ready, or the run it
// noted laid out.
void RefreshJoined(THtmlEditor &Ed, TElement *Into, const TJoinLayout &Layout);
// A join of the first line of Kept, a block that keeps its blocks and its
// place, into Into, made: the run of Scope's children that holds both, with
// Kept styled again whole, as PrepareJoin notes it, where that is sound.
// For RefreshJoined.
TJoinLayout JoinedFirstLine(THtmlEditor &Ed, TElement *Into, TElement *Kept, TElement *Scope);

// Refresh after a command changed Block alone: its content, attributes or
// tag (OldTag, when it had another). Block is styled again with what it
// holds and laid out in place where no rule of the page reads siblings of
// its tags; a list item (its siblings' numbers follow it) with its whole
// list; else the editor's Refresh. The command
// called NoteStylesPendingAtCommand before its first change.
void RefreshChangedBlock(THtmlEditor &Ed, TElement *Block, bool ARepaint, StringView OldTag = {});

// The same after a command changed only what Block holds (a line break put
// in): its tag, attributes and place among its siblings stay, and it holds
// something still, so no rule that reads siblings sees the change.
void RefreshChangedContent(THtmlEditor &Ed, TElement *Block, bool ARepaint);

// Refresh after a command put Blocks into lists within their parent (a new
// list made of them, a list beside them grown, lists beside them joined):
// the children of that parent that now hold them are styled and laid out
// alone, between the lines of the others, where that is sound; else Run,
// where given, as RefreshChangedRun takes it, or the editor's Refresh. The
// command called NoteStylesPendingAtCommand first.
void RefreshListed(THtmlEditor &Ed, const std::vector<TElement *> &Blocks, bool ARepaint,
                   const TChangedRun *Run = nullptr);

// The run of Scope's children a command changes, noted before the change
// from the blocks it will touch (Scope holds them): the children that hold
// them, with the tagged sibling on each side where Neighbours (a list
// beside them joined or grown). The children before and after those are
// left alone, so that after the change the run is found by counting from
// both ends, whatever came and went inside it.
class TChangedRun {
public:
  TChangedRun() = default;
  TChangedRun(TElement *AScope, const std::vector<TElement *> &Blocks, bool Neighbours = true);
  // Scope's tagged children in the run after the change; empty where the
  // run holds text that is not blank, or lost its bounds.
  std::vector<TElement *> Children() const;
  TElement *Scope = nullptr;

private:
  int Lead = -1;   // Scope's children before the run
  int Trail = -1;  // and after it
};

// Refresh after a command changed Run alone: its children styled and laid
// out between the lines of the others where that is sound, else Scope laid
// out in place (RefreshWithin); the editor's Refresh where neither is. The
// command called NoteStylesPendingAtCommand before its first change.
void RefreshChangedRun(THtmlEditor &Ed, const TChangedRun &Run, bool ARepaint);

// Puts Code, an outer HTML that Target had, back into Target in place
// (RefreshChangedBlock to follow). Target's lines are kept for that
// refresh: its layout in place compares their edges with the new ones.
void RestoreOuterHTML(TElement *Target, const String &Code);

// Puts Code, an outer HTML that Target had, back into Target as
// RestoreOuterHTML does, and Following, the HTML of the siblings that
// stood after it, in place of the next Replaces tagged siblings: both read
// in one parse. False, with nothing changed, where Following is empty or
// the parse gives no element of Target's tag and attributes first.
bool RestoreWithFollowing(TElement *Target, int Replaces, const String &Code, const String &Following);

// The children of Holder, a block that parsed HTML in a parent's place,
// took their first, last and only-child places among Holder's children:
// moved into the parent, its style pass gives them their places there.
void ForgetHolderPlaces(TElement *Holder);
// Moves the children of such a Holder to right after it, one by one: the
// child list of a long section is not rebuilt for a few blocks. Holder is
// left empty.
void MoveOutOfHolder(TElement *Holder);

// Numbers the nodes from First up to Stop (not included) in document
// order, evenly between the node before First and Stop (past it by a step
// each without a Stop). False, with nothing numbered, when the room is too
// small or First is the first node.
bool NumberRun(THtNode *First, THtNode *Stop);

// Puts Code, an outer HTML that Target had, back into Target where Target
// keeps its tag and attributes and only a run of its children differs:
// the children before and after the run stay, the run is put in their
// place. Changed: the new children, to be refreshed alone
// (RefreshChangedChildren); empty where the run holds text that is not
// blank, whose lines only the page's layout makes. False, with nothing changed, where Code
// differs otherwise. With Ed and Join, a join put back (a block and the
// one after it become one) takes the second block's line out first, as
// the join's key does: Join says what that did. Else, with Ed, the end of
// the run that goes is noted (NoteRunEndGoing) for the refresh, which lays
// out the new children in its place. PlainRun: false, with nothing
// changed, also where a child that goes or comes is no plain block (a
// table beside the run may stay, one in it is laid out with its holder).
bool RestoreChangedChildren(TElement *Target, const String &Code, std::vector<TElement *> &Changed,
                            THtmlEditor *Ed = nullptr, TJoinLayout *Join = nullptr, bool PlainRun = false);

// The refresh after RestoreChangedChildren: the changed children alone
// styled and laid out where that is sound, else the editor's Refresh.
void RefreshChangedChildren(THtmlEditor &Ed, TElement *Target, const std::vector<TElement *> &Changed,
                            const TJoinLayout &Join);

// Whether E holds blocks alone, with nothing but blank text between them
// (a section of paragraphs): a snapshot of E put back where a run of its
// children differs changes those blocks alone (RestoreChangedChildren).
// With Tables, tables among the blocks (each on a line of its own) are
// taken too, and Tables says whether E holds one.
bool HoldsBlocksOnly(TElement *E, bool *Tables = nullptr);

// An Undo or a Redo that puts Target's snapshot back in place together
// with the Following tagged siblings it had, instead of the ones after it
// now (a split undone or redone). Made before the siblings change: the
// one block a split added has its line taken out then. Refresh, once
// Target was put back in place (RestoreOuterHTML): Target and the
// siblings put back are styled and laid out alone where that is sound,
// else the editor's Refresh.
class TRestoredRun {
public:
  TRestoredRun(THtmlEditor &AEd, TElement *ATarget, int AFollowing, int AReplaces);
  void Refresh();

private:
  THtmlEditor &Ed;
  TElement *Target;
  int Following;
  String OldTag;
  TJoinLayout Join;
};

// The block that holds both First and Last, where it is the nearest block
// of each (a selection inside one block); else nil.
TElement *BlockHolding(TElement *First, TElement *Last);

// While a command changes one block alone (a selection inside it tagged or
// styled), the layouts its steps need are that block's: Block() names it,
// nil outside such a command. Commands run one at a time on the editor's
// thread.
class TOneBlockChange {
public:
  explicit TOneBlockChange(TElement *ABlock) : Saved(Current) { Current = ABlock; }
  ~TOneBlockChange() { Current = Saved; }
  TOneBlockChange(const TOneBlockChange &) = delete;
  TOneBlockChange &operator=(const TOneBlockChange &) = delete;
  static TElement *Block() { return Current; }

private:
  static inline TElement *Current = nullptr;
  TElement *Saved;
};

} // namespace ht
