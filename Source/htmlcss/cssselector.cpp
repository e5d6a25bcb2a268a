#include "htmlcss/cssselector.h"

#include <cmath>
#include <utility>

#include "htdictionary/hashtable.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TCSSSelectors, THtObjectListClassOf<TCSSSelectors>, THtObjectList)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSSelector, TObject)

TCSSPseudo CSSPseudoElements() { return {pcBefore, pcAfter, pcMarker}; }

TCSSSelector* TCSSSelectors::Items(int Index) const {
  return static_cast<TCSSSelector*>(THtObjectList::Items(Index));
}

TCSSPseudo NodePseudoClasses(const TStyledHTMLNode* E) {
  return E && E->FStyle ? E->FStyle->CurrentPC : TCSSPseudo();
}

// --- construction ----------------------------------------------------------

const TCSSSelector::TMatcher TCSSSelector::kMatchers[] = {
    &TCSSSelector::GeneralTest, &TCSSSelector::AlwaysTrue, &TCSSSelector::TagTest,
    &TCSSSelector::IdTest,      &TCSSSelector::ClassTest,  &TCSSSelector::TagClassTest,
    &TCSSSelector::AttrTest,    &TCSSSelector::PseudoAttrTest, &TCSSSelector::ClassPseudoTest};

TCSSSelector::TCSSSelector(TCSSSelector* ALeft) : Left(ALeft) {}

TCSSSelector::~TCSSSelector() {
  // A selector text can chain any number of compounds; they are freed one
  // after the other, not by a destructor recursion as deep as the chain.
  TCSSSelector* l = std::exchange(Left, nullptr);
  while (l) {
    TCSSSelector* next = std::exchange(l->Left, nullptr);
    delete l;
    l = next;
  }
  for (TCSSSelector* n : NotList) delete n;
}

namespace {

// Dest := S with ASCII letters lower-cased, in Dest's own storage.
template <class TString>
void AssignLower(TString& Dest, StringView S) {
  Dest.assign(S);
  for (Char& c : Dest)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
}

}  // namespace

void TCSSSelector::AddClass(StringView S) {
  size_t from = 0, to = S.size();
  while (from < to && S[from] <= u' ') ++from;
  while (to > from && S[to - 1] <= u' ') --to;
  TCSSSelectorClass& r = Classes.emplace_back();
  AssignLower(r.s, S.substr(from, to - from));
  r.hash = RSHash(r.s);
}

void TCSSSelector::AddPseudo(StringView Name, const TCSSToken* ArgToken) {
  int v;
  TCSSPseudoClass pc = pcUnknown;
  if (StrToEnumValue<TCSSPseudoClass>(u"pc", Name, v) && v != pcNone) pc = static_cast<TCSSPseudoClass>(v);
  if (PseudoClasses.Contains(pc)) return;
  PseudoClasses.Include(pc);
  ++PseudoCount;
  if (FirstPseudo == pcNone) FirstPseudo = pc;
  if (ArgToken) {
    if (SameText(ArgToken->Name, u"odd")) {
      NthArg = -1;
    } else if (SameText(ArgToken->Name, u"even")) {
      NthArg = -2;
    } else {
      // The token's number: «2n+1» reads as the identifier "2" whose number
      // is 0, which matches nothing.
      float f = ArgToken->CType == ctNumber || ArgToken->CType == ctPercentage || ArgToken->CType == ctDimension ||
                        ArgToken->CType == ctIdent
                    ? ArgToken->AsFloat
                    : 0.0f;
      NthArg = (f > -1e9f && f < 1e9f) ? static_cast<int>(std::nearbyint(f)) : 0;
    }
  }
}

// --- compiling -------------------------------------------------------------

void TCSSSelector::Compile() {
  for (TCSSSelector* s = this; s; s = s->Left) {
    s->CompileSelf();
    for (TCSSSelector* n : s->NotList) n->Compile();
  }
}

