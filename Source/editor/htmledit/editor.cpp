#include "editor/htmledit/editor.h"

#include <mutex>
#include <vector>

#include "base/reflection.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/ime.h"
#include "editor/htmledit/templates.h"
#include "htmlcss/elementstyle.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtmlEditor, THtPanel)
HT_IMPLEMENT_SIMPLE_CLASS(THtMathEditorControl, TScrollBox)

namespace {

constexpr char16_t kDefaultEditorStyles[] =
    u"body {margin: 8 8} td, th {resize: horizontal} img, svg {resize: both; draggable: true}";

// The published properties, so a stored definition can set them.
void RegisterEditorRtti() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtti<THtmlEditor>()
        .Property(u"SpellChecking", TypeInfo<bool>(), [](const THtmlEditor& E) { return E.fSpellChecking; },
                  [](THtmlEditor& E, bool V) { E.SetSpellChecking(V); })
        .Property(u"WordCorrection", TypeInfo<bool>(), [](const THtmlEditor& E) { return E.fWordCorrection; },
                  [](THtmlEditor& E, bool V) { E.fWordCorrection = V; })
        .Property(u"ReadOnly", TypeInfo<bool>(), [](const THtmlEditor& E) { return E.fReadOnly; },
                  [](THtmlEditor& E, bool V) { E.SetReadOnly(V); })
        .Property(u"PreserveStyleOnNewBlock", TypeInfo<bool>(),
                  [](const THtmlEditor& E) { return E.fPreserveStyleOnNewBlock; },
                  [](THtmlEditor& E, bool V) { E.fPreserveStyleOnNewBlock = V; })
        .Property(u"BlockHighlightColor", TypeInfo<int64_t>(),
                  [](const THtmlEditor& E) { return static_cast<int64_t>(E.fBlockHighlightColor); },
                  [](THtmlEditor& E, int64_t V) { E.fBlockHighlightColor = static_cast<uint32_t>(V); })
        .Property(u"Options", TypeInfo<THtEditorOptions>(), [](const THtmlEditor& E) { return E.Options(); },
                  [](THtmlEditor& E, THtEditorOptions V) { E.SetOptions(V); })
        .Property(u"OnCaretMoved", TypeInfo<TNotifyEvent>(), [](const THtmlEditor& E) { return E.fOnCaretMoved; },
                  [](THtmlEditor& E, TNotifyEvent V) { E.fOnCaretMoved = std::move(V); })
        .Property(u"DefaultParaTag", TypeInfo<String>(), [](const THtmlEditor& E) { return E.fDefaultParaTag; },
                  [](THtmlEditor& E, String V) { E.fDefaultParaTag = std::move(V); })
        .Property(u"TrackChanges", TypeInfo<bool>(), [](const THtmlEditor& E) { return E.fTrackChanges; },
                  [](THtmlEditor& E, bool V) { E.fTrackChanges = V; })
        .Property(u"Author", TypeInfo<String>(), [](const THtmlEditor& E) { return E.fAuthor; },
                  [](THtmlEditor& E, String V) { E.fAuthor = std::move(V); })
        .Property(u"WantTabs", TypeInfo<bool>(), [](const THtmlEditor& E) { return E.fWantTabs; },
                  [](THtmlEditor& E, bool V) { E.fWantTabs = V; })
        .Property(u"WantReturns", TypeInfo<bool>(), [](const THtmlEditor& E) { return E.fWantReturns; },
                  [](THtmlEditor& E, bool V) { E.fWantReturns = V; })
        .Property(u"TabSpaces", TypeInfo<int>(), [](const THtmlEditor& E) { return E.fTabSpaces; },
                  [](THtmlEditor& E, int V) { E.fTabSpaces = V; })
        .Property(u"TemplateMode", TypeInfo<THtTemplateMode>(), [](const THtmlEditor& E) { return E.fTemplateMode; },
                  [](THtmlEditor& E, THtTemplateMode V) { E.SetTemplateMode(V); });
  });
}

bool InOrIs(const TElement* E, const TElement* Ancestor) {
  for (const TElement* e = E; e; e = e->Parent())
    if (e == Ancestor) return true;
  return false;
}

bool BeingFreed(const TElement* E) { return E->Flags.Contains(efDestroying); }

