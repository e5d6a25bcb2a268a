// Fuzz target of the document build: the bytes, read as UTF-8 text or, when
// the first byte's top bit is set, as UTF-16 code units (so NUL characters
// and lone surrogates reach the parser), are parsed into a document on the
// probe surface (the measuring surface's metrics); the tree is renumbered,
// laid out at widths 0, 1, 320 and 100000 with each result dumped and
// painted (one viewport, then the whole document), and freed. The first
// byte also picks the quirks-mode selector, the viewport height and what
// the surface supports (text layouts, simple layouts or neither; a double
// buffer).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../tests/support/box_dump.h"
#include "../tests/support/probe_canvas.h"
#include "../tests/support/engine_startup.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  if (Size == 0) return 0;
  const uint8_t flags = Data[0];
  String text;
  if (flags & 0x80)
    for (size_t i = 1; i + 1 < Size; i += 2) text += static_cast<Char>(Data[i] | (Data[i + 1] << 8));
  else
    text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1));
  static const THtCanvasFlags kSurfaces[] = {
      {hcfCacheTextWidth},
      {hcfCacheTextWidth, hcfSupportsSimpleLayouts},
      {hcfCacheTextWidth, hcfSupportsTextLayouts},
      {hcfCacheTextWidth, hcfSupportsTextLayouts, hcfNeedBuffer},
  };
  test::TProbeSetup surface(kSurfaces[(flags >> 2) & 3]);
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
  doc->SetQuirksModeSelector(static_cast<THtQuirksMode>(flags % 3));
  doc->Parse(text, heUTF16, 0);
  doc->RecalcIndexes();
  static TObject target;
  auto* probe = static_cast<test::TProbeCanvas*>(doc->Surface);
  probe->LogStates = true;
  for (int width : {0, 1, 320, 100000}) {
    doc->CalcSize(width, 1 + (flags & 3) * 300);
    (void)test::BoxDump(doc.get(), true);
    const TRect view = doc->Scene.ViewPort;
    const TRect whole{0, 0, doc->DocumentWidth, doc->DocumentHeight};
    for (const TRect& r : {view, whole}) {
      probe->Log.clear();
      test::TProbeBitmap::Events().clear();
      doc->Draw(&target, r, r, 0, 0, 0);
      if (probe->StateStackIndex() != -1) __builtin_trap();  // a state left on the surface
    }
  }
  return 0;
}
