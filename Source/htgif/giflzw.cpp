/*
 * Turns palette indices into the LZW data of a GIF image and back. Decoding pulls codes through a
 * bit reader fed by a reader that strips the sub-block lengths; the decoder rebuilds its string
 * table as it goes and hands out one pixel at a time. Encoding runs the other way, from pixels
 * through a hash of known strings to codes packed into sub-blocks. Both sides must widen their
 * codes after the same code, or everything behind it is misread. A successful decode leaves the
 * source stream behind the image's terminator.
 */
#include "htgif/giflzw.h"

#include <cstring>

namespace ht {

// ---- sub-block streams ------------------------------------------------------

int64_t TGIFStream::Seek(int64_t, TSeekOrigin) { return 0; }
void TGIFStream::SetSize(int64_t) {}

// ABufferSize must be at least 255, since FillBuffer takes in whole sub-blocks and a larger one
// would never fit.
TGIFReader::TGIFReader(TStream& Stream, int ABufferSize)
    : TGIFStream(Stream), FBuffer(new uint8_t[static_cast<size_t>(ABufferSize)]),
      FBufferSize(ABufferSize) {}

// Slides the unread bytes to the front, then appends whole sub-blocks until the next one no longer
// fits.
void TGIFReader::FillBuffer() {
  HT_ASSERT(FData >= 0 && FBufferCount >= 0 && FData + FBufferCount <= FBufferSize, "giflzw");
  if (FBufferCount > 0 && FData > 0)
    std::memmove(FBuffer.get(), FBuffer.get() + FData, static_cast<size_t>(FBufferCount));
  FData = 0;
  while (!FEOF && FBufferCount < FBufferSize) {
    uint8_t Len = 0;
    if (FStream.Read(&Len, 1) != 1 || Len == 0) {
      FEOF = true;
      break;
    }
    int64_t Left = FStream.Size() - FStream.Position();
    // A block cut short by the end of the stream is read as far as it goes; the next length byte
    // then fails and sets FEOF.
    int Size = static_cast<int>(std::min<int64_t>(Len, std::max<int64_t>(Left, 0)));
    if (Size > FBufferSize - FBufferCount) {
      // The length byte is given back, so the next call meets this block from its start.
      FStream.Seek(-1, soCurrent);
      break;
    }
    int64_t Got = FStream.Read(FBuffer.get() + FBufferCount, Size);
    FBufferCount += static_cast<int>(std::max<int64_t>(Got, 0));
    if (Got < Size) FEOF = true;
  }
  HT_ASSERT(FBufferCount >= 0 && FBufferCount <= FBufferSize, "giflzw");
}

int64_t TGIFReader::Read(void* Buffer, int64_t Count) {
  auto* Dst = static_cast<uint8_t*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    if (FBufferCount == 0) {
      if (FEOF) break;
      FillBuffer();
      if (FBufferCount == 0) break;
    }
    int N = static_cast<int>(std::min<int64_t>(FBufferCount, Count - Done));
    std::memcpy(Dst + Done, FBuffer.get() + FData, static_cast<size_t>(N));
    FData += N;
    FBufferCount -= N;
    Done += N;
  }
  return Done;
}

int64_t TGIFReader::Write(const void*, int64_t) { return 0; }

void TGIFReader::SkipData() {
  FData = 0;
  FBufferCount = 0;
  // With FEOF set the terminator is already consumed, and skipping again would swallow what
  // follows the image.
  if (!FEOF) SkipSubBlocks(FStream);
  FEOF = true;
}

TGIFWriter::~TGIFWriter() {
  try {
    // A destructor must not throw, so a failed write is dropped here; a caller that needs to see
    // it calls Flush first.
    Flush();
  } catch (...) {
  }
}

int64_t TGIFWriter::Read(void*, int64_t) { return 0; }

int64_t TGIFWriter::Write(const void* Buffer, int64_t Count) {
  const auto* Src = static_cast<const uint8_t*>(Buffer);
  int64_t Left = Count;
  while (Left > 0) {
    // Slot 0 is kept for the length, so a full buffer of 256 holds 255 data bytes.
    int N = static_cast<int>(std::min<int64_t>(256 - FBufferCount, Left));
    std::memcpy(FBuffer + FBufferCount, Src, static_cast<size_t>(N));
    FBufferCount += N;
    Src += N;
    Left -= N;
    FNeedsFlush = true;
    if (FBufferCount == 256) Flush();
  }
  return Count;
}

