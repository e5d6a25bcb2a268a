// The relayout after an edit that changed a block's children (a block split
// off or joined): the style pass and the layout of that block alone, and
// what follows moved, where a whole pass would give the same page.
#pragma once

#include <vector>

namespace ht {

class THtDocument;
class THtmlEditor;
class TElement;

// Notes whether a style change or a layout waited for its pass when a
// command began: the command's own must then be the whole document's.
void NoteStylesPendingAtCommand(THtDocument *Doc);

// Refresh for a change of Scope's children: indexes, styles and layout of
// Scope alone where that is sound, else the editor's Refresh. Changed, when
// given, names the children of Scope the command split, added or changed:
// where no rule of the page reads siblings they alone are styled again.
void RefreshWithin(THtmlEditor &Ed, TElement *Scope, bool ARepaint, const std::vector<TElement *> &Changed = {});

} // namespace ht
