/*
 * Turns CSS text into rules and finds the declarations that apply to an element. Parse and
 * ParseValues create rules the sheet owns, while Assign only indexes those of another sheet.
 * IndexSelector numbers a selector and files it in at most one bucket, in the main maps or those
 * for ::before, ::after or ::marker. GetElementSelectors visits the buckets that can match, tests
 * their selectors and puts the declarations into a TCSSWeightList, sorted by weight and order. It
 * reads the Disabled flags that TestMediaSets sets, so that call comes first. Buckets hold bare
 * pointers, so selectors leave the maps before their rules are freed.
 */
#include "htmlcss/stylesheet.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "htdictionary/hashtable.h"
#include "htmlcss/cssparser.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/customfonts.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlpars/attributes.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"
#include "htutils/urlutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCSSVariable, TObject)
HT_IMPLEMENT_CLASS(TCSSWeightList, TIDListClassOf<TCSSWeightList>, TIDList)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSStyleMap, THtObjectDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSStyleMaps, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSStyleSheet, TObject)

namespace {

// A run of equal keys longer than this switches the duplicate test of the
// weight list to a hash set.
constexpr int LongRun = 32;
// A merged "*" rule grows by every rule merged into it; past this size
// further rules are filed beside it instead (the cascade result is the same),
// so a sheet of many "*" rules still indexes in linear time.
constexpr int MaxMergedDeclarations = 256;

const int32_t StarHash = static_cast<int32_t>(RSHash(u"*"));

bool IsBareUniversal(const TCSSSelector* S) {
  return S->IsUniversal && !S->Left && S->Id.empty() && S->Classes.empty() && S->AttrText.empty() &&
         S->PseudoClasses.Empty() && S->NotList.empty();
}

}  // namespace

// --- TCSSWeightList --------------------------------------------------------------

TCSSWeightList::TCSSWeightList(int ACapacity) : TIDList(ACapacity) { SetSorted(false); }

TCSSWeightList::~TCSSWeightList() = default;

namespace {

// The mixing carries pointer and Key into the low bits, the ones the table mask keeps. A collision
// costs extra probes but no wrong answer, as the callers compare both parts of the entry.
inline size_t SeenHash(uint32_t Key, const void* Value) {
  uint64_t h = reinterpret_cast<uintptr_t>(Value) ^ (static_cast<uint64_t>(Key) << 32);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<size_t>(h);
}

}  // namespace

// Returns False when the pair is already there. The slot count is a power of two, so a mask
// replaces the modulo, and at most half the slots are filled, so every probe ends at a free one.
// With 256 slots the 129th pair doubles the table to 512 and files the old entries again. A null
// Value marks a free slot, so null must not be inserted.
bool TCSSWeightList::TSeen::Insert(uint32_t Key, const void* Value) {
  if ((Count + 1) * 2 > static_cast<int>(Slots.size())) {
    std::vector<TEntry> old = std::move(Slots);
    Slots.assign(old.empty() ? 256 : old.size() * 2, TEntry{0, nullptr});
    Count = 0;
    for (const TEntry& e : old)
      if (e.Value) Insert(e.Key, e.Value);
  }
  const size_t mask = Slots.size() - 1;
  for (size_t i = SeenHash(Key, Value) & mask;; i = (i + 1) & mask) {
    TEntry& e = Slots[i];
    if (!e.Value) {
      e = {Key, Value};
      ++Count;
      return true;
    }
    if (e.Value == Value && e.Key == Key) return false;
  }
}

bool TCSSWeightList::TSeen::Contains(uint32_t Key, const void* Value) const {
  if (Slots.empty()) return false;
  const size_t mask = Slots.size() - 1;
  for (size_t i = SeenHash(Key, Value) & mask;; i = (i + 1) & mask) {
    const TEntry& e = Slots[i];
    if (!e.Value) return false;
    if (e.Value == Value && e.Key == Key) return true;
  }
}

void TCSSWeightList::TSeen::Reset() {
  if (Count > 0) std::fill(Slots.begin(), Slots.end(), TEntry{0, nullptr});
  Count = 0;
  Active = false;
}

// Takes in the whole list, not just the run that grew too long, because once Active is set the
// duplicate test asks the set instead of the list for other keys too.
void TCSSWeightList::FillSeen() {
  FSeen.Reset();
  FSeen.Active = true;
  for (int i = 0; i < FCount; ++i)
    if (Value(i)) FSeen.Insert(Key(i), Value(i));
}

void TCSSWeightList::Clear() {
  TIDList::Clear();
  if (FSeen.Active) FSeen.Reset();
}

// The set has no removal and would go on reporting the deleted pair, so it is dropped. The plain
// scan takes over until a run is again longer than LongRun.
void TCSSWeightList::Delete(int Index) {
  TIDList::Delete(Index);
  if (FSeen.Active) FSeen.Reset();
}

// Keeps the list ascending by Key and, among equal keys, by Order; a Value already filed under the
// same Key is ignored, whatever its Order. With orders 1, 3, 3 in a run, a new item of order 2
// goes to the second place and one of order 3 behind the last. A key below the first or above the
// last item starts a run of its own, so it needs no duplicate test.
void TCSSWeightList::AddWeighted(uint32_t Key, uint32_t Order, PCSSValue Value) {
  int at;
  if (FCount == 0 || Key < this->Key(0)) {
    at = 0;
  } else if (Key > this->Key(FCount - 1)) {
    at = FCount;
  } else {
    // Start of the run of Key (or the place where it would be).
    int lo = 0, hi = FCount;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (this->Key(mid) < Key)
        lo = mid + 1;
      else
        hi = mid;
    }
    int end = lo;
    if (FSeen.Active) {
      if (Value && FSeen.Contains(Key, Value)) return;
      // End of the run, by bisection as well: runs can be long here.
      hi = FCount;
      while (end < hi) {
        int mid = end + (hi - end) / 2;
        if (this->Key(mid) <= Key)
          end = mid + 1;
        else
          hi = mid;
      }
    } else {
      while (end < FCount && this->Key(end) == Key) {
        if (this->Value(end) == Value) return;
        ++end;
      }
      if (end - lo > LongRun) FillSeen();
    }
    // After the last item of the run whose order is not above Order; the
    // run is kept in ascending order, so the search goes backwards.
    at = end;
    while (at > lo && this->Order(at - 1) > Order) --at;
  }
  InsertItem(at, static_cast<int32_t>(Key));
  FList[at].FObject = Value;
  FList[at].FTag = Order;
  if (FSeen.Active && Value) FSeen.Insert(Key, Value);
}

