// THtGifImage: the document, its stream I/O, palettes and frame composition.
#include "htgif/gifimage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ht {

// Holds a whole GIF document: a header with the global colour table, and a list of frames. Loading
// and saving pass the stream to the header, then to the frames, and handle the closing byte here.
// For display, SetFrameIndex composes frames one after another onto a cached 32-bit bitmap,
// applying each frame's disposal before the next is drawn, while a single-frame image just copies
// that frame's bitmap. The cache holds the state after FFrameIndex, and edits that affect it must
// call FreeComposed so that composition starts over.
HT_IMPLEMENT_SIMPLE_CLASS(THtGifImage, TGIFPersistent)

THtGifImage::THtGifImage() : FFrames(new TGIFImageList(this)), FHeader(new TGIFHeader(this)) {}

THtGifImage::~THtGifImage() {
  // Clear works through both the list and the header, so it has to run before either is deleted.
  Clear();
  delete FFrames;
  delete FHeader;
}

void THtGifImage::FreeComposed() {
  FBitmap.reset();
  // An index of -1 means that no frame has been drawn yet.
  FFrameIndex = -1;
  FChangedRect = {};
  FHasSaved = false;
  FSavedPixels.clear();
}

void THtGifImage::Clear() {
  FreeComposed();
  FFrames->Clear();
  FHeader->ColorTable().Clear();
  FHeader->SetWidth(0);
  FHeader->SetHeight(0);
  FHeader->Prepare();
  DropPalette();
}

void THtGifImage::LoadFromStream(TStream& Stream) {
  Clear();
  FHeader->LoadFromStream(Stream);
  FFrames->LoadFromStream(Stream);
  // Takes the closing byte that the frame loader left in the stream; its value is not checked.
  ReadStreamByte(Stream);
}

void THtGifImage::LoadfromFile(const String& FileName) {
  TFileStream S(FileName, fmOpenRead);
  LoadFromStream(S);
}

void THtGifImage::SaveToStream(TStream& Stream) {
  FHeader->SaveToStream(Stream);
  FFrames->SaveToStream(Stream);
  WriteStreamByte(Stream, 0x3B);
  // Reached only when all writes succeed, so an exception leaves the document marked as modified.
  Modified = false;
}

void THtGifImage::SaveToFile(const String& FileName) {
  TFileStream S(FileName, fmCreate);
  SaveToStream(S);
}

THtGIFFrame* THtGifImage::Add(TGIFPersistent* Source) {
  THtGIFFrame* Result = nullptr;
  auto AddOne = [&](TGIFPersistent* From) {
    // The constructor already puts the frame in this image's list. If Assign throws, the delete
    // below removes it again.
    auto* F = new THtGIFFrame(this);
    try {
      F->Assign(From);
    } catch (...) {
      delete F;
      throw;
    }
    Result = F;
  };
  if (auto* Img = ObjectAs<THtGifImage>(Source)) {
    // The count is taken before the loop, so adding an image to itself copies the original frames
    // once and stops.
    int N = Img->FFrames->Count();
    for (int I = 0; I < N; ++I) AddOne(Img->FFrames->GetFrame(I));
  } else if (ObjectAs<TGifBitmap>(Source) || ObjectAs<THtGIFFrame>(Source)) {
    AddOne(Source);
  } else {
    GIFError(sUnsupportedClass);
  }
  FreeComposed();
  // For an image source this is the last frame added, or null if the source had no frames.
  return Result;
}

void THtGifImage::Assign(TGIFPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (auto* Src = ObjectAs<THtGifImage>(Source)) {
    Clear();
    FHeader->Assign(Src->FHeader);
    FDrawBackgroundColor = Src->FDrawBackgroundColor;
    FColorReduction = Src->FColorReduction;
    FDitherMode = Src->FDitherMode;
    FTransparent = Src->IsTransparent();
    // Each copied frame receives its own copy of the colour table it was using, as
    // THtGIFFrame::Assign takes the active table.
    for (int I = 0; I < Src->FFrames->Count(); ++I) Add(Src->FFrames->GetFrame(I));
    return;
  }
  Clear();
  auto* F = new THtGIFFrame(this);
  if (ObjectAs<THtGIFFrame>(Source) || ObjectAs<TGifBitmap>(Source)) {
    try {
      F->Assign(Source);
    } catch (...) {
      delete F;
      throw;
    }
  }
}

