#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htcanvas/bitmapdata.h"
#include "htcanvas/blur.h"

namespace ht {
namespace {

// --- DIB fixtures -------------------------------------------------------------

struct TDibHeader {
  uint32_t Size = 40;
  int32_t Width = 0, Height = 0;
  uint16_t Bits = 24;
  uint32_t ImageSize = 0, ColorsUsed = 0;
};

void WriteHeader(TMemoryStream& S, const TDibHeader& H) {
  S.WriteUInt32(H.Size);
  S.WriteInt32(H.Width);
  S.WriteInt32(H.Height);
  S.WriteUInt16(1);
  S.WriteUInt16(H.Bits);
  S.WriteUInt32(0);
  S.WriteUInt32(H.ImageSize);
  S.WriteInt32(2835);
  S.WriteInt32(2835);
  S.WriteUInt32(H.ColorsUsed);
  S.WriteUInt32(0);
  // Extra fields of longer headers (a hostile size gets none).
  for (uint32_t i = 40; i < H.Size && H.Size <= 1024; ++i) S.WriteUInt8(0xEE);
}

// Palette entries given as 0xRRGGBB, stored blue, green, red, reserved.
void WritePalette(TMemoryStream& S, std::initializer_list<uint32_t> Colors) {
  for (uint32_t c : Colors) {
    S.WriteUInt8(static_cast<uint8_t>(c));
    S.WriteUInt8(static_cast<uint8_t>(c >> 8));
    S.WriteUInt8(static_cast<uint8_t>(c >> 16));
    S.WriteUInt8(0);
  }
}

void WriteBytes(TMemoryStream& S, std::initializer_list<uint8_t> Bytes) {
  for (uint8_t b : Bytes) S.WriteUInt8(b);
}

THtBitmapData Load(TMemoryStream& S, int ABits = 24, bool AFlip = false, const THtBytes& AData = {}) {
  S.SetPosition(0);
  THtBitmapData b(0, 0, 8);
  b.LoadfromDIB(S, AData, ABits, AFlip);
  return b;
}

// Expects EAssertionFailed carrying the "Assertion failure" message.
template <class F>
void ExpectAssertion(F&& Fn) {
  try {
    Fn();
    FAIL() << "no assertion failure";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Assertion failure", 0), 0u);
  }
}

uint32_t Pixel32(const THtBitmapData& B, int X, int Y) { return B.GetPixel(X, Y); }

// --- Layout and pixels --------------------------------------------------------

TEST(BitmapData, CalcStride) {
  struct {
    int W, Bits, Stride;
  } cases[] = {{10, 1, 4}, {3, 24, 12}, {5, 24, 16}, {7, 32, 28}, {1, 1, 4},
               {33, 1, 8}, {0, 24, 0},  {9, 4, 8},   {2, 16, 4}};
  for (auto& c : cases) EXPECT_EQ(THtBitmapData::CalcStride(c.W, c.Bits), c.Stride) << c.W << "x" << c.Bits;
  ExpectAssertion([] { THtBitmapData::CalcStride(10, 0); });
  ExpectAssertion([] { THtBitmapData::CalcStride(10, 49); });
  // A stride beyond the 32-bit range is refused, not wrapped.
  ExpectAssertion([] { THtBitmapData::CalcStride(INT_MAX, 32); });
}

TEST(BitmapData, CreateAndPixels) {
  THtBitmapData b(5, 3, 24);
  EXPECT_EQ(b.Stride(), 16);
  EXPECT_EQ(b.Data().size(), 48u);
  b.SetPixel(4, 2, 0x00ABCDEF);
  EXPECT_EQ(b.GetPixel(4, 2), 0x00ABCDEFu);
  EXPECT_EQ(b.Data()[32 + 12], 0xEF);
  // Outside the buffer: reads 0, writes nothing.
  b.SetPixel(5, 0, 0xFFFFFF);
  b.SetPixel(-1, 0, 0xFFFFFF);
  EXPECT_EQ(b.GetPixel(5, 0), 0u);
  EXPECT_EQ(b.GetPixel(0, -1), 0u);

  THtBitmapData m(10, 1, 1);
  m.SetPixel(0, 0, 1);
  m.SetPixel(9, 0, 3);  // only bit 0 counts
  EXPECT_EQ(m.Data()[0], 0x80);
  EXPECT_EQ(m.Data()[1], 0x40);
  EXPECT_EQ(m.GetPixel(9, 0), 1u);
  EXPECT_EQ(m.GetPixel(8, 0), 0u);
}

TEST(BitmapData, SetDataCopiesRowsOfAnotherLength) {
  THtBitmapData b(0, 0, 8);
  // Rows of 3 bytes for a 3-pixel 8-bit image: restrided to 4.
  b.SetData({1, 2, 3, 4, 5, 6}, 3, 2, 8);
  EXPECT_EQ(b.Stride(), 4);
  EXPECT_EQ(b.Data(), (THtBytes{1, 2, 3, 0, 4, 5, 6, 0}));
  ExpectAssertion([&] { b.SetData({1, 2}, 3, 0, 8); });   // no rows
  ExpectAssertion([&] { b.SetData({1}, 3, 2, 8); });      // empty rows
  ExpectAssertion([&] { b.SetData({1, 2, 3, 4}, 3, 2, 8); });  // rows too short
  ExpectAssertion([&] { b.SetData({1, 2, 3, 4}, 1, 1, 0); });
}

// --- Conversions ----------------------------------------------------------------

TEST(BitmapData, Convertto32WithoutColorSpace) {
  struct {
    int W, Bits;
    THtBytes Data;
    std::vector<uint32_t> Expected;
  } cases[] = {
      {2, 4, {0x21, 0, 0, 0}, {0xFF010101, 0xFF020202}},
      {3, 4, {0x21, 0x0F, 0, 0}, {0xFF010101, 0xFF020202, 0xFF0F0F0F}},
      {3, 1, {0xA0, 0, 0, 0}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
      {2, 8, {0x00, 0x7F, 0, 0}, {0xFF000000, 0xFF7F7F7F}},
      {3, 16, {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C, 0, 0}, {0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000}},
      {1, 24, {0x11, 0x22, 0x33, 0}, {0xFF332211}},
  };
  for (auto& c : cases) {
    THtBitmapData b(0, 0, 8);
    b.SetData(c.Data, c.W, 1, c.Bits);
    b.Convertto32(nullptr);
    ASSERT_EQ(b.PixelBits(), 32);
    EXPECT_EQ(b.Stride(), 4 * c.W);
    for (int x = 0; x < c.W; ++x)
      EXPECT_EQ(Pixel32(b, x, 0), c.Expected[x]) << c.Bits << " bits, pixel " << x;
  }
}

// Swaps red and blue and counts its calls.
class TSwapSpace : public THtColorSpace {
 public:
  uint32_t ConvertColor(uint32_t C) override {
    ++Calls;
    return (C & 0xFF00FF00u) | ((C >> 16) & 0xFF) | ((C & 0xFF) << 16);
  }
  bool IsIdentity() override { return false; }
  int Calls = 0;
};

TEST(BitmapData, Convertto32ThroughColorSpace) {
  {
    // 32-bit runs of equal pixels are converted once each.
    THtBitmapData b(6, 1, 32);
    uint32_t px[] = {0xFF112233, 0xFF112233, 0xFF112233, 0, 0xFF445566, 0xFF445566};
    for (int x = 0; x < 6; ++x) b.SetPixel(x, 0, px[x]);
    TSwapSpace cs;
    b.Convertto32(&cs);
    EXPECT_EQ(Pixel32(b, 0, 0), 0xFF332211u);
    EXPECT_EQ(Pixel32(b, 2, 0), 0xFF332211u);
    EXPECT_EQ(Pixel32(b, 3, 0), 0u);
    EXPECT_EQ(Pixel32(b, 5, 0), 0xFF665544u);
    // ConvertColor(0) to start, then one per run.
    EXPECT_EQ(cs.Calls, 4);
  }
  {
    // 24-bit: the three bytes as a 24-bit value, the result as the space gives it.
    THtBitmapData b(0, 0, 8);
    b.SetData({0x11, 0x22, 0x33, 0}, 1, 1, 24);
    TSwapSpace cs;
    b.Convertto32(&cs);
    EXPECT_EQ(Pixel32(b, 0, 0), 0x00112233u);
  }
  {
    // An identity space means no conversion at all.
    THtBitmapData b(0, 0, 8);
    b.SetData({0x05, 0, 0, 0}, 1, 1, 8);
    THtColorSpace identity;
    b.Convertto32(&identity);
    EXPECT_EQ(Pixel32(b, 0, 0), 0xFF050505u);
  }
}

TEST(BitmapData, CMYKtoRGBA) {
  struct {
    uint32_t Cell, Rgb;
  } cases[] = {{0x00000000, 0xFFFFFFFF}, {0xFF000000, 0xFF231F20}, {0x000000FF, 0xFF00ACEF},
               {0xFFFFFFFF, 0xFF000000}, {0x00FF0000, 0xFFFFF100}, {0x00000000, 0xFFFFFFFF}};
  THtBitmapData b(6, 1, 32);
  for (int x = 0; x < 6; ++x) b.SetPixel(x, 0, cases[x].Cell);
  b.CMYKtoRGBA();
  for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel32(b, x, 0), cases[x].Rgb) << std::hex << cases[x].Cell;
}

TEST(BitmapData, ByteOperations) {
  THtBitmapData b(0, 0, 8);
  b.SetData({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}, 2, 2, 24);
  b.BGRtoRGB();
  EXPECT_EQ(b.Data(), (THtBytes{3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}));
  b.FlipVertical();
  EXPECT_EQ(b.Data(), (THtBytes{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));
  b.InvertComponents();
  EXPECT_EQ(b.Data()[0], 0xF6);
  EXPECT_EQ(b.Data()[7], 0xFF);
}

TEST(BitmapData, Clear) {
  THtBitmapData one(9, 2, 1), eight(3, 2, 8), full(3, 2, 32), wide(3, 1, 24);
  one.Clear(5);
  eight.Clear(0x1234);
  full.Clear(0x80FF0000);
  wide.Clear(0xFFFFFFFF);
  EXPECT_EQ(one.Data(), THtBytes(8, 0xFF));
  EXPECT_EQ(eight.Data(), THtBytes(8, 0x34));
  EXPECT_EQ(Pixel32(full, 2, 1), 0x80FF0000u);
  EXPECT_EQ(wide.Data(), THtBytes(12, 0));  // other sizes untouched
}

// --- Crop and resize ---------------------------------------------------------------

TEST(BitmapData, Crop24Bit) {
  THtBitmapData b(10, 10, 24);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) b.SetPixel(x, y, static_cast<uint32_t>(y * 16 + x));
  b.Crop(TRect{2, 2, 5, 4});
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.Stride(), 12);
  EXPECT_EQ(b.Data().size(), 24u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixel(x, y), static_cast<uint32_t>((y + 2) * 16 + x + 2));
  ExpectAssertion([&] { b.Crop(TRect{0, 0, 4, 1}); });   // beyond the right edge
  ExpectAssertion([&] { b.Crop(TRect{-1, 0, 2, 1}); });
}

TEST(BitmapData, CropPackedPixelsKeepsWholePixelsFromLeft) {
  // 1-bit row 1011 0110 01: columns 3..8 are 1011 00.
  THtBitmapData b(0, 0, 8);
  b.SetData({0xB6, 0x40, 0, 0}, 10, 1, 1);
  b.Crop(TRect{3, 0, 9, 1});
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Data()[0], 0xB0);  // 1011 00..
  THtBitmapData n(0, 0, 8);
  n.SetData({0x12, 0x34, 0, 0}, 4, 1, 4);
  n.Crop(TRect{1, 0, 3, 1});
  EXPECT_EQ(n.Data()[0], 0x23);
}