// --- TCSSStyleMap ---------------------------------------------------------------------

// --- TSiblingReads ------------------------------------------------------------------------

namespace {

// Walks from the subject, the rightmost compound, to its left parts and splits the pseudo-classes
// into those tested on the matched element and those tested on others. A :not() part is tested on
// the same element as the compound holding it, so it inherits Subject. In "a:hover b:focus" focus
// goes to SubjectStates and hover to OuterStates.
void NoteStates(TSiblingReads& R, const TCSSSelector* S, bool Subject) {
  for (const TCSSSelector* c = S; c; c = c->Left, Subject = false) {
    (Subject ? R.SubjectStates : R.OuterStates) += c->PseudoClasses;
    for (const TCSSSelector* n : c->NotList) NoteStates(R, n, Subject);
  }
}

}  // namespace

// Records which elements a selector looks at as siblings, so that this can be asked later without
// matching. Adjacent keeps the largest count of + steps within one selector, so "a + b + c" gives
// 2, and General notes that a ~ occurs somewhere. Both are kept per map and not per selector,
// which can make an answer wider than needed but not narrower.
void TSiblingReads::Note(const TCSSSelector* S) {
  NoteStates(*this, S, true);
  int adjacent = 0;
  for (const TCSSSelector* c = S; c; c = c->Left) {
    adjacent += c->Combinator == 2 ? 1 : 0;
    General = General || c->Combinator == 3;
  }
  Adjacent = std::max(Adjacent, adjacent);
  for (const TCSSSelector* c = S; c && !AnySibling; c = c->Left) {
    const TCSSPseudo& pc = c->PseudoClasses;
    // These depend on the element's place among its siblings, which no recorded tag or class can
    // narrow. The readers test AnySibling before the keys, which is why the walk may stop here
    // with Tags and Keys incomplete.
    if (pc.Contains(pcNthChild) || pc.Contains(pcNthOfType) || pc.Contains(pcFirstOfType) ||
        pc.Contains(pcOnlyOfType)) {
      AnySibling = true;
      return;
    }
    if ((c->Combinator == 2 || c->Combinator == 3) && c->Left) {
      const TCSSSelector* l = c->Left;
      // A left part known only by its id, attributes or pseudo-classes gives neither tag nor class
      // to record, so it counts as reading any sibling.
      const bool anyTag = l->IsUniversal || l->Tag.empty() || l->Tag == u"*";
      if (anyTag && l->Classes.empty()) {
        AnySibling = true;
        return;
      }
      const StringView tag = anyTag ? StringView() : StringView(l->Tag.data(), l->Tag.size());
      // Only one class is kept, so ".a.b + p" is recorded with an empty tag and the first entry of
      // Classes. Elements with just that class are then reported too, which errs on the wide side.
      const StringView cls =
          l->Classes.empty() ? StringView() : StringView(l->Classes[0].s.data(), l->Classes[0].s.size());
      if (!anyTag && std::none_of(Tags.begin(), Tags.end(), [&](const String& t) { return SameText(t, tag); }))
        Tags.emplace_back(tag);
      if (std::none_of(Keys.begin(), Keys.end(), [&](const TKey& k) { return SameText(k.Tag, tag) && k.Class == cls; }))
        Keys.push_back({String(tag), String(cls)});
    }
    for (const TCSSSelector* n : c->NotList) Note(n);
  }
}

bool TSiblingReads::ReadsAnyTag() const {
  return AnySibling || std::any_of(Keys.begin(), Keys.end(), [](const TKey& K) { return K.Tag.empty(); });
}

bool TSiblingReads::Reads(StringView Tag) const {
  if (ReadsAnyTag()) return true;
  for (const String& t : Tags)
    if (SameText(t, Tag)) return true;
  return false;
}

// Sharper than Reads, since the node's classes are known: for a key from "li.x + li" a li without
// class x gives False.
bool TSiblingReads::ReadsOf(const TStyledHTMLNode* E) const {
  if (AnySibling) return true;
  const StringView tag = E->Tag();
  for (const TKey& k : Keys) {
    if (!k.Tag.empty() && !SameText(k.Tag, tag)) continue;
    if (k.Class.empty()) return true;
    // Class names are kept lower-cased on both sides.
    for (const TCSSClassRec& n : E->FClassHashes)
      if (n.s == k.Class) return true;
  }
  return false;
}

// --- TCSSStyleMap ------------------------------------------------------------------------

TCSSStyleMap::TCSSStyleMap(bool AIsPseudo)
    : THtObjectDictionary(0, false, KeyFieldOffset<&TCSSSelectors::Key>(), RSHash), IsPseudo(AIsPseudo) {}

TCSSStyleMap::~TCSSStyleMap() { Clear(); }

// The dictionary is keyed by the Key field inside the buckets and is therefore emptied before they
// are freed. The buckets in turn only point at selectors, which belong to their rules.
void TCSSStyleMap::Clear() {
  THtObjectDictionary::Clear();
  for (TCSSSelectors* b : FBuckets) delete b;
  FBuckets.clear();
  PseudoEntries.clear();
  AllPseudo = {};
  SiblingReads.Clear();
}

TCSSSelectors* TCSSStyleMap::Bucket(int32_t H, StringView Key) const {
  if (Count() == 0) return nullptr;
  int i = IndexOf(H, Key);
  return i < 0 ? nullptr : static_cast<TCSSSelectors*>(Slots().Slot(i).Value);
}

TCSSSelectors* TCSSStyleMap::Bucket(StringView Key) const {
  return Bucket(static_cast<int32_t>(RSHash(Key)), Key);
}

