/*
 * Implements the document tree: how nodes are freed, linked, searched, edited and given
 * attributes. A parent's child list owns its children, while FParent and FNextSibling are plain
 * links used for walking upwards and in document order. Edits therefore have two halves, the list
 * that holds a node and the node's FParent, and both must agree when a method returns. Changes of
 * parent made through SetParent or AddNode advance a shared epoch, so that data remembered about
 * the tree can be seen to be stale. THtmlNode adds moving of children, attribute parsing and
 * element numbering on top of these operations.
 */
#include "htmlpars/node.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "htdictionary/hashtable.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/parser.h"
#include "htmlpars/treeepoch.h"
#include "htutils/colors.h"

namespace ht {

namespace {
// Copies the child pointers so that the list itself can be emptied or reassigned while the caller
// still works through the nodes.
std::vector<THtNode*> ItemsOf(const THtNodeList* L) {
  std::vector<THtNode*> v;
  v.reserve(static_cast<size_t>(L->Count()));
  for (THtNode* n : *L) v.push_back(n);
  return v;
}
}  // namespace

namespace {
// Documents may live on several threads: the epoch is shared, and a thread
// that advances it only makes the others' memos be rebuilt.
std::atomic<uint64_t> GTreeEpoch{1};
}  // namespace

// Relaxed order suffices for the number itself; it does not make tree changes of one thread
// visible to another.
uint64_t TreeEpoch() { return GTreeEpoch.load(std::memory_order_relaxed); }
void AdvanceTreeEpoch() { GTreeEpoch.fetch_add(1, std::memory_order_relaxed); }

HT_IMPLEMENT_CLASS(THtNode, THtNodeClassOf<THtNode>, TObject)
HT_IMPLEMENT_CLASS(THtmlNode, THtNodeClassOf<THtmlNode>, THtNode)

// --- THtNode: virtual operations --------------------------------------------

namespace {
// The node whose destroy steps a running FreeChildren walk is calling: its
// children are the walk's to free.
thread_local THtNode* GWalkNode = nullptr;
}  // namespace

THtNode::~THtNode() {
  // Empty already when FreeObject freed the node. A destructor cannot
  // raise: a failing destroy step of a child is dropped here.
  try {
    // Must come before FNodes is deleted, because the walk takes the children out of that list.
    FreeChildren();
  } catch (...) {
  }
  delete FNodes;
  delete FAttributes;
}

// The holder has to let go first: FreeChildren takes a child out of its list and then calls this,
// so FHeldBy is 0 unless another owning list has the node.
void THtNode::BeginFree() {
  // A second free, or a free behind the back of the child list that would
  // free the node again.
  HT_ASSERT(!FFreeing && FHeldBy == 0, "htmlpars");
  FFreeing = true;
}

void THtNode::BeforeDestruction() {
  // When a walk calls this step, the walk frees the children itself afterwards; starting another
  // walk here would bring back one call level per tree level. Other nodes freed from within a
  // destroy step do not match GWalkNode and free their own children.
  if (GWalkNode != this) FreeChildren();
  TObject::BeforeDestruction();
}

// For a node with children A and B, where B has child C, the order is: steps of B, steps of C,
// delete C, delete B, steps of A, delete A. A parent thus stays allocated until its whole subtree
// is gone.
void THtNode::FreeChildren() {
  if (!FNodes || FNodes->Count() == 0) return;
  // open: the nodes whose children are being freed, this node at the
  // bottom; a node leaves it (and is deleted) once its list is empty.
  THtNode* const outer = GWalkNode;
  std::vector<THtNode*> open{this};
  std::exception_ptr failure;
  while (!open.empty()) {
    THtNode* p = open.back();
    THtNodeList* list = p->FNodes;
    if (!list || list->Count() == 0) {
      open.pop_back();
      // The start node is left alone, as its own destructor or FreeObject is still running on it,
      // or the caller wants to keep it.
      if (p != this) delete p;
      continue;
    }
    THtNode* c = list->RemoveLast();
    if (!c) continue;
    try {
      c->BeginFree();
    } catch (...) {
      // Still held by another owning list: that list frees it.
      if (!failure) failure = std::current_exception();
      continue;
    }
    // Destroy steps do not raise; one that does still leaves the walk to
    // free the rest, and the first exception is raised at the end.
    GWalkNode = c;
    try {
      c->BeforeDestruction();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // Put back at once, so that a walk started inside a destroy step returns with the mark its
    // outer walk had set.
    GWalkNode = outer;
    open.push_back(c);
  }
  if (failure) std::rethrow_exception(failure);
}

THtNodeList* THtNode::GetNodes() {
  if (!FNodes) FNodes = new THtNodeList(true, false);
  return FNodes;
}

// Changes the link alone and touches no child list; callers put the node into the matching list
// themselves.
void THtNode::SetParent(THtNode* Value) {
  if (FParent != Value) AdvanceTreeEpoch();
  FParent = Value;
}

void THtNode::SetContent(const String& Value) { FContent = Value; }

void THtNode::CallScriptFunction(TObject*) {}

int THtNode::CallScriptFunctionEx(TObject*, THtNode*) { return 0; }

// The root is asked with a null ARoot and, having no parent, answers for itself, so the call
// cannot go round in circles. As the method is virtual, the root's class decides for the whole
// tree. A node passed as its own ARoot still defers to its real root if it has a parent.
const THtNodeClass* THtNode::GetElementClass(StringView ATag, THtNode* ARoot) {
  if (ARoot && ARoot != this) return ARoot->GetElementClass(ATag, nullptr);
  if (FParent) {
    THtNode* r = Root();
    if (r != this) return r->GetElementClass(ATag, nullptr);
  }
  return MetaClass();
}

THtNode* THtNode::CreateChild(const THtNodeClass* NodeClass) {
  if (!NodeClass) return nullptr;
  TOwned<THtNode> node(NodeClass->Create());
  // Written directly, so neither an override of SetParent nor its epoch advance runs; AddChild is
  // the variant that does both.
  node->FParent = this;
  // TOwned keeps the node until Add has succeeded, so an exception there frees it; after release
  // the list is the owner.
  GetNodes()->Add(node.get());
  return node.release();
}

// Discards any attributes already present, which is why the setters call it only while FAttributes
// is null.
void THtNode::CreateAttributes() {
  delete FAttributes;
  FAttributes = new THtAttributes(false);
}

THtNode* THtNode::AddChild(const THtNodeClass* NodeClass) {
  if (!NodeClass) return nullptr;
  TOwned<THtNode> node(NodeClass->Create());
  // The parent is set before the node enters the list, so an override of SetParent sees a node
  // that is not yet among the children.
  node->SetParent(this);
  GetNodes()->Add(node.get());
  return node.release();
}

void THtNode::DeleteChild(THtNode* E) {
  // A null node, a missing child list and a node that is no child all give -1 and raise the same
  // exception.
  int i = FNodes && E ? FNodes->IndexOf(E) : -1;
  if (i < 0) throw Exception(SChildNotFound);
  FNodes->Delete(i);
}

THtNodeList* THtNode::GetJQueryList(StringView, bool) { return nullptr; }

String THtNode::TextContent() {
  // The subtree in document order, a node without tag giving only its own
  // text. Walked with a stack of child lists, not by recursion: trees built
  // by code may be deeper than the call stack allows.
  String s = FContent;
  std::vector<std::pair<THtNodeList*, int>> open;
  // The start node's children are walked even if it has no tag; the tag test below applies to its
  // descendants.
  if (FNodes) open.emplace_back(FNodes, 0);
  while (!open.empty()) {
    // These names refer into the vector, so the index is advanced before emplace_back, which may
    // move the entries.
    auto& [list, i] = open.back();
    if (i >= list->Count()) {
      open.pop_back();
      continue;
    }
    THtNode* n = list->GetNode(i++);
    s += n->FContent;
    if (!n->FTag.empty() && n->FNodes) open.emplace_back(n->FNodes, 0);
  }
  return s;
}

// An empty value on a node without an attribute list changes nothing and creates no list. Once a
// list exists, an absent name with an empty value is passed on to it and reported as a change.
bool THtNode::SetAttribute(StringView Name, StringView Value) {
  if (!FAttributes) {
    if (Value.empty()) return false;
    CreateAttributes();
  }
  int i;
  if (FAttributes->Find(Name, i)) {
    if (FAttributes->GetValue(i) == Value) return false;
    FAttributes->SetValue(i, Value);
    return true;
  }
  FAttributes->SetAttribute(Name, Value);
  return true;
}

// --- THtNode: properties, links and positions ----------------------------------

int THtNode::Count() const { return FNodes ? FNodes->Count() : 0; }

void THtNode::SetTag(StringView Value) {
  const bool wasTagged = !FTag.empty();
  FTag.assign(Value);
  // The parent's list counts its tagged children.
  if (wasTagged != !FTag.empty() && FParent && FParent->FNodes) FParent->FNodes->TagKindChanged(this);
  // Parsed tags are lower case already; only others need a folded copy.
  bool folded = true;
  for (Char c : Value)
    if (c != AsciiLower(c)) {
      folded = false;
      break;
    }
  // "DIV" and "div" get the same hash, while FTag keeps the spelling given; searches that compare
  // FTag directly remain case sensitive.
  FTagHash = static_cast<int32_t>(folded ? RSHash(Value) : RSHash(LowerCase(Value)));
}

// There is no backward link, so this looks up the node's index in the parent's list, unlike the
// direct NextSibling.
THtNode* THtNode::PreviousSibling() const {
  if (!FParent || !FParent->FNodes) return nullptr;
  int i = FParent->FNodes->IndexOf(this);
  return i > 0 ? FParent->FNodes->GetNode(i - 1) : nullptr;
}

// Document order: first child, else the next sibling of the nearest node upwards that has one. The
// walk does not stop at the end of the starting node's subtree, so a caller interested in that
// part must check for itself.
THtNode* THtNode::NextNode() const {
  if (Count() > 0) return FNodes->GetNode(0);
  for (const THtNode* n = this; n; n = n->FParent)
    if (n->FNextSibling) return n->FNextSibling;
  return nullptr;
}

// The reverse of NextNode: the deepest last descendant of the previous sibling, or that sibling
// itself if childless, else the parent.
THtNode* THtNode::PreviousNode() const {
  THtNode* prev = PreviousSibling();
  return prev ? prev->Last() : FParent;
}

THtNode* THtNode::Last() {
  THtNode* n = this;
  while (n->Count() > 0) n = n->FNodes->GetNode(n->FNodes->Count() - 1);
  return n;
}

THtNode* THtNode::LastChild() const {
  return Count() > 0 ? FNodes->GetNode(FNodes->Count() - 1) : nullptr;
}

THtNode* THtNode::LastChildTag() const {
  for (int i = Count() - 1; i >= 0; --i) {
    THtNode* n = FNodes->GetNode(i);
    if (!n->FTag.empty()) return n;
  }
  return nullptr;
}

// Skips nodes tagged "!" as well as untagged ones; LastChildTag does not make that exception.
THtNode* THtNode::FirstChildTag() const {
  for (int i = 0, c = Count(); i < c; ++i) {
    THtNode* n = FNodes->GetNode(i);
    if (!n->FTag.empty() && n->FTag != u"!") return n;
  }
  return nullptr;
}

THtNode* THtNode::GetNode(int Index) const { return FNodes ? FNodes->GetNode(Index) : nullptr; }

THtNode* THtNode::Root() {
  THtNode* n = this;
  while (n->FParent) n = n->FParent;
  return n;
}

// Untagged nodes give empty segments: an untagged root holding html and body yields "/html/body"
// for the body.
String THtNode::Path() const {
  std::vector<const THtNode*> chain;
  for (const THtNode* n = this; n; n = n->FParent) chain.push_back(n);
  String s;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) s += u'/';
    s += (*it)->FTag;
  }
  return s;
}

