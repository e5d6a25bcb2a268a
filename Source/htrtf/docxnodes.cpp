#include "base/numconv.h"
#include "htrtf/docxnodes.h"

#include <vector>

namespace ht::docx {

TDocxNode* Child(const TDocxNode* E, StringView Tag) {
  if (!E) return nullptr;
  for (TDocxNode* c : E->Kids())
    if (IsElement(c) && c->FTag == Tag) return c;
  return nullptr;
}

TDocxNode* FirstChild(const TDocxNode* E) {
  if (!E) return nullptr;
  for (TDocxNode* c : E->Kids())
    if (IsElement(c)) return c;
  return nullptr;
}

TDocxNode* ChildPath(const TDocxNode* E, StringView Path) {
  const TDocxNode* n = E;
  while (n) {
    const size_t slash = Path.find(u'/');
    TDocxNode* c = Child(n, Path.substr(0, slash));
    if (slash == StringView::npos) return c;
    Path.remove_prefix(slash + 1);
    n = c;
  }
  return nullptr;
}

namespace {

enum class TVisit { Descend, Pass, Stop };

// Pre-order walk below Root until Visit answers Stop (that element is the
// result); Pass leaves the element's subtree out. An explicit stack, as
// trees nest up to the reader's limit.
template <class V>
TDocxNode* Walk(TDocxNode* Root, V&& Visit) {
  // The next child of each element on the way down.
  std::vector<TDocxKids::iterator> stack{Root->Kids().begin()};
  while (!stack.empty()) {
    TDocxKids::iterator& at = stack.back();
    if (at == TDocxKids::iterator()) {
      stack.pop_back();
      continue;
    }
    TDocxNode* c = *at++;
    if (!IsElement(c)) continue;
    const TVisit v = Visit(c);
    if (v == TVisit::Stop) return c;
    if (v == TVisit::Descend) stack.push_back(c->Kids().begin());
  }
  return nullptr;
}

// The first element below Root (Root itself first when WithRoot) that
// Match answers True for.
template <class M>
TDocxNode* Search(TDocxNode* Root, bool WithRoot, M&& Match) {
  if (!Root) return nullptr;
  if (WithRoot && Match(Root)) return Root;
  return Walk(Root, [&](TDocxNode* n) { return Match(n) ? TVisit::Stop : TVisit::Descend; });
}

}  // namespace

TDocxNode* Descendant(TDocxNode* E, StringView Tag) {
  return Search(E, false, [&](TDocxNode* n) { return n->FTag == Tag; });
}

void ForEachElement(TDocxNode* E, const std::function<void(TDocxNode*)>& Fn) {
  if (!E) return;
  Fn(E);
  Walk(E, [&](TDocxNode* n) {
    Fn(n);
    return TVisit::Descend;
  });
}

std::vector<TDocxNode*> OutermostDescendants(TDocxNode* E, StringView Tag) {
  std::vector<TDocxNode*> r;
  if (!E) return r;
  Walk(E, [&](TDocxNode* n) {
    if (n->FTag != Tag) return TVisit::Descend;
    r.push_back(n);
    return TVisit::Pass;
  });
  return r;
}

TDocxNode* ElementWithAttr(TDocxNode* Root, StringView Tag, StringView Name, StringView Value) {
  return Search(Root, true, [&](TDocxNode* n) {
    return n->FTag == Tag && n->HasAttribute(Name) && n->GetAttribute(Name) == Value;
  });
}

String Attr(const TDocxNode* E, StringView Name) { return E ? E->GetAttribute(Name) : String(); }

String Val(const TDocxNode* E) { return Attr(E, u"w:val"); }

bool ParseInteger(StringView S, int64_t& Value) {
  // Past 18 digits the number is no measure of a document's.
  const size_t digits = S.size() - (!S.empty() && (S[0] == u'-' || S[0] == u'+') ? 1 : 0);
  return digits <= 18 && TryDecimalToInt64(S, Value);
}

int64_t IntegerOr(StringView S, int64_t Default) {
  int64_t v;
  return ParseInteger(S, v) ? v : Default;
}

bool IsOn(StringView Val) { return Val != u"0" && Val != u"false" && Val != u"off"; }

String ReplaceAll(StringView S, StringView From, StringView To) {
  String r;
  size_t pos = 0;
  for (;;) {
    const size_t hit = S.find(From, pos);
    if (hit == StringView::npos) break;
    r.append(S.substr(pos, hit - pos));
    r.append(To);
    pos = hit + From.size();
  }
  r.append(S.substr(pos));
  return r;
}

}  // namespace ht::docx
