// Node sets: the chained, set-wide operations of THtNodeList and its two
// sorts.
#include <unordered_set>
#include <vector>

#include "base/exceptions.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

inline THtmlNode* AsHtml(THtNode* N) {
  return N && N->Is<THtmlNode>() ? static_cast<THtmlNode*>(N) : nullptr;
}

void RefuseOwning(const THtNodeList* L) {
  if (L->OwnsObjects) throw EListError(SNodeSetOnly);
}

// Replaces the entries by Items without freeing anything (a set owns none).
void Refill(THtNodeList* L, const std::vector<THtNode*>& Items) {
  L->Assign(Items.data(), static_cast<int>(Items.size()));
}

std::vector<String> SplitKeys(StringView Names) {
  std::vector<String> keys;
  size_t start = 0;
  for (;;) {
    size_t comma = Names.find(u',', start);
    keys.emplace_back(Names.substr(start, comma == StringView::npos ? StringView::npos : comma - start));
    if (comma == StringView::npos) break;
    start = comma + 1;
  }
  return keys;
}

// Hoare partition quicksort with the middle element as pivot. The scans are
// bounded by the range, so a comparison that is not consistent (a script's)
// cannot run them off the list. The smaller part is sorted first by
// recursion, the larger by iteration, keeping the stack shallow; the parts
// are disjoint, so the order of their sorting changes nothing.
template <class TCompare, class TSwap>
void QuickSort(THtNodeList* L, int Lo, int Hi, const TCompare& Compare, const TSwap& Swap) {
  while (Lo < Hi) {
    int i = Lo, j = Hi;
    THtNode* pivot = L->GetNode((Lo + Hi) >> 1);
    do {
      while (i < Hi && Compare(L->GetNode(i), pivot) < 0) ++i;
      while (j > Lo && Compare(L->GetNode(j), pivot) > 0) --j;
      if (i <= j) {
        if (i != j) Swap(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - Lo < Hi - i) {
      if (Lo < j) QuickSort(L, Lo, j, Compare, Swap);
      Lo = i;
    } else {
      if (i < Hi) QuickSort(L, i, Hi, Compare, Swap);
      Hi = j;
    }
  }
}

// Runs a sort with ownership switched off (storing entries then frees and
// relinks nothing) and restores it, relinking an owning list afterwards.
template <class TBody>
void SortFrame(THtNodeList* L, const TBody& Body) {
  bool owns = L->OwnsObjects;
  L->OwnsObjects = false;
  try {
    Body();
  } catch (...) {
    L->OwnsObjects = owns;
    if (owns) L->Relink();
    throw;
  }
  L->OwnsObjects = owns;
  if (owns) L->Relink();
}

}  // namespace

THtNode* THtNodeList::AddNode(THtNode* Node) {
  Add(Node);
  return Node;
}

THtNodeList* THtNodeList::Each(TObject* Func) {
  for (int i = 0; i < Count(); ++i) GetNode(i)->CallScriptFunction(Func);
  return this;
}

THtNodeList* THtNodeList::on(StringView EventName, StringView Func) {
  String name = u"on" + String(EventName);
  for (THtNode* n : *this) n->SetAttribute(name, Func);
  return this;
}

THtNodeList* THtNodeList::Attribute(StringView Name, StringView Value) {
  SetAttr(Name, Value);
  return this;
}

THtNodeList* THtNodeList::Style(StringView StyleName, StringView StyleValue) {
  SetCSS(StyleName, StyleValue);
  return this;
}

void THtNodeList::SetAttr(StringView Name, StringView Value) {
  for (THtNode* n : *this) n->SetAttribute(Name, Value);
}

String THtNodeList::GetAttr(StringView Name) const {
  String r;
  for (THtNode* n : *this) {
    String v = n->GetAttribute(Name);
    if (r.empty()) {
      r = v;
    } else {
      r += u',';
      r += v;
    }
  }
  return r;
}

void THtNodeList::SetCSS(StringView Name, StringView Value) {
  String decl = String(Name) + u": " + String(Value);
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->CSS(decl);
}

String THtNodeList::GetCSS(StringView) const { return String(); }

THtNodeList* THtNodeList::AddClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->AddClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::RemoveClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->RemoveClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::ToggleClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) {
      if (h->HasClass(ClassName))
        h->RemoveClass(ClassName);
      else
        h->AddClass(ClassName);
    }
  return this;
}

String THtNodeList::GetHTML() const {
  if (Count() == 0) return String();
  THtmlNode* h = AsHtml(GetNode(0));
  return h ? h->GetInnerHTML() : String();
}

void THtNodeList::SetHTML(const String& Value) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) h->SetInnerHTML(Value);
}

String THtNodeList::GetText() const {
  String r;
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtml(n)) r += h->GetInnerText();
  return r;
}

