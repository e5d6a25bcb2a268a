// Node queries: the named lookups of THtNode and the XPath subset.
#include "base/numconv.h"
#include "htmlpars/xpath.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/nodewalk.h"
#include "htutils/stringparser.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TXPathProcessor, TObject)

namespace {

inline bool IsQuote(Char C) { return C == u'"' || C == u'\''; }

// A decimal 32-bit integer with optional blanks before and a sign; anything
// else is no integer.
bool TryInt(StringView S, int64_t& V) {
  size_t i = 0;
  while (i < S.size() && S[i] == u' ') ++i;
  int v;
  if (!TryDecimalToInt(S.substr(i), v)) return false;
  V = v;
  return true;
}

// Text of an operand or a step: up to a stop character that lies outside
// quotation marks and square brackets. The text between quotation marks is
// kept as it is.
template <class Stop>
size_t ScanOperand(StringView S, size_t I, Stop IsStop) {
  Char quote = 0;
  int brackets = 0;
  for (; I < S.size(); ++I) {
    Char c = S[I];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (brackets == 0 && IsStop(c)) {
      break;
    } else if (IsQuote(c)) {
      quote = c;
    } else if (c == u'[') {
      ++brackets;
    } else if (c == u']') {
      if (brackets > 0) --brackets;
    }
  }
  return I;
}

// First descendant of N in document order that has the tag (any tag when
// ByAttr and Tag is empty) and, when ByAttr, the attribute value. Walked
// with a stack of child lists, not by recursion: trees built by code may be
// deeper than the call stack allows.
THtNode* FindFirst(THtNode* N, StringView Tag, StringView AttrName, StringView AttrValue,
                   bool ByAttr) {
  std::vector<std::pair<THtNodeList*, int>> open;
  if (N->FNodes) open.emplace_back(N->FNodes, 0);
  while (!open.empty()) {
    auto& [list, i] = open.back();
    if (i >= list->Count()) {
      open.pop_back();
      continue;
    }
    THtNode* c = list->GetNode(i++);
    bool tagOk = ByAttr && Tag.empty() ? true : c->FTag == Tag;
    if (tagOk && (!ByAttr || c->GetAttribute(AttrName) == AttrValue)) return c;
    if (c->FNodes) open.emplace_back(c->FNodes, 0);
  }
  return nullptr;
}

}  // namespace

// --- parsing ------------------------------------------------------------------

TXPathProcessor::TXPathProcessor(const String& xpath) {
  TStringParser p(xpath);
  if (p.Current() == u'/' && !p.Empty()) {
    Root = true;
    p.Skip(1);
  }
  if (p.StartsWith(u"./")) p.Skip(2);
  while (!p.Empty()) {
    TXPathNode pn;
    pn.Processor = this;
    if (p.Current() == u'/') {
      pn.All = true;
      p.Skip(1);
    }
    ExtractPathPart(p, pn);
    Nodes.push_back(std::move(pn));
    if (p.Current() == u'/' && !p.Empty()) p.Skip(1);
  }
  // Linked once the vector no longer moves.
  for (size_t i = 0; i + 1 < Nodes.size(); ++i) Nodes[i].Next = &Nodes[i + 1];
}

void TXPathProcessor::ExtractPathPart(TStringParser& p, TXPathNode& PN) {
  StringView rest(p.PTail(), static_cast<size_t>(p.PEnd() - p.PTail()));
  size_t end = ScanOperand(rest, 0, [](Char c) { return c == u'/'; });
  String step(rest.substr(0, end));
  p.Skip(static_cast<int>(end));

  size_t bracket = ScanOperand(step, 0, [](Char c) { return c == u'['; });
  String name = step.substr(0, bracket);
  if (bracket < step.size()) {
    // The predicate closes the step: its last character is the "]".
    String pred = step.substr(bracket + 1);
    if (!pred.empty()) pred.pop_back();
    ParseConditions(pred, PN);
  }
  if (name == u"*") {
    PN.Kind = xkAsterisk;
    PN.Tag = name;
  } else if (name == u"..") {
    PN.Kind = xkParent;
  } else if (SameText(name, u"current")) {
    PN.Kind = xkCurrent;
    PN.Tag = name;
  } else if (name == u"text()") {
    PN.Kind = xkTag;
  } else if (!name.empty() && name[0] == u'@') {
    PN.Kind = xkAttr;
    PN.Tag = name.substr(1);
  } else {
    PN.Kind = xkTag;
    PN.Tag = name;
  }
}

