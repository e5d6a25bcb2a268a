// Tree building: THtmlNode::InternalParse pulls items from the parser and
// repairs malformed HTML on the way (implied ends, table rows and cells,
// reopened formatting elements, stray end tags, void elements, a nesting
// cap), and the entry points built on it.
#include "htmlpars/nodepoolpages.h"
#include "htmlpars/treebuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "htmlpars/attributes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/parser.h"
#include "htmlpars/parsestats.h"
#include "htutils/lists.h"
#include "htutils/strutils.h"

namespace ht {

// Literals compared with tags are views of known length: a plain literal
// would be measured again on every comparison.
using namespace std::string_view_literals;

namespace {

inline bool InTags(StringView Tag, std::initializer_list<StringView> Tags) {
  for (StringView t : Tags)
    if (t == Tag) return true;
  return false;
}

// A fixed set of lower-case tag names. Most tags tested are no members, and
// the lengths of the members with their first letter rule them out before
// any comparison: the builder asks several of these sets for every start
// tag and on every step of its ancestor climbs.
template <size_t N>
class TTagSet {
 public:
  constexpr explicit TTagSet(const StringView (&Tags)[N]) {
    for (size_t i = 0; i < N; ++i) {
      FTags[i] = Tags[i];
      FLengths[Tags[i][0] - u'a'] |= uint32_t(1) << Tags[i].size();
    }
  }
  bool Has(StringView Tag) const {
    if (Tag.empty() || Tag.size() > 31 || Tag[0] < u'a' || Tag[0] > u'z') return false;
    if (!((FLengths[Tag[0] - u'a'] >> Tag.size()) & 1)) return false;
    for (StringView t : FTags)
      if (t == Tag) return true;
    return false;
  }