void TGIFWriter::WriteByte(uint8_t Value) {
  FBuffer[FBufferCount++] = Value;
  FNeedsFlush = true;
  if (FBufferCount == 256) Flush();
}

void TGIFWriter::Flush() {
  // A count of 1 means no data; writing it would give a block of length 0, which is the
  // terminator.
  if (FBufferCount > 1) {
    FBuffer[0] = static_cast<uint8_t>(FBufferCount - 1);
    FStream.WriteBuffer(FBuffer, FBufferCount);
  }
  FBufferCount = 1;
  FNeedsFlush = false;
}

// ---- bit reader -------------------------------------------------------------

TGIFBitReader::TGIFBitReader(TStream& AStream) : FStream(AStream, 4096) {}

int TGIFBitReader::ReadBits(int Bits) {
  if (Bits > 15) GIFError(sCodeTooLarge);
  // A code that ends exactly on the last bit held is still delivered, so
  // data that stops without an end code keeps its final pixels.
  if (FLastBit - FStartBit < Bits) {
    if (FEOF) return -1;
    // At most 14 bits are left over, so two carried bytes are enough. With 2048 bits held, a start
    // at 2040 and 12 bits wanted, the start becomes 2040 - 2048 + 16 = 8, the second carried byte.
    // On the first call it becomes 16, past both empty slots.
    FBuffer[0] = FBuffer[FLastByte - 2];
    FBuffer[1] = FBuffer[FLastByte - 1];
    int Got = static_cast<int>(FStream.Read(FBuffer + 2, 254));
    FLastByte = Got + 2;
    FStartBit = FStartBit - FLastBit + 16;
    FLastBit = 8 * FLastByte;
    if (FLastBit - FStartBit < Bits) return -1;
    FEOF = FStream.AtEnd();
  }
  int First = FStartBit >> 3;
  if (First > 255) GIFError(sBitBufferIndex);
  int Shift = FStartBit & 7;
  int Needed = (Shift + Bits + 7) >> 3;
  uint32_t V = 0;
  for (int I = 0; I < Needed; ++I) V |= uint32_t(FBuffer[First + I]) << (8 * I);
  FStartBit += Bits;
  return static_cast<int>((V >> Shift) & ((1u << Bits) - 1));
}

void TGIFBitReader::SkipData() {
  FStream.SkipData();
  FEOF = true;
}

// ---- decoder ----------------------------------------------------------------

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kStackSize = 8192;

// A table entry is a string kept as a shorter string (Prefix) plus its last pixel (Suffix).
// Unwinding yields the pixels last to first, so they go through Stack to come out in order.
struct TLZWDecoder {
  TGIFBitReader* Bits = nullptr;
  int MinCodeSize = 0;
  int ClearCode = 0;
  int EndCode = 0;
  int Width = 0;
  int NextFree = 0;
  int Limit = 0;
  int PrevCode = 0;
  int FirstPixel = 0;
  bool FirstRead = true;
  int Prefix[kMaxCodes];
  int Suffix[kMaxCodes];
  int Stack[kStackSize];
  int SP = 0;

  void Push(int V) {
    if (SP >= kStackSize) GIFError(sInvalidData);
    Stack[SP++] = V;
  }

  int FirstLZWPixel(int Code) {
    while (Code >= ClearCode) {
      Push(Suffix[Code]);
      // This catches an entry that names itself; a longer loop ends when Push runs out of stack.
      if (Prefix[Code] == Code) GIFError(sDecodeCircular);
      Code = Prefix[Code];
    }
    return Code;
  }

