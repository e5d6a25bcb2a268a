/*
 * Moves GIF data between a stream and memory. The header reads its signature and screen descriptor
 * first, because a packed field there tells whether a colour table follows and how long it is;
 * saving rebuilds that field from the table. The image list reads block after block up to the
 * trailer. A colour table may hold spare storage, so FCount, not the vector's size, tells how many
 * colours it has.
 */
#include "htgif/gifstream.h"

#include <cstring>

#include "htgif/gifimage.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TGIFHeader, THtGIFPart)

HT_IMPLEMENT_SIMPLE_CLASS(TGIFColorTable, TGIFPersistent)

HT_IMPLEMENT_SIMPLE_CLASS(THtGIFPart, TGIFPersistent)

// ---- part lists -------------------------------------------------------------

THtGIFPartList::THtGIFPartList() : FItems(false) {}

THtGIFPartList::~THtGIFPartList() { Clear(); }

void THtGIFPartList::SaveToStream(TStream& Stream) {
  for (int I = 0; I < Count(); ++I) GetItem(I)->SaveToStream(Stream);
}

// A part already listed keeps its place. A second entry would make Clear delete it twice, and
// Insert has no such check of its own.
int THtGIFPartList::Add(THtGIFPart* Item) {
  int I = FItems.IndexOf(Item);
  if (I >= 0) return I;
  return FItems.Add(Item);
}

void THtGIFPartList::Insert(int Index, THtGIFPart* Item) { FItems.Insert(Index, Item); }
int THtGIFPartList::IndexOf(const THtGIFPart* Item) const { return FItems.IndexOf(Item); }
int THtGIFPartList::Remove(THtGIFPart* Item) { return FItems.Remove(Item); }

// Takes the part out before deleting it, so the list holds no dangling pointer while the
// destructor runs.
void THtGIFPartList::Delete(int Index) {
  THtGIFPart* Item = GetItem(Index);
  FItems.Delete(Index);
  delete Item;
}

void THtGIFPartList::Clear() {
  // Runs backwards so that removals do not shift parts still to come, and checks the count again
  // in case a destructor removes others.
  for (int I = Count() - 1; I >= 0; --I)
    if (I < Count()) Delete(I);
}

THtGIFPart* THtGIFPartList::GetItem(int Index) const {
  return static_cast<THtGIFPart*>(FItems.Items(Index));
}

void THtGIFPartList::SetItem(int Index, THtGIFPart* Item) { FItems.Put(Index, Item); }

THtGIFFrame* TGIFImageList::GetFrame(int Index) const {
  return static_cast<THtGIFFrame*>(GetItem(Index));
}

void TGIFImageList::SetFrame(int Index, THtGIFFrame* AFrame) { SetItem(Index, AFrame); }

namespace {
// Skips zero bytes; false at the end of the stream.
bool SkipZeros(TStream& Stream, uint8_t& B) {
  for (;;) {
    if (Stream.Read(&B, 1) != 1) return false;
    if (B != 0) return true;
  }
}
}  // namespace

// Starts at the first block: 0x21 opens an extension, 0x2C an image, and 0x3B is the trailer,
// which is left unread. A stream that ends without a trailer is accepted.
void TGIFImageList::LoadFromStream(TStream& Stream) {
  uint8_t B = 0;
  if (!SkipZeros(Stream, B)) return;
  for (;;) {
    if (B == 0x3B) {
      Stream.Seek(-1, soCurrent);
      return;
    }
    // Steps back so that the frame reads its own opening byte.
    Stream.Seek(-1, soCurrent);
    if (B != 0x21 && B != 0x2C) {
      Stream.Seek(-1, soCurrent);
      return;
    }
    auto* Frame = new THtGIFFrame(FImage);
    try {
      Frame->LoadFromStream(Stream);
    } catch (...) {
      delete Frame;
      throw;
    }
    // A frame with neither image nor extensions carries nothing and is dropped.
    if (Frame->Empty() && Frame->Extensions().Count() == 0) delete Frame;
    if (!SkipZeros(Stream, B)) return;
  }
}

// ---- colour tables ----------------------------------------------------------