 private:
  StringView FTags[N] = {};
  uint32_t FLengths[26] = {};  // by first letter: bit n set for a member n long
};

template <size_t N>
constexpr TTagSet<N> MakeTagSet(const StringView (&Tags)[N]) {
  return TTagSet<N>(Tags);
}

constexpr auto kTableBarrierTags = MakeTagSet({u"td"sv, u"th"sv, u"tr"sv, u"table"sv, u"tbody"sv, u"thead"sv});
constexpr auto kVoidTags =
    MakeTagSet({u"br"sv, u"img"sv, u"link"sv, u"col"sv, u"hr"sv, u"frame"sv, u"input"sv, u"meta"sv, u"wbr"sv});
constexpr auto kFormattingTags =
    MakeTagSet({u"a"sv, u"b"sv, u"big"sv, u"code"sv, u"em"sv, u"font"sv, u"i"sv, u"nobr"sv, u"s"sv, u"small"sv,
                u"strike"sv, u"strong"sv, u"tt"sv, u"u"sv});
constexpr auto kParagraphClosingTags =
    MakeTagSet({u"address"sv, u"article"sv, u"aside"sv, u"blockquote"sv, u"center"sv, u"details"sv, u"dir"sv,
                u"div"sv, u"dl"sv, u"fieldset"sv, u"figcaption"sv, u"figure"sv, u"footer"sv, u"header"sv,
                u"hgroup"sv, u"menu"sv, u"nav"sv, u"ol"sv, u"p"sv, u"pre"sv, u"section"sv, u"summary"sv, u"ul"sv,
                u"h1"sv, u"h2"sv, u"h3"sv, u"h4"sv, u"h5"sv, u"h6"sv});
constexpr auto kHeadTags = MakeTagSet({u"base"sv, u"basefont"sv, u"bgsound"sv, u"link"sv, u"meta"sv,
                                       u"script"sv, u"style"sv, u"title"sv, u"noscript"sv});

inline bool IsTableBarrier(StringView Tag) { return kTableBarrierTags.Has(Tag); }

inline THtmlNode* AsHtml(THtNode* N) {
  return N && N->Is<THtmlNode>() ? static_cast<THtmlNode*>(N) : nullptr;
}

// The parse's class lookups go to the tree's root.
THtmlNode* HtmlRootOf(THtmlNode* N) {
  THtmlNode* r = AsHtml(N->Root());
  return r ? r : N;
}

TObject* AsObj(THtNode* N) { return N; }

// Stack entries that are descendants of N. The entries lie on a few chains
// of ancestors, so one walk per entry stays short; the walk stops at N.
void DropDescendants(THtObjectList* Stack, THtNode* N) {
  for (int i = Stack->Count() - 1; i >= 0; --i) {
    auto* e = static_cast<THtNode*>(Stack->Items(i));
    if (e->HasAsParent(N)) Stack->Delete(i);
  }
}

void DropTag(THtObjectList* Stack, StringView Tag) {
  for (int i = Stack->Count() - 1; i >= 0; --i)
    if (static_cast<THtNode*>(Stack->Items(i))->FTag == Tag) Stack->Delete(i);
}

// End-tag climb: the open element that the end tag T closes, starting at N,
// or nil when the end tag is to be ignored. Formatting elements passed on
// the way are pushed for reopening. The climb ends below Stop.
THtNode* FindClosedByEndTag(THtNode* N, StringView T, THtObjectList* Stack, const THtNode* Stop) {
  bool cellTag = T == u"tr"sv || T == u"td"sv || T == u"th"sv;
  bool tableTag = T == u"table"sv || cellTag;
  THtNode* o = N;
  while (o && o != Stop) {
    StringView ot = o->FTag;
    bool oTable = ot == u"table"sv;
    if ((cellTag || T == u"p"sv) && oTable) return nullptr;
    if (!tableTag && (oTable || ot == u"tr"sv || ot == u"td"sv || ot == u"th"sv)) return nullptr;
    if (T == u"span"sv && ot == u"div"sv) return nullptr;
    if (ot == u"body"sv || ot == u"html"sv) return nullptr;
    if (T == u"table"sv) {
      if (o->FTag == u"tr"sv && o->FParent) o = o->FParent;
      if (o->FTag == u"tbody"sv && o->FParent) o = o->FParent;
    }
    if (o->FTag == T) return o;
    if (IsFormattingTag(o->FTag)) Stack->Add(AsObj(o));
    o = o->FParent;
  }
  return nullptr;
}

// The open "body" or "html" element a repeated start tag of the same name
// names, or nil. An element inside an SVG foreignObject is a document of
// its own and opens anew.
THtNode* OpenRootElement(THtNode* N, StringView Tag, THtNode* Stop) {
  for (THtNode* n = N; n && n != Stop; n = n->FParent) {
    if (n->FTag == Tag) return n;
    if (n->FTag == u"foreignobject"sv) return nullptr;
  }
  return nullptr;
}

// A second body or html start tag opens nothing: a stray one in a page
// would otherwise hold the rest of the page, and no end tag could close
// past it. Its attributes that the open element lacks are added to it.
bool MergeRepeatedRoot(THtNode* N, THtmlParser* HP) {
  if (HP->Tag != u"body"sv && HP->Tag != u"html"sv) return false;
  THtNode* open = OpenRootElement(N, HP->Tag, HP->Root);
  if (!open) return false;
  if (THtAttributes* a = HP->Attributes)
    for (int i = 0; i < a->Count; ++i)
      if (!open->HasAttribute(a->GetName(i))) open->SetAttribute(a->GetName(i), a->GetValue(i));
  return true;
}

// A whole-document parse: the parse started in a node without parent. The
// document's own elements (head, body) then stand in that node or in an
// "html" element directly inside it, the document level.
bool InWholeDocument(THtmlParser* HP) { return HP->Root && !HP->Root->FParent; }

bool IsDocumentLevel(THtNode* N, THtmlParser* HP) {
  return InWholeDocument(HP) && (N == HP->Root || (N->FParent == HP->Root && N->FTag == u"html"sv));
}

bool InsideForeignObject(THtNode* N, THtNode* Stop) {
  for (THtNode* n = N; n && n != Stop; n = n->FParent)
    if (n->FTag == u"foreignobject"sv) return true;
  return false;
}

// Content that belongs in the body: text that is not blank and elements
// other than the head, its content and the document's own elements.
bool IsBodyContent(THtNode* N) {
  if (N->FTag.empty()) return !IsBlank(N->FContent);
  if (N->FTag == u"!"sv || N->FTag == u"?"sv) return false;
  return N->FTag != u"head"sv && N->FTag != u"html"sv && N->FTag != u"body"sv && !IsHeadTag(N->FTag);
}

// An "html" start tag in a document that already holds content: that
// content began the document's html element, so the tag adds its
// attributes to it (the root's "html" child or the root itself) and opens
// nothing. Opened as a child, it read back as a nested document.
bool MergeImpliedRoot(THtNode* N, THtmlParser* HP) {
  if (HP->Tag != u"html"sv || !InWholeDocument(HP) || InsideForeignObject(N, HP->Root)) return false;
  THtNode* root = HP->Root;
  THtNode* html = nullptr;
  bool content = false;
  if (root->FNodes)
    for (THtNode* c : *root->FNodes) {
      if (!html && c->FTag == u"html"sv) html = c;
      if (c->FTag == u"head"sv || IsBodyContent(c)) content = true;
    }
  if (!html && !content) return false;
  THtNode* open = html ? html : root;
  if (THtAttributes* a = HP->Attributes)
    for (int i = 0; i < a->Count; ++i)
      if (!open->HasAttribute(a->GetName(i))) open->SetAttribute(a->GetName(i), a->GetValue(i));
  return true;
}

// A "body" start tag with no body open, below the document level: what is
// open closes up to that level, where the body is created. Nil when the
// tag stays where it is.
THtNode* BodyClosesTo(THtNode* N, THtmlParser* HP) {
  if (HP->Tag != u"body"sv || !InWholeDocument(HP) || IsDocumentLevel(N, HP)) return nullptr;
  THtNode* prev = nullptr;
  for (THtNode* n = N; n && n != HP->Root; n = n->FParent) {
    if (n->FTag == u"foreignobject"sv || n->FTag == u"body"sv) return nullptr;
    if (IsDocumentLevel(n, HP)) return prev;
    prev = n;
  }
  return prev;
}

}  // namespace

bool IsVoidTag(StringView Tag) { return kVoidTags.Has(Tag); }

bool IsFormattingTag(StringView Tag) { return kFormattingTags.Has(Tag); }

bool IsParagraphClosingTag(StringView Tag) { return kParagraphClosingTags.Has(Tag); }

bool IsHeadTag(StringView Tag) { return kHeadTags.Has(Tag); }

bool DropsLeadingBreak(StringView Tag) { return Tag == u"pre"sv || Tag == u"listing"sv; }

size_t LeadingBreakLength(StringView Text) {
  if (StrStartsWith(Text, u"\r\n")) return 2;
  return !Text.empty() && (Text[0] == u'\n' || Text[0] == u'\r') ? 1 : 0;
}

// --- ancestor searches ----------------------------------------------------

THtNode* THtNode::FindOpenChild(std::initializer_list<StringView> Tags, THtNode* Stop) {
  THtNode* prev = nullptr;
  for (THtNode* n = this; n && n != Stop; n = n->FParent) {
    if (InTags(n->FTag, Tags)) return prev;
    prev = n;
  }
  return nullptr;
}

THtNode* THtNode::FindOpenTag(std::initializer_list<StringView> Tags, THtNode* Stop,
                              bool NoBarrier) {
  for (THtNode* n = this; n && n != Stop; n = n->FParent) {
    if (!NoBarrier && IsTableBarrier(n->FTag)) return nullptr;
    if (InTags(n->FTag, Tags)) return n;
  }
  return nullptr;
}

// --- implied ends -----------------------------------------------------------

THtNode* THtmlNode::FindImpliedEnd(StringView NewTag, THtNode* Stop) {
  if (FTag == u"tr"sv && !InTags(NewTag, {u"tr"sv, u"tbody"sv, u"thead"sv, u"tfoot"sv, u"caption"sv, u"td"sv,
                                        u"th"sv, u"font"sv}))
    return FindOpenTag({u"table"sv}, Stop, true);
  if (NewTag == u"thead"sv || NewTag == u"tbody"sv) return FindOpenChild({u"table"sv}, Stop);
  if (NewTag == u"tr"sv) {
    THtNode* r = FindOpenChild({u"thead"sv, u"tbody"sv, u"tfoot"sv, u"table"sv}, Stop);
    if (r || InTags(FTag, {u"thead"sv, u"tbody"sv, u"tfoot"sv, u"table"sv})) return r;
    return FindOpenTag({u"tr"sv}, Stop, true);
  }
  if (NewTag == u"td"sv || NewTag == u"th"sv) return FindOpenChild({u"tr"sv}, Stop);
  if (NewTag == u"table"sv) return FTag == u"table"sv ? this : nullptr;
  if (!NewTag.empty() && NewTag[0] == u't') return nullptr;
  // A list item ends an open paragraph, as a block does: a paragraph
  // holding one is a tree no markup writes, and the editor's commands on
  // an item take its parent for its list.
  if (NewTag == u"li"sv) {
    if (THtNode* r = FindOpenChild({u"ul"sv, u"ol"sv}, Stop)) return r;
    return FindOpenTag({u"p"sv}, Stop, false);
  }
  if (NewTag == u"dt"sv) {
    if (THtNode* r = FindOpenChild({u"dl"sv}, Stop)) return r;
    return FindOpenTag({u"p"sv}, Stop, false);
  }
  // Pages commonly leave out the end tags of choices: a new choice closes
  // what is open within its list or group, a new group what is open within
  // its list (an unclosed choice and an unclosed group alike).
  // Elsewhere only a choice that is the current node closes.
  if (NewTag == u"option"sv || NewTag == u"optgroup"sv) {
    THtNode* r = NewTag == u"option"sv ? FindOpenChild({u"select"sv, u"datalist"sv, u"optgroup"sv}, Stop)
                                        : FindOpenChild({u"select"sv}, Stop);
    if (r) return r;
    return FTag == u"option"sv ? this : nullptr;
  }
  if (NewTag == u"dd"sv) {
    // Inside a dl (the open node itself among them: a table of contents
    // nests a dl in a dd) only what is open within that dl closes; a "dd"
    // further out is its container and stays open.
    if (FindOpenTag({u"dl"sv}, Stop, false)) return FindOpenChild({u"dl"sv}, Stop);
    if (THtNode* r = FindOpenTag({u"dd"sv}, Stop, false)) return r;
    return FindOpenTag({u"p"sv}, Stop, false);
  }
  if (NewTag == u"body"sv) return FindOpenTag({u"head"sv}, Stop, false);
  if (NewTag == u"a"sv) return FindOpenTag({u"a"sv}, Stop, false);
  if (FTag == u"head"sv && !IsHeadTag(NewTag)) return FindOpenTag({u"head"sv}, Stop, false);
  if (IsParagraphClosingTag(NewTag)) return FindOpenTag({u"p"sv}, Stop, false);
  return nullptr;
}

// --- the builder --------------------------------------------------------------

namespace {

// One node's parse: the items read into it until its end, and what the steps
// of that parse share.
class TNodeParse {
 public:
  // After a step: the parse reads the next item (Next), the node is done
  // (Close: its end tag, or an end tag that closes Result), or the parse
  // returns Result at once to the open node that must close (Leave).
  enum class TStep { Next, Close, Leave };