TEST(BitmapData, Resize) {
  {
    THtBitmapData b(1, 1, 32);
    b.SetPixel(0, 0, 0x80402010);
    b.Resize(3, 3);
    ASSERT_EQ(b.Stride(), 12);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel32(b, x, y), 0x80402010u);
  }
  {
    THtBitmapData b(0, 0, 8);
    b.SetData({1, 2, 0, 0, 3, 4, 0, 0}, 2, 2, 8);
    b.Resize(4, 3);
    THtBytes expected{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4};
    EXPECT_EQ(b.Data(), expected);
    b.Resize(2, 1);
    EXPECT_EQ(b.Data(), (THtBytes{1, 2, 0, 0}));
  }
  {
    // 1 bit, most significant first; 4 bit, high nibble first.
    THtBitmapData b(0, 0, 8);
    b.SetData({0x80, 0, 0, 0}, 2, 1, 1);
    b.Resize(4, 1);
    EXPECT_EQ(b.Data()[0], 0xC0);
    THtBytes quad{0x12, 0, 0, 0};
    b.SetData(quad, 2, 1, 4);
    b.Resize(4, 1);
    EXPECT_EQ(b.Data()[0], 0x11);
    EXPECT_EQ(b.Data()[1], 0x22);
  }
  {
    // An empty source gives a zero-filled buffer of the new size.
    THtBitmapData b(0, 0, 32);
    b.Resize(2, 2);
    EXPECT_EQ(b.Data(), THtBytes(16, 0));
  }
}

