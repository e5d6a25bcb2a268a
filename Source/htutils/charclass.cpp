/*
 * Sorts single UTF-16 units into coarse direction classes by comparing them with fixed ranges, and
 * builds name records whose hash is computed once, at construction.
 */
#include "htutils/charclass.h"

#include "htdictionary/hashtable.h"

namespace ht {

namespace {

struct TCharRange {
  Char Low, High;
};

// Arabic, its supplements and presentation forms.
constexpr TCharRange kArabicRanges[] = {
    {0x0600, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
};

}  // namespace

THtTextRunBidi GetCharBidi(Char Ch) {
  if (Ch <= 0x002F) return bdNeutral;
  if (Ch <= 0x0039) return bdWeakLRT;
  if (Ch <= 0x0040) return bdNeutral;
  if (Ch <= 0x005A) return bdLTR;
  if (Ch <= 0x0060) return bdNeutral;
  if (Ch <= 0x007A) return bdLTR;
  if (Ch <= 0x007E) return bdNeutral;
  if ((Ch >= 0x0590 && Ch <= 0x05FF) || (Ch >= 0xFB1D && Ch <= 0xFB4F)) return bdRTL;
  for (const TCharRange& r : kArabicRanges)
    if (Ch >= r.Low && Ch <= r.High) return bdRTL;
  // Must come after the right-to-left tests, whose presentation forms also lie above 0x2000:
  // U+FB50 would otherwise be neutral. U+2000 itself falls through to left-to-right.
  if (Ch > 0x2000) return bdNeutral;
  return bdLTR;
}

bool IsArabicMark(Char Ch) { return Ch >= 0x064B && Ch <= 0x0653; }

HT_IMPLEMENT_SIMPLE_CLASS(THtStringRec, TObject)

THtStringRec::THtStringRec(String AValue)
    : Value(std::move(AValue)), Hash(static_cast<int32_t>(RSHash(Value))) {}

}  // namespace ht
