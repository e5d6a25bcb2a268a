// Node queries: the named lookups of THtNode and the XPath subset.
#include "htmlpars/xpath.h"

#include <cstdint>

#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htutils/stringparser.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TXPathProcessor, TObject)

namespace {

inline bool IsQuote(Char C) { return C == u'"' || C == u'\''; }

// A decimal 32-bit integer with optional blanks before and a sign; anything
// else is no integer.
bool TryInt(StringView S, int64_t& V) {
  size_t i = 0, n = S.size();
  while (i < n && S[i] == u' ') ++i;
  bool neg = false;
  if (i < n && (S[i] == u'-' || S[i] == u'+')) neg = S[i++] == u'-';
  if (i >= n) return false;
  V = 0;
  for (; i < n; ++i) {
    if (S[i] < u'0' || S[i] > u'9') return false;
    V = V * 10 + (S[i] - u'0');
    if (V > int64_t(INT32_MAX) + 1) return false;
  }
  if (neg) V = -V;
  return V >= INT32_MIN && V <= INT32_MAX;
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

THtNode* FindFirst(THtNode* N, StringView Tag, StringView AttrName, StringView AttrValue,
                   bool ByAttr) {
  if (!N->FNodes) return nullptr;
  for (THtNode* c : *N->FNodes) {
    bool tagOk = ByAttr && Tag.empty() ? true : c->FTag == Tag;
    if (tagOk && (!ByAttr || c->GetAttribute(AttrName) == AttrValue)) return c;
    if (THtNode* r = FindFirst(c, Tag, AttrName, AttrValue, ByAttr)) return r;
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

String TXPathProcessor::OperandValue(const String& Text, bool IsStr, bool IsAttr, THtNode* N) {
  if (IsStr) return Text;
  if (IsAttr) return N->GetAttribute(Text);
  if (Text == u"text()") return N->TextContent();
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

void TXPathProcessor::Select(PXPathNode S, THtNode* N, THtNodeList* L, bool FirstOnly) {
  switch (S->Kind) {
    case xkAttr:
      if (N->HasAttribute(S->Tag)) L->Add(N);
      return;
    case xkParent:
    case xkCurrent: {
      THtNode* p = S->Kind == xkParent ? N->FParent : Current;
      if (!p) return;
      if (S->Next)
        Select(S->Next, p, L, false);
      else
        L->Add(p);
      return;
    }
    default:
      break;
  }
  if (!N->FNodes) return;
  // Indexed with the count read each time: the list is not changed by the
  // walk, and an index never outruns it.
  for (int i = 0; i < N->FNodes->Count(); ++i) {
    THtNode* c = N->FNodes->GetNode(i);
    if ((S->Kind == xkAsterisk || c->FTag == S->Tag) && Matches(S, c)) {
      if (S->Next) {
        Select(S->Next, c, L, false);
      } else {
        L->Add(c);
        if (FirstOnly) return;
      }
    }
    if (S->All) Select(S, c, L, false);
    if (FirstOnly && L->Count() > 0) return;
  }
}

void TXPathProcessor::SelectValue(PXPathNode S, THtNode* N) {
  switch (S->Kind) {
    case xkAttr:
      Value = N->GetAttribute(S->Tag);
      return;
    case xkParent:
    case xkCurrent: {
      THtNode* p = S->Kind == xkParent ? N->FParent : Current;
      if (!p) return;
      if (S->Next)
        SelectValue(S->Next, p);
      else
        Value = p->TextContent();
      return;
    }
    default:
      break;
  }
  if (!N->FNodes) return;
  for (int i = 0; i < N->FNodes->Count(); ++i) {
    THtNode* c = N->FNodes->GetNode(i);
    if ((S->Kind == xkAsterisk || c->FTag == S->Tag) && Matches(S, c)) {
      if (S->Next) {
        SelectValue(S->Next, c);
      } else {
        Value = c->TextContent();
        if (S->All) SelectValue(S, c);
        return;
      }
    }
    if (S->All) SelectValue(S, c);
  }
}

bool TXPathProcessor::SelectEach(PXPathNode S, THtNode* N, const THtNodeProcRef& Proc) {
  if (S->Kind == xkParent) {
    THtNode* p = N->FParent;
    if (!p) return true;
    if (S->Next) return SelectEach(S->Next, p, Proc);
    bool goOn = true;
    Proc(p, goOn);
    return goOn;
  }
  if (S->Kind == xkAttr || !N->FNodes) return true;
  // The callback may change the tree: the count is read again each time.
  for (int i = 0; i < N->FNodes->Count(); ++i) {
    THtNode* c = N->FNodes->GetNode(i);
    if (S->All && !SelectEach(S, c, Proc)) return false;
    if ((S->Kind == xkAsterisk || c->FTag == S->Tag) && Matches(S, c)) {
      if (S->Next) {
        if (!SelectEach(S->Next, c, Proc)) return false;
      } else {
        bool goOn = true;
        Proc(c, goOn);
        if (!goOn) return false;
      }
    }
    if (!N->FNodes) return true;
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
  size_t slash = NodeName.find(u'/');
  StringView first = NodeName.substr(0, slash);
  THtNode* r = nullptr;
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == first) {
        r = c;
        break;
      }
  if (!r || slash == StringView::npos) return r;
  return r->NodebyName(NodeName.substr(slash + 1));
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