// Files S under Key, or under Pseudo in a pseudo map, whose buckets are reached through
// PseudoEntries and not through the dictionary. Returns False when the declarations went into an
// earlier rule and S was not filed.
bool TCSSStyleMap::Add(StringView Key, TCSSSelector* S, bool Merge, TCSSPseudoClass Pseudo,
                       const TCSSStyleSheet* Owner) {
  TCSSSelectors* b = nullptr;
  if (IsPseudo) {
    for (const TPseudoMapRec& e : PseudoEntries)
      if (e.PseudoClass == Pseudo) {
        b = e.List;
        break;
      }
    if (!b) {
      b = new TCSSSelectors(false);
      b->Key = EnumName(Pseudo);
      FBuckets.push_back(b);
      PseudoEntries.push_back({Pseudo, b});
    }
    AllPseudo += S->PseudoClasses;
  } else {
    const int32_t h = static_cast<int32_t>(RSHash(Key));
    b = Bucket(h, Key);
    if (!b) {
      b = new TCSSSelectors(false);
      b->Key = String(Key);
      FBuckets.push_back(b);
      Put(h, b->Key, b);
    }
  }
  TCSSSection* r = S->Section;
  // S must be the rule's sole selector, since Merge works on the whole rule and not on one of its
  // selectors. Only the first item of the bucket is considered as a target.
  if (Merge && b->Count() > 0 && r && IsBareUniversal(S) && r->Selectors->Count() == 1) {
    TCSSSelector* first = b->Items(0);
    TCSSSection* target = first->Section;
    // Only a bare "*" rule of the same weight and media takes the
    // declarations: ":hover" or ".x" rules, or rules of another medium,
    // would otherwise apply where they must not.
    if (target && target != r && first->Weight == S->Weight && IsBareUniversal(first) &&
        target->MediaSet == r->MediaSet && target->Values.Count() < MaxMergedDeclarations &&
        (!Owner || target->Sheet == Owner)) {
      target->Merge(r);
      return false;
    }
  }
  b->Add(S);
  SiblingReads.Note(S);
  return true;
}

namespace {

// Takes the selectors of the rules Gone answers for out of every bucket, in
// one pass over each bucket: deleting them one by one moved the rest of a
// large bucket for each. What the map's selectors read of siblings is then
// noted again from those left.
template <class F>
void DropSelectors(TCSSStyleMap* M, const F& Gone) {
  bool dropped = false;
  for (int i = 0; i < M->BucketCount(); ++i) {
    TCSSSelectors* b = M->BucketAt(i);
    bool any = false;
    TCSSStyleMap::SelectorsVisited += b->Count();
    for (int j = 0; j < b->Count(); ++j)
      if (Gone(b->Items(j)->Section)) {
        b->Put(j, nullptr);
        any = true;
      }
    if (any) b->Pack();
    dropped = dropped || any;
  }
  if (!dropped) return;
  M->SiblingReads.Clear();
  for (int i = 0; i < M->BucketCount(); ++i) {
    const TCSSSelectors* b = M->BucketAt(i);
    for (int j = 0; j < b->Count(); ++j) M->SiblingReads.Note(b->Items(j));
  }
}

template <class F>
void DropSelectors(TCSSStyleMaps* M, const F& Gone) {
  for (TCSSStyleMap* m : {M->IdMap, M->TagMap, M->ClassMap, M->AttrMap, M->PseudoMap})
    if (m) DropSelectors(m, Gone);
}

}  // namespace

void TCSSStyleMap::DeleteSection(const TCSSSection* Rule) {
  DropSelectors(this, [Rule](const TCSSSection* S) { return S == Rule; });
}

// --- TCSSStyleMaps ------------------------------------------------------------------------

TCSSStyleMaps::TCSSStyleMaps() : IdMap(new TCSSStyleMap(false)), TagMap(new TCSSStyleMap(false)) {}

TCSSStyleMaps::~TCSSStyleMaps() {
  delete IdMap;
  delete TagMap;
  delete ClassMap;
  delete AttrMap;
  delete PseudoMap;
}

void TCSSStyleMaps::Clear() {
  for (TCSSStyleMap* m : {IdMap, TagMap, ClassMap, AttrMap, PseudoMap})
    if (m) m->Clear();
}

// The first key that fits, in the order tag, id, first class, attribute text and pseudo-class,
// decides the bucket: "p.x" is found under p, not under x. The rest of the selector is left to the
// matcher. Pseudo-elements are taken out before the last test, as they have already chosen the set
// of maps. False means that S was merged or has no key to be filed under.
bool TCSSStyleMaps::Add(TCSSSelector* S, bool AllowMerge, const TCSSStyleSheet* Owner) {
  if (!S->Tag.empty())
    return TagMap->Add(S->Tag, S, AllowMerge && S->IsUniversal && S->AttrText.empty(), pcNone, Owner);
  if (!S->Id.empty()) return IdMap->Add(S->Id, S, false, pcNone);
  if (!S->Classes.empty()) {
    if (!ClassMap) ClassMap = new TCSSStyleMap(false);
    return ClassMap->Add(S->Classes[0].s, S, false, pcNone);
  }
  if (!S->AttrText.empty()) {
    if (!AttrMap) AttrMap = new TCSSStyleMap(false);
    return AttrMap->Add(LowerCase(S->AttrText), S, false, pcNone);
  }
  if (!(S->PseudoClasses - CSSPseudoElements()).Empty()) {
    if (!PseudoMap) PseudoMap = new TCSSStyleMap(true);
    return PseudoMap->Add({}, S, false, S->FirstPseudo);
  }
  return false;
}

void TCSSStyleMaps::DeleteSection(const TCSSSection* Rule) {
  DropSelectors(this, [Rule](const TCSSSection* S) { return S == Rule; });
}

