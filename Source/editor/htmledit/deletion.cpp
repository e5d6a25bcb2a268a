// Deletion at the caret: Delete and Backspace without a selection, and the
// removal primitives every editing command uses. An emptied block keeps a
// placeholder, emptied wrappers, items and lists go, table structure is
// never merged, and the caret leaves what is removed first.
#include <algorithm>
#include <vector>

#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/localrefresh.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/layout/runend.h"
#include "htutils/strutils.h"

namespace ht {

using boxrules::DisplayOf;

// --- predicates ---

namespace {

bool BlockLike(TDisplayStyle D) {
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

bool InlineDisplay(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsInline || d == dsInlineBlock;
}

bool BlankText(const String& S) {
  for (Char c : S)
    if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ' && c != kPlaceholderChar) return false;
  return true;
}

bool NbspChain(THtNode* Node, bool PlaceholderCounts) {
  for (THtNode* n = Node; n;) {
    if (auto* t = ObjectAs<TTextElement>(n)) {
      if (t->IsLineBreak()) return false;
      return t->Content().empty() || (PlaceholderCounts && t->Content() == u"\u00A0");
    }
    if (!IsFormattingTag(n->Tag())) return false;
    if (n->Count() == 0) return true;
    if (n->Count() != 1) return false;
    n = n->GetNode(0);
  }
  return false;
}

}  // namespace

bool IsFormattingTag(const String& Tag) {
  return Tag == u"b" || Tag == u"i" || Tag == u"u" || Tag == u"s" || Tag == u"span" || Tag == u"font";
}

bool IsPlaceholder(THtNode* Node) {
  auto* t = ObjectAs<TTextElement>(Node);
  return t && !t->IsLineBreak() && t->Content() == u"\u00A0";
}

bool InDocument(const THtNode* Node, const THtNode* Root) {
  for (const THtNode* n = Node; n; n = n->Parent())
    if (n == Root) return true;
  return false;
}

bool IsEmbeddedContent(TElement* E) {
  if (!E || E->IsText()) return false;
  if (E->IsReplacedElement()) return true;
  // By tag too: a document made without the form or media classes
  // registered has plain elements for them.
  const String& t = E->Tag();
  return t == u"img" || t == u"svg" || t == u"math" || t == u"input" || t == u"select" || t == u"textarea" ||
         t == u"video" || t == u"audio" || t == u"canvas" || t == u"object" || t == u"embed" || t == u"iframe";
}

bool IsEmptyInline(THtNode* Node) {
  if (!Node) return true;
  // An image has no children, yet it is what the reader sees.
  if (IsEmbeddedContent(ObjectAs<TElement>(Node))) return false;
  for (int i = 0, c = Node->Count(); i < c; ++i) {
    auto* e = ObjectAs<TElement>(Node->GetNode(i));
    if (!e) continue;
    if (e->IsLineBreak()) return false;
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->Content().empty()) return false;
    if (!e->IsText() && (!InlineDisplay(e) || !IsEmptyInline(e))) return false;
  }
  return true;
}

bool EmptyWithout(THtNode* Node, const THtNode* Skip) {
  if (!Node) return true;
  for (int i = 0, c = Node->Count(); i < c; ++i) {
    auto* e = ObjectAs<TElement>(Node->GetNode(i));
    if (!e || e == Skip) continue;
    if (e->IsLineBreak()) continue;
    if (auto* t = ObjectAs<TTextElement>(e)) {
      if (!BlankText(t->Content())) return false;
      continue;
    }
    // A floated or block picture is laid out as a block: still content.
    if (IsEmbeddedContent(e)) return false;
    if (BlockLike(DisplayOf(e))) {
      if (!IsEmptyElement(e)) return false;
      continue;
    }
    if (!IsEmptyInline(e)) return false;
  }
  return true;
}

bool IsEmptyElement(THtNode* Node) { return EmptyWithout(Node, nullptr); }

bool IsNbspContent(THtNode* Node) { return NbspChain(Node, true); }
bool IsEmptyTextContent(THtNode* Node) { return NbspChain(Node, false); }

bool IsNotTablePart(THtNode* Node) {
  const String& t = Node->Tag();
  return t != u"td" && t != u"th" && t != u"tr" && t != u"tbody" && t != u"tfoot" && t != u"thead" &&
         t != u"col" && t != u"colgroup";
}

bool HasVisibleText(TElement* E) { return E && !Trim(E->InnerText()).empty(); }

// --- removal primitives ---

void THtmlEditor::DeleteTextElement(TTextElement* T) {
  if (!T || !T->Parent()) return;
  if (fCurrent == T) {
    TElement* block = static_cast<TElement*>(T->NearestBlockParent());
    TElement* next = T->NextLineElement();
    TElement* prev = T->PreviousLineElement();
    TElement* target = nullptr;
    if (next && next->NearestBlockParent() == block) {
      target = next;
    } else if (prev) {
      target = prev;
      if (prev->NearestBlockParent() != block && next && InDocument(next, block)) target = T->NextTextElement();
    }
    if (!target) target = next;
    fCurrent = target;
    if (auto* tt = ObjectAs<TTextElement>(target))
      Caret.CurrentChar = target == next ? tt->FirstChar() : tt->LastVisibleChar() + 1;
    else
      Caret.CurrentChar = 1;
  }
  T->Parent()->DeleteChild(T);
}

}  // namespace ht