  TNodeParse(THtmlNode* Node, THtmlParser* Parser) : N(Node), HP(Parser), Stack(Parser->IncorrectStack) {}

  THtmlNode* Result = nullptr;

  // Elements that an end tag closed out of turn wait to be reopened.
  bool Reopening() const { return Stack->Count() > 0; }

  TStep EndTag() {
    StringView t = HP->Tag;
    if (t == N->FTag) {
      if (Stack->Count() > 0) DropDescendants(Stack, N);
      return TStep::Close;
    }
    if (Stack->Count() > 0) DropTag(Stack, t);
    int mark = Stack->Count();
    // Only an HTML element of this tree can be closed; anything else
    // leaves the end tag ignored.
    if (THtmlNode* o = AsHtml(FindClosedByEndTag(N, t, Stack, HP->FragmentRoot ? HP->Root : nullptr))) {
      Result = o;
      return TStep::Close;
    }
    while (Stack->Count() > mark) Stack->Delete(Stack->Count() - 1);
    return TStep::Next;
  }

  // The item goes into the reopened element; further entries are reopened
  // inside it in turn.
  TStep Reopen() {
    HP->RepeatCurrent = true;
    auto* s = static_cast<THtNode*>(Stack->Items(Stack->Count() - 1));
    // The element is reopened only where its own start tag could stand (no
    // "a" inside an "a", nothing in a head but head content, no element past
    // the depth cap): its written form must read back as the same tree.
    // Else the open element its tag ends closes first and the entry waits
    // for the parent.
    THtNode* close = N->FindImpliedEnd(s->FTag, HP->Root);
    if (!close && HP->FStackLevel > MaxParseDepth - 1) close = N->FParent;
    if (THtmlNode* c = AsHtml(close)) return LeaveTo(c);
    Stack->Delete(Stack->Count() - 1);
    THtmlNode* c = NewChild(s->FTag, N);
    if (!c) return TStep::Next;
    c->TagType = htIdent;
    c->CopyAttributesFrom(s);
    return ParseChild(c);
  }

