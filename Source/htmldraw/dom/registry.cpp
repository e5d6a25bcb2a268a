// The process-wide element-class registry. It is created on first use, so a
// unit that registers its classes before the document engine starts finds
// the built-in classes already there. Classes are registered by start-up
// routines; lookups come from any thread that makes documents (the image
// loader renders pictures from markup).
#include <atomic>
#include <mutex>

#include "htmlpars/elementclasses.h"
#include "htmldraw/replaced/controlelements.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmldraw/paging/pagesection.h"
#include "htmldraw/table/tableelements.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

namespace {
std::atomic<TElementClasses*> GClasses{nullptr};
std::mutex GClassesLock;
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
  // Double-checked: documents are made on the image loader too.
  if (TElementClasses* c = GClasses.load(std::memory_order_acquire)) return c;
  std::lock_guard<std::mutex> g(GClassesLock);
  TElementClasses* c = GClasses.load(std::memory_order_relaxed);
  if (!c) {
    c = NewObject<TElementClasses>();
    RegisterDefaultElementClasses(c);
    GClasses.store(c, std::memory_order_release);
  }
  return c;
}

bool ElementClassesExist() { return GClasses.load(std::memory_order_acquire) != nullptr; }

void RegisterElementClass(StringView Tag, const THtNodeClass* ElementClass) {
  ElementClasses()->RegisterClass(Tag, ElementClass);
}

void FreeElementClasses() {
  std::lock_guard<std::mutex> g(GClassesLock);
  FreeObject(GClasses.exchange(nullptr));
}

}  // namespace ht
