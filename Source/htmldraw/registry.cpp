// The process-wide element-class registry. It is created on first use, so a
// unit that registers its classes before the document engine starts finds
// the built-in classes already there. Main thread only.
#include "htmlpars/elementclasses.h"
#include "htmldraw/controlelements.h"
#include "htmldraw/element.h"
#include "htmldraw/imageelement.h"
#include "htmldraw/pagesection.h"
#include "htmldraw/tableelements.h"
#include "htmldraw/textelement.h"

namespace ht {

namespace {
TElementClasses* GClasses = nullptr;
}

void RegisterDefaultElementClasses(TElementClasses* Classes) {
  Classes->DefaultClass = TElement::StaticClass();
  Classes->RegisterClass(u"", TTextElement::StaticClass());
  Classes->RegisterClass(u"br", TTextElement::StaticClass());
  Classes->RegisterClass(u"*", TElement::StaticClass());
  Classes->RegisterClass(u"img", TImageElement::StaticClass());
  Classes->RegisterClass(u"iframe", TIFrameElement::StaticClass());
  Classes->RegisterClass(u"details", TDetailsElement::StaticClass());
  Classes->RegisterClass(u"control", TControlElement::StaticClass());
  Classes->RegisterClass(u"doc-section", TPageBreakElement::StaticClass());
  // Page-section elements register themselves when their class exists.
  Classes->RegisterClass(u"table", TTableElement::StaticClass());
  Classes->RegisterClass(u"tr", TTableRow::StaticClass());
  Classes->RegisterClass(u"td", TTableCell::StaticClass());
  Classes->RegisterClass(u"th", TTableCell::StaticClass());
}

TElementClasses* ElementClasses() {
  if (!GClasses) {
    auto* c = NewObject<TElementClasses>();
    RegisterDefaultElementClasses(c);
    GClasses = c;
  }
  return GClasses;
}

bool ElementClassesExist() { return GClasses != nullptr; }

void RegisterElementClass(StringView Tag, const THtNodeClass* ElementClass) {
  ElementClasses()->RegisterClass(Tag, ElementClass);
}

void FreeElementClasses() { FreeAndNil(GClasses); }

}  // namespace ht
