#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <tiffio.h>
// clang-format on

#include "framework_test_util.h"

namespace ht {
namespace {

using test::Pixel;
using Bytes = std::vector<uint8_t>;

// A 2 x 1 PNG: an opaque red pixel and a half-transparent blue one.
Bytes TwoPixelPng() {
  TBitmap b(2, 1);
  TBitmapData d;
  EXPECT_TRUE(b.Map(d));
  const uint8_t px[8] = {0, 0, 255, 255, 0x80, 0, 0, 0x80};  // B G R A, premultiplied
  std::memcpy(d.Data, px, 8);
  b.Unmap();
  return EncodePNG(b);
}

uint32_t Crc32(const uint8_t* P, size_t N) {
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < N; ++i) {
    c ^= P[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The PNG with another width in its header (and a matching checksum).
Bytes WithPngWidth(Bytes B, uint32_t W) {
  // Signature (8), length (4), "IHDR" (4), width at 16.
  for (int i = 0; i < 4; ++i) B[16 + i] = static_cast<uint8_t>(W >> (24 - 8 * i));
  const uint32_t crc = Crc32(B.data() + 12, 17);
  for (int i = 0; i < 4; ++i) B[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return B;
}

// Components is 3 (R, G, B) or 4 (C, M, Y, K as stored).
Bytes EncodeJpeg(int W, int H, uint8_t R, uint8_t G, uint8_t Bl, uint8_t K = 0, int Components = 3) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(W);
  info.image_height = static_cast<JDIMENSION>(H);
  info.input_components = Components;
  info.in_color_space = Components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(W) * Components);
  for (int x = 0; x < W; ++x) {
    uint8_t* p = &row[static_cast<size_t>(x * Components)];
    p[0] = R;
    p[1] = G;
    p[2] = Bl;
    if (Components == 4) p[3] = K;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes res(out, out + size);
  free(out);
  return res;
}

Bytes EncodeTiff(int W, int H, const uint8_t RGBA[4]) {
  const std::string path = testing::TempDir() + "/fw_codec_" + std::to_string(getpid()) + ".tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  std::vector<uint8_t> row(static_cast<size_t>(W) * 4);
  for (int x = 0; x < W; ++x) std::memcpy(&row[4 * x], RGBA, 4);
  for (int y = 0; y < H; ++y) TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  TIFFClose(t);
  Bytes res;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) res.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  std::remove(path.c_str());
  return res;
}

TEST(FrameworkCodecs, PngKeepsPremultipliedPixelsThroughEncodeAndDecode) {
  const Bytes png = TwoPixelPng();
  ASSERT_EQ(DetectCodecFormat(png.data(), png.size()), cfPNG);
  TBitmap b;
  ASSERT_TRUE(DecodePicture(png.data(), png.size(), b));
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(Pixel(b, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(b, 1, 0), 0x80000080u);
}

// Opaque pictures are written straight from the surface in one pass; noise
// that does not compress fills the room reserved for the stream.
TEST(FrameworkCodecs, PngKeepsEveryPixelOfOpaqueAndMixedPictures) {
  for (const bool withClear : {false, true}) {
    SCOPED_TRACE(withClear ? "one clear pixel" : "opaque");
    TBitmap b(37, 23);
    TBitmapData d;
    ASSERT_TRUE(b.Map(d));
    uint32_t seed = 12345;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t rgb = (seed >> 8) & 0xFFFFFF;
        std::memcpy(d.ScanLine(y) + x * 4, &rgb, 3);
        d.ScanLine(y)[x * 4 + 3] = 255;
      }
    if (withClear) std::memset(d.ScanLine(5) + 7 * 4, 0, 4);
    b.Unmap();
    const Bytes png = EncodePNG(b);
    TBitmap back;
    ASSERT_TRUE(DecodePicture(png.data(), png.size(), back));
    ASSERT_EQ(back.Width(), 37);
    ASSERT_EQ(back.Height(), 23);
    int differ = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) differ += Pixel(back, x, y) != Pixel(b, x, y);
    EXPECT_EQ(differ, 0);
  }
}

TEST(FrameworkCodecs, JpegAndTiffDecodeToOpaqueOrPremultipliedPixels) {
  const Bytes jpg = EncodeJpeg(16, 8, 200, 40, 10);
  TBitmap j;
  ASSERT_TRUE(DecodePicture(jpg.data(), jpg.size(), j));
  EXPECT_EQ(j.Width(), 16);
  const uint32_t p = Pixel(j, 8, 4);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 4);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 10, 4);

