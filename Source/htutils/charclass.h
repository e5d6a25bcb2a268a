// Character classes of the markup layer: the coarse bidirectional class the
// text-run splitter cuts runs by, Arabic combining marks, and the interned
// name object of the tokenizer and parser.
#pragma once

#include <cstdint>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

HT_ENUM(THtTextRunBidi, uint8_t, bdLTR, bdNeutral, bdWeakLRT, bdRTL)

THtTextRunBidi GetCharBidi(Char Ch);
// U+064B..U+0653: fathatan to maddah above.
bool IsArabicMark(Char Ch);

// An interned name with its RSHash.
class THtStringRec : public TObject {
  HT_SIMPLE_CLASS(THtStringRec)
 public:
  explicit THtStringRec(String AValue);
  String Value;
  int32_t Hash;
};

}  // namespace ht
