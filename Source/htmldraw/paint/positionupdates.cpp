#include "htmldraw/paint/positionupdates.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/threads.h"
#include "framework/controls.h"
#include "framework/forms.h"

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

// A control as its element's update last placed it, and the document's
// scroll offsets then: a scroll since moves its place by the offsets'
// change alone.
struct TPlacedControl {
  TControl* Control = nullptr;
  TControl* Host = nullptr;
  float X = 0, Y = 0, Width = 0, Height = 0;
  float OffsetX = 0, OffsetY = 0;
};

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
  // The controls of Placed, as last placed.
  std::unordered_map<TElement*, TPlacedControl> Controls;
};

// The update running on this thread collects what it notes placed here,
// and the controls it placed.
thread_local std::vector<TElement*>* tNoted = nullptr;
thread_local std::vector<std::pair<TElement*, TPlacedControl>>* tNotedControls = nullptr;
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

// Whether R lies wholly outside a host of Width by Height, by more than
// the pixel an update leaves a control short of its exact place and its
// rounding.
bool OutOfHost(float Left, float Top, float Width, float Height, const TControl* Host) {
  constexpr float kSlack = 3;
  return Left + Width + kSlack <= 0 || Top + Height + kSlack <= 0 || Left - kSlack >= Host->Width() ||
         Top - kSlack >= Host->Height();
}

// After a scroll alone (the boxes and the rest of what the update saw as
// they were): whether P's control stays out of its host's bounds where it
// stands and where the scroll takes it, so its update may wait. The
// control must be one of Live (the host's children now, sorted), untouched
// since its update placed it, and not Focused (the host's child that
// holds the focus).
bool StaysOutOfView(const TPlacedControl& P, THtDocument* Doc, float OffsetX, float OffsetY,
                    const std::vector<TControl*>& Live, const TControl* Focused) {
  if (!P.Control || !P.Host || P.Host != Doc->Control || P.Control == Focused) return false;
  if (!OutOfHost(P.X, P.Y, P.Width, P.Height, P.Host)) return false;
  const float s = Doc->Surface ? Doc->Surface->ScaleFactor() : 1.0f;
  const float dx = (OffsetX - P.OffsetX) * s, dy = (OffsetY - P.OffsetY) * s;
  if (!OutOfHost(P.X + dx, P.Y + dy, P.Width, P.Height, P.Host)) return false;
  if (!std::binary_search(Live.begin(), Live.end(), P.Control)) return false;
  const TControl* c = P.Control;
  return c->X() == P.X && c->Y() == P.Y && c->Width() == P.Width && c->Height() == P.Height;
}

}  // namespace

int64_t LimitedPositionUpdates = 0;
int64_t ControlsLeftOutOfView = 0;
int64_t ElementPositionUpdates = 0;
int64_t PlacedPositionUpdates = 0;

bool PlacingOwnBoxOnly() { return tOwnOnly; }

void NotePlaced(TElement* E) {
  if (tNoted) tNoted->push_back(E);
}

void NoteControlPlaced(TElement* E, TControl* C) {
  if (!tNotedControls || !C || !E->Document) return;
  TPlacedControl p;
  p.Control = C;
  p.Host = C->Parent();
  p.X = C->X();
  p.Y = C->Y();
  p.Width = C->Width();
  p.Height = C->Height();
  p.OffsetX = E->Document->FDocOffsetX;
  p.OffsetY = E->Document->FDocOffsetY;
  tNotedControls->emplace_back(E, p);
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
  PositionsPlacedWithin(Doc, Root);
}

void PositionsPlacedWithin(THtDocument* Doc, TElement* Root) {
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
    p.Controls.erase(E);
    if (p.Seen.SelStart == E) p.SelectionFreed = true;
  }
}

void UpdateDocumentPositions(THtDocument* Doc) {
  const TSeen seen = SeenIn(Doc);
  bool limited, moved, scrolled, boxesMoved = false;
  std::vector<TElement*> roots, placed;
  // After a scroll alone: those of placed whose control may stay where it
  // is.
  std::vector<char> staysOut;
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
    boxesMoved = std::exchange(p->Moved, false);
    moved = boxesMoved || !(p->Seen == seen);
    scrolled = p->Seen.OffsetX != seen.OffsetX || p->Seen.OffsetY != seen.OffsetY;
    // Taken before the update runs: a change it reports counts for the next.
    roots = std::exchange(p->Roots, {});
    if (limited && moved) placed = p->PlacedOrder;
    // A scroll alone moves every control by the same amount: one that
    // stays out of the host's bounds (most of a long page's) keeps its
    // place until a scroll brings it near. Only a host on a form shows its
    // controls; one elsewhere leaves their places to whoever reads them.
    TCustomForm* form = Doc->Control ? Doc->Control->Root() : nullptr;
    if (limited && scrolled && !boxesMoved && roots.empty() && !p->Controls.empty() && form) {
      std::vector<TControl*> live;
      for (int i = 0, n = Doc->Control->ChildrenCount(); i < n; ++i) live.push_back(Doc->Control->Children(i));
      std::sort(live.begin(), live.end());
      // The host's child that holds the focus (the focused control or its
      // parent there) follows the scroll.
      const TControl* focused = form->Focused();
      while (focused && focused->Parent() != Doc->Control) focused = focused->Parent();
      staysOut.assign(placed.size(), 0);
      for (size_t i = 0; i < placed.size(); ++i)
        if (auto c = p->Controls.find(placed[i]); c != p->Controls.end())
          staysOut[i] = StaysOutOfView(c->second, Doc, seen.OffsetX, seen.OffsetY, live, focused);
    }
    p->Seen = seen;
    p->SelectionFreed = false;
    p->Limited = true;
  }
  std::vector<TElement*> noted;
  std::vector<std::pair<TElement*, TPlacedControl>> notedControls;
  tNoted = &noted;
  tNotedControls = &notedControls;
  struct TStopNoting {
    ~TStopNoting() {
      tNoted = nullptr;
      tNotedControls = nullptr;
    }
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
    for (size_t i = 0; i < placed.size(); ++i) {
      TElement* e = placed[i];
      if (ordered && e->Index < first && std::find(around.begin(), around.end(), e) == around.end()) continue;
      if (!roots.empty() && inRoot(e)) continue;
      if (!staysOut.empty() && staysOut[i]) {
        ++ControlsLeftOutOfView;
        continue;
      }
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
      p->Controls.clear();
    }
    for (TElement* e : noted)
      if (p->Placed.insert(e).second) p->PlacedOrder.push_back(e);
    for (const auto& [e, c] : notedControls) p->Controls[e] = c;
  }
}

}  // namespace ht
