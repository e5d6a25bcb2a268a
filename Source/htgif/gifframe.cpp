// THtGIFFrame: descriptor, indices, local table, extensions; reading and
// writing its image block and decoding it to a palette bitmap.
#include <cstdlib>
#include <cstring>

#include "htgif/gifimage.h"
#include "htgif/giflzw.h"

namespace ht {

// Holds one GIF frame as a buffer of 8-bit colour indices, one byte per pixel in display order,
// and converts it to and from GIF blocks and bitmaps. Loading, bitmap assignment and SetPixel fill
// the index buffer; the palette bitmap is a cached view, built on demand and dropped when SetPixel
// or a resize changes the indices. Colours come from the frame's own table when it has entries,
// otherwise from the image's global table. A frame is listed in its image from construction to
// destruction, and resizing it can enlarge the image's screen.
HT_IMPLEMENT_SIMPLE_CLASS(THtGIFFrame, THtGIFPart)

THtGIFFrame::THtGIFFrame(THtGifImage* GIFImage)
    : THtGIFPart(GIFImage),
      FColorTable(new TGIFLocalColorTable(this)),
      FExtensions(new TGIFExtensionList(this)) {
  // The frame lists itself, so code that creates one must not add it again, and deleting it is
  // enough to take it off the list.
  FImage->Frames().Add(this);
}

THtGIFFrame::~THtGIFFrame() {
  FImage->Frames().Remove(this);
  Clear();
  delete FExtensions;
  delete FColorTable;
}

void THtGIFFrame::Clear() {
  FExtensions->Clear();
  FColorTable->Clear();
  FData.clear();
  FData.shrink_to_fit();
  // Only position and size are reset; PackedFields keeps its bits, including the interlace flag.
  FImageDescriptor.Left = FImageDescriptor.Top = FImageDescriptor.Width = FImageDescriptor.Height = 0;
  // FGCE refers to one of the frame's extensions, so it must not outlive the list contents cleared
  // above.
  FGCE = nullptr;
  FBitmap.reset();
  FLocalPalette.reset();
}

// With neither table filled, the empty local table is returned, so callers get a valid reference
// and must cope with a Count of 0.
TGIFColorTable& THtGIFFrame::ActiveColorTable() {
  if (FColorTable->Count() > 0) return *FColorTable;
  if (FImage->GlobalColorTable().Count() > 0) return FImage->GlobalColorTable();
  return *FColorTable;
}

THtGIFVersion THtGIFFrame::GetVersion() const {
  if (FColorTable->Optimized()) return gv89a;
  for (int I = 0; I < FExtensions->Count(); ++I)
    if (FExtensions->GetExtension(I)->Version() == gv89a) return gv89a;
  return gv87a;
}

bool THtGIFFrame::Empty() const { return FData.empty() || Width() == 0 || Height() == 0; }

bool THtGIFFrame::Transparent() const { return FGCE && FGCE->Transparent(); }

// Fill value for new pixels: the transparent index if there is one, so that untouched areas let
// the frames below show through.
uint8_t THtGIFFrame::ClearValue() const {
  return Transparent() ? static_cast<uint8_t>(FGCE->TransparentColorIndex()) : 0;
}

// A missing extension and a stored delay of 0 both read as 10; the stored value itself is not
// changed.
int THtGIFFrame::Delay() const {
  if (!FGCE || FGCE->Delay() == 0) return 10;
  return FGCE->Delay();
}

void THtGIFFrame::SetDelay(int Value) {
  // The new object is not kept here: the next line relies on its construction having set FGCE.
  if (!FGCE) new TGIFGraphicControlExtension(this);
  FGCE->SetDelay(Value);
}

void THtGIFFrame::SetInterlaced(bool Value) {
  // FData stays in display order either way; the flag matters only when image data is decoded or
  // encoded.
  if (Value) FImageDescriptor.PackedFields |= 0x40;
  else FImageDescriptor.PackedFields &= static_cast<uint8_t>(~0x40);
}

void THtGIFFrame::MakeTransparent(int ColorIndex) {
  auto* G = new TGIFGraphicControlExtension(this);
  G->SetTransparentColorIndex(ColorIndex);
  G->SetTransparent(true);
}

uint8_t THtGIFFrame::GetPixel(int X, int Y) const {
  if (X < 0 || X >= Width() || Y < 0 || Y >= Height() || FData.empty()) GIFError(sInvalidPixel);
  return FData[static_cast<size_t>(Y) * static_cast<size_t>(Width()) + static_cast<size_t>(X)];
}

void THtGIFFrame::SetPixel(int X, int Y, uint8_t Value) {
  if (X < 0 || X >= Width() || Y < 0 || Y >= Height()) GIFError(sInvalidPixel);
  uint8_t* Row = GetScanline(Y);
  // An unchanged value returns before the colour check, so writing 0 to a blank frame works even
  // with no colour table, and the cached bitmap survives.
  if (Row[X] == Value) return;
  if (Value >= ActiveColorTable().Count()) GIFError(sInvalidColor);
  FBitmap.reset();
  Row[X] = Value;
}

uint8_t* THtGIFFrame::GetScanline(int Y) {
  if (Y < 0 || Y >= Height()) GIFError(sInvalidPixel);
  if (Width() == 0) GIFError(sImageEmpty);
  // Pixels are allocated on first access, all index 0. The returned pointer is valid only until
  // FData is resized or cleared.
  if (FData.empty()) FData.assign(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), 0);
  return FData.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width());
}