bool THtNode::HasAsParent(const THtNode* E) const {
  if (!E) return true;
  // Starts at the parent, so a node does not count as its own ancestor.
  for (const THtNode* p = FParent; p; p = p->FParent)
    if (p == E) return true;
  return false;
}

bool THtNode::HasParentTag(StringView ATag) const { return UpTo(ATag) != nullptr; }

THtNode* THtNode::UpTo(StringView ATag) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    if (p->FTag == ATag) return p;
  return nullptr;
}

// The nearest matching ancestor wins, whatever the order of ATags.
THtNode* THtNode::UpTo(std::initializer_list<StringView> ATags) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    for (StringView t : ATags)
      if (p->FTag == t) return p;
  return nullptr;
}

// Zero-based position among siblings with the same tag: in li, b, li the second li gives 1.
int THtNode::TagIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  int r = 0;
  for (THtNode* n : *FParent->FNodes) {
    if (n == this) break;
    if (n->FTag == FTag) ++r;
  }
  return r;
}

// Counts the tagged siblings before this node: in text, b, text, i the node i gives 1. Without a
// parent list the result is 0, where NodeIndex gives -1.
int THtNode::ChildIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  int r = 0;
  for (THtNode* n : *FParent->FNodes) {
    if (n == this) break;
    if (!n->FTag.empty()) ++r;
  }
  return r;
}

