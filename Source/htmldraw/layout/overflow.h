// TOverflowData: the scroll state of an element whose overflow-x or
// overflow-y is scroll or auto. Its two framework bars are laid over the
// document's host control; their Max (content extent), ViewportSize
// (visible extent) and Value (position) are the model, and the offsets
// painting and hit testing subtract are kept beside them.
//
// The bars belong to the host control as owner, so a document must be freed
// before its host control (the panel frees its document first).
#pragma once

#include "base/object.h"

namespace ht {

class TElement;
class TScrollBar;

class TOverflowData : public TObject {
  HT_SIMPLE_CLASS(TOverflowData)
 public:
  // Makes the bars when E's document has a host control; without one both
  // stay nil and every size and offset reads 0.
  explicit TOverflowData(TElement* E);
  void BeforeDestruction() override;

  int HOffset() const { return FHOffset; }
  int VOffset() const { return FVOffset; }
  // Clamped to 0 .. Max - ViewportSize of the bar; a change moves the bar
  // without calling its OnChange and repaints the document.
  void SetHOffset(int A);
  void SetVOffset(int A);
  // The bars' OnChange: takes their positions, asks for a repaint and runs
  // the element's "scroll" event at once.
  void Change(TObject* Sender);
  // Sizes, places, shows and hides the bars on the host control.
  void Updatepos();
  // The default thickness of the bars, taken when they were made.
  int BarSize() const { return FBarSize; }

  TScrollBar* HBar = nullptr;
  TScrollBar* VBar = nullptr;
  TElement* Element = nullptr;
  // The bars take room (set with each content layout).
  bool VVisible = false;
  bool HVisible = false;
  // Set while the element lays its lines out again for a bar that came or
  // went, so that happens once per layout.
  bool Relayout = false;

 private:
  void SetOffset(TScrollBar* Bar, int& Offset, int A);

  int FHOffset = 0;
  int FVOffset = 0;
  int FBarSize = 0;
};

}  // namespace ht
