// The walk to the next element the caret can stand in, bounded.
#pragma once

#include <cstdint>

namespace ht {

class THtNode;
class TElement;

// The first element after E in document order, before Stop (nil: to the
// end), that the caret can stand in; nil when none. E->NextLineElement() is
// NextLineElementBefore(E, nullptr).
TElement* NextLineElementBefore(const TElement* E, const THtNode* Stop);
// Elements those walks stepped over on this thread; tests compare it with a
// document's size to see that the walks stay bounded.
inline thread_local int64_t LineElementSteps = 0;

}  // namespace ht
