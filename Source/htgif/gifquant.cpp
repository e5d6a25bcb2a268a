/*
 * Maps a bitmap's pixels to 8-bit palette indices. ReduceColors drives the work: it turns a
 * private copy into 24-bit pixels, takes the palette from its caller or from an octree, then sends
 * each pixel through a dither engine, which asks the lookup for an index. The engine holds the
 * position, so after Reset its Dither and NextLine calls must follow the pixels in order.
 */
#include "htgif/gifquant.h"

#include <cstdlib>
#include <cstring>

namespace ht {

// ---- views ------------------------------------------------------------------

TDIBReader::TDIBReader(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat)
    : TDIB(ABitmap, APixelFormat) {
  ABitmap.SetPixelFormat(APixelFormat);
}

TDIBWriter::TDIBWriter(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat, int AWidth,
                       int AHeight, const TGIFPalette& APalette)
    : TDIB(ABitmap, APixelFormat), FPalette(APalette) {
  if (APixelFormat != gpf8bit && APixelFormat != gpf24bit) GIFError(sUnsupportedPixelFormat);
  if (AWidth == 0 || AHeight == 0) GIFError(sInvalidDimensions);
  CheckGIFImageArea(AWidth, AHeight);
  ABitmap.SetHeight(AHeight);
  ABitmap.SetWidth(AWidth);
  ABitmap.SetPixelFormat(APixelFormat);
  ABitmap.SetPalette(APalette);
}

// ---- octree quantiser -------------------------------------------------------

TOctreeNode::~TOctreeNode() {
  // Child owns the nodes. Next only threads a node into its level's list, and following it here
  // would delete nodes twice.
  for (TOctreeNode* C : Child) delete C;
}

// ColorBits is the depth of the tree. It is held to 1 to 8 because a byte has eight bits to branch
// on and FReducibleNodes has slots for levels 0 to 7.
TColorQuantizer::TColorQuantizer(int MaxColors, int ColorBits)
    : FMaxColors(MaxColors), FColorBits(ColorBits < 1 ? 1 : (ColorBits > 8 ? 8 : ColorBits)) {}

TColorQuantizer::~TColorQuantizer() { delete FTree; }

// A node at depth FColorBits is a counted leaf. One above it goes to the front of its level's
// list, where ReduceTree can find it.
TOctreeNode* TColorQuantizer::CreateNode(int Level) {
  auto* N = new TOctreeNode;
  if (Level == FColorBits) {
    N->IsLeaf = true;
    ++FLeafCount;
  } else {
    N->Next = FReducibleNodes[static_cast<size_t>(Level)];
    FReducibleNodes[static_cast<size_t>(Level)] = N;
  }
  return N;
}

// Walks down by one bit of each channel per level, highest first, creating missing nodes. Red 200,
// green 100, blue 50 has top bits 1, 0, 0, so child 4, then 1, 1, 0, so child 6. The walk ends
// early at a node that ReduceTree has made a leaf.
void TColorQuantizer::AddColor(TOctreeNode*& Node, uint8_t R, uint8_t G, uint8_t B, int Level) {
  if (!Node) Node = CreateNode(Level);
  TOctreeNode* N = Node;
  while (!N->IsLeaf) {
    int Shift = 7 - Level;
    size_t Index = static_cast<size_t>((((R >> Shift) & 1) << 2) | (((G >> Shift) & 1) << 1) |
                                       ((B >> Shift) & 1));
    ++Level;
    if (!N->Child[Index]) N->Child[Index] = CreateNode(Level);
    N = N->Child[Index];
  }
  ++N->PixelCount;
  N->RedSum += R;
  N->GreenSum += G;
  N->BlueSum += B;
}

// Folds the newest inner node of the deepest level that has one. Nothing below it is an inner
// node, so its children are all leaves and need no recursion.
void TColorQuantizer::ReduceTree() {
  int Level = FColorBits - 1;
  while (Level > 0 && !FReducibleNodes[static_cast<size_t>(Level)]) --Level;
  TOctreeNode* Node = FReducibleNodes[static_cast<size_t>(Level)];
  if (!Node) return;
  FReducibleNodes[static_cast<size_t>(Level)] = Node->Next;
  int Children = 0;
  for (TOctreeNode*& C : Node->Child) {
    if (!C) continue;
    Node->PixelCount += C->PixelCount;
    Node->RedSum += C->RedSum;
    Node->GreenSum += C->GreenSum;
    Node->BlueSum += C->BlueSum;
    delete C;
    C = nullptr;
    ++Children;
  }
  Node->IsLeaf = true;
  // Merging three children lowers the count by 2, a single child by 0, which is why ProcessImage
  // calls this in a loop.
  FLeafCount += 1 - Children;
}

// Lists the leaves depth first, so palette order follows the tree, not usage. Each entry is the
// leaf's mean with the fraction dropped: a sum of 401 over 2 pixels gives 200.
void TColorQuantizer::GetColorTable(TRGBQuadArray& RGBQuadArray) {
  RGBQuadArray.clear();
  auto Walk = [&](auto& Self, TOctreeNode* N) -> void {
    if (!N) return;
    if (N->IsLeaf) {
      TRGBQuad Q;
      if (N->PixelCount > 0) {
        Q.rgbBlue = static_cast<uint8_t>(N->BlueSum / N->PixelCount);
        Q.rgbGreen = static_cast<uint8_t>(N->GreenSum / N->PixelCount);
        Q.rgbRed = static_cast<uint8_t>(N->RedSum / N->PixelCount);
      }
      RGBQuadArray.push_back(Q);
      return;
    }
    for (TOctreeNode* C : N->Child) Self(Self, C);
  };
  Walk(Walk, FTree);
}

// Relies on the reader's 24-bit format, blue first. A pixel adds at most one leaf, so reducing
// after each one keeps the tree small.
bool TDIBQuantizer::ProcessImage(TDIBReader& DIB) {
  TGifBitmap& B = DIB.Bitmap();
  if (!FTree) FTree = CreateNode(0);
  int W = std::abs(B.Width()), H = std::abs(B.Height());
  for (int Y = 0; Y < H; ++Y) {
    const uint8_t* P = B.GetScanLine(Y);
    for (int X = 0; X < W; ++X, P += 3) {
      AddColor(FTree, P[2], P[1], P[0], 0);
      while (FLeafCount > FMaxColors) ReduceTree();
    }
  }
  return true;
}

TGIFPalette QuantizeColors(TDIBReader& DIB, int MaxColors, int ColorBits) {
  TDIBQuantizer Q(MaxColors, ColorBits);
  Q.ProcessImage(DIB);
  TRGBQuadArray Quads;
  Q.GetColorTable(Quads);
  // The padding entries count as ordinary colours in the later lookup, so a dark pixel may land on
  // one.
  TGIFPalette Result(static_cast<size_t>(MaxColors));
  for (size_t I = 0; I < Quads.size() && I < Result.size(); ++I)
    Result[I] = TGIFColor{Quads[I].rgbRed, Quads[I].rgbGreen, Quads[I].rgbBlue};
  return Result;
}

// ---- nearest colour ---------------------------------------------------------

namespace {
// Packs five bits of red, six of green and five of blue. Red 200, green 100, blue 50 give 25 + 25
// * 32 + 6 * 2048 = 13113; white gives 65535, the last cell.
inline int LookupKey(int R, int G, int B) { return (R >> 3) + (G >> 2) * 32 + (B >> 3) * 2048; }
}  // namespace

TFastColorLookup::TFastColorLookup(const TGIFPalette& Palette)
    : FInverseLookup(new int16_t[65536]) {
  FColors = static_cast<int>(std::min<size_t>(Palette.size(), 256));
  for (int I = 0; I < FColors; ++I) FPaletteEntries[static_cast<size_t>(I)] = Palette[static_cast<size_t>(I)];
  for (int I = 0; I < 65536; ++I) FInverseLookup[I] = -1;
  // Where two palette colours share a cell, as 0, 0, 0 and 7, 3, 7 do, the lower index stays.
  for (int I = 0; I < FColors; ++I) {
    const TGIFColor& C = FPaletteEntries[static_cast<size_t>(I)];
    int K = LookupKey(C.Red, C.Green, C.Blue);
    if (FInverseLookup[K] == -1) FInverseLookup[K] = static_cast<int16_t>(I);
  }
}

// Searches the palette when a cell is first hit and stores the answer. That first colour decides
// for all 256 colours of the cell, so results can depend on call order.
uint8_t TFastColorLookup::Lookup(uint32_t RGB, TRGBTriple* Res) {
  int R = (RGB >> 16) & 255, G = (RGB >> 8) & 255, B = RGB & 255;
  int K = LookupKey(R, G, B);
  int Index = FInverseLookup[K];
  if (Index < 0) {
    Index = 0;
    // Exceeds the largest distance, 3 * 255 * 255 = 195075, so the first entry is always taken;
    // ties keep the lower index.
    int Best = 196608;
    for (int I = 0; I < FColors; ++I) {
      const TGIFColor& C = FPaletteEntries[static_cast<size_t>(I)];
      int DR = R - C.Red, DG = G - C.Green, DB = B - C.Blue;
      int D = DR * DR + DG * DG + DB * DB;
      if (D < Best) {
        Best = D;
        Index = I;
      }
    }
    FInverseLookup[K] = static_cast<int16_t>(Index);
  }
  if (Res) {
    const TGIFColor& C = FPaletteEntries[static_cast<size_t>(Index)];
    Res->rgbtRed = C.Red;
    Res->rgbtGreen = C.Green;
    Res->rgbtBlue = C.Blue;
  }
  return static_cast<uint8_t>(Index);
}

// ---- dithering --------------------------------------------------------------

TDitherEngine::TDitherEngine(int AWidth, TFastColorLookup& Lookup) : FLookup(Lookup), FWidth(AWidth) {
  for (int I = -255; I <= 255; ++I) FErrorLimit[static_cast<size_t>(I + 255)] = I;
}

void TDitherEngine::Reset() {
  FDirection = 1;
  FColumn = 0;
}

uint8_t TDitherEngine::Dither(uint32_t RGB, TRGBTriple* Res) {
  uint8_t Index = FLookup.Lookup(RGB, Res);
  FColumn += FDirection;
  return Index;
}

// With width 4, one row runs over columns 0 to 3 and the next from 3 down to 0; a row ends when
// the column leaves that range.
void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  FColumn = FDirection == 1 ? 0 : FWidth - 1;
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int AWidth, TFastColorLookup& Lookup)
    : TDitherEngine(AWidth, Lookup) {
  // Damps large errors: below 16 they pass whole, up to 47 they grow at half the rate, and from 48
  // on they stay at 32. Thus 40 becomes 28 and -40 becomes -28.
  for (int I = 0; I <= 255; ++I) {
    int V = I < 16 ? I : (I < 48 ? (I + 16) / 2 : 32);
    FErrorLimit[static_cast<size_t>(255 + I)] = V;
    FErrorLimit[static_cast<size_t>(255 - I)] = -V;
  }
  // Going right uses cells 0 to AWidth - 1 and NextLine then writes cell AWidth; going left starts
  // at AWidth + 1. Hence two extra cells.
  ErrorsR.assign(static_cast<size_t>(AWidth) + 2, 0);
  ErrorsG.assign(static_cast<size_t>(AWidth) + 2, 0);
  ErrorsB.assign(static_cast<size_t>(AWidth) + 2, 0);
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  std::fill(ErrorsR.begin(), ErrorsR.end(), 0);
  std::fill(ErrorsG.begin(), ErrorsG.end(), 0);
  std::fill(ErrorsB.begin(), ErrorsB.end(), 0);
  ErrorPos = 0;
  CurrentErrorR = CurrentErrorG = CurrentErrorB = 0;
  BelowErrorR = BelowErrorG = BelowErrorB = 0;
  BelowPrevErrorR = BelowPrevErrorG = BelowPrevErrorB = 0;
}