void TGIFColorTable::Assign(TGIFPersistent* Source) {
  if (auto* Src = ObjectAs<TGIFColorTable>(Source)) {
    if (Src == this) return;
    ImportPalette(Src->Colors());
    // Copied after ImportPalette, which resets the flag through Clear.
    FOptimized = Src->FOptimized;
    Changed();
    return;
  }
  TGIFPersistent::Assign(Source);
}

// Appends even a duplicate; AddUnique avoids that. The flag falls because the order by usage may
// no longer hold.
int TGIFColorTable::Add(uint32_t Color) {
  if (FCount >= 256) GIFError(sTooManyColors);
  Grow(FCount + 1);
  FPalette[static_cast<size_t>(FCount)] = GIFColorOf(Color);
  int Result = FCount++;
  FOptimized = false;
  Changed();
  return Result;
}

int TGIFColorTable::IndexOf(uint32_t Color) const {
  TGIFColor C = GIFColorOf(Color);
  for (int I = 0; I < FCount; ++I)
    if (FPalette[static_cast<size_t>(I)] == C) return I;
  return -1;
}

int TGIFColorTable::AddUnique(uint32_t Color) {
  int I = IndexOf(Color);
  return I >= 0 ? I : Add(Color);
}

// Later colours move down, so index 5 becomes 4 when 2 is deleted. The blank entry at the end
// keeps the storage size unchanged.
void TGIFColorTable::Delete(int Index) {
  if (Index < 0 || Index >= FCount) GIFError(sBadColorIndex);
  FPalette.erase(FPalette.begin() + Index);
  FPalette.push_back(TGIFColor{});
  --FCount;
  FOptimized = false;
  Changed();
}

// An index outside the table reads as colour 0, and only an empty table is an error; SetColor
// rejects such an index.
uint32_t TGIFColorTable::GetColor(int Index) const {
  if (Index < 0 || Index >= FCount) {
    if (FCount == 0) GIFError(sEmptyColorMap);
    Index = 0;
  }
  return GIFColorValue(FPalette[static_cast<size_t>(Index)]);
}

void TGIFColorTable::SetColor(int Index, uint32_t Value) {
  if (Index < 0 || Index >= FCount) GIFError(sBadColorIndex);
  FPalette[static_cast<size_t>(Index)] = GIFColorOf(Value);
  Changed();
}

void TGIFColorTable::Clear() {
  FPalette.clear();
  FCount = 0;
  FOptimized = false;
}

void TGIFColorTable::ImportPalette(const TGIFPalette& Palette) {
  Clear();
  FPalette = Palette;
  if (FPalette.size() > 256) FPalette.resize(256);
  FCount = static_cast<int>(FPalette.size());
  Changed();
}

// The smallest width that can number all colours: 5 need 3 bits and 256 need 8. A single colour
// still gives 1.
int TGIFColorTable::BitsPerPixel() const {
  if (FCount == 0) return 0;
  int B = 1;
  while ((1 << B) < FCount) ++B;
  return B;
}

// Enlarges the storage, not FCount: first to 16 entries, then in steps of 32, so 17 gives 32 and
// 40 gives 64.
void TGIFColorTable::Grow(int N) {
  if (static_cast<int>(FPalette.size()) >= N) return;
  int Size = N <= 16 ? 16 : (N + 31) / 32 * 32;
  if (Size > 256) Size = 256;
  FPalette.resize(static_cast<size_t>(Size), TGIFColor{});
}

TGIFPalette TGIFColorTable::Colors() const {
  return TGIFPalette(FPalette.begin(), FPalette.begin() + FCount);
}