namespace ht {

namespace {

bool IsTablePartTag(const String& T) {
  return T == u"td" || T == u"th" || T == u"tr" || T == u"tbody" || T == u"thead" || T == u"tfoot" || T == u"table";
}

TElement* BlockOf(TElement* E) { return E ? static_cast<TElement*>(E->NearestBlockParent()) : nullptr; }

TElement* NextTaggedSibling(TElement* E) {
  THtNode* n = E->NextSibling();
  while (n && n->Tag().empty()) n = n->NextSibling();
  return static_cast<TElement*>(n);
}

// The element one undo state of JoinFollowing's key must hold, taken
// before anything changes: its walk from N passes comments and removes the
// blank texts and empty inlines up to what it joins or removes (a block, a
// list, a line break, a footnote, the next line), and every step asks for
// a state of its own. Nil when the walk removes nothing: the step at its
// end then takes the key's one state itself.
// End is where the walk stops (nil: the document's end).
TElement* JoinFollowingScope(TTextElement* T, TElement* N, TElement* Cell, TElement*& End) {
  TElement* last = nullptr;  // the last node the walk removes
  TElement* n = N;
  while (n) {
    if (n->TagType == htComment) {
      n = n->NextElement();
      continue;
    }
    if ((Cell && !InDocument(n, Cell)) || n->HasClass(u"footnote") || n->IsLineBreak()) break;
    if (auto* nt = ObjectAs<TTextElement>(n)) {
      if (!nt->Text().empty() && nt->VisibleLength() > 0) break;
      last = n;
      n = nt->NextElement();
      continue;
    }
    const TDisplayStyle d = DisplayOf(n);
    if ((d != dsInline && d != dsInlineBlock) || !IsEmptyInline(n)) break;
    last = n;
    n = static_cast<TElement*>(n->Last() ? n->Last() : n)->NextElement();
  }
  End = n;
  if (!last) return nullptr;
  // A cell's end stops the key: what it removed lies in the cell.
  if (Cell && (!n || !InDocument(n, Cell))) return Cell;
  TElement* scope = T->CommonParentWith(n ? n : last);
  const bool nextLine = !n || (!n->IsLineBreak() && !n->HasClass(u"footnote") &&
                               (ObjectAs<TTextElement>(n) || InlineDisplay(n)));
  if (nextLine) {
    // JoinNextLine's state: the block's parent, grown to hold the next line.
    TElement* block = BlockOf(T);
    for (TElement* need = block ? block->Parent() : nullptr; scope && need && !InDocument(need, scope);)
      scope = scope->Parent();
  }
  return scope;
}

// E's first child, passing over empty texts.
TElement* FirstChildBeyondEmptyTexts(TElement* E) {
  for (int i = 0, c = E->Count(); i < c; ++i) {
    TElement* child = E->GetChild(i);
    auto* t = ObjectAs<TTextElement>(child);
    if (!t || t->IsLineBreak() || !t->Content().empty()) return child;
  }
  return nullptr;
}

// The block E begins with when it holds blocks before any text (an item's
// paragraph, a list's first term); nil otherwise, and for a table or a
// list, which a join never takes apart.
TElement* FirstInnerBlock(TElement* E) {
  for (int i = 0, c = E->Count(); i < c; ++i) {
    auto* e = ObjectAs<TElement>(E->GetNode(i));
    if (!e || e->TagType == htComment) continue;
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && BlankText(t->Content())) continue;
    // An empty anchor (<span id="x"></span> before a heading) holds no
    // line: the block after it is the first.
    if (!e->IsText() && InlineDisplay(e) && e->Count() == 0 && IsFormattingTag(e->Tag())) continue;
    if (e->IsText() || !BlockLike(DisplayOf(e)) || IsTablePartTag(e->Tag()) || e->Tag() == u"ul" || e->Tag() == u"ol")
      return nullptr;
    return e;
  }
  return nullptr;
}

// A child that stands on lines of its own in its parent: a block, a table
// part, a list.
bool StartsOwnLine(TElement* E) {
  if (!E || E->IsText()) return false;
  const TDisplayStyle d = DisplayOf(E);
  return BlockLike(d) || d == dsTableCell || IsTablePartTag(E->Tag()) || E->Tag() == u"ul" || E->Tag() == u"ol";
}

bool BlankChild(TElement* E) {
  if (!E || E->TagType == htComment) return true;
  auto* t = ObjectAs<TTextElement>(E);
  return t && !t->IsLineBreak() && BlankText(t->Content());
}

// The children of N a join moves: all of them, or, when N holds blocks,
// only the inline run before the first one (without the blank texts at
// its ends), as the next line of a paragraph joins. Its blocks moved into
// the paragraph would nest there, which the page read back does not keep.
struct TJoinRun {
  int From = 0, Count = 0;
  bool Whole = true;
};

TJoinRun JoinRun(TElement* N) {
  const int c = N->Count();
  int end = 0;
  while (end < c && !StartsOwnLine(ObjectAs<TElement>(N->GetNode(end)))) ++end;
  if (end == c) return TJoinRun{0, c, true};
  int from = 0;
  while (from < end && BlankChild(ObjectAs<TElement>(N->GetNode(from)))) ++from;
  while (end > from && BlankChild(ObjectAs<TElement>(N->GetNode(end - 1)))) --end;
  return TJoinRun{from, end - from, false};
}

// The first embedded content in From (From included) before Next.
TElement* EmbeddedBefore(TElement* From, TElement* Next) {
  for (TElement* e = From; e && e != Next && InDocument(e, From); e = e->NextElement())
    if (IsEmbeddedContent(e)) return e;
  return nullptr;
}

TElement* FootnoteOf(TElement* E) {
  TElement* p = E ? E->Parent() : nullptr;
  if (p && p->HasClass(u"footnote")) return p;
  if (p && p->Parent() && p->Parent()->HasClass(u"footnote")) return p->Parent();
  return nullptr;
}

TElement* Ancestor(TElement* E, std::initializer_list<StringView> Tags) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    for (StringView t : Tags)
      if (p->Tag() == t) return p;
  return nullptr;
}

// JoinList acts on List: it has no items, an empty first one, or T's own
// list of its kind takes its items.
bool ListJoins(TTextElement* T, TElement* List) {
  const int items = List->Countof(u"li");
  if (items == 0) return true;
  auto* first = static_cast<TElement*>(List->FirstChildTag());
  if (first && IsEmptyElement(first)) return true;
  TElement* own = Ancestor(T, {List->Tag()});
  return own && own != List && items >= 2;
}

// What Block, joined after T, follows: T, or the wrappers around it alone.
// What joins goes after a link T ends, as typed text does: a link it
// brings would nest in T's, and read back the inner one would close the
// outer (nothing but blank texts follows T in its line here). A block
// inside that link joins inside it: moved out, its line would land past
// what follows it in the link.
TElement* JoinTop(TTextElement* T, TElement* Block) {
  TElement* top = T;
  while (top->Parent() && IsFormattingTag(top->Parent()->Tag()) && top->Parent()->Count() == 1) top = top->Parent();
  if (TElement* link = Ancestor(T, {u"a"});
      link && InDocument(link, BlockOf(T)) && link != BlockOf(T) && !InDocument(Block, link))
    top = link;
  return top;
}

// A block joined after the last child of a formatting wrapper goes after
// the wrapper.
void JoinPlace(TElement* Node, TElement*& Parent, TElement*& After) {
  if (After && After->Parent() && IsFormattingTag(After->Parent()->Tag()) && After->Parent()->LastChild() == After &&
      !Node->IsText() && boxrules::CollapsingBlock(DisplayOf(Node))) {
    After = After->Parent();
    Parent = After->Parent();
  }
}

// Whether E or an element inside it stands on lines of its own (a list,
// a rule, a block inside an inline one).
bool HoldsBlock(TElement* E) {
  for (TElement* e = E; e && InDocument(e, E); e = e->NextElement())
    if (!e->IsText() && BlockLike(DisplayOf(e))) return true;
  return false;
}

// The schema lets Parent take every child of Run a join moves (the
// leading no-break spaces go).
bool JoinAllowed(THtmlEditor& Ed, TElement* Node, TElement* Parent, const TJoinRun& Run) {
  int i = Run.From;
  const int c = Run.From + Run.Count;
  while (i < c && IsNbspContent(Node->GetChild(i))) ++i;
  // A paragraph read back ends before any block: one moved into it would
  // come back after it.
  const bool inParagraph = Parent->Tag() == u"p" || Ancestor(Parent, {u"p"});
  for (; i < c; ++i) {
    TElement* child = Node->GetChild(i);
    if (!Ed.SchemaAllows(Parent, child->Tag())) return false;
    if (inParagraph && !child->IsText() && HoldsBlock(child)) return false;
  }
  return true;
}

bool JoinAllowed(THtmlEditor& Ed, TElement* Node, TElement* Parent) {
  return JoinAllowed(Ed, Node, Parent, TJoinRun{0, Node->Count(), true});
}

