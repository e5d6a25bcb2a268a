/*
 * Shared plumbing for the codec: raising errors, capping image sizes, and moving single bytes and
 * text through a stream. A sub-block is a length byte from 1 to 255 and that many data bytes; a
 * length of 0 ends the chain. Text is joined into one run before it is cut into blocks or lines,
 * so a CR LF may straddle two blocks.
 */
#include "htgif/gifcommon.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TGIFPersistent, TObject)

void GIFError(const char16_t* Msg) { throw EHtGIFException(String(Msg)); }

void CheckGIFImageArea(int64_t Width, int64_t Height) {
  if (Width < 0) Width = -Width;
  if (Height < 0) Height = -Height;
  // Testing each side first keeps the product well inside 64 bits. 8192 x 8192 is exactly the cap
  // and passes; 8193 x 8192 fails.
  if (Width > 65535 * 4 || Height > 65535 * 4 || Width * Height > MaxGIFImagePixels)
    GIFError(sBadImageSize);
}

void TGIFPersistent::Assign(TGIFPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  // With no source, AssignTo(nullptr) raises an error naming nil as the source and this class as
  // the target.
  AssignTo(nullptr);
}

void TGIFPersistent::AssignTo(TGIFPersistent* Dest) {
  String SourceName = Dest ? String(ClassName()) : String(u"nil");
  String DestName = Dest ? String(Dest->ClassName()) : String(ClassName());
  throw EConvertError(Format(u"Cannot assign a %s to a %s", {SourceName, DestName}));
}

void ReadCheck(TStream& Stream, void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  if (Stream.Read(Buffer, Count) != Count) GIFError(sOutOfData);
}

void WriteStreamByte(TStream& Stream, uint8_t Value) { Stream.WriteBuffer(&Value, 1); }

uint8_t ReadStreamByte(TStream& Stream) {
  uint8_t B = 0;
  if (Stream.Read(&B, 1) != 1) return 0;
  return B;
}

void WriteTextBlocks(TStream& Stream, const std::vector<String>& Lines) {
  std::vector<uint8_t> Bytes;
  for (const String& L : Lines) {
    for (Char C : L) Bytes.push_back(static_cast<uint8_t>(C));
    Bytes.push_back(13);
    Bytes.push_back(10);
  }
  size_t I = 0;
  while (I < Bytes.size()) {
    // 600 bytes go out as blocks of 255, 255 and 90.
    size_t N = std::min<size_t>(255, Bytes.size() - I);
    WriteStreamByte(Stream, static_cast<uint8_t>(N));
    Stream.WriteBuffer(Bytes.data() + I, static_cast<int64_t>(N));
    I += N;
  }
  WriteStreamByte(Stream, 0);
}

void ReadTextBlocks(TStream& Stream, std::vector<String>& Lines) {
  Lines.clear();
  String Text;
  uint8_t Buf[255];
  for (;;) {
    uint8_t Len = 0;
    // A stream that ends here closes the text quietly; one that ends inside a block raises an
    // error.
    if (Stream.Read(&Len, 1) != 1 || Len == 0) break;
    ReadCheck(Stream, Buf, Len);
    for (int I = 0; I < Len; ++I) Text.push_back(static_cast<Char>(Buf[I]));
  }
  Lines = SplitTextLines(Text);
}

void SkipSubBlocks(TStream& Stream) {
  for (;;) {
    uint8_t Len = 0;
    if (Stream.Read(&Len, 1) != 1 || Len == 0) return;
    int64_t Left = Stream.Size() - Stream.Position();
    // The seek stops at the stream's end, where the next length read fails and ends the loop.
    Stream.Seek(std::min<int64_t>(Len, std::max<int64_t>(Left, 0)), soCurrent);
  }
}

std::vector<String> SplitTextLines(StringView Text) {
  std::vector<String> Lines;
  size_t Start = 0, I = 0;
  while (I < Text.size()) {
    Char C = Text[I];
    if (C == u'\r' || C == u'\n') {
      Lines.emplace_back(Text.substr(Start, I - Start));
      if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
      Start = ++I;
    } else {
      ++I;
    }
  }
  if (Start < Text.size()) Lines.emplace_back(Text.substr(Start));
  return Lines;
}

}  // namespace ht
