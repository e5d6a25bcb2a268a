#include "editor/htmledit/history.h"

#include "editor/htmledit/editor.h"
#include "editor/htmledit/localrefresh.h"
#include "editor/hteditcore/hteditcore.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/runend.h"
#include "editor/htmledit/snapshotplaces.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/layout/inline/textplaces.h"
#include "htutils/faststring.h"

#include <algorithm>
#include <optional>

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtEditorState, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtEditorStateStack, TObject)

int EditorHistoryLimit = 30;

namespace {

constexpr char16_t SPopFromEmpty[] = u"Pop from empty editor state stack";

bool Tagged(const TElement* E) { return !E->Tag().empty(); }

// Undoing an auto-correction: the live spell checker accepts the restored
// word from now on.
void AcceptRestoredWord(THtmlEditor* Ed) {
  if (!HtLiveSpellChecker || !Ed->CurrentIsText()) return;
  const String word = Ed->CurrentText()->GetWordAt(Ed->Caret.CurrentChar - 2);
  if (!word.empty()) HtLiveSpellChecker->AddWord(word);
}

// The node after N's subtree in document order; nil at the tree's end.
THtNode* AfterSubtree(THtNode* N) {
  while (N && !N->NextSibling()) N = N->Parent();
  return N ? N->NextSibling() : nullptr;
}

// Where the places a snapshot records stand in the document: each
// target's linear position (the sum of AbsolutePositionDelta before it)
// and its count of tagged nodes from the root (the root not counted), found
// in one walk from the root that stops at the last target. Undefined
// (Found false) when a target lies in another tree or a node on the way is
// not an element: the snapshot then asks each place on its own.
class TDocumentPlaces {
 public:
  static constexpr int kMax = 5;
  void Want(const TElement* E) {
    if (!E) return;
    for (int i = 0; i < Count; ++i)
      if (Targets[i] == E) return;
    Targets[Count++] = E;
  }
  bool Walk(THtDocument* Doc) {
    for (int i = 0; i < Count; ++i)
      if (const_cast<TElement*>(Targets[i])->Root() != Doc) return false;
    return WalkRange(Doc, nullptr);
  }
  // The same from E's start (E's own position and tags 0), within E and
  // the siblings after it up to Last.
  bool WalkFrom(TElement* E, TElement* Last) { return WalkRange(E, AfterSubtree(Last)); }
  int PositionOf(const TElement* E) const { return Position[IndexOf(E)]; }
  int TagsOf(const TElement* E) const { return Tags[IndexOf(E)]; }

 private:
  int IndexOf(const TElement* E) const {
    int i = 0;
    while (Targets[i] != E) ++i;
    return i;
  }
  bool WalkRange(TElement* From, THtNode* End) {
    int left = Count, pos = 0, tags = 0;
    for (THtNode* n = From; n != End && left > 0; n = n->NextNode()) {
      auto* e = ObjectAs<TElement>(n);
      if (!e) return false;
      ++SnapshotWalkSteps;
      if (n != From && !n->Tag().empty()) ++tags;
      for (int i = 0; i < Count; ++i)
        if (Targets[i] == e) {
          Position[i] = pos;
          Tags[i] = tags;
          --left;
        }
      pos += e->AbsolutePositionDelta();
    }
    return left == 0;
  }
  const TElement* Targets[kMax] = {};
  int Position[kMax] = {}, Tags[kMax] = {};
  int Count = 0;
};

// The Count-th tagged sibling after E (E for none); nil where it has fewer.
TElement* TaggedSiblingAfter(TElement* E, int32_t Count) {
  for (; E && Count > 0; --Count) {
    THtNode* n = E->NextSibling();
    while (n && n->Tag().empty()) n = n->NextSibling();
    E = ObjectAs<TElement>(n);
  }
  return E;
}

// Whether E lies in First or in one of the siblings after it up to Last
// (or is one of them).
bool InRun(const TElement* E, TElement* First, TElement* Last) {
  if (E == First || E->HasAsParent(First)) return true;
  if (Last == First) return false;
  TElement* parent = First->Parent();
  const THtNode* top = E;
  while (top && top->Parent() != parent) top = top->Parent();
  if (!top) return false;
  for (THtNode* n = First->NextSibling(); n; n = n->NextSibling()) {
    if (n == top) return true;
    if (n == Last) return false;
  }
  return false;
}

// A float of the run from First to Last (First and the siblings after it;
// Last nil: up to the parent's end) whose band a float map keeps. Holder:
// the child of First that holds it (else First, or the sibling after it
// that holds it). Own: First's own map alone keeps it (First keeps its
// floats); else lines outside the run were laid out beside it, which a
// layout of the run alone does not redo once it goes. A float kept by a
// block inside the run is none of these: the run's layout redoes it.
struct TBandedFloat {
  TElement* Holder;
  bool Own;
};

// Whether E keeps the floats inside it in its own map rather than passing
// their bands on to the blocks around it.
bool KeepsFloats(TElement* E) {
  return E->FFloatMap ? E->FFloatMap->OwnerKeepsFloats() : boxrules::AvoidsFloats(E);
}

std::vector<TBandedFloat> BandedFloats(TElement* First, TElement* Last) {
  std::vector<TBandedFloat> found;
  // No map around the run holds a band: no float of the run reached one.
  bool banded = false;
  for (TElement* e = First; e && !banded; e = e->Parent()) {
    const TBlockFloats* m = e->FFloatMap;
    banded = m && (e != First || m->OwnerKeepsFloats()) && (!m->Left->Empty() || !m->Right->Empty());
  }
  if (!banded) return found;
  // The maps name one float for a band that several floats share: the
  // floats of the run are found by their style, and where their bands
  // went by the blocks above them.
  const THtNode* end = Last ? AfterSubtree(Last) : AfterSubtree(First->Parent());
  for (THtNode* n = First; n && n != end; n = n->NextNode()) {
    auto* e = ObjectAs<TElement>(n);
    if (!e || e->IsText() || !boxrules::Floated(e)) continue;
    TElement* keeper = e->Parent();
    while (keeper && !KeepsFloats(keeper)) keeper = keeper->Parent();
    // Kept below First, or by a sibling of the run or a block inside one.
    if (keeper && keeper != First && InRun(keeper, First, Last)) continue;
    TElement* holder = e;
    while (holder != First && holder->Parent() && holder->Parent() != First && holder->Parent() != First->Parent())
      holder = holder->Parent();
    found.push_back({holder, keeper == First});
  }
  return found;
}

// The innermost element that holds both A and B (either itself); nil in
// different trees.
TElement* CommonHolder(TElement* A, TElement* B) {
  if (!A || !B) return nullptr;
  for (TElement* a = A; a; a = a->Parent())
    if (a == B || B->HasAsParent(a)) return a;
  return nullptr;
}

// The linear position of Pos in E (a character index in a text).
int PlaceIn(const TDocumentPlaces& Places, TElement* E, int Pos) {
  if (auto* t = ObjectAs<TTextElement>(E)) return Places.PositionOf(E) + CharPositionInText(t, Pos);
  return Places.PositionOf(E) + Pos;
}

}  // namespace

