// Typing: characters and strings into the caret's text, new text elements
// where the caret text cannot take them, auto-correction after each typed
// character, and the relayout of only the block that holds the caret.
#include <algorithm>
#include <cmath>
#include <source_location>
#include <vector>

#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/ime.h"
#include "editor/htmledit/localrefresh.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/nodenumbering.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/layout/refusal.h"
#include "htmldraw/layout/runend.h"
#include "htmldraw/paint/positionupdates.h"
#include "htmldraw/style/childstyles.h"
#include "htmlpars/attributes.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

int64_t CounterSearchSteps = 0;

using boxrules::AvoidsFloats;
using boxrules::DisplayOf;

namespace {

bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

bool IsWordDelimiter(Char C) {
  static constexpr char16_t kDelimiters[] = u"\t\n\r \u00A0+-,.:;/\\=[]()!~<>\"|?\u2026*<>";
  return C != 0 && std::char_traits<char16_t>::find(kDelimiters, std::size(kDelimiters) - 1, C) != nullptr;
}

TElement* AncestorWithClass(TElement* E, const String& Class) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->HasClass(Class)) return p;
  return nullptr;
}

TElement* AncestorTag(TElement* E, const String& Tag) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    if (p->Tag() == Tag) return p;
  return nullptr;
}

// The lone placeholder of an empty line: U+00A0 alone in a parent of at
// most two children, below the nearest block.
bool IsLonePlaceholder(TElement* E) {
  if (!IsPlaceholder(E)) return false;
  TElement* block = static_cast<TElement*>(E->NearestBlockParent());
  for (TElement* p = E->Parent(); p && p != block; p = p->Parent())
    if (p->Count() > 2) return false;
  return !E->Parent() || E->Parent()->Count() <= 2;
}

String Upper(Char C) { return String(1, static_cast<Char>(C - u'a' + u'A')); }

bool IsBlankChar(Char C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == kPlaceholderChar; }

// Stored character I (1-based) of T is a blank that no visible run shows.
bool HiddenBlankAt(TTextElement* T, int I) {
  const String& c = T->Content();
  if (I < 1 || I > static_cast<int>(c.size()) || !IsBlankChar(c[static_cast<size_t>(I - 1)])) return false;
  return T->VisibleCharIndex(I) == T->VisibleCharIndex(I + 1);
}

// Counters restart with each pass of the whole document (footnotes
// number from the start): a subtree holding one is styled with the rest.
// The walk stops after the subtree's last node: asking each element
// whether Root holds it would climb the tree from each, quadratic in depth.
bool HoldsCounters(TElement* Root) {
  TElement* const stop = blocktree::AfterSubtree(Root);
  for (TElement* e = Root; e && e != stop; e = e->NextElement()) {
    ++CounterSearchSteps;
    if (e->Flags.Contains(efHasCounters)) return true;
  }
  return false;
}

// Runs Pass, the style pass of a part of the document, under the style
// lock and marked in progress as a whole pass is. Every change since the
// last pass lies in that part: the document has no change pending after.
template <class F>
void PartialStylePass(THtDocument* Doc, F Pass) {
  TLockGuard lock(*Doc->StyleLock);
  const bool wasInProgress = Doc->StyleInProgress;
  Doc->StyleInProgress = true;
  try {
    Pass();
  } catch (...) {
    Doc->StyleInProgress = wasInProgress;
    throw;
  }
  Doc->StyleInProgress = wasInProgress;
  Doc->Changed = false;
}

// The style pass of the document for Block and what it holds only: a new
// text, and the inline elements a pending style wraps it in, change no
// style outside their block. The whole document when a change from before
// the key waits for its pass (Whole), indexes are stale or the block is
// the body; False then.
bool RestyleBlock(THtDocument* Doc, TElement* Block, bool Whole) {
  if (Whole || !Block || Block == Doc || Block == Doc->Body() || !Block->Parent() || Doc->NeedReindex ||
      !Block->Parent()->StyleCalculated() || HoldsCounters(Block)) {
    Doc->RecalcStyles();
    return false;
  }
  PartialStylePass(Doc, [&] {
    Block->SetStyleCalculated(false);
    Block->CalcStyle(Doc->Styles);
  });
  return true;
}

// Whether, as far as Sheet's rules go, a change of which of Blocks a
// parent holds (a block split in two, one added after another) leaves its
// other children's styles as they were. The structural pseudo-classes a
// parent gives its children only grow, and a block added after another
// makes no other child first, last or only: the rules must not count
// places or look at siblings that are Blocks.
bool SheetKeepsOtherChildren(const TCSSStyleSheet* Sheet, const std::vector<TElement*>& Blocks) {
  return !Sheet || !Sheet->ReadsSiblingsOf(std::vector<TStyledHTMLNode*>(Blocks.begin(), Blocks.end()));
}

// The same for the built-in sheet and the page's.
bool OtherChildrenKeepStyles(const THtDocument* Doc, const std::vector<TElement*>& Blocks) {
  return SheetKeepsOtherChildren(DefaultStyleSheet(), Blocks) && SheetKeepsOtherChildren(Doc->Styles, Blocks);
}

// The declarations applied to E, to what it holds and to their generated
// boxes, in document order: the same after a pass as before, the pass
// changed none of their styles.
std::vector<PCSSValue> AppliedDeclarations(TElement* E) {
  std::vector<PCSSValue> r;
  const auto note = [&](TStyledHTMLNode* N) {
    if (N && N->FStyle && N->OwnsStyle()) r.insert(r.end(), N->FStyle->FProps.begin(), N->FStyle->FProps.end());
    r.push_back(nullptr);
  };
  for (THtNode *n = E, *end = E->Last()->NextNode(); n && n != end; n = n->NextNode())
    if (auto* e = ObjectAs<TElement>(n)) {
      note(e);
      note(e->Before);
      note(e->After);
    }
  return r;
}

// Where the rules that read siblings of Blocks read them through "+"
// alone: how many siblings after a change they reach; -1 where they read
// places or farther siblings.
int SiblingsReached(const THtDocument* Doc, const std::vector<TElement*>& Blocks) {
  const std::vector<TStyledHTMLNode*> nodes(Blocks.begin(), Blocks.end());
  int reach = 0;
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()),
                                  static_cast<const TCSSStyleSheet*>(Doc->Styles)}) {
    const int r = s ? s->SiblingReachOf(nodes) : 0;
    if (r < 0) return -1;
    reach = std::max(reach, r);
  }
  return reach;
}

// Where Changed, children of Scope, follow one another (others may stand
// between, a few at most): the first of them; else null.
TElement* ChangedRun(TElement* Scope, const std::vector<TElement*>& Changed) {
  if (Changed.empty()) return nullptr;
  for (size_t i = 0; i < Changed.size(); ++i) {
    if (!Changed[i] || Changed[i]->Parent() != Scope) return nullptr;
    if (i == 0) continue;
    THtNode* n = Changed[i - 1]->NextSibling();
    for (int steps = 0; n && n != Changed[i] && steps < 8; ++steps) n = n->NextSibling();
    if (n != Changed[i]) return nullptr;
  }
  return Changed.front();
}

// Whether the numbers of List's items reach none of their lines: the
// marker, drawn beside the first line, takes no room, so an item that
// came, went or moved gives the items after it new numbers (the walk over
// the list's children that a pass of its named children makes sets them
// all) and moves their lines without changing them. Generated content
// may write an item's number into its lines (an item with some refuses),
// and a marker rule into the label its pass computes.
bool ListNumbersStayOffLines(TElement* List) {
  if (!List || (List->Tag() != u"ul" && List->Tag() != u"ol" && List->Tag() != u"menu" && List->Tag() != u"dir"))
    return false;
  const THtDocument* doc = List->Document;
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()),
                                  static_cast<const TCSSStyleSheet*>(doc ? doc->Styles : nullptr)})
    if (s && s->Marker) return false;
  for (TElement* c = List->GetChild(0); c; c = c->Next())
    if (c->Before || c->After) return false;
  return true;
}

// Whether a style pass of Changed alone, a run of Scope's children, may
// count wrong: one of them holds a counter, or a counter kept outside them
// is in reach of theirs (on Scope or an ancestor, or on a sibling before
// the run or before an ancestor, where an increment looks one up). The
// document's own footnote counter, which every pass resets, does not count.
// Without a run, any counter in Scope.
bool CountersReach(TElement* Scope, const std::vector<TElement*>& Changed) {
  TElement* first = ChangedRun(Scope, Changed);
  if (!first) return HoldsCounters(Scope);
  for (TElement* c : Changed)
    if (HoldsCounters(c)) return true;
  for (TElement* e = first; e->Parent(); e = e->Parent())
    if ((e != first && e->Flags.Contains(efHasCounters)) || !e->CounterLinked || e->PrevCounterSibling) return true;
  return false;
}

// The style pass for Changed, children of Scope that a command split,
// added or changed, without Scope's other children: they keep their
// styles where OtherChildrenKeepStyles holds, and nothing outside Changed
// waits for a pass (none waited before the command: !Whole). False
// (nothing done) where the pass must take Scope whole, as RestyleBlock's
// conditions say, or a list item is among them whose siblings' numbers,
// which move, may reach their lines; false too, after the pass, where a
// sibling after them that a rule reads through "+" changed its style
// (laid out, it is no longer the run's change alone).
// FirstKept leaves the first of Changed, which the command did not touch,
// as it is: the rules read no siblings, so its style stays.
bool RestyleChildren(THtDocument* Doc, TElement* Scope, const std::vector<TElement*>& Changed, bool Whole,
                     bool FirstKept = false) {
  if (Whole || Changed.empty() || !Scope || Scope == Doc || !Scope->Parent() || Doc->NeedReindex ||
      !Scope->StyleCalculated() || !Scope->Parent()->StyleCalculated())
    return false;
  for (TElement* c : Changed)
    if (!c || c->Parent() != Scope || c->Tag().empty()) return false;
  const bool items = std::any_of(Changed.begin(), Changed.end(), [](TElement* c) { return c->Tag() == u"li"; });
  if (items && !ListNumbersStayOffLines(Scope)) return false;
  if (CountersReach(Scope, Changed)) return false;
  // Rules reading a sibling before through "+" reach only the few children
  // after the run: they are styled again, and the change stays within
  // the run where none of them changes.
  std::vector<TElement*> after;
  if (!OtherChildrenKeepStyles(Doc, Changed)) {
    const int reach = ChangedRun(Scope, Changed) ? SiblingsReached(Doc, Changed) : -1;
    if (reach <= 0) {
      // The refresh that follows styles only what is marked: Scope's
      // children are, all of them.
      Scope->SetStyleCalculated(false);
      return false;
    }
    const auto in = [](const std::vector<TElement*>& V, TElement* E) {
      return std::find(V.begin(), V.end(), E) != V.end();
    };
    for (TElement* c : Changed) {
      int steps = 0;
      for (TElement* e = c->Next(); e && steps < reach; e = e->Next())
        if (!e->Tag().empty() && ++steps && !in(Changed, e) && !in(after, e)) after.push_back(e);
    }
  }
  const std::vector<TElement*> restyled(Changed.begin() + (FirstKept ? 1 : 0), Changed.end());
  // Their declarations before the pass, which may style them as the
  // siblings after a named child.
  std::vector<std::vector<PCSSValue>> before;
  for (TElement* e : after) before.push_back(AppliedDeclarations(e));
  bool reached = false;
  PartialStylePass(Doc, [&] {
    for (TElement* c : restyled) c->SetStyleCalculated(false);
    for (TElement* e : after) e->SetStyleCalculated(false);
    CalcChildStylesOf(Scope, Doc->Styles, &restyled);
    for (size_t i = 0; i < after.size(); ++i) {
      if (!after[i]->StyleCalculated()) after[i]->CalcStyle(Doc->Styles);
      reached = reached || AppliedDeclarations(after[i]) != before[i];
    }
  });
  if (reached) Scope->SetStyleCalculated(false);
  return !reached;
}