void THtNodeList::SetText(const String& Value) {
  RefuseOwning(this);
  std::vector<THtNode*> made;
  for (THtNode* n : *this) {
    THtNode* t = n->AddChild(n->GetElementClass(u""));
    if (!t) continue;
    t->SetContent(Value);
    made.push_back(t);
  }
  Refill(this, made);
}

THtNodeList* THtNodeList::First() {
  RefuseOwning(this);
  while (Count() > 1) Delete(Count() - 1);
  return this;
}

THtNodeList* THtNodeList::Last() {
  RefuseOwning(this);
  while (Count() > 1) Delete(0);
  return this;
}

THtNodeList* THtNodeList::Parent() {
  RefuseOwning(this);
  std::vector<THtNode*> parents;
  for (THtNode* n : *this)
    if (n->FParent) parents.push_back(n->FParent);
  Refill(this, parents);
  return this;
}

THtNodeList* THtNodeList::Children() {
  RefuseOwning(this);
  std::vector<THtNode*> kids;
  for (THtNode* n : *this)
    if (n->FNodes)
      for (THtNode* c : *n->FNodes) kids.push_back(c);
  Refill(this, kids);
  return this;
}

THtNodeList* THtNodeList::Append(StringView Tag) {
  RefuseOwning(this);
  std::vector<THtNode*> made;
  for (THtNode* n : *this) {
    THtNode* c = n->AddChild(n->GetElementClass(Tag));
    if (!c) continue;
    c->SetTag(Tag);
    made.push_back(c);
  }
  Refill(this, made);
  return this;
}

void THtNodeList::Remove() {
  RefuseOwning(this);
  // A node listed twice, or inside another listed node, goes with the first
  // deletion; deleting it again would free it twice.
  // Only nodes with a parent are deleted, so only they take their subtrees.
  std::unordered_set<THtNode*> listed;
  for (THtNode* n : *this)
    if (n->FParent) listed.insert(n);
  std::vector<THtNode*> doomed;
  std::unordered_set<THtNode*> taken;
  for (int i = Count() - 1; i >= 0; --i) {
    THtNode* n = GetNode(i);
    if (!taken.insert(n).second) continue;
    bool inside = false;
    for (THtNode* p = n->FParent; p && !inside; p = p->FParent) inside = listed.count(p) > 0;
    if (!inside) doomed.push_back(n);
  }
  ExtractAll();
  for (THtNode* n : doomed)
    if (n->FParent) n->FParent->DeleteChild(n);
}

void THtNodeList::SortElements(TObject* Compare, bool Asc) {
  SortFrame(this, [&] {
    auto cmp = [&](THtNode* A, THtNode* Pivot) {
      int r = A->CallScriptFunctionEx(Compare, Pivot);
      return Asc ? r : -r;
    };
    auto swap = [&](int I, int J) {
      THtNode* a = GetNode(I);
      THtNode* b = GetNode(J);
      TList::Exchange(I, J);
      // Document order follows the sort; a child list being sorted is that
      // order itself and is not swapped a second time.
      THtNode* p = a->FParent;
      if (p && p == b->FParent && p->FNodes != this) p->Exchange(a, b);
    };
    if (Count() > 1) QuickSort(this, 0, Count() - 1, cmp, swap);
  });
}

void THtNodeList::SortbyAttr(StringView AttrName, THtSortCompareType Compare, bool Asc) {
  struct TKey {
    String Name;
    bool Asc;
  };
  std::vector<TKey> keys;
  for (String& k : SplitKeys(AttrName)) {
    bool desc = !k.empty() && k[0] == u'^';
    keys.push_back({desc ? k.substr(1) : k, desc ? !Asc : Asc});
  }
  auto value = [&](THtNode* N, const String& Name) -> double {
    String s = N->GetAttribute(Name);
    if (Compare == scFloat) return ParseFloat(s);
    return s.empty() ? 0.0 : ParseDateTimeMask(s, u"");
  };
  auto cmp = [&](THtNode* A, THtNode* B) {
    for (const TKey& k : keys) {
      int r;
      if (Compare == scCaseSensitive || Compare == scCaseInsensitive) {
        String a = A->GetAttribute(k.Name), b = B->GetAttribute(k.Name);
        r = Compare == scCaseSensitive ? CompareStr(a, b) : CompareText(a, b);
      } else {
        double a = value(A, k.Name), b = value(B, k.Name);
        r = a == b ? 0 : (a > b ? 1 : -1);
      }
      if (!k.Asc) r = -r;
      if (r != 0) return r;
    }
    return 0;
  };
  SortFrame(this, [&] {
    auto swap = [&](int I, int J) { TList::Exchange(I, J); };
    if (Count() > 1) QuickSort(this, 0, Count() - 1, cmp, swap);
  });
}

}  // namespace ht