// --- Masks -------------------------------------------------------------------------

TEST(BitmapData, ApplyMaskBySize) {
  auto picture = [] {
    THtBitmapData p(0, 0, 8);
    p.SetData({10, 20, 30, 40, 50, 60, 0, 0}, 2, 1, 24);
    return p;
  };
  {
    THtBitmapData p = picture(), m(0, 0, 8);
    m.SetData({0x40, 0, 0, 0}, 2, 1, 1);
    p.ApplyMask(m);
    EXPECT_EQ(Pixel32(p, 0, 0), 0xFF1E140Au);
    EXPECT_EQ(Pixel32(p, 1, 0), 0x003C3228u);
  }
  {
    THtBitmapData p = picture(), m(0, 0, 8);
    m.SetData({0x7F, 0x01, 0, 0}, 2, 1, 8);
    p.ApplyMask(m);
    EXPECT_EQ(Pixel32(p, 0, 0) >> 24, 0x7Fu);
    EXPECT_EQ(Pixel32(p, 1, 0) >> 24, 0x01u);
  }
  {
    // A 4-bit mask is resized to the picture (high nibble first), then
    // unpacked low nibble first.
    THtBitmapData p = picture(), m(0, 0, 8);
    m.SetData({0x3A, 0, 0, 0}, 1, 1, 4);
    p.ApplyMask(m);
    EXPECT_EQ(Pixel32(p, 0, 0) >> 24, 0x03u);
    EXPECT_EQ(Pixel32(p, 1, 0) >> 24, 0x03u);
    THtBitmapData q = picture(), n(0, 0, 8);
    n.SetData({0x3A, 0, 0, 0}, 2, 1, 4);
    q.ApplyMask(n);
    EXPECT_EQ(Pixel32(q, 0, 0) >> 24, 0x0Au);
    EXPECT_EQ(Pixel32(q, 1, 0) >> 24, 0x03u);
  }
  {
    // A 2-bit mask is not resized: only the part it covers is used.
    THtBitmapData p(4, 4, 32), m(0, 0, 8);
    p.Clear(0xFF000000);
    m.SetData({0x0E, 0, 0, 0}, 2, 1, 2);
    p.ApplyMask(m);
    EXPECT_EQ(Pixel32(p, 0, 0), 0x02000000u);
    EXPECT_EQ(Pixel32(p, 1, 0), 0x03000000u);
    EXPECT_EQ(Pixel32(p, 2, 0), 0xFF000000u);
    EXPECT_EQ(Pixel32(p, 0, 1), 0xFF000000u);
  }
}

