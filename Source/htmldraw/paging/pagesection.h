// TPageBreakElement: a "doc-section" element. It paints nothing; reached by
// painting during paging it becomes the document's current section and,
// through its "header" and "footer" children (each naming a running
// element by "ref"), chooses the running header and footer of the pages it
// governs. Sections without a matching child ask the section before them.
#pragma once

#include <memory>

#include "htmldraw/dom/element.h"

namespace ht {

class TPageBreakElement : public TElement {
  HT_CLASS(TPageBreakElement, THtNodeClass)
 public:
  using TElement::TElement;
  ~TPageBreakElement() override;

  // Becomes the current section; its pages start after the page being
  // painted.
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  // The running element to show as the current page's header or footer;
  // nil when neither this section nor one before it names one.
  TElement* Header();
  TElement* Footer();
  // The document's running element whose "id" is Id; nil when none.
  TElement* RunningElement(const String& Id) const;

  // The section that was current when this one was first painted; nil for
  // the first, and once that section is destroyed.
  TPageBreakElement* Previous() const;
  void SetPrevious(TPageBreakElement* Value);

  // The first page (0-based) this section governs.
  int FirstPage = 0;

 private:
  // The choice of this section alone; Found is False when it has no child
  // for the page (the previous section is asked then).
  TElement* OwnRunning(StringView Tag, int APage, bool& Found) const;
  TElement* Running(StringView Tag, bool HeaderWalk);

  TPageBreakElement* FPrevious = nullptr;
  std::unique_ptr<TElementWatch> FPreviousWatch;
};

}  // namespace ht