int64_t SnapshotWalkSteps = 0;
int64_t CaretPlaceSteps = 0;
int64_t CaretsPlacedFromTheStart = 0;

TElement* ElementByTagIndex(TElement* Body, int TagIndex) {
  if (!Body || TagIndex < 0) return nullptr;
  TElement* e = Body;
  while (e && TagIndex > 0) {
    e = e->NextElement();
    if (e && Tagged(e)) --TagIndex;
  }
  return e;
}

int TagIndexOf(TElement* Body, const TElement* E) {
  if (!Body || !E) return -1;
  if (E == Body) return 0;
  int count = 0;
  for (TElement* e = Body->NextElement(); e; e = e->NextElement()) {
    if (Tagged(e)) ++count;
    if (e == E) return Tagged(e) ? count : -1;
  }
  return -1;
}

// The HTML of the nodes after E through its Count-th tagged sibling.
// Written into one string as the parent's HTML has them.
String FollowingHTML(TElement* E, int32_t Count) {
  TFastString fs(1024);
  for (THtNode* n = E->NextSibling(); n && Count > 0; n = n->NextSibling()) {
    if (!n->Tag().empty()) --Count;
    if (auto* h = ObjectAs<THtmlNode>(n)) h->FastInnerHTML(fs);
  }
  return fs.AsString();
}

// Puts Code, the HTML of a snapshot's Following siblings, after E in place
// of E's next Count tagged siblings and the nodes before them.
void ReplaceFollowing(THtDocument* Doc, TElement* E, int32_t Count, const String& Code) {
  TElement* parent = E->Parent();
  if (!parent) return;
  while (Count > 0 && E->NextSibling()) {
    THtNode* n = E->NextSibling();
    if (!n->Tag().empty()) --Count;
    parent->DeleteChild(n);
  }
  if (Code.empty()) return;
  TElement* holder = parent->InsertAfter(E, Doc->CreateElement(u"div"));
  holder->SetInnerHTML(Code);
  MoveOutOfHolder(holder);
  parent->DeleteChild(holder);
}

// --- THtEditorState ---