namespace {

void AddOnce(TStringList* L, const String& S) {
  if (L->IndexOf(S) < 0) L->Add(S);
}

template <class F>
void ForNamedSelectors(const TCSSStyleMaps* M, F&& Visit) {
  for (const TCSSStyleMap* m : {M->IdMap, M->TagMap, M->ClassMap, M->AttrMap}) {
    if (!m) continue;
    for (int i = 0; i < m->BucketCount(); ++i) {
      const TCSSSelectors* b = m->BucketAt(i);
      for (int j = 0; j < b->Count(); ++j)
        for (const TCSSSelector* s = b->Items(j); s; s = s->Left) Visit(s);
    }
  }
}

// Frees the rules of an owning rule list, first to last. A rule's
// selectors, declarations and texts are made after the rule and before the
// next rule, so one rule's memory runs from it to the next rule: that span
// is fetched while the rule before it is freed. A large sheet no longer
// waits for memory at each object of the walk, which made freeing it
// slower per rule than freeing a small one that the caches still held.
void FreeRules(THtObjectList* Rules) {
  constexpr std::ptrdiff_t kLine = 64;
  // Spans longer than this (or backwards) cross into another pool block:
  // only their start is fetched.
  constexpr std::ptrdiff_t kMaxSpan = 8 * 1024;
  const auto fetch = [Rules](int I) {
    if (I + 1 >= Rules->Count()) return;
    const char* from = static_cast<const char*>(Rules->Get(I));
    const char* to = static_cast<const char*>(Rules->Get(I + 1));
    std::ptrdiff_t span = to - from;
    // A span of 200 bytes takes four prefetches, at 0, 64, 128 and 192; one out of range is
    // replaced by four lines as well. Prefetching is only a hint to the processor, so an address
    // past the object causes no fault.
    if (span <= 0 || span > kMaxSpan) span = 4 * kLine;
    for (std::ptrdiff_t o = 0; o < span; o += kLine) __builtin_prefetch(from + o);
  };
  const int n = Rules->Count();
  fetch(0);
  for (int i = 0; i < n; ++i) {
    fetch(i + 1);
    Rules->Put(i, nullptr);  // frees the rule
  }
  Rules->Clear();
}

}  // namespace

void TCSSStyleMaps::GetAllClasses(TStringList* L) const {
  if (!L) return;
  ForNamedSelectors(this, [L](const TCSSSelector* s) {
    for (const TCSSSelectorClass& c : s->Classes) AddOnce(L, c.s);
  });
}

void TCSSStyleMaps::GetAllIds(TStringList* L) const {
  if (!L) return;
  ForNamedSelectors(this, [L](const TCSSSelector* s) {
    if (!s->Id.empty()) AddOnce(L, s->Id);
  });
}

// --- TCSSStyleSheet: life and parsing ------------------------------------------------------

TCSSStyleSheet::TCSSStyleSheet()
    : fSections(new THtObjectList(true)), FOwnMediaSets(new THtObjectList(true)), Main(new TCSSStyleMaps) {}

TCSSStyleSheet::~TCSSStyleSheet() {
  // Most of what goes here came from one pool.
  TNodePoolReleaseBatch batch;
  // The maps go first because their buckets point at selectors inside the rules, and MediaSets,
  // which owns nothing, goes before FOwnMediaSets, which does. std::exchange clears each member
  // before the object is destroyed, so code run by a destructor finds no stale pointer there.
  delete std::exchange(Main, nullptr);
  delete std::exchange(Before, nullptr);
  delete std::exchange(After, nullptr);
  delete std::exchange(Marker, nullptr);
  FreeRules(fSections);
  delete std::exchange(fSections, nullptr);
  delete std::exchange(fImports, nullptr);
  delete std::exchange(KeyFrames, nullptr);
  delete std::exchange(MediaSets, nullptr);
  delete std::exchange(FOwnMediaSets, nullptr);
  delete std::exchange(CustomFonts, nullptr);
  delete std::exchange(Variables, nullptr);
}

TStringList* TCSSStyleSheet::Imports() {
  if (!fImports) fImports = new TStringList;
  return fImports;
}

void TCSSStyleSheet::AddVariable(StringView Name, const TCSSTokens& Tokens) {
  if (!Variables) Variables = new THtObjectDictionary(16, true, KeyFieldOffset<&TCSSVariable::Name>());
  auto* v = new TCSSVariable(LowerCase(Name), Tokens);
  Variables->Add(v->Name, v);
}

void TCSSStyleSheet::AddCustomFont(StringView Family, StringView Src, int Capacity) {
  if (!CustomFonts) CustomFonts = new THtObjectDictionary(Capacity, true, KeyFieldOffset<&TCSSCustomFont::Family>());
  auto* f = new TCSSCustomFont(Family, Src);
  CustomFonts->Add(f->Family, f);
}

// Asks by tag alone, so one selector such as ".x + p" makes it True for every list, even an empty
// one. ReadsSiblingsOf takes nodes and can look at their classes.
bool TCSSStyleSheet::ReadsSiblings(const std::vector<StringView>& Tags) const {
  for (const TCSSStyleMaps* maps : {Main, Before, After, Marker}) {
    if (!maps) continue;
    for (const TCSSStyleMap* m : {maps->IdMap, maps->TagMap, maps->ClassMap, maps->AttrMap, maps->PseudoMap}) {
      if (!m) continue;
      if (m->SiblingReads.ReadsAnyTag()) return true;
      for (StringView t : Tags)
        if (m->SiblingReads.Reads(t)) return true;
    }
  }
  return false;
}

bool TCSSStyleSheet::ReadsSiblingsOf(const std::vector<TStyledHTMLNode*>& Nodes) const {
  for (const TCSSStyleMaps* maps : {Main, Before, After, Marker}) {
    if (!maps) continue;
    for (const TCSSStyleMap* m : {maps->IdMap, maps->TagMap, maps->ClassMap, maps->AttrMap, maps->PseudoMap}) {
      if (!m) continue;
      for (const TStyledHTMLNode* n : Nodes)
        if (m->SiblingReads.ReadsOf(n)) return true;
    }
  }
  return false;
}

