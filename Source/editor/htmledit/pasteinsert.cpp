// Insertion of an HTML fragment at the caret: the fragment is analysed,
// then goes as text into the caret's text element, inline at the caret
// through a temporary "span" wrapper, or as blocks between the two halves
// of the caret's block. The wrapper is dissolved afterwards unless change
// tracking keeps it as the mark of the added content.
#include <algorithm>
#include <vector>

#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/htmlanalyzer.h"
#include "editor/htmledit/localrefresh.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/serialize.h"

namespace ht {

namespace {

TElement* AncestorTag(TElement* E, const String& Tag) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->Tag() == Tag) return p;
  return nullptr;
}

bool MarkedAdded(TElement* E) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->HasClass(u"_added")) return true;
  return false;
}

TElement* NearestBlock(TElement* E) {
  for (TElement* p = E; p; p = p->Parent())
    if (THtmlAnalyzer::IsBlockTag(p->Tag())) return p;
  return nullptr;
}

bool IsHeading(const String& T) { return T.size() == 2 && T[0] == u'h' && T[1] >= u'1' && T[1] <= u'6'; }

bool InList(TElement* E) { return AncestorTag(E, u"ul") || AncestorTag(E, u"ol"); }

// The outer HTML of the sibling nodes First..Last; an untagged root gives
// its children.
String FragmentHTML(THtNode* First, THtNode* Last) {
  String s;
  for (THtNode* n = First; n; n = n->NextSibling()) {
    auto* h = static_cast<THtmlNode*>(n);
    s += h->Tag().empty() && !n->Parent() ? h->InnerHTML() : h->OuterHTML();
    if (n == Last || !n->Parent()) break;
  }
  return s;
}

// Whether the sibling nodes First..Last hold a link (an untagged root: its
// children).
bool FragmentHasLink(THtNode* First, THtNode* Last) {
  for (THtNode* n = First; n; n = n->NextSibling()) {
    for (std::vector<THtNode*> todo{n}; !todo.empty();) {
      THtNode* x = todo.back();
      todo.pop_back();
      if (x->Tag() == u"a") return true;
      for (int i = 0; i < x->Count(); ++i) todo.push_back(x->GetNode(i));
    }
    if (n == Last || !n->Parent()) break;
  }
  return false;
}

bool IsTablePart(const String& T) {
  return T == u"tr" || T == u"td" || T == u"th" || T == u"tbody" || T == u"thead" || T == u"tfoot" ||
         T == u"caption" || T == u"colgroup" || T == u"col";
}

// Whether table part Part may stand in an element of tag Holder.
bool TablePartStaysIn(const String& Part, const String& Holder) {
  if (Part == u"td" || Part == u"th") return Holder == u"tr";
  if (Part == u"tr") return Holder == u"table" || Holder == u"tbody" || Holder == u"thead" || Holder == u"tfoot";
  if (Part == u"col") return Holder == u"colgroup" || Holder == u"table";
  return Holder == u"table";
}

// Table parts copied without their table (cells or rows of a selection)
// give way to their content: HTML holds a cell only in a row and a row
// only in a table, and the reader would drop them from the page.
void UnwrapLooseTableParts(THtmlNode* Root) {
  if (IsTablePart(Root->Tag())) {
    Root->SetTag(u"");
    if (Root->Attributes()) Root->Attributes()->Clear();
  }
  for (std::vector<THtmlNode*> work{Root}; !work.empty();) {
    THtmlNode* holder = work.back();
    work.pop_back();
    for (int i = 0; i < holder->Count();) {
      THtmlNode* c = holder->GetNode(i);
      if (IsTablePart(c->Tag()) && !TablePartStaysIn(c->Tag(), holder->Tag())) {
        // Its children take its place and are looked at next.
        c->MoveChildrentoParent(true);
        holder->DeleteChild(c);
        continue;
      }
      work.push_back(c);
      ++i;
    }
  }
}

bool IsListHolder(const String& T) { return T == u"ul" || T == u"ol" || T == u"menu" || T == u"dir"; }

