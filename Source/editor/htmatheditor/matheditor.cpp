/*
 * Keeps one MathML equation as a TMathDocument and lets the user edit it in a control. Text set on
 * FMathML is parsed, laid out and swapped in as Doc; keys, clicks and pastes then act on Doc and
 * finish by bringing the control's caret in line with Doc's. While Doc is in use its changes are
 * recorded in FPending, so an edit calls PushState first and changes Doc afterwards. StateStack
 * and RedoStack hold the steps, each with a caret place and the changes that belong to it.
 * Painting draws Doc on a surface of its own, above the toolbar.
 */
#include "editor/htmatheditor/matheditor.h"

#include <cfloat>
#include <mutex>
#include <utility>

#include "base/exceptions.h"
#include "base/reflection.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmatheditor/mathgalleries.h"
#include "editor/htmathml/htmathml.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/canvas.h"
#include "framework/caret.h"
#include "htcanvas/canvas.h"
#include "htplatform/clipboard.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtMathEditor, THtMathEditorControl)

namespace {

// Virtual-key numbers of the keys the editor handles.
constexpr uint16_t kKeyBack = 8, kKeyTab = 9, kKeyReturn = 13, kKeySpace = 32, kKeyEnd = 35, kKeyHome = 36,
                   kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyInsert = 45, kKeyDelete = 46,
                   kKeyC = 67, kKeyV = 86, kKeyX = 88, kKeyZ = 90, kKeyPadMinus = 109, kKeyMinus = 189,
                   kKeyPeriod = 190;

// Deeper pasted markup is refused: the typesetter lays trees out
// recursively.
constexpr int kMaxPasteDepth = 1000;

// Counts levels below Root with a loop instead of recursion, so measuring very deep markup does
// not use up the call stack. A Root without children gives 0; one whose deepest node is a
// grandchild gives 2.
int NestingDepth(THtNode* Root) {
  int depth = 0, deepest = 0;
  THtNode* n = Root;
  while (n) {
    if (n->Count() > 0) {
      n = n->GetNode(0);
      deepest = std::max(deepest, ++depth);
      continue;
    }
    // Climbs from a finished branch to the nearest node that has a next sibling. The test against
    // Root comes first, so the walk does not run on into Root's own siblings.
    while (n != Root && !n->NextSibling()) {
      n = n->Parent();
      --depth;
    }
    if (n == Root) break;
    n = n->NextSibling();
  }
  return deepest;
}

// The local name of a tag ("mml:math" -> "math").
String LocalName(const String& Tag) {
  // Cuts after the first colon; a tag without one comes back whole.
  const size_t colon = Tag.find(u':');
  return colon == String::npos ? Tag : Tag.substr(colon + 1);
}

}  // namespace

// --- construction ---------------------------------------------------------------

namespace {

// The published MathML, so a stored definition can set the equation (as
// its text: one line per string).
void RegisterMathEditorRtti() {
  static std::once_flag once;
  // Every constructor call comes through here, but the property may be registered just once per
  // process.
  std::call_once(once, [] {
    RegisterRtti<THtMathEditor>().Property(
        u"MathML", TypeInfo<String>(), [](const THtMathEditor& E) { return E.MathML()->Text(); },
        [](THtMathEditor& E, String V) { E.MathML()->SetText(V); });
  });
}

}  // namespace

THtMathEditor::THtMathEditor(TComponent* AOwner) : THtMathEditorControl(AOwner) {
  RegisterMathEditorRtti();
  FMathML = NewObject<TStringList>();
  // Loading hangs on this handler: SetMathML, LoadMathML and the registered property merely change
  // the list, and MathMLChanged does the parsing.
  FMathML->OnChange = [this](TObject*) { MathMLChanged(); };
  CanEdit = true;
  SetCanFocus(true);
  FMXCaret = CreateCaret();
  // The framework offers no text-input service object: FTextService stays
  // nil and typed text arrives as key events.
  SetTabStop(true);
}

THtMathEditor::~THtMathEditor() = default;

void THtMathEditor::BeforeDestruction() {
  FreeAndNil(ToolBar);
  // The steps hold nodes and equations out of use: they go before the
  // equation they were taken from.
  RedoStack.clear();
  StateStack.clear();
  FPending.Clear();
  FreeAndNil(Doc);
  // The handler captures this, so it is taken off before the list goes; a late change must not
  // reach an editor that is being torn down.
  if (FMathML) FMathML->OnChange = nullptr;
  FreeAndNil(FMathML);
  FreeAndNil(FTextService);
  FreeAndNil(FMXCaret);
  THtMathEditorControl::BeforeDestruction();
}

