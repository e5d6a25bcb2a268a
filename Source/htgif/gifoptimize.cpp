// Colour-table optimisation (sorting tables by use, one shared table from
// histograms) and frame optimisation (cleanup, merging, cropping).
#include <algorithm>
#include <climits>
#include <memory>

#include "htgif/gifimage.h"

namespace ht {

// ---- per-table usage --------------------------------------------------------

namespace {

// Gives one pair of use count and index per table entry. Indices outside the table are ignored and
// a count stops at INT_MAX instead of overflowing.
TGIFUsageList CountFrames(const std::vector<THtGIFFrame*>& Frames, int Count) {
  TGIFUsageList Pairs(static_cast<size_t>(Count));
  for (int I = 0; I < Count; ++I) Pairs[static_cast<size_t>(I)] = {0, I};
  for (THtGIFFrame* F : Frames) {
    const uint8_t* P = F->Data();
    for (int I = 0, N = F->DataSize(); I < N; ++I)
      if (P[I] < Count && Pairs[P[I]].first < INT_MAX) ++Pairs[P[I]].first;
  }
  return Pairs;
}

// Map is indexed by raw pixel values without a range check, so it has to cover every value the
// frames hold.
void MapFrames(const std::vector<THtGIFFrame*>& Frames, const std::vector<uint8_t>& Map) {
  for (THtGIFFrame* F : Frames) {
    uint8_t* P = F->Data();
    for (int I = 0, N = F->DataSize(); I < N; ++I) P[I] = Map[P[I]];
    // The transparent index moves with the pixels; left behind, it would make another colour
    // see-through.
    if (F->Transparent()) {
      TGIFGraphicControlExtension* G = F->GraphicControlExtension();
      G->SetTransparentColorIndex(Map[static_cast<size_t>(G->TransparentColorIndex())]);
    }
    // The cached bitmap was built for the old indices.
    F->FreeBitmap();
  }
}

std::vector<THtGIFFrame*> FramesUsing(THtGifImage& Image, TGIFColorTable* Table) {
  std::vector<THtGIFFrame*> Result;
  for (int I = 0; I < Image.Frames().Count(); ++I) {
    THtGIFFrame* F = Image.Frames()[I];
    // Tables are compared by address, so a different table with equal colours does not count as a
    // match.
    if (&F->ActiveColorTable() == Table) Result.push_back(F);
  }
  return Result;
}

}  // namespace

TGIFUsageList TGIFGlobalColorTable::CountUsage() {
  return CountFrames(FramesUsing(*FHeader->Image(), this), FCount);
}

void TGIFGlobalColorTable::MapIndices(const std::vector<uint8_t>& Map) {
  MapFrames(FramesUsing(*FHeader->Image(), this), Map);
}

bool TGIFGlobalColorTable::Optimize() {
  if (FHeader->Image()->Frames().Count() == 0) return false;
  return SortByUsage();
}

// Forgets the palette cached from this table. The table may have no image, hence the test.
void TGIFGlobalColorTable::Changed() {
  if (FHeader->Image()) FHeader->Image()->DropPalette();
}

TGIFUsageList TGIFLocalColorTable::CountUsage() { return CountFrames({FFrame}, FCount); }

void TGIFLocalColorTable::MapIndices(const std::vector<uint8_t>& Map) { MapFrames({FFrame}, Map); }

void TGIFLocalColorTable::Changed() { FFrame->DropPalette(); }

// ---- histograms -------------------------------------------------------------

namespace {

// One colour of one table. Count is the number of pixels using it, -1 once pruned and 0 once
// merged; Mergee then points to the entry that stands in for it. NewIndex starts at 256, outside
// any table, until BuildColorTable gives it a slot.
struct THistogramEntry {
  int Count = 0;
  int Index = 0;
  int NewIndex = 256;
  TGIFColor Color;
  THistogramEntry* Mergee = nullptr;
};

// Counts how the frames that share one colour table use it, and later rewrites their pixels for
// the new table. FEntries must not be resized after construction, since FList, the optimizer's
// list and Mergee all point into it.
class THistogram {
 public:
  explicit THistogram(TGIFColorTable& AColorTable) {
    FCount = AColorTable.Count();
    FEntries.resize(static_cast<size_t>(FCount));
    for (int I = 0; I < FCount; ++I) {
      THistogramEntry& E = FEntries[static_cast<size_t>(I)];
      E.Index = I;
      E.Color = AColorTable.Data()[static_cast<size_t>(I)];
      FList.push_back(&E);
    }
  }