// Tells how many following siblings the nodes can affect: 0 for none, -1 for no limit, else the
// largest Adjacent of the maps that read them. With "h1 + p" and "a + b + i" in one map an h1
// gives 2, as the count is kept per map.
int TCSSStyleSheet::SiblingReachOf(const std::vector<TStyledHTMLNode*>& Nodes) const {
  int reach = 0;
  for (const TCSSStyleMaps* maps : {Main, Before, After, Marker}) {
    if (!maps) continue;
    for (const TCSSStyleMap* m : {maps->IdMap, maps->TagMap, maps->ClassMap, maps->AttrMap, maps->PseudoMap}) {
      if (!m) continue;
      if (m->SiblingReads.AnySibling) return -1;
      for (const TStyledHTMLNode* n : Nodes)
        if (m->SiblingReads.ReadsOf(n)) {
          if (m->SiblingReads.General) return -1;
          reach = std::max(reach, m->SiblingReads.Adjacent);
        }
    }
  }
  return reach;
}

// Without nodes the classes are unknown, so a lone selector ".x + p" gives -1 here, where
// SiblingReachOf gives 1 for a node of class x.
int TCSSStyleSheet::SiblingReach(const std::vector<StringView>& Tags) const {
  int reach = 0;
  for (const TCSSStyleMaps* maps : {Main, Before, After, Marker}) {
    if (!maps) continue;
    for (const TCSSStyleMap* m : {maps->IdMap, maps->TagMap, maps->ClassMap, maps->AttrMap, maps->PseudoMap}) {
      if (!m) continue;
      if (m->SiblingReads.ReadsAnyTag()) return -1;
      for (StringView t : Tags)
        if (m->SiblingReads.Reads(t)) {
          if (m->SiblingReads.General) return -1;
          reach = std::max(reach, m->SiblingReads.Adjacent);
        }
    }
  }
  return reach;
}

// Only ever raises the flags, so the caller sets both to False first; they may come out True
// together.
void TCSSStyleSheet::ReadsPseudoClass(TCSSPseudoClass PC, bool& OfSubject, bool& OfOther) const {
  for (const TCSSStyleMaps* maps : {Main, Before, After, Marker}) {
    if (!maps) continue;
    for (const TCSSStyleMap* m : {maps->IdMap, maps->TagMap, maps->ClassMap, maps->AttrMap, maps->PseudoMap})
      if (m) {
        OfSubject = OfSubject || m->SiblingReads.SubjectStates.Contains(PC);
        OfOther = OfOther || m->SiblingReads.OuterStates.Contains(PC);
      }
  }
}

TCSSCustomFont* TCSSStyleSheet::FindCustomFont(StringView Family) const {
  return CustomFonts ? static_cast<TCSSCustomFont*>(CustomFonts->Find(UnicodeLowerCase(Family))) : nullptr;
}

TCSSVariable* TCSSStyleSheet::FindVariable(StringView Name) const {
  return Variables ? static_cast<TCSSVariable*>(Variables->Find(LowerCase(Name))) : nullptr;
}

// MediaSets lists the sets to be tested and owns none; an own set is also put in FOwnMediaSets,
// which frees it. A width of 0 stands for no condition, and a set for just cmAll without widths
// does not count as a query.
void TCSSStyleSheet::AddMediaSet(TCSSMediaSet* MS, bool Own) {
  if (!MediaSets) MediaSets = new THtObjectList(false);
  MediaSets->Add(MS);
  if (Own) FOwnMediaSets->Add(MS);
  const bool width = MS->MinWidth != 0 || MS->MaxWidth != 0 || MS->MinDeviceWidth != 0 || MS->MaxDeviceWidth != 0;
  if (width || !(MS->Media == TCSSMediaTypes{cmAll})) HasMediaQueries = true;
  if (width) {
    HasMediaSizeQueries = true;
    MS->HasSizeConditions = true;
  }
}

void TCSSStyleSheet::IndexSelector(TCSSSelector* S, bool Own) {
  ++SelectorCounter;
  // An assigned selector belongs to a sheet that other documents (on other
  // threads too) match against; each assigning document numbers it the
  // same, so an unchanged number is not written again.
  if ((S->Order == 0 || S->Order > 9999) && S->Order != static_cast<uint32_t>(SelectorCounter))
    S->Order = static_cast<uint32_t>(SelectorCounter);
  // Selectors for ::before, ::after and ::marker get maps of their own, created on first use, so
  // matching the element itself does not visit them and a null map tells at once that there are
  // none.
  TCSSStyleMaps* m;
  if (S->PseudoClasses.Contains(pcBefore)) {
    if (!Before) Before = new TCSSStyleMaps;
    m = Before;
  } else if (S->PseudoClasses.Contains(pcAfter)) {
    if (!After) After = new TCSSStyleMaps;
    m = After;
  } else if (S->PseudoClasses.Contains(pcMarker)) {
    if (!Marker) Marker = new TCSSStyleMaps;
    m = Marker;
  } else {
    m = Main;
  }
  // Rules of an assigned sheet are never merged: they belong to that sheet
  // (often a process-wide one) and must not change.
  m->Add(S, Own, this);
}

void TCSSStyleSheet::AddOwnRule(TCSSSection* R) {
  R->Sheet = this;
  fSections->Add(R);
}

namespace {

const TCSSToken* FirstValueToken(const TCSSSection* R, StringView Name) {
  PCSSValue v = R->ItembyName(Name);
  return v && !v->Tokens.empty() ? &v->Tokens[0] : nullptr;
}

}  // namespace