TCaret* THtMathEditor::CreateCaret() {
  TCaret* c = NewObject<TCaret>(this);
  // Far outside any visible area until PositionCaret supplies a real place.
  c->SetPos(TPointD{-FLT_MAX, -FLT_MAX});
  c->SetColor(0xFF000000);
  c->SetReadOnly(false);
  return c;
}

TRectD THtMathEditor::DoCalcContentBounds() { return LocalRect(); }

// --- the MathML text ------------------------------------------------------------

TStrings* THtMathEditor::MathML() const { return FMathML; }

void THtMathEditor::SetMathML(const TStrings& Value) { FMathML->Assign(Value); }

void THtMathEditor::LoadMathML(const String& MathML) { FMathML->SetText(MathML); }

// The new document is parsed and laid out before SwapDoc, so Doc is not replaced by a
// half-prepared one. No step is pushed here: if steps exist, the swap is recorded among the
// changes of the latest one.
void THtMathEditor::MathMLChanged() {
  TOwned<TMathDocument> d;
  try {
    d = TMathDocument::FromXML(FMathML->Text());
  } catch (const Exception&) {
    // Unreadable markup leaves no document: the keys do nothing and the
    // text goes back unchanged.
    SwapDoc(nullptr);
    return;
  }
  d->EditorMode = true;
  if (DefaultCanvasClass) d->Calc(DefaultCanvasClass);
  SwapDoc(d.release());
}

// Asks Doc first, because edits and pastes change Doc and not the text in FMathML.
String THtMathEditor::InnerCode() {
  if (Doc) return Doc->InnerCode();
  // No equation could be read: the element keeps its content.
  const String s = FMathML->Text();
  // Takes what lies between the first ">" and the last "</". For "<math><mi>x</mi></math>" these
  // are at 5 and 16, which gives the 10 characters "<mi>x</mi>". A lone "<math/>" has no "</" and
  // gives an empty string.
  const size_t open = s.find(u'>');
  const size_t close = s.rfind(u"</");
  if (open == String::npos || close == String::npos || close <= open) return String();
  return s.substr(open + 1, close - open - 1);
}

// Takes over D and lays it out before the swap. For the old equation to be undoable, the caller
// must have pushed a step already.
void THtMathEditor::ReplaceDoc(TOwned<TMathDocument> D) {
  // Every document of the control is edited: empty slots keep their
  // editing boxes after a paste, an undo or a redo.
  D->EditorMode = true;
  // Stays with the canvas class the present equation was laid out with; the default serves only
  // when there is none.
  const THtCanvasClass* cls = Doc && Doc->FCanvasClass ? Doc->FCanvasClass : DefaultCanvasClass;
  if (cls) D->Calc(cls);
  SwapDoc(D.release());
}

// Takes ownership of D, which may be null. The old document is either freed or handed to FPending,
// depending on whether a step exists that could bring it back.
void THtMathEditor::SwapDoc(TMathDocument* D) {
  if (D == Doc) return;
  // Changes made again after a new equation came in would meet other nodes.
  RedoStack.clear();
  // The old document stops recording here, since from now on FPending belongs to the new one.
  if (Doc) Doc->Changes = nullptr;
  if (StateStack.empty()) {
    // No step goes back to the old equation.
    FPending.Clear();
    FreeAndNil(Doc);
  } else {
    // The entry keeps the old document itself, not a copy, so it must not be freed here.
    FPending.Add({TMathChange::mcDocument, Doc, nullptr, 0, {}});
  }
  Doc = D;
  if (Doc) Doc->Changes = &FPending;
}

// --- painting -------------------------------------------------------------------

void THtMathEditor::CreateToolBar() {
  ToolBar = NewObject<THtEditContextPanel>(this, nullptr);
  ToolBar->SetScale(1.0f);
  for (CHtEditContextItem c : MathToolbarItemClasses()) ToolBar->Add(c);
  ToolBar->ShowOn(this, alBottom);
  if (THtPanel* p = ToolBar->Panel()) p->SetVisible(true);
}

// A missing or hidden panel counts as 0, which leaves the full height to the equation.
float THtMathEditor::ToolBarHeight() const {
  THtPanel* p = ToolBar ? ToolBar->Panel() : nullptr;
  return p && p->Visible() ? p->Height() : 0.0f;
}