void TXPathProcessor::ParseConditions(const String& s, TXPathNode& PN) {
  if (s.empty()) return;
  int64_t v;
  if (s[0] >= u'0' && s[0] <= u'9' && TryInt(s, v)) {
    TXCondition c;
    c.ctype = ctIndex;
    c.index = static_cast<int>(v);
    PN.Conditions.push_back(c);
    return;
  }
  if (SameText(s, u"last()")) {
    TXCondition c;
    c.ctype = ctIndex;
    c.index = -1;
    PN.Conditions.push_back(c);
    return;
  }
  const size_t n = s.size();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && s[i] <= u' ') ++i;
  };
  auto startsWith = [&](StringView w) { return s.compare(i, w.size(), w) == 0; };
  auto isStop = [](Char c) { return c == u' ' || c == u'!' || c == u'<' || c == u'=' || c == u'>'; };
  // Reads an operand and sets its literal and attribute flags.
  auto readOperand = [&](String& Text, bool& IsStr, bool& IsAttr) {
    size_t e = ScanOperand(s, i, isStop);
    Text = Trim(StringView(s).substr(i, e - i));
    i = e;
    if (!Text.empty() && IsQuote(Text[0])) {
      IsStr = true;
      Text = Copy(Text, 2, Length(Text) - 2);
    } else if (!Text.empty() && Text[0] == u'@') {
      IsAttr = true;
      Text.erase(0, 1);
    }
  };
  for (;;) {
    skipBlanks();
    if (i >= n) break;
    const size_t start = i;
    TXCondition c;
    if (startsWith(u"and ")) {
      i += 4;
      skipBlanks();
      if (startsWith(u"not ")) {
        c.Op = boNot;
        i += 4;
      }
    } else if (startsWith(u"or ")) {
      c.Op = boOr;
      i += 3;
    } else if (startsWith(u"not ")) {
      c.Op = boNot;
      i += 4;
    }
    skipBlanks();
    readOperand(c.left, c.leftstr, c.leftattr);
    skipBlanks();
    bool op = true;
    if (i < n && s[i] == u'=') {
      c.ctype = ctEQ;
      i += 1;
    } else if (i + 1 < n && s[i] == u'!' && s[i + 1] == u'=') {
      c.ctype = ctNotEQ;
      i += 2;
    } else if (i < n && s[i] == u'<') {
      c.ctype = i + 1 < n && s[i + 1] == u'=' ? ctLessEQ : ctLess;
      i += c.ctype == ctLessEQ ? 2 : 1;
    } else if (i < n && s[i] == u'>') {
      c.ctype = i + 1 < n && s[i + 1] == u'=' ? ctAboveEQ : ctAbove;
      i += c.ctype == ctAboveEQ ? 2 : 1;
    } else {
      op = false;
    }
    if (op) {
      skipBlanks();
      readOperand(c.right, c.rightstr, c.rightattr);
    }
    if (i == start) {
      // A character that starts no operand (a "!" without "="): skipped, so
      // the reading always moves on.
      ++i;
      continue;
    }
    PN.Conditions.push_back(std::move(c));
  }
}

// --- evaluation ---------------------------------------------------------------

namespace {
// Predicate paths being evaluated on this thread, one inside the other.
struct TPredicateLevel : TNestingGuard {
  static int& Count() {
    thread_local int n = 0;
    return n;
  }
  TPredicateLevel() : TNestingGuard(Count(), MaxXPathNesting, SXPathTooDeep) {}
};
}  // namespace

String TXPathProcessor::OperandValue(const String& Text, bool IsStr, bool IsAttr, THtNode* N) {
  if (IsStr) return Text;
  if (IsAttr) return N->GetAttribute(Text);
  if (Text == u"text()") return N->TextContent();
  TPredicateLevel nested;
  return N->XPathValue(Text, Current);
}

bool TXPathProcessor::TermHolds(const TXCondition& C, THtNode* N) {
  if (C.ctype == ctIndex) {
    if (!N->FParent) return false;
    if (C.index == -1) return N->FParent->LastChildTag() == N;
    return N->ChildIndex() == C.index;
  }
  if (!C.HasRight() && !C.leftstr) {
    if (C.leftattr) return N->HasAttribute(C.left);
    if (C.left == u"text()") return !N->TextContent().empty();
    TPredicateLevel nested;
    return N->XPath(C.left, true)->Count() > 0;
  }
  String lv = OperandValue(C.left, C.leftstr, C.leftattr, N);
  if (!C.HasRight()) return !lv.empty();
  String rv = OperandValue(C.right, C.rightstr, C.rightattr, N);
  if (C.ctype == ctEQ) return lv == rv;
  if (C.ctype == ctNotEQ) return lv != rv;
  int64_t a, b;
  if (!TryInt(lv, a) || !TryInt(rv, b)) return false;
  switch (C.ctype) {
    case ctLess: return a < b;
    case ctAbove: return a > b;
    case ctLessEQ: return a <= b;
    case ctAboveEQ: return a >= b;
    default: return false;
  }
}

