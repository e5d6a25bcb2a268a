// The document's selection and current pointer event, as data. The
// selection model and pointer input give them their behaviour.
#pragma once

#include <cstdint>

#include "base/object.h"
#include "base/ustring.h"
#include "framework/controltypes.h"
#include "htutils/geometry.h"

namespace ht {

class TElement;
class THtDocument;

class TDocSelection : public TObject {
  HT_SIMPLE_CLASS(TDocSelection)
 public:
  explicit TDocSelection(THtDocument* ADocument) : Document(ADocument) {}

  // Empties the selection (no saved range is touched); a selection that
  // was not empty asks the document for a repaint.
  void Clear();
  bool IsEmpty() const;
  bool Empty() const { return IsEmpty(); }
  // The end setters keep the ends consistent with table cells.
  void SetStartElement(TElement* Value);
  void SetEndElement(TElement* Value);
  // Swaps the two ends as they are (no cell check).
  void Invert();
  void SelectAll();
  bool AllSelected();

  // The end lies before the start in document order.
  bool Inverted() const;
  // The ends in document order.
  TElement* RealStartElement() const { return Inverted() ? EndElement : StartElement; }
  TElement* RealEndElement() const { return Inverted() ? StartElement : EndElement; }
  int RealStartPos() const { return Inverted() ? EndPos : StartPos; }
  int RealEndPos() const { return Inverted() ? StartPos : EndPos; }
  // Whether E lies in the selection.
  bool InSelection(TElement* E) const;
  bool PartiallyInSelection(TElement* E) const;
  bool FullSelected(TElement* E) const;
  // The smallest element holding the whole selection; raises an assertion
  // failure without a start.
  TElement* TopElement() const;
  TElement* TopCell() const;
  TElement* SelectedTable() const;
  TElement* FirstCell() const;
  TElement* LastCell() const;
  TElement* LastSelected() const;
  bool IsTopSelectedCell(TElement* E) const;
  int SelectedRows() const;
  int SelectedCols() const;
  // Linear positions of the ends (0 when empty); writing places an end.
  int AbsoluteStart() const;
  int AbsoluteEnd() const;
  // From: where the walk that finds the place starts, Value counted from
  // its start (see LinearOrigin); the document when nil.
  void SetAbsoluteStart(int Value, TElement* From = nullptr);
  void SetAbsoluteEnd(int Value, TElement* From = nullptr);
  // Keep the range across tree changes as linear positions, counted from
  // From's start (the document's when nil). From must stay in the tree
  // meanwhile: when it is freed the range is lost and the restore clears
  // the selection.
  void SaveSelection(TElement* From = nullptr);
  void RestoreSelection();
  // Moves both ends onto line elements.
  void ShrinktoText();
  int SelectedFontCount() const;
  int VisibleLength() const;
  // Cell mode and the ends after an end changed.
  void CheckCellMode();
  // Replaces the selected characters when both ends lie in one text node;
  // nothing in cell mode or for an empty selection.
  void SetText(const String& Value);

  // Whether the document point (x, y) hits a touch handle as last painted
  // (LeftPoint, RightPoint); Left tells which.
  bool AtPoint(int x, int y, bool& Left) const;

  int32_t SavedStart = -1;
  int32_t SavedEnd = -1;
  TElement* SavedFrom = nullptr;
  bool SavedFromLost = false;
  bool SavedCellMode = false;
  TElement* StartElement = nullptr;
  TElement* EndElement = nullptr;
  THtDocument* Document;
  int32_t StartPos = 0, EndPos = 0;
  bool CellMode = false;
  bool SingleTable = false;
  TPointF LeftPoint{}, RightPoint{};
};

// The nearest text before E (outside it) that takes linear positions: a
// walk from there finds a place in E (or after it) as one from the
// document's start does, and what stands between is summed by
// LinearDistance. The document itself when nothing before E takes a
// position; nil when no such text lies near.
TElement* LinearOrigin(TElement* E);
// The linear positions from From's start to E's; -1 when E does not
// follow From.
int LinearDistance(TElement* From, TElement* E);

class THtMouseEvent : public TObject {
  HT_SIMPLE_CLASS(THtMouseEvent)
 public:
  // Stops the bubbling of element events.
  void StopPropagation() { Stopped = true; }

  int32_t Button = 0;
  int32_t PageX = 0;
  int32_t ClientX = 0;
  int32_t PageY = 0;
  int32_t ClientY = 0;
  TElement* Target = nullptr;
  bool Stopped = false;
  TShiftState Shift;
};

// Moves a selection end found in generated content (a ::before or ::after
// box, which is not among its owner's children, so no edit reaches it) to
// the start or the end of its owner's own text, where that box shows.
void OutOfGeneratedContent(TElement*& E, int& Pos);

}  // namespace ht
