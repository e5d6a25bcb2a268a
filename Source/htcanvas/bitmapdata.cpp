/*
 * Holds a raster as rows padded to four bytes and converts, scales, crops, masks and combines it
 * in place. LoadfromDIB parses a header and palette and passes the pixels to SetData, which fixes
 * the row layout. Most operations that change the format build a new buffer, then replace FData
 * together with FBits and FStride, so these fields must stay in agreement. Masks end up in the
 * fourth byte of 32-bit pixels, which is why the mask methods convert to that depth first. Several
 * methods support only some depths and leave others unchanged.
 */
#include "htcanvas/bitmapdata.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

constexpr const char* kUnit = "htcanvas.bitmapdata";

// Assembled byte by byte, so the result does not depend on the host's byte order: bytes 10 20 30
// FF in hex read as 0xFF302010.
inline uint32_t Get32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
         (static_cast<uint32_t>(P[2]) << 16) | (static_cast<uint32_t>(P[3]) << 24);
}

inline void Put32(uint8_t* P, uint32_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
  P[2] = static_cast<uint8_t>(V >> 16);
  P[3] = static_cast<uint8_t>(V >> 24);
}

inline uint32_t Get24(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
         (static_cast<uint32_t>(P[2]) << 16);
}

// Multiplying by 0x010101 repeats V in the three colour bytes: 0x80 gives 0xFF808080. V must be at
// most 255, or it would carry into the next byte.
inline uint32_t Grey(uint32_t V) { return 0xFF000000u + V * 0x010101u; }

// A 5-bit channel of a 16-bit pixel scaled to 0..255.
inline uint32_t Expand5(uint32_t C) { return (C * 527 + 23) >> 6; }

// Both factors are widened before the product, since a large bitmap can exceed the int range.
// Neither may be negative.
inline size_t Area(int Stride, int Rows) {
  return static_cast<size_t>(Stride) * static_cast<size_t>(Rows);
}

// A header value as a buffer dimension: its magnitude, which must fit the
// 32-bit range.
int DimensionOf(int64_t V) {
  // The sign is dropped, so a height of -480 becomes 480; LoadfromDIB takes the row order from its
  // AFlip argument alone. Negating in 64 bits keeps the smallest 32-bit value from overflowing.
  int64_t a = V < 0 ? -V : V;
  if (a > INT32_MAX) AssertionFailure(kUnit, __LINE__);
  return static_cast<int>(a);
}

// Reads Bits bits at bit offset Bit, most significant first.
inline uint32_t ReadBitsMSB(const uint8_t* Row, int64_t Bit, int Bits) {
  uint32_t v = 0;
  // From a first byte of 0xA3, four bits at offset 4 give 3.
  for (int i = 0; i < Bits; ++i, ++Bit) v = (v << 1) | ((Row[Bit >> 3] >> (7 - (Bit & 7))) & 1u);
  return v;
}

// Sets or clears just the addressed bits, so neighbouring pixels in the same byte survive.
inline void WriteBitsMSB(uint8_t* Row, int64_t Bit, int Bits, uint32_t V) {
  for (int i = Bits - 1; i >= 0; --i, ++Bit) {
    uint8_t m = static_cast<uint8_t>(0x80u >> (Bit & 7));
    if ((V >> i) & 1u) Row[Bit >> 3] |= m;
    else Row[Bit >> 3] &= static_cast<uint8_t>(~m);
  }
}

inline uint8_t Operate(uint8_t D, uint8_t S, THtPixelOperation Op) {
  switch (Op) {
    case poOr: return D | S;
    case poAnd: return D & S;
    case poXor: return D ^ S;
    case poNXor: return static_cast<uint8_t>(~(D ^ S));
    case poCopy: return S;
  }
  // A value outside the enumeration leaves the destination unchanged.
  return D;
}

// RGB of the 16 corners of the CMYK cube, indexed C*8 + M*4 + Y*2 + K.
constexpr double kCMYKCorners[16][3] = {
    {1, 1, 1},                {0.1373, 0.1216, 0.1255}, {1, 0.949, 0},
    {0.1098, 0.102, 0},       {0.9255, 0, 0.549},       {0.1412, 0, 0},
    {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},           {0, 0.6784, 0.9373},
    {0, 0.0588, 0.1412},      {0, 0.651, 0.3137},       {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},           {0.2118, 0.2119, 0.2235},
    {0, 0, 0}};