void TCSSSelector::CompileSelf() {
  Conditions.clear();
  if (!AttrText.empty()) {
    StringView rest(AttrText);
    while (true) {
      size_t sep = rest.find(u'\x01');
      StringView part = rest.substr(0, sep);
      TCSSCondition c;
      size_t eq = part.find(u'=');
      if (eq == StringView::npos) {
        c.Name = Trim(part);
      } else {
        String name = Trim(part.substr(0, eq));
        c.Value = Trim(part.substr(eq + 1));
        if (!name.empty()) {
          switch (name.back()) {
            case u'!': c.Operator = 6; break;
            case u'$': c.Operator = 2; break;
            case u'*': c.Operator = 3; break;
            case u'^': c.Operator = 1; break;
            case u'|': c.Operator = 5; break;
            case u'~': c.Operator = 4; break;
            default: break;
          }
          if (c.Operator != 0) name.pop_back();
        }
        c.Name = std::move(name);
      }
      Conditions.push_back(std::move(c));
      if (sep == StringView::npos) break;
      rest = rest.substr(sep + 1);
    }
  }

  // The specialised tests are chosen only for compounds that name no
  // pseudo-class or pseudo-element at all; the others keep the general test,
  // which decides them identically.
  const bool noPseudo = PseudoClasses.Empty();
  const bool hasTag = !Tag.empty() && !IsUniversal;
  const bool hasId = !Id.empty();
  const bool hasClasses = !Classes.empty();
  const bool hasAttr = !AttrText.empty();
  Matcher = mkGeneral;
  if (noPseudo) {
    if (!hasTag && !hasId && !hasClasses && !hasAttr && IsUniversal)
      Matcher = mkAlwaysTrue;
    else if (hasTag && !hasId && !hasClasses && !hasAttr)
      Matcher = mkTag;
    else if (hasId && Tag.empty() && !hasClasses && !hasAttr)
      Matcher = mkId;
    else if (hasClasses && Tag.empty() && !hasId && !hasAttr)
      Matcher = mkClass;
    else if (hasTag && hasClasses && !hasId && !hasAttr)
      Matcher = mkTagClass;
    else if (hasAttr && Tag.empty() && !hasId && !hasClasses)
      Matcher = mkAttr;
  } else if ((PseudoClasses - CSSPseudoElements()).Empty()) {
    // Pseudo-elements only: the general test.
  } else if (hasAttr && Tag.empty() && !hasId && !hasClasses) {
    Matcher = mkPseudoAttr;
  } else if (hasClasses && Tag.empty() && !hasId && !hasAttr) {
    Matcher = mkClassPseudo;
  }
}

// --- node tests --------------------------------------------------------------

bool TCSSSelector::ClassesMatch(const TStyledHTMLNode* E) const {
  const TClassesArray& nc = E->FClassHashes;
  if (nc.size() < Classes.size()) return false;
  if (Classes.empty()) return true;
  if (E->Flags.Contains(efMultiClass)) {
    for (const TCSSSelectorClass& c : Classes) {
      bool found = false;
      for (const TCSSClassRec& n : nc)
        if (n.hash == c.hash && n.s == c.s) {
          found = true;
          break;
        }
      if (!found) return false;
    }
    return true;
  }
  return nc[0].hash == Classes[0].hash && nc[0].s == Classes[0].s;
}

bool TCSSSelector::PseudoMatch(const TStyledHTMLNode* E, TCSSPseudo P) const {
  TCSSPseudo required = PseudoClasses;
  if (required.Contains(pcNthChild)) {
    int i = E->ChildIndex();
    if (NthArg == -1) {
      if (i % 2 != 0) return false;
    } else if (NthArg == -2) {
      if (i % 2 == 0) return false;
    } else if (i + 1 != NthArg) {
      return false;
    }
  } else if (required.Contains(pcNthOfType)) {
    if (E->TagIndex() + 1 != NthArg) return false;
  }
  required.Exclude(pcNthChild).Exclude(pcNthOfType);
  return required <= P;
}

bool TCSSSelector::ConditionsMatch(const TStyledHTMLNode* E) const {
  const THtAttributes* a = E->FAttributes;
  if (!a) return false;
  for (const TCSSCondition& c : Conditions) {
    int i;
    if (!a->Find(c.Name, i)) {
      if (c.Operator == 6) continue;
      return false;
    }
    const String& v = a->GetValue(i);
    const String& w = c.Value;
    bool ok;
    switch (c.Operator) {
      case 0: ok = w.empty() || v == w; break;
      case 1: ok = v.size() >= w.size() && v.compare(0, w.size(), w) == 0; break;
      case 2: ok = v.size() >= w.size() && v.compare(v.size() - w.size(), w.size(), w) == 0; break;
      case 3: ok = v.find(w) != String::npos; break;
      case 4: ok = (u" " + v + u" ").find(u" " + w + u" ") != String::npos; break;
      case 5:
        ok = v == w || (v.size() > w.size() && v.compare(0, w.size(), w) == 0 && v[w.size()] == u'-');
        break;
      default: ok = v != w; break;
    }
    if (!ok) return false;
  }
  return true;
}