void THtMathEditor::Paint() {
  // Made on the first paint that finds a parent, not in the constructor; the test of ToolBar keeps
  // later paints from making another.
  if (!ToolBar && Parent()) CreateToolBar();
  if (Doc) PaintEquation();
}

// Needs a document that has been laid out: without a canvas class nothing is drawn.
void THtMathEditor::PaintEquation() {
  const THtCanvasClass* cls = Doc->FCanvasClass;
  if (!cls) return;
  const float h = Height() - ToolBarHeight();
  const TRect area{0, 0, RoundEven(Width()), RoundEven(h)};
  TOwned<THtCanvas> surface(cls->Create());
  THtCanvasScene scene;
  scene.Init(area, Canvas());
  surface->BeginScene(scene);
  try {
    surface->SaveState();
    surface->IntersectClip(TRectF{0, 0, float(area.Right), float(area.Bottom)});
    surface->Clear(0xFFFFFFFF);
    Doc->Color = 0xFF303035;
    Doc->Paint(surface.get(), TRectF{0, 0, Width(), h});
    surface->RestoreState();
  } catch (...) {
    // The surface is destroyed as the exception leaves, so Doc must drop its pointer to it, and
    // the scene that was begun must still be ended.
    Doc->FCanvas = nullptr;
    surface->EndScene();
    throw;
  }
  // The surface goes with this paint.
  Doc->FCanvas = nullptr;
  surface->EndScene();
  surface.reset();
  // Comes after Doc->Paint so that the caret is placed with the offsets Doc holds once it has been
  // painted.
  PositionCaret();
}

// --- caret ----------------------------------------------------------------------

TMathElement* THtMathEditor::Current() const { return Doc ? Doc->Current() : nullptr; }

int THtMathEditor::CurrentChar() const { return Doc ? Doc->Caret.CharPos : 0; }

// Turns the character's rectangle from document into control coordinates by adding Doc's offsets;
// MouseDown subtracts the same ones. A left edge of 10.4 with an offset of 20 puts the caret at
// 30.
void THtMathEditor::PositionCaret() {
  TMathElement* e = Current();
  if (!e) return;
  const TRectF r = e->CharRect(Doc->Caret.CharPos);
  const float dx = float(Doc->FLeftOffset), dy = float(Doc->FTopOffset);
  SetCaretRect(RoundEven(r.Left + dx), RoundEven(r.Top + dy), RoundEven(r.Bottom - r.Top));
}

// Writes to Doc without testing it, so callers must have made sure there is one; PositionCaret
// does so through Current(). The place is also stored in Doc->Caret, from where ShowCaret takes
// it.
void THtMathEditor::SetCaretRect(int X, int Y, int H) {
  Doc->Caret.X = X;
  Doc->Caret.Y = Y;
  Doc->Caret.Height = H;
  if (!FMXCaret) return;
  const TPointD p{double(X), double(Y)};
  if (FMXCaret->Pos().X != p.X || FMXCaret->Pos().Y != p.Y) FMXCaret->SetPos(p);
  FMXCaret->SetSize(1, H);
}

void THtMathEditor::ShowCaret() {
  if (!FMXCaret || !Doc) return;
  FMXCaret->BeginUpdate();
  if (FMXCaret->Width() != 1 || FMXCaret->Height() != Doc->Caret.Height) FMXCaret->SetSize(1, Doc->Caret.Height);
  FMXCaret->SetPos(TPointD{double(Doc->Caret.X), double(Doc->Caret.Y)});
  FMXCaret->Show();
  FMXCaret->EndUpdate();
}

void THtMathEditor::HideCaret() {
  if (FMXCaret) FMXCaret->Hide();
}

void THtMathEditor::DoEnter() {
  THtMathEditorControl::DoEnter();
  ShowCaret();
}

void THtMathEditor::DoExit() {
  HideCaret();
  THtMathEditorControl::DoExit();
}

// The common end of caret moves: it sets Doc's caret, the visible caret and the focus band
// together. CaretPos is taken as given, so it must suit M.
void THtMathEditor::CarettoElement(TMathElement* M, int CaretPos) {
  if (!M || !Doc) return;
  Doc->SetCurrent(M);
  Doc->Caret.CharPos = CaretPos;
  PositionCaret();
  // The focus band marks the slot around the caret: the element, or up to
  // two levels up while the element cannot hold the focus itself.
  TMathElement* f = M;
  if (f->Parent() && !f->CanFocus()) f = f->Parent();
  if (f->Parent() && !f->CanFocus()) f = f->Parent();
  // The document itself is not marked; if the climb ends there, no band is set.
  Doc->FocusedElement = f == Doc ? nullptr : f;
  if (IsFocused()) ShowCaret();
  Repaint();
}