TEST(BitmapData, Convertto32Mask) {
  THtBitmapData p(0, 0, 8), m(0, 0, 8);
  p.SetData({10, 20, 30, 40, 50, 60, 0, 0}, 2, 1, 24);
  m.SetData({0x40, 0, 0, 0}, 2, 1, 1);
  p.Convertto32Mask(m);
  EXPECT_EQ(p.PixelBits(), 32);
  EXPECT_EQ(Pixel32(p, 0, 0), 0xFF1E140Au);
  EXPECT_EQ(Pixel32(p, 1, 0), 0x003C3228u);

  THtBitmapData q(0, 0, 8), bad(0, 0, 8);
  q.SetData({10, 20, 30, 0}, 1, 1, 24);
  bad.SetData({0x0F, 0, 0, 0}, 1, 1, 4);
  try {
    q.Convertto32Mask(bad);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Mask bits 4");
  }
}

TEST(BitmapData, ColorMasks) {
  {
    THtBitmapData m(0, 0, 8);
    m.SetData({0x00, 0x80, 0xFF, 0}, 3, 1, 8);
    m.ApplyColorMask(0xFF123456);
    EXPECT_EQ(m.PixelBits(), 32);
    EXPECT_EQ(Pixel32(m, 0, 0), 0x00123456u);
    EXPECT_EQ(Pixel32(m, 1, 0), 0x80123456u);
    EXPECT_EQ(Pixel32(m, 2, 0), 0xFF123456u);
  }
  {
    THtBitmapData p(3, 1, 32);
    p.SetPixel(0, 0, 0xFF000000);
    p.SetPixel(1, 0, 0xFF0A0A0A);
    p.SetPixel(2, 0, 0xFF0B0000);
    p.ApplyColorRangeMask(0, 10, 0, 10, 0, 10);
    EXPECT_EQ(Pixel32(p, 0, 0), 0x00000000u);
    EXPECT_EQ(Pixel32(p, 1, 0), 0x000A0A0Au);
    EXPECT_EQ(Pixel32(p, 2, 0), 0xFF0B0000u);
  }
  {
    THtBitmapData p(2, 1, 32);
    p.SetPixel(0, 0, 0x7F000000);
    p.SetPixel(1, 0, 0x01FFFFFF);
    p.ConverttoMask();
    EXPECT_EQ(p.PixelBits(), 8);
    EXPECT_EQ(p.Stride(), 2);
    EXPECT_EQ(p.Data(), (THtBytes{0x7F, 0x01}));
    ExpectAssertion([&] { p.ConverttoMask(); });
  }
}

