// Decoding of the picture formats the image class reads: BMP (through the
// device-independent bitmap reader), ICO (its largest entry, PNG or DIB)
// and, through the framework codecs, PNG, JPEG and TIFF. GIF has its own
// decoder. Every decoder checks the picture's size before it allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ht {

class TBitmap;

// False (Bitmap unchanged) for bytes that do not decode.
bool DecodeBMP(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap);
bool DecodeICO(const uint8_t* Bytes, size_t Count, TBitmap& Bitmap);
// By the format code of THtImage::ImageType (2 BMP, 3 JPEG, 4 PNG, 7 ICO,
// 8 TIFF); any other code tries the framework codecs.
bool DecodeImageBytes(uint8_t ImageType, const uint8_t* Bytes, size_t Count, TBitmap& Bitmap);

}  // namespace ht