// Runs of items that stand outside a list in Holder's children (blank
// text between them included) go into a new "ul" each.
void GatherItems(THtmlNode* Holder) {
  if (IsListHolder(Holder->Tag())) return;
  THtmlNode* list = nullptr;
  for (int i = 0; i < Holder->Count();) {
    THtNode* n = Holder->GetNode(i);
    if (n->Tag() == u"li") {
      if (!list) {
        list = NewObject<THtmlNode>(u"ul");
        list->SetParent(Holder);
        Holder->Nodes()->Insert(i, list);
        ++i;
      }
      list->AddNode(n);
    } else if (list && n->Tag().empty() && blocktree::IsBlankText(n->Content())) {
      list->AddNode(n);
    } else {
      list = nullptr;
      ++i;
    }
  }
}

// A lone item, which the analyser lifted to the fragment's root, goes into
// a list of its own where it lands outside one, as runs of items do: Root
// becomes the list and the item its only child.
void ListLoneItem(THtmlNode* Root) {
  if (Root->Tag() != u"li") return;
  THtmlNode* item = NewObject<THtmlNode>(u"li");
  item->CopyAttributesFrom(Root);
  while (Root->Count() > 0) item->AddNode(Root->GetNode(0));
  if (Root->Attributes()) Root->Attributes()->Clear();
  Root->SetTag(u"ul");
  Root->AddNode(item);
}

// Items nested in the fragment outside a list (in a quotation, in another
// item) go into lists of their own: HTML holds an item only in a list.
// The fragment's top level is left to the insertion, which knows whether
// it lands in a list.
void GatherNestedItems(THtmlNode* Root) {
  for (std::vector<THtmlNode*> work{Root}; !work.empty();) {
    THtmlNode* holder = work.back();
    work.pop_back();
    if (holder != Root) GatherItems(holder);
    for (int i = 0; i < holder->Count(); ++i) work.push_back(holder->GetNode(i));
  }
}

// HTML holds no link inside a link (the reader ends the outer one where
// the inner one begins): in W, a wrapper of pasted content that stands in
// a link, the pasted links give way to their content.
void UnwrapLinksInLink(TElement* W) {
  if (!AncestorTag(W, u"a")) return;
  for (TElement* e = W->Count() ? W->GetChild(0) : nullptr; e && InDocument(e, W);) {
    if (e->Tag() != u"a") {
      e = e->NextElement();
      continue;
    }
    TElement* next = e->Count() ? e->GetChild(0) : blocktree::AfterSubtree(e);
    static_cast<THtmlNode*>(e)->MoveChildrentoParent(true);
    e->Parent()->DeleteChild(e);
    e = next;
  }
}

// Paragraph-like blocks that become items themselves when they land in a
// list; any other block goes inside a new item whole.
bool BecomesItem(const String& T) {
  return T == u"p" || T == u"div" || IsHeading(T) || T == u"address" || T == u"center";
}

// W, a wrapper of pasted content, stands in a list: its content becomes
// the list's items, so no block or text stands in the list itself. The
// first item, or nil when W is not in a list. Inside an inline element
// that stands in the list (a broken page) W makes no items: one there
// would close that element when read again.
TElement* MakeItemsInList(THtDocument* Doc, TElement* W) {
  TElement* block = NearestBlock(W->Parent());
  if (!block || block != W->Parent() || (block->Tag() != u"ul" && block->Tag() != u"ol")) return nullptr;
  TElement* first = nullptr;
  TElement* open = nullptr;  // the item that gathers a run of inline content
  for (int i = 0; i < W->Count(); ++i) {
    TElement* c = W->GetChild(i);
    const String& t = c->Tag();
    TElement* item = nullptr;
    if (t == u"li") {
      open = nullptr;
      item = c;
    } else if (BecomesItem(t)) {
      c->SetTag(u"li");
      open = nullptr;
      item = c;
    } else if (THtmlAnalyzer::IsBlockTag(t) || !open) {
      // Blank text between blocks is the fragment's line ends: it stays.
      if (t.empty() && blocktree::IsBlankText(c->FContent)) continue;
      item = W->InsertBefore(c, Doc->CreateElement(u"li"));
      item->Add(c);
      // A block goes into an item alone; inline content gathers with what
      // follows it.
      open = THtmlAnalyzer::IsBlockTag(t) ? nullptr : item;
    } else {
      open->Add(c);
      --i;
      continue;
    }
    if (!first) first = item;
  }
  return first;
}

