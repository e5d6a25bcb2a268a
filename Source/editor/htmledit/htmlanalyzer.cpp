// The pasted-fragment analyser. Walks are iterative: a pasted fragment may
// nest deeper than the call stack allows.
#include "editor/htmledit/htmlanalyzer.h"

#include <algorithm>
#include <vector>

#include "htmldraw/dom/element.h"
#include "htmlpars/node.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

// Text nodes are told by their empty tag. A root whose tag was emptied would pass as well, so the
// callers ask this of child nodes and not of the root.
bool IsTextNode(const THtNode* N) { return N->Tag().empty(); }

// Control characters count as blank here and a no-break space does not; an empty string is blank.
bool IsBlankText(const String& S) {
  return std::all_of(S.begin(), S.end(), [](Char c) { return c <= u' '; });
}

// Unlike IsBlankText this takes a no-break space as white, and of the control characters it
// accepts just tab and the two line ends. An empty string is white.
bool IsWhiteText(const String& S) {
  return std::all_of(S.begin(), S.end(),
                     [](Char c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\u00A0'; });
}

// The node after N in document order inside Root's subtree, skipping N's
// children when SkipChildren; nil after the last one.
THtNode* NextIn(const THtNode* N, const THtNode* Root, bool SkipChildren) {
  if (!SkipChildren && N->Count() > 0) return N->GetNode(0);
  // With no child to enter, climbs from N until an ancestor has a next sibling. The climb stops at
  // Root before looking at its siblings, so the walk cannot leave the subtree, and starting at a
  // childless Root gives nil.
  for (const THtNode* n = N; n && n != Root; n = n->Parent())
    if (n->NextSibling()) return n->NextSibling();
  return nullptr;
}

// The digit test keeps "hr" out, which has the same length and first letter. Upper case tags do
// not match.
bool IsHeading(const String& T) { return T.size() == 2 && T[0] == u'h' && T[1] >= u'1' && T[1] <= u'6'; }

bool OneOf(const String& T, std::initializer_list<StringView> Tags) {
  return std::any_of(Tags.begin(), Tags.end(), [&](StringView s) { return StringView(T) == s; });
}

}  // namespace

// Parses the fragment and, where one element is all it holds, lifts that element into the root:
// "<p>a</p>" followed by a line end becomes a root tagged "p" with the text "a" as its child. With
// several top nodes the root keeps an empty tag. The other methods rely on this, asking the root's
// tag for a lifted element and its children for the content.
THtmlAnalyzer::THtmlAnalyzer(const String& HTML) {
  fNode = NewObject<THtmlNode>();
  fNode->Parse(HTML);
  // Blank text after a block is the pasting program's line ends.
  if (fNode->Count() > 1 && IsBlockTag(fNode->GetNode(0)->Tag()))
    while (fNode->Count() >= 2) {
      // The last node is fetched anew after each deletion. The count of two in the loop's
      // condition keeps the leading block itself from being considered.
      THtNode* last = fNode->LastChild();
      if (!IsTextNode(last) || !IsBlankText(last->Content())) break;
      fNode->DeleteChild(last);
    }
  if (fNode->Count() == 1) {
    THtmlNode* child = fNode->GetNode(0);
    const THTMLTokenType kind = child->TagType;
    // Comments, directives and the like stay children, since the root is to stand for a real
    // element. The class test limits the lift to a child of the root's own kind.
    if (!IsTextNode(child) && child->ClassType() == fNode->ClassType() && kind != htComment &&
        kind != htDirective && kind != htCData && kind != htCustom && child->Tag() != u"!" &&
        child->Tag() != u"?") {
      // The order matters: attributes and tag are read from the child while it exists, and its
      // children move up to the root before it is deleted, or they would go with it.
      fNode->CopyAttributesFrom(child);
      fNode->SetTag(child->Tag());
      child->MoveChildrentoParent(true);
      fNode->DeleteChild(child);
      // A lifted body is a mere wrapper, so its tag is emptied and its content reads like a
      // fragment of several nodes. The attributes copied from it stay on the root.
      if (fNode->Tag() == u"body") fNode->SetTag(u"");
      return;
    }
  }
  fNode->SetTag(u"");
}

// The analyser owns the tree, so nodes handed out by FirstNode and FindNode are valid no longer
// than it lives.
THtmlAnalyzer::~THtmlAnalyzer() { FreeObject(fNode); }

bool THtmlAnalyzer::IsBlockTag(StringView Tag) {
  // The comparison is exact and the table lower case; the tag is not folded first, as FateOf does
  // for the cleaner.
  static constexpr StringView kBlocks[] = {
      u"div",  u"p",      u"li",       u"ul",       u"ol", u"html", u"address", u"blockquote", u"body",
      u"dd",   u"dl",     u"dt",       u"fieldset", u"form", u"frame", u"frameset", u"h1",     u"h2",
      u"h3",   u"h4",     u"h5",       u"h6",       u"noframes", u"center", u"dir", u"hr",   u"menu",
      u"pre",  u"td",     u"th",       u"tr",       u"table", u"thead", u"tbody", u"tfoot",  u"caption"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), Tag) != std::end(kBlocks);
}

// "body" is in the block table because it ends the search for an enclosing block, but as the
// fragment's own tag it is no pasted block.
bool THtmlAnalyzer::OwnTagIsBlock() const { return fNode->Tag() != u"body" && IsBlockTag(fNode->Tag()); }

THtmlNode* THtmlAnalyzer::FirstNode() {
  // Gives the root for a lifted element and also for an empty fragment, so the result is never
  // nil.
  if (!fNode->Tag().empty() || fNode->Count() == 0) return fNode;
  return fNode->GetNode(0);
}

THtmlNode* THtmlAnalyzer::FindNode(const String& Tag) {
  // The search begins below the root: the tag of a lifted element is not found here, though its
  // descendants are.
  for (THtNode* n = fNode->Count() ? fNode->GetNode(0) : nullptr; n; n = NextIn(n, fNode, false))
    if (n->Tag() == Tag) return static_cast<THtmlNode*>(n);
  return nullptr;
}

bool THtmlAnalyzer::HasRootTag(const String& Tag) {
  // Looks at the top level alone. For a lifted element these are its children, not the element
  // itself.
  for (int i = 0; i < fNode->Count(); ++i)
    if (fNode->GetNode(i)->Tag() == Tag) return true;
  return false;
}