  // True when the item is no start tag to insert: a comment, directive,
  // CDATA, script, style or text (added here) or anything else (ignored).
  bool TakeContent() {
    switch (HP->TagType) {
      case htComment:
        ContentChild(u"!"sv, u"!"sv, htComment);
        return true;
      case htDirective:
        ContentChild(u"?"sv, u"?"sv, htDirective);
        return true;
      case htCData:
        ContentChild(u"!"sv, u""sv, htCData);
        return true;
      case htScript:
      case htStyle:
        ContentChild(HP->Tag, HP->Tag, HP->TagType);
        return true;
      case htString:
        if (HP->Tag.empty()) {
          AddText();
          return true;
        }
        break;
      case htIdent:
        break;
      default:
        return true;  // declarations and anything else
    }
    return HP->Tag.empty();
  }

  TStep StartTag() {
    // HP's tag stays until the next item is read (the child's parse).
    const String& t = HP->Tag;
    if (MergeRepeatedRoot(N, HP) || MergeImpliedRoot(N, HP)) return TStep::Next;
    if (THtmlNode* c = AsHtml(BodyClosesTo(N, HP))) return RereadIn(c);
    if (IsVoidTag(t)) {
      HP->TagClosed = true;
    } else {
      TStep step = TStep::Next;
      if (IntoTablePart(t, step)) return step;
      THtNode* close = ClosedByStartTag(t);
      if (!close && HP->FStackLevel > MaxParseDepth - 1) close = N->FParent;
      if (THtmlNode* c = AsHtml(close)) return RereadIn(c);
    }
    return CreateElement(t);
  }