void THtGifImage::Pack() {
  FreeComposed();
  DropPalette();
  for (int I = 0; I < FFrames->Count(); ++I) {
    THtGIFFrame* F = FFrames->GetFrame(I);
    F->FreeBitmap();
    F->DropPalette();
  }
  // A lone frame's table moves to the global place. Its indices stay valid because the table is
  // copied whole and, once the local one is empty, the frame looks up the global one.
  if (GlobalColorTable().Count() == 0 && FFrames->Count() == 1) {
    THtGIFFrame* F = FFrames->GetFrame(0);
    GlobalColorTable().Assign(&F->ColorTable());
    F->ColorTable().Clear();
    F->DropPalette();
  }
}

uint32_t THtGifImage::EffectiveBackgroundColor() {
  // 0x1FFFFFFF stands for no explicit choice. The header's background colour is then used, or
  // 0xFFFFFFFF if there is no global table to look it up in.
  if (FDrawBackgroundColor != 0x1FFFFFFF) return FDrawBackgroundColor;
  if (GlobalColorTable().Count() == 0) return 0xFFFFFFFF;
  return BackgroundColor();
}

THtGIFVersion THtGifImage::Version() const {
  THtGIFVersion V = gvUnknown;
  for (int I = 0; I < FFrames->Count() && V != gv89a; ++I) {
    THtGIFVersion FV = FFrames->GetFrame(I)->Version();
    // The enumerators must stay ordered from unknown to 89a for this comparison to work. An image
    // without frames reports gvUnknown.
    if (FV > V) V = FV;
  }
  return V;
}

int THtGifImage::ColorResolution() const {
  int R = FHeader->BitsPerPixel() - 1;
  for (int I = 0; I < FFrames->Count(); ++I) R = std::max(R, FFrames->GetFrame(I)->ColorResolution());
  return R;
}

// Frames without a local table are encoded at this width, so it has to cover the widest table in
// the document.
int THtGifImage::BitsPerPixel() const {
  int R = FHeader->BitsPerPixel();
  for (int I = 0; I < FFrames->Count(); ++I) R = std::max(R, FFrames->GetFrame(I)->BitsPerPixel());
  return R;
}

void THtGifImage::SetBackgroundColorIndex(int Value) {
  // Leaving early on an unchanged value avoids Pack, which would throw away the cached bitmaps and
  // palettes.
  if (Value == FHeader->BackgroundColorIndex()) return;
  FHeader->SetBackgroundColorIndex(Value);
  Pack();
}

uint32_t THtGifImage::BackgroundColor() const {
  return FHeader->ColorTable().GetColor(FHeader->BackgroundColorIndex());
}

void THtGifImage::SetBackgroundColor(uint32_t Value) {
  if (Value == BackgroundColor()) return;
  FHeader->SetBackgroundColor(Value);
  Pack();
}

void THtGifImage::SetAspectRatio(int Value) {
  if (Value == FHeader->AspectRatio()) return;
  FHeader->SetAspectRatio(Value);
  Pack();
}

bool THtGifImage::IsTransparent() const {
  for (int I = 0; I < FFrames->Count(); ++I)
    if (FFrames->GetFrame(I)->Transparent()) return true;
  return false;
}

void THtGifImage::SetReductionBits(int Value) {
  if (Value < 3 || Value > 8) GIFError(sInvalidBitsPerPixel);
  FReductionBits = Value;
}

void THtGifImage::SetWidth(int Value) {
  // Out-of-range values become 0 and are then raised to the rightmost frame edge. With a frame 20
  // wide at left 10, both 5 and 70000 end up as 30, so a frame is never cut off.
  if (Value < 0 || Value > 65535) Value = 0;
  for (int I = 0; I < FFrames->Count(); ++I) {
    THtGIFFrame* F = FFrames->GetFrame(I);
    Value = std::max(Value, F->Left() + F->Width());
  }
  if (Value == FHeader->Width()) return;
  FHeader->SetWidth(Value);
  FreeComposed();
}

void THtGifImage::SetHeight(int Value) {
  if (Value < 0 || Value > 65535) Value = 0;
  for (int I = 0; I < FFrames->Count(); ++I) {
    THtGIFFrame* F = FFrames->GetFrame(I);
    Value = std::max(Value, F->Top() + F->Height());
  }
  if (Value == FHeader->Height()) return;
  FHeader->SetHeight(Value);
  FreeComposed();
}