// W, a wrapper of pasted content, stands outside a list (in an item's
// paragraph split for it): each run of items at its top level goes into a
// new "ul", as items nested in the fragment do, so that no item lands
// straight in an item or a block.
void GatherItemsOutsideList(THtDocument* Doc, TElement* W) {
  TElement* block = NearestBlock(W->Parent());
  if (block && IsListHolder(block->Tag())) return;
  TElement* list = nullptr;
  for (int i = 0; i < W->Count();) {
    TElement* c = W->GetChild(i);
    if (c->Tag() == u"li") {
      if (!list) {
        list = W->InsertBefore(c, Doc->CreateElement(u"ul"));
        ++i;
      }
      list->Add(c);
    } else if (list && c->Tag().empty() && blocktree::IsBlankText(c->FContent)) {
      list->Add(c);
    } else {
      list = nullptr;
      ++i;
    }
  }
}

// No text and nothing else that shows.
bool ShowsNothing(TElement* E) {
  for (TElement* d = E->Count() ? E->GetChild(0) : nullptr; d && InDocument(d, E); d = d->NextElement()) {
    auto* t = ObjectAs<TTextElement>(d);
    if (!t || !t->Content().empty()) return false;
  }
  return true;
}

// Whether the last step of the paste under way laid out what it changed
// itself, the block it went into or the blocks it added alone: the tree
// has not changed since, so the paste ends without a layout of the whole
// document. Pastes run one at a time on the editor's thread.
bool PasteLaidOut = false;

TElement* NextTaggedSibling(TElement* E) {
  THtNode* n = E->NextSibling();
  while (n && n->Tag().empty()) n = n->NextSibling();
  return static_cast<TElement*>(n);
}

// The last element a line holds among the nodes First..Last, siblings, and
// what they hold: the caret's place after pasted content.
TElement* LastLineElementIn(TElement* First, TElement* Last) {
  TElement* stop = First->PreviousElement();
  for (TElement* e = static_cast<TElement*>(Last->Last() ? Last->Last() : Last); e && e != stop;
       e = e->PreviousElement())
    if (e->IsLineElement() && e->FirstRun()) return e;
  return nullptr;
}

// The wrapper W goes and its children take its place: First and Last name
// them (nil when it held none).
void DissolveWrapper(THtmlEditor& Ed, TElement* W, TElement*& First, TElement*& Last) {
  First = W->Count() > 0 ? W->GetChild(0) : nullptr;
  Last = W->Count() > 0 ? W->GetChild(W->Count() - 1) : nullptr;
  static_cast<THtmlNode*>(W)->MoveChildrentoParent(true);
  Ed.UnlinkElement(W);
  W->Parent()->DeleteChild(W);
}

// Whether the caret stands at Block's start, where pasted blocks may go
// before Block rather than after it.
bool SplitMayPrecede(THtmlEditor& Ed, TElement* Block) {
  auto* t = ObjectAs<TTextElement>(Ed.Current());
  if (!t || t->IsLineBreak() || Ed.Caret.CurrentChar > std::max(1, t->FirstChar())) return false;
  TElement* prev = t->PreviousLineElement();
  return !prev || !InDocument(prev, Block);
}

// The block around E, changed within (text or inline content put in),
// styled and laid out alone where that is sound, else the document: the
// lines then hold the change for the caret's places read next.
void LayOutBlockOf(THtmlEditor& Ed, TElement* E) {
  auto* block = E ? static_cast<TElement*>(E->NearestBlockParent()) : nullptr;
  RefreshChangedBlock(Ed, block, false);
  PasteLaidOut = true;
}

