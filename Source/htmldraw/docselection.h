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

  // Empties the selection (no saved range is touched).
  void Clear();
  bool IsEmpty() const;

  // The end lies before the start in document order.
  bool Inverted() const;
  // The ends in document order.
  TElement* RealStartElement() const { return Inverted() ? EndElement : StartElement; }
  TElement* RealEndElement() const { return Inverted() ? StartElement : EndElement; }
  int RealStartPos() const { return Inverted() ? EndPos : StartPos; }
  int RealEndPos() const { return Inverted() ? StartPos : EndPos; }
  // Whether E lies in the selection.
  bool InSelection(TElement* E) const;
  // Replaces the selected characters when both ends lie in one text node;
  // nothing in cell mode or for an empty selection.
  void SetText(const String& Value);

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