  int NextLZWCode() {
    int Code;
    if (FirstRead) {
      FirstRead = false;
      // Acting as if a clear code came first sets up the tables even when the data does not begin
      // with one.
      Code = ClearCode;
    } else {
      Code = Bits->ReadBits(Width);
    }
    if (Code < 0) return Code;
    if (Code == ClearCode) {
      // A minimum code size of 12 gives 4096 and is refused here, so 11 is the largest that
      // decodes.
      if (ClearCode >= kMaxCodes) GIFError(sClearCodeTooLarge);
      std::memset(Prefix, 0, sizeof(Prefix));
      for (int I = 0; I < ClearCode; ++I) Suffix[I] = I;
      Width = MinCodeSize + 1;
      Limit = 2 * ClearCode;
      NextFree = ClearCode + 2;
      SP = 0;
      do Code = Bits->ReadBits(Width);
      while (Code == ClearCode);
      // An end code straight after a clear ends the data like any other.
      if (Code < 0 || Code == EndCode) return -1;
      PrevCode = FirstPixel = Code;
      return Code;
    }
    if (Code == EndCode) return -1;
    int InCode = Code;
    // The code may name the very entry about to be made: the previous string plus its own first
    // pixel. With 8-bit pixels, codes 5 and 258 after a clear give 5, then 5 5, and entry 258 is
    // stored below.
    if (Code >= NextFree) {
      Push(FirstPixel);
      Code = PrevCode;
    }
    Code = FirstLZWPixel(Code);
    FirstPixel = Suffix[Code];
    Push(FirstPixel);
    if (NextFree <= kMaxCodes - 1) {
      Prefix[NextFree] = PrevCode;
      Suffix[NextFree] = FirstPixel;
      ++NextFree;
      // With 8-bit pixels codes start at 9 bits and turn to 10 once NextFree reaches 512. At 12
      // bits Limit is 4096 and growth stops; a full table stays in use until the next clear code.
      if (NextFree >= Limit && Limit <= kMaxCodes - 1) {
        Limit *= 2;
        ++Width;
      }
    }
    PrevCode = InCode;
    return Stack[--SP];
  }

  int NextLZWPixel() {
    if (SP > 0) return Stack[--SP];
    return NextLZWCode();
  }
};

}  // namespace

bool DecodeGIFImageData(TStream& Stream, int Width, int Height, bool Interlaced,
                        uint8_t FillValue, std::vector<uint8_t>& Data) {
  Data.clear();
  uint8_t S = 0;
  if (Stream.Read(&S, 1) != 1) return false;
  if (S > 12) return false;
  if (Width < 0) Width = 0;
  if (Height < 0) Height = 0;
  CheckGIFImageArea(Width, Height);
  Data.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), FillValue);
  auto Dec = std::make_unique<TLZWDecoder>();
  TGIFBitReader Bits(Stream);
  Dec->Bits = &Bits;
  Dec->MinCodeSize = S;
  Dec->ClearCode = 1 << S;
  Dec->EndCode = Dec->ClearCode + 1;
  Dec->NextFree = Dec->ClearCode + 2;
  Dec->Width = S + 1;
  Dec->Limit = 2 * Dec->ClearCode;
  uint8_t* Out = Data.data();
  auto DecodeRow = [&](uint8_t* Row) -> bool {
    for (int X = 0; X < Width; ++X) {
      int P = Dec->NextLZWPixel();
      if (P < 0) return false;
      Row[X] = static_cast<uint8_t>(P);
    }
    return true;
  };
  if (Width > 0 && Height > 0) {
    if (!Interlaced) {
      size_t N = Data.size();
      for (size_t I = 0; I < N; ++I) {
        int P = Dec->NextLZWPixel();
        if (P < 0) break;
        Out[I] = static_cast<uint8_t>(P);
      }
    } else {
      // For a height of 10 the passes bring rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
      static constexpr int Start[4] = {0, 4, 2, 1};
      static constexpr int Step[4] = {8, 8, 4, 2};
      bool More = true;
      for (int Pass = 0; Pass < 4 && More; ++Pass)
        for (int Y = Start[Pass]; Y < Height && More; Y += Step[Pass])
          More = DecodeRow(Out + static_cast<size_t>(Y) * static_cast<size_t>(Width));
    }
  }
  Bits.SkipData();
  return true;
}

// ---- encoder ----------------------------------------------------------------

