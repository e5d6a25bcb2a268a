#include "editor/hteditcontextitems/liveitem.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "htutils/lists.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtEditContextLiveItem, THtEditContextLiveItemClassOf<THtEditContextLiveItem>,
                   THtEditContextHTMLItem)

namespace {

// The nearest block ancestor of E; nil when it has none.
TElement* BlockOf(TElement* E) { return E ? static_cast<TElement*>(E->NearestBlockParent()) : nullptr; }

}  // namespace

THtEditContextLiveItem::~THtEditContextLiveItem() = default;

void THtEditContextLiveItem::BeforeDestruction() {
  // Freed while the gallery shows: the snapshot goes unrestored, and the
  // editor is no longer held in preview mode by an item that is gone.
  // The panel may have let the item go already: the editor of the
  // session is the one remembered when it began.
  if (FPreviewing) {
    FPreviewing = false;
    if (THtmlEditor* ed = WatchedObjectAlive(FPreviewEditor) ? FPreviewEditor : nullptr) {
      ed->SetDisableHistory(false);
      if (ed->Doc()) ed->Doc()->HideSelection = false;
    }
  }
  FLastState.reset();
  if (FSelfRef) *FSelfRef = nullptr;
  if (FSubmenu)
    if (THtFloatWindow* w = FSubmenu->Window())
      if (WatchedObjectAlive(w)) w->OnHide = nullptr;
  THtEditContextHTMLItem::BeforeDestruction();
}

bool THtEditContextLiveItem::PreviewAllowed() {
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Doc() || !ed->CanEdit()) return false;
  TElement* c = ed->Current();
  return !c || InDocument(c, ed->Doc());
}

void THtEditContextLiveItem::TakeSnapshot(TElement* Element) {
  FLastState.reset();
  FStateDocument = nullptr;
  THtmlEditor* ed = Editor();
  THtDocument* doc = ed ? ed->Doc() : nullptr;
  if (!doc) return;
  FLastState.reset(NewObject<THtEditorState>(ed, Element ? Element : doc));
  FStateDocument = doc;
  WatchObject(doc);
}

void THtEditContextLiveItem::SaveState() {
  FLastState.reset();
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Doc() || !PreviewAllowed()) return;
  THtDocument* doc = ed->Doc();
  TElement* block = BlockOf(ed->Current());
  TElement* element = nullptr;
  if (doc->Selection && !doc->Selection->Empty() && doc->Selection->RealStartElement()) {
    element = doc->Selection->TopElement();
    if (block && !InDocument(block, element)) element = block;
  } else if (ed->Current()) {
    element = block;
  }
  TakeSnapshot(element);
}

bool THtEditContextLiveItem::IsCommitClick(TElement* Sender) {
  return Sender && Sender->HasAttribute(u"id") && !Sender->GetAttribute(u"id").empty();
}

void THtEditContextLiveItem::BeginPreview() {
  SaveState();
  FDocumentChanged = false;
  THtmlEditor* ed = Editor();
  if (!ed) return;
  FPreviewing = true;
  FPreviewEditor = ed;
  WatchObject(ed);
  if (THtDocument* d = ed->Doc()) d->HideSelection = true;
  ed->SetDisableHistory(true);
  ed->Repaint();
}

void THtEditContextLiveItem::EndPreview() {
  if (!FPreviewing) {
    FLastState.reset();
    return;
  }
  FPreviewing = false;
  THtmlEditor* ed = Editor();
  THtDocument* doc = ed ? ed->Doc() : nullptr;
  if (doc) doc->HideSelection = false;
  if (ed) ed->SetDisableHistory(false);
  // Taken from the snapshot first: a restore that fails leaves none behind.
  TOwned<THtEditorState> state = std::move(FLastState);
  const bool sameDocument = doc && doc == FStateDocument && WatchedObjectAlive(doc);
  FStateDocument = nullptr;
  if (state && FDocumentChanged && sameDocument) ed->History->RestoreState(state.get(), false);
  FDocumentChanged = false;
  state.reset();
  if (ed) ed->Repaint();
}

void THtEditContextLiveItem::CommitPreview() {
  THtmlEditor* ed = Editor();
  THtDocument* doc = ed ? ed->Doc() : nullptr;
  if (!FLastState) return;
  if (doc && doc == FStateDocument && WatchedObjectAlive(doc)) {
    // Appended as it is: the step leads back to the state before the
    // gallery opened, however many choices were tried.
    ed->History->Stack->Add(FLastState.release());
    // Redo would put back a state from before this change over it.
    ed->DocChanged(nullptr, eopOther, true);
  }
  FLastState.reset();
  FStateDocument = nullptr;
}

void THtEditContextLiveItem::HookSubmenuHide() {
  THtFloatWindow* w = FSubmenu ? FSubmenu->Window() : nullptr;
  if (!w) return;
  if (!FSelfRef) FSelfRef = std::make_shared<THtEditContextLiveItem*>(this);
  std::weak_ptr<THtEditContextLiveItem*> self = FSelfRef;
  // The window hiding by itself (its form closed, the pointer gone) ends
  // the preview as HideSubmenu does, without hiding it again.
  w->OnHide = [self](TObject*) {
    if (auto p = self.lock())
      if (*p) (*p)->EndPreview();
  };
}

void THtEditContextLiveItem::OnClick(TElement* Sender, TMouseButton, TShiftState) {
  if (SubmenuShown()) {
    HideSubmenu();
    return;
  }
  BeginPreview();
  ShowSubmenu(Sender, FSubmenuClass, FDefaultSubmenuWidth);
  if (!SubmenuShown()) {
    EndPreview();
    return;
  }
  HookSubmenuHide();
}

void THtEditContextLiveItem::ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, int DefaultWidth) {
  if (SubmenuShown()) {
    HideSubmenu();
    return;
  }
  BeginPreview();
  THtEditContextHTMLItem::ShowSubmenuAt(P, SubmenuClass, DefaultWidth);
  if (!SubmenuShown()) {
    EndPreview();
    return;
  }
  HookSubmenuHide();
}

void THtEditContextLiveItem::HideSubmenu() {
  EndPreview();
  THtEditContextHTMLItem::HideSubmenu();
}

void THtEditContextLiveItem::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  if (!IsCommitClick(Sender)) return;
  // A tap reaches a choice without the pointer resting on it first: the
  // choice is previewed now, so the click never commits an unchanged
  // document as an undo step.
  if (!FDocumentChanged && FPreviewing) OnSubmenuElementEnter(Sender);
  if (FDocumentChanged) CommitPreview();
  HideSubmenu();
}

}  // namespace ht