// The caret stands in the placeholder that keeps its block's height, and
// the block holds nothing else: what is pasted takes the placeholder's
// place, wherever in it the caret stands.
bool AtBlocksPlaceholder(TElement* Current) {
  if (!IsPlaceholder(Current)) return false;
  TElement* block = NearestBlock(Current->Parent());
  return block && block->Count() == 1 && IsNbspContent(block->GetNode(0));
}

// The caret after the last character of E, a line element (nothing
// without one).
void CaretAfter(THtmlEditor& Ed, TElement* E) {
  if (!E) return;
  auto* t = ObjectAs<TTextElement>(E);
  Ed.SetCurrent(E);
  Ed.Caret.CurrentChar = t ? t->LastChar() + 1 : 2;
}

}  // namespace

void THtmlEditor::SetAddedMark(TElement* E) {
  E->AddClass(u"_added");
  E->SetAttribute(u"title", ChangeTitle());
}

TElement* THtmlEditor::AddHTMLAtCursor(const String& HTML) {
  if (HTML.empty()) return nullptr;
  if (!FDoc) throw EHtmlEditorException(u"Document is not created");
  if (DropStaleCaret()) return nullptr;
  if (FDoc->Selection && !FDoc->Selection->IsEmpty()) DeleteSelection(false, true, true);
  if (!fCurrent) CaretStart();
  if (!fCurrent) return IsEmptyElement(FDoc->Body()) ? InsertEmptyDocument(HTML) : InsertAfterContent(HTML);
  if (AncestorTag(fCurrent, u"xtemplate") || !CanEditElement(fCurrent)) return nullptr;
  // Taken once the selection is gone: a style pass or a layout waiting
  // from before makes the paste's own refresh the whole document's.
  NoteStylesPendingAtCommand(*this);
  PasteLaidOut = false;
  THtmlAnalyzer a(HTML);
  UnwrapLooseTableParts(a.Node());
  GatherNestedItems(a.Node());
  if (!fEditorOptions.Contains(eoDisableBlockJoinOnPaste)) JoinFirstBlock(a);
  TElement* result = nullptr;
  if (a.PlainText()) {
    DocChanged(fCurrent->Parent() ? fCurrent->Parent() : fCurrent, eopOther, true);
    InsertTextAtCaret(a.Node()->InnerText(), String());
    LayOutBlockOf(*this, fCurrent);
  } else if (a.HasBlocks()) {
    result = InsertBlocks(a);
  } else {
    a.RemoveInheritedInline(fCurrent);
    // A pasted link splits the link at the caret: the snapshot holds both
    // halves.
    TElement* link = AncestorTag(fCurrent, u"a");
    TElement* changed = link && link->Parent() && FragmentHasLink(a.Node(), a.Node()) ? link->Parent() : fCurrent->Parent();
    DocChanged(changed ? changed : fCurrent, eopOther, true);
    result = InsertFragmentInline(a, a.Node(), a.Node());
  }
  SetModified(true);
  if (PasteLaidOut) {
    Repaint();
    UpdateCaret();
  } else {
    Refresh(true);
  }
  if (FDoc->Selection) FDoc->Selection->Clear();
  return result;
}

// A page whose content offers no place for a caret (a floated picture
// alone) keeps it: the fragment goes after it, in one undo state.
TElement* THtmlEditor::InsertAfterContent(const String& HTML) {
  TElement* body = FDoc->Body();
  DocChanged(body, eopOther, true);
  TElement* holder = FDoc->CreateElement(u"div");
  body->Add(holder);
  holder->SetInnerHTML(HTML);
  TElement* first = holder->Count() > 0 ? holder->GetChild(0) : nullptr;
  if (fTrackChanges) {
    SetAddedMark(holder);
    first = holder;
  } else {
    holder->MoveChildrentoParent(true);
    body->DeleteChild(holder);
  }
  SetModified(true);
  Refresh(true);
  CaretEnd();
  return first;
}

