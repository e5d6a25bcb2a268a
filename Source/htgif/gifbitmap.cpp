/*
 * Keeps an uncompressed bitmap in one byte vector, rows top first and without padding between
 * them. Setters for width, height and pixel format store the value and call Resize, which checks
 * the area and refits the vector; pixel access then goes through offsets computed from the same
 * fields. Width and height may be negative: the sign is kept in the field, and sizes use the
 * absolute value. SetBits unpacks rows of 1 to 32 bits per pixel into this layout.
 */
#include "htgif/gifbitmap.h"

#include <cstdlib>
#include <cstring>

namespace ht {

HT_IMPLEMENT_CLASS(TGifBitmap, TGifBitmapClassOf<TGifBitmap>, TObject)

int GIFPixelSize(THtGIFPixelFormat Format) {
  switch (Format) {
    case gpf8bit: return 1;
    case gpf16bit: return 2;
    case gpf24bit: return 3;
    default: return 4;
  }
}

TGifBitmap::TGifBitmap() = default;

void TGifBitmap::Resize() {
  // Widened before abs, because the most negative int has no positive counterpart in int.
  int64_t W = std::abs(int64_t(FWidth)), H = std::abs(int64_t(FHeight));
  // Runs before the multiplication and the allocation that depend on these sizes.
  CheckGIFImageArea(W, H);
  // Bytes already present keep their offsets and new ones are zero. A new width or format
  // therefore does not rearrange or convert the old pixels.
  FData.resize(static_cast<size_t>(W * H * PixelSize()), 0);
}

// Row is not range-checked, and the pointer lasts only until FData is next resized. At width 10
// and 3 bytes a pixel, row 2 starts at byte 60.
uint8_t* TGifBitmap::GetScanLine(int Row) {
  return FData.data() + static_cast<size_t>(Row) * static_cast<size_t>(std::abs(FWidth)) *
                            static_cast<size_t>(PixelSize());
}

int TGifBitmap::GetHeight() const { return FHeight; }
int TGifBitmap::GetWidth() const { return FWidth; }

void TGifBitmap::SetHeight(int Value) {
  FHeight = Value;
  Resize();
}

void TGifBitmap::SetWidth(int Value) {
  FWidth = Value;
  Resize();
}

void TGifBitmap::SetPixelFormat(THtGIFPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  Resize();
}

void TGifBitmap::SetPalette(const TGIFPalette& Value) { FPalette = Value; }
bool TGifBitmap::GetTransparent() const { return FTransparent; }
void TGifBitmap::SetTransparent(bool Value) { FTransparent = Value; }
bool TGifBitmap::Empty() const { return false; }

uint32_t TGifBitmap::TransparentColor() const {
  // The palette entry wins only while transparency is on and the index lies inside the palette;
  // otherwise the separately stored colour is returned.
  if (Transparent() && FTransparentIndex >= 0 &&
      FTransparentIndex < static_cast<int>(FPalette.size()))
    return GIFColorValue(FPalette[static_cast<size_t>(FTransparentIndex)]);
  return FTransparentColor;
}

void TGifBitmap::Assign(TGIFPersistent* Source) {
  auto* Src = ObjectAs<TGifBitmap>(Source);
  if (!Src) GIFError(sIncompatibleTypes);
  if (Src == this) return;
  FWidth = Src->GetWidth();
  FHeight = Src->GetHeight();
  FPixelFormat = Src->FPixelFormat;
  FPalette = Src->FPalette;
  FData = Src->FData;
  // Checks the area and makes the copied data fit the sizes the getters reported.
  Resize();
}

uint32_t TGifBitmap::GetPixel(int Col, int Row) const {
  int W = std::abs(FWidth), H = std::abs(FHeight);
  // Coordinates outside the bitmap read as 0, which is also a valid pixel value.
  if (Col < 0 || Row < 0 || Col >= W || Row >= H) return 0;
  size_t Ofs = (static_cast<size_t>(Row) * static_cast<size_t>(W) + static_cast<size_t>(Col)) *
               static_cast<size_t>(PixelSize());
  const uint8_t* P = FData.data() + Ofs;
  switch (FPixelFormat) {
    case gpf8bit: return P[0];
    case gpf16bit: return uint32_t(P[0]) | (uint32_t(P[1]) << 8);
    // The lowest byte comes first in memory: bytes 0x10, 0x20, 0x30 give 0x302010. FillRect writes
    // in the same order.
    case gpf24bit: return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16);
    default: return 0;
  }
}

