// THtDocument: the element event queue and the references the document
// drops when an element is destroyed.
#include <algorithm>

#include "htmldraw/dom/document.h"
#include "htmlcss/floatmap.h"
#include "htutils/lists.h"

namespace ht {

void THtDocument::QueueEvent(TElement* E, const String& AEvent, TShiftState Shift) {
  if (!EventLock) return;
  // The pointer event is the main thread's: an event queued on another
  // thread (a transition ending on the ticker) has no pointer target.
  TElement* target = Event && IsMainThread() ? Event->Target : nullptr;
  TLockGuard g(*EventLock);
  FEvents.push_back(THtElementEvent{E, target, AEvent, Shift});
}

void THtDocument::ClearElementsEvents() {
  if (!EventLock) return;
  TLockGuard g(*EventLock);
  FEvents.clear();
}

THtElementEvents THtDocument::QueuedEvents() {
  if (!EventLock) return {};
  TLockGuard g(*EventLock);
  return FEvents;
}

void THtDocument::ElementDestroyed(TElement* E) {
  if (Selection && (Selection->StartElement == E || Selection->EndElement == E)) Selection->Clear();
  if (Selection && Selection->SavedFrom == E) {
    Selection->SavedFrom = nullptr;
    Selection->SavedFromLost = true;
  }
  if (SizingElement == E) SizingElement = nullptr;
  // The tint's block going: the picture changes round it anyway.
  if (PaintTint == E) {
    PaintTint = nullptr;
    PaintBandsWhole = true;
  }
  if (DragElement == E) DragElement = nullptr;
  std::erase(DragOverList, E);
  if (ActiveTable == E) ActiveTable = nullptr;
  if (CurrentSection == E) CurrentSection = nullptr;
  if (RunningElements) RunningElements->Remove(E);
  if (FootNotes) FootNotes->Remove(E);
  // Hover and pressed references climb to a live ancestor.
  auto climb = [](TElement*& Ref) {
    while (Ref && Ref->Flags.Contains(efDestroying)) Ref = Ref->Parent();
  };
  if (HoverElement == E) climb(HoverElement);
  if (PressedElement == E) climb(PressedElement);
  if (Event && Event->Target == E) Event->Target = nullptr;
  // The body element is kept for the whole document: losing it falls back
  // to the document itself rather than to a freed element.
  if (BodyElement == E) BodyElement = this;
  if (EventLock) {
    TLockGuard g(*EventLock);
    for (THtElementEvent& ev : FEvents) {
      if (ev.E == E) ev.E = nullptr;
      if (ev.Target == E) ev.Target = nullptr;
    }
  }
  // The batch being dispatched was taken off the queue: clear it there too.
  if (FDispatchBatch)
    for (THtElementEvent& ev : *FDispatchBatch) {
      if (ev.E == E) ev.E = nullptr;
      if (ev.Target == E) ev.Target = nullptr;
    }
  if (AnimationLock) {
    // The ticker deletes from the list under the lock: count under it too.
    TLockGuard g(*AnimationLock);
    if (Animations->Count() > 0) DeleteElementAnimations(E, nullptr);
    std::erase(FAnimatedRestyles, E);
  }
  if (OnElementDeleted) OnElementDeleted(E);
  if (StyleFloat(E->FStyle) != fNone) FloatBandsStale = true;
  NeedRecalc = true;
}

}  // namespace ht