// The first (Last: the last) live line element of Root's subtree in
// document order, Root included; nil when none.
TElement* EdgeLineElement(TElement* Root, bool Last) {
  struct TLevel {
    TElement* E;
    int Next;  // children taken so far
  };
  auto take = [](TElement* e) {
    ++CaretRefugeSteps;
    return e->IsLineElement();
  };
  if (!Last && take(Root)) return Root;
  std::vector<TLevel> stack{{Root, 0}};
  while (!stack.empty()) {
    TLevel& top = stack.back();
    THtNodeList* list = top.E->ChildNodeList();
    const int n = list ? list->Count() : 0;
    if (top.Next >= n) {
      // Backwards, an element comes after its subtree.
      TElement* done = top.E;
      stack.pop_back();
      if (Last && take(done)) return done;
      continue;
    }
    const int i = Last ? n - 1 - top.Next : top.Next;
    ++top.Next;
    auto* c = static_cast<TElement*>(list->GetNode(i));
    if (!c || BeingFreed(c)) continue;
    if (!Last && take(c)) return c;
    stack.push_back({c, 0});
  }
  return nullptr;
}

// The live line element below Root nearest to the order number At: the
// first one after it, else the last one before it. The child list is
// searched by halves from where At falls, so that a caret handed from
// element to element while a long list is cleared from its end costs little
// each time. A freed item (nil, or one being freed) counts as coming last;
// the nil items are those a clear from the end has freed, so nothing follows
// the first of them.
TElement* LineElementNearest(TElement* Root, int64_t At) {
  THtNodeList* list = Root->ChildNodeList();
  if (!list) return nullptr;
  auto child = [&](int i) -> TElement* {
    auto* c = static_cast<TElement*>(list->GetNode(i));
    return c && !BeingFreed(c) ? c : nullptr;
  };
  int lo = 0, hi = list->Count();
  while (lo < hi) {
    ++CaretRefugeSteps;
    const int mid = lo + (hi - lo) / 2;
    TElement* c = child(mid);
    if (c && c->Index <= At) lo = mid + 1;
    else hi = mid;
  }
  for (int i = lo; i < list->Count() && list->GetNode(i); ++i)
    if (TElement* c = child(i))
      if (TElement* e = EdgeLineElement(c, false)) return e;
  for (int i = lo - 1; i >= 0; --i)
    if (TElement* c = child(i))
      if (TElement* e = EdgeLineElement(c, true)) return e;
  return nullptr;
}

}  // namespace

uint32_t EditorOptionsToInt(const THtEditorOptions& Options) {
  return static_cast<uint32_t>(Options.Bits().to_ulong());
}

THtEditorOptions EditorOptionsFromInt(uint32_t Value) {
  THtEditorOptions r;
  for (int i = 0; i < EnumCount<THtEditorOption>(); ++i)
    if (Value & (1u << i)) r.Include(static_cast<THtEditorOption>(i));
  return r;
}

// --- construction and destruction ---

THtmlEditor::THtmlEditor(TComponent* AOwner) : THtPanel(AOwner) {
  RegisterEditorRtti();
  TextStyle.SetEditor(this);
  LastStyle.SetEditor(this);
  fDefaultParaTag = u"p";
  fTabSpaces = 4;
  SetOptions(EditorOptionsFromInt(kDefaultEditorOptions));
  fEditorMode = true;
  fDisableKeyboard = true;
  SetCanFocus(true);
  FTextService = Platform().CreateTextService(this, this);
  CreateOpenCaret();
  fDefaultCursor = crIBeam;
  SetTabStop(true);
  SubscribeKeyboardMessage();
  fStyles->OnChange = nullptr;
  fStyles->SetText(kDefaultEditorStyles);
  fStyles->OnChange = [this](TObject*) { HTMLChanged(); };
  fHTML->OnChange = [this](TObject*) {
    FHTMLLinesChanged = true;
    HTMLChanged();
  };
  Caret.Height = 16;
  TouchScroll = false;
  RegisterDefaultAutoreplace();
  History = NewObject<THtEditorStateStack>(this);
  RedoHistory = NewObject<THtEditorStateStack>(this);
  fLastDragCursorPos.Left = -1;
  fBlockHighlightColor = 0x508080A0;
  Templates = NewObject<THtTemplateStorage>(this);
  fWantReturns = true;
  FImeAdapter = NewObject<THtIMEAdapter>(this);
}

THtmlEditor::~THtmlEditor() {}

void THtmlEditor::BeforeDestruction() {
  fCurrent = nullptr;
  ShiftElement = nullptr;
  DesignerElement = nullptr;
  // The document outlives the stacks by a moment: it must not report its
  // elements to them.
  if (FDoc) FDoc->OnElementDeleted = nullptr;
  FreeMathEditor();
  FreeToolbars();
  FreeOpenCaret();
  Subscribers.clear();
  FreeAndNil(History);
  FreeAndNil(RedoHistory);
  FreeAndNil(Templates);
  FreeAndNil(fEditorSchema);
  FreeAndNil(FTextService);
  FreeAndNil(FImeAdapter);
  UnsubscribeKeyboardMessage();
  THtPanel::BeforeDestruction();
}