TGIFPalette THtGifImage::Palette() {
  // A first frame without a table asks the image for its palette, which would come straight back
  // here. The second entry raises sNoColorTable instead.
  if (IsInsideGetPalette) GIFError(sNoColorTable);
  IsInsideGetPalette = true;
  // The guard resets the flag on every return and on exceptions; otherwise one failure would block
  // all later calls.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } Guard{IsInsideGetPalette};
  if (FBitmap && !FBitmap->Palette().empty()) return FBitmap->Palette();
  if (FGlobalPalette) return *FGlobalPalette;
  if (GlobalColorTable().Count() > 0) {
    FGlobalPalette = GlobalColorTable().Colors();
    return *FGlobalPalette;
  }
  if (FFrames->Count() == 0) return {};
  return FFrames->GetFrame(0)->Palette();
}

void THtGifImage::SetPalette(const TGIFPalette& Value) {
  // An empty palette removes the override, so the next request derives the colours from the tables
  // again.
  if (Value.empty()) FGlobalPalette.reset();
  else FGlobalPalette = Value;
}

int THtGifImage::LoopCount() const {
  for (int I = 0; I < FFrames->Count(); ++I) {
    TGIFExtensionList& E = FFrames->GetFrame(I)->Extensions();
    // The first loop extension found decides. It stores repeats after the first play, so 3 gives 4
    // plays, 0 stays 0 for endless looping, and no extension at all gives 1.
    for (int J = 0; J < E.Count(); ++J)
      if (auto* L = ObjectAs<TGIFAppExtNSLoop>(E.GetExtension(J)))
        return L->Loops() > 0 ? L->Loops() + 1 : 0;
  }
  return 1;
}

TGifBitmap* THtGifImage::Bitmap() {
  if (Empty()) return nullptr;
  // Frame 0 is composed only if nothing is cached; otherwise the current frame's picture is
  // returned. The image keeps ownership.
  if (!FBitmap) SetFrameIndex(0);
  return FBitmap.get();
}

TGIFRect THtGifImage::BitmapRect() const {
  // A single frame is shown without the surrounding screen, matching the direct copy made in
  // SetFrameIndex.
  if (FFrames->Count() == 1) return FFrames->GetFrame(0)->ClientRect();
  return {0, 0, Width(), Height()};
}

// ---- composition ------------------------------------------------------------