bool TCSSSelector::GeneralTest(TStyledHTMLNode* E, TCSSPseudo P) const {
  if (!IsUniversal && !Tag.empty() && Tag != E->FTag) return false;
  if (!Id.empty() && !E->HasAttributeValue(u"id", Id)) return false;
  if (!ClassesMatch(E)) return false;
  if (!PseudoClasses.Empty() && !PseudoMatch(E, P)) return false;
  if (!AttrText.empty() && !ConditionsMatch(E)) return false;
  return true;
}

bool TCSSSelector::AlwaysTrue(TStyledHTMLNode*, TCSSPseudo) const { return true; }

bool TCSSSelector::TagTest(TStyledHTMLNode* E, TCSSPseudo) const { return E->FTag == Tag; }

bool TCSSSelector::IdTest(TStyledHTMLNode* E, TCSSPseudo) const {
  return E->FAttributes && E->HasAttributeValue(u"id", Id);
}

bool TCSSSelector::ClassTest(TStyledHTMLNode* E, TCSSPseudo) const { return ClassesMatch(E); }

bool TCSSSelector::TagClassTest(TStyledHTMLNode* E, TCSSPseudo) const {
  return E->FTag == Tag && ClassesMatch(E);
}

bool TCSSSelector::AttrTest(TStyledHTMLNode* E, TCSSPseudo) const { return ConditionsMatch(E); }

bool TCSSSelector::PseudoAttrTest(TStyledHTMLNode* E, TCSSPseudo P) const {
  return PseudoMatch(E, P) && ConditionsMatch(E);
}

bool TCSSSelector::ClassPseudoTest(TStyledHTMLNode* E, TCSSPseudo P) const {
  return ClassesMatch(E) && PseudoMatch(E, P);
}

// --- specificity and text ---------------------------------------------------