// Interpolates between the 16 measured corners. Each corner is weighted by the product of v or 1 -
// v over the four inks, and the weights add up to 1. The inks lie in Cell from the low byte up as
// C, M, Y, K. Cell 0 gives white, while 0xFF000000 is full K alone, hits corner 1 and gives
// 0xFF231F20.
uint32_t CMYKToColor(uint32_t Cell) {
  double v[4];
  for (int i = 0; i < 4; ++i) v[i] = static_cast<double>((Cell >> (8 * i)) & 0xFF) / 255;
  double rgb[3] = {0, 0, 0};
  for (int corner = 0; corner < 16; ++corner) {
    double w = 1;
    for (int i = 0; i < 4; ++i) w *= ((corner >> (3 - i)) & 1) ? v[i] : 1 - v[i];
    for (int c = 0; c < 3; ++c) rgb[c] += w * kCMYKCorners[corner][c];
  }
  uint32_t out[3];
  // Sums that rounding pushes above 1 are capped, as a result of 256 would spill into the
  // neighbouring channel.
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint32_t>(std::trunc(std::min(rgb[c], 1.0) * 255));
  return 0xFF000000u + (out[0] << 16) + (out[1] << 8) + out[2];
}

}  // namespace

// --- THtColorSpace -------------------------------------------------------------

HT_IMPLEMENT_SIMPLE_CLASS(THtColorSpace, TObject)

uint32_t THtColorSpace::ConvertColor(uint32_t C) { return C; }

// Rounds each component to a byte, with A in the lowest one: 0.5 gives 128 and 1 gives 255. The
// mask keeps only eight bits, so input outside 0 to 1 wraps instead of being clamped. The fourth
// component is ignored.
uint32_t THtColorSpace::ConvertFloat(double A, double B, double C, double) {
  auto t = [](double x) { return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(x * 255 + 0.5))) & 0xFF; };
  return 0xFF000000u | t(A) | (t(B) << 8) | (t(C) << 16);
}

int THtColorSpace::InComponentCount() { return 3; }
int THtColorSpace::OutComponentCount() { return 3; }
bool THtColorSpace::IsIdentity() { return true; }

// False tells Convertto32 that no bulk conversion took place, and it then converts through a table
// filled by ConvertColor.
bool THtColorSpace::Convert8to32(const uint8_t*, uint32_t*, int, int, int) { return false; }

// --- THtBitmapData: layout -------------------------------------------------------

HT_IMPLEMENT_CLASS(THtBitmapData, THtBitmapDataClassOf<THtBitmapData>, TObject)

THtBitmapData::THtBitmapData(int AWidth, int AHeight, int ABits) {
  HT_ASSERT(AHeight >= 0, kUnit);
  // CalcStride also checks the width and the depth, so it runs before the fields are set.
  FStride = CalcStride(AWidth, ABits);
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = ABits;
  FData.assign(Area(FStride, FHeight), 0);
}

// Bytes per row, rounded up to a multiple of four. A width of 5 at 24 bits needs 15 bytes and gets
// 16; 10 pixels at 1 bit need 2 and get 4. The sum is done in 64 bits and checked before it is
// narrowed.
int THtBitmapData::CalcStride(int AWidth, int ABits) {
  HT_ASSERT(ABits >= 1 && ABits <= 48, kUnit);
  HT_ASSERT(AWidth >= 0, kUnit);
  int64_t bits = static_cast<int64_t>(AWidth) * ABits;
  int64_t bytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
  bytes = (bytes + 3) & ~int64_t{3};
  HT_ASSERT(bytes <= INT32_MAX, kUnit);
  return static_cast<int>(bytes);
}

// Only the buffer length follows the new width. Bytes are not moved to new row starts, so the
// picture keeps its shape only while the stride stays the same, as from 5 to 8 pixels at 8 bits.
// Resize is the method that scales.
void THtBitmapData::SetWidth(int Value) {
  FStride = CalcStride(Value, FBits);
  FWidth = Value;
  if (FData.size() != Area(FStride, FHeight)) FData.resize(Area(FStride, FHeight));
}

// Rows follow each other from the start of the buffer, so a smaller height cuts off the last ones.
void THtBitmapData::SetHeight(int Value) {
  HT_ASSERT(Value >= 0, kUnit);
  FHeight = Value;
  if (FData.size() != Area(FStride, FHeight)) FData.resize(Area(FStride, FHeight));
}

// Takes pixel data whose row length is inferred from its size. AData is passed by value so that a
// caller can move its buffer in.
void THtBitmapData::SetData(THtBytes AData, int AWidth, int AHeight, int ABits) {
  HT_ASSERT(AHeight > 0 && ABits > 0, kUnit);
  int stride = CalcStride(AWidth, ABits);
  size_t rowLen = AData.size() / static_cast<size_t>(AHeight);
  // A row must at least hold its pixels; shorter rows mean the header lied.
  int64_t need = (static_cast<int64_t>(AWidth) * ABits + 7) / 8;
  HT_ASSERT(rowLen > 0 && static_cast<int64_t>(rowLen) >= need, kUnit);
  // Rows already padded as needed are adopted without a copy, and resize drops leftover bytes
  // after the last row. Otherwise rows are copied one by one: 5 pixels at 24 bits may arrive as
  // 15-byte rows and are spread to 16.
  if (rowLen == static_cast<size_t>(stride)) {
    AData.resize(Area(stride, AHeight));
    FData = std::move(AData);
  } else {
    THtBytes rows(Area(stride, AHeight), 0);
    size_t n = std::min(rowLen, static_cast<size_t>(stride));
    for (int y = 0; y < AHeight; ++y)
      if (n) std::memcpy(rows.data() + Area(stride, y), AData.data() + rowLen * y, n);
    FData = std::move(rows);
  }
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = ABits;
  FStride = stride;
}