int THtNode::NodeIndex() const {
  if (!FParent || !FParent->FNodes) return -1;
  return FParent->FNodes->IndexOf(this);
}

int THtNode::Countof(StringView ATag) const {
  int r = 0;
  if (FNodes)
    for (THtNode* n : *FNodes)
      if (n->FTag == ATag) ++r;
  return r;
}

// --- THtNode: edits --------------------------------------------------------

THtNode* THtNode::AddNode(THtNode* Node) {
  // A node in two child lists would be freed twice, and a node added below
  // itself would make the tree a cycle.
  HT_ASSERT(Node && Node != this && !HasAsParent(Node), "htmlpars");
  // Leaving the old list first keeps the node in one owning list; a node that is already a child
  // here simply moves to the end.
  if (Node->FParent && Node->FParent->FNodes) Node->FParent->FNodes->RemoveItem(Node);
  GetNodes()->Add(Node);
  if (Node->FParent != this) AdvanceTreeEpoch();
  Node->FParent = this;
  return Node;
}

void THtNode::Exchange(THtNode* Node1, THtNode* Node2) {
  if (!FNodes) ListIndexError(-1);
  FNodes->Exchange(FNodes->IndexOf(Node1), FNodes->IndexOf(Node2));
}

// --- THtNode: attributes ---------------------------------------------------

