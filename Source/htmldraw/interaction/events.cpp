// THtDocument: dispatch of the element event queue and the queries over the
// tree (ids, attributes, the head, points, tag indexes, text search, forms).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "htmldraw/replaced/controlelements.h"
#include "htmldraw/dom/document.h"
#include "htutils/faststringlist.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// An element whose "disabled" attribute is present gets no events, unless
// the attribute reads "false".
bool Disabled(TElement* E) {
  return E->HasAttribute(u"disabled") && !SameText(E->GetAttribute(u"disabled"), u"false");
}

// With several buttons held the first test wins, so left and right together give 1; a shift state
// without a button gives 0.
int ButtonOf(TShiftState Shift) {
  if (Shift.Contains(ssLeft)) return 1;
  if (Shift.Contains(ssRight)) return 3;
  if (Shift.Contains(ssMiddle)) return 2;
  return 0;
}

}  // namespace

// Takes the whole queue in one swap and runs it without the lock held. A call made from inside a
// handler returns at the Dispatching test, so events that reach FEvents meanwhile wait for a later
// call.
void THtDocument::ProcessEvents() {
  THtScriptAdapter* sa = GetScriptAdapter();
  if (!sa || Dispatching || !EventLock) return;
  THtElementEvents batch;
  {
    TLockGuard g(*EventLock);
    if (FEvents.empty()) return;
    batch.swap(FEvents);
  }
  // Handlers may destroy elements: ElementDestroyed clears them from this
  // batch too, so every step reads the batch afresh.
  struct TDispatchScope {
    // A destructor resets the state because a handler may throw: Dispatching left true would block
    // every later call. Declared after batch, the scope is destroyed first, so FDispatchBatch
    // never points at a dead batch.
    THtDocument* D;
    TDispatchScope(THtDocument* AD, THtElementEvents* B) : D(AD) {
      D->Dispatching = true;
      D->FDispatchBatch = B;
    }
    ~TDispatchScope() {
      D->Dispatching = false;
      D->FDispatchBatch = nullptr;
    }
  } scope(this, &batch);
  // Setting Stopped ends the loop, and the events still left in the batch are dropped with it, not
  // put back in the queue.
  for (size_t i = 0; i < batch.size() && !(Event && Event->Stopped); ++i) {
    if (!batch[i].E) continue;
    TElement* e = batch[i].E;
    const String name = batch[i].Event;
    // A link's click is the last event of its batch.
    if (e->FTag == u"a" && name == u"click" && Event) Event->Stopped = true;
    // Tested after the link rule above, so the click of a disabled link still ends the batch
    // although nothing runs for it.
    if (Disabled(e)) continue;
    if (Event) {
      Event->Button = ButtonOf(batch[i].Shift);
      Event->Shift = batch[i].Shift;
      Event->Target = batch[i].Target;
    }
    // The inline handler is the attribute named "on" plus the event, such as onclick for click. It
    // runs before the listener and before OnClick.
    const String script = e->GetAttribute(u"on" + name);
    if (!script.empty()) sa->Run(e, name, script);
    // The script may have destroyed the element, so the batch entry is asked again; e itself would
    // dangle then and must not be touched first.
    if (!batch[i].E) continue;
    if (TStringList* listeners = e->EventListeners()) {
      const int k = listeners->IndexOf(name);
      if (k >= 0) sa->RunFunction(e, listeners->GetObject(k), Variant::CreateArray(0, -1, 12));
    }
    if (!batch[i].E) continue;
    // The host's OnClick serves both names, so a double click that queues click and dblclick calls
    // it twice.
    if ((name == u"click" || name == u"dblclick") && OnClick) OnClick(e);
  }
}

// DoMouseDown calls this on release, for an element that was still active. A double press raises
// click first and dblclick after it.
void THtDocument::DoOnClick(TElement* Sender, TShiftState Shift) {
  Sender->RunEvent(u"click", Shift);
  if (Shift.Contains(ssDouble)) Sender->RunEvent(u"dblclick", Shift);
}

// Reached from MouseEnter only when the hover state really changed. The host's callback comes
// before the mouseover event.
void THtDocument::DoElementEnter(TElement* Sender) {
  if (OnElementEnter) OnElementEnter(Sender);
  Sender->RunEvent(u"mouseover", {});
}

void THtDocument::DoElementExit(TElement* Sender) {
  if (OnElementExit) OnElementExit(Sender);
  Sender->RunEvent(u"mouseout", {});
}

// --- queries ------------------------------------------------------------------------------------

