// THtXMLNode: construction, loading, tree building, navigation and editing.
// The writers are in xmlwrite.cpp.
#include "htxml/xmlnode.h"

#include <algorithm>
#include <utility>

#include "base/format.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/parser.h"
#include "htmlpars/tokenizer.h"
#include "htmlpars/xpath.h"
#include "htutils/codepages.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtXMLNode, THtXMLNodeClassOf<THtXMLNode>, THtNode)

namespace {

inline THtXMLNode* AsXML(THtNode* N) {
  return N && N->Is<THtXMLNode>() ? static_cast<THtXMLNode*>(N) : nullptr;
}

String UTF16Bytes(std::string_view B, bool BigEndian) {
  String s;
  s.resize(B.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    auto lo = static_cast<uint8_t>(B[2 * i + (BigEndian ? 1 : 0)]);
    auto hi = static_cast<uint8_t>(B[2 * i + (BigEndian ? 0 : 1)]);
    s[i] = static_cast<Char>(lo | (hi << 8));
  }
  return s;
}

// A copy of a node without tag (text, comment, CDATA, processing
// instruction), as a plain XML node.
THtXMLNode* CopyTagless(const THtNode* N) {
  auto* n = new THtXMLNode();
  n->TagType = N->TagType;
  n->FContent = N->FContent;
  return n;
}

}  // namespace

// --- construction and loading ---------------------------------------------------

THtXMLNode::THtXMLNode(const String& XML) { LoadXML(XML); }

THtXMLNode::~THtXMLNode() {
  if (!FNodes || FNodes->Count() == 0) return;
  // Each node leaves its children on a list of pending ones before it is
  // freed, so no destructor frees more than one level: trees built by code
  // may be deeper than the call stack allows.
  std::vector<THtNode*> pending;
  auto takeChildren = [&pending](THtNode* N) {
    THtNodeList* l = N->FNodes;
    if (!l || !l->OwnsObjects || l->Count() == 0) return;
    for (THtNode* c : *l) pending.push_back(c);
    l->ExtractAll();
  };
  takeChildren(this);
  while (!pending.empty()) {
    THtNode* n = pending.back();
    pending.pop_back();
    takeChildren(n);
    delete n;
  }
}

int THtXMLNode::LevelOf(const THtNode* N) {
  int l = 1;
  for (const THtNode* p = N->FParent; p; p = p->FParent) ++l;
  return l;
}

int THtXMLNode::SubtreeDepth(const THtNode* N) {
  int deepest = N->FTag.empty() ? 0 : 1;
  if (!N->FNodes || N->FNodes->Count() == 0) return deepest;
  // Text counts at its parent's level: it may sit below the last one.
  std::vector<std::pair<const THtNode*, int>> todo{{N, 0}};
  while (!todo.empty()) {
    auto [n, d] = todo.back();
    todo.pop_back();
    deepest = std::max(deepest, n->FTag.empty() ? d : d + 1);
    if (n->FNodes)
      for (THtNode* c : *n->FNodes) todo.emplace_back(c, d + 1);
  }
  return deepest;
}