 private:
  THtmlNode* N;
  THtmlParser* HP;
  THtObjectList* Stack;
  // The last cell among this node's children: cells are created only by
  // this parse, so one search at the first need and updates afterwards keep
  // rows with many children linear.
  THtNode* LastCell = nullptr;
  bool CellKnown = false;

  TStep LeaveTo(THtmlNode* C) {
    Result = C;
    return TStep::Leave;
  }

  // C, an open element above, closes and reads the current item again.
  TStep RereadIn(THtmlNode* C) {
    HP->RepeatCurrent = true;
    return LeaveTo(C);
  }

  // Runs Child's parse; the parse of this node goes on when nothing is left
  // to close, or the element closed is a child of this node or Also.
  TStep ParseChild(THtmlNode* Child, THtNode* Also = nullptr) {
    THtmlNode* c = Child->InternalParse(HP);
    HP->FStackLevel -= 1;
    if (!c || c->FParent == N || c == Also) return TStep::Next;
    return LeaveTo(c);
  }

  THtmlNode* NewChild(StringView ATag, THtNode* Parent) {
    const THtNodeClass* cls = N->GetElementClass(ATag, HP->GlobalRoot);
    if (!cls) return nullptr;
    THtNode* n = Parent->CreateChild(cls);
    THtmlNode* h = AsHtml(n);
    if (!h) {
      // Only HTML nodes can take part in the parse; a foreign class's node
      // is dropped again.
      Parent->DeleteChild(n);
      return nullptr;
    }
    if (!ATag.empty()) h->SetTag(ATag);
    return h;
  }

  void ContentChild(StringView ClassTag, StringView ATag, THTMLTokenType AType) {
    THtmlNode* c = NewChild(ClassTag, N);
    if (!c) return;
    c->SetTag(ATag);
    c->TagType = AType;
    c->FContent = HP->Value;
    c->ParseAttributes(HP);
  }

  void AddText() {
    // The line break right after the start tag only lets the markup begin
    // the text on a line of its own; the writer puts it back. The parser's
    // text is taken as it is otherwise (no copy).
    if (N->Count() == 0 && DropsLeadingBreak(N->FTag)) {
      const size_t n = LeadingBreakLength(HP->Value);
      if (n > 0 && n == HP->Value.size()) return;
      HP->Value.erase(0, n);
    }
    if (THtmlNode* c = NewChild(u""sv, N)) c->SetContent(HP->Value);
  }

