/*
 * Drives THtClipboard against an in-memory clipboard and checks the exact bytes it writes and how
 * it reads blocks put there from outside. The fixture installs that store before a test; SetHTML
 * and SetImage write through it, Content() shows the raw blocks by format, and Place() sets blocks
 * directly for the reading side. The later tests use no fixture: they build bitmap headers by hand
 * for DIBToBMP and check WrapHtmlFragment against HtmlPayloadFragment, which work in opposite
 * directions. Offsets and sizes count bytes.
 */
#include <gtest/gtest.h>

#include "base/stream.h"
#include "support/bitmap_pixels.h"
#include "framework/bitmap.h"
#include "framework/clipboard.h"
#include "htcanvas/attributes.h"
#include "htcanvasfmx/imagecodecs.h"
#include "htplatform/htplatform.h"

namespace ht {
namespace {

// Copies by length, so zeros inside a block survive. A bare literal passed to Bytes stops at its
// first zero, hence the explicit lengths below.
std::string Str(const TClipboardBytes& B) { return std::string(B.begin(), B.end()); }
TClipboardBytes Bytes(std::string_view S) { return TClipboardBytes(S.begin(), S.end()); }

// An image with encoded bytes, as a loaded picture holds them.
class TStreamImage : public THtImage {
 public:
  // The type comes from the leading bytes but Loaded from the caller, so valid PNG bytes can count
  // as undecoded. Nothing rewinds the stream after the write.
  TStreamImage(std::string_view Data, bool Decodes) {
    FStream.Write(Data.data(), static_cast<int64_t>(Data.size()));
    Loaded = Decodes;
    ImageType = DetectImageType(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
  }
  TStream* GetStream() override { return &FStream; }

 private:
  TMemoryStream FStream;
};

const std::string PngBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string BmpBytes = std::string("BM") + std::string(12, '\0') + "DIB-BODY";

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClipboard(nullptr); }
  static THeadlessClipboard& Store() { return *HeadlessClipboard(); }
  // Returned by value: looking up a missing format with [] changes the copy, not the store.
  static std::map<std::string, TClipboardBytes> Content() { return Store().Content(); }
};

TEST_F(ClipboardTest, HtmlPayloadByteForByte) {
  Store().Place({{"Foreign", Bytes("x")}});
  THtClipboard::SetHTML(u"abc", u"abc", u"a b");
  auto C = Content();
  EXPECT_EQ(C.count("Foreign"), 0u);
  // Up to the end of the start marker line the payload takes 115 bytes with an empty source. Here
  // a b becomes a+b, 3 bytes, so the fragment starts at 118; abc and its line break add 5, which
  // puts the end at 123.
  EXPECT_EQ(Str(C["HTML Format"]),
            std::string("Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000118\r\n"
                        "EndFragment:000123\r\nSourceURL:a+b\r\n<!--StartFragment-->\r\nabc\r\n"
                        "<!--EndFragment-->") +
                std::string(1, '\0'));
  EXPECT_EQ(Str(C[CF_TEXT]), std::string("abc", 4));
  EXPECT_EQ(Str(C[CF_UNICODETEXT]), std::string("a\0b\0c\0\0\0", 8));
  // The payload comes back whole, header included.
  EXPECT_EQ(THtClipboard::GetHTML(), UTF8ToString(Str(C["HTML Format"]).c_str()));
}

TEST_F(ClipboardTest, SourceLocationAndOffsets) {
  struct Case {
    String Source;
    std::string Url;
  } Cases[] = {
      {u"", ""},
      // URLEncode writes lower-case hex digits; backslashes stay.
      {u"c:/d\\e f", "c%3a%2fd\\e+f"},
      {u"\u00E9", "%c3%a9"},
  };
  for (const Case& K : Cases) {
    THtClipboard::SetHTML(u"<b>\u00E9</b>", u"x", K.Source);
    std::string P = Str(Content()["HTML Format"]);
    P.pop_back();  // the terminating zero
    // The encoded source counts, not the original: the last case is one character but 6 bytes once
    // encoded, so its fragment starts at 121, written 000121.
    size_t Start = 115 + K.Url.size();
    EXPECT_NE(P.find("SourceURL:" + K.Url + "\r\n"), std::string::npos) << K.Url;
    EXPECT_NE(P.find("StartFragment:" + std::string(6 - std::to_string(Start).size(), '0') +
                     std::to_string(Start)),
              std::string::npos);
    EXPECT_EQ(P.substr(Start), "<b>\xC3\xA9</b>\r\n<!--EndFragment-->");
    // The line break before the end marker lies inside the marked range but is not handed back.
    EXPECT_EQ(HtmlPayloadFragment(P), "<b>\xC3\xA9</b>");
  }
}

// An end offset of seven digits makes the header one byte longer, which moves the offsets
// themselves: with the source u the fragment starts at 117, not 116, and ends at 1000119. The test
// therefore reads the numbers from the header and follows them into the payload.
TEST_F(ClipboardTest, MillionByteFragmentKeepsExactOffsets) {
  String Html(1000000, u'x');
  THtClipboard::SetHTML(Html, u"", u"u");
  std::string P = Str(Content()["HTML Format"]);
  P.pop_back();
  size_t Start = P.find("StartFragment:") + 14, End = P.find("EndFragment:") + 12;
  size_t StartAt = std::stoul(P.substr(Start, P.find('\r', Start) - Start));
  std::string EndText = P.substr(End, P.find('\r', End) - End);
  EXPECT_EQ(EndText.size(), 7u);
  EXPECT_EQ(P.substr(StartAt, 3), "xxx");
  // The x check above would match nearly anywhere in the fragment; the 22 bytes of marker and line
  // break pin the exact start.
  EXPECT_EQ(P.compare(StartAt - 22, 22, "<!--StartFragment-->\r\n"), 0);
  EXPECT_EQ(P.substr(std::stoul(EndText)), "<!--EndFragment-->");
  EXPECT_EQ(HtmlPayloadFragment(P).size(), 1000000u);
}

// Unicode text of several lines gets a closing line break if it lacks one, while the ANSI block
// keeps the text as given. The ANSI bytes follow Windows-1252, where the euro sign is 0x80.
TEST_F(ClipboardTest, TextFormats) {
  struct Case {
    String Text;
    std::string Ansi;     // without the zero
    String Unicode;       // without the zero
  } Cases[] = {
      {u"a\r\nb", "a\r\nb", u"a\r\nb\r\n"},
      {u"a\r\nb\r\n", "a\r\nb\r\n", u"a\r\nb\r\n"},
      {u"one line", "one line", u"one line"},
      {u"\u00E9\u20AC", "\xE9\x80", u"\u00E9\u20AC"},
  };
  for (const Case& K : Cases) {
    THtClipboard::SetHTML(u"", K.Text, u"");
    auto C = Content();
    // No HTML without HTML: only the text formats.
    EXPECT_EQ(C.size(), 2u);
    EXPECT_EQ(Str(C[CF_TEXT]), K.Ansi + std::string(1, '\0'));
    TClipboardBytes U = C[CF_UNICODETEXT];
    ASSERT_EQ(U.size(), 2 * K.Unicode.size() + 2);
    EXPECT_EQ(THtClipboard::GetText(), K.Unicode);
  }
  // The loop left text behind, so the empty result shows that SetHTML clears the clipboard even
  // when it has nothing to write.
  THtClipboard::SetHTML(u"", u"", u"");
  EXPECT_TRUE(Content().empty());
  EXPECT_FALSE(THtClipboard::HasText());
}

TEST_F(ClipboardTest, ImagesJoinWhatIsThere) {
  THtClipboard::SetHTML(u"<img>", u"i", u"");
  TStreamImage Png(PngBytes, true);
  // SetImage adds without emptying, so SetHTML has to come first; in the other order it would wipe
  // the picture.
  THtClipboard::SetImage(&Png);
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_TRUE(THtClipboard::HasText());
  EXPECT_EQ(Str(THtClipboard::GetImage()), PngBytes);
  // A BMP file goes on as the DIB: the file less its 14-byte header.
  TStreamImage Bmp(BmpBytes, true);
  THtClipboard::SetImage(&Bmp);
  EXPECT_EQ(Str(Content()[CF_DIB]), "DIB-BODY");
  // Not decoded, or a kind without a clipboard format: nothing is written.
  Store().Place({});
  TStreamImage Undecoded(PngBytes, false), Svg("<svg xmlns='x'></svg>", true);
  THtClipboard::SetImage(&Undecoded);
  THtClipboard::SetImage(&Svg);
  THtClipboard::SetImage(nullptr);
  EXPECT_TRUE(Content().empty());
}

TEST_F(ClipboardTest, ReadingForeignContent) {
  // No terminating zeros and odd sizes: reads stop at the block's end.
  Store().Place({{CF_UNICODETEXT, Bytes(std::string("h\0i\0!", 5))},
                 {CF_TEXT, Bytes("ansi")},
                 {"HTML Format", Bytes("Version:0.9\r\n<b>\xC3\xA9")},
                 {"MathML", Bytes(std::string("<math/>\0junk", 12))},
                 {"Rich Text Format", Bytes("{\\rtf1}")},
                 {"GIF", Bytes("GIF89a")},
                 {"PNG", Bytes("png")},
                 {CF_METAFILEPICT, Bytes("wmf")}});
  // The Unicode block wins over the ANSI one. Its 5 bytes hold two whole UTF-16 units, and the odd
  // last byte is dropped.
  EXPECT_EQ(THtClipboard::GetText(), u"hi");
  EXPECT_EQ(THtClipboard::GetHTML(), u"Version:0.9\r\n<b>\u00E9");
  EXPECT_EQ(THtClipboard::GetMathML(), u"<math/>");
  EXPECT_EQ(THtClipboard::GetRTF(), u"{\\rtf1}");
  EXPECT_EQ(Str(THtClipboard::GetImage()), "png");
  EXPECT_EQ(Str(THtClipboard::GetEMF()), "wmf");
  EXPECT_TRUE(THtClipboard::HasEMF());
  // RTF makes the content text, whatever pictures come with it.
  EXPECT_FALSE(THtClipboard::HasImage());
  // Without a Unicode block GetText falls back to ANSI. HasImage goes by the presence of the JPG
  // block, although GetImage returns nothing for it.
  Store().Place({{"JPG", Bytes("j")}, {CF_TEXT, Bytes(std::string("\xE9\0", 2))}});
  EXPECT_TRUE(THtClipboard::HasImage());
  EXPECT_TRUE(THtClipboard::GetImage().empty());
  EXPECT_EQ(THtClipboard::GetText(), u"\u00E9");
  EXPECT_EQ(THtClipboard::GetHTML(), u"");
  EXPECT_FALSE(THtClipboard::HasEMF());
  EXPECT_TRUE(THtClipboard::GetBitmap().empty());
}

TEST_F(ClipboardTest, FailedClipboardCallsRaise) {
  ASSERT_TRUE(Clipboard().Open());  // someone holds it open
  try {
    THtClipboard::SetHTML(u"a", u"a", u"");
    ADD_FAILURE() << "nested open passed";
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode, CLIPBOARD_OPEN_ERROR);
  }
  // Closing still succeeds, so the failed SetHTML did not close a clipboard that someone else had
  // open. Emptying needs an open clipboard, so it now returns false, which Check turns into the
  // exception.
  ASSERT_TRUE(Clipboard().Close());
  EXPECT_THROW(THtClipboard::Check(Clipboard().Empty()), EOSError);
  EXPECT_TRUE(THtClipboard::Check(true));
  // The clipboard is not left open by the failure.
  THtClipboard::SetHTML(u"a", u"a", u"");
  EXPECT_TRUE(THtClipboard::HasHTML());
}

