// The refresh after a command that changed one block: its content, its
// attributes or its tag (a character style, an alignment, a heading, an
// indent, an undo of any of them). The block and what it holds are styled
// again and the block laid out in place, what follows moved, instead of a
// style pass and a layout of the whole document.
#include "editor/htmledit/localrefresh.h"

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmlpars/attributes.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/dom/nodenumbering.h"
#include "htutils/faststring.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/layout/runend.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace ht {

namespace {

// Whether some rule of the built-in sheet or the page's looks at a sibling
// of one of Tags (or at siblings whatever their tag): a block that changed
// its tag or its attributes may then change its siblings' styles.
bool RulesReadSiblings(const THtDocument* Doc, const std::vector<StringView>& Tags) {
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()),
                                  static_cast<const TCSSStyleSheet*>(Doc->Styles)})
    if (s && s->ReadsSiblings(Tags)) return true;
  return false;
}

}  // namespace

bool NumberRun(THtNode* First, THtNode* Stop) {
  THtNode* prev = First->PreviousNode();
  if (!prev) return false;
  const int64_t lo = static_cast<TStyledHTMLNode*>(prev)->Index;
  int64_t nodes = 0;
  for (THtNode* n = First; n && n != Stop; n = n->NextNode()) ++nodes;
  const int64_t hi = Stop ? static_cast<TStyledHTMLNode*>(Stop)->Index : lo + (nodes + 1) * kIndexStep;
  if (hi - lo <= nodes) return false;
  const int64_t step = (hi - lo) / (nodes + 1);
  int64_t i = 0;
  for (THtNode* n = First; n && n != Stop; n = n->NextNode()) static_cast<TStyledHTMLNode*>(n)->Index = lo + step * ++i;
  NodesNumbered += nodes;
  return true;
}

void ForgetHolderPlaces(TElement* Holder) {
  // A place bit the style pass never takes away would keep a block that is
  // no longer the first or last child styled as one.
  for (TElement* c = Holder->GetChild(0); c; c = c->Next())
    if (c->FStyle && c->OwnsStyle())
      for (TCSSPseudoClass pc : {pcFirstChild, pcLastChild, pcOnlyChild, pcFirstOfType, pcOnlyOfType})
        c->FStyle->CurrentPC.Exclude(pc);
}

void MoveOutOfHolder(TElement* Holder) {
  ForgetHolderPlaces(Holder);
  TElement* parent = Holder->Parent();
  for (TElement* at = Holder; Holder->Count() > 0;) at = parent->InsertAfter(at, Holder->GetChild(0));
}

void RefreshChangedBlock(THtmlEditor& Ed, TElement* Block, bool ARepaint, StringView OldTag) {
  THtDocument* doc = Ed.Doc();
  if (!doc) return;
  TElement* body = doc->Body();
  // A list item's number is its siblings' count: a change of one moves the
  // numbers after it.
  std::vector<StringView> tags{Block ? StringView(Block->Tag()) : StringView()};
  if (!OldTag.empty() && OldTag != tags.front()) tags.push_back(OldTag);
  bool local = Block && body && Block != doc && Block != body && InDocument(Block, body) && !Block->Tag().empty();
  const bool item = std::find(tags.begin(), tags.end(), StringView(u"li")) != tags.end();
  if (local && item) {
    // A list item's number is its siblings' count: the list around it is
    // styled and laid out again whole, its siblings with it.
    TElement* list = Block->Parent();
    if (list && list != body && !list->Tag().empty()) {
      RefreshWithin(Ed, list, ARepaint);
      return;
    }
    local = false;
  }
  if (!local || RulesReadSiblings(doc, tags)) {
    // The refresh styles only what is marked: a rule reading siblings
    // reaches the block's, all of them.
    if (local) Block->Parent()->SetStyleCalculated(false);
    Ed.Refresh(ARepaint);
    return;
  }
  RefreshWithin(Ed, Block, ARepaint);
}

