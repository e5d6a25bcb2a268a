// Fuzz target of the document build: the bytes, read as UTF-8 text or, when
// the first byte's top bit is set, as UTF-16 code units (so NUL characters
// and lone surrogates reach the parser), are parsed into a document on the
// measuring surface; the tree is renumbered, laid out at widths 0, 1, 320
// and 100000 with each result dumped, and freed. The first byte also picks
// the quirks-mode selector and the viewport height.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../tests/support/box_dump.h"
#include "../tests/support/measure_canvas.h"
#include "htcanvas/startup.h"
#include "htmlcss/builtinsheets.h"
#include "htmldraw/htmldraw.h"
#include "htutils/startup.h"

using namespace ht;

namespace {
struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    HtCanvasStartup();
    HtmlDrawStartup();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size == 0) return 0;
  const uint8_t flags = Data[0];
  String text;
  if (flags & 0x80)
    for (size_t i = 1; i + 1 < Size; i += 2) text += static_cast<Char>(Data[i] | (Data[i + 1] << 8));
  else
    text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1));
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  doc->SetQuirksModeSelector(static_cast<THtQuirksMode>(flags % 3));
  doc->Parse(text, heUTF16, 0);
  doc->RecalcIndexes();
  for (int width : {0, 1, 320, 100000}) {
    doc->CalcSize(width, 1 + (flags & 3) * 300);
    (void)test::BoxDump(doc.get(), true);
  }
  return 0;
}
