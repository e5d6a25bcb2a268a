#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htrtf/htrtf.h"
#include "rtfcheck.h"

namespace ht {
namespace {

using namespace rtftest;

// "\x89PNG" as hexadecimal picture text and its base64 form.
constexpr char16_t kPng[] = u"89504e47";
const std::string kPngSrc = "data:image/bitmap;base64,iVBORw==";

std::string Img(const std::string& Attributes, const std::string& Src = kPngSrc) {
  return "<img src=\"" + Src + "\" " + Attributes + "/>";
}

// A shape holding a PNG, with the given instruction words and properties.
String Shape(const String& Words, const String& Props = u"") {
  return u"{\\shp{\\*\\shpinst" + Words + Props + u"{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + kPng +
         u"}}}}{\\shprslt result}}";
}

TEST(RTFPictures, SizesAndPositions) {
  Check({
      {u"{\\rtf1{\\pict\\pngblip\\picwgoal1500\\pichgoal750 " + String(kPng) + u"}\\par}",
       P(Img(" width=\"100\" height=\"50\""))},
      // Scales apply to the goal sizes before the division.
      {u"{\\rtf1{\\pict\\pngblip\\picscalex50\\picwgoal1500\\pichgoal750 " + String(kPng) + u"}\\par}",
       P(Img(" width=\"50\" height=\"50\""))},
      {u"{\\rtf1{\\pict\\pngblip\\picscaley200\\picwgoal1500\\pichgoal750 " + String(kPng) + u"}\\par}",
       P(Img(" width=\"100\" height=\"100\""))},
      // Sizes are divided, not rounded; one goal size alone writes none.
      {u"{\\rtf1{\\pict\\picwgoal29\\pichgoal14 " + String(kPng) + u"}\\par}", P(Img(" width=\"1\" height=\"0\""))},
      {u"{\\rtf1{\\pict\\picwgoal1500 " + String(kPng) + u"}\\par}", P(Img(""))},
      // A shape: the rectangle gives the size and an absolute position.
      {u"{\\rtf1 " + Shape(u"\\shpleft1440\\shptop720\\shpright2880\\shpbottom1440") + u"\\par}",
       P(Img(" width=\"96\" height=\"48\" style=\"position: absolute; left: 48px; top: 24px;\""))},
      // The modern picture form, and a picture without data.
      {u"{\\rtf1{\\*\\shppict{\\pict\\pngblip " + String(kPng) + u"}}{\\nonshppict{\\pict\\wmetafile8 0102}}\\par}",
       P(Img(""))},
      {u"{\\rtf1 a{\\pict\\pngblip\\picwgoal1500\\pichgoal750}b\\par}", P("ab")},
      // A position needs both "shpleft" and "shptop"; a shape without a
      // picture gives nothing.
      {u"{\\rtf1 a" + Shape(u"\\shpleft0") + u"{\\shp{\\*\\shpinst\\shpleft0\\shptop0}}b\\par}",
       P("a" + Img("") + "b")},
  });
}

TEST(RTFPictures, ShapesBehindTheTextAndFormatting) {
  // Behind the text: nothing in the paragraph, the picture before the
  // body's end.
  EXPECT_EQ(Body(u"{\\rtf1 a" + Shape(u"\\shpleft1440\\shptop720\\shpright2880\\shpbottom1440",
                                       u"{\\sp{\\sn fBehindDocument}{\\sv 1}}") +
                 u"b\\par}"),
            P("ab") + Img(" width=\"96\" height=\"48\" style=\"position: absolute; left: 48px; top: 24px;\""));
  EXPECT_EQ(Body(u"{\\rtf1 a" + Shape(u"", u"{\\sp{\\sn fBehindDocument}{\\sv 0}}") + u"\\par}"), P("a" + Img("")));
  // Every group of a shape restores the formatting: text after it looks as
  // before it.
  EXPECT_EQ(Body(u"{\\rtf1\\b a{\\shp{\\*\\shpinst{\\sp{\\sn x}{\\sv \\plain\\i 1}}{\\sp\\plain\\i{\\sn y}}}"
                 u"{\\shprslt\\plain\\i z}}b\\par}"),
            P("<span style=\"font-weight:bold;\">ab</span>"));
  EXPECT_EQ(Body(u"{\\rtf1\\b a" + Shape(u"\\plain\\i") + u"b\\par}"),
            P("<span style=\"font-weight:bold;\">a" + Img("") + "b</span>"));
}

TEST(RTFPictures, EventAndStorage) {
  const String rtf = u"{\\rtf1{\\pict\\pngblip\\picscalex50\\picw200\\pich100\\picwgoal3000\\pichgoal1500 " +
                     String(kPng) + u"}{\\pict\\wmetafile8\\picwgoal30\\pichgoal15 0102}\\par}";
  struct Seen {
    String Ext;
    int32_t W, H, Mode;
    size_t Size;
  };
  std::vector<Seen> seen;
  const String html = RTFtoHTML(rtf, [&](TObject* Sender, TBytes& Data, String& Ext, int32_t W, int32_t H, int32_t Mode) {
    EXPECT_NE(Sender, nullptr);
    seen.push_back({Ext, W, H, Mode, Data.size()});
    // The handler's bytes are written.
    Data = {'a', 'b', 'c'};
    Ext = u".gif";
  });
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Ext, u".png");
  EXPECT_EQ(seen[0].W, 100);  // scaled
  EXPECT_EQ(seen[0].H, 100);
  EXPECT_EQ(seen[0].Mode, 1);
  EXPECT_EQ(seen[0].Size, 4u);
  EXPECT_EQ(seen[1].Ext, u".wmf");
  EXPECT_EQ(seen[1].W, 30);  // the goal size when "picw" is absent
  EXPECT_EQ(seen[1].Mode, 8);
  EXPECT_NE(html.find(u"<img src=\"data:image/bitmap;base64,YWJj\"  width=\"100\" height=\"100\"/>"), String::npos);