  // Returns whether the frame really has transparent pixels. Those are left out of the counts
  // because they get a slot of their own in the new table. This also changes the frame, and it
  // must run before Prune, which lowers FCount.
  bool ProcessFrame(THtGIFFrame* Frame) {
    if (Frame->Empty()) return false;
    FImages.push_back(Frame);
    bool Trans = Frame->Transparent();
    int TI = Trans ? Frame->GraphicControlExtension()->TransparentColorIndex() : -1;
    bool Met = false;
    uint8_t* P = Frame->Data();
    for (int I = 0, N = Frame->DataSize(); I < N; ++I) {
      if (Trans && P[I] == TI) {
        Met = true;
        continue;
      }
      // An index beyond the table is rewritten to 0 in the frame itself, which keeps this access
      // and the later mapping in range.
      if (P[I] >= FCount) P[I] = 0;
      THistogramEntry& E = FEntries[P[I]];
      if (++E.Count == INT_MAX) break;
    }
    // A transparent colour that no pixel uses is switched off, so it does not cost the shared
    // table a slot.
    if (Trans && !Met) {
      TGIFGraphicControlExtension* G = Frame->GraphicControlExtension();
      G->SetTransparentColorIndex(0);
      G->SetTransparent(false);
    }
    return Met;
  }

  // Sorting by use puts the unused colours at the tail, where they are cut from FList. FEntries
  // keeps them, so pointers to the others stay valid.
  int Prune() {
    std::stable_sort(FList.begin(), FList.end(),
                     [](const THistogramEntry* A, const THistogramEntry* B) { return A->Count > B->Count; });
    size_t Keep = FList.size();
    for (size_t I = 0; I < FList.size(); ++I)
      if (FList[I]->Count == 0) {
        Keep = I;
        break;
      }
    for (size_t I = Keep; I < FList.size(); ++I) FList[I]->Count = -1;
    FList.resize(Keep);
    FCount = static_cast<int>(Keep);
    return FCount;
  }

  // Needs the NewIndex values, so it comes after BuildColorTable. Old indices that were pruned map
  // to 0, but no counted pixel holds one.
  void MapImages(bool UseTransparency, uint8_t NewIndex) {
    std::vector<uint8_t> Map(256, 0);
    for (THistogramEntry* E : FList) Map[static_cast<size_t>(E->Index)] = static_cast<uint8_t>(E->NewIndex);
    for (THtGIFFrame* F : FImages) {
      uint8_t* P = F->Data();
      int N = F->DataSize();
      if (UseTransparency && F->Transparent()) {
        TGIFGraphicControlExtension* G = F->GraphicControlExtension();
        int Old = G->TransparentColorIndex();
        G->SetTransparentColorIndex(NewIndex);
        // The transparent index is tested before Map is used, because another frame on the same
        // table may use that index as a real colour. If one frame has 3 as transparent and another
        // paints with 3, Map[3] is right for the second only.
        for (int I = 0; I < N; ++I) P[I] = P[I] == Old ? NewIndex : Map[P[I]];
      } else {
        for (int I = 0; I < N; ++I) P[I] = Map[P[I]];
      }
    }
  }

  std::vector<THistogramEntry*>& List() { return FList; }

 private:
  std::vector<THistogramEntry> FEntries;
  int FCount = 0;
  std::vector<THistogramEntry*> FList;
  std::vector<THtGIFFrame*> FImages;
};

// Replaces all colour tables of an image by one global table of at most 256 colours. The
// histograms own the entries that FHistogram points to, so they have to live until the pixels are
// mapped.
class TColorTableOptimizer {
 public:
  explicit TColorTableOptimizer(THtGifImage& AImage) : FImage(AImage) {}

  void Optimize() {
    BuildHistograms();
    for (auto& H : FHistogramList) {
      H->Prune();
      for (THistogramEntry* E : H->List()) FHistogram.push_back(E);
    }
    MergeDuplicates();
    BuildColorTable();
    // The histograms hold copies of the old colours and point to their frames, so the old tables
    // can go before the pixels are rewritten.
    InstallColorTable();
    for (auto& H : FHistogramList) H->MapImages(FUseTransparency, FNewTransparentColorIndex);
    for (int I = 0; I < FImage.Frames().Count(); ++I) {
      FImage.Frames()[I]->FreeBitmap();
      FImage.Frames()[I]->DropPalette();
    }
  }