namespace {

// A snapshot asked of the document itself holds the whole document (head
// and styles included): the document it is restored into may have been
// rebuilt without a body element of its own (a new or opened document).
bool SnapshotsElement(THtmlEditor* E, TElement* Element) {
  THtDocument* doc = E->Doc();
  TElement* body = doc ? doc->Body() : nullptr;
  return Element && doc && Element != doc && body && body != doc;
}

bool TakePlaces(THtEditorState& S, THtmlEditor* E, TElement* Element) {
  THtDocument* doc = E->Doc();
  if (!doc) return false;
  TDocumentPlaces places;
  TElement* current = E->Current();
  places.Want(current);
  TDocSelection* sel = doc->Selection;
  const bool selection = sel && !sel->IsEmpty();
  if (selection) {
    places.Want(sel->RealStartElement());
    places.Want(sel->RealEndElement());
  }
  const bool element = SnapshotsElement(E, Element);
  if (element) {
    places.Want(doc->Body());
    places.Want(Element);
  }
  if (!places.Walk(doc)) return false;
  if (current) {
    auto* t = ObjectAs<TTextElement>(current);
    S.CaretPosition = places.PositionOf(current) + E->Caret.CurrentChar - (t ? t->FirstChar() : 1);
    if (!current->IsLineElement()) S.CurrentTagIndex = places.TagsOf(current);
  }
  if (selection) {
    S.SelectionStart = PlaceIn(places, sel->RealStartElement(), sel->RealStartPos());
    S.SelectionEnd = PlaceIn(places, sel->RealEndElement(), sel->RealEndPos());
  }
  S.TagIndex = -1;
  if (element) {
    TElement* body = doc->Body();
    if (Element == body)
      S.TagIndex = 0;
    else if (!Element->Tag().empty() && places.TagsOf(Element) > places.TagsOf(body))
      S.TagIndex = places.TagsOf(Element) - places.TagsOf(body);
  }
  return true;
}

// The index of E among its parent's tagged children. The parent's list
// keeps the counts, so a long body costs the nodes changed since the last
// ask, not the siblings before E.
int TaggedChildIndex(const TElement* E) {
  THtNodeList* list = E->Parent()->ChildNodeList();
  ++SnapshotWalkSteps;
  return list->TaggedBefore(list->IndexOf(E));
}

TElement* TaggedChild(TElement* Parent, int Index) {
  THtNodeList* list = Parent->ChildNodeList();
  if (!list) return nullptr;
  ++SnapshotWalkSteps;
  const int i = list->TaggedIndex(Index);
  return i < 0 ? nullptr : ObjectAs<TElement>(list->GetNode(i));
}

void TakePlacesOneByOne(THtEditorState& S, THtmlEditor* E, TElement* Element) {
  S.CaretPosition = E->GetAbsoluteCaretPosition();
  THtDocument* doc = E->Doc();
  if (doc && doc->Selection) {
    S.SelectionStart = doc->Selection->AbsoluteStart();
    S.SelectionEnd = doc->Selection->AbsoluteEnd();
  }
  S.TagIndex = -1;
  if (SnapshotsElement(E, Element)) S.TagIndex = TagIndexOf(doc->Body(), Element);
  if (TElement* c = E->Current(); c && !c->IsLineElement()) S.CurrentTagIndex = c->AbsoluteTagIndex();
}

}  // namespace

TSnapshotPlace::operator int32_t() const {
  if (Kind == spAbsolute) return Value;
  if (Kind == spElementTags) {
    TElement* t = Owner->Target();
    THtDocument* doc = Owner->Editor->Doc();
    return t ? TagIndexOf(doc->Body(), t) : -1;
  }
  int32_t position = Value, tags = Value;
  const bool found = Owner->AnchorPlace(position, tags);
  return (Kind == spPosition ? position : tags) + (found ? Value : 0);
}

TElement* THtEditorState::Target() const {
  THtDocument* doc = Editor->Doc();
  if (!doc) return nullptr;
  TElement* body = doc->Body();
  if (!Anchored) return TagIndex.Value < 0 ? doc : (body && body != doc ? ElementByTagIndex(body, TagIndex.Value) : nullptr);
  if (!body || body == doc) return nullptr;
  TElement* e = body;
  for (int32_t i : Path)
    if (!(e = TaggedChild(e, i))) return nullptr;
  return e;
}

TElement* THtEditorState::PlaceAnchor() const {
  TElement* e = KeptTarget ? KeptTarget : Target();
  for (size_t i = 0; e && i < PlaceSteps.size(); ++i) e = TaggedChild(e, PlaceSteps[i]);
  return e;
}

bool THtEditorState::AnchorPlace(int32_t& Position, int32_t& Tags) const {
  THtDocument* doc = Editor->Doc();
  TElement* e = doc ? doc->Body() : nullptr;
  if (!Anchored || !e || e == doc) return false;
  std::vector<int32_t> path = Path;
  path.insert(path.end(), PlaceSteps.begin(), PlaceSteps.end());
  for (int32_t i : path) {
    TElement* c = TaggedChild(e, i);
    if (!c) {
      // The element is gone (the tree changed outside the history): its
      // places fall to the end of the deepest ancestor still there.
      Position = e->AbsoluteLinePosition();
      Tags = e->AbsoluteTagIndex();
      for (THtNode* n = e, *end = AfterSubtree(e); n != end; n = n->NextNode()) {
        if (auto* el = ObjectAs<TElement>(n)) Position += el->AbsolutePositionDelta();
        if (n != e && !n->Tag().empty()) ++Tags;
      }
      return false;
    }
    e = c;
  }
  Position = e->AbsoluteLinePosition();
  Tags = e->AbsoluteTagIndex();
  return true;
}