// Doc's own caret moves and edits change only Doc's caret. Running the result through
// CarettoElement brings the visible caret, the focus band and the display up to date.
void THtMathEditor::UpdateCaret() { CarettoElement(Current(), CurrentChar()); }

void THtMathEditor::CaretNext() {
  if (!Doc) return;
  Doc->CaretNext();
  UpdateCaret();
}

void THtMathEditor::CaretPrevious() {
  if (!Doc) return;
  Doc->CaretPrevious();
  UpdateCaret();
}

void THtMathEditor::CaretLineStart() {
  if (!Doc) return;
  Doc->CaretStart();
  UpdateCaret();
}

void THtMathEditor::CaretLineEnd() {
  if (!Doc) return;
  Doc->CaretEnd();
  UpdateCaret();
}

void THtMathEditor::CarettoStartOf(TMathElement* M) {
  if (!Doc || !M) return;
  Doc->CarettoStartOf(M);
  UpdateCaret();
}

// Index counts only children with a tag, so text between elements does not shift it. With children
// text, mi, text, mn, Index 1 gives the mn at position 3. Too high an Index gives nullptr, which
// CarettoStartOf ignores.
TMathElement* THtMathEditor::ElementChild(TMathElement* P, int Index) {
  int k = 0;
  for (int i = 0; i < P->Count(); ++i) {
    THtNode* n = P->THtNode::GetNode(i);
    if (n->Tag().empty()) continue;
    if (k++ == Index) return P->GetElement(i);
  }
  return nullptr;
}

// Finds the pair the vertical moves compare: E, the part the caret is in, and P, the element it is
// a part of. If the caret element sits in an mrow inside an mfrac, E becomes the mrow and P the
// mfrac. Just one mrow is climbed, and E and P may be null when the result is false.
bool THtMathEditor::VerticalSlot(TMathElement*& E, TMathElement*& P) const {
  E = Current();
  P = E ? E->Parent() : nullptr;
  if (!P) return false;
  if (P->Tag() == u"mrow") {
    E = P;
    P = P->Parent();
  }
  return P != nullptr;
}

// Goes from numerator to denominator, or from superscript to subscript. The children of msubsup
// are base, subscript, superscript, hence 2 to 1. Anywhere else the caret stays.
void THtMathEditor::CaretDown() {
  TMathElement *e, *p;
  if (!VerticalSlot(e, p)) return;
  if (p->Tag() == u"mfrac" && ElementChild(p, 0) == e)
    CarettoStartOf(ElementChild(p, 1));
  else if (p->Tag() == u"msubsup" && ElementChild(p, 2) == e)
    CarettoStartOf(ElementChild(p, 1));
}

// The reverse of CaretDown: child 1 to 0 in mfrac, child 1 to 2 in msubsup.
void THtMathEditor::CaretUp() {
  TMathElement *e, *p;
  if (!VerticalSlot(e, p)) return;
  if (p->Tag() == u"mfrac" && ElementChild(p, 1) == e)
    CarettoStartOf(ElementChild(p, 0));
  else if (p->Tag() == u"msubsup" && ElementChild(p, 1) == e)
    CarettoStartOf(ElementChild(p, 2));
}

// --- keys -----------------------------------------------------------------------

void THtMathEditor::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  // A back end that reports a shortcut's key with its character (Ctrl+V
  // with "v") types nothing for it: the key is the shortcut.
  if (Key != 0 && KeyChar != 0 && Shift.Contains(ssCtrl)) KeyChar = 0;
  // A typed character is dealt with here and Key is cleared, so that KeyCommand below does not act
  // on the same press again.
  if (KeyChar >= 32 || KeyChar == kKeyBack || KeyChar == kKeyTab || KeyChar == kKeyReturn) {
    KeyPress(KeyChar);
    Key = 0;
  } else if (Key == kKeyBack || Key == kKeyTab || Key == kKeyReturn) {
    // For these three keys the key number equals the character code (8, 9, 13), so a press
    // reported without a character takes the same path.
    char16_t c = static_cast<char16_t>(Key);
    KeyPress(c);
    Key = 0;
  }
  KeyCommand(Key, Shift);
  // Every key ends here: none reaches the control's own handlers.
  Key = 0;
  KeyChar = 0;
}