bool TXPathProcessor::Matches(PXPathNode S, THtNode* N) {
  bool result = true;
  for (const TXCondition& c : S->Conditions) {
    bool t = TermHolds(c, N);
    switch (c.Op) {
      case boAnd: result = result && t; break;
      case boOr: result = result || t; break;
      case boNot: result = result && !t; break;
    }
  }
  return result;
}

// The three walks keep their open nodes on a stack of frames instead of the
// call stack: a tree built by code, or a path of many steps, may be deeper
// than the call stack allows. A frame is a tag or "*" step S being walked
// over the children of N; Phase tells how far the child at I has got.
namespace {
struct TWalkFrame {
  PXPathNode S;
  THtNode* N;
  int I = 0;
  int Phase = 0;
  THtNode* C = nullptr;  // the child at I (callback form)
  bool FirstOnly = false;
};

// The top frame, C its child at I, after dropping the frames whose children
// are all walked; nil at the end of the walk. The list and value walks do
// not change the tree: an index read against the count never outruns it.
TWalkFrame* TopWithChild(std::vector<TWalkFrame>& Open, THtNode*& C) {
  while (!Open.empty()) {
    TWalkFrame& f = Open.back();
    if (f.I < f.N->FNodes->Count()) {
      C = f.N->FNodes->GetNode(f.I);
      return &f;
    }
    Open.pop_back();
  }
  return nullptr;
}

inline bool IsUpStep(PXPathNode S) { return S->Kind == xkParent || S->Kind == xkCurrent; }

// Follows S from N through ".." and "current" steps that have a next step.
// Answers the node that S, so updated, applies to: a parent or current node
// itself when S is still such a step; nil when there is none.
THtNode* FollowUpSteps(PXPathNode& S, THtNode* N, THtNode* Current) {
  while (IsUpStep(S)) {
    THtNode* p = S->Kind == xkParent ? N->FParent : Current;
    if (!p || !S->Next) return p;
    S = S->Next;
    N = p;
  }
  return N;
}
}  // namespace

void TXPathProcessor::Select(PXPathNode S, THtNode* N, THtNodeList* L, bool FirstOnly) {
  std::vector<TWalkFrame> open;
  // Starts the walk of S from N: steps that select no children are followed
  // at once, a step over children gets a frame. Nested walks are never
  // first-only.
  auto enter = [&](PXPathNode S, THtNode* N, bool FirstOnly) {
    PXPathNode from = S;
    N = FollowUpSteps(S, N, Current);
    if (!N) return;
    if (S->Kind == xkAttr) {
      if (N->HasAttribute(S->Tag)) L->Add(N);
    } else if (IsUpStep(S)) {
      L->Add(N);
    } else if (N->FNodes) {
      open.push_back({S, N, 0, 0, nullptr, FirstOnly && S == from});
    }
  };
  enter(S, N, FirstOnly);
  THtNode* c;
  while (TWalkFrame* top = TopWithChild(open, c)) {
    TWalkFrame& f = *top;
    PXPathNode s = f.S;
    switch (f.Phase) {
      case 0:
        f.Phase = 1;
        if ((s->Kind == xkAsterisk || c->FTag == s->Tag) && Matches(s, c)) {
          if (s->Next) {
            enter(s->Next, c, false);
          } else {
            L->Add(c);
            if (f.FirstOnly) return;
          }
        }
        break;
      case 1:
        f.Phase = 2;
        if (s->All) enter(s, c, false);
        break;
      default:
        if (f.FirstOnly && L->Count() > 0) return;
        f.Phase = 0;
        f.I += 1;
        break;
    }
  }
}

void TXPathProcessor::SelectValue(PXPathNode S, THtNode* N) {
  std::vector<TWalkFrame> open;
  auto enter = [&](PXPathNode S, THtNode* N) {
    N = FollowUpSteps(S, N, Current);
    if (!N) return;
    if (S->Kind == xkAttr)
      Value = N->GetAttribute(S->Tag);
    else if (IsUpStep(S))
      Value = N->TextContent();
    else if (N->FNodes)
      open.push_back({S, N});
  };
  enter(S, N);
  THtNode* c;
  while (TWalkFrame* top = TopWithChild(open, c)) {
    TWalkFrame& f = *top;
    PXPathNode s = f.S;
    if (f.Phase == 0) {
      f.Phase = 1;
      if ((s->Kind == xkAsterisk || c->FTag == s->Tag) && Matches(s, c)) {
        if (s->Next) {
          enter(s->Next, c);
        } else {
          // The last match ends the walk of N, after the descendants of a
          // descendant step.
          Value = c->TextContent();
          open.pop_back();
          if (s->All) enter(s, c);
        }
      }
    } else {
      f.Phase = 0;
      f.I += 1;
      if (s->All) enter(s, c);
    }
  }
}