// Numbers the nodes from First up to Stop (not included) in document order,
// evenly between Lo and Stop's index (past Lo by a step each without a
// Stop). False, with nothing numbered, when the room is too small.
bool NumberBetween(THtNode* First, THtNode* Stop, int64_t Lo) {
  int64_t nodes = 0;
  for (THtNode* n = First; n && n != Stop; n = n->NextNode()) ++nodes;
  const int64_t hi = Stop ? static_cast<TStyledHTMLNode*>(Stop)->Index : Lo + (nodes + 1) * kIndexStep;
  if (hi - Lo <= nodes) return false;
  const int64_t step = (hi - Lo) / (nodes + 1);
  int64_t i = 0;
  for (THtNode* n = First; n && n != Stop; n = n->NextNode())
    static_cast<TStyledHTMLNode*>(n)->Index = Lo + step * ++i;
  NodesNumbered += nodes;
  return true;
}

// Renumbers what Scope holds in document order between Scope's index and
// that of the node after it. Where Changed names the children a command
// changed and they follow one another, only they and what they hold: the
// rest of Scope kept its nodes and numbers. The whole document when the
// room is too small or a renumbering is pending anyway.
void ReindexWithin(THtDocument* Doc, TElement* Scope, const std::vector<TElement*>& Changed) {
  if (Doc->NeedReindex) {
    Doc->RecalcIndexes();
    return;
  }
  if (TElement* first = ChangedRun(Scope, Changed))
    if (NumberBetween(first, Changed.back()->Last()->NextNode(),
                      static_cast<TStyledHTMLNode*>(first->PreviousNode())->Index))
      return;
  THtNode* next = nullptr;
  for (THtNode* n = Scope; n && !next; n = n->FParent) next = n->FNextSibling;
  if (!NumberBetween(Scope->NextNode(), next, Scope->Index)) Doc->RecalcIndexes();
}

}  // namespace

bool THtmlEditor::CaretAtDeletedStart() {
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t || !t->Parent()) return false;
  TElement* parent = t->Parent();
  // The caret element is the parent's first non-empty child.
  for (TElement* c = parent->GetChild(0); c && c != t; c = c->Next())
    if (!IsEmptyInline(c) || c->IsText()) {
      auto* ct = ObjectAs<TTextElement>(c);
      if (!ct || !ct->Text().empty()) return false;
    }
  TElement* mark = nullptr;
  for (TElement* p = parent; p; p = p->Parent()) {
    if (p->Parent() && p->Parent()->GetChild(0) != p) return false;
    if (p->HasClass(u"_deleted")) {
      mark = p;
      break;
    }
  }
  return mark && FDoc && mark != FDoc->Body() && Caret.CurrentChar <= t->FirstChar();
}

TTextElement* THtmlEditor::AddTextElement(TElement* EBefore, TElement* EAfter, const String& s) {
  if (!FDoc) return nullptr;
  auto* t = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  if (!t) return nullptr;
  if (EBefore && EBefore->Parent())
    EBefore->Parent()->InsertBefore(EBefore, t);
  else if (EAfter && EAfter->Parent())
    EAfter->Parent()->InsertAfter(EAfter, t);
  if (!s.empty()) t->SetAndPrepareContent(s);
  return t;
}

void THtmlEditor::ApplyTypingStyle(TElement* E) {
  auto* t = ObjectAs<TTextElement>(E);
  if (!t) return;
  const THtEditorTextStyle& ts = TextStyle;
  const THtEditorTextStyle& ls = LastStyle;
  const int last = static_cast<int>(t->Text().size());
  auto wrapInSpan = [&](const String& Prop, const String& Value) {
    WrapbyTag(t, u"span", StyleAttributeText(Prop + u": " + Value), Prop, Value, 1, last);
  };
  if (ts.fFontName != ls.fFontName && !IsBlank(ts.fFontName)) wrapInSpan(u"font-family", CSSQuotedName(ts.fFontName));
  if (ts.GetFontSize() != ls.GetFontSize()) wrapInSpan(u"font-size", ts.fFontSize.AsString());
  if (ts.fColor != ls.fColor) wrapInSpan(u"color", ColorToHtml(ts.fColor));
  if (ts.fBgColor != ls.fBgColor) wrapInSpan(u"background-color", ColorToHtml(ts.fBgColor));
  const struct {
    bool Now, Before;
    const char16_t* Tag;
  } flags[] = {{ts.fBold, ls.fBold, u"b"},           {ts.fItalic, ls.fItalic, u"i"},
               {ts.fUnderline, ls.fUnderline, u"u"}, {ts.fStrikeout, ls.fStrikeout, u"s"},
               {ts.fSubscript, ls.fSubscript, u"sub"}, {ts.fSuperscript, ls.fSuperscript, u"sup"}};
  for (const auto& f : flags) {
    if (f.Now == f.Before) continue;
    if (f.Now)
      WrapbyTag(t, f.Tag, String(), String(), String(), 1, last);
    else
      RemoveInlineTag(t, f.Tag, String());
  }
}

bool THtmlEditor::PendingStyleRemovesTags() const {
  const THtEditorTextStyle& ts = TextStyle;
  const THtEditorTextStyle& ls = LastStyle;
  return (ls.fBold && !ts.fBold) || (ls.fItalic && !ts.fItalic) || (ls.fUnderline && !ts.fUnderline) ||
         (ls.fStrikeout && !ts.fStrikeout) || (ls.fSubscript && !ts.fSubscript) ||
         (ls.fSuperscript && !ts.fSuperscript);
}

TElement* THtmlEditor::BlockLayoutRoot(TElement* Container) {
  TElement* root = Container;
  if (Container->Flags.Contains(efHasOutOfFlowElements))
    while (root->Parent() && !AvoidsFloats(root) && !boxrules::OutOfFlowStyle(root->FStyle)) root = root->Parent();
  // A cell, a row or a row group is placed by its table's layout: the row
  // sizes its cells to the tallest, which a layout of one part alone loses.
  if (const TDisplayStyle d = DisplayOf(root); d == dsTableCell || d == dsTableRow || d == dsTableRowGroup)
    if (TElement* table = static_cast<TElement*>(root->UpTo(u"table"))) root = table;
  // A flex container places its items from what they hold: it is laid
  // out with them, except a row whose line the move after a block inside
  // an item follows (the themed page's body beside its sidebar).
  for (TElement* e = root; e->Parent(); e = e->Parent()) {
    TElement* p = e->Parent();
    if (DisplayOf(p) == dsFlex && (e == root || !FDoc->FlexRowFollowsItem(p, e))) root = p;
  }
  return root;
}

namespace {

// Whether Blocks, children of Scope laid out anew between their
// neighbours' lines, get as far as the page: none holds a box out of the
// flow (placed against boxes that move, which their parent's layout
// places), each flex row on the way up follows its item's height, and
// what stands above them and above each ancestor stays put. A
// run that gives up on the way has changed lines the page's layout then
// redoes; Scope laid out in place costs less.
bool RunLaidOutAlone(THtDocument* Doc, TElement* Scope, const std::vector<TElement*>& Blocks) {
  for (TElement* b : Blocks)
    if (b->Flags.Contains(efHasOutOfFlowElements) || boxrules::OutOfFlowStyle(b->FStyle)) return false;
  // The move after the run leaves the lines above it, and above each
  // ancestor's, where they are: none of them may be placed against a box
  // that grows.
  for (TElement* e = Blocks.empty() ? Scope : Blocks.front(); e->Parent(); e = e->Parent()) {
    TElement* p = e->Parent();
    if (DisplayOf(p) == dsFlex && !Doc->FlexRowFollowsItem(p, e)) return false;
    if (e->LineBlocks->Count() != 1) continue;
    THtLineBlock* run = e->LineBlocks->GetBlock(0);
    TFlow* f = run->Flow();
    if (f && run->Line >= 0 && run->Line < f->LineCount() && !f->LinesAbove(run->Line).Rigid) return false;
  }
  return true;
}

// After the blocks First..Last of one parent were laid out anew between
// the lines of their neighbours and what follows moved: the lines the run
// replaced and its new ones all lie below the line of the block above it,
// so the next paint takes the view from the end of that block's line (the
// parent's top where none is) down, instead of the whole view. A block of
// the run that a negative margin or an offset may pull up over that line,
// or a block above that its line does not place (a float), takes the band
// from the top of the block above.
void NoteRunRelaidOut(THtDocument* Doc, TElement* First, TElement* Last) {
  TElement* above = First->Previous();
  while (above && (above->IsText() || above->TagType == htComment || above->LineBlocks->Count() == 0))
    above = above->Previous();
  bool below = above && above->LineBlocks->Count() == 1 && above->LineBlocks->GetBlock(0)->InFlow() &&
               !boxrules::Floated(above) && boxrules::PositionOf(above) == epStatic;
  for (TElement* c = First; below && c; c = c == Last ? nullptr : c->Next())
    if (!c->IsText() && c->TagType != htComment) below = c->MarginTop >= 0 && boxrules::PositionOf(c) == epStatic;
  Doc->NotePaintBand(above ? above : First->Parent(), true, below);
  PositionsMovedBelow(Doc, Last);
}

// What a block's layout in place cannot redo: the margins its first and
// last children collapse with its own, which the parent's layout sets on
// it and its ancestors, and the edge lines of its flow that carry them.
std::vector<float> CollapsedEdges(TElement* Root) {
  std::vector<float> m;
  for (TElement* e = Root; e; e = e->Parent()) {
    m.push_back(e->MarginTop);
    m.push_back(e->MarginBottom);
  }
  if (TFlow* f = Root->SelfFlow; f && !f->Lines.empty()) {
    m.push_back(f->Lines.front().Y);
    m.push_back(f->Lines.back().BottomMargin);
  }
  return m;
}

// How far E's content reaches below the bottom of its box (its last
// child's bottom margin passing out through it), 0 where it stays within.
float ReachPastBox(TElement* E) {
  const TFlow* f = E->SelfFlow;
  if (!f || f->ContentRect.Left > f->ContentRect.Right) return 0;
  return std::max(0.0f, f->ContentRect.Bottom - E->CalcHeight());
}

// Whether the line that holds Root's box no longer has the whole-pixel
// width of Root's run: a table laid out in place whose width moved by a
// hair across a whole pixel (its columns' sum rounded otherwise) changes
// its line's width, which only its parent's layout sets.
bool LineWidthDiffersFromRun(TElement* Root) {
  if (Root->LineBlocks->Count() != 1) return false;
  THtLineBlock* run = Root->LineBlocks->GetBlock(0);
  TFlow* f = run->Flow();
  if (!f || run->Line < 0 || run->Line >= f->LineCount()) return false;
  const THtLineInfo& line = f->Lines[static_cast<size_t>(run->Line)];
  return line.IsBlock && line.FirstBox == run && line.Width != boxrules::WholeWidth(run->LogicalWidth);
}

// Whether floats of the flow that holds Root's box reach down to where
// its line may start (the top of the line before it): a box that avoids
// floats stands beside them only where its narrowest width fits there,
// below them otherwise, so a new narrowest width may move it.
bool FloatsReachRootsLine(TElement* Root) {
  if (Root->LineBlocks->Count() != 1) return false;
  THtLineBlock* run = Root->LineBlocks->GetBlock(0);
  TFlow* f = run->Flow();
  if (!f || !f->Owner || run->Line < 0 || run->Line >= f->LineCount()) return true;
  const TBlockFloats* m = f->Owner->FFloatMap;
  if (!m) return false;
  const float start = run->Line > 0 ? f->Lines[static_cast<size_t>(run->Line - 1)].Y : 0.0f;
  for (const TBlockSide* side : {m->Left, m->Right})
    for (const TBlockSideRec& b : side->Items)
      if (b.Bottom > start) return true;
  return false;
}

struct TFlowCursor {
  TFlow* Flow;
  int Line;
  float CurrentY;
};

// Points the flows that hold Root and its ancestors at the line of the box
// each holds, and at that line's top, as a whole layout has them while it
// lays Root out: the collapse of a first child's top margin looks up
// through them (they were left at their last line, which took the margin
// for a sibling's). The box's own margin has collapsed there already: a
// margin passing up through it to an empty block before it is measured
// from where the box's line starts, not from the end of the line before.
// Gives where they stood, for RestoreCursors.
std::vector<TFlowCursor> PointAncestorFlows(TElement* Root) {
  std::vector<TFlowCursor> saved;
  for (TElement* e = Root; e && e->Parent(); e = e->Parent()) {
    if (e->LineBlocks->Count() == 0) continue;
    THtLineBlock* run = e->LineBlocks->GetBlock(0);
    TFlow* f = run->Flow();
    if (!f || run->Line < 0 || run->Line >= f->LineCount()) continue;
    saved.push_back({f, f->Line, f->CurrentY});
    f->Line = run->Line;
    if (f->Lines[static_cast<size_t>(run->Line)].IsBlock) f->CurrentY = run->Top;
  }
  return saved;
}

void RestoreCursors(const std::vector<TFlowCursor>& Saved) {
  for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
    it->Flow->Line = it->Line;
    it->Flow->CurrentY = it->CurrentY;
  }
}