// The pointer goes straight into FData and is invalid once a method replaces or resizes the
// buffer. Index 0 is the first row in memory.
uint8_t* THtBitmapData::GetScanLine(int Index) {
  HT_ASSERT(Index >= 0 && Index < FHeight && Area(FStride, Index + 1) <= FData.size(), kUnit);
  return FData.data() + Area(FStride, Index);
}

// Returns the raw stored value, not a converted colour: a bit, a byte, or three or four bytes with
// the first one lowest. Positions outside the bitmap and other depths give 0.
uint32_t THtBitmapData::GetPixel(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  size_t row = Area(FStride, Y);
  // FData may hold fewer bytes than the dimensions promise, so each access is checked against its
  // real length.
  auto has = [&](size_t Off, size_t N) { return Off + N <= FData.size(); };
  const uint8_t* d = FData.data();
  switch (FBits) {
    case 1: {
      size_t o = row + static_cast<size_t>(X >> 3);
      return has(o, 1) ? (d[o] >> (7 - (X & 7))) & 1u : 0;
    }
    case 8: {
      size_t o = row + static_cast<size_t>(X);
      return has(o, 1) ? d[o] : 0;
    }
    case 24: {
      size_t o = row + 3 * static_cast<size_t>(X);
      return has(o, 3) ? Get24(d + o) : 0;
    }
    case 32: {
      size_t o = row + 4 * static_cast<size_t>(X);
      return has(o, 4) ? Get32(d + o) : 0;
    }
    default: return 0;
  }
}

// The counterpart of GetPixel, with the same byte order and the same bounds; a write that does not
// fit is ignored. At 1 bit only the lowest bit of Value counts.
void THtBitmapData::SetPixel(int X, int Y, uint32_t Value) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  size_t row = Area(FStride, Y);
  auto has = [&](size_t Off, size_t N) { return Off + N <= FData.size(); };
  uint8_t* d = FData.data();
  switch (FBits) {
    case 1: {
      size_t o = row + static_cast<size_t>(X >> 3);
      if (!has(o, 1)) return;
      uint8_t m = static_cast<uint8_t>(0x80u >> (X & 7));
      if (Value & 1u) d[o] |= m;
      else d[o] &= static_cast<uint8_t>(~m);
      return;
    }
    case 8: {
      size_t o = row + static_cast<size_t>(X);
      if (has(o, 1)) d[o] = static_cast<uint8_t>(Value);
      return;
    }
    case 24: {
      size_t o = row + 3 * static_cast<size_t>(X);
      if (!has(o, 3)) return;
      d[o] = static_cast<uint8_t>(Value);
      d[o + 1] = static_cast<uint8_t>(Value >> 8);
      d[o + 2] = static_cast<uint8_t>(Value >> 16);
      return;
    }
    case 32: {
      size_t o = row + 4 * static_cast<size_t>(X);
      if (has(o, 4)) Put32(d + o, Value);
      return;
    }
    default: return;
  }
}

// Moves the pixels instead of copying them. Other keeps its dimensions but has no data afterwards.
void THtBitmapData::TakeOver(THtBitmapData& Other) {
  FWidth = Other.FWidth;
  FHeight = Other.FHeight;
  FData = std::move(Other.FData);
  FBits = Other.FBits;
  FStride = Other.FStride;
  Other.FData.clear();
}

// --- Loading ---------------------------------------------------------------------