bool THtEditorState::PlaceCaretFromAnchor() const {
  const int32_t value = CaretPosition.Value;
  // At the anchor's very start a text before it may take the place.
  if (!Anchored || CaretPosition.Kind != TSnapshotPlace::spPosition || value <= 0) return false;
  TElement* anchor = PlaceAnchor();
  // A run state's places lie in the anchor and the siblings put back
  // after it (in the anchor alone where it lies inside the run).
  TElement* last = !anchor ? nullptr : PlaceSteps.empty() ? TaggedSiblingAfter(anchor, Following) : anchor;
  if (!anchor || !last) return false;
  auto inRun = [&](TElement* e) { return InRun(e, anchor, last); };
  // The document's search, from the anchor on: sum counts the positions
  // from the anchor's start, at the place of the element found. A result
  // that the text before the anchor would decide is left to it.
  int32_t sum = 0, at = 0;
  TElement* found = nullptr;
  bool stopped = false;
  TElement* e = anchor;
  for (; e && inRun(e); e = e->NextElement()) {
    ++CaretPlaceSteps;
    const int32_t before = sum;
    sum += e->AbsolutePositionDelta();
    if (e->IsText() && sum > value) found = e, at = before;
    if (sum > value || (sum == value && e->IsText())) {
      if (e->IsLineElement()) found = e, at = before;
      stopped = true;
      break;
    }
    if (e->IsText()) found = e, at = before;
  }
  if (!stopped || !found) return false;
  if (Editor->Caret.SelectRight && sum == value) {
    if (TElement* n = found->NextLineElement()) {
      // The next line element's place, where the anchor holds it.
      int32_t pos = sum;
      for (e = e->NextElement(); e && e != n && inRun(e); e = e->NextElement()) {
        ++CaretPlaceSteps;
        pos += e->AbsolutePositionDelta();
      }
      if (e != n) return false;
      found = n;
      at = pos;
    }
  }
  // A text that nothing lays out takes no caret: the document's search
  // moves on from it.
  if (!found->Container || !found->FStyle) return false;
  Editor->SetCurrent(found);
  if (auto* t = ObjectAs<TTextElement>(found)) {
    const int64_t first = t->FirstChar();
    const int64_t pos = static_cast<int64_t>(value) + first - at;
    Editor->Caret.CurrentChar =
        static_cast<int>(std::clamp<int64_t>(pos, first, std::max<int64_t>(first, t->LastChar() + 1)));
  } else {
    Editor->Caret.CurrentChar = 1;
  }
  Editor->Caret.SelectRight = false;
  return true;
}

bool THtEditorState::PlaceFromOrigin(bool Caret) const {
  auto anchored = [](const TSnapshotPlace& P) { return P.Kind == TSnapshotPlace::spPosition; };
  // An absent caret or selection is no place to find.
  auto absent = [](const TSnapshotPlace& P, int32_t None) { return P.Kind == TSnapshotPlace::spAbsolute && P.Value == None; };
  if (!Anchored || !(anchored(CaretPosition) || absent(CaretPosition, -1)) ||
      !(anchored(SelectionStart) || absent(SelectionStart, 0)) || !(anchored(SelectionEnd) || absent(SelectionEnd, 0)))
    return false;
  TElement* anchor = PlaceAnchor();
  TElement* from = anchor ? LinearOrigin(anchor) : nullptr;
  const int offset = from ? LinearDistance(from, anchor) : -1;
  if (offset < 0) return false;
  THtDocument* doc = Editor->Doc();
  if (Caret && anchored(CaretPosition)) Editor->SetAbsoluteCaretPosition(CaretPosition.Value + offset, from);
  doc->Selection->CellMode = CellMode;
  if (anchored(SelectionStart)) {
    doc->Selection->SetAbsoluteStart(SelectionStart.Value + offset, from);
    doc->Selection->SetAbsoluteEnd(SelectionEnd.Value + offset, from);
  } else {
    doc->Selection->SetAbsoluteStart(0);
    doc->Selection->SetAbsoluteEnd(0);
  }
  return true;
}

