// Pictures, shapes and the page background of the RTF converter: "pict"
// groups with hexadecimal or binary data, shapes with their instructions and
// properties, and the background shape whose fill colour becomes the page
// colour. Each picture comes out as one "img" element with its data
// embedded (or kept aside and referred to by URL).
#include <algorithm>
#include <limits>

#include "base/numconv.h"
#include "htrtf/rtfparser.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

// What a picture or shape group gives.
struct TRTFPicture {
  TBytes Data;
  String Ext;
  int32_t PicW = 0, PicH = 0, GoalW = 0, GoalH = 0;  // goal sizes in twips
  int32_t ScaleX = 0, ScaleY = 0;                     // percent
  int32_t ShpLeft = -1, ShpTop = -1, ShpRight = -1, ShpBottom = -1;  // twips; -1 when absent
  int32_t MappingMode = 1;
  bool DibHeader = false;  // a bitmap without its file header
  bool Behind = false;     // a shape behind the text
};

namespace {

constexpr int32_t kTwipsPerPixel = 15;
constexpr size_t kBitmapFileHeader = 14;

int32_t Clamp32(int64_t V) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int HexDigit(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return 0;  // a bad digit gives a defined value
}

uint32_t LittleEndian(const TBytes& B, size_t At, size_t Size) {
  uint32_t v = 0;
  for (size_t i = 0; i < Size; ++i)
    if (At + i < B.size()) v |= static_cast<uint32_t>(B[At + i]) << (8 * i);
  return v;
}

// The file header that makes a packed bitmap (info header, colour table,
// pixels) a BMP file. Only bytes inside the data are read: a short bitmap
// gets a header computed from what is there.
TBytes BitmapFileHeader(const TBytes& Dib) {
  const uint64_t size = Dib.size();
  const uint64_t header = std::min<uint64_t>(Dib.size() >= 4 ? LittleEndian(Dib, 0, 4) : size, size);
  uint64_t colors = 0, entry = 4, masks = 0;
  if (header == 12) {
    // The old core header: three-byte colour entries.
    const uint32_t bits = LittleEndian(Dib, 10, 2);
    entry = 3;
    colors = bits <= 8 ? uint64_t(1) << bits : 0;
  } else {
    const uint32_t bits = LittleEndian(Dib, 14, 2);
    const uint32_t compression = LittleEndian(Dib, 16, 4);
    const uint32_t used = LittleEndian(Dib, 32, 4);
    colors = used != 0 ? used : bits <= 8 ? uint64_t(1) << bits : 0;
    // Colour masks follow a 40-byte header for bit fields.
    if (header == 40 && compression == 3) masks = 12;
    if (header == 40 && compression == 6) masks = 16;
  }
  const uint64_t fileSize = kBitmapFileHeader + size;
  const uint64_t offset = std::min(kBitmapFileHeader + header + masks + colors * entry, fileSize);
  TBytes h(kBitmapFileHeader, 0);
  h[0] = 'B';
  h[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    h[2 + i] = static_cast<uint8_t>(std::min<uint64_t>(fileSize, UINT32_MAX) >> (8 * i));
    h[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }
  return h;
}

// A decimal integer of the 32-bit range, with an optional minus sign.
bool DecimalInt(StringView S, int32_t& Value) {
  return !S.empty() && S[0] != u'+' && TryDecimalToInt(S, Value);
}

}  // namespace

bool TRTFParser::EnterInnerGroup() {
  TRTFToken& t = FTokenizer.Token;
  PushGroup(String());
  if (!FTokenizer.NextToken()) return false;
  if (t.CType == rtControlSymbol && t.Name == u"*" && !FTokenizer.NextToken()) return false;
  if (t.CType == rtGroupStart || t.CType == rtGroupEnd) {
    SkipGroup();
    return false;
  }
  State->GroupName = t.Name;
  return true;
}

void TRTFParser::SkipRest() {
  if (FTokenizer.NextToken()) SkipGroup();
}

String TRTFParser::ReadPicture() {
  TRTFToken& t = FTokenizer.Token;
  TRTFPicture pic;
  ShapeProps.Clear();
  if (State->GroupName == u"pict") {
    ReadPictureData(pic);
  } else {
    // A shape: its instructions and its picture; everything else is skipped.
    while (FTokenizer.NextToken()) {
      if (t.CType == rtGroupEnd) {
        CloseGroup();
        break;
      }
      if (t.CType != rtGroupStart || !EnterInnerGroup()) continue;
      if (t.CType == rtControlword && t.Name == u"shpinst")
        ReadShapeInstructions(pic);
      else if (t.CType == rtControlword && t.Name == u"pict")
        ReadPictureData(pic);
      else
        SkipGroup();
    }
  }
  if (pic.Data.empty()) return String();

  if (pic.Ext.empty()) pic.Ext = u".bmp";
  if (pic.ScaleX != 0) {
    pic.GoalW = Clamp32(int64_t(pic.GoalW) * pic.ScaleX / 100);
    pic.PicW = Clamp32(int64_t(pic.PicW) * pic.ScaleX / 100);
  }
  if (pic.ScaleY != 0) {
    pic.GoalH = Clamp32(int64_t(pic.GoalH) * pic.ScaleY / 100);
    pic.PicH = Clamp32(int64_t(pic.PicH) * pic.ScaleY / 100);
  }
  if (pic.PicW == 0) pic.PicW = pic.GoalW;
  if (pic.PicH == 0) pic.PicH = pic.GoalH;
  if (pic.GoalW == 0 && pic.ShpLeft != -1 && pic.ShpRight != -1)
    pic.GoalW = Clamp32(int64_t(pic.ShpRight) - pic.ShpLeft);
  if (pic.GoalH == 0 && pic.ShpTop != -1 && pic.ShpBottom != -1)
    pic.GoalH = Clamp32(int64_t(pic.ShpBottom) - pic.ShpTop);
  if (!FLoadImages) return String();
  if (fOnPrepareImage) fOnPrepareImage(this, pic.Data, pic.Ext, pic.PicW, pic.PicH, pic.MappingMode);

  String img = u"<img src=\"";
  if (fEmbedImages) {
    // One media type for every kind of picture.
    img += u"data:image/bitmap;base64," + BytesToBase64(pic.Data) + u"\" ";
  } else {
    Pictures.push_back(std::move(pic.Data));
    img += ImageURL + IntToStr(static_cast<int64_t>(Pictures.size()) - 1) + u"\"";
  }
  if (pic.GoalW != 0 && pic.GoalH != 0)
    img += u" width=\"" + IntToStr(pic.GoalW / kTwipsPerPixel) + u"\" height=\"" +
           IntToStr(pic.GoalH / kTwipsPerPixel) + u"\"";
  if (pic.ShpLeft != -1 && pic.ShpTop != -1)
    img += u" style=\"position: absolute; left: " +
           IntToStr((int64_t(pic.ShpLeft) - pic.GoalW / 2) / kTwipsPerPixel) + u"px; top: " +
           IntToStr((int64_t(pic.ShpTop) - pic.GoalH / 2) / kTwipsPerPixel) + u"px;\"";
  img += u"/>";
  if (pic.Behind) {
    BottomHTML += img;
    return String();
  }
  ParaHasText = true;
  return img;
}

void TRTFParser::ReadPictureData(TRTFPicture& Pic) {
  TRTFToken& t = FTokenizer.Token;
  while (FTokenizer.NextToken()) {
    switch (t.CType) {
      case rtGroupEnd:
        if (Pic.DibHeader && !Pic.Data.empty()) {
          TBytes h = BitmapFileHeader(Pic.Data);
          Pic.Data.insert(Pic.Data.begin(), h.begin(), h.end());
          Pic.DibHeader = false;
        }
        return CloseGroup();
      case rtGroupStart:
        if (FTokenizer.NextToken()) {
          PushGroup(t.CType == rtControlword ? t.Name : String());
          SkipGroup();
        }
        break;
      case rtString:
      case rtUString:
        AddHexData(Pic, Trim(t.Name));
        break;
      case rtControlword: {
        const String& w = t.Name;
        const int32_t n = t.Param;
        if (w == u"picwgoal")
          Pic.GoalW = n;
        else if (w == u"pichgoal")
          Pic.GoalH = n;
        else if (w == u"picw")
          Pic.PicW = n;
        else if (w == u"pich")
          Pic.PicH = n;
        else if (w == u"picscalex")
          Pic.ScaleX = n;
        else if (w == u"picscaley")
          Pic.ScaleY = n;
        else if (w == u"emfblip")
          Pic.Ext = u".emf";
        else if (w == u"pngblip")
          Pic.Ext = u".png";
        else if (w == u"jpegblip")
          Pic.Ext = u".jpg";
        else if (w == u"wbitmap")
          Pic.Ext = u".bmp";
        else if (w == u"dibitmap") {
          Pic.Ext = u".bmp";
          Pic.DibHeader = n == 0;
        } else if (w == u"wmetafile") {
          Pic.Ext = u".wmf";
          Pic.MappingMode = n;
        } else if (w == u"bin") {
          // Raw bytes replace what was collected; a count past the end
          // takes what is left.
          const String& raw = FTokenizer.Token.Binary;
          Pic.Data.resize(raw.size());
          for (size_t i = 0; i < raw.size(); ++i) Pic.Data[i] = raw[i] <= 0xFF ? static_cast<uint8_t>(raw[i]) : '?';
        }
        break;
      }
      default:
        break;
    }
  }
}

void TRTFParser::AddHexData(TRTFPicture& Pic, StringView Text) {
  // Pairs of digits; blanks between them are no data, and an odd last digit
  // is ignored.
  int high = -1;
  for (Char c : Text) {
    if (c <= u' ') continue;
    if (high < 0) {
      high = HexDigit(c);
    } else {
      Pic.Data.push_back(static_cast<uint8_t>(high << 4 | HexDigit(c)));
      high = -1;
    }
  }
}

void TRTFParser::ReadShapeInstructions(TRTFPicture& Pic) {
  TRTFToken& t = FTokenizer.Token;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupEnd) return CloseGroup();
    if (t.CType == rtGroupStart) {
      if (!EnterInnerGroup()) continue;
      if (t.CType == rtControlword && t.Name == u"sp")
        ReadShapeProperty(Pic);
      else
        SkipGroup();
    } else if (t.CType == rtControlword) {
      if (t.Name == u"shpleft")
        Pic.ShpLeft = t.Param;
      else if (t.Name == u"shptop")
        Pic.ShpTop = t.Param;
      else if (t.Name == u"shpright")
        Pic.ShpRight = t.Param;
      else if (t.Name == u"shpbottom")
        Pic.ShpBottom = t.Param;
    }
  }
}