// The cell around a block laid out alone: its table sizes the columns by
// the narrowest and widest lines of what the cell holds.
TElement* CellAround(TElement* Root) {
  if (!Root->SelfFlow) return nullptr;
  for (TElement* e = Root->Parent(); e; e = e->Parent())
    if (DisplayOf(e) == dsTableCell) return e;
  return nullptr;
}

// Notes the caller's line as the reason the page is laid out whole, where
// no check noted one first.
void NoteLayoutCause(std::source_location At = std::source_location::current()) {
  if (!RelayoutRefusal.Function) RelayoutRefusal = {At.function_name(), static_cast<int>(At.line())};
}

// Whether a float that was laid out in place as the root, OldWidth wide
// and OldHeight high before, ended and ends within its parent's flow, no
// narrower: it then reaches nothing after the parent, whose lines beside it
// only narrow (the parent keeps its height or grows), and the parent laid
// out in place wraps them around it as the page's layout would.
bool FloatStaysInParent(TElement* Root, float OldWidth, float OldHeight) {
  TElement* p = Root->Parent();
  if (!boxrules::Floated(Root) || !p || !p->Parent() || !p->SelfFlow || Root->Container != p ||
      (DisplayOf(p) != dsBlock && DisplayOf(p) != dsListItem) || p->LineBlocks->Count() != 1)
    return false;
  const float end = p->SelfFlow->ContentHeight + 0.01f;
  return Root->OuterRect.Width() >= OldWidth - 0.01f && Root->OuterRect.Top + OldHeight <= end &&
         Root->OuterRect.Bottom <= end;
}

// Takes the bands of Float, floated in a block that does not keep its
// floats, out of the maps above that block, which hold them as long as the
// float's layout stood: that block laid out in place takes in those maps
// and enters the float's new band again. False, with nothing taken out,
// where another float's band touches one of Float's (entered over it, it
// took part of the other's).
bool DropFloatBandsAbove(TElement* Float) {
  std::vector<TBlockSide*> sides;
  for (TStyledHTMLNode* x = Float->Container; x && x->FFloatMap && !x->FFloatMap->OwnerKeepsFloats();) {
    TStyledHTMLNode* c = x->Container;
    if (!c || c == x || !c->FFloatMap) break;
    for (TBlockSide* side : {c->FFloatMap->Left, c->FFloatMap->Right}) {
      for (const TBlockSideRec& b : side->Items) {
        if (b.Element != Float) continue;
        for (const TBlockSideRec& o : side->Items)
          if (o.Element != Float && o.Top <= b.Bottom + 0.01f && o.Bottom >= b.Top - 0.01f) return false;
      }
      sides.push_back(side);
    }
    x = c;
  }
  for (TBlockSide* side : sides) {
    std::erase_if(side->Items, [Float](const TBlockSideRec& B) { return B.Element == Float; });
    side->MaxTop = 0;
    for (const TBlockSideRec& b : side->Items) side->MaxTop = std::max(side->MaxTop, b.Top);
  }
  return true;
}

TElement* SiblingElement(TElement* E, bool Forward);

// Whether the page's layout took Root's floats in at another place than
// where its box stands: a block line lays its box out at the line's start
// and only then moves it across for its alignment (centred, right to left),
// so a float beside the line narrows the lines of that first place. Laid
// out in place, Root would take them in where it stands.
bool FloatsTakenInElsewhere(TElement* Root) {
  if (AvoidsFloats(Root) || Root->LineBlocks->Count() != 1 || !Root->Container || Root->Container == Root)
    return false;
  const TBlockFloats* m = Root->Container->FFloatMap;
  if (!m || (m->Left->Empty() && m->Right->Empty())) return false;
  THtLineBlock* run = Root->LineBlocks->GetBlock(0);
  return run->Flags.Contains(trfBlock) && std::fabs(run->Left) > 0.01f;
}