TElement* THtDocument::GetElementbyId(const String& AID) {
  // The walk starts after the document itself and follows document order, so among duplicate ids
  // the first one is returned.
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(u"id") == AID) return e;
  return nullptr;
}

void THtDocument::GetElementsbyID(const String& ID, THtNodeList* List) { GetElementsbyAttr(u"id", ID, List); }

// Matches are appended in document order and List is not emptied first, so a caller reusing a list
// gets the old nodes as well.
void THtDocument::GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList* List) {
  if (!List) return;
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(AttrName) == AttrValue) List->Add(e);
}

// Looks under the document, then under the body's parent, then under the first html child, and
// creates a head when all three fail. A mere query can therefore change the tree.
TElement* THtDocument::GetHead() {
  auto childHead = [](TElement* P) -> TElement* {
    for (int i = 0; P && i < P->Count(); ++i)
      if (P->GetChild(i)->FTag == u"head") return P->GetChild(i);
    return nullptr;
  };
  if (TElement* h = childHead(this)) return h;
  if (BodyElement && BodyElement != this && BodyElement->Parent() && BodyElement->Parent() != this)
    if (TElement* h = childHead(BodyElement->Parent())) return h;
  TElement* html = nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetChild(i)->FTag == u"html") {
      html = GetChild(i);
      break;
    }
  if (TElement* h = childHead(html)) return h;
  TElement* head = CreateElement(u"head");
  return (html ? html : static_cast<TElement*>(this))->InsertAfter(nullptr, head);
}

TRef<THtNodeList> THtDocument::GetStyleSheets() { return XPath(u"//style"); }

TRef<THtNodeList> THtDocument::ElementsFromPoint(float x, float y) {
  TRef<THtNodeList> list(new THtNodeList(false, true));
  const TPointF p = ViewporttoDocument(TPointF{x, y});
  const float px = std::round(p.X), py = std::round(p.Y);
  std::vector<int> layers = ZLayers();
  // Layer 0 is added for elements without a style or z-index, and it also keeps the vector from
  // being empty, which front() needs.
  if (std::find(layers.begin(), layers.end(), 0) == layers.end()) layers.push_back(0);
  std::sort(layers.begin(), layers.end());
  // One walk gathers every element on the lowest layer or above, topmost
  // first within a layer; then the layers from the highest, each element
  // in the highest layer its z-index reaches.
  CollectElementsAt(px, py, layers.front(), false, list.Get());
  std::vector<std::pair<int, THtNode*>> hits;
  hits.reserve(static_cast<size_t>(list->Count()));
  for (int i = 0; i < list->Count(); ++i) {
    auto* e = static_cast<TElement*>(list->GetNode(i));
    const int z = e->FStyle ? e->FStyle->ZIndex : 0;
    // Picks the highest layer not above z: with layers -1, 0 and 5, z 3 falls in layer 0 and z 5
    // in layer 5. Stepping back from upper_bound is valid because the walk gathered nothing below
    // layers.front().
    hits.emplace_back(*std::prev(std::upper_bound(layers.begin(), layers.end(), z)), e);
  }
  // The sort must be stable, as the walk's topmost-first order within a layer would be lost
  // otherwise.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  std::vector<THtNode*> nodes;
  nodes.reserve(hits.size());
  for (const auto& h : hits) nodes.push_back(h.second);
  list->Assign(nodes.data(), static_cast<int>(nodes.size()));
  return list;
}

// Counts only elements with a tag. An index of 0 or less gives the document itself, and one past
// the last tagged element gives null.
TElement* THtDocument::ElementbyAbsoluteTagIndex(int AIndex) {
  TElement* e = this;
  while (e && AIndex > 0) {
    e = e->NextElement();
    if (e && !e->FTag.empty()) --AIndex;
  }
  return e;
}