// --- Combine -------------------------------------------------------------------------

TEST(BitmapData, Combine24BitOperations) {
  struct {
    THtPixelOperation Op;
    uint8_t Result;
  } cases[] = {{poOr, 0xFC}, {poAnd, 0x00}, {poXor, 0xFC}, {poNXor, 0x03}, {poCopy, 0x0C}};
  for (auto& c : cases) {
    THtBitmapData d(2, 1, 24), s(1, 1, 24);
    d.SetPixel(0, 0, 0xF0F0F0);
    d.SetPixel(1, 0, 0xF0F0F0);
    s.SetPixel(0, 0, 0x0C0C0C);
    d.Combine(s, 1, 0, c.Op);
    EXPECT_EQ(d.GetPixel(0, 0), 0xF0F0F0u);
    EXPECT_EQ(d.GetPixel(1, 0), c.Result * 0x010101u) << int(c.Op);
  }
}

TEST(BitmapData, Combine1BitClipsToOverlap) {
  // Source row 1111 0000 11 placed at X = -3: only its columns 3.. reach the
  // destination; bits outside the overlap keep their values.
  THtBitmapData d(0, 0, 8), s(0, 0, 8);
  d.SetData({0x00, 0x00, 0, 0}, 12, 1, 1);
  s.SetData({0xF0, 0xC0, 0, 0}, 10, 1, 1);
  d.Combine(s, -3, 0, poOr);
  // Destination bits 0..6 receive source bits 3..9 = 1 0000 11.
  EXPECT_EQ(d.Data()[0], 0x86);
  EXPECT_EQ(d.Data()[1], 0x00);
  d.Combine(s, 10, 0, poNXor);  // columns 10, 11 only
  EXPECT_EQ(d.Data()[0], 0x86);
  EXPECT_EQ(d.Data()[1], 0x00);  // not (0 xor 1) = 0
  d.Combine(s, 8, 0, poNXor);    // source bits 0..3 (1111) onto columns 8..11
  EXPECT_EQ(d.Data()[1], 0x00);
  d.Combine(s, 8, 0, poXor);
  EXPECT_EQ(d.Data()[1], 0xF0);
  THtBitmapData other(1, 1, 24);
  ExpectAssertion([&] { d.Combine(other, 0, 0, poOr); });
}

// --- DIB loading -----------------------------------------------------------------------