int TCSSSelector::Specificity() const {
  int64_t r = 0;
  for (const TCSSSelector* s = this; s; s = s->Left) {
    if (!s->Tag.empty() && s->Tag != u"*") r += 1;
    r += 16 * static_cast<int64_t>(s->Classes.size());
    r += 16 * static_cast<int64_t>(s->PseudoCount);
    if (!s->AttrText.empty()) r += 16;
    if (!s->Id.empty()) r += 256;
    if (r > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<int>(r);
}

String TCSSSelector::CompoundText() const {
  String r;
  if (Left) {
    static const char16_t* const Comb[] = {u" ", u">", u"+", u"~"};
    r += Comb[Combinator <= 3 ? Combinator : 0];
  }
  r += Tag;
  if (!Id.empty()) r += u"#" + Id;
  for (const TCSSSelectorClass& c : Classes) r += u"." + c.s;
  if (!AttrText.empty()) r += u"[" + AttrText + u"]";
  for (int i = 0; i < EnumCount<TCSSPseudoClass>(); ++i) {
    auto pc = static_cast<TCSSPseudoClass>(i);
    if (PseudoClasses.Contains(pc)) r += u":" + EnumName(pc).substr(2);
  }
  for (const TCSSSelector* n : NotList) r += u":not(" + n->AsString() + u")";
  return r;
}

String TCSSSelector::AsString() const {
  // Built left to right from the collected compounds: putting each text in
  // front of the text so far would copy the text once per compound.
  std::vector<const TCSSSelector*> chain;
  for (const TCSSSelector* s = this; s; s = s->Left) chain.push_back(s);
  String r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r += (*it)->CompoundText();
  return r;
}

// --- building from tokens ----------------------------------------------------

namespace {

// :not() inside :not() is read by nesting; deeper than this an argument is
// skipped like that of any other pseudo-class (and names no known class).
constexpr int MaxNotDepth = 16;

class TSelectorBuilder {
 public:
  TSelectorBuilder(const TCSSToken* ATokens, int ACount) : T(ATokens), N(ACount) {}

  TCSSSelector* Build() {
    TCSSSelector* cur = nullptr;
    while (I < N) {
      const int start = I;
      auto* sel = new TCSSSelector(cur);
      if (Is(ctSpace)) ++I;
      if (I < N && T[I].CType == ctDelimiter) {
        const StringView d = T[I].Name;
        uint8_t comb = d == u"+" ? 2 : d == u">" ? 1 : d == u"~" ? 3 : 0;
        if (comb) {
          sel->Combinator = comb;
          ++I;
          while (Is(ctSpace)) ++I;
        }
      }
      ReadCompound(sel, 0);
      if (I == start || (sel->Combinator == 0 && IsEmpty(sel))) {
        // Nothing of a compound here: the token is dropped (the loop must
        // move on) and the chain stays as it was.
        sel->Left = nullptr;
        delete sel;
        if (I == start) ++I;
        continue;
      }
      cur = sel;
    }
    if (cur) {
      cur->StartPos = T[0].StartPos;
      cur->EndPos = T[N - 1].EndPos;
      cur->Compile();
    }
    return cur;
  }

 private:
  bool Is(TCSSTokenType K) const { return I < N && T[I].CType == K; }

  static bool IsEmpty(const TCSSSelector* S) {
    return S->Tag.empty() && S->Id.empty() && S->Classes.empty() && S->AttrText.empty() &&
           S->PseudoClasses.Empty() && S->NotList.empty();
  }

  // Moves past the next token of kind K (at most to the end).
  void SkipPast(TCSSTokenType K) {
    while (I < N && T[I].CType != K) ++I;
    if (I < N) ++I;
  }

  // Appends the texts of the tokens up to the next token of kind K, which is
  // consumed.
  void AppendUpTo(TCSSSelector* S, TCSSTokenType K) {
    while (I < N && T[I].CType != K) S->AttrText += T[I++].Name;
    if (I < N) ++I;
  }

  // Reads one compound into S. True when a ")" or "]" ended it.
  bool ReadCompound(TCSSSelector* S, int Depth) {
    if (I < N && S->Tag.empty()) {
      const TCSSToken& t = T[I];
      switch (t.CType) {
        case ctIdent:
        case ctAtKeyword:
        case ctString:
        case ctNumber:
        case ctPercentage:
        case ctDimension:
          AssignLower(S->Tag, t.Name);
          ++I;
          break;
        case ctDelimiter:
          if (t.Name == u"*") {
            S->Tag = t.Name;
            ++I;
          }
          break;
        default:
          break;
      }
    }
    S->IsUniversal = S->Tag == u"*";
    while (I < N) {
      const TCSSToken& t = T[I];
      switch (t.CType) {
        case ctColon: {
          ++I;
          if (Is(ctColon)) ++I;
          const StringView name = I < N ? StringView(T[I].Name) : StringView();
          if (I < N) ++I;
          if (!Is(ctOpenPar)) {
            S->AddPseudo(name, nullptr);
            break;
          }
          ++I;
          if (Is(ctClosePar)) {
            ++I;
            S->AddPseudo(name, nullptr);
          } else if (SameText(name, u"not") && Depth < MaxNotDepth) {
            auto* n = new TCSSSelector(nullptr);
            S->NotList.push_back(n);
            if (!ReadCompound(n, Depth + 1) || (I > 0 && T[I - 1].CType != ctClosePar))
              SkipPast(ctClosePar);
          } else {
            S->AddPseudo(name, I < N ? &T[I] : nullptr);
            SkipPast(ctClosePar);
          }
          break;
        }
        case ctHash:
          S->Id = t.Name;
          ++I;
          break;
        case ctDelimiter:
          if (t.Name != u".") return false;
          ++I;
          if (Is(ctIdent)) S->AddClass(T[I++].Name);
          break;
        case ctFunction:
          ++I;
          if (Is(ctOpenPar)) ++I;
          AppendUpTo(S, ctClosePar);
          break;
        case ctOpenPar:
          ++I;
          AppendUpTo(S, ctClosePar);
          break;
        case ctOpenBr:
          ++I;
          if (!S->AttrText.empty()) S->AttrText += u'\x01';
          AppendUpTo(S, ctCloseBr);
          break;
        case ctClosePar:
        case ctCloseBr:
          ++I;
          return true;
        default:
          return false;
      }
    }
    return false;
  }

  const TCSSToken* T;
  int N;
  int I = 0;
};

}  // namespace

TCSSSelector* CSSBuildSelector(const TCSSToken* Tokens, int Count) {
  if (!Tokens || Count <= 0) return nullptr;
  return TSelectorBuilder(Tokens, Count).Build();
}

// --- whole-selector test -----------------------------------------------------

namespace {

inline TStyledHTMLNode* AsStyled(THtNode* N) {
  return N && N->Is<TStyledHTMLNode>() ? static_cast<TStyledHTMLNode*>(N) : nullptr;
}

// The compound L with its :not() parts at node N (any node of the tree).
bool CompoundAccepts(const TCSSSelector* L, THtNode* N, TCSSPseudo Pseudo) {
  TStyledHTMLNode* e = AsStyled(N);
  if (!e) return false;
  TCSSPseudo p = NodePseudoClasses(e) + Pseudo;
  if (!L->Match(e, p)) return false;
  for (const TCSSSelector* n : L->NotList)
    if (n->Match(e, p)) return false;
  return true;
}

// Preceding siblings are walked by index: a node knows only its next sibling.
struct TCandidate {
  THtNode* Node = nullptr;
  int Index = -1;  // index in the parent's child list, for sibling walks
};

TCandidate PrecedingTagged(THtNode* Parent, int FromIndex) {
  THtNodeList* list = Parent ? Parent->FNodes : nullptr;
  if (!list) return {};
  for (int i = FromIndex; i >= 0; --i) {
    THtNode* n = list->GetNode(i);
    if (!n->FTag.empty()) return {n, i};
  }
  return {};
}

TCandidate FirstCandidate(THtNode* N, uint8_t Combinator) {
  if (Combinator == 2 || Combinator == 3) {
    THtNode* parent = N->FParent;
    if (!parent || !parent->FNodes) return {};
    return PrecedingTagged(parent, parent->FNodes->IndexOf(N) - 1);
  }
  return {N->FParent, -1};
}

TCandidate NextCandidate(const TCandidate& C, uint8_t Combinator) {
  switch (Combinator) {
    case 0: return {C.Node->FParent, -1};
    case 3: return PrecedingTagged(C.Node->FParent, C.Index - 1);
    default: return {};  // child and adjacent have one candidate only
  }
}

// Outcome of matching the part of a selector left of a compound. Failing
// "globally" or "from the closest descendant" lets the search skip
// candidates that cannot succeed, so the work stays polynomial.
enum TChainResult { crMatched, crRestartSibling, crRestartDescendant, crFailGlobally };

struct TFrame {
  const TCSSSelector* Sel = nullptr;  // the compound whose left part is searched
  TCandidate Cand;                    // the candidate for Sel->Left
};

// The frames of one test. A selector seldom has more than a few compounds:
// they stay in place, and only a longer chain takes heap memory. A heap
// stack for every test was most of the allocations styling a large page made.
class TFrameStack {
 public:
  bool empty() const { return FCount == 0; }
  TFrame& back() { return FCount <= kInline ? FInline[FCount - 1] : FMore[FCount - kInline - 1]; }
  void push_back(const TFrame& F) {
    if (FCount < kInline)
      FInline[FCount] = F;
    else
      FMore.push_back(F);
    ++FCount;
  }
  void pop_back() {
    if (FCount > kInline) FMore.pop_back();
    --FCount;
  }

 private:
  static constexpr std::size_t kInline = 8;
  TFrame FInline[kInline];
  std::vector<TFrame> FMore;
  std::size_t FCount = 0;
};

}  // namespace

bool CSSTestElement(TStyledHTMLNode* E, const TCSSSelector* S, TCSSPseudo Pseudo) {
  if (!E || !S) return false;
  if (!(Pseudo <= S->PseudoClasses)) return false;
  if (!CompoundAccepts(S, E, Pseudo)) return false;
  if (!S->Left) return true;

  TFrameStack stack;
  stack.push_back({S, FirstCandidate(E, S->Combinator)});
  TChainResult r = crFailGlobally;
  while (!stack.empty()) {
    TFrame& f = stack.back();
    const uint8_t comb = f.Sel->Combinator;
    const TCSSSelector* l = f.Sel->Left;
    if (!f.Cand.Node) {
      r = (comb == 2 || comb == 3) ? crRestartDescendant : crFailGlobally;
      stack.pop_back();
    } else {
      const bool accepted = CompoundAccepts(l, f.Cand.Node, Pseudo);
      if (accepted && l->Left) {
        // Go one compound further left before deciding about this candidate.
        THtNode* n = f.Cand.Node;
        stack.push_back({l, FirstCandidate(n, l->Combinator)});
        continue;
      }
      r = accepted ? crMatched : crRestartSibling;
    }
    // r is now the outcome of the candidate of the frame on top (or of a
    // frame just popped, which counts as the outcome of its parent's
    // candidate).
    while (!stack.empty()) {
      TFrame& g = stack.back();
      const uint8_t c = g.Sel->Combinator;
      if (r == crMatched) return true;
      if (r == crFailGlobally || c == 2) {
        stack.pop_back();
        continue;
      }
      if (c == 1) {
        r = crRestartDescendant;
        stack.pop_back();
        continue;
      }
      if (r == crRestartDescendant && c == 3) {
        stack.pop_back();
        continue;
      }
      // Descendant, or a later sibling after a sibling failure: the next
      // candidate of this frame.
      g.Cand = NextCandidate(g.Cand, c);
      break;
    }
    if (r == crMatched) return true;
  }
  return r == crMatched;
}

}  // namespace ht
