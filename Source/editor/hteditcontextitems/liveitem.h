// A toolbar button whose drop-down gallery tries its choices on the
// document itself: resting the pointer on a choice applies it at once,
// leaving the gallery puts the document back, choosing keeps the change as
// one undo step. While the gallery shows, the editor records no undo steps
// and hides the selection highlight, and the item holds a snapshot of the
// part of the document a preview may change.
#pragma once

#include <memory>

#include "base/object.h"
#include "editor/hteditcontextitems/contextitems.h"

namespace ht {

class THtDocument;
class THtEditorState;

// The metaclass of the editor's items (their class function is the image
// test of THtEditContextHTMLItem).
template <class T>
using THtEditContextLiveItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

class THtEditContextLiveItem : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextLiveItem, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  ~THtEditContextLiveItem() override;
  // Drops the snapshot without restoring and unhooks the gallery's window.
  void BeforeDestruction() override;

  // Opens the gallery below Sender with a fresh snapshot, or closes it
  // (putting the document back) when it shows.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, int DefaultWidth) override;
  // Ends the preview (restoring the document when a preview changed it),
  // then hides the gallery.
  void HideSubmenu() override;
  // Commits the preview as one undo step when IsCommitClick says so (a
  // choice clicked without a preview is previewed first; nothing changed,
  // no step); other clicks leave the gallery and the preview as they are.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

  // --- virtual operations added, in slot order ---
  // Snapshots the element a preview may change: the selection's top
  // element (or the caret's block when that lies outside it), the caret's
  // block, or the whole document.
  virtual void SaveState();
  // True when Sender has a non-empty "id" attribute.
  virtual bool IsCommitClick(TElement* Sender);

  // The snapshot while a gallery is open; nil otherwise.
  THtEditorState* LastState() const { return FLastState.get(); }
  bool DocumentChanged() const { return FDocumentChanged; }

 protected:
  // Owned until it is pushed onto the undo stack, restored or dropped.
  TOwned<THtEditorState> FLastState;
  CHtEditContextItem FSubmenuClass = nullptr;
  bool FDocumentChanged = false;

  // Whether a preview may act on the editor now: it has a document, may be
  // edited, and its caret element lies in that document.
  bool PreviewAllowed();
  // Takes the snapshot for Element (the whole document when nil) on the
  // editor's current document.
  void TakeSnapshot(TElement* Element);
  // Starts a preview session: snapshot, history off, selection hidden.
  void BeginPreview();
  // Ends it: history on, selection shown, the document put back when a
  // preview changed it and it is still the document the snapshot was
  // taken of; the snapshot goes either way.
  void EndPreview();
  // Hands the snapshot to the undo stack as one step and clears the redo
  // stack (the previewed change is a new change of the document).
  void CommitPreview();

 private:
  // The document the snapshot was taken of; compared (and checked alive)
  // before the snapshot is restored or committed, so a document the editor
  // replaced meanwhile is never read or written.
  THtDocument* FStateDocument = nullptr;
  bool FPreviewing = false;
  // The editor held in preview mode (watched: it may go first).
  THtmlEditor* FPreviewEditor = nullptr;
  // Handlers installed on the gallery's window hold this weakly: the
  // window may outlive the item for the rest of a routing call.
  std::shared_ptr<THtEditContextLiveItem*> FSelfRef;
  void HookSubmenuHide();
};

}  // namespace ht