// E, moved into a link, holds no link: each link inside it gives way to
// its content, as a pasted one does (the reader would close the outer link
// where an inner one begins).
void DropLinksInside(TElement* E) {
  if (!Ancestor(E, {u"a"})) return;
  std::vector<TElement*> links;
  for (TElement* e = E->Count() ? E->GetChild(0) : nullptr; e && InDocument(e, E); e = e->NextElement())
    if (e->Tag() == u"a") links.push_back(e);
  for (TElement* a : links) {
    TElement* parent = a->Parent();
    a->MoveChildrentoParent(true);
    parent->DeleteChild(a);
  }
}

// N, just put after Before by a join: in a link, N gives way to its
// content when it is a link itself, and so does each link inside it. What
// the join puts its next node after: N, or N's last child where N gave
// way (Before when it held nothing).
TElement* LinksGiveWay(TElement* N, TElement* Before) {
  if (!Ancestor(N, {u"a"})) return N;
  DropLinksInside(N);
  if (N->Tag() != u"a") return N;
  TElement* last = N->LastChild() ? static_cast<TElement*>(N->LastChild()) : Before;
  TElement* parent = N->Parent();
  N->MoveChildrentoParent(true);
  parent->DeleteChild(N);
  return last;
}

// Moves Run's children of Node after After in Parent: the leading no-break
// spaces and empty texts go, and a formatting wrapper Parent already lies
// in gives its content instead, as a link does inside a link.
void MoveJoined(TElement* Node, const TJoinRun& Run, TElement* Parent, TElement* After) {
  int count = Run.Count;
  while (count > 0 && IsNbspContent(Node->GetChild(Run.From))) {
    Node->DeleteChild(Node->GetChild(Run.From));
    --count;
  }
  for (; count > 0; --count) {
    TElement* child = Node->GetChild(Run.From);
    Parent->InsertAfter(After, child);
    DropLinksInside(child);
    if ((IsFormattingTag(child->Tag()) || child->Tag() == u"a") && Ancestor(child, {child->Tag()})) {
      TElement* lastMoved = child->LastChild() ? static_cast<TElement*>(child->LastChild()) : nullptr;
      child->MoveChildrentoParent(true);
      Parent->DeleteChild(child);
      if (lastMoved) After = lastMoved;
    } else if (IsEmptyTextContent(child)) {
      Parent->DeleteChild(child);
    } else {
      After = child;
    }
  }
}

// JoinFollowing's key changes what the reader sees once its walk from T
// has stopped at End (nil: the document's end).
bool JoinFollowingActs(THtmlEditor& Ed, TTextElement* T, TElement* End, TElement* Cell) {
  if (Cell && (!End || !InDocument(End, Cell))) return false;
  if (!End) return T->NextLineElement() && BlockOf(T);
  if (End->HasClass(u"footnote") || End->IsLineBreak() || ObjectAs<TTextElement>(End)) return true;
  const TDisplayStyle d = DisplayOf(End);
  if (d == dsInline || d == dsInlineBlock) return true;
  if (IsTablePartTag(End->Tag())) return false;
  if (End->Tag() == u"ul" || End->Tag() == u"ol") return ListJoins(T, End);
  TElement* n = End;
  for (TElement* inner = FirstInnerBlock(n); inner; inner = FirstInnerBlock(n)) n = inner;
  const TJoinRun run = JoinRun(n);
  if (run.Count == 0 && !run.Whole) return false;
  TElement* top = JoinTop(T, n);
  TElement* parent = top->Parent();
  if (!parent) return false;
  JoinPlace(n, parent, top);
  return JoinAllowed(Ed, n, parent, run);
}

// The block T's key joins the next block End into, where all the key
// changes lies in that block and End, its next tagged sibling past blank
// texts alone: the key's undo state then holds those two (a run state)
// instead of their parent, which may be a body of thousands of paragraphs.
// Nil otherwise.
TElement* SiblingJoinInto(TTextElement* T, TElement* End) {
  if (!End || End->IsText() || End->IsLineBreak() || End->HasClass(u"footnote") || End->TagType == htComment)
    return nullptr;
  const TDisplayStyle d = DisplayOf(End);
  if (d == dsInline || d == dsInlineBlock || IsTablePartTag(End->Tag()) || End->Tag() == u"ul" || End->Tag() == u"ol")
    return nullptr;
  TElement* into = JoinTop(T, End)->Parent();
  // A formatting parent would let the joined content land after it, in
  // its own parent.
  if (!into || into != BlockOf(T) || IsFormattingTag(into->Tag()) || !into->Parent() ||
      into->Parent() != End->Parent())
    return nullptr;
  for (THtNode* n = into->NextSibling(); n != End; n = n->NextSibling()) {
    auto* t = ObjectAs<TTextElement>(n);
    if (!t || t->IsLineBreak() || !BlankText(t->Content())) return nullptr;
  }
  return into;
}

// Nothing but comments and blank texts stands before E in its parent.
bool LeadsParent(TElement* E) {
  TElement* p = E->Parent();
  for (int i = 0, c = p->Count(); i < c; ++i) {
    auto* e = ObjectAs<TElement>(p->GetNode(i));
    if (e == E) return true;
    if (!e || e->TagType == htComment) continue;
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && BlankText(t->Content())) continue;
    return false;
  }
  return false;
}

// The list item T starts: nothing the reader sees comes before T in it,
// and T stands in the item itself, in inline wrappers or in the item's
// first paragraph. <li><p>text</p></li> is the same item to the reader as
// <li>text</li>, and Backspace treats both alike. Nil otherwise.
TElement* ItemStartedBy(TTextElement* T) {
  for (TElement* e = T; e->Parent(); e = e->Parent()) {
    if (!LeadsParent(e)) return nullptr;
    TElement* p = e->Parent();
    if (p->Tag() == u"li") return p;
    const TDisplayStyle d = DisplayOf(p);
    if (p->Parent() == nullptr || p->Tag() == u"body" || IsTablePartTag(p->Tag()) || p->Tag() == u"ul" ||
        p->Tag() == u"ol" || p->Tag() == u"dl" || (d != dsBlock && d != dsInline && d != dsInlineBlock))
      return nullptr;
  }
  return nullptr;
}

// Each formatting wrapper around E with E as its only content goes, its
// children moving up in its place; innermost first.
void UnwrapSingleWrappers(TElement* E, size_t MaxChildren) {
  for (TElement* p = E->Parent(); p && IsFormattingTag(p->Tag()) && static_cast<size_t>(p->Count()) <= MaxChildren;) {
    TElement* up = p->Parent();
    if (!up) break;
    p->MoveChildrentoParent(true);
    up->DeleteChild(p);
    p = up;
  }
}

// The element UnwrapSingleWrappers(E, 1) changes: the parent of the
// outermost wrapper that goes (E's parent when none does). A deletion's
// undo state must hold the wrappers it takes away with the text.
TElement* UnwrapScope(TElement* E) {
  TElement* p = E->Parent();
  while (p && IsFormattingTag(p->Tag()) && p->Count() <= 1 && p->Parent()) p = p->Parent();
  return p;
}