bool THtEditorState::TakeAnchored(TElement* Element) {
  THtDocument* doc = Editor->Doc();
  TElement* body = doc->Body();
  if (!SnapshotsElement(Editor, Element) || Element->Tag().empty() || (Element != body && !Element->HasAsParent(body)))
    return false;
  TElement* current = Editor->Current();
  TDocSelection* sel = doc->Selection;
  const bool selection = sel && !sel->IsEmpty();
  TElement* last = TaggedSiblingAfter(Element, Following);
  if (!last) return false;
  auto inside = [&](TElement* e) { return !e || InRun(e, Element, last); };
  if (!inside(current) || (selection && (!inside(sel->RealStartElement()) || !inside(sel->RealEndElement()))))
    return false;
  std::vector<int32_t> path;
  for (TElement* e = Element; e != body; e = e->Parent()) {
    if (e->Tag().empty()) return false;
    path.push_back(TaggedChildIndex(e));
  }
  // The places are counted from the innermost element inside Element that
  // holds them all (the caret's block in a snapshot of the body or of a
  // long section): taking and finding them walks that block, not all of
  // Element before them.
  TElement* from = Element;
  if (current || selection) {
    TElement* holder = current ? current->Parent() : nullptr;
    if (selection)
      for (TElement* end : {sel->RealStartElement(), sel->RealEndElement()})
        holder = holder ? CommonHolder(holder, end->Parent()) : end->Parent();
    if (holder && holder != Element && holder->HasAsParent(Element)) from = holder;
  }
  std::vector<int32_t> steps;
  for (TElement* e = from; e != Element; e = e->Parent()) {
    if (e->Tag().empty()) return false;
    steps.push_back(TaggedChildIndex(e));
  }
  if (from != Element) last = from;
  // The places from the anchor's start, in one walk of its content that
  // stops at the last of them.
  TDocumentPlaces places;
  places.Want(current);
  if (selection) {
    places.Want(sel->RealStartElement());
    places.Want(sel->RealEndElement());
  }
  if (!places.WalkFrom(from, last)) return false;
  Anchored = true;
  Path.assign(path.rbegin(), path.rend());
  PlaceSteps.assign(steps.rbegin(), steps.rend());
  TagIndex.Kind = TSnapshotPlace::spElementTags;
  if (current) {
    auto* t = ObjectAs<TTextElement>(current);
    CaretPosition = places.PositionOf(current) + Editor->Caret.CurrentChar - (t ? t->FirstChar() : 1);
    CaretPosition.Kind = TSnapshotPlace::spPosition;
    if (!current->IsLineElement()) {
      CurrentTagIndex = places.TagsOf(current);
      CurrentTagIndex.Kind = TSnapshotPlace::spTags;
    }
  }
  if (selection) {
    SelectionStart = PlaceIn(places, sel->RealStartElement(), sel->RealStartPos());
    SelectionStart.Kind = TSnapshotPlace::spPosition;
    SelectionEnd = PlaceIn(places, sel->RealEndElement(), sel->RealEndPos());
    SelectionEnd.Kind = TSnapshotPlace::spPosition;
  }
  return true;
}

THtEditorState::THtEditorState(THtmlEditor* E, TElement* Element, int32_t AFollowing) : Editor(E) {
  Following = AFollowing;
  if (!E->Doc() || !TakeAnchored(Element))
    if (!TakePlaces(*this, E, Element)) TakePlacesOneByOne(*this, E, Element);
  if (TTextElement* t = E->CurrentIsText() ? E->CurrentText() : nullptr)
    CaretAtStart = t->FirstChar() >= E->Caret.CurrentChar;
  THtDocument* doc = E->Doc();
  if (doc && doc->Selection) CellMode = doc->Selection->CellMode;
  OffsetX = E->OffsetX;
  OffsetY = E->OffsetY;
  if (!doc) return;
  ElementCode = WholeDocument() ? doc->InnerHTML() : Element->OuterHTML();
  if (WholeDocument()) DocTag = doc->Tag();
}

// --- THtEditorStateStack ---

THtEditorStateStack::THtEditorStateStack(THtmlEditor* AEditor) : Stack(NewObject<THtObjectList>(true)), Editor(AEditor) {}

THtEditorStateStack::~THtEditorStateStack() { FreeObject(Stack); }

void THtEditorStateStack::Clear() { Stack->Clear(); }

void THtEditorStateStack::ForgetElement(const TElement* E) {
  for (int i = 0; i < Count(); ++i)
    if (State(i)->TextElement == E) State(i)->TextElement = nullptr;
}

void THtEditorStateStack::PushOwned(THtEditorState* State) {
  Stack->Add(State);
  while (Stack->Count() > EditorHistoryLimit) Stack->Delete(0);
}

void THtEditorStateStack::Push(THtEditorState* State) {
  if (State) PushOwned(State);
}

void THtEditorStateStack::AddState(TElement* Element, THtEditorOperation Operation, int32_t Following) {
  // A state is taken right before its change.
  ++Editor->ChangeCount;
  if (Editor->fDisableHistory) return;
  THtDocument* doc = Editor->Doc();
  if (Element && Element != doc) {
    const String& tag = Element->Tag();
    if (tag == u"tr" || tag == u"tbody" || tag == u"thead" || tag == u"tfoot") {
      TElement* t = Element->Parent();
      while (t && t->Tag() != u"table") t = t->Parent();
      Element = t ? t : doc;
      // The table's own siblings are no part of the run.
      Following = 0;
    }
  }
  if (HoldScope) {
    const TElement* e = Element && Element != doc ? Element : nullptr;
    while (e && e != HoldScope) e = e->Parent();
    Requests.push_back(e != nullptr);
    if (e) return;
  }
  if (Operation == eopTyping) {
    // The keys typed into one text share a state, where its snapshot holds
    // what this one changes: else its undo would put the snapshot back over
    // whatever now stands at the place it remembers.
    THtEditorState* last = Last();
    if (last && last->Operation == eopTyping && last->TextElement && last->TextElement == Editor->Current())
      if (TElement *held = last->Target(), *changed = Element ? Element : doc;
          held && changed && (changed == held || changed->HasAsParent(held)))
        return;
  }
  TOwned<THtEditorState> state(NewObject<THtEditorState>(Editor, Element, Following));
  state->Operation = Operation;
  if (Operation == eopTyping || Operation == eopBackspace) state->TextElement = Editor->Current();
  // Only a snapshot asked of the document itself (the new-document
  // command) may survive a rebuild from new HTML; one of the body, which
  // holds the same HTML, is an ordinary edit.
  const bool whole = !Element || Element == doc;
  PushOwned(state.release());
  if (this == Editor->History) Editor->FWholeSnapshotPending = whole;
}