// Lays out Container's layout root in place and moves what follows when
// only its height changed; the whole document where that is not sound.
// Root, where given, is laid out instead of Container's layout root.
void RelayoutAround(THtmlEditor& Ed, TElement* container, TElement* Root = nullptr) {
  THtDocument* FDoc = Ed.Doc();
  // The lines as painted before the edit, if it noted them: used once.
  const THtDocument::TLinesSeen linesBefore = std::exchange(FDoc->LinesBefore, THtDocument::TLinesSeen{});
  const int oldHeight = boxrules::RoundInt(container->ContentHeight);
  TElement* root = Root ? Root : Ed.BlockLayoutRoot(container);
  // One root is laid out in place; the document when the root is the
  // document's own box, the layout is pending anyway, or pages cut it.
  const bool whole = FDoc->NeedRecalc || FDoc->FloatBandsStale || FDoc->Paged || root == FDoc || !root->Parent() ||
                     !root->Container || root->LineBlocks->Count() == 0 || FloatsTakenInElsewhere(root);
  const float oldRootHeight = root->OuterRect.Height(), oldRootWidth = root->OuterRect.Width();
  const float oldRootContentWidth = root->ContentWidth;
  const float oldRootReach = whole ? 0.0f : ReachPastBox(root);
  // An empty root had its margins collapse through it, and the line after
  // it took back what they share: its neighbours' gap changes with any
  // content, by more than its height.
  const bool rootWasEmpty = !whole && root->InnerHeight <= 0.01f;
  const std::vector<float> oldEdges = whole ? std::vector<float>() : CollapsedEdges(root);
  // A container narrower than its widest word overflows sideways: where
  // that word and how far the content reaches sideways stay, it overflows
  // as before and nothing outside changes.
  const float oldMin = !whole && container->SelfFlow ? container->MinContentWidth() : -1;
  const float oldRight = !whole && root->SelfFlow ? root->SelfFlow->ContentRect.Right : 0;
  TElement* cell = whole ? nullptr : CellAround(root);
  const float oldPageWidth = FDoc->ContentWidth, oldPageHeight = FDoc->ContentHeight;
  const float oldMinWidth = cell ? root->SelfFlow->MinWidth : 0;
  const float oldMaxWidth = cell ? root->SelfFlow->MaxContentWidth : 0;
  // What the root's own margins, borders and padding add to them (a
  // quotation turned into a heading loses its side margins), read from its
  // boxes: its style and its edges may be the new ones already.
  auto sides = [](const TElement* E) { return E->OuterRect.Width() - E->InnerWidth; };
  const float oldRootSides = cell ? sides(root) : 0;
  const float oldRootMinWidth = !whole && root->SelfFlow ? root->SelfFlow->MinWidth : 0;
  if (whole) {
    NoteLayoutCause();
    FDoc->Recalc();
  } else {
    const std::vector<TFlowCursor> cursors = PointAncestorFlows(root);
    boxrules::LowerTopMarginsAbove(root);
    try {
      root->CalcBlockBoxes(nullptr);
      root->BeforeCalcLayout();
      root->CalcLayout();
    } catch (...) {
      RestoreCursors(cursors);
      throw;
    }
    RestoreCursors(cursors);
    // A box placed out of the flow is placed for good once the root's box
    // is: the root may hold one the container does not (a flex root).
    if (root->Flags.Contains(efHasOutOfFlowElements) || boxrules::OutOfFlowStyle(root->FStyle))
      root->PlacePositioned();
    // A block in a cell whose narrowest or widest line changed moves the
    // table's columns: the table is laid out, as for text in the cell.
    if (cell && (root->SelfFlow->MinWidth != oldMinWidth || root->SelfFlow->MaxContentWidth != oldMaxWidth ||
                 std::fabs(sides(root) - oldRootSides) > 0.01f)) {
      // The root's boxes in the old columns are laid out again: what they
      // made the page reach (a line wrapped in a column too narrow) goes
      // with them, else the page keeps that reach.
      FDoc->ContentWidth = oldPageWidth;
      FDoc->ContentHeight = oldPageHeight;
      RelayoutAround(Ed, cell);
      return;
    }
  }
  FDoc->ResetCache();
  if (!whole) {
    const int newHeight = boxrules::RoundInt(container->ContentHeight);
    const float minWidth = container->SelfFlow ? container->MinContentWidth() : 0;
    // Content that overflows sideways, and no longer as it did: the reach
    // it gives the boxes up to the page, and the page's extent, change
    // with it; no box is laid out in another width for it.
    const bool sideways = minWidth > container->InnerWidth + 0.5f &&
                          !(oldMin >= 0 && minWidth == oldMin && root->SelfFlow &&
                            root->SelfFlow->ContentRect.Right == oldRight);
    // The root's layout reported its new reach into the page's width: the
    // move below checks the page's extent against the one it had, and the
    // reach is spread up to the page after it.
    if (sideways) FDoc->ContentWidth = oldPageWidth;
    // A block that grew or shrank moves what follows it; a
    // root sized by its content (a table, a float) that changed its width
    // moves its line in the parent and what wraps beside it, except a
    // block table that its line alone places. Fractional line heights and
    // margins change a height by less than a pixel (a table whose row
    // took a heading's), which moves what follows all the same.
    const bool rootResized = std::fabs(root->OuterRect.Height() - oldRootHeight) > 0.01f;
    const std::vector<float> edges = CollapsedEdges(root);
    bool sameEdges = edges.size() == oldEdges.size();
    for (size_t i = 0; sameEdges && i < edges.size(); ++i) sameEdges = std::fabs(edges[i] - oldEdges[i]) <= 0.01f;
    // Content that grew or shrank within a cell of a table laid out in
    // place as the root: the table sized its rows again, and where it kept
    // its height (a taller cell beside sets the row's) nothing outside moves.
    bool inTable = false;
    if (DisplayOf(root) == dsTable)
      for (TElement* e = container; e && e != root && !inTable; e = e->Parent()) inTable = DisplayOf(e) == dsTableCell;
    // What the root's content makes reach past its box (a last child's
    // bottom margin) counts in every ancestor's reach up to the page's
    // extent; a root that kept its height but not that reach leaves them
    // stale, which only a layout of the page measures again.
    const bool reachChanged = !rootResized && std::fabs(ReachPastBox(root) - oldRootReach) > 0.01f;
    // A root beside floats whose narrowest width changed may now stand
    // beside them or below them: its parent's layout places it.
    const bool placedByFloats = root->SelfFlow && root->SelfFlow->MinWidth != oldRootMinWidth &&
                                AvoidsFloats(root) && FloatsReachRootsLine(root);
    bool relayout = !sameEdges || newHeight == 0 || rootWasEmpty ||
                    (newHeight != oldHeight && !rootResized && !inTable) || reachChanged || placedByFloats;
    // A width changed by a fraction of a pixel moves a table that its
    // line places by its width (centred, aligned right, right to left).
    if (!relayout && (std::fabs(root->OuterRect.Width() - oldRootWidth) > 0.01f || LineWidthDiffersFromRun(root)))
      relayout = sideways || !FDoc->PlaceResizedTable(root, oldRootContentWidth);
    // An ancestor whose two margins came out as before still has those
    // of its last layout, and its box: they tell how the lines after it
    // met them. (The root's box is new.)
    auto keptAt = [&](TElement* E) {
      size_t i = 0;
      TElement* e = root;
      for (; e && e != E; e = e->Parent()) i += 2;
      return e && e != root && i + 1 < edges.size() && i + 1 < oldEdges.size() && edges[i] == oldEdges[i] &&
             edges[i + 1] == oldEdges[i + 1];
    };
    // Margins that changed (a heading's) meet the neighbours' again where
    // the root's line alone is laid out anew between theirs.
    TElement *runFirst = root, *runLast = root;
    // The root's layout may have passed a top margin up through its
    // ancestors to one that now holds another: that block's box grows or
    // shrinks by it, which only a layout of its line gives (a level below
    // notes the margins above it as they are now, changed already). The
    // run starts at the highest such block.
    size_t at = 2;
    for (TElement* a = root->Parent(); !sameEdges && a && at < edges.size() && at < oldEdges.size();
         a = a->Parent(), at += 2)
      if (std::fabs(edges[at] - oldEdges[at]) > 0.01f) runFirst = runLast = a;
    // A root that was empty had its margins collapse through it, and
    // through each ancestor it begins or ends, with the lines around: the
    // run starts at the highest such ancestor, whose line then parts them.
    if (rootWasEmpty && !sameEdges) {
      TElement* body = FDoc->Body();
      for (TElement* a = runFirst; a->Parent() && a->Parent() != body && a->Parent() != FDoc &&
                                   (!SiblingElement(a, false) || !SiblingElement(a, true));
           a = a->Parent())
        runFirst = runLast = a->Parent();
    }
    if (relayout && !sameEdges && newHeight != 0 && !sideways &&
        FDoc->RelayoutEnclosingRun(runFirst, runLast, false, false, keptAt) == THtDocument::brDone) {
      FDoc->ResetCache();
      NoteRunRelaidOut(FDoc, runFirst, runLast);
    } else if (relayout) {
      // Each cause notes a line of its own, so a count over many keys
      // tells them apart (a check of the run's layout may have noted one).
      if (!sameEdges)
        NoteLayoutCause();
      else if (newHeight == 0)
        NoteLayoutCause();
      else if (rootWasEmpty)
        NoteLayoutCause();
      else if (newHeight != oldHeight && !rootResized && !inTable)
        NoteLayoutCause();
      else if (reachChanged)
        NoteLayoutCause();
      else if (placedByFloats)
        NoteLayoutCause();
      else
        NoteLayoutCause();
      FDoc->Recalc();
      FDoc->ResetCache();
    } else if (rootResized && FloatStaysInParent(root, oldRootWidth, oldRootHeight)) {
      // A float (a note's label taking a paragraph) changes the lines
      // beside it, not where it stands: its parent is laid out in place.
      FDoc->ContentWidth = oldPageWidth;
      FDoc->ContentHeight = oldPageHeight;
      if (DropFloatBandsAbove(root)) {
        RelayoutAround(Ed, root->Parent(), root->Parent());
      } else {
        NoteLayoutCause();
        FDoc->Recalc();
        FDoc->ResetCache();
      }
      return;
    } else if (rootResized) {
      // Only the root's height changed: what follows it moves, unless the
      // page places it by more than its line.
      const THtDocument::TFollowing following = FDoc->FollowingOf(root, root->OuterRect.Top + oldRootHeight);
      const bool moved = FDoc->MoveBoxesBelow(root, oldRootHeight);
      if (!moved && cell) {
        // The move gives up at the cell at the latest (its row takes the
        // tallest cell's height), having moved nothing outside it: the
        // table is laid out in place, as for text in the cell.
        FDoc->ContentWidth = oldPageWidth;
        FDoc->ContentHeight = oldPageHeight;
        RelayoutAround(Ed, cell);
        return;
      }
      if (moved)
        FDoc->NotePaintMove(following, root);
      else
        FDoc->Recalc();
      if (moved && sideways && !FDoc->SpreadSidewaysReach(root, oldRootContentWidth, oldRight)) FDoc->Recalc();
      FDoc->ResetCache();
      PositionsMovedBelow(FDoc, root);
    } else if (sideways && !FDoc->SpreadSidewaysReach(root, oldRootContentWidth, oldRight)) {
      FDoc->Recalc();
      FDoc->ResetCache();
    } else {
      // Nothing around the root moved: the next paint places the bars and
      // controls of the root alone, and repaints the lines that changed.
      FDoc->NotePaintLines(root, linesBefore);
      PositionsPlacedWithin(FDoc, root);
    }
  }
}

// Whether New, put right after a kept block, took from it the place of
// the parent's last child where a rule reads that place (last or only
// child): the kept block's style is then no longer its own.
bool TookLastPlace(const THtDocument* Doc, TElement* New) {
  for (TElement* s = New->Next(); s; s = s->Next())
    if (!s->IsText()) return false;
  bool subject = false, other = false;
  for (const TCSSStyleSheet* s :
       {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()), static_cast<const TCSSStyleSheet*>(Doc->Styles)})
    if (s) {
      s->ReadsPseudoClass(pcLastChild, subject, other);
      s->ReadsPseudoClass(pcOnlyChild, subject, other);
    }
  return subject || other;
}

// A text of blank characters alone that the layout gave no run.
bool IsBlankUnlaid(TElement* E) {
  if (!E->IsText() || E->Flags.Contains(efLineBreak) || E->LineBlocks->Count() != 0) return false;
  for (Char ch : E->Content())
    if (ch != u' ' && ch != u'\n' && ch != u'\r' && ch != u'\t') return false;
  return true;
}

// After a split that put New right after Old in Scope (Changed is the
// two): Old is laid out in place and New placed after it, what follows
// moving by their growth, instead of a layout of the whole of Scope. The
// parent is laid out where its layout could place things otherwise, the
// document where that shows only on the way. False, with nothing laid
// out, when the parent is to be laid out. OldKept: Old kept its content
// and its style, and so its lines.
bool RelayoutSplit(THtmlEditor& Ed, TElement* Scope, const std::vector<TElement*>& Changed, bool OldKept) {
  THtDocument* FDoc = Ed.Doc();
  if (Changed.size() != 2 || FDoc->NeedRecalc) return false;
  TElement *old = Changed[0], *added = Changed[1];
  if (old->Parent() != Scope || added->Parent() != Scope ||
      old->LineBlocks->Count() != 1 || !old->Container || Ed.BlockLayoutRoot(old) != old)
    return false;
  // Blank text between the two (a snapshot's, put back by an Undo) has no
  // line of its own. Found from Old's siblings: a walk over Scope's
  // children would grow with a long section.
  TElement* next = old->Next();
  while (next && next != added && IsBlankUnlaid(next)) next = next->Next();
  if (next != added || !FDoc->NewBlockFitsAfter(old, added)) return false;
  // That text, new where an Undo put it back, takes the margins a whole
  // pass gives it from its style.
  for (TElement* t = old->Next(); t != added; t = t->Next()) t->BeforeCalcLayout();
  if (!OldKept) RelayoutAround(Ed, old);
  // A whole layout on the way has placed New already.
  if (added->LineBlocks->Count() != 0 && added->LineBlocks->GetBlock(0)->Flow()) return true;
  const THtDocument::TFollowing following = FDoc->FollowingOf(old, old->OuterRect.Bottom);
  if (FDoc->PlaceNewBlockAfter(old, added)) {
    FDoc->ResetCache();
    FDoc->NotePaintMove(following, added);
    PositionsMovedBelow(FDoc, added);
  } else {
    FDoc->Recalc();
    FDoc->ResetCache();
  }
  return true;
}

}  // namespace