// The fragment becomes the body's content; the page's head (its styles,
// its title) stays, and Undo gives the empty body back.
TElement* THtmlEditor::InsertEmptyDocument(const String& HTML) {
  TElement* body = FDoc->Body();
  if (!body) return nullptr;
  DocChanged(body, eopOther, true);
  body->SetInnerHTML(HTML);
  if (fTrackChanges) {
    // The mark is built as an element: the author's name is text, never
    // markup.
    TElement* div = FDoc->CreateElement(u"div");
    while (body->Count() > 0) div->Add(body->GetChild(0));
    body->Add(div);
    SetAddedMark(div);
  }
  SetModified(true);
  Refresh(true);
  CaretEnd();
  return body;
}

void THtmlEditor::JoinFirstBlock(THtmlAnalyzer& A) {
  THtmlNode* first = A.FirstNode();
  TElement* block = NearestBlock(fCurrent);
  if (first == A.Node() || !block || first->Tag() != block->Tag() || A.NodeHasBlocks(first)) return;
  THtLineBlock* run = CurrentRun(true);
  if (!run) return;
  if (run == run->LineStart() && Caret.CurrentChar <= run->Start && !AtBlocksPlaceholder(fCurrent)) return;
  first->MoveChildrentoParent(true);
  A.Node()->DeleteChild(first);
}

TElement* THtmlEditor::InsertBlocks(THtmlAnalyzer& A) {
  TElement* block = NearestBlock(fCurrent);
  if (!block) block = fCurrent;
  // A cell is never split: what is pasted in it stays in it, and its state
  // alone holds the change (its row's would be its table's, wider than a
  // selection's deletion before it, whose undo then could not be judged).
  const bool cell = block->Tag() == u"td" || block->Tag() == u"th";
  TElement* scope = block->Parent() && !cell ? block->Parent() : block;
  // A pasted link splits a link at the caret: the snapshot holds both
  // halves, wherever the link stands.
  bool narrow = true;
  if (TElement* link = AncestorTag(fCurrent, u"a"); link && link->Parent() && FragmentHasLink(A.Node(), A.Node())) {
    while (scope->Parent() && scope != link->Parent() && !InDocument(link->Parent(), scope)) scope = scope->Parent();
    narrow = false;
  }
  // Everything the paste changes lies in the caret's block and the blocks
  // it puts right after it (the pasted ones, the block's split-off half),
  // unless the caret stands at the block's start. Where the parent is the
  // body, whose snapshot is the whole document's HTML, the snapshot then
  // holds the block alone and its Undo takes out the blocks added after
  // it, as an Enter's does. (A table's row is recorded as its table.)
  const String& bt = block->Tag();
  narrow = narrow && block->Parent() && block->Parent() == FDoc->Body() && bt != u"tr" && bt != u"tbody" &&
           bt != u"thead" && bt != u"tfoot" && !SplitMayPrecede(*this, block);
  TElement* next = narrow ? NextTaggedSibling(block) : nullptr;
  const THtEditorState* prior = History->Last();
  DocChanged(narrow ? block : scope, eopOther, true);
  // Compared by identity: at the history's limit the count stays.
  THtEditorState* state = narrow && History->Last() != prior ? History->Last() : nullptr;
  const String leading = A.LeadingText(), trailing = A.TrailingText();
  if (!leading.empty() || !trailing.empty()) {
    InsertTextAtCaret(leading, trailing);
    LayOutBlockOf(*this, fCurrent);
    A.DeleteLeadingText();
    A.DeleteTrailingText();
  }
  if (!InList(fCurrent)) A.CheckListItems();
  TElement* result = nullptr;
  if (A.NeedsBlockSplit(fCurrent)) {
    result = InsertFragmentSplittingBlock(A);
  } else {
    // Inline in an item, items of the fragment would stand in that item
    // (straight in a list they are items already).
    if (TElement* b = NearestBlock(fCurrent); !b || !IsListHolder(b->Tag())) {
      ListLoneItem(A.Node());
      GatherItems(A.Node());
    }
    result = InsertFragmentInline(A, A.Node(), A.Node());
  }
  if (state && History->Last() == state && block->Parent()) {
    int32_t added = 0;
    for (TElement* e = NextTaggedSibling(block); e && e != next; e = NextTaggedSibling(e)) ++added;
    state->ReplacesFollowing = added;
  }
  return result;
}

