// The in-memory GIF document: header, frames with their descriptors,
// colour tables, indices and extensions; reading, writing, decoding frames
// to palette bitmaps and composing an animation into a 32-bit bitmap.
#pragma once

#include <memory>
#include <optional>

#include "htgif/gifbitmap.h"
#include "htgif/gifext.h"
#include "htgif/gifquant.h"
#include "htgif/gifstream.h"

namespace ht {

struct TGIFImageDescriptor {
  uint8_t Separator = 0x2C;
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t PackedFields = 0;
};

class THtGIFFrame : public THtGIFPart {
  HT_SIMPLE_CLASS(THtGIFFrame)

 public:
  // Joins the image's frame list.
  explicit THtGIFFrame(THtGifImage* GIFImage);
  // Leaves the image's frame list.
  ~THtGIFFrame() override;

  void Assign(TGIFPersistent* Source) override;
  THtGIFVersion GetVersion() const override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  void Clear();
  void MakeTransparent(int ColorIndex);
  uint8_t GetPixel(int X, int Y) const;
  void SetPixel(int X, int Y, uint8_t Value);
  uint8_t* GetScanline(int Y);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // Frame optimisation.
  void Crop();
  void Merge(THtGIFFrame* Previous);

  int Left() const { return FImageDescriptor.Left; }
  int Top() const { return FImageDescriptor.Top; }
  int Width() const { return FImageDescriptor.Width; }
  int Height() const { return FImageDescriptor.Height; }
  void SetLeft(int V) { SetBounds(V, Top(), Width(), Height()); }
  void SetTop(int V) { SetBounds(Left(), V, Width(), Height()); }
  void SetWidth(int V) { SetBounds(Left(), Top(), V, Height()); }
  void SetHeight(int V) { SetBounds(Left(), Top(), Width(), V); }
  TGIFRect BoundsRect() const { return {Left(), Top(), Left() + Width(), Top() + Height()}; }
  void SetBoundsRect(const TGIFRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  TGIFRect ClientRect() const { return {0, 0, Width(), Height()}; }
  bool Interlaced() const { return FImageDescriptor.PackedFields & 0x40; }
  void SetInterlaced(bool Value);
  TGIFLocalColorTable& ColorTable() { return *FColorTable; }
  TGIFColorTable& ActiveColorTable();
  uint8_t* Data() { return FData.data(); }
  const uint8_t* Data() const { return FData.data(); }
  int DataSize() const { return static_cast<int>(FData.size()); }
  TGIFExtensionList& Extensions() { return *FExtensions; }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
  void SetGraphicControlExtension(TGIFGraphicControlExtension* Value) { FGCE = Value; }
  int ColorResolution() const { return BitsPerPixel() - 1; }
  int BitsPerPixel() const { return FColorTable->BitsPerPixel(); }
  // Nil when Empty; made on first use.
  TGifBitmap* Bitmap();
  void SetBitmap(TGifBitmap* Value);
  bool HasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool Value);
  TGIFPalette Palette();
  void SetPalette(const TGIFPalette& Value);
  void DropPalette() { FLocalPalette.reset(); }
  void FreeBitmap() { FBitmap.reset(); }
  bool Empty() const;
  bool Transparent() const;
  int Delay() const;
  void SetDelay(int Value);
  TGIFImageDescriptor& Descriptor() { return FImageDescriptor; }

 protected:
  void AssignTo(TGIFPersistent* Dest) override;

 private:
  void CreateBitmap();
  void PrepareDescriptor();
  void WriteImageData(TStream& Stream);
  void AssignFromBitmap(TGifBitmap& Source);
  uint8_t ClearValue() const;

  std::unique_ptr<TGifBitmap> FBitmap;
  std::optional<TGIFPalette> FLocalPalette;
  std::vector<uint8_t> FData;
  TGIFLocalColorTable* FColorTable;
  TGIFImageDescriptor FImageDescriptor;
  TGIFExtensionList* FExtensions;
  TGIFGraphicControlExtension* FGCE = nullptr;
};

enum TGIFOptimizeOption { ooCrop, ooMerge, ooCleanup, ooColorTable };
using TGIFOptimizeOptions = TSet<TGIFOptimizeOption, 4>;

class THtGifImage : public TGIFPersistent {
  HT_SIMPLE_CLASS(THtGifImage)