String THtNode::GetAttribute(StringView Name) const {
  return FAttributes ? FAttributes->GetAttribute(Name) : String();
}

// Not virtual and without a report of change: overrides of SetAttribute are not called from here.
void THtNode::SetAttr(StringView Name, StringView Value) {
  if (!FAttributes) {
    if (Value.empty()) return;
    CreateAttributes();
  }
  FAttributes->SetAttribute(Name, Value);
}

bool THtNode::HasAttribute(StringView Name) const {
  return FAttributes && FAttributes->Indexof(Name) >= 0;
}

// An absent attribute counts as equal to an empty value.
bool THtNode::HasAttributeValue(StringView Name, StringView Value) const {
  int i;
  if (FAttributes && FAttributes->Find(Name, i)) return FAttributes->GetValue(i) == Value;
  return Value.empty();
}

// Merges: values from Source replace those of the same name, and other attributes of this node
// stay.
void THtNode::CopyAttributesFrom(const THtNode* Source) {
  if (!Source || !Source->FAttributes || Source == this) return;
  const THtAttributes* a = Source->FAttributes;
  for (int i = 0; i < a->Count; ++i) SetAttr(a->GetName(i), a->GetValue(i));
}

// --- THtmlNode ---------------------------------------------------------------

THtmlNode::THtmlNode(StringView ATag) {
  SetTag(ATag);
  if (!ATag.empty()) TagType = htIdent;
}

void THtmlNode::AfterParse() {}

void THtmlNode::SetStyleClass(const String& Value) {
  if (Value.empty()) {
    if (FAttributes) FAttributes->ClearAttr(u"class");
    return;
  }
  SetAttribute(u"class", Value);
}

void THtmlNode::SetSelfStyle(const String& Value) { SetAttribute(u"style", Value); }

bool THtmlNode::QuirksMode() { return true; }

void THtmlNode::ParseAttributes(THtmlParser* HP) {
  if (!HP || !HP->Attributes || HP->Attributes->Count == 0) return;
  delete FAttributes;
  FAttributes = HP->Attributes;
  // The node's destructor now deletes the list, so the parser must no longer hold it.
  HP->Attributes = nullptr;
}

void THtmlNode::ParseAttributes(const String& s) {
  // The text is wrapped in a dummy tag to be read by the normal parser: a="1" becomes <x a="1"/>.
  THtmlParser hp(u"<x " + s + u"/>", false);
  if (hp.NextItem()) ParseAttributes(&hp);
}

void THtmlNode::MoveChildrentoParent(bool ABefore) {
  THtNode* p = FParent;
  if (!p || !p->FNodes || Count() == 0) return;
  int idx = p->FNodes->IndexOf(this);
  if (idx < 0) return;
  // With this node at index 2 and two children, ABefore places them at 2 and 3 and pushes this
  // node to 4; otherwise they go to 3 and 4.
  int at = ABefore ? idx : idx + 1;
  std::vector<THtNode*> moved = ItemsOf(FNodes);
  // A few children go into a long parent's list where they stand: the
  // list is not rebuilt (nor its tagged counts) for them.
  if (moved.size() <= 64) {
    // Taken out before being inserted, so that no child is in two owning lists at once.
    FNodes->ExtractAll();
    for (THtNode* n : moved) {
      p->FNodes->Insert(at++, n);
      n->SetParent(p);
    }
    return;
  }
  // For many children the complete new order is built first and assigned once, instead of shifting
  // the parent's list for each of them.
  std::vector<THtNode*> all = ItemsOf(p->FNodes);
  all.insert(all.begin() + at, moved.begin(), moved.end());
  FNodes->ExtractAll();
  p->FNodes->Assign(all.data(), static_cast<int>(all.size()));
  for (THtNode* n : moved) n->SetParent(p);
}