// Pads the table with zeros to a power of two, the only sizes GIF can express: 5 colours are
// written as 8 entries, 24 bytes.
void TGIFColorTable::SaveToStream(TStream& Stream) const {
  if (FCount == 0) return;
  int N = 1 << BitsPerPixel();
  std::vector<uint8_t> Bytes(static_cast<size_t>(N) * 3, 0);
  for (int I = 0; I < FCount; ++I) {
    const TGIFColor& C = FPalette[static_cast<size_t>(I)];
    Bytes[static_cast<size_t>(3 * I)] = C.Red;
    Bytes[static_cast<size_t>(3 * I + 1)] = C.Green;
    Bytes[static_cast<size_t>(3 * I + 2)] = C.Blue;
  }
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// ACount may be at most 256, the room in Bytes. FCount is set last, so the table counts as empty
// until the data is in.
void TGIFColorTable::LoadFromStream(TStream& Stream, int ACount) {
  Clear();
  Grow(ACount);
  uint8_t Bytes[768];
  ReadCheck(Stream, Bytes, int64_t(ACount) * 3);
  for (int I = 0; I < ACount; ++I)
    FPalette[static_cast<size_t>(I)] = TGIFColor{Bytes[3 * I], Bytes[3 * I + 1], Bytes[3 * I + 2]};
  FCount = ACount;
}

bool TGIFColorTable::SortByUsage() {
  if (FCount <= 1) return false;
  FOptimized = true;
  TGIFUsageList Pairs = CountUsage();
  // A fixed quicksort, descending by count: it decides the order of equal
  // counts.
  auto Sort = [&](auto& Self, int Lo, int Hi) -> void {
    while (Lo < Hi) {
      // Both scans stop at values equal to the pivot, so two colours used 4 times each change
      // places. Another sort could give a different palette.
      int Pivot = Pairs[static_cast<size_t>((Lo + Hi) / 2)].first;
      int I = Lo, J = Hi;
      do {
        while (Pairs[static_cast<size_t>(I)].first > Pivot) ++I;
        while (Pairs[static_cast<size_t>(J)].first < Pivot) --J;
        if (I <= J) {
          std::swap(Pairs[static_cast<size_t>(I)], Pairs[static_cast<size_t>(J)]);
          ++I;
          --J;
        }
      } while (I <= J);
      if (Lo < J) Self(Self, Lo, J);
      Lo = I;
    }
  };
  if (!Pairs.empty()) Sort(Sort, 0, static_cast<int>(Pairs.size()) - 1);
  bool Same = true;
  for (size_t K = 0; K < Pairs.size(); ++K)
    if (Pairs[K].second != static_cast<int>(K)) Same = false;
  if (Same) return true;
  // Map leads from old index to new. Counts 0, 5, 9 sort to old colours 2, 1, 0, so 2 maps to 0, 1
  // stays and 0 maps to 2; FCount then drops to 2.
  std::vector<uint8_t> Map(256, 0);
  for (size_t K = 0; K < Pairs.size(); ++K) Map[static_cast<size_t>(Pairs[K].second)] = static_cast<uint8_t>(K);
  MapIndices(Map);
  TGIFPalette Old = FPalette;
  for (size_t K = 0; K < Pairs.size(); ++K) FPalette[K] = Old[static_cast<size_t>(Pairs[K].second)];
  for (size_t K = 0; K < Pairs.size(); ++K)
    if (Pairs[K].first == 0) {
      FCount = static_cast<int>(K);
      break;
    }
  Changed();
  return true;
}

// ---- header -----------------------------------------------------------------

TGIFHeader::TGIFHeader(THtGifImage* GIFImage)
    : THtGIFPart(GIFImage), FColorTable(new TGIFGlobalColorTable(this)) {}

TGIFHeader::~TGIFHeader() { delete FColorTable; }

void TGIFHeader::Clear() {
  FColorTable->Clear();
  FScreenDescriptor = TGIFScreenDescriptor{};
}

void TGIFHeader::Assign(TGIFPersistent* Source) {
  if (auto* Src = ObjectAs<TGIFHeader>(Source)) {
    if (Src == this) return;
    FColorTable->Assign(Src->FColorTable);
    FScreenDescriptor = Src->FScreenDescriptor;
    return;
  }
  // A bare colour table is accepted too, and the screen descriptor is then reset.
  if (auto* Table = ObjectAs<TGIFColorTable>(Source)) {
    Clear();
    FColorTable->Assign(Table);
    return;
  }
  THtGIFPart::Assign(Source);
}

THtGIFVersion TGIFHeader::GetVersion() const {
  return FColorTable->Optimized() || FScreenDescriptor.AspectRatio != 0 ? gv89a : gv87a;
}

// An index past the table becomes 0. With an empty table there is nothing to compare with, and the
// value is just cut to a byte.
void TGIFHeader::SetBackgroundColorIndex(int Value) {
  if (Value >= FColorTable->Count() && FColorTable->Count() > 0) Value = 0;
  FScreenDescriptor.BackgroundColorIndex = static_cast<uint8_t>(Value);
}

uint32_t TGIFHeader::BackgroundColor() const {
  return FColorTable->GetColor(FScreenDescriptor.BackgroundColorIndex);
}

// May append to the table, and ends in the error from Add if the colour is new and 256 are
// present.
void TGIFHeader::SetBackgroundColor(uint32_t Value) {
  FScreenDescriptor.BackgroundColorIndex = static_cast<uint8_t>(FColorTable->AddUnique(Value));
}

// Bit 0x80 marks a table and 0x08 a sorted one; the depth less one goes into bits 4 to 6 and 0 to
// 2. Five unsorted colours need 3 bits, giving 0x80 + 0x20 + 0x02 = 0xA2.
void TGIFHeader::Prepare() {
  uint8_t P = 0;
  int B = FColorTable->BitsPerPixel();
  if (FColorTable->Count() > 0) {
    P |= 0x80;
    if (FColorTable->Optimized()) P |= 0x08;
  }
  P |= static_cast<uint8_t>(((B - 1) & 7) << 4);
  P |= static_cast<uint8_t>((B - 1) & 7);
  FScreenDescriptor.PackedFields = P;
}

void TGIFHeader::SaveToStream(TStream& Stream) {
  THtGIFVersion V = FImage->Version();
  if (V == gvUnknown) GIFError(sEmptyImage);
  Stream.WriteBuffer(V == gv87a ? "GIF87a" : "GIF89a", 6);
  // Has to precede the writes below, since the table may have changed after PackedFields was last
  // set.
  Prepare();
  Stream.WriteUInt16(FScreenDescriptor.ScreenWidth);
  Stream.WriteUInt16(FScreenDescriptor.ScreenHeight);
  WriteStreamByte(Stream, FScreenDescriptor.PackedFields);
  WriteStreamByte(Stream, FScreenDescriptor.BackgroundColorIndex);
  WriteStreamByte(Stream, FScreenDescriptor.AspectRatio);
  if (FScreenDescriptor.PackedFields & 0x80) FColorTable->SaveToStream(Stream);
}

void TGIFHeader::LoadFromStream(TStream& Stream) {
  int64_t Start = Stream.Position();
  uint8_t Sig[6];
  auto Matches = [&] {
    // The mask clears the bit that tells lower case from upper, so both pass. The three version
    // characters are not compared.
    return (Sig[0] & 0xDF) == 'G' && (Sig[1] & 0xDF) == 'I' && (Sig[2] & 0xDF) == 'F';
  };
  ReadCheck(Stream, Sig, 6);
  if (!Matches()) {
    // A short prefix (a length field) may stand before the signature.
    Stream.SetPosition(Start + 4);
    ReadCheck(Stream, Sig, 6);
    if (!Matches()) GIFError(sBadSignature);
  }
  uint8_t D[7];
  ReadCheck(Stream, D, 7);
  FScreenDescriptor.ScreenWidth = static_cast<uint16_t>(D[0] | (D[1] << 8));
  FScreenDescriptor.ScreenHeight = static_cast<uint16_t>(D[2] | (D[3] << 8));
  FScreenDescriptor.PackedFields = D[4];
  FScreenDescriptor.BackgroundColorIndex = D[5];
  FScreenDescriptor.AspectRatio = D[6];
  CheckGIFImageArea(FScreenDescriptor.ScreenWidth, FScreenDescriptor.ScreenHeight);
  // Mirrors Prepare: a size field of 2 gives 2 << 2 = 8 colours, and the range is 2 to 256.
  // Without the flag, colours from an earlier load must go.
  if (D[4] & 0x80) FColorTable->LoadFromStream(Stream, 2 << (D[4] & 7));
  else FColorTable->Clear();
}

}  // namespace ht