  // Cells and paragraphs met directly in a table body get the row (and
  // cell) they need; content met directly in a row goes into its last
  // cell. True when the item was placed so (Step says how the parse goes
  // on).
  bool IntoTablePart(StringView T, TStep& Step) {
    const bool tableBody = N->FTag == u"table"sv || N->FTag == u"thead"sv || N->FTag == u"tbody"sv;
    // Rows and cells are inserted only while the cell can still hold its
    // content: deeper, the depth cap would close the new row at once and the
    // same item would insert the next row without end.
    const bool room = HP->FStackLevel < MaxParseDepth - 1;
    if (tableBody && room && (T == u"td"sv || T == u"th"sv)) {
      THtmlNode* row = NewChild(u"tr"sv, N);
      if (!row) {
        Step = TStep::Next;
        return true;
      }
      HP->RepeatCurrent = true;
      Step = ParseChild(row);
      return true;
    }
    if (tableBody && room && T == u"p"sv) {
      THtmlNode* row = NewChild(u"tr"sv, N);
      THtmlNode* cell = row ? NewChild(u"td"sv, row) : nullptr;
      if (!cell) {
        Step = TStep::Next;
        return true;
      }
      HP->RepeatCurrent = true;
      // The cell sits in the new row, not here: its own close keeps this
      // parse going as well.
      Step = ParseChild(cell, cell);
      return true;
    }
    if (N->FTag == u"tr"sv && InTags(T, {u"p"sv, u"span"sv, u"ul"sv, u"div"sv})) {
      if (!CellKnown) {
        for (int i = N->Count() - 1; i >= 0 && !LastCell; --i) {
          THtNode* n = N->FNodes->GetNode(i);
          if (n->FTag == u"td"sv || n->FTag == u"th"sv) LastCell = n;
        }
        CellKnown = true;
      }
      if (THtmlNode* hc = AsHtml(LastCell)) {
        HP->RepeatCurrent = true;
        Step = ParseChild(hc);
        return true;
      }
    }
    return false;
  }

  // The open element that a start tag T closes first; nil when T opens
  // here.
  THtNode* ClosedByStartTag(StringView T) {
    if (T == u"td"sv) return N->FindOpenChild({u"tr"sv}, HP->Root);
    if (N->FTag == u"tr"sv) {
      if (T == u"tr"sv) return N;
      // Content without a cell to go in stays in the row.
      if (InTags(T, {u"p"sv, u"span"sv, u"ul"sv, u"div"sv})) return nullptr;
    }
    return N->FindImpliedEnd(T, HP->Root);
  }