// Appends to the sheet, so it can be called again, and it calls itself through AddImports.
// SetWeight is either the mark CSSSpecificityWeight, which gives each selector its own
// specificity, or one fixed weight for all selectors of the text.
void TCSSStyleSheet::Parse(const String& S, int64_t SetWeight, bool Custom) {
  if (IsBlank(S)) return;
  // The rules, selectors and declarations read here share a pool: freeing
  // a large sheet one heap block at a time took longer than reading it.
  TNodePoolScope pool(TPoolKind::Rules);
  TCSSParser p(S, TBorrowedText{});
  size_t imported = 0;
  try {
    while (p.NextSection()) {
      // The @import rules read so far come before this rule.
      imported = AddImports(p.Imports, imported, SetWeight, Custom);
      // Ownership moves from the parser to this loop; each path below either deletes the rule or
      // hands it to fSections or KeyFrames.
      TCSSSection* r = std::exchange(p.Section, nullptr);
      r->URL = URL;
      if (r->Values.Empty()) {
        delete r;
        continue;
      }
      if (r->FontFace) {
        const TCSSToken* family = FirstValueToken(r, u"font-family");
        const TCSSToken* src = FirstValueToken(r, u"src");
        if (family && src && !SameText(family->Name, u"inherit") && !family->Name.empty() && !src->Name.empty())
          AddCustomFont(UnicodeLowerCase(family->Name), src->Name, 53);
        // Kept in fSections for its lifetime, but not indexed, as it matches no element. The font
        // itself is registered only if both family and src are given.
        AddOwnRule(r);
        continue;
      }
      if (!p.KeyFramesName.empty()) {
        if (!KeyFrames) KeyFrames = new TCSSKeyFrameMap;
        KeyFrames->AddFrame(p.KeyFramesName, r);
        continue;
      }
      r->Custom = Custom;
      for (int i = 0; i < r->Values.Count(); ++i) {
        const StringView n = r->Values[i].Token.Name;
        if (n.size() > 2 && n[0] == u'-' && n[1] == u'-') AddVariable(StringView(n).substr(2), r->Values[i].Tokens);
      }
      // Sets Sheet, which the merge test in TCSSStyleMap::Add compares when a later star rule
      // arrives. A rule merged away stays in fSections without an index entry of its own.
      AddOwnRule(r);
      for (int i = 0; i < r->Selectors->Count(); ++i) {
        TCSSSelector* s = r->Selectors->Items(i);
        s->Weight = SetWeight == CSSSpecificityWeight ? static_cast<uint32_t>(s->Specificity())
                                                      : static_cast<uint32_t>(SetWeight);
        IndexSelector(s, true);
      }
    }
  } catch (const Exception&) {
    // A token the reader cannot handle ends the sheet; what was read stays.
  }
  AddImports(p.Imports, imported, SetWeight, Custom);
  if (p.MediaSets) {
    // The sets pass to this sheet one by one, then the parser's list is told not to free them,
    // since the rules go on referring to them through MediaSet.
    for (int i = p.MediaSets->Count() - 1; i >= 0; --i)
      AddMediaSet(static_cast<TCSSMediaSet*>(p.MediaSets->Items(i)), true);
    p.MediaSets->OwnsObjects = false;
  }
}

// Handles the imports from From on and returns the new start, so Parse can call it before every
// rule without reading one twice. The call comes before that rule is indexed, which gives imported
// rules the earlier place. An import is listed in Imports() even if OnImport is not set or the
// depth limit stops the reading.
size_t TCSSStyleSheet::AddImports(const std::vector<TCSSImport>& Imports, size_t From, int64_t SetWeight,
                                  bool Custom) {
  // Sheets import each other in chains of a few; a deeper chain is a loop
  // through ever new URLs.
  constexpr size_t kMaxImportDepth = 16;
  for (size_t i = From; i < Imports.size(); ++i) {
    const TCSSImport& imp = Imports[i];
    if (imp.Token.Name.empty()) continue;
    String u = URL.empty() ? imp.Token.Name : CombineURL(URL, imp.Token.Name);
    // A sheet importing itself or one that imports it, or one URL twice, is
    // listed and read once, so a cycle of imports ends.
    if ((!URL.empty() && u == URL) || this->Imports()->IndexOf(u) >= 0 ||
        std::find(ImportChain.begin(), ImportChain.end(), u) != ImportChain.end())
      continue;
    this->Imports()->Add(u);
    if (!OnImport || ImportChain.size() >= kMaxImportDepth) continue;
    const String text = OnImport(u);
    if (IsBlank(text)) continue;
    // Relative references inside the imported sheet are its own.
    ImportChain.push_back(std::exchange(URL, u));
    // While the imported sheet is read, URL is its own and ImportChain holds the importers: with A
    // importing B, URL is B and the chain ends in A, so an import of A inside B is skipped. Both
    // are put back on every way out, or later relative references would be resolved against the
    // wrong sheet.
    try {
      Parse(text, SetWeight, Custom);
    } catch (...) {
      URL = std::move(ImportChain.back());
      ImportChain.pop_back();
      throw;
    }
    URL = std::move(ImportChain.back());
    ImportChain.pop_back();
  }
  return Imports.size();
}

// Reads declarations without a selector and gives them a * selector of their own, so they are
// matched and weighted like other rules. As an own rule it may be merged into an earlier bare *
// rule of the same weight and medium.
void TCSSStyleSheet::ParseValues(const String& S, int64_t SetWeight) {
  if (IsBlank(S)) return;
  TCSSParser p(S, TBorrowedText{});
  p.Section = new TCSSSection(true);
  try {
    p.ReadBlock();
  } catch (const Exception&) {
    // The declarations read so far stay.
  }
  TCSSSection* r = std::exchange(p.Section, nullptr);
  r->URL = URL;
  r->MediaSet = DefaultMediaSet;
  r->Compile();
  // Only a kept rule is indexed: a freed one must not stay in a bucket.
  if (r->Values.Empty() && !r->FCalcValues) {
    delete r;
    return;
  }
  auto* s = new TCSSSelector(nullptr);
  s->Tag = u"*";
  s->IsUniversal = true;
  s->Compile();
  r->AddSelector(s);
  s->Weight = SetWeight == CSSSpecificityWeight ? static_cast<uint32_t>(s->Specificity())
                                                : static_cast<uint32_t>(SetWeight);
  AddOwnRule(r);
  IndexSelector(s, true);
}