bool THtmlAnalyzer::NodeHasBlocks(THtNode* ANode) {
  if (!ANode) return false;
  // ANode's own tag is not counted. Texts met on the way have an empty tag, which is not in the
  // block table, so they need no test of their own.
  THtNode* first = ANode->FirstChildTag();
  for (THtNode* n = first; n; n = NextIn(n, ANode, false))
    if (IsBlockTag(n->Tag())) return true;
  return false;
}

bool THtmlAnalyzer::IsBlockOrHasBlocks(THtNode* Node) { return Node && (IsBlockTag(Node->Tag()) || NodeHasBlocks(Node)); }

// Any text goes, blank or not, up to the first tagged node. For a lifted element this is the text
// at the start of its own content.
void THtmlAnalyzer::DeleteLeadingText() {
  while (fNode->Count() > 0 && IsTextNode(fNode->GetNode(0))) fNode->DeleteChild(fNode->GetNode(0));
}

void THtmlAnalyzer::DeleteTrailingText() {
  while (fNode->Count() > 0 && IsTextNode(fNode->LastChild())) fNode->DeleteChild(fNode->LastChild());
}

// Gathers loose items at the top level into new "ul" lists: item, line end, item, "p" becomes one
// list holding the first three nodes, then the "p". White text before the first item stays
// outside, since no list is open yet.
void THtmlAnalyzer::CheckListItems() {
  // A lifted list's items are in their list already.
  if (OneOf(fNode->Tag(), {u"ul", u"ol", u"menu", u"dir"})) return;
  THtmlNode* list = nullptr;
  for (int i = 0; i < fNode->Count();) {
    THtNode* n = fNode->GetNode(i);
    if (n->Tag() == u"li") {
      if (!list) {
        list = NewObject<THtmlNode>(u"ul");
        // The list goes in just before the item, with its parent set by hand because the insertion
        // is made in the child list directly. Stepping i on then makes it point at the same item
        // again.
        list->SetParent(fNode);
        fNode->Nodes()->Insert(i, list);
        ++i;
      }
      // The index stays put: the item moves out of the root into the list, so the next node to
      // look at slides into place i.
      list->AddNode(n);
    } else if (list && IsTextNode(n) && IsWhiteText(n->Content())) {
      list->AddNode(n);
    } else {
      // Any other node closes the list, so items after it start a new one and the order of the
      // content is kept.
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

// Tells whether the fragment holds a block that cannot stand inside the block around E (E itself
// included). A paragraph or heading is split by any block in the fragment's content, a list item
// by headings, paragraphs, items and tables.
bool THtmlAnalyzer::NeedsBlockSplit(TElement* E) {
  TElement* b = E;
  while (b && !IsBlockTag(b->Tag())) b = b->Parent();
  if (!b) return false;
  const String& bt = b->Tag();
  // These containers can take blocks as they are. Blocks named neither here nor below, such as
  // "div" and "pre", leave both flags false and give false at the end of the walk.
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
    // The content of a block that passed the tests is not entered: pasting text followed by a "ul"
    // into an "li" gives false, because the items inside that "ul" are not held against the outer
    // item.
    n = NextIn(n, root, IsBlockTag(t));
  }
  return false;
}

// Unwraps top-level formatting elements that E or an ancestor of it already provides, keeping
// their content. Stop, when given, is the top-level node at which the scan ends, and a lifted root
// then keeps its tag. With a nil E nothing counts as inherited.
void THtmlAnalyzer::RemoveInheritedInline(TElement* E, THtNode* Stop) {
  auto inherited = [E](const String& Tag) {
    for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
      if (p->Tag() == Tag) return true;
    return E && E->Tag() == Tag;
  };
  const String own = fNode->Tag();
  if (!Stop && OneOf(own, {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"}) &&
      !(fNode->Attributes() && fNode->Attributes()->Count > 0) && inherited(own))
    fNode->SetTag(u"");  // a lifted single element: its content stays
  // Each unwrapping restarts the scan, because the children that moved up may be redundant
  // themselves. Inside both "b" and "i", "<b><i>x</i></b>y" becomes "<i>x</i>y" in the first pass
  // and "xy" in the second. A pass that unwraps nothing ends the loop.
  for (bool changed = true; changed;) {
    changed = false;
    THtNode* first = fNode->FirstChildTag();
    if (!first) return;
    for (int i = fNode->Nodes()->IndexOf(first); i >= 0 && i < fNode->Count(); ++i) {
      auto* n = fNode->GetNode(i);
      if (n == Stop) break;
      if (!OneOf(n->Tag(), {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"})) continue;
      // An element with attributes may carry a style or class that the surroundings do not give,
      // so it stays.
      if (n->Attributes() && n->Attributes()->Count > 0) continue;
      if (!inherited(n->Tag())) continue;
      n->MoveChildrentoParent(true);
      fNode->DeleteChild(n);
      changed = true;
      break;
    }
  }
}

// A lifted element is never plain, whatever it holds; an empty fragment is.
bool THtmlAnalyzer::PlainText() {
  if (!fNode->Tag().empty() && fNode->Tag() != u"body") return false;
  for (int i = 0; i < fNode->Count(); ++i)
    if (!IsTextNode(fNode->GetNode(i))) return false;
  return true;
}

bool THtmlAnalyzer::HasBlocks() { return NodeHasBlocks(fNode) || OwnTagIsBlock(); }

// Starts at the root, so a lifted "b" counts. Any tag that is neither in the block table nor a
// script, style sheet, comment or directive is taken as inline.
bool THtmlAnalyzer::HasInline() {
  for (THtNode* n = fNode; n; n = NextIn(n, fNode, false)) {
    const String& t = n->Tag();
    if (t.empty() || IsBlockTag(t)) continue;
    const THTMLTokenType k = n->TagType;
    // Both the token type and the tag are asked, so that a node is passed over whichever of the
    // two marks it.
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
  // The lift goes one level deep, so this case is real: for a body around one "p" the root has an
  // empty tag and the "p" as its single child.
  if (fNode->Count() == 1 && IsBlockTag(fNode->GetNode(0)->Tag())) return true;
  return OwnTagIsBlock();
}

// Joins the texts before the first tagged node: "a<b>c</b>d" gives "a", and TrailingText gives
// "d". Inside a lifted block the text belongs to that block and is not reported.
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
  // Steps back over the closing run of texts to find where it begins, so that the pieces can be
  // joined in document order.
  int i = fNode->Count();
  while (i > 0 && IsTextNode(fNode->GetNode(i - 1))) --i;
  // A fragment of text only has no trailing part: it is all leading.
  if (i == 0) return String();
  String s;
  for (; i < fNode->Count(); ++i) s += fNode->GetNode(i)->Content();
  return s;
}

}  // namespace ht

// --- the paste cleaner ---------------------------------------------------------------------------

namespace ht {

namespace {

// Folds ASCII letters and leaves all others alone, so the result does not depend on a locale and
// full-width letters never turn into plain ones.
String Lower(StringView S) {
  String r(S);
  for (Char& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c - u'A' + u'a');
  return r;
}

bool In(StringView S, std::initializer_list<StringView> Set) {
  return std::find(Set.begin(), Set.end(), S) != Set.end();
}

// An S shorter than P yields a shorter piece and compares unequal, so no length test is needed.
bool StartsWith(StringView S, StringView P) { return S.substr(0, P.size()) == P; }

bool IsHttpURL(StringView S) {
  const String l = Lower(S.substr(0, 8));
  return StartsWith(l, u"http://") || StartsWith(l, u"https://");
}

// What happens to an element of a pasted fragment.
enum class TFate { Keep, Unwrap, DropWhole };

// Elements whose content is no document text: a browser shows it nowhere
// (scripts, style sheets, a document's head, frames' and fields' sources,
// animation steps), so it goes with them.
constexpr std::initializer_list<StringView> kDroppedWhole = {
    u"head",     u"title",    u"script",   u"style",    u"template",   u"select",         u"datalist",
    u"option",   u"optgroup", u"textarea", u"iframe",   u"frame",      u"frameset",       u"noframes",
    u"noembed",  u"noscript", u"xml",      u"handler",  u"listener",   u"annotation",     u"annotation-xml",
    u"foreignobject"};

// Entries must be lower case, as FateOf folds the tag before looking it up. An element added here
// keeps the global attributes; any of its own must be added to ElementAttribute as well.
constexpr std::initializer_list<StringView> kHtmlKept = {
    // text level
    u"a", u"abbr", u"acronym", u"b", u"bdi", u"bdo", u"big", u"br", u"cite", u"code", u"data", u"del", u"dfn",
    u"em", u"font", u"i", u"img", u"ins", u"kbd", u"mark", u"nobr", u"q", u"rp", u"rt", u"ruby", u"s", u"samp",
    u"small", u"span", u"strike", u"strong", u"sub", u"sup", u"time", u"tt", u"u", u"var", u"wbr",
    // blocks
    u"address", u"article", u"aside", u"blockquote", u"center", u"dd", u"details", u"dir", u"div", u"dl", u"dt",
    u"figcaption", u"figure", u"footer", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"header", u"hgroup", u"hr",
    u"li", u"main", u"menu", u"nav", u"ol", u"p", u"pre", u"section", u"summary", u"ul",
    // tables
    u"table", u"caption", u"colgroup", u"col", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th"};

// Inline SVG drawings and MathML formulas keep their drawing and layout
// elements; links, animation, foreign content and references go.
constexpr std::initializer_list<StringView> kSvgKept = {
    u"svg",  u"g",    u"path",  u"rect",  u"circle", u"ellipse", u"line", u"polyline", u"polygon", u"text",
    u"tspan", u"defs", u"lineargradient", u"radialgradient", u"stop", u"clippath", u"desc", u"symbol"};
// "semantics" is kept while "annotation" and "annotation-xml" are dropped whole, so a formula
// keeps its layout and loses the source text stored beside it.
constexpr std::initializer_list<StringView> kMathKept = {
    u"math",  u"mi",    u"mn",      u"mo",      u"ms",      u"mtext",     u"mrow",    u"msup",  u"msub",
    u"msubsup", u"mfrac", u"msqrt", u"mroot",   u"mstyle",  u"mtable",    u"mtr",     u"mtd",   u"munder",
    u"mover", u"munderover", u"mspace", u"mpadded", u"mphantom", u"menclose", u"mfenced", u"semantics", u"merror"};

// The dropped list is asked first and so would win for a tag entered in two lists. A "form" or
// "o:p" is in none of them and gives way to its content.
TFate FateOf(const String& Tag) {
  const String t = Lower(Tag);
  if (In(t, kDroppedWhole)) return TFate::DropWhole;
  if (In(t, kHtmlKept) || In(t, kSvgKept) || In(t, kMathKept)) return TFate::Keep;
  // Everything else (a document's html and body, forms, buttons, plug-ins
  // with their fallback text, void elements the parser gave the content
  // after them, office and unknown tags) gives way to its content.
  return TFate::Unwrap;
}

// These go with HTML elements. PasteKeepsAttribute lets drawing and formula elements have just the
// id, class and style of them, besides their own.
constexpr std::initializer_list<StringView> kGlobalAttributes = {u"id",    u"class", u"style", u"title",
                                                                 u"lang",  u"dir",   u"align", u"valign",
                                                                 u"width", u"height"};

// Tag and Name must come in lower case. False means that the element has no such attribute of its
// own; PasteKeepsAttribute may still accept the name as a global one.
bool ElementAttribute(StringView Tag, StringView Name) {
  if (Tag == u"a") return In(Name, {u"href", u"name", u"target", u"rel", u"hreflang", u"type"});
  if (Tag == u"img") return In(Name, {u"src", u"alt", u"border", u"hspace", u"vspace"});
  if (Tag == u"table")
    return In(Name, {u"border", u"cellpadding", u"cellspacing", u"bgcolor", u"summary", u"frame", u"rules"});
  if (Tag == u"td" || Tag == u"th")
    return In(Name, {u"colspan", u"rowspan", u"bgcolor", u"nowrap", u"scope", u"headers", u"abbr", u"axis"});
  if (Tag == u"tr") return Name == u"bgcolor";
  if (Tag == u"col" || Tag == u"colgroup") return Name == u"span";
  if (Tag == u"ol") return In(Name, {u"start", u"type", u"reversed"});
  if (Tag == u"ul") return In(Name, {u"type", u"compact"});
  if (Tag == u"li") return In(Name, {u"value", u"type"});
  if (Tag == u"font") return In(Name, {u"color", u"face", u"size"});
  if (Tag == u"hr") return In(Name, {u"size", u"noshade", u"color"});
  if (Tag == u"blockquote" || Tag == u"q" || Tag == u"del" || Tag == u"ins") return In(Name, {u"cite", u"datetime"});
  if (Tag == u"time") return Name == u"datetime";
  if (Tag == u"data") return Name == u"value";
  if (Tag == u"details") return Name == u"open";
  if (In(Tag, kSvgKept))
    return In(Name, {u"viewbox", u"preserveaspectratio", u"x", u"y", u"x1", u"y1", u"x2", u"y2", u"cx", u"cy",
                     u"r", u"rx", u"ry", u"fx", u"fy", u"d", u"points", u"fill", u"fill-opacity", u"fill-rule",
                     u"stroke", u"stroke-width", u"stroke-opacity", u"stroke-linecap", u"stroke-linejoin",
                     u"stroke-dasharray", u"stroke-dashoffset", u"stroke-miterlimit", u"opacity", u"transform",
                     u"offset", u"stop-color", u"stop-opacity", u"gradientunits", u"gradienttransform",
                     u"spreadmethod", u"clip-path", u"clip-rule", u"clippathunits", u"font-size", u"font-family",
                     u"font-weight", u"font-style", u"text-anchor", u"dx", u"dy", u"rotate", u"visibility",
                     u"display"});
  if (In(Tag, kMathKept))
    return In(Name, {u"mathvariant", u"mathsize", u"mathcolor", u"mathbackground", u"display", u"displaystyle",
                     u"scriptlevel", u"fence", u"separator", u"stretchy", u"symmetric", u"largeop",
                     u"movablelimits", u"accent", u"accentunder", u"lspace", u"rspace", u"linethickness",
                     u"notation", u"open", u"close", u"separators", u"columnalign", u"rowalign", u"columnspan",
                     u"rowspan", u"depth", u"form", u"voffset", u"bevelled", u"numalign", u"denomalign"});
  return false;
}

// An attribute that ElementAttribute admits and that holds an address belongs here too, or
// CleanAttributes keeps its value without passing it through PasteSafeURL.
bool IsURLAttribute(StringView Name) { return In(Name, {u"href", u"src", u"cite"}); }

// --- URLs ---

// A relative path whose ".." segments climb above its starting folder.
bool Climbs(StringView Path) {
  // Query and fragment are cut before decoding, so dots in them do not count as path segments,
  // while percent-encoded dots in the path do.
  String p = URLDecode(Path.substr(0, Path.find_first_of(u"?#")));
  // Counts the folders entered so far. "a/../b" runs 1, 0, 1 and stays inside; "a/../../b" runs 1,
  // 0, -1 and climbs. Empty and "." segments change nothing.
  int depth = 0;
  size_t i = 0;
  while (i <= p.size()) {
    size_t e = p.find_first_of(u"/\\", i);
    if (e == String::npos) e = p.size();
    const StringView seg = StringView(p).substr(i, e - i);
    if (seg == u"..") {
      if (--depth < 0) return true;
    } else if (!seg.empty() && seg != u".") {
      ++depth;
    }
    i = e + 1;
  }
  return false;
}

bool PictureDataURL(StringView Rest) {
  // Rest is what follows "data:". Sixteen characters hold the longest type listed, twelve long,
  // with its separator. Requiring ";" or "," after the type refuses a longer name that merely
  // begins like a listed one.
  const String l = Lower(Rest.substr(0, 16));
  for (StringView t : {u"image/png", u"image/jpeg", u"image/jpg", u"image/gif", u"image/bmp", u"image/bitmap"})
    if (StartsWith(l, t) && l.size() > t.size() && (l[t.size()] == u';' || l[t.size()] == u',')) return true;
  return false;
}

// --- style declarations ---

bool HexDigit(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// CSS escapes resolved and comments removed: the text the style engine
// would read, so that "\65 xpression" and "expr/**/ession" show what they
// are.
String PlainCSS(StringView S) {
  String r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    const Char c = S[i];
    if (c == u'/' && i + 1 < S.size() && S[i + 1] == u'*') {
      const size_t e = S.find(u"*/", i + 2);
      // A comment that is never closed swallows the rest of the text.
      i = e == StringView::npos ? S.size() : e + 2;
      continue;
    }
    if (c != u'\\') {
      r += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= S.size()) break;
    // A backslash before a line end continues the line, so both go.
    if (S[i] == u'\n' || S[i] == u'\r' || S[i] == u'\f') {
      ++i;
      continue;
    }
    // Before any other character the backslash just makes it literal, so the character is kept
    // alone.
    if (!HexDigit(S[i])) {
      r += S[i++];
      continue;
    }
    uint32_t cp = 0;
    // Reads at most six hex digits. Setting bit 0x20 folds "A" to "F" onto the small letters: "C"
    // becomes "c" and counts 12. For "\65 xpression" the digits give 0x65, the letter "e".
    for (int n = 0; n < 6 && i < S.size() && HexDigit(S[i]); ++n, ++i)
      cp = cp * 16 + static_cast<uint32_t>(S[i] <= u'9' ? S[i] - u'0' : (S[i] | 0x20) - u'a' + 10);
    // One blank after the digits belongs to the escape and is dropped; it is what separates the
    // digits from a following letter that could be read as one more.
    if (i < S.size() && (S[i] == u' ' || S[i] == u'\t' || S[i] == u'\n')) ++i;
    // Anything outside the basic plane, or a NUL, is no plain text here.
    r += cp == 0 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? u'\uFFFD' : static_cast<Char>(cp);
  }
  return r;
}

// Accepts a property by exact name or by family. Name must be lower case already. Unlisted
// properties are refused, among them "position", "display", custom properties and a word
// processor's "mso-" ones.
bool PlainProperty(StringView Name) {
  static constexpr StringView kExact[] = {
      u"color",          u"background-color", u"background", u"font",           u"line-height",
      u"letter-spacing", u"word-spacing",     u"white-space", u"vertical-align", u"direction",
      u"text-align",     u"text-indent",      u"text-transform", u"text-shadow", u"width",
      u"height",         u"min-width",        u"max-width",  u"min-height",     u"max-height",
      u"list-style-type", u"list-style-position", u"float",   u"clear",          u"table-layout",
      u"border-collapse", u"border-spacing",  u"empty-cells", u"caption-side",  u"word-break",
      u"overflow-wrap",  u"word-wrap",        u"hyphens",    u"tab-size",       u"page-break-before",
      u"page-break-after", u"break-before",   u"break-after", u"text-decoration", u"text-decoration-line",
      u"text-decoration-color", u"text-decoration-style"};
  if (std::find(std::begin(kExact), std::end(kExact), Name) != std::end(kExact)) return true;
  // Must stand before the prefix loop, where "border" would let the image variants in.
  if (StartsWith(Name, u"border-image")) return false;
  for (StringView p : {u"font-", u"margin", u"padding", u"border"})
    if (StartsWith(Name, p) && Name.find_first_not_of(u"abcdefghijklmnopqrstuvwxyz-") == StringView::npos)
      return true;
  return false;
}

// A value without anything that fetches, runs or binds: no url, no
// functions but colours and calc, no markup or escapes.
bool PlainValue(StringView Value) {
  const String v = Lower(Value);
  // The caller has resolved the escapes, so a backslash found here was itself escaped. A semicolon
  // can arrive only from inside quotes or brackets, where Declarations does not split; it refuses
  // the value too.
  if (v.find_first_of(u"\\<>{}@;") != String::npos) return false;
  // Letters from beyond ASCII only in quoted names (fonts): full-width
  // look-alikes of the words below stay out.
  Char quote = 0;
  for (Char c : v) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c > 0x7E) {
      return false;
    }
  }
  // The words are looked for anywhere, in quoted names and inside longer words too: "Curly" is
  // refused for the "url" in it.
  for (StringView bad : {u"url", u"expression", u"behavior", u"binding", u"javascript", u"vbscript", u"image"})
    if (v.find(bad) != String::npos) return false;
  // Walks back from each opening bracket over letters and hyphens to find the function's name. The
  // empty name allows plain grouping, as in "calc((1px + 2px) * 2)"; "linear-gradient(" is not in
  // the list and refuses the value.
  for (size_t p = v.find(u'('); p != String::npos; p = v.find(u'(', p + 1)) {
    size_t b = p;
    while (b > 0 && ((v[b - 1] >= u'a' && v[b - 1] <= u'z') || v[b - 1] == u'-')) --b;
    if (!In(StringView(v).substr(b, p - b), {u"rgb", u"rgba", u"hsl", u"hsla", u"calc", u""})) return false;
  }
  return true;
}

// The declarations of a block, split at the semicolons outside quotes and
// brackets.
std::vector<String> Declarations(StringView S) {
  // Quotes and brackets stay in the pieces. The tail is added even when empty, so there is at
  // least one piece; PasteSafeStyle passes over those without a colon.
  std::vector<String> r;
  String cur;
  int depth = 0;
  Char quote = 0;
  for (Char c : S) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      // Held at zero, so that a stray closing bracket cannot push the depth below it and stop
      // later semicolons from splitting.
      depth = std::max(0, depth - 1);
    } else if (c == u';' && depth == 0) {
      r.push_back(std::move(cur));
      // A string that was moved from has no specified content, so it is emptied before it collects
      // the next declaration.
      cur.clear();
      continue;
    }
    cur += c;
  }
  r.push_back(std::move(cur));
  return r;
}

// --- style rules of a pasted sheet ---

struct TSimpleSelector {
  // An empty part asks nothing of the element. The tag is stored in lower case, the id and classes
  // as written, since Matches compares those exactly.
  String Tag, Id;
  std::vector<String> Classes;
  // A tag weighs 1, a class 100 and an id 10000, so "td.x#y" weighs 10101 and outranks ".note"
  // with 100. "*" adds nothing.
  int Specificity = 0;
};

// A rule with several selectors gives one of these for each selector that parses, all with the
// same declarations, because their weights may differ.
struct TPastedRule {
  TSimpleSelector Selector;
  String Declarations;
  int Order = 0;
};

// A compound of one tag, id and classes ("p", ".note", "td.x#y", "*"); nil
// for anything a browser would match in context (combinators, attributes,
// pseudo-classes), which an inline style cannot express.
bool ParseSimpleSelector(StringView S, TSimpleSelector& Out) {
  // Out is filled while reading, so after false it may hold part of a selector and must not be
  // used.
  const String s = Trim(S);
  if (s.empty()) return false;
  size_t i = 0;
  auto name = [&]() {
    const size_t b = i;
    while (i < s.size() && (s[i] == u'-' || s[i] == u'_' || (s[i] >= u'0' && s[i] <= u'9') ||
                            (s[i] >= u'a' && s[i] <= u'z') || (s[i] >= u'A' && s[i] <= u'Z') || s[i] > 0x7F))
      ++i;
    return s.substr(b, i - b);
  };
  if (s[0] == u'*') {
    ++i;
  } else if (s[0] != u'.' && s[0] != u'#') {
    Out.Tag = Lower(name());
    if (Out.Tag.empty()) return false;
    Out.Specificity += 1;
  }
  while (i < s.size()) {
    // After the tag, each turn takes a marker and a name. A space, ">", ":" or "[" ends a name and
    // arrives here as a marker, which is neither "." nor "#" and so refuses the selector.
    const Char k = s[i++];
    const String n = name();
    if (n.empty()) return false;
    if (k == u'.') {
      Out.Classes.push_back(n);
      Out.Specificity += 100;
    } else if (k == u'#') {
      Out.Id = n;
      Out.Specificity += 10000;
    } else {
      return false;
    }
  }
  return true;
}

std::vector<TPastedRule> ParseRules(StringView CSS) {
  // Comments and escapes go before the braces are looked for, so that a brace inside a comment
  // does not disturb the splitting.
  const String css = PlainCSS(CSS);
  std::vector<TPastedRule> rules;
  size_t i = 0;
  int order = 0;
  while (i < css.size()) {
    const size_t open = css.find_first_of(u"{;", i);
    if (open == String::npos) break;
    const String prelude = Trim(StringView(css).substr(i, open - i));
    if (css[open] == u';') {  // "@import ...;", "@charset ...;": nothing a paste keeps
      i = open + 1;
      continue;
    }
    // The block, with any blocks nested in it.
    size_t e = open + 1;
    int depth = 1;
    // Tracks nesting to find the matching brace: in "@media print{p{color:red}}" the depth runs 1,
    // 2, 1, 0 and the whole inner rule becomes the block. An unclosed block reaches to the end of
    // the sheet, which also ends the outer loop.
    for (; e < css.size(); ++e) {
      depth += css[e] == u'{' ? 1 : css[e] == u'}' ? -1 : 0;
      if (depth == 0) break;
    }
    const String block = css.substr(open + 1, e - open - 1);
    i = e + 1;
    // At-rules (@page, @media, @font-face, @import with a block) give no
    // inline style.
    if (prelude.empty() || prelude[0] == u'@' || block.find(u'{') != String::npos) continue;
    // Each selector of a comma list stands or falls alone: "h1, .a b, p" gives rules for "h1" and
    // "p", and the one with the combinator is left out.
    for (size_t b = 0; b <= prelude.size();) {
      size_t c = prelude.find(u',', b);
      if (c == String::npos) c = prelude.size();
      TPastedRule r;
      if (ParseSimpleSelector(StringView(prelude).substr(b, c - b), r.Selector)) {
        r.Declarations = block;
        r.Order = order++;
        rules.push_back(std::move(r));
      }
      b = c + 1;
    }
  }
  // Sorted from weak to strong, with sheet order kept among equals. InlineRules appends
  // declarations in this order, and in a style attribute the later of two equal properties wins,
  // so the cascade comes out as the sheet meant it.
  std::stable_sort(rules.begin(), rules.end(), [](const TPastedRule& A, const TPastedRule& B) {
    return A.Selector.Specificity < B.Selector.Specificity;
  });
  return rules;
}

// Compares whole words split at blanks, so "note" is not found in "notes". Letter case matters.
bool HasClass(const String& ClassAttr, const String& Name) {
  size_t i = 0;
  while (i < ClassAttr.size()) {
    while (i < ClassAttr.size() && ClassAttr[i] <= u' ') ++i;
    size_t e = i;
    while (e < ClassAttr.size() && ClassAttr[e] > u' ') ++e;
    if (e > i && StringView(ClassAttr).substr(i, e - i) == Name) return true;
    i = e;
  }
  return false;
}

// All parts of the selector must hold. A "*" has none and matches every element it is tried on.
bool Matches(const TSimpleSelector& S, THtNode* N) {
  if (!S.Tag.empty() && Lower(N->Tag()) != S.Tag) return false;
  if (!S.Id.empty() && N->GetAttribute(u"id") != S.Id) return false;
  if (S.Classes.empty()) return true;
  const String cls = N->GetAttribute(u"class");
  return std::all_of(S.Classes.begin(), S.Classes.end(), [&](const String& C) { return HasClass(cls, C); });
}

// Takes the same steps as NextIn, for the cleaner. The next node is worked out from N's links, so
// N must still be in the tree when this is called.
THtNode* NextNodeIn(THtNode* N, THtNode* Root, bool SkipChildren) {
  if (!SkipChildren && N->Count() > 0) return N->GetNode(0);
  for (THtNode* n = N; n && n != Root; n = n->Parent())
    if (n->NextSibling()) return n->NextSibling();
  return nullptr;
}

// Comments and directives can have a tag too, "!" or "?", so an empty tag is not enough to tell
// elements from the rest.
bool IsElementNode(THtNode* N) {
  const THTMLTokenType k = N->TagType;
  return !N->Tag().empty() && k != htComment && k != htDirective && k != htCData && N->Tag() != u"!" &&
         N->Tag() != u"?";
}

bool IsStyleNode(THtNode* N) { return N->TagType == htStyle || Lower(N->Tag()) == u"style"; }

// The text of a style element: raw content, or its children's text when
// the parser built some.
String StyleText(THtNode* N) {
  String s = N->Content();
  if (s.empty()) s = N->TextContent();
  return s;
}

// Pass one: the style sheets and the base a pasted document carries.
void ReadSheetsAndBase(THtmlNode* Root, String& CSS, String& Base) {
  for (THtNode* n = Root->Count() ? Root->GetNode(0) : nullptr; n;) {
    if (IsStyleNode(n)) {
      CSS += StyleText(n);
      // The line end keeps the last word of one sheet from running into the first of the next.
      CSS += u"\n";
      n = NextNodeIn(n, Root, true);
      continue;
    }
    // The first base with a web address wins; relative or other ones are passed over and leave the
    // search open.
    if (Base.empty() && Lower(n->Tag()) == u"base" && IsHttpURL(Trim(n->GetAttribute(u"href"))))
      Base = Trim(n->GetAttribute(u"href"));
    n = NextNodeIn(n, Root, false);
  }
}

void InlineRules(THtmlNode* Root, const std::vector<TPastedRule>& Rules) {
  if (Rules.empty()) return;
  // For "p{color:red}" and ".n{color:blue}", a "p" of class "n" with the style "margin:0" gets
  // "color:red;color:blue;margin:0". Doubled semicolons do no harm, since the empty pieces are
  // skipped when CleanAttributes filters the style.
  for (THtNode* n = Root->Count() ? Root->GetNode(0) : nullptr; n; n = NextNodeIn(n, Root, false)) {
    if (!IsElementNode(n) || IsStyleNode(n)) continue;
    String decl;
    for (const TPastedRule& r : Rules)
      if (Matches(r.Selector, n)) decl += (decl.empty() ? u"" : u";") + Trim(r.Declarations);
    if (decl.empty()) continue;
    // The element's own style comes last and wins.
    const String own = n->GetAttribute(u"style");
    n->SetAttribute(u"style", own.empty() ? decl : decl + u";" + own);
  }
}

// --- a word processor's list paragraphs ---

// The level of a paragraph a word processor marks "mso-list:l0 level2
// lfo1" (a list item it writes as a paragraph with a typed label); 0 for
// any other node.
int OfficeListLevel(THtNode* N, String* Id = nullptr) {
  if (!IsElementNode(N) || Lower(N->Tag()) != u"p") return 0;
  const String style = Lower(N->GetAttribute(u"style"));
  const size_t p = style.find(u"mso-list:");
  if (p == String::npos) return 0;
  // Nine is the length of "mso-list:". In "mso-list:l0 level2 lfo1" the id is then "l0" and the
  // level 2.
  size_t i = p + 9;
  while (i < style.size() && style[i] == u' ') ++i;
  // "ignore" marks the typed label and "none" a paragraph taken out of its list; neither is an
  // item.
  if (style.compare(i, 6, u"ignore") == 0 || style.compare(i, 4, u"none") == 0) return 0;
  if (Id) *Id = style.substr(i, style.find_first_of(u" ;", i) - i);
  const size_t l = style.find(u"level", i);
  const size_t end = style.find(u';', i);
  // A level found beyond the semicolon belongs to another declaration. Without one of its own the
  // paragraph counts as level 1.
  if (l == String::npos || (end != String::npos && l > end)) return 1;
  int level = 0;
  // Stops once the value reaches 10, so a long row of digits cannot overflow: "level123" is read
  // as 12 and clamped to 9, and "level0" becomes 1.
  for (size_t k = l + 5; k < style.size() && style[k] >= u'0' && style[k] <= u'9' && level < 10; ++k)
    level = level * 10 + (style[k] - u'0');
  return std::clamp(level, 1, 9);
}

// Removes the typed label (the span marked "mso-list:Ignore") and gives
// its text.
String TakeOfficeLabel(THtNode* P) {
  for (THtNode* n = P->Count() ? P->GetNode(0) : nullptr; n; n = NextNodeIn(n, P, false)) {
    if (!IsElementNode(n) || Lower(n->GetAttribute(u"style")).find(u"mso-list:ignore") == String::npos) continue;
    // The text is read before the node goes. The walk must end with the deletion, as it could not
    // go on from a freed node. The parent is asked of the node because the label may sit deeper
    // than P's children.
    const String label = n->TextContent();
    n->Parent()->DeleteChild(n);
    return label;
  }
  return String();
}

// "1.", "a)", "iv." number an ordered list; bullets and symbols do not.
bool NumberedLabel(const String& Label) {
  String l;
  for (Char c : Label)
    if (c > u' ' && c != u'\u00A0') l += c;
  // Blanks are already stripped. At least two characters are needed, so the lone letter "o", used
  // as a bullet, is not taken for a number.
  if (l.size() < 2 || (l.back() != u'.' && l.back() != u')')) return false;
  return std::all_of(l.begin(), l.end() - 1, [](Char c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  });
}

// Runs of list paragraphs become lists, nested by their levels.
void MakeOfficeLists(THtmlNode* Root) {
  // Works through the tree with its own stack of parents. A parent with list paragraphs gets its
  // child list rebuilt; one without is left untouched. List paragraphs themselves are not entered.
  std::vector<THtNode*> parents{Root};
  while (!parents.empty()) {
    THtNode* p = parents.back();
    parents.pop_back();
    bool any = false;
    for (int i = 0; i < p->Count(); ++i) {
      THtNode* c = p->GetNode(i);
      if (OfficeListLevel(c) > 0)
        any = true;
      else if (IsElementNode(c))
        parents.push_back(c);
    }
    if (!any) continue;
    std::vector<THtNode*> items;
    for (int i = 0; i < p->Count(); ++i) items.push_back(p->GetNode(i));
    // The nodes are taken out of the list and held by items alone until they are placed in out or
    // in a list, or freed.
    p->ChildNodeList()->ExtractAll();
    std::vector<THtNode*> out;
    // Levels rise strictly from front to back, the innermost list last. Levels 1, 2, 2, 1 open
    // list A, open B inside A's last item, add to B, then close B and add to A.
    std::vector<std::pair<int, THtNode*>> open;  // level, list
    String openId;  // the word processor's list the open lists show
    for (THtNode* c : items) {
      String id;
      const int level = OfficeListLevel(c, &id);
      if (level == 0) {
        // White text between two list paragraphs is discarded, so that it does not break the run;
        // any other node ends all open lists.
        if (!open.empty() && IsTextNode(c) && IsWhiteText(c->Content())) {
          c->SetParent(nullptr);
          FreeObject(c);
          continue;
        }
        open.clear();
        out.push_back(c);
        continue;
      }
      const String label = TakeOfficeLabel(c);
      // Another list of the word processor starts a list of its own.
      if (id != openId) open.clear();
      openId = id;
      while (!open.empty() && open.back().first > level) open.pop_back();
      if (open.empty() || open.back().first < level) {
        // The first item's label decides the kind of the whole list. A paragraph without a label
        // gives a "ul".
        THtNode* list = NewObject<THtmlNode>(NumberedLabel(label) ? u"ol" : u"ul");
        if (open.empty()) {
          out.push_back(list);
        } else {
          // A deeper list goes inside the last item of the list around it, the item it belongs to.
          // Skipped levels add no empty lists: level 3 directly after 1 opens a single list.
          THtNode* host = open.back().second->LastChild();
          (host ? host : open.back().second)->AddNode(list);
        }
        open.emplace_back(level, list);
      }
      c->SetParent(nullptr);
      c->SetTag(u"li");
      open.back().second->AddNode(c);
    }
    // The child list is filled directly, so the parent of each node has to be set separately
    // afterwards.
    p->ChildNodeList()->Assign(out.data(), static_cast<int>(out.size()));
    for (THtNode* n : out) n->SetParent(p);
  }
}

void CleanAttributes(THtNode* N, const String& Tag, const TPasteCleaning& O, const String& Base) {
  THtAttributes* a = N->Attributes();
  if (!a) return;
  // Runs from the last attribute to the first, so that removing one does not shift those still to
  // be looked at.
  for (int i = a->Count - 1; i >= 0; --i) {
    const String name = Lower(a->GetName(i));
    String value = a->GetValue(i);
    bool keep = PasteKeepsAttribute(Tag, name);
    if (keep && !O.KeepStyles && (name == u"style" || name == u"class")) keep = false;
    if (keep && IsURLAttribute(name)) {
      // Only the source of an "img" is judged as a picture, which admits picture data and rules
      // out mail and phone links. An empty result means refused, and the attribute goes.
      value = PasteSafeURL(value, Tag == u"img" && name == u"src", Base);
      keep = !value.empty();
    } else if (keep && name == u"style") {
      value = PasteSafeStyle(value);
      keep = !value.empty();
    } else if (keep && In(Tag, kSvgKept) && Lower(value).find(u"url") != String::npos) {
      // Paint servers and clip paths of the drawing itself only.
      const String v = Lower(PlainCSS(value));
      // "url(#g1)" points into the drawing and stays. The second search begins past the first
      // letter, so a value with another "url" further on is refused.
      keep = StartsWith(Trim(v), u"url(#") && v.find(u"url", 1) == String::npos;
    }
    if (!keep)
      a->ClearAttr(a->GetName(i));
    else if (value != a->GetValue(i))
      a->SetValue(i, value);
  }
}

}  // namespace

bool PasteKeepsElement(StringView Tag) { return FateOf(String(Tag)) == TFate::Keep; }

bool PasteKeepsAttribute(StringView Tag, StringView Name) {
  const String t = Lower(Tag), n = Lower(Name);
  // Runs before the lists are asked, so no prefixed name ("xlink:href") and no event attribute
  // ("onclick") can be let in by an entry there.
  if (n.find(u':') != String::npos || StartsWith(n, u"on")) return false;
  if (In(t, kSvgKept) || In(t, kMathKept)) return ElementAttribute(t, n) || In(n, {u"id", u"class", u"style"});
  return In(n, kGlobalAttributes) || ElementAttribute(t, n);
}

// Gives the URL to store, possibly rewritten, or an empty string for one to be left out. Base
// matters just for paths that leave the document's folder.
String PasteSafeURL(StringView Url, bool ImageSource, StringView Base) {
  // A browser drops leading and trailing blanks and controls and every tab
  // and line break inside; any other control character makes the URL
  // ambiguous.
  size_t b = 0, e = Url.size();
  while (b < e && Url[b] <= u' ') ++b;
  while (e > b && Url[e - 1] <= u' ') --e;
  String u;
  for (size_t i = b; i < e; ++i) {
    const Char c = Url[i];
    if (c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c < u' ' || (c >= 0x7F && c <= 0x9F)) return String();
    u += c;
  }
  if (u.empty()) return String();
  const size_t colon = u.find(u':');
  const size_t stop = u.find_first_of(u"/?#\\");
  // A colon ends a scheme only when it comes before any "/", "?", "#" or backslash: "a/b:c" is a
  // relative path, while in "C:\x" the scheme is "c", which is refused.
  if (colon != String::npos && (stop == String::npos || colon < stop)) {
    const String scheme = Lower(StringView(u).substr(0, colon));
    if (scheme == u"http" || scheme == u"https") return u;
    if (!ImageSource && (scheme == u"mailto" || scheme == u"tel")) return u;
    if (ImageSource && scheme == u"data" && PictureDataURL(StringView(u).substr(colon + 1))) return u;
    return String();
  }
  // A bare fragment or query names no other file, so it needs no base.
  if (u[0] == u'#' || u[0] == u'?') return u;
  // A path from the root, a network path or one that climbs out of the
  // document's folder names a local file unless a web page's base gives it
  // its place on the web.
  if (u[0] == u'/' || u[0] == u'\\' || Climbs(u)) {
    if (!IsHttpURL(Base)) return String();
    String fixed = u;
    // Backslashes become slashes before the path is joined to the base. The joined result is
    // tested again, so that nothing but a web address comes out of this branch.
    std::replace(fixed.begin(), fixed.end(), u'\\', u'/');
    const String joined = CombineURL(Base, fixed);
    return IsHttpURL(joined) ? joined : String();
  }
  return u;
}

String PasteSafeStyle(StringView Style) {
  // Escapes are resolved before the split, and the kept declarations are written from this
  // resolved text, so what was tested is exactly what is stored.
  // "color:red;position:fixed;margin:0" comes back as "color:red;margin:0".
  const String plain = PlainCSS(Style);
  String r;
  for (const String& d : Declarations(plain)) {
    const size_t colon = d.find(u':');
    if (colon == String::npos) continue;
    const String name = Lower(Trim(StringView(d).substr(0, colon)));
    if (!PlainProperty(name) || !PlainValue(StringView(d).substr(colon + 1))) continue;
    if (!r.empty()) r += u";";
    r += Trim(d);
  }
  // Restores a closing semicolon, so that a style such as "color:red;" returns equal to what went
  // in and CleanAttributes need not write it again.
  if (!r.empty() && !Trim(plain).empty() && Trim(plain).back() == u';') r += u";";
  return r;
}

void CleanPastedTree(THtmlNode* Root, const TPasteCleaning& Options) {
  // The order of the passes matters. Lists are recognised by "mso-list" in the style, which
  // cleaning removes; sheets must be read before their elements are dropped; and rules are inlined
  // while classes and ids are still there, so that their declarations pass the same filter as the
  // element's own style. Paragraphs made into items match rules as "li" from here on.
  MakeOfficeLists(Root);
  String css, docBase;
  ReadSheetsAndBase(Root, css, docBase);
  // Sheets given by the caller replace those found in the fragment and are not added to them.
  if (!Options.Sheets.empty()) css = Options.Sheets;
  const String base = IsHttpURL(Options.Base) ? Options.Base : docBase;
  if (Options.InlineRules && Options.KeepStyles && !css.empty()) InlineRules(Root, ParseRules(css));
  // Each parent's child list is rebuilt once: unwrapped elements hand their
  // children to it in their place, so a long run of them costs no more than
  // its length.
  std::vector<THtNode*> parents{Root};
  while (!parents.empty()) {
    THtNode* p = parents.back();
    parents.pop_back();
    if (!p->ChildNodeList() || p->Count() == 0) continue;
    std::vector<THtNode*> pending;  // reversed: the next child at the back
    for (int i = p->Count() - 1; i >= 0; --i) pending.push_back(p->GetNode(i));
    p->ChildNodeList()->ExtractAll();
    std::vector<THtNode*> kept;
    // An unwrapped element puts its children back on pending, first child on top, so they are
    // judged next and land in its place. For a "form" holding "a" and a "b", followed by "d", kept
    // ends as "a", the "b", "d".
    while (!pending.empty()) {
      THtNode* n = pending.back();
      pending.pop_back();
      n->SetParent(nullptr);
      // Text is kept as it is. A CDATA section may have an empty tag as well; it falls through
      // and, being no element, is dropped.
      if (n->Tag().empty() && n->TagType != htCData) {
        kept.push_back(n);
        continue;
      }
      const TFate fate = IsElementNode(n) && !IsStyleNode(n) ? FateOf(n->Tag()) : TFate::DropWhole;
      if (fate == TFate::Unwrap && n->ChildNodeList()) {
        for (int i = n->Count() - 1; i >= 0; --i) pending.push_back(n->GetNode(i));
        // The children are detached before the element is freed, since they live on in pending. An
        // element dropped whole keeps its children and takes them with it.
        n->ChildNodeList()->ExtractAll();
      }
      if (fate != TFate::Keep) {
        FreeObject(n);
        continue;
      }
      CleanAttributes(n, Lower(n->Tag()), Options, base);
      kept.push_back(n);
      // A kept element's own children wait until it is taken from parents, so the depth of the
      // fragment costs heap space and no call stack.
      parents.push_back(n);
    }
    p->ChildNodeList()->Assign(kept.data(), static_cast<int>(kept.size()));
    for (THtNode* n : kept) n->SetParent(p);
  }
}

}  // namespace ht