void THtmlNode::CSS(const String&) {}
void THtmlNode::AddClass(const String&) {}
void THtmlNode::RemoveClass(const String&) {}
bool THtmlNode::HasClass(const String&) { return false; }

THtmlNode* THtmlNode::GetNode(int Index) const {
  // Stricter than the base method, which returns null when there is no child list. The cast is
  // unchecked, so children must be THtmlNode objects.
  if (!FNodes) ListIndexError(Index);
  return static_cast<THtmlNode*>(FNodes->GetNode(Index));
}

String THtmlNode::Id() const { return GetAttribute(u"id"); }
void THtmlNode::SetId(const String& Value) { SetAttribute(u"id", Value); }
String THtmlNode::StyleClass() const { return GetAttribute(u"class"); }
String THtmlNode::SelfStyle() const { return GetAttribute(u"style"); }

// Where HasClass is not overridden it returns false, so the call goes to AddClass.
void THtmlNode::ToggleClass(const String& CSSClass) {
  if (HasClass(CSSClass))
    RemoveClass(CSSClass);
  else
    AddClass(CSSClass);
}

// Counts tagged nodes below the root in document order, this one included: with root, html, body
// nested, body gives 2 and the root 0. An untagged node gets the number of tagged nodes before it.
int THtmlNode::AbsoluteTagIndex() {
  THtNode* r = Root();
  if (r == this) return 0;
  int count = 0;
  for (THtNode* n = r->NextNode(); n; n = n->NextNode()) {
    if (!n->FTag.empty()) ++count;
    if (n == this) break;
  }
  return count;
}

// OldNode takes the index NewNode had before the move. In a, b, c, d moving a to c gives b, c, a,
// d, while moving d to b gives a, d, b, c; so it lands behind NewNode when moving down and in
// front when moving up.
void THtmlNode::MoveNode(THtNode* OldNode, THtNode* NewNode) {
  if (!FNodes) ListIndexError(-1);
  int cur = FNodes->IndexOf(OldNode);
  int to = FNodes->IndexOf(NewNode);
  if (cur < 0) ListIndexError(cur);
  if (to < 0) ListIndexError(to);
  if (cur == to) return;
  FNodes->RemoveItem(OldNode);
  FNodes->Insert(to, OldNode);
}

void THtmlNode::MoveChildrento(THtNode* E, int Index) {
  if (!FNodes || !E) return;
  THtNodeList* dst = E->GetNodes();
  // Checked before either list is changed; Index refers to E's list as it was before the move.
  if (Index > dst->Count() || Index < -1) ListIndexError(Index);
  std::vector<THtNode*> moved, kept;
  for (THtNode* n : *FNodes) (n == E ? kept : moved).push_back(n);
  if (moved.empty()) return;
  // Shrinks the source list first, so the moved nodes have left it before E's list takes them;
  // they are dropped here without being freed.
  FNodes->Assign(kept.data(), static_cast<int>(kept.size()));
  std::vector<THtNode*> all = ItemsOf(dst);
  all.insert(Index < 0 ? all.end() : all.begin() + Index, moved.begin(), moved.end());
  dst->Assign(all.data(), static_cast<int>(all.size()));
  for (THtNode* n : moved) n->SetParent(E);
}

void THtmlNode::EnumerateElements() {
  int id = 0;
  for (THtNode* n = this; n; n = n->NextNode()) {
    // Skipped nodes use up no number, so the numbers run from 0 without gaps.
    if (n->FTag.empty() || n->TagType == htComment || n->TagType == htDirective) continue;
    String v = IntToStr(id++);
    n->SetAttr(u"_id", v);
    // A datapacket element, in any letter case, also gets its number as "id", unless it already
    // has a non-empty one.
    if (SameText(n->FTag, u"datapacket") && n->GetAttribute(u"id").empty()) n->SetAttr(u"id", v);
  }
}

// The ht:: prefix selects the namespace function; without it the method would call itself.
void THtmlNode::SetThemeColorPrc(uint32_t (*Proc)(int Index)) { ht::SetThemeColorPrc(Proc); }

}  // namespace ht
