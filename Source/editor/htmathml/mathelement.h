// THtMathElement: the document's "math" element. A replaced element whose
// intrinsic size is the typeset equation's and whose content box is painted
// by a TMathDocument built from the element's own markup; the markup stays
// in the document tree and is saved with it.
#pragma once

#include "htmldraw/dom/element.h"

namespace ht {

class TMathDocument;

class THtMathElement : public TElement {
  HT_CLASS(THtMathElement, THtNodeClass)
 public:
  THtMathElement();
  explicit THtMathElement(StringView ATag);
  ~THtMathElement() override;
  void BeforeDestruction() override;

  void AfterParse() override;
  void SetInnerHTML(const String& Value) override;
  bool IsReplacedElement() override { return true; }
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  bool IntrinsicBaseline(float& Baseline) override;
  void CalcBoxes(TFlow* Flow) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;

  TMathDocument* MathDocument() const { return FMathDocument; }

  TMathDocument* FMathDocument = nullptr;  // owned

 private:
  // A new equation from the element's markup; an unreadable one is empty.
  void BuildEquation();
};

}  // namespace ht