 private:
  // Frames without a local table share one histogram over the global table; each other frame gets
  // its own. Empty frames are left out, and a global table that no frame uses adds no colours.
  void BuildHistograms() {
    FUseTransparency = false;
    TGIFImageList& Frames = FImage.Frames();
    if (FImage.GlobalColorTable().Count() > 0) {
      auto H = std::make_unique<THistogram>(FImage.GlobalColorTable());
      bool Any = false;
      for (int I = 0; I < Frames.Count(); ++I) {
        THtGIFFrame* F = Frames[I];
        if (F->Empty() || F->ColorTable().Count() > 0) continue;
        Any = true;
        if (H->ProcessFrame(F)) FUseTransparency = true;
      }
      if (Any) FHistogramList.push_back(std::move(H));
    }
    for (int I = 0; I < Frames.Count(); ++I) {
      THtGIFFrame* F = Frames[I];
      if (F->Empty() || F->ColorTable().Count() == 0) continue;
      auto H = std::make_unique<THistogram>(F->ColorTable());
      if (H->ProcessFrame(F)) FUseTransparency = true;
      FHistogramList.push_back(std::move(H));
    }
  }

  void MergeDuplicates() {
    if (FHistogram.empty()) return;
    std::vector<THistogramEntry*> Sorted = FHistogram;
    // Sorting by colour value brings equal colours from different tables next to each other, so
    // one pass over neighbours finds them all.
    std::stable_sort(Sorted.begin(), Sorted.end(), [](const THistogramEntry* A, const THistogramEntry* B) {
      return GIFColorValue(A->Color) > GIFColorValue(B->Color);
    });
    THistogramEntry* Survivor = Sorted[0];
    for (size_t I = 1; I < Sorted.size(); ++I) {
      THistogramEntry* E = Sorted[I];
      if (E->Color == Survivor->Color) {
        // The survivor takes over the uses: counts of 10 and 5 become 15 and 0. The sum is capped
        // at INT_MAX, as an overflow would spoil the sort by use.
        Survivor->Count = E->Count > INT_MAX - Survivor->Count ? INT_MAX : Survivor->Count + E->Count;
        E->Count = 0;
        E->Mergee = Survivor;
      } else {
        Survivor = E;
      }
    }
  }

  void BuildColorTable() {
    std::stable_sort(FHistogram.begin(), FHistogram.end(),
                     [](const THistogramEntry* A, const THistogramEntry* B) { return A->Count > B->Count; });
    // One slot is held back for the transparent index when any frame needs it.
    size_t Limit = FUseTransparency ? 255 : 256;
    size_t Final = 0;
    while (Final < FHistogram.size() && Final < Limit && FHistogram[Final]->Count > 0) ++Final;
    FColorTable.assign(256, TGIFColor{});
    for (size_t I = 0; I < Final; ++I) {
      FHistogram[I]->NewIndex = static_cast<int>(I);
      FColorTable[I] = FHistogram[I]->Color;
    }
    for (size_t I = Final; I < FHistogram.size(); ++I) {
      THistogramEntry* E = FHistogram[I];
      if (E->Count > 0) {
        // Colours in use that found no slot go to the nearest kept one by squared distance. The
        // start value 195075 is 3 * 255 * 255, the largest distance possible; (10, 20, 30) against
        // (12, 20, 27) gives 4 + 0 + 9 = 13. On a tie the more used colour wins, as it comes
        // first.
        int Best = 195075, BestIndex = 0;
        for (size_t K = 0; K < Final; ++K) {
          const TGIFColor& C = FHistogram[K]->Color;
          int DR = E->Color.Red - C.Red, DG = E->Color.Green - C.Green, DB = E->Color.Blue - C.Blue;
          int D = DR * DR + DG * DG + DB * DB;
          if (D < Best) {
            Best = D;
            BestIndex = static_cast<int>(K);
          }
        }
        E->NewIndex = BestIndex;
      } else if (E->Mergee) {
        E->NewIndex = E->Mergee->NewIndex;
      }
    }
    // An entry merged into a survivor met later in this walk takes its index
    // now that every survivor has one.
    for (THistogramEntry* E : FHistogram)
      if (E->Count == 0 && E->Mergee) E->NewIndex = E->Mergee->NewIndex;
    FFinalCount = static_cast<int>(Final);
    // The transparent index follows the last colour: with colours in 0 to 2 it is 3. The lower
    // limit above keeps it at 255 or less.
    if (FUseTransparency) {
      FNewTransparentColorIndex = static_cast<uint8_t>(FFinalCount);
      ++FFinalCount;
    }
  }