TEST(BitmapData, LoadfromDIB4BitPalette) {
  TMemoryStream s;
  WriteHeader(s, {40, 3, 2, 4, 0, 3});
  WritePalette(s, {0x112233, 0x445566, 0x778899});
  // Rows (bottom-up as stored): 0 1 2 / 2 1 0, high nibble first; index 2.
  WriteBytes(s, {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0});
  THtBitmapData b = Load(s, 24, false);
  EXPECT_EQ(b.PixelBits(), 24);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  // Palette bytes in red, green, blue order.
  EXPECT_EQ(b.GetPixel(0, 0), 0x332211u);
  EXPECT_EQ(b.GetPixel(1, 0), 0x665544u);
  EXPECT_EQ(b.GetPixel(2, 0), 0x998877u);
  EXPECT_EQ(b.GetPixel(0, 1), 0x998877u);
  THtBitmapData f = Load(s, 24, true);
  EXPECT_EQ(f.GetPixel(0, 0), 0x998877u);
  EXPECT_EQ(f.GetPixel(0, 1), 0x332211u);
  THtBitmapData g = Load(s, 8, false);
  EXPECT_EQ(g.PixelBits(), 8);
  EXPECT_EQ(g.GetPixel(1, 0), 0x44u);
}

TEST(BitmapData, LoadfromDIBPaletteIsDistrusted) {
  {
    // Two stored colours; index 200 lies beyond them and reads zero bytes.
    TMemoryStream s;
    WriteHeader(s, {40, 2, 1, 8, 0, 2});
    WritePalette(s, {0x010203, 0x040506});
    WriteBytes(s, {1, 200, 0, 0});
    THtBitmapData b = Load(s);
    EXPECT_EQ(b.GetPixel(0, 0), 0x060504u);
    EXPECT_EQ(b.GetPixel(1, 0), 0u);
  }
  {
    // A colours-used field far beyond 16 is capped for a 4-bit image.
    TMemoryStream s;
    WriteHeader(s, {40, 1, 1, 4, 0, 0xFFFFFFF0});
    for (int i = 0; i < 16; ++i) WritePalette(s, {static_cast<uint32_t>(i)});
    WriteBytes(s, {0xF0, 0, 0, 0});
    THtBitmapData b = Load(s);
    EXPECT_EQ(b.GetPixel(0, 0), 0x0F0000u);
  }
}

TEST(BitmapData, LoadfromDIBDirectColour) {
  {
    // 16-bit pixels after a 108-byte header: read where the header ends.
    TMemoryStream s;
    WriteHeader(s, {108, 2, 1, 16, 4, 0});
    WriteBytes(s, {0x1F, 0x00, 0x00, 0x7C});
    THtBitmapData b = Load(s);
    EXPECT_EQ(b.PixelBits(), 16);
    b.Convertto32(nullptr);
    EXPECT_EQ(Pixel32(b, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel32(b, 1, 0), 0xFFFF0000u);
  }
  {
    // 32-bit pixels become opaque; a negative height is its magnitude.
    TMemoryStream s;
    WriteHeader(s, {40, 1, -2, 32, 0, 0});
    WriteBytes(s, {1, 2, 3, 0, 4, 5, 6, 7});
    THtBitmapData b = Load(s, 24, true);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(Pixel32(b, 0, 0), 0xFF060504u);
    EXPECT_EQ(Pixel32(b, 0, 1), 0xFF030201u);
  }
  {
    // Pixel data handed in by the caller when the header gives no size.
    TMemoryStream s;
    WriteHeader(s, {40, 1, 1, 24, 0, 0});
    THtBitmapData b = Load(s, 24, false, THtBytes{9, 8, 7, 0});
    EXPECT_EQ(b.GetPixel(0, 0), 0x070809u);
  }
  {
    // Core header: 16-bit fields and 3-byte palette entries.
    TMemoryStream s;
    s.WriteUInt32(12);
    s.WriteUInt16(3);
    s.WriteUInt16(1);
    s.WriteUInt16(1);
    s.WriteUInt16(1);
    WriteBytes(s, {0x00, 0x00, 0x00, 0xFF, 0xEE, 0xDD});
    WriteBytes(s, {0x40, 0, 0, 0});
    THtBitmapData b = Load(s);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.GetPixel(0, 0), 0u);
    EXPECT_EQ(b.GetPixel(1, 0), 0xFFEEDDu);
  }
}