namespace {

bool EmptyRect(const TGIFRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// The smallest rectangle holding both; an empty one adds nothing.
TGIFRect UnionRect(const TGIFRect& A, const TGIFRect& B) {
  // Without these tests an empty rectangle at the origin would stretch the result: joined with
  // {10, 10, 20, 20} it would give {0, 0, 20, 20}.
  if (EmptyRect(A)) return B;
  if (EmptyRect(B)) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

}  // namespace

TGIFRect THtGifImage::TakeChangedRect() {
  const TGIFRect R = EmptyRect(FChangedRect) ? TGIFRect{} : FChangedRect;
  // Resetting here makes the next call report only what has changed since this one.
  FChangedRect = {};
  return R;
}

void THtGifImage::SetFrameIndex(int Value) {
  int N = FFrames->Count();
  if (N == 0) return;
  if (Value < 0) Value = 0;
  if (Value > N - 1) Value = N - 1;
  // Drawing cannot be undone, so going back starts over: from frame 5 to frame 2, frames 0, 1 and
  // 2 are drawn again on a cleared screen.
  if (Value < FFrameIndex) {
    FFrameIndex = -1;
    FHasSaved = false;
  }
  bool Zeroed = false;
  if (!FBitmap) {
    CheckGIFImageArea(Width(), Height());
    auto B = std::make_unique<TGifBitmap>();
    B->SetPixelFormat(gpf32bit);
    B->SetWidth(Width());
    B->SetHeight(Height());
    ComposedPixels += int64_t{Width()} * Height();
    FBitmap = std::move(B);
    FFrameIndex = -1;
    FHasSaved = false;
    Zeroed = true;
  }
  if (N == 1) {
    TGifBitmap* FB = FFrames->GetFrame(0)->Bitmap();
    FBitmap->Assign(FB);
    // A copy leaves the transparency behind: the single frame's transparent
    // index stays transparent, as it is in a composed animation.
    FBitmap->SetTransparent(FB->Transparent());
    FBitmap->SetTransparentIndex(FB->TransparentIndex());
    FFrameIndex = 0;
    FChangedRect = {0, 0, std::abs(FBitmap->Width()), std::abs(FBitmap->Height())};
    return;
  }
  TGifBitmap& Out = *FBitmap;
  int OW = std::abs(Out.Width()), OH = std::abs(Out.Height());
  // The single-frame path can leave a palette bitmap here, which cannot take composed colours, so
  // it is converted and drawn from the start.
  if (Out.PixelFormat() != gpf32bit) {
    Out.SetPixelFormat(gpf32bit);
    // Composed pixels carry their own alpha.
    Out.SetTransparent(false);
    FFrameIndex = -1;
  }
  if (FFrameIndex < 0) {
    // A bitmap just made is all 0 already: a large screen is not cleared twice.
    if (!Zeroed) {
      std::fill(Out.Bits(), Out.Bits() + Out.Data().size(), 0);
      ComposedPixels += int64_t{OW} * OH;
    }
    FHasSaved = false;
    FChangedRect = {0, 0, OW, OH};
  }
  auto Clip = [&](TGIFRect R) {
    R.Left = std::max(R.Left, 0);
    R.Top = std::max(R.Top, 0);
    R.Right = std::min(R.Right, OW);
    R.Bottom = std::min(R.Bottom, OH);
    // A frame wholly outside the screen collapses to zero width or height; a negative difference
    // would turn into a huge size_t below.
    if (R.Right < R.Left) R.Right = R.Left;
    if (R.Bottom < R.Top) R.Bottom = R.Top;
    return R;
  };
  while (FFrameIndex < Value) {
    int K = ++FFrameIndex;
    THtGIFFrame* F = FFrames->GetFrame(K);
    TGifBitmap* FB = F->Bitmap();
    // A frame without pixels draws nothing, but the index still moves past it.
    if (!FB) continue;
    if (K > 0) {
      THtGIFFrame* Prev = FFrames->GetFrame(K - 1);
      TGIFGraphicControlExtension* G = Prev->GraphicControlExtension();
      TFrameDisposalMethod D = G ? G->Disposal() : fdmUnspecified;
      TGIFRect PR = Clip(Prev->BoundsRect());
      // The area given up by the previous frame changes as well, even where the new frame does not
      // reach.
      if (D == fdmBackground || D == fdmPreviousFrame) FChangedRect = UnionRect(FChangedRect, PR);
      if (D == fdmBackground) {
        Out.FillRect(PR, F->Transparent() ? 0 : EffectiveBackgroundColor());
      } else if (D == fdmPreviousFrame) {
        // Bring back what lay under the previous frame before it was drawn.
        if (FHasSaved && FSavedRect == PR) {
          size_t I = 0;
          for (int Y = PR.Top; Y < PR.Bottom; ++Y) {
            std::memcpy(Out.GetScanLine(Y) + 4 * PR.Left, FSavedPixels.data() + I,
                        static_cast<size_t>(PR.Right - PR.Left) * 4);
            I += static_cast<size_t>(PR.Right - PR.Left);
          }
        } else {
          Out.FillRect(PR, 0);
        }
      }
    }
    FHasSaved = false;
    TGIFRect R = Clip(F->BoundsRect());
    FChangedRect = UnionRect(FChangedRect, R);
    TGIFGraphicControlExtension* G = F->GraphicControlExtension();
    // The area must be saved before this frame is drawn, since the next step may have to restore
    // it.
    if (G && G->Disposal() == fdmPreviousFrame) {
      FSavedRect = R;
      FSavedPixels.resize(static_cast<size_t>(R.Right - R.Left) * static_cast<size_t>(R.Bottom - R.Top));
      size_t I = 0;
      for (int Y = R.Top; Y < R.Bottom; ++Y) {
        std::memcpy(FSavedPixels.data() + I, Out.GetScanLine(Y) + 4 * R.Left,
                    static_cast<size_t>(R.Right - R.Left) * 4);
        I += static_cast<size_t>(R.Right - R.Left);
      }
      FHasSaved = true;
    }
    const TGIFPalette& Pal = FB->Palette();
    uint32_t Colors[256];
    // All 256 entries are filled, so any index byte can be looked up without a check. Those past
    // the palette become opaque black, and the 0xFF alpha ends up in P[3].
    for (size_t I = 0; I < 256; ++I)
      Colors[I] = (I < Pal.size() ? GIFColorValue(Pal[I]) : 0) | 0xFF000000u;
    bool HasTrans = FB->Transparent();
    int TI = FB->TransparentIndex();
    int FL = F->Left(), FT = F->Top();
    for (int Y = R.Top; Y < R.Bottom; ++Y) {
      // Screen rows are converted to frame rows: with the frame at top 20, row 25 reads its row 5.
      // Clipping never moves an edge outwards, so the result stays inside the frame.
      const uint8_t* Src = FB->GetScanLine(Y - FT);
      uint8_t* Dst = Out.GetScanLine(Y);
      for (int X = R.Left; X < R.Right; ++X) {
        uint8_t Idx = Src[X - FL];
        // Skipping the pixel keeps whatever earlier frames left there.
        if (HasTrans && Idx == TI) continue;
        uint32_t C = Colors[Idx];
        uint8_t* P = Dst + 4 * X;
        P[0] = uint8_t(C);
        P[1] = uint8_t(C >> 8);
        P[2] = uint8_t(C >> 16);
        P[3] = uint8_t(C >> 24);
      }
    }
  }
}

// ---- device-independent bitmaps --------------------------------------------

void THtGifImage::ConvertDIB(TStream& ST, std::vector<uint8_t>& Data, bool Flip, bool Transparent) {
  // Turns a device-independent bitmap into a complete GIF by way of a temporary image. Data first
  // serves as a buffer for the raw pixels and in the end holds the encoded GIF bytes.
  int64_t Start = ST.Position();
  uint8_t H[40];
  ReadCheck(ST, H, 40);
  auto U32 = [&](int O) {
    return uint32_t(H[O]) | (uint32_t(H[O + 1]) << 8) | (uint32_t(H[O + 2]) << 16) | (uint32_t(H[O + 3]) << 24);
  };
  auto U16 = [&](int O) { return static_cast<int>(H[O] | (H[O + 1] << 8)); };
  uint32_t HeaderSize = U32(0);
  int32_t W = static_cast<int32_t>(U32(4));
  int32_t Hgt = static_cast<int32_t>(U32(8));
  int BitCount = U16(14);
  uint32_t Compression = U32(16);
  uint32_t ImageSize = U32(20);
  uint32_t ClrUsed = U32(32);
  // A negative height is allowed, as it marks top-down rows, but INT32_MIN has no positive
  // counterpart for std::abs.
  if (W <= 0 || Hgt == INT32_MIN || Hgt == 0) GIFError(sInvalidDimensions);
  int AH = std::abs(Hgt);
  CheckGIFImageArea(W, AH);
  THtGifImage Work;
  Work.SetWidth(W);
  Work.SetHeight(AH);
  TGifBitmap B;
  switch (BitCount) {
    case 1: B.SetPixelFormat(gpf1bit); break;
    case 4: B.SetPixelFormat(gpf4bit); break;
    case 8: B.SetPixelFormat(gpf8bit); break;
    case 15: B.SetPixelFormat(gpf15bit); break;
    case 16: B.SetPixelFormat(gpf16bit); break;
    case 24: B.SetPixelFormat(gpf24bit); break;
    case 32: B.SetPixelFormat(gpf32bit); break;
    default: GIFError(sUnsupportedPixelFormat);
  }
  B.SetWidth(W);
  B.SetHeight(AH);
  if (BitCount <= 8) {
    // The header states its own size and may be longer than the 40 bytes read, so the palette is
    // located from Start.
    ST.SetPosition(Start + HeaderSize);
    // Zero colours used means a full palette, such as 256 entries at 8 bits; larger counts are
    // capped at 256.
    int N = ClrUsed != 0 ? static_cast<int>(std::min<uint32_t>(ClrUsed, 256)) : (1 << BitCount);
    TGIFPalette Pal(static_cast<size_t>(N));
    for (int I = 0; I < N; ++I) {
      uint8_t Q[4];
      ReadCheck(ST, Q, 4);
      // Palette entries are stored as blue, green, red and a fourth byte that is ignored.
      Pal[static_cast<size_t>(I)] = TGIFColor{Q[2], Q[1], Q[0]};
    }
    B.SetPalette(Pal);
  }
  int64_t Size = ImageSize;
  // Compression 3 puts three 4-byte colour masks before the pixels, and ImageSize does not count
  // them.
  if (Compression == 3 && Size != 0) Size += 12;
  Data.clear();
  if (Size != 0) {
    // Never more than the stream holds: the size field is outside input.
    Size = std::min<int64_t>(Size, std::max<int64_t>(ST.Size() - ST.Position(), 0));
    Data.assign(static_cast<size_t>(Size), 0);
    ST.Read(Data.data(), static_cast<int64_t>(Data.size()));
  }
  if (!Data.empty()) B.SetBits(Data, BitCount, Flip);
  B.SetTransparent(Transparent);
  Work.Add(&B);
  if (Transparent && Work.FFrames->Count() > 0) {
    THtGIFFrame* F = Work.FFrames->GetFrame(0);
    TGifBitmap* FB = F->Bitmap();
    // The colour of the top-left pixel becomes the transparent one, identified by its index in the
    // frame's palette bitmap.
    F->MakeTransparent(FB ? static_cast<int>(FB->GetPixel(0, 0)) : 0);
  }
  TMemoryStream Out;
  Work.SaveToStream(Out);
  Data = Out.Bytes();
}

}  // namespace ht