// Looks for Text inside one text element at a time, so a match running across two elements is not
// found. TextPos is 1-based: it holds the starting place on entry and the match's first character
// on return, or 0 on failure.
TElement* THtDocument::FindText(const String& Text, int& TextPos, TElement* StartElement, bool Down,
                                bool CaseSensitive) {
  if (!StartElement || Text.empty()) {
    TextPos = 0;
    return nullptr;
  }
  String pattern = CaseSensitive ? Text : LowerCase(Text);
  // Searching up is done as a forward search with both pattern and text reversed.
  if (!Down) std::reverse(pattern.begin(), pattern.end());
  bool first = true;
  for (TElement* e = StartElement; e; e = Down ? e->NextElement() : e->PreviousElement(), first = false) {
    auto* t = ObjectAs<TTextElement>(e);
    if (!t) continue;
    String s = CaseSensitive ? t->Text() : LowerCase(t->Text());
    const int len = static_cast<int>(s.size());
    if (!Down) std::reverse(s.begin(), s.end());
    // 1-based start of the search in the (reversed) text.
    int from = 1;
    // TextPos counts only in the start element; later ones are searched whole. Going up, the match
    // must end at or before TextPos: in "abcabc" with TextPos 4 the reversed search starts at 6 -
    // 4 + 1 = 3.
    if (first) from = Down ? TextPos : len - TextPos + 1;
    // The upper bound len + 1 is the end of the text, where a search finds nothing and the walk
    // moves on.
    from = std::clamp(from, 1, std::max(1, len + 1));
    const size_t at = s.find(pattern, static_cast<size_t>(from - 1));
    if (at == String::npos) continue;
    const int pos = static_cast<int>(at) + 1;
    // Turns a reversed match back into its first character: "abc" found at reversed place 4 of
    // "abcabc" gives 6 - 4 - 3 + 2 = 1.
    TextPos = Down ? pos : len - pos - static_cast<int>(pattern.size()) + 2;
    return e;
  }
  TextPos = 0;
  return nullptr;
}

namespace {

// The document's FormValues: name=value lines. A line stored while the list
// is not being filled from the form writes its value into every input of
// that name (compared ignoring case).
class TFormValuesList : public TStringList {
 public:
  explicit TFormValuesList(THtDocument* ADoc) : Doc(ADoc) {}
  void Put(int Index, const String& S) override {
    TStringList::Put(Index, S);
    Apply(S);
  }
  int AddObject(const String& S, TObject* AObject) override {
    const int i = TStringList::AddObject(S, AObject);
    Apply(S);
    return i;
  }
  THtDocument* Doc;
  // True while GetFormValues refills the list, so that values just read from the inputs are not
  // written back into them.
  bool Updating = false;

 private:
  void Apply(const String& Line) {
    if (Updating || !Doc) return;
    // Only the first separator splits the line, so a value may contain the character itself. A
    // line without one is stored but changes no input.
    const size_t eq = Line.find(NameValueSeparator);
    if (eq == String::npos) return;
    const String name = Line.substr(0, eq), value = Line.substr(eq + 1);
    // The inputs are collected before any is set, since a script run by SetValue could change the
    // tree under the walk.
    std::vector<TBaseInputElement*> inputs;
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (auto* in = ObjectAs<TBaseInputElement>(e); in && SameText(in->GetAttribute(u"name"), name))
        inputs.push_back(in);
    // Setting a value may run scripts that remove inputs.
    std::vector<std::unique_ptr<TElementWatch>> watches;
    for (TBaseInputElement* in : inputs) watches.push_back(std::make_unique<TElementWatch>(in));
    for (size_t i = 0; i < inputs.size(); ++i)
      if (!watches[i]->Gone()) inputs[i]->SetValue(value);
  }
};

}  // namespace

// An input without a style counts as valid, and a document without inputs is valid too.
bool THtDocument::FormValid() {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->Is<TBaseInputElement>() && e->FStyle && e->FStyle->CurrentPC.Contains(pcInvalid)) return false;
  return true;
}

TStringList* THtDocument::GetFormValues() {
  if (!FormValues) FormValues = new TFormValuesList(this);
  // The cast relies on FormValues holding nothing but the TFormValuesList created above; keep it
  // the only place that fills the field with another object type in mind.
  auto* list = static_cast<TFormValuesList*>(FormValues);
  list->Updating = true;
  try {
    list->Clear();
    for (TElement* e = NextElement(); e; e = e->NextElement())
      if (auto* in = ObjectAs<TBaseInputElement>(e)) {
        const String name = in->GetAttribute(u"name");
        if (!name.empty()) list->SetValue(name, in->GetValue());
      }
  } catch (...) {
    // Left true after a failure, the flag would keep later edits of the list from reaching the
    // inputs.
    list->Updating = false;
    throw;
  }
  list->Updating = false;
  return FormValues;
}

// The list is first reloaded from the form, even for a null Value. Each line is then set with
// Updating off, which carries it into the inputs; inputs whose names Value lacks keep their
// values.
void THtDocument::SetFormValues(TStringList* Value) {
  TStringList* list = GetFormValues();
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    const String line = Value->Get(i);
    const size_t eq = line.find(Value->NameValueSeparator);
    if (eq == String::npos) continue;
    list->SetValue(line.substr(0, eq), line.substr(eq + 1));
  }
}

}  // namespace ht