void RefreshChangedContent(THtmlEditor& Ed, TElement* Block, bool ARepaint) {
  THtDocument* doc = Ed.Doc();
  TElement* body = doc ? doc->Body() : nullptr;
  if (!Block || !body || Block == doc || Block == body || Block->Tag().empty() || Block->Tag() == u"li" ||
      Block->Count() == 0 || !InDocument(Block, body)) {
    RefreshChangedBlock(Ed, Block, ARepaint);
    return;
  }
  RefreshWithin(Ed, Block, ARepaint);
}

void RefreshListed(THtmlEditor& Ed, const std::vector<TElement*>& Blocks, bool ARepaint, const TChangedRun* Run) {
  // Every block's list stands in one parent, the scope of the change.
  TElement* scope = nullptr;
  for (TElement* b : Blocks) {
    TElement* list = b ? b->Parent() : nullptr;
    TElement* p = list ? list->Parent() : nullptr;
    if (!p || (scope && p != scope)) {
      // Lists in several parents: the run of the recorded element's
      // children that holds them.
      RefreshChangedRun(Ed, Run ? *Run : TChangedRun(), ARepaint);
      return;
    }
    scope = p;
  }
  // The scope's children from the first list to the last, in order: the
  // one list where every block went into it, without a walk over the
  // scope's children.
  std::vector<TElement*> changed;
  bool in = false;
  TElement* last = nullptr;
  if (std::all_of(Blocks.begin(), Blocks.end(), [&](TElement* b) { return b->Parent() == Blocks.front()->Parent(); }))
    changed.push_back(last = Blocks.front()->Parent());
  for (TElement* c = changed.empty() ? scope->GetChild(0) : nullptr; c; c = c->Next()) {
    bool holds = false;
    for (TElement* b : Blocks) holds = holds || b->Parent() == c;
    in = in || holds;
    if (in && !c->IsText()) changed.push_back(c);
    if (in && holds) last = c;
  }
  while (!changed.empty() && changed.back() != last) changed.pop_back();
  // A new list takes the counter link the scope's style pass gives its
  // children, from the sibling before it.
  for (TElement* c : changed) {
    TElement* prev = c->Previous();
    if (c->CounterLinked || !prev || !prev->CounterLinked) continue;
    c->PrevCounterSibling = prev->Counters().empty() ? prev->PrevCounterSibling : prev;
    c->CounterLinked = true;
  }
  RefreshWithin(Ed, scope, ARepaint, changed);
}

TChangedRun::TChangedRun(TElement* AScope, const std::vector<TElement*>& Blocks, bool Neighbours) {
  if (!AScope || Blocks.empty()) return;
  // The children of Scope that hold Blocks.
  std::unordered_set<TElement*> holders;
  for (TElement* b : Blocks) {
    TElement* h = b;
    while (h && h->Parent() != AScope) h = h->Parent();
    if (!h) return;
    holders.insert(h);
  }
  auto tagged = [](TElement* E) { return !E->IsText() && E->TagType != htComment; };
  const int count = AScope->Count();
  int first = -1, last = -1;
  for (int i = 0; i < count; ++i)
    if (holders.count(AScope->GetChild(i))) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return;
  // The tagged sibling on each side joins the run.
  int lead = first, after = last;
  if (Neighbours) {
    for (--lead; lead >= 0 && !tagged(AScope->GetChild(lead));) --lead;
    for (++after; after < count && !tagged(AScope->GetChild(after));) ++after;
  }
  Scope = AScope;
  Lead = std::max(lead, 0);
  Trail = after < count ? count - 1 - after : 0;
}

std::vector<TElement*> TChangedRun::Children() const {
  std::vector<TElement*> r;
  if (!Scope || Lead < 0) return r;
  const int end = Scope->Count() - Trail;
  for (int i = Lead; i < end; ++i) {
    TElement* c = Scope->GetChild(i);
    if (c->IsText()) {
      for (Char ch : c->Content())
        if (ch != u' ' && ch != u'\n' && ch != u'\r' && ch != u'\t') return {};
    } else if (c->TagType != htComment) {
      // Its display is known after the style pass, which the refresh does.
      if (c->Tag().empty()) return {};
      r.push_back(c);
    }
  }
  return r;
}