namespace {
// Bounds are unsigned 16-bit fields: every edge must stay within 0..65535.
void CheckBounds(THtGifImage& Image, int L, int T, int W, int H) {
  // The sums are made in 64 bits, because two large int arguments could overflow before the
  // comparison.
  if (L < 0 || T < 0 || W < 0 || H < 0 || int64_t(L) + W > 65535 || int64_t(T) + H > 65535)
    GIFError(sBadImageSize);
  CheckGIFImageArea(W, H);
  // SetBounds grows the screen to hold the frame, so the grown area is checked too: a frame 50
  // wide at left 80 on a screen 100 wide is tested as 130.
  CheckGIFImageArea(std::max(Image.Width(), L + W), std::max(Image.Height(), T + H));
}
}  // namespace

void THtGIFFrame::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  CheckBounds(*FImage, ALeft, ATop, AWidth, AHeight);
  // Moving a frame without resizing it keeps its pixels; a new width or height discards them.
  // LoadFromStream relies on this when it calls here after decoding.
  if (AWidth != Width() || AHeight != Height()) {
    FBitmap.reset();
    FData.assign(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight), ClearValue());
  }
  FImageDescriptor.Left = static_cast<uint16_t>(ALeft);
  FImageDescriptor.Top = static_cast<uint16_t>(ATop);
  FImageDescriptor.Width = static_cast<uint16_t>(AWidth);
  FImageDescriptor.Height = static_cast<uint16_t>(AHeight);
  // The screen only ever grows here. The descriptor is set first because SetWidth and SetHeight
  // measure the edges of the listed frames.
  if (FImage->Width() < ALeft + AWidth) FImage->SetWidth(ALeft + AWidth);
  if (FImage->Height() < ATop + AHeight) FImage->SetHeight(ATop + AHeight);
}

// ---- bitmap and palette -----------------------------------------------------

TGIFPalette THtGIFFrame::Palette() {
  if (FBitmap && !FBitmap->Palette().empty()) return FBitmap->Palette();
  if (FLocalPalette) return *FLocalPalette;
  if (FColorTable->Count() > 0) {
    FLocalPalette = FColorTable->Colors();
    return *FLocalPalette;
  }
  // The image may in turn ask its first frame, which can be this one; its reentry flag then raises
  // an error instead of recursing without end.
  return FImage->Palette();
}

void THtGIFFrame::SetPalette(const TGIFPalette& Value) {
  FLocalPalette = Value;
  if (FBitmap && FBitmap->Palette() != Value) FBitmap.reset();
}

void THtGIFFrame::CreateBitmap() {
  auto B = std::make_unique<TGifBitmap>();
  TGIFPalette Pal = Palette();
  TDIBWriter Writer(*B, gpf8bit, Width(), Height(), Pal);
  B->SetTransparent(Transparent());
  if (Transparent()) B->SetTransparentIndex(FGCE->TransparentColorIndex());
  // Indices past the palette are drawn as its last entry: with 4 colours Last is 3, so index 9
  // becomes 3. With an empty palette every pixel becomes 0.
  int Last = std::max(static_cast<int>(Pal.size()) - 1, 0);
  for (int Y = 0; Y < Height(); ++Y) {
    const uint8_t* Src = FData.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width());
    uint8_t* Dst = B->GetScanLine(Y);
    for (int X = 0; X < Width(); ++X) Dst[X] = static_cast<uint8_t>(std::min<int>(Src[X], Last));
  }
  // The cache is set only once all rows are filled, so an exception on the way leaves no half-made
  // bitmap behind.
  FBitmap = std::move(B);
}

TGifBitmap* THtGIFFrame::Bitmap() {
  if (Empty()) return nullptr;
  if (!FBitmap) CreateBitmap();
  return FBitmap.get();
}

void THtGIFFrame::SetBitmap(TGifBitmap* Value) {
  // A null Value drops just the cached view and keeps the pixels, whereas Assign with null clears
  // the whole frame.
  FBitmap.reset();
  if (Value) Assign(Value);
}