void THtmlEditor::InsertTextAtCaret(const String& Leading, const String& Trailing) {
  const String both = Leading + Trailing;
  const int lead = static_cast<int>(Leading.size());
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t || t->IsLineBreak()) {
    TTextElement* n = AddTextElement(nullptr, fCurrent, both);
    // (Change tracking marks n as added here.) The callers' refresh of the
    // caret's block styles the new text with its block.
    fCurrent = n;
    Caret.CurrentChar = lead + 1;
  } else if (!fTrackChanges || MarkedAdded(t)) {
    String s = t->Text();
    if (s == u"\u00A0") {
      // The placeholder of an empty block gives way to the text.
      t->SetAndPrepareContent(both);
      Caret.CurrentChar = lead + 1;
    } else {
      const int at = std::clamp(Caret.CurrentChar, 1, static_cast<int>(s.size()) + 1);
      s.insert(static_cast<size_t>(at - 1), both);
      t->SetAndPrepareContent(s);
      Caret.CurrentChar = at + lead;
    }
  } else {
    TTextElement *before = nullptr, *after = nullptr;
    SplitTextElement(t, Caret.CurrentChar, before, after);
    TTextElement* n = before ? AddTextElement(nullptr, before, both) : AddTextElement(after, nullptr, both);
    // (Change tracking marks n as added here.)
    fCurrent = n;
    Caret.CurrentChar = lead + 1;
  }
}

bool THtmlEditor::SplitAtCaret(TElement*& Left, TElement*& Right) {
  Left = Right = nullptr;
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t || t->IsLineBreak()) return false;
  TTextElement *b = nullptr, *a = nullptr;
  SplitTextElement(t, Caret.CurrentChar, b, a);
  Left = b;
  Right = a;
  return true;
}

TElement* THtmlEditor::InsertFragmentInline(THtmlAnalyzer& A, THtNode* First, THtNode* Last) {
  (void)A;
  TElement *left = nullptr, *right = nullptr;
  // An emptied placeholder stays before the pasted content; it comes back
  // if nothing lands.
  auto* placeholder = AtBlocksPlaceholder(fCurrent) ? ObjectAs<TTextElement>(fCurrent) : nullptr;
  if (placeholder) {
    placeholder->SetAndPrepareContent(String());
    left = placeholder;
  } else if (!SplitAtCaret(left, right)) {
    left = AddTextElement(nullptr, fCurrent, String());
  }
  // HTML holds no link inside a link: written and read again, the inner one
  // would end the outer one early. The outer link is split around the
  // pasted one, but not through a table inside it (the split would cut the
  // table into one table per cell on the way): in a cell inside the link
  // the pasted links give way to their text.
  if (TElement* outer = AncestorTag(left ? left : right, u"a"); outer && FragmentHasLink(First, Last)) {
    TElement* cell = AncestorTag(left ? left : right, u"td");
    if (!cell) cell = AncestorTag(left ? left : right, u"th");
    if (!cell || !InDocument(cell, outer)) SplitLinkAround(outer, left, right);
  }
  TElement* w = NewWrapper(left, right);
  const bool reindex = FDoc->NeedReindex;
  w->SetInnerHTML(FragmentHTML(First, Last));
  UnwrapLinksInLink(w);
  TElement* result = w->Count() > 0 ? w->GetChild(0) : nullptr;
  // At a caret standing loose in a list the content becomes items; the
  // wrapper kept as a mark then must not become an item around them.
  TElement* items = MakeItemsInList(FDoc, w);
  if (items && result && result->Parent() == items) result = items;
  if (!fTrackChanges) {
    // The wrapper goes before the layout: the block that receives the
    // content is styled and laid out alone, its new nodes numbered by that
    // refresh.
    if (!reindex) FDoc->NeedReindex = false;
    RemoveDisallowed(w);
    // A first child the schema took out gave way to its children.
    if (!items) result = w->Count() > 0 ? w->GetChild(0) : nullptr;
    TElement *first = nullptr, *last = nullptr;
    DissolveWrapper(*this, w, first, last);
    if (placeholder && !first) placeholder->SetAndPrepareContent(String(1, kPlaceholderChar));
    LayOutBlockOf(*this, left ? left : right);
    if (first) CaretAfter(*this, LastLineElementIn(first, last));
    return result;
  }
  if (placeholder && w->Count() == 0) placeholder->SetAndPrepareContent(String(1, kPlaceholderChar));
  FDoc->RecalcStyles();
  FDoc->Recalc();
  CaretToLastLineElement(w);
  ReleaseWrapper(w, !items);
  PasteLaidOut = false;
  return result;
}

