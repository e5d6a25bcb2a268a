// LZW coding of GIF image data: the sub-block reader and writer, the bit
// reader, the decoder and the encoder.
#pragma once

#include <memory>

#include "htgif/gifcommon.h"
#include "htdictionary/dictionary.h"

namespace ht {

// A stream over another stream (not owned).
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& Stream) : FStream(Stream) {}
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

 protected:
  TStream& FStream;
};

// Reads the bytes of data sub-blocks, up to the terminator.
class TGIFReader : public TGIFStream {
 public:
  TGIFReader(TStream& Stream, int ABufferSize);
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Drops what is buffered and skips the remaining sub-blocks, terminator
  // included.
  void SkipData();
  // The terminator or the end of the stream was met and nothing is left.
  bool AtEnd() const { return FEOF && FBufferCount == 0; }

 private:
  void FillBuffer();

  std::unique_ptr<uint8_t[]> FBuffer;
  int FData = 0;  // index of the next unread byte
  int FBufferSize;
  int FBufferCount = 0;
  bool FEOF = false;
};

// Writes bytes as data sub-blocks of up to 255 bytes.
class TGIFWriter : public TGIFStream {
 public:
  explicit TGIFWriter(TStream& Stream) : TGIFStream(Stream) {}
  ~TGIFWriter() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  void WriteByte(uint8_t Value);
  void Flush();

 private:
  uint8_t FBuffer[256] = {};
  int FBufferCount = 1;
  bool FNeedsFlush = false;
};

// Codes of up to 15 bits, least significant bit first.
class TGIFBitReader {
 public:
  explicit TGIFBitReader(TStream& AStream);
  // The next Bits bits, or -1 when the data ends first.
  int ReadBits(int Bits);
  void SkipData();

 private:
  TGIFReader FStream;
  uint8_t FBuffer[256] = {};
  int FStartBit = 0;
  int FLastBit = 0;
  int FLastByte = 2;
  bool FEOF = false;
};

// Reads one image's LZW data (minimum code size byte, sub-blocks,
// terminator) into Data (Width x Height indices, rows from the top;
// interlaced data is stored de-interlaced). Data is first filled with
// FillValue; pixels the data does not reach keep it. Returns false, leaving
// Data empty, when there is no code size byte or it is above 12; the stream
// then stays at the first sub-block.
bool DecodeGIFImageData(TStream& Stream, int Width, int Height, bool Interlaced,
                        uint8_t FillValue, std::vector<uint8_t>& Data);

class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes one image's LZW data: minimum code size, sub-blocks, terminator.
  // Every index must be below AMaxColor ("Color not in color table").
  void Compress(TStream& AStream, int ABitsPerPixel, int AWidth, int AHeight,
                const uint8_t* AData, int AMaxColor, bool AInterlaced = false);

 protected:
  virtual void Output(int Code);
  virtual void Clear();
  virtual void DoCompress() = 0;
  // The next index in coding order (interlaced order when asked), or -1.
  int NextPixel();

  int MaxColor = 0;
  uint8_t BitsPerPixel = 0;
  TStream* Stream = nullptr;
  int Width = 0, Height = 0;
  const uint8_t* Data = nullptr;
  TGIFWriter* GIFStream = nullptr;
  uint32_t OutputBucket = 0;
  int OutputBits = 0;
  bool ClearFlag = false;
  int BitsPerCode = 0, InitialBitsPerCode = 0;
  int MaxCode = 0, ClearCode = 0, EOFCode = 0, BaseCode = 0;
  const uint8_t* Pixel = nullptr;
  int64_t cX = 0;  // pixels left
  int X = 0, Y = 0, Pass = 0;
  bool Interlaced = false;
};

class TLZWEncoder : public TGIFEncoder {
 protected:
  void Output(int Code) override;
  void Clear() override;
  void DoCompress() override;

 private:
  int FreeEntry = 0;
  std::unique_ptr<THtIdPointerDictionary> HashTable;
};

}  // namespace ht