// Gets 0 for a press already handled as a character, which falls through to the default.
void THtMathEditor::KeyCommand(uint16_t Key, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt), shift = Shift.Contains(ssShift);
  switch (Key) {
    case kKeySpace:
      // Ctrl+Space arrives here because KeyDown drops the character of a Ctrl combination; without
      // Ctrl a space is typed as text.
      if (ctrl && shift && CanEdit) InsertText(u"\u00A0");
      break;
    case kKeyEnd: CaretLineEnd(); break;
    case kKeyHome: CaretLineStart(); break;
    case kKeyLeft: CaretPrevious(); break;
    case kKeyUp: CaretUp(); break;
    case kKeyRight: CaretNext(); break;
    case kKeyDown: CaretDown(); break;
    case kKeyInsert:
      // Ctrl is tested first, so Ctrl+Shift+Insert copies and does not paste.
      if (ctrl)
        CopySelectiontoClipboard();
      else if (shift && CanEdit)
        PastefromClipboard();
      break;
    case kKeyDelete:
      if (CanEdit) DeleteCharForward();
      break;
    case kKeyC:
      if (ctrl) CopySelectiontoClipboard();
      break;
    case kKeyV:
      if (ctrl && !alt && CanEdit) PastefromClipboard();
      break;
    case kKeyX:
      if (ctrl && !alt) {
        CopySelectiontoClipboard();
        DeleteSelection();
      }
      break;
    case kKeyZ:
      if (ctrl && !alt && CanEdit) Undo();
      break;
    case kKeyPadMinus:
    case kKeyMinus:
      // Ctrl gives an en dash, Ctrl+Alt an em dash, on the main and the numeric minus key alike.
      if (ctrl && CanEdit) InsertText(alt ? u"\u2014" : u"\u2013");
      break;
    case kKeyPeriod:
      if (ctrl && alt && CanEdit) InsertText(u"\u2026");
      break;
    default: break;
  }
}

// Tab and Return also arrive here but match neither branch, so they insert nothing.
void THtMathEditor::KeyPress(char16_t& Key) {
  if (Key == kKeyBack) {
    if (CanEdit) DeleteCharBackward();
  } else if (Key >= 32 && CanEdit) {
    InsertChar(Key);
  }
}

// --- editing --------------------------------------------------------------------

void THtMathEditor::InsertChar(char16_t Ch) { InsertText(String(1, Ch)); }

// The step must be pushed before AddString: changes recorded afterwards belong to that step, while
// earlier ones go to the step below. Each call makes one step, so three typed characters take
// three undos. Without a current element no step is made.
void THtMathEditor::InsertText(const String& S) {
  if (!Current()) return;
  PushState(true);
  Doc->AddString(S);
  UpdateCaret();
}

void THtMathEditor::DeleteCharForward() {
  if (!Current()) return;
  PushState(true);
  Doc->DeleteCurrentChar();
  UpdateCaret();
}

void THtMathEditor::DeleteCharBackward() {
  if (!Current()) return;
  PushState(true);
  Doc->DeletePreviousChar();
  UpdateCaret();
}

// --- mouse ----------------------------------------------------------------------

void THtMathEditor::MouseMove(TShiftState Shift, float AX, float AY) {
  THtMathEditorControl::MouseMove(Shift, AX, AY);
}

void THtMathEditor::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  THtMathEditorControl::MouseUp(Button, Shift, AX, AY);
}

void THtMathEditor::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  THtMathEditorControl::MouseDown(Button, Shift, AX, AY);
  SetFocus();
  if (ToolBar) ToolBar->Hide();
  if (!Doc) return;
  TMathElement* target = nullptr;
  int pos = 0;
  // HitTest works in document coordinates: with FLeftOffset 100 a click at x 130 is looked up at
  // 30.
  Doc->HitTest(AX - float(Doc->FLeftOffset), AY - float(Doc->FTopOffset), target, pos);
  // An element with no caret stop before or after it cannot take the caret, so the next text
  // element is used. If there is none, the caret stays where it was.
  if (target && !target->IsText() && !target->HasStopAfter() && !target->HasStopBefore())
    target = target->NextTextElement();
  if (target) CarettoElement(target, pos);
  Repaint();
}

// --- clipboard ------------------------------------------------------------------