void RefreshChangedRun(THtmlEditor& Ed, const TChangedRun& Run, bool ARepaint) {
  if (!Run.Scope) {
    Ed.Refresh(ARepaint);
    return;
  }
  RefreshWithin(Ed, Run.Scope, ARepaint, Run.Children());
}

void RestoreOuterHTML(TElement* Target, const String& Code) {
  // The runs of the children it frees leave the flow as they go; the
  // layout in place resets it.
  TFlow* flow = std::exchange(Target->SelfFlow, nullptr);
  THtDocument* doc = Target->Document;
  const bool reindex = !doc || doc->NeedReindex;
  try {
    Target->SetOuterHTML(Code);
  } catch (...) {
    FreeObject(flow);
    throw;
  }
  if (Target->SelfFlow)
    FreeObject(flow);
  else
    Target->SelfFlow = flow;
  // Only Target's subtree has new nodes: the refresh numbers them.
  if (!reindex) doc->NeedReindex = false;
}

namespace {

bool SameAttributes(const TElement* A, const TElement* B) {
  const THtAttributes* a = A->Attributes();
  const THtAttributes* b = B->Attributes();
  const int n = a ? a->Count : 0;
  if (n != (b ? b->Count : 0)) return false;
  for (int i = 0; i < n; ++i)
    if (a->GetName(i) != b->GetName(i) || a->GetValue(i) != b->GetValue(i)) return false;
  return true;
}

// Fresh's content put into Target, which has Fresh's tag and attributes:
// Target's children are freed and Fresh's moved in, as a parse of Fresh's
// outer HTML into Target would leave it, without that parse. Target keeps
// its lines, as RestoreOuterHTML. False, with nothing changed, where the
// tags or attributes differ.
bool RestoreFromParsed(TElement* Target, TElement* Fresh) {
  if (Target->Tag() != Fresh->Tag() || Target->TagType != Fresh->TagType || !SameAttributes(Target, Fresh))
    return false;
  TFlow* flow = std::exchange(Target->SelfFlow, nullptr);
  THtDocument* doc = Target->Document;
  const bool reindex = !doc || doc->NeedReindex;
  // Its style is computed afresh, as after a parse.
  Target->Flags.Exclude(efSelfStyleProcessed);
  if (Target->FStyle && Target->OwnsStyle()) {
    Target->FStyle->FProps.clear();
    Target->FStyle->PropertySet.Clear();
    Target->FStyle->DeclarationsChanged();
    Target->FStyle->FLastProps.clear();
  }
  Target->FreeSelfStyle();
  try {
    while (Target->Count() > 0) Target->DeleteChild(Target->GetNode(Target->Count() - 1));
    for (TElement* at = nullptr; Fresh->Count() > 0;) at = Target->InsertAfter(at, Fresh->GetChild(0));
  } catch (...) {
    FreeObject(flow);
    throw;
  }
  Target->StyleChanged(true);
  if (Target->SelfFlow)
    FreeObject(flow);
  else
    Target->SelfFlow = flow;
  if (doc) {
    doc->NeedRecalc = true;
    doc->NeedRepaint = true;
    // Only Target's subtree has new nodes: the refresh numbers them.
    if (!reindex) doc->NeedReindex = false;
  }
  return true;
}

}  // namespace