void THtGIFFrame::SetHasBitmap(bool Value) {
  if (Value) Bitmap();
  else FBitmap.reset();
}

// ---- assignment -------------------------------------------------------------

void THtGIFFrame::AssignTo(TGIFPersistent* Dest) {
  if (auto* B = ObjectAs<TGifBitmap>(Dest)) {
    B->Assign(Bitmap());
    return;
  }
  THtGIFPart::AssignTo(Dest);
}

void THtGIFFrame::Assign(TGIFPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (auto* Src = ObjectAs<THtGIFFrame>(Source)) {
    Clear();
    if (Src->Empty()) return;
    FImageDescriptor = Src->FImageDescriptor;
    FData = Src->FData;
    // The source's active table is copied, not just its local one, so a frame that used its
    // image's global table keeps its colours in another image.
    FColorTable->Assign(&Src->ActiveColorTable());
    FExtensions->Assign(*Src->FExtensions);
    if (Src->FBitmap) {
      FBitmap = std::make_unique<TGifBitmap>();
      FBitmap->Assign(Src->FBitmap.get());
    }
    return;
  }
  if (auto* B = ObjectAs<TGifBitmap>(Source)) {
    AssignFromBitmap(*B);
    return;
  }
  THtGIFPart::Assign(Source);
}

void THtGIFFrame::AssignFromBitmap(TGifBitmap& Source) {
  Clear();
  if (Source.Empty()) return;
  int W = std::abs(Source.Width()), H = std::abs(Source.Height());
  SetBounds(0, 0, W, H);
  if (W == 0 || H == 0) return;
  THtGIFPixelFormat SF = Source.PixelFormat();
  std::unique_ptr<TGifBitmap> B;
  // Palette formats keep their own indices; anything else is first reduced with the image's colour
  // settings.
  if (SF == gpf1bit || SF == gpf4bit || SF == gpf8bit) {
    B = std::make_unique<TGifBitmap>();
    B->Assign(&Source);
  } else {
    B = ReduceColors(Source, FImage->ColorReduction(), FImage->DitherMode(), FImage->ReductionBits(),
                     Source.Palette());
    // A reduction to an empty palette yields no pixels to take.
    if (std::abs(B->Width()) != W || std::abs(B->Height()) != H) GIFError(sEmptyColorMap);
  }
  FData.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
  THtGIFPixelFormat F = B->PixelFormat();
  // The last branch below reads three bytes per pixel, so any other non-palette format is brought
  // to 24 bits first.
  if (F != gpf1bit && F != gpf4bit && F != gpf8bit && F != gpf24bit) ConvertToBGR24(*B);
  F = B->PixelFormat();
  uint8_t* Out = FData.data();
  if (F == gpf1bit || F == gpf4bit) {
    FColorTable->ImportPalette(B->Palette());
    int Bits = F == gpf1bit ? 1 : 4;
    for (int Y = 0; Y < H; ++Y) {
      const uint8_t* Row = B->GetScanLine(Y);
      for (int X = 0; X < W; ++X) {
        int BitPos = X * Bits;
        // The leftmost pixel sits in the highest bits. For 1 bit and X = 10, BitPos is 10, so byte
        // 1 is shifted right by 5 and masked with 1.
        int V = (Row[BitPos / 8] >> (8 - Bits - BitPos % 8)) & ((1 << Bits) - 1);
        Out[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)] = static_cast<uint8_t>(V);
      }
    }
  } else if (F == gpf8bit) {
    FColorTable->ImportPalette(B->Palette());
    int N = FColorTable->Count();
    for (int Y = 0; Y < H; ++Y) {
      const uint8_t* Row = B->GetScanLine(Y);
      uint8_t* Dst = Out + static_cast<size_t>(Y) * static_cast<size_t>(W);
      // Indices with no entry in the imported table fall back to 0; a full table of 256 covers
      // every byte value.
      for (int X = 0; X < W; ++X) Dst[X] = (N < 256 && Row[X] >= N) ? 0 : Row[X];
    }
  } else {
    FColorTable->Clear();
    for (int Y = 0; Y < H; ++Y) {
      const uint8_t* Row = B->GetScanLine(Y);
      uint8_t* Dst = Out + static_cast<size_t>(Y) * static_cast<size_t>(W);
      for (int X = 0; X < W; ++X, Row += 3) {
        // Bytes arrive as blue, green, red and are packed with red lowest: 0x10, 0x20, 0x30 gives
        // 0x102030.
        uint32_t C = uint32_t(Row[2]) | (uint32_t(Row[1]) << 8) | (uint32_t(Row[0]) << 16);
        Dst[X] = static_cast<uint8_t>(FColorTable->AddUnique(C));
      }
    }
  }
  if (Source.Transparent() && (F == gpf1bit || F == gpf4bit || F == gpf8bit)) {
    // Transparency is matched by colour, so a transparent colour that is not in the table leaves
    // the frame opaque.
    int I = FColorTable->IndexOf(Source.TransparentColor());
    if (I >= 0) MakeTransparent(I);
  }
  // The bitmap is made again from the indices and table on first use, so it
  // is always the 8-bit palette view of this frame.
  FBitmap.reset();
  FLocalPalette.reset();
}