  // CMYK as image editors store it (inverted): full cyan complement, no
  // magenta or yellow complement, no black: red.
  const Bytes cmyk = EncodeJpeg(8, 8, 255, 0, 0, 255, 4);
  TBitmap c;
  ASSERT_TRUE(DecodePicture(cmyk.data(), cmyk.size(), c));
  EXPECT_TRUE(test::ChannelsNear(Pixel(c, 4, 4), 0xFFFF0000, 6)) << std::hex << Pixel(c, 4, 4);

  const uint8_t rgba[4] = {255, 0, 0, 128};
  const Bytes tif = EncodeTiff(3, 2, rgba);
  TBitmap t;
  ASSERT_TRUE(DecodePicture(tif.data(), tif.size(), t));
  EXPECT_EQ(t.Height(), 2);
  EXPECT_NEAR(static_cast<double>(Pixel(t, 2, 1)), static_cast<double>(0x80800000u), 0x010000);
}

TEST(FrameworkCodecs, BadBytesFailAndLeaveTheBitmapAsItWas) {
  const Bytes png = TwoPixelPng();
  const Bytes jpg = EncodeJpeg(8, 8, 1, 2, 3);
  const uint8_t rgba[4] = {1, 2, 3, 255};
  const Bytes tif = EncodeTiff(4, 4, rgba);
  struct TCase {
    const char* Name;
    Bytes Data;
  };
  const TCase cases[] = {
      {"empty", {}},
      {"unknown", Bytes{'h', 'e', 'l', 'l', 'o', '!', '!', '!'}},
      {"png truncated", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
      {"png too wide", WithPngWidth(png, 40000)},
      {"png too many pixels", WithPngWidth(png, 32767)},
      {"jpeg truncated", Bytes(jpg.begin(), jpg.begin() + 40)},
      {"jpeg header only", Bytes{0xFF, 0xD8, 0xFF, 0xE0}},
      {"tiff truncated", Bytes(tif.begin(), tif.begin() + 16)},
  };
  for (const TCase& tc : cases) {
    TBitmap b(1, 1);
    b.Clear(0xFF123456);
    EXPECT_FALSE(DecodePicture(tc.Data.data(), tc.Data.size(), b)) << tc.Name;
    EXPECT_EQ(b.Width(), 1) << tc.Name;
    EXPECT_EQ(Pixel(b, 0, 0), 0xFF123456u) << tc.Name;
  }
}

TEST(FrameworkCodecs, SizeLimitsOfCairo) {
  EXPECT_TRUE(BitmapSizeAllowed(32767, 8192));
  EXPECT_FALSE(BitmapSizeAllowed(32768, 1));
  EXPECT_FALSE(BitmapSizeAllowed(32767, 8193));
  EXPECT_FALSE(BitmapSizeAllowed(-1, 1));
}

// A picture may be as large as its bytes can fill: any bitmap size up to
// 4096 x 4096, past it 1,024 pixels a byte of the file.
TEST(FrameworkCodecs, PictureSizeGrowsWithTheFilesBytes) {
  const struct {
    int64_t W, H;
    size_t Bytes;
    bool Allowed;
  } cases[] = {
      {4096, 4096, 1, true},            // any file may make this much
      {4097, 4096, 1, false},           // one column more needs bytes
      {4097, 4096, 16388, true},        // ... 16,388 of them
      {15620, 3072, 152, false},        // a far-placed GIF frame: 48 million pixels from 152 bytes
      {15620, 3072, 46860, true},       // the same size from a real file's bytes
      {8000, 6000, 3 << 20, true},      // a 48-megapixel photograph
      {32767, 8192, 1 << 30, true},     // the largest bitmap, from a file large enough
      {32768, 1, size_t(1) << 40, false},  // never past what a bitmap holds
  };
  for (const auto& c : cases)
    EXPECT_EQ(PictureSizeAllowed(c.W, c.H, c.Bytes), c.Allowed) << c.W << "x" << c.H << " from " << c.Bytes;
}

TEST(FrameworkImageList, PicksTheItemNearestTheScreenScale) {
  TImageList list;
  TMultiResBitmap* item = list.Add();
  item->Add(1.0)->SetSize(16, 16);
  item->Add(2.0)->SetSize(32, 32);
  item->Add(3.0);
  EXPECT_EQ(item->ItemByScale(1.4, true)->Width(), 16);
  EXPECT_EQ(item->ItemByScale(2.2, true)->Width(), 32);
  EXPECT_TRUE(item->ItemByScale(3.0, true)->IsEmpty());
  EXPECT_EQ(item->ItemByScale(3.0, false)->Width(), 32);
  EXPECT_EQ(list.Source(1), nullptr);
}

}  // namespace
}  // namespace ht
