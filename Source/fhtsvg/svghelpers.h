// Small helpers every SVG source file needs: the bound on user-space
// geometry, and the display and attribute-name checks.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/element.h"

namespace ht::svg {

// Geometry beyond this many user units is clamped: it cannot be seen and
// would overflow the surface's integer conversions.
constexpr float kMaxCoord = 1e7f;

inline float Sane(float V) { return std::isfinite(V) ? std::clamp(V, -kMaxCoord, kMaxCoord) : 0; }

inline float SaneSize(float V) { return std::isfinite(V) ? std::clamp(V, 0.0f, kMaxCoord) : 0; }

inline TDisplayStyle DisplayOf(const TElement* E) { return E->FStyle ? E->FStyle->fDisplay : dsInline; }

inline bool IsOneOf(StringView S, std::initializer_list<const char16_t*> Names) {
  for (const char16_t* n : Names)
    if (S == n) return true;
  return false;
}

// Whether E is drawn as part of a drawing: SVG elements, nested drawings
// and foreign objects. Other elements the parser put there (HTML, unknown
// tags) have no place in user space and draw nothing.
bool DrawsInDrawing(const TElement* E);

// The transform origin of an element drawn in user space: keywords name
// edges of its OuterRect, lengths are absolute user-space coordinates.
void UserSpaceOrigin(TElement* E, float& OX, float& OY, const TTransform& T);

}  // namespace ht::svg