// ---- stream -----------------------------------------------------------------

void THtGIFFrame::LoadFromStream(TStream& Stream) {
  Clear();
  FExtensions->LoadFromStream(Stream);
  uint8_t B;
  // A stream that ends after the extensions is accepted and gives a frame without pixels.
  if (Stream.Read(&B, 1) != 1) return;
  Stream.Seek(-1, soCurrent);
  // The trailer 0x3B is left unread, since the image's LoadFromStream consumes one byte after the
  // frames.
  if (B == 0x3B || B == 0) return;
  uint8_t D[10];
  ReadCheck(Stream, D, 10);
  if (D[0] != 0x2C) GIFError(sInvalidData);
  int L = D[1] | (D[2] << 8), T = D[3] | (D[4] << 8), W = D[5] | (D[6] << 8), H = D[7] | (D[8] << 8);
  // An edge past 65535 wraps: L = 65000 and W = 1000 give W = 464. If the frame still does not
  // fit, CheckBounds raises the error.
  if (L + W > 65535) W = (L + W) % 65536;
  if (T + H > 65535) H = (T + H) % 65536;
  // A zero size, stored or produced by the wrap, takes the screen size from the header.
  if (W == 0 || H == 0) {
    W = FImage->Width();
    H = FImage->Height();
  }
  FImageDescriptor.Separator = 0x2C;
  FImageDescriptor.Left = static_cast<uint16_t>(L);
  FImageDescriptor.Top = static_cast<uint16_t>(T);
  FImageDescriptor.Width = static_cast<uint16_t>(W);
  FImageDescriptor.Height = static_cast<uint16_t>(H);
  FImageDescriptor.PackedFields = D[9];
  if (D[9] & 0x80) FColorTable->LoadFromStream(Stream, 2 << (D[9] & 7));
  // Sizes are checked before the pixel buffer is made.
  CheckBounds(*FImage, L, T, W, H);
  // Both the interlace flag and the clear value depend on data read above, so the extensions and
  // the packed byte must come first.
  DecodeGIFImageData(Stream, W, H, Interlaced(), ClearValue(), FData);
  // The size already matches, so the decoded pixels stay and this call just enlarges the screen
  // where needed.
  if (!Empty()) SetBounds(L, T, W, H);
}

void THtGIFFrame::PrepareDescriptor() {
  // Only the interlace flag and bit 0x10 carry over; the table flag, sort flag and size are worked
  // out afresh. At 4 bits per pixel the size field is 3, which the loader expands to 2 << 3 = 16
  // entries.
  uint8_t P = FImageDescriptor.PackedFields & (0x40 | 0x10);
  if (FColorTable->Count() > 0) {
    P |= 0x80;
    if (FColorTable->Optimized()) P |= 0x20;
    P |= static_cast<uint8_t>((FColorTable->BitsPerPixel() - 1) & 7);
  }
  FImageDescriptor.PackedFields = P;
}

void THtGIFFrame::WriteImageData(TStream& Stream) {
  int Bits, MaxColor;
  if (FColorTable->Count() > 0) {
    Bits = FColorTable->BitsPerPixel();
    MaxColor = FColorTable->Count();
  } else {
    // Without a local table the width is the largest used by the header or any frame, and every
    // index of that width is allowed.
    Bits = FImage->BitsPerPixel();
    MaxColor = 1 << Bits;
  }
  TLZWEncoder Encoder;
  Encoder.Compress(Stream, Bits, Width(), Height(), FData.data(), MaxColor, Interlaced());
}

void THtGIFFrame::SaveToStream(TStream& Stream) {
  FExtensions->SaveToStream(Stream);
  // Extensions are already written at this point, so a frame that holds nothing else still saves
  // them.
  if (Empty()) return;
  PrepareDescriptor();
  const TGIFImageDescriptor& D = FImageDescriptor;
  uint8_t B[10] = {0x2C,
                   uint8_t(D.Left), uint8_t(D.Left >> 8), uint8_t(D.Top), uint8_t(D.Top >> 8),
                   uint8_t(D.Width), uint8_t(D.Width >> 8), uint8_t(D.Height), uint8_t(D.Height >> 8),
                   D.PackedFields};
  Stream.WriteBuffer(B, 10);
  if (FColorTable->Count() > 0) FColorTable->SaveToStream(Stream);
  WriteImageData(Stream);
}

}  // namespace ht