uint8_t TFloydSteinbergDitherer::Dither(uint32_t RGB, TRGBTriple* Res) {
  size_t Cell = static_cast<size_t>(ErrorPos);
  // Stored errors are in sixteenths, and the 8 is for rounding. The first clamp keeps E inside the
  // limit table, the second keeps V a byte so that the channels can be packed.
  auto Channel = [&](int& Current, int CellValue, int Value) {
    int E = (Current + CellValue + 8) / 16;
    E = std::clamp(E, -255, 255);
    int V = std::clamp(Value + ErrorLimit(E), 0, 255);
    Current = V;
    return V;
  };
  int VR = Channel(CurrentErrorR, ErrorsR[Cell], (RGB >> 16) & 255);
  int VG = Channel(CurrentErrorG, ErrorsG[Cell], (RGB >> 8) & 255);
  int VB = Channel(CurrentErrorB, ErrorsB[Cell], RGB & 255);
  TRGBTriple Chosen{};
  uint8_t Index = FLookup.Lookup(uint32_t(VR) << 16 | uint32_t(VG) << 8 | uint32_t(VB), &Chosen);
  if (Res) *Res = Chosen;
  FColumn += FDirection;
  // Shares out a difference in sixteenths: 10 gives 70 to the next pixel and 30, 50 and 10 to the
  // row below. The order of assignments matters, as BelowPrev and Below are each read just before
  // they are overwritten.
  auto Spread = [](int V, int ChosenValue, int& CellRef, int& Below, int& BelowPrev, int& Current) {
    int D = V - ChosenValue;
    if (D != 0) {
      CellRef = BelowPrev + 3 * D;
      BelowPrev = Below + 5 * D;
      Below = D;
      Current = 7 * D;
    } else {
      Current = 0;
    }
  };
  Spread(VR, Chosen.rgbtRed, ErrorsR[Cell], BelowErrorR, BelowPrevErrorR, CurrentErrorR);
  Spread(VG, Chosen.rgbtGreen, ErrorsG[Cell], BelowErrorG, BelowPrevErrorG, CurrentErrorG);
  Spread(VB, Chosen.rgbtBlue, ErrorsB[Cell], BelowErrorB, BelowPrevErrorB, CurrentErrorB);
  ErrorPos += FDirection;
  return Index;
}