void THtMathEditor::PastefromClipboard() {
  // Reading, checking and parsing all come before PushState, so a refused paste leaves the
  // equation and both stacks untouched.
  if (!Doc || !THtClipboard::HasMathML()) return;
  String code;
  try {
    TOwned<THtXMLNode> x = MakeOwned<THtXMLNode>();
    x->LoadXML(THtClipboard::GetMathML());
    x->RemoveNamespaces();
    // The root's own prefix too: a prefixed equation is the same equation.
    x->SetTag(LocalName(x->Tag()));
    // The depth is checked before the document is built from the markup; 1000 levels pass, 1001
    // are refused.
    if (x->Tag() != u"math" || NestingDepth(x.get()) > kMaxPasteDepth) return;
    code = x->Code();
  } catch (const Exception&) {
    // Not MathML the editor can read: the equation stays.
    return;
  }
  TOwned<TMathDocument> d;
  try {
    d = TMathDocument::FromXML(code);
  } catch (const Exception&) {
    return;
  }
  // Must come before ReplaceDoc: with a step on the stack SwapDoc keeps the old equation for undo,
  // while with an empty stack it would free it.
  PushState(true);
  ReplaceDoc(std::move(d));
  // Typing goes on after the pasted equation.
  CaretLineEnd();
  Repaint();
}

// --- undo and redo --------------------------------------------------------------

THtMathEditorState THtMathEditor::CurrentState() {
  // Records the caret only. Changes starts out empty and is filled by KeepPending, PopState or
  // Redo.
  THtMathEditorState s;
  if (!Doc) return s;
  s.CaretElement = Doc->Current();
  s.CaretChar = Doc->Caret.CharPos;
  return s;
}

// Hands the changes made since the last push to the step on top. With no step there is nothing to
// return to, so they are dropped.
void THtMathEditor::KeepPending() {
  if (StateStack.empty())
    FPending.Clear();
  else
    StateStack.back().Changes.Append(FPending);
}

void THtMathEditor::PushState(bool ClearRedo) {
  if (!Doc) return;
  // Redo alone passes false here, as it must keep the steps that can still be redone.
  if (ClearRedo) RedoStack.clear();
  // Has to run before the push, or the changes of the previous edit would land in the new step.
  // After edits A and B the first step holds A's changes, and B's wait in FPending.
  KeepPending();
  StateStack.push_back(CurrentState());
}

// Undoes the latest step and turns it into a redo step. KeepPending comes first because the latest
// edit's changes may still be in FPending and not yet in the step.
void THtMathEditor::PopState() {
  if (StateStack.empty() || !Doc) return;
  KeepPending();
  THtMathEditorState s = std::move(StateStack.back());
  StateStack.pop_back();
  // Taken before the undo, so the redo step remembers where the caret stood after the edit.
  THtMathEditorState r = CurrentState();
  s.Changes.Undo(Doc);
  // Only Changes is moved out of s; its caret fields are still needed by RestoreCaret below.
  r.Changes = std::move(s.Changes);
  RedoStack.push_back(std::move(r));
  Relayout();
  RestoreCaret(s);
}

void THtMathEditor::Redo() {
  if (RedoStack.empty() || !Doc) return;
  if (!FPending.Empty()) {
    // The equation changed since the undo: the changes would not fit.
    RedoStack.clear();
    return;
  }
  // Pushes the caret place from before the redo, so that a later undo returns to it.
  PushState(false);
  THtMathEditorState r = std::move(RedoStack.back());
  RedoStack.pop_back();
  r.Changes.Redo(Doc);
  // The redone changes go into the step just pushed, which makes them undoable again.
  StateStack.back().Changes = std::move(r.Changes);
  Relayout();
  RestoreCaret(r);
}

void THtMathEditor::Relayout() {
  if (!Doc) return;
  // An undo or redo can bring back another document, and SwapDoc took the recorder away from that
  // one. Without this line later edits of it would go unrecorded.
  Doc->Changes = &FPending;
  if (Doc->FCanvasClass)
    Doc->Recalc();
  else if (DefaultCanvasClass)
    Doc->Calc(DefaultCanvasClass);
}

void THtMathEditor::RestoreCaret(const THtMathEditorState& S) {
  if (!Doc) return;
  // The steps keep every node they touch, so the element is the one the
  // caret stood on; without one the caret goes to the start.
  TMathElement* e = S.CaretElement;
  // The element must be in the tree again: the restored changes decide which nodes belong to Doc,
  // and a node outside it must not become the current one.
  if (e && (e == Doc || e->HasAsParent(Doc))) {
    Doc->SetCurrent(e);
    Doc->Caret.CharPos = S.CaretChar;
  } else {
    Doc->CaretStart();
  }
  UpdateCaret();
}

}  // namespace ht
