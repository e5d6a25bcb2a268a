#include "htmldraw/paint/positionupdates.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/threads.h"

#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"

namespace ht {

namespace {

// What the last position update saw: a later paint that sees the same may
// limit its update to the subtrees laid out since.
struct TSeen {
  float OffsetX = 0, OffsetY = 0, Scale = 0;
  const TElement *SelStart = nullptr, *SelEnd = nullptr;
  int StartPos = 0, EndPos = 0;
  bool CellMode = false, EnableSelection = false;
  bool operator==(const TSeen&) const = default;
};

TSeen SeenIn(THtDocument* Doc) {
  TSeen s;
  s.OffsetX = Doc->FDocOffsetX;
  s.OffsetY = Doc->FDocOffsetY;
  s.Scale = Doc->Surface ? Doc->Surface->ScaleFactor() : 0;
  s.EnableSelection = Doc->EnableSelection;
  // An empty selection marks no text wherever the caret stands.
  if (const TDocSelection* sel = Doc->Selection; sel && !sel->IsEmpty()) {
    s.SelStart = sel->StartElement;
    s.SelEnd = sel->EndElement;
    s.StartPos = sel->StartPos;
    s.EndPos = sel->EndPos;
    s.CellMode = sel->CellMode;
  }
  return s;
}

struct TPending {
  THtDocument* Doc = nullptr;
  TSeen Seen;
  // Valid only while no change of anything else came since the update.
  bool Limited = false;
  // Boxes after a root moved since the update.
  bool Moved = false;
  std::vector<TElement*> Roots;
  // The one element the seen selection lay in has been freed, its marks
  // with it.
  bool SelectionFreed = false;
  // The elements noted placed by the last whole walk and the updates since;
  // the same in the order first noted, to walk without visiting the set's
  // scattered nodes.
  std::unordered_set<TElement*> Placed;
  std::vector<TElement*> PlacedOrder;
};

// The update running on this thread collects what it notes placed here.
thread_local std::vector<TElement*>* tNoted = nullptr;
// Set while an update places one element's own bars or control.
thread_local bool tOwnOnly = false;

// A few subtrees at most between two paints; beyond, the whole document.
constexpr size_t kMaxRoots = 8;

// A document may be laid out on another thread than the one that paints
// it: one list for all, under its lock. PendingCount lets the destruction
// of elements skip the lock while no document is listed.
TCriticalSection& PendingLock() {
  static TCriticalSection* lock = new TCriticalSection();
  return *lock;
}
std::vector<TPending>& Pending() {
  static auto* list = new std::vector<TPending>();
  return *list;
}
std::atomic<int> PendingCount{0};

TPending* Find(const THtDocument* Doc) {
  for (TPending& p : Pending())
    if (p.Doc == Doc) return &p;
  return nullptr;
}

// The selection alone differs from the one Seen, and no text outside Roots
// bears marks of either: the seen one lay in one element since freed, the
// new one lies in a root (or is empty). An undone change selects again in
// the block it put back.
bool SelectionMovedIntoRoots(const TPending& P, const TSeen& Now) {
  TSeen before = P.Seen, now = Now;
  if (!before.SelStart || !P.SelectionFreed || before.SelStart != before.SelEnd) return false;
  auto inRoot = [&](const TElement* E) {
    for (const TElement* a = E; a; a = a->Parent())
      if (std::find(P.Roots.begin(), P.Roots.end(), a) != P.Roots.end()) return true;
    return false;
  };
  if (now.SelStart && !(inRoot(now.SelStart) && inRoot(now.SelEnd))) return false;
  before.SelStart = before.SelEnd = now.SelStart = now.SelEnd = nullptr;
  before.StartPos = before.EndPos = now.StartPos = now.EndPos = 0;
  before.CellMode = now.CellMode = false;
  return before == now && !Now.CellMode && !P.Seen.CellMode;
}

}  // namespace

int64_t LimitedPositionUpdates = 0;
int64_t ElementPositionUpdates = 0;
int64_t PlacedPositionUpdates = 0;

bool PlacingOwnBoxOnly() { return tOwnOnly; }

void NotePlaced(TElement* E) {
  if (tNoted) tNoted->push_back(E);
}

void PositionsMovedBelow(THtDocument* Doc, TElement* Root) {
  PositionsChangedWithin(Doc, Root, true);
  TLockGuard lock(PendingLock());
  if (TPending* p = Find(Doc); p && p->Limited) p->Moved = true;
}

void PositionsChangedWithin(THtDocument* Doc, TElement* Root) { PositionsChangedWithin(Doc, Root, false); }

void PositionsChangedWithin(THtDocument* Doc, TElement* Root, bool Below) {
  // What the layout changed is also what the next paint repaints.
  Doc->NotePaintBand(Root, Below);
  TLockGuard lock(PendingLock());
  TPending* p = Find(Doc);
  if (!p || !p->Limited) return;
  if (std::find(p->Roots.begin(), p->Roots.end(), Root) != p->Roots.end()) return;
  if (p->Roots.size() >= kMaxRoots) {
    p->Limited = false;
    return;
  }
  p->Roots.push_back(Root);
}

void PositionsChangedEverywhere(THtDocument* Doc) {
  if (PendingCount.load(std::memory_order_acquire) == 0) return;
  TLockGuard lock(PendingLock());
  if (TPending* p = Find(Doc)) {
    p->Limited = false;
    p->Roots.clear();
  }
}

void ForgetPositions(TElement* E) {
  if (PendingCount.load(std::memory_order_acquire) == 0) return;
  TLockGuard lock(PendingLock());
  std::vector<TPending>& pending = Pending();
  for (size_t i = 0; i < pending.size(); ++i) {
    TPending& p = pending[i];
    if (p.Doc == E) {
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      PendingCount.store(static_cast<int>(pending.size()), std::memory_order_release);
      return;
    }
    // A freed root may have held anything: the whole document next time.
    if (std::find(p.Roots.begin(), p.Roots.end(), E) != p.Roots.end()) {
      p.Limited = false;
      p.Roots.clear();
    }
    if (p.Placed.erase(E) > 0) {
      p.Limited = false;
      std::erase(p.PlacedOrder, E);
    }
    if (p.Seen.SelStart == E) p.SelectionFreed = true;
  }
}

void UpdateDocumentPositions(THtDocument* Doc) {
  const TSeen seen = SeenIn(Doc);
  bool limited, moved, scrolled;
  std::vector<TElement*> roots, placed;
  {
    TLockGuard lock(PendingLock());
    TPending* p = Find(Doc);
    if (!p) {
      Pending().emplace_back().Doc = Doc;
      PendingCount.store(static_cast<int>(Pending().size()), std::memory_order_release);
      p = &Pending().back();
    }
    // A scroll moves the bars and controls alone: the texts' marks stay.
    TSeen unscrolled = seen;
    unscrolled.OffsetX = p->Seen.OffsetX;
    unscrolled.OffsetY = p->Seen.OffsetY;
    limited = p->Limited && (p->Seen == unscrolled || SelectionMovedIntoRoots(*p, unscrolled));
    moved = std::exchange(p->Moved, false) || !(p->Seen == seen);
    scrolled = p->Seen.OffsetX != seen.OffsetX || p->Seen.OffsetY != seen.OffsetY;
    // Taken before the update runs: a change it reports counts for the next.
    roots = std::exchange(p->Roots, {});
    if (limited && moved) placed = p->PlacedOrder;
    p->Seen = seen;
    p->SelectionFreed = false;
    p->Limited = true;
  }
  std::vector<TElement*> noted;
  tNoted = &noted;
  struct TStopNoting {
    ~TStopNoting() { tNoted = nullptr; }
  } stopNoting;
  if (limited) {
    ++LimitedPositionUpdates;
    for (TElement* r : roots) r->UpdatePositions();
    // Those inside a root were updated with it (and may be hidden now).
    auto inRoot = [&](TElement* E) {
      for (TElement* a = E; a; a = a->Parent())
        if (std::find(roots.begin(), roots.end(), a) != roots.end()) return true;
      return false;
    };
    // Unscrolled, what lies before every root in document order stayed
    // where it was (a long page's controls are mostly there); the roots'
    // ancestors were resized and place their bars again. The numbering
    // tells the order while it is current.
    const bool ordered = !scrolled && !roots.empty() && !Doc->NeedReindex;
    int64_t first = 0;
    std::vector<TElement*> around;
    if (ordered) {
      first = roots.front()->Index;
      for (TElement* r : roots) {
        first = std::min(first, r->Index);
        for (TElement* a = r->Parent(); a; a = a->Parent()) around.push_back(a);
      }
    }
    // What a placed element holds is placed by its own entry, and its
    // texts' marks are as they were.
    tOwnOnly = true;
    struct TEndOwnOnly {
      ~TEndOwnOnly() { tOwnOnly = false; }
    } endOwnOnly;
    for (TElement* e : placed) {
      if (ordered && e->Index < first && std::find(around.begin(), around.end(), e) == around.end()) continue;
      if (!roots.empty() && inRoot(e)) continue;
      ++PlacedPositionUpdates;
      e->UpdatePositions();
    }
  } else {
    Doc->UpdatePositions();
  }
  TLockGuard lock(PendingLock());
  if (TPending* p = Find(Doc)) {
    if (!limited) {
      p->Placed.clear();
      p->PlacedOrder.clear();
    }
    for (TElement* e : noted)
      if (p->Placed.insert(e).second) p->PlacedOrder.push_back(e);
  }
}

}  // namespace ht