// Stores the error still pending after the last pixel, then zeroes the carried values so that none
// leaks into the start of the next row.
void TFloydSteinbergDitherer::NextLine() {
  size_t Cell = static_cast<size_t>(ErrorPos);
  ErrorsR[Cell] = BelowPrevErrorR;
  ErrorsG[Cell] = BelowPrevErrorG;
  ErrorsB[Cell] = BelowPrevErrorB;
  CurrentErrorR = CurrentErrorG = CurrentErrorB = 0;
  BelowErrorR = BelowErrorG = BelowErrorB = 0;
  BelowPrevErrorR = BelowPrevErrorG = BelowPrevErrorB = 0;
  // Must come before ErrorPos is set, because it flips FDirection.
  TDitherEngine::NextLine();
  ErrorPos = FDirection == 1 ? 0 : FWidth + 1;
}

// ---- reduction --------------------------------------------------------------

void ConvertToBGR24(TGifBitmap& Bitmap) {
  THtGIFPixelFormat F = Bitmap.PixelFormat();
  if (F == gpf24bit) return;
  int W = std::abs(Bitmap.Width()), H = std::abs(Bitmap.Height());
  if (F != gpf32bit && F != gpf16bit && F != gpf8bit) {
    Bitmap.SetPixelFormat(gpf24bit);
    return;
  }
  // Pixels and palette are copied first because the format change below resizes the buffer without
  // converting it.
  std::vector<uint8_t> Src = Bitmap.Data();
  TGIFPalette Pal = Bitmap.Palette();
  int PS = GIFPixelSize(F);
  Bitmap.SetPixelFormat(gpf24bit);
  for (int Y = 0; Y < H; ++Y) {
    const uint8_t* S = Src.data() + static_cast<size_t>(Y) * static_cast<size_t>(W) * static_cast<size_t>(PS);
    uint8_t* D = Bitmap.GetScanLine(Y);
    for (int X = 0; X < W; ++X, S += PS, D += 3) {
      if (F == gpf32bit) {
        D[0] = S[2];
        D[1] = S[1];
        D[2] = S[0];
      } else if (F == gpf16bit) {
        unsigned V = S[0] | (unsigned(S[1]) << 8);
        // Repeats the top bits at the bottom, so 31 becomes 255 and 16 becomes 132; a shift alone
        // would stop at 248.
        auto Expand = [](unsigned C5) { return static_cast<uint8_t>((C5 << 3) | (C5 >> 2)); };
        D[0] = Expand(V & 31);
        D[1] = Expand((V >> 5) & 31);
        D[2] = Expand((V >> 10) & 31);
      } else {
        TGIFColor C = S[0] < Pal.size() ? Pal[S[0]] : TGIFColor{};
        D[0] = C.Blue;
        D[1] = C.Green;
        D[2] = C.Red;
      }
    }
  }
}

