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
  void SetAbsoluteStart(int Value);
  void SetAbsoluteEnd(int Value);
  // Keep the range across tree changes as linear positions.
  void SaveSelection();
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
  bool SavedCellMode = false;
  TElement* StartElement = nullptr;
  TElement* EndElement = nullptr;
  THtDocument* Document;
  int32_t StartPos = 0, EndPos = 0;
  bool CellMode = false;
  bool SingleTable = false;
  TPointF LeftPoint{}, RightPoint{};
};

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

}  // namespace ht
