// Shared pieces of the GIF codec: its exception class and messages, format
// versions, palettes, the persistent base class and the byte-level stream
// helpers every block reader and writer uses.
#pragma once

#include <cstdint>
#include <vector>

#include "base/base.h"

namespace ht {

HT_EXCEPTION_CLASS(EHtGIFException, Exception)

inline constexpr char16_t sOutOfData[] = u"Premature end of data";
inline constexpr char16_t sBadSignature[] = u"Bad GIF signature";
inline constexpr char16_t sEmptyImage[] = u"Cannot save empty GIF";
inline constexpr char16_t sInvalidData[] = u"Invalid GIF data";
inline constexpr char16_t sTooManyColors[] = u"Too many colors";
inline constexpr char16_t sBadColorIndex[] = u"Bad color index";
inline constexpr char16_t sEmptyColorMap[] = u"Color table is empty";
inline constexpr char16_t sDecodeCircular[] = u"Circular decoder table entry";
inline constexpr char16_t sInvalidColor[] = u"Color not in color table";
inline constexpr char16_t sUnsupportedPixelFormat[] = u"Unsupported PixelFormat";
inline constexpr char16_t sInvalidDimensions[] = u"Invalid image dimensions";
inline constexpr char16_t sUnknownExtension[] = u"Unknown extension type";
inline constexpr char16_t sBadExtensionLabel[] = u"Bad extension introducer";
inline constexpr char16_t sBadExtensionInstance[] =
    u"Internal error: Extension Instance does not match Extension Label";
inline constexpr char16_t sInvalidAppBlockSize[] = u"Unsupported Application Extension block size";
inline constexpr char16_t sUnsupportedClass[] = u"Object type not supported for operation";
inline constexpr char16_t sInvalidPixel[] = u"Invalid pixel coordinates";
inline constexpr char16_t sImageEmpty[] = u"Image is empty";
inline constexpr char16_t sBadImageSize[] = u"Invalid image size";
inline constexpr char16_t sNoColorTable[] = u"No global or local color table defined";
inline constexpr char16_t sInvalidBitsPerPixel[] = u"Invalid Bits Per Pixel value";
inline constexpr char16_t sIncompatibleTypes[] = u"Incompatible types";
inline constexpr char16_t sClearCodeTooLarge[] = u"LZW ClearCode too large";
inline constexpr char16_t sCodeTooLarge[] = u"LZW Code too large";
inline constexpr char16_t sBitBufferIndex[] = u"LZW bit buffer index too large";

[[noreturn]] void GIFError(const char16_t* Msg);

// Largest pixel count of a frame, a logical screen or a pixel buffer. The
// format allows 65535 x 65535, which a few header bytes could otherwise turn
// into gigabytes of allocation.
inline constexpr int64_t MaxGIFImagePixels = int64_t(1) << 26;
// Raises "Invalid image size" when Width x Height exceeds the cap.
void CheckGIFImageArea(int64_t Width, int64_t Height);

enum THtGIFVersion { gvUnknown, gv87a, gv89a };

struct TGIFColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TGIFColor&) const = default;
};
using TGIFPalette = std::vector<TGIFColor>;

// Colours handed in and out as one value: red in bits 0-7, green 8-15,
// blue 16-23.
inline uint32_t GIFColorValue(const TGIFColor& C) {
  return uint32_t(C.Red) | (uint32_t(C.Green) << 8) | (uint32_t(C.Blue) << 16);
}
inline TGIFColor GIFColorOf(uint32_t V) {
  return TGIFColor{uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16)};
}

// The persistent base of the codec's objects: Assign copies from another
// object of a compatible class; what a class does not accept fails with the
// runtime's conversion error.
class TGIFPersistent : public TObject {
  HT_SIMPLE_CLASS(TGIFPersistent)

 public:
  virtual void Assign(TGIFPersistent* Source);

 protected:
  virtual void AssignTo(TGIFPersistent* Dest);
};

// Reads exactly Count bytes, else "Premature end of data".
void ReadCheck(TStream& Stream, void* Buffer, int64_t Count);
void WriteStreamByte(TStream& Stream, uint8_t Value);
// One byte; 0 when nothing could be read.
uint8_t ReadStreamByte(TStream& Stream);
// Lines (each followed by CR LF), low 8 bits per character, as sub-blocks.
void WriteTextBlocks(TStream& Stream, const std::vector<String>& Lines);
// Sub-blocks up to a 0 length or the end of the stream, as lines.
void ReadTextBlocks(TStream& Stream, std::vector<String>& Lines);
// Skips sub-blocks up to and including a 0 length, or to the end.
void SkipSubBlocks(TStream& Stream);
// The lines of a text, split at CR LF, CR or LF; a final line break adds no
// empty line.
std::vector<String> SplitTextLines(StringView Text);

}  // namespace ht