  void InstallColorTable() {
    // Frames without a local table fall back to the global one, so each local table has to be
    // emptied.
    for (int I = 0; I < FImage.Frames().Count(); ++I) FImage.Frames()[I]->ColorTable().Clear();
    FImage.GlobalColorTable().ImportPalette(FColorTable);
    FImage.GlobalColorTable().SetOptimized(true);
  }

  THtGifImage& FImage;
  std::vector<std::unique_ptr<THistogram>> FHistogramList;
  std::vector<THistogramEntry*> FHistogram;
  TGIFPalette FColorTable;
  int FFinalCount = 0;
  bool FUseTransparency = false;
  uint8_t FNewTransparentColorIndex = 0;
};

}  // namespace

void THtGifImage::OptimizeColorTable() {
  TColorTableOptimizer Optimizer(*this);
  Optimizer.Optimize();
  // The composed screen still shows the old colours.
  FreeComposed();
}

// ---- frame optimisation -----------------------------------------------------

namespace {

// A frame without a control extension counts as unspecified. A background or restore result
// therefore proves that the extension exists, and Optimize relies on that when it changes the
// disposal.
TFrameDisposalMethod DisposalOf(THtGIFFrame* F) {
  TGIFGraphicControlExtension* G = F->GraphicControlExtension();
  return G ? G->Disposal() : fdmUnspecified;
}

// Equal rectangles count as contained; Right and Bottom lie one past the last pixel.
bool Contains(const TGIFRect& Outer, const TGIFRect& Inner) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

bool UsesIndex(THtGIFFrame* F, int Index) {
  const uint8_t* P = F->Data();
  for (int I = 0, N = F->DataSize(); I < N; ++I)
    if (P[I] == Index) return true;
  return false;
}

// Deleting a frame also takes it out of the image's list, so callers walk the list from the end.
void FreeEmptyFrame(THtGifImage& Image, int I) {
  THtGIFFrame* F = Image.Frames()[I];
  if (F->Empty() && F->Extensions().Count() == 0) delete F;
}

}  // namespace

// Makes pixels transparent where Previous already shows the same colour, which gives longer runs
// and wider borders for Crop to cut. Previous must be the frame whose picture is still on the
// screen when this one is drawn.
void THtGIFFrame::Merge(THtGIFFrame* Previous) {
  if (!Previous || Empty() || Previous->Empty()) return;
  TFrameDisposalMethod PD = DisposalOf(Previous);
  // After these disposals the pixels of Previous are no longer on the screen to show through.
  if (PD == fdmBackground || PD == fdmPreviousFrame) return;
  TGIFRect A = BoundsRect(), B = Previous->BoundsRect();
  TGIFRect O{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
             std::min(A.Bottom, B.Bottom)};
  if (O.Left >= O.Right || O.Top >= O.Bottom) return;
  bool WasTransparent = Transparent();
  int T = -1;
  if (WasTransparent) {
    T = FGCE->TransparentColorIndex();
  } else {
    int N = ActiveColorTable().Count();
    // An opaque frame may need a new table entry for its transparent index, so a missing or full
    // table ends the attempt.
    if (N == 0 || N >= 256) return;
  }
  TGIFColorTable& MyTable = ActiveColorTable();
  TGIFColorTable& PrevTable = Previous->ActiveColorTable();
  bool PrevTransparent = Previous->Transparent();
  int PT = PrevTransparent ? Previous->GraphicControlExtension()->TransparentColorIndex() : -1;
  // Called at the first match and not before, so a frame without matches neither grows its table
  // nor becomes transparent.
  auto NewIndex = [&]() {
    // Another frame's transparent index on the shared table is reused only
    // when this frame's own pixels never hold it.
    if (FColorTable->Count() == 0) {
      TGIFImageList& Frames = FImage->Frames();
      for (int I = 0; I < Frames.Count(); ++I) {
        THtGIFFrame* F = Frames[I];
        if (F == this || F->ColorTable().Count() > 0 || !F->Transparent()) continue;
        int Cand = F->GraphicControlExtension()->TransparentColorIndex();
        if (!UsesIndex(this, Cand)) return Cand;
      }
    }
    return MyTable.Add(0);
  };
  for (int Y = O.Top; Y < O.Bottom; ++Y) {
    uint8_t* Row = FData.data() + static_cast<size_t>(Y - Top()) * static_cast<size_t>(Width());
    const uint8_t* PRow =
        Previous->Data() + static_cast<size_t>(Y - Previous->Top()) * static_cast<size_t>(Previous->Width());
    for (int X = O.Left; X < O.Right; ++X) {
      uint8_t& P = Row[X - Left()];
      uint8_t Q = PRow[X - Previous->Left()];
      // Where either pixel is transparent there is nothing to compare: what shows there comes from
      // an earlier frame.
      if ((WasTransparent && P == T) || (PrevTransparent && Q == PT)) continue;
      bool Match;
      // Within one table equal indices are enough; otherwise the colours decide, and an index
      // outside its table never matches.
      if (&MyTable == &PrevTable && P == Q) Match = true;
      else if (P >= MyTable.Count() || Q >= PrevTable.Count()) Match = false;
      else Match = MyTable.Data()[P] == PrevTable.Data()[Q];
      if (!Match) continue;
      if (T < 0) T = NewIndex();
      P = static_cast<uint8_t>(T);
    }
  }
  if (!WasTransparent && T >= 0) {
    // The new extension is not kept here; the next line reaches it through FGCE, so its
    // constructor has to attach it to this frame.
    if (!FGCE) new TGIFGraphicControlExtension(this);
    FGCE->SetTransparentColorIndex(T);
    FGCE->SetTransparent(true);
  }
  FBitmap.reset();
}

// Cuts fully transparent columns and rows from the edges and moves the frame so that the rest
// stays in place on the screen.
void THtGIFFrame::Crop() {
  if (Empty() || !Transparent()) return;
  uint8_t T = static_cast<uint8_t>(FGCE->TransparentColorIndex());
  int W = Width(), H = Height();
  auto ColumnClear = [&](int X, int Y0, int Y1) {
    for (int Y = Y0; Y <= Y1; ++Y)
      if (FData[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)] != T) return false;
    return true;
  };
  auto RowClear = [&](int Y, int X0, int X1) {
    for (int X = X0; X <= X1; ++X)
      if (FData[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)] != T) return false;
    return true;
  };
  int I = 0;
  while (I < W && ColumnClear(I, 0, H - 1)) ++I;
  // Nothing visible is left. A frame that is the only one or has a delay shrinks to one
  // transparent pixel, which keeps the image non-empty and the timing intact; otherwise it is
  // emptied and Optimize deletes it.
  if (I == W) {
    if (FImage->Frames().Count() == 1 || FGCE->Delay() != 0) {
      FImageDescriptor.Left = FImageDescriptor.Top = 0;
      FImageDescriptor.Width = FImageDescriptor.Height = 1;
      FData.assign(1, T);
      FBitmap.reset();
    } else {
      Clear();
    }
    return;
  }
  int N = W - 1;
  while (N > I && ColumnClear(N, 0, H - 1)) --N;
  int J = 0;
  while (J < H - 1 && RowClear(J, I, N)) ++J;
  int M = H - 1;
  while (M > J && RowClear(M, I, N)) --M;
  int NW = N - I + 1, NH = M - J + 1;
  std::vector<uint8_t> D(static_cast<size_t>(NW) * static_cast<size_t>(NH));
  for (int Y = 0; Y < NH; ++Y)
    std::copy_n(FData.data() + static_cast<size_t>(Y + J) * static_cast<size_t>(W) + static_cast<size_t>(I),
                NW, D.data() + static_cast<size_t>(Y) * static_cast<size_t>(NW));
  FData = std::move(D);
  FImageDescriptor.Left = static_cast<uint16_t>(Left() + I);
  FImageDescriptor.Top = static_cast<uint16_t>(Top() + J);
  FImageDescriptor.Width = static_cast<uint16_t>(NW);
  FImageDescriptor.Height = static_cast<uint16_t>(NH);
  FBitmap.reset();
}