void THtmlEditor::SplitLinkAround(TElement* Outer, TElement*& Left, TElement*& Right) {
  if (!Outer->Parent() || Outer == FDoc->Body()) return;
  TElement *first = nullptr, *second = nullptr;
  const bool split = Right ? SplitInlineAncestors(u"a", Right, first, second, false)
                           : SplitInlineAncestors(u"a", Left, first, second, true);
  if (!split) return;
  Left = Outer;
  Right = second;
  // A half left without text (the caret at the link's start or end) goes.
  if (second && ShowsNothing(second)) {
    UnlinkElement(second);
    second->Parent()->DeleteChild(second);
    Right = nullptr;
  }
  if (Right && ShowsNothing(Outer)) {
    UnlinkElement(Outer);
    Outer->Parent()->DeleteChild(Outer);
    Left = nullptr;
  }
}

TElement* THtmlEditor::NewWrapper(TElement* Left, TElement* Right) {
  TElement* w = FDoc->CreateElement(u"span");
  if (Left)
    Left->Parent()->InsertAfter(Left, w);
  else
    Right->Parent()->InsertBefore(Right, w);
  return w;
}

void THtmlEditor::CaretToLastLineElement(TElement* W) {
  if (W->Count() > 0) CaretAfter(*this, LastLineElementIn(W->GetChild(0), W->GetChild(W->Count() - 1)));
}

void THtmlEditor::ReleaseWrapper(TElement* W, bool ListItems) {
  if (!fTrackChanges || MarkedAdded(fCurrent)) {
    RemoveDisallowed(W);
    static_cast<THtmlNode*>(W)->MoveChildrentoParent(true);
    UnlinkElement(W);
    W->Parent()->DeleteChild(W);
    return;
  }
  SetAddedMark(W);
  if (ListItems && W->Parent() && (W->Parent()->Tag() == u"ul" || W->Parent()->Tag() == u"ol")) W->SetTag(u"li");
}

void THtmlEditor::RemoveDisallowed(TElement* Node) {
  // Without a schema every tag is allowed; the walk is skipped.
  if (!fEditorSchema || !Node) return;
  std::vector<TElement*> work{Node};
  while (!work.empty()) {
    TElement* holder = work.back();
    work.pop_back();
    for (int i = 0; i < holder->Count();) {
      TElement* c = holder->GetChild(i);
      if (c->Tag().empty() || SchemaAllows(holder->Parent(), c->Tag())) {
        work.push_back(c);
        ++i;
        continue;
      }
      // The children stay, so a caret inside them stays too.
      static_cast<THtmlNode*>(c)->MoveChildrentoParent(true);
      UnlinkElement(c);
      holder->DeleteChild(c);
    }
  }
}