void THtEditorStateStack::AddRunState(TElement* Element, int32_t Following, int32_t Replaces) {
  THtDocument* doc = Editor->Doc();
  const bool run = doc && Element && Element != doc && Element != doc->Body() && Following + Replaces > 0;
  const THtEditorState* prior = Last();
  AddState(Element, eopOther, run ? Following : 0);
  THtEditorState* state = Last();
  // A request left to a held state, or none taken: the state there is
  // another command's and keeps its own extent.
  if (Editor->fDisableHistory || !state || state == prior || !run) return;
  if (state->WholeDocument()) {
    state->Following = 0;
    return;
  }
  state->Following = Following;
  // Without siblings of its own the state writes none, and takes no
  // writer's buffer for them.
  if (Following > 0) state->FollowingCode = FollowingHTML(Element, Following);
  state->ReplacesFollowing = Replaces;
}

void THtEditorStateStack::DeleteLastState() {
  if (Editor->fDisableHistory) return;
  if (!Requests.empty()) {
    const bool held = Requests.back();
    Requests.pop_back();
    if (held) return;
  }
  if (Count() == 0) throw EHtmlEditorException(SPopFromEmpty);
  Stack->Delete(Count() - 1);
}

void THtEditorStateStack::DropUnchangedSince(const THtEditorState* Before) {
  // Inside a held scope the newest state still answers the command's
  // later steps.
  if (HoldScope) return;
  while (THtEditorState* last = Last()) {
    if (last == Before || last->Changes) return;
    if (!ChangesNothing(last)) break;
    Stack->Delete(Count() - 1);
  }
  // Several states whose last step undid the first ones' change (a letter
  // typed over the same letter selected, a list pasted over the same list):
  // when the first state's element reads as it did and holds every later
  // one, the key changed nothing. A later run state is held where its
  // element lies inside the first one's, its siblings with it.
  int first = Count() - 1;
  while (first > 0 && State(first - 1) != Before) --first;
  if (first < 0 || (first == 0 && Before)) return;
  TElement* scope = State(first)->Target();
  bool held = scope && first < Count() - 1;
  for (int i = first + 1; held && i < Count(); ++i) {
    const THtEditorState* s = State(i);
    TElement* t = s->Target();
    held = t && (t == scope ? s->Following + s->ReplacesFollowing == 0 : t->HasAsParent(scope));
  }
  if (held && ChangesNothing(State(first))) {
    while (Count() > first) Stack->Delete(Count() - 1);
    return;
  }
  Last()->Changes = true;
}

bool THtEditorStateStack::ChangesNothing(const THtEditorState* State) const {
  THtDocument* doc = Editor->Doc();
  if (!doc) return false;
  if (State->Following + State->ReplacesFollowing > 0) {
    // A run state puts back as many siblings as stand there now: nothing
    // changes where they and the element read as they did.
    if (State->Following != State->ReplacesFollowing || State->WholeDocument()) return false;
    TElement* target = State->Target();
    return target && State->ElementCode == target->OuterHTML() &&
           State->FollowingCode == FollowingHTML(target, State->Following);
  }
  if (State->WholeDocument()) return State->DocTag == doc->Tag() && State->ElementCode == doc->InnerHTML();
  TElement* target = State->Target();
  return target && State->ElementCode == target->OuterHTML();
}

void THtEditorStateStack::DropStatesChangingNothing() {
  // A command under way (one that has taken its state and not yet changed
  // the tree) is not judged.
  if (HoldScope || Editor->FRecordingState) return;
  while (THtEditorState* last = Last()) {
    if (last->Changes) return;
    if (!ChangesNothing(last)) {
      last->Changes = true;
      return;
    }
    Stack->Delete(Count() - 1);
  }
}