// The passes build on each other: cleanup relaxes disposals that would keep Merge and Crop from
// working, Merge creates the transparent areas that Crop removes, and the last cleanup drops
// control extensions that have nothing left to say.
void THtGifImage::Optimize(TGIFOptimizeOptions Options, TColorReduction, TDitherMode, int) {
  if (Empty()) return;
  TGIFImageList& Frames = *FFrames;
  if (Options.Contains(ooColorTable)) {
    if (GlobalColorTable().Count() > 0) GlobalColorTable().Optimize();
    for (int I = 0; I < Frames.Count(); ++I)
      if (Frames[I]->ColorTable().Count() > 0) Frames[I]->ColorTable().Optimize();
  }
  if (Options.Contains(ooCleanup)) {
    // This loop runs before the next one because turning off unused transparency makes more frames
    // count as opaque there.
    for (int I = 0; I < Frames.Count(); ++I) {
      THtGIFFrame* F = Frames[I];
      if (F->Transparent() && !UsesIndex(F, F->GraphicControlExtension()->TransparentColorIndex()))
        F->GraphicControlExtension()->SetTransparent(false);
    }
    for (int K = 0; K + 1 < Frames.Count(); ++K) {
      THtGIFFrame* F = Frames[K];
      THtGIFFrame* Next = Frames[K + 1];
      TFrameDisposalMethod D = DisposalOf(F);
      // If the next frame is opaque and covers this one completely, nobody sees what the disposal
      // did, so it can go.
      if ((D == fdmBackground || D == fdmPreviousFrame) && !Next->Transparent() &&
          Contains(Next->BoundsRect(), F->BoundsRect()))
        F->GraphicControlExtension()->SetDisposal(fdmUnspecified);
    }
  }
  if (Options.Contains(ooMerge)) {
    // Goes from the last frame down so that each frame is compared with a predecessor still in
    // full colour. Of three equal frames, 2 merges against 1 and then 1 against 0; the other way
    // round, 1 would already be transparent and 2 would find no match.
    for (int B = Frames.Count() - 1; B >= 1; --B) {
      // A frame that restores the previous state leaves the screen as it found it, so the search
      // goes on to the frame before it.
      int R = B - 1;
      while (R > 0 && DisposalOf(Frames[R]) == fdmPreviousFrame) --R;
      Frames[B]->Merge(Frames[R]);
    }
  }
  if (Options.Contains(ooCleanup)) {
    for (int I = Frames.Count() - 1; I >= 0; --I) {
      THtGIFFrame* F = Frames[I];
      TGIFExtensionList& E = F->Extensions();
      for (int J = E.Count() - 1; J >= 0; --J) {
        TGIFExtension* X = E[J];
        bool Loop = ObjectAs<TGIFAppExtNSLoop>(X) != nullptr;
        // A loop extension is kept on frame 0 of an animation alone. Frame 0 comes last in this
        // walk, so Count no longer includes frames removed on the way.
        if (ObjectAs<TGIFCommentExtension>(X) || ObjectAs<TGIFTextExtension>(X) ||
            ObjectAs<TGIFUnknownAppExtension>(X) || (Loop && !(I == 0 && Frames.Count() > 1)))
          E.Delete(J);
      }
      FreeEmptyFrame(*this, I);
    }
  }
  if (Options.Contains(ooCrop)) {
    for (int I = Frames.Count() - 1; I >= 0; --I) {
      THtGIFFrame* F = Frames[I];
      // Cropping would shrink the area that a background or restore
      // disposal clears afterwards, changing what the next frame shows.
      TFrameDisposalMethod D = DisposalOf(F);
      if (D == fdmBackground || D == fdmPreviousFrame) continue;
      if (!F->Empty() && F->Transparent()) F->Crop();
      if (F->Empty()) Frames.Delete(I);
    }
  }
  if (Options.Contains(ooCleanup)) {
    for (int I = Frames.Count() - 1; I >= 0; --I) {
      THtGIFFrame* F = Frames[I];
      TGIFGraphicControlExtension* G = F->GraphicControlExtension();
      // A control extension may go when it carries no transparency, user input, delay or disposal
      // that matters. In a single-frame image delay and disposal have no next frame to affect.
      if (G && !G->Transparent() && !G->UserInput() && (G->Delay() == 0 || Frames.Count() == 1)) {
        TFrameDisposalMethod D = G->Disposal();
        if (D == fdmUnspecified || D == fdmNoDisposal || Frames.Count() == 1) delete G;
      }
      // A frame without pixels may have been held by that extension alone, so it is tested again.
      FreeEmptyFrame(*this, I);
    }
  }
  FreeComposed();
}

}  // namespace ht
