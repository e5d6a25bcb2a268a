// The cairo PDF exporter on recorded pages: the first eight bytes give a
// page width and height in pixels (any value, including hostile ones), the
// rest is the recorded-drawing stream. The records are exported twice, as
// that page and turned; the document must come out as a PDF.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cairopdfexporter.h"
#include "framework/text.h"
#include "htcanvas/htcanvas.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace {

using namespace ht;

const bool kFonts = LoadFontConfiguration(HT_FONT_CONFIG);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  (void)kFonts;
  if (Size < 8) return 0;
  int32_t w, h;
  std::memcpy(&w, Data, 4);
  std::memcpy(&h, Data + 4, 4);
  const THtCanvasClass* cls = THtCanvasFMX::StaticClass();
  std::unique_ptr<THtFontCollection> fonts(cls->CreateFontCollection());
  TMemoryStream in;
  in.WriteBuffer(Data + 8, static_cast<int64_t>(Size - 8));
  in.SetPosition(0);
  THtMetaList list(true);
  try {
    list.LoadfromStream(in, cls, fonts.get());
  } catch (const Exception&) {
  }

  THtCairoPDFExporter exporter;
  TMemoryStream out;
  exporter.BeginDocument();
  try {
    exporter.RenderPage(&list, w, h);
    exporter.RenderPage(&list, h, w);
  } catch (const Exception&) {
  }
  exporter.EndDocument();
  exporter.SavetoStream(&out);
  if (out.Size() < 5 || std::memcmp(out.Memory(), "%PDF-", 5) != 0) __builtin_trap();
  return 0;
}