void THtBitmapData::LoadfromDIB(TStream& ST, const THtBytes& AData, int ABits, bool AFlip) {
  // The header size counts from here, so the start is remembered to find the palette later.
  const int64_t p = ST.Position();
  const uint32_t headerSize = ST.ReadUInt32();
  int64_t width, height;
  int bitCount;
  uint32_t imageSize = 0, colorsUsed = 0;
  int entrySize = 4;
  if (headerSize == 12) {
    // Core header: 16-bit width, height, planes and bit count; 3-byte
    // palette entries.
    width = ST.ReadUInt16();
    height = ST.ReadUInt16();
    ST.ReadUInt16();
    bitCount = ST.ReadUInt16();
    entrySize = 3;
  } else {
    width = ST.ReadInt32();
    height = ST.ReadInt32();
    ST.ReadUInt16();  // planes
    bitCount = ST.ReadUInt16();
    ST.ReadUInt32();  // compression, not interpreted
    imageSize = ST.ReadUInt32();
    ST.ReadInt32();  // resolutions
    ST.ReadInt32();
    colorsUsed = ST.ReadUInt32();
    ST.ReadUInt32();  // colours important
  }
  // Whatever a longer header holds beyond the fields above is skipped, so
  // the palette and the pixels are read where the header says they start.
  ST.Seek(p + headerSize, soBeginning);

  // Palette as red, green, blue triples, padded with zeros to 256 entries so
  // that an index beyond the stored colours reads zero bytes.
  std::vector<uint8_t> palette;
  bool hasPalette = false;
  if (bitCount <= 8) {
    int maxCount = bitCount >= 1 ? 1 << bitCount : 0;
    int count = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    // The stated colour count is capped at what the depth can index, so at 8 bits a count of 1000
    // reads 256 entries and stays within the palette buffer. Without a stated count the full
    // palette is read for 1, 4 and 8 bits.
    if (colorsUsed != 0) count = static_cast<int>(std::min<uint32_t>(colorsUsed, static_cast<uint32_t>(maxCount)));
    if (count > 0) {
      hasPalette = true;
      palette.assign(256 * 3, 0);
      uint8_t entry[4];
      for (int i = 0; i < count; ++i) {
        ST.ReadBuffer(entry, entrySize);
        // Entries are stored as blue, green, red, hence the reversed order.
        palette[3 * i] = entry[2];
        palette[3 * i + 1] = entry[1];
        palette[3 * i + 2] = entry[0];
      }
    }
  }

  const int w = DimensionOf(width), h = DimensionOf(height);
  THtBytes data;
  const int64_t remaining = ST.Size() - ST.Position();
  // The pixels come from the first source that applies: the size stated in the header, the
  // caller's AData, or the rest of the stream, with the length worked out from the dimensions. If
  // that rest is too short, data stays empty and the row length check in SetData fails.
  if (imageSize != 0) {
    // Tested before the resize, so that a false size cannot cause an allocation larger than the
    // stream itself.
    if (static_cast<int64_t>(imageSize) > remaining) throw EReadError(SReadError);
    data.resize(imageSize);
    ST.ReadBuffer(data.data(), imageSize);
  } else if (!AData.empty()) {
    data = AData;
  } else {
    int64_t need = static_cast<int64_t>(CalcStride(w, bitCount)) * h;
    if (need > 0 && remaining >= need) {
      data.resize(static_cast<size_t>(need));
      ST.ReadBuffer(data.data(), need);
    }
  }
  // The fourth byte of each pixel is set to opaque, whatever the stream held there.
  if (bitCount == 32)
    for (size_t i = 3; i < data.size(); i += 4) data[i] = 255;

  // The fields change only once the data is adopted: a load that raises
  // leaves the bitmap as it was, still safe to draw or resize.
  SetData(std::move(data), w, h, bitCount);

  // Palette indices are replaced by colours here, so the bitmap ends up with ABits per pixel and
  // needs no palette afterwards.
  if (hasPalette && (FBits == 1 || FBits == 4 || FBits == 8)) {
    HT_ASSERT(ABits == 8 || ABits == 24, kUnit);
    THtBitmapData dest(FWidth, FHeight, ABits);
    for (int y = 0; y < FHeight; ++y) {
      // Reading the source rows in reverse does the flip during the expansion, so FlipVertical is
      // needed only on the other path.
      const uint8_t* s = FData.data() + Area(FStride, AFlip ? FHeight - 1 - y : y);
      uint8_t* d = dest.FData.data() + Area(dest.FStride, y);
      for (int x = 0; x < FWidth; ++x) {
        unsigned idx;
        if (FBits == 8) idx = s[x];
        else if (FBits == 1) idx = (s[x >> 3] >> (7 - (x & 7))) & 1u;
        else idx = (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        const uint8_t* c = palette.data() + 3 * idx;
        if (ABits == 24) {
          d[3 * x] = c[0];
          d[3 * x + 1] = c[1];
          d[3 * x + 2] = c[2];
        } else {
          // An 8-bit target keeps the red component alone, which for a grey palette equals the
          // other two.
          d[x] = c[0];
        }
      }
    }
    TakeOver(dest);
  } else if (AFlip) {
    FlipVertical();
  }
}

// --- Conversions -------------------------------------------------------------------

void THtBitmapData::Convertto32(THtColorSpace* AColorSpace) {
  // An identity colour space is treated as none, which makes a 32-bit bitmap return at once.
  THtColorSpace* cs = AColorSpace && !AColorSpace->IsIdentity() ? AColorSpace : nullptr;
  if (FBits == 32) {
    if (!cs) return;
    // Runs of equal pixels are common, so the last result is reused. The pair starts out valid
    // because lastOut is computed for the value 0.
    uint32_t lastIn = 0, lastOut = cs->ConvertColor(0);
    size_t cells = std::min(Area(FWidth, FHeight), FData.size() / 4);
    for (size_t i = 0; i < cells; ++i) {
      uint8_t* px = FData.data() + 4 * i;
      uint32_t v = Get32(px);
      if (v != lastIn) {
        lastIn = v;
        lastOut = cs->ConvertColor(v);
      }
      Put32(px, lastOut);
    }
    FStride = 4 * FWidth;
    return;
  }
  // Other depths are left as they are without an error, so a caller must look at FBits again, as
  // ApplyMask does.
  if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 16 && FBits != 24) return;

  // Rows missing from the data (a buffer shrunk by hand) convert as zeros.
  const int w = FWidth;
  const int h = FStride ? static_cast<int>(std::min<size_t>(FHeight, FData.size() / FStride)) : 0;
  THtBytes out(Area(4 * w, FHeight), 0);
  auto src = [&](int y) { return FData.data() + Area(FStride, y); };
  auto dst = [&](int y) { return out.data() + Area(4 * w, y); };

  switch (FBits) {
    case 1: {
      // With a colour space the bare values 0 and 1 are passed to ConvertColor; without one the
      // bits mean opaque black and white.
      uint32_t c0 = cs ? cs->ConvertColor(0) : 0xFF000000u;
      uint32_t c1 = cs ? cs->ConvertColor(1) : 0xFFFFFFFFu;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          Put32(dst(y) + 4 * x, ((src(y)[x >> 3] >> (7 - (x & 7))) & 1u) ? c1 : c0);
      break;
    }
    case 4: {
      uint32_t table[16];
      for (uint32_t v = 0; v < 16; ++v) table[v] = cs ? cs->ConvertColor(v) : Grey(v);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          Put32(dst(y) + 4 * x, table[(src(y)[x >> 1] >> ((x & 1) ? 4 : 0)) & 0xFu]);
      break;
    }
    case 8: {
      // The colour space may convert the whole picture at once. If it declines, the cells are
      // discarded and the table below is used.
      if (cs && h > 0) {
        std::vector<uint32_t> cells(Area(w, h));
        if (cs->Convert8to32(FData.data(), cells.data(), w, h, FStride)) {
          for (size_t i = 0; i < cells.size(); ++i) Put32(out.data() + 4 * i, cells[i]);
          break;
        }
      }
      uint32_t table[256];
      // One lookup per pixel replaces a conversion. The byte is repeated in all four positions, so
      // 0x40 reaches the colour space as 0x40404040.
      for (uint32_t v = 0; v < 256; ++v) table[v] = cs ? cs->ConvertColor(v * 0x01010101u) : Grey(v);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put32(dst(y) + 4 * x, table[src(y)[x]]);
      break;
    }
    case 16: {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Low byte first, five bits per channel with red on top; the highest bit is ignored.
          // 0x7C00 has red 31 and becomes 0xFFFF0000.
          uint32_t v = src(y)[2 * x] | (static_cast<uint32_t>(src(y)[2 * x + 1]) << 8);
          uint32_t c = 0xFF000000u + (Expand5((v >> 10) & 31) << 16) + (Expand5((v >> 5) & 31) << 8) +
                       Expand5(v & 31);
          Put32(dst(y) + 4 * x, cs ? cs->ConvertColor(c) : c);
        }
      break;
    }
    case 24: {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint32_t v = Get24(src(y) + 3 * x);
          // The colour space receives the pixel with a zero top byte and supplies the whole
          // result; without one the pixel is made opaque.
          Put32(dst(y) + 4 * x, cs ? cs->ConvertColor(v) : v | 0xFF000000u);
        }
      break;
    }
  }
  // Replaced only now, because src reads from FData during the loops.
  FData = std::move(out);
  FBits = 32;
  FStride = 4 * FWidth;
}