void THtXMLNode::CheckRoom(const THtNode* N, int Levels) {
  if (Levels > MaxXMLDepth || LevelOf(N) > MaxXMLDepth - Levels)
    throw EHtXML(Format(SXMLTooDeepEdit, {MaxXMLDepth}));
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateWithTag(const String& XML, TObject* ATagObject) {
  auto n = std::make_unique<THtXMLNode>();
  n->FTagObject = ATagObject;
  n->LoadXML(XML);
  return n;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromName(StringView AName, const String& AValue,
                                                       THtXMLNode* AParent) {
  auto n = std::make_unique<THtXMLNode>();
  n->SetTag(AName);
  if (!AName.empty()) n->TagType = htIdent;
  n->FContent = AValue;
  n->FParent = AParent;
  return n;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromFile(const String& FileName,
                                                       THtmlEncoding Encoding) {
  RawByteString b = LoadFileBytes(FileName);
  if (b.size() < 3) throw EHtXML(Format(SXMLIncorrectFile, {FileName}));
  auto at = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
  String text;
  bool utf8Mark = at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF;
  if (Encoding == heUTF8 || utf8Mark)
    text = UTF8ToString(std::string_view(b).substr(utf8Mark ? 3 : 0));
  else if (at(0) == 0xFF && at(1) == 0xFE)
    text = UTF16Bytes(std::string_view(b).substr(2), false);
  else if (at(0) == 0xFE && at(1) == 0xFF)
    text = UTF16Bytes(std::string_view(b).substr(2), true);
  else if (Encoding == heUTF16 || at(0) == 0)
    text = UTF16Bytes(b, false);
  else
    text = AnsiToString(b);
  return std::make_unique<THtXMLNode>(text);
}

void THtXMLNode::LoadXML(const String& XML) {
  THtmlParser hp(XML, true);
  hp.SetCaseSensitive(true);
  ParseFromParser(hp);
}

void THtXMLNode::ParseFromParser(THtmlParser& Parser) {
  while (Parser.NextItem()) {
    if (!Parser.Tag.empty()) {
      // A stray end tag before the root element is skipped like text.
      if (Parser.IsCloseTag) continue;
      InternalParse(&Parser);
      return;
    }
    if (Parser.TagType == htDirective) AddProcessingInstruction(Parser.Value);
  }
}

const THtNodeClass* THtXMLNode::GetElementClass(StringView, THtNode*) { return StaticClass(); }

void THtXMLNode::CreateAttributes() {
  delete FAttributes;
  FAttributes = new THtAttributes(true);
}

// The new child may become text, which is allowed one level below the last
// element level; the reader and the editing operations check for
// themselves and call the inherited operation.
THtNode* THtXMLNode::CreateChild(const THtNodeClass* NodeClass) {
  CheckRoom(this, 0);
  return THtNode::CreateChild(NodeClass);
}

THtNode* THtXMLNode::AddChild(const THtNodeClass* NodeClass) {
  CheckRoom(this, 0);
  return THtNode::AddChild(NodeClass);
}

THtXMLNode* THtXMLNode::InternalParse(THtmlParser* HP) {
  SetTag(HP->Tag);
  TagType = HP->TagType;
  if (HP->Attributes) {
    delete FAttributes;
    FAttributes = HP->Attributes;
    HP->Attributes = nullptr;
  }
  FPreserveSpace = GetAttribute(u"xml:space") == u"preserve";
  // Every element counts, an empty one too: what the writers give back
  // must read again.
  if (HP->FStackLevel >= MaxXMLDepth)
    throw EHtXML(Format(SXMLTooDeep, {MaxXMLDepth, HP->Tokenizer->Position() + 1}));
  if (HP->TagClosed) return nullptr;
  ++HP->FStackLevel;
  while (HP->NextItem()) {
    if (HP->IsCloseTag) {
      if (HP->Tag != FTag)
        throw EHtXML(Format(SXMLTagOrder, {FTag, HP->Tag, HP->Tokenizer->Position() + 1}));
      --HP->FStackLevel;
      return nullptr;
    }
    THTMLTokenType kind = HP->TagType;
    if (HP->Tag.empty() && (kind == htIdent || kind == htSpace || kind == htString)) {
      if ((kind == htSpace || IsBlank(HP->Value)) && !FPreserveSpace) {
        FContent += HP->Value;
      } else if (Count() == 0 && FContent.empty()) {
        FContent = HP->Value;
      } else {
        THtNode* t = THtNode::CreateChild(StaticClass());
        t->FContent = HP->Value;
      }
      continue;
    }
    const THtNodeClass* cls = GetElementClass(HP->Tag);
    THtXMLNode* child = AsXML(THtNode::CreateChild(cls ? cls : StaticClass()));
    if (!child) {
      // A class of another family cannot build XML: a plain node does.
      DeleteChild(LastChild());
      child = AsXML(THtNode::CreateChild(StaticClass()));
    }
    child->TagType = kind;
    if (kind == htDirective && StrStartsWith(HP->Value, u"xml ") &&
        LowerCase(HP->Value).find(u"utf-8") != String::npos)
      HP->ChangeEncoding(heUTF8, 0);
    if (!HP->Tag.empty())
      child->InternalParse(HP);
    else
      child->FContent = HP->Value;
  }
  --HP->FStackLevel;
  return nullptr;
}

// --- values and names -------------------------------------------------------------

String THtXMLNode::Value() const {
  String r = FContent;
  if (!FTag.empty() && FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag.empty()) r += c->FContent;
  return r;
}

void THtXMLNode::SetValue(const String& AValue) {
  if (!FTag.empty() && FContent.empty() && FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag.empty()) {
        c->FContent = AValue;
        return;
      }
  FContent = AValue;
}

String THtXMLNode::LocalName() const {
  size_t i = FTag.find(u':');
  return i == String::npos ? FTag : FTag.substr(i + 1);
}

String THtXMLNode::Prefix() const {
  size_t i = FTag.find(u':');
  return i == String::npos ? String() : FTag.substr(0, i);
}

// --- tree editing and navigation --------------------------------------------------

namespace {

int StepCount(StringView Path) { return 1 + static_cast<int>(std::count(Path.begin(), Path.end(), u'/')); }

}  // namespace

THtXMLNode* THtXMLNode::Add(StringView AName) {
  CheckRoom(this, StepCount(AName));
  return AddPath(AName);
}

THtXMLNode* THtXMLNode::AddPath(StringView AName) {
  THtXMLNode* n = this;
  for (;;) {
    size_t slash = AName.find(u'/');
    THtXMLNode* c = AsXML(n->THtNode::CreateChild(StaticClass()));
    c->SetTag(AName.substr(0, slash));
    c->TagType = htIdent;
    if (slash == StringView::npos) return c;
    n = c;
    AName = AName.substr(slash + 1);
  }
}

THtXMLNode* THtXMLNode::AddNode(THtXMLNode* Node) {
  if (Node) CheckRoom(this, SubtreeDepth(Node));
  THtNode::AddNode(Node);
  return Node;
}

THtXMLNode* THtXMLNode::InsertNode(int Index, THtXMLNode* Node) {
  HT_ASSERT(Node && Node != this && !HasAsParent(Node), "htxml");
  CheckRoom(this, SubtreeDepth(Node));
  if (Index < 0 || Index > Count()) throw EHtXML(Format(SXMLNodeIndex, {Index}));
  if (Node->FParent && Node->FParent->FNodes) {
    THtNodeList* old = Node->FParent->FNodes;
    int i = old->RemoveItem(Node);
    // Taken out of this very list before the index: one place to the left.
    if (old == FNodes && i >= 0 && i < Index) --Index;
  }
  GetNodes()->Insert(Index, Node);
  Node->FParent = this;
  return Node;
}

void THtXMLNode::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EHtXML(Format(SXMLNodeIndex, {Index}));
  FNodes->Delete(Index);
}

void THtXMLNode::Extract(THtXMLNode* Node) {
  if (!Node || !FNodes || FNodes->RemoveItem(Node) < 0) return;
  Node->FParent = nullptr;
  Node->FNextSibling = nullptr;
}

THtXMLNode* THtXMLNode::GetCreateNode(StringView NodeName) {
  THtXMLNode* n = this;
  for (;;) {
    size_t slash = NodeName.find(u'/');
    StringView first = NodeName.substr(0, slash);
    THtXMLNode* found = nullptr;
    if (n->FNodes)
      for (THtNode* c : *n->FNodes)
        if (c->FTag == first && (found = AsXML(c))) break;
    // From the first missing element on, the rest of the path is new.
    if (!found) return n->Add(NodeName);
    if (slash == StringView::npos) return found;
    n = found;
    NodeName = NodeName.substr(slash + 1);
  }
}

THtXMLNode* THtXMLNode::GetNode(int Index) const {
  if (Index < 0 || Index >= Count()) throw EHtXML(Format(SXMLNodeIndex, {Index}));
  return static_cast<THtXMLNode*>(FNodes->GetNode(Index));
}

String THtXMLNode::SafeNodeValue(StringView NodeName) const {
  THtXMLNode* n = AsXML(THtNode::NodebyName(NodeName));
  return n ? n->Value() : String();
}

void THtXMLNode::SortbyAttr(StringView AttrName, bool Asc) {
  if (Count() > 0) FNodes->SortbyAttr(AttrName, scCaseSensitive, Asc);
}

void THtXMLNode::RemoveNamespaces() {
  std::vector<THtNode*> todo{this};
  while (!todo.empty()) {
    THtNode* n = todo.back();
    todo.pop_back();
    if (!n->FNodes) continue;
    for (THtNode* c : *n->FNodes) {
      size_t i = c->FTag.find(u':');
      if (i != String::npos) c->SetTag(StringView(c->FTag).substr(i + 1));
      if (c->Is<THtXMLNode>()) todo.push_back(c);
    }
  }
}

void THtXMLNode::LowerAttributes() {
  if (!FAttributes) return;
  THtAttributes& a = *FAttributes;
  for (int i = 0; i < a.Count; ++i) a.List[static_cast<size_t>(i)].Name = LowerCase(a.GetName(i));
  // Lookups bisect: the new names must be in the list's order again.
  std::stable_sort(a.List.begin(), a.List.begin() + a.Count,
                   [&a](const THtAttribute& L, const THtAttribute& R) {
                     return a.CompareNames(L.Name, R.Name) < 0;
                   });
}

void THtXMLNode::CopyAttributesFrom(const THtXMLNode* XN) {
  if (!XN || !XN->FAttributes || XN->FAttributes->Count == 0) return;
  std::vector<THtAttribute> items(XN->FAttributes->List.begin(),
                                  XN->FAttributes->List.begin() + XN->FAttributes->Count);
  if (FAttributes)
    FAttributes->Clear();
  else
    CreateAttributes();
  for (const THtAttribute& a : items) FAttributes->Add(a.Name, a.Value);
}

void THtXMLNode::Assign(const THtXMLNode* Source) {
  if (!Source || Source == this) return;
  // Everything is copied out of Source before this node's children go:
  // Source may be one of them.
  std::vector<THtAttribute> attrs;
  if (Source->FAttributes)
    attrs.assign(Source->FAttributes->List.begin(),
                 Source->FAttributes->List.begin() + Source->FAttributes->Count);
  std::vector<std::unique_ptr<THtNode>> kids;
  if (Source->FNodes)
    for (THtNode* c : *Source->FNodes) {
      THtXMLNode* x = AsXML(c);
      if (c->FTag.empty() || !x)
        kids.emplace_back(CopyTagless(c));
      else
        kids.emplace_back(x->MetaClass()->CreateXML(x->Code()));
    }
  int depth = 0;
  for (const auto& k : kids) depth = std::max(depth, SubtreeDepth(k.get()));
  CheckRoom(this, depth);
  String tag = Source->FTag;
  if (FNodes) FNodes->Clear();
  if (FAttributes) FAttributes->Clear();
  if (!attrs.empty()) {
    if (!FAttributes) CreateAttributes();
    for (const THtAttribute& a : attrs) FAttributes->Add(a.Name, a.Value);
  }
  for (auto& k : kids) {
    THtNode* n = k.release();
    GetNodes()->Add(n);
    n->FParent = this;
  }
  SetTag(tag);
}

std::unique_ptr<THtXMLNode> THtXMLNode::Clone() const {
  auto copyOne = [](const THtXMLNode* X) {
    auto n = std::make_unique<THtXMLNode>();
    n->SetTag(X->FTag);
    n->TagType = X->TagType;
    n->FContent = X->FContent;
    n->CopyAttributesFrom(X);
    return n;
  };
  std::unique_ptr<THtXMLNode> root = copyOne(this);
  // Pairs of an original and its copy whose children are still to copy:
  // no recursion, the tree may be deeper than the call stack allows.
  std::vector<std::pair<const THtXMLNode*, THtXMLNode*>> todo{{this, root.get()}};
  while (!todo.empty()) {
    auto [from, to] = todo.back();
    todo.pop_back();
    if (!from->FNodes) continue;
    for (THtNode* c : *from->FNodes) {
      const THtXMLNode* x = AsXML(c);
      std::unique_ptr<THtXMLNode> copy(x ? copyOne(x) : std::unique_ptr<THtXMLNode>(CopyTagless(c)));
      to->GetNodes()->Add(copy.get());
      copy->FParent = to;
      THtXMLNode* made = copy.release();
      if (x && x->FNodes) todo.emplace_back(x, made);
    }
  }
  return root;
}

// --- setting values by path ---------------------------------------------------------

namespace {

// Sets AValue with step S on N; True when some node took it. Missing
// elements of plain tag steps are appended where Create allows (never on
// the way down a descendant step: a path that matched nowhere makes one
// element, at the node the step started from).
bool SetByStep(TXPathProcessor& XP, PXPathNode S, THtXMLNode* N, const String& AValue, bool Create,
               int Depth = 0) {
  // A path may go up and down again ("a/../a/..") without the tree getting
  // deeper, so the steps themselves are bounded: no real path nests anywhere
  // near this many, and the call stack stays small.
  if (Depth > 2 * MaxXMLDepth) throw EHtXML(Format(SXPathSetTooDeep, {2 * MaxXMLDepth}));
  // "..", "current" and attribute steps follow one another in a loop; a step
  // that moved up counts as taken, whatever the steps after it find.
  bool upped = false;
  for (;;) {
    if (S->Kind == xkAttr) {
      N->SetAttr(S->Tag, AValue);
      return true;
    }
    if (S->Kind != xkParent && S->Kind != xkCurrent) break;
    THtXMLNode* p = AsXML(S->Kind == xkParent ? N->FParent : XP.Current);
    if (!p) return upped;
    if (!S->Next) {
      p->SetValue(AValue);
      return true;
    }
    S = S->Next;
    N = p;
    Create = true;
    upped = true;
  }
  bool matched = false;
  for (int i = 0; i < N->Count(); ++i) {
    THtXMLNode* c = AsXML(N->FNodes->GetNode(i));
    if (!c) continue;
    if (S->All && SetByStep(XP, S, c, AValue, false, Depth + 1)) matched = true;
    if ((S->Kind == xkAsterisk || c->FTag == S->Tag) && XP.Matches(S, c)) {
      matched = true;
      if (S->Next) {
        SetByStep(XP, S->Next, c, AValue, true, Depth + 1);
      } else {
        c->SetValue(AValue);
        if (!S->All) return true;
      }
    }
  }
  if (matched || !Create || S->Kind != xkTag || !S->Conditions.empty() || S->Tag.empty())
    return matched || upped;
  // The plain tag steps from here on each add one element below the last:
  // all of them must fit before the first is added.
  int chain = 0;
  for (PXPathNode t = S; t && t->Kind == xkTag && t->Conditions.empty() && !t->Tag.empty(); t = t->Next)
    ++chain;
  THtXMLNode::CheckRoom(N, chain);
  THtXMLNode* n = N->Add(S->Tag);
  if (S->Next)
    SetByStep(XP, S->Next, n, AValue, true, Depth + 1);
  else
    n->SetValue(AValue);
  return true;
}

}  // namespace

void THtXMLNode::XPathSet(const String& APath, const String& AValue) {
  TXPathProcessor xp(APath);
  if (PXPathNode s = xp.First()) SetByStep(xp, s, this, AValue, true);
}

// --- processing instructions -------------------------------------------------------

void THtXMLNode::AddProcessingInstruction(const String& PI) { FProcessingInstructions.push_back(PI); }

String THtXMLNode::GetPIAttribute(StringView PIName, StringView AttrName) const {
  String prefix = String(PIName) + u" ";
  for (const String& pi : FProcessingInstructions) {
    if (!StrStartsWith(pi, prefix)) continue;
    try {
      THtXMLNode n(u"<" + pi + u"/>");
      return n.GetAttribute(AttrName);
    } catch (const Exception&) {
      return String();
    }
  }
  return String();
}

}  // namespace ht
