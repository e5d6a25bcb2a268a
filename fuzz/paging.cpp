// Fuzz target of paged layout: the bytes after the first are HTML (UTF-8,
// style elements included) paged on the recording surface, which measures
// through the measuring surface. The first byte picks the caller's page size
// (none, 100 x 150 mm, zero, negative, huge) and fitting into one page.
// Paging stops at a page bound, since a large document has many pages
// legitimately; within it a run of pages that print nothing means paging
// did not end when a page made no progress. Every recorded page is then
// searched for text at a few points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../tests/support/engine_startup.h"
#include "../tests/support/measure_canvas.h"
#include "htcanvas/htcanvas.h"

using namespace ht;

namespace {

constexpr int kPageBound = 120;
constexpr int kBlankRun = 60;

class TFuzzPagedClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  const THtCanvasClass* RefCanvas() const override { return test::TMeasureCanvas::StaticClass(); }
};

const THtCanvasClass* PagedClass() {
  static const THtCanvasClassOf<THtMetaCanvas, TFuzzPagedClass> meta(u"TFuzzPaged", THtMetaCanvas::StaticClass());
  return &meta;
}

bool HasText(THtCanvas* C, int Page) {
  auto* p = ObjectAs<THtPageMeta>(C->Page(Page));
  for (int i = 0; p && i < p->Meta->Count(); ++i)
    if (ObjectAs<THtMetaTextRec>(p->Meta->GetRec(i))) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  if (Size < 1) return 0;
  const uint8_t mode = Data[0];
  const String html = UTF8ToString(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
  static const float sizes[][2] = {{0, 0}, {100, 150}, {0, 297}, {-5, -5}, {1e30f, 1e30f}, {297, 0}};
  const float* size = sizes[mode % 6];
  TOwned<THtDocument> d(NewObject<THtDocument>(PagedClass(), false));
  try {
    d->Parse(html, heUTF16, 0);
  } catch (const Exception&) {
    return 0;
  }
  d->OnNewPage = [](THtDocument*, int Page) { return Page < kPageBound; };
  try {
    d->GeneratePagesForPrint(size[0], size[1], (mode & 0x40) != 0, 0);
  } catch (const Exception&) {
    return 0;
  }
  const int pages = d->Surface->PageCount();
  if (pages > kPageBound) std::abort();
  if (pages == kPageBound) {
    int blank = 0;
    for (int p = pages - 1; p >= 0 && !HasText(d->Surface, p); --p) ++blank;
    if (blank >= kBlankRun) std::abort();
  }
  for (int p = -1; p <= pages; ++p)
    for (float y : {0.0f, 20.0f, 500.0f}) (void)d->GetMetaTextRecAt(p, 20, y);
  return 0;
}