bool IsHighUnit(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowUnit(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// --- deleted copies kept with track changes ---

TTextElement* FirstTextIn(TElement* E) {
  for (TElement* e = E; e && InDocument(e, E); e = e->NextElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak()) return t;
  return nullptr;
}

TTextElement* LastTextIn(TElement* E) {
  TTextElement* found = nullptr;
  for (TElement* e = E; e && InDocument(e, E); e = e->NextElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak()) found = t;
  return found;
}

// A new text holding S beside Anchor, marked deleted.
TTextElement* NewDeletedText(THtmlEditor& Ed, TElement* Anchor, bool Before, const String& S) {
  auto* t = ObjectAs<TTextElement>(Ed.Doc()->CreateTextNode(String()));
  if (Before)
    Anchor->Parent()->InsertBefore(Anchor, t);
  else
    Anchor->Parent()->InsertAfter(Anchor, t);
  t->SetContent(S);
  Ed.MarkAsDeleted(t);
  return t;
}

// The text of a neighbouring deleted run of the same block that a deleted
// character joins, or nil.
TTextElement* JoinableDeleted(TElement* Neighbour, TElement* E, bool Last) {
  auto* t = ObjectAs<TTextElement>(Neighbour);
  if (!t && Neighbour && Neighbour->HasClass(u"_deleted")) t = Last ? LastTextIn(Neighbour) : FirstTextIn(Neighbour);
  if (!t || t->IsLineBreak() || !THtmlEditor::IsDeleted(t)) return nullptr;
  return BlockOf(t) == BlockOf(E) ? t : nullptr;
}

// Keeps S, deleted from E, in a deleted run before (or after) E: appended
// to (prepended to) the neighbouring run's text, else in a new one.
void KeepDeletedBeside(THtmlEditor& Ed, TTextElement* E, TElement* Neighbour, bool Before, const String& S) {
  if (TTextElement* t = JoinableDeleted(Neighbour, E, Before)) {
    t->SetContent(Before ? t->Content() + S : S + t->Content());
    return;
  }
  NewDeletedText(Ed, E, Before, S);
}

// T keeps Head; a new text holding Tail follows it, with Ch deleted
// between the two; the new text.
TTextElement* SplitAroundDeleted(THtmlEditor& Ed, TTextElement* T, const String& Head, const String& Ch,
                                 const String& Tail) {
  T->SetContent(Head);
  TTextElement* tail = Ed.AddTextElement(nullptr, T, String());
  tail->SetAndPrepareContent(Tail);
  NewDeletedText(Ed, tail, true, Ch);
  return tail;
}

// The character (both halves of a pair, or CR LF) at 0-based I of S.
size_t CharUnits(const String& S, size_t I) {
  return I + 1 < S.size() && ((S[I] == u'\r' && S[I + 1] == u'\n') || (IsHighUnit(S[I]) && IsLowUnit(S[I + 1]))) ? 2
                                                                                                              : 1;
}

// E is the only item of its list: removing E removes the list.
bool IsOnlyItem(TElement* E) {
  TElement* P = E->Parent();
  const String& tag = E->Tag();
  return (tag == u"li" && (P->Tag() == u"ol" || P->Tag() == u"ul") && P->Countof(u"li") == 1) ||
         ((tag == u"dt" || tag == u"dd") && P->Tag() == u"dl" && P->Countof(u"dt") + P->Countof(u"dd") == 1);
}

// While Delete or Backspace removes the one element the caret reached (an
// image, a form field, a line break, a blank text), the removal's refresh
// may take the block that held it alone: the key changed nothing else.
// Commands run one at a time on the editor's thread.
bool KeyRemovesOneElement = false;

// Backspace reaches what stands before the caret through Delete: with
// changes tracked, the caret then stays before what it marked deleted.
bool KeyStepsBack = false;

// With changes tracked, a picture or field a key removes stays in the
// document inside a deletion mark, as a deleted character does: removed
// outright, nothing would show the change or let it be turned down. Delete
// leaves the caret after the mark, Backspace before it.
void KeepElementDeleted(THtmlEditor& Ed, TElement* E) {
  TElement* p = E->Parent();
  Ed.DocChanged(p, eopOther, true);
  Ed.MarkAsDeleted(E);
  TElement* mark = E->Parent() != p ? E->Parent() : E;
  const bool caretInside = Ed.Current() && InDocument(Ed.Current(), E);
  if (!KeyStepsBack || caretInside) {
    TElement* before = mark->PreviousLineElement();
    TElement* after = static_cast<TElement*>(mark->Last() ? mark->Last() : mark)->NextLineElement();
    if (before && (THtmlEditor::IsDeleted(before) || BlockOf(before) != BlockOf(mark))) before = nullptr;
    if (after && (THtmlEditor::IsDeleted(after) || BlockOf(after) != BlockOf(mark))) after = nullptr;
    TElement* to = KeyStepsBack ? (before ? before : after) : (after ? after : before);
    if (to && (caretInside || to != before)) {
      Ed.SetCurrent(to);
      auto* t = ObjectAs<TTextElement>(to);
      Ed.Caret.CurrentChar = to == before ? (t ? t->LastVisibleChar() + 1 : 2) : (t ? t->FirstChar() : 1);
    }
  }
  Ed.SetModified(true);
  Ed.Refresh(true);
}

// Holds a key's flag for the duration of a step.
class TFlagHeld {
public:
  explicit TFlagHeld(bool& F) : Flag(F), Saved(F) { F = true; }
  ~TFlagHeld() { Flag = Saved; }
  TFlagHeld(const TFlagHeld&) = delete;
  TFlagHeld& operator=(const TFlagHeld&) = delete;

private:
  bool& Flag;
  bool Saved;
};

// Whether E or an element inside it floats: once E goes, the float's band
// stays in the float maps of the blocks around it, and the lines beside
// it, in its block and after it, keep its room where a block alone is laid
// out again.
bool HoldsFloat(TElement* E) {
  for (TElement *e = E, *stop = blocktree::AfterSubtree(E); e && e != stop; e = e->NextElement())
    if (boxrules::Floated(e)) return true;
  return false;
}

// The floated picture that stands right before T in its block: only the
// wrappers T starts and empty texts lie between. The caret never stops
// beside a float, so a step back from T passes it; yet it is the content
// before T, as an inline picture there would be.
TElement* FloatedPictureBefore(TTextElement* T) {
  TElement* block = BlockOf(T);
  for (TElement* e = T->PreviousElement(); e; e = e->PreviousElement()) {
    if (InDocument(T, e)) continue;
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->Content().empty()) continue;
    return IsEmbeddedContent(e) && boxrules::Floated(e) && block && BlockOf(e) == block ? e : nullptr;
  }
  return nullptr;
}

}  // namespace

TElement* ItemRemovalScope(TElement* E) {
  TElement* list = E->Parent();
  return IsOnlyItem(E) && list->Parent() ? list->Parent() : list;
}