bool RestoreWithFollowing(TElement* Target, int Replaces, const String& Code, const String& Following) {
  TElement* parent = Target->Parent();
  THtDocument* doc = Target->Document;
  if (!parent || !doc || Following.empty()) return false;
  const bool reindex = doc->NeedReindex;
  // Parsed first, beside Target: where the first element it gives cannot
  // take Target's place, the holder goes and nothing has changed.
  TElement* holder = parent->InsertAfter(Target, doc->CreateElement(u"div"));
  holder->SetInnerHTML(Code + Following);
  auto* fresh = ObjectAs<TElement>(holder->GetNode(0));
  if (!fresh || fresh->Tag() != Target->Tag() || fresh->TagType != Target->TagType || !SameAttributes(Target, fresh)) {
    parent->DeleteChild(holder);
    if (!reindex) doc->NeedReindex = false;
    return false;
  }
  // The siblings the snapshot's ones replace go, as ReplaceFollowing does.
  while (Replaces > 0 && holder->NextSibling()) {
    THtNode* n = holder->NextSibling();
    if (!n->Tag().empty()) --Replaces;
    parent->DeleteChild(n);
  }
  RestoreFromParsed(Target, fresh);
  holder->DeleteChild(fresh);
  if (holder->Count() > 0) MoveOutOfHolder(holder);
  parent->DeleteChild(holder);
  return true;
}

