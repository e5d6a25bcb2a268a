// The containers of a parsed GIF stream: parts and part lists, colour
// tables and the header (signature, logical screen descriptor, global
// colour table).
#pragma once

#include <utility>

#include "htgif/gifcommon.h"
#include "htutils/lists.h"

namespace ht {

class THtGifImage;
class THtGIFFrame;

class THtGIFPart : public TGIFPersistent {
  HT_SIMPLE_CLASS(THtGIFPart)

 public:
  explicit THtGIFPart(THtGifImage* AImage) : FImage(AImage) {}
  virtual THtGIFVersion GetVersion() const { return gv87a; }
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;

  THtGifImage* Image() const { return FImage; }
  THtGIFVersion Version() const { return GetVersion(); }

 protected:
  THtGifImage* FImage;
};

// A list of parts that frees its items itself.
class THtGIFPartList : public TObject {
 public:
  THtGIFPartList();
  THtGIFPartList(const THtGIFPartList&) = delete;
  THtGIFPartList& operator=(const THtGIFPartList&) = delete;
  ~THtGIFPartList() override;

  virtual THtGifImage* GetImage() const = 0;
  virtual void SaveToStream(TStream& Stream);
  virtual void LoadFromStream(TStream& Stream) = 0;

  // An item already in the list is not added twice; returns its index.
  int Add(THtGIFPart* Item);
  void Insert(int Index, THtGIFPart* Item);
  int IndexOf(const THtGIFPart* Item) const;
  // Takes the item out without freeing it.
  int Remove(THtGIFPart* Item);
  // Takes the item out and frees it.
  void Delete(int Index);
  void Clear();
  THtGIFPart* GetItem(int Index) const;
  void SetItem(int Index, THtGIFPart* Item);
  int Count() const { return FItems.Count(); }
  THtGifImage* Image() const { return GetImage(); }

 protected:
  THtObjectList FItems;
};

class TGIFImageList : public THtGIFPartList {
 public:
  explicit TGIFImageList(THtGifImage* AImage) : FImage(AImage) {}
  THtGifImage* GetImage() const override { return FImage; }
  void LoadFromStream(TStream& Stream) override;
  THtGIFFrame* GetFrame(int Index) const;
  void SetFrame(int Index, THtGIFFrame* AFrame);
  THtGIFFrame* operator[](int Index) const { return GetFrame(Index); }

 private:
  THtGifImage* FImage;
};

// One usage pair per colour: (pixel count, colour index).
using TGIFUsageList = std::vector<std::pair<int, int>>;

class TGIFColorTable : public TGIFPersistent {
  HT_SIMPLE_CLASS(TGIFColorTable)

 public:
  TGIFColorTable() = default;
  TGIFColorTable(const TGIFColorTable&) = delete;
  TGIFColorTable& operator=(const TGIFColorTable&) = delete;

  void Assign(TGIFPersistent* Source) override;

  virtual TGIFUsageList CountUsage() = 0;
  virtual void MapIndices(const std::vector<uint8_t>& Map) = 0;
  // Sorts the table by use, renumbers the pixels, drops unused colours.
  virtual bool Optimize() { return SortByUsage(); }
  virtual void Changed() = 0;

  // "Too many colors" for a full table; returns the new index.
  int Add(uint32_t Color);
  int IndexOf(uint32_t Color) const;
  int AddUnique(uint32_t Color);
  void Delete(int Index);
  uint32_t GetColor(int Index) const;
  void SetColor(int Index, uint32_t Value);
  void Clear();
  void ImportPalette(const TGIFPalette& Palette);
  // Grows the array to hold N entries: 16, or N rounded up to 32, at most 256.
  void Grow(int N);
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream, int ACount);

  const TGIFPalette& Data() const { return FPalette; }
  // The entries in use (Count of them).
  TGIFPalette Colors() const;
  int Count() const { return FCount; }
  bool Optimized() const { return FOptimized; }
  void SetOptimized(bool Value) { FOptimized = Value; }
  int BitsPerPixel() const;

 protected:
  bool SortByUsage();

  TGIFPalette FPalette;
  int FCount = 0;
  bool FOptimized = false;
};

class TGIFHeader;

class TGIFGlobalColorTable : public TGIFColorTable {
 public:
  explicit TGIFGlobalColorTable(TGIFHeader* AHeader) : FHeader(AHeader) {}
  TGIFUsageList CountUsage() override;
  void MapIndices(const std::vector<uint8_t>& Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorTable : public TGIFColorTable {
 public:
  explicit TGIFLocalColorTable(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  TGIFUsageList CountUsage() override;
  void MapIndices(const std::vector<uint8_t>& Map) override;
  void Changed() override;

 private:
  THtGIFFrame* FFrame;
};

struct TGIFScreenDescriptor {
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
  uint8_t PackedFields = 0;
  uint8_t BackgroundColorIndex = 0;
  uint8_t AspectRatio = 0;
};

class TGIFHeader : public THtGIFPart {
  HT_SIMPLE_CLASS(TGIFHeader)

 public:
  explicit TGIFHeader(THtGifImage* GIFImage);
  ~TGIFHeader() override;

  void Assign(TGIFPersistent* Source) override;
  THtGIFVersion GetVersion() const override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  void Clear();
  // Recomputes the packed fields from the global table.
  void Prepare();

  int Width() const { return FScreenDescriptor.ScreenWidth; }
  void SetWidth(int Value) { FScreenDescriptor.ScreenWidth = static_cast<uint16_t>(Value); }
  int Height() const { return FScreenDescriptor.ScreenHeight; }
  void SetHeight(int Value) { FScreenDescriptor.ScreenHeight = static_cast<uint16_t>(Value); }
  int BackgroundColorIndex() const { return FScreenDescriptor.BackgroundColorIndex; }
  void SetBackgroundColorIndex(int Value);
  uint32_t BackgroundColor() const;
  void SetBackgroundColor(uint32_t Value);
  int AspectRatio() const { return FScreenDescriptor.AspectRatio; }
  void SetAspectRatio(int Value) { FScreenDescriptor.AspectRatio = static_cast<uint8_t>(Value); }
  uint8_t PackedFields() const { return FScreenDescriptor.PackedFields; }
  TGIFGlobalColorTable& ColorTable() { return *FColorTable; }
  int BitsPerPixel() const { return FColorTable->BitsPerPixel(); }

 private:
  TGIFScreenDescriptor FScreenDescriptor;
  TGIFGlobalColorTable* FColorTable;
};

}  // namespace ht