void TGifBitmap::Fill(uint32_t AColor) {
  FillRect(TGIFRect{0, 0, std::abs(FWidth), std::abs(FHeight)}, AColor);
}

void TGifBitmap::FillRect(const TGIFRect& Rect, uint32_t AColor) {
  if (FPixelFormat != gpf24bit && FPixelFormat != gpf32bit) return;
  int W = std::abs(FWidth), H = std::abs(FHeight);
  // Right and Bottom are exclusive. At width 10, a rectangle from -5 to 20 is clipped to columns 0
  // through 9.
  int L = std::max(Rect.Left, 0), R = std::min(Rect.Right, W);
  int T = std::max(Rect.Top, 0), B = std::min(Rect.Bottom, H);
  if (L >= R || T >= B) return;
  int PS = PixelSize();
  uint8_t C[4] = {uint8_t(AColor), uint8_t(AColor >> 8), uint8_t(AColor >> 16), uint8_t(AColor >> 24)};
  for (int Y = T; Y < B; ++Y) {
    uint8_t* P = GetScanLine(Y) + L * PS;
    // Copies PS bytes, so a 24-bit bitmap drops the top byte of AColor.
    for (int X = L; X < R; ++X, P += PS) std::memcpy(P, C, static_cast<size_t>(PS));
  }
}

void TGifBitmap::SetBits(const std::vector<uint8_t>& AData, int ABitsPerPixel, bool Flip) {
  int W = std::abs(FWidth), H = std::abs(FHeight);
  // The format is settled before any GetScanLine call, since changing it resizes FData. An
  // unsupported depth returns with the bitmap unchanged.
  if (ABitsPerPixel == 1 || ABitsPerPixel == 4) SetPixelFormat(gpf8bit);
  else if (ABitsPerPixel == 16 || ABitsPerPixel == 32) SetPixelFormat(gpf24bit);
  else if (ABitsPerPixel != 8 && ABitsPerPixel != 24) return;
  // Source rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, rounded up to
  // 128, so 16 bytes.
  int64_t Stride = ((int64_t(W) * ABitsPerPixel + 31) & ~int64_t(31)) / 8;
  size_t Avail = AData.size();
  auto Src = [&](int64_t Ofs) -> uint8_t {
    // Data that ends early reads as zeros, so the remaining pixels become 0.
    return Ofs >= 0 && static_cast<size_t>(Ofs) < Avail ? AData[static_cast<size_t>(Ofs)] : 0;
  };
  for (int I = 0; I < H; ++I) {
    uint8_t* Dst = GetScanLine(Flip ? H - 1 - I : I);
    int64_t Row = Stride * I;
    switch (ABitsPerPixel) {
      case 1:
        // The leftmost pixel is the highest bit: X = 10 reads bit 5 of byte 1.
        for (int X = 0; X < W; ++X) Dst[X] = (Src(Row + X / 8) >> (7 - X % 8)) & 1;
        break;
      case 4:
        // Even columns take the high four bits of a byte, odd columns the low four.
        for (int X = 0; X < W; ++X) Dst[X] = (Src(Row + X / 2) >> (X % 2 ? 0 : 4)) & 15;
        break;
      case 16:
        for (int X = 0; X < W; ++X) {
          unsigned V = Src(Row + 2 * X) | (unsigned(Src(Row + 2 * X + 1)) << 8);
          // Repeats the top bits at the bottom so the full range is reached: 31 becomes 255 and 16
          // becomes 132. Bit 15 of V is not used.
          auto Expand = [](unsigned C5) { return static_cast<uint8_t>((C5 << 3) | (C5 >> 2)); };
          Dst[3 * X] = Expand(V & 31);
          Dst[3 * X + 1] = Expand((V >> 5) & 31);
          Dst[3 * X + 2] = Expand((V >> 10) & 31);
        }
        break;
      case 32:
        for (int X = 0; X < W; ++X) {
          Dst[3 * X] = Src(Row + 4 * X);
          Dst[3 * X + 1] = Src(Row + 4 * X + 1);
          Dst[3 * X + 2] = Src(Row + 4 * X + 2);
        }
        break;
      default: {
        // Counts destination bytes, so the copy ends with the row and leaves out the source
        // padding.
        int64_t N = int64_t(W) * PixelSize();
        for (int64_t X = 0; X < N; ++X) Dst[X] = Src(Row + X);
      }
    }
  }
}

}  // namespace ht