void THtmlEditor::RegisterDefaultAutoreplace() {
  RegisterAutoreplace(u"(c)", u"\u00A9");
  RegisterAutoreplace(u"(r)", u"\u00AE");
  RegisterAutoreplace(u"(tm)", u"\u2122");
  RegisterAutoreplace(u"... ", u"\u2026");
  RegisterAutoreplace(u"-- ", u"\u2014");
  RegisterAutoreplace(u"html ", u"HTML ");
  RegisterAutoreplace(u"* ", u" ", u"ul");
  RegisterAutoreplace(u"1. ", u"\u00A0", u"ol");
  RegisterAutoreplace(u"> ", u"  ", u"blockquote", u"type=\"cite\"");
  RegisterAutoreplace(u"---\r", u"", u"hr");
}

bool THtmlEditor::RegisterAutoreplace(const String& Template, const String& Value, const String& Block,
                                      const String& Attributes) {
  if (Template.empty()) return false;
  THtAutoreplaceItem item{Template.back(), Template, Value, Block, Attributes};
  for (THtAutoreplaceItem& a : AutoreplaceList)
    if (a.Template == Template) {
      a = std::move(item);
      return true;
    }
  AutoreplaceList.push_back(std::move(item));
  return true;
}

// --- loading and the document ---

void THtmlEditor::Loaded() {
  if (fHTML->Text().empty()) fHTML->SetText(u"<" + fDefaultParaTag + u">&nbsp;</" + fDefaultParaTag + u">");
  THtPanel::Loaded();
}

void THtmlEditor::HTMLChanged() {
  ++ChangeCount;
  // The equation being edited goes with the old document.
  FreeMathEditor();
  StylesPendingAtCommand = true;
  LayoutPendingAtCommand = true;
  fCurrent = nullptr;
  ShiftElement = nullptr;
  DesignerElement = nullptr;
  fSelectedImage = nullptr;
  const bool rebuild = !Loading() && !Destroying() && !FInDocEvent;
  if (rebuild && FHTMLLinesChanged) {
    // New HTML from the host replaces the document: the old snapshots would
    // be restored into a different tree. The new-document command records a
    // whole-document snapshot right before, which stays undoable.
    if (!FWholeSnapshotPending) {
      if (History) History->Clear();
      if (RedoHistory) RedoHistory->Clear();
    }
    FWholeSnapshotPending = false;
    FHTMLLinesChanged = false;
  }
  THtPanel::HTMLChanged();
  FreeContextToolbar();
  if (FDoc) {
    FDoc->ForceFullRepaint = ContextToolbar != nullptr;
    if (IsFocused()) {
      CaretStart();
      UpdateFMXCaret();
    } else {
      RepositionCaret();
    }
  }
  if (fAfterLoad) fAfterLoad(this);
}

void THtmlEditor::CreateDocument() {
  THtPanel::CreateDocument();
  ++ChangeCount;
  THtDocument* d = FDoc;
  d->EnableResize = !fReadOnly;
  d->EnableSelection = !fEditorOptions.Contains(eoSelectionDisabled);
  d->SpellChecking = fSpellChecking;
  d->OnSpellCheck = [this](TElement* E, const String& W) { return DoSpellCheck(E, W); };
  d->ShowPageBreaks = true;
  d->BeforeBeginScene = [this](THtDocument* S, THtCanvasScene& Scene) { DocBeforeBeginScene(S, Scene); };
  d->BeforeEndScene = [this](THtDocument* S, THtCanvasScene& Scene) { DocBeforeEndScene(S, Scene); };
  if (fEditorOptions.Contains(eoAddColMarks)) d->Options.Include(hoAddColMarks);
  else d->Options.Exclude(hoAddColMarks);
  if (fEditorOptions.Contains(eoAddRowMarks)) d->Options.Include(hoAddRowMarks);
  else d->Options.Exclude(hoAddRowMarks);
  d->HighlightCurrentBlock = fEditorOptions.Contains(eoHighlightCurrentBlock);
  d->DesignerSelectionColor = fBlockHighlightColor;
  d->DesignerGrid = !fReadOnly;
  d->DefaultCursor = fDefaultCursor;
  d->OnElementDeleted = [this](TElement* E) { DoElementDeleted(E); };
  // Template fields ask the editor, which asks the panel's event first.
  d->OnGetParam = [this](TElement* E, const String& P) { return DoGetParam(E, P); };
}