bool RestoreChangedChildren(TElement* Target, const String& Code, std::vector<TElement*>& Changed, THtmlEditor* Ed,
                            TJoinLayout* Join, bool PlainRun) {
  Changed.clear();
  if (Join) *Join = TJoinLayout();
  THtDocument* doc = Target->Document;
  if (!doc || Target->Count() == 0) return false;
  // The children's HTML one after another, as Target's inner HTML is.
  std::vector<THtNode*> nodes;
  std::vector<size_t> ends;
  TFastString fs(65500);
  for (THtNode* n = Target->GetNode(0); n; n = n->NextSibling()) {
    auto* h = ObjectAs<THtmlNode>(n);
    if (!h) return false;
    h->FastInnerHTML(fs);
    nodes.push_back(n);
    ends.push_back(static_cast<size_t>(fs.TotalLength()));
  }
  const String inner = fs.AsString();
  const String outer = Target->OuterHTML();
  const String close = u"</" + Target->Tag() + u">";
  auto endsWithClose = [&](const String& S) { return StringView(S).ends_with(close); };
  if (outer.size() < inner.size() + close.size() || !endsWithClose(outer)) return false;
  const size_t open = outer.size() - close.size() - inner.size();
  if (outer.compare(open, inner.size(), inner) != 0 || Code.size() < open + close.size() ||
      Code.compare(0, open, outer, 0, open) != 0 || !endsWithClose(Code))
    return false;
  const StringView code = StringView(Code).substr(open, Code.size() - open - close.size());
  // The children whose HTML starts and ends Code's stay; a text beside the
  // run goes with it, so that no two texts end up side by side.
  const size_t n = nodes.size();
  auto startOf = [&](size_t i) { return i == 0 ? size_t(0) : ends[i - 1]; };
  auto piece = [&](size_t i) { return StringView(inner).substr(startOf(i), ends[i] - startOf(i)); };
  size_t first = 0;
  while (first < n && code.substr(startOf(first)).starts_with(piece(first))) ++first;
  while (first > 0 && nodes[first - 1]->Tag().empty()) --first;
  size_t last = n, tail = 0;  // the children from last on stay; tail: their length
  while (last > first && tail + piece(last - 1).size() <= code.size() - startOf(first) &&
         code.substr(code.size() - tail - piece(last - 1).size()).starts_with(piece(last - 1)))
    tail += piece(--last).size();
  while (last < n && nodes[last]->Tag().empty()) tail -= piece(last++).size();
  if (first == 0 && last == n) return false;
  const String middle(code.substr(startOf(first), code.size() - tail - startOf(first)));
  TElement* before = first > 0 ? ObjectAs<TElement>(nodes[first - 1]) : nullptr;
  TElement* after = last < n ? ObjectAs<TElement>(nodes[last]) : nullptr;
  if ((first > 0 && !before) || (last < n && !after)) return false;
  // The run's first element stays where the run put back begins with one
  // of its tag (a paragraph a join grew, put back with the one split off
  // it): its content is put back in place and it keeps its lines, so that
  // its layout in place sees what it had.
  const bool reindex = doc->NeedReindex;
  std::vector<TElement*> going;
  for (size_t i = first; i < last; ++i)
    if (!nodes[i]->Tag().empty()) going.push_back(ObjectAs<TElement>(nodes[i]));
  TElement* keep = going.empty() ? nullptr : going.front();
  // Read before they are freed.
  const bool tablesGo = !going.empty() && std::all_of(going.begin(), going.end(), [](TElement* E) {
    return E->BaseStyle() && E->BaseStyle()->Display() == dsTable;
  });
  TElement* holder = nullptr;
  if (!middle.empty()) {
    holder = doc->CreateElement(u"div");
    Target->InsertAfter(before, holder);
    holder->SetInnerHTML(middle);
  }
  std::vector<TElement*> coming;
  for (TElement* c = holder ? holder->GetChild(0) : nullptr; c; c = c->Next())
    if (!c->Tag().empty()) coming.push_back(c);
  if (PlainRun) {
    auto plain = [](TElement* E) { return E->BaseStyle() && E->BaseStyle()->Display() == dsBlock; };
    if (!std::all_of(going.begin(), going.end(), plain) || !std::all_of(coming.begin(), coming.end(), plain)) {
      if (holder) Target->DeleteChild(holder);
      if (!reindex) doc->NeedReindex = false;
      return false;
    }
  }
  TElement* fresh = coming.empty() ? nullptr : coming.front();
  const bool kept = keep && fresh && fresh->Tag() == keep->Tag();
  if (holder) ForgetHolderPlaces(holder);
  // A join put back (the block after keep goes into it): that block's line
  // is taken out first, as the join's own key does.
  if (kept && Ed && Join && going.size() == 2 && coming.size() == 1)
    *Join = PrepareJoin(*Ed, keep, going[1]);
  else if (Ed && !going.empty() && !(kept && going.size() == 1))
    // Else the new blocks are laid out in place of those that go: the last
    // one's line, freed with it, told the margin the next block met.
    NoteRunEndGoing(going.back());
  for (size_t i = first; i < last; ++i)
    if (nodes[i] != keep) Target->DeleteChild(nodes[i]);
  if (kept) {
    while (holder->GetChild(0) != fresh) Target->InsertBefore(keep, holder->GetChild(0));
    // The block parsed once: its content moves into the one that stays.
    if (!RestoreFromParsed(keep, fresh)) {
      const String code = fresh->OuterHTML();
      holder->DeleteChild(fresh);
      RestoreOuterHTML(keep, code);
    } else {
      holder->DeleteChild(fresh);
    }
    for (TElement* at = keep; holder->Count() > 0;) at = Target->InsertAfter(at, holder->GetChild(0));
    Target->DeleteChild(holder);
  } else {
    if (keep) Target->DeleteChild(keep);
    if (holder) {
      MoveOutOfHolder(holder);
      Target->DeleteChild(holder);
    }
  }
  THtNode* firstNew = before ? before->NextSibling() : Target->GetNode(0);
  bool text = false;
  for (THtNode* c = firstNew; c && c != after; c = c->NextSibling())
    if (!c->Tag().empty())
      Changed.push_back(static_cast<TElement*>(c));
    else if (auto* e = ObjectAs<TElement>(c); e && e->IsText())
      for (Char ch : e->Content()) text = text || (ch != u' ' && ch != u'\n' && ch != u'\r' && ch != u'\t');
  // Only the run has new nodes: they are numbered here, between the nodes
  // around them, instead of the whole document by the refresh.
  if (!reindex && firstNew != after && NumberRun(firstNew, after ? after : Target->Last()->NextNode()))
    doc->NeedReindex = false;
  // Text put back straight in Target stands on lines that the layout of
  // the tagged children beside it does not make: the page is laid out.
  if (text) Changed.clear();
  // Tables taken out with nothing put back (a table added, undone): the
  // block beside them is laid out again in their place, their lines going
  // with its own.
  if (!text && Changed.empty() && tablesGo)
    if (TElement* beside = before ? before : after; beside && beside->BaseStyle() &&
                                                    beside->BaseStyle()->Display() == dsBlock)
      Changed.push_back(beside);
  return true;
}

