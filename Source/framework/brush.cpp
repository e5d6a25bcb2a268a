/*
 * Turns a stroke's dash style into lengths that the canvas multiplies by the thickness.
 */
#include "framework/brush.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TBrush, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TStrokeBrush, TBrush)

void TStrokeBrush::SetCustomDash(const std::vector<double>& APattern, double AOffset) {
  Dash = sdCustom;
  CustomDash = APattern;
  DashOffset = AOffset;
}

// Entries alternate line and gap: {3, 1} at thickness 2 draws 6 units and skips 2.
std::vector<double> TStrokeBrush::DashPattern() const {
  switch (Dash) {
    case sdSolid:
      return {};
    case sdDash:
      return {3, 1};
    case sdDot:
      return {1, 1};
    case sdDashDot:
      return {3, 1, 1, 1};
    case sdDashDotDot:
      return {3, 1, 1, 1, 1, 1};
    case sdCustom:
      return CustomDash;
  }
  return {};
}

}  // namespace ht