void TGIFEncoder::Compress(TStream& AStream, int ABitsPerPixel, int AWidth, int AHeight,
                           const uint8_t* AData, int AMaxColor, bool AInterlaced) {
  MaxColor = AMaxColor;
  // GIF codes two-colour images with a minimum code size of 2.
  BitsPerPixel = static_cast<uint8_t>(ABitsPerPixel < 2 ? 2 : ABitsPerPixel);
  Stream = &AStream;
  Width = AWidth;
  Height = AHeight;
  Data = AData;
  Interlaced = AInterlaced;
  WriteStreamByte(AStream, BitsPerPixel);
  InitialBitsPerCode = BitsPerCode = BitsPerPixel + 1;
  MaxCode = (1 << BitsPerCode) - 1;
  ClearCode = 1 << BitsPerPixel;
  EOFCode = ClearCode + 1;
  BaseCode = ClearCode + 2;
  OutputBucket = 0;
  OutputBits = 0;
  ClearFlag = false;
  Pixel = AData;
  cX = int64_t(AWidth) * AHeight;
  X = Y = Pass = 0;
  {
    // Writer has to empty its last sub-block before the terminator goes straight to AStream.
    TGIFWriter Writer(AStream);
    GIFStream = &Writer;
    if (AData && AWidth > 0 && AHeight > 0) DoCompress();
    Output(EOFCode);
    Writer.Flush();
    GIFStream = nullptr;
  }
  WriteStreamByte(AStream, 0);
}

int TGIFEncoder::NextPixel() {
  if (cX <= 0) return -1;
  --cX;
  if (!Interlaced) return *Pixel++;
  static constexpr int Start[4] = {0, 4, 2, 1};
  static constexpr int Step[4] = {8, 8, 4, 2};
  int V = Data[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
  if (++X >= Width) {
    X = 0;
    Y += Step[Pass];
    // Passes without rows are skipped: with a height of 3, row 0 is followed by row 2, then row 1.
    while (Y >= Height && Pass < 3) {
      ++Pass;
      Y = Start[Pass];
    }
  }
  return V;
}

void TGIFEncoder::Output(int Code) {
  OutputBucket |= uint32_t(Code) << OutputBits;
  OutputBits += BitsPerCode;
  while (OutputBits >= 8) {
    GIFStream->WriteByte(static_cast<uint8_t>(OutputBucket));
    OutputBucket >>= 8;
    OutputBits -= 8;
  }
  if (Code == EOFCode && OutputBits > 0) {
    GIFStream->WriteByte(static_cast<uint8_t>(OutputBucket));
    OutputBucket = 0;
    OutputBits = 0;
  }
}

void TGIFEncoder::Clear() {
  // The flag must be set before the call, because the overriding Output resets the code width when
  // it sees it, after writing the clear code at the old width.
  ClearFlag = true;
  Output(ClearCode);
}

void TLZWEncoder::Output(int Code) {
  TGIFEncoder::Output(Code);
  if (ClearFlag) {
    BitsPerCode = InitialBitsPerCode;
    MaxCode = (1 << BitsPerCode) - 1;
    ClearFlag = false;
  } else if (FreeEntry > MaxCode) {
    // DoCompress adds its new entry after this call, so the width changes after the same code as
    // in the decoder, whose table runs one entry behind.
    ++BitsPerCode;
    MaxCode = BitsPerCode == 12 ? 4096 : (1 << BitsPerCode) - 1;
  }
}

void TLZWEncoder::Clear() {
  TGIFEncoder::Clear();
  HashTable->Clear(8192);
  FreeEntry = ClearCode + 2;
}

void TLZWEncoder::DoCompress() {
  HashTable = std::make_unique<THtIdPointerDictionary>(8192);
  Clear();
  int Prefix = NextPixel();
  if (Prefix >= MaxColor) GIFError(sInvalidColor);
  // Four pixels of 1 at 2 bits (clear 4, end 5, first free 6) give the codes 4 1 6 1, and Compress
  // adds the 5.
  for (int P = NextPixel(); P >= 0; P = NextPixel()) {
    if (P >= MaxColor) GIFError(sInvalidColor);
    // P is below 256, so each pair of prefix and pixel has its own key. Stored codes are at least
    // 6, which keeps them apart from the null of a failed lookup.
    int32_t Key = Prefix * 256 + P;
    void* Found = HashTable->FindId(Key);
    if (Found) {
      Prefix = static_cast<int>(reinterpret_cast<intptr_t>(Found));
      continue;
    }
    Output(Prefix);
    Prefix = P;
    if (FreeEntry > 4094) {
      Clear();
    } else {
      HashTable->Put(Key, reinterpret_cast<void*>(static_cast<intptr_t>(FreeEntry)));
      ++FreeEntry;
    }
  }
  Output(Prefix);
  HashTable.reset();
}

}  // namespace ht