void THtmlEditor::DeleteElement(TElement* E, bool AddHistory, bool CaretForward) {
  if (!E || !E->Parent() || !FDoc) return;
  TElement* P = E->Parent();
  if (P->Parent() && P->Count() == 1 && !P->IsText() && P != FDoc->Body() &&
      (DisplayOf(P) == dsInline || DisplayOf(P) == dsInlineBlock)) {
    DeleteElement(P, AddHistory, CaretForward);
    return;
  }
  // An item E leaves empty goes too: one state of what the item leaves
  // behind holds both changes. One of the item itself would address, once
  // it is gone, whatever follows it.
  const bool itemGoes = P->Tag() == u"li" && P->Parent() && EmptyWithout(P, E);
  if (AddHistory) DocChanged(itemGoes ? ItemRemovalScope(P) : P, eopOther, true);
  bool moved = false;
  if (fCurrent && InDocument(fCurrent, E)) {
    moved = true;
    auto* last = static_cast<TElement*>(E->Last() ? E->Last() : E);
    TElement* next = last->NextLineElement();
    TElement* prev = E->PreviousLineElement();
    TElement* block = BlockOf(E);
    const bool prevHere = prev && (BlockOf(prev) == block || InDocument(BlockOf(prev), block));
    if (next && !(!CaretForward && BlockOf(next) != block && !InDocument(next, E) && prevHere)) {
      fCurrent = next;
      auto* t = ObjectAs<TTextElement>(next);
      Caret.CurrentChar = t ? t->FirstChar() : 1;
    } else if (prev) {
      fCurrent = prev;
      auto* t = ObjectAs<TTextElement>(prev);
      Caret.CurrentChar = t ? t->LastVisibleChar() + 1 : 2;
    } else {
      fCurrent = nullptr;
    }
  }
  if (FDoc->Selection && !FDoc->Selection->Empty() && FDoc->Selection->InSelection(E)) FDoc->Selection->Clear();
  // A float's band stays in the maps of the blocks around its block, which
  // that block's layout alone would take in again: the page is laid out.
  const bool floatGoes = HoldsFloat(E);
  P->DeleteChild(E);
  if (P->Tag() == u"li" && IsEmptyElement(P)) {
    if (AddHistory && !itemGoes && P->Parent()) DocChanged(ItemRemovalScope(P), eopOther, true);
    CleanupLists(P);
    Refresh(true);
    return;
  }
  if (moved && (P->Tag() == u"td" || P->Tag() == u"th") && IsEmptyElement(P)) {
    TTextElement* t = P->Count() > 0 ? AddTextElement(P->GetChild(0), nullptr, String()) : nullptr;
    if (!t) {
      t = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
      P->AppendChild(t);
    }
    t->SetContent(u"\u00A0");
    fCurrent = t;
    Caret.CurrentChar = 1;
  }
  if (!KeyRemovesOneElement || floatGoes) {
    Refresh(true);
    return;
  }
  // The block that held E (P, or the block around an inline P) is styled
  // and laid out again.
  TElement* block = P;
  while (block->Parent() && (DisplayOf(block) == dsInline || DisplayOf(block) == dsInlineBlock))
    block = block->Parent();
  RefreshWithin(*this, block, true);
}

void THtmlEditor::CleanupLists(TElement* E) {
  if (!E || !E->Parent() || !FDoc) return;
  TElement* P = E->Parent();
  const bool lastItem = IsOnlyItem(E);
  if (lastItem && !blocktree::HoldsMoreThanItems(P)) {
    CleanupLists(P);
    return;
  }
  if (fCurrent && InDocument(fCurrent, E)) {
    TElement* prev = E->PreviousLineElement();
    if (prev) {
      fCurrent = prev;
      auto* t = ObjectAs<TTextElement>(prev);
      Caret.CurrentChar = t ? t->LastVisibleChar() + 1 : 2;
    } else if (TElement* next = static_cast<TElement*>(E->Last() ? E->Last() : E)->NextLineElement()) {
      fCurrent = next;
      auto* t = ObjectAs<TTextElement>(next);
      Caret.CurrentChar = t ? t->FirstChar() : 1;
    }
  }
  if (FDoc->Selection && !FDoc->Selection->Empty() && FDoc->Selection->InSelection(E)) FDoc->Selection->Clear();
  P->DeleteChild(E);
  if (lastItem) blocktree::RemoveItemlessList(P);
  SetModified(true);
}

bool THtmlEditor::JoinBlock(TElement* Node, TElement* Parent, TElement* After, bool Recalc) {
  if (!Node || !Parent || !FDoc) return false;
  const String& tag = Node->Tag();
  if (tag != u"table" && tag != u"tbody" && tag != u"thead" && tag != u"tr") {
    JoinPlace(Node, Parent, After);
    // Every child must be allowed before any moves: a refused one would
    // otherwise be dropped or left in a half-joined block.
    if (!JoinAllowed(*this, Node, Parent)) return false;
    MoveJoined(Node, TJoinRun{0, Node->Count(), true}, Parent, After);
  }
  if (Node->Parent()) Node->Parent()->DeleteChild(Node);
  SetModified(true);
  if (Recalc) {
    FDoc->RecalcIndexes();
    FDoc->RecalcStyles();
    FDoc->Recalc();
  }
  return true;
}

void THtmlEditor::DeleteFootnote(TElement* Footnote) {
  if (!Footnote || !Footnote->Parent()) return;
  TElement* before = Footnote->PreviousLineElement();
  DocChanged(Footnote->Parent(), eopOther, true);
  Footnote->Parent()->DeleteChild(Footnote);
  if (!fCurrent && before) {
    fCurrent = before;
    auto* t = ObjectAs<TTextElement>(before);
    Caret.CurrentChar = t ? t->LastVisibleChar() + 1 : 2;
  }
  Refresh(true);
}

// --- Delete ---

void THtmlEditor::DeleteChar(TElement* E, int CharPos) {
  if (!E || !FDoc || !CanEdit() || !InDocument(E, FDoc)) return;
  NoteStylesPendingAtCommand(*this);
  if (!CanEditElement(E)) {
    // Delete at the end of a deleted run acts on what follows it.
    if (!IsDeleted(E)) return;
    auto* dt = ObjectAs<TTextElement>(E);
    if (!dt || CharPos <= dt->LastVisibleChar()) return;
    TElement* next = E->NextLineElement();
    if (!next || IsDeleted(next)) return;
  }
  if (TElement* footnote = FootnoteOf(E)) {
    DeleteFootnote(footnote);
    return;
  }
  if (TElement* field = Ancestor(E, {u"xtemplate"})) {
    if (CharPos != 1 || !field->Parent()) return;
    TElement* before = field->PreviousLineElement();
    DocChanged(field->Parent(), eopOther, true);
    const bool wasCaret = fCurrent && InDocument(fCurrent, field);
    if (fTrackChanges)
      MarkAsDeleted(field);
    else
      field->Parent()->DeleteChild(field);
    if (wasCaret && before) {
      fCurrent = before;
      auto* t = ObjectAs<TTextElement>(before);
      Caret.CurrentChar = t ? t->LastVisibleChar() + 1 : 2;
    }
    Refresh(true);
    return;
  }
  auto* t = ObjectAs<TTextElement>(E);
  if (t && !t->IsLineBreak() && CharPos <= t->LastVisibleChar() && t->VisibleLength() >= 2) {
    DeleteInText(t, CharPos);
  } else if (!t && CharPos < 2 && fTrackChanges && !IsAdded(E)) {
    KeepElementDeleted(*this, E);
  } else if (E->IsLineBreak() || (!t && CharPos < 2)) {
    const TFlagHeld oneElement(KeyRemovesOneElement);
    DeleteElement(E, true, true);
  } else if (t && CharPos <= t->LastVisibleChar() && !(IsPlaceholder(t) && !t->NextLineElement())) {
    DeleteLastCharOf(t);
  } else if (t) {
    JoinFollowing(t);
  }
}