TEST(BitmapData, LoadfromDIBHostileInput) {
  // Truncated header: a stream read error.
  {
    TMemoryStream s;
    s.WriteUInt32(40);
    s.WriteInt32(1);
    EXPECT_THROW(Load(s), EReadError);
  }
  // Image size beyond the stream: refused before anything is allocated.
  {
    TMemoryStream s;
    WriteHeader(s, {40, 100, 100, 24, 0xFFFFFFF0, 0});
    WriteBytes(s, {1, 2, 3, 4});
    EXPECT_THROW(Load(s), EReadError);
  }
  // Sizes that the bytes at hand cannot fill: no pixel data, an assertion.
  struct {
    int32_t W, H;
    uint16_t Bits;
    uint32_t ImageSize;
  } cases[] = {{0x7FFFFFFF, 0x7FFFFFFF, 24, 0}, {0x7FFFFFFF, 1, 16, 4}, {4, INT32_MIN, 24, 0},
               {4, 0, 24, 0},   {2, 2, 0, 0}, {2, 2, 64, 0}, {100, 100, 24, 12}};
  for (auto& c : cases) {
    TMemoryStream s;
    WriteHeader(s, {40, c.W, c.H, c.Bits, c.ImageSize, 0});
    WriteBytes(s, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    ExpectAssertion([&] { Load(s); });
  }
  // A header size pointing beyond the stream leaves no palette to read.
  {
    TMemoryStream s;
    WriteHeader(s, {0x7FFFFFF0, 1, 1, 8, 0, 0});
    EXPECT_THROW(Load(s), EReadError);
  }
}

// A load that raises leaves the bitmap as it was: callers catch the error
// and go on to draw or resize what they hold, which must not read outside
// the buffer with a pixel size or width taken from the refused header.
TEST(BitmapData, LoadfromDIBFailureKeepsBitmap) {
  struct {
    int32_t W, H;
    uint16_t Bits;
    uint32_t ImageSize;
  } cases[] = {{2, 2, 0, 0}, {2, 2, 64, 0}, {1000, 1, 1, 0}, {100, 100, 24, 12}, {4, 0, 24, 0}, {3, 3, 8, 0xFFFFFFF0}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " bits " << c.Bits);
    TMemoryStream s;
    WriteHeader(s, {40, c.W, c.H, c.Bits, c.ImageSize, 0});
    WriteBytes(s, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    s.SetPosition(0);
    THtBitmapData b(3, 2, 32);
    b.SetPixel(2, 1, 0xFF123456u);
    const THtBytes before = b.Data();
    EXPECT_ANY_THROW(b.LoadfromDIB(s, {}, 24, false));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelBits(), 32);
    EXPECT_EQ(b.Stride(), 12);
    EXPECT_EQ(b.Data(), before);
    b.Resize(6, 4);
    EXPECT_EQ(Pixel32(b, 5, 3), 0xFF123456u);
  }
}

// Truncations and random byte changes of small valid DIBs: every load either
// succeeds or raises one of the runtime's exceptions, and nothing reads
// outside a buffer (the sanitizers watch).
TEST(BitmapData, LoadfromDIBSurvivesMutatedInput) {
  std::vector<std::vector<uint8_t>> seeds;
  auto capture = [&](auto&& Fill) {
    TMemoryStream s;
    Fill(s);
    seeds.push_back(s.Bytes());
  };
  capture([](TMemoryStream& s) {
    WriteHeader(s, {40, 3, 2, 4, 0, 3});
    WritePalette(s, {0x112233, 0x445566, 0x778899});
    WriteBytes(s, {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0});
  });
  capture([](TMemoryStream& s) {
    WriteHeader(s, {40, 9, 2, 1, 0, 0});
    WritePalette(s, {0, 0xFFFFFF});
    WriteBytes(s, {0xAA, 0x80, 0, 0, 0x55, 0x00, 0, 0});
  });
  capture([](TMemoryStream& s) {
    WriteHeader(s, {40, 2, 2, 24, 16, 0});
    WriteBytes(s, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  });
  std::mt19937 rng(2024);
  int loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = seeds[static_cast<size_t>(round) % seeds.size()];
    if (round % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips && !bytes.empty(); ++i) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    try {
      THtBitmapData b = Load(s, round % 2 ? 24 : 8, round % 4 < 2);
      b.Convertto32(nullptr);
      b.GetPixel(b.Width() - 1, b.Height() - 1);
      ++loaded;
    } catch (const Exception&) {
    }
  }
  EXPECT_GT(loaded, 0);
}