void THtmlEditor::RecalcBlock(TElement* E) {
  if (!E || !FDoc || !E->Container) return;
  auto* container = static_cast<TElement*>(E->Container);
  RelayoutAround(*this, container);
  if (!fCurrent || fCaretDisabled) return;
  if (!InDocument(fCurrent, container)) return;
  CarettoElement(fCurrent, Caret.CurrentChar, true, false);
}

void NoteStylesPendingAtCommand(THtmlEditor& Ed) {
  THtDocument* doc = Ed.Doc();
  Ed.StylesPendingAtCommand = !doc || doc->Changed;
  Ed.LayoutPendingAtCommand = !doc || doc->NeedRecalc;
}

namespace {

// The block whose lines hold E's boxes: E itself, or for an element in the
// lines of a block (a span put back by an undo, freshly parsed and without
// boxes of its own yet) that block, whose layout gives it its boxes.
TElement* LinesHolder(TElement* E) {
  if (DisplayOf(E) != dsInline) return E;
  auto* block = static_cast<TElement*>(E->NearestBlockParent());
  return block ? block : E;
}

}  // namespace

void RefreshWithin(THtmlEditor& Ed, TElement* Scope, bool ARepaint, const std::vector<TElement*>& Changed,
                   bool FirstKept, bool KeptMargins) {
  THtDocument* FDoc = Ed.Doc();
  if (!FDoc) return;
  TElement* body = FDoc->Body();
  // The body's own children are taken alone as those of any block; the
  // body itself laid out is the page's whole layout.
  const bool atBody = Scope == body && !Changed.empty();
  if (!Scope || Scope == FDoc || !body || (Scope == body && !atBody) || (!atBody && !InDocument(Scope, body)) ||
      FDoc->FloatBandsStale) {
    Ed.Refresh(ARepaint);
    return;
  }
  FDoc->ResetCache();
  ReindexWithin(FDoc, Scope, Changed);
  // The command marked the document for layout (a block freed, a new one
  // taking its display); whatever it changed lies in Scope, which is laid
  // out next.
  // A kept block is left as it is where its style was computed, and where
  // it keeps its place among its siblings.
  const bool kept = FirstKept && Changed.size() == 2 && Changed[0]->StyleCalculated() &&
                    !TookLastPlace(FDoc, Changed[1]);
  const bool childrenOnly = RestyleChildren(FDoc, Scope, Changed, Ed.StylesPendingAtCommand, kept);
  if (atBody && !childrenOnly) {
    Ed.Refresh(ARepaint);
    return;
  }
  const bool restyled = childrenOnly || RestyleBlock(FDoc, Scope, Ed.StylesPendingAtCommand);
  if (restyled && !Ed.LayoutPendingAtCommand) FDoc->NeedRecalc = false;
  // Where a sibling's style may follow the split, Scope is laid out; so
  // too where the changed children laid out alone would give up on the
  // way up, which then lays out the page.
  const bool alone = childrenOnly && (atBody || RunLaidOutAlone(FDoc, Scope, Changed));
  if (!alone || !RelayoutSplit(Ed, Scope, Changed, kept && childrenOnly)) {
    // Else the changed children alone, laid out anew between the lines of
    // those that stayed.
    const THtDocument::TBlockRemoval run =
        alone ? FDoc->RelayoutBlockRun(Changed.front(), Changed.back(), KeptMargins) : THtDocument::brRefused;
    if (run == THtDocument::brDone) {
      FDoc->ResetCache();
      NoteRunRelaidOut(FDoc, Changed.front(), Changed.back());
    } else if (atBody || run == THtDocument::brPartly) {
      Ed.Refresh(ARepaint);
      return;
    } else {
      RelayoutAround(Ed, LinesHolder(Scope));
    }
  }
  if (ARepaint) Ed.Repaint();
  Ed.UpdateCaret();
}

namespace {

// The child of Scope that holds E (E itself when it is one); nil outside.
TElement* ChildHolding(TElement* Scope, TElement* E) {
  for (TElement* e = E; e; e = e->Parent())
    if (e->Parent() == Scope) return e;
  return nullptr;
}

// The nearest sibling of E (Forward: after it) that stands on lines of its
// own: neither text nor a comment.
TElement* SiblingElement(TElement* E, bool Forward) {
  for (TElement* s = Forward ? E->Next() : E->Previous(); s; s = Forward ? s->Next() : s->Previous())
    if (!s->IsText() && s->TagType != htComment) return s;
  return nullptr;
}

// Whether Gone's going from a holder that keeps other children gives one
// of them the place of the holder's first or last child where a rule
// reads that place ("dd > :first-child").
bool LeavesAReadPlace(const THtDocument* Doc, TElement* Gone) {
  const bool first = !SiblingElement(Gone, false), last = !SiblingElement(Gone, true);
  if (!first && !last) return false;
  bool subject = false, other = false;
  for (const TCSSStyleSheet* s :
       {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()), static_cast<const TCSSStyleSheet*>(Doc->Styles)})
    if (s) {
      if (first) s->ReadsPseudoClass(pcFirstChild, subject, other);
      if (last) s->ReadsPseudoClass(pcLastChild, subject, other);
      s->ReadsPseudoClass(pcOnlyChild, subject, other);
    }
  return subject || other;
}

// Whether Scope's children after First, up to Last, have no boxes: hidden,
// they take no room and their content shows nowhere.
bool BoxlessAfter(TElement* First, TElement* Last) {
  for (TElement* c = First->Next(); c; c = c->Next()) {
    if (!c->IsText() && c->TagType != htComment && (DisplayOf(c) != dsNone || c->LineBlocks->Count() != 0))
      return false;
    if (c == Last) return true;
  }
  return false;
}

// Notes in R the run of Scope's children a join of Gone into Into changes,
// where their layout again, with Into's block alone styled, gives what a
// whole refresh gives: nothing waits for a pass from before the key, and
// Gone's going (with Holder's) changes no other child's style. GoneStays:
// Gone gave only its first line and stays.
void NoteJoinRun(THtmlEditor& Ed, TElement* Into, TElement* Gone, TElement* Holder, TJoinLayout& R,
                 bool GoneStays = false) {
  THtDocument* FDoc = Ed.Doc();
  TElement* scope = R.Scope;
  TElement* body = FDoc ? FDoc->Body() : nullptr;
  if (!Into || !Gone || !scope || !body || (scope != body && !InDocument(scope, body)) || Ed.StylesPendingAtCommand ||
      Ed.LayoutPendingAtCommand)
    return;
  TElement* block = DisplayOf(Into) == dsInline ? static_cast<TElement*>(Into->NearestBlockParent()) : Into;
  if (!block || block == scope || !InDocument(block, scope) || InDocument(Gone, block)) return;
  TElement* gone = Holder ? Holder : Gone;
  TElement* first = ChildHolding(scope, block);
  TElement* last = ChildHolding(scope, gone);
  if (!first || !last || first == last || InDocument(block, gone)) return;
  // Gone came out of a hidden block: what it brings shows in Block alone.
  R.BlockAlone = BoxlessAfter(first, last);
  if (GoneStays) {
    // Gone gave its first line and keeps its place: an item keeps its
    // number, no sibling's style follows. What it still holds may have
    // met rules on its first children: it is styled again whole.
    if (HoldsCounters(Gone) || !block->Parent() || CountersReach(block->Parent(), {block})) return;
    R.Block = block;
    R.RunFirst = first;
    R.RunEnd = SiblingElement(last, true);
    R.Siblings = Gone;
    return;
  }
  // A list item's number, a counter Gone takes away or one that reaches
  // Into's block, a rule that tells children apart by their places: the
  // refresh styles Scope whole. An item that takes content keeps its
  // number: no item comes or goes.
  for (TElement* e : {Gone, Holder})
    if (e && (e->Tag() == u"li" || HoldsCounters(e))) return;
  // A holder that keeps blocks after Gone keeps its place among Scope's
  // children: rules that read Gone's siblings ("h4 + p") reach only the
  // ones it keeps, which are styled again with the holder.
  const bool holderStays = Holder && Gone->Parent() == Holder && !EmptyWithout(Holder, Gone);
  std::vector<TElement*> goes{Gone};
  if (Holder && !holderStays) goes.push_back(Holder);
  if (!OtherChildrenKeepStyles(FDoc, goes) || (holderStays && LeavesAReadPlace(FDoc, Gone))) {
    if (!holderStays) {
      // The refresh styles only what is marked: Scope's children are.
      scope->SetStyleCalculated(false);
      return;
    }
    R.Siblings = Holder;
  }
  if (!block->Parent() || CountersReach(block->Parent(), {block})) return;
  R.Block = block;
  R.RunFirst = first;
  R.RunEnd = SiblingElement(last, true);
  // The holder the join empties ends the run: its line, freed with it,
  // told the margin the next block met.
  if (Holder && !holderStays && last == Holder) {
    NoteRunEndGoing(Holder);
    R.HolderEndNoted = true;
  }
}

// The refresh of a join PrepareJoin noted a run for: false, with nothing
// done, where it noted none.
bool RefreshJoinedRun(THtmlEditor& Ed, const TJoinLayout& Layout) {
  struct TForget {
    ~TForget() { ForgetRunEndGoing(); }
  } forget;
  THtDocument* FDoc = Ed.Doc();
  if (!Layout.Block || !Layout.RunFirst || Layout.RunFirst->Parent() != Layout.Scope ||
      (Layout.RunEnd && Layout.RunEnd->Parent() != Layout.Scope))
    return false;
  FDoc->ResetCache();
  TElement* block = Layout.Block;
  ReindexWithin(FDoc, block->Parent(), {block});
  if (!RestyleBlock(FDoc, block, Ed.StylesPendingAtCommand) ||
      (Layout.Siblings && !RestyleBlock(FDoc, Layout.Siblings, false))) {
    Ed.Refresh(true);
    return true;
  }
  if (!Ed.LayoutPendingAtCommand) FDoc->NeedRecalc = false;
  // The run: from the child that holds the joined block to the one before
  // the next that stays, the holder of Gone's place when it stays.
  TElement* first = Layout.RunFirst;
  TElement* last = Layout.RunEnd ? SiblingElement(Layout.RunEnd, false) : nullptr;
  if (!Layout.RunEnd)
    for (int i = Layout.Scope->Count() - 1; i >= 0 && !last; --i)
      if (TElement* c = Layout.Scope->GetChild(i); !c->IsText() && c->TagType != htComment) last = c;
  if (!last) last = first;
  // The rest of the run went or is still hidden after the style pass: the
  // joined block is laid out in place, as typing into it is.
  if (Layout.BlockAlone && (last == first || BoxlessAfter(first, last))) {
    RelayoutAround(Ed, block);
    Ed.Repaint();
    Ed.UpdateCaret();
    return true;
  }
  // The run's children keep their margins where the joined block lies
  // deeper: their styles and layouts are the last pass's. The joined block
  // first in the run kept its start (the join added at its end), and the
  // run's last block, another that keeps its line, its end. Where the run
  // laid out alone would give up on the way up, which then lays out the
  // page, Scope is laid out as a change within it is.
  std::vector<TElement*> runBlocks;
  for (TElement* c = first; c; c = c == last ? nullptr : c->Next()) runBlocks.push_back(c);
  const bool alone = Layout.Scope == FDoc->Body() || RunLaidOutAlone(FDoc, Layout.Scope, runBlocks);
  const bool kept =
      block != first || (last != first && last->LineBlocks->Count() == 1) || Layout.HolderEndNoted;
  const THtDocument::TBlockRemoval run =
      alone ? FDoc->RelayoutEnclosingRun(first, last, kept) : THtDocument::brRefused;
  if (run == THtDocument::brDone) {
    FDoc->ResetCache();
    NoteRunRelaidOut(FDoc, first, last);
  } else if (run == THtDocument::brRefused && Layout.Scope != FDoc->Body()) {
    // Nothing moved: the common parent laid out in place, as a change
    // within it is.
    RelayoutAround(Ed, Layout.Scope);
  } else {
    Ed.Refresh(true);
    return true;
  }
  Ed.Repaint();
  Ed.UpdateCaret();
  return true;
}

