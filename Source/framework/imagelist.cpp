/*
 * Keeps pictures at several scales and picks the one nearest to a wanted scale; lists and pictures
 * own what their Add methods return.
 */
#include "framework/imagelist.h"

#include <cmath>

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TMultiResBitmap, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TImageList, TComponent)


TBitmap* TMultiResBitmap::Add(double Scale) {
  FItems.push_back(TItem{Scale, std::make_unique<TBitmap>()});
  return FItems.back().Bitmap.get();
}

TBitmap* TMultiResBitmap::ItemByScale(double Scale, bool IncludeEmpty) const {
  TBitmap* best = nullptr;
  double dist = 0;
  for (const TItem& it : FItems) {
    if (!IncludeEmpty && it.Bitmap->IsEmpty()) continue;
    const double d = std::fabs(it.Scale - Scale);
    // The strict comparison lets the earlier item win a tie: for Scale 1.5, items at 1 and 2 are
    // both 0.5 away and the first added is chosen.
    if (!best || d < dist) {
      best = it.Bitmap.get();
      dist = d;
    }
  }
  return best;
}

TMultiResBitmap* TImageList::Add() {
  FSource.push_back(std::make_unique<TMultiResBitmap>());
  return FSource.back().get();
}

TMultiResBitmap* TImageList::Source(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FSource[static_cast<size_t>(Index)].get();
}

}  // namespace ht