void THtmlEditor::DeleteInText(TTextElement* T, int CharPos) {
  DocChanged(T->Parent(), eopBackspace, true);
  String s = T->VisibleText();
  const int v = std::clamp(T->VisibleCharIndex(CharPos), 1, static_cast<int>(s.size()));
  const size_t i = static_cast<size_t>(v - 1);
  // Two units only for a real pair: CR LF, or a high and a low surrogate.
  const size_t units = CharUnits(s, i);
  if (fTrackChanges && !IsAdded(T) && KeepDeletedForDelete(T, s, i, units)) return;
  s.erase(i, units);
  if (fCurrent == T) Caret.CurrentChar = v;
  if (s.empty() && !T->NextLineElement()) s = u"\u00A0";
  T->SetAndPrepareContent(s);
  RecalcBlock(T);
  Repaint();
}

void THtmlEditor::DeleteLastCharOf(TTextElement* T) {
  if (IsBlank(T->Text())) {
    const TFlagHeld oneElement(KeyRemovesOneElement);
    DeleteElement(T, true, true);
    return;
  }
  DocChanged(T->Parent(), eopOther, true);
  if (fTrackChanges) {
    // The document's last line keeps a placeholder: its block holds the
    // change.
    const bool lastLine = !T->NextLineElement();
    if (lastLine) {
      History->DeleteLastState();
      TElement* block = BlockOf(T);
      DocChanged(block ? block : T->Parent(), eopOther, true);
    }
    if (!IsAdded(T)) KeepDeletedBeside(*this, T, T->Previous(), true, T->VisibleText());
    T->SetContent(lastLine ? String(u"\u00A0") : String());
    if (lastLine && fCurrent == T) Caret.CurrentChar = 1;
    Refresh(true);
    return;
  }
  if (auto* prev = ObjectAs<TTextElement>(T->PreviousElement()); prev && !prev->IsLineBreak()) {
    if (fCurrent == T) {
      fCurrent = prev;
      Caret.CurrentChar = prev->LastVisibleChar() + 1;
    }
    T->Parent()->DeleteChild(T);
    SetModified(true);
    Refresh(true);
    return;
  }
  TElement* block = BlockOf(T);
  if (!T->NextLineElement()) {
    // The document's last line keeps a placeholder.
    History->DeleteLastState();
    DocChanged(block ? block : UnwrapScope(T), eopOther, true);
    T->SetContent(u"\u00A0");
    UnwrapSingleWrappers(T, 1);
    if (fCurrent == T) Caret.CurrentChar = 1;
    Refresh(true);
    return;
  }
  if (block && block->Parent() && IsNotTablePart(block)) {
    History->DeleteLastState();
    DocChanged(block->Parent(), eopOther, true);
    T->SetContent(String());
    if (IsEmptyElement(block)) {
      TElement* next = static_cast<TElement*>(block->Last())->NextLineElement();
      if (fCurrent && InDocument(fCurrent, block) && next) {
        fCurrent = next;
        auto* nt = ObjectAs<TTextElement>(next);
        Caret.CurrentChar = nt ? nt->FirstChar() : 1;
      }
      block->Parent()->DeleteChild(block);
      Refresh(true);
    } else {
      DeleteElement(T, false, true);
    }
    return;
  }
  T->SetContent(String());
  Refresh(true);
}

void THtmlEditor::JoinFollowing(TTextElement* T) {
  TElement* cell = Ancestor(T, {u"td", u"th", u"tr", u"table"});
  TElement* first = static_cast<TElement*>(T->Last() ? T->Last() : T)->NextElement();
  // One key, one undo state: the blank texts and empty inlines removed
  // first and the join after them go under a state taken before any of
  // them goes.
  TOneUndoState oneState(History);
  TElement* end = nullptr;
  TElement* scope = JoinFollowingScope(T, first, cell, end);
  // A join of two sibling blocks records them alone: the state holds the
  // block and the one after it, and once the key is done, how many tagged
  // siblings stand in the second one's place now (none once it joined).
  struct TSiblingState {
    THtEditorStateStack* Stack;
    THtEditorState* State = nullptr;
    TElement* Into = nullptr;
    TElement* After = nullptr;  // the tagged sibling after the run
    ~TSiblingState() {
      if (!State || Stack->Last() != State || !Into->Parent()) return;
      int32_t replaces = 0;
      for (TElement* e = NextTaggedSibling(Into); e && e != After; e = NextTaggedSibling(e)) ++replaces;
      State->ReplacesFollowing = replaces;
    }
  } sibling{History};
  if (TElement* into = SiblingJoinInto(T, end); into && !History->HoldScope && !fDisableHistory) {
    if (!JoinFollowingActs(*this, T, end, cell)) return;
    const THtEditorState* prior = History->Last();
    History->AddRunState(into, 1, 0);
    if (History->Last() != prior && History->Last()->Following == 1) {
      sibling.State = History->Last();
      sibling.Into = into;
      sibling.After = NextTaggedSibling(end);
      DocChanged(nullptr, eopOther, true);
      scope = into->Parent();
    } else if (History->Last() != prior) {
      History->DeleteLastState();
    }
  }
  if (scope) {
    // Where the walk ends in nothing to join (a cell's or the document's
    // end, a table, a list that stays), the key leaves the blank texts
    // too: a state whose Undo shows no change is none the user made.
    if (!sibling.State) {
      if (!JoinFollowingActs(*this, T, end, cell)) return;
      DocChanged(scope, eopOther, true);
    }
    oneState.Hold(scope);
  }
  bool removed = false;
  TElement* n = first;
  while (n) {
    if (n->TagType == htComment) {
      n = n->NextElement();
      continue;
    }
    // Delete never joins across a cell boundary.
    if (cell && !InDocument(n, cell)) return;
    if (n->HasClass(u"footnote")) {
      DeleteFootnote(n);
      return;
    }
    if (n->IsLineBreak()) {
      DocChanged(n->Parent(), eopOther, true);
      if (FDoc->Selection && !FDoc->Selection->Empty() && FDoc->Selection->InSelection(n)) FDoc->Selection->Clear();
      TElement* block = BlockOf(n);
      n->Parent()->DeleteChild(n);
      SetModified(true);
      // The break's block alone changed, where no blank text went before.
      if (removed || !block)
        Refresh(true);
      else
        RefreshWithin(*this, block, true);
      return;
    }
    if (auto* nt = ObjectAs<TTextElement>(n)) {
      if (!nt->Text().empty() && nt->VisibleLength() > 0) break;
      TElement* next = nt->NextElement();
      DocChanged(nt->Parent(), eopOther, true);
      nt->Parent()->DeleteChild(nt);
      removed = true;
      n = next;
      continue;
    }
    const TDisplayStyle d = DisplayOf(n);
    if (d != dsInline && d != dsInlineBlock) {
      // A following table is never joined: one key must not remove it.
      if (IsTablePartTag(n->Tag())) return;
      if ((n->Tag() == u"ul" || n->Tag() == u"ol")) {
        if (JoinList(T, n)) Refresh(true);
        return;
      }
      // A block holding blocks gives its first one: moved whole, its blocks
      // would stand in T's paragraph, which the page read back does not
      // keep. The holder goes when that leaves it empty.
      TElement* holder = nullptr;
      for (TElement* inner = FirstInnerBlock(n); inner; inner = FirstInnerBlock(n)) {
        if (!holder) holder = n;
        n = inner;
      }
      TElement* top = JoinTop(T, n);
      TElement* common = n->CommonParentWith(T);
      if (const TJoinRun run = JoinRun(n); !run.Whole) {
        // n keeps its blocks: its first line alone joins. Nothing to join
        // (it starts with a table or a list) or refused: no change.
        TElement* parent = top->Parent();
        TElement* after = top;
        if (parent) JoinPlace(n, parent, after);
        if (!parent || run.Count == 0 || !JoinAllowed(*this, n, parent, run)) return;
        DocChanged(common ? common : n->Parent(), eopOther, true);
        MoveJoined(n, run, parent, after);
        SetModified(true);
        // n keeps its place: the run of the common parent's children from
        // the one that took the line to n's is laid out again.
        RefreshJoined(*this, parent, JoinedFirstLine(*this, parent, n, common));
        if (fAfterChange) fAfterChange(this);
        return;
      }
      DocChanged(common ? common : n->Parent(), eopOther, true);
      // A float joined (a floated picture, taken as a block) or moved with
      // the block leaves its band in the float maps around: the page is
      // laid out.
      const bool floatGoes = HoldsFloat(n);
      // A block joined into the one right before it: its line leaves the
      // layout first, so that the joined block alone is laid out. A schema
      // may still refuse the join after that: not then.
      TElement* into = top->Parent();
      THtNode* between = into ? into->NextSibling() : nullptr;
      while (between && between->Tag().empty()) between = between->NextSibling();
      const bool adjacent = !fEditorSchema && into && common && into->Parent() == common &&
                            n->Parent() == common && !IsFormattingTag(into->Tag()) && between == n;
      const TJoinLayout layout = PrepareJoin(*this, into, n, adjacent, common, holder);
      if (!JoinBlock(n, top->Parent(), top, false)) {
        // Refused: the holder stays, and the end of its line noted for the
        // refresh is dropped.
        ForgetRunEndGoing();
        // The state stays for the blank texts already gone.
        if (!removed) History->DeleteLastState();
        return;
      }
      if (holder && holder->Parent() && IsEmptyElement(holder)) holder->Parent()->DeleteChild(holder);
      // Both blocks lie in the common parent: the joined block alone is
      // styled and the common parent's children that held them laid out
      // again, or it whole, where that is sound.
      if (floatGoes)
        Refresh(true);
      else
        RefreshJoined(*this, into, layout);
      if (fAfterChange) fAfterChange(this);
      return;
    }
    if (IsEmptyInline(n)) {
      TElement* next = static_cast<TElement*>(n->Last() ? n->Last() : n)->NextElement();
      DocChanged(n->Parent(), eopOther, true);
      n->Parent()->DeleteChild(n);
      removed = true;
      n = next;
      continue;
    }
    // An inline element that starts with an empty one: the key takes that
    // one, not the first character after it.
    if (TElement* child = FirstChildBeyondEmptyTexts(n);
        child && !child->IsText() && !IsEmbeddedContent(child) && IsEmptyElement(child) && IsNotTablePart(child) &&
        !(fCurrent && InDocument(fCurrent, child))) {
      DocChanged(n, eopOther, true);
      if (FDoc->Selection && !FDoc->Selection->Empty() && FDoc->Selection->InSelection(child))
        FDoc->Selection->Clear();
      n->DeleteChild(child);
      SetModified(true);
      Refresh(true);
      if (fAfterChange) fAfterChange(this);
      return;
    }
    break;
  }
  JoinNextLine(T, n);
}