bool HoldsBlocksOnly(TElement* E, bool* Tables) {
  if (Tables) *Tables = false;
  if (!E || E->Count() == 0) return false;
  for (TElement* c = E->GetChild(0); c; c = c->Next()) {
    if (c->IsText()) {
      for (Char ch : c->Content())
        if (ch != u' ' && ch != u'\n' && ch != u'\r' && ch != u'\t') return false;
    } else if (c->Tag().empty() || !c->BaseStyle()) {
      return false;
    } else if (const TDisplayStyle d = c->BaseStyle()->Display(); d != dsBlock) {
      if (!Tables || d != dsTable) return false;
      *Tables = true;
    }
  }
  return true;
}

void RefreshChangedChildren(THtmlEditor& Ed, TElement* Target, const std::vector<TElement*>& Changed,
                            const TJoinLayout& Join) {
  if (Join.LineTakenOut || Join.Whole)
    RefreshJoined(Ed, Changed.front(), Join);
  else
    // A block kept in place keeps the margins of the layout that placed
    // it; the note of the run's end tells those of the last one that went.
    RefreshWithin(Ed, Target, false, Changed, false, true);
}

TRestoredRun::TRestoredRun(THtmlEditor& AEd, TElement* ATarget, int AFollowing, int AReplaces)
    : Ed(AEd), Target(ATarget), Following(AFollowing), OldTag(ATarget->Tag()) {
  if (AReplaces == 0) return;
  // The last block that goes.
  TElement* gone = Target;
  for (int n = AReplaces; gone && n > 0; --n) {
    gone = gone->Next();
    while (gone && gone->Tag().empty()) gone = gone->Next();
  }
  if (!gone) return;
  // A split undone: the one block it added goes, its line taken out first
  // as a join takes out the line of the block it empties.
  if (AFollowing == 0 && AReplaces == 1) {
    Join = PrepareJoin(Ed, Target, gone);
    return;
  }
  // Else the blocks put back are laid out in place of those that go: the
  // last one's line, freed with it, told the margin the next met.
  NoteRunEndGoing(gone);
}

void TRestoredRun::Refresh() {
  struct TForget {
    ~TForget() { ForgetRunEndGoing(); }
  } forget;
  TElement* parent = Target->Parent();
  if (!parent || Target->Tag() != OldTag || RulesReadSiblings(Ed.Doc(), {StringView(OldTag)})) {
    // The refresh styles only what is marked: a rule reading siblings
    // reaches the run's, all of them.
    if (parent) parent->SetStyleCalculated(false);
    Ed.Refresh(false);
    return;
  }
  if (Join.LineTakenOut || Join.Whole) {
    RefreshJoined(Ed, Target, Join);
    return;
  }
  std::vector<TElement*> changed{Target};
  for (TElement* c = Target->Next(); c && static_cast<int>(changed.size()) <= Following; c = c->Next())
    if (!c->Tag().empty()) changed.push_back(c);
  // Target, put back in place, keeps its line and the margins that placed
  // it: where it was the last before the next block (a paste redone at a
  // paragraph's end) its line tells the margin the next one's collapse met.
  RefreshWithin(Ed, parent, false, changed, false, true);
}

TElement* BlockHolding(TElement* First, TElement* Last) {
  if (!First || !Last) return nullptr;
  auto* block = static_cast<TElement*>(First->NearestBlockParent());
  return block == Last->NearestBlockParent() ? block : nullptr;
}

}  // namespace ht