// Uses Source's rules without copying them: the index points at selectors that stay Source's, so
// Source has to outlive it. Weights stay as they were set there. Fonts and variables are added as
// new objects, which is why font-face rules can be skipped.
void TCSSStyleSheet::Assign(TCSSStyleSheet* Source) {
  if (!Source || Source == this) return;
  for (int i = 0; i < Source->fSections->Count(); ++i) {
    auto* r = static_cast<TCSSSection*>(Source->fSections->Items(i));
    if (r->FontFace) continue;
    for (int j = 0; j < r->Selectors->Count(); ++j) IndexSelector(r->Selectors->Items(j), false);
  }
  if (Source->HasMediaQueries && Source->MediaSets) {
    HasMediaQueries = true;
    if (!MediaSets) MediaSets = new THtObjectList(false);
    for (int i = Source->MediaSets->Count() - 1; i >= 0; --i) MediaSets->Add(Source->MediaSets->Items(i));
  }
  if (Source->HasMediaSizeQueries) HasMediaSizeQueries = true;
  if (Source->CustomFonts) {
    int pos = 0;
    while (TObject* o = Source->CustomFonts->Next(pos)) {
      auto* f = static_cast<TCSSCustomFont*>(o);
      AddCustomFont(f->Family, f->Src, 63);
    }
  }
  if (Source->KeyFrames) {
    if (!KeyFrames) KeyFrames = new TCSSKeyFrameMap;
    int pos = 0;
    while (TObject* o = Source->KeyFrames->Next(pos)) {
      auto* l = static_cast<TCSSKeyFrameList*>(o);
      KeyFrames->Add(l->Name, l);  // shared: Source's map owns it
    }
  }
  if (Source->Variables) {
    int pos = 0;
    while (TObject* o = Source->Variables->Next(pos)) {
      auto* v = static_cast<TCSSVariable*>(o);
      AddVariable(v->Name, v->Tokens);
    }
  }
}

void TCSSStyleSheet::Clear() {
  TNodePoolReleaseBatch batch;
  // Emptied before the rules are freed, as the buckets point at selectors inside them; the map
  // objects stay for the next Parse.
  for (TCSSStyleMaps* m : {Main, Before, After, Marker})
    if (m) m->Clear();
  FreeRules(fSections);
  delete std::exchange(KeyFrames, nullptr);
}

void TCSSStyleSheet::ClearSection(StringView Selector) {
  // The matching rules leave the indexes and the rule list together: one
  // pass per rule made a sheet of many like rules quadratic.
  std::unordered_set<const TCSSSection*> gone;
  for (int i = 0; i < fSections->Count(); ++i) {
    auto* r = static_cast<TCSSSection*>(fSections->Items(i));
    // Only the first selector is compared, by its printed text: "h1" takes out the rule "h1, h2"
    // whole, while "h2" leaves it.
    if (r->Selectors->Count() > 0 && r->Selectors->Items(0)->AsString() == Selector) gone.insert(r);
  }
  if (gone.empty()) return;
  const auto inGone = [&gone](const TCSSSection* S) { return gone.count(S) != 0; };
  for (TCSSStyleMaps* m : {Main, Before, After, Marker})
    if (m) DropSelectors(m, inGone);
  for (int i = fSections->Count() - 1; i >= 0; --i)
    if (inGone(static_cast<TCSSSection*>(fSections->Items(i)))) fSections->Put(i, nullptr);  // frees the rule
  fSections->Pack();
}

void TCSSStyleSheet::DeleteProperty(StringView PropName) {
  for (int i = 0; i < fSections->Count(); ++i) {
    auto* r = static_cast<TCSSSection*>(fSections->Items(i));
    bool any = false;
    for (int j = r->Values.Count() - 1; j >= 0; --j)
      if (SameText(r->Values[j].Token.Name, PropName)) {
        // Extract shifts the later declarations down, hence the backward loop. The removed one is
        // handed to Retire instead of being deleted here.
        r->Retire(r->Values.Extract(j));
        any = true;
      }
    // Matching reads CompiledValues, which has to be built again from the remaining declarations.
    if (any) r->Compile();
  }
}

// --- TCSSStyleSheet: the cascade -------------------------------------------------------------

namespace {

// Calls Visit for each candidate bucket of E in Map, in cascade order. With
// FilterPseudo only the pseudo entries in P are visited (and none when P
// shares nothing with the map's pseudo-classes).
template <class F>
void ForCandidateBuckets(const TCSSStyleMaps* Map, TStyledHTMLNode* E, TCSSPseudo P, bool FilterPseudo, F&& Visit) {
  // An element without attributes has no id or class, so three kinds of buckets are skipped at
  // once. Attribute buckets are all visited, as their key is the selector's attribute text and is
  // not looked up from the element; the matcher decides.
  const THtAttributes* a = E->FAttributes;
  if (a && a->Count > 0) {
    if (Map->IdMap->Count() > 0) {
      int i;
      if (a->Find(u"id", i) && !a->GetValue(i).empty())
        if (TCSSSelectors* b = Map->IdMap->Bucket(a->GetValue(i))) {
          if (!Visit(b)) return;
        }
    }
    if (Map->ClassMap)
      for (const TCSSClassRec& c : E->FClassHashes)
        if (TCSSSelectors* b = Map->ClassMap->Bucket(static_cast<int32_t>(c.hash), c.s)) {
          if (!Visit(b)) return;
        }
    if (Map->AttrMap)
      for (int i = 0; i < Map->AttrMap->BucketCount(); ++i)
        if (!Visit(Map->AttrMap->BucketAt(i))) return;
  }
  if (TCSSSelectors* b = Map->TagMap->Bucket(E->FTagHash, E->FTag)) {
    if (!Visit(b)) return;
  }
  if (TCSSSelectors* b = Map->TagMap->Bucket(StarHash, u"*")) {
    if (!Visit(b)) return;
  }
  const TCSSStyleMap* pm = Map->PseudoMap;
  if (!pm) return;
  // When P holds none of the pseudo-classes used in the map, no entry can match. Otherwise each
  // entry is tested by the class it is filed under: with only hover in P, an entry for focus is
  // passed over.
  if (FilterPseudo && (P * pm->AllPseudo).Empty()) return;
  for (const TPseudoMapRec& e : pm->PseudoEntries)
    if (!FilterPseudo || P.Contains(e.PseudoClass))
      if (!Visit(e.List)) return;
}

}  // namespace

bool TCSSStyleSheet::TestElement(TStyledHTMLNode* E, TCSSSelector* S, TCSSPseudo Pseudo) const {
  return CSSTestElement(E, S, Pseudo);
}

