// TBlockFloats: the float map of a block, the bands its left and right
// floats occupy. A styled node makes its map on first use with itself as the
// owner.
#pragma once

#include "base/object.h"

namespace ht {

class TStyledHTMLNode;

class TBlockFloats : public TObject {
  HT_SIMPLE_CLASS(TBlockFloats)
 public:
  explicit TBlockFloats(TStyledHTMLNode* AOwner) : Owner(AOwner) {}
  TBlockFloats(const TBlockFloats&) = delete;
  TBlockFloats& operator=(const TBlockFloats&) = delete;

  TStyledHTMLNode* Owner;  // the block (not owned)
};

}  // namespace ht