// Swaps the first and third byte of each pixel, so a second call restores the original order. Rows
// that are not completely present are skipped.
void THtBitmapData::BGRtoRGB() {
  if (FBits != 24) return;
  for (int y = 0; y < FHeight && Area(FStride, y + 1) <= FData.size(); ++y) {
    uint8_t* row = FData.data() + Area(FStride, y);
    for (int x = 0; x < FWidth; ++x) std::swap(row[3 * x], row[3 * x + 2]);
  }
}

// Expects four bytes per pixel in the order C, M, Y, K and rewrites them in place as opaque
// colours.
void THtBitmapData::CMYKtoRGBA() {
  size_t cells = std::min(Area(FWidth, FHeight), FData.size() / 4);
  // Needed because 0 is a real input: it converts to white, so a lastOut of 0 must not be taken as
  // its result.
  bool remembered = false;
  uint32_t lastIn = 0, lastOut = 0;
  for (size_t i = 0; i < cells; ++i) {
    uint8_t* px = FData.data() + 4 * i;
    uint32_t v = Get32(px);
    if (!remembered || v != lastIn) {
      lastIn = v;
      lastOut = CMYKToColor(v);
      remembered = true;
    }
    Put32(px, lastOut);
  }
}

// Works on the whole buffer, so row padding and a fourth byte are inverted as well.
void THtBitmapData::InvertComponents() {
  for (auto& b : FData) b = static_cast<uint8_t>(~b);
}