 public:
  THtGifImage();
  ~THtGifImage() override;
  THtGifImage(const THtGifImage&) = delete;
  THtGifImage& operator=(const THtGifImage&) = delete;

  void Assign(TGIFPersistent* Source) override;
  virtual void SaveToFile(const String& FileName);

  void Clear();
  void LoadFromStream(TStream& Stream);
  void LoadfromFile(const String& FileName);
  void SaveToStream(TStream& Stream);
  // A new frame per source frame (image), or one new frame (frame, bitmap);
  // "Object type not supported for operation" for anything else.
  THtGIFFrame* Add(TGIFPersistent* Source);
  void Pack();
  void OptimizeColorTable();
  void Optimize(TGIFOptimizeOptions Options, TColorReduction ColorReduction = rmNone,
                TDitherMode DitherMode = dmNearest, int ReductionBits = 8);
  uint32_t EffectiveBackgroundColor();
  // Turns a device-independent bitmap (information header, palette,
  // pixels) into the bytes of a GIF file.
  static void ConvertDIB(TStream& ST, std::vector<uint8_t>& Data, bool Flip, bool Transparent);

  TGIFGlobalColorTable& GlobalColorTable() { return FHeader->ColorTable(); }
  TGIFHeader& Header() { return *FHeader; }
  THtGIFVersion Version() const;
  TGIFImageList& Frames() { return *FFrames; }
  int ColorResolution() const;
  int BitsPerPixel() const;
  int BackgroundColorIndex() const { return FHeader->BackgroundColorIndex(); }
  void SetBackgroundColorIndex(int Value);
  uint32_t BackgroundColor() const;
  void SetBackgroundColor(uint32_t Value);
  int AspectRatio() const { return FHeader->AspectRatio(); }
  void SetAspectRatio(int Value);
  bool IsTransparent() const;
  void SetTransparent(bool Value) { FTransparent = Value; }
  uint32_t DrawBackgroundColor() const { return FDrawBackgroundColor; }
  void SetDrawBackgroundColor(uint32_t Value) { FDrawBackgroundColor = Value; }
  TColorReduction ColorReduction() const { return FColorReduction; }
  void SetColorReduction(TColorReduction Value) { FColorReduction = Value; }
  TDitherMode DitherMode() const { return FDitherMode; }
  void SetDitherMode(TDitherMode Value) { FDitherMode = Value; }
  int ReductionBits() const { return FReductionBits; }
  void SetReductionBits(int Value);
  // Nil when Empty; composes frame 0 when nothing is composed yet.
  TGifBitmap* Bitmap();
  // The size of what Bitmap gives, known before composing: a single
  // frame's own size, else the logical screen's.
  TGIFRect BitmapRect() const;
  int Width() const { return FHeader->Width(); }
  void SetWidth(int Value);
  int Height() const { return FHeader->Height(); }
  void SetHeight(int Value);
  bool Empty() const { return FFrames->Count() == 0; }
  TGIFPalette Palette();
  void SetPalette(const TGIFPalette& Value);
  void DropPalette() { FGlobalPalette.reset(); }
  int FrameIndex() const { return FFrameIndex; }
  void SetFrameIndex(int Value);
  // The part of the composed bitmap that composing wrote since the last
  // call (all of it after composing started afresh), and then nothing: a
  // copy of the composed bitmap need only bring that part up to date.
  TGIFRect TakeChangedRect();
  int LoopCount() const;

  bool Modified = false;
  // Pixels of composed screens made or cleared on this thread; tests
  // compare it with a picture's size to see that no screen is composed in
  // vain.
  static inline thread_local int64_t ComposedPixels = 0;

 private:
  void FreeComposed();

  bool IsInsideGetPalette = false;
  TGIFImageList* FFrames;
  TGIFHeader* FHeader;
  std::optional<TGIFPalette> FGlobalPalette;
  TColorReduction FColorReduction = rmQuantize;
  int FReductionBits = 8;
  std::unique_ptr<TGifBitmap> FBitmap;
  uint32_t FDrawBackgroundColor = 0x1FFFFFFF;
  TDitherMode FDitherMode = dmFloydSteinberg;
  bool FTransparent = true;
  int FFrameIndex = -1;
  TGIFRect FChangedRect;
  // What lay under the last composed frame when its disposal restores the
  // previous state.
  TGIFRect FSavedRect;
  std::vector<uint32_t> FSavedPixels;
  bool FHasSaved = false;
};

}  // namespace ht