bool THtmlEditor::JoinList(TTextElement* T, TElement* List) {
  const int items = List->Countof(u"li");
  if (items == 0) {
    DocChanged(List->Parent(), eopOther, true);
    List->Parent()->DeleteChild(List);
    return true;
  }
  TElement* first = static_cast<TElement*>(List->FirstChildTag());
  const bool firstEmpty = first && IsEmptyElement(first);
  if (items == 1 && firstEmpty) {
    DocChanged(List->Parent(), eopOther, true);
    List->Parent()->DeleteChild(List);
    return true;
  }
  if (items > 1 && firstEmpty) {
    DocChanged(List, eopOther, true);
    List->DeleteChild(first);
    return true;
  }
  TElement* own = Ancestor(T, {List->Tag()});
  if (!own || own == List || items < 2) return false;
  TElement* common = own->CommonParentWith(List);
  DocChanged(common ? common : List->Parent(), eopOther, true);
  while (List->Count() > 0) own->Add(List->GetChild(0));
  List->Parent()->DeleteChild(List);
  SetModified(true);
  return true;
}

void THtmlEditor::JoinNextLine(TTextElement* T, TElement* Stop) {
  TElement* next = T->NextLineElement();
  // A form field takes no caret, yet it is the next thing the key reaches.
  if (TElement* e = Stop ? EmbeddedBefore(Stop, next) : nullptr) next = e;
  TElement* block = BlockOf(T);
  if (next && BlockOf(next) == block) {
    DeleteChar(next, ObjectAs<TTextElement>(next) ? static_cast<TTextElement*>(next)->FirstChar() : 1);
  } else if (next && block) {
    TElement* start = next;
    const TDisplayStyle pd = DisplayOf(next->Parent());
    if ((pd == dsInline) && !InDocument(T, next->Parent())) start = next->Parent();
    // A paragraph read back ends before any block: inline content holding
    // one (a link around a list) stays where it is.
    const bool inParagraph = block->Tag() == u"p" || Ancestor(block, {u"p"});
    auto movable = [&](TElement* N) { return !inParagraph || N->IsText() || !HoldsBlock(N); };
    if (!movable(start)) {
      if (fAfterChange) fAfterChange(this);
      return;
    }
    TElement* source = start->Parent();
    // The snapshot holds the lines' old place too: a text loose beside the
    // list whose item takes it lies outside the item's list.
    TElement* scope = block->Parent() ? block->Parent() : FDoc->Body();
    while (source && scope->Parent() && !InDocument(source, scope)) scope = scope->Parent();
    DocChanged(scope, eopOther, true);
    TElement* after = T;
    while (after->Parent() && after->Parent() != block) after = after->Parent();
    for (TElement* n = start; n;) {
      TElement* following = n->Next();
      if (n != start && (DisplayOf(n) != dsInline || !movable(n))) break;
      block->InsertAfter(after, n);
      after = LinksGiveWay(n, after);
      n = following;
    }
    if (source && source->Parent() && IsEmptyElement(source) && source->Count() == 0) DeleteElement(source, true, true);
    Refresh(true);
  }
  if (fAfterChange) fAfterChange(this);
}

// --- Backspace ---