  // Not loaded: no element, no event.
  TRTFParser off(rtf);
  off.SetLoadImages(false);
  off.SetOnPrepareImage([&](TObject*, TBytes&, String&, int32_t, int32_t, int32_t) { ADD_FAILURE(); });
  off.Parse();
  EXPECT_EQ(StringToUTF8(off.Body()), "<div class=\"part docbody\">" + P("&nbsp;") + "</div>");

  // Not embedded: kept aside and referred to by index.
  TRTFParser kept(rtf);
  kept.SetEmbedImages(false);
  kept.SetImageURL(u"pic:");
  kept.Parse();
  EXPECT_EQ(StringToUTF8(kept.Body()), "<div class=\"part docbody\">" +
                                           P("<img src=\"pic:0\" width=\"100\" height=\"100\"/><img src=\"pic:1\" "
                                             "width=\"2\" height=\"1\"/>") +
                                           "</div>");
  ASSERT_EQ(kept.StoredPictures().size(), 2u);
  EXPECT_EQ(kept.StoredPictures()[1], (TBytes{1, 2}));
}

// The picture's bytes, kept aside.
TBytes Bytes(const String& Pict) {
  TRTFParser p(u"{\\rtf1{\\pict" + Pict + u"}}");
  p.SetEmbedImages(false);
  p.Parse();
  return p.StoredPictures().empty() ? TBytes() : p.StoredPictures()[0];
}

uint32_t U32(const TBytes& B, size_t At) {
  return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | uint32_t(B[At + 3]) << 24;
}

TEST(RTFPictures, PictureData) {
  // A bitmap without file header: 40-byte header, 1 bit per pixel, two
  // colours, one row of pixels.
  String dib = u"\\dibitmap0 28000000" u"01000000" u"01000000" u"0100" u"0100" + String(48, u'0') +
               u"00000000" u"ffffff00" u"80000000";
  TBytes b = Bytes(dib);
  ASSERT_EQ(b.size(), 14u + 52);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), 66u);   // file size
  EXPECT_EQ(U32(b, 6), 0u);    // reserved
  EXPECT_EQ(U32(b, 10), 62u);  // pixels after the header and two colours
  // A used-colour count, a core header, bit fields.
  b = Bytes(u"\\dibitmap0 28000000" + String(20, u'0') + u"0800" u"00000000" + String(24, u'0') + u"03000000" +
            String(8 + 32, u'0'));
  EXPECT_EQ(U32(b, 10), 14u + 40 + 12);  // 3 used colours of a 8-bit bitmap
  b = Bytes(u"\\dibitmap0 0c000000" u"01000100" u"0100" u"0400" + String(96, u'0'));
  EXPECT_EQ(U32(b, 10), 14u + 12 + 16 * 3);
  b = Bytes(u"\\dibitmap0 28000000" + String(20, u'0') + u"2000" u"03000000" + String(80, u'0'));
  EXPECT_EQ(U32(b, 10), 14u + 40 + 12);
  // The offset never points past the data.
  b = Bytes(u"\\dibitmap0 28000000" + String(20, u'0') + u"0800" + String(52, u'0'));
  EXPECT_EQ(U32(b, 10), 14u + 42);  // 256 colours announced, none there
  // Shorter than a header: computed from what is there.
  b = Bytes(u"\\dibitmap0 2800");
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(U32(b, 2), 16u);
  EXPECT_LE(U32(b, 10), 16u);
  // Other bitmaps get no header.
  EXPECT_EQ(Bytes(u"\\dibitmap1 2800"), (TBytes{0x28, 0}));
  EXPECT_EQ(Bytes(u"\\wbitmap0 2800"), (TBytes{0x28, 0}));

  struct {
    String Pict;
    TBytes Out;
  } cases[] = {
      {u" 0aFf 1\t0\r\n20", {0x0A, 0xFF, 0x10, 0x20}},  // blanks and line breaks are no data
      {u" zz1g", {0x00, 0x10}},  // a bad digit counts as 0
      {u" 123", {0x12}},          // an odd last digit is ignored
      {u"\\bin3 abcdef", {'a', 'b', 'c', 0xDE}},  // then text again
      {u" 0102\\bin2 xyz", {'x', 'y'}},  // raw bytes replace the text's
      {u"\\bin99999 ab", {'a', 'b', '}', '}'}},  // as many as there are
      {u"\\bin-5 0102", {1, 2}},         // a negative count takes nothing
      {u"\\bin2 \u20ACa", {'?', 'a'}},
      {u"{\\*\\blipuid 0badf00d}0102", {1, 2}},  // nested groups are skipped
  };
  for (const auto& c : cases) EXPECT_EQ(Bytes(c.Pict), c.Out) << StringToUTF8(c.Pict);
}