void THtEditorStateStack::RestoreState(THtEditorState* State, bool SaveCurrent) {
  THtmlEditor* ed = Editor;
  // Before and after: what reads the document halfway through must not
  // stand for what the restore leaves.
  ++ed->ChangeCount;
  struct TRaiseAfter {
    uint64_t& Count;
    ~TRaiseAfter() { ++Count; }
  } raiseAfter{ed->ChangeCount};
  THtDocument* doc = ed->Doc();
  if (!State || !doc) return;
  TElement* target = State->Target();
  NoteStylesPendingAtCommand(*ed);
  // An element put back alone, its tag before: it alone is refreshed.
  TElement* restored = nullptr;
  String oldTag;
  // A snapshot of the body, or of a block holding blocks alone, put back
  // where only a run of its children differs: those alone are refreshed
  // (join: a join put back took its second block's line out first). run:
  // a split undone or redone.
  std::vector<TElement*> changedChildren;
  TJoinLayout join;
  std::optional<TRestoredRun> run;
  // A float put away with what the restore replaces leaves its band in the
  // maps of the blocks around: lines beside it, in the run and after it,
  // are laid out again with the page.
  bool floatGone = false;
  // A run of the target's children put back in place, the rest kept: the
  // nodes put back alone are numbered and left to style.
  bool childrenPutBack = false;
  // The end of a run of blocks the restore frees, noted for the layout in
  // place of the blocks put back, is forgotten whichever refresh follows.
  struct TForgetRunEnd {
    ~TForgetRunEnd() { ForgetRunEndGoing(); }
  } forgetRunEnd;
  if (target) {
    // The lines of a block whose text alone goes back: the paint repaints
    // those that change.
    if (target != doc && target != doc->Body()) doc->NoteLinesBefore(target);
    if (SaveCurrent) {
      THtEditorStateStack* other = this == ed->History ? ed->RedoHistory : ed->History;
      other->AddRunState(target, State->ReplacesFollowing, State->Following);
    }
    ed->SetCurrent(nullptr);
    doc->Selection->Clear();
    if (target == doc) {
      // The restored tree brings its own skeleton: the document's tag and
      // its body (none: the document is its own).
      // Parsed under no tag, as the document was when it was loaded: the
      // parse names nested html and body elements after their ancestors.
      doc->SetTag(u"");
      doc->SetInnerHTML(State->ElementCode);
      doc->SetTag(State->DocTag);
      // The body where the reader looks for it: a child, or the child of
      // an html element inside the page.
      TElement* b = nullptr;
      if (State->DocTag != u"body") {
        b = ObjectAs<TElement>(doc->NodebyName(u"body"));
        if (!b) b = ObjectAs<TElement>(doc->NodebyName(u"html/body"));
      }
      doc->BodyElement = b ? b : doc;
    } else {
      const bool body = target == doc->Body();
      // A run put back is numbered where it stands, up to the node after
      // the siblings it replaces (which stays whatever the parse of the
      // run gives), unless the document waits for a renumbering anyway.
      TElement* replaced = doc->NeedReindex ? nullptr : TaggedSiblingAfter(target, State->ReplacesFollowing);
      THtNode* stop = replaced ? AfterSubtree(replaced) : nullptr;
      const std::vector<TBandedFloat> floats =
          BandedFloats(target, TaggedSiblingAfter(target, State->ReplacesFollowing));
      // A run put back beside its element: both read in one parse.
      bool parsedWithRun = false;
      if (State->Following + State->ReplacesFollowing > 0) {
        if (!body) run.emplace(*ed, target, State->Following, State->ReplacesFollowing);
        parsedWithRun = !body && RestoreWithFollowing(target, State->ReplacesFollowing, State->ElementCode,
                                                      State->FollowingCode);
        if (!parsedWithRun) ReplaceFollowing(doc, target, State->ReplacesFollowing, State->FollowingCode);
      } else if (!body) {
        restored = target;
      }
      oldTag = target->Tag();
      // A table among the blocks may stay beside the run put back; a run
      // that holds one is laid out with the element.
      bool tables = false;
      if (parsedWithRun) {
        // The element went back with the run.
      } else if (restored && HoldsBlocksOnly(target, &tables) &&
                 RestoreChangedChildren(target, State->ElementCode, changedChildren, ed, &join, tables)) {
        restored = nullptr;
        childrenPutBack = true;
      } else if (restored || run) {
        RestoreOuterHTML(target, State->ElementCode);
      } else if (body && RestoreChangedChildren(target, State->ElementCode, changedChildren, ed, &join)) {
        childrenPutBack = true;
      } else {
        target->SetOuterHTML(State->ElementCode);
      }
      if (run && replaced && NumberRun(target, stop)) doc->NeedReindex = false;
      if (!changedChildren.empty()) {
        // Only the children the restore put back lose their floats.
        std::vector<TElement*> staying;
        if (!floats.empty())
          for (TElement* c = target->GetChild(0); c; c = c->Next())
            if (std::find(changedChildren.begin(), changedChildren.end(), c) == changedChildren.end())
              staying.push_back(c);
        for (const TBandedFloat& f : floats)
          floatGone = floatGone || std::find(staying.begin(), staying.end(), f.Holder) == staying.end();
      } else {
        for (const TBandedFloat& f : floats) floatGone = floatGone || !f.Own;
      }
      // The document falls back to itself when its body is freed.
      if (body)
        if (auto* b = ObjectAs<TElement>(doc->NodebyName(u"body"))) doc->BodyElement = b;
    }
  }
  // Typing after a restore starts a state of its own: the restored tree
  // may hold new elements at the addresses the states remember.
  for (THtEditorStateStack* s : {ed->History, ed->RedoHistory})
    for (int i = 0; i < s->Count(); ++i) s->State(i)->TextElement = nullptr;
  if (floatGone) {
    ed->Refresh(false);
  } else if (restored) {
    RefreshChangedBlock(*ed, restored, false, oldTag);
  } else if (!changedChildren.empty()) {
    RefreshChangedChildren(*ed, target, changedChildren, join);
  } else if (run) {
    run->Refresh();
  } else if (childrenPutBack) {
    // Text put back straight in the target stands on lines that only the
    // page's layout makes; the style pass still takes only what is marked,
    // the nodes put back, which stand numbered unless the document waits
    // for a renumbering anyway.
    if (doc->NeedReindex) doc->RecalcIndexes();
    doc->ResetCache();
    doc->CalcStyle(doc->Styles);
    doc->Recalc();
  } else {
    doc->RecalcIndexes();
    doc->RecalcStyles();
    doc->Recalc();
  }
  doc->LinesBefore = THtDocument::TLinesSeen{};
  ed->Caret.SelectRight = State->CaretAtStart;
  // The element put back in place stands where its path led.
  struct TKept {
    THtEditorState* State;
    ~TKept() { State->KeptTarget = nullptr; }
  } kept{State};
  if (target && target != doc && (restored || run || !changedChildren.empty()) && target->Parent())
    State->KeptTarget = target;
  const bool caretPlaced = State->PlaceCaretFromAnchor();
  if (!State->PlaceFromOrigin(!caretPlaced)) {
    if (!caretPlaced) {
      ++CaretsPlacedFromTheStart;
      ed->SetAbsoluteCaretPosition(State->CaretPosition);
    }
    doc->Selection->CellMode = State->CellMode;
    doc->Selection->SetAbsoluteStart(State->SelectionStart);
    doc->Selection->SetAbsoluteEnd(State->SelectionEnd);
  }
  if (TElement* c = ed->Current()) {
    ed->TextStyle.Assign(c);
    ed->LastStyle.Assign(c);
  }
  if (State->Operation == eopAutocorrect) AcceptRestoredWord(ed);
}

