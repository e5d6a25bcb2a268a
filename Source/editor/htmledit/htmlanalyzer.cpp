// The pasted-fragment analyser. Walks are iterative: a pasted fragment may
// nest deeper than the call stack allows.
#include "editor/htmledit/htmlanalyzer.h"

#include <algorithm>
#include <vector>

#include "htmldraw/dom/element.h"
#include "htmlpars/node.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"

namespace ht {

namespace {

bool IsTextNode(const THtNode* N) { return N->Tag().empty(); }

bool IsBlankText(const String& S) {
  return std::all_of(S.begin(), S.end(), [](Char c) { return c <= u' '; });
}

bool IsWhiteText(const String& S) {
  return std::all_of(S.begin(), S.end(),
                     [](Char c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\u00A0'; });
}

// The node after N in document order inside Root's subtree, skipping N's
// children when SkipChildren; nil after the last one.
THtNode* NextIn(const THtNode* N, const THtNode* Root, bool SkipChildren) {
  if (!SkipChildren && N->Count() > 0) return N->GetNode(0);
  for (const THtNode* n = N; n && n != Root; n = n->Parent())
    if (n->NextSibling()) return n->NextSibling();
  return nullptr;
}

bool IsHeading(const String& T) { return T.size() == 2 && T[0] == u'h' && T[1] >= u'1' && T[1] <= u'6'; }

bool OneOf(const String& T, std::initializer_list<StringView> Tags) {
  return std::any_of(Tags.begin(), Tags.end(), [&](StringView s) { return StringView(T) == s; });
}

}  // namespace

THtmlAnalyzer::THtmlAnalyzer(const String& HTML) {
  fNode = NewObject<THtmlNode>();
  fNode->Parse(HTML);
  // Blank text after a block is the pasting program's line ends.
  if (fNode->Count() > 1 && IsBlockTag(fNode->GetNode(0)->Tag()))
    while (fNode->Count() >= 2) {
      THtNode* last = fNode->LastChild();
      if (!IsTextNode(last) || !IsBlankText(last->Content())) break;
      fNode->DeleteChild(last);
    }
  if (fNode->Count() == 1) {
    THtmlNode* child = fNode->GetNode(0);
    const THTMLTokenType kind = child->TagType;
    if (!IsTextNode(child) && child->ClassType() == fNode->ClassType() && kind != htComment &&
        kind != htDirective && kind != htCData && kind != htCustom && child->Tag() != u"!" &&
        child->Tag() != u"?") {
      fNode->CopyAttributesFrom(child);
      fNode->SetTag(child->Tag());
      child->MoveChildrentoParent(true);
      fNode->DeleteChild(child);
      if (fNode->Tag() == u"body") fNode->SetTag(u"");
      return;
    }
  }
  fNode->SetTag(u"");
}

THtmlAnalyzer::~THtmlAnalyzer() { FreeObject(fNode); }

bool THtmlAnalyzer::IsBlockTag(StringView Tag) {
  static constexpr StringView kBlocks[] = {
      u"div",  u"p",      u"li",       u"ul",       u"ol", u"html", u"address", u"blockquote", u"body",
      u"dd",   u"dl",     u"dt",       u"fieldset", u"form", u"frame", u"frameset", u"h1",     u"h2",
      u"h3",   u"h4",     u"h5",       u"h6",       u"noframes", u"center", u"dir", u"hr",   u"menu",
      u"pre",  u"td",     u"th",       u"tr",       u"table", u"thead", u"tbody", u"tfoot",  u"caption"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), Tag) != std::end(kBlocks);
}

bool THtmlAnalyzer::OwnTagIsBlock() const { return fNode->Tag() != u"body" && IsBlockTag(fNode->Tag()); }

THtmlNode* THtmlAnalyzer::FirstNode() {
  if (!fNode->Tag().empty() || fNode->Count() == 0) return fNode;
  return fNode->GetNode(0);
}

THtmlNode* THtmlAnalyzer::FindNode(const String& Tag) {
  for (THtNode* n = fNode->Count() ? fNode->GetNode(0) : nullptr; n; n = NextIn(n, fNode, false))
    if (n->Tag() == Tag) return static_cast<THtmlNode*>(n);
  return nullptr;
}

bool THtmlAnalyzer::HasRootTag(const String& Tag) {
  for (int i = 0; i < fNode->Count(); ++i)
    if (fNode->GetNode(i)->Tag() == Tag) return true;
  return false;
}

bool THtmlAnalyzer::NodeHasBlocks(THtNode* ANode) {
  if (!ANode) return false;
  THtNode* first = ANode->FirstChildTag();
  for (THtNode* n = first; n; n = NextIn(n, ANode, false))
    if (IsBlockTag(n->Tag())) return true;
  return false;
}

bool THtmlAnalyzer::IsBlockOrHasBlocks(THtNode* Node) { return Node && (IsBlockTag(Node->Tag()) || NodeHasBlocks(Node)); }

void THtmlAnalyzer::DeleteLeadingText() {
  while (fNode->Count() > 0 && IsTextNode(fNode->GetNode(0))) fNode->DeleteChild(fNode->GetNode(0));
}

void THtmlAnalyzer::DeleteTrailingText() {
  while (fNode->Count() > 0 && IsTextNode(fNode->LastChild())) fNode->DeleteChild(fNode->LastChild());
}

void THtmlAnalyzer::CheckListItems() {
  THtmlNode* list = nullptr;
  for (int i = 0; i < fNode->Count();) {
    THtNode* n = fNode->GetNode(i);
    if (n->Tag() == u"li") {
      if (!list) {
        list = NewObject<THtmlNode>(u"ul");
        list->SetParent(fNode);
        fNode->Nodes()->Insert(i, list);
        ++i;
      }
      list->AddNode(n);
    } else if (list && IsTextNode(n) && IsWhiteText(n->Content())) {
      list->AddNode(n);
    } else {
      list = nullptr;
      ++i;
    }
  }
}

void THtmlAnalyzer::RemoveUnallowedBlocks(TElement* TopNode) {
  // Finds the block the content would land in; what to remove from the
  // fragment there is not decided, so nothing changes.
  for (TElement* e = TopNode; e && !IsBlockTag(e->Tag()); e = e->Parent()) {
  }
}

bool THtmlAnalyzer::NeedsBlockSplit(TElement* E) {
  TElement* b = E;
  while (b && !IsBlockTag(b->Tag())) b = b->Parent();
  if (!b) return false;
  const String& bt = b->Tag();
  if (OneOf(bt, {u"html", u"body", u"td", u"th", u"table", u"dl", u"dd", u"blockquote", u"ul", u"ol"})) return false;
  const bool paraLike = IsHeading(bt) || bt == u"p";
  const bool itemLike = paraLike || bt == u"li";
  THtNode* root = fNode;
  for (THtNode* n = FirstNode(); n;) {
    const String& t = n->Tag();
    if (itemLike && (IsHeading(t) || OneOf(t, {u"p", u"li", u"table"}))) return true;
    if (paraLike && OneOf(t, {u"ol", u"ul", u"dl", u"blockquote"})) return true;
    // Any other block beside other content (a converted document's "div"
    // after its "style") cannot stand inside a paragraph or heading.
    if (paraLike && n != root && IsBlockTag(t)) return true;
    if (n == root) {
      // The fragment is one element lifted into the root: walk its content.
      n = n->Count() ? n->GetNode(0) : nullptr;
      continue;
    }
    n = NextIn(n, root, IsBlockTag(t));
  }
  return false;
}

void THtmlAnalyzer::RemoveInheritedInline(TElement* E) {
  auto inherited = [E](const String& Tag) {
    for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
      if (p->Tag() == Tag) return true;
    return E && E->Tag() == Tag;
  };
  const String own = fNode->Tag();
  if (OneOf(own, {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"}) &&
      !(fNode->Attributes() && fNode->Attributes()->Count > 0) && inherited(own))
    fNode->SetTag(u"");  // a lifted single element: its content stays
  for (bool changed = true; changed;) {
    changed = false;
    THtNode* first = fNode->FirstChildTag();
    if (!first) return;
    for (int i = fNode->Nodes()->IndexOf(first); i >= 0 && i < fNode->Count(); ++i) {
      auto* n = fNode->GetNode(i);
      if (!OneOf(n->Tag(), {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"})) continue;
      if (n->Attributes() && n->Attributes()->Count > 0) continue;
      if (!inherited(n->Tag())) continue;
      n->MoveChildrentoParent(true);
      fNode->DeleteChild(n);
      changed = true;
      break;
    }
  }
}

bool THtmlAnalyzer::PlainText() {
  if (!fNode->Tag().empty() && fNode->Tag() != u"body") return false;
  for (int i = 0; i < fNode->Count(); ++i)
    if (!IsTextNode(fNode->GetNode(i))) return false;
  return true;
}

bool THtmlAnalyzer::HasBlocks() { return NodeHasBlocks(fNode) || OwnTagIsBlock(); }

bool THtmlAnalyzer::HasInline() {
  for (THtNode* n = fNode; n; n = NextIn(n, fNode, false)) {
    const String& t = n->Tag();
    if (t.empty() || IsBlockTag(t)) continue;
    const THTMLTokenType k = n->TagType;
    if (k == htScript || k == htStyle || k == htComment || k == htDirective || t == u"script" || t == u"style" ||
        t == u"!" || t == u"?")
      continue;
    return true;
  }
  return false;
}

bool THtmlAnalyzer::HasTableCells() {
  for (THtNode* n = fNode; n; n = NextIn(n, fNode, false))
    if (n->Tag() == u"td" || n->Tag() == u"th") return true;
  return false;
}

bool THtmlAnalyzer::SingleBlock() {
  if (fNode->Count() == 1 && IsBlockTag(fNode->GetNode(0)->Tag())) return true;
  return OwnTagIsBlock();
}

String THtmlAnalyzer::LeadingText() {
  if (fNode->Count() == 0) return String();
  if (!fNode->Tag().empty() && fNode->Tag() != u"body" && SingleBlock()) return String();
  String s;
  for (int i = 0; i < fNode->Count() && IsTextNode(fNode->GetNode(i)); ++i) s += fNode->GetNode(i)->Content();
  return s;
}

String THtmlAnalyzer::TrailingText() {
  if (fNode->Count() == 0) return String();
  if (!fNode->Tag().empty() && fNode->Tag() != u"body" && SingleBlock()) return String();
  int i = fNode->Count();
  while (i > 0 && IsTextNode(fNode->GetNode(i - 1))) --i;
  // A fragment of text only has no trailing part: it is all leading.
  if (i == 0) return String();
  String s;
  for (; i < fNode->Count(); ++i) s += fNode->GetNode(i)->Content();
  return s;
}

}  // namespace ht