void THtmlEditor::DeletePreviousChar() {
  if (!FDoc || !CanEdit()) return;
  NoteStylesPendingAtCommand(*this);
  if (DropStaleCaret()) return;
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t || t->IsLineBreak()) return;
  // An empty text has no character before the caret, wherever it stands.
  if (Caret.CurrentChar > t->FirstChar() && !t->Text().empty()) {
    BackspaceInText(t);
    return;
  }
  if (BackspaceAtStart(t)) return;
  if (CaretPrevious(true)) {
    if (auto* p = ObjectAs<TTextElement>(fCurrent); p && IsPlaceholder(p) && Caret.CurrentChar >= 2) {
      // The placeholder goes before the deletion asks for its state: one
      // state over both keeps the placeholder for undo.
      TElement* scope = p->CommonParentWith(t);
      TOneUndoState one(History);
      if (scope) {
        DocChanged(scope, eopBackspace, true);
        one.Hold(scope);
      }
      p->SetContent(String());
      Caret.CurrentChar = 1;
      DeleteChar(fCurrent, Caret.CurrentChar);
      return;
    }
    const TFlagHeld back(KeyStepsBack);
    DeleteChar(fCurrent, Caret.CurrentChar);
    return;
  }
  // No previous position: an empty paragraph before the caret goes, with
  // an undo state; one with content (a floated image, hidden text) stays.
  // The state covers the list where the paragraph leaves its item empty
  // and the item goes too.
  for (TElement* e = t->PreviousElement(); e; e = e->PreviousElement()) {
    if (InDocument(t, e)) continue;
    if ((e->Tag() == u"p" || e->Tag() == DefaultParaTag()) && e->Parent()) {
      if (!IsEmptyElement(e)) return;
      DeleteElement(e, true, false);
      return;
    }
  }
}

bool THtmlEditor::BackspaceInText(TTextElement* T) {
  if (!CanEditElement(T) || Ancestor(T, {u"xtemplate"})) return true;
  if (Caret.CurrentChar == 2 && IsPlaceholder(T)) {
    CaretPrevious(false);
    return true;
  }
  String s = T->Text();
  int at = std::clamp(Caret.CurrentChar - 1, 1, static_cast<int>(s.size()));  // 1-based char before the caret
  int count = 1;
  if (at >= 2 && IsLowUnit(s[static_cast<size_t>(at - 1)]) && IsHighUnit(s[static_cast<size_t>(at - 2)])) {
    --at;
    count = 2;
  }
  // The document's last character takes its single wrappers with it.
  const bool unwraps = s.size() <= static_cast<size_t>(count) && !T->NextLineElement();
  DocChanged(unwraps ? UnwrapScope(T) : T->Parent(), eopBackspace, true);
  if (fTrackChanges && !IsAdded(T) && KeepDeletedForBackspace(T, s, at, count)) return true;
  s.erase(static_cast<size_t>(at - 1), static_cast<size_t>(count));
  Caret.CurrentChar = at;
  TElement* block = BlockOf(T);
  if (s.empty() && !T->NextLineElement()) {
    s = u"\u00A0";
    UnwrapSingleWrappers(T, 1);
  }
  T->SetContent(s);
  if (s.empty() && block && IsEmptyElement(block)) {
    s = u"\u00A0";
    T->SetContent(s);
  }
  if (!IsBlank(s) || s == u"\u00A0") {
    if (s == u"\u00A0") Caret.CurrentChar = 1;
    // A character taken out of a text changes no style, as one typed into
    // it does not: its block is laid out again. Wrappers taken away, or a
    // change still waiting for its style pass or numbering, restyle the
    // page.
    if (unwraps || FDoc->Changed || FDoc->NeedReindex) FDoc->RecalcStyles();
    RecalcBlock(T);
    if (fAfterChange) fAfterChange(this);
    Repaint();
    return true;
  }
  DeleteElement(T, true, false);
  if (fAfterChange) fAfterChange(this);
  Refresh(true);
  return true;
}

bool THtmlEditor::BackspaceAtStart(TTextElement* T) {
  // The first of several list items: its content goes in front of the list.
  // An item outside a list (straight in the body) has no list to leave.
  TElement* block = ItemStartedBy(T);
  if (block && block->Parent() && blocktree::IsListTag(block->Parent()->Tag()) && block->Parent()->Parent() &&
      block->Parent()->FirstChildTag() == block) {
    // Whatever the key changes (the item's content, the list, the numbers
    // of the items after it) lies in the scope of its undo state: that
    // alone is styled and laid out again.
    TElement* list = block->Parent();
    if (list->Countof(u"li") == 1) {
      TElement* scope = OutdentScope(block);
      // A list in the body, of the item alone, gives its place to the
      // item's new block: that block alone changes among the body's.
      const bool atBody = scope == FDoc->Body() && list->Parent() == scope && !blocktree::HoldsMoreThanItems(list);
      DocChanged(scope, eopOther, true);
      OutdentBlock(block);
      if (atBody && block->Parent() == scope)
        RefreshWithin(*this, scope, true, {block});
      else
        RefreshWithin(*this, scope, true);
      if (fAfterChange) fAfterChange(this);
      return true;
    }
    TElement* scope = list->Parent();
    DocChanged(scope, eopOther, true);
    while (block->Count() > 0) scope->InsertBefore(list, block->GetChild(0));
    list->DeleteChild(block);
    RefreshWithin(*this, scope, true);
    if (fAfterChange) fAfterChange(this);
    return true;
  }
  // Backspace after a floated picture takes the picture, as Delete before
  // it does; the caret stays where it is.
  if (TElement* picture = FloatedPictureBefore(T)) {
    DeleteElement(picture, true, false);
    if (fAfterChange) fAfterChange(this);
    return true;
  }
  TElement* cell = Ancestor(T, {u"td", u"th"});
  TElement* e = T->PreviousElement();
  while (e && (InDocument(T, e) || (!e->IsText() && DisplayOf(e) == dsInline))) e = e->PreviousElement();
  if (!e) return true;
  if (cell && !InDocument(e, cell)) return true;
  if (e->Tag() == u"hr") {
    DeleteElement(e, true, false);
    if (fAfterChange) fAfterChange(this);
    return true;
  }
  return false;
}

}  // namespace ht

namespace ht {

// Delete with track changes: the character at 0-based I (Units long) of
// T's visible text S stays in a deleted run. True when that finished the
// command (a character from the middle: T is split around the run).
bool THtmlEditor::KeepDeletedForDelete(TTextElement* T, const String& S, size_t I, size_t Units) {
  const String ch = S.substr(I, Units);
  if (I == 0) {
    KeepDeletedBeside(*this, T, T->Previous(), true, ch);
    return false;
  }
  if (I + Units >= S.size()) {
    KeepDeletedBeside(*this, T, T->Next(), false, ch);
    return false;
  }
  SetCurrent(SplitAroundDeleted(*this, T, S.substr(0, I), ch, S.substr(I + Units)));
  Caret.CurrentChar = 1;
  Refresh(false);
  Repaint();
  return true;
}

// Backspace with track changes: characters At.. (1-based, Count units) of
// T's text S stay in a deleted run; True when that finished the command.
bool THtmlEditor::KeepDeletedForBackspace(TTextElement* T, const String& S, int At, int Count) {
  const size_t i = static_cast<size_t>(At - 1), n = static_cast<size_t>(Count);
  const String ch = S.substr(i, n);
  if (i + n >= S.size()) {
    KeepDeletedBeside(*this, T, T->NextLineElement(), false, ch);
    return false;
  }
  if (i == 0) {
    KeepDeletedBeside(*this, T, T->PreviousLineElement(), true, ch);
    return false;
  }
  SplitAroundDeleted(*this, T, S.substr(0, i), ch, S.substr(i + n));
  SetCurrent(T);
  Caret.CurrentChar = At;
  Refresh(false);
  if (fAfterChange) fAfterChange(this);
  Repaint();
  return true;
}

}  // namespace ht
