// Image lists of multi-resolution bitmaps (the screen they pick a scale for
// is framework/screen.h).
#pragma once

#include <memory>
#include <vector>

#include "base/classes.h"
#include "base/object.h"
#include "framework/bitmap.h"
#include "framework/screen.h"

namespace ht {

// One picture at several scales.
class TMultiResBitmap : public TObject {
  HT_SIMPLE_CLASS(TMultiResBitmap)
 public:
  struct TItem {
    double Scale = 1;
    std::unique_ptr<TBitmap> Bitmap;
  };
  // A new item of the scale; its bitmap is empty.
  TBitmap* Add(double Scale);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TItem& Item(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  // The bitmap of the item whose scale is nearest to Scale (empty bitmaps
  // count as well when IncludeEmpty); nullptr without such an item.
  TBitmap* ItemByScale(double Scale, bool IncludeEmpty) const;

 private:
  std::vector<TItem> FItems;
};

// A component, so that stored windows can hold one and buttons can refer
// to it by name.
class TImageList : public TComponent {
  HT_SIMPLE_CLASS(TImageList)
 public:
  explicit TImageList(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  TMultiResBitmap* Add();
  int Count() const { return static_cast<int>(FSource.size()); }
  // The source item Index; nullptr outside the list.
  TMultiResBitmap* Source(int Index) const;

 private:
  std::vector<std::unique_ptr<TMultiResBitmap>> FSource;
};

}  // namespace ht