void THtBitmapData::FlipVertical() {
  if (FHeight <= 0) return;
  // Only rows that are fully present take part. With 5 rows, 0 swaps with 4 and 1 with 3, and row
  // 2 stays in place.
  int rows = static_cast<int>(std::min<size_t>(FHeight, FStride ? FData.size() / FStride : 0));
  for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(FData.begin() + Area(FStride, top), FData.begin() + Area(FStride, top + 1),
                     FData.begin() + Area(FStride, bottom));
}

// The rectangle must lie within the bitmap; an empty one is allowed and gives an empty bitmap.
// Right and Bottom are exclusive.
void THtBitmapData::Crop(const TRect& CropRect) {
  HT_ASSERT(CropRect.Left >= 0 && CropRect.Top >= 0 && CropRect.Left <= CropRect.Right &&
                CropRect.Top <= CropRect.Bottom && CropRect.Right <= FWidth &&
                CropRect.Bottom <= FHeight,
            kUnit);
  const int nw = CropRect.Width(), nh = CropRect.Height();
  const int ns = CalcStride(nw, FBits);
  THtBytes out(Area(ns, nh), 0);
  for (int y = 0; y < nh; ++y) {
    const uint8_t* s = FData.data() + Area(FStride, CropRect.Top + y);
    uint8_t* d = out.data() + Area(ns, y);
    // From 8 bits up a pixel starts on a byte boundary and a row can be copied as one block. Below
    // that the first column may sit in the middle of a byte, so the pixels have to be shifted.
    if (FBits >= 8) {
      size_t n = static_cast<size_t>(nw) * FBits / 8;
      if (n) std::memcpy(d, s + static_cast<size_t>(CropRect.Left) * PixelBytes(), n);
    } else {
      // Packed pixels: whole pixels from column Left on, most significant
      // bits first, as in a DIB.
      for (int x = 0; x < nw; ++x)
        WriteBitsMSB(d, static_cast<int64_t>(x) * FBits, FBits,
                     ReadBitsMSB(s, static_cast<int64_t>(CropRect.Left + x) * FBits, FBits));
    }
  }
  FWidth = nw;
  FHeight = nh;
  FStride = ns;
  FData = std::move(out);
}