// Gone, an empty block on its own in its parent's last line (a block that
// clears the floats above it, ending the text), joins nothing into Into:
// its line leaves the layout, which moves nothing, and Into alone is laid
// out after the join. False, with nothing done, where its going could
// change more: another child's style or count, a schema that may still
// refuse the join (Gone would stay without its line).
bool TakeOutEmptyBlock(THtmlEditor& Ed, TElement* Into, TElement* Gone, TElement* Holder) {
  THtDocument* FDoc = Ed.Doc();
  TElement* body = FDoc ? FDoc->Body() : nullptr;
  if (!Into || !Gone || Holder || !body || Ed.fEditorSchema || Ed.StylesPendingAtCommand ||
      Ed.LayoutPendingAtCommand || !Into->Parent() || !InDocument(Into, body) || !Gone->Parent() ||
      !InDocument(Gone, body) || InDocument(Into, Gone) || InDocument(Gone, Into))
    return false;
  // Into, laid out in place after the join, tells whether its edges moved
  // by the lines of its own flow: one laid out on its parent's lines (a
  // paragraph shown inline) has none to tell it by, and the join's own
  // layout places it.
  if (!Into->SelfFlow || Into->SelfFlow->Lines.empty()) return false;
  for (int i = 0; i < Gone->Count(); ++i)
    if (!IsBlankUnlaid(Gone->GetChild(i))) return false;
  if (Gone->Tag() == u"li" || HoldsCounters(Gone) || !OtherChildrenKeepStyles(FDoc, {Gone})) return false;
  // The command's own changes so far (blank texts before Gone removed,
  // which had no line, or lay in Into, laid out after the join) leave the
  // other lines as they were.
  const bool pending = FDoc->NeedRecalc;
  FDoc->NeedRecalc = false;
  const bool done = FDoc->TakeOutEmptyLastBlock(Gone);
  FDoc->NeedRecalc = FDoc->NeedRecalc || pending;
  return done;
}

}  // namespace

TJoinLayout PrepareJoin(THtmlEditor& Ed, TElement* Into, TElement* Gone, bool Adjacent, TElement* Scope,
                        TElement* Holder) {
  THtDocument* FDoc = Ed.Doc();
  TJoinLayout r;
  TElement* scope = Into ? Into->Parent() : nullptr;
  r.Scope = Adjacent ? scope : Scope;
  TElement* body = FDoc ? FDoc->Body() : nullptr;
  // Across parents, an empty block joins nothing: its line alone goes.
  if (!Adjacent && TakeOutEmptyBlock(Ed, Into, Gone, Holder)) {
    r.LineTakenOut = true;
    return r;
  }
  // Where the refresh would take the page or Scope whole anyway.
  if (!Adjacent || !scope || !Gone || Gone->Parent() != scope || scope == FDoc || !body ||
      (scope != body && !InDocument(scope, body)) || Ed.StylesPendingAtCommand || Ed.LayoutPendingAtCommand) {
    NoteJoinRun(Ed, Into, Gone, Holder, r);
    return r;
  }
  // A counter Gone holds or Into's count reaches, a list item's number
  // that reaches its lines or a rule that reads siblings reaches past
  // Into: Scope is styled whole.
  const bool items = Into->Tag() == u"li" || Gone->Tag() == u"li";
  if ((items && !ListNumbersStayOffLines(scope)) || HoldsCounters(Gone) || CountersReach(scope, {Into})) return r;
  if (!OtherChildrenKeepStyles(FDoc, {Into, Gone})) {
    // The refresh styles only what is marked.
    scope->SetStyleCalculated(false);
    return r;
  }
  if (!Into->Container || Ed.BlockLayoutRoot(Into) != Into || Ed.BlockLayoutRoot(Gone) != Gone) {
    NoteJoinRun(Ed, Into, Gone, Holder, r);
    return r;
  }
  // The command's own changes so far (blank texts between the blocks
  // removed, which had no line) are in Scope, laid out after the join.
  const bool pending = FDoc->NeedRecalc;
  FDoc->NeedRecalc = false;
  const THtDocument::TFollowing following = FDoc->FollowingOf(Gone, Gone->OuterRect.Bottom);
  const THtDocument::TBlockRemoval removal = FDoc->TakeOutBlockAfter(Into, Gone);
  FDoc->NeedRecalc = FDoc->NeedRecalc || pending;
  switch (removal) {
    case THtDocument::brRefused:
      // Gone's line stays: the run from Into to Gone is laid out again.
      NoteJoinRun(Ed, Into, Gone, Holder, r);
      break;
    case THtDocument::brDone:
      r.LineTakenOut = true;
      // Into stays where it is; everything below it moved.
      FDoc->NotePaintMove(following, Into);
      PositionsMovedBelow(FDoc, Into);
      break;
    case THtDocument::brPartly:
      r.Whole = true;
      break;
  }
  return r;
}

TJoinLayout JoinedFirstLine(THtmlEditor& Ed, TElement* Into, TElement* Kept, TElement* Scope) {
  TJoinLayout r;
  r.Scope = Scope;
  NoteJoinRun(Ed, Into, Kept, nullptr, r, true);
  return r;
}

void RefreshJoined(THtmlEditor& Ed, TElement* Into, const TJoinLayout& Layout) {
  THtDocument* FDoc = Ed.Doc();
  if (!Layout.LineTakenOut && !Layout.Whole) {
    if (!RefreshJoinedRun(Ed, Layout)) RefreshWithin(Ed, Layout.Scope, true);
    return;
  }
  TElement* scope = Into->Parent();
  FDoc->ResetCache();
  const std::vector<TElement*> changed{Into};
  ReindexWithin(FDoc, scope, changed);
  const bool childrenOnly = RestyleChildren(FDoc, scope, changed, Ed.StylesPendingAtCommand);
  if (scope == FDoc->Body() && !childrenOnly) {
    Ed.Refresh(true);
    return;
  }
  const bool restyled = childrenOnly || RestyleBlock(FDoc, scope, Ed.StylesPendingAtCommand);
  if (restyled && !Ed.LayoutPendingAtCommand) FDoc->NeedRecalc = false;
  if (Layout.Whole) {
    FDoc->Recalc();
    FDoc->ResetCache();
  } else {
    RelayoutAround(Ed, childrenOnly ? Into : scope);
  }
  Ed.Repaint();
  Ed.UpdateCaret();
}

// --- AddChar ---

// Typing over a cell selection fills the selected cells from the caret's
// text, so the caret must stand in one of them: a caret left elsewhere
// (the cells selected without moving it) goes to the start of the first
// editable selected cell that holds a line, and nothing outside the cells
// changes. False when no selected cell can take the caret.
bool THtmlEditor::CaretIntoSelectedCells() {
  const std::vector<TElement*> cells = SelectedTopCells();
  for (TElement* cell : cells)
    if (InDocument(fCurrent, cell)) return true;
  for (TElement* cell : cells) {
    TElement* line = CanEditElement(cell) ? cell->NextLineElement() : nullptr;
    if (line && InDocument(line, cell)) {
      CarettoStartof(cell);
      return true;
    }
  }
  return false;
}

void THtmlEditor::AddChar(Char Key) {
  try {
    if (!FDoc || !CanEdit()) return;
    // The character the input method is composing arrives once more as a
    // key: it is in the text already.
    if (FImeAdapter && FImeAdapter->MarkedText == String(1, Key)) return;
    if (DropStaleCaret()) return;
    StylesPendingAtCommand = FDoc->Changed;
    if (!fCurrent) CaretEnd();
    if (!fCurrent) return;
    if (FDoc->Selection && FDoc->Selection->CellMode && !FDoc->Selection->Empty() && !CaretIntoSelectedCells())
      FDoc->Selection->Clear();
    if (IsHigh(Key)) {
      FLastSurrogate = Key;
      return;
    }
    // A pending high surrogate pairs only with a low one; neither half
    // ever goes in alone.
    if (FLastSurrogate && !IsLow(Key)) FLastSurrogate = 0;
    if (IsLow(Key) && !FLastSurrogate) return;
    if (Key == 0 || Key == 0xFFFF) return;
    if (!CanEditElement(fCurrent)) {
      if (!AncestorWithClass(fCurrent, u"_deleted") || !CaretAtDeletedStart()) {
        FLastSurrogate = 0;
        return;
      }
      if (!CaretPrevious(false)) {
        TElement* mark = AncestorWithClass(fCurrent->Parent(), u"_deleted");
        if (!mark || mark == FDoc->Body()) return;
        TTextElement* t = AddTextElement(mark, nullptr, String());
        FDoc->RecalcStyles();
        fCurrent = t;
        Caret.CurrentChar = 1;
      }
    }
    if (!EnterTemplateEnd()) {
      FLastSurrogate = 0;
      return;
    }
    // The typed character replaces selected text (a cell selection is
    // filled instead, below).
    if (TDocSelection* sel = FDoc->Selection; sel && !sel->CellMode && !sel->Empty()) {
      DeleteSelection(false, true, true);
      if (!fCurrent) return;
    }
    if (FLastSurrogate && FOnSurrogatePair && FOnSurrogatePair(this, FLastSurrogate, Key)) {
      FLastSurrogate = 0;
      return;
    }
    // Typing over a cell selection fills every selected cell: one undo
    // step of the table holds the whole change.
    TDocSelection* cells = FDoc->Selection && FDoc->Selection->CellMode && !FDoc->Selection->Empty()
                               ? FDoc->Selection
                               : nullptr;
    int cellStates = -1;
    if (cells) {
      DocChanged(cells->TopElement(), eopOther, true);
      cellStates = History->Count();
    }
    const String ins = FLastSurrogate ? String{FLastSurrogate, Key} : String(1, Key);
    bool punctuation = false;
    if (CaretAtLinkEnd())
      TypeAfterLink(Key, ins);
    else if (NeedsNewText())
      TypeIntoNewText(ins);
    else
      punctuation = TypeIntoText(Key, ins);
    FLastSurrogate = 0;
    if (cells) {
      while (History->Count() > cellStates) History->DeleteLastState();
      SetCellsInnerHTML(fCurrent->OuterHTML());
      FDoc->RecalcIndexes();
      FDoc->RecalcStyles();
      FDoc->Recalc();
    }
    FinishTyping(punctuation);
  } catch (Exception& e) {
    FLastSurrogate = 0;
    if (FDoc) FDoc->LinesBefore = THtDocument::TLinesSeen{};
    e.SetMessage(u"AddChar: " + e.Message());
    throw;
  }
}