// --- device-independent bitmaps ------------------------------------------------

std::string Le32(uint32_t V) {
  std::string S;
  for (int i = 0; i < 4; i++) S += static_cast<char>(V >> (8 * i));
  return S;
}
std::string Le16(uint16_t V) { return Le32(V).substr(0, 2); }

// Yields 40 bytes, low byte first. A negative height keeps its bits through the cast: -2 is stored
// as FE FF FF FF and means rows from the top down.
std::string InfoHeader(int32_t W, int32_t H, uint16_t Bits, uint32_t Compression,
                       uint32_t SizeImage, uint32_t Used) {
  return Le32(40) + Le32(static_cast<uint32_t>(W)) + Le32(static_cast<uint32_t>(H)) + Le16(1) +
         Le16(Bits) + Le32(Compression) + Le32(SizeImage) + Le32(2835) + Le32(2835) + Le32(Used) +
         Le32(0);
}

uint32_t PixelOffset(const std::vector<uint8_t>& B) {
  // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would
  // not fit an int.
  return B.size() < 14 ? 0 : B[10] | B[11] << 8 | B[12] << 16 | uint32_t(B[13]) << 24;
}

TEST(DIBToBMP, PaddedRowsAndDecodedPixels) {
  // 3 x 2, 24 bits, bottom-up, size 0: rows of 9 bytes padded to 12.
  std::string Rows = std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00", 9) + "pad" +
                     std::string("\xFF\xFF\xFF\x00\x00\x00\x80\x80\x80", 9) + "pad";
  std::string Dib = InfoHeader(3, 2, 24, 0, 0, 0) + Rows;
  std::vector<uint8_t> Bmp = DIBToBMP(Dib);
  ASSERT_EQ(Bmp.size(), 78u);
  EXPECT_EQ(PixelOffset(Bmp), 54u);
  EXPECT_EQ(Bmp[2], 78);
  TBitmap B;
  // Stored pixels run blue, green, red, so the leading 00 00 FF is red. The letters of the padding
  // have to be skipped, or the colours of the top row would shift.
  ASSERT_TRUE(DecodeBMP(Bmp.data(), Bmp.size(), B));
  ASSERT_EQ(B.Width(), 3);
  ASSERT_EQ(B.Height(), 2);
  // The bottom row comes first in the block.
  EXPECT_EQ(test::Pixel(B, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(test::Pixel(B, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(test::Pixel(B, 2, 1), 0xFF0000FFu);
  EXPECT_EQ(test::Pixel(B, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(test::Pixel(B, 2, 0), 0xFF808080u);
  // The clipboard's bitmap reads the same way.
  SetClipboard(nullptr);
  HeadlessClipboard()->Place({{CF_DIB, Bytes(Dib)}});
  EXPECT_EQ(THtClipboard::GetBitmap(), Bmp);
  EXPECT_TRUE(THtClipboard::HasImage());
}

// Where the rows, the stated image size or the header size reach past the block, the result is
// empty rather than a partial file. In the huge case a row length computed in 32 bits would wrap.
// A negative height counts by its absolute value: 2 rows of 4 bytes after 54 give 62.
TEST(DIBToBMP, PixelOffsetAndBounds) {
  struct Case {
    const char* Name;
    std::string Dib;
    size_t Size;      // of the BMP, 0 for empty bytes
    // The two headers take 14 + 40 = 54 bytes. Four used colours of 4 bytes give 70; a count of 0
    // at 8 bits means 256 colours, so 1078; compression 3 adds three 4-byte masks, so 66.
    uint32_t Offset;
  } Cases[] = {
      {"8-bit, 4 colours used", InfoHeader(2, 2, 8, 0, 0, 4) + std::string(16 + 8, 'p'), 78, 70},
      {"8-bit, full table", InfoHeader(1, 1, 8, 0, 0, 0) + std::string(1024 + 4, 'p'), 1082,
       1078},
      {"32-bit bit fields", InfoHeader(1, 2, 32, 3, 8, 0) + std::string(12 + 8, 'm'), 74, 66},
      {"top-down", InfoHeader(1, -2, 24, 0, 0, 0) + std::string(8, 'p'), 62, 54},
      {"claims 1 GB", InfoHeader(1, 1, 24, 0, 1u << 30, 0) + std::string(60, 'p'), 0, 0},
      {"rows beyond the block", InfoHeader(100, 100, 24, 0, 0, 0) + std::string(60, 'p'), 0, 0},
      {"huge width", InfoHeader(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, 0), 0, 0},
      {"truncated header", InfoHeader(1, 1, 24, 0, 0, 0).substr(0, 30), 0, 0},
      {"header size beyond block", Le32(0xFFFFFFF0) + std::string(40, 'x'), 0, 0},
      {"empty", "", 0, 0},
  };
  for (const Case& C : Cases) {
    std::vector<uint8_t> B = DIBToBMP(C.Dib);
    EXPECT_EQ(B.size(), C.Size) << C.Name;
    if (C.Size) {
      EXPECT_EQ(PixelOffset(B), C.Offset) << C.Name;
    }
  }
}

// --- "text/html" from other programs ---------------------------------------

TEST(HtmlFragment, WrappedIntoThePayload) {
  std::string U16("\xFF\xFE<\0b\0>\0\xE9\0!", 11);  // odd length: the last byte is no character
  struct Case {
    std::string In;
    std::string Fragment;
  } Cases[] = {
      {"<b>x</b>", "<b>x</b>"},
      {U16, "<b>\xC3\xA9"},
      {std::string("<i>\0", 4), "<i>"},
      {"bad \xFF utf", "bad \xEF\xBF\xBD utf"},
      // A whole document: its body's content only.
      {"<!DOCTYPE html>\n<html><head><style>p{}</style></head>\n<BODY lang=\"en\"><p>a</p>\n</BODY>\n</html>",
       "<p>a</p>\n"},
      {"<html><body><p>a</p>", "<p>a</p>"},
      {"<bodyx>a</bodyx>", "<bodyx>a</bodyx>"},
  };
  for (const Case& C : Cases) {
    std::string P = WrapHtmlFragment(C.In);
    EXPECT_NE(P.find("StartFragment:000115\r\n"), std::string::npos);
    EXPECT_NE(P.find("SourceURL:\r\n"), std::string::npos);
    // Without a source the header keeps its base length of 115. Unlike the clipboard block, this
    // payload has no terminating zero.
    EXPECT_EQ(P.substr(115), C.Fragment + "\r\n<!--EndFragment-->");
    EXPECT_EQ(HtmlPayloadFragment(P), C.Fragment);
  }
  // Offsets that are missing or out of range give no fragment.
  for (const char* Bad : {"", "Version:0.9", "StartFragment:5\r\nEndFragment:999\r\nab",
                          "StartFragment:9\r\nEndFragment:3\r\n<!--StartFragment-->",
                          "StartFragment:99999999999999999999\r\nEndFragment:1\r\n"})
    EXPECT_EQ(HtmlPayloadFragment(Bad), "") << Bad;
}

}  // namespace
}  // namespace ht
