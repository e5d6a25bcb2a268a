// The framework's picture codecs: PNG (libpng), JPEG (libjpeg-turbo) and
// TIFF (libtiff) decode into premultiplied ARGB32 bitmaps, PNG also encodes.
// The engine's own BMP, ICO and GIF readers sit above the framework and
// hand their pixels over through the same conversion helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ht {

class TBitmap;

// The largest picture a bitmap can hold: 32,767 pixels a side and 2^28
// pixels in all.
inline constexpr int64_t kMaxBitmapSide = 32767;
inline constexpr int64_t kMaxBitmapPixels = int64_t(1) << 28;
bool BitmapSizeAllowed(int64_t Width, int64_t Height);

// How large a picture its file may make. Any size a bitmap holds up to
// kFreePicturePixels (4096 x 4096); past that, no more than
// kPixelsPerPictureByte pixels for each byte of the file. A photograph or a
// scan brings far more bytes than that; only a header claiming a vast,
// nearly empty picture (a few bytes of GIF placing a frame far out) does
// not, and decoding it would cost seconds and hundreds of megabytes for a
// picture with nothing in it. Such a picture fails to decode, as a broken
// one does, and shows as a picture that did not load.
inline constexpr int64_t kFreePicturePixels = int64_t(1) << 24;
inline constexpr int64_t kPixelsPerPictureByte = 1024;
bool PictureSizeAllowed(int64_t Width, int64_t Height, size_t ByteCount);

enum TCodecFormat : uint8_t { cfUnknown, cfPNG, cfJPEG, cfTIFF };
TCodecFormat DetectCodecFormat(const uint8_t* Bytes, size_t Count);

// Each decoder leaves Bitmap unchanged and answers false on any failure;
// sizes beyond PictureSizeAllowed fail before pixels are allocated.
bool DecodePNG(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap);
bool DecodeJPEG(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap);
bool DecodeTIFF(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap);
bool DecodePicture(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap);

// PNG bytes of the bitmap's pixels (alpha un-premultiplied).
std::vector<uint8_t> EncodePNG(const TBitmap& Bitmap);

// Pixel rows in memory order B, G, R, A: straight alpha to premultiplied
// and back.
void PremultiplyRow(uint8_t* Row, int Width);
void UnpremultiplyRow(const uint8_t* Source, uint8_t* Dest, int Width);

}  // namespace ht