bool THtmlEditor::EnterTemplateEnd() {
  TElement* field = AncestorTag(fCurrent, u"xtemplate");
  if (!field) return true;
  auto* t = ObjectAs<TTextElement>(fCurrent);
  const int last = t ? t->LastChar() : 1;
  if (Caret.CurrentChar <= 1) {
    TElement* prev = fCurrent->PreviousLineElement();
    if (prev && prev->IsText() && !prev->IsLineBreak() && prev->Container == field->Container &&
        !InDocument(prev, field)) {
      fCurrent = prev;
      Caret.CurrentChar = static_cast<TTextElement*>(prev)->LastChar() + 1;
    } else {
      fCurrent = AddTextElement(field, nullptr, String());
      Caret.CurrentChar = 1;
    }
    FDoc->RecalcStyles();
    return true;
  }
  if (Caret.CurrentChar != last + 1) return false;
  TElement* next = fCurrent->NextLineElement();
  while (next && InDocument(next, field)) next = next->NextLineElement();
  if (next && next->NearestBlockParent() == fCurrent->NearestBlockParent()) {
    if (!next->IsText() || next->IsLineBreak()) return false;
    fCurrent = next;
    Caret.CurrentChar = static_cast<TTextElement*>(next)->FirstChar();
  } else {
    fCurrent = AddTextElement(nullptr, field, String());
    Caret.CurrentChar = 1;
  }
  FDoc->RecalcIndexes();
  FDoc->RecalcStyles();
  return true;
}

bool THtmlEditor::CaretAtLinkEnd() {
  auto* t = ObjectAs<TTextElement>(fCurrent);
  TElement* link = AncestorTag(fCurrent, u"a");
  if (!t || t->IsLineBreak() || !link || Caret.CurrentChar <= t->LastChar()) return false;
  // A link around a whole table ends past its last cell: typing "after"
  // it would leave the cell, and the table.
  if (TElement* cell = CellOf(t); cell && !InDocument(link, cell)) return false;
  TElement* next = t->NextLineElement();
  return !next || !InDocument(next, link);
}

bool THtmlEditor::NeedsNewText() {
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t || t->IsLineBreak()) return true;
  if (!TextStyle.Same(t)) return true;
  return fTrackChanges && !AncestorWithClass(t, u"_added");
}

// One undo state taken before the change and marked as typing into New,
// so that the characters that follow join it.
void THtmlEditor::TypingSnapshot(TElement* Parent, TElement* New) {
  const int before = History->Count();
  DocChanged(Parent, eopOther, true);
  if (History->Count() > before) {
    History->Last()->Operation = eopTyping;
    History->Last()->TextElement = New;
  }
}

void THtmlEditor::TypeIntoNewText(const String& Ins) {
  FDoc->NoteLinesBefore(fCurrent);
  auto* cur = ObjectAs<TTextElement>(fCurrent);
  TElement* parent = fCurrent->Parent();
  auto* t = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  TOwned<TElement> guard(t);
  // A pending style that is switched off takes the new text out of an
  // inline ancestor: the snapshot must hold that ancestor's parent too.
  TypingSnapshot(PendingStyleRemovesTags() ? static_cast<TElement*>(parent->NearestBlockParent()) : parent, t);
  // A picture's far side (position 2) takes the text after it.
  if (!cur) {
    if (Caret.CurrentChar >= 2)
      parent->InsertAfter(fCurrent, t);
    else
      parent->InsertBefore(fCurrent, t);
  } else if (!cur->IsLineBreak() && Caret.CurrentChar >= 2) {
    if (cur->FirstChar() >= Caret.CurrentChar) {
      parent->InsertBefore(cur, t);
    } else if (Caret.CurrentChar <= cur->LastChar()) {
      TTextElement *before = nullptr, *after = nullptr;
      SplitTextElement(cur, Caret.CurrentChar, before, after);
      cur->Parent()->InsertAfter(cur, t);
    } else {
      parent->InsertAfter(fCurrent, t);
    }
  } else {
    parent->InsertBefore(fCurrent, t);
    if (IsLonePlaceholder(fCurrent)) DeleteTextElement(cur);
  }
  guard.release();
  MarkAsAdded(t);
  FillTypedText(t, Ins);
}

// A new text placed in the tree takes the typed characters and the caret.
void THtmlEditor::FillTypedText(TTextElement* T, const String& Ins) {
  const bool before = StylesPendingAtCommand;
  RestyleBlock(FDoc, static_cast<TElement*>(T->NearestBlockParent()), before);
  T->SetAndPrepareContent(Ins);
  ApplyTypingStyle(T);
  RestyleBlock(FDoc, static_cast<TElement*>(T->NearestBlockParent()), before);
  SetCurrent(T);
  Caret.CurrentChar = 1;
}

void THtmlEditor::TypeAfterLink(Char Key, const String& Ins) {
  FDoc->NoteLinesBefore(fCurrent);
  TElement* link = AncestorTag(fCurrent, u"a");
  TElement* next = fCurrent->NextLineElement();
  while (next && InDocument(next, link)) next = next->NextLineElement();
  auto* nt = ObjectAs<TTextElement>(next);
  const bool usable = nt && !nt->IsLineBreak() && nt->Container == fCurrent->Container &&
                      !nt->SameLine(fCurrent) && (!fTrackChanges || AncestorWithClass(nt, u"_added"));
  if (!usable) {
    auto* t = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
    TOwned<TElement> guard(t);
    TypingSnapshot(PendingStyleRemovesTags() ? static_cast<TElement*>(link->NearestBlockParent()) : link->Parent(),
                   t);
    link->Parent()->InsertAfter(link, t);
    guard.release();
    MarkAsAdded(t);
    FillTypedText(t, Ins);
    return;
  }
  DocChanged(nt->Parent(), eopOther, true);
  String s = nt->Text();
  const int first = std::max(1, nt->FirstChar());
  s.insert(static_cast<size_t>(first - 1), Ins);
  SetCurrent(nt);
  Caret.CurrentChar = first;
  int pos = first;
  DoAutocorrect(Key, s, pos, nt->IsLineStart());
  CurrentText()->SetAndPrepareContent(s);
  Caret.CurrentChar = std::max(1, pos);
}

bool THtmlEditor::TypeIntoText(Char Key, const String& Ins) {
  TTextElement* t = CurrentText();
  DocChanged(t->Parent(), eopTyping, true);
  // Its lines as painted: the paint after the key repaints those that
  // change (so too for a new text, or one after a link).
  FDoc->NoteLinesBefore(t);
  String s = t->VisibleText();
  bool punctuation = false;
  const bool placeholderPos = Caret.CurrentChar <= t->FirstChar() ||
                              (Caret.CurrentChar == t->LastChar() && t->TextFlags.Contains(tfRightIsBlock));
  if (s == u"\u00A0" && Key != u' ' && placeholderPos) {
    s = Ins;
    Caret.CurrentChar = 1;
  } else {
    int v = std::clamp(t->VisibleCharIndex(Caret.CurrentChar), 1, static_cast<int>(s.size()) + 1);
    // A blank beside the caret that the layout hides (at a line's end, or
    // the second of two left by a deletion) shows once a character stands
    // between it and a word: it stays, as an ordinary space. The visible
    // text alone would lose it. (A text's leading blank that the text
    // before it hides stays hidden, and goes.)
    if (v >= 2 && !IsBlankChar(s[static_cast<size_t>(v - 2)]) && HiddenBlankAt(t, Caret.CurrentChar - 1)) {
      s.insert(static_cast<size_t>(v - 1), 1, u' ');
      ++v;
    }
    if (Caret.CurrentChar >= 2 && v <= static_cast<int>(s.size()) && !IsBlankChar(s[static_cast<size_t>(v - 1)]) &&
        HiddenBlankAt(t, Caret.CurrentChar))
      s.insert(static_cast<size_t>(v - 1), 1, u' ');
    Caret.CurrentChar = v;
    if ((Key == u'!' || Key == u',' || Key == u'.') && v >= 2 &&
        (s[static_cast<size_t>(v - 2)] == u' ' || s[static_cast<size_t>(v - 2)] == kPlaceholderChar)) {
      // "word ." becomes "word." with the caret right after the mark.
      s[static_cast<size_t>(v - 2)] = Key;
      punctuation = true;
    } else {
      s.insert(static_cast<size_t>(v - 1), Ins);
    }
  }
  FLastSurrogate = 0;
  int pos = Caret.CurrentChar;
  if (!punctuation) DoAutocorrect(Key, s, pos, t->IsLineStart());
  Caret.CurrentChar = pos;
  CurrentText()->SetAndPrepareContent(s);
  if (Caret.CurrentChar == 0) Caret.CurrentChar = 1;
  return punctuation;
}

void THtmlEditor::FinishTyping(bool Punctuation) {
  SetModified(true);
  DisableCaret();
  try {
    RecalcBlock(fCurrent);
  } catch (...) {
    EnableCaret();
    throw;
  }
  // The lines noted for this key are no use to a later one.
  FDoc->LinesBefore = THtDocument::TLinesSeen{};
  EnableCaret();
  Repaint();
  if (Punctuation)
    CarettoElement(fCurrent, Caret.CurrentChar, true, false);
  else if (!CaretNext(false))
    CarettoElement(fCurrent, Caret.CurrentChar + 1, true, false);
  if (FImeAdapter) FImeAdapter->UpdateIME();
  if (ShiftIsDown()) {
    // The move past the typed character must not leave it selected (the
    // next key would replace it): the anchor restarts at the caret.
    FDoc->Selection->SetEndElement(nullptr);
    ShiftElement = fCurrent;
    ShiftPos = Caret.CurrentChar;
  }
  if (fAfterChange) fAfterChange(this);
  if (HtWordPredictor) UpdatePrediction();
}

// --- auto-correction ---

bool THtmlEditor::DoAutocorrect(Char Key, String& S, int& CharPos, bool LineStart) {
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (!t || CharPos < 1 || CharPos > static_cast<int>(S.size()) + 1) return false;
  bool result = false;
  if (Key == u' ' && fWordCorrection) CorrectWord(S, CharPos);
  if (Key == u' ' && fEditorOptions.Contains(eoUrlDetection) && DetectUrl(S, CharPos)) return true;
  if ((Key == u' ' || Key == u'\r') && fWordCorrection) {
    if (LineStart && CapitaliseLineStart(S, CharPos)) result = true;
    if (CapitaliseSentence(S, CharPos)) result = true;
  }
  if (ApplyAutoreplace(Key, S, CharPos, LineStart)) result = true;
  return result;
}