// Scales by picking the nearest or preceding source pixel without blending, so 8-bit values such
// as indices or mask levels are never mixed. Depths other than 1, 4, 8 and 32 keep their old size.
void THtBitmapData::Resize(int NewWidth, int NewHeight) {
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 32) return;
  HT_ASSERT(NewWidth >= 0 && NewHeight >= 0, kUnit);
  const int ns = CalcStride(NewWidth, FBits);
  THtBytes out(Area(ns, NewHeight), 0);
  // An empty source leaves the new buffer zero-filled.
  bool hasSource = FWidth > 0 && FHeight > 0 && Area(FStride, FHeight) <= FData.size();
  // The test above also keeps the row pointers within the source data.
  if (hasSource) {
    const float r = static_cast<float>(static_cast<double>(FWidth) / NewWidth);
    for (int y = 0; y < NewHeight; ++y) {
      int sy;
      // At 32 bits the position is rounded, which can land one past the end: from 2 rows to 4, row
      // 3 maps to 1.5, rounds to 2 and is held at 1. The other depths round down and cannot exceed
      // the last row.
      if (FBits == 32)
        sy = std::min(static_cast<int>(std::nearbyint(static_cast<double>(FHeight) * y / NewHeight)), FHeight - 1);
      else
        sy = static_cast<int>(static_cast<int64_t>(y) * FHeight / NewHeight);
      const uint8_t* s = FData.data() + Area(FStride, sy);
      uint8_t* d = out.data() + Area(ns, y);
      auto sxOf = [&](int x) { return static_cast<int>(static_cast<int64_t>(x) * FWidth / NewWidth); };
      switch (FBits) {
        case 1:
          // With equal widths the bits already line up, so the row is copied whole.
          if (NewWidth == FWidth) {
            std::memcpy(d, s, std::min(ns, FStride));
          } else {
            for (int x = 0; x < NewWidth; ++x) {
              int sx = sxOf(x);
              // Only set bits are written, which relies on the new buffer starting as zeros.
              if ((s[sx >> 3] >> (7 - (sx & 7))) & 1u) d[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
            }
          }
          break;
        case 4:
          for (int x = 0; x < NewWidth; ++x) {
            int sx = sxOf(x);
            uint8_t v = (s[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 0xF;
            d[x >> 1] |= (x & 1) ? v : static_cast<uint8_t>(v << 4);
          }
          break;
        case 8:
          for (int x = 0; x < NewWidth; ++x) d[x] = s[sxOf(x)];
          break;
        case 32:
          for (int x = 0; x < NewWidth; ++x) {
            int sx = std::min(static_cast<int>(std::nearbyint(static_cast<float>(x) * r)), FWidth - 1);
            std::memcpy(d + 4 * x, s + 4 * sx, 4);
          }
          break;
      }
    }
  }
  FWidth = NewWidth;
  FHeight = NewHeight;
  FStride = ns;
  FData = std::move(out);
}

// At 1 bit any colour but 0 sets all pixels; at 8 bits the low byte is used. Depths without a case
// keep their contents.
void THtBitmapData::Clear(uint32_t AColor) {
  switch (FBits) {
    case 1: std::fill(FData.begin(), FData.end(), AColor != 0 ? 0xFF : 0); break;
    case 8: std::fill(FData.begin(), FData.end(), static_cast<uint8_t>(AColor)); break;
    case 32: FillDWords(AColor, FData.data(), static_cast<int>(FData.size() / 4)); break;
    default: break;
  }
}

// --- Masks ---------------------------------------------------------------------------

void THtBitmapData::ApplyAlphaBytes(const uint8_t* Mask, int MaskWidth, int MaskHeight, int MaskStride) {
  int rows = std::min(FHeight, MaskHeight), cols = std::min(FWidth, MaskWidth);
  for (int y = 0; y < rows; ++y) {
    uint8_t* d = FData.data() + Area(FStride, y);
    const uint8_t* m = Mask + Area(MaskStride, y);
    for (int x = 0; x < cols; ++x) d[4 * x + 3] = m[x];
  }
}

// Turns the mask into alpha. AMask itself is scaled to this bitmap's size, so the caller's mask
// may be changed.
void THtBitmapData::ApplyMask(THtBitmapData& AMask) {
  AMask.Resize(FWidth, FHeight);
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  // Only the part the mask covers is touched: a 2-bit mask is not resized,
  // and a mask of another size must not be read beyond its rows.
  const int mw = AMask.FWidth;
  const int mh = static_cast<int>(std::min<size_t>(AMask.FHeight, AMask.FStride ? AMask.FData.size() / AMask.FStride : 0));
  const int rows = std::min(FHeight, mh), cols = std::min(FWidth, mw);
  switch (AMask.FBits) {
    case 1:
      for (int y = 0; y < rows; ++y) {
        const uint8_t* m = AMask.FData.data() + Area(AMask.FStride, y);
        uint8_t* d = FData.data() + Area(FStride, y);
        // A set mask bit makes the pixel transparent and a clear one makes it opaque, the reverse
        // of an 8-bit mask, where higher values are more opaque.
        for (int x = 0; x < cols; ++x) d[4 * x + 3] = ((m[x >> 3] >> (7 - (x & 7))) & 1u) ? 0 : 255;
      }
      break;
    case 2:
    case 4: {
      const int bits = AMask.FBits, perByte = 8 / bits, valueMask = (1 << bits) - 1;
      THtBytes unpacked(Area(mw, mh));
      for (int y = 0; y < mh; ++y) {
        const uint8_t* m = AMask.FData.data() + Area(AMask.FStride, y);
        for (int x = 0; x < mw; ++x)
          unpacked[Area(mw, y) + x] = static_cast<uint8_t>((m[x / perByte] >> ((x % perByte) * bits)) & valueMask);
      }
      ApplyAlphaBytes(unpacked.data(), mw, mh, mw);
      break;
    }
    case 8:
      ApplyAlphaBytes(AMask.FData.data(), mw, mh, AMask.FStride);
      break;
    case 32:
      for (int y = 0; y < rows; ++y) {
        const uint8_t* m = AMask.FData.data() + Area(AMask.FStride, y);
        uint8_t* d = FData.data() + Area(FStride, y);
        // The first byte of each mask pixel serves as its level; the mask's own alpha is not
        // consulted.
        for (int x = 0; x < cols; ++x) d[4 * x + 3] = m[4 * x];
      }
      break;
    default: break;
  }
}

void THtBitmapData::Convertto32Mask(THtBitmapData& AMask) {
  AMask.Resize(FWidth, FHeight);
  // A 24-bit picture gets colour and alpha in a single pass below. Other depths go through
  // ApplyMask, which converts them first.
  if (FBits != 24) {
    ApplyMask(AMask);
    return;
  }
  if (AMask.FBits != 1 && AMask.FBits != 8) throw Exception(u"Mask bits " + IntToStr(AMask.FBits));
  const int mh = static_cast<int>(std::min<size_t>(AMask.FHeight, AMask.FStride ? AMask.FData.size() / AMask.FStride : 0));
  THtBytes out(Area(4 * FWidth, FHeight), 0);
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* s = FData.data() + Area(FStride, y);
    // Rows the mask data does not reach have no pointer, and their pixels stay opaque.
    const uint8_t* m = y < mh ? AMask.FData.data() + Area(AMask.FStride, y) : nullptr;
    uint8_t* d = out.data() + Area(4 * FWidth, y);
    for (int x = 0; x < FWidth; ++x) {
      uint8_t alpha = 255;
      if (m && x < AMask.FWidth)
        alpha = AMask.FBits == 1 ? (((m[x >> 3] >> (7 - (x & 7))) & 1u) ? 0 : 255) : m[x];
      d[4 * x] = s[3 * x];
      d[4 * x + 1] = s[3 * x + 1];
      d[4 * x + 2] = s[3 * x + 2];
      d[4 * x + 3] = alpha;
    }
  }
  FData = std::move(out);
  FBits = 32;
  FStride = 4 * FWidth;
}

// Uses this bitmap as the mask for a plain picture of AColor and then adopts that picture. With a
// 1-bit bitmap, clear bits become AColor and set bits become transparent. The alpha in AColor is
// overwritten wherever the mask applies.
void THtBitmapData::ApplyColorMask(uint32_t AColor) {
  THtBitmapData picture(FWidth, FHeight, 32);
  picture.Clear(AColor);
  // The sizes are equal, so the Resize inside ApplyMask returns early and this bitmap is only
  // read.
  picture.ApplyMask(*this);
  FData = std::move(picture.FData);
  FBits = 32;
  FStride = picture.FStride;
}

// Makes pixels transparent whose three channels all lie within their ranges, both ends included.
// Other pixels keep their alpha. With each range at 255 to 255 only pure white disappears.
void THtBitmapData::ApplyColorRangeMask(uint8_t R1, uint8_t R2, uint8_t G1, uint8_t G2, uint8_t B1,
                                        uint8_t B2) {
  if (FData.empty()) return;
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  size_t cells = std::min(Area(FWidth, FHeight), FData.size() / 4);
  for (size_t i = 0; i < cells; ++i) {
    uint8_t* px = FData.data() + 4 * i;
    // The bytes lie as blue, green, red, alpha, so the blue limits are tested against the first
    // one.
    if (px[0] >= B1 && px[0] <= B2 && px[1] >= G1 && px[1] <= G2 && px[2] >= R1 && px[2] <= R2) px[3] = 0;
  }
}

// Keeps the alpha bytes alone as an 8-bit bitmap. The colours are lost.
void THtBitmapData::ConverttoMask() {
  HT_ASSERT(FBits == 32, kUnit);
  THtBytes out(Area(FWidth, FHeight), 0);
  size_t cells = std::min(out.size(), FData.size() / 4);
  for (size_t i = 0; i < cells; ++i) out[i] = FData[4 * i + 3];
  FData = std::move(out);
  // These rows have no padding: a width of 5 has a stride of 5, where CalcStride would give 8.
  // Code that walks rows must therefore use FStride and not compute it anew.
  FStride = FWidth;
  FBits = 8;
}

// Draws ASource with its top left corner at X, Y through a bitwise operation. Both must have the
// same depth, and only 1 and 24 bits are handled.
void THtBitmapData::Combine(const THtBitmapData& ASource, int X, int Y, THtPixelOperation AOperation) {
  HT_ASSERT(FBits == ASource.FBits, kUnit);
  if (FBits != 1 && FBits != 24) return;
  auto rowsOf = [](const THtBitmapData& B) {
    return static_cast<int>(std::min<size_t>(B.FHeight, B.FStride ? B.FData.size() / B.FStride : 0));
  };
  // The overlap is computed in 64 bits so that X plus the width cannot overflow. With X = -2 and a
  // source 5 wide, x runs from 0 to 2 and reads source columns 2 to 4.
  const int64_t x0 = std::max<int64_t>(X, 0), x1 = std::min<int64_t>(static_cast<int64_t>(X) + ASource.FWidth, FWidth);
  const int64_t y0 = std::max<int64_t>(Y, 0), y1 = std::min<int64_t>(static_cast<int64_t>(Y) + rowsOf(ASource), rowsOf(*this));
  for (int64_t y = y0; y < y1; ++y) {
    uint8_t* d = FData.data() + Area(FStride, static_cast<int>(y));
    const uint8_t* s = ASource.FData.data() + Area(ASource.FStride, static_cast<int>(y - Y));
    for (int64_t x = x0; x < x1; ++x) {
      int64_t sx = x - X;
      if (FBits == 24) {
        for (int c = 0; c < 3; ++c) d[3 * x + c] = Operate(d[3 * x + c], s[3 * sx + c], AOperation);
      } else {
        uint8_t dm = static_cast<uint8_t>(0x80u >> (x & 7));
        // Each bit is widened to 0 or 0xFF so that Operate, including its inverting case, works as
        // on bytes; the lowest bit of the result is written back.
        uint8_t dv = (d[x >> 3] & dm) ? 0xFF : 0;
        uint8_t sv = ((s[sx >> 3] >> (7 - (sx & 7))) & 1u) ? 0xFF : 0;
        if (Operate(dv, sv, AOperation) & 1u) d[x >> 3] |= dm;
        else d[x >> 3] &= static_cast<uint8_t>(~dm);
      }
    }
  }
}

}  // namespace ht