TElement* THtmlEditor::InsertFragmentSplittingBlock(THtmlAnalyzer& A) {
  THtmlNode* root = A.Node();
  const String& rt = root->Tag();
  const bool single = A.SingleBlock();
  const bool whole = single && (fEditorOptions.Contains(eoDisableBlockJoinOnPaste) || rt == u"table" ||
                                rt == u"tr" || rt == u"td" || rt == u"ul" || rt == u"ol");
  TElement* result = nullptr;
  if (!whole && root->Count() > 0 && !A.IsBlockOrHasBlocks(root->GetNode(0))) {
    // What joins the caret's line takes the formatting the caret stands
    // in: the same plain tag again would only nest in it.
    THtNode* stop = root->GetNode(0);
    while (stop && !A.IsBlockOrHasBlocks(stop)) stop = stop->NextSibling();
    A.RemoveInheritedInline(fCurrent, stop);
  }
  if (!whole && root->Count() > 0 && !A.IsBlockOrHasBlocks(root->GetNode(0))) {
    // Inline content before the first block joins the caret's line.
    THtNode* last = root->GetNode(0);
    while (last->NextSibling() && !A.IsBlockOrHasBlocks(last->NextSibling())) last = last->NextSibling();
    result = InsertFragmentInline(A, root->GetNode(0), last);
    for (THtNode* stop = last->NextSibling(); root->Count() > 0 && root->GetNode(0) != stop;)
      root->DeleteChild(root->GetNode(0));
  }
  TElement *left = nullptr, *right = nullptr;
  SplitCaretBlock(left, right);
  TElement* w = NewWrapper(left, right);
  const bool reindex = FDoc->NeedReindex;
  w->SetInnerHTML(whole ? root->OuterHTML() : root->InnerHTML());
  UnwrapLinksInLink(w);
  const bool inlineFirst = result != nullptr;
  if (!result && w->Count() > 0) result = w->GetChild(0);
  TElement* items = MakeItemsInList(FDoc, w);
  if (items && result && result->Parent() == items) result = items;
  GatherItemsOutsideList(FDoc, w);
  TElement* scope = w->Parent();
  if (!fTrackChanges && scope != FDoc && (!left || left->Parent() == scope) && (!right || right->Parent() == scope)) {
    // The wrapper goes before the layout: the blocks pasted and the two
    // halves of the split block, children of one parent, are styled and
    // laid out alone between the lines of the others where that is sound;
    // that refresh numbers their nodes.
    if (!reindex) FDoc->NeedReindex = false;
    RemoveDisallowed(w);
    // A first child the schema took out gave way to its children.
    if (!inlineFirst && !items) result = w->Count() > 0 ? w->GetChild(0) : nullptr;
    TElement *first = nullptr, *last = nullptr;
    DissolveWrapper(*this, w, first, last);
    std::vector<TElement*> changed;
    TElement* from = left ? left : first;
    TElement* to = right ? right : last;
    if (from && to)
      for (TElement* c = from;; c = c->Next()) {
        if (!c->Tag().empty()) changed.push_back(c);
        if (c == to || !c->Next()) break;
      }
    // The halves keep their tag and attributes: the block among them that
    // keeps its line has the margins that placed it.
    RefreshWithin(*this, scope, false, changed, false, true);
    PasteLaidOut = true;
    if (single && !whole && right)
      CarettoStartof(right);
    else if (single && !whole && left)
      CarettoEndof(left);
    else if (first)
      CaretAfter(*this, LastLineElementIn(first, last));
    return result;
  }
  FDoc->RecalcIndexes();
  FDoc->RecalcStyles();
  FDoc->Recalc();
  if (single && !whole && right)
    CarettoStartof(right);
  else if (single && !whole && left)
    CarettoEndof(left);
  else
    CaretToLastLineElement(w);
  ReleaseWrapper(w, false);
  PasteLaidOut = false;
  return result;
}

void THtmlEditor::SplitCaretBlock(TElement*& Left, TElement*& Right) {
  if (!SplitAtCaret(Left, Right)) Left = fCurrent;
  TElement* block = NearestBlock(Left ? Left : Right);
  if (!block || block == FDoc->Body() || !block->Parent()) return;
  TElement *first = nullptr, *second = nullptr;
  if (!Left) {
    TElement* prev = Right->PreviousLineElement();
    if (!prev || !InDocument(prev, block)) {
      Right = block;
      return;
    }
  }
  // The halves of the split block become the parts W goes between.
  if (Right) {
    if (SplitInlineAncestors(block->Tag(), Right, first, second, false) && second) {
      Left = first;
      Right = second;
    } else {
      Left = block;
      Right = nullptr;
    }
    return;
  }
  TElement* next = Left->NextLineElement();
  if (next && InDocument(next, block) && SplitInlineAncestors(block->Tag(), Left, first, second, true) && second) {
    Left = first;
    Right = second;
  } else {
    Left = block;
  }
}

}  // namespace ht