  TStep CreateElement(const String& T) {
    const THtNodeClass* cls = N->GetElementClass(T, HP->GlobalRoot);
    if (!cls) return TStep::Next;
    THtNode* grand = N->FParent ? N->FParent->FParent : nullptr;
    THtNode* created;
    if (HP->TagClosed && N->FTag == u"tbody"sv && T != u"tr"sv && grand) {
      // Content that cannot stay in a table body goes in front of the table.
      // Where that place is directly in a table body again, it moves on up,
      // as it would when its written form is read back.
      while (grand->FTag == u"tbody"sv && grand->FParent && grand->FParent->FParent)
        grand = grand->FParent->FParent;
      created = grand->CreateChild(cls);
      THtNodeList* l = grand->FNodes;
      int n = l->Count();
      if (n >= 2) l->Exchange(n - 2, n - 1);
    } else {
      created = N->CreateChild(cls);
    }
    THtmlNode* child = AsHtml(created);
    if (!child) {
      created->FParent->DeleteChild(created);
      return TStep::Next;
    }
    child->SetTag(T);
    if (created->FParent == N && (T == u"td"sv || T == u"th"sv)) {
      LastCell = child;
      CellKnown = true;
    }
    return ParseChild(child);
  }
};

}  // namespace

THtmlNode* THtmlNode::InternalParse(THtmlParser* HP) {
  HP->FStackLevel += 1;
  if (!HP->RepeatCurrent) {
    if (!HP->Tag.empty() && FTag.empty()) SetTag(HP->Tag);
    TagType = HP->TagType;
    ParseAttributes(HP);
    if (HP->TagClosed) return nullptr;
  }
  // The skeleton (html, head, body) takes no level of the depth cap: a page
  // that writes it and one that leaves it implied (the document adds it
  // after the parse) are cut at the same depth, so a page read back from
  // its own HTML is the same tree.
  struct TSkeletonLevel {
    THtmlParser* P;
    bool Skipped;
    ~TSkeletonLevel() {
      if (Skipped) P->FStackLevel += 1;
    }
  } skeleton{HP, FTag == u"html"sv || FTag == u"head"sv || FTag == u"body"sv};
  if (skeleton.Skipped) HP->FStackLevel -= 1;

  using TStep = TNodeParse::TStep;
  TNodeParse parse(this, HP);
  while (HP->NextItem()) {
    TStep step;
    if (HP->IsCloseTag)
      step = parse.EndTag();
    else if (parse.Reopening())
      step = parse.Reopen();
    else if (parse.TakeContent())
      continue;
    else
      step = parse.StartTag();
    if (step == TStep::Close) break;
    if (step == TStep::Leave) return parse.Result;
  }
  AfterParse();
  return parse.Result;
}

// --- entry points -----------------------------------------------------------

void THtmlNode::Parse(const String& HTML) {
  if (FNodes) FNodes->Clear();
  TLargePagesForPool largePages;
  TNodePoolScope pool;
  // HTML lives through the call: the parser reads it without a copy.
  THtmlParser hp(HTML, false, true);
  hp.GlobalRoot = HtmlRootOf(this);
  // Implied ends stop below this node: a search that climbed into the tree
  // around it would end this parse early and drop the rest of the text.
  hp.Root = this;
  InternalParse(&hp);
  if (!FParent) {
    bool hasBody = false;
    if (FNodes)
      for (THtNode* n : *FNodes)
        if (n->FTag == u"body"sv || n->FTag == u"html"sv) hasBody = true;
    if (!hasBody) SetTag(u"body"sv);
  }
}

THtmlNode* THtmlNode::AddHTML(const String& HTML) {
  THtNode* tmp = AddChild(GetElementClass(u"div"sv));
  THtmlNode* h = AsHtml(tmp);
  if (!h) {
    if (tmp) DeleteChild(tmp);
    return nullptr;
  }
  h->Parse(HTML);
  THtmlNode* first = h->Count() > 0 ? h->GetNode(0) : nullptr;
  h->MoveChildrentoParent(true);
  DeleteChild(h);
  return first;
}

namespace {
thread_local std::int64_t gFragmentChars = 0;
thread_local std::int64_t gFragments = 0;
}  // namespace

std::int64_t FragmentCharsParsed() { return gFragmentChars; }
std::int64_t FragmentsParsed() { return gFragments; }

void THtmlNode::SetInnerHTML(const String& Value) {
  gFragmentChars += static_cast<std::int64_t>(Value.size());
  ++gFragments;
  if (FNodes) FNodes->Clear();
  THtmlNode* tmp = AsHtml(AddChild(GetElementClass(u"div"sv)));
  if (!tmp) {
    if (Count() > 0) FNodes->Clear();
    return;
  }
  // The fragment is read with the document's own rule for names, as Parse
  // reads it: HTML names in lower case, an XHTML document's as written.
  THtmlParser hp(u"<div>" + Value + u"</div>", false);
  hp.Root = tmp;
  hp.GlobalRoot = HtmlRootOf(this);
  if (THtmlParser::RootKeepsCase && THtmlParser::RootKeepsCase(hp.GlobalRoot)) hp.SetCaseSensitive(true);
  hp.FragmentRoot = true;
  if (hp.NextItem()) tmp->InternalParse(&hp);
  tmp->MoveChildrentoParent(true);
  DeleteChild(tmp);
}

void THtmlNode::SetOuterHTML(const String& Value) {
  gFragmentChars += static_cast<std::int64_t>(Value.size());
  ++gFragments;
  delete FNodes;
  // Through GetNodes: a node class keeps its own kind of child list.
  FNodes = nullptr;
  GetNodes();
  delete FAttributes;
  FAttributes = nullptr;
  THtmlParser hp(Value, false);
  hp.Root = this;
  hp.GlobalRoot = HtmlRootOf(this);
  if (THtmlParser::RootKeepsCase && THtmlParser::RootKeepsCase(hp.GlobalRoot)) hp.SetCaseSensitive(true);
  bool have = hp.NextItem();
  while (have && hp.TagType == htCustom) {
    have = hp.NextItem();
    if (have && hp.TagType == htString && hp.Tag.empty() && IsBlank(hp.Value)) have = hp.NextItem();
  }
  SetTag(u""sv);
  if (have) {
    // A void element stays childless here too; what follows it is content
    // after the element and is ignored.
    if (!hp.IsCloseTag && IsVoidTag(hp.Tag)) hp.TagClosed = true;
    InternalParse(&hp);
  } else {
    TagType = htUnknown;
  }
}

}  // namespace ht