void THtEditorStateStack::PopState(bool Repaint) {
  if (Count() == 0) throw EHtmlEditorException(SPopFromEmpty);
  TOwned<THtEditorState> state(static_cast<THtEditorState*>(Stack->Extract(State(Count() - 1))));
  THtEditorStateStack* other = this == Editor->History ? Editor->RedoHistory : Editor->History;
  const THtEditorState* otherNewest = other->Last();
  RestoreState(state.get(), true);
  // The state that takes the document back is a change as well when this
  // one was.
  if (THtEditorState* back = other->Last(); back && back != otherNewest) back->Changes = state->Changes;
  state.reset();
  if (Repaint) Editor->Repaint();
  Editor->DocChanged(nullptr, eopOther, false);
  Editor->DisableCaret();
  try {
    // The caret's own line comes into view: the element's first line may
    // show while the line the caret stands on does not.
    if (TTextElement* t = Editor->CurrentIsText() ? Editor->CurrentText() : nullptr; t && t->FirstRun()) {
      const TPointF p = t->CharPoint(Editor->Caret.CurrentChar, false);
      const int top = static_cast<int>(std::floor(p.Y));
      Editor->ScrollRectIntoView(
          TRect{static_cast<int>(std::floor(p.X)), top, static_cast<int>(std::floor(p.X)) + 1,
                top + static_cast<int>(std::ceil(t->LineHeight()))});
    } else if (Editor->Current()) {
      Editor->ScrollIntoView(Editor->Current());
    }
    Editor->UpdateCaret();
  } catch (...) {
    Editor->EnableCaret();
    throw;
  }
  Editor->EnableCaret();
}

bool NewestStateHolds(THtEditorStateStack* Stack, TElement* E) {
  THtEditorState* last = Stack->Last();
  THtDocument* doc = Stack->Editor->Doc();
  if (!last || !doc || !E) return false;
  if (last->WholeDocument()) return last->ElementCode == doc->InnerHTML();
  TElement* target = last->Target();
  return target && (target == E || E->HasAsParent(target)) && last->ElementCode == target->OuterHTML() &&
         last->Following + last->ReplacesFollowing == 0;
}

// --- the editor's side ---

void THtmlEditor::DocChanged(TElement* TopElement, THtEditorOperation AOperation, bool ClearRedo) {
  ++ChangeCount;
  if (TopElement) History->AddState(TopElement, AOperation);
  if (ClearRedo) RedoHistory->Clear();
  // The change itself comes after: a handler of OnChange that asks
  // CanUndo must not find the new state unchanged.
  struct TRecording {
    bool& Flag;
    bool Was;
    ~TRecording() { Flag = Was; }
  } recording{FRecordingState, FRecordingState};
  FRecordingState = true;
  SetModified(true);
}

void THtmlEditor::SetModified(bool Value) {
  fChanged = Value;
  if (Value && fOnChange) fOnChange(this);
}

bool THtmlEditor::CanUndo() {
  if (GetReadOnly()) return false;
  History->DropStatesChangingNothing();
  return History->Count() > 0;
}

bool THtmlEditor::CanRedo() {
  if (GetReadOnly()) return false;
  RedoHistory->DropStatesChangingNothing();
  return RedoHistory->Count() > 0;
}

void THtmlEditor::Undo() {
  if (CanUndo()) History->PopState(true);
}

void THtmlEditor::Redo() {
  if (CanRedo()) RedoHistory->PopState(true);
}

}  // namespace ht
