// Fuzz target of the document's image lookup. The first byte chooses what
// the rest is:
//   0  the text after "data:" of a data URL (any parameters, payload and
//      encoding), asked twice: the second answer must be the cached first;
//   1  the bytes a host hands back for an image URL (".png" or, with the
//      next byte odd, ".svg"), asked twice likewise;
//   2  markup rendered into a picture, as bytes (read as UTF-8);
//   3  the same markup passed as text.
// Nothing may raise, read past its input or allocate from a claimed size.
// Seeds: tests/data/fuzz/imagecache.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "../tests/support/engine_startup.h"
#include "../tests/support/measure_canvas.h"
#include "htcanvas/attributes.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/replaced/svgimage.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  // Pictures of markup record on a surface that measures like this one.
  if (!DefaultCanvasClass) DefaultCanvasClass = test::TMeasureCanvas::StaticClass();
  if (Size < 1) return 0;
  const uint8_t mode = Data[0] & 3;
  const THtBytes bytes(Data + 1, Data + Size);
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
  TOwned<THtDocument> d(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  switch (mode) {
    case 0: {
      const String url = u"data:" + text;
      THtImage* first = d->GetImage(url, nullptr);
      if (d->GetImage(url, nullptr) != first) std::abort();
      break;
    }
    case 1: {
      d->OnGetImage = [&bytes](THtDocument*, const String&, TElement*) { return bytes; };
      const String url = Size > 1 && (Data[1] & 1) ? u"picture.svg" : u"picture.png";
      THtImage* first = d->GetImage(url, nullptr);
      if (d->GetImage(url, nullptr) != first) std::abort();
      break;
    }
    default: {
      std::unique_ptr<THtImage> image(test::TMeasureCanvas::StaticClass()->ImageClass()->Create());
      RenderSvgImage(image.get(), mode == 2 ? bytes : THtBytes(), mode == 2 ? String() : text);
      if (image->Vector && (image->Width <= 0 || image->Height <= 0)) std::abort();
      break;
    }
  }
  return 0;
}