TEST(RTFPictures, LimitsComputeWithoutOverflow) {
  for (const char16_t* words :
       {u"\\picscalex2147483647\\picscaley-2147483648\\picwgoal2147483647\\pichgoal-2147483648\\picw2147483647",
        u"\\picwgoal-2147483648\\pichgoal-2147483648\\picscalex-2147483648\\picscaley2147483647"}) {
    EXPECT_NO_THROW(RTFtoHTML(u"{\\rtf1{\\pict" + String(words) + u" 0102}}")) << StringToUTF8(words);
  }
  const String shape = Shape(u"\\shpleft-2147483648\\shptop-2147483648\\shpright2147483647\\shpbottom2147483647");
  const std::string html = Body(u"{\\rtf1 " + shape + u"\\par}");
  EXPECT_NE(html.find("width=\"143165576\" height=\"143165576\""), std::string::npos) << html;
}

TEST(RTFPictures, PageBackground) {
  auto style = [](const String& Background) {
    const String html = RTFtoHTML(u"{\\rtf1{\\*\\background " + Background + u"}x\\par}");
    return StringToUTF8(html.substr(0, html.find(u"p.MsoNormal")));
  };
  const std::string plain = "<style>\r\n@page {margin: 96px 120px 96px 120px;}.docbody {}";
  EXPECT_EQ(style(u"{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}"),
            "<style>\r\n@page {margin: 96px 120px 96px 120px;}.docbody {;background: #ff0000}");
  EXPECT_EQ(style(u"{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 16776960}}{\\sp{\\sn fFilled}{\\sv 1}}}}"),
            "<style>\r\n@page {margin: 96px 120px 96px 120px;}.docbody {;background: #00ffff}");
  // A colour that is no decimal number, no colour, no shape: no background.
  for (const char16_t* bg : {u"{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv red}}}}",
                             u"{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 99999999999}}}}",
                             u"{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv }}}}", u"{\\shp}", u"{\\other 1}",
                             u"\\shp", u"{}", u"{{\\shp}}"})
    EXPECT_EQ(style(bg), plain) << StringToUTF8(bg);
  // The text after the background is read as usual.
  EXPECT_EQ(Body(u"{\\rtf1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}x\\par}"), P("x"));
}

}  // namespace
}  // namespace ht
