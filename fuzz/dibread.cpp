// Device-independent bitmap reading: the first byte chooses the palette
// expansion depth, the row order and whether the pixels come from a
// separate buffer; the rest is the bitmap. Any bytes must load or fail with
// an engine exception; what loaded (or what a failed load left) must
// convert, crop, resize, mask and combine without touching memory outside
// its buffer.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htcanvas/bitmapdata.h"

using namespace ht;

namespace {

// A copy of B through the public interface (the class is not copyable).
std::unique_ptr<THtBitmapData> CopyOf(const THtBitmapData& B) {
  auto c = std::make_unique<THtBitmapData>(B.Width(), B.Height(), B.PixelBits());
  c->Data() = B.Data();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t flags = Data[0];
  ++Data;
  --Size;
  TMemoryStream st;
  st.WriteBuffer(Data, static_cast<int64_t>(Size));
  st.SetPosition(0);
  THtBytes extra;
  if (flags & 4) extra.assign(Data, Data + Size);

  THtBitmapData bmp(1, 1, 32);
  try {
    bmp.LoadfromDIB(st, extra, (flags & 1) ? 24 : 8, (flags & 2) != 0);
  } catch (const Exception&) {
    // A failed load must leave a bitmap that is still safe to use: callers
    // that catch the error go on to draw or resize it.
  }
  // The conversions are linear in the pixel count; large pictures only slow
  // the search down.
  if (int64_t(bmp.Width()) * bmp.Height() > (1 << 18) || bmp.Width() == 0 || bmp.Height() == 0) return 0;
  const uint8_t op = Size > 1 ? Data[Size - 1] : 0;

  (void)bmp.GetPixel(bmp.Width() - 1, bmp.Height() - 1);
  (void)bmp.GetPixel(-1, bmp.Height());
  bmp.SetPixel(0, 0, 0x80FF00FFu);
  bmp.SetPixel(bmp.Width(), 0, 0);

  if (op & 1) bmp.FlipVertical();
  if (op & 2) {
    // A crop rectangle inside the buffer, from the trailing byte.
    const int l = (op >> 2) % bmp.Width(), t = (op >> 4) % bmp.Height();
    bmp.Crop(TRect{l, t, l + (bmp.Width() - l + 1) / 2, bmp.Height()});
  }
  if (op & 0x40) bmp.Resize(1 + op % 37, 1 + op % 23);
  {
    auto other = CopyOf(bmp);
    bmp.Combine(*other, 1 - (op & 3), (op & 0xC) >> 2, static_cast<THtPixelOperation>(op % 5));
  }
  if (bmp.PixelBits() == 1 || bmp.PixelBits() == 8) {
    auto mask = CopyOf(bmp);
    auto target = std::make_unique<THtBitmapData>(bmp.Width(), bmp.Height(), 24);
    target->Convertto32Mask(*mask);
  }
  bmp.Convertto32(nullptr);
  if (bmp.PixelBits() != 32) return 0;
  bmp.BGRtoRGB();
  if (op & 0x80) bmp.CMYKtoRGBA();
  bmp.InvertComponents();
  bmp.ApplyColorMask(0xFF000000u);
  bmp.ApplyColorRangeMask(0, 10, 20, 30, 40, 255);
  {
    auto mask = CopyOf(bmp);
    mask->ConverttoMask();
    bmp.ApplyMask(*mask);
  }
  bmp.Resize(bmp.Width() / 2 + 1, bmp.Height() * 2);
  bmp.Clear(0x11223344u);
  return 0;
}