bool TXPathProcessor::SelectEach(PXPathNode S, THtNode* N, const THtNodeProcRef& Proc) {
  std::vector<TWalkFrame> open;
  // False when the callback asked to stop.
  auto enter = [&](PXPathNode S, THtNode* N) {
    while (S->Kind == xkParent) {
      THtNode* p = N->FParent;
      if (!p) return true;
      if (!S->Next) {
        bool goOn = true;
        Proc(p, goOn);
        return goOn;
      }
      S = S->Next;
      N = p;
    }
    if (S->Kind != xkAttr && N->FNodes) open.push_back({S, N});
    return true;
  };
  if (!enter(S, N)) return false;
  while (!open.empty()) {
    TWalkFrame& f = open.back();
    PXPathNode s = f.S;
    switch (f.Phase) {
      case 0:
        // The callback may change the tree: the count is read again each time.
        if (f.I >= f.N->FNodes->Count()) {
          open.pop_back();
          break;
        }
        f.C = f.N->FNodes->GetNode(f.I);
        f.Phase = 1;
        if (s->All && !enter(s, f.C)) return false;
        break;
      case 1: {
        THtNode* c = f.C;
        f.Phase = 2;
        if ((s->Kind == xkAsterisk || c->FTag == s->Tag) && Matches(s, c)) {
          if (s->Next) {
            if (!enter(s->Next, c)) return false;
          } else {
            bool goOn = true;
            Proc(c, goOn);
            if (!goOn) return false;
          }
        }
        break;
      }
      default:
        if (!f.N->FNodes) {
          open.pop_back();
          break;
        }
        f.Phase = 0;
        f.I += 1;
        break;
    }
  }
  return true;
}

// --- THtNode: named queries ----------------------------------------------------

THtNode* THtNode::FindNode(StringView NodeName) { return FindFirst(this, NodeName, u"", u"", false); }

THtNode* THtNode::FindNodebyAttr(StringView NodeName, StringView AttrName, StringView AttrValue) {
  return FindFirst(this, NodeName, AttrName, AttrValue, true);
}

THtNode* THtNode::NodebyAttr(StringView AttrName, StringView AttrValue) const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue) return c;
  return nullptr;
}

THtNode* THtNode::NodebyNameAttr(StringView NodeName, StringView AttrName,
                                 StringView AttrValue) const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == NodeName && c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue)
        return c;
  return nullptr;
}

THtNode* THtNode::NodebyName(StringView NodeName) const {
  const THtNode* n = this;
  for (;;) {
    size_t slash = NodeName.find(u'/');
    StringView first = NodeName.substr(0, slash);
    THtNode* r = nullptr;
    if (n->FNodes)
      for (THtNode* c : *n->FNodes)
        if (c->FTag == first) {
          r = c;
          break;
        }
    if (!r || slash == StringView::npos) return r;
    n = r;
    NodeName = NodeName.substr(slash + 1);
  }
}

THtNode* THtNode::NodebyNameIndex(StringView AName, int Index) const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == AName && Index-- == 0) return c;
  return nullptr;
}

// --- THtNode: XPath entry points ---------------------------------------------

TRef<THtNodeList> THtNode::XPath(const String& path, bool FirstOnly, THtNode* Current) {
  TRef<THtNodeList> r(new THtNodeList(false, true));
  TXPathProcessor xp(path);
  xp.Current = Current ? Current : this;
  if (PXPathNode s = xp.First()) xp.Select(s, xp.Root ? Root() : this, r.Get(), FirstOnly);
  return r;
}

void THtNode::XPath(const String& path, const THtNodeProcRef& Proc) {
  TXPathProcessor xp(path);
  xp.Current = this;
  if (PXPathNode s = xp.First()) xp.SelectEach(s, xp.Root ? Root() : this, Proc);
}

String THtNode::XPathValue(const String& path, THtNode* Current) {
  TXPathProcessor xp(path);
  xp.Current = Current ? Current : this;
  if (PXPathNode s = xp.First()) xp.SelectValue(s, xp.Root ? Root() : this);
  return xp.Value;
}

}  // namespace ht