void TRTFParser::ReadShapeProperty(TRTFPicture& Pic) {
  TRTFToken& t = FTokenizer.Token;
  String name, value;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupEnd) {
      CloseGroup();
      break;
    }
    if (t.CType != rtGroupStart || !EnterInnerGroup()) continue;
    if (t.CType == rtControlword && t.Name == u"sn") {
      // The name is the text of the group.
      while (FTokenizer.NextToken() && t.CType != rtGroupEnd) {
        if (t.CType == rtString || t.CType == rtUString) name += t.Name;
        else if (t.CType == rtGroupStart) SkipNested();
      }
      if (t.CType == rtGroupEnd) CloseGroup();
      name = Trim(name);
    } else if (t.CType == rtControlword && t.Name == u"sv") {
      value = ReadShapeValue(Pic);
    } else {
      SkipGroup();
    }
  }
  if (name.empty()) return;
  ShapeProps.SetValue(name, value);
  if (name == u"fBehindDocument" && value == u"1") Pic.Behind = true;
}

String TRTFParser::ReadShapeValue(TRTFPicture& Pic) {
  TRTFToken& t = FTokenizer.Token;
  String value;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupEnd) {
      CloseGroup();
      break;
    }
    if (t.CType == rtString || t.CType == rtUString) {
      value = Trim(t.Name);
    } else if (t.CType == rtGroupStart && EnterInnerGroup()) {
      if (t.CType == rtControlword && t.Name == u"pict") {
        ReadPictureData(Pic);
      } else {
        value = t.Name;
        SkipGroup();
      }
    }
  }
  return value;
}

void TRTFParser::ReadBackground() {
  TRTFToken& t = FTokenizer.Token;
  if (!FTokenizer.NextToken()) return;
  if (t.CType != rtGroupStart) return SkipGroup();
  if (!EnterInnerGroup()) return SkipRest();
  if (t.CType != rtControlword || t.Name != u"shp") {
    SkipGroup();
    return SkipRest();
  }
  // Only a shape behind the text leaves something of the picture.
  ReadPicture();
  int32_t color = 0;
  // A colour that is no decimal number leaves the page as it is.
  if (DecimalInt(ShapeProps.GetValue(u"fillColor"), color)) BodyBackground = ColorToHtml(ColorToARGB(color));
  SkipRest();
}

}  // namespace ht