std::unique_ptr<TGifBitmap> ReduceColors(const TGifBitmap& Source, TColorReduction ColorReduction,
                                         TDitherMode DitherMode, int ReductionBits,
                                         const TGIFPalette& Palette) {
  auto Result = std::make_unique<TGifBitmap>();
  // Dithering writes the chosen colours back into the pixels it reads, and
  // the reader view changes the format: both happen on a copy.
  TGifBitmap Work;
  Work.Assign(const_cast<TGifBitmap*>(&Source));
  ConvertToBGR24(Work);
  if (ColorReduction == rmNone) {
    Result->Assign(&Work);
    return Result;
  }
  TDIBReader Reader(Work, gpf24bit);
  TGIFPalette Pal;
  if (ColorReduction == rmQuantize) {
    if (ReductionBits < 1) ReductionBits = 1;
    if (ReductionBits > 8) ReductionBits = 8;
    // Three bits ask for 8 colours. Six levels mean that colours equal in the top six bits of each
    // channel share a leaf.
    Pal = QuantizeColors(Reader, 1 << ReductionBits, 6);
  } else {
    Pal = Palette;
  }
  TFastColorLookup Lookup(Pal);
  // An empty palette leaves nothing to map to; the caller gets a fresh bitmap, not null.
  if (Lookup.Colors() == 0) return Result;
  int W = std::abs(Work.Width()), H = std::abs(Work.Height());
  std::unique_ptr<TDitherEngine> Engine;
  if (DitherMode == dmFloydSteinberg) Engine = std::make_unique<TFloydSteinbergDitherer>(W, Lookup);
  else Engine = std::make_unique<TDitherEngine>(W, Lookup);
  TDIBWriter Writer(*Result, gpf8bit, W, H, Pal);
  Engine->Reset();
  for (int Y = 0; Y < H; ++Y) {
    uint8_t* Src = Work.GetScanLine(Y);
    uint8_t* Dst = Result->GetScanLine(Y);
    // The engine picks the column, so one loop serves both directions. X is saved because Dither
    // moves the column on.
    while (Engine->Column() >= 0 && Engine->Column() < Engine->Width()) {
      int X = Engine->Column();
      uint8_t* P = Src + 3 * X;
      uint32_t RGB = uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
      TRGBTriple T;
      Dst[X] = Engine->Dither(RGB, &T);
      P[0] = T.rgbtBlue;
      P[1] = T.rgbtGreen;
      P[2] = T.rgbtRed;
    }
    Engine->NextLine();
  }
  return Result;
}

}  // namespace ht