// Collects the declarations of the matching rules in Map. The media and size arguments are not
// read: whether a rule applies is in its set's Disabled flag, so TestMediaSets has to be called
// first after a change of either.
void TCSSStyleSheet::GetElementSelectors(TStyledHTMLNode* E, TCSSWeightList* WL, TCSSStyleMaps* Map,
                                         TCSSPseudo APseudo, TCSSMedia, int, int) const {
  if (!E || !WL || !Map) return;
  const TCSSPseudo current = NodePseudoClasses(E);
  const TCSSPseudo matchP = current + APseudo;
  TCSSPseudo p = matchP;
  // The two nth classes go into the bucket filter only, so selectors filed under them are tried
  // for each element; matchP, which the matcher gets, is left as it is.
  p.Include(pcNthChild).Include(pcNthOfType);
  const size_t classCount = E->FClassHashes.size();
  ForCandidateBuckets(Map, E, p, true, [&](TCSSSelectors* b) {
    for (int i = 0; i < b->Count(); ++i) {
      const TCSSSelector* s = b->Items(i);
      const TCSSSection* r = s->Section;
      if (!r || (r->MediaSet && r->MediaSet->Disabled)) continue;
      if (classCount < s->Classes.size()) continue;
      if (!s->Match(E, matchP)) continue;
      // A lone compound was decided by its matcher; the whole-selector test
      // is needed for left parts, :not() parts and pseudo-elements.
      if ((s->Left || !s->NotList.empty() || !(APseudo <= s->PseudoClasses)) && !CSSTestElement(E, s, APseudo))
        continue;
      for (int j = 0; j < r->CompiledValues.Count(); ++j) {
        PCSSValue d = r->CompiledValues.Item(j);
        // The key joins the important flag and the selector's weight, so important declarations
        // are still ranked by weight among themselves, and Order settles equal keys. Of two normal
        // rules with weight 11, the one of order 4 comes before that of order 7.
        WL->AddWeighted((d->Important ? CSSImportantKey : 0) | s->Weight, s->Order, d);
      }
    }
    return true;
  });
}

void TCSSStyleSheet::GetAllSelectors(TCSSWeightList* WL) const {
  if (!WL) return;
  TCSSSelectors* b = Main->TagMap->Bucket(StarHash, u"*");
  if (!b || b->Count() == 0) return;
  const TCSSSelector* s = b->Items(0);
  const TCSSSection* r = s->Section;
  if (!r) return;
  for (int j = 0; j < r->CompiledValues.Count(); ++j) {
    PCSSValue d = r->CompiledValues.Item(j);
    if (d->Prefixed || !d->Prop || d->Prop->ID == cspUnknown) continue;
    WL->AddWeighted(s->Weight, s->Order, d);
  }
}

void TCSSStyleSheet::GetElementPseudoClasses(TStyledHTMLNode* E, TCSSPseudo& APseudo) const {
  if (!E) return;
  const std::pair<TCSSStyleMaps*, TCSSPseudoClass> maps[] = {{Before, pcBefore}, {After, pcAfter}, {Marker, pcMarker}};
  for (const auto& [m, pc] : maps) {
    if (!m) continue;
    bool found = false;
    ForCandidateBuckets(m, E, {}, false, [&](TCSSSelectors* b) {
      for (int i = 0; i < b->Count(); ++i) {
        const TCSSSelector* s = b->Items(i);
        // Passing the selector's own pseudo-classes makes its state conditions count as met, so
        // ".a:hover::before" reports pcBefore for an element of class a that is not hovered. Left
        // parts and media are not tested here; the result only says that a pseudo-element may
        // exist, and GetElementSelectors decides.
        if (s->Match(E, s->PseudoClasses)) {
          found = true;
          return false;
        }
      }
      return true;
    });
    if (found) APseudo.Include(pc);
  }
}

void TCSSStyleSheet::GetAnimationSelectors(StringView KeyFramesName, int FrameIndex, TCSSWeightList* WL) const {
  if (!KeyFrames || !WL) return;
  TCSSKeyFrameList* l = KeyFrames->Find(KeyFramesName);
  if (!l || FrameIndex < 0 || FrameIndex >= l->Count()) return;
  TCSSSection* r = l->Rule(FrameIndex);
  if (!r) return;
  // The declarations enter under CSSImportantKey without a weight and with order 0, so within that
  // key they precede items of a higher order.
  for (int i = 0; i < r->Values.Count(); ++i) WL->AddWeighted(CSSImportantKey, 0, r->Values.Item(i));
}

// Steps is replaced if the key frames exist and left untouched otherwise, so an old content can
// survive the call.
void TCSSStyleSheet::GetAnimationSteps(StringView KeyFramesName, std::vector<int>& Steps) const {
  if (!KeyFrames) return;
  TCSSKeyFrameList* l = KeyFrames->Find(KeyFramesName);
  if (!l) return;
  Steps.clear();
  for (int i = 0; i < l->Count(); ++i) Steps.push_back(l->Get(i));
}

// Goes through all sets even after the first change, as each Disabled flag has to be current
// before matching. Only a flag that flips counts, so going from 800 to 820 with a minimum width of
// 600 returns False.
bool TCSSStyleSheet::TestMediaSets(TCSSMedia M, int AMediaWidth, int AMediaDeviceWidth) {
  if (!MediaSets) return false;
  bool changed = false;
  for (int i = 0; i < MediaSets->Count(); ++i) {
    auto* ms = static_cast<TCSSMediaSet*>(MediaSets->Items(i));
    const bool disabled = !ms->Test(M, AMediaWidth, AMediaDeviceWidth);
    if (ms->Disabled != disabled) {
      ms->Disabled = disabled;
      changed = true;
    }
  }
  return changed;
}

TCSSTokens TCSSStyleSheet::ValuebyName(StringView PropName) const {
  // Just the first rule is asked; a sheet without rules gives no tokens.
  if (fSections->Count() == 0) return {};
  return Section(0)->ValuebyName(PropName);
}

}  // namespace ht