TElement* THtmlEditor::CaretRefugeFor(TElement* E) {
  // E has begun its destruction and may have left its parent's child list
  // already: only its live ancestors are searched, and document order is
  // read from the elements' order numbers.
  TElement* root = E->Parent();
  while (root && BeingFreed(root)) root = root->Parent();
  for (; root; root = root->Parent())
    if (TElement* e = LineElementNearest(root, E->Index)) return e;
  return nullptr;
}

void THtmlEditor::DoElementDeleted(TElement* E) {
  ++ChangeCount;
  THtPanel::DoElementDeleted(E);
  if (!E) return;
  History->ForgetElement(E);
  RedoHistory->ForgetElement(E);
  if (FImeAdapter) FImeAdapter->ElementDeleted(E);
  if (MathElement && InOrIs(MathElement, E)) FreeMathEditor();
  if (fCurrent && InOrIs(fCurrent, E)) {
    FinalizeEditing();
    fCurrent = CaretRefugeFor(E);
    if (fCurrent) {
      if (auto* t = ObjectAs<TTextElement>(fCurrent)) Caret.CurrentChar = t->FirstChar();
      else Caret.CurrentChar = 1;
    }
  }
  if (ShiftElement == E) ShiftElement = nullptr;
  // The caret saved from E has lost its origin: the restore leaves it.
  if (fCaretSavedFrom == E) {
    fCaretSavedFrom = nullptr;
    fCaretSavedPos = -1;
  }
  if (FDeletionEnd && InOrIs(FDeletionEnd, E)) FDeletionEnd = nullptr;
  if (DesignerElement == E) DesignerElement = nullptr;
  if (fSelectedImage == E) fSelectedImage = nullptr;
  if (fTableDrawElement == E) fTableDrawElement = nullptr;
}

void THtmlEditor::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != this && !Destroying()) std::erase(Subscribers, AComponent);
  THtPanel::Notification(AComponent, Operation);
}

bool THtmlEditor::IsAddToContent(TControl* AObject) {
  // The framework caret is drawn over the form, never a child: the
  // inherited rule decides for every child.
  return THtPanel::IsAddToContent(AObject);
}

// --- options and state ---

void THtmlEditor::SetOptions(const THtEditorOptions& Value) {
  fEditorOptions = Value;
  if (Value.Contains(eoCaretVisible)) {
    if (!fCaretVisible && IsFocused()) UpdateFMXCaret();
  } else if (fCaretVisible) {
    DoExit();
  }
  if (!FDoc) return;
  FDoc->EnableSelection = !Value.Contains(eoSelectionDisabled);
  FDoc->ProportionalImageResize = Value.Contains(eoProportionalImageResize);
  if (Value.Contains(eoAddColMarks)) FDoc->Options.Include(hoAddColMarks);
  else FDoc->Options.Exclude(hoAddColMarks);
  if (Value.Contains(eoAddRowMarks)) FDoc->Options.Include(hoAddRowMarks);
  else FDoc->Options.Exclude(hoAddRowMarks);
}

void THtmlEditor::SetDefaultCursor(TCursor Value) {
  fDefaultCursor = Value;
  if (FDoc) FDoc->DefaultCursor = Value;
}

bool THtmlEditor::GetReadOnly() { return fReadOnly; }

void THtmlEditor::SetReadOnly(bool Value) {
  if (Value == fReadOnly) return;
  fReadOnly = Value;
  SetCaretReadOnly(Value);
  if (FDoc) {
    FDoc->EnableResize = !Value;
    FDoc->DesignerGrid = !Value;
  }
  DoCaretMoved();
}

bool THtmlEditor::CanEdit() { return !GetReadOnly(); }

bool THtmlEditor::CanEditElement(TElement* E) {
  return E && E->FStyle && E->FStyle->ContentEditable() && !IsDeleted(E);
}

void THtmlEditor::SetContentScale(float Value) {
  THtPanel::SetContentScale(Value);
  RepositionCaret();
}

TElement* THtmlEditor::ListOrBlockParent(TElement* E) {
  if (!E) return nullptr;
  for (TElement* p = E->Parent(); p; p = p->Parent())
    if (p->Tag() == u"li" || p->Tag() == u"p") return p;
  for (TElement* p = E->Parent(); p; p = p->Parent()) {
    if (p == FDoc) return nullptr;
    if (p->FStyle && p->FStyle->Display() == dsBlock) return p;
  }
  return nullptr;
}

// --- bodies that later commands fill ---

bool THtmlEditor::DoAutocorrect() { return false; }

}  // namespace ht