// --- Blur --------------------------------------------------------------------------------

// Straightforward box blur: every output is the direct sum over its
// window, so the running sums of the real code are checked independently.
void NaiveBlur(std::vector<uint8_t>& Px, int Stride, TRect R, int Radius) {
  int w = R.Width(), h = R.Height();
  float inv = 1.0f / static_cast<float>(2 * Radius + 1);
  auto at = [&](int x, int y) { return &Px[static_cast<size_t>(R.Top + y) * Stride + 4 * (R.Left + x)]; };
  for (int round = 0; round < 2; ++round) {
    std::vector<uint8_t> tmp(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int k = -Radius; k <= Radius; ++k) sum += at(std::clamp(x + k, 0, w - 1), y)[c];
          tmp[(static_cast<size_t>(y) * w + x) * 4 + c] =
              static_cast<uint8_t>(std::nearbyint(static_cast<float>(sum) * inv));
        }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int k = -Radius; k <= Radius; ++k)
            sum += tmp[(static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w + x) * 4 + c];
          at(x, y)[c] = static_cast<uint8_t>(std::nearbyint(static_cast<float>(sum) * inv));
        }
  }
}

std::vector<uint8_t> RandomPixels(size_t N, unsigned Seed) {
  std::mt19937 rng(Seed);
  std::vector<uint8_t> v(N);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(Blur, MatchesDirectSumsAndVectorMatchesScalar) {
  const int W = 37, H = 29, Stride = W * 4 + 8;
  struct {
    TRect R;
    int Radius, Used;
  } cases[] = {{{0, 0, W, H}, 3, 3},     {{5, 4, 30, 20}, 5, 5},  {{-10, -10, 100, 100}, 2, 2},
               {{2, 3, 22, 11}, 5, 3},   {{0, 0, 7, 29}, 9, 2},   {{1, 1, 36, 28}, 40, 12}};
  unsigned seed = 1;
  for (auto& c : cases) {
    auto orig = RandomPixels(static_cast<size_t>(Stride) * H, seed++);
    auto expected = orig, scalar = orig, vector = orig;
    TRect clipped{std::max(c.R.Left, 0), std::max(c.R.Top, 0), std::min(c.R.Right, W), std::min(c.R.Bottom, H)};
    NaiveBlur(expected, Stride, clipped, c.Used);
    BlurPixelRectScalar(scalar.data(), W, H, Stride, c.R, c.Radius);
    BlurPixelRect(vector.data(), W, H, Stride, c.R, c.Radius);
    EXPECT_EQ(scalar, expected) << "radius " << c.Radius;
    EXPECT_EQ(vector, scalar) << "radius " << c.Radius;
  }
}

TEST(Blur, UniformColourAndDegenerateRectangles) {
  const int W = 20, H = 8, Stride = W * 4;
  std::vector<uint8_t> px(static_cast<size_t>(Stride) * H);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 0x12;
    px[i + 1] = 0x9A;
    px[i + 2] = 0xFE;
    px[i + 3] = 0x80;
  }
  auto uniform = px;
  BlurPixelRect(px.data(), W, H, Stride, TRect{0, 0, W, H}, 5);
  EXPECT_EQ(px, uniform);

  // Rectangles 3 pixels wide or high, and empty ones, change nothing.
  auto noisy = RandomPixels(px.size(), 7);
  for (TRect r : {TRect{0, 0, 3, H}, TRect{0, 0, W, 3}, TRect{25, 0, 40, 8}, TRect{5, 5, 2, 2}}) {
    auto copy = noisy;
    BlurPixelRect(copy.data(), W, H, Stride, r, 4);
    EXPECT_EQ(copy, noisy);
  }
  BlurPixelRect(nullptr, W, H, Stride, TRect{0, 0, W, H}, 4);
}

}  // namespace
}  // namespace ht