void THtmlEditor::AutocorrectSnapshot(const String& S, THtEditorOperation Op) {
  // Undo gives back the uncorrected text with the caret after the typed
  // character.
  CurrentText()->SetAndPrepareContent(S);
  const int before = History->Count();
  DocChanged(fCurrent->Parent(), Op, true);
  if (History->Count() > before) History->Last()->CaretPosition.Shift(1);
}

void THtmlEditor::CorrectWord(String& S, int& CharPos) {
  int i = CharPos - 1;  // 1-based index of the last word character
  while (i > 0 && i <= static_cast<int>(S.size()) && !IsWordDelimiter(S[static_cast<size_t>(i - 1)])) --i;
  const int start = i + 1;
  if (start > CharPos - 1) return;
  const String word = S.substr(static_cast<size_t>(start - 1), static_cast<size_t>(CharPos - start));
  String corrected;
  if (!DoWordCorrection(fCurrent, word, corrected) || corrected.empty() || corrected == word) return;
  AutocorrectSnapshot(S, eopAutocorrect);
  S.replace(static_cast<size_t>(start - 1), word.size(), corrected);
  CharPos = start + static_cast<int>(corrected.size());
}

bool THtmlEditor::DetectUrl(String& S, int& CharPos) {
  int i = CharPos - 1;
  while (i > 0 && S[static_cast<size_t>(i - 1)] != u' ') --i;
  const int start = i + 1;
  const String candidate = S.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::max(0, CharPos - start)));
  const bool scheme = candidate.starts_with(u"http://") || candidate.starts_with(u"https://") ||
                      candidate.starts_with(u"file://");
  if (!scheme || !SchemaAllows(fCurrent->Parent(), u"a")) return false;
  TTextElement* t = CurrentText();
  TElement* parent = t->Parent();
  // The text before the candidate stays in t; the candidate goes into the
  // link, what follows it (the typed space first) after the link.
  const String head = S.substr(0, static_cast<size_t>(start - 1));
  const String tail = S.substr(static_cast<size_t>(CharPos - 1));
  TElement* link = FDoc->CreateElement(u"a");
  link->SetAttribute(u"href", candidate);
  if (head.empty())
    parent->InsertBefore(t, link);
  else
    parent->InsertAfter(t, link);
  TTextElement* inner = AddTextElement(nullptr, nullptr, String());
  link->Add(inner);
  TTextElement* rest = head.empty() ? t : AddTextElement(nullptr, link, String());
  FDoc->RecalcStyles();
  inner->SetAndPrepareContent(candidate);
  // The old runs would call the head's last space a line end; the link
  // follows it on the same line.
  if (!head.empty()) t->SetContent(head);
  String restText = tail;
  if (restText == u" ") restText = u"\u00A0";
  rest->SetAndPrepareContent(restText);
  FDoc->RecalcIndexes();
  SetCurrent(rest);
  S = rest->Text();
  CharPos = 1;
  if (fOnURLDetected) fOnURLDetected(link);
  FDoc->Changed = true;
  Repaint();
  return true;
}

bool THtmlEditor::CapitaliseLineStart(String& S, int CharPos) {
  // Only a first word the key just ended, wholly before the caret: Enter
  // at a line's start or inside its first word leaves the text after the
  // caret as the user wrote it.
  if (CharPos < 2 || CharPos > static_cast<int>(S.size()) + 1) return false;
  if (CharPos <= static_cast<int>(S.size()) && !IsWordDelimiter(S[static_cast<size_t>(CharPos - 1)])) return false;
  const size_t space = S.find(u' ');
  if (space != String::npos && static_cast<int>(space) < CharPos - 1) return false;
  const size_t nbsp = S.find(kPlaceholderChar);
  if (nbsp != String::npos && static_cast<int>(nbsp) < CharPos - 1) return false;
  if (S.empty() || S[0] < u'a' || S[0] > u'z') return false;
  AutocorrectSnapshot(S, eopOther);
  S.replace(0, 1, Upper(S[0]));
  return true;
}

bool THtmlEditor::CapitaliseSentence(String& S, int CharPos) {
  // The first word after the last ". " before the caret.
  const String before = S.substr(0, static_cast<size_t>(std::max(0, CharPos - 1)));
  size_t dot = String::npos;
  for (size_t i = before.size(); i-- > 1;)
    if ((before[i] == u' ' || before[i] == kPlaceholderChar) && before[i - 1] == u'.') {
      dot = i;
      break;
    }
  if (dot == String::npos) return false;
  const size_t w = dot + 1;
  if (w >= before.size() || before[w] < u'a' || before[w] > u'z') return false;
  for (size_t i = w; i < before.size(); ++i)
    if (IsWordDelimiter(before[i])) return false;
  AutocorrectSnapshot(S, eopOther);
  S.replace(w, 1, Upper(S[w]));
  return true;
}

bool THtmlEditor::ApplyAutoreplace(Char Key, String& S, int& CharPos, bool LineStart) {
  auto* t = ObjectAs<TTextElement>(fCurrent);
  for (const THtAutoreplaceItem& item : AutoreplaceList) {
    if (item.Key != Key) continue;
    if (!item.Block.empty() && (!LineStart || Caret.CurrentChar < static_cast<int>(t->Content().size()))) continue;
    // For Enter the key is no part of the text: the template less its CR
    // ends just before the caret.
    const String tmpl = Key == u'\r' && item.Template.back() == u'\r' ? item.Template.substr(0, item.Template.size() - 1)
                                                                         : item.Template;
    const int end = Key == u'\r' ? CharPos - 1 : CharPos;  // 1-based last compared character
    const int start = end - static_cast<int>(tmpl.size()) + 1;
    if (tmpl.empty() || start < 1 || end > static_cast<int>(S.size())) continue;
    if (!SameText(S.substr(static_cast<size_t>(start - 1), tmpl.size()), tmpl)) continue;
    if (!item.Block.empty() && !Trim(S.substr(0, static_cast<size_t>(start - 1))).empty()) continue;
    DocChanged(fCurrent->Parent(), eopOther, true);
    S.replace(static_cast<size_t>(start - 1), tmpl.size(), item.Value);
    CharPos += static_cast<int>(item.Value.size()) - static_cast<int>(tmpl.size());
    if (!item.Block.empty()) ApplyAutoreplaceBlock(item, S);
    return true;
  }
  return false;
}

void THtmlEditor::ApplyAutoreplaceBlock(const THtAutoreplaceItem& Item, const String& S) {
  if (Item.Block != u"hr" && Item.Block != u"ul" && Item.Block != u"ol" && Item.Block != u"blockquote") return;
  // The block commands see the text without the template.
  CurrentText()->SetAndPrepareContent(S);
  Caret.CurrentChar = std::min(Caret.CurrentChar, static_cast<int>(S.size()) + 1);
  FDoc->RecalcStyles();
  if (Item.Block == u"hr") {
    AddHR();
    return;
  }
  TElement* block = static_cast<TElement*>(fCurrent->NearestBlockParent());
  if (Item.Block == u"blockquote") {
    if (!block || block->Tag() != u"blockquote") IncreaseIdent();
    block = static_cast<TElement*>(fCurrent->NearestBlockParent());
    if (block && !Item.Attributes.empty()) {
      // Added to the block's own attributes, which stay.
      TOwned<TElement> parsed(NewObject<TElement>());
      parsed->ParseAttributes(Item.Attributes);
      for (int i = 0; parsed->Attributes() && i < parsed->Attributes()->Count; ++i)
        block->SetAttribute(parsed->Attributes()->GetName(i), parsed->Attributes()->GetValue(i));
      block->StyleChanged(true);
    }
    return;
  }
  if (block && block->Tag() == u"li") IncreaseIdent();
  SetListStyle(Item.Block, String());
}

// --- AddString ---

namespace {

// The block that took typed text T laid out, as a typed key lays it out
// (the page where that is not sound); the page where T has no box yet.
void LayOutTypedBlock(THtmlEditor& Ed, TTextElement* T) {
  if (T->Container)
    RelayoutAround(Ed, static_cast<TElement*>(T->Container));
  else
    Ed.Doc()->Recalc();
}

}  // namespace

void THtmlEditor::AddString(const String& Str) {
  if (!FDoc || !CanEdit() || Str.empty()) return;
  if (DropStaleCaret()) return;
  if (!fCurrent || AncestorTag(fCurrent, u"xtemplate") || !CanEditElement(fCurrent)) return;
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (t && !t->IsLineBreak() && Caret.CurrentChar > t->FirstChar() && Caret.CurrentChar <= t->LastChar() + 1 &&
      (!fTrackChanges || AncestorWithClass(t, u"_added"))) {
    DocChanged(t->Parent(), eopTyping, true);
    String s = t->Text();
    const size_t at = static_cast<size_t>(std::clamp(Caret.CurrentChar - 1, 0, static_cast<int>(s.size())));
    const size_t oldSize = s.size();
    s.insert(at, Str);
    t->SetAndPrepareContent(s);
    Caret.CurrentChar += static_cast<int>(t->Text().size()) - static_cast<int>(oldSize);
    LayOutTypedBlock(*this, t);
  } else {
    auto* n = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
    TOwned<TElement> guard(n);
    TypingSnapshot(fCurrent->Parent(), n);
    // A picture's far side (position 2) takes the string after it.
    const bool before = (t && t->IsLineBreak()) || Caret.CurrentChar < 2 || (t && t->FirstChar() >= Caret.CurrentChar);
    if (!before && t && fTrackChanges && Caret.CurrentChar <= t->LastChar()) {
      // Tracked, the string goes between the halves of the caret text.
      TTextElement *head = nullptr, *tail = nullptr;
      SplitTextElement(t, Caret.CurrentChar, head, tail);
    }
    if (before)
      fCurrent->Parent()->InsertBefore(fCurrent, n);
    else
      fCurrent->Parent()->InsertAfter(fCurrent, n);
    // A no-break space that kept the start of the caret text visible now
    // stands between two characters: an ordinary space, as inside a text.
    if (before && t && !t->IsLineBreak() && Str.back() != u' ' && Str.back() != kPlaceholderChar) {
      const String& c = t->Text();
      if (c.size() > 1 && c[0] == kPlaceholderChar && c[1] != u' ' && c[1] != kPlaceholderChar)
        t->SetContent(u' ' + c.substr(1));
    }
    guard.release();
    MarkAsAdded(n);
    FDoc->RecalcStyles();
    n->SetAndPrepareContent(Str);
    FDoc->RecalcStyles();
    SetCurrent(n);
    Caret.CurrentChar = static_cast<int>(n->Text().size()) + 1;
    LayOutTypedBlock(*this, n);
  }
  SetModified(true);
  FDoc->NeedRepaint = true;
  UpdateCaret();
}

}  // namespace ht
